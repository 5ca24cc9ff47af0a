// The patch applier on arbitrary patches. Byte 0: bit 0 repairs a BPS
// patch's source and patch checksums (so the actions are reached), bits 1-3
// pick the size limit; byte 1 is the source length, then the source, then
// the patch.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/bps_repair.h"
#include "base/crc32.h"
#include "mods/rom_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  bool repair = data[0] & 1;
  uint64_t limit = uint64_t{1} << (4 + ((data[0] >> 1) & 7) * 2);  // 16 bytes .. 256 KiB
  size_t src_len = data[1];
  if (size < 2 + src_len) return 0;
  const uint8_t* src = data + 2;
  std::vector<uint8_t> patch(data + 2 + src_len, data + size);
  if (repair) fuzz_bps_repair(patch, src, src_len);
  uint8_t* out = nullptr;
  uint64_t out_len = 0;
  int status = snes_rom_patch_apply(src, src_len, patch.data(), patch.size(), limit, &out, &out_len);
  if (status < 0 || status > 5) std::abort();
  if (status != 0) {
    if (out || out_len) std::abort();
    return 0;
  }
  if (!out || out_len > limit) std::abort();
  if (repair && crc32_compute(out, out_len) != 0) std::abort();  // the footer's target checksum is 0
  std::free(out);
  return 0;
}
