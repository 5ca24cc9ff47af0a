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
    returned(call(bank_0D_9046_M1X1), "$9046");
    expect_records(0, c.v, 3, "V " + std::to_string(c.v));
    EXPECT_EQ(ram16(0x1700), 0x0010);
    EXPECT_EQ(ram(0x0773), 6);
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
  } cases[] = {{0, 0x01, 0x00, 0x00, 0x0080}, {2, 0x21, 0x1C, 0x00, 0x00F0}, {1, 0x41, 0x00, 0xD5, 0x048A}};
  for (const Case& c : cases) {
    reset();
    set16(0x1700, 0x0123);
    ram(0x0773) = 0x44;
    dp(0x02) = c.x02;
    dp(0x06) = c.y06;
    g_cpu.A = c.a;
    g_cpu.X = 0x5C;
    g_cpu.Y = c.y;
    returned(call(bank_0D_9094_M1X1), "$9094");
    expect_records((uint8_t)(c.y - 1), c.v, c.a, "entry " + std::to_string(c.a));
    EXPECT_EQ(ram16(0x1700), 0x0123);
    EXPECT_EQ(ram(0x0773), 0x44);
    EXPECT_EQ(dp(0x00), 0x5C);
    EXPECT_EQ(dp(0x01), c.y);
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
    ram(0x0773) = 0x44;
    g_cpu.A = c.a;
    returned(call(bank_0D_9063_M1X1), "$9063");
    expect_records(0x20, 0x0080, c.entry, "map " + std::to_string(c.a));
    EXPECT_EQ(ram16(0x1700), 0x0130);
    EXPECT_EQ(ram(0x0773), 0x44) << "only $9046 raises the request";
  }
  reset();
  g_cpu.A = 0x54;
  returned(call(bank_0D_9061_M1X1), "$9061");
  expect_records(0, 0x0080, 3, "$9061");
  // Only the length's low byte places the append; the word grows.
  reset();
  set16(0x1700, 0x01F8);
  returned(call(bank_0D_9061_M1X1), "$9061 at $01F8");
  EXPECT_EQ(ram(0x1702 + 0xF8), 0x00);
  EXPECT_EQ(ram(0x1702 + 0xF9), 0x80);
  EXPECT_EQ(ram16(0x1700), 0x0208);
}

TEST_F(Prog4Appends, CountedAppend) {
  ram(0x03F2) = 0x07;
  ram(0x03F0) = 0x00;
  ram(0x03EF) = 0x55;
  g_cpu.X = 2;
  g_cpu.A = 0x5A;
  returned(call(bank_0D_9057_M1X1), "$9057");
  expect_records(0, 0x0080, 1, "$9057");
  EXPECT_EQ(ram(0x03F2), 0x08);
  EXPECT_EQ(ram(0x03F0), 0xFF);
  EXPECT_EQ(ram(0x03EF), 0x55);
  EXPECT_EQ(g_cpu.X, 2);
  returned(call(fn_0D_9024_M1X1), "$9024");
  returned(call(fn_0D_9025_M1X1), "$9025");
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
  returned(bank_0D_9693_M1X1(&g_cpu), "$9693");
  EXPECT_EQ(ram(0x1F42), 1) << "entry 2, the word at $C005";
  EXPECT_EQ(dp(0x04), 0x00);
  EXPECT_EQ(dp(0x05), 0xC0);
  EXPECT_EQ(dp(0x06), 0x10);
  EXPECT_EQ(dp(0x07), 0xC1);
}

}  // namespace
