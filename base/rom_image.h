// A cartridge image file as the host, the launcher and the mod runtime read
// it: one size cap and one copier-header rule for all three.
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

// Reads the whole file at path (a regular file of at most kRomImageMaxBytes)
// and points data past its copier header; false with a message on stderr.
bool rom_image_load(const char* path, RomImage* image);
