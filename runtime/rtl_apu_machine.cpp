// Where the runtime's audio code finds the APU: the machine's, or one a test stands in.
#include "runtime/rtl_apu.h"
#include "snes/apu.h"
#include "snes/dsp.h"
#include "snes/snes.h"

static Apu* s_apu_override = nullptr;

Apu* rtl_apu_machine() {
  if (s_apu_override) return s_apu_override;
  return g_snes ? g_snes->apu : nullptr;
}

void rtl_apu_set_override(Apu* apu) { s_apu_override = apu; }

uint32_t rtl_audio_pending_frames() {
  Apu* apu = rtl_apu_machine();
  return apu && apu->dsp ? dsp_available(apu->dsp) : 0;
}
