// Background layer renderers of the fast path: each layer is drawn span by
// span into a line buffer with depth keys, so the drawing order of layers
// and sprites does not matter.
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_bg_run.h"
#include "snes/video/ppu_internal.h"
#include "snes/video/widescreen_internal.h"
#include "snes/video/ws_shadow.h"

static inline int mosaic_entry(const Ppu* ppu, int x) {
  return x < 0 ? ppu->mosaic_lut[0] : x > 255 ? ppu->mosaic_lut[255] : ppu->mosaic_lut[x];
}

// Horizontal mosaic: blocks from the span start, each taking the colour of
// its first column inside the span.
template <int BPP>
static void draw_mosaic_span(const Ppu* ppu, const BgLayer& c, uint16_t* buf, int x0, int x1, int hs, int y,
                             uint16_t khi, uint16_t klo, int shadow_layer = -1) {
  int size = ppu_mosaic_size(ppu);
  int x = x0;
  int block_end = mosaic_entry(ppu, x0) + size;
  if (block_end <= x) block_end = x + size;
  while (x < x1) {
    int end = block_end < x1 ? block_end : x1;
    uint16_t v = fetch_pixel<BPP>(c, hs + x, y, khi, klo, shadow_layer, x, hs);
    if (v) {
      uint16_t kb = v & 0xFF00;
      for (int i = x; i < end; i++) store(buf + i, v, kb);
    }
    x = end;
    block_end = x + size;
  }
}


// Which widescreen span set-ups a renderer takes part in.
enum : unsigned {
  kWsHudBg3 = 1,     // BG3 HUD lines (the plain 2-bit renderer)
  kWsAnchor = 2,     // anchor bands (4-bit renderers)
  kWsEnhancer = 4,   // leave the line enhancer's pixels out (4-bit renderers)
  kWsShadow = 8,     // world-tile shadow for margin tiles (4-bit renderers)
};

// Spans and per-span scroll shifts of a layer, with the widescreen
// set-ups applied; without extra columns this is the window list alone.
static bool ws_layer_spans(Ppu* ppu, PpuWindows* win, PpuSpanShifts* sh, int line, int which, int layer,
                           unsigned ws) {
  for (int i = 0; i < 8; i++) sh->shift[i] = 0;
  layer_spans(ppu, win, line, which, layer);
  const int el = ppu->extra_left, er = ppu->extra_right, E = ppu->extra;
  if (!el && !er) return false;
  const bool always = ppu->hud_split & 0x80;
  const int hud = ppu->hud_split & 0x7F;
  int d, e;
  if ((ws & kWsHudBg3) && layer == 2 && line < hud && E && (always || win->nr == 1)) {
    ppu_ws_edge_spans(win, sh, ppu->hud_left_x, ppu->hud_right_x, E, E);
  } else if ((ws & kWsAnchor) && win->nr == 1 && !ppu_ws_elastic_covers(ppu, layer, line) &&
             ppu_ws_anchor_for(ppu, layer, line, &d, &e)) {
    int sl = always && E ? E : el, sr = always && E ? E : er;
    ppu_ws_edge_spans(win, sh, d, e, sl, sr);
  }
  PpuApplyMarginGap(ppu, layer, win, sh);
  if ((ws & kWsEnhancer) && ppu->line_enhancer) {
    int il = ppu->ws_viewport_inset[layer][0], ir = ppu->ws_viewport_inset[layer][1];
    if (il || ir) ppu_ws_clip_spans(win, sh, il, 256 - ir);
    else if (layer == 0 || layer == 2) ppu_ws_clip_spans(win, sh, 0, 256);
  }
  return true;
}

// The layer with extra columns: per-span scroll shifts and, with the
// world-tile shadow active, margin tiles from the world map. Kept out of
// line so that the usual path stays small.
template <int BPP>
__attribute__((noinline)) static void draw_layer_wide(Ppu* ppu, uint16_t* b, const PpuWindows& win,
                                                      const PpuSpanShifts& sh, const BgLayer& c, int line, int layer,
                                                      int y, uint16_t khi, uint16_t klo, bool big, bool mosaic,
                                                      unsigned ws) {
  const int shadow = ((ws & kWsShadow) && layer < 2 && WsShadowLayerActive(layer)) ? layer : -1;
  const int hs0 = ppu->regs.hofs[layer];
  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    int x0 = win.edges[i], x1 = win.edges[i + 1];
    int hs = hs0 + sh.shift[i];
    if (mosaic && !big) {
      draw_mosaic_span<BPP>(ppu, c, b, x0, x1, hs, y, khi, klo, shadow);
    } else if (mosaic) {
      for (int x = x0; x < x1; x++) {
        uint16_t v = fetch_pixel<BPP>(c, hs + mosaic_entry(ppu, x), y, khi, klo);
        if (v) store(b + x, v, v & 0xFF00);
      }
    } else if (shadow < 0) {
      draw_run<BPP>(c, b, x0, x1, hs, y, khi, klo);
    } else if (!big) {
      draw_run<BPP, true>(c, b, x0, x1, hs, y, khi, klo, shadow);
    } else {
      for (int x = x0; x < x1; x++) {
        uint16_t v;
        if (x >= 0 && x < 256) {
          v = fetch_pixel<BPP>(c, hs + x, y, khi, klo);
        } else {
          // Margin columns: the tile from the world map, placed by the
          // world position rather than the live scroll.
          int wx = x + WsShadowWorldX(layer);
          int wy = (line - WsShadowScrollY(layer)) + WsShadowPresentWorldY(layer);
          v = fetch_pixel<BPP>(c, (hs + x) - ((hs + x) & 15) + (wx & 15), y - (y & 15) + (wy & 15), khi, klo,
                               shadow, x, hs);
        }
        if (v) store(b + x, v, v & 0xFF00);
      }
    }
  }
}

template <int BPP>
static void draw_layer(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi, uint16_t klo,
                       bool big, bool mosaic, unsigned ws = 0) {
  if (!layer_enabled(ppu, which, layer)) return;
  PpuWindows win;
  PpuSpanShifts sh;
  const bool wide = ws_layer_spans(ppu, &win, &sh, line, which, layer, ws);
  BgLayer c = bg_layer(ppu, layer, big);
  int y = ppu->regs.vofs[layer] + (mosaic ? ppu_mosaic_line(ppu, line) : line);
  int hs = ppu->regs.hofs[layer];
  uint16_t* b = buf + kPpuLineOrigin;
  if (wide) {
    draw_layer_wide<BPP>(ppu, b, win, sh, c, line, layer, y, khi, klo, big, mosaic, ws);
    return;
  }
  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    int x0 = win.edges[i], x1 = win.edges[i + 1];
    if (!mosaic) {
      draw_run<BPP>(c, b, x0, x1, hs, y, khi, klo);
    } else if (!big) {
      draw_mosaic_span<BPP>(ppu, c, b, x0, x1, hs, y, khi, klo);
    } else {
      for (int x = x0; x < x1; x++) {
        uint16_t v = fetch_pixel<BPP>(c, hs + mosaic_entry(ppu, x), y, khi, klo);
        if (v) store(b + x, v, v & 0xFF00);
      }
    }
  }
}

void PpuDrawBackground_2bpp(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi, uint16_t klo) {
  draw_layer<2>(ppu, buf, line, which, layer, khi, klo, false, false, kWsHudBg3);
}
void PpuDrawBackground_4bpp(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi, uint16_t klo) {
  draw_layer<4>(ppu, buf, line, which, layer, khi, klo, false, false, kWsAnchor | kWsEnhancer | kWsShadow);
}
void PpuDrawBackground_2bpp_mosaic(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo) {
  draw_layer<2>(ppu, buf, line, which, layer, khi, klo, false, true);
}
void PpuDrawBackground_4bpp_mosaic(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo) {
  draw_layer<4>(ppu, buf, line, which, layer, khi, klo, false, true, kWsEnhancer | kWsShadow);
}
void PpuDrawBackgroundBig(Ppu* ppu, uint16_t* buf, int line, int which, int layer, int bpp, uint16_t khi,
                          uint16_t klo, bool mosaic) {
  if (bpp == 2) draw_layer<2>(ppu, buf, line, which, layer, khi, klo, true, mosaic, kWsShadow);
  else draw_layer<4>(ppu, buf, line, which, layer, khi, klo, true, mosaic, kWsShadow);
}

static void draw_direct(Ppu* ppu, uint16_t* buf, int line, int which, int layer, int bpp, uint16_t khi,
                        uint16_t klo, bool mosaic) {
  if ((ppu->regs.bgmode >> (4 + layer)) & 1) PpuDrawBackgroundBig(ppu, buf, line, which, layer, bpp, khi, klo, mosaic);
  else if (bpp == 2 && mosaic) PpuDrawBackground_2bpp_mosaic(ppu, buf, line, which, layer, khi, klo);
  else if (bpp == 2) PpuDrawBackground_2bpp(ppu, buf, line, which, layer, khi, klo);
  else if (mosaic) PpuDrawBackground_4bpp_mosaic(ppu, buf, line, which, layer, khi, klo);
  else PpuDrawBackground_4bpp(ppu, buf, line, which, layer, khi, klo);
}

// Layer policies: a layer is drawn straight into the target unless a
// widescreen band fills its margins from its visible columns; then it is
// drawn into a scratch line and merged.
__attribute__((noinline)) static void draw_policy_wide(Ppu* ppu, uint16_t* buf, int line, int which, int layer,
                                                       int bpp, uint16_t khi, uint16_t klo, bool mosaic) {
  PpuWsChoice c = ppu_ws_choose(ppu, layer, line, bpp == 2);
  if (c.method == kPpuWsDirect) {
    draw_direct(ppu, buf, line, which, layer, bpp, khi, klo, mosaic);
    return;
  }
  if (!layer_enabled(ppu, which, layer)) return;
  uint16_t scratch[kPpuLineWidth];
  const int E = ppu->extra;
  const int lo = (kPpuLineOrigin - E) & ~3, hi = (528 + E + 3) & ~3;
  for (int i = lo; i < hi; i++) scratch[i] = 0x0500;
  draw_direct(ppu, scratch, line, which, layer, bpp, khi, klo, mosaic);
  ppu_ws_merge(ppu, c, layer, buf, scratch);
}

static inline void draw_policy(Ppu* ppu, uint16_t* buf, int line, int which, int layer, int bpp, uint16_t khi,
                               uint16_t klo, bool mosaic) {
  if (ppu->extra_left || ppu->extra_right) draw_policy_wide(ppu, buf, line, which, layer, bpp, khi, klo, mosaic);
  else draw_direct(ppu, buf, line, which, layer, bpp, khi, klo, mosaic);
}

void PpuDrawBackground_2bpp_policy(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo, bool mosaic) {
  draw_policy(ppu, buf, line, which, layer, 2, khi, klo, mosaic);
}
void PpuDrawBackground_4bpp_policy(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo, bool mosaic) {
  draw_policy(ppu, buf, line, which, layer, 4, khi, klo, mosaic);
}

// Mode 2 offset-per-tile: BG3's map holds a horizontal and a vertical
// scroll entry per tile column.
static void draw_opt(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi, uint16_t klo) {
  // Mode 2 layer capture (main screen), by the rules of the mode 1 capture.
  const bool capture = which == 0 && ppu->mode2_capture && line >= 1 && line <= 224 &&
                       (layer == 0 || layer == ppu->mode2_capture - 1);
  if (capture) ppu_capture_begin_line(ppu, line, layer);
  if (!layer_enabled(ppu, which, layer)) return;
  PpuWindows win;
  PpuSpanShifts sh;
  ws_layer_spans(ppu, &win, &sh, line, which, layer, kWsAnchor | kWsEnhancer);
  bool big = (ppu->regs.bgmode >> (4 + layer)) & 1;
  BgLayer c = bg_layer(ppu, layer, big);
  BgLayer o = bg_layer(ppu, 2, (ppu->regs.bgmode >> 6) & 1);
  int omask = o.shift == 4 ? 1023 : 511;
  int hrow = (ppu->regs.vofs[2] - 1) & omask;
  int vrow = (ppu->regs.vofs[2] + 7) & omask;
  uint16_t valid = layer == 0 ? 0x2000 : 0x4000;
  int own_h = ppu->regs.hofs[layer], own_v = ppu->regs.vofs[layer];
  int ohs = ppu->regs.hofs[2];
  uint16_t* b = buf + kPpuLineOrigin;
  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    int x = win.edges[i], x1 = win.edges[i + 1];
    while (x < x1) {
      int hs = own_h, vs = own_v;
      int w = x + sh.shift[i];
      if (w >= 8 - (own_h & 7)) {
        int ex = (w + ohs - 1) & omask;
        uint16_t eh = c.vram[map_addr(o, ex, hrow)];
        uint16_t ev = c.vram[map_addr(o, ex, vrow)];
        if (eh & valid) hs = (eh & 0xFFF8) | (own_h & 7);
        if (ev & valid) vs = ev + 1;
      }
      hs += sh.shift[i];
      int end = x + 8 - ((x + hs) & 7);
      if (end > x1) end = x1;
      draw_run<4>(c, b, x, end, hs, vs + line, khi, klo);
      if (capture) ppu_capture_run(ppu, line, layer, x, end, hs, vs);
      x = end;
    }
  }
}

void PpuDrawBackground_4bpp_opt(Ppu* ppu, int line, int which, int layer, uint16_t khi, uint16_t klo) {
  draw_opt(ppu, which ? ppu->sub_line : ppu->main_line, line, which, layer, khi, klo);
}

// A layer with an overlay capture on this row is drawn into its own
// scratch line, handed to the overlay writer and merged back, its
// rectangle cut out of the picture when the rectangle asks for it.
static uint16_t* overlay_target(Ppu* ppu, int line, int layer, uint16_t* buf) {
  if (!ppu_overlay_covers(ppu, layer, line)) return buf;
  std::memset(ppu->overlay_line[layer], 0, sizeof ppu->overlay_line[layer]);
  return ppu->overlay_line[layer];
}

static void overlay_finish(Ppu* ppu, int line, int which, int layer, uint16_t* buf, uint16_t* drawn) {
  if (drawn == buf) return;
  if (which == 0 && line != 0) PpuWriteOverlayRenderLine(ppu, layer, line);
  const PpuOverlayRect& r = ppu->overlay_rect[layer];
  const bool cut = r.option & 1;
  for (int x = -(int)ppu->extra_left; x < 256 + (int)ppu->extra_right; x++) {
    if (cut && x >= r.left && x < r.right) continue;
    uint16_t v = drawn[x + kPpuLineOrigin];
    if (v > buf[x + kPpuLineOrigin]) buf[x + kPpuLineOrigin] = v;
  }
}

// The layer set of modes 0-3 with overlay captures; kept apart so that the
// usual path stays as it is.
static void draw_backgrounds_overlaid(Ppu* ppu, int line, int which, uint16_t* buf, int mode) {
  if (sprites_wanted(ppu, which)) PpuDrawSprites(ppu, line, which, true);
  uint16_t* t;
  switch (mode) {
    case 0:
      for (int l = 0; l < 4; l++) {
        t = overlay_target(ppu, line, l, buf);
        PpuDrawBackground_2bpp_policy(ppu, t, line, which, l, (uint16_t)(kMode0Hi[l] + 32 * l),
                                      (uint16_t)(kMode0Lo[l] + 32 * l), mosaic_on(ppu, l));
        overlay_finish(ppu, line, which, l, buf, t);
      }
      break;
    case 1:
      if (which == 0 && ppu->mode2_capture) {
        PpuCaptureBackground_4bpp(ppu, line, which, 0);
        PpuCaptureBackground_4bpp(ppu, line, which, 1);
      }
      t = overlay_target(ppu, line, 0, buf);
      PpuDrawBackground_4bpp_policy(ppu, t, line, which, 0, 0xC000, 0x8000, mosaic_on(ppu, 0));
      overlay_finish(ppu, line, which, 0, buf, t);
      t = overlay_target(ppu, line, 1, buf);
      PpuDrawBackground_4bpp_policy(ppu, t, line, which, 1, 0xB100, 0x7100, mosaic_on(ppu, 1));
      overlay_finish(ppu, line, which, 1, buf, t);
      t = overlay_target(ppu, line, 2, buf);
      PpuDrawBackground_2bpp_policy(ppu, t, line, which, 2, (ppu->regs.bgmode & 8) ? 0xF200 : 0x3200, 0x1200,
                                    mosaic_on(ppu, 2));
      overlay_finish(ppu, line, which, 2, buf, t);
      break;
    case 2:
      for (int l = 0; l < 2; l++) {
        t = overlay_target(ppu, line, l, buf);
        draw_opt(ppu, t, line, which, l, kMode23Hi[l], kMode23Lo[l]);
        overlay_finish(ppu, line, which, l, buf, t);
      }
      break;
    default:
      t = overlay_target(ppu, line, 0, buf);
      draw_layer<8>(ppu, t, line, which, 0, kMode23Hi[0], kMode23Lo[0], (ppu->regs.bgmode >> 4) & 1, false);
      overlay_finish(ppu, line, which, 0, buf, t);
      t = overlay_target(ppu, line, 1, buf);
      if ((ppu->regs.bgmode >> 5) & 1) PpuDrawBackgroundBig(ppu, t, line, which, 1, 4, kMode23Hi[1], kMode23Lo[1], false);
      else PpuDrawBackground_4bpp(ppu, t, line, which, 1, kMode23Hi[1], kMode23Lo[1]);
      overlay_finish(ppu, line, which, 1, buf, t);
      break;
  }
}


void PpuDrawBackgrounds(Ppu* ppu, int line, int which) { ppu_draw_backgrounds(ppu, line, which, nullptr); }

void ppu_draw_backgrounds(Ppu* ppu, int line, int which, uint8_t* direct_pal) {
  uint16_t* buf = which ? ppu->sub_line : ppu->main_line;
  int mode = ppu->regs.bgmode & 7;
  if ((mode >= 4 && mode <= 6) || (mode == 3 && direct_pal)) {
    ppu_draw_backgrounds_456(ppu, line, which, direct_pal);
    return;
  }
  bool overlays = false;
  for (int l = 0; l < 4; l++) overlays |= ppu->overlay_pixels[l] != nullptr;
  if (overlays && mode < 4) {
    draw_backgrounds_overlaid(ppu, line, which, buf, mode);
    return;
  }
  if (mode == 7) {
    uint16_t* t = overlays ? overlay_target(ppu, line, 0, buf) : buf;
    ppu_draw_mode7(ppu, t, line, which);
    overlay_finish(ppu, line, which, 0, buf, t);
    if (sprites_wanted(ppu, which)) PpuDrawSprites(ppu, line, which, false);
    return;
  }
  if (sprites_wanted(ppu, which)) PpuDrawSprites(ppu, line, which, true);
  switch (mode) {
    case 0:
      for (int l = 0; l < 4; l++)
        PpuDrawBackground_2bpp_policy(ppu, buf, line, which, l, (uint16_t)(kMode0Hi[l] + 32 * l),
                                      (uint16_t)(kMode0Lo[l] + 32 * l), mosaic_on(ppu, l));
      break;
    case 1:
      if (which == 0 && ppu->mode2_capture) {
        PpuCaptureBackground_4bpp(ppu, line, which, 0);
        PpuCaptureBackground_4bpp(ppu, line, which, 1);
      }
      PpuDrawBackground_4bpp_policy(ppu, buf, line, which, 0, 0xC000, 0x8000, mosaic_on(ppu, 0));
      PpuDrawBackground_4bpp_policy(ppu, buf, line, which, 1, 0xB100, 0x7100, mosaic_on(ppu, 1));
      PpuDrawBackground_2bpp_policy(ppu, buf, line, which, 2, (ppu->regs.bgmode & 8) ? 0xF200 : 0x3200, 0x1200,
                                    mosaic_on(ppu, 2));
      break;
    case 2:
      PpuDrawBackground_4bpp_opt(ppu, line, which, 0, kMode23Hi[0], kMode23Lo[0]);
      PpuDrawBackground_4bpp_opt(ppu, line, which, 1, kMode23Hi[1], kMode23Lo[1]);
      break;
    case 3:
      draw_layer<8>(ppu, buf, line, which, 0, kMode23Hi[0], kMode23Lo[0], (ppu->regs.bgmode >> 4) & 1, false);
      if ((ppu->regs.bgmode >> 5) & 1) PpuDrawBackgroundBig(ppu, buf, line, which, 1, 4, kMode23Hi[1], kMode23Lo[1], false);
      else PpuDrawBackground_4bpp(ppu, buf, line, which, 1, kMode23Hi[1], kMode23Lo[1]);
      break;
  }
}
