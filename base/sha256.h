// SHA-256 (FIPS 180-4) over a whole buffer: one implementation for the whole
// program, under the host's name and the launcher's.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the 32-byte big-endian digest of length bytes into out.
void zazoviru_sha256_compute(const void* data, uint64_t length, uint8_t out[32]);

inline void sha256_compute(const void* data, size_t length, uint8_t out[32]) {
  zazoviru_sha256_compute(data, (uint64_t)length, out);
}
