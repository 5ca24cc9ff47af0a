// The interpreter run loop: one routine for scheduler slices, plain runs,
// interrupt runs and resume-task runs, with bounces into translated code.
// A run's state is one record, BridgeRun (interp_bridge_run.h); each step
// goes through the parts below in turn: the rare work on the way in, a
// quiescent run's idle check, the step's notes, the instruction with its
// time, the checks after it and the step count. The loop is compiled in
// the forms of BridgeRunForm, so that the common run carries none of the
// tests of the others. Its diagnostics, the wait-loop shortcuts, the paths
// that need a yield address and the bounce live in files of their own
// beside it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/coverage/coverage_seam.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/bridge/interp_bridge_loop_diag.h"
#include "runtime/core/bridge/interp_bridge_run.h"
#include "runtime/core/program_module.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "interp/interp816.h"
#include "snes/coproc/cx4.h"
#include "snes/coproc/sa1.h"
#include "snes/coproc/superfx.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

bool bridge_irq_pending() {
  Snes* snes = g_snes;
  if (!snes) return false;
  if (snes->irqCondition) return true;
  Cart* cart = snes->cart;
  if (!cart) return false;
  if (cart->superfx && superfx_irq_pending(cart->superfx)) return true;
  if (cart->cx4 && cx4_irq_pending(cart->cx4)) return true;
  if (cart->sa1 && sa1_cpu_irq_pending(cart->sa1)) return true;
  return false;
}

static bool s_lean_capture = true;

void interp_bridge_set_lean_capture(bool on) { s_lean_capture = on; }
bool interp_bridge_lean_capture() { return s_lean_capture; }

// Pairing the loop's clock and epoch words into vector registers costs more
// moves than it saves.
#if defined(__GNUC__) && !defined(__clang__)
#define BRIDGE_LOOP_SCALAR __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define BRIDGE_LOOP_SCALAR
#endif
// A part of the step: in line in the loop of its form.
#define BRIDGE_STEP_PART BRIDGE_LOOP_SCALAR __attribute__((always_inline)) inline

// ---- the run's forms ----

// The run's CPU record, and the switches its form decides at compile time.
template <BridgeRunForm F>
BRIDGE_STEP_PART static CpuState* run_cpu(const BridgeRun& r) {
  if constexpr (F.live) return &g_cpu;
  return r.cpu;
}
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool run_captures(const BridgeRun& r) {
  return F.capture || (!F.lean && r.capture);
}
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool run_reference(const BridgeRun& r) {
  return !F.lean && r.reference;
}
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool run_diagnosed(const BridgeRun& r) {
  return !F.lean && r.diag_any;
}
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool run_watched(const BridgeRun& r) {
  return !F.lean && r.ibr;
}

// The rare work the run's state asks for at every step (kSp* bits).
static uint32_t rare_work_of(const BridgeRun& r) {
  uint32_t w = 0;
  if (r.hook_only >= 0) w |= kSpHookOnly;
  if (r.regs_every_step || g_interp_bridge_pc_hook) w |= kSpPcHook;
  if (s_pre_opcode_hook_count || r.flag_run || (r.plain_like && g_br.lle_sched_depth > 0) || r.args->resume_task)
    w |= kSpPaths;
  return w;
}

// ---- the run's start and ends ----

template <BridgeRunForm F>
BRIDGE_LOOP_SCALAR static void run_start(BridgeRun& r, CpuState* cpu, const InterpRunArgs& args) {
  r.cpu = cpu;
  r.args = &args;
  const BridgeLoopDiag& diag = bridge_loop_diag();
  r.diag = &diag;
  r.diag_any = !F.lean && diag.any;
  r.trace.n = 0;
  Interp816& in = r.in;
  std::memset(&in, 0, sizeof in);
  in.bus_ctx = cpu;
  in.read_byte = bridge_bus_read;
  in.write_byte = bridge_bus_write;
  in.read_word_hook = bridge_bus_read_word;
  in.write_word_hook = bridge_bus_write_word;
  in.fetch_word_hook = 1;  // bridge_bus_read_word has the byte reads' side effects
  in.brk_report = 1;
  in.pre_opcode_hook = g_br.main_hook;
  in.pre_opcode_ctx = g_br.main_hook_ctx;
  load_interp_from_cpu(in, cpu);
  in.pb = (uint8_t)(args.entry >> 16);
  in.pc = (uint16_t)args.entry;

  r.scheduler = args.mode != 0;
  r.plain_like = args.mode == 0 && !args.interrupt;
  r.flag_run = r.scheduler && args.mode != -2;  // bridge_yield_paths' own test
  r.cap = bridge_step_cap();
  r.flush_thresh = bridge_apu_flush_threshold();
  Snes* const snes = g_snes;
  Cart* const cart = snes ? snes->cart : nullptr;
  r.snes = snes;
  r.cart = cart;
  r.sa1_cart = cart && cart->type == kCartSa1 && cart->sa1;
  r.coproc = cart && (cart->superfx || cart->cx4 || cart->dsp1 || cart->sa1 || cart->sdd1);
  r.capture = F.capture || (!F.lean && tier2_capture_enabled());
  r.literal_capture = r.capture && !F.lean;
  r.reference = !F.lean && interp_bridge_reference_mode();
  // The writing step's lean hand-over (the switches and the machine it
  // depends on do not change under a run).
  r.apu_lean = !r.reference && bridge_apu_write_lean();

  interp_note_edge(0, args.entry, kEdgeEntry, 0, in.sp);
  r.ibr = !F.lean && bridge_ibr_watched(args.entry);
  if (r.ibr) bridge_ibr_enter(r);

  std::memset(&r.gate, 0, sizeof r.gate);
  r.quiet.start(F.quiescent, r.reference, g_interp_bridge_write_epoch, g_br.dynamic_progress_epoch,
                g_br.continuous_read_epoch);
  r.head_n = 0;
  r.prev_pc = 0;
  r.prev_op = 0;
  r.expected_next = kInLine;  // the first step notes no edge
  r.first_step = true;

  // The CPU record's registers are read by hooks, bounces, the frame driver
  // and diagnostics, never by the machine behind the bus. Each of those
  // paths copies them itself, so the fast form copies them on every step
  // only where a write observer or a diagnostic looks at them mid-run.
  r.regs_every_step = r.reference || r.diag_any || cpu_write_observers_read_registers();
  // The beam likewise: synced after every step only where something might
  // look at it mid-run without going through the bus; else once the CPU
  // reaches its next event or touches anything but work RAM and ROM. The
  // first step always syncs, and every way out of the run settles.
  // A hook that only changes A, X, Y or the cycles and reads only code sees
  // nothing the fast form keeps lazily, and leaves every op's flow as it is.
  r.hook_literal = in.pre_opcode_hook && !g_br.main_hook_registers_only;
  // A hook for one opcode is left out of the steps whose opcode came from
  // the ROM window (the step's own fetch reads the same byte there); the
  // literal form calls it before every step.
  r.hook_only = r.reference ? -1 : g_br.main_hook_only;
  // The literal form with capture on syncs the beam after every step as well.
  r.beam_every_step = r.regs_every_step || r.literal_capture || r.hook_literal;
  // The steps between two of the CPU's events (the next refresh line, the
  // beam's next event, a quiescent run's deadline) only move the clocks:
  // g_br.beam_sync_at holds the first of them (0 = at the next step), and
  // the refresh charge and the beam sync of those steps are owed to
  // g_br.beam_owed_to, the clock of the last of them. Both are exact
  // whenever they are settled: a refresh charge only ever adds up the time
  // since the last, and the beam steps to the same clock either way.
  g_br.beam_sync_at = 0;
  r.beam_at = 0;
  r.special = kSpChecks | kSpHead | rare_work_of(r);
  r.edges.clear();
  if constexpr (F.capture) {
    r.costs.start(in);
    r.gaps.clear();
  }
  // Capture's checkpoint (a flush at most once a second) after every
  // 16,384 steps as the literal form, asked at the steps that meet an event
  // rather than at each step; a run meets one every line at least.
  r.checkpoint_mark = g_interp_bridge_steps >> 14;
  r.literal_steps = r.reference || r.hook_literal;
  // With capture, the ops that set flags come that way as well (their
  // next instruction is the one in line, as the literal form works out).
  r.flow_after = (r.literal_steps ? 0 : kOpFlow) | (F.capture ? kOpFlags : 0);
  r.lean_after = r.literal_steps ? kOpAny : kOpAfter;
  r.after_mask = kOpAny;
  cpu->block_start_master = cpu->master_cycles;
  // The bus counts the accesses of a run's steps; the counts are cleared
  // right before each step, so reads between steps do not matter, and a
  // nested run (a bounce) turns the counting off on its way out.
  g_br.bus_timing_active = true;
  std::memset(&r.calls, 0, sizeof r.calls);
}

uint32_t bridge_run_finish(BridgeRun& r) {
  sync_interp_to_cpu(&r.in, r.cpu);
  bridge_apu_flush();
  return 1u;
}

// Step cap: bail; a scheduler slice resumes here next time.
template <BridgeRunForm F>
BRIDGE_LOOP_SCALAR static uint32_t run_capped(BridgeRun& r) {
  Interp816& in = r.in;
  if (!r.args->interrupt) resume_set(cur_pc(in), kSiteStepCap, in.sp);
  sync_interp_to_cpu(&in, run_cpu<F>(r));
  bridge_apu_flush();
  if (g_interp_bridge_step_cap_hook) g_interp_bridge_step_cap_hook(r.args->entry, cur_pc(in));
  return 0;
}

__attribute__((noinline)) void bridge_run_after_call_out(BridgeRun& r, bool lean_capture) {
  if (lean_capture) {
    r.costs.clear(r.in);
    r.gaps.clear();
  }
  g_br.bus_timing_active = true;
  r.special = (r.special & kSpHead) | kSpChecks | rare_work_of(r);
  g_br.beam_sync_at = 0;
}

// ---- the step's events ----

// A step that reached g_br.beam_sync_at: the literal refresh charge and
// beam sync (or the beam owed), and the next event.
template <BridgeRunForm F>
__attribute__((noinline)) static void step_events(BridgeRun& r) {
  CpuState* const cpu = run_cpu<F>(r);
  Snes* const snes = r.snes;
  snes_refresh_charge_at(cpu->master_cycles);
  const uint64_t now = cpu->master_cycles;
  cpu->block_start_master = now;
  if (snes) {
    if (r.beam_every_step || g_br.beam_sync_at == 0 || now >= r.beam_at) {
      snes_sync_master_clock(snes, now);
      g_br.beam_owed = false;
      r.beam_at = snes_beam_quiet_until(snes);
    } else {
      g_br.beam_owed = true;
      g_br.beam_owed_to = now;
      g_br.beam_skipped++;
    }
    if (r.coproc) cart_sync_coprocessors(r.cart, now);
  }
  r.special &= ~kSpChecks;
  if (run_reference<F>(r) || (snes && snes->irqCondition) || r.coproc) r.special |= kSpChecks;
  const uint64_t deadline = g_br.lle_master_deadline;
  if (F.quiescent && deadline && now >= deadline) r.special |= kSpChecks;
  if (r.beam_every_step || !snes) {
    g_br.beam_sync_at = 0;
    return;
  }
  // Quiet until the refresh charge passes a line, the beam's next event or
  // the deadline; settles from here on are no-ops until a quiet step.
  const uint64_t upto = g_refresh_charged_upto, phase = s_refresh_phase;
  uint64_t until = (upto && now >= upto && phase < 1364) ? upto + (1364 - phase) : 1;
  if (r.beam_at < until) until = r.beam_at;
  if (F.quiescent && deadline && deadline < until) until = deadline;
  if (until == 0) until = 1;
  g_br.beam_sync_at = until;
  g_br.beam_owed_to = now;
  g_br.beam_owed = true;
  r.owed.refresh_owed = true;
}

template <BridgeRunForm F>
BRIDGE_STEP_PART static void capture_checkpoint(BridgeRun& r) {
  if (__builtin_expect((g_interp_bridge_steps >> 14) == r.checkpoint_mark, 1)) return;
  r.checkpoint_mark = g_interp_bridge_steps >> 14;
  tier2_periodic_checkpoint();
}

// ---- on the way into a step ----

// How a part of the step lets the loop go on: with this step, with the
// next one, at the step cap, or out of the run.
enum class StepWay : uint8_t { kGoOn, kNextStep, kStepCap, kEnd };

// A quiescent run's work before a step: the wait-loop shortcuts and the
// quiescence record. 0 = go on, 1 = the run ends with 1 as it stands, 2 =
// it ends quiescent (bridge_run_finish). With `late`, the record itself is
// left to QuiesceWatch::store with the note after the opcode's fetch
// (nothing moves the registers in between): its words are read a little
// longer after the last step's narrower stores to them, which the loads
// then no longer wait on.
template <BridgeRunForm F>
BRIDGE_STEP_PART static int quiet_step(BridgeRun& r, uint32_t& pc, uint32_t& step, QuiesceNote& note, bool late) {
  CpuState* const cpu = run_cpu<F>(r);
  Interp816& in = r.in;
  // The wait-loop shortcuts all lie in banks $C0 on.
  if ((run_reference<F>(r) || in.pb >= 0xC0) && !in.flag_i && r.snes) {
    if (r.expected_next == kInLine && !r.first_step) r.expected_next = pc;
    // Both shortcuts are asked only at their own addresses (their first
    // tests, in line: most steps of the game pass here).
    int skip = in.pb == 0xC0 && (in.pc == 0x84B2 || in.pc == 0x84B4) ? bridge_d9_wait_skip(cpu, in) : -1;
    if (skip == 1) return 1;
    if (skip == 0) {
      sync_interp_to_cpu(&in, cpu);
      pc = cur_pc(in);
      step++;
    } else if (!g_br.lle_master_deadline && vblank_wait_pc(pc)) {
      bridge_vblank_fast_forward(cpu, pc);
    }
    cpu->block_start_master = cpu->master_cycles;
  }
  if (r.quiet.quiescent_at(in, pc, step, g_interp_bridge_write_epoch, g_br.continuous_read_epoch, note)) {
    resume_set(pc, kSiteQuiescent, in.sp);
    g_br.lle_quiescent_yield = true;
    return 2;
  }
  if (!late) r.quiet.store(in, step, note);
  return 0;
}

// The pre-opcode hooks at pc: called in table order, each with the
// registers in the CPU record; a redirect ends the step there.
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool pre_opcode_hooks(BridgeRun& r, uint32_t pc) {
  CpuState* const cpu = run_cpu<F>(r);
  Interp816& in = r.in;
  uint32_t key = pc & 0x7FFFFF;
  bool redirected = false, called = false;
  for (int i = 0; i < s_pre_opcode_hook_count; i++) {
    if (s_pre_opcode_hooks[i].addr23 != key) continue;
    sync_interp_to_cpu(&in, cpu);
    r.owed.settle();
    g_br.beam_sync_at = 0;
    bridge_apu_take_batch();
    g_br.pre_opcode_redirect_valid = false;
    s_pre_opcode_hooks[i].hook(cpu, pc);
    called = true;
    load_interp_from_cpu(in, cpu);
    if (g_br.pre_opcode_redirect_valid) {
      g_br.pre_opcode_redirect_valid = false;
      in.pb = (uint8_t)(g_br.pre_opcode_redirect_pc24 >> 16);
      in.pc = (uint16_t)g_br.pre_opcode_redirect_pc24;
      redirected = true;
      break;
    }
  }
  if (called) {
    cpu->block_start_master = cpu->master_cycles;
    bridge_run_after_call_out(r, F.capture);
  }
  return redirected;
}

// The rare work on the way into a step (kSpBefore), up to the opcode's
// fetch: the registers' round trip, a quiescent run's slice checks, the
// hooks, the yield paths and the resume stops.
template <BridgeRunForm F>
BRIDGE_STEP_PART static StepWay rare_work(BridgeRun& r, uint32_t& pc, uint8_t& op, uint32_t& step,
                                          uint32_t& result) {
  CpuState* const cpu = run_cpu<F>(r);
  Interp816& in = r.in;
  // 1. Registers round trip: hooks, bounces and the frame driver work on g_cpu.
  if (r.special & kSpPcHook) {
    if (r.expected_next == kInLine && !r.first_step) r.expected_next = cur_pc(in);
    sync_interp_to_cpu(&in, cpu);
    if (g_interp_bridge_pc_hook) {
      r.owed.settle();
      bridge_apu_take_batch();
    }
    debug_on_block_enter(cur_pc(in), in.a, in.x, in.y);
    // Only a PC hook can have changed g_cpu since the last step's copy (the
    // bounce and hook paths reload themselves).
    if (g_interp_bridge_pc_hook) {
      load_interp_from_cpu(in, cpu);
      cpu->block_start_master = cpu->master_cycles;
      bridge_run_after_call_out(r, F.capture);
    }
  }
  pc = cur_pc(in);

  if constexpr (F.quiescent) {
    // 2. Slice-ending conditions of a quiescent run.
    if (r.special & kSpChecks) {
      Snes* const snes = r.snes;
      if (step > 0 && !in.flag_i && ((snes && snes->irqCondition) || (r.coproc && bridge_irq_pending()))) {
        resume_set(pc, kSiteIrqPending, in.sp);
        result = bridge_run_finish(r);
        return StepWay::kEnd;
      }
      if (g_br.lle_master_deadline && cpu->master_cycles >= g_br.lle_master_deadline) {
        resume_set(pc, kSiteDeadline, in.sp);
        result = bridge_run_finish(r);
        return StepWay::kEnd;
      }
    }
    QuiesceNote note;
    const int q = quiet_step<F>(r, pc, step, note, false);
    if (q) {
      result = q == 1 ? 1u : bridge_run_finish(r);
      return StepWay::kEnd;
    }
  }

  if (r.special & kSpPaths) {
    if (r.expected_next == kInLine && !r.first_step) r.expected_next = pc;
    // 3. Pre-opcode hooks.
    if (s_pre_opcode_hook_count && pre_opcode_hooks<F>(r, pc)) {
      if (++step >= r.cap) {
        bridge_step_cap_report(r, 0);
        return StepWay::kStepCap;
      }
      return StepWay::kNextStep;
    }

    // 4. The paths that need a yield address.
    if ((r.flag_run || (r.plain_like && g_br.lle_sched_depth > 0)) && bridge_yield_paths(r, pc, step, !F.lean)) {
      result = bridge_run_finish(r);
      return StepWay::kEnd;
    }
    if constexpr (F.capture) r.costs.flags(in);  // a flag wait sets M

    // 5. Resume-task stops.
    if (r.args->resume_task) {
      const InterpRunArgs& args = *r.args;
      for (int i = 0; i < args.nstops; i++) {
        if ((args.stops[i] & 0x7FFFFF) != (pc & 0x7FFFFF)) continue;
        sync_interp_to_cpu(&in, cpu);
        bridge_apu_flush();
        r.owed.settle();
        if (cpu_dispatch_has_entry(cpu, pc)) cpu_dispatch_pc_paired(cpu, pc, 0);
        result = 1;
        return StepWay::kEnd;
      }
    }
  }

  // 6-9. Fetch, bookkeeping, fall-through and call detection.
  // Nothing reads the bus between this fetch and the step's own, unless a
  // PC hook or a diagnostic runs in between: those see the real read.
  op = (r.special & kSpPcHook) ? bridge_bus_read(cpu, pc) : bridge_peek_opcode24(cpu, pc);
  if (r.special & kSpHead) {
    r.head_pc[r.head_n] = pc;
    r.head_op[r.head_n] = op;
    if (++r.head_n == 8) r.special &= ~kSpHead;
  }
  return StepWay::kGoOn;
}

// ---- the step ----

// The step's notes: the step ring, and an edge where the PC is not where
// the last step's op went on. The literal form works out where the op
// goes on in line here, under the M and X it starts with (a general hook
// may change them before the op); the fast form only after the step, for
// the ops that may go elsewhere, none of which has an operand whose size
// M or X sets, so that it need not wait for the op's kind before the step.
template <BridgeRunForm F>
BRIDGE_STEP_PART static void note_step(BridgeRun& r, uint32_t pc, uint8_t op) {
  const Interp816& in = r.in;
  const BridgeOpTable& ops = k_bridge_op_table;
  interp_note_step(pc, in.sp, op);
  if (__builtin_expect(r.expected_next != kInLine, 0)) {
    if (pc != r.expected_next) {
      if constexpr (F.lean)
        r.edges.note(r.prev_pc, pc, ops.edge_kind[r.prev_op], r.prev_op, in.sp);
      else
        interp_note_edge_fast(r.prev_pc, pc, ops.edge_kind[r.prev_op], r.prev_op, in.sp);
    }
    r.expected_next = kInLine;
  }
  if (r.literal_steps)
    r.expected_next = (pc & 0xFF0000) | ((pc + ops.len[in.flag_m << 1 | in.flag_x][op]) & 0xFFFF);
}

// The instruction at pc (op) and its time: the CPU's clocks, the beam and
// the coprocessors, and the APU's share. Returns the op's kOp* bits.
template <BridgeRunForm F>
BRIDGE_STEP_PART static uint8_t execute_step(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t step) {
  CpuState* const cpu = run_cpu<F>(r);
  Interp816& in = r.in;
  uint16_t d_before = in.dp, s_before_step = in.sp;
  uint8_t e_before = in.flag_e, c_before = in.flag_c;
  if (run_diagnosed<F>(r)) bridge_diag_before(r, pc, op, step);

  // 10. Execute.
  g_br.bus_master = 0;
  g_br.bus_cycles = 0;
  g_interp_wlog_pc24 = pc;
  if (__builtin_expect(r.special & (kSpPcHook | kSpHookOnly), 0)) {
    if (r.special & kSpPcHook) {
      cpu->block_start_master = cpu->master_cycles;
      if (g_interp_bridge_pc_hook) g_interp_bridge_pc_hook(pc, in.flag_m, in.flag_x);
    }
    if (r.special & kSpHookOnly)
      in.pre_opcode_hook = op != r.hook_only && (pc & 0xFF8000) == g_br.win_fast ? nullptr : g_br.main_hook;
  }
  int32_t cycles = interp816_runOpcode(&in);
  const uint8_t opf = k_bridge_op_table.kind[op];
  // Where the next instruction lies, worked out only after ops that may
  // go elsewhere: every other op leaves the PC right there. Nothing reads
  // it before the next step.
  // (With capture the common path is laid out for the ops that go on in line.)
  if (F.capture ? __builtin_expect((opf & r.flow_after) != 0, 0) : (opf & r.flow_after) != 0) {
    r.expected_next = (pc & 0xFF0000) | ((pc + k_bridge_op_table.len[3][op]) & 0xFFFF);
    if constexpr (F.capture)
      if (opf & kOpFlags) r.costs.flags(in);
  }

  // 11. Time.
  if (cycles < 1) cycles = 1;
  if constexpr (F.capture) {
    r.costs.note(pc, in, (uint32_t)cycles);
  } else if (run_captures<F>(r)) {
    tier2_capture_instruction(pc, in.flag_m * 2u + in.flag_x, in.flag_e, cycles);
    if ((g_interp_bridge_steps & 16383) == 16383) tier2_periodic_checkpoint();
  }
  g_interp_bridge_steps++;
  uint64_t delta = g_br.bus_master;
  if (g_br.bus_cycles < (uint32_t)cycles) delta += (uint64_t)((uint32_t)cycles - g_br.bus_cycles) * 6;
  if (run_diagnosed<F>(r))
    bridge_diag_after(r, pc, op, step, cycles, delta, d_before, s_before_step, e_before, c_before);
  cpu->cycles += (uint64_t)cycles;
  const uint64_t now = cpu->master_cycles + delta;
  cpu->master_cycles = now;
  // A quiet step owes the refresh charge and the beam sync. 12. APU time
  // (on an SA-1 cart only where its frame timeline does not count it).
  if (__builtin_expect(!r.coproc, 1)) {
    if (now < g_br.beam_sync_at) {
      cpu->block_start_master = now;
      g_br.beam_owed_to = now;
      r.owed.beam_skipped++;
    } else {
      step_events<F>(r);
      if constexpr (F.capture) capture_checkpoint<F>(r);
    }
    g_br.apu_pending_master += delta;
  } else {
    if (now < g_br.beam_sync_at) {
      cpu->block_start_master = now;
      g_br.beam_owed_to = now;
      r.owed.beam_skipped++;
      cart_sync_coprocessors(r.cart, now);
    } else {
      step_events<F>(r);
      if constexpr (F.capture) capture_checkpoint<F>(r);
    }
    if (!r.sa1_cart || rtl_apu_extended_frame_timing() || !rtl_apu_frame_timeline_active())
      g_br.apu_pending_master += delta;
  }
  if ((int64_t)g_br.apu_pending_master >= r.flush_thresh) bridge_apu_step_flush();
  return opf;
}

// A writing or reading step that moved a quiescent run on: the writing
// step's APU hand-over, and the step count starts again.
template <BridgeRunForm F>
BRIDGE_STEP_PART static void progress_after(BridgeRun& r, uint32_t& step) {
  if constexpr (!F.quiescent) return;
  QuiesceWatch& q = r.quiet;
  if (g_interp_bridge_write_epoch != q.mark_write || g_br.dynamic_progress_epoch != q.mark_progress) {
    bridge_apu_write_step_fast(r.apu_lean);
    step = 0;
    q.mark_write = g_interp_bridge_write_epoch;
    q.mark_progress = g_br.dynamic_progress_epoch;
  }
}

// A call just interpreted (the return address pushed, PB:PC the target):
// bounce into translated code, or interpret the target. True when the run
// ends (with `result`).
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool bounce_decision(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t& step,
                                             uint32_t& result) {
  CpuState* const cpu = run_cpu<F>(r);
  Interp816& in = r.in;
  sync_interp_to_cpu(&in, cpu);
  uint32_t target = cur_pc(in);
  bool bounce = true;
  if (r.scheduler && !bridge_scheduler_bounces_enabled()) bounce = false;
  BridgeCallTarget& known = r.calls.find(cpu, target);
  if (bounce && known.is_excluded(target)) bounce = false;
  bool has_body = known.has_body(cpu, target);
  if (!has_body && run_captures<F>(r)) {
    if constexpr (F.capture)
      r.gaps.observe(pc, target, in, kTier2SiteCallGap);
    else
      tier2_record(pc, target, bridge_entry_flag_code(cpu), 3, 2);
  }
  if (run_watched<F>(r) && !(bounce && has_body)) bridge_ibr_call_interpreted(op, pc, target, cpu->S);
  if (!bounce || !has_body) return false;
  const BounceEnd end = bridge_bounce(r, pc, op, target, F.capture, result);
  if (end == BounceEnd::kGoOnCountAgain) step = 0;
  return end == BounceEnd::kEnd;
}

// The checks after a step, for the ops that need them (every op on the
// first step). True when the run ends (with `result`).
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool after_step(BridgeRun& r, uint32_t pc, uint8_t op, uint8_t opf, uint32_t& step,
                                        uint32_t& result) {
  if (!(opf & r.after_mask)) {
    progress_after<F>(r, step);
    return false;
  }
  CpuState* const cpu = run_cpu<F>(r);
  Interp816& in = r.in;
  const InterpRunArgs& args = *r.args;
  // STP: the CPU stays stopped past this run, whatever kind it is.
  if (in.stopped) {
    cpu->stopped = 1;
    resume_set(cur_pc(in), kSiteStp, in.sp);
    result = bridge_run_finish(r);
    return true;
  }

  // 13. WAI and progress.
  progress_after<F>(r, step);
  if (r.scheduler) {
    if (in.waiting) {
      in.waiting = 0;
      cpu->waiting = 1;
      g_br.lle_wai_yield = true;
      resume_set(cur_pc(in), kSiteWai, in.sp);
      result = bridge_run_finish(r);
      return true;
    }
  } else {
    in.waiting = 0;
  }

  // 14. RTI ends an interrupt run; the popped address is where the
  // interrupted program resumes (a handler may have rewritten it).
  if ((opf & kOpRti) && args.interrupt) {
    resume_set(cur_pc(in), kSiteRti, in.sp);
    result = bridge_run_finish(r);
    return true;
  }

  // 15. First step.
  if (r.first_step && args.first_step_out) *args.first_step_out = cur_pc(in);

  // 16. Indirect jumps to a target without a translated body (only
  // coverage capture asks; the lean form skips the register copy, which
  // every reader of the CPU record makes itself).
  if ((opf & kOpIndirect) && (!F.lean || run_captures<F>(r))) {
    sync_interp_to_cpu(&in, cpu);
    uint32_t to = cur_pc(in);
    if constexpr (F.capture) {
      // The call targets' note answers as the dispatch would (a jump
      // table's targets repeat as a loop's calls do).
      if (!r.calls.find(cpu, to).has_body(cpu, to)) r.gaps.observe(pc, to, in, kTier2SiteGotoGap);
    } else if (run_captures<F>(r) && !cpu_dispatch_has_entry(cpu, to)) {
      tier2_record(pc, to, bridge_entry_flag_code(cpu), 4, 2);
    }
  }

  // 17. Calls: bounce into translated code or interpret the target.
  if ((opf & kOpCall) && bounce_decision<F>(r, pc, op, step, result)) return true;

  // 18. A return that leaves the entry frame ends a plain run.
  if (run_watched<F>(r) && (opf & kOpReturn) && r.plain_like) bridge_ibr_return(r, op);
  if ((opf & kOpReturn) && r.plain_like && args.exit_s < in.sp) {
    if (args.return_out) *args.return_out = cur_pc(in);
    result = bridge_run_finish(r);
    return true;
  }
  // The first step always comes this way.
  r.first_step = false;
  r.after_mask = r.lean_after;
  return false;
}

// 19. The step counted: true at the step cap.
template <BridgeRunForm F>
BRIDGE_STEP_PART static bool count_step(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t& step) {
  r.prev_pc = pc;
  r.prev_op = op;
  if (++step < r.cap) return false;
  bridge_step_cap_report(r, op);
  if (!F.lean && r.diag->trace) bridge_step_cap_trace(r);
  return true;
}

// ---- the loop ----

template <BridgeRunForm F>
BRIDGE_LOOP_SCALAR static uint32_t run_loop(CpuState* cpu_arg, const InterpRunArgs& args) {
  CpuState* const cpu = F.live ? &g_cpu : cpu_arg;
  // A stopped CPU runs nothing until a reset; the resume address stays.
  if (cpu->stopped) {
    resume_set(args.entry, kSiteStp, cpu->S);
    return 1u;
  }
  BridgeRun r;
  run_start<F>(r, cpu, args);
  uint32_t step = 0;
  uint32_t result = 0;
  for (;;) {
    // All rare work on the way into a step is asked in one test.
    uint32_t pc;
    uint8_t op;
    if (__builtin_expect(r.special & kSpBefore, 0)) {
      const StepWay way = rare_work<F>(r, pc, op, step, result);
      if (way == StepWay::kEnd) return result;
      if (way == StepWay::kNextStep) continue;
      if (way == StepWay::kStepCap) break;
    } else {
      pc = cur_pc(r.in);
      QuiesceNote note;
      if constexpr (F.quiescent) {
        const int q = quiet_step<F>(r, pc, step, note, true);
        if (q == 1) return 1;
        if (q == 2) return bridge_run_finish(r);
      }
      op = bridge_peek_opcode24(cpu, pc);
      if constexpr (F.quiescent) r.quiet.store(r.in, step, note);
    }
    note_step<F>(r, pc, op);
    const uint8_t opf = execute_step<F>(r, pc, op, step);
    if (after_step<F>(r, pc, op, opf, step, result)) return result;
    if (count_step<F>(r, pc, op, step)) break;
  }
  return run_capped<F>(r);
}

// The forms: lean (live or not, quiescent or not, with the lean capture or
// without capture) and literal (the reference form, diagnostics, a watched
// entry, and capture on a run the lean capture does not take).
constexpr BridgeRunForm kLeanLiveQuiet{true, true, true, false}, kLeanLive{true, false, true, false};
constexpr BridgeRunForm kLeanQuiet{true, true, false, false}, kLean{true, false, false, false};
constexpr BridgeRunForm kLeanCaptureQuiet{true, true, true, true}, kLeanCapture{true, false, true, true};
constexpr BridgeRunForm kLiteralQuiet{false, true, false, false}, kLiteral{false, false, false, false};

uint32_t interp_run_loop(CpuState* cpu, const InterpRunArgs& args) {
  const bool quiet = args.mode == -2;
  if (!interp_bridge_reference_mode() && !bridge_loop_diag().any && !bridge_ibr_watched(args.entry)) {
    if (tier2_capture_enabled()) {
      // A general pre-opcode hook may set any flag before any op, which
      // the lean form's cost note does not ask at every step.
      const bool general_hook = g_br.main_hook && !g_br.main_hook_registers_only;
      if (cpu == &g_cpu && s_lean_capture && !general_hook)
        return quiet ? run_loop<kLeanCaptureQuiet>(cpu, args) : run_loop<kLeanCapture>(cpu, args);
      return quiet ? run_loop<kLiteralQuiet>(cpu, args) : run_loop<kLiteral>(cpu, args);
    }
    if (cpu == &g_cpu) return quiet ? run_loop<kLeanLiveQuiet>(cpu, args) : run_loop<kLeanLive>(cpu, args);
    return quiet ? run_loop<kLeanQuiet>(cpu, args) : run_loop<kLean>(cpu, args);
  }
  return quiet ? run_loop<kLiteralQuiet>(cpu, args) : run_loop<kLiteral>(cpu, args);
}
