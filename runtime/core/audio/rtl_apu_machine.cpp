// Where the runtime's audio code finds the APU: the machine's, or one a test stands in.
#include "runtime/core/audio/rtl_apu.h"
#include "base/audio_lock.h"
#include "snes/audio/apu.h"
#include "snes/audio/dsp.h"
#include "snes/machine/snes.h"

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

// The audio lock's producer hold-back waits on this ring.
[[maybe_unused]] static const bool s_pending_source = (audio_lock_set_pending_source(rtl_audio_pending_frames), true);
