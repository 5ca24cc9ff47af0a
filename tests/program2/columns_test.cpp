// The column record builder $922D / $9271 / $92E6 of the second update list.
#include "callee_models.h"
#include "program2_fixture.h"

namespace {

// Tile table k at $03:A200 + $200k; entry e holds four words. Table 0 has
// special entries for the record checks.
uint16_t tile(int k, int e, int j) {
  if (k == 0) {
    if (e == 62) return 0x18A2;
    if (e == 61) return 0x18A3;
    if (e == 60) return 0x0024;
    if (e == 59) return 0x0A08;
    if (e == 58) return 0x10A4;
  }
  return (uint16_t)(0x1000 * k + 0x10 * e + j);
}

class Columns : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int k = 0; k < 4; k++) {
        uint16_t base = (uint16_t)(0xA200 + 0x200 * k);
        img.put(0x039438 + k, {(uint8_t)base});
        img.put(0x03943C + k, {(uint8_t)(base >> 8)});
        for (int e = 0; e < 64; e++)
          for (int j = 0; j < 4; j++) img.word(0x030000 | (uint16_t)(base + 8 * e + 2 * j), tile(k, e, j));
      }
    });
    set16(0x1A00, 0x0010);
    ram(0x0720) = 0x12;
    ram(0x0721) = 0x05;
    ram(0x071F) = 1;
    ram(0x005C) = 1;
    for (int r = 0; r < 13; r++) ram(0x06A1 + r) = (uint8_t)r;
    ram(0x06A2) = 0xC5;  // row 1: table 3, entry 5
    ram(0x06A3) = 0x45;  // row 2: table 1, entry 5
    set16(0x0ECE, 0x0033);
    ram(0x0EC9) = 0;   // the builder runs
    ram(0x0EE7) = 0;   // no mark to copy
    ram(0x0743) = 0;   // $04:8D71 may run
    set16(0x1700, 0);  // the tile-string buffer empty
  }
  uint16_t rom16(uint32_t a24) const {
    return (uint16_t)(image_[Prog2Image::offset(a24)] | image_[Prog2Image::offset(a24 + 1)] << 8);
  }
  void built(Ram& m, int entry, uint8_t x = 0) const { callee_model::column_records(m, image_, entry, x); }
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  void built_is(int entry, uint8_t x, const std::string& what) const {
    Ram want = at_call();
    built(want, entry, x);
    ram_is(want, what);
  }
  static uint16_t word_at(int k) { return ram16(0x1A02 + 0x10 + 2 * k); }  // record word k (4 + tile word)
  static void expect_row(int r, int k, int e, int pair) {
    EXPECT_EQ(ram16(0x1A0E + 0x10 + 4 * r), tile(k, e, 2 * pair)) << "row " << r;
    EXPECT_EQ(ram16(0x1A10 + 0x10 + 4 * r), tile(k, e, 2 * pair + 1)) << "row " << r;
  }
};

TEST_F(Columns, BuildsAndClosesOneRecord) {
  both_carries_afresh([&] {
    returned(call(fn_03_922D_M1X1));
    EXPECT_EQ(ram(0x1A12), 0x12);
    EXPECT_EQ(ram(0x1A13), 0x05);
    EXPECT_EQ(ram(0x1A14), 0x80);
    EXPECT_EQ(ram(0x1A15), 0x3D);
    for (int t = 0; t < 4; t++) EXPECT_EQ(ram16(0x1A16 + 2 * t), 0x0024) << t;
    expect_row(0, 0, 0, 0);
    expect_row(1, 3, 5, 0);
    expect_row(2, 1, 5, 0);
    expect_row(12, 0, 12, 0);
    EXPECT_EQ(ram16(0x1A02 + 0x10 + 66), 0xFFFF);
    EXPECT_EQ(ram16(0x1A00), 0x10 + 66);
    EXPECT_EQ(ram16(0x0ECC), 0x1205);
    EXPECT_EQ(ram(0x0721), 0x06);
    EXPECT_EQ(ram(0x0720), 0x12);
    EXPECT_EQ(ram(0x0773), 6);
    EXPECT_EQ(ram16(0x0ECE), 0x0033);
    EXPECT_EQ(g_cpu.A & 0xFF, 6);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    built_is(0, 0, "one record");
  });
}

TEST_F(Columns, SecondPairWhenBit0IsClear) {
  both_carries_afresh([&] {
    ram(0x071F) = 0xFE;
    returned(call(fn_03_922D_M1X1));
    expect_row(0, 0, 0, 1);
    expect_row(1, 3, 5, 1);
    built_is(0, 0, "the second pair");
  });
}

// Tile word 26 sets or clears the marks, then $04:8D71 reads the same word
// and queues a column beside this one as the marks allow.
TEST_F(Columns, TileWord26DecidesTheMarkBeforeTheCall) {
  struct Case {
    uint8_t code;
    uint16_t ece_before, ece;
    uint16_t queued;  // the column's VRAM address in the tile-string buffer, 0: none
    int hi743 = -1, dp5c = 1, dp5d = -1;  // $0744 and dp $5D when not the pattern's
  };
  std::vector<Case> cases = {
      {60, 0x0033, 0x0133, 0}, {58, 0x0033, 0x0133, 0},      {59, 0x0033, 0x0000, 0},
      {11, 0x0033, 0x0033, 0}, {60, 0x0000, 0x0101, 0x0344}, {58, 0x0000, 0x0101, 0x0344},
      {59, 0x0100, 0x0000, 0x1545},
      // Every other bit of the marks set, then clear; the words whose low
      // bytes $0743 and dp $5C are read as: their high bytes set, dp $5C
      // with every bit but 0 and 1.
      {60, 0xFEFF, 0xFFFF, 0}, {58, 0x01FF, 0x01FF, 0},
      {59, 0x00FF, 0x0000, 0}, {59, 0xFFFF, 0x0000, 0x1545},
      {60, 0x0000, 0x0101, 0x0344, 0xFF, 0xFC, 0xFF}};
  // Each bit alone: of the first mark (any one stops the first kind), of
  // the second (any one lets the second kind go on), and of dp $5C from
  // bit 2 up (any one but 3 lets the call go on).
  for (int b = 1; b < 8; b++) {
    cases.push_back({60, (uint16_t)(1 << b), (uint16_t)(0x0100 | 1 << b), 0});
    cases.push_back({59, (uint16_t)(0x0100 << b), 0x0000, 0x1545});
    if (b >= 2) cases.push_back({60, 0x0000, 0x0101, 0x0344, -1, 1 << b});
  }
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x06A1 + 11) = c.code;
      set16(0x0ECE, c.ece_before);
      if (c.hi743 >= 0) ram(0x0744) = (uint8_t)c.hi743;
      ram(0x005C) = (uint8_t)c.dp5c;
      if (c.dp5d >= 0) ram(0x005D) = (uint8_t)c.dp5d;
      returned(call(fn_03_922D_M1X1));
      EXPECT_EQ(ram16(0x0ECE), c.ece) << (int)c.code << " " << std::hex << c.ece_before;
      EXPECT_EQ(ram16(0x1700), c.queued ? 12 : 0) << (int)c.code << " " << std::hex << c.ece_before;
      if (c.queued) {
        EXPECT_EQ(ram(0x1702), c.queued >> 8);
        EXPECT_EQ(ram(0x1703), c.queued & 0xFF);
        EXPECT_EQ(ram16(0x1706), c.code == 59 ? 0x0A0C : 0x0A0D) << "the second kind beside the column";
        EXPECT_EQ(ram16(0x170E), 0xFFFF);
      }
      built_is(0, 0, "tile word 26 from code " + std::to_string(c.code));
    }
  });
}

TEST_F(Columns, NoCallWhenStageOrModeSaySo) {
  struct Case {
    uint8_t e743, dp5c;
    int hi743 = -1, dp5d = -1;  // $0744 and dp $5D when not the pattern's
  };
  std::vector<Case> cases = {{1, 1}, {0, 0}, {0, 3},
                             // Every other bit of $0743, the high bytes 0; dp $5C 0 or 3
                             // with every bit of dp $5D set.
                             {0xFE, 1, 0x00, 0x00}, {0, 0, 0x00, 0xFF},
                             {0, 3, 0x00, 0xFF}, {0, 3, 0xFF, 0x00}};
  for (int b = 1; b < 8; b++) cases.push_back({(uint8_t)(1 << b), 1});  // any one bit of $0743 alone
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0743) = c.e743;
      ram(0x005C) = c.dp5c;
      if (c.hi743 >= 0) ram(0x0744) = (uint8_t)c.hi743;
      if (c.dp5d >= 0) ram(0x005D) = (uint8_t)c.dp5d;
      ram(0x06A1 + 11) = 60;
      set16(0x0ECE, 0x0000);  // $04:8D71 would queue a column
      returned(call(fn_03_922D_M1X1));
      EXPECT_EQ(ram16(0x0ECE), 0x0000);
      EXPECT_EQ(ram16(0x1700), 0) << "no column queued";
      EXPECT_EQ(ram16(0x1A00), 0x10 + 66) << "closed all the same";
      built_is(0, 0, "no call");
    }
  });
}

TEST_F(Columns, FirstTileWordChecks) {
  both_carries_afresh([&] {
    ram(0x06A1) = 62;  // $18A2
    returned(call(fn_03_922D_M1X1));
    EXPECT_EQ(ram16(0x1A00), 0x0010);
    EXPECT_NE(ram16(0x1A02 + 0x10 + 66), 0xFFFF);
    EXPECT_EQ(ram(0x0721), 0x06);
    EXPECT_EQ(ram(0x0773), 6);
    built_is(0, 0, "$18A2: left open");

    SetUp();
    ram(0x06A1) = 61;  // $18A3
    returned(call(fn_03_922D_M1X1));
    for (int t = 0; t < 4; t++) EXPECT_EQ(ram16(0x1A16 + 2 * t), 0x18A3) << t;
    EXPECT_EQ(ram16(0x1A00), 0x10 + 66);
    built_is(0, 0, "$18A3");
  });
}

TEST_F(Columns, ColumnAddressWrapsAndTheEarlyReturn) {
  both_carries_afresh([&] {
    ram(0x0721) = 31;
    returned(call(fn_03_922D_M1X1));
    EXPECT_EQ(ram(0x0721), 0);
    EXPECT_EQ(ram(0x0720), 0x16);
    built_is(0, 0, "the address wraps");

    // The other bits of both bytes: $F8 steps to $F9 and stays; $DF wraps
    // and turns bit 2 of $ED.
    struct Step {
      uint8_t v721, v720, v721_after, v720_after;
    } steps[] = {{0xF8, 0x12, 0xF9, 0x12}, {0xDF, 0xED, 0x00, 0xE9},
                 // Steps to each bit of the count alone: no wrap.
                 {0x00, 0x12, 0x01, 0x12}, {0x01, 0x12, 0x02, 0x12}, {0x03, 0x12, 0x04, 0x12},
                 {0x07, 0x12, 0x08, 0x12}, {0x0F, 0x12, 0x10, 0x12}};
    for (const Step& t : steps) {
      SetUp();
      ram(0x0721) = t.v721;
      ram(0x0720) = t.v720;
      returned(call(fn_03_922D_M1X1));
      EXPECT_EQ(ram(0x0721), t.v721_after);
      EXPECT_EQ(ram(0x0720), t.v720_after);
      built_is(0, 0, "$0721 = " + std::to_string(t.v721));
    }

    SetUp();
    ram(0x0EC9) = 1;
    returned(call(fn_03_922D_M1X1));
    ram_is(at_call(), "$0EC9: at once");

    SetUp();
    ram(0x0EE7) = 0x77;
    returned(call(fn_03_922D_M1X1));
    EXPECT_EQ(ram(0x0EE6), 0x77);
    EXPECT_EQ(ram(0x0EF5), 0x12);
    EXPECT_EQ(ram(0x0EF4), 0x06);
    built_is(0, 0, "$0EE7");
  });
}

TEST_F(Columns, OverlappingEntries) {
  both_carries_afresh([&] {
    for (uint8_t x : {12, 13}) {
      SetUp();
      set16(0x0000, 0x0010 + 4 * 12);
      ram(0x06A1 + 13) = 0x00;  // past the rows: from X = 13 the one pass reads it (table 0, entry 0)
      g_cpu.X = x;
      returned(call(fn_03_9271_M1X1));
      EXPECT_EQ(ram16(0x1A0E + 0x10 + 48), tile(0, x == 12 ? 12 : 0, 0)) << (int)x;
      EXPECT_EQ(ram16(0x1A0E + 0x10 + 44), callee_model::w16(at_call(), 0x1A0E + 0x10 + 44)) << "only one row";
      EXPECT_EQ(ram16(0x1A00), 0x10 + 66);
      built_is(1, x, "$9271 from row " + std::to_string(x));
    }
    SetUp();
    g_cpu.flag_m = g_cpu.flag_x = 0;
    set16(0x0000, 0x0044);
    returned(call(fn_03_92E6_M0X0));
    EXPECT_EQ(ram16(0x1A02 + 0x52), 0xFFFF);
    EXPECT_EQ(ram16(0x1A00), 0x52);
    EXPECT_EQ(ram(0x0721), 0x06);
    EXPECT_EQ(g_cpu.flag_m, 1);
    built_is(2, 0, "$92E6");
  });
}

// A deadline passing in the first block yields at the next, $9232, before
// the header is written.
TEST_F(Columns, YieldsAtTheBlockAfterTheFirst) {
  frame(2);
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  interp_bridge_set_master_deadline(g_cpu.master_cycles + 1);
  note_ram();
  EXPECT_EQ(fn_03_922D_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x039232u);
  EXPECT_EQ(ram(0x1A14), at_call()[0x1A14]) << "no header yet";
  EXPECT_EQ(g_trovik_stack_top, 0);
}

}  // namespace
