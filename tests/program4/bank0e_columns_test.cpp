// Program 4's map column drawing $0E:85D8-$0E:872C, every entry called:
// the shared tail $8601 entered with what $85D8 pushed, the column queue
// records of $8616 and of its row loop $8633 entered in the middle, the
// cell list records of $86B7 and the column address pair of $8706, held
// to models written from the description with work RAM compared whole.
#include "bank0f800_fixture.h"

uint32_t fn_0E_85D8_M1X1(CpuState* cpu);
uint32_t fn_0E_85DD_M1X1(CpuState* cpu);
uint32_t fn_0E_8601_M1X1(CpuState* cpu);
uint32_t fn_0E_8616_M1X1(CpuState* cpu);
uint32_t fn_0E_8633_M0X0(CpuState* cpu);
uint32_t bank_0E_86B7_M1X1(CpuState* cpu);
uint32_t fn_0E_8706_M1X1(CpuState* cpu);
uint32_t fn_0E_8714_M1X1(CpuState* cpu);

namespace {

class Columns : public Window0f800 {
 protected:
  // Distinct words in the block records of blocks 0-$EF (the higher ones
  // lie on code), so that a record read from the wrong place shows.
  void SetUp() override {
    boot_own([](Bank0dImage& img) {
      for (uint32_t k = 0; k < 8 * 0xF0; k++) img.put(0x0EBB6D + k, {(uint8_t)(k * 13 + 7)});
    });
  }
  // The block table's word k of block n, through DB = $0E.
  uint16_t block_word(uint8_t n, int k) const {
    const uint32_t a = 0x0EBB6D + 8u * n + 2u * k;
    return (uint16_t)(rom(a) | rom(a + 1) << 8);
  }
  // The two column queue records of mode 1 from row `from` on, by the
  // description (the address words only when from is 0), the fill level,
  // the map offset and the pair moved two columns on.
  void queue(Ram& m, int from) const {
    const uint16_t f = w16(m, 0x12000);
    const uint16_t addr = (uint16_t)(dpm(m, 0xF3) << 8 | dpm(m, 0xF4));
    if (from == 0) {
      put16(m, 0x12002 + f, addr);
      put16(m, 0x1203C + f, (uint16_t)(addr + 1));
    }
    uint16_t off = (uint16_t)(w16(m, 0x0ED9) + 0x10 * from);
    for (int r = from; r < 14; r++) {
      const uint8_t n = m[0x13000 + off];
      put16(m, 0x12004 + f + 4 * r, block_word(n, 0));
      put16(m, 0x12006 + f + 4 * r, block_word(n, 1));
      put16(m, 0x1203E + f + 4 * r, block_word(n, 2));
      put16(m, 0x12040 + f + 4 * r, block_word(n, 3));
      off = (uint16_t)(off + 0x10);
    }
    dpm(m, 0x00) = (uint8_t)off;
    dpm(m, 0x01) = (uint8_t)(off >> 8);
    dpm(m, 0xF7) = dpm(m, 0xF8) = 0;
    put16(m, 0x12076 + f, 0xFFFF);
    put16(m, 0x12000, (uint16_t)(f + 0x74));
    uint16_t ed9 = w16(m, 0x0ED9);
    ed9 = ((ed9 + 1) & 0x0F) ? (uint16_t)(ed9 + 1) : (uint16_t)((ed9 & 0xFFF0) + 0xE0);
    if (ed9 >= 0x0A80) ed9 = 0;
    put16(m, 0x0ED9, ed9);
    dpm(m, 0xF4) = (uint8_t)(dpm(m, 0xF4) + 2);
  }
  // The two cell list records and the pair two columns on.
  static void cells(Ram& m) {
    const uint16_t f = w16(m, 0x1A00);
    uint16_t w = (uint16_t)(dpm(m, 0xF3) | dpm(m, 0xF4) << 8);
    put16(m, 0x1A02 + f, w);
    w = (uint16_t)(w + 0x0100);
    put16(m, 0x1A08 + f, w);
    w = (uint16_t)(w + 0x0100);
    dpm(m, 0xF3) = (uint8_t)w;
    dpm(m, 0xF4) = (uint8_t)(w >> 8);
    put16(m, 0x1A04 + f, 0x0100);
    put16(m, 0x1A0A + f, 0x0100);
    const bool odd = w & 0x0200;
    put16(m, 0x1A06 + f, odd ? 0x2C2E : 0x2C2C);
    put16(m, 0x1A0C + f, odd ? 0x2C2F : 0x2C2D);
    put16(m, 0x1A0E + f, 0xFFFF);
    put16(m, 0x1A00, (uint16_t)(f + 0x0C));
  }
  // A decoded map column of distinct block numbers at the offset.
  static void map_column(uint16_t off, uint8_t first) {
    for (int r = 0; r < 14; r++) g_ram[0x13000 + off + 0x10 * r] = (uint8_t)(first + 3 * r);
  }
  static void mode1_state(uint16_t fill, uint8_t f3, uint8_t f4, uint16_t ed9) {
    g_ram[0x12000] = (uint8_t)fill;
    g_ram[0x12001] = (uint8_t)(fill >> 8);
    dp(0xF3) = f3;
    dp(0xF4) = f4;
    set16(0x0ED9, ed9);
  }
};

// $8616 by JSR with DB = $0E: the records of the map column at $0ED9 at
// the fill level, and the map offset's steps (column 15 to the next
// screen, $0A80 back to 0).
TEST_F(Columns, QueueRecords) {
  struct Case {
    uint16_t fill;
    uint8_t f3, f4;
    uint16_t ed9;
    uint8_t first_block;
  } cases[] = {
      {0x0000, 0x5C, 0x9E, 0x000F, 0x00}, {0x0074, 0x58, 0x80, 0x0003, 0x40},
      {0x00E8, 0x5C, 0x88, 0x09AF, 0xD9}, {0x0010, 0x58, 0x90, 0x0A70, 0xFF},
      // Column 15 with each of bits 4, 9 and 10 to keep.
      {0x0000, 0x58, 0x80, 0x061F, 0x20},
      // Columns 1 and 7: the next column's one bit alone.
      {0x0000, 0x58, 0x80, 0x0001, 0x30}, {0x0000, 0x58, 0x80, 0x0007, 0x30},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.DB = 0x0E;
    mode1_state(c.fill, c.f3, c.f4, c.ed9);
    map_column(c.ed9, c.first_block);
    Ram want = ram_now();
    queue(want, 0);
    returned(jsr0e(fn_0E_8616_M1X1), "$8616");
    ram_is(want, "$8616");
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// Block number $FF reads its record at $BB6D + $7F8.
TEST_F(Columns, HighestBlockNumber) {
  g_cpu.DB = 0x0E;
  mode1_state(0, 0x58, 0x80, 0x0000);
  for (int r = 0; r < 14; r++) g_ram[0x13000 + 0x10 * r] = 0xFF;
  Ram want = ram_now();
  queue(want, 0);
  returned(jsr0e(fn_0E_8616_M1X1), "$8616");
  ram_is(want, "$8616 block $FF");
  for (int k = 0; k < 4; k++) {
    const uint16_t want = (uint16_t)(rom(0x0EBB6D + 0x7F8 + 2 * k) | rom(0x0EBB6E + 0x7F8 + 2 * k) << 8);
    const uint32_t at = k < 2 ? 0x12004 + 2 * k : 0x1203E + 2 * (k - 2);
    EXPECT_EQ(g_ram[at] | g_ram[at + 1] << 8, want) << k;
  }
}

// $8633, the row loop's head with its own entry: entered with 16-bit
// registers after some rows, it draws the rest and finishes as $8616.
TEST_F(Columns, RowLoopEnteredInTheMiddle) {
  for (int done : {0, 5, 13}) {
    reset();
    g_cpu.DB = 0x0E;
    mode1_state(0x0074, 0x5C, 0x84, 0x00EF);
    map_column(0x00EF, 0x10);
    g_cpu.flag_m = g_cpu.flag_x = 0;
    g_cpu.X = (uint16_t)(0x0074 + 4 * done);
    set16(0x00, (uint16_t)(0x00EF + 0x10 * done));
    set16(0xF7, (uint16_t)(14 - done));
    const Ram before = ram_now();
    Ram want = before;
    queue(want, done);
    if (done == 0) {
      // The address words are written before the loop.
      for (uint32_t a : {0x12002 + 0x74, 0x12003 + 0x74, 0x1203C + 0x74, 0x1203D + 0x74}) want[a] = before[a];
    }
    returned(jsr0e(fn_0E_8633_M0X0), "$8633 after " + std::to_string(done));
    ram_is(want, "$8633 after " + std::to_string(done));
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// $86B7 with the caller's DB: the two cell list records, X the old fill
// level's low byte, Y $2D or $2F by bit 1 of the new $F4.
TEST_F(Columns, CellListRecords) {
  struct Case {
    uint16_t fill;
    uint8_t f3, f4, db;
    uint8_t y;
  } cases[] = {{0x0000, 0x58, 0x80, 0x0E, 0x2F}, {0x000C, 0x58, 0x82, 0x0E, 0x2D},
               {0x0134, 0x5C, 0x9E, 0x7E, 0x2D}, {0x01F8, 0x5C, 0x9C, 0x00, 0x2F},
               // The new pair with every bit but 9.
               {0x0010, 0xFF, 0xFB, 0x0E, 0x2D}};
  for (const Case& c : cases) {
    reset();
    g_cpu.DB = c.db;
    set16(0x1A00, c.fill);
    dp(0xF3) = c.f3;
    dp(0xF4) = c.f4;
    Ram want = ram_now();
    cells(want);
    returned(jsr0e(bank_0E_86B7_M1X1), "$86B7");
    ram_is(want, "$86B7");
    EXPECT_EQ(g_cpu.X, (uint8_t)c.fill);
    EXPECT_EQ(g_cpu.Y, c.y);
    EXPECT_EQ(g_cpu.DB, c.db);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

// $8706: the pair of [$0EEE] + $0120 (the map by bit 8, the column by
// bits 3-7), A the new $F4, X and Y kept; $8714 from the pair as given.
TEST_F(Columns, AddressPair) {
  struct Case {
    uint16_t pos;
    uint8_t f3, f4;
  } cases[] = {{0x00E0, 0x58, 0x80}, {0x01E8, 0x5C, 0x81}, {0x0000, 0x5C, 0x84}, {0xFEDF, 0x5C, 0x9F}, {0x0EE0, 0x58, 0x80}};
  for (const Case& c : cases) {
    reset();
    set16(0x0EEE, c.pos);
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    Ram want = ram_now();
    dpm(want, 0xF3) = c.f3;
    dpm(want, 0xF4) = c.f4;
    returned(jsr0e(fn_0E_8706_M1X1), "$8706");
    ram_is(want, "$8706");
    EXPECT_EQ(g_cpu.A & 0xFF, c.f4) << std::hex << c.pos;
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  struct Pair {
    uint8_t f3, f4, want3, want4;
  } pairs[] = {{0xFF, 0xFF, 0x5C, 0x9F}, {0x02, 0x07, 0x58, 0x80}, {0x01, 0x08, 0x5C, 0x81}, {0xFE, 0x08, 0x58, 0x81}};
  for (const Pair& p : pairs) {
    reset();
    dp(0xF3) = p.f3;
    dp(0xF4) = p.f4;
    returned(jsr0e(fn_0E_8714_M1X1), "$8714");
    EXPECT_EQ(dp(0xF3), p.want3);
    EXPECT_EQ(dp(0xF4), p.want4);
    EXPECT_EQ(g_cpu.A & 0xFF, p.want4);
  }
}

// $8601, the shared tail, entered as $85D8's branch enters it: A the mode,
// DB, X and Y pushed above the long return. Mode 1 draws and flags the
// queue; modes 2-$FF draw nothing; both pull what was pushed.
TEST_F(Columns, SharedTail) {
  for (uint8_t mode : {0x01, 0x02, 0xFF}) {
    reset();
    g_cpu.DB = 0x0E;
    g_cpu.PB = 0x0E;
    mode1_state(0x0000, 0x58, 0x80, 0x0020);
    map_column(0x0020, 0x30);
    g_cpu.A = mode;
    g_cpu.X = 0x99;
    g_cpu.Y = 0x88;
    Ram want = ram_now();
    if (mode == 1) {
      queue(want, 0);
      want[0x0ED4] = 0x01;
      want[0x0EDE] = 0x01;
    }
    returned(call_pushed(fn_0E_8601_M1X1, 3, {0x7E, 0x12, 0x34}), "$8601");
    ram_is(want, "$8601");
    EXPECT_EQ(g_cpu.DB, 0x7E) << (int)mode;
    EXPECT_EQ(g_cpu.X, 0x12) << (int)mode;
    EXPECT_EQ(g_cpu.Y, 0x34) << (int)mode;
  }
}

// $85D8 in modes 2 and $FF: only $0ED6 changes, X, Y and DB come back;
// $85DD with $0EDC clear: no cell at all, DB pushed and pulled (with the
// program bank by PHK, PLB) but X and Y never pushed, A = 0.
TEST_F(Columns, NothingDrawn) {
  for (uint8_t mode : {0x02, 0xFF}) {
    reset();
    dp(0x5C) = mode;
    dp(0xF3) = 0x58;
    dp(0xF4) = 0x80;
    ram(0x0ED6) = 0xC5;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    g_cpu.DB = 0x7E;
    Ram want = ram_now();
    want[0x0ED6] = 0x80;
    returned(jsl(fn_0E_85D8_M1X1), "mode");
    ram_is(want, "mode");
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.A & 0xFF, mode);
  }
  reset();
  ram(0x0EDC) = 0;
  ram(0x0ED6) = 0xC5;
  for (int a = 0x01D0; a < 0x01F0; a++) ram(a) = 0xA5;
  g_cpu.DB = 0x7E;
  g_cpu.X = 0x12;
  g_cpu.Y = 0x34;
  const Ram before = ram_now();
  returned(jsl(fn_0E_85DD_M1X1), "$85DD off");
  ram_is(before, "$85DD off");
  // DB pushed, then PHK's $0E (pulled into DB); X would go over that byte
  // and Y below it.
  EXPECT_EQ(ram(0x01ED), 0x7E) << "DB pushed";
  EXPECT_EQ(ram(0x01EC), 0x0E) << "the program bank, not X";
  for (int a = 0x01D0; a < 0x01EC; a++) EXPECT_EQ(ram(a), 0xA5) << std::hex << a << ": nothing else pushed";
  EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
  EXPECT_EQ(g_cpu.X, 0x12);
  EXPECT_EQ(g_cpu.Y, 0x34);
  EXPECT_EQ(g_cpu.DB, 0x7E);
}

}  // namespace
