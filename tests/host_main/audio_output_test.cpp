// The audio callback's block hand-out against a fake ring.
#include <gtest/gtest.h>

#include <vector>

#include "host/audio/host_audio.h"
#include "host/config/qvr_config.h"

namespace {

uint32_t s_avail = 0;
int s_renders = 0;
int16_t s_value = 1000;
uint32_t fake_available() { return s_avail; }
void fake_render(int16_t* buf, int frames, int channels) {
  ++s_renders;
  for (int i = 0; i < frames * channels; ++i) buf[i] = s_value;
  s_avail = s_avail > (uint32_t)frames ? s_avail - (uint32_t)frames : 0;
}

class AudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    host_audio_set_source(fake_available, fake_render);
    ASSERT_TRUE(host_audio_prepare_block(48000));
    s_renders = 0;
    g_sdl_audio_mixer_volume = 128;
  }
  void TearDown() override {
    host_audio_set_source(nullptr, nullptr);
    host_audio_free_block();
  }
};

TEST_F(AudioOutput, BlockSizesAndGain) {
  EXPECT_EQ(host_audio_block_frames(32040), 534);
  EXPECT_EQ(host_audio_block_frames(48000), 800);
  EXPECT_EQ(host_audio_block_frames(44100), 735);
  EXPECT_EQ(host_audio_gain(100), 128);
  EXPECT_EQ(host_audio_gain(50), 64);
  EXPECT_EQ(host_audio_gain(5), 6);
  EXPECT_EQ(host_audio_gain(0), 0);
}

TEST_F(AudioOutput, PrimesAbove2135AndWaitsAgainAtThree) {
  std::vector<uint8_t> out(3200);
  s_avail = 2135;
  host_audio_produce(out.data(), 3200);
  EXPECT_EQ(s_renders, 0);
  EXPECT_FALSE(g_audio_primed);
  for (uint8_t b : out) ASSERT_EQ(b, 0);
  s_avail = 2136;
  host_audio_produce(out.data(), 3200);
  EXPECT_EQ(s_renders, 1);
  EXPECT_TRUE(g_audio_primed);
  // 1,336 frames left: still primed, next refill pulls without waiting.
  s_avail = 803;  // a refill takes 800, leaving 3: output waits for 2,136 again
  host_audio_produce(out.data(), 3200);
  EXPECT_EQ(s_renders, 2);
  EXPECT_FALSE(g_audio_primed);
}

TEST_F(AudioOutput, OneBlockAcrossSevenRequests) {
  s_avail = 100000;
  std::vector<uint8_t> out(512);
  for (int i = 0; i < 6; ++i) host_audio_produce(out.data(), 512);
  EXPECT_EQ(s_renders, 1);  // 3,072 of 3,200 bytes handed out
  host_audio_produce(out.data(), 512);
  EXPECT_EQ(s_renders, 2);  // the seventh also starts the next block
}

TEST_F(AudioOutput, VolumeScalesSamples) {
  struct {
    int volume;
    int16_t want;
  } cases[] = {{100, 1000}, {50, 500}, {0, 0}};
  for (const auto& c : cases) {
    g_sdl_audio_mixer_volume = host_audio_gain(c.volume);
    s_avail = 100000;
    g_audiobuffer_cur = g_audiobuffer_end = 0;
    std::vector<int16_t> out(16);
    host_audio_produce(reinterpret_cast<uint8_t*>(out.data()), 32);
    EXPECT_NEAR(out[3], c.want, 1) << c.volume;
  }
}

TEST(Volume, StepsClampAndMarkChanged) {
  HostConfig saved = g_config;
  g_volume_changed = false;
  g_config.volume = 98;
  HandleVolumeAdjustment(1);
  EXPECT_EQ(g_config.volume, 100);
  g_config.volume = 3;
  HandleVolumeAdjustment(-1);
  EXPECT_EQ(g_config.volume, 0);
  EXPECT_EQ(g_sdl_audio_mixer_volume, 0);
  EXPECT_TRUE(g_volume_changed);
  g_config = saved;
  g_sdl_audio_mixer_volume = 128;
}

}  // namespace
