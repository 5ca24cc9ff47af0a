// Shared by the SHA-1 and SHA-256 units: the Merkle-Damgard walk over a
// whole buffer with the FIPS 180-4 padding. Not part of any public surface.
#pragma once

#include <cstdint>
#include <cstring>

// Compresses every whole 64-byte block of data in place, then the tail with
// 0x80, zeros and the 64-bit big-endian bit length (two blocks when the tail
// holds more than 55 bytes).
template <typename Block, typename State>
inline void digest_blocks_run(State* state, const void* data, uint64_t length, Block block) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t whole = length / 64;
  for (uint64_t i = 0; i < whole; ++i) block(state, p + i * 64);
  uint8_t tail[128] = {};
  size_t rest = (size_t)(length % 64);
  if (rest) std::memcpy(tail, p + whole * 64, rest);
  tail[rest] = 0x80;
  size_t tail_len = rest < 56 ? 64 : 128;
  uint64_t bits = length * 8;
  for (int i = 0; i < 8; ++i) tail[tail_len - 1 - i] = (uint8_t)(bits >> (8 * i));
  block(state, tail);
  if (tail_len == 128) block(state, tail + 64);
}

inline void digest_blocks_store_be(const uint32_t* words, int count, uint8_t* out) {
  for (int i = 0; i < count; ++i) {
    out[i * 4] = (uint8_t)(words[i] >> 24);
    out[i * 4 + 1] = (uint8_t)(words[i] >> 16);
    out[i * 4 + 2] = (uint8_t)(words[i] >> 8);
    out[i * 4 + 3] = (uint8_t)words[i];
  }
}

inline uint32_t digest_blocks_load_be(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
