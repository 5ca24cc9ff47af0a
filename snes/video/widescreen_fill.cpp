// Widescreen margin fills: span split, margin gap, the padding, stretch,
// world-mirror and elastic merges from a layer's scratch line, and the
// method choice of the layer policies.
#include "snes/video/widescreen_internal.h"

static bool in_band(uint8_t first, uint8_t end, int line) { return first < end && line >= first && line < end; }

void PpuWindowsSplit(PpuWindows* spans, PpuSpanShifts* shifts, int x) {
  if (!spans || spans->nr >= 7) return;
  for (int i = 0; i < spans->nr; i++) {
    if (!(spans->edges[i] < x && x < spans->edges[i + 1])) continue;
    for (int j = spans->nr + 1; j > i + 1; j--) spans->edges[j] = spans->edges[j - 1];
    spans->edges[i + 1] = (int16_t)x;
    if (shifts) {
      for (int j = spans->nr; j > i + 1; j--) shifts->shift[j] = shifts->shift[j - 1];
      shifts->shift[i + 1] = shifts->shift[i];
    }
    uint8_t low = (uint8_t)(spans->bits & ((1u << (i + 1)) - 1));
    uint8_t high = (uint8_t)((spans->bits >> (i + 1)) << (i + 2));
    uint8_t bit = (uint8_t)(((spans->bits >> i) & 1) << (i + 1));
    spans->bits = (uint8_t)(low | high | bit);
    spans->nr++;
    return;
  }
}

void PpuApplyMarginGap(const Ppu* ppu, int layer, PpuWindows* spans, PpuSpanShifts* shifts) {
  if (!ppu || layer < 0 || layer > 3) return;
  int gl = ppu->ws_margin_gap[layer][0], gr = ppu->ws_margin_gap[layer][1];
  if ((!gl && !gr) || (!ppu->extra_left && !ppu->extra_right)) return;
  PpuWindowsSplit(spans, shifts, 0);
  PpuWindowsSplit(spans, shifts, 256);
  for (int i = 0; i < spans->nr; i++) {
    if (spans->edges[i + 1] <= 0) shifts->shift[i] = (int16_t)-gl;
    else if (spans->edges[i] >= 256) shifts->shift[i] = (int16_t)gr;
  }
}

static inline void merge_px(uint16_t* t, uint16_t v) {
  if (v > *t) *t = v;
}

// target and scratch are whole 800-entry line buffers.
void PpuMergePaddedBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch, bool repeat,
                              bool full_width) {
  uint16_t* t = target + kPpuLineOrigin;
  const uint16_t* s = scratch + kPpuLineOrigin;
  for (int x = 0; x < 256; x++) merge_px(t + x, s[x]);
  int wl = full_width ? ppu->extra : ppu->extra_left;
  int wr = full_width ? ppu->extra : ppu->extra_right;
  for (int k = 1; k <= wl; k++) {
    int src = repeat ? ((256 - k) % 256 + 256) % 256 : k;
    if (src >= 0 && src < 256) merge_px(t - k, s[src]);
  }
  for (int k = 0; k < wr; k++) {
    int src = repeat ? k % 256 : 254 - k;
    if (src >= 0 && src < 256) merge_px(t + 256 + k, s[src]);
  }
}

void PpuMergeStretchedBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch) {
  const int e = ppu->extra;
  const int w = 2 * e + 256;
  uint16_t* t = target + kPpuLineOrigin - e;
  const uint16_t* s = scratch + kPpuLineOrigin;
  for (int i = 0; i < w; i++) merge_px(t + i, s[i * 256 / w]);
}

void PpuMergeWorldMirroredBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch, int band_start,
                                     int band_end, int hscroll) {
  const int a = band_start - hscroll, b = band_end - hscroll;
  const int lo = -ppu->extra_left, hi = 255 + ppu->extra_right;
  uint16_t* t = target + kPpuLineOrigin;
  const uint16_t* s = scratch + kPpuLineOrigin;
  for (int x = lo; x <= hi; x++) {
    int src = x >= a && x < b ? x : x >= b ? 2 * b - 1 - x : 2 * a - 1 - x;
    if (src < a || src >= b || src < lo || src > hi) continue;
    merge_px(t + x, s[src]);
  }
}

void PpuMergeElasticBackground(const Ppu* ppu, uint16_t* target, const uint16_t* scratch,
                               const PpuElasticSegment* segs, int count) {
  const int lo = -ppu->extra_left, hi = 255 + ppu->extra_right;
  uint16_t* t = target + kPpuLineOrigin;
  const uint16_t* s = scratch + kPpuLineOrigin;
  for (int i = 0; i < count; i++) {
    const PpuElasticSegment& g = segs[i];
    int sw = g.src_end - g.src_start, tw = g.dst_end - g.dst_start;
    if (sw <= 0 || tw <= 0) continue;
    int x0 = g.dst_start < lo ? lo : g.dst_start;
    int x1 = g.dst_end - 1 > hi ? hi : g.dst_end - 1;
    for (int x = x0; x <= x1; x++) {
      int src = g.src_start + (int)(((int64_t)(x - g.dst_start) * 2 + 1) * sw / ((int64_t)tw * 2));
      if (src > 255 || src < 0) continue;
      merge_px(t + x, s[src]);
    }
  }
}

static bool layer_may_band(const Ppu* ppu, int layer, int line, bool bg3_rule) {
  if (!ppu->extra_left && !ppu->extra_right) return false;
  if (ppu->ws_layer_mask && !((ppu->ws_layer_mask >> layer) & 1)) return false;
  if (((ppu->ws_clamp_mask | ppu->ws_mirror_mask | ppu->ws_repeat_mask) >> layer) & 1) return false;
  if (in_band(ppu->ws_clamp_band[layer][0], ppu->ws_clamp_band[layer][1], line) ||
      in_band(ppu->ws_repeat_band[layer][0], ppu->ws_repeat_band[layer][1], line) ||
      in_band(ppu->ws_stretch_band[layer][0], ppu->ws_stretch_band[layer][1], line))
    return false;
  if (bg3_rule && layer == 2 && (ppu->bg3_widen == 0 || line < ppu->bg3_widen)) return false;
  return true;
}

bool ppu_ws_elastic_covers(const Ppu* ppu, int layer, int line) {
  if (layer < 0 || layer > 3 || !layer_may_band(ppu, layer, line, layer == 2)) return false;
  for (int s = 0; s < 6; s++) {
    const PpuElasticBand& b = ppu->ws_elastic[layer][s];
    if (b.count && in_band(b.first, b.end, line)) return true;
  }
  return false;
}

PpuWsChoice ppu_ws_choose(const Ppu* ppu, int layer, int line, bool bg3_rule) {
  PpuWsChoice c{kPpuWsDirect, 0, false};
  if (layer < 0 || layer > 3 || (!ppu->extra_left && !ppu->extra_right)) return c;
  if (layer_may_band(ppu, layer, line, bg3_rule)) {
    for (int s = 0; s < 6; s++) {
      const PpuElasticBand& b = ppu->ws_elastic[layer][s];
      if (b.count && in_band(b.first, b.end, line)) return PpuWsChoice{kPpuWsElastic, s, false};
    }
    for (int s = 0; s < 2; s++) {
      const PpuWorldMirrorBand& b = ppu->ws_world_mirror[layer][s];
      if (in_band(b.first, b.end, line) && b.lo < b.hi) return PpuWsChoice{kPpuWsWorldMirror, s, false};
    }
  }
  bool rep_band = in_band(ppu->ws_repeat_band[layer][0], ppu->ws_repeat_band[layer][1], line);
  bool str_band = in_band(ppu->ws_stretch_band[layer][0], ppu->ws_stretch_band[layer][1], line);
  bool mir = (ppu->ws_mirror_mask >> layer) & 1, rep = (ppu->ws_repeat_mask >> layer) & 1;
  if (rep_band || str_band || mir || rep) {
    if (str_band) return PpuWsChoice{kPpuWsStretch, 0, false};
    return PpuWsChoice{(rep_band || rep) ? kPpuWsRepeat : kPpuWsMirror, 0, rep_band};
  }
  return c;
}

void ppu_ws_merge(const Ppu* ppu, const PpuWsChoice& c, int layer, uint16_t* target, const uint16_t* scratch) {
  switch (c.method) {
    case kPpuWsRepeat: PpuMergePaddedBackground(ppu, target, scratch, true, c.full_width); break;
    case kPpuWsMirror: PpuMergePaddedBackground(ppu, target, scratch, false, c.full_width); break;
    case kPpuWsStretch: PpuMergeStretchedBackground(ppu, target, scratch); break;
    case kPpuWsWorldMirror: {
      const PpuWorldMirrorBand& b = ppu->ws_world_mirror[layer][c.slot];
      PpuMergeWorldMirroredBackground(ppu, target, scratch, b.lo, b.hi, ppu->regs.hofs[layer]);
      break;
    }
    case kPpuWsElastic: {
      const PpuElasticBand& b = ppu->ws_elastic[layer][c.slot];
      PpuMergeElasticBackground(ppu, target, scratch, b.seg, b.count);
      break;
    }
    default: break;
  }
}

void ppu_ws_edge_spans(PpuWindows* w, PpuSpanShifts* sh, int d, int e, int sl, int sr) {
  const int edges[6] = {-sl, d - sl, d, e, e + sr, 256 + sr};
  for (int i = 0; i < 6; i++) w->edges[i] = (int16_t)edges[i];
  w->nr = 5;
  w->bits = 0x0A;  // spans 1 and 3 stay empty
  const int16_t s[5] = {(int16_t)sl, 0, 0, 0, (int16_t)-sr};
  for (int i = 0; i < 5; i++) sh->shift[i] = s[i];
}

bool ppu_ws_anchor_for(const Ppu* ppu, int layer, int line, int* d, int* e) {
  if (layer < 0 || layer > 3) return false;
  for (int s = 0; s < 2; s++) {
    const PpuAnchorBand& a = ppu->ws_anchor[layer][s];
    if (in_band(a.first, a.end, line)) {
      if (!(a.left && a.left < a.right)) return false;
      *d = a.left;
      *e = a.right;
      return true;
    }
  }
  return false;
}

void ppu_ws_clip_spans(PpuWindows* w, PpuSpanShifts* sh, int lo, int hi) {
  PpuWindowsSplit(w, sh, lo);
  PpuWindowsSplit(w, sh, hi);
  for (int i = 0; i < w->nr; i++)
    if (w->edges[i + 1] <= lo || w->edges[i] >= hi) w->bits |= (uint8_t)(1 << i);
}
