// Program 4's sprite routines of $0D:F800-$0D:FFFF and the two-table
// look-up: the record move ($0D:FCCC, $FD28), the pair hiding and the
// sprite column ($0D:F832, $FB94, $FBB7), the pair writers ($0D:FF78,
// $FFCA), the object set-up and fixed group ($0D:F920, $FB4C, $FA84) and
// $0D:F999; every entry called, the edge cases as the descriptions give
// them, work RAM compared whole where the cells written are listed.
#include "bank0f800_fixture.h"

uint32_t fn_0D_FCCC_M1X1(CpuState* cpu);
uint32_t fn_0D_FD28_M1X1(CpuState* cpu);
uint32_t fn_0D_F832_M1X1(CpuState* cpu);
uint32_t fn_0D_FB94_M1X1(CpuState* cpu);
uint32_t fn_0D_FBB7_M1X1(CpuState* cpu);
uint32_t fn_0D_FF78_M1X1(CpuState* cpu);
uint32_t fn_0D_FFCA_M1X1(CpuState* cpu);
uint32_t fn_0D_F920_M1X1(CpuState* cpu);
uint32_t bank_0D_FB4C_M1X1(CpuState* cpu);
uint32_t bank_0D_FA84_M1X1(CpuState* cpu);
uint32_t fn_0D_F999_M1X1(CpuState* cpu);

namespace {

using SpriteMove = Window0f800;

// Some byte pattern over the sprite buffer and its companion bytes.
void pattern() {
  for (int k = 0x0800; k < 0x0E00; k++) g_ram[k] = (uint8_t)(k * 7 + 3);
}

// $FCCC moves records 52-59 to 120-127 with the companions of their
// first bytes and hides the sources; only those cells change, and the
// companions between them are neither read nor written.
TEST_F(SpriteMove, MoveHideAndCompanions) {
  pattern();
  ram(0x0E4E) = 0x80;
  g_cpu.Y = 0x66;
  Ram want = ram_now();
  for (int k = 0; k < 0x20; k++) want[0x09E0 + k] = want[0x08D0 + k];
  for (int k = 1; k < 0x20; k += 4) want[0x08D0 + k] = 0xF0;
  for (int k = 0; k < 0x20; k += 4) want[0x0DE0 + k] = want[0x0CD0 + k];
  returned(call(fn_0D_FCCC_M1X1), "$FCCC");
  ram_is(want, "$FCCC");
  EXPECT_EQ(g_cpu.A & 0xFF, want[0x0CEC]);
  EXPECT_EQ(g_cpu.X, 0x20);
  EXPECT_EQ(g_cpu.Y, 0x66);
  // Off: nothing written, A = 0 with Z set, X and Y kept.
  reset();
  pattern();
  ram(0x0E4E) = 0x00;
  const Ram before = ram_now();
  g_cpu.X = 0x12;
  g_cpu.Y = 0x34;
  returned(call(fn_0D_FCCC_M1X1), "$FCCC off");
  ram_is(before, "$FCCC off");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
  EXPECT_EQ(g_cpu.flag_z, 1);
  EXPECT_EQ(g_cpu.X, 0x12);
  EXPECT_EQ(g_cpu.Y, 0x34);
}

// The lone returns $FD28 and $FBB7 change no register, flag or cell.
TEST_F(SpriteMove, LoneReturns) {
  for (TrovikEntryFn fn : {fn_0D_FD28_M1X1, fn_0D_FBB7_M1X1}) {
    reset();
    pattern();
    g_cpu.A = 0x1234;
    g_cpu.X = 0x56;
    g_cpu.Y = 0x78;
    g_cpu.flag_c = 1;
    g_cpu.flag_n = 1;
    const uint8_t p = p_now();
    const Ram before = ram_now();
    returned(call(fn), "lone RTS");
    ram_is(before, "lone RTS");
    EXPECT_EQ(g_cpu.A, 0x1234);
    EXPECT_EQ(g_cpu.X, 0x56);
    EXPECT_EQ(g_cpu.Y, 0x78);
    EXPECT_EQ(p_now(), p);
  }
}

class PairHiding : public Window0f800 {
 protected:
  // The rows of $FB94 from table offset x and buffer offset y (both 8-bit,
  // wrapping), dp $02-$05 as they stand: one pair per row, the last row's
  // tiles in dp $00 and $01, dp $02 eight lines on per row, the count 0.
  void column(Ram& m, int rows, uint8_t x, uint8_t y) const {
    const uint8_t top = dpm(m, 0x02), flip = dpm(m, 0x03), left = dpm(m, 0x05);
    const uint8_t attr = (uint8_t)(dpm(m, 0x04) | (flip & 2 ? 0x40 : 0));
    for (int r = 0; r < rows; r++) {
      const uint16_t at = (uint16_t)(0x0800 + (uint8_t)(y + 8 * r));
      const uint8_t xr = (uint8_t)(x + 2 * r);
      const uint8_t t0 = rom(0x0DF62E + xr), t1 = rom(0x0DF62F + xr);
      const uint8_t v = (uint8_t)(top + 8 * r);
      const uint8_t rec[8] = {left, v, flip & 2 ? t1 : t0, attr, (uint8_t)(left + 8), v, flip & 2 ? t0 : t1, attr};
      for (int i = 0; i < 8; i++) m[at + i] = rec[i];
      dpm(m, 0x00) = t0;
      dpm(m, 0x01) = t1;
    }
    dpm(m, 0x02) = (uint8_t)(top + 8 * rows);
    dpm(m, 0x07) = 0;
  }
};

// $F832: bits 4-7 of $03D0 hide the pairs from $0800 + $0B45 + $18 down
// in steps of 8 (vertical bytes 1 and 5 to $F0), then $FCCC runs with
// X = $FF and Y the offset below the last pair.
TEST_F(PairHiding, SelectedPairs) {
  struct Case {
    uint8_t code, base;
    std::vector<uint8_t> hidden;  // pair offsets
    uint8_t y;
  } cases[] = {
      {0xA5, 0x40, {0x50, 0x40}, 0x38},
      {0x0F, 0x40, {}, 0x38},
      {0xF0, 0xF0, {0x08, 0x00, 0xF8, 0xF0}, 0xE8},
      {0x10, 0x00, {0x18}, 0xF8},
  };
  for (const Case& c : cases) {
    reset();
    pattern();
    ram(0x03D0) = c.code;
    ram(0x0B45) = c.base;
    ram(0x0E4E) = 0;
    Ram want = ram_now();
    for (uint8_t o : c.hidden) want[0x0801 + o] = want[0x0805 + o] = 0xF0;
    dpm(want, 0x00) = 0;
    returned(call(fn_0D_F832_M1X1), "$F832");
    ram_is(want, "$F832");
    EXPECT_EQ(g_cpu.X, 0xFF) << std::hex << (int)c.code;
    EXPECT_EQ(g_cpu.Y, c.y) << std::hex << (int)c.code;
  }
  // $03D0 = $0F hides nothing and still calls $FCCC: the move runs.
  reset();
  pattern();
  ram(0x03D0) = 0x0F;
  ram(0x0E4E) = 1;
  const uint8_t src = ram(0x08D2);
  Ram want = ram_now();
  for (int k = 0; k < 0x20; k++) want[0x09E0 + k] = want[0x08D0 + k];
  for (int k = 0; k < 0x20; k += 4) {
    want[0x08D1 + k] = 0xF0;
    want[0x0DE0 + k] = want[0x0CD0 + k];
  }
  dpm(want, 0x00) = 0;
  returned(call(fn_0D_F832_M1X1), "$F832 then the move");
  ram_is(want, "$F832 then the move");
  EXPECT_EQ(ram(0x09E2), src);
  EXPECT_EQ(ram(0x08D1), 0xF0);
}

// $FB94: one pair per row through $0D:F2FE from the tile pairs at $F62E,
// rows at Y, Y + 8, ...; the four companions from horizontal $F8 on.
TEST_F(PairHiding, SpriteColumn) {
  struct Case {
    uint8_t rows, x, y, top, left, flip;
    bool marked;
  } cases[] = {
      {3, 0, 0xD0, 0x40, 0xF8, 0x00, true},
      {3, 0, 0xD0, 0x40, 0xF7, 0x00, false},
      {2, 4, 0x10, 0x80, 0x20, 0x02, false},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x07) = c.rows;
    dp(0x02) = c.top;
    dp(0x03) = c.flip;
    dp(0x04) = 0x31;
    dp(0x05) = c.left;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    Ram want = ram_now();
    column(want, c.rows, c.x, c.y);
    if (c.marked)
      for (uint16_t a : {0x0CD0, 0x0CD8, 0x0CE0, 0x0CE8}) want[a] = 1;
    returned(call(fn_0D_FB94_M1X1), "$FB94");
    ram_is(want, "$FB94");
    EXPECT_EQ(g_cpu.X, (uint8_t)(c.x + 2 * c.rows));
    EXPECT_EQ(g_cpu.Y, (uint8_t)(c.y + 8 * c.rows));
  }
  // A count of 0 draws 256 rows before it reaches 0 again.
  reset();
  dp(0x07) = 0;
  dp(0x02) = 0x10;
  dp(0x05) = 0x20;
  g_cpu.X = 0;
  g_cpu.Y = 0;
  Ram want = ram_now();
  column(want, 256, 0, 0);
  returned(call(fn_0D_FB94_M1X1), "$FB94 256 rows");
  ram_is(want, "$FB94 256 rows");
  EXPECT_EQ(dp(0x07), 0);
  EXPECT_EQ(dp(0x02), 0x10);
  EXPECT_EQ(g_cpu.X, 0);
  EXPECT_EQ(g_cpu.Y, 0);
  EXPECT_EQ(ram(0x0801), (uint8_t)(0x10 + 8 * 224)) << "the last of the rows at $0800";
}

using PairWriters = Window0f800;

// $FF78 writes the whole pair at $0800 + Y, $FFCA bytes 0, 1 and 3 of the
// pair at $0900 + Y with A's bits in the attributes; both step dp $02,
// Y and X.
TEST_F(PairWriters, EdgeCases) {
  struct Case {
    bool second;
    uint8_t a, top, left, y;
    uint8_t want_top, want_y;
  } cases[] = {
      {false, 0x20, 0x40, 0xF8, 0x10, 0x48, 0x18},
      {true, 0x40, 0x40, 0xF8, 0x10, 0x48, 0x18},
      {false, 0x20, 0xF8, 0x10, 0xF8, 0x00, 0x00},
      {true, 0x00, 0xF8, 0x10, 0xF8, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    pattern();
    g_cpu.A = c.a;
    dp(0x01) = 0x21;
    dp(0x02) = c.top;
    dp(0x04) = 0x31;
    dp(0x05) = c.left;
    g_cpu.X = 0xFF;
    g_cpu.Y = c.y;
    Ram want = ram_now();
    const uint16_t at = (uint16_t)((c.second ? 0x0900 : 0x0800) + c.y);
    const uint8_t attr = (uint8_t)((c.second ? c.a : 0x00) | 0x31);
    want[at] = c.left;
    want[at + 4] = (uint8_t)(c.left + 8);
    want[at + 1] = want[at + 5] = c.top;
    want[at + 3] = want[at + 7] = attr;
    if (!c.second) {
      want[at + 2] = c.a;
      want[at + 6] = 0x21;
    }
    dpm(want, 0x02) = c.want_top;
    returned(call(c.second ? fn_0D_FFCA_M1X1 : fn_0D_FF78_M1X1), "pair writer");
    ram_is(want, c.second ? "$FFCA" : "$FF78");
    EXPECT_EQ(g_cpu.Y, c.want_y);
    EXPECT_EQ(g_cpu.A & 0xFF, c.want_y);
    EXPECT_EQ(g_cpu.X, 0x01) << "X + 2 wraps";
    EXPECT_EQ(g_cpu.flag_z, 0) << "n and z of the last INX";
    EXPECT_EQ(g_cpu.flag_n, 0);
    EXPECT_EQ(g_cpu.flag_c, c.y >= 0xF8 ? 1 : 0) << "the carry of Y + 8";
  }
}

using ObjectSetUp = Window0f800;

// $F920: the row byte of the table $075F picks, the kind's vertical
// position, the cursor $E2 $18 on; kind 5 adds the record of $FB4C; an
// empty row only moves the cursor.
TEST_F(ObjectSetUp, RowBytes) {
  struct Case {
    const char* what;
    uint8_t table_sel;  // $075F
    uint8_t kind;       // the row byte placed in the table read
  } cases[] = {
      {"$0E", 0x07, 0x0E}, {"$0F", 0x07, 0x0F}, {"$10", 0x07, 0x10}, {"$14", 0x07, 0x14}, {"$08", 0x07, 0x08},
      {"$11", 0x07, 0x11}, {"5", 0x07, 0x05},    {"$FF", 0x07, 0xFF}, {"$075F 8", 0x08, 0x14}, {"$075F $80", 0x80, 0x05},
  };
  for (const Case& c : cases) {
    const uint8_t row = 3;
    const bool high = c.table_sel >= 8;
    boot_own([&](Bank0dImage& img) {
      img.put(0x0FF80A + row, {(uint8_t)(high ? 0x22 : c.kind)});
      img.put(0x0FF8AF + row, {(uint8_t)(high ? c.kind : 0x22)});
    });
    pattern();
    const uint8_t x = 4;
    ram(0x075F) = c.table_sel;
    dp(0xE2) = c.kind == 0xFF ? 0xF0 : 0x20;
    ram(0x0E85) = 0x77;
    g_cpu.X = x;
    g_cpu.Y = row;
    Ram want = ram_now();
    want[0x0E85] = 0;
    dpm(want, 0xE2) = (uint8_t)(dpm(want, 0xE2) + 0x18);
    if (c.kind != 0xFF) {
      want[0x00BC + x] = 0;
      dpm(want, 0x1C + x) = c.kind;
      const bool low = c.kind == 0x0E || c.kind == 0x0F || c.kind == 0x10 || c.kind == 0x14 || c.kind == 0x08;
      want[0x0238 + x] = low ? 0x88 : 0x98;
      want[0x03AE] = dpm(want, 0xE2);
      want[0x0257 + x] = 0x20;
      if (c.kind == 5) {
        want[0x0E85] = 5;
        const uint8_t rec[4] = {(uint8_t)(want[0x03AE] + 3), (uint8_t)(want[0x0238 + x] - 0x0A), 0x44, 0x2A};
        for (int i = 0; i < 4; i++) want[0x0880 + i] = rec[i];
        want[0x0C80] = 2;
      }
      dpm(want, 0x47 + x) = 2;
    }
    returned(call(fn_0D_F920_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.A & 0xFF, c.kind == 0xFF ? dpm(want, 0xE2) : 0x02) << c.what;
    EXPECT_EQ(g_cpu.X, x) << c.what;
    EXPECT_EQ(g_cpu.Y, row) << c.what;
  }
}

// $FB4C alone: the record at $0880 from $0238 + X and $03AE, companion 2.
TEST_F(ObjectSetUp, MarkerRecord) {
  pattern();
  ram(0x0238 + 6) = 0x05;
  ram(0x03AE) = 0xFE;
  g_cpu.X = 6;
  g_cpu.Y = 0x44;
  Ram want = ram_now();
  const uint8_t rec[] = {0x01, 0xFB, 0x44, 0x2A};
  for (int i = 0; i < 4; i++) want[0x0880 + i] = rec[i];
  want[0x0C80] = 2;
  returned(call(bank_0D_FB4C_M1X1), "$FB4C");
  ram_is(want, "$FB4C");
  EXPECT_EQ(g_cpu.A & 0xFF, 2);
  EXPECT_EQ(g_cpu.X, 6);
  EXPECT_EQ(g_cpu.Y, 0x44);
}

// $FA84: the eight records of the description's table and their
// companions ($0CA0/$0CA4 zero, $0DA0/$0DA4 untouched); twice in a row
// $03AE moves $20 down.
TEST_F(ObjectSetUp, FixedGroup) {
  struct Case {
    uint8_t pos, vert;
  } cases[] = {{0x08, 0x04}, {0x80, 0x60}};
  for (const Case& c : cases) {
    reset();
    pattern();
    ram(0x03AE) = c.pos;
    ram(0x0238 + 3) = c.vert;
    g_cpu.X = 3;
    g_cpu.Y = 0x55;
    Ram want = ram_now();
    const uint8_t x = (uint8_t)(c.pos - 0x10), y = (uint8_t)(c.vert - 8);
    want[0x03AE] = x;
    want[0x03B9] = y;
    struct Rec {
      uint16_t at;
      uint8_t b0, b1, b2, b3;
      uint16_t comp;
      uint8_t cv;
    } recs[] = {
        {0x0990, x, y, 0xEE, 0x61, 0x0D90, 2},
        {0x0994, (uint8_t)(x + 0x10), y, 0xC0, 0x61, 0x0D94, 2},
        {0x0998, x, (uint8_t)(y + 0x10), 0xE2, 0x61, 0x0D98, 2},
        {0x099C, (uint8_t)(x + 0x10), (uint8_t)(y + 0x10), 0xE0, 0x61, 0x0D9C, 2},
        {0x09A0, (uint8_t)(x + 8), (uint8_t)(y - 8), 0xC5, 0x61, 0x0CA0, 0},
        {0x09A4, (uint8_t)(x + 0x10), (uint8_t)(y - 8), 0xC4, 0x61, 0x0CA4, 0},
        {0x09F0, 0x70, 0x98, 0x86, 0x21, 0x0DF0, 2},
        {0x09F4, 0x78, 0x98, 0x87, 0x21, 0x0DF4, 2},
    };
    for (const Rec& r : recs) {
      want[r.at] = r.b0;
      want[r.at + 1] = r.b1;
      want[r.at + 2] = r.b2;
      want[r.at + 3] = r.b3;
      want[r.comp] = r.cv;
    }
    returned(call(bank_0D_FA84_M1X1), "$FA84");
    ram_is(want, "$FA84");
    EXPECT_EQ(g_cpu.A & 0xFF, 2);
    EXPECT_EQ(g_cpu.X, 3);
    EXPECT_EQ(g_cpu.Y, 0x55);
  }
  reset();
  ram(0x03AE) = 0x30;
  returned(call(bank_0D_FA84_M1X1), "$FA84 once");
  returned(call(bank_0D_FA84_M1X1), "$FA84 twice");
  EXPECT_EQ(ram(0x03AE), 0x10);
}

using TwoTableLookUp = Window0f800;

// $F999: the index 5 x $075F + $0760, the two table bytes, Y five times
// the second (less $21 from $21 on, once), the reference saved, six cells
// cleared, $9B counted and two zero bytes into each horizontal scroll
// register of BG1-BG3, in that order and nothing else.
TEST_F(TwoTableLookUp, IndexBytesAndTheScroll) {
  struct Case {
    uint8_t i1, i2, x;
    uint8_t v;  // the second byte placed at the index
    uint8_t y;
    uint8_t c9b, want9b;
  } cases[] = {
      {1, 2, 7, 0x20, 0xA0, 0xFF, 0x00}, {0x34, 0, 4, 0x21, 0x00, 0x10, 0x11},
      {0, 3, 3, 0x60, 0x3B, 0x7F, 0x80}, {2, 5, 0x0F, 0x42, 0xA5, 0x00, 0x01},
  };
  for (const Case& c : cases) {
    boot_own([&](Bank0dImage& img) {
      img.put(0x0E8EB3 + c.x, {0x5C});
      img.put(0x0E8EF4 + c.x, {c.v});
    });
    pattern();
    ram(0x075F) = c.i1;
    ram(0x0760) = c.i2;
    ram(0x071C) = 0x12;
    ram(0x071A) = 0x34;
    dp(0x9B) = c.c9b;
    for (uint16_t a : {0x073F, 0x0EFD, 0x0EFE, 0x0EEE, 0x0EEF}) ram(a) = 0x99;
    Ram want = ram_now();
    want[0x0E22] = 0x5C;
    want[0x0E21] = c.v;
    dpm(want, 0x9C) = 0x12;
    dpm(want, 0x9D) = 0x34;
    dpm(want, 0x9B) = c.want9b;
    for (uint16_t a : {0x071A, 0x073F, 0x0EFD, 0x0EFE, 0x0EEE, 0x0EEF}) want[a] = 0;
    log_io();
    returned(call(fn_0D_F999_M1X1), "$F999");
    ram_is(want, "$F999");
    EXPECT_EQ(g_cpu.X, c.x);
    // The reference is copied through A: A leaves as the byte of $071A.
    EXPECT_EQ(g_cpu.A & 0xFF, 0x34);
    EXPECT_EQ(g_cpu.Y, c.y) << std::hex << (int)c.v;
    const IoWrites order = {{0x210D, 0}, {0x210D, 0}, {0x210F, 0}, {0x210F, 0}, {0x2111, 0}, {0x2111, 0}};
    EXPECT_EQ(io(), order);
  }
}

}  // namespace
