// The chain's heads at $0D:F009-$0D:F0CC: each region's outcome read at the
// block the run goes on to (a deadline stop there), with the cycles up to
// it, from the regions' descriptions. The work RAM at each stop is compared
// whole with the state before and the cells the region writes.
#include <tuple>

#include "bank0d_part0e_fixture.h"

namespace {

class ChainHeads : public SpriteWindow {
 protected:
  static constexpr uint8_t kSlot = 2;
  // Slot 2 current (D = 0 unless a case moves it), nothing else set.
  static void setup(uint8_t mode, uint16_t d = 0) {
    reset();
    g_cpu.D = d;
    dp(0x9E) = kSlot;
    dp(0xEF) = mode;
    ram(0x0B46 + kSlot) = 0x20;
  }
  // Where and after how many cycles the run of fn first stops at one of
  // the blocks named.
  Stop first_of(TrovikEntryFn fn, std::initializer_list<uint32_t> at, uint64_t* cycles) {
    const CpuState cpu0 = g_cpu;
    for (const At& a : walk(fn))
      for (uint32_t pc : at)
        if (a.pc24 == pc) {
          *cycles = a.cycles;
          Stop s = stop_at(fn, pc);
          g_cpu = cpu0;
          return s;
        }
    ADD_FAILURE() << "none of the blocks reached";
    return Stop{0, g_cpu, {}};
  }
  // The stop's work RAM is the present one with the direct-page cells
  // given (as offsets) set.
  static void only(const Stop& s, std::initializer_list<std::pair<uint16_t, uint8_t>> cells, const std::string& what) {
    Ram want = ram_now();
    for (auto [off, v] : cells) dpm(want, off) = v;
    ram_is(s.ram, want, what);
  }
};

// $F009: X = $5A or $7E from dp $EF and Y, dp $02 one down for mode 2.
TEST_F(ChainHeads, PictureChoice) {
  struct Case {
    const char* what;
    uint8_t ef, y, d02;
    uint16_t d;
    uint8_t x, y_after, d02_after, n, z, c;
    uint64_t cycles;
  } cases[] = {
      {"$EF 4", 0x04, 0x05, 0x10, 0, 0x33, 0x05, 0x10, 0, 1, 1, 8},
      {"$EF 3, Y 1", 0x03, 0x01, 0x10, 0, 0x33, 0x01, 0x10, 1, 0, 0, 12},
      {"$EF 3, Y 2", 0x03, 0x02, 0x10, 0, 0x5A, 0x03, 0x10, 0, 0, 1, 21},
      {"$EF 2, Y 2", 0x02, 0x02, 0x10, 0, 0x7E, 0x02, 0x11, 0, 0, 1, 27},
      {"$EF 2, $02 $FF", 0x02, 0x07, 0xFF, 0, 0x7E, 0x02, 0x00, 0, 1, 1, 27},
      {"$EF 0, Y 5", 0x00, 0x05, 0x10, 0, 0x5A, 0x00, 0x10, 1, 0, 0, 21},
      // Each direct-page access one more: 7 + 1, 4, 9 + 1, 7 + 1.
      {"D low 1", 0x02, 0x02, 0x10, 0x0001, 0x7E, 0x02, 0x11, 0, 0, 1, 30},
  };
  for (const Case& c : cases) {
    setup(c.ef, c.d);
    dp(0x02) = c.d02;
    g_cpu.X = 0x33;
    g_cpu.Y = c.y;
    const Stop s = stop_at(fn_0D_F009_M1X1, 0x0DF01F);
    only(s, {{0x02, c.d02_after}}, c.what);
    EXPECT_EQ(s.cpu.X, c.x) << c.what;
    EXPECT_EQ(s.cpu.Y, c.y_after) << c.what;
    EXPECT_EQ((uint8_t)s.cpu.A, c.ef) << c.what;
    EXPECT_EQ(s.ram[(c.d + 0x02) & 0xFFFF], c.d02_after) << c.what;
    EXPECT_EQ(s.cpu.flag_n, c.n) << c.what;
    EXPECT_EQ(s.cpu.flag_z, c.z) << c.what;
    EXPECT_EQ(s.cpu.flag_c, c.c) << c.what;
    EXPECT_EQ(s.cpu.cycles - g_cpu.cycles, c.cycles) << c.what;
  }
  // A stop at $F013 has changed nothing yet.
  setup(0x02);
  dp(0x02) = 0x10;
  g_cpu.X = 0x33;
  g_cpu.Y = 0x02;
  const Stop s = stop_at(fn_0D_F009_M1X1, 0x0DF013);
  only(s, {}, "at $F013");
  EXPECT_EQ(s.cpu.X, 0x33);
  EXPECT_EQ(s.cpu.Y, 0x02);
  EXPECT_EQ(s.ram[0x02], 0x10);
}

// $F01F: with dp $EC = 4, X from dp $EF and dp $ED bit 5, dp $02 + 1 or 2.
TEST_F(ChainHeads, TileSetAndLineNudge) {
  struct Case {
    const char* what;
    uint8_t ec, ef, ed, d02;
    uint8_t x, d02_after, a, y, n, z, c;
    uint64_t cycles;
  } cases[] = {
      {"$EC 3", 0x03, 0x02, 0x20, 0x10, 0x33, 0x10, 0x03, 0x44, 1, 0, 0, 8},
      {"$EC 5", 0x05, 0x02, 0x20, 0x10, 0x33, 0x10, 0x05, 0x44, 0, 0, 1, 8},
      {"mode 2", 0x04, 0x02, 0x20, 0x10, 0x72, 0x11, 0x04, 0x02, 1, 0, 0, 27},
      {"mode 6, bit 5", 0x04, 0x06, 0x20, 0x10, 0x54, 0x12, 0x20, 0x06, 0, 0, 1, 42},
      {"mode 6, $ED $DF", 0x04, 0x06, 0xDF, 0x10, 0x8A, 0x11, 0x00, 0x06, 0, 0, 1, 48},
      {"mode 0", 0x04, 0x00, 0x20, 0x10, 0x66, 0x12, 0x04, 0x00, 1, 0, 0, 33},
      {"mode 3", 0x04, 0x03, 0x20, 0x10, 0x66, 0x12, 0x04, 0x03, 1, 0, 0, 33},
      // Bit 5 of dp $ED is looked at only in mode 6.
      {"mode 7, bit 5", 0x04, 0x07, 0x20, 0x10, 0x66, 0x12, 0x04, 0x07, 0, 0, 1, 33},
      {"mode $FF", 0x04, 0xFF, 0x00, 0x10, 0x66, 0x12, 0x04, 0xFF, 1, 0, 1, 33},
      {"$02 $FF + 1", 0x04, 0x02, 0x00, 0xFF, 0x72, 0x00, 0x04, 0x02, 1, 0, 0, 27},
      {"$02 $FF + 2", 0x04, 0x00, 0x00, 0xFF, 0x66, 0x01, 0x04, 0x00, 1, 0, 0, 33},
      {"$02 $FF, the decrement", 0x04, 0x06, 0x00, 0xFF, 0x8A, 0x00, 0x00, 0x06, 0, 1, 1, 48},
  };
  for (const Case& c : cases) {
    setup(c.ef);
    dp(0xEC) = c.ec;
    dp(0xED) = c.ed;
    dp(0x02) = c.d02;
    g_cpu.X = 0x33;
    g_cpu.Y = 0x44;
    const Stop s = stop_at(fn_0D_F01F_M1X1, 0x0DF043);
    only(s, {{0x02, c.d02_after}}, c.what);
    EXPECT_EQ(s.cpu.X, c.x) << c.what;
    EXPECT_EQ(s.ram[0x02], c.d02_after) << c.what;
    EXPECT_EQ((uint8_t)s.cpu.A, c.a) << c.what;
    EXPECT_EQ(s.cpu.Y, c.y) << c.what;
    EXPECT_EQ(s.cpu.flag_n, c.n) << c.what;
    EXPECT_EQ(s.cpu.flag_z, c.z) << c.what;
    EXPECT_EQ(s.cpu.flag_c, c.c) << c.what;
    EXPECT_EQ(s.cpu.cycles - g_cpu.cycles, c.cycles) << c.what;
  }
  // A stop at $F03F leaves dp $02 two up and X = $54; the resumed code
  // takes the one back.
  setup(0x06);
  dp(0xEC) = 0x04;
  dp(0x02) = 0x10;
  const Stop s = stop_at(fn_0D_F01F_M1X1, 0x0DF03F);
  EXPECT_EQ(s.ram[0x02], 0x12);
  EXPECT_EQ(s.cpu.X, 0x54);
}

// $F043: mode 5 by dp $ED to the ladder $F072 (X = $B4 with bit 3) or to
// $F0B3; any other mode to $F057.
TEST_F(ChainHeads, DecisionOnModeAndFlags) {
  struct Case {
    const char* what;
    uint8_t ef, ed;
    uint32_t to;
    uint8_t a, x;
    uint64_t cycles;
  } cases[] = {
      {"mode 4", 0x04, 0x00, 0x0DF057, 0x04, 0x33, 11},
      {"mode 6", 0x06, 0x00, 0x0DF057, 0x06, 0x33, 11},
      {"mode 5, $ED 0", 0x05, 0x00, 0x0DF072, 0x00, 0x33, 16},
      // 10 + 5 + 4 + 4: the always-taken branch at $F055 gets no
      // taken-branch cycle.
      {"mode 5, $ED bit 3", 0x05, 0x08, 0x0DF072, 0x08, 0xB4, 23},
      {"mode 5, $ED $F7", 0x05, 0xF7, 0x0DF0B3, 0x00, 0x33, 20},
  };
  for (const Case& c : cases) {
    setup(c.ef);
    dp(0xED) = c.ed;
    g_cpu.X = 0x33;
    g_cpu.Y = 0x44;
    uint64_t cycles = 0;
    const Stop s = first_of(fn_0D_F043_M1X1, {0x0DF057, 0x0DF072, 0x0DF0B3}, &cycles);
    only(s, {}, c.what);
    EXPECT_EQ(s.pc24, c.to) << c.what;
    EXPECT_EQ((uint8_t)s.cpu.A, c.a) << c.what;
    EXPECT_EQ(s.cpu.X, c.x) << c.what;
    EXPECT_EQ(s.cpu.Y, kSlot) << c.what;
    EXPECT_EQ(cycles, c.cycles) << c.what;
    if (c.to == 0x0DF0B3) {
      EXPECT_EQ(s.cpu.flag_z, 1) << c.what;
    }
    // Each exit's flags are its last operation's: CMP #$05 on the way to
    // $F057, else LDA $ED, AND #$08 or LDX #$B4 after CMP's carry.
    uint8_t n = 0, z = 1;
    if (c.ef != 5) {
      n = (uint8_t)(c.ef - 5) >> 7;
      z = 0;
    } else if (c.ed & 0x08) {
      n = 1;
      z = 0;
    }
    EXPECT_EQ(s.cpu.flag_n, n) << c.what;
    EXPECT_EQ(s.cpu.flag_z, z) << c.what;
    EXPECT_EQ(s.cpu.flag_c, c.ef >= 5) << c.what;
  }
  // A stop at $F04B comes after Y is loaded.
  setup(0x05);
  g_cpu.Y = 0x44;
  EXPECT_EQ(stop_at(fn_0D_F043_M1X1, 0x0DF04B).cpu.Y, kSlot);
}

// $F057: X = $48 to the ladder; the slot's byte at $07A2 and X = $3C.
TEST_F(ChainHeads, OffsetAndSlotByteTests) {
  struct Case {
    const char* what;
    uint8_t x, y, byte;
    uint32_t to;
    uint64_t cycles;
  } cases[] = {
      {"X $48", 0x48, kSlot, 0x00, 0x0DF072, 5},
      {"X $3C, byte 0", 0x3C, kSlot, 0x00, 0x0DF0A5, 38},
      {"X $3C, byte 1", 0x3C, kSlot, 0x01, 0x0DF0B3, 21},
      {"X $3C, byte 4", 0x3C, kSlot, 0x04, 0x0DF0A5, 38},
      {"byte 5", 0x12, kSlot, 0x05, 0x0DF0B3, 13},
      {"byte $80", 0x12, kSlot, 0x80, 0x0DF0B3, 13},
      {"byte 4, X not $3C", 0x12, kSlot, 0x04, 0x0DF072, 17},
      // $07A2 + $5E is $0800: the page crossing costs one.
      {"Y $5E", 0x12, 0x5E, 0x05, 0x0DF0B3, 14},
      {"Y $5D", 0x12, 0x5D, 0x05, 0x0DF0B3, 13},
  };
  for (const Case& c : cases) {
    setup(0x09);
    ram(0x07A2 + c.y) = c.byte;
    dp(0x02) = 0x40;
    g_cpu.A = 0x77;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    uint64_t cycles = 0;
    const Stop s = first_of(fn_0D_F057_M1X1, {0x0DF072, 0x0DF0A5, 0x0DF0B3}, &cycles);
    only(s, {{0x02, c.to == 0x0DF0A5 ? 0x43 : 0x40}}, c.what);
    EXPECT_EQ(s.pc24, c.to) << c.what;
    EXPECT_EQ(cycles, c.cycles) << c.what;
    // Every exit's A, X, Y and flags.
    struct Out {
      uint8_t a, n, z, c;
    } want;
    if (c.x == 0x48) {
      want = {0x77, 0, 1, 1};  // CPX #$48
    } else if (c.byte >= 5) {
      want = {c.byte, (uint8_t)((c.byte - 5) >> 7 & 1), c.byte == 5, 1};  // CMP #$05
    } else if (c.x != 0x3C) {
      want = {c.byte, (uint8_t)((uint8_t)(c.x - 0x3C) >> 7), 0, c.x >= 0x3C};  // CPX #$3C
    } else if (c.byte == 1) {
      want = {0x01, 0, 1, 1};  // CMP #$01
    } else {
      want = {c.byte, 0, 0, c.byte != 0};  // the last INC of dp $02 ($43), the carry of CMP #$01
    }
    EXPECT_EQ((uint8_t)s.cpu.A, want.a) << c.what;
    EXPECT_EQ(s.cpu.X, c.x) << c.what;
    EXPECT_EQ(s.cpu.Y, c.y) << c.what;
    EXPECT_EQ(s.cpu.flag_n, want.n) << c.what;
    EXPECT_EQ(s.cpu.flag_z, want.z) << c.what;
    EXPECT_EQ(s.cpu.flag_c, want.c) << c.what;
    if (c.to == 0x0DF0A5) {
      EXPECT_EQ(s.ram[0x02], 0x43) << c.what;
    }
  }
  // The three increments wrap; a stop at $F06A has made none of them.
  for (auto [d02, after, z] : {std::tuple{0xFE, 0x01, 0}, {0xFD, 0x00, 1}}) {
    setup(0x09);
    ram(0x07A2 + kSlot) = 0x00;
    dp(0x02) = (uint8_t)d02;
    g_cpu.X = 0x3C;
    g_cpu.Y = kSlot;
    const Stop s = stop_at(fn_0D_F057_M1X1, 0x0DF0A5);
    only(s, {{0x02, (uint8_t)after}}, "three increments");
    EXPECT_EQ(s.ram[0x02], after);
    EXPECT_EQ(s.cpu.flag_z, z);
    EXPECT_EQ(s.cpu.flag_n, 0);
    EXPECT_EQ(stop_at(fn_0D_F057_M1X1, 0x0DF06A).ram[0x02], d02);
  }
}

// $F072: the ladder on dp $EF.
TEST_F(ChainHeads, CompareLadder) {
  struct Case {
    const char* what;
    uint8_t ef, v75f;
    uint16_t d;
    uint32_t to;
    uint8_t x, y, ec;
    uint64_t cycles;  // 0: not checked
  } cases[] = {
      {"$17", 0x17, 0x00, 0, 0x0DF09E, 0x33, 0x00, 0x09, 0},
      {"$18", 0x18, 0x00, 0, 0x0DF0B3, 0x33, 0x44, 0x09, 0},
      {"$FF", 0xFF, 0x00, 0, 0x0DF0B3, 0x33, 0x44, 0x09, 0},
      {"$15, $075F 7", 0x15, 0x07, 0, 0x0DF0B3, 0x33, 0x01, 0x09, 0},
      {"$15, $075F $0C", 0x15, 0x0C, 0, 0x0DF0B3, 0x33, 0x01, 0x09, 0},
      {"$15, $075F 8", 0x15, 0x08, 0, 0x0DF0B3, 0xA2, 0x01, 0x03, 0},
      {"5", 0x05, 0x00, 0, 0x0DF09E, 0x33, 0x00, 0x09, 26},
      {"0", 0x00, 0x00, 0, 0x0DF09E, 0x33, 0x00, 0x09, 26},
      {"5, D low 1", 0x05, 0x00, 0x0001, 0x0DF09E, 0x33, 0x00, 0x09, 27},
      {"6", 0x06, 0x00, 0, 0x0DF0B3, 0x33, 0x44, 0x09, 8},
      {"6, D low 1", 0x06, 0x00, 0x0001, 0x0DF0B3, 0x33, 0x44, 0x09, 9},
  };
  for (const Case& c : cases) {
    setup(c.ef, c.d);
    dp(0xEC) = 0x09;
    ram(0x075F) = c.v75f;
    g_cpu.X = 0x33;
    g_cpu.Y = 0x44;
    uint64_t cycles = 0;
    const Stop s = first_of(fn_0D_F072_M1X1, {0x0DF09E, 0x0DF0B3}, &cycles);
    only(s, {{0xEC, c.ec}}, c.what);
    EXPECT_EQ(s.pc24, c.to) << c.what;
    EXPECT_EQ(s.cpu.X, c.x) << c.what;
    EXPECT_EQ(s.cpu.Y, c.y) << c.what;
    EXPECT_EQ(s.ram[(c.d + 0xEC) & 0xFFFF], c.ec) << c.what;
    if (c.cycles) {
      EXPECT_EQ(cycles, c.cycles) << c.what;
    }
    if (c.v75f == 0x08) {
      EXPECT_EQ((uint8_t)s.cpu.A, 0x03) << c.what;
    }
  }
  // A deadline already reached yields from the entry function itself.
  setup(0x05);
  const std::vector<At> w = walk(fn_0D_F072_M1X1);
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w[0].pc24, 0x0DF072u);
  EXPECT_EQ(w[0].cycles, 0u);
}

// $F09E: the next picture (X + 6), and the flip state at $F0C6.
TEST_F(ChainHeads, PictureStepAndFlagTests) {
  // The mask table's stand-in bytes: Y = 1 meets $81, Y = 0 does not.
  ASSERT_NE(rom(0x0DEE16) & 0x81, 0);
  ASSERT_EQ(rom(0x0DEE15) & 0x81, 0);
  struct Case {
    const char* what;
    uint8_t d09, y, ed, v747, x;
    uint16_t d;
    uint8_t decimal;
    uint32_t to;        // the first of $F0A5 / $F0B3
    uint64_t cycles;    // up to it; 0: not checked
    uint8_t x_after;    // at $F0B3
  } cases[] = {
      {"$09 0", 0x00, 0x01, 0x00, 0, 0x10, 0, 0, 0x0DF0A5, 9, 0x16},
      {"$09 $81, no bit in common", 0x81, 0x00, 0x00, 0, 0x10, 0, 0, 0x0DF0A5, 9, 0x16},
      {"$09 $81, a bit in common", 0x81, 0x01, 0x00, 0, 0x10, 0, 0, 0x0DF0B3, 10, 0x10},
      {"$09 $81, D low 1", 0x81, 0x01, 0x00, 0, 0x10, 0x0001, 0, 0x0DF0B3, 11, 0x10},
      {"Y $EA", 0x00, 0xEA, 0x00, 0, 0x10, 0, 0, 0x0DF0A5, 9, 0x16},
      {"Y $EB: the page crossing", 0x00, 0xEB, 0x00, 0, 0x10, 0, 0, 0x0DF0A5, 10, 0x16},
      {"$ED $5F", 0x00, 0x00, 0x5F, 0, 0x10, 0, 0, 0x0DF0A5, 9, 0x16},
      {"$ED $20", 0x00, 0x00, 0x20, 0, 0x10, 0, 0, 0x0DF0A5, 9, 0x10},
      {"$ED $80", 0x00, 0x00, 0x80, 0, 0x10, 0, 0, 0x0DF0A5, 9, 0x10},
      {"$0747 1", 0x00, 0x00, 0x00, 1, 0x10, 0, 0, 0x0DF0A5, 9, 0x10},
      {"X $FA", 0x00, 0x00, 0x00, 0, 0xFA, 0, 0, 0x0DF0A5, 9, 0x00},
      {"X $99 decimal", 0x00, 0x00, 0x00, 0, 0x99, 0, 1, 0x0DF0A5, 9, 0x05},
      {"X $7C", 0x00, 0x00, 0x00, 0, 0x7C, 0, 0, 0x0DF0A5, 9, 0x82},
  };
  for (const Case& c : cases) {
    setup(0x03, c.d);
    dp(0x09) = c.d09;
    dp(0xED) = c.ed;
    ram(0x0747) = c.v747;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    g_cpu.flag_d = c.decimal;
    uint64_t cycles = 0;
    const Stop s = first_of(fn_0D_F09E_M1X1, {0x0DF0A5, 0x0DF0B3}, &cycles);
    EXPECT_EQ(s.pc24, c.to) << c.what;
    EXPECT_EQ(cycles, c.cycles) << c.what;
    const Stop b = stop_at(fn_0D_F09E_M1X1, 0x0DF0B3);
    only(s, {}, c.what);
    only(b, {}, c.what);
    EXPECT_EQ(b.cpu.X, c.x_after) << c.what;
    if (c.x == 0xFA) {
      EXPECT_EQ(b.cpu.flag_c, 1);
      EXPECT_EQ(b.cpu.flag_z, 1);
    }
    if (c.x == 0x99) {
      EXPECT_EQ(b.cpu.flag_c, 1);
    }
    if (c.x == 0x7C) {
      EXPECT_EQ(b.cpu.flag_v, 1);
      EXPECT_EQ(b.cpu.flag_n, 1);
    }
  }
  // The flip state: $00EF (absolute) 4, or dp $ED bit 5 with dp $EF 4 or
  // more. D = $0200 keeps dp $EF apart from $00EF.
  struct Flip {
    const char* what;
    uint8_t abs_ef, ed, ef;
    bool sets;
  } flips[] = {
      {"$00EF 4", 0x04, 0x00, 0x00, true},      {"$00EF 5, bit 5 clear", 0x05, 0x00, 0x09, false},
      {"bit 5, mode 3", 0x05, 0x20, 0x03, false}, {"bit 5, mode 4", 0x05, 0x20, 0x04, true},
      {"bit 5, mode $FF", 0x05, 0x20, 0xFF, true},
  };
  for (const Flip& f : flips) {
    setup(f.ef, 0x0200);
    ram(0x00EF) = f.abs_ef;
    dp(0xED) = f.ed;
    dp(0x09) = 0xFF;  // straight to $F0B3
    dp(0xF0) = 0x07;
    dp(0xEC) = 0x07;
    g_cpu.Y = 0x01;
    const Stop s = stop_at(fn_0D_F09E_M1X1, 0x0DF0CD);
    only(s, {{0xF0, f.sets ? 1 : 7}, {0xEC, f.sets ? 0 : 7}}, f.what);
    EXPECT_EQ(s.ram[0x02F0], f.sets ? 1 : 7) << f.what;
    EXPECT_EQ(s.ram[0x02EC], f.sets ? 0 : 7) << f.what;
    if (f.sets) {
      EXPECT_EQ(s.cpu.Y, 0) << f.what;
      EXPECT_EQ(s.cpu.flag_z, 1) << f.what;
    }
  }
  // $F0C6 with D's low byte not zero: 12 cycles.
  setup(0x00, 0x0201);
  ram(0x00EF) = 0x04;
  dp(0x09) = 0xFF;
  g_cpu.Y = 0x01;
  EXPECT_EQ(cycles_to(fn_0D_F09E_M1X1, 0x0DF0CD) - cycles_to(fn_0D_F09E_M1X1, 0x0DF0C6), 12u);
}

}  // namespace
