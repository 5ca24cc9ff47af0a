// Widescreen, overlay and HD surface settings: validated setters that store
// into the PPU record, where the line driver and the renderers read them.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "snes/video/widescreen.h"

static void clear_frame_bands(Ppu* ppu) {
  ppu->ws_clamp_mask = ppu->ws_mirror_mask = ppu->ws_repeat_mask = 0;
  std::memset(ppu->ws_clamp_band, 0, sizeof ppu->ws_clamp_band);
  std::memset(ppu->ws_repeat_band, 0, sizeof ppu->ws_repeat_band);
  std::memset(ppu->ws_stretch_band, 0, sizeof ppu->ws_stretch_band);
  std::memset(ppu->ws_margin_gap, 0, sizeof ppu->ws_margin_gap);
  std::memset(ppu->ws_viewport_inset, 0, sizeof ppu->ws_viewport_inset);
  std::memset(ppu->ws_anchor, 0, sizeof ppu->ws_anchor);
  std::memset(ppu->ws_world_mirror, 0, sizeof ppu->ws_world_mirror);
  std::memset(ppu->ws_elastic, 0, sizeof ppu->ws_elastic);
  ppu->ws_window_expand_width = 0;
  ppu->ws_window_expand_mode = 0;
}

void PpuSetExtraSpaceCentered(Ppu* ppu, uint32_t width) {
  if (!ppu) return;
  uint32_t e = width & 0xFFFF;
  ppu->extra = (uint16_t)(e > (uint32_t)kPpuMaxExtra ? (uint32_t)kPpuMaxExtra : e);
  ppu->extra_left = ppu->extra_right = 0;
  clear_frame_bands(ppu);
}

static int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

Ppu* PpuSetExtraSideSpace(Ppu* ppu, int left, int right, int inset) {
  if (!ppu) return nullptr;
  ppu->extra_left = (uint16_t)clampi(left, 0, ppu->extra);
  ppu->extra_right = (uint16_t)clampi(right, 0, ppu->extra);
  ppu->extra_inset = (uint8_t)clampi(inset, 0, 16);
  return ppu;
}

int PpuWsExtraOverride() {
  static int cached = INT_MIN;
  if (cached == INT_MIN) {
    const char* v = std::getenv("RERIRERIRU_WS_EXTRA");
    if (!v || !*v) {
      cached = -1;
    } else {
      long n = std::strtol(v, nullptr, 10);
      if (n > (long)kPpuMaxExtra) n = (long)kPpuMaxExtra;
      if (n < INT_MIN + 1) n = INT_MIN + 1;
      cached = (int)n;
    }
  }
  return cached;
}

static bool hud_columns_valid(uint8_t left_x, uint8_t right_x) { return left_x != 0 && left_x < right_x; }

void PpuSetWidescreenHudSplit(Ppu* ppu, uint8_t lines, uint8_t left_x, uint8_t right_x) {
  if (!ppu) return;
  uint8_t n = hud_columns_valid(left_x, right_x) ? (uint8_t)(lines & 0x7F) : 0;
  ppu->hud_split = (uint8_t)((ppu->hud_split & 0x80) | n);
  ppu->hud_oam_band = n;
  ppu->hud_left_x = left_x;
  ppu->hud_right_x = right_x;
}

void PpuSetWidescreenHudAlwaysVisible(Ppu* ppu, int flag) {
  if (!ppu) return;
  ppu->hud_split = (uint8_t)((ppu->hud_split & 0x7F) | (flag ? 0x80 : 0));
}

void PpuSetWsHudOamBand(Ppu* ppu, uint8_t band, uint8_t left_x, uint8_t right_x) {
  if (!ppu) return;
  ppu->hud_oam_band = hud_columns_valid(left_x, right_x) ? band : 0;
  ppu->hud_left_x = left_x;
  ppu->hud_right_x = right_x;
}

static void set_shift_range(uint8_t* first_out, uint8_t* count_out, int first, int count) {
  if (first < 0 || first >= 128 || count <= 0) {
    *first_out = *count_out = 0;
    return;
  }
  if (count > 128 - first) count = 128 - first;
  *first_out = (uint8_t)first;
  *count_out = (uint8_t)count;
}

void PpuSetWsHudOamShift(Ppu* ppu, int count) {
  if (!ppu) return;
  set_shift_range(&ppu->oam_shift_first, &ppu->oam_shift_count, 0, count);
}
void PpuSetWsHudOamShiftRange(Ppu* ppu, int first, int count) {
  if (!ppu) return;
  set_shift_range(&ppu->oam_shift_first, &ppu->oam_shift_count, first, count);
}
void PpuSetWsHudOamShiftRange2(Ppu* ppu, int first, int count) {
  if (!ppu) return;
  set_shift_range(&ppu->oam_shift2_first, &ppu->oam_shift2_count, first, count);
}

void PpuSetWidescreenBg3Widen(Ppu* ppu, int flag) {
  if (ppu) ppu->bg3_widen = (uint8_t)flag;
}

static void set_hints(uint8_t* on, uint8_t set[16], const uint8_t* bits16) {
  if (bits16) {
    std::memcpy(set, bits16, 16);
    *on = 1;
  } else {
    std::memset(set, 0, 16);
    *on = 0;
  }
}
void PpuWsSetOamLeftHints(Ppu* ppu, const uint8_t* bits16) {
  if (ppu) set_hints(&ppu->oam_left_hints_on, ppu->oam_left_hints, bits16);
}
void PpuWsSetOamRightHints(Ppu* ppu, const uint8_t* bits16) {
  if (ppu) set_hints(&ppu->oam_right_hints_on, ppu->oam_right_hints, bits16);
}

void PpuSetWidescreenLayerMask(Ppu* ppu, int mask) {
  if (ppu) ppu->ws_layer_mask = (uint8_t)(mask & 0xF);
}

void PpuSetMode2LayerCapture(Ppu* ppu, int layer) {
  if (ppu) ppu->mode2_capture = layer == 0 ? 1 : layer == 1 ? 2 : 0;
}
const uint8_t* PpuGetMode2LayerCapture(const Ppu* ppu) {
  return ppu && ppu->mode2_capture ? ppu->capture_index : nullptr;
}
const uint8_t* PpuGetMode2Bg1Palette(const Ppu* ppu) { return ppu ? ppu->capture_palette : nullptr; }

void PpuSetWidescreenLayerClamp(Ppu* ppu, int value) {
  if (ppu) ppu->ws_clamp_mask = (uint8_t)value;
}
void PpuSetWidescreenLayerMirror(Ppu* ppu, int value) {
  if (ppu) ppu->ws_mirror_mask = (uint8_t)value;
}
void PpuSetWidescreenLayerRepeat(Ppu* ppu, int value) {
  if (ppu) ppu->ws_repeat_mask = (uint8_t)value;
}

void PpuSetWidescreenWindowExpansion(Ppu* ppu, int width, int mode) {
  if (!ppu) return;
  ppu->ws_window_expand_width = (uint8_t)(width & 63);
  ppu->ws_window_expand_mode = (uint8_t)(mode & 3);
}

static void set_pair(Ppu* ppu, uint8_t (*bands)[2], int layer, uint8_t a, uint8_t b) {
  if (!ppu || layer < 0 || layer > 3) return;
  bands[layer][0] = a;
  bands[layer][1] = b;
}
void PpuSetWidescreenLayerClampBand(Ppu* ppu, int layer, uint8_t a, uint8_t b) {
  if (ppu) set_pair(ppu, ppu->ws_clamp_band, layer, a, b);
}
void PpuSetWidescreenLayerRepeatBand(Ppu* ppu, int layer, uint8_t a, uint8_t b) {
  if (ppu) set_pair(ppu, ppu->ws_repeat_band, layer, a, b);
}
void PpuSetWidescreenLayerStretchBand(Ppu* ppu, int layer, uint8_t a, uint8_t b) {
  if (ppu) set_pair(ppu, ppu->ws_stretch_band, layer, a, b);
}
void PpuSetWidescreenLayerMarginGap(Ppu* ppu, int layer, uint8_t left, uint8_t right) {
  if (ppu) set_pair(ppu, ppu->ws_margin_gap, layer, left, right);
}
void PpuSetWidescreenLayerViewportInset(Ppu* ppu, int layer, uint8_t left, uint8_t right) {
  if (ppu) set_pair(ppu, ppu->ws_viewport_inset, layer, left, right);
}

void PpuSetWidescreenLayerAnchorBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end, uint8_t m,
                                         uint8_t n) {
  if (!ppu || slot < 0 || slot > 1 || layer < 0 || layer > 3) return;
  PpuAnchorBand& a = ppu->ws_anchor[layer][slot];
  if (m != 0 && m < n && first < end) a = PpuAnchorBand{first, end, m, n};
  else a = PpuAnchorBand{};
}
void PpuSetWidescreenLayerAnchorBand(Ppu* ppu, int layer, uint8_t first, uint8_t end, uint8_t m, uint8_t n) {
  PpuSetWidescreenLayerAnchorBandSlot(ppu, 0, layer, first, end, m, n);
}

void PpuSetWidescreenLayerWorldMirrorBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end, uint16_t lo,
                                              uint16_t hi) {
  if (!ppu || slot < 0 || slot > 1 || layer < 0 || layer > 3) return;
  PpuWorldMirrorBand& b = ppu->ws_world_mirror[layer][slot];
  if (first < end && lo < hi) b = PpuWorldMirrorBand{first, end, lo, hi};
  else b = PpuWorldMirrorBand{};
}
void PpuSetWidescreenLayerWorldMirrorBand(Ppu* ppu, int layer, uint8_t first, uint8_t end, uint16_t lo, uint16_t hi) {
  PpuSetWidescreenLayerWorldMirrorBandSlot(ppu, 0, layer, first, end, lo, hi);
}

static bool elastic_valid(uint8_t first, uint8_t end, const PpuElasticSegment* segs, int count) {
  if (count < 1 || count > 8 || !segs || first >= end) return false;
  for (int i = 0; i < count; i++) {
    const PpuElasticSegment& s = segs[i];
    if (s.src_start >= s.src_end || s.dst_start >= s.dst_end || s.src_start < 0 || s.src_end > 256) return false;
    if (i > 0 && s.dst_start < segs[i - 1].dst_end) return false;
  }
  return true;
}

void PpuSetWidescreenLayerElasticBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end,
                                          const PpuElasticSegment* segs, int count) {
  if (!ppu || slot < 0 || slot > 5 || layer < 0 || layer > 3) return;
  PpuElasticBand& b = ppu->ws_elastic[layer][slot];
  b = PpuElasticBand{};
  if (!elastic_valid(first, end, segs, count)) return;
  b.first = first;
  b.end = end;
  b.count = (uint8_t)count;
  std::memcpy(b.seg, segs, sizeof(PpuElasticSegment) * (size_t)count);
}
void PpuSetWidescreenLayerElasticBand(Ppu* ppu, int layer, uint8_t first, uint8_t end, const PpuElasticSegment* segs,
                                      int count) {
  PpuSetWidescreenLayerElasticBandSlot(ppu, 0, layer, first, end, segs, count);
}

bool PpuSetWidescreenLayerElasticSplitBandSlot(Ppu* ppu, int slot, int layer, uint8_t first, uint8_t end, int16_t x1,
                                               int16_t x2, int16_t x3, int16_t x4) {
  if (!ppu) return false;
  const int lx = ppu->extra_left, rx = ppu->extra_right;
  PpuElasticSegment seg[8] = {};
  int n = 0;
  auto add = [&](int a, int b, int c, int d) { seg[n++] = PpuElasticSegment{(int16_t)a, (int16_t)b, (int16_t)c, (int16_t)d}; };
  if (!(x1 < x2) && !(x3 < x4)) {
    add(0, 256, 0, 256);
  } else if (x1 < x2 && x3 < x4 && x2 <= x3 && x4 <= 256) {
    if (x1 > 0) add(0, x1, -lx, x1 - lx);
    add(x1, x2, x1 - lx, x2);
    if (x2 < x3) add(x2, x3, x2, x3);
    add(x3, x4, x3, x4 + rx);
    if (x4 < 256) add(x4, 256, x4 + rx, 256 + rx);
  }
  // n == 0 clears the slot (the setter rejects an empty list).
  PpuSetWidescreenLayerElasticBandSlot(ppu, slot, layer, first, end, seg, n);
  if (slot < 0 || slot > 5 || layer < 0 || layer > 3) return false;
  return n > 0 && ppu->ws_elastic[layer][slot].count == n;
}

int PpuSetWidescreenLineEnhancer(Ppu* ppu, PpuLineEnhancer cb, void* user) {
  if (!ppu) return 0;
  ppu->line_enhancer = cb;
  ppu->line_enhancer_user = cb ? user : nullptr;
  return 0;
}

int PpuBindMode7HdSurface(Ppu* ppu, void* pixels, size_t size, size_t pitch, uint32_t width, uint32_t height,
                          uint32_t scale) {
  if (!ppu) return 0;
  if (!pixels) {
    ppu->m7hd_pixels = nullptr;
    ppu->m7hd_pitch = 0;
    ppu->m7hd_width = ppu->m7hd_height = ppu->m7hd_scale = 0;
    return 1;
  }
  if ((width & 1) || width < 256 || width > 800 || height < 1 || height > 240 || scale < 1 || scale > 4) return 0;
  if (((uintptr_t)pixels & 3) || (pitch & 3)) return 0;
  if (pitch < (size_t)width * scale * 4) return 0;
  // height x scale x pitch without overflow, and within the buffer.
  uint64_t rows = (uint64_t)height * scale;
  if (pitch > UINT64_MAX / rows || rows * pitch > size) return 0;
  ppu->m7hd_pixels = static_cast<uint8_t*>(pixels);
  ppu->m7hd_pitch = pitch;
  ppu->m7hd_width = width;
  ppu->m7hd_height = height;
  ppu->m7hd_scale = scale;
  return 1;
}

void PpuClearOverlayCaptures(Ppu* ppu) {
  if (ppu) std::memset(ppu->overlay_rect, 0, sizeof ppu->overlay_rect);
}

void PpuClearOverlayBindings(Ppu* ppu) {
  if (!ppu) return;
  PpuClearOverlayCaptures(ppu);
  std::memset(ppu->overlay_pitch, 0, sizeof ppu->overlay_pitch);
  std::memset(ppu->overlay_pixels, 0, sizeof ppu->overlay_pixels);
}

int PpuBindOverlaySurface(Ppu* ppu, int index, void* pixels, uint32_t pitch) {
  if (!ppu || index < 0 || index > 4) return 0;
  if (!pixels) {
    ppu->overlay_pixels[index] = nullptr;
    ppu->overlay_pitch[index] = 0;
    ppu->overlay_rect[index] = PpuOverlayRect{};
    return 1;
  }
  if ((pitch & 3) || pitch < 1024 || pitch > 3203) return 0;
  ppu->overlay_pixels[index] = static_cast<uint8_t*>(pixels);
  ppu->overlay_pitch[index] = pitch;
  return 1;
}

int PpuSetOverlayCapture(Ppu* ppu, int index, int x, int y, int width, int height, int option) {
  if (!ppu || index < 0 || index > 4 || width <= 0 || height <= 0) return 0;
  long long left = x < -272 ? -272 : x;
  long long right = (long long)x + width;
  if (right > 528) right = 528;
  long long top = y < 0 ? 0 : y;
  long long bottom = (long long)y + height;
  if (bottom > 240) bottom = 240;
  if (left >= right || top >= bottom) return 0;
  PpuOverlayRect& r = ppu->overlay_rect[index];
  r.left = (int16_t)left;
  r.right = (int16_t)right;
  r.top = (int16_t)top;
  r.bottom = (int16_t)bottom;
  r.option = (uint8_t)(option & 1);
  r.oam_start = 0;
  r.oam_count = index == 4 ? 128 : 0;
  return 1;
}

int PpuSetOverlayOamRange(Ppu* ppu, int first, int count) {
  if (!ppu || first < 0 || first >= 128 || count <= 0 || count > 128 - first) return 0;
  PpuOverlayRect& r = ppu->overlay_rect[4];
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  r.oam_start = (uint8_t)first;
  r.oam_count = (uint8_t)count;
  return 1;
}
