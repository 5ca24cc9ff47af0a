// Shared inside the interpreter module only: bus and stack helpers, flag
// packing and the hot part of the statistics.
#pragma once

#include "base/p_flags.h"
#include "interp/interp816.h"

// The executor is one big switch; its small helpers must melt into it.
// The instrumented builds (sanitizers, fuzzing) leave that to the compiler:
// forced into every case under instrumentation, the executor's units take
// well over a minute each to compile there.
#if defined(KAVOSET_SANITIZED)
#define I816_INLINE inline
#else
#define I816_INLINE inline __attribute__((always_inline))
#endif

// --- bus ------------------------------------------------------------------

I816_INLINE uint8_t i816_rd(Interp816* c, uint32_t a) { return c->read_byte(c->bus_ctx, a); }
I816_INLINE void i816_wr(Interp816* c, uint32_t a, uint8_t v) { c->write_byte(c->bus_ctx, a, v); }

// 16-bit read: the owner's word hook first, else low byte then high byte.
I816_INLINE uint16_t i816_rd16(Interp816* c, uint32_t lo, uint32_t hi) {
  if (c->read_word_hook) {
    uint16_t v;
    if (c->read_word_hook(c->bus_ctx, lo, hi, &v)) return v;
  }
  uint16_t l = i816_rd(c, lo);
  return (uint16_t)(l | i816_rd(c, hi) << 8);
}

// --- stack: bank 0; page 1 wrap while in emulation mode -------------------

I816_INLINE void i816_push8(Interp816* c, uint8_t v) {
  i816_wr(c, c->sp, v);
  c->sp = c->flag_e ? (uint16_t)(0x0100 | ((c->sp - 1) & 0xFF)) : (uint16_t)(c->sp - 1);
}
I816_INLINE uint8_t i816_pull8(Interp816* c) {
  c->sp = c->flag_e ? (uint16_t)(0x0100 | ((c->sp + 1) & 0xFF)) : (uint16_t)(c->sp + 1);
  return i816_rd(c, c->sp);
}
// Two pushes or pulls with the mode tested once: the same addresses and
// order as two push8 or pull8 calls (in emulation mode the first push goes
// to S as it stands, which TXS may have left outside page 1).
I816_INLINE void i816_push16(Interp816* c, uint16_t v) {
  const uint16_t sp = c->sp;
  if (c->flag_e) {
    const uint16_t next = (uint16_t)(0x0100 | ((sp - 1) & 0xFF));
    i816_wr(c, sp, (uint8_t)(v >> 8));
    i816_wr(c, next, (uint8_t)v);
    c->sp = (uint16_t)(0x0100 | ((next - 1) & 0xFF));
  } else {
    i816_wr(c, sp, (uint8_t)(v >> 8));
    i816_wr(c, (uint16_t)(sp - 1), (uint8_t)v);
    c->sp = (uint16_t)(sp - 2);
  }
}
I816_INLINE uint16_t i816_pull16(Interp816* c) {
  const uint16_t sp = c->sp;
  uint16_t lo_at, hi_at;
  if (c->flag_e) {
    lo_at = (uint16_t)(0x0100 | ((sp + 1) & 0xFF));
    hi_at = (uint16_t)(0x0100 | ((lo_at + 1) & 0xFF));
  } else {
    lo_at = (uint16_t)(sp + 1);
    hi_at = (uint16_t)(sp + 2);
  }
  c->sp = hi_at;
  const uint16_t l = i816_rd(c, lo_at);
  return (uint16_t)(l | i816_rd(c, hi_at) << 8);
}

// --- processor status -------------------------------------------------------

I816_INLINE uint8_t i816_pack_p(const Interp816* c) {
  return (uint8_t)(c->flag_n << 7 | c->flag_v << 6 | c->flag_m << 5 | c->flag_x << 4 | c->flag_d << 3 |
                   c->flag_i << 2 | c->flag_z << 1 | c->flag_c);
}
I816_INLINE void i816_unpack_p(Interp816* c, uint8_t p) { p_flags_unpack(c, p); }
// The rule after REP, SEP and PLP: emulation mode pins m, x and the stack
// page; 8-bit index registers lose their high bytes.
I816_INLINE void i816_apply_p(Interp816* c, uint8_t p) {
  i816_unpack_p(c, p);
  if (c->flag_e) {
    c->flag_m = 1;
    c->flag_x = 1;
    c->sp = (uint16_t)(0x0100 | (c->sp & 0xFF));
  }
  if (c->flag_x) {
    c->x &= 0xFF;
    c->y &= 0xFF;
  }
}

// Pushes PB, PC and P (bit 4 = x) and vectors through $00:vector. Every
// interrupt-type entry uses this one frame so that RTI, which always pulls
// four bytes, returns correctly in both modes.
I816_INLINE void i816_enter_interrupt(Interp816* c, uint16_t vector, uint8_t p) {
  i816_push8(c, c->pb);
  i816_push16(c, c->pc);
  i816_push8(c, p);
  c->pb = 0;
  c->flag_i = 1;
  c->flag_d = 0;
  c->pc = i816_rd16(c, vector, (uint16_t)(vector + 1));
}

// Pending interrupts and halt states, off the step's common path. Returns
// the step's cycles, or 0 when the step goes on to execute an instruction.
int32_t i816_step_interrupts_and_halts(Interp816* c);

// Prints the BRK report line when enabled and the process quota allows.
void i816_brk_report(const Interp816* c);

// --- statistics (the always-on part and the profile gates) -----------------

enum : uint8_t { kI816SwitchUnread = 0, kI816SwitchOff = 1, kI816SwitchOn = 2 };

// Counts already moved into the totals and the page table. The literal step
// adds to them directly; the fast step keeps the page it runs in as one
// pending entry (g_i816_page_run) and moves it over when the page changes.
// Readers add the pending entry, so every count reads exact at any time.
extern uint64_t s_interp816_insns;
extern uint64_t s_interp816_cycles;
// Per 256-byte page of the 24-bit space; both counts of a page side by side,
// so a step touches one cache line.
struct I816PageCount {
  uint64_t insns, cycles;
};
extern I816PageCount g_interp_pages[65536];
// The page sits between the two counts so that their two adds stay plain
// adds to memory rather than one vector update.
struct I816PageRun {
  uint64_t insns;
  uint32_t page;
  uint64_t cycles;
};
extern I816PageRun g_i816_page_run;
extern uint8_t s_phase_ms;
extern uint8_t s_oh_on;
// Nonzero while a step must take the checked path: a profile switch is
// unread or on, or the literal form is on. One byte, tested once per step.
extern uint8_t g_i816_gate;

// Reads the profile switches that are not read yet.
void i816_stats_read_switches();
// Recomputes g_i816_gate (reading whatever switch is unread first).
void i816_gate_refresh();

// Called at the start of a step while PC sampling is not known to be off.
void i816_stats_step_start(const Interp816* c);
// Executes the instruction under the opcode histogram (reads the switch on
// first use).
void i816_stats_exec_timed(Interp816* c, uint8_t opcode);

// The literal step's count: straight into the totals and the page table.
inline void i816_stats_count(uint32_t pc24, uint32_t cycles) {
  s_interp816_insns++;
  s_interp816_cycles += cycles;
  I816PageCount& page = g_interp_pages[pc24 >> 8];
  page.insns++;
  page.cycles += cycles;
}

// Moves the pending page run into the table and opens one for page.
void i816_stats_switch_page(uint32_t page);

// The fast step's count: into the pending run of the current page.
I816_INLINE void i816_stats_count_run(uint32_t pc24, uint64_t cycles) {
  const uint32_t page = pc24 >> 8;
  if (__builtin_expect(page != g_i816_page_run.page, 0)) i816_stats_switch_page(page);
  g_i816_page_run.insns++;
  g_i816_page_run.cycles += cycles;
}

// The whole step in its literal form. The fast step hands it every step
// off its common path: a switch unread or on, a request or halt byte set.
int32_t i816_literal_step(Interp816* c);

void i816_brk_reports_reset();
