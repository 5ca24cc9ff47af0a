// S-DSP save-state block: 33,664 bytes with fixed little-endian offsets.
#include <bit>
#include <cstring>

#include "base/state_stream.h"
#include "snes/audio/dsp.h"

namespace {
constexpr uint32_t kVoiceBytes = 86;

struct Cursor {
  uint8_t* p;
  bool save;
  void u8(uint8_t& v, uint32_t at) {
    if (save) p[at] = v;
    else v = p[at];
  }
  void b(bool& v, uint32_t at) {
    if (save) p[at] = v ? 1 : 0;
    else v = p[at] != 0;
  }
  void s8(int8_t& v, uint32_t at) {
    if (save) p[at] = static_cast<uint8_t>(v);
    else v = static_cast<int8_t>(p[at]);
  }
  void u16(uint16_t& v, uint32_t at) {
    if (save) {
      p[at] = v & 0xFF;
      p[at + 1] = v >> 8;
    } else {
      v = static_cast<uint16_t>(p[at] | p[at + 1] << 8);
    }
  }
  void s16(int16_t& v, uint32_t at) {
    uint16_t u = static_cast<uint16_t>(v);
    u16(u, at);
    v = static_cast<int16_t>(u);
  }
  void u32(uint32_t& v, uint32_t at) {
    if (save) {
      for (int i = 0; i < 4; i++) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
    } else {
      v = 0;
      for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(p[at + i]) << (8 * i);
    }
  }
};

void moveVoice(Cursor& c, DspVoice& v, uint32_t o) {
  c.u16(v.pitchStep, o + 0);
  c.u16(v.phase, o + 2);
  c.b(v.pitchModOn, o + 4);
  for (int i = 0; i < 19; i++) c.s16(v.sampleWindow[i], o + 6 + 2 * i);
  c.u8(v.source, o + 44);
  c.u16(v.brrCursor, o + 46);
  c.u8(v.lastBlockFlags, o + 48);
  c.s16(v.hist1, o + 50);
  c.s16(v.hist2, o + 52);
  c.b(v.noiseOn, o + 54);
  for (int i = 0; i < 4; i++) c.u16(v.periods[i], o + 56 + 2 * i);
  c.u16(v.periodCount, o + 64);
  c.u8(v.envPhase, o + 66);
  c.u16(v.sustainBoundary, o + 68);
  c.b(v.gainOn, o + 70);
  c.u8(v.gainCurve, o + 71);
  c.b(v.gainFixed, o + 72);
  c.u16(v.fixedLevel, o + 74);
  c.u16(v.level, o + 76);
  c.b(v.konLatch, o + 78);
  c.b(v.koffHeld, o + 79);
  c.s16(v.voiceOut, o + 80);
  c.s8(v.volLeft, o + 82);
  c.s8(v.volRight, o + 83);
  c.b(v.echoOn, o + 84);
}

void moveAll(Cursor& c, Dsp* d) {
  if (c.save) std::memcpy(c.p, d->regs, 128);
  else std::memcpy(d->regs, c.p, 128);
  for (int v = 0; v < 8; v++) moveVoice(c, d->voices[v], 128 + kVoiceBytes * v);
  c.u16(d->dirBase, 816);
  c.b(d->evenSample, 818);
  c.b(d->muted, 819);
  c.b(d->softReset, 820);
  c.s8(d->mainVolLeft, 821);
  c.s8(d->mainVolRight, 822);
  c.s16(d->noiseValue, 824);
  c.u16(d->noisePeriod, 826);
  c.u16(d->noiseCount, 828);
  c.b(d->echoWriteOn, 830);
  c.s8(d->echoVolLeft, 831);
  c.s8(d->echoVolRight, 832);
  c.s8(d->echoFeedback, 833);
  c.u16(d->echoBase, 834);
  c.u16(d->echoSamples, 836);
  c.u16(d->echoRemaining, 838);
  c.u16(d->echoPos, 840);
  c.u8(d->firPos, 842);
  for (int i = 0; i < 8; i++) c.s8(d->firCoef[i], 843 + i);
  for (int i = 0; i < 8; i++) c.s16(d->firHistLeft[i], 852 + 2 * i);
  for (int i = 0; i < 8; i++) c.s16(d->firHistRight[i], 868 + 2 * i);
  if constexpr (std::endian::native == std::endian::little) {
    // The ring's memory already is the block's little-endian frame order.
    if (c.save) std::memcpy(c.p + 884, d->outRing, sizeof d->outRing);
    else std::memcpy(d->outRing, c.p + 884, sizeof d->outRing);
  } else {
    for (uint32_t f = 0; f < kDspRingFrames; f++) {
      c.s16(d->outRing[f][0], 884 + 4 * f);
      c.s16(d->outRing[f][1], 884 + 4 * f + 2);
    }
  }
  c.u32(d->ringWrite, 33652);
  c.u32(d->ringRead, 33656);
}
}  // namespace

void dsp_saveload(Dsp* dsp, StateStream* stream) {
  static_assert(884 + 4 * kDspRingFrames + 12 == kDspBlockSize, "S-DSP block layout");
  uint8_t block[kDspBlockSize];
  std::memset(block, 0, sizeof block);
  Cursor c{block, stream->save};
  if (stream->save) moveAll(c, dsp);
  state_move(stream, block, sizeof block);
  if (stream->save || stream->fail) return;
  moveAll(c, dsp);
  dsp->laneSlotsStale = true;
  // Keep a damaged state inside the tables: a valid phase, FIR slot and ring depth.
  dsp->firPos &= 7;
  for (DspVoice& v : dsp->voices) {
    v.envPhase = v.envPhase > 2 ? 4 : v.envPhase;
    if (v.level > 2047) v.level = 2047;
    if (v.fixedLevel > 2047) v.fixedLevel = 2047;
    v.gainCurve &= 3;
  }
  // The noise generator holds a 15-bit value, so a voice sample stays within +-16376.
  dsp->noiseValue = static_cast<int16_t>(static_cast<int16_t>(dsp->noiseValue * 2) >> 1);
  if (dsp->echoSamples == 0) dsp->echoSamples = 1;
  if (dsp->echoRemaining == 0) dsp->echoRemaining = dsp->echoSamples;
  if (dsp->ringWrite - dsp->ringRead > kDspRingFrames) dsp->ringRead = dsp->ringWrite - kDspRingFrames;
}
