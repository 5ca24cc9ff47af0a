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

// spcRunBatch's loop for the flat decoder: an instruction wholly in plain
// RAM fetches its bytes straight from audio RAM, and the sample and budget
// tests fold into one bound (an instruction never spans two samples).
template <bool kSampling>
static uint32_t runFlat(Spc* spc, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp, uint32_t* nextSample) {
  SpcFlatDirect local;
  static_cast<Spc&>(local) = *spc;
  SpcFlatDirect* s = &local;
  uint32_t used = 0;
  uint32_t next = kSampling ? *nextSample : UINT32_MAX;
  for (;;) {
    const uint32_t stop = next < budget ? next + 1 : budget;
    do {
      const uint16_t at = s->pc;
      uint32_t c;
      if (s->halted) c = 1;
      else if (spcPlainCode(at)) c = static_cast<uint32_t>(spcExecFlat(s));
      else c = static_cast<uint32_t>(spcExecFlat(static_cast<SpcFlat*>(s)));
      used += c;
      *lag += c;
      if (static_cast<uint32_t>(at - s->pc) <= 16u) {
        *looped = true;
        goto done;
      }
    } while (used < stop);
    if (used >= budget) break;
    dsp_cycle(dsp);
    next += 32;
  }
done:
  if (kSampling) *nextSample = next;
  *spc = local;
  return used;
}

uint32_t spc_runBatch(Spc* s, uint32_t budget, uint32_t* lag, bool* looped) {
  if (spc_tracing()) return spcRunBatch<Spc, spc_runOpcode>(s, budget, lag, looped);
  return runFlat<false>(s, budget, lag, looped, nullptr, nullptr);
}

uint32_t spc_runBatchSampling(Spc* s, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp, uint32_t* nextSample) {
  if (spc_tracing()) return spcRunBatch<Spc, spc_runOpcode>(s, budget, lag, looped, SpcSampler{dsp, nextSample});
  return runFlat<true>(s, budget, lag, looped, dsp, nextSample);
}
