// Bank $0F's six-entry figure drawing, from the routine's description: the
// entries' positions, the tile row by the phase counter and the timer, the
// two facings, the columns' bit 8, the slot cleared far left of the
// scroll, the timed action and the vertical mirroring. Each run is
// compared, work RAM whole, with a model of the routine's steps, its three
// callees entered directly.
#include "bank0f_fixture.h"

uint32_t bank_0F_D73D_M1X1(CpuState* cpu);
uint32_t bank_0F_D6D0_M1X1(CpuState* cpu);
uint32_t bank_0F_D399_M1X1(CpuState* cpu);
uint32_t bank_0F_D0BB_M1X1(CpuState* cpu);

namespace {

class Figure : public Bank0f {
 protected:
  static constexpr uint8_t kSlot = 1, kOff = 0x40, kX0 = 0x50, kY0 = 0x60;
  // Slot 1 at its block $0940, the object at ($50, $60) on the screen, the
  // slot's coordinate w pixels from the scroll $0300.
  void arrange(int w, uint8_t facing = 1, bool mirror = false) {
    enter();
    g_cpu.X = kSlot;
    ram(0x0B46 + kSlot) = kOff;
    ram(0x03AE) = kX0;
    ram(0x03B9) = kY0;
    ram(0x0792 + kSlot) = 1;
    ram(0x0283) = mirror ? 0 : 1;
    dp(0x47 + kSlot) = facing;
    set16(0x0042, 0x0300);
    const uint16_t c = (uint16_t)(0x0300 + w);
    ram(0x021A + kSlot) = (uint8_t)c;
    dp(0x79 + kSlot) = (uint8_t)(c >> 8);
    dp(0x10 + kSlot) = dp(0x29 + kSlot) = dp(0x1C + kSlot) = 0x77;
    figure_alone();
  }
  static uint8_t entry(int n, int b) { return ram(0x0900 + kOff + 4 * n + b); }
  static uint8_t extra(int n) { return ram(0x0D00 + kOff + 4 * n); }
  uint8_t row_of(uint8_t f) const { return rom(0x0FD65C + f); }
  // The routine's steps for the slot in X.
  void figure() const {
    const uint8_t s = (uint8_t)g_cpu.X;
    g_cpu.DB = 0x0F;
    if (ram(0x03CB)) enter_near(bank_0F_D6D0_M1X1);
    uint8_t f;
    if (ram(0x0F4C)) {
      f = ram(0x014B);
      if (f == 8) f = rom(0x0FD666 + ((ram(0x0F4C) >> 2) & 1));
    } else {
      if (!ram(0x0792 + s)) ram(0x014B) = 0;
      f = ram(0x014B) >> 3;
    }
    const uint8_t row = ram(0x014C) = row_of(f);
    const uint32_t e = 0x0900 + ram(0x0B46 + s), x = 0x0D00 + ram(0x0B46 + s);
    const uint8_t x0 = ram(0x03AE), y0 = ram(0x03B9), y1 = (uint8_t)(y0 + 0x10), y2 = (uint8_t)(y1 - 0x18);
    const uint8_t xs[6] = {x0, x0, (uint8_t)(x0 + 8), (uint8_t)(x0 + 0x10), (uint8_t)(x0 + 0x10), (uint8_t)(x0 + 0x10)};
    const uint8_t ys[6] = {y0, y1, y2, y0, y1, y2};
    const uint8_t facing = dp(0xDE) = dp(0x47 + s);
    dp(0x9E) = s;
    uint8_t t = (uint8_t)(6 * row), end = (uint8_t)(t + 6);
    if (facing != 1) {
      end = (uint8_t)(end + 0x2A);
      t = (uint8_t)(end - 6);
    }
    dp(0xDD) = end;
    for (int n = 0; n < 6; n++) {
      ram(e + 4 * n) = xs[n];
      ram(e + 4 * n + 1) = ys[n];
      ram(e + 4 * n + 2) = rom(0x0FD608 + (uint8_t)(t + n));
      ram(e + 4 * n + 3) = facing == 1 ? 0x21 : 0x61;
      ram(x + 4 * n) = n == 2 || n == 5 ? 0 : 2;
    }
    const uint16_t w = (uint16_t)((ram(0x021A + s) | dp(0x79 + s) << 8) - (dp(0x42) | dp(0x43) << 8));
    for (auto [at, v] : {std::pair<uint8_t, uint16_t>{0xE4, w}, {0xE6, w + 8}, {0xE8, w + 16}, {0xE2, w + 0x40}}) {
      dp(at) = (uint8_t)v;
      dp(at + 1) = (uint8_t)(v >> 8);
    }
    if (dp(0xE3) == 0xFF) dp(0x10 + s) = dp(0x29 + s) = dp(0x1C + s) = 0;
    if (dp(0xE5)) ram(x) = ram(x + 4) = 3;
    if (dp(0xE7)) ram(x + 8) = 1;
    if (dp(0xE9)) ram(x + 12) = ram(x + 16) = ram(x + 20) = 1;
    if (!ram(0x0F4C)) {
      if (++ram(0x014B) >= 0x30) ram(0x014B) = 0;
    } else if (!--ram(0x0F4C)) {
      if (ram(0x014B) == 6) {
        ram(0x014B) = 7;
        ram(0x0F4C) = 0x28;
        ram(0x1600) = 0x3A;
        enter_near(bank_0F_D399_M1X1);
      } else {
        ram(0x014B) = 0;
      }
    }
    if (!ram(0x0283)) {
      for (int n = 0; n < 6; n++) ram(e + 4 * n + 3) |= 0x80;
      const uint8_t v[3] = {(uint8_t)(ram(e + 1) + 8), (uint8_t)(ram(e + 5) - 0x18), (uint8_t)(ram(e + 9) + 0x20)};
      for (int n = 0; n < 6; n++) ram(e + 4 * n + 1) = v[n % 3];
    }
    g_cpu.X = s;
    g_cpu.Y = ram(0x0B46 + s);
    enter_near(bank_0F_D0BB_M1X1);
  }
  void drawn(const std::string& what) {
    const Ram want = built([this] { figure(); });
    returned(call(bank_0F_D73D_M1X1));
    ram_is(want, what);
  }
};

TEST_F(Figure, PositionsFacingsAndTiles) {
  struct Case {
    uint8_t facing, attr, rows_on;
  } cases[] = {{1, 0x21, 0}, {0, 0x61, 7}, {2, 0x61, 7}, {0x81, 0x61, 7}};
  const uint8_t xs[6] = {kX0, kX0, kX0 + 8, kX0 + 0x10, kX0 + 0x10, kX0 + 0x10};
  const uint8_t ys[6] = {kY0, kY0 + 0x10, kY0 - 8, kY0, kY0 + 0x10, kY0 - 8};
  for (const Case& c : cases) {
    arrange(0x20, c.facing);
    ram(0x014B) = 0x10;  // frame index 2
    drawn("$D73D");
    const uint8_t row = row_of(2);
    EXPECT_EQ(ram(0x014C), row);
    for (int n = 0; n < 6; n++) {
      const std::string what = "facing " + std::to_string(c.facing) + " entry " + std::to_string(n);
      EXPECT_EQ(entry(n, 0), xs[n]) << what;
      EXPECT_EQ(entry(n, 1), ys[n]) << what;
      EXPECT_EQ(entry(n, 2), rom(0x0FD608 + 6 * (row + c.rows_on) + n)) << what;
      EXPECT_EQ(entry(n, 3), c.attr) << what;
      EXPECT_EQ(extra(n), n == 2 || n == 5 ? 0 : 2) << what;
    }
    EXPECT_EQ(dp(0x9E), kSlot);
    EXPECT_EQ(dp(0xDE), c.facing);
    EXPECT_EQ(g_cpu.X, kSlot);
    EXPECT_EQ(g_cpu.Y, kOff);
    EXPECT_EQ(g_cpu.DB, 0x0F);
  }
}

// The running cycle: eight calls per frame index 0-5, the counter back
// where it started after 48; with $0792 + X at 0 it stands at 1.
TEST_F(Figure, PhaseCounterCycle) {
  arrange(0x20);
  ram(0x014B) = 0;
  for (int k = 0; k < 48; k++) {
    drawn("$D73D");
    EXPECT_EQ(ram(0x014C), row_of((uint8_t)(k / 8))) << k;
    EXPECT_EQ(ram(0x014B), (k + 1) % 48) << k;
  }
  ram(0x0792 + kSlot) = 0;
  ram(0x014B) = 0x2F;
  drawn("$D73D");
  EXPECT_EQ(ram(0x014C), row_of(0));
  EXPECT_EQ(ram(0x014B), 1);
}

// The timer: the phase stands as the frame index (phase 8 by bit 2 of the
// timer), falls by one a call; phase 6 at expiry starts phase 7 with the
// sound and the slot set-up of $D399, another phase returns to 0.
TEST_F(Figure, TimedPhases) {
  struct Case {
    uint8_t phase, timer;
    uint8_t frame;  // the frame index drawn
    uint8_t phase_after, timer_after, sound;
  } cases[] = {
      {6, 1, 6, 7, 0x28, 0x3A}, {7, 1, 7, 0, 0, 0},    {6, 5, 6, 6, 4, 0},  {8, 3, 0xFF, 8, 2, 0},
      {8, 4, 0xFE, 8, 3, 0},    {8, 1, 0xFF, 0, 0, 0}, {0x20, 2, 0x20, 0x20, 1, 0},
      // Bit 2 alone picks the byte, with bits 3-7 of the timer set.
      {8, 0xFC, 0xFE, 8, 0xFB, 0}, {8, 0xF8, 0xFF, 8, 0xF7, 0},
  };
  for (const Case& c : cases) {
    arrange(0x20);
    ram(0x014B) = c.phase;
    ram(0x0F4C) = c.timer;
    ram(0x0368) = 2;  // $D399's source and target slots
    ram(0x0F4E) = 3;
    ram(0x021A + 2) = 0x40;
    const Ram before = ram_now();
    drawn("$D73D");
    // 0xFF / 0xFE: the two phase-8 bytes at $D666, by bit 2 of the timer.
    const uint8_t f = c.frame == 0xFF ? rom(0x0FD666) : c.frame == 0xFE ? rom(0x0FD667) : c.frame;
    const std::string what = std::to_string(c.phase) + "/" + std::to_string(c.timer);
    EXPECT_EQ(ram(0x014C), rom(0x0FD65C + f)) << what;
    EXPECT_EQ(ram(0x014B), c.phase_after) << what;
    EXPECT_EQ(ram(0x0F4C), c.timer_after) << what;
    EXPECT_EQ(ram(0x1600), c.sound ? c.sound : before[0x1600]) << what;
    // $D399 placed slot 3 14 pixels left of slot 2 and started it.
    EXPECT_EQ(ram(0x021A + 3), c.sound ? 0x32 : before[0x021A + 3]) << what;
    EXPECT_EQ(dp(0xBC + 3), c.sound ? 1 : before[0xBC + 3]) << what;
  }
}

// Three bytes of the slot cleared when w + $40 lies in -256..-1; the
// columns' bit 8 by the high bytes of w, w + 8 and w + 16 (entries 3 and
// 4 lose their size select).
TEST_F(Figure, FarLeftAndColumnBits) {
  struct Case {
    int w;
    bool cleared;
    uint8_t ex[6];
  } cases[] = {
      {0x20, false, {2, 2, 0, 2, 2, 0}},   {-70, true, {3, 3, 1, 1, 1, 1}},  {-64, false, {3, 3, 1, 1, 1, 1}},
      {-320, true, {3, 3, 1, 1, 1, 1}},    {-321, false, {3, 3, 1, 1, 1, 1}}, {-8, false, {3, 3, 0, 2, 2, 0}},
      {-12, false, {3, 3, 1, 2, 2, 0}},    {0xF0, false, {2, 2, 0, 1, 1, 1}}, {0xF8, false, {2, 2, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    arrange(c.w);
    drawn("$D73D");
    const std::string what = "w " + std::to_string(c.w);
    for (int n = 0; n < 6; n++) EXPECT_EQ(extra(n), c.ex[n]) << what << " entry " << n;
    for (uint8_t b : {0x10, 0x29, 0x1C}) EXPECT_EQ(dp(b + kSlot), c.cleared ? 0 : 0x77) << what;
    EXPECT_EQ(ram16(0x00E4), (uint16_t)c.w) << what;
    EXPECT_EQ(ram16(0x00E2), (uint16_t)(c.w + 0x40)) << what;
  }
}

// Mirroring with $0283 at 0: bit 7 set on all six attributes and the
// vertical positions rewritten.
TEST_F(Figure, VerticalMirroring) {
  // Both facings' attributes ($61 and $21) take bit 7.
  for (uint8_t facing : {0, 1}) {
    arrange(0x20, facing, true);
    drawn("$D73D");
    const uint8_t ys[6] = {kY0 + 8, kY0 - 8, kY0 + 0x18, kY0 + 8, kY0 - 8, kY0 + 0x18};
    for (int n = 0; n < 6; n++) {
      EXPECT_EQ(entry(n, 1), ys[n]) << n;
      EXPECT_EQ(entry(n, 3), facing ? 0xA1 : 0xE1) << n;
    }
    EXPECT_EQ(g_cpu.X, kSlot);
    EXPECT_EQ(g_cpu.Y, kOff);
  }
}

// $03CB set: one step of $D6D0's sequence first; the effect slots drawn
// by $D0BB at the end.
TEST_F(Figure, SequenceAndEffectSlots) {
  arrange(0x20);
  ram(0x03CB) = 1;
  ram(0x03CA) = 0x10;
  ram(0x0300 + 4) = 1;  // effect slot 4
  ram(0x0327 + 4) = 2;
  drawn("$D73D");
  EXPECT_EQ(ram(0x03CA), 0x11);
  EXPECT_EQ(ram(0x03CB), 1);
  EXPECT_EQ(ram(0x0327 + 4), 1) << "effect slot 4 drawn";
  ram(0x03CA) = 0x33;
  drawn("$D73D");
  EXPECT_EQ(ram(0x03CB), 0) << "the sequence ends";
}

}  // namespace
