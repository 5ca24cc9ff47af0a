// The VRAM transfer requests of program 4's bank $0F as their description
// gives them, written into work RAM: a model for the tests that compare
// work RAM whole after a request.
#pragma once

#include <cstdint>

#include "runtime/core/cpu_state.h"

namespace bank0f_requests {

inline void put16(uint32_t a, uint16_t v) {
  g_ram[a] = (uint8_t)v;
  g_ram[a + 1] = (uint8_t)(v >> 8);
}

// The parameter block at $0285: source, bank, count and VRAM address.
inline void block(uint8_t bank, uint16_t source, uint16_t count, uint16_t vram) {
  put16(0x0285, source);
  g_ram[0x0287] = bank;
  put16(0x0288, count);
  put16(0x028A, vram);
}

// $D9BB ($38:B000) or $D9DA ($07:B800): one more chunk counted.
inline void fixed(uint8_t bank, uint16_t source) {
  g_ram[0x0B76]++;
  block(bank, source, 0x0800, 0x7C00);
}

// $EFAF by the counter at dp $09 (scratch dp $04).
inline void deferred() {
  uint8_t* const dp = &g_ram[g_cpu.D];
  g_ram[0x028D] = 0;
  const uint8_t c = dp[0x09];
  if (!(c & 7)) {
    dp[0x04] = (c & 0x38) >> 3;
    block(0x10, (uint16_t)(0xC000 + dp[0x04] * 0x0800), 0x0600, 0x1C00);
  } else {
    g_ram[0x0285] = (uint8_t)(c + 4);
    if ((c + 4) & 7) return;
    block(0x0C, (uint16_t)(((g_ram[0x0285] & 0x38) << 3) + 0xFB00), 0x0040, 0x5160);
  }
  g_ram[0x028D]++;
}

}  // namespace bank0f_requests
