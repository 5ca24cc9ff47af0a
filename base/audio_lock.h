// The audio lock: one recursive mutex taken around every touch of the APU,
// its ports, the S-DSP output ring, MSU-1 and the audio telemetry, on the
// emulation thread and on the audio thread. The outermost release by the
// thread marked as audio producer paces emulation against the device.
#pragma once

#include <cstdint>
#include <mutex>

extern std::recursive_mutex g_audio_mutex;
// constinit: no dynamic initialisation, so other files reach them without a TLS wrapper.
extern constinit thread_local int32_t g_apu_lock_depth;
extern constinit thread_local bool g_audio_producer_active;
extern constinit thread_local bool g_audio_consumer_stalled;
extern constinit thread_local uint64_t g_audio_stalled_callback;
// Written by the host's audio callback under g_audio_mutex.
extern uint64_t g_audio_callback_count;

constexpr uint32_t kAudioPaceHighWater = 4096;  // frames queued before the producer waits
constexpr uint32_t kAudioPaceLimitMs = 250;

void RtlApuLock();
void RtlApuUnlock();

// How many sample frames wait in the output ring, for the producer
// hold-back; installed by the runtime's audio code (without it the producer
// never waits).
void audio_lock_set_pending_source(uint32_t (*pending_frames)());

// The hold-back's clock in milliseconds and its pause, made with the lock
// released: the steady clock and a sleep. A test that runs the consumer in
// step with the producer's pauses gives its own (null restores both).
void audio_lock_set_clock(uint64_t (*now_ms)(), void (*pause_ms)(uint32_t ms));
