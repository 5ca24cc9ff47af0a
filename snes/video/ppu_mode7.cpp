// Mode 7: BG1 as an affine-transformed 1024x1024 plane, sampled in 8.8
// fixed point; and the HD line entry for a bound high-resolution surface.
#include <climits>
#include <cmath>
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"

static inline int sext13(int v) { return (int)((int16_t)(v << 3)) >> 3; }
static inline int m7_clip(int a) { return (a & 0x2000) ? (a | ~0x3FF) : (a & 0x3FF); }

void ppu_draw_mode7(Ppu* ppu, uint16_t* buf, int line, int which) {
  uint8_t en = (which ? ppu->regs.ts : ppu->regs.tm) & g_snes_ppu_dbg_layer_mask;
  if (!(en & 1)) return;
  const PpuRegs& r = ppu->regs;
  const uint16_t* vram = ppu_vram_src(ppu);
  int a = r.m7matrix[0], b = r.m7matrix[1], c = r.m7matrix[2], d = r.m7matrix[3];
  int x0 = sext13(r.m7x), y0 = sext13(r.m7y);
  int h = m7_clip(sext13(r.m7hofs) - x0);
  int v = m7_clip(sext13(r.m7vofs) - y0);
  bool mosaic = r.mosaic & 1;
  int y = mosaic ? ppu_mosaic_line(ppu, line) : line;
  if (r.m7sel & 2) y = 255 - y;
  int32_t u0 = (x0 << 8) + ((a * h) & ~63) + ((b * v) & ~63) + ((b * y) & ~63);
  int32_t v0 = (y0 << 8) + ((c * h) & ~63) + ((d * v) & ~63) + ((d * y) & ~63);
  bool hflip = r.m7sel & 1;
  bool clip_outside = r.m7sel & 0x80;
  bool tile0_outside = r.m7sel & 0x40;
  int size = ppu_mosaic_size(ppu);

  PpuWindows win;
  if ((((which ? r.tsw : r.tmw)) & 1)) PpuWindows_CalcWithExtra(&win, ppu, 0, line, ppu->extra_left, ppu->extra_right);
  else PpuWindows_Clear(&win, ppu, 0, line);
  uint16_t* out = buf + kPpuLineOrigin;

  auto sample = [&](int32_t u, int32_t vv) -> int {
    int tile;
    if (clip_outside && ((uint32_t)u > 0x3FFFF || (uint32_t)vv > 0x3FFFF)) {
      if (!tile0_outside) return 0;
      tile = 0;
    } else {
      tile = vram[(((vv >> 11) & 0x7F) << 7) + ((u >> 11) & 0x7F)] & 0xFF;
    }
    return vram[(tile << 6) + (((vv >> 8) & 7) << 3) + ((u >> 8) & 7)] >> 8;
  };

  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    int xs = win.edges[i], xe = win.edges[i + 1];
    int32_t du = hflip ? -a : a, dv = hflip ? -c : c;
    int32_t u = u0 + a * (hflip ? 255 - xs : xs);
    int32_t vv = v0 + c * (hflip ? 255 - xs : xs);
    if (!mosaic) {
      for (int x = xs; x < xe; x++, u += du, vv += dv) {
        int col = sample(u, vv);
        if (col) out[x] = (uint16_t)(0x5000 + col);
      }
      continue;
    }
    int first = xs < 0 ? ppu->mosaic_lut[0] : xs > 255 ? ppu->mosaic_lut[255] : ppu->mosaic_lut[xs];
    int block_end = first + size;
    if (block_end <= xs) block_end = xs + size;
    int x = xs;
    while (x < xe) {
      int end = block_end < xe ? block_end : xe;
      int col = sample(u, vv);
      if (col)
        for (int k = x; k < end; k++) out[k] = (uint16_t)(0x5000 + col);
      u += du * (end - x);
      vv += dv * (end - x);
      x = end;
      block_end = x + size;
    }
  }
}

// ---- HD mode 7 ----

static const uint8_t kHdCwBitsMod[8] = {0, 255, 255, 0, 255, 0, 255, 0};

static bool hd_rect_covers(const Ppu* ppu, int row) {
  for (int i = 0; i < 5; i++) {
    const PpuOverlayRect& r = ppu->overlay_rect[i];
    if (r.left < r.right && row >= r.top && row < r.bottom) return true;
  }
  return false;
}

// Marks columns [-el, 256 + er) of the span list that are drawn (mask clear).
static void hd_mark(uint8_t* mask, const PpuWindows& w, int el, uint8_t bit, bool inside) {
  for (int i = 0; i < w.nr; i++) {
    if (((w.bits >> i) & 1) != (inside ? 1 : 0)) continue;
    for (int x = w.edges[i]; x < w.edges[i + 1]; x++) mask[x + el] |= bit;
  }
}

static void hd_layer_mask(Ppu* ppu, uint8_t* mask, int line, int which, int layer, uint8_t bit) {
  uint8_t en = (which ? ppu->regs.ts : ppu->regs.tm) & g_snes_ppu_dbg_layer_mask;
  if (!((en >> layer) & 1)) return;
  PpuWindows w;
  bool windowed = (((which ? ppu->regs.tsw : ppu->regs.tmw) >> layer) & 1);
  if (windowed) {
    PpuWindows_CalcWithExtra(&w, ppu, layer, line, ppu->extra_left, ppu->extra_right);
  } else if (layer == 4) {
    w.edges[0] = (int16_t)-ppu->extra_left;
    w.edges[1] = (int16_t)(256 + ppu->extra_right);
    w.nr = 1;
    w.bits = 0;
  } else {
    PpuWindows_Clear(&w, ppu, layer, line);
  }
  hd_mark(mask, w, ppu->extra_left, bit, false);
}

static inline int hd_wrap(double c, bool* outside) {
  *outside = c < 0.0 || c >= 1024.0;
  if (c >= -2147483648.0 && c < 2147483648.0) return (int)std::floor(c) & 1023;
  double m = std::fmod(std::floor(c), 1024.0);
  if (m < 0) m += 1024.0;
  return (int)m;
}

// One super-sampled colour of the plane at (u, v); 0 = transparent.
static int hd_texel(const Ppu* ppu, const uint16_t* vram, double u, double v) {
  bool ou, ov;
  int iu = hd_wrap(u, &ou), iv = hd_wrap(v, &ov);
  int tile;
  if ((ou || ov) && (ppu->regs.m7sel & 0x80)) {
    if (!(ppu->regs.m7sel & 0x40)) return 0;
    tile = 0;
  } else {
    tile = vram[((iv >> 3) << 7) + (iu >> 3)] & 0xFF;
  }
  return vram[(tile << 6) + ((iv & 7) << 3) + (iu & 7)] >> 8;
}

static inline uint16_t hd_pick(uint16_t bg, uint16_t obj, bool bg_vis, bool obj_vis) {
  if (obj_vis && obj > (bg_vis ? bg : (uint16_t)0x0500)) return obj;
  return bg_vis ? bg : (uint16_t)0x0500;
}

void PpuDrawMode7HdLine(Ppu* ppu, int line) {
  if (!ppu || !ppu->m7hd_pixels || line < 1 || (uint32_t)line > ppu->m7hd_height) return;
  const uint32_t s = ppu->m7hd_scale ? ppu->m7hd_scale : 1;
  const uint32_t w = ppu->m7hd_width;
  const uint32_t host_w = 256 + 2u * ppu->extra;
  uint8_t* rows = ppu->m7hd_pixels + (uint64_t)(line - 1) * s * ppu->m7hd_pitch;
  if (!ppu->render_buffer || host_w != w || ppu->render_pitch < (int32_t)(w * 4)) {
    for (uint32_t j = 0; j < s; j++) std::memset(rows + j * ppu->m7hd_pitch, 0, (size_t)w * s * 4);
    return;
  }
  const PpuRegs& r = ppu->regs;
  const uint32_t* host = reinterpret_cast<const uint32_t*>(ppu->render_buffer + (size_t)(line - 1) * ppu->render_pitch);
  const bool repeat = s == 1 || (r.bgmode & 7) != 7 || (r.inidisp & 0x80) || (r.setini & 0x49) || (r.cgwsel & 1) ||
                      ((r.mosaic & 1) && (r.mosaic >> 4)) || ppu->line_enhancer || (ppu->hud_split & 0x80) ||
                      hd_rect_covers(ppu, line - 1);
  if (repeat) {
    for (uint32_t j = 0; j < s; j++) {
      uint32_t* dst = reinterpret_cast<uint32_t*>(rows + j * ppu->m7hd_pitch);
      for (uint32_t x = 0; x < w; x++)
        for (uint32_t k = 0; k < s; k++) dst[x * s + k] = host[x];
    }
    return;
  }

  // Per-column visibility: bit 0/1 BG1 main/sub, bit 2/3 sprites main/sub,
  // bit 4 inside the colour window.
  const int el = ppu->extra_left, er = ppu->extra_right, E = ppu->extra;
  uint8_t mask[kPpuLineWidth];
  std::memset(mask, 0, sizeof mask);
  hd_layer_mask(ppu, mask, line, 0, 0, 1);
  hd_layer_mask(ppu, mask, line, 1, 0, 2);
  hd_layer_mask(ppu, mask, line, 0, 4, 4);
  hd_layer_mask(ppu, mask, line, 1, 4, 8);
  PpuWindows cw;
  PpuWindows_CalcWithExtra(&cw, ppu, 5, line, el, er);
  hd_mark(mask, cw, el, 16, true);

  const int clip = r.cgwsel >> 6, prevent = (r.cgwsel >> 4) & 3;
  const bool sub_drawn = (r.cgwsel & 0x30) != 0x30 && (r.cgwsel & 2) && (r.cgadsub & 0x3F) && r.ts;
  const bool any_math = (r.cgadsub & 0x3F) && (r.fixed_color != 0 || (r.cgadsub & 0x40) || sub_drawn);
  const uint8_t* lut = ppu->brightness_lut;
  const bool half = r.cgadsub & 0x40, subtract = r.cgadsub & 0x80, add_sub = r.cgwsel & 2;

  const uint16_t* vram = ppu_vram_src(ppu);
  const double a = r.m7matrix[0], b = r.m7matrix[1], c = r.m7matrix[2], d = r.m7matrix[3];
  const int x0 = sext13(r.m7x), y0 = sext13(r.m7y);
  const int h = m7_clip(sext13(r.m7hofs) - x0), v = m7_clip(sext13(r.m7vofs) - y0);
  const bool hflip = r.m7sel & 1, vflip = r.m7sel & 2;
  const int y = vflip ? 255 - line : line;
  double u0 = x0 + (h * a + (v + y) * b) / 256.0;
  double v0 = y0 + (h * c + (v + y) * d) / 256.0;
  double du = a / 256.0, dv = c / 256.0;
  if (hflip) {
    u0 += 255 * du;
    v0 += 255 * dv;
    du = -du;
    dv = -dv;
  }
  const double ju = (vflip ? -b : b) / 256.0 / s, jv = (vflip ? -d : d) / 256.0 / s;
  const uint16_t* objl = ppu->obj_line + kPpuLineOrigin;

  // Corner coordinates decide between integer texel arithmetic and the
  // floating-point remainder for planes far outside the 32-bit range.
  bool narrow = true;
  const int corner_x[2] = {-el, 256 + er};
  const uint32_t corner_j[2] = {0u, s - 1};
  for (int cx : corner_x)
    for (uint32_t jj : corner_j) {
      double cu = u0 + cx * du + jj * ju, cv = v0 + cx * dv + jj * jv;
      if (!(cu > -2.0e9 && cu < 2.0e9 && cv > -2.0e9 && cv < 2.0e9)) narrow = false;
    }
  const bool clip_outside = r.m7sel & 0x80, tile0_outside = r.m7sel & 0x40;
  auto texel_int = [&](int iu, int iv) -> int {
    int tile;
    if (((unsigned)iu >= 1024 || (unsigned)iv >= 1024) && clip_outside) {
      if (!tile0_outside) return 0;
      tile = 0;
    } else {
      tile = vram[(((iv >> 3) & 127) << 7) + ((iu >> 3) & 127)] & 0xFF;
    }
    return vram[(tile << 6) + ((iv & 7) << 3) + (iu & 7)] >> 8;
  };

  for (uint32_t j = 0; j < s; j++) {
    uint32_t* dst = reinterpret_cast<uint32_t*>(rows + j * ppu->m7hd_pitch);
    std::memset(dst, 0, (size_t)w * s * 4);
    int64_t last_u = INT64_MIN, last_v = INT64_MIN;
    int last_col = 0;
    for (int x = -el; x < 256 + er; x++) {
      const uint8_t m = mask[x + el];
      const bool inside = (m >> 4) & 1;
      const bool keep = ((((inside ? 1 : 0) & kHdCwBitsMod[clip]) ^ kHdCwBitsMod[4 + clip]) & 1);
      const bool allow = ((((inside ? 1 : 0) & kHdCwBitsMod[prevent]) ^ kHdCwBitsMod[4 + prevent]) & 1) && any_math;
      const int cmask = keep ? 31 : 0;
      const uint16_t obj = objl[x];
      // Column state is fixed; only the BG1 colour varies between sub-samples.
      auto compose = [&](int col) -> uint32_t {
        const uint16_t bg = col ? (uint16_t)(0x5000 + col) : (uint16_t)0x0500;
        const uint16_t mp = hd_pick(bg, obj, m & 1, m & 4);
        const uint16_t cm = ppu->cgram[mp & 0xFF];
        int cr = cm & cmask, cg = (cm >> 5) & cmask, cb = (cm >> 10) & cmask;
        const uint8_t* t = lut;
        if (allow && ((r.cgadsub >> ((mp >> 8) & 0xF)) & 1)) {
          uint16_t sc = r.fixed_color;
          t = half && !add_sub ? lut + 63 : lut;
          if (add_sub) {
            uint16_t sp = hd_pick(bg, obj, m & 2, m & 8);
            if (sub_drawn && (sp & 0xFF)) {
              sc = ppu->cgram[sp & 0xFF];
              t = half ? lut + 63 : lut;
            }
          }
          int sr = sc & 31, sg = (sc >> 5) & 31, sb = (sc >> 10) & 31;
          if (subtract) {
            cr = cr > sr ? cr - sr : 0;
            cg = cg > sg ? cg - sg : 0;
            cb = cb > sb ? cb - sb : 0;
          } else {
            cr += sr;
            cg += sg;
            cb += sb;
          }
        }
        return (uint32_t)t[cr] << 16 | (uint32_t)t[cg] << 8 | t[cb];
      };
      int out_col = -1;
      uint32_t out_px = 0;
      uint32_t* o = dst + (uint32_t)(x + E) * s;
      for (uint32_t k = 0; k < s; k++) {
        double fx = x + (double)k / s;
        double u = u0 + fx * du + j * ju, vv = v0 + fx * dv + j * jv;
        int64_t fu, fv;
        if (narrow) {
          // Truncation corrected towards minus infinity (no libm call).
          fu = (int64_t)u;
          fu -= (double)fu > u;
          fv = (int64_t)vv;
          fv -= (double)fv > vv;
        } else {
          fu = (int64_t)std::floor(u > 4e18 ? 4e18 : u < -4e18 ? -4e18 : u);
          fv = (int64_t)std::floor(vv > 4e18 ? 4e18 : vv < -4e18 ? -4e18 : vv);
        }
        int col;
        if (fu == last_u && fv == last_v) {
          col = last_col;
        } else {
          col = narrow ? texel_int((int)fu, (int)fv) : hd_texel(ppu, vram, u, vv);
          last_u = fu;
          last_v = fv;
          last_col = col;
        }
        if (col != out_col) {
          out_col = col;
          out_px = compose(col);
        }
        o[k] = out_px;
      }
    }
  }
}
