// Shared helpers: a driven S-DSP with one looping voice, a verifier fed
// with synthetic loudness, and a scoped RERIRERIRU_AUDIO_SHADOW value.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "snes/audio/audio_shadow.h"
#include "snes/audio/dsp.h"
#include "snes/audio/dsp_shadow.h"
#include "tests/common/test_dir.h"

constexpr uint32_t kWindowSamples = kShadowWindowPoints * kShadowDecimation;  // 65,536

// Sets or unsets the switch for one scope.
struct ShadowSwitch : testdir::ScopedEnv {
  explicit ShadowSwitch(const char* value) : testdir::ScopedEnv("RERIRERIRU_AUDIO_SHADOW", value) {}
};

// A verifier state as dsp_shadow_create leaves it, without the switch.
struct ShadowState {
  DspShadow* s = static_cast<DspShadow*>(std::calloc(1, sizeof(DspShadow)));
  ShadowState() {
    shadow_verifier_init(s);
    s->armed = 1;
  }
  ~ShadowState() { std::free(s); }
  ShadowState(const ShadowState&) = delete;
  ShadowState& operator=(const ShadowState&) = delete;
  DspShadow* operator->() const { return s; }
};

// Loudness that swells and fades every 2,560 samples (40 window points), on an
// alternating-sign carrier so the followers see only the loudness.
inline float swell(int64_t n) {
  const float loud = 0.3f + 0.2f * std::sin(6.2831853f * static_cast<float>(n % 2560) / 2560.0f);
  return (n & 1) ? -loud : loud;
}

// Feeds one window of hardware samples; the re-mix is the same signal scaled
// by `ratio` and `lead` samples ahead of it.
inline void feedWindow(DspShadow* s, int64_t& n, float ratio = 1.0f, int64_t lead = 0,
                       uint32_t count = kWindowSamples) {
  for (uint32_t i = 0; i < count; i++, n++) {
    const float hw = swell(n);
    const float mix = ratio * swell(n + lead);
    shadow_verifier_judge(s, hw, hw, mix, mix);
  }
}

// A silent re-mix under a loud hardware mix: a window the verifier must fail.
inline void feedBadWindow(DspShadow* s, int64_t& n) {
  for (uint32_t i = 0; i < kWindowSamples; i++, n++) {
    const float hw = swell(n);
    shadow_verifier_judge(s, hw, hw, 0.0f, 0.0f);
  }
}

// An S-DSP playing a looping BRR square wave on voices 0 and 1, dry mix only
// (echo writes off, echo volume 0), so the ring holds the main mix.
struct LiveDsp {
  std::vector<uint8_t> aram = std::vector<uint8_t>(65536, 0);
  Dsp* dsp;
  int64_t n = 0;
  explicit LiveDsp(bool secondVoice = false) : dsp(dsp_init(aram.data())) {
    dsp_reset(dsp);
    w(0x6C, 0x20);  // out of soft reset, unmuted, echo writes off
    w(0x0C, 0x7F);
    w(0x1C, 0x7F);
    w(0x5D, 0x01);  // directory at $0100: source 0 starts and loops at $0200
    aram[0x100] = 0x00;
    aram[0x101] = 0x02;
    aram[0x102] = 0x00;
    aram[0x103] = 0x02;
    aram[0x200] = 0xA3;  // shift 10, filter 0, end + loop
    const uint8_t data[8] = {0x77, 0x77, 0x77, 0x77, 0x99, 0x99, 0x99, 0x99};
    for (int i = 0; i < 8; i++) aram[0x201 + i] = data[i];
    for (int v = 0; v < (secondVoice ? 2 : 1); v++) {
      const uint8_t base = static_cast<uint8_t>(v * 16);
      w(base | 0x03, 0x04);  // pitch $0400: each BRR sample lasts four output samples
      w(base | 0x05, 0x00);  // GAIN drives the envelope
      w(base | 0x07, 0x7F);  // fixed level 2,032
      w(base | 0x00, 0x40);
      w(base | 0x01, 0x40);
    }
    w(0x4C, secondVoice ? 0x03 : 0x01);
  }
  ~LiveDsp() { dsp_free(dsp); }
  LiveDsp(const LiveDsp&) = delete;
  LiveDsp& operator=(const LiveDsp&) = delete;
  void w(uint8_t reg, uint8_t v) { dsp_write(dsp, reg, v); }
  // One sample with voice 0's volume following a slow swell, so both mixes
  // have a moving loudness to correlate.
  void step() {
    if (n % 256 == 0) {
      const double phase = static_cast<double>(n % 8192) / 8192.0;
      const uint8_t vol = static_cast<uint8_t>(48 + 40 * std::sin(6.283185307 * phase));
      w(0x00, vol);
      w(0x01, vol);
    }
    drain();  // keeps the ring from filling; the newest frame is always at offset 0
    dsp_cycle(dsp);
    n++;
  }
  void newest(int16_t* l, int16_t* r) const { dsp_peek(dsp, dsp_available(dsp) - 1, l, r); }
  void drain() { dsp_advance(dsp, dsp_available(dsp)); }
};
