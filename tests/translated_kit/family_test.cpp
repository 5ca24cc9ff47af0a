// Conformance of the translated routine family on test-only routines, and
// a differential check against the interpreter on the same guest bytes.
#include <string>

#include "kit_fixture.h"
#include "snes/machine/cart.h"
#include "tests/common/work_ram_diff.h"

namespace {

struct Regs {
  uint16_t A, X, Y, S, D;
  uint8_t DB, PB, n, v, z, c, m, x;
};
Regs regs() {
  return Regs{g_cpu.A,      g_cpu.X,      g_cpu.Y,      g_cpu.S,      g_cpu.D,      g_cpu.DB,     g_cpu.PB,
              g_cpu.flag_n, g_cpu.flag_v, g_cpu.flag_z, g_cpu.flag_c, g_cpu.flag_m, g_cpu.flag_x};
}
bool operator==(const Regs& a, const Regs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
void PrintTo(const Regs& r, std::ostream* os) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "A=%04X X=%04X Y=%04X S=%04X D=%04X DB=%02X PB=%02X nvzc=%d%d%d%d mx=%d%d", r.A,
                r.X, r.Y, r.S, r.D, r.DB, r.PB, r.n, r.v, r.z, r.c, r.m, r.x);
  *os << buf;
}

class Family : public KitMachine {};

TEST_F(Family, DeadlineAtEntryYieldsAtOwnAddressAndChangesNothing) {
  struct Case {
    TrovikEntryFn fn;
    uint32_t own;
  } cases[] = {{t_leaf_M1X1, 0x009000}, {t_caller_M1X1, 0x009100}, {bank_00_838B_M1X1, 0x00838B}};
  for (const Case& c : cases) {
    SetUp();
    jsr_frame(0x1233);
    g_ram[0x10] = 7;
    deadline_passed();
    const std::vector<uint8_t> ram0 = work_ram_now();
    Regs before = regs();
    uint64_t cyc = g_cpu.cycles, master = g_cpu.master_cycles;
    int depth = g_trovik_stack_top;
    EXPECT_EQ(c.fn(&g_cpu), kTrovikYield);
    EXPECT_EQ(g_br.unwind_pc24, c.own);
    EXPECT_TRUE(g_br.unwind_active);
    EXPECT_EQ(g_trovik_stack_top, depth);
    EXPECT_EQ(regs(), before);
    EXPECT_EQ(g_cpu.cycles, cyc);
    EXPECT_EQ(g_cpu.master_cycles, master);
    EXPECT_EQ(work_ram_mismatch(ram0), "");
  }
}

TEST_F(Family, SchedulerSensitiveRoutineYieldsOnlyInsideASchedulerRun) {
  jsr_frame(0x1233);
  g_br.lle_sched_depth = 1;  // no deadline set
  EXPECT_EQ(bank_00_838B_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x00838Bu);
  interp_bridge_reset_scheduling_state();
  // Outside a scheduler run it executes: no timer IRQ pending, so it returns.
  EXPECT_EQ(bank_00_838B_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  // A routine that is not scheduler-sensitive runs natively in a scheduler run.
  SetUp();
  jsr_frame(0x1233);
  g_br.lle_sched_depth = 1;
  EXPECT_EQ(t_leaf_M1X1(&g_cpu), 0u);
}

TEST_F(Family, CalleeResultUnwindsTheCallerByOne) {
  struct Case {
    uint32_t callee, caller;
  } cases[] = {{1, 0}, {2, 1}, {kTrovikYield, kTrovikYield - 1}};
  for (const Case& c : cases) {
    SetUp();
    jsr_frame(0x1233);
    t_caller_target = fn_00_9900_M1X1;
    t_fake_result = c.callee;
    const std::vector<uint8_t> ram0 = work_ram_now();
    EXPECT_EQ(t_caller_M1X1(&g_cpu), c.caller) << c.callee;
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_EQ(work_ram_mismatch(ram0), "") << "the caller ran on after a non-zero result";
    EXPECT_EQ(g_cpu.S, 0x01EC) << "the caller's frame is dropped, not returned through";
  }
}

TEST_F(Family, JslRestoresTheCallersBankWhateverTheResult) {
  for (uint32_t r : {0u, 5u}) {
    SetUp();
    t_fake_result = r;
    EXPECT_EQ(kit_jsl(&g_cpu, 0x9000, 0x118006, fn_00_9900_M1X1, kKitM1X1), r);
    EXPECT_EQ(g_cpu.PB, 0x00);
    EXPECT_EQ(g_cpu.S, 0x01ED);
    EXPECT_EQ(g_ram[0x01F0], 0x00);  // PB, then $9003 high, low
    EXPECT_EQ(g_ram[0x01EF], 0x90);
    EXPECT_EQ(g_ram[0x01EE], 0x03);
    EXPECT_EQ(g_cpu.host_return_valid, 3);
  }
}

TEST_F(Family, ReturnToTheExpectedFrameGivesZeroWithTheBlockCycles) {
  jsr_frame(0x1233);
  g_ram[0x10] = 0x30;
  uint64_t cyc = g_cpu.cycles;
  EXPECT_EQ(t_leaf_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_ram[0x11], 0x35);
  EXPECT_EQ(g_cpu.X, 0);
  EXPECT_EQ(g_trovik_stack_top, 0);
  // 12, then the loop 3 x (4, +1 twice when taken), then RTS 6.
  EXPECT_EQ(g_cpu.cycles - cyc, 12u + 3 * 4 + 2 + 6);
}

TEST_F(Family, FastRomChargesSixMasterCyclesOnlyAboveBank80) {
  struct Case {
    uint8_t pb, memsel;
    uint64_t rate;
  } cases[] = {{0x00, 1, 8}, {0x80, 1, 6}, {0x80, 0, 8}};
  for (const Case& c : cases) {
    SetUp();
    jsr_frame(0x1233);
    g_cpu.PB = c.pb;
    g_memsel = c.memsel;
    snes_refresh_state_set(0, 0);
    uint64_t cyc = g_cpu.cycles, master = g_cpu.master_cycles;
    EXPECT_EQ(t_leaf_M1X1(&g_cpu), 0u);
    uint64_t n = g_cpu.cycles - cyc;
    EXPECT_EQ(n, 32u);
    EXPECT_EQ(g_cpu.master_cycles - master, n * c.rate) << "PB " << (int)c.pb;
  }
}

TEST_F(Family, RtiAddsTwoOrThreeBySAndReadsNoReturnAddress) {
  for (uint8_t e : {1, 0}) {
    SetUp();
    g_cpu.flag_e = e;
    // P pulled: m = x = 1, carry set.
    g_ram[0x01F0] = 0x31;
    g_cpu.S = 0x01EF;
    g_cpu.X = 0x1234;
    EXPECT_EQ(t_rti_M1X1(&g_cpu), 0u);
    EXPECT_EQ(g_cpu.S, e ? 0x01F2 : 0x01F3);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(g_cpu.X, 0x34) << "x = 1 clears the index high byte";
    EXPECT_EQ(g_cpu.P, 0x31);
  }
  // A pulled P with m = x = 0 leaves them set in emulation mode.
  SetUp();
  g_cpu.flag_e = 1;
  g_ram[0x01F0] = 0x00;
  g_cpu.S = 0x01EF;
  EXPECT_EQ(t_rti_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(Family, JsrWithOtherFlagsRunsTheTargetAsAnInterpreterCallFrame) {
  jsr_frame(0x1233);
  g_ram[0x16] = 0xFF;
  g_ram[0x17] = 0x00;
  uint64_t steps = g_interp_bridge_steps;
  EXPECT_EQ(t_wide_caller_M1X1(&g_cpu), 0u);
  EXPECT_GT(g_interp_bridge_steps, steps) << "the M1X1-only target ran on the interpreter";
  // INC $16 with m = 0 is a 16-bit increment.
  EXPECT_EQ(g_ram[0x16], 0x00);
  EXPECT_EQ(g_ram[0x17], 0x01);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST_F(Family, IndexedCallTakesKnownEntriesNativelyAndReadsTheRestAtRunTime) {
  struct Case {
    uint8_t index;
    uint32_t cell;
    uint8_t value;
    bool interpreted;
  } cases[] = {
      {0, 0x11, 0x05, false},  // entry 0: the translated leaf
      {1, 0x11, 0x05, false},  // odd index selects entry index >> 1
      {2, 0x15, 0x42, true},   // entry 1: known but untranslated
      {4, 0x14, 0x77, true},   // beyond the known entries: the word at $9280 + 4
  };
  for (const Case& c : cases) {
    SetUp();
    jsr_frame(0x1233);
    g_ram[0x13] = c.index;
    g_ram[0x10] = 0x00;  // the leaf's input: it stores $05
    uint64_t steps = g_interp_bridge_steps;
    EXPECT_EQ(t_table_caller_M1X1(&g_cpu), 0u) << (int)c.index;
    EXPECT_EQ(g_ram[c.cell], c.value) << (int)c.index;
    EXPECT_EQ(g_interp_bridge_steps > steps, c.interpreted) << (int)c.index;
    EXPECT_EQ(g_cpu.S, 0x01F0);
  }
}

TEST_F(Family, IndexedJumpTailCallsHandsOffOrReadsTheTableAtRunTime) {
  struct Case {
    uint8_t index, m;
    uint32_t cell;
    uint8_t value;
    bool interpreted;
  } cases[] = {
      {0, 1, 0x16, 0x42, false},  // tail call into the translated $9600
      {0, 0, 0x16, 0x42, true},   // its variant does not match m = 0: hand-off
      {2, 1, 0x15, 0x42, true},   // known but untranslated
      {4, 1, 0x14, 0x77, true},   // beyond the known entries
  };
  for (const Case& c : cases) {
    SetUp();
    jsr_frame(0x1233);
    g_ram[0x13] = c.index;
    g_ram[0x16] = 0x41;
    g_cpu.flag_m = c.m;
    uint64_t steps = g_interp_bridge_steps;
    EXPECT_EQ(t_table_jumper_M1X1(&g_cpu), 0u) << (int)c.index;
    EXPECT_EQ(g_ram[c.cell], c.value) << (int)c.index;
    EXPECT_EQ(g_interp_bridge_steps > steps, c.interpreted) << (int)c.index;
    EXPECT_EQ(g_cpu.S, 0x01F0) << (int)c.index;
    EXPECT_EQ(g_trovik_stack_top, 0) << (int)c.index;
    EXPECT_EQ(g_tailcall_context_valid, 0);
  }
}

TEST_F(Family, VoidAliasRunsTheInterpreterForOtherFlagsAndReturnsZero) {
  jsr_frame(0x1233);
  g_cpu.flag_m = 0;  // the alias has only M1X1
  g_ram[0x16] = 0x01;
  g_ram[0x17] = 0x00;
  // fn_00_9900 has no guest code to speak of; use the leaf's own alias form on $9600.
  static const TrovikEntryFn only11[4] = {nullptr, nullptr, nullptr, t_leaf2_M1X1};
  EXPECT_EQ(kit_alias(&g_cpu, "fn_00_9600", 0x009600, only11), 0u);
  EXPECT_EQ(g_ram[0x16], 0x02);
  EXPECT_EQ(g_ram[0x17], 0x00);
}

using FamilyDeathTest = Family;
TEST_F(FamilyDeathTest, NonZeroCodeAtAVoidAliasAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  t_fake_result = kTrovikYield;
  EXPECT_DEATH(fn_00_9900(&g_cpu), "^\\[trovik\\] non-local-return SKIP_1073741824 leaked past void alias fn_00_9900\n");
  t_fake_result = 3;
  EXPECT_DEATH(fn_00_9900(&g_cpu), "SKIP_3 leaked past void alias fn_00_9900\n");
}

TEST_F(Family, TailTransfersPassTheCodeOnAndPopAfter) {
  // Tail call into a translated variant: the callee inherits (v, k).
  jsr_frame(0x1233);
  TrovikStackPush("outer");
  KitFrame f = kit_prologue(&g_cpu);
  t_fake_result = 7;
  EXPECT_EQ(kit_tail(f, 0x009900, 0x009000, fn_00_9900_M1X1), 7u);
  EXPECT_EQ(g_trovik_stack_top, 0);
  EXPECT_EQ(g_tailcall_context_valid, 1) << "the fake callee has no prologue to take it";
  g_tailcall_context_valid = 0;
  // Tail call into the translated leaf: it returns against the jumper's frame.
  SetUp();
  jsr_frame(0x1233);
  TrovikStackPush("outer");
  f = kit_prologue(&g_cpu);
  EXPECT_EQ(kit_tail(f, 0x009000, 0x009100, t_leaf_M1X1), 0u);
  EXPECT_EQ(g_trovik_stack_top, 0);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_tailcall_context_valid, 0);
}

TEST_F(Family, OpCyclesFollowTheRegisterWidths) {
  struct Case {
    uint8_t op;
    bool m8, x8;
    uint32_t n;
  } cases[] = {
      {0xA9, true, true, 2},  {0xA9, false, true, 3},  {0xAD, false, true, 5}, {0xEE, true, true, 6},
      {0xEE, false, true, 8}, {0xA2, true, false, 3},  {0xDA, true, false, 4}, {0x48, false, true, 4},
      {0xEA, false, false, 2}, {0x20, false, false, 6}, {0xC2, false, false, 3}, {0x9C, false, true, 5},
      {0x40, true, true, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(kit_op_cycles(c.op, c.m8, c.x8), c.n) << std::hex << (int)c.op;
}

TEST_F(Family, DecimalArithmeticFollowsTheDFlag) {
  struct Case {
    bool sub;
    uint8_t a, v, c_in, r, c_out;
  } cases[] = {
      {false, 0x19, 0x28, 0, 0x47, 0}, {false, 0x99, 0x01, 0, 0x00, 1}, {false, 0x58, 0x46, 1, 0x05, 1},
      {true, 0x46, 0x12, 1, 0x34, 1},  {true, 0x12, 0x21, 1, 0x91, 0},  {true, 0x40, 0x13, 0, 0x26, 1},
  };
  for (const Case& c : cases) {
    g_cpu.flag_d = 1;
    g_cpu.flag_c = c.c_in;
    g_cpu.A = c.a;
    if (c.sub) kit_sbc8(&g_cpu, c.v);
    else kit_adc8(&g_cpu, c.v);
    EXPECT_EQ(g_cpu.A & 0xFF, c.r) << std::hex << (int)c.a << (c.sub ? " - " : " + ") << (int)c.v;
    EXPECT_EQ(g_cpu.flag_c, c.c_out);
  }
}

// The same guest routines, once interpreted from their bytes and once
// translated, end in the same registers, memory, S and CPU cycles.
TEST_F(Family, TranslatedRoutinesMatchTheInterpreter) {
  struct Case {
    const char* name;
    uint32_t addr;
    TrovikEntryFn fn;
    uint8_t index;
  } cases[] = {
      {"leaf", 0x009000, t_leaf_M1X1, 0},           {"caller", 0x009100, t_caller_M1X1, 0},
      {"table entry 0", 0x009200, t_table_caller_M1X1, 0}, {"table miss", 0x009200, t_table_caller_M1X1, 4},
      {"wide caller", 0x009500, t_wide_caller_M1X1, 0},
      {"jump entry 0", 0x009A00, t_table_jumper_M1X1, 0},   {"jump miss", 0x009A00, t_table_jumper_M1X1, 4},
  };
  for (const Case& c : cases) {
    Regs r[2];
    std::vector<uint8_t> mem[2];
    uint64_t cycles[2];
    for (int run = 0; run < 2; run++) {
      SetUp();
      g_ram[0x10] = 0x7D;
      g_ram[0x12] = 0x41;
      g_ram[0x13] = c.index;
      g_ram[0x16] = 0xFF;
      g_cpu.A = 0xAB00;
      g_cpu.Y = 0x0055;
      jsr_frame(0x1233);
      uint64_t c0 = g_cpu.cycles;
      if (run == 0) {
        EXPECT_EQ(interp_bridge_run(&g_cpu, c.addr), 1u) << c.name;
      } else {
        EXPECT_EQ(c.fn(&g_cpu), 0u) << c.name;
      }
      r[run] = regs();
      mem[run].assign(g_ram, g_ram + 0x2000);
      cycles[run] = g_cpu.cycles - c0;
    }
    EXPECT_EQ(r[1], r[0]) << c.name;
    EXPECT_TRUE(mem[1] == mem[0]) << c.name;
    EXPECT_EQ(cycles[1], cycles[0]) << c.name;
  }
}

}  // namespace

// Calls honour the image check's slot flag: with it set, the callee runs
// on the interpreter (its guest bytes), by every call form of the kit.
constexpr uint32_t kGateSlot = 17;
static const KitTarget kGatedCalls[1] = {{0x9000, t_leaf_M1X1, kKitM1X1, kGateSlot}};
static const KitTarget kGatedJumps[1] = {{0x9600, t_leaf2_M1X1, kKitM1X1, kGateSlot}};

static uint32_t gated_call_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9100, 6);
  KIT_CALL(kit_jsr(cpu, 0x9100, 0x9000, kit_gate(kGateSlot, t_leaf_M1X1), kKitM1X1));
  KIT_BLOCK(f, 0x9103, 6);
  return kit_rts(f, 0x9103);
}
static uint32_t gated_table_call_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9200, 6);
  KIT_CALL(kit_jsr_table(cpu, 0x9202, 0x9280, kGatedCalls, 1));
  KIT_BLOCK(f, 0x9205, 6);
  return kit_rts(f, 0x9205);
}
static uint32_t gated_table_jump_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9A00, 6);
  return kit_jmp_table(f, 0x9A02, 0x9290, kGatedJumps, 1);
}
static uint32_t gated_tail_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9A00, 6);
  return kit_tail(f, 0x009600, 0x009A02, kit_gate(kGateSlot, t_leaf2_M1X1));
}

TEST_F(Family, EveryCallFormRunsAGatedCalleeOnTheInterpreter) {
  struct Form {
    const char* what;
    uint32_t (*body)(CpuState*);
    uint32_t cell;
    uint8_t value;
  } forms[] = {
      {"JSR", gated_call_body, 0x11, 0x05},
      {"JSR (table,X)", gated_table_call_body, 0x11, 0x05},
      {"JMP (table,X)", gated_table_jump_body, 0x16, 0x42},
      {"tail call", gated_tail_body, 0x16, 0x42},
  };
  for (const Form& form : forms) {
    for (uint8_t off : {0, 1}) {
      SetUp();
      routine_proof_set_slot_off(kGateSlot, off);
      jsr_frame(0x1233);
      g_ram[0x13] = 0;
      g_ram[0x10] = 0x00;  // the leaf's input: it stores $05
      g_ram[0x16] = 0x41;
      uint64_t steps = g_interp_bridge_steps;
      TrovikStackPush("gated caller");
      EXPECT_EQ(form.body(&g_cpu), 0u) << form.what << (int)off;
      EXPECT_EQ(g_ram[form.cell], form.value) << form.what << (int)off;
      EXPECT_EQ(g_interp_bridge_steps > steps, off == 1) << form.what;
      EXPECT_EQ(g_cpu.S, 0x01F0) << form.what << (int)off;
      EXPECT_EQ(g_trovik_stack_top, 0) << form.what << (int)off;
    }
  }
  // The void alias: slot base + the state's index.
  static const TrovikEntryFn only11[4] = {nullptr, nullptr, nullptr, t_leaf2_M1X1};
  for (uint8_t off : {0, 1}) {
    SetUp();
    routine_proof_set_slot_off(kGateSlot, off);
    jsr_frame(0x1233);
    g_ram[0x16] = 0x01;
    uint64_t steps = g_interp_bridge_steps;
    EXPECT_EQ(kit_alias(&g_cpu, "fn_00_9600", 0x009600, only11, kGateSlot - 3), 0u);
    EXPECT_EQ(g_ram[0x16], 0x02);
    EXPECT_EQ(g_interp_bridge_steps > steps, off == 1);
  }
}

// A routine that never ends fails its test at once: past the step budget
// the next block start throws, naming the routine and the block, and the
// budget starts afresh for the next run.
static uint32_t endless_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  for (;;) KIT_BLOCK(f, 0x9A10, kit_ops_cycles({0x80}, true, true));  // BRA $9A10
}
static uint32_t t_endless_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_00_9A10_M1X1", 0x9A10, false, endless_body);
}

// What a run of fn failed with.
static std::string failure_of(TrovikEntryFn fn) {
  try {
    fn(&g_cpu);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no exception";
}

TEST_F(Family, ARoutineThatNeverEndsFailsPastTheStepBudgetNamingItAndTheBlock) {
  jsr_frame(0x1233);
  EXPECT_EQ(failure_of(t_endless_M1X1),
            "fn_00_9A10_M1X1 ran past its budget of 50000000 block starts, at the block $009A10");
  SetUp();
  jsr_frame(0x1233);
  g_ram[0x10] = 0x01;
  EXPECT_EQ(t_leaf_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_ram[0x11], 0x06);
}

// So does a callee that runs on the interpreter for a translated caller
// and never ends: the bridge cuts it at its step cap and would go on as if
// it had returned; under the budget the cap throws, naming the caller, the
// run's entry and the last block it entered. The callee: $9000, whose
// BNE back to $9009 is made a BRA.
TEST_F(Family, ACalleeThatNeverEndsOnTheInterpreterFailsAtTheStepCapNamingTheEntryAndTheBlock) {
  uint8_t* bne = cart_getRomPtr(g_snes->cart, 0x00, 0x900A);
  ASSERT_NE(bne, nullptr);
  ASSERT_EQ(*bne, 0xD0);
  *bne = 0x80;
  t_caller_target = nullptr;  // no translated body: the interpreter runs $9000
  jsr_frame(0x1233);
  EXPECT_EQ(failure_of(t_caller_M1X1),
            "fn_00_9100_M1X1 ran the interpreter from $009000 to its step cap, in the block $009009 at $00900A");
  // The budget's end lets the cap end a run quietly again.
  guest_run_budget_end();
  SetUp();
  *cart_getRomPtr(g_snes->cart, 0x00, 0x900A) = 0x80;
  t_caller_target = nullptr;
  jsr_frame(0x1233);
  guest_run_budget_end();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t_caller_M1X1(&g_cpu), 0u);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[interp_cap] entry=$009000"), std::string::npos);
}
