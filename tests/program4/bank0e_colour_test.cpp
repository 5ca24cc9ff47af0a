// Program 4's fixed colour and last palette from its continuation entries
// ($0E:98F2, $0E:9934, entered with the frame $0E:98C3 builds) and the
// display rebuild $0E:905C around the palette chain and $0E:98C3, from
// their descriptions.
#include "bank0f800_fixture.h"

uint32_t fn_0E_98F2_M0X0(CpuState* cpu);
uint32_t fn_0E_9934_M0X0(CpuState* cpu);
uint32_t fn_0E_905C_M0X0(CpuState* cpu);
uint32_t fn_0E_98C3(CpuState* cpu);
uint32_t fn_0E_98C3_M1X1(CpuState* cpu);
uint32_t fn_0E_91C1_M1X1(CpuState* cpu);

namespace {

class Colour : public Window0f800 {
 protected:
  uint16_t word(uint32_t a24) const { return (uint16_t)(rom(a24) | rom(a24 + 1) << 8); }
  // The fixed-colour bytes and colour 0 of colour k.
  static void fixed_colour(Ram& m, uint16_t k) {
    m[0x0EE0] = (uint8_t)(0x20 + (k & 0x1F));
    m[0x0EE1] = (uint8_t)(0x40 + ((k >> 5) & 0x1F));
    m[0x0EE2] = (uint8_t)(0x80 + ((k >> 10) & 0x1F));
    m[0x0EE3] = 0x00;
    m[0x1000] = m[0x1001] = 0x00;
  }
  // The last palette from offset o and the upload request, unless $0254.
  void last_palette(Ram& m) const {
    if (m[0x0254]) return;
    const uint8_t o = (uint8_t)((m[0x0753] ? 0x20 : 0) + (m[0x0756] == 2 ? 0x40 : 0));
    for (int i = 0; i < 0x20; i++) m[0x11E0 + i] = rom(0x0E9838 + o + i);
    m[0x1200]++;
  }
  static void cells(uint8_t v0254, uint8_t v0753, uint8_t v0756) {
    ram(0x0254) = v0254;
    ram(0x0753) = v0753;
    ram(0x0756) = v0756;
    ram(0x1200) = 0xFF;
    ram(0x0EE3) = 0x77;
    for (int k = 0x11E0; k < 0x1200; k++) ram(k) = 0x5A;
    set16(0x1000, 0x1234);
  }
};

// $98F2: the table colour at $9828 + Y, the fixed colour, then the palette
// as $9934; both pull X and DB that $98C3 pushed and return with 8-bit
// registers.
TEST_F(Colour, ContinuationEntries) {
  struct Case {
    const char* what;
    bool colour;  // $98F2 (else $9934)
    uint16_t y;
    uint8_t v0254, v0753, v0756;
  } cases[] = {
      {"$98F2 colour 3", true, 0x0006, 0, 0, 0},     {"$98F2 colour 8, second pair", true, 0x0010, 0, 1, 2},
      {"$98F2 held back", true, 0x0002, 1, 0, 0},    {"$9934 first palette", false, 0x0000, 0, 0, 0},
      {"$9934 offset $20", false, 0x0000, 0, 1, 3}, {"$9934 held back", false, 0x0000, 1, 1, 2},
  };
  for (const Case& c : cases) {
    reset();
    cells(c.v0254, c.v0753, c.v0756);
    g_cpu.DB = 0x0E;
    g_cpu.PB = 0x0E;
    g_cpu.flag_m = g_cpu.flag_x = 0;
    g_cpu.Y = c.y;
    g_cpu.X = 0x0F0F;
    Ram want = ram_now();
    if (c.colour) fixed_colour(want, word(0x0E9828 + c.y));
    last_palette(want);
    returned(call_pushed(c.colour ? fn_0E_98F2_M0X0 : fn_0E_9934_M0X0, 3, {0x7E, 0x37}), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.X, 0x37) << c.what;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.what;
  }
}

// $905C: the colour index from $0E22 and the selector dp $DB, $0756 set to
// 1 for $98C3 and put back, the state index taken back, the closing cells
// and BG1's vertical scroll; Y, X and DB pulled from the caller's frame.
TEST_F(Colour, DisplayRebuild) {
  struct Case {
    const char* what;
    uint8_t e22, db, v0743, v0254, v0756;
    uint8_t index;  // $0744 for $98C3
  } cases[] = {
      {"$12 with $05: 4", 0x12, 0x05, 0x01, 0, 0x02, 0x04}, {"$22: 4", 0x22, 0x05, 0x01, 0, 0x00, 0x04},
      {"$02 with $08: 1", 0x02, 0x08, 0x01, 0, 0x02, 0x01}, {"$02: 3", 0x02, 0x05, 0x01, 0, 0x00, 0x03},
      {"$00 with $00: dp $BA", 0x00, 0x00, 0x00, 0, 0x00, 0x00}, {"held back", 0xF0, 0x08, 0x00, 1, 0x02, 0x01},
      // Only the high nibble of $0E22 makes 4: its low bits alone, and its
      // top two bits one at a time.
      {"$0F: index 0", 0x0F, 0x05, 0x01, 0, 0x00, 0x00}, {"$40: 4", 0x40, 0x05, 0x01, 0, 0x00, 0x04},
      {"$80: 4", 0x80, 0x05, 0x01, 0, 0x00, 0x04},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.DB = 0x0E;
    g_cpu.PB = 0x0E;
    g_cpu.flag_m = g_cpu.flag_x = 0;
    g_cpu.Y = 0x0134;
    dp(0xDB) = c.db;
    dp(0xBA) = 0x05;
    ram(0x0E22) = c.e22;
    ram(0x0743) = c.v0743;
    ram(0x0254) = c.v0254;
    ram(0x0756) = c.v0756;
    ram(0x0753) = 0x01;
    ram(0x073C) = 0x05;
    ram(0x0EDC) = 0x00;
    ram(0x0E65) = 0x00;  // no selector saved: $91C1 keeps dp $DB
    for (int b = 0x11E0; b < 0x1200; b++) ram(b) = 0x5A;
    for (uint16_t a : {0x0EDE, 0x0ED2, 0x0ED3, 0x120B, 0x0773}) ram(a) = 0x99;
    dp(0xEB) = 0x99;
    // The steps, the palette chain and the fixed colour entered directly.
    const uint8_t index = c.index;
    const Ram want = built([index] {
      ram(0x1A00) = 0x34;
      ram(0x1A01) = 0x01;
      g_cpu.flag_m = g_cpu.flag_x = 1;
      g_cpu.X &= 0xFF;
      g_cpu.Y &= 0xFF;
      enter(fn_0E_91C1_M1X1);
      ram(0x073C)--;
      ram(0x1200) = 0x01;
      ram(0x1000) = ram(0x1001) = 0x00;
      dp(0xEB) = ram(0x0756);
      ram(0x0756) = 0x01;
      ram(0x0744) = index;
      enter_long(fn_0E_98C3_M1X1, 0x0E);
      ram(0x1200)--;
      ram(0x0756) = dp(0xEB);
      for (uint16_t a : {0x0E22, 0x0EDE, 0x0ED2, 0x0ED3}) ram(a) = 0x00;
      ram(0x120B) = 0x17;
      ram(0x0773) = 0x06;
    });
    log_io();
    returned(call_pushed(fn_0E_905C_M0X0, 3, {0x7E, 0x56, 0x78}), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram16(0x1A00), 0x0134) << c.what;
    EXPECT_EQ(ram(0x0744), c.index) << c.what;
    // $98C3's colour: the table's when $0743 is 0 or bit 2 of the index is
    // set, the index 0 taking dp $BA; else $522A.
    const uint8_t i = c.index ? c.index : 0x05;
    const uint16_t k = (c.v0743 == 0 || (c.index & 4)) ? (uint16_t)(rom(0x0E9828 + 2 * i) | rom(0x0E9829 + 2 * i) << 8)
                                                       : 0x522A;
    EXPECT_EQ(ram(0x0EE0), 0x20 + (k & 0x1F)) << c.what;
    EXPECT_EQ(ram(0x0EE1), 0x40 + ((k >> 5) & 0x1F)) << c.what;
    EXPECT_EQ(ram(0x0EE2), 0x80 + ((k >> 10) & 0x1F)) << c.what;
    // $98C3 saw $0756 = 1: the palette of $0753 alone, no +$40.
    for (int b = 0; b < 0x20; b++)
      EXPECT_EQ(ram(0x11E0 + b), c.v0254 ? 0x5A : rom(0x0E9838 + 0x20 + b)) << c.what << " " << b;
    EXPECT_EQ(ram(0x0756), c.v0756) << c.what;
    EXPECT_EQ(dp(0xEB), c.v0756) << c.what;
    EXPECT_EQ(ram(0x073C), 0x05) << c.what;
    EXPECT_EQ(ram(0x1200), c.v0254 ? 0x00 : 0x01) << c.what;
    EXPECT_EQ(ram16(0x1000), 0x0000) << c.what;
    EXPECT_EQ(ram(0x0E22), 0x00) << c.what;
    EXPECT_EQ(ram(0x120B), 0x17) << c.what;
    EXPECT_EQ(ram(0x0773), 0x06) << c.what;
    for (uint16_t a : {0x0EDE, 0x0ED2, 0x0ED3}) EXPECT_EQ(ram(a), 0x00) << c.what << std::hex << a;
    const IoWrites scroll = {{0x2110, 0x00}, {0x2110, 0x00}};
    EXPECT_EQ(io(), scroll) << c.what;
    EXPECT_EQ(g_cpu.Y, 0x78) << c.what;
    EXPECT_EQ(g_cpu.X, 0x56) << c.what;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.what;
  }
}

// $98C3 reached with m = 0 runs on the interpreter with the effects of
// its variant: the colour index taken as a byte, the registers 8-bit on
// return.
TEST_F(Colour, SixteenBitCallerGetsTheSameEffects) {
  for (uint8_t index : {0x03, 0x04}) {
    Ram after[2];
    for (int interpreted = 0; interpreted < 2; interpreted++) {
      reset();
      cells(0, 1, 2);
      ram(0x0743) = 0x01;
      ram(0x0744) = index;
      ram(0x0745) = 0x7F;  // the byte after the index
      g_cpu.flag_m = interpreted ? 0 : 1;
      cpu_mirrors_to_p(&g_cpu);
      g_cpu.X = 0x37;
      g_cpu.DB = 0x7E;
      returned(jsl(interpreted ? fn_0E_98C3 : fn_0E_98C3_M1X1), interpreted ? "interpreted" : "native");
      after[interpreted] = ram_now();
      EXPECT_EQ(g_cpu.X & 0xFF, 0x37);
      EXPECT_EQ(g_cpu.DB, 0x7E);
      EXPECT_EQ(g_cpu.flag_m, 1);
    }
    std::memcpy(g_ram, after[0].data(), after[0].size());
    ram_is(after[1], "the interpreted run against the variant's");
  }
}

}  // namespace
