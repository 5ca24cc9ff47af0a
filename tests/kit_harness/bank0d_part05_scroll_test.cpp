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
  }
  static uint16_t word(uint16_t a) { return (uint16_t)(ram(a) | ram((uint16_t)(a + 1)) << 8); }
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
    returned(call(fn_0D_AC76_M1X1), c.name);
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
  returned(call(fn_0D_AC76_M1X1), "$00FF + 1");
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
  // Bit 0 of the new high byte clear clears bit 0 of $0778.
  reset();
  cells(0x01FE, 2, 0, 0x70);
  ram(0x0778) = 0x0F;
  returned(call(fn_0D_AC76_M1X1), "$01FE + 2");
  EXPECT_EQ(ram(0x071A), 0x02);
  EXPECT_EQ(ram(0x0778), 0x0E);
  EXPECT_EQ(word(0x0EFD), 0x0100);
  EXPECT_EQ(word(0x0EEE), 0x0080);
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
    returned(call(fn_0D_AC76_M1X1), c.name);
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
  frame();
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  const uint32_t r = fn_0D_AC76_M1X1(&g_cpu);
  const uint32_t at = g_br.unwind_pc24;
  interp_bridge_reset_scheduling_state();
  EXPECT_GE(r, 0x3FFFFF00u);
  EXPECT_EQ(at, 0x0DAC76u);
  EXPECT_EQ(ram(0x06FF), 0) << "nothing ran";
  g_trovik_stack_top = 0;

  boot_with(true);
  cells(0x0340, 5, 0, 0x60);
  ram(0x0F01) = 1;
  ram(0x0775) = 0x99;
  returned(call(fn_0D_AC76_M1X1), "handed over");
  EXPECT_EQ(ram(kCntWait), 1);
  EXPECT_EQ(ram(0x06FF), 5);
  EXPECT_EQ(ram(0x0775), 0x99) << "the step is the interpreter's to apply";
  EXPECT_EQ(ram(kCntFE34), 0);
  EXPECT_EQ(g_cpu.Y, 4) << "the step in Y, as the loop head needs it";
}

TEST_F(Prog4Scroll, LastStepAndRightEdge) {
  ram(0x03A1) = 0x42;
  g_cpu.A = 0x77;
  returned(call(fn_0D_AD34_M1X1), "$AD34");
  EXPECT_EQ(ram(0x03A1), 0);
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
    returned(call(fn_0D_AD3E_M1X1), "$AD3E");
    EXPECT_EQ(ram(0x071D), c.lo) << std::hex << c.p;
    EXPECT_EQ(ram(0x071B), c.hi) << std::hex << c.p;
    EXPECT_EQ((uint8_t)g_cpu.A, c.hi) << std::hex << c.p;
    EXPECT_EQ(g_cpu.flag_c, c.carry) << std::hex << c.p;
  }
}

}  // namespace
