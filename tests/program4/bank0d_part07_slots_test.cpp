// Program 4's slot arming loop $0D:B875/$B87B/$B8E5 with the hand-over to
// $0D:B8D2, the distance step $0D:B8EB, the slot step loop $0D:BA8C/$BAF5
// with $0D:B990, the slot claim $0D:BA46/$BA7A and the tally step $0D:BAFF,
// on the machine. Each run is compared, work RAM whole, with a model: the
// routine's own steps, with its callees of other routines entered
// directly on the way.
#include <memory>
#include <optional>

#include "bank0d_b000_fixture.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "tests/common/test_dir.h"
#include "tests/common/work_ram_diff.h"

uint32_t fn_0D_B875_M1X1(CpuState* cpu);
uint32_t fn_0D_B87B_M1X1(CpuState* cpu);
uint32_t fn_0D_B8E5_M1X1(CpuState* cpu);
uint32_t bank_0D_B8EB_M1X1(CpuState* cpu);
uint32_t fn_0D_BA8C_M1X1(CpuState* cpu);
uint32_t fn_0D_BAF5_M1X1(CpuState* cpu);
uint32_t bank_0D_B990_M1X1(CpuState* cpu);
uint32_t bank_0D_BA46_M1X1(CpuState* cpu);
uint32_t bank_0D_BA7A_M1X1(CpuState* cpu);
uint32_t bank_0D_BAFF_M1X1(CpuState* cpu);
uint32_t fn_0D_BB2D_M1X1(CpuState* cpu);
uint32_t fn_0D_E828_M1X1(CpuState* cpu);
uint32_t fn_0D_E948_M1X1(CpuState* cpu);
uint32_t bank_0D_E93B_M1X1(CpuState* cpu);
uint32_t fn_0D_DD7D_M1X1(CpuState* cpu);
uint32_t fn_0D_EE40_M1X1(CpuState* cpu);
uint32_t bank_0D_C06E_M1X1(CpuState* cpu);
uint32_t bank_0D_FD46_M1X1(CpuState* cpu);
uint32_t bank_0D_FDCD_M1X1(CpuState* cpu);
uint32_t fn_0D_FD4F_M1X1(CpuState* cpu);
uint32_t fn_0D_FDE1_M1X1(CpuState* cpu);
uint32_t bank_0D_BF06_M1X1(CpuState* cpu);
uint32_t fn_0D_BEA0_M1X1(CpuState* cpu);
uint32_t fn_0D_BEAD_M1X1(CpuState* cpu);
uint32_t bank_0D_BFED_M1X1(CpuState* cpu);
uint32_t fn_0D_BF7E_M1X1(CpuState* cpu);
uint32_t bank_0F_EB53_M1X1(CpuState* cpu);
uint32_t bank_0F_EACA_M1X1(CpuState* cpu);
uint32_t bank_0F_EAEC_M1X1(CpuState* cpu);
uint32_t fn_0D_98AA_M1X1(CpuState* cpu);
uint32_t fn_0D_983D_M1X1(CpuState* cpu);
uint32_t bank_04_8596_M1X1(CpuState* cpu);

namespace {

class Bank0dArming : public Bank0dB000 {
 protected:
  // Slot x free, its byte naming range entry y, the entry ready (its
  // delay run out, arming allowed).
  static void ready(uint8_t x, uint8_t y) {
    ram(0x10 + x) = 0;
    ram(0x06CC) = 0;
    ram(0x0747) = 0;
    ram(0x027D + y) = 0;
    ram(0x07B8 + x) = y;  // the mask at $B873 + 0 keeps 0-7
    ram(0x026B + y) = (uint8_t)(0x10 + y);
    ram(0x0271 + y) = (uint8_t)(0x20 + y);
    ram(0x0277 + y) = (uint8_t)(0x30 + y);
  }
  // $0D:B87B from slot X through the chain $B8E5 down to slot 0: every
  // ready slot armed; the first pass that does not arm hands over to
  // $0D:B8D2, whose stand-in keeps A, X, Y and P and counts, and the run
  // ends there. P as the steps leave it at the branch: m, x and i set, d
  // clear; n and z from the last load, compare or subtraction; the carry
  // the caller's until an arming's LSR sets it, set by the index compare
  // that fails, clear after one that passes, set by the delay's SBC (no
  // borrow); v the caller's, then each SBC's.
  void chain() const {
    bool c = g_cpu.flag_c, v = g_cpu.flag_v;
    auto seen_p = [&](uint8_t nz) {
      return (uint8_t)((nz & 0x80) | (v ? 0x40 : 0) | 0x34 | (nz ? 0 : 0x02) | (c ? 1 : 0));
    };
    auto sbc = [&](uint8_t a, uint8_t b) {
      const uint8_t r = (uint8_t)(a - b - (c ? 0 : 1));
      v = ((a ^ b) & (a ^ r) & 0x80) != 0;
      c = a >= b + (c ? 0 : 1);
      return r;
    };
    for (uint8_t x = (uint8_t)g_cpu.X;; x--) {
      ram(0x9E) = x;
      const uint8_t y = ram(0x07B8 + x) & rom(0x0DB873 + ram(0x06CC));
      int a = -1, yy = y;
      uint8_t nz = 0;
      if (ram(0x10 + x)) {
        a = nz = ram(0x10 + x);
        yy = (uint8_t)g_cpu.Y;
      } else if (y >= 6) {
        a = y;
        yy = ram(0x06CC);
        nz = (uint8_t)(y - 6);
        c = true;
      } else if ((c = false, !ram(0x026B + y))) {
        a = 0;
      } else if (ram(0x027D + y)) {
        a = nz = --ram(0x027D + y);
        sbc((uint8_t)(a + 1), 0x00);
      } else if (ram(0x0747)) {
        a = nz = ram(0x0747);
      }
      if (a >= 0) {
        ram(kSeenB8D2) = (uint8_t)a;
        ram(kSeenB8D2 + 1) = x;
        ram(kSeenB8D2 + 2) = (uint8_t)yy;
        ram(kSeenB8D2 + 3) = seen_p(nz);
        ram(kSeenB8D2 + 4)++;
        return;
      }
      ram(0x027D + y) = 0x0E;
      ram(0x79 + x) = ram(0x026B + y);
      ram(0x021A + x) = ram(0x0271 + y);
      c = true;
      ram(0x0238 + x) = sbc(ram(0x0277 + y), 8);
      ram(0xBC + x) = ram(0x10 + x) = 1;
      c = true;  // LSR of the 1
      ram(0x29 + x) = 0;
      ram(0x0490 + x) = 9;
      ram(0x1C + x) = 0x33;
      if (x == 0) return;
    }
  }
  static void armed(uint8_t x, uint8_t y, const std::string& what) {
    EXPECT_EQ(ram(0x10 + x), 1) << what;
    EXPECT_EQ(ram(0xBC + x), 1) << what;
    EXPECT_EQ(ram(0x29 + x), 0) << what;
    EXPECT_EQ(ram(0x1C + x), 0x33) << what;
    EXPECT_EQ(ram(0x0490 + x), 9) << what;
    EXPECT_EQ(ram(0x79 + x), 0x10 + y) << what;
    EXPECT_EQ(ram(0x021A + x), 0x20 + y) << what;
    EXPECT_EQ(ram(0x0238 + x), 0x28 + y) << what;  // the third byte minus 8
    EXPECT_EQ(ram(0x027D + y), 0x0E) << what;
  }
};

TEST_F(Bank0dArming, LoopArmsTheFreeSlotsTwoToZero) {
  // dp $5C zero: nothing.
  ram(0x5C) = 0;
  g_cpu.X = 0x44;
  g_cpu.Y = 0x55;
  ram(0x9E) = 0x66;
  ready(2, 1);
  Ram want = ram_now();
  returned(call(fn_0D_B875_M1X1), "$5C zero");
  ram_is(want, "$5C zero");
  EXPECT_EQ(g_cpu.X, 0x44);
  EXPECT_EQ(g_cpu.Y, 0x55);
  EXPECT_EQ(ram(0x9E), 0x66);
  EXPECT_EQ(ram(0x10 + 2), 0);
  // Every slot ready: 2, 1 and 0 armed, the chain's last step returns.
  reset();
  ram(0x5C) = 1;
  for (uint8_t x = 0; x < 3; x++) ready(x, (uint8_t)(x + 2));
  ram(0x0277 + 2) = 0x03;  // the second position wraps below 0
  want = built([this] {
    g_cpu.X = 2;
    chain();
  });
  returned(call(fn_0D_B875_M1X1), "all ready");
  ram_is(want, "all ready");
  armed(1, 3, "slot 1");
  armed(2, 4, "slot 2");
  EXPECT_EQ(ram(0x0238 + 0), 0xFB);
  EXPECT_EQ(ram(0x10 + 0), 1);
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_EQ(ram(0x9E), 0);
  EXPECT_EQ(ram(kSeenB8D2 + 4), 0);
}

TEST_F(Bank0dArming, SixSlotsChainOneFramePerSlot) {
  for (uint8_t x = 0; x < 6; x++) ready(x, 5 - x);
  g_cpu.X = 5;
  const Ram want = built([this] { chain(); });
  returned(call(fn_0D_B87B_M1X1), "six slots");
  ram_is(want, "six slots");
  for (uint8_t x = 0; x < 6; x++) armed(x, 5 - x, "slot " + std::to_string(x));
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_EQ(ram(kSeenB8D2 + 4), 0);
  // Stopped at the last slot's step, the chain resumes as a whole.
  reset();
  for (uint8_t x = 0; x < 6; x++) ready(x, 5 - x);
  g_cpu.X = 5;
  resumes_as_whole(fn_0D_B87B_M1X1, 0x0DB8E5, fn_0D_B8E5_M1X1, "six slots at $B8E5");
  reset();
  ram(0x5C) = 1;
  for (uint8_t x = 0; x < 3; x++) ready(x, x);
  resumes_as_whole(fn_0D_B875_M1X1, 0x0DB87B, fn_0D_B87B_M1X1, "$B875 at $B87B");
}

TEST_F(Bank0dArming, EveryUnarmedPassGoesToTheInterpreter) {
  // The carry handed over: c, or the caller's (-1), which the runs then
  // give both ways.
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    void (*setup)();
    uint8_t a, y;
    int c;
  } cases[] = {
      {"slot in use", fn_0D_B87B_M1X1, [] { ram(0x10 + 1) = 0x07; }, 0x07, 0x5A, -1},
      {"slot in use, the copy in $B875", fn_0D_B875_M1X1, [] { ram(0x10 + 2) = 0x05; }, 0x05, 0x5A, -1},
      {"entry index 6", fn_0D_B87B_M1X1, [] { ram(0x07B8 + 1) = 6; }, 0x06, 0x00, 1},
      {"entry empty", fn_0D_B87B_M1X1, [] { ram(0x026B + 3) = 0; }, 0x00, 0x03, 0},
      {"delay running", fn_0D_B87B_M1X1, [] { ram(0x027D + 3) = 0x02; }, 0x01, 0x03, 1},
      {"$0747 set", fn_0D_B87B_M1X1, [] { ram(0x0747) = 0x09; }, 0x09, 0x03, 0},
  };
  for (const Case& c : cases)
    for (uint8_t carry : {0, 1}) {
      if (c.c >= 0 && carry == 0) continue;
      std::optional<CallersCarry> callers;
      if (c.c < 0) callers.emplace();
      reset();
      ram(0x5C) = 1;
      for (uint8_t x = 0; x < 3; x++) ready(x, 3);
      c.setup();
      g_cpu.X = c.fn == fn_0D_B875_M1X1 ? 0x99 : 1;
      g_cpu.Y = 0x5A;
      g_cpu.flag_c = carry;
      Ram want = built([&] {
        if (c.fn == fn_0D_B875_M1X1) g_cpu.X = 2;
        chain();
      });
      returned(call(c.fn), c.what);
      ram_is(want, c.what);
      const uint8_t slot = c.fn == fn_0D_B875_M1X1 ? 2 : 1;
      EXPECT_EQ(ram(kSeenB8D2 + 4), 1) << c.what;
      EXPECT_EQ(ram(kSeenB8D2 + 0), c.a) << c.what;
      EXPECT_EQ(ram(kSeenB8D2 + 1), slot) << c.what;
      EXPECT_EQ(ram(kSeenB8D2 + 2), c.y) << c.what;
      EXPECT_EQ(ram(kSeenB8D2 + 3) & 1, c.c < 0 ? carry : c.c) << c.what << " carry " << (int)carry;
      EXPECT_EQ(ram(0x9E), slot) << c.what;
    }
  // A delay of 1 runs out on this pass; the next visit arms.
  reset();
  ready(0, 4);
  ram(0x027D + 4) = 1;
  for (const char* what : {"delay 1", "next visit"}) {
    Ram want = built([this] { chain(); });
    returned(call(fn_0D_B87B_M1X1), what);
    ram_is(want, what);
  }
  armed(0, 4, "next visit");
  // Index 5 is used.
  reset();
  ready(0, 5);
  const Ram want = built([this] { chain(); });
  returned(call(fn_0D_B87B_M1X1), "index 5");
  ram_is(want, "index 5");
  armed(0, 5, "index 5");
}

// The loop step called on its own with the slot just handled: the slots
// below are visited from the next one down, and the step after slot 0
// returns with X = $FF. A pass that hands over ends the loop there.
TEST_F(Bank0dArming, LoopStepOnItsOwn) {
  struct Case {
    const char* what;
    uint8_t x;
    std::vector<uint8_t> armed;  // slots armed, in the order visited
  } cases[] = {
      {"after slot 0", 0, {}},
      {"after slot 1", 1, {0}},
      {"after slot 3", 3, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    reset();
    for (uint8_t x = 0; x < 4; x++) ready(x, (uint8_t)(x + 1));
    ram(0x9E) = 0x66;
    g_cpu.Y = 0x5A;
    std::vector<uint8_t> want = work_ram_now();
    for (uint8_t x : c.armed) {
      const uint8_t y = (uint8_t)(x + 1);
      want[0x9E] = x;
      want[0x10 + x] = want[0xBC + x] = 1;
      want[0x29 + x] = 0;
      want[0x1C + x] = 0x33;
      want[0x0490 + x] = 9;
      want[0x79 + x] = (uint8_t)(0x10 + y);
      want[0x021A + x] = (uint8_t)(0x20 + y);
      want[0x0238 + x] = (uint8_t)(0x28 + y);
      want[0x027D + y] = 0x0E;
    }
    g_cpu.X = c.x;
    returned(call(fn_0D_B8E5_M1X1), c.what);
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.what;
    EXPECT_EQ(g_cpu.X, 0xFF) << c.what;
    EXPECT_EQ(g_cpu.flag_n, 1) << c.what;
    if (c.armed.empty()) {
      EXPECT_EQ(g_cpu.Y, 0x5A) << c.what;
    }
  }
  // Slot 1 in use: the pass after slot 2 hands over, with the caller's
  // carry (the step's DEX keeps it); slot 0 is left.
  for (uint8_t carry : {0, 1}) {
    const CallersCarry callers;
    reset();
    for (uint8_t x = 0; x < 3; x++) ready(x, 3);
    ram(0x10 + 1) = 0x07;
    g_cpu.X = 2;
    g_cpu.flag_c = carry;
    Ram want = built([this] {
      g_cpu.X = 1;
      chain();
    });
    returned(call(fn_0D_B8E5_M1X1), "slot 1 in use");
    ram_is(want, "slot 1 in use");
    EXPECT_EQ(ram(kSeenB8D2 + 4), 1);
    EXPECT_EQ(ram(kSeenB8D2 + 0), 0x07);
    EXPECT_EQ(ram(kSeenB8D2 + 1), 1);
    EXPECT_EQ(ram(kSeenB8D2 + 3) & 1, carry);
    EXPECT_EQ(ram(0x9E), 1);
  }
}

// The hand-overs name the block that holds the branch as their site, as
// coverage capture records them: in $B875's copy the first pass's block is
// $B879, which runs on into $B87B's code.
TEST_F(Bank0dArming, HandOverSitesAreTheBranchesBlocks) {
  testdir::TempDir dir;
  std::vector<std::unique_ptr<testdir::ScopedEnv>> env;
  for (const char* n : {"RERIRERIRU_TIER2_CAPTURE", "RERIRERIRU_TIER2", "RERIRERIRU_TIER2_JOURNAL",
                        "RERIRERIRU_TIER2_MANIFEST", "RERIRERIRU_TIER2_VERBOSE", "XDG_DATA_HOME"})
    env.push_back(std::make_unique<testdir::ScopedEnv>(n, nullptr));
  env.push_back(std::make_unique<testdir::ScopedEnv>("HOME", dir.path));
  env.push_back(std::make_unique<testdir::ScopedEnv>("RERIRERIRU_COVERAGE_DIR", dir.path));
  tier2_capture_reset_for_test();
  tier2_capture_configure(0, -1, 1);
  tier2_capture_set_identity("ab12", "main", "prog", "lorom");
  struct Case {
    TrovikEntryFn fn;
    void (*setup)();
    uint32_t site;
  } cases[] = {
      {fn_0D_B87B_M1X1, [] { ram(0x10) = 1; }, 0x0DB87B},
      {fn_0D_B875_M1X1, [] { ram(0x10 + 2) = 1; }, 0x0DB879},
      {fn_0D_B87B_M1X1, [] { ram(0x07B8) = 6; }, 0x0DB881},
      {fn_0D_B87B_M1X1, [] { ram(0x026B + 3) = 0; }, 0x0DB88E},
      {fn_0D_B87B_M1X1, [] { ram(0x027D + 3) = 2; }, 0x0DB899},
      {fn_0D_B87B_M1X1, [] { ram(0x0747) = 1; }, 0x0DB8A0},
  };
  for (const Case& c : cases) {
    // The pass whose slot is in use hands over the caller's carry.
    std::optional<CallersCarry> callers;
    if (c.site == 0x0DB87B || c.site == 0x0DB879) callers.emplace();
    reset();
    ram(0x5C) = 1;
    for (uint8_t x = 0; x < 3; x++) ready(x, 3);
    c.setup();
    const uint32_t before = tier2_cov_count();
    returned(call(c.fn));
    std::vector<uint32_t> sites;
    for (uint32_t i = before; i < tier2_cov_count(); i++)
      if (tier2_cov_at(i)->target == 0x0DB8D2) sites.push_back(tier2_cov_at(i)->site);
    EXPECT_EQ(sites, std::vector<uint32_t>{c.site}) << std::hex << c.site;
  }
  tier2_capture_reset_for_test();
}

class Bank0dDistanceStep : public Bank0dB000 {
 protected:
  // $0D:B8EB for the slot in X.
  void distance() const {
    const uint8_t x = (uint8_t)g_cpu.X;
    bool tail = true;
    if (!ram(0x0747)) {
      if (!ram(0x29 + x)) {
        if ((ram(0x03D1) & 0x0C) == 0x0C) return reset_slot();
        g_cpu.Y = 1;
        enter(fn_0D_E828_M1X1);
        const uint8_t y = g_cpu.A & 0x80 ? 1 : 2;
        ram(0x47 + x) = y;
        ram(0x5E + x) = rom(0x0DB8E9 + y - 1);
        if ((uint8_t)(ram(0x00) + 0x28 + g_cpu.flag_c) < 0x50) return reset_slot();
        ram(0x29 + x) = 1;
        ram(0x0792 + x) = 0x0A;
        g_cpu.A = ram(0x1603) = 0x4A;
        note(kTagC06E, (uint8_t)g_cpu.X);
        enter_watched(bank_0D_C06E_M1X1);
      }
      if ((ram(0x03D1) & 0xF0) == 0xF0) return reset_slot();
      if (ram(0x29 + x) & 0x20) enter(bank_0D_BF06_M1X1);
      if (!ram(0x0E67)) {
        enter(fn_0D_BEA0_M1X1);
        enter(bank_0D_BFED_M1X1);
      }
    }
    if (!tail) return;
    enter(fn_0D_FDE1_M1X1);
    enter(fn_0D_FD4F_M1X1);
    enter(fn_0D_E948_M1X1);
    note(kTagDD7D, (uint8_t)g_cpu.X);
    enter_watched(fn_0D_DD7D_M1X1);
    note(kTagEE40, (uint8_t)g_cpu.X);
    enter_watched(fn_0D_EE40_M1X1);
  }
  // $0D:CCEA's stand-in counts.
  static void reset_slot() { ram(kCntCCEA)++; }
};

TEST_F(Bank0dDistanceStep, FirstArmingResetsAndCalls) {
  struct Case {
    const char* what;
    uint8_t gate, flags, d3d1;
    uint16_t slot_pos, ref_pos;
    bool reset, record, tail;
    uint8_t side, flags_after;
  } cases[] = {
      {"$0747 set: the final calls only", 1, 0x00, 0xFF, 0x0110, 0x0120, false, false, true, 0x77, 0x00},
      {"bits 2-3 of $03D1", 0, 0x00, 0x0C, 0x0110, 0x0120, true, false, false, 0x77, 0x00},
      {"armed: bits 2-3 not looked at", 0, 0x01, 0x0C, 0x0110, 0x0120, false, false, true, 0x77, 0x01},
      {"armed: bits 4-7 of $03D1", 0, 0x01, 0xF0, 0x0110, 0x0120, true, false, false, 0x77, 0x01},
      {"$0010 below: near", 0, 0x00, 0x00, 0x0110, 0x0120, true, false, false, 1, 0x00},
      {"$0030 above: the record", 0, 0x00, 0x00, 0x0150, 0x0120, false, true, true, 2, 0x01},
      {"$0100 apart is as 0 apart", 0, 0x00, 0x00, 0x0220, 0x0120, true, false, false, 2, 0x00},
      {"0 apart", 0, 0x00, 0x00, 0x0120, 0x0120, true, false, false, 2, 0x00},
      // Every bit of $03D1: the tested bits set among all the others.
      {"bits 2-3 among every bit", 0, 0x00, 0xFF, 0x0110, 0x0120, true, false, false, 0x77, 0x00},
      {"armed: bits 4-7 among every bit", 0, 0x01, 0xFF, 0x0110, 0x0120, true, false, false, 0x77, 0x01},
  };
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 1;
    g_cpu.X = x;
    ram(0x9E) = x;
    ram(0x0747) = c.gate;
    ram(0x29 + x) = c.flags;
    ram(0x03D1) = c.d3d1;
    ram(0x47 + x) = 0x77;
    ram(0x79 + x) = (uint8_t)(c.slot_pos >> 8);
    ram(0x021A + x) = (uint8_t)c.slot_pos;
    ram(0x78) = (uint8_t)(c.ref_pos >> 8);
    ram(0x0219) = (uint8_t)c.ref_pos;
    ram(0x0E67) = 1;
    const uint8_t v0792 = ram(0x0792 + x), v1603 = ram(0x1603);
    const Ram want = built([this] { distance(); });
    returned(call(bank_0D_B8EB_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(kCntCCEA), c.reset ? 1 : 0) << c.what;
    EXPECT_EQ(called(kTagC06E), c.record) << c.what;
    EXPECT_EQ(called(kTagDD7D), c.tail) << c.what;
    EXPECT_EQ(called(kTagEE40), c.tail) << c.what;
    EXPECT_EQ(ram(0x47 + x), c.side) << c.what;
    EXPECT_EQ(ram(0x29 + x), c.flags_after) << c.what;
    if (c.side != 0x77) {
      EXPECT_EQ(ram(0x5E + x), rom(0x0DB8E9 + c.side - 1)) << c.what;
    }
    EXPECT_EQ(ram(0x0792 + x), c.record ? 0x0A : v0792) << c.what;
    EXPECT_EQ(ram(0x1603), c.record ? 0x4A : v1603) << c.what;
  }
}

TEST_F(Bank0dDistanceStep, OptionalSteps) {
  struct Case {
    uint8_t flags, e67;
    bool bf06, steps;
  } cases[] = {{0x21, 0, true, true}, {0x01, 0, false, true}, {0x21, 1, true, false}, {0xDF, 0, false, true}};
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 1;
    g_cpu.X = x;
    ram(0x9E) = x;
    ram(0x29 + x) = c.flags;
    ram(0x0E67) = c.e67;
    ram(0x0747) = 0;
    ram(0x03D1) = 0;
    ram(0x043C + x + 1) = 0;
    ram(0x0E9D + x) = 1;    // the timed record $BFED steps
    ram(0x0EA2 + x) = 0;
    ram(0x5D + x + 1) = 0x10;  // the 4.4 speed $BEA0 adds
    ram(0x0219 + x + 1) = 0;
    ram(0x0401 + x + 1) = 0;
    const Ram want = built([this] { distance(); });
    returned(call(bank_0D_B8EB_M1X1));
    ram_is(want, "optional steps " + std::to_string(c.flags));
    EXPECT_EQ(ram(0x043C + x + 1), c.bf06 ? 0x3D : 0) << (int)c.flags;
    EXPECT_EQ(ram(0x0EA2 + x), c.steps ? 1 : 0) << (int)c.flags;
    EXPECT_EQ(ram(0x0219 + x + 1), c.steps ? 1 : 0) << (int)c.flags;
    EXPECT_TRUE(called(kTagEE40));
  }
}

class Bank0dSlotLoop : public Bank0dB000 {
 protected:
  // $0D:BAF5 and on: slots X - 1 down to 0 ($0D:BA8C: from 8).
  static void loop(int x) {
    while (--x >= 0) {
      ram(0x9E) = (uint8_t)x;
      const uint8_t st = ram(0x39 + x);
      if (!st) continue;
      g_cpu.X = (uint8_t)x;
      if (st & 0x80) {
        enter(bank_0D_B990_M1X1);
        continue;
      }
      if (st != 1) {
        ram(0x39 + x)++;
        const unsigned t = ram(0x022A + x) + ram(0x0775);
        ram(0x022A + x) = (uint8_t)t;
        ram(0x89 + x) = (uint8_t)(ram(0x89 + x) + (t >> 8));
        if (ram(0x39 + x) == 0x30) {
          ram(0x39 + x) = 0;
          continue;
        }
      } else {
        g_cpu.X = (uint8_t)(x + 0x11);
        ram(0x00) = 0x50;
        ram(0x02) = 0x06;
        ram(0x01) = 0x03;
        g_cpu.A = 0;
        enter(fn_0D_BF7E_M1X1);
        g_cpu.X = ram(0x9E);
        if (ram(0xB1 + x) == 5) ram(0x39 + x)++;
      }
      if (!ram(0xB1 + x)) {
        note(kTagEACA, (uint8_t)g_cpu.X);
        enter_watched(bank_0F_EACA_M1X1, 0x0F);
      }
      enter(bank_0D_FD46_M1X1);
      enter(bank_0D_FDCD_M1X1);
      enter(bank_0D_E93B_M1X1);
      note(kTagEAEC, (uint8_t)g_cpu.X);
      enter_watched(bank_0F_EAEC_M1X1, 0x0F);
    }
  }
  // Every slot's state 0 (idle).
  static void start() {
    reset();
    for (int x = 0; x < 9; x++) ram(0x39 + x) = 0;
  }
  // $0D:B990 for the slot in X.
  void bit_seven() const {
    const uint8_t x = (uint8_t)g_cpu.X;
    if (!ram(0x0747)) {
      const uint8_t cnt = ram(0x39 + x) & 0x7F, y = ram(0x06AE + x);
      if (cnt < 2) {
        g_cpu.X = (uint8_t)(x + 0x11);
        ram(0x00) = 0x10;
        ram(0x01) = 0x0F;
        ram(0x02) = 0x04;
        g_cpu.A = 0;
        enter(fn_0D_BF7E_M1X1);
        enter(fn_0D_BEAD_M1X1);
        g_cpu.Y = ram(0x9E);
        note(kTagDCD9, (uint8_t)g_cpu.X);
      } else {
        if (cnt == 2) {
          ram(0xB1 + x) = 0xFE;
          ram(0x0029 + y) &= 0xF7;
          ram(0x6E + x) = rom(0x0DB95F + (uint8_t)(ram(0x47 + y) - 1));
        }
        if (--ram(0x39 + x) == 0x81) ram(0x1600) = 0x37;
        const uint8_t add = ram(0x001C + y) == 0x2D ? 8 : ram(0x0047 + y) == 2 ? 6 : 2;
        const unsigned t = add + ram(0x021A + y);
        ram(0x022A + x) = (uint8_t)t;
        ram(0x89 + x) = (uint8_t)(ram(0x0079 + y) + (t >> 8));
        ram(0x0248 + x) = (uint8_t)(ram(0x0238 + y) - 0x0A);
        ram(0xCC + x) = 1;
      }
    }
    enter(bank_0D_FDCD_M1X1);
    enter(bank_0D_FD46_M1X1);
    enter(bank_0D_E93B_M1X1);
    enter_long(bank_0F_EB53_M1X1, 0x0F);
  }
};

TEST_F(Bank0dSlotLoop, StatesOfTheNineSlots) {
  // All idle: only dp $9E, no call.
  start();
  Ram want = ram_now();
  want[0x9E] = 0;
  returned(call(fn_0D_BA8C_M1X1), "idle");
  ram_is(want, "idle");
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_EQ(ram(0x9E), 0);
  EXPECT_TRUE(calls().empty());
  struct Case {
    const char* what;
    uint8_t state, speed, state_after;
    uint16_t first_after;
    std::vector<uint8_t> tags;
  } cases[] = {
      {"state $2F ends at $30", 0x2F, 0x00, 0x00, 0x0140, {}},
      {"state 2 counts", 0x02, 0x03, 0x03, 0x0140, {kTagEAEC}},
      {"state 1, speed 3 stays", 0x01, 0x03, 0x01, 0x0100, {kTagEAEC}},
      {"state 1, speed 5 moves on", 0x01, 0x05, 0x02, 0x0100, {kTagEAEC}},
      {"state 1, speed 0", 0x01, 0x00, 0x01, 0x0100, {kTagEACA, kTagEAEC}},
  };
  for (const Case& c : cases) {
    start();
    const uint8_t x = 4;
    ram(0x39 + x) = c.state;
    ram(0xB1 + x) = c.speed;
    ram(0x89 + x) = 0x01;
    ram(0x022A + x) = 0x00;
    ram(0x0775) = 0x40;
    want = built([] { loop(9); });
    returned(call(fn_0D_BA8C_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x39 + x), c.state_after) << c.what;
    EXPECT_EQ(ram(0x89 + x) << 8 | ram(0x022A + x), c.first_after) << c.what;
    EXPECT_EQ(tags(), c.tags) << c.what;
    if (c.state == 1) {
      EXPECT_EQ(ram(0xB1 + x), c.speed) << c.what;  // below the limit 6: the fraction only
    }
    EXPECT_EQ(g_cpu.X, 0xFF) << c.what;
  }
}

TEST_F(Bank0dSlotLoop, ContinuationFromTheSlotBelow) {
  for (uint8_t x0 : {0, 3}) {
    reset();
    for (uint8_t x = 0; x < 9; x++) ram(0x39 + x) = 0x2F;
    g_cpu.X = x0;
    const Ram want = built([x0] { loop(x0); });
    returned(call(fn_0D_BAF5_M1X1));
    ram_is(want, "from slot " + std::to_string(x0));
    for (uint8_t x = 0; x < 9; x++) EXPECT_EQ(ram(0x39 + x), x < x0 ? 0 : 0x2F) << (int)x0 << " slot " << (int)x;
    EXPECT_EQ(g_cpu.X, 0xFF);
  }
  start();
  ram(0x39 + 5) = 0x01;
  ram(0x39 + 2) = 0x82;
  ram(0x39 + 1) = 0x2F;
  resumes_as_whole(fn_0D_BA8C_M1X1, 0x0DBAF5, fn_0D_BAF5_M1X1, "$BA8C at $BAF5");
}

TEST_F(Bank0dSlotLoop, BitSevenStep) {
  struct Case {
    const char* what;
    uint8_t gate, state, type2, side2, state_after;
    bool placed, dcd9;
    uint8_t add;
    uint8_t x1600;
  } cases[] = {
      {"held by $0747", 1, 0x82, 0x00, 1, 0x82, false, false, 0, 0},
      {"count 2: the table step", 0, 0x82, 0x00, 1, 0x81, true, false, 2, 0x37},
      {"count 3, type $2D", 0, 0x83, 0x2D, 1, 0x82, true, false, 8, 0},
      {"count 3, side 2", 0, 0x83, 0x00, 2, 0x82, true, false, 6, 0},
      {"count 1: motion", 0, 0x81, 0x00, 1, 0x81, false, true, 0, 0},
      {"count 0: motion", 0, 0x80, 0x00, 1, 0x80, false, true, 0, 0},
      // Each count bit above bit 1 alone: past 2, the placement.
      {"count 4", 0, 0x84, 0x00, 1, 0x83, true, false, 2, 0},
      {"count 8", 0, 0x88, 0x00, 1, 0x87, true, false, 2, 0},
      {"count $10", 0, 0x90, 0x00, 1, 0x8F, true, false, 2, 0},
      {"count $20", 0, 0xA0, 0x00, 1, 0x9F, true, false, 2, 0},
      {"count $40", 0, 0xC0, 0x00, 1, 0xBF, true, false, 2, 0},
  };
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 3, y = 6;
    g_cpu.X = x;
    ram(0x9E) = x;
    ram(0x0747) = c.gate;
    ram(0x39 + x) = c.state;
    ram(0x06AE + x) = y;
    ram(0x1C + y) = c.type2;
    ram(0x47 + y) = c.side2;
    ram(0x29 + y) = 0xFF;
    ram(0x79 + y) = 0x02;
    ram(0x021A + y) = 0xFC;
    ram(0x0238 + y) = 0x50;
    // $0D:FDCD's object ($0B on from X: from the slot, or from the slot's
    // element $11 on after the motion) at $0100 on the first axis, between
    // the references $0000 and $0200, and 0 on the second: its zone code
    // in $03D6 is 0, so $0F:EB53 keeps the slot's state.
    for (uint16_t a : {0x071A, 0x071C, 0x071D}) ram(a) = 0;
    ram(0x071B) = 0x02;
    for (int n : {x + 0x0B, x + 0x11 + 0x0B}) {
      ram(0x0219 + n) = ram(0x0237 + n) = ram(0xBB + n) = 0;
      ram(0x78 + n) = 0x01;
    }
    const Ram before = ram_now();
    const Ram want = built([this] { bit_seven(); });
    returned(call(bank_0D_B990_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x39 + x), c.state_after) << c.what;
    EXPECT_EQ(called(kTagDCD9), c.dcd9) << c.what;
    EXPECT_EQ(ram(0x1600), c.x1600 ? c.x1600 : before[0x1600]) << c.what;
    if (c.placed) {
      EXPECT_EQ(ram(0x89 + x) << 8 | ram(0x022A + x), 0x02FC + c.add) << c.what;
      EXPECT_EQ(ram(0x0248 + x), 0x46) << c.what;
      EXPECT_EQ(ram(0xCC + x), 1) << c.what;
    } else if (!c.dcd9) {
      EXPECT_EQ(ram(0x022A + x), before[0x022A + x]) << c.what;
      EXPECT_EQ(ram(0xCC + x), before[0xCC + x]) << c.what;
    }
    const bool table = c.state == 0x82 && !c.gate;
    EXPECT_EQ(ram(0xB1 + x), table ? 0xFE : before[0xB1 + x]) << c.what;
    EXPECT_EQ(ram(0x29 + y), table ? 0xF7 : 0xFF) << c.what;
    if (table) {
      EXPECT_EQ(ram(0x6E + x), rom(0x0DB95F)) << c.what;
    }
  }
  // A side byte of 0 reads the table 255 bytes on.
  reset();
  g_cpu.X = 3;
  ram(0x9E) = 3;
  ram(0x39 + 3) = 0x82;
  ram(0x06AE + 3) = 6;
  ram(0x47 + 6) = 0;
  ram(0x0747) = 0;
  ram(0x03D6) = 0;
  const Ram want = built([this] { bit_seven(); });
  returned(call(bank_0D_B990_M1X1), "side 0");
  ram_is(want, "side 0");
  EXPECT_EQ(ram(0x6E + 3), rom(0x0DB95F + 0xFF));
}

class Bank0dClaimAndTally : public Bank0dB000 {
 protected:
  // $0D:BA7A: the first of slots 8, 7, 6 whose state is 0, else 8.
  static uint8_t choice() {
    uint8_t y = 8;
    while (ram(0x0039 + y) && --y != 5) {
    }
    if (y == 5) y = 8;
    ram(0x06B7) = y;
    return y;
  }
  // The two digit counters the tally adds to at zero, the record list
  // empty.
  static void counters() {
    for (uint16_t a = 0x07C8; a <= 0x07D3; a++) ram(a) = 0;
    for (uint16_t a = 0x0145; a <= 0x0149; a++) ram(a) = 0;  // the deltas above the tally's own
    ram(0x1700) = 0;
  }
  // $0D:BAFF.
  void tally() const {
    ram(0x014A) = 1;
    g_cpu.Y = rom(0x0DBAF9);
    enter(fn_0D_98AA_M1X1);
    if (++ram(0x075E) == 0x64) {
      ram(0x075E) = 0;
      enter_long(bank_04_8596_M1X1, 0x04);
      ram(0x1603) = 5;
    }
    ram(0x0149) = 2;
    g_cpu.Y = rom(0x0DBAFB);
    enter(fn_0D_98AA_M1X1);
    g_cpu.A = rom(0x0DBAFD);
    enter(fn_0D_983D_M1X1);
    const uint8_t y = ram(0x1700);
    if (!ram(0x16F6 + y)) ram(0x16F6 + y) = ram(0x16F2 + y) == 2 ? 0x24 : 0x28;
  }
};

TEST_F(Bank0dClaimAndTally, ClaimsAFreeSlotOrSlotEight) {
  struct Case {
    uint8_t s8, s7, s6, want;
  } cases[] = {{0, 0, 0, 8}, {1, 0, 0, 7}, {1, 1, 0, 6}, {1, 1, 1, 8}};
  for (const Case& c : cases) {
    reset();
    ram(0x39 + 8) = c.s8;
    ram(0x39 + 7) = c.s7;
    ram(0x39 + 6) = c.s6;
    ram(0x0770) = 1;
    g_cpu.X = 1;
    ram(0x03EC + 1) = 0x05;
    ram(0x06) = 0x1B;  // bit 4 set: the carry into the second axis
    ram(0x02) = 0x30;
    counters();
    const uint8_t v0748 = ram(0x0748);
    const Ram want = built([this] {
      const uint8_t x = (uint8_t)g_cpu.X, y = choice();
      ram(0x0089 + y) = ram(0x03EC + x);
      const unsigned t = ram(0x06) << 4;
      ram(0x022A + y) = (uint8_t)(t | 0x05);
      ram(0x0248 + y) = (uint8_t)(ram(0x02) + 0x20 + ((t >> 8) & 1));
      ram(0x00B1 + y) = 0xFB;
      ram(0x00CC + y) = ram(0x0039 + y) = ram(0x1603) = 1;
      ram(0x9E) = y;
      g_cpu.Y = y;
      tally();
      ram(0x0748)++;
    });
    returned(call(bank_0D_BA46_M1X1));
    ram_is(want, "claim " + std::to_string(c.want));
    const uint8_t y = c.want;
    EXPECT_EQ(ram(0x06B7), y);
    EXPECT_EQ(ram(0x9E), y);
    EXPECT_EQ(g_cpu.X, y);
    EXPECT_EQ(ram(0x89 + y), 0x05);
    EXPECT_EQ(ram(0x022A + y), 0xB5);
    EXPECT_EQ(ram(0x0248 + y), 0x51);
    EXPECT_EQ(ram(0xB1 + y), 0xFB);
    EXPECT_EQ(ram(0xCC + y), 1);
    EXPECT_EQ(ram(0x39 + y), 1);
    EXPECT_EQ(ram(0x1603), 1);
    EXPECT_EQ(ram(0x0748), (uint8_t)(v0748 + 1));
    EXPECT_EQ(ram(0x07CD), 1);  // the tally's +1
  }
}

// The choice $BA7A on its own: the first of slots 8, 7, 6 whose state
// byte is 0, else 8 again, in Y and $06B7; nothing else changes.
TEST_F(Bank0dClaimAndTally, SlotChoiceOnItsOwn) {
  struct Case {
    uint8_t s8, s7, s6, want;
  } cases[] = {{0, 0, 0, 8}, {1, 0, 1, 7}, {0x80, 0x30, 0, 6}, {1, 1, 1, 8}};
  for (const Case& c : cases) {
    reset();
    ram(0x39 + 8) = c.s8;
    ram(0x39 + 7) = c.s7;
    ram(0x39 + 6) = c.s6;
    ram(0x39 + 5) = 0;
    g_cpu.X = 0x22;
    Ram want = ram_now();
    want[0x06B7] = c.want;
    returned(call(bank_0D_BA7A_M1X1));
    ram_is(want, "choice " + std::to_string(c.want));
    EXPECT_EQ(g_cpu.Y, c.want);
    EXPECT_EQ(g_cpu.X, 0x22);
  }
}

TEST_F(Bank0dClaimAndTally, TallyStep) {
  struct Case {
    const char* what;
    uint8_t count, count_after, x1603;
    bool life;
  } cases[] = {
      {"$63 reaches 100", 0x63, 0x00, 0x05, true},
      {"$FF wraps", 0xFF, 0x00, 0x00, false},
      {"$10", 0x10, 0x11, 0x00, false},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0770) = 1;
    ram(0x075E) = c.count;
    ram(0x075A) = 0x02;
    ram(0x9E) = 4;
    ram(0x014A) = 0x09;
    ram(0x0144) = 0x05;  // $98AA clears seven source bytes, $0144 among them
    counters();
    const uint8_t v1603 = ram(0x1603);
    const Ram want = built([this] { tally(); });
    returned(call(bank_0D_BAFF_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x075E), c.count_after) << c.what;
    EXPECT_EQ(ram(0x1603), c.x1603 ? c.x1603 : v1603) << c.what;
    EXPECT_EQ(ram(0x075A), c.life ? 3 : 2) << c.what;
    // +1 into the counter $BAF9 names (ending at $07C8 + 5), +20 into the
    // one $BAFB names (ending at $07C8 + $0B); the source digits cleared.
    EXPECT_EQ(ram(0x07CD), 1) << c.what;
    EXPECT_EQ(ram(0x07D2), 2) << c.what;
    for (uint16_t a = 0x0144; a <= 0x014A; a++) EXPECT_EQ(ram(a), 0) << c.what;
    // The records of rows 5 and 0; row 0's first digit, 0, replaced by $24.
    const uint8_t y = ram(0x1700);
    EXPECT_EQ(y, 32) << c.what;
    EXPECT_EQ(ram(0x16F2 + y), 0x02) << c.what;
    EXPECT_EQ(ram(0x16F6 + y), 0x24) << c.what;
    EXPECT_EQ(g_cpu.X, 4) << c.what;
    EXPECT_EQ(g_cpu.Y, y) << c.what;
  }
  // (The digit adds off, so that the stop at $BB2D lies within the sweep.)
  reset();
  ram(0x0770) = 0;
  resumes_as_whole(bank_0D_BAFF_M1X1, 0x0DBB2D, fn_0D_BB2D_M1X1, "$BAFF at $BB2D");
}

}  // namespace
