// Program 2, bank $03 on the machine: the grid byte lookup $EB83 with its
// entries $EB7A, $EB7B, $EB7F and the front ends $EB1A, $EB2E, $EB37,
// against a model of the column, the row and the $62/$63 rule.
#include <random>

#include "callee_models_16_19.h"
#include "program2_fixture.h"

uint32_t fn_03_EB83_M1X1(CpuState* cpu);
uint32_t fn_03_EB7A_M1X1(CpuState* cpu);
uint32_t fn_03_EB7B_M1X1(CpuState* cpu);
uint32_t fn_03_EB7F_M1X1(CpuState* cpu);
uint32_t fn_03_EB37_M1X1(CpuState* cpu);
uint32_t fn_03_EB1A_M1X1(CpuState* cpu);
uint32_t bank_03_EB2E_M1X1(CpuState* cpu);

namespace {

uint8_t row_offset(int y) { return (uint8_t)(0x13 * y + 0x20); }
// The column table's 28 bytes end where the row table starts.
uint8_t column_offset(int y) { return y < 28 ? (uint8_t)(0x07 * y + 0x10) : row_offset(y - 28); }

class Grid : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int y = 0; y < 28; y++) img.put(0x03EB42 + y, {column_offset(y)});
      for (int y = 0; y < 0x40; y++) img.put(0x03EB5E + y, {row_offset(y)});
      // $ACF6's pointer pair: columns 0-15 from $1000, 16-31 from $1100.
      img.put(0x03ACF2, {0x00, 0x00, 0x10, 0x11});
    });
  }
  // The place the description's steps read, for index x and table index y.
  struct Expect {
    uint16_t addr;  // the grid byte's work-RAM address
    uint8_t row, column, sub, low_sum;
  };
  static Expect expect(int x, int y, uint8_t selector, bool decimal = false) {
    (void)decimal;
    const uint16_t sum = (uint16_t)(ram(0x0219 + x) + column_offset(y) + 256 * (ram(0x0078 + x) & 1));
    const uint8_t column = (uint8_t)((sum >> 4) & 0x1F);
    const uint8_t row = (uint8_t)(((uint8_t)(ram(0x0237 + x) + row_offset(y)) & 0xF0) - 0x20);
    const uint16_t base = (uint16_t)(0x1000 + 0x100 * (column >> 4) + (column & 0x0F));
    const uint8_t sub = (uint8_t)((selector ? ram(0x0219 + x) : ram(0x0237 + x)) & 0x0F);
    return {(uint16_t)(base + row), row, column, sub, (uint8_t)sum};
  }
  // Work RAM as the callers' model of the lookup leaves it (index x, table
  // index y).
  void lookup_is(uint8_t x, uint8_t y, uint8_t selector, bool decimal, const std::string& what) const {
    Ram m = at_call();
    callee_model::grid_lookup(m, image_, x, y, selector != 0, decimal);
    ram_is(m, what);
  }
};

TEST_F(Grid, LookupReadsTheByteTheModelNames) {
  both_carries_afresh([&] {
    std::mt19937 rng(3);
    for (int round = 0; round < 400; round++) {
      entry_state();  // the image stays
      const int x = (int)(rng() % 3), y = (int)(rng() % 28);
      const uint8_t selector = (uint8_t)(rng() % 3 == 0 ? 0 : rng());
      ram(0x0219 + x) = (uint8_t)rng();
      ram(0x0078 + x) = (uint8_t)rng();
      ram(0x0237 + x) = (uint8_t)rng();
      ram(0x00E4) = (uint8_t)(rng() & 1);
      const Expect e = expect(x, y, selector);
      const uint8_t cell = (uint8_t)(0x60 + rng() % 8);
      ram(e.addr) = cell;
      g_cpu.A = (uint16_t)(0xAB00 | selector);
      g_cpu.X = (uint16_t)x;
      g_cpu.Y = (uint16_t)y;
      returned(call(fn_03_EB83_M1X1));
      const bool cleared = ram(0x00E4) == 0 && (cell == 0x62 || cell == 0x63);
      const uint8_t want = cleared ? 0 : cell;
      Ram model = at_call();
      model[0x02] = e.row;
      model[0x03] = want;
      model[0x04] = e.sub;
      model[0x05] = e.low_sum;
      put16(model, 0x06, (uint16_t)(e.addr - e.row));  // $03:ACF6's pointer
      ram_is(model, "round " + std::to_string(round));
      EXPECT_EQ(g_cpu.A, 0xAB00 | want) << round;
      EXPECT_EQ(ram(0x0003), want) << round;
      EXPECT_EQ(g_cpu.flag_z, want == 0) << round;
      EXPECT_EQ(ram(0x0002), e.row) << round;
      EXPECT_EQ(ram(0x0004), e.sub) << round;
      EXPECT_EQ(ram(0x0005), e.low_sum) << round;
      EXPECT_EQ(ram16(0x0006), (uint16_t)(e.addr - e.row)) << round;
      EXPECT_EQ(g_cpu.X, x) << round;
      EXPECT_EQ(g_cpu.Y, y) << round;
    }
  });
}

TEST_F(Grid, EdgeCases) {
  struct Case {
    const char* name;
    uint8_t low, high, row, selector, e4, cell;
    int y;
    uint8_t want_a, want_sub;
  } cases[] = {
      {"selector $80 takes the sub-position from $0219", 0x35, 0, 0x47, 0x80, 0, 0x10, 0, 0x10, 0x05},
      {"selector $00 takes it from $0237", 0x35, 0, 0x47, 0x00, 0, 0x10, 0, 0x10, 0x07},
      {"$62 with dp $E4 = 0 reads 0", 0x35, 0, 0x47, 0, 0, 0x62, 0, 0x00, 0x07},
      {"$63 with dp $E4 = 0 reads 0", 0x35, 0, 0x47, 0, 0, 0x63, 0, 0x00, 0x07},
      {"$61 unchanged", 0x35, 0, 0x47, 0, 0, 0x61, 0, 0x61, 0x07},
      {"$64 unchanged", 0x35, 0, 0x47, 0, 0, 0x64, 0, 0x64, 0x07},
      {"$62 with dp $E4 = 1 unchanged", 0x35, 0, 0x47, 0, 1, 0x62, 0, 0x62, 0x07},
      {"$63 with dp $E4 = 1 unchanged", 0x35, 0, 0x47, 0, 1, 0x63, 0, 0x63, 0x07},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0219) = c.low;
      ram(0x0078) = c.high;
      ram(0x0237) = c.row;
      ram(0x00E4) = c.e4;
      ram(expect(0, c.y, c.selector).addr) = c.cell;
      g_cpu.A = c.selector;
      g_cpu.Y = (uint16_t)c.y;
      returned(call(fn_03_EB83_M1X1), c.name);
      lookup_is(0, (uint8_t)c.y, c.selector, false, c.name);
      EXPECT_EQ(g_cpu.A & 0xFF, c.want_a) << c.name;
      EXPECT_EQ(ram(0x0004), c.want_sub) << c.name;
    }
  });
}

// The column number: $0219 = $F8 with offset $10 is $0108, column $10; the
// high byte's bit 0 alone reaches it.
TEST_F(Grid, ColumnFromTheSixteenBitSum) {
  struct Case {
    uint8_t low, high;
    uint8_t want_column;
  } cases[] = {{0xF8, 0x00, 0x10}, {0x00, 0x01, 0x11}, {0x00, 0x02, 0x01}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0219) = c.low;
      ram(0x0078) = c.high;
      // Table index 0 adds $10.
      g_cpu.Y = 0;
      const uint8_t selector = (uint8_t)g_cpu.A;
      returned(call(fn_03_EB83_M1X1));
      lookup_is(0, 0, selector, false, std::to_string(c.low));
      const uint16_t ptr = ram16(0x0006);
      EXPECT_EQ(ptr, (uint16_t)(0x1000 + 0x100 * (c.want_column >> 4) + (c.want_column & 0x0F)))
          << (int)c.low;
    }
  });
}

// The row wraps at 8 bits: $F0 + $20 is $10 before the mask, row index
// $F0; a masked $00 gives $E0.
TEST_F(Grid, RowIndexWraps) {
  both_carries_afresh([&] {
    for (auto [row, want] : {std::pair<uint8_t, uint8_t>{0xF0, 0xF0}, {0xE0, 0xE0}}) {
      SetUp();
      ram(0x0237) = row;
      g_cpu.Y = 0;  // row offset $20
      const uint8_t selector = (uint8_t)g_cpu.A;
      returned(call(fn_03_EB83_M1X1));
      lookup_is(0, 0, selector, false, std::to_string(row));
      EXPECT_EQ(ram(0x0002), want) << (int)row;
    }
  });
}

// A pointer of $FFF8 with row index $10 reads offset $0008 of the bank
// after DB (DB = $7E here, so that the two banks hold different bytes).
TEST_F(Grid, IndirectReadCarriesIntoTheNextBank) {
  both_carries_afresh([&] {
    g_cpu.DB = 0x7E;
    for (int y = 0; y < 28; y++) ram(0xEB42 + y) = column_offset(y);
    for (int y = 0; y < 0x40; y++) ram(0xEB5E + y) = row_offset(y);
    const uint8_t pair[4] = {0xF8, 0xF8, 0xFF, 0xFF};
    for (int k = 0; k < 4; k++) ram(0xACF2 + k) = pair[k];
    ram(0x10008) = 0x5C;
    ram(0x00008) = 0x11;
    ram(0x0219) = 0xF0;  // + $10: $0100, column $10, pointer $FFF8
    ram(0x0237) = 0x10;  // + $20: row index $10
    g_cpu.Y = 0;
    const Expect e = expect(0, 0, (uint8_t)g_cpu.A);  // its row, sub-position and low sum
    returned(call(fn_03_EB83_M1X1));
    // Work RAM whole: the lookup's cells, with the byte of the next bank.
    Ram model = at_call();
    model[0x02] = e.row;
    model[0x03] = 0x5C;
    model[0x04] = e.sub;
    model[0x05] = e.low_sum;
    put16(model, 0x06, 0xFFF8);
    ram_is(model, "pointer $FFF8, row index $10");
    EXPECT_EQ(ram16(0x0006), 0xFFF8);
    EXPECT_EQ(ram(0x0002), 0x10);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x5C);
  });
}

// The entries in front of the stretch: $EB7A adds one to Y (and returns
// it), $EB7B and $EB7F load the selector 0 and 1, all with X = 0.
TEST_F(Grid, EntriesSetTheSelectorAndIndex) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t y_in, y_used, selector;
  } cases[] = {
      {"$EB7A: Y + 1, selector 0", fn_03_EB7A_M1X1, 4, 5, 0},
      {"$EB7A with Y = $FF uses Y = 0", fn_03_EB7A_M1X1, 0xFF, 0, 0},
      {"$EB7B: selector 0", fn_03_EB7B_M1X1, 4, 4, 0},
      {"$EB7F: selector 1", fn_03_EB7F_M1X1, 4, 4, 1},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0219) = 0x23;
      ram(0x0237) = 0x45;
      ram(0x0219 + 1) = 0x99;  // index 1, which X = 0 must not reach
      ram(expect(0, c.y_used, c.selector).addr) = 0x3A;
      g_cpu.X = 1;
      g_cpu.Y = c.y_in;
      returned(call(c.fn), c.name);
      lookup_is(0, c.y_used, c.selector, false, c.name);
      EXPECT_EQ(g_cpu.A & 0xFF, 0x3A) << c.name;
      EXPECT_EQ(g_cpu.X, 0) << c.name;
      EXPECT_EQ(g_cpu.Y, c.y_used) << c.name;
      EXPECT_EQ(ram(0x0004), c.selector ? 0x03 : 0x05) << c.name;
    }
  });
}

// The front ends: X + 1 ($EB1A), X + $0B with Y = $1A and selector 0
// ($EB2E); all reload X from dp $9E and return with the carry set.
TEST_F(Grid, FrontEnds) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x_in, index, y, selector;
    bool decimal;
  } cases[] = {
      {"$EB37: X as given", fn_03_EB37_M1X1, 2, 2, 3, 1, false},
      {"$EB1A: X + 1", fn_03_EB1A_M1X1, 2, 3, 3, 1, false},
      {"$EB1A: X = $FF becomes 0", fn_03_EB1A_M1X1, 0xFF, 0, 3, 1, false},
      {"$EB1A with D set: X = $09 becomes $10", fn_03_EB1A_M1X1, 0x09, 0x10, 3, 1, true},
      {"$EB2E: X + $0B, Y = $1A, selector 0", bank_03_EB2E_M1X1, 2, 0x0D, 0x1A, 0, false},
      {"$EB2E: X = $F5 becomes 0", bank_03_EB2E_M1X1, 0xF5, 0, 0x1A, 0, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      g_cpu.flag_d = c.decimal;
      ram(0x0219 + c.index) = 0x2B;
      ram(0x0237 + c.index) = 0x4C;
      ram(0x009E) = 0x07;
      // The decimal additions of the lookup move the place; look it up in
      // binary only.
      if (!c.decimal) ram(expect(c.index, c.y, c.selector).addr) = 0x81;
      g_cpu.A = c.selector;
      g_cpu.X = c.x_in;
      g_cpu.Y = c.y;
      returned(call(c.fn), c.name);
      lookup_is(c.index, c.y, c.selector, c.decimal, c.name);
      if (!c.decimal) {
        EXPECT_EQ(g_cpu.A & 0xFF, 0x81) << c.name;
        EXPECT_EQ(g_cpu.flag_n, 1) << c.name;
        EXPECT_EQ(g_cpu.flag_z, 0) << c.name;
      }
      EXPECT_EQ(ram(0x0004), c.selector ? 0x0B : 0x0C) << c.name << ": the index the lookup used";
      EXPECT_EQ(g_cpu.X, 0x07) << c.name;
      EXPECT_EQ(g_cpu.Y, c.y) << c.name;
      EXPECT_EQ(g_cpu.flag_c, 1) << c.name;
    }
  });
}

}  // namespace
