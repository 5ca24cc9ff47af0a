// Internals shared by the PPU's own source files; not part of its surface.
#pragma once

#include "snes/video/ppu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Machine link accessors (neutral answers where nothing is installed).
int ppu_link_beam_line();
int ppu_link_beam_cycle();
int32_t ppu_link_frame_counter();
uint8_t ppu_link_last_hdmaen();

// A register write offered to the raster recorder, the beam line read only
// while it records (ppu_rasterRecord's own filters apply).
void ppu_rasterRecordWrite(uint16_t addr, uint8_t value);

// Write-log line position, set by the line driver.
void ppu_wlog_set_line(int line);

// Tile data source of the renderers (the alternative view when set).
inline const uint16_t* ppu_vram_src(const Ppu* ppu) { return ppu->vram_view ? ppu->vram_view : ppu->vram; }

// Frame bookkeeping that used to live on line 0 only.
void ppu_frame_bookkeeping(Ppu* ppu);
void ppu_update_mosaic_table(Ppu* ppu);
void ppu_update_brightness_table(Ppu* ppu);

// OBJ line builder (line 1-224); returns 1 when any sprite tile was fetched.
int ppu_build_obj_line(Ppu* ppu, int line);
// Rotation base of the OBJ line builder (first sprite evaluated).
int ppu_obj_rotation_base(const Ppu* ppu);

// Mode 7 path of the fast renderer: BG1 into the given buffer.
void ppu_draw_mode7(Ppu* ppu, uint16_t* buf, int line, int which);

// Compose a whole line's colour-window spans from start..end into dst (column 0 = x start).
// With direct colour, direct_main / direct_sub hold the palettes of BG1's
// columns of the two screens (indexed like the line buffers); else null.
// exact_windows: the colour window over the extra columns as the reference
// renderer tests it (ppu_windows_exact).
void ppu_compose_line(Ppu* ppu, uint32_t* dst, int start, int end, bool sub_drawn, int line,
                      const uint8_t* direct_main = nullptr, const uint8_t* direct_sub = nullptr,
                      bool exact_windows = false);
// Window spans of a layer over [-extra_left, 256 + extra_right) as the
// reference renderer tests its columns (ppu_window_contains): the window
// positions as written, the extra columns outside both windows.
void ppu_windows_exact(PpuWindows* win, Ppu* ppu, int layer, int line, int extra_left, int extra_right);

// PpuDrawBackgrounds with the direct-colour palettes of BG1 going to
// direct_pal (null: none wanted).
void ppu_draw_backgrounds(Ppu* ppu, int line, int which, uint8_t* direct_pal);
// Whether the fast path draws this line (else the reference renderer does).
bool ppu_fast_draws_line(const Ppu* ppu, int line);
// Modes 4-6: whether the fast layers draw this line as the reference
// renderer does (extra columns only alike on both sides and without a line
// enhancer or anchor band; no extra objects or overlay captures), and those
// layers with the sprites (also mode 3's on lines with direct colour).
bool ppu_fast_draws_mode456(const Ppu* ppu, int line);
void ppu_draw_backgrounds_456(Ppu* ppu, int line, int which, uint8_t* direct_pal);
// Modes 0, 1 and 3 without direct colour, extra columns, overlay or layer
// captures: whether the line's layers can be drawn a row per layer for both
// screens at once, and that drawing (the sprites too; sub: the sub screen
// as well), as ppu_draw_backgrounds would draw each screen.
bool ppu_rows_draw_line(const Ppu* ppu);
void ppu_draw_backgrounds_rows(Ppu* ppu, int line, bool sub);
// Whether the line's BG1 takes direct colour in the fast path (CGWSEL bit 0,
// modes 3 and 4; mode 3 then draws its layers as mode 4 does, exactly as the
// reference renderer).
inline bool ppu_direct_color_line(const Ppu* ppu) {
  const int mode = ppu->regs.bgmode & 7;
  return (ppu->regs.cgwsel & 1) && (mode == 3 || mode == 4);
}

// Background layer renderers (buf is a whole 800-entry line buffer; keys
// arrive as key << 8 plus the mode-0 CGRAM base).
void PpuDrawBackground_2bpp(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi, uint16_t klo);
void PpuDrawBackground_4bpp(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi, uint16_t klo);
void PpuDrawBackground_2bpp_mosaic(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo);
void PpuDrawBackground_4bpp_mosaic(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo);
void PpuDrawBackgroundBig(Ppu* ppu, uint16_t* buf, int line, int which, int layer, int bpp, uint16_t khi,
                          uint16_t klo, bool mosaic);
void PpuDrawBackground_2bpp_policy(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo, bool mosaic);
void PpuDrawBackground_4bpp_policy(Ppu* ppu, uint16_t* buf, int line, int which, int layer, uint16_t khi,
                                   uint16_t klo, bool mosaic);
void PpuDrawBackground_4bpp_opt(Ppu* ppu, int line, int which, int layer, uint16_t khi, uint16_t klo);

// Depth-key helpers.
inline int ppu_mosaic_size(const Ppu* ppu) { return (ppu->regs.mosaic >> 4) + 1; }
// The line a mosaic layer samples: vertical blocks start at the mosaic start
// line (1 each frame, 0 after a MOSAIC write), as the reference renderer has it.
inline int ppu_mosaic_line(const Ppu* ppu, int line) {
  int d = line - ppu->mosaic_start_line;
  return d < 0 ? line : line - d % ppu_mosaic_size(ppu);
}

// Bit-plane bytes spread into lanes, leftmost pixel in lane 0: 4-bit lanes
// for up to 4 planes, 8-bit lanes for 8 planes; the reversed tables serve
// horizontally flipped tiles.
struct PlaneLanes {
  uint32_t l4[256], l4r[256];
  uint64_t l8[256], l8r[256];
  constexpr PlaneLanes() : l4(), l4r(), l8(), l8r() {
    for (int b = 0; b < 256; b++)
      for (int i = 0; i < 8; i++) {
        if ((b >> (7 - i)) & 1) {
          l4[b] |= 1u << (4 * i);
          l8[b] |= 1ull << (8 * i);
        }
        if ((b >> i) & 1) {
          l4r[b] |= 1u << (4 * i);
          l8r[b] |= 1ull << (8 * i);
        }
      }
  }
};
inline constexpr PlaneLanes kPpuPlaneLanes;

// The colours of a tile row from its plane words, in byte lanes with the
// leftmost pixel lowest: each plane byte spread by the table and the planes
// summed at their weights (their bits never overlap, so sums are ors).
inline uint64_t ppu_plane_pair_lanes(const uint64_t* t, uint16_t w) { return t[w & 0xFF] + 2 * t[w >> 8]; }
// The same of the word at w, its two bytes read apart where they lie low
// byte first (no shifting of the word).
inline uint64_t ppu_plane_pair_lanes_at(const uint64_t* t, const uint16_t* w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const uint8_t* b = reinterpret_cast<const uint8_t*>(w);
  return t[b[0]] + 2 * t[b[1]];
#else
  return ppu_plane_pair_lanes(t, *w);
#endif
}
template <int BPP>
inline uint64_t ppu_tile_lanes8(const uint16_t* vram, uint32_t addr, bool hflip) {
  const uint64_t* t = hflip ? kPpuPlaneLanes.l8r : kPpuPlaneLanes.l8;
  uint64_t v = 0;
  for (int i = 0; i < BPP / 2; i++) v += ppu_plane_pair_lanes(t, vram[(addr + 8 * i) & 0x7FFF]) << (2 * i);
  return v;
}

#if defined(__SSE2__)
// The same spread into eight 16-bit lanes, for whole tiles at a time.
struct PlaneLanes16 {
  alignas(16) uint16_t l[2][256][8];
  constexpr PlaneLanes16() : l() {
    for (int b = 0; b < 256; b++)
      for (int i = 0; i < 8; i++) {
        l[0][b][i] = (uint16_t)((b >> (7 - i)) & 1);
        l[1][b][i] = (uint16_t)((b >> i) & 1);
      }
  }
};
inline constexpr PlaneLanes16 kPpuPlaneLanes16;

template <int BPP>
inline __m128i ppu_tile_colors16(const uint16_t* vram, uint32_t addr, bool hflip) {
  const uint16_t(*t)[8] = kPpuPlaneLanes16.l[hflip ? 1 : 0];
  __m128i v = _mm_setzero_si128();
  for (int i = 0; i < BPP / 2; i++) {
    uint16_t w = vram[(addr + 8 * i) & 0x7FFF];
    __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(t[w & 0xFF]));
    __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(t[w >> 8]));
    v = _mm_or_si128(v, _mm_slli_epi16(lo, 2 * i));
    v = _mm_or_si128(v, _mm_slli_epi16(hi, 2 * i + 1));
  }
  return v;
}

// Byte lanes (ppu_tile_lanes8 of up to 4 planes) as eight 16-bit lanes.
inline __m128i ppu_lanes16(uint64_t lanes) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lanes)), _mm_setzero_si128());
}

// Stores the opaque pixels of a whole tile where the buffer holds less than kbase.
inline void ppu_store_tile16(uint16_t* d, __m128i colors, uint16_t val, uint16_t kbase) {
  const __m128i bias = _mm_set1_epi16((short)0x8000);
  __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  __m128i lower = _mm_cmplt_epi16(_mm_xor_si128(cur, bias), _mm_set1_epi16((short)(kbase ^ 0x8000)));
  __m128i mask = _mm_andnot_si128(_mm_cmpeq_epi16(colors, _mm_setzero_si128()), lower);
  __m128i nv = _mm_add_epi16(colors, _mm_set1_epi16((short)val));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_and_si128(mask, nv), _mm_andnot_si128(mask, cur)));
}

// Stores the opaque pixels of a whole tile unconditionally.
inline void ppu_store_opaque16(uint16_t* d, __m128i colors, uint16_t val) {
  __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  __m128i clear = _mm_cmpeq_epi16(colors, _mm_setzero_si128());
  __m128i nv = _mm_add_epi16(colors, _mm_set1_epi16((short)val));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_and_si128(clear, cur), _mm_andnot_si128(clear, nv)));
}
#endif
