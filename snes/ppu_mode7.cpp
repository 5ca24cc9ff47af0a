// Mode 7: BG1 as an affine-transformed 1024x1024 plane, sampled in 8.8
// fixed point; and the HD line entry for a bound high-resolution surface.
#include <cstring>

#include "snes/ppu.h"
#include "snes/ppu_internal.h"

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
  int y = mosaic ? ppu->mosaic_lut[line & 255] : line;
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

// HD mode 7: the super-sampled path comes with the widescreen extras; until
// then a bound surface receives the already output row, repeated to scale.
void PpuDrawMode7HdLine(Ppu* ppu, int line) {
  if (!ppu || !ppu->m7hd_pixels || line < 1 || (uint32_t)line > ppu->m7hd_height) return;
  uint32_t s = ppu->m7hd_scale ? ppu->m7hd_scale : 1;
  uint32_t w = ppu->m7hd_width;
  uint32_t host_w = 256 + 2u * ppu->extra;
  uint8_t* rows = ppu->m7hd_pixels + (uint64_t)(line - 1) * s * ppu->m7hd_pitch;
  bool usable = ppu->render_buffer && host_w == w && ppu->render_pitch >= (int32_t)(w * 4);
  for (uint32_t j = 0; j < s; j++) {
    uint32_t* dst = reinterpret_cast<uint32_t*>(rows + j * ppu->m7hd_pitch);
    if (!usable) {
      std::memset(dst, 0, (size_t)w * s * 4);
      continue;
    }
    const uint32_t* src = reinterpret_cast<const uint32_t*>(ppu->render_buffer + (size_t)(line - 1) * ppu->render_pitch);
    for (uint32_t x = 0; x < w; x++)
      for (uint32_t k = 0; k < s; k++) dst[x * s + k] = src[x];
  }
}
