// Program 4's start-up set-up $0E:8000 and work block reset $0E:82EE, the
// selector look-up $0E:C34C-$C47E, the fixed colour and last palette
// $0E:98B8-$9934 and the curve offset table $0E:834E, on the machine.
// Each run is compared, work RAM whole, with a model of the routine's
// steps.
#include "bank0e_fixture.h"
#include "tests/common/curve_table_model.h"

uint32_t fn_0E_8000_M1X1(CpuState* cpu);
uint32_t bank_0E_82EE_M1X0(CpuState* cpu);
uint32_t fn_0E_834E_M1X1(CpuState* cpu);
uint32_t fn_0E_C34C_M1X1(CpuState* cpu);
uint32_t fn_0E_C374_M1X1(CpuState* cpu);
uint32_t fn_0E_C3E0_M1X1(CpuState* cpu);
uint32_t fn_0E_C396_M1X1(CpuState* cpu);
uint32_t fn_0E_C3BD_M1X1(CpuState* cpu);
uint32_t fn_0E_C47E_M1X1(CpuState* cpu);
uint32_t fn_0E_98B8_M1X1(CpuState* cpu);
uint32_t fn_0E_98C3_M1X1(CpuState* cpu);

namespace {

// The routines' steps written into work RAM, as their descriptions give
// them.
class SetUpModel : public Bank0e {
 protected:
  void start_up() {
    for (auto [a, v] : {std::pair<uint16_t, uint8_t>{0x028C, 0x01}, {0x0F0B, 0x03}, {0x028E, 0x00}, {0x0E67, 0x00}})
      ram(a) = v;
    const uint8_t s9 = sram(0x0009), s8 = sram(0x0008);
    ram(0x0E24) = g_ram[0x1FB01] = s9;
    ram(0x075F) = g_ram[0x1FB00] = s8;
    const uint8_t t = rom(0x0FE06D + (uint8_t)(4 * s8 + s9));
    g_ram[0x1FB02] = ram(0x0760) = t;
    for (uint16_t a : {0x0770, 0x0772, 0x073F, 0x0740}) ram(a) = 0;
    g_ram[0x1FFFF] = 0;
    const std::pair<uint16_t, uint8_t> cells[] = {
        {0x120D, 0x09}, {0x0E7E, 0x00}, {0x120B, 0x10}, {0x120C, 0x00}, {0x1204, 0x00}, {0x1205, 0x00}, {0x1206, 0x00},
        {0x1209, 0x00}, {0x120A, 0x20}, {0x0EE0, 0x20}, {0x0EE1, 0x40}, {0x0EE2, 0x80}, {0x1203, 0x00}, {0x1201, 0x80},
        {0x0154, 0x00}, {0x15E5, 0x00}, {0x0E7F, 0x00}, {0x0776, 0x00}, {0x0722, 0x80}, {0x0EC9, 0x00}, {0x0ED6, 0x00},
        {0x0EF9, 0x00}, {0x0ED4, 0x00}, {0x1200, 0x00}, {0x0773, 0x00}, {0x028D, 0x00}};
    for (auto [a, v] : cells) ram(a) = v;
    dp(0xBA) = 0;
    set16(0x1000, 0x0000);
    set16(0x1100, 0x0000);
    set16(0x1702, 0xFFFF);
    for (uint32_t a : {0x10002u, 0x12002u}) g_ram[a] = g_ram[a + 1] = 0xFF;
  }
  static void block_reset() {
    for (uint16_t a = 0x05D0; a < 0x06A0; a++) ram(a) = 0;
    for (uint16_t a : {0x0640, 0x0641, 0x0642, 0x0673, 0x0674, 0x0675, 0x0676, 0x0649, 0x064A, 0x064B, 0x064C, 0x064D,
                       0x064E})
      ram(a) = 0x66;
    ram(0x0EC9) = 1;
  }
  void curve_table() {
    uint8_t* m = g_ram;
    curve_table_model(m, [this](uint32_t a24) { return rom(a24); }, 0x0E83D8, g_cpu.D);
  }
  // $C374: the selector's index, the out-of-range indices cleared.
  uint8_t selector_index() {
    if (ram(0x075F) >= 0x0D) ram(0x0760) = ram(0x075C) = ram(0x075F) = 0;
    return adc_clear(rom(0x0EC499 + ram(0x075F)), ram(0x0760));
  }
  // The kind into dp $5C and $BA, $BA 3 for the indices 7 and 3.
  static uint8_t kind_of(uint8_t sel) {
    const uint8_t kind = (sel >> 5) & 3;
    dp(0x5C) = dp(0xBA) = kind;
    if (ram(0x075F) == 7 && ram(0x0760) == 3) dp(0xBA) = 3;
    return kind;
  }
  void selector() { kind_of(ram(0x0750) = rom(0x0EC4A6 + selector_index())); }
  uint8_t number(uint8_t n) const {
    if (ram(0x075F) < 9 || (ram(0x0750) & 0x60) != 0x20) return n;
    return n == 0x1F ? 0x09 : n == 0x1E ? 0x1B : adc_clear(n, 0x1D);
  }
  static void flag_cell() {
    if (ram(0x0743)) return;
    if (dp(0xDB) == 0x22 || (dp(0xDB) == 0x23 && dp(0x42) == 0)) ram(0x0236) = 1;
  }
  // $C3BD, or from $C3E0 on (the kind then taken from dp $5C).
  void pointers(bool inner) {
    const uint8_t kind = inner ? dp(0x5C) : kind_of(ram(0x0750));
    ram(0x074F) = number(ram(0x0750) & 0x1F);
    const uint8_t i = adc_clear(rom(0x0EC4EC + kind), ram(0x074F));
    dp(0xFD) = rom(0x0EC4F0 + i);
    dp(0xFE) = rom(0x0EC537 + i);
    dp(0xFF) = 0x0E;
    const uint8_t j = dp(0xDB) = adc_clear(rom(0x0EC57E + dp(0x5C)), ram(0x074F));
    dp(0xFA) = rom(0x0EC582 + j);
    dp(0xFB) = rom(0x0EC5C9 + j);
    dp(0xFC) = 0x0E;
    const uint16_t at = (uint16_t)(dp(0xFA) | dp(0xFB) << 8);
    // The 24-bit pointer plus Y: $0E:FFFF + 1 reads $0F:0000, low work
    // RAM in bank $0F.
    const uint8_t b1 = bus8(0x0E0000u + at), b2 = bus8(0x0E0000u + at + 1);
    uint8_t v = b1 & 7;
    if (v >= 4) ram(0x0744) = v, v = 0;
    ram(0x0741) = v;
    ram(0x0710) = (b1 >> 3) & 7;
    ram(0x0715) = b1 >> 6;
    ram(0x0727) = b2 & 0x0F;
    ram(0x0742) = (b2 >> 4) & 3;
    uint8_t w = b2 >> 6;
    if (w == 3) ram(0x0743) = 3, w = 0;
    ram(0x0733) = w;
    flag_cell();
    const uint16_t on = (uint16_t)(at + 2);
    dp(0xFA) = (uint8_t)on;
    dp(0xFB) = (uint8_t)(on >> 8);
    ram(0x0EE8) = 0;
  }
  // $98C3 (after $98B8's own step when held is false).
  void fixed_colour() {
    const uint8_t i = ram(0x0744) ? ram(0x0744) : dp(0xBA);
    const bool table = !ram(0x0743) || (ram(0x0744) & 4) || (ram(0x075A) & 0x80);
    const uint16_t k = table ? (uint16_t)(rom(0x0E9828 + 2 * i) | rom(0x0E9829 + 2 * i) << 8) : 0x522A;
    set16(0x0EE0, (k & 0x1F) + 0x20);
    set16(0x0EE1, ((k >> 5) & 0x1F) + 0x40);
    set16(0x0EE2, ((k >> 10) & 0x1F) + 0x80);
    set16(0x1000, 0x0000);
    if (ram(0x0254)) return;
    const uint8_t o = (uint8_t)((ram(0x0753) ? 0x20 : 0) + (ram(0x0756) == 2 ? 0x40 : 0));
    for (int b = 0; b < 0x20; b++) ram(0x11E0 + b) = rom(0x0E9838 + o + b);
    ram(0x1200)++;
  }
};

using SetUpRoutines = SetUpModel;

TEST_F(SetUpRoutines, StartUpTakesThePositionThroughTheTableAndFillsVram) {
  struct Case {
    uint8_t s8, s9, index;
  } cases[] = {{0x02, 0x01, 0x09}, {0x40, 0x03, 0x03}};
  for (const Case& c : cases) {
    boot_with([](Bank0dImage& img) {
      img.put(0x108000, {0x11, 0x12});
      img.put(0x10BFFE, {0x1E, 0x1F});
      img.put(0x078000, {0x21, 0x22});
      img.put(0x0CF800, {0x31, 0x32});
      img.put(0x0CFFFE, {0x3E, 0x3F});
    });
    sram(0x0008) = c.s8;
    sram(0x0009) = c.s9;
    g_cpu.A = 0x1234;
    g_cpu.DB = 0x0D;
    const uint16_t d = g_cpu.D;
    log_io();
    const Ram want = built([this] { start_up(); });
    returned(jsl(fn_0E_8000_M1X1), "$8000");
    ram_is(want, "$8000");
    const uint8_t t = rom(0x0FE06D + c.index);
    EXPECT_EQ(ram(0x0E24), c.s9);
    EXPECT_EQ(g_ram[0x1FB01], c.s9);
    EXPECT_EQ(ram(0x075F), c.s8);
    EXPECT_EQ(g_ram[0x1FB00], c.s8);
    EXPECT_EQ(sram(0x0009), t) << "battery RAM rewritten";
    EXPECT_EQ(g_ram[0x1FB02], t);
    EXPECT_EQ(ram(0x0760), t);
    EXPECT_EQ(g_cpu.A, 0x0800);
    EXPECT_EQ(g_cpu.X & 0xFF, 0x01);
    EXPECT_EQ(g_cpu.Y & 0xFF, 0x0C);
    EXPECT_EQ(g_cpu.D, d);
    EXPECT_EQ(g_cpu.DB, 0x0D);
    for (uint16_t r : {0x210D, 0x210E, 0x210F, 0x2110, 0x2111, 0x2112}) EXPECT_EQ(writes_to(r), 2) << std::hex << r;
    for (uint16_t r : {0x2105, 0x2106, 0x2113, 0x2114}) EXPECT_EQ(writes_to(r), 0) << std::hex << r;
    EXPECT_EQ(g_ppu->regs.obsel, 0x03);
    EXPECT_EQ(g_ppu->regs.bgsc[2], 0x59);
    EXPECT_EQ(g_ppu->vram[0x1000], 0x1211);
    EXPECT_EQ(g_ppu->vram[0x2FFF], 0x1F1E);
    EXPECT_EQ(g_ppu->vram[0x6000], 0x2221);
    EXPECT_EQ(g_ppu->vram[0x5000], 0x3231);
    EXPECT_EQ(g_ppu->vram[0x53FF], 0x3F3E);
    EXPECT_EQ(ram16(0x1702), 0xFFFF);
    EXPECT_EQ(g_ram[0x10002] | g_ram[0x10003] << 8, 0xFFFF);
    EXPECT_EQ(g_ram[0x12002] | g_ram[0x12003] << 8, 0xFFFF);
    EXPECT_EQ(ram(0x0722), 0x80);
    EXPECT_EQ(ram(0x0EE1), 0x40);
  }
}

TEST_F(SetUpRoutines, WorkBlockResetClearsAndMarks) {
  for (int k = 0x05C0; k < 0x06B0; k++) ram(k) = 0x5A;
  g_cpu.flag_x = 0;
  g_cpu.X = 0x1234;
  g_cpu.Y = 0x5678;
  const Ram want = built(block_reset);
  returned(jsl(bank_0E_82EE_M1X0), "$82EE");
  ram_is(want, "$82EE");
  const std::vector<int> sixes = {0x0640, 0x0641, 0x0642, 0x0673, 0x0674, 0x0675, 0x0676,
                                  0x0649, 0x064A, 0x064B, 0x064C, 0x064D, 0x064E};
  for (int k = 0x05C0; k < 0x06B0; k++) {
    const bool six = std::find(sixes.begin(), sixes.end(), k) != sixes.end();
    EXPECT_EQ(ram(k), k < 0x05D0 || k > 0x069F ? 0x5A : six ? 0x66 : 0x00) << std::hex << k;
  }
  EXPECT_EQ(ram(0x0EC9), 1);
  EXPECT_EQ(g_cpu.Y, 0x78);
  EXPECT_EQ(g_cpu.X, 0x10);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

// The curve value of an entry's two bytes, written from the description.
int16_t curve(uint8_t g, uint8_t j) {
  const uint8_t v = (uint8_t)((j * 2) | (g >> 7));
  return (int16_t)(int8_t)v;
}

using CurveTable = SetUpModel;

TEST_F(CurveTable, EntriesSignAndPhase) {
  struct Case {
    uint16_t phase, base;
    uint8_t g, j;  // the bytes at the first entry's offset
    uint16_t want0;
  } cases[] = {
      {0x0000, 0x1000, 0x80, 0x7F, 0x1007}, {0x0010, 0x1000, 0x00, 0x40, 0x1000 - 0x78},
      {0x0020, 0x1000, 0xFF, 0x3F, 0x1087}, {0x0030, 0x1000, 0x00, 0xC0, 0x1000 - 0x78},
      {0x0040, 0xFFFC, 0x00, 0x01, 0x0006},
  };
  for (const Case& c : cases) {
    boot_with([&](Bank0dImage& img) { img.put(0x0E83D8 + c.phase, {c.g, c.j}); });
    set16(0x0EEC, c.phase);
    set16(0x0EFD, c.base);
    const Ram want = built([this] { curve_table(); });
    returned(jsl(fn_0E_834E_M1X1), "$834E");
    ram_is(want, "$834E");
    EXPECT_EQ(g_ram[0x12000] | g_ram[0x12001] << 8, c.want0) << std::hex << c.phase;
    EXPECT_EQ(ram16(0x0EEC), (c.phase + 4) & 0x1FF);
  }
}

TEST_F(CurveTable, ThirtyTwoEntriesRepeatedEightTimes) {
  set16(0x0EEC, 0x01FE);
  set16(0x0EFD, 0x0200);
  g_cpu.DB = 0x7E;
  const Ram want = built([this] { curve_table(); });
  returned(jsl(fn_0E_834E_M1X1), "$834E");
  ram_is(want, "$834E");
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(ram16(0x0EEC), 0x0002);
  uint16_t k = 0x01FE;
  for (int i = 0; i < 32; i++) {
    const uint16_t want = (uint16_t)(curve(rom(0x0E83D8 + k), rom(0x0E83D9 + k)) + 0x0200 + 8);
    for (int c = 0; c < 8; c++) {
      const uint32_t at = 0x12000 + 0x40 * c + 2 * i;
      EXPECT_EQ(g_ram[at] | g_ram[at + 1] << 8, want) << i << " " << c;
    }
    k = (k + 0x10) & 0x1FF;
  }
  EXPECT_EQ(dp(0xF6), 0x00);
  EXPECT_EQ(dp(0xF7) | dp(0xF8) << 8, 0x0040);
  EXPECT_EQ(g_cpu.X, 0x3E);
  EXPECT_EQ(g_cpu.Y, 0xFE);
}

using SelectorLookUp = SetUpModel;

TEST_F(SelectorLookUp, IndexesKindsAndTheOutOfRangeReset) {
  struct Case {
    uint8_t i1, i2;
    uint8_t want_i1, sel_at;  // $075F after, the selector's offset from $C4A6
  } cases[] = {{0x0D, 0x05, 0x00, 0x02}, {0x02, 0x03, 0x02, 0x09}, {0x07, 0x03, 0x07, 0x03}};
  for (const Case& c : cases) {
    reset();
    ram(0x075F) = c.i1;
    ram(0x0760) = c.i2;
    ram(0x075C) = 0x44;
    const uint8_t db = g_cpu.DB;
    const Ram want = built([this] { selector(); });
    returned(jsl(fn_0E_C34C_M1X1), "$C34C");
    ram_is(want, "$C34C");
    const uint8_t sel = rom(0x0EC4A6 + c.sel_at);
    EXPECT_EQ(ram(0x0750), sel) << (int)c.i1;
    EXPECT_EQ(ram(0x075F), c.want_i1);
    EXPECT_EQ(ram(0x075C), c.i1 >= 0x0D ? 0x00 : 0x44);
    EXPECT_EQ(dp(0x5C), (sel >> 5) & 3);
    EXPECT_EQ(dp(0xBA), c.i1 == 7 && c.i2 == 3 ? 3 : (sel >> 5) & 3);
    EXPECT_EQ(g_cpu.DB, db);
  }
}

TEST_F(SelectorLookUp, NumberMapping) {
  struct Case {
    uint8_t i1, sel, want;
  } cases[] = {{9, 0x3F, 0x09}, {9, 0x3E, 0x1B}, {9, 0x25, 0x22}, {9, 0x5F, 0x1F}, {8, 0x3F, 0x1F},
               // Bits 5 and 6 both set are no kind 1; bit 7 beside bit 5 is.
               {9, 0x7F, 0x1F}, {9, 0xA5, 0x22}};
  for (const Case& c : cases) {
    reset();
    g_cpu.DB = 0x0E;
    ram(0x075F) = c.i1;
    ram(0x0750) = c.sel;
    g_cpu.A = c.sel & 0x1F;
    const uint16_t s = g_cpu.S;
    const Ram want = ram_now();
    returned(jsr0e(fn_0E_C396_M1X1), "$C396");
    ram_is(want, "$C396 writes no cell");
    EXPECT_EQ(g_cpu.A & 0xFF, c.want) << std::hex << (int)c.sel;
    EXPECT_EQ(g_cpu.S, s);
  }
}

TEST_F(SelectorLookUp, HeaderDecodeAndPointerStep) {
  struct Case {
    uint8_t b1, b2;
    uint8_t v0744, v0741, v0710, v0715, v0727, v0742, v0743, v0733;
  } cases[] = {
      {0x05, 0xC0, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00},
      {0x03, 0x80, 0xEE, 0x03, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x02},
      {0xFF, 0x30, 0x07, 0x00, 0x07, 0x03, 0x00, 0x03, 0xEE, 0x00},
      {0x06, 0x5B, 0x06, 0x00, 0x00, 0x00, 0x0B, 0x01, 0xEE, 0x01},
  };
  for (const Case& c : cases) {
    // Kind 1, number 0: j = [$C57F] = 2, its pointer set to $C610.
    boot_with([&](Bank0dImage& img) {
      img.put(0x0EC582 + 2, {0x10});
      img.put(0x0EC5C9 + 2, {0xC6});
      img.put(0x0EC610, {c.b1, c.b2});
    });
    ram(0x0750) = 0x20;  // kind 1, number 0
    ram(0x075F) = 0x02;
    ram(0x0744) = 0xEE;
    ram(0x0743) = 0xEE;
    ram(0x0236) = 0x00;
    ram(0x0EE8) = 0x77;
    const Ram want = built([this] { pointers(false); });
    returned(jsl(fn_0E_C3BD_M1X1), "$C3BD");
    ram_is(want, "$C3BD");
    EXPECT_EQ(dp(0xDB), 0x02);
    EXPECT_EQ(dp(0xFD) | dp(0xFE) << 8, rom(0x0EC4F0 + 0) | rom(0x0EC537 + 0) << 8) << "kind 1's first pointer, base 0";
    EXPECT_EQ(dp(0xFF), 0x0E);
    EXPECT_EQ(ram(0x0744), c.v0744);
    EXPECT_EQ(ram(0x0741), c.v0741);
    EXPECT_EQ(ram(0x0710), c.v0710);
    EXPECT_EQ(ram(0x0715), c.v0715);
    EXPECT_EQ(ram(0x0727), c.v0727);
    EXPECT_EQ(ram(0x0742), c.v0742);
    EXPECT_EQ(ram(0x0743), c.v0743);
    EXPECT_EQ(ram(0x0733), c.v0733);
    EXPECT_EQ(dp(0xFA) | dp(0xFB) << 8, 0xC612);
    EXPECT_EQ(dp(0xFC), 0x0E);
    EXPECT_EQ(ram(0x0EE8), 0x00);
    EXPECT_EQ(g_cpu.Y, 1);
  }
}

TEST_F(SelectorLookUp, PointerStepCarriesIntoTheHighByteOnly) {
  // Kind 0, number 0: j = [$C57E] = 3 (the stand-in), its pointer set to
  // $C7FF and $FFFF.
  for (uint16_t ptr : {0xC7FF, 0xFFFF}) {
    boot_with([&](Bank0dImage& img) {
      img.put(0x0EC582 + 3, {(uint8_t)ptr});
      img.put(0x0EC5C9 + 3, {(uint8_t)(ptr >> 8)});
    });
    ram(0x0750) = 0x00;
    ram(0x075F) = 0x00;
    const Ram want = built([this] { pointers(false); });
    returned(jsl(fn_0E_C3BD_M1X1), "$C3BD");
    ram_is(want, "$C3BD");
    EXPECT_EQ(dp(0xFA) | dp(0xFB) << 8, (uint16_t)(ptr + 2)) << std::hex << ptr;
    EXPECT_EQ(dp(0xFC), 0x0E);
  }
}

TEST_F(SelectorLookUp, FlagCellOfTheSecondIndex) {
  struct Case {
    uint8_t v0743, db, dp42;
    uint8_t want;
  } cases[] = {{0, 0x22, 0, 1}, {0, 0x23, 0, 1}, {0, 0x23, 5, 0}, {0, 0x24, 0, 0}, {3, 0x22, 0, 0}};
  for (const Case& c : cases) {
    reset();
    g_cpu.DB = 0x0E;
    ram(0x0743) = c.v0743;
    dp(0xDB) = c.db;
    dp(0x42) = c.dp42;
    ram(0x0236) = 0;
    const Ram want = built(flag_cell);
    returned(jsr0e(fn_0E_C47E_M1X1), "$C47E");
    ram_is(want, "$C47E");
    EXPECT_EQ(ram(0x0236), c.want) << std::hex << (int)c.db << " " << (int)c.dp42;
  }
}

using FixedColour = SetUpModel;

TEST_F(FixedColour, ColourChoiceAndPalette) {
  struct Case {
    const char* what;
    uint8_t v0743, v0744, ba, v075a, v0254, v0753, v0756;
    int colour_at;  // -1 for $522A
    int palette;    // offset of the palette copied, -1 for none
    int v0745 = -1, v075b = -1;  // the high bytes of the words read, as the reset left them
  } cases[] = {
      {"fixed", 1, 3, 0, 0x00, 0, 0, 0, -1, 0x00},
      {"bit 2", 1, 4, 0, 0x00, 0, 0, 0, 0x9830, 0x00},
      {"$0743 zero, dp $BA", 0, 0, 5, 0x00, 0, 0, 0, 0x9832, 0x00},
      {"lives bit 7", 1, 2, 0, 0x80, 0, 0, 0, 0x982C, 0x00},
      {"second pair", 1, 3, 0, 0x00, 0, 1, 2, -1, 0x60},
      {"$0756 = 3", 1, 3, 0, 0x00, 0, 0, 3, -1, 0x00},
      {"held back", 1, 3, 0, 0x00, 1, 0, 0, -1, -1},
      // Each mask over the bits it keeps and drops: any one bit of $0743
      // allows the fixed colour; every bit of $0744 but 2, of $075A but 7,
      // and the high bytes $0745 and $075B leave it; a colour number with
      // its high bits, and its complement.
      {"$0743 bit 1", 0x02, 3, 0, 0x00, 0, 0, 0, -1, 0x00}, {"$0743 bit 2", 0x04, 3, 0, 0x00, 0, 0, 0, -1, 0x00},
      {"$0743 bit 3", 0x08, 3, 0, 0x00, 0, 0, 0, -1, 0x00}, {"$0743 bit 4", 0x10, 3, 0, 0x00, 0, 0, 0, -1, 0x00},
      {"$0743 bit 5", 0x20, 3, 0, 0x00, 0, 0, 0, -1, 0x00}, {"$0743 bit 6", 0x40, 3, 0, 0x00, 0, 0, 0, -1, 0x00},
      {"$0743 bit 7", 0x80, 3, 0, 0x00, 0, 0, 0, -1, 0x00},
      {"$0743 zero, $0744 $FA: the table", 0, 0xFA, 0, 0x00, 0, 0, 0, 0x9828 + 2 * 0xFA, 0x00},
      {"fixed, colour $FB", 1, 0xFB, 0, 0x00, 0, 0, 0, -1, 0x00},
      {"fixed, $0745 $FF", 1, 3, 0, 0x00, 0, 0, 0, -1, 0x00, 0xFF},
      {"fixed, $075A $7F", 1, 3, 0, 0x7F, 0, 0, 0, -1, 0x00},
      {"fixed, $075B $FF", 1, 3, 0, 0x00, 0, 0, 0, -1, 0x00, -1, 0xFF},
      {"$0743 zero, colour $F8", 0, 0xF8, 0, 0x00, 0, 0, 0, 0x9828 + 2 * 0xF8, 0x00},
      {"$0743 zero, colour 7", 0, 0x07, 0, 0x00, 0, 0, 0, 0x9828 + 2 * 0x07, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0743) = c.v0743;
    ram(0x0744) = c.v0744;
    dp(0xBA) = c.ba;
    ram(0x075A) = c.v075a;
    ram(0x0254) = c.v0254;
    ram(0x0753) = c.v0753;
    ram(0x0756) = c.v0756;
    if (c.v0745 >= 0) ram(0x0745) = (uint8_t)c.v0745;
    if (c.v075b >= 0) ram(0x075B) = (uint8_t)c.v075b;
    ram(0x1200) = 0xFF;
    ram(0x0EE3) = 0x77;
    for (int k = 0x11E0; k < 0x1200; k++) ram(k) = 0x5A;
    g_cpu.X = 0x37;
    g_cpu.DB = 0x7E;
    const Ram want = built([this] { fixed_colour(); });
    returned(jsl(fn_0E_98C3_M1X1), c.what);
    ram_is(want, c.what);
    const uint16_t k = c.colour_at < 0 ? 0x522A : (uint16_t)(rom(0x0E0000 + c.colour_at) | rom(0x0E0001 + c.colour_at) << 8);
    EXPECT_EQ(ram(0x0EE0), 0x20 + (k & 0x1F)) << c.what;
    EXPECT_EQ(ram(0x0EE1), 0x40 + ((k >> 5) & 0x1F)) << c.what;
    EXPECT_EQ(ram(0x0EE2), 0x80 + ((k >> 10) & 0x1F)) << c.what;
    EXPECT_EQ(ram(0x0EE3), 0x00) << c.what;
    EXPECT_EQ(ram16(0x1000), 0x0000) << c.what;
    for (int i = 0; i < 0x20; i++)
      EXPECT_EQ(ram(0x11E0 + i), c.palette < 0 ? 0x5A : rom(0x0E9838 + c.palette + i)) << c.what << " " << i;
    EXPECT_EQ(ram(0x1200), c.palette < 0 ? 0xFF : 0x00) << c.what;
    EXPECT_EQ(g_cpu.X, 0x37) << c.what;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(FixedColour, WorkedValuesAndTheHeldBackEntry) {
  ram(0x0743) = 1;
  ram(0x0744) = 3;
  ram(0x073C) = 4;
  ram(0x0E22) = 0x00;  // not held back
  ram(0x075A) = 0x00;  // the table colour not forced
  const Ram want = built([this] {
    ram(0x073C)++;
    fixed_colour();
  });
  returned(jsl(fn_0E_98B8_M1X1), "$98B8");
  ram_is(want, "$98B8");
  EXPECT_EQ(ram(0x0EE0), 0x2A);
  EXPECT_EQ(ram(0x0EE1), 0x51);
  EXPECT_EQ(ram(0x0EE2), 0x94);
  EXPECT_EQ(ram(0x073C), 5);
  reset();
  ram(0x0E22) = 0x42;
  ram(0x073C) = 4;
  g_cpu.X = 0x12;
  g_cpu.Y = 0x34;
  g_cpu.DB = 0x7E;
  g_cpu.flag_c = 1;
  g_cpu.flag_v = 1;
  const Ram before = ram_now();
  returned(jsl(fn_0E_98B8_M1X1), "$98B8 held");
  ram_is(before, "$98B8 held: no cell changed");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x42);
  EXPECT_EQ(g_cpu.X, 0x12);
  EXPECT_EQ(g_cpu.Y, 0x34);
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.flag_v, 1);
  EXPECT_EQ(g_cpu.flag_z, 0);
  EXPECT_EQ(g_cpu.flag_n, 0);
}

TEST_F(FixedColour, PrintedCyclesOfTheFixedPath) {
  // $98C3 19 (+1 taken), $98CE 20, $98DD 10, $98E5 10, $98ED 6 (its BRA
  // counted as 3), $98F5 78, then $9934 9, $993B 8 (+1), $9944 8 (+1), $9950 5,
  // eight passes of 34 (+1 taken but the last), $9968 9 and $996D 14.
  ram(0x0743) = 1;
  ram(0x0744) = 3;
  ram(0x075A) = ram(0x0254) = ram(0x0753) = ram(0x0756) = 0x00;
  dp(0x00) = 0;
  g_cpu.D = 0x0000;
  const uint64_t c0 = g_cpu.cycles;
  const Ram want = built([this] { fixed_colour(); });
  returned(jsl(fn_0E_98C3_M1X1), "$98C3");
  ram_is(want, "$98C3");
  EXPECT_EQ(g_cpu.cycles - c0, 19u + 1 + 20 + 10 + 10 + 6 + 78 + 9 + 8 + 1 + 8 + 1 + 5 + 8 * 34 + 7 + 9 + 14);
}

// $8000's register writes in their order: the base registers, two zero
// bytes into each scroll register of BG1-BG3, $2115, then per transfer the
// VRAM address, the source, its bank, the count and the start on channel
// 0, whose mode and port word $1801 go once before the first.
TEST_F(SetUpRoutines, StartUpRegisterWritesInOrder) {
  sram(0x0008) = 0x02;
  sram(0x0009) = 0x01;
  log_io();
  const Ram want_ram = built([this] { start_up(); });
  returned(jsl(fn_0E_8000_M1X1), "$8000");
  ram_is(want_ram, "$8000");
  IoWrites rest;
  int mode_at = -1, first_start = -1;
  for (size_t k = 0; k < io().size(); k++) {
    const auto& w = io()[k];
    if (w.first == 0x4300 || w.first == 0x4301) {
      if (mode_at < 0) mode_at = (int)rest.size();
      continue;
    }
    if (w.first == 0x420B && first_start < 0) first_start = (int)rest.size();
    rest.push_back(w);
  }
  IoWrites want = {{0x2101, 0x03}, {0x2107, 0x01}, {0x2108, 0x09}, {0x2109, 0x59},
                   {0x210A, 0x00}, {0x210B, 0x11}, {0x210C, 0x05}, {0x2133, 0x00}};
  for (uint16_t r = 0x210D; r <= 0x2112; r++) want.insert(want.end(), {{r, 0x00}, {r, 0x00}});
  want.push_back({0x2115, 0x80});
  const struct {
    uint16_t vram, src;
    uint8_t bank;
    uint16_t count;
  } transfers[] = {{0x1000, 0x8000, 0x10, 0x4000}, {0x6000, 0x8000, 0x07, 0x4000}, {0x5000, 0xF800, 0x0C, 0x0800}};
  for (const auto& t : transfers)
    want.insert(want.end(), {{0x2116, (uint8_t)t.vram},
                             {0x2117, (uint8_t)(t.vram >> 8)},
                             {0x4302, (uint8_t)t.src},
                             {0x4303, (uint8_t)(t.src >> 8)},
                             {0x4304, t.bank},
                             {0x4305, (uint8_t)t.count},
                             {0x4306, (uint8_t)(t.count >> 8)},
                             {0x420B, 0x01}});
  EXPECT_EQ(rest, want);
  EXPECT_EQ(writes_to(0x4300), 1);
  EXPECT_EQ(writes_to(0x4301), 1);
  const IoWrites mode = {{0x4300, 0x01}, {0x4301, 0x18}};
  for (size_t k = 0; k + 1 < io().size(); k++)
    if (io()[k].first == 0x4300) {
      EXPECT_EQ(IoWrites(io().begin() + k, io().begin() + k + 2), mode);
    }
  EXPECT_GT(mode_at, 0) << "after $2115";
  EXPECT_LE(mode_at, first_start) << "before the first start";
  // Steps 2-4 read the saved position before the first register write of
  // step 5: $70:0009, $70:0008, then $70:0009 again for the index; nothing
  // else reads a register or battery RAM.
  const IoAccesses saved = {io_read(0x700009, 0x01), io_read(0x700008, 0x02), io_read(0x700009, 0x01)};
  EXPECT_EQ(IoAccessLog::reads(), saved);
  IoAccesses head = saved;
  head.push_back(io_write(0x2101, 0x03));
  const IoAccesses& log = IoAccessLog::accesses();
  EXPECT_EQ(IoAccesses(log.begin(), log.begin() + (long)std::min(log.size(), head.size())), head);
}

// $C374 alone (by JSL): the selector and its index, the out-of-range
// first index clearing the three cells; DB the caller's again.
TEST_F(SelectorLookUp, SelectorLeaf) {
  struct Case {
    uint8_t i1, i2;
    bool out;
  } cases[] = {{0x02, 0x03, false}, {0x0C, 0x01, false}, {0x0D, 0x05, true}, {0xFF, 0x07, true}};
  for (const Case& c : cases) {
    reset();
    ram(0x075F) = c.i1;
    ram(0x0760) = c.i2;
    ram(0x075C) = 0x44;
    g_cpu.DB = 0x7E;
    const uint8_t v750 = ram(0x0750);
    const Ram want = built([this] { selector_index(); });
    returned(jsl(fn_0E_C374_M1X1), "$C374");
    ram_is(want, "$C374");
    const uint8_t y = c.out ? rom(0x0EC499) : (uint8_t)(rom(0x0EC499 + c.i1) + c.i2);
    EXPECT_EQ(g_cpu.Y, y) << (int)c.i1;
    EXPECT_EQ(g_cpu.A & 0xFF, rom(0x0EC4A6 + y)) << (int)c.i1;
    EXPECT_EQ(ram(0x075F), c.out ? 0 : c.i1);
    EXPECT_EQ(ram(0x0760), c.out ? 0 : c.i2);
    EXPECT_EQ(ram(0x075C), c.out ? 0 : 0x44);
    EXPECT_EQ(ram(0x0750), v750) << "the leaf does not store the selector";
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
}

// $075F 7, $0760 3 and a selector of kind 2: dp $5C 2 and dp $BA 3 from
// both $C34C and $C3BD, both pointers of kind 2; $C3E0 entered with
// Y = 1 and dp $5C = 1 builds kind 1's pointers and leaves dp $5C and $BA.
TEST_F(SelectorLookUp, KindTwoAndTheInnerEntry) {
  // The selector at the index of 7/3: kind 2, number 1.
  boot_with([&](Bank0dImage& img) { img.put(0x0EC4A6 + (uint8_t)(0x1C + 3), {0x41}); img.put(0x0EC499 + 7, {0x1C}); });
  ram(0x075F) = 7;
  ram(0x0760) = 3;
  const Ram want = built([this] { selector(); });
  returned(jsl(fn_0E_C34C_M1X1), "$C34C");
  ram_is(want, "$C34C");
  EXPECT_EQ(ram(0x0750), 0x41);
  EXPECT_EQ(dp(0x5C), 2);
  EXPECT_EQ(dp(0xBA), 3);
  dp(0x5C) = dp(0xBA) = 0;
  const Ram want2 = built([this] { pointers(false); });
  returned(jsl(fn_0E_C3BD_M1X1), "$C3BD");
  ram_is(want2, "$C3BD");
  EXPECT_EQ(dp(0x5C), 2);
  EXPECT_EQ(dp(0xBA), 3);
  const uint8_t n = ram(0x074F);
  EXPECT_EQ(n, 0x01) << "kind 2 maps no number";
  const uint8_t i = (uint8_t)(rom(0x0EC4EC + 2) + n), j = (uint8_t)(rom(0x0EC57E + 2) + n);
  EXPECT_EQ(dp(0xFD), rom(0x0EC4F0 + i));
  EXPECT_EQ(dp(0xFE), rom(0x0EC537 + i));
  EXPECT_EQ(dp(0xDB), j);
  // $C3E0: DB $0E, Y the kind, dp $5C the kind, the caller's DB pushed.
  reset();
  g_cpu.DB = 0x0E;
  g_cpu.PB = 0x0E;
  g_cpu.Y = 1;
  dp(0x5C) = 1;
  dp(0xBA) = 0x77;
  ram(0x0750) = 0x22;  // kind 1, number 2
  ram(0x075F) = 0x02;
  frame_kind = 3;
  frame_pushed = {0x3C};
  const Ram want3 = built([this] { pointers(true); });
  returned(call(fn_0E_C3E0_M1X1), "$C3E0");
  ram_is(want3, "$C3E0");
  frame_pushed.clear();
  EXPECT_EQ(dp(0x5C), 1);
  EXPECT_EQ(dp(0xBA), 0x77);
  EXPECT_EQ(ram(0x074F), 0x02);
  const uint8_t i1 = (uint8_t)(rom(0x0EC4EC + 1) + 2), j1 = (uint8_t)(rom(0x0EC57E + 1) + 2);
  EXPECT_EQ(dp(0xFD), rom(0x0EC4F0 + i1));
  EXPECT_EQ(dp(0xFE), rom(0x0EC537 + i1));
  EXPECT_EQ(dp(0xFF), 0x0E);
  EXPECT_EQ(dp(0xDB), j1);
  EXPECT_EQ(g_cpu.DB, 0x3C);
  EXPECT_EQ(g_cpu.Y, 1);
}

// The selector's kind from bits 5-6 and its number from bits 0-4 alone:
// every other bit set beside them, and the complement.
TEST_F(SelectorLookUp, KindAndNumberBitsAlone) {
  struct Case {
    uint8_t sel, kind, number;
  } cases[] = {{0xBE, 1, 0x1B}, {0x41, 2, 0x01}, {0x7E, 3, 0x1E}};
  for (const Case& c : cases) {
    reset();
    ram(0x0750) = c.sel;
    ram(0x075F) = 0x09;  // kind 1's numbers mapped
    const Ram want = built([this] { pointers(false); });
    returned(jsl(fn_0E_C3BD_M1X1), "$C3BD");
    ram_is(want, "$C3BD");
    EXPECT_EQ(dp(0x5C), c.kind) << std::hex << (int)c.sel;
    EXPECT_EQ(dp(0xBA), c.kind) << std::hex << (int)c.sel;
    EXPECT_EQ(ram(0x074F), c.number) << std::hex << (int)c.sel;
  }
}

// Header byte 2 = $C0 sets $0743 to 3, so $C47E then leaves $0236 even
// for the second index $22; with $80 it sets it.
TEST_F(SelectorLookUp, HeaderKeepsTheFlagCell) {
  for (uint8_t b2 : {0xC0, 0x80}) {
    // Kind 1, number 0: j = [$C57F] = $22, its pointer to $C610.
    boot_with([&](Bank0dImage& img) {
      img.put(0x0EC57E + 1, {0x22});
      img.put(0x0EC582 + 0x22, {0x10});
      img.put(0x0EC5C9 + 0x22, {0xC6});
      img.put(0x0EC610, {0x01, b2});
    });
    ram(0x0750) = 0x20;
    ram(0x075F) = 0x02;
    ram(0x0743) = 0x00;
    ram(0x0236) = 0x00;
    const Ram want = built([this] { pointers(false); });
    returned(jsl(fn_0E_C3BD_M1X1), "$C3BD");
    ram_is(want, "$C3BD");
    EXPECT_EQ(dp(0xDB), 0x22);
    EXPECT_EQ(ram(0x0743), b2 == 0xC0 ? 3 : 0);
    EXPECT_EQ(ram(0x0236), b2 == 0xC0 ? 0 : 1) << std::hex << (int)b2;
  }
}

}  // namespace
