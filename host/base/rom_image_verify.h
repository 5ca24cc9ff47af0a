// Finding the cartridge image (candidate, rom.cfg, file dialog) and checking
// it against the digest the title expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/rom_image.h"

int rerireriru_launcher_resolve_rom_sha256(int argc, char** argv, char* out, size_t size, const uint8_t* expected);
int rerireriru_launcher_resolve_rom(int argc, char** argv, char* out, size_t size, uint32_t expected_crc);
int rerireriru_launcher_resolve_rom_sha256_multi(int argc, char** argv, char* out, size_t size,
                                                 const uint8_t (*digests)[32], size_t count);

bool rerireriru_rom_cache_read(char* buf, size_t size);
// Remembers the image at path in rom.cfg; a write that fails is said on
// standard error by rom.cfg's path, and its reason goes to why.
bool rerireriru_rom_cache_write(const char* path, std::string* why = nullptr);
// Removes the temporary files that killed rewrites of rom.cfg left (never
// one a running copy is writing); returns how many went.
int rerireriru_rom_cache_sweep();
// Where rom.cfg is kept: beside the executable, or in the settings folder of
// a read-only install (the launcher is handed the same file).
void rerireriru_rom_cache_file(char* buf, size_t size);
// The SkipLauncher path: rom.cfg's image when it opens and verifies (a
// mismatch shows the "Wrong ROM" box); false otherwise.
bool rerireriru_rom_cache_take_verified(char* out, size_t size, const uint8_t* expected);

bool rerireriru_pick_rom_file(char* out, size_t size);
bool rerireriru_rom_is_readable(const char* path);
bool rerireriru_rom_verify_sha256(const char* path, const uint8_t* expected);
bool rerireriru_rom_verify_crc32(const char* path, uint32_t expected_crc);
int rerireriru_rom_match_sha256(const char* path, const uint8_t (*digests)[32], size_t count);

// Seam for tests: rom.cfg at this path instead of beside the executable
// (null restores the default).
void rerireriru_rom_cache_set_path(const char* path);
