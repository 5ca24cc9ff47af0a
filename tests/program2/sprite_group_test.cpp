// Program 2 on the machine: the sprite group drawing $03:FB58 with its row
// loop $FB7E and RTS $FBA1, the hand-over $FCB6, the refresh $F804 with
// the row hiding $F834, and the record pair writer $FF4E / $FF62; the
// resume pairs of the code they share.
#include "callee_models_16_19.h"
#include "part0f_fixture.h"

namespace {

class SpriteGroup : public Part0f {
 protected:
  // No transfer pending and the low graphics half, no row hidden, no
  // hand-over, four rows to a redraw: the cases set what they test.
  void SetUp() override {
    Part0f::SetUp();
    ram(0x0BA5) = 0;
    ram(0x0EC2) = 0;
    ram(0x03D0) = 0;
    ram(0x0E4E) = 0;
    ram(0x000C) = 0;
  }
  // The group's cells: horizontal position x, top row y, orientation o,
  // attribute bits, picture number, first offset.
  static void group(uint8_t x, uint8_t y, uint8_t o, uint8_t attr, uint8_t pic, uint8_t first) {
    ram(0x03AD) = x;
    ram(0x03B8) = y;
    ram(0x0202) = o;
    ram(0x0256) = attr;
    ram(0x06D5) = pic;
    ram(0x0B45) = first;
  }
  // Entry n of the sprite buffer.
  static std::vector<uint8_t> entry(int n) { return {ram(0x0800 + 4 * n), ram(0x0801 + 4 * n), ram(0x0802 + 4 * n), ram(0x0803 + 4 * n)}; }
  // The model of the fixture's $03:EC42 stand-in: the row hidden, its Y
  // logged.
  static void ec42(callee_model::Ram& m, uint8_t y) {
    callee_model::hide_row(m, y);
    m[kLogEC42 + 1 + m[kLogEC42]] = y;
    m[kLogEC42]++;
  }
};

using Bytes = std::vector<uint8_t>;

TEST_F(SpriteGroup, DrawsRowsOfTwoFromTheTilePairs) {
  struct Case {
    const char* name;
    uint8_t rows, x, o, pic;
    int start;  // tile-pair index of the first row
    bool mirrored, marks;
  } cases[] = {
      {"four rows from index 2", 4, 0x10, 0x00, 0x02, 2, false, false},
      {"picture $0D starts at index 5", 4, 0x10, 0x00, 0x0D, 5, false, false},
      {"picture $B5 starts at index 5 too", 4, 0x10, 0x00, 0xB5, 5, false, false},
      {"three rows, mirrored", 3, 0x10, 0x02, 0x00, 0, true, false},
      {"x $F7: no marks", 4, 0xF7, 0x00, 0x00, 0, false, false},
      {"x $F8: the four marks", 4, 0xF8, 0x00, 0x00, 0, false, true},
  };
  for (const Case& c : cases) {
    SetUp();
    group(c.x, 0x20, c.o, 0x31, c.pic, 0xD0);
    for (uint16_t a : {0x0CD0, 0x0CD4, 0x0CD8, 0x0CDC, 0x0CE0, 0x0CE8}) ram(a) = 0xEE;
    g_cpu.A = c.rows;
    const auto before = ram_now();
    returned(call(fn_03_FB58_M1X1), c.name);
    Ram want = at_call();
    callee_model::group_draw(want, image_, c.rows);
    ram_is(want, c.name);
    for (int r = 0; r < c.rows; r++) {
      const uint8_t a = part0f_tile(c.start + 2 * r), b = part0f_tile(c.start + 2 * r + 1);
      const uint8_t attr = c.mirrored ? 0x71 : 0x31;
      const uint8_t y = (uint8_t)(0x20 + 8 * r);
      EXPECT_EQ(entry(52 + 2 * r), (Bytes{c.x, y, c.mirrored ? b : a, attr})) << c.name << " row " << r;
      EXPECT_EQ(entry(53 + 2 * r), (Bytes{(uint8_t)(c.x + 8), y, c.mirrored ? a : b, attr})) << c.name << " row " << r;
    }
    EXPECT_EQ(ram(0x0755), c.x) << c.name;
    EXPECT_EQ(ram(0x0002), 0x20 + 8 * c.rows) << c.name << ": dp $02 past the last row";
    EXPECT_EQ(ram(0x0007), 0) << c.name;
    EXPECT_EQ(y8(), 0xD0 + 8 * c.rows) << c.name;
    EXPECT_EQ(x8(), (c.pic & 7) + 2 * c.rows) << c.name;
    for (uint16_t a : {0x0CD0, 0x0CD8, 0x0CE0, 0x0CE8}) EXPECT_EQ(ram(a), c.marks ? 1 : 0xEE) << c.name;
    EXPECT_EQ(ram(0x0CD4), 0xEE) << c.name;
    EXPECT_EQ(a8(), c.marks ? 1 : c.x) << c.name;
    // The group's graphics queued by $04:D800: one request, 256 bytes.
    EXPECT_EQ(ram(0x028E), 1) << c.name;
    EXPECT_EQ(ram16(0x0293), 0x0100) << c.name;
    const uint16_t rows_end = (uint16_t)(0x08D0 + 8 * c.rows - 1);
    EXPECT_EQ(changed_outside(before, {{0x0000, 0x0007}, {0x08D0, rows_end}, {0x0755, 0x0755}, {0x0CD0, 0x0CE8},
                                       {0x028E, 0x0296}, {0x1601, 0x1601}}),
              std::vector<uint32_t>{})
        << c.name;
  }
}

TEST_F(SpriteGroup, ZeroRowsDrawTwoHundredFiftySixWithinTheBuffer) {
  group(0x10, 0x20, 0x00, 0x31, 0x07, 0xFF);
  ram(0x0BA5) = 1;  // no transfer request
  g_cpu.A = 0;
  const auto before = ram_now();
  returned(call(fn_03_FB58_M1X1));
  Ram want = at_call();
  callee_model::group_draw(want, image_, 0);
  ram_is(want, "256 rows");
  EXPECT_EQ(ram(0x0007), 0);
  EXPECT_EQ(ram(0x0002), 0x20) << "256 rows of 8 wrap dp $02 round";
  EXPECT_EQ(y8(), 0xFF);
  EXPECT_EQ(x8(), 0x07);
  // Row r starts at Y = $FF + 8 r and table index 7 + 2 r, both 8-bit:
  // the last row (255) at $08F7 with index 5; the last at Y = $FF (224)
  // ends its second entry at $0906 with index 200.
  const Bytes last(&g_ram[0x08F7], &g_ram[0x08FF]);
  EXPECT_EQ(last, (Bytes{0x10, 0x18, part0f_tile(5), 0x31, 0x18, 0x18, part0f_tile(6), 0x31}));
  const Bytes past(&g_ram[0x0903], &g_ram[0x0907]);
  EXPECT_EQ(past, (Bytes{0x18, 0x20, part0f_tile(200), 0x31}));
  EXPECT_EQ(changed_outside(before, {{0x0000, 0x0007}, {0x0800, 0x0906}, {0x0755, 0x0755}}), std::vector<uint32_t>{});
}

TEST_F(SpriteGroup, RowLoopEntryAndLoneReturn) {
  // $FB7E: one row from the cells as found.
  ram(0x0002) = 0x40;
  ram(0x0003) = 0x00;
  ram(0x0004) = 0x22;
  ram(0x0005) = 0xF9;
  ram(0x0007) = 1;
  g_cpu.X = 4;
  g_cpu.Y = 0x10;
  returned(call(fn_03_FB7E_M1X1), "$FB7E");
  {
    Ram want = at_call();
    uint8_t x = 4, y = 0x10;
    callee_model::group_rows(want, image_, x, y);
    ram_is(want, "$FB7E");
  }
  EXPECT_EQ(entry(4), (Bytes{0xF9, 0x40, part0f_tile(4), 0x22}));
  EXPECT_EQ(entry(5), (Bytes{0x01, 0x40, part0f_tile(5), 0x22}));
  for (uint16_t a : {0x0CD0, 0x0CD8, 0x0CE0, 0x0CE8}) EXPECT_EQ(ram(a), 1) << "x $F9 marks";
  EXPECT_EQ(ram(0x028E), at_call()[0x028E]) << "no transfer request from the loop";
  // $FBA1: nothing but the return.
  SetUp();
  const auto before = ram_now();
  g_cpu.A = 0x5A;
  returned(call(fn_03_FBA1_M1X1), "$FBA1");
  ram_is(at_call(), "$FBA1");
  EXPECT_EQ(a8(), 0x5A);
  EXPECT_EQ(changed_outside(before, {}), std::vector<uint32_t>{});
}

TEST_F(SpriteGroup, HandOverCopiesEntries52To59) {
  for (bool enabled : {false, true}) {
    SetUp();
    for (int i = 0; i < 32; i++) ram(0x08D0 + i) = (uint8_t)(0x60 + i);
    for (int k = 0; k < 8; k++) ram(0x0CD0 + 4 * k) = (uint8_t)(k & 3);
    ram(0x0CEC) = 3;
    ram(0x0E4E) = enabled ? 0x80 : 0;
    g_cpu.A = 0x77;
    const auto before = ram_now();
    returned(call(fn_03_FCB6_M1X1));
    Ram want = at_call();
    callee_model::hand_over(want);
    ram_is(want, enabled ? "enabled" : "disabled");
    if (!enabled) {
      EXPECT_EQ(changed_outside(before, {}), std::vector<uint32_t>{}) << "disabled";
      EXPECT_EQ(a8(), 0);
      continue;
    }
    for (int i = 0; i < 32; i++) EXPECT_EQ(ram(0x09E0 + i), 0x60 + i) << "entries 120-127, old positions included";
    for (int k = 0; k < 8; k++) {
      EXPECT_EQ(ram(0x08D1 + 4 * k), 0xF0) << "entry " << 52 + k << " hidden";
      EXPECT_EQ(ram(0x08D0 + 4 * k), 0x60 + 4 * k);
      EXPECT_EQ(ram(0x0DE0 + 4 * k), k == 7 ? 3 : (k & 3)) << "extra-bits byte " << 120 + k;
    }
    EXPECT_EQ(a8(), 3) << "A: the byte of $0CEC";
    EXPECT_EQ(x8(), 0x20);
    EXPECT_EQ(changed_outside(before, {{0x08D1, 0x08ED}, {0x09E0, 0x09FF}, {0x0DE0, 0x0DFC}}), std::vector<uint32_t>{});
  }
}

TEST_F(SpriteGroup, RefreshLowersThePendingValueAndRedraws) {
  struct Case {
    const char* name;
    uint8_t pending, target, dp28, dp5d;
    uint8_t pending_after;
    int rows;  // 0: not redrawn
    bool picture_reset;
  } cases[] = {
      {"nothing pending", 0, 3, 0, 0, 0, 0, false},
      {"equal: cleared, no redraw", 5, 5, 0, 0, 0, 0, false},
      {"higher target: cleared", 5, 7, 0, 0, 0, 0, false},
      {"lower target: lowered, redrawn, picture reset", 5, 3, 0, 0, 3, 4, true},
      {"dp $28 = 1 keeps the picture", 5, 3, 1, 0, 3, 4, false},
      {"dp $5D set: three rows", 5, 3, 1, 2, 3, 3, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      group(0x30, 0x40, 0x00, 0x31, 0x02, 0xD0);
      ram(0x0711) = c.pending;
      ram(0x0789) = c.target;
      ram(0x0028) = c.dp28;
      ram(0x005D) = c.dp5d;
      for (int i = 0; i < 32; i++) ram(0x08D0 + i) = 0xAA;
      returned(call(fn_03_F804_M1X1), c.name);
      Ram want = at_call();
      callee_model::group_refresh(want, image_, ec42);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0711), c.pending_after) << c.name;
      EXPECT_EQ(ram(0x06D5), c.picture_reset ? part0f_value(7) : 0x02) << c.name;
      const uint8_t start = c.picture_reset ? (part0f_value(7) & 7) : 2;
      for (int r = 0; r < 4; r++) {
        const bool drawn = r < c.rows;
        EXPECT_EQ(ram(0x08D2 + 8 * r), drawn ? part0f_tile(start + 2 * r) : 0xAA) << c.name << " row " << r;
        EXPECT_EQ(ram(0x08D1 + 8 * r), drawn ? 0x40 + 8 * r : 0xAA) << c.name << " row " << r;
      }
      EXPECT_EQ(ram(0x028E), c.rows ? 1 : at_call()[0x028E])
          << c.name << ": the graphics queued only with a redraw";
      EXPECT_EQ(y8(), 0xC8) << c.name << ": [$0B45] - 8";
      EXPECT_EQ(x8(), 0xFF) << c.name;
    }
  });
}

TEST_F(SpriteGroup, RowHidingByBits4To7) {
  struct Case {
    const char* name;
    uint8_t mask;
    std::vector<uint8_t> calls;  // the row offsets, in call order
  } cases[] = {
      {"$F0 hides all four, the fourth row first", 0xF0, {0xE8, 0xE0, 0xD8, 0xD0}},
      {"$0F hides nothing", 0x0F, {}},
      {"$A5: the first and third rows", 0xA5, {0xE0, 0xD0}},
      {"$10: the fourth row", 0x10, {0xE8}},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x03D0) = c.mask;
      ram(0x0B45) = 0xD0;
      for (int i = 0; i < 32; i++) ram(0x08D0 + i) = 0x55;
      const auto before = ram_now();
      returned(call(fn_03_F834_M1X1), c.name);
      Ram want = at_call();
      callee_model::hide_rows(want, ec42);
      ram_is(want, c.name);
      EXPECT_EQ(ec42_log(), c.calls) << c.name;
      for (int r = 0; r < 4; r++) {
        const bool hidden = std::find(c.calls.begin(), c.calls.end(), 0xD0 + 8 * r) != c.calls.end();
        for (uint16_t a : {0x08D1, 0x08D5})
          EXPECT_EQ(ram(a + 8 * r), hidden ? 0xF0 : 0x55) << c.name << " row " << r;
      }
      EXPECT_EQ(ram(0x0000), 0) << c.name << ": the mask shifted out";
      EXPECT_EQ(y8(), 0xC8) << c.name;
      EXPECT_EQ(x8(), 0xFF) << c.name << ": no hand-over";
      EXPECT_EQ(changed_outside(before, {{0x0000, 0x0000}, {0x08D1, 0x08ED}, {kLogEC42, kLogEC42 + 8}}),
                std::vector<uint32_t>{})
          << c.name;
    }
  });
  // With the hand-over on, the group moves to entries 120-127 after the
  // hiding; X ends as the copy's $20.
  SetUp();
  ram(0x03D0) = 0x80;
  ram(0x0B45) = 0xD0;
  ram(0x0E4E) = 1;
  ram(0x08D4) = 0x12;
  returned(call(fn_03_F834_M1X1));
  Ram want = at_call();
  callee_model::hide_rows(want, ec42);
  ram_is(want, "with the hand-over");
  EXPECT_EQ(ram(0x09E4), 0x12);
  EXPECT_EQ(ram(0x09E1), 0xF0) << "the first row was hidden before the copy";
  EXPECT_EQ(x8(), 0x20);
}

TEST_F(SpriteGroup, RecordPairWriter) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t a, o, attr, x, y0, y;
    Bytes first, second;  // entries at $0800 + Y and $0804 + Y
    uint8_t y_after, y0_after;
    bool carry;
  } cases[] = {
      {"bit 1 set: traded, bit 6", fn_03_FF4E_M1X1, 0, 0x02, 0x21, 0x30, 0x40, 0x10,
       {0x30, 0x40, 0x34, 0x61}, {0x38, 0x40, 0x12, 0x61}, 0x18, 0x48, false},
      {"$01: unmirrored", fn_03_FF4E_M1X1, 0, 0x01, 0x21, 0x30, 0x40, 0x10,
       {0x30, 0x40, 0x12, 0x21}, {0x38, 0x40, 0x34, 0x21}, 0x18, 0x48, false},
      {"$04: unmirrored", fn_03_FF4E_M1X1, 0, 0x04, 0x21, 0x30, 0x40, 0x10,
       {0x30, 0x40, 0x12, 0x21}, {0x38, 0x40, 0x34, 0x21}, 0x18, 0x48, false},
      {"$FD: unmirrored", fn_03_FF4E_M1X1, 0, 0xFD, 0x21, 0x30, 0x40, 0x10,
       {0x30, 0x40, 0x12, 0x21}, {0x38, 0x40, 0x34, 0x21}, 0x18, 0x48, false},
      {"attr $40 mirrored stays $40", fn_03_FF4E_M1X1, 0, 0x02, 0x40, 0x30, 0x40, 0x10,
       {0x30, 0x40, 0x34, 0x40}, {0x38, 0x40, 0x12, 0x40}, 0x18, 0x48, false},
      {"x $F8: second at 0", fn_03_FF4E_M1X1, 0, 0x00, 0x21, 0xF8, 0x40, 0x10,
       {0xF8, 0x40, 0x12, 0x21}, {0x00, 0x40, 0x34, 0x21}, 0x18, 0x48, false},
      {"Y $F8 wraps to 0, carry", fn_03_FF4E_M1X1, 0, 0x00, 0x21, 0x30, 0x40, 0xF8,
       {0x30, 0x40, 0x12, 0x21}, {0x38, 0x40, 0x34, 0x21}, 0x00, 0x48, true},
      {"dp $02 $FC becomes $04", fn_03_FF4E_M1X1, 0, 0x00, 0x21, 0x30, 0xFC, 0x10,
       {0x30, 0xFC, 0x12, 0x21}, {0x38, 0xFC, 0x34, 0x21}, 0x18, 0x04, false},
      {"$FF62: A first, never mirrored", fn_03_FF62_M1X1, 0x12, 0x02, 0x21, 0x30, 0x40, 0x10,
       {0x30, 0x40, 0x12, 0x21}, {0x38, 0x40, 0x34, 0x21}, 0x18, 0x48, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0000) = c.fn == fn_03_FF62_M1X1 ? 0x99 : 0x12;
    ram(0x0001) = 0x34;
    ram(0x0002) = c.y0;
    ram(0x0003) = c.o;
    ram(0x0004) = c.attr;
    ram(0x0005) = c.x;
    g_cpu.A = c.a;
    g_cpu.X = 0xFF;
    g_cpu.Y = c.y;
    const auto before = ram_now();
    returned(call(c.fn), c.name);
    Ram want = at_call();
    uint8_t x = 0xFF, y = c.y;
    callee_model::pair_row(want, c.fn == fn_03_FF62_M1X1 ? c.a : want[0x0000], x, y, c.fn == fn_03_FF4E_M1X1);
    ram_is(want, c.name);
    EXPECT_EQ(entry(c.y / 4), c.first) << c.name;
    EXPECT_EQ(entry(c.y / 4 + 1), c.second) << c.name;
    EXPECT_EQ(ram(0x0002), c.y0_after) << c.name;
    EXPECT_EQ(y8(), c.y_after) << c.name;
    EXPECT_EQ(a8(), c.y_after) << c.name;
    EXPECT_EQ(x8(), 0x01) << c.name << ": X + 2 wraps";
    EXPECT_EQ(g_cpu.flag_c, c.carry) << c.name;
    EXPECT_EQ(g_cpu.flag_z, 0) << c.name << ": Z from the new X";
    EXPECT_EQ(changed_outside(before, {{0x0002, 0x0002}, {0x0800u + c.y, 0x0807u + c.y}}), std::vector<uint32_t>{})
        << c.name;
  }
}

// A stop at a block that is also an entry, resumed by that entry, ends as
// the run that never stopped.
TEST_F(SpriteGroup, ResumePairs) {
  struct Pair {
    const char* name;
    TrovikEntryFn outer, inner;
    uint32_t at;
  } pairs[] = {
      {"$F804 at $F834", fn_03_F804_M1X1, fn_03_F834_M1X1, 0x03F834},
      {"$FB58 at $FB7E", fn_03_FB58_M1X1, fn_03_FB7E_M1X1, 0x03FB7E},
      {"$FB58 at $FBA1", fn_03_FB58_M1X1, fn_03_FBA1_M1X1, 0x03FBA1},
      {"$FB7E at $FBA1", fn_03_FB7E_M1X1, fn_03_FBA1_M1X1, 0x03FBA1},
      {"$FCB6 at $FD12", fn_03_FCB6_M1X1, fn_03_FD12_M1X1, 0x03FD12},
      {"$FF4E at $FF62", fn_03_FF4E_M1X1, fn_03_FF62_M1X1, 0x03FF62},
  };
  for (const Pair& p : pairs) {
    SetUp();
    group(0xF8, 0x40, 0x00, 0x31, 0x03, 0xD0);
    ram(0x0711) = 5;
    ram(0x0789) = 3;
    ram(0x03D0) = 0xA0;
    ram(0x0E4E) = 1;
    ram(0x0007) = 2;
    ram(0x0005) = 0x10;
    g_cpu.A = 2;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << p.name;
  }
}

}  // namespace
