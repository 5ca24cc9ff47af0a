// A damaged APU save state (APU, S-DSP and SPC700 blocks) must load without
// leaving any index outside its table, and the unit must then run: random
// audio RAM also makes the SPC700 execute arbitrary code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/state_stream.h"
#include "snes/audio/apu.h"
#include "snes/audio/dsp.h"
#include "snes/machine/snes.h"
#include "snes/audio/spc.h"

Snes* g_snes = nullptr;  // no machine: the audio lock sees no pending frames

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Apu* apu = [] {
    Apu* a = apu_init();
    apu_reset(a);
    return a;
  }();
  if (size == 0) return 0;
  const size_t total = kApuBlockSize + kDspBlockSize + kSpcBlockSize;
  std::vector<uint8_t> state(total);
  for (size_t i = 0; i < total; i++) state[i] = data[i % size] ^ static_cast<uint8_t>(i * 131 >> 3);
  StateStream s = state_stream_memory_load(state.data(), size >= total ? total : size * 64 % total);
  apu_saveload(apu, &s);
  for (int i = 0; i < 4096; i++) apu_cycle(apu);
  int16_t l, r;
  for (uint32_t i = 0; i < dsp_available(apu->dsp) && i < 64; i++) dsp_peek(apu->dsp, i, &l, &r);
  dsp_advance(apu->dsp, 100);
  uint8_t sched[kApuPortSchedSize];
  for (size_t i = 0; i < sizeof sched; i++) sched[i] = data[(i * 7) % size];
  apu_port_sched_restore(apu, sched);
  apu_runToGuestCycle(apu, apu->anchorGuest + 500, 2000);
  apu_reset(apu);
  return 0;
}
