// The SPC700's fast decoder: one case per opcode, each the literal decoder's
// own source folded for that opcode, so the two run the same reads, writes
// and cycles in the same order and differ only in their dispatch.
#include "snes/audio/spc.h"
#include "snes/audio/spc_ops.h"

// The registers live in a local copy while instructions run, so that audio
// RAM stores cannot force them back to memory; the bus (apu.cpp, the S-DSP)
// never looks at the SPC700 while an instruction runs.
int spc_stepFast(Spc* s) {
  SpcFlat local;
  static_cast<Spc&>(local) = *s;
  const int cycles = spcStepFlat(&local);
  *s = local;
  return cycles;
}

[[gnu::always_inline]] static inline int stepFlat(SpcFlat* s) { return spcStepFlat(s); }

template <class... Sampler>
static uint32_t runBatch(Spc* s, uint32_t budget, uint32_t* lag, bool* looped, Sampler... sampler) {
  if (spc_tracing()) return spcRunBatch<Spc, spc_runOpcode>(s, budget, lag, looped, sampler...);
  SpcFlat local;
  static_cast<Spc&>(local) = *s;
  const uint32_t used = spcRunBatch<SpcFlat, stepFlat>(&local, budget, lag, looped, sampler...);
  *s = local;
  return used;
}

uint32_t spc_runBatch(Spc* s, uint32_t budget, uint32_t* lag, bool* looped) {
  return runBatch(s, budget, lag, looped);
}

uint32_t spc_runBatchSampling(Spc* s, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp, uint32_t* nextSample) {
  return runBatch(s, budget, lag, looped, SpcSampler{dsp, nextSample});
}
