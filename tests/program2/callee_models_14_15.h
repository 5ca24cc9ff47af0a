// Models of what more of program 2's translated callees leave in work RAM,
// written from their descriptions, for the tests of the slot routines of
// bank $03 that call them (the same form as callee_models.h).
#pragma once

#include <cstdint>
#include <vector>

#include "callee_models.h"

namespace callee_model {

// $04:8378 (data bank $04, binary mode): the countdown $15E0 one down;
// when it reaches 0, reloaded from $04:8368 by the phase $15E2, the byte of
// the three channel tables at $04:8360's offset set to channel 5's byte plus
// $04:8370's delta, and the phase on by one (mod 8).
inline void colour_animation(Ram& m, const std::vector<uint8_t>& rom) {
  if (--m[0x15E0]) return;
  auto byte = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  const uint8_t x = m[0x15E2];
  m[0x15E0] = byte(0x048368 + x);
  const uint8_t y = byte(0x048360 + x);
  const uint8_t a = (uint8_t)(m[0x1520 + y] + byte(0x048370 + x));
  m[0x1520 + y] = m[0x1560 + y] = m[0x15A0 + y] = a;
  m[0x15E2] = (uint8_t)((x + 1) & 7);
}

// $03:BD55 (D = 0): the caller's addend added into the current player's
// six digits (the offset from $03:BD28), then the records of the selector
// at $03:BD2A by $0EC3, and the list's closing byte.
inline void award_tail(Ram& m, const std::vector<uint8_t>& rom) {
  auto byte = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  digit_add(m, byte(0x03BD28 + m[0x0753]));
  award_records(m, byte(0x03BD2A + m[0x0EC3]), rom);
}

}  // namespace callee_model
