// Every entry of every listing window, native against the listing on the
// interpreter: seeded start states, then a deadline before each block.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "generated/dispatch_v2.h"
#include "harness.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/interp_bridge.h"
#include "snes/machine/snes.h"

namespace {

constexpr uint32_t kSeeds = 24;       // start states per entry
constexpr uint32_t kYieldSeeds = 3;   // start states swept with deadlines
constexpr uint32_t kYieldSweep = 48;  // yields per swept start state at most

class HarnessRuns : public ::testing::Test {
 protected:
  void SetUp() override { harness_boot(); }
  void TearDown() override {
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_memsel = 0;
    g_trovik_stack_top = 0;
  }
};

class KitHarness : public HarnessRuns, public ::testing::WithParamInterface<uint32_t> {
 protected:
  const KitgenWindow& window() const { return *kKitgenWindows[GetParam()]; }
};

TEST_P(KitHarness, EveryEntryAgreesWithItsListing) {
  const KitgenWindow& w = window();
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    if (en.endless) continue;  // swept with deadlines below
    for (uint32_t seed = 0; seed < kSeeds; seed++) {
      HarnessCase c{&w, &en, seed, 0};
      HarnessOutcome n = harness_run_native(c);
      HarnessOutcome l = harness_run_listing(c);
      EXPECT_EQ(harness_compare(n, l), "") << en.name << " seed " << seed;
      EXPECT_EQ(n.name_depth, 0) << en.name << " seed " << seed;
    }
  }
}

// With the deadline passed before a block, the native routine yields at
// that block's address in the state the listing has there.
TEST_P(KitHarness, YieldsAtEveryBlockAsItsListing) {
  const KitgenWindow& w = window();
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    if (en.sched) {
      // Inside a scheduler slice a scheduler-sensitive routine yields at
      // its own address before anything runs.
      HarnessCase c{&w, &en, 100, harness_start_master() + 8000};
      HarnessOutcome n = harness_run_native(c);
      EXPECT_EQ(harness_compare(n, harness_run_listing(c)), "") << en.name;
      EXPECT_EQ(n.result, kTrovikYield) << en.name;
      EXPECT_EQ(n.resume, en.addr24) << en.name;
      continue;
    }
    for (uint32_t seed = 0; seed < kYieldSeeds; seed++) {
      uint32_t yields = 0;
      // Each deadline lies just past the block the previous run yielded at,
      // so the runs yield at one block after the other.
      uint64_t deadline = harness_start_master();
      const uint32_t sweep = en.endless ? 16 : kYieldSweep;
      for (uint32_t j = 0; j < sweep; j++) {
        HarnessCase c{&w, &en, 100 + seed, deadline};
        HarnessOutcome n = harness_run_native(c);
        HarnessOutcome l = harness_run_listing(c);
        ASSERT_EQ(harness_compare(n, l), "") << en.name << " seed " << seed << " yield " << j;
        if (n.result < 0x3FFFFF00u) break;  // ran to the end: every block was a yield point once
        yields++;
        EXPECT_NE(n.resume, 0u) << en.name;
        deadline = n.master + 1;
      }
      EXPECT_GT(yields, 0u) << en.name;
    }
  }
}

// Each planned slot of each address a window starts a block at is filled
// in the table.
TEST_P(KitHarness, EveryPlannedSlotIsFilled) {
  const KitgenWindow& w = window();
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++) {
    const DispatchPlanRow& p = g_dispatch_plan_v2[i];
    bool mine = false;
    // A carried row of another window is that window's to fill.
    bool declared = false;
    for (uint32_t e = 0; e < w.entry_count; e++) declared |= p.addr == w.entries[e].addr24;
    for (uint32_t b = 0; b < w.block_count; b++)
      mine |= p.addr == w.blocks[b].addr24 && (declared || !w.blocks[b].carried);
    if (!mine || p.kind != kPlanVariants) continue;
    const DispatchEntry* row = nullptr;
    for (uint32_t r = 0; r < g_dispatch_table_count; r++)
      if (g_dispatch_table[r].addr == p.addr) row = &g_dispatch_table[r];
    ASSERT_NE(row, nullptr);
    for (int s = 0; s < 4; s++)
      if (p.state_mask & (1 << s)) {
        EXPECT_NE(row->fn[s], nullptr) << std::hex << p.addr << " state " << s;
      }
  }
}

// The comparison looks at the hardware writes in their order, and the
// vertical-blank handler's writes reach the log.
TEST(KitHarnessWrites, OrderAndPresenceOfHardwareWritesCount) {
  HarnessOutcome a, b;
  a.writes = {{0x002100, 0x80, 10}, {0x00420C, 0x00, 10}};
  b.writes = a.writes;
  EXPECT_EQ(harness_compare(a, b), "");
  std::swap(b.writes[0], b.writes[1]);
  EXPECT_NE(harness_compare(a, b), "");
  b.writes = {a.writes[0]};
  EXPECT_NE(harness_compare(a, b), "");

  harness_boot();
  const KitgenWindow* w = nullptr;
  const KitgenEntry* en = nullptr;
  for (uint32_t i = 0; i < kKitgenWindowCount; i++)
    for (uint32_t e = 0; e < kKitgenWindows[i]->entry_count; e++)
      if (std::string(kKitgenWindows[i]->entries[e].name) == "fn_03_8308_M1X1") {
        w = kKitgenWindows[i];
        en = &w->entries[e];
      }
  ASSERT_NE(en, nullptr);
  HarnessOutcome n = harness_run_native({w, en, 1, 0});
  bool inidisp = false, nmitimen = false;
  for (const HarnessIoWrite& x : n.writes) {
    inidisp |= x.addr24 == 0x032100;
    nmitimen |= x.addr24 == 0x034200;
  }
  EXPECT_TRUE(inidisp && nmitimen) << n.writes.size() << " writes";
  interp_bridge_reset_scheduling_state();
  g_memsel = 0;
  g_trovik_stack_top = 0;
}

// Yield equivalence at every block address of the long routines: their
// clear and copy loops run hundreds of blocks, past the sweep above. One
// listing run names each block start with the clock at its deadline test;
// for the first pass of each address, that clock as the deadline stops the
// native routine there in the state the listing has.
class BlockSweep : public HarnessRuns, public ::testing::WithParamInterface<const char*> {};

TEST_P(BlockSweep, EveryBlockAddressYieldsAsTheListing) {
  const KitgenWindow* w = nullptr;
  const KitgenEntry* en = nullptr;
  for (uint32_t i = 0; i < kKitgenWindowCount; i++)
    for (uint32_t e = 0; e < kKitgenWindows[i]->entry_count; e++)
      if (std::string(kKitgenWindows[i]->entries[e].name) == GetParam()) {
        w = kKitgenWindows[i];
        en = &w->entries[e];
      }
  ASSERT_NE(en, nullptr);
  for (uint32_t seed : {7u, 8u}) {
    // A deadline out of reach: the run sees the scheduler as the stopped ones do.
    const HarnessCase whole{w, en, seed, harness_start_master() + (1ull << 40)};
    std::map<uint32_t, uint64_t> first;
    for (const auto& [pc24, master] : harness_listing_blocks(whole)) first.emplace(pc24, master);
    EXPECT_GT(first.size(), 8u) << en->name;
    for (const auto& [pc24, master] : first) {
      const HarnessCase c{w, en, seed, master};
      HarnessOutcome n = harness_run_native(c);
      ASSERT_EQ(harness_compare(n, harness_run_listing(c)), "") << en->name << " at $" << std::hex << pc24;
      EXPECT_EQ(n.resume, pc24) << en->name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LongRoutines, BlockSweep,
                         ::testing::Values("fn_03_9D91_M1X1", "fn_03_9DE3_M1X1", "fn_03_9E0C_M1X1",
                                           "fn_03_9ED8_M1X1", "fn_03_9F3E_M1X1", "fn_03_9F4E_M1X1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(3, 7);
                         });

std::string window_name(const ::testing::TestParamInfo<uint32_t>& info) { return kKitgenWindows[info.param]->name; }

INSTANTIATE_TEST_SUITE_P(Windows, KitHarness, ::testing::Range(0u, kKitgenWindowCount), window_name);

}  // namespace
