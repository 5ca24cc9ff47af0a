// Bank $0F's effect-slot sprite animation, from the routines' description:
// the eight entries of a slot by its frame (positions, attributes, tiles),
// the timer and frame steps with the slot freed past frame 8, and the two
// column routines. Each run is compared, work RAM whole, with a model of
// the routine's steps.
#include "bank0f_fixture.h"

uint32_t bank_0F_D116_M1X1(CpuState* cpu);
uint32_t bank_0F_D1A5_M1X1(CpuState* cpu);
uint32_t bank_0F_D1BB_M1X1(CpuState* cpu);

namespace {

class EffectSlots : public Bank0f {
 protected:
  // Slot 6 active with frame f, timer t, left column at $50; entries at
  // dp $E7; the object slot dp $9E.
  void arrange(uint8_t f, uint8_t t, uint8_t e7 = 0x40, uint8_t slot = 3) {
    enter();
    frame_kind = 2;
    g_cpu.X = 6;
    ram(0x0300 + 6) = 1;
    ram(0x030D + 6) = f;
    ram(0x031A + 6) = 0x50;
    ram(0x0327 + 6) = t;
    dp(0xE7) = e7;
    dp(0x9E) = slot;
  }
  // Entry k (0-3 the left column, 4-7 the right) of the slot at e7.
  static uint8_t field(uint8_t e7, int k, int b) { return ram(0x0900 + (uint8_t)(e7 + 4 * k) + b); }
  // $D1BB: one field of four entries from Y, Y on by 16.
  static void field4(uint8_t& y, uint8_t a) {
    for (int k = 0; k < 4; k++) ram(0x0900 + y + 4 * k) = a;
    y = (uint8_t)(y + 16);
  }
  // $D1A5: four vertical positions 8 apart from a.
  static void tops(uint8_t y, uint8_t a) {
    for (int k = 0; k < 4; k++) ram(0x0901 + y + 4 * k) = (uint8_t)(a + 8 * k);
  }
  // $D116's steps for the slot in X.
  void draw() const {
    const uint8_t x = (uint8_t)g_cpu.X;
    ram(0x02FC) = (uint8_t)(dp(0x9E) + 1);
    const uint8_t f = dp(0xE6) = ram(0x030D + x);
    dp(0xE4) = (uint8_t)(rom(0x0FD215 + f) + 0xA0);
    dp(0xE5) = (uint8_t)(rom(0x0FD216 + f) + 0xA0);
    uint8_t y = dp(0xE7);
    field4(y, ram(0x031A + x));
    field4(y, (uint8_t)(ram(0x031A + x) + 8));
    tops(dp(0xE7), dp(0xE4));
    tops((uint8_t)(dp(0xE7) + 16), dp(0xE5));
    y = (uint8_t)(dp(0xE7) + 3);
    field4(y, f < 4 ? 0x22 : 0x23);
    field4(y, f < 4 ? 0x22 : 0x23);
    y = dp(0xE7);
    for (uint8_t k = 0, t = (uint8_t)(f * 8); k < 8; k++, t++, y = (uint8_t)(y + 4)) ram(0x0902 + y) = rom(0x0FD1CD + t);
    dp(0xE8) = 0;
    if (--ram(0x0327 + x)) return;
    ram(0x0327 + x) = 3;
    if ((++ram(0x030D + x) & 0x0F) == 9) ram(0x0300 + x) = 0;
  }
};

TEST_F(EffectSlots, EightEntriesByTheFrame) {
  struct Case {
    uint8_t f, e7;
    uint8_t attr;
  } cases[] = {{0, 0x40, 0x22}, {3, 0x40, 0x22}, {4, 0x40, 0x23}, {8, 0x00, 0x23}, {0x21, 0x80, 0x23}, {5, 0xE0, 0x23}, {5, 0xF0, 0x23}};
  for (const Case& c : cases) {
    arrange(c.f, 2, c.e7);
    const Ram want = built([this] { draw(); });
    returned(call(bank_0F_D116_M1X1));
    ram_is(want, "$D116");
    const uint8_t top_l = (uint8_t)(rom(0x0FD215 + c.f) + 0xA0), top_r = (uint8_t)(rom(0x0FD216 + c.f) + 0xA0);
    for (int k = 0; k < 8; k++) {
      const std::string what = std::to_string(c.f) + " entry " + std::to_string(k);
      // The right column's offset is e7 + 16, wrapping in the page.
      EXPECT_EQ(field(c.e7, k, 0), k < 4 ? 0x50 : 0x58) << what;
      EXPECT_EQ(field(c.e7, k, 1), (uint8_t)((k < 4 ? top_l : top_r) + 8 * (k & 3))) << what;
      EXPECT_EQ(field(c.e7, k, 2), rom(0x0FD1CD + (uint8_t)(8 * c.f) + k)) << what;
      EXPECT_EQ(field(c.e7, k, 3), c.attr) << what;
    }
    EXPECT_EQ(ram(0x02FC), 4);
    EXPECT_EQ(g_cpu.X, 6);
    EXPECT_EQ(dp(0xE4), top_l);
    EXPECT_EQ(dp(0xE5), top_r);
    EXPECT_EQ(dp(0xE6), c.f);
    EXPECT_EQ(dp(0xE8), 0);
  }
}

// The timer counts down; at 0 the frame steps and the timer is 3 again;
// the slot is freed when the frame's low four bits become 9.
TEST_F(EffectSlots, TimerFrameAndTheEnd) {
  struct Case {
    uint8_t f, t;
    uint8_t f_after, t_after, active;
  } cases[] = {{0, 2, 0, 1, 1}, {0, 1, 1, 3, 1}, {7, 1, 8, 3, 1}, {8, 1, 9, 3, 0}, {8, 2, 8, 1, 1},
               {0x0F, 1, 0x10, 3, 1}, {0x18, 1, 0x19, 3, 0}, {3, 0, 3, 0xFF, 1},
               // Frames one bit off 9 in the low nibble, and 9 below bits 5-7.
               {0x0A, 1, 0x0B, 3, 1}, {0x0C, 1, 0x0D, 3, 1}, {0xE8, 1, 0xE9, 3, 0}};
  for (const Case& c : cases) {
    arrange(c.f, c.t);
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([this] { draw(); });
    returned(call(bank_0F_D116_M1X1));
    ram_is(want, "$D116");
    EXPECT_EQ(ram(0x030D + 6), c.f_after) << (int)c.f << " " << (int)c.t;
    EXPECT_EQ(ram(0x0327 + 6), c.t_after) << (int)c.f << " " << (int)c.t;
    EXPECT_EQ(ram(0x0300 + 6), c.active) << (int)c.f << " " << (int)c.t;
    EXPECT_TRUE(changed_outside(before, {{0x0940, 0x095F}, {0x02FC, 0x02FC}, {0x00E4, 0x00E8}, {0x0300 + 6, 0x0300 + 6},
                                         {0x030D + 6, 0x030D + 6}, {0x0327 + 6, 0x0327 + 6}})
                    .empty());
  }
}

TEST_F(EffectSlots, CandidateSlotWrapsToNone) {
  arrange(0, 2, 0x40, 0xFF);
  const Ram want = built([this] { draw(); });
  returned(call(bank_0F_D116_M1X1));
  ram_is(want, "$D116");
  EXPECT_EQ(ram(0x02FC), 0);
}

TEST_F(EffectSlots, ColumnRoutines) {
  frame_kind = 2;
  // Four positions 8 apart from A, wrapping; Y kept, A the last.
  g_cpu.A = 0xF0;
  g_cpu.Y = 0x20;
  const Ram want = built([] { tops(0x20, 0xF0); });
  returned(call(bank_0F_D1A5_M1X1));
  ram_is(want, "$D1A5");
  EXPECT_EQ(ram(0x0921), 0xF0);
  EXPECT_EQ(ram(0x0925), 0xF8);
  EXPECT_EQ(ram(0x0929), 0x00);
  EXPECT_EQ(ram(0x092D), 0x08);
  EXPECT_EQ(g_cpu.Y, 0x20);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x08);
  // One field of four entries, Y on by 16 with the 8-bit wrap.
  g_cpu.A = 0x6B;
  g_cpu.Y = 0xF0;
  const Ram want2 = built([] {
    uint8_t y = 0xF0;
    field4(y, 0x6B);
  });
  returned(call(bank_0F_D1BB_M1X1));
  ram_is(want2, "$D1BB");
  for (int k = 0; k < 4; k++) EXPECT_EQ(ram(0x09F0 + 4 * k), 0x6B) << k;
  EXPECT_EQ(g_cpu.Y, 0x00);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
}

}  // namespace
