// Program 4's block-map probes at an offset from an object's coordinates,
// the entries that set them up, and the nine-value block test. The column
// routine $0D:AA8F runs its own code (counted): the column's address from
// its two base tables by the column's high nibble. Each run is compared,
// work RAM whole, with a model of the routine's steps.
#include <random>

#include "bank0d_fixture.h"

uint32_t fn_0D_EAF6_M1X1(CpuState* cpu);
uint32_t fn_0D_EAF7_M1X1(CpuState* cpu);
uint32_t fn_0D_EAFB_M1X1(CpuState* cpu);
uint32_t fn_0D_EAFF_M1X1(CpuState* cpu);
uint32_t fn_0D_EAB3_M1X1(CpuState* cpu);
uint32_t bank_0D_EAAA_M1X1(CpuState* cpu);
uint32_t fn_0D_EA96_M1X1(CpuState* cpu);
uint32_t fn_0D_E898_M1X1(CpuState* cpu);
uint32_t fn_0D_E89F_M1X1(CpuState* cpu);

namespace {

struct ProbeEnd {
  uint8_t a, d02, d03, d04, d05, d06, d07;
  bool carry;
};

class Bank0dProbes : public Bank0d {
 protected:
  // The probe as its steps describe it, with the table index idx at entry
  // x and the axis selector sel; the column's address as $AA8F forms it
  // from its base tables ($AA8B low bytes, $AA8D high bytes).
  ProbeEnd model(uint8_t sel, uint8_t x, uint8_t idx) const {
    ProbeEnd e{};
    const unsigned sum = g_ram[0x0219 + x] + rom(0x0DEABE + idx);
    e.d05 = (uint8_t)sum;
    const unsigned hi = (g_ram[0x78 + x] + (sum >> 8)) & 1;
    const uint8_t col = (uint8_t)((hi << 8 | e.d05) >> 4);
    e.d06 = (uint8_t)((col & 0x0F) + rom(0x0DAA8B + (col >> 4)));
    e.d07 = rom(0x0DAA8D + (col >> 4));
    const uint8_t masked = (uint8_t)(g_ram[0x0237 + x] + rom(0x0DEADA + idx)) & 0xF0;
    e.d02 = (uint8_t)(masked - 0x20);
    const uint8_t byte = g_ram[(uint16_t)((e.d07 << 8 | e.d06) + e.d02)];
    e.d04 = (sel ? g_ram[0x0219 + x] : g_ram[0x0237 + x]) & 0x0F;
    const bool cleared = g_ram[0xE4] == 0 && byte >= 0x5C && byte < 0x62;
    e.d03 = cleared ? 0 : byte;
    e.a = e.d03;
    e.carry = g_ram[0xE4] ? masked >= 0x20 : byte >= 0x62;
    return e;
  }
  // Work RAM as the probe e leaves it: dp $02-$07 and one column call.
  static Ram probed(const ProbeEnd& e) {
    Ram m = ram_now();
    for (auto [off, v] : {std::pair<int, uint8_t>{2, e.d02}, {3, e.d03}, {4, e.d04}, {5, e.d05}, {6, e.d06}, {7, e.d07}})
      dpm(m, off) = v;
    m[kCntAA8F]++;
    return m;
  }
  static bool listed(uint8_t a) { return a == 0x2F || a == 0xEA || a == 0xEB || (a >= 0x5C && a <= 0x61); }
  void expect(const ProbeEnd& e, const std::string& what) const {
    EXPECT_EQ((uint8_t)g_cpu.A, e.a) << what;
    EXPECT_EQ(g_cpu.flag_z, e.a == 0 ? 1 : 0) << what;
    EXPECT_EQ(ram(0x02), e.d02) << what;
    EXPECT_EQ(ram(0x03), e.d03) << what;
    EXPECT_EQ(ram(0x04), e.d04) << what;
    EXPECT_EQ(ram(0x05), e.d05) << what;
    EXPECT_EQ(ram(0x06), e.d06) << what << ": the column's address";
    EXPECT_EQ(ram(0x07), e.d07) << what << ": the column's address";
  }
};

TEST_F(Bank0dProbes, SweptAgainstTheSteps) {
  std::mt19937 rng(0xEAFF);
  for (int n = 0; n < 400; n++) {
    reset();
    for (int k = 0; k < 0x300; k++) ram(0x0500 + k) = (uint8_t)(0x58 + rng() % 16);
    for (int k = 0; k < 0x100; k++) {
      ram(0x0219 + k) = (uint8_t)rng();
      ram(0x0237 + k) = (uint8_t)rng();
    }
    for (int k = 0x78; k < 0x100; k++) ram(k) = (uint8_t)rng();
    ram(0xE4) = (uint8_t)(n % 3 == 0 ? rng() % 2 : 0);
    const uint8_t sel = (uint8_t)(rng() % 3), x = (uint8_t)(rng() % 0x20), idx = (uint8_t)(rng() % 28);
    g_cpu.A = sel;
    g_cpu.X = x;
    g_cpu.Y = idx;
    const ProbeEnd want = model(sel, x, idx);
    const Ram after = probed(want);
    returned(call(fn_0D_EAFF_M1X1), "probe");
    ram_is(after, "case " + std::to_string(n));
    expect(want, "case " + std::to_string(n));
    EXPECT_EQ(g_cpu.flag_c, want.carry ? 1 : 0) << n;
    EXPECT_EQ(g_cpu.X, x) << n;
    EXPECT_EQ(g_cpu.Y, idx) << n;
  }
}

TEST_F(Bank0dProbes, PresetEntries) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t x, y;  // at entry
    uint8_t sel, entry, idx;  // what the probe runs with
    uint8_t x_after;
  } cases[] = {
      {"$EAF6 Y = $FF", fn_0D_EAF6_M1X1, 7, 0xFF, 0, 0, 0, 0},
      {"$EAF6", fn_0D_EAF6_M1X1, 7, 4, 0, 0, 5, 0},
      {"$EAF7", fn_0D_EAF7_M1X1, 7, 4, 0, 0, 4, 0},
      {"$EAFB", fn_0D_EAFB_M1X1, 7, 4, 1, 0, 4, 0},
      {"$EAB3", fn_0D_EAB3_M1X1, 7, 4, 1, 7, 4, 0x12},
      {"$EAAA", bank_0D_EAAA_M1X1, 7, 4, 0, 7 + 0x0B, 0x1A, 0x12},
      {"$EA96", fn_0D_EA96_M1X1, 7, 4, 1, 8, 4, 0x12},
      {"$E898", fn_0D_E898_M1X1, 7, 4, 0, 8, 0x15, 0x12},
  };
  for (const Case& c : cases) {
    reset();
    for (int k = 0; k < 0x20; k++) {
      ram(0x0219 + k) = (uint8_t)(0x31 + 5 * k);
      ram(0x0237 + k) = (uint8_t)(0x57 + 11 * k);
      ram(0x78 + k) = (uint8_t)k;
    }
    for (int k = 0; k < 0x300; k++) ram(0x0500 + k) = (uint8_t)(k * 7);
    ram(0x9E) = 0x12;
    ram(0xE4) = 1;
    g_cpu.A = 1;  // for $EAB3 and $EA96, which take A as it is
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    const ProbeEnd want = model(c.sel, c.entry, c.idx);
    const Ram after = probed(want);
    returned(call(c.fn), c.what);
    ram_is(after, c.what);
    expect(want, c.what);
    EXPECT_EQ(g_cpu.X, c.x_after) << c.what;
    EXPECT_EQ(g_cpu.Y, c.idx) << c.what;
    if (c.x_after == 0x12) { EXPECT_EQ(g_cpu.flag_c, 1) << c.what << ": the compare with $00"; }
  }
}

TEST_F(Bank0dProbes, EdgeCases) {
  // Column from a carrying low-byte sum: bit 8 from dp $78,X + carry, only
  // its bit 0 counts.
  boot([](Bank0dImage& img) {
    img.put(0x0DEABE, {0x10});
    img.put(0x0DEADA, {0x00});
  });
  struct Case {
    uint8_t lo, hi, vert, e4, byte;
    uint8_t col, row, a;
    bool carry;
  } cases[] = {
      {0xF8, 0x00, 0x40, 1, 0x33, 16, 0x20, 0x33, true},
      {0xF8, 0x01, 0x40, 1, 0x33, 0, 0x20, 0x33, true},
      {0x00, 0x00, 0x1F, 1, 0x33, 1, 0xF0, 0x33, false},  // masked sum $10: borrow
      {0x00, 0x00, 0x05, 1, 0x33, 1, 0xE0, 0x33, false},
      {0x00, 0x00, 0x40, 0, 0x5C, 1, 0x20, 0x00, false},  // cleared
      {0x00, 0x00, 0x40, 0, 0x61, 1, 0x20, 0x00, false},
      {0x00, 0x00, 0x40, 0, 0x62, 1, 0x20, 0x62, true},
      {0x00, 0x00, 0x40, 0, 0x5B, 1, 0x20, 0x5B, false},
      {0x00, 0x00, 0x40, 1, 0x5C, 1, 0x20, 0x5C, true},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0219 + 3) = c.lo;
    ram(0x78 + 3) = c.hi;
    ram(0x0237 + 3) = c.vert;
    ram(0xE4) = c.e4;
    // Column c's address from $AA8F's base tables.
    const uint16_t column = (uint16_t)(rom(0x0DAA8D + (c.col >> 4)) << 8 |
                                       (uint8_t)((c.col & 0x0F) + rom(0x0DAA8B + (c.col >> 4))));
    ram((uint16_t)(column + c.row)) = c.byte;
    g_cpu.A = 0;
    g_cpu.X = 3;
    g_cpu.Y = 0;
    const Ram after = probed(model(0, 3, 0));
    returned(call(fn_0D_EAFF_M1X1), "edge");
    ram_is(after, "edge " + std::to_string(c.lo) + " " + std::to_string(c.vert) + " " + std::to_string(c.byte));
    EXPECT_EQ(ram(0x06) | ram(0x07) << 8, column) << (int)c.lo << " " << (int)c.hi;
    EXPECT_EQ(ram(0x02), c.row) << (int)c.vert;
    EXPECT_EQ((uint8_t)g_cpu.A, c.a) << (int)c.byte;
    EXPECT_EQ(ram(0x03), c.a) << (int)c.byte;
    EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << (int)c.byte << " " << (int)c.vert;
    EXPECT_EQ(ram(0x04), c.vert & 0x0F);
  }
}

TEST_F(Bank0dProbes, DeadlineAfterTheColumnCallKeepsThePushedByte) {
  g_cpu.A = 0x01;
  g_cpu.X = 2;
  g_cpu.Y = 3;
  std::map<uint32_t, Stop> s = stops(fn_0D_EAFF_M1X1);
  ASSERT_TRUE(s.count(0x0DEB1B));
  const Stop& at = s.at(0x0DEB1B);
  EXPECT_EQ(at.cpu.S, 0x01F0 - 2 - 1) << "the frame and the byte pushed at $EAFF";
  EXPECT_EQ(at.ram[0x01F0 - 2], 0x01) << "A, pulled by the resumed code";
  EXPECT_EQ(at.ram[kCntAA8F], 1);
}

TEST_F(Bank0dProbes, NineBlockValues) {
  for (int a = 0; a < 256; a++) {
    reset();
    g_cpu.A = (uint16_t)a;
    g_cpu.X = 0x21;
    g_cpu.Y = 0x43;
    const Ram want = ram_now();
    returned(call(fn_0D_E89F_M1X1), "values");
    ram_is(want, "values");
    const bool listed = Bank0dProbes::listed((uint8_t)a);
    EXPECT_EQ(g_cpu.flag_z, listed ? 1 : 0) << a;
    if (listed) { EXPECT_EQ(g_cpu.flag_c, 1) << a; }
    if (!listed) { EXPECT_EQ(g_cpu.flag_c, a >= 0x5F ? 1 : 0) << a; }
    EXPECT_EQ((uint8_t)g_cpu.A, a);
    EXPECT_EQ(g_cpu.X, 0x21);
    EXPECT_EQ(g_cpu.Y, 0x43);
  }
}

}  // namespace

uint32_t bank_0D_E8C2_M1X1(CpuState* cpu);

namespace {

using Bank0dSlotBlockCheck = Bank0dProbes;

TEST_F(Bank0dSlotBlockCheck, Paths) {
  enum Path { kCleared, kArmed, kRequest };
  struct Case {
    const char* what;
    uint8_t v242, byte, ab, f20d;
    Path path;
  } cases[] = {
      {"$0242 below $18", 0x17, 0x33, 0x00, 0x05, kCleared},
      {"map byte 0", 0x18, 0x00, 0x00, 0x05, kCleared},
      {"map byte $5F", 0x18, 0x5F, 0x00, 0x05, kCleared},
      {"map byte $EA", 0x18, 0xEA, 0x00, 0x05, kCleared},
      {"arming", 0x1F, 0x33, 0x00, 0x00, kArmed},
      {"dp $AB negative", 0x1F, 0x33, 0x80, 0x00, kRequest},
      {"already armed", 0x1F, 0x33, 0x10, 0x01, kRequest},
      {"arming at $FF: the high bits kept", 0xFF, 0x33, 0x00, 0x00, kArmed},
  };
  for (const Case& c : cases) {
    reset();
    ram(0xE4) = 1;  // map bytes as read
    ram(0x9E) = 3;
    g_cpu.X = 3;
    ram(0x0242 + 3) = c.v242;
    ram(0xAB + 3) = c.ab;
    ram(0x020D + 3) = c.f20d;
    // The probe of entry 3 + $0B with table index $1A: put the byte where
    // it reads.
    const ProbeEnd at = model(0, 0x0E, 0x1A);
    ram((uint16_t)((at.d07 << 8 | at.d06) + at.d02)) = c.byte;
    Ram want = ram_now();
    const uint8_t v33 = want[0x33 + 3], v1600 = want[0x1600];
    if (c.v242 >= 0x18) {
      const ProbeEnd e = model(0, 0x0E, 0x1A);
      want = probed(e);
      if (e.a && !listed(e.a)) {
        if (!(want[0xAB + 3] & 0x80) && !want[0x020D + 3]) {
          want[0xAB + 3] = 0xFD;
          want[0x020D + 3] = 0x01;
          want[0x0242 + 3] &= 0xF8;
        } else {
          want[0x33 + 3] = 0x80;
          want[0x1600] = 0x01;
        }
      } else {
        want[0x020D + 3] = 0;
      }
    } else {
      want[0x020D + 3] = 0;
    }
    returned(call(bank_0D_E8C2_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(kCntAA8F), c.v242 >= 0x18 ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x020D + 3), c.path == kCleared ? 0 : (c.path == kArmed ? 1 : c.f20d)) << c.what;
    EXPECT_EQ(ram(0xAB + 3), c.path == kArmed ? 0xFD : c.ab) << c.what;
    EXPECT_EQ(ram(0x0242 + 3), c.path == kArmed ? (c.v242 & 0xF8) : c.v242) << c.what;
    EXPECT_EQ(ram(0x33 + 3), c.path == kRequest ? 0x80 : v33) << c.what;
    EXPECT_EQ(ram(0x1600), c.path == kRequest ? 1 : v1600) << c.what;
  }
  // A deadline after the probe returns: probed, nothing written.
  SetUp();
  ram(0xE4) = 1;
  ram(0x9E) = 3;
  g_cpu.X = 3;
  ram(0x0242 + 3) = 0x18;
  std::map<uint32_t, Stop> s = stops(bank_0D_E8C2_M1X1);
  ASSERT_TRUE(s.count(0x0DE8CC));
  EXPECT_EQ(s.at(0x0DE8CC).ram[kCntAA8F], 1);
  EXPECT_EQ(s.at(0x0DE8CC).cpu.X, 3);
}

}  // namespace
