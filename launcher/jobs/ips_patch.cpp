// The launcher's rules over the shared applier: IPS and IPS32 may end after
// any record without their end marker, bytes after the marker are ignored,
// an empty run grows the image to its offset, BPS numbers take up to ten
// bytes, and every failure is simply false.
#include "launcher/jobs/ips_patch.h"

#include <cstring>

#include "base/patch_apply.h"

static bool starts_with(const uint8_t* p, uint64_t n, const char* tag) {
  size_t k = std::strlen(tag);
  return p && n >= k && std::memcmp(p, tag, k) == 0;
}

// The largest image built is kRomPatchMaxOutput, or the source's own size
// when that is larger.
static PatchRules launcher_rules(uint64_t source_length) {
  PatchRules r{};
  r.size_limit = source_length > kRomPatchMaxOutput ? source_length : kRomPatchMaxOutput;
  r.start_capacity = 0;  // the source's size (IPS), the target's (BPS)
  r.ips_needs_end = false;
  r.ips_truncation = false;
  r.ips_empty_runs = true;
  r.bps_number_bytes = 10;
  return r;
}

int ips_detect_format(const uint8_t* patch, uint64_t n) {
  if (!patch || n < 4) return 0;
  if (n >= 5 && starts_with(patch, n, "PATCH")) return 1;
  if (n >= 5 && starts_with(patch, n, "IPS32")) return 2;
  if (starts_with(patch, n, "BPS1")) return 3;
  return 0;
}

bool rom_patch_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t n,
                     uint8_t** out, uint64_t* out_length) {
  if (ips_detect_format(patch, n) == 3) return bps_apply(source, source_length, patch, n, out, out_length);
  return ips_apply(source, source_length, patch, n, out, out_length);
}

bool ips_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t n, uint8_t** out,
               uint64_t* out_length) {
  if (!out || !out_length || (source_length && !source) || !patch || n < 5) return false;
  const int width = starts_with(patch, n, "PATCH") ? 3 : starts_with(patch, n, "IPS32") ? 4 : 0;
  if (!width || n < 5u + (uint64_t)width) return false;
  return patch_apply_ips(source, source_length, patch, n, width, launcher_rules(source_length), out, out_length) ==
         kPatchOk;
}

bool bps_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t n, uint8_t** out,
               uint64_t* out_length) {
  if (!out || !out_length || (source_length && !source) || !patch || n < 19) return false;
  if (!starts_with(patch, n, "BPS1")) return false;
  return patch_apply_bps(source, source_length, patch, n, launcher_rules(source_length), out, out_length) ==
         kPatchOk;
}
