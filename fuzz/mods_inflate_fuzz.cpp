// The DEFLATE decoder on arbitrary streams: it succeeds with exactly the
// declared size or fails, and never reads or writes out of bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mods/mod_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t expected = static_cast<size_t>(data[0] | (data[1] << 8));
  // A copy, so that a read past the stream is a read past a heap block.
  std::vector<uint8_t> stream(data + 2, data + size);
  std::vector<uint8_t> out;
  bool ok = RERIReriru::inflate_deflate(stream.data(), stream.size(), expected, out);
  if (ok && out.size() != expected) std::abort();
  if (out.size() > expected) std::abort();
  return 0;
}
