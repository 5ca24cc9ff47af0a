// Keys and gamepad bindings of the Genesis profile: four players' sections
// [input.p1]..[input.p4] of settings.ini ("key.<button> = <scancode>",
// "pad.<button> = button:<n> | axis:<n>:<+|-> | none"). Only the lines of
// the changed player's section are rewritten; the file is replaced through
// a temporary file.
#pragma once

// Players 0-3; buttons 0-11: Up, Down, Left, Right, A, B, C, Start, X, Y, Z, Mode.
void vui_genesis_binds_init(const char* path);
int vui_genesis_binds_get_key(const char* path, int player, int button);
void vui_genesis_binds_get_pad(const char* path, int player, int button, int* kind_out, int* code_out, int* sign_out);
void vui_genesis_binds_set_key(const char* path, int player, int button, int code);
void vui_genesis_binds_set_pad(const char* path, int player, int button, int kind, int code, int sign);
void vui_genesis_binds_reset(const char* path, int player);
// Forgets the loaded binds (tests).
void vui_genesis_binds_forget();
