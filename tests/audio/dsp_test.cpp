#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/state_stream.h"
#include "snes/audio/audio_trace.h"
#include "snes/audio/dsp.h"

namespace {

struct DspRig {
  std::vector<uint8_t> aram = std::vector<uint8_t>(65536, 0);
  Dsp* dsp;
  DspRig() : dsp(dsp_init(aram.data())) {
    dsp_reset(dsp);
    g_dsp_voice_mute_mask = 0;
  }
  ~DspRig() { dsp_free(dsp); }
  void w(uint8_t reg, uint8_t v) { dsp_write(dsp, reg, v); }
  void samples(int n) {
    for (int i = 0; i < n; i++) dsp_cycle(dsp);
  }
  // Directory entry for source 0 at DIR $0100: start and loop addresses.
  void directory(uint16_t start, uint16_t loop) {
    w(0x5D, 0x01);
    aram[0x100] = start & 0xFF;
    aram[0x101] = start >> 8;
    aram[0x102] = loop & 0xFF;
    aram[0x103] = loop >> 8;
  }
  void block(uint16_t at, uint8_t header, uint8_t fill) {
    aram[at] = header;
    for (int i = 1; i < 9; i++) aram[at + i] = fill;
  }
  // Decodes the block at `at` into voice 0 as the next block (no key-on).
  const int16_t* decodeOnce(uint16_t at) {
    DspVoice& v = dsp->voices[0];
    v.brrCursor = at;
    v.lastBlockFlags = 0;
    v.pitchStep = 0x1000;
    v.phase = 0xF000;
    dsp_cycle(dsp);
    return v.sampleWindow + 3;
  }
};

TEST(DspBrr, ShiftRangesAndFilterZero) {
  struct Row {
    uint8_t header, byte;
    int16_t hiNibble, loNibble;
  } rows[] = {
      {0xC0, 0x1F, 2048, -2048},    // shift 12
      {0xC0, 0x78, 14336, -16384},  // largest nibbles
      {0x00, 0x1F, 0, -1},          // shift 0 halves with sign
      {0x40, 0x37, 24, 56},         // shift 4
      {0xD0, 0x1F, 0, -2048},       // shift 13: only -2048 or 0
      {0xF0, 0x8F, -2048, -2048},   // shift 15
  };
  for (const Row& r : rows) {
    DspRig rig;
    rig.block(0x2000, r.header, r.byte);
    const int16_t* s = rig.decodeOnce(0x2000);
    EXPECT_EQ(s[0], r.hiNibble) << std::hex << int(r.header) << " " << int(r.byte);
    EXPECT_EQ(s[1], r.loNibble) << std::hex << int(r.header) << " " << int(r.byte);
  }
}

TEST(DspBrr, PredictionFilters) {
  // A first block of 2048s primes the history, then a zero-data block shows each filter.
  struct Row {
    uint8_t header;
    int16_t first, second;
  } rows[] = {
      {0x04, 1920, 1800},  // filter 1: p1 - p1/16
      {0x08, 1984, 1862},  // filter 2
      {0x0C, 2016, 1958},  // filter 3
  };
  for (const Row& r : rows) {
    DspRig rig;
    rig.block(0x2000, 0xC0, 0x11);
    rig.decodeOnce(0x2000);
    rig.block(0x2009, r.header, 0x00);
    const int16_t* s = rig.decodeOnce(0x2009);
    EXPECT_EQ(s[0], r.first) << "filter " << ((r.header >> 2) & 3);
    EXPECT_EQ(s[1], r.second) << "filter " << ((r.header >> 2) & 3);
    // The last three samples of the previous block stay in front of the window.
    EXPECT_EQ(rig.dsp->voices[0].sampleWindow[2], 2048);
  }
}

TEST(DspBrr, ClampThenFifteenBitWrap) {
  DspRig rig;
  DspVoice& v = rig.dsp->voices[0];
  v.hist1 = 16383;
  v.hist2 = -16384;
  rig.block(0x2000, 0xC8, 0x77);  // filter 2, shift 12, nibble 7
  const int16_t* s = rig.decodeOnce(0x2000);
  EXPECT_EQ(s[0], -1);  // 60926 clamps to 32767, which wraps to -1 in 15 bits
}

TEST(DspVoice, KeyOnDecodesFirstBlockFifteenSamplesLater) {
  DspRig rig;
  rig.w(0x6C, 0x20);
  rig.directory(0x2000, 0x2000);
  rig.block(0x2000, 0xC3, 0x77);
  rig.w(0x02, 0x00);
  rig.w(0x03, 0x10);
  rig.w(0x07, 0x7F);  // fixed gain
  rig.samples(1);     // make the next sample even
  ASSERT_TRUE(rig.dsp->evenSample);
  rig.dsp->voices[0].phase = 0;
  rig.w(0x4C, 0x01);
  rig.samples(1);  // key-on sample: phase 0 -> $1000
  EXPECT_EQ(rig.dsp->voices[0].brrCursor, 0x2000);
  rig.samples(14);
  EXPECT_EQ(rig.dsp->voices[0].brrCursor, 0x2000);
  EXPECT_EQ(rig.dsp->voices[0].voiceOut, 0);
  rig.samples(1);
  EXPECT_EQ(rig.dsp->voices[0].brrCursor, 0x2009);
}

TEST(DspVoice, KeyOnWithdrawnBeforeTheEvenSampleIsLost) {
  DspRig rig;
  rig.w(0x6C, 0x20);
  rig.directory(0x2000, 0x2000);
  rig.samples(1);
  rig.w(0x4C, 0x01);
  rig.w(0x4C, 0x00);
  rig.samples(2);
  EXPECT_EQ(rig.dsp->voices[0].brrCursor, 0);
  EXPECT_FALSE(rig.dsp->voices[0].konLatch);
}

TEST(DspVoice, EndWithoutLoopReleasesAndSetsEndx) {
  DspRig rig;
  rig.w(0x6C, 0x20);
  rig.w(0x7C, 0x00);
  EXPECT_EQ(rig.dsp->regs[0x7C], 0);  // any ENDX write clears every bit
  rig.directory(0x2000, 0x3000);
  rig.block(0x2000, 0xC1, 0x77);  // end, no loop
  rig.block(0x3000, 0xC0, 0x11);
  rig.w(0x03, 0x10);
  rig.w(0x07, 0x7F);
  rig.samples(1);
  rig.w(0x4C, 0x01);
  rig.samples(16);  // first block decoded
  EXPECT_EQ(rig.dsp->voices[0].lastBlockFlags, 1);
  EXPECT_EQ(rig.dsp->regs[0x7C], 0);
  rig.samples(16);  // next decode jumps to the loop address and ends the voice
  EXPECT_EQ(rig.dsp->regs[0x7C], 0x01);
  EXPECT_EQ(rig.dsp->voices[0].envPhase, 4);
  EXPECT_EQ(rig.dsp->voices[0].brrCursor, 0x3009);
  rig.samples(2);
  EXPECT_EQ(rig.dsp->voices[0].voiceOut, 0);

  rig.w(0x7C, 0xFF);
  EXPECT_EQ(rig.dsp->regs[0x7C], 0);
}

TEST(DspVoice, LoopingSampleRestartsAtLoopAddress) {
  DspRig rig;
  rig.w(0x6C, 0x20);
  rig.directory(0x2000, 0x2009);
  rig.block(0x2000, 0xC0, 0x11);
  rig.block(0x2009, 0xC3, 0x22);  // end + loop back to itself
  rig.w(0x03, 0x10);
  rig.w(0x07, 0x7F);
  rig.samples(1);
  rig.w(0x4C, 0x01);
  rig.samples(16 + 16 + 16);
  EXPECT_EQ(rig.dsp->voices[0].brrCursor, 0x2012);
  EXPECT_EQ(rig.dsp->voices[0].envPhase, 0);
  EXPECT_EQ(rig.dsp->regs[0x7C] & 1, 1);
  EXPECT_EQ(rig.dsp->voices[0].sampleWindow[3], 4096);
}

TEST(DspEnvelope, AttackRate15TakesTwoStepsThenDecaysToSustain) {
  DspRig rig;
  rig.w(0x6C, 0x20);
  rig.directory(0x2000, 0x2000);
  rig.w(0x05, 0xFF);  // ADSR on, attack 15, decay 7 (period 16)
  rig.w(0x06, 0xE0);  // sustain level 7 -> boundary 2048, sustain rate 0
  rig.samples(1);
  rig.w(0x4C, 0x01);
  rig.samples(1);
  EXPECT_EQ(rig.dsp->voices[0].level, 1024);
  rig.samples(1);
  EXPECT_EQ(rig.dsp->voices[0].level, 2047);
  EXPECT_EQ(rig.dsp->voices[0].envPhase, 1);
  rig.samples(16);  // one decay step takes it below the boundary
  EXPECT_EQ(rig.dsp->voices[0].level, 2046 - (2046 >> 8));
  EXPECT_EQ(rig.dsp->voices[0].envPhase, 2);
  EXPECT_EQ(rig.dsp->regs[0x08], rig.dsp->voices[0].level >> 4);  // ENVX
  rig.samples(100);  // sustain rate 0 holds the level
  EXPECT_EQ(rig.dsp->voices[0].level, 2046 - (2046 >> 8));
  rig.w(0x5C, 0x01);  // key-off: release by 8 per sample
  rig.samples(2);
  uint16_t l = rig.dsp->voices[0].level;
  rig.samples(1);
  EXPECT_EQ(rig.dsp->voices[0].level, l - 8);
}

TEST(DspEnvelope, GainCurves) {
  struct Row {
    uint8_t gain;
    uint16_t start;
    uint16_t afterOneStep;
  } rows[] = {
      {0x9F, 100, 68},      // linear decrease, rate 31 (every sample)
      {0x9F, 20, 0},        // linear decrease stops at 0
      {0xBF, 1000, 996},    // exponential decrease
      {0xDF, 2040, 2047},   // linear increase capped
      {0xFF, 1500, 1532},   // bent increase below 1,536
      {0xFF, 1600, 1608},   // bent increase above
  };
  for (const Row& r : rows) {
    DspRig rig;
    rig.w(0x6C, 0x20);
    rig.w(0x05, 0x00);  // ADSR1 bit 7 clear: GAIN drives the envelope
    rig.w(0x07, r.gain);
    DspVoice& v = rig.dsp->voices[0];
    v.envPhase = 2;
    v.level = r.start;
    rig.samples(1);
    EXPECT_EQ(v.level, r.afterOneStep) << std::hex << int(r.gain);
  }
  DspRig fixed;
  fixed.w(0x6C, 0x20);
  fixed.w(0x05, 0x00);
  fixed.w(0x07, 0x40);
  fixed.samples(1);
  EXPECT_EQ(fixed.dsp->voices[0].level, 0x40 * 16);
}

TEST(DspNoise, ShiftRegisterIsMaximalLength) {
  DspRig rig;
  rig.w(0x6C, 0x3F);  // noise every sample, echo writes off
  rig.samples(1);
  EXPECT_EQ(rig.dsp->noiseValue, 8192);  // $4000 shifted right, feedback 0
  for (int i = 0; i < 12; i++) rig.samples(1);
  EXPECT_EQ(rig.dsp->noiseValue, 2);
  rig.samples(1);  // bit 0 XOR bit 1 of 2 feeds bit 14: $4001, sign-extended
  EXPECT_EQ(rig.dsp->noiseValue, -16383);
  int16_t start = rig.dsp->noiseValue;
  int period = 0;
  do {
    rig.samples(1);
    period++;
  } while (rig.dsp->noiseValue != start && period < 40000);
  EXPECT_EQ(period, 32767);
}

TEST(DspMix, MuteMaskDropsVoiceFromMixButPitchModulationStillFollowsIt) {
  for (uint8_t mask : {0x00, 0x08}) {
    DspRig rig;
    rig.w(0x6C, 0x3F);  // noise at rate 31
    rig.w(0x0C, 0x7F);
    rig.w(0x3D, 0x08);  // voice 3 plays noise
    rig.w(0x35, 0x00);
    rig.w(0x45, 0x00);
    rig.w(0x37, 0x7F);
    rig.w(0x47, 0x7F);
    rig.w(0x30, 0x7F);
    rig.w(0x4D, 0x08);  // and feeds the echo
    rig.w(0x2D, 0x10);  // voice 4 modulated by voice 3
    rig.w(0x43, 0x10);
    rig.dsp->voices[3].envPhase = 2;
    rig.dsp->voices[4].envPhase = 2;
    g_dsp_voice_mute_mask = mask;
    rig.samples(3);
    uint16_t before = rig.dsp->voices[4].phase;
    rig.samples(1);
    int16_t out3 = rig.dsp->voices[3].voiceOut;  // this sample's output modulates voice 4
    int expectStep = (((out3 >> 4) + 1024) * 0x1000) >> 10;
    EXPECT_EQ(static_cast<uint16_t>(rig.dsp->voices[4].phase - before), expectStep & 0xFFFF);
    EXPECT_NE(out3, 0);
    int16_t l, r;
    dsp_peek(rig.dsp, dsp_available(rig.dsp) - 1, &l, &r);
    if (mask) {
      EXPECT_EQ(l, 0);
    } else {
      EXPECT_NE(l, 0);
    }
  }
  g_dsp_voice_mute_mask = 0;
}

TEST(DspEcho, EdlZeroIsOneSampleAndMuteStillWritesTheDelayLine) {
  DspRig rig;
  rig.w(0x6C, 0x40);  // muted, echo writes on
  rig.w(0x6D, 0x40);  // ESA $4000
  rig.w(0x7D, 0x00);
  rig.w(0x0D, 0x00);
  rig.w(0x3D, 0x01);  // voice 0 noise into the echo
  rig.w(0x05, 0x00);
  rig.w(0x07, 0x7F);
  rig.w(0x00, 0x7F);
  rig.w(0x4D, 0x01);
  rig.dsp->voices[0].envPhase = 2;
  rig.samples(8);
  EXPECT_EQ(rig.dsp->echoSamples, 1);
  EXPECT_EQ(rig.dsp->echoPos, 0);
  bool wrote = rig.aram[0x4000] | rig.aram[0x4001];
  EXPECT_TRUE(wrote);
  EXPECT_EQ(rig.aram[0x4004], 0);  // nothing past the 4-byte line
  for (uint32_t i = 0; i < dsp_available(rig.dsp); i++) {
    int16_t l, r;
    dsp_peek(rig.dsp, i, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
  }
}

TEST(DspEcho, FirWrapsTheFirstSevenTapsBeforeTheLast) {
  DspRig rig;
  rig.w(0x6C, 0x20);  // echo writes off keeps the line constant
  rig.w(0x6D, 0x40);
  rig.w(0x7D, 0x00);
  rig.w(0x2C, 0x7F);
  for (int k = 0; k < 7; k++) rig.w(static_cast<uint8_t>(k * 16 + 0x0F), 0x7F);
  rig.aram[0x4000] = 0xFE;  // 32766 left, 0 right
  rig.aram[0x4001] = 0x7F;
  rig.samples(8);
  int16_t l, r;
  dsp_peek(rig.dsp, 7, &l, &r);
  // Seven taps of 16383 x 127 >> 6 = 227,570, wrapped to 16 bits = 30,962;
  // then (30,962 x 127) >> 7. A clamp instead of the wrap would give 32,510.
  EXPECT_EQ(l, (30962 * 127) >> 7);
  EXPECT_EQ(r, 0);
  rig.w(0x7F, 0x40);  // C7 meets the newest sample and is added after the wrap, then clamped
  rig.samples(1);
  dsp_peek(rig.dsp, 8, &l, &r);
  EXPECT_EQ(l, (32766 * 127) >> 7);
}

TEST(DspRing, OverflowDropsTheNewestAndCursorRules) {
  DspRig rig;
  rig.w(0x6C, 0x20);
  rig.dsp->mainVolLeft = 0;
  AudioTraceStats before;
  audio_trace_get_stats(&before);
  rig.samples(kDspRingFrames);
  EXPECT_EQ(dsp_available(rig.dsp), kDspRingFrames);
  rig.dsp->outRing[0][0] = 77;  // oldest frame marked: a drop must keep it
  rig.samples(3);
  EXPECT_EQ(dsp_available(rig.dsp), kDspRingFrames);
  EXPECT_EQ(rig.dsp->outRing[0][0], 77);
  AudioTraceStats after;
  audio_trace_get_stats(&after);
  EXPECT_EQ(after.dropped - before.dropped, 3u);
  EXPECT_EQ(after.dropRuns - before.dropRuns, 1u);  // three drops in a row are one run
  AudioTraceEvent ev[4];
  uint64_t oldest;
  uint32_t n = audio_trace_copy_events(after.eventsWritten - 1, 1, ev, &oldest);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(ev[0].kind, kAudioEvDropRun);
  EXPECT_EQ(ev[0].arg, 3u);

  int16_t out[8];
  EXPECT_EQ(dsp_getSamples(rig.dsp, out, 2), 2);
  EXPECT_EQ(out[0], 77);
  EXPECT_EQ(dsp_getSamples(rig.dsp, out, 0), 0);
  uint32_t read = rig.dsp->ringRead;
  dsp_output_ring_set_write(rig.dsp, read - 5);
  EXPECT_EQ(rig.dsp->ringWrite, read);
  EXPECT_EQ(dsp_available(rig.dsp), 0u);
  dsp_output_ring_set_write(rig.dsp, read + 100);
  EXPECT_EQ(dsp_trimSamples(rig.dsp, 0), 100);
  EXPECT_EQ(dsp_available(rig.dsp), 0u);
  dsp_advance(rig.dsp, 10);  // nothing unread: nothing consumed
  EXPECT_EQ(rig.dsp->ringRead, read + 100);
  EXPECT_EQ(dsp_output_ring_write(nullptr), 0u);

  // The rollback copy of the ring carries frames and both cursors.
  std::vector<uint8_t> copy(kDspRingSaveSize);
  rig.dsp->outRing[5][1] = -9;
  dsp_output_ring_save(rig.dsp, copy.data());
  DspRig other;
  dsp_output_ring_restore(other.dsp, copy.data());
  EXPECT_EQ(other.dsp->ringRead, rig.dsp->ringRead);
  EXPECT_EQ(other.dsp->ringWrite, rig.dsp->ringWrite);
  EXPECT_EQ(other.dsp->outRing[5][1], -9);
  dsp_output_ring_restore(other.dsp, nullptr);  // null arguments do nothing
}

TEST(DspState, SaveLoadKeepsRingAndVoices) {
  DspRig a;
  a.w(0x6C, 0x20);
  a.w(0x0C, 0x40);
  a.dsp->voices[5].phase = 0x1234;
  a.dsp->voices[5].sampleWindow[18] = -77;
  a.samples(10);
  std::vector<uint8_t> buf(kDspBlockSize);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  dsp_saveload(a.dsp, &out);
  ASSERT_FALSE(out.fail);
  EXPECT_EQ(buf[128 + 86 * 5 + 2], 0x34);  // voice 5 phase at its fixed offset
  DspRig b;
  StateStream in = state_stream_memory_load(buf.data(), buf.size());
  dsp_saveload(b.dsp, &in);
  EXPECT_EQ(b.dsp->voices[5].sampleWindow[18], -77);
  EXPECT_EQ(b.dsp->ringWrite, a.dsp->ringWrite);
  EXPECT_EQ(b.dsp->mainVolLeft, 0x40);
  EXPECT_EQ(0, std::memcmp(a.dsp->outRing, b.dsp->outRing, sizeof a.dsp->outRing));
}

}  // namespace
