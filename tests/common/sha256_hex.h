// A buffer's SHA-256 as lowercase hex, the form the saves records and the
// build's digest use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/sha256.h"

namespace testdir {

inline std::string sha256_hex(const std::string& bytes) {
  uint8_t d[32];
  sha256_compute(bytes.data(), bytes.size(), d);
  char hex[65];
  for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
  return hex;
}

}  // namespace testdir
