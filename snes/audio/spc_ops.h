// The SPC700's shared pieces: the cycle table, the bus helpers and the
// operations both instruction decoders (spc.cpp's literal one and
// spc_fast.cpp's flat one) run, so the two differ only in how they dispatch.
// Internal to snes/audio.
#pragma once

#include <cstdint>

#include "snes/audio/apu.h"
#include "snes/audio/dsp.h"
#include "snes/audio/spc.h"

// Forced inline, so the fast decoder folds each opcode's path. The
// sanitizer and fuzz builds, which instrument every access and branch, leave
// inlining to the compiler and keep each opcode's path in a function of its
// own (SPC_FOLD): the same source, which they compile in well under a
// minute instead of many.
#if defined(KAVOSET_SANITIZED)
#define SPC_INLINE static inline
#define SPC_FOLD [[gnu::noinline]] static
#else
#define SPC_INLINE [[gnu::always_inline]] static inline
#define SPC_FOLD [[gnu::always_inline]] static inline
#endif

inline constexpr uint8_t kSpcCyclesPerOpcode[256] = {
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

// Plain RAM ($0000-$00EF, $0100-$FFBF) is served here; the register page and
// the IPL window go through the APU bus with their side effects.
SPC_INLINE bool plainRam(uint16_t a) {
  return static_cast<uint16_t>(a - 0xF0) >= 0x10 && a < 0xFFC0;
}
SPC_INLINE uint8_t rd(Spc* s, uint16_t a) {
  return plainRam(a) ? s->owner->aram[a] : apu_cpuRead(s->owner, a);
}
SPC_INLINE void wr(Spc* s, uint16_t a, uint8_t v) {
  if (plainRam(a)) s->owner->aram[a] = v;
  else apu_cpuWrite(s->owner, a, v);
}

// The flat decoder's machine: the same registers, with a bus that serves the
// S-DSP's address and data ports ($F2/$F3) and the timer counters in line, as
// apu_cpuRead and apu_cpuWrite do, and hands every other register to them.
// The batch counts down to its bound (left), so an instruction's end tests
// one counter; the cycles used so far are stop - left. A batch owes *lag the
// cycles its instructions used since lagAt; it pays them before the timers
// are looked at or changed, and at its end, so the timers see the cycles of
// every instruction before the one running.
struct SpcFlat : Spc {
  uint32_t* lag;
  uint32_t stop;   // the batch's bound
  int32_t left;    // cycles to the bound; at most 0 once the run ends
  uint32_t lagAt;  // of the cycles used, *lag has been paid this many
  uint16_t at;     // where the running instruction starts
  bool closed;     // it closed a loop
};
SPC_INLINE uint32_t flatUsed(const SpcFlat* s) { return s->stop - static_cast<uint32_t>(s->left); }
// Ends the run after the running instruction (a halt or a jump, each an
// instruction's last step): left drops by kSpcRunEnded, far below any
// instruction's overshoot, and the batch takes it back as the run ends.
// The bound stays put, so the cases need not carry a second copy of it.
inline constexpr int32_t kSpcRunEnded = 1 << 30;
SPC_INLINE void endRun(SpcFlat* s) { s->left -= kSpcRunEnded; }
SPC_INLINE void payLag(SpcFlat* s) {
  const uint32_t used = flatUsed(s);
  *s->lag += used - s->lagAt;
  s->lagAt = used;
}
SPC_INLINE uint8_t rd(SpcFlat* s, uint16_t a) {
  Apu* apu = s->owner;
  if (plainRam(a)) return apu->aram[a];
  if (a == 0xF2) return apu->dspRegSelect;
  if (a == 0xF3) return apu->dsp->regs[apu->dspRegSelect & 0x7F];
  if (static_cast<uint16_t>(a - 0xFD) < 3) {
    payLag(s);
    return apu_readTimer(apu, a - 0xFD);
  }
  return apu_cpuRead(apu, a);
}
SPC_INLINE void wr(SpcFlat* s, uint16_t a, uint8_t v) {
  Apu* apu = s->owner;
  if (plainRam(a)) {
    apu->aram[a] = v;
  } else if (a == 0xF2) {
    apu->aram[a] = v;
    apu->dspRegSelect = v;
  } else if (a == 0xF3) {
    apu->aram[a] = v;
    if (apu->dspRegSelect < 0x80) dsp_write(apu->dsp, apu->dspRegSelect, v);
  } else {
    payLag(s);
    apu_cpuWrite(apu, a, v);
  }
}
// SLEEP and STOP end the flat batch's run of instructions (spc_fast.cpp),
// and so does a jump back by at most 16 bytes from the instruction's start
// (a loop closing): the batch needs to look for neither after every one.
SPC_INLINE void onHalt(Spc*) {}
SPC_INLINE void onHalt(SpcFlat* s) { endRun(s); }
SPC_INLINE void onJump(Spc*) {}
SPC_INLINE void onJump(SpcFlat* s) {
  if (static_cast<uint32_t>(s->at - s->pc) <= 16u) {
    s->closed = true;
    endRun(s);
  }
}
template <class S>
SPC_INLINE void jumpTo(S* s, uint16_t pc) {
  s->pc = pc;
  onJump(s);
}
// The flat machine while the instruction being run lies wholly in plain RAM
// (spcPlainCode): its code bytes come straight from audio RAM.
struct SpcFlatDirect : SpcFlat {};
SPC_INLINE uint8_t fetch(SpcFlatDirect* s) { return s->owner->aram[s->pc++]; }
// An instruction (at most three bytes) at pc is wholly in plain RAM.
SPC_INLINE bool spcPlainCode(uint16_t pc) { return static_cast<uint16_t>(pc - 0x100) <= 0xFFBD - 0x100; }
template <class S>
SPC_INLINE uint8_t fetch(S* s) { return rd(s, s->pc++); }
template <class S>
SPC_INLINE uint16_t fetch16(S* s) {
  uint16_t lo = fetch(s);
  return static_cast<uint16_t>(lo | (fetch(s) << 8));
}
template <class S>
SPC_INLINE uint16_t dp(S* s, uint8_t off) {
  return static_cast<uint16_t>((s->flagP ? 0x100 : 0) | off);
}
template <class S>
SPC_INLINE void nz(S* s, uint8_t v) {
  s->flagN = (v & 0x80) != 0;
  s->flagZ = v == 0;
}
template <class S>
SPC_INLINE void push(S* s, uint8_t v) { wr(s, static_cast<uint16_t>(0x100 | s->sp--), v); }
template <class S>
SPC_INLINE uint8_t pull(S* s) { return rd(s, static_cast<uint16_t>(0x100 | ++s->sp)); }
template <class S>
SPC_INLINE void push16(S* s, uint16_t v) {
  push(s, v >> 8);
  push(s, v & 0xFF);
}
template <class S>
SPC_INLINE uint16_t pull16(S* s) {
  uint16_t lo = pull(s);
  return static_cast<uint16_t>(lo | (pull(s) << 8));
}
// Word in the direct page: the high byte wraps within the page.
template <class S>
SPC_INLINE uint16_t readDpWord(S* s, uint8_t off) {
  uint16_t lo = rd(s, dp(s, off));
  return static_cast<uint16_t>(lo | (rd(s, dp(s, static_cast<uint8_t>(off + 1))) << 8));
}

template <class S>
SPC_INLINE uint8_t pswOf(const S* s) {
  return static_cast<uint8_t>(s->flagN << 7 | s->flagV << 6 | s->flagP << 5 | s->flagB << 4 | s->flagH << 3 |
                              s->flagI << 2 | s->flagZ << 1 | s->flagC);
}

template <class S>
SPC_INLINE void setPswOf(S* s, uint8_t p) {
  s->flagN = p & 0x80;
  s->flagV = p & 0x40;
  s->flagP = p & 0x20;
  s->flagB = p & 0x10;
  s->flagH = p & 0x08;
  s->flagI = p & 0x04;
  s->flagZ = p & 0x02;
  s->flagC = p & 0x01;
}

template <class S>
SPC_INLINE uint8_t adc8(S* s, uint8_t a, uint8_t b) {
  int r = a + b + s->flagC;
  s->flagV = (~(a ^ b) & (a ^ r) & 0x80) != 0;
  s->flagH = ((a & 15) + (b & 15) + s->flagC) > 15;
  s->flagC = r > 0xFF;
  nz(s, static_cast<uint8_t>(r));
  return static_cast<uint8_t>(r);
}
template <class S>
SPC_INLINE uint8_t sbc8(S* s, uint8_t a, uint8_t b) {
  return adc8(s, a, static_cast<uint8_t>(b ^ 0xFF));
}
template <class S>
SPC_INLINE void cmp8(S* s, uint8_t a, uint8_t b) {
  int r = a - b;
  s->flagC = r >= 0;
  nz(s, static_cast<uint8_t>(r));
}

template <class S>
SPC_INLINE void branch(S* s, bool take) {
  int8_t d = static_cast<int8_t>(fetch(s));
  if (take) {
    jumpTo(s, static_cast<uint16_t>(s->pc + d));
    s->cyclesUsed += 2;
  }
}

template <class S>
SPC_INLINE uint8_t aluOp(S* s, int kind, uint8_t a, uint8_t b) {
  switch (kind) {
    case 0: a |= b; nz(s, a); return a;
    case 1: a &= b; nz(s, a); return a;
    case 2: a ^= b; nz(s, a); return a;
    case 3: cmp8(s, a, b); return a;
    case 4: return adc8(s, a, b);
    default: return sbc8(s, a, b);
  }
}

template <class S>
SPC_INLINE uint8_t shiftOp(S* s, int kind, uint8_t v) {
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

template <class S>
SPC_INLINE void storeWithDummy(S* s, uint16_t addr, uint8_t v) {
  (void)rd(s, addr);
  wr(s, addr, v);
}

template <class S>
SPC_INLINE void setYA(S* s, uint16_t v) {
  s->a = v & 0xFF;
  s->y = v >> 8;
  s->flagN = v & 0x8000;
  s->flagZ = v == 0;
}

// Every opcode outside the regular ALU, bit, TCALL and shift columns.
template <class S, class Op>
SPC_INLINE void spcOtherOp(S* s, Op op) {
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
      jumpTo(s, static_cast<uint16_t>(s->pc + d));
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
    case 0x0D: push(s, pswOf(s)); break;
    case 0x2D: push(s, s->a); break;
    case 0x4D: push(s, s->x); break;
    case 0x6D: push(s, s->y); break;
    case 0x8E: setPswOf(s, pull(s)); break;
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
      push(s, pswOf(s));
      s->flagI = false;
      s->flagB = true;
      {
        uint16_t l = rd(s, 0xFFDE);
        jumpTo(s, static_cast<uint16_t>(l | (rd(s, 0xFFDF) << 8)));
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
    case 0x5F: jumpTo(s, fetch16(s)); break;
    case 0x1F: {
      uint16_t a = static_cast<uint16_t>(fetch16(s) + s->x);
      uint16_t l = rd(s, a);
      jumpTo(s, static_cast<uint16_t>(l | (rd(s, static_cast<uint16_t>(a + 1)) << 8)));
      break;
    }
    case 0x3F: {
      uint16_t t = fetch16(s);
      push16(s, s->pc);
      jumpTo(s, t);
      break;
    }
    case 0x4F: {
      uint8_t t = fetch(s);
      push16(s, s->pc);
      jumpTo(s, static_cast<uint16_t>(0xFF00 | t));
      break;
    }
    case 0x6F: jumpTo(s, pull16(s)); break;
    case 0x7F: setPswOf(s, pull(s)); jumpTo(s, pull16(s)); break;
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
    case 0xEF: case 0xFF: s->halted = true; onHalt(s); break;
    default: break;  // every opcode is covered above
  }
}

template <class S>
SPC_INLINE void memAdc(S* s, uint16_t dst, uint16_t src) {
  uint8_t b = rd(s, src);
  uint8_t a = rd(s, dst);
  wr(s, dst, adc8(s, a, b));
}

template <class S>
SPC_INLINE void memSbc(S* s, uint16_t dst, uint16_t src) {
  uint8_t b = rd(s, src);
  uint8_t a = rd(s, dst);
  wr(s, dst, sbc8(s, a, b));
}

// Operand address of the ALU forms x4-x7 (and x8 #imm: the address of the immediate byte).
template <class S, class Op>
SPC_INLINE uint16_t aluAddress(S* s, Op op) {
  const bool odd = op & 0x10;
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

// Memory-to-memory form: read source, then destination, write the result (CMP writes nothing).
template <class S>
SPC_INLINE void aluMem(S* s, int kind, uint16_t dst, uint16_t src) {
  uint8_t b = rd(s, src);
  uint8_t a = rd(s, dst);
  uint8_t r = aluOp(s, kind, a, b);
  if (kind != 3) wr(s, dst, r);
}

// One instruction's work after its opcode byte. The literal decoder calls it
// with the opcode it fetched (a uint8_t); the fast one with the opcode as a
// std::integral_constant, so the same source compiles to one straight path
// per opcode (spcOtherOp and aluAddress take the opcode the same way).
template <class S, class Op>
SPC_INLINE void spcDecode(S* s, Op op) {
  const uint8_t lo = op & 0x0F;
  const uint8_t hi = op >> 4;

  // Regular ALU block: rows 0-B, columns 4-9.
  if (hi <= 0x0B && lo >= 0x04 && lo <= 0x09) {
    const int kind = hi >> 1;
    const bool odd = hi & 1;
    if (lo <= 0x07 || (lo == 0x08 && !odd)) {
      uint16_t addr = aluAddress(s, op);
      s->a = aluOp(s, kind, s->a, rd(s, addr));
      return;
    }
    if (lo == 0x08) {  // dp,#imm
      uint16_t src = s->pc++;
      uint16_t dst = dp(s, fetch(s));
      if (kind == 4) memAdc(s, dst, src);
      else if (kind == 5) memSbc(s, dst, src);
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
    if (kind == 4) memAdc(s, dst, src);
    else if (kind == 5) memSbc(s, dst, src);
    else aluMem(s, kind, dst, src);
    return;
  }

  // TCALL, SET1/CLR1, BBS/BBC: columns 1-3 of every row.
  if (lo == 0x01) {
    push16(s, s->pc);
    uint16_t vec = static_cast<uint16_t>(0xFFDE - 2 * hi);
    uint16_t l = rd(s, vec);
    jumpTo(s, static_cast<uint16_t>(l | (rd(s, static_cast<uint16_t>(vec + 1)) << 8)));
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
    const int kind = hi >> 1;  // rows 0-B: ASL ROL LSR ROR DEC INC, two rows each
    const bool odd = hi & 1;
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

  spcOtherOp(s, op);
}

// Whole instructions until they have used at least budget cycles or one
// closes a loop (a jump back by at most 16 bytes); each one's cycles go to
// *lag once it has run. With a sampler, the S-DSP takes a sample whenever
// the next instruction would start past the sample's cycle offset
// (*nextSample, then every 32 cycles on), and *nextSample is left at the
// first offset not yet sampled.
struct SpcSampler {
  Dsp* dsp;
  uint32_t* nextSample;
};
template <class S, int (*Step)(S*)>
SPC_INLINE uint32_t spcRunBatch(S* s, uint32_t budget, uint32_t* lag, bool* looped, SpcSampler sampler = {}) {
  uint32_t used = 0;
  uint32_t next = sampler.dsp ? *sampler.nextSample : UINT32_MAX;
  do {
    if (used > next) {
      dsp_cycle(sampler.dsp);
      next += 32;
    }
    const uint16_t at = s->pc;
    const uint32_t c = static_cast<uint32_t>(Step(s));
    used += c;
    *lag += c;
    if (s->pc <= at && at - s->pc <= 16) {
      *looped = true;
      break;
    }
  } while (used < budget);
  if (sampler.dsp) *sampler.nextSample = next;
  return used;
}
