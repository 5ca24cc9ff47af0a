// The launcher's copy of the keyboard bind store: the keys of players 1 and
// 2 in keybinds.ini, the file the game reads when play starts. Read at every
// launcher start (created when missing), rewritten after every change; a
// save rewrites only the [player1] and [player2] sections and keeps the
// others (the game also reads [player3] to [player8]).
#pragma once

#include <cstdint>
#include <string>

constexpr int kKeybindsRows = 16;

// path null, without a folder or too long: "keybinds.ini" in the working
// folder; else "keybinds.ini" in path's folder.
void zazoviru_keybinds_init(const char* path);
// Player 2 reads the second set, any other number the first; row 16 or more
// gives 0.
uint32_t zazoviru_keybinds_get_button(int player, int row);
void zazoviru_keybinds_set_button(int player, int row, uint32_t scancode);
void zazoviru_keybinds_reset_player(int player);
// Non-zero when the file was written.
int zazoviru_keybinds_save();
int zazoviru_keybinds_button_count();
const char* zazoviru_keybinds_button_name(int row);
const uint32_t (*zazoviru_keybinds_get())[kKeybindsRows];
// The 12-bit SNES pad mask of a player from one byte per scancode (non-zero
// while down): bit 11 b, 10 y, 9 select, 8 start, 7 up, 6 down, 5 left,
// 4 right, 3 a, 2 x, 1 l, 0 r.
uint16_t zazoviru_keybinds_read_player(const bool* state, int player);
// The store's path ("" before the first init).
const char* zazoviru_keybinds_path();

// keybinds.ini as the game reads it, line by line, for the game's binds and
// the launcher's alike (one reading, one set of notes). Under a "[playerN]"
// header (N 1-8, the line exactly that) each "button = key" line binds the
// button's row (the pad's 12, then the launcher's own l2, r2, l3, r3) to the
// key's scancode (0: unbound); other lines, and lines before any such
// header, bind nothing.
struct KeybindsLine {
  int line;          // from 1
  int player;        // 0-7: the section's player; -1 outside a [playerN] section
  int row;           // the button's row; -1 for a header or a line that binds nothing
  uint32_t code;     // the key (0: unbound)
  const char* note;  // what the game makes of a line it does not read as written, else null
};
typedef void (*KeybindsLineVisit)(void* user, const KeybindsLine& line);
// False with the reason in why when the file cannot be read.
bool zazoviru_keybinds_walk(const char* path, KeybindsLineVisit visit, void* user, std::string* why);

// The store's notes from its last read, each "<file>:<line>: <note>": every
// such line of the file, and those of one player (1 or 2; "" for others),
// one to a line.
const char* zazoviru_keybinds_notes();
const char* zazoviru_keybinds_player_notes(int player);

// A keybinds.ini value as a scancode: SDL's name, else one of the file's
// aliases ("enter", "lshift", "esc", ...) compared in lower case by its
// first 31 characters; 0 for "None", empty and unknown names.
uint32_t zazoviru_keybinds_scancode_of(const char* value);
