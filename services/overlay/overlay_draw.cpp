#include <cstring>
#include <string>
#include <vector>

#include "services/overlay/overlay_blit.h"

static inline void put(uint32_t* px, int width, int height, int x, int y, uint32_t c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  px[(long)y * width + x] = c;
}

void snes_ovl_fill_rect(uint32_t* px, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  if (!px || w <= 0 || h <= 0) return;
  int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  long x1 = (long)x + w, y1 = (long)y + h;
  if (x1 > width) x1 = width;
  if (y1 > height) y1 = height;
  for (long r = y0; r < y1; ++r)
    for (long c = x0; c < x1; ++c) px[r * width + c] = colour;
}

void snes_ovl_stroke_rect(uint32_t* px, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  if (!px) return;
  for (int c = x; c < x + w; ++c) {
    put(px, width, height, c, y, colour);
    put(px, width, height, c, y + h - 1, colour);
  }
  for (int r = y; r < y + h; ++r) {
    put(px, width, height, x, r, colour);
    put(px, width, height, x + w - 1, r, colour);
  }
}

void snes_ovl_fill_disc(uint32_t* px, int width, int height, int cx, int cy, int r, uint32_t colour) {
  if (!px || r < 0) return;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= r * r) put(px, width, height, cx + dx, cy + dy, colour);
}

void snes_ovl_draw_char(uint32_t* px, int width, int height, int x, int y, uint8_t ch, uint32_t colour, int scale) {
  if (!px || scale <= 0) return;
  const uint8_t* g = snes_ovl_glyph(ch);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (g[r] >> c & 1) snes_ovl_fill_rect(px, width, height, x + c * scale, y + r * scale, scale, scale, colour);
}

void snes_ovl_draw_text(uint32_t* px, int width, int height, int x, int y, const char* text, uint32_t colour,
                        int scale) {
  if (!text) return;
  for (; *text; ++text, x += 8 * scale) snes_ovl_draw_char(px, width, height, x, y, (uint8_t)*text, colour, scale);
}

void snes_ovl_draw_button(uint32_t* px, int width, int height, int x, int y, uint8_t ch, uint32_t colour) {
  snes_ovl_fill_disc(px, width, height, x + 9, y + 9, 9, colour);
  snes_ovl_fill_disc(px, width, height, x + 9, y + 9, 8, 0xFF171B25u);
  snes_ovl_draw_char(px, width, height, x + 5, y + 5, ch, colour, 1);
}

void snes_ovl_draw_big_button(uint32_t* px, int width, int height, int x, int y, uint8_t ch,
                              uint32_t colour) {
  snes_ovl_fill_disc(px, width, height, x + 13, y + 13, 13, colour);
  snes_ovl_fill_disc(px, width, height, x + 13, y + 13, 11, 0xFF171B25u);
  snes_ovl_draw_char(px, width, height, x + 5, y + 5, ch, colour, 2);
}

void snes_ovl_draw_wrapped(uint32_t* px, int width, int height, int x, int y, int step, int letters,
                           int lines, const char* text, uint32_t colour, int scale) {
  if (!text) return;
  std::vector<std::string> groups;
  for (std::string t = text;;) {
    const size_t at = t.find("  ");
    groups.push_back(t.substr(0, at));
    if (at == std::string::npos) break;
    t.erase(0, t.find_first_not_of(' ', at));
  }
  std::string line;
  auto flush = [&]() {
    if (line.empty() || lines <= 0) return;
    snes_ovl_draw_text(px, width, height, x, y, line.substr(0, (size_t)letters).c_str(), colour, scale);
    y += step;
    --lines;
    line.clear();
  };
  auto add = [&](const std::string& piece, const char* gap) {
    if (!line.empty() && line.size() + std::strlen(gap) + piece.size() > (size_t)letters) flush();
    line += (line.empty() ? "" : gap) + piece;
  };
  for (const std::string& g : groups) {
    if (g.size() <= (size_t)letters) {
      add(g, "  ");
      continue;
    }
    size_t from = 0;
    for (size_t at; (at = g.find(' ', from)) != std::string::npos; from = at + 1)
      add(g.substr(from, at - from), " ");
    add(g.substr(from), " ");
  }
  flush();
}

int snes_ovl_hand_over(const uint32_t* img, int w, int h, const uint32_t** pixels, int* width, int* height) {
  if (!img) w = h = 0;
  if (pixels) *pixels = img;
  if (width) *width = w;
  if (height) *height = h;
  return img != nullptr;
}
