// The column record builder $922D / $9271 / $92E6 of the second update list.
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
  static uint16_t w16(const Ram& m, uint32_t a) { return (uint16_t)(m[a] | m[a + 1] << 8); }
  // $04:8D71 over the model: tile word 26 of the record just closed, the
  // marks $0ECE, and the column record it may queue beside this one.
  static void beside(Ram& m) {
    const uint16_t u = w16(m, 0x19F8 + w16(m, 0x1A00));
    uint16_t a;
    const uint16_t* words;
    static const uint16_t first[] = {0x0A0D, 0x0A1D, 0x0A0F, 0x0A1F}, second[] = {0x0A0C, 0x0A1C, 0x0A0E, 0x0A1E};
    if ((u == 0x0024 || u == 0x10A4) && m[0x0ECE] == 0) {
      put16(m, 0x0ECE, (uint16_t)(w16(m, 0x0ECE) + 1));
      a = (uint16_t)(((w16(m, 0x0ECC) - 1) & 0x041F) + 0x0340);
      words = first;
    } else if (u == 0x0A08 && m[0x0ECF] != 0) {
      put16(m, 0x0ECE, 0);
      if (!w16(m, 0x0043) && !w16(m, 0x0ECC)) return;
      a = (uint16_t)(w16(m, 0x0ECC) + 0x0340);
      words = second;
    } else {
      return;
    }
    const uint16_t l = w16(m, 0x1700);
    m[0x1702 + l] = (uint8_t)(a >> 8);
    m[0x1703 + l] = (uint8_t)a;
    m[0x1704 + l] = 0x80;
    m[0x1705 + l] = 0x07;
    for (int i = 0; i < 4; i++) put16(m, 0x1706 + l + 2 * i, words[i]);
    put16(m, 0x170E + l, 0xFFFF);
    put16(m, 0x1700, (uint16_t)(l + 12));
  }
  // The builder's steps over the model, entered at $922D (entry 0), at
  // $9271 with X = x (entry 1) or at $92E6 (entry 2).
  void built(Ram& m, int entry, uint8_t x = 0) const {
    if (entry == 0) {
      if (m[0x0EC9]) return;
      const uint16_t y = w16(m, 0x1A00);
      put16(m, 0x0000, y);
      m[0x1A02 + y] = m[0x0720];
      m[0x1A03 + y] = m[0x0721];
      m[0x0ECC] = m[0x0721];
      m[0x0ECD] = m[0x0720];
      m[0x1A04 + y] = 0x80;
      m[0x1A05 + y] = 0x3D;
      for (int t = 0; t < 4; t++) put16(m, 0x1A06 + y + 2 * t, 0x0024);
      x = 0;
      if (m[0x0EE7]) {
        m[0x0EE6] = m[0x0EE7];
        m[0x0EF5] = m[0x0720];
        m[0x0EF4] = (uint8_t)(m[0x0721] + 1);
      }
    }
    if (entry <= 1) {
      do {
        m[0x0002] = x;
        const uint8_t code = m[0x06A1 + x], k = code >> 6;
        m[0x0006] = rom(0x039438 + k);
        m[0x0007] = rom(0x03943C + k);
        const uint16_t off = (uint16_t)((code & 0x3F) * 8);
        put16(m, 0x0003, off);
        const uint16_t at = (uint16_t)(w16(m, 0x0006) + off + (m[0x071F] & 1 ? 0 : 4));
        const uint16_t o = w16(m, 0x0000);
        put16(m, 0x1A0E + o, rom16(0x030000 | at));
        put16(m, 0x1A10 + o, rom16(0x030000 | (uint16_t)(at + 2)));
        put16(m, 0x0000, (uint16_t)(o + 4));
        x = (uint8_t)(m[0x0002] + 1);
      } while (x < 13);
      const uint16_t y = w16(m, 0x1A00), t = w16(m, 0x1A0E + y);
      if (t == 0x18A2) return step_address(m);
      if (t == 0x18A3)
        for (int i = 0; i < 4; i++) put16(m, 0x1A06 + y + 2 * i, 0x18A3);
    }
    const uint16_t y = (uint16_t)(w16(m, 0x0000) + 0x0E);
    put16(m, 0x1A02 + y, 0xFFFF);
    put16(m, 0x1A00, y);
    if (!m[0x0743] && m[0x005C] != 0 && m[0x005C] != 3) {
      const uint16_t u = w16(m, 0x19F8 + y);
      if (u == 0x0024 || u == 0x10A4) m[0x0ECF] |= 0x01;
      if (u == 0x0A08) m[0x0ECE] = 0;
      beside(m);
    }
    step_address(m);
  }
  static void step_address(Ram& m) {
    m[0x0721]++;
    if ((m[0x0721] & 0x1F) == 0) {
      m[0x0721] = 0;
      m[0x0720] ^= 0x04;
    }
    m[0x0773] = 6;
  }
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
  } cases[] = {{60, 0x0033, 0x0133, 0}, {58, 0x0033, 0x0133, 0},      {59, 0x0033, 0x0000, 0},
               {11, 0x0033, 0x0033, 0}, {60, 0x0000, 0x0101, 0x0344}, {58, 0x0000, 0x0101, 0x0344},
               {59, 0x0100, 0x0000, 0x1545}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x06A1 + 11) = c.code;
      set16(0x0ECE, c.ece_before);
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
  } cases[] = {{1, 1}, {0, 0}, {0, 3}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0743) = c.e743;
      ram(0x005C) = c.dp5c;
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
      EXPECT_EQ(ram16(0x1A0E + 0x10 + 44), w16(at_call(), 0x1A0E + 0x10 + 44)) << "only one row";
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
