// Program 4's state handlers $0D:B002-$0D:B07D, the mode dispatch
// $0D:B0E5 with the mode routines $0D:B118/$B125/$B135/$B13E/$B177/$B197 and
// the step selection $0D:B236, on the machine. Each run is compared, work
// RAM whole, with a model: the routine's own steps, with its callees of
// other Parts entered directly on the way.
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
uint32_t fn_0D_B39D_M1X1(CpuState* cpu);
uint32_t fn_0D_B3D8_M1X1(CpuState* cpu);
uint32_t fn_0D_BEA7_M1X1(CpuState* cpu);
uint32_t fn_0D_BF4F_M1X1(CpuState* cpu);
uint32_t bank_0F_F1FE_M1X1(CpuState* cpu);
uint32_t bank_0F_D2CD_M1X1(CpuState* cpu);
uint32_t fn_0E_98C3_M1X1(CpuState* cpu);
uint32_t fn_0E_C34C_M1X1(CpuState* cpu);
uint32_t bank_0D_AF8F_M1X1(CpuState* cpu);

namespace {

class Bank0dStateHandlers : public Bank0dB000 {
 protected:
  void callee_standins(Bank0dImage& img) override {
    Bank0dB000::callee_standins(img);
    // $0D:AE12 logs the A and Y it is handed (PHX, TYX, the logger's
    // body, PLX, RTS); its own path is its own tests' business.
    img.standin(0x0DAE12, {0xDA, 0xBB, 0x5A, 0x48, 0xAC, 0x2F, 0x1F, 0x99, 0x30, 0x1F, 0xC8, 0x8A,
                           0x99, 0x30, 0x1F, 0xC8, 0x8C, 0x2F, 0x1F, 0x68, 0x7A, 0xFA, 0x60});
    // The colour blocks: every byte its own offset.
    for (uint32_t k = 0; k < 0xA0; k++) img.put(0x0DC19C + k, {(uint8_t)k});
  }
  // $0D:B002's own steps, with $0E:98C3 entered directly.
  static void b002() {
    ram(0x0747) = 0;
    enter_long(fn_0E_98C3_M1X1, 0x0E);
    ram(0x0F) = 8;
    g_cpu.A = 8;
  }
  // The shared ending $0D:B125: $0D:BEA7, its A into $06FF, and $0F:F1FE
  // (watched: its call noted) when $0F04 is set.
  static void ending() {
    enter(fn_0D_BEA7_M1X1);
    ram(0x06FF) = (uint8_t)g_cpu.A;
    if (!ram(0x0F04)) return;
    note(kTagF1FE, (uint8_t)g_cpu.X);
    enter_watched(bank_0F_F1FE_M1X1, 0x0F);
  }
  // $0D:B177: $0D:B3D8 when dp $0C is set, the ending, $0709 = $28 in
  // state $0B, then the speed step $0D:BF4F with dp $00 = $0709 and A = 4
  // unless $0747 is 0 and $070E set.
  static void b177() {
    if (ram(0x0C)) {
      g_cpu.A = ram(0x0C);  // the direction bits
      enter(fn_0D_B3D8_M1X1);
    }
    ending();
    if (ram(0x0F) == 0x0B) ram(0x0709) = 0x28;
    g_cpu.X = 0;
    if (!ram(0x0747) && ram(0x070E)) return;
    ram(0x00) = ram(0x0709);
    g_cpu.A = 4;
    enter(fn_0D_BF4F_M1X1);
  }
  static void b236() {
    if (ram(0x28) != 3) return enter(fn_0D_B26C_M1X1);
    uint8_t y = 0;
    const uint8_t bits = ram(0x0B) & ram(0x0480);
    if (bits) {
      y = 1;
      if (!(bits & 0x08))
        y = 2;
      else if (!(ram(0x09) & 0x07))
        ram(0x1600) = 0x30;
    }
    ram(0x043C) = rom_byte(0x0DB233 + y);
    const uint8_t hi = rom_byte(0x0DB230 + y);
    ram(0xA0) = hi;
    ram(0x070C) = hi & 0x80 ? 0x08 : 0x04;
    g_cpu.X = hi;
    g_cpu.Y = y;
  }
  static uint8_t rom_byte(uint32_t a24) { return Bank0dImage::listing_byte(a24); }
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
      // Any one bit of $0753 picks the second block; $0754 never does.
      {"$0753 bit 1", bank_0D_B00E_M1X1, 0x00, 0x00, 0x02, 0x00, 0x80},
      {"$0753 bit 2", bank_0D_B00E_M1X1, 0x00, 0x00, 0x04, 0x00, 0x80},
      {"$0753 bit 3", bank_0D_B00E_M1X1, 0x00, 0x00, 0x08, 0x00, 0x80},
      {"$0753 bit 4", bank_0D_B00E_M1X1, 0x00, 0x00, 0x10, 0x00, 0x80},
      {"$0753 bit 5", bank_0D_B00E_M1X1, 0x00, 0x00, 0x20, 0x00, 0x80},
      {"$0753 bit 6", bank_0D_B00E_M1X1, 0x00, 0x00, 0x40, 0x00, 0x80},
      {"$0753 bit 7", bank_0D_B00E_M1X1, 0x00, 0x00, 0x80, 0x00, 0x80},
      {"$0754 $FF", bank_0D_B00E_M1X1, 0x00, 0x00, 0x00, 0xFF, 0x60},
  };
  // The hidden high byte of A takes no part in the block's choice.
  for (const uint16_t b : {0x0000, 0xFF00})
  for (const Case& c : cases) {
    reset();
    ram(0x0747) = c.x747;
    ram(0x0753) = c.x753;
    ram(0x0754) = c.x754;
    ram(0x11DF) = ram(0x1200) = 0xEE;
    g_cpu.A = b | c.a;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    Ram want = ram_now();
    for (int k = 0; k < 32; k++) want[0x11E0 + k] = (uint8_t)(c.offset + k);
    want[0x1200] = 0x01;
    returned(call(c.fn), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(a(), 0x01) << c.what;
    EXPECT_EQ(g_cpu.X, 0x12) << c.what;
    EXPECT_EQ(g_cpu.Y, 0x34) << c.what;
  }
}

TEST_F(Bank0dStateHandlers, EndPathAndStateMoves) {
  // $0747 = $C0: no copy, $B002 (state 8), bits 1-3 of $0256.
  ram(0x0747) = 0xC0;
  ram(0x0256) = 0x41;
  Ram want = built([] {
    b002();
    ram(0x0256) |= 0x0E;
  });
  returned(call(bank_0D_B00E_M1X1), "$C0");
  ram_is(want, "$C0");
  EXPECT_EQ(want[0x0256], 0x4F);
  EXPECT_EQ(a(), 0x4F);
  // $B002 alone; $B050 alone (18 cycles with its RTS, no branch).
  reset();
  ram(0x0747) = 0x33;
  want = built(b002);
  returned(call(bank_0D_B002_M1X1), "$B002");
  ram_is(want, "$B002");
  EXPECT_EQ(a(), 8);
  reset();
  ram(0x0256) = 0x80;
  want = ram_now();
  want[0x0256] = 0x8E;
  EXPECT_EQ(cycles_of(fn_0D_B050_M1X1), 18u);
  ram_is(want, "$B050");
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
    want = ram_now();
    if (c.next) {
      want[0x0F] = 5;
    } else {
      want[0x0713] = 0;
      logged(want, {{c.a_to_ae12, c.x237}});  // A, and Y = $0237 at the tail call
    }
    returned(call(bank_0D_B05B_M1X1));
    ram_is(want, "state 4, " + std::to_string(c.d21) + " " + std::to_string(c.x237));
    if (c.next) {
      EXPECT_EQ(a(), c.d21);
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
  } cases[] = {
      {"countdown zero: no pad, $0723 kept", 0, 0x00, 0xAE, 0x00, 0x00, 0x00},
      {"pad, $0237 at $AE", 1, 0x00, 0xAE, 0x00, 0x00, 0x00},
      {"pad, $0237 below", 1, 0x00, 0xAD, 0x00, 0x00, 0x00},
      {"$075C to 3 with $0748 at $10", 1, 0x05, 0x00, 0x02, 0x00, 0x10},
      {"$075C to 3 with $0748 below", 1, 0x05, 0x00, 0x02, 0x00, 0x0F},
      {"$075F 8, $075C to 4: reset", 1, 0x05, 0x00, 0x03, 0x08, 0x00},
      {"$075F 7, $075C past 4", 1, 0x05, 0x00, 0x04, 0x07, 0x00},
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
    ram(0x075B) = 0x44;
    const uint8_t x0 = (uint8_t)g_cpu.X;
    uint8_t a_out = 0;
    const Ram want = built([&] {
      enter_watched(bank_0F_D2CD_M1X1, 0x0F);
      ram(kCntD2CD)++;
      if (!g_cpu.flag_z) {
        note(1, (uint8_t)g_cpu.Y);  // $0D:AE12 with A = 1
        if (ram(0x0237) >= 0xAE) ram(0x0723) = 0;
      }
      a_out = ram(0x0746);
      if (ram(0x0746) != 5) return;
      if (++ram(0x075C) == 3 && ram(0x0748) >= 0x10) ram(0x075D)++;
      ram(0x0760)++;
      if (ram(0x075F) == 8 && ram(0x075C) == 4) {
        ram(0x075C) = ram(0x0760) = 0;
        ram(0x075F)++;
        ram(0x07FA) = 0xFF;
        ram(0x07FB) = ram(0x076A) = 1;
      }
      enter_long(fn_0E_C34C_M1X1, 0x0E);
      ram(0x0757)++;
      note(kTagAF8F, (uint8_t)g_cpu.X);
      enter_watched(bank_0D_AF8F_M1X1);
      a_out = ram(0x075B) = (uint8_t)g_cpu.A;
    });
    g_cpu.X = x0;
    returned(call(bank_0D_B07D_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(a(), a_out) << c.what;
  }
}

class Bank0dModeDispatch : public Bank0dStateHandlers {};

TEST_F(Bank0dModeDispatch, ShakeBitAndModes) {
  struct Case {
    const char* what;
    uint8_t x754, mode, d0b, x70b;
  } cases[] = {
      {"$0754 set", 0x01, 0x01, 0x04, 0x00},
      {"mode 0 takes dp $0B", 0x00, 0x00, 0x0C, 0x00},
      {"mode 2 leaves $0714", 0x00, 0x02, 0x0C, 0x00},
      {"mode 3 leaves $0791", 0x00, 0x03, 0x0C, 0x00},
      {"$070B: no mode routine", 0x00, 0x01, 0x0C, 0x02},
      {"$80 is mode 0 but no $0714 update", 0x00, 0x80, 0x0C, 0x00},
      {"$83 is mode 3 but writes $0791", 0x00, 0x83, 0x0C, 0x00},
      {"mode 0, dp $0B all but bit 2", 0x00, 0x00, 0xFB, 0x00},
  };
  const TrovikEntryFn modes[] = {fn_0D_B118_M1X1, fn_0D_B13E_M1X1, bank_0D_B135_M1X1, bank_0D_B197_M1X1};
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
    const Ram want = built([&] {
      if (c.x754)
        ram(0x0714) = 0;
      else if (!c.mode)
        ram(0x0714) = c.d0b & 0x04;
      b236();
      if (c.x70b) return;
      if (c.mode != 3) {
        ram(0x0791) = 0x18;
        g_cpu.Y = 0x18;
      }
      g_cpu.A = g_cpu.X = (uint8_t)(c.mode << 1);
      enter(modes[c.mode & 3]);
    });
    returned(call(fn_0D_B0E5_M1X1), c.what);
    ram_is(want, c.what);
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
    ram(0x070B) = 0;  // the dispatch made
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
  } cases[] = {{0x00, 0x00, 0x00}, {0x02, 0x05, 0x01}};
  for (const Case& c : cases)
    for (TrovikEntryFn fn : {fn_0D_B118_M1X1, fn_0D_B125_M1X1}) {
      const std::string what = std::string(fn == fn_0D_B118_M1X1 ? "$B118" : "$B125") + " dp $0C " +
                               std::to_string(c.c0c);
      reset();
      ram(0x0C) = c.c0c;
      ram(0x0202) = 0x66;
      ram(0x070E) = c.x70e;
      ram(0x0F04) = c.xf04;
      ram(0x06FF) = 0x99;
      const Ram want = built([&] {
        if (fn == fn_0D_B118_M1X1) {
          enter(fn_0D_B39D_M1X1);
          g_cpu.A = ram(0x0C);
          if (ram(0x0C)) ram(0x0202) = ram(0x0C);
          enter(fn_0D_B3D8_M1X1);
        }
        ending();
      });
      returned(call(fn), what);
      ram_is(want, what);
      if (!c.xf04) {
        EXPECT_EQ(a(), 0) << what;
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
  } cases[] = {
      {"step positive: copied", 0x10, 0x80, 0x80, 0x00, 0x20, 0x00, 0, 0x04},
      {"negative, pad and dp $0D: kept", 0xF0, 0x80, 0x80, 0x40, 0x20, 0x10, 0, 0x04},
      {"negative, distance equal: copied", 0xF0, 0x00, 0x80, 0x40, 0x20, 0x20, 0, 0x04},
      {"negative, distance short: kept", 0xF0, 0x00, 0x80, 0x40, 0x21, 0x20, 0, 0x04},
      {"$0704 and $0237 $13: $18", 0x10, 0x00, 0x00, 0x00, 0x13, 0x00, 1, 0x04},
      {"$0704 and $0237 $14: the copy", 0x10, 0x00, 0x00, 0x00, 0x14, 0x00, 1, 0x04},
      {"state 11 overrides", 0x10, 0x00, 0x00, 0x00, 0x13, 0x00, 1, 0x0B},
      // Bit 7 of dp $0A alone counts against dp $0D.
      {"negative, dp $0A $7F, dp $0D $FF: copied", 0xF0, 0x7F, 0xFF, 0x40, 0x20, 0x20, 0, 0x04},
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
    const Ram want = built([&] {
      const bool copy = !(ram(0xA0) & 0x80) ||
                        (!(ram(0x0A) & 0x80 & ram(0x0D)) && (uint8_t)(ram(0x0708) - ram(0x0237)) >= ram(0x0706));
      if (copy) ram(0x0709) = ram(0x070A);
      if (ram(0x0704)) {
        enter(fn_0D_B39D_M1X1);
        if (ram(0x0237) < 0x14) ram(0x0709) = 0x18;
        if (ram(0x0C)) ram(0x0202) = ram(0x0C);
      }
      b177();
    });
    returned(call(fn_0D_B13E_M1X1), c.what);
    ram_is(want, c.what);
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
  } cases[] = {{1, 1}, {0, 1}, {0, 0}};
  for (const Case& c : cases) {
    for (TrovikEntryFn fn : {fn_0D_B177_M1X1, bank_0D_B135_M1X1}) {
      const std::string what = std::to_string(c.x747) + " " + std::to_string(c.x70e);
      reset();
      ram(0x0747) = c.x747;
      ram(0x070E) = c.x70e;
      ram(0x070A) = 0x33;
      ram(0x0709) = 0x44;
      ram(0x02) = 0x99;
      const Ram want = built([&] {
        if (fn == bank_0D_B135_M1X1) ram(0x0709) = ram(0x070A);
        b177();
      });
      returned(call(fn), what);
      ram_is(want, what);
      EXPECT_EQ(g_cpu.X, 0);
      if (!c.x747 && c.x70e) {
        EXPECT_EQ(a(), c.x70e);
      }
    }
  }
}

TEST_F(Bank0dModeDispatch, ModeThreeValueAndHeldStep) {
  struct Case {
    const char* what;
    uint8_t a0, x43c;
    uint32_t value;
    uint8_t c0c, x480, x791, x202, x3ad;
  } cases[] = {
      {"-$80", 0xFF, 0x80, 0x021000, 0x00, 0x03, 0x05, 0x01, 0x00},
      {"carries through", 0x00, 0x80, 0x02FF80, 0x00, 0x03, 0x05, 0x01, 0x00},
      {"held off", 0x00, 0x00, 0x021000, 0x01, 0x03, 0x05, 0x01, 0x00},
      {"bit 0 clear, $03AD low", 0x00, 0x00, 0x021000, 0x02, 0x03, 0x00, 0x01, 0x0F},
      {"bit 0, $0202 1: entry 0", 0x00, 0x00, 0x021000, 0x01, 0x03, 0x00, 0x01, 0x00},
      {"bit 0, $0202 0: entry 1", 0x00, 0x00, 0x021000, 0x01, 0x03, 0x00, 0x00, 0x00},
      {"bit 1, $0202 1: entry 2", 0x00, 0x00, 0x021000, 0x02, 0x03, 0x00, 0x01, 0x10},
      {"bit 1, $0202 5: entry 3", 0x00, 0x00, 0x021000, 0x02, 0x03, 0x00, 0x05, 0x10},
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
    Ram want = ram_now();
    const uint32_t step = (c.a0 & 0x80 ? 0xFF0000u : 0) | c.a0 << 8 | c.x43c;
    const uint32_t v = (c.value + step) & 0xFFFFFF;
    want[0xBB] = (uint8_t)(v >> 16);
    want[0x0237] = (uint8_t)(v >> 8);
    want[0x041C] = (uint8_t)v;
    want[0x00] = c.a0 & 0x80 ? 0xFF : 0x00;
    const uint8_t bits = c.c0c & c.x480;
    if (!bits) {
      want[0x0791] = 0;
    } else if (!c.x791) {
      want[0x0791] = 0x18;
      int x = -1;
      if (bits & 1)
        x = c.x202 == 1 ? 0 : 1;
      else if (c.x3ad >= 0x10)
        x = c.x202 == 1 ? 2 : 3;
      if (x >= 0) {
        const uint16_t pos = (uint16_t)(0x05F8 + rom(0x0DB18F + x) + (rom(0x0DB193 + x) << 8));
        want[0x0219] = (uint8_t)pos;
        want[0x78] = (uint8_t)(pos >> 8);
        want[0x0202] = c.c0c ^ 0x03;
      }
    }
    returned(call(bank_0D_B197_M1X1), c.what);
    ram_is(want, c.what);
  }
}

TEST_F(Bank0dModeDispatch, StepSelectionInModeThree) {
  struct Case {
    const char* what;
    uint8_t d0b, d09, x480;
    int entry;
  } cases[] = {
      {"no bit", 0x00, 0x00, 0x0C, 0},
      {"bit 3, dp $09 low bits 0", 0x08, 0x08, 0x0C, 1},
      {"bit 3, dp $09 low bits set", 0x08, 0x01, 0x0C, 1},
      {"bit 2", 0x04, 0x00, 0x0C, 2},
      // Bits 0-2 of dp $09 one at a time and clear below the others; bit
      // 3 of the pad bits alone against all the others.
      {"bit 3, dp $09 $F8", 0x08, 0xF8, 0x0C, 1},
      {"bit 3, dp $09 bit 1", 0x08, 0x02, 0x0C, 1},
      {"bit 3, dp $09 bit 2", 0x08, 0x04, 0x0C, 1},
      {"every bit but 3", 0xF7, 0x00, 0xFF, 2},
      {"bit 3 alone of every bit", 0x08, 0x00, 0xFF, 1},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x28) = 3;
    ram(0x0B) = c.d0b;
    ram(0x09) = c.d09;
    ram(0x0480) = c.x480;
    Ram want = ram_now();
    const uint8_t step_hi = rom(0x0DB230 + c.entry);
    want[0xA0] = step_hi;
    want[0x043C] = rom(0x0DB233 + c.entry);
    want[0x070C] = step_hi & 0x80 ? 0x08 : 0x04;
    if (c.entry == 1 && !(c.d09 & 7)) want[0x1600] = 0x30;
    returned(call(fn_0D_B236_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.Y, c.entry) << c.what;
    EXPECT_EQ(g_cpu.X, step_hi) << c.what;
  }
  // Another mode: $B236 itself changes nothing; the state is $B26C's.
  reset();
  ram(0x28) = 1;
  ram(0x0700) = 0x12;
  ram(0x0704) = 1;
  const Ram want = ram_after(fn_0D_B26C_M1X1, g_cpu.A, g_cpu.X);
  returned(call(fn_0D_B236_M1X1), "mode 1");
  ram_is(want, "mode 1");
}

}  // namespace
