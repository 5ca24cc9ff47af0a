// SHA-1 (FIPS 180-4) over a whole buffer, and its lower-case hexadecimal form.
#pragma once

#include <cstdint>

// Writes the 20-byte big-endian digest of length bytes into out.
void zazoviru_sha1_compute(const void* data, uint64_t length, uint8_t out[20]);

// 40 lower-case hexadecimal digits and a NUL.
void zazoviru_sha1_hex(const uint8_t digest[20], char out[41]);
