// The SPC700's fast decoder: one case per opcode, each the literal decoder's
// own source folded for that opcode, so the two run the same reads, writes
// and cycles in the same order and differ only in their dispatch.
#include "snes/audio/spc.h"
#include "snes/audio/spc_ops.h"

int spc_stepFast(Spc* s) { return spcStepFlat(s); }

[[gnu::always_inline]] static inline int stepFlat(Spc* s) { return spcStepFlat(s); }

uint32_t spc_runBatch(Spc* s, uint32_t budget, uint32_t* lag, bool* looped) {
  if (spc_tracing()) return spcRunBatch<spc_runOpcode>(s, budget, lag, looped);
  return spcRunBatch<stepFlat>(s, budget, lag, looped);
}
