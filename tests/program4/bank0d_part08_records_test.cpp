// Program 4's $0D:C000-$0D:C7FF on the machine: the timed-record start,
// the entry table clears, the slot state check with the table-matched
// trigger and the pending state, the lowering step, the scale, the state
// dispatch and the slot resets. The trigger's rows hold the listing's
// stand-in bytes: row k is ($50 + k, $60 + k, $70 + k) with row 3 equal to
// row 9 ($59, $69, $79), and the limits of rows 3, 5 and 9 are 5, 1 and 2.
// Each run is compared, work RAM whole, with a model of the routine's
// steps.
#include <memory>

#include "bank0d_slots_fixture.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "tests/common/test_dir.h"

uint32_t bank_0D_C06E_M1X1(CpuState* cpu);
uint32_t fn_0D_C123_M1X1(CpuState* cpu);
uint32_t fn_0D_C124_M1X1(CpuState* cpu);
uint32_t bank_0D_C13D_M1X1(CpuState* cpu);
uint32_t fn_0D_C250_M1X1(CpuState* cpu);
uint32_t bank_0D_C2A4_M1X1(CpuState* cpu);
uint32_t fn_0D_C2E9_M1X1(CpuState* cpu);
uint32_t fn_0D_C354_M1X1(CpuState* cpu);
uint32_t bank_0D_C4A7_M1X1(CpuState* cpu);
uint32_t fn_0D_C4B9_M1X1(CpuState* cpu);
uint32_t fn_0D_C587_M1X1(CpuState* cpu);
uint32_t fn_0D_C597_M1X1(CpuState* cpu);
uint32_t fn_0D_C5E1_M1X1(CpuState* cpu);
uint32_t bank_0D_D462_M1X1(CpuState* cpu);

namespace {

class Prog4TimedRecords : public Prog4Slots {
 protected:
  void SetUp() override {
    // The bank-$0E bytes $C4E0 + Y that $C2A4 loads: $A0 + Y.
    boot_slots([](Bank0dImage& img) {
      for (uint8_t y = 0; y < 12; y++) img.put(0x0EC4E0 + y, {(uint8_t)(0xA0 + y)});
    });
  }
  // $0D:C2E9's steps, $0D:C2A4 and $0D:D462 entered directly, then the
  // hand-over of $0D:C354's code to its logging stand-in.
  void trigger() const {
    if (ram(0x0745) && !ram(0x0726)) {
      int y = 12;
      while (--y >= 0 && !(ram(0x075F) == rom(0x0DC274 + y) && ram(0x0725) == rom(0x0DC280 + y) &&
                           ram(0x0237) == rom(0x0DC28C + y))) {
      }
      if (y >= 0) {
        if (!dp(0x28)) {
          ram(0x06D9)++;
          if (!ram(0x0EDB)) ram(0x1603) = 0x29;
        } else if (!ram(0x0EDB)) {
          ram(0x1603) = ram(0x0EDB) = 0x2A;
        }
        const uint8_t limit = rom(0x0DC298 + y);
        if (++ram(0x06DA) == limit) {
          if (ram(0x06D9) != limit) {
            g_cpu.Y = (uint8_t)y;
            enter(bank_0D_C2A4_M1X1);
            enter(bank_0D_D462_M1X1);
          }
          ram(0x06DA) = ram(0x06D9) = 0;
        }
        ram(0x0745) = 0;
      }
    }
    note(ram(0x06CD) ? kTagC461 : kTagC367, (uint8_t)g_cpu.X);
  }
  // The cycles a call of fn adds, with the state as set.
  static uint64_t cycles_of(TrovikEntryFn fn, const std::string& what) {
    const uint64_t c0 = g_cpu.cycles;
    returned(call(fn), what);
    return g_cpu.cycles - c0;
  }
};

TEST_F(Prog4TimedRecords, TimedRecordStartCopiesTheSlot) {
  slot(2);
  g_cpu.A = 0x5A;
  ram(0x021A + 2) = 0x34;
  dp(0x79 + 2) = 0x12;
  ram(0x0238 + 2) = 0xF9;
  ram(0x0EA2 + 2) = 0x77;
  Ram want = ram_now();
  want[0x0E9D + 2] = 0x5A;
  want[0x0EA2 + 2] = 0x00;
  want[0x0EAC + 2] = 0x34;
  want[0x0EA7 + 2] = 0x12;
  want[0x0EB1 + 2] = 0x01;  // $F9 + 8 wraps
  EXPECT_EQ(cycles_of(bank_0D_C06E_M1X1, "start"), 47u);
  ram_is(want, "start");
}

TEST_F(Prog4TimedRecords, EntryTableClearsTouchOnlyTheirBytes) {
  std::memset(&g_ram[0x0800], 0x77, 0x600);
  g_cpu.X = 0x33;
  g_cpu.A = 0x00;
  Ram all = ram_now();
  for (uint32_t k = 0; k < 0x200; k += 4) {
    all[0x0801 + k] = 0xF0;
    all[0x0C00 + k] = 0x00;
  }
  EXPECT_EQ(cycles_of(fn_0D_C124_M1X1, "all"), 7u + 64 * 30 + 63 + 10) << "63 taken loop branches";
  ram_is(all, "all");
  EXPECT_EQ(g_cpu.X, 0x33);
  EXPECT_EQ(g_cpu.A & 0xFF, 0xF0);

  reset();
  std::memset(&g_ram[0x0800], 0x77, 0x600);
  g_cpu.Y = 0x44;
  Ram want = ram_now();
  for (uint16_t a = 0x08D1; a <= 0x08ED; a += 4) want[a] = 0xF0;
  EXPECT_EQ(cycles_of(bank_0D_C13D_M1X1, "eight"), 7u + 8 * 17 + 7 + 10);
  ram_is(want, "eight");
  EXPECT_EQ(g_cpu.Y, 0x44);
  EXPECT_EQ(g_cpu.A & 0xFF, 0xF0);
}

// The lone RTS $C123: its one block of 6 cycles, nothing changed.
TEST_F(Prog4TimedRecords, LoneReturn) {
  g_cpu.A = 0x12;
  g_cpu.X = 0x34;
  g_cpu.Y = 0x56;
  const Ram want = ram_now();
  EXPECT_EQ(cycles_of(fn_0D_C123_M1X1, "RTS"), 6u);
  ram_is(want, "RTS");
  EXPECT_EQ(g_cpu.A, 0x12);
  EXPECT_EQ(g_cpu.X, 0x34);
  EXPECT_EQ(g_cpu.Y, 0x56);
}

TEST_F(Prog4TimedRecords, SlotStateCheck) {
  struct Case {
    const char* name;
    uint8_t state, link, gate;
    uint8_t state_after;
    std::vector<uint8_t> tags;
    bool dispatched;  // through $CBB0: dp $04-$05 from its table
    uint8_t link_at = 5;  // the state's low nibble
  } cases[] = {
      {"bit 7, linked byte set: nothing", 0x85, 0x01, 0x00, 0x85, {}, false},
      {"bit 7, linked byte 0: cleared", 0x85, 0x00, 0x00, 0x00, {}, false},
      {"0 with $071F & 7 = 7: nothing", 0x00, 0x00, 0x0F, 0x00, {}, false},
      {"0 otherwise: the trigger, then $C367", 0x00, 0x00, 0x02, 0x00, {kTagC367}, false},
      {"a type state: $CBB0", 0x05, 0x00, 0x00, 0x05, {}, true},
      // The masks over the bits they keep one at a time and every bit
      // they drop.
      {"0 with $071F $F7: nothing", 0x00, 0x00, 0xF7, 0x00, {}, false},
      {"bit 7 with bits 4-6, linked byte 0: cleared", 0xF5, 0x00, 0x00, 0x00, {}, false},
      {"bit 7, index $0A, linked byte 0: cleared", 0x8A, 0x00, 0x00, 0x00, {}, false, 0x0A},
  };
  for (const Case& c : cases) {
    reset();
    slot(3);
    dp(0x10 + 3) = c.state;
    ram(0x0010 + c.link_at) = c.link;  // $0010 + (state & $0F)
    ram(0x071F) = c.gate;
    ram(0x0745) = 0;  // the trigger not armed
    ram(0x06CD) = 0;  // $C354 hands over to $C367
    dp(0x1C + 3) = 0x16;  // type $16: $CBB0's entry 2
    dp(0x04) = dp(0x05) = 0x99;
    Ram want = ram_now();
    want[0x10 + 3] = c.state_after;
    if (c.dispatched) {
      want[0x04] = rom(0x0DCBCC + 4);
      want[0x05] = rom(0x0DCBCD + 4);
    }
    if (!c.tags.empty()) logged(want, {{c.tags[0], 3}});
    returned(call(fn_0D_C250_M1X1), c.name);
    ram_is(want, c.name);
  }
}

TEST_F(Prog4TimedRecords, TableMatchedTrigger) {
  struct Case {
    const char* name;
    uint8_t enable, hold, f, g, h, mode, edb, da, d9;
    uint8_t enable_after, da_after, d9_after, edb_after, req_after;
    bool fired;  // $C2A4 (row 9: $072C = $A9) and $D462 ran
  } cases[] = {
      {"$0745 = 0: straight on", 0, 0, 0x59, 0x69, 0x79, 1, 0, 1, 0, 0, 1, 0, 0, 0x77, false},
      {"$0726 set: straight on", 1, 1, 0x59, 0x69, 0x79, 1, 0, 1, 0, 1, 1, 0, 0, 0x77, false},
      {"no row: straight on", 1, 0, 0x5C, 0x69, 0x79, 1, 0, 1, 0, 1, 1, 0, 0, 0x77, false},
      {"rows 3 and 9 match: row 9's limit 2", 1, 0, 0x59, 0x69, 0x79, 1, 0, 1, 0, 0, 0, 0, 0, 0x2A, true},
      {"below the limit: counted, disarmed", 1, 0, 0x59, 0x69, 0x79, 1, 0, 0, 0, 0, 1, 0, 0x2A, 0x2A, false},
      {"every match with dp $28 = 0: no calls", 1, 0, 0x59, 0x69, 0x79, 0, 0, 1, 1, 0, 0, 0, 0, 0x29, false},
      {"row 5's limit 1, dp $28 = 0", 1, 0, 0x55, 0x65, 0x75, 0, 0, 0, 5, 0, 0, 0, 0, 0x29, true},
      {"$0EDB set: no request", 1, 0, 0x59, 0x69, 0x79, 1, 0x2A, 0, 0, 0, 1, 0, 0x2A, 0x77, false},
      {"$0EDB set, dp $28 = 0: no request", 1, 0, 0x59, 0x69, 0x79, 0, 0x2A, 0, 3, 0, 1, 4, 0x2A, 0x77, false},
  };
  for (const Case& c : cases) {
    reset();
    slot(3);
    ram(0x0745) = c.enable;
    ram(0x0726) = c.hold;
    ram(0x075F) = c.f;
    ram(0x0725) = c.g;
    ram(0x0237) = c.h;
    dp(0x28) = c.mode;
    ram(0x0EDB) = c.edb;
    ram(0x06DA) = c.da;
    ram(0x06D9) = c.d9;
    ram(0x06CD) = 0;
    ram(0x1603) = 0x77;
    ram(0x072C) = 0x77;
    ram(0x06CB) = 0x77;
    const Ram want = built([this] { trigger(); });
    returned(call(fn_0D_C2E9_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0745), c.enable_after) << c.name;
    EXPECT_EQ(ram(0x06DA), c.da_after) << c.name;
    EXPECT_EQ(ram(0x06D9), c.d9_after) << c.name;
    EXPECT_EQ(ram(0x1603), c.req_after) << c.name;
    // $C2A4 clears $0EDB and $D462 writes $06CB.
    EXPECT_EQ(ram(0x0EDB), c.fired ? 0 : c.edb_after) << c.name;
    EXPECT_EQ(ram(0x072C), c.fired ? (c.f == 0x55 ? 0xA5 : 0xA9) : 0x77) << c.name;
    EXPECT_EQ(ram(0x06CB), c.fired ? 0x00 : 0x77) << c.name;
    EXPECT_EQ(tags(), std::vector<uint8_t>{kTagC367}) << c.name << ": $06CD was 0";
  }
}

TEST_F(Prog4TimedRecords, PendingStateHandsOver) {
  slot(4);
  ram(0x06CD) = 0;
  Ram want = ram_now();
  logged(want, {{kTagC367, 4}});
  returned(call(fn_0D_C354_M1X1), "none pending");
  ram_is(want, "none pending");

  reset();
  slot(4);
  ram(0x06CD) = 0x1B;
  dp(0x29 + 4) = 0x55;
  g_cpu.Y = 0x66;
  want = ram_now();
  want[0x1C + 4] = 0x1B;
  want[0x10 + 4] = 0x01;
  want[0x29 + 4] = 0x00;
  want[0x06CD] = 0x00;
  logged(want, {{kTagC461, 4}});
  returned(call(fn_0D_C354_M1X1), "pending $1B");
  ram_is(want, "pending $1B");
}

// The hand-overs to the interpreter name the block that makes them as the
// site ($C354 for its branch, $C359 for its jump), from $C354 and from
// $C2E9's copy of its code alike, as the coverage records show.
TEST_F(Prog4TimedRecords, HandOversNameTheirBlocks) {
  testdir::TempDir dir;
  std::vector<std::unique_ptr<testdir::ScopedEnv>> env;
  for (const char* n : {"RERIRERIRU_TIER2_CAPTURE", "RERIRERIRU_TIER2", "RERIRERIRU_TIER2_JOURNAL",
                        "RERIRERIRU_TIER2_MANIFEST", "RERIRERIRU_TIER2_VERBOSE", "XDG_DATA_HOME"})
    env.push_back(std::make_unique<testdir::ScopedEnv>(n, nullptr));
  env.push_back(std::make_unique<testdir::ScopedEnv>("RERIRERIRU_COVERAGE_DIR", dir.path));
  tier2_capture_reset_for_test();
  tier2_capture_configure(0, -1, 1);
  tier2_capture_set_identity("ab12", "main", "prog", "lorom");
  for (TrovikEntryFn fn : {fn_0D_C354_M1X1, fn_0D_C2E9_M1X1})
    for (uint8_t pending : {0, 7}) {
      reset();
      slot(2);
      ram(0x06CD) = pending;
      returned(call(fn), "hand-over");
    }
  std::vector<std::pair<uint32_t, uint32_t>> sites;
  for (uint32_t i = 0; i < tier2_cov_count(); i++) {
    const Tier2Discovery* r = tier2_cov_at(i);
    if (r->target == 0x0DC367 || r->target == 0x0DC461) sites.emplace_back(r->site, r->target);
  }
  tier2_capture_reset_for_test();
  EXPECT_EQ(sites, (std::vector<std::pair<uint32_t, uint32_t>>{{0x0DC354, 0x0DC367}, {0x0DC359, 0x0DC461}}));
}

TEST_F(Prog4TimedRecords, LoweringStep) {
  for (bool decimal : {false, true}) {
    reset();
    g_cpu.flag_d = decimal;
    g_cpu.X = 0x21;
    g_cpu.Y = 7;
    for (uint16_t a : {0x0078, 0x0725, 0x071A, 0x071B, 0x072A}) ram(a) = 0x10;
    for (uint16_t a : {0x073B, 0x072B, 0x0739, 0x073A, 0x0EDB}) ram(a) = 0x55;
    Ram want = ram_now();
    for (uint16_t a : {0x0078, 0x0725, 0x071A, 0x071B, 0x072A}) want[a] = decimal ? 0x06 : 0x0C;
    for (uint16_t a : {0x073B, 0x072B, 0x0739, 0x073A, 0x0EDB}) want[a] = 0;
    want[0x072C] = 0xA7;
    const uint64_t c0 = g_cpu.cycles;
    returned(call(bank_0D_C2A4_M1X1), decimal ? "decimal" : "binary");
    ram_is(want, decimal ? "decimal" : "binary");
    EXPECT_EQ(g_cpu.cycles - c0, 102u);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xA7);
    EXPECT_EQ(g_cpu.X, 0x21);
    EXPECT_EQ(g_cpu.Y, 7);
  }
}

// A's top three bits, 9 more with $07FB set, against a model of the steps.
TEST_F(Prog4TimedRecords, ScaleModel) {
  for (uint32_t a = 0; a < 256; a++)
    for (uint8_t fb : {0, 1, 0x80}) {
      reset();
      g_cpu.A = (uint16_t)(0x3C00 | a);
      g_cpu.X = 0x12;
      g_cpu.Y = 0x34;
      ram(0x07FB) = fb;
      const Ram before = ram_now();
      const uint64_t c0 = g_cpu.cycles;
      returned(call(bank_0D_C4A7_M1X1), "scale");
      ram_is(before, "scale");
      const uint8_t want = (uint8_t)((a >> 5) + (fb ? 9 : 0));
      EXPECT_EQ(g_cpu.A, 0x3C00 | want) << a << " " << (int)fb;
      EXPECT_EQ(g_cpu.flag_z, want == 0) << a;
      EXPECT_EQ(g_cpu.flag_n, 0) << a;
      EXPECT_EQ(g_cpu.flag_c, fb ? 0 : (a >> 4) & 1) << a;
      EXPECT_EQ(g_cpu.X, 0x12);
      EXPECT_EQ(g_cpu.Y, 0x34);
      EXPECT_EQ(g_cpu.cycles - c0, fb ? 19u + 11 + 10 : 19u + 1 + 10);
    }
  reset();
  g_cpu.A = 0xE0;
  ram(0x07FB) = 0;
  returned(call(bank_0D_C4A7_M1X1));
  EXPECT_EQ(g_cpu.A & 0xFF, 7);
  reset();
  g_cpu.A = 0xE0;
  ram(0x07FB) = 1;
  returned(call(bank_0D_C4A7_M1X1));
  EXPECT_EQ(g_cpu.A & 0xFF, 0x10);
}

TEST_F(Prog4TimedRecords, StateDispatch) {
  struct Case {
    uint8_t state;
    uint8_t index;  // state * 2 modulo 256
    bool adjusted;
  } cases[] = {{0x00, 0x00, true}, {0x14, 0x28, true}, {0x15, 0x2A, false}, {0x80, 0x00, false}, {0x81, 0x02, false}};
  for (const Case& c : cases) {
    reset();
    slot(6);
    dp(0x1C + 6) = c.state;
    ram(0x0238 + 6) = 0xFC;
    ram(0x03D9 + 6) = 0x00;
    g_cpu.flag_c = 1;
    Ram want = ram_now();
    want[0x04] = rom(0x0DC4DD + c.index);
    want[0x05] = rom(0x0DC4DE + c.index);
    if (c.adjusted) {
      want[0x0238 + 6] = 0x04;  // 8 added, wrapping
      want[0x03D9 + 6] = 1;
    }
    returned(call(fn_0D_C4B9_M1X1), "state");
    ram_is(want, "state " + std::to_string(c.state));
    EXPECT_EQ(g_cpu.Y, c.index) << (int)c.state;
  }
}

TEST_F(Prog4TimedRecords, SlotResets) {
  for (uint8_t sel : {0, 1}) {
    reset();
    slot(5);
    ram(0x076A) = sel ? 0x80 : 0;
    dp(0xA1 + 5) = dp(0x47 + 5) = dp(0x29 + 5) = 0x77;
    ram(0x043D + 5) = ram(0x0490 + 5) = 0x77;
    Ram want = ram_now();
    want[0x5E + 5] = rom(0x0DC585 + sel);
    want[0x0490 + 5] = 3;
    want[0x47 + 5] = 2;
    want[0xA1 + 5] = 0;
    want[0x043D + 5] = 0;
    returned(call(fn_0D_C587_M1X1), "reset");
    ram_is(want, "reset " + std::to_string(sel));
    EXPECT_EQ(g_cpu.A & 0xFF, 2);
    EXPECT_EQ(g_cpu.Y, sel);

    reset();
    slot(5);
    ram(0x076A) = sel;
    want = ram_now();
    want[0x5E + 5] = rom(0x0DC585 + sel);
    want[0x0490 + 5] = 3;
    want[0x47 + 5] = 2;
    want[0xA1 + 5] = 0;
    want[0x043D + 5] = 0;
    want[0x29 + 5] = 1;
    returned(call(fn_0D_C597_M1X1), "reset and flag");
    ram_is(want, "reset and flag " + std::to_string(sel));
    EXPECT_EQ(g_cpu.A & 0xFF, 1);
  }
  reset();
  slot(5);
  g_cpu.A = 0x3D;
  dp(0xA1 + 5) = 0x77;
  ram(0x043D + 5) = 0x77;
  Ram want = ram_now();
  want[0xA1 + 5] = want[0x043D + 5] = 0;
  returned(call(fn_0D_C5E1_M1X1), "speed only");
  ram_is(want, "speed only");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x3D);
  EXPECT_EQ(g_cpu.X, 5);
}

}  // namespace
