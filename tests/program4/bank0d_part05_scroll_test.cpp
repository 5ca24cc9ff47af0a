// Program 4's horizontal scroll step $0D:AC76 with its last step $0D:AD34
// and the right-edge sum $0D:AD3E on the machine. $0D:FE34 is a stand-in
// that returns the code in kCode: the zone lookup's own code classifies
// slot 0 against $071A-$071D, the scroll position that these cases set
// for the step itself. The edge tables hold the listing's stand-in bytes
// ($AD3A: $10, $20; $AD3C: $01, $02).
#include "bank0d_fixture.h"

uint32_t fn_0D_AC76_M1X1(CpuState* cpu);
uint32_t fn_0D_AD34_M1X1(CpuState* cpu);
uint32_t fn_0D_AD3E_M1X1(CpuState* cpu);

namespace {

enum : uint16_t { kCode = 0x1F60, kCntFE34 = 0x1F61, kCntWait = 0x1F62 };

class Prog4Scroll : public Bank0d {
 protected:
  void SetUp() override { boot_with(false); }
  // With wait_patch the interpreter finds a counter and a return at the
  // wait's head $0D:ACAA, so that a hand-over there shows and ends.
  void boot_with(bool wait_patch) {
    boot([wait_patch](Bank0dImage& img) {
      img.standin(0x0DFE34, {0xEE, (uint8_t)kCntFE34, (uint8_t)(kCntFE34 >> 8), 0xAD, (uint8_t)kCode, (uint8_t)(kCode >> 8), 0x60});
      if (wait_patch) img.counter(0x0DACAA, kCntWait);
    });
  }
  // A call with the scroll at p, the amounts and the gates as given.
  static void cells(uint16_t p, uint8_t add, uint8_t acc, uint8_t speed) {
    ram(0x071C) = (uint8_t)p;
    ram(0x071A) = (uint8_t)(p >> 8);
    ram(0x03A1) = add;
    ram(0x06FF) = acc;
    ram(0x0755) = speed;
    ram(0x0F01) = 0;  // the step is not held
    ram(0x0723) = ram(0x078D) = 0;
  }
  static uint16_t word(uint16_t a) { return (uint16_t)(ram(a) | ram((uint16_t)(a + 1)) << 8); }
  // $0D:AC76 in m, step by step (the d flag clear), with the stand-in
  // $0D:FE34 counted and its code taken from kCode.
  void stepped(Ram& m) const {
    const uint8_t acc = m[0x06FF] = (uint8_t)(m[0x06FF] + m[0x03A1]);
    if (m[0x0723] || m[0x0755] < 0x50 || m[0x078D] || (int8_t)(acc - 1) < 0) {
      m[0x0775] = 0;
    } else {
      uint8_t y = acc >= 2 ? (uint8_t)(acc - 1) : 1;
      if (m[0x0755] >= 0x70) y = acc;
      m[0x0775] = y;
      m[0x073D] = (uint8_t)(m[0x073D] + y);
      const uint16_t p = (uint16_t)((m[0x071A] << 8 | m[0x071C]) + y);
      put16(m, 0x0EFD, (uint16_t)(p >> 1));
      put16(m, 0x0EEE, (uint16_t)(p >> 2));
      m[0x071C] = m[0x073F] = dpm(m, 0x42) = (uint8_t)p;
      m[0x071A] = dpm(m, 0x43) = dpm(m, 0x01) = (uint8_t)(p >> 8);
      m[0x0778] = (uint8_t)((m[0x0778] & 0xFE) | ((p >> 8) & 1));
      const uint16_t edge = (uint16_t)(p + 0x00FF);
      m[0x071D] = (uint8_t)edge;
      m[0x071B] = (uint8_t)(edge >> 8);
      m[0x07A1] = 8;
    }
    m[kCntFE34]++;
    const uint8_t code = dpm(m, 0x00) = m[kCode];
    const int y = (code & 0x80) ? 0 : (code & 0x20) ? 1 : -1;
    if (y >= 0) {
      const uint16_t at = (uint16_t)((m[0x071A + y] << 8 | m[0x071C + y]) - rom(0x0DAD3A + y));
      m[0x0219] = (uint8_t)at;
      dpm(m, 0x78) = (uint8_t)(at >> 8);
      if (dpm(m, 0x0C) != rom(0x0DAD3C + y)) dpm(m, 0x5D) = 0;
    }
    m[0x03A1] = 0;
  }
};

TEST_F(Prog4Scroll, StepFromTheAccumulatedAmount) {
  struct Case {
    const char* name;
    uint8_t add, acc, speed, hold_a, hold_b;
    uint8_t step;  // 0: none
  } cases[] = {
      {"5 at speed $60: step 4", 5, 0, 0x60, 0, 0, 4},
      {"5 at speed $70: the whole amount", 5, 0, 0x70, 0, 0, 5},
      {"an amount of 1: step 1", 1, 0, 0x60, 0, 0, 1},
      {"an amount of 2: step 1", 1, 1, 0x60, 0, 0, 1},
      {"an amount of 0: none", 0, 0, 0x60, 0, 0, 0},
      {"$81: none", 1, 0x80, 0x70, 0, 0, 0},
      {"$80: step $7F", 0, 0x80, 0x60, 0, 0, 0x7F},
      {"speed below $50: none", 5, 0, 0x4F, 0, 0, 0},
      {"$0723 set: none", 5, 0, 0x70, 1, 0, 0},
      {"$078D set: none", 5, 0, 0x70, 0, 1, 0},
  };
  for (const Case& c : cases) {
    reset();
    cells(0x0340, c.add, c.acc, c.speed);
    ram(0x0723) = c.hold_a;
    ram(0x078D) = c.hold_b;
    ram(0x073D) = 0xFE;
    ram(0x0775) = 0x99;
    ram(0x07A1) = 0x55;
    ram(0x071B) = 0x77;
    dp(0x00) = dp(0x01) = 0x5C;
    Ram want = ram_now();
    stepped(want);
    returned(call(fn_0D_AC76_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x06FF), (uint8_t)(c.acc + c.add)) << c.name;
    EXPECT_EQ(ram(0x0775), c.step) << c.name;
    const uint16_t p = (uint16_t)(0x0340 + c.step);
    EXPECT_EQ(word(0x071C) & 0xFF, p & 0xFF) << c.name;
    EXPECT_EQ(ram(0x071A), p >> 8) << c.name;
    EXPECT_EQ(ram(0x07A1), c.step ? 8 : 0x55) << c.name;
    EXPECT_EQ(ram(0x073D), c.step ? (uint8_t)(0xFE + c.step) : 0xFE) << c.name;
    EXPECT_EQ(ram(0x071B), c.step ? (uint8_t)((p + 0xFF) >> 8) : 0x77) << c.name << ": the right edge only with a step";
    EXPECT_EQ(ram(0x03A1), 0) << c.name;
    EXPECT_EQ(ram(kCntFE34), 1) << c.name;
  }
}

TEST_F(Prog4Scroll, PositionAndTheValuesDerivedFromIt) {
  cells(0x00FF, 1, 0, 0x60);
  ram(0x0778) = 0xF0;
  Ram want = ram_now();
  stepped(want);
  returned(call(fn_0D_AC76_M1X1), "$00FF + 1");
  ram_is(want, "$00FF + 1");
  EXPECT_EQ(ram(0x071C), 0x00);
  EXPECT_EQ(ram(0x071A), 0x01);
  EXPECT_EQ(ram(0x073F), 0x00);
  EXPECT_EQ(dp(0x42), 0x00);
  EXPECT_EQ(dp(0x43), 0x01);
  EXPECT_EQ(ram(0x0778), 0xF1);
  EXPECT_EQ(word(0x0EFD), 0x0080);
  EXPECT_EQ(word(0x0EEE), 0x0040);
  EXPECT_EQ(ram(0x071D), 0xFF);
  EXPECT_EQ(ram(0x071B), 0x01);
  // Bit 0 of the new high byte clear clears bit 0 of $0778; bit 0 of a
  // high byte with every other bit set goes into a $0778 of none.
  struct Case {
    uint16_t p;
    uint8_t add, speed, v778;
    uint8_t high_after, v778_after;
    uint16_t efd, eee;
  } cases[] = {{0x01FE, 2, 0x70, 0x0F, 0x02, 0x0E, 0x0100, 0x0080}, {0xFCFF, 1, 0x60, 0x00, 0xFD, 0x01, 0x7E80, 0x3F40}};
  for (const Case& c : cases) {
    reset();
    cells(c.p, c.add, 0, c.speed);
    ram(0x0778) = c.v778;
    want = ram_now();
    stepped(want);
    const std::string what = std::to_string(c.p) + " + " + std::to_string(c.add);
    returned(call(fn_0D_AC76_M1X1), what);
    ram_is(want, what);
    EXPECT_EQ(ram(0x071A), c.high_after) << what;
    EXPECT_EQ(ram(0x0778), c.v778_after) << what;
    EXPECT_EQ(word(0x0EFD), c.efd) << what;
    EXPECT_EQ(word(0x0EEE), c.eee) << what;
  }
}

TEST_F(Prog4Scroll, SlotZeroAtAnEdge) {
  struct Case {
    const char* name;
    uint8_t code, d0c;
    bool moved;
    uint16_t pos;  // slot 0's position when moved
    bool cleared;
  } cases[] = {
      {"left edge: P - $10", 0x80, 0x01, true, 0x0340 - 0x10, false},
      {"bits 7 and 5: the left edge", 0xA0, 0x05, true, 0x0340 - 0x10, true},
      {"right edge: P + $FF - $20", 0x20, 0x02, true, 0x0340 + 0xFF - 0x20, false},
      {"right edge, dp $0C differs", 0x20, 0x01, true, 0x0340 + 0xFF - 0x20, true},
      {"neither bit", 0x5F, 0x00, false, 0, false},
  };
  for (const Case& c : cases) {
    reset();
    cells(0x0340, 0, 0, 0x60);  // no step: the edge pair as it is
    ram(0x071D) = 0x3F;
    ram(0x071B) = 0x04;
    ram(kCode) = c.code;
    ram(0x0219) = 0x11;
    dp(0x78) = 0x22;
    dp(0x0C) = c.d0c;
    dp(0x5D) = 0x33;
    Ram want = ram_now();
    stepped(want);
    returned(call(fn_0D_AC76_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0219), c.moved ? (uint8_t)c.pos : 0x11) << c.name;
    EXPECT_EQ(dp(0x78), c.moved ? (uint8_t)(c.pos >> 8) : 0x22) << c.name;
    EXPECT_EQ(dp(0x5D), c.cleared ? 0x00 : 0x33) << c.name;
    EXPECT_EQ(dp(0x00), c.code) << c.name;
    EXPECT_EQ(ram(0x0775), 0) << c.name;
  }
}

// The wait on $0F01: inside a scheduler slice the routine yields at its
// entry before anything runs; outside one, with the flag still set, it
// hands over to the interpreter at the wait's head once the amounts are
// taken.
TEST_F(Prog4Scroll, WaitOnTheFlag) {
  cells(0x0340, 5, 0, 0x60);
  ram(0x0F01) = 1;
  const Ram same = ram_now();
  frame();
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  const uint32_t r = fn_0D_AC76_M1X1(&g_cpu);
  const uint32_t at = g_br.unwind_pc24;
  interp_bridge_reset_scheduling_state();
  EXPECT_GE(r, 0x3FFFFF00u);
  EXPECT_EQ(at, 0x0DAC76u);
  ram_is(same, "nothing ran");
  g_trovik_stack_top = 0;

  boot_with(true);
  cells(0x0340, 5, 0, 0x60);
  ram(0x0F01) = 1;
  ram(0x0775) = 0x99;
  Ram want = ram_now();
  want[0x06FF] = 5;
  want[kCntWait] = 1;  // the step is the interpreter's to apply
  returned(call(fn_0D_AC76_M1X1), "handed over");
  ram_is(want, "handed over");
  EXPECT_EQ(g_cpu.Y, 4) << "the step in Y, as the loop head needs it";
}

TEST_F(Prog4Scroll, LastStepAndRightEdge) {
  ram(0x03A1) = 0x42;
  g_cpu.A = 0x77;
  Ram want = ram_now();
  want[0x03A1] = 0;
  returned(call(fn_0D_AD34_M1X1), "$AD34");
  ram_is(want, "$AD34");
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  EXPECT_EQ(g_cpu.flag_z, 1);
  EXPECT_EQ(g_cpu.flag_n, 0);

  struct Case {
    uint16_t p;
    uint8_t lo, hi, carry;
  } cases[] = {{0x0500, 0xFF, 0x05, 0}, {0x0501, 0x00, 0x06, 0}, {0xFF80, 0x7F, 0x00, 1}, {0x00FF, 0xFE, 0x01, 0}};
  for (const Case& c : cases) {
    reset();
    ram(0x071C) = (uint8_t)c.p;
    ram(0x071A) = (uint8_t)(c.p >> 8);
    g_cpu.flag_c = 1;
    ram(0x071B) = ram(0x071D) = 0x5C;
    Ram want = ram_now();
    want[0x071D] = c.lo;
    want[0x071B] = c.hi;
    returned(call(fn_0D_AD3E_M1X1), "$AD3E");
    ram_is(want, "$AD3E of " + std::to_string(c.p));
    EXPECT_EQ((uint8_t)g_cpu.A, c.hi) << std::hex << c.p;
    EXPECT_EQ(g_cpu.flag_c, c.carry) << std::hex << c.p;
  }
}

}  // namespace
