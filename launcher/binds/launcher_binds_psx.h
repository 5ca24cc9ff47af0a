// Keyboard keys of the PlayStation profile: five players, 24 inputs, a
// primary and an alternate key each, in the bind file the PlayStation
// runtime shares ("[player<n>]", "<input> = <key>[, <alt>]"). A file holding
// no PlayStation-only input is another profile's and is rewritten.
#pragma once

#include <cstdint>

// Players 0-4, inputs 0-23; slot 1 is the alternate key.
void vui_psx_binds_init(const char* path);
uint32_t vui_psx_binds_get_slot(const char* path, int player, int input, int slot);
void vui_psx_binds_set_slot(const char* path, int player, int input, int slot, uint32_t code);
uint32_t vui_psx_binds_get(const char* path, int player, int input);
void vui_psx_binds_set(const char* path, int player, int input, uint32_t code);
void vui_psx_binds_save(const char* path);
void vui_psx_binds_reset(const char* path, int player);
// Forgets the loaded keys (tests).
void vui_psx_binds_forget();
