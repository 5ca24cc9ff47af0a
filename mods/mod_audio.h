// Mod audio: clips of signed 16-bit PCM played on eight voices and mixed on
// top of the game's sound. Every operation but the mixer and the generation
// read takes the audio lock; the mixer runs inside the audio pull, which
// holds it. Refusals are silent: 0 results, no message.
#pragma once

#include <cstdint>

// Clip id 1-64, or 0. The frames are copied; channels 1 or 2, 8-192 kHz.
uint32_t snes_mod_audio_register_pcm_s16(const int16_t* frames, uint32_t frame_count, uint32_t sample_rate,
                                         uint32_t channels);
void snes_mod_audio_unregister(uint32_t clip);
// 1 when a voice was started.
int snes_mod_audio_play(uint32_t clip, int32_t gain_percent);
// Voice handles: > 0, valid while that start is still playing; 0 = refused.
int32_t snes_mod_audio_play_voice(uint32_t clip, int32_t gain_percent);
// loop_end 0 = the clip's end; the region spans at least two frames.
int32_t snes_mod_audio_play_loop(uint32_t clip, int32_t gain_percent, uint32_t loop_start, uint32_t loop_end);
int snes_mod_audio_set_voice_gain(int32_t voice, int32_t gain_percent);  // 0-200
int snes_mod_audio_set_voice_pitch(int32_t voice, int32_t pitch);        // 1024 = normal, 256-4096
void snes_mod_audio_stop_voice(int32_t voice);
int snes_mod_audio_voice_active(int32_t voice);
// Drops every voice (machine reset, state load, pacing reset); clips stay.
void snes_mod_audio_stop_all();
// Counts snes_mod_audio_stop_all calls, so a mod can notice dropped voices.
uint32_t snes_mod_audio_reset_generation();
// Adds the playing voices into the block (interleaved when stereo), saturating.
void snes_mod_audio_mix(int16_t* samples, int frames, int rate, int channels);
