// The curve table both programs hold (program 2's $04:88BF, program 4's
// copy $0E:834E), written from its steps: one form for the tests of either
// program, over their own curves. m is work RAM as the test holds it
// (anything indexed by a 17-bit address); byte(a24) reads the test image;
// curve is the cartridge address of the 256-entry curve, d the direct page.
#pragma once

#include <cstdint>

// The 32 entries from the curve at the phase $0EEC, eight entries ($10
// bytes) apart, each the curve's signed value (bits 7-14 of its word) plus
// [$0EFD] + 8, at $7F:2000 and repeated in the seven 64-byte blocks after
// it; the phase on by 4 (mod $200); the scratch $F3-$F8 left with the
// curve offset after the last entry, that entry's bit 7, 0 and the offset
// $40.
template <class Mem, class Byte>
void curve_table_model(Mem& m, const Byte& byte, uint32_t curve, uint16_t d) {
  auto at = [&](uint32_t off) -> uint8_t& { return m[(uint16_t)(d + off)]; };
  const uint16_t phase = (uint16_t)(m[0x0EEC] | m[0x0EED] << 8), base = (uint16_t)(m[0x0EFD] | m[0x0EFE] << 8);
  uint16_t k = phase;
  uint8_t bit7 = 0;
  for (uint32_t e = 0; e < 32; e++) {
    const uint8_t g = byte(curve + k), j = byte(curve + k + 1);
    uint16_t v = (uint8_t)(j << 1 | g >> 7);
    if (v >= 0x80) v |= 0xFF00;
    bit7 = g >> 7;
    const uint16_t w = (uint16_t)(v + base + 8);
    for (uint32_t r = 0; r < 8; r++) {
      m[0x12000 + 0x40 * r + 2 * e] = (uint8_t)w;
      m[0x12001 + 0x40 * r + 2 * e] = (uint8_t)(w >> 8);
    }
    k = (uint16_t)((k + 0x10) & 0x01FF);
  }
  const uint16_t next = (uint16_t)((phase + 4) & 0x01FF);
  m[0x0EEC] = (uint8_t)next;
  m[0x0EED] = (uint8_t)(next >> 8);
  at(0xF3) = (uint8_t)k;
  at(0xF4) = (uint8_t)(k >> 8);
  at(0xF5) = bit7;
  at(0xF6) = 0;
  at(0xF7) = 0x40;
  at(0xF8) = 0;
}
