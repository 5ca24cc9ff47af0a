// CRC-32 (reflected IEEE 802.3, the zlib and PNG one) over a whole buffer.
#pragma once

#include <cstdint>

// Preset all ones, result complemented; an empty buffer gives 0.
uint32_t zazoviru_crc32_compute(const void* data, uint64_t length);

// The bare register step (no preset, no final complement), continuing from crc.
uint32_t zazoviru_crc32_update(uint32_t crc, const void* data, uint64_t length);
