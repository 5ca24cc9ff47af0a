// Flash limiter: softens sudden full-screen brightness changes and rapid
// light-dark alternation in the presented picture.
#pragma once

#include <cstdint>

struct TrovikFlashGuard;

struct TrovikFlashGuardStats {
  uint64_t frames_seen;
  uint64_t frames_limited;
  uint64_t flashes;
  uint32_t largest_change;
  uint32_t hold_active;
};

TrovikFlashGuard* trovik_flash_guard_create();  // limit 12
void trovik_flash_guard_destroy(TrovikFlashGuard* guard);
void trovik_flash_guard_set_limit(TrovikFlashGuard* guard, int limit);  // clamped to 0..255; 0 is off
int trovik_flash_guard_get_limit(const TrovikFlashGuard* guard);
// Forgets the shown picture and the run state; the statistics stay.
void trovik_flash_guard_reset(TrovikFlashGuard* guard);
// Pixels are 32-bit words, bytes 0-2 the colour channels, byte 3 carried over.
// 1 when the picture was changed.
int trovik_flash_guard_apply(TrovikFlashGuard* guard, uint32_t* pixels, int width, int height, int stride);
void trovik_flash_guard_get_stats(const TrovikFlashGuard* guard, TrovikFlashGuardStats* stats);
