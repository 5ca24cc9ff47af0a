#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "shadow_fixture.h"

namespace {

const char kArmedLine[] =
    "[audio] SNES S-DSP shadow mixer ARMED (verified-enhancement; reverts to hardware mix on divergence)\n";
const char kDegradedLine[] = "[audio] SNES S-DSP shadow DEGRADED: shadow/canon correlation ";

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

int16_t expectedSample(float x) {
  if (x <= -32768.0f) return -32768;
  if (x >= 32767.0f) return 32767;
  return static_cast<int16_t>(std::trunc(x));
}

// A hardware-only S-DSP and an armed twin given the same writes.
struct Twins {
  LiveDsp* hw;
  LiveDsp* sh;
  explicit Twins(bool secondVoice = false) {
    {
      ShadowSwitch off(nullptr);
      hw = new LiveDsp(secondVoice);
    }
    ShadowSwitch on("1");
    testing::internal::CaptureStderr();
    sh = new LiveDsp(secondVoice);
    testing::internal::GetCapturedStderr();
  }
  ~Twins() {
    delete hw;
    delete sh;
    g_dsp_voice_mute_mask = 0;
  }
  Twins(const Twins&) = delete;
  Twins& operator=(const Twins&) = delete;
  DspShadow* state() const { return sh->dsp->remix; }
  // Steps both; true when their newest frames are equal.
  bool step() {
    hw->step();
    sh->step();
    int16_t hl, hr, sl, sr;
    hw->newest(&hl, &hr);
    sh->newest(&sl, &sr);
    return hl == sl && hr == sr;
  }
  // Steps both `n` times; returns how many frames differed.
  uint32_t run(uint32_t n) {
    uint32_t differ = 0;
    for (uint32_t i = 0; i < n; i++) differ += step() ? 0 : 1;
    return differ;
  }
};

TEST(ShadowSwitchTest, AnyValueButZeroArmsTheReMix) {
  struct Row {
    const char* value;
    bool on;
  } rows[] = {{nullptr, false}, {"0", false}, {"1", true}, {"", true}, {"off", true}, {"00", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value ? std::string("\"") + r.value + "\"" : std::string("unset"));
    ShadowSwitch sw(r.value);
    std::vector<uint8_t> aram(65536, 0);
    testing::internal::CaptureStderr();
    Dsp* dsp = dsp_init(aram.data());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->remix != nullptr, r.on);
    EXPECT_EQ(count(err, kArmedLine), r.on ? 1u : 0u);
    if (dsp->remix) {
      EXPECT_NE(dsp->remix->armed, 0);
      EXPECT_FALSE(dsp->remix->trusted);
      EXPECT_EQ(dsp->remix->windowsNeeded, 1u);
      EXPECT_FLOAT_EQ(dsp->remix->gain, 1.0f);
      dsp_reset(dsp);  // the re-mix is not reset with the machine
      EXPECT_NE(dsp->remix, nullptr);
    }
    dsp_free(dsp);
  }
}

TEST(ShadowReMix, LiveVoiceTakesOverAfterOneWindowAndWithdrawsAfterThreeBad) {
  Twins t;
  // Untrusted, the armed S-DSP is bit-identical to the hardware one.
  EXPECT_EQ(t.run(kWindowSamples - 1), 0u);
  EXPECT_FALSE(t.state()->trusted);
  t.run(1);
  ASSERT_TRUE(t.state()->trusted);
  EXPECT_FALSE(t.state()->calibrated);  // the re-mix already has the hardware's level
  EXPECT_GE(t.state()->lastRatio, 0.85f);
  EXPECT_LE(t.state()->lastRatio, 1.15f);
  EXPECT_GT(t.state()->lastCorrelation, 0.9f);

  // Trusted: every frame is the float mix, which differs from the hardware mix
  // by its interpolation.
  uint32_t differ = 0;
  for (int i = 0; i < 8192; i++) {
    differ += t.step() ? 0 : 1;
    float l, r;
    dsp_shadow_mix(t.state(), t.sh->dsp, &l, &r);
    int16_t sl, sr;
    t.sh->newest(&sl, &sr);
    ASSERT_EQ(sl, expectedSample(l)) << i;
    ASSERT_EQ(sr, expectedSample(r)) << i;
  }
  EXPECT_GT(differ, 0u);

  // A re-mix gone eight times too loud fails every window: three strikes.
  t.state()->gain = 8.0f;
  t.run(kWindowSamples - 8192);
  t.run(kWindowSamples);
  EXPECT_TRUE(t.state()->trusted);
  EXPECT_EQ(t.state()->strikes, 2u);
  testing::internal::CaptureStderr();
  t.run(kWindowSamples);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(t.state()->trusted);
  EXPECT_EQ(t.state()->failures, 1u);
  EXPECT_EQ(t.state()->windowsNeeded, 2u);
  EXPECT_EQ(count(err, kDegradedLine), 1u);
  EXPECT_EQ(t.state()->message[0], 0);  // printed and cleared
  EXPECT_EQ(t.run(4096), 0u);           // back on the hardware mix
}

TEST(ShadowReMix, TrustedReMixKeepsMutedVoicesSilent) {
  Twins t(true);
  t.run(kWindowSamples);
  ASSERT_TRUE(t.state()->trusted);

  struct Row {
    uint8_t mask;
    uint8_t silenced;  // voices whose level the reference mix drops
  } rows[] = {{0x01, 0x01}, {0x02, 0x02}, {0x03, 0x03}, {0xFC, 0x00}};
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.mask));
    g_dsp_voice_mute_mask = r.mask;
    t.run(64);
    // The mix under the mask equals the unmasked mix of the voices left playing.
    float ml, mr;
    dsp_shadow_mix(t.state(), t.sh->dsp, &ml, &mr);
    g_dsp_voice_mute_mask = 0;
    uint16_t levels[2];
    for (int v = 0; v < 2; v++) {
      levels[v] = t.sh->dsp->voices[v].level;
      if ((r.silenced >> v) & 1) t.sh->dsp->voices[v].level = 0;
    }
    float rl, rr;
    dsp_shadow_mix(t.state(), t.sh->dsp, &rl, &rr);
    for (int v = 0; v < 2; v++) t.sh->dsp->voices[v].level = levels[v];
    EXPECT_FLOAT_EQ(ml, rl);
    EXPECT_FLOAT_EQ(mr, rr);
  }

  // With both voices muted the ring gets silence, exactly as from the hardware mix.
  g_dsp_voice_mute_mask = 0x03;
  t.run(4);
  ASSERT_TRUE(t.state()->trusted);
  for (int i = 0; i < 4096; i++) {
    ASSERT_TRUE(t.step()) << i;
    int16_t l, r;
    t.sh->newest(&l, &r);
    ASSERT_EQ(l, 0);
    ASSERT_EQ(r, 0);
  }
}

}  // namespace
