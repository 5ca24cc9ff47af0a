#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/audio_lock.h"
#include "runtime/core/audio/rtl_apu.h"
#include "tests/audio/audio_fixture.h"

namespace {

// Thread-locals are copied before comparing: gtest binds references to its arguments.
int depth() { return g_apu_lock_depth; }
bool stalled() { return g_audio_consumer_stalled; }
bool producing() { return g_audio_producer_active; }

struct PaceRig {
  ApuHolder h;
  PaceRig(uint32_t queued) {
    rtl_apu_set_override(h.apu);
    h.apu->dsp->ringWrite = queued;
    g_audio_consumer_stalled = false;
    g_audio_producer_active = true;
  }
  ~PaceRig() {
    g_audio_producer_active = false;
    g_audio_consumer_stalled = false;
    rtl_apu_set_override(nullptr);
  }
};

// Stands in for the host's audio callback: takes the mutex directly, counts
// itself and drains a block of frames every millisecond.
struct FakeConsumer {
  Dsp* dsp;
  std::atomic<bool> stop{false};
  std::thread t;
  explicit FakeConsumer(Dsp* d) : dsp(d) {
    t = std::thread([this] {
      while (!stop) {
        {
          std::lock_guard<std::recursive_mutex> g(g_audio_mutex);
          g_audio_callback_count++;
          dsp_advance(dsp, 512);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~FakeConsumer() {
    stop = true;
    t.join();
  }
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
  FakeConsumer consumer(rig.h.apu->dsp);
  RtlApuLock();
  RtlApuLock();
  RtlApuUnlock();  // inner release never waits
  RtlApuUnlock();  // outermost release by the producer waits for the consumer
  RtlApuLock();
  EXPECT_LE(dsp_available(rig.h.apu->dsp), kAudioPaceHighWater);
  RtlApuUnlock();
  EXPECT_TRUE(producing());
  EXPECT_FALSE(stalled());
}

TEST(AudioLock, GivesUpOnAStalledConsumerUntilItsCallbackRunsAgain) {
  PaceRig rig(8000);
  RtlApuLock();
  RtlApuUnlock();  // nobody drains: gives up after the limit
  EXPECT_TRUE(stalled());
  EXPECT_FALSE(producing());
  EXPECT_EQ(uint64_t{g_audio_stalled_callback}, g_audio_callback_count);

  g_audio_producer_active = true;
  RtlApuLock();
  RtlApuUnlock();  // no callback since the stall: no wait, stall kept
  EXPECT_TRUE(stalled());
  EXPECT_TRUE(producing());

  FakeConsumer consumer(rig.h.apu->dsp);  // the device pulls again
  while (true) {
    std::lock_guard<std::recursive_mutex> g(g_audio_mutex);
    if (g_audio_callback_count != g_audio_stalled_callback) break;
  }
  RtlApuLock();
  RtlApuUnlock();  // the stall is cleared and pacing resumes
  EXPECT_FALSE(stalled());
  EXPECT_TRUE(producing());
  RtlApuLock();
  EXPECT_LE(dsp_available(rig.h.apu->dsp), kAudioPaceHighWater);
  RtlApuUnlock();
}

TEST(AudioLock, OtherThreadsNeverWait) {
  PaceRig rig(8000);
  std::thread([] {
    RtlApuLock();
    RtlApuUnlock();
    EXPECT_FALSE(stalled());
  }).join();
  EXPECT_EQ(dsp_available(rig.h.apu->dsp), 8000u);
}

}  // namespace
