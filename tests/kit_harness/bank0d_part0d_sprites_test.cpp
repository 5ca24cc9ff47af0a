// Program 4's sprite-buffer column stores and the slot kind dispatch at
// $0D:EE40, on the machine.
#include "bank0d_fixture.h"

uint32_t bank_0D_EB84_M1X1(CpuState* cpu);
uint32_t fn_0D_EB8A_M1X1(CpuState* cpu);
uint32_t bank_0D_EB93_M1X1(CpuState* cpu);
uint32_t fn_0D_EE40_M1X1(CpuState* cpu);
uint32_t fn_0D_EE5D_M1X1(CpuState* cpu);

namespace {

using Bank0dColumnStores = Bank0d;

TEST_F(Bank0dColumnStores, BytesWrittenAndNothingElse) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t y;
    std::vector<uint16_t> cells;
  } cases[] = {
      {"$EB84", bank_0D_EB84_M1X1, 0x00, {0x080D, 0x0809, 0x0805, 0x0801}},
      {"$EB8A", fn_0D_EB8A_M1X1, 0x00, {0x0805, 0x0801}},
      {"$EB84 Y = $FF", bank_0D_EB84_M1X1, 0xFF, {0x090C, 0x0908, 0x0904, 0x0900}},
      {"$EB93 Y = $FF", bank_0D_EB93_M1X1, 0xFF, {0x0A14, 0x0A10, 0x0A0C, 0x0A08, 0x0A04, 0x0A00}},
      {"$EB93 attributes", bank_0D_EB93_M1X1, 0x12, {0x0927, 0x0923, 0x091F, 0x091B, 0x0917, 0x0913}},
  };
  for (const Case& c : cases) {
    reset();
    for (int k = 0x0800; k < 0x0A20; k++) ram(k) = 0x5A;
    g_cpu.A = 0xF0;
    g_cpu.X = 0x3C;
    g_cpu.Y = c.y;
    g_cpu.flag_c = 1;
    g_cpu.flag_z = 1;
    const uint8_t p = cpu_mirrors_to_p(&g_cpu);
    returned(call(c.fn), c.what);
    for (int k = 0x0800; k < 0x0A20; k++) {
      const bool listed = std::find(c.cells.begin(), c.cells.end(), k) != c.cells.end();
      EXPECT_EQ(ram(k), listed ? 0xF0 : 0x5A) << c.what << " $" << std::hex << k;
    }
    EXPECT_EQ(g_cpu.A, 0xF0);
    EXPECT_EQ(g_cpu.X, 0x3C);
    EXPECT_EQ(g_cpu.Y, c.y);
    EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), p) << c.what;
  }
}

TEST_F(Bank0dColumnStores, OneDeadlineTestAtTheEntry) {
  for (TrovikEntryFn fn : {bank_0D_EB84_M1X1, bank_0D_EB93_M1X1}) {
    reset();
    std::map<uint32_t, Stop> s = stops(fn);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s.begin()->second.ram[0x0801], 0) << "before any store";
  }
}

using Bank0dKindDispatch = Bank0d;

TEST_F(Bank0dKindDispatch, Kinds) {
  struct Case {
    uint8_t kind, bc;
    uint8_t f913, ccea, d22a, ee6f;
  } cases[] = {{0x0C, 0x02, 1, 0, 0, 0}, {0x08, 0x02, 0, 1, 1, 0}, {0x08, 0x03, 0, 0, 1, 0},
               {0x33, 0x02, 0, 1, 1, 0}, {0x33, 0x03, 0, 0, 1, 0}, {0x00, 0x02, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 5;
    dp(0x1C + 5) = c.kind;
    dp(0xBC + 5) = c.bc;
    returned(call(fn_0D_EE40_M1X1), "dispatch");
    EXPECT_EQ(ram(kCntF913), c.f913) << (int)c.kind << " " << (int)c.bc;
    EXPECT_EQ(ram(kCntCCEA), c.ccea) << (int)c.kind << " " << (int)c.bc;
    EXPECT_EQ(ram(kCntD22A), c.d22a) << (int)c.kind << " " << (int)c.bc;
    EXPECT_EQ(ram(kSeenEE6F + 2), c.ee6f) << (int)c.kind;
    if (c.ee6f) {
      EXPECT_EQ(ram(kSeenEE6F), c.kind) << "A at $EE6F";
      EXPECT_EQ(ram(kSeenEE6F + 1), 5) << "X at $EE6F";
    }
  }
}

TEST_F(Bank0dKindDispatch, DeadlineAtTheSecondTestYieldsThere) {
  g_cpu.X = 5;
  dp(0x1C + 5) = 0x33;
  dp(0xBC + 5) = 0x02;
  std::map<uint32_t, Stop> s = stops(fn_0D_EE40_M1X1);
  ASSERT_TRUE(s.count(0x0DEE5D));
  EXPECT_EQ(s.at(0x0DEE5D).cpu.A, 0x33) << "the kind byte stays in A";
  EXPECT_EQ(s.at(0x0DEE5D).ram[kCntCCEA], 0);
  // Entered at $EE5D with the kind in A.
  g_cpu.A = 0x33;
  returned(call(fn_0D_EE5D_M1X1), "$EE5D");
  EXPECT_EQ(ram(kCntCCEA), 1);
  EXPECT_EQ(ram(kCntD22A), 1);
}

}  // namespace
