// The mod runtime's flat entry points: start-up calls of the desktop host and
// the queries that code outside the mod runtime makes. Texts are
// NUL-terminated; every query answers 0 while the runtime is not initialised.
#pragma once

// 1 when the runtime started over the mod folder (null = "mods"); 0 with a
// reason in snes_mod_runtime_last_error_c().
int snes_mod_runtime_initialize_c(const char* mod_folder, const char* game_id, const char* image_sha256_hex);
// The latest failure, empty when there is none; valid until the next call
// that changes it.
const char* snes_mod_runtime_last_error_c();
// When the last start failed on a file of the mod folder, that file's path
// under it: a manifest it could not read or that does not match its folders
// ("packages/<id>/<version>/manifest.toml"), "packages" when that folder
// could not be listed, "state.toml" when it could not be read (the reason,
// with its line where it has one, is the last error); else empty.
const char* snes_mod_runtime_failed_file_c();
// Validates and commits the mod selection for the chosen image (null = no
// digest check; with no feature enabled the image is not compared); 1 on
// success.
int snes_mod_runtime_commit_c(const char* image_path);
// Why the last commit refused, for the player: the mod, its feature and what
// is wrong ("mod "Demo" (demo 1.0.0), feature "F": Pack: Required: select a
// folder"); empty after a success.
const char* snes_mod_runtime_refusal_c();
// Enabled features of the installed packages in force (0: no mod selected).
int snes_mod_runtime_enabled_feature_count_c();
// Whether the mod folder holds any installed package folder, without
// reading one (a build that cannot run mods says so only then).
int snes_mod_runtime_folder_has_packages_c(const char* mod_folder);
void snes_mod_runtime_activate_plugins_c();

// Temporary mode: 1 when active afterwards, 0 when not initialised.
int snes_mod_runtime_begin_temporary_c();
void snes_mod_runtime_end_temporary_c();

int snes_mod_runtime_feature_enabled_c(const char* package_id, const char* feature_id);
// The option's value cut to size - 1 bytes; 1 when the option exists.
int snes_mod_runtime_feature_option_value_c(const char* package_id, const char* feature_id, const char* option_id,
                                            char* buffer, unsigned size);
// The chosen path, only when it fits whole; the buffer is emptied first.
int snes_mod_runtime_resource_path_c(const char* package_id, const char* feature_id, const char* resource_id,
                                     char* buffer, unsigned size);
// Features of the package's version in force with an unusable required
// resource: their number, and their ids joined by "," as far as they fit.
int snes_mod_runtime_missing_files_c(const char* package_id, char* buffer, unsigned size);
