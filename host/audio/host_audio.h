// Audio output: the device stream's pull callback, the output block it hands
// out across requests, volume, flush, and opening the device.
#pragma once

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

extern SDL_AudioStream* g_audio_stream;
extern SDL_AudioDeviceID g_audio_device;
extern uint8_t g_audio_channels;
extern int32_t g_frames_per_block;
extern int16_t* g_audiobuffer;
extern uint32_t g_audiobuffer_cur, g_audiobuffer_end;  // byte positions in the block
extern bool g_audio_primed;
extern int32_t g_sdl_audio_mixer_volume;  // 0..128
extern bool g_volume_changed;

constexpr uint32_t kAudioPrimeFrames = 2135;  // the ring must hold more than this to start
constexpr uint32_t kAudioReprimeFrames = 3;

int32_t host_audio_block_frames(int rate);
int32_t host_audio_gain(int volume);
// Sets up the output block for `rate` (no device needed).
bool host_audio_prepare_block(int rate);
void host_audio_free_block();

// Fills `out` with `bytes` of output, as the device callback does (the audio
// lock is taken inside). `available` and `render` default to the S-DSP ring
// and RtlRenderAudio; tests give their own.
using HostAudioAvailableFn = uint32_t (*)();
using HostAudioRenderFn = void (*)(int16_t* buffer, int frames, int channels);
void host_audio_set_source(HostAudioAvailableFn available, HostAudioRenderFn render);
bool host_audio_produce(uint8_t* out, int bytes);

void SDLCALL AudioStreamCallback(void* user, SDL_AudioStream* stream, int additional, int total);
void AudioFlush();
void HandleVolumeAdjustment(int direction);
// Opens the default playback device (start-up); false with SDL's reason in
// why.
bool host_audio_open(int freq, char* why, size_t why_size);
// No sound this run (SDL's audio or its device did not start, for `why`): the
// game plays silent, as with EnableAudio = 0, and the display and standard
// error say why.
void host_audio_play_silent(const char* why);
constexpr int kAudioNoticeMs = 6000;
// Why this run plays without sound (SDL's reason), or null while it has its
// device or the player turned sound off.
const char* host_audio_silent_reason();
void host_audio_close();
