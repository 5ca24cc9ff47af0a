// CRC-32 of ISO-HDLC / IEEE 802.3 (the zlib and PNG one): one table and loop
// for the whole program. The launcher's code calls it by its zazoviru_ names.
#pragma once

#include <cstddef>
#include <cstdint>

// One shot: preset all ones, result complemented. A length of 0 gives 0.
uint32_t crc32_compute(const void* data, size_t length);
// The bare register step (no preset, no final complement), continuing from crc.
uint32_t crc32_update(uint32_t crc, const void* data, size_t length);

inline uint32_t zazoviru_crc32_compute(const void* data, uint64_t length) {
  return crc32_compute(data, (size_t)length);
}
inline uint32_t zazoviru_crc32_update(uint32_t crc, const void* data, uint64_t length) {
  return crc32_update(crc, data, (size_t)length);
}
