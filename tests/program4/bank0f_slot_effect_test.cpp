// Bank $0F's slot sprite in its two forms and the six-step effect, from
// the routines' descriptions: the extra-byte marking by the position, the
// effect's start, the two forms' entries, and the effect's steps with
// their timer. Each run is compared, work RAM whole, with a model of the
// routine's steps.
#include "bank0f_fixture.h"

uint32_t bank_0F_EABB_M1X1(CpuState* cpu);
uint32_t bank_0F_EACA_M1X1(CpuState* cpu);
uint32_t bank_0F_EAEC_M1X1(CpuState* cpu);

namespace {

class SlotEffect : public Bank0f {
 protected:
  static constexpr uint8_t kOwn = 0x40, kFx = 0x80;  // sprite offsets of the slot and the effect
  // Slot 1 in the form by dp $39 and $B1, the effect at step k with timer t.
  void arrange(uint8_t s39, uint8_t b1, uint8_t k, uint8_t t) {
    enter();
    g_cpu.X = 1;
    ram(0x0B62 + 1) = kOwn;
    ram(0x0B53) = kFx;
    dp(0x39 + 1) = s39;
    dp(0xB1 + 1) = b1;
    ram(0x0248 + 1) = 0x70;
    ram(0x03B3) = 0x90;
    dp(0x9E) = 6;
    set16(0x0E70, 0x0150);
    set16(0x0042, 0x0100);
    ram(0x0E6D) = 0x30;
    ram(0x0E6E) = t;
    ram(0x0E6F) = k;
  }
  // $EABB's steps.
  static void mark(uint8_t a, uint8_t y) {
    if (a >= 0xF8) ram(0x0C00 + y) = ram(0x0C04 + y) = 1;
  }
  // $EACA's steps for the slot in X.
  static void start() {
    const uint8_t x = (uint8_t)g_cpu.X;
    ram(0x0E6D) = (uint8_t)(ram(0x0248 + x) + 4);
    ram(0x0E70) = ram(0x022A + x);
    ram(0x0E71) = ram(0x0089 + x);
    ram(0x0E6E) = 6;
    ram(0x0E6F) = 0;
  }
  static void step_timer() {
    if (!--ram(0x0E6E)) {
      ram(0x0E6E) = 6;
      ram(0x0E6F)++;
    }
  }
  // $EAEC's steps for the slot in X.
  void slot_effect() const {
    const uint8_t x = (uint8_t)g_cpu.X;
    uint8_t y = ram(0x0B62 + x);
    if (dp(0x39 + x) >= 2) {
      if (!(dp(0x09) & 1)) ram(0x0248 + x)--;
      ram(0x0801 + y) = ram(0x0248 + x);
      ram(0x0800 + y) = ram(0x03B3);
      ram(0x0C00 + y) = 2;
      ram(0x0803 + y) = 0x23;
      ram(0x0802 + y) = 0x2E;
    } else if (dp(0xB1 + x) & 0x80) {
      ram(0x0801 + y) = ram(0x0248 + x);
      dp(0xE4) = (uint8_t)(ram(0x03B3) - 4);
      ram(0x0C00 + y) = dp(0xE4) < 0xF0 ? 2 : 3;
      ram(0x0800 + y) = dp(0xE4);
      ram(0x0802 + y) = rom(0x0FEAE8 + ((dp(0x09) >> 1) & 3));
      ram(0x0803 + y) = 0x28;
      return;
    }
    y = ram(0x0B53);
    set16(0x0E6B, (uint16_t)(ram16(0x0E70) - (dp(0x42) | dp(0x43) << 8)));
    const uint8_t k = ram(0x0E6F), h = ram(0x0E6B), v = ram(0x0E6D);
    if (k == 0) {
      ram(0x0801 + y) = v;
      mark(h, y);
      ram(0x0800 + y) = h;
      ram(0x0802 + y) = 0x26;
      ram(0x0803 + y) = 0x29;
      step_timer();
    } else if (k <= 5) {
      const uint8_t l = (uint8_t)(rom(0x0FEA81 + k) + h), r = (uint8_t)(rom(0x0FEA87 + k) + h);
      const uint8_t top = (uint8_t)(rom(0x0FEA8D + k) + v);
      ram(0x0800 + y) = ram(0x0804 + y) = l;
      mark(l, y);
      ram(0x0801 + y) = ram(0x0809 + y) = top;
      ram(0x0805 + y) = ram(0x080D + y) = (uint8_t)(top + 8);
      ram(0x0808 + y) = ram(0x080C + y) = r;
      mark(r, y);
      for (int i = 0; i < 4; i++) {
        ram(0x0802 + y + 4 * i) = rom(0x0FEA93 + 4 * (k - 1) + i);
        ram(0x0803 + y + 4 * i) = rom(0x0FEAA7 + 4 * (k - 1) + i);
      }
      dp(0x04) = 0xFF;
      step_timer();
    }
  }
};

TEST_F(SlotEffect, MarkingByThePosition) {
  struct Case {
    uint8_t a, before, after;
  } cases[] = {{0xF7, 0x00, 0x00}, {0xF7, 0x03, 0x03}, {0xF8, 0x00, 0x01}, {0xFF, 0x02, 0x01}, {0x00, 0x03, 0x03}};
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    g_cpu.A = c.a;
    g_cpu.X = 0x21;
    g_cpu.Y = 0x10;
    ram(0x0C10) = ram(0x0C14) = c.before;
    is_after(bank_0F_EABB_M1X1, [&c] { mark(c.a, 0x10); }, "$EABB");
    EXPECT_EQ(ram(0x0C10), c.after) << (int)c.a;
    EXPECT_EQ(ram(0x0C14), c.after) << (int)c.a;
    EXPECT_EQ(g_cpu.A & 0xFF, c.a);
    EXPECT_EQ(g_cpu.X, 0x21);
    EXPECT_EQ(g_cpu.Y, 0x10);
  }
}

TEST_F(SlotEffect, EffectStart) {
  g_cpu.X = 2;
  g_cpu.DB = 0x7E;
  ram(0x0248 + 2) = 0xFE;
  ram(0x022A + 2) = 0x34;
  ram(0x0089 + 2) = 0x12;
  g_cpu.D = 0x0100;
  dp(0x89 + 2) = 0x99;  // the high byte is read absolute, not from the direct page
  is_after(bank_0F_EACA_M1X1, start, "$EACA");
  EXPECT_EQ(ram(0x0E6D), 0x02);
  EXPECT_EQ(ram16(0x0E70), 0x1234);
  EXPECT_EQ(ram(0x0E6E), 6);
  EXPECT_EQ(ram(0x0E6F), 0);
}

TEST_F(SlotEffect, TheTwoForms) {
  struct Case {
    const char* what;
    uint8_t s39, b1, d09, x3b3;
    int form;  // 1, 2 or 0 (no slot sprite)
    uint8_t y, ex, tile_sel;
  } cases[] = {
      {"first, rising", 0x02, 0x00, 0x02, 0x90, 1, 0x6F, 2, 0},
      {"first, still", 0x05, 0x80, 0x03, 0xFC, 1, 0x70, 2, 0},
      {"second", 0x01, 0x80, 0x06, 0x90, 2, 0x70, 2, 3},
      {"second, dp $09's bits 3-7 set beside the two", 0x01, 0x80, 0xFD, 0x90, 2, 0x70, 2, 2},
      {"second, wraps", 0x00, 0xFF, 0x02, 0x02, 2, 0x70, 3, 1},
      {"second, from $F4", 0x01, 0x80, 0x00, 0xF4, 2, 0x70, 3, 0},
      {"second, below $F4", 0x01, 0x80, 0x00, 0xF3, 2, 0x70, 2, 0},
      {"none", 0x01, 0x7F, 0x00, 0x90, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    arrange(c.s39, c.b1, 7, 3);
    dp(0x09) = c.d09;
    ram(0x03B3) = c.x3b3;
    for (uint32_t a = 0; a < 4; a++) ram(0x0800 + kOwn + a) = 0xEE;
    ram(0x0C00 + kOwn) = 0xEE;
    is_after(bank_0F_EAEC_M1X1, [this] { slot_effect(); }, c.what);
    EXPECT_EQ(g_cpu.DB, 0x0F) << c.what;
    if (c.form == 0) {
      EXPECT_EQ(ram(0x0800 + kOwn + 1), 0xEE) << c.what;
      EXPECT_EQ(g_cpu.X, 1) << c.what;
      continue;
    }
    EXPECT_EQ(ram(0x0801 + kOwn), c.y) << c.what;
    EXPECT_EQ(ram(0x0248 + 1), c.y) << c.what;
    EXPECT_EQ(ram(0x0C00 + kOwn), c.ex) << c.what;
    if (c.form == 1) {
      EXPECT_EQ(ram(0x0800 + kOwn), c.x3b3) << c.what;
      EXPECT_EQ(ram(0x0802 + kOwn), 0x2E) << c.what;
      EXPECT_EQ(ram(0x0803 + kOwn), 0x23) << c.what;
      EXPECT_EQ(g_cpu.X, 1) << c.what;
    } else {
      EXPECT_EQ(ram(0x0800 + kOwn), (uint8_t)(c.x3b3 - 4)) << c.what;
      EXPECT_EQ(ram(0x0802 + kOwn), rom(0x0FEAE8 + c.tile_sel)) << c.what;
      EXPECT_EQ(ram(0x0803 + kOwn), 0x28) << c.what;
      EXPECT_EQ(g_cpu.X, 6) << c.what << ": X = dp $9E";
      EXPECT_EQ(ram(0x0E6E), 3) << c.what << ": the effect untouched";
    }
  }
}

TEST_F(SlotEffect, EffectSteps) {
  struct Case {
    uint8_t k, t;
    uint8_t k_after, t_after;
  } cases[] = {{0, 3, 0, 2}, {0, 1, 1, 6}, {1, 2, 1, 1}, {3, 1, 4, 6}, {5, 1, 6, 6}, {6, 4, 6, 4}, {9, 0, 9, 0}, {2, 0, 2, 0xFF}};
  for (const Case& c : cases) {
    arrange(0x01, 0x00, c.k, c.t);
    set16(0x0E70, 0x01F8);  // screen position $F8: the marking
    for (uint32_t a = 0x0800 + kFx; a < 0x0810 + kFx; a++) ram(a) = 0xEE;
    const Ram before = ram_now();
    is_after(bank_0F_EAEC_M1X1, [this] { slot_effect(); }, "$EAEC");
    const std::string what = "step " + std::to_string(c.k) + " timer " + std::to_string(c.t);
    EXPECT_EQ(ram(0x0E6F), c.k_after) << what;
    EXPECT_EQ(ram(0x0E6E), c.t_after) << what;
    EXPECT_EQ(g_cpu.X, 1) << what;
    if (c.k >= 6) {
      EXPECT_EQ(ram(0x0801 + kFx), 0xEE) << what << ": nothing drawn";
      continue;
    }
    EXPECT_EQ(ram16(0x0E6B), 0x00F8) << what;
    if (c.k == 0) {
      EXPECT_EQ(ram(0x0800 + kFx), 0xF8) << what;
      EXPECT_EQ(ram(0x0801 + kFx), 0x30) << what;
      EXPECT_EQ(ram(0x0802 + kFx), 0x26) << what;
      EXPECT_EQ(ram(0x0803 + kFx), 0x29) << what;
      EXPECT_EQ(ram(0x0C00 + kFx), 1) << what;
      EXPECT_EQ(ram(0x0804 + kFx), 0xEE) << what;
      continue;
    }
    const uint8_t l = (uint8_t)(rom(0x0FEA81 + c.k) + 0xF8), r = (uint8_t)(rom(0x0FEA87 + c.k) + 0xF8);
    const uint8_t top = (uint8_t)(rom(0x0FEA8D + c.k) + 0x30);
    EXPECT_EQ(ram(0x0800 + kFx), l) << what;
    EXPECT_EQ(ram(0x0804 + kFx), l) << what;
    EXPECT_EQ(ram(0x0808 + kFx), r) << what;
    EXPECT_EQ(ram(0x080C + kFx), r) << what;
    EXPECT_EQ(ram(0x0801 + kFx), top) << what;
    EXPECT_EQ(ram(0x0809 + kFx), top) << what;
    EXPECT_EQ(ram(0x0805 + kFx), (uint8_t)(top + 8)) << what;
    EXPECT_EQ(ram(0x080D + kFx), (uint8_t)(top + 8)) << what;
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(ram(0x0802 + kFx + 4 * i), rom(0x0FEA93 + 4 * (c.k - 1) + i)) << what << " " << i;
      EXPECT_EQ(ram(0x0803 + kFx + 4 * i), rom(0x0FEAA7 + 4 * (c.k - 1) + i)) << what << " " << i;
    }
    // Both markings land on the entries at Y and Y + 4, never Y + 8, Y + 12;
    // an entry not marked keeps its byte.
    const bool marked = l >= 0xF8 || r >= 0xF8;
    EXPECT_EQ(ram(0x0C00 + kFx), marked ? 1 : before[0x0C00 + kFx]) << what;
    EXPECT_EQ(ram(0x0C04 + kFx), marked ? 1 : before[0x0C04 + kFx]) << what;
    EXPECT_EQ(ram(0x0C08 + kFx), before[0x0C08 + kFx]) << what;
    EXPECT_EQ(ram(0x0C0C + kFx), before[0x0C0C + kFx]) << what;
  }
}

}  // namespace
