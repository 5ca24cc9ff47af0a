// Bank $0F's map-cell code substitution and the map and tilemap builders,
// from the routines' descriptions: every code's values and its zero cell,
// the map index's bank carry, the runs of blocks into the byte map, the
// table word with its hand-over, the two short routines, the HDMA effect
// selector, and the tilemap from the byte map. Each run is compared, work
// RAM whole, with a model of the routine's steps.
#include "bank0f_fixture.h"

uint32_t fn_0F_88E9_M1X0(CpuState* cpu);
uint32_t fn_0F_89BE_M1X0(CpuState* cpu);
uint32_t bank_0F_8F1D_M0X0(CpuState* cpu);
uint32_t fn_0F_8FB5_M0X0(CpuState* cpu);
uint32_t fn_0F_9096_M0X0(CpuState* cpu);
uint32_t fn_0F_9152_M0X0(CpuState* cpu);
uint32_t fn_0F_9156_M0X0(CpuState* cpu);
uint32_t fn_0F_91CF_M0X0(CpuState* cpu);
uint32_t fn_04_825E_M1X1(CpuState* cpu);

namespace {

class CodeSubstitution : public Bank0f {
 protected:
  uint8_t run(uint8_t code, uint8_t cell, uint16_t x = 0x0123) {
    enter();
    frame_kind = 2;
    g_cpu.flag_x = 0;
    g_cpu.X = x;
    g_cpu.Y = 0x4567;
    g_cpu.A = (uint16_t)(0xAB00 | code);
    g_ram[(0xD000 + x) & 0x1FFFF] = cell;
    Ram want = ram_now();
    dpm(want, 0xE4) = code;
    returned(call(fn_0F_88E9_M1X0));
    ram_is(want, "$88E9");
    EXPECT_EQ(g_cpu.A >> 8, 0xAB);
    EXPECT_EQ(g_cpu.X, x);
    EXPECT_EQ(g_cpu.Y, 0x4567);
    EXPECT_EQ(dp(0xE4), code);
    return (uint8_t)g_cpu.A;
  }
};

TEST_F(CodeSubstitution, EveryCodeAndCell) {
  struct Case {
    uint8_t code, cell, want;
  } cases[] = {
      {0x12, 0x18, 0x02}, {0x12, 0x06, 0x11}, {0x12, 0x16, 0x01}, {0x12, 0x05, 0x62}, {0x12, 0x12, 0x10},
      {0x12, 0x00, 0x12}, {0x03, 0x01, 0x36}, {0x03, 0xFF, 0x36}, {0x03, 0x00, 0x03}, {0x04, 0x12, 0x14},
      {0x04, 0x13, 0x37}, {0x04, 0x00, 0x04}, {0x05, 0x13, 0x15}, {0x05, 0x12, 0x38}, {0x05, 0x00, 0x05},
      {0x18, 0x16, 0x1E}, {0x18, 0x13, 0x1E}, {0x18, 0x01, 0x1D}, {0x18, 0x00, 0x18}, {0x07, 0x16, 0x0E},
      {0x07, 0x04, 0x70}, {0x07, 0x0B, 0x90}, {0x07, 0x77, 0x49}, {0x07, 0x00, 0x07},
  };
  for (const Case& c : cases) {
    const uint8_t got = run(c.code, c.cell);
    EXPECT_EQ(got, c.want) << std::hex << (int)c.code << " " << (int)c.cell;
    EXPECT_EQ(g_cpu.flag_z, c.want == 0) << std::hex << (int)c.code << " " << (int)c.cell;
    EXPECT_EQ(g_cpu.flag_n, c.want >> 7) << std::hex << (int)c.code << " " << (int)c.cell;
  }
}

// A code none of the six: unchanged, the flags of the compare with 7.
TEST_F(CodeSubstitution, OtherCodesUnchanged) {
  for (uint8_t code : {0x06, 0x08, 0x00, 0xFF}) {
    EXPECT_EQ(run(code, 0x18), code);
    EXPECT_EQ(g_cpu.flag_z, 0) << (int)code;
    EXPECT_EQ(g_cpu.flag_c, code > 7 ? 1 : 0) << (int)code;
    EXPECT_EQ(g_cpu.flag_n, (uint8_t)(code - 7) >> 7) << (int)code;
  }
}

// The cell's 24-bit address carries into bank $7F.
TEST_F(CodeSubstitution, MapIndexCarriesIntoBank7F) {
  EXPECT_EQ(run(0x03, 0x01, 0x3000), 0x36);
  EXPECT_EQ(g_ram[0x10000], 0x01);
  enter();
  g_ram[0xFFFF] = 0x05;
  g_cpu.flag_x = 0;
  g_cpu.X = 0x2FFF;
  g_cpu.A = 0x03;
  frame_kind = 2;
  Ram want = ram_now();
  dpm(want, 0xE4) = 0x03;
  returned(call(fn_0F_88E9_M1X0));
  ram_is(want, "$88E9");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x36) << "$7E:FFFF read";
}

// Code $18 with a zero cell goes through the entry of $89BE (a tail call
// with its own deadline test).
TEST_F(CodeSubstitution, ZeroCellOfCode18ThroughItsTail) {
  enter();
  frame_kind = 2;
  g_cpu.flag_x = 0;
  g_cpu.A = 0x18;
  g_cpu.X = 0x0123;
  g_ram[0xD000 + 0x0123] = 0x00;
  resumes_as_whole(fn_0F_88E9_M1X0, 0x0F89BE, fn_0F_89BE_M1X0, "$88E9 at $89BE");
  frame_kind = 2;
  g_cpu.flag_x = 0;
  dp(0xE4) = 0x99;
  const Ram want = ram_now();
  returned(call(fn_0F_89BE_M1X0));
  ram_is(want, "$89BE writes no cell");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x99);
  EXPECT_EQ(g_cpu.flag_n, 1);
}

class MapBuild : public Bank0f {
 protected:
  static void wide() { g_cpu.flag_m = g_cpu.flag_x = 0; }
  uint16_t rom16(uint32_t a) const { return (uint16_t)(rom(a) | rom(a + 1) << 8); }
  static uint16_t dp16(uint8_t at) { return (uint16_t)(dp(at) | dp(at + 1) << 8); }
  static void set_dp16(uint8_t at, uint16_t v) {
    dp(at) = (uint8_t)v;
    dp(at + 1) = (uint8_t)(v >> 8);
  }
  // $8F1D's steps (DB $0F).
  void blocks() const {
    const uint8_t k = dp(0x5C);
    set_dp16(0xD9, 0x0F00);
    set_dp16(0xD8, rom16(0x0F8E91 + 2 * k));
    uint16_t x = k < 2 ? (uint16_t)(dp16(0xEB) + 0x10) : dp16(0xEB);
    const uint32_t y = 0x0F0000 + dp16(0xD8) + (uint16_t)((dp16(0xEF) - 0x10) * 4);
    do {
      for (int b = 0; b < 4; b++) g_ram[0xD020 + x + (b & 1) + (b >> 1) * 0x10] = rom(y + b);
      x = (uint16_t)(x + 2);
      set_dp16(0xF1, (uint16_t)(dp16(0xF1) - 1));
    } while (!(dp16(0xF1) & 0x8000));
  }
  // $9156's steps, bank $04's set-up entered directly.
  static void selector() {
    uint8_t sel = ram(0x075F) == 1 && dp(0x5C) != 2 ? 1 : dp(0xF1) == 2 ? 0xFF : dp(0xF1);
    if (sel == 1) ram(0x0ED1) = 1;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.A = sel;
    enter_long(fn_04_825E_M1X1, 0x04);
  }
};

TEST_F(MapBuild, RunsOfBlocks) {
  struct Case {
    uint16_t kind, count, start;
    uint8_t block;
    uint16_t x0;  // the first block's map offset
    int blocks;
  } cases[] = {
      {0x0001, 0, 0x0040, 0x12, 0x0050, 1}, {0x0101, 3, 0x0040, 0x10, 0x0050, 4}, {0x0002, 3, 0x0040, 0x13, 0x0040, 4},
      {0x0003, 1, 0x00FE, 0x11, 0x00FE, 2}, {0x0000, 0, 0x0000, 0x0F, 0x0010, 1},
  };
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    wide();
    set16(0x005C, c.kind);
    set16(0x00F1, c.count);
    set16(0x00EB, c.start);
    set16(0x00EF, c.block);
    const uint8_t past = g_ram[0xD020 + (uint16_t)(c.x0 + 2 * c.blocks)];
    const Ram want = built([this] { blocks(); });
    returned(call(bank_0F_8F1D_M0X0));
    ram_is(want, "$8F1D");
    const std::string what = std::to_string(c.kind) + "/" + std::to_string(c.count);
    const uint32_t ptr = 0x0F0000 + rom16(0x0F8E91 + 2 * (c.kind & 0xFF));
    EXPECT_EQ(ram16(0x00D8), (uint16_t)ptr) << what;
    EXPECT_EQ(ram(0x00DA), 0x0F) << what;
    const uint32_t y = (uint16_t)((c.block - 0x10) * 4);
    for (int b = 0; b < c.blocks; b++) {
      const uint32_t x = (uint16_t)(c.x0 + 2 * b);
      for (int k = 0; k < 4; k++) {
        const uint32_t at = 0xD020 + x + (k & 1) + (k >> 1) * 0x10;
        EXPECT_EQ(g_ram[at], rom(ptr + y + k)) << what << " block " << b << " byte " << k;
      }
    }
    EXPECT_EQ(g_ram[0xD020 + (uint16_t)(c.x0 + 2 * c.blocks)], past) << what << ": no more";
    EXPECT_EQ(ram16(0x00F1), 0xFFFF) << what;
    EXPECT_EQ(g_cpu.X, (uint16_t)(c.x0 + 2 * c.blocks)) << what;
    EXPECT_EQ(g_cpu.Y, (uint16_t)(y + 3)) << what;
    EXPECT_EQ(g_cpu.flag_m, 0) << what;
  }
  // Only the byte dp $5C is the kind: each of its bits 2-7 alone (the
  // table words past the four kinds the test's own, each a block table of
  // its own), and every bit of dp $5D over kind 1.
  for (int b = 1; b < 8; b++) {
    const uint16_t kind = b == 1 ? 0xFE01 : (uint16_t)(1 << b);
    const uint16_t table = (uint16_t)(0xD000 + 0x40 * b);
    boot([&](Bank0dImage& img) {
      if (kind & 0xFC) img.put(0x0F8E91 + 2 * (kind & 0xFF), {(uint8_t)table, (uint8_t)(table >> 8)});
    });
    enter();
    frame_kind = 2;
    wide();
    set16(0x005C, kind);
    set16(0x00F1, 0);
    set16(0x00EB, 0x0040);
    set16(0x00EF, 0x0010);
    const Ram want = built([this] { blocks(); });
    returned(call(bank_0F_8F1D_M0X0));
    ram_is(want, "$8F1D kind " + std::to_string(kind));
    EXPECT_EQ(ram16(0x00D8), kind & 0xFC ? table : rom16(0x0F8E93)) << kind;
    EXPECT_EQ(g_cpu.X, kind & 0xFC ? 0x0042 : 0x0052) << kind;
  }
}

// A count with bit 15 set runs $8001 blocks before it turns negative.
TEST_F(MapBuild, CountFromBit15) {
  frame_kind = 2;
  wide();
  set16(0x005C, 0x0000);
  set16(0x00EB, 0x0000);
  set16(0x00F1, 0x8000);
  set16(0x00EF, 0x0010);
  const Ram want = built([this] { blocks(); });
  returned(call(bank_0F_8F1D_M0X0));
  ram_is(want, "$8F1D");
  EXPECT_EQ(ram16(0x00F1), 0xFFFF);
  EXPECT_EQ(g_cpu.X, (uint16_t)(0x0010 + 2 * 0x8001));
}

TEST_F(MapBuild, TableWordThenTheInterpreter) {
  for (uint16_t i : {0, 3}) {
    enter();
    frame_kind = 2;
    wide();
    set16(0x00EF, i);
    Ram want = ram_now();
    put16(want, g_cpu.D, rom16(0x0F8FC1 + 2 * i));
    returned(call(fn_0F_8FB5_M0X0));
    ram_is(want, "$8FB5");
    EXPECT_EQ(ram16(0x0000), rom16(0x0F8FC1 + 2 * i));
    EXPECT_EQ(g_cpu.A, rom16(0x0F8FC1 + 2 * i));
    EXPECT_EQ(g_cpu.X, 2 * i);
  }
}

TEST_F(MapBuild, ShortRoutines) {
  frame_kind = 2;
  wide();
  set16(0x00F1, 0x5AA5);
  g_cpu.A = 0x1234;
  Ram want = ram_now();
  want[0x0EDC] = 0xA5;
  returned(call(fn_0F_9096_M0X0));
  ram_is(want, "$9096");
  EXPECT_EQ(ram(0x0EDC), 0xA5);
  EXPECT_EQ(g_cpu.A, 0x12A5);
  EXPECT_EQ(g_cpu.flag_m, 0);
  for (uint16_t v : {0x0000, 0x7FFF, 0xFFFF}) {
    set16(0x0EC0, v);
    Ram model = ram_now();
    put16(model, 0x0EC0, (uint16_t)(v + 1));
    returned(call(fn_0F_9152_M0X0));
    ram_is(model, "$9152");
    EXPECT_EQ(ram16(0x0EC0), (uint16_t)(v + 1));
    EXPECT_EQ(g_cpu.flag_z, v == 0xFFFF);
    EXPECT_EQ(g_cpu.flag_n, v == 0x7FFF);
  }
}

// The selector handed to bank $04's HDMA set-up ($FF turns HDMA off and
// leaves $1203 at 0; others end with $1203 = $E0 or $F0).
TEST_F(MapBuild, HdmaEffectSelector) {
  struct Case {
    uint8_t v75f, d5c, f1;
    uint8_t sel;
  } cases[] = {{1, 0, 7, 1}, {1, 2, 2, 0xFF}, {1, 2, 1, 1}, {0, 0, 2, 0xFF}, {0, 2, 3, 3}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    wide();
    g_cpu.DB = 0x00;
    ram(0x075F) = c.v75f;
    dp(0x5C) = c.d5c;
    dp(0xF1) = c.f1;
    ram(0x1203) = 0x77;
    ram(0x0ED1) = 0x00;
    const uint8_t d00 = dp(0x00);
    const Ram want = built(selector);
    returned(call(fn_0F_9156_M0X0));
    ram_is(want, "$9156");
    const std::string what = std::to_string(c.v75f) + "/" + std::to_string(c.d5c) + "/" + std::to_string(c.f1);
    EXPECT_EQ(ram(0x0ED1), c.sel == 1 ? 1 : 0) << what;
    EXPECT_EQ(ram(0x120A), 0x20) << what;
    EXPECT_EQ(ram(0x1203), c.sel == 0xFF ? 0x00 : c.sel == 2 ? 0xF0 : 0xE0) << what;
    EXPECT_EQ(dp(0x00), c.sel == 0xFF ? d00 : c.sel) << what << ": the selector bank $04 keeps";
    EXPECT_EQ(g_cpu.flag_m, 0) << what;
    EXPECT_EQ(g_cpu.flag_x, 0) << what;
  }
}

class Tilemap : public MapBuild {
 protected:
  // Entered with the caller's data bank $7E above the long return.
  void run(uint16_t area) {
    frame_kind = 3;
    wide();
    set16(0x00DB, area);
    ram(0x0F35) = 0x5A;
    const Ram want = built([this] { tiles(); });
    pushed_frame({0x7E});
    returned(fn_0F_91CF_M0X0(&g_cpu));
    ram_is(want, "$91CF");
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(dp(0xDB), 0x5A);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  // $91CF's steps (DB $0F, then the pulled $7E).
  void tiles() const {
    const uint32_t defs = definitions(dp16(0xDB));
    set_dp16(0x00, (uint16_t)defs);
    set_dp16(0x02, 0x000F);
    uint32_t x = 0;
    for (uint32_t y = 0; y != 0x1200;) {
      set_dp16(0xE4, (uint16_t)x);
      const uint16_t w = (uint16_t)(g_ram[0xD000 + y] | g_ram[0xD001 + y] << 8);
      if (w == 0xFFFF) break;
      const uint32_t d = defs + 8u * (w & 0xFF);
      // A definition past $0F:FFFF reads bank $10's low work RAM.
      for (uint32_t k = 0; k < 8; k++) g_ram[0x2000 + x + (k & 3) + (k >> 2) * 0x40] = bus8(d + k);
      if (!(++y & 0x0F)) x += 0x40;
      x += 4;
    }
    dp(0xDB) = ram(0x0F35);
  }
  static uint16_t tile(uint32_t x) { return (uint16_t)(g_ram[0x2000 + x] | g_ram[0x2001 + x] << 8); }
  uint32_t definitions(uint16_t area) const {
    const uint16_t i = rom16(0x0F923C + 2 * area);
    return 0x0F0000 + rom16(0x0F92CC + 2 * i);
  }
};

TEST_F(Tilemap, FromTheByteMap) {
  const uint8_t map[] = {0x01, 0x02, 0xFF, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x05, 0xFF, 0xFF};
  std::memcpy(&g_ram[0xD000], map, sizeof map);
  const Ram before = ram_now();
  run(2);
  const uint32_t defs = definitions(2);
  uint32_t x = 0;
  for (uint32_t y = 0; y + 2 < sizeof map; y++) {
    const uint32_t d = defs + 8u * map[y];
    const auto word = [this](uint32_t a) { return (uint16_t)(bus8(a) | bus8(a + 1) << 8); };
    EXPECT_EQ(tile(x), word(d)) << y;
    EXPECT_EQ(tile(x + 2), word(d + 2)) << y;
    EXPECT_EQ(tile(x + 0x40), word(d + 4)) << y;
    EXPECT_EQ(tile(x + 0x42), word(d + 6)) << y;
    x += 4;
    if ((y + 1) % 16 == 0) x += 0x40;
  }
  EXPECT_EQ(tile(x), w16(before, 0x2000 + x)) << "the $FFFF word ends it";
  EXPECT_EQ(ram16(0x0002), 0x000F);
}

TEST_F(Tilemap, EndsAtOnceOrAfter4608Bytes) {
  g_ram[0xD000] = g_ram[0xD001] = 0xFF;
  const uint16_t first = tile(0);
  run(1);
  EXPECT_EQ(tile(0), first);
  enter();
  for (uint32_t y = 0; y < 0x1300; y++) g_ram[0xD000 + y] = 0x01;
  const uint16_t past = tile(288 * 0x80);
  run(0);
  const uint16_t w = rom16(definitions(0) + 8);
  ASSERT_NE(w, 0);
  // 288 pairs of tile rows, $80 bytes each: the last block's bottom right
  // word is the last one written.
  EXPECT_EQ(tile(287 * 0x80 + 0x3C + 0x42), rom16(definitions(0) + 8 + 6));
  EXPECT_EQ(tile(288 * 0x80), past);
  EXPECT_EQ(ram16(0x00E4), 287 * 0x80 + 0x3C);
}

}  // namespace
