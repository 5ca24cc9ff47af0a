// SHA-256 of FIPS 180-4, one shot.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the 32-byte big-endian digest of length bytes into out.
void sha256_compute(const void* data, size_t length, uint8_t out[32]);
