// The 65816 instruction executor: operand fetch, addressing modes with their
// wrap rules, the operations at 8 and 16 bits and the 256-way dispatch.
// It is written once over a step state S that says where the program
// counter and the step's cycle count live while the instruction runs:
//   S::c       the instance (registers, flags, bus)
//   S::pc      the program counter within the program bank
//   S::cycles  the cycles of the current step
// The literal form keeps both in the instance, where every access sees them;
// the fast form keeps them in locals and writes them back after the step.
// The fast form's PC carries the program bank above it (S::kLinearPc): its
// step runs only opcodes whose operand bytes end in the bank, so each fetch
// reads at PC itself and the bank need not be read and joined per byte.
// Once an instruction jumps it fetches nothing more, and only the low 16
// bits of the new PC count.
// Code that reads the instance's pc directly (interrupt entry, the BRK
// report) runs between i816_state_out and i816_state_in.
#pragma once

#include <cstdint>

#include "interp/interp816_internal.h"

// PC and cycles in the instance itself.
struct I816InstanceState {
  static constexpr bool kWordFetch = false;  // operand bytes one read each
  static constexpr bool kLinearPc = false;   // pc within the bank
  Interp816* c;
  uint16_t& pc;
  uint8_t& cycles;
  explicit I816InstanceState(Interp816* cpu) : c(cpu), pc(cpu->pc), cycles(cpu->cycles) {}
};

// PC and cycles in locals for the length of one step.
struct I816LocalState {
  static constexpr bool kWordFetch = true;  // operand words through the hook when the owner allows
  static constexpr bool kLinearPc = true;   // pc is PB:PC; the operand bytes stay in the bank
  Interp816* c;
  uint32_t pc;
  uint64_t cycles;  // as wide as the statistics' counts, which it is added to
};
// The last address of an instruction's first operand byte for which the
// fast form's step may run it: its three operand bytes at most stay in the
// bank.
constexpr uint16_t kI816LinearOperandEnd = 0xFFFD;

I816_INLINE void i816_state_out(I816InstanceState&) {}
I816_INLINE void i816_state_in(I816InstanceState&) {}
I816_INLINE void i816_state_out(I816LocalState& s) {
  s.c->pc = (uint16_t)s.pc;
  s.c->cycles = (uint8_t)s.cycles;
}
I816_INLINE void i816_state_in(I816LocalState& s) {
  s.pc = (uint32_t)s.c->pb << 16 | s.c->pc;
  s.cycles = s.c->cycles;
}

namespace i816x {

using C = Interp816;

// Effective address of a data operand: lo is the low byte's address, hi the
// high byte's for a 16-bit access (not always lo + 1 within a bank).
struct Ea {
  uint32_t lo, hi;
};

constexpr uint32_t kMask24 = 0xFFFFFF;

template <class S>
I816_INLINE uint32_t pc24(const S& s) {
  if constexpr (S::kLinearPc) return s.pc;
  else return (uint32_t)s.c->pb << 16 | s.pc;
}
// The address of the operand byte after the one at pc24(s).
template <class S>
I816_INLINE uint32_t pc24_next(const S& s) {
  if constexpr (S::kLinearPc) return s.pc + 1;
  else return (uint32_t)s.c->pb << 16 | (uint16_t)(s.pc + 1);
}
template <class S>
I816_INLINE uint8_t fetch8(S& s) {
  uint8_t v = i816_rd(s.c, pc24(s));
  s.pc++;
  return v;
}
// Both operand bytes sit in the program bank; the second wraps within it.
template <class S>
I816_INLINE uint16_t fetch16(S& s) {
  C* c = s.c;
  if (S::kWordFetch && __builtin_expect(c->fetch_word_hook, 0) && c->read_word_hook) {
    uint16_t v;
    if (c->read_word_hook(c->bus_ctx, pc24(s), pc24_next(s), &v)) {
      s.pc += 2;
      return v;
    }
  }
  uint16_t l = fetch8(s);
  return (uint16_t)(l | fetch8(s) << 8);
}
template <class S>
I816_INLINE uint32_t fetch24(S& s) {
  uint32_t l = fetch16(s);
  return l | (uint32_t)fetch8(s) << 16;
}

I816_INLINE void wr16(C* c, Ea e, uint16_t v) {
  if (c->write_word_hook && c->write_word_hook(c->bus_ctx, e.lo, e.hi, v, 0)) return;
  i816_wr(c, e.lo, (uint8_t)v);
  i816_wr(c, e.hi, (uint8_t)(v >> 8));
}
// Read-modify-write stores the high byte first.
I816_INLINE void wr16_rmw(C* c, Ea e, uint16_t v) {
  if (c->write_word_hook && c->write_word_hook(c->bus_ctx, e.lo, e.hi, v, 1)) return;
  i816_wr(c, e.hi, (uint8_t)(v >> 8));
  i816_wr(c, e.lo, (uint8_t)v);
}

// Pointer fetch from bank 0 with the second byte wrapping in the bank.
I816_INLINE uint16_t ptr16_bank0(C* c, uint16_t at) { return i816_rd16(c, at, (uint16_t)(at + 1)); }

template <class S>
I816_INLINE void dp_penalty(S& s) {
  if (s.c->dp & 0xFF) s.cycles++;
}

// Data in a bank: the high byte's address may run into the next bank.
I816_INLINE Ea linear(uint32_t lo) { return {lo & kMask24, (lo + 1) & kMask24}; }
// Bank 0 with 16-bit wrap for both bytes.
I816_INLINE Ea bank0(uint32_t off) { return {off & 0xFFFF, (off + 1) & 0xFFFF}; }

// --- addressing modes ----------------------------------------------------

template <class S>
I816_INLINE Ea ea_imm(S& s) {
  return {pc24(s), pc24_next(s)};
}
template <class S>
I816_INLINE Ea ea_dp(S& s) {
  uint8_t off = fetch8(s);
  dp_penalty(s);
  return bank0((uint32_t)s.c->dp + off);
}
template <class S>
I816_INLINE Ea ea_dpi(S& s, uint16_t idx) {
  uint8_t off = fetch8(s);
  dp_penalty(s);
  return bank0((uint32_t)s.c->dp + off + idx);
}
template <class S>
I816_INLINE Ea ea_dp_ind(S& s) {  // (dp)
  uint8_t off = fetch8(s);
  dp_penalty(s);
  uint16_t p = ptr16_bank0(s.c, (uint16_t)(s.c->dp + off));
  return linear((uint32_t)s.c->db << 16 | p);
}
template <class S>
I816_INLINE Ea ea_dpx_ind(S& s) {  // (dp,X)
  uint8_t off = fetch8(s);
  dp_penalty(s);
  uint16_t p = ptr16_bank0(s.c, (uint16_t)(s.c->dp + off + s.c->x));
  return linear((uint32_t)s.c->db << 16 | p);
}
// Read instructions pay one cycle for a 16-bit index or a page crossing.
template <class S>
I816_INLINE void index_penalty(S& s, uint32_t base, uint16_t idx) {
  if (!s.c->flag_x || ((base + idx) >> 8) != (base >> 8)) s.cycles++;
}
template <bool Read, class S>
I816_INLINE Ea ea_dp_ind_y(S& s) {  // (dp),Y
  uint8_t off = fetch8(s);
  dp_penalty(s);
  uint16_t p = ptr16_bank0(s.c, (uint16_t)(s.c->dp + off));
  if (Read) index_penalty(s, p, s.c->y);
  return linear(((uint32_t)s.c->db << 16 | p) + s.c->y);
}
I816_INLINE uint32_t long_ptr_bank0(C* c, uint16_t at) {
  uint16_t p = ptr16_bank0(c, at);
  return (uint32_t)i816_rd(c, (uint16_t)(at + 2)) << 16 | p;
}
template <class S>
I816_INLINE Ea ea_dp_long(S& s) {  // [dp]
  uint8_t off = fetch8(s);
  dp_penalty(s);
  return linear(long_ptr_bank0(s.c, (uint16_t)(s.c->dp + off)));
}
template <class S>
I816_INLINE Ea ea_dp_long_y(S& s) {  // [dp],Y
  uint8_t off = fetch8(s);
  dp_penalty(s);
  return linear(long_ptr_bank0(s.c, (uint16_t)(s.c->dp + off)) + s.c->y);
}
template <class S>
I816_INLINE Ea ea_abs(S& s) {
  return linear((uint32_t)s.c->db << 16 | fetch16(s));
}
template <bool Read, class S>
I816_INLINE Ea ea_abs_i(S& s, uint16_t idx) {
  uint16_t op = fetch16(s);
  if (Read) index_penalty(s, op, idx);
  return linear(((uint32_t)s.c->db << 16 | op) + idx);
}
template <class S>
I816_INLINE Ea ea_long(S& s) {
  return linear(fetch24(s));
}
template <class S>
I816_INLINE Ea ea_long_x(S& s) {
  return linear(fetch24(s) + s.c->x);
}
template <class S>
I816_INLINE Ea ea_sr(S& s) {
  return bank0((uint32_t)s.c->sp + fetch8(s));
}
template <class S>
I816_INLINE Ea ea_sr_ind_y(S& s) {
  uint16_t p = ptr16_bank0(s.c, (uint16_t)(s.c->sp + fetch8(s)));
  return linear(((uint32_t)s.c->db << 16 | p) + s.c->y);
}

// --- flags and width helpers ------------------------------------------------

template <bool W>
constexpr uint16_t kMask = W ? 0xFFFF : 0xFF;
template <bool W>
constexpr uint16_t kSign = W ? 0x8000 : 0x80;

template <bool W>
I816_INLINE void set_nz(C* c, uint32_t v) {
  c->flag_z = (v & kMask<W>) == 0;
  c->flag_n = (v & kSign<W>) != 0;
}
template <bool W>
I816_INLINE void set_a(C* c, uint16_t v) {
  if (W) c->a = v;
  else c->a = (uint16_t)((c->a & 0xFF00) | (v & 0xFF));
}
template <bool W, class S>
I816_INLINE uint16_t read_m(S& s, Ea e) {
  if (W) {
    s.cycles++;
    return i816_rd16(s.c, e.lo, e.hi);
  }
  return i816_rd(s.c, e.lo);
}
// 16-bit immediates go through the word hook; 8-bit ones are plain fetches.
template <bool W, class S>
I816_INLINE uint16_t read_imm(S& s) {
  if (W) {
    Ea e = ea_imm(s);
    s.pc += 2;
    s.cycles++;
    return i816_rd16(s.c, e.lo, e.hi);
  }
  return fetch8(s);
}
template <bool W, class S>
I816_INLINE void write_m(S& s, Ea e, uint16_t v) {
  if (W) {
    s.cycles++;
    wr16(s.c, e, v);
  } else {
    i816_wr(s.c, e.lo, (uint8_t)v);
  }
}

// --- operations ---------------------------------------------------------------

template <bool W>
I816_INLINE void op_ora(C* c, uint16_t v) {
  uint16_t r = (uint16_t)(c->a | v);
  set_a<W>(c, r);
  set_nz<W>(c, r);
}
template <bool W>
I816_INLINE void op_and(C* c, uint16_t v) {
  uint16_t r = (uint16_t)(c->a & v);
  set_a<W>(c, r);
  set_nz<W>(c, r);
}
template <bool W>
I816_INLINE void op_eor(C* c, uint16_t v) {
  uint16_t r = (uint16_t)(c->a ^ v);
  set_a<W>(c, r);
  set_nz<W>(c, r);
}
template <bool W>
I816_INLINE void op_lda(C* c, uint16_t v) {
  set_a<W>(c, v);
  set_nz<W>(c, v);
}
template <bool W>
I816_INLINE void op_ldx(C* c, uint16_t v) {
  c->x = v & kMask<W>;
  set_nz<W>(c, v);
}
template <bool W>
I816_INLINE void op_ldy(C* c, uint16_t v) {
  c->y = v & kMask<W>;
  set_nz<W>(c, v);
}
template <bool W>
I816_INLINE void compare(C* c, uint16_t reg, uint16_t v) {
  uint32_t r = (uint32_t)(reg & kMask<W>) - (v & kMask<W>);
  c->flag_c = (reg & kMask<W>) >= (v & kMask<W>);
  set_nz<W>(c, r);
}
template <bool W>
I816_INLINE void op_cmp(C* c, uint16_t v) {
  compare<W>(c, c->a, v);
}
template <bool W>
I816_INLINE void op_cpx(C* c, uint16_t v) {
  compare<W>(c, c->x, v);
}
template <bool W>
I816_INLINE void op_cpy(C* c, uint16_t v) {
  compare<W>(c, c->y, v);
}
template <bool W>
I816_INLINE void op_bit(C* c, uint16_t v) {
  c->flag_z = (c->a & v & kMask<W>) == 0;
  c->flag_n = (v & kSign<W>) != 0;
  c->flag_v = (v & (kSign<W> >> 1)) != 0;
}

template <bool W>
I816_INLINE void adc_binary(C* c, uint16_t m) {
  const uint32_t a = c->a & kMask<W>;
  const uint32_t r = a + m + c->flag_c;
  c->flag_c = r > kMask<W>;
  c->flag_v = ((~(a ^ m) & (a ^ r)) & kSign<W>) != 0;
  set_a<W>(c, (uint16_t)r);
  set_nz<W>(c, r);
}

// Decimal ADC: digit-wise carry propagation; V is taken before the final
// high-digit adjustment.
template <bool W>
I816_INLINE void adc_decimal(C* c, uint16_t mv) {
  const int32_t a = c->a & kMask<W>, m = mv & kMask<W>;
  int32_t lo = (a & 0x0F) + (m & 0x0F) + c->flag_c;
  if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
  int32_t r = (a & 0xF0) + (m & 0xF0) + lo;
  if (W) {
    if (r >= 0xA0) r = ((r + 0x60) & 0xFF) + 0x100;
    r = (a & 0xF00) + (m & 0xF00) + r;
    if (r >= 0xA00) r = ((r + 0x600) & 0xFFF) + 0x1000;
    r = (a & 0xF000) + (m & 0xF000) + r;
  }
  c->flag_v = !((a ^ m) & kSign<W>) && ((r ^ m) & kSign<W>);
  if (W) {
    if (r > 0x9FFF) r += 0x6000;
    c->flag_c = r > 0xFFFF;
  } else {
    if (r > 0x9F) r += 0x60;
    c->flag_c = r > 0xFF;
  }
  set_a<W>(c, (uint16_t)r);
  set_nz<W>(c, (uint32_t)r);
}

// Decimal SBC: the same digit walk over the complemented operand, with
// borrows corrected downwards.
template <bool W>
I816_INLINE void sbc_decimal(C* c, uint16_t mv) {
  const int32_t a = c->a & kMask<W>, m = ~mv & kMask<W>;
  int32_t lo = (a & 0x0F) + (m & 0x0F) + c->flag_c;
  if (lo <= 0x0F) lo = (lo - 6) & (lo <= 5 ? 0x0F : 0x1F);
  int32_t r = (a & 0xF0) + (m & 0xF0) + lo;
  if (W) {
    if (r <= 0xFF) r = (r - 0x60) & (r <= 0x5F ? 0xFF : 0x1FF);
    r = (a & 0xF00) + (m & 0xF00) + r;
    if (r <= 0xFFF) r = (r - 0x600) & (r <= 0x5FF ? 0xFFF : 0x1FFF);
    r = (a & 0xF000) + (m & 0xF000) + r;
  }
  c->flag_v = !((a ^ m) & kSign<W>) && ((r ^ m) & kSign<W>);
  if (W) {
    if (r < 0x10000) r -= 0x6000;
    c->flag_c = r > 0xFFFF;
  } else {
    if (r < 0x100) r -= 0x60;
    c->flag_c = r > 0xFF;
  }
  set_a<W>(c, (uint16_t)r);
  set_nz<W>(c, (uint32_t)r);
}

template <bool W>
I816_INLINE void op_adc(C* c, uint16_t v) {
  if (c->flag_d) adc_decimal<W>(c, v);
  else adc_binary<W>(c, v & kMask<W>);
}
template <bool W>
I816_INLINE void op_sbc(C* c, uint16_t v) {
  if (c->flag_d) sbc_decimal<W>(c, v);
  else adc_binary<W>(c, (uint16_t)(~v & kMask<W>));
}

// Read-modify-write operations return the new value.
template <bool W>
I816_INLINE uint16_t op_asl(C* c, uint16_t v) {
  c->flag_c = (v & kSign<W>) != 0;
  uint16_t r = (uint16_t)(v << 1) & kMask<W>;
  set_nz<W>(c, r);
  return r;
}
template <bool W>
I816_INLINE uint16_t op_lsr(C* c, uint16_t v) {
  c->flag_c = v & 1;
  uint16_t r = (uint16_t)((v & kMask<W>) >> 1);
  set_nz<W>(c, r);
  return r;
}
template <bool W>
I816_INLINE uint16_t op_rol(C* c, uint16_t v) {
  uint16_t r = (uint16_t)((v << 1) | c->flag_c) & kMask<W>;
  c->flag_c = (v & kSign<W>) != 0;
  set_nz<W>(c, r);
  return r;
}
template <bool W>
I816_INLINE uint16_t op_ror(C* c, uint16_t v) {
  uint16_t r = (uint16_t)(((v & kMask<W>) >> 1) | (c->flag_c ? kSign<W> : 0));
  c->flag_c = v & 1;
  set_nz<W>(c, r);
  return r;
}
template <bool W>
I816_INLINE uint16_t op_inc(C* c, uint16_t v) {
  uint16_t r = (uint16_t)(v + 1) & kMask<W>;
  set_nz<W>(c, r);
  return r;
}
template <bool W>
I816_INLINE uint16_t op_dec(C* c, uint16_t v) {
  uint16_t r = (uint16_t)(v - 1) & kMask<W>;
  set_nz<W>(c, r);
  return r;
}
template <bool W>
I816_INLINE uint16_t op_tsb(C* c, uint16_t v) {
  c->flag_z = (c->a & v & kMask<W>) == 0;
  return (uint16_t)(v | c->a) & kMask<W>;
}
template <bool W>
I816_INLINE uint16_t op_trb(C* c, uint16_t v) {
  c->flag_z = (c->a & v & kMask<W>) == 0;
  return (uint16_t)(v & ~c->a) & kMask<W>;
}

// --- instruction shapes -----------------------------------------------------

// A read at the width the flag byte NARROW selects (flag_m for the
// accumulator, flag_x for the index registers): Op<W>(c, operand).
#define I816_READ_W(NARROW, OP, EA)         \
  do {                                      \
    if (c->NARROW) {                        \
      Ea e_ = EA;                           \
      OP<false>(c, i816_rd(c, e_.lo));      \
    } else {                                \
      Ea e_ = EA;                           \
      OP<true>(c, read_m<true>(s, e_));     \
    }                                       \
  } while (0)
#define I816_IMM_W(NARROW, OP)                            \
  do {                                                    \
    if (c->NARROW) OP<false>(c, read_imm<false>(s));      \
    else OP<true>(c, read_imm<true>(s));                  \
  } while (0)
#define I816_STORE_W(NARROW, VAL, EA)                     \
  do {                                                    \
    Ea e_ = EA;                                           \
    if (c->NARROW) i816_wr(c, e_.lo, (uint8_t)(VAL));     \
    else write_m<true>(s, e_, (uint16_t)(VAL));           \
  } while (0)
#define I816_READ_M(OP, EA) I816_READ_W(flag_m, OP, EA)
#define I816_IMM_M(OP) I816_IMM_W(flag_m, OP)
#define I816_READ_X(OP, EA) I816_READ_W(flag_x, OP, EA)
#define I816_IMM_X(OP) I816_IMM_W(flag_x, OP)
#define I816_STORE_M(VAL, EA) I816_STORE_W(flag_m, VAL, EA)
#define I816_STORE_X(VAL, EA) I816_STORE_W(flag_x, VAL, EA)
#define I816_RMW_M(OP, EA)                              \
  do {                                                  \
    Ea e_ = EA;                                         \
    if (c->flag_m) {                                    \
      uint8_t v_ = i816_rd(c, e_.lo);                   \
      i816_wr(c, e_.lo, (uint8_t)OP<false>(c, v_));     \
    } else {                                            \
      s.cycles += 2;                                    \
      uint16_t v_ = i816_rd16(c, e_.lo, e_.hi);         \
      wr16_rmw(c, e_, OP<true>(c, v_));                 \
    }                                                   \
  } while (0)
#define I816_RMW_A(OP)                                          \
  do {                                                          \
    if (c->flag_m) set_a<false>(c, OP<false>(c, c->a & 0xFF));  \
    else c->a = OP<true>(c, c->a);                              \
  } while (0)

// The four memory forms of one shift, rotate, increment or decrement.
#define I816_RMW_GROUP(BASE, OP)                                          \
  case BASE + 0x06: I816_RMW_M(OP, ea_dp(s)); break;                      \
  case BASE + 0x0E: I816_RMW_M(OP, ea_abs(s)); break;                     \
  case BASE + 0x16: I816_RMW_M(OP, ea_dpi(s, c->x)); break;               \
  case BASE + 0x1E: I816_RMW_M(OP, (ea_abs_i<false>(s, c->x))); break;

// The fifteen addressing forms of one accumulator ALU instruction, which
// share their low opcode digits across ORA, AND, EOR, ADC, CMP and SBC.
#define I816_ALU_GROUP(BASE, OP)                                      \
  case BASE + 0x01: I816_READ_M(OP, ea_dpx_ind(s)); break;            \
  case BASE + 0x03: I816_READ_M(OP, ea_sr(s)); break;                 \
  case BASE + 0x05: I816_READ_M(OP, ea_dp(s)); break;                 \
  case BASE + 0x07: I816_READ_M(OP, ea_dp_long(s)); break;            \
  case BASE + 0x09: I816_IMM_M(OP); break;                            \
  case BASE + 0x0D: I816_READ_M(OP, ea_abs(s)); break;                \
  case BASE + 0x0F: I816_READ_M(OP, ea_long(s)); break;               \
  case BASE + 0x11: I816_READ_M(OP, ea_dp_ind_y<true>(s)); break;     \
  case BASE + 0x12: I816_READ_M(OP, ea_dp_ind(s)); break;             \
  case BASE + 0x13: I816_READ_M(OP, ea_sr_ind_y(s)); break;           \
  case BASE + 0x15: I816_READ_M(OP, ea_dpi(s, c->x)); break;          \
  case BASE + 0x17: I816_READ_M(OP, ea_dp_long_y(s)); break;          \
  case BASE + 0x19: I816_READ_M(OP, (ea_abs_i<true>(s, c->y))); break; \
  case BASE + 0x1D: I816_READ_M(OP, (ea_abs_i<true>(s, c->x))); break; \
  case BASE + 0x1F: I816_READ_M(OP, ea_long_x(s)); break;

template <class S>
I816_INLINE void branch(S& s, bool taken) {
  int8_t off = (int8_t)fetch8(s);
  if (taken) {
    s.pc = (uint16_t)(s.pc + off);
    s.cycles++;
  }
}

// Block move step: one byte, then repeat the instruction until A wraps.
template <class S>
I816_INLINE void block_move(S& s, int step) {
  C* c = s.c;
  const uint8_t dst = fetch8(s);
  const uint8_t src = fetch8(s);
  c->db = dst;
  uint8_t v = i816_rd(c, (uint32_t)src << 16 | c->x);
  i816_wr(c, (uint32_t)dst << 16 | c->y, v);
  c->a--;
  c->x = (uint16_t)(c->x + step);
  c->y = (uint16_t)(c->y + step);
  if (c->flag_x) {
    c->x &= 0xFF;
    c->y &= 0xFF;
  }
  if (c->a != 0xFFFF) s.pc -= 3;
}

// Transfers into an index register (x width) or into A (m width).
I816_INLINE void to_index(C* c, uint16_t* dst, uint16_t v) {
  if (c->flag_x) {
    *dst = v & 0xFF;
    set_nz<false>(c, v);
  } else {
    *dst = v;
    set_nz<true>(c, v);
  }
}
I816_INLINE void to_a(C* c, uint16_t v) {
  if (c->flag_m) {
    set_a<false>(c, v);
    set_nz<false>(c, v);
  } else {
    c->a = v;
    set_nz<true>(c, v);
  }
}
// A push at the width the flag byte `narrow` selects (flag_m or flag_x).
template <class S>
I816_INLINE void push_w(S& s, uint8_t narrow, uint16_t v) {
  if (narrow) i816_push8(s.c, (uint8_t)v);
  else {
    s.cycles++;
    i816_push16(s.c, v);
  }
}
template <class S>
I816_INLINE void pull_x(S& s, uint16_t* dst) {
  C* c = s.c;
  if (c->flag_x) {
    *dst = i816_pull8(c);
    set_nz<false>(c, *dst);
  } else {
    s.cycles++;
    *dst = i816_pull16(c);
    set_nz<true>(c, *dst);
  }
}
I816_INLINE void inc_index(C* c, uint16_t* r, int d) {
  if (c->flag_x) {
    *r = (uint16_t)((*r + d) & 0xFF);
    set_nz<false>(c, *r);
  } else {
    *r = (uint16_t)(*r + d);
    set_nz<true>(c, *r);
  }
}

// Executes one instruction whose opcode byte was fetched: s.pc addresses
// the first operand byte and s.cycles holds the base count.
template <class S>
I816_INLINE void execute(S& s, uint8_t opcode) {
  C* const c = s.c;
  switch (opcode) {
    I816_ALU_GROUP(0x00, op_ora)
    I816_ALU_GROUP(0x20, op_and)
    I816_ALU_GROUP(0x40, op_eor)
    I816_ALU_GROUP(0x60, op_adc)
    I816_ALU_GROUP(0xC0, op_cmp)
    I816_ALU_GROUP(0xE0, op_sbc)

    // LDA group; 0x89 is BIT #, so STA has its own list below.
    case 0xA1: I816_READ_M(op_lda, ea_dpx_ind(s)); break;
    case 0xA3: I816_READ_M(op_lda, ea_sr(s)); break;
    case 0xA5: I816_READ_M(op_lda, ea_dp(s)); break;
    case 0xA7: I816_READ_M(op_lda, ea_dp_long(s)); break;
    case 0xA9: I816_IMM_M(op_lda); break;
    case 0xAD: I816_READ_M(op_lda, ea_abs(s)); break;
    case 0xAF: I816_READ_M(op_lda, ea_long(s)); break;
    case 0xB1: I816_READ_M(op_lda, ea_dp_ind_y<true>(s)); break;
    case 0xB2: I816_READ_M(op_lda, ea_dp_ind(s)); break;
    case 0xB3: I816_READ_M(op_lda, ea_sr_ind_y(s)); break;
    case 0xB5: I816_READ_M(op_lda, ea_dpi(s, c->x)); break;
    case 0xB7: I816_READ_M(op_lda, ea_dp_long_y(s)); break;
    case 0xB9: I816_READ_M(op_lda, (ea_abs_i<true>(s, c->y))); break;
    case 0xBD: I816_READ_M(op_lda, (ea_abs_i<true>(s, c->x))); break;
    case 0xBF: I816_READ_M(op_lda, ea_long_x(s)); break;

    case 0x81: I816_STORE_M(c->a, ea_dpx_ind(s)); break;
    case 0x83: I816_STORE_M(c->a, ea_sr(s)); break;
    case 0x85: I816_STORE_M(c->a, ea_dp(s)); break;
    case 0x87: I816_STORE_M(c->a, ea_dp_long(s)); break;
    case 0x8D: I816_STORE_M(c->a, ea_abs(s)); break;
    case 0x8F: I816_STORE_M(c->a, ea_long(s)); break;
    case 0x91: I816_STORE_M(c->a, ea_dp_ind_y<false>(s)); break;
    case 0x92: I816_STORE_M(c->a, ea_dp_ind(s)); break;
    case 0x93: I816_STORE_M(c->a, ea_sr_ind_y(s)); break;
    case 0x95: I816_STORE_M(c->a, ea_dpi(s, c->x)); break;
    case 0x97: I816_STORE_M(c->a, ea_dp_long_y(s)); break;
    case 0x99: I816_STORE_M(c->a, (ea_abs_i<false>(s, c->y))); break;
    case 0x9D: I816_STORE_M(c->a, (ea_abs_i<false>(s, c->x))); break;
    case 0x9F: I816_STORE_M(c->a, ea_long_x(s)); break;

    case 0x64: I816_STORE_M(0, ea_dp(s)); break;
    case 0x74: I816_STORE_M(0, ea_dpi(s, c->x)); break;
    case 0x9C: I816_STORE_M(0, ea_abs(s)); break;
    case 0x9E: I816_STORE_M(0, (ea_abs_i<false>(s, c->x))); break;

    case 0x86: I816_STORE_X(c->x, ea_dp(s)); break;
    case 0x96: I816_STORE_X(c->x, ea_dpi(s, c->y)); break;
    case 0x8E: I816_STORE_X(c->x, ea_abs(s)); break;
    case 0x84: I816_STORE_X(c->y, ea_dp(s)); break;
    case 0x94: I816_STORE_X(c->y, ea_dpi(s, c->x)); break;
    case 0x8C: I816_STORE_X(c->y, ea_abs(s)); break;

    case 0xA2: I816_IMM_X(op_ldx); break;
    case 0xA6: I816_READ_X(op_ldx, ea_dp(s)); break;
    case 0xB6: I816_READ_X(op_ldx, ea_dpi(s, c->y)); break;
    case 0xAE: I816_READ_X(op_ldx, ea_abs(s)); break;
    case 0xBE: I816_READ_X(op_ldx, (ea_abs_i<true>(s, c->y))); break;
    case 0xA0: I816_IMM_X(op_ldy); break;
    case 0xA4: I816_READ_X(op_ldy, ea_dp(s)); break;
    case 0xB4: I816_READ_X(op_ldy, ea_dpi(s, c->x)); break;
    case 0xAC: I816_READ_X(op_ldy, ea_abs(s)); break;
    case 0xBC: I816_READ_X(op_ldy, (ea_abs_i<true>(s, c->x))); break;

    case 0xE0: I816_IMM_X(op_cpx); break;
    case 0xE4: I816_READ_X(op_cpx, ea_dp(s)); break;
    case 0xEC: I816_READ_X(op_cpx, ea_abs(s)); break;
    case 0xC0: I816_IMM_X(op_cpy); break;
    case 0xC4: I816_READ_X(op_cpy, ea_dp(s)); break;
    case 0xCC: I816_READ_X(op_cpy, ea_abs(s)); break;

    case 0x24: I816_READ_M(op_bit, ea_dp(s)); break;
    case 0x2C: I816_READ_M(op_bit, ea_abs(s)); break;
    case 0x34: I816_READ_M(op_bit, ea_dpi(s, c->x)); break;
    case 0x3C: I816_READ_M(op_bit, (ea_abs_i<true>(s, c->x))); break;
    case 0x89:  // BIT #: only Z; the 16-bit operand is an operand fetch
      if (c->flag_m) {
        c->flag_z = (c->a & fetch8(s) & 0xFF) == 0;
      } else {
        s.cycles++;
        c->flag_z = (c->a & fetch16(s)) == 0;
      }
      break;

    case 0x04: I816_RMW_M(op_tsb, ea_dp(s)); break;
    case 0x0C: I816_RMW_M(op_tsb, ea_abs(s)); break;
    case 0x14: I816_RMW_M(op_trb, ea_dp(s)); break;
    case 0x1C: I816_RMW_M(op_trb, ea_abs(s)); break;

    I816_RMW_GROUP(0x00, op_asl)
    I816_RMW_GROUP(0x20, op_rol)
    I816_RMW_GROUP(0x40, op_lsr)
    I816_RMW_GROUP(0x60, op_ror)
    I816_RMW_GROUP(0xE0, op_inc)
    I816_RMW_GROUP(0xC0, op_dec)
    case 0x0A: I816_RMW_A(op_asl); break;
    case 0x2A: I816_RMW_A(op_rol); break;
    case 0x4A: I816_RMW_A(op_lsr); break;
    case 0x6A: I816_RMW_A(op_ror); break;
    case 0x1A: I816_RMW_A(op_inc); break;
    case 0x3A: I816_RMW_A(op_dec); break;

    case 0xE8: inc_index(c, &c->x, 1); break;
    case 0xC8: inc_index(c, &c->y, 1); break;
    case 0xCA: inc_index(c, &c->x, -1); break;
    case 0x88: inc_index(c, &c->y, -1); break;

    // Branches and jumps.
    case 0x10: branch(s, !c->flag_n); break;
    case 0x30: branch(s, c->flag_n); break;
    case 0x50: branch(s, !c->flag_v); break;
    case 0x70: branch(s, c->flag_v); break;
    case 0x90: branch(s, !c->flag_c); break;
    case 0xB0: branch(s, c->flag_c); break;
    case 0xD0: branch(s, !c->flag_z); break;
    case 0xF0: branch(s, c->flag_z); break;
    case 0x80: {
      int8_t off = (int8_t)fetch8(s);
      s.pc = (uint16_t)(s.pc + off);
      break;
    }
    case 0x82: {
      uint16_t off = fetch16(s);
      s.pc = (uint16_t)(s.pc + off);
      break;
    }
    case 0x4C: s.pc = fetch16(s); break;
    case 0x5C: {
      uint32_t t = fetch24(s);
      s.pc = (uint16_t)t;
      c->pb = (uint8_t)(t >> 16);
      break;
    }
    case 0x6C: s.pc = ptr16_bank0(c, fetch16(s)); break;
    case 0x7C: {
      uint16_t at = (uint16_t)(fetch16(s) + c->x);
      uint32_t bank = (uint32_t)c->pb << 16;
      s.pc = i816_rd16(c, bank | at, bank | (uint16_t)(at + 1));
      break;
    }
    case 0xDC: {
      uint32_t t = long_ptr_bank0(c, fetch16(s));
      s.pc = (uint16_t)t;
      c->pb = (uint8_t)(t >> 16);
      break;
    }
    case 0x20: {
      uint16_t t = fetch16(s);
      i816_push16(c, (uint16_t)(s.pc - 1));
      s.pc = t;
      break;
    }
    case 0xFC: {
      uint16_t at = (uint16_t)(fetch16(s) + c->x);
      uint32_t bank = (uint32_t)c->pb << 16;
      uint16_t t = i816_rd16(c, bank | at, bank | (uint16_t)(at + 1));
      i816_push16(c, (uint16_t)(s.pc - 1));
      s.pc = t;
      break;
    }
    case 0x22: {
      uint32_t t = fetch24(s);
      i816_push8(c, c->pb);
      i816_push16(c, (uint16_t)(s.pc - 1));
      s.pc = (uint16_t)t;
      c->pb = (uint8_t)(t >> 16);
      break;
    }
    case 0x60: s.pc = (uint16_t)(i816_pull16(c) + 1); break;
    case 0x6B: {
      uint16_t t = i816_pull16(c);
      c->pb = i816_pull8(c);
      s.pc = (uint16_t)(t + 1);
      break;
    }

    // Interrupt-type instructions. BRK in emulation mode pushes the same
    // four-byte frame as every other entry, so RTI's four pulls match it.
    case 0x00:
      i816_state_out(s);
      i816_brk_report(c);
      fetch8(s);
      i816_state_out(s);
      if (c->flag_e) i816_enter_interrupt(c, 0xFFFE, (uint8_t)(i816_pack_p(c) | 0x10));
      else i816_enter_interrupt(c, 0xFFE6, i816_pack_p(c));
      i816_state_in(s);
      break;
    case 0x02:
      fetch8(s);
      s.cycles++;
      i816_state_out(s);
      i816_enter_interrupt(c, 0xFFE4, i816_pack_p(c));
      i816_state_in(s);
      break;
    case 0x40: {
      i816_unpack_p(c, i816_pull8(c));
      s.cycles++;
      if (c->flag_e) {
        c->flag_m = c->flag_x = 1;
        c->x &= 0xFF;
        c->y &= 0xFF;
      } else if (c->flag_x) {
        c->x &= 0xFF;
        c->y &= 0xFF;
      }
      s.pc = i816_pull16(c);
      c->pb = i816_pull8(c);
      break;
    }

    // Status register.
    case 0xC2: {
      uint8_t n = fetch8(s);
      i816_apply_p(c, (uint8_t)(i816_pack_p(c) & ~n));
      break;
    }
    case 0xE2: {
      uint8_t n = fetch8(s);
      i816_apply_p(c, (uint8_t)(i816_pack_p(c) | n));
      break;
    }
    case 0x28: i816_apply_p(c, i816_pull8(c)); break;
    case 0x08: i816_push8(c, i816_pack_p(c)); break;
    case 0xFB: {
      uint8_t t = c->flag_c;
      c->flag_c = c->flag_e;
      c->flag_e = t;
      if (c->flag_e) {
        c->flag_m = c->flag_x = 1;
        c->sp = (uint16_t)(0x0100 | (c->sp & 0xFF));
        c->x &= 0xFF;
        c->y &= 0xFF;
      }
      break;
    }
    case 0x18: c->flag_c = 0; break;
    case 0x38: c->flag_c = 1; break;
    case 0x58: c->flag_i = 0; break;
    case 0x78: c->flag_i = 1; break;
    case 0xB8: c->flag_v = 0; break;
    case 0xD8: c->flag_d = 0; break;
    case 0xF8: c->flag_d = 1; break;

    // Transfers.
    case 0xAA: to_index(c, &c->x, c->a); break;
    case 0xA8: to_index(c, &c->y, c->a); break;
    case 0xBA: to_index(c, &c->x, c->sp); break;
    case 0x9B: to_index(c, &c->y, c->x); break;
    case 0xBB: to_index(c, &c->x, c->y); break;
    case 0x8A: to_a(c, c->x); break;
    case 0x98: to_a(c, c->y); break;
    case 0x1B: c->sp = c->a; break;  // all 16 bits, also in emulation mode
    case 0x9A: c->sp = c->x; break;
    case 0x3B:
      c->a = c->sp;
      set_nz<true>(c, c->a);
      break;
    case 0x5B:
      c->dp = c->a;
      set_nz<true>(c, c->dp);
      break;
    case 0x7B:
      c->a = c->dp;
      set_nz<true>(c, c->a);
      break;
    case 0xEB:
      c->a = (uint16_t)(c->a << 8 | c->a >> 8);
      set_nz<false>(c, c->a);
      break;

    // Pushes and pulls.
    case 0x48: push_w(s, c->flag_m, c->a); break;
    case 0xDA: push_w(s, c->flag_x, c->x); break;
    case 0x5A: push_w(s, c->flag_x, c->y); break;
    case 0x8B: i816_push8(c, c->db); break;
    case 0x4B: i816_push8(c, c->pb); break;
    case 0x0B: i816_push16(c, c->dp); break;
    case 0x68:
      if (c->flag_m) {
        uint8_t v = i816_pull8(c);
        set_a<false>(c, v);
        set_nz<false>(c, v);
      } else {
        s.cycles++;
        c->a = i816_pull16(c);
        set_nz<true>(c, c->a);
      }
      break;
    case 0xFA: pull_x(s, &c->x); break;
    case 0x7A: pull_x(s, &c->y); break;
    case 0xAB:
      c->db = i816_pull8(c);
      set_nz<false>(c, c->db);
      break;
    case 0x2B:
      c->dp = i816_pull16(c);
      set_nz<true>(c, c->dp);
      break;
    case 0xF4: i816_push16(c, fetch16(s)); break;
    case 0xD4: {
      uint8_t off = fetch8(s);
      dp_penalty(s);
      i816_push16(c, ptr16_bank0(c, (uint16_t)(c->dp + off)));
      break;
    }
    case 0x62: {
      uint16_t off = fetch16(s);
      i816_push16(c, (uint16_t)(s.pc + off));
      break;
    }

    // Block moves: operand bytes are destination bank, then source bank.
    case 0x54: block_move(s, 1); break;
    case 0x44: block_move(s, -1); break;

    case 0xCB: c->waiting = 1; break;
    case 0xDB: c->stopped = 1; break;
    case 0x42: fetch8(s); break;
    case 0xEA: break;
  }
}

#undef I816_READ_W
#undef I816_IMM_W
#undef I816_STORE_W
#undef I816_READ_M
#undef I816_IMM_M
#undef I816_READ_X
#undef I816_IMM_X
#undef I816_STORE_M
#undef I816_STORE_X
#undef I816_RMW_M
#undef I816_RMW_A
#undef I816_ALU_GROUP
#undef I816_RMW_GROUP

}  // namespace i816x
