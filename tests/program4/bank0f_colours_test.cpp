// Bank $0F's colour cycling and the sprite group and step routines around
// it, from the routines' descriptions: the twelve colours in three phases
// by the counter $0E74 with the hand-over at $EDAC, the frame-gated step
// of the coordinate at $0219/dp $78, the four colours by dp $09 and the
// fixed three-sprite group. Each run is compared, work RAM whole, with a
// model of the routine's steps.
#include "bank0f_fixture.h"

uint32_t fn_0F_ED35_M1X1(CpuState* cpu);
uint32_t fn_0F_EDB7_M1X1(CpuState* cpu);
uint32_t bank_0F_F1FE_M1X1(CpuState* cpu);
uint32_t fn_0F_FB49_M1X1(CpuState* cpu);
uint32_t bank_0F_FC40_M1X1(CpuState* cpu);

namespace {

class Colours : public Bank0f {
 protected:
  uint16_t rom16(uint32_t a) const { return (uint16_t)(rom(a) | rom(a + 1) << 8); }
  // The caller's data bank $3C above the long return, as $E26D leaves it.
  static void from_e26d() { pushed_frame({0x3C}); }
  static void returned_pushed(uint32_t r, const std::string& what) {
    EXPECT_EQ(r, 0u) << what;
    EXPECT_EQ(g_cpu.S, 0x01F0) << what;
    EXPECT_EQ(g_cpu.DB, 0x3C) << what;
    EXPECT_EQ(g_trovik_stack_top, 0) << what;
  }
  // The nine colours' words for phase p, and the three colours' for q.
  void expect_nine(uint8_t p, const std::string& what) const {
    const uint32_t x = (uint8_t)(p * 8);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(ram16(0x1026 + 2 * k), rom16(0x0FEC55 + x + 2 * k)) << what;
      EXPECT_EQ(ram16(0x102C + 2 * k), rom16(0x0FEC6D + x + 2 * k)) << what;
      EXPECT_EQ(ram16(0x100A + 2 * k), rom16(0x0FEC9D + x + 2 * k)) << what;
    }
  }
  void words(uint32_t to, uint32_t table, uint32_t x, int n) const {
    for (int k = 0; k < 2 * n; k++) ram(to + k) = rom(table + x + k);
  }
  // $ED35's steps.
  void cycle() const {
    if (ram(0x0200)) return;
    if (++ram(0x0E74) & 7) return three();
    if (++ram(0x0E75) == 3) ram(0x0E75) = 0;
    const uint32_t x = (uint8_t)(ram(0x0E75) * 8);
    words(0x1026, 0x0FEC55, x, 3);
    words(0x102C, 0x0FEC6D, x, 3);
    words(0x100A, 0x0FEC9D, x, 3);
    if (const uint8_t sel = ram(0x0F26)) {
      const uint32_t k = (uint8_t)((sel - 1) * 2);
      dp(0xE4) = rom(0x0FEDAF + k);
      dp(0xE5) = rom(0x0FEDB0 + k);
      dp(0xE6) = 5;
      return;
    }
    second_half();
  }
  // $EDB7's steps, and from its second on.
  void second_half() const {
    ram(0x1200) = 1;
    three();
  }
  void three() const {
    if (ram(0x0E74) & 3) return;
    if (++ram(0x0E76) == 3) ram(0x0E76) = 0;
    words(0x1032, 0x0FEC85, (uint8_t)(ram(0x0E76) * 8), 3);
    ram(0x1200) = 1;
  }
  // $F1FE's steps (absolute cells through DB in bank 0's mirror).
  static void gated_step() {
    if (!ram(0x0F04) || dp(0x5C) != 1) return;
    ram(0x0000) = ram(0x0009) & 0x80 ? 1 : 3;
    if (ram(0x0009) & ram(0x0000)) return;
    if (!++ram(0x0219)) ram(0x0078)++;
    ram(0x06FF)++;
  }
  // $FB49's steps.
  void four() const {
    const uint32_t x = (dp(0x09) & 0x18) >> 2;
    words(0x10CC, 0x0FFB29, x, 1);
    words(0x10CE, 0x0FFB31, x, 1);
    words(0x10D0, 0x0FFB39, x, 1);
    words(0x10DA, 0x0FFB41, x, 1);
    ram(0x1200)++;
  }
  void expect_three(uint8_t q, const std::string& what) const {
    for (int k = 0; k < 3; k++) EXPECT_EQ(ram16(0x1032 + 2 * k), rom16(0x0FEC85 + (uint8_t)(q * 8) + 2 * k)) << what;
  }
};

TEST_F(Colours, CyclingByTheCounter) {
  struct Case {
    uint8_t count, p, q;
    bool nine, three;
    uint8_t p_after, q_after;
  } cases[] = {
      {0x07, 0, 0, true, true, 1, 1},  {0x03, 0, 0, false, true, 0, 1}, {0xFF, 1, 2, true, true, 2, 0},
      {0x05, 0, 0, false, false, 0, 0}, {0x0F, 2, 1, true, true, 0, 2}, {0x0B, 2, 2, false, true, 2, 0},
      // Counts whose low bits are 1 or 2 alone, and 0 below bit 5, 6 or 7.
      {0x00, 0, 0, false, false, 0, 0}, {0x01, 0, 0, false, false, 0, 0}, {0x1F, 0, 0, true, true, 1, 1},
      {0x3F, 0, 0, true, true, 1, 1},   {0x7F, 0, 0, true, true, 1, 1},
  };
  for (const Case& c : cases) {
    enter();
    const std::string what = "count " + std::to_string(c.count);
    ram(0x0E74) = c.count;
    ram(0x0E75) = c.p;
    ram(0x0E76) = c.q;
    ram(0x1200) = 0x77;
    ram(0x0200) = 0x00;  // cycling on
    ram(0x0F26) = 0x00;  // no hand-over
    from_e26d();
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([this] { cycle(); });
    returned_pushed(fn_0F_ED35_M1X1(&g_cpu), what);
    ram_is(want, what);
    EXPECT_EQ(ram(0x0E74), (uint8_t)(c.count + 1)) << what;
    EXPECT_EQ(ram(0x0E75), c.p_after) << what;
    EXPECT_EQ(ram(0x0E76), c.q_after) << what;
    if (c.nine) expect_nine(c.p_after, what);
    if (c.three) expect_three(c.q_after, what);
    EXPECT_EQ(ram(0x1200), c.nine || c.three ? 1 : 0x77) << what;
    std::initializer_list<std::pair<uint32_t, uint32_t>> all = {{0x0E74, 0x0E76}, {0x100A, 0x100F}, {0x1026, 0x1037},
                                                                {0x1200, 0x1200}};
    EXPECT_TRUE(changed_outside(before, all).empty()) << what;
    if (!c.nine) {
      EXPECT_EQ(ram16(0x100A), w16(before, 0x100A)) << what;
    }
    if (!c.three) {
      EXPECT_EQ(ram16(0x1032), w16(before, 0x1032)) << what;
    }
  }
}

TEST_F(Colours, GateLeavesEverything) {
  ram(0x0200) = 1;
  ram(0x0E74) = 0x07;
  from_e26d();
  const std::vector<uint8_t> before = ram_now();
  returned_pushed(fn_0F_ED35_M1X1(&g_cpu), "gate");
  ram_is(before, "gate");
  EXPECT_TRUE(changed_outside(before, {}).empty());
}

// $0F26 set after a nine-colour step: dp $E4-$E6 for the interpreted code
// at $EDAC (here the harness-only pull and return); the three-colour step
// and the request of $EDB7 are not made.
TEST_F(Colours, HandOverAtEDAC) {
  for (uint8_t sel : {1, 4}) {
    enter();
    ram(0x0E74) = 0x07;
    ram(0x0E75) = 0x00;
    ram(0x0F26) = sel;
    ram(0x1200) = 0x77;
    ram(0x0200) = 0x00;
    from_e26d();
    const Ram before = ram_now();
    const Ram want = built([this] { cycle(); });
    returned_pushed(fn_0F_ED35_M1X1(&g_cpu), "hand-over");
    ram_is(want, "hand-over");
    expect_nine(1, "hand-over");
    EXPECT_EQ(ram16(0x00E4), rom16(0x0FEDAF + 2 * (sel - 1)));
    EXPECT_EQ(ram(0x00E6), 5);
    EXPECT_EQ(ram(0x0E76), before[0x0E76]);
    EXPECT_EQ(ram16(0x1032), w16(before, 0x1032));
    EXPECT_EQ(ram(0x1200), 0x77);
  }
}

// $EDB7 on its own: the request, then the three colours' step by the
// counter as it stands.
TEST_F(Colours, SecondHalfOnItsOwn) {
  for (uint8_t count : {0x04, 0x05}) {
    enter();
    ram(0x0E74) = count;
    ram(0x0E76) = 2;
    from_e26d();
    const Ram want = built([this] { second_half(); });
    returned_pushed(fn_0F_EDB7_M1X1(&g_cpu), "EDB7");
    ram_is(want, "EDB7");
    EXPECT_EQ(ram(0x1200), 1);
    EXPECT_EQ(ram(0x0E74), count);
    EXPECT_EQ(ram(0x0E76), count == 4 ? 0 : 2);
    if (count == 4) expect_three(0, "EDB7");
  }
}

// $ED35 runs into $EDB7 (a tail call): stopped there, $EDB7 called on the
// same state ends as the whole run.
TEST_F(Colours, ResumesAtTheSecondHalf) {
  ram(0x0E74) = 0x07;
  ram(0x0200) = ram(0x0F26) = 0x00;
  frame_kind = 3;
  frame_pushed = {0x3C};
  resumes_as_whole(fn_0F_ED35_M1X1, 0x0FEDB7, fn_0F_EDB7_M1X1, "$ED35 into $EDB7");
}

TEST_F(Colours, FrameGatedStep) {
  struct Case {
    uint8_t f04, d5c, c09;
    bool steps;
    uint8_t mask;  // $0000 after the call; 0x55 when untouched
  } cases[] = {
      {1, 1, 0x80, true, 1}, {1, 1, 0x81, false, 1}, {1, 1, 0x82, true, 1},  {1, 1, 0x04, true, 3},
      {1, 1, 0x06, false, 3}, {1, 1, 0x02, false, 3}, {0, 1, 0x04, false, 0x55}, {1, 2, 0x04, false, 0x55},
  };
  for (const Case& c : cases) {
    enter();
    frame_kind = 3;
    g_cpu.DB = 0x00;
    ram(0x0F04) = c.f04;
    dp(0x5C) = c.d5c;
    ram(0x0009) = c.c09;
    ram(0x0000) = 0x55;
    ram(0x0219) = 0xFF;
    dp(0x78) = 0x00;
    ram(0x06FF) = 0xFF;
    const Ram want = built(gated_step);
    returned(call(bank_0F_F1FE_M1X1));
    ram_is(want, "$F1FE");
    const std::string what = std::to_string(c.f04) + "/" + std::to_string(c.d5c) + "/" + std::to_string(c.c09);
    EXPECT_EQ(ram(0x0219), c.steps ? 0x00 : 0xFF) << what;
    EXPECT_EQ(dp(0x78), c.steps ? 0x01 : 0x00) << what;
    EXPECT_EQ(ram(0x06FF), c.steps ? 0x00 : 0xFF) << what;
    EXPECT_EQ(ram(0x0000), c.mask) << what;
    EXPECT_EQ(g_cpu.DB, 0x00) << what;
  }
}

TEST_F(Colours, FourColoursByThePhase) {
  for (uint8_t c09 : {0x00, 0x08, 0x17, 0x1F, 0xE7}) {
    enter();
    ram(0x1200) = 0xFF;
    dp(0x09) = c09;
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([this] { four(); });
    returned(call(fn_0F_FB49_M1X1));
    ram_is(want, "$FB49");
    const uint32_t x = (c09 & 0x18) >> 2;
    EXPECT_EQ(ram16(0x10CC), rom16(0x0FFB29 + x)) << (int)c09;
    EXPECT_EQ(ram16(0x10CE), rom16(0x0FFB31 + x)) << (int)c09;
    EXPECT_EQ(ram16(0x10D0), rom16(0x0FFB39 + x)) << (int)c09;
    EXPECT_EQ(ram16(0x10DA), rom16(0x0FFB41 + x)) << (int)c09;
    EXPECT_EQ(ram(0x1200), 0) << "$FF wraps to 0";
    EXPECT_EQ(g_cpu.X, x);
    EXPECT_EQ(g_cpu.DB, 0x0F);
    EXPECT_TRUE(changed_outside(before, {{0x10CC, 0x10D1}, {0x10DA, 0x10DB}, {0x1200, 0x1200}}).empty());
  }
}

class Trio : public Bank0f {
 protected:
  // Slot 2 at p pixels right of the scroll $1234.
  void arrange(int p, uint8_t on = 1, uint8_t sel = 2, uint8_t c09 = 0) {
    enter();
    g_cpu.DB = 0x0F;
    g_cpu.X = 2;
    set16(0x0042, 0x1234);
    const uint16_t c = (uint16_t)(0x1234 + p);
    ram(0x021A + 2) = (uint8_t)c;
    dp(0x79 + 2) = (uint8_t)(c >> 8);
    ram(0x0238 + 2) = 0x66;
    ram(0x070F) = on;
    ram(0x010F) = sel;
    ram(0x010D) = 0x44;
    dp(0x09) = c09;
    for (uint32_t a = 0x08F0; a < 0x08FC; a++) ram(a) = 0xEE;
    for (uint32_t a : {0x0CF0, 0x0CF4, 0x0CF8}) ram(a) = 0xEE;
  }
  // $FC40's steps for the slot in X.
  void trio() const {
    const uint8_t s = (uint8_t)g_cpu.X;
    const uint16_t p = (uint16_t)((ram(0x021A + s) | dp(0x79 + s) << 8) - (dp(0x42) | dp(0x43) << 8));
    const uint16_t at[] = {p, (uint16_t)(p + 4), (uint16_t)(p + 12)};
    for (int k = 0; k < 3; k++) {
      dp(0xE4 + 2 * k) = (uint8_t)at[k];
      dp(0xE5 + 2 * k) = (uint8_t)(at[k] >> 8);
    }
    if (at[2] >= 0x8000 && at[2] <= 0xFF7F) return;
    ram(0x08F0) = (uint8_t)p;
    ram(0x08F1) = ram(0x0238 + s);
    ram(0x08F3) = 0x2B;
    uint8_t f = (dp(0x09) & 0x18) >> 3;
    if (f == 3) f = 1;
    ram(0x08F2) = rom(0x0FFC3D + f);
    uint8_t x = s;
    if (ram(0x070F)) {
      x = (uint8_t)(ram(0x010F) << 1);
      ram(0x08F4) = (uint8_t)at[1];
      ram(0x08F8) = (uint8_t)at[2];
      ram(0x08F5) = ram(0x08F9) = ram(0x010D);
      ram(0x08F6) = rom(0x0FFC31 + x);
      ram(0x08FA) = rom(0x0FFC32 + x);
      ram(0x08F7) = 0x22;
      ram(0x08FB) = x < 4 ? 0x23 : 0x22;
    }
    ram(0x0CF0) = dp(0xE5) ? 3 : 2;
    ram(0x0CF4) = dp(0xE7) ? 1 : 0;
    dp(0xDD) = x < 4 ? 2 : 0;
    ram(0x0CF8) = (uint8_t)((dp(0xE9) ? 1 : 0) | dp(0xDD));
  }
};

TEST_F(Trio, DrawnInsideTheLimits) {
  struct Case {
    int p;
    bool drawn;
    uint8_t ex0, ex1, ex2;  // extra bytes, with $010F = 2 (no size select on the third)
  } cases[] = {
      {0x0010, true, 2, 0, 0},  {-140, true, 3, 1, 1},   {-141, false, 0, 0, 0}, {0x7FF3, true, 3, 1, 1},
      {0x7FF4, false, 0, 0, 0}, {0x00F0, true, 2, 0, 0}, {0x00F4, true, 2, 0, 1}, {0x00FC, true, 2, 1, 1},
      {-4, true, 3, 0, 0},
  };
  for (const Case& c : cases) {
    arrange(c.p);
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([this] { trio(); });
    returned(call(bank_0F_FC40_M1X1));
    ram_is(want, "p " + std::to_string(c.p));
    const std::string what = "p " + std::to_string(c.p);
    EXPECT_EQ(ram16(0x00E4), (uint16_t)c.p) << what;
    EXPECT_EQ(ram16(0x00E6), (uint16_t)(c.p + 4)) << what;
    EXPECT_EQ(ram16(0x00E8), (uint16_t)(c.p + 12)) << what;
    EXPECT_EQ(g_cpu.flag_m, 1) << what;
    EXPECT_EQ(g_cpu.flag_x, 1) << what;
    EXPECT_EQ(g_cpu.Y, 0xF0) << what;
    if (!c.drawn) {
      EXPECT_TRUE(changed_outside(before, {{0x00E4, 0x00E9}}).empty()) << what;
      continue;
    }
    EXPECT_EQ(ram(0x08F0), (uint8_t)c.p) << what;
    EXPECT_EQ(ram(0x08F1), 0x66) << what;
    EXPECT_EQ(ram(0x08F3), 0x2B) << what;
    EXPECT_EQ(ram(0x08F4), (uint8_t)(c.p + 4)) << what;
    EXPECT_EQ(ram(0x08F8), (uint8_t)(c.p + 12)) << what;
    EXPECT_EQ(ram(0x08F5), 0x44) << what;
    EXPECT_EQ(ram(0x08F9), 0x44) << what;
    EXPECT_EQ(ram(0x0CF0), c.ex0) << what;
    EXPECT_EQ(ram(0x0CF4), c.ex1) << what;
    EXPECT_EQ(ram(0x0CF8), c.ex2) << what;
  }
}

// The tile pair and the third sprite's attribute and size select by
// $010F (twice it below 4), the phase's tile (3 folded onto 1), and
// without $070F the slot number in its place.
TEST_F(Trio, TilesAttributesAndSizes) {
  struct Case {
    uint8_t on, sel, c09;
    uint8_t attr3, ex2, f;
  } cases[] = {
      {1, 1, 0x00, 0x23, 2, 0}, {1, 2, 0x08, 0x22, 0, 1}, {1, 0x80, 0x10, 0x23, 2, 2},
      {1, 0, 0x18, 0x23, 2, 1}, {1, 3, 0x1F, 0x22, 0, 1}, {0, 1, 0x00, 0xEE, 2, 0},
      // Every bit of dp $09 but the phase's two.
      {1, 1, 0xE7, 0x23, 2, 0},
  };
  for (const Case& c : cases) {
    arrange(0x20, c.on, c.sel, c.c09);
    const Ram want = built([this] { trio(); });
    returned(call(bank_0F_FC40_M1X1));
    ram_is(want, "$FC40");
    const std::string what = std::to_string(c.on) + "/" + std::to_string(c.sel) + "/" + std::to_string(c.c09);
    EXPECT_EQ(ram(0x08F2), rom(0x0FFC3D + c.f)) << what;
    const uint32_t x = (uint8_t)(c.sel << 1);
    if (c.on) {
      EXPECT_EQ(ram(0x08F6), rom(0x0FFC31 + x)) << what;
      EXPECT_EQ(ram(0x08FA), rom(0x0FFC32 + x)) << what;
      EXPECT_EQ(ram(0x08F7), 0x22) << what;
    } else {
      for (uint32_t a = 0x08F4; a < 0x08FC; a++) EXPECT_EQ(ram(a), 0xEE) << what;
    }
    EXPECT_EQ(ram(0x08FB), c.attr3) << what;
    EXPECT_EQ(ram(0x0CF0), 2) << what;
    EXPECT_EQ(ram(0x0CF4), 0) << what;
    EXPECT_EQ(ram(0x0CF8), c.ex2) << what;
    EXPECT_EQ(dp(0xDD), c.ex2) << what;
    EXPECT_EQ(g_cpu.X, c.on ? x : 2) << what;
  }
}

}  // namespace
