// The SPC700's fast decoder: one case per opcode, each the literal decoder's
// own source folded for that opcode, so the two run the same reads, writes
// and cycles in the same order and differ only in their dispatch.
#include <type_traits>

#include "snes/audio/spc.h"
#include "snes/audio/spc_ops.h"

// One opcode's whole path. The opcode reaches the decoder as a type, so
// each case's tests of the opcode are constants as the source is compiled
// and only its own path goes on to the optimiser: folding the whole decoder
// 256 times over, in the batch's one function, cost minutes and gigabytes.
template <uint8_t kOp, class S>
SPC_FOLD void decodeOp(S* s) {
  s->cyclesUsed = kSpcCyclesPerOpcode[kOp];
  spcDecode(s, std::integral_constant<uint8_t, kOp>{});
}

// Opcode labels of the threaded dispatch: spc_op_XY runs opcode $XY.
#define SPC_ROW_LABELS(h)                                                                                   \
  &&spc_op_##h##0, &&spc_op_##h##1, &&spc_op_##h##2, &&spc_op_##h##3, &&spc_op_##h##4, &&spc_op_##h##5, \
      &&spc_op_##h##6, &&spc_op_##h##7, &&spc_op_##h##8, &&spc_op_##h##9, &&spc_op_##h##A,              \
      &&spc_op_##h##B, &&spc_op_##h##C, &&spc_op_##h##D, &&spc_op_##h##E, &&spc_op_##h##F
// One opcode's case: its cycles are a constant, and it ends in its own
// dispatch of the next instruction.
#define SPC_OP(h, l)                               \
  spc_op_##h##l:                                   \
  decodeOp<0x##h##l>(s);                           \
  s->left -= s->cyclesUsed;                        \
  SPC_NEXT;
#define SPC_ROW(h)                                                                                      \
  SPC_OP(h, 0) SPC_OP(h, 1) SPC_OP(h, 2) SPC_OP(h, 3) SPC_OP(h, 4) SPC_OP(h, 5) SPC_OP(h, 6) SPC_OP(h, 7) \
  SPC_OP(h, 8) SPC_OP(h, 9) SPC_OP(h, A) SPC_OP(h, B) SPC_OP(h, C) SPC_OP(h, D) SPC_OP(h, E) SPC_OP(h, F)
// The next instruction, unless the bound is reached: one wholly in plain RAM
// jumps straight to its opcode's case, any other goes through the bus.
#define SPC_DISPATCH                       \
  do {                                     \
    if (s->left <= 0) goto ran;            \
    s->at = s->pc;                         \
    if (!spcPlainCode(s->at)) goto viaBus; \
    goto* kOps[fetch(s)];                  \
  } while (0)
// Each case dispatches the next instruction itself. The instrumented builds
// jump to one dispatch instead: their edge and branch analyses over every
// case's jump to every case cost minutes there.
#if defined(KAVOSET_SANITIZED)
#define SPC_NEXT goto next
#else
#define SPC_NEXT SPC_DISPATCH
#endif

// An instruction not wholly in plain RAM (the direct page at $00xx, the IPL
// window): rare, so it runs out of line on a copy of the machine, which keeps
// the batch's own copy from escaping into memory.
[[gnu::noinline]] static int execFlatBus(SpcFlat* s) {
  const uint8_t op = fetch(s);
  s->cyclesUsed = kSpcCyclesPerOpcode[op];
  spcDecode(s, op);
  return s->cyclesUsed;
}
static inline int execViaBus(SpcFlatDirect* s) {
  SpcFlat copy = *s;
  const int c = execFlatBus(&copy);
  static_cast<SpcFlat&>(*s) = copy;
  return c;
}

// spcRunBatch's loop for the flat decoder: an instruction wholly in plain
// RAM fetches its bytes straight from audio RAM, the sample and budget tests
// fold into one bound (an instruction never spans two samples) that the
// cycles count down to, the timers' cycles are paid only where they are
// looked at (payLag), and a halted SPC700 or a closed loop is tested for
// only where the bound ends a run (onHalt, onJump). Each case dispatches the
// next instruction itself (a computed goto), so a run pays no shared switch
// head or loop tail, and a sample goes straight on to the next instruction.
static uint32_t runFlat(Spc* spc, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp, uint32_t* nextSample) {
  static const void* const kOps[256] = {
      SPC_ROW_LABELS(0), SPC_ROW_LABELS(1), SPC_ROW_LABELS(2), SPC_ROW_LABELS(3),
      SPC_ROW_LABELS(4), SPC_ROW_LABELS(5), SPC_ROW_LABELS(6), SPC_ROW_LABELS(7),
      SPC_ROW_LABELS(8), SPC_ROW_LABELS(9), SPC_ROW_LABELS(A), SPC_ROW_LABELS(B),
      SPC_ROW_LABELS(C), SPC_ROW_LABELS(D), SPC_ROW_LABELS(E), SPC_ROW_LABELS(F),
  };
  SpcFlatDirect local;
  static_cast<Spc&>(local) = *spc;
  SpcFlatDirect* s = &local;
  s->lag = lag;
  s->lagAt = 0;
  s->closed = false;
  uint32_t next = nextSample ? *nextSample : UINT32_MAX;
  // The bound of a run: the cycle after the next sample's, or the budget.
  const auto boundFor = [budget](uint32_t sample) { return sample < budget ? sample + 1 : budget; };
  s->stop = boundFor(next);
  s->left = static_cast<int32_t>(s->stop);
  if (s->halted) goto ended;
#if defined(KAVOSET_SANITIZED)
next:
#endif
  SPC_DISPATCH;
  SPC_ROW(0) SPC_ROW(1) SPC_ROW(2) SPC_ROW(3) SPC_ROW(4) SPC_ROW(5) SPC_ROW(6) SPC_ROW(7)
  SPC_ROW(8) SPC_ROW(9) SPC_ROW(A) SPC_ROW(B) SPC_ROW(C) SPC_ROW(D) SPC_ROW(E) SPC_ROW(F)
viaBus:
  s->left -= execViaBus(s);
  SPC_NEXT;
ran:
  if (s->left < -kSpcRunEnded / 2) {
    s->left += kSpcRunEnded;
    goto ended;
  }
  if (flatUsed(s) >= budget) goto done;
  // The instructions passed the sample's cycle: it comes before the next one,
  // which starts below the new bound (an instruction takes fewer than 32 cycles).
  dsp_cycle(dsp);
  next += 32;
  {
    const uint32_t bound = boundFor(next);
    s->left = static_cast<int32_t>(bound - flatUsed(s));
    s->stop = bound;
  }
  SPC_NEXT;
ended:
  if (s->closed) {
    *looped = true;
    goto done;
  }
  // Halted: one cycle at a time on the same pc, which closes a loop at once.
  // (The bound is worked out again here, so the instructions' cases keep no
  // copy of it beside stop.)
  for (uint32_t bound = boundFor(next);;) {
    const uint32_t used = flatUsed(s);
    if (used < bound) {
      s->left--;
      *looped = true;
      goto done;
    }
    if (used >= budget) goto done;
    dsp_cycle(dsp);
    next += 32;
    bound = boundFor(next);
  }
done:
  payLag(s);
  if (nextSample) *nextSample = next;
  // cyclesUsed is the literal decoder's (nothing reads it after a batch):
  // left as it was, it need not be kept from one case to the next.
  local.cyclesUsed = spc->cyclesUsed;
  *spc = local;
  return flatUsed(s);
}
#undef SPC_NEXT
#undef SPC_DISPATCH
#undef SPC_ROW
#undef SPC_OP
#undef SPC_ROW_LABELS

// One instruction through the batch's own path (a budget of one cycle); its
// cycles are owed to no timer.
int spc_stepFast(Spc* s) {
  uint32_t lag = 0;
  bool looped = false;
  return static_cast<int>(runFlat(s, 1, &lag, &looped, nullptr, nullptr));
}

uint32_t spc_runBatch(Spc* s, uint32_t budget, uint32_t* lag, bool* looped) {
  if (spc_tracing()) return spcRunBatch<Spc, spc_runOpcode>(s, budget, lag, looped);
  return runFlat(s, budget, lag, looped, nullptr, nullptr);
}

uint32_t spc_runBatchSampling(Spc* s, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp, uint32_t* nextSample) {
  if (spc_tracing()) return spcRunBatch<Spc, spc_runOpcode>(s, budget, lag, looped, SpcSampler{dsp, nextSample});
  return runFlat(s, budget, lag, looped, dsp, nextSample);
}
