// Background layers of modes 4, 5 and 6 for the fast path: mode 4's BG1 at
// 8 bits and BG2 at 2 bits with one offset word per tile column (and mode 3,
// BG1 at 8 bits and BG2 at 4, on lines with direct colour); the hi-res
// modes 5 and 6 with 16-pixel-wide tiles, of which the main screen shows the
// odd and the sub screen the even half pixels; mode 6 with a horizontal and
// a vertical offset word per column. Every column is sampled where the
// reference renderer samples it: the offsets are looked up once per tile
// column, the tile rows fetched once per run. Extra columns follow the
// reference renderer too: windows at their written positions, nothing
// widened by the widescreen settings.
#include "snes/video/ppu_bg_run.h"

namespace {

// Depth keys of BG1 and BG2: between the sprite priorities as in modes 2-3.
const uint16_t kKeyHi[2] = {0xC000, 0x9100};
const uint16_t kKeyLo[2] = {0x4000, 0x1100};

// Tile columns from the scrolled start that a line can reach.
constexpr int kColumns = (7 + 256 + kPpuMaxExtra) >> 3;

// One layer on one line and screen.
struct Layer456 {
  BgLayer c;       // c.shift is the tile height (3 or 4)
  int wshift;      // tile width: 4 in hi-res or with 16x16 tiles
  bool hires, mosaic, opt;
  int odd;         // the half pixel of a column this screen shows (hi-res)
  int hofs;
  int y;           // plane row with the layer's own scroll
  // Scroll and plane row per tile column from the scrolled start (entry 0:
  // the layer's own; the first column and those left of it never take
  // offsets); up to 66 columns with the widest extra columns.
  int columns;  // the last column of the line
  int hs_of[kColumns + 1];
  int y_of[kColumns + 1];
};

// BG3's offset words for the tile columns in rows 0 and 1, read as the
// reference renderer reads them (ppu_read_offset), once per line and screen.
struct OptWords {
  uint16_t w[2][kColumns];
};

void read_offsets(const Ppu* ppu, int rows, int columns, OptWords* o) {
  const PpuRegs& r = ppu->regs;
  const BgLayer b3 = bg_layer(ppu, 2, (r.bgmode >> 6) & 1);
  for (int row = 0; row < rows; row++) {
    const RowFrame f(b3, (r.vofs[2] + row * 8) & 0x3FF, b3.shift);
    for (int col = 0; col < columns; col++) {
      const int x = (r.hofs[2] + col * 8) & 0x3FF;
      const uint32_t ma = f.row_base + (uint32_t)((x >> b3.shift) & 31) + (((x >> (b3.shift + 5)) & 1) ? f.right : 0);
      o->w[row][col] = b3.vram[ma & 0x7FFF];
    }
  }
}

void layer_setup(const Ppu* ppu, const OptWords* ow, Layer456* L, int line, int which, int layer, int mode) {
  const PpuRegs& r = ppu->regs;
  const bool big = (r.bgmode >> (4 + layer)) & 1;
  L->c = bg_layer(ppu, layer, big);
  L->hires = mode == 5 || mode == 6;
  L->wshift = (big || L->hires) ? 4 : 3;
  L->mosaic = mosaic_on(ppu, layer);
  const int line_m = L->mosaic ? ppu_mosaic_line(ppu, line) : line;
  int y = line_m;
  // Interlace doubles the rows of the hi-res modes, the field picking the half.
  if (L->hires && (r.setini & 1)) y = y * 2 + ((ppu->even_frame == 0 && !L->mosaic) ? 1 : 0);
  L->y = y + r.vofs[layer];
  L->odd = (L->hires && which == 0 && !L->mosaic) ? 1 : 0;
  L->hofs = r.hofs[layer];
  L->opt = mode == 4 || mode == 6;
  if (!L->opt) return;
  // Mode 4 has one word per column, bit 15 telling a vertical from a
  // horizontal one; mode 6 a horizontal word in row 0 and a vertical in row 1.
  const uint16_t valid = layer == 0 ? 0x2000 : 0x4000;
  L->hs_of[0] = L->hofs;
  L->y_of[0] = L->y;
  L->columns = ((L->hofs & 7) + 255 + ppu->extra_right) >> 3;
  for (int c = 1; c <= L->columns; c++) {
    const uint16_t w0 = ow->w[0][c - 1];
    int hw = -1, vw = -1;
    if (mode == 4) {
      if (w0 & 0x8000) vw = w0;
      else hw = w0;
    } else {
      hw = w0;
      vw = ow->w[1][c - 1];
    }
    // A horizontal word replaces the coarse scroll and keeps the fine one; a
    // vertical word replaces the row, without the layer's scroll or interlace.
    L->hs_of[c] = (hw >= 0 && (hw & valid)) ? (hw & 0x3F8) + (L->hofs & 7) : L->hofs;
    L->y_of[c] = (vw >= 0 && (vw & valid)) ? ((vw + line_m) & 0x3FF) : L->y;
  }
}

// Hi-res columns [x0, x1) at scroll hs and plane row y: column x shows half
// pixel 2 (x + hs) + odd, so a tile row serves up to four columns.
template <int BPP>
void draw_run_hires(const Layer456& L, uint16_t* buf, int x0, int x1, int hs, int y, uint16_t khi, uint16_t klo) {
  const BgLayer& c = L.c;
  const int th = c.shift;
  const RowFrame f(c, y, th);
  int x = x0;
  int px = 2 * (hs + x0) + L.odd;
  while (x < x1) {
    const int lane = px & 7;
    int n = (9 - lane) >> 1;  // lanes lane, lane + 2, ... within the tile row
    if (n > x1 - x) n = x1 - x;
    const uint32_t ma = f.row_base + (uint32_t)((px >> 4) & 31) + (((px >> 9) & 1) ? f.right : 0);
    const uint16_t e = c.vram[ma & 0x7FFF];
    int r = (e & 0x8000) ? f.ry_flip : f.ry;
    int tile = e & 0x3FF;
    if (th == 4) {
      tile += (r >> 3) * 16;
      r &= 7;
    }
#if defined(__SSE2__)
    if (((px >> 1) & 7) == 0 && x1 - x >= 8) {
      // A whole 16-pixel tile: its two halves' colours, every other lane.
      const bool hf = e & 0x4000;
      const int t0 = (tile + (hf ? 1 : 0)) & 0x3FF, t1 = (tile + (hf ? 0 : 1)) & 0x3FF;
      __m128i a = ppu_tile_colors16<BPP>(c.vram, c.chr_base + (uint32_t)(t0 * BPP * 4 + r), hf);
      __m128i b = ppu_tile_colors16<BPP>(c.vram, c.chr_base + (uint32_t)(t1 * BPP * 4 + r), hf);
      if (L.odd) {
        a = _mm_srli_epi32(a, 16);
        b = _mm_srli_epi32(b, 16);
      } else {
        const __m128i lo = _mm_set1_epi32(0xFFFF);
        a = _mm_and_si128(a, lo);
        b = _mm_and_si128(b, lo);
      }
      const uint16_t key = (e & 0x2000) ? khi : klo;
      ppu_store_tile16(buf + x, _mm_packs_epi32(a, b), (uint16_t)(key + pal_offset<BPP>(e)), key & 0xFF00);
      x += 8;
      px += 16;
      continue;
    }
#endif
    tile = (tile + (((e & 0x4000) ? 15 - (px & 15) : (px & 15)) >> 3)) & 0x3FF;
    TileRow<BPP> row(c.vram, c.chr_base + (uint32_t)(tile * BPP * 4 + r), e & 0x4000);
    if (row.any) {
      const uint16_t key = (e & 0x2000) ? khi : klo;
      const uint16_t kbase = key & 0xFF00;
      const uint16_t val = (uint16_t)(key + pal_offset<BPP>(e));
      uint16_t* d = buf + x;
      for (int i = 0; i < n; i++) {
        const int col = row.color(lane + 2 * i);
        const uint16_t cur = d[i];
        d[i] = (col != 0 && cur < kbase) ? (uint16_t)(val + col) : cur;
      }
    }
    x += n;
    px += 2 * n;
  }
}

// The line pixel at plane position (x, y), 0 when transparent; the tile's
// palette goes to *palette.
template <int BPP>
uint16_t fetch_plane(const Layer456& L, int x, int y, uint16_t khi, uint16_t klo, int* palette) {
  const BgLayer& c = L.c;
  const int tw = L.wshift, th = c.shift;
  uint32_t a = c.map_base + (uint32_t)(((y >> th) & 31) * 32 + ((x >> tw) & 31));
  if (((x >> (tw + 5)) & 1) && (c.sc & 1)) a += 1024;
  if (((y >> (th + 5)) & 1) && (c.sc & 2)) a += (c.sc & 1) ? 2048 : 1024;
  const uint16_t e = c.vram[a & 0x7FFF];
  int tile = e & 0x3FF;
  if (tw == 4) tile += ((e & 0x4000) ? 15 - (x & 15) : (x & 15)) >> 3;
  int row;
  if (th == 4) {
    const int yy = (e & 0x8000) ? 15 - (y & 15) : (y & 15);
    tile += (yy >> 3) * 16;
    row = yy & 7;
  } else {
    row = (e & 0x8000) ? 7 - (y & 7) : (y & 7);
  }
  tile &= 0x3FF;
  const int col = TileRow<BPP>(c.vram, c.chr_base + (uint32_t)(tile * BPP * 4 + row), e & 0x4000).color(x & 7);
  if (!col) return 0;
  *palette = (e >> 10) & 7;
  return (uint16_t)(((e & 0x2000) ? khi : klo) + pal_offset<BPP>(e) + col);
}

// Columns [x0, x1) without mosaic: runs of one tile column each (offsets),
// or the whole span.
template <int BPP, bool kDirect>
void draw_span(const Layer456& L, uint16_t* b, int x0, int x1, uint16_t khi, uint16_t klo, uint8_t* pal) {
  auto run = [&](int xa, int xb, int hs, int y) {
    if (L.hires) draw_run_hires<BPP>(L, b, xa, xb, hs, y, khi, klo);
    else draw_run<BPP, false, kDirect>(L.c, b, xa, xb, hs, y, khi, klo, -1, pal);
  };
  if (!L.opt) {
    run(x0, x1, L.hofs, L.y);
    return;
  }
  const int fine = L.hofs & 7;
  for (int x = x0; x < x1;) {
    // Neighbouring columns with the same scroll and row make one run.
    const int c = (fine + x) >> 3, k = c < 0 ? 0 : c;
    int next = c + 1;
    while (next <= L.columns && L.hs_of[next < 0 ? 0 : next] == L.hs_of[k] && L.y_of[next < 0 ? 0 : next] == L.y_of[k])
      next++;
    int end = (next << 3) - fine;
    if (end > x1) end = x1;
    run(x, end, L.hs_of[k], L.y_of[k]);
    x = end;
  }
}

// Columns [x0, x1) with mosaic: blocks from column 0, each showing the pixel
// of its first column (also where that column lies outside the span).
template <int BPP, bool kDirect>
void draw_mosaic(const Ppu* ppu, const Layer456& L, uint16_t* b, int x0, int x1, uint16_t khi, uint16_t klo,
                 uint8_t* pal) {
  const int size = ppu_mosaic_size(ppu);
  for (int X = x0 - ((x0 % size) + size) % size; X < x1; X += size) {
    int c = L.opt ? ((L.hofs & 7) + X) >> 3 : 0;
    if (c < 0) c = 0;
    const int hs = L.opt ? L.hs_of[c] : L.hofs;
    const int y = L.opt ? L.y_of[c] : L.y;
    int palette = 0;
    const uint16_t v = fetch_plane<BPP>(L, L.hires ? 2 * (X + hs) : X + hs, y, khi, klo, &palette);
    if (!v) continue;
    const int a = X < x0 ? x0 : X, e = X + size > x1 ? x1 : X + size;
    for (int i = a; i < e; i++) {
      store(b + i, v, v & 0xFF00);
      if (kDirect) pal[i] = (uint8_t)palette;
    }
  }
}

// A layer's (or the sprites') spans: window spans as the reference
// renderer tests them, or the whole line.
void exact_spans(Ppu* ppu, PpuWindows* win, int line, int which, int layer) {
  const int el = ppu->extra_left, er = ppu->extra_right;
  if (((which ? ppu->regs.tsw : ppu->regs.tmw) >> layer) & 1) {
    ppu_windows_exact(win, ppu, layer, line, el, er);
  } else {
    win->edges[0] = (int16_t)-el;
    win->edges[1] = (int16_t)(256 + er);
    win->nr = 1;
    win->bits = 0;
  }
}

// The OBJ line copied in over the sprites' spans (before any layer).
void copy_sprites(Ppu* ppu, uint16_t* buf, int line, int which) {
  PpuWindows win;
  exact_spans(ppu, &win, line, which, 4);
  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    const int x0 = win.edges[i] + kPpuLineOrigin, x1 = win.edges[i + 1] + kPpuLineOrigin;
    std::memcpy(buf + x0, ppu->obj_line + x0, (size_t)(x1 - x0) * sizeof(uint16_t));
  }
}

template <int BPP, bool kDirect = false>
void draw_layer(Ppu* ppu, const OptWords* ow, uint16_t* buf, int line, int which, int layer, int mode,
                uint8_t* direct_pal = nullptr) {
  if (!layer_enabled(ppu, which, layer)) return;
  PpuWindows win;
  exact_spans(ppu, &win, line, which, layer);
  Layer456 L;
  layer_setup(ppu, ow, &L, line, which, layer, mode);
  uint16_t* b = buf + kPpuLineOrigin;
  uint8_t* pal = kDirect ? direct_pal + kPpuLineOrigin : nullptr;
  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    const int x0 = win.edges[i], x1 = win.edges[i + 1];
    if (L.mosaic) draw_mosaic<BPP, kDirect>(ppu, L, b, x0, x1, kKeyHi[layer], kKeyLo[layer], pal);
    else draw_span<BPP, kDirect>(L, b, x0, x1, kKeyHi[layer], kKeyLo[layer], pal);
  }
}

}  // namespace

bool ppu_fast_draws_mode456(const Ppu* ppu, int line) {
  if (ppu->extra_obj_count) return false;
  for (int l = 0; l < 4; l++)
    if (ppu->overlay_pixels[l]) return false;
  const int E = ppu->extra;
  if (!E) return !ppu->extra_left && !ppu->extra_right;
  // Extra columns: the same on both sides (so that the row is placed alike),
  // no line enhancer, and no anchor band remapping BG1's or BG2's columns.
  if (E > (int)kPpuMaxExtra || ppu->extra_left != E || ppu->extra_right != E || ppu->line_enhancer) return false;
  for (int l = 0; l < 2; l++)
    for (int s = 0; s < 2; s++) {
      const PpuAnchorBand& a = ppu->ws_anchor[l][s];
      if (a.first < a.end && line >= a.first && line < a.end) return false;
    }
  return true;
}

void ppu_draw_backgrounds_456(Ppu* ppu, int line, int which, uint8_t* direct_pal) {
  uint16_t* buf = which ? ppu->sub_line : ppu->main_line;
  if (sprites_wanted(ppu, which)) copy_sprites(ppu, buf, line, which);
  const int mode = ppu->regs.bgmode & 7;
  OptWords words;
  const OptWords* ow = nullptr;
  if (mode == 4 || mode == 6) {
    read_offsets(ppu, mode == 6 ? 2 : 1, (7 + 255 + ppu->extra_right) >> 3, &words);
    ow = &words;
  }
  switch (mode) {
    case 3:
      // Only direct-colour lines come here (ppu_direct_color_line).
      draw_layer<8, true>(ppu, ow, buf, line, which, 0, 3, direct_pal);
      draw_layer<4>(ppu, ow, buf, line, which, 1, 3);
      break;
    case 4:
      if (direct_pal) draw_layer<8, true>(ppu, ow, buf, line, which, 0, 4, direct_pal);
      else draw_layer<8>(ppu, ow, buf, line, which, 0, 4);
      draw_layer<2>(ppu, ow, buf, line, which, 1, 4);
      break;
    case 5:
      draw_layer<4>(ppu, ow, buf, line, which, 0, 5);
      draw_layer<2>(ppu, ow, buf, line, which, 1, 5);
      break;
    case 6:
      draw_layer<4>(ppu, ow, buf, line, which, 0, 6);
      break;
    default:
      break;
  }
}
