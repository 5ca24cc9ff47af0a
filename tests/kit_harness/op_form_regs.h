// The registers and flags of one instruction's run, as the generator's
// forms (on the CPU record) and the interpreter (on its instance) take and
// leave them, for the tests that run each form against the interpreter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "interp/interp816.h"
#include "runtime/core/cpu_state.h"

struct OpFormRegs {
  uint16_t a = 0, x = 0, y = 0, s = 0x1F00, d = 0;
  uint8_t db = 0x7E, pb = 0x7F;
  uint8_t c = 0, z = 0, v = 0, n = 0, i = 0, dec = 0, xf = 0, m = 0, e = 0;
  bool operator==(const OpFormRegs&) const = default;
};

inline void op_form_regs_to_cpu(const OpFormRegs& r, CpuState* c) {
  c->A = r.a;
  c->X = r.x;
  c->Y = r.y;
  c->S = r.s;
  c->D = r.d;
  c->DB = r.db;
  c->PB = r.pb;
  c->flag_c = r.c;
  c->flag_z = r.z;
  c->flag_v = r.v;
  c->flag_n = r.n;
  c->flag_i = r.i;
  c->flag_d = r.dec;
  c->flag_x = r.xf;
  c->flag_m = r.m;
  c->flag_e = r.e;
  cpu_mirrors_to_p(c);
}
inline OpFormRegs op_form_regs_of_cpu(const CpuState* c) {
  return {c->A,      c->X,      c->Y,      c->S,      c->D,      c->DB,     c->PB,     c->flag_c,
          c->flag_z, c->flag_v, c->flag_n, c->flag_i, c->flag_d, c->flag_x, c->flag_m, c->flag_e};
}
inline void op_form_regs_to_interp(const OpFormRegs& r, Interp816* in) {
  in->a = r.a;
  in->x = r.x;
  in->y = r.y;
  in->sp = r.s;
  in->dp = r.d;
  in->db = r.db;
  in->pb = r.pb;
  in->flag_c = r.c;
  in->flag_z = r.z;
  in->flag_v = r.v;
  in->flag_n = r.n;
  in->flag_i = r.i;
  in->flag_d = r.dec;
  in->flag_x = r.xf;
  in->flag_m = r.m;
  in->flag_e = r.e;
  in->irq_pending = in->nmi_pending = in->waiting = in->stopped = 0;
}
inline OpFormRegs op_form_regs_of_interp(const Interp816* in) {
  return {in->a,      in->x,      in->y,      in->sp,     in->dp,     in->db,     in->pb,     in->flag_c,
          in->flag_z, in->flag_v, in->flag_n, in->flag_i, in->flag_d, in->flag_x, in->flag_m, in->flag_e};
}

inline std::string op_form_regs_text(const OpFormRegs& r) {
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "A=%04X X=%04X Y=%04X S=%04X D=%04X DB=%02X PB=%02X c%d z%d v%d n%d i%d d%d x%d m%d e%d", r.a,
                r.x, r.y, r.s, r.d, r.db, r.pb, r.c, r.z, r.v, r.n, r.i, r.dec, r.xf, r.m, r.e);
  return buf;
}
