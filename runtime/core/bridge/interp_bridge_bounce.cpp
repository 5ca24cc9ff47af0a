// The bounce: a call the interpreter met whose target has a translated
// body runs that routine on g_cpu, and the run loop settles what it
// returned: a normal return, an unwind code to pass on, or a yield.
#include <cstdint>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/bridge/interp_bridge_loop_diag.h"
#include "runtime/core/bridge/interp_bridge_run.h"
#include "runtime/core/program_module.h"
#include "snes/machine/snes.h"

namespace {
// The bounce's owner fields and the APU accounting of translated code,
// for the routine's run.
struct BounceScope {
  uint8_t saved_apu_driving;
  int32_t saved_base;
  int32_t saved_owner;
  BounceScope() : saved_apu_driving(g_interp_apu_driving), saved_base(g_br.bounce_trovik_base),
                  saved_owner(g_br.bounce_owner_depth) {
    g_interp_apu_driving = 0;
    g_br.bounce_trovik_base = g_trovik_stack_top;
    g_br.bounce_owner_depth = g_br.interp_bridge_depth;
  }
  ~BounceScope() {
    g_br.bounce_owner_depth = saved_owner;
    g_br.bounce_trovik_base = saved_base;
    g_interp_apu_driving = saved_apu_driving;
  }
};
}  // namespace

// The translated routine, with the owner fields of its bounce.
static uint32_t run_translated(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t target) {
  CpuState* cpu = r.cpu;
  if ((int64_t)g_br.apu_pending_master >= r.flush_thresh) bridge_apu_flush();
  bridge_apu_take_batch();
  r.owed.settle();
  g_interp_bridge_bounces++;
  BounceScope scope;
  if (g_interp_bridge_bounce_hook) g_interp_bridge_bounce_hook(target, cpu->flag_m, cpu->flag_x);
  g_br.next_unwind_is_deadline = false;
  interp_note_edge(pc, target, kEdgeAotCall, op, cpu->S);
  g_interp_wlog_pc24 = 0;
  return cpu_dispatch_pc_paired(cpu, target, op == 0x22 ? 3 : 2);
}

BounceEnd bridge_bounce(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t target, bool lean_capture,
                        uint32_t& result) {
  CpuState* cpu = r.cpu;
  Interp816& in = r.in;
  const InterpRunArgs& args = *r.args;
  const uint32_t call_len = op == 0x22 ? 4 : 3;
  const uint16_t s_before = cpu->S;
  const uint32_t ret = run_translated(r, pc, op, target);

  // Back in the interpreter: everything the routine may have changed.
  load_interp_from_cpu(in, cpu);
  r.regs_every_step = r.reference || r.diag_any || cpu_write_observers_read_registers();
  r.beam_every_step = r.regs_every_step || r.literal_capture || r.hook_literal;
  cpu->block_start_master = cpu->master_cycles;
  bridge_run_after_call_out(r, lean_capture);
  if (r.ibr) bridge_ibr_call_bounced(op, pc, target, s_before, ret, cpu->S);
  const uint32_t inl = cpu_dispatch_inline_arg_bytes(target);
  auto continue_after = [&]() {
    uint32_t next = (pc + call_len + inl) & 0xFFFFFF;
    in.pb = (uint8_t)(next >> 16);
    in.pc = (uint16_t)next;
    return args.resume_task ? BounceEnd::kGoOnCountAgain : BounceEnd::kGoOn;
  };

  if (ret == 0) {
    return continue_after();
  }
  if (g_br.unwind_active && g_br.unwind_is_deadline) {
    // A deadline yield ends a scheduler slice at the yielding block; any
    // other run returns with the yield still armed.
    if (r.scheduler) {
      uint32_t to = g_br.unwind_pc24;
      g_br.unwind_active = false;
      g_br.unwind_owner_depth = 0;
      g_br.unwind_is_deadline = false;
      interp_note_resume(g_br.lle_resume_pc24, to, kSiteDeadlineUnwind, kResumeSet, cpu->S);
      g_br.lle_resume_pc24 = to;
      bridge_apu_flush();
      result = 1;
      return BounceEnd::kEnd;
    }
    result = bridge_run_finish(r);
    return BounceEnd::kEnd;
  }
  if (g_br.unwind_active && g_br.interp_bridge_depth != g_br.unwind_owner_depth) {
    // Another level's yield: it stays armed for that level.
    result = 1;
    return BounceEnd::kEnd;
  }
  if (g_br.unwind_active) {
    // This run's own yield: interpreting goes on at the yielding block.
    uint32_t to = g_br.unwind_pc24;
    bridge_yield_stack_diag(target, s_before, cpu->S, to);
    interp_note_resume(pc, to, kSiteYieldUnwind, kResumeUnwindConsume, cpu->S);
    if (r.ibr) bridge_ibr_yield_consumed(to, cpu->S);
    g_br.unwind_active = false;
    g_br.unwind_owner_depth = 0;
    g_br.unwind_is_deadline = false;
    load_interp_from_cpu(in, cpu);
    if (lean_capture) r.costs.flags(in);
    in.pb = (uint8_t)(to >> 16);
    in.pc = (uint16_t)to;
    interp_note_edge(pc, to, kEdgeExternal, op, cpu->S);
    return BounceEnd::kGoOn;
  }
  const bool beyond = !r.scheduler && (int16_t)(uint16_t)(cpu->S - args.exit_s) > 0;
  if (ret == 1 && !beyond) {
    return continue_after();
  }
  if (r.scheduler) {
    // A non-local exit inside a scheduler slice is contained.
    bridge_report_contained_exit(ret, target, pc, s_before, cpu->S, args.exit_s);
    bridge_apu_flush();
    result = 0;
    return BounceEnd::kEnd;
  }
  result = g_br.interp_bridge_depth > 1 ? ret + 2 : 1;
  return BounceEnd::kEnd;
}
