// Shared by the BPS fuzz targets: makes arbitrary bytes a BPS patch whose
// header and checksums are right for the source, so that the action decoder
// is reached. The target checksum in the footer is 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/crc32.h"

inline void fuzz_bps_repair(std::vector<uint8_t>& patch, const uint8_t* src, size_t src_len) {
  auto put32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i) patch.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  if (patch.size() < 4 || std::memcmp(patch.data(), "BPS1", 4) != 0) patch.insert(patch.begin(), {'B', 'P', 'S', '1'});
  put32(crc32_compute(src, src_len));
  put32(0);
  put32(crc32_compute(patch.data(), patch.size()));
}
