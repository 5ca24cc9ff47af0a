// Program 2, bank $03, $A000-$A7FF on the machine: the table jump $A300 and
// the counter step $A315.
#include "program2_fixture.h"

uint32_t fn_03_A300_M1X1(CpuState* cpu);
uint32_t fn_03_A315_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntA436 = 0x1F90;

class TableJump : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.counter(0x03A436, kCntA436, false);
      img.word(0x03A315, 0xA000);  // entry 8 reads the first word of $A315's code
    });
  }
};

TEST_F(TableJump, EntryNumbers) {
  struct Case {
    uint8_t a;
    bool a315, a436, a000;
  } cases[] = {{0, true, false, false},  {4, true, false, false},  {0x84, true, false, false},
               {3, false, true, false},  {7, false, true, false},  {1, false, false, false},
               {6, false, false, false}, {8, false, false, true}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0726) = 0x01;
    ram(0x0EC9) = 0;
    g_cpu.A = c.a;
    returned(call(fn_03_A300_M1X1), "entry");
    EXPECT_EQ(ram(0x0726), c.a315 ? 0x02 : 0x01) << (int)c.a;
    EXPECT_EQ(ram(kCntA436), c.a436 ? 1 : 0) << (int)c.a;
    EXPECT_EQ(ram(kCntA000), c.a000 ? 1 : 0) << (int)c.a;
    if (c.a315) {
      EXPECT_EQ(g_cpu.X, (uint8_t)(c.a << 1)) << (int)c.a;
      EXPECT_EQ(g_cpu.flag_c, c.a >> 7) << (int)c.a << ": the carry of the doubling reaches the target";
    }
  }
}

TEST_F(TableJump, Counters) {
  struct Case {
    uint8_t v726, v725, v6a0;
    uint8_t v726_after, v725_after, v6a0_after;
  } cases[] = {{0x0E, 3, 0x1F, 0x0F, 3, 0x00}, {0x0F, 3, 0x3F, 0x00, 4, 0x00}, {0xFF, 3, 0x05, 0x00, 4, 0x06}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0726) = c.v726;
    ram(0x0725) = c.v725;
    ram(0x06A0) = c.v6a0;
    returned(call(fn_03_A315_M1X1), "counters");
    EXPECT_EQ(ram(0x0726), c.v726_after) << (int)c.v726;
    EXPECT_EQ(ram(0x0725), c.v725_after) << (int)c.v726;
    EXPECT_EQ(ram(0x06A0), c.v6a0_after) << (int)c.v6a0;
    EXPECT_EQ((uint8_t)g_cpu.A, c.v6a0_after) << (int)c.v6a0;
  }
}

}  // namespace
