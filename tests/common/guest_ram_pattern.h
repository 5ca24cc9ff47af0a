// Work RAM as a routine's test finds it: filled with a pattern, never
// cleared. A store left out (a zero store among them) or moved to a
// neighbouring cell changes nothing where RAM starts at zero and the
// routine would have written zero; against the pattern it shows in a
// whole-RAM compare. The pattern is never zero, neighbouring cells always
// differ (even cells hold $01-$7F, odd ones $81-$FF), and another seed
// gives another pattern where a routine writes the very byte a cell holds.
#pragma once

#include <cstdint>

#include "runtime/core/cpu_state.h"

constexpr uint8_t kGuestRamPatternSeed = 0x3C;

inline uint8_t guest_ram_pattern_byte(uint32_t a, uint8_t seed = kGuestRamPatternSeed) {
  uint32_t h = (a + 1u) * 0x9E3779B1u ^ (uint32_t)seed * 0x85EBCA6Bu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (uint8_t)(((a & 1) ? 0x80 : 0x00) | (1 + (h >> 8) % 127));
}

inline void guest_ram_fill_pattern(uint8_t seed = kGuestRamPatternSeed) {
  for (uint32_t a = 0; a < sizeof g_ram; a++) g_ram[a] = guest_ram_pattern_byte(a, seed);
}
