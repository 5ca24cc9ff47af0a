// Program 4's state exchange $0D:A026 (with its return-only entry
// $0D:A04D), the flag store $0D:A04E and the direct-page slot routines
// $0D:A61A and $0D:A7F1 on the machine.
#include "bank0d_fixture.h"

uint32_t fn_0D_A026_M1X1(CpuState* cpu);
uint32_t fn_0D_A04D_M1X1(CpuState* cpu);
uint32_t fn_0D_A04E_M1X1(CpuState* cpu);
uint32_t bank_0D_A61A_M1X1(CpuState* cpu);
uint32_t bank_0D_A7F1_M1X1(CpuState* cpu);

namespace {

using Prog4Exchange = Bank0d;

TEST_F(Prog4Exchange, ExchangeOfThePlayCells) {
  struct Case {
    const char* name;
    uint8_t allowed, second0, flags;
    bool swapped;
    uint8_t flags_after;
  } cases[] = {
      {"allowed", 1, 11, 0x00, true, 0x01},
      {"only bit 0 flips", 1, 11, 0xFE, true, 0xFF},
      {"$077A zero", 0, 11, 0x00, false, 0x00},
      {"second block's bit 7", 1, 0x80, 0x00, false, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x077A) = c.allowed;
    ram(0x0753) = c.flags;
    for (int k = 0; k < 7; k++) {
      ram(0x075A + k) = (uint8_t)(1 + k);
      ram(0x0761 + k) = (uint8_t)(k ? 11 + k : c.second0);
    }
    g_cpu.X = 0x44;
    Ram want = ram_now();
    for (int k = 0; k < 7 && c.swapped; k++) std::swap(want[0x075A + k], want[0x0761 + k]);
    want[0x0753] = c.flags_after;
    returned(call(fn_0D_A026_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(g_cpu.flag_c, c.swapped ? 0 : 1) << c.name;
    EXPECT_EQ(g_cpu.X, c.swapped ? 0xFF : 0x44) << c.name;
  }
  // Twice is none.
  reset();
  ram(0x077A) = 1;
  for (int k = 0; k < 14; k++) ram(0x075A + k) = (uint8_t)(k + 1);
  const Ram same = ram_now();
  returned(call(fn_0D_A026_M1X1), "once");
  returned(call(fn_0D_A026_M1X1), "twice");
  ram_is(same, "twice");
}

TEST_F(Prog4Exchange, ReturnOnlyEntryAndFlagStore) {
  g_cpu.A = 0x12;
  g_cpu.flag_c = 1;
  ram(0x077A) = 1;
  Ram want = ram_now();
  returned(call(fn_0D_A04D_M1X1), "$A04D");
  ram_is(want, "$A04D");
  EXPECT_EQ(g_cpu.A, 0x12);
  EXPECT_EQ(g_cpu.flag_c, 1);
  want[0x06C9] = 0xFF;
  returned(call(fn_0D_A04E_M1X1), "$A04E");
  ram_is(want, "$A04E");
  EXPECT_EQ((uint8_t)g_cpu.A, 0xFF);
  EXPECT_EQ(g_cpu.flag_n, 1);
  EXPECT_EQ(g_cpu.flag_z, 0);
}

TEST_F(Prog4Exchange, ResumingAtTheReturnOnlyEntryEndsAsTheWholeExchange) {
  ram(0x077A) = 1;
  resumes_as_whole(fn_0D_A026_M1X1, 0x0DA04D, fn_0D_A04D_M1X1, "exchange");
  reset();
  resumes_as_whole(fn_0D_A026_M1X1, 0x0DA04D, fn_0D_A04D_M1X1, "no exchange");
}

TEST_F(Prog4Exchange, ClearMatchingSlots) {
  g_cpu.D = 0x0300;
  for (int n = 0; n < 10; n++) {
    dp(0x10 + n) = (uint8_t)(0x40 + n);
    dp(0x1C + n) = (n == 0 || n == 8 || n == 9) ? 0x33 : (uint8_t)(0x20 + n);
  }
  g_cpu.A = 0x33;
  dp(0x00) = 0x5C;
  Ram want = ram_now();
  dpm(want, 0x10) = dpm(want, 0x18) = 0;  // slot 9 is not looked at
  dpm(want, 0x00) = 0x33;
  returned(call(bank_0D_A61A_M1X1), "$A61A");
  ram_is(want, "$A61A");
  EXPECT_EQ((uint8_t)g_cpu.A, 0x00);
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_EQ(g_cpu.Y, 0x33) << "slot 0's identifier";
}

TEST_F(Prog4Exchange, FirstFreeSlot) {
  struct Case {
    std::vector<uint8_t> states;  // slots 0-8
    uint8_t x, carry;
  } cases[] = {
      {{5, 7, 0, 1, 1, 1, 1, 1, 1}, 2, 0},
      {{0, 7, 0, 1, 1, 1, 1, 1, 1}, 0, 0},
      {{1, 1, 1, 1, 1, 1, 1, 0, 1}, 7, 0},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 8, 1},
      {{1, 1, 1, 1, 1, 1, 1, 1, 0}, 8, 1},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.D = 0x0200;
    for (int n = 0; n < 9; n++) dp(0x10 + n) = c.states[n];
    const Ram same = ram_now();
    returned(call(bank_0D_A7F1_M1X1), "$A7F1");
    ram_is(same, "$A7F1");
    EXPECT_EQ(g_cpu.X, c.x);
    EXPECT_EQ(g_cpu.flag_c, c.carry);
    if (!c.carry) {
      EXPECT_EQ((uint8_t)g_cpu.A, 0);
    }
  }
}

}  // namespace
