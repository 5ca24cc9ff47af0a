// IPS and IPS32 patches on arbitrary input. Byte 0 picks the header (so the
// record decoder is reached), byte 1 the source length, then the source,
// then the records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/jobs/ips_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t src_len = data[1];
  if (size < 2 + src_len) return 0;
  const uint8_t* src = data + 2;
  std::vector<uint8_t> patch;
  const char* header = (data[0] & 3) == 0 ? "PATCH" : (data[0] & 3) == 1 ? "IPS32" : "";
  patch.insert(patch.end(), header, header + std::strlen(header));
  patch.insert(patch.end(), data + 2 + src_len, data + size);
  uint8_t* out = nullptr;
  uint64_t out_len = 0;
  if (rom_patch_apply(src_len ? src : nullptr, src_len, patch.data(), patch.size(), &out, &out_len)) {
    // Records only grow an image: the source's bytes outside them stay, and
    // the output never passes the cap.
    if (out_len < src_len || out_len > kRomPatchMaxOutput) std::abort();
    std::free(out);
  }
  return 0;
}
