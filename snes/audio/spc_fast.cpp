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
  local.lag = &s->owner->timerLag;  // one instruction owes nothing before it ends
  local.used = local.lagAt = 0;
  local.at = s->pc;
  local.closed = false;
  const int cycles = spcStepFlat(&local);
  *s = local;
  return cycles;
}

// spcRunBatch's loop for the flat decoder: an instruction wholly in plain
// RAM fetches its bytes straight from audio RAM, the sample and budget tests
// fold into one bound (an instruction never spans two samples), the timers'
// cycles are paid only where they are looked at (payLag), and a halted
// SPC700 or a closed loop is tested for only where the bound ends a run
// (onHalt, onJump).
template <bool kSampling>
static uint32_t runFlat(Spc* spc, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp, uint32_t* nextSample) {
  SpcFlatDirect local;
  static_cast<Spc&>(local) = *spc;
  SpcFlatDirect* s = &local;
  s->lag = lag;
  s->used = s->lagAt = 0;
  s->closed = false;
  uint32_t next = kSampling ? *nextSample : UINT32_MAX;
  for (;;) {
    const uint32_t stop = next < budget ? next + 1 : budget;
    s->stop = stop;
    if (!s->halted) {
      do {
        s->at = s->pc;
        uint32_t c;
        if (spcPlainCode(s->at)) c = static_cast<uint32_t>(spcExecFlat(s));
        else c = static_cast<uint32_t>(spcExecFlat(static_cast<SpcFlat*>(s)));
        s->used += c;
      } while (s->used < s->stop);
    }
    if (s->closed) {
      *looped = true;
      goto done;
    }
    // Halted: one cycle at a time on the same pc, which closes a loop at once.
    if (s->halted && s->used < stop) {
      s->used++;
      *looped = true;
      goto done;
    }
    if (s->used >= budget) break;
    dsp_cycle(dsp);
    next += 32;
  }
done:
  payLag(s);
  if (kSampling) *nextSample = next;
  *spc = local;
  return s->used;
}

uint32_t spc_runBatch(Spc* s, uint32_t budget, uint32_t* lag, bool* looped) {
  if (spc_tracing()) return spcRunBatch<Spc, spc_runOpcode>(s, budget, lag, looped);
  return runFlat<false>(s, budget, lag, looped, nullptr, nullptr);
}

uint32_t spc_runBatchSampling(Spc* s, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp, uint32_t* nextSample) {
  if (spc_tracing()) return spcRunBatch<Spc, spc_runOpcode>(s, budget, lag, looped, SpcSampler{dsp, nextSample});
  return runFlat<true>(s, budget, lag, looped, dsp, nextSample);
}
