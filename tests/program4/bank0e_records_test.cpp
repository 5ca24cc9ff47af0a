// Program 4's update-list record writers $0E:877D, $0E:87FF, $0E:884F and
// the lone RTL $0E:88A2, every entry called, against models written from
// their descriptions with work RAM compared whole.
#include "bank0f800_fixture.h"
#include "callee_models.h"

uint32_t bank_0E_877D_M1X1(CpuState* cpu);
uint32_t fn_0E_87FF_M0X0(CpuState* cpu);
uint32_t fn_0E_884F_M0X0(CpuState* cpu);
uint32_t fn_0E_88A2_M0X0(CpuState* cpu);

namespace {

class UpdateRecords : public Window0f800 {
 protected:
  uint16_t rom16(uint32_t a24) const { return (uint16_t)(rom(a24) | rom(a24 + 1) << 8); }
  // $877D: the template bit 0 of $0EE6 picks copied up to its end word,
  // the three address words from $0EF4 over it, $1700 $24 on.
  void template_record(Ram& m) const {
    const uint16_t t = rom16(0x0E8779 + 2 * (m[0x0EE6] & 1));
    const uint16_t x = w16(m, 0x1700);
    for (uint16_t k = 0;; k += 2) {
      const uint16_t v = rom16(0x0E0000 + (uint16_t)(t + k));
      put16(m, 0x1702 + x + k, v);
      if (v == 0xFFFF) break;
    }
    uint16_t pos = w16(m, 0x0EF4);
    if (pos & 0x20) pos = (uint16_t)((pos & 0x0FDF) ^ 0x0400);
    put16(m, 0x0EF4, pos);
    const uint16_t a0 = (uint16_t)((pos + 0x02C1) & 0x0FDF);
    prog4_model::put_swapped(m, 0x1702 + x, a0);
    uint16_t y = (uint16_t)(a0 + 1);
    if (y & 0x20) y = (uint16_t)((y & 0x0FDF) ^ 0x0400);
    prog4_model::put_swapped(m, 0x170E + x, y);
    prog4_model::put_swapped(m, 0x171A + x, (uint16_t)(y + 1));
    put16(m, 0x1700, (uint16_t)(x + 0x24));
    m[0x0EE6] = 0;
    m[0x0773] = 0x06;
    dpm(m, 0xF3) = (uint8_t)t;
    dpm(m, 0xF4) = (uint8_t)(t >> 8);
    dpm(m, 0xF5) = 0x0E;
  }
};

// $877D: both templates (36 bytes and shorter), the description's position
// words, the fill level $24 on either way.
TEST_F(UpdateRecords, TemplateRecords) {
  struct Case {
    uint8_t sel;
    uint16_t pos, fill;
    uint16_t want_pos, w0, w1, w2;  // the description's figures
    int b = -1;  // A's high byte on entry, as the reset left it
  } cases[] = {
      {0x02, 0x001E, 0x0000, 0x001E, 0x02DF, 0x06C0, 0x06C1}, {0x03, 0x001F, 0x0010, 0x001F, 0x02C0, 0x02C1, 0x02C2},
      {0x02, 0x0C3F, 0x0024, 0x081F, 0x0AC0, 0x0AC1, 0x0AC2}, {0x03, 0x0020, 0x0100, 0x0400, 0x06C1, 0x06C2, 0x06C3},
      // Bit 0 of $0EE6 alone picks the template, A's high byte never.
      {0xFE, 0x001E, 0x0000, 0x001E, 0x02DF, 0x06C0, 0x06C1}, {0xFF, 0x001F, 0x0010, 0x001F, 0x02C0, 0x02C1, 0x02C2},
      {0x02, 0x001E, 0x0000, 0x001E, 0x02DF, 0x06C0, 0x06C1, 0xFF},
      // Positions with every bit the masks drop set, the tested bit 5 clear
      // or set; then sums with the high nibble, bits 3-4 before the next
      // word and bits 8, 10 and 11 crossing into bit 5.
      {0x02, 0xFFDF, 0x0000, 0xFFDF, 0x0280, 0x0281, 0x0282}, {0x02, 0xFFFF, 0x0000, 0x0BDF, 0x0E80, 0x0E81, 0x0E82},
      {0x02, 0xEE00, 0x0000, 0xEE00, 0x00C1, 0x00C2, 0x00C3}, {0x02, 0xFD57, 0x0000, 0xFD57, 0x0018, 0x0019, 0x001A},
      {0x02, 0x0A5E, 0x0000, 0x0A5E, 0x0D1F, 0x0900, 0x0901},
  };
  for (const Case& c : cases) {
    reset();
    if (c.b >= 0) g_cpu.A = (uint16_t)(c.b << 8);
    ram(0x0EE6) = c.sel;
    set16(0x0EF4, c.pos);
    set16(0x1700, c.fill);
    for (int a = 0x1702; a < 0x1800; a++) ram(a) = 0xEE;
    g_cpu.DB = 0x7E;
    Ram want = ram_now();
    template_record(want);
    returned(jsl(bank_0E_877D_M1X1), "$877D");
    ram_is(want, "$877D");
    auto be = [](uint32_t a) { return (uint16_t)(g_ram[a] << 8 | g_ram[a + 1]); };
    EXPECT_EQ(ram16(0x0EF4), c.want_pos);
    EXPECT_EQ(be(0x1702 + c.fill), c.w0);
    EXPECT_EQ(be(0x170E + c.fill), c.w1);
    EXPECT_EQ(be(0x171A + c.fill), c.w2);
    EXPECT_EQ(ram16(0x1700), c.fill + 0x24);
    // The end word stays at the new end only for the 36-byte template.
    const uint16_t t = rom16(0x0E8779 + 2 * (c.sel & 1));
    int len = 0;
    while (rom16(0x0E0000 + t + len) != 0xFFFF) len += 2;
    EXPECT_EQ(ram16(0x1702 + c.fill + 0x24) == 0xFFFF, len == 0x24) << (int)c.sel;
    EXPECT_EQ(g_cpu.A & 0xFF, 0x06);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// $87FF over the tested words and guards, $884F for the words it hands on.
TEST_F(UpdateRecords, GuardedAndCompanionRecords) {
  struct Case {
    const char* what;
    uint16_t word;
    uint8_t ece, ecf;
    uint16_t ecc, d43;
    int first;  // the record's first two bytes as a word, -1 none
    int ed0 = -1;  // $0ED0, the second guard's high byte, as the reset left it
  } cases[] = {
      {"$10A4, guard set: nothing", 0x10A4, 1, 0, 0, 0, -1},
      {"$0024 with $0ECF 5", 0x0024, 0, 5, 0x0000, 0, 0x075F},
      {"$10A4, $0ECC $0421", 0x10A4, 0, 0, 0x0421, 0, 0x0740},
      {"$0A08, $0ECF 0: nothing", 0x0A08, 0, 0, 0x0010, 0, -1},
      {"$0A08, no reference: guards cleared", 0x0A08, 1, 5, 0x0000, 0, -1},
      {"$0A08, $0ECC $10", 0x0A08, 1, 5, 0x0010, 0, 0x0350},
      {"$0A08, dp $43 set", 0x0A08, 0, 2, 0x0000, 0x0100, 0x0340},
      {"$0000: nothing", 0x0000, 1, 5, 0x0010, 0, -1},
      // The guards a byte each: any one bit of them, none of the byte after.
      {"$0024, guard bit 1", 0x0024, 0x02, 0, 0, 0, -1}, {"$0024, guard bit 2", 0x0024, 0x04, 0, 0, 0, -1},
      {"$0024, guard bit 3", 0x0024, 0x08, 0, 0, 0, -1}, {"$0024, guard bit 4", 0x0024, 0x10, 0, 0, 0, -1},
      {"$0024, guard bit 5", 0x0024, 0x20, 0, 0, 0, -1}, {"$0024, guard bit 6", 0x0024, 0x40, 0, 0, 0, -1},
      {"$0024, guard bit 7", 0x0024, 0x80, 0, 0, 0, -1},
      {"$0024 with $0ECF $FA", 0x0024, 0, 0xFA, 0x0000, 0, 0x075F},
      {"$0A08, second guard bit 0", 0x0A08, 1, 0x01, 0x0010, 0, 0x0350},
      {"$0A08, second guard bit 2", 0x0A08, 1, 0x04, 0x0010, 0, 0x0350},
      {"$0A08, second guard bit 3", 0x0A08, 1, 0x08, 0x0010, 0, 0x0350},
      {"$0A08, second guard bit 4", 0x0A08, 1, 0x10, 0x0010, 0, 0x0350},
      {"$0A08, second guard bit 5", 0x0A08, 1, 0x20, 0x0010, 0, 0x0350},
      {"$0A08, second guard bit 7", 0x0A08, 1, 0x80, 0x0010, 0, 0x0350},
      {"$0A08, $0ED0 $FF: nothing", 0x0A08, 0, 0, 0x0010, 0, -1, 0xFF},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.flag_m = g_cpu.flag_x = 0;
    set16(0x1A00, 0x0012);
    set16(0x19F8 + 0x12, c.word);
    ram(0x0ECE) = c.ece;
    ram(0x0ECF) = c.ecf;
    if (c.ed0 >= 0) ram(0x0ED0) = (uint8_t)c.ed0;
    set16(0x0ECC, c.ecc);
    set16(0x43, c.d43);
    set16(0x1700, 0x0010);
    for (int a = 0x1702; a < 0x1740; a++) ram(a) = 0xEE;
    Ram want = ram_now();
    prog4_model::guarded_record(want);
    returned(jsl(fn_0E_87FF_M0X0), c.what);
    ram_is(want, c.what);
    auto be = [](uint32_t a) { return (uint16_t)(g_ram[a] << 8 | g_ram[a + 1]); };
    if (c.first >= 0) {
      EXPECT_EQ(be(0x1712), c.first) << c.what;
      EXPECT_EQ(ram16(0x1700), 0x001C) << c.what;
    } else {
      EXPECT_EQ(ram16(0x1700), 0x0010) << c.what;
    }
    EXPECT_EQ(g_cpu.flag_m, 0) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 0) << c.what;
    // $884F entered through its own row with the value in A.
    if (c.word == 0x0024 || c.word == 0x10A4) continue;
    reset();
    g_cpu.flag_m = g_cpu.flag_x = 0;
    ram(0x0ECE) = c.ece;
    ram(0x0ECF) = c.ecf;
    if (c.ed0 >= 0) ram(0x0ED0) = (uint8_t)c.ed0;
    set16(0x0ECC, c.ecc);
    set16(0x43, c.d43);
    set16(0x1700, 0x0010);
    g_cpu.A = c.word;
    Ram want2 = ram_now();
    prog4_model::companion_record(want2, c.word);
    returned(jsl(fn_0E_884F_M0X0), std::string("$884F ") + c.what);
    ram_is(want2, std::string("$884F ") + c.what);
  }
}

// $88A2, the RTL alone: nothing changes, m and x stay 0.
TEST_F(UpdateRecords, LoneReturn) {
  g_cpu.flag_m = g_cpu.flag_x = 0;
  g_cpu.A = 0x1234;
  g_cpu.X = 0x5678;
  g_cpu.Y = 0x9ABC;
  const Ram before = ram_now();
  returned(jsl(fn_0E_88A2_M0X0), "$88A2");
  ram_is(before, "$88A2");
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(g_cpu.X, 0x5678);
  EXPECT_EQ(g_cpu.Y, 0x9ABC);
  EXPECT_EQ(g_cpu.flag_m, 0);
  EXPECT_EQ(g_cpu.flag_x, 0);
}

}  // namespace
