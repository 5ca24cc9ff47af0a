// Files the player names (images, settings and their includes, key binds,
// scripts, states, shaders, look-up textures) are read through these.
#pragma once

#include <cstddef>
#include <string>

// Anything but a regular file is refused before it is opened, the open never
// blocks, and each kind of file is read up to its own size.
constexpr size_t kSettingsFileMaxBytes = 1u << 20;  // config.ini, includes, keybinds.ini
constexpr size_t kScriptFileMaxBytes = 4u << 20;
constexpr size_t kShaderFileMaxBytes = 1u << 20;  // shader sources and presets
constexpr size_t kTextureFileMaxBytes = 32u << 20;

// Whether path names a regular file (symbolic links followed), checked
// without opening it; false with the reason in why (when given).
bool PlayerFileIsRegular(const char* path, std::string* why);
// A read-only descriptor (close-on-exec) of a regular file, or -1 with the
// reason in why.
int OpenPlayerFile(const char* path, std::string* why);
// The whole file with a NUL appended (caller frees) when it is a regular file
// of at most limit bytes; null with the reason in why otherwise.
char* ReadPlayerFile(const char* path, size_t limit, size_t* length, std::string* why);
// The same without a reason or a size limit of note; null when it cannot be read.
char* ReadWholeFile(const char* path, size_t* length);
// The same, printing "path: reason" on stderr when the file is refused.
char* ReadWholeFileBounded(const char* path, size_t limit, size_t* length);
