// Every entry of every listing window once more with every translated
// callee kept on the interpreter by the image check's own gates, as on an
// image whose callees' bytes differ from their listings: the entry runs
// natively, each call, tail call and table transfer out of it reaches the
// interpreter, and what the call site does with what that callee hands back
// (registers, flags, stack, the result of a yield inside it) is compared
// with the listing run, which takes the same callee there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generated/dispatch_v2.h"
#include "harness.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/routine_proof.h"

namespace {

class KitHarnessCalleesOff : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    harness_boot();
    saved_.assign(g_dispatch_slot_off, g_dispatch_slot_off + g_dispatch_table_count * 4);
    for (uint32_t s = 0; s < g_dispatch_table_count * 4; s++)
      if (g_dispatch_table[s / 4].fn[s % 4]) g_dispatch_slot_off[s] = 1;
  }
  void TearDown() override {
    harness_change_hand_backs(false);
    harness_record_hand_backs(nullptr);
    std::memcpy(g_dispatch_slot_off, saved_.data(), saved_.size());
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_memsel = 0;
    g_trovik_stack_top = 0;
  }
  const KitgenWindow& window() const { return *harness_window(GetParam()); }

 private:
  std::vector<uint8_t> saved_;
};

uint32_t seeds_of(const KitgenEntry& e) { return e.seeds ? e.seeds : 24; }

// Whether a24 is a routine the program translated (some slot of its row is
// filled): a transfer there is one the gates turned to the interpreter.
bool translated(uint32_t a24) {
  uint32_t lo = 0, hi = g_dispatch_table_count;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (g_dispatch_table[mid].addr < a24) lo = mid + 1;
    else hi = mid;
  }
  if (lo == g_dispatch_table_count || g_dispatch_table[lo].addr != a24) return false;
  for (TrovikEntryFn fn : g_dispatch_table[lo].fn)
    if (fn) return true;
  return false;
}

// The listing run of c, and the transfers to translated callees it handed
// to the interpreter.
std::vector<HarnessCallOut> gated_calls(const HarnessCase& c, HarnessOutcome* outcome) {
  std::vector<HarnessCallOut> out;
  harness_record_calls_out(&out);
  *outcome = harness_run_listing(c);
  harness_record_calls_out(nullptr);
  std::vector<HarnessCallOut> gated;
  for (const HarnessCallOut& x : out)
    if (translated(x.target24)) gated.push_back(x);
  return gated;
}

// Every start state, native against the listing: the hand-back of every
// call site the start states reach (the coverage gate holds them to reach
// every block) after its callee ran on the interpreter. Then, once per call
// site and entry, the same start state inside a scheduler slice whose
// deadline passes while that callee runs: the callee runs on to its return
// (or yields where the interpreter does), and the call site must hand on
// what follows as the listing run does (the yield at its return point, the
// call-name stack, the result code of its frames).
TEST_P(KitHarnessCalleesOff, EveryEntryAgreesWithItsListing) {
  const KitgenWindow& w = window();
  std::set<uint32_t> sites;
  uint32_t transfers = 0, at_return = 0, elsewhere = 0;
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    std::set<uint32_t> swept;
    for (uint32_t seed = 0; seed < seeds_of(en); seed++) {
      const HarnessCase c{&w, &en, seed, 0};
      HarnessOutcome l;
      const std::vector<HarnessCallOut> out = gated_calls(c, &l);
      const HarnessOutcome n = harness_run_native(c);
      EXPECT_EQ(harness_compare(n, l), "") << en.name << " seed " << seed;
      if (n.result != kHarnessCutOff) {
        EXPECT_EQ(n.name_depth, 0) << en.name << " seed " << seed;
      }
      transfers += (uint32_t)out.size();
      for (const HarnessCallOut& x : out) {
        sites.insert(x.site24);
        if (!swept.insert(x.site24).second) continue;
        const uint64_t span = x.master_after - x.master_before;
        const HarnessCase d{&w, &en, seed, x.master_before + (span > 1 ? span / 2 : 1)};
        const HarnessOutcome y = harness_run_native(d);
        EXPECT_EQ(harness_compare(y, harness_run_listing(d)), "")
            << en.name << " seed " << seed << " with the deadline inside the call at $" << std::hex << x.site24
            << " to $" << x.target24;
        if (y.result >= 0x3FFFFF00u) (y.resume > x.site24 && y.resume <= x.site24 + 4 ? at_return : elsewhere)++;
      }
    }
  }
  std::printf("%s: %zu call sites, %u transfers to translated callees on the interpreter; with the deadline inside "
              "one, yields at its return point %u, elsewhere %u\n",
              w.name, sites.size(), transfers, at_return, elsewhere);
}

// Every start state once more with each call's hand-back changed where its
// callee's run on the interpreter returns (harness_change_hand_backs):
// another data bank and direct page than the callee left, and now and then
// other widths. A call site that kept its own DB or D across the call, or
// went on in the widths it called in, ends otherwise than the listing run,
// which takes them as they come.
TEST_P(KitHarnessCalleesOff, EveryCallSiteTakesTheChangedHandBack) {
  const KitgenWindow& w = window();
  harness_change_hand_backs(true);
  std::vector<HarnessHandBack> backs;
  std::map<uint32_t, uint8_t> sites;  // the changes each call site took: 1 DB, 2 D, 4 widths
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    for (uint32_t seed = 0; seed < seeds_of(en); seed++) {
      const HarnessCase c{&w, &en, seed, 0};
      backs.clear();
      harness_record_hand_backs(&backs);
      const HarnessOutcome l = harness_run_listing(c);
      harness_record_hand_backs(nullptr);
      EXPECT_EQ(harness_compare(harness_run_native(c), l), "") << en.name << " seed " << seed;
      for (const HarnessHandBack& b : backs)
        sites[b.site24] |= (uint8_t)((b.db ? 1 : 0) | (b.d ? 2 : 0) | (b.widths ? 4 : 0));
    }
  }
  uint32_t db = 0, d = 0, widths = 0;
  std::string unchanged;
  for (const auto& [site, took] : sites) {
    db += took & 1;
    d += (took >> 1) & 1;
    widths += (took >> 2) & 1;
    if (!took) unchanged += " $" + std::to_string(site);
  }
  EXPECT_EQ(unchanged, "") << w.name << ": call sites no start state handed another DB, D or widths";
  std::printf("%s: %zu call sites took a changed hand-back; another DB at %u, another D at %u, other widths at %u\n",
              w.name, sites.size(), db, d, widths);
}

std::string window_name(const ::testing::TestParamInfo<uint32_t>& info) { return harness_window(info.param)->name; }

INSTANTIATE_TEST_SUITE_P(Windows, KitHarnessCalleesOff, ::testing::Range(0u, harness_window_count()), window_name);

}  // namespace
