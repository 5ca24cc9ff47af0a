// The executable's own location, absolute paths and the working-directory
// anchor beside the executable.
#pragma once

#include <cstddef>
#include <string>

// Lexical absolute form of path (the working directory joined and "." / ".."
// folded); the file need not exist. 0 on bad arguments, failure or overflow.
int rerireriru_abspath(const char* path, char* dst, size_t size);
int rerireriru_exe_path(char* buf, size_t size);
int rerireriru_exe_basename(char* dst, size_t size);
int rerireriru_exe_dir_path(const char* relative, char* buf, size_t size);
// Moves the working directory to the executable's folder when it is
// writable (1). A read-only install moves it to the XDG data folder
// ($XDG_DATA_HOME, else ~/.local/share, + "/kavoset") and keeps settings in
// the XDG config folder ($XDG_CONFIG_HOME, else ~/.config, + "/kavoset"),
// saying so (2). 0 when it declined and nothing moved. Writability is asked
// without opening anything at a fixed name in the folder, and a folder is
// read-only only when it refuses writes: on a full disk or inode table the
// folder stays the player's (1) and that is said. Where settings and saves
// do not go beside the executable for want of writing there, what the
// window says of where they go goes to moved, and so does a full folder
// (else it is emptied). The probe's own files that a kill left there go.
int rerireriru_anchor_to_exe_dir(std::string* moved = nullptr);
// The config folder of a read-only install ("" otherwise).
const char* rerireriru_config_home();
// Path of a file the host keeps (config.ini, keybinds.ini, rom.cfg): in the
// config folder of a read-only install, else beside the executable.
int rerireriru_kept_file_path(const char* name, char* buf, size_t size);
// Seam for tests: forgets the read-only install's config folder.
void rerireriru_paths_reset_homes();

// Seam for tests: a fixed executable path instead of the process's own
// (null restores the real one).
void rerireriru_paths_override_exe(const char* path);
