// Float re-mix of the S-DSP's eight voices (Catmull-Rom instead of the
// Gaussian), substituted for the hardware dry mix only while the verifier
// in audio_shadow trusts it. Opt-in through RERIRERIRU_AUDIO_SHADOW.
#pragma once

#include <cstdint>

struct Dsp;

constexpr uint32_t kShadowWindowPoints = 1024;
constexpr uint32_t kShadowDecimation = 64;
constexpr uint32_t kShadowMessageSize = 160;

struct DspShadow {
  float envFollow[4];                       // hardware L, R, re-mix L, R (full scale 1.0)
  float hwWindow[kShadowWindowPoints][2];   // hardware followers, every 64th sample
  float mixWindow[kShadowWindowPoints][2];  // re-mix followers at the same moments
  uint32_t windowFill;
  uint32_t decimation;
  uint32_t strikes;
  float gain;
  bool calibrated;
  float calRatios[3];
  uint32_t calCount;
  bool trusted;
  uint32_t windowsNeeded;
  uint32_t goodRun;
  uint64_t failures;
  char message[kShadowMessageSize];
  float lastCorrelation, lastRatio;
  int32_t armed;
};

// Null when RERIRERIRU_AUDIO_SHADOW is unset or exactly "0" (an empty value
// counts as on), or when allocation fails.
DspShadow* dsp_shadow_create();
void dsp_shadow_free(DspShadow* state);

// Once per sample, after the main volume and before the echo. The outputs
// receive the hardware pair, replaced by the re-mix while it is trusted.
void dsp_shadow_process(DspShadow* state, const Dsp* dsp, int16_t hwLeft, int16_t hwRight, int16_t* outLeft,
                        int16_t* outRight);

// The float mix of the current voice state before verification: eight
// Catmull-Rom voices, voice and main volumes and the calibrated gain,
// leaving out voices in g_dsp_voice_mute_mask.
void dsp_shadow_mix(const DspShadow* state, const Dsp* dsp, float* left, float* right);

// Reserved hooks for checking BRR decoding and the echo unit; they do nothing.
void dsp_shadow_verify_brr();
void dsp_shadow_verify_echo();
