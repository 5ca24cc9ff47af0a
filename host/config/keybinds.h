// keybinds.ini: the twelve SNES controller buttons of each player on the
// keyboard, as SDL scancodes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kKeybindPlayers = 8;
constexpr int kKeybindButtons = 12;

// The one keybinds.ini of a run, read and written by the game and the
// launcher alike: beside config_file when one is named (--config, or the
// settings folder of a read-only install), else beside the executable (its
// real folder, not argv[0]'s: a program started through PATH has no folder
// in argv[0]), else in program_path's folder, else in the working directory.
bool keybinds_locate(const char* config_file, const char* program_path, char* buf, size_t size);
// The file keybinds_locate gives for the host's active config file. Resets
// the binds, then reads the file or writes it with the defaults when it is
// missing.
void keybinds_init(const char* config_file, const char* program_path);
// The same with the file named directly.
void keybinds_init_at(const char* ini_path);

// Pad bits of a player (1-8; other numbers read player 1) from SDL's
// keyboard state: bit 0 b, 1 y, 2 select, 3 start, 4 up, 5 down, 6 left,
// 7 right, 8 a, 9 x, 10 l, 11 r.
uint16_t keybinds_read_player_runner(const bool* keyboard_state, int player);
// The same keys in reversed bit order.
uint16_t keybinds_read_player(const bool* keyboard_state, int player);

typedef int32_t KeybindTable[kKeybindPlayers][kKeybindButtons];
const KeybindTable* keybinds_get();
int keybinds_button_count();
const char* keybinds_button_name(int i);
int32_t keybinds_get_button(int player, int i);
void keybinds_set_button(int player, int i, int32_t scancode);
void keybinds_reset_player(int player);
bool keybinds_save();
const char* keybinds_path();
