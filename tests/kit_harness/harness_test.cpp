// Every entry of every listing window, native against the listing on the
// interpreter: seeded start states, then a deadline before each block.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>
#include <string>

#include "generated/dispatch_v2.h"
#include "coverage_gaps.h"
#include "harness.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/interp_bridge.h"
#include "snes/machine/snes.h"

namespace {

constexpr uint32_t kSeeds = 24;  // start states per entry

std::string hex_list(const std::vector<uint32_t>& v) {
  std::string out;
  char buf[16];
  for (uint32_t a : v) {
    std::snprintf(buf, sizeof buf, "%s$%06X", out.empty() ? "" : " ", a);
    out += buf;
  }
  return out;
}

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

// The coverage gate and the deadline sweep. Every start state of every
// entry runs on the listing, recording the blocks it reaches; each block
// start a run tests the deadline at is then, the first time an entry's runs
// reach it, the deadline of one more pair of runs, and the native routine
// must yield right there in the state its listing has. A block of the
// window that no run reaches, or a block with a deadline test that never
// stops a run, is a gap: the gaps left are listed in coverage_gaps.h, and
// the list must stay exact (a new gap fails, and so does a listed one that
// is now covered).
TEST_P(KitHarness, YieldsAtEveryBlockAsItsListing) {
  const KitgenWindow& w = window();
  const uint64_t self = (uint64_t)GetParam() << 32;
  std::set<uint64_t> reached, stops;
  harness_record_reached(&reached);
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    for (uint32_t seed = 0; seed < kSeeds; seed++) harness_run_listing({&w, &en, seed, 0});
    if (en.sched) {
      // Inside a scheduler slice a scheduler-sensitive routine yields at
      // its own address before anything runs.
      HarnessCase c{&w, &en, 100, harness_start_master() + 8000};
      HarnessOutcome n = harness_run_native(c);
      EXPECT_EQ(harness_compare(n, harness_run_listing(c)), "") << en.name;
      EXPECT_EQ(n.result, kTrovikYield) << en.name;
      EXPECT_EQ(n.resume, en.addr24) << en.name;
      stops.insert(self | en.addr24);
      continue;
    }
    std::set<uint64_t> swept;
    for (uint32_t seed = 0; seed < kSeeds; seed++) {
      // A deadline out of reach: the run sees the scheduler as the stopped ones do.
      const HarnessCase whole{&w, &en, seed, harness_start_master() + (1ull << 40)};
      for (const HarnessBlockStop& at : harness_listing_blocks(whole)) {
        const uint64_t key = (uint64_t)at.window << 32 | at.pc24;
        if (!swept.insert(key).second) continue;
        const HarnessCase c{&w, &en, seed, at.master};
        HarnessOutcome n = harness_run_native(c);
        ASSERT_EQ(harness_compare(n, harness_run_listing(c)), "")
            << en.name << " seed " << seed << " at $" << std::hex << at.pc24;
        EXPECT_EQ(n.resume, at.pc24) << en.name << " seed " << seed;
        if (n.result >= 0x3FFFFF00u && n.resume == at.pc24) stops.insert(key);
      }
    }
  }
  harness_record_reached(nullptr);

  std::vector<uint32_t> never_run, never_stopped;
  for (uint32_t b = 0; b < w.block_count; b++) {
    const uint32_t a24 = w.blocks[b].addr24;
    if (!reached.count(self | a24)) never_run.push_back(a24);
    else if (!w.blocks[b].quiet && !stops.count(self | a24)) never_stopped.push_back(a24);
  }
  const CoverageGaps gaps = coverage_gaps_of(w.name);
  EXPECT_EQ(hex_list(never_run), hex_list(gaps.never_run)) << w.name << ": blocks no start state runs";
  EXPECT_EQ(hex_list(never_stopped), hex_list(gaps.never_stopped))
      << w.name << ": blocks run whose deadline test no sweep stops at";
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

std::string window_name(const ::testing::TestParamInfo<uint32_t>& info) { return kKitgenWindows[info.param]->name; }

INSTANTIATE_TEST_SUITE_P(Windows, KitHarness, ::testing::Range(0u, kKitgenWindowCount), window_name);

}  // namespace
