// Bindings of the N64 profile's runtime in input.cfg: for the keyboard and
// for the gamepad (one binding shared by every pad), two slots per input,
// each holding one physical source ("<dev>.<input>.<slot>=<field>").
#pragma once

#include <cstddef>

// Devices 0 keyboard, 1 gamepad; inputs 0-17 (A, B, Z, START, the D-pad,
// L, R, the C buttons and the stick directions); slots 0 and 1.
// Kinds: 0 unbound, 1 key, 2 pad button, 3/4 pad axis +/-, 5 joystick
// button, 6/7 joystick axis +/-. A null or empty path means "input.cfg".
void vui_n64_binds_init(const char* path);
void vui_n64_binds_get(const char* path, int device, int input, int slot, int* kind_out, int* code_out);
void vui_n64_binds_set(const char* path, int device, int input, int slot, int kind, int code);
void vui_n64_binds_reset_device(const char* path, int device);
void vui_n64_binds_label(int kind, int code, char* buf, size_t buf_size);
// Forgets the loaded binds (tests).
void vui_n64_binds_forget();
