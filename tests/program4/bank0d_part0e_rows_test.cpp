// The routines of $0D:F000-$0D:F7FF that stand alone: the row writers
// $F2E7 (to $0900 + Y) and $F2FE (to $0800 + Y), the row removal $F303, the
// large sprite $F348 and the group of four $F39C, from their descriptions.
// Each run is compared, work RAM whole, with a model of the routine's
// steps.
#include <algorithm>

#include "bank0d_part0e_fixture.h"

namespace {

class SpriteRows : public SpriteWindow {
 protected:
  // $0D:F303 with A and X.
  static void row_off() {
    const uint8_t x = (uint8_t)g_cpu.X;
    dp(0x9E) = x;
    const uint8_t y = adc_clear((uint8_t)g_cpu.A, ram(0x0B46 + (x == 0x0A ? 0x09 : x)));
    ram(0x0905 + y) = ram(0x0901 + y) = 0xF0;
  }
  // $0D:EB84 and $0D:EB8A: A to the entries' byte at Y.
  static void four(uint8_t y, uint8_t a) {
    ram(0x080D + y) = ram(0x0809 + y) = a;
    two(y, a);
  }
  static void two(uint8_t y, uint8_t a) { ram(0x0805 + y) = ram(0x0801 + y) = a; }
  // Steps 8 and 10 of $0D:F39C: P - v, plus P and the carries, plus 6.
  static uint8_t column(uint8_t p, uint8_t v) {
    const int c1 = p >= v;
    const int s = (uint8_t)(p - v) + p + c1;
    return (uint8_t)((s & 0xFF) + 6 + (s > 0xFF));
  }
  // $0D:F39C for slot X.
  static void group() {
    const uint8_t x = (uint8_t)g_cpu.X;
    const bool five = dp(0x0F) == 0x05;
    dp(0x00) = five ? 0x2C : 0x2A;
    uint8_t y = (uint8_t)(ram(0x0B51 + x) + 1);
    four(y, five ? 0x75 : 0x84);
    four(++y, (uint8_t)(((dp(0x09) << 4) & 0xC0) | dp(0x00)));
    y = (uint8_t)(y - 2);
    two(y, std::min<uint8_t>(ram(0x03BC), 0xF0));
    ram(0x0800 + y) = ram(0x03B1);
    const uint8_t p = (uint8_t)(ram(0x03F3 + x) - ram(0x071C));
    dp(0x00) = p;
    ram(0x0804 + y) = column(p, ram(0x03B1));
    ram(0x0809 + y) = ram(0x080D + y) = std::min<uint8_t>(ram(0x03BD), 0xF0);
    ram(0x0808 + y) = ram(0x03B2);
    ram(0x080C + y) = column(p, ram(0x03B2));
    if (ram(0x03D4) & 0x80) two(y, 0xF0);
    if (ram(0x03D4)) ram(0x0C00 + y) = ram(0x0C08 + y) = 1;
    if (ram(0x03D5)) ram(0x0C04 + y) = ram(0x0C0C + y) = 1;
  }
};

// The row a writer leaves at page + Y, as its description tabulates it.
struct Row {
  uint8_t left, right, line, flags, attr, column;
};
std::vector<uint8_t> row_bytes(const Row& r) {
  const bool mirror = r.flags & 0x02;
  const uint8_t t = (uint8_t)(r.attr | (mirror ? 0x40 : 0));
  return {r.column, r.line, mirror ? r.right : r.left, t,
          (uint8_t)(r.column + 8), r.line, mirror ? r.left : r.right, t};
}
std::vector<uint8_t> bytes_at(uint16_t a, int n) { return std::vector<uint8_t>(g_ram + a, g_ram + a + n); }

TEST_F(SpriteRows, RowOfTwoFromTheTilePairTable) {
  struct Case {
    const char* what;
    uint8_t x, y, d02, d03, d04, d05;
    uint8_t line, d02_after;
    uint64_t cycles;
  } cases[] = {
      // 123 (normal) or 124 (mirrored) + 1 for the taken BNE, or + 5 for
      // the block $F2F7; X $22 and $23 cross a page once and twice. The
      // mirrored row's branch at $FFBE gets no taken-branch cycle.
      {"line $F9", 0x10, 0x20, 0xF9, 0x00, 0x21, 0x30, 0xF0, 0xF8, 128},
      {"line $F8", 0x10, 0x20, 0xF8, 0x00, 0x21, 0x30, 0xF8, 0x00, 124},
      {"line $FA", 0x10, 0x20, 0xFA, 0x00, 0x21, 0x30, 0xFA, 0x02, 124},
      {"$03 $02: mirrored", 0x10, 0x20, 0x40, 0x02, 0x21, 0x30, 0x40, 0x48, 125},
      {"$03 $FE: mirrored", 0x10, 0x20, 0x40, 0xFE, 0x21, 0x30, 0x40, 0x48, 125},
      {"$03 $01", 0x10, 0x20, 0x40, 0x01, 0x21, 0x30, 0x40, 0x48, 124},
      {"$03 $FD", 0x10, 0x20, 0x40, 0xFD, 0x21, 0x30, 0x40, 0x48, 124},
      {"$04 with bit 6, normal", 0x10, 0x20, 0x40, 0x00, 0x61, 0x30, 0x40, 0x48, 124},
      {"$04 with bit 6, mirrored", 0x10, 0x20, 0x40, 0x02, 0x61, 0x30, 0x40, 0x48, 125},
      {"X $21", 0x21, 0x20, 0x40, 0x00, 0x21, 0x30, 0x40, 0x48, 124},
      {"X $22", 0x22, 0x20, 0x40, 0x00, 0x21, 0x30, 0x40, 0x48, 125},
      {"X $23", 0x23, 0x20, 0x40, 0x00, 0x21, 0x30, 0x40, 0x48, 126},
      {"X $FE", 0xFE, 0x20, 0x40, 0x00, 0x21, 0x30, 0x40, 0x48, 126},
      {"Y $F8", 0x10, 0xF8, 0x40, 0x00, 0x21, 0x30, 0x40, 0x48, 124},
      {"column $F8", 0x10, 0x20, 0x40, 0x00, 0x21, 0xF8, 0x40, 0x48, 124},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x02) = c.d02;
    dp(0x03) = c.d03;
    dp(0x04) = c.d04;
    dp(0x05) = c.d05;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    const uint64_t c0 = g_cpu.cycles;
    const uint8_t t0 = rom(0x0DECDD + c.x), t1 = rom(0x0DECDE + c.x);
    Ram want = ram_now();
    const std::vector<uint8_t> r = row_bytes({t0, t1, c.line, c.d03, c.d04, c.d05});
    for (int k = 0; k < 8; k++) want[0x0900 + c.y + k] = r[k];
    want[0x00] = t0;
    want[0x01] = t1;
    want[0x02] = c.d02_after;
    returned(call(fn_0D_F2E7_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(bytes_at(0x0900 + c.y, 8), row_bytes({t0, t1, c.line, c.d03, c.d04, c.d05})) << c.what;
    EXPECT_EQ(dp(0x00), t0) << c.what;
    EXPECT_EQ(dp(0x01), t1) << c.what;
    EXPECT_EQ(dp(0x02), c.d02_after) << c.what;
    EXPECT_EQ(g_cpu.X, (uint8_t)(c.x + 2)) << c.what;
    EXPECT_EQ(g_cpu.Y, (uint8_t)(c.y + 8)) << c.what;
    EXPECT_EQ((uint8_t)g_cpu.A, (uint8_t)(c.y + 8)) << c.what;
    EXPECT_EQ(g_cpu.flag_c, c.y >= 0xF8 ? 1 : 0) << c.what;
    EXPECT_EQ(g_cpu.flag_z, (uint8_t)(c.x + 2) == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(g_cpu.cycles - c0, c.cycles) << c.what;
  }
  // Three calls in a row from line $E9: $E9, $F1, then $F9 taken as $F0.
  reset();
  dp(0x02) = 0xE9;
  g_cpu.Y = 0x00;
  for (int k = 0; k < 3; k++) returned(call(fn_0D_F2E7_M1X1), "three rows");
  EXPECT_EQ(ram(0x0901), 0xE9);
  EXPECT_EQ(ram(0x0909), 0xF1);
  EXPECT_EQ(ram(0x0911), 0xF0);
  EXPECT_EQ(ram(0x0915), 0xF0);
  EXPECT_EQ(dp(0x02), 0xF8);
  // A stop at $FFCA: the tiles are written, the yield names $FFCA.
  reset();
  g_cpu.X = 0x10;
  g_cpu.Y = 0x20;
  const uint8_t attr = ram(0x0923);
  const Stop s = stop_at(fn_0D_F2E7_M1X1, 0x0DFFCA);
  EXPECT_EQ(s.ram[0x0922], rom(0x0DECED));
  EXPECT_EQ(s.ram[0x0926], rom(0x0DECEE));
  EXPECT_EQ(s.ram[0x0923], attr) << "not yet written";
}

TEST_F(SpriteRows, RowOfTwoIntoTheFirstHalf) {
  struct Case {
    const char* what;
    uint8_t y, d02, d03, d04, d05;
  } cases[] = {
      {"normal", 0x20, 0x40, 0x00, 0x21, 0x30},          {"mirrored", 0x20, 0x40, 0x02, 0x21, 0x30},
      {"normal, bit 6 in $04", 0x20, 0x40, 0x00, 0x61, 0x30}, {"column $F8", 0x20, 0x40, 0x00, 0x21, 0xF8},
      {"line $F8", 0x20, 0xF8, 0x00, 0x21, 0x30},        {"Y $F8", 0xF8, 0x40, 0x00, 0x21, 0x30},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x00) = 0x5A;
    dp(0x02) = c.d02;
    dp(0x03) = c.d03;
    dp(0x04) = c.d04;
    dp(0x05) = c.d05;
    g_cpu.A = 0xA5;
    g_cpu.X = 0x10;
    g_cpu.Y = c.y;
    Ram want = ram_now();
    const std::vector<uint8_t> r = row_bytes({0x5A, 0xA5, c.d02, c.d03, c.d04, c.d05});
    for (int k = 0; k < 8; k++) want[0x0800 + c.y + k] = r[k];
    want[0x01] = 0xA5;
    want[0x02] = (uint8_t)(c.d02 + 8);
    returned(call(fn_0D_F2FE_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(bytes_at(0x0800 + c.y, 8), row_bytes({0x5A, 0xA5, c.d02, c.d03, c.d04, c.d05})) << c.what;
    EXPECT_EQ(dp(0x01), 0xA5) << c.what;
    EXPECT_EQ(dp(0x02), (uint8_t)(c.d02 + 8)) << c.what;
    EXPECT_EQ(g_cpu.X, 0x12) << c.what;
    EXPECT_EQ(g_cpu.Y, (uint8_t)(c.y + 8)) << c.what;
    EXPECT_EQ((uint8_t)g_cpu.A, (uint8_t)(c.y + 8)) << c.what;
    EXPECT_EQ(g_cpu.flag_c, c.y >= 0xF8 ? 1 : 0) << c.what;
  }
  // 6 + 12 + 1 (the taken BCC) + 15 + 71 for a normal row, 6 + 12 + 17 +
  // 71 for a mirrored one (its branch at $FF76 counted 2); D's low byte
  // not zero: 9 cycles more along either path.
  for (uint8_t flags : {0x00, 0x02}) {
    uint64_t spent[2];
    for (int low = 0; low < 2; low++) {
      reset();
      g_cpu.D = (uint16_t)(0x0100 | low);
      dp(0x03) = flags;
      const uint64_t c0 = g_cpu.cycles;
      returned(call(fn_0D_F2FE_M1X1), "D");
      spent[low] = g_cpu.cycles - c0;
    }
    EXPECT_EQ(spent[0], flags ? 106u : 105u) << (int)flags;
    EXPECT_EQ(spent[1] - spent[0], 9u) << (int)flags;
  }
}

TEST_F(SpriteRows, RowOffThePicture) {
  struct Case {
    const char* what;
    uint8_t x, a, decimal, y, c;
    uint64_t cycles;
  } cases[] = {
      // Base bytes: $0B4F = $20 (slot 9), $0B50 = $30, $0B51 = $40 (slot 11).
      {"slot 9", 0x09, 0x08, 0, 0x28, 0, 40},
      {"slot 10 takes slot 9's", 0x0A, 0x08, 0, 0x28, 0, 41},
      {"slot 11", 0x0B, 0x08, 0, 0x48, 0, 40},
      {"sum past $FF", 0x0C, 0x10, 0, 0x08, 1, 40},
      {"decimal", 0x0D, 0x09, 1, 0x10, 0, 40},
      {"X $B9", 0xB9, 0x00, 0, 0x11, 0, 40},
      {"X $BA: the page crossing", 0xBA, 0x00, 0, 0x22, 0, 41},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0B4F) = 0x20;
    ram(0x0B50) = 0x30;
    ram(0x0B51) = 0x40;
    ram(0x0B52) = 0xF8;
    ram(0x0B53) = 0x01;
    ram(0x0B46 + 0xB9) = 0x11;
    ram(0x0B46 + 0xBA) = 0x22;
    g_cpu.X = c.x;
    g_cpu.A = 0x7700 | c.a;
    g_cpu.flag_d = c.decimal;
    const uint64_t c0 = g_cpu.cycles;
    const Ram want = built(row_off);
    returned(call(bank_0D_F303_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.Y, c.y) << c.what;
    EXPECT_EQ(ram(0x0901 + c.y), 0xF0) << c.what;
    EXPECT_EQ(ram(0x0905 + c.y), 0xF0) << c.what;
    EXPECT_EQ(g_cpu.A, 0x77F0) << c.what;
    EXPECT_EQ(g_cpu.X, c.x) << c.what;
    EXPECT_EQ(dp(0x9E), c.x) << c.what;
    EXPECT_EQ(g_cpu.flag_c, c.c) << c.what;
    EXPECT_EQ(g_cpu.flag_n, c.x >= 0x80 ? 1 : 0) << c.what;
    EXPECT_EQ(g_cpu.cycles - c0, c.cycles) << c.what;
  }
  // A stop at $F309 (slot 10): dp $9E and X still 10, the decrement to come.
  reset();
  g_cpu.X = 0x0A;
  const Stop s = stop_at(bank_0D_F303_M1X1, 0x0DF309);
  EXPECT_EQ(s.ram[0x9E], 0x0A);
  EXPECT_EQ(s.cpu.X, 0x0A);
}

TEST_F(SpriteRows, LargeSpriteOfASlot) {
  struct Case {
    const char* what;
    uint8_t x, sel;
    uint16_t pos, scroll;
    uint8_t decimal;
    uint8_t tile, high, a, c;
    uint16_t diff;
    uint64_t to36e, from36e;  // cycles up to $F36E, and from it to the RTS block
  } cases[] = {
      {"selector $FD, at the scroll", 0x02, 0xFD, 0x0120, 0x0120, 0, 0x00, 0x02, 0x00, 1, 0x0000, 49, 45},
      {"selector 0, $0100 on", 0x02, 0x00, 0x0220, 0x0120, 0, 0x02, 0x03, 0x03, 1, 0x0100, 47, 51},
      {"left of the scroll", 0x02, 0x00, 0x0110, 0x0120, 0, 0x02, 0x03, 0x03, 0, 0xFFF0, 47, 51},
      // X $DA: $0B51 + X, $03EA + X and $0226 + X each cross a page.
      {"X $DA", 0xDA, 0x00, 0x0150, 0x0120, 0, 0x02, 0x02, 0x00, 1, 0x0030, 49, 46},
      {"decimal", 0x02, 0x00, 0x0150, 0x0049, 1, 0x02, 0x03, 0x03, 1, 0x0101, 47, 51},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0B51 + c.x) = 0x40;
    ram(0x03B1) = 0x66;
    ram(0x03BC) = 0x77;
    ram(0x03EA + c.x) = c.sel;
    dp(0x85 + c.x) = (uint8_t)(c.pos >> 8);
    ram(0x0226 + c.x) = (uint8_t)c.pos;
    dp(0x42) = (uint8_t)c.scroll;
    dp(0x43) = (uint8_t)(c.scroll >> 8);
    g_cpu.X = c.x;
    g_cpu.flag_d = c.decimal;
    EXPECT_EQ(cycles_to(bank_0D_F348_M1X1, 0x0DF36E), c.to36e) << c.what;
    EXPECT_EQ(cycles_to(bank_0D_F348_M1X1, 0x0DF38E) - c.to36e, c.from36e) << c.what;
    Ram want = ram_now();
    for (auto [a, v] : {std::pair<uint16_t, uint8_t>{0x0840, 0x66}, {0x0841, 0x77}, {0x0842, c.tile}, {0x0843, 0x2B}})
      want[a] = v;
    want[0x0C40] = c.high;
    put16(want, 0xE4, c.diff);
    returned(call(bank_0D_F348_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(bytes_at(0x0840, 4), (std::vector<uint8_t>{0x66, 0x77, c.tile, 0x2B})) << c.what;
    EXPECT_EQ(ram(0x0C40), c.high) << c.what;
    EXPECT_EQ((uint8_t)g_cpu.A, c.a) << c.what;
    EXPECT_EQ(g_cpu.flag_z, c.a ? 0 : 1) << c.what;
    EXPECT_EQ(g_cpu.flag_c, c.c) << c.what;
    EXPECT_EQ(dp(0xE4) | dp(0xE5) << 8, c.diff) << c.what;
    EXPECT_EQ(g_cpu.X, c.x) << c.what;
    EXPECT_EQ(g_cpu.Y, 0x40) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
  }
  // A stop at $F36E: all but the tile written, the tile's number in A.
  reset();
  ram(0x0B51 + 2) = 0x40;
  ram(0x03EA + 2) = 0xFD;
  ram(0x0842) = 0x99;
  g_cpu.X = 2;
  const Stop s = stop_at(bank_0D_F348_M1X1, 0x0DF36E);
  EXPECT_EQ(s.ram[0x0843], 0x2B);
  EXPECT_EQ(s.ram[0x0C40], 0x02);
  EXPECT_EQ(s.ram[0x0842], 0x99);
  EXPECT_EQ((uint8_t)s.cpu.A, 0x00);
}

TEST_F(SpriteRows, GroupOfFour) {
  struct Case {
    const char* what;
    uint8_t d0f, d09, v3bc, v3bd, v3b1, v3d4, v3d5;
    uint8_t tile, attr, y01, y89, x4;
    bool high0, high4;
  } cases[] = {
      {"dp $0F 5", 0x05, 0x0C, 0x20, 0x30, 0x68, 0x00, 0x00, 0x75, 0xEC, 0x20, 0x30, 0x7F, false, false},
      {"dp $0F 4", 0x04, 0x04, 0x20, 0x30, 0x68, 0x00, 0x00, 0x84, 0x6A, 0x20, 0x30, 0x7F, false, false},
      {"lines $EF", 0x05, 0x00, 0xEF, 0xEF, 0x78, 0x00, 0x00, 0x75, 0x2C, 0xEF, 0xEF, 0x6F, false, false},
      {"lines $F0", 0x05, 0x00, 0xF0, 0xF0, 0x68, 0x00, 0x00, 0x75, 0x2C, 0xF0, 0xF0, 0x7F, false, false},
      {"lines $FF", 0x05, 0x00, 0xFF, 0xFF, 0x68, 0x00, 0x00, 0x75, 0x2C, 0xF0, 0xF0, 0x7F, false, false},
      {"$03D4 $80", 0x05, 0x00, 0x20, 0x30, 0x68, 0x80, 0x00, 0x75, 0x2C, 0xF0, 0x30, 0x7F, true, false},
      {"$03D4 $01", 0x05, 0x00, 0x20, 0x30, 0x68, 0x01, 0x00, 0x75, 0x2C, 0x20, 0x30, 0x7F, true, false},
      {"$03D5 $01", 0x05, 0x00, 0x20, 0x30, 0x68, 0x00, 0x01, 0x75, 0x2C, 0x20, 0x30, 0x7F, false, true},
  };
  constexpr uint8_t kB = 0x40;
  for (const Case& c : cases) {
    reset();
    dp(0x0F) = c.d0f;
    dp(0x09) = c.d09;
    ram(0x0B51 + 2) = kB;
    ram(0x03BC) = c.v3bc;
    ram(0x03BD) = c.v3bd;
    ram(0x03B1) = c.v3b1;
    ram(0x03B2) = 0x68;
    ram(0x03F3 + 2) = 0x80;
    ram(0x071C) = 0x10;
    ram(0x03D4) = c.v3d4;
    ram(0x03D5) = c.v3d5;
    for (int k = 0; k < 16; k++) ram(0x0C00 + kB + k) = 0x77;
    g_cpu.X = 2;
    const Ram want = built(group);
    returned(call(bank_0D_F39C_M1X1), c.what);
    ram_is(want, c.what);
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(ram(0x0802 + kB + 4 * k), c.tile) << c.what << " entry " << k;
      EXPECT_EQ(ram(0x0803 + kB + 4 * k), c.attr) << c.what << " entry " << k;
    }
    EXPECT_EQ(ram(0x0801 + kB), c.y01) << c.what;
    EXPECT_EQ(ram(0x0805 + kB), c.y01) << c.what;
    EXPECT_EQ(ram(0x0809 + kB), c.y89) << c.what;
    EXPECT_EQ(ram(0x080D + kB), c.y89) << c.what;
    EXPECT_EQ(ram(0x0800 + kB), c.v3b1) << c.what;
    EXPECT_EQ(ram(0x0808 + kB), 0x68) << c.what;
    EXPECT_EQ(ram(0x0804 + kB), c.x4) << c.what;
    EXPECT_EQ(dp(0x00), 0x70) << c.what;
    EXPECT_EQ(ram(0x0C00 + kB), c.high0 ? 1 : 0x77) << c.what;
    EXPECT_EQ(ram(0x0C08 + kB), c.high0 ? 1 : 0x77) << c.what;
    EXPECT_EQ(ram(0x0C04 + kB), c.high4 ? 1 : 0x77) << c.what;
    EXPECT_EQ(ram(0x0C0C + kB), c.high4 ? 1 : 0x77) << c.what;
    EXPECT_EQ(g_cpu.X, 2) << c.what;
    EXPECT_EQ(g_cpu.Y, kB) << c.what;
    EXPECT_EQ((uint8_t)g_cpu.A, c.v3d5 ? 1 : 0) << c.what;
    EXPECT_EQ(g_cpu.flag_c, c.v3d4 >> 7) << c.what;
  }
  // B = $FE: Y wraps after the tiles' INY.
  reset();
  dp(0x0F) = 0x05;
  dp(0x09) = 0x00;  // attributes $2C
  ram(0x0B51 + 2) = 0xFE;
  ram(0x03D4) = 0x01;
  ram(0x03D5) = 0x01;
  g_cpu.X = 2;
  const Ram want = built(group);
  returned(call(bank_0D_F39C_M1X1), "B $FE");
  ram_is(want, "B $FE");
  for (uint16_t a : {0x0900, 0x0904, 0x0908, 0x090C}) EXPECT_EQ(ram(a), 0x75) << std::hex << a;
  for (uint16_t a : {0x0801, 0x0805, 0x0809, 0x080D}) EXPECT_EQ(ram(a), 0x2C) << std::hex << a;
  for (uint16_t a : {0x0CFE, 0x0D02, 0x0D06, 0x0D0A}) EXPECT_EQ(ram(a), 1) << std::hex << a;
  EXPECT_EQ(g_cpu.Y, 0xFE);
  // The page crossings of $03F3 + X (X $0D, $AF) and $0B51 + X (X $AF),
  // block by block against an X that crosses none there.
  struct Cross {
    uint8_t plain, crossing;
    uint32_t block, next;
  } crosses[] = {{0x0C, 0x0D, 0x0DF3D1, 0x0DF3F4}, {0x0C, 0xAF, 0x0DF3D1, 0x0DF3F4}, {0xAE, 0xAF, 0x0DF3AE, 0x0DF3B5}};
  for (const Cross& c : crosses) {
    uint64_t spent[2];
    for (int k = 0; k < 2; k++) {
      reset();
      const uint8_t x = k ? c.crossing : c.plain;
      ram(0x0B51 + x) = 0x40;
      g_cpu.X = x;
      spent[k] = cycles_to(bank_0D_F39C_M1X1, c.next) - cycles_to(bank_0D_F39C_M1X1, c.block);
    }
    EXPECT_EQ(spent[1] - spent[0], 1u) << std::hex << (int)c.crossing << " " << c.block;
  }
}

}  // namespace
