// ROM patch applier: IPS, IPS32 and BPS patches applied to an image in memory.
#pragma once

#include <cstdint>

// The largest patched image built, so that a patch cannot make us allocate
// whatever it declares (IPS32 offsets reach 4 GiB, BPS target sizes 2^64).
// A source already larger than this may still be patched within its size.
constexpr uint64_t kRomPatchMaxOutput = 64ull << 20;

// All three return true when the patch was recognised and applied; *out is
// then a malloc'd buffer (release with free) holding *out_length bytes. On
// failure both outputs are left untouched and nothing stays allocated.
bool rom_patch_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
                     uint8_t** out, uint64_t* out_length);
bool ips_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
               uint8_t** out, uint64_t* out_length);
bool bps_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
               uint8_t** out, uint64_t* out_length);

// 0 unknown, 1 IPS, 2 IPS32, 3 BPS.
int ips_detect_format(const uint8_t* patch, uint64_t patch_length);
