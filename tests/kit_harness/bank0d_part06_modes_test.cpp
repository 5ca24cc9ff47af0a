// Program 4's state handlers $0D:B002-$0D:B07D, the mode dispatch
// $0D:B0E5 with the mode routines $0D:B118/$B125/$B135/$B13E/$B177/$B197 and
// the step selection $0D:B236, on the machine.
#include "bank0d_b000_fixture.h"
#include "tests/common/work_ram_diff.h"

uint32_t bank_0D_B002_M1X1(CpuState* cpu);
uint32_t bank_0D_B00E_M1X1(CpuState* cpu);
uint32_t fn_0D_B018_M1X1(CpuState* cpu);
uint32_t fn_0D_B050_M1X1(CpuState* cpu);
uint32_t bank_0D_B05B_M1X1(CpuState* cpu);
uint32_t bank_0D_B07D_M1X1(CpuState* cpu);
uint32_t fn_0D_B0E5_M1X1(CpuState* cpu);
uint32_t fn_0D_B118_M1X1(CpuState* cpu);
uint32_t fn_0D_B125_M1X1(CpuState* cpu);
uint32_t bank_0D_B135_M1X1(CpuState* cpu);
uint32_t fn_0D_B13E_M1X1(CpuState* cpu);
uint32_t fn_0D_B177_M1X1(CpuState* cpu);
uint32_t bank_0D_B197_M1X1(CpuState* cpu);
uint32_t fn_0D_B236_M1X1(CpuState* cpu);
uint32_t fn_0D_B26C_M1X1(CpuState* cpu);

namespace {

class Bank0dStateHandlers : public Bank0dB000 {
 protected:
  void callee_standins(Bank0dImage& img) override {
    Bank0dB000::callee_standins(img);
    img.log_calls(0x0DAE12, -1, Bank0dImage::seen_y);  // logs the A and Y it is handed
    // The colour blocks: every byte its own offset.
    for (uint32_t k = 0; k < 0xA0; k++) img.put(0x0DC19C + k, {(uint8_t)k});
  }
};

TEST_F(Bank0dStateHandlers, ColourBlockCopy) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t a, x747, x753, x754;
    uint8_t offset;
  } cases[] = {
      {"$0747 0", bank_0D_B00E_M1X1, 0x00, 0x00, 0x00, 0x00, 0x60},
      {"$0747 0, $0753 set", bank_0D_B00E_M1X1, 0x00, 0x00, 0x01, 0x00, 0x80},
      {"$0747 6", bank_0D_B00E_M1X1, 0x00, 0x06, 0x00, 0x00, 0x00},
      {"$0747 6, $0753 set", bank_0D_B00E_M1X1, 0x00, 0x06, 0x01, 0x00, 0x20},
      {"only the byte $0753 counts", bank_0D_B00E_M1X1, 0x00, 0x06, 0x00, 0x01, 0x00},
      {"$B018 A = $0C", fn_0D_B018_M1X1, 0x0C, 0x00, 0x00, 0x00, 0x60},
      {"$B018 A = $F3", fn_0D_B018_M1X1, 0xF3, 0x00, 0x00, 0x00, 0x00},
      {"$B018 A = $04", fn_0D_B018_M1X1, 0x04, 0x00, 0x01, 0x00, 0x40},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0747) = c.x747;
    ram(0x0753) = c.x753;
    ram(0x0754) = c.x754;
    ram(0x11DF) = ram(0x1200) = 0xEE;
    g_cpu.A = c.a;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    returned(call(c.fn), c.what);
    for (int k = 0; k < 32; k++) ASSERT_EQ(ram(0x11E0 + k), c.offset + k) << c.what << " byte " << k;
    EXPECT_EQ(ram(0x11DF), 0xEE) << c.what;
    EXPECT_EQ(ram(0x1200), 0x01) << c.what;
    EXPECT_EQ(a(), 0x01) << c.what;
    EXPECT_EQ(g_cpu.X, 0x12) << c.what;
    EXPECT_EQ(g_cpu.Y, 0x34) << c.what;
    EXPECT_EQ(ram(0x0747), c.x747) << c.what;
  }
}

TEST_F(Bank0dStateHandlers, EndPathAndStateMoves) {
  // $0747 = $C0: no copy, state 8, bits 1-3 of $0256.
  ram(0x0747) = 0xC0;
  ram(0x0256) = 0x41;
  returned(call(bank_0D_B00E_M1X1), "$C0");
  EXPECT_EQ(ram(0x0747), 0);
  EXPECT_EQ(ram(0x0F), 8);
  EXPECT_EQ(ram(0x0256), 0x4F);
  EXPECT_EQ(a(), 0x4F);
  // $B002 alone; $B050 alone (18 cycles with its RTS, no branch).
  reset();
  ram(0x0747) = 0x33;
  returned(call(bank_0D_B002_M1X1), "$B002");
  EXPECT_EQ(ram(0x0747), 0);
  EXPECT_EQ(ram(0x0F), 8);
  EXPECT_EQ(a(), 8);
  reset();
  ram(0x0256) = 0x80;
  EXPECT_EQ(cycles_of(fn_0D_B050_M1X1), 18u);
  EXPECT_EQ(ram(0x0256), 0x8E);
  EXPECT_EQ(g_cpu.flag_n, 1);
  EXPECT_EQ(g_cpu.flag_z, 0);
  // State 4.
  struct Case {
    uint8_t d21, x237, a_to_ae12;
    bool next;
  } cases[] = {{0x31, 0x00, 0, true}, {0x30, 0x9D, 0x04, false}, {0x30, 0x9E, 0x00, false}};
  for (const Case& c : cases) {
    reset();
    ram(0x21) = c.d21;
    ram(0x0237) = c.x237;
    ram(0x0F) = 4;
    ram(0x0713) = 0x55;
    returned(call(bank_0D_B05B_M1X1));
    EXPECT_EQ(ram(0x0F), c.next ? 5 : 4) << (int)c.d21;
    EXPECT_EQ(ram(0x0713), c.next ? 0x55 : 0x00) << (int)c.d21;
    if (c.next) {
      EXPECT_TRUE(calls().empty());
      EXPECT_EQ(a(), c.d21);
    } else {
      // $AE12's own callees log after it.
      ASSERT_FALSE(calls().empty());
      EXPECT_EQ(calls()[0].first, c.a_to_ae12) << (int)c.x237;
      EXPECT_EQ(calls()[0].second, c.x237) << "Y = $0237 at the tail call";
    }
  }
  reset();
  ram(0x0747) = 0xC0;
  resumes_as_whole(bank_0D_B00E_M1X1, 0x0DB050, fn_0D_B050_M1X1, "$B00E at $B050");
}

TEST_F(Bank0dStateHandlers, StateFiveCounters) {
  struct Case {
    const char* what;
    uint8_t zero, x746, x237, c75c, c75f, x748;
    bool ae12, cleared, steps;
    uint8_t c75c_after, c75d_after, c75f_after, c760_after;
  } cases[] = {
      {"countdown zero: no pad, $0723 kept", 0, 0x00, 0xAE, 0x00, 0x00, 0x00, false, false, false, 0, 0, 0, 0},
      {"pad, $0237 at $AE", 1, 0x00, 0xAE, 0x00, 0x00, 0x00, true, true, false, 0, 0, 0, 0},
      {"pad, $0237 below", 1, 0x00, 0xAD, 0x00, 0x00, 0x00, true, false, false, 0, 0, 0, 0},
      {"$075C to 3 with $0748 at $10", 1, 0x05, 0x00, 0x02, 0x00, 0x10, true, false, true, 3, 1, 0, 1},
      {"$075C to 3 with $0748 below", 1, 0x05, 0x00, 0x02, 0x00, 0x0F, true, false, true, 3, 0, 0, 1},
      {"$075F 8, $075C to 4: reset", 1, 0x05, 0x00, 0x03, 0x08, 0x00, true, false, true, 0, 0, 9, 0},
      {"$075F 7, $075C past 4", 1, 0x05, 0x00, 0x04, 0x07, 0x00, true, false, true, 5, 0, 7, 1},
  };
  for (const Case& c : cases) {
    reset();
    // $0F:D2CD answers A = 1 in its first phase once the coordinate sum
    // reaches the threshold (all zero here), A = 0 in its countdown.
    if (c.zero) {
      ram(0x03FA) = 1;
    } else {
      ram(0x03CF) = 5;
    }
    ram(0x0746) = c.x746;
    ram(0x0237) = c.x237;
    ram(0x0723) = 0x77;
    ram(0x075C) = c.c75c;
    ram(0x075F) = c.c75f;
    ram(0x0748) = c.x748;
    returned(call(bank_0D_B07D_M1X1), c.what);
    EXPECT_EQ(ram(kCntD2CD), 1) << c.what;
    bool ae12 = false;  // its stand-in logs the A it is handed: 1
    for (const auto& cl : calls()) ae12 |= cl.first == 0x01;
    EXPECT_EQ(ae12, c.ae12) << c.what;
    EXPECT_EQ(ram(0x0723), c.cleared ? 0 : 0x77) << c.what;
    EXPECT_EQ(called(kTagAF8F), c.steps) << c.what;
    EXPECT_EQ(ram(0x0757), c.steps ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x075C), c.c75c_after) << c.what;
    EXPECT_EQ(ram(0x075D), c.c75d_after) << c.what;
    EXPECT_EQ(ram(0x075F), c.c75f_after) << c.what;
    EXPECT_EQ(ram(0x0760), c.c760_after) << c.what;
    const bool reset_pass = c.c75f == 8 && c.steps;
    EXPECT_EQ(ram(0x07FA), reset_pass ? 0xFF : 0) << c.what;
    EXPECT_EQ(ram(0x07FB), reset_pass ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x076A), reset_pass ? 1 : 0) << c.what;
    if (c.steps) {
      EXPECT_EQ(ram(0x075B), a()) << c.what;
    }
    if (!c.steps) {
      EXPECT_EQ(a(), c.x746) << c.what;
    }
  }
}

class Bank0dModeDispatch : public Bank0dStateHandlers {};

TEST_F(Bank0dModeDispatch, ShakeBitAndModes) {
  struct Case {
    const char* what;
    uint8_t x754, mode, d0b, x70b;
    uint8_t x714, x791;
    bool bf4f;  // mode 1 or 2 ended in the speed step of slot 0
  } cases[] = {
      {"$0754 set", 0x01, 0x01, 0x04, 0x00, 0x00, 0x18, true},
      {"mode 0 takes dp $0B", 0x00, 0x00, 0x0C, 0x00, 0x04, 0x18, false},
      {"mode 2 leaves $0714", 0x00, 0x02, 0x0C, 0x00, 0x55, 0x18, true},
      {"mode 3 leaves $0791", 0x00, 0x03, 0x0C, 0x00, 0x55, 0x77, false},
      {"$070B: no mode routine", 0x00, 0x01, 0x0C, 0x02, 0x55, 0x77, false},
      {"$80 is mode 0 but no $0714 update", 0x00, 0x80, 0x0C, 0x00, 0x55, 0x18, false},
      {"$83 is mode 3 but writes $0791", 0x00, 0x83, 0x0C, 0x00, 0x55, 0x18, false},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0754) = c.x754;
    ram(0x28) = c.mode;
    ram(0x0B) = c.d0b;
    ram(0x070B) = c.x70b;
    ram(0x0714) = 0x55;
    ram(0x0791) = 0x77;
    ram(0x070E) = 0x00;
    ram(0x0747) = 0x01;  // the ending of modes 1 and 2 takes the speed step
    ram(0x0709) = 0x20;
    ram(0x02) = 0x99;
    ram(0x0C) = 0x01;  // mode 3 finds a pad bit and returns while $0791 holds off
    ram(0x0480) = 0x03;
    returned(call(fn_0D_B0E5_M1X1), c.what);
    EXPECT_EQ(ram(0x0714), c.x714) << c.what;
    EXPECT_EQ(ram(0x0791), c.x791) << c.what;
    EXPECT_EQ(ram(0x02) == 0x04, c.bf4f) << c.what;
    if (c.x70b) {
      EXPECT_EQ(a(), c.x70b) << c.what;
    }
  }
}

TEST_F(Bank0dModeDispatch, IndexesPastTheTableGoToTheInterpreter) {
  for (uint8_t mode : {0x04, 0x7F, 0x84, 0xFF}) {
    reset();
    ram(0x28) = mode;
    ram(0x0747) = 1;
    frame();
    interp_bridge_reset_scheduling_state();
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    const uint32_t r = fn_0D_B0E5_M1X1(&g_cpu);
    const uint32_t pc = g_br.unwind_pc24;
    interp_bridge_reset_scheduling_state();
    const uint8_t x = (uint8_t)(mode << 1);
    EXPECT_GE(r, 0x3FFFFF00u) << (int)mode;
    EXPECT_EQ(pc, 0x0D0000u | rom(0x0DB10F + x) | rom(0x0DB110 + x) << 8) << (int)mode;
    EXPECT_EQ(g_trovik_stack_top, 0) << (int)mode;
  }
}

TEST_F(Bank0dModeDispatch, ModeZeroAndTheSharedEnding) {
  struct Case {
    uint8_t c0c, x70e, xf04;
    uint8_t x202, x6ff;
    bool f1fe;
  } cases[] = {{0x00, 0x00, 0x00, 0x66, 0x00, false}, {0x02, 0x05, 0x01, 0x02, 0x05, true}};
  for (const Case& c : cases) {
    reset();
    ram(0x0C) = c.c0c;
    ram(0x0202) = 0x66;
    ram(0x070E) = c.x70e;
    ram(0x0F04) = c.xf04;
    ram(0x06FF) = 0x99;
    returned(call(fn_0D_B118_M1X1));
    EXPECT_EQ(ram(0x0202), c.x202) << (int)c.c0c;
    EXPECT_EQ(ram(0x06FF), c.x6ff) << (int)c.c0c;
    EXPECT_EQ(called(kTagF1FE), c.f1fe) << (int)c.c0c;
    if (!c.f1fe) {
      EXPECT_EQ(a(), 0) << (int)c.c0c;
    }
  }
  reset();
  ram(0x0C) = 0x01;
  ram(0x0480) = 0x03;
  resumes_as_whole(fn_0D_B118_M1X1, 0x0DB125, fn_0D_B125_M1X1, "$B118 at $B125");
}

// The shared ending called on its own: slot 0's step unless $070E holds
// it, the step's result in $06FF, and $0F:F1FE only while $0F04 is set.
TEST_F(Bank0dModeDispatch, SharedEndingOnItsOwn) {
  struct Case {
    const char* what;
    uint8_t x70e, speed, mid, high, xf04;
    // slot 0 after the step: middle, high; dp $00-$02; the change
    uint8_t mid_after, high_after, d00, d02, change;
  } cases[] = {
      {"held: $070E is the result", 0x05, 0x10, 0x40, 0x02, 0x00, 0x40, 0x02, 0xAA, 0xAA, 0x05},
      {"one unit forward", 0x00, 0x10, 0x40, 0x02, 0x00, 0x41, 0x02, 0x01, 0x00, 0x01},
      {"one back across the high byte, $F1FE called", 0x00, 0xF0, 0x00, 0x05, 0x01, 0xFF, 0x04, 0xFF, 0xFF, 0xFF},
      {"held with $F1FE", 0x07, 0x00, 0x12, 0x00, 0x01, 0x12, 0x00, 0xAA, 0xAA, 0x07},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x070E) = c.x70e;
    ram(0x5D) = c.speed;
    ram(0x0219) = c.mid;
    ram(0x78) = c.high;
    ram(0x0F04) = c.xf04;
    ram(0x00) = ram(0x01) = ram(0x02) = 0xAA;
    ram(0x0EB6) = 0xAA;
    ram(0x06FF) = 0x99;
    g_cpu.X = 0x03;
    std::vector<uint8_t> want = work_ram_now();
    want[0x06FF] = c.change;
    if (!c.x70e) {
      want[0x0219] = c.mid_after;
      want[0x78] = c.high_after;
      want[0x00] = want[0x0EB6] = c.d00;
      want[0x01] = 0x00;
      want[0x02] = c.d02;
    }
    if (c.xf04) {
      want[kCallLog] = 2;
      want[kCallLog + 1] = kTagF1FE;
      want[kCallLog + 2] = c.x70e ? 0x03 : 0x00;
    }
    returned(call(fn_0D_B125_M1X1), c.what);
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.what;
    EXPECT_EQ(g_cpu.X, c.x70e ? 0x03 : 0x00) << c.what;
    if (!c.xf04) {
      EXPECT_EQ(a(), 0x00) << c.what;
      EXPECT_EQ(g_cpu.flag_z, 1) << c.what;
    }
  }
}

TEST_F(Bank0dModeDispatch, ModeOneCopyAndEnding) {
  struct Case {
    const char* what;
    uint8_t a0, d0a, d0d, x708, x237, x706, x704, state;
    uint8_t x709;
  } cases[] = {
      {"step positive: copied", 0x10, 0x80, 0x80, 0x00, 0x20, 0x00, 0, 0x04, 0x31},
      {"negative, pad and dp $0D: kept", 0xF0, 0x80, 0x80, 0x40, 0x20, 0x10, 0, 0x04, 0x20},
      {"negative, distance equal: copied", 0xF0, 0x00, 0x80, 0x40, 0x20, 0x20, 0, 0x04, 0x31},
      {"negative, distance short: kept", 0xF0, 0x00, 0x80, 0x40, 0x21, 0x20, 0, 0x04, 0x20},
      {"$0704 and $0237 $13: $18", 0x10, 0x00, 0x00, 0x00, 0x13, 0x00, 1, 0x04, 0x18},
      {"$0704 and $0237 $14: the copy", 0x10, 0x00, 0x00, 0x00, 0x14, 0x00, 1, 0x04, 0x31},
      {"state 11 overrides", 0x10, 0x00, 0x00, 0x00, 0x13, 0x00, 1, 0x0B, 0x28},
  };
  for (const Case& c : cases) {
    reset();
    ram(0xA0) = c.a0;
    ram(0x0A) = c.d0a;
    ram(0x0D) = c.d0d;
    ram(0x0708) = c.x708;
    ram(0x0237) = c.x237;
    ram(0x0706) = c.x706;
    ram(0x0704) = c.x704;
    ram(0x0F) = c.state;
    ram(0x070A) = 0x31;
    ram(0x0709) = 0x20;
    ram(0x0C) = 0x02;
    ram(0x0202) = 0x77;
    ram(0x0747) = 0x00;
    ram(0x070E) = 0x01;  // the ending returns at $BEEF
    returned(call(fn_0D_B13E_M1X1), c.what);
    EXPECT_EQ(ram(0x0709), c.x709) << c.what;
    EXPECT_EQ(ram(0x0202), c.x704 ? 0x02 : 0x77) << c.what;
    EXPECT_EQ(g_cpu.X, 0) << c.what;
    EXPECT_EQ(a(), 0x01) << c.what;
  }
  reset();
  ram(0x0704) = 1;
  ram(0x070E) = 1;
  resumes_as_whole(fn_0D_B13E_M1X1, 0x0DB177, fn_0D_B177_M1X1, "$B13E at $B177");
}

TEST_F(Bank0dModeDispatch, EndingTakesTheSpeedStepUnlessHeld) {
  struct Case {
    uint8_t x747, x70e;
    bool step;
  } cases[] = {{1, 1, true}, {0, 1, false}, {0, 0, true}};
  for (const Case& c : cases) {
    for (TrovikEntryFn fn : {fn_0D_B177_M1X1, bank_0D_B135_M1X1}) {
      reset();
      ram(0x0747) = c.x747;
      ram(0x070E) = c.x70e;
      ram(0x070A) = 0x33;
      ram(0x0709) = 0x44;
      ram(0x02) = 0x99;
      returned(call(fn));
      const uint8_t v709 = fn == bank_0D_B135_M1X1 ? 0x33 : 0x44;
      EXPECT_EQ(ram(0x0709), v709);
      EXPECT_EQ(g_cpu.X, 0);
      if (c.step) {
        EXPECT_EQ(ram(0x00), v709);
        EXPECT_EQ(ram(0x02), 0x04);
        EXPECT_EQ(ram(0x043C), v709);  // slot 0's speed raised by $0709
      } else {
        EXPECT_EQ(ram(0x02), 0x99);
        EXPECT_EQ(a(), c.x70e);
      }
    }
  }
}

TEST_F(Bank0dModeDispatch, ModeThreeValueAndHeldStep) {
  struct Case {
    const char* what;
    uint8_t a0, x43c;
    uint32_t value, value_after;
    uint8_t c0c, x480, x791, x202, x3ad;
    uint8_t x791_after;
    int entry;  // -1: no step of dp $78:$0219
  } cases[] = {
      {"-$80", 0xFF, 0x80, 0x021000, 0x020F80, 0x00, 0x03, 0x05, 0x01, 0x00, 0x00, -1},
      {"carries through", 0x00, 0x80, 0x02FF80, 0x030000, 0x00, 0x03, 0x05, 0x01, 0x00, 0x00, -1},
      {"held off", 0x00, 0x00, 0x021000, 0x021000, 0x01, 0x03, 0x05, 0x01, 0x00, 0x05, -1},
      {"bit 0 clear, $03AD low", 0x00, 0x00, 0x021000, 0x021000, 0x02, 0x03, 0x00, 0x01, 0x0F, 0x18, -1},
      {"bit 0, $0202 1: entry 0", 0x00, 0x00, 0x021000, 0x021000, 0x01, 0x03, 0x00, 0x01, 0x00, 0x18, 0},
      {"bit 0, $0202 0: entry 1", 0x00, 0x00, 0x021000, 0x021000, 0x01, 0x03, 0x00, 0x00, 0x00, 0x18, 1},
      {"bit 1, $0202 1: entry 2", 0x00, 0x00, 0x021000, 0x021000, 0x02, 0x03, 0x00, 0x01, 0x10, 0x18, 2},
      {"bit 1, $0202 5: entry 3", 0x00, 0x00, 0x021000, 0x021000, 0x02, 0x03, 0x00, 0x05, 0x10, 0x18, 3},
  };
  for (const Case& c : cases) {
    reset();
    ram(0xA0) = c.a0;
    ram(0x043C) = c.x43c;
    ram(0xBB) = (uint8_t)(c.value >> 16);
    ram(0x0237) = (uint8_t)(c.value >> 8);
    ram(0x041C) = (uint8_t)c.value;
    ram(0x0C) = c.c0c;
    ram(0x0480) = c.x480;
    ram(0x0791) = c.x791;
    ram(0x0202) = c.x202;
    ram(0x03AD) = c.x3ad;
    ram(0x78) = 0x05;
    ram(0x0219) = 0xF8;
    returned(call(bank_0D_B197_M1X1), c.what);
    EXPECT_EQ((uint32_t)(ram(0xBB) << 16 | ram(0x0237) << 8 | ram(0x041C)), c.value_after) << c.what;
    EXPECT_EQ(ram(0x00), c.a0 & 0x80 ? 0xFF : 0x00) << c.what;
    EXPECT_EQ(ram(0x0791), c.x791_after) << c.what;
    if (c.entry < 0) {
      EXPECT_EQ(ram(0x0219), 0xF8) << c.what;
      EXPECT_EQ(ram(0x78), 0x05) << c.what;
      EXPECT_EQ(ram(0x0202), c.x202) << c.what;
    } else {
      const uint16_t want = (uint16_t)(0x05F8 + rom(0x0DB18F + c.entry) + (rom(0x0DB193 + c.entry) << 8));
      EXPECT_EQ(ram(0x78) << 8 | ram(0x0219), want) << c.what;
      EXPECT_EQ(ram(0x0202), c.c0c ^ 0x03) << c.what;
    }
  }
}

TEST_F(Bank0dModeDispatch, StepSelectionInModeThree) {
  struct Case {
    const char* what;
    uint8_t d0b, d09;
    int entry;
    uint8_t x1600;
  } cases[] = {
      {"no bit", 0x00, 0x00, 0, 0x00},
      {"bit 3, dp $09 low bits 0", 0x08, 0x08, 1, 0x30},
      {"bit 3, dp $09 low bits set", 0x08, 0x01, 1, 0x00},
      {"bit 2", 0x04, 0x00, 2, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x28) = 3;
    ram(0x0B) = c.d0b;
    ram(0x09) = c.d09;
    ram(0x0480) = 0x0C;
    returned(call(fn_0D_B236_M1X1), c.what);
    const uint8_t step_hi = rom(0x0DB230 + c.entry);
    EXPECT_EQ(ram(0xA0), step_hi) << c.what;
    EXPECT_EQ(ram(0x043C), rom(0x0DB233 + c.entry)) << c.what;
    EXPECT_EQ(ram(0x070C), step_hi & 0x80 ? 0x08 : 0x04) << c.what;
    EXPECT_EQ(ram(0x1600), c.x1600) << c.what;
    EXPECT_EQ(g_cpu.Y, c.entry) << c.what;
    EXPECT_EQ(g_cpu.X, step_hi) << c.what;
  }
  // Another mode: $B236 itself changes nothing; the state is $B26C's.
  reset();
  ram(0x28) = 1;
  ram(0x0700) = 0x12;
  ram(0x0704) = 1;
  returned(call(fn_0D_B236_M1X1), "mode 1");
  const std::vector<uint8_t> via(g_ram, g_ram + 0x2000);
  reset();
  ram(0x28) = 1;
  ram(0x0700) = 0x12;
  ram(0x0704) = 1;
  returned(call(fn_0D_B26C_M1X1), "$B26C");
  EXPECT_TRUE(std::equal(via.begin(), via.end(), g_ram));
}

}  // namespace
