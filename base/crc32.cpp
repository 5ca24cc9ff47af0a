#include "base/crc32.h"

#include <array>

// Made at compile time, so two threads making their first call at once need
// no once-only fill.
static constexpr std::array<uint32_t, 256> s_table = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}();

uint32_t crc32_update(uint32_t crc, const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ s_table[(crc ^ p[i]) & 0xFF];
  return crc;
}

uint32_t crc32_compute(const void* data, size_t length) { return ~crc32_update(0xFFFFFFFFu, data, length); }
