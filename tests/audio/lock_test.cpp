#include <gtest/gtest.h>

#include <thread>

#include "base/audio_lock.h"
#include "runtime/core/audio/rtl_apu.h"
#include "tests/audio/audio_fixture.h"

namespace {

// Thread-locals are copied before comparing: gtest binds references to its arguments.
int depth() { return g_apu_lock_depth; }
bool stalled() { return g_audio_consumer_stalled; }
bool producing() { return g_audio_producer_active; }

// The hold-back's clock and pause in step: each of the producer's 1 ms
// pauses moves the clock by its length and, while a consumer is attached,
// runs one callback of it (as the host's audio callback: under the mutex,
// counted, a block of 512 frames drained). Nothing waits for a thread and
// nothing reads a clock.
struct Stepped {
  Dsp* consumer = nullptr;
  uint64_t ms = 0;
  uint32_t pauses = 0;
};
Stepped s_step;

uint64_t stepped_now() { return s_step.ms; }
void consume() {
  std::lock_guard<std::recursive_mutex> g(g_audio_mutex);
  g_audio_callback_count++;
  dsp_advance(s_step.consumer, 512);
}
void stepped_pause(uint32_t ms) {
  s_step.ms += ms;
  s_step.pauses++;
  if (s_step.consumer) consume();
}

struct PaceRig {
  ApuHolder h;
  PaceRig(uint32_t queued) {
    rtl_apu_set_override(h.apu);
    h.apu->dsp->ringWrite = queued;
    g_audio_consumer_stalled = false;
    g_audio_producer_active = true;
    s_step = Stepped{};
    audio_lock_set_clock(stepped_now, stepped_pause);
  }
  ~PaceRig() {
    audio_lock_set_clock(nullptr, nullptr);
    s_step = Stepped{};
    g_audio_producer_active = false;
    g_audio_consumer_stalled = false;
    rtl_apu_set_override(nullptr);
  }
  uint32_t queued() const { return dsp_available(h.apu->dsp); }
  void attach_consumer() { s_step.consumer = h.apu->dsp; }
};

TEST(AudioLock, NestsPerThreadAndIgnoresUnpairedRelease) {
  EXPECT_EQ(depth(), 0);
  RtlApuLock();
  RtlApuLock();
  EXPECT_EQ(depth(), 2);
  int otherDepth = -1;
  std::thread([&] { otherDepth = depth(); }).join();
  EXPECT_EQ(otherDepth, 0);
  RtlApuUnlock();
  RtlApuUnlock();
  EXPECT_EQ(depth(), 0);
  RtlApuUnlock();  // unpaired: ignored
  EXPECT_EQ(depth(), 0);
  bool taken = false;
  std::thread([&] {
    taken = g_audio_mutex.try_lock();
    if (taken) g_audio_mutex.unlock();
  }).join();
  EXPECT_TRUE(taken);
}

TEST(AudioLock, ProducerIsHeldBackWhileTooMuchAudioIsQueued) {
  PaceRig rig(8000);
  rig.attach_consumer();
  RtlApuLock();
  RtlApuLock();
  RtlApuUnlock();  // inner release never waits
  EXPECT_EQ(s_step.pauses, 0u);
  RtlApuUnlock();  // outermost release by the producer waits for the consumer
  // 8000 - 7 * 512 frames are still above the high water, 8000 - 8 * 512 no longer.
  EXPECT_EQ(s_step.pauses, 8u);
  EXPECT_EQ(rig.queued(), 8000u - 8 * 512);
  EXPECT_LE(rig.queued(), kAudioPaceHighWater);
  EXPECT_TRUE(producing());
  EXPECT_FALSE(stalled());
  // At the high water or below nothing waits.
  RtlApuLock();
  RtlApuUnlock();
  EXPECT_EQ(s_step.pauses, 8u);
}

TEST(AudioLock, GivesUpOnAStalledConsumerUntilItsCallbackRunsAgain) {
  PaceRig rig(8000);
  RtlApuLock();
  RtlApuUnlock();  // nobody drains: gives up after the limit
  EXPECT_EQ(s_step.ms, uint64_t{kAudioPaceLimitMs});
  EXPECT_EQ(s_step.pauses, kAudioPaceLimitMs);
  EXPECT_TRUE(stalled());
  EXPECT_FALSE(producing());
  EXPECT_EQ(uint64_t{g_audio_stalled_callback}, g_audio_callback_count);
  EXPECT_EQ(rig.queued(), 8000u);

  g_audio_producer_active = true;
  RtlApuLock();
  RtlApuUnlock();  // no callback since the stall: no wait, stall kept
  EXPECT_EQ(s_step.pauses, kAudioPaceLimitMs);
  EXPECT_TRUE(stalled());
  EXPECT_TRUE(producing());

  rig.attach_consumer();
  consume();  // the device pulls again: 7488 frames left
  RtlApuLock();
  RtlApuUnlock();  // the stall is cleared and pacing resumes
  EXPECT_FALSE(stalled());
  EXPECT_TRUE(producing());
  EXPECT_EQ(s_step.pauses, kAudioPaceLimitMs + 7);
  EXPECT_EQ(rig.queued(), 8000u - 8 * 512);
}

TEST(AudioLock, OtherThreadsNeverWait) {
  PaceRig rig(8000);
  rig.attach_consumer();
  std::thread([] {
    RtlApuLock();
    RtlApuUnlock();
    EXPECT_FALSE(stalled());
  }).join();
  EXPECT_EQ(s_step.pauses, 0u);
  EXPECT_EQ(rig.queued(), 8000u);
}

}  // namespace
