// Every entry of every listing window, native against the listing on the
// interpreter: seeded start states, then a deadline before each block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "generated/dispatch_v2.h"
#include "coverage_gaps.h"
#include "harness.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "runtime/core/routine_proof.h"
#include "interp/interp816.h"
#include "snes/machine/cart.h"
#include "snes/machine/joypad.h"
#include "snes/machine/snes.h"

namespace {

// Start states per entry, unless its listing names more.
uint32_t seeds_of(const KitgenEntry& e) { return e.seeds ? e.seeds : 24; }

// The landed variant entry of that name, with its window; null when none.
const KitgenEntry* entry_named(const char* name, const KitgenWindow** window) {
  for (uint32_t i = 0; i < kKitgenWindowCount; i++)
    for (uint32_t e = 0; e < kKitgenWindows[i]->entry_count; e++)
      if (std::string(kKitgenWindows[i]->entries[e].name) == name) {
        *window = kKitgenWindows[i];
        return &kKitgenWindows[i]->entries[e];
      }
  return nullptr;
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
  const KitgenWindow& window() const { return *harness_window(GetParam()); }
};

// Each start state runs once more with another data bank than the
// window's and the program bank, one that maps every offset the listing
// run reached through DB as the window's does, so that the routine cannot
// tell the two apart: generated code that reads through the wrong bank
// (a table word through DB instead of PB, a long address as an absolute
// one) shows there. Every entry gets such cases.
TEST_P(KitHarness, EveryEntryAgreesWithItsListing) {
  const KitgenWindow& w = window();
  std::vector<std::string> same_bank_only;
  uint32_t other_bank_cases = 0;
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    uint32_t other = 0;
    for (uint32_t seed = 0; seed < seeds_of(en); seed++) {
      HarnessCase c{&w, &en, seed, 0};
      HarnessOutcome n = harness_run_native(c);
      HarnessOutcome l = harness_run_listing(c);
      EXPECT_EQ(harness_compare(n, l), "") << en.name << " seed " << seed;
      // A cut-off leaves the names of the routines it cut short.
      if (n.result != kHarnessCutOff) {
        EXPECT_EQ(n.name_depth, 0) << en.name << " seed " << seed;
      }
      const int db = harness_other_data_bank(c, l.data_reach);
      if (db < 0) continue;
      c.data_bank = (int16_t)db;
      EXPECT_EQ(harness_compare(harness_run_native(c), harness_run_listing(c)), "")
          << en.name << " seed " << seed << " with DB $" << std::hex << db;
      other++;
    }
    other_bank_cases += other;
    if (!other) same_bank_only.push_back(en.name);
  }
  std::printf("%s: %u cases with another data bank\n", w.name, other_bank_cases);
  std::string names;
  for (const std::string& n : same_bank_only) names += " " + n;
  EXPECT_EQ(names, "") << w.name << ": entries run with the window's data bank only";
}

// The coverage gate and the deadline sweep. Every start state of every
// entry runs on the listing twice, once outside a scheduler slice and once
// inside one with a deadline out of reach, recording the body copies each
// run reaches (the blocks of the variant entry whose body the translation
// runs them in, with the widths of the path); each copy the slice run tests
// the deadline at is then, the first time an entry's runs reach it, the
// deadline of one more pair of runs, and the native routine must yield
// right there in the state its listing has. The gate (coverage_gate.h)
// holds every body copy of the window's entries to its runs: each must run
// and, where it tests the deadline, be stopped at, unless coverage_gaps.h
// gives the reason no guest state can.
TEST_P(KitHarness, YieldsAtEveryBlockAsItsListing) {
  const KitgenWindow& w = window();
  GateRuns runs;
  // Copies a slice run did not reach because it yielded to the scheduler
  // at a scheduler-sensitive entry first: the address of that entry.
  std::map<uint64_t, uint32_t> behind_sched;
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    std::set<uint64_t> swept;
    for (uint32_t seed = 0; seed < seeds_of(en); seed++) {
      std::set<uint64_t> outside, inside;
      harness_record_reached(&outside);
      harness_run_listing({&w, &en, seed, 0});
      // A deadline out of reach: the run sees the scheduler as the stopped ones do.
      const HarnessCase whole{&w, &en, seed, harness_start_master() + (1ull << 40)};
      harness_record_reached(&inside);
      HarnessOutcome slice;
      const std::vector<HarnessBlockStop> trace = harness_listing_blocks(whole, &slice);
      harness_record_reached(nullptr);
      runs.reached.insert(outside.begin(), outside.end());
      runs.reached.insert(inside.begin(), inside.end());
      runs.in_slice.insert(inside.begin(), inside.end());
      // With the deadline out of reach, a slice run leaves the other's path
      // only by a yield the scheduler asks for (a scheduler-sensitive entry,
      // a callee the interpreter must run inside the slice).
      if (!std::includes(inside.begin(), inside.end(), outside.begin(), outside.end())) {
        EXPECT_GE(slice.result, 0x3FFFFF00u) << en.name << " seed " << seed << ": the slice run left the path";
        if (slice.result >= 0x3FFFFF00u && harness_sched_entry(slice.resume))
          for (uint64_t k : outside)
            if (!inside.count(k)) behind_sched.emplace(k, slice.resume);
      }
      for (const HarnessBlockStop& at : trace) {
        if (!swept.insert(at.copy).second) continue;
        const HarnessCase c{&w, &en, seed, at.master};
        HarnessOutcome n = harness_run_native(c);
        ASSERT_EQ(harness_compare(n, harness_run_listing(c)), "")
            << en.name << " seed " << seed << " at $" << std::hex << at.pc24;
        EXPECT_EQ(n.resume, at.pc24) << en.name << " seed " << seed;
        if (n.result >= 0x3FFFFF00u && n.resume == at.pc24) runs.stopped.insert(at.copy);
      }
    }
    if (en.sched) {
      // Inside a scheduler slice a scheduler-sensitive routine yields at
      // its own address before anything runs.
      HarnessCase c{&w, &en, 100, harness_start_master() + 8000};
      HarnessOutcome n = harness_run_native(c);
      EXPECT_EQ(harness_compare(n, harness_run_listing(c)), "") << en.name;
      EXPECT_EQ(n.result, kTrovikYield) << en.name;
      EXPECT_EQ(n.resume, en.addr24) << en.name;
    }
  }

  std::map<uint32_t, bool> quiet;
  for (uint32_t b = 0; b < w.block_count; b++) quiet[w.blocks[b].addr24] = w.blocks[b].quiet;
  std::vector<GateCopy> copies;
  std::vector<GateReason> reasons = coverage_reasons_of(w.name);
  for (uint32_t e = 0; e < w.entry_count; e++) {
    const KitgenEntry& en = w.entries[e];
    for (uint32_t k = 0; k < en.body_count; k++) {
      const uint32_t b = w.body_blocks[en.body_first + k];
      const uint32_t a24 = b >> 2;
      copies.push_back({harness_copy_key(&en, a24, (uint8_t)(b & 3)), en.name, a24, (uint8_t)(b & 3), !quiet[a24]});
    }
  }
  // A copy that runs only outside a slice because every slice run yields
  // to the scheduler before it: no deadline fires outside a slice, and the
  // scheduler resumes such a yield on the interpreter, so its test never
  // fires natively.
  std::deque<std::string> why;
  for (const GateCopy& c : copies) {
    auto it = behind_sched.find(c.key);
    if (it == behind_sched.end() || runs.in_slice.count(c.key) || !c.yield_point) continue;
    char buf[160];
    std::snprintf(buf, sizeof buf, "in a slice the run yields first at the scheduler-sensitive $%06X, outside one "
                  "no deadline fires", it->second);
    why.push_back(buf);
    reasons.push_back({c.entry, c.block24, kGateNoYield, why.back().c_str()});
  }
  const GateReport rep = coverage_gate(w.name, copies, runs, reasons);
  std::printf("%s", rep.figures.c_str());
  EXPECT_TRUE(rep.clean()) << w.name;
  auto list = [](const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += "\n  " + s;
    return out;
  };
  EXPECT_EQ(list(rep.never_run), "") << w.name << ": body copies no start state runs";
  EXPECT_EQ(list(rep.never_stopped), "") << w.name << ": yield points no sweep stops at";
  EXPECT_EQ(list(rep.reached_unreachable), "") << w.name << ": listed as unreachable, yet a run reaches them";
  EXPECT_EQ(list(rep.stopped_no_yield), "") << w.name << ": listed as unable to yield, yet a sweep stops there";
  EXPECT_EQ(list(rep.stale_reasons), "") << w.name << ": reasons that name no body copy";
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

// The branches the listings mark uncounted are exactly the ones the
// routines' descriptions charge so, and each such block's count in the
// translation is its printed one in every width the translation reaches it
// in; the listing run holds the interpreter's count of each to the
// description's when the block runs (the gate makes it run).
TEST(KitHarnessCharges, TheUncountedBranchesAreTheDescribedOnes) {
  harness_boot();
  uint32_t n = 0;
  const HarnessDescribedCharge* d = harness_described_charges(&n);
  std::set<uint32_t> described;
  for (uint32_t i = 0; i < n; i++) {
    described.insert(d[i].branch24);
    EXPECT_EQ(d[i].interpreter - d[i].printed, 1) << std::hex << d[i].block24;
    int found = 0;
    for (uint32_t w = 0; w < harness_window_count(); w++)
      for (uint32_t b = 0; b < harness_window(w)->block_count; b++) {
        const KitgenBlock& blk = harness_window(w)->blocks[b];
        if (blk.addr24 != d[i].block24) continue;
        for (uint16_t c : blk.charge)
          if (c != 0xFFFF) {
            EXPECT_EQ(c, d[i].printed) << std::hex << d[i].block24;
            found++;
          }
      }
    EXPECT_GT(found, 0) << std::hex << d[i].block24;
  }
  EXPECT_EQ(harness_uncounted_branches(), described);
}

// The listings' notes hold the table of those blocks, each with the charge
// its routine's description prints (generated/listings/NOTES.md, "Blocks
// charged without a taken-branch cycle"): the harness's table is that one,
// row for row and figure for figure, so that a block marked uncounted needs
// a description that charges it so.
TEST(KitHarnessCharges, TheDescribedChargesAreTheNotesTable) {
  std::ifstream in(std::string(KAVOSET_TEST_DATA_DIR) + "/../../generated/listings/NOTES.md");
  ASSERT_TRUE(in) << "generated/listings/NOTES.md";
  // One row: | `$BB:AAAA` | `$AAAA`... | figure... | routine |
  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> noted;
  std::string line;
  bool in_table = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) in_table = line == "## Blocks charged without a taken-branch cycle";
    if (!in_table || line.rfind("| `$", 0) != 0) continue;
    unsigned bank = 0, block = 0, branch = 0, printed = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "| `$%2x:%4x` | `$%4x`%*[^|]| %u", &bank, &block, &branch, &printed), 4)
        << line;
    noted.insert({bank << 16 | block, bank << 16 | branch, printed});
  }
  EXPECT_EQ(noted.size(), 6u) << "the notes' table";
  uint32_t n = 0;
  const HarnessDescribedCharge* d = harness_described_charges(&n);
  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> table;
  for (uint32_t i = 0; i < n; i++) table.insert({d[i].block24, d[i].branch24, d[i].printed});
  EXPECT_EQ(table.size(), n) << "a block twice in the harness's table";
  for (const auto& [block, branch, printed] : table)
    EXPECT_TRUE(noted.count({block, branch, printed}))
        << "the harness charges the block $" << std::hex << block << " (the branch $" << branch << ") "
        << std::dec << printed << ", which the notes do not list so";
  for (const auto& [block, branch, printed] : noted)
    EXPECT_TRUE(table.count({block, branch, printed}))
        << "the notes list the block $" << std::hex << block << " (the branch $" << branch << ") at " << std::dec
        << printed << ", which the harness's table does not hold";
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
  const KitgenEntry* en = entry_named("fn_03_8308_M1X1", &w);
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

// Each run starts from the controller ports as a reset leaves them: a read
// of $4016 or $4017 (a transfer's across them too) steps their serial
// position, and no run may start from where the one before left it.
TEST(KitHarnessStartState, TheControllerPortsStartAsAResetLeavesThem) {
  harness_boot();
  const KitgenWindow* w = nullptr;
  const KitgenEntry* en = entry_named("bank_03_85F8_M1X1", &w);
  ASSERT_NE(en, nullptr);  // stores to work RAM only
  const HarnessCase c{w, en, 3, 0};
  for (int side = 0; side < 2; side++) {
    SCOPED_TRACE(side ? "listing" : "native");
    for (uint8_t& n : g_jp.serialCount) n = 15;  // as 15 reads of each port leave them
    g_jp.latched[0] = 0x0FFF;
    g_snes->joyStrobe = 1;
    g_snes->joySerialIndex1 = g_snes->joySerialIndex2 = 15;
    g_snes->joyLatched1 = 0x0FFF;
    side ? harness_run_listing(c) : harness_run_native(c);
    for (uint8_t n : g_jp.serialCount) EXPECT_EQ(n, 0);
    EXPECT_EQ(g_jp.latched[0], 0);
    EXPECT_EQ(g_snes->joyStrobe, 0);
    EXPECT_EQ(g_snes->joySerialIndex1, 0);
    EXPECT_EQ(g_snes->joySerialIndex2, 0);
    EXPECT_EQ(g_snes->joyLatched1, 0);
  }
}

// A callee that runs on the interpreter for a translated caller and never
// ends is cut at the bridge's step cap, which ends the run as if the callee
// had returned, so both sides would go on alike and agree. The case fails
// instead, on either side, naming the routine under test, the run's entry
// and the last block it entered; an endless routine's callee too (only the
// endless routine's own run has no end but a cut). Each callee is kept off
// by the image check and its first bytes made a BRA to itself.
TEST(KitHarnessStepCap, ACalleeThatNeverEndsOnTheInterpreterFailsTheCase) {
  harness_boot();
  const struct {
    const char* entry;
    uint32_t callee;
    const char* failure;
  } cases[] = {
      {"bank_03_85BF_M1X1", 0x0385F8,  // JSR $85F8 at its start
       "bank_03_85BF_M1X1 ran the interpreter from $0385F8 to its step cap, in the block $0385F8 at $0385F8"},
      {"fn_03_8015_M1X1", 0x04FDC4,  // the start-up's first JSL
       "fn_03_8015_M1X1 ran the interpreter from $04FDC4 to its step cap, in the block $04FDC4 at $04FDC4"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.entry);
    const KitgenWindow* w = nullptr;
    const KitgenEntry* en = entry_named(k.entry, &w);
    ASSERT_NE(en, nullptr);
    uint32_t row = 0;
    while (row < g_dispatch_table_count && g_dispatch_table[row].addr != k.callee) row++;
    ASSERT_LT(row, g_dispatch_table_count);
    uint8_t* code = cart_getRomPtr(g_snes->cart, (uint8_t)(k.callee >> 16), (uint16_t)k.callee);
    ASSERT_NE(code, nullptr);
    const uint8_t was[2] = {code[0], code[1]};
    const bool was_off = g_dispatch_slot_off[row * 4 + 3];
    code[0] = 0x80;  // BRA to itself
    code[1] = 0xFE;
    routine_proof_set_slot_off(row * 4 + 3, true);
    for (int side = 0; side < 2; side++) {
      SCOPED_TRACE(side ? "listing" : "native");
      std::string what = "no failure";
      try {
        side ? harness_run_listing({w, en, 1, 0}) : harness_run_native({w, en, 1, 0});
      } catch (const std::runtime_error& e) {
        what = e.what();
      }
      EXPECT_EQ(what, k.failure);
    }
    code[0] = was[0];
    code[1] = was[1];
    routine_proof_set_slot_off(row * 4 + 3, was_off);
  }
  interp_bridge_reset_scheduling_state();
  g_memsel = 0;
  g_trovik_stack_top = 0;
}

// Each stand-in for a target outside the listings logs its caller's
// registers in its own cell and returns through the frame its callers
// push, handing back the A, X, Y and flags of its own cells with the
// caller's widths (the interrupt frame's P after an RTI), and another data
// bank and direct page where they serve the caller alike: a system bank's
// mirror, page $1C holding the caller's page for one below $1B00. A
// stand-in or logger some other harness code lands on fails here.
TEST(KitHarnessStandins, EachLogsItsCallerAndReturns) {
  harness_boot();
  auto rd = [](void*, uint32_t a) { return cpu_read8(&g_cpu, (uint8_t)(a >> 16), (uint16_t)a); };
  auto wr = [](void*, uint32_t a, uint8_t v) { cpu_write8(&g_cpu, (uint8_t)(a >> 16), (uint16_t)a, v); };
  const uint32_t cur_pc_before = g_interp816_cur_pc;
  Interp816* in = interp816_init(nullptr, rd, wr);
  ASSERT_NE(in, nullptr);
  ASSERT_GT(harness_standin_count(), 0u);
  for (uint32_t k = 0; k < harness_standin_count(); k++) {
    const KitgenExternal& x = harness_standin(k);
    const uint8_t bank = (uint8_t)(x.addr24 >> 16);
    // The caller's data bank and direct page, and what it gets back.
    struct {
      uint8_t db, db_back;
    } const banks[] = {{0x7E, 0x7E}, {0x0D, 0x8D}, {0x83, 0x03}, {0x40, 0x40}};
    struct {
      uint16_t d, d_back;
    } const pages[] = {{0x0300, 0x1C00}, {0x0F45, 0x1C45}, {0x1B00, 0x1B00}, {0x2100, 0x2100}};
    const auto bank_case = banks[k % 4];
    const auto page_case = pages[(k / 4) % 4];
    const uint16_t a = (uint16_t)(0x1234 + k), xr = 0x2345, y = 0x3456, d = page_case.d, s = 0x1F00;
    in->a = a;
    in->x = xr;
    in->y = y;
    in->dp = d;
    in->db = bank_case.db;
    std::vector<uint8_t> page(256);
    for (uint32_t i = 0; i < 256; i++) {
      page[i] = (uint8_t)(i * 3 + k);
      if (d < 0x2000) wr(nullptr, (uint16_t)(d + i), page[i]);
    }
    in->sp = s;
    in->flag_e = in->flag_m = in->flag_d = in->flag_i = 0;
    in->flag_x = k & 1;  // both index widths
    if (in->flag_x) {
      in->x &= 0xFF;
      in->y &= 0xFF;
    }
    in->flag_c = 1;
    const uint32_t hand = 0x7E0000 + harness_standin_hand(k);
    const uint16_t ha = (uint16_t)(0xA5C3 ^ k), hx = 0x8421, hy = 0x1357;
    const uint8_t hp = (uint8_t)(k & 2 ? 0xCE : 0x01);  // n v d i z / c, no m or x
    for (int i = 0; i < 2; i++) {
      wr(nullptr, hand + i, (uint8_t)(ha >> 8 * i));
      wr(nullptr, hand + 2 + i, (uint8_t)(hx >> 8 * i));
      wr(nullptr, hand + 4 + i, (uint8_t)(hy >> 8 * i));
    }
    wr(nullptr, hand + 6, hp);
    const uint8_t caller_p = interp816_getFlags(in);
    in->stopped = in->waiting = 0;
    auto push = [&](uint8_t v) {
      wr(nullptr, in->sp, v);
      in->sp--;
    };
    // The return address $9002 as each frame kind holds it.
    uint32_t back24 = (uint32_t)bank << 16 | 0x9002;
    if (x.ret == kKitgenReturn_jsl) {
      back24 = 0x129002;
      push(0x12);
    }
    if (x.ret == kKitgenReturn_irq) push(bank);
    push(0x90);
    push(x.ret == kKitgenReturn_irq ? 0x02 : 0x01);
    if (x.ret == kKitgenReturn_irq) push(interp816_getFlags(in));
    in->pb = bank;
    in->pc = (uint16_t)x.addr24;
    for (int n = 0; n < 400 && ((uint32_t)in->pb << 16 | in->pc) != back24 && !in->stopped; n++)
      interp816_runOpcode(in);
    const uint32_t log = 0x7E0000 + harness_standin_log(k);
    auto logged = [&](uint32_t off) { return (uint16_t)(rd(nullptr, log + off) | rd(nullptr, log + off + 1) << 8); };
    EXPECT_EQ((uint32_t)in->pb << 16 | in->pc, back24) << std::hex << x.addr24;
    EXPECT_EQ(in->sp, s) << std::hex << x.addr24;
    EXPECT_EQ(in->a, ha) << std::hex << x.addr24;
    EXPECT_EQ(in->x, in->flag_x ? (hx & 0xFF) : hx) << std::hex << x.addr24;
    EXPECT_EQ(in->y, in->flag_x ? (hy & 0xFF) : hy) << std::hex << x.addr24;
    const uint8_t p = x.ret == kKitgenReturn_irq ? caller_p : (uint8_t)((caller_p & 0x30) | hp);
    EXPECT_EQ(interp816_getFlags(in), p) << std::hex << x.addr24;
    EXPECT_EQ(logged(0), a) << std::hex << x.addr24;
    EXPECT_EQ(logged(2), in->flag_x ? (xr & 0xFF) : xr) << std::hex << x.addr24;
    EXPECT_EQ(logged(4), in->flag_x ? (y & 0xFF) : y) << std::hex << x.addr24;
    EXPECT_EQ(logged(8), d) << std::hex << x.addr24;
    EXPECT_EQ(in->db, bank_case.db_back) << std::hex << x.addr24;
    EXPECT_EQ(in->dp, page_case.d_back) << std::hex << x.addr24;
    if (page_case.d_back != d) {
      std::vector<uint8_t> moved(256);
      for (uint32_t i = 0; i < 256; i++) moved[i] = rd(nullptr, (uint16_t)(page_case.d_back + i));
      EXPECT_EQ(moved, page) << std::hex << x.addr24;
    }
  }
  interp816_free(in);
  g_interp816_cur_pc = cur_pc_before;
}

// A callee whose slots the image check keeps off is reached on the
// interpreter by its translated caller, and the listing run must take it
// there too: the interpreter times each bus access by its region, the
// translation every cycle at the bank's rate, so a listing run that still
// stepped the callee's listing would end at another master clock.
class KitHarnessGatedCallee : public HarnessRuns {
 protected:
  void TearDown() override {
    routine_proof_clear();
    HarnessRuns::TearDown();
  }
};

TEST_F(KitHarnessGatedCallee, AgreesWithTheListingWhenTheCalleeRunsOnTheInterpreter) {
  const KitgenWindow* win = nullptr;
  for (uint32_t i = 0; i < harness_window_count(); i++)
    if (std::string(harness_window(i)->name) == "bank0d_part00_v2") win = harness_window(i);
  ASSERT_NE(win, nullptr);
  const KitgenEntry* en = nullptr;
  for (uint32_t e = 0; e < win->entry_count; e++)
    if (std::string(win->entries[e].name) == "fn_0D_80B8_M1X1") en = &win->entries[e];
  ASSERT_NE(en, nullptr);
  const HarnessCase c{win, en, 15, 0};
  const uint64_t all_native = harness_run_native(c).master;
  // A long JSL callee, a JSR callee in the caller's bank, a short one.
  for (uint32_t callee : {0x0E834Eu, 0x0D98F2u, 0x0FEFAFu}) {
    bool found = false;
    for (uint32_t r = 0; r < g_dispatch_table_count; r++)
      if (g_dispatch_table[r].addr == callee) {
        for (uint32_t v = 0; v < 4; v++) routine_proof_set_slot_off(r * 4 + v, true);
        found = true;
      }
    ASSERT_TRUE(found) << std::hex << callee;
    HarnessOutcome n = harness_run_native(c);
    HarnessOutcome l = harness_run_listing(c);
    routine_proof_clear();
    EXPECT_EQ(harness_compare(n, l), "") << std::hex << callee;
    // The callee did run on the interpreter: another clock than all native.
    EXPECT_NE(n.master, all_native) << std::hex << callee;
  }
}

std::string window_name(const ::testing::TestParamInfo<uint32_t>& info) { return harness_window(info.param)->name; }

// Resume consistency over the start states: wherever an entry's run passes
// a block that is another entry of its window in its own frame (a carried
// row, an entry the code runs on into, a tail-called entry), the native run
// stopped there by the deadline and finished by that entry ends as the
// uninterrupted run.
const KitgenWindow* window_named(const char* name) {
  for (uint32_t w = 0; w < harness_window_count(); w++)
    if (std::strcmp(harness_window(w)->name, name) == 0) return harness_window(w);
  return nullptr;
}

class HarnessResume : public HarnessRuns, public ::testing::WithParamInterface<const char*> {};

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


INSTANTIATE_TEST_SUITE_P(Windows, KitHarness, ::testing::Range(0u, harness_window_count()), window_name);

}  // namespace
