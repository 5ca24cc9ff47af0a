// Program 4's sprite-buffer column stores and the slot kind dispatch at
// $0D:EE40, on the machine, and the sprite parameter set-up with its
// selector choice. Each run is compared, work RAM whole, with a model of
// the routine's steps, its callees of other routines entered directly.
#include "bank0d_fixture.h"

uint32_t bank_0D_EB84_M1X1(CpuState* cpu);
uint32_t fn_0D_EB8A_M1X1(CpuState* cpu);
uint32_t bank_0D_EB93_M1X1(CpuState* cpu);
uint32_t fn_0D_EE40_M1X1(CpuState* cpu);
uint32_t fn_0D_EE5D_M1X1(CpuState* cpu);
uint32_t fn_0D_EFDF_M1X1(CpuState* cpu);
uint32_t fn_0D_EFF3_M1X1(CpuState* cpu);
uint32_t fn_0D_F0CD_M1X1(CpuState* cpu);
uint32_t bank_0F_D22A_M1X1(CpuState* cpu);
uint32_t bank_0F_F913_M1X1(CpuState* cpu);

namespace {

// The model of the routines for slot X.
class SpriteModel : public Bank0d {
 protected:
  static uint8_t x() { return (uint8_t)g_cpu.X; }
  // $0D:EE40, and $0D:EE5D with the kind in A.
  static void dispatch() {
    const uint8_t k = dp(0x1C + x());
    if (k == 0x0C) return enter_long(bank_0F_F913_M1X1, 0x0F);
    if (k == 0x08) return drawer();
    kind33(k);
  }
  static void kind33(uint8_t a) {
    if (a == 0x33) return drawer();
    // $0D:EE6F's stand-in keeps A and X and counts.
    ram(kSeenEE6F) = a;
    ram(kSeenEE6F + 1) = x();
    ram(kSeenEE6F + 2)++;
  }
  static void drawer() {
    if (dp(0xBC + x()) == 0x02) ram(kCntCCEA)++;
    enter_long(bank_0F_D22A_M1X1, 0x0F);
  }
  // $0D:EE91.
  void set_up() {
    const uint8_t v = ram(0x075F);
    const uint8_t size = v == 0x01 || v == 0x02 || v == 0x06 || v == 0x0B ? 1 : 2;
    for (int k = 0; k < 3; k++) ram(0x0F30 + k) = size;
    dp(0x02) = ram(0x0238 + x());
    dp(0x05) = ram(0x03AE);
    dp(0xEB) = ram(0x0B46 + x());
    dp(0xF0) = 0;
    dp(0x03) = dp(0x47 + x());
    dp(0x04) = ram(0x0257 + x());
    if (dp(0x1C + x()) == 0x0D && !(dp(0x5E + x()) & 0x80) && ram(0x0792 + x())) return;
    modes();
  }
  // $0D:EEDC.
  void modes() {
    dp(0xED) = dp(0x29 + x());
    uint8_t y = dp(0xED) & 0x1F, a = dp(0x1C + x());
    if (a == 0x35) {
      y = 0;
      dp(0x03) = 0x01;
      a = 0x15;
    }
    if (a == 0x33) {
      dp(0x02)--;
      dp(0x04) = ram(0x0792 + x()) ? 0x10 : 0x20;
      y = 0;
      dp(0xED) = 0;
      a = 0x08;
    }
    mode(a, y);
  }
  // $0D:EF08 with A and Y.
  void mode(uint8_t a, uint8_t y) {
    if (a == 0x32) {
      y = 0x03;
      a = rom(0x0DEE17 + ram(0x070E));
    }
    dp(0xEF) = a;
    dp(0xEC) = y;
    g_cpu.X = dp(0x9E);
    if (a == 0x0C && !(dp(0xA1 + x()) & 0x80)) dp(0xF0)++;
    if (ram(0x036A)) dp(0xEF) = ram(0x036A) == 0x01 ? 0x16 : 0x17;
    const uint8_t m = dp(0xEF);
    if (m == 0x06) {
      const uint8_t st = dp(0x29 + x());
      if (st >= 0x02) {
        g_cpu.X = 0x04;
        dp(0xEC) = 0x04;
      }
      if (!((st & 0x20) | ram(0x0747)) && !(dp(0x09) & 0x08)) dp(0x03) ^= 0x03;
    }
    g_cpu.Y = m;
    if (m == 0x0D) return fold(ram(0x0F24));
    if (m == 0x14) return stored(0x3C);
    fold(m == 0x16 || m == 0x17 ? (ram(0x0201) & 1 ? 0x06 : 0x00) : rom(0x0DEDFA + m));
  }
  // $0D:EF7D with A, Y.
  void fold(uint8_t a) { stored((uint8_t)(a ^ dp(0x04))); }
  void stored(uint8_t a) {
    dp(0x04) = a;
    if (g_cpu.Y == 0x15 && (ram(0x075F) == 0x07 || ram(0x075F) == 0x0C)) dp(0x04) = (uint8_t)((a & 0xF0) | 0x04);
    choose();
  }
  // $0D:EF98 with Y.
  void choose() {
    const uint8_t t = rom(0x0DEDDF + (uint8_t)g_cpu.Y);
    g_cpu.X = ram(0x0E85) ? adc_clear(t, 0x06) : t;
    g_cpu.Y = dp(0xEC);
    const uint8_t v = ram(0x036A);
    if (!v) return enter(fn_0D_EFDF_M1X1);
    if (v == 0x01) {
      if (ram(0x0363) & 0x80) g_cpu.X = 0xDE;
    } else {
      if (ram(0x0363) & 0x01) g_cpu.X = 0xE4;
      if (dp(0xED) & 0x20) dp(0x02) = sbc_set(dp(0x02), 0x10);
    }
    if (dp(0xED) & 0x20) dp(0xF0) = x();
    enter(fn_0D_F0CD_M1X1);
  }
  // $0D:EFDF, $0D:F043 a logger.
  static void test24() {
    if (x() != 0x24) return enter(fn_0D_EFF3_M1X1);
    if (g_cpu.Y == 0x05) {
      g_cpu.X = 0x30;
      dp(0x03) = 0x02;
      dp(0xEC) = 0x05;
    }
    note(kTagF043, x());
  }
};

using Bank0dColumnStores = SpriteModel;

TEST_F(Bank0dColumnStores, BytesWrittenAndNothingElse) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t y;
    std::vector<uint16_t> cells;
  } cases[] = {
      {"$EB84", bank_0D_EB84_M1X1, 0x00, {0x080D, 0x0809, 0x0805, 0x0801}},
      {"$EB8A", fn_0D_EB8A_M1X1, 0x00, {0x0805, 0x0801}},
      {"$EB84 Y = $FF", bank_0D_EB84_M1X1, 0xFF, {0x090C, 0x0908, 0x0904, 0x0900}},
      {"$EB93 Y = $FF", bank_0D_EB93_M1X1, 0xFF, {0x0A14, 0x0A10, 0x0A0C, 0x0A08, 0x0A04, 0x0A00}},
      {"$EB93 attributes", bank_0D_EB93_M1X1, 0x12, {0x0927, 0x0923, 0x091F, 0x091B, 0x0917, 0x0913}},
  };
  for (const Case& c : cases) {
    reset();
    for (int k = 0x0800; k < 0x0A20; k++) ram(k) = 0x5A;
    g_cpu.A = 0xF0;
    g_cpu.X = 0x3C;
    g_cpu.Y = c.y;
    g_cpu.flag_c = 1;
    g_cpu.flag_z = 1;
    const uint8_t p = cpu_mirrors_to_p(&g_cpu);
    Ram want = ram_now();
    for (uint16_t a : c.cells) want[a] = 0xF0;
    returned(call(c.fn), c.what);
    ram_is(want, c.what);
    for (int k = 0x0800; k < 0x0A20; k++) {
      const bool listed = std::find(c.cells.begin(), c.cells.end(), k) != c.cells.end();
      EXPECT_EQ(ram(k), listed ? 0xF0 : 0x5A) << c.what << " $" << std::hex << k;
    }
    EXPECT_EQ(g_cpu.A, 0xF0);
    EXPECT_EQ(g_cpu.X, 0x3C);
    EXPECT_EQ(g_cpu.Y, c.y);
    EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), p) << c.what;
  }
}

TEST_F(Bank0dColumnStores, OneDeadlineTestAtTheEntry) {
  for (TrovikEntryFn fn : {bank_0D_EB84_M1X1, bank_0D_EB93_M1X1}) {
    reset();
    const Ram before = ram_now();
    std::map<uint32_t, Stop> s = stops(fn);
    ASSERT_EQ(s.size(), 1u);
    ram_is(s.begin()->second.ram, before, "before any store");
  }
}

// The two sprite drawers of bank $0F, real callees: slot 5's block at
// $0940 in the second page; $0F:F913 writes its first entry's horizontal
// position, $0F:D22A its second's, both from $03AE.
class Bank0dKindDispatch : public SpriteModel {
 protected:
  static void arrange_sprite_callees() {
    ram(0x0B46 + 5) = 0x40;
    ram(0x03AE) = 0x5A;
  }
  static uint8_t f913_drew() { return ram(0x0940) == 0x5A; }
  static uint8_t d22a_drew() { return ram(0x0944) == 0x5A; }
};

TEST_F(Bank0dKindDispatch, Kinds) {
  struct Case {
    uint8_t kind, bc;
    uint8_t f913, ccea, d22a, ee6f;
  } cases[] = {{0x0C, 0x02, 1, 0, 0, 0}, {0x08, 0x02, 0, 1, 1, 0}, {0x08, 0x03, 0, 0, 1, 0},
               {0x33, 0x02, 0, 1, 1, 0}, {0x33, 0x03, 0, 0, 1, 0}, {0x00, 0x02, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 5;
    dp(0x1C + 5) = c.kind;
    dp(0xBC + 5) = c.bc;
    arrange_sprite_callees();
    const Ram want = built(dispatch);
    returned(call(fn_0D_EE40_M1X1), "dispatch");
    ram_is(want, "dispatch " + std::to_string(c.kind) + " " + std::to_string(c.bc));
    EXPECT_EQ(f913_drew(), c.f913) << (int)c.kind << " " << (int)c.bc;
    EXPECT_EQ(ram(kCntCCEA), c.ccea) << (int)c.kind << " " << (int)c.bc;
    EXPECT_EQ(d22a_drew(), c.d22a) << (int)c.kind << " " << (int)c.bc;
    EXPECT_EQ(ram(kSeenEE6F + 2), c.ee6f) << (int)c.kind;
    if (c.ee6f) {
      EXPECT_EQ(ram(kSeenEE6F), c.kind) << "A at $EE6F";
      EXPECT_EQ(ram(kSeenEE6F + 1), 5) << "X at $EE6F";
    }
  }
}

// The second test called on its own: it takes the kind from A, not from
// dp $1C,X, and knows only $33; every other kind, $0C and $08 too, goes
// to the interpreter at $EE6F with A and X as they came.
TEST_F(Bank0dKindDispatch, SecondTestOnItsOwn) {
  struct Case {
    uint8_t a, kind, bc;
    uint8_t ccea, d22a, ee6f;
  } cases[] = {{0x33, 0x00, 0x02, 1, 1, 0}, {0x33, 0x00, 0x03, 0, 1, 0},
               {0x08, 0x08, 0x02, 0, 0, 1}, {0x0C, 0x0C, 0x02, 0, 0, 1}, {0x00, 0x33, 0x02, 0, 0, 1}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 5;
    g_cpu.A = c.a;
    dp(0x1C + 5) = c.kind;
    dp(0xBC + 5) = c.bc;
    arrange_sprite_callees();
    returned(call(fn_0D_EE5D_M1X1), "second test");
    EXPECT_EQ(f913_drew(), 0) << (int)c.a;
    EXPECT_EQ(ram(kCntCCEA), c.ccea) << (int)c.a << " " << (int)c.bc;
    EXPECT_EQ(d22a_drew(), c.d22a) << (int)c.a << " " << (int)c.bc;
    EXPECT_EQ(ram(kSeenEE6F + 2), c.ee6f) << (int)c.a;
    if (c.ee6f) {
      EXPECT_EQ(ram(kSeenEE6F), c.a) << "A at $EE6F";
      EXPECT_EQ(ram(kSeenEE6F + 1), 5) << "X at $EE6F";
    }
  }
}

TEST_F(Bank0dKindDispatch, DeadlineAtTheSecondTestYieldsThere) {
  g_cpu.X = 5;
  dp(0x1C + 5) = 0x33;
  dp(0xBC + 5) = 0x02;
  arrange_sprite_callees();
  std::map<uint32_t, Stop> s = stops(fn_0D_EE40_M1X1);
  ASSERT_TRUE(s.count(0x0DEE5D));
  EXPECT_EQ(s.at(0x0DEE5D).cpu.A, 0x33) << "the kind byte stays in A";
  EXPECT_EQ(s.at(0x0DEE5D).ram[kCntCCEA], 0);
  // Entered at $EE5D with the kind in A.
  g_cpu.A = 0x33;
  const Ram want = built([] { kind33(0x33); });
  returned(call(fn_0D_EE5D_M1X1), "$EE5D");
  ram_is(want, "$EE5D");
  EXPECT_EQ(ram(kCntCCEA), 1);
  EXPECT_EQ(d22a_drew(), 1);
}

}  // namespace

uint32_t fn_0D_EE91_M1X1(CpuState* cpu);
uint32_t fn_0D_EEDC_M1X1(CpuState* cpu);
uint32_t fn_0D_EF08_M1X1(CpuState* cpu);
uint32_t fn_0D_EF7D_M1X1(CpuState* cpu);
uint32_t fn_0D_EF98_M1X1(CpuState* cpu);
uint32_t fn_0D_EFDF_M1X1(CpuState* cpu);

namespace {

using Calls = std::vector<std::pair<uint8_t, uint8_t>>;

// The selector code's ends: $F043 after the $24 test is a logging stand-in;
// $EFF3 and $F0CD are translated, and their first call, of the stand-in of
// $0F:F96C, logs the selector in X.
class Bank0dSpriteSetUp : public SpriteModel {
 protected:
  // The mode and value set-up runs on into the chain at $F0CD; the chain's
  // callees stay loggers here, as their own code sets dp $EC, $03 and $04
  // after the set-up, which these tables check.
  void SetUp() override {
    boot([](Bank0dImage& img) {
      img.logger(0x0DF009, kTagF009);
      img.logger(0x0FFA4D, kTagFA4D, true);
      img.logger(0x0DFF51, kTagFF51);
      img.logger(0x0DF303, -1);
      img.logger(0x0DF043, kTagF043);
    });
  }
  static void slot2() {
    g_cpu.X = 2;
    dp(0x9E) = 2;
  }
  // The bytes that turn the set-up's modes aside ($036A, $075F, $0792 for
  // slot 2, $079B) clear; the rest of work RAM the pattern.
  static void start() {
    reset();
    for (uint16_t a : {0x036A, 0x075F, 0x0792 + 2, 0x079B, 0x0E85}) ram(a) = 0;
  }
};

TEST_F(Bank0dSpriteSetUp, SizesAndTheEarlyReturn) {
  struct Case {
    uint8_t v75f, kind, d5e, v792;
    uint8_t size;
    bool drawn;
  } cases[] = {{0x0B, 0x02, 0x00, 0, 1, true}, {0x03, 0x02, 0x00, 0, 2, true}, {0x00, 0x02, 0x00, 0, 2, true},
               {0x01, 0x02, 0x00, 0, 1, true}, {0x06, 0x02, 0x00, 0, 1, true}, {0x02, 0x0D, 0x80, 1, 1, true},
               {0x02, 0x0D, 0x00, 0, 1, true}, {0x02, 0x0D, 0x00, 1, 1, false}};
  for (const Case& c : cases) {
    start();
    slot2();
    ram(0x075F) = c.v75f;
    dp(0x1C + 2) = c.kind;
    dp(0x5E + 2) = c.d5e;
    ram(0x0792 + 2) = c.v792;
    ram(0x0238 + 2) = 0x61;
    ram(0x03AE) = 0x62;
    ram(0x0B46 + 2) = 0x63;
    dp(0x47 + 2) = 0x02;
    ram(0x0257 + 2) = 0x65;
    dp(0xF0) = 0x77;
    const Ram want = built([this] { set_up(); });
    returned(call(fn_0D_EE91_M1X1), "set-up");
    ram_is(want, "set-up " + std::to_string(c.v75f) + " " + std::to_string(c.kind));
    for (int k = 0; k < 3; k++) EXPECT_EQ(ram(0x0F30 + k), c.size) << (int)c.v75f;
    EXPECT_EQ(calls().empty(), !c.drawn) << (int)c.kind << " " << (int)c.d5e << " " << (int)c.v792;
    if (!c.drawn) {
      EXPECT_EQ(dp(0x02), 0x61);
      EXPECT_EQ(dp(0x03), 0x02);
      EXPECT_EQ(dp(0x04), 0x65);
      EXPECT_EQ(dp(0x05), 0x62);
      EXPECT_EQ(dp(0xEB), 0x63);
      EXPECT_EQ(dp(0xF0), 0x00);
      EXPECT_EQ((uint8_t)g_cpu.A, 0x0D);
    }
  }
}

TEST_F(Bank0dSpriteSetUp, ModeBytes) {
  struct Case {
    const char* what;
    uint8_t kind, state, v36a, v0201, v70e;
    uint8_t mode, secondary;
  } cases[] = {
      {"kind $35", 0x35, 0x07, 0, 0, 0, 0x15, 0x00},
      {"kind $33", 0x33, 0x07, 0, 0, 0, 0x08, 0x00},
      {"kind $32", 0x32, 0x07, 0, 0, 2, 0x0D, 0x03},
      {"kind $09: the kind itself", 0x09, 0x27, 0, 0, 0, 0x09, 0x07},
      {"$036A = 1", 0x09, 0x07, 1, 1, 0, 0x16, 0x07},
      {"$036A = 2", 0x09, 0x07, 2, 0, 0, 0x17, 0x07},
      {"$036A = $FF", 0x09, 0x07, 0xFF, 1, 0, 0x17, 0x07},
      {"kind $09, state $F8: its low five bits", 0x09, 0xF8, 0, 0, 0, 0x09, 0x18},
  };
  for (const Case& c : cases) {
    start();
    slot2();
    dp(0x1C + 2) = c.kind;
    dp(0x29 + 2) = c.state;
    ram(0x036A) = c.v36a;
    ram(0x0201) = c.v0201;
    ram(0x070E) = c.v70e;
    dp(0x02) = 0x40;  // as $EE91 leaves them
    dp(0x04) = 0x81;
    const Ram want = built([this] { modes(); });
    returned(call(fn_0D_EEDC_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(dp(0xEF), c.mode) << c.what;
    EXPECT_EQ(dp(0xEC), c.secondary) << c.what;
    // The value folded into dp $04 at $EF7D.
    uint8_t a = rom(0x0DEDFA + c.mode);
    if (c.mode == 0x16 || c.mode == 0x17) a = (c.v0201 & 1) ? 0x06 : 0x00;
    if (c.mode == 0x0D) a = ram(0x0F24);
    const uint8_t d04 = c.kind == 0x33 ? 0x20 : 0x81;
    if (c.kind == 0x35) { EXPECT_EQ(dp(0x03), 0x01) << c.what; }
    if (c.kind == 0x33) {
      EXPECT_EQ(dp(0x02), 0x3F) << c.what;
      EXPECT_EQ(dp(0xED), 0x00) << c.what;
    } else {
      EXPECT_EQ(dp(0xED), c.state) << c.what;
    }
    EXPECT_EQ(dp(0x04), (uint8_t)(d04 ^ a)) << c.what;
  }
}

TEST_F(Bank0dSpriteSetUp, ModeSixAndTheFixedValues) {
  struct Case {
    const char* what;
    uint8_t a, state, v747, d09;
    uint8_t ec, d03;
  } cases[] = {
      {"state 1", 0x06, 0x01, 0x00, 0x00, 0x09, 0x01},
      {"state 2: X = 4, dp $EC = 4", 0x06, 0x02, 0x00, 0x00, 0x04, 0x01},
      {"bit 5 of the state", 0x06, 0x22, 0x00, 0x00, 0x04, 0x02},
      {"$0747 set", 0x06, 0x01, 0x01, 0x00, 0x09, 0x02},
      {"dp $09 bit 3", 0x06, 0x01, 0x00, 0x08, 0x09, 0x02},
      // Bit 5 of the state and bit 3 of dp $09 alone, every other bit set.
      {"state $DC", 0x06, 0xDC, 0x00, 0x00, 0x04, 0x01},
      {"dp $09 all but bit 3", 0x06, 0x01, 0x00, 0xF7, 0x09, 0x01},
  };
  for (const Case& c : cases) {
    start();
    dp(0x9E) = 2;
    dp(0x29 + 2) = c.state;
    ram(0x0747) = c.v747;
    dp(0x09) = c.d09;
    dp(0x03) = 0x02;
    g_cpu.A = c.a;
    g_cpu.Y = 0x09;
    const Ram want = built([&] { mode(c.a, 0x09); });
    returned(call(fn_0D_EF08_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(dp(0xEC), c.ec) << c.what;
    EXPECT_EQ(dp(0x03), c.d03) << c.what << ": low bits inverted only with all three clear";
  }
  // Mode $14: $3C itself; mode $0D: $0F24 folded in; A = $32 ignores Y.
  start();
  dp(0x04) = 0x55;
  g_cpu.A = 0x14;
  Ram want = built([this] { mode(0x14, (uint8_t)g_cpu.Y); });
  returned(call(fn_0D_EF08_M1X1), "$14");
  ram_is(want, "$14");
  EXPECT_EQ(dp(0x04), 0x3C);
  start();
  dp(0x04) = 0x55;
  ram(0x0F24) = 0x0F;
  g_cpu.A = 0x0D;
  want = built([this] { mode(0x0D, (uint8_t)g_cpu.Y); });
  returned(call(fn_0D_EF08_M1X1), "$0D");
  ram_is(want, "$0D");
  EXPECT_EQ(dp(0x04), 0x5A);
  start();
  ram(0x070E) = 1;
  g_cpu.A = 0x32;
  g_cpu.Y = 0x44;
  want = built([this] { mode(0x32, 0x44); });
  returned(call(fn_0D_EF08_M1X1), "$32");
  ram_is(want, "$32");
  EXPECT_EQ(dp(0xEC), 0x03);
  EXPECT_EQ(dp(0xEF), rom(0x0DEE18));
  // Mode $0C counts dp $F0 up while dp $A1,X is below $80.
  for (uint8_t a1 : {0x10, 0x80}) {
    start();
    dp(0x9E) = 2;
    dp(0xA1 + 2) = a1;
    dp(0xF0) = 0;
    g_cpu.A = 0x0C;
    const Ram model = built([this] { mode(0x0C, (uint8_t)g_cpu.Y); });
    returned(call(fn_0D_EF08_M1X1), "$0C");
    ram_is(model, "$0C");
    EXPECT_EQ(dp(0xF0), a1 < 0x80 ? 1 : 0);
  }
  // A deadline at $EF08 inside $EEDC's body yields there.
  start();
  slot2();
  dp(0x1C + 2) = 0x09;
  EXPECT_TRUE(stops(fn_0D_EEDC_M1X1).count(0x0DEF08));
}

TEST_F(Bank0dSpriteSetUp, SelectorChoice) {
  struct Case {
    const char* what;
    uint8_t table, e85, v36a, v363, ed, d02;
    Calls calls;
    uint8_t f0, d02_after;
  } cases[] = {
      // $0D:EFF3 hands $90 on as $96 to $0F:F96C, any other selector to
      // $0D:F009; $0D:F0CD starts with the call of $0F:F96C.
      {"$90 to the selector tests", 0x90, 0, 0, 0x00, 0x00, 0x05, {{kTagF96C, 0x96}}, 0x77, 0x05},
      {"$90 + 6", 0x90, 1, 0, 0x00, 0x00, 0x05, {{kTagF009, 0x96}}, 0x77, 0x05},
      {"$FC + 6 wraps", 0xFC, 1, 0, 0x00, 0x00, 0x05, {{kTagF009, 0x02}}, 0x77, 0x05},
      {"$036A = 1, bit 7", 0x50, 0, 1, 0x80, 0x20, 0x05, {{kTagF96C, 0xDE}}, 0xDE, 0x05},
      {"$036A = 1, no bit 7", 0x50, 0, 1, 0x7F, 0x20, 0x05, {{kTagF96C, 0x50}}, 0x50, 0x05},
      {"$036A = 2, bit 0", 0x50, 0, 2, 0x01, 0x20, 0x05, {{kTagF96C, 0xE4}}, 0xE4, 0xF5},
      {"$036A = 2, dp $ED bit 5 clear", 0x50, 0, 2, 0x01, 0x00, 0x05, {{kTagF96C, 0xE4}}, 0x77, 0x05},
      // Bit 5 of dp $ED and bit 0 of $0363 alone, every other bit set.
      {"$036A = 1, dp $ED all but bit 5", 0x50, 0, 1, 0x7F, 0xDF, 0x05, {{kTagF96C, 0x50}}, 0x77, 0x05},
      {"$036A = 2, $0363 $FE", 0x50, 0, 2, 0xFE, 0x20, 0x05, {{kTagF96C, 0x50}}, 0x50, 0xF5},
      {"$036A = 2, dp $ED all but bit 5", 0x50, 0, 2, 0x01, 0xDF, 0x05, {{kTagF96C, 0xE4}}, 0x77, 0x05},
  };
  for (const Case& c : cases) {
    boot([&](Bank0dImage& img) { img.put(0x0DEDDF + 3, {c.table}); });
    start();
    ram(0x0E85) = c.e85;
    ram(0x036A) = c.v36a;
    ram(0x0363) = c.v363;
    dp(0xED) = c.ed;
    dp(0x02) = c.d02;
    dp(0xF0) = 0x77;
    g_cpu.Y = 3;
    const Ram want = built([this] { choose(); });
    returned(call(fn_0D_EF98_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(first_calls(c.calls.size()), c.calls) << c.what;
    EXPECT_EQ(dp(0xF0), c.f0) << c.what;
    EXPECT_EQ(dp(0x02), c.d02_after) << c.what;
  }
}

TEST_F(Bank0dSpriteSetUp, AttributeFold) {
  struct Case {
    uint8_t a, y, v75f, d04, after;
  } cases[] = {{0x00, 0x03, 0x07, 0x3B, 0x3B}, {0x00, 0x15, 0x07, 0x3B, 0x34}, {0x00, 0x15, 0x0C, 0x3B, 0x34},
               {0x01, 0x15, 0x0D, 0x3B, 0x3A}, {0x0F, 0x04, 0x00, 0xF0, 0xFF},
               // The complement of $3B: the high nibble kept whole.
               {0x00, 0x15, 0x07, 0xC4, 0xC4}};
  for (const Case& c : cases) {
    start();
    ram(0x075F) = c.v75f;
    dp(0x04) = c.d04;
    g_cpu.A = c.a;
    g_cpu.Y = c.y;
    const Ram want = built([&] { fold(c.a); });
    returned(call(fn_0D_EF7D_M1X1), "fold");
    ram_is(want, "fold " + std::to_string(c.a) + " " + std::to_string(c.y));
    EXPECT_EQ(dp(0x04), c.after) << (int)c.a << " " << (int)c.y << " " << (int)c.v75f;
  }
}

TEST_F(Bank0dSpriteSetUp, SelectorTest24) {
  struct Case {
    uint8_t x, y;
    Calls calls;
    uint8_t d03, ec;
  } cases[] = {{0x24, 0x05, {{kTagF043, 0x30}}, 0x02, 0x05},
               {0x24, 0x04, {{kTagF043, 0x24}}, 0x11, 0x22},
               {0x90, 0x05, {{kTagF96C, 0x96}}, 0x11, 0x22}};
  for (const Case& c : cases) {
    start();
    dp(0x03) = 0x11;
    dp(0xEC) = 0x22;
    dp(0xED) = 0x00;
    dp(0xEF) = 0x18;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    const Ram want = built(test24);
    returned(call(fn_0D_EFDF_M1X1), "$24 test");
    ram_is(want, "$24 test " + std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_EQ(first_calls(c.calls.size()), c.calls) << (int)c.x << " " << (int)c.y;
    EXPECT_EQ(dp(0x03), c.d03);
    EXPECT_EQ(dp(0xEC), c.ec);
  }
}

}  // namespace
