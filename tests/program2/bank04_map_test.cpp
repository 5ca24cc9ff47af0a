// Bank $04's map routines on the machine: the column streamer, the scene
// build (palettes, starting offset, metatile map, first columns) and the
// tile-map column set-up.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_04_8B49_M1X1(CpuState* cpu);
uint32_t fn_04_8B4E_M1X1(CpuState* cpu);
uint32_t fn_04_8B72_M1X1(CpuState* cpu);
uint32_t fn_04_8B87_M1X1(CpuState* cpu);
uint32_t fn_04_8BA4_M0X0(CpuState* cpu);
uint32_t fn_04_8C77_M1X1(CpuState* cpu);
uint32_t bank_04_8C28_M1X1(CpuState* cpu);
uint32_t fn_04_8C85_M1X1(CpuState* cpu);
uint32_t fn_04_95E2_M1X1(CpuState* cpu);
uint32_t fn_04_960A_M1X1(CpuState* cpu);
uint32_t fn_04_96CF_M0X0(CpuState* cpu);
uint32_t fn_04_96ED_M1X1(CpuState* cpu);
uint32_t fn_04_973C_M1X1(CpuState* cpu);
uint32_t fn_04_9743_M1X1(CpuState* cpu);
uint32_t bank_04_9724_M0X0(CpuState* cpu);
uint32_t fn_04_9B35_M1X1(CpuState* cpu);
uint32_t fn_04_9B96_M1X1(CpuState* cpu);
uint32_t fn_04_88BF_M1X1(CpuState* cpu);
uint32_t fn_04_9A88_M1X1(CpuState* cpu);
uint32_t fn_04_92E7(CpuState* cpu);
uint32_t fn_04_94EA(CpuState* cpu);
uint32_t fn_04_956B(CpuState* cpu);

namespace {

// Metatile n of the table at $04:BD09: left top/bottom, right top/bottom.
uint16_t tile(uint8_t n, int k) { return (uint16_t)(0x1000 + n * 4 + k); }

void metatiles(Prog2Image& img) {
  for (int n = 0; n < 64; n++)
    for (int k = 0; k < 4; k++) img.word(0x04BD09 + 8 * n + 2 * k, tile((uint8_t)n, k));
}

class Map : public Prog2 {
 protected:
  void SetUp() override { boot(metatiles); }
  static uint16_t far16(uint32_t a) { return ram16(a - 0x7E0000); }
  static void set_far16(uint32_t a, uint16_t v) { set16(a - 0x7E0000, v); }
  // The column address pair: high byte in dp $F3, low byte in $F4 (D = 0).
  static void pair(uint8_t hi, uint8_t lo) {
    ram(0xF3) = hi;
    ram(0xF4) = lo;
  }
  static uint16_t pair() { return (uint16_t)(ram(0xF3) << 8 | ram(0xF4)); }
  // A JSL from bank $03 code with registers that must come back.
  uint32_t column(TrovikEntryFn fn) {
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    return call(fn, 3);
  }

  void full_column(Ram& m) const { callee_model::map_full_column(m, image_); }
  static void pair_column(Ram& m) { callee_model::map_pair_column(m); }
  static void column_address(Ram& m) { callee_model::map_column_address(m); }
  static void view_column(Ram& m) { callee_model::map_view_column(m); }
  void column_call(Ram& m, bool asked) const { callee_model::map_column_call(m, image_, asked); }
};

// One map column: both records, the terminator, the next index and pair.
TEST_F(Map, ColumnRecordsAndTheIndexWrapAtTheMapEnd) {
  struct Case {
    uint16_t index, next;
  } cases[] = {{0x0005, 0x0006}, {0x000F, 0x00E0}, {0x00EF, 0x01C0}, {0x0A7F, 0x0000}, {0x0A80, 0x0000},
               // The last columns of screens 3, 5 and 10: the screen's bits 9, 10
               // and 11 are no part of the column.
               {0x02AF, 0x0380}, {0x046F, 0x0540}, {0x08CF, 0x09A0},
               // Off a screen's start: the bits above the column stay, bit 4
               // too.
               {0x001F, 0x00F0}, {0x013F, 0x0210}};
  for (const Case& c : cases) {
    SetUp();
    for (int r = 0; r < 14; r++) ram(0x13000 + c.index + 16 * r) = (uint8_t)(r + 1);
    set16(0x0ED9, c.index);
    ram(0x5C) = 1;
    pair(0x58, 0x9E);
    set_far16(0x7F2000, 0x0010);
    ram(0x0ED6) = 0xFF;
    returned(column(fn_04_8B49_M1X1));
    Ram want = at_call();
    column_call(want, false);
    ram_is(want, "index " + std::to_string(c.index));
    EXPECT_EQ(ram16(0x0ED9), c.next) << std::hex << c.index;
    EXPECT_EQ(far16(0x7F2012), 0x589E);
    EXPECT_EQ(far16(0x7F204C), 0x589F);
    for (int i = 0; i < 28; i++) {
      uint8_t n = (uint8_t)(i / 2 + 1);
      EXPECT_EQ(far16(0x7F2014 + 2 * i), tile(n, i & 1)) << std::hex << c.index << " " << i;
      EXPECT_EQ(far16(0x7F204E + 2 * i), tile(n, 2 + (i & 1))) << std::hex << c.index << " " << i;
    }
    EXPECT_EQ(far16(0x7F2086), 0xFFFF);
    EXPECT_EQ(far16(0x7F2000), 0x0084);
    EXPECT_EQ(pair(), 0x58A0) << "two columns on, not wrapped at the screen edge";
    EXPECT_EQ(ram(0x0ED4), 1);
    EXPECT_EQ(ram(0x0EDE), 1);
    EXPECT_EQ(ram(0x0ED6), 0x80);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_TRUE(writes().empty()) << "no hardware register";
  }
}

TEST_F(Map, ModeZeroQueuesOneTileEachAndOtherModesNothing) {
  struct Case {
    uint8_t mode, lo;
    uint16_t tiles[2];
  } cases[] = {{0, 0x80, {0x2C2E, 0x2C2F}}, {0, 0x82, {0x2C2C, 0x2C2D}}, {2, 0x80, {}}, {0xFF, 0x80, {}}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x5C) = c.mode;
    pair(0x58, c.lo);
    set16(0x1A00, 0x0006);
    set16(0x0ED9, 0x0123);
    ram(0x0ED6) = 0xFF;
    returned(column(fn_04_8B49_M1X1));
    Ram model = at_call();
    column_call(model, false);
    ram_is(model, "mode " + std::to_string(c.mode));
    const Ram& was = at_call();
    EXPECT_EQ(ram(0x0ED6), 0x80) << (int)c.mode;
    EXPECT_EQ(ram16(0x0ED9), 0x0123);
    EXPECT_EQ(ram(0x0ED4), was[0x0ED4]);
    if (c.mode != 0) {
      EXPECT_EQ(ram16(0x1A00), 0x0006);
      EXPECT_EQ(pair(), 0x5800 | c.lo);
      EXPECT_EQ(ram(0x0EDE), was[0x0EDE]);
      EXPECT_EQ(ram(0x0773), was[0x0773]);
      continue;
    }
    const uint8_t want[18] = {0x58, c.lo, 0x00, 0x01, (uint8_t)c.tiles[0], (uint8_t)(c.tiles[0] >> 8),
                              0x58, (uint8_t)(c.lo + 1), 0x00, 0x01, (uint8_t)c.tiles[1], (uint8_t)(c.tiles[1] >> 8),
                              0xFF, 0xFF};
    for (int i = 0; i < 14; i++) EXPECT_EQ(ram(0x1A08 + i), want[i]) << std::hex << (int)c.lo << " " << i;
    EXPECT_EQ(ram16(0x1A00), 0x0012);
    EXPECT_EQ(pair(), 0x5802 + c.lo);
    EXPECT_EQ(ram(0x0773), 6);
    EXPECT_EQ(ram(0x0EDE), 1);
  }
}

// Mode 0's column pair on its own: the pair word W at the fill offset of
// the second buffer, W + $0100 as the next column, control word $0100
// each, the tiles by bit 9 of W + $0200 (stored back in the pair), the end
// mark and the offset 12 on; no carry from the low byte into the high.
TEST_F(Map, ModeZeroPairOnItsOwn) {
  struct Case {
    uint8_t hi, lo;
    uint8_t second_lo, pair_lo;
    uint16_t tiles[2];
  } cases[] = {{0x58, 0x80, 0x81, 0x82, {0x2C2E, 0x2C2F}},
               {0x58, 0x82, 0x83, 0x84, {0x2C2C, 0x2C2D}},
               {0x5C, 0x9D, 0x9E, 0x9F, {0x2C2E, 0x2C2F}},
               {0x58, 0xFF, 0x00, 0x01, {0x2C2C, 0x2C2D}},
               // Every bit of the word but bit 9 set: only bit 9 picks the tiles.
               {0xA7, 0xFB, 0xFC, 0xFD, {0x2C2C, 0x2C2D}}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      pair(c.hi, c.lo);
      set16(0x1A00, 0x0020);
      returned(call(bank_04_8C28_M1X1));
      Ram model = at_call();
      pair_column(model);
      ram_is(model, "pair " + std::to_string(c.hi) + " " + std::to_string(c.lo));
      const uint8_t want[14] = {
          c.hi, c.lo,        0x00, 0x01, (uint8_t)c.tiles[0], (uint8_t)(c.tiles[0] >> 8),
          c.hi, c.second_lo, 0x00, 0x01, (uint8_t)c.tiles[1], (uint8_t)(c.tiles[1] >> 8),
          0xFF, 0xFF};
      for (int i = 0; i < 14; i++) EXPECT_EQ(ram(0x1A22 + i), want[i]) << std::hex << (int)c.lo << " " << i;
      EXPECT_EQ(ram16(0x1A00), 0x002C);
      EXPECT_EQ(pair(), (uint16_t)(c.hi << 8 | c.pair_lo));
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, 1);
    }
  });
}

// The entries the column's bodies carry: the mode test $8B72 (reached after
// DB, X and Y are pushed) and the row loop $8BA4. Stopped there, each
// finishes the call as the uninterrupted run does.
// One map column as the description builds it, into the work-RAM model m
// (direct page at 0): the two record headers (not for the loop entry), the
// rows from `from` on read through the map index in dp $00 and the
// column-buffer offset fill + 4 * from, the end mark, the fill offset, the
// next map column index and the pair two columns on.
void model_column(std::vector<uint8_t>& m, int from, bool headers) {
  auto w16 = [&](uint32_t a) { return (uint16_t)(m[a] | m[a + 1] << 8); };
  auto p16 = [&](uint32_t a, uint16_t v) {
    m[a] = (uint8_t)v;
    m[a + 1] = (uint8_t)(v >> 8);
  };
  const uint16_t fill = w16(0x12000);
  const uint16_t address = (uint16_t)(m[0xF3] << 8 | m[0xF4]);
  if (headers) {
    p16(0x12002 + fill, address);
    p16(0x1203C + fill, (uint16_t)(address + 1));
  }
  uint16_t index = w16(0x0000);
  uint32_t x = fill + 4u * (uint32_t)from;
  for (int r = from; r < 14; r++) {
    const uint8_t n = m[0x13000 + index];
    p16(0x12004 + x, tile(n, 0));
    p16(0x12006 + x, tile(n, 1));
    p16(0x1203E + x, tile(n, 2));
    p16(0x12040 + x, tile(n, 3));
    x += 4;
    index = (uint16_t)(index + 0x10);
  }
  p16(0x0000, index);
  p16(0x00F7, 0);
  p16(0x12076 + fill, 0xFFFF);
  p16(0x12000, (uint16_t)(fill + 0x74));
  uint16_t column = w16(0x0ED9);
  column = ((column + 1) & 0x000F) ? (uint16_t)(column + 1) : (uint16_t)((column & 0xFFF0) + 0x00E0);
  if (column >= 0x0A80) column = 0;
  p16(0x0ED9, column);
  m[0xF4] = (uint8_t)(m[0xF4] + 2);
}

// The three inner entries of the column code, each entered by its own row
// with the data bank $04 its callers run with: $8B72 with the column mode
// in A and the caller's data bank, X and Y pushed (mode 1 draws the column
// and sets both flags, any other mode only pulls them back); $8B87 draws
// one whole column; $8BA4, with 16-bit registers, goes on from the row its
// offset, map index and count say. Work RAM whole against the model.
TEST_F(Map, InnerEntriesOnTheirOwn) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t mode;  // A for $8B72
    int from;      // first row for $8BA4
    uint16_t index;
    bool draws, flags;
  } cases[] = {
      {"$8B72, mode 1", fn_04_8B72_M1X1, 1, 0, 0x0005, true, true},
      {"$8B72, mode 0", fn_04_8B72_M1X1, 0, 0, 0x0005, false, false},
      {"$8B72, mode 2", fn_04_8B72_M1X1, 2, 0, 0x0005, false, false},
      {"$8B87", fn_04_8B87_M1X1, 0, 0, 0x000F, true, false},
      {"$8B87 at the map end", fn_04_8B87_M1X1, 0, 0, 0x0A7F, true, false},
      {"$8BA4 from row 5", fn_04_8BA4_M0X0, 0, 5, 0x00EF, true, false},
      {"$8BA4, last row", fn_04_8BA4_M0X0, 0, 13, 0x0A80, true, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      for (int r = 0; r < 14; r++) ram(0x13000 + c.index + 16 * r) = (uint8_t)(3 * r + 7);
      set16(0x0ED9, c.index);
      pair(0x58, 0x9E);
      set_far16(0x7F2000, 0x0022);
      set16(0x0000, 0x1111);
      g_cpu.DB = 0x04;
      g_cpu.PB = 0x04;
      if (c.fn == fn_04_8BA4_M0X0) {
        set16(0x0000, (uint16_t)(c.index + 0x10 * c.from));
        set16(0x00F7, (uint16_t)(14 - c.from));
      }
      std::vector<uint8_t> want = ram_now();
      if (c.draws) {
        if (c.fn != fn_04_8BA4_M0X0) {  // the whole column starts at the map column index
          want[0x0000] = (uint8_t)c.index;
          want[0x0001] = (uint8_t)(c.index >> 8);
        }
        model_column(want, c.from, c.fn != fn_04_8BA4_M0X0);
      }
      if (c.flags) want[0x0ED4] = want[0x0EDE] = 1;
      uint32_t r;
      if (c.fn == fn_04_8B72_M1X1) {
        prog2_pushed_frame({0x7E, 0x12, 0x34});
        g_cpu.A = c.mode;
        r = c.fn(&g_cpu);
      } else if (c.fn == fn_04_8BA4_M0X0) {
        g_cpu.flag_m = g_cpu.flag_x = 0;
        g_cpu.X = (uint16_t)(0x0022 + 4 * c.from);
        r = call(c.fn);
      } else {
        r = call(c.fn);
      }
      returned(r, c.name);
      for (uint32_t a : work_ram_differs_from(want))
        ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $"
                      << (int)want[a];
      EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << c.name << ": 8-bit registers on return";
      if (c.fn == fn_04_8B72_M1X1) {
        EXPECT_EQ(g_cpu.DB, 0x7E) << c.name;
        EXPECT_EQ(g_cpu.X, 0x12) << c.name;
        EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
      } else {
        EXPECT_EQ(g_cpu.DB, 0x04) << c.name;
      }
      EXPECT_TRUE(writes().empty()) << c.name << ": no hardware register";
    }
  });
}

TEST_F(Map, CarriedEntriesResumeAsTheWholeColumn) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint32_t at;
    int kind, pushed;
  } pairs[] = {{fn_04_8B49_M1X1, fn_04_8B72_M1X1, 0x048B72, 3, 3},
               {fn_04_8B87_M1X1, fn_04_8BA4_M0X0, 0x048BA4, 2, 0}};
  for (const Pair& p : pairs) {
    SetUp();
    for (int r = 0; r < 14; r++) ram(0x13000 + 0x0123 + 16 * r) = (uint8_t)(r + 1);
    set16(0x0ED9, 0x0123);
    ram(0x5C) = 1;
    pair(0x58, 0x9E);
    set_far16(0x7F2000, 0x0010);
    ram(0x0ED6) = 0xFF;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    frame(p.kind);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at, p.pushed), 0) << std::hex << p.at;
  }
}

TEST_F(Map, ColumnAfterTheScreenEdgeOnlyWhenAsked) {
  ram(0x5C) = 1;
  set16(0x0EEE, 0x00E0);
  ram(0x0ED6) = 0xFF;
  ram(0x0EDC) = 0;
  set16(0x0ED9, 0x0000);        // the map column index
  set_far16(0x7F2000, 0x0000);  // the column buffer empty
  returned(column(fn_04_8B4E_M1X1));
  ram_is(at_call(), "$0EDC zero: nothing at all");
  EXPECT_EQ(g_cpu.DB, 0x03);
  ram(0x0EDC) = 1;
  returned(column(fn_04_8B4E_M1X1));
  Ram want = at_call();
  column_call(want, true);
  ram_is(want, "asked");
  EXPECT_EQ(far16(0x7F2002), 0x5880) << "$00E0 + 288 pixels: column 0 of the even screen";
  EXPECT_EQ(far16(0x7F203C), 0x5881);
  EXPECT_EQ(pair(), 0x5882);
  EXPECT_EQ(ram(0x0ED6), 0x80);
}

TEST_F(Map, PixelPositionToColumnAddress) {
  struct Case {
    uint16_t position, address;
  } cases[] = {{0x01F8, 0x5C9F}, {0x0000, 0x5880}, {0x0107, 0x5C80}, {0x02FF, 0x589F},
               // Only bit 0 of the high byte picks the screen.
               {0xC2F8, 0x589F}, {0x3D07, 0x5C80}, {0x04F8, 0x589F}, {0x08F8, 0x589F},
               {0x10F8, 0x589F}, {0x20F8, 0x589F}};
  both_carries([&] {
    for (const Case& c : cases) {
      pair((uint8_t)(c.position >> 8), (uint8_t)c.position);
      returned(call(fn_04_8C85_M1X1));
      ram_is({{0xF3, (uint8_t)(c.address >> 8)}, {0xF4, (uint8_t)c.address}},
             "position " + std::to_string(c.position));
    }
    for (const Case& c : {Case{0x00E0, 0x5880}, Case{0x0100, 0x5884}, Case{0x01F0, 0x5C82}}) {
      set16(0x0EEE, c.position);
      returned(call(fn_04_8C77_M1X1));
      ram_is({{0xF3, (uint8_t)(c.address >> 8)}, {0xF4, (uint8_t)c.address}},
             "view " + std::to_string(c.position));
    }
  });
}

// ---- the scene build ----

// Palette number of slot k of scene s; colour c of palette p.
uint8_t palette_of(int s, int k) { return (uint8_t)((s * 3 + k) & 31); }
uint16_t colour(int p, int c) { return (uint16_t)(0x0400 + p * 16 + c); }

void scene_tables(Prog2Image& img) {
  metatiles(img);
  for (int s = 0; s < 34; s++)
    for (int k = 0; k < 16; k++) img.put(0x0497CD + 16 * s + k, {palette_of(s, k)});
  for (int p = 0; p < 32; p++) {
    img.word(0x04AE3F + 2 * p, (uint16_t)(32 * p));
    for (int c = 0; c < 16; c++) img.word(0x04AEC3 + 32 * p + 2 * c, colour(p, c));
  }
  for (int c = 0; c < 16; c++) img.word(0x049679 + 2 * c, (uint16_t)(0x7000 + c));
  img.word(0x04B683, 0xFFFF);  // an empty placement list: the map stays all zero
}

class Scene : public Map {
 protected:
  void SetUp() override { start(scene_tables); }
  void start(const std::function<void(Prog2Image&)>& tables) {
    boot(tables);
    // Scene 0 chosen afresh at position 0 of stage 0, no built-in palette,
    // no columns asked for.
    for (uint16_t a : {0x0E65, 0x00DB, 0x02F8, 0x0753, 0x0042, 0x0043, 0x075F, 0x0EDC}) ram(a) = 0;
    set_far16(0x7F2000, 0x0000);  // the column buffer empty
  }
  // The chain from its start, as $04:9483 calls it with the data bank $04.
  void build() {
    g_cpu.DB = 0x04;
    g_cpu.PB = 0x04;
    returned(call(fn_04_95E2_M1X1));
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
  static void choose_scene(Ram& m) { callee_model::scene_choose(m); }
  void palettes_and_start(Ram& m) const { callee_model::scene_palettes_and_start(m, image_); }
  static void map_offset(Ram& m) { callee_model::scene_map_offset(m); }
  void build_map(Ram& m) const { callee_model::scene_build_map(m, image_); }
  void column_half(Ram& m) const { callee_model::scene_column_half(m, image_); }
  void scene_build(Ram& m) const { callee_model::scene_build(m, image_); }
  static bool has_palettes_of(int scene) {
    for (int k = 0; k < 15; k++)
      for (int c = 0; c < 16; c++)
        if (ram16(0x1000 + 32 * k + 2 * c) != colour(palette_of(scene, k), c)) return false;
    return true;
  }
};

TEST_F(Scene, SceneTwelveAlternatesWithTwentyFiveOrOne) {
  struct Case {
    uint8_t e75f, other;
  } cases[] = {{3, 25}, {0, 25}, {5, 1}};
  for (const Case& c : cases) {
    SetUp();
    ram(0xDB) = 12;
    ram(0x075F) = c.e75f;
    ram(0x073C) = 5;
    const uint8_t scenes[3] = {c.other, 12, c.other};
    for (int call = 0; call < 3; call++) {
      ram(0x1200) = 0;
      build();
      Ram want = at_call();
      scene_build(want);
      ram_is(want, "call " + std::to_string(call));
      EXPECT_EQ(ram(0xDB), scenes[call]) << (int)c.e75f << " call " << call;
      EXPECT_EQ(ram(0x0E65), call == 1 ? 0 : 12);
      EXPECT_TRUE(has_palettes_of(scenes[call])) << (int)c.e75f << " call " << call;
      EXPECT_EQ(ram(0x1200), 1);
      EXPECT_EQ(ram(0x073C), 6 + call) << "the next state, with no column drawn";
    }
  }
  EXPECT_EQ(far16(0x7F2000), callee_model::w16(at_call(), 0x12000));
  EXPECT_EQ(ram16(0x11E0), callee_model::w16(at_call(), 0x11E0)) << "the sprite palette is left alone";
}

// The scene number is the byte at dp $DB and each palette number a byte of
// the list: scene $60 (bits 5 and 6 set) reads its list at $04:9DCD, whose
// numbers have bits 5-7 set; the bytes above them are no part of them.
TEST_F(Scene, SceneNumberAndPaletteNumbersAreBytes) {
  struct Case {
    uint8_t scene, above;  // dp $DB, dp $DC
    uint8_t high = 0xE0;   // the high bits of the list's numbers at $04:9DCD
  } cases[] = {{0x60, 0xFF}, {0x1F, 0x00}, {0x60, 0x00, 0x20}, {0x60, 0x00, 0x40}, {0x60, 0x00, 0x80}};
  for (const Case& c : cases) {
    start([&](Prog2Image& img) {
      scene_tables(img);
      for (int k = 0; k < 16; k++) img.put(0x049DCD + k, {(uint8_t)(c.high + k)});
    });
    ram(0xDB) = c.scene;
    ram(0xDC) = c.above;
    build();
    Ram want = at_call();
    scene_build(want);
    ram_is(want, "scene " + std::to_string(c.scene));
    if (c.scene < 34) {
      EXPECT_TRUE(has_palettes_of(c.scene)) << (int)c.scene;
    } else {
      EXPECT_FALSE(has_palettes_of(c.scene & 0x3F)) << "bit 6 belongs to the number";
      for (int k = 0; k < 15; k++) {
        const uint16_t offset = callee_model::rom16(image_, 0x04AE3F + 2 * (c.high + k));
        EXPECT_EQ(ram16(0x1000 + 32 * k), callee_model::rom16(image_, 0x04AEC3 + offset))
            << "palette " << c.high + k << ", its offset from the table's word " << c.high + k;
      }
    }
    EXPECT_EQ(ram(0xDC), c.above);
  }
}

TEST_F(Scene, StartingMapOffsetFromThePositionAndTheSelection) {
  struct Case {
    uint16_t position;  // direct page $42
    uint8_t e75f;
    uint16_t view, index;  // $0EEE and $0ED9 after
    int e760 = -1;         // the byte above $075F, when set
  } cases[] = {
      {0x0C80, 2, 0x0320, 0x0622}, {0x0C80, 6, 0x0320, 0x02A2}, {0x2FFC, 0, 0x0BFF, 0x09AF},
      {0x3014, 6, 0x0C05, 0x0000}, {0x2BFC, 1, 0x0AFF, 0x0000},  // twelve screens and more start at 0
      // $075F is a byte: the one above it adds nothing; bits 4 and 6 make
      // twice it 12 or more.
      {0x0C80, 2, 0x0320, 0x0622, 0xFF},    {0x0C80, 0x41, 0x0320, 0x02A2, 0x00},
      {0x0C80, 0x11, 0x0320, 0x02A2, 0xED},
      // Bits 3, 5 and 7 beside bit 1 each make it 12 or more.
      {0x0C80, 0x0A, 0x0320, 0x02A2}, {0x0C80, 0x22, 0x0320, 0x02A2}, {0x0C80, 0x82, 0x0320, 0x02A2},
      // Views of 16 and 32 screens: every bit of the view's high byte counts.
      {0x4040, 0, 0x1010, 0x0000}, {0x8040, 0, 0x2010, 0x0000},
  };
  for (const Case& c : cases) {
    SetUp();
    set16(0x42, c.position);
    ram(0x075F) = c.e75f;
    if (c.e760 >= 0) ram(0x0760) = (uint8_t)c.e760;
    build();
    Ram want = at_call();
    scene_build(want);
    ram_is(want, "position " + std::to_string(c.position));
    EXPECT_EQ(ram16(0x0EEE), c.view) << std::hex << c.position;
    EXPECT_EQ(ram16(0x0ED9), c.index) << std::hex << c.position << " " << (int)c.e75f;
  }
}

TEST_F(Scene, BuiltInPaletteOnlyWithBothCells) {
  // $02F8 and $0753 are bytes: the bytes above them ask for nothing.
  struct Case {
    uint8_t e2f8;
    int e2f9;  // -1: as the pattern left it
    uint8_t e753;
    int e754;
    bool built_in;
  } cases[] = {
      {0x00, -1, 0x00, -1, false}, {0x40, -1, 0x00, -1, false},   {0x00, -1, 0x01, -1, false},
      {0x40, -1, 0x01, -1, true},  {0xB8, 0x3B, 0xFE, 0xB4, true}, {0x00, 0xFF, 0x01, 0x00, false},
      {0x47, 0x00, 0x00, 0xFF, false},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Any one bit of either byte counts as set.
  for (int b = 0; b < 8; b++) {
    all.push_back({(uint8_t)(1 << b), 0x00, 0x01, 0x00, true});
    all.push_back({0x40, 0x00, (uint8_t)(1 << b), 0x00, true});
  }
  for (const Case& k : all) {
    SetUp();
    ram(0xDB) = 2;
    ram(0x02F8) = k.e2f8;
    if (k.e2f9 >= 0) ram(0x02F9) = (uint8_t)k.e2f9;
    ram(0x0753) = k.e753;
    if (k.e754 >= 0) ram(0x0754) = (uint8_t)k.e754;
    build();
    Ram want = at_call();
    scene_build(want);
    const std::string what = "cells " + std::to_string(k.e2f8) + " " + std::to_string(k.e753);
    ram_is(want, what);
    for (int c = 0; c < 16; c++)
      EXPECT_EQ(ram16(0x10E0 + 2 * c), k.built_in ? 0x7000 + c : colour(palette_of(2, 7), c))
          << what << " " << c;
    EXPECT_EQ(ram16(0x10C0), colour(palette_of(2, 6), 0));
  }
}

// The placement list: a filled column from row 5, one cell, a next-screen
// entry, a filled column from row 14 (it wraps through the 256-byte window
// to row 13) and $7FFF (next screen, cell $FF, value $3F, filled).
TEST_F(Scene, PlacementListDecode) {
  both_carries_afresh([&] {
    boot([](Prog2Image& img) {
      scene_tables(img);
      const uint16_t list[] = {0x4155, 0x0203, 0x8312, 0xC7E5, 0x7FFF, 0xFFFF};
      for (int i = 0; i < 6; i++) img.word(0x04B683 + 2 * i, list[i]);
    });
    std::memset(&g_ram[0x13000], 0xAA, 0xC00);
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    returned(call(fn_04_973C_M1X1));
    Ram model = at_call();
    build_map(model);
    ram_is(model, "the placement list");
    std::vector<uint8_t> want(0xB00, 0);
    for (int r = 5; r < 14; r++) want[0x05 + 16 * r] = 1;
    want[0x03] = 2;
    want[0xE0 + 0x12] = 3;
    for (int y = 0xE5;; y = (y + 0x10) & 0xFF) {
      want[0x1C0 + y] = 7;
      if ((y & 0xF0) == 0xD0) break;
    }
    for (int y = 0xFF;; y = (y + 0x10) & 0xFF) {
      want[0x2A0 + y] = 0x3F;
      if ((y & 0xF0) == 0xD0) break;
    }
    for (int i = 0; i < 0xB00; i++) ASSERT_EQ(ram(0x13000 + i), want[i]) << std::hex << i;
    EXPECT_EQ(ram(0x13B00), 0xAA) << "the clear ends at $7F:3AFF";
    EXPECT_EQ(g_cpu.DB, 0x03);
  });
}

TEST_F(Scene, ClearLoopEnteredWithItsOwnCount) {
  both_carries_afresh([&] {
    std::memset(&g_ram[0x13000], 0xAA, 0xB00);
    frame(2);
    uint16_t s = g_cpu.S;
    kit_push8(&g_cpu, 0x03);  // the caller's data bank, as $04:973C pushes it
    cpu_tailcall_inherit_return_context(s, 2);
    g_cpu.DB = 0x7F;
    g_cpu.PB = 0x04;
    g_cpu.X = 0x10;
    note_ram();
    returned(fn_04_9743_M1X1(&g_cpu));
    // Offsets $01-$10 of each page cleared, then the (empty) list as step 3 on.
    Ram model = at_call();
    for (uint32_t page = 0; page < 11; page++)
      for (uint32_t i = 1; i <= 0x10; i++) model[0x13000 + 256 * page + i] = 0;
    model[0xF5] = 0x7F;
    model[0xF6] = 0;
    put16(model, 0xF3, 0x3000);
    put16(model, 0xF8, 0);
    ram_is(model, "the short clear");
    for (int page = 0; page < 11; page++)
      for (int i = 0; i < 0x100; i++)
        ASSERT_EQ(ram(0x13000 + 256 * page + i), (i >= 1 && i <= 0x10) ? 0 : 0xAA) << page << " " << i;
    EXPECT_EQ(g_cpu.DB, 0x03);
  });
}

TEST_F(Scene, FirstNineteenColumnsFromTheView) {
  set16(0x42, 0x07E0);  // view $01F8: the last column of the odd screen
  ram(0x075F) = 6;
  ram(0x0EDC) = 1;
  ram(0x5C) = 1;
  ram(0x073C) = 7;
  build();
  Ram model = at_call();
  scene_build(model);
  ram_is(model, "the first columns");
  // The odd screen's last column, the even screen's columns 0-15 on row 4,
  // then the odd screen's first two.
  std::vector<uint16_t> want = {0x5C9F};
  for (uint16_t a = 0x5880; a < 0x58A0; a += 2) want.push_back(a);
  want.push_back(0x5C80);
  want.push_back(0x5C82);
  ASSERT_EQ(want.size(), 19u);
  for (size_t k = 0; k < want.size(); k++) {
    EXPECT_EQ(far16(0x7F2002 + 0x74 * (uint32_t)k), want[k]) << k;
    EXPECT_EQ(far16(0x7F203C + 0x74 * (uint32_t)k), want[k] + 1) << k;
  }
  EXPECT_EQ(far16(0x7F2002 + 0x74 * 19), 0xFFFF);
  EXPECT_EQ(far16(0x7F2000), 19 * 0x74);
  EXPECT_EQ(ram16(0x0ED9), 0x02A2) << "from $00EF: screen 1, 2 and 3";
  EXPECT_EQ(pair(), 0x5C84);
  EXPECT_EQ(ram(0xF5), 0);
  EXPECT_EQ(ram(0x0ED4), 1);
  EXPECT_EQ(ram(0x1200), 1);
  EXPECT_EQ(ram(0x073C), 8);
}

// The column half $96ED on its own: without $0EDC no column, with it the
// nineteen columns from the view $0EEE-$0EEF; either way $1200 = 1 and the
// state byte on, and the map itself (built before $96ED) untouched.
TEST_F(Scene, ColumnHalfOnItsOwn) {
  for (uint8_t edc : {0, 1}) {
    SetUp();
    set16(0x0EEE, 0x01F8);
    set16(0x0ED9, 0x00EF);
    ram(0x0EDC) = edc;
    ram(0x5C) = 1;
    ram(0x073C) = 7;
    ram(0x1200) = 0;
    pair(0x12, 0x34);
    ram(0x13005) = 0x77;
    set_far16(0x7F2000, 0x0000);
    g_cpu.DB = 0x04;
    g_cpu.PB = 0x04;
    returned(call(fn_04_96ED_M1X1));
    Ram model = at_call();
    column_half(model);
    ram_is(model, "$0EDC " + std::to_string(edc));
    EXPECT_EQ(ram(0x1200), 1) << (int)edc;
    EXPECT_EQ(ram(0x073C), 8) << (int)edc;
    EXPECT_EQ(ram(0x13005), 0x77) << (int)edc;
    if (!edc) {
      EXPECT_EQ(far16(0x7F2000), 0x0000);
      EXPECT_EQ(pair(), 0x1234);
      continue;
    }
    std::vector<uint16_t> want = {0x5C9F};
    for (uint16_t a = 0x5880; a < 0x58A0; a += 2) want.push_back(a);
    want.push_back(0x5C80);
    want.push_back(0x5C82);
    for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(far16(0x7F2002 + 0x74 * (uint32_t)k), want[k]) << k;
    EXPECT_EQ(far16(0x7F2000), 19 * 0x74);
    EXPECT_EQ(ram16(0x0ED9), 0x02A2);
    EXPECT_EQ(pair(), 0x5C84);
    EXPECT_EQ(ram(0xF5), 0);
  }
}

// The entries the scene build's bodies carry: $960A and $96CF in the chain
// from $95E2 (the first columns drawn too), and the clear loop $9743 in
// $973C, reached after the caller's data bank is pushed.
// $960A and $96CF entered by their own rows, with the data bank $04 of the
// chain. $960A's own steps by hand (the fifteen palettes of the scene in dp
// $DB, colours 112-127 built in when $02F8 and $0753 are both set, the
// loop's counters in dp $02, $04 and $06, $0EEE, the screen count added up
// into $0ED9, dp $F3 counted down to zero), then the chain goes on as $96CF
// entered with 16-bit registers does; $96CF's own step ($0ED9 plus the
// view's column, 0 from $0A80 on) by hand, then it goes on as $973C and
// $96ED do. Work RAM whole against each model.
TEST_F(Scene, PaletteAndMapEntriesOnTheirOwn) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t scene, e75f, builtin, edc;
    uint16_t position, index;  // dp $42 for $960A; $0EEE and $0ED9 for $96CF
  } cases[] = {
      {"$960A, scene 2, two screens added", fn_04_960A_M1X1, 2, 1, 0, 1, 0x0C80, 0},
      {"$960A, scene 9, built-in colours, no columns", fn_04_960A_M1X1, 9, 6, 1, 0, 0x07E0, 0},
      {"$960A, twelve screens", fn_04_960A_M1X1, 30, 0, 0, 1, 0x3014, 0},
      {"$96CF", fn_04_96CF_M0X0, 0, 0, 0, 1, 0x01F8, 0x00EF},
      {"$96CF at the map end", fn_04_96CF_M0X0, 0, 0, 0, 0, 0x0010, 0x0A7F},
      // Only bits 4-7 of the view give the column.
      {"$96CF, the view's other bits set", fn_04_96CF_M0X0, 0, 0, 0, 0, 0xC3A5, 0x0100},
      {"$96CF, the view's other bits clear", fn_04_96CF_M0X0, 0, 0, 0, 0, 0x3C5A, 0x0100},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      auto prepare = [&] {
        SetUp();
        ram(0xDB) = c.scene;
        ram(0x075F) = c.e75f;
        ram(0x02F8) = ram(0x0753) = c.builtin;
        ram(0x0EDC) = c.edc;
        ram(0x5C) = 1;
        ram(0x073C) = 3;
        for (int r = 0; r < 0x60; r++) ram(0x1000 + 5 * r) = 0x66;
        if (c.fn == fn_04_960A_M1X1) {
          set16(0x42, c.position);
        } else {
          set16(0x0EEE, c.position);
          set16(0x0ED9, c.index);
        }
        g_cpu.DB = 0x04;
        g_cpu.PB = 0x04;
      };
      prepare();
      if (c.fn == fn_04_960A_M1X1) {
        for (int k = 0; k < 15; k++)
          for (int n = 0; n < 16; n++) set16(0x1000 + 32 * k + 2 * n, colour(palette_of(c.scene, k), n));
        if (c.builtin)
          for (int n = 0; n < 16; n++) set16(0x10E0 + 2 * n, (uint16_t)(0x7000 + n));
        set16(0x06, (uint16_t)(16 * c.scene + 15));
        set16(0x02, 0x01E0);
        set16(0x04, 0xFFFF);
        const uint16_t view = (uint16_t)(c.position >> 2);
        set16(0x0EEE, view);
        const int screens = (view >> 8) + (2 * c.e75f < 12 ? 2 * c.e75f : 0);
        set16(0x0ED9, (uint16_t)(0xE0 * screens));
        set16(0xF3, 0);
        g_cpu.flag_m = g_cpu.flag_x = 0;
        returned(call(fn_04_96CF_M0X0), c.name);
      } else {
        const uint16_t sum = (uint16_t)(c.index + ((c.position >> 4) & 0x000F));
        set16(0x0ED9, sum >= 0x0A80 ? 0 : sum);
        returned(call(fn_04_973C_M1X1), c.name);
        returned(call(fn_04_96ED_M1X1), c.name);
      }
      const std::vector<uint8_t> want = ram_now();
      prepare();
      if (c.fn == fn_04_96CF_M0X0) g_cpu.flag_m = g_cpu.flag_x = 0;
      returned(call(c.fn), c.name);
      for (uint32_t a : work_ram_differs_from(want))
        ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $"
                      << (int)want[a];
      EXPECT_EQ(ram(0x1200), 1) << c.name;
      EXPECT_EQ(ram(0x073C), 4) << c.name;
      EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << c.name;
      EXPECT_EQ(g_cpu.DB, 0x04) << c.name;
    }
  });
}

TEST_F(Scene, CarriedEntriesResumeAsTheWholeBuild) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint32_t at;
    int pushed;
  } pairs[] = {{fn_04_95E2_M1X1, fn_04_960A_M1X1, 0x04960A, 0},
               {fn_04_95E2_M1X1, fn_04_96CF_M0X0, 0x0496CF, 0},
               {fn_04_973C_M1X1, fn_04_9743_M1X1, 0x049743, 1}};
  for (const Pair& p : pairs) {
    SetUp();
    set16(0x42, 0x07E0);
    ram(0x075F) = 6;
    ram(0x0EDC) = 1;
    ram(0x5C) = 1;
    ram(0x073C) = 7;
    set16(0x0EEE, 0xAAAA);
    g_cpu.DB = 0x04;
    g_cpu.PB = 0x04;
    frame(2);
    if (p.at != 0x0496CF) {
      EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at, p.pushed), 0) << std::hex << p.at;
      continue;
    }
    // $96CF comes after the fifteen palettes: from the last stop before the
    // view position is stored on.
    EXPECT_GT(prog2_resume_check_deep(p.outer, p.inner, p.at, [] { return ram16(0x0EEE) == 0xAAAA; }, 4000), 0);
  }
}

TEST_F(Scene, PaletteCopyFromBankFour) {
  boot([](Prog2Image& img) {
    for (int i = 0; i < 32; i++) img.word(0x04C010 + 2 * i, (uint16_t)(0x5000 + i));
  });
  set16(0x02, 0xC000);
  ram(0x1200) = 3;
  g_cpu.flag_m = g_cpu.flag_x = 0;
  g_cpu.X = 0x0040;
  g_cpu.Y = 0x0010;
  g_cpu.DB = 0x03;
  returned(call(bank_04_9724_M0X0));
  Ram want = at_call();
  for (uint16_t c = 0; c < 16; c++) put16(want, 0x1040 + 2 * c, (uint16_t)(0x5000 + c));
  put16(want, 0x00, 0);
  put16(want, 0x04, 0x0004);
  ram_is(want, "the palette copy");
  EXPECT_EQ(g_cpu.X, 0x0060);
  EXPECT_EQ(g_cpu.Y, 0x0030);
  EXPECT_EQ(ram16(0x00), 0);
  EXPECT_EQ(ram16(0x04), 0x0004);
  EXPECT_EQ(ram(0x1200), 3);
  EXPECT_EQ(g_cpu.flag_m, 0);
}

// ---- the tile-map column set-up ----

TEST_F(Map, ColumnCellsForThePositionItself) {
  struct Case {
    uint8_t efd, efe;
    uint8_t ef7, dp00, ef8, map;
  } cases[] = {{0xE7, 0x21, 0x38, 0x1C, 0x08, 0x14}, {0x10, 0x02, 0x04, 0x02, 0x10, 0x10},
               // Bit 3 of the position and every bit of the screen byte but bit 0
               // both ways.
               {0x18, 0xDC, 0x04, 0x02, 0xE0, 0x10}, {0x08, 0x23, 0x00, 0x00, 0x18, 0x14},
               {0x10, 0x20, 0x04, 0x02, 0x00, 0x10}};
  for (const Case& c : cases) {
    ram(0x0EFD) = c.efd;
    ram(0x0EFE) = c.efe;
    returned(call(fn_04_9B96_M1X1));
    ram_is({{0x0EF7, c.ef7}, {0x00, c.dp00}, {0x0EF8, c.ef8}, {0x01, c.map}}, "position " + std::to_string(c.efd));
    EXPECT_EQ(ram(0x0EF7), c.ef7);
    EXPECT_EQ(ram(0x00), c.dp00);
    EXPECT_EQ(ram(0x0EF8), c.ef8);
    EXPECT_EQ(ram(0x01), c.map);
    EXPECT_EQ(g_cpu.A & 0xFF, c.map) << "the map byte stays in A";
  }
}

// The look-ahead cells as $04:9BBC finds them: where its code has no
// translation the guest code there notes them; where it has, a deadline
// cuts the run at its entry.
void note_cells(Prog2Image& img) {
  img.put(0x049BBC, {0xAD, 0xF7, 0x0E, 0x8F, 0x50, 0x1F, 0x7E, 0xAD, 0xF8, 0x0E, 0x8F, 0x51, 0x1F, 0x7E,
                     0xA5, 0x00, 0x8F, 0x52, 0x1F, 0x7E, 0xA5, 0x01, 0x8F, 0x53, 0x1F, 0x7E, 0xA9, 0x01,
                     0x8F, 0x54, 0x1F, 0x7E, 0x60});
  img.own(0x1F50, 0x1F54);
}

TEST_F(Map, LookAheadCellsAndTheMapTurns) {
  struct Case {
    uint8_t efd, ba, efe, ef6;
    uint8_t ef7, dp00, map, ef8, ef6_after;
  } cases[] = {
      {0xE0, 0x00, 0x05, 0x00, 0x00, 0x00, 0x10, 0x38, 0x10},  // the sum wraps to column 0: the maps take turns
      {0xE0, 0x00, 0x05, 0x10, 0x00, 0x00, 0x14, 0x38, 0x00},
      {0x10, 0x03, 0x13, 0x00, 0x14, 0x0A, 0x10, 0x20, 0x00},  // class 3 looks twice as far
      {0x10, 0x00, 0x02, 0x10, 0x0C, 0x06, 0x14, 0x18, 0x10},
      // The position's low four bits and the screen byte's bits beside bit 0
      // and the low four decide nothing.
      {0x1C, 0x00, 0xA4, 0x00, 0x0C, 0x06, 0x14, 0x28, 0x00},
      {0x10, 0x00, 0x5B, 0x10, 0x0C, 0x06, 0x10, 0x60, 0x10},
      // A sum with bit 7 set; a screen byte with bits 3, 4 and 6 beside bit 0.
      {0x70, 0x00, 0x05, 0x00, 0x24, 0x12, 0x10, 0x30, 0x00},
      {0x10, 0x00, 0x58, 0x00, 0x0C, 0x06, 0x14, 0x48, 0x00},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      auto start = [&] {
        boot(note_cells);
        ram(0x0EFD) = c.efd;
        ram(0xBA) = c.ba;
        ram(0x0EFE) = c.efe;
        ram(0x0EF6) = c.ef6;
        g_cpu.PB = 0x04;
      };
      start();
      returned(call(fn_04_9B35_M1X1, 3));
      std::vector<uint8_t> seen = {ram(0x1F50), ram(0x1F52), ram(0x1F53), ram(0x1F51)};
      // The set-up's cells, and what the guest code at $9BBC notes of them.
      Ram want = at_call();
      want[0x0EF6] = c.ef6_after;
      want[0x0EF7] = c.ef7;
      want[0x0EF8] = c.ef8;
      want[0x00] = c.dp00;
      want[0x01] = c.map;
      if (ram(0x1F54)) {
        want[0x1F50] = c.ef7;
        want[0x1F51] = c.ef8;
        want[0x1F52] = c.dp00;
        want[0x1F53] = c.map;
        want[0x1F54] = 1;
        ram_is(want, "noted at $9BBC");
      } else {
        uint64_t deadline = 0;
        for (int tries = 0; tries < 40 && g_br.unwind_pc24 != 0x049BBC; tries++) {
          start();
          frame(3);
          if (!deadline) deadline = g_cpu.master_cycles + 1;
          g_br.lle_sched_depth = 1;
          g_br.bounce_owner_depth = 1;
          interp_bridge_set_master_deadline(deadline);
          // A yield inside the translated $9BBC comes back one call level down.
          note_ram();
          const uint32_t r = fn_04_9B35_M1X1(&g_cpu);
          ASSERT_TRUE(r == kTrovikYield || r == kTrovikYield - 1)
              << "the run ended before it reached $04:9BBC";
          deadline = g_cpu.master_cycles + 1;
        }
        ASSERT_EQ(g_br.unwind_pc24, 0x049BBCu);
        want = at_call();
        want[0x0EF6] = c.ef6_after;
        want[0x0EF7] = c.ef7;
        want[0x0EF8] = c.ef8;
        want[0x00] = c.dp00;
        want[0x01] = c.map;
        ram_is(want, "stopped at $9BBC");
        seen = {ram(0x0EF7), ram(0x00), ram(0x01), ram(0x0EF8)};
        interp_bridge_reset_scheduling_state();
        interp_bridge_set_master_deadline(0);
        g_trovik_stack_top = 0;
      }
      EXPECT_EQ(seen, (std::vector<uint8_t>{c.ef7, c.dp00, c.map, c.ef8}))
          << std::hex << (int)c.efd << " " << (int)c.ef6;
      EXPECT_EQ(ram(0x0EF6), c.ef6_after) << std::hex << (int)c.efd;
    }
  });
}

TEST_F(Map, LookAheadKeepsTheCallersRegisters) {
  both_carries_afresh([&] {
    boot(note_cells);
    g_cpu.A = 0x77;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x04;
    returned(call(fn_04_9B35_M1X1, 3));
    EXPECT_EQ(g_cpu.A & 0xFF, 0x77);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  });
}

// The entries without a translation: their aliases run the guest code.
TEST_F(Map, InterpreterOnlyEntriesRunTheirGuestCode) {
  struct Case {
    TrovikEntryFn alias;
    uint32_t addr;
  } cases[] = {{fn_04_92E7, 0x0492E7}, {fn_04_94EA, 0x0494EA}, {fn_04_956B, 0x04956B}};
  for (const Case& c : cases) {
    boot([&](Prog2Image& img) { img.counter(c.addr, 0x1F60, true); });
    g_cpu.PB = 0x04;
    returned(call(c.alias, 3));
    EXPECT_EQ(ram(0x1F60), 1) << std::hex << c.addr;
  }
}

// With the deadline passed at entry a routine yields at its own address
// before any guest instruction runs.
TEST_F(Map, DeadlineAtEntryYieldsAtTheRoutine) {
  struct Case {
    TrovikEntryFn fn;
    uint32_t addr;
  } cases[] = {{fn_04_88BF_M1X1, 0x0488BF}, {fn_04_8B49_M1X1, 0x048B49}, {fn_04_95E2_M1X1, 0x0495E2},
               {fn_04_9A88_M1X1, 0x049A88}, {fn_04_9B35_M1X1, 0x049B35}};
  both_carries([&] {
    for (const Case& c : cases) {
      boot();
      ram(0x0EEC) = 0x55;
      g_cpu.PB = 0x04;
      frame(3);
      uint16_t s = g_cpu.S;
      deadline_passed();
      EXPECT_EQ(c.fn(&g_cpu), kTrovikYield);
      EXPECT_EQ(g_br.unwind_pc24, c.addr);
      EXPECT_EQ(g_cpu.S, s);
      EXPECT_EQ(ram(0x0EEC), 0x55);
      EXPECT_EQ(g_trovik_stack_top, 0);
      interp_bridge_reset_scheduling_state();
      interp_bridge_set_master_deadline(0);
    }
  });
}

}  // namespace
