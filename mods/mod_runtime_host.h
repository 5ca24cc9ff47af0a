// The mod runtime's entry points the desktop host calls at start-up.
#pragma once

// 1 when the runtime started over the mod folder; 0 with a reason in
// snes_mod_runtime_last_error_c().
int snes_mod_runtime_initialize_c(const char* mod_folder, const char* image_id, const char* image_sha256_hex);
const char* snes_mod_runtime_last_error_c();
// Validates and commits the mod selection for the chosen image; 1 on success.
int snes_mod_runtime_commit_c(const char* image_path);
void snes_mod_runtime_activate_plugins_c();
