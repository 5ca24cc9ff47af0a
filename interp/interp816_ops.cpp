// The fast step: PC (with the program bank) and the step's cycle count live
// in locals while the instruction runs and are written back once; the
// statistics go into the pending run of the current page. Everything that is
// off the common path (interrupt requests and halts, the profile switches,
// the literal form) sits behind one test of the request bytes and one gate
// byte, and an opcode whose operand bytes may wrap in its bank behind one
// test of PC; those steps take the literal step. A pre-opcode hook is tested
// once the opcode is fetched and takes a step of its own. (Testing the hook
// with the gate saves one instruction but makes every hooked step leave
// through this step's saved registers.)
// Register pairs and flag bytes are stored separately by most instructions;
// vectorised stores that join neighbours (A with X, X with Y) make the next
// 16-bit access wait for two stores, so the executor stays scalar.
#if defined(__GNUC__) && !defined(__clang__)  // clang has no such pass switch
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "interp/interp816.h"
#include "interp/interp816_exec.h"
#include "interp/interp816_internal.h"

static_assert(offsetof(Interp816, stopped) == offsetof(Interp816, irq_pending) + 3,
              "the step tests the four request and halt bytes with one load");

static uint8_t s_literal = kI816SwitchUnread;

static bool env_on(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] && v[0] != '0';
}

void i816_gate_refresh() {
  i816_stats_read_switches();
  if (s_literal == kI816SwitchUnread)
    s_literal = env_on("RERIRERIRU_INTERP_LITERAL") || env_on("RERIRERIRU_BRIDGE_REFERENCE") ? kI816SwitchOn
                                                                                            : kI816SwitchOff;
  g_i816_gate = s_phase_ms == kI816SwitchOn || s_oh_on == kI816SwitchOn || s_literal == kI816SwitchOn;
}

void interp816_set_literal(bool on) {
  s_literal = on ? kI816SwitchOn : kI816SwitchOff;
  i816_gate_refresh();
}

bool interp816_literal() {
  if (s_literal == kI816SwitchUnread) i816_gate_refresh();
  return s_literal == kI816SwitchOn;
}

// A step on an instance with a pre-opcode hook, which may change PC, the
// registers and the step's cycles before the instruction runs. Kept apart
// so that the common step carries nothing of it but one test. A hook that
// moves PC to the end of a bank leaves the instruction to the literal
// executor, which wraps its operand fetches within the bank.
static __attribute__((noinline)) int32_t hooked_step(Interp816* c, uint32_t pc24, uint8_t op) {
  I816LocalState s{c, pc24 + 1, (uint32_t)cyclesPerOpcode[op]};
  i816_state_out(s);
  c->pre_opcode_hook(c->pre_opcode_ctx, c, op);
  if (__builtin_expect(c->pc > kI816LinearOperandEnd, 0)) {
    interp816_doOpcode(c, op);
  } else {
    i816_state_in(s);
    i816x::execute(s, op);
    i816_state_out(s);
  }
  const uint32_t n = c->cycles;
  i816_stats_count_run(pc24, n);
  return (int32_t)n;
}

// Anything off the common path: the switches are read (or on), a request
// or halt byte is set, or the instruction's operand bytes may run past the
// end of the bank. Such steps take the literal form, which handles every
// case itself.
static __attribute__((noinline)) int32_t checked_step(Interp816* c) {
  if (g_i816_gate) i816_gate_refresh();
  return i816_literal_step(c);
}

int32_t interp816_runOpcode(Interp816* c) {
  uint32_t halts_and_requests;  // irq_pending, nmi_pending, waiting, stopped in one load
  std::memcpy(&halts_and_requests, &c->irq_pending, sizeof halts_and_requests);
  if (__builtin_expect((halts_and_requests | g_i816_gate) != 0, 0)) return checked_step(c);
  if (__builtin_expect(c->pc >= kI816LinearOperandEnd, 0)) return checked_step(c);
  const uint32_t pc24 = (uint32_t)c->pb << 16 | c->pc;
  const uint8_t op = i816_rd(c, pc24);
  g_interp816_cur_pc = pc24;
  if (__builtin_expect(c->pre_opcode_hook != nullptr, 0)) return hooked_step(c, pc24, op);
  I816LocalState s{c, pc24 + 1, (uint32_t)cyclesPerOpcode[op]};
  i816x::execute(s, op);
  i816_state_out(s);
  i816_stats_count_run(pc24, s.cycles);
  return (int32_t)s.cycles;
}
