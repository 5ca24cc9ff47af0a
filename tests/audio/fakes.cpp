// Doubles for the modules around the audio unit: a machine record that holds
// only what the audio paths read, the guest CPU clock, the frame counter,
// run-ahead's answer and neutral mod audio.
#include "tests/audio/fakes.h"

#include "runtime/core/cpu_state.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/snes.h"

CpuState g_cpu = {};
Snes* g_snes = nullptr;
int32_t snes_frame_counter = 0;
// The frame step's probe, as the runtime installs it.
static uint32_t fake_frame() { return (uint32_t)snes_frame_counter; }
[[maybe_unused]] static const bool s_frame_probe = (audio_trace_set_frame_probe(fake_frame), true);
uint64_t g_apu_pace_cycles_estimate = 0;
uint64_t g_main_cpu_cycles_estimate = 0;
uint8_t g_interp_apu_driving = 0;

FakeWorld g_fake = {};

double snes_catchupApu(Snes* snes) {
  double budget = snes->apuCatchupCycles;
  uint64_t run = budget >= 10000 ? 10000 : budget > 0 ? static_cast<uint64_t>(budget) : 0;
  for (uint64_t i = 0; i < run; i++) apu_cycle(snes->apu);
  snes->apuCatchupCycles = budget - static_cast<double>(run);
  g_fake.catchupCalls++;
  return snes->apuCatchupCycles;
}

// The register dispatch the audio installs its APU ports into; the tests
// call the port path directly.
void rtl_regs_set_apu_ports(const RtlApuPortOps&) {}

void snes_refresh_state_set(uint64_t, uint64_t) {}

// Run-ahead and mod audio, installed as their services install them.
static bool fake_runahead() { return g_fake.runahead; }
static void fake_mod_stop_all() { g_fake.modStops++; }
static void fake_mod_mix(int16_t*, int, int rate, int channels) {
  g_fake.modMixRate = rate;
  g_fake.modMixChannels = channels;
}
static const RtlAudioOverlay k_fake_mod_audio = {fake_mod_mix, fake_mod_stop_all};
[[maybe_unused]] static const bool s_installed =
    (rtl_apu_set_runahead_probe(fake_runahead), rtl_audio_set_overlay(&k_fake_mod_audio), true);
