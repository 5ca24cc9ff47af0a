// Bank $0F's countdown step, colour fade and slot set-up, from the
// routines' description: the three phases of the step with their answers,
// the whole countdown's outputs, the fade of the sixteen colours against a
// model, and the slot set up from another. Each run is compared, work RAM
// whole, with a model of the routine's steps.
#include <random>
#include <string>

#include "bank0f_fixture.h"

uint32_t bank_0F_D2CD_M1X1(CpuState* cpu);
uint32_t bank_0F_D354_M1X1(CpuState* cpu);
uint32_t bank_0F_D399_M1X1(CpuState* cpu);

namespace {

// The fade against a model written from the steps: each non-zero 5-bit
// field one lower, bit 15 kept.
uint16_t faded(uint16_t w) {
  if (w & 0x7C00) w = (uint16_t)(w - 0x0400);
  if (w & 0x03E0) w = (uint16_t)(w - 0x0020);
  if (w & 0x001F) w = (uint16_t)(w - 1);
  return w;
}

class Countdown : public Bank0f {
 protected:
  // $D354's steps: dp $E4 keeps the last word.
  static void fade() {
    for (uint32_t k = 0x11E0; k < 0x1200; k += 2) {
      set16(k, faded(ram16(k)));
      dp(0xE4) = ram(k);
      dp(0xE5) = ram(k + 1);
    }
    ram(0x1200)++;
  }
  // $D2CD's steps.
  static void sequence() {
    if (ram(0x03FA)) {
      dp(0xE4) = ram(0x0219);
      dp(0xE5) = ram(0x0078);
      ram(0x02FE) = 0;
      if ((uint16_t)(ram16(0x02FD) + ram16(0x03CC)) >= (uint16_t)(dp(0xE4) | dp(0xE5) << 8)) return;
      ram(0x03FA) = 0;
      ram(0x02F7) = ram(0x03CF) = 0x34;
    }
    if (ram(0x03CF)) {
      ram(0x03CE) = (uint8_t)((ram(0x03CF) >= 0x28 ? 0xF8 : 0xF0) - (ram(0x0754) ? 0x10 : 0));
      ram(0x03CF)--;
      dp(0x5D) = ram(0x0705) = 0;
      return;
    }
    ram(0x0723) = ram(0x0254) = 1;
    fade();
    ram(0x03CE) = 0;
    if (ram(0x03FB))
      ram(0x03FB)--;
    else if (!ram(0x0746))
      ram(0x0746) = 1;
  }
  // Not waiting for the coordinate, the upper outputs.
  void arrange() {
    enter();
    g_cpu.DB = 0x00;
    for (int k = 0; k < 16; k++) set16(0x11E0 + 2 * k, 0x7FFF);
    ram(0x03FA) = 0;
    ram(0x0754) = 0;
  }
  // One step: the answer in A must match the zero flag.
  int step() {
    const Ram want = built(sequence);
    returned(call(bank_0F_D2CD_M1X1));
    ram_is(want, "$D2CD");
    EXPECT_EQ(g_cpu.flag_z, (g_cpu.A & 0xFF) == 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    return g_cpu.A & 0xFF;
  }
};

// Waiting while the coordinate is at or below the threshold word plus the
// zero-extended byte; past it the same call starts the countdown.
TEST_F(Countdown, WaitsForTheCoordinate) {
  struct Case {
    uint16_t coord, base;
    uint8_t add;
    bool waits;
  } cases[] = {{0x0150, 0x0100, 0x50, true}, {0x0151, 0x0100, 0x50, false}, {0x0100, 0x00F0, 0xFF, true},
               {0x0200, 0x00F0, 0xFF, false}, {0x0000, 0x0000, 0x00, true}};
  for (const Case& c : cases) {
    arrange();
    ram(0x03FA) = 1;
    ram(0x0219) = (uint8_t)c.coord;
    ram(0x0078) = (uint8_t)(c.coord >> 8);
    set16(0x03CC, c.base);
    ram(0x02FD) = c.add;
    ram(0x02FE) = 0x77;
    const uint8_t count = ram(0x03CF);
    const int a = step();
    EXPECT_EQ(ram(0x02FE), 0);
    if (c.waits) {
      EXPECT_EQ(a, 1);
      EXPECT_EQ(ram(0x03FA), 1);
      EXPECT_EQ(ram(0x03CF), count);
    } else {
      EXPECT_EQ(a, 0) << std::hex << c.coord;
      EXPECT_EQ(ram(0x03FA), 0);
      EXPECT_EQ(ram(0x02F7), 0x34);
      EXPECT_EQ(ram(0x03CF), 0x33) << "the first countdown call ran";
      EXPECT_EQ(ram(0x03CE), 0xF8);
    }
  }
}

// The countdown from $34: 13 calls give $F8, 39 give $F0 (each $10 lower
// with $0754 set), every one answers 0 and clears dp $5D and $0705.
TEST_F(Countdown, CountdownOutputs) {
  for (uint8_t lower : {0, 1}) {
    arrange();
    ram(0x03CF) = 0x34;
    ram(0x0754) = lower;
    const uint8_t v723 = ram(0x0723);
    int high = 0, low = 0;
    for (int n = 0; n < 0x34; n++) {
      dp(0x5D) = 0x11;
      ram(0x0705) = 0x22;
      EXPECT_EQ(step(), 0);
      EXPECT_EQ(dp(0x5D), 0);
      EXPECT_EQ(ram(0x0705), 0);
      if (ram(0x03CE) == (lower ? 0xE8 : 0xF8)) high++;
      if (ram(0x03CE) == (lower ? 0xE0 : 0xF0)) low++;
      EXPECT_EQ(ram(0x11E0), 0xFF) << "no fade during the countdown";
    }
    EXPECT_EQ(high, 13);
    EXPECT_EQ(low, 39);
    EXPECT_EQ(ram(0x03CF), 0);
    EXPECT_EQ(ram(0x0723), v723);
  }
}

// After the countdown: a fade step per call, A = 1 while fade calls are
// left; then A = 0 and the latch raised from 0 to 1 only.
TEST_F(Countdown, FadePhaseAndTheLatch) {
  struct Case {
    uint8_t left, latch;
    int answer;
    uint8_t left_after, latch_after;
  } cases[] = {{2, 0, 1, 1, 0}, {1, 0, 1, 0, 0}, {0, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 5, 0, 0, 5}};
  for (const Case& c : cases) {
    arrange();
    ram(0x03CF) = 0;  // the countdown over
    ram(0x03FB) = c.left;
    ram(0x0746) = c.latch;
    ram(0x03CE) = 0xF0;
    ram(0x1200) = 0x41;
    EXPECT_EQ(step(), c.answer);
    EXPECT_EQ(ram(0x03FB), c.left_after);
    EXPECT_EQ(ram(0x0746), c.latch_after);
    EXPECT_EQ(ram(0x03CE), 0);
    EXPECT_EQ(ram(0x0723), 1);
    EXPECT_EQ(ram(0x0254), 1);
    EXPECT_EQ(ram(0x1200), 0x42);
    EXPECT_EQ(ram16(0x11E0), 0x7BDE);
  }
}

TEST_F(Countdown, FadeStepAsTheModel) {
  frame_kind = 2;
  const uint16_t named[] = {0x7FFF, 0x0000, 0x8000, 0x0421, 0xFC00, 0x03E0, 0x001F, 0x8421};
  const uint16_t want[] = {0x7BDE, 0x0000, 0x8000, 0x0000, 0xF800, 0x03C0, 0x001E, 0x8000};
  // A last round's first three: a field whose only bit is one its mask
  // keeps (green 4, red 2), and red 0 beside green's lowest bit after its
  // step.
  const uint16_t single[] = {0x0080, 0x0002, 0x0040};
  const uint16_t single_want[] = {0x0060, 0x0001, 0x0020};
  std::mt19937 rng(0x0FD354);
  for (int round = 0; round < 5; round++) {
    arrange();
    uint16_t w[16];
    for (int k = 0; k < 16; k++) {
      w[k] = round == 0 && k < 8 ? named[k] : round == 4 && k < 3 ? single[k] : (uint16_t)rng();
      set16(0x11E0 + 2 * k, w[k]);
    }
    const std::vector<uint8_t> before = ram_now();
    const Ram model = built(fade);
    returned(call(bank_0F_D354_M1X1));
    ram_is(model, "$D354");
    for (int k = 0; k < 16; k++) {
      EXPECT_EQ(ram16(0x11E0 + 2 * k), faded(w[k])) << round << " " << k;
      if (round == 0 && k < 8) {
        EXPECT_EQ(ram16(0x11E0 + 2 * k), want[k]) << k;
      }
      if (round == 4 && k < 3) {
        EXPECT_EQ(ram16(0x11E0 + 2 * k), single_want[k]) << k;
      }
    }
    EXPECT_EQ(ram(0x1200), (uint8_t)(before[0x1200] + 1));
    EXPECT_EQ(g_cpu.X, 0x20);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_TRUE(changed_outside(before, {{0x11E0, 0x1200}, {0x00E4, 0x00E5}}).empty());
  }
}

class SlotSetUp : public Bank0f {
 protected:
  // $D399's steps.
  void set_up() const {
    const uint8_t y = ram(0x0368), x = ram(0x0F4E);
    ram(0x021A + x) = (uint8_t)(ram(0x021A + y) - 0x0E);
    dp(0x79 + x) = ram(0x0079 + y);
    ram(0x0238 + x) = (uint8_t)(ram(0x0238 + y) + 8);
    const uint8_t sel = ram(0x041D + x) = ram(0x07B7 + x) & 3;
    ram(0x043D + x) = rom(0x0FD397 + (rom(0x0FD393 + sel) >= ram(0x0238 + x) ? 1 : 0));
    ram(0x06CB) = 0;
    ram(0x0490 + x) = 8;
    dp(0xBC + x) = dp(0x10 + x) = 1;
    ram(0x0402 + x) = dp(0x29 + x) = 0;
  }
};

TEST_F(SlotSetUp, TargetFromTheSource) {
  struct Case {
    uint8_t low, high, ypos, sel;
    uint8_t low_after;
    int pick;
  } cases[] = {
      {0x80, 0x01, 0x30, 0, 0x72, 1},  // limit $40 at or above $38
      {0x05, 0x01, 0x39, 0, 0xF7, 0},  // the borrow stays out of the high byte; $40 below $41
      {0x0E, 0x00, 0x18, 1, 0x00, 1},  // limit $20 equal to the new $20
      {0x20, 0xFF, 0x19, 1, 0x12, 0},  // $20 below $21
      {0x40, 0x02, 0xF8, 6, 0x32, 1},  // the selector's low bits: limit $60 above $00 after the wrap
      {0x80, 0x01, 0x30, 0xF8, 0x72, 1},  // its high bits alone: selector 0
  };
  for (const Case& c : cases) {
    enter();
    g_cpu.X = 0x11;
    g_cpu.Y = 0x22;
    ram(0x0368) = 2;
    ram(0x0F4E) = 1;
    ram(0x021A + 2) = c.low;
    ram(0x0079 + 2) = c.high;
    ram(0x0238 + 2) = c.ypos;
    ram(0x07B7 + 1) = c.sel;
    ram(0x06CB) = 0x33;
    const std::vector<uint8_t> before = ram_now();
    frame_kind = 2;
    const Ram want = built([this] { set_up(); });
    returned(call(bank_0F_D399_M1X1));
    ram_is(want, "$D399");
    const std::string what = std::to_string(&c - cases);
    const uint8_t y_after = (uint8_t)(c.ypos + 8);
    EXPECT_EQ(ram(0x021A + 1), c.low_after) << what;
    EXPECT_EQ(dp(0x79 + 1), c.high) << what;
    EXPECT_EQ(ram(0x0238 + 1), y_after) << what;
    EXPECT_EQ(ram(0x041D + 1), c.sel & 3) << what;
    EXPECT_EQ(rom(0x0FD393 + (c.sel & 3)) >= y_after, c.pick == 1) << what << ": the case's limit";
    EXPECT_EQ(ram(0x043D + 1), rom(0x0FD397 + c.pick)) << what;
    EXPECT_EQ(ram(0x0490 + 1), 8);
    EXPECT_EQ(dp(0xBC + 1), 1);
    EXPECT_EQ(dp(0x10 + 1), 1);
    EXPECT_EQ(ram(0x0402 + 1), 0);
    EXPECT_EQ(dp(0x29 + 1), 0);
    EXPECT_EQ(ram(0x06CB), 0);
    EXPECT_TRUE(changed_outside(before, {{0x021B, 0x021B}, {0x007A, 0x007A}, {0x0239, 0x0239}, {0x041E, 0x041E},
                                         {0x043E, 0x043E}, {0x0491, 0x0491}, {0x00BD, 0x00BD}, {0x0011, 0x0011},
                                         {0x0403, 0x0403}, {0x002A, 0x002A}, {0x06CB, 0x06CB}})
                    .empty())
        << what;
    EXPECT_EQ(g_cpu.X, 0x11);
    EXPECT_EQ(g_cpu.Y, 0x22);
    EXPECT_EQ(g_cpu.A & 0xFF, 0);
  }
}

}  // namespace
