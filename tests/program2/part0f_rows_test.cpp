// Program 2's dispatch rows of $03:F800-$FFFF: every planned slot filled,
// the two interpreter-only rows empty, and the aliases' ways in.
#include "part0f_fixture.h"

namespace {

TEST(Part0fRows, FortyTwoTranslatedAndTwoInterpreterOnly) {
  int rows = 0, slots = 0;
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++) {
    const DispatchPlanRow& plan = g_dispatch_plan_v2[i];
    if (plan.addr < 0x03F800 || plan.addr > 0x03FFFF) continue;
    const DispatchEntry* row = nullptr;
    for (uint32_t j = 0; j < g_dispatch_table_count; j++)
      if (g_dispatch_table[j].addr == plan.addr) row = &g_dispatch_table[j];
    ASSERT_NE(row, nullptr) << std::hex << plan.addr;
    const bool interpreted = plan.addr == 0x03F861 || plan.addr == 0x03F885;
    EXPECT_EQ(plan.kind, interpreted ? kPlanInterpreterOnly : kPlanVariants) << std::hex << plan.addr;
    for (int s = 0; s < 4; s++) {
      EXPECT_EQ(row->fn[s] != nullptr, !interpreted && s == kKitM1X1) << std::hex << plan.addr << " state " << s;
      slots += row->fn[s] != nullptr;
    }
    rows++;
  }
  EXPECT_EQ(rows, 44);
  EXPECT_EQ(slots, 42);
}

class Part0fAliases : public Part0f {};

TEST_F(Part0fAliases, OtherFlagsAndInterpreterOnlyRowsRunTheGuestCode) {
  // Markers, not callees: they show which tier ran the guest code there.
  boot_with([](Prog2Image& img) {
    img.counter(0x03F804, 0x1F70, false);
    img.counter(0x03F861, 0x1F74, false);
    img.counter(0x03F885, 0x1F78, false);
  });
  ram(0x03D0) = 0;
  ram(0x0B45) = 0x40;
  returned(call(fn_03_F804), "M1X1: the variant");
  EXPECT_EQ(ram(0x1F70), 0);
  g_cpu.flag_m = 0;
  returned(call(fn_03_F804), "M0X1: the interpreter at $F804");
  EXPECT_EQ(ram(0x1F70), 1);
  for (int m = 0; m < 2; m++) {
    g_cpu.flag_m = (uint8_t)m;
    returned(call(fn_03_F861));
    returned(call(fn_03_F885));
  }
  EXPECT_EQ(ram(0x1F74), 2);
  EXPECT_EQ(ram(0x1F78), 2);
}

TEST_F(Part0fAliases, DeadlineAtEntryYieldsBeforeAnyChange) {
  const auto before = ram_now();
  g_cpu.A = 4;
  frame(2);
  const uint16_t s = g_cpu.S;
  deadline_passed();
  const uint32_t r = fn_03_FB58_M1X1(&g_cpu);
  EXPECT_EQ(r, 0x40000000u);
  EXPECT_EQ(g_trovik_stack_top, 0);
  EXPECT_EQ(g_br.unwind_pc24, 0x03FB58u);
  EXPECT_EQ(g_cpu.S, s);
  EXPECT_EQ(a8(), 4);
  EXPECT_EQ(changed_outside(before, {}), std::vector<uint32_t>{});
}

using Part0fAliasesDeathTest = Part0fAliases;
TEST_F(Part0fAliasesDeathTest, AnUnwindAtTheAliasAbortsWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  frame(2);
  deadline_passed();
  EXPECT_DEATH(fn_03_FC60(&g_cpu), "SKIP_1073741824 leaked past void alias fn_03_FC60\n");
}

}  // namespace
