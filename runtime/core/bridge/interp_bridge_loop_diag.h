// The run loop's diagnostics (interp_bridge_loop_diag.cpp): the
// RERIRERIRU_ switches that print traces and watches or stop the process
// at a suspicious moment, the reports of a run that reached its step cap
// and the warnings of the loop. None of them changes what the guest sees,
// except the trap that ends the process. Internal to the run loop.
#pragma once

#include <cstdint>

#include "runtime/core/bridge/interp_bridge_run.h"

// The switches of the per-step diagnostics, read once.
struct BridgeLoopDiag {
  bool any;
  bool trace;
  bool dtrace;
  bool xce;
  bool badpb;
  bool c2watch;
  long pctrace;
  bool cyc;
  unsigned long cyc_lo, cyc_hi;
};
const BridgeLoopDiag& bridge_loop_diag();

// Per step, before the instruction at pc executes (op) and after it (with
// its cycles, master-clock delta and the registers it started with).
void bridge_diag_before(BridgeRun& r, uint32_t pc, uint8_t op, uint32_t step);
void bridge_diag_after(const BridgeRun& r, uint32_t pc, uint8_t op, uint32_t step, int32_t cycles, uint64_t delta,
                       uint16_t d_before, uint16_t s_before, uint8_t e_before, uint8_t c_before);

// The step cap: "[interp_cap]" and "[diag]" reports, then, with
// RERIRERIRU_INTERP_TRACE, the run's trace and the last edges and resume
// entries.
void bridge_step_cap_report(const BridgeRun& r, uint8_t op);
void bridge_step_cap_trace(const BridgeRun& r);

// RERIRERIRU_IBRWATCH: whether runs entered at `entry` print their calls,
// returns and consumed yields, and those lines.
bool bridge_ibr_watched(uint32_t entry);
void bridge_ibr_enter(const BridgeRun& r);
void bridge_ibr_call_interpreted(uint8_t op, uint32_t pc, uint32_t target, uint16_t s);
void bridge_ibr_call_bounced(uint8_t op, uint32_t pc, uint32_t target, uint16_t s_before, uint32_t result,
                             uint16_t s);
void bridge_ibr_yield_consumed(uint32_t to, uint16_t s);
void bridge_ibr_nested_handoff(uint32_t pc, uint16_t s, uint8_t flag);
void bridge_ibr_return(const BridgeRun& r, uint8_t op);

// RERIRERIRU_YIELD_DIAG: a yield-flag run's poll of its flag.
void bridge_yield_diag(const Interp816& in, uint32_t pc, uint8_t flag, uint8_t want);
// RERIRERIRU_YIELD_STACK_DIAG: a consumed yield (read at each use).
void bridge_yield_stack_diag(uint32_t target, uint16_t s_before, uint16_t s, uint32_t to);
// A non-local exit from a bounced routine in a scheduler run, contained.
void bridge_report_contained_exit(uint32_t result, uint32_t target, uint32_t pc, uint16_t s_before, uint16_t s,
                                  uint16_t exit_s);
// RERIRERIRU_VFF_LOG: the VBlank fast-forward's candidates (intra: the
// clock within the frame) and skips (v: the beam's line).
bool bridge_vff_log();
void bridge_vff_log_entry(const CpuState* cpu, uint32_t pc, uint64_t intra);
void bridge_vff_log_fire(const CpuState* cpu, uint32_t pc, uint32_t v, uint64_t period, uint64_t skip);
