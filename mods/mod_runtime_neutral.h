// The mod runtime's services as the core calls them. No mod plugin, frame
// callback or APU-write filter is registered in this title, so each answers
// its neutral result; the calls stay in place for a runtime that has some.
#pragma once

#include <cstdint>

void snes_mod_runtime_frame_tick_c();
// Non-zero when a registered filter consumed the APU port write.
int snes_mod_runtime_filter_apu_write_c(uint16_t addr, uint8_t value);
// Battery-RAM size a plugin asked for (0 = none).
uint32_t snes_mod_runtime_synthetic_sram_size_c();
void snes_mod_audio_stop_all();
void snes_mod_audio_mix(int16_t* samples, int frames, int rate, int channels);
// Times snes_mod_audio_stop_all ran (for tests of the reset paths).
uint64_t snes_mod_audio_stop_count();
