// Resume consistency over the harness's start states: wherever an entry's
// run passes a block that is another entry of its window in its own frame
// (a carried row, an entry the code runs on into, a tail-called entry), the
// native run stopped there by the deadline and finished by that entry ends
// as the uninterrupted run.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "harness.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/interp_bridge.h"
#include "snes/machine/snes.h"

namespace {

const KitgenWindow* window_named(const char* name) {
  for (uint32_t w = 0; w < harness_window_count(); w++)
    if (std::strcmp(harness_window(w)->name, name) == 0) return harness_window(w);
  return nullptr;
}

class HarnessResume : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { harness_boot(); }
  void TearDown() override {
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_memsel = 0;
    g_trovik_stack_top = 0;
  }
};

TEST_P(HarnessResume, InteriorEntriesResumeAsTheWholeRun) {
  const KitgenWindow* w = window_named(GetParam());
  ASSERT_NE(w, nullptr);
  std::set<uint32_t> resumed;  // inner entries checked at least once
  std::set<uint32_t> inner_rows;
  for (uint32_t e = 0; e < w->entry_count; e++) inner_rows.insert(w->entries[e].addr24);
  for (uint32_t e = 0; e < w->entry_count; e++) {
    const KitgenEntry& outer = w->entries[e];
    if (outer.endless || outer.sched || outer.dpdb || outer.how == kKitgenReturn_irq || outer.how == kKitgenReturn_jmp)
      continue;
    const uint8_t kind = outer.how == kKitgenReturn_jsl ? 3 : 2;
    for (uint32_t seed = 0; seed < 8; seed++) {
      const HarnessOutcome whole = harness_run_native({w, &outer, seed, 0});
      if (whole.result != 0) continue;
      // The frame the entry was called with: S before the call less the
      // return address.
      const uint16_t v = (uint16_t)(whole.S - kind);
      std::set<uint32_t> seen;
      for (const HarnessBlockStop& at : harness_listing_blocks({w, &outer, seed, harness_start_master() + (1ull << 40)})) {
        if (at.pc24 == outer.addr24 || !inner_rows.count(at.pc24) || !seen.insert(at.pc24).second) continue;
        const HarnessOutcome stop = harness_run_native({w, &outer, seed, at.master});
        // A yield the outer body itself returned (no callee frame between).
        if (stop.result != kTrovikYield || stop.resume != at.pc24) continue;
        const uint8_t state = (uint8_t)((g_cpu.flag_m ? 2 : 0) | (g_cpu.flag_x ? 1 : 0));
        const KitgenEntry* inner = nullptr;
        for (uint32_t k = 0; k < w->entry_count; k++)
          if (w->entries[k].addr24 == at.pc24 && w->entries[k].state == state) inner = &w->entries[k];
        if (!inner || g_cpu.S != (uint16_t)(v - inner->pushed)) continue;
        g_trovik_stack_top = 0;
        interp_bridge_reset_scheduling_state();
        interp_bridge_set_master_deadline(0);
        g_cpu.host_return_valid = kind;
        cpu_tailcall_inherit_return_context(v, kind);
        char what[96];
        std::snprintf(what, sizeof what, "%s seed %u stopped at $%06X", outer.name, seed, at.pc24);
        EXPECT_EQ(inner->fn(&g_cpu), 0u) << what;
        if (kind == 3) g_cpu.PB = 0x00;  // the caller's bank back after the RTL, as the harness's native run does
        EXPECT_EQ(g_cpu.A, whole.A) << what;
        EXPECT_EQ(g_cpu.X, whole.X) << what;
        EXPECT_EQ(g_cpu.Y, whole.Y) << what;
        EXPECT_EQ(g_cpu.S, whole.S) << what;
        EXPECT_EQ(g_cpu.D, whole.D) << what;
        EXPECT_EQ(g_cpu.DB, whole.DB) << what;
        EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), whole.P) << what;
        EXPECT_EQ(g_cpu.cycles, whole.cycles) << what;
        EXPECT_EQ(g_trovik_stack_top, 0) << what;
        EXPECT_TRUE(std::equal(whole.ram.begin(), whole.ram.end(), g_ram)) << what;
        resumed.insert(at.pc24);
      }
    }
  }
  // Every row the window's bodies carry inline that is an entry of its
  // own is among them.
  EXPECT_FALSE(resumed.empty()) << GetParam();
  for (uint32_t b = 0; b < w->block_count; b++)
    if (w->blocks[b].carried && inner_rows.count(w->blocks[b].addr24)) {
      EXPECT_TRUE(resumed.count(w->blocks[b].addr24)) << GetParam() << std::hex << ": $" << w->blocks[b].addr24;
    }
}

// Program 4's windows with chains of entries and rows carried inline.
INSTANTIATE_TEST_SUITE_P(Windows, HarnessResume, ::testing::Values("bank0e", "bank0d_part0f", "bank0d_part0e_v2"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
