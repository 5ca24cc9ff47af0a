// Mod audio clips, voices and the mixer. Positions are 32.32 fixed point;
// interpolation, stereo-to-mono and gain truncate toward zero and only the
// final sum saturates, so the output is exact.
#include "mods/mod_audio.h"

#include <cstdlib>
#include <cstring>

#include "base/audio_lock.h"

namespace {

constexpr uint32_t kClipSlots = 64;
constexpr uint32_t kVoices = 8;
constexpr uint64_t kClipBudget = 16777216;
constexpr uint32_t kMinRate = 8000, kMaxRate = 192000;

struct ModAudioClip {
  int16_t* samples;
  uint32_t frames;
  uint32_t sample_rate;
  uint32_t channels;
};

struct ModAudioVoice {
  uint32_t clip;  // 0 = free
  uint64_t position;
  int32_t gain;
  int32_t pitch;
  uint32_t looping;
  uint32_t loop_start;
  uint32_t loop_end;
  uint32_t generation;
};

ModAudioClip s_clips[kClipSlots];
ModAudioVoice s_voices[kVoices];
uint64_t s_clip_bytes;
uint32_t s_voice_generation;
uint32_t s_reset_generation;
uint32_t s_replace_cursor;

struct AudioLock {
  AudioLock() { RtlApuLock(); }
  ~AudioLock() { RtlApuUnlock(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

const ModAudioClip* clip_at(uint32_t id) {
  if (id < 1 || id > kClipSlots || !s_clips[id - 1].samples) return nullptr;
  return &s_clips[id - 1];
}

// The voice a handle designates while that start is still playing.
ModAudioVoice* voice_for(int32_t handle) {
  if (handle <= 0) return nullptr;
  uint32_t low = static_cast<uint32_t>(handle) & 15;
  if (low < 1 || low > kVoices) return nullptr;
  ModAudioVoice& v = s_voices[low - 1];
  if (v.clip == 0 || (v.generation & 0x7FFFFFF) != (static_cast<uint32_t>(handle) >> 4)) return nullptr;
  return &v;
}

uint32_t choose_voice() {
  for (uint32_t i = 0; i < kVoices; ++i)
    if (s_voices[i].clip == 0) return i;
  uint32_t chosen = s_replace_cursor;
  for (uint32_t k = 0; k < kVoices; ++k) {
    uint32_t i = (s_replace_cursor + k) % kVoices;
    if (!s_voices[i].looping) {
      chosen = i;
      break;
    }
  }
  s_replace_cursor = (chosen + 1) % kVoices;
  return chosen;
}

// Starts a voice; returns its handle (0 when the clip is not registered).
int32_t start(uint32_t clip, int32_t gain, bool looping, uint32_t loop_start, uint32_t loop_end) {
  AudioLock lock;
  const ModAudioClip* c = clip_at(clip);
  if (!c) return 0;
  if (looping) {
    uint32_t end = loop_end != 0 && loop_end < c->frames ? loop_end : c->frames;
    if (loop_start >= end) {
      loop_start = 0;
      if (end < 2) return 0;
    } else if (end - loop_start < 2) {
      return 0;
    }
    loop_end = end;
  }
  uint32_t slot = choose_voice();
  ModAudioVoice& v = s_voices[slot];
  v = ModAudioVoice{};
  v.clip = clip;
  v.generation = ++s_voice_generation;
  v.gain = clamp(gain, 0, 200);
  v.pitch = 1024;
  if (looping) {
    v.looping = 1;
    v.loop_start = loop_start;
    v.loop_end = loop_end;
  }
  return static_cast<int32_t>(((v.generation & 0x7FFFFFF) << 4) | (slot + 1));
}

int16_t saturate(int64_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

uint32_t snes_mod_audio_register_pcm_s16(const int16_t* frames, uint32_t frame_count, uint32_t sample_rate,
                                         uint32_t channels) {
  if (!frames || frame_count == 0 || sample_rate < kMinRate || sample_rate > kMaxRate ||
      (channels != 1 && channels != 2))
    return 0;
  uint64_t bytes = static_cast<uint64_t>(frame_count) * channels * 2;
  if (bytes > kClipBudget) return 0;
  AudioLock lock;
  if (s_clip_bytes + bytes > kClipBudget) return 0;
  uint32_t slot = 0;
  while (slot < kClipSlots && s_clips[slot].samples) ++slot;
  if (slot == kClipSlots) return 0;
  auto* copy = static_cast<int16_t*>(std::malloc(static_cast<size_t>(bytes)));
  if (!copy) return 0;
  std::memcpy(copy, frames, static_cast<size_t>(bytes));
  s_clip_bytes += bytes;
  s_clips[slot] = {copy, frame_count, sample_rate, channels};
  return slot + 1;
}

void snes_mod_audio_unregister(uint32_t clip) {
  if (clip < 1 || clip > kClipSlots) return;
  AudioLock lock;
  ModAudioClip& c = s_clips[clip - 1];
  if (!c.samples) return;
  for (ModAudioVoice& v : s_voices)
    if (v.clip == clip) v = ModAudioVoice{};
  s_clip_bytes -= static_cast<uint64_t>(c.frames) * c.channels * 2;
  std::free(c.samples);
  c = ModAudioClip{};
}

int snes_mod_audio_play(uint32_t clip, int32_t gain_percent) { return start(clip, gain_percent, false, 0, 0) ? 1 : 0; }

int32_t snes_mod_audio_play_voice(uint32_t clip, int32_t gain_percent) {
  return start(clip, gain_percent, false, 0, 0);
}

int32_t snes_mod_audio_play_loop(uint32_t clip, int32_t gain_percent, uint32_t loop_start, uint32_t loop_end) {
  return start(clip, gain_percent, true, loop_start, loop_end);
}

int snes_mod_audio_set_voice_gain(int32_t voice, int32_t gain_percent) {
  AudioLock lock;
  ModAudioVoice* v = voice_for(voice);
  if (!v) return 0;
  v->gain = clamp(gain_percent, 0, 200);
  return 1;
}

int snes_mod_audio_set_voice_pitch(int32_t voice, int32_t pitch) {
  AudioLock lock;
  ModAudioVoice* v = voice_for(voice);
  if (!v) return 0;
  v->pitch = clamp(pitch, 256, 4096);
  return 1;
}

void snes_mod_audio_stop_voice(int32_t voice) {
  AudioLock lock;
  if (ModAudioVoice* v = voice_for(voice)) *v = ModAudioVoice{};
}

int snes_mod_audio_voice_active(int32_t voice) {
  AudioLock lock;
  return voice_for(voice) ? 1 : 0;
}

void snes_mod_audio_stop_all() {
  AudioLock lock;
  for (ModAudioVoice& v : s_voices) v = ModAudioVoice{};
  s_reset_generation++;
  s_replace_cursor = 0;
}

uint32_t snes_mod_audio_reset_generation() { return s_reset_generation; }

void snes_mod_audio_mix(int16_t* samples, int frames, int rate, int channels) {
  if (!samples || frames <= 0 || rate < static_cast<int>(kMinRate) || rate > static_cast<int>(kMaxRate) ||
      (channels != 1 && channels != 2))
    return;
  for (int n = 0; n < frames; ++n) {
    int16_t* out = samples + static_cast<size_t>(n) * channels;
    int64_t left = out[0], right = channels == 2 ? out[1] : 0;
    for (ModAudioVoice& v : s_voices) {
      if (v.clip == 0) continue;
      const ModAudioClip* c = clip_at(v.clip);
      uint32_t i = static_cast<uint32_t>(v.position >> 32);
      if (!c || i >= c->frames) {
        v = ModAudioVoice{};
        continue;
      }
      int64_t f = static_cast<int64_t>(v.position & 0xFFFFFFFFu);
      bool next = static_cast<uint64_t>(i) + 1 < c->frames;
      auto sample = [&](uint32_t ch) -> int64_t {
        int64_t s0 = c->samples[static_cast<size_t>(i) * c->channels + ch];
        if (!next) return s0;
        int64_t s1 = c->samples[(static_cast<size_t>(i) + 1) * c->channels + ch];
        return s0 + ((s1 - s0) * f) / int64_t{4294967296};
      };
      int64_t l = sample(0), r = l;
      if (c->channels == 2) {
        r = sample(1);
        if (channels == 1) l = (l + r) / 2;
      }
      left += l * v.gain / 100;
      if (channels == 2) right += r * v.gain / 100;
      uint64_t base = (static_cast<uint64_t>(c->sample_rate) << 32) / static_cast<uint64_t>(rate);
      v.position += (base * static_cast<uint64_t>(v.pitch)) >> 10;
      uint32_t now = static_cast<uint32_t>(v.position >> 32);
      if (!v.looping) {
        if (now >= c->frames) v = ModAudioVoice{};
      } else if (now >= v.loop_end) {
        uint64_t moved = v.position - (static_cast<uint64_t>(v.loop_end - v.loop_start) << 32);
        uint32_t at = static_cast<uint32_t>(moved >> 32);
        v.position = at >= v.loop_start && at < v.loop_end ? moved : static_cast<uint64_t>(v.loop_start) << 32;
      }
    }
    out[0] = saturate(left);
    if (channels == 2) out[1] = saturate(right);
  }
}
