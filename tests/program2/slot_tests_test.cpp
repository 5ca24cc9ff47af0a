// Program 2, bank $03 on the machine: the slot refresh $E04F / $E07E and
// the small tests $E043, $E2ED, $E2F7; the slot pair pass $E0C4 with $E143
// and $E1BE; the shared small routines $E8BC-$E933.
#include "callee_models_14_15.h"
#include "program2_fixture.h"

uint32_t bank_03_E043_M1X1(CpuState* cpu);
uint32_t fn_03_E04F_M1X1(CpuState* cpu);
uint32_t fn_03_E07E_M1X1(CpuState* cpu);
uint32_t fn_03_E2ED_M1X1(CpuState* cpu);
uint32_t fn_03_E2F7_M1X1(CpuState* cpu);
uint32_t fn_03_E0C4_M1X1(CpuState* cpu);
uint32_t fn_03_E143_M1X1(CpuState* cpu);
uint32_t fn_03_E1BE_M1X1(CpuState* cpu);
uint32_t bank_03_E8BC_M1X1(CpuState* cpu);
uint32_t fn_03_E8CA_M1X1(CpuState* cpu);
uint32_t fn_03_E8D8_M1X1(CpuState* cpu);
uint32_t fn_03_E933_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntDD81 = 0x1F40;  // slot X logged at $1F41 + n
constexpr uint16_t kCntE143 = 0x1F50;  // (X, Y) logged at $1F51 + 2n

class SlotTests : public Prog2 {
 protected:
  static void set_value(int index, uint16_t v) {
    ram(0x0219 + index) = (uint8_t)v;
    ram(0x0078 + index) = (uint8_t)(v >> 8);
  }
};

// $E043: Y = 0 (dp $47+X = 1) when slot X's value is not below index 0's.
TEST_F(SlotTests, SignAgainstIndexZero) {
  struct Case {
    uint16_t slot, ref;
    uint8_t y, z;
  } cases[] = {{0x0500, 0x0500, 0, 1}, {0x04FF, 0x0500, 1, 0}, {0x0600, 0x0500, 0, 1}};
  for (const Case& c : cases) {
    SetUp();
    set_value(0, c.ref);
    set_value(3, c.slot);
    g_cpu.X = 2;
    returned(call(bank_03_E043_M1X1));
    // dp $47+X by the sign, and $E8BC's low difference in dp $00.
    ram_is({{0x0047 + 2, (uint8_t)(c.y + 1)}, {0x0000, (uint8_t)(c.slot - c.ref)}}, std::to_string(c.slot));
    EXPECT_EQ(g_cpu.Y, c.y) << std::hex << c.slot;
    EXPECT_EQ(g_cpu.flag_z, c.z) << std::hex << c.slot;
    EXPECT_EQ(g_cpu.flag_n, 0);
    EXPECT_EQ(ram(0x0047 + 2), c.y + 1);
    EXPECT_EQ(g_cpu.X, 2);
  }
}

// The refresh of $E04F and $E07E: the cells, the 16-bit difference in the
// word table by twice the slot (mod 256), the registers left.
TEST_F(SlotTests, Refresh) {
  struct Case {
    const char* name;
    bool e07e;
    uint8_t slot, a, stored;
    uint16_t value, word;
    bool written;
    uint16_t diff;
    uint8_t carry;
  } cases[] = {
      {"$E04F", false, 2, 0x05, 0x09, 0x0100, 0x0001, true, 0x00FF, 1},
      {"$E04F borrowing", false, 2, 0x05, 0x09, 0x0000, 0x0001, true, 0xFFFF, 0},
      {"$E07E, A equal to the stored byte", true, 2, 0x09, 0x09, 0x0100, 0x0001, true, 0x00FF, 1},
      {"$E07E, A one below", true, 2, 0x08, 0x09, 0x0100, 0x0001, false, 0, 0},
      {"$E07E, slot $81: word at $0E52", true, 0x81, 0x09, 0x00, 0x1234, 0x0034, true, 0x1200, 1},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0110 + c.slot) = c.stored;
      ram(0x0238 + c.slot) = 0x66;
      ram(0x03AE) = 0x77;
      set_value(c.slot + 1, c.value);
      ram(0x0042) = (uint8_t)c.word;
      ram(0x0043) = (uint8_t)(c.word >> 8);
      g_cpu.A = (uint16_t)(0xCD00 | c.a);
      g_cpu.X = c.slot;
      g_cpu.Y = 0x5E;
      returned(call(c.e07e ? fn_03_E07E_M1X1 : fn_03_E04F_M1X1), c.name);
      if (!c.written) {
        ram_is(at_call(), c.name);
        EXPECT_EQ(g_cpu.A, 0xCD00 | c.a) << c.name;
        EXPECT_EQ(g_cpu.flag_c, 0) << c.name;
        EXPECT_EQ(g_cpu.flag_z, 0) << c.name;
        continue;
      }
      const uint16_t word_at = (uint16_t)(0x0E50 + (uint8_t)(2 * c.slot));
      // The stored byte, $30, the row, $03AE (or, for $E07E, the low byte of
      // the difference), the value in dp $ED or dp $E4, the difference.
      Ram want = at_call();
      want[0x0110 + c.slot] = c.a;
      want[0x0138 + c.slot] = 0x30;
      want[0x0124 + c.slot] = 0x66;
      want[0x011A + c.slot] = c.e07e ? (uint8_t)c.diff : 0x77;
      put16(want, word_at, c.diff);
      put16(want, c.e07e ? 0x00E4 : 0x00ED, c.value);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0110 + c.slot), c.a) << c.name;
      EXPECT_EQ(ram(0x0138 + c.slot), 0x30) << c.name;
      EXPECT_EQ(ram(0x0124 + c.slot), 0x66) << c.name;
      EXPECT_EQ(ram(0x011A + c.slot), c.e07e ? (uint8_t)c.diff : 0x77) << c.name;
      EXPECT_EQ(ram16(word_at), c.diff) << c.name;
      EXPECT_EQ(ram16(c.e07e ? 0x00E4 : 0x00ED), c.value) << c.name;
      EXPECT_EQ(g_cpu.A, c.diff) << c.name << ": the low byte in A, the high byte above it";
      EXPECT_EQ(g_cpu.flag_c, c.carry) << c.name;
      EXPECT_EQ(g_cpu.X, c.slot) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x5E) << c.name;
      EXPECT_EQ(g_cpu.flag_m, 1) << c.name;
    }
  });
}

TEST_F(SlotTests, TestsOfTheTwoFlagBytes) {
  both_carries_afresh([&] {
    struct Case {
      uint8_t v;
      uint8_t a, c, z, n;
    } d0[] = {{0x0F, 0x00, 0, 1, 0}, {0x10, 0x10, 1, 0, 0}, {0xF0, 0xF0, 1, 0, 1}};
    for (const Case& c : d0) {
      SetUp();
      ram(0x03D0) = c.v;
      returned(call(fn_03_E2ED_M1X1));
      ram_is(at_call(), "the test writes nothing");
      EXPECT_EQ(g_cpu.A & 0xFF, c.a) << (int)c.v;
      EXPECT_EQ(g_cpu.flag_c, c.c) << (int)c.v;
      EXPECT_EQ(g_cpu.flag_z, c.z) << (int)c.v;
      EXPECT_EQ(g_cpu.flag_n, c.n) << (int)c.v;
    }
    struct Offset {
      uint8_t slot;
      bool decimal;
      uint8_t y;
    } offsets[] = {{2, false, 0x0C}, {2, true, 0x12}, {0x3F, false, 0x00}, {0x40, false, 0x04}};
    for (const Offset& o : offsets) {
      SetUp();
      ram(0x009E) = o.slot;
      ram(0x03D1) = 0xFF;
      g_cpu.flag_d = o.decimal;
      returned(call(fn_03_E2F7_M1X1));
      ram_is(at_call(), "the test writes nothing");
      EXPECT_EQ(g_cpu.Y, o.y) << (int)o.slot;
      EXPECT_EQ(g_cpu.flag_c + g_cpu.flag_z, 2) << (int)o.slot;
    }
    ram(0x03D1) = 0xFE;
    returned(call(fn_03_E2F7_M1X1));
    ram_is(at_call(), "the test writes nothing");
    EXPECT_EQ(g_cpu.flag_c + g_cpu.flag_z, 0);
    EXPECT_EQ(g_cpu.flag_n, 1);
    // The low nibble alone against $0F: set under a clear high nibble,
    // clear under a set one.
    for (auto [v, all] : {std::pair<uint8_t, bool>{0x0F, true}, {0xF0, false}}) {
      SetUp();
      ram(0x03D1) = v;
      returned(call(fn_03_E2F7_M1X1));
      ram_is(at_call(), "the test writes nothing");
      EXPECT_EQ(g_cpu.flag_c + g_cpu.flag_z, all ? 2 : 0) << (int)v;
      EXPECT_EQ(g_cpu.flag_n, all ? 0 : 1) << (int)v;
    }
  });
}

// $E1BE: codes $00-$04 and $06 negate dp $5E+X and swap dp $47+X.
TEST_F(SlotTests, Turn) {
  struct Case {
    uint8_t code, v5e, v47;
    uint8_t w5e, w47;
  } cases[] = {
      {0x06, 0x01, 0x01, 0xFF, 0x02}, {0x02, 0x80, 0x02, 0x80, 0x01}, {0x00, 0x00, 0x00, 0x00, 0x03},
      {0x04, 0x10, 0x03, 0xF0, 0x00}, {0x05, 0x01, 0x01, 0x01, 0x01}, {0x07, 0x01, 0x01, 0x01, 0x01},
      {0x13, 0x01, 0x01, 0x01, 0x01}, {0x0D, 0x01, 0x01, 0x01, 0x01}, {0x0E, 0x01, 0x01, 0x01, 0x01},
      // The other bits of both bytes.
      {0x06, 0x4C, 0xB0, 0xB4, 0xB3}, {0x01, 0xB3, 0x4F, 0x4D, 0x4C},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x001C + 4) = c.code;
    ram(0x005E + 4) = c.v5e;
    ram(0x0047 + 4) = c.v47;
    g_cpu.X = 4;
    returned(call(fn_03_E1BE_M1X1));
    ram_is({{0x005E + 4, c.w5e}, {0x0047 + 4, c.w47}}, std::to_string(c.code));
    EXPECT_EQ(ram(0x005E + 4), c.w5e) << (int)c.code;
    EXPECT_EQ(ram(0x0047 + 4), c.w47) << (int)c.code;
    if (c.w47 != c.v47) {
      EXPECT_EQ(g_cpu.flag_z, c.w47 == 0) << (int)c.code;
      EXPECT_EQ(g_cpu.Y, c.w5e) << (int)c.code;
    }
  }
}

class PairPass : public SlotTests {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // $E143 as a stand-in for the pass: (X, Y) logged, the pairs the
      // passes' cases check.
      img.standin(0x03E143, {0x5A, 0xAC, 0x50, 0x1F, 0x8A, 0x99, 0x51, 0x1F, 0x68, 0x48, 0x99, 0x52,
                             0x1F, 0xC8, 0xC8, 0x8C, 0x50, 0x1F, 0x7A, 0x60});
      for (int a = 0; a < 7; a++) {
        img.put(0x03E0B6 + a, {(uint8_t)(1 << a)});
        img.put(0x03E0BD + a, {(uint8_t)~(1 << a)});
      }
      img.own(kCntE143, kCntE143 + 0x0F);
    });
    // The slots as the cases do not set them: no bits of pairs, none marked
    // or kept out, codes 0.
    for (int s = 0; s < 9; s++) ram(0x0481 + s) = ram(0x0029 + s) = ram(0x03D9 + s) = ram(0x001C + s) = 0;
  }
  // The calls of $E143 so far (two bytes logged each).
  static int calls() { return ram(kCntE143) / 2; }
  static void record(int n, uint8_t lo0, uint8_t lo1, uint8_t hi0, uint8_t hi1) {
    ram(0x0F9C + 4 * n) = lo0;
    ram(0x0F9D + 4 * n) = lo1;
    ram(0x0F9E + 4 * n) = hi0;
    ram(0x0F9F + 4 * n) = hi1;
  }
  // A pass of slot a = dp $9E over the slots from X - 1 down to 0: dp $01
  // ends at 0, $E143's log gains the pairs (a, c) given, the pair bytes as
  // listed; dp $06 and dp $07 as the overlap test $03:EAB9 of the last
  // slot, 0, leaves them (dp $06 a's record offset).
  Ram passed(std::initializer_list<uint8_t> given, std::initializer_list<std::pair<uint16_t, uint8_t>> bits) const {
    Ram want = at_call();
    const uint8_t a = want[0x9E];
    want[0x01] = 0x00;
    callee_model::bounds_overlap(want, (uint8_t)(4 * a + 4), 4);
    uint8_t n = want[kCntE143];
    for (uint8_t c : given) {
      want[kCntE143 + 1 + n] = a;
      want[kCntE143 + 2 + n] = c;
      n += 2;
    }
    want[kCntE143] = n;
    for (auto [cell, v] : bits) want[cell] = v;
    return want;
  }
};

// The pass: slots below X against slot a = dp $9E, a bit per pair in
// $0481+c, $E143 for a new overlap or a marked pair.
TEST_F(PairPass, PassesOverTheSlotsBelow) {
  both_carries_afresh([&] {
    // Slot a = 3 (record 4), slots 0-2 (records 1-3): 2 overlaps, 1 apart,
    // 0 overlaps but has the bit already.
    ram(0x0009) = 1;
    ram(0x005C) = 1;
    ram(0x009E) = 3;
    ram(0x001C + 3) = 0x14;
    for (int s = 0; s < 3; s++) ram(0x0010 + s) = 1;
    record(4, 10, 10, 20, 20);
    record(3, 12, 12, 18, 18);
    record(2, 40, 40, 50, 50);
    record(1, 12, 12, 18, 18);
    // Bits by slot a from $E0B6+a (stand-in 1 << a): slot a = 3, bit 8.
    ram(0x0481 + 0) = 0x08;
    ram(0x0481 + 1) = 0x08;  // cleared: apart
    g_cpu.X = 3;
    returned(call(fn_03_E0C4_M1X1));
    ram_is(passed({2}, {{0x0481 + 2, 0x08}, {0x0481 + 1, 0x00}}));
    ASSERT_EQ(calls(), 1);
    EXPECT_EQ(ram(kCntE143 + 1), 3);
    EXPECT_EQ(ram(kCntE143 + 2), 2);
    EXPECT_EQ(ram(0x0481 + 2), 0x08);
    EXPECT_EQ(ram(0x0481 + 1), 0x00);
    EXPECT_EQ(ram(0x0481 + 0), 0x08);
    EXPECT_EQ(g_cpu.X, 3);
  });
}

TEST_F(PairPass, GatesAndEarlyExits) {
  struct Case {
    const char* name;
    uint8_t dp09, dp5c, x, code;
    int walked;  // the $E143 calls
  } cases[] = {
      {"bit 0 of dp $09 clear", 0, 1, 3, 0x14, 0},
      {"dp $5C zero", 1, 0, 3, 0x14, 0},
      {"code $15", 1, 1, 3, 0x15, 0},
      {"code $11", 1, 1, 3, 0x11, 0},
      {"code $0D", 1, 1, 3, 0x0D, 0},
      {"X = 0: no slot walked", 1, 1, 0, 0x14, 0},
      {"X = $81: no slot walked", 1, 1, 0x81, 0x14, 0},
      {"code $14 takes part", 1, 1, 3, 0x14, 3},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0009) = c.dp09;
      ram(0x005C) = c.dp5c;
      ram(0x009E) = c.x == 3 ? 3 : 0;
      ram(0x001C + c.x) = c.code;
      for (int s = 0; s < 3; s++) ram(0x0010 + s) = 1;
      for (int n = 0; n < 16; n++) record(n, 10, 10, 20, 20);
      g_cpu.X = c.x;
      g_cpu.Y = 0x77;
      returned(call(fn_03_E0C4_M1X1), c.name);
      if (c.walked) {
        ram_is(passed({2, 1, 0}, {{0x0481 + 2, 0x08}, {0x0481 + 1, 0x08}, {0x0481 + 0, 0x08}}), c.name);
      } else {
        ram_is(at_call(), c.name);
      }
      EXPECT_EQ(calls(), c.walked) << c.name;
      if (c.dp09 == 0) {
        EXPECT_EQ(g_cpu.flag_c, 0) << c.name;
        EXPECT_EQ(g_cpu.X, c.x) << c.name;
        EXPECT_EQ(g_cpu.Y, 0x77) << c.name;
      }
    }
  });
}

TEST_F(PairPass, SlotsKeptOut) {
  struct Case {
    const char* name;
    uint8_t state, code, d9;
    bool part;
  } cases[] = {
      {"state 0", 0, 0x14, 0, false}, {"code $15", 1, 0x15, 0, false}, {"code $11", 1, 0x11, 0, false},
      {"code $0D", 1, 0x0D, 0, false}, {"$03D9+c set", 1, 0x02, 1, false}, {"code $14", 1, 0x14, 0, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0009) = 1;
      ram(0x005C) = 1;
      ram(0x009E) = 1;
      ram(0x001C + 1) = 0x02;
      ram(0x0010) = c.state;
      ram(0x001C) = c.code;
      ram(0x03D9) = c.d9;
      for (int n = 0; n < 3; n++) record(n, 10, 10, 20, 20);
      g_cpu.X = 1;
      returned(call(fn_03_E0C4_M1X1), c.name);
      if (c.part) {
        ram_is(passed({0}, {{0x0481, 0x02}}), c.name);
      } else {
        ram_is({{0x0001, 0x00}}, c.name);  // slot 0 passed over before the overlap test
      }
      EXPECT_EQ(calls(), c.part ? 1 : 0) << c.name;
    }
  });
}

// The bit of a pair persists between passes: a second pass over the same
// overlap makes no call, a pass that finds the records apart clears it.
TEST_F(PairPass, PairBitPersists) {
  both_carries_afresh([&] {
    ram(0x0009) = 1;
    ram(0x005C) = 1;
    ram(0x009E) = 1;
    ram(0x0010) = 1;
    record(1, 10, 10, 20, 20);
    record(2, 10, 10, 20, 20);
    for (int pass = 0; pass < 2; pass++) {
      g_cpu.X = 1;
      returned(call(fn_03_E0C4_M1X1));
      if (pass == 0) {
        ram_is(passed({0}, {{0x0481, 0x02}}), "first pass");
      } else {
        ram_is(passed({}, {}), "second pass");
      }
      EXPECT_EQ(calls(), 1) << pass;
      EXPECT_EQ(ram(0x0481), 0x02) << pass;
    }
    record(1, 40, 40, 50, 50);
    g_cpu.X = 1;
    returned(call(fn_03_E0C4_M1X1));
    ram_is(passed({}, {{0x0481, 0x00}}), "apart");
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(ram(0x0481), 0x00);
  });
}

// A marked pair (bit 7 of either $29 byte) calls $E143 on every pass.
TEST_F(PairPass, MarkedPairIgnoresTheBit) {
  // Bit 7 alone marks: the flags' other bits in either slot do not.
  struct Flags {
    uint8_t a29, c29;
    bool called;
  } flags[] = {{0x80, 0x00, true}, {0x7F, 0x7F, false}, {0x7F, 0xFF, true}};
  both_carries([&] {
    for (const Flags& f : flags) {
      SetUp();
      ram(0x0009) = 1;
      ram(0x005C) = 1;
      ram(0x009E) = 1;
      ram(0x0010) = 1;
      ram(0x0029 + 1) = f.a29;
      ram(0x0029 + 0) = f.c29;
      record(1, 10, 10, 20, 20);
      record(2, 10, 10, 20, 20);
      ram(0x0481) = 0x02;  // slot a = 1's bit already set
      g_cpu.X = 1;
      returned(call(fn_03_E0C4_M1X1));
      if (f.called) {
        ram_is(passed({0}, {}), "marked");
      } else {
        ram_is(passed({}, {}), "not marked");
      }
      EXPECT_EQ(calls(), f.called ? 1 : 0) << (int)f.a29 << " " << (int)f.c29;
    }
  });
}

class OnePair : public SlotTests {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // $DD81 as a stand-in: the slot logged (its own code moves the slot
      // bytes the paths' cases check).
      img.standin(0x03DD81, {0x5A, 0xAC, 0x40, 0x1F, 0x8A, 0x99, 0x41, 0x1F, 0xC8, 0x8C, 0x40, 0x1F, 0x7A,
                             0x60});
      img.own(kCntDD81, kCntDD81 + 0x0F);
    });
    ram(0x009E) = 4;
    ram(0x0001) = 3;
    g_cpu.X = 4;
    g_cpu.Y = 3;
  }
  // $E07E for slot x with A: when A is not below $0110+x the refresh (A,
  // $30, the row, the slot's value in dp $E4, its difference from dp $42
  // in the word table by twice the slot and its low byte at $011A+x).
  static void refresh(Ram& m, uint8_t x, uint8_t a) {
    if (a < m[0x0110 + x]) return;
    m[0x0110 + x] = a;
    m[0x0138 + x] = 0x30;
    m[0x0124 + x] = m[0x0238 + x];
    const uint16_t v = (uint16_t)(m[0x021A + x] | m[0x0079 + x] << 8);
    put16(m, 0x00E4, v);
    const uint16_t d = (uint16_t)(v - (m[0x0042] | m[0x0043] << 8));
    put16(m, 0x0E50 + (uint8_t)(2 * x), d);
    m[0x011A + x] = (uint8_t)d;
  }
  // $E1BE on slot x: codes $00-$04 and $06 negate dp $5E+x and swap dp $47+x.
  static void turn(Ram& m, uint8_t x) {
    const uint8_t code = m[0x001C + x];
    if (code >= 0x07 || code == 0x05) return;
    m[0x005E + x] = (uint8_t)-m[0x005E + x];
    m[0x0047 + x] ^= 0x03;
  }
  // One pair, slot a = dp $9E and b = dp $01, on the work RAM at the call:
  // the stand-in's log of $DD81's slots, the refreshes, the counter of the
  // slot that rises and $1600 by it, or both slots turned. The additions
  // follow D.
  Ram one_pair(bool decimal) const {
    Ram m = at_call();
    const uint8_t a = m[0x9E], b = m[0x01];
    auto dd81 = [&](uint8_t x) { m[kCntDD81 + 1 + m[kCntDD81]++] = x; };
    auto add = [&](uint8_t v, uint8_t k) {
      bool carry = false;
      return (uint8_t)callee_model::adc(v, k, 2, decimal, &carry);
    };
    if ((m[0x0029 + a] | m[0x0029 + b]) & 0x20) return m;
    if (m[0x001C + a] == 0x05) m[0x0029 + a] = 0;
    uint8_t counted;
    if (m[0x0029 + a] >= 0x06) {
      if (m[0x0029 + b] & 0x80) {
        refresh(m, a, 0x06);
        dd81(a);
      }
      dd81(b);
      refresh(m, b, add(m[0x012E + a], 0x04));
      counted = a;
    } else if (m[0x0029 + b] >= 0x06) {
      if (m[0x001C + b] == 0x05) return m;
      dd81(a);
      refresh(m, a, add(m[0x012E + b], 0x04));
      counted = b;
    } else {
      turn(m, b);
      turn(m, a);
      return m;
    }
    m[0x012E + counted]++;
    const uint8_t v = add(m[0x012E + counted], 0x12);
    m[0x1600] = v < 0x1A ? v : 0x00;
    return m;
  }
};

TEST_F(OnePair, Counter) {
  struct Case {
    uint8_t counter;
    bool decimal;
    uint8_t want_counter, want_1600;
  } cases[] = {{0x06, false, 0x07, 0x19}, {0x07, false, 0x08, 0x00}, {0x07, true, 0x08, 0x00}, {0xFF, false, 0x00, 0x12}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      // Both $29 bytes at $06 or more, b's bit 7 clear: $DD81 on b, then the
      // counter of slot a.
      ram(0x0029 + 4) = 0x07;
      ram(0x0029 + 3) = 0x07;
      ram(0x012E + 4) = c.counter;
      g_cpu.flag_d = c.decimal;
      returned(call(fn_03_E143_M1X1));
      ram_is(one_pair(c.decimal), std::to_string(c.counter));
      EXPECT_EQ(ram(0x012E + 4), c.want_counter) << (int)c.counter;
      EXPECT_EQ(ram(0x1600), c.want_1600) << (int)c.counter;
      EXPECT_EQ(ram(kCntDD81), 1);
      EXPECT_EQ(ram(kCntDD81 + 1), 3);
    }
  });
}

TEST_F(OnePair, Paths) {
  struct Case {
    const char* name;
    uint8_t a29, b29, a1c, b1c;
    std::vector<uint8_t> dd81;  // slots, in order
    int counted;                // the slot whose counter rises, -1: none
    bool turned;                // both slots turned through $E1BE
  } cases[] = {
      {"bit 5 in b: nothing", 0x07, 0x20, 0x02, 0x02, {}, -1, false},
      {"a at $06+, b's bit 7 set: $E07E and $DD81 on a first", 0x07, 0x86, 0x02, 0x02, {4, 3}, 4, false},
      {"a at $06+, b's bit 7 clear: $DD81 on b", 0x07, 0x07, 0x02, 0x02, {3}, 4, false},
      {"a below $06, b at $06+: $DD81 on a, b counted", 0x03, 0x07, 0x02, 0x02, {4}, 3, false},
      {"a code $05 with $29 = $07: cleared, then as below $06", 0x07, 0x07, 0x05, 0x02, {4}, 3, false},
      {"a below, b below: both turned", 0x03, 0x03, 0x02, 0x06, {}, -1, true},
      {"a below, b at $06+ of code $05: nothing", 0x03, 0x07, 0x02, 0x05, {}, -1, false},
      // Bit 5 of either byte alone stops it.
      {"bit 5 in a with bits 3-6: nothing", 0x78, 0x00, 0x02, 0x02, {}, -1, false},
      {"a at $5F, b's bit 7 clear: $DD81 on b", 0x5F, 0x07, 0x02, 0x02, {3}, 4, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0029 + 4) = c.a29;
      ram(0x0029 + 3) = c.b29;
      ram(0x001C + 4) = c.a1c;
      ram(0x001C + 3) = c.b1c;
      ram(0x005E + 4) = 0x01;
      ram(0x005E + 3) = 0x01;
      ram(0x0047 + 4) = 0x01;
      ram(0x0047 + 3) = 0x01;
      ram(0x012E + 4) = 0x10;
      ram(0x012E + 3) = 0x20;
      ram(0x0110 + 4) = ram(0x0110 + 3) = 0;  // below every refresh value
      ram(0x1600) = 0xAA;
      returned(call(fn_03_E143_M1X1), c.name);
      ram_is(one_pair(false), c.name);
      ASSERT_EQ(ram(kCntDD81), c.dd81.size()) << c.name;
      for (size_t i = 0; i < c.dd81.size(); i++) EXPECT_EQ(ram(kCntDD81 + 1 + i), c.dd81[i]) << c.name;
      EXPECT_EQ(ram(0x012E + 4), c.counted == 4 ? 0x11 : 0x10) << c.name;
      EXPECT_EQ(ram(0x012E + 3), c.counted == 3 ? 0x21 : 0x20) << c.name;
      EXPECT_EQ(ram(0x1600), c.counted < 0 ? 0xAA : 0x00) << c.name;
      EXPECT_EQ(ram(0x005E + 4), c.turned ? 0xFF : 0x01) << c.name;
      EXPECT_EQ(ram(0x005E + 3), c.turned ? 0xFF : 0x01) << c.name;
      // The refreshes through $E07E: slot a with 6 when b's bit 7 is set,
      // the counted slot with the other's counter + 4.
      if (c.counted == 4) {
        EXPECT_EQ(ram(0x0110 + 3), 0x14) << c.name << ": b refreshed with a's counter + 4";
        EXPECT_EQ(ram(0x0110 + 4), (c.b29 & 0x80) ? 0x06 : 0x00) << c.name;
      }
      if (c.counted == 3) {
        EXPECT_EQ(ram(0x0110 + 4), 0x24) << c.name << ": a refreshed with b's counter + 4";
      }
      if (c.a1c == 0x05 && c.a29 == 0x07) {
        EXPECT_EQ(ram(0x0029 + 4), 0x00) << c.name;
      }
    }
  });
}

// The shared small routines of $E8BC-$E933.
TEST_F(SlotTests, DifferenceAgainstIndexZero) {
  struct Case {
    uint8_t lo, ref_lo, hi, ref_hi;
    bool decimal;
    uint8_t dp00, a, n, c, z;
  } cases[] = {
      {0x00, 0x01, 0x05, 0x05, false, 0xFF, 0xFF, 1, 0, 0},
      {0x05, 0x05, 0x05, 0x05, false, 0x00, 0x00, 0, 1, 1},
      {0x05, 0x03, 0x05, 0x05, false, 0x02, 0x00, 0, 1, 1},
      {0x10, 0x01, 0x05, 0x05, true, 0x09, 0x00, 0, 1, 1},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0219) = c.ref_lo;
      ram(0x0078) = c.ref_hi;
      ram(0x021A + 2) = c.lo;
      ram(0x0079 + 2) = c.hi;
      g_cpu.flag_d = c.decimal;
      g_cpu.X = 2;
      g_cpu.Y = 0x31;
      returned(call(bank_03_E8BC_M1X1));
      ram_is({{0x0000, c.dp00}}, std::to_string(c.lo));
      EXPECT_EQ(ram(0x0000), c.dp00);
      EXPECT_EQ(g_cpu.A & 0xFF, c.a);
      EXPECT_EQ(g_cpu.flag_n, c.n);
      EXPECT_EQ(g_cpu.flag_c, c.c);
      EXPECT_EQ(g_cpu.flag_z, c.z);
      EXPECT_EQ(g_cpu.X, 2);
      EXPECT_EQ(g_cpu.Y, 0x31);
    }
  });
}

TEST_F(SlotTests, ResetAndRangeTests) {
  for (auto [v, want] : {std::pair<uint8_t, uint8_t>{0xFF, 0xF8}, {0x07, 0x08}}) {
    SetUp();
    ram(0x0238 + 2) = v;
    ram(0x00A1 + 2) = 0x55;
    ram(0x043D + 2) = 0x66;
    g_cpu.X = 2;
    g_cpu.flag_c = 1;
    returned(call(fn_03_E8CA_M1X1));
    // $C726 clears dp $A1+X and $043D+X; the row to its 16, plus 8.
    ram_is({{0x0238 + 2, want}, {0x00A1 + 2, 0x00}, {0x043D + 2, 0x00}}, std::to_string(v));
    EXPECT_EQ(ram(0x0238 + 2), want);
    EXPECT_EQ(ram(0x00A1 + 2), 0);
    EXPECT_EQ(ram(0x043D + 2), 0);
    EXPECT_EQ(g_cpu.flag_z, 0);
    EXPECT_EQ(g_cpu.flag_n, want >> 7);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.X, 2);
  }
  struct Range {
    uint8_t v, c, z;
  } ranges[] = {{0x05, 0, 0}, {0x06, 1, 1}, {0xC1, 1, 0}, {0xC2, 0, 0}};
  for (const Range& r : ranges) {
    SetUp();
    ram(0x0238 + 2) = r.v;
    g_cpu.X = 2;
    returned(call(fn_03_E8D8_M1X1));
    ram_is(at_call(), "the range test writes nothing");
    EXPECT_EQ(g_cpu.flag_c, r.c) << (int)r.v;
    EXPECT_EQ(g_cpu.flag_z, r.z) << (int)r.v;
  }
}

TEST_F(SlotTests, FiveValues) {
  struct Case {
    uint8_t a, z, c, n;
  } cases[] = {{0x2A, 1, 1, 0}, {0xE9, 1, 1, 0}, {0xEA, 1, 1, 0}, {0x62, 1, 1, 0},
               {0x63, 1, 1, 0}, {0x64, 0, 1, 0}, {0x00, 0, 0, 1}, {0x27, 0, 0, 1}};
  for (const Case& c : cases) {
    SetUp();
    g_cpu.A = c.a;
    returned(call(fn_03_E933_M1X1));
    ram_is(at_call(), "the test writes nothing");
    EXPECT_EQ(g_cpu.flag_z, c.z) << (int)c.a;
    EXPECT_EQ(g_cpu.flag_c, c.c) << (int)c.a;
    EXPECT_EQ(g_cpu.flag_n, c.n) << (int)c.a;
    EXPECT_EQ(g_cpu.A, c.a);
  }
}

}  // namespace
