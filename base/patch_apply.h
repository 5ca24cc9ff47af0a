// IPS (and IPS32) and BPS patches applied to an image in memory: one applier
// for the launcher's image patches and the mod runtime's, each of which keeps
// its own rules (below) and its own entry checks, detection and reporting.
// Every outcome is one status; nothing is printed and no partial result
// escapes. Every range check is a subtraction against a bound already known
// to be in range, never a sum that could wrap.
#pragma once

#include <cstdint>

enum PatchStatus : int {
  kPatchOk = 0,
  kPatchInvalid = 1,      // a malformed patch, or one that does not fit its source
  kPatchWrongSource = 2,  // a BPS patch made for another source
  kPatchBadResult = 3,    // the BPS result fails its own checksum
  kPatchTooLarge = 4,     // the result would exceed the size limit
  kPatchOutOfMemory = 5,
};

struct PatchRules {
  uint64_t size_limit;      // the largest result (and IPS source), at least 1
  // The first working buffer: 0 gives the source's size for IPS (4,096
  // bytes for an empty source) and the target size for BPS; any other value
  // is doubled until it holds them. Growth doubles; never past the limit.
  uint64_t start_capacity;
  bool ips_needs_end;       // a patch without its end marker is invalid (else it may end after any record)
  bool ips_truncation;      // "EOF" may be followed by a 24-bit size the result is cut to, by nothing else (else what follows is ignored)
  bool ips_empty_runs;      // a run record of length 0 is accepted (and grows the result to its offset)
  int bps_number_bytes;     // the most bytes one BPS number may take
};

// The patch starts with its 5-byte header ("PATCH" for an offset width of 3,
// "IPS32" for 4), already checked by the caller. On kPatchOk *out is a new
// buffer (free) of at least *out_length bytes, the result; otherwise the
// outputs are untouched.
int patch_apply_ips(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
                    int offset_width, const PatchRules& rules, uint8_t** out, uint64_t* out_length);
// The patch starts with "BPS1" and holds at least its 12-byte footer after
// it, both checked by the caller. Outputs as for IPS (the buffer holds
// exactly the target, at least one byte allocated).
int patch_apply_bps(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
                    const PatchRules& rules, uint8_t** out, uint64_t* out_length);
