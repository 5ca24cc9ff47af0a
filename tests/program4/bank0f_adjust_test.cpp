// Bank $0F's button-driven adjustment mode, from the routine's
// description: the A, X and Select presses, the mode byte and the carry,
// R's timed actions, B's toggles and the two coordinates' moves. Each
// run is compared, work RAM whole, with a model of the routine's steps,
// its two callees entered directly.
#include "bank0f_fixture.h"

uint32_t bank_0F_DEFE_M1X1(CpuState* cpu);
uint32_t bank_04_8596_M1X1(CpuState* cpu);
uint32_t fn_0E_98C3_M1X1(CpuState* cpu);

namespace {

class Adjust : public Bank0f {
 protected:
  // From the end of the step table to the next routine, bytes of the
  // test's own: an index past 3 reads something else than zeros there.
  void callee_standins(Bank0dImage& img) override {
    Bank0f::callee_standins(img);
    for (uint32_t a = 0x0FDFF2; a < 0x0FE0AC; a++) img.put(a, {0x5A});
  }
  struct In {
    uint8_t mode = 0x20, fresh_lo = 0, fresh_hi = 0, held_lo = 0, held_hi = 0, d09 = 0;
  };
  void run(const In& in) {
    enter();
    g_cpu.DB = 0x7E;
    g_cpu.X = 0x44;
    ram(0x0EC3) = 2;
    ram(0x0FFA + 2) = in.fresh_lo;
    ram(0x0FF6) = in.fresh_hi;
    ram(0x0FF8) = in.held_lo;
    ram(0x0FF4) = in.held_hi;
    ram(0x0E73) = in.mode;
    dp(0x09) = in.d09;
    dp(0x0C) = 0x3C;
    ram(0x0754) = 0x11;
    ram(0x0756) = 0x22;
    for (uint32_t a : {0x07E9, 0x07EA, 0x07EB}) ram(a) = 5;
    ram(0x075A) = 3;
    ram(0x0219) = 0xFF;
    dp(0x78) = 0x01;
    ram(0x0237) = 0x80;
    dp(0xBB) = 0xFF;
    ram(0x0743) = 1;  // $0E:98C3 stores its fixed colour bytes
    ram(0x0744) = 0;  // ... of $522A
    before_ = ram_now();
    const Ram want = built([this] { adjust(); });
    returned(call(bank_0F_DEFE_M1X1));
    ram_is(want, "$DEFE");
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.X, 0x44);
  }
  // The routine's steps.
  void adjust() const {
    const uint8_t a = ram(0x0FFA + ram(0x0EC3));
    if (a & 0xC0) {
      ram(0x0754) = 0;
      ram(0x0756) = a & 0x80 ? 1 : 2;
    }
    if (ram(0x0FF6) & 0x20) {
      ram(0x0E73) ^= 0x20;
      ram(0x0716) = ram(0x0E73) >> 5;
    }
    if (!ram(0x0E73)) return;
    ram(0x07AF) = 0x10;
    const bool timed = !(dp(0x09) & 7);
    const uint8_t held = ram(0x0FF4);
    if ((ram(0x0FF8) & 0x10) && timed) {
      if (held & 1) {
        ram(0x07E9) = ram(0x07EA) = ram(0x07EB) = 9;
      } else if (held & 2) {
        ram(0x07E9) = ram(0x07EA) = ram(0x07EB) = ram(0x0E73) = 0;
      } else if (!(held & 4) && (held & 8)) {
        enter_long(bank_04_8596_M1X1, 0x04);
      }
      return;
    }
    if (timed && (ram(0x0FF6) & 0x80)) {
      ram(0x0754) ^= 1;
      ram(0x0756) ^= 2;
      enter_long(fn_0E_98C3_M1X1, 0x0E);
    }
    if (const int y = held & 3) {
      ram(0x0202) = dp(0x0C);
      const uint16_t h = (uint16_t)(horizontal() + step(y));
      ram(0x0219) = (uint8_t)h;
      dp(0x78) = (uint8_t)(h >> 8);
    }
    if (const int y = (held >> 2) & 3) {
      const uint16_t v = (uint16_t)(vertical() + step(y));
      ram(0x0237) = (uint8_t)v;
      dp(0xBB) = (uint8_t)(v >> 8);
    }
  }
  Ram before_;
  uint16_t step(int y) const { return (uint16_t)(rom(0x0FDFEC + y) | rom(0x0FDFEE + y) << 8); }
  static uint16_t horizontal() { return (uint16_t)(ram(0x0219) | dp(0x78) << 8); }
  static uint16_t vertical() { return (uint16_t)(ram(0x0237) | dp(0xBB) << 8); }
  static uint8_t digit() { return ram(0x07E9) == ram(0x07EA) && ram(0x07EA) == ram(0x07EB) ? ram(0x07E9) : 0xEE; }
};

TEST_F(Adjust, PressesAndTheMode) {
  struct Case {
    const char* what;
    uint8_t mode, fresh_lo, fresh_hi;
    bool carry;
    uint8_t mode_after, v754, v756;
  } cases[] = {
      {"mode off", 0x00, 0x00, 0x00, true, 0x00, 0x11, 0x22},
      {"A, mode off", 0x00, 0x80, 0x00, true, 0x00, 0x00, 0x01},
      {"X", 0x20, 0x40, 0x00, false, 0x20, 0x00, 0x02},
      {"A and X", 0x20, 0xC0, 0x00, false, 0x20, 0x00, 0x01},
      // The other buttons' bits set with neither A nor X: no press.
      {"other buttons", 0x20, 0x3F, 0x00, false, 0x20, 0x11, 0x22},
      {"X among the others", 0x20, 0x7F, 0x00, false, 0x20, 0x00, 0x02},
      {"Select turns it on", 0x00, 0x00, 0x20, false, 0x20, 0x11, 0x22},
      {"Select turns it off", 0x20, 0x00, 0x20, true, 0x00, 0x11, 0x22},
      {"other bits hold it on", 0x21, 0x00, 0x20, false, 0x01, 0x11, 0x22},
      {"the fresh bits beside Select", 0x20, 0x00, 0x1F, false, 0x20, 0x11, 0x22},
  };
  for (const Case& c : cases) {
    In in;
    in.mode = c.mode;
    in.fresh_lo = c.fresh_lo;
    in.fresh_hi = c.fresh_hi;
    run(in);
    EXPECT_EQ(g_cpu.flag_c, c.carry) << c.what;
    EXPECT_EQ(ram(0x0E73), c.mode_after) << c.what;
    EXPECT_EQ(ram(0x0754), c.v754) << c.what;
    EXPECT_EQ(ram(0x0756), c.v756) << c.what;
    EXPECT_EQ(ram(0x07AF), c.carry ? before_[0x07AF] : 0x10) << c.what;
    if (c.fresh_hi & 0x20) {
      EXPECT_EQ(ram(0x0716), c.mode_after >> 5) << c.what;
    }
  }
}

// R held with the timing met: the first held bit's action, and no move;
// with the timing not met the moves happen and B waits for the timing.
TEST_F(Adjust, TimedActionsAndMoves) {
  struct Case {
    const char* what;
    uint8_t held_lo, held_hi, fresh_hi, d09;
    uint8_t digits, lives, mode_after;
    int hstep, vstep;  // the step index added, 0 = none
    bool toggled;
  } cases[] = {
      {"R, Right and Left: 999", 0x10, 0x03, 0x00, 0x00, 9, 3, 0x20, 0, 0, false},
      {"R, Left: 000 and off", 0x10, 0x02, 0x00, 0x08, 0, 3, 0x00, 0, 0, false},
      {"R, Down: nothing", 0x10, 0x04, 0x00, 0x00, 5, 3, 0x20, 0, 0, false},
      {"R, Up: a life", 0x10, 0x08, 0x00, 0x00, 5, 4, 0x20, 0, 0, false},
      {"R, nothing held", 0x10, 0x00, 0x80, 0x00, 5, 3, 0x20, 0, 0, false},
      {"R, timing not met: the moves", 0x10, 0x0F, 0x80, 0x01, 5, 3, 0x20, 3, 3, false},
      {"B with the timing", 0x00, 0x01, 0x80, 0x10, 5, 3, 0x20, 1, 0, true},
      {"B without it", 0x00, 0x08, 0x80, 0x07, 5, 3, 0x20, 0, 2, false},
      {"Down", 0x00, 0x04, 0x00, 0x00, 5, 3, 0x20, 0, 1, false},
      {"Left and Up", 0x00, 0x0A, 0x00, 0x00, 5, 3, 0x20, 2, 2, false},
      // Each mask over the bits it keeps one at a time and the bits it
      // drops all set.
      {"every held bit but R: the moves", 0xEF, 0x0F, 0x00, 0x00, 5, 3, 0x20, 3, 3, false},
      {"R, dp $09 = 2: the moves", 0x10, 0x03, 0x00, 0x02, 5, 3, 0x20, 3, 0, false},
      {"R, dp $09 = 4: the moves", 0x10, 0x03, 0x00, 0x04, 5, 3, 0x20, 3, 0, false},
      {"R, dp $09 = $F8: 999", 0x10, 0x03, 0x00, 0xF8, 9, 3, 0x20, 0, 0, false},
      {"B, dp $09 = 2", 0x00, 0x00, 0x80, 0x02, 5, 3, 0x20, 0, 0, false},
      {"B, dp $09 = 4", 0x00, 0x00, 0x80, 0x04, 5, 3, 0x20, 0, 0, false},
      {"B, dp $09 = $E8", 0x00, 0x00, 0x80, 0xE8, 5, 3, 0x20, 0, 0, true},
      {"Left alone", 0x00, 0x02, 0x00, 0x01, 5, 3, 0x20, 2, 0, false},
      {"the held bits above Up: no move", 0x00, 0xF0, 0x00, 0x01, 5, 3, 0x20, 0, 0, false},
  };
  for (const Case& c : cases) {
    In in;
    in.held_lo = c.held_lo;
    in.held_hi = c.held_hi;
    in.fresh_hi = c.fresh_hi;
    in.d09 = c.d09;
    run(in);
    EXPECT_EQ(g_cpu.flag_c, 0) << c.what;
    EXPECT_EQ(digit(), c.digits) << c.what;
    EXPECT_EQ(ram(0x075A), c.lives) << c.what;
    EXPECT_EQ(ram(0x0E73), c.mode_after) << c.what;
    EXPECT_EQ(horizontal(), (uint16_t)(0x01FF + (c.hstep ? step(c.hstep) : 0))) << c.what;
    EXPECT_EQ(vertical(), (uint16_t)(0xFF80 + (c.vstep ? step(c.vstep) : 0))) << c.what;
    EXPECT_EQ(ram(0x0202), c.hstep ? 0x3C : before_[0x0202]) << c.what;
    EXPECT_EQ(ram(0x0754), c.toggled ? 0x10 : 0x11) << c.what;
    EXPECT_EQ(ram(0x0756), c.toggled ? 0x20 : 0x22) << c.what;
    EXPECT_EQ(ram(0x0EE0), c.toggled ? 0x2A : before_[0x0EE0]) << c.what << ": $0E:98C3 called";
  }
}

TEST_F(Adjust, LivesStopAt7F) {
  In in;
  in.held_lo = 0x10;
  in.held_hi = 0x08;
  run(in);
  for (uint8_t v : {0x7E, 0x7F, 0xFF}) {
    ram(0x075A) = v;
    frame_kind = 3;
    const Ram want = built([this] { adjust(); });
    returned(call(bank_0F_DEFE_M1X1));
    ram_is(want, "$DEFE");
    EXPECT_EQ(ram(0x075A), v == 0x7E ? 0x7F : v == 0x7F ? 0x7F : 0x00) << (int)v;
  }
}

}  // namespace
