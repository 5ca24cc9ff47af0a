// The audio pull: resamples the S-DSP output ring to the device rate on the
// audio thread, steering gently toward a fill target and fading around underruns.
#include <cmath>
#include <cstdio>

#include "base/audio_lock.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/audio/dsp.h"
#include "snes/audio/msu1.h"

bool g_audio_fast_forward = false;
int g_audio_recovery_frames = 0;
int g_audio_recovery_remaining = 0;
int16_t g_audio_recovery_anchor_l = 0, g_audio_recovery_anchor_r = 0;
int16_t g_audio_last_output_l = 0, g_audio_last_output_r = 0;

namespace {
constexpr double kDspRate = 32040.0;
constexpr int kFadeLength = 64;
constexpr int kRecoveryFrames = 30;
constexpr int kRecoveryCrossFade = 128;

double s_render_output_rate = kDspRate;
bool s_render_priming = true;
double s_render_occ_ema = -1.0;
double s_render_phase = 0.0;
bool s_render_starved = false;
int s_render_fade_pos = 0;
int s_render_fade_out = 0;
int16_t s_render_hold_l = 0, s_render_hold_r = 0;
RtlAudioOverlay s_overlay;

struct Out {
  int16_t* buf;
  int channels;
  void put(int i, int l, int r) const {
    if (channels == 2) {
      buf[2 * i] = static_cast<int16_t>(l);
      buf[2 * i + 1] = static_cast<int16_t>(r);
    } else {
      buf[i] = static_cast<int16_t>((l + r) / 2);
    }
  }
};

// Frames from..frames-1: the rest of the fade-out from the hold values, then silence.
void fillFadeOut(const Out& o, int from, int frames) {
  for (int i = from; i < frames; i++) {
    if (s_render_fade_out > 0) {
      int n = s_render_fade_out--;
      o.put(i, s_render_hold_l * (n - 1) / kFadeLength, s_render_hold_r * (n - 1) / kFadeLength);
      if (s_render_fade_out == 0) s_render_hold_l = s_render_hold_r = 0;
    } else {
      o.put(i, 0, 0);
    }
  }
  if (s_render_fade_out == 0) s_render_hold_l = s_render_hold_r = 0;
}

void produce(Dsp* dsp, const Out& o, int frames) {
  uint32_t available = dsp ? dsp_available(dsp) : 0;
  if (s_render_priming) {
    if (available < kAudioFillTarget || s_render_fade_out > 0) {
      fillFadeOut(o, 0, frames);
      audio_trace_on_output_priming(available);
      return;
    }
    s_render_priming = false;
    s_render_starved = true;
    s_render_fade_pos = 0;
    s_render_occ_ema = available;
  } else if (s_render_occ_ema < 0) {
    s_render_occ_ema = available;
  } else {
    s_render_occ_ema += 0.05 * (available - s_render_occ_ema);
  }
  double steer = 1.0 + 0.05 * (s_render_occ_ema - kAudioFillTarget) / kAudioFillTarget;
  steer = steer < 0.995 ? 0.995 : steer > 1.005 ? 1.005 : steer;
  const double step = kDspRate / s_render_output_rate * steer;
  const double phase = s_render_phase;

  int h = frames;
  if (available < std::floor((frames - 1) * step + phase) + 2) {
    double room = available - 2.0 - phase;
    if (available < 2 || room <= 0) h = 0;
    else {
      double fit = std::floor(room / step) + 1;
      h = fit < frames ? static_cast<int>(fit) : frames;
    }
  }
  for (int i = 0; i < h; i++) {
    double pos = i * step + phase;
    uint32_t k = static_cast<uint32_t>(pos);
    double f = pos - k;
    int16_t l0, r0, l1, r1;
    dsp_peek(dsp, k, &l0, &r0);
    dsp_peek(dsp, k + 1, &l1, &r1);
    int l = static_cast<int>(l0 + (l1 - l0) * f);
    int r = static_cast<int>(r0 + (r1 - r0) * f);
    if (s_render_starved) {
      int p = s_render_fade_pos < kFadeLength ? s_render_fade_pos : kFadeLength;
      l = l * p / kFadeLength;
      r = r * p / kFadeLength;
      if (++s_render_fade_pos > 63) s_render_starved = false;
    }
    o.put(i, l, r);
    s_render_hold_l = static_cast<int16_t>(l);
    s_render_hold_r = static_cast<int16_t>(r);
  }
  double consumed = h * step + phase;
  double whole = std::floor(consumed);
  if (whole > 0) dsp_advance(dsp, static_cast<uint32_t>(whole));
  s_render_phase = consumed - whole;

  if (h < frames) {
    s_render_starved = true;
    s_render_fade_pos = 0;
    s_render_priming = true;
    s_render_phase = 0;
    s_render_fade_out = kFadeLength;
    audio_trace_on_output_underflow(available, static_cast<uint32_t>(frames - h));
    fillFadeOut(o, h, frames);
  }
}

void mixMsu(int16_t* buffer, int frames, int channels) {
  if (channels == 2) {
    msu1_mix(buffer, frames);
    return;
  }
  // The track mixer writes stereo frames: mix into a stereo chunk and fold it down.
  int16_t chunk[2 * 256];
  for (int at = 0; at < frames; at += 256) {
    int n = frames - at < 256 ? frames - at : 256;
    for (int i = 0; i < 2 * n; i++) chunk[i] = 0;
    msu1_mix(chunk, n);
    for (int i = 0; i < n; i++) {
      int v = buffer[at + i] + (chunk[2 * i] + chunk[2 * i + 1]) / 2;
      buffer[at + i] = static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
  }
}

void crossFade(int16_t* buffer, int frames, int channels) {
  int n = g_audio_recovery_remaining;
  for (int j = 0; j < frames && n > 0; j++, n--) {
    if (channels == 2) {
      buffer[2 * j] = static_cast<int16_t>((g_audio_recovery_anchor_l * (n - 1) + buffer[2 * j] * (129 - n)) / 128);
      buffer[2 * j + 1] =
          static_cast<int16_t>((g_audio_recovery_anchor_r * (n - 1) + buffer[2 * j + 1] * (129 - n)) / 128);
    } else {
      int anchor = (g_audio_recovery_anchor_l + g_audio_recovery_anchor_r) / 2;
      buffer[j] = static_cast<int16_t>((anchor * (n - 1) + buffer[j] * (129 - n)) / 128);
    }
  }
  g_audio_recovery_remaining = n;
  if (channels == 2) {
    g_audio_last_output_l = buffer[2 * (frames - 1)];
    g_audio_last_output_r = buffer[2 * (frames - 1) + 1];
  } else {
    g_audio_last_output_l = g_audio_last_output_r = buffer[frames - 1];
  }
}
}  // namespace

void rtl_audio_set_overlay(const RtlAudioOverlay* overlay) { s_overlay = overlay ? *overlay : RtlAudioOverlay{}; }

void rtl_audio_overlay_stop_all() {
  if (s_overlay.stop_all) s_overlay.stop_all();
}

void RtlRenderAudio(int16_t* buffer, int frames, int channels) {
  if (channels != 1 && channels != 2) {
    static int s_reported = 0;
    if (s_reported++ == 0) std::fprintf(stderr, "[audio] RtlRenderAudio: %d channels not supported\n", channels);
    return;
  }
  if (!buffer) frames = 0;
  RtlApuLock();
  if (frames > 0) {
    Apu* apu = rtl_apu_machine();
    produce(apu ? apu->dsp : nullptr, Out{buffer, channels}, frames);
  }
  mixMsu(buffer, frames, channels);
  if (s_overlay.mix) s_overlay.mix(buffer, frames, static_cast<int>(std::lround(s_render_output_rate)), channels);
  if (frames > 0) crossFade(buffer, frames, channels);
  RtlApuUnlock();
}

void rtl_audio_render_reset() {
  RtlApuLock();
  // The device rate belongs to the host's stream and survives a machine reset.
  s_render_priming = true;
  s_render_occ_ema = -1.0;
  s_render_phase = 0.0;
  s_render_starved = false;
  s_render_fade_pos = 0;
  s_render_fade_out = 0;
  s_render_hold_l = s_render_hold_r = 0;
  g_audio_fast_forward = false;
  g_audio_recovery_frames = 0;
  g_audio_recovery_remaining = 0;
  g_audio_recovery_anchor_l = g_audio_recovery_anchor_r = 0;
  g_audio_last_output_l = g_audio_last_output_r = 0;
  RtlApuUnlock();
}

void rtl_audio_render_reprime() {
  RtlApuLock();
  s_render_phase = 0.0;
  s_render_priming = true;
  s_render_occ_ema = -1.0;
  s_render_starved = true;
  s_render_fade_pos = 0;
  s_render_fade_out = kFadeLength;
  RtlApuUnlock();
}

void RtlSetAudioOutputRate(double rate) {
  if (!(rate >= 8000.0 && rate <= 192000.0)) return;
  RtlApuLock();
  s_render_output_rate = rate;
  RtlApuUnlock();
}

double RtlAudioOutputRate() {
  RtlApuLock();
  double r = s_render_output_rate;
  RtlApuUnlock();
  return r;
}

// MSU-1 resamples its track to the rate this pull renders at.
[[maybe_unused]] static const bool s_msu1_rate = (msu1_set_output_rate_source(RtlAudioOutputRate), true);

void RtlAudioSetFastForward(bool on) {
  if (on) {
    RtlApuLock();
    if (!g_audio_fast_forward) {
      g_audio_recovery_frames = 0;
      g_audio_recovery_remaining = 0;
    }
    g_audio_fast_forward = true;
    RtlApuUnlock();
    return;
  }
  if (!g_audio_fast_forward && g_audio_recovery_frames == 0) return;
  RtlApuLock();
  auto arm = [] {
    g_audio_recovery_frames = kRecoveryFrames;
    g_audio_recovery_remaining = kRecoveryCrossFade;
    g_audio_recovery_anchor_l = g_audio_last_output_l;
    g_audio_recovery_anchor_r = g_audio_last_output_r;
  };
  if (g_audio_fast_forward) arm();
  Apu* apu = rtl_apu_machine();
  if (apu && apu->dsp) {
    uint32_t before = dsp_available(apu->dsp);
    int dropped = dsp_trimSamples(apu->dsp, kAudioFillTarget);
    if (dropped > 0) {
      audio_trace_on_fast_forward_discard(static_cast<uint32_t>(dropped), before - static_cast<uint32_t>(dropped));
      arm();
    } else if (g_audio_recovery_frames > 0) {
      g_audio_recovery_frames--;
    }
  } else if (g_audio_recovery_frames > 0) {
    g_audio_recovery_frames--;
  }
  g_audio_fast_forward = false;
  RtlApuUnlock();
}

uint32_t RtlAudioProducerCursor() {
  RtlApuLock();
  Apu* apu = rtl_apu_machine();
  uint32_t c = apu ? dsp_output_ring_write(apu->dsp) : 0;
  RtlApuUnlock();
  return c;
}

void RtlAudioRewindProducer(uint32_t cursor) {
  RtlApuLock();
  Apu* apu = rtl_apu_machine();
  if (apu) dsp_output_ring_set_write(apu->dsp, cursor);
  RtlApuUnlock();
}
