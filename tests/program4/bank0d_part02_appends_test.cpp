// Program 4's tile-block list appends $0D:9046, $0D:9057, $0D:9061 and
// $0D:9063 with their record builder $0D:9094, the return-only $0D:9024
// and $0D:9025, and the jump-table dispatcher $0D:9693, on the machine.
#include "prog4_states_fixture.h"

uint32_t fn_0D_9024_M1X1(CpuState* cpu);
uint32_t fn_0D_9025_M1X1(CpuState* cpu);
uint32_t bank_0D_9046_M1X1(CpuState* cpu);
uint32_t bank_0D_9057_M1X1(CpuState* cpu);
uint32_t bank_0D_9061_M1X1(CpuState* cpu);
uint32_t bank_0D_9063_M1X1(CpuState* cpu);
uint32_t bank_0D_9094_M1X1(CpuState* cpu);
uint32_t bank_0D_9693_M1X1(CpuState* cpu);

namespace {

class Prog4Appends : public Prog4 {
 protected:
  uint16_t table_word(int n, int k) const {
    return (uint16_t)(rom(0x0D9026 + 8 * n + 2 * k) | rom(0x0D9027 + 8 * n + 2 * k) << 8);
  }
  // The two records of entry n for V at p = $1702 + offset.
  void expect_records(uint8_t offset, uint16_t v, int n, const std::string& what) {
    const uint32_t p = 0x1702 + offset;
    const uint8_t want[] = {(uint8_t)(v >> 8),
                            (uint8_t)v,
                            0x00,
                            0x03,
                            (uint8_t)table_word(n, 0),
                            (uint8_t)(table_word(n, 0) >> 8),
                            (uint8_t)table_word(n, 1),
                            (uint8_t)(table_word(n, 1) >> 8),
                            (uint8_t)(v >> 8),
                            (uint8_t)(v + 0x20),
                            0x00,
                            0x03,
                            (uint8_t)table_word(n, 2),
                            (uint8_t)(table_word(n, 2) >> 8),
                            (uint8_t)table_word(n, 3),
                            (uint8_t)(table_word(n, 3) >> 8),
                            0xFF,
                            0xFF};
    for (uint32_t k = 0; k < sizeof want; k++) EXPECT_EQ(ram(p + k), want[k]) << what << " byte " << k;
  }
  // $0D:9094's steps in m: entry n for the caller's X and Y (Y the append
  // offset plus 1), from dp $02 and $06.
  void built(Ram& m, int n, uint8_t x, uint8_t y) const {
    dpm(m, 0x00) = x;
    dpm(m, 0x01) = y;
    const uint8_t y06 = dpm(m, 0x06), u = (uint8_t)(dpm(m, 0x02) + 0x20);
    dpm(m, 0x03) = y06 >= 0xD0 ? 4 : 0;
    const uint16_t v = (uint16_t)(4 * u + 2 * (y06 & 0x0F) + (y06 >= 0xD0 ? 0x0400 : 0));
    dpm(m, 0x04) = (uint8_t)v;
    dpm(m, 0x05) = (uint8_t)(v >> 8);
    const uint16_t swapped = (uint16_t)(v >> 8 | v << 8);
    put16(m, 0x1701 + y, swapped);
    put16(m, 0x1709 + y, (uint16_t)(swapped + 0x2000));
    put16(m, 0x1703 + y, 0x0300);
    put16(m, 0x170B + y, 0x0300);
    put16(m, 0x1705 + y, table_word(n, 0));
    put16(m, 0x1707 + y, table_word(n, 1));
    put16(m, 0x170D + y, table_word(n, 2));
    put16(m, 0x170F + y, table_word(n, 3));
    put16(m, 0x1711 + y, 0xFFFF);
  }
  // An append of entry n at the list's length, which grows by $10.
  void appended(Ram& m, int n, uint8_t x) const {
    built(m, n, x, (uint8_t)(m[0x1700] + 1));
    put16(m, 0x1700, (uint16_t)(w16(m, 0x1700) + 0x10));
  }
  static void scratch() {
    for (uint8_t a = 0; a < 6; a++)
      if (a != 0x02) dp(a) = 0x5C;
  }
  // The block at the map's origin, V = $0080: dp $02 and $06 zero.
  static void at_origin() { dp(0x02) = dp(0x06) = 0; }
};

TEST_F(Prog4Appends, BlockAddresses) {
  struct Case {
    uint8_t x, y;
    uint16_t v;
  } cases[] = {
      {0x00, 0x00, 0x0080}, {0x00, 0xD5, 0x048A}, {0xE0, 0x00, 0x0000}, {0xE0, 0xD3, 0x0406},
      {0x1C, 0x0F, 0x010E}, {0x1C, 0x00, 0x00F0},
  };
  for (const Case& c : cases) {
    reset();
    set16(0x1700, 0x0000);
    dp(0x02) = c.x;
    dp(0x06) = c.y;
    g_cpu.X = 0x33;
    scratch();
    Ram want = ram_now();
    appended(want, 3, 0x33);
    want[0x0773] = 6;
    returned(call(bank_0D_9046_M1X1), "$9046");
    expect_records(0, c.v, 3, "V " + std::to_string(c.v));
    ram_is(want, "V " + std::to_string(c.v));
    EXPECT_EQ(g_cpu.X, 0x33);
    EXPECT_EQ(g_cpu.Y, 0x01);
    EXPECT_EQ((uint8_t)g_cpu.A, 0x10);
  }
}

// The record builder $9094 on its own: the two records of entry A at
// $1701 + Y for the coordinates dp $02 and $06, X and Y as on entry, A's
// low byte $FF; neither the length nor the request changes.
TEST_F(Prog4Appends, RecordBuilderOnItsOwn) {
  struct Case {
    uint8_t a, y, x02, y06;
    uint16_t v;
  } cases[] = {{0, 0x01, 0x00, 0x00, 0x0080}, {2, 0x21, 0x1C, 0x00, 0x00F0}, {1, 0x41, 0x00, 0xD5, 0x048A},
               // dp $06's low nibble under its bits 5 and 7.
               {0, 0x01, 0x00, 0xAF, 0x009E}};
  for (const Case& c : cases) {
    reset();
    set16(0x1700, 0x0123);
    ram(0x0773) = 0x44;
    dp(0x02) = c.x02;
    dp(0x06) = c.y06;
    g_cpu.A = c.a;
    g_cpu.X = 0x5C;
    g_cpu.Y = c.y;
    scratch();
    Ram want = ram_now();
    built(want, c.a, 0x5C, c.y);
    returned(call(bank_0D_9094_M1X1), "$9094");
    expect_records((uint8_t)(c.y - 1), c.v, c.a, "entry " + std::to_string(c.a));
    ram_is(want, "entry " + std::to_string(c.a));
    EXPECT_EQ(g_cpu.X, 0x5C);
    EXPECT_EQ(g_cpu.Y, c.y);
    EXPECT_EQ((uint8_t)g_cpu.A, 0xFF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(Prog4Appends, EntryByMapValue) {
  struct Case {
    uint8_t a;
    int entry;
  } cases[] = {{0x00, 3}, {0x54, 0}, {0x49, 0}, {0x5A, 1}, {0x4A, 1}, {0x4B, 2}, {0xFF, 2}};
  for (const Case& c : cases) {
    reset();
    set16(0x1700, 0x0120);
    ram(0x0773) = 0x44;  // only $9046 raises the request
    at_origin();
    g_cpu.A = c.a;
    Ram want = ram_now();
    appended(want, c.entry, (uint8_t)g_cpu.X);
    returned(call(bank_0D_9063_M1X1), "$9063");
    expect_records(0x20, 0x0080, c.entry, "map " + std::to_string(c.a));
    ram_is(want, "map " + std::to_string(c.a));
  }
  reset();
  set16(0x1700, 0x0000);
  at_origin();
  g_cpu.A = 0x54;
  Ram want = ram_now();
  appended(want, 3, (uint8_t)g_cpu.X);
  returned(call(bank_0D_9061_M1X1), "$9061");
  expect_records(0, 0x0080, 3, "$9061");
  ram_is(want, "$9061");
  // Only the length's low byte places the append; the word grows.
  reset();
  set16(0x1700, 0x01F8);
  at_origin();
  want = ram_now();
  appended(want, 3, (uint8_t)g_cpu.X);
  returned(call(bank_0D_9061_M1X1), "$9061 at $01F8");
  EXPECT_EQ(ram(0x1702 + 0xF8), 0x00);
  EXPECT_EQ(ram(0x1702 + 0xF9), 0x80);
  EXPECT_EQ(ram16(0x1700), 0x0208);
  ram_is(want, "$9061 at $01F8");
}

TEST_F(Prog4Appends, CountedAppend) {
  set16(0x1700, 0x0000);
  at_origin();
  ram(0x03F2) = 0x07;
  ram(0x03F0) = 0x00;
  ram(0x03EF) = 0x55;
  g_cpu.X = 2;
  g_cpu.A = 0x5A;
  Ram want = ram_now();
  appended(want, 1, 2);
  want[0x03F2] = 0x08;
  want[0x03F0] = 0xFF;
  returned(call(bank_0D_9057_M1X1), "$9057");
  expect_records(0, 0x0080, 1, "$9057");
  ram_is(want, "$9057");
  EXPECT_EQ(g_cpu.X, 2);
  want = ram_now();
  returned(call(fn_0D_9024_M1X1), "$9024");
  returned(call(fn_0D_9025_M1X1), "$9025");
  ram_is(want, "$9024, $9025");
}

// $9061 stopped where it runs on into $9063, resumed there.
TEST_F(Prog4Appends, ResumingAtTheMapEntry) {
  set16(0x1700, 0x0030);
  resumes_as_whole(bank_0D_9061_M1X1, 0x0D9063, bank_0D_9063_M1X1, "$9061");
}

// The stack as a JSR from $0D:C000 leaves it (its last byte at $0D:C000,
// the table from $C001 on): the target of entry A is jumped to by the
// interpreter, and its RTS returns to the caller's caller.
TEST_F(Prog4Appends, TableAfterTheCallersJsr) {
  boot([](Bank0dImage& img) {
    stubs(img);
    img.put(0x0DC001, {0x00, 0x00, 0x00, 0x00, 0x10, 0xC1});
    img.counter(0x0DC110, 0x1F42);
  });
  frame();  // the caller's caller
  const uint16_t s_frame = g_cpu.S;
  kit_push8(&g_cpu, 0xC0);
  kit_push8(&g_cpu, 0x00);
  cpu_tailcall_inherit_return_context(s_frame, 2);
  g_cpu.A = 2;
  for (uint8_t a = 4; a < 8; a++) dp(a) = 0x5C;
  Ram want = ram_now();
  want[0x1F42] = 1;  // entry 2, the word at $C005
  dpm(want, 0x04) = 0x00;
  dpm(want, 0x05) = 0xC0;
  dpm(want, 0x06) = 0x10;
  dpm(want, 0x07) = 0xC1;
  returned(bank_0D_9693_M1X1(&g_cpu), "$9693");
  ram_is(want, "$9693");
}

}  // namespace
