// Program 4's text builder for the list at $1702, $0D:8DBF with its shared
// path $0D:8DEA, on the machine (over the listing's stand-in texts: text i
// holds i + 3 bytes $i1, $i2, ..., text 8 is empty, text 9 twelve bytes
// $90-$9B).
#include "prog4_states_fixture.h"

uint32_t fn_0D_8DBF_M1X1(CpuState* cpu);
uint32_t fn_0D_8DEA_M1X1(CpuState* cpu);

namespace {

class Prog4Text : public Prog4 {
 protected:
  static std::vector<uint8_t> text(int i) {
    std::vector<uint8_t> t;
    if (i == 9) {
      for (int k = 0; k < 12; k++) t.push_back((uint8_t)(0x90 + k));
    } else if (i != 8) {
      for (int k = 0; k < i + 3; k++) t.push_back((uint8_t)(i * 0x10 + k + 1));
    }
    t.push_back(0xFF);
    return t;
  }
  static bool list_starts_with(const std::vector<uint8_t>& t) { return std::equal(t.begin(), t.end(), g_ram + 0x1702); }
  // The list and the scratch cells filled, so that each write shows.
  static void fill() {
    std::memset(g_ram + 0x1702, 0xEE, 0x40);
    dp(0xF3) = dp(0xDE) = dp(0xDF) = 0x5C;
    dp(0xE4) = dp(0xE5) = dp(0xE6) = 0x5D;
  }
  // The path in m for selector s, step by step (the d flag clear).
  void built(Ram& m, uint8_t s) const {
    uint8_t y = (uint8_t)(s << 1);
    if (y == 0) {
      y = m[0x077A] ? 1 : 0;
    } else if (y >= 8) {
      y = m[0x077A] ? 8 : 9;
    } else if (y >= 4 && !m[0x077A]) {
      y++;
    }
    if (m[0x075F] == 8 && y == 7) y = 6;
    dpm(m, 0xF3) = y;
    dpm(m, 0xDE) = 0;
    dpm(m, 0xDF) = rom(0x0D8DAD + y);
    uint16_t x = (uint16_t)(rom(0x0D8DAD + y) << 8 | rom(0x0D8DA3 + y));
    uint16_t k = 0;
    for (; rom(0x0D8BD4 + x) != 0xFF; x++, k++) m[0x1702 + k] = rom(0x0D8BD4 + x);
    m[0x1702 + k] = 0xFF;
    if (s >= 4) {
      uint8_t at = m[0x1700], a;
      for (uint8_t i = 0;; i++) {
        a = rom(0x0D8D39 + i);
        m[0x1702 + at++] = a;
        if (a == 0xFF) break;
      }
      m[0x1700] = at;
      m[0x16F9 + at] = rom(0x0D8D98 + (uint8_t)(s - 0x80));
    } else if (s == 1) {
      const uint8_t lives = (uint8_t)(m[0x075A] + 1);
      if (lives < 10) {
        m[0x1712] = lives;
      } else {
        dpm(m, 0xE4) = (uint8_t)(lives / 100);
        dpm(m, 0xE5) = (uint8_t)(lives % 100 / 10);
        dpm(m, 0xE6) = (uint8_t)(lives % 10);
        if (lives >= 100) m[0x170E] = (uint8_t)(lives / 100);
        m[0x1710] = dpm(m, 0xE5);
        m[0x1712] = dpm(m, 0xE6);
      }
      m[0x172C] = (uint8_t)(m[0x075F] + 1);
      m[0x1730] = (uint8_t)(m[0x075C] + 1);
    } else if (m[0x077A]) {
      uint8_t a = m[0x0753];
      if (s == 2 && m[0x0770] != 3 && !(m[0x0761] & 0x80)) a ^= 1;
      if (a & 1) {
        const bool pair = y == 4 || y == 6;
        for (int i = 0; i < 10; i++) {
          m[0x1706 + i] = rom((pair ? 0x0D8D7A : 0x0D8D8E) + i);
          if (pair) m[0x1714 + i] = rom(0x0D8D84 + i);
        }
      }
    }
  }
  uint32_t run(uint8_t selector) {
    g_cpu.A = selector;
    return call(fn_0D_8DBF_M1X1);
  }
  // The path of selector s from the current state, held to the model.
  void runs_as_built(uint8_t selector, const std::string& what) {
    fill();
    Ram want = ram_now();
    built(want, selector);
    returned(run(selector), what);
    ram_is(want, what);
  }
};

TEST_F(Prog4Text, TextOfEachSelector) {
  struct Case {
    uint8_t selector, pair, count;
    int text;
  } cases[] = {
      {0x00, 0, 0, 0}, {0x00, 1, 0, 1}, {0x01, 0, 0, 2}, {0x01, 1, 0, 2}, {0x02, 1, 0, 4},
      {0x02, 0, 0, 5}, {0x03, 1, 0, 6}, {0x03, 0, 0, 7}, {0x03, 0, 8, 6}, {0x03, 1, 8, 6},
      {0x04, 1, 0, 8}, {0x06, 0, 0, 9}, {0x80, 1, 0, 1}, {0x83, 0, 8, 6},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x077A) = c.pair;
    ram(0x075F) = c.count;
    ram(0x0753) = 0;     // no overlay
    ram(0x0770) = 3;
    ram(0x1700) = 0x30;  // an appended text lies past the first
    const std::string what = "selector " + std::to_string(c.selector) + " pair " + std::to_string(c.pair);
    runs_as_built(c.selector, what);
    EXPECT_TRUE(list_starts_with(text(c.text))) << what << " wants text " << c.text;
    EXPECT_EQ(dp(0xF3), c.text) << what;
  }
}

TEST_F(Prog4Text, LivesAndCountsOfSelectorOne) {
  struct Case {
    uint8_t lives;
    int hundreds, tens, ones;  // -1: the byte as copied
  } cases[] = {
      {0x08, -1, -1, 9},
      {0x09, -1, 1, 0},
      {0xFF, -1, -1, 0},
      {0x63, 1, 0, 0},
      {0xE5, 2, 3, 0},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x075A) = c.lives;
    ram(0x075F) = 0x04;
    ram(0x075C) = 0xFF;
    runs_as_built(0x01, "lives " + std::to_string(c.lives));
    EXPECT_EQ(ram(0x170E), c.hundreds < 0 ? 0xEE : c.hundreds) << (int)c.lives;
    EXPECT_EQ(ram(0x1710), c.tens < 0 ? 0xEE : c.tens) << (int)c.lives;
    EXPECT_EQ(ram(0x1712), c.ones) << (int)c.lives;
    EXPECT_EQ(ram(0x172C), 0x05) << (int)c.lives;
    EXPECT_EQ(ram(0x1730), 0x00) << (int)c.lives;
  }
}

TEST_F(Prog4Text, Overlay) {
  struct Case {
    const char* what;
    uint8_t selector, pair, flags, mode, second;
    int table;  // 0: none, 1: $8D8E, 2: $8D7A and $8D84
  } cases[] = {
      {"selector 0, pair 0: none", 0x00, 0, 0x01, 0, 0, 0},
      {"selector 0, bit 0 set", 0x00, 1, 0x01, 0, 0, 1},
      {"selector 0, bit 0 clear", 0x00, 1, 0x00, 0, 0, 0},
      {"selector 2 inverts bit 0", 0x02, 1, 0x00, 0, 0, 2},
      {"selector 2 in mode 3", 0x02, 1, 0x00, 3, 0, 0},
      {"selector 2, $0761 bit 7", 0x02, 1, 0x00, 0, 0x80, 0},
      {"selector 2, mode 3, bit 0 set", 0x02, 1, 0x01, 3, 0, 2},
      {"selector 3, text 6", 0x03, 1, 0x01, 0, 0, 2},
      {"selector 3, text 7", 0x03, 0, 0x01, 0, 0, 0},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x077A) = c.pair;
    ram(0x0753) = c.flags;
    ram(0x0770) = c.mode;
    ram(0x0761) = c.second;
    ram(0x1700) = 0x30;
    runs_as_built(c.selector, c.what);
    for (int k = 0; k < 10; k++) {
      const uint8_t want_lo = c.table == 1   ? rom(0x0D8D8E + k)
                              : c.table == 2 ? rom(0x0D8D7A + k)
                                             : text(dp(0xF3))[0];
      if (c.table) {
        EXPECT_EQ(ram(0x1706 + k), want_lo) << c.what << " " << k;
      }
      if (c.table == 2) {
        EXPECT_EQ(ram(0x1714 + k), rom(0x0D8D84 + k)) << c.what << " " << k;
      }
    }
    if (!c.table) {
      EXPECT_TRUE(list_starts_with(text(dp(0xF3)))) << c.what;
    }
    EXPECT_EQ(ram(0x1700), 0x30) << c.what << ": the offset is not touched";
  }
}

TEST_F(Prog4Text, AppendedText) {
  struct Case {
    uint8_t selector, offset;
  } cases[] = {{0x80, 0x00}, {0x83, 0x20}, {0x04, 0x10}, {0x80, 0xF8}};
  const uint8_t appended[] = {0x58, 0xA0, 0x00, 0x0B, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xFF};
  for (const Case& c : cases) {
    reset();
    ram(0x077A) = 1;
    ram(0x1700) = c.offset;
    ram(0x1701) = 0x12;
    fill();
    std::memset(g_ram + 0x1702, 0xEE, 0x100);
    Ram want = ram_now();
    built(want, c.selector);
    g_cpu.A = c.selector;
    returned(call(fn_0D_8DBF_M1X1), "append");
    ram_is(want, "append " + std::to_string(c.selector));
    const uint8_t end = (uint8_t)(c.offset + sizeof appended);
    EXPECT_EQ(ram(0x1700), end) << (int)c.selector;
    EXPECT_EQ(ram(0x1701), 0x12) << "only the offset's low byte";
    // The patched byte lies 9 before the new offset, below $1702 when the
    // copy wrapped.
    const uint32_t patch_at = 0x16F9 + end;
    const uint8_t patch = rom(0x0D8D98 + (uint8_t)(c.selector - 0x80));
    for (uint32_t k = 0; k < sizeof appended; k++) {
      const uint32_t at = 0x1702 + (uint8_t)(c.offset + k);
      EXPECT_EQ(ram(at), at == patch_at ? patch : appended[k]) << (int)c.selector << " at " << k;
    }
    EXPECT_EQ(ram(patch_at), patch) << (int)c.selector;
  }
}

// The shared path, entered as described: the selector pushed above the
// caller's return address, Y the text index, X its offset's low byte.
TEST_F(Prog4Text, SharedPathPullsTheCallersByte) {
  frame();
  const uint16_t s_frame = g_cpu.S;
  kit_push8(&g_cpu, 0x01);
  cpu_tailcall_inherit_return_context(s_frame, 2);
  g_cpu.Y = 2;
  g_cpu.X = 0x20;
  ram(0x075A) = 0x08;
  ram(0x075F) = 0x04;
  ram(0x075C) = 0x01;
  fill();
  Ram want = ram_now();
  built(want, 0x01);
  dpm(want, 0xF3) = 0x5C;  // the index is stored before $8DEA
  returned(fn_0D_8DEA_M1X1(&g_cpu), "$8DEA");
  ram_is(want, "$8DEA");
  EXPECT_TRUE(list_starts_with(text(2)));
  EXPECT_EQ(ram(0x1712), 9) << "selector 1 came from the stack";
  EXPECT_EQ(ram(0x172C), 5);
  EXPECT_EQ(ram(0x1730), 2);
}

TEST_F(Prog4Text, ResumingAtTheSharedPath) {
  for (uint8_t selector : {0x01, 0x02, 0x81}) {
    reset();
    ram(0x077A) = 1;
    ram(0x0753) = 1;
    g_cpu.A = selector;
    resumes_as_whole(fn_0D_8DBF_M1X1, 0x0D8DEA, fn_0D_8DEA_M1X1, "selector " + std::to_string(selector));
  }
}

}  // namespace
