// Program 2, bank $03 on the machine: the case dispatcher $B373, its step
// set-up and branch chain ($B4AD, $B4E3, $B50A, $B57B and the limit tail)
// and the cases 0-2 with the code they carry from $C0FD.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_B373_M1X1(CpuState* cpu);
uint32_t fn_03_B3A6_M1X1(CpuState* cpu);
uint32_t fn_03_B3BA_M1X1(CpuState* cpu);
uint32_t fn_03_B3C3_M1X1(CpuState* cpu);
uint32_t fn_03_B3FC_M1X1(CpuState* cpu);
uint32_t fn_03_B4AD_M1X1(CpuState* cpu);
uint32_t fn_03_B4E3_M1X1(CpuState* cpu);
uint32_t fn_03_B50A_M1X1(CpuState* cpu);
uint32_t fn_03_B57B_M1X1(CpuState* cpu);

namespace {

// $C0B4 and $C15C run translated: $C0B4 returns A = [$070E] while it is
// set (the value for $06FF) and otherwise steps slot 0, copying its whole
// step to $0EB6; $C15C stores its A as the limit dp $02 and runs the motion
// step, which leaves the sign of the speed in dp $07.
constexpr uint8_t kMark = 0xCC;
bool c0b4_ran() { return g_ram[0x06FF] != kMark; }
bool c15c_ran() { return g_ram[0x0002] != kMark || g_ram[0x0007] != kMark; }

class CaseChain : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03B5ED, {0x11, 0x22, 0x33});
      img.put(0x03B481, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
      img.put(0x03B488, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17});
      img.put(0x03B48F, {0xF1, 0xF2, 0x03, 0x04, 0xF5, 0x06, 0x87});
      img.put(0x03B496, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27});
      img.put(0x03B49D, {0x31, 0x32, 0x33});
      img.put(0x03B4A0, {0x41, 0x42, 0x43, 0x44});
      img.put(0x03B4A4, {0x51, 0x90, 0x53});
      img.put(0x03B4A7, {0x05, 0xFB, 0x80});
      img.put(0x03B4AA, {0x61, 0x62, 0x63});
      img.word(0x03B3A5, 0xA000);  // dp $28 = 4 reads this word
    });
    ram(0x070C) = 0xEE;
    ram(0x0791) = 0x55;
    ram(0x0714) = 0x77;
    ram(0x0747) = 1;
    ram(0x0046) = 1;
    ram(0x0202) = 1;
    ram(0x06FF) = ram(0x0002) = ram(0x0007) = kMark;
    // The chain's other gates and inputs as the cases leave them unless
    // they say: case 0 with nothing held or set, slot 0 standing.
    for (uint16_t a : {0x0754, 0x070B, 0x070E, 0x0704, 0x0028, 0x000A, 0x000B, 0x000C, 0x000D, 0x000F, 0x005C,
                       0x005D, 0x0705, 0x00A0, 0x078A, 0x078B, 0x0700, 0x0703, 0x027D, 0x0480, 0x0FF4})
      ram(a) = 0;
  }

  // Models of the runs (D = 0, binary mode), from the routines'
  // descriptions; $C0B4 and $C15C as their own models have them.
  uint8_t byte(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  static void put16(Ram& m, uint32_t hi, uint32_t lo, uint16_t v) {
    m[hi] = (uint8_t)(v >> 8);
    m[lo] = (uint8_t)v;
  }
  static uint16_t pair(const Ram& m, uint32_t hi, uint32_t lo) { return (uint16_t)(m[hi] << 8 | m[lo]); }
  // $03:B373.
  void dispatcher(Ram& m) const {
    if (m[0x0754])
      m[0x0714] = 0;
    else if (!m[0x28])
      m[0x0714] = m[0x0B] & 4;
    b4ad(m);
    if (m[0x070B]) return;
    if (m[0x28] != 3) m[0x0791] = 0x18;
    switch ((uint8_t)(2 * m[0x28])) {
      case 0: return case0(m);
      case 2: return case1(m);
      case 4: return case2(m);
      case 6: return case3(m);
      default: m[kCntA000]++;  // the word at $B3A5 points at the counting stand-in
    }
  }
  void band(Ram& m) const { callee_model::band(m, image_); }
  static void limited(Ram& m, uint8_t a) { callee_model::limited_step(m, a); }
  // $03:B3A6.
  void case0(Ram& m) const {
    band(m);
    if (m[0x0C]) m[0x0202] = m[0x0C];
    limited(m, m[0x0C]);
    m[0x06FF] = callee_model::slot0_step(m);
  }
  // $03:B3FC with the code at $C0FD.
  static void b3fc(Ram& m) {
    if (m[0x0C]) limited(m, m[0x0C]);
    m[0x06FF] = callee_model::slot0_step(m);
    if (m[0x0F] == 0x0B) m[0x0709] = 0x28;
    if (!m[0x0747] && m[0x070E]) return;
    m[0x00] = m[0x0709];
    m[0x02] = 4;  // $03:C15C
    callee_model::motion_step(m, 0, false);
  }
  void case1(Ram& m) const {
    if (!(m[0xA0] & 0x80) || (!(m[0x0A] & m[0x0D] & 0x80) && (uint8_t)(m[0x0708] - m[0x0237]) >= m[0x0706]))
      m[0x0709] = m[0x070A];
    if (m[0x0704]) {
      band(m);
      if (m[0x0237] < 0x14) m[0x0709] = 0x18;
      if (m[0x0C]) m[0x0202] = m[0x0C];
    }
    b3fc(m);
  }
  static void case2(Ram& m) {
    m[0x0709] = m[0x070A];
    b3fc(m);
  }
  // $03:B41F.
  void case3(Ram& m) const { callee_model::case_three(m, image_); }
  // $03:B4AD and the chain it heads.
  void b4ad(Ram& m) const {
    if (m[0x28] != 3) return b4e3(m);
    callee_model::step_setup(m, image_);
  }
  void b4e3(Ram& m) const {
    if (m[0x070E] || !(m[0x0A] & 0x80) || (m[0x0A] & m[0x0D] & 0x80)) return tail(m);
    if (!m[0x28]) return b50a(m);
    if (!m[0x0704]) return tail(m);
    if (m[0x078A] || !(m[0xA0] & 0x80)) return b50a(m);
    tail(m);
  }
  void b50a(Ram& m) const {
    m[0x078A] = 0x20;
    m[0x041C] = m[0x043C] = 0;
    m[0x0707] = m[0xBB];
    m[0x0708] = m[0x0237];
    m[0x28] = 1;
    const uint8_t v = m[0x0700];
    uint8_t y = v < 0x09 ? 0 : v < 0x10 ? 1 : v < 0x19 ? 2 : v < 0x1C ? 3 : 4;
    m[0x0706] = 1;
    if (m[0x0704]) y = m[0x027D] ? 6 : 5;
    m[0x0709] = byte(0x03B481 + y);
    m[0x070A] = byte(0x03B488 + y);
    m[0x043C] = byte(0x03B496 + y);
    m[0xA0] = byte(0x03B48F + y);
    if (!m[0x0704]) return b57b(m);
    m[0x1600] = 0x0E;
    if (m[0x0237] < 0x14) m[0xA0] = 0;
    tail(m);
  }
  void b57b(Ram& m) const {
    m[0x1601] = 1;
    tail(m);
  }
  // The limit tail at $B580.
  void tail(Ram& m) const {
    uint8_t y = 0;
    m[0x00] = 0;
    bool t8 = false;
    if (m[0x28]) {
      t8 = m[0x0700] >= 0x19;
    } else {
      y = 1;
      if (m[0x5C]) {
        y = 0;
        if (m[0x0C] == m[0x46]) {
          if (m[0x0A] & 0x40) {
            m[0x078B] = 0x0A;
            t8 = true;
          } else {
            t8 = m[0x078B] != 0;
          }
        }
      }
    }
    if (!t8) {
      y++;
      m[0x00]++;
      if (m[0x0703] || m[0x0700] >= 0x21) m[0x00]++;
    }
    m[0x045D] = byte(0x03B49D + y);
    if (m[0x0F] == 7) y = 3;
    m[0x0463] = byte(0x03B4A0 + y);
    m[0x0702] = byte(0x03B4A4 + m[0x00]);
    m[0x0701] = 0;
    if (m[0x0202] != m[0x46]) put16(m, 0x0701, 0x0702, (uint16_t)(pair(m, 0x0701, 0x0702) << 1));
  }
};

TEST_F(CaseChain, DispatcherPicksTheCaseAfterTheCall) {
  struct Case {
    const char* name;
    uint8_t dp28, v754, v70b, v70e, v704, dp0a;
    int c0b4, c15c;
    bool band;  // $B5F0 ran
    uint8_t v791, dp28_after;
  } cases[] = {
      {"0: case 0", 0, 0, 0, 1, 0, 0, 1, 0, true, 0x18, 0},
      {"$81: case 1", 0x81, 0, 0, 1, 1, 0, 1, 1, true, 0x18, 0x81},
      {"2: case 2", 2, 0, 0, 1, 1, 0, 1, 1, false, 0x18, 2},
      {"3: case 3, $0791 left to it", 3, 0, 0, 0, 0, 0, 0, 0, false, 0x55, 3},
      {"$070B set: no case", 0, 0, 1, 1, 0, 0, 0, 0, false, 0x55, 0},
      {"0 moved to 1 by $B50A: case 1", 0, 0, 0, 0, 0, 0x80, 1, 1, false, 0x18, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0028) = c.dp28;
    ram(0x0754) = c.v754;
    ram(0x070B) = c.v70b;
    ram(0x070E) = c.v70e ? 0x5A : 0;
    ram(0x0704) = c.v704;
    ram(0x000A) = c.dp0a;
    ram(0x000C) = 1;
    ram(0x0480) = 1;  // case 3: its table step waits on $0791
    returned(call(fn_03_B373_M1X1), c.name);
    Ram want = at_call();
    dispatcher(want);
    ram_is(want, c.name);
    EXPECT_EQ(c0b4_ran(), c.c0b4 != 0) << c.name;
    EXPECT_EQ(c15c_ran(), c.c15c != 0) << c.name;
    if (c.dp28 != 3) {
      EXPECT_EQ(ram(0x070C) != 0xEE, c.band) << c.name;
    }
    EXPECT_EQ(ram(0x0791), c.v791) << c.name;
    EXPECT_EQ(ram(0x0028), c.dp28_after) << c.name;
  }
}

TEST_F(CaseChain, DispatcherRefreshesBitTwoOfDpB) {
  struct Case {
    const char* name;
    uint8_t v754, dp28, v714;
  } cases[] = {{"$0754 set", 1, 0, 0x00}, {"case 0", 0, 0, 0x04}, {"other cases keep it", 0, 2, 0x77}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0754) = c.v754;
    ram(0x0028) = c.dp28;
    ram(0x000B) = 0xFF;
    ram(0x070E) = 1;
    returned(call(fn_03_B373_M1X1), c.name);
    Ram want = at_call();
    dispatcher(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0714), c.v714) << c.name;
  }
}

TEST_F(CaseChain, DispatcherIndexPastTheTableReadsTheCartridge) {
  ram(0x0028) = 4;
  ram(0x070E) = 1;  // the tail, so dp $28 stays 4
  returned(call(fn_03_B373_M1X1));
  Ram want = at_call();
  dispatcher(want);
  ram_is(want);
  EXPECT_EQ(ram(kCntA000), 1);
  EXPECT_FALSE(c0b4_ran());
}

TEST_F(CaseChain, SharedCodeAtC0FD) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t dp0c, dp0f, v747, v70e;
    bool c15c;
    uint8_t v709, v700;
  } cases[] = {
      {"$B3FC, dp $0C zero: no step", fn_03_B3FC_M1X1, 0, 0, 1, 1, true, 0x66, 0x99},
      {"$B3A6, dp $0C zero: the step with A = 0", fn_03_B3A6_M1X1, 0, 0, 1, 1, false, 0x66, 0x00},
      {"dp $0F = $0B", fn_03_B3BA_M1X1, 0, 0x0B, 1, 1, true, 0x28, 0x99},
      {"$0747 zero, $070E set: returns", fn_03_B3BA_M1X1, 0, 0, 0, 1, false, 0x44, 0x99},
      {"$0747 and $070E zero", fn_03_B3BA_M1X1, 0, 0, 0, 0, true, 0x44, 0x99},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x000C) = c.dp0c;
    ram(0x000F) = c.dp0f;
    ram(0x0747) = c.v747;
    ram(0x070E) = c.v70e ? 0x5A : 0;
    ram(0x0709) = 0x66;
    ram(0x070A) = 0x44;
    ram(0x0700) = 0x99;
    ram(0x0000) = 0xCC;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    if (c.fn == fn_03_B3FC_M1X1)
      b3fc(want);
    else if (c.fn == fn_03_B3A6_M1X1)
      case0(want);
    else
      case2(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x06FF), c.v70e ? 0x5A : 0x00) << c.name << ": $C0B4's A";
    EXPECT_EQ(c15c_ran(), c.c15c) << c.name;
    EXPECT_EQ(ram(0x0709), c.v709) << c.name;
    EXPECT_EQ(ram(0x0700), c.v700) << c.name;
    if (c.c15c) {
      EXPECT_EQ(ram(0x0002), 4) << c.name << ": the limit from A";
      EXPECT_EQ(ram(0x0000), c.v709) << c.name << ": the acceleration dp $00";
    } else {
      EXPECT_EQ(ram(0x0000), 0xCC) << c.name;
    }
  }
}

TEST_F(CaseChain, CaseOneReload) {
  struct Case {
    const char* name;
    uint8_t a0, dp0a, dp0d, v708, v237, v706, v704, dp0c;
    uint8_t v709;
    bool band;
    uint8_t v202;
  } cases[] = {
      {"rising: reload", 0x10, 0, 0, 0, 0x20, 0xFF, 0, 0, 0x44, false, 0x01},
      {"falling, both bit 7: kept", 0x90, 0x80, 0x80, 0x30, 0x20, 0x00, 0, 0, 0x66, false, 0x01},
      {"falling, wrapped $F0 against $F0: reload", 0x90, 0x80, 0, 0x10, 0x20, 0xF0, 0, 0, 0x44, false, 0x01},
      {"falling, wrapped $F0 against $F1: kept", 0x90, 0x80, 0, 0x10, 0x20, 0xF1, 0, 0, 0x66, false, 0x01},
      {"$0704 set, $0237 $14", 0x10, 0, 0, 0, 0x14, 0, 1, 2, 0x44, true, 0x02},
      {"$0704 set, $0237 $13", 0x10, 0, 0, 0, 0x13, 0, 1, 2, 0x18, true, 0x02},
      {"$0704 clear: no band, no $0202", 0x10, 0, 0, 0, 0x13, 0, 0, 2, 0x44, false, 0x01},
      // Bit 7 of dp $0A alone takes part: every other bit set with dp $0D
      // all set, then dp $0A all set with bit 7 of dp $0D clear.
      {"falling, dp $0A $7F: the height test, reload", 0x90, 0x7F, 0xFF, 0x30, 0x20, 0x00, 0, 0, 0x44, false,
       0x01},
      {"falling, dp $0A $FF, dp $0D $7F: reload", 0x90, 0xFF, 0x7F, 0x30, 0x20, 0x00, 0, 0, 0x44, false,
       0x01},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x00A0) = c.a0;
      ram(0x000A) = c.dp0a;
      ram(0x000D) = c.dp0d;
      ram(0x0708) = c.v708;
      ram(0x0237) = c.v237;
      ram(0x0706) = c.v706;
      ram(0x0704) = c.v704;
      ram(0x000C) = c.dp0c;
      ram(0x0709) = 0x66;
      ram(0x070A) = 0x44;
      returned(call(fn_03_B3C3_M1X1), c.name);
      Ram want = at_call();
      case1(want);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0709), c.v709) << c.name;
      EXPECT_EQ(ram(0x070C) != 0xEE, c.band) << c.name;
      EXPECT_EQ(ram(0x0202), c.v202) << c.name;
    }
  });
}

TEST_F(CaseChain, StepSetUp) {
  struct Case {
    const char* name;
    uint8_t mask, dp09;
    uint8_t a0, s43c, v1600, v70c;
  } cases[] = {
      {"no bits: row 0", 0x00, 0, 0x05, 0x61, 0x00, 4},
      {"$0C: row 1 and the sound", 0x0C, 0x08, 0xFB, 0x62, 0x30, 8},
      {"$0C, dp $09 low bits set: row 1 only", 0x0C, 0x01, 0xFB, 0x62, 0x00, 8},
      {"$04: row 2", 0x04, 0, 0x80, 0x63, 0x00, 8},
      // Bit 3 of the masked byte alone picks row 1, dp $09's low bits alone
      // the sound.
      {"$F7: row 2", 0xF7, 0, 0x80, 0x63, 0x00, 8},
      {"$08, dp $09 $F8: row 1 and the sound", 0x08, 0xF8, 0xFB, 0x62, 0x30, 8},
      {"$08, dp $09 $07: row 1 only", 0x08, 0x07, 0xFB, 0x62, 0x00, 8},
      {"$08, dp $09 $02: row 1 only", 0x08, 0x02, 0xFB, 0x62, 0x00, 8},
      {"$08, dp $09 $04: row 1 only", 0x08, 0x04, 0xFB, 0x62, 0x00, 8},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0028) = 3;
    ram(0x000B) = 0xFF;
    ram(0x0480) = c.mask;
    ram(0x0009) = c.dp09;
    returned(call(fn_03_B4AD_M1X1), c.name);
    Ram want = at_call();
    b4ad(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x00A0), c.a0) << c.name;
    EXPECT_EQ(ram(0x043C), c.s43c) << c.name;
    EXPECT_EQ(ram(0x1600), c.v1600 ? c.v1600 : at_call()[0x1600]) << c.name << ": 0 when none is posted";
    EXPECT_EQ(ram(0x070C), c.v70c) << c.name;
    EXPECT_EQ(ram(0x078A), 0) << c.name << ": the chain stopped here";
  }
}

TEST_F(CaseChain, BranchTests) {
  struct Case {
    const char* name;
    uint8_t v70e, dp0a, dp0d, dp28, v704, v78a, a0;
    bool b50a;
  } cases[] = {
      {"$070E set", 1, 0x80, 0, 0, 1, 1, 0x10, false},
      {"dp $0A rising", 0, 0x00, 0, 0, 1, 1, 0x10, false},
      {"dp $0D falling too", 0, 0x80, 0x80, 0, 1, 1, 0x10, false},
      {"dp $28 zero, even with $0704 clear", 0, 0x80, 0, 0, 0, 0, 0xF0, true},
      {"$0704 clear", 0, 0x80, 0, 1, 0, 1, 0x10, false},
      {"$078A set", 0, 0x80, 0, 1, 1, 1, 0xF0, true},
      {"dp $A0 rising", 0, 0x80, 0, 1, 1, 0, 0x10, true},
      {"none", 0, 0x80, 0, 1, 1, 0, 0xF0, false},
      // Only through $B4E3's own entry: dp $28 = 3 is a non-zero case there.
      {"$B4E3 alone, dp $28 = 3, $078A set", 0, 0x80, 0, 3, 1, 1, 0xF0, true},
      {"$B4E3 alone, dp $28 = 3, none", 0, 0x80, 0, 3, 1, 0, 0xF0, false},
      // dp $0A with every bit: bit 7 of dp $0D alone decides.
      {"dp $0A $FF, dp $0D $7F", 0, 0xFF, 0x7F, 0, 1, 1, 0x10, true},
      {"dp $0A $FF, dp $0D $FF: falling too", 0, 0xFF, 0xFF, 0, 1, 1, 0x10, false},
  };
  for (const Case& c : cases)
    for (TrovikEntryFn fn : {fn_03_B4AD_M1X1, fn_03_B4E3_M1X1}) {
      if (c.dp28 == 3 && fn == fn_03_B4AD_M1X1) continue;
      SetUp();
      ram(0x070E) = c.v70e;
      ram(0x000A) = c.dp0a;
      ram(0x000D) = c.dp0d;
      ram(0x0028) = c.dp28;
      ram(0x0704) = c.v704;
      ram(0x078A) = c.v78a;
      ram(0x00A0) = c.a0;
      ram(0x0700) = 0x30;
      returned(call(fn), c.name);
      Ram want = at_call();
      if (fn == fn_03_B4AD_M1X1)
        b4ad(want);
      else
        b4e3(want);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0028), c.b50a ? 1 : c.dp28) << c.name;
      EXPECT_EQ(ram(0x078A), c.b50a ? 0x20 : c.v78a) << c.name;
      EXPECT_EQ(ram(0x0463) != 0, true) << c.name << ": the tail ran";
    }
}

TEST_F(CaseChain, ReloadByBand) {
  const uint8_t v700[] = {0x08, 0x09, 0x0F, 0x10, 0x18, 0x19, 0x1B, 0x1C};
  const int band[] = {0, 1, 1, 2, 2, 3, 3, 4};
  const uint8_t kA0[] = {0xF1, 0xF2, 0x03, 0x04, 0xF5};
  for (int k = 0; k < 8; k++) {
    SetUp();
    ram(0x0700) = v700[k];
    ram(0x0237) = 0x10;
    ram(0x00BB) = 0x02;
    returned(call(fn_03_B50A_M1X1));
    Ram want = at_call();
    b50a(want);
    ram_is(want);
    EXPECT_EQ(ram(0x0709), 1 + band[k]) << k;
    EXPECT_EQ(ram(0x070A), 0x11 + band[k]) << k;
    EXPECT_EQ(ram(0x043C), 0x21 + band[k]) << k;
    EXPECT_EQ(ram(0x1601), 1) << k << ": $0704 clear, so $B57B ran";
    EXPECT_EQ(ram(0x1600), at_call()[0x1600]) << k;
    EXPECT_EQ(ram(0x0028), 1) << k;
    EXPECT_EQ(ram(0x0706), 1) << k;
    EXPECT_EQ(ram(0x0707), 0x02) << k;
    EXPECT_EQ(ram(0x0708), 0x10) << k;
    EXPECT_EQ(ram(0x00A0), kA0[band[k]]) << k << ": kept below $14";
  }
}

TEST_F(CaseChain, ReloadWhileSteering) {
  struct Case {
    const char* name;
    uint8_t v27d, v237;
    int row;
    uint8_t a0;
  } cases[] = {{"row 5", 0, 0x14, 5, 0x06}, {"row 6", 1, 0x14, 6, 0x87}, {"row 6 low", 1, 0x13, 6, 0x00}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0704) = 1;
    ram(0x027D) = c.v27d;
    ram(0x0237) = c.v237;
    ram(0x0700) = 0x05;
    returned(call(fn_03_B50A_M1X1), c.name);
    Ram want = at_call();
    b50a(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0709), 1 + c.row) << c.name;
    EXPECT_EQ(ram(0x1600), 0x0E) << c.name;
    EXPECT_EQ(ram(0x1601), at_call()[0x1601]) << c.name;
    EXPECT_EQ(ram(0x00A0), c.a0) << c.name;
  }
}

TEST_F(CaseChain, LimitTail) {
  struct Case {
    const char* name;
    uint8_t dp28, v700, v703, dp5c, dp0c, dp0a, v78b, dp0f, v202;
    uint8_t v45d, v463, v702, v701, v78b_after;
  } cases[] = {
      {"moving, fast", 1, 0x19, 0, 0, 0, 0, 0, 0, 1, 0x31, 0x41, 0x51, 0, 0},
      {"moving, slow", 1, 0x18, 0, 0, 0, 0, 0, 0, 1, 0x32, 0x42, 0x90, 0, 0},
      {"moving, slow, $0703 set", 1, 0x18, 1, 0, 0, 0, 0, 0, 1, 0x32, 0x42, 0x53, 0, 0},
      {"standing, dp $5C zero", 0, 0x10, 0, 0, 0, 0, 0, 0, 1, 0x33, 0x43, 0x90, 0, 0},
      {"standing, dp $5C zero, fast", 0, 0x21, 0, 0, 0, 0, 0, 0, 1, 0x33, 0x43, 0x53, 0, 0},
      {"standing, dp $0C other", 0, 0x10, 0, 1, 2, 0, 0, 0, 1, 0x32, 0x42, 0x90, 0, 0},
      {"standing, bit 6", 0, 0x10, 0, 1, 1, 0x40, 0, 0, 1, 0x31, 0x41, 0x51, 0, 0x0A},
      {"standing, $078B set", 0, 0x10, 0, 1, 1, 0, 5, 0, 1, 0x31, 0x41, 0x51, 0, 5},
      {"standing, $078B clear", 0, 0x10, 0, 1, 1, 0, 0, 0, 1, 0x32, 0x42, 0x90, 0, 0},
      {"state 7: the last limit", 1, 0x19, 0, 0, 0, 0, 0, 7, 1, 0x31, 0x44, 0x51, 0, 0},
      {"doubled amount", 1, 0x18, 0, 0, 0, 0, 0, 0, 2, 0x32, 0x42, 0x20, 1, 0},
      // Bit 6 of dp $0A alone, the others set.
      {"standing, every bit but 6", 0, 0x10, 0, 1, 1, 0xBF, 0, 0, 1, 0x32, 0x42, 0x90, 0, 0},
      {"standing, every bit", 0, 0x10, 0, 1, 1, 0xFF, 0, 0, 1, 0x31, 0x41, 0x51, 0, 0x0A},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0028) = c.dp28;
    ram(0x0700) = c.v700;
    ram(0x0703) = c.v703;
    ram(0x005C) = c.dp5c;
    ram(0x000C) = c.dp0c;
    ram(0x000A) = c.dp0a;
    ram(0x078B) = c.v78b;
    ram(0x000F) = c.dp0f;
    ram(0x0202) = c.v202;
    ram(0x0701) = 0x77;
    returned(call(fn_03_B57B_M1X1), c.name);
    Ram want = at_call();
    b57b(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x045D), c.v45d) << c.name;
    EXPECT_EQ(ram(0x0463), c.v463) << c.name;
    EXPECT_EQ(ram(0x0702), c.v702) << c.name;
    EXPECT_EQ(ram(0x0701), c.v701) << c.name;
    EXPECT_EQ(ram(0x078B), c.v78b_after) << c.name;
    EXPECT_EQ(ram(0x1601), 1) << c.name;
  }
}

TEST_F(CaseChain, StoppedInsideSharedCodeResumesAtItsEntries) {
  ram(0x0704) = 1;
  ram(0x000C) = 1;
  ram(0x0480) = 1;
  ram(0x0747) = 1;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_B3C3_M1X1, fn_03_B3FC_M1X1, 0x03B3FC), 0);
  SetUp();
  ram(0x0700) = 0x12;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_B50A_M1X1, fn_03_B57B_M1X1, 0x03B57B), 0);
  SetUp();
  ram(0x0028) = 0;
  ram(0x000A) = 0x80;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_B4AD_M1X1, fn_03_B50A_M1X1, 0x03B50A), 0);
}

}  // namespace
