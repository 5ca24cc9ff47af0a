// Window spans, colour tables and the colour-math output stage of the fast
// renderer.
#include <cstddef>
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"

// Region selector masks: (mask & kCwBitsMod[r]) ^ kCwBitsMod[4 + r] is 1 per
// span where region setting r does not apply.
static const uint8_t kCwBitsMod[16] = {0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};

static bool line_in_band(const uint8_t band[2], int line) { return band[0] < band[1] && line >= band[0] && line < band[1]; }

// Widescreen settings can keep a background layer out of the margins.
static bool bg_kept_in_screen(const Ppu* ppu, int layer, int line) {
  if (layer > 3) return false;
  if (ppu->ws_layer_mask && !((ppu->ws_layer_mask >> layer) & 1)) return true;
  if (((ppu->ws_clamp_mask | ppu->ws_mirror_mask | ppu->ws_repeat_mask) >> layer) & 1) return true;
  if (line_in_band(ppu->ws_clamp_band[layer], line) || line_in_band(ppu->ws_repeat_band[layer], line) ||
      line_in_band(ppu->ws_stretch_band[layer], line))
    return true;
  if (layer == 2 && (ppu->bg3_widen == 0 || line < ppu->bg3_widen)) return true;
  return false;
}

static void layer_range(const Ppu* ppu, int layer, int line, int extra_left, int extra_right, int* start, int* end) {
  if (layer <= 3 && (extra_left || extra_right) && bg_kept_in_screen(ppu, layer, line)) {
    *start = 0;
    *end = 256;
  } else {
    *start = -extra_left;
    *end = 256 + extra_right;
  }
}

void PpuWindows_Clear(PpuWindows* win, Ppu* ppu, int layer, int line) {
  int start, end;
  layer_range(ppu, layer, line, ppu->extra_left, ppu->extra_right, &start, &end);
  win->edges[0] = (int16_t)start;
  win->edges[1] = (int16_t)end;
  win->nr = 1;
  win->bits = 0;
}

static void insert_edge(PpuWindows* win, int e) {
  const int n = win->nr + 1;  // edges in use
  for (int i = 0; i < n; i++)
    if (win->edges[i] == e) return;
  // Insertion from the top: a few edges at most, moved one by one rather
  // than by a call.
  int j = n;
  for (; j > 0 && win->edges[j - 1] > e; j--) win->edges[j] = win->edges[j - 1];
  win->edges[j] = (int16_t)e;
  win->nr++;
}

static uint8_t span_mask(const PpuWindows* win, int left, int right_excl) {
  uint8_t m = 0;
  for (int i = 0; i < win->nr; i++)
    if (win->edges[i] >= left && win->edges[i + 1] <= right_excl) m |= (uint8_t)(1 << i);
  return m;
}

static void windows_calc(PpuWindows* win, Ppu* ppu, int layer, int line, int extra_left, int extra_right) {
  int start, end;
  layer_range(ppu, layer, line, extra_left, extra_right, &start, &end);
  win->edges[0] = (int16_t)start;
  win->edges[1] = (int16_t)end;
  win->nr = 1;
  win->bits = 0;

  uint32_t sel_all = ppu->regs.w12sel | ppu->regs.w34sel << 8 | ppu->regs.wobjsel << 16;
  uint32_t sel = (sel_all >> (layer * 4)) & 0xF;
  bool en1 = sel & 2, en2 = sel & 8;
  if (!en1 && !en2) return;

  int l1 = ppu->regs.wh[0], r1 = ppu->regs.wh[1] + 1;
  int l2 = ppu->regs.wh[2], r2 = ppu->regs.wh[3] + 1;
  if (extra_left || extra_right) {
    if (l1 == 0) l1 = -extra_left;
    if (r1 == 256) r1 = 256 + extra_right;
    if (l2 == 0) l2 = -extra_left;
    if (r2 == 256) r2 = 256 + extra_right;
  }
  // Window expansion: the named layers' windows reach further out by the
  // extra widths (bit 0 of the mode: window 1, bit 1: window 2).
  if ((extra_left || extra_right) && ((ppu->ws_window_expand_width >> layer) & 1)) {
    if (ppu->ws_window_expand_mode & 1) {
      l1 = l1 - extra_left < start ? start : l1 - extra_left;
      r1 = r1 + extra_right > end ? end : r1 + extra_right;
    }
    if (ppu->ws_window_expand_mode & 2) {
      l2 = l2 - extra_left < start ? start : l2 - extra_left;
      r2 = r2 + extra_right > end ? end : r2 + extra_right;
    }
  }
  bool live1 = en1 && r1 > l1, live2 = en2 && r2 > l2;
  if (live1) {
    if (l1 > start) insert_edge(win, l1);
    if (r1 < end) insert_edge(win, r1);
  }
  if (live2) {
    if (l2 > start) insert_edge(win, l2);
    if (r2 < end) insert_edge(win, r2);
  }
  uint8_t full = (uint8_t)((1 << win->nr) - 1);
  uint8_t m1 = live1 ? span_mask(win, l1, r1) : 0;
  uint8_t m2 = live2 ? span_mask(win, l2, r2) : 0;
  if (sel & 1) m1 ^= full;
  if (sel & 4) m2 ^= full;
  uint8_t m;
  if (en1 && en2) {
    int logic = ((ppu->regs.wbglog | ppu->regs.wobjlog << 8) >> (layer * 2)) & 3;
    switch (logic) {
      case 0: m = m1 | m2; break;
      case 1: m = m1 & m2; break;
      case 2: m = m1 ^ m2; break;
      default: m = (uint8_t)(~(m1 ^ m2)); break;
    }
  } else {
    m = en1 ? m1 : m2;
  }
  win->bits = m & full;
}

// Without extra columns a layer's spans follow from the window registers
// alone (W12SEL through WOBJLOG), so the fast path keeps them per layer
// while those bytes stay as they were: compared, not hooked, so that every
// writer (ports, state loads) is seen.
void PpuWindows_CalcWithExtra(PpuWindows* win, Ppu* ppu, int layer, int line, int extra_left, int extra_right) {
  if (extra_left || extra_right || layer > 5 || !ppu_line_fast_enabled()) {
    windows_calc(win, ppu, layer, line, extra_left, extra_right);
    return;
  }
  static_assert(sizeof ppu->win_cache_regs == offsetof(PpuRegs, tm) - offsetof(PpuRegs, w12sel), "window registers");
  const uint8_t* regs = &ppu->regs.w12sel;
  if (std::memcmp(ppu->win_cache_regs, regs, sizeof ppu->win_cache_regs) != 0) {
    std::memcpy(ppu->win_cache_regs, regs, sizeof ppu->win_cache_regs);
    ppu->win_cache_valid = 0;
  }
  if (!((ppu->win_cache_valid >> layer) & 1)) {
    windows_calc(&ppu->win_cache[layer], ppu, layer, line, 0, 0);
    ppu->win_cache_valid |= (uint8_t)(1 << layer);
  }
  *win = ppu->win_cache[layer];
}

void ppu_windows_exact(PpuWindows* win, Ppu* ppu, int layer, int line, int extra_left, int extra_right) {
  PpuWindows inner;
  PpuWindows_CalcWithExtra(&inner, ppu, layer, line, 0, 0);
  if (!extra_left && !extra_right) {
    *win = inner;
    return;
  }
  // Outside columns 0-255 both windows test false; the combination decides.
  const uint8_t outside = ppu_window_contains(ppu, layer, -1) ? 1 : 0;
  win->nr = 0;
  win->bits = 0;
  win->edges[0] = (int16_t)-extra_left;
  auto add = [&](int end, int bit) {
    win->bits |= (uint8_t)(bit << win->nr);
    win->edges[++win->nr] = (int16_t)end;
  };
  if (extra_left) add(0, outside);
  for (int i = 0; i < inner.nr; i++) add(inner.edges[i + 1], (inner.bits >> i) & 1);
  if (extra_right) add(256 + extra_right, outside);
}

// ---- Colour tables ----

static uint8_t bright_level(int b, int v) { return (uint8_t)(((b * v * 34953) >> 16) >> 3); }

void ppu_update_brightness_table(Ppu* ppu) {
  int b = ppu->regs.inidisp & 15;
  if (b == ppu->brightness_cached) return;
  ppu->brightness_cached = (uint8_t)b;
  for (int k = 0; k < 32; k++) ppu->brightness_lut[k] = bright_level(b, (k << 3) | (k >> 2));
  for (int k = 32; k < 63; k++) ppu->brightness_lut[k] = ppu->brightness_lut[31];
  for (int i = 0; i < 64; i++) ppu->brightness_lut[63 + i] = ppu->brightness_lut[i >> 1];
}

void ppu_update_mosaic_table(Ppu* ppu) {
  int size = ppu_mosaic_size(ppu);
  if (size == ppu->mosaic_cached_size) return;
  ppu->mosaic_cached_size = (uint8_t)size;
  for (int x = 0; x < 256; x++) ppu->mosaic_lut[x] = (uint8_t)(x - x % size);
}

// ---- Output stage ----

static inline uint32_t out_pixel(const uint8_t* t, int r, int g, int b) {
  return (uint32_t)t[r] << 16 | (uint32_t)t[g] << 8 | t[b];
}

// Where line pixels take their colours from: CGRAM; CGRAM with the extra
// objects' own colours; CGRAM with BG1 (source 0) in direct colour.
enum ColorSource { kFromCgram, kWithExtra, kWithDirect };

// BG1's 8-bit pixel and its tile's palette as a colour (direct colour).
static inline uint16_t direct_color(uint16_t px, uint8_t pal) {
  const int p = px & 0xFF;
  return (uint16_t)((((p & 7) << 2) | ((pal & 1) << 1)) | ((((p >> 3) & 7) << 2) | (pal & 2)) << 5 |
                    ((((p >> 6) & 3) << 3) | (pal & 4)) << 10);
}

// Colour of line pixel px at buffer index idx; pal: the screen's direct-colour palettes.
template <int kSrc>
static inline uint16_t line_color(const Ppu* ppu, int idx, uint16_t px, const uint8_t* pal) {
  if (kSrc == kWithExtra) {
    uint16_t c = ppu->extra_color_line[idx];
    int src = (px >> 8) & 0xF;
    if ((c & 0x8000) && (src == 4 || src == 6)) return c & 0x7FFF;
  }
  if (kSrc == kWithDirect && ((px >> 8) & 0xF) == 0) return direct_color(px, pal[idx]);
  return ppu->cgram[px & 0xFF];
}

template <int kSrc>
static void compose_plain(const Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask, const uint8_t* dm) {
  const uint8_t* lut = ppu->brightness_lut;
  const uint16_t* mainl = ppu->main_line + kPpuLineOrigin;
  for (int x = x0; x < x1; x++) {
    uint16_t c = line_color<kSrc>(ppu, x + kPpuLineOrigin, mainl[x], dm);
    *dst++ = out_pixel(lut, c & cmask, (c >> 5) & cmask, (c >> 10) & cmask);
  }
}

// Colour math over one span: the sub pixel (or the fixed colour where the
// sub screen shows its backdrop) is added or subtracted through the
// brightness table, its second half halving the sum.
template <int kSrc, bool kSub, bool kSubtract>
static void compose_math(const Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask, const uint8_t* dm,
                         const uint8_t* ds) {
  const uint8_t* lut = ppu->brightness_lut;
  const uint16_t* mainl = ppu->main_line + kPpuLineOrigin;
  const uint16_t* subl = ppu->sub_line + kPpuLineOrigin;
  const uint16_t* cg = ppu->cgram;
  const uint32_t enabled = ppu->regs.cgadsub & 0x3F;
  const bool half = ppu->regs.cgadsub & 0x40;
  const uint16_t fixed = ppu->regs.fixed_color;
  const uint8_t* t_sub = half ? lut + 63 : lut;         // with a real sub pixel
  const uint8_t* t_fixed = (!kSub && half) ? lut + 63 : lut;  // with the fixed colour
  for (int x = x0; x < x1; x++) {
    uint16_t px = mainl[x];
    uint16_t c = line_color<kSrc>(ppu, x + kPpuLineOrigin, px, dm);
    int r = c & cmask, g = (c >> 5) & cmask, b = (c >> 10) & cmask;
    if (!((enabled >> ((px >> 8) & 0xF)) & 1)) {
      *dst++ = out_pixel(lut, r, g, b);
      continue;
    }
    uint16_t s = fixed;
    const uint8_t* t = t_fixed;
    if (kSub) {
      uint16_t sp = subl[x];
      if (sp & 0xFF) {
        s = (kSrc == kWithDirect && ((sp >> 8) & 0xF) == 0) ? direct_color(sp, ds[x + kPpuLineOrigin])
                                                            : cg[sp & 0xFF];
        t = t_sub;
      }
    }
    int sr = s & 31, sg = (s >> 5) & 31, sb = (s >> 10) & 31;
    if (kSubtract) {
      r -= sr; g -= sg; b -= sb;
      r &= ~(r >> 31);
      g &= ~(g >> 31);
      b &= ~(b >> 31);
    } else {
      r += sr; g += sg; b += sb;
    }
    *dst++ = out_pixel(t, r, g, b);
  }
}

// The colour-math form of the line: bit 1 the sub screen, bit 0 subtract.
static inline int math_sel(const Ppu* ppu) {
  return ((ppu->regs.cgwsel & 2) ? 2 : 0) | ((ppu->regs.cgadsub & 0x80) ? 1 : 0);
}

// compose_math<kSrc, ...> for sel (math_sel).
template <int kSrc>
static void compose_math_sel(const Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask, int sel,
                             const uint8_t* dm, const uint8_t* ds) {
  switch (sel) {
    case 0: compose_math<kSrc, false, false>(ppu, dst, x0, x1, cmask, dm, ds); break;
    case 1: compose_math<kSrc, false, true>(ppu, dst, x0, x1, cmask, dm, ds); break;
    case 2: compose_math<kSrc, true, false>(ppu, dst, x0, x1, cmask, dm, ds); break;
    default: compose_math<kSrc, true, true>(ppu, dst, x0, x1, cmask, dm, ds); break;
  }
}

#if defined(__SSE2__)
// The brightness table as ppu_update_brightness_table builds it, per level.
struct CanonBrightness {
  uint8_t t[16][127];
  constexpr CanonBrightness() : t() {
    for (int b = 0; b < 16; b++) {
      for (int k = 0; k < 32; k++) t[b][k] = (uint8_t)(((b * ((k << 3) | (k >> 2)) * 34953) >> 16) >> 3);
      for (int k = 32; k < 63; k++) t[b][k] = t[b][31];
      for (int i = 0; i < 64; i++) t[b][63 + i] = t[b][i >> 1];
    }
  }
};
static constexpr CanonBrightness kCanonBrightness;

// The level whose table the line holds, or -1 when the table is not one of
// them (a state load may leave anything): only then can the brightness be
// computed rather than looked up.
static int canonical_brightness(const Ppu* ppu) {
  int b = ppu->brightness_cached;
  if (b > 15 || std::memcmp(ppu->brightness_lut, kCanonBrightness.t[b], sizeof ppu->brightness_lut) != 0) return -1;
  return b;
}

static inline __m128i gather8(const uint16_t* cg, const uint16_t* p) {
  return _mm_set_epi16((short)cg[p[7] & 0xFF], (short)cg[p[6] & 0xFF], (short)cg[p[5] & 0xFF],
                       (short)cg[p[4] & 0xFF], (short)cg[p[3] & 0xFF], (short)cg[p[2] & 0xFF],
                       (short)cg[p[1] & 0xFF], (short)cg[p[0] & 0xFF]);
}

// The sources 0-5 whose CGADSUB bits are set (sprites of palettes 0-3 are
// source 6), as runs of consecutive ones: lo < source < hi.
struct SrcRuns {
  int n;
  __m128i lo[3], hi[3];
};

static SrcRuns src_runs(uint32_t enabled) {
  SrcRuns r{};
  for (int s = 0; s < 6;) {
    if (!((enabled >> s) & 1)) {
      s++;
      continue;
    }
    int e = s;
    while (e < 6 && ((enabled >> e) & 1)) e++;
    r.lo[r.n] = _mm_set1_epi16((short)(s - 1));
    r.hi[r.n] = _mm_set1_epi16((short)e);
    r.n++;
    s = e;
  }
  return r;
}

// All ones in the lanes whose source takes part.
static inline __m128i src_in(const SrcRuns& r, __m128i src) {
  __m128i m = _mm_setzero_si128();
  for (int k = 0; k < r.n; k++)
    m = _mm_or_si128(m, _mm_and_si128(_mm_cmpgt_epi16(src, r.lo[k]), _mm_cmplt_epi16(src, r.hi[k])));
  return m;
}

// direct_color over eight line pixels where they are BG1's (source 0),
// their colours c elsewhere; pal: the palettes of those columns.
static inline __m128i direct8(__m128i px, __m128i c, const uint8_t* pal) {
  const __m128i pl = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pal)), _mm_setzero_si128());
  const __m128i d = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(px, _mm_set1_epi16(0x07)), 2),
                                _mm_slli_epi16(_mm_and_si128(px, _mm_set1_epi16(0x38)), 4)),
                   _mm_slli_epi16(_mm_and_si128(px, _mm_set1_epi16(0xC0)), 7)),
      _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(pl, _mm_set1_epi16(1)), 1),
                                _mm_slli_epi16(_mm_and_si128(pl, _mm_set1_epi16(2)), 5)),
                   _mm_slli_epi16(_mm_and_si128(pl, _mm_set1_epi16(4)), 10)));
  const __m128i bg1 = _mm_cmpeq_epi16(_mm_and_si128(px, _mm_set1_epi16(0x0F00)), _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(bg1, d), _mm_andnot_si128(bg1, c));
}

// Columns [x0, x1) eight at a time into dst (column x0 at dst[0]); the
// last few of a span of eight or more as its last eight (each column's
// output follows from its inputs alone, so writing it twice changes
// nothing), those of a shorter one through rest(x, dst).
template <typename Eight, typename Rest>
static inline void eight_columns(int x0, int x1, uint32_t* dst, const Eight& eight, const Rest& rest) {
  int x = x0;
  for (; x + 8 <= x1; x += 8) eight(x, dst + (x - x0));
  if (x == x1) return;
  if (x1 - x0 >= 8) eight(x1 - 8, dst + (x1 - 8 - x0));
  else rest(x, dst + (x - x0));
}

// compose_math<kFromCgram or kWithDirect, kSub, kSubtract> eight columns at
// a time, the brightness computed by its formula at level bright (the table
// holds it). Spans shorter than eight take the literal loop.
template <bool kSub, bool kSubtract, bool kDirect = false>
static void compose_math8(const Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask, int bright,
                          const uint8_t* dm = nullptr, const uint8_t* ds = nullptr) {
  const uint16_t* mainl = ppu->main_line + kPpuLineOrigin;
  const uint16_t* subl = ppu->sub_line + kPpuLineOrigin;
  const uint16_t* cg = ppu->cgram;
  const uint32_t enabled = ppu->regs.cgadsub & 0x3F;
  const __m128i half = _mm_set1_epi16((ppu->regs.cgadsub & 0x40) ? -1 : 0);
  const __m128i fixed = _mm_set1_epi16((short)ppu->regs.fixed_color);
  const __m128i cm = _mm_set1_epi16(cmask);
  const __m128i c31 = _mm_set1_epi16(31), cff = _mm_set1_epi16(0xFF), c0f = _mm_set1_epi16(0xF);
  const __m128i zero = _mm_setzero_si128();
  const __m128i level = _mm_set1_epi16((short)bright), recip = _mm_set1_epi16((short)34953);
  const SrcRuns runs = src_runs(enabled);
  // Full brightness (where the formula gives the expanded component
  // itself) is the usual case and costs less.
  const bool full = bright == 15;
  auto out_level = [&](__m128i k) {
    __m128i v = _mm_or_si128(_mm_slli_epi16(k, 3), _mm_srli_epi16(k, 2));
    return full ? v : _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(v, level), recip), 3);
  };
  auto eight = [&](int x, uint32_t* out) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mainl + x));
    __m128i c = gather8(cg, mainl + x);
    if (kDirect) c = direct8(px, c, dm + kPpuLineOrigin + x);
    const __m128i src = _mm_and_si128(_mm_srli_epi16(px, 8), c0f);
    const __m128i m = src_in(runs, src);
    __m128i scol = fixed, h = _mm_and_si128(m, half);
    if (kSub) {
      const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(subl + x));
      const __m128i backdrop = _mm_cmpeq_epi16(_mm_and_si128(sp, cff), zero);
      __m128i sc = gather8(cg, subl + x);
      if (kDirect) sc = direct8(sp, sc, ds + kPpuLineOrigin + x);
      scol = _mm_or_si128(_mm_and_si128(backdrop, fixed), _mm_andnot_si128(backdrop, sc));
      h = _mm_andnot_si128(backdrop, h);  // the fixed colour in place of the sub screen is never halved
    }
    scol = _mm_and_si128(scol, m);
    __m128i ch[3];
    for (int i = 0; i < 3; i++) {
      __m128i a = _mm_and_si128(_mm_srli_epi16(c, 5 * i), cm);
      __m128i b = _mm_and_si128(_mm_srli_epi16(scol, 5 * i), c31);
      __m128i v = kSubtract ? _mm_subs_epu16(a, b) : _mm_add_epi16(a, b);
      __m128i k = _mm_or_si128(_mm_and_si128(h, _mm_srli_epi16(v, 1)), _mm_andnot_si128(h, _mm_min_epi16(v, c31)));
      ch[i] = out_level(k);
    }
    // r << 16 | g << 8 | b per column.
    const __m128i gb = _mm_or_si128(ch[2], _mm_slli_epi16(ch[1], 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(gb, ch[0]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(gb, ch[0]));
  };
  eight_columns(x0, x1, dst, eight, [&](int x, uint32_t* d) {
    compose_math<kDirect ? kWithDirect : kFromCgram, kSub, kSubtract>(ppu, d, x, x1, cmask, dm, ds);
  });
}

// compose_math8<kSub, false> at full brightness with the sums taken on the
// packed colours: the halved sum and the sum clamped at 31 of each channel
// without taking the channels apart.
template <bool kSub>
static void compose_add8(const Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask) {
  const uint16_t* mainl = ppu->main_line + kPpuLineOrigin;
  const uint16_t* subl = ppu->sub_line + kPpuLineOrigin;
  const uint16_t* cg = ppu->cgram;
  const SrcRuns runs = src_runs(ppu->regs.cgadsub & 0x3F);
  const __m128i half = _mm_set1_epi16((ppu->regs.cgadsub & 0x40) ? -1 : 0);
  const __m128i fixed = _mm_set1_epi16((short)ppu->regs.fixed_color);
  const __m128i cm = _mm_set1_epi16(cmask ? 0x7FFF : 0), c7fff = _mm_set1_epi16(0x7FFF);
  const __m128i cff = _mm_set1_epi16(0xFF), c0f = _mm_set1_epi16(0xF), zero = _mm_setzero_si128();
  // Each channel's top bit, and the bits below the tops.
  const __m128i tops = _mm_set1_epi16(0x4210), lows = _mm_set1_epi16(0x3DEF);
  const __m128i c1f = _mm_set1_epi16(31), g_at8 = _mm_set1_epi16(0x1F00);
  const __m128i hi5 = _mm_set1_epi16((short)0xF8F8), lo3 = _mm_set1_epi16(0x0707);
  auto eight = [&](int x, uint32_t* out) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mainl + x));
    const __m128i a = _mm_and_si128(gather8(cg, mainl + x), cm);
    const __m128i m = src_in(runs, _mm_and_si128(_mm_srli_epi16(px, 8), c0f));
    __m128i scol = fixed, h = _mm_and_si128(m, half);
    if (kSub) {
      const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(subl + x));
      const __m128i backdrop = _mm_cmpeq_epi16(_mm_and_si128(sp, cff), zero);
      scol = _mm_or_si128(_mm_and_si128(backdrop, fixed), _mm_andnot_si128(backdrop, gather8(cg, subl + x)));
      h = _mm_andnot_si128(backdrop, h);  // the fixed colour in place of the sub screen is never halved
    }
    const __m128i b = _mm_and_si128(scol, _mm_and_si128(m, c7fff));
    const __m128i both = _mm_and_si128(a, b), diff = _mm_xor_si128(a, b);
    const __m128i avg = _mm_add_epi16(both, _mm_and_si128(_mm_srli_epi16(diff, 1), lows));
    // The sum of each channel modulo 32, its carry out, then 31 where it carried.
    const __m128i sum = _mm_xor_si128(_mm_add_epi16(_mm_and_si128(a, lows), _mm_and_si128(b, lows)),
                                      _mm_and_si128(diff, tops));
    const __m128i carry = _mm_and_si128(_mm_or_si128(both, _mm_andnot_si128(sum, _mm_or_si128(a, b))), tops);
    const __m128i sat = _mm_or_si128(sum, _mm_sub_epi16(_mm_slli_epi16(carry, 1), _mm_srli_epi16(carry, 4)));
    const __m128i k = _mm_or_si128(_mm_and_si128(h, avg), _mm_andnot_si128(h, sat));
    // Blue and green as the two bytes of a lane, red apart; each component
    // k becomes k << 3 | k >> 2.
    const __m128i gb = _mm_or_si128(_mm_srli_epi16(k, 10), _mm_and_si128(_mm_slli_epi16(k, 3), g_at8));
    const __m128i egb = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(gb, 3), hi5), _mm_and_si128(_mm_srli_epi16(gb, 2), lo3));
    const __m128i r = _mm_and_si128(k, c1f);
    const __m128i er = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(egb, er));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(egb, er));
  };
  eight_columns(x0, x1, dst, eight, [&](int x, uint32_t* d) {
    compose_math<kFromCgram, kSub, false>(ppu, d, x, x1, cmask, nullptr, nullptr);
  });
}

// compose_math8 for sel (bit 1: the sub screen, bit 0: subtract); false,
// drawing nothing, when the brightness table is not a canonical one.
template <bool kDirect>
static bool compose_math8_sel(const Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask, int sel,
                              const uint8_t* dm, const uint8_t* ds) {
  const int bright = canonical_brightness(ppu);
  if (bright < 0) return false;
  if (!kDirect && bright == 15 && (cmask == 0 || cmask == 31) && !(sel & 1)) {
    if (sel & 2) compose_add8<true>(ppu, dst, x0, x1, cmask);
    else compose_add8<false>(ppu, dst, x0, x1, cmask);
    return true;
  }
  switch (sel) {
    case 0: compose_math8<false, false, kDirect>(ppu, dst, x0, x1, cmask, bright, dm, ds); break;
    case 1: compose_math8<false, true, kDirect>(ppu, dst, x0, x1, cmask, bright, dm, ds); break;
    case 2: compose_math8<true, false, kDirect>(ppu, dst, x0, x1, cmask, bright, dm, ds); break;
    default: compose_math8<true, true, kDirect>(ppu, dst, x0, x1, cmask, bright, dm, ds); break;
  }
  return true;
}
#endif

static void make_out_colors(Ppu* ppu, int lo, int hi) {
  const uint8_t* lut = ppu->out_color_lut;
  for (int k = lo; k < hi; k++) {
    uint16_t c = ppu->cgram[k];
    ppu->out_color_cgram[k] = c;
    ppu->out_color[k] = out_pixel(lut, c & 31, (c >> 5) & 31, (c >> 10) & 31);
  }
}

// The output colours follow CGRAM and the brightness table by comparison,
// not by hooks: every writer (ports, DMA, state loads) is seen.
static void refresh_out_colors(Ppu* ppu) {
  if (!ppu->out_color_valid || std::memcmp(ppu->out_color_lut, ppu->brightness_lut, 32) != 0) {
    std::memcpy(ppu->out_color_lut, ppu->brightness_lut, 32);
    make_out_colors(ppu, 0, 256);
    ppu->out_color_valid = 1;
    return;
  }
  if (std::memcmp(ppu->out_color_cgram, ppu->cgram, sizeof ppu->cgram) == 0) return;
  for (int k = 0; k < 256; k += 16)
    if (std::memcmp(ppu->out_color_cgram + k, ppu->cgram + k, 32) != 0) make_out_colors(ppu, k, k + 16);
}

// compose_plain<false> at full colour, through the output colours.
static void compose_plain_cached(const Ppu* ppu, uint32_t* dst, int x0, int x1) {
  const uint32_t* out = ppu->out_color;
  const uint16_t* mainl = ppu->main_line + kPpuLineOrigin;
  int x = x0;
  for (; x + 4 <= x1; x += 4, dst += 4) {
    const uint32_t a = out[mainl[x] & 0xFF], b = out[mainl[x + 1] & 0xFF];
    const uint32_t c = out[mainl[x + 2] & 0xFF], d = out[mainl[x + 3] & 0xFF];
    dst[0] = a;
    dst[1] = b;
    dst[2] = c;
    dst[3] = d;
  }
  for (; x < x1; x++) *dst++ = out[mainl[x] & 0xFF];
}

// A span with BG1 in direct colour, through the literal loops.
static void compose_span_direct(Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask, bool math,
                                const uint8_t* dm, const uint8_t* ds) {
  if (!math) {
    compose_plain<kWithDirect>(ppu, dst, x0, x1, cmask, dm);
    return;
  }
  const int sel = math_sel(ppu);
#if defined(__SSE2__)
  if (ppu_line_fast_enabled() && compose_math8_sel<true>(ppu, dst, x0, x1, cmask, sel, dm, ds)) return;
#endif
  compose_math_sel<kWithDirect>(ppu, dst, x0, x1, cmask, sel, dm, ds);
}

// One span [x0, x1) of screen columns, written to dst[0 .. x1 - x0);
// fresh: whether the output colours were brought up to date on this line.
static void compose_span(Ppu* ppu, uint32_t* dst, int x0, int x1, uint8_t cmask, bool math, bool* fresh) {
  bool extra = ppu->extra_obj_count != 0;
  if (!math) {
    if (!extra && ppu_line_fast_enabled()) {
      if (cmask) {
        if (!*fresh) refresh_out_colors(ppu);
        *fresh = true;
        compose_plain_cached(ppu, dst, x0, x1);
      } else {
        const uint32_t black = out_pixel(ppu->brightness_lut, 0, 0, 0);
        for (int x = x0; x < x1; x++) *dst++ = black;
      }
      return;
    }
    if (extra) compose_plain<kWithExtra>(ppu, dst, x0, x1, cmask, nullptr);
    else compose_plain<kFromCgram>(ppu, dst, x0, x1, cmask, nullptr);
    return;
  }
  const int sel = math_sel(ppu);
#if defined(__SSE2__)
  if (!extra && ppu_line_fast_enabled() && compose_math8_sel<false>(ppu, dst, x0, x1, cmask, sel, nullptr, nullptr))
    return;
#endif
  if (extra) compose_math_sel<kWithExtra>(ppu, dst, x0, x1, cmask, sel, nullptr, nullptr);
  else compose_math_sel<kFromCgram>(ppu, dst, x0, x1, cmask, sel, nullptr, nullptr);
}

void ppu_compose_line(Ppu* ppu, uint32_t* dst, int start, int end, bool sub_drawn, int line,
                      const uint8_t* direct_main, const uint8_t* direct_sub, bool exact_windows) {
  PpuWindows cw;
  if (exact_windows) ppu_windows_exact(&cw, ppu, 5, line, -start, end - 256);
  else PpuWindows_CalcWithExtra(&cw, ppu, 5, line, -start, end - 256);
  int clip = ppu->regs.cgwsel >> 6;
  int prevent = (ppu->regs.cgwsel >> 4) & 3;
  uint8_t keep_bits = (uint8_t)((cw.bits & kCwBitsMod[clip]) ^ kCwBitsMod[4 + clip]);
  uint8_t allow_bits = (uint8_t)((cw.bits & kCwBitsMod[prevent]) ^ kCwBitsMod[4 + prevent]);
  bool any_math = (ppu->regs.cgadsub & 0x3F) &&
                  (ppu->regs.fixed_color != 0 || (ppu->regs.cgadsub & 0x40) || sub_drawn);
  bool fresh = false;
  for (int i = 0; i < cw.nr; i++) {
    int x0 = cw.edges[i], x1 = cw.edges[i + 1];
    uint8_t cmask = ((keep_bits >> i) & 1) ? 31 : 0;
    bool math = ((allow_bits >> i) & 1) && any_math;
    if (direct_main) compose_span_direct(ppu, dst + (x0 - start), x0, x1, cmask, math, direct_main, direct_sub);
    else compose_span(ppu, dst + (x0 - start), x0, x1, cmask, math, &fresh);
  }
}
