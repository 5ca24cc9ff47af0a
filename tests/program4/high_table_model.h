// $0F:EBC6's packing of the sprite table's extra bytes (every fourth byte
// of $0C00-$0DFF) into the OAM high table $0A00-$0A1F, from its
// description's steps, on a copy of work RAM m (g_ram for a model built in
// place).
#pragma once

#include <cstdint>

// The scratch byte $0C01 of one pass from the extra bytes e1..e3 of the
// entries four apart after the first: ((e3 & 3) << 6 | e3 >> 3) | e2 << 4
// | e1 << 2, each term cut to 8 bits.
inline uint8_t high_table_scratch(uint8_t e1, uint8_t e2, uint8_t e3) {
  uint8_t s = (uint8_t)(((e3 & 3) << 6) | (e3 >> 3));
  s |= (uint8_t)(e2 << 4);
  s |= (uint8_t)(e1 << 2);
  return s;
}

// The loop's passes from X and Y on: each half of a pass puts its scratch
// byte in $0C01 and the first entry's byte OR it in $0A00 + Y.
inline void high_table_pack(uint8_t* m, uint32_t x = 0, uint32_t y = 0) {
  for (; x < 0x0200; x += 0x20)
    for (uint32_t half : {0x00, 0x10}) {
      const uint32_t b = x + half;
      m[0x0C01] = high_table_scratch(m[0x0C04 + b], m[0x0C08 + b], m[0x0C0C + b]);
      m[0x0A00 + y++] = m[0x0C00 + b] | m[0x0C01];
    }
}
