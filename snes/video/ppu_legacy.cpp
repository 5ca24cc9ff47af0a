// Reference renderer: each pixel asks which layer is in front on the main
// and the sub screen and mixes them. Slow; the comparison for the span
// renderer and the path for the lines that one does not draw.
#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"

namespace {

struct Entry { uint8_t layer, prio; };

// Front-to-back layer order per mode index (8: mode 1 with BG3 priority,
// 9: mode 7 with EXTBG).
const Entry kOrder[10][12] = {
    {{4, 3}, {0, 1}, {1, 1}, {4, 2}, {0, 0}, {1, 0}, {4, 1}, {2, 1}, {3, 1}, {4, 0}, {2, 0}, {3, 0}},
    {{4, 3}, {0, 1}, {1, 1}, {4, 2}, {0, 0}, {1, 0}, {4, 1}, {2, 1}, {4, 0}, {2, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}},
    {{4, 3}, {0, 1}, {4, 2}, {4, 1}, {0, 0}, {4, 0}},
    {{4, 3}, {4, 2}, {4, 1}, {0, 0}, {4, 0}},
    {{2, 1}, {4, 3}, {0, 1}, {1, 1}, {4, 2}, {0, 0}, {1, 0}, {4, 1}, {4, 0}, {2, 0}},
    {{4, 3}, {4, 2}, {1, 1}, {4, 1}, {0, 0}, {4, 0}, {1, 0}},
};
const uint8_t kOrderCount[10] = {12, 10, 8, 8, 8, 8, 6, 5, 10, 7};

// Bits per pixel of BG1-BG4 (5: no layer, 7: EXTBG layer).
const uint8_t kBpp[10][4] = {
    {2, 2, 2, 2}, {4, 4, 2, 5}, {4, 4, 5, 5}, {8, 4, 5, 5}, {8, 2, 5, 5},
    {4, 2, 5, 5}, {4, 5, 5, 5}, {8, 5, 5, 5}, {4, 4, 2, 5}, {8, 7, 5, 5},
};

struct Pixel {
  int layer;  // 0-3 BG, 4 sprite, 5 backdrop, 6 sprite without colour math
  int r, g, b;
};

struct LineCtx {
  Ppu* ppu;
  int line;
  int mode;   // BGMODE mode
  int index;  // mode index
};

}  // namespace

static inline int sext13(int v) { return (int)((int16_t)(v << 3)) >> 3; }
static inline int sext10(int v) { return ((v & 0x3FF) ^ 0x200) - 0x200; }

int ppu_window_contains(Ppu* ppu, int layer, int x) {
  uint32_t sel_all = ppu->regs.w12sel | ppu->regs.w34sel << 8 | ppu->regs.wobjsel << 16;
  int sel = (sel_all >> (layer * 4)) & 0xF;
  bool en1 = sel & 2, en2 = sel & 8;
  if (!en1 && !en2) return 0;
  bool t1 = (x >= ppu->regs.wh[0] && x <= ppu->regs.wh[1]) != ((sel & 1) != 0);
  bool t2 = (x >= ppu->regs.wh[2] && x <= ppu->regs.wh[3]) != ((sel & 4) != 0);
  if (!en2) return t1;
  if (!en1) return t2;
  int logic = layer < 4 ? (ppu->regs.wbglog >> (layer * 2)) & 3 : (ppu->regs.wobjlog >> ((layer - 4) * 2)) & 3;
  switch (logic) {
    case 0: return t1 || t2;
    case 1: return t1 && t2;
    case 2: return t1 != t2;
    default: return t1 == t2;
  }
}

// Tilemap word of a layer at plane position (x, y), with tile sizes w and h
// given as shifts.
static uint16_t map_word(const Ppu* ppu, int layer, int x, int y, int tbw, int tbh) {
  uint8_t sc = ppu->regs.bgsc[layer];
  uint32_t a = (uint32_t)(sc & 0xFC) << 8;
  a += (uint32_t)(((y >> tbh) & 31) * 32 + ((x >> tbw) & 31));
  if (((x >> (tbw + 5)) & 1) && (sc & 1)) a += 1024;
  if (((y >> (tbh + 5)) & 1) && (sc & 2)) a += (sc & 1) ? 2048 : 1024;
  return ppu_vram_src(ppu)[a & 0x7FFF];
}

uint16_t ppu_read_offset(Ppu* ppu, int column, int row) {
  int x = (ppu->regs.hofs[2] + column * 8) & 0x3FF;
  int y = (ppu->regs.vofs[2] + row * 8) & 0x3FF;
  int tb = (ppu->regs.bgmode & 0x40) ? 4 : 3;
  return map_word(ppu, 2, x, y, tb, tb);
}

static bool mosaic_for(const Ppu* ppu, int layer) {
  return ((ppu->regs.mosaic >> layer) & 1) && ppu->regs.mosaic >= 16;
}

// Widescreen anchor bands remap a background pixel's X; false = transparent.
static bool anchor_remap(const Ppu* ppu, int layer, int line, int* x) {
  if (!ppu->extra_left && !ppu->extra_right) return true;
  for (int s = 0; s < 2; s++) {
    const PpuAnchorBand& a = ppu->ws_anchor[layer][s];
    if (!(a.first < a.end && line >= a.first && line < a.end)) continue;
    if (!(a.left && a.left < a.right)) return true;
    int m = a.left, n = a.right, el = ppu->extra_left, er = ppu->extra_right;
    if (*x < m - el) *x += el;
    else if (*x < m) return false;
    else if (*x < n) {
    } else if (*x < n + er) return false;
    else *x -= er;
    return true;
  }
  return true;
}

// Background pixel of modes 0-6: CGRAM index (0 = none) and the tile's palette.
static int bg_pixel(const LineCtx& lc, int layer, int prio, int screen_x, int screen, int* palette) {
  Ppu* ppu = lc.ppu;
  const PpuRegs& r = ppu->regs;
  int bpp = kBpp[lc.index][layer];
  int X = screen_x;
  if (!anchor_remap(ppu, layer, lc.line, &X)) return 0;
  int line = lc.line;
  int y = line;
  bool mos = mosaic_for(ppu, layer);
  if (mos) {
    int size = ppu_mosaic_size(ppu);
    X -= ((X % size) + size) % size;
    y = line - (line - ppu->mosaic_start_line) % size;
  }
  int line_m = y;
  int xs = X;  // after mosaic, before scroll
  X += r.hofs[layer];
  bool hires = lc.mode == 5 || lc.mode == 6;
  if (hires) {
    X = X * 2 + ((screen == 0 && !mos) ? 1 : 0);
    if (r.setini & 1) y = y * 2 + ((ppu->even_frame == 0 && !mos) ? 1 : 0);
  }
  y += r.vofs[layer];
  if (lc.mode == 2 || lc.mode == 4 || lc.mode == 6) {
    int tb = lc.mode == 6 ? 4 : 3;
    int start = hires ? r.hofs[layer] * 2 : r.hofs[layer];
    int xsc = hires ? xs * 2 : xs;
    int c = ((start + xsc) >> tb) - (start >> tb);
    if (c > 0) {
      uint16_t valid = layer == 0 ? 0x2000 : 0x4000;
      uint16_t w0 = ppu_read_offset(ppu, c - 1, 0);
      int hword = -1, vword = -1;
      if (lc.mode == 4) {
        if (w0 & 0x8000) vword = w0;
        else hword = w0;
      } else {
        hword = w0;
        vword = ppu_read_offset(ppu, c - 1, 1);
      }
      if (hword >= 0 && (hword & valid)) {
        if (lc.mode == 6) X = (c * 8 + (hword & 0x3F8)) * 2 + (X & 15);
        else X = c * 8 + (hword & 0x3F8) + (X & 7);
      }
      if (vword >= 0 && (vword & valid)) y = (vword + line_m) & 0x3FF;
    }
  }
  int x = X & 0x3FF;
  y &= 0x3FF;
  bool big = (r.bgmode >> (4 + layer)) & 1;
  int tbw = (big || hires) ? 4 : 3;
  int tbh = big ? 4 : 3;
  uint16_t w = map_word(ppu, layer, x, y, tbw, tbh);
  if (((w >> 13) & 1) != prio) return 0;
  int tile = w & 0x3FF;
  bool hf = w & 0x4000, vf = w & 0x8000;
  if (tbw == 4) {
    int xx = x & 15;
    if (hf) xx = 15 - xx;
    if (xx >= 8) tile += 1;
  }
  int row;
  if (tbh == 4) {
    int yy = y & 15;
    if (vf) yy = 15 - yy;
    if (yy >= 8) tile += 16;
    row = yy & 7;
  } else {
    row = vf ? 7 - (y & 7) : (y & 7);
  }
  tile &= 0x3FF;  // the halves of a 16-pixel tile wrap within the 1,024 tile numbers
  uint8_t nba = layer < 2 ? r.bg12nba : r.bg34nba;
  uint32_t base = (uint32_t)((nba >> ((layer & 1) * 4)) & 0xF) * 4096 + (uint32_t)(tile * bpp * 4 + row);
  int bit = hf ? (x & 7) : 7 - (x & 7);
  const uint16_t* vram = ppu_vram_src(ppu);
  int color = 0;
  for (int p = 0; p < bpp / 2; p++) {
    uint16_t pw = vram[(base + 8 * p) & 0x7FFF];
    color |= (((pw >> bit) & 1) | (((pw >> (bit + 8)) & 1) << 1)) << (2 * p);
  }
  if (!color) return 0;
  *palette = (w >> 10) & 7;
  int value = color + (bpp == 8 ? 0 : *palette * (1 << bpp));
  if (lc.mode == 0) value += layer * 32;
  return value;
}

static void m7_line_start(Ppu* ppu, int line) {
  const PpuRegs& r = ppu->regs;
  int dx = sext10(sext13(r.m7hofs) - sext13(r.m7x));
  int dy = sext10(sext13(r.m7vofs) - sext13(r.m7y));
  int y = line;
  if (mosaic_for(ppu, 0)) y = line - (line - ppu->mosaic_start_line) % ppu_mosaic_size(ppu);
  if (r.m7sel & 2) y ^= 0xFF;
  int a = r.m7matrix[0], b = r.m7matrix[1], c = r.m7matrix[2], d = r.m7matrix[3];
  ppu->m7_start_x = ((a * dx) & ~63) + ((b * y) & ~63) + ((b * dy) & ~63) + sext13(r.m7x) * 256;
  ppu->m7_start_y = ((c * dx) & ~63) + ((d * y) & ~63) + ((d * dy) & ~63) + sext13(r.m7y) * 256;
}

// Mode 7 pixel: the 8-bit colour, 0 = transparent.
static int m7_pixel(const Ppu* ppu, int screen_x) {
  const PpuRegs& r = ppu->regs;
  int x = screen_x;
  if (mosaic_for(ppu, 0)) {
    int size = ppu_mosaic_size(ppu);
    x -= ((x % size) + size) % size;
  }
  if (r.m7sel & 1) x = 255 - x;
  int32_t xp = ppu->m7_start_x + r.m7matrix[0] * x;
  int32_t yp = ppu->m7_start_y + r.m7matrix[2] * x;
  const uint16_t* vram = ppu_vram_src(ppu);
  int tile;
  int tx = xp >> 8, ty = yp >> 8;
  if ((tx < 0 || tx > 1023 || ty < 0 || ty > 1023) && (r.m7sel & 0x80)) {
    if (!(r.m7sel & 0x40)) return 0;
    tile = 0;
  } else {
    tile = vram[(((yp >> 11) & 127) * 128 + ((xp >> 11) & 127)) & 0x7FFF] & 0xFF;
  }
  return vram[(tile * 64 + ((yp >> 8) & 7) * 8 + ((xp >> 8) & 7)) & 0x7FFF] >> 8;
}

static Pixel resolve(const LineCtx& lc, int x, int screen) {
  Ppu* ppu = lc.ppu;
  const PpuRegs& r = ppu->regs;
  uint8_t en = (screen ? r.ts : r.tm) & g_snes_ppu_dbg_layer_mask;
  uint8_t wen = screen ? r.tsw : r.tmw;
  int n = kOrderCount[lc.index];
  for (int i = 0; i < n; i++) {
    const Entry& e = kOrder[lc.index][i];
    if (!((en >> e.layer) & 1)) continue;
    if (((wen >> e.layer) & 1) && ppu_window_contains(ppu, e.layer, x)) continue;
    int idx = x + kPpuLineOrigin;
    if (e.layer == 4) {
      uint16_t o = ppu->obj_line[idx];
      if ((o >> 12) != e.prio * 4 + 2) continue;
      int pix = o & 0xFF;
      if (!pix) continue;
      uint16_t c = ppu->cgram[pix];
      if (ppu->extra_obj_count && (ppu->extra_color_line[idx] & 0x8000)) c = ppu->extra_color_line[idx] & 0x7FFF;
      return Pixel{pix < 192 ? 6 : 4, c & 31, (c >> 5) & 31, (c >> 10) & 31};
    }
    int pix, palette = 0;
    bool bpp8 = kBpp[lc.index][e.layer] == 8;
    if (lc.mode == 7) {
      int v = m7_pixel(ppu, x);
      if (e.layer == 0) {
        pix = v;
      } else {  // EXTBG
        if (((v >> 7) & 1) != e.prio) continue;
        pix = v & 0x7F;
      }
    } else {
      pix = bg_pixel(lc, e.layer, e.prio, x, screen, &palette);
    }
    if (!pix) continue;
    if ((r.cgwsel & 1) && bpp8 && (lc.mode == 3 || lc.mode == 4)) {
      int rr = (pix & 7) << 2 | (palette & 1) << 1;
      int gg = ((pix >> 3) & 7) << 2 | ((palette >> 1) & 1) << 1;
      int bb = ((pix >> 6) & 3) << 3 | ((palette >> 2) & 1) << 2;
      return Pixel{e.layer, rr, gg, bb};
    }
    uint16_t c = ppu->cgram[pix & 0xFF];
    return Pixel{e.layer, c & 31, (c >> 5) & 31, (c >> 10) & 31};
  }
  uint16_t c = ppu->cgram[0];
  return Pixel{5, c & 31, (c >> 5) & 31, (c >> 10) & 31};
}

static inline int clamp31(int v) { return v < 0 ? 0 : v > 31 ? 31 : v; }

void ppu_draw_whole_line_legacy(Ppu* ppu, int line) {
  if (!ppu || !ppu->render_buffer || line < 1 || line > 224) return;
  const PpuRegs& r = ppu->regs;
  uint32_t* row = reinterpret_cast<uint32_t*>(ppu->render_buffer + (size_t)(line - 1) * ppu->render_pitch);
  const int el = ppu->extra_left, er = ppu->extra_right, E = ppu->extra;
  LineCtx lc{ppu, line, r.bgmode & 7, r.bgmode & 7};
  if (lc.mode == 1 && (r.bgmode & 8)) lc.index = 8;
  if (lc.mode == 7 && (r.setini & 0x40)) lc.index = 9;
  if (lc.mode == 7) m7_line_start(ppu, line);
  int brightness = r.inidisp & 15;
  int clip = r.cgwsel >> 6, prevent = (r.cgwsel >> 4) & 3;
  for (int x = -el; x < 256 + er; x++) {
    uint32_t* out = row + x + E;
    if (r.inidisp & 0x80) {
      *out = 0;
      continue;
    }
    Pixel m = resolve(lc, x, 0);
    int w = ppu_window_contains(ppu, 5, x);
    bool black = clip == 3 || (clip == 1 && !w) || (clip == 2 && w);
    if (black) m.r = m.g = m.b = 0;
    bool math = m.layer <= 5 && ((r.cgadsub >> m.layer) & 1) &&
                (prevent == 0 || (prevent == 1 && w) || (prevent == 2 && !w));
    int cr = m.r, cg = m.g, cb = m.b;
    if (math) {
      int sr, sg, sb;
      bool half = r.cgadsub & 0x40;
      uint16_t f = r.fixed_color;
      if (r.cgwsel & 2) {
        Pixel s = resolve(lc, x, 1);
        if (s.layer == 5) {
          sr = f & 31, sg = (f >> 5) & 31, sb = (f >> 10) & 31;
          half = false;
        } else {
          sr = s.r, sg = s.g, sb = s.b;
        }
      } else {
        sr = f & 31, sg = (f >> 5) & 31, sb = (f >> 10) & 31;
      }
      if (r.cgadsub & 0x80) cr -= sr, cg -= sg, cb -= sb;
      else cr += sr, cg += sg, cb += sb;
      if (half) cr >>= 1, cg >>= 1, cb >>= 1;
      cr = clamp31(cr), cg = clamp31(cg), cb = clamp31(cb);
    }
    auto lvl = [&](int c) { return (uint32_t)(((c << 3) | (c >> 2)) * brightness / 15); };
    *out = lvl(cr) << 16 | lvl(cg) << 8 | lvl(cb);
  }
}
