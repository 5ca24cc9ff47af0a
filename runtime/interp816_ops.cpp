// The 65816 instruction executor: operand fetch, addressing modes with their
// wrap rules, the operations at 8 and 16 bits, the 256-way dispatch and the
// step that drives it.
#include <cstddef>
#include <cstring>

#include "runtime/interp816.h"
#include "runtime/interp816_internal.h"

static_assert(offsetof(Interp816, stopped) == offsetof(Interp816, irq_pending) + 3,
              "the step tests the four request and halt bytes with one load");

namespace {

using C = Interp816;

// Effective address of a data operand: lo is the low byte's address, hi the
// high byte's for a 16-bit access (not always lo + 1 within a bank).
struct Ea {
  uint32_t lo, hi;
};

constexpr uint32_t kMask24 = 0xFFFFFF;

I816_INLINE uint32_t pc24(const C* c) { return (uint32_t)c->pb << 16 | c->pc; }
I816_INLINE uint8_t fetch8(C* c) {
  uint8_t v = i816_rd(c, pc24(c));
  c->pc++;
  return v;
}
I816_INLINE uint16_t fetch16(C* c) {
  uint16_t l = fetch8(c);
  return (uint16_t)(l | fetch8(c) << 8);
}
I816_INLINE uint32_t fetch24(C* c) {
  uint32_t l = fetch16(c);
  return l | (uint32_t)fetch8(c) << 16;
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

I816_INLINE void dp_penalty(C* c) {
  if (c->dp & 0xFF) c->cycles++;
}

// Data in a bank: the high byte's address may run into the next bank.
I816_INLINE Ea linear(uint32_t lo) { return {lo & kMask24, (lo + 1) & kMask24}; }
// Bank 0 with 16-bit wrap for both bytes.
I816_INLINE Ea bank0(uint32_t off) { return {off & 0xFFFF, (off + 1) & 0xFFFF}; }

// --- addressing modes ----------------------------------------------------

I816_INLINE Ea ea_imm(C* c) { return {pc24(c), (uint32_t)c->pb << 16 | (uint16_t)(c->pc + 1)}; }
I816_INLINE Ea ea_dp(C* c) {
  uint8_t off = fetch8(c);
  dp_penalty(c);
  return bank0((uint32_t)c->dp + off);
}
I816_INLINE Ea ea_dpi(C* c, uint16_t idx) {
  uint8_t off = fetch8(c);
  dp_penalty(c);
  return bank0((uint32_t)c->dp + off + idx);
}
I816_INLINE Ea ea_dp_ind(C* c) {  // (dp)
  uint8_t off = fetch8(c);
  dp_penalty(c);
  uint16_t p = ptr16_bank0(c, (uint16_t)(c->dp + off));
  return linear((uint32_t)c->db << 16 | p);
}
I816_INLINE Ea ea_dpx_ind(C* c) {  // (dp,X)
  uint8_t off = fetch8(c);
  dp_penalty(c);
  uint16_t p = ptr16_bank0(c, (uint16_t)(c->dp + off + c->x));
  return linear((uint32_t)c->db << 16 | p);
}
// Read instructions pay one cycle for a 16-bit index or a page crossing.
I816_INLINE void index_penalty(C* c, uint32_t base, uint16_t idx) {
  if (!c->flag_x || ((base + idx) >> 8) != (base >> 8)) c->cycles++;
}
template <bool Read>
I816_INLINE Ea ea_dp_ind_y(C* c) {  // (dp),Y
  uint8_t off = fetch8(c);
  dp_penalty(c);
  uint16_t p = ptr16_bank0(c, (uint16_t)(c->dp + off));
  if (Read) index_penalty(c, p, c->y);
  return linear(((uint32_t)c->db << 16 | p) + c->y);
}
I816_INLINE uint32_t long_ptr_bank0(C* c, uint16_t at) {
  uint16_t p = ptr16_bank0(c, at);
  return (uint32_t)i816_rd(c, (uint16_t)(at + 2)) << 16 | p;
}
I816_INLINE Ea ea_dp_long(C* c) {  // [dp]
  uint8_t off = fetch8(c);
  dp_penalty(c);
  return linear(long_ptr_bank0(c, (uint16_t)(c->dp + off)));
}
I816_INLINE Ea ea_dp_long_y(C* c) {  // [dp],Y
  uint8_t off = fetch8(c);
  dp_penalty(c);
  return linear(long_ptr_bank0(c, (uint16_t)(c->dp + off)) + c->y);
}
I816_INLINE Ea ea_abs(C* c) { return linear((uint32_t)c->db << 16 | fetch16(c)); }
template <bool Read>
I816_INLINE Ea ea_abs_i(C* c, uint16_t idx) {
  uint16_t op = fetch16(c);
  if (Read) index_penalty(c, op, idx);
  return linear(((uint32_t)c->db << 16 | op) + idx);
}
I816_INLINE Ea ea_long(C* c) { return linear(fetch24(c)); }
I816_INLINE Ea ea_long_x(C* c) { return linear(fetch24(c) + c->x); }
I816_INLINE Ea ea_sr(C* c) { return bank0((uint32_t)c->sp + fetch8(c)); }
I816_INLINE Ea ea_sr_ind_y(C* c) {
  uint16_t p = ptr16_bank0(c, (uint16_t)(c->sp + fetch8(c)));
  return linear(((uint32_t)c->db << 16 | p) + c->y);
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
template <bool W>
I816_INLINE uint16_t read_m(C* c, Ea e) {
  if (W) {
    c->cycles++;
    return i816_rd16(c, e.lo, e.hi);
  }
  return i816_rd(c, e.lo);
}
// 16-bit immediates go through the word hook; 8-bit ones are plain fetches.
template <bool W>
I816_INLINE uint16_t read_imm(C* c) {
  if (W) {
    Ea e = ea_imm(c);
    c->pc += 2;
    c->cycles++;
    return i816_rd16(c, e.lo, e.hi);
  }
  return fetch8(c);
}
template <bool W>
I816_INLINE void write_m(C* c, Ea e, uint16_t v) {
  if (W) {
    c->cycles++;
    wr16(c, e, v);
  } else {
    i816_wr(c, e.lo, (uint8_t)v);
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

// Accumulator-width read: Op<W>(c, operand) on the value at the address.
#define READ_M(OP, EA)                     \
  do {                                     \
    if (c->flag_m) {                       \
      Ea e_ = EA;                          \
      OP<false>(c, i816_rd(c, e_.lo));     \
    } else {                               \
      Ea e_ = EA;                          \
      OP<true>(c, read_m<true>(c, e_));    \
    }                                      \
  } while (0)
#define IMM_M(OP)                                        \
  do {                                                   \
    if (c->flag_m) OP<false>(c, read_imm<false>(c));     \
    else OP<true>(c, read_imm<true>(c));                 \
  } while (0)
#define READ_X(OP, EA)                     \
  do {                                     \
    if (c->flag_x) {                       \
      Ea e_ = EA;                          \
      OP<false>(c, i816_rd(c, e_.lo));     \
    } else {                               \
      Ea e_ = EA;                          \
      OP<true>(c, read_m<true>(c, e_));    \
    }                                      \
  } while (0)
#define IMM_X(OP)                                        \
  do {                                                   \
    if (c->flag_x) OP<false>(c, read_imm<false>(c));     \
    else OP<true>(c, read_imm<true>(c));                 \
  } while (0)
#define STORE_M(VAL, EA)                    \
  do {                                      \
    Ea e_ = EA;                             \
    if (c->flag_m) i816_wr(c, e_.lo, (uint8_t)(VAL)); \
    else write_m<true>(c, e_, (uint16_t)(VAL));       \
  } while (0)
#define STORE_X(VAL, EA)                    \
  do {                                      \
    Ea e_ = EA;                             \
    if (c->flag_x) i816_wr(c, e_.lo, (uint8_t)(VAL)); \
    else write_m<true>(c, e_, (uint16_t)(VAL));       \
  } while (0)
#define RMW_M(OP, EA)                                   \
  do {                                                  \
    Ea e_ = EA;                                         \
    if (c->flag_m) {                                    \
      uint8_t v_ = i816_rd(c, e_.lo);                   \
      i816_wr(c, e_.lo, (uint8_t)OP<false>(c, v_));     \
    } else {                                            \
      c->cycles += 2;                                   \
      uint16_t v_ = i816_rd16(c, e_.lo, e_.hi);         \
      wr16_rmw(c, e_, OP<true>(c, v_));                 \
    }                                                   \
  } while (0)
#define RMW_A(OP)                                               \
  do {                                                          \
    if (c->flag_m) set_a<false>(c, OP<false>(c, c->a & 0xFF));  \
    else c->a = OP<true>(c, c->a);                              \
  } while (0)

// The fifteen addressing forms of one accumulator ALU instruction, which
// share their low opcode digits across ORA, AND, EOR, ADC, CMP and SBC.
#define ALU_GROUP(BASE, OP)                                          \
  case BASE + 0x01: READ_M(OP, ea_dpx_ind(c)); break;                \
  case BASE + 0x03: READ_M(OP, ea_sr(c)); break;                     \
  case BASE + 0x05: READ_M(OP, ea_dp(c)); break;                     \
  case BASE + 0x07: READ_M(OP, ea_dp_long(c)); break;                \
  case BASE + 0x09: IMM_M(OP); break;                                \
  case BASE + 0x0D: READ_M(OP, ea_abs(c)); break;                    \
  case BASE + 0x0F: READ_M(OP, ea_long(c)); break;                   \
  case BASE + 0x11: READ_M(OP, ea_dp_ind_y<true>(c)); break;         \
  case BASE + 0x12: READ_M(OP, ea_dp_ind(c)); break;                 \
  case BASE + 0x13: READ_M(OP, ea_sr_ind_y(c)); break;               \
  case BASE + 0x15: READ_M(OP, ea_dpi(c, c->x)); break;              \
  case BASE + 0x17: READ_M(OP, ea_dp_long_y(c)); break;              \
  case BASE + 0x19: READ_M(OP, (ea_abs_i<true>(c, c->y))); break;    \
  case BASE + 0x1D: READ_M(OP, (ea_abs_i<true>(c, c->x))); break;    \
  case BASE + 0x1F: READ_M(OP, ea_long_x(c)); break;

I816_INLINE void branch(C* c, bool taken) {
  int8_t off = (int8_t)fetch8(c);
  if (taken) {
    c->pc = (uint16_t)(c->pc + off);
    c->cycles++;
  }
}

// Block move step: one byte, then repeat the instruction until A wraps.
I816_INLINE void block_move(C* c, int step) {
  const uint8_t dst = fetch8(c);
  const uint8_t src = fetch8(c);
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
  if (c->a != 0xFFFF) c->pc -= 3;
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
I816_INLINE void push_m(C* c, uint16_t v) {
  if (c->flag_m) i816_push8(c, (uint8_t)v);
  else {
    c->cycles++;
    i816_push16(c, v);
  }
}
I816_INLINE void push_x(C* c, uint16_t v) {
  if (c->flag_x) i816_push8(c, (uint8_t)v);
  else {
    c->cycles++;
    i816_push16(c, v);
  }
}
I816_INLINE void pull_x(C* c, uint16_t* dst) {
  if (c->flag_x) {
    *dst = i816_pull8(c);
    set_nz<false>(c, *dst);
  } else {
    c->cycles++;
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

}  // namespace

namespace {

I816_INLINE void execute(C* c, uint8_t opcode) {
  switch (opcode) {
    ALU_GROUP(0x00, op_ora)
    ALU_GROUP(0x20, op_and)
    ALU_GROUP(0x40, op_eor)
    ALU_GROUP(0x60, op_adc)
    ALU_GROUP(0xC0, op_cmp)
    ALU_GROUP(0xE0, op_sbc)

    // LDA group; 0x89 is BIT #, so STA has its own list below.
    case 0xA1: READ_M(op_lda, ea_dpx_ind(c)); break;
    case 0xA3: READ_M(op_lda, ea_sr(c)); break;
    case 0xA5: READ_M(op_lda, ea_dp(c)); break;
    case 0xA7: READ_M(op_lda, ea_dp_long(c)); break;
    case 0xA9: IMM_M(op_lda); break;
    case 0xAD: READ_M(op_lda, ea_abs(c)); break;
    case 0xAF: READ_M(op_lda, ea_long(c)); break;
    case 0xB1: READ_M(op_lda, ea_dp_ind_y<true>(c)); break;
    case 0xB2: READ_M(op_lda, ea_dp_ind(c)); break;
    case 0xB3: READ_M(op_lda, ea_sr_ind_y(c)); break;
    case 0xB5: READ_M(op_lda, ea_dpi(c, c->x)); break;
    case 0xB7: READ_M(op_lda, ea_dp_long_y(c)); break;
    case 0xB9: READ_M(op_lda, (ea_abs_i<true>(c, c->y))); break;
    case 0xBD: READ_M(op_lda, (ea_abs_i<true>(c, c->x))); break;
    case 0xBF: READ_M(op_lda, ea_long_x(c)); break;

    case 0x81: STORE_M(c->a, ea_dpx_ind(c)); break;
    case 0x83: STORE_M(c->a, ea_sr(c)); break;
    case 0x85: STORE_M(c->a, ea_dp(c)); break;
    case 0x87: STORE_M(c->a, ea_dp_long(c)); break;
    case 0x8D: STORE_M(c->a, ea_abs(c)); break;
    case 0x8F: STORE_M(c->a, ea_long(c)); break;
    case 0x91: STORE_M(c->a, ea_dp_ind_y<false>(c)); break;
    case 0x92: STORE_M(c->a, ea_dp_ind(c)); break;
    case 0x93: STORE_M(c->a, ea_sr_ind_y(c)); break;
    case 0x95: STORE_M(c->a, ea_dpi(c, c->x)); break;
    case 0x97: STORE_M(c->a, ea_dp_long_y(c)); break;
    case 0x99: STORE_M(c->a, (ea_abs_i<false>(c, c->y))); break;
    case 0x9D: STORE_M(c->a, (ea_abs_i<false>(c, c->x))); break;
    case 0x9F: STORE_M(c->a, ea_long_x(c)); break;

    case 0x64: STORE_M(0, ea_dp(c)); break;
    case 0x74: STORE_M(0, ea_dpi(c, c->x)); break;
    case 0x9C: STORE_M(0, ea_abs(c)); break;
    case 0x9E: STORE_M(0, (ea_abs_i<false>(c, c->x))); break;

    case 0x86: STORE_X(c->x, ea_dp(c)); break;
    case 0x96: STORE_X(c->x, ea_dpi(c, c->y)); break;
    case 0x8E: STORE_X(c->x, ea_abs(c)); break;
    case 0x84: STORE_X(c->y, ea_dp(c)); break;
    case 0x94: STORE_X(c->y, ea_dpi(c, c->x)); break;
    case 0x8C: STORE_X(c->y, ea_abs(c)); break;

    case 0xA2: IMM_X(op_ldx); break;
    case 0xA6: READ_X(op_ldx, ea_dp(c)); break;
    case 0xB6: READ_X(op_ldx, ea_dpi(c, c->y)); break;
    case 0xAE: READ_X(op_ldx, ea_abs(c)); break;
    case 0xBE: READ_X(op_ldx, (ea_abs_i<true>(c, c->y))); break;
    case 0xA0: IMM_X(op_ldy); break;
    case 0xA4: READ_X(op_ldy, ea_dp(c)); break;
    case 0xB4: READ_X(op_ldy, ea_dpi(c, c->x)); break;
    case 0xAC: READ_X(op_ldy, ea_abs(c)); break;
    case 0xBC: READ_X(op_ldy, (ea_abs_i<true>(c, c->x))); break;

    case 0xE0: IMM_X(op_cpx); break;
    case 0xE4: READ_X(op_cpx, ea_dp(c)); break;
    case 0xEC: READ_X(op_cpx, ea_abs(c)); break;
    case 0xC0: IMM_X(op_cpy); break;
    case 0xC4: READ_X(op_cpy, ea_dp(c)); break;
    case 0xCC: READ_X(op_cpy, ea_abs(c)); break;

    case 0x24: READ_M(op_bit, ea_dp(c)); break;
    case 0x2C: READ_M(op_bit, ea_abs(c)); break;
    case 0x34: READ_M(op_bit, ea_dpi(c, c->x)); break;
    case 0x3C: READ_M(op_bit, (ea_abs_i<true>(c, c->x))); break;
    case 0x89:  // BIT #: only Z; the 16-bit operand is two plain byte fetches
      if (c->flag_m) {
        c->flag_z = (c->a & fetch8(c) & 0xFF) == 0;
      } else {
        c->cycles++;
        c->flag_z = (c->a & fetch16(c)) == 0;
      }
      break;

    case 0x04: RMW_M(op_tsb, ea_dp(c)); break;
    case 0x0C: RMW_M(op_tsb, ea_abs(c)); break;
    case 0x14: RMW_M(op_trb, ea_dp(c)); break;
    case 0x1C: RMW_M(op_trb, ea_abs(c)); break;

    case 0x06: RMW_M(op_asl, ea_dp(c)); break;
    case 0x0E: RMW_M(op_asl, ea_abs(c)); break;
    case 0x16: RMW_M(op_asl, ea_dpi(c, c->x)); break;
    case 0x1E: RMW_M(op_asl, (ea_abs_i<false>(c, c->x))); break;
    case 0x0A: RMW_A(op_asl); break;
    case 0x26: RMW_M(op_rol, ea_dp(c)); break;
    case 0x2E: RMW_M(op_rol, ea_abs(c)); break;
    case 0x36: RMW_M(op_rol, ea_dpi(c, c->x)); break;
    case 0x3E: RMW_M(op_rol, (ea_abs_i<false>(c, c->x))); break;
    case 0x2A: RMW_A(op_rol); break;
    case 0x46: RMW_M(op_lsr, ea_dp(c)); break;
    case 0x4E: RMW_M(op_lsr, ea_abs(c)); break;
    case 0x56: RMW_M(op_lsr, ea_dpi(c, c->x)); break;
    case 0x5E: RMW_M(op_lsr, (ea_abs_i<false>(c, c->x))); break;
    case 0x4A: RMW_A(op_lsr); break;
    case 0x66: RMW_M(op_ror, ea_dp(c)); break;
    case 0x6E: RMW_M(op_ror, ea_abs(c)); break;
    case 0x76: RMW_M(op_ror, ea_dpi(c, c->x)); break;
    case 0x7E: RMW_M(op_ror, (ea_abs_i<false>(c, c->x))); break;
    case 0x6A: RMW_A(op_ror); break;
    case 0xE6: RMW_M(op_inc, ea_dp(c)); break;
    case 0xEE: RMW_M(op_inc, ea_abs(c)); break;
    case 0xF6: RMW_M(op_inc, ea_dpi(c, c->x)); break;
    case 0xFE: RMW_M(op_inc, (ea_abs_i<false>(c, c->x))); break;
    case 0x1A: RMW_A(op_inc); break;
    case 0xC6: RMW_M(op_dec, ea_dp(c)); break;
    case 0xCE: RMW_M(op_dec, ea_abs(c)); break;
    case 0xD6: RMW_M(op_dec, ea_dpi(c, c->x)); break;
    case 0xDE: RMW_M(op_dec, (ea_abs_i<false>(c, c->x))); break;
    case 0x3A: RMW_A(op_dec); break;

    case 0xE8: inc_index(c, &c->x, 1); break;
    case 0xC8: inc_index(c, &c->y, 1); break;
    case 0xCA: inc_index(c, &c->x, -1); break;
    case 0x88: inc_index(c, &c->y, -1); break;

    // Branches and jumps.
    case 0x10: branch(c, !c->flag_n); break;
    case 0x30: branch(c, c->flag_n); break;
    case 0x50: branch(c, !c->flag_v); break;
    case 0x70: branch(c, c->flag_v); break;
    case 0x90: branch(c, !c->flag_c); break;
    case 0xB0: branch(c, c->flag_c); break;
    case 0xD0: branch(c, !c->flag_z); break;
    case 0xF0: branch(c, c->flag_z); break;
    case 0x80: {
      int8_t off = (int8_t)fetch8(c);
      c->pc = (uint16_t)(c->pc + off);
      break;
    }
    case 0x82: {
      uint16_t off = fetch16(c);
      c->pc = (uint16_t)(c->pc + off);
      break;
    }
    case 0x4C: c->pc = fetch16(c); break;
    case 0x5C: {
      uint32_t t = fetch24(c);
      c->pc = (uint16_t)t;
      c->pb = (uint8_t)(t >> 16);
      break;
    }
    case 0x6C: c->pc = ptr16_bank0(c, fetch16(c)); break;
    case 0x7C: {
      uint16_t at = (uint16_t)(fetch16(c) + c->x);
      uint32_t bank = (uint32_t)c->pb << 16;
      c->pc = i816_rd16(c, bank | at, bank | (uint16_t)(at + 1));
      break;
    }
    case 0xDC: {
      uint32_t t = long_ptr_bank0(c, fetch16(c));
      c->pc = (uint16_t)t;
      c->pb = (uint8_t)(t >> 16);
      break;
    }
    case 0x20: {
      uint16_t t = fetch16(c);
      i816_push16(c, (uint16_t)(c->pc - 1));
      c->pc = t;
      break;
    }
    case 0xFC: {
      uint16_t at = (uint16_t)(fetch16(c) + c->x);
      uint32_t bank = (uint32_t)c->pb << 16;
      uint16_t t = i816_rd16(c, bank | at, bank | (uint16_t)(at + 1));
      i816_push16(c, (uint16_t)(c->pc - 1));
      c->pc = t;
      break;
    }
    case 0x22: {
      uint32_t t = fetch24(c);
      i816_push8(c, c->pb);
      i816_push16(c, (uint16_t)(c->pc - 1));
      c->pc = (uint16_t)t;
      c->pb = (uint8_t)(t >> 16);
      break;
    }
    case 0x60: c->pc = (uint16_t)(i816_pull16(c) + 1); break;
    case 0x6B: {
      uint16_t t = i816_pull16(c);
      c->pb = i816_pull8(c);
      c->pc = (uint16_t)(t + 1);
      break;
    }

    // Interrupt-type instructions. BRK in emulation mode pushes the same
    // four-byte frame as every other entry, so RTI's four pulls match it.
    case 0x00:
      i816_brk_report(c);
      fetch8(c);
      if (c->flag_e) i816_enter_interrupt(c, 0xFFFE, (uint8_t)(i816_pack_p(c) | 0x10));
      else i816_enter_interrupt(c, 0xFFE6, i816_pack_p(c));
      break;
    case 0x02:
      fetch8(c);
      c->cycles++;
      i816_enter_interrupt(c, 0xFFE4, i816_pack_p(c));
      break;
    case 0x40: {
      i816_unpack_p(c, i816_pull8(c));
      c->cycles++;
      if (c->flag_e) {
        c->flag_m = c->flag_x = 1;
        c->x &= 0xFF;
        c->y &= 0xFF;
      } else if (c->flag_x) {
        c->x &= 0xFF;
        c->y &= 0xFF;
      }
      c->pc = i816_pull16(c);
      c->pb = i816_pull8(c);
      break;
    }

    // Status register.
    case 0xC2: {
      uint8_t n = fetch8(c);
      i816_apply_p(c, (uint8_t)(i816_pack_p(c) & ~n));
      break;
    }
    case 0xE2: {
      uint8_t n = fetch8(c);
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
    case 0x48: push_m(c, c->a); break;
    case 0xDA: push_x(c, c->x); break;
    case 0x5A: push_x(c, c->y); break;
    case 0x8B: i816_push8(c, c->db); break;
    case 0x4B: i816_push8(c, c->pb); break;
    case 0x0B: i816_push16(c, c->dp); break;
    case 0x68:
      if (c->flag_m) {
        uint8_t v = i816_pull8(c);
        set_a<false>(c, v);
        set_nz<false>(c, v);
      } else {
        c->cycles++;
        c->a = i816_pull16(c);
        set_nz<true>(c, c->a);
      }
      break;
    case 0xFA: pull_x(c, &c->x); break;
    case 0x7A: pull_x(c, &c->y); break;
    case 0xAB:
      c->db = i816_pull8(c);
      set_nz<false>(c, c->db);
      break;
    case 0x2B:
      c->dp = i816_pull16(c);
      set_nz<true>(c, c->dp);
      break;
    case 0xF4: i816_push16(c, fetch16(c)); break;
    case 0xD4: {
      uint8_t off = fetch8(c);
      dp_penalty(c);
      i816_push16(c, ptr16_bank0(c, (uint16_t)(c->dp + off)));
      break;
    }
    case 0x62: {
      uint16_t off = fetch16(c);
      i816_push16(c, (uint16_t)(c->pc + off));
      break;
    }

    // Block moves: operand bytes are destination bank, then source bank.
    case 0x54: block_move(c, 1); break;
    case 0x44: block_move(c, -1); break;

    case 0xCB: c->waiting = 1; break;
    case 0xDB: c->stopped = 1; break;
    case 0x42: fetch8(c); break;
    case 0xEA: break;
  }
}

}  // namespace

void interp816_doOpcode(Interp816* c, uint8_t opcode) { execute(c, opcode); }

// The step lives beside the executor so that the common path inlines it.
int32_t interp816_runOpcode(Interp816* c) {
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
  if (s_oh_on == kI816SwitchOff) execute(c, op);
  else i816_stats_exec_timed(c, op);
  const uint32_t n = c->cycles;
  i816_stats_count(pc24, n);
  return (int32_t)n;
}
