// Program 4's coordinate word and column flags ($0D:FEC2, $FEFB, $FF51),
// the phase counter step, phase value and value test ($0D:FC76, $FC96,
// $FCAF) and the phase-stepped value selector ($0D:FBB8, $FC29, $FC57):
// every entry called, the edge cases and the selector's table of rows and
// ways as their descriptions give them.
#include "bank0f800_fixture.h"

uint32_t fn_0D_FEC2_M1X1(CpuState* cpu);
uint32_t fn_0D_FEFB_M1X1(CpuState* cpu);
uint32_t fn_0D_FF51_M1X1(CpuState* cpu);
uint32_t bank_0D_FC76_M1X1(CpuState* cpu);
uint32_t fn_0D_FC96_M1X1(CpuState* cpu);
uint32_t fn_0D_FCAF_M1X1(CpuState* cpu);
uint32_t fn_0D_FBB8_M1X1(CpuState* cpu);
uint32_t fn_0D_FC29_M1X1(CpuState* cpu);
uint32_t fn_0D_FC57_M1X1(CpuState* cpu);

namespace {

// ---- coordinate word and column flags ------------------------------------------

using ColumnWord = Window0f800;

// $FEC2: the object one index above X into $0E14-$0E15, A its low byte.
TEST_F(ColumnWord, CoordinateOfTheNextObject) {
  for (uint16_t d : {0x0000, 0x0300}) {
    reset();
    g_cpu.D = d;
    dp(0x79 + 4) = 0x12;
    ram(0x021A + 4) = 0x34;
    dp(0x78 + 4) = 0x99;  // object 4's own bytes are not read
    ram(0x0219 + 4) = 0x99;
    Ram want = ram_now();
    want[0x0E14] = 0x34;
    want[0x0E15] = 0x12;
    g_cpu.X = 4;
    g_cpu.Y = 0x21;
    returned(call(fn_0D_FEC2_M1X1), "$FEC2");
    ram_is(want, "$FEC2");
    EXPECT_EQ(g_cpu.A & 0xFF, 0x34);
    EXPECT_EQ(g_cpu.X, 4);
    EXPECT_EQ(g_cpu.Y, 0x21);
  }
}

// $FEFB: the work word less dp $42 into $0E12, its high byte's flag at Y
// in the three arrays; A the flag with the difference's high byte hidden.
TEST_F(ColumnWord, DifferenceAndFlag) {
  struct Case {
    const char* what;
    uint16_t work, ref, diff;
    uint8_t flag;
  } cases[] = {
      {"below the reference: $FF high", 0x0100, 0x0180, 0xFF80, 1},
      {"difference $0000", 0x0180, 0x0180, 0x0000, 0},
      {"difference $00FF", 0x027F, 0x0180, 0x00FF, 0},
      {"difference $0100", 0x0280, 0x0180, 0x0100, 1},
  };
  for (const Case& c : cases) {
    reset();
    set16(0x0E14, c.work);
    dp(0x42) = (uint8_t)c.ref;
    dp(0x43) = (uint8_t)(c.ref >> 8);
    g_cpu.Y = 3;
    Ram want = ram_now();
    want[0x0E12] = (uint8_t)c.diff;
    want[0x0E13] = (uint8_t)(c.diff >> 8);
    for (uint16_t a : {0x0D00, 0x0D08, 0x0D10}) want[a + 3] = c.flag;
    returned(call(fn_0D_FEFB_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.A, (uint16_t)((c.diff & 0xFF00) | c.flag)) << c.what;
    EXPECT_EQ(g_cpu.flag_z, c.flag ? 0 : 1) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.Y, 3) << c.what;
  }
}

// $FF51: the work word 8 on (16-bit, wrapping), Y 4 on (8-bit); and the
// path's sequence $FEC2, $FEFB, $FF51, $FEFB with Y = 0 writing the flags
// at 0 (the coordinate) and 4 (the coordinate plus 8).
TEST_F(ColumnWord, StepAndThePath) {
  struct Case {
    uint16_t work, want;
    uint8_t y, want_y;
  } cases[] = {{0xFFF8, 0x0000, 0xFC, 0x00}, {0xFFFC, 0x0004, 0x10, 0x14}, {0x00F8, 0x0100, 0x00, 0x04}};
  for (const Case& c : cases) {
    reset();
    set16(0x0E14, c.work);
    g_cpu.Y = c.y;
    g_cpu.X = 0x42;
    Ram want = ram_now();
    want[0x0E14] = (uint8_t)c.want;
    want[0x0E15] = (uint8_t)(c.want >> 8);
    returned(call(fn_0D_FF51_M1X1), "$FF51");
    ram_is(want, "$FF51");
    EXPECT_EQ(ram16(0x0E14), c.want);
    EXPECT_EQ(g_cpu.A, c.want);
    EXPECT_EQ(g_cpu.Y, c.want_y);
    EXPECT_EQ(g_cpu.X, 0x42);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  reset();
  g_cpu.X = 2;
  dp(0x79 + 2) = 0x01;
  ram(0x021A + 2) = 0xFC;  // $01FC: $00FC from $0100, then $0104
  dp(0x42) = 0x00;
  dp(0x43) = 0x01;
  g_cpu.Y = 0;
  for (TrovikEntryFn fn : {fn_0D_FEC2_M1X1, fn_0D_FEFB_M1X1, fn_0D_FF51_M1X1, fn_0D_FEFB_M1X1})
    returned(call(fn), "the path");
  for (uint16_t a : {0x0D00, 0x0D08, 0x0D10}) {
    EXPECT_EQ(ram(a), 0x00) << std::hex << a;
    EXPECT_EQ(ram(a + 4), 0x01) << std::hex << a;
  }
  EXPECT_EQ(ram16(0x0E12), 0x0104);
  EXPECT_EQ(g_cpu.Y, 4);
}

// ---- phase counter step, phase value and value test ----------------------------

using PhaseStep = Window0f800;

// $FC96: A shifted left three times (bit 5 into the carry) plus the value
// table's byte at Y with that carry; binary and decimal.
TEST_F(PhaseStep, PhaseValue) {
  struct Case {
    uint8_t a, y;
    bool d;
  } cases[] = {{0x03, 0x02, false}, {0x25, 0x0F, false}, {0x1F, 0x00, false}, {0xE0, 0x07, false},
               {0x02, 0x01, true},  {0x21, 0x03, true}};
  for (const Case& c : cases) {
    reset();
    const Ram before = ram_now();
    g_cpu.A = c.a;
    g_cpu.Y = c.y;
    g_cpu.X = 0x33;
    g_cpu.flag_d = c.d;
    returned(call(fn_0D_FC96_M1X1), "$FC96");
    ram_is(before, "$FC96");
    const uint8_t t = rom(0x0DF61E + c.y), s = (uint8_t)(c.a << 3), carry = (c.a >> 5) & 1;
    unsigned want = s + t + carry;
    if (c.d) {
      unsigned lo = (s & 0x0F) + (t & 0x0F) + carry;
      if (lo > 9) lo = ((lo + 6) & 0x0F) + 0x10;
      want = (s & 0xF0) + (t & 0xF0) + lo;
      if (want > 0x9F) want += 0x60;
    }
    EXPECT_EQ(g_cpu.A & 0xFF, want & 0xFF) << std::hex << (int)c.a << " " << (int)c.y;
    EXPECT_EQ(g_cpu.flag_c, want > 0xFF ? 1 : 0) << std::hex << (int)c.a;
    EXPECT_EQ(g_cpu.X, 0x33);
    EXPECT_EQ(g_cpu.Y, c.y);
  }
}

// $FC76's row pick: row 0's byte as a phase value with Y = $0F, or row 1's
// entry choosing the table byte at $F627 or $F61F.
TEST_F(PhaseStep, RowPick) {
  // The row-0 byte $25 at the counter 0: A = $28 + [$F62D] + 1.
  reset();
  dp(0x09) = 0x04;
  ram(0x070D) = 0x09;
  ram(0x070B) = 0x77;
  ram(0x0754) = 0x00;
  ASSERT_EQ(rom(0x0DFC62), 0x25);
  returned(call(bank_0D_FC76_M1X1), "row 0");
  EXPECT_EQ(ram(0x070D), 0x00);
  EXPECT_EQ(ram(0x070B), 0x00);
  EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t)(0x28 + rom(0x0DF62D) + 1));
  EXPECT_EQ(g_cpu.Y, 0x0F);
  // Row 1 at counter 3: X = $0D, the byte at $FC6F choosing.
  for (uint8_t entry : {0x00, 0x44}) {
    boot_own([&](Bank0dImage& img) { img.put(0x0DFC6F, {entry}); });
    dp(0x09) = 0x01;
    ram(0x070D) = 3;
    ram(0x0754) = 0x01;
    g_cpu.X = 0x99;
    const Ram before = ram_now();
    returned(call(bank_0D_FC76_M1X1), "row 1");
    ram_is(before, "row 1: paced off, nothing written");
    EXPECT_EQ(g_cpu.X, 0x0D);
    EXPECT_EQ(g_cpu.Y, entry ? 0x09 : 0x01);
    EXPECT_EQ(g_cpu.A & 0xFF, entry ? rom(0x0DF627) : rom(0x0DF61F));
  }
  // Row 0 leaves X alone.
  reset();
  dp(0x09) = 0x02;
  ram(0x070D) = 5;
  ram(0x0754) = 0x00;
  g_cpu.X = 0x99;
  returned(call(bank_0D_FC76_M1X1), "row 0, X");
  EXPECT_EQ(g_cpu.X, 0x99);
  EXPECT_EQ(ram(0x070D), 5);
}

// $FCAF: Z set when dp $0F is $0B or $06D5 is $50, $B8, $C0 or $C8; A
// the last value loaded, the carry the last comparison's, Y = $0B45.
TEST_F(PhaseStep, ValueTest) {
  struct Case {
    uint8_t d0f, v6d5;
    uint8_t z, c, a;
  } cases[] = {
      {0x0B, 0x50, 1, 1, 0x0B}, {0x0A, 0x50, 1, 1, 0x50}, {0x00, 0xB8, 1, 1, 0xB8}, {0x00, 0xC0, 1, 1, 0xC0},
      {0x00, 0xC8, 1, 1, 0xC8}, {0x00, 0xC9, 0, 1, 0xC9}, {0x00, 0x4F, 0, 0, 0x4F}, {0x0C, 0xBF, 0, 0, 0xBF},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x0F) = c.d0f;
    ram(0x06D5) = c.v6d5;
    ram(0x0B45) = 0x21;
    const Ram before = ram_now();
    returned(call(fn_0D_FCAF_M1X1), "$FCAF");
    ram_is(before, "$FCAF");
    EXPECT_EQ(g_cpu.flag_z, c.z) << std::hex << (int)c.d0f << " " << (int)c.v6d5;
    EXPECT_EQ(g_cpu.flag_c, c.c) << std::hex << (int)c.d0f << " " << (int)c.v6d5;
    EXPECT_EQ(g_cpu.A & 0xFF, c.a) << std::hex << (int)c.d0f << " " << (int)c.v6d5;
    EXPECT_EQ(g_cpu.Y, 0x21);
  }
}

// ---- the phase-stepped value selector -----------------------------------------

class Selector : public Window0f800 {
 protected:
  enum Way { kFixed, kPhase, kStep2, kStep3 };
  // The phase value of the description: the counter shifted left three
  // times plus the table byte at y plus bit 5 of the counter.
  uint8_t phase_value(uint8_t cnt, uint8_t y) const {
    return (uint8_t)((uint8_t)(cnt << 3) + rom(0x0DF61E + y) + ((cnt >> 5) & 1));
  }
};

// Every row of the description's table, with $0754 clear and set: the
// row (+8), the value and what each way does to $070D, $0789 and dp $00.
TEST_F(Selector, RowsAndWays) {
  struct Case {
    const char* what;
    uint8_t mode, a0, v0704, v0714, v078a, cnt, d0a, d5d, d0c, v0700, d46, v0202;
    uint8_t row;
    Way way;
  } cases[] = {
      {"3, $A0 0", 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5, kFixed},
      {"3, $A0 set", 3, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5, kStep2},
      {"2", 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, kPhase},
      {"1, $0704 0, $0714 set", 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 6, kFixed},
      {"1, $0704 0, $0714 0", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, kFixed},
      {"1, $078A set", 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, kStep3},
      {"1, the counter set", 1, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, kStep3},
      {"1, both 0, bit 7 of $0A", 1, 0, 1, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, kStep3},
      {"1, both 0, $0A $7F", 1, 0, 1, 0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 1, kPhase},
      {"0, $0714 set", 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 6, kFixed},
      {"7, $0714 set", 7, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 6, kFixed},
      {"0, $5D and $0C 0", 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, kFixed},
      {"4, $0C set, $0700 8", 4, 0, 0, 0, 0, 1, 0, 0, 1, 8, 0, 0, 4, kStep3},
      {"0, $5D set, $0700 9, $46 & $0202 set", 0, 0, 0, 0, 0, 1, 0, 1, 0, 9, 0x05, 0x04, 4, kStep3},
      {"0, $5D set, $0700 $FF, $46 & $0202 0", 0, 0, 0, 0, 0, 1, 0, 1, 0, 0xFF, 0x05, 0x0A, 3, kFixed},
  };
  for (const Case& c : cases)
    for (uint8_t half : {0x00, 0x80})
      for (uint8_t hold : {0x00, 0x04}) {
        reset();
        const std::string what = std::string(c.what) + (half ? ", second half" : "") + (hold ? ", held" : "");
        dp(0x28) = c.mode;
        dp(0xA0) = c.a0;
        ram(0x0704) = c.v0704;
        ram(0x0714) = c.v0714;
        ram(0x078A) = c.v078a;
        ram(0x070D) = c.cnt;
        dp(0x0A) = c.d0a;
        dp(0x5D) = c.d5d;
        dp(0x0C) = c.d0c;
        ram(0x0700) = c.v0700;
        dp(0x46) = c.d46;
        ram(0x0202) = c.v0202;
        ram(0x0754) = half;
        ram(0x0789) = hold;
        ram(0x070C) = 0x06;
        dp(0x00) = 0xEE;
        g_cpu.X = 0x5B;
        Ram want = ram_now();
        const uint8_t row = (uint8_t)(c.row + (half ? 8 : 0));
        uint8_t a;
        if (c.way == kFixed) {
          want[0x070D] = 0;
          a = rom(0x0DF61E + row);
        } else {
          a = phase_value(c.cnt, row);
          if (c.way != kPhase) {
            const uint8_t n = c.way == kStep2 ? 2 : 3;
            dpm(want, 0x00) = n;
            if (hold == 0) {
              want[0x0789] = 0x06;
              want[0x070D] = (uint8_t)(c.cnt + 1) >= n ? 0 : (uint8_t)(c.cnt + 1);
            }
          }
        }
        returned(call(fn_0D_FBB8_M1X1), what);
        ram_is(want, what);
        EXPECT_EQ(g_cpu.A & 0xFF, a) << what;
        EXPECT_EQ(g_cpu.Y, row) << what;
        EXPECT_EQ(g_cpu.X, 0x5B) << what;
      }
}

// The description's worked cases: $28 3 with $A0 1 at counter 1 in the
// second half gives 8 + [$F62B], $0789 6 and the counter wrapped to 0 (2
// is not below 2), the same held by $0789 4 keeps both; a two-phase pick
// after a three-phase one finds 2, returns 16 + the byte and wraps.
TEST_F(Selector, WorkedCases) {
  struct Case {
    uint8_t cnt, hold;
    uint8_t want_cnt, want_hold;
    uint8_t a_add;
  } cases[] = {{1, 0, 0, 6, 8}, {1, 4, 1, 4, 8}, {2, 0, 0, 6, 16}};
  for (const Case& c : cases) {
    reset();
    dp(0x28) = 3;
    dp(0xA0) = 1;
    ram(0x0754) = 1;
    ram(0x070D) = c.cnt;
    ram(0x0789) = c.hold;
    ram(0x070C) = 6;
    Ram want = ram_now();
    dpm(want, 0x00) = 2;
    want[0x0789] = c.want_hold;
    want[0x070D] = c.want_cnt;
    returned(call(fn_0D_FBB8_M1X1), "worked");
    ram_is(want, "worked, counter " + std::to_string(c.cnt));
    EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t)(c.a_add + rom(0x0DF61E + 13)));
    EXPECT_EQ(g_cpu.Y, 13);
    EXPECT_EQ(dp(0x00), 2);
    EXPECT_EQ(ram(0x0789), c.want_hold);
    EXPECT_EQ(ram(0x070D), c.want_cnt);
  }
}

// $FC57 alone: eight rows on when $0754 is set (A the new Y), else A = 0
// and Y kept; $FC29 alone (entered by JSR, as from interpreted code):
// the phase value of the counter and the row Y, returned by $FC96's RTS.
TEST_F(Selector, RowShiftAndPhaseEntry) {
  struct Case {
    uint8_t half, y, want_y, want_a;
  } cases[] = {{0x00, 6, 6, 0}, {0x80, 6, 14, 14}, {0x01, 0xFC, 0x04, 0x04}};
  for (const Case& c : cases) {
    reset();
    ram(0x0754) = c.half;
    g_cpu.Y = c.y;
    g_cpu.X = 0x11;
    const Ram before = ram_now();
    returned(call(fn_0D_FC57_M1X1), "$FC57");
    ram_is(before, "$FC57");
    EXPECT_EQ(g_cpu.Y, c.want_y);
    EXPECT_EQ(g_cpu.A & 0xFF, c.want_a);
    EXPECT_EQ(g_cpu.X, 0x11);
  }
  for (uint8_t cnt : {0x00, 0x02, 0x09, 0x25}) {
    reset();
    ram(0x070D) = cnt;
    g_cpu.Y = 0x0B;
    g_cpu.X = 0x11;
    const Ram before = ram_now();
    returned(call(fn_0D_FC29_M1X1), "$FC29");
    ram_is(before, "$FC29");
    EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t)((uint8_t)(cnt << 3) + rom(0x0DF61E + 0x0B) + ((cnt >> 5) & 1))) << (int)cnt;
    EXPECT_EQ(g_cpu.Y, 0x0B);
    EXPECT_EQ(g_cpu.X, 0x11);
  }
}

}  // namespace
