// Re-mix verifier. Per sample it moves four loudness followers; every 64th
// sample it records them; every 1,024 records (about two seconds) it judges
// the window. The heavy lag search runs only then.
#include "snes/audio/audio_shadow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kFollowRate = 0.0075f;
constexpr float kQuietLevel = 0.002f;
constexpr double kSteadyVariance = 1e-10;
constexpr double kMinDeviation = 1e-12;
constexpr uint32_t kCorrFirst = 56;  // the re-mix may run up to 56 points ahead of the hardware
constexpr uint32_t kCorrPoints = kShadowWindowPoints - kCorrFirst;
constexpr uint32_t kMaxLag = 28;  // lags step two points at a time
constexpr uint32_t kStrikesToWithdraw = 3;
constexpr uint32_t kMaxWindowsNeeded = 16;
constexpr uint32_t kCalOffers = 6;

using Window = float[kShadowWindowPoints][2];

double channelMean(const Window& w, int ch, uint32_t from, uint32_t n) {
  double s = 0;
  for (uint32_t i = 0; i < n; i++) s += w[from + i][ch];
  return s / n;
}

// Pearson correlation of n points of one channel; false when either side
// barely moves (the correlation would be noise).
bool pearson(const Window& a, uint32_t aFrom, const Window& b, uint32_t bFrom, int ch, double* r) {
  const double ma = channelMean(a, ch, aFrom, kCorrPoints);
  const double mb = channelMean(b, ch, bFrom, kCorrPoints);
  double saa = 0, sbb = 0, sab = 0;
  for (uint32_t i = 0; i < kCorrPoints; i++) {
    const double da = a[aFrom + i][ch] - ma;
    const double db = b[bFrom + i][ch] - mb;
    saa += da * da;
    sbb += db * db;
    sab += da * db;
  }
  if (saa <= kMinDeviation || sbb <= kMinDeviation) return false;
  *r = sab / std::sqrt(saa * sbb);
  return true;
}

// Best channel-averaged correlation over the lags; false when no lag had a
// channel that qualified.
bool bestCorrelation(const DspShadow* s, double* best) {
  bool any = false;
  for (uint32_t lag = 0; lag <= kMaxLag; lag++) {
    double sum = 0;
    int n = 0;
    for (int ch = 0; ch < 2; ch++) {
      double r;
      if (pearson(s->hwWindow, kCorrFirst, s->mixWindow, kCorrFirst - 2 * lag, ch, &r)) {
        sum += r;
        n++;
      }
    }
    if (n == 0) continue;
    const double avg = sum / n;
    if (!any || avg > *best) *best = avg;
    any = true;
  }
  return any;
}

bool hardwareSteady(const DspShadow* s) {
  double dev = 0;
  for (int ch = 0; ch < 2; ch++) {
    const double m = channelMean(s->hwWindow, ch, 0, kShadowWindowPoints);
    for (uint32_t i = 0; i < kShadowWindowPoints; i++) {
      const double d = s->hwWindow[i][ch] - m;
      dev += d * d;
    }
  }
  return dev / kShadowWindowPoints <= kSteadyVariance;
}

void offerCalibration(DspShadow* s, float t) {
  s->calRatios[s->calCount % 3] = t;
  s->calCount++;
  if (s->calCount < 3) return;
  const float m = (s->calRatios[0] + s->calRatios[1] + s->calRatios[2]) / 3.0f;
  for (float r : s->calRatios)
    if (!(std::fabs(r / m - 1.0f) < 0.1f)) return;
  float g = s->gain / m;
  s->gain = g < 0.25f ? 0.25f : g > 4.0f ? 4.0f : g;
  s->calibrated = true;
  s->strikes = 0;
}

void goodWindow(DspShadow* s) {
  if (!s->trusted) {
    if (++s->goodRun >= s->windowsNeeded) {
      s->trusted = true;
      s->strikes = 0;
    }
  } else if (s->strikes > 0) {
    s->strikes--;
  }
}

void badWindow(DspShadow* s, float c, float t) {
  if (!s->trusted) {
    s->goodRun = 0;
    return;
  }
  if (++s->strikes < kStrikesToWithdraw) return;
  std::snprintf(s->message, sizeof s->message,
                "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)", c,
                t);
  s->windowsNeeded = s->windowsNeeded * 2 > kMaxWindowsNeeded ? kMaxWindowsNeeded : s->windowsNeeded * 2;
  s->trusted = false;
  s->goodRun = 0;
  s->strikes = 0;
  s->failures++;
}

void judgeWindow(DspShadow* s) {
  double hw = 0, mix = 0;
  for (int ch = 0; ch < 2; ch++) {
    hw += channelMean(s->hwWindow, ch, 0, kShadowWindowPoints);
    mix += channelMean(s->mixWindow, ch, 0, kShadowWindowPoints);
  }
  hw /= 2;
  mix /= 2;
  if (hw < kQuietLevel) {  // too quiet to say anything
    s->windowFill = 0;
    return;
  }
  const float t = static_cast<float>(mix / hw);
  const bool steady = hardwareSteady(s);
  double best = 0;
  const bool haveCorr = !steady && bestCorrelation(s, &best);
  const float c = steady ? 1.0f : haveCorr ? static_cast<float>(best) : 0.0f;
  s->windowFill = 0;
  s->lastCorrelation = c;
  s->lastRatio = t;

  if (!s->calibrated && (steady || c >= 0.7f)) {
    if (t >= 0.85f && t <= 1.15f) {
      goodWindow(s);
    } else if (t >= 0.2f && t <= 5.0f) {
      if (s->calCount < kCalOffers)
        offerCalibration(s, t);
      else if (t >= 0.55f && t <= 1.6f)
        goodWindow(s);
      else
        badWindow(s, c, t);
    } else {
      badWindow(s, c, t);
    }
    return;
  }
  if (t < 0.55f || t > 1.6f || !(steady || c >= 0.5f))
    badWindow(s, c, t);
  else
    goodWindow(s);
}

}  // namespace

void shadow_verifier_init(DspShadow* state) {
  std::memset(state, 0, sizeof *state);
  state->gain = 1.0f;
  state->windowsNeeded = 1;
}

void shadow_verifier_judge(DspShadow* state, float hwLeft, float hwRight, float mixLeft, float mixRight) {
  const float in[4] = {hwLeft, hwRight, mixLeft, mixRight};
  for (int i = 0; i < 4; i++) state->envFollow[i] += (std::fabs(in[i]) - state->envFollow[i]) * kFollowRate;
  if (++state->decimation < kShadowDecimation) return;
  state->decimation = 0;
  float* hw = state->hwWindow[state->windowFill];
  float* mx = state->mixWindow[state->windowFill];
  hw[0] = state->envFollow[0];
  hw[1] = state->envFollow[1];
  mx[0] = state->envFollow[2];
  mx[1] = state->envFollow[3];
  if (++state->windowFill < kShadowWindowPoints) return;
  judgeWindow(state);
}
