// Overlay line writer (captured layers as 32-bit pixels in the host's
// overlay surfaces) and the layer capture planes of modes 1 and 2.
#include <cstring>

#include "snes/video/ppu_internal.h"
#include "snes/video/widescreen_internal.h"

bool ppu_overlay_covers(const Ppu* ppu, int i, int line) {
  if (i < 0 || i > 4 || !ppu->overlay_pixels[i] || !ppu->overlay_pitch[i]) return false;
  const PpuOverlayRect& r = ppu->overlay_rect[i];
  return r.left < r.right && line - 1 >= r.top && line - 1 < r.bottom;
}

void PpuWriteOverlayRenderLine(Ppu* ppu, int layer, int line) {
  if (!ppu || line < 1 || line > 240 || !ppu_overlay_covers(ppu, layer, line)) return;
  const PpuOverlayRect& r = ppu->overlay_rect[layer];
  const int width = (int)(ppu->overlay_pitch[layer] / 4);
  int m = (width - 256) / 2;
  if (m < 0) m = 0;
  int x0 = r.left > -m ? r.left : -m;
  int x1 = r.right < width - m ? r.right : width - m;
  if (x0 >= x1 || x0 < -272 || x1 > 528) return;
  uint32_t* row = reinterpret_cast<uint32_t*>(ppu->overlay_pixels[layer] + (size_t)(line - 1) * ppu->overlay_pitch[layer]);
  const uint8_t* t = ppu->brightness_lut;
  const uint16_t* src = ppu->overlay_line[layer] + kPpuLineOrigin;
  for (int x = x0; x < x1; x++) {
    int idx = src[x] & 0xFF;
    uint32_t out = 0;
    if (idx) {
      uint16_t c = ppu->cgram[idx];
      out = 0xFF000000u | (uint32_t)t[c & 31] << 16 | (uint32_t)t[(c >> 5) & 31] << 8 | t[(c >> 10) & 31];
    }
    row[x + m] = out;
  }
}

void ppu_capture_begin_line(Ppu* ppu, int line, int layer) {
  if (line < 1 || line > 224 || !ppu->mode2_capture) return;
  if (layer == ppu->mode2_capture - 1) std::memset(ppu->capture_index + (size_t)(line - 1) * 256, 0, 256);
  if (layer == 0) std::memset(ppu->capture_palette + (size_t)(line - 1) * 256, 0, 256);
}

void ppu_capture_run(Ppu* ppu, int line, int layer, int x0, int x1, int hs, int vs) {
  if (line < 1 || line > 224 || !ppu->mode2_capture) return;
  const bool index_plane = layer == ppu->mode2_capture - 1;
  const bool palette_plane = layer == 0;
  if (!index_plane && !palette_plane) return;
  if (x0 < 0) x0 = 0;
  if (x1 > 256) x1 = 256;
  const uint16_t* vram = ppu_vram_src(ppu);
  const bool big = (ppu->regs.bgmode >> (4 + layer)) & 1;
  const int shift = big ? 4 : 3, mask = big ? 1023 : 511;
  const uint8_t sc = ppu->regs.bgsc[layer];
  const uint32_t map_base = (uint32_t)(sc & 0xFC) << 8;
  const uint8_t nba = layer < 2 ? ppu->regs.bg12nba : ppu->regs.bg34nba;
  const uint32_t chr = (uint32_t)((nba >> ((layer & 1) * 4)) & 0xF) << 12;
  uint8_t* irow = ppu->capture_index + (size_t)(line - 1) * 256;
  uint8_t* prow = ppu->capture_palette + (size_t)(line - 1) * 256;
  const int y = (line + vs) & mask;
  for (int x = x0; x < x1; x++) {
    int sx = (x + hs) & mask;
    uint32_t ma = map_base + (uint32_t)(((y >> shift) & 31) * 32 + ((sx >> shift) & 31));
    if (((sx >> (shift + 5)) & 1) && (sc & 1)) ma += 1024;
    if (((y >> (shift + 5)) & 1) && (sc & 2)) ma += (sc & 1) ? 2048 : 1024;
    uint16_t e = vram[ma & 0x7FFF];
    int tile = e & 0x3FF, r, c;
    if (big) {
      int rr = (e & 0x8000) ? 15 - (y & 15) : (y & 15);
      int cc = (e & 0x4000) ? 15 - (sx & 15) : (sx & 15);
      tile = (tile + (cc >> 3) + (rr >> 3) * 16) & 0x3FF;
      r = rr & 7;
      c = cc & 7;
    } else {
      r = (e & 0x8000) ? 7 - (y & 7) : (y & 7);
      c = (e & 0x4000) ? 7 - (sx & 7) : (sx & 7);
    }
    uint32_t a = chr + (uint32_t)(tile * 16 + r);
    uint16_t p01 = vram[a & 0x7FFF], p23 = vram[(a + 8) & 0x7FFF];
    int bit = 7 - c;
    int color = ((p01 >> bit) & 1) | ((p01 >> (bit + 8)) & 1) << 1 | ((p23 >> bit) & 1) << 2 |
                ((p23 >> (bit + 8)) & 1) << 3;
    int pal = ((e >> 10) & 7) * 16;
    if (index_plane && color) irow[x] = (uint8_t)(pal + color);
    if (palette_plane) prow[x] = (uint8_t)pal;
  }
}

void PpuCaptureBackground_4bpp(Ppu* ppu, int line, int which, int layer) {
  if (!ppu || which != 0 || line < 1 || line > 224 || !ppu->mode2_capture || layer < 0 || layer > 1) return;
  ppu_capture_begin_line(ppu, line, layer);
  if (!(((ppu->regs.tm & g_snes_ppu_dbg_layer_mask) >> layer) & 1)) return;
  PpuWindows win;
  if ((ppu->regs.tmw >> layer) & 1) PpuWindows_CalcWithExtra(&win, ppu, layer, line, ppu->extra_left, ppu->extra_right);
  else PpuWindows_Clear(&win, ppu, layer, line);
  for (int i = 0; i < win.nr; i++)
    if (!((win.bits >> i) & 1))
      ppu_capture_run(ppu, line, layer, win.edges[i], win.edges[i + 1], ppu->regs.hofs[layer], ppu->regs.vofs[layer]);
}
