// The chain's tail: the entry $0D:F26B (hiding or the top row's palette),
// the position bits of $0D:F29F, the row removal by $03D1 and the release
// from $0D:F2B1 on, and the entry $0D:F2AF on the operand of a JSR. Each
// run (or stop) is compared, work RAM whole, with a model of the routine's
// steps, its callees of other routines entered directly.
#include "bank0d_part0e_fixture.h"

uint32_t bank_0D_CCEA_M1X1(CpuState* cpu);
uint32_t fn_0D_FEC2_M1X1(CpuState* cpu);
uint32_t fn_0D_FEFB_M1X1(CpuState* cpu);
uint32_t fn_0D_FF51_M1X1(CpuState* cpu);

namespace {

class ChainTail : public SpriteWindow {
 protected:
  static uint8_t x() { return (uint8_t)g_cpu.X; }
  static uint8_t& at(uint16_t base) { return ram(base + (uint8_t)g_cpu.Y); }
  // $F26B with A, up to $F29F.
  static void top_row() {
    if ((g_cpu.A & 0xFF) != 0x04) return;
    if (dp(0x29 + x()) & 0x20) {
      for (int k = 0; k < 6; k++) at(0x0901 + 4 * k) = 0xF0;
    } else {
      at(0x0903) = (uint8_t)((at(0x0903) & 0xF0) | 0x08);
      at(0x0907) = (uint8_t)((at(0x0907) & 0xF0) | 0x08);
    }
  }
  // $F29F up to $F2B1: the callees real, or the fixture's loggers (and
  // the logged $FF51).
  static void position_bits(bool real) {
    g_cpu.X = dp(0x9E);
    real ? enter(fn_0D_FEC2_M1X1) : note(kTagFEC2, x());
    dp(0x04) = 0;
    real ? enter(fn_0D_FEFB_M1X1) : note(kTagFEFB, x());
    if (!real) note(kTagFF51, x());
    real ? enter(fn_0D_FF51_M1X1) : enter_watched(fn_0D_FF51_M1X1);
    dp(0x04) = 0;
    real ? enter(fn_0D_FEFB_M1X1) : note(kTagFEFB, x());
  }
  // $F2B1 on (its four DEYs when decs): the rows by $03D1, the release.
  static void rows(bool decs) {
    if (decs) g_cpu.Y = (uint8_t)(g_cpu.Y - 4);
    const uint8_t bits = ram(0x03D1) >> 5;
    for (int k = 0; k < 3; k++)
      if (bits & (1 << k)) {
        g_cpu.A = (uint8_t)(0x10 - 8 * k);
        note((uint8_t)g_cpu.A, x());
        enter_watched(bank_0D_F303_M1X1);
      }
    if (!(bits & 4) || dp(0x1C + x()) == 0x0C || dp(0xBC + x()) != 0x02) return;
    enter_watched(bank_0D_CCEA_M1X1);
    ram(kReleased)++;
  }
  static constexpr uint8_t kSlot = 2, kOffset = 0x20;
  static constexpr uint16_t kReleased = 0x1F06;  // the $CCEA stand-in's count
  // $0D:F303 logs the A it is passed; $0D:CCEA's calls are counted.
  void SetUp() override {
    boot_with({}, [](Bank0dImage& img) {
      img.log_calls(0x0DF303, -1);
      img.count_calls(0x0DCCEA, kReleased);
    });
  }
  static void setup() {
    reset();
    dp(0x9E) = kSlot;
    ram(0x0B46 + kSlot) = kOffset;
    g_cpu.X = kSlot;
    g_cpu.Y = kOffset;
    for (int k = 0; k < 24; k++) ram(0x0900 + kOffset + k) = (uint8_t)(0x30 + k);
  }
};

// $F26B: only A = 4 goes on to $F26F; there dp $29 + X bit 5 hides all six
// entries, else the top row's attribute bytes get palette 4.
TEST_F(ChainTail, EntryF26B) {
  struct Case {
    uint8_t a;
    bool on;
  } cases[] = {{0x03, false}, {0x04, true}, {0x05, false}, {0x84, false}};
  for (const Case& c : cases) {
    setup();
    g_cpu.A = c.a;
    const std::vector<At> w = walk(fn_0D_F26B_M1X1);
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[1].pc24, c.on ? 0x0DF26Fu : 0x0DF29Fu) << (int)c.a;
    if (c.a == 0x84) {
      EXPECT_EQ(w[1].cycles, 5u);
      const Stop s = stop_at(fn_0D_F26B_M1X1, 0x0DF29F);
      EXPECT_EQ(s.cpu.flag_c, 1);
      EXPECT_EQ(s.cpu.flag_n, 1);
    }
  }
  // The two attribute bytes as a byte and its complement, both ways round.
  for (auto [v903, v907] : {std::pair<uint8_t, uint8_t>{0xFF, 0x00}, {0x00, 0xFF}})
  for (uint8_t d29 : {0x20, 0xDF}) {
    setup();
    g_cpu.A = 0x04;
    dp(0x29 + kSlot) = d29;
    ram(0x0903 + kOffset) = v903;
    ram(0x0907 + kOffset) = v907;
    const Ram want = built(top_row);
    const Stop s = stop_at(fn_0D_F26B_M1X1, 0x0DF29F);
    ram_is(s.ram, want, "$F26B " + std::to_string(d29));
    for (int k = 0; k < 6; k++) {
      const uint8_t want = d29 == 0x20 ? 0xF0 : (uint8_t)(0x31 + 4 * k);
      EXPECT_EQ(s.ram[0x0901 + kOffset + 4 * k], want) << (int)d29 << " entry " << k;
    }
    EXPECT_EQ(s.ram[0x0903 + kOffset], d29 == 0x20 ? v903 : (v903 ? 0xF8 : 0x08));
    EXPECT_EQ(s.ram[0x0907 + kOffset], d29 == 0x20 ? v907 : (v907 ? 0xF8 : 0x08));
  }
  // The page crossings of $0903,Y and $0907,Y; the stores go on past $09FF.
  for (auto [y, cycles] : {std::pair{0xFD, 31}, {0xF9, 30}, {0xF8, 29}}) {
    setup();
    g_cpu.A = 0x04;
    g_cpu.Y = (uint16_t)y;
    ram(0x0903 + y) = 0x5F;
    uint64_t at275 = 0, at29f = 0;
    for (const At& a : walk(fn_0D_F26B_M1X1)) {
      if (a.pc24 == 0x0DF275 && !at275) at275 = a.cycles;
      if (a.pc24 == 0x0DF29F && !at29f) at29f = a.cycles;
    }
    EXPECT_EQ(at29f - at275, (uint64_t)cycles) << y;
    EXPECT_EQ(stop_at(fn_0D_F26B_M1X1, 0x0DF29F).ram[0x0903 + y], 0x58) << y;
  }
}

// From $F2B1: the rows $03D1's bits 5, 6 and 7 take off (A = $10, $08,
// $00 to $F303, in that order), then the release of the slot.
TEST_F(ChainTail, RowsOffAndRelease) {
  struct Case {
    const char* what;
    uint8_t v3d1, kind, release;
    std::vector<uint8_t> rows;
    bool released;
  } cases[] = {
      {"$E0", 0xE0, 0x07, 0x01, {0x10, 0x08, 0x00}, false},
      {"$1F", 0x1F, 0x07, 0x02, {}, false},
      {"$A0", 0xA0, 0x07, 0x01, {0x10, 0x00}, false},
      {"$80, kind $0C", 0x80, 0x0C, 0x02, {0x00}, false},
      {"$80, kind $0B", 0x80, 0x0B, 0x02, {0x00}, true},
      {"$80, release 3", 0x80, 0x0B, 0x03, {0x00}, false},
  };
  for (const Case& c : cases) {
    setup();
    ram(0x03D1) = c.v3d1;
    dp(0x1C + kSlot) = c.kind;
    dp(0xBC + kSlot) = c.release;
    g_cpu.A = 0x77;
    const Stop at_b1 = stop_at(fn_0D_F29F_M1X1, 0x0DF2B1);
    const Ram want = built([] {
      position_bits(false);
      rows(true);
    });
    returned(call(fn_0D_F29F_M1X1), c.what);
    ram_is(want, c.what);
    std::vector<uint8_t> rows;
    for (auto [tag, x] : calls())
      if (tag != kTagFEC2 && tag != kTagFEFB && tag != kTagFF51) rows.push_back(tag);
    EXPECT_EQ(rows, c.rows) << c.what;
    EXPECT_EQ(ram(kReleased), c.released ? 1 : 0) << c.what;
    if (c.released) {
      EXPECT_EQ((uint8_t)g_cpu.A, 0);
      EXPECT_EQ(g_cpu.flag_z, 1);
    }
    // With no row taken off, Y leaves 4 below its value at $F2B1.
    if (c.rows.empty()) {
      EXPECT_EQ(g_cpu.Y, (uint8_t)(at_b1.cpu.Y - 4)) << c.what;
    }
  }
  // A stop at $F2C6 after the first row: the bits still to test are on
  // the stack.
  setup();
  ram(0x03D1) = 0xE0;
  const Stop s = stop_at(fn_0D_F29F_M1X1, 0x0DF2C6);
  EXPECT_EQ(s.cpu.S, 0x01ED);
  EXPECT_EQ(s.ram[0x01EE], 0x03);
}

// The entry $F2AF decodes the JSR's operand: XCE, INC $8888,X, two DEYs,
// then the row removal of $F2B1 from its load of $03D1.
TEST_F(ChainTail, EntryOnTheJsrOperand) {
  // Native mode kept (carry clear): DB $7E puts $8888 + X in work RAM.
  setup();
  g_cpu.DB = 0x7E;
  g_cpu.X = 8;
  g_cpu.Y = 1;
  g_cpu.flag_c = 0;
  ram(0x8888 + 8) = 0xFF;
  ram(0x03D1) = 0x40;
  dp(0x1C + 8) = 0x0C;
  const Ram want = built([] {
    ram(0x8888 + 8)++;
    g_cpu.Y = (uint8_t)(g_cpu.Y - 2);
    rows(false);
  });
  const Stop s = stop_at(bank_0D_F2AF_M1X1, 0x0DF2C6);
  EXPECT_EQ(s.cpu.flag_e, 0);
  EXPECT_EQ(s.cpu.Y, 0xFF);
  EXPECT_EQ(s.ram[0x8888 + 8], 0x00);
  EXPECT_EQ(s.cpu.cycles - g_cpu.cycles, 35u) << "34 and the taken branch (bit 5 clear)";
  returned(call(bank_0D_F2AF_M1X1), "native");
  ram_is(want, "native");
  EXPECT_EQ(g_cpu.flag_e, 0);
  EXPECT_EQ(calls(), (std::vector<std::pair<uint8_t, uint8_t>>{{0x08, 8}}));
  // Carry set: into emulation mode, where the rest runs on the interpreter
  // (m and x set, the stack already in page 1); the same rows come off.
  setup();
  g_cpu.DB = 0x7E;
  g_cpu.X = 8;
  g_cpu.flag_c = 1;
  ram(0x8888 + 8) = 0x41;
  ram(0x03D1) = 0x40;
  dp(0x1C + 8) = 0x0C;
  returned(call(bank_0D_F2AF_M1X1), "emulation");
  EXPECT_EQ(g_cpu.flag_e, 1);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
  EXPECT_EQ(ram(0x8888 + 8), 0x42);
  EXPECT_EQ(calls(), (std::vector<std::pair<uint8_t, uint8_t>>{{0x08, 8}}));
  g_cpu.flag_e = 0;
  // Entered at $F29F instead, the same bytes run as the JSR and the four
  // DEYs of $F2B1.
  setup();
  g_cpu.DB = 0x7E;
  ram(0x8888 + 8) = 0x41;
  const Stop b = stop_at(fn_0D_F29F_M1X1, 0x0DF2C6);
  EXPECT_EQ(b.ram[0x8888 + 8], 0x41);
  EXPECT_EQ(b.cpu.Y, (uint8_t)(stop_at(fn_0D_F29F_M1X1, 0x0DF2B1).cpu.Y - 4));
}

// A yield inside a callee reaches the caller's caller one less.
TEST_F(ChainTail, ACalleesResultUnwindsOneLess) {
  boot_with({});  // the window's own $F303
  setup();
  ram(0x03D1) = 0x20;
  uint64_t master = 0;
  for (const At& a : walk(fn_0D_F29F_M1X1))
    if (a.pc24 == 0x0DF303 && !master) master = a.master;
  ASSERT_NE(master, 0u);
  frame();
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  interp_bridge_set_master_deadline(master);
  EXPECT_EQ(fn_0D_F29F_M1X1(&g_cpu), kTrovikYield - 1);
  EXPECT_EQ(g_br.unwind_pc24, 0x0DF303u);
  EXPECT_EQ(g_trovik_stack_top, 0);
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
}

// $F29F: the X high bits of both columns from the position minus the
// scroll (the real $0D:FEC2, $FEFB and $FF51).
TEST_F(ChainTail, PositionBits) {
  boot_with({"bank0d_part0f"});
  struct Case {
    const char* what;
    uint16_t pos, scroll;
    uint8_t y, left, right;
  } cases[] = {
      {"left $00F8, right $0100", 0x01F8, 0x0100, kOffset, 0, 1},
      {"left of the scroll", 0x0010, 0x0020, kOffset, 1, 1},
      {"both inside", 0x0150, 0x0100, kOffset, 0, 0},
      {"Y $FC: the right column at Y $00", 0x0150, 0x0100, 0xFC, 0, 0},
  };
  for (const Case& c : cases) {
    setup();
    g_cpu.Y = c.y;
    dp(0x79 + kSlot) = (uint8_t)(c.pos >> 8);
    ram(0x021A + kSlot) = (uint8_t)c.pos;
    dp(0x42) = (uint8_t)c.scroll;
    dp(0x43) = (uint8_t)(c.scroll >> 8);
    for (int k = 0; k < 0x120; k++) ram(0x0D00 + k) = 0x77;
    // The attribute byte cleared before each column, its neighbours kept.
    dp(0x03) = dp(0x04) = dp(0x05) = 0x77;
    const Ram want = built([] { position_bits(true); });
    const Stop s = stop_at(fn_0D_F29F_M1X1, 0x0DF2B1);
    ram_is(s.ram, want, c.what);
    const uint8_t ry = (uint8_t)(c.y + 4);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(s.ram[0x0D00 + c.y + 8 * k], c.left) << c.what << " left " << k;
      EXPECT_EQ(s.ram[0x0D00 + ry + 8 * k], c.right) << c.what << " right " << k;
    }
    EXPECT_EQ(s.cpu.Y, ry) << c.what;
    EXPECT_EQ(s.cpu.X, kSlot) << c.what;
    EXPECT_EQ(s.cpu.S, 0x01EE) << c.what;
  }
  // A stop at $F2A9: the left column and the work words done.
  setup();
  dp(0x79 + kSlot) = 0x01;
  ram(0x021A + kSlot) = 0xF8;
  dp(0x42) = 0x00;
  dp(0x43) = 0x01;
  dp(0x04) = 0x77;
  const Ram want = built([] {
    g_cpu.X = dp(0x9E);
    enter(fn_0D_FEC2_M1X1);
    dp(0x04) = 0;
    enter(fn_0D_FEFB_M1X1);
  });
  const Stop s = stop_at(fn_0D_F29F_M1X1, 0x0DF2A9);
  ram_is(s.ram, want, "at $F2A9");
  EXPECT_EQ(s.ram[0x0E14] | s.ram[0x0E15] << 8, 0x01F8);
  EXPECT_EQ(s.ram[0x0E12] | s.ram[0x0E13] << 8, 0x00F8);
  EXPECT_EQ(s.ram[0x0D00 + kOffset], 0);
  EXPECT_EQ(s.cpu.S, 0x01EE);
}

// The blocks of $F29F cost one more each with D's low byte not zero, but
// $F2A9 (no direct-page access); the callees here are stand-ins whose
// cost does not depend on D.
TEST_F(ChainTail, PositionBlocksDirectPageCost) {
  const uint32_t blocks[] = {0x0DF29F, 0x0DF2A4, 0x0DF2A9, 0x0DF2AC, 0x0DF2B1};
  std::vector<uint64_t> at[2];
  for (int low = 0; low < 2; low++) {
    setup();
    g_cpu.D = (uint16_t)low;
    dp(0x9E) = kSlot;
    for (const At& a : walk(fn_0D_F29F_M1X1))
      if (at[low].size() < 5 && a.pc24 == blocks[at[low].size()]) at[low].push_back(a.cycles);
  }
  ASSERT_EQ(at[0].size(), 5u);
  ASSERT_EQ(at[1].size(), 5u);
  const uint64_t extra[] = {1, 1, 0, 1};
  for (int k = 0; k < 4; k++)
    EXPECT_EQ((at[1][k + 1] - at[1][k]) - (at[0][k + 1] - at[0][k]), extra[k]) << std::hex << blocks[k];
}

}  // namespace
