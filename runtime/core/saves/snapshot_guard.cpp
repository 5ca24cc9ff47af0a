#include "runtime/core/saves/snapshot_guard.h"

#include <cstring>

#include "base/crc32.h"

static const uint8_t kGuardMagic[8] = {'R', 'S', 'G', 'U', 'A', 'R', 'D', 0x01};

bool snes_snapshot_guard_identity_valid(const char* identity) {
  return identity && identity[0] && std::memchr(identity, 0, 32) != nullptr;
}

uint64_t snes_snapshot_guard_finish(uint8_t* buffer, uint64_t capacity, uint64_t L, const char* identity) {
  if (!snes_snapshot_guard_identity_valid(identity)) return 0;
  if (L > UINT64_MAX - 52) return 0;
  if (!buffer) return L + 52;
  if (capacity < L + 52) return 0;
  std::memcpy(buffer, kGuardMagic, 8);
  for (int i = 0; i < 8; ++i) buffer[8 + i] = (uint8_t)(L >> (8 * i));
  std::memset(buffer + 16, 0, 32);
  std::memcpy(buffer + 16, identity, std::strlen(identity));
  uint32_t crc = crc32_compute(buffer, (size_t)(48 + L));
  for (int i = 0; i < 4; ++i) buffer[48 + L + i] = (uint8_t)(crc >> (8 * i));
  return L + 52;
}

bool snes_snapshot_guard_open(const uint8_t* buffer, uint64_t length, const char* identity,
                              const uint8_t** payload, uint64_t* payload_length) {
  if (!buffer || !payload || !payload_length) return false;
  if (length >= 8 && std::memcmp(buffer, kGuardMagic, 8) == 0) {
    if (!snes_snapshot_guard_identity_valid(identity) || length < 52) return false;
    uint64_t L = 0;
    for (int i = 0; i < 8; ++i) L |= (uint64_t)buffer[8 + i] << (8 * i);
    if (L > UINT64_MAX - 52 || L + 52 != length) return false;
    uint8_t want[32] = {0};
    std::memcpy(want, identity, std::strlen(identity));
    if (std::memcmp(buffer + 16, want, 32) != 0) return false;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= (uint32_t)buffer[length - 4 + i] << (8 * i);
    if (crc32_compute(buffer, (size_t)(length - 4)) != stored) return false;
    *payload = buffer + 48;
    *payload_length = length - 52;
    return true;
  }
  if (identity) return false;
  *payload = buffer;
  *payload_length = length;
  return true;
}
