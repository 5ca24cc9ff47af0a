// Keyboard keys of the NES profile: four players' [player<n>] sections,
// the Zapper options ([zapper]) and twelve optional camera keys ([camera])
// of the bind file the NES runtime shares (its [gamepad<n>] sections are the
// runtime's). A missing file is created whole; otherwise single keys change
// and every other line stays.
#pragma once

#include <cstdint>

// Players 0-3, buttons 0-7 (up, down, left, right, a, b, start, select),
// camera actions 0-11. A null or empty path means "keybinds.ini".
void vui_nes_binds_init(const char* path);
uint32_t vui_nes_binds_get(const char* path, int player, int button);
void vui_nes_binds_set(const char* path, int player, int button, uint32_t code);
void vui_nes_binds_reset(const char* path, int player);
void vui_nes_zapper_get(const char* path, int* mouse_out, int* crosshair_out);
void vui_nes_zapper_set(const char* path, int mouse, int crosshair);
uint32_t vui_nes_camera_bind_get(const char* path, int action);
void vui_nes_camera_bind_set(const char* path, int action, uint32_t code);
void vui_nes_camera_bind_reset(const char* path);
// The code of a key name (SDL's names and a few common spellings); 0 unknown.
uint32_t nes_kb_name_to_scancode(const char* name);
// Forgets the loaded keys and restores the Zapper options (tests).
void vui_nes_binds_forget();
