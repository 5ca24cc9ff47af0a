// Program 4's slot reset and slot-type dispatch, $0D:CAFE-$0D:D462, on the
// machine: the starting values, the two type dispatchers (the interpreter
// makes their jumps; the listing's bytes there return), the slot reset of
// one slot and of slots 8-0, and the step by flag byte with its inner
// entry. $0D:BF06, $0D:BF33 and $0D:BEA0 are logging stand-ins; $BEA0 also
// keeps the speed dp $5E,X it was called with. The speed tables hold the
// listing's stand-in bytes ($CD67: $02, $FE, $03, $FD; $CD6B: $11, $EF,
// $12, $EE). Each run is compared, work RAM whole, with a model of the
// routine's steps, its callees of other routines entered directly.
#include "bank0d_slots_fixture.h"

uint32_t fn_0D_CAFE_M1X1(CpuState* cpu);
uint32_t fn_0D_CBB0_M1X1(CpuState* cpu);
uint32_t fn_0D_CC3F_M1X1(CpuState* cpu);
uint32_t bank_0D_CCEA_M1X1(CpuState* cpu);
uint32_t bank_0D_CCED_M1X1(CpuState* cpu);
uint32_t fn_0D_CE10_M1X1(CpuState* cpu);
uint32_t fn_0D_CE4D_M1X1(CpuState* cpu);
uint32_t fn_0D_CE92_M1X1(CpuState* cpu);
uint32_t bank_0D_D462_M1X1(CpuState* cpu);
uint32_t bank_0D_BF06_M1X1(CpuState* cpu);
uint32_t fn_0D_BF33_M1X1(CpuState* cpu);
uint32_t fn_0D_BEA0_M1X1(CpuState* cpu);

namespace {

class Prog4Resets : public Prog4Slots {
 protected:
  // $0D:CCEA (or from $CCED) for slot X.
  static void reset_slot(bool ccea) {
    const uint8_t x = (uint8_t)g_cpu.X;
    if (ccea) ram(0x07A2 + x) = 0;
    if (x == 9) {
      for (uint16_t a : {0x09E1, 0x09E5, 0x09E9, 0x09ED}) ram(a) = 0xF0;
      if (dp(0xDB) == 0x22) ram(0x0743) = 0;
    }
    for (uint16_t a : {0x10, 0x1C, 0x29}) dp(a + x) = 0;
    for (uint16_t a : {0x0110, 0x012E, 0x0792, 0x03A2}) ram(a + x) = 0;
    ram(0x0257 + x) = 0x20;
  }
  // The watched $0D:BEA0 (noted with the speed dp $5E + X) and $0D:BF06.
  static void bea0() {
    note(kTagBEA0, dp(0x5E + (uint8_t)g_cpu.X));
    enter_watched(fn_0D_BEA0_M1X1);
  }
  static void bf06() {
    note(kTagBF06, (uint8_t)g_cpu.X);
    enter_watched(bank_0D_BF06_M1X1);
  }
  // $0D:CE4D: the speed offset by $CD67 + Y (+2 when negative) for the
  // step, then put back.
  static void inner(uint8_t y) {
    const uint8_t x = (uint8_t)g_cpu.X, v = dp(0x5E + x);
    if (v & 0x80) y += 2;
    dp(0x5E + x) = (uint8_t)(v + rom_byte(0x0DCD67 + y));
    bea0();
    dp(0x5E + (uint8_t)g_cpu.X) = v;
  }
  static uint8_t rom_byte(uint32_t a24) { return Bank0dImage::listing_byte(a24); }
  // $0D:CE10 for slot X.
  static void by_flags() {
    uint8_t x = (uint8_t)g_cpu.X;
    const uint8_t f = dp(0x29 + x);
    if (!(f & 0x40)) {
      if (f & 0x80) return inner(0);
      if (f & 0x20) {
        bf06();
        return bea0();
      }
      const uint8_t k = f & 0x07;
      if (!k) return inner(0);
      if (k != 5 && k >= 3) {
        if (ram(0x07A2 + x)) {
          if (x == 0x0E && dp(0x1C + x) == 0x06) reset_slot(true);
          return;
        }
        dp(0x29 + x) = 0;
        uint8_t y = (uint8_t)((dp(0x09) & 1) + 1);
        dp(0x47 + x) = y--;
        if (ram(0x076A)) y += 2;
        dp(0x5E + x) = rom_byte(0x0DCD6B + y);
        return;
      }
    }
    bf06();
    x = (uint8_t)g_cpu.X;
    if (dp(0x29 + x) == 2) return bea0();
    if (!(dp(0x29 + x) & 0x40) || dp(0x1C + x) == 0x2E) return inner(0);
    inner(1);
  }
};

// Every cell the reset of slot x clears, set to $77 first.
void dirty_slot(uint8_t x) {
  for (uint16_t a : {0x10, 0x1C, 0x29}) g_ram[a + x] = 0x77;
  for (uint16_t a : {0x0110, 0x012E, 0x0792, 0x03A2, 0x07A2, 0x0257}) g_ram[a + x] = 0x77;
}

TEST_F(Prog4Resets, StartingValues) {
  slot(4);
  g_cpu.Y = 0x5C;
  Ram want = ram_now();
  want[0x47 + 4] = 2;
  want[0x5E + 4] = 0xF4;
  want[0x0490 + 4] = 3;
  returned(call(fn_0D_CAFE_M1X1));
  ram_is(want, "starting values");
  EXPECT_EQ(dp(0x47 + 4), 2);
  EXPECT_EQ(dp(0x5E + 4), 0xF4);
  EXPECT_EQ(ram(0x0490 + 4), 3);
  EXPECT_EQ(g_cpu.A & 0xFF, 3);
  EXPECT_FALSE(g_cpu.flag_n || g_cpu.flag_z);
  EXPECT_EQ(g_cpu.X, 4);
  EXPECT_EQ(g_cpu.Y, 0x5C);
}

TEST_F(Prog4Resets, SlotReset) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, dbyte;
    bool slot9, clears_0743, clears_07a2;
  } cases[] = {
      {"$CCEA slot 9, dp $DB = $22", bank_0D_CCEA_M1X1, 9, 0x22, true, true, true},
      {"$CCEA slot 9, dp $DB = $21", bank_0D_CCEA_M1X1, 9, 0x21, true, false, true},
      {"$CCEA slot 9, dp $DB = $23", bank_0D_CCEA_M1X1, 9, 0x23, true, false, true},
      {"$CCEA slot 8", bank_0D_CCEA_M1X1, 8, 0x22, false, false, true},
      {"$CCED slot 9, dp $DB = $22", bank_0D_CCED_M1X1, 9, 0x22, true, true, false},
      {"$CCED slot 2", bank_0D_CCED_M1X1, 2, 0x22, false, false, false},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.X = c.x;
    g_cpu.Y = 0x3E;
    dirty_slot(c.x);
    dp(0xDB) = c.dbyte;
    ram(0x0743) = 0x77;
    for (uint16_t a : {0x09E1, 0x09E5, 0x09E9, 0x09ED}) ram(a) = 0x77;
    const Ram want = built([&] { reset_slot(c.fn == bank_0D_CCEA_M1X1); });
    returned(call(c.fn), c.name);
    ram_is(want, c.name);
    for (uint16_t a : {0x10, 0x1C, 0x29, 0x0110, 0x012E, 0x0792, 0x03A2}) EXPECT_EQ(ram(a + c.x), 0) << c.name << " " << std::hex << a;
    EXPECT_EQ(ram(0x0257 + c.x), 0x20) << c.name;
    EXPECT_EQ(ram(0x07A2 + c.x), c.clears_07a2 ? 0 : 0x77) << c.name;
    for (uint16_t a : {0x09E1, 0x09E5, 0x09E9, 0x09ED}) EXPECT_EQ(ram(a), c.slot9 ? 0xF0 : 0x77) << c.name;
    EXPECT_EQ(ram(0x0743), c.clears_0743 ? 0 : 0x77) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, 0) << c.name;
    EXPECT_TRUE(g_cpu.flag_z && !g_cpu.flag_n) << c.name;
    // The carry of the last compare: X >= 9, or dp $DB >= $22 for slot 9.
    EXPECT_EQ(g_cpu.flag_c, c.slot9 ? c.dbyte >= 0x22 : c.x >= 9) << c.name;
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x3E) << c.name;
  }
}

TEST_F(Prog4Resets, ResetOfSlotsEightToZero) {
  for (uint8_t x = 0; x <= 10; x++) dirty_slot(x);
  dp(0x9E) = 6;
  ram(0x06CB) = 0x77;
  g_cpu.Y = 0x42;
  const uint8_t v9e1 = ram(0x09E1);
  const Ram want = built([] {
    for (int x = 8; x >= 0; x--) {
      g_cpu.X = (uint8_t)x;
      reset_slot(true);
    }
    ram(0x06CB) = 0;
  });
  returned(call(bank_0D_D462_M1X1));
  ram_is(want, "slots 8-0");
  for (uint8_t x = 0; x <= 8; x++) {
    EXPECT_EQ(ram(0x1C + x), 0) << (int)x;
    EXPECT_EQ(ram(0x07A2 + x), 0) << (int)x;
    EXPECT_EQ(ram(0x0257 + x), 0x20) << (int)x;
  }
  for (uint8_t x : {9, 10}) {
    EXPECT_EQ(ram(0x1C + x), 0x77) << (int)x;
    EXPECT_EQ(ram(0x0257 + x), 0x77) << (int)x;
  }
  EXPECT_EQ(ram(0x09E1), v9e1) << "slot 9's entries untouched";
  EXPECT_EQ(ram(0x06CB), 0);
  EXPECT_EQ(g_cpu.X, 6);
  EXPECT_EQ(g_cpu.A & 0xFF, 0);
  EXPECT_EQ(g_cpu.Y, 0x42);
  EXPECT_FALSE(g_cpu.flag_z || g_cpu.flag_n) << "N and Z from X";
}

TEST_F(Prog4Resets, TypeDispatchers) {
  struct Case {
    uint8_t type;
    uint8_t cbb0_index, cc3f_index;  // 2n as the table offsets
  } cases[] = {{0x00, 0, 0}, {0x14, 0, 0x28}, {0x15, 2, 0x2A}, {0x16, 4, 0x2C}, {0x80, 0xD8, 0}, {0x93, 0xFE, 0x26}, {0x94, 0, 0x28}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 0x0B;  // $CBB0 takes its slot from dp $9E
    dp(0x9E) = 3;
    dp(0x1C + 3) = c.type;
    Ram want = ram_now();
    want[0x04] = rom(0x0DCBCC + c.cbb0_index);
    want[0x05] = rom(0x0DCBCD + c.cbb0_index);
    returned(call(fn_0D_CBB0_M1X1), "CBB0");
    ram_is(want, "CBB0 " + std::to_string(c.type));
    EXPECT_EQ(g_cpu.X, 3) << (int)c.type;
    EXPECT_EQ(g_cpu.Y, c.cbb0_index) << (int)c.type;
    EXPECT_EQ(dp(0x04), rom(0x0DCBCC + c.cbb0_index)) << (int)c.type;
    EXPECT_EQ(dp(0x05), rom(0x0DCBCD + c.cbb0_index)) << (int)c.type;
    EXPECT_EQ(g_cpu.A & 0xFF, dp(0x05)) << (int)c.type;

    reset();
    g_cpu.X = 3;
    dp(0x1C + 3) = c.type;
    want = ram_now();
    want[0x04] = rom(0x0DCC50 + c.cc3f_index);
    want[0x05] = rom(0x0DCC51 + c.cc3f_index);
    returned(call(fn_0D_CC3F_M1X1), "CC3F");
    ram_is(want, "CC3F " + std::to_string(c.type));
    EXPECT_EQ(g_cpu.Y, c.cc3f_index) << (int)c.type;
    EXPECT_EQ(dp(0x04), rom(0x0DCC50 + c.cc3f_index)) << (int)c.type;
    EXPECT_EQ(dp(0x05), rom(0x0DCC51 + c.cc3f_index)) << (int)c.type;
  }
}

TEST_F(Prog4Resets, StepByFlagByte) {
  struct Case {
    const char* name;
    uint8_t x, flags, type, hold, sel, d09;
    std::vector<uint8_t> tags;
    uint8_t flags_after, side_after, speed_after;
    int speed_at_step;  // dp $5E,X when $BEA0 ran, -1: not run
  } cases[] = {
      {"$00: the inner entry, column 0", 3, 0x00, 0x02, 0, 0, 0, {kTagBEA0}, 0x00, 0x77, 0x10, 0x12},
      {"$80: the inner entry", 3, 0x80, 0x02, 0, 0, 0, {kTagBEA0}, 0x80, 0x77, 0x10, 0x12},
      {"$02: $BF06, then $BEA0 as is", 3, 0x02, 0x02, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x02, 0x77, 0x10, 0x10},
      {"$20: $BF06, then $BEA0", 3, 0x20, 0x02, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x20, 0x77, 0x10, 0x10},
      {"$40: $BF06, column 1", 3, 0x40, 0x02, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x40, 0x77, 0x10, 0x0E},
      {"$40, type $2E: column 0", 3, 0x40, 0x2E, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x40, 0x77, 0x10, 0x12},
      {"$01: $BF06, column 0", 3, 0x01, 0x02, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x01, 0x77, 0x10, 0x12},
      {"$05: $BF06, column 0", 3, 0x05, 0x02, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x05, 0x77, 0x10, 0x12},
      {"$03, dp $09 bit 0: side 2", 3, 0x03, 0x02, 0, 0, 0x01, {}, 0x00, 2, 0xEF, -1},
      {"$04, $076A set: second pair", 3, 0x04, 0x02, 0, 1, 0x00, {}, 0x00, 1, 0x12, -1},
      {"$07, both", 3, 0x07, 0x02, 0, 1, 0x03, {}, 0x00, 2, 0xEE, -1},
      {"$06, $07A2 set: nothing", 3, 0x06, 0x06, 1, 0, 0, {}, 0x06, 0x77, 0x10, -1},
      {"$06, $07A2 set, slot $0E of kind 6: reset", 0x0E, 0x06, 0x06, 1, 0, 0, {}, 0x00, 0x77, 0x10, -1},
      {"$06, $07A2 set, slot $0E of kind 5: nothing", 0x0E, 0x06, 0x05, 1, 0, 0, {}, 0x06, 0x77, 0x10, -1},
      // Bits 3 and 4 take no part in the tests: each flag mask over them.
      {"$08: the inner entry", 3, 0x08, 0x02, 0, 0, 0, {kTagBEA0}, 0x08, 0x77, 0x10, 0x12},
      {"$10: the inner entry", 3, 0x10, 0x02, 0, 0, 0, {kTagBEA0}, 0x10, 0x77, 0x10, 0x12},
      {"$0A: $BF06, column 0", 3, 0x0A, 0x02, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x0A, 0x77, 0x10, 0x12},
      {"$1D: $BF06, column 0", 3, 0x1D, 0x02, 0, 0, 0, {kTagBF06, kTagBEA0}, 0x1D, 0x77, 0x10, 0x12},
      {"$03, dp $09 $FE: side 1", 3, 0x03, 0x02, 0, 0, 0xFE, {}, 0x00, 1, 0x11, -1},
  };
  for (const Case& c : cases) {
    reset();
    slot(c.x);
    dp(0x29 + c.x) = c.flags;
    dp(0x1C + c.x) = c.type;
    ram(0x07A2 + c.x) = c.hold;
    ram(0x076A) = c.sel;
    dp(0x09) = c.d09;
    dp(0x47 + c.x) = 0x77;
    dp(0x5E + c.x) = 0x10;
    ram(0x0257 + c.x) = 0x77;
    const Ram want = built(by_flags);
    returned(call(fn_0D_CE10_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(tags(), c.tags) << c.name;
    EXPECT_EQ(dp(0x29 + c.x), c.flags_after) << c.name;
    EXPECT_EQ(dp(0x47 + c.x), c.side_after) << c.name;
    EXPECT_EQ(dp(0x5E + c.x), c.speed_after) << c.name;
    if (c.speed_at_step >= 0) {
      int seen = -1;
      for (auto [t, v] : calls())
        if (t == kTagBEA0) seen = v;
      EXPECT_EQ(seen, c.speed_at_step) << c.name;
    }
    // The reset ($CCEA) is the only writer of $0257,X here.
    EXPECT_EQ(ram(0x0257 + c.x), std::string(c.name).find("reset") != std::string::npos ? 0x20 : 0x77) << c.name;
  }
}

TEST_F(Prog4Resets, InnerEntryStepsWithTheOffsetSpeed) {
  struct Case {
    uint8_t y, speed;
    uint8_t at_step;
  } cases[] = {{0, 0x10, 0x12}, {1, 0x10, 0x0E}, {0, 0xF0, 0xF3}, {1, 0xF0, 0xED}};
  for (const Case& c : cases) {
    reset();
    slot(7);
    g_cpu.Y = c.y;
    dp(0x5E + 7) = c.speed;
    const Ram want = built([&] { inner(c.y); });
    returned(call(fn_0D_CE4D_M1X1), "inner");
    ram_is(want, "inner " + std::to_string(c.y) + " " + std::to_string(c.speed));
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0], std::make_pair((uint8_t)kTagBEA0, c.at_step)) << (int)c.y << " " << (int)c.speed;
    EXPECT_EQ(dp(0x5E + 7), c.speed) << "the entry's speed back";
    EXPECT_EQ(g_cpu.A & 0xFF, c.speed);
    EXPECT_EQ(g_cpu.flag_n, c.speed >> 7);
    EXPECT_EQ(g_cpu.X, 7);
  }
}

TEST_F(Prog4Resets, StepThenPositionStep) {
  slot(2);
  const Ram want = built([] {
    note(kTagBF33, (uint8_t)g_cpu.X);
    enter_watched(fn_0D_BF33_M1X1);
    bea0();
  });
  returned(call(fn_0D_CE92_M1X1));
  ram_is(want, "$CE92");
  EXPECT_EQ(tags(), (std::vector<uint8_t>{kTagBF33, kTagBEA0}));
}

}  // namespace
