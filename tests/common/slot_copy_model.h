// The slot copy both programs hold (program 2's $03:B9FD, program 4's
// copy $0D:B7C9), written from its steps: one form for the tests of either
// program. m is work RAM as the test holds it; d is the direct page.
#pragma once

#include <cstdint>

// Slot x from element $0D + y: state $2F in dp $1C+x, flag 1 in dp $10+x,
// the first position copied (dp $79+x from $0085+y, $021A+x from
// $0226+y), the second's low byte ($F0 for 0) into $0238+x and, when the
// list at $039A is empty, $039D; x appended to the list, its count $0398
// one up; $1603 = 3.
template <class Mem>
void slot_copy_model(Mem& m, uint8_t x, uint8_t y, uint16_t d) {
  m[(uint16_t)(d + 0x1C + x)] = 0x2F;
  m[(uint16_t)(d + 0x10 + x)] = 0x01;
  m[(uint16_t)(d + 0x79 + x)] = m[0x0085 + y];
  m[0x021A + x] = m[0x0226 + y];
  const uint8_t second = m[0x0244 + y] ? m[0x0244 + y] : 0xF0;
  m[0x0238 + x] = second;
  const uint8_t n = m[0x0398];
  if (!n) m[0x039D] = second;
  m[0x039A + n] = x;
  m[0x0398] = (uint8_t)(n + 1);
  m[0x1603] = 0x03;
}
