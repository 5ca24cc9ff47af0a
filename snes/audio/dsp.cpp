// S-DSP: one stereo sample per call, all work of a sample at once in a
// fixed order (voices 0-7, main mix, echo, noise, ring).
#include "snes/audio/dsp.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define DSP_MIX_LANES 1
constexpr bool kMixLanes = true;
#else
constexpr bool kMixLanes = false;
#endif

#include "base/state_stream.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/audio/dsp_shadow.h"

uint8_t g_dsp_voice_mute_mask = 0;

static inline int clamp16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
static inline uint16_t readWord(const uint8_t* aram, uint16_t addr) {
  return static_cast<uint16_t>(aram[addr] | aram[static_cast<uint16_t>(addr + 1)] << 8);
}

Dsp* dsp_init(uint8_t* aram) {
  Dsp* dsp = static_cast<Dsp*>(std::calloc(1, sizeof(Dsp)));
  if (!dsp) return nullptr;
  dsp->aram = aram;
  dsp->laneSlotsStale = true;
  dsp->remix = dsp_shadow_create();  // null unless the float re-mix is switched on
  return dsp;
}

void dsp_free(Dsp* dsp) {
  if (!dsp) return;
  dsp_shadow_free(dsp->remix);
  std::free(dsp);
}

void dsp_reset(Dsp* dsp) {
  std::memset(dsp->regs, 0, sizeof dsp->regs);
  dsp->regs[0x7C] = 0xFF;
  std::memset(dsp->voices, 0, sizeof dsp->voices);
  dsp->laneSlotsStale = true;
  dsp->dirBase = 0;
  dsp->evenSample = false;
  dsp->muted = true;
  dsp->softReset = true;
  dsp->mainVolLeft = dsp->mainVolRight = 0;
  dsp->noiseValue = -16384;
  dsp->noisePeriod = dsp->noiseCount = 0;
  dsp->echoWriteOn = false;
  dsp->echoVolLeft = dsp->echoVolRight = 0;
  dsp->echoFeedback = 0;
  dsp->echoBase = 0;
  dsp->echoSamples = 1;
  dsp->echoRemaining = 1;
  dsp->echoPos = 0;
  dsp->firPos = 0;
  std::memset(dsp->firCoef, 0, sizeof dsp->firCoef);
  std::memset(dsp->firHistLeft, 0, sizeof dsp->firHistLeft);
  std::memset(dsp->firHistRight, 0, sizeof dsp->firHistRight);
  std::memset(dsp->outRing, 0, sizeof dsp->outRing);
  dsp->ringWrite = dsp->ringRead = 0;
}

uint8_t dsp_read(Dsp* dsp, uint8_t reg) { return dsp->regs[reg & 0x7F]; }

// What a write does besides landing in the register file; returns the value
// the register keeps. With reg a constant, all but its own case folds away.
[[gnu::always_inline]] static inline uint8_t applyWrite(Dsp* dsp, uint8_t reg, uint8_t value) {
  dsp->laneSlotsStale |= (reg & 0x0F) > 4;  // all but volume, pitch, source (see Dsp)
  DspVoice& v = dsp->voices[reg >> 4];
  switch (reg & 0x0F) {
    case 0x0: v.volLeft = static_cast<int8_t>(value); break;
    case 0x1: v.volRight = static_cast<int8_t>(value); break;
    case 0x2: v.pitchStep = static_cast<uint16_t>((v.pitchStep & 0x3F00) | value); break;
    case 0x3: v.pitchStep = static_cast<uint16_t>(((value << 8) | (v.pitchStep & 0xFF)) & 0x3FFF); break;
    case 0x4: v.source = value; break;
    case 0x5:
      v.periods[0] = rateValues[(value & 15) * 2 + 1];
      v.periods[1] = rateValues[((value >> 4) & 7) * 2 + 16];
      v.gainOn = !(value & 0x80);
      break;
    case 0x6:
      v.periods[2] = rateValues[value & 31];
      v.sustainBoundary = static_cast<uint16_t>(((value >> 5) + 1) * 256);
      break;
    case 0x7:
      v.gainFixed = !(value & 0x80);
      if (value & 0x80) {
        v.gainCurve = (value >> 5) & 3;
        v.periods[3] = rateValues[value & 31];
      } else {
        v.fixedLevel = static_cast<uint16_t>(value * 16);
      }
      break;
    case 0xF: dsp->firCoef[reg >> 4] = static_cast<int8_t>(value); break;
    case 0xC:
      switch (reg) {
        case 0x0C: dsp->mainVolLeft = static_cast<int8_t>(value); break;
        case 0x1C: dsp->mainVolRight = static_cast<int8_t>(value); break;
        case 0x2C: dsp->echoVolLeft = static_cast<int8_t>(value); break;
        case 0x3C: dsp->echoVolRight = static_cast<int8_t>(value); break;
        case 0x4C:
          for (int i = 0; i < 8; i++) dsp->voices[i].konLatch = (value >> i) & 1;
          break;
        case 0x5C:
          for (int i = 0; i < 8; i++) dsp->voices[i].koffHeld = (value >> i) & 1;
          break;
        case 0x6C:
          dsp->softReset = value & 0x80;
          dsp->muted = value & 0x40;
          dsp->echoWriteOn = !(value & 0x20);
          dsp->noisePeriod = rateValues[value & 31];
          break;
        case 0x7C: return 0;  // any write clears every end flag
        default: break;
      }
      break;
    case 0xD:
      switch (reg) {
        case 0x0D: dsp->echoFeedback = static_cast<int8_t>(value); break;
        case 0x2D:
          for (int i = 0; i < 8; i++) dsp->voices[i].pitchModOn = (value >> i) & 1;
          break;
        case 0x3D:
          for (int i = 0; i < 8; i++) dsp->voices[i].noiseOn = (value >> i) & 1;
          break;
        case 0x4D:
          for (int i = 0; i < 8; i++) dsp->voices[i].echoOn = (value >> i) & 1;
          break;
        case 0x5D: dsp->dirBase = static_cast<uint16_t>(value << 8); break;
        case 0x6D: dsp->echoBase = static_cast<uint16_t>(value << 8); break;
        case 0x7D: dsp->echoSamples = (value & 15) ? static_cast<uint16_t>((value & 15) * 512) : 1; break;
        default: break;
      }
      break;
    default: break;  // ENVX, OUTX and the unused slots are mirror only
  }
  return value;
}

// The fast write: one writer per register, its voice, slot and trace figures
// known when compiled. Registers that only hold their value share one.
static void writeMirror(Dsp* dsp, uint8_t reg, uint8_t value) {
  reg &= 0x7F;
  dsp->regs[reg] = value;
  audio_trace_on_reg_write(reg, value);
}
template <uint8_t R>
static void writeReg(Dsp* dsp, uint8_t, uint8_t value) {
  dsp->regs[R] = applyWrite(dsp, R, value);
  audio_trace_on_reg_write(R, value);
}
static constexpr bool mirrorOnly(int reg) {
  const int slot = reg & 15;
  return (slot >= 8 && slot <= 0xB) || slot == 0xE || reg == 0x1D;
}
template <size_t... R>
static constexpr std::array<DspWriter, 128> fastWriters(std::index_sequence<R...>) {
  return {(mirrorOnly(R) ? &writeMirror : &writeReg<R>)...};
}
static constexpr std::array<DspWriter, 128> kFastWriters = fastWriters(std::make_index_sequence<128>());

// The literal write, with the register picked at run time.
static void writeLiteral(Dsp* dsp, uint8_t reg, uint8_t value) {
  reg &= 0x7F;
  dsp->regs[reg] = applyWrite(dsp, reg, value);
  audio_trace_on_reg_write(reg, value);
}
// The first write before the form is settled settles it.
static void writeUnsettled(Dsp* dsp, uint8_t reg, uint8_t value) {
  dsp_literal();
  g_dsp_writers[reg & 0x7F](dsp, reg, value);
}
static constexpr std::array<DspWriter, 128> allOf(DspWriter w) {
  std::array<DspWriter, 128> a{};
  a.fill(w);
  return a;
}
static constexpr std::array<DspWriter, 128> kLiteralWriters = allOf(&writeLiteral);
static constexpr std::array<DspWriter, 128> kUnsettledWriters = allOf(&writeUnsettled);
// Which of the three is in use is the form: dsp_literal reads it.
const DspWriter* g_dsp_writers = kUnsettledWriters.data();

// The prediction of filters 1-3 from the last two samples. The fast form
// rounds -x >> n as -((x + 2^n - 1) >> n), the same value in fewer steps.
template <int Filter, bool kFast>
[[gnu::always_inline]] static inline int brrPredict(int p1, int p2) {
  if constexpr (Filter == 1) return kFast ? p1 - ((p1 + 15) >> 4) : p1 + ((-p1) >> 4);
  if constexpr (Filter == 2)
    return kFast ? 2 * p1 - ((3 * p1 + 31) >> 5) - p2 + (p2 >> 4) : 2 * p1 + ((-3 * p1) >> 5) - p2 + (p2 >> 4);
  if constexpr (Filter == 3) return 2 * p1 + ((-13 * p1) >> 6) - p2 + ((3 * p2) >> 4);
  return 0;
}

// The 15 bits a decoded sample keeps.
static inline int keep15(int s) { return static_cast<int32_t>(static_cast<uint32_t>(s) << 17) >> 17; }

// 16 samples, two per data byte (high nibble first), filtered with the last two.
// Filter 0 gives at most 8 << 12 >> 1 = 16384 in size, which the clamp and
// the 15-bit wrap leave as it is; the fast form (kFast) skips both there.
// kShiftIn says the block's shift is at most 12 (decided once per block).
template <int Filter, bool kFast, bool kShiftIn>
static inline void decodeSamples(const uint8_t* aram, uint16_t& cursor, int shift, int& p1, int& p2, int16_t* out) {
  for (int i = 0; i < 16; i += 2) {
    const uint8_t byte = aram[cursor++];
    const int nibbles[2] = {byte >> 4, byte & 15};
    for (int k = 0; k < 2; k++) {
      const int n = (nibbles[k] ^ 8) - 8;  // sign-extend the nibble
      int s = kShiftIn ? (n * (1 << shift)) >> 1 : (n < 0 ? -2048 : 0);
      s += brrPredict<Filter, kFast>(p1, p2);
      if constexpr (!kFast || Filter != 0) s = keep15(clamp16(s));
      out[i + k] = static_cast<int16_t>(s);
      p2 = p1;
      p1 = s;
    }
  }
}

#if DSP_MIX_LANES
// A block's 16 nibbles scaled at once: each nibble at the top of a 16-bit
// lane (a byte times 257 holds the high one there, times 16 more the low
// one), then shifted down arithmetically, which is n << shift >> 1 for
// shifts up to 12; above, the sign alone gives -2048 or 0. Filter 0 is done
// then; the others take their scaled samples in 32 bits.
struct BrrScaled {
  __m128i first, second;  // samples 0-7 and 8-15, nibbles at the top
  __m128i count;          // the shift down from there
  __m128i keep;           // all ones, or -2048 above shift 12
};
static inline BrrScaled brrNibbles(const uint8_t* data, int shift) {
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data));
  const __m128i twice = _mm_unpacklo_epi8(bytes, bytes);
  const __m128i nibbleUp = _mm_setr_epi16(1, 16, 1, 16, 1, 16, 1, 16);
  const __m128i top = _mm_set1_epi16(static_cast<int16_t>(0xF000));
  const bool in = shift <= 12;
  return {_mm_and_si128(_mm_mullo_epi16(_mm_unpacklo_epi16(twice, twice), nibbleUp), top),
          _mm_and_si128(_mm_mullo_epi16(_mm_unpackhi_epi16(twice, twice), nibbleUp), top),
          _mm_cvtsi32_si128(in ? 13 - shift : 15), _mm_set1_epi16(static_cast<int16_t>(in ? -1 : -2048))};
}
static inline void brrScale16(const BrrScaled& b, int16_t* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(_mm_sra_epi16(b.first, b.count), b.keep));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_and_si128(_mm_sra_epi16(b.second, b.count), b.keep));
}
// Each 16-bit lane twice in a 32-bit one, shifted down 16 more.
static inline void brrScale32(const BrrScaled& b, int32_t* out) {
  const __m128i count = _mm_add_epi64(b.count, _mm_cvtsi32_si128(16));
  const __m128i keep = _mm_srai_epi32(b.keep, 16);
  const __m128i halves[4] = {_mm_unpacklo_epi16(b.first, b.first), _mm_unpackhi_epi16(b.first, b.first),
                             _mm_unpacklo_epi16(b.second, b.second), _mm_unpackhi_epi16(b.second, b.second)};
  for (int k = 0; k < 4; k++)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_and_si128(_mm_sra_epi32(halves[k], count), keep));
}
#endif

// The filter pass over 16 scaled samples. With a 15-bit last sample filter 1
// stays within 16 bits (at most 16384 + 15360), so only filters 2 and 3
// clamp.
template <int Filter>
[[gnu::always_inline]] static inline void brrFilterPass(const int32_t* scaled, int16_t* out, int& p1, int& p2) {
  int a = p1, b = p2;
#pragma GCC unroll 16
  for (int i = 0; i < 16; i++) {
    int s = scaled[i] + brrPredict<Filter, true>(a, b);
    if (Filter != 1 && static_cast<unsigned>(s + 32768) > 0xFFFF) [[unlikely]]
      s = s < 0 ? -32768 : 32767;
    s = keep15(s);
    asm("" : "+r"(s));  // the next sample works from s itself, not from its shifted form
    out[i] = static_cast<int16_t>(s);
    b = a;
    a = s;
  }
  p1 = a;
  p2 = b;
}

// Once per 16 samples of a voice: kept out of the sample loop's registers.
template <bool kFast>
[[gnu::noinline]] static void decodeBlock(Dsp* dsp, int vi) {
  DspVoice& v = dsp->voices[vi];
  const uint8_t* aram = dsp->aram;
  v.sampleWindow[0] = v.sampleWindow[16];
  v.sampleWindow[1] = v.sampleWindow[17];
  v.sampleWindow[2] = v.sampleWindow[18];
  if (v.lastBlockFlags == 1 || v.lastBlockFlags == 3) {
    v.brrCursor = readWord(aram, static_cast<uint16_t>(dsp->dirBase + 4 * v.source + 2));
    dsp->regs[0x7C] |= static_cast<uint8_t>(1 << vi);
    if (v.lastBlockFlags == 1) {
      v.envPhase = 4;
      v.level = 0;
    }
  }
  const uint8_t header = aram[v.brrCursor++];
  v.lastBlockFlags = header & 3;
  const int shift = header >> 4;
  int p1 = v.hist1, p2 = v.hist2;
  int16_t* out = v.sampleWindow + 3;
  // The cursor in a local: the window stores could otherwise alias it.
  uint16_t cursor = v.brrCursor;
  const int filter = (header >> 2) & 3;
#if DSP_MIX_LANES
  // The fast form scales a block at once and then filters it, unless its
  // data wraps audio RAM or a loaded filter-1 history is beyond 15 bits.
  if (kFast && cursor <= 0xFFF8 && (filter != 1 || p1 == keep15(p1))) {
    const BrrScaled b = brrNibbles(aram + cursor, shift);
    cursor = static_cast<uint16_t>(cursor + 8);
    if (filter == 0) {
      brrScale16(b, out);
      p1 = out[15];
      p2 = out[14];
    } else {
      int32_t scaled[16];
      brrScale32(b, scaled);
      asm("" : : "r"(scaled) : "memory");  // the pass reads them from memory, not lane by lane
      switch (filter) {
        case 1: brrFilterPass<1>(scaled, out, p1, p2); break;
        case 2: brrFilterPass<2>(scaled, out, p1, p2); break;
        default: brrFilterPass<3>(scaled, out, p1, p2); break;
      }
    }
  } else
#endif
  if (shift <= 12) {
    switch (filter) {
      case 0: decodeSamples<0, kFast, true>(aram, cursor, shift, p1, p2, out); break;
      case 1: decodeSamples<1, kFast, true>(aram, cursor, shift, p1, p2, out); break;
      case 2: decodeSamples<2, kFast, true>(aram, cursor, shift, p1, p2, out); break;
      default: decodeSamples<3, kFast, true>(aram, cursor, shift, p1, p2, out); break;
    }
  } else {
    switch (filter) {
      case 0: decodeSamples<0, kFast, false>(aram, cursor, shift, p1, p2, out); break;
      case 1: decodeSamples<1, kFast, false>(aram, cursor, shift, p1, p2, out); break;
      case 2: decodeSamples<2, kFast, false>(aram, cursor, shift, p1, p2, out); break;
      default: decodeSamples<3, kFast, false>(aram, cursor, shift, p1, p2, out); break;
    }
  }
  v.brrCursor = cursor;
  v.hist1 = static_cast<int16_t>(p1);
  v.hist2 = static_cast<int16_t>(p2);
}

// The kernel's four taps per fraction side by side, so one interpolation reads one row.
struct GaussRows {
  uint16_t row[256][4];
};
static GaussRows makeGaussRows() {
  GaussRows g{};
  for (int f = 0; f < 256; f++) {
    g.row[f][0] = gaussValues[255 - f];
    g.row[f][1] = gaussValues[511 - f];
    g.row[f][2] = gaussValues[256 + f];
    g.row[f][3] = gaussValues[f];
  }
  return g;
}
static const GaussRows s_gaussRows = makeGaussRows();

static inline int gaussianRows(const DspVoice& v) {
  const int16_t* w = &v.sampleWindow[v.phase >> 12];
  const uint16_t* g = s_gaussRows.row[(v.phase >> 4) & 255];
#ifdef DSP_MIX_LANES
  // The four products exact in 32-bit lanes (every kernel value fits a
  // signed 16-bit lane), each shifted alone as below.
  uint64_t w4, g4;
  std::memcpy(&w4, w, sizeof w4);
  std::memcpy(&g4, g, sizeof g4);
  const __m128i wv = _mm_cvtsi64_si128(static_cast<long long>(w4));
  const __m128i gv = _mm_cvtsi64_si128(static_cast<long long>(g4));
  const __m128i p = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_mullo_epi16(wv, gv), _mm_mulhi_epi16(wv, gv)), 10);
  __m128i first3 = _mm_add_epi32(_mm_add_epi32(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 1))),
                                 _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
  first3 = _mm_srai_epi32(_mm_slli_epi32(first3, 16), 16);  // wrapped to 16 bits
  const __m128i t = _mm_add_epi32(first3, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 3)));
  // The pack's saturation is the clamp.
  return static_cast<int16_t>(_mm_cvtsi128_si32(_mm_srai_epi16(_mm_packs_epi32(t, t), 1)));
#else
  int t = ((w[0] * g[0]) >> 10) + ((w[1] * g[1]) >> 10) + ((w[2] * g[2]) >> 10);
  t = static_cast<int16_t>(t);
  t += (w[3] * g[3]) >> 10;
  return clamp16(t) >> 1;
#endif
}

static inline int gaussian(const DspVoice& v) {
  int i = v.phase >> 12;
  int f = (v.phase >> 4) & 255;
  const int16_t* w = &v.sampleWindow[i];
  int t = ((w[0] * gaussValues[255 - f]) >> 10) + ((w[1] * gaussValues[511 - f]) >> 10) +
          ((w[2] * gaussValues[256 + f]) >> 10);
  t = static_cast<int16_t>(t);
  t += (w[3] * gaussValues[f]) >> 10;
  return clamp16(t) >> 1;
}

static inline void expStep(DspVoice& v) {
  int l = v.level - 1;
  l -= l >> 8;
  v.level = static_cast<uint16_t>(l < 0 ? 0 : l);
}

// Returns false when the voice is forced to output 0 this sample. Outside
// release the phase is 0, 1 or 2 (a loaded state is kept so), which the fast
// form (kFast) uses as the rate index directly.
template <bool kFast>
[[gnu::always_inline]] static inline bool envelope(DspVoice& v) {
  if (v.envPhase == 4) {
    int l = v.level - 8;
    if (l < 0) {
      v.level = 0;
      return false;
    }
    v.level = static_cast<uint16_t>(l);
    return true;
  }
  if (!v.gainOn) {
    uint16_t period = v.periods[kFast ? v.envPhase : v.envPhase < 2 ? v.envPhase : 2];
    if (period == 0) return true;
    if (++v.periodCount < period) return true;
    v.periodCount = 0;
    if (v.envPhase == 0) {
      int l = v.level + (period == 1 ? 1024 : 32);
      if (l >= 2048) {
        l = 2047;
        v.envPhase = 1;
      } else if (l >= 2016) {
        v.envPhase = 1;
      }
      v.level = static_cast<uint16_t>(l);
    } else {
      expStep(v);
      if (v.envPhase == 1 && v.level < v.sustainBoundary) v.envPhase = 2;
    }
    return true;
  }
  if (v.gainFixed) {
    v.level = v.fixedLevel;
    return true;
  }
  uint16_t period = v.periods[3];
  if (period == 0) return true;
  if (++v.periodCount < period) return true;
  v.periodCount = 0;
  int l = v.level;
  switch (v.gainCurve) {
    case 0: l = l - 32 < 0 ? 0 : l - 32; break;
    case 1: expStep(v); l = v.level; break;
    case 2: l = l + 32 > 2047 ? 2047 : l + 32; break;
    default: l += l < 1536 ? 32 : 8; if (l > 2047) l = 2047; break;
  }
  v.level = static_cast<uint16_t>(l);
  if (v.envPhase == 0 && v.level >= 2016) v.envPhase = 1;
  else if (v.envPhase == 1 && v.level < v.sustainBoundary) v.envPhase = 2;
  return true;
}

// Saturating add of two values in int16 range: the clamped sum clamp16(a + b).
static inline int addSat16(int a, int b) {
  int16_t r;
  if (__builtin_add_overflow(static_cast<int16_t>(a), static_cast<int16_t>(b), &r))
    return a < 0 ? -32768 : 32767;
  return r;
}

#ifdef DSP_MIX_LANES
// The 8-tap filter as 16-bit lanes: history slot j meets coefficient
// (j - fp - 1) & 7, so the coefficients are read rotated out of a doubled
// copy. Each product is exact in 32 bits and shifted alone, as in the
// literal sum; the first seven taps are the whole sum less the last one
// (history slot fp), wrapped to 16 bits before that one is added.
static inline void firLanes(const Dsp* dsp, int fp, int* echoL, int* echoR) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dsp->firDoubled + ((7 - fp) & 7)));
  const int16_t* hist[2] = {dsp->firHistLeft, dsp->firHistRight};
  int* out[2] = {echoL, echoR};
  for (int ch = 0; ch < 2; ch++) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hist[ch]));
    const __m128i lo = _mm_mullo_epi16(h, c), hi = _mm_mulhi_epi16(h, c);
    alignas(16) int32_t terms[8];
    const __m128i t0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 6);
    const __m128i t1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 6);
    _mm_store_si128(reinterpret_cast<__m128i*>(terms), t0);
    _mm_store_si128(reinterpret_cast<__m128i*>(terms + 4), t1);
    __m128i sum = _mm_add_epi32(t0, t1);
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    const int last = terms[fp];
    const int first7 = static_cast<int16_t>(_mm_cvtsi128_si32(sum) - last);
    *out[ch] = clamp16(first7 + last);
  }
}
#endif

#ifdef DSP_MIX_LANES
// The echo write and the output of a sample side by side: lane j of the
// result is clamp16(in[j] + (((echo & ~1) * scale[j]) >> 7)) for in =
// (echo input left, right, output left, right) in 16-bit lanes 0-3 and
// scale = (feedback, feedback, echo volume left, right), echo the filter's
// (left, right) for lanes 0 and 2, 1 and 3.
static inline __m128i echoLanes(const Dsp* dsp, int echoL, int echoR, __m128i in) {
  const uint32_t pair = (static_cast<uint32_t>(echoL) & 0xFFFE) | (static_cast<uint32_t>(echoR) & 0xFFFE)
                                                                      << 16;
  const __m128i e = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(pair)), 0);
  const __m128i scale = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dsp->echoScales));
  const __m128i lo = _mm_mullo_epi16(e, scale), hi = _mm_mulhi_epi16(e, scale);
  const __m128i terms = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 7);
  const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(in, in), 16);
  return _mm_packs_epi32(_mm_add_epi32(terms, wide), terms);
}
static inline uint32_t pair16(int lo, int hi) {
  return (static_cast<uint32_t>(lo) & 0xFFFF) | static_cast<uint32_t>(hi) << 16;
}

// (volume * sample) >> 6 for eight 16-bit lanes, exact: |sample| <= 16376
// keeps every term within 16 bits.
static inline __m128i mixTerms(__m128i volume, __m128i sample) {
  const __m128i lo = _mm_mullo_epi16(volume, sample), hi = _mm_mulhi_epi16(volume, sample);
  return _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 6), _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 6));
}

// The voices' terms added voice by voice, in voice order, as saturating
// 16-bit lanes 0-3 (main left, right, echo input left, right): the literal
// form's clamped sums, for which a term of 0 (a muted or silent voice)
// changes nothing. main holds the voice samples, echo the same for the
// voices with echo on, vol8 each voice's volume pair (left, then right).
static inline __m128i mixLanes(__m128i main, __m128i echo, __m128i vol8, uint8_t mute) {
  if (mute != 0) {
    const __m128i laneBit = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i heard = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(mute), laneBit), _mm_setzero_si128());
    main = _mm_and_si128(main, heard);
    echo = _mm_and_si128(echo, heard);
  }
  const __m128i volLo = _mm_srai_epi16(_mm_unpacklo_epi8(vol8, vol8), 8);  // L0 R0 .. L3 R3
  const __m128i volHi = _mm_srai_epi16(_mm_unpackhi_epi8(vol8, vol8), 8);  // L4 R4 .. L7 R7
  const __m128i mainLo = mixTerms(volLo, _mm_unpacklo_epi16(main, main));
  const __m128i mainHi = mixTerms(volHi, _mm_unpackhi_epi16(main, main));
  // Echo on for every heard voice (or for none) needs no terms of its own.
  __m128i echoLo = mainLo, echoHi = mainHi;
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(echo, main)) != 0xFFFF) {
    echoLo = mixTerms(volLo, _mm_unpacklo_epi16(echo, echo));
    echoHi = mixTerms(volHi, _mm_unpackhi_epi16(echo, echo));
  }
  // Each 64-bit half: one voice's main pair, then its echo pair.
  const __m128i voices[4] = {_mm_unpacklo_epi32(mainLo, echoLo), _mm_unpackhi_epi32(mainLo, echoLo),
                             _mm_unpacklo_epi32(mainHi, echoHi), _mm_unpackhi_epi32(mainHi, echoHi)};
  __m128i mix = _mm_setzero_si128();
  for (const __m128i& two : voices) {
    mix = _mm_adds_epi16(mix, _mm_move_epi64(two));
    mix = _mm_adds_epi16(mix, _mm_srli_si128(two, 8));
  }
  return mix;
}
#endif

// The pitch step, with pitch modulation by the voice before (whose sample
// of this same sample is already in voiceOut), then the phase: a block is
// decoded first when the phase passes its end.
template <bool kFast>
[[gnu::always_inline]] static inline void voiceStep(Dsp* dsp, int vi) {
  DspVoice& v = dsp->voices[vi];
  int step = v.pitchStep;
  if (vi > 0 && v.pitchModOn) {
    step = (((dsp->voices[vi - 1].voiceOut >> 4) + 1024) * step) >> 10;
    if (step > 0x3FFF) step = 0x3FFF;
    if (step < 0) step = 0;
  }
  if (v.phase + step > 0xFFFF) decodeBlock<kFast>(dsp, vi);
  v.phase = static_cast<uint16_t>(v.phase + step);
}

// The rest of a voice's sample after its phase moved: key-on and key-off,
// the envelope, ENVX and OUTX, the interpolated (or noise) sample. Returns
// the sample, also left in voiceOut.
template <bool kFast>
[[gnu::always_inline]] static inline int voiceRest(Dsp* dsp, int vi) {
  DspVoice& v = dsp->voices[vi];
  if (kFast && v.envPhase == 4 && v.level == 0 && !v.konLatch) {
    // Released and silent with no key-on waiting: every branch below
    // leaves it so and outputs 0 (adding 0 to the clamped mix changes nothing).
    dsp->regs[vi * 16 + 8] = 0;
    dsp->regs[vi * 16 + 9] = 0;
    v.voiceOut = 0;
    return 0;
  }
  const bool keyOnNow = dsp->evenSample && v.konLatch && !v.koffHeld;
  // A released voice at level 0 outputs 0 this sample unless a key-on is taken now,
  // so its interpolation can be skipped.
  const bool silent = v.envPhase == 4 && v.level == 0 && !keyOnNow;
  int raw = 0;
  // The interpolation reads the window before a key-on clears it; without a
  // key-on it can wait until the envelope says whether the sample is heard.
  const bool rawNow = !kFast || keyOnNow;
  if (rawNow) raw = silent ? 0 : v.noiseOn ? dsp->noiseValue : kFast ? gaussianRows(v) : gaussian(v);

  if (dsp->evenSample) {
    if (v.koffHeld) {
      v.envPhase = 4;
    } else if (v.konLatch) {
      v.konLatch = false;
      v.lastBlockFlags = 0;
      v.brrCursor = readWord(dsp->aram, static_cast<uint16_t>(dsp->dirBase + 4 * v.source));
      std::memset(v.sampleWindow, 0, sizeof v.sampleWindow);
      v.level = 0;
      v.envPhase = 0;
    }
  }

  int sample = 0;
  if (dsp->softReset) {
    v.envPhase = 4;
    v.level = 0;
    dsp->regs[vi * 16 + 8] = 0;
    dsp->regs[vi * 16 + 9] = 0;
  } else if (envelope<kFast>(v)) {
    dsp->regs[vi * 16 + 8] = static_cast<uint8_t>(v.level >> 4);
    // At level 0 the sample is 0 whatever the interpolation gives.
    if (!rawNow && v.level != 0) raw = v.noiseOn ? dsp->noiseValue : gaussianRows(v);
    sample = static_cast<int16_t>((v.level * raw) >> 11);
    dsp->regs[vi * 16 + 9] = static_cast<uint8_t>(sample >> 7);
  } else {
    dsp->regs[vi * 16 + 8] = 0;
    dsp->regs[vi * 16 + 9] = 0;
  }
  v.voiceOut = static_cast<int16_t>(sample);
  return sample;
}

// The sample a voice outside release gives at its envelope's level, with
// OUTX and the output the next voice's modulation reads.
[[gnu::always_inline]] static inline int heardSample(Dsp* dsp, int vi) {
  DspVoice& v = dsp->voices[vi];
  const int raw = v.level == 0 ? 0 : v.noiseOn ? dsp->noiseValue : gaussianRows(v);
  const int sample = static_cast<int16_t>((v.level * raw) >> 11);
  dsp->regs[vi * 16 + 9] = static_cast<uint8_t>(sample >> 7);
  v.voiceOut = static_cast<int16_t>(sample);
  return sample;
}

// voiceRest for a voice in ADSR attack, decay or sustain with neither key-on
// nor key-off latched and no soft reset: only the envelope step and the
// heard sample are left of its branches.
[[gnu::always_inline]] static inline int voiceRestSteady(Dsp* dsp, int vi) {
  DspVoice& v = dsp->voices[vi];
  envelope<true>(v);
  dsp->regs[vi * 16 + 8] = static_cast<uint8_t>(v.level >> 4);
  return heardSample(dsp, vi);
}

// The rest of the sample of a modulated voice that voiceRestSteady would
// take, whose envelope counter (one up if counted) and ENVX the lanes have
// already done, the counter not coming due: the pitch step, the phase, the
// heard sample. A block end without loop releases it at level 0, where the
// envelope would not have counted and ENVX is 0.
[[gnu::always_inline]] static inline int voiceModulatedHeld(Dsp* dsp, int vi, int counted) {
  DspVoice& v = dsp->voices[vi];
  int step = (((dsp->voices[vi - 1].voiceOut >> 4) + 1024) * v.pitchStep) >> 10;
  if (step > 0x3FFF) step = 0x3FFF;
  if (step < 0) step = 0;
  const int moved = v.phase + step;
  if (moved > 0xFFFF) {
    decodeBlock<true>(dsp, vi);
    if (v.envPhase == 4) {
      v.phase = static_cast<uint16_t>(moved);
      v.periodCount = static_cast<uint16_t>(v.periodCount - counted);
      dsp->regs[vi * 16 + 8] = 0;
      dsp->regs[vi * 16 + 9] = 0;
      v.voiceOut = 0;
      return 0;
    }
  }
  v.phase = static_cast<uint16_t>(moved);
  return heardSample(dsp, vi);
}

#ifdef DSP_MIX_LANES
// The eight 16-bit slots of one of the voices' 16-byte blocks (block 0 at
// offset 0, block 1 at 16), slot j of voice i in lane i of slots[j]; and back.
static inline void transpose8(__m128i (&r)[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpacklo_epi16(r[2], r[3]);
  const __m128i a2 = _mm_unpacklo_epi16(r[4], r[5]), a3 = _mm_unpacklo_epi16(r[6], r[7]);
  const __m128i a4 = _mm_unpackhi_epi16(r[0], r[1]), a5 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a6 = _mm_unpackhi_epi16(r[4], r[5]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a1), b1 = _mm_unpacklo_epi32(a2, a3);
  const __m128i b2 = _mm_unpackhi_epi32(a0, a1), b3 = _mm_unpackhi_epi32(a2, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a5), b5 = _mm_unpacklo_epi32(a6, a7);
  const __m128i b6 = _mm_unpackhi_epi32(a4, a5), b7 = _mm_unpackhi_epi32(a6, a7);
  r[0] = _mm_unpacklo_epi64(b0, b1);
  r[1] = _mm_unpackhi_epi64(b0, b1);
  r[2] = _mm_unpacklo_epi64(b2, b3);
  r[3] = _mm_unpackhi_epi64(b2, b3);
  r[4] = _mm_unpacklo_epi64(b4, b5);
  r[5] = _mm_unpackhi_epi64(b4, b5);
  r[6] = _mm_unpacklo_epi64(b6, b7);
  r[7] = _mm_unpackhi_epi64(b6, b7);
}
static inline void loadSlots(const DspVoice* vs, int block, __m128i (&slots)[8]) {
  for (int i = 0; i < 8; i++)
    slots[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const uint8_t*>(&vs[i]) + 16 * block));
  transpose8(slots);
}
// Only the first four slots go back (8 bytes a voice): the lanes change no other.
static inline void storeSlots(DspVoice* vs, const __m128i (&slots)[8]) {
  const __m128i lo01 = _mm_unpacklo_epi16(slots[0], slots[1]), hi01 = _mm_unpackhi_epi16(slots[0], slots[1]);
  const __m128i lo23 = _mm_unpacklo_epi16(slots[2], slots[3]), hi23 = _mm_unpackhi_epi16(slots[2], slots[3]);
  const __m128i pairs[4] = {_mm_unpacklo_epi32(lo01, lo23), _mm_unpackhi_epi32(lo01, lo23),
                            _mm_unpacklo_epi32(hi01, hi23), _mm_unpackhi_epi32(hi01, hi23)};
  for (int k = 0; k < 4; k++) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&vs[2 * k]), pairs[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&vs[2 * k + 1]), _mm_unpackhi_epi64(pairs[k], pairs[k]));
  }
}
enum : int { kSlotPhase, kSlotCount, kSlotOut, kSlotLevel, kSlotPitch, kSlotVolume, kSlotKeys, kSlotEnv };
enum : int { kSlotModes, kSlotEcho, kSlotPeriods };
static_assert(offsetof(DspVoice, phase) == 2 * kSlotPhase && offsetof(DspVoice, level) == 2 * kSlotLevel &&
                  offsetof(DspVoice, pitchStep) == 2 * kSlotPitch && kSlotLevel == 3 &&
                  offsetof(DspVoice, periodCount) == 2 * kSlotCount &&
                  offsetof(DspVoice, voiceOut) == 2 * kSlotOut &&
                  offsetof(DspVoice, volLeft) == 2 * kSlotVolume &&
                  offsetof(DspVoice, volRight) == 2 * kSlotVolume + 1 &&
                  offsetof(DspVoice, konLatch) == 2 * kSlotKeys &&
                  offsetof(DspVoice, koffHeld) == 2 * kSlotKeys + 1 &&
                  offsetof(DspVoice, envPhase) == 2 * kSlotEnv &&
                  offsetof(DspVoice, gainOn) == 2 * kSlotEnv + 1 &&
                  offsetof(DspVoice, pitchModOn) == 16 + 2 * kSlotModes &&
                  offsetof(DspVoice, noiseOn) == 17 && offsetof(DspVoice, echoOn) == 16 + 2 * kSlotEcho &&
                  offsetof(DspVoice, periods) == 16 + 2 * kSlotPeriods && sizeof(DspVoice) >= 32,
              "the voice blocks the fast sample form loads whole");

// The Gaussian interpolation of eight voices at once at the phases given, the
// same sums as gaussianRows: each voice pair's four samples and kernel
// values side by side. The products are exact in 32-bit lanes and shifted
// alone, then turned so each tap is one vector of voices; the pack's
// saturation is the clamp.
static inline __m128i gaussianLanes(const DspVoice* vs, __m128i phase) {
  // The byte offsets of every window (from the first voice) and kernel row
  // worked out in lanes, so each load is one indexed read.
  constexpr int kStride = sizeof(DspVoice), kWindow = offsetof(DspVoice, sampleWindow);
  static_assert(7 * kStride + kWindow + 2 * 15 <= 0xFFFF, "window offsets fit 16 bits");
  alignas(16) uint16_t windowAt[8], rowAt[8];
  const __m128i voiceAt = _mm_setr_epi16(kWindow, kStride + kWindow, 2 * kStride + kWindow,
                                         3 * kStride + kWindow, 4 * kStride + kWindow, 5 * kStride + kWindow,
                                         6 * kStride + kWindow, 7 * kStride + kWindow);
  _mm_store_si128(reinterpret_cast<__m128i*>(windowAt),
                  _mm_add_epi16(voiceAt, _mm_slli_epi16(_mm_srli_epi16(phase, 12), 1)));
  _mm_store_si128(reinterpret_cast<__m128i*>(rowAt),
                  _mm_and_si128(_mm_srli_epi16(phase, 1), _mm_set1_epi16(0x7F8)));
  const uint8_t* base = reinterpret_cast<const uint8_t*>(vs);
  const uint8_t* rows = reinterpret_cast<const uint8_t*>(s_gaussRows.row);
  static_assert(sizeof s_gaussRows.row[0] == 8, "one row is 8 bytes");
  auto window = [&](int vi) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + windowAt[vi]));
  };
  auto row = [&](int vi) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows + rowAt[vi])); };
  __m128i taps[8];
  for (int k = 0; k < 4; k++) {
    const __m128i w = _mm_unpacklo_epi64(window(2 * k), window(2 * k + 1));
    const __m128i g = _mm_unpacklo_epi64(row(2 * k), row(2 * k + 1));
    const __m128i lo = _mm_mullo_epi16(w, g), hi = _mm_mulhi_epi16(w, g);
    taps[2 * k] = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 10);
    taps[2 * k + 1] = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 10);
  }
  __m128i sums[2];
  for (int h = 0; h < 2; h++) {
    const __m128i* p = taps + 4 * h;
    const __m128i a = _mm_unpacklo_epi32(p[0], p[1]), b = _mm_unpacklo_epi32(p[2], p[3]);
    const __m128i c = _mm_unpackhi_epi32(p[0], p[1]), d = _mm_unpackhi_epi32(p[2], p[3]);
    const __m128i t0 = _mm_unpacklo_epi64(a, b), t1 = _mm_unpackhi_epi64(a, b);
    const __m128i t2 = _mm_unpacklo_epi64(c, d), t3 = _mm_unpackhi_epi64(c, d);
    __m128i s = _mm_add_epi32(_mm_add_epi32(t0, t1), t2);
    s = _mm_srai_epi32(_mm_slli_epi32(s, 16), 16);  // the first three taps wrap to 16 bits
    sums[h] = _mm_add_epi32(s, t3);
  }
  return _mm_srai_epi16(_mm_packs_epi32(sums[0], sums[1]), 1);
}

static inline __m128i select16(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
static inline int laneBits(__m128i mask) {
  return _mm_movemask_epi8(_mm_packs_epi16(mask, _mm_setzero_si128())) & 0xFF;
}

// The fast form's voices. Lanes of voices without key-on, key-off or pitch
// modulation that are either released and silent, or in ADSR attack, decay
// or sustain at a level the lanes can hold, take their whole sample in
// lanes; a lane whose envelope counter comes due this sample takes the
// rest of its sample one voice at a time, and so does every other voice,
// in voice order after the lanes (a modulated voice then finds the sample
// of the voice before it). Sets the mix (see mixLanes); false, with nothing
// done, when no voice takes the lanes.
[[gnu::always_inline]] static inline bool voiceLanes(Dsp* dsp, uint8_t mute, bool echoInUsed, __m128i* mix) {
  if (dsp->softReset) return false;
  DspVoice* vs = dsp->voices;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  __m128i a[8];
  loadSlots(vs, 0, a);
  // Read where used, not held in registers across the sample.
  auto slot = [dsp](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dsp->laneSlots[k])); };
  const __m128i keys = a[kSlotKeys], modes = slot(kSlotModes);
  // Voice 0 is never modulated.
  const __m128i modulated = _mm_and_si128(modes, _mm_setr_epi16(0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF));
  const __m128i plain = _mm_cmpeq_epi16(_mm_or_si128(_mm_and_si128(keys, lowByte), modulated), zero);
  const __m128i still = _mm_cmpeq_epi16(keys, zero);
  __m128i quiet = zero, steady = zero;
  // quiet: released at level 0 (key-off may be held); steady: ADSR phase
  // 0-2 (gainOn is the pair's high byte), no key-off, level at most 2047.
  auto classify = [&] {
    const __m128i env = a[kSlotEnv], level = a[kSlotLevel];
    quiet = _mm_and_si128(plain, _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(env, lowByte), _mm_set1_epi16(4)),
                                               _mm_cmpeq_epi16(level, zero)));
    steady = _mm_and_si128(_mm_and_si128(plain, still), _mm_and_si128(_mm_cmplt_epi16(env, _mm_set1_epi16(3)),
                                                                      _mm_cmpeq_epi16(_mm_srli_epi16(level, 11), zero)));
  };
  classify();
  const __m128i laned = _mm_or_si128(quiet, steady);
  const int lanedBits = laneBits(laned);
  if (lanedBits == 0) return false;
  // Modulated voices that are steady but for the modulation: their envelope
  // steps in the lanes, their phase and sample wait for the voice before
  // (one by one below, without the branches of key-on, key-off and release).
  const __m128i held = _mm_andnot_si128(
      plain, _mm_and_si128(still, _mm_and_si128(_mm_cmplt_epi16(a[kSlotEnv], _mm_set1_epi16(3)),
                                                _mm_cmpeq_epi16(_mm_srli_epi16(a[kSlotLevel], 11), zero))));
  const int steadyModulated = laneBits(held);
  // Lanes whose phase passes the block end decode first; an end without
  // loop releases the voice at level 0, which leaves it quiet.
  const __m128i phase = a[kSlotPhase], pitch = a[kSlotPitch];
  const __m128i moved = _mm_add_epi16(phase, pitch);
  if (int decode = laneBits(_mm_andnot_si128(_mm_cmpeq_epi16(_mm_adds_epu16(phase, pitch), moved), laned))) {
    bool released = false;  // only an end without loop changes the lanes' slots
    for (; decode != 0; decode &= decode - 1) {
      const int vi = __builtin_ctz(static_cast<unsigned>(decode));
      released |= vs[vi].lastBlockFlags == 1;
      decodeBlock<true>(dsp, vi);
    }
    if (released) {
      loadSlots(vs, 0, a);
      classify();
    }
  }
  // The envelope counter of a steady lane with a rate counts up; one that
  // reaches its period leaves the lanes for the rest of its sample.
  const __m128i envPhase = _mm_and_si128(a[kSlotEnv], lowByte);
  const __m128i period = select16(
      _mm_cmpeq_epi16(envPhase, zero), slot(kSlotPeriods),
      select16(_mm_cmpeq_epi16(envPhase, _mm_set1_epi16(1)), slot(kSlotPeriods + 1), slot(kSlotPeriods + 2)));
  const __m128i count = a[kSlotCount];
  const __m128i counted = _mm_add_epi16(count, _mm_set1_epi16(1));
  // The modulated ones (held) released by a block end below are left as
  // they were by voiceModulatedHeld.
  const __m128i rated = _mm_andnot_si128(_mm_cmpeq_epi16(period, zero), _mm_or_si128(steady, held));
  const __m128i due = _mm_and_si128(rated, _mm_cmpeq_epi16(_mm_subs_epu16(period, counted), zero));
  const __m128i done = _mm_andnot_si128(due, steady);  // steady lanes whose sample the lanes finish
  const __m128i heldOn = _mm_andnot_si128(due, held);  // held lanes whose envelope the lanes finish
  // Interpolation at the new phase (every lane, read in bounds; only done
  // lanes keep it), left out when no done lane is heard or each is noise.
  const __m128i noisy = _mm_cmpgt_epi16(modes, lowByte);  // noiseOn is the pair's high byte
  const __m128i heard = _mm_andnot_si128(_mm_or_si128(noisy, _mm_cmpeq_epi16(a[kSlotLevel], zero)), done);
  const __m128i interpolated = laneBits(heard) != 0 ? gaussianLanes(vs, moved) : zero;
  const __m128i raw = select16(noisy, _mm_set1_epi16(dsp->noiseValue), interpolated);
  const __m128i heldLevel = _mm_and_si128(a[kSlotLevel], done);
  const __m128i lo = _mm_mullo_epi16(heldLevel, raw), hi = _mm_mulhi_epi16(heldLevel, raw);
  const __m128i sample = _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 11),
                                         _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 11));
  // ENVX and OUTX side by side; voices outside the lanes write theirs below.
  alignas(16) uint16_t envOut[8];
  const __m128i envLevel = _mm_and_si128(a[kSlotLevel], _mm_or_si128(done, heldOn));
  _mm_store_si128(reinterpret_cast<__m128i*>(envOut),
                  _mm_or_si128(_mm_srli_epi16(envLevel, 4), _mm_slli_epi16(_mm_srai_epi16(sample, 7), 8)));
  for (int vi = 0; vi < 8; vi++) std::memcpy(&dsp->regs[vi * 16 + 8], &envOut[vi], 2);
  // Back into the voices: the phase of every laned voice, the counter of
  // done lanes, the output of quiet and done lanes; the rest as it was.
  const __m128i volume = a[kSlotVolume];
  a[kSlotPhase] = select16(laned, moved, phase);
  const __m128i countNow = _mm_andnot_si128(due, rated);
  a[kSlotCount] = select16(countNow, counted, count);
  a[kSlotOut] = select16(_mm_or_si128(quiet, done), sample, a[kSlotOut]);
  storeSlots(vs, a);
  // The voices outside the lanes, in voice order.
  alignas(16) int16_t others[8] = {};
  const int heldBits = laneBits(heldOn), countedBits = laneBits(countNow);
  for (int rest = (~lanedBits & 0xFF) | laneBits(due); rest != 0; rest &= rest - 1) {
    const int vi = __builtin_ctz(static_cast<unsigned>(rest));
    int sample;
    if ((lanedBits >> vi) & 1) {
      sample = voiceRestSteady(dsp, vi);  // a due lane, steady
    } else if ((heldBits >> vi) & 1) {
      sample = voiceModulatedHeld(dsp, vi, (countedBits >> vi) & 1);
    } else {
      voiceStep<true>(dsp, vi);
      // A block end without loop may have released it at level 0, which
      // voiceRestSteady leaves silent as voiceRest does.
      sample = (steadyModulated >> vi) & 1 ? voiceRestSteady(dsp, vi) : voiceRest<true>(dsp, vi);
    }
    others[vi] = static_cast<int16_t>(sample);
  }
  const __m128i main = _mm_or_si128(sample, _mm_load_si128(reinterpret_cast<const __m128i*>(others)));
  *mix = zero;
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(main, zero)) == 0xFFFF) return true;
  const __m128i echoOff = _mm_cmpeq_epi16(_mm_and_si128(slot(kSlotEcho), lowByte), zero);
  const __m128i echo = echoInUsed ? _mm_andnot_si128(echoOff, main) : zero;
  *mix = mixLanes(main, echo, volume, mute);
  return true;
}
#endif

#ifdef DSP_MIX_LANES
// Rebuilds what Dsp keeps for the fast form from the registers' fields.
[[gnu::noinline]] static void refreshLanes(Dsp* dsp) {
  __m128i b[8];
  loadSlots(dsp->voices, 1, b);
  for (int k = 0; k < 5; k++) _mm_storeu_si128(reinterpret_cast<__m128i*>(dsp->laneSlots[k]), b[k]);
  for (int k = 0; k < 8; k++) dsp->firDoubled[k] = dsp->firDoubled[k + 8] = dsp->firCoef[k];
  const int16_t scales[8] = {dsp->echoFeedback, dsp->echoFeedback, dsp->echoVolLeft,
                             dsp->echoVolRight, dsp->mainVolLeft,  dsp->mainVolRight};
  std::memcpy(dsp->echoScales, scales, sizeof scales);
  dsp->laneSlotsStale = false;
}
#endif

// kFast takes the shortcuts that leave every sample, register and ARAM byte
// as the literal form (kFast false) computes them.
template <bool kFast>
[[gnu::always_inline]] static inline void cycleImpl(Dsp* dsp) {
  int mainL = 0, mainR = 0;
  int echoInL = 0, echoInR = 0;
  const uint8_t mute = g_dsp_voice_mute_mask;
  // The echo input only feeds the echo write.
  const bool echoInUsed = !kFast || dsp->echoWriteOn;
#ifdef DSP_MIX_LANES
  if (kFast && dsp->laneSlotsStale) refreshLanes(dsp);
  __m128i mix;
  const bool laned = kFast && voiceLanes(dsp, mute, echoInUsed, &mix);
  if (!laned)
#endif
  for (int vi = 0; vi < 8; vi++) {
    voiceStep<kFast>(dsp, vi);
    const int sample = voiceRest<kFast>(dsp, vi);
    const DspVoice& v = dsp->voices[vi];
    if (kFast) {
      // |sample| <= 16376, so each term fits int16 and a clamped add is a
      // saturating one; a 0 term leaves the clamped sums as they are.
      if (sample == 0 || ((mute >> vi) & 1)) continue;
      const int termL = (v.volLeft * sample) >> 6, termR = (v.volRight * sample) >> 6;
      mainL = addSat16(mainL, termL);
      mainR = addSat16(mainR, termR);
      if (v.echoOn && echoInUsed) {
        echoInL = addSat16(echoInL, termL);
        echoInR = addSat16(echoInR, termR);
      }
    } else if (!((mute >> vi) & 1)) {
      mainL = clamp16(mainL + ((v.volLeft * sample) >> 6));
      mainR = clamp16(mainR + ((v.volRight * sample) >> 6));
      if (v.echoOn) {
        echoInL = clamp16(echoInL + ((v.volLeft * sample) >> 6));
        echoInR = clamp16(echoInR + ((v.volRight * sample) >> 6));
      }
    }
  }

  // The main volume; (-128 * 32767) >> 7 is the least, so only the top clamps.
  int left = 0, right = 0;
#ifdef DSP_MIX_LANES
  __m128i mainOut = _mm_setzero_si128();  // the fast form's (left, right) in lanes 0-1, when laned
  if (laned) {
    const __m128i volume =
        _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dsp->echoScales)), 8);
    const __m128i lo = _mm_mullo_epi16(mix, volume), hi = _mm_mulhi_epi16(mix, volume);
    mainOut = _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 7), mainOut);
    if (dsp->remix) {
      left = static_cast<int16_t>(_mm_extract_epi16(mainOut, 0));
      right = static_cast<int16_t>(_mm_extract_epi16(mainOut, 1));
    }
  } else
#endif
  {
    left = (dsp->mainVolLeft * mainL) >> 7;
    right = (dsp->mainVolRight * mainR) >> 7;
    if (left > 32767) left = 32767;
    if (right > 32767) right = 32767;
  }
  if (dsp->remix) {
    int16_t l16, r16;
    dsp_shadow_process(dsp->remix, dsp, static_cast<int16_t>(left), static_cast<int16_t>(right), &l16, &r16);
    left = l16;
    right = r16;
#ifdef DSP_MIX_LANES
    mainOut = _mm_cvtsi32_si128(static_cast<int>(pair16(left, right)));
#endif
  }

  // Echo: read the delay line into the FIR histories, filter, write back.
  uint8_t* aram = dsp->aram;
  const uint16_t addr = static_cast<uint16_t>(dsp->echoBase + 4 * dsp->echoPos);
  const int fp = dsp->firPos;
  // The frame's four bytes in one read and one write when they do not wrap
  // the 64 KiB (they never do from a base written to the register).
  const bool wholeFrame = kFast && std::endian::native == std::endian::little && addr <= 0xFFFC;
  if (wholeFrame) {
    int16_t frame[2];
    std::memcpy(frame, aram + addr, sizeof frame);
    dsp->firHistLeft[fp] = static_cast<int16_t>(frame[0] >> 1);
    dsp->firHistRight[fp] = static_cast<int16_t>(frame[1] >> 1);
  } else {
    dsp->firHistLeft[fp] = static_cast<int16_t>(static_cast<int16_t>(readWord(aram, addr)) >> 1);
    dsp->firHistRight[fp] =
        static_cast<int16_t>(static_cast<int16_t>(readWord(aram, static_cast<uint16_t>(addr + 2))) >> 1);
  }
  int echoL = 0, echoR = 0;
  uint64_t taps;
  std::memcpy(&taps, dsp->firCoef, sizeof taps);
  // The filter output feeds only the echo write and the echo volumes; with
  // neither heard (or every coefficient 0) it may stay 0.
  const bool firHeard =
      dsp->echoWriteOn || (!dsp->muted && (dsp->echoVolLeft != 0 || dsp->echoVolRight != 0));
#ifdef DSP_MIX_LANES
  if (kFast && taps != 0 && firHeard) {
    firLanes(dsp, fp, &echoL, &echoR);
  } else
#endif
  if (!kFast || (taps != 0 && firHeard)) {
    for (int k = 0; k < 7; k++) {
      int idx = (fp + k + 1) & 7;
      echoL += (dsp->firHistLeft[idx] * dsp->firCoef[k]) >> 6;
      echoR += (dsp->firHistRight[idx] * dsp->firCoef[k]) >> 6;
    }
    echoL = static_cast<int16_t>(echoL);  // the first seven taps wrap before the last one is added
    echoR = static_cast<int16_t>(echoR);
    echoL = clamp16(echoL + ((dsp->firHistLeft[fp] * dsp->firCoef[7]) >> 6));
    echoR = clamp16(echoR + ((dsp->firHistRight[fp] * dsp->firCoef[7]) >> 6));
  }

  // The fast form takes the echo write and the output in lanes, each pair
  // of results in one word; the literal one one by one.
  constexpr bool kEchoLanes = kFast && kMixLanes;
  uint32_t writeFrame = 0, outFrame = 0;
#ifdef DSP_MIX_LANES
  if (kEchoLanes && (dsp->echoWriteOn || !dsp->muted)) {  // either is used
    const __m128i echoIn =
        laned ? _mm_srli_si128(mix, 4) : _mm_cvtsi32_si128(static_cast<int>(pair16(echoInL, echoInR)));
    const __m128i in = _mm_unpacklo_epi32(
        echoIn, laned ? mainOut : _mm_cvtsi32_si128(static_cast<int>(pair16(left, right))));
    const __m128i inOut = echoLanes(dsp, echoL, echoR, in);
    writeFrame = static_cast<uint32_t>(_mm_cvtsi128_si32(inOut));
    outFrame = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(inOut, 4)));
  }
#endif
  if (dsp->echoWriteOn) {
    const int inL = kEchoLanes ? static_cast<int16_t>(writeFrame)
                               : clamp16(echoInL + (((echoL & ~1) * dsp->echoFeedback) >> 7));
    const int inR = kEchoLanes ? static_cast<int16_t>(writeFrame >> 16)
                               : clamp16(echoInR + (((echoR & ~1) * dsp->echoFeedback) >> 7));
    uint16_t wl = static_cast<uint16_t>(inL & 0xFFFE), wrv = static_cast<uint16_t>(inR & 0xFFFE);
    if (wholeFrame) {
      const uint16_t frame[2] = {wl, wrv};
      std::memcpy(aram + addr, frame, sizeof frame);
    } else {
      aram[addr] = wl & 0xFF;
      aram[static_cast<uint16_t>(addr + 1)] = wl >> 8;
      aram[static_cast<uint16_t>(addr + 2)] = wrv & 0xFF;
      aram[static_cast<uint16_t>(addr + 3)] = wrv >> 8;
    }
  }
  dsp->echoPos++;
  dsp->firPos = (dsp->firPos + 1) & 7;
  if (--dsp->echoRemaining == 0) {
    dsp->echoPos = 0;
    dsp->echoRemaining = dsp->echoSamples;
  }

  if (dsp->muted) {
    left = right = 0;
  } else if (kEchoLanes) {
    left = static_cast<int16_t>(outFrame);
    right = static_cast<int16_t>(outFrame >> 16);
  } else {
    left = clamp16(left + (((echoL & ~1) * dsp->echoVolLeft) >> 7));
    right = clamp16(right + (((echoR & ~1) * dsp->echoVolRight) >> 7));
  }

  if (dsp->noisePeriod != 0 && ++dsp->noiseCount >= dsp->noisePeriod) {
    dsp->noiseCount = 0;
    int old = dsp->noiseValue & 0x7FFF;
    int n = ((old >> 1) & 0x3FFF) | (((old ^ (old >> 1)) & 1) << 14);
    if (n & 0x4000) n -= 0x8000;
    dsp->noiseValue = static_cast<int16_t>(n);
  }

  uint32_t unread = dsp->ringWrite - dsp->ringRead;
  bool dropped = unread >= kDspRingFrames;
  if (!dropped) {
    int16_t* f = dsp->outRing[dsp->ringWrite & (kDspRingFrames - 1)];
    f[0] = static_cast<int16_t>(left);
    f[1] = static_cast<int16_t>(right);
    dsp->ringWrite++;
    unread++;
  }
  audio_trace_on_sample(static_cast<int16_t>(left), static_cast<int16_t>(right), dropped, unread);
  dsp->evenSample = !dsp->evenSample;
}

void dsp_set_literal(bool on) { g_dsp_writers = on ? kLiteralWriters.data() : kFastWriters.data(); }

bool dsp_literal() {
  if (g_dsp_writers == kFastWriters.data()) return false;
  // Settled once; apu_set_literal keeps it in step.
  if (g_dsp_writers == kUnsettledWriters.data()) dsp_set_literal(apu_literal());
  return g_dsp_writers == kLiteralWriters.data();
}

// The literal form out of line, so the fast one sits in dsp_cycle itself
// and a sample is one call.
[[gnu::noinline]] static void cycleLiteral(Dsp* dsp) { cycleImpl<false>(dsp); }

void dsp_cycle(Dsp* dsp) {
  if (dsp_literal())
    cycleLiteral(dsp);
  else
    cycleImpl<true>(dsp);
}

uint32_t dsp_available(const Dsp* dsp) { return dsp->ringWrite - dsp->ringRead; }

void dsp_peek(const Dsp* dsp, uint32_t offset, int16_t* left, int16_t* right) {
  const int16_t* f = dsp->outRing[(dsp->ringRead + offset) & (kDspRingFrames - 1)];
  *left = f[0];
  *right = f[1];
}

void dsp_advance(Dsp* dsp, uint32_t count) {
  uint32_t unread = dsp->ringWrite - dsp->ringRead;
  uint32_t n = count < unread ? count : unread;
  if (n == 0) return;
  uint32_t old = dsp->ringRead;
  dsp->ringRead += n;
  audio_trace_on_consume(old, n, unread - n);
}

int dsp_getSamples(Dsp* dsp, int16_t* out, int count) {
  if (count <= 0) return 0;
  uint32_t unread = dsp->ringWrite - dsp->ringRead;
  uint32_t n = static_cast<uint32_t>(count) < unread ? static_cast<uint32_t>(count) : unread;
  for (uint32_t i = 0; i < n; i++) {
    const int16_t* f = dsp->outRing[(dsp->ringRead + i) & (kDspRingFrames - 1)];
    out[2 * i] = f[0];
    out[2 * i + 1] = f[1];
  }
  dsp_advance(dsp, n);
  return static_cast<int>(n);
}

int dsp_trimSamples(Dsp* dsp, uint32_t keep) {
  uint32_t unread = dsp->ringWrite - dsp->ringRead;
  if (unread <= keep) return 0;
  uint32_t drop = unread - keep;
  dsp->ringRead += drop;
  return static_cast<int>(drop);
}

uint32_t dsp_output_ring_write(const Dsp* dsp) { return dsp ? dsp->ringWrite : 0; }

void dsp_output_ring_set_write(Dsp* dsp, uint32_t cursor) {
  if (!dsp) return;
  dsp->ringWrite = static_cast<int32_t>(cursor - dsp->ringRead) < 0 ? dsp->ringRead : cursor;
}

void dsp_output_ring_save(const Dsp* dsp, uint8_t* buffer) {
  if (!dsp || !buffer) return;
  std::memcpy(buffer, dsp->outRing, sizeof dsp->outRing);
  std::memcpy(buffer + sizeof dsp->outRing, &dsp->ringWrite, 4);
  std::memcpy(buffer + sizeof dsp->outRing + 4, &dsp->ringRead, 4);
}

void dsp_output_ring_restore(Dsp* dsp, const uint8_t* buffer) {
  if (!dsp || !buffer) return;
  std::memcpy(dsp->outRing, buffer, sizeof dsp->outRing);
  std::memcpy(&dsp->ringWrite, buffer + sizeof dsp->outRing, 4);
  std::memcpy(&dsp->ringRead, buffer + sizeof dsp->outRing + 4, 4);
}
