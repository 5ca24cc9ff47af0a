// FNV-1a, 32-bit: the hash of the bytes a translated RAM routine or routine
// proof was made from, of the cartridge image, and of replay records. In line,
// so that the hashing loops of the hot checks stay loops of their own.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kFnv1aBasis = 0x811C9DC5u;
constexpr uint32_t kFnv1aPrime = 16777619u;

inline uint32_t fnv1a_update(uint32_t hash, uint8_t byte) { return (hash ^ byte) * kFnv1aPrime; }

// The hash of n bytes, continuing from hash (the basis for a fresh one).
inline uint32_t fnv1a_bytes(const void* data, size_t n, uint32_t hash = kFnv1aBasis) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) hash = fnv1a_update(hash, p[i]);
  return hash;
}
