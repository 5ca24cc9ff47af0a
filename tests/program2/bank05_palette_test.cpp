// Bank $05's palette animation: the eight-call and four-call groups, the
// selector's extra groups and the fade colour, with expectations from the
// animation's description over stand-in colour tables patched into the
// image.
#include "program2_fixture.h"

uint32_t fn_05_E3BF_M1X1(CpuState* cpu);
uint32_t fn_05_D4EE_M1X1(CpuState* cpu);

namespace {

// Every table word its own: $1000 + k from $E2DF, $2000 + k from $E4D7.
uint16_t table_word(uint16_t addr) {
  if (addr >= 0xE4D7) return (uint16_t)(0x2000 + (addr - 0xE4D7) / 2);
  return (uint16_t)(0x1000 + (addr - 0xE2DF) / 2);
}

// The animation's steps over a model of work RAM (the direct page at d),
// the tables' words from table_word().
void animation(std::vector<uint8_t>& m, uint16_t d) {
  auto copy = [&](uint16_t table, int n) {
    const uint16_t v = table_word(table);
    m[0x1000 + 2 * n] = (uint8_t)v;
    m[0x1001 + 2 * n] = (uint8_t)(v >> 8);
  };
  auto next = [&](uint32_t cell) {
    if (++m[cell] == 3) m[cell] = 0;
  };
  const uint8_t count = ++m[0x0E74];
  if ((count & 7) == 0) {
    next(0x0E75);
    const uint8_t x = (uint8_t)(m[0x0E75] * 8);
    for (int k = 0; k < 3; k++) {
      copy((uint16_t)(0xE2DF + 2 * k + x), 0x13 + k);
      copy((uint16_t)(0xE327 + 2 * k + x), 0x05 + k);
      copy((uint16_t)(0xE2F7 + 2 * k + x), 0x16 + k);
    }
    if (!m[0x0E20]) {
      const uint8_t sel = m[(uint16_t)(d + 0xDB)], r = (count >> 3) & 7;
      if (sel == 0x00 || sel == 0x1B) return;
      if (sel == 0x21) {
        const uint8_t x21 = count & 0x38;
        for (int k = 0; k < 4; k++) copy((uint16_t)(0xE527 + x21 + 2 * k), 0x71 + k);
        for (int k = 0; k < 2; k++) copy((uint16_t)(0xE567 + x21 / 2 + 2 * k), 0x7E + k);
        if (m[(uint16_t)(d + 0x1C)] != 0x35) {
          bool fade = true;
          if (m[0x0EB7]) {
            m[0x0EB8] -= 2;
            m[0x0EB9] -= 4;
            m[0x0EBA] -= 4;
            if (m[0x0EB8] == 3) m[0x0EB7] = 0;
          } else if (m[0x07B8] & 0x0F) {
            fade = false;
          } else {
            if (m[(uint16_t)(d + 0x0F)] == 8) m[0x1603] = 0x18;
            m[0x0EB8] = 0x11;
            m[0x0EB9] = m[0x0EBA] = 0x1F;
            m[0x0EB7]++;
          }
          if (fade) {
            const uint16_t w = (uint16_t)(m[0x0EB8] << 10 | m[0x0EB9] << 5 | (m[0x0EBA] | m[0x0EBB] << 8));
            for (uint32_t a : {(uint32_t)(uint16_t)(d + 0xE4), (uint32_t)0x1000 + 2 * 0x71}) {
              m[a] = (uint8_t)w;
              m[a + 1] = (uint8_t)(w >> 8);
            }
          }
        }
      } else if (sel == 0x09) {
        const uint16_t tables[5] = {0xE4D7, 0xE4E7, 0xE4F7, 0xE507, 0xE517};
        const int entries[5] = {0x73, 0x74, 0x7D, 0x7E, 0x7F};
        for (int k = 0; k < 5; k++) copy((uint16_t)(tables[k] + 2 * r), entries[k]);
      } else if (sel == 0x19 || sel == 0x1A) {
        for (int k = 0; k < 6; k++) copy((uint16_t)(0xE33F + 16 * r + 2 * k), 0x73 + k);
      }
      m[0x1200] = 1;
    }
  }
  if ((count & 3) == 0) {
    next(0x0E76);
    const uint8_t x = (uint8_t)(m[0x0E76] * 8);
    for (int k = 0; k < 3; k++) copy((uint16_t)(0xE30F + 2 * k + x), 0x19 + k);
    m[0x1200] = 1;
  }
}

class Palette : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (uint16_t a = 0xE2DF; a < 0xE3BF; a += 2) img.word(0x050000 | a, table_word(a));
      for (uint16_t a = 0xE4D7; a < 0xE587; a += 2) img.word(0x050000 | a, table_word(a));
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x05;
    g_cpu.D = 0x0300;
    for (int n = 0; n < 256; n++) set16(0x1000 + 2 * n, 0xEEEE);
    ram(0x1200) = 0;
    // The record indexes (0-2) and the gate of the selector's groups.
    ram(0x0E75) = ram(0x0E76) = 0;
    ram(0x0E20) = 0;
  }
  // Entered as from $D472: its data bank $03 pushed above the JSL frame.
  void animate(uint32_t (*entry)(CpuState*) = fn_05_E3BF_M1X1) {
    prog2_pushed_frame({0x03});
    EXPECT_EQ(entry(&g_cpu), 0u);
    EXPECT_EQ(g_cpu.S, 0x01F0);
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  static uint16_t colour(int n) { return ram16(0x1000 + 2 * n); }
};

// The eight-call groups and the four-call group by the call counter, the
// record indexes' reset at exactly 3, and the selector's early return.
TEST_F(Palette, CounterDrivenGroups) {
  struct Case {
    uint8_t e74, e75, e76, e20, sel;
    int rec8, rec4;  // record offsets copied, -1: none
    uint8_t e75_after, e76_after, raised;
  } cases[] = {
      {0x07, 0x01, 0x01, 0, 0x00, 16, -1, 0x02, 0x01, 0},  // $00 returns at once
      {0x07, 0x01, 0x01, 0, 0x1B, 16, -1, 0x02, 0x01, 0},
      {0x0F, 0x02, 0x02, 0, 0x05, 0, 0, 0x00, 0x00, 1},  // both indexes wrap at 3
      {0x17, 0x05, 0x00, 0, 0x05, 48, 8, 0x06, 0x01, 1},  // past 3: no reset
      {0x17, 0x1F, 0x00, 0, 0x05, 0, 8, 0x20, 0x01, 1},   // x 8 is 8-bit
      {0x07, 0x01, 0x01, 1, 0x00, 16, 16, 0x02, 0x02, 1},  // $0E20 skips the selector
      {0x03, 0x01, 0x01, 0, 0x05, -1, 16, 0x01, 0x02, 1},  // four-call only
      {0x02, 0x01, 0x01, 0, 0x05, -1, -1, 0x01, 0x01, 0},  // neither
      {0x01, 0x01, 0x01, 0, 0x05, -1, -1, 0x01, 0x01, 0},  // neither: 2 is bit 1 alone
      {0x87, 0x01, 0x01, 0, 0x05, 16, 16, 0x02, 0x02, 1},  // bit 7 of the counter is no part of either
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0E74) = c.e74;
    ram(0x0E75) = c.e75;
    ram(0x0E76) = c.e76;
    ram(0x0E20) = c.e20;
    ram(0x03DB) = c.sel;
    const std::vector<uint8_t> before = ram_now();
    note_ram();
    animate();
    EXPECT_EQ(ram(0x0E74), (uint8_t)(c.e74 + 1));
    EXPECT_EQ(ram(0x0E75), c.e75_after) << (int)c.e74;
    EXPECT_EQ(ram(0x0E76), c.e76_after) << (int)c.e74;
    EXPECT_EQ(ram(0x1200), c.raised) << (int)c.e74 << " " << (int)c.sel;
    const struct {
      int n;
      uint16_t table;
    } eight[] = {{0x13, 0xE2DF}, {0x14, 0xE2E1}, {0x15, 0xE2E3}, {0x16, 0xE2F7}, {0x17, 0xE2F9},
                 {0x18, 0xE2FB}, {0x05, 0xE327}, {0x06, 0xE329}, {0x07, 0xE32B}},
      four[] = {{0x19, 0xE30F}, {0x1A, 0xE311}, {0x1B, 0xE313}};
    for (auto g : eight)
      EXPECT_EQ(colour(g.n), c.rec8 < 0 ? 0xEEEE : table_word((uint16_t)(g.table + c.rec8))) << g.n;
    for (auto g : four)
      EXPECT_EQ(colour(g.n), c.rec4 < 0 ? 0xEEEE : table_word((uint16_t)(g.table + c.rec4))) << g.n;
    // The model: the counter, the record indexes, the request and the
    // groups' colours from the tables, nothing else.
    Ram want = at_call();
    want[0x0E74] = (uint8_t)(c.e74 + 1);
    want[0x0E75] = c.e75_after;
    want[0x0E76] = c.e76_after;
    want[0x1200] = c.raised;
    if (c.rec8 >= 0)
      for (auto g : eight) put16(want, 0x1000 + 2 * g.n, table_word((uint16_t)(g.table + c.rec8)));
    if (c.rec4 >= 0)
      for (auto g : four) put16(want, 0x1000 + 2 * g.n, table_word((uint16_t)(g.table + c.rec4)));
    ram_is(want, std::to_string(c.e74));
    EXPECT_TRUE(changed_outside(before, {{0x0E74, 0x0E76}, {0x1000, 0x1037}, {0x1200, 0x1200}}).empty())
        << (int)c.e74;
  }
}

// The selector's groups: $09's five single words and $19/$1A's six, by
// the counter's bits 3-5; $21's six words by its bits 3-5 as $38 and $1C.
TEST_F(Palette, SelectorGroups) {
  struct Case {
    uint8_t e74, sel;
    std::vector<std::pair<int, uint16_t>> want;
  } cases[] = {
      {0x1F, 0x09, {{0x73, 0xE4DF}, {0x74, 0xE4EF}, {0x7D, 0xE4FF}, {0x7E, 0xE50F}, {0x7F, 0xE51F}}},
      {0x3F, 0x19, {{0x73, 0xE33F}, {0x74, 0xE341}, {0x75, 0xE343}, {0x76, 0xE345}, {0x77, 0xE347}, {0x78, 0xE349}}},
      {0x17, 0x1A, {{0x73, 0xE36F}, {0x74, 0xE371}, {0x75, 0xE373}, {0x76, 0xE375}, {0x77, 0xE377}, {0x78, 0xE379}}},
      {0x27, 0x21, {{0x71, 0xE54F}, {0x72, 0xE551}, {0x73, 0xE553}, {0x74, 0xE555}, {0x7E, 0xE57B}, {0x7F, 0xE57D}}},
      // Bits 3-5 of the counter alone, whatever bits 6 and 7 hold.
      {0xD7, 0x09, {{0x73, 0xE4DD}, {0x74, 0xE4ED}, {0x7D, 0xE4FD}, {0x7E, 0xE50D}, {0x7F, 0xE51D}}},
      {0xA7, 0x19, {{0x73, 0xE38F}, {0x74, 0xE391}, {0x75, 0xE393}, {0x76, 0xE395}, {0x77, 0xE397}, {0x78, 0xE399}}},
      {0xD7, 0x21, {{0x71, 0xE53F}, {0x72, 0xE541}, {0x73, 0xE543}, {0x74, 0xE545}, {0x7E, 0xE573}, {0x7F, 0xE575}}},
      {0x2F, 0x21, {{0x71, 0xE557}, {0x72, 0xE559}, {0x73, 0xE55B}, {0x74, 0xE55D}, {0x7E, 0xE57F}, {0x7F, 0xE581}}},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0E74) = c.e74;
    ram(0x03DB) = c.sel;
    ram(0x031C) = 0x35;  // no fade
    ram(0x0EB7) = 0;
    note_ram();
    animate();
    Ram want = at_call();
    animation(want, 0x0300);
    ram_is(want, std::to_string(c.sel));
    std::vector<bool> set(256);
    for (auto [n, table] : c.want) {
      EXPECT_EQ(colour(n), table_word(table)) << (int)c.sel << " " << n;
      set[n] = true;
    }
    for (int n = 0x70; n < 0x80; n++)
      if (!set[n]) {
        EXPECT_EQ(colour(n), 0xEEEE) << (int)c.sel << " " << n;
      }
    EXPECT_EQ(ram(0x1200), 1);
  }
}

// The fade under selector $21: its start (with $1603 for dp $0F = 8), its
// steps, its end at blue 3, the even blue that never ends, the freeze.
TEST_F(Palette, FadeColour) {
  struct Case {
    uint8_t d1c, b8, d0f, eb7, eb8, eb9, eba, ebb;
    uint16_t want71;  // 0: the table's word
    uint8_t eb7_after, eb8_after, f1603;
  } cases[] = {
      {0x00, 0x10, 0x08, 0, 0x00, 0x00, 0x00, 0x00, 0x47FF, 1, 0x11, 0x18},
      {0x00, 0x20, 0x07, 0, 0x00, 0x00, 0x00, 0x80, 0xC7FF, 1, 0x11, 0x00},
      {0x00, 0x11, 0x08, 0, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x00, 0x00},  // low bits of $07B8 set
      {0x00, 0x11, 0x08, 1, 0x11, 0x1F, 0x1F, 0x00, 0x3F7B, 1, 0x0F, 0x00},
      {0x00, 0x11, 0x08, 1, 0x05, 0x07, 0x07, 0x00, 0x0C63, 0, 0x03, 0x00},
      {0x00, 0x11, 0x08, 1, 0x00, 0x02, 0x02, 0x00, 0xFFFE, 1, 0xFE, 0x00},  // even: wraps on
      {0x35, 0x10, 0x08, 1, 0x11, 0x1F, 0x1F, 0x00, 0, 1, 0x11, 0x00},     // frozen
      // Only the low four bits of $07B8 hold the start back; the fade's
      // words with bit 1 of the green and the blue clear.
      {0x00, 0xCE, 0x08, 0, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x00, 0x00},
      {0x00, 0xC0, 0x08, 0, 0x00, 0x00, 0x00, 0x00, 0x47FF, 1, 0x11, 0x18},
      {0x00, 0x11, 0x08, 1, 0x09, 0x0D, 0x0D, 0x00, 0x1D29, 1, 0x07, 0x00},
      // Each of $07B8's bits 1-3 alone holds the start back; the green
      // wrapped to $FE over a blue of 1: its bits 6-7 reach bits 11-12.
      {0x00, 0x12, 0x08, 0, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x00, 0x00},
      {0x00, 0x14, 0x08, 0, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x00, 0x00},
      {0x00, 0x18, 0x08, 0, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x00, 0x00},
      {0x00, 0x11, 0x08, 1, 0x03, 0x02, 0x02, 0x00, 0x1FFE, 1, 0x01, 0x00},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0E74) = 0x27;
    ram(0x03DB) = 0x21;
    ram(0x031C) = c.d1c;
    ram(0x07B8) = c.b8;
    ram(0x030F) = c.d0f;
    ram(0x0EB7) = c.eb7;
    ram(0x0EB8) = c.eb8;
    ram(0x0EB9) = c.eb9;
    ram(0x0EBA) = c.eba;
    ram(0x0EBB) = c.ebb;
    ram(0x1603) = 0;
    set16(0x03E4, 0x1234);
    note_ram();
    animate();
    Ram want = at_call();
    animation(want, 0x0300);
    ram_is(want, std::to_string(c.eb8));
    const uint16_t table71 = table_word(0xE54F);
    EXPECT_EQ(colour(0x71), c.want71 ? c.want71 : table71) << (int)c.eb8;
    EXPECT_EQ(ram16(0x03E4), c.want71 ? c.want71 : 0x1234);
    EXPECT_EQ(ram(0x0EB7), c.eb7_after) << (int)c.eb8;
    EXPECT_EQ(ram(0x0EB8), c.eb8_after) << (int)c.eb8;
    EXPECT_EQ(ram(0x1603), c.f1603);
    EXPECT_EQ(colour(0x72), table_word(0xE551));
    EXPECT_EQ(ram(0x1200), 1);
  }
}

// The burst routine's closing jump entered on its own: the animation runs
// for the routine's caller and returns past the data bank it pushed. Work
// RAM whole, page 1's game cells (the digit addend) with it.
TEST_F(Palette, TailJumpEntryAnimatesForItsCaller) {
  ram(0x0E74) = 0x0F;
  ram(0x0E75) = 0x02;
  ram(0x0E76) = 0x02;
  ram(0x0E20) = 0;
  ram(0x03DB) = 0x05;
  std::vector<uint8_t> want = ram_now();
  want[0x0E74] = 0x10;
  want[0x0E75] = 0x00;
  want[0x0E76] = 0x00;
  want[0x1200] = 1;
  const struct {
    int n;
    uint16_t table;
  } words[] = {{0x13, 0xE2DF}, {0x14, 0xE2E1}, {0x15, 0xE2E3}, {0x16, 0xE2F7}, {0x17, 0xE2F9},
               {0x18, 0xE2FB}, {0x05, 0xE327}, {0x06, 0xE329}, {0x07, 0xE32B}, {0x19, 0xE30F},
               {0x1A, 0xE311}, {0x1B, 0xE313}};
  for (auto w : words) {
    const uint16_t v = table_word(w.table);
    want[0x1000 + 2 * w.n] = (uint8_t)v;
    want[0x1001 + 2 * w.n] = (uint8_t)(v >> 8);
  }
  animate(fn_05_D4EE_M1X1);
  ram_is(want, "the tail jump's animation");
  EXPECT_EQ(g_cpu.flag_x, 1);
}

}  // namespace
