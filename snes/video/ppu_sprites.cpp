// Sprite (OBJ) line builder and its merge into the screen buffers.
#include <cstdlib>
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"

static const uint8_t kSpriteSizes[16] = {8, 16, 8, 32, 8, 64, 16, 32, 16, 64, 32, 64, 16, 32, 16, 32};

static inline bool bit_in(const uint8_t set[16], int i) { return (set[i >> 3] >> (i & 7)) & 1; }

int ppu_obj_rotation_base(const Ppu* ppu) {
  return (ppu->regs.oamaddh & 0x80) ? (ppu->regs.oamaddl >> 1) & 127 : 0;
}

// HUD sprites of the OAM-shift ranges move into the margins (widescreen only).
static int hud_shift_x(const Ppu* ppu, int s, int x, int y) {
  bool in_range = (ppu->oam_shift_count && s >= ppu->oam_shift_first && s < ppu->oam_shift_first + ppu->oam_shift_count) ||
                  (ppu->oam_shift2_count && s >= ppu->oam_shift2_first &&
                   s < ppu->oam_shift2_first + ppu->oam_shift2_count);
  if (!in_range || x < 0) return x;
  bool hud = y >= 0xE0 || (ppu->hud_oam_band && y < ppu->hud_oam_band);
  if (!hud) return x;
  bool always = ppu->hud_split & 0x80;
  int sl = always ? ppu->extra : ppu->extra_left;
  int sr = always ? ppu->extra : ppu->extra_right;
  if (x < ppu->hud_left_x) return x - sl;
  if (x >= ppu->hud_right_x && x <= 255) return x + sr;
  return x;
}

static void build_obj_rows(Ppu* ppu, int hshift) {
  std::memset(ppu->obj_rows, 0, sizeof ppu->obj_rows);
  for (int s = 0; s < 128; s++) {
    const int h = ppu->obj_cache_size[s] >> hshift;
    const uint64_t bit = 1ull << (s & 63);
    for (int r = 0; r < h; r++) ppu->obj_rows[(ppu->obj_cache_y[s] + r) & 0xFF][s >> 6] |= bit;
  }
  ppu->obj_rows_valid = 1;
  ppu->obj_rows_hshift = (uint8_t)hshift;
}

// The sprites of a line in evaluation order and their x.
struct ObjFound {
  uint8_t s[128];
  int16_t x[128];
  int n;
};

// Takes sprite s at x into the line's list; false (range over) when the
// 32 it holds at most are there.
static inline bool take_sprite(Ppu* ppu, ObjFound* f, int s, int x, bool no_limits) {
  if (f->n == 32 && !no_limits) {
    ppu->range_over = 1;
    return false;
  }
  f->s[f->n] = (uint8_t)s;
  f->x[f->n] = (int16_t)x;
  f->n++;
  return true;
}

// The sprites whose rows cover row_line, in evaluation order (from the
// rotation base first on).
static int rows_order(Ppu* ppu, int row_line, int hshift, int first, uint8_t order[128]) {
  if (!ppu->obj_rows_valid || ppu->obj_rows_hshift != hshift) build_obj_rows(ppu, hshift);
  const uint64_t* m = ppu->obj_rows[row_line & 0xFF];
  const int fw = first >> 6;
  const uint64_t above = ~0ull << (first & 63);
  // From the rotation base up, the other half, then below the base.
  const uint64_t parts[3] = {m[fw] & above, m[fw ^ 1], m[fw] & ~above};
  const int bases[3] = {fw * 64, (fw ^ 1) * 64, fw * 64};
  int n = 0;
  for (int p = 0; p < 3; p++)
    for (uint64_t bits = parts[p]; bits; bits &= bits - 1) order[n++] = (uint8_t)(bases[p] + __builtin_ctzll(bits));
  return n;
}

#if defined(__SSE2__)
// n tiles of a sprite row into d, eight pixels each, tile columns from tc
// on (rightwards, or leftwards when flipped). A row word's address has row
// & 7 in its low nibble, so the second plane pair at +8 needs no wrap of
// its own.
template <bool kFlip>
static inline void obj_tiles(uint16_t* d, const uint16_t* vram, uint32_t row_addr, int tc, int n, uint16_t code) {
  const uint64_t* lt8 = kFlip ? kPpuPlaneLanes.l8r : kPpuPlaneLanes.l8;
  for (int i = 0; i < n; i++, d += 8, tc += kFlip ? -1 : 1) {
    const uint16_t* w = vram + ((row_addr + (uint32_t)((tc & 0x0F) * 16)) & 0x7FFF);
    if (!(w[0] | w[8])) continue;
    const uint64_t lanes8 = ppu_plane_pair_lanes_at(lt8, w) + 4 * ppu_plane_pair_lanes_at(lt8, w + 8);
    ppu_store_opaque16(d, ppu_lanes16(lanes8), code);
  }
}

// The line without extra columns or a capture row: every sprite's x is the
// plain 9-bit one and every tile it shows lies whole inside the line
// buffer, so the tiles go in eight pixels at a time without the margin,
// hint and capture tests of the general loop below (which it equals).
static int obj_line_plain(Ppu* ppu, int row_line, int hshift, int first) {
  const bool no_limits = ppu->render_flags & kPpuRenderNoLimits;
  uint8_t order[128];
  const int norder = rows_order(ppu, row_line, hshift, first, order);
  ObjFound found;
  found.n = 0;
  // The row sets hold exactly the sprites whose rows cover the line.
  for (int i = 0; i < norder; i++) {
    const int s = order[i];
    const int x = ppu->obj_cache_x[s];
    if (x + ppu->obj_cache_size[s] <= 0) continue;
    if (!take_sprite(ppu, &found, s, x, no_limits)) break;
  }
  const uint16_t* vram = ppu_vram_src(ppu);
  uint16_t* obj = ppu->obj_line + kPpuLineOrigin;
  const int field = hshift ? 1 - (ppu->even_frame & 1) : 0;
  // Tiles to fetch before the 35th, which sets time over.
  int left = no_limits ? 1 << 30 : 34;
  bool any = false;
  for (int k = found.n - 1; k >= 0; k--) {
    const int s = found.s[k], x = found.x[k];
    const uint16_t w1 = ppu->oam[s * 2 + 1];
    const int size = ppu->obj_cache_size[s];
    const int attr = w1 >> 8, tile = w1 & 0xFF;
    int row = (row_line - ppu->obj_cache_y[s]) & 0xFF;
    if (hshift) row = 2 * row + field;
    if (attr & 0x80) row = size - 1 - row;
    const uint16_t code = ppu->obj_cache_code[s];
    const uint32_t row_addr = ppu->obj_cache_row0[s] + (uint32_t)((row >> 3) * 256) + (uint32_t)(row & 7);
    // Tile columns on screen: col = x + c in (-8, 255].
    int c0 = 0, c1 = size;
    if (x < -7) c0 = -x & ~7;
    if (x + size > 256) c1 = 256 - x;
    if (c0 >= c1) continue;
    int n = (c1 - c0 + 7) >> 3;
    const bool over = n > left;
    if (over) n = left;
    left -= n;
    any = any || n > 0;
    if (attr & 0x40) obj_tiles<true>(obj + x + c0, vram, row_addr, tile + ((size - 1 - c0) >> 3), n, code);
    else obj_tiles<false>(obj + x + c0, vram, row_addr, tile + (c0 >> 3), n, code);
    if (over) {
      ppu->time_over = 1;
      return 1;
    }
  }
  return any;
}
#endif

int ppu_build_obj_line(Ppu* ppu, int line) {
  const int row_line = line - 1;
  const bool no_limits = ppu->render_flags & kPpuRenderNoLimits;
  const bool interlace = ppu->regs.setini & 2;
  const int el = ppu->extra_left, er = ppu->extra_right;
  const bool widescreen = el || er;
  const int size_sel = (ppu->regs.obsel >> 5) * 2;
  const int first = ppu_obj_rotation_base(ppu);

  if (!ppu->obj_cache_valid || ppu->obj_cache_obsel != ppu->regs.obsel ||
      ppu->obj_cache_oam_changes != ppu->oam_changes) {
    for (int s = 0; s < 128; s++) {
      ppu->obj_cache_y[s] = (uint8_t)(ppu->oam[s * 2] >> 8);
      int large = (ppu->high_oam[s >> 2] >> ((s & 3) * 2 + 1)) & 1;
      ppu->obj_cache_size[s] = kSpriteSizes[size_sel + large];
      const int x9 = ((ppu->high_oam[s >> 2] >> ((s & 3) * 2)) & 1) << 8 | (ppu->oam[s * 2] & 0xFF);
      ppu->obj_cache_x[s] = (int16_t)(x9 > 255 ? x9 - 512 : x9);
      const int attr = ppu->oam[s * 2 + 1] >> 8, pal = (attr >> 1) & 7;
      ppu->obj_cache_code[s] =
          (uint16_t)((((attr >> 4) & 3) * 0x40 + 0x24 + (pal < 4 ? 2 : 0)) << 8 | (0x80 + pal * 16));
      const uint32_t base0 = (uint32_t)(ppu->regs.obsel & 7) << 13;
      const uint32_t base = (attr & 1) ? base0 + ((uint32_t)(((ppu->regs.obsel >> 3) & 3) + 1) << 12) : base0;
      ppu->obj_cache_row0[s] = base + (uint32_t)((ppu->oam[s * 2 + 1] & 0xF0) * 16);
    }
    ppu->obj_cache_valid = 1;
    ppu->obj_cache_obsel = ppu->regs.obsel;
    ppu->obj_cache_oam_changes = ppu->oam_changes;
    ppu->obj_rows_valid = 0;
  }

  const int hshift = interlace ? 1 : 0;
  const PpuOverlayRect& cap = ppu->overlay_rect[4];
  const bool cap_row = ppu->overlay_pixels[4] && ppu->overlay_pitch[4] && cap.left < cap.right &&
                       row_line >= cap.top && row_line < cap.bottom;
#if defined(__SSE2__)
  if (ppu_line_fast_enabled() && !widescreen && !cap_row) return obj_line_plain(ppu, row_line, hshift, first);
#endif
  ObjFound found;
  found.n = 0;
  // The sprites to evaluate, in evaluation order: all of them (the literal
  // loop) or those whose rows cover this line (the row sets).
  uint8_t order[128];
  int norder = 0;
  if (ppu_line_fast_enabled()) {
    norder = rows_order(ppu, row_line, hshift, first, order);
  } else {
    for (int i = 0; i < 128; i++) order[norder++] = (uint8_t)((first + i) & 127);
  }
  for (int i = 0; i < norder; i++) {
    int s = order[i];
    int size = ppu->obj_cache_size[s];
    if (((row_line - ppu->obj_cache_y[s]) & 0xFF) >= (size >> hshift)) continue;
    uint16_t w0 = ppu->oam[s * 2];
    int y = w0 >> 8;
    int hi = (ppu->high_oam[s >> 2] >> ((s & 3) * 2)) & 3;
    int x = ((hi & 1) << 8) | (w0 & 0xFF);
    if (x > 255 + er || (x > 255 && ppu->oam_right_hints_on && !bit_in(ppu->oam_right_hints, s))) x -= 512;
    if (widescreen) x = hud_shift_x(ppu, s, x, y);
    if (x + size <= -el) continue;
    if (widescreen && x + size <= 0) {
      bool keep = ppu->oam_left_hints_on &&
                  (bit_in(ppu->oam_left_hints, s) || (ppu->oam_hist_check && ppu->oam_hist_motion[s]));
      if (!keep) continue;
    }
    if (!take_sprite(ppu, &found, s, x, no_limits)) break;
  }

  const uint16_t* vram = ppu_vram_src(ppu);
  uint16_t* obj = ppu->obj_line;
  int tiles = 0;
  for (int k = found.n - 1; k >= 0; k--) {
    int s = found.s[k];
    int x = found.x[k];
    uint16_t w0 = ppu->oam[s * 2], w1 = ppu->oam[s * 2 + 1];
    int y = w0 >> 8;
    int hi = (ppu->high_oam[s >> 2] >> ((s & 3) * 2)) & 3;
    int size = kSpriteSizes[size_sel + (hi >> 1)];
    int attr = w1 >> 8;
    int tile = w1 & 0xFF;
    int row = (row_line - y) & 0xFF;
    if (interlace) row = 2 * row + (1 - (ppu->even_frame & 1));
    if (attr & 0x80) row = size - 1 - row;
    uint32_t base = (uint32_t)(ppu->regs.obsel & 7) << 13;
    if (attr & 1) base += (uint32_t)(((ppu->regs.obsel >> 3) & 3) + 1) << 12;
    bool hflip = attr & 0x40;
    int pal = (attr >> 1) & 7;
    int key = ((attr >> 4) & 3) * 0x40 + 0x24 + (pal < 4 ? 2 : 0);
    uint16_t code = (uint16_t)(key << 8 | (0x80 + pal * 16));
    // Left-margin pixels of unhinted, unmoving sprites are clipped (widescreen).
    int clip_left = -kPpuLineOrigin;
    if (widescreen && ppu->oam_left_hints_on && !bit_in(ppu->oam_left_hints, s) &&
        (!ppu->oam_hist_check || ppu->oam_hist_motion[s] == 0)) {
      static int edge_clip = -1;
      if (edge_clip < 0) {
        const char* v = getenv("RERIRERIRU_WS_OBJ_EDGE_CLIP");
        edge_clip = (v && v[0] == '0') ? 0 : 1;
      }
      if (edge_clip) clip_left = 0;
    }
    // Sprites of the OAM capture range go to the sprite overlay line too;
    // with the cut-out bit they leave the picture inside the rectangle.
    const bool captured = cap_row && s >= cap.oam_start && s < cap.oam_start + cap.oam_count;
    // The row's first tile word; the tile columns only move the low nibble
    // of the tile number (kept apart from the high bits, so | is +).
    // Without extra columns every tile of an uncaptured sprite lies whole
    // inside the line buffer.
    const bool plain = !captured && !widescreen;
    const uint32_t row_addr = base + (uint32_t)((((row >> 3) * 16) + (tile & 0xF0)) * 16) + (uint32_t)(row & 7);
    for (int c = 0; c < size; c += 8) {
      int col = x + c;
      if (col <= -8 - el || col > 255 + er) continue;
      if (++tiles >= 35 && !no_limits) {
        ppu->time_over = 1;
        return 1;
      }
      int t = hflip ? size - 1 - c : c;
      uint32_t addr = row_addr + (uint32_t)(((tile + (t >> 3)) & 0x0F) * 16);
      uint16_t p01 = vram[addr & 0x7FFF], p23 = vram[(addr + 8) & 0x7FFF];
      if (!(p01 | p23)) continue;
      int idx0 = col + kPpuLineOrigin;
      bool whole = plain || (!captured && col >= clip_left && idx0 >= 0 && idx0 + 8 <= kPpuLineWidth);
#if defined(__SSE2__)
      if (whole) {
        const uint64_t* lt8 = hflip ? kPpuPlaneLanes.l8r : kPpuPlaneLanes.l8;
        const uint64_t lanes8 = ppu_plane_pair_lanes(lt8, p01) + 4 * ppu_plane_pair_lanes(lt8, p23);
        ppu_store_opaque16(obj + idx0, ppu_lanes16(lanes8), code);
        continue;
      }
#endif
      const uint32_t* lt = hflip ? kPpuPlaneLanes.l4r : kPpuPlaneLanes.l4;
      uint32_t lanes = lt[p01 & 0xFF] | lt[p01 >> 8] << 1 | lt[p23 & 0xFF] << 2 | lt[p23 >> 8] << 3;
      for (int p = 0; p < 8; p++) {
        int color = (lanes >> (4 * p)) & 15;
        int sx = col + p, idx = sx + kPpuLineOrigin;
        if (!color || (!whole && (sx < clip_left || idx < 0 || idx >= kPpuLineWidth))) continue;
        if (captured && sx >= cap.left && sx < cap.right) {
          ppu->overlay_line[4][idx] = (uint16_t)(code + color);
          if (cap.option & 1) continue;
        }
        obj[idx] = (uint16_t)(code + color);
      }
    }
  }
  return tiles > 0;
}

void PpuDrawSprites(Ppu* ppu, int line, int which, bool copy) {
  PpuWindows win;
  if (((which ? ppu->regs.tsw : ppu->regs.tmw) >> 4) & 1) {
    PpuWindows_CalcWithExtra(&win, ppu, 4, line, ppu->extra_left, ppu->extra_right);
  } else {
    win.edges[0] = (int16_t)-ppu->extra_left;
    win.edges[1] = (int16_t)(256 + ppu->extra_right);
    win.nr = 1;
    win.bits = 0;
  }
  // The HUD band keeps its sprites visible across the whole widened line.
  if (win.nr == 1 && (ppu->hud_split & 0x80) && ppu->hud_oam_band && ppu->extra &&
      (line < ppu->hud_oam_band || line >= 224) && (ppu->oam_shift_count || ppu->oam_shift2_count)) {
    win.edges[0] = (int16_t)-ppu->extra;
    win.edges[1] = (int16_t)(256 + ppu->extra);
  }
  uint16_t* dst = (which ? ppu->sub_line : ppu->main_line) + kPpuLineOrigin;
  const uint16_t* src = ppu->obj_line + kPpuLineOrigin;
  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    int x0 = win.edges[i], x1 = win.edges[i + 1];
    if (copy) {
      std::memcpy(dst + x0, src + x0, (size_t)(x1 - x0) * sizeof(uint16_t));
    } else {
      for (int x = x0; x < x1; x++)
        if (src[x] > dst[x]) dst[x] = src[x];
    }
  }
}
