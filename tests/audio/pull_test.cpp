#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/core/audio/rtl_apu.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/fakes.h"

namespace {

// An APU standing in for the machine's, with the renderer at its start state.
struct PullRig {
  ApuHolder h;
  uint32_t produced = 0;
  PullRig(double rate = 32040) {
    rtl_apu_set_override(h.apu);
    rtl_audio_render_reset();
    RtlSetAudioOutputRate(rate);
  }
  ~PullRig() { rtl_apu_set_override(nullptr); }
  Dsp* dsp() const { return h.apu->dsp; }
  template <typename F>
  void queue(uint32_t n, F value) {
    for (uint32_t i = 0; i < n; i++, produced++) {
      int16_t* f = dsp()->outRing[dsp()->ringWrite & (kDspRingFrames - 1)];
      f[0] = value(produced, 0);
      f[1] = value(produced, 1);
      dsp()->ringWrite++;
    }
  }
  void queueConst(uint32_t n, int16_t l, int16_t r) {
    queue(n, [&](uint32_t, int ch) { return ch ? r : l; });
  }
  std::vector<int16_t> pull(int frames, int channels = 2) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels + 1, 12345);
    RtlRenderAudio(out.data(), frames, channels);
    EXPECT_EQ(out.back(), 12345) << "wrote past the buffer";
    out.pop_back();
    return out;
  }
};

TEST(AudioPull, PrimingPlaysSilenceAndConsumesNothing) {
  PullRig rig;
  rig.queueConst(2000, 500, 500);
  std::vector<int16_t> out = rig.pull(512);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(dsp_available(rig.dsp()), 2000u);
}

TEST(AudioPull, FillSteeringStaysWithinHalfAPercent) {
  struct Row {
    uint32_t queued;
    double rate;
    int frames;
    uint32_t consumed;
  } rows[] = {
      {kAudioFillTarget, 32040, 512, 512},  // at the target: nominal step
      {kDspRingFrames, 32040, 700, 703},    // full ring: 0.5 % fast (703.5), no more
      {kDspRingFrames, 48000, 1000, 670},   // floor(1000 x 1.005 x 32040 / 48000)
  };
  for (const Row& r : rows) {
    PullRig rig(r.rate);
    rig.queueConst(r.queued, 100, 100);
    rig.pull(r.frames);
    EXPECT_EQ(r.queued - dsp_available(rig.dsp()), r.consumed) << r.queued << " @ " << r.rate;
  }
}

TEST(AudioPull, SteadyStreamIsContinuousAcrossPulls) {
  PullRig rig(48000);
  auto sine = [](uint32_t n, int) { return static_cast<int16_t>(10000 * std::sin(n * 2 * M_PI / 320)); };
  rig.queue(2400, sine);
  std::vector<int16_t> all;
  for (int frame = 0; frame < 300; frame++) {
    rig.queue(534, sine);
    uint32_t before = dsp_available(rig.dsp());
    std::vector<int16_t> out = rig.pull(800);
    uint32_t used = before - dsp_available(rig.dsp());
    double nominal = 800 * 32040.0 / 48000;
    EXPECT_GE(used, std::floor(nominal * 0.995)) << frame;
    EXPECT_LE(used, std::ceil(nominal * 1.005) + 1) << frame;
    all.insert(all.end(), out.begin(), out.end());
  }
  // After the fade-in every step between output frames is a small one.
  int worst = 0;
  for (size_t i = 2 * 64 + 2; i < all.size(); i += 2) worst = std::max(worst, std::abs(all[i] - all[i - 2]));
  EXPECT_LE(worst, 200);
  EXPECT_GT(worst, 100);
  EXPECT_EQ(g_fake.modMixRate, 48000);
}

TEST(AudioPull, UnderrunFadesOutThenRePrimesAndFadesIn) {
  PullRig rig;
  rig.queueConst(kAudioFillTarget, 1000, -1000);
  std::vector<int16_t> out = rig.pull(2034);  // step exactly 1 at the target fill
  EXPECT_EQ(out[0], 0);                       // fade-in starts from silence
  EXPECT_EQ(out[2 * 32], 500);
  EXPECT_EQ(out[2 * 100], 1000);
  ASSERT_EQ(dsp_available(rig.dsp()), 102u);

  out = rig.pull(512);
  int h = 0;
  while (h < 512 && out[2 * h] == 1000) h++;
  EXPECT_GT(h, 90);
  EXPECT_LT(h, 102);
  for (int j = 0; j < 64; j++) {
    ASSERT_EQ(out[2 * (h + j)], 1000 * (63 - j) / 64) << j;
    ASSERT_EQ(out[2 * (h + j) + 1], -1000 * (63 - j) / 64) << j;
  }
  for (int i = h + 64; i < 512; i++) ASSERT_EQ(out[2 * i], 0);

  uint32_t left = dsp_available(rig.dsp());
  rig.queueConst(1000, 1000, -1000);
  out = rig.pull(256);  // priming again: silence, nothing consumed
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(dsp_available(rig.dsp()), left + 1000);

  rig.queueConst(kAudioFillTarget, 1000, -1000);
  out = rig.pull(128);
  for (int i = 0; i < 64; i++) ASSERT_EQ(out[2 * i], 1000 * i / 64) << i;
  EXPECT_EQ(out[2 * 64], 1000);
}

TEST(AudioPull, RePrimingFadesOutFromTheLastSample) {
  PullRig rig;
  rig.queueConst(4000, 800, 800);
  rig.pull(200);
  rtl_audio_render_reprime();
  std::vector<int16_t> out = rig.pull(100);
  EXPECT_EQ(out[0], 800 * 63 / 64);
  EXPECT_EQ(out[2 * 63], 0);
  EXPECT_EQ(out[2 * 99], 0);
  out = rig.pull(100);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2 * 99], 800);
}

TEST(AudioPull, MonoIsADownMixAndOtherChannelCountsAreRefused) {
  PullRig rig;
  rig.queueConst(kAudioFillTarget + 500, 1000, 3000);
  rig.pull(100);  // through the fade-in
  std::vector<int16_t> mono = rig.pull(100, 1);
  ASSERT_EQ(mono.size(), 100u);
  for (int16_t s : mono) EXPECT_EQ(s, 2000);
  EXPECT_EQ(g_fake.modMixChannels, 1);
  uint32_t before = dsp_available(rig.dsp());
  std::vector<int16_t> buf(64, 7);
  RtlRenderAudio(buf.data(), 10, 6);
  for (int16_t s : buf) EXPECT_EQ(s, 7);
  EXPECT_EQ(dsp_available(rig.dsp()), before);
  RtlRenderAudio(nullptr, 10, 2);  // no buffer: nothing happens
  EXPECT_EQ(dsp_available(rig.dsp()), before);
}

TEST(AudioPull, OutputRateRange) {
  PullRig rig;
  RtlSetAudioOutputRate(48000);
  EXPECT_EQ(RtlAudioOutputRate(), 48000);
  RtlSetAudioOutputRate(7999);
  RtlSetAudioOutputRate(192001);
  RtlSetAudioOutputRate(NAN);
  EXPECT_EQ(RtlAudioOutputRate(), 48000);
  RtlSetAudioOutputRate(8000);
  EXPECT_EQ(RtlAudioOutputRate(), 8000);
}

TEST(AudioPull, FastForwardRecoveryTrimsAndCrossFades) {
  PullRig rig;
  rig.queueConst(kAudioFillTarget + 10, 1000, 1000);
  rig.pull(100);
  RtlAudioSetFastForward(true);
  rig.queueConst(5000, 1000, 1000);
  RtlAudioSetFastForward(false);
  EXPECT_EQ(dsp_available(rig.dsp()), kAudioFillTarget);
  EXPECT_EQ(g_audio_recovery_frames, 30);
  EXPECT_EQ(g_audio_recovery_remaining, 128);
  rig.pull(100);
  EXPECT_EQ(g_audio_recovery_remaining, 28);
  RtlAudioSetFastForward(false);  // nothing dropped: one recovery frame counted down
  EXPECT_EQ(g_audio_recovery_frames, 29);
}

TEST(AudioPull, ProducerCursorRewindsNeverBelowTheReadCursor) {
  PullRig rig;
  rig.queueConst(3000, 1, 1);
  rig.pull(600);
  uint32_t read = rig.dsp()->ringRead;
  EXPECT_EQ(RtlAudioProducerCursor(), 3000u);
  RtlAudioRewindProducer(2500);
  EXPECT_EQ(dsp_available(rig.dsp()), 2500u - read);
  RtlAudioRewindProducer(read - 10);
  EXPECT_EQ(dsp_available(rig.dsp()), 0u);
}

}  // namespace
