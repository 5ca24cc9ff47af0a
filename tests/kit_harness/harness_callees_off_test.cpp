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
#include <stdexcept>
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
      if (g_dispatch_table[s / 4].fn[s % 4]) routine_proof_set_slot_off(s, true);
  }
  void TearDown() override {
    harness_change_hand_backs(nullptr);
    harness_record_hand_backs(nullptr);
    for (uint32_t s = 0; s < saved_.size(); s++) routine_proof_set_slot_off(s, saved_[s]);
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

// The kinds of hand-back a call site takes: another data bank, another
// direct page (where they serve the caller alike), other widths, the other
// mode.
enum : uint8_t { kTookDb = 1, kTookD = 2, kTookWidths = 4, kTookMode = 8, kEveryKind = 15 };

// The call sites that cannot take a kind, from their listings.
struct CannotTake {
  const char* window;
  uint32_t site24;
  uint8_t kinds;
  const char* why;
};
const CannotTake kCannotTake[] = {
    // The direct page at the DMA registers, which no other page maps.
    {"bank03_part00", 0x0383E2, kTookD,
     "$8308 points D at the DMA registers (PEA $4300; PLD at $8357) for the calls it makes"},
    {"bank0d_part00_v2", 0x0D8280, kTookD,
     "$81C5 points D at the DMA registers (LDA #$43; XBA; LDA #$00; TCD, $81F9-$81FE)"},
    {"bank0d_part02_v2", 0x0D9707, kTookD,
     "$96DD is entered with D at the DMA registers, as the vertical-blank handler leaves it"},
    // The pointed-byte replacement jumps through the pointer its direct-page
    // stores wrote, by the pointer's address ($0D:BD30's JMP ($0004)): the
    // listing pins the direct page at $0000, and after these calls another
    // page sends it off its code.
    {"bank0d_part07_v2", 0x0DBC58, kTookD, "$BD30's JMP ($0004) follows"},
    {"bank0d_part07_v2", 0x0DBC6B, kTookD, "$BD30's JMP ($0004) follows"},
    {"bank0d_part07_v2", 0x0DBCA0, kTookD, "$BD30's JMP ($0004) follows"},
    {"bank0d_part07_v2", 0x0DBD01, kTookD, "$BD30's JMP ($0004) follows"},
    {"bank0d_part07_v2", 0x0DBD18, kTookD, "$BD30's JMP ($0004) follows"},
    // Sites no start state runs natively with the callees on the interpreter.
    {"bank03_part02", 0x039146, kEveryKind,
     "the p = 1 path runs only in $910F's code after $90FC's tail call with A = 1, which goes to the "
     "interpreter with the callees there; $910F's own start states pull the data bank as p (never 1), and "
     "$90FC's own copy never reaches it (the coverage gate's reason)"},
    {"bank0d_part0d", 0x0DCE8E, kEveryKind,
     "no guest state reaches it: $0D:E800 runs $CE10's code only for a kind-5 slot, never 6"},
};

uint8_t cannot_take(const char* window, uint32_t site24) {
  uint8_t kinds = 0;
  for (const CannotTake& c : kCannotTake)
    if (c.site24 == site24 && std::strcmp(c.window, window) == 0) kinds |= c.kinds;
  return kinds;
}

std::string kinds_text(uint8_t kinds) {
  std::string out;
  const char* names[] = {"DB", "D", "widths", "mode"};
  for (int k = 0; k < 4; k++)
    if (kinds >> k & 1) out += std::string(out.empty() ? "" : ", ") + names[k];
  return out;
}

std::string site_text(uint32_t site24) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%02X:%04X", site24 >> 16, site24 & 0xFFFF);
  return buf;
}

// Every start state once more with each call's hand-back changed where its
// callee's run on the interpreter returns (harness_change_hand_backs), until
// every call site the generator wrote took every kind it can take: another
// data bank and direct page than the callee left (the call site goes on
// natively with them), other widths, and with the stack in page 1 (the
// only page a return in emulation mode reaches a caller from) emulation
// mode (the call site goes on on the interpreter in both). A call site that
// kept its own DB or D across the call, or went on in the widths or mode it
// called in, ends otherwise than the listing run, which takes them as they
// come. A site that cannot take a kind is in kCannotTake with its reason.
TEST_P(KitHarnessCalleesOff, EveryCallSiteTakesEveryKindOfHandBack) {
  const KitgenWindow& w = window();
  const std::vector<uint32_t> sites = harness_call_sites(GetParam());
  HarnessHandBackPlan plan;
  for (const CannotTake& c : kCannotTake)
    if (c.kinds & kTookD && std::strcmp(c.window, w.name) == 0) plan.keep_d_at.insert(c.site24);
  harness_change_hand_backs(&plan);
  std::map<uint32_t, uint8_t> took;
  std::set<uint32_t> offered;  // the sites that had a return handing back another DB and D where they serve
  std::map<uint32_t, HarnessCase> first_case;      // the case that reached a site first
  std::map<uint32_t, std::set<std::string>> seen;  // what the returns at a site handed back before the change
  auto taken = [&](uint32_t site) -> uint8_t {
    auto it = took.find(site);
    return it == took.end() ? 0 : it->second;
  };
  // The sites of a list still to take one of the kinds, that can.
  auto still = [&](const std::vector<uint32_t>& list, uint8_t kinds) {
    std::set<uint32_t> out;
    for (uint32_t site : list)
      if (((taken(site) | cannot_take(w.name, site)) & kinds) != kinds) out.insert(site);
    return out;
  };
  std::vector<HarnessHandBack> backs;
  // One case: other widths at the sites that have had their return with
  // another DB and D and took no other widths yet, with the stack in page 1
  // the other mode at those that took it not yet.
  auto run = [&](const HarnessCase& c) {
    plan.widths_at.clear();
    for (uint32_t site : offered)
      if (!(taken(site) & kTookWidths)) plan.widths_at.insert(site);
    plan.mode_at = c.stack_page == 1 ? still(sites, kTookMode) : std::set<uint32_t>{};
    const std::string which = std::string(c.entry->name) + " seed " + std::to_string(c.seed) +
                              (c.deadline ? " in a scheduler slice" : "") +
                              (c.stack_page == 1 ? " with the stack in page 1" : "");
    backs.clear();
    harness_record_hand_backs(&backs);
    try {
      const HarnessOutcome l = harness_run_listing(c);
      harness_record_hand_backs(nullptr);
      EXPECT_EQ(harness_compare(harness_run_native(c), l), "") << which;
    } catch (const std::runtime_error& e) {
      harness_record_hand_backs(nullptr);
      ADD_FAILURE() << which << ": " << e.what();
      return;
    }
    for (const HarnessHandBack& b : backs) {
      first_case.emplace(b.site24, c);
      char what[48];
      std::snprintf(what, sizeof what, "DB $%02X D $%04X S $%04X", b.was_db, b.was_d, b.was_s);
      if (seen[b.site24].size() < 4) seen[b.site24].insert(what);
      uint8_t& t = took[b.site24];
      if (b.widths) {
        t |= kTookWidths;
      } else if (b.mode) {
        t |= kTookMode;
      } else {
        offered.insert(b.site24);
        t |= (uint8_t)((b.db ? kTookDb : 0) | (b.d ? kTookD : 0));
      }
    }
  };
  // The start states of entry e (outside a scheduler slice, then inside one
  // whose deadline is out of reach, where a wait runs on natively) while
  // some of its sites are still to take a kind of those given.
  auto entry_runs = [&](uint32_t e, uint8_t kinds, int16_t stack_page, uint32_t first_seed, uint32_t seeds) {
    const std::vector<uint32_t> own = harness_call_sites(GetParam(), (int)e);
    for (uint64_t deadline : {0ull, harness_start_master() + (1ull << 40)})
      for (uint32_t seed = first_seed; seed < first_seed + seeds; seed++) {
        if (still(own, kinds).empty()) return;
        HarnessCase c{&w, &w.entries[e], seed, deadline};
        c.stack_page = stack_page;
        run(c);
      }
  };
  // Every start state; then where a site took no other widths (or mode),
  // the case that reached it first once more, until no site takes more.
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const uint32_t seeds = seeds_of(w.entries[e]);
    for (uint32_t seed = 0; seed < seeds; seed++) run({&w, &w.entries[e], seed, 0});
    entry_runs(e, kTookDb | kTookD | kTookWidths, -1, 0, seeds);
    entry_runs(e, kTookMode, 1, 0, seeds);
    // Start states past the harness's own for sites none of those reached.
    entry_runs(e, kEveryKind, -1, seeds, 7 * seeds);
    entry_runs(e, kTookMode, 1, seeds, 7 * seeds);
  }
  for (bool more = true; more;) {
    more = false;
    std::set<std::string> again;
    for (uint8_t kind : {kTookWidths, kTookMode})
      for (uint32_t site : still(sites, kind)) {
        auto it = first_case.find(site);
        if (it == first_case.end()) continue;
        HarnessCase c = it->second;
        if (kind == kTookMode) c.stack_page = 1;
        const uint8_t before = taken(site);
        if (!again
                 .insert(std::string(c.entry->name) + std::to_string(c.seed) + std::to_string(c.deadline) +
                         std::to_string(c.stack_page))
                 .second)
          continue;
        run(c);
        more = more || taken(site) != before;
      }
  }
  std::string never, stale;
  uint32_t count[4] = {0, 0, 0, 0}, reached = 0;
  for (uint32_t site : sites) {
    const uint8_t cannot = cannot_take(w.name, site), got = taken(site);
    if (took.count(site)) reached++;
    for (int k = 0; k < 4; k++) count[k] += got >> k & 1;
    if ((got | cannot) != kEveryKind) {
      never += "\n  " + site_text(site) + ": " + kinds_text(kEveryKind & ~(got | cannot)) + "; returns:";
      for (const std::string& r : seen[site]) never += " [" + r + "]";
    }
    if (got & cannot) stale += " " + site_text(site) + " (" + kinds_text(got & cannot) + ")";
  }
  EXPECT_EQ(never, "") << w.name << ": call sites that never took a kind of hand-back they can take";
  EXPECT_EQ(stale, "") << w.name << ": call sites the table says cannot take a kind they took";
  std::printf(
      "%s: %zu call sites, %u reached; another DB at %u, another D at %u, other widths at %u, the other mode "
      "at %u\n",
      w.name, sites.size(), reached, count[0], count[1], count[2], count[3]);
}

// Every row of the table names a call site the generator wrote in its window.
TEST(KitHarnessCalleesOffTable, EveryRowNamesACallSite) {
  harness_boot();
  for (const CannotTake& c : kCannotTake) {
    bool found = false;
    for (uint32_t w = 0; w < harness_window_count(); w++)
      if (std::strcmp(harness_window(w)->name, c.window) == 0)
        for (uint32_t site : harness_call_sites(w)) found = found || site == c.site24;
    EXPECT_TRUE(found) << c.window << " " << site_text(c.site24) << ": " << c.why;
  }
}

std::string window_name(const ::testing::TestParamInfo<uint32_t>& info) { return harness_window(info.param)->name; }

INSTANTIATE_TEST_SUITE_P(Windows, KitHarnessCalleesOff, ::testing::Range(0u, harness_window_count()), window_name);

}  // namespace
