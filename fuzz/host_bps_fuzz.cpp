// BPS applier on arbitrary patches. Byte 0 selects whether the source and
// patch checksums are repaired (so the action decoder is reached), byte 1 is
// the source length, then the source, then the patch.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/bps_repair.h"
#include "base/crc32.h"
#include "host/base/util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  bool repair = data[0] & 1;
  size_t src_len = data[1];
  if (size < 2 + src_len) return 0;
  const uint8_t* src = data + 2;
  std::vector<uint8_t> patch(data + 2 + src_len, data + size);
  if (repair) fuzz_bps_repair(patch, src, src_len);
  size_t out_len = 0;
  uint8_t* out = ApplyBps(src, src_len, patch.data(), patch.size(), &out_len);
  if (out && crc32_compute(out, out_len) != (uint32_t)(patch[patch.size() - 8] | patch[patch.size() - 7] << 8 |
                                                       patch[patch.size() - 6] << 16 |
                                                       (uint32_t)patch[patch.size() - 5] << 24))
    std::abort();
  std::free(out);
  return 0;
}
