#include "mods/variant_selector.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "mods/content_variants.h"
#include "services/overlay/overlay_blit.h"

namespace {

enum : uint32_t {
  kB = 0x001, kY = 0x002, kSelect = 0x004, kStart = 0x008, kUp = 0x010, kDown = 0x020,
  kLeft = 0x040, kRight = 0x080, kA = 0x100, kX = 0x200,
};
constexpr uint32_t kSwallow = 0x3FB;  // all but Select, L and R

VariantSlot* s_group[kVariantSlots];
int s_group_count;
int s_highlight;
int s_profile = 1;
int s_visible;
uint32_t s_prev;
uint32_t s_guard;
int s_switch_pending;
VariantSlot* s_switch_variant;
int s_switch_profile;
int32_t s_frame;

void build_group() {
  s_group_count = 0;
  VariantSlot* active = snes_variant_active();
  if (!active) return;
  uint32_t n = snes_variant_count();
  for (uint32_t i = 0; i < n && s_group_count < (int)kVariantSlots; ++i) {
    VariantSlot* v = snes_variant_at(i);
    if (!v || std::strcmp(v->selector_group, active->selector_group) != 0) continue;
    int at = s_group_count;
    while (at > 0 && s_group[at - 1]->selector_order > v->selector_order) {
      s_group[at] = s_group[at - 1];
      --at;
    }
    s_group[at] = v;
    ++s_group_count;
  }
}

int active_index() {
  VariantSlot* active = snes_variant_active();
  for (int i = 0; i < s_group_count; ++i)
    if (s_group[i] == active) return i;
  return -1;
}

void upper_into(char* dst, size_t cap, const char* src) {
  std::snprintf(dst, cap, "%s", src);
  for (char* p = dst; *p; ++p) *p = (char)std::toupper((unsigned char)*p);
}

}  // namespace

uint32_t snes_variant_selector_filter_input(uint32_t pad, const uint8_t* wram) {
  ++s_frame;
  build_group();
  uint32_t held = pad & 0xFFF;
  s_guard &= held;
  uint32_t pressed = held & ~s_prev;
  s_prev = held;
  VariantSlot* active = snes_variant_active();
  int act = active_index();
  bool up = s_group_count >= 2 && active && active->has_selector_wram && wram &&
            active->selector_wram_address <= 0x1FFFF && wram[active->selector_wram_address] == active->selector_wram_value;
  if (!up) {
    s_visible = 0;
    if (act >= 0) s_highlight = act;
    return pad & ~s_guard;
  }
  s_visible = 1;
  if (s_highlight >= s_group_count) s_highlight = 0;
  int n = s_group_count;
  if (pressed & (kLeft | kRight)) {
    uint32_t b = (pressed & kLeft) ? kLeft : kRight;
    s_highlight = b == kLeft ? (s_highlight + n - 1) % n : (s_highlight + 1) % n;
    s_guard |= b;
    if (s_highlight != act) {
      s_profile = 1;
      return pad & ~s_guard & ~kSwallow;
    }
    s_profile = snes_variant_active_profile();
    return pad & ~s_guard;
  }
  if (s_highlight == act) return pad & ~s_guard;
  if (pressed & kUp) {
    s_profile = s_profile <= 1 ? 3 : s_profile - 1;
    s_guard |= kUp;
  } else if (pressed & kDown) {
    s_profile = s_profile >= 3 ? 1 : s_profile + 1;
    s_guard |= kDown;
  } else if (pressed & (kA | kStart)) {
    VariantSlot* v = s_group[s_highlight];
    if (v->available) {
      s_switch_variant = v;
      s_switch_profile = s_profile;
      s_switch_pending = 1;
    }
    s_guard |= pressed & (kA | kStart);
  } else if (pressed & (kB | kY | kX)) {
    if (act >= 0) s_highlight = act;
    s_profile = snes_variant_active_profile();
    s_guard |= pressed & (kB | kY | kX);
    if (s_highlight == act) return pad & ~s_guard;
  }
  return pad & ~s_guard & ~kSwallow;
}

void snes_variant_selector_draw(uint32_t* pixels, int pitch_bytes, int width, int height) {
  if (!s_visible || !pixels || width <= 0 || height <= 0 || s_highlight < 0 || s_highlight >= s_group_count) return;
  const VariantSlot* v = s_group[s_highlight];
  bool is_active = v == snes_variant_active();
  int s = width < 512 ? 1 : 2;
  int stride = pitch_bytes / 4;
  char title[96], status[192], line[192];
  upper_into(title, sizeof title, v->display_name);
  if (is_active) std::snprintf(line, sizeof line, "PLAYING  PROFILE %d", snes_variant_active_profile());
  else if (v->available) std::snprintf(line, sizeof line, "PROFILE %d/%d  A: PLAY  B: BACK", s_profile, 3);
  else std::snprintf(line, sizeof line, "%s", v->status);
  upper_into(status, sizeof status, line);
  snes_ovl_fill_rect(pixels, stride, height, 0, 4 * s, width, 26 * s, 0xC0101018);
  int tlen = (int)std::strlen(title);
  int tx = (width - 8 * s * tlen) / 2;
  snes_ovl_draw_text(pixels, stride, height, tx, 7 * s, title, is_active ? 0xFF6BE06B : 0xFFF0F0F0, s);
  int32_t f = s_frame < 0 ? s_frame + 15 : s_frame;
  if (s_group_count >= 2 && (!is_active || (f & 16))) {
    snes_ovl_draw_text(pixels, stride, height, tx - 16 * s, 7 * s, "<", 0xFFFFD24D, s);
    snes_ovl_draw_text(pixels, stride, height, tx + 8 * s * tlen + 8 * s, 7 * s, ">", 0xFFFFD24D, s);
  }
  int sx = (width - 8 * s * (int)std::strlen(status)) / 2;
  if (sx < 0) sx = 0;
  uint32_t scol = is_active ? 0xFF8A8A96 : (v->available ? 0xFFF0F0F0 : 0xFFFF8A6B);
  snes_ovl_draw_text(pixels, stride, height, sx, 17 * s, status, scol, s);
  int n = s_group_count;
  for (int j = 0; j < n; ++j)
    snes_ovl_fill_rect(pixels, stride, height, (width - 6 * s * n) / 2 + 6 * s * j, 27 * s, 4 * s, 2 * s,
                       j == s_highlight ? 0xFFFFD24D : 0xFF8A8A96);
}

int snes_variant_selector_take_switch(VariantSlot** variant, int* profile) {
  if (!s_switch_pending) return 0;
  s_switch_pending = 0;
  if (variant) *variant = s_switch_variant;
  if (profile) *profile = s_switch_profile;
  s_switch_variant = nullptr;
  return 1;
}

void snes_variant_selector_sync() {
  build_group();
  int act = active_index();
  s_highlight = act >= 0 ? act : 0;
  s_profile = snes_variant_active_profile();
  s_switch_pending = 0;
  s_switch_variant = nullptr;
  s_guard = 0;
}

int snes_variant_selector_visible() { return s_visible; }
int snes_variant_selector_highlight_index() { return s_highlight; }
int snes_variant_selector_highlight_profile() { return s_profile; }
