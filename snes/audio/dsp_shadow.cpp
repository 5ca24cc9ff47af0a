// Float re-mix of the S-DSP's dry mix. It reads the voice state dsp_cycle
// has just produced (phase, window, envelope level), so it needs no state of
// its own besides the verifier's.
#include "snes/audio/dsp_shadow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snes/audio/audio_shadow.h"
#include "snes/audio/dsp.h"

namespace {

// Catmull-Rom through the window from the interpolation index on, with the
// last point repeated so the curve never reads past the 19-entry window.
// Only the curve's own 0.5 applies: the window already holds 15-bit samples,
// the scale the Gaussian returns (its weights sum to 2,048 against a 1,024
// divisor, which its final halving undoes). Halving here as well would put
// the re-mix 6 dB under the hardware mix.
inline float cubic(const DspVoice& v) {
  const int i = v.phase >> 12;
  const float t = static_cast<float>((v.phase >> 4) & 255) / 256.0f;
  const float p0 = v.sampleWindow[i + 1];
  const float p1 = v.sampleWindow[i + 2];
  const float p2 = v.sampleWindow[i + 3];
  const float p3 = p2;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t * t);
}

inline int16_t toSample(float x) {
  if (!(x > -32768.0f)) return -32768;  // NaN lands here too
  if (x >= 32767.0f) return 32767;
  return static_cast<int16_t>(x);  // truncates toward zero
}

}  // namespace

DspShadow* dsp_shadow_create() {
  const char* v = std::getenv("RERIRERIRU_AUDIO_SHADOW");
  if (!v || std::strcmp(v, "0") == 0) return nullptr;
  DspShadow* state = static_cast<DspShadow*>(std::calloc(1, sizeof(DspShadow)));
  if (!state) return nullptr;
  shadow_verifier_init(state);
  state->armed = 1;
  std::fputs(
      "[audio] SNES S-DSP shadow mixer ARMED (verified-enhancement; reverts to hardware mix on divergence)\n",
      stderr);
  return state;
}

void dsp_shadow_free(DspShadow* state) { std::free(state); }

void dsp_shadow_mix(const DspShadow* state, const Dsp* dsp, float* left, float* right) {
  const uint8_t mute = g_dsp_voice_mute_mask;
  float sumL = 0, sumR = 0;
  for (int vi = 0; vi < 8; vi++) {
    if ((mute >> vi) & 1) continue;  // the player's mute holds for the re-mix too
    const DspVoice& v = dsp->voices[vi];
    if (v.level == 0) continue;
    const float raw = v.noiseOn ? static_cast<float>(dsp->noiseValue) : cubic(v);
    const float out = static_cast<float>(v.level) / 2048.0f * raw;
    sumL += static_cast<float>(v.volLeft) / 64.0f * out;
    sumR += static_cast<float>(v.volRight) / 64.0f * out;
  }
  *left = sumL * static_cast<float>(dsp->mainVolLeft) / 128.0f * state->gain;
  *right = sumR * static_cast<float>(dsp->mainVolRight) / 128.0f * state->gain;
}

void dsp_shadow_process(DspShadow* state, const Dsp* dsp, int16_t hwLeft, int16_t hwRight, int16_t* outLeft,
                        int16_t* outRight) {
  *outLeft = hwLeft;
  *outRight = hwRight;
  if (!state || !state->armed) return;
  float mixL, mixR;
  dsp_shadow_mix(state, dsp, &mixL, &mixR);
  shadow_verifier_judge(state, hwLeft / 32768.0f, hwRight / 32768.0f, mixL / 32768.0f, mixR / 32768.0f);
  if (state->message[0]) {
    std::fprintf(stderr, "[audio] SNES S-DSP shadow DEGRADED: %s\n", state->message);
    state->message[0] = 0;
  }
  if (state->trusted) {
    *outLeft = toSample(mixL);
    *outRight = toSample(mixR);
  }
}

void dsp_shadow_verify_brr() {}
void dsp_shadow_verify_echo() {}
