// Line render driver: per-frame bookkeeping, colour tables, the OBJ line,
// the choice of renderer and the placement of the row in the host surface.
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"
#include "snes/video/widescreen.h"

// Fills entries [lo, hi) (multiples of 4) with the backdrop code.
static inline void fill_backdrop(uint16_t* line, int lo, int hi) {
  const uint64_t four = 0x0500050005000500ull;
  uint16_t* p = line + lo;
  uint16_t* const end = line + hi;
#if defined(__SSE2__)
  const __m128i eight = _mm_set1_epi16(0x0500);
  for (; end - p >= 32; p += 32) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), eight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), eight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), eight);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 24), eight);
  }
#endif
  for (; p < end; p += 4) std::memcpy(p, &four, 8);
}

static bool s_line_fast = true;

void ppu_set_line_fast(bool on) { s_line_fast = on; }
bool ppu_line_fast_enabled() { return s_line_fast; }

static inline bool bit_in(const uint8_t set[16], int i) { return (set[i >> 3] >> (i & 7)) & 1; }

static void oam_history_snapshot(Ppu* ppu) {
  for (int i = 0; i < 128; i++) {
    uint16_t w0 = ppu->oam[i * 2], w1 = ppu->oam[i * 2 + 1];
    int h = (ppu->high_oam[i >> 2] >> ((i & 3) * 2)) & 3;
    int x = ((h & 1) << 8) | (w0 & 0xFF);
    if (x > ppu->extra_right + 255) x -= 512;
    else if (x > 255 && ppu->oam_right_hints_on && !bit_in(ppu->oam_right_hints, i)) x -= 512;
    uint32_t key = (uint32_t)w1 << 8 | (uint32_t)(w0 >> 8) | (uint32_t)(h >> 1) << 24;
    bool seen = bit_in(ppu->oam_hist_seen, i);
    if (seen && key == ppu->oam_hist_key[i]) {
      int dx = x - ppu->oam_hist_x[i];
      if (dx < 0) dx = -dx;
      if (dx >= 1 && dx <= 31) ppu->oam_hist_motion[i] = 4;
      else if (ppu->oam_hist_motion[i]) ppu->oam_hist_motion[i]--;
    } else {
      ppu->oam_hist_motion[i] = 0;
      ppu->oam_hist_seen[i >> 3] |= (uint8_t)(1 << (i & 7));
    }
    ppu->oam_hist_x[i] = (int16_t)x;
    ppu->oam_hist_key[i] = key;
  }
}

// Once per frame, before its first drawn line: whichever driver draws the
// frame (the beam driver never draws line 0).
void ppu_frame_bookkeeping(Ppu* ppu) {
  ppu->even_frame ^= 1;
  ppu->obj_cache_valid = 0;
  ppu->mosaic_start_line = 1;
  ppu->time_over = 0;
  ppu->range_over = 0;
}

int PpuSetExtraObjects(Ppu* ppu, const PpuExtraObject* objs, size_t count) {
  if (!ppu) return 0;
  ppu->extra_objs = objs;
  ppu->extra_obj_count = objs ? count : 0;
  return 0;
}

int PpuComposeExtraObjects(const PpuExtraObject* objs, size_t count, int row, int x_origin, int width,
                           int rotation_base, uint16_t* obj_line, uint16_t* color_line, uint64_t* key_line) {
  int wrote = 0;
  for (size_t k = 0; k < count; k++) {
    const PpuExtraObject& o = objs[k];
    if (!o.pixels || !o.key || o.priority > 3 || o.order < 0 || o.stride < o.width) continue;
    if (row < o.y || row >= o.y + o.height) continue;
    const uint16_t* src = o.pixels + (size_t)(row - o.y) * o.stride;
    int c0 = o.x - x_origin, c1 = o.x - x_origin + o.width;
    if (c0 < 0) c0 = 0;
    if (c1 > width) c1 = width;
    uint16_t code = (uint16_t)(o.priority << 14 | (o.color_math ? 0x24C0 : 0x2680));
    uint64_t key = (uint64_t)((o.order - rotation_base) & 127) << 32 | o.key;
    for (int c = c0; c < c1; c++) {
      uint16_t px = src[c - (o.x - x_origin)];
      if (!(px & 0x8000) || key_line[c] <= key) continue;
      obj_line[c] = code;
      color_line[c] = px;
      key_line[c] = key;
      wrote = 1;
    }
  }
  return wrote;
}

static bool in_band(uint8_t first, uint8_t end, int line) { return first < end && line >= first && line < end; }

// The fast path, step by step; returns after writing surface row line - 1.
static void fast_line(Ppu* ppu, int line) {
  const int E = ppu->extra;
  const int el = ppu->extra_left, er = ppu->extra_right;
  for (int i = 0; i < 5; i++)
    if (ppu->overlay_pixels[i] && ppu->overlay_pitch[i])
      std::memset(ppu->overlay_pixels[i] + (size_t)(line - 1) * ppu->overlay_pitch[i], 0, ppu->overlay_pitch[i]);
  uint32_t* row = reinterpret_cast<uint32_t*>(ppu->render_buffer + (size_t)(line - 1) * ppu->render_pitch);
  if (ppu->regs.inidisp & 0x80) {
    std::memset(row, 0, (size_t)(256 + 2 * E) * 4);
    return;
  }
  const int lo = (kPpuLineOrigin - E) & ~3, hi = (528 + E + 3) & ~3;
  fill_backdrop(ppu->main_line, lo, hi);
  // Direct colour: BG1's palette bits per column of each screen.
  uint8_t direct[2][kPpuLineWidth];
  const bool dc = ppu_direct_color_line(ppu);
  const uint8_t cgwsel = ppu->regs.cgwsel;
  const bool sub_wanted = (cgwsel & 0x30) != 0x30 && (cgwsel & 2) && (ppu->regs.cgadsub & 0x3F);
  bool sub_drawn = false;
  const bool rows = s_line_fast && ppu_rows_draw_line(ppu);
  if (rows) {
    // Both screens at once; without extra columns there is no line enhancer.
    if (sub_wanted) fill_backdrop(ppu->sub_line, lo, hi);
    sub_drawn = sub_wanted && ppu->regs.ts;
    ppu_draw_backgrounds_rows(ppu, line, sub_drawn);
  } else {
    ppu_draw_backgrounds(ppu, line, 0, dc ? direct[0] : nullptr);
  }
  bool enhance = ppu->line_enhancer && (el || er);
  if (enhance) ppu->line_enhancer(ppu, line, 0, ppu->line_enhancer_user);

  if (sub_wanted && !rows) {
    fill_backdrop(ppu->sub_line, lo, hi);
    if (ppu->regs.ts) {
      ppu_draw_backgrounds(ppu, line, 1, dc ? direct[1] : nullptr);
      if (enhance) ppu->line_enhancer(ppu, line, 1, ppu->line_enhancer_user);
      // A drawn sub screen always takes the colour-math route: adding it
      // without halving and with a zero fixed colour still changes pixels.
      sub_drawn = true;
    }
  }

  // Colour-window spans and where the row starts (widescreen choices).
  int start = -el, end = 256 + er;
  int out_col = E - el;
  int anchored = -1;
  bool band_oam = false;
  const int hud = ppu->hud_split & 0x7F;
  const bool hud_line = hud && line < hud;
  const bool always = ppu->hud_split & 0x80;
  auto band_rule = [&]() {
    bool banded = false;
    for (int l = 0; l < 4; l++)
      if (in_band(ppu->ws_repeat_band[l][0], ppu->ws_repeat_band[l][1], line) ||
          in_band(ppu->ws_stretch_band[l][0], ppu->ws_stretch_band[l][1], line))
        banded = true;
    if (banded && E) {
      start = -E;
      end = 256 + E;
      out_col = 0;
    }
  };
  if (!always) {
    if (hud_line && E) {
      start = -E;
      end = 256 + E;
      out_col = 0;
    } else {
      band_rule();
    }
  } else if (E) {
    int b = ppu->hud_oam_band;
    bool r = ppu->oam_shift_count || ppu->oam_shift2_count;
    band_oam = b && r && (hud_line ? line < b : (line < b || line >= 224));
    for (int l = 0; l < 4 && anchored < 0; l++)
      for (int s = 0; s < 2 && anchored < 0; s++) {
        const PpuAnchorBand& a = ppu->ws_anchor[l][s];
        if (in_band(a.first, a.end, line) && a.left && a.left < a.right) anchored = l;
      }
    if (anchored >= 0 || hud_line || band_oam) {
      start = -E;
      end = 256 + E;
      out_col = 0;
    } else {
      band_rule();
    }
  } else {
    band_rule();
  }
  uint32_t* dst = row + out_col;
  const int mode = ppu->regs.bgmode & 7;
  ppu_compose_line(ppu, dst, start, end, sub_drawn, line, dc ? direct[0] : nullptr, dc ? direct[1] : nullptr,
                   dc || (mode >= 4 && mode <= 6));
  // Columns beyond the visible extra width stay black, except the layers
  // that the widescreen settings pin there.
  if (start < -el || end > 256 + er) {
    for (int x = start; x < end; x++) {
      if (x >= -el && x < 256 + er) continue;
      int src = (ppu->main_line[x + kPpuLineOrigin] >> 8) & 0xF;
      bool keep = (anchored >= 0 && src == anchored) || (band_oam && (src == 4 || src == 6)) ||
                  (hud_line && always && src == 2);
      if (!keep) dst[x - start] = 0;
    }
  }
  if (ppu->overlay_pixels[4]) PpuWriteOverlayRenderLine(ppu, 4, line);
}

// Lines the fast path does not draw as the reference renderer does go to
// the reference renderer, decided line by line.
bool ppu_fast_draws_line(const Ppu* ppu, int line) {
  if (!(ppu->render_flags & kPpuRenderFast)) return false;
  const int mode = ppu->regs.bgmode & 7;
  if (mode >= 4 && mode <= 6) return ppu_fast_draws_mode456(ppu, line);
  // Mode 3 with direct colour takes mode 4's exact layers, which need the
  // same conditions; mosaic on BG1 stays with the reference renderer.
  if (mode == 3 && (ppu->regs.cgwsel & 1)) {
    const bool bg1_mosaic = (ppu->regs.mosaic & 1) && (ppu->regs.mosaic >> 4);
    return !bg1_mosaic && ppu_fast_draws_mode456(ppu, line);
  }
  return true;
}

void ppu_runLine(Ppu* ppu, int line) {
  if (!ppu || line < 0 || line > 224) return;
  ppu_wlog_set_line(line);

  if (ppu->oam_hist_line < 0 || line < ppu->oam_hist_line) oam_history_snapshot(ppu);
  ppu->oam_hist_line = (int16_t)line;

  bool new_frame = ppu->last_drawn_line < 0 || line <= ppu->last_drawn_line;
  ppu->last_drawn_line = (int16_t)line;
  if (new_frame) ppu_frame_bookkeeping(ppu);
  ppu_update_mosaic_table(ppu);
  if (line == 0) return;

  ppu_update_brightness_table(ppu);

  const int E = ppu->extra > (int)kPpuMaxExtra ? (int)kPpuMaxExtra : (int)ppu->extra;
  const int lo = (kPpuLineOrigin - E) & ~3, hi = (528 + E + 3) & ~3;
  fill_backdrop(ppu->obj_line, lo, hi);
  if (ppu->overlay_pixels[4]) std::memset(ppu->overlay_line[4], 0, sizeof ppu->overlay_line[4]);

  if (!(ppu->regs.inidisp & 0x80)) {
    if (ppu->extra_obj_count) {
      std::memset(ppu->extra_color_line, 0, sizeof ppu->extra_color_line);
      std::memset(ppu->extra_key_line, 0xFF, sizeof ppu->extra_key_line);
    }
    int fetched = ppu_build_obj_line(ppu, line);
    int composed = 0;
    if (ppu->extra_obj_count)
      composed = PpuComposeExtraObjects(ppu->extra_objs, ppu->extra_obj_count, line - 1, -kPpuLineOrigin,
                                        kPpuLineWidth, ppu_obj_rotation_base(ppu), ppu->obj_line,
                                        ppu->extra_color_line, ppu->extra_key_line);
    ppu->line_has_sprites = (fetched || composed) ? 1 : 0;
  } else {
    ppu->line_has_sprites = 0;
  }

  if (ppu->render_buffer) {
    if (ppu_fast_draws_line(ppu, line)) fast_line(ppu, line);
    else ppu_draw_whole_line_legacy(ppu, line);
  }
  if (ppu->m7hd_pixels) PpuDrawMode7HdLine(ppu, line);
}
