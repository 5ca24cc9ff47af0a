// The mod-audio mixer's exact samples, voice allocation and replacement,
// loop regions, clip registration limits and handles.
#include "mods/mod_audio.h"

#include "tests/mods/mods_test_util.h"

namespace {

struct ModAudio : ::testing::Test {
  std::vector<uint32_t> clips;
  uint32_t clip(const std::vector<int16_t>& s, uint32_t rate = 48000, uint32_t channels = 1) {
    uint32_t id = snes_mod_audio_register_pcm_s16(s.data(), static_cast<uint32_t>(s.size() / channels), rate, channels);
    if (id) clips.push_back(id);
    return id;
  }
  std::vector<int16_t> mix(int frames, int channels = 2, int rate = 48000, int16_t fill = 0) {
    std::vector<int16_t> block(static_cast<size_t>(frames) * channels, fill);
    snes_mod_audio_mix(block.data(), frames, rate, channels);
    return block;
  }
  void TearDown() override {
    snes_mod_audio_stop_all();
    for (uint32_t id : clips) snes_mod_audio_unregister(id);
  }
};

}  // namespace

TEST_F(ModAudio, MonoClipAtTheOutputRateIsReproducedExactly) {
  uint32_t id = clip({100, -200, 300, 32767});
  ASSERT_NE(id, 0u);
  int32_t v = snes_mod_audio_play_voice(id, 100);
  ASSERT_GT(v, 0);
  EXPECT_EQ(mix(3), (std::vector<int16_t>{100, 100, -200, -200, 300, 300}));
  EXPECT_EQ(snes_mod_audio_voice_active(v), 1);
  EXPECT_EQ(mix(2), (std::vector<int16_t>{32767, 32767, 0, 0}));
  EXPECT_EQ(snes_mod_audio_voice_active(v), 0);  // cleared after its last frame
}

TEST_F(ModAudio, InterpolationGainSaturationAndChannelMapping) {
  // 32 kHz into 48 kHz: two thirds of a frame per output frame, truncated.
  uint32_t ramp = clip({0, 300, 600, 900}, 32000);
  ASSERT_EQ(snes_mod_audio_play(ramp, 100), 1);
  EXPECT_EQ(mix(4, 1), (std::vector<int16_t>{0, 199, 399, 599}));
  snes_mod_audio_stop_all();

  uint32_t loud = clip({32767, -32768, 1000});
  snes_mod_audio_play(loud, 200);
  snes_mod_audio_play(loud, 0);
  EXPECT_EQ(mix(3, 1, 48000, 100), (std::vector<int16_t>{32767, -32768, 2100}));
  EXPECT_EQ(mix(1, 1), (std::vector<int16_t>{0}));  // the silent voice ended on time too
  snes_mod_audio_play(loud, 100);
  EXPECT_EQ(mix(1, 2, 48000, 32000), (std::vector<int16_t>{32767, 32767}));  // mixed into, saturated
  snes_mod_audio_stop_all();

  uint32_t stereo = clip({3, 0, -3, 0, 10, 20}, 48000, 2);
  snes_mod_audio_play(stereo, 100);
  EXPECT_EQ(mix(3, 1), (std::vector<int16_t>{1, -1, 15}));
  snes_mod_audio_play(stereo, 50);
  EXPECT_EQ(mix(3, 2), (std::vector<int16_t>{1, 0, -1, 0, 5, 10}));
}

TEST_F(ModAudio, BadBlocksChangeNothing) {
  uint32_t id = clip({5, 6});
  int32_t v = snes_mod_audio_play_voice(id, 100);
  std::vector<int16_t> block(4, 7);
  snes_mod_audio_mix(block.data(), 2, 48000, 3);
  snes_mod_audio_mix(block.data(), 2, 7999, 2);
  snes_mod_audio_mix(block.data(), 2, 192001, 2);
  snes_mod_audio_mix(block.data(), 0, 48000, 2);
  snes_mod_audio_mix(nullptr, 2, 48000, 2);
  EXPECT_EQ(block, (std::vector<int16_t>{7, 7, 7, 7}));
  EXPECT_EQ(mix(1, 1), (std::vector<int16_t>{5}));  // the voice did not advance
  EXPECT_EQ(snes_mod_audio_voice_active(v), 1);
}

TEST_F(ModAudio, PitchAndHandles) {
  std::vector<int16_t> s(16);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i * 10);
  uint32_t id = clip(s);
  int32_t v = snes_mod_audio_play_voice(id, 100);
  EXPECT_EQ(snes_mod_audio_set_voice_pitch(v, 5000), 1);  // stored as 4096: four frames per output frame
  EXPECT_EQ(mix(4, 1), (std::vector<int16_t>{0, 40, 80, 120}));
  EXPECT_EQ(snes_mod_audio_voice_active(v), 0);
  v = snes_mod_audio_play_voice(id, 100);
  EXPECT_EQ(snes_mod_audio_set_voice_pitch(v, 10), 1);  // 256: a quarter frame each
  EXPECT_EQ(snes_mod_audio_set_voice_gain(v, 500), 1);  // 200
  EXPECT_EQ(mix(5, 1), (std::vector<int16_t>{0, 4, 10, 14, 20}));
  for (int32_t bad : {0, -1, (v & ~15), (v & ~15) | 9, (v & ~15) | 15, v + 16}) {
    EXPECT_EQ(snes_mod_audio_set_voice_gain(bad, 100), 0) << bad;
    EXPECT_EQ(snes_mod_audio_voice_active(bad), 0) << bad;
  }
  uint32_t before = snes_mod_audio_reset_generation();
  snes_mod_audio_stop_all();
  EXPECT_EQ(snes_mod_audio_reset_generation(), before + 1);
  EXPECT_EQ(snes_mod_audio_voice_active(v), 0);
  EXPECT_EQ(snes_mod_audio_play(999, 100), 0);
  EXPECT_EQ(snes_mod_audio_play_voice(0, 100), 0);
}

TEST_F(ModAudio, VoicesAreReplacedInRotationLoopsLast) {
  uint32_t id = clip(std::vector<int16_t>(1000, 1));
  std::vector<int32_t> h;
  for (int i = 0; i < 10; ++i) h.push_back(snes_mod_audio_play_voice(id, 100));
  EXPECT_EQ(h[8] & 15, 1);  // the ninth takes voice 0
  EXPECT_EQ(h[9] & 15, 2);  // the tenth voice 1
  EXPECT_EQ(snes_mod_audio_voice_active(h[0]), 0);
  EXPECT_EQ(snes_mod_audio_voice_active(h[1]), 0);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(snes_mod_audio_voice_active(h[i]), 1) << i;
  // With voice 0 (at the cursor) looping, the next start takes voice 1.
  snes_mod_audio_stop_all();
  for (int i = 0; i < 8; ++i) h[i] = i == 0 ? snes_mod_audio_play_loop(id, 100, 0, 0) : snes_mod_audio_play_voice(id, 100);
  EXPECT_EQ(snes_mod_audio_play_voice(id, 100) & 15, 2);
  // All looping: the voice at the cursor goes, and the cursor moves on.
  snes_mod_audio_stop_all();
  for (int i = 0; i < 8; ++i) snes_mod_audio_play_loop(id, 100, 0, 0);
  EXPECT_EQ(snes_mod_audio_play_loop(id, 100, 0, 0) & 15, 1);
  EXPECT_EQ(snes_mod_audio_play_loop(id, 100, 0, 0) & 15, 2);
}

TEST_F(ModAudio, LoopRegions) {
  std::vector<int16_t> s(100);
  for (int i = 0; i < 100; ++i) s[i] = static_cast<int16_t>(i);
  uint32_t id = clip(s);
  uint32_t one = clip({7});
  EXPECT_EQ(snes_mod_audio_play_loop(id, 100, 49, 50), 0);  // one frame
  EXPECT_EQ(snes_mod_audio_play_loop(one, 100, 0, 0), 0);
  EXPECT_EQ(snes_mod_audio_play_loop(one, 100, 5, 0), 0);
  uint32_t small = clip({10, 20, 30, 40});
  ASSERT_GT(snes_mod_audio_play_loop(small, 100, 1, 3), 0);
  EXPECT_EQ(mix(7, 1), (std::vector<int16_t>{10, 20, 30, 20, 30, 20, 30}));
  snes_mod_audio_stop_all();
  // Start at the settled end: the loop runs from frame 0 to the end.
  ASSERT_GT(snes_mod_audio_play_loop(id, 100, 50, 50), 0);
  std::vector<int16_t> out = mix(52, 1);
  EXPECT_EQ(out[49], 49);
  EXPECT_EQ(out[50], 0);
  EXPECT_EQ(out[51], 1);
  snes_mod_audio_stop_all();
  ASSERT_GT(snes_mod_audio_play_loop(id, 100, 150, 0), 0);
  out = mix(101, 1);
  EXPECT_EQ(out[99], 99);
  EXPECT_EQ(out[100], 0);
}

TEST_F(ModAudio, RegistrationLimits) {
  std::vector<int16_t> tiny = {1, 2};
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(nullptr, 2, 48000, 1), 0u);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(tiny.data(), 0, 48000, 1), 0u);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(tiny.data(), 2, 7999, 1), 0u);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(tiny.data(), 2, 192001, 1), 0u);
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(tiny.data(), 1, 48000, 3), 0u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(clip(tiny), static_cast<uint32_t>(i + 1));
  EXPECT_EQ(clip(tiny), 0u);
  int32_t v = snes_mod_audio_play_voice(5, 100);
  snes_mod_audio_unregister(5);
  EXPECT_EQ(snes_mod_audio_voice_active(v), 0);  // silenced with its clip
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(tiny.data(), 2, 48000, 1), 5u);
  for (uint32_t id : clips) snes_mod_audio_unregister(id);
  clips.clear();

  std::vector<int16_t> budget(8388608 + 1);  // 16 MiB + 2 bytes of mono
  EXPECT_EQ(snes_mod_audio_register_pcm_s16(budget.data(), 8388609, 48000, 1), 0u);
  uint32_t full = clip(std::vector<int16_t>(8388608));
  ASSERT_NE(full, 0u);
  EXPECT_EQ(clip(tiny), 0u);  // the budget is spent
  snes_mod_audio_unregister(full);
  clips.clear();
  EXPECT_NE(clip(tiny), 0u);
}
