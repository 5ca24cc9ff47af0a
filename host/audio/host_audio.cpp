#include "host/audio/host_audio.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/audio_lock.h"
#include "host/base/host_report.h"
#include "host/config/qvr_config.h"
#include "runtime/core/audio/rtl_apu.h"
#include "services/overlay/osd.h"
#include "services/play/play_services.h"
#include "snes/audio/audio_trace.h"

SDL_AudioStream* g_audio_stream = nullptr;
SDL_AudioDeviceID g_audio_device = 0;
uint8_t g_audio_channels = 2;
int32_t g_frames_per_block = 0;
int16_t* g_audiobuffer = nullptr;
uint32_t g_audiobuffer_cur = 0, g_audiobuffer_end = 0;
bool g_audio_primed = false;
int32_t g_sdl_audio_mixer_volume = 128;
bool g_volume_changed = false;

static uint8_t* g_audio_stream_buffer = nullptr;
static int g_audio_stream_buffer_size = 0;
static std::atomic<int> s_first_callback{0};
static HostAudioAvailableFn s_available = nullptr;
static HostAudioRenderFn s_render = nullptr;

int32_t host_audio_block_frames(int rate) { return (int32_t)(((int64_t)rate * 534 + 16020) / 32040); }
int32_t host_audio_gain(int volume) { return (int32_t)(((unsigned)volume * 128u + 50u) / 100u); }

bool host_audio_prepare_block(int rate) {
  g_audio_channels = 2;
  g_frames_per_block = host_audio_block_frames(rate);
  std::free(g_audiobuffer);
  g_audiobuffer = static_cast<int16_t*>(std::calloc((size_t)g_frames_per_block * g_audio_channels, 2));
  g_audiobuffer_cur = g_audiobuffer_end = 0;
  g_audio_primed = false;
  return g_audiobuffer != nullptr;
}

void host_audio_free_block() {
  std::free(g_audiobuffer);
  g_audiobuffer = nullptr;
  g_frames_per_block = 0;
  std::free(g_audio_stream_buffer);
  g_audio_stream_buffer = nullptr;
  g_audio_stream_buffer_size = 0;
}

void host_audio_set_source(HostAudioAvailableFn available, HostAudioRenderFn render) {
  s_available = available;
  s_render = render;
}

static uint32_t available_frames() { return s_available ? s_available() : rtl_audio_pending_frames(); }

bool host_audio_produce(uint8_t* out, int n) {
  if (!g_audiobuffer || n <= 0) return false;
  std::lock_guard<std::recursive_mutex> lock(g_audio_mutex);
  ++g_audio_callback_count;
  const uint32_t block_bytes = (uint32_t)g_audio_channels * (uint32_t)g_frames_per_block * 2;
  uint8_t* block = reinterpret_cast<uint8_t*>(g_audiobuffer);
  int written = 0;
  while (written < n) {
    if (g_audiobuffer_cur == g_audiobuffer_end) {
      uint32_t a = available_frames();
      if (g_audio_primed || a > kAudioPrimeFrames) {
        g_audio_primed = true;
        if (s_render) s_render(g_audiobuffer, g_frames_per_block, g_audio_channels);
        else RtlRenderAudio(g_audiobuffer, g_frames_per_block, g_audio_channels);
        if (available_frames() <= kAudioReprimeFrames) g_audio_primed = false;
      } else {
        std::memset(g_audiobuffer, 0, block_bytes);
        audio_trace_on_output_underflow(a, (uint32_t)g_frames_per_block);
      }
      g_audiobuffer_cur = 0;
      g_audiobuffer_end = block_bytes;
    }
    int len = (int)(g_audiobuffer_end - g_audiobuffer_cur);
    if (len > n - written) len = n - written;
    if (g_sdl_audio_mixer_volume >= 128) {
      std::memcpy(out + written, block + g_audiobuffer_cur, (size_t)len);
    } else {
      std::memset(out + written, 0, (size_t)len);
      SDL_MixAudio(out + written, block + g_audiobuffer_cur, SDL_AUDIO_S16LE, (Uint32)len,
                   (float)g_sdl_audio_mixer_volume / 128.0f);
    }
    g_audiobuffer_cur += (uint32_t)len;
    written += len;
  }
  return true;
}

void SDLCALL AudioStreamCallback(void*, SDL_AudioStream* stream, int additional, int) {
  if (additional <= 0) return;
  if (g_audio_stream_buffer_size < additional) {
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(g_audio_stream_buffer, (size_t)additional));
    if (!grown) return;
    g_audio_stream_buffer = grown;
    g_audio_stream_buffer_size = additional;
  }
  int expected = 0;
  if (s_first_callback.compare_exchange_strong(expected, 1))
    host_report_breadcrumb("first audio callback (len=%d)", additional);
  if (host_audio_produce(g_audio_stream_buffer, additional))
    SDL_PutAudioStreamData(stream, g_audio_stream_buffer, additional);
}

void AudioFlush() {
  RtlApuLock();
  g_audio_primed = false;
  g_audiobuffer_end = g_audiobuffer_cur;
  RtlApuUnlock();
  if (g_audio_stream) SDL_ClearAudioStream(g_audio_stream);
}

void HandleVolumeAdjustment(int direction) {
  int v = g_config.volume + 5 * direction;
  g_config.volume = v < 0 ? 0 : v > 100 ? 100 : v;
  g_sdl_audio_mixer_volume = host_audio_gain(g_config.volume);
  g_volume_changed = true;
  snes_osd_note_volume(g_config.volume);
}

bool host_audio_open(int freq, char* why, size_t why_size) {
  int count = 0;
  SDL_AudioDeviceID* devs = SDL_GetAudioPlaybackDevices(&count);
  host_report_breadcrumb("audio outputs: %d device(s)", count);
  for (int i = 0; i < count && i < 8; ++i) {
    const char* name = SDL_GetAudioDeviceName(devs[i]);
    host_report_breadcrumb("audio output[%d]: %s", i, name ? name : "(null)");
  }
  SDL_free(devs);
  SDL_AudioSpec want{SDL_AUDIO_S16LE, 2, freq};
  g_audio_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &want, AudioStreamCallback, nullptr);
  if (!g_audio_stream) {
    std::snprintf(why, why_size, "%s", SDL_GetError());
    host_report_breadcrumb("audio device open FAILED: %s", why);
    return false;
  }
  g_audio_device = SDL_GetAudioStreamDevice(g_audio_stream);
  SDL_AudioSpec have{};
  int sample_frames = 0;
  if (!SDL_GetAudioDeviceFormat(g_audio_device, &have, &sample_frames)) have = want;
  // The stream converts to the device; what the guest side must produce is
  // the stream's own input rate.
  int f = want.freq;
  RtlSetAudioOutputRate((double)f);
  host_audio_prepare_block(f);
  host_report_breadcrumb("audio device opened: freq=%d (want %d) ch=%d samples=%d frames_per_block=%d", have.freq,
                         freq, (int)g_audio_channels, sample_frames, (int)g_frames_per_block);
  return true;
}

static char s_silent_why[512];

const char* host_audio_silent_reason() { return s_silent_why[0] ? s_silent_why : nullptr; }

void host_audio_play_silent(const char* why) {
  if (!why || !*why) why = "no audio output";
  std::snprintf(s_silent_why, sizeof s_silent_why, "%s", why);
  // As with EnableAudio = 0: no stream, no device, nothing holds the guest
  // back; the setting itself stays the player's.
  g_audio_stream = nullptr;
  g_audio_device = 0;
  RtlSetAudioOutputRate(0);
  std::fprintf(stderr, "[audio] No sound: %s; the game plays without sound\n", why);
  char text[600];
  std::snprintf(text, sizeof text, "No sound: %s", why);
  snes_osd_queue_wrapped(text, kAudioNoticeMs);
}

void host_audio_close() {
  if (g_audio_stream) {
    SDL_PauseAudioStreamDevice(g_audio_stream);
    SDL_DestroyAudioStream(g_audio_stream);
  }
  g_audio_stream = nullptr;
  g_audio_device = 0;
  s_silent_why[0] = 0;
  host_audio_free_block();
}
