// The audio lock and the producer hold-back that lets the audio device pace emulation.
#include "base/audio_lock.h"

#include <chrono>
#include <cstdio>
#include <thread>


std::recursive_mutex g_audio_mutex;
constinit thread_local int32_t g_apu_lock_depth = 0;
constinit thread_local bool g_audio_producer_active = false;
constinit thread_local bool g_audio_consumer_stalled = false;
constinit thread_local uint64_t g_audio_stalled_callback = 0;
uint64_t g_audio_callback_count = 0;
static uint32_t (*s_pending_frames)() = nullptr;

static uint64_t steady_ms() {
  using namespace std::chrono;
  return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
static void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
static uint64_t (*s_now_ms)() = steady_ms;
static void (*s_pause_ms)(uint32_t) = sleep_ms;

void audio_lock_set_pending_source(uint32_t (*pending_frames)()) { s_pending_frames = pending_frames; }

void audio_lock_set_clock(uint64_t (*now_ms)(), void (*pause_ms)(uint32_t ms)) {
  s_now_ms = now_ms ? now_ms : steady_ms;
  s_pause_ms = pause_ms ? pause_ms : sleep_ms;
}

void RtlApuLock() {
  g_audio_mutex.lock();
  g_apu_lock_depth++;
}

void RtlApuUnlock() {
  if (g_apu_lock_depth <= 0) {
    // An unpaired release would unlock a mutex this thread does not hold.
    static int s_reported = 0;
    if (s_reported++ < 20) std::fprintf(stderr, "[audio] unlock without a matching lock ignored\n");
    return;
  }
  g_apu_lock_depth--;
  if (g_apu_lock_depth != 0 || !g_audio_producer_active) {
    g_audio_mutex.unlock();
    return;
  }
  if (g_audio_consumer_stalled) {
    if (g_audio_stalled_callback == g_audio_callback_count) {
      g_audio_mutex.unlock();
      return;
    }
    g_audio_consumer_stalled = false;
  }
  const uint64_t deadline = s_now_ms() + kAudioPaceLimitMs;
  while (s_pending_frames && s_pending_frames() > kAudioPaceHighWater) {
    g_audio_mutex.unlock();
    s_pause_ms(1);
    g_audio_mutex.lock();
    if (s_now_ms() >= deadline) {
      g_audio_consumer_stalled = true;
      g_audio_stalled_callback = g_audio_callback_count;
      g_audio_producer_active = false;
      break;
    }
  }
  g_audio_mutex.unlock();
}
