// Pieces of the fast background renderers shared by their source files:
// a layer's addressing, tile rows as colour lanes and the tile-row run.
#pragma once

#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"
#include "snes/video/ws_shadow.h"

// Depth keys (key << 8) per mode. Mode 0 BG4 names source 3 so that its
// colour math follows its own CGADSUB bit; modes 2 and 3 place their layers
// between the sprite priorities the way the console orders them.
inline constexpr uint16_t kMode0Hi[4] = {0xC000, 0xB100, 0x4200, 0x3300};
inline constexpr uint16_t kMode0Lo[4] = {0x8000, 0x7100, 0x2200, 0x1300};
inline constexpr uint16_t kMode23Hi[2] = {0xC000, 0x9100};
inline constexpr uint16_t kMode23Lo[2] = {0x4000, 0x1100};

struct BgLayer {
  const uint16_t* vram;
  uint32_t map_base;  // word address
  uint8_t sc;         // BGnSC: bit 0 64 wide, bit 1 64 tall
  uint32_t chr_base;  // word address
  int shift;          // 3 for 8x8 tiles, 4 for 16x16
};

static inline BgLayer bg_layer(const Ppu* ppu, int layer, bool big) {
  BgLayer c;
  c.vram = ppu_vram_src(ppu);
  c.sc = ppu->regs.bgsc[layer];
  c.map_base = (uint32_t)(c.sc & 0xFC) << 8;
  uint8_t nba = layer < 2 ? ppu->regs.bg12nba : ppu->regs.bg34nba;
  c.chr_base = (uint32_t)((nba >> ((layer & 1) * 4)) & 0xF) << 12;
  c.shift = big ? 4 : 3;
  return c;
}

static inline uint32_t map_addr(const BgLayer& c, int x, int y) {
  uint32_t a = c.map_base + (uint32_t)(((y >> c.shift) & 31) * 32 + ((x >> c.shift) & 31));
  if (((x >> (c.shift + 5)) & 1) && (c.sc & 1)) a += 1024;
  if (((y >> (c.shift + 5)) & 1) && (c.sc & 2)) a += (c.sc & 1) ? 2048 : 1024;
  return a & 0x7FFF;
}

// Tile row word of map entry e at plane position (sx, y).
static inline uint32_t tile_row_addr(const BgLayer& c, uint16_t e, int sx, int y, int bpp) {
  int tile = e & 0x3FF;
  int r;
  if (c.shift == 4) {
    int rr = y & 15, cc = sx & 15;
    if (e & 0x8000) rr = 15 - rr;
    if (e & 0x4000) cc = 15 - cc;
    tile = (tile + (cc >> 3) + (rr >> 3) * 16) & 0x3FF;
    r = rr & 7;
  } else {
    r = (e & 0x8000) ? 7 - (y & 7) : (y & 7);
  }
  return c.chr_base + (uint32_t)(tile * bpp * 4 + r);
}


// The colours of one tile row, pixel i (0 = leftmost on screen) in lane i.
template <int BPP>
struct TileRow {
  uint64_t lanes;
  bool any;
  TileRow(const uint16_t* vram, uint32_t addr, bool hflip) {
    uint16_t w[BPP / 2];
    uint16_t m = 0;
    for (int i = 0; i < BPP / 2; i++) m |= (w[i] = vram[(addr + 8 * i) & 0x7FFF]);
    any = m != 0;
    lanes = 0;
    if (!any) return;
    if (BPP == 8) {
      const uint64_t* t = hflip ? kPpuPlaneLanes.l8r : kPpuPlaneLanes.l8;
      for (int i = 0; i < 4; i++) lanes |= t[w[i] & 0xFF] << (2 * i) | t[w[i] >> 8] << (2 * i + 1);
    } else {
      const uint32_t* t = hflip ? kPpuPlaneLanes.l4r : kPpuPlaneLanes.l4;
      uint32_t v = 0;
      for (int i = 0; i < BPP / 2; i++) v |= t[w[i] & 0xFF] << (2 * i) | t[w[i] >> 8] << (2 * i + 1);
      lanes = v;
    }
  }
  int color(int i) const { return BPP == 8 ? (int)((lanes >> (8 * i)) & 0xFF) : (int)((lanes >> (4 * i)) & 0xF); }
};

template <int BPP>
static inline int pal_offset(uint16_t e) {
  return BPP == 2 ? ((e >> 10) & 7) * 4 : BPP == 4 ? ((e >> 10) & 7) * 16 : 0;
}

// The fixed part of a run on plane row y: map row, right-screen step and
// the tile row (plain and flipped) for tiles 2^shift tall.
struct RowFrame {
  uint32_t row_base, right;
  int ry, ry_flip;
  RowFrame(const BgLayer& c, int y, int shift) {
    row_base = c.map_base + (uint32_t)(((y >> shift) & 31) * 32);
    if (((y >> (shift + 5)) & 1) && (c.sc & 2)) row_base += (c.sc & 1) ? 2048 : 1024;
    right = (c.sc & 1) ? 1024 : 0;
    ry = shift == 4 ? (y & 15) : (y & 7);
    ry_flip = (shift == 4 ? 15 : 7) - ry;
  }
};

// Screen columns [x0, x1) of one layer at horizontal scroll hs and plane
// row y, a tile row at a time. buf is indexed by screen column. With kDirect
// the tiles' palettes go to pal (indexed like buf) for direct colour: only
// the columns where this layer ends up in front read them.
template <int BPP, bool kShadow = false, bool kDirect = false>
static void draw_run(const BgLayer& c, uint16_t* buf, int x0, int x1, int hs, int y, uint16_t khi, uint16_t klo,
                     int shadow_layer = -1, uint8_t* pal = nullptr) {
  // Map row and tile row are fixed for the run; only the column moves.
  const int shift = c.shift;
  const RowFrame f(c, y, shift);
  const uint32_t row_base = f.row_base, right = f.right;
  const int ry = f.ry, ry_flip = f.ry_flip;
  int x = x0;
  while (x < x1) {
    int sx = hs + x;
    int fine = sx & 7;
    int n = 8 - fine;
    if (n > x1 - x) n = x1 - x;
    uint32_t ma = row_base + (uint32_t)((sx >> shift) & 31) + (((sx >> (shift + 5)) & 1) ? right : 0);
    uint16_t e = c.vram[ma & 0x7FFF];
    if (kShadow) e = WsShadowTile(shadow_layer, x, y, hs, (uint16_t)(ma & 0x7FFF), e);
    int r = (e & 0x8000) ? ry_flip : ry;
    int tile = e & 0x3FF;
    if (shift == 4) {
      int cc = (e & 0x4000) ? 15 - (sx & 15) : (sx & 15);
      tile = (tile + (cc >> 3) + (r >> 3) * 16) & 0x3FF;
      r &= 7;
    }
    uint32_t a = c.chr_base + (uint32_t)(tile * BPP * 4 + r);
    if (kDirect) std::memset(pal + x, (e >> 10) & 7, (size_t)n);
#if defined(__SSE2__)
    if (n == 8) {
      uint16_t key = (e & 0x2000) ? khi : klo;
      ppu_store_tile16(buf + x, ppu_tile_colors16<BPP>(c.vram, a, e & 0x4000), (uint16_t)(key + pal_offset<BPP>(e)),
                       key & 0xFF00);
      x += 8;
      continue;
    }
#endif
    TileRow<BPP> row(c.vram, a, e & 0x4000);
    if (row.any) {
      uint16_t key = (e & 0x2000) ? khi : klo;
      uint16_t kbase = key & 0xFF00;
      uint16_t val = (uint16_t)(key + pal_offset<BPP>(e));
      uint16_t* d = buf + x;
      for (int i = 0; i < n; i++) {
        int col = row.color(fine + i);
        uint16_t cur = d[i];
        d[i] = (col != 0 && cur < kbase) ? (uint16_t)(val + col) : cur;
      }
    }
    x += n;
  }
}

// Line pixel of one plane position, 0 when transparent.
template <int BPP>
static inline uint16_t fetch_pixel(const BgLayer& c, int sx, int y, uint16_t khi, uint16_t klo,
                                   int shadow_layer = -1, int screen_x = 0, int hs = 0) {
  uint32_t ma = map_addr(c, sx, y);
  uint16_t e = c.vram[ma];
  if (shadow_layer >= 0) e = WsShadowTile(shadow_layer, screen_x, y, hs, (uint16_t)ma, e);
  uint32_t a = tile_row_addr(c, e, sx, y, BPP);
  int col = TileRow<BPP>(c.vram, a, e & 0x4000).color(sx & 7);
  if (!col) return 0;
  uint16_t key = (e & 0x2000) ? khi : klo;
  return (uint16_t)(key + pal_offset<BPP>(e) + col);
}

static inline void store(uint16_t* d, uint16_t v, uint16_t kbase_of_v) {
  if (*d < kbase_of_v) *d = v;
}

static inline bool layer_enabled(const Ppu* ppu, int which, int layer) {
  uint8_t en = (which ? ppu->regs.ts : ppu->regs.tm) & g_snes_ppu_dbg_layer_mask;
  return (en >> layer) & 1;
}

static inline void layer_spans(Ppu* ppu, PpuWindows* win, int line, int which, int layer) {
  if ((((which ? ppu->regs.tsw : ppu->regs.tmw) >> layer) & 1))
    PpuWindows_CalcWithExtra(win, ppu, layer, line, ppu->extra_left, ppu->extra_right);
  else
    PpuWindows_Clear(win, ppu, layer, line);
}

static inline bool mosaic_on(const Ppu* ppu, int layer) {
  return ((ppu->regs.mosaic >> layer) & 1) && (ppu->regs.mosaic >> 4) != 0;
}

static inline bool sprites_wanted(const Ppu* ppu, int which) {
  uint8_t en = (which ? ppu->regs.ts : ppu->regs.tm) & g_snes_ppu_dbg_layer_mask;
  return ppu->line_has_sprites && (en & 0x10);
}
