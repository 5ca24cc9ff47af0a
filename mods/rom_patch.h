// Applies an IPS or BPS patch to a cartridge image in memory. Pure: no files,
// no messages; every outcome is one status code.
#pragma once

#include <cstdint>

enum : int {
  kRomPatchOk = 0,
  kRomPatchInvalid = 1,        // bad arguments or a malformed patch
  kRomPatchWrongSource = 2,
  kRomPatchBadResult = 3,      // the result fails its own checksum
  kRomPatchTooLarge = 4,
  kRomPatchOutOfMemory = 5,
};

// 1 = IPS ("PATCH", at least 8 bytes), 2 = BPS ("BPS1", at least 16), 0 = neither.
int snes_rom_patch_detect(const uint8_t* data, uint64_t length);
const char* snes_rom_patch_status_text(int status);
// On kRomPatchOk *out is a new buffer (released with free) holding *out_length
// meaningful bytes, at most size_limit; otherwise *out is null.
int snes_rom_patch_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
                         uint64_t size_limit, uint8_t** out, uint64_t* out_length);
