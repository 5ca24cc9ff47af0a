// Program 4's decoded map and palette copy ($0E:9327, $930F), the column
// drawing ($0E:85D8-$8714), the display rebuild ($0E:905C, $8F35), the
// update-list writers ($0E:877D-$88A2) and the VRAM transfer queue
// ($0E:9970-$9A58), on the machine. Each run's work RAM is compared whole
// with the state before and the cells its description writes.
#include "bank0e_fixture.h"
#include "callee_models.h"

uint32_t fn_0E_930F_M0X0(CpuState* cpu);
uint32_t fn_0E_9327_M1X1(CpuState* cpu);
uint32_t fn_0E_85D8_M1X1(CpuState* cpu);
uint32_t fn_0E_85DD_M1X1(CpuState* cpu);
uint32_t fn_0E_8714_M1X1(CpuState* cpu);
uint32_t fn_0E_8F35_M1X1(CpuState* cpu);
uint32_t bank_0E_877D_M1X1(CpuState* cpu);
uint32_t fn_0E_87FF_M0X0(CpuState* cpu);
uint32_t fn_0E_9A06_M1X1(CpuState* cpu);
uint32_t fn_0E_99E0_M1X1(CpuState* cpu);
uint32_t fn_0E_9970_M1X1(CpuState* cpu);

namespace {

uint8_t& map7f(uint32_t a) { return g_ram[0x10000 + a]; }

using MapBuilder = Bank0e;

TEST_F(MapBuilder, CommandWordsRunsAndScreens) {
  // $0012: one byte; $4523: rows 2-13 of column 3 (value 5); $7FFF: an
  // advancing word, value $3F from $FF (rows 15, then 0-13 of column 15);
  // $4AE2: row 14 of column 2, 16 bytes; then the end.
  boot_with([](Bank0dImage& img) {
    img.put(0x0EB4E7, {0x12, 0x00, 0x23, 0x45, 0xFF, 0x7F, 0xE2, 0x4A, 0xFF, 0xFF});
  });
  for (uint32_t a = 0x3000; a < 0x3B00; a++) map7f(a) = 0x99;
  g_cpu.DB = 0x0E;
  Ram want = ram_now();
  // The decoded screens, checked below cell by cell too, and the pointers.
  prog4_model::map_decode(want, image_);
  EXPECT_EQ(w16(want, 0xF3), 0x30E0);
  EXPECT_EQ(w16(want, 0xF8), 0x0008);
  EXPECT_EQ(want[0xF5], 0x7F);
  EXPECT_EQ(want[0xF6], 0x01) << "the last word, $4AE2, a run";
  EXPECT_EQ(want[0xF7], 0x0A);
  returned(jsr0e(fn_0E_9327_M1X1), "$9327");
  ram_is(want, "$9327");
  auto at = [](int screen, int pos) { return map7f(0x3000 + 0xE0 * screen + pos); };
  EXPECT_EQ(at(0, 0x12), 0x00);
  for (int r = 0; r < 16; r++) EXPECT_EQ(at(0, r * 16 + 3), r >= 2 && r <= 13 ? 0x05 : 0x00) << r;
  for (int r = 0; r < 16; r++) EXPECT_EQ(at(1, r * 16 + 15), r == 14 ? 0x00 : 0x3F) << r;
  for (int r = 0; r < 16; r++) EXPECT_EQ(at(1, r * 16 + 2), 0x0A) << r;
  EXPECT_EQ(map7f(0x3AFF), 0x00) << "cleared to the end";
  EXPECT_EQ(dp(0xF3) | dp(0xF4) << 8, 0x30E0);
  EXPECT_EQ(dp(0xF8) | dp(0xF9) << 8, 0x0008);
  EXPECT_EQ(g_cpu.DB, 0x0E);
}

TEST_F(MapBuilder, PaletteCopyStepsBothIndexes) {
  g_cpu.flag_m = g_cpu.flag_x = 0;
  g_cpu.DB = 0x7E;
  dp(0x02) = 0x00;
  dp(0x03) = 0x98;
  g_cpu.X = 0x0040;
  g_cpu.Y = 0x0010;
  Ram want = ram_now();
  for (int i = 0; i < 0x20; i++) want[0x1040 + i] = rom(0x0E9810 + i);
  want[0x04] = 0x0E;
  want[0x05] = 0x00;
  want[0x00] = want[0x01] = 0x00;
  returned(jsr0e(fn_0E_930F_M0X0), "$930F");
  ram_is(want, "$930F");
  for (int i = 0; i < 0x20; i++) EXPECT_EQ(ram(0x1040 + i), rom(0x0E9810 + i)) << i;
  EXPECT_EQ(g_cpu.X, 0x0060);
  EXPECT_EQ(g_cpu.Y, 0x0030);
  EXPECT_EQ(dp(0x04), 0x0E);
  EXPECT_EQ(dp(0x05), 0x00);
  EXPECT_EQ(dp(0x00) | dp(0x01) << 8, 0x0000);
}

using ColumnDrawing = Bank0e;

// $0ED6 keeps bit 7 alone: the value and its complement set and clear
// every bit the mask keeps or drops.
TEST_F(ColumnDrawing, CellListRecordsOfModeZero) {
  for (uint8_t ed6 : {0xC5, 0x3A}) {
    reset();
    dp(0x5C) = 0;
    dp(0xF3) = 0x58;
    dp(0xF4) = 0x80;
    set16(0x1A00, 0);
    ram(0x0ED6) = ed6;
    ram(0x0ED4) = 0x33;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    const uint8_t want[] = {0x58, 0x80, 0x00, 0x01, 0x2E, 0x2C, 0x58, 0x81, 0x00, 0x01, 0x2F, 0x2C, 0xFF, 0xFF};
    Ram model = ram_now();
    for (int i = 0; i < 14; i++) model[0x1A02 + i] = want[i];
    put16(model, 0x1A00, 0x000C);
    model[0xF4] = 0x82;
    model[0x0773] = 0x06;
    model[0x0EDE] = 0x01;
    model[0x0ED6] = ed6 & 0x80;
    returned(jsl(fn_0E_85D8_M1X1), "$85D8");
    ram_is(model, "$85D8, $0ED6 " + std::to_string(ed6));
    for (int i = 0; i < 14; i++) EXPECT_EQ(ram(0x1A02 + i), want[i]) << i;
    EXPECT_EQ(ram16(0x1A00), 0x000C);
    EXPECT_EQ(dp(0xF4), 0x82);
    EXPECT_EQ(ram(0x0773), 0x06);
    EXPECT_EQ(ram(0x0EDE), 0x01);
    EXPECT_EQ(ram(0x0ED4), 0x33);
    EXPECT_EQ(ram(0x0ED6), ed6 & 0x80);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    returned(jsl(fn_0E_85D8_M1X1), "$85D8 again");
    EXPECT_EQ(ram(0x1A02 + 12 + 4), 0x2C);
    EXPECT_EQ(ram(0x1A02 + 12 + 10), 0x2D);
    EXPECT_EQ(dp(0xF4), 0x84);
  }
}

TEST_F(ColumnDrawing, QueuedColumnsOfModeOne) {
  struct Case {
    uint16_t offset, want_offset;
  } cases[] = {{0x000F, 0x00E0}, {0x09AF, 0x0000}, {0x0003, 0x0004}};
  for (const Case& c : cases) {
    reset();
    dp(0x5C) = 1;
    dp(0xF3) = 0x5C;
    dp(0xF4) = 0x9E;
    set16(0x0ED9, c.offset);
    map7f(0x0000 + 0x2000) = 0;
    map7f(0x2001) = 0;
    for (int r = 0; r < 14; r++) map7f(0x3000 + c.offset + 0x10 * r) = (uint8_t)(r & 1);
    Ram want = ram_now();
    put16(want, 0x12002, 0x5C9E);
    put16(want, 0x1203C, 0x5C9F);
    for (int r = 0; r < 14; r++) {
      const uint32_t rec = 0x0EBB6D + 8 * (r & 1);
      for (int k = 0; k < 2; k++) {
        want[0x12004 + 4 * r + k] = rom(rec + k);
        want[0x12006 + 4 * r + k] = rom(rec + 2 + k);
        want[0x1203E + 4 * r + k] = rom(rec + 4 + k);
        want[0x12040 + 4 * r + k] = rom(rec + 6 + k);
      }
    }
    put16(want, 0x12076, 0xFFFF);
    put16(want, 0x12000, 0x0074);
    put16(want, 0x0ED9, c.want_offset);
    want[0xF4] = 0xA0;
    want[0xF7] = want[0xF8] = 0x00;  // the rows left
    put16(want, 0x00, (uint16_t)(c.offset + 0xE0));  // the map offset past row 13
    want[0x0ED6] &= 0x80;
    want[0x0ED4] = 0x01;
    want[0x0EDE] = 0x01;
    returned(jsl(fn_0E_85D8_M1X1), "$85D8 mode 1");
    ram_is(want, "$85D8 mode 1 " + std::to_string(c.offset));
    EXPECT_EQ(map7f(0x2002) | map7f(0x2003) << 8, 0x5C9E);
    EXPECT_EQ(map7f(0x203C) | map7f(0x203D) << 8, 0x5C9F);
    for (int r = 0; r < 14; r++) {
      const uint32_t rec = 0x0EBB6D + 8 * (r & 1);
      EXPECT_EQ(map7f(0x2004 + 4 * r), rom(rec)) << r;
      EXPECT_EQ(map7f(0x2006 + 4 * r), rom(rec + 2)) << r;
      EXPECT_EQ(map7f(0x203E + 4 * r), rom(rec + 4)) << r;
      EXPECT_EQ(map7f(0x2040 + 4 * r), rom(rec + 6)) << r;
    }
    EXPECT_EQ(map7f(0x2076) | map7f(0x2077) << 8, 0xFFFF);
    EXPECT_EQ(map7f(0x2000) | map7f(0x2001) << 8, 0x0074);
    EXPECT_EQ(ram16(0x0ED9), c.want_offset) << std::hex << c.offset;
    EXPECT_EQ(dp(0xF4), 0xA0);
    EXPECT_EQ(ram(0x0ED4), 0x01);
    EXPECT_EQ(ram(0x0EDE), 0x01);
  }
}

TEST_F(ColumnDrawing, OtherModesAndTheHeldBackEntry) {
  for (uint8_t mode : {0x02, 0xFF}) {
    reset();
    dp(0x5C) = mode;
    dp(0xF4) = 0x80;
    ram(0x0ED6) = 0xC5;
    Ram want = ram_now();
    want[0x0ED6] = 0x80;
    returned(jsl(fn_0E_85D8_M1X1), "other mode");
    ram_is(want, "other mode");
    EXPECT_EQ(ram(0x0ED6), 0x80);
    EXPECT_EQ(dp(0xF4), 0x80);
    EXPECT_EQ(g_cpu.A & 0xFF, mode);
  }
  reset();
  ram(0x0EDC) = 0;
  ram(0x0ED6) = 0xC5;
  Ram want = ram_now();
  returned(jsl(fn_0E_85DD_M1X1), "$85DD held");
  ram_is(want, "$85DD held");
  EXPECT_EQ(ram(0x0ED6), 0xC5);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
  struct Case {
    uint16_t pos;
    uint8_t f3, f4;
  } cases[] = {{0x00E0, 0x58, 0x80}, {0x01E8, 0x5C, 0x81}};
  for (const Case& c : cases) {
    reset();
    ram(0x0EDC) = 1;
    dp(0x5C) = 2;
    set16(0x0EEE, c.pos);
    want = ram_now();
    want[0xF3] = c.f3;
    want[0xF4] = c.f4;
    want[0x0ED6] &= 0x80;
    returned(jsl(fn_0E_85DD_M1X1), "$85DD");
    ram_is(want, "$85DD");
    EXPECT_EQ(dp(0xF3), c.f3);
    EXPECT_EQ(dp(0xF4), c.f4);
  }
  reset();
  dp(0xF3) = 0xFF;
  dp(0xF4) = 0xFF;
  want = ram_now();
  want[0xF3] = 0x5C;
  want[0xF4] = 0x9F;
  returned(jsr0e(fn_0E_8714_M1X1), "$8714");
  ram_is(want, "$8714");
  EXPECT_EQ(dp(0xF3), 0x5C);
  EXPECT_EQ(dp(0xF4), 0x9F);
}

using DisplayRebuild = Bank0e;

TEST_F(DisplayRebuild, PaletteSetTableByte) {
  g_cpu.DB = 0x7E;
  ram(0x00DB) = 0x37;
  g_cpu.D = 0x0000;
  Ram want = ram_now();
  want[0x0F26] = rom(0x0E8E6E);
  returned(jsl(fn_0E_8F35_M1X1), "$8F35");
  ram_is(want, "$8F35");
  EXPECT_EQ(ram(0x0F26), rom(0x0E8E6E));
  EXPECT_EQ(g_cpu.Y, 0x37);
  EXPECT_EQ(g_cpu.DB, 0x7E);
}

class UpdateList : public Bank0e {
 protected:
  uint16_t rom16(uint32_t a24) const { return (uint16_t)(rom(a24) | rom(a24 + 1) << 8); }
  // A 16-bit ADC after CLC, decimal when the D flag is.
  static uint16_t add16(uint16_t a, uint16_t b) {
    bool c = false;
    const uint8_t lo = adc_carry((uint8_t)a, (uint8_t)b, c);
    return (uint16_t)(adc_carry((uint8_t)(a >> 8), (uint8_t)(b >> 8), c) << 8 | lo);
  }
  static void put_swapped(Ram& m, uint32_t a, uint16_t w) {
    m[a] = (uint8_t)(w >> 8);
    m[a + 1] = (uint8_t)w;
  }
  // $0E:877D's steps: the template $0EE6 names copied to the list's end up
  // to its end word, the three address words from the folded $0EF4, the
  // list $24 longer.
  void template_model(Ram& m) const {
    const uint16_t x = w16(m, 0x1700);
    const uint16_t t = rom16(0x0E8779 + 2 * (m[0x0EE6] & 1));
    for (uint16_t k = 0;; k += 2) {
      const uint16_t w = rom16(0x0E0000 + (uint16_t)(t + k));
      put16(m, (uint16_t)(0x1702 + x + k), w);
      if (w == 0xFFFF) break;
    }
    uint16_t p = w16(m, 0x0EF4);
    if (p & 0x0020) p = (uint16_t)((p & 0x0FDF) ^ 0x0400);
    put16(m, 0x0EF4, p);
    const uint16_t a0 = (uint16_t)(add16(p, 0x02C1) & 0x0FDF);
    put_swapped(m, (uint16_t)(0x1702 + x), a0);
    uint16_t y = (uint16_t)(a0 + 1);
    if (y & 0x0020) y = (uint16_t)((y & 0x0FDF) ^ 0x0400);
    put_swapped(m, (uint16_t)(0x170E + x), y);
    put_swapped(m, (uint16_t)(0x171A + x), (uint16_t)(y + 1));
    put16(m, 0x1700, add16(x, 0x0024));
    m[0x0EE6] = 0x00;
    m[0x0773] = 0x06;
    m[0xF3] = (uint8_t)t;
    m[0xF4] = (uint8_t)(t >> 8);
    m[0xF5] = 0x0E;
  }
};

TEST_F(UpdateList, TemplateAndItsAddressWords) {
  struct Case {
    uint8_t sel;
    uint16_t pos, want_pos, w0, w1, w2;
    bool decimal;
    uint16_t fill_after;
  } cases[] = {
      {0x02, 0x001E, 0x001E, 0x02DF, 0x06C0, 0x06C1, false, 0x0048},
      {0x03, 0x001F, 0x001F, 0x02C0, 0x02C1, 0x02C2, false, 0x0048},
      {0x02, 0x0C3F, 0x081F, 0x0AC0, 0x0AC1, 0x0AC2, false, 0x0048},
      {0x02, 0x0020, 0x0400, 0x06C1, 0x06C2, 0x06C3, false, 0x0048},
      // Decimal: $001E + $02C1 is $0345 (binary $02DF); $0024 + $0024 is
      // $0048 either way.
      {0x02, 0x001E, 0x001E, 0x0345, 0x0346, 0x0347, true, 0x0048},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0EE6) = c.sel;
    set16(0x0EF4, c.pos);
    set16(0x1700, 0x0024);
    g_cpu.flag_d = c.decimal;
    Ram want = ram_now();
    template_model(want);
    returned(jsl(bank_0E_877D_M1X1), "$877D");
    ram_is(want, "$877D " + std::to_string(c.pos));
    const uint16_t t = rom16(0x0E8779 + 2 * (c.sel & 1));
    EXPECT_EQ(ram(0x1702 + 0x24 + 2), rom(0x0E0000 + t + 2)) << "template copied";
    auto word_be = [](uint32_t a) { return (uint16_t)(g_ram[a] << 8 | g_ram[a + 1]); };
    EXPECT_EQ(word_be(0x1702 + 0x24), c.w0) << std::hex << c.pos;
    EXPECT_EQ(word_be(0x170E + 0x24), c.w1) << std::hex << c.pos;
    EXPECT_EQ(word_be(0x171A + 0x24), c.w2) << std::hex << c.pos;
    EXPECT_EQ(ram16(0x0EF4), c.want_pos);
    EXPECT_EQ(ram16(0x1700), c.fill_after);
    EXPECT_EQ(ram(0x0EE6), 0x00);
    EXPECT_EQ(ram(0x0773), 0x06);
  }
  // A decimal step of the list's end: $0019 + $0024 is $0043 (binary
  // $003D).
  reset();
  ram(0x0EE6) = 0x02;
  set16(0x0EF4, 0x001E);
  set16(0x1700, 0x0019);
  g_cpu.flag_d = 1;
  Ram want = ram_now();
  template_model(want);
  returned(jsl(bank_0E_877D_M1X1), "$877D decimal end");
  ram_is(want, "$877D decimal end");
  EXPECT_EQ(ram16(0x1700), 0x0043);
}

TEST_F(UpdateList, GuardedRecordsOfTheCellListWord) {
  struct Case {
    uint16_t word;
    uint8_t ece, ecf;
    uint16_t ecc, dp43;
    bool record;
    uint8_t first, ece_after, ecf_after;
  } cases[] = {
      {0x10A4, 1, 0, 0, 0, false, 0, 1, 0},   {0x0024, 0, 5, 0, 0, true, 0x07, 1, 5},
      {0x0A08, 0, 0, 0, 0, false, 0, 0, 0},   {0x0A08, 1, 5, 0, 0, false, 0, 0, 0},
      {0x0A08, 1, 5, 0x10, 0, true, 0x03, 0, 0}, {0x0000, 1, 5, 0, 0, false, 0, 1, 5},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.flag_m = g_cpu.flag_x = 0;
    set16(0x1A00, 0x000C);
    set16(0x1A04, c.word);
    ram(0x0ECE) = c.ece;
    ram(0x0ECF) = c.ecf;
    set16(0x0ECC, c.ecc);
    dp(0x43) = (uint8_t)c.dp43;
    dp(0x44) = 0;
    set16(0x1700, 0x0010);
    set16(0x1712, 0x1234);
    Ram want = ram_now();
    prog4_model::guarded_record(want);
    // The model's figures against the case's.
    EXPECT_EQ(w16(want, 0x1700), c.record ? 0x001C : 0x0010) << std::hex << c.word;
    if (c.record) {
      EXPECT_EQ(want[0x1712], c.first) << std::hex << c.word;
      EXPECT_EQ(w16(want, 0x1714), 0x0780) << std::hex << c.word;
      EXPECT_EQ(w16(want, 0x171E), 0xFFFF) << std::hex << c.word;
    }
    EXPECT_EQ(want[0x0ECE], c.ece_after) << std::hex << c.word;
    EXPECT_EQ(want[0x0ECF], c.ecf_after) << std::hex << c.word;
    returned(jsl(fn_0E_87FF_M0X0), "$87FF");
    ram_is(want, "$87FF " + std::to_string(c.word));
    EXPECT_EQ(ram16(0x1700), c.record ? 0x001C : 0x0010) << std::hex << c.word;
    EXPECT_EQ(ram(0x1712), c.record ? c.first : 0x34) << std::hex << c.word;
    if (c.record) {
      EXPECT_EQ(ram16(0x1714), 0x0780);
      EXPECT_EQ(ram16(0x171E), 0xFFFF);
    }
    EXPECT_EQ(ram(0x0ECE), c.ece_after);
    EXPECT_EQ(ram(0x0ECF), c.ecf_after);
  }
}

using TransferQueue = Bank0e;

TEST_F(TransferQueue, FourColumnsIntoAnEmptyQueue) {
  map7f(0x0000) = 0;
  map7f(0x0001) = 0;
  dp(0x00) = 0x1E;
  dp(0x01) = 0x10;
  set16(0x0EF7, 0x083C);
  dp(0xBA) = 0;
  for (uint32_t k = 0; k < 0x2000; k++) g_ram[0x2000 + k] = (uint8_t)(k * 7);
  Ram want = ram_now();
  {
    const uint16_t addr[] = {0x081E, 0x081F, 0x0C00, 0x0C01};
    const uint16_t src[] = {0x083C, 0x083E, 0x1000, 0x1002};
    for (int e = 0; e < 4; e++) {
      const uint32_t at = 0x10002 + 0x42 * e;
      put16(want, at, addr[e]);
      for (int r = 0; r < 31; r++) put16(want, at + 2 + 2 * r, w16(want, 0x2000 + src[e] + 0x40 * r));
      put16(want, at + 0x40, 0x0024);
    }
    put16(want, 0x1010A, 0xFFFF);
    put16(want, 0x10000, 0x0108);
    want[0x0EF9] = 0x01;
    put16(want, 0x0EFA, 0x0000);
    put16(want, 0x00, 0x1402);
    put16(want, 0x0EF7, 0x1004);
    // The last column's row count run out, and its source offset 33 rows on.
    put16(want, 0x02, 0xFFFF);
    put16(want, 0x04, (uint16_t)(src[3] + 33 * 0x40));
  }
  returned(jsr0e(fn_0E_9A06_M1X1), "$9A06");
  ram_is(want, "$9A06");
  const uint16_t addr[] = {0x081E, 0x081F, 0x0C00, 0x0C01};
  const uint16_t src[] = {0x083C, 0x083E, 0x1000, 0x1002};
  for (int e = 0; e < 4; e++) {
    const uint32_t at = 0x0002 + 0x42 * e;
    EXPECT_EQ(map7f(at) | map7f(at + 1) << 8, addr[e]) << e;
    for (int r = 0; r < 31; r++) {
      const uint32_t from = 0x2000 + src[e] + 0x40 * r;
      EXPECT_EQ(map7f(at + 2 + 2 * r), g_ram[from]) << e << " " << r;
      EXPECT_EQ(map7f(at + 3 + 2 * r), g_ram[from + 1]) << e << " " << r;
    }
    EXPECT_EQ(map7f(at + 0x40) | map7f(at + 0x41) << 8, 0x0024) << "the last word of entry " << e;
  }
  EXPECT_EQ(map7f(0x010A) | map7f(0x010B) << 8, 0xFFFF);
  EXPECT_EQ(map7f(0x0000) | map7f(0x0001) << 8, 0x0108);
  EXPECT_EQ(ram(0x0EF9), 0x01);
  EXPECT_EQ(dp(0x00) | dp(0x01) << 8, 0x1402);
  EXPECT_EQ(ram16(0x0EF7), 0x1004);
}

TEST_F(TransferQueue, EightColumnsForKindThree) {
  map7f(0x0000) = 0;
  map7f(0x0001) = 0;
  dp(0x00) = 0x00;
  dp(0x01) = 0x10;
  set16(0x0EF7, 0x0000);
  dp(0xBA) = 3;
  returned(jsr0e(fn_0E_9A06_M1X1), "$9A06");
  EXPECT_EQ(map7f(0x0000) | map7f(0x0001) << 8, 8 * 0x42);
}

TEST_F(TransferQueue, ColumnsAtAndAheadOfThePosition) {
  ram(0x0EFD) = 0x35;
  ram(0x0EFE) = 0x03;
  Ram want = ram_now();
  want[0x0EF7] = 0x0C;
  want[0x00] = 0x06;
  want[0x0EF8] = 0x18;
  want[0x01] = 0x14;
  returned(jsr0e(fn_0E_99E0_M1X1), "$99E0");
  ram_is(want, "$99E0");
  EXPECT_EQ(ram(0x0EF7), 0x0C);
  EXPECT_EQ(dp(0x00), 0x06);
  EXPECT_EQ(ram(0x0EF8), 0x18);
  EXPECT_EQ(dp(0x01), 0x14);
  struct Case {
    uint8_t pos, page, ef6;
    uint8_t ef7, col, hi, ef8, ef6_after;
  } cases[] = {{0x35, 0x03, 0x00, 0x14, 0x0A, 0x10, 0x20, 0x00}, {0xE0, 0x03, 0x10, 0x00, 0x00, 0x14, 0x28, 0x00},
               {0xE0, 0x03, 0x00, 0x00, 0x00, 0x10, 0x28, 0x10}};
  for (const Case& c : cases) {
    reset();
    map7f(0x0000) = 0;
    map7f(0x0001) = 0;
    ram(0x0EFD) = c.pos;
    ram(0x0EFE) = c.page;
    ram(0x0EF6) = c.ef6;
    dp(0xBA) = 0;
    g_cpu.A = 0x1234;
    g_cpu.X = 0x56;
    g_cpu.Y = 0x78;
    g_cpu.DB = 0x7E;
    returned(jsl(fn_0E_9970_M1X1), "$9970");
    EXPECT_EQ(map7f(0x0002) | map7f(0x0003) << 8, (c.hi << 8 | c.col) - 0x0800) << std::hex << (int)c.pos;
    EXPECT_EQ(ram(0x0ED0), c.page);
    EXPECT_EQ(ram(0x0EF6), c.ef6_after);
    EXPECT_EQ(ram(0x0EF8) - 0x00, (int)c.ef8 + 0) << "source page before the four columns' steps";
    EXPECT_EQ(g_cpu.A, 0xFF34);
    EXPECT_EQ(g_cpu.X, 0x56);
    EXPECT_EQ(g_cpu.Y, 0x78);
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
}

}  // namespace
