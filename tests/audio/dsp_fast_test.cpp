// The S-DSP's fast sample form against its literal form: two DSPs get the
// same audio RAM and the same register writes at the same samples, one runs
// literally and one fast, and after every sample the output, the registers,
// audio RAM and the whole saved DSP state must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/state_stream.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/audio/dsp.h"

namespace {

struct Event {
  int at;  // sample index the write lands before
  uint8_t reg, value;
};

struct Case {
  const char* name;
  std::vector<Event> events;
  int samples;
  uint8_t muteMask = 0;
};

// Audio RAM shared by every case: a directory at $0100 with five sources
// (0: two blocks looping to the second, 1: three blocks ending without
// loop, 2: blocks of every filter and shift looping to the start, 3: a
// single quiet looping block, 4: a looping block at full negative scale)
// and echo RAM from $8000.
std::vector<uint8_t> caseRam() {
  std::vector<uint8_t> ram(65536, 0);
  uint32_t seed = 0x2468ACE1u;
  auto rnd = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  auto blocks = [&](uint16_t at, std::initializer_list<uint8_t> headers) {
    for (uint8_t h : headers) {
      ram[at++] = h;
      for (int i = 0; i < 8; i++) ram[at++] = rnd();
    }
  };
  auto dir = [&](int src, uint16_t start, uint16_t loop) {
    ram[0x100 + 4 * src] = start & 0xFF;
    ram[0x101 + 4 * src] = start >> 8;
    ram[0x102 + 4 * src] = loop & 0xFF;
    ram[0x103 + 4 * src] = loop >> 8;
  };
  blocks(0x1000, {0xB0, 0xA7});
  dir(0, 0x1000, 0x1009);
  blocks(0x1100, {0xC4, 0x98, 0x71});
  dir(1, 0x1100, 0x1100);
  blocks(0x1200, {0x00, 0x14, 0x28, 0x3C, 0x70, 0xC4, 0xD8, 0xEC, 0xF0, 0x64, 0x58, 0xCF});
  dir(2, 0x1200, 0x1200);
  blocks(0x1300, {0x13});
  dir(3, 0x1300, 0x1300);
  // 4: one looping block of full-scale negative samples (shift 12, nibbles -8).
  ram[0x1400] = 0xC3;
  for (int i = 1; i < 9; i++) ram[0x1400 + i] = 0x88;
  dir(4, 0x1400, 0x1400);
  for (int i = 0x8000; i < 0x9000; i++) ram[i] = rnd();
  return ram;
}

// Out of reset, unmuted, echo writes on, echo at $8000 (4 KiB), a FIR, and
// voice `v` set up on source `src` with pitch, volumes and ADSR.
std::vector<Event> base() {
  return {{0, 0x6C, 0x00}, {0, 0x5D, 0x01}, {0, 0x0C, 0x7F}, {0, 0x1C, 0x81}, {0, 0x2C, 0x40},
          {0, 0x3C, 0xC0}, {0, 0x0D, 0x60}, {0, 0x6D, 0x80}, {0, 0x7D, 0x02}, {0, 0x0F, 0x50},
          {0, 0x1F, 0xF0}, {0, 0x2F, 0x20}, {0, 0x3F, 0x10}, {0, 0x4F, 0x08}, {0, 0x5F, 0xF8},
          {0, 0x6F, 0x04}, {0, 0x7F, 0x7F}, {0, 0x4D, 0xFF}};
}

void voice(std::vector<Event>& e, int at, int v, uint8_t src, uint16_t pitch, uint8_t adsr1, uint8_t adsr2,
           uint8_t gain, int8_t volL = 0x60, int8_t volR = -0x50) {
  const uint8_t b = static_cast<uint8_t>(v * 16);
  e.push_back({at, b, static_cast<uint8_t>(volL)});
  e.push_back({at, static_cast<uint8_t>(b + 1), static_cast<uint8_t>(volR)});
  e.push_back({at, static_cast<uint8_t>(b + 2), static_cast<uint8_t>(pitch & 0xFF)});
  e.push_back({at, static_cast<uint8_t>(b + 3), static_cast<uint8_t>(pitch >> 8)});
  e.push_back({at, static_cast<uint8_t>(b + 4), src});
  e.push_back({at, static_cast<uint8_t>(b + 5), adsr1});
  e.push_back({at, static_cast<uint8_t>(b + 6), adsr2});
  e.push_back({at, static_cast<uint8_t>(b + 7), gain});
}

std::vector<Event> with(std::vector<Event> e, std::initializer_list<Event> more) {
  e.insert(e.end(), more);
  return e;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  std::vector<Case> out;
  {
    // Key-on and key-off land mid-block, also on odd samples (taken on the next even one).
    auto e = base();
    voice(e, 0, 0, 0, 0x1000, 0xFF, 0xE0, 0);
    voice(e, 0, 1, 2, 0x0C37, 0x8A, 0x35, 0);
    voice(e, 0, 2, 1, 0x2000, 0xFF, 0xF0, 0);
    out.push_back({"KeyOnOffMidBlock",
                   with(e, {{2, 0x4C, 0x07},
                            {37, 0x5C, 0x01},
                            {38, 0x5C, 0x00},
                            {101, 0x4C, 0x01},
                            {157, 0x5C, 0x06},
                            {159, 0x5C, 0x00},
                            {300, 0x4C, 0x06},
                            {311, 0x4C, 0x02},
                            {312, 0x5C, 0x02},
                            {314, 0x5C, 0x00},
                            {500, 0x4C, 0x04},
                            {501, 0x4C, 0x00}}),
                   3000});
  }
  {
    // End without loop releases the voice; ENDX is set by ends and loops and cleared by a write.
    auto e = base();
    voice(e, 0, 0, 1, 0x3FFF, 0xFF, 0xE0, 0);
    voice(e, 0, 1, 0, 0x2A00, 0x00, 0x00, 0x60);
    voice(e, 0, 2, 3, 0x1800, 0xFF, 0xE0, 0);
    out.push_back({"LoopAndEndFlags",
                   with(e, {{2, 0x4C, 0x07}, {90, 0x7C, 0x00}, {400, 0x7C, 0x55}, {700, 0x4C, 0x01}}), 2000});
  }
  {
    // Pitch modulation from a keyed-on voice held at level 0, which then gets loud and goes quiet again.
    auto e = base();
    voice(e, 0, 0, 2, 0x1400, 0x00, 0x00, 0x00);  // GAIN direct 0
    voice(e, 0, 1, 0, 0x0800, 0xFF, 0xE0, 0);
    voice(e, 0, 2, 2, 0x0F00, 0x00, 0x00, 0x00);
    voice(e, 0, 3, 3, 0x1000, 0x00, 0x00, 0x40);
    out.push_back({"PitchModFromSilentVoice",
                   with(e, {{0, 0x2D, 0x0E},
                            {2, 0x4C, 0x0F},
                            {500, 0x07, 0x7F},
                            {900, 0x07, 0x80},
                            {1300, 0x07, 0x00},
                            {1500, 0x27, 0x7F},
                            {1800, 0x27, 0xBF}}),
                   2600});
  }
  {
    // Noise on voices of all envelope kinds, with noise rate changes and pitch modulation from noise.
    auto e = base();
    voice(e, 0, 0, 2, 0x1000, 0xFF, 0xE0, 0);
    voice(e, 0, 1, 2, 0x1000, 0x00, 0x00, 0x7F);
    voice(e, 0, 2, 0, 0x0900, 0x00, 0x00, 0xDC);
    out.push_back({"Noise",
                   with(e, {{0, 0x3D, 0x05},
                            {0, 0x2D, 0x02},
                            {0, 0x6C, 0x1F},
                            {2, 0x4C, 0x07},
                            {300, 0x6C, 0x0A},
                            {700, 0x6C, 0x00},
                            {800, 0x3D, 0x02},
                            {1100, 0x6C, 0x3C}}),
                   1600});
  }
  {
    // Echo writes off and on, echo volumes 0, the FIR cleared and set, muting, with echo feedback.
    auto e = base();
    voice(e, 0, 0, 2, 0x1000, 0xFF, 0xE0, 0);
    voice(e, 0, 1, 0, 0x0A00, 0x00, 0x00, 0x7F);
    out.push_back({"EchoOnOffWithFir",
                   with(e, {{2, 0x4C, 0x03},    {400, 0x6C, 0x20},  {600, 0x2C, 0x00},  {600, 0x3C, 0x00},
                            {900, 0x6C, 0x00},  {1200, 0x6C, 0x60}, {1500, 0x6C, 0x20}, {1700, 0x2C, 0x7F},
                            {1900, 0x6C, 0x00}, {2000, 0x4D, 0x01}, {2100, 0x0F, 0x00}, {2100, 0x1F, 0x00},
                            {2100, 0x2F, 0x00}, {2100, 0x3F, 0x00}, {2100, 0x4F, 0x00}, {2100, 0x5F, 0x00},
                            {2100, 0x6F, 0x00}, {2100, 0x7F, 0x00}, {2300, 0x7F, 0x7F}, {2400, 0x4D, 0x00},
                            {2600, 0x7D, 0x00}}),
                   3000});
  }
  {
    // Every envelope mode: ADSR decaying into a sustain that reaches 0 while keyed, GAIN
    // linear and exponential decrease to 0, linear and bent increase, direct, release.
    auto e = base();
    voice(e, 0, 0, 2, 0x1000, 0xFF, 0x1F, 0);
    voice(e, 0, 1, 2, 0x1100, 0x00, 0x00, 0x9F);  // linear decrease
    voice(e, 0, 2, 0, 0x0F00, 0x00, 0x00, 0xBF);  // exponential decrease
    voice(e, 0, 3, 3, 0x1200, 0x00, 0x00, 0xDA);  // linear increase
    voice(e, 0, 4, 2, 0x0E00, 0x00, 0x00, 0xFC);  // bent increase
    voice(e, 0, 5, 0, 0x1000, 0x00, 0x00, 0x45);  // direct
    voice(e, 0, 6, 2, 0x2000, 0x8F, 0xE0, 0);     // ADSR attack then GAIN mid-note
    voice(e, 0, 7, 1, 0x0400, 0xC9, 0x71, 0);
    out.push_back({"EnvelopeModes",
                   with(e, {{0, 0x17, 0x7F},
                            {0, 0x27, 0x7F},
                            {2, 0x4C, 0xFF},
                            {1200, 0x65, 0x00},
                            {1200, 0x67, 0xB8},
                            {2500, 0x5C, 0xC0},
                            {2600, 0x5C, 0x00},
                            {3000, 0x37, 0x9C},
                            {3400, 0x4C, 0x30}}),
                   6000});
  }
  {
    // Soft reset while voices play and the way out of it, with a host voice mute.
    auto e = base();
    voice(e, 0, 0, 2, 0x1000, 0xFF, 0xE0, 0);
    voice(e, 0, 1, 0, 0x0A00, 0x00, 0x00, 0x7F);
    voice(e, 0, 2, 2, 0x1300, 0xFF, 0xE0, 0);
    out.push_back({"SoftResetAndMute",
                   with(e, {{2, 0x4C, 0x07}, {500, 0x6C, 0x80}, {700, 0x6C, 0x00}, {702, 0x4C, 0x07}}), 1400,
                   0x02});
  }
  {
    // Loud voices on both sides and full-scale echo: the mix, echo input and feedback saturate.
    auto e = base();
    for (int v = 0; v < 8; v++)
      voice(e, 0, v, static_cast<uint8_t>(v & 1 ? 2 : 0), static_cast<uint16_t>(0x0800 + 0x333 * v), 0xFF,
            0xE0, 0, static_cast<int8_t>(v & 2 ? -128 : 127), static_cast<int8_t>(v & 4 ? 127 : -128));
    out.push_back(
        {"SaturatingMix",
         with(e, {{0, 0x0D, 0x7F}, {0, 0x2C, 0x7F}, {0, 0x3C, 0x80}, {2, 0x4C, 0xFF}, {0, 0x2D, 0x00}}),
         1500});
  }
  {
    // Pitch modulation down a chain (every voice by the one before, one of
    // them noise, then every other voice), envelope counters that come due
    // every sample or every few while the other voices run on, and sources
    // that end without loop under a playing voice.
    auto e = base();
    voice(e, 0, 0, 2, 0x1000, 0x8F, 0x1F, 0);
    voice(e, 0, 1, 1, 0x0E00, 0xFA, 0xE5, 0);
    voice(e, 0, 2, 0, 0x0C00, 0xFF, 0xE1, 0);
    voice(e, 0, 3, 2, 0x0900, 0x8D, 0x3F, 0);
    voice(e, 0, 4, 1, 0x1800, 0xFF, 0xE0, 0);
    voice(e, 0, 5, 3, 0x0700, 0xC3, 0x88, 0);
    voice(e, 0, 6, 2, 0x1300, 0x00, 0x00, 0xFF);
    voice(e, 0, 7, 0, 0x0A00, 0xFF, 0xEB, 0);
    out.push_back({"ModulationChainsAndDueEnvelopes",
                   with(e, {{0, 0x2D, 0xFE},
                            {0, 0x3D, 0x04},
                            {0, 0x4D, 0xA5},
                            {2, 0x4C, 0xFF},
                            {600, 0x2D, 0x54},
                            {900, 0x4C, 0x12},
                            {1200, 0x5C, 0x21},
                            {1202, 0x5C, 0x00},
                            {1500, 0x2D, 0x00}}),
                   2400});
  }
  {
    // The lanes interpolate only where a done lane is heard: a high voice
    // alone among quiet ones, a noise voice alone, a voice sustained at level 0.
    auto e = base();
    voice(e, 0, 0, 2, 0x1000, 0xFF, 0xE0, 0);
    voice(e, 0, 3, 0, 0x0E00, 0xFF, 0x1F, 0);  // sustains down to level 0
    voice(e, 0, 5, 2, 0x1000, 0xFF, 0xE0, 0);
    voice(e, 0, 6, 0, 0x0C00, 0xFF, 0xE0, 0);
    out.push_back({"InterpolationOnlyWhereHeard",
                   with(e, {{0, 0x3D, 0x20},
                            {2, 0x4C, 0x69},
                            {300, 0x5C, 0x01},
                            {302, 0x5C, 0x00},
                            {700, 0x5C, 0x40},
                            {702, 0x5C, 0x00},
                            {1100, 0x5C, 0x20},
                            {1102, 0x5C, 0x00},
                            {1400, 0x4C, 0x40}}),
                   6000});
  }
  {
    // Full-scale samples: at the kernel's fractions 0, 1 and 9 the first three
    // taps overflow 16 bits and wrap before the last is added (pitch 0x1000
    // keeps the fraction, 0x1001 walks it through every value), in the lanes
    // and one voice at a time (an envelope due every sample, a modulated voice).
    auto e = base();
    voice(e, 0, 0, 4, 0x1000, 0xFF, 0xE0, 0, 0x7F, 0x7F);
    voice(e, 0, 1, 4, 0x1001, 0xFF, 0xE0, 0, -0x80, 0x40);
    voice(e, 0, 2, 4, 0x1001, 0xFF, 0xFF, 0, 0x40, 0x40);
    voice(e, 0, 4, 4, 0x1000, 0xFF, 0xE0, 0, 0x40, -0x40);
    voice(e, 0, 5, 4, 0x1000, 0xFF, 0xE0, 0, 0x40, -0x40);
    out.push_back({"FullScaleInterpolationWraps", with(e, {{0, 0x2D, 0x20}, {2, 0x4C, 0x37}}), 1200});
  }
  return out;
}

std::vector<uint8_t> saveDsp(Dsp* dsp) {
  std::vector<uint8_t> buf(kDspBlockSize + 64);
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  dsp_saveload(dsp, &out);
  buf.resize(out.cursor);
  return buf;
}

struct Rig {
  std::vector<uint8_t> aram = caseRam();
  Dsp* dsp = dsp_init(aram.data());
  Rig() { dsp_reset(dsp); }
  ~Rig() { dsp_free(dsp); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
};

struct Restore {
  bool literal = dsp_literal();
  uint8_t mute = g_dsp_voice_mute_mask;
  ~Restore() {
    dsp_set_literal(literal);
    g_dsp_voice_mute_mask = mute;
  }
};

class DspFastForm : public testing::TestWithParam<Case> {};

// A register write in each form.
void writeBoth(Rig& lit, Rig& fast, uint8_t reg, uint8_t value) {
  dsp_set_literal(true);
  dsp_write(lit.dsp, reg, value);
  dsp_set_literal(false);
  dsp_write(fast.dsp, reg, value);
}

// One sample in each form, then everything either can show must match.
void sampleBoth(Rig& lit, Rig& fast, int s) {
  dsp_set_literal(true);
  dsp_cycle(lit.dsp);
  dsp_set_literal(false);
  dsp_cycle(fast.dsp);
  lit.dsp->ringRead = lit.dsp->ringWrite - 1;
  fast.dsp->ringRead = fast.dsp->ringWrite - 1;
  int16_t l0, r0, l1, r1;
  dsp_peek(lit.dsp, 0, &l0, &r0);
  dsp_peek(fast.dsp, 0, &l1, &r1);
  ASSERT_EQ(l0, l1) << "sample " << s;
  ASSERT_EQ(r0, r1) << "sample " << s;
  ASSERT_EQ(0, std::memcmp(lit.dsp->regs, fast.dsp->regs, sizeof lit.dsp->regs)) << "sample " << s;
  ASSERT_TRUE(lit.aram == fast.aram) << "sample " << s;
  ASSERT_TRUE(saveDsp(lit.dsp) == saveDsp(fast.dsp)) << "sample " << s;
}

TEST_P(DspFastForm, MatchesTheLiteralFormSampleForSample) {
  Restore keep;
  const Case& c = GetParam();
  std::vector<Event> events = c.events;
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  g_dsp_voice_mute_mask = c.muteMask;
  Rig lit, fast;
  size_t next = 0;
  for (int s = 0; s < c.samples; s++) {
    for (; next < events.size() && events[next].at <= s; next++) writeBoth(lit, fast, events[next].reg, events[next].value);
    sampleBoth(lit, fast, s);
    if (testing::Test::HasFatalFailure()) return;
  }
  // The case did make sound and echo.
  EXPECT_TRUE(lit.aram != caseRam());
}

INSTANTIATE_TEST_SUITE_P(Cases, DspFastForm, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(DspFastForm, DamagedStateKeepsVoiceSamplesInRange) {
  // A loaded noise value or direct GAIN level outside what the chip can hold
  // is brought back in range, so both forms keep agreeing on it.
  Restore keep;
  Rig a;
  a.dsp->noiseValue = -32768;
  a.dsp->voices[0].fixedLevel = 0xFFFF;
  a.dsp->voices[0].gainOn = true;
  a.dsp->voices[0].gainFixed = true;
  std::vector<uint8_t> block = saveDsp(a.dsp);
  Rig lit, fast;
  for (Rig* r : {&lit, &fast}) {
    StateStream in = state_stream_memory_load(block.data(), block.size());
    dsp_saveload(r->dsp, &in);
    EXPECT_GE(r->dsp->noiseValue, -16384);
    EXPECT_LE(r->dsp->voices[0].fixedLevel, 2047);
    for (const Event& e : with(base(), {{0, 0x3D, 0x01}, {0, 0x00, 0x80}, {0, 0x4C, 0x01}}))
      dsp_write(r->dsp, e.reg, e.value);
  }
  for (int s = 0; s < 64; s++) {
    sampleBoth(lit, fast, s);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(DspFastForm, StateLoadedMidSongReplacesModesAndEnvelopes) {
  // Both forms play one program, then load a state saved from another with
  // other pitch modulation, noise, echo and envelope rates, and play on.
  Restore keep;
  auto program = [](uint8_t pmon, uint8_t non, uint8_t eon, uint8_t adsr1) {
    std::vector<Event> e = base();
    for (int v = 0; v < 8; v++)
      voice(e, 0, v, static_cast<uint8_t>(v % 3), static_cast<uint16_t>(0x0900 + 0x1C0 * v), adsr1, 0x2F, 0);
    return with(e, {{0, 0x2D, pmon}, {0, 0x3D, non}, {0, 0x4D, eon}, {0, 0x4C, 0xFF}});
  };
  Rig other;
  dsp_set_literal(true);
  for (const Event& e : program(0x00, 0x00, 0x0F, 0x8A)) dsp_write(other.dsp, e.reg, e.value);
  for (int s = 0; s < 300; s++) dsp_cycle(other.dsp);
  const std::vector<uint8_t> block = saveDsp(other.dsp);
  Rig lit, fast;
  for (Rig* r : {&lit, &fast})
    for (const Event& e : program(0xAA, 0x40, 0xF0, 0xFF)) dsp_write(r->dsp, e.reg, e.value);
  for (int s = 0; s < 700; s++) {
    if (s == 200)
      for (Rig* r : {&lit, &fast}) {
        r->aram = other.aram;
        StateStream in = state_stream_memory_load(block.data(), block.size());
        dsp_saveload(r->dsp, &in);
      }
    sampleBoth(lit, fast, s);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(DspFastForm, EchoFrameWrapsTheTopOfAudioRam) {
  // A loaded echo base the register cannot give puts the one-frame delay
  // line across the end of audio RAM: both forms wrap its bytes to $0000.
  Restore keep;
  for (uint16_t echoBase : {0xFFFDu, 0xFFFEu, 0xFFFFu}) {
    Rig a;
    a.dsp->echoBase = echoBase;
    std::vector<uint8_t> block = saveDsp(a.dsp);
    Rig lit, fast;
    for (Rig* r : {&lit, &fast}) {
      StateStream in = state_stream_memory_load(block.data(), block.size());
      dsp_saveload(r->dsp, &in);
      for (int i = 0xFFF0; i < 0x10000; i++) r->aram[i] = static_cast<uint8_t>(i * 37);
      for (int i = 0; i < 16; i++) r->aram[i] = static_cast<uint8_t>(i * 11 + 5);
      for (const Event& e : base())
        if (e.reg != 0x6D) dsp_write(r->dsp, e.reg, e.value);
      std::vector<Event> v;
      voice(v, 0, 0, 2, 0x1000, 0xFF, 0xE0, 0);
      for (const Event& e : with(v, {{0, 0x7D, 0x00}, {0, 0x4C, 0x01}})) dsp_write(r->dsp, e.reg, e.value);
    }
    for (int s = 0; s < 64; s++) {
      sampleBoth(lit, fast, s);
      if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_NE(lit.aram[0], 0 * 11 + 5) << echoBase;  // the wrapped bytes were written
  }
}

// Random sound programs: random BRR data (every filter, shift and loop/end
// flag), random voices, and between samples random register writes
// weighted towards key-on/off, pitch, envelopes, pitch modulation, noise,
// echo and the flags, with a random host mute.
TEST(DspFastForm, RandomProgramsMatchTheLiteralForm) {
  Restore keep;
  for (uint32_t seed = 1; seed <= 6; seed++) {
    uint32_t state = seed * 0x9E3779B9u;
    auto rnd = [&](uint32_t bound) {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % bound;
    };
    auto byte = [&] { return static_cast<uint8_t>(rnd(256)); };
    Rig lit, fast;
    // BRR at $1000-$3FFF (block headers random), a directory of 16 sources at $0200.
    for (int i = 0x1000; i < 0x4000; i++) lit.aram[i] = byte();
    for (int src = 0; src < 16; src++)
      for (int k = 0; k < 2; k++) {
        const uint16_t at = static_cast<uint16_t>(0x1000 + 9 * rnd(0x3000 / 9));
        lit.aram[0x200 + 4 * src + 2 * k] = at & 0xFF;
        lit.aram[0x201 + 4 * src + 2 * k] = at >> 8;
      }
    fast.aram = lit.aram;
    g_dsp_voice_mute_mask = rnd(3) == 0 ? byte() : 0;
    auto write = [&](uint8_t reg, uint8_t value) { writeBoth(lit, fast, reg, value); };
    for (const Event& e : base()) write(e.reg, e.value);
    write(0x5D, 0x02);
    write(0x6D, static_cast<uint8_t>(0x80 + rnd(0x40)));
    for (int v = 0; v < 8; v++)
      for (int r = 0; r < 8; r++) write(static_cast<uint8_t>(v * 16 + r), r == 4 ? byte() & 15 : byte());
    write(0x4C, byte());
    int heard = 0;
    for (int s = 0; s < 4000; s++) {
      const int writes = rnd(8) == 0 ? 1 + static_cast<int>(rnd(3)) : 0;
      for (int w = 0; w < writes; w++) {
        const uint8_t voiceReg = static_cast<uint8_t>(rnd(8) * 16 + rnd(8));
        switch (rnd(16)) {
          case 0: case 1: write(0x4C, byte() & byte()); break;
          case 2: write(0x5C, rnd(2) ? byte() & byte() : 0); break;
          case 3: write(0x2D, byte()); break;
          case 4: write(0x3D, byte() & byte()); break;
          case 5: write(0x4D, byte()); break;
          // Soft reset and mute now and then; noise rate and echo writes freely.
          case 6: write(0x6C, static_cast<uint8_t>(byte() & (rnd(8) ? 0x3F : 0xFF))); break;
          case 7: write(0x7C, byte()); break;
          case 8: write(static_cast<uint8_t>(rnd(8) * 16 + 0x0F), byte()); break;
          case 9: write(static_cast<uint8_t>(0x0C + 0x10 * rnd(4)), byte()); break;
          case 10: write(0x0D, byte()); break;
          case 11: write(0x7D, static_cast<uint8_t>(rnd(3))); break;
          default: write(voiceReg, (voiceReg & 15) == 4 ? byte() & 15 : byte()); break;
        }
      }
      sampleBoth(lit, fast, s);
      if (testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "seed " << seed;
        return;
      }
      int16_t l, r;
      dsp_peek(lit.dsp, 0, &l, &r);
      heard += l != 0 || r != 0;
    }
    EXPECT_GT(heard, 200) << "seed " << seed;  // the program did play
  }
}

// Single blocks of every header (every filter, shift 13-15 too) from
// histories at and beyond the 15-bit edge (a loaded state may hold any),
// with data that clamps and wraps, and with data that ends at or wraps past
// the top of audio RAM: both forms decode the same window, history and cursor.
TEST(DspFastForm, BrrBlocksMatchTheLiteralForm) {
  Restore keep;
  Rig lit, fast;
  const uint8_t data[][8] = {{0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
                             {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
                             {0x7F, 0x80, 0x7F, 0x80, 0x08, 0xF7, 0x70, 0x8F},
                             {0x12, 0x9A, 0xF0, 0x0F, 0x5C, 0xE3, 0x71, 0x8B}};
  const int16_t hist[][2] = {{0, 0},           {16383, -16384}, {-16384, 16383}, {16383, 16383},
                             {-16384, -16384}, {32767, -32768}, {-32768, 32767}, {-20000, 20000}};
  const uint16_t starts[] = {0x2000, 0xFFF7, 0xFFF8, 0xFFFC};
  for (int i = 0; i < 8; i++) lit.aram[i] = fast.aram[i] = static_cast<uint8_t>(0x3C + 0x51 * i);  // past the top
  for (uint16_t at : starts)
    for (int header = 0; header < 256; header++)
      for (const auto& d : data)
        for (const auto& h : hist) {
          for (Rig* r : {&lit, &fast}) {
            r->aram[at] = static_cast<uint8_t>(header);
            for (int i = 0; i < 8; i++) r->aram[static_cast<uint16_t>(at + 1 + i)] = d[i];
            DspVoice& v = r->dsp->voices[0];
            v.brrCursor = at;
            v.lastBlockFlags = 0;
            v.pitchStep = 0x1000;
            v.phase = 0xF000;  // the next sample decodes
            v.hist1 = h[0];
            v.hist2 = h[1];
          }
          dsp_set_literal(true);
          dsp_cycle(lit.dsp);
          dsp_set_literal(false);
          dsp_cycle(fast.dsp);
          const DspVoice &a = lit.dsp->voices[0], &b = fast.dsp->voices[0];
          const auto where = [&] {
            return testing::Message() << std::hex << "block at " << at << " header " << header << " data "
                                      << int(d[0]) << " history " << std::dec << h[0] << " " << h[1];
          };
          ASSERT_EQ(a.brrCursor, static_cast<uint16_t>(at + 9)) << where();
          ASSERT_EQ(a.brrCursor, b.brrCursor) << where();
          ASSERT_EQ(a.hist1, b.hist1) << where();
          ASSERT_EQ(a.hist2, b.hist2) << where();
          ASSERT_EQ(a.lastBlockFlags, b.lastBlockFlags) << where();
          for (int i = 0; i < 19; i++) ASSERT_EQ(a.sampleWindow[i], b.sampleWindow[i]) << where() << " sample " << i;
        }
  ASSERT_TRUE(saveDsp(lit.dsp) == saveDsp(fast.dsp));
}

// Every value to every register (the top bit too, which is dropped) in both
// forms, one after the other so each write finds the last one's state: the
// state after each must match, and so must the trace's record of each.
TEST(DspFastForm, EveryRegisterWriteMatchesTheLiteralForm) {
  Restore keep;
  Rig lit, fast;
  for (int reg = 0; reg < 256; reg++)
    for (int k = 0; k < 256; k++) {
      const uint8_t value = static_cast<uint8_t>(k * 167 + reg);
      AudioTraceStats before;
      audio_trace_get_stats(&before);
      writeBoth(lit, fast, static_cast<uint8_t>(reg), value);
      AudioTraceEvent ev[2];
      ASSERT_EQ(audio_trace_copy_events(before.eventsWritten, 2, ev, nullptr), 2u);
      for (const AudioTraceEvent& e : ev) {
        ASSERT_EQ(e.kind, kAudioEvRegWrite);
        ASSERT_EQ(e.a, reg & 0x7F);
        ASSERT_EQ(e.b, value) << "reg " << reg;
        ASSERT_EQ(e.sampleClock, ev[0].sampleClock);
        ASSERT_EQ(e.producer, ev[0].producer);
        ASSERT_EQ(e.arg, 0u);
      }
      // The register file and fields directly; the saved state decides should they differ.
      if (std::memcmp(lit.dsp->regs, fast.dsp->regs, offsetof(Dsp, outRing) - offsetof(Dsp, regs)) != 0) {
        ASSERT_TRUE(saveDsp(lit.dsp) == saveDsp(fast.dsp)) << "reg " << reg << " value " << int(value);
      }
    }
}

}  // namespace
