// Finding the cartridge image (candidate, rom.cfg, file dialog) and checking
// it against the digest the title expects.
#pragma once

#include <cstddef>
#include <cstdint>

struct RomImage {
  uint8_t* alloc;  // the whole file; the caller frees it
  uint8_t* data;   // the image, past a 512-byte copier header when there is one
  size_t size;
};

// Images above this are refused before anything is read (the supported
// image is 2 MiB).
constexpr size_t kRomImageMaxBytes = 16u << 20;

// Bytes of copier header in front of an image of this file size: 512 when
// the size is 512 more than a whole number of KiB, else 0. The one rule for
// the launcher, the host and the mod runtime.
constexpr uint64_t rom_copier_header_bytes(uint64_t file_size) { return file_size % 1024 == 512 ? 512 : 0; }

int rerireriru_launcher_resolve_rom_sha256(int argc, char** argv, char* out, size_t size, const uint8_t* expected);
int rerireriru_launcher_resolve_rom(int argc, char** argv, char* out, size_t size, uint32_t expected_crc);
int rerireriru_launcher_resolve_rom_sha256_multi(int argc, char** argv, char* out, size_t size,
                                                 const uint8_t (*digests)[32], size_t count);

bool rerireriru_rom_cache_read(char* buf, size_t size);
bool rerireriru_rom_cache_write(const char* path);
// The SkipLauncher path: rom.cfg's image when it opens and verifies (a
// mismatch shows the "Wrong ROM" box); false otherwise.
bool rerireriru_rom_cache_take_verified(char* out, size_t size, const uint8_t* expected);

bool rerireriru_pick_rom_file(char* out, size_t size);
bool rom_image_load(const char* path, RomImage* image);
bool rerireriru_rom_is_readable(const char* path);
bool rerireriru_rom_verify_sha256(const char* path, const uint8_t* expected);
bool rerireriru_rom_verify_crc32(const char* path, uint32_t expected_crc);
int rerireriru_rom_match_sha256(const char* path, const uint8_t (*digests)[32], size_t count);

// Seam for tests: rom.cfg at this path instead of beside the executable
// (null restores the default).
void rerireriru_rom_cache_set_path(const char* path);
