// Keyboard keys of the Game Boy profiles: two slots per button, as
// "keyboard.<button>.<slot>" lines of the runtime's runtime_prefs.ini. A key
// drives one button only. Other lines of the file are kept.
#pragma once

// Buttons 0-7: up, down, left, right, a, b, start, select; slots 0 and 1.
// A null path loads only the defaults and writes nothing.
void vui_gb_binds_init(const char* path);
int vui_gb_binds_get_slot(const char* path, int button, int slot);
void vui_gb_binds_set_slot(const char* path, int button, int slot, int code);
int vui_gb_binds_get(const char* path, int button);
void vui_gb_binds_set(const char* path, int button, int code);
void vui_gb_binds_reset(const char* path);
// Forgets the loaded keys (tests).
void vui_gb_binds_forget();
