// The cartridge tables the grid byte lookup $03:EB83 reads, as the tests
// of the routines that probe the grid place them: no column offset, a row
// offset of $20 + $10 per table index, and the column pointers of $03:ACF6
// at $1000 (columns 0-15) and $1100 (16-31) in work RAM; plus the address
// of the grid byte the lookup reads for an index and a table index.
#pragma once

#include "program2_fixture.h"

inline void grid_tables(Prog2Image& img) {
  // The column table's 28 bytes end where the row table starts; the row
  // table's 28 end where the lookup's own code starts (which a counted
  // caller runs from the image).
  for (int y = 0; y < 28; y++) img.put(0x03EB42 + y, {0x00});
  for (int y = 0; y < 28; y++) img.put(0x03EB5E + y, {(uint8_t)(0x20 + 0x10 * y)});
  img.put(0x03ACF2, {0x00, 0x00, 0x10, 0x11});
}

// The grid itself, which the lookup reads: empty (every byte a blank 0)
// but for the bytes a case places.
inline void grid_empty() {
  for (uint32_t a = 0x1000; a < 0x1200; a++) g_ram[a] = 0;
}

// The work-RAM address of the byte the lookup reads with index x (the
// coordinates at $0219+x, dp $78+x, $0237+x) and table index y.
inline uint16_t grid_cell(int x, int y) {
  const uint8_t column = (uint8_t)(((g_ram[0x0078 + x] & 1) << 4) | (g_ram[0x0219 + x] >> 4));
  const uint8_t row = (uint8_t)((g_ram[0x0237 + x] & 0xF0) + 0x10 * y);
  return (uint16_t)(0x1000 + 0x100 * (column >> 4) + (column & 0x0F) + row);
}
