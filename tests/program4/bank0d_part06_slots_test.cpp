// Program 4's step and limit selection $0D:B26C/$B322, the band $0D:B39D,
// the signed-value stepping $0D:B3D8, the three-slot loop $0D:B42F/$B47A,
// the two-slot state handler $0D:B495, the slot re-arm $0D:B52F/$B542, the
// counter tick $0D:B58D/$B5C5, the range pull $0D:B5FA, the slot 5 step
// $0D:B6A1 and the slot copy $0D:B7C9, on the machine. Each run is
// compared, work RAM whole, with a model: the routine's own steps, with
// its callees of other Parts entered directly on the way.
#include "bank0d_b000_fixture.h"
#include "tests/common/bank04_service_models.h"
#include "tests/common/work_ram_diff.h"

uint32_t fn_0D_B26C_M1X1(CpuState* cpu);
uint32_t fn_0D_B322_M1X1(CpuState* cpu);
uint32_t fn_0D_B39D_M1X1(CpuState* cpu);
uint32_t fn_0D_B3D8_M1X1(CpuState* cpu);
uint32_t fn_0D_B42F_M1X1(CpuState* cpu);
uint32_t fn_0D_B47A_M1X1(CpuState* cpu);
uint32_t fn_0D_B492_M1X1(CpuState* cpu);
uint32_t bank_0D_B495_M1X1(CpuState* cpu);
uint32_t bank_0D_B52F_M1X1(CpuState* cpu);
uint32_t bank_0D_B542_M1X1(CpuState* cpu);
uint32_t fn_0D_B58D_M1X1(CpuState* cpu);
uint32_t fn_0D_B5C5_M1X1(CpuState* cpu);
uint32_t fn_0D_B5E7_M1X1(CpuState* cpu);
uint32_t fn_0D_B5FA_M1X1(CpuState* cpu);
uint32_t fn_0D_983D_M1X1(CpuState* cpu);
uint32_t fn_0D_98AA_M1X1(CpuState* cpu);
uint32_t fn_0D_B63B_M1X1(CpuState* cpu);
uint32_t fn_0D_B6A1_M1X1(CpuState* cpu);
uint32_t bank_0D_B7C9_M1X1(CpuState* cpu);
uint32_t fn_0D_BF7E_M1X1(CpuState* cpu);
uint32_t fn_0D_BEAD_M1X1(CpuState* cpu);
uint32_t bank_0D_E932_M1X1(CpuState* cpu);
uint32_t bank_0D_E8C2_M1X1(CpuState* cpu);
uint32_t bank_0D_DB80_M1X1(CpuState* cpu);
uint32_t fn_0D_98AA_M1X1(CpuState* cpu);
uint32_t fn_0D_983D_M1X1(CpuState* cpu);
uint32_t bank_0D_BB27_M1X1(CpuState* cpu);
uint32_t fn_0D_FDE1_M1X1(CpuState* cpu);
uint32_t fn_0D_FD4F_M1X1(CpuState* cpu);
uint32_t bank_0D_FD30_M1X1(CpuState* cpu);
uint32_t bank_0D_FDC3_M1X1(CpuState* cpu);
uint32_t bank_0F_EC20_M1X1(CpuState* cpu);
uint32_t bank_0F_FC40_M1X1(CpuState* cpu);

namespace {

class Bank0dStepSelection : public Bank0dB000 {
 protected:
  // The band set-up's gates open: $070E and $0753 zero, dp $0D's bit 7
  // clear.
  static void start() {
    reset();
    ram(0x070E) = ram(0x0753) = 0;
    ram(0x0D) = 0;
  }
  // The common tail $B327-$B399 in m, from $0D:B322 (bit 0 of $1601 set
  // first) or jumped to: the limits' index, the step count in dp $00, the
  // limits and the step.
  void tail(Ram& m, bool from_b322) const {
    if (from_b322) m[0x1601] |= 0x01;
    int y = 0;
    bool counts = m[0x28] ? m[0x0700] < 0x19 : true;
    if (!m[0x28] && m[0x5C] && m[0x0C] == m[0x46]) {
      if (m[0x0A] & 0x40) {
        m[0x078B] = 0x0A;
        counts = false;
      } else if (m[0x078B]) {
        counts = false;
      }
    } else if (!m[0x28] && !m[0x5C]) {
      y = 1;
    }
    uint8_t n = 0;
    if (counts) {
      y++;
      n = m[0x0703] || m[0x0700] >= 0x21 ? 2 : 1;
    }
    m[0x00] = n;
    m[0x045D] = rom(0x0DB229 + y);
    m[0x0463] = rom(0x0DB22C + (m[0x0F] == 7 ? 3 : y));
    const uint8_t step = rom(0x0DB207 + n);
    m[0x0702] = step;
    m[0x0701] = 0;
    if (m[0x0202] != m[0x46] && !m[0x0EC2]) {
      m[0x0702] = (uint8_t)(step << 1);
      m[0x0701] = step >> 7;
    }
  }
};

TEST_F(Bank0dStepSelection, BandsAndTheSetUp) {
  struct Case {
    const char* what;
    uint8_t x700, x704, x27d;
    int band;  // -1: straight to the common tail
  } cases[] = {
      {"$08: band 0", 0x08, 0, 0, 0}, {"$09: band 1", 0x09, 0, 0, 1}, {"$18: band 2", 0x18, 0, 0, 2},
      {"$1B: band 3", 0x1B, 0, 0, 3}, {"$1C: band 4", 0x1C, 0, 0, 4}, {"$FF: band 4", 0xFF, 0, 0, 4},
      {"$0704: 5", 0x08, 1, 0, 5},   {"$0704, $027D: 6", 0x08, 1, 1, 6},
  };
  for (const Case& c : cases) {
    start();
    ram(0x0A) = 0x80;
    ram(0x28) = 0x00;
    ram(0x0700) = c.x700;
    ram(0x0704) = c.x704;
    ram(0x027D) = c.x27d;
    ram(0x0237) = 0x20;
    ram(0xBB) = 0x03;
    ram(0x041C) = ram(0x043C) = 0x99;
    Ram want = ram_now();
    want[0x0709] = rom(0x0DB1F9 + c.band);
    want[0x070A] = rom(0x0DB200 + c.band);
    want[0x043C] = rom(0x0DB222 + c.band);
    want[0xA0] = rom(0x0DB21B + c.band);
    want[0x041C] = 0;
    want[0x078A] = 0x20;
    want[0x28] = 1;
    want[0x0706] = 1;
    want[0x0707] = 0x03;
    want[0x0708] = 0x20;
    // $0704 zero ends as $B322 does: bit 0 of $1601; set, $1600 = $0E.
    if (c.x704) want[0x1600] = 0x0E;
    tail(want, !c.x704);
    returned(call(fn_0D_B26C_M1X1), c.what);
    ram_is(want, c.what);
  }
  // $0753 picks the second pair; $0237 below $14 clears dp $A0.
  start();
  ram(0x0A) = 0x80;
  ram(0x28) = 0x00;
  ram(0x0753) = 1;
  ram(0x0704) = 1;
  ram(0x027D) = 0;
  ram(0x0237) = 0x13;
  Ram want = ram_now();
  want[0x0707] = ram(0xBB);
  want[0x0709] = rom(0x0DB20A + 5);
  want[0x070A] = rom(0x0DB211 + 5);
  want[0x043C] = rom(0x0DB222 + 5);
  want[0x041C] = 0;
  want[0x078A] = 0x20;
  want[0x28] = 1;
  want[0x0706] = 1;
  want[0x0708] = 0x13;
  want[0x1600] = 0x0E;
  want[0xA0] = 0;  // $0237 below $14
  tail(want, false);
  returned(call(fn_0D_B26C_M1X1), "$0753");
  ram_is(want, "$0753");
}

TEST_F(Bank0dStepSelection, StraightToTheTail) {
  struct Case {
    const char* what;
    uint8_t x70e, d0a, d0d, mode, x704, x78a, a0;
  } cases[] = {
      {"$070E", 1, 0x80, 0x00, 0, 0, 0, 0},
      {"bit 7 of dp $0A clear", 0, 0x00, 0x00, 0, 0, 0, 0},
      {"bit 7 of dp $0D set", 0, 0x80, 0x80, 0, 0, 0, 0},
      {"mode, no $0704", 0, 0x80, 0x00, 1, 0, 0, 0},
      {"mode, $0704, no $078A, dp $A0 negative", 0, 0x80, 0x00, 1, 1, 0, 0x80},
      {"dp $0A all but bit 7", 0, 0x7F, 0x00, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x070E) = c.x70e;
    ram(0x0A) = c.d0a;
    ram(0x0D) = c.d0d;
    ram(0x28) = c.mode;
    ram(0x0704) = c.x704;
    ram(0x078A) = c.x78a;
    ram(0xA0) = c.a0;
    ram(0x0709) = ram(0x043C) = ram(0x041C) = 0x99;
    Ram want = ram_now();
    tail(want, false);
    returned(call(fn_0D_B26C_M1X1), c.what);
    ram_is(want, c.what);
  }
}

TEST_F(Bank0dStepSelection, LimitsAndStepOfTheTail) {
  struct Case {
    const char* what;
    uint8_t mode, x700, d5c, d0c, d46, d0a, x78b, x703, state, x202, xec2;
    int y, n;
    uint8_t x78b_after;
    bool doubled;
  } cases[] = {
      {"mode, $0700 at $19", 1, 0x19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
      {"mode, below $19", 1, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, false},
      {"mode, below, $0703", 1, 0x18, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, false},
      {"no mode, dp $5C zero", 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, false},
      {"no mode, dp $5C zero, $0700 $21", 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, false},
      {"dp $0C not dp $46", 0, 0x10, 1, 1, 2, 0, 0, 0, 0, 2, 0, 1, 1, 0, false},
      {"equal, bit 6", 0, 0x10, 1, 1, 1, 0x40, 0, 0, 0, 1, 0, 0, 0, 0x0A, false},
      {"equal, $078B", 0, 0x10, 1, 1, 1, 0x00, 5, 0, 0, 1, 0, 0, 0, 5, false},
      {"equal, neither", 0, 0x10, 1, 1, 1, 0x00, 0, 0, 0, 1, 0, 1, 1, 0, false},
      {"state 7", 1, 0x19, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, false},
      {"doubled", 1, 0x18, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 1, 0, true},
      {"$0EC2 keeps it", 1, 0x18, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1, 0, false},
      // Bit 6 of dp $0A alone decides, the other bits set.
      {"equal, all but bit 6", 0, 0x10, 1, 1, 1, 0xBF, 0, 0, 0, 1, 0, 1, 1, 0, false},
      {"equal, every bit", 0, 0x10, 1, 1, 1, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0x0A, false},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x28) = c.mode;
    ram(0x0700) = c.x700;
    ram(0x5C) = c.d5c;
    ram(0x0C) = c.d0c;
    ram(0x46) = c.d46;
    ram(0x0A) = c.d0a;
    ram(0x078B) = c.x78b;
    ram(0x0703) = c.x703;
    ram(0x0F) = c.state;
    ram(0x0202) = c.x202;
    ram(0x0EC2) = c.xec2;
    Ram want = ram_now();
    tail(want, true);
    EXPECT_EQ(want[0x045D], rom(0x0DB229 + c.y)) << c.what;
    EXPECT_EQ(want[0x0463], rom(0x0DB22C + (c.state == 7 ? 3 : c.y))) << c.what;
    const uint8_t step = rom(0x0DB207 + c.n);
    EXPECT_EQ(want[0x0702], c.doubled ? (uint8_t)(step << 1) : step) << c.what;
    EXPECT_EQ(want[0x0701], c.doubled ? step >> 7 : 0) << c.what;
    EXPECT_EQ(want[0x078B], c.x78b_after) << c.what;
    returned(call(fn_0D_B322_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.Y, c.n) << c.what;
  }
}

using Bank0dSignedValue = Bank0dB000;

TEST_F(Bank0dSignedValue, DirectionClampsAndMagnitude) {
  struct Case {
    const char* what;
    uint8_t a, v, f;
    uint8_t v_after, f_after, x700;
  } cases[] = {
      {"bit 0 adds", 0x01, 0x02, 0x80, 0x03, 0xC0, 0x03},
      {"bit 1 subtracts", 0x02, 0x02, 0x80, 0x01, 0x40, 0x01},
      {"both: bit 0 adds", 0x03, 0x02, 0x80, 0x03, 0xC0, 0x03},
      {"none: toward zero from above", 0x00, 0x02, 0x80, 0x01, 0x40, 0x01},
      {"none: toward zero from below", 0x00, 0xFE, 0x80, 0xFF, 0xC0, 0x01},
      {"none at zero", 0x00, 0x00, 0x80, 0x00, 0x80, 0x00},
      {"up to the limit exactly", 0x01, 0x07, 0x80, 0x08, 0xC0, 0x08},
      {"past the upper limit", 0x01, 0x08, 0x00, 0x08, 0x40, 0x08},
      {"past the lower limit", 0x02, 0xF8, 0x00, 0xF8, 0xC0, 0x08},
      {"negative: the magnitude", 0x02, 0xFC, 0x00, 0xFA, 0xC0, 0x06},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0480) = 0x03;
    ram(0x0701) = 0x01;
    ram(0x0702) = 0x40;
    ram(0x0463) = 0x08;
    ram(0x045D) = 0xF8;
    ram(0x5D) = c.v;
    ram(0x0705) = c.f;
    g_cpu.A = c.a;
    g_cpu.X = 0x31;
    g_cpu.Y = 0x32;
    Ram want = ram_now();
    want[0x5D] = c.v_after;
    want[0x0705] = c.f_after;
    want[0x0700] = c.x700;
    returned(call(fn_0D_B3D8_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(a(), c.x700) << c.what;
    EXPECT_EQ(g_cpu.X, 0x31) << c.what;
    EXPECT_EQ(g_cpu.Y, 0x32) << c.what;
  }
}

TEST_F(Bank0dSignedValue, BandOfTheMagnitude) {
  struct Case {
    const char* what;
    uint8_t x700, pad, d46;
    int band;
    uint8_t x703;
    bool value_reset;
  } cases[] = {
      {"$1C: band 0 keeps $0700", 0x1C, 0x00, 0, 0, 0x1C, false},
      {"$0E: band 1, no pad", 0x0E, 0x00, 0, 1, 0x55, false},
      {"$0D: band 2, pad equal", 0x0D, 0x81, 1, 2, 0x00, false},
      {"$0A: pad other, below $0B", 0x0A, 0x02, 1, 2, 0x55, true},
      {"$0B: pad other", 0x0B, 0x02, 1, 2, 0x55, false},
      // One pad bit at a time: bit 7 alone is no pad; bits 2-6 alone are a
      // pad whose low two bits are 0.
      {"$0A: pad bit 7 alone", 0x0A, 0x80, 0, 2, 0x55, false},
      {"$0A: pad bit 6 alone", 0x0A, 0x40, 0, 2, 0x00, false},
      {"$0A: pad bit 5 alone", 0x0A, 0x20, 0, 2, 0x00, false},
      {"$0A: pad bit 4 alone", 0x0A, 0x10, 0, 2, 0x00, false},
      {"$0A: pad bit 3 alone", 0x0A, 0x08, 0, 2, 0x00, false},
      {"$0A: pad bit 2 alone", 0x0A, 0x04, 0, 2, 0x00, false},
      {"$0A: pad bit 1 alone, equal", 0x0A, 0x02, 2, 2, 0x00, false},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0700) = c.x700;
    ram(0x0FF4) = c.pad;
    ram(0x46) = c.d46;
    ram(0x0703) = 0x55;
    ram(0x5D) = 0x12;
    ram(0x0705) = 0x34;
    ram(0x0202) = 0x03;
    Ram want = ram_now();
    want[0x070C] = rom(0x0DB39A + c.band);
    want[0x0703] = c.x703;
    if (c.value_reset) {
      want[0x5D] = want[0x0705] = 0;
      want[0x46] = 0x03;
    }
    returned(call(fn_0D_B39D_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.Y, c.band) << c.what;
  }
}

class Bank0dThreeSlots : public Bank0dB000 {
 protected:
  // $0D:B47A: unless dp $5C is set, slots 2, 1 and 0 each through $B52F,
  // $FD30, $FDC3 and $0F:EC20 (watched: its call noted).
  static void loop() {
    if (ram(0x5C)) return;
    for (int x = 2; x >= 0; x--) {
      g_cpu.X = (uint8_t)x;
      ram(0x9E) = (uint8_t)x;
      enter(bank_0D_B52F_M1X1);
      enter(bank_0D_FD30_M1X1);
      enter(bank_0D_FDC3_M1X1);
      note(kTagEC20, (uint8_t)g_cpu.X);
      enter_watched(bank_0F_EC20_M1X1, 0x0F);
    }
  }
};

TEST_F(Bank0dThreeSlots, StartOfASlotThenBothPasses) {
  struct Case {
    const char* what;
    uint8_t x756, d0a, d0d, x6ce, d33, bb, x714, mode;
    bool start;
  } cases[] = {
      {"$0756 below 2", 1, 0x40, 0, 0, 0, 1, 0, 0, false},
      {"all pass: slot 0", 2, 0x40, 0, 0, 0, 1, 0, 0, true},
      {"all pass: slot 1", 2, 0x40, 0, 1, 0, 1, 0, 0, true},
      {"bit 6 of dp $0A clear", 2, 0x00, 0, 0, 0, 1, 0, 0, false},
      {"bit 6 of dp $0D set", 2, 0x40, 0x40, 0, 0, 1, 0, 0, false},
      {"slot busy", 2, 0x40, 0, 0, 1, 1, 0, 0, false},
      {"dp $BB not 1", 2, 0x40, 0, 0, 0, 2, 0, 0, false},
      {"$0714", 2, 0x40, 0, 0, 0, 1, 1, 0, false},
      {"mode 3", 2, 0x40, 0, 0, 0, 1, 0, 3, false},
      // The masks over a byte and its complement.
      {"dp $0A all but bit 6", 2, 0xBF, 0, 0, 0, 1, 0, 0, false},
      {"dp $0A every bit, dp $0D all but bit 6", 2, 0xFF, 0xBF, 0, 0, 1, 0, 0, true},
      {"$06CE $FE: slot 0", 2, 0x40, 0, 0xFE, 0, 1, 0, 0, true},
      {"$06CE $FF: slot 1", 2, 0x40, 0, 0xFF, 0, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0756) = c.x756;
    ram(0x0A) = c.d0a;
    ram(0x0D) = c.d0d;
    ram(0x06CE) = c.x6ce;
    ram(0x33 + (c.x6ce & 1)) = c.d33;
    ram(0xBB) = c.bb;
    ram(0x0714) = c.x714;
    ram(0x28) = c.mode;
    ram(0x070C) = 0x0E;
    ram(0x5C) = 1;  // no slot loop
    const uint8_t s = c.x6ce & 1;
    const uint8_t c6 = ram(0xC6 + s);
    const Ram want = built([&] {
      if (c.start) {
        ram(0x1603) = 0x06;
        ram(0x33 + s) = 0x02;
        ram(0x0711) = ram(0x070C);
        ram(0x0789) = (uint8_t)(ram(0x070C) - 1);
        ram(0x06CE)++;
      }
      if (c.x756 >= 2)
        for (uint8_t x : {0, 1}) {
          g_cpu.X = x;
          enter(bank_0D_B495_M1X1);
        }
      loop();
    });
    returned(call(fn_0D_B42F_M1X1), c.what);
    ram_is(want, c.what);
    // The started slot's state 2 runs its set-up pass at once.
    EXPECT_EQ(ram(0xC6 + s), c.start ? 1 : c6) << c.what;
  }
}

TEST_F(Bank0dThreeSlots, LoopOverSlotsTwoToZero) {
  ram(0x5C) = 1;
  g_cpu.X = 0x44;
  returned(call(fn_0D_B47A_M1X1), "dp $5C set");
  EXPECT_EQ(g_cpu.X, 0x44);
  EXPECT_TRUE(calls().empty());
  reset();
  ram(0x5C) = 0;
  const Ram want = built(loop);
  returned(call(fn_0D_B47A_M1X1), "the loop");
  ram_is(want, "the loop");
  EXPECT_EQ(calls(), (std::vector<std::pair<uint8_t, uint8_t>>{{kTagEC20, 2}, {kTagEC20, 1}, {kTagEC20, 0}}));
  EXPECT_EQ(g_cpu.X, 0xFF);
  reset();
  g_cpu.A = 0x12;
  const Ram before = ram_now();
  returned(call(fn_0D_B492_M1X1), "$B492");
  ram_is(before, "$B492");
  EXPECT_EQ(a(), 0x12);
  reset();
  ram(0x0756) = 1;
  resumes_as_whole(fn_0D_B42F_M1X1, 0x0DB47A, fn_0D_B47A_M1X1, "$B42F at $B47A");
}

class Bank0dTwoSlots : public Bank0dB000 {
 protected:
  // $03D2, $03AF and $03BA are the handler's inputs here: their writers
  // $0D:FDB9 and $0D:FD39 are stand-ins that leave them alone; the gate
  // $0D:E8C2 runs its own code, logged.
  void callee_standins(Bank0dImage& img) override {
    Bank0dB000::callee_standins(img);
    far_logger(img, 0x0DFD39, 0x39, 0x0DBC10);
    far_logger(img, 0x0DFDB9, 0xB9, 0x0DBC28);
    img.log_calls(0x0DE8C2, 0xC2);
  }
  static constexpr uint8_t kSlot = 1, kRec = 0x20;
  void slot(uint8_t state, uint8_t dir) {
    reset();
    g_cpu.X = kSlot;
    ram(0x33 + kSlot) = state;
    ram(0x0068 + kSlot) = dir;
    ram(0x0B56 + kSlot) = kRec;
    ram(0x0B51 + kSlot) = kRec;
    ram(0x03BA) = 0x50;
    // The element the pass steps (slot + $0B) without fractions, at rest
    // and low on the second axis: below $18 the gate $0D:E8C2 lets the
    // pass go on.
    for (uint16_t a : {0x0401, 0x041C, 0x043C, 0x00A0, 0x0237}) ram(a + kSlot + 0x0B) = 0;
    // The four records and their flag bytes hold a seed no pass writes.
    for (int k = 0; k < 16; k++) ram(0x0800 + kRec + k) = kSeed;
    for (int k = 0; k < 4; k++) ram(0x0C00 + kRec + 4 * k) = kSeed;
  }
  static constexpr uint8_t kSeed = 0x5A;
  // One pass of $0D:B495 for the slot in X, its callees of other Parts
  // entered directly and the stand-ins' calls noted.
  void pass() const {
    const uint8_t x = (uint8_t)g_cpu.X;
    ram(0x9E) = x;
    const uint8_t st = ram(0x33 + x);
    if (st & 0x80) return second(x);
    if (!st) return;
    if (st >= 2) {
      const unsigned lo = ram(0x0219) + 4u;
      ram(0x0224 + x) = (uint8_t)lo;
      ram(0x83 + x) = (uint8_t)(ram(0x78) + (lo >> 8));
      ram(0x0242 + x) = ram(0x0237);
      ram(0xC6 + x) = 1;
      ram(0x68 + x) = rom(0x0DB493 + (uint8_t)(ram(0x0202) - 1));
      ram(0xAB + x) = 4;
      ram(0x049A + x) = 7;
      ram(0x33 + x)--;
    }
    g_cpu.X = (uint8_t)(x + 0x0B);
    ram(0x00) = 0x50;
    ram(0x02) = 0x03;
    g_cpu.A = 0;
    enter(fn_0D_BF7E_M1X1);
    enter(fn_0D_BEAD_M1X1);
    g_cpu.X = ram(0x9E);
    note(0x39, (uint8_t)g_cpu.X);
    note(0xB9, (uint8_t)g_cpu.X);
    enter(bank_0D_E932_M1X1);
    note(0xC2, (uint8_t)g_cpu.X);
    enter_watched(bank_0D_E8C2_M1X1);
    const uint8_t d = ram(0x03D2), xs = (uint8_t)g_cpu.X;
    if (d & 0xFC) {
      const bool down = ram(0x0068 + xs) & 0x80;
      if ((d & 0xF0) || (down ? (d & 0x0C) == 0x0C : (d & 0x0F) == 0x0F)) {
        ram(0x33 + xs) = 0;
        return;
      }
    } else {
      note(kTagDB80, xs);
      enter_watched(bank_0D_DB80_M1X1);
    }
    const uint8_t xr = (uint8_t)g_cpu.X, y = ram(0x0B56 + xr);
    ram(0x0801 + y) = ram(0x03BA);
    ram(0x0800 + y) = ram(0x03AF);
    ram(0x0802 + y) = (uint8_t)(((ram(0x09) >> 2) & 1) | 0xBE);
    ram(0x0803 + y) = ram(0x09) & 0x08 ? 0xE8 : 0x28;
    if ((ram(0x0068 + xr) & 0x80) && ram(0x03AF) >= 0xF8) ram(0x0C00 + y) = 1;
  }
  // The second phase: the four-record group, or the slot's end.
  void second(uint8_t x) const {
    note(0x39, x);
    const uint8_t y = ram(0x0B51 + x);
    const uint8_t af = ram(0x03AF);
    if (!(ram(0x0068 + x) & 0x80)) {
      ram(0x03AF) = (uint8_t)(af - 4);
      if (ram(0x03AF) >= 0xF8) ram(0x0C08 + y) = ram(0x0C0C + y) = 1;
    } else if (af >= 0xF0) {
      ram(0x0C00 + y) = ram(0x0C04 + y) = 1;
      if (af < 0xF8) ram(0x0C08 + y) = ram(0x0C0C + y) = 1;
    }
    const uint8_t k = (ram(0x33 + x)++ >> 1) & 7;
    if (k >= 3) {
      ram(0x33 + x) = 0;
      return;
    }
    const uint8_t t = rom(0x0DF494 + k), v = ram(0x03BA), h = ram(0x03AF);
    const uint8_t attr[4] = {0x28, 0xA8, 0x68, 0xE8};
    for (int j = 0; j < 4; j++) {
      ram(0x0800 + y + 4 * j) = (uint8_t)(h + (j >= 2 ? 8 : 0));
      ram(0x0801 + y + 4 * j) = (uint8_t)(v - 4 + (j & 1 ? 8 : 0));
      ram(0x0802 + y + 4 * j) = t;
      ram(0x0803 + y + 4 * j) = attr[j];
    }
  }
};

TEST_F(Bank0dTwoSlots, FirstPhase) {
  struct Case {
    const char* what;
    uint8_t state, d3d2, dir, af, d09;
    uint8_t state_after;
    bool record, db80, flag;
  } cases[] = {
      {"state 0", 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, false, false, false},
      {"state 1: no set-up", 0x01, 0x04, 0x40, 0x00, 0x00, 0x01, true, false, false},
      {"state 2: set-up, then 1", 0x02, 0x08, 0x40, 0x00, 0x00, 0x01, true, false, false},
      {"bits 2-7 clear: the scan first", 0x01, 0x03, 0x40, 0x00, 0x00, 0x01, true, true, false},
      {"a bit 4-7: ended", 0x01, 0x10, 0x40, 0x00, 0x00, 0x00, false, false, false},
      {"$0C, up: written", 0x01, 0x0C, 0x40, 0x00, 0x00, 0x01, true, false, false},
      {"$0C, down: ended", 0x01, 0x0C, 0xC0, 0x00, 0x00, 0x00, false, false, false},
      {"$0F, up: ended", 0x01, 0x0F, 0x40, 0x00, 0x00, 0x00, false, false, false},
      {"$04, down: written", 0x01, 0x04, 0xC0, 0x00, 0x00, 0x01, true, false, false},
      {"down, $03AF $F8: flagged", 0x01, 0x04, 0xC0, 0xF8, 0x0C, 0x01, true, false, true},
      {"up, $03AF $F8: no flag", 0x01, 0x04, 0x40, 0xF8, 0x0C, 0x01, true, false, false},
      // Each of bits 5-7 alone ends the slot; bits 0-1 beside bit 2 do not.
      {"$80, up: ended", 0x01, 0x80, 0x40, 0x00, 0x00, 0x00, false, false, false},
      {"$40, down: ended", 0x01, 0x40, 0xC0, 0x00, 0x00, 0x00, false, false, false},
      {"$20, up: ended", 0x01, 0x20, 0x40, 0x00, 0x00, 0x00, false, false, false},
      {"$05, up: written", 0x01, 0x05, 0x40, 0x00, 0x00, 0x01, true, false, false},
      {"$06, down: written", 0x01, 0x06, 0xC0, 0x00, 0x00, 0x01, true, false, false},
      {"$0F, down: ended", 0x01, 0x0F, 0xC0, 0x00, 0x00, 0x00, false, false, false},
      {"$0D, down: ended", 0x01, 0x0D, 0xC0, 0x00, 0x00, 0x00, false, false, false},
  };
  for (const Case& c : cases) {
    slot(c.state, c.dir);
    ram(0x03D2) = c.d3d2;
    ram(0x03AF) = c.af;
    ram(0x09) = c.d09;
    ram(0x0202) = 2;
    ram(0x0237) = 0;  // what the set-up copies stays below the gate's $18
    const Ram want = built([this] { pass(); });
    returned(call(bank_0D_B495_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x33 + kSlot), c.state_after) << c.what;
    EXPECT_EQ(g_cpu.X, kSlot) << c.what;
    EXPECT_EQ(called(kTagDB80), c.db80) << c.what;
    EXPECT_EQ(ram(0x0803 + kRec) != kSeed, c.record) << c.what;
    EXPECT_EQ(ram(0x0C00 + kRec), c.flag ? 1 : kSeed) << c.what;
  }
  // The set-up: the source plus 4, $0237, the direction byte by $0202.
  for (uint8_t x202 : {0x02, 0x00}) {
    slot(0x02, 0x40);
    ram(0x03D2) = 0x04;
    ram(0x78) = 0x01;
    ram(0x0219) = 0xFE;
    ram(0x0237) = 0x66;
    ram(0x0202) = x202;
    const Ram want = built([this] { pass(); });
    returned(call(bank_0D_B495_M1X1));
    ram_is(want, "set-up, $0202 " + std::to_string(x202));
    const uint8_t dir = rom(0x0DB493 + (uint8_t)(x202 - 1));  // $0202 0 reads $B592
    EXPECT_EQ(ram(0x68 + kSlot), dir);
    // The pass's steps then move what the set-up placed: $0D:BEAD the
    // first axis (element slot + 11, $78/$0219 + 12) by the 4.4 speed
    // dp $68 + slot, $0D:BF7E the second ($0237 + 12) by the speed 4.
    const int whole = (dir >> 4) >= 8 ? (dir >> 4) - 16 : dir >> 4;
    EXPECT_EQ(ram(0x83 + kSlot) << 8 | ram(0x0224 + kSlot), 0x0202 + whole);
    EXPECT_EQ(ram(0x0242 + kSlot), 0x66 + 4);
    EXPECT_EQ(ram(0xAB + kSlot), 4);
    EXPECT_EQ(ram(0x049A + kSlot), 7);
  }
}

TEST_F(Bank0dTwoSlots, SecondPhase) {
  struct Case {
    const char* what;
    uint8_t state, dir, af;
    uint8_t af_after, flags;  // bits 0-3: $0C00, $0C04, $0C08, $0C0C + Y
    int tile;                 // -1: the slot ends
  } cases[] = {
      {"up, $03AF drops by 4", 0x80, 0x40, 0x80, 0x7C, 0x0, 0},
      {"up, wraps", 0x81, 0x40, 0x02, 0xFE, 0xC, 0},
      {"down, below $F0", 0x82, 0xC0, 0xEF, 0xEF, 0x0, 1},
      {"down, $F0-$F7", 0x83, 0xC0, 0xF4, 0xF4, 0xF, 1},
      {"down, $F8 on", 0x84, 0xC0, 0xF8, 0xF8, 0x3, 2},
      {"$86 ends", 0x86, 0xC0, 0x10, 0x10, 0x0, -1},
  };
  for (const Case& c : cases) {
    slot(c.state, c.dir);
    ram(0x03AF) = c.af;
    const Ram want = built([this] { pass(); });
    returned(call(bank_0D_B495_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x03AF), c.af_after) << c.what;
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(ram(0x0C00 + kRec + 4 * k), (c.flags >> k) & 1 ? 1 : kSeed) << c.what << " flag " << k;
    EXPECT_EQ(ram(0x33 + kSlot), c.tile < 0 ? 0 : c.state + 1) << c.what;
    EXPECT_EQ(g_cpu.X, kSlot) << c.what;
    if (c.tile < 0) {
      EXPECT_EQ(ram(0x0803 + kRec), kSeed) << c.what;
      continue;
    }
    const uint8_t attr[4] = {0x28, 0xA8, 0x68, 0xE8};
    for (int k = 0; k < 4; k++) {
      const uint16_t r = (uint16_t)(0x0800 + kRec + 4 * k);
      EXPECT_EQ(ram(r), (uint8_t)(c.af_after + (k >= 2 ? 8 : 0))) << c.what << " record " << k;
      EXPECT_EQ(ram(r + 1), k & 1 ? 0x54 : 0x4C) << c.what << " record " << k;
      EXPECT_EQ(ram(r + 2), rom(0x0DF494 + c.tile)) << c.what << " record " << k;
      EXPECT_EQ(ram(r + 3), attr[k]) << c.what << " record " << k;
    }
  }
}

using Bank0dRearm = Bank0dB000;

TEST_F(Bank0dRearm, ParkedSlotsRearmAndDescend) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t byte, x251, gate, x202, x219, x237, frac, index;
    uint8_t x251_after, frac_after;  // in binary
    bool rearmed;
  } cases[] = {
      {"parked, gate closed", bank_0D_B52F_M1X1, 0x00, 0xF8, 1, 0, 0x10, 0x40, 0x00, 0, 0xF8, 0x00, false},
      {"parked, gate open", bank_0D_B52F_M1X1, 0x00, 0xF8, 0, 0, 0x10, 0x40, 0x00, 0, 0x47, 0xF0, true},
      {"re-armed below $20", bank_0D_B52F_M1X1, 0x01, 0xF8, 0, 1, 0xFA, 0x10, 0x00, 1, 0xF8, 0xD0, true},
      {"descent: $20 stays", bank_0D_B52F_M1X1, 0x00, 0x21, 1, 0, 0x00, 0x00, 0x00, 0, 0x20, 0xF0, false},
      {"descent: $1F parks", bank_0D_B52F_M1X1, 0x00, 0x20, 1, 0, 0x00, 0x00, 0x00, 0, 0xF8, 0xF0, false},
      {"$B542 ignores the gate", bank_0D_B542_M1X1, 0x00, 0x60, 1, 0, 0x10, 0x40, 0x00, 1, 0x47, 0xD0, true},
      {"re-armed, $0219 + 9 carries", bank_0D_B542_M1X1, 0x00, 0x60, 1, 1, 0xF9, 0x19, 0x35, 1, 0x21, 0x05, true},
      // Bit 0 of the slot's byte alone is the index.
      {"parked, gate open, byte $FE", bank_0D_B52F_M1X1, 0xFE, 0xF8, 0, 0, 0x10, 0x40, 0x00, 0, 0x47, 0xF0, true},
      {"re-armed below $20, byte $FF", bank_0D_B52F_M1X1, 0xFF, 0xF8, 0, 1, 0xFA, 0x10, 0x00, 1, 0xF8, 0xD0, true},
  };
  // The sums follow the decimal flag as the caller left it.
  for (const bool decimal : {false, true})
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (decimal ? ", decimal" : "");
      reset();
      const uint8_t x = 2;
      g_cpu.X = x;
      g_cpu.Y = 0x5A;
      g_cpu.flag_d = decimal;
      ram(0x07B8 + x) = c.byte;
      ram(0x07) = c.index;  // $B542's caller's index (B52F writes its own)
      ram(0x0251 + x) = c.x251;
      ram(0x0436 + x) = c.frac;
      ram(0x079E) = c.gate;
      ram(0x0202) = c.x202;
      ram(0x78) = 0x03;
      ram(0x0219) = c.x219;
      ram(0x0237) = c.x237;
      Ram want = ram_now();
      const bool b52f = c.fn == bank_0D_B52F_M1X1;
      if (b52f) want[0x07] = c.byte & 1;
      const uint8_t d = want[0x07];
      const bool descent_only = b52f && c.x251 != 0xF8;
      const bool early = b52f && !descent_only && c.gate;
      if (!descent_only && !early) {
        bool carry = c.x202 & 1;  // LSR, and no CLC before the first sum
        want[0x0233 + x] = adc_carry(carry ? 8 : 0, c.x219, carry);
        want[0x92 + x] = adc_carry(0x03, 0x00, carry);
        carry = false;
        want[0x0251 + x] = adc_carry(c.x237, 0x08, carry);
        want[0xD5 + x] = 1;
        want[0x079E] = rom(0x0DB58B + d);
      }
      if (!early) {
        bool carry = true;
        want[0x0436 + x] = sbc_carry(want[0x0436 + x], rom(0x0DB589 + d), carry);
        const uint8_t hi = sbc_carry(want[0x0251 + x], 0x00, carry);
        want[0x0251 + x] = hi >= 0x20 ? hi : 0xF8;
      }
      returned(call(c.fn), what);
      ram_is(want, what);
      // A is the byte stored in $0251,X and Y = dp $07; the early return
      // leaves A = $079E and Y as it came. X is the slot throughout.
      EXPECT_EQ(a(), early ? c.gate : want[0x0251 + x]) << what;
      EXPECT_EQ(g_cpu.Y, early ? 0x5A : d) << what;
      EXPECT_EQ(g_cpu.X, x) << what;
      EXPECT_EQ(ram(0x07), c.index) << what;
      if (!decimal) {
        EXPECT_EQ(ram(0x0251 + x), c.x251_after) << what;
        EXPECT_EQ(ram(0x0436 + x), c.frac_after) << what;
      }
      if (c.rearmed) {
        if (!decimal) {
          const uint16_t first = (uint16_t)(0x0300 + c.x219 + (c.x202 & 1 ? 9 : 0));
          EXPECT_EQ(ram(0x92 + x) << 8 | ram(0x0233 + x), first) << what;
        }
        EXPECT_EQ(ram(0xD5 + x), 1) << what;
        EXPECT_EQ(ram(0x079E), rom(0x0DB58B + c.index)) << what;
      } else {
        EXPECT_EQ(ram(0x079E), c.gate) << what;
      }
    }
  reset();
  g_cpu.X = 1;
  ram(0x0251 + 1) = 0xF8;
  ram(0x079E) = 0;
  resumes_as_whole(bank_0D_B52F_M1X1, 0x0DB542, bank_0D_B542_M1X1, "$B52F at $B542");
}

class Bank0dCounterTick : public Bank0dB000 {
 protected:
  // $0D:B58D's steps; $0D:98AA and $0D:983D entered directly, the call of
  // $0D:DE8A noted.
  static void tick() {
    const uint8_t st = ram(0x0F);
    if (!ram(0x0770) || st < 8 || st == 0x0B || !((uint8_t)(ram(0xBB) - 2) & 0x80) || ram(0x078F)) return;
    if (!(ram(0x07E9) | ram(0x07EA) | ram(0x07EB))) {
      ram(0x0756) = 0;
      note(kTagDE8A, (uint8_t)g_cpu.X);
      ram(0x0759)++;
      return;
    }
    if (ram(0x07E9) == 1 && !(ram(0x07EA) | ram(0x07EB))) ram(0x1600) = 0xFF;
    ram(0x078F) = 0x18;
    g_cpu.Y = 0x23;
    ram(0x014A) = 0xFF;
    if (!ram(0x0E73)) enter(fn_0D_98AA_M1X1);
    g_cpu.A = 0xA4;
    enter(fn_0D_983D_M1X1);
  }
};

TEST_F(Bank0dCounterTick, GatesZeroAndOneHundred) {
  struct Case {
    const char* what;
    uint8_t x770, state, bb, delay, d9, d10, d1, e73;
    bool tick, zero;
    uint8_t x1600;
    uint32_t counter_after;  // the three digits
  } cases[] = {
      {"$0770 zero", 0, 8, 0, 0, 1, 2, 3, 0, false, false, 0, 0x010203},
      {"state 7", 1, 7, 0, 0, 1, 2, 3, 0, false, false, 0, 0x010203},
      {"state $0B", 1, 0x0B, 0, 0, 1, 2, 3, 0, false, false, 0, 0x010203},
      {"dp $BB $81", 1, 8, 0x81, 0, 1, 2, 3, 0, false, false, 0, 0x010203},
      {"delay running", 1, 8, 0, 1, 1, 2, 3, 0, false, false, 0, 0x010203},
      {"tick, state $0C, dp $BB $82", 1, 0x0C, 0x82, 0, 1, 2, 3, 0, true, false, 0, 0x010202},
      {"tick with a borrow", 1, 9, 0x01, 0, 1, 0, 0, 0, true, false, 0xFF, 0x000909},
      {"0 0 1", 1, 8, 0, 0, 0, 0, 1, 0, true, false, 0, 0x000000},
      {"$0E73 holds the digits", 1, 8, 0, 0, 1, 0, 1, 1, true, false, 0, 0x010001},
      {"zero", 1, 8, 0, 0, 0, 0, 0, 0, false, true, 0, 0x000000},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0770) = c.x770;
    ram(0x0F) = c.state;
    ram(0xBB) = c.bb;
    ram(0x078F) = c.delay;
    ram(0x07E9) = c.d9;
    ram(0x07EA) = c.d10;
    ram(0x07EB) = c.d1;
    ram(0x0E73) = c.e73;
    ram(0x0756) = 0x44;
    ram(0x1700) = 0x00;
    for (uint16_t a = 0x0144; a <= 0x014A; a++) ram(a) = 0;  // no change pending
    const Ram before = ram_now();
    const Ram want = built(tick);
    returned(call(fn_0D_B58D_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ((uint32_t)(ram(0x07E9) << 16 | ram(0x07EA) << 8 | ram(0x07EB)), c.counter_after) << c.what;
    EXPECT_EQ(ram(0x078F), c.tick ? 0x18 : c.delay) << c.what;
    EXPECT_EQ(ram(0x014A), c.tick && c.e73 ? 0xFF : 0) << c.what;  // cleared by $98AA when it ran
    EXPECT_EQ(ram(0x1700), c.tick ? 16 : 0) << c.what;            // row 5's record
    EXPECT_EQ(ram(0x1600), c.x1600 ? c.x1600 : before[0x1600]) << c.what;
    EXPECT_EQ(called(kTagDE8A), c.zero) << c.what;
    EXPECT_EQ(ram(0x0759), (uint8_t)(before[0x0759] + c.zero)) << c.what;
    EXPECT_EQ(ram(0x0756), c.zero ? 0 : 0x44) << c.what;
  }
  reset();
  ram(0x0770) = 1;
  ram(0x0F) = 8;
  ram(0xBB) = 0;
  ram(0x078F) = 0;
  ram(0x07E9) = 1;
  ram(0x07EA) = ram(0x07EB) = 0;
  ram(0x0E73) = 1;
  resumes_as_whole(fn_0D_B58D_M1X1, 0x0DB5C5, fn_0D_B5C5_M1X1, "$B58D at $B5C5");
  reset();
  ram(0x0770) = 1;
  ram(0x0F) = 8;
  ram(0xBB) = 0;
  ram(0x078F) = 0;
  ram(0x07E9) = ram(0x07EA) = ram(0x07EB) = 0;
  ram(0x0759) = 3;
  resumes_as_whole(fn_0D_B58D_M1X1, 0x0DB5E7, fn_0D_B5E7_M1X1, "$B58D at $B5E7");
}

// The tick entered on its own: none of the gates is looked at, the 100
// mark is not set, the delay is reloaded and the counter lowered (held by
// $0E73), then group 5 of the display is appended. The model: the tick's
// own stores, then the counter step with Y = $23 and the display append
// with A = $A4 run on their own.
TEST_F(Bank0dCounterTick, TickEntryOnItsOwn) {
  struct Case {
    const char* what;
    uint8_t x770, state, delay, d9, d10, d1, e73;
    uint32_t counter_after;
  } cases[] = {
      {"gates closed: state 7, delay running", 1, 7, 5, 1, 2, 3, 0, 0x010202},
      {"1 0 0 lowers without the mark", 1, 8, 0, 1, 0, 0, 0, 0x000909},
      {"$0E73 holds the digits", 1, 8, 0, 1, 0, 1, 1, 0x010001},
      {"$0770 zero: the step adds nothing", 0, 8, 0, 0, 0, 0, 0, 0x000000},
  };
  for (const Case& c : cases) {
    auto arrange = [&] {
      reset();
      ram(0x0770) = c.x770;
      ram(0x0F) = c.state;
      ram(0x078F) = c.delay;
      ram(0x07E9) = c.d9;
      ram(0x07EA) = c.d10;
      ram(0x07EB) = c.d1;
      ram(0x0E73) = c.e73;
      ram(0x0756) = 0x44;
      ram(0x1600) = 0x11;
      ram(0x1700) = 0x00;
      for (uint16_t a = 0x0144; a <= 0x0149; a++) ram(a) = 0;  // no other change pending
      g_cpu.X = 0x05;
    };
    arrange();
    ram(0x078F) = 0x18;
    ram(0x014A) = 0xFF;
    g_cpu.Y = 0x23;
    if (!c.e73) returned(call(fn_0D_98AA_M1X1), c.what);
    g_cpu.A = 0xA4;
    returned(call(fn_0D_983D_M1X1), c.what);
    const std::vector<uint8_t> want = work_ram_now();
    CpuState want_cpu = g_cpu;
    arrange();
    returned(call(fn_0D_B5C5_M1X1), c.what);
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.what;
    EXPECT_EQ((uint32_t)(ram(0x07E9) << 16 | ram(0x07EA) << 8 | ram(0x07EB)), c.counter_after) << c.what;
    EXPECT_EQ(ram(0x078F), 0x18) << c.what;
    EXPECT_EQ(ram(0x014A), c.e73 ? 0xFF : 0x00) << c.what;
    EXPECT_EQ(ram(0x1600), 0x11) << c.what;
    EXPECT_EQ(ram(0x1700), 16) << c.what;
    EXPECT_FALSE(called(kTagDE8A)) << c.what;
    EXPECT_EQ(ram(0x0756), 0x44) << c.what;
    EXPECT_EQ(g_cpu.A, want_cpu.A) << c.what;
    EXPECT_EQ(g_cpu.X, want_cpu.X) << c.what;
    EXPECT_EQ(g_cpu.Y, want_cpu.Y) << c.what;
    EXPECT_EQ(p(), cpu_mirrors_to_p(&want_cpu)) << c.what;
  }
  // The routine's closing RTS on its own.
  reset();
  ram(0x0770) = 1;
  g_cpu.A = 0x12;
  g_cpu.X = 0x34;
  g_cpu.Y = 0x56;
  g_cpu.flag_c = 1;
  const uint8_t p0 = p();
  const std::vector<uint8_t> before = work_ram_now();
  EXPECT_EQ(cycles_of(fn_0D_B5E7_M1X1), 6u);
  EXPECT_EQ(work_ram_differs_from(before), std::vector<uint32_t>{});
  EXPECT_EQ(a(), 0x12);
  EXPECT_EQ(g_cpu.X, 0x34);
  EXPECT_EQ(g_cpu.Y, 0x56);
  EXPECT_EQ(p(), p0);
}

class Bank0dRangePull : public Bank0dB000 {
 protected:
  // $0D:B5FA's steps; $04:8378 by its model (shared with program 2's
  // tests), the speed step $0D:BF7E entered directly.
  void pull() const {
    if (ram(0x5C)) return;
    ram(0x027D) = 0;
    const bank04_model::Out o = bank04_model::colour_animation(g_ram, [this](uint32_t a24) { return rom(a24); },
                                                               g_cpu.flag_d);
    if (o.animated) {
      g_cpu.A = (uint16_t)((g_cpu.A & 0xFF00) | o.a);
      g_cpu.X = o.x;
      g_cpu.Y = o.y;
      g_cpu.flag_c = o.carry;
    }
    if (ram(0x0747)) return;
    const uint16_t pos = (uint16_t)(ram(0x78) << 8 | ram(0x0219));
    int found = -1;
    for (int y = 4; y >= 0 && found < 0; y--) {
      const unsigned end_lo = ram(0x0271 + y) + ram(0x0277 + y);
      ram(0x02) = (uint8_t)end_lo;
      if (!ram(0x026B + y)) continue;
      ram(0x01) = (uint8_t)(ram(0x026B + y) + (end_lo >> 8));
      const uint16_t start = (uint16_t)(ram(0x026B + y) << 8 | ram(0x0271 + y));
      const uint16_t end = (uint16_t)(ram(0x01) << 8 | ram(0x02));
      if (((pos - start) & 0x8000) == 0 && ((end - pos) & 0x8000) == 0) found = y;
    }
    if (found < 0) {
      g_cpu.Y = 0xFF;
      return;
    }
    const uint8_t half = ram(0x0277 + found) >> 1;
    const unsigned mid_lo = ram(0x0271 + found) + half;
    ram(0x01) = (uint8_t)mid_lo;
    ram(0x00) = (uint8_t)(ram(0x026B + found) + (mid_lo >> 8));
    const uint16_t mid = (uint16_t)(ram(0x00) << 8 | ram(0x01));
    uint16_t p = pos;
    if (ram(0x09) & 1) {
      if ((mid - pos) & 0x8000)
        p--;
      else if (ram(0x0480) & 1)
        p++;
    }
    ram(0x0219) = (uint8_t)p;
    ram(0x78) = (uint8_t)(p >> 8);
    ram(0x00) = 0x10;
    ram(0x027D) = 1;
    ram(0x02) = 1;
    g_cpu.A = 0;
    g_cpu.X = 0;
    g_cpu.flag_c = 1;
    enter(fn_0D_BF7E_M1X1);
  }
};

TEST_F(Bank0dRangePull, EntriesAndThePull) {
  struct Case {
    const char* what;
    uint8_t d5c, gate, d09, x480;
    uint16_t pos;
    int found;
    uint16_t pos_after;
  } cases[] = {
      {"dp $5C set: nothing", 1, 0, 1, 1, 0x0150, -2, 0x0150},
      {"$0747: after $04:8378", 0, 1, 1, 1, 0x0150, -1, 0x0150},
      {"before every entry", 0, 0, 1, 1, 0x0110, -1, 0x0110},
      {"past the end", 0, 0, 1, 1, 0x01D1, -1, 0x01D1},
      {"the end counts, pulled down", 0, 0, 1, 1, 0x01D0, 4, 0x01CF},
      {"highest match, below the middle: up", 0, 0, 1, 1, 0x0150, 4, 0x0151},
      {"up needs bit 0 of $0480", 0, 0, 1, 0, 0x0150, 4, 0x0150},
      {"no pull without bit 0 of dp $09", 0, 0, 0, 1, 0x01C0, 4, 0x01C0},
      {"entry 1 only", 0, 0, 1, 1, 0x0130, 1, 0x0131},
      {"the middle counts as below: up", 0, 0, 1, 1, 0x0190, 4, 0x0191},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x5C) = c.d5c;
    ram(0x0747) = c.gate;
    ram(0x09) = c.d09;
    ram(0x0480) = c.x480;
    ram(0x027D) = 0x66;
    ram(0x15E0) = 0x02;  // $04:8378's countdown
    // Entry 4: $0150-$01D0 (middle $0190); entry 1: $0120-$0140; the
    // others empty.
    ram(0x026B + 4) = 0x01;
    ram(0x0271 + 4) = 0x50;
    ram(0x0277 + 4) = 0x80;
    ram(0x026B + 1) = 0x01;
    ram(0x0271 + 1) = 0x20;
    ram(0x0277 + 1) = 0x20;
    for (int y : {0, 2, 3}) ram(0x026B + y) = 0;
    ram(0x0271 + 3) = 0x00;
    ram(0x0277 + 3) = 0xFF;  // empty although its span would hold the position
    ram(0x043C) = ram(0xA0) = 0;  // slot 0 at rest
    ram(0x78) = (uint8_t)(c.pos >> 8);
    ram(0x0219) = (uint8_t)c.pos;
    const Ram want = built([this] { pull(); });
    returned(call(fn_0D_B5FA_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x78) << 8 | ram(0x0219), c.pos_after) << c.what;
    EXPECT_EQ(ram(0x15E0), c.d5c ? 0x02 : 0x01) << c.what;
    if (c.found == -1 && !c.gate) {
      EXPECT_EQ(g_cpu.Y, 0xFF) << c.what;
    }
    if (c.found >= 0) {
      EXPECT_EQ(ram(0x043C), 0x10) << c.what;  // slot 0's speed raised by $10
      EXPECT_EQ(g_cpu.X, 0) << c.what;
    }
  }
  reset();
  g_cpu.A = 0x21;
  const Ram before = ram_now();
  returned(call(fn_0D_B63B_M1X1), "$B63B");
  ram_is(before, "$B63B");
  EXPECT_EQ(a(), 0x21);
}

class Bank0dSlotFive : public Bank0dB000 {
 protected:
  // $0D:B6A1's steps; $04:8596 by its model (shared with program 2's
  // tests); $0D:BB27, $0D:FDE1, $0D:FD4F and $0F:FC40 (watched: its call
  // noted) entered directly.
  void slot_five() const {
    g_cpu.X = 5;
    ram(0x9E) = 5;
    if (ram(0x21) != 0x30) return;
    if (ram(0x0F) == 4 && ram(0x28) == 3) {
      if (ram(0x023D) < 0xAA && ram(0x0237) < 0xA2) {
        const uint16_t v = (uint16_t)((ram(0x023D) << 8 | ram(0x0422)) + 0x01FF);
        ram(0x0422) = (uint8_t)v;
        ram(0x023D) = (uint8_t)(v >> 8);
        const uint16_t w = (uint16_t)((ram(0x010D) << 8 | ram(0x010E)) - 0x01FF);
        ram(0x010E) = (uint8_t)w;
        ram(0x010D) = (uint8_t)(w >> 8);
      } else {
        const uint8_t y = ram(0x010F);
        if (y == 5) {
          const bank04_model::Out o = bank04_model::lives_up(g_ram);
          g_cpu.A = (uint16_t)((g_cpu.A & 0xFF00) | o.a);
          g_cpu.flag_c = o.carry;
          ram(0x1603) = 5;
        } else {
          g_cpu.A = rom(0x0DB697 + y);
          g_cpu.X = rom(0x0DB69C + y);
          g_cpu.Y = y;
          ram(0x0145 + g_cpu.X) = (uint8_t)g_cpu.A;
          enter(bank_0D_BB27_M1X1);
        }
        ram(0x0F) = 5;
        ram(0x1602) = 0x0C;
        ram(0x02FD) = ram(0x0202) & 0x02 ? 0x60 : 0x6E;
        ram(0x03CC) = ram(0x0219);
        ram(0x03CD) = ram(0x78);
        ram(0x03FB) = ram(0x03FA) = 0x20;
      }
    }
    enter(fn_0D_FDE1_M1X1);
    enter(fn_0D_FD4F_M1X1);
    note(kTagFC40, (uint8_t)g_cpu.X);
    enter_watched(bank_0F_FC40_M1X1, 0x0F);
  }
};

TEST_F(Bank0dSlotFive, StateFourAndTheStep) {
  struct Case {
    const char* what;
    uint8_t d21, state, mode, x23d, x237, x10f, x202;
    bool moved, step;
  } cases[] = {
      {"dp $21 not $30", 0x31, 4, 3, 0x00, 0x00, 0, 0x02, false, false},
      {"another state", 0x30, 5, 3, 0x00, 0x00, 0, 0x02, false, false},
      {"below both limits: moved", 0x30, 4, 3, 0xA9, 0xA1, 0, 0x02, true, false},
      {"slot 5 at $AA: the step", 0x30, 4, 3, 0xAA, 0xA1, 2, 0x02, false, true},
      {"reference at $A2: the step, $010F 5", 0x30, 4, 3, 0xA9, 0xA2, 5, 0x02, false, true},
      // Bit 1 of $0202 alone picks $02FD, the other bits set.
      {"the step, $0202 $FD", 0x30, 4, 3, 0xAA, 0xA1, 2, 0xFD, false, true},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x21) = c.d21;
    ram(0x0F) = c.state;
    ram(0x28) = c.mode;
    ram(0x023D) = c.x23d;
    ram(0x0237) = c.x237;
    ram(0x010F) = c.x10f;
    ram(0x010D) = 0x05;
    ram(0x010E) = 0x00;
    ram(0x0422) = 0x01;
    ram(0x075A) = 0x02;
    ram(0x0770) = 1;
    ram(0x0202) = c.x202;
    ram(0x78) = 0x04;
    ram(0x0219) = 0x33;
    for (uint16_t a = 0x0144; a <= 0x014A; a++) ram(a) = 0;  // no change pending
    for (uint16_t a = 0x07CE; a <= 0x07D3; a++) ram(a) = 0;  // the counter $BB27 adds to
    const Ram before = ram_now();
    const Ram want = built([this] { slot_five(); });
    returned(call(fn_0D_B6A1_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x9E), 5) << c.what;
    EXPECT_EQ(called(kTagFC40), c.d21 == 0x30) << c.what;
    if (c.moved) {
      EXPECT_EQ(ram(0x023D) << 8 | ram(0x0422), (c.x23d << 8 | 0x01) + 0x01FF) << c.what;
      EXPECT_EQ(ram(0x010D) << 8 | ram(0x010E), 0x0500 - 0x01FF) << c.what;
    } else {
      EXPECT_EQ(ram(0x023D), c.x23d) << c.what;
      EXPECT_EQ(ram(0x010D), 0x05) << c.what;
    }
    EXPECT_EQ(ram(0x0F), c.step ? 5 : c.state) << c.what;
    EXPECT_EQ(ram(0x1602), c.step ? 0x0C : before[0x1602]) << c.what;
    EXPECT_EQ(ram(0x02FD), c.step ? (c.x202 & 0x02 ? 0x60 : 0x6E) : before[0x02FD]) << c.what;
    EXPECT_EQ(ram(0x03CC), c.step ? 0x33 : before[0x03CC]) << c.what;
    EXPECT_EQ(ram(0x03CD), c.step ? 0x04 : before[0x03CD]) << c.what;
    EXPECT_EQ(ram(0x03FA), c.step ? 0x20 : before[0x03FA]) << c.what;
    EXPECT_EQ(ram(0x03FB), c.step ? 0x20 : before[0x03FB]) << c.what;
    const bool life = c.step && c.x10f == 5;
    EXPECT_EQ(ram(0x075A), life ? 3 : 2) << c.what;
    EXPECT_EQ(ram(0x1603), life ? 5 : before[0x1603]) << c.what;
    if (c.step && !life) {
      // The pending digit $0145 + [$B69C + $010F] = [$B697 + $010F], added
      // by $BB27 into the counter ending at $07D3.
      const uint8_t cell = rom(0x0DB69C + c.x10f), v = rom(0x0DB697 + c.x10f);
      EXPECT_EQ(ram(0x07D3 - 5 + cell), v) << c.what;
    }
  }
}

TEST_F(Bank0dSlotFive, SlotCopyAndList) {
  struct Case {
    uint8_t second, count;
    uint8_t x238, x39d;
  } cases[] = {{0x33, 0, 0x33, 0x33}, {0x00, 0, 0xF0, 0xF0}, {0x00, 2, 0xF0, 0x77}};
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 9, y = 1;
    g_cpu.X = x;
    g_cpu.Y = y;
    ram(0x0085 + y) = 0x02;
    ram(0x0226 + y) = 0x44;
    ram(0x0244 + y) = c.second;
    ram(0x0398) = c.count;
    ram(0x039D) = 0x77;
    Ram want = ram_now();
    want[0x1C + x] = 0x2F;
    want[0x10 + x] = 1;
    want[0x79 + x] = 0x02;
    want[0x021A + x] = 0x44;
    want[0x0238 + x] = c.x238;
    want[0x039D] = c.x39d;
    want[0x039A + c.count] = x;
    want[0x0398] = (uint8_t)(c.count + 1);
    want[0x1603] = 3;
    returned(call(bank_0D_B7C9_M1X1));
    ram_is(want, "slot copy");
    EXPECT_EQ(a(), 3);
    EXPECT_EQ(g_cpu.X, x);
    EXPECT_EQ(g_cpu.Y, c.count);
  }
}

}  // namespace
