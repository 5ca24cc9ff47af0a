#include "host/crc32.h"

#include "launcher/crc32.h"

// One table and loop for the whole program: the launcher's.
uint32_t crc32_update(uint32_t crc, const void* data, size_t length) {
  return zazoviru_crc32_update(crc, data, length);
}

uint32_t crc32_compute(const void* data, size_t length) { return zazoviru_crc32_compute(data, length); }
