// The S-DSP: eight BRR voices with Gaussian interpolation, ADSR/GAIN
// envelopes, noise, pitch modulation, echo with an 8-tap FIR, and the
// 8,192-frame stereo output ring the audio pull drains.
#pragma once

#include <cstdint>

struct StateStream;
struct DspShadow;

struct DspVoice {
  // Two 16-byte blocks of 16-bit slots first, which the fast sample form
  // loads whole for eight voices at once (flags in pairs of bytes); the
  // first four slots are the ones it writes back.
  uint16_t phase;
  uint16_t periodCount;
  int16_t voiceOut;
  uint16_t level;
  uint16_t pitchStep;
  int8_t volLeft, volRight;
  bool konLatch;
  bool koffHeld;
  uint8_t envPhase;     // 0 attack, 1 decay, 2 sustain, 4 release
  bool gainOn;
  bool pitchModOn;
  bool noiseOn;
  bool echoOn;
  bool gainFixed;
  uint16_t periods[4];  // attack, decay, sustain, gain
  int16_t sampleWindow[19];
  uint8_t source;
  uint16_t brrCursor;
  uint8_t lastBlockFlags;
  int16_t hist1, hist2;
  uint16_t sustainBoundary;
  uint8_t gainCurve;
  uint16_t fixedLevel;
};

constexpr uint32_t kDspRingFrames = 8192;
constexpr uint32_t kDspBlockSize = 33664;
constexpr uint32_t kDspRingSaveSize = kDspRingFrames * 4 + 8;  // frames, write and read cursors

struct Dsp {
  uint8_t* aram;
  DspShadow* remix;
  uint8_t regs[128];
  DspVoice voices[8];
  uint16_t dirBase;
  bool evenSample;
  bool muted;
  bool softReset;
  int8_t mainVolLeft, mainVolRight;
  int16_t noiseValue;
  uint16_t noisePeriod;
  uint16_t noiseCount;
  bool echoWriteOn;
  int8_t echoVolLeft, echoVolRight;
  int8_t echoFeedback;
  uint16_t echoBase;
  uint16_t echoSamples;
  uint16_t echoRemaining;
  uint16_t echoPos;
  uint8_t firPos;
  int8_t firCoef[8];
  int16_t firHistLeft[8];
  int16_t firHistRight[8];
  int16_t outRing[kDspRingFrames][2];  // left, right
  uint32_t ringWrite;
  uint32_t ringRead;
  // Not state: what the fast sample form reads that only a register write
  // or a state load changes, rebuilt after either: in lanes (slot k of
  // voice i at [k][i]) the voices' second 16-byte block (pitch modulation
  // and noise, echo, three envelope periods), the FIR coefficients twice
  // over as 16 bits, the echo write's and output's echo scales and the
  // main volumes (lanes 4-5).
  uint16_t laneSlots[5][8];
  int16_t firDoubled[16];
  int16_t echoScales[8];
  bool laneSlotsStale;
};

extern uint8_t g_dsp_voice_mute_mask;
extern const uint16_t rateValues[32];
extern const uint16_t gaussValues[512];

Dsp* dsp_init(uint8_t* aram);
void dsp_free(Dsp* dsp);
void dsp_reset(Dsp* dsp);
void dsp_cycle(Dsp* dsp);
uint8_t dsp_read(Dsp* dsp, uint8_t reg);
// A register write ($80-$FF write $00-$7F), in line: a call through the
// writer of the register in the form in use.
inline void dsp_write(Dsp* dsp, uint8_t reg, uint8_t value);
void dsp_saveload(Dsp* dsp, StateStream* stream);
// The literal sample form: every voice worked through in full. Off (the
// default) passes over silent voices, unheard echo filtering and mix terms
// of 0, with identical output, registers, audio RAM and state.
// apu_set_literal switches it along with the APU's; until either is called
// it follows apu_literal().
void dsp_set_literal(bool on);
bool dsp_literal();

// Output ring (emulation thread produces, audio thread consumes; both under the audio lock).
uint32_t dsp_available(const Dsp* dsp);
void dsp_peek(const Dsp* dsp, uint32_t offset, int16_t* left, int16_t* right);
void dsp_advance(Dsp* dsp, uint32_t count);
int dsp_getSamples(Dsp* dsp, int16_t* out, int count);
int dsp_trimSamples(Dsp* dsp, uint32_t keep);
uint32_t dsp_output_ring_write(const Dsp* dsp);
void dsp_output_ring_set_write(Dsp* dsp, uint32_t cursor);
// The buffer holds kDspRingSaveSize bytes.
void dsp_output_ring_save(const Dsp* dsp, uint8_t* buffer);
void dsp_output_ring_restore(Dsp* dsp, const uint8_t* buffer);

// The in-line part of dsp_write (internal to the S-DSP): the writers of the
// form in use, by register.
using DspWriter = void (*)(Dsp* dsp, uint8_t reg, uint8_t value);
extern const DspWriter* g_dsp_writers;
inline void dsp_write(Dsp* dsp, uint8_t reg, uint8_t value) { g_dsp_writers[reg & 0x7F](dsp, reg, value); }
