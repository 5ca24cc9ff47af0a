// Every row of the program's dispatch table against what the built listings
// declare (their manifests): a translated row holds exactly the variant
// entries of its address, each in its state's slot; an interpreter-only row
// is one listing's `interpreted` routine and holds no entry; a bare row is
// neither; no listing declares a routine at an address without a row.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generated/dispatch_v2.h"
#include "generated/kitgen_manifest.h"
#include "runtime/core/program_module.h"

namespace {

std::string hex6(uint32_t a) {
  char b[8];
  std::snprintf(b, sizeof b, "%06X", a);
  return b;
}

TEST(DispatchRows, EveryRowIsWhatTheListingsDeclare) {
  struct Declared {
    std::map<uint8_t, std::vector<const KitgenEntry*>> entries;  // by state
    std::vector<std::string> interpreted_by;                     // windows
  };
  std::map<uint32_t, Declared> at;
  for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
    const KitgenWindow& win = *kKitgenWindows[w];
    for (uint32_t e = 0; e < win.entry_count; e++)
      at[win.entries[e].addr24].entries[win.entries[e].state].push_back(&win.entries[e]);
    for (uint32_t i = 0; i < win.interpreted_count; i++)
      at[win.interpreted[i]].interpreted_by.push_back(win.name);
  }
  ASSERT_EQ(g_dispatch_plan_v2_count, g_dispatch_table_count);
  std::set<uint32_t> rows;
  uint32_t interpreter_rows = 0;
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++) {
    const DispatchPlanRow& r = g_dispatch_plan_v2[i];
    const DispatchEntry& slots = g_dispatch_table[i];
    rows.insert(r.addr);
    const std::string where = "$" + hex6(r.addr);
    const Declared& d = at[r.addr];
    ASSERT_EQ(slots.addr, r.addr) << where;
    if (r.kind == kPlanVariants) {
      EXPECT_TRUE(d.interpreted_by.empty()) << where << ": a translated row a listing declares interpreted";
      uint8_t declared = 0;
      for (const auto& [state, entries] : d.entries) {
        declared |= (uint8_t)(1 << state);
        ASSERT_EQ(entries.size(), 1u)
            << where << " state " << (int)state << ": declared by more than one listing";
        EXPECT_EQ(slots.fn[state], entries[0]->fn)
            << where << " state " << (int)state << ": " << entries[0]->name;
      }
      EXPECT_EQ(declared, r.state_mask) << where << ": the states the listings declare";
    } else {
      EXPECT_TRUE(d.entries.empty()) << where << ": a listing declares an entry at a row without states";
      for (int s = 0; s < 4; s++) EXPECT_EQ(slots.fn[s], nullptr) << where;
      if (r.kind == kPlanInterpreterOnly) {
        interpreter_rows++;
        EXPECT_EQ(d.interpreted_by.size(), 1u)
            << where << ": an interpreter row is one listing's interpreted routine";
      } else {
        EXPECT_TRUE(d.interpreted_by.empty()) << where << ": a bare row a listing declares interpreted";
      }
    }
  }
  EXPECT_EQ(interpreter_rows, 114u);
  for (const auto& [addr, d] : at)
    EXPECT_TRUE(rows.count(addr)) << "$" << hex6(addr) << ": declared, and no row";
}

}  // namespace
