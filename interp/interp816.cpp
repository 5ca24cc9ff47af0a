// Interp816 instance: life cycle, flag packing, the saved register block,
// the BRK report and the step's interrupt and halt handling.
#include "interp/interp816.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "interp/interp816_internal.h"
#include "base/state_stream.h"

uint32_t g_interp816_cur_pc = 0;

// Shared by all instances: at most this many BRK report lines per process.
static int s_brk_reports = 0;
static constexpr int kBrkReportLimit = 8;

Interp816* interp816_init(void* bus_ctx, Interp816ReadByteFn read_byte, Interp816WriteByteFn write_byte) {
  Interp816* c = new (std::nothrow) Interp816();
  if (!c) return nullptr;
  c->bus_ctx = bus_ctx;
  c->read_byte = read_byte;
  c->write_byte = write_byte;
  c->brk_report = 1;
  return c;
}

void interp816_free(Interp816* cpu) { delete cpu; }

void interp816_reset(Interp816* c) {
  c->a = c->x = c->y = 0;
  c->sp = 0x0100;
  c->dp = 0;
  c->pb = c->db = 0;
  c->flag_c = c->flag_z = c->flag_v = c->flag_n = 0;
  c->flag_i = 1;
  c->flag_d = 0;
  c->flag_x = c->flag_m = c->flag_e = 1;
  c->irq_pending = c->nmi_pending = c->waiting = c->stopped = 0;
  c->cycles = 0;
  // The reset vector is read with byte reads only, never through a hook.
  uint16_t lo = i816_rd(c, 0x00FFFC);
  c->pc = (uint16_t)(lo | i816_rd(c, 0x00FFFD) << 8);
}

void interp816_set_brk_hook_enabled(Interp816* cpu, bool enabled) {
  if (cpu) cpu->brk_report = enabled ? 1 : 0;
}

uint8_t interp816_getFlags(const Interp816* cpu) { return i816_pack_p(cpu); }

void interp816_setFlags(Interp816* c, uint8_t p) {
  i816_unpack_p(c, p);
  if (c->flag_e) {
    c->flag_m = c->flag_x = 1;
    c->sp = (uint16_t)(0x0100 | (c->sp & 0xFF));
  }
  if (c->flag_e || (p & 0x10)) {
    c->x &= 0xFF;
    c->y &= 0xFF;
  }
}

static void put16(uint8_t* b, uint16_t v) {
  b[0] = (uint8_t)v;
  b[1] = (uint8_t)(v >> 8);
}
static uint16_t get16(const uint8_t* b) { return (uint16_t)(b[0] | b[1] << 8); }

void interp816_saveload(Interp816* c, StateStream* s) {
  uint8_t b[kInterp816StateBytes];
  uint8_t* flags[9] = {&c->flag_c, &c->flag_z, &c->flag_v, &c->flag_n, &c->flag_i,
                       &c->flag_d, &c->flag_x, &c->flag_m, &c->flag_e};
  uint8_t* state[5] = {&c->irq_pending, &c->nmi_pending, &c->waiting, &c->stopped, &c->brk_report};
  if (s->save) {
    put16(b + 0, c->a);
    put16(b + 2, c->x);
    put16(b + 4, c->y);
    put16(b + 6, c->sp);
    put16(b + 8, c->pc);
    put16(b + 10, c->dp);
    b[12] = c->pb;
    b[13] = c->db;
    for (int i = 0; i < 9; i++) b[14 + i] = *flags[i] ? 1 : 0;
    for (int i = 0; i < 5; i++) b[23 + i] = *state[i] ? 1 : 0;
    state_move(s, b, sizeof b);
    return;
  }
  std::memset(b, 0, sizeof b);
  state_move(s, b, sizeof b);
  if (s->fail) return;  // a short or damaged stream leaves the instance as it was
  c->a = get16(b + 0);
  c->x = get16(b + 2);
  c->y = get16(b + 4);
  c->sp = get16(b + 6);
  c->pc = get16(b + 8);
  c->dp = get16(b + 10);
  c->pb = b[12];
  c->db = b[13];
  // Flag bytes are 0 or 1 everywhere else; a foreign block may hold any value.
  for (int i = 0; i < 9; i++) *flags[i] = b[14 + i] ? 1 : 0;
  for (int i = 0; i < 5; i++) *state[i] = b[23 + i] ? 1 : 0;
  // Restore the width invariants the executor relies on. S is kept as
  // saved: after TCS/TXS it may legitimately sit outside page 1.
  if (c->flag_e) c->flag_m = c->flag_x = 1;
  if (c->flag_x) {
    c->x &= 0xFF;
    c->y &= 0xFF;
  }
}

void i816_brk_report(const Interp816* c) {
  if (!c->brk_report || s_brk_reports >= kBrkReportLimit) return;
  s_brk_reports++;
  std::fprintf(stderr,
               "[brk] architectural BRK at $%02X:%04X (m=%d x=%d e=%d sp=$%04X) -- vectoring; a guest that reaches "
               "BRK is off the rails\n",
               c->pb, (unsigned)(uint16_t)(c->pc - 1), c->flag_m, c->flag_x, c->flag_e, c->sp);
}

void i816_brk_reports_reset() { s_brk_reports = 0; }

int32_t i816_step_interrupts_and_halts(Interp816* c) {
  if (c->stopped) return 1;
  if (c->nmi_pending) {
    c->waiting = 0;
    c->nmi_pending = 0;
    c->cycles = 7 + 1;
    i816_enter_interrupt(c, 0xFFEA, i816_pack_p(c));
    return c->cycles;
  }
  if (c->irq_pending) {
    c->waiting = 0;
    if (!c->flag_i) {
      c->irq_pending = 0;
      c->cycles = 7 + 1;
      i816_enter_interrupt(c, 0xFFEE, i816_pack_p(c));
      return c->cycles;
    }
    // Masked: the request stays pending and only wakes a WAI.
    return 0;
  }
  if (c->waiting) return 1;
  return 0;
}
