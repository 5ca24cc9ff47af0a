// The generated dispatch table, its plan and the module registration.
#include <map>

#include "kit_fixture.h"

namespace {

TEST(DispatchTable, HoldsAllRowsSortedFromFirstToLast) {
  ASSERT_EQ(g_dispatch_table_count, 1129u);
  ASSERT_EQ(g_dispatch_plan_v2_count, 1129u);
  EXPECT_EQ(g_dispatch_table[0].addr, 0x0080DEu);
  EXPECT_EQ(g_dispatch_table[1128].addr, 0x208006u);
  for (uint32_t i = 0; i < g_dispatch_table_count; i++) {
    if (i) {
      EXPECT_LT(g_dispatch_table[i - 1].addr, g_dispatch_table[i].addr) << i;
    }
    EXPECT_EQ(g_dispatch_table[i].addr, g_dispatch_plan_v2[i].addr) << i;
    EXPECT_EQ(g_dispatch_table[i].addr >> 24, 0u);
    EXPECT_EQ(g_dispatch_table[i].inline_arg_bytes, 0);
    // A filled slot is one the plan has.
    for (int s = 0; s < 4; s++) {
      if (g_dispatch_table[i].fn[s]) {
        EXPECT_TRUE(g_dispatch_plan_v2[i].state_mask & (1 << s)) << i << " " << s;
      }
    }
  }
}

TEST(DispatchTable, PlanHasThePublishedComposition) {
  struct Count {
    int entries = 0, m11 = 0, m00 = 0, m10 = 0, m01 = 0, multi = 0, interp = 0, bare = 0, slots = 0;
  };
  std::map<uint8_t, Count> by_bank;
  Count all;
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++) {
    const DispatchPlanRow& r = g_dispatch_plan_v2[i];
    for (Count* c : {&by_bank[(uint8_t)(r.addr >> 16)], &all}) {
      c->entries++;
      c->slots += __builtin_popcount(r.state_mask);
      if (r.kind == kPlanInterpreterOnly) c->interp++;
      else if (r.kind == kPlanBare) c->bare++;
      else if (r.state_mask == 8) c->m11++;
      else if (r.state_mask == 1) c->m00++;
      else if (r.state_mask == 4) c->m10++;
      else if (r.state_mask == 2) c->m01++;
      else c->multi++;
      if (r.kind != kPlanVariants) {
        EXPECT_EQ(r.state_mask, 0) << std::hex << r.addr;
      }
    }
  }
  struct Row {
    uint8_t bank;
    int entries, m11, m00, m10, m01, multi, interp, bare;
  } rows[] = {
      {0x00, 9, 5, 0, 0, 0, 1, 0, 3},      {0x03, 429, 379, 1, 1, 1, 0, 37, 10}, {0x04, 76, 61, 8, 2, 0, 0, 3, 2},
      {0x05, 85, 62, 6, 3, 0, 1, 11, 2},   {0x0D, 387, 335, 1, 1, 0, 0, 46, 4},  {0x0E, 47, 30, 10, 2, 0, 0, 5, 0},
      {0x0F, 94, 70, 6, 3, 0, 1, 12, 2},   {0x11, 1, 1, 0, 0, 0, 0, 0, 0},       {0x20, 1, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& w : rows) {
    const Count& c = by_bank[w.bank];
    EXPECT_EQ(c.entries, w.entries) << std::hex << (int)w.bank;
    EXPECT_EQ(c.m11, w.m11) << std::hex << (int)w.bank;
    EXPECT_EQ(c.m00, w.m00) << std::hex << (int)w.bank;
    EXPECT_EQ(c.m10, w.m10) << std::hex << (int)w.bank;
    EXPECT_EQ(c.m01, w.m01) << std::hex << (int)w.bank;
    EXPECT_EQ(c.multi, w.multi) << std::hex << (int)w.bank;
    EXPECT_EQ(c.interp, w.interp) << std::hex << (int)w.bank;
    EXPECT_EQ(c.bare, w.bare) << std::hex << (int)w.bank;
  }
  EXPECT_EQ(by_bank.size(), 9u);
  // $03:87D3 is counted as interpreter-only: no listing of it holds the
  // addresses around it.
  EXPECT_EQ(all.slots, 997);
  EXPECT_EQ(all.interp, 114);
  EXPECT_EQ(all.bare, 23);
}

const DispatchEntry* row(uint32_t addr) {
  for (uint32_t i = 0; i < g_dispatch_table_count; i++)
    if (g_dispatch_table[i].addr == addr) return &g_dispatch_table[i];
  return nullptr;
}
const DispatchPlanRow* plan(uint32_t addr) {
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++)
    if (g_dispatch_plan_v2[i].addr == addr) return &g_dispatch_plan_v2[i];
  return nullptr;
}

TEST(DispatchTable, BuiltRoutinesFillTheirSlots) {
  const DispatchEntry* irq = row(0x00836C);
  ASSERT_NE(irq, nullptr);
  EXPECT_EQ(irq->fn[0], I_IRQ_M0X0);
  EXPECT_EQ(irq->fn[1], I_IRQ_M0X1);
  EXPECT_EQ(irq->fn[2], I_IRQ_M1X0);
  EXPECT_EQ(irq->fn[3], I_IRQ_M1X1);
  struct Case {
    uint32_t addr;
    TrovikEntryFn fn;
  } built[] = {{0x00838B, bank_00_838B_M1X1}, {0x0083A2, bank_00_83A2_M1X1}, {0x0083A7, bank_00_83A7_M1X1},
               {0x0083AC, bank_00_83AC_M1X1}, {0x0083B1, bank_00_83B1_M1X1}, {0x118006, bank_11_8006_M1X1},
               {0x208006, bank_20_8006_M1X1}};
  for (const Case& c : built) {
    const DispatchEntry* e = row(c.addr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fn[3], c.fn) << std::hex << c.addr;
    EXPECT_EQ(e->fn[0] || e->fn[1] || e->fn[2], false);
  }
  // Rows whose routines are planned but not part of this build stay empty or
  // hold the variant their plan names.
  EXPECT_EQ(plan(0x038880)->state_mask, 0x2) << "$03:8880 is M0X1 only";
  EXPECT_EQ(plan(0x05E6B1)->state_mask, 0x9);
  EXPECT_EQ(plan(0x0FF027)->state_mask, 0x9);
  EXPECT_EQ(plan(0x0080DE)->kind, kPlanBare);
  EXPECT_EQ(plan(0x03825F)->kind, kPlanInterpreterOnly);
}

class DispatchLookup : public KitMachine {
 protected:
  void SetUp() override {
    KitMachine::SetUp();
    snes_program_module_select(&g_program_module);
  }
};

TEST_F(DispatchLookup, ByAddressAndVariant) {
  const TrovikEntryFn irq[4] = {I_IRQ_M0X0, I_IRQ_M0X1, I_IRQ_M1X0, I_IRQ_M1X1};
  for (int s = 0; s < 4; s++) {
    g_cpu.flag_m = (s >> 1) & 1;
    g_cpu.flag_x = s & 1;
    EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x00836C), irq[s]) << s;
    EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x80836C), 1) << "the FastROM mirror serves the same routine";
    EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x118006), s == 3 ? bank_11_8006_M1X1 : nullptr) << s;
  }
  g_cpu.flag_m = g_cpu.flag_x = 1;
  EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x0080DE), 0) << "bare row";
  for (uint32_t a : {0x7E0000u, 0x7E8000u, 0x7F1234u}) EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, a), 0);
  EXPECT_EQ(g_ram_routine_guard_count, 1u);
  EXPECT_EQ(g_ram_routine_guards[0].addr, 0xFFFFFFFFu);
  EXPECT_EQ(g_ram_routine_guards[0].length, 0u);
  EXPECT_EQ(g_ram_routine_guards[0].fnv1a, 0u);
}

TEST(ProgramModule, MainIsRegisteredBeforeTheTestsRun) {
  const ProgramModule* m = snes_program_module_find("main");
  EXPECT_EQ(snes_program_module_count(), 1u);
  ASSERT_EQ(m, &g_program_module);
  EXPECT_STREQ(m->note, "");
  EXPECT_EQ(m->dispatch, g_dispatch_table);
  EXPECT_EQ(m->dispatch_count, 1129u);
  EXPECT_EQ(m->guards, g_ram_routine_guards);
  EXPECT_EQ(m->guard_count, 1u);
  EXPECT_EQ(m->image_size, 0x200000u);
  // Digests are build settings, empty by default.
  EXPECT_STREQ(m->program_digest, KAVOSET_TEST_PROGRAM_DIGEST);
  EXPECT_STREQ(m->build_digest, KAVOSET_TEST_BUILD_DIGEST);

  testing::internal::CaptureStderr();
  EXPECT_EQ(snes_program_module_register_generated(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[program-module] duplicate module id 'main' -- two generated trees claim the same identity; the second "
            "is ignored\n");
}

}  // namespace
