// SHA-256 (FIPS 180-4) over a whole buffer.
#pragma once

#include <cstdint>

// Writes the 32-byte big-endian digest of length bytes into out.
void zazoviru_sha256_compute(const void* data, uint64_t length, uint8_t out[32]);
