// SPC700 interpreter: one whole instruction per call, all memory traffic
// through the APU bus so register side effects happen as the program touches them.
#include "snes/audio/spc.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/base/state_stream.h"
#include "snes/audio/apu.h"

static const uint8_t cyclesPerOpcode[256] = {
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 6, 8,   // 0x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 4, 6,   // 1x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 5, 4,   // 2x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 3, 8,   // 3x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 6, 6,   // 4x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 4, 5, 2, 2, 4, 3,   // 5x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 5, 5,   // 6x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 6,   // 7x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 2, 4, 5,   // 8x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 12, 5,  // 9x
    3, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 2, 4, 4,   // Ax
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 4,   // Bx
    3, 8, 4, 5, 4, 5, 4, 7, 2, 5, 6, 4, 5, 2, 4, 9,   // Cx
    2, 8, 4, 5, 5, 6, 6, 7, 4, 5, 5, 5, 2, 2, 6, 3,   // Dx
    2, 8, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 3,   // Ex
    2, 8, 4, 5, 4, 5, 5, 6, 3, 4, 5, 4, 2, 2, 4, 3,   // Fx
};

// Trace of the last 65,536 executed instructions, kept only under RERIRERIRU_SPC_TRACE.
namespace {
constexpr uint32_t kTraceSize = 65536;
struct SpcTraceEntry {
  uint16_t pc;
  uint8_t opcode;
};
int s_trace_on = -1;
SpcTraceEntry* s_trace_ring = nullptr;
uint32_t s_trace_next = 0;
uint32_t s_trace_count = 0;
}  // namespace

Spc* spc_init(Apu* owner) {
  Spc* spc = static_cast<Spc*>(std::calloc(1, sizeof(Spc)));
  if (spc) spc->owner = owner;
  return spc;
}

void spc_free(Spc* spc) { std::free(spc); }

// Plain RAM ($0000-$00EF, $0100-$FFBF) is served here; the register page and
// the IPL window go through the APU bus with their side effects.
static inline bool plainRam(uint16_t a) { return static_cast<uint16_t>(a - 0xF0) >= 0x10 && a < 0xFFC0; }
static inline uint8_t rd(Spc* s, uint16_t a) {
  return plainRam(a) ? s->owner->aram[a] : apu_cpuRead(s->owner, a);
}
static inline void wr(Spc* s, uint16_t a, uint8_t v) {
  if (plainRam(a)) s->owner->aram[a] = v;
  else apu_cpuWrite(s->owner, a, v);
}
static inline uint8_t fetch(Spc* s) { return rd(s, s->pc++); }
static inline uint16_t fetch16(Spc* s) {
  uint16_t lo = fetch(s);
  return static_cast<uint16_t>(lo | (fetch(s) << 8));
}
static inline uint16_t dp(Spc* s, uint8_t off) { return static_cast<uint16_t>((s->flagP ? 0x100 : 0) | off); }
static inline void nz(Spc* s, uint8_t v) {
  s->flagN = (v & 0x80) != 0;
  s->flagZ = v == 0;
}
static inline void push(Spc* s, uint8_t v) { wr(s, static_cast<uint16_t>(0x100 | s->sp--), v); }
static inline uint8_t pull(Spc* s) { return rd(s, static_cast<uint16_t>(0x100 | ++s->sp)); }
static inline void push16(Spc* s, uint16_t v) {
  push(s, v >> 8);
  push(s, v & 0xFF);
}
static inline uint16_t pull16(Spc* s) {
  uint16_t lo = pull(s);
  return static_cast<uint16_t>(lo | (pull(s) << 8));
}
// Word in the direct page: the high byte wraps within the page.
static inline uint16_t readDpWord(Spc* s, uint8_t off) {
  uint16_t lo = rd(s, dp(s, off));
  return static_cast<uint16_t>(lo | (rd(s, dp(s, static_cast<uint8_t>(off + 1))) << 8));
}

uint8_t spc_getPsw(const Spc* s) {
  return static_cast<uint8_t>(s->flagN << 7 | s->flagV << 6 | s->flagP << 5 | s->flagB << 4 | s->flagH << 3 |
                              s->flagI << 2 | s->flagZ << 1 | s->flagC);
}

void spc_setPsw(Spc* s, uint8_t p) {
  s->flagN = p & 0x80;
  s->flagV = p & 0x40;
  s->flagP = p & 0x20;
  s->flagB = p & 0x10;
  s->flagH = p & 0x08;
  s->flagI = p & 0x04;
  s->flagZ = p & 0x02;
  s->flagC = p & 0x01;
}

void spc_reset(Spc* s) {
  s->a = s->x = s->y = s->sp = 0;
  spc_setPsw(s, 0);
  uint16_t lo = rd(s, 0xFFFE);
  s->pc = static_cast<uint16_t>(lo | (rd(s, 0xFFFF) << 8));
  s->halted = false;
  s->cyclesUsed = 0;
}

static uint8_t adc8(Spc* s, uint8_t a, uint8_t b) {
  int r = a + b + s->flagC;
  s->flagV = (~(a ^ b) & (a ^ r) & 0x80) != 0;
  s->flagH = ((a & 15) + (b & 15) + s->flagC) > 15;
  s->flagC = r > 0xFF;
  nz(s, static_cast<uint8_t>(r));
  return static_cast<uint8_t>(r);
}
static inline uint8_t sbc8(Spc* s, uint8_t a, uint8_t b) { return adc8(s, a, static_cast<uint8_t>(b ^ 0xFF)); }
static inline void cmp8(Spc* s, uint8_t a, uint8_t b) {
  int r = a - b;
  s->flagC = r >= 0;
  nz(s, static_cast<uint8_t>(r));
}

void spc_adcm(Spc* s, uint16_t dst, uint16_t src) {
  uint8_t b = rd(s, src);
  uint8_t a = rd(s, dst);
  wr(s, dst, adc8(s, a, b));
}

void spc_sbcm(Spc* s, uint16_t dst, uint16_t src) {
  uint8_t b = rd(s, src);
  uint8_t a = rd(s, dst);
  wr(s, dst, sbc8(s, a, b));
}

static inline void branch(Spc* s, bool take) {
  int8_t d = static_cast<int8_t>(fetch(s));
  if (take) {
    s->pc = static_cast<uint16_t>(s->pc + d);
    s->cyclesUsed += 2;
  }
}

// Operand address of the ALU forms x4-x7 (and x8 #imm: the address of the immediate byte).
static uint16_t aluAddress(Spc* s, uint8_t op) {
  bool odd = op & 0x10;
  switch (op & 0x0F) {
    case 0x04:
      return odd ? dp(s, static_cast<uint8_t>(fetch(s) + s->x)) : dp(s, fetch(s));
    case 0x05: {
      uint16_t a = fetch16(s);
      return odd ? static_cast<uint16_t>(a + s->x) : a;
    }
    case 0x06:
      if (odd) return static_cast<uint16_t>(fetch16(s) + s->y);
      return dp(s, s->x);
    case 0x07: {
      uint8_t off = fetch(s);
      if (odd) return static_cast<uint16_t>(readDpWord(s, off) + s->y);
      return readDpWord(s, static_cast<uint8_t>(off + s->x));
    }
    default:  // 0x08 with an even row: #imm
      return s->pc++;
  }
}

static uint8_t aluOp(Spc* s, int kind, uint8_t a, uint8_t b) {
  switch (kind) {
    case 0: a |= b; nz(s, a); return a;
    case 1: a &= b; nz(s, a); return a;
    case 2: a ^= b; nz(s, a); return a;
    case 3: cmp8(s, a, b); return a;
    case 4: return adc8(s, a, b);
    default: return sbc8(s, a, b);
  }
}

// Memory-to-memory form: read source, then destination, write the result (CMP writes nothing).
static void aluMem(Spc* s, int kind, uint16_t dst, uint16_t src) {
  uint8_t b = rd(s, src);
  uint8_t a = rd(s, dst);
  uint8_t r = aluOp(s, kind, a, b);
  if (kind != 3) wr(s, dst, r);
}

static uint8_t shiftOp(Spc* s, int kind, uint8_t v) {
  switch (kind) {
    case 0: s->flagC = v & 0x80; v = static_cast<uint8_t>(v << 1); break;                       // ASL
    case 1: { bool c = s->flagC; s->flagC = v & 0x80; v = static_cast<uint8_t>(v << 1 | c); break; }  // ROL
    case 2: s->flagC = v & 1; v >>= 1; break;                                                   // LSR
    case 3: { bool c = s->flagC; s->flagC = v & 1; v = static_cast<uint8_t>(v >> 1 | c << 7); break; }  // ROR
    case 4: v--; break;                                                                         // DEC
    default: v++; break;                                                                        // INC
  }
  nz(s, v);
  return v;
}

static inline void storeWithDummy(Spc* s, uint16_t addr, uint8_t v) {
  (void)rd(s, addr);
  wr(s, addr, v);
}

static void setYA(Spc* s, uint16_t v) {
  s->a = v & 0xFF;
  s->y = v >> 8;
  s->flagN = v & 0x8000;
  s->flagZ = v == 0;
}

static void traceHalt(uint16_t pc, uint8_t op) {
  if (s_trace_on != 1) return;
  std::fprintf(stderr, "[spc] HALT at pc=%04x opcode=%02x (%s) after %u traced insns\n", pc, op,
               op == 0xEF ? "SLEEP" : op == 0xFF ? "STOP" : "other", s_trace_count);
  uint32_t first = (s_trace_next - s_trace_count) & (kTraceSize - 1);
  for (uint32_t i = 0; i < s_trace_count; i++) {
    const SpcTraceEntry& e = s_trace_ring[(first + i) & (kTraceSize - 1)];
    std::fprintf(stderr, "[spc] %04x: %02x\n", e.pc, e.opcode);
  }
  s_trace_count = 0;
}

int spc_runOpcode(Spc* s) {
  if (s->halted) return 1;
  uint16_t at = s->pc;
  uint8_t op = fetch(s);
  if (s_trace_on != 0) {
    if (s_trace_on < 0) {
      s_trace_on = std::getenv("RERIRERIRU_SPC_TRACE") ? 1 : 0;
      if (s_trace_on) {
        s_trace_ring = static_cast<SpcTraceEntry*>(std::calloc(kTraceSize, sizeof(SpcTraceEntry)));
        if (!s_trace_ring) s_trace_on = 0;
      }
    }
    if (s_trace_on == 1) {
      s_trace_ring[s_trace_next] = {at, op};
      s_trace_next = (s_trace_next + 1) & (kTraceSize - 1);
      if (s_trace_count < kTraceSize) s_trace_count++;
    }
  }
  s->cyclesUsed = cyclesPerOpcode[op];
  spc_doOpcode(s, op);
  if (s->halted) traceHalt(at, op);
  return s->cyclesUsed;
}

void spc_doOpcode(Spc* s, uint8_t op) {
  const uint8_t lo = op & 0x0F;
  const uint8_t hi = op >> 4;

  // Regular ALU block: rows 0-B, columns 4-9.
  if (hi <= 0x0B && lo >= 0x04 && lo <= 0x09) {
    int kind = hi >> 1;
    bool odd = hi & 1;
    if (lo <= 0x07 || (lo == 0x08 && !odd)) {
      uint16_t addr = aluAddress(s, op);
      s->a = aluOp(s, kind, s->a, rd(s, addr));
      return;
    }
    if (lo == 0x08) {  // dp,#imm
      uint16_t src = s->pc++;
      uint16_t dst = dp(s, fetch(s));
      if (kind == 4) spc_adcm(s, dst, src);
      else if (kind == 5) spc_sbcm(s, dst, src);
      else aluMem(s, kind, dst, src);
      return;
    }
    // lo == 0x09: dp,dp (even rows) or (X),(Y) (odd rows)
    uint16_t src, dst;
    if (!odd) {
      src = dp(s, fetch(s));
      dst = dp(s, fetch(s));
    } else {
      src = dp(s, s->y);
      dst = dp(s, s->x);
    }
    if (kind == 4) spc_adcm(s, dst, src);
    else if (kind == 5) spc_sbcm(s, dst, src);
    else aluMem(s, kind, dst, src);
    return;
  }

  // TCALL, SET1/CLR1, BBS/BBC: columns 1-3 of every row.
  if (lo == 0x01) {
    push16(s, s->pc);
    uint16_t vec = static_cast<uint16_t>(0xFFDE - 2 * hi);
    uint16_t l = rd(s, vec);
    s->pc = static_cast<uint16_t>(l | (rd(s, static_cast<uint16_t>(vec + 1)) << 8));
    return;
  }
  if (lo == 0x02) {
    uint16_t a = dp(s, fetch(s));
    uint8_t v = rd(s, a);
    uint8_t bit = static_cast<uint8_t>(1 << (op >> 5));
    wr(s, a, (op & 0x10) ? static_cast<uint8_t>(v & ~bit) : static_cast<uint8_t>(v | bit));
    return;
  }
  if (lo == 0x03) {
    uint8_t v = rd(s, dp(s, fetch(s)));
    bool set = (v >> (op >> 5)) & 1;
    branch(s, (op & 0x10) ? !set : set);
    return;
  }

  // Shifts, INC and DEC on memory and A: columns B and C of rows 0-7 and 8-B.
  if ((lo == 0x0B || lo == 0x0C) && hi <= 0x0B) {
    static const int kinds[12] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    int kind = kinds[hi];
    bool odd = hi & 1;
    if (lo == 0x0C && odd) {
      s->a = shiftOp(s, kind, s->a);
      return;
    }
    uint16_t addr;
    if (lo == 0x0B) addr = odd ? dp(s, static_cast<uint8_t>(fetch(s) + s->x)) : dp(s, fetch(s));
    else addr = fetch16(s);
    wr(s, addr, shiftOp(s, kind, rd(s, addr)));
    return;
  }

  switch (op) {
    case 0x00: break;  // NOP
    // Branches
    case 0x10: branch(s, !s->flagN); break;
    case 0x30: branch(s, s->flagN); break;
    case 0x50: branch(s, !s->flagV); break;
    case 0x70: branch(s, s->flagV); break;
    case 0x90: branch(s, !s->flagC); break;
    case 0xB0: branch(s, s->flagC); break;
    case 0xD0: branch(s, !s->flagZ); break;
    case 0xF0: branch(s, s->flagZ); break;
    case 0x2F: {
      int8_t d = static_cast<int8_t>(fetch(s));
      s->pc = static_cast<uint16_t>(s->pc + d);
      break;
    }
    // Flags
    case 0x20: s->flagP = false; break;
    case 0x40: s->flagP = true; break;
    case 0x60: s->flagC = false; break;
    case 0x80: s->flagC = true; break;
    case 0xA0: s->flagI = true; break;
    case 0xC0: s->flagI = false; break;
    case 0xE0: s->flagV = false; s->flagH = false; break;
    case 0xED: s->flagC = !s->flagC; break;
    // Carry-bit operations
    case 0x0A: case 0x2A: case 0x4A: case 0x6A: case 0x8A: case 0xAA: case 0xCA: case 0xEA: {
      uint16_t operand = fetch16(s);
      uint16_t addr = operand & 0x1FFF;
      uint8_t bitn = static_cast<uint8_t>(operand >> 13);
      uint8_t v = rd(s, addr);
      bool b = (v >> bitn) & 1;
      switch (op) {
        case 0x0A: s->flagC = s->flagC || b; break;
        case 0x2A: s->flagC = s->flagC || !b; break;
        case 0x4A: s->flagC = s->flagC && b; break;
        case 0x6A: s->flagC = s->flagC && !b; break;
        case 0x8A: s->flagC = s->flagC != b; break;
        case 0xAA: s->flagC = b; break;
        case 0xCA:
          wr(s, addr, s->flagC ? static_cast<uint8_t>(v | (1 << bitn)) : static_cast<uint8_t>(v & ~(1 << bitn)));
          break;
        default: wr(s, addr, static_cast<uint8_t>(v ^ (1 << bitn))); break;
      }
      break;
    }
    // Stack
    case 0x0D: push(s, spc_getPsw(s)); break;
    case 0x2D: push(s, s->a); break;
    case 0x4D: push(s, s->x); break;
    case 0x6D: push(s, s->y); break;
    case 0x8E: spc_setPsw(s, pull(s)); break;
    case 0xAE: s->a = pull(s); break;
    case 0xCE: s->x = pull(s); break;
    case 0xEE: s->y = pull(s); break;
    // TSET1 / TCLR1
    case 0x0E: case 0x4E: {
      uint16_t addr = fetch16(s);
      uint8_t v = rd(s, addr);
      nz(s, static_cast<uint8_t>(s->a - v));
      wr(s, addr, op == 0x0E ? static_cast<uint8_t>(v | s->a) : static_cast<uint8_t>(v & ~s->a));
      break;
    }
    case 0x0F:  // BRK
      push16(s, s->pc);
      push(s, spc_getPsw(s));
      s->flagI = false;
      s->flagB = true;
      {
        uint16_t l = rd(s, 0xFFDE);
        s->pc = static_cast<uint16_t>(l | (rd(s, 0xFFDF) << 8));
      }
      break;
    // 16-bit operations
    case 0x1A: case 0x3A: {  // DECW / INCW
      uint8_t off = fetch(s);
      uint16_t v = readDpWord(s, off);
      v = static_cast<uint16_t>(op == 0x3A ? v + 1 : v - 1);
      wr(s, dp(s, off), v & 0xFF);
      wr(s, dp(s, static_cast<uint8_t>(off + 1)), v >> 8);
      s->flagN = v & 0x8000;
      s->flagZ = v == 0;
      break;
    }
    case 0x5A: {  // CMPW
      uint16_t w = readDpWord(s, fetch(s));
      uint16_t ya = static_cast<uint16_t>(s->y << 8 | s->a);
      int r = ya - w;
      s->flagC = r >= 0;
      s->flagN = r & 0x8000;
      s->flagZ = (r & 0xFFFF) == 0;
      break;
    }
    case 0x7A: case 0x9A: {  // ADDW / SUBW
      uint16_t w = readDpWord(s, fetch(s));
      if (op == 0x9A) w = static_cast<uint16_t>(w ^ 0xFFFF);
      uint32_t carry = op == 0x9A ? 1 : 0;
      uint16_t ya = static_cast<uint16_t>(s->y << 8 | s->a);
      uint32_t r = ya + w + carry;
      s->flagH = ((ya & 0xFFF) + (w & 0xFFF) + carry) > 0xFFF;
      s->flagV = (~(ya ^ w) & (ya ^ r) & 0x8000) != 0;
      s->flagC = r > 0xFFFF;
      setYA(s, static_cast<uint16_t>(r));
      break;
    }
    case 0xBA: setYA(s, readDpWord(s, fetch(s))); break;  // MOVW YA,dp
    case 0xDA: {  // MOVW dp,YA: reads only the low byte first
      uint8_t off = fetch(s);
      (void)rd(s, dp(s, off));
      wr(s, dp(s, off), s->a);
      wr(s, dp(s, static_cast<uint8_t>(off + 1)), s->y);
      break;
    }
    // Compare X / Y
    case 0xC8: cmp8(s, s->x, fetch(s)); break;
    case 0x3E: cmp8(s, s->x, rd(s, dp(s, fetch(s)))); break;
    case 0x1E: cmp8(s, s->x, rd(s, fetch16(s))); break;
    case 0xAD: cmp8(s, s->y, fetch(s)); break;
    case 0x7E: cmp8(s, s->y, rd(s, dp(s, fetch(s)))); break;
    case 0x5E: cmp8(s, s->y, rd(s, fetch16(s))); break;
    // Register INC / DEC
    case 0x1D: nz(s, --s->x); break;
    case 0x3D: nz(s, ++s->x); break;
    case 0xDC: nz(s, --s->y); break;
    case 0xFC: nz(s, ++s->y); break;
    // Transfers
    case 0x5D: s->x = s->a; nz(s, s->x); break;
    case 0x7D: s->a = s->x; nz(s, s->a); break;
    case 0x9D: s->x = s->sp; nz(s, s->x); break;
    case 0xBD: s->sp = s->x; break;
    case 0xDD: s->a = s->y; nz(s, s->a); break;
    case 0xFD: s->y = s->a; nz(s, s->y); break;
    // Loads
    case 0xE4: s->a = rd(s, dp(s, fetch(s))); nz(s, s->a); break;
    case 0xE5: s->a = rd(s, fetch16(s)); nz(s, s->a); break;
    case 0xE6: s->a = rd(s, dp(s, s->x)); nz(s, s->a); break;
    case 0xE7: s->a = rd(s, readDpWord(s, static_cast<uint8_t>(fetch(s) + s->x))); nz(s, s->a); break;
    case 0xE8: s->a = fetch(s); nz(s, s->a); break;
    case 0xF4: s->a = rd(s, dp(s, static_cast<uint8_t>(fetch(s) + s->x))); nz(s, s->a); break;
    case 0xF5: s->a = rd(s, static_cast<uint16_t>(fetch16(s) + s->x)); nz(s, s->a); break;
    case 0xF6: s->a = rd(s, static_cast<uint16_t>(fetch16(s) + s->y)); nz(s, s->a); break;
    case 0xF7: s->a = rd(s, static_cast<uint16_t>(readDpWord(s, fetch(s)) + s->y)); nz(s, s->a); break;
    case 0xBF: s->a = rd(s, dp(s, s->x++)); nz(s, s->a); break;
    case 0xCD: s->x = fetch(s); nz(s, s->x); break;
    case 0xF8: s->x = rd(s, dp(s, fetch(s))); nz(s, s->x); break;
    case 0xF9: s->x = rd(s, dp(s, static_cast<uint8_t>(fetch(s) + s->y))); nz(s, s->x); break;
    case 0xE9: s->x = rd(s, fetch16(s)); nz(s, s->x); break;
    case 0x8D: s->y = fetch(s); nz(s, s->y); break;
    case 0xEB: s->y = rd(s, dp(s, fetch(s))); nz(s, s->y); break;
    case 0xFB: s->y = rd(s, dp(s, static_cast<uint8_t>(fetch(s) + s->x))); nz(s, s->y); break;
    case 0xEC: s->y = rd(s, fetch16(s)); nz(s, s->y); break;
    // Stores (each reads its destination first, except (X)+ and dp,dp)
    case 0xC4: storeWithDummy(s, dp(s, fetch(s)), s->a); break;
    case 0xC5: storeWithDummy(s, fetch16(s), s->a); break;
    case 0xC6: storeWithDummy(s, dp(s, s->x), s->a); break;
    case 0xC7: storeWithDummy(s, readDpWord(s, static_cast<uint8_t>(fetch(s) + s->x)), s->a); break;
    case 0xD4: storeWithDummy(s, dp(s, static_cast<uint8_t>(fetch(s) + s->x)), s->a); break;
    case 0xD5: storeWithDummy(s, static_cast<uint16_t>(fetch16(s) + s->x), s->a); break;
    case 0xD6: storeWithDummy(s, static_cast<uint16_t>(fetch16(s) + s->y), s->a); break;
    case 0xD7: storeWithDummy(s, static_cast<uint16_t>(readDpWord(s, fetch(s)) + s->y), s->a); break;
    case 0xAF: wr(s, dp(s, s->x++), s->a); break;
    case 0xD8: storeWithDummy(s, dp(s, fetch(s)), s->x); break;
    case 0xD9: storeWithDummy(s, dp(s, static_cast<uint8_t>(fetch(s) + s->y)), s->x); break;
    case 0xC9: storeWithDummy(s, fetch16(s), s->x); break;
    case 0xCB: storeWithDummy(s, dp(s, fetch(s)), s->y); break;
    case 0xDB: storeWithDummy(s, dp(s, static_cast<uint8_t>(fetch(s) + s->x)), s->y); break;
    case 0xCC: storeWithDummy(s, fetch16(s), s->y); break;
    case 0xFA: {  // MOV dp,dp
      uint8_t v = rd(s, dp(s, fetch(s)));
      wr(s, dp(s, fetch(s)), v);
      break;
    }
    case 0x8F: {  // MOV dp,#imm
      uint8_t v = fetch(s);
      storeWithDummy(s, dp(s, fetch(s)), v);
      break;
    }
    // CBNE / DBNZ
    case 0x2E: {
      uint8_t v = rd(s, dp(s, fetch(s)));
      branch(s, s->a != v);
      break;
    }
    case 0xDE: {
      uint8_t v = rd(s, dp(s, static_cast<uint8_t>(fetch(s) + s->x)));
      branch(s, s->a != v);
      break;
    }
    case 0x6E: {
      uint16_t a = dp(s, fetch(s));
      uint8_t v = static_cast<uint8_t>(rd(s, a) - 1);
      wr(s, a, v);
      branch(s, v != 0);
      break;
    }
    case 0xFE: s->y--; branch(s, s->y != 0); break;
    // Jumps and calls
    case 0x5F: s->pc = fetch16(s); break;
    case 0x1F: {
      uint16_t a = static_cast<uint16_t>(fetch16(s) + s->x);
      uint16_t l = rd(s, a);
      s->pc = static_cast<uint16_t>(l | (rd(s, static_cast<uint16_t>(a + 1)) << 8));
      break;
    }
    case 0x3F: {
      uint16_t t = fetch16(s);
      push16(s, s->pc);
      s->pc = t;
      break;
    }
    case 0x4F: {
      uint8_t t = fetch(s);
      push16(s, s->pc);
      s->pc = static_cast<uint16_t>(0xFF00 | t);
      break;
    }
    case 0x6F: s->pc = pull16(s); break;
    case 0x7F: spc_setPsw(s, pull(s)); s->pc = pull16(s); break;
    // Arithmetic
    case 0xCF: {
      uint16_t r = static_cast<uint16_t>(s->y * s->a);
      s->a = r & 0xFF;
      s->y = r >> 8;
      nz(s, s->y);
      break;
    }
    case 0x9E: {  // DIV YA,X with the console's overflow behaviour
      unsigned ya = static_cast<unsigned>(s->y) << 8 | s->a;
      unsigned x = s->x;
      unsigned y = s->y;
      s->flagH = (x & 15) <= (y & 15);
      s->flagV = y >= x;
      if (y < 2 * x) {
        s->a = static_cast<uint8_t>(ya / x);
        s->y = static_cast<uint8_t>(ya % x);
      } else {
        unsigned rest = ya - 512 * x;
        s->a = static_cast<uint8_t>(255 - rest / (256 - x));
        s->y = static_cast<uint8_t>(x + rest % (256 - x));
      }
      nz(s, s->a);
      break;
    }
    case 0xDF: {  // DAA
      if (s->a > 0x99 || s->flagC) {
        s->a = static_cast<uint8_t>(s->a + 0x60);
        s->flagC = true;
      }
      if ((s->a & 15) > 9 || s->flagH) s->a = static_cast<uint8_t>(s->a + 6);
      nz(s, s->a);
      break;
    }
    case 0xBE: {  // DAS
      if (s->a > 0x99 || !s->flagC) {
        s->a = static_cast<uint8_t>(s->a - 0x60);
        s->flagC = false;
      }
      if ((s->a & 15) > 9 || !s->flagH) s->a = static_cast<uint8_t>(s->a - 6);
      nz(s, s->a);
      break;
    }
    case 0x9F: s->a = static_cast<uint8_t>(s->a >> 4 | s->a << 4); nz(s, s->a); break;
    case 0xEF: case 0xFF: s->halted = true; break;
    default: break;  // every opcode is covered above
  }
}

bool spc_tracing() { return s_trace_on == 1; }

bool spc_decodeWaitLoop(const Spc* s, SpcWaitLoop* out) {
  const Apu* apu = s->owner;
  const uint16_t start = s->pc;
  uint32_t pc = start;
  out->readCount = 0;
  out->count = 0;
  auto code = [&](uint32_t at, uint8_t* v) { return at < 0x10000 && apu_peek(apu, static_cast<uint16_t>(at), v); };
  auto dpAt = [&](uint8_t off) { return static_cast<uint16_t>((s->flagP ? 0x100 : 0) | off); };
  for (int i = 0; i < 4; i++) {
    uint8_t op, b1 = 0, b2 = 0;
    if (!code(pc, &op)) return false;
    int length = 1;
    bool closes = false;
    int32_t target = 0;
    switch (op) {
      case 0x00: case 0x5D: case 0x7D: case 0xDD: case 0xFD:  // NOP, register moves
        break;
      case 0x08: case 0x28: case 0x68: case 0xC8: case 0xAD: case 0xE8: case 0xCD: case 0x8D:  // #imm forms
        length = 2;
        break;
      case 0xE4: case 0xF8: case 0xEB: case 0x64: case 0x3E: case 0x7E:  // dp reads
        if (!code(pc + 1, &b1)) return false;
        out->reads[out->readCount++] = dpAt(b1);
        length = 2;
        break;
      case 0xE5: case 0xE9: case 0xEC: case 0x65: case 0x1E: case 0x5E:  // !abs reads
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = static_cast<uint16_t>(b1 | b2 << 8);
        length = 3;
        break;
      case 0x78:  // CMP dp,#imm
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = dpAt(b2);
        length = 3;
        break;
      case 0x69:  // CMP dp,dp
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = dpAt(b1);
        out->reads[out->readCount++] = dpAt(b2);
        length = 3;
        break;
      case 0x2F: case 0x10: case 0x30: case 0x50: case 0x70: case 0x90: case 0xB0: case 0xD0: case 0xF0:
        if (!code(pc + 1, &b1)) return false;
        length = 2;
        closes = true;
        target = static_cast<int32_t>(pc + 2) + static_cast<int8_t>(b1);
        break;
      default:
        if ((op & 0x0F) != 0x03) return false;  // BBS / BBC dp.bit,rel
        if (!code(pc + 1, &b1) || !code(pc + 2, &b2)) return false;
        out->reads[out->readCount++] = dpAt(b1);
        length = 3;
        closes = true;
        target = static_cast<int32_t>(pc + 3) + static_cast<int8_t>(b2);
        break;
    }
    pc += static_cast<uint32_t>(length);
    if (pc > 0x10000) return false;
    out->next[out->count++] = static_cast<uint16_t>(pc);
    if (closes) {
      if (target != start) return false;
      out->next[out->count - 1] = start;
      out->codeLength = static_cast<uint8_t>(pc - start);
      return true;
    }
  }
  return false;
}

void spc_saveload(Spc* s, StateStream* stream) {
  uint8_t b[kSpcBlockSize];
  if (stream->save) {
    b[0] = s->a; b[1] = s->x; b[2] = s->y; b[3] = s->sp;
    b[4] = s->pc & 0xFF; b[5] = s->pc >> 8;
    b[6] = s->flagC; b[7] = s->flagZ; b[8] = s->flagV; b[9] = s->flagN;
    b[10] = s->flagI; b[11] = s->flagH; b[12] = s->flagP; b[13] = s->flagB; b[14] = s->halted;
  }
  state_move(stream, b, sizeof b);
  if (!stream->save && !stream->fail) {
    s->a = b[0]; s->x = b[1]; s->y = b[2]; s->sp = b[3];
    s->pc = static_cast<uint16_t>(b[4] | b[5] << 8);
    s->flagC = b[6]; s->flagZ = b[7]; s->flagV = b[8]; s->flagN = b[9];
    s->flagI = b[10]; s->flagH = b[11]; s->flagP = b[12]; s->flagB = b[13]; s->halted = b[14];
  }
}
