// Bridge protocol pieces: deadline test, rings, rollback block, hooks, word
// callbacks, run names and plain/interrupt runs.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime_fixture.h"

TEST(BridgeRings, RepeatedBranchCoalescesIntoOneEdge) {
  uint64_t before = interp_bridge_edge_total();
  for (int i = 0; i < 1000; i++) interp_note_edge(0x008010, 0x008000, kEdgeBranch, 0xD0, 0x1FF);
  EXPECT_EQ(interp_bridge_edge_total(), before + 1);
  InterpEdge e;
  ASSERT_TRUE(interp_bridge_edge_get(before, &e));
  EXPECT_EQ(e.count, 1000u);
  // Alternating destinations with 8 other edges between them do not coalesce.
  uint64_t mark = interp_bridge_edge_total();
  for (int round = 0; round < 2; round++) {
    interp_note_edge(0x009000, 0x009100, kEdgeBranch, 0xF0, 0);
    for (int k = 0; k < 8; k++) interp_note_edge(0x00A000 + k, 0x00B000, kEdgeJump, 0x4C, 0);
  }
  EXPECT_EQ(interp_bridge_edge_total(), mark + 18);
  EXPECT_FALSE(interp_bridge_edge_get(interp_bridge_edge_total(), &e));
}

// The ring's newest-entry index against the plain rule (look back over the
// last 8 entries, newest first): a pseudo-random walk over a few hot and
// many cold edges, enough of them to share index slots.
TEST(BridgeRings, CoalescingFollowsTheLastEightEntriesRule) {
  struct Model {
    uint32_t from, to, count;
    uint8_t kind;
  };
  std::vector<Model> model;
  // Edges of earlier tests leave the look-back window first.
  for (uint32_t k = 0; k < 8; k++) interp_note_edge(0xFE0000 + k, 0xFE8000, kEdgeJump, 0x5C, 0);
  const uint64_t start = interp_bridge_edge_total();
  uint32_t seed = 12345;
  for (int i = 0; i < 6000; i++) {
    seed = seed * 1103515245u + 12345u;
    uint32_t r = seed >> 8;
    uint32_t key = (r & 3) ? (r >> 2) % 6 : (r >> 2) % 700;
    uint32_t from = 0x008000 + key * 3, to = 0x00C000 + (key % 11);
    uint8_t kind = (uint8_t)(1 + key % 5);
    interp_note_edge(from, to, kind, 0x80, 0);
    size_t n = model.size(), look = n < 8 ? n : 8;
    bool merged = false;
    for (size_t k = 1; k <= look && !merged; k++) {
      Model& m = model[n - k];
      if (m.from == from && m.to == to && m.kind == kind) {
        m.count++;
        merged = true;
      }
    }
    if (!merged) model.push_back(Model{from, to, 1, kind});
  }
  ASSERT_EQ(interp_bridge_edge_total() - start, model.size());
  for (size_t i = 0; i < model.size(); i++) {
    InterpEdge e;
    ASSERT_TRUE(interp_bridge_edge_get(start + i, &e));
    EXPECT_EQ(e.from, model[i].from) << i;
    EXPECT_EQ(e.to, model[i].to) << i;
    EXPECT_EQ(e.kind, model[i].kind) << i;
    EXPECT_EQ(e.count, model[i].count) << i;
  }
}

TEST(BridgeRings, EdgeRingForgetsOverwrittenRecords) {
  uint64_t start = interp_bridge_edge_total();
  for (uint32_t i = 0; i < kInterpEdgeRingSize + 10; i++) interp_note_edge(i, i + 1, kEdgeJump, 0x4C, 0);
  InterpEdge e;
  EXPECT_FALSE(interp_bridge_edge_get(start, &e));
  EXPECT_TRUE(interp_bridge_edge_get(interp_bridge_edge_total() - kInterpEdgeRingSize, &e));
}

TEST(BridgeRings, StepDumpIsCappedByTheRing) {
  for (int i = 0; i < 100000; i++) interp_note_step(0x008000 + (i & 0xFF), 0x1FF, 0xEA);
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  interp_bridge_dump_recent_steps(20000, f);
  std::fclose(f);
  int lines = 0;
  for (size_t i = 0; i < len; i++) lines += buf[i] == '\n';
  std::free(buf);
  EXPECT_EQ(lines, 1 + 8192);
}

// The run loop takes the PC after an op that falls through as the next
// instruction in line without working it out: the interpreter leaves it
// exactly the op's length on, in every width and in emulation mode.
TEST(BridgeOps, OpsThatFallThroughEndOnTheNextInstruction) {
  struct Flat {
    std::vector<uint8_t> m = std::vector<uint8_t>(1u << 24, 0);
    static uint8_t read(void* ctx, uint32_t a) { return static_cast<Flat*>(ctx)->m[a & 0xFFFFFF]; }
    static void write(void* ctx, uint32_t a, uint8_t v) { static_cast<Flat*>(ctx)->m[a & 0xFFFFFF] = v; }
  };
  Flat bus;
  Interp816* c = interp816_init(&bus, &Flat::read, &Flat::write);
  ASSERT_NE(c, nullptr);
  c->brk_report = 0;
  int checked = 0;
  for (int mode = 0; mode < 5; mode++) {
    const bool e = mode == 4, m = e || (mode & 2), x = e || (mode & 1);
    for (int op = 0; op < 256; op++) {
      if (!bridge_op_falls_through((uint8_t)op)) continue;
      std::fill(bus.m.begin(), bus.m.end(), 0);
      bus.m[0x8000] = (uint8_t)op;
      c->a = c->x = c->y = c->dp = 0;
      c->sp = 0x01FF;
      c->pb = c->db = 0;
      c->pc = 0x8000;
      c->flag_c = c->flag_z = c->flag_v = c->flag_n = c->flag_i = c->flag_d = 0;
      c->flag_e = e, c->flag_m = m, c->flag_x = x;
      c->irq_pending = c->nmi_pending = c->waiting = c->stopped = 0;
      interp816_runOpcode(c);
      EXPECT_EQ(((uint32_t)c->pb << 16) | c->pc, 0x8000u + bridge_op_length((uint8_t)op, m, x))
          << "op $" << std::hex << op << " e=" << e << " m=" << m << " x=" << x;
      checked++;
    }
  }
  EXPECT_GT(checked, 5 * 200) << "most ops fall through";
  EXPECT_FALSE(bridge_op_falls_through(0x54)) << "a block move repeats in place";
  EXPECT_FALSE(bridge_op_falls_through(0xCB)) << "WAI";
  interp816_free(c);
}

TEST(BridgeRollback, BlockRoundTripsAndNotesAChangedResumeAddress) {
  interp_bridge_set_lle_resume_pc(0x00ABCD);
  uint8_t block[kInterpBridgeRbStateSize];
  interp_bridge_rb_state_save(block);
  EXPECT_EQ(std::memcmp(block, "SRBI", 4), 0);
  EXPECT_EQ(interp_bridge_rb_state_size(), 584u);

  uint64_t n0 = interp_bridge_resume_total();
  interp_bridge_rb_state_load(block);  // same address: no entry
  EXPECT_EQ(interp_bridge_resume_total(), n0);

  interp_bridge_set_lle_resume_pc(0x001234);
  n0 = interp_bridge_resume_total();
  interp_bridge_rb_state_load(block);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x00ABCDu);
  ASSERT_EQ(interp_bridge_resume_total(), n0 + 1);
  ResumeRecord r;
  ASSERT_TRUE(interp_bridge_resume_get(n0, &r));
  EXPECT_STREQ(interp_bridge_resume_site_name(r.site), "rollback");
  EXPECT_STREQ(interp_bridge_resume_kind_name(r.kind), "restore");
  EXPECT_EQ(r.from, 0x001234u);

  block[0] = 'X';  // wrong magic: ignored
  interp_bridge_set_lle_resume_pc(0x005555);
  interp_bridge_rb_state_load(block);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x005555u);
}

TEST(BridgeProtocol, DeadlineFiresOnlyInsideABouncedSchedulerSlice) {
  interp_bridge_reset_scheduling_state();
  g_cpu.master_cycles = 1000;
  interp_bridge_set_master_deadline(500);
  EXPECT_FALSE(interp_bridge_lle_master_deadline_reached(&g_cpu)) << "no scheduler, no bounce";
  g_br.lle_sched_depth = 1;
  EXPECT_FALSE(interp_bridge_lle_master_deadline_reached(&g_cpu)) << "scheduler but entered directly";
  g_br.bounce_owner_depth = 1;
  EXPECT_TRUE(interp_bridge_lle_master_deadline_reached(&g_cpu));
  interp_bridge_set_master_deadline(0);
  EXPECT_FALSE(interp_bridge_lle_master_deadline_reached(&g_cpu)) << "no deadline set";
  interp_bridge_reset_scheduling_state();
}

TEST(BridgeProtocol, YieldArmsTheTravellingStateAndFrameResetClearsIt) {
  interp_bridge_reset_scheduling_state();
  g_br.bounce_owner_depth = 2;
  EXPECT_EQ(interp_bridge_lle_yield_unwind(&g_cpu, 0x12345678), kTrovikYield);
  EXPECT_TRUE(g_br.unwind_active);
  EXPECT_EQ(g_br.unwind_pc24, 0x345678u);
  EXPECT_EQ(g_br.unwind_owner_depth, 2);
  interp_bridge_reset_scheduling_state();
  EXPECT_FALSE(g_br.unwind_active);
}

TEST(BridgeConfig, PreOpcodeHookTable) {
  auto hook_a = [](CpuState*, uint32_t) {};
  auto hook_b = [](CpuState*, uint32_t) {};
  interp_bridge_set_pre_opcode_hook(0, nullptr);
  EXPECT_FALSE(interp_bridge_add_pre_opcode_hook(0x8000, nullptr));
  EXPECT_TRUE(interp_bridge_add_pre_opcode_hook(0x808000, hook_a));
  EXPECT_TRUE(interp_bridge_add_pre_opcode_hook(0x008000, hook_a)) << "same key without bank bit 7";
  EXPECT_EQ(s_pre_opcode_hook_count, 1);
  for (int i = 1; i < kPreOpcodeHookMax; i++) EXPECT_TRUE(interp_bridge_add_pre_opcode_hook(0x010000 + i, hook_b));
  EXPECT_FALSE(interp_bridge_add_pre_opcode_hook(0x020000, hook_b));
  interp_bridge_set_pre_opcode_hook(0, nullptr);
  EXPECT_EQ(s_pre_opcode_hook_count, 0);
  EXPECT_EQ(interp_bridge_set_scheduler_aot_policy(-5), -1);
  EXPECT_EQ(interp_bridge_set_scheduler_aot_policy(7), 1);
  EXPECT_EQ(interp_bridge_set_scheduler_aot_policy(-1), -1);
}

TEST(BridgeNames, TableFullAfter4096Addresses) {
  const char* last = nullptr;
  for (uint32_t i = 0; i < 4097 + 64; i++) last = bridge_run_name(0x400000 + i);
  EXPECT_STREQ(last, "interp@(table full)");
}

class BridgeRuns : public GuestFrames {};

// Work RAM and ROM words: see bridge_bus_test.cpp.
TEST_F(BridgeRuns, WordCallbacksDeclineMixedRegionsAndHandleIo) {
  uint16_t v = 0;
  EXPECT_FALSE(bridge_bus_read_word(&g_cpu, 0x001FFF, 0x002000, &v)) << "work RAM into I/O";
  EXPECT_FALSE(bridge_bus_read_word(&g_cpu, 0x402140, 0x402141, &v)) << "bank with bit 6 set";
  EXPECT_FALSE(bridge_bus_read_word(&g_cpu, 0x002140, 0x002142, &v)) << "not consecutive";
  EXPECT_TRUE(bridge_bus_read_word(&g_cpu, 0x002140, 0x002141, &v));
  EXPECT_FALSE(bridge_bus_write_word(&g_cpu, 0x002140, 0x002141, 0, 1)) << "read-modify-write";
  EXPECT_TRUE(bridge_bus_write_word(&g_cpu, 0x004202, 0x004203, 0x0305, 0));
  EXPECT_EQ(cpu_read8(&g_cpu, 0, 0x4216), 15) << "WRMPYA then WRMPYB in one word";
}

TEST_F(BridgeRuns, PlainRunEndsOnlyWhenTheReturnLeavesTheEntryFrame) {
  // target_a: rep #$20; lda #$1111; sta $7E0050; rts.
  WatchdogFrameStart();
  g_cpu.flag_e = 0;
  g_cpu.S = 0x01EE;
  g_ram[0x50] = 0;
  EXPECT_EQ(interp_bridge_run(&g_cpu, kTargetA), 1u);
  EXPECT_EQ(wram16(0x50), 0x1111);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_trovik_stack_top, 0) << "the run's call-name entry is gone";
}

// The run's ROM window is found by one compare while a run is on; a new
// image (whose ROM may even land at the same host address) must be read
// afresh, in runs and in reads between them.
TEST_F(BridgeRuns, RomWindowFollowsANewImage) {
  // target_a: rep #$20; lda #$1111; sta $7E0050; rts.
  std::vector<uint8_t> patched = image_;
  ASSERT_EQ(patched[2], 0xA9);
  ASSERT_EQ(patched[3], 0x11);
  patched[3] = 0x22;
  patched[4] = 0x22;
  for (const std::vector<uint8_t>* img : {&image_, &patched, &image_}) {
    ASSERT_NE(SnesInit(img->data(), (int)img->size()), nullptr);
    RtlReset(1);
    cpu_select_program(nullptr, 0, nullptr, 0);
    WatchdogFrameStart();
    g_cpu.flag_e = 0;
    g_cpu.S = 0x01EE;
    g_ram[0x50] = 0;
    EXPECT_EQ(interp_bridge_run(&g_cpu, kTargetA), 1u);
    EXPECT_EQ(wram16(0x50), (*img)[3] * 0x101) << "the immediate of the image in place";
    EXPECT_EQ(bridge_bus_read(&g_cpu, 0x008003), (*img)[3]) << "a read outside a run";
    EXPECT_EQ(bridge_bus_read(&g_cpu, 0x808004), (*img)[4]) << "the FastROM mirror";
  }
}

TEST_F(BridgeRuns, InterruptRunMasksIrqsClearsDecimalAndRecordsTheReturnAddress) {
  // The guest's NMI handler: increments $7E:0020 and returns with RTI.
  WatchdogFrameStart();
  g_cpu.flag_e = 0;
  g_cpu.flag_i = 0;
  g_cpu.flag_d = 1;
  g_cpu.S = 0x01FF;
  // Interrupted context: PB $00, PC $8123, P $00.
  const uint8_t frame[4] = {0x00, 0x81, 0x23, 0x00};
  for (uint8_t b : frame) {
    g_ram[g_cpu.S] = b;
    g_cpu.S--;
  }
  uint16_t nmi = (uint16_t)(*RomPtr(0x00FFEA) | (*RomPtr(0x00FFEB) << 8));
  g_ram[0x20] = g_ram[0x21] = 0;
  EXPECT_EQ(interp_bridge_run_interrupt(&g_cpu, nmi), 1u);
  EXPECT_EQ(wram16(0x20), 1);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x008123u) << "resume where the popped frame says";
  EXPECT_EQ(g_cpu.S, 0x01FF);
  // A handler that rewrote its frame resumes where it says.
  for (uint8_t b : {(uint8_t)0x00, (uint8_t)0x82, (uint8_t)0x00, (uint8_t)0x00}) {
    g_ram[g_cpu.S] = b;
    g_cpu.S--;
  }
  g_ram[0x01FE] = 0x90;  // PCH rewritten before the handler runs
  interp_bridge_run_interrupt(&g_cpu, nmi);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009000u);
}

static uint8_t s_handler_i = 0xFF, s_handler_d = 0xFF;
static void watch_flags(uint32_t, uint8_t, uint8_t) {
  s_handler_i = g_cpu.flag_i;
  s_handler_d = g_cpu.flag_d;
}

TEST_F(BridgeRuns, InterruptHandlerSeesIrqsMaskedAndBinaryMode) {
  WatchdogFrameStart();
  g_cpu.flag_e = 0;
  g_cpu.flag_i = 0;
  g_cpu.flag_d = 1;
  g_cpu.S = 0x01FF;
  for (uint8_t b : {(uint8_t)0x00, (uint8_t)0x81, (uint8_t)0x23, (uint8_t)0x08}) {
    g_ram[g_cpu.S] = b;
    g_cpu.S--;
  }
  uint16_t nmi = (uint16_t)(*RomPtr(0x00FFEA) | (*RomPtr(0x00FFEB) << 8));
  g_interp_bridge_pc_hook = watch_flags;
  interp_bridge_run_interrupt(&g_cpu, nmi);
  g_interp_bridge_pc_hook = nullptr;
  EXPECT_EQ(s_handler_i, 1);
  EXPECT_EQ(s_handler_d, 0);
  EXPECT_EQ(g_cpu.flag_d, 1) << "RTI restores the interrupted P";
}

// ---- settling what a bounced routine returns ----

static uint32_t s_stub_result;
static uint32_t returning_stub(CpuState* cpu) {
  cpu->S = (uint16_t)(cpu->S + 2);  // the routine's own RTS
  return s_stub_result;
}
static uint32_t s_inner_result;
static uint32_t outer_stub(CpuState* cpu) {
  // A translated routine falling back to an untranslated callee.
  uint16_t s = cpu->S;
  s_inner_result = interp_tier_dispatch(cpu, kTargetD);
  cpu->S = (uint16_t)(s + 2);
  return s_inner_result ? s_inner_result - 1 : 0;
}

TEST_F(BridgeRuns, BouncedResultsSettleByValueAndDepth) {
  static const DispatchEntry table[] = {
      {kTargetA, {returning_stub, returning_stub, returning_stub, returning_stub}, 0},
      {kTargetC, {outer_stub, outer_stub, outer_stub, outer_stub}, 0},
  };
  cpu_select_program(table, 2, nullptr, 0);
  WatchdogFrameStart();
  g_cpu.flag_e = 0;

  // 1 with S inside the run's frame: continue after the call.
  s_stub_result = 1;
  g_cpu.S = 0x01EE;
  g_ram[0x5A] = g_ram[0x5B] = 0;
  EXPECT_EQ(interp_bridge_run(&g_cpu, kTargetD), 1u);
  EXPECT_EQ(wram16(0x5A), 0x5555);
  EXPECT_EQ(g_cpu.S, 0x01F0);

  // 3 at depth 1: the outermost run ends with 1, skipping the rest.
  s_stub_result = 3;
  g_cpu.S = 0x01EE;
  g_ram[0x5A] = g_ram[0x5B] = 0;
  EXPECT_EQ(interp_bridge_run(&g_cpu, kTargetD), 1u);
  EXPECT_EQ(wram16(0x5A), 0);

  // 3 in a nested plain run: that run returns 5, which its fallback hands
  // back as 3.
  g_cpu.S = 0x01EE;
  EXPECT_EQ(interp_bridge_run(&g_cpu, kTargetE), 1u);
  EXPECT_EQ(s_inner_result, 3u);
  EXPECT_EQ(wram16(0x5A), 0);
  EXPECT_EQ(g_br.interp_bridge_depth, 0);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

// A bounced routine that returns into its owner's territory: it performs the
// guest RTS and yields to the owning interpreter at the return address.
static uint32_t returning_yield_stub(CpuState* cpu) {
  uint16_t ret = (uint16_t)(g_ram[(uint16_t)(cpu->S + 1)] | (g_ram[(uint16_t)(cpu->S + 2)] << 8));
  cpu->S = (uint16_t)(cpu->S + 2);
  return interp_bridge_lle_yield_unwind(cpu, ((uint32_t)cpu->PB << 16) | (uint16_t)(ret + 1));
}
static uint32_t nested_outer_stub(CpuState* cpu) {
  uint16_t s = cpu->S;
  s_inner_result = interp_tier_dispatch(cpu, kTargetD);
  cpu->S = (uint16_t)(s + 2);
  return s_inner_result;
}

TEST_F(BridgeRuns, YieldIsConsumedByTheLevelThatOwnsTheBounce) {
  static const DispatchEntry table[] = {
      {kTargetA, {returning_yield_stub, returning_yield_stub, returning_yield_stub, returning_yield_stub}, 0},
      {kTargetC, {nested_outer_stub, nested_outer_stub, nested_outer_stub, nested_outer_stub}, 0},
  };
  cpu_select_program(table, 2, nullptr, 0);
  WatchdogFrameStart();
  interp_bridge_reset_scheduling_state();
  g_cpu.flag_e = 0;
  g_cpu.S = 0x01EE;
  g_ram[0x5A] = g_ram[0x5B] = 0;
  uint64_t mark = interp_bridge_resume_total();
  // Depth 1 runs target_e, which bounces into nested_outer_stub; its fallback
  // run (depth 2) bounces into the yielding stub; depth 2 owns that bounce.
  EXPECT_EQ(interp_bridge_run(&g_cpu, kTargetE), 1u);
  EXPECT_EQ(s_inner_result, 0u) << "the inner level consumed the yield and finished normally";
  EXPECT_EQ(wram16(0x5A), 0x5555) << "interpretation went on at the yield address";
  EXPECT_FALSE(g_br.unwind_active);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  bool consumed = false;
  for (uint64_t i = mark; i < interp_bridge_resume_total(); i++) {
    ResumeRecord r;
    if (interp_bridge_resume_get(i, &r) && r.kind == kResumeUnwindConsume && r.bridge_depth == 2) consumed = true;
  }
  EXPECT_TRUE(consumed);
}

TEST_F(BridgeRuns, TailDispatchInsideAnInterruptHandlerRunsItInsteadOfYielding) {
  WatchdogFrameStart();
  interp_bridge_reset_scheduling_state();
  g_cpu.flag_e = 0;
  g_cpu.S = 0x01FF;
  for (uint8_t b : {(uint8_t)0x00, (uint8_t)0x81, (uint8_t)0x23, (uint8_t)0x00}) {
    g_ram[g_cpu.S] = b;
    g_cpu.S--;
  }
  uint16_t nmi = (uint16_t)(*RomPtr(0x00FFEA) | (*RomPtr(0x00FFEB) << 8));
  g_ram[0x20] = g_ram[0x21] = 0;
  cpu_interrupt_context_enter();
  g_br.bounce_owner_depth = 1;  // a bounce is active: outside a handler this would yield
  EXPECT_EQ(interp_tier_dispatch_tail(&g_cpu, nmi, 0x008000, g_cpu.S, 0), 0u);
  EXPECT_FALSE(g_br.unwind_active);
  EXPECT_EQ(wram16(0x20), 1) << "the handler ran to its RTI";
  cpu_interrupt_context_leave();
  interp_bridge_reset_scheduling_state();
  // Outside interrupt context the same call yields to the bounce owner.
  g_br.bounce_owner_depth = 1;
  EXPECT_EQ(interp_tier_dispatch_tail(&g_cpu, nmi, 0x008000, g_cpu.S, 0), kTrovikYield);
  EXPECT_TRUE(g_br.unwind_active);
  interp_bridge_reset_scheduling_state();
}
