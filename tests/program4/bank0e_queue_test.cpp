// Program 4's map columns for the VRAM transfer queue: $0E:9A06 and its
// row loop entered in the middle ($0E:9A58), the look-ahead $0E:9970 with
// its tail $0E:99BA entered with what $9970 pushed, and $0E:99E0; every
// entry against a model of the description, work RAM compared whole.
#include <random>

#include "bank0f800_fixture.h"

uint32_t fn_0E_9970_M1X1(CpuState* cpu);
uint32_t fn_0E_99BA_M1X1(CpuState* cpu);
uint32_t fn_0E_99E0_M1X1(CpuState* cpu);
uint32_t fn_0E_9A06_M1X1(CpuState* cpu);
uint32_t fn_0E_9A58_M0X0(CpuState* cpu);

namespace {

class Queue : public Window0f800 {
 protected:
  static uint16_t dpw(Ram& m, uint8_t off) { return (uint16_t)(dpm(m, off) | dpm(m, off + 1) << 8); }
  static void dpput(Ram& m, uint8_t off, uint16_t v) {
    dpm(m, off) = (uint8_t)v;
    dpm(m, off + 1) = (uint8_t)(v >> 8);
  }
  // The columns of $9A06 from its start, or from step 3.5 with y, dp
  // $00-$02, $0EF7 and $0EFA as they stand (middle); returns the final Y.
  static uint16_t queue(Ram& m, bool middle, uint16_t y) {
    uint16_t d00 = dpw(m, 0x00), ef7 = w16(m, 0x0EF7), d02 = dpw(m, 0x02), efa, d04 = 0;
    if (middle) {
      efa = w16(m, 0x0EFA);
    } else {
      efa = dpm(m, 0xBA) == 3 ? 8 : 4;
      y = w16(m, 0x10000);
    }
    bool first = true;
    do {
      if (!(middle && first)) {
        if (d00 & 0x20) d00 = (uint16_t)((d00 + 0x0400) & 0x16C0);
        put16(m, 0x10002 + y, (uint16_t)(d00 - 0x0800));
        d02 = 0x20;
        if (ef7 & 0x40) ef7 = (uint16_t)((ef7 + 0x0800) & 0xFF00);
      }
      first = false;
      uint16_t x = ef7;
      d04 = x;
      for (;;) {
        put16(m, 0x10004 + y, w16(m, 0x2000 + x));
        y = (uint16_t)(y + 2);
        d04 = (uint16_t)(d04 + 0x40);
        x = d04;
        d02 = (uint16_t)(d02 - 1);
        if (d02 & 0x8000) break;
      }
      put16(m, 0x10000 + y, 0x0024);
      ef7 = (uint16_t)(ef7 + 2);
      d00 = (uint16_t)(d00 + 1);
      efa = (uint16_t)(efa - 1);
    } while (efa != 0);
    put16(m, 0x10000, y);
    put16(m, 0x10002 + y, 0xFFFF);
    m[0x0EF9] = 0x01;
    put16(m, 0x0EF7, ef7);
    put16(m, 0x0EFA, 0);
    dpput(m, 0x00, d00);
    dpput(m, 0x02, d02);
    dpput(m, 0x04, d04);
    return y;
  }
  // The tile map from $7E:2000 in some pattern.
  static void tile_map(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t a = 0x2000; a < 0xA000; a++) g_ram[a] = (uint8_t)rng();
  }
};

// $9A06 against the model: destinations crossing to the other screen,
// sources crossing to the next page, four or eight columns, a queue not
// empty; and the description's worked figures.
TEST_F(Queue, Columns) {
  struct Case {
    uint16_t fill, dest, src;
    uint8_t ba;
    int bb = -1;  // dp $BB as the reset left it
  } cases[] = {{0x0000, 0x101E, 0x083C, 0}, {0x0000, 0x1000, 0x0000, 3}, {0x0108, 0x141E, 0x103C, 0},
               {0x0042, 0x1400, 0x003E, 3},
               // Destination and source with every bit their tests drop
               // set and the tested bit clear; then both crossing with
               // every bit set after the step.
               {0x0000, 0xEBC0, 0x8781, 0}, {0x0000, 0xFBFF, 0xF7FF, 0},
               // Only the byte dp $BA = 3 is the eight-column kind.
               {0x0000, 0x101E, 0x083C, 0x07}, {0x0000, 0x101E, 0x083C, 0x0B}, {0x0000, 0x101E, 0x083C, 0x13},
               {0x0000, 0x101E, 0x083C, 0x23}, {0x0000, 0x101E, 0x083C, 0x43}, {0x0000, 0x101E, 0x083C, 0x83},
               {0x0000, 0x101E, 0x083C, 3, 0xFF}};
  for (const Case& c : cases) {
    reset();
    tile_map(c.src);
    set16(0x10000, c.fill);
    set16(0x00, c.dest);
    set16(0x0EF7, c.src);
    dp(0xBA) = c.ba;
    if (c.bb >= 0) dp(0xBB) = (uint8_t)c.bb;
    Ram want = ram_now();
    const uint16_t y = queue(want, false, 0);
    returned(jsr0e(fn_0E_9A06_M1X1), "$9A06");
    ram_is(want, "$9A06");
    EXPECT_EQ(g_cpu.A, 0xFF01);
    EXPECT_EQ(g_cpu.X, (uint8_t)y);
    EXPECT_EQ(g_cpu.Y, (uint8_t)y);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // Empty queue, four columns from $101E and $083C.
  reset();
  set16(0x10000, 0x0000);
  dp(0xBA) = 0;
  set16(0x00, 0x101E);
  set16(0x0EF7, 0x083C);
  returned(jsr0e(fn_0E_9A06_M1X1), "$9A06 worked");
  const uint16_t addr[] = {0x081E, 0x081F, 0x0C00, 0x0C01};
  for (int e = 0; e < 4; e++) EXPECT_EQ(g_ram[0x10002 + 0x42 * e] | g_ram[0x10003 + 0x42 * e] << 8, addr[e]) << e;
  EXPECT_EQ(g_ram[0x1010A] | g_ram[0x1010B] << 8, 0xFFFF);
  EXPECT_EQ(g_ram[0x10000] | g_ram[0x10001] << 8, 0x0108);
  EXPECT_EQ(g_ram[0x10042] | g_ram[0x10043] << 8, 0x0024);
  EXPECT_EQ(ram16(0x00), 0x1402);
  EXPECT_EQ(ram16(0x0EF7), 0x1004);
  EXPECT_EQ(ram(0x0EF9), 0x01);
}

// $9A58 with 16-bit registers: the first column's rows from the source
// as it stands, dp $02 + 1 of them, its address word left alone, the
// columns after it whole.
TEST_F(Queue, RowLoopEnteredInTheMiddle) {
  struct Case {
    uint16_t y, d02, efa, src;
  } cases[] = {{0x0000, 0x0020, 1, 0x0100}, {0x0042, 0x0005, 2, 0x083C}, {0x0084, 0x0000, 3, 0x0002}};
  for (const Case& c : cases) {
    reset();
    tile_map(c.y);
    g_cpu.flag_m = g_cpu.flag_x = 0;
    set16(0x10002 + c.y, 0x5A5A);
    set16(0x00, 0x1003);
    set16(0x02, c.d02);
    set16(0x0EFA, c.efa);
    set16(0x0EF7, c.src);
    g_cpu.Y = c.y;
    Ram want = ram_now();
    queue(want, true, c.y);
    returned(jsr0e(fn_0E_9A58_M0X0), "$9A58");
    ram_is(want, "$9A58");
    // Its address word stays (but for a one-row column, whose closing
    // $0024 lands there).
    EXPECT_EQ(g_ram[0x10002 + c.y] | g_ram[0x10003 + c.y] << 8, c.d02 ? 0x5A5A : 0x0024);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// $9970's page and look-ahead (the page $7F standing for $0ED0, which
// stays), $99BA entered with what $9970 pushed, and $99E0 at the position.
TEST_F(Queue, LookAheadAndPosition) {
  struct Case {
    uint8_t pos, page, ed0, ef6, ba;
  } cases[] = {{0x35, 0x03, 0x00, 0x00, 0}, {0xE0, 0x03, 0x00, 0x10, 0}, {0xE0, 0x04, 0x00, 0x00, 0},
               {0x35, 0x7F, 0x05, 0x00, 0}, {0xC8, 0x7F, 0x0A, 0x00, 3}, {0x10, 0x12, 0x00, 0x10, 3},
               {0x80, 0x03, 0x00, 0x00, 0}};
  for (const Case& c : cases) {
    reset();
    tile_map(c.pos);
    ram(0x0EFD) = c.pos;
    ram(0x0EFE) = c.page;
    ram(0x0ED0) = c.ed0;
    ram(0x0EF6) = c.ef6;
    dp(0xBA) = c.ba;
    g_cpu.A = 0x1234;
    g_cpu.X = 0x56;
    g_cpu.Y = 0x78;
    g_cpu.DB = 0x7E;
    Ram want = ram_now();
    const uint8_t p = c.page == 0x7F ? c.ed0 : c.page;
    if (c.page != 0x7F) want[0x0ED0] = c.page;
    dpm(want, 0xF3) = p;
    const uint8_t t = (uint8_t)(c.pos + (c.ba == 3 ? 0x40 : 0x20));
    want[0x0EF7] = (t & 0xF0) >> 2;
    const uint8_t col = (t & 0xF0) >> 3;
    dpm(want, 0x00) = col;
    if (col) {
      dpm(want, 0x01) = p & 1 ? 0x10 : 0x14;
    } else {
      dpm(want, 0x01) = want[0x0EF6] ? 0x14 : 0x10;
      want[0x0EF6] = want[0x0EF6] ? 0x00 : 0x10;
    }
    want[0x0EF8] = (uint8_t)(((p & 0x0F) + (col ? 1 : 2)) * 8);
    queue(want, false, 0);
    returned(jsl(fn_0E_9970_M1X1), "$9970");
    ram_is(want, "$9970");
    EXPECT_EQ(g_cpu.A, 0xFF34);
    EXPECT_EQ(g_cpu.X, 0x56);
    EXPECT_EQ(g_cpu.Y, 0x78);
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
  // $99BA: dp $00 the column (not 0), dp $F3 the page, $0EF7 set; it
  // pulls A, Y, X and DB.
  for (uint8_t p : {0x03, 0x14, 0xE8, 0x17}) {
    reset();
    tile_map(p);
    g_cpu.DB = 0x0E;
    g_cpu.PB = 0x0E;
    dp(0x00) = 0x0A;
    dp(0xF3) = p;
    ram(0x0EF7) = 0x14;
    Ram want = ram_now();
    dpm(want, 0x01) = p & 1 ? 0x10 : 0x14;
    want[0x0EF8] = (uint8_t)(((p & 0x0F) + 1) * 8);
    queue(want, false, 0);
    returned(call_pushed(fn_0E_99BA_M1X1, 3, {0x7E, 0x56, 0x78, 0x34}), "$99BA");
    ram_is(want, "$99BA");
    EXPECT_EQ(g_cpu.A & 0xFF, 0x34);
    EXPECT_EQ(g_cpu.X, 0x56);
    EXPECT_EQ(g_cpu.Y, 0x78);
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
  struct At {
    uint8_t pos, page, ef7, d00, ef8, d01;
  } at[] = {{0x35, 0x03, 0x0C, 0x06, 0x18, 0x14}, {0xF0, 0x20, 0x3C, 0x1E, 0x00, 0x10}, {0x0F, 0x41, 0x00, 0x00, 0x08, 0x14},
            // A page and its complement: bit 0 alone picks the screen.
            {0xA5, 0xDE, 0x28, 0x14, 0xF0, 0x10}, {0x5A, 0x21, 0x14, 0x0A, 0x08, 0x14}};
  for (const At& c : at) {
    reset();
    ram(0x0EFD) = c.pos;
    ram(0x0EFE) = c.page;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    Ram want = ram_now();
    want[0x0EF7] = c.ef7;
    want[0x0EF8] = c.ef8;
    dpm(want, 0x00) = c.d00;
    dpm(want, 0x01) = c.d01;
    returned(jsr0e(fn_0E_99E0_M1X1), "$99E0");
    ram_is(want, "$99E0");
    EXPECT_EQ(g_cpu.A & 0xFF, c.d01);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
  }
}

}  // namespace
