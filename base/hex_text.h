// Bytes as hexadecimal text: digests as names and keys (lower case), escapes
// in messages and URLs (either case). The high digit of a byte comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline char hex_digit(unsigned value, bool upper = false) {
  return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

// Two digits per byte into out, then a NUL: out holds 2 * n + 1 bytes.
inline void hex_encode(const void* data, size_t n, char* out, bool upper = false) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = hex_digit(p[i] >> 4, upper);
    out[2 * i + 1] = hex_digit(p[i], upper);
  }
  out[2 * n] = 0;
}

inline std::string hex_string(const void* data, size_t n, bool upper = false) {
  std::string text(2 * n, '0');
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    text[2 * i] = hex_digit(p[i] >> 4, upper);
    text[2 * i + 1] = hex_digit(p[i], upper);
  }
  return text;
}
