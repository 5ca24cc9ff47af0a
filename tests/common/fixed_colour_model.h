// The fixed colour and last palette set-up both programs hold (program 2's
// $04:9A88, program 4's copy $0E:98C3), written from its steps: one form
// for the tests of either program, over their own tables. m is work RAM
// as the test holds it; byte(a24) reads the test image; ba is the
// direct-page byte $BA as the routine finds it.
#pragma once

#include <cstdint>

// The colour by $0744 (ba when 0) from the table at colours, or $522A
// unless $0743 is 0, bit 2 of $0744 or bit 7 of $075A says the table; its
// three fixed-colour bytes at $0EE0-$0EE2 with $0EE3 and $1000-$1001 left
// 0; unless $0254, the palette at palettes + ($20 by $0753, $40 more when
// $0756 is 2) at $11E0-$11FF and one more upload request.
template <class Mem, class Byte>
void fixed_colour_model(Mem& m, const Byte& byte, uint32_t colours, uint32_t palettes, uint8_t ba) {
  const uint8_t number = m[0x0744] ? m[0x0744] : ba;
  const bool table = !m[0x0743] || (m[0x0744] & 0x04) || (m[0x075A] & 0x80);
  const uint16_t k =
      table ? (uint16_t)(byte(colours + 2u * number) | byte(colours + 2u * number + 1) << 8) : (uint16_t)0x522A;
  m[0x0EE0] = (uint8_t)(0x20 + (k & 0x1F));
  m[0x0EE1] = (uint8_t)(0x40 + ((k >> 5) & 0x1F));
  m[0x0EE2] = (uint8_t)(0x80 + ((k >> 10) & 0x1F));
  m[0x0EE3] = 0;
  m[0x1000] = m[0x1001] = 0;
  if (m[0x0254]) return;
  const uint32_t from = palettes + (m[0x0753] ? 0x20 : 0) + (m[0x0756] == 2 ? 0x40 : 0);
  for (uint32_t b = 0; b < 0x20; b++) m[0x11E0 + b] = byte(from + b);
  m[0x1200]++;
}
