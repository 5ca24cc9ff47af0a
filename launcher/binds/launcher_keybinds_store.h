// The launcher's copy of the keyboard bind store: the keys of players 1 and
// 2 in keybinds.ini, the file the game reads when play starts. Read at every
// launcher start (created when missing), rewritten after every change; a
// save rewrites only the [player1] and [player2] sections and keeps the
// others (the game also reads [player3] to [player8]).
#pragma once

#include <cstdint>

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

// A keybinds.ini value as a scancode: SDL's name, else one of the file's
// aliases ("enter", "lshift", "esc", ...) compared in lower case by its
// first 31 characters; 0 for "None", empty and unknown names.
uint32_t zazoviru_keybinds_scancode_of(const char* value);
