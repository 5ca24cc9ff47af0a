// The generator's faster forms against its plain ones: a few windows written
// again with KITGEN_LITERAL=1 (full-width index registers) run every entry
// beside the program's own bodies, from the same start states and at
// deadlines inside them, and must end alike.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "generated/dispatch_v2.h"
#include "generated/kitgen_manifest.h"
#include "generated/routine_kit.h"
#include "harness.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/bridge/interp_bridge.h"

// Each window in a namespace of its own: its bodies, aliases and manifest
// (whose entries point at these bodies) beside the program's symbols. The
// routines of other windows it calls are the program's own (the plain form
// of a window calls the same natives the faster one does).
#undef KIT_WEAK_ENTRY
#define KIT_WEAK_ENTRY(name)                     \
  }                                              \
  uint32_t name(CpuState*) __attribute__((weak)); \
  namespace LITERAL_WINDOW {                     \
  using ::name
#define LITERAL_WINDOW literal_bank20
namespace LITERAL_WINDOW {
#include "literal_forms/bank20.cpp"
#include "literal_forms/bank20_manifest.cpp"
}  // namespace LITERAL_WINDOW
#undef LITERAL_WINDOW
#define LITERAL_WINDOW literal_bank0d_part09
namespace LITERAL_WINDOW {
#include "literal_forms/bank0d_part09_v2.cpp"
#include "literal_forms/bank0d_part09_v2_manifest.cpp"
}  // namespace LITERAL_WINDOW
#undef LITERAL_WINDOW
#define LITERAL_WINDOW literal_bank0d_part0a
namespace LITERAL_WINDOW {
#include "literal_forms/bank0d_part0a_v2.cpp"
#include "literal_forms/bank0d_part0a_v2_manifest.cpp"
}  // namespace LITERAL_WINDOW
#undef LITERAL_WINDOW

namespace {

struct StateGuard {
  ~StateGuard() {
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_trovik_stack_top = 0;
  }
};

const KitgenWindow* program_window(const char* name) {
  for (uint32_t w = 0; w < kKitgenWindowCount; w++)
    if (std::strcmp(kKitgenWindows[w]->name, name) == 0) return kKitgenWindows[w];
  return nullptr;
}

// Every entry of the three windows from the harness's start states, every
// fourth of them stopped at a deadline a few blocks in.
TEST(KitLiteralForms, EveryEntryEndsAsItsPlainForm) {
  StateGuard guard;
  harness_boot();
  const KitgenWindow* plain[] = {&literal_bank20::kKitgenWindow_bank20,
                                 &literal_bank0d_part09::kKitgenWindow_bank0d_part09_v2,
                                 &literal_bank0d_part0a::kKitgenWindow_bank0d_part0a_v2};
  uint32_t compared = 0;
  for (const KitgenWindow* lw : plain) {
    const KitgenWindow* pw = program_window(lw->name);
    ASSERT_NE(pw, nullptr) << lw->name;
    ASSERT_EQ(pw->entry_count, lw->entry_count) << lw->name;
    for (uint32_t e = 0; e < pw->entry_count; e++) {
      const KitgenEntry& fast_entry = pw->entries[e];
      const KitgenEntry& plain_entry = lw->entries[e];
      ASSERT_STREQ(fast_entry.name, plain_entry.name);
      const uint32_t seeds = fast_entry.seeds ? fast_entry.seeds : 24;  // the harness's own count
      for (uint32_t seed = 0; seed < seeds; seed++) {
        HarnessCase fc{pw, &fast_entry, seed, fast_entry.endless ? harness_start_master() + 20000 : 0};
        // Every fourth case stops at a deadline a few blocks in.
        if (seed % 4 == 3) fc.deadline = harness_start_master() + 40 * (seed % 16 + 1);
        HarnessCase lc = fc;
        lc.entry = &plain_entry;
        HarnessOutcome fast = harness_run_native(fc);
        g_trovik_stack_top = 0;
        interp_bridge_reset_scheduling_state();
        HarnessOutcome literal = harness_run_native(lc);
        g_trovik_stack_top = 0;
        interp_bridge_reset_scheduling_state();
        interp_bridge_set_master_deadline(0);
        EXPECT_EQ(harness_compare(fast, literal), "") << fast_entry.name << " seed " << seed;
        compared++;
      }
    }
  }
  EXPECT_GT(compared, 0u);
}

// The check after a call in both forms: every translated callee kept on
// the interpreter, and the hand-backs changed, at every call site of the
// windows in turn another DB and D, other widths and (with the stack in
// page 1) emulation mode. The faster form compares four bytes at once and
// keeps the mode of a call made in emulation mode in call_e; the plain one
// reads the mode before the call and the flag bytes after it one by one.
TEST(KitLiteralForms, EveryCallSiteHoldsTheHandBackAsItsPlainForm) {
  StateGuard guard;
  harness_boot();
  // Every translated slot off, and the hand-backs changed, for this test alone.
  struct CalleesOff {
    std::vector<uint8_t> gates{g_dispatch_slot_off, g_dispatch_slot_off + g_dispatch_table_count * 4};
    ~CalleesOff() {
      harness_change_hand_backs(nullptr);
      for (uint32_t s = 0; s < gates.size(); s++) routine_proof_set_slot_off(s, gates[s]);
    }
  } off;
  for (uint32_t s = 0; s < g_dispatch_table_count * 4; s++)
    if (g_dispatch_table[s / 4].fn[s % 4]) routine_proof_set_slot_off(s, true);
  HarnessHandBackPlan plan;
  harness_change_hand_backs(&plan);
  const KitgenWindow* plain[] = {&literal_bank0d_part09::kKitgenWindow_bank0d_part09_v2,
                                 &literal_bank0d_part0a::kKitgenWindow_bank0d_part0a_v2};
  uint32_t compared = 0;
  for (const KitgenWindow* lw : plain) {
    const KitgenWindow* pw = program_window(lw->name);
    ASSERT_NE(pw, nullptr) << lw->name;
    uint32_t index = 0;
    while (harness_window(index) != pw) index++;
    const std::vector<uint32_t> sites = harness_call_sites(index);
    ASSERT_FALSE(sites.empty()) << lw->name;
    for (int kind = 0; kind < 3; kind++) {
      plan.widths_at.clear();
      plan.mode_at.clear();
      if (kind == 1) plan.widths_at.insert(sites.begin(), sites.end());
      if (kind == 2) plan.mode_at.insert(sites.begin(), sites.end());
      for (uint32_t e = 0; e < pw->entry_count; e++) {
        const uint32_t seeds = pw->entries[e].seeds ? pw->entries[e].seeds : 24;
        for (uint32_t seed = 0; seed < seeds; seed++) {
          HarnessCase fc{pw, &pw->entries[e], seed, 0};
          if (kind == 2) fc.stack_page = 1;
          HarnessCase lc = fc;
          lc.entry = &lw->entries[e];
          const HarnessOutcome fast = harness_run_native(fc);
          const HarnessOutcome literal = harness_run_native(lc);
          EXPECT_EQ(harness_compare(fast, literal), "")
              << pw->entries[e].name << " seed " << seed << " kind " << kind;
          compared++;
        }
      }
    }
  }
  EXPECT_GT(compared, 0u);
}

}  // namespace
