// Layers of modes 0, 1 and 3 decoded once per line for both screens: each
// tile row becomes eight line pixels (depth key and colour, 0 where
// transparent) in a row of the layer's own, then every unmasked span of
// either screen takes that row by the depth rule. The per-layer renderers
// fetch and decode a layer again for each screen and split tiles at every
// span edge; this form does neither.
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_bg_run.h"
#include "snes/video/ppu_internal.h"

namespace {

// A layer's row: tile columns from the one under the first drawn column.
constexpr int kRowTiles = 256 / 8 + 1;

// Key plus palette base per map entry bits 10-13, eight lanes each.
struct EntryVals {
  alignas(16) uint16_t v[16 * 8];
};

constexpr EntryVals entry_vals(int bpp, uint16_t khi, uint16_t klo) {
  EntryVals out{};
  for (int k = 0; k < 16; k++) {
    const int pal = bpp == 2 ? (k & 7) * 4 : bpp == 4 ? (k & 7) * 16 : 0;
    for (int i = 0; i < 8; i++) out.v[8 * k + i] = (uint16_t)(((k & 8) ? khi : klo) + pal);
  }
  return out;
}

// Those of every layer the rows draw (they follow from the mode and the
// layer alone): mode 0's four, mode 1's BG1, BG2 and BG3 without and with
// its priority bit, mode 3's two.
struct LayerVals {
  EntryVals t[10];
  constexpr LayerVals() : t() {
    for (int l = 0; l < 4; l++) t[l] = entry_vals(2, (uint16_t)(kMode0Hi[l] + 32 * l), (uint16_t)(kMode0Lo[l] + 32 * l));
    t[4] = entry_vals(4, 0xC000, 0x8000);
    t[5] = entry_vals(4, 0xB100, 0x7100);
    t[6] = entry_vals(2, 0x3200, 0x1200);
    t[7] = entry_vals(2, 0xF200, 0x1200);
    t[8] = entry_vals(8, kMode23Hi[0], kMode23Lo[0]);
    t[9] = entry_vals(4, kMode23Hi[1], kMode23Lo[1]);
  }
};
constexpr LayerVals kLayerVals;

struct LayerSet {
  int count;
  int bpp[4];
  uint16_t khi[4], klo[4];
  const uint16_t* vals[4];
  bool big[4], mosaic[4];
};

LayerSet layer_set(const Ppu* ppu, int mode) {
  LayerSet s{};
  const uint8_t bgmode = ppu->regs.bgmode;
  auto add = [&](int bpp, uint16_t hi, uint16_t lo, int layer, bool mosaic, int vals) {
    const int i = s.count++;
    s.bpp[i] = bpp;
    s.khi[i] = hi;
    s.klo[i] = lo;
    s.vals[i] = kLayerVals.t[vals].v;
    s.big[i] = (bgmode >> (4 + layer)) & 1;
    s.mosaic[i] = mosaic;
  };
  if (mode == 0) {
    for (int l = 0; l < 4; l++)
      add(2, (uint16_t)(kMode0Hi[l] + 32 * l), (uint16_t)(kMode0Lo[l] + 32 * l), l, mosaic_on(ppu, l), l);
  } else if (mode == 1) {
    add(4, 0xC000, 0x8000, 0, mosaic_on(ppu, 0), 4);
    add(4, 0xB100, 0x7100, 1, mosaic_on(ppu, 1), 5);
    const bool bg3_high = bgmode & 8;
    add(2, bg3_high ? 0xF200 : 0x3200, 0x1200, 2, mosaic_on(ppu, 2), bg3_high ? 7 : 6);
  } else {
    // Mode 3 draws without mosaic, as the per-layer renderers do.
    add(8, kMode23Hi[0], kMode23Lo[0], 0, false, 8);
    add(4, kMode23Hi[1], kMode23Lo[1], 1, false, 9);
  }
  return s;
}

// Line pixels of a tile row: colours plus the entry's key and palette,
// 0 where transparent. The row's planes lie in its tile's block of BPP * 4
// words (the row in the low three bits), so one wrap of the address serves
// them all.
template <int BPP>
inline void put_tile(uint16_t* out, const uint16_t* vram, uint32_t a, uint16_t e, const uint16_t* vals) {
  const uint16_t* w = vram + (a & 0x7FFF);
  const uint64_t* t = (e & 0x4000) ? kPpuPlaneLanes.l8r : kPpuPlaneLanes.l8;
  uint64_t lanes = 0;
  for (int i = 0; i < BPP / 2; i++) lanes += ppu_plane_pair_lanes_at(t, w + 8 * i) << (2 * i);
#if defined(__SSE2__)
  const __m128i colors = ppu_lanes16(lanes);
  const __m128i clear = _mm_cmpeq_epi16(colors, _mm_setzero_si128());
  // Eight lanes of 16 bytes per entry value: bits 10-13 of e times 16.
  const __m128i val =
      _mm_load_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(vals) + ((e >> 6) & 0xF0)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_andnot_si128(clear, _mm_add_epi16(colors, val)));
#else
  const uint16_t val = vals[8 * ((e >> 10) & 15)];
  for (int i = 0; i < 8; i++) {
    const int col = (int)((lanes >> (8 * i)) & 0xFF);
    out[i] = col ? (uint16_t)(val + col) : 0;
  }
#endif
}


// Tiles [0, n) of plane row y from plane column sx0 (a multiple of 8) on.
template <int BPP, bool kBig>
void decode_row(const BgLayer& c, uint16_t* out, int sx0, int n, int y, const uint16_t* vals) {
  const uint16_t* vram = c.vram;
  const RowFrame f(c, y, kBig ? 4 : 3);
  if (kBig) {
    for (int t = 0; t < n; t++, out += 8) {
      const int sx = sx0 + 8 * t;
      const uint32_t ma = f.row_base + (uint32_t)((sx >> 4) & 31) + (((sx >> 9) & 1) ? f.right : 0);
      const uint16_t e = vram[ma & 0x7FFF];
      int r = (e & 0x8000) ? f.ry_flip : f.ry;
      const int cc = (e & 0x4000) ? 15 - (sx & 15) : (sx & 15);
      const int tile = ((e & 0x3FF) + (cc >> 3) + (r >> 3) * 16) & 0x3FF;
      put_tile<BPP>(out, vram, c.chr_base + (uint32_t)(tile * BPP * 4 + (r & 7)), e, vals);
    }
    return;
  }
  // Map entries in runs up to the next 32-column screen edge, where the
  // entries lie one after the other.
  const uint32_t chr = c.chr_base + (uint32_t)f.ry;
  int tx = sx0 >> 3;
  for (int t = 0; t < n;) {
    int seg = 32 - (tx & 31);
    if (seg > n - t) seg = n - t;
    const uint16_t* m = vram + (((f.row_base + ((tx & 32) ? f.right : 0)) & 0x7FFF) + (uint32_t)(tx & 31));
    for (int j = 0; j < seg; j++, out += 8) {
      const uint16_t e = m[j];
      // A vertical flip reads row 7 - ry: ry ^ 7 (bit 15 spread over three bits).
      const uint32_t a = (chr + (uint32_t)((e & 0x3FF) * BPP * 4)) ^ ((uint32_t)((int16_t)e >> 15) & 7u);
      put_tile<BPP>(out, vram, a, e, vals);
    }
    t += seg;
    tx += seg;
  }
}

// d[i] takes v[i] where v[i] is drawn and d[i]'s key is below v[i]'s.
// Every layer, the sprites and the backdrop have key bytes of their own and
// a layer meets a buffer once, so d[i] and a drawn v[i] never share one: v[i]
// then wins exactly where it is the larger word (a transparent 0 never is),
// and the merge is an unsigned maximum.
void merge_row(uint16_t* d, const uint16_t* v, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi16((short)0x8000);
  auto eight = [&](int at) {
    const __m128i cur = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at)), bias);
    const __m128i nv = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + at)), bias);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), _mm_xor_si128(_mm_max_epi16(cur, nv), bias));
  };
  for (; i + 8 <= n; i += 8) eight(i);
  // The rest as the last eight of the span: merging a pixel twice with the
  // same value leaves it as once.
  if (i < n && n >= 8) {
    eight(n - 8);
    return;
  }
#endif
  for (; i < n; i++)
    if (d[i] < (v[i] & 0xFF00)) d[i] = v[i];
}

template <int BPP>
void draw_layer_rows(Ppu* ppu, int line, int layer, int screens, const LayerSet& s) {
  const int i = layer;
  PpuWindows win[2];
  bool on[2] = {false, false};
  // The row starts at the tile under column 0; need: the tiles under the
  // drawn spans of either screen.
  const int fine = ppu->regs.hofs[layer] & 7;
  uint64_t need = 0;
  for (int which = 0; which < screens; which++) {
    if (!layer_enabled(ppu, which, layer)) continue;
    on[which] = true;
    layer_spans(ppu, &win[which], line, which, layer);
    for (int k = 0; k < win[which].nr; k++) {
      const int x0 = win[which].edges[k], x1 = win[which].edges[k + 1];
      if (((win[which].bits >> k) & 1) || x0 >= x1) continue;
      const int t0 = (x0 + fine) >> 3, t1 = ((x1 - 1 + fine) >> 3) + 1;
      need |= (t1 - t0 >= 64 ? ~0ull : ((1ull << (t1 - t0)) - 1)) << t0;
    }
  }
  if (!need) return;
  const BgLayer c = bg_layer(ppu, layer, s.big[i]);
  const int sx0 = ppu->regs.hofs[layer] - fine, y = ppu->regs.vofs[layer] + line;
  uint16_t row[kRowTiles * 8];
  // Only the tiles under a drawn span, a run of them at a time.
  while (need) {
    const int t0 = __builtin_ctzll(need);
    const int t1 = t0 + __builtin_ctzll(~(need >> t0));
    need &= ~0ull << t1;
    if (s.big[i]) decode_row<BPP, true>(c, row + 8 * t0, sx0 + 8 * t0, t1 - t0, y, s.vals[i]);
    else decode_row<BPP, false>(c, row + 8 * t0, sx0 + 8 * t0, t1 - t0, y, s.vals[i]);
  }
  for (int which = 0; which < screens; which++) {
    if (!on[which]) continue;
    uint16_t* buf = (which ? ppu->sub_line : ppu->main_line) + kPpuLineOrigin;
    const PpuWindows& w = win[which];
    for (int k = 0; k < w.nr; k++) {
      if ((w.bits >> k) & 1) continue;
      const int x0 = w.edges[k], x1 = w.edges[k + 1];
      merge_row(buf + x0, row + (x0 + fine), x1 - x0);
    }
  }
}

}  // namespace

bool ppu_rows_draw_line(const Ppu* ppu) {
  const int mode = ppu->regs.bgmode & 7;
  if (mode != 0 && mode != 1 && mode != 3) return false;
  if (mode == 3 && (ppu->regs.cgwsel & 1)) return false;
  if (ppu->extra_left || ppu->extra_right || (mode == 1 && ppu->mode2_capture)) return false;
  for (int l = 0; l < 4; l++)
    if (ppu->overlay_pixels[l]) return false;
  return true;
}

void ppu_draw_backgrounds_rows(Ppu* ppu, int line, bool sub) {
  const int screens = sub ? 2 : 1;
  for (int which = 0; which < screens; which++)
    if (sprites_wanted(ppu, which)) PpuDrawSprites(ppu, line, which, true);
  const LayerSet s = layer_set(ppu, ppu->regs.bgmode & 7);
  for (int i = 0; i < s.count; i++) {
    if (s.mosaic[i]) {
      // Mosaic blocks stay with the per-layer renderers.
      for (int which = 0; which < screens; which++) {
        uint16_t* buf = which ? ppu->sub_line : ppu->main_line;
        if (s.bpp[i] == 2) PpuDrawBackground_2bpp_policy(ppu, buf, line, which, i, s.khi[i], s.klo[i], true);
        else PpuDrawBackground_4bpp_policy(ppu, buf, line, which, i, s.khi[i], s.klo[i], true);
      }
      continue;
    }
    switch (s.bpp[i]) {
      case 2: draw_layer_rows<2>(ppu, line, i, screens, s); break;
      case 4: draw_layer_rows<4>(ppu, line, i, screens, s); break;
      default: draw_layer_rows<8>(ppu, line, i, screens, s); break;
    }
  }
}
