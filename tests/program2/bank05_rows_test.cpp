// Bank $05's dispatch rows: the translated routines fill exactly their
// planned slots; the interpreter-only and bare rows have none and run on
// the interpreter.
#include <set>

#include "program2_fixture.h"

namespace {

TEST(Bank05Rows, BuiltRoutinesFillTheirPlannedSlots) {
  const std::set<uint32_t> built = {0x058874, 0x058949, 0x058E85, 0x058F19, 0x058FFA, 0x0590B6, 0x0590BA,
                                    0x059166, 0x05CBE5, 0x05CC6C, 0x05C800, 0x05C860, 0x05C8F3, 0x05C8FB, 0x05C95B, 0x05C994,
                                    0x05DD7A, 0x05DD87, 0x05E2AA, 0x05E634, 0x05E6B1, 0x05E727, 0x05E82A, 0x05E84C,
                                    0x05EB5A, 0x05EE3A, 0x05C9D3, 0x05CA2E, 0x05CABD, 0x05CAD3, 0x05CB42, 0x05CCB1,
                                    0x05D2B1, 0x05D300, 0x05D330, 0x05D339, 0x05D374, 0x05D3B4, 0x05D458, 0x05D472,
                                    0x05D4EE, 0x05D4F2, 0x05E3BF, 0x05CFE8, 0x05D055, 0x05D7A1, 0x05D7C2, 0x05D7D1,
                                    0x05D815, 0x05DB49, 0x05DC6F, 0x05DC7E, 0x05DCA0, 0x05DD07, 0x05E1CE,
                                    0x05E231, 0x05DDD4, 0x05DDF3, 0x05DE12, 0x05DE31, 0x05DE65,
                                    0x05DFFD, 0x05E0B3, 0x05E11D, 0x05E1AF, 0x05E879, 0x05E95A, 0x05E9AE,
                                    0x05E9B1, 0x05E9BF, 0x05EA38, 0x05EAA0};
  int rows = 0, slots = 0;
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++) {
    const DispatchPlanRow& plan = g_dispatch_plan_v2[i];
    if (plan.addr >> 16 != 0x05) continue;
    const DispatchEntry* row = nullptr;
    for (uint32_t j = 0; j < g_dispatch_table_count; j++)
      if (g_dispatch_table[j].addr == plan.addr) row = &g_dispatch_table[j];
    ASSERT_NE(row, nullptr) << std::hex << plan.addr;
    const bool mine = built.count(plan.addr) != 0;
    if (mine) {
      EXPECT_EQ(plan.kind, kPlanVariants) << std::hex << plan.addr;
    }
    for (int s = 0; s < 4; s++) {
      const bool want = mine && ((plan.state_mask >> s) & 1);
      EXPECT_EQ(row->fn[s] != nullptr, want) << std::hex << plan.addr << " state " << s;
      slots += row->fn[s] != nullptr;
    }
    rows++;
  }
  EXPECT_EQ(rows, 85);
  EXPECT_EQ(slots, 73);
}

}  // namespace
