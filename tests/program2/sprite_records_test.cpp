// Program 2, bank $03 on the machine: the strided stores into the sprite
// records $EC3C / $EC42 / $EC4B, the two-row sprite builder $ED03 / $ED2D /
// $ED82 (with recording stand-ins for the record writer $F2FF and the
// finishing code $F2AF of the $F000 window), and the slot drawing dispatch
// $EEEF / $EF0C with the interpreter-only $EF1E.
#include "callee_models_16_19.h"
#include "program2_fixture.h"

uint32_t bank_03_EC3C_M1X1(CpuState* cpu);
uint32_t fn_03_EC42_M1X1(CpuState* cpu);
uint32_t bank_03_EC4B_M1X1(CpuState* cpu);
uint32_t fn_03_ED03_M1X1(CpuState* cpu);
uint32_t fn_03_ED2D_M1X1(CpuState* cpu);
uint32_t fn_03_ED82_M1X1(CpuState* cpu);
uint32_t fn_03_EEEF_M1X1(CpuState* cpu);
uint32_t fn_03_EF0C_M1X1(CpuState* cpu);
uint32_t fn_03_EF1E(CpuState* cpu);
uint32_t fn_03_EF3C_M1X1(CpuState* cpu);
uint32_t fn_03_EF68_M1X1(CpuState* cpu);
uint32_t fn_03_EF94_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kPairLog = 0x1E00;  // dp $00, dp $01, Y, dp $02 per row (wrapping)
constexpr uint16_t kRows = 0x1F06;     // 16 bits
constexpr uint16_t kFinishY = 0x1F01;
constexpr uint16_t kFinishCount = 0x1F02;
constexpr uint16_t kCntEA38 = 0x1F03;
constexpr uint16_t kCntCB42 = 0x1F04;
constexpr uint16_t kCntEF1E = 0x1F05;

class SpriteRecords : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // Stand-ins: the builder's cases check what it hands the row writers,
      // which their own code leaves no trace of.
      // $F2FF: A to dp $01, (dp $00, dp $01, Y, dp $02) logged and the rows
      // counted, then Y + 8, X + 2 and dp $02 + 8 as the writer leaves them.
      img.standin(0x03F2FF, {0x85, 0x01, 0xDA, 0x5A, 0xAE, 0x00, 0x1F, 0xA5, 0x00, 0x9D, 0x00, 0x1E, 0xA5,
                             0x01, 0x9D, 0x01, 0x1E, 0x68, 0x48, 0x9D, 0x02, 0x1E, 0xA5, 0x02, 0x9D, 0x03,
                             0x1E, 0xE8, 0xE8, 0xE8, 0xE8, 0x8E, 0x00, 0x1F, 0xEE, 0x06, 0x1F, 0xD0, 0x03,
                             0xEE, 0x07, 0x1F, 0x7A, 0xFA, 0x98, 0x18, 0x69, 0x08, 0xA8, 0xE8, 0xE8, 0xA5,
                             0x02, 0x18, 0x69, 0x08, 0x85, 0x02, 0x98, 0x60});
      // $F2AF: Y kept and counted.
      img.standin(0x03F2AF, {0x8C, 0x01, 0x1F, 0xEE, 0x02, 0x1F, 0x60});
      img.count_calls(0x05EA38, kCntEA38);
      img.count_calls(0x05CB42, kCntCB42);
      img.counter(0x03EF1E, kCntEF1E, false);
      // Tile pairs by selector, attribute seeds.
      for (int i = 0; i < 0x100; i++) img.put(0x03ECEF + i, {(uint8_t)(0xA0 + i)});
      for (int i = 0; i < 0x50; i++) img.put(0x03ECFF + i, {(uint8_t)(0x01 + i)});
      img.own(kPairLog, kRows + 1);  // the stand-ins' log and counts
    });
    // The builder's inputs the cases do not set: the record at $0900 + 8,
    // the position (0, 0), no seed flip, dp $09 clear.
    for (uint16_t a : {0x0B4F, 0x03B9, 0x03AE, 0x0260, 0x0009}) ram(a) = 0;
  }
  static uint8_t pair(int row, int k) { return ram(kPairLog + 4 * row + k); }
  // Models of the fixture's stand-ins: $F2FF's log and row count with the
  // writer's advances, $F2AF's Y and count.
  static void row(callee_model::Ram& m, uint8_t right, uint8_t& x, uint8_t& y) { row_in(m, right, x, y, false); }
  static void decimal_row(callee_model::Ram& m, uint8_t right, uint8_t& x, uint8_t& y) {
    row_in(m, right, x, y, true);
  }
  static void row_in(callee_model::Ram& m, uint8_t right, uint8_t& x, uint8_t& y, bool decimal) {
    auto plus8 = [&](uint8_t v) {
      bool c = false;
      return (uint8_t)callee_model::adc(v, 8, 2, decimal, &c);
    };
    m[0x0001] = right;
    const uint8_t at = m[0x1F00];
    m[kPairLog + at] = m[0x0000];
    m[kPairLog + (uint8_t)(at + 1)] = right;
    m[kPairLog + (uint8_t)(at + 2)] = y;
    m[kPairLog + (uint8_t)(at + 3)] = m[0x0002];
    m[0x1F00] = (uint8_t)(at + 4);
    callee_model::put16(m, kRows, (uint16_t)(callee_model::w16(m, kRows) + 1));
    y = plus8(y);
    x = (uint8_t)(x + 2);
    m[0x0002] = plus8(m[0x0002]);
  }
  static void finish(callee_model::Ram& m, uint8_t y) {
    m[kFinishY] = y;
    m[kFinishCount]++;
  }
};

// The stores land every fourth byte, highest first, and leave A, X, Y and
// every flag as they were; the printed totals are their cycles.
TEST_F(SpriteRecords, StridedStores) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t y;
    std::vector<uint16_t> cells;
    uint64_t cycles;
  } cases[] = {
      {"$EC3C, Y = 0", bank_03_EC3C_M1X1, 0x00, {0x080D, 0x0809, 0x0805, 0x0801}, 26},
      {"$EC42, Y = 0", fn_03_EC42_M1X1, 0x00, {0x0805, 0x0801}, 16},
      {"$EC4B, Y = 2: the attribute bytes", bank_03_EC4B_M1X1, 0x02, {0x0917, 0x0913, 0x090F, 0x090B, 0x0907, 0x0903}, 36},
      {"$EC4B, Y = $F0: into the high table", bank_03_EC4B_M1X1, 0xF0, {0x0A05, 0x0A01, 0x09FD, 0x09F9, 0x09F5, 0x09F1}, 36},
  };
  for (const Case& c : cases) {
    for (bool decimal : {false, true}) {
      SetUp();
      g_cpu.A = 0x5AC3;
      g_cpu.X = 0x44;
      g_cpu.Y = c.y;
      g_cpu.flag_d = decimal;
      g_cpu.flag_n = g_cpu.flag_v = g_cpu.flag_c = 1;
      g_cpu.flag_z = 0;
      const auto before = ram_now();
      returned(call(c.fn), c.name);
      Ram model = at_call();
      for (uint16_t a : c.cells) model[a] = 0xC3;
      ram_is(model, c.name);
      std::vector<uint32_t> want(c.cells.begin(), c.cells.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(changed_outside(before, {}), want) << c.name;
      for (uint16_t a : c.cells) EXPECT_EQ(ram(a), 0xC3) << c.name;
      EXPECT_EQ(g_cpu.A, 0x5AC3) << c.name;
      EXPECT_EQ(g_cpu.X, 0x44) << c.name;
      EXPECT_EQ(g_cpu.Y, c.y) << c.name;
      EXPECT_EQ(g_cpu.flag_n + g_cpu.flag_v + g_cpu.flag_c, 3) << c.name;
      EXPECT_EQ(g_cpu.flag_z, 0) << c.name;
      EXPECT_EQ(g_cpu.flag_d, decimal) << c.name;
      EXPECT_EQ(cycles(), c.cycles) << c.name;
    }
  }
}

// Two rows of a tile pair each at $0900 + $0B4F + 8, then by the selector
// the attribute rewrite and the mirrored right column; on into $F2AF.
TEST_F(SpriteRecords, TwoRowBuilder) {
  struct Case {
    const char* name;
    uint8_t selector, dp09;
    bool rewrite, second;
    uint8_t palette;
    uint8_t v260 = 0x30;  // ORed into the attributes
  } cases[] = {
      {"selector 0: no rewrite", 0x00, 0x00, false, false, 0},
      {"selector 3: no rewrite", 0x03, 0x00, false, false, 0},
      {"selector 1: rewrite, no second pair", 0x01, 0x02, true, false, 0x02},
      {"selector 2: rewrite and the second pair", 0x02, 0x04, true, true, 0x04},
      {"dp $09 AND 6 = 6: palette bits $0E", 0x02, 0x06, true, true, 0x0E},
      // dp $09's other bits, then $0260's.
      {"dp $09 $F9: AND 6 is 0", 0x02, 0xF9, true, true, 0x00},
      {"dp $09 $FF: palette bits $0E", 0x02, 0xFF, true, true, 0x0E},
      {"$0260 $81", 0x02, 0x04, true, true, 0x04, 0x81},
      {"$0260 $FF", 0x01, 0x02, true, false, 0x02, 0xFF},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0B4F) = 0x10;
      ram(0x03B9) = 0x40;
      ram(0x03AE) = 0x70;
      ram(0x020C) = c.selector;
      ram(0x0260) = c.v260;
      ram(0x0009) = c.dp09;
      for (int r = 0; r < 4; r++) ram(0x0903 + 0x18 + 4 * r) = 0x81;
      returned(call(fn_03_ED03_M1X1), c.name);
      Ram want = at_call();
      callee_model::two_rows(want, image_, row, finish);
      ram_is(want, c.name);
      const uint8_t x = (uint8_t)(4 * c.selector);
      ASSERT_EQ(ram16(kRows), 2) << c.name;
      for (int row = 0; row < 2; row++) {
        EXPECT_EQ(pair(row, 0), (uint8_t)(0xA0 + x + 2 * row)) << c.name;
        EXPECT_EQ(pair(row, 1), (uint8_t)(0xA1 + x + 2 * row)) << c.name;
        EXPECT_EQ(pair(row, 2), 0x18 + 8 * row) << c.name;
        EXPECT_EQ(pair(row, 3), 0x48 + 8 * row) << c.name;
      }
      EXPECT_EQ(ram(0x0003), 0x01) << c.name;
      EXPECT_EQ(ram(0x0004), (uint8_t)((0x01 + c.selector) ^ c.v260)) << c.name;
      EXPECT_EQ(ram(0x0005), 0x70) << c.name;
      EXPECT_EQ(ram(0x0007), 0xFF) << c.name;
      const uint8_t attr = (uint8_t)((c.palette | c.v260) ^ 0x28);
      for (int r = 0; r < 4; r++) {
        const uint8_t want = !c.rewrite ? 0x81 : (r & 1) ? (uint8_t)(attr | 0x40) : attr;
        EXPECT_EQ(ram(0x0903 + 0x18 + 4 * r), want) << c.name << " record " << r;
      }
      EXPECT_EQ(ram(kFinishY), 0x18) << c.name;
      EXPECT_EQ(ram(kFinishCount), 1) << c.name;
      EXPECT_EQ(ram(0x0000), c.rewrite ? c.selector : (uint8_t)(0xA2 + x)) << c.name;
    }
  });
}

// Selector $41: the seed comes from $ECFF + $41, the tiles from X = $04.
TEST_F(SpriteRecords, SelectorHighBitsDropFromTheTileIndex) {
  both_carries_afresh([&] {
    ram(0x020C) = 0x41;
    returned(call(fn_03_ED03_M1X1));
    Ram want = at_call();
    callee_model::two_rows(want, image_, row, finish);
    ram_is(want);
    EXPECT_EQ(ram(0x0004), 0x42);
    EXPECT_EQ(pair(0, 0), 0xA4);
    EXPECT_EQ(pair(1, 1), 0xA7);
  });
}

// With D set the additions of 8 are decimal: $0B4F = $19 gives Y = $27.
TEST_F(SpriteRecords, DecimalAdditionsOfEight) {
  both_carries_afresh([&] {
    g_cpu.flag_d = 1;
    ram(0x0B4F) = 0x19;
    ram(0x03B9) = 0x19;
    returned(call(fn_03_ED82_M1X1));
    ram_is({{kFinishY, 0x27}, {kFinishCount, 1}}, "$ED82");
    EXPECT_EQ(ram(kFinishY), 0x27);
    SetUp();
    g_cpu.flag_d = 1;
    ram(0x0B4F) = 0x19;
    ram(0x03B9) = 0x19;
    returned(call(fn_03_ED03_M1X1));
    Ram want = at_call();
    callee_model::two_rows(want, image_, decimal_row, finish, true);
    ram_is(want, "$ED03");
    EXPECT_EQ(pair(0, 2), 0x27);
    EXPECT_EQ(pair(0, 3), 0x27);
  });
}

// Entered at $ED2D the loop runs by the dp $07 it finds, then pulls the
// byte on top of the stack as the selector.
TEST_F(SpriteRecords, RowLoopEntry) {
  both_carries_afresh([&] {
    for (auto [count, rows] : {std::pair<uint8_t, uint16_t>{0x00, 1}, {0x7F, 128}}) {
      SetUp();
      ram(0x0007) = count;
      g_cpu.X = 0;
      g_cpu.Y = 0;
      frame(2);
      kit_push8(&g_cpu, 0x00);  // the selector the loop's end pulls
      cpu_tailcall_inherit_return_context((uint16_t)(g_cpu.S + 1), 2);
      note_ram();
      EXPECT_EQ(fn_03_ED2D_M1X1(&g_cpu), 0u);
      Ram want = at_call();
      callee_model::two_rows_from_loop(want, image_, 0, 0, 0x00, row, finish);
      ram_is(want, std::to_string(rows) + " rows");
      EXPECT_EQ(g_cpu.S, 0x01F0);
      EXPECT_EQ(ram16(kRows), rows);
      EXPECT_EQ(ram(kFinishCount), 1);
    }
  });
}

// The dispatch by the state byte: $0C draws by $05:EA38; $08 and $33 by
// $05:CB42 after the reset $CDE2 when dp $BC+X is 2; others go to $EF1E.
TEST_F(SpriteRecords, DrawingDispatch) {
  struct Case {
    const char* name;
    uint8_t state, bc;
    int ea38, cb42, ef1e;
    bool reset;
  } cases[] = {
      {"state $0C", 0x0C, 0x02, 1, 0, 0, false},
      {"state $08, dp $BC+X = 2: reset, then $CB42", 0x08, 0x02, 0, 1, 0, true},
      {"state $08, dp $BC+X = 3", 0x08, 0x03, 0, 1, 0, false},
      {"state $33, dp $BC+X = 2", 0x33, 0x02, 0, 1, 0, true},
      {"state $33, dp $BC+X = 3", 0x33, 0x03, 0, 1, 0, false},
      {"state $00: the interpreter's $EF1E", 0x00, 0x02, 0, 0, 1, false},
      {"state $0D: the interpreter's $EF1E", 0x0D, 0x02, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    const uint8_t slot = 3;
    ram(0x001C + slot) = c.state;
    ram(0x00BC + slot) = c.bc;
    ram(0x0257 + slot) = 0x77;
    g_cpu.X = slot;
    returned(call(fn_03_EEEF_M1X1), c.name);
    Ram want = at_call();
    if (c.ea38) {
      callee_model::single_sprite(want, slot);
      want[kCntEA38]++;
    } else if (c.cb42) {
      if (c.reset) callee_model::slot_reset(want, slot);
      callee_model::counter_sprite(want, image_, slot);
      want[kCntCB42]++;
    } else {
      want[kCntEF1E]++;
    }
    ram_is(want, c.name);
    EXPECT_EQ(ram(kCntEA38), c.ea38) << c.name;
    EXPECT_EQ(ram(kCntCB42), c.cb42) << c.name;
    EXPECT_EQ(ram(kCntEF1E), c.ef1e) << c.name;
    EXPECT_EQ(ram(0x0257 + slot), c.reset ? 0x20 : 0x77) << c.name;
    EXPECT_EQ(ram(0x001C + slot), c.reset ? 0x00 : c.state) << c.name;
  }
}

// $EF0C tests A, not the state byte.
TEST_F(SpriteRecords, SecondHalfTestsA) {
  ram(0x001C + 2) = 0x00;
  ram(0x00BC + 2) = 0x03;
  g_cpu.X = 2;
  g_cpu.A = 0x33;
  returned(call(fn_03_EF0C_M1X1));
  Ram want = at_call();
  callee_model::counter_sprite(want, image_, 2);
  want[kCntCB42]++;
  ram_is(want);
  EXPECT_EQ(ram(kCntCB42), 1);
  EXPECT_EQ(ram(kCntEF1E), 0);
}

// $EF1E has no variant: its alias hands it to the interpreter whatever
// the flags.
TEST_F(SpriteRecords, InterpreterOnlyAliasRunsTheInterpreter) {
  frame(2);
  note_ram();
  EXPECT_EQ(fn_03_EF1E(&g_cpu), 0u);
  ram_is({{kCntEF1E, 1}});
  EXPECT_EQ(ram(kCntEF1E), 1);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

// The frame selection $EF3C / $EF68 / $EF94, ending in the drawing code
// of the $F000 window: stand-ins there log X, Y and A.
constexpr uint16_t kDraw = 0x1F20;  // entry (1: $F04A, 2: $F12D), X, Y, A

class Frames : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // STX/STY/STA into the log, then the entry's tag, RTS.
      for (auto [a24, tag] : {std::pair<uint32_t, uint8_t>{0x03F04A, 1}, {0x03F12D, 2}})
        img.standin(a24, {0x8E, 0x21, 0x1F, 0x8C, 0x22, 0x1F, 0x8D, 0x23, 0x1F, 0xA9, tag, 0x8D, 0x20, 0x1F,
                          0x60});
      for (int i = 0; i < 0x18; i++) {
        img.put(0x03EE8E + i, {(uint8_t)(0x10 + i)});
        img.put(0x03EEA9 + i, {(uint8_t)(0x80 | i)});
      }
      img.put(0x03EEC6, {0x06, 0x0C, 0x14, 0x15});
      img.own(kDraw, kDraw + 3);
    });
    // No frame mode ($036A), no frame offset ($0E85), $EEC6's first byte.
    for (uint16_t a : {0x036A, 0x0E85, 0x070E}) ram(a) = 0;
    ram(0x009E) = kSlot;
    g_cpu.X = kSlot;
  }
  static constexpr uint8_t kSlot = 2;
  static uint8_t& slot(uint16_t table) { return ram(table + kSlot); }
  static int drawn() { return ram(kDraw); }
  // The selection's steps on the work RAM at the call, entered at $EF3C
  // (0), $EF68 (1) or $EF94 (2, with A and Y), and the stand-in's log of
  // the continuation: the tag, X, Y and A. The tables: $EE8E + i holds
  // $10 + i, $EEA9 + i holds $80 | i, $EEC6 the four bytes above; D clear.
  Ram selected(int entry, uint8_t a = 0, uint8_t y = 0) const {
    static const uint8_t kEEC6[] = {0x06, 0x0C, 0x14, 0x15};
    Ram m = at_call();
    uint8_t x = kSlot;
    if (entry == 0) {
      m[0x02] = m[0x0238 + x];
      m[0x05] = m[0x03AE];
      y = m[0x0B46 + x];
      m[0xEB] = y;
      m[0xF0] = 0;
      m[0x03] = m[0x0047 + x];
      m[0x04] = m[0x0257 + x];
      if (m[0x001C + x] == 0x0D && !(m[0x005E + x] & 0x80) && m[0x0792 + x] != 0) return m;
    }
    if (entry <= 1) {
      a = m[0x0029 + x];
      m[0xED] = a;
      y = a & 0x1F;
      a = m[0x001C + x];
      if (a == 0x35) {
        y = 0;
        m[0x03] = 0x01;
        a = 0x15;
      }
      if (a == 0x33) {
        m[0x02]--;
        m[0x04] = m[0x0792 + x] ? 0x10 : 0x20;
        y = 0;
        m[0xED] = 0;
        a = 0x08;
      }
    }
    if (a == 0x32) {
      y = 3;
      a = kEEC6[m[0x070E]];
    }
    m[0xEF] = a;
    m[0xEC] = y;
    x = m[0x9E];
    if (a == 0x0C && !(m[0x00A1 + x] & 0x80)) m[0xF0]++;
    if (m[0x036A]) m[0xEF] = m[0x036A] == 1 ? 0x16 : 0x17;
    y = m[0xEF];
    if (y == 0x06) {
      a = m[0x0029 + x];
      if (a >= 0x02) m[0xEC] = 0x04;
      if (((a & 0x20) | m[0x0747]) == 0 && !(m[0x09] & 0x08)) m[0x03] ^= 0x03;
    }
    m[0x04] = y == 0x14 ? 0x3C : (uint8_t)((0x80 | y) ^ m[0x04]);
    if (y == 0x15 && m[0x075F] == 0x07) m[0x04] = (uint8_t)((m[0x04] & 0xF0) | 0x04);
    x = (uint8_t)(0x10 + y + (m[0x0E85] ? 6 : 0));
    y = m[0xEC];
    const uint8_t mode = m[0x036A];
    uint8_t tag = 1;
    a = 0;
    if (mode) {
      tag = 2;
      if (mode == 1 ? (m[0x0363] & 0x80) : (m[0x0363] & 0x01)) x = mode == 1 ? 0xDE : 0xE4;
      a = m[0xED] & 0x20;  // A as the continuation finds it
      if (a) {
        if (mode >= 2) a = m[0x02] = (uint8_t)(m[0x02] - 0x10);
        m[0xF0] = x;
      }
    }
    m[kDraw] = tag;
    m[kDraw + 1] = x;
    m[kDraw + 2] = y;
    m[kDraw + 3] = a;
    return m;
  }
  static uint8_t drawn_x() { return ram(kDraw + 1); }
  static uint8_t drawn_y() { return ram(kDraw + 2); }
};

TEST_F(Frames, ParametersAndTheStateOfThirteen) {
  struct Case {
    const char* name;
    uint8_t state, v5e, v792;
    bool drawn;
  } cases[] = {
      {"state $0D, dp $5E = $80", 0x0D, 0x80, 0x05, true},
      {"state $0D, $0792 = 0", 0x0D, 0x00, 0x00, true},
      {"state $0D, dp $5E = 0, $0792 = 5: not drawn", 0x0D, 0x00, 0x05, false},
      {"state $02", 0x02, 0x00, 0x05, true},
  };
  for (const Case& c : cases) {
    SetUp();
    slot(0x001C) = c.state;
    slot(0x005E) = c.v5e;
    slot(0x0792) = c.v792;
    slot(0x0238) = 0x44;
    slot(0x0257) = 0x31;
    slot(0x0047) = 0x02;
    slot(0x0B46) = 0x28;
    ram(0x03AE) = 0x66;
    ram(0x00F0) = 0x77;
    returned(call(fn_03_EF3C_M1X1), c.name);
    ram_is(selected(0), c.name);
    EXPECT_EQ(drawn() != 0, c.drawn) << c.name;
    EXPECT_EQ(ram(0x0002), 0x44) << c.name;
    EXPECT_EQ(ram(0x0003), 0x02) << c.name;
    EXPECT_EQ(ram(0x0005), 0x66) << c.name;
    EXPECT_EQ(ram(0x00EB), 0x28) << c.name;
    EXPECT_EQ(ram(0x00F0), 0x00) << c.name;
    if (!c.drawn) {
      EXPECT_EQ(ram(0x0004), 0x31) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x05) << c.name;
    }
  }
}

TEST_F(Frames, StatesAndTheTableIndex) {
  struct Case {
    const char* name;
    uint8_t state, v29, v792, v36a, v75f, v70e;
    uint8_t want_ef, want_ec, want02, want04;
    int want_ed;  // -1: dp $29+X
    uint8_t v04 = 0x40;
  } cases[] = {
      {"state $35: index $15, Y = 0, $075F = 7", 0x35, 0x27, 0, 0, 0x07, 0, 0x15, 0x00, 0x00, ((0x40 ^ 0x95) & 0xF0) | 0x04, -1},
      {"state $33: index 8, dp $02 - 1", 0x33, 0x27, 0, 0, 0x00, 0, 0x08, 0x00, 0xFF, 0x20 ^ 0x88, 0},
      {"state $33 with $0792 set: $10", 0x33, 0x27, 1, 0, 0x00, 0, 0x08, 0x00, 0xFF, 0x10 ^ 0x88, 0},
      {"state $32: $EEC6 by $070E", 0x32, 0x27, 0, 0, 0x00, 2, 0x14, 0x03, 0x00, 0x3C, -1},
      {"mode 1: index $16", 0x02, 0x27, 0, 1, 0x00, 0, 0x16, 0x07, 0x00, 0x40 ^ 0x96, -1},
      {"mode 2: index $17 (bit 5 of dp $ED: dp $02 - $10)", 0x02, 0x27, 0, 2, 0x00, 0, 0x17, 0x07, 0xF0, 0x40 ^ 0x97, -1},
      {"mode $FF: index $17", 0x02, 0x27, 0, 0xFF, 0x00, 0, 0x17, 0x07, 0xF0, 0x40 ^ 0x97, -1},
      // The low five bits of dp $29+X alone the sub-index; dp $04's low
      // nibble cleared for state $35.
      {"mode 1, dp $29 $D8: sub-index $18", 0x02, 0xD8, 0, 1, 0x00, 0, 0x16, 0x18, 0x00, 0x40 ^ 0x96, -1},
      {"state $35, $075F = 7, dp $04 $BF", 0x35, 0x27, 0, 0, 0x07, 0, 0x15, 0x00, 0x00,
       ((0xBF ^ 0x95) & 0xF0) | 0x04, -1, 0xBF},
  };
  for (const Case& c : cases) {
    SetUp();
    slot(0x001C) = c.state;
    slot(0x0029) = c.v29;
    slot(0x0792) = c.v792;
    ram(0x036A) = c.v36a;
    ram(0x075F) = c.v75f;
    ram(0x070E) = c.v70e;
    ram(0x0002) = 0x00;
    ram(0x0004) = c.v04;
    returned(call(fn_03_EF68_M1X1), c.name);
    ram_is(selected(1), c.name);
    EXPECT_EQ(ram(0x00EF), c.want_ef) << c.name;
    EXPECT_EQ(ram(0x00EC), c.want_ec) << c.name;
    EXPECT_EQ(ram(0x0002), c.want02) << c.name;
    EXPECT_EQ(ram(0x0004), (uint8_t)c.want04) << c.name;
    EXPECT_EQ(ram(0x00ED), c.want_ed < 0 ? c.v29 : c.want_ed) << c.name;
    EXPECT_EQ(drawn(), c.v36a ? 2 : 1) << c.name;
    EXPECT_EQ(drawn_y(), c.want_ec) << c.name;
  }
}

TEST_F(Frames, TableIndexSixAndTheCounter) {
  struct Case {
    const char* name;
    uint8_t a, v29, v747, dp09, a1;
    uint8_t want03, want_ec, want_f0;
    uint8_t v03 = 0x01;
  } cases[] = {
      {"index 6, dp $29 = $22: X and dp $EC = 4, dp $03 kept", 0x06, 0x22, 0, 0, 0, 0x01, 0x04, 0},
      {"index 6, dp $29 = $01: dp $03 inverted", 0x06, 0x01, 0, 0, 0, 0x02, 0x07, 0},
      {"index 6, $0747 set: kept", 0x06, 0x01, 1, 0, 0, 0x01, 0x07, 0},
      {"index 6, bit 3 of dp $09: kept", 0x06, 0x01, 0, 8, 0, 0x01, 0x07, 0},
      {"index $0C, dp $A1 positive: dp $F0 + 1", 0x0C, 0x00, 0, 0, 0x00, 0x01, 0x07, 1},
      {"index $0C, dp $A1 negative", 0x0C, 0x00, 0, 0, 0x80, 0x01, 0x07, 0},
      // Bit 5 of dp $29+X and bit 3 of dp $09 alone, the low two bits of
      // dp $03 alone inverted.
      {"index 6, dp $29 = $DF: dp $03 inverted", 0x06, 0xDF, 0, 0, 0, 0x02, 0x04, 0},
      {"index 6, dp $29 = $20: kept", 0x06, 0x20, 0, 0, 0, 0x01, 0x04, 0},
      {"index 6, dp $09 $F7: dp $03 inverted", 0x06, 0x01, 0, 0xF7, 0, 0x02, 0x07, 0},
      {"index 6, dp $03 $FE: to $FD", 0x06, 0x01, 0, 0, 0, 0xFD, 0x07, 0, 0xFE},
  };
  for (const Case& c : cases) {
    SetUp();
    slot(0x0029) = c.v29;
    slot(0x00A1) = c.a1;
    ram(0x0747) = c.v747;
    ram(0x0009) = c.dp09;
    ram(0x0003) = c.v03;
    ram(0x00F0) = 0x00;
    g_cpu.A = c.a;
    g_cpu.Y = 0x07;
    returned(call(fn_03_EF94_M1X1), c.name);
    ram_is(selected(2, c.a, 0x07), c.name);
    EXPECT_EQ(ram(0x0003), c.want03) << c.name;
    EXPECT_EQ(ram(0x00EC), c.want_ec) << c.name;
    EXPECT_EQ(ram(0x00F0), c.want_f0) << c.name;
    EXPECT_EQ(drawn_x(), (uint8_t)(0x10 + c.a)) << c.name << ": the frame number";
  }
}

}  // namespace
