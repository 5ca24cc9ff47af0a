#include "mods/mod_runtime_neutral.h"

#include "host/audio_lock.h"

static uint64_t s_stop_count;
static uint32_t s_mod_audio_generation;

void snes_mod_runtime_frame_tick_c() {}
int snes_mod_runtime_filter_apu_write_c(uint16_t, uint8_t) { return 0; }
uint32_t snes_mod_runtime_synthetic_sram_size_c() { return 0; }

void snes_mod_audio_stop_all() {
  RtlApuLock();
  s_mod_audio_generation++;
  s_stop_count++;
  RtlApuUnlock();
}

void snes_mod_audio_mix(int16_t*, int, int, int) {}
uint64_t snes_mod_audio_stop_count() { return s_stop_count; }
