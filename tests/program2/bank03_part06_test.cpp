// Program 2, bank $03, $B000-$B7FF on the machine: the timer digit check.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_03_B7DE_M1X1(CpuState* cpu);
uint32_t fn_03_B5F0_M1X1(CpuState* cpu);
uint32_t fn_03_B62B_M1X1(CpuState* cpu);
uint32_t bank_03_B41F_M1X1(CpuState* cpu);
uint32_t bank_03_B780_M1X1(CpuState* cpu);
uint32_t bank_03_B793_M1X1(CpuState* cpu);

namespace {

// $DF52 runs translated: with the state cell $0756 set it stores 8 into
// $07AE, with $0756 clear 9 into $1602; both are clear before each case.
class TimerCheck : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x039C64 + 4 * 5, {0x44, 0x00, 0x01});  // record 5: one tile
      img.put(0x039C7C + 5, {0x24});                  // the timer's ones digit
    });
    ram(0x0770) = 1;
    ram(0x000F) = 8;
    ram(0x00BB) = 1;
    ram(0x0759) = 0xFF;
    ram(0x0756) = 3;
    ram(0x1700) = 0x10;
    ram(0x07AE) = 0;
    ram(0x078F) = 0;  // no delay running
    ram(0x0E73) = 0;
    // The pending addend holds nothing but the routine's own minus one.
    for (uint16_t a = 0x0144; a <= 0x014A; a++) ram(a) = 0;
  }
  static void timer(uint8_t h, uint8_t t, uint8_t o) {
    ram(0x07E9) = h;
    ram(0x07EA) = t;
    ram(0x07EB) = o;
  }
  // $03:B7DE on a model of work RAM (D = 0): the digit
  // adder and record writer, and for the time-out $03:DF52 as its
  // description tells it.
  void timer_check(Ram& m) const {
    if (!m[0x0770] || m[0x0F] < 8 || m[0x0F] == 0x0B || !((uint8_t)(m[0xBB] - 2) & 0x80) || m[0x078F]) return;
    if (!(m[0x07E9] | m[0x07EA] | m[0x07EB])) {
      m[0x0756] = 0;
      m[0x5D] = 0;  // $DF52 with the power state 0
      m[0x0754] = 1;
      callee_model::fixed_colour(m, image_);
      m[0x1602] = m[0x0E67] = m[0x0723] = 9;
      m[0xA0] = 0xFC;
      m[0x0F] = 0x0B;
      m[0x28] = 1;
      m[0x0747] = 0xFF;
      m[0x0775] = 0;
      m[0x0759]++;
      return;
    }
    if (m[0x07E9] == 1 && !(m[0x07EA] | m[0x07EB])) m[0x1600] = 0xFF;
    m[0x078F] = 0x18;
    m[0x014A] = 0xFF;
    if (!m[0x0E73]) callee_model::digit_add(m, 0x23);
    callee_model::digit_records(m, 0xA4, image_);
  }
};

TEST_F(TimerCheck, Guards) {
  struct Case {
    const char* name;
    uint8_t gate, state, height, delay;
    bool runs;
  } cases[] = {
      {"gate 0", 0, 8, 1, 0, false},      {"state 7", 1, 7, 1, 0, false},   {"state $0B", 1, 0x0B, 1, 0, false},
      {"state 8", 1, 8, 1, 0, true},      {"state 9", 1, 9, 1, 0, true},    {"state $0A", 1, 0x0A, 1, 0, true},
      {"state $0C", 1, 0x0C, 1, 0, true}, {"height 0", 1, 8, 0, 0, true},   {"height 2", 1, 8, 2, 0, false},
      {"height $81", 1, 8, 0x81, 0, false}, {"height $82", 1, 8, 0x82, 0, true}, {"delay 1", 1, 8, 1, 1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0770) = c.gate;
    ram(0x000F) = c.state;
    ram(0x00BB) = c.height;
    ram(0x078F) = c.delay;
    timer(1, 2, 3);
    returned(call(fn_03_B7DE_M1X1), c.name);
    Ram want = at_call();
    timer_check(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x078F), c.runs ? 0x18 : c.delay) << c.name;
    EXPECT_EQ(ram(0x07EB), c.runs ? 2 : 3) << c.name;
    EXPECT_EQ(ram(0x1700), c.runs ? 0x10 + 6 : 0x10) << c.name;
  }
}

TEST_F(TimerCheck, CountDown) {
  struct Case {
    const char* name;
    uint8_t t[3];
    uint8_t e73;
    bool signal;
    uint8_t after[3];
  } cases[] = {
      {"100 signals", {1, 0, 0}, 0, true, {0, 9, 9}},
      {"200", {2, 0, 0}, 0, false, {1, 9, 9}},
      {"101", {1, 0, 1}, 0, false, {1, 0, 0}},
      {"$0E73 set: no addition, the records still", {1, 0, 0}, 1, true, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    timer(c.t[0], c.t[1], c.t[2]);
    ram(0x0E73) = c.e73;
    returned(call(fn_03_B7DE_M1X1), c.name);
    Ram want = at_call();
    timer_check(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x1600), c.signal ? 0xFF : at_call()[0x1600]) << c.name;
    EXPECT_EQ(ram(0x078F), 0x18) << c.name;
    EXPECT_EQ(ram(0x014A), c.e73 ? 0xFF : 0x00) << c.name << ": the adder clears its addend";
    for (int k = 0; k < 3; k++) EXPECT_EQ(ram(0x07E9 + k), c.after[k]) << c.name << " digit " << k;
    // Codes 4 and $A: record 5 only, one tile (the ones digit).
    EXPECT_EQ(ram(0x1712), 0x58) << c.name;
    EXPECT_EQ(ram(0x1713), 0x44) << c.name;
    EXPECT_EQ(ram(0x1716), c.after[2]) << c.name;
    EXPECT_EQ(ram(0x1700), 0x16) << c.name;
    EXPECT_EQ(ram(0x07AE), 0) << c.name;
    EXPECT_EQ(ram(0x0759), 0xFF) << c.name;
  }
}

TEST_F(TimerCheck, TimeOut) {
  timer(0, 0, 0);
  returned(call(fn_03_B7DE_M1X1));
  Ram want = at_call();
  timer_check(want);
  ram_is(want, "the time-out");
  EXPECT_EQ(ram(0x0756), 0);
  EXPECT_EQ(ram(0x1602), 9) << "$DF52 on the cleared state cell";
  EXPECT_EQ(ram(0x0759), 0x00) << "$FF wraps";
  EXPECT_EQ(ram(0x078F), 0);
  EXPECT_EQ(ram(0x014A), 0);
  EXPECT_EQ(ram(0x1600), at_call()[0x1600]);
  EXPECT_EQ(ram(0x1700), 0x10) << "no records";
}

TEST_F(TimerCheck, DeadlineAtEntryYieldsThere) {
  frame(2);
  deadline_passed();
  note_ram();
  EXPECT_EQ(fn_03_B7DE_M1X1(&g_cpu), kTrovikYield);
  ram_is(at_call(), "nothing before the yield");
  EXPECT_EQ(g_br.unwind_pc24, 0x03B7DEu);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

class CaseSteps : public Prog2 {
 protected:
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // The steps on a model of work RAM (D = 0, binary mode).
  void band(Ram& m) const { callee_model::band(m, image_); }
  static void limited_step(Ram& m, uint8_t a) { callee_model::limited_step(m, a); }
  // $03:B41F.
  void case_three(Ram& m) const { callee_model::case_three(m, image_); }
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03B5ED, {0x11, 0x22, 0x33});              // $070C by band
      img.put(0x03B417, {0x10, 0x20, 0x30, 0x40});        // case 3: low bytes
      img.put(0x03B41B, {0x01, 0x02, 0x03, 0x04});        // and high bytes
    });
  }
};

TEST_F(CaseSteps, BandSelection) {
  struct Case {
    const char* name;
    uint8_t v700, ff4, dp46;
    uint8_t band, v703, dp46_after;
    bool reset;
  } cases[] = {
      {"$1C: band 0, $0703 copied, $0FF4 unread", 0x1C, 0x01, 0x01, 0, 0x1C, 0x01, false},
      {"$1B: band 1", 0x1B, 0x80, 0x02, 1, 0x55, 0x02, false},
      {"$0D: band 2", 0x0D, 0x80, 0x02, 2, 0x55, 0x02, false},
      {"$0FF4 AND $7F zero: only $070C", 0x05, 0x80, 0x02, 2, 0x55, 0x02, false},
      {"low bits equal dp $46: $0703 cleared, no reset", 0x05, 0x42, 0x02, 2, 0x00, 0x02, false},
      {"$0B: no reset", 0x0B, 0x41, 0x02, 2, 0x55, 0x02, false},
      {"$0A: reset from $0202", 0x0A, 0x41, 0x02, 2, 0x55, 0x77, true},
      // The other bits of $0FF4 set: bit 7 alone counts for nothing, the low
      // two bits against dp $46.
      {"$0FF4 $BC: low bits 0, reset", 0x0A, 0xBC, 0x02, 2, 0x55, 0x77, true},
      {"$0FF4 $BE: low bits equal dp $46", 0x05, 0xBE, 0x02, 2, 0x00, 0x02, false},
      {"$0FF4 $7F: low bits equal dp $46", 0x05, 0x7F, 0x03, 2, 0x00, 0x03, false},
      // Any one of bits 2-6 alone is not zero: low bits 0, reset.
      {"$0FF4 $04: reset", 0x0A, 0x04, 0x02, 2, 0x55, 0x77, true},
      {"$0FF4 $08: reset", 0x0A, 0x08, 0x02, 2, 0x55, 0x77, true},
      {"$0FF4 $10: reset", 0x0A, 0x10, 0x02, 2, 0x55, 0x77, true},
      {"$0FF4 $20: reset", 0x0A, 0x20, 0x02, 2, 0x55, 0x77, true},
      {"$0FF4 $40: reset", 0x0A, 0x40, 0x02, 2, 0x55, 0x77, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0700) = c.v700;
    ram(0x0FF4) = c.ff4;
    ram(0x0046) = c.dp46;
    ram(0x0703) = 0x55;
    ram(0x0202) = 0x77;
    ram(0x005D) = 0x44;
    ram(0x0705) = 0x66;
    returned(call(fn_03_B5F0_M1X1), c.name);
    Ram want = at_call();
    band(want);
    ram_is(want, c.name);
    EXPECT_EQ(g_cpu.Y, c.band) << c.name;
    EXPECT_EQ(ram(0x070C), 0x11 * (c.band + 1)) << c.name;
    EXPECT_EQ((uint8_t)g_cpu.A, ram(0x070C)) << c.name;
    EXPECT_EQ(ram(0x0703), c.v703) << c.name;
    EXPECT_EQ(ram(0x0046), c.dp46_after) << c.name;
    EXPECT_EQ(ram(0x005D), c.reset ? 0 : 0x44) << c.name;
    EXPECT_EQ(ram(0x0705), c.reset ? 0 : 0x66) << c.name;
  }
}

TEST_F(CaseSteps, LimitedStep) {
  struct Case {
    const char* name;
    uint8_t a, hi, lo, limit_add, limit_sub;
    uint8_t hi_after, lo_after, v700;
  } cases[] = {
      {"bit 0: add, the low carry reaches the high byte", 0x03, 0x10, 0xF0, 0x40, 0x00, 0x11, 0x10, 0x11},
      {"$02: subtract", 0x02, 0x10, 0xF0, 0x00, 0xC0, 0x10, 0xD0, 0x10},
      {"$80: subtract", 0x80, 0x10, 0xF0, 0x00, 0xC0, 0x10, 0xD0, 0x10},
      {"no mask, dp $5D zero: nothing moves", 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xF0, 0x00},
      {"no mask, dp $5D negative: add, magnitude", 0x00, 0x80, 0xF0, 0xC0, 0x00, 0x81, 0x10, 0x7F},
      {"no mask, dp $5D positive: subtract", 0x00, 0x30, 0x00, 0x00, 0x10, 0x2F, 0xE0, 0x2F},
      {"add limit: $0463 itself, no magnitude", 0x01, 0xF4, 0xF0, 0xF0, 0x00, 0xF0, 0x10, 0xF0},
      {"subtract limit: its magnitude", 0x02, 0x80, 0x10, 0x00, 0x90, 0x90, 0xF0, 0x70},
      {"no mask, dp $5D $8C: the magnitude of $8D", 0x00, 0x8C, 0xF0, 0xC0, 0x00, 0x8D, 0x10, 0x73},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0480) = 0xFF;
      ram(0x005D) = c.hi;
      ram(0x0705) = c.lo;
      ram(0x0701) = 0x00;
      ram(0x0702) = 0x20;
      ram(0x0463) = c.limit_add;
      ram(0x045D) = c.limit_sub;
      g_cpu.A = c.a;
      returned(call(fn_03_B62B_M1X1), c.name);
      Ram want = at_call();
      limited_step(want, c.a);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x005D), c.hi_after) << c.name;
      EXPECT_EQ(ram(0x0705), c.lo_after) << c.name;
      EXPECT_EQ(ram(0x0700), c.v700) << c.name;
      EXPECT_EQ((uint8_t)g_cpu.A, c.v700) << c.name;
    }
  });
}

TEST_F(CaseSteps, LimitedStepMaskAndDecimalMode) {
  both_carries_afresh([&] {
    ram(0x0480) = 0x02;  // A = $03 masked to $02: subtract
    ram(0x005D) = 0x10;
    ram(0x0705) = 0x15;
    ram(0x0701) = 0x00;
    ram(0x0702) = 0x06;
    ram(0x045D) = 0x05;
    g_cpu.A = 0x03;
    g_cpu.flag_d = 1;
    returned(call(fn_03_B62B_M1X1));
    // $10:$15 - $00:$06 in decimal is $10:$09; $10 - $05 keeps bit 7 clear.
    ram_is({{0x0705, 0x09}, {0x0700, 0x10}}, "decimal");
    EXPECT_EQ(ram(0x0705), 0x09) << "$15 - $06 in decimal";
    EXPECT_EQ(ram(0x005D), 0x10);
  });
}

TEST_F(CaseSteps, CaseThreeAdvance) {
  struct Case {
    const char* name;
    uint8_t a0, s43c, v41c, v237, bb;
    uint8_t v41c_after, v237_after, bb_after, sign;
  } cases[] = {
      {"negative step", 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0x00, 0xFF},
      {"low carry", 0x01, 0x20, 0xF0, 0x05, 0x02, 0x10, 0x07, 0x02, 0x00},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x00A0) = c.a0;
      ram(0x043C) = c.s43c;
      ram(0x041C) = c.v41c;
      ram(0x0237) = c.v237;
      ram(0x00BB) = c.bb;
      ram(0x0791) = 0x18;  // no table step
      ram(0x000C) = 0x01;
      ram(0x0480) = 0xFF;
      returned(call(bank_03_B41F_M1X1), c.name);
      Ram want = at_call();
      case_three(want);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x041C), c.v41c_after) << c.name;
      EXPECT_EQ(ram(0x0237), c.v237_after) << c.name;
      EXPECT_EQ(ram(0x00BB), c.bb_after) << c.name;
      EXPECT_EQ(ram(0x0000), c.sign) << c.name;
      EXPECT_EQ(ram(0x0791), 0x18) << c.name;
    }
  });
}

TEST_F(CaseSteps, CaseThreeTableStep) {
  struct Case {
    const char* name;
    uint8_t dp0c, mask, v791, v3ad, v202;
    int x;  // table entry, -1: none
    uint8_t v791_after, v202_after;
  } cases[] = {
      {"bit 0, $0202 = 1", 0x01, 0xFF, 0, 0x00, 0x01, 0, 0x18, 0x02},
      {"bit 0, $0202 = 0 (odd)", 0x03, 0xFF, 0, 0x00, 0x00, 1, 0x18, 0x00},
      {"$03AD $10, $0202 = 1", 0x02, 0xFF, 0, 0x10, 0x01, 2, 0x18, 0x01},
      {"$03AD $10, $0202 = 5", 0x02, 0xFF, 0, 0x10, 0x05, 3, 0x18, 0x01},
      {"$03AD $0F: no step", 0x02, 0xFF, 0, 0x0F, 0x05, -1, 0x18, 0x05},
      {"masked off: $0791 cleared", 0x03, 0x00, 0x18, 0x10, 0x05, -1, 0x00, 0x05},
      {"$0791 set: no step", 0x01, 0xFF, 0x07, 0x10, 0x01, -1, 0x07, 0x01},
      // dp $0C's other bits set: bits 0-1 alone turn for $0202.
      {"dp $0C $FD, $0202 = 1", 0xFD, 0xFF, 0, 0x00, 0x01, 0, 0x18, 0xFE},
      {"dp $0C $FE, $03AD $10, $0202 = 5", 0xFE, 0xFF, 0, 0x10, 0x05, 3, 0x18, 0xFD},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x000C) = c.dp0c;
      ram(0x0480) = c.mask;
      ram(0x0791) = c.v791;
      ram(0x03AD) = c.v3ad;
      ram(0x0202) = c.v202;
      ram(0x0219) = 0xF8;
      ram(0x0078) = 0x05;
      returned(call(bank_03_B41F_M1X1), c.name);
      Ram want = at_call();
      case_three(want);
      ram_is(want, c.name);
      const uint8_t lo = c.x < 0 ? 0xF8 : (uint8_t)(0xF8 + 0x10 * (c.x + 1));
      const uint8_t hi = c.x < 0 ? 0x05 : (uint8_t)(0x05 + (c.x + 1) + 1);  // with the low carry
      EXPECT_EQ(ram(0x0219), lo) << c.name;
      EXPECT_EQ(ram(0x0078), hi) << c.name;
      EXPECT_EQ(ram(0x0791), c.v791_after) << c.name;
      EXPECT_EQ(ram(0x0202), c.v202_after) << c.name;
    }
  });
}

class SlotPlacement : public Prog2 {
 protected:
  static constexpr uint8_t kSlot = 1;
  void SetUp() override {
    boot([](Prog2Image& img) { img.put(0x03B7DA, {0x10, 0x20, 0x05, 0x07, 0x99, 0x99}); });
    ram(0x07B8 + kSlot) = 0x01;  // table index 1
    ram(0x0219) = 0xF7;
    ram(0x0078) = 0x01;
    ram(0x0237) = 0x50;
    ram(0x0436 + kSlot) = 0x00;
    ram(0x0233 + kSlot) = 0xAA;
    ram(0x0092 + kSlot) = 0xAA;
    ram(0x00D5 + kSlot) = 0xAA;
    g_cpu.X = kSlot;
  }
  uint8_t& v251() { return ram(0x0251 + kSlot); }
};

TEST_F(SlotPlacement, Guard) {
  struct Case {
    const char* name;
    uint8_t v251, v79e, v202;
    bool placed;
    uint8_t v251_after, v436_after, v79e_after;
    uint8_t v7b8 = 0x01;  // its bit 0 is the table index
  } cases[] = {
      {"parked, delay running: nothing", 0xF8, 3, 0, false, 0xF8, 0x00, 3},
      {"parked, no delay: placed and stepped", 0xF8, 0, 0, true, 0x57, 0xE0, 7},
      {"$40: the step alone", 0x40, 0, 0, false, 0x3F, 0xE0, 0},
      {"$20 after the step stays", 0x21, 0, 0, false, 0x20, 0xE0, 0},
      {"$1F after the step parks", 0x20, 0, 0, false, 0xF8, 0xE0, 0},
      {"$00 wraps to $FF and stays", 0x00, 0, 0, false, 0xFF, 0xE0, 0},
      {"parked, no delay, $07B8 $FE: index 0", 0xF8, 0, 0, true, 0x57, 0xF0, 5, 0xFE},
      {"$40, $07B8 $05: index 1", 0x40, 0, 0, false, 0x3F, 0xE0, 0, 0x05},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      v251() = c.v251;
      ram(0x07B8 + kSlot) = c.v7b8;
      ram(0x079E) = c.v79e;
      ram(0x0202) = c.v202;
      returned(call(bank_03_B780_M1X1), c.name);
      Ram want = at_call();
      callee_model::slot_step(want, kSlot, image_, true);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0007), c.v7b8 == 0xFE ? 0 : 1) << c.name;
      EXPECT_EQ(v251(), c.v251_after) << c.name;
      EXPECT_EQ(ram(0x0436 + kSlot), c.v436_after) << c.name;
      EXPECT_EQ(ram(0x079E), c.v79e_after) << c.name;
      EXPECT_EQ(ram(0x00D5 + kSlot), c.placed ? 1 : 0xAA) << c.name;
      EXPECT_EQ(ram(0x0233 + kSlot), c.placed ? 0xF7 : 0xAA) << c.name;
      EXPECT_EQ(g_cpu.X, kSlot) << c.name;
    }
  });
}

TEST_F(SlotPlacement, PlacementOffsets) {
  struct Case {
    const char* name;
    uint8_t v202, dp07;
    uint8_t lo, hi, v79e;
  } cases[] = {{"offset 9 carries", 0x01, 0, 0x00, 0x02, 0x05},
               {"offset 0", 0x02, 0, 0xF7, 0x01, 0x05},
               {"dp $07 past the tables", 0x02, 2, 0xF7, 0x01, 0x99}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0202) = c.v202;
      ram(0x0007) = c.dp07;
      returned(call(bank_03_B793_M1X1), c.name);
      Ram want = at_call();
      callee_model::slot_step(want, kSlot, image_, false);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0233 + kSlot), c.lo) << c.name;
      EXPECT_EQ(ram(0x0092 + kSlot), c.hi) << c.name;
      EXPECT_EQ(ram(0x00D5 + kSlot), 1) << c.name;
      EXPECT_EQ(ram(0x079E), c.v79e) << c.name;
      EXPECT_EQ(g_cpu.Y, c.dp07) << c.name;
      EXPECT_EQ((uint8_t)g_cpu.A, v251()) << c.name;
    }
  });
}

}  // namespace
