// The step in its literal form: PC and the step's cycle count stay in the
// instance while the instruction runs, and the statistics are counted into
// the totals and the page table on every step. The reference the fast step
// in interp816_ops.cpp is checked against.
// Register pairs and flag bytes are stored separately by most instructions;
// vectorised stores that join neighbours (A with X, X with Y) make the next
// 16-bit access wait for two stores, so the executor stays scalar.
#if defined(__GNUC__) && !defined(__clang__)  // clang has no such pass switch
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

#include <cstring>

#include "interp/interp816.h"
#include "interp/interp816_exec.h"
#include "interp/interp816_internal.h"

void interp816_doOpcode(Interp816* c, uint8_t opcode) {
  I816InstanceState s(c);
  i816x::execute(s, opcode);
}

int32_t i816_literal_step(Interp816* c) {
  c->cycles = 0;
  if (s_phase_ms != kI816SwitchOff) i816_stats_step_start(c);
  uint32_t halts_and_requests;  // irq_pending, nmi_pending, waiting, stopped in one load
  std::memcpy(&halts_and_requests, &c->irq_pending, sizeof halts_and_requests);
  if (halts_and_requests) {
    int32_t n = i816_step_interrupts_and_halts(c);
    if (n) return n;
  }
  const uint32_t pc24 = (uint32_t)c->pb << 16 | c->pc;
  const uint8_t op = i816_rd(c, pc24);
  c->pc++;
  g_interp816_cur_pc = pc24;
  c->cycles = (uint8_t)cyclesPerOpcode[op];
  if (c->pre_opcode_hook) c->pre_opcode_hook(c->pre_opcode_ctx, c, op);
  if (s_oh_on == kI816SwitchOff) {
    I816InstanceState s(c);
    i816x::execute(s, op);
  } else {
    i816_stats_exec_timed(c, op);
  }
  const uint32_t n = c->cycles;
  i816_stats_count(pc24, n);
  return (int32_t)n;
}
