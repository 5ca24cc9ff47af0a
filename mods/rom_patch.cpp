// The mod runtime's rules over the shared applier: IPS only, with its end
// marker and the optional truncation size after it; no empty runs; BPS
// numbers of at most nine bytes; buffers from 32 KiB, doubled.
#include "mods/rom_patch.h"

#include <cstdint>
#include <cstring>

#include "base/patch_apply.h"

// The statuses and texts are the applier's, numbered alike.
static_assert(int(kRomPatchOk) == kPatchOk && int(kRomPatchInvalid) == kPatchInvalid &&
              int(kRomPatchWrongSource) == kPatchWrongSource && int(kRomPatchBadResult) == kPatchBadResult &&
              int(kRomPatchTooLarge) == kPatchTooLarge && int(kRomPatchOutOfMemory) == kPatchOutOfMemory);

int snes_rom_patch_detect(const uint8_t* data, uint64_t length) {
  if (!data) return 0;
  if (length >= 8 && std::memcmp(data, "PATCH", 5) == 0) return 1;
  if (length >= 16 && std::memcmp(data, "BPS1", 4) == 0) return 2;
  return 0;
}

const char* snes_rom_patch_status_text(int status) {
  switch (status) {
    case kRomPatchOk: return "ok";
    case kRomPatchInvalid: return "patch is not a valid IPS or BPS file";
    case kRomPatchWrongSource: return "patch was made for a different source ROM";
    case kRomPatchBadResult: return "patched result failed its own checksum";
    case kRomPatchTooLarge: return "patched result exceeds the size limit";
    case kRomPatchOutOfMemory: return "out of memory";
    default: return "unknown patch error";
  }
}

int snes_rom_patch_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
                         uint64_t size_limit, uint8_t** out, uint64_t* out_length) {
  if (out) *out = nullptr;
  if (!out_length) return kRomPatchInvalid;
  *out_length = 0;
  if (!source || !patch || !out || size_limit == 0) return kRomPatchInvalid;
  if (size_limit > SIZE_MAX / 2) size_limit = SIZE_MAX / 2;  // what one allocation can hold
  if (patch_length < 8) return kRomPatchInvalid;
  PatchRules rules{};
  rules.size_limit = size_limit;
  rules.start_capacity = 32768;
  rules.ips_needs_end = true;
  rules.ips_truncation = true;
  rules.ips_empty_runs = false;
  rules.bps_number_bytes = 9;
  if (std::memcmp(patch, "PATCH", 5) == 0)
    return patch_apply_ips(source, source_length, patch, patch_length, 3, rules, out, out_length);
  if (patch_length >= 16 && std::memcmp(patch, "BPS1", 4) == 0)
    return patch_apply_bps(source, source_length, patch, patch_length, rules, out, out_length);
  return kRomPatchInvalid;
}
