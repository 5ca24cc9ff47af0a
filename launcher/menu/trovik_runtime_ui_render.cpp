// Software drawing of the in-game settings menu into a 0xAARRGGBB frame, with
// a built-in 5 x 7 font scaled by a whole factor.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "launcher/menu/trovik_runtime_ui.h"

namespace {

// A glyph is seven rows of five columns, '#' for a lit pixel.
struct GlyphArt {
  const char* rows[7];
};

constexpr uint64_t glyph_bits(const GlyphArt& g) {
  uint64_t bits = 0;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c)
      if (g.rows[r][c] == '#') bits |= uint64_t{1} << (5 * r + (4 - c));
  return bits;
}

constexpr GlyphArt kFallbackArt = {{".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}};

// Codes 32 to 95; the fallback stands for the codes the font leaves out.
constexpr GlyphArt kArt[64] = {
    {{".....", ".....", ".....", ".....", ".....", ".....", "....."}},  // space
    {{"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},  // !
    kFallbackArt,                                                       // "
    {{".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},  // #
    kFallbackArt,                                                       // $
    {{"##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"}},  // %
    kFallbackArt,                                                       // &
    {{"..#..", "..#..", ".....", ".....", ".....", ".....", "....."}},  // '
    {{"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},  // (
    {{".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},  // )
    kFallbackArt,                                                       // *
    {{".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},  // +
    {{".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},  // ,
    {{".....", ".....", ".....", "#####", ".....", ".....", "....."}},  // -
    {{".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},  // .
    {{"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},  // /
    {{".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},  // 0
    {{"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},  // 1
    {{".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},  // 2
    {{"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},  // 3
    {{"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},  // 4
    {{"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},  // 5
    {{"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},  // 6
    {{"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},  // 7
    {{".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},  // 8
    {{".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},  // 9
    {{".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},  // :
    kFallbackArt,                                                       // ;
    {{"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},  // <
    {{".....", ".....", "#####", ".....", "#####", ".....", "....."}},  // =
    {{".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},  // >
    {{".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."}},  // ?
    kFallbackArt,                                                       // @
    {{".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},  // A
    {{"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},  // B
    {{".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},  // C
    {{"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},  // D
    {{"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},  // E
    {{"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},  // F
    {{".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},  // G
    {{"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},  // H
    {{".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},  // I
    {{"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},  // J
    {{"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},  // K
    {{"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},  // L
    {{"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},  // M
    {{"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},  // N
    {{".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},  // O
    {{"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},  // P
    {{".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},  // Q
    {{"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},  // R
    {{".####", "#....", "#....", ".###.", "....#", "....#", "####."}},  // S
    {{"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},  // T
    {{"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},  // U
    {{"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},  // V
    {{"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},  // W
    {{"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},  // X
    {{"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},  // Y
    {{"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},  // Z
    {{".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},  // [
    kFallbackArt,                                                       // backslash
    {{".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},  // ]
    kFallbackArt,                                                       // ^
    {{".....", ".....", ".....", ".....", ".....", ".....", "#####"}},  // _
};

constexpr auto make_font() {
  struct Font {
    uint64_t g[64];
  } f{};
  for (int i = 0; i < 64; ++i) f.g[i] = glyph_bits(kArt[i]);
  return f;
}

constexpr auto kFontTable = make_font();
constexpr uint64_t kFallbackGlyph = glyph_bits(kFallbackArt);

}  // namespace

const uint64_t* const kMenuFont5x7 = kFontTable.g;

namespace {

struct Palette {
  uint32_t rule, highlight, accent, panel, dim, bright;
};

struct ToastColours {
  float background[3], border[3], message[3];
};

enum System { kDefault, kPs, kGba, kGbc, kGb, kGe, kNds, kN64, kNes, kSystems };

constexpr Palette kPalettes[kSystems] = {
    {0x2B3550, 0x242F46, 0x9A5CFF, 0x131A28, 0x8690A8, 0xEBEDF6},  // default
    {0x283147, 0x202C45, 0x2D7CFF, 0x121725, 0x7D89A2, 0xE8EBF5},  // PS
    {0x342F52, 0x292545, 0x766CF0, 0x17152A, 0x8582A4, 0xEBEAF4},  // GBA
    {0x3B2943, 0x2D1F34, 0x9A5CFF, 0x1A121D, 0x97899E, 0xEEEAF0},  // GBC
    {0x2D381F, 0x232C18, 0x9A5CFF, 0x141A0F, 0x8A9279, 0xE9ECDF},  // GB
    {0x25344B, 0x1F2C43, 0x16A1E6, 0x111725, 0x7E8AA3, 0xE9ECF5},  // GE
    {0x343B44, 0x212A30, 0x5392EC, 0x13151A, 0x8E97A2, 0xEBEFF4},  // NDS
    {0x34363B, 0x2C2E34, 0x3473DF, 0x181A1D, 0x898E97, 0xECEDF0},  // N64
    {0x33373C, 0x2C2F36, 0xE43127, 0x181B1E, 0x898E95, 0xEBEBED},  // NES
};

// The launcher theme's surface, link and text colours of each system.
constexpr ToastColours kToast[kSystems] = {
    {{0.078f, 0.102f, 0.157f}, {0.604f, 0.361f, 1.0f}, {0.925f, 0.933f, 0.965f}},
    {{0.071f, 0.094f, 0.149f}, {0.18f, 0.49f, 1.0f}, {0.91f, 0.925f, 0.961f}},
    {{0.094f, 0.086f, 0.165f}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f}},
    {{0.102f, 0.071f, 0.114f}, {0.604f, 0.361f, 1.0f}, {0.937f, 0.918f, 0.945f}},
    {{0.082f, 0.102f, 0.059f}, {0.604f, 0.361f, 1.0f}, {0.914f, 0.929f, 0.878f}},
    {{0.067f, 0.094f, 0.149f}, {0.09f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f}},
    {{0.075f, 0.086f, 0.102f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f}},
    {{0.098f, 0.102f, 0.114f}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f}},
    {{0.098f, 0.106f, 0.118f}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f}},
};

bool prefix_nocase(const char* s, const char* p) {
  for (; *p; ++s, ++p) {
    char c = *s >= 'a' && *s <= 'z' ? (char)(*s - 32) : *s;
    if (c != *p) return false;
  }
  return true;
}

System system_of(const TrovikRuntimeUi* ui) {
  const char* s = ui->desc.system_name;
  if (!s) return kDefault;
  if (prefix_nocase(s, "PS")) return kPs;
  if (prefix_nocase(s, "GBA")) return kGba;
  if (prefix_nocase(s, "GBC")) return kGbc;
  if (prefix_nocase(s, "GB")) return kGb;
  if (prefix_nocase(s, "GE")) return kGe;
  if (prefix_nocase(s, "N64")) return kN64;
  if (prefix_nocase(s, "NES")) return kNes;
  if (prefix_nocase(s, "NDS")) return kNds;
  return kDefault;
}

uint32_t rgb_of(const float c[3]) {
  return (uint32_t)(c[0] * 255.0f) << 16 | (uint32_t)(c[1] * 255.0f) << 8 | (uint32_t)(c[2] * 255.0f);
}

struct Canvas {
  uint32_t* pixels;
  int width, height, stride;
  uint32_t* row(int y) const {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + (ptrdiff_t)stride * y);
  }
};

void rect(const Canvas& c, int x, int y, int w, int h, uint32_t colour, int alpha) {
  int x1 = x + w, y1 = y + h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x1 > c.width) x1 = c.width;
  if (y1 > c.height) y1 = c.height;
  if (x >= x1 || y >= y1) return;
  const uint32_t solid = 0xFF000000u | (colour & 0xFFFFFFu);
  for (int yy = y; yy < y1; ++yy) {
    uint32_t* r = c.row(yy);
    if (alpha >= 255) {
      for (int xx = x; xx < x1; ++xx) r[xx] = solid;
      continue;
    }
    const uint32_t a = alpha < 0 ? 0 : (uint32_t)alpha, na = 255 - a;
    const uint32_t cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
    for (int xx = x; xx < x1; ++xx) {
      uint32_t old = r[xx];
      uint32_t nr = (a * cr + na * ((old >> 16) & 0xFF)) / 255;
      uint32_t ng = (a * cg + na * ((old >> 8) & 0xFF)) / 255;
      uint32_t nb = (a * cb + na * (old & 0xFF)) / 255;
      r[xx] = 0xFF000000u | nr << 16 | ng << 8 | nb;
    }
  }
}

void outline(const Canvas& c, int x, int y, int w, int h, int t, uint32_t colour) {
  rect(c, x, y, w, t, colour, 255);
  rect(c, x, y + h - t, w, t, colour, 255);
  rect(c, x, y + t, t, h - 2 * t, colour, 255);
  rect(c, x + w - t, y + t, t, h - 2 * t, colour, 255);
}

uint64_t glyph_of(unsigned char ch) {
  if (ch >= 'a' && ch <= 'z') ch = (unsigned char)(ch - 32);
  if (ch < 32 || ch > 95) return kFallbackGlyph;
  return kFontTable.g[ch - 32];
}

void draw_text(const Canvas& c, int x, int y, int scale, uint32_t colour, const char* text, size_t len, int right) {
  for (size_t i = 0; i < len; ++i) {
    unsigned char ch = (unsigned char)text[i];
    if (ch >= 128) continue;
    if (x + 5 * scale > right) return;
    uint64_t g = glyph_of(ch);
    for (int r = 0; r < 7; ++r)
      for (int col = 0; col < 5; ++col)
        if ((g >> (5 * r + 4 - col)) & 1) rect(c, x + col * scale, y + r * scale, scale, scale, colour, 255);
    x += 6 * scale;
  }
}

void draw_text(const Canvas& c, int x, int y, int scale, uint32_t colour, const char* text, int right) {
  draw_text(c, x, y, scale, colour, text, std::strlen(text), right);
}

int text_width(const char* text, size_t len, int scale) {
  int n = 0;
  for (size_t i = 0; i < len; ++i)
    if ((unsigned char)text[i] < 128) ++n;
  return n * 6 * scale;
}

int text_width(const char* text, int scale) { return text_width(text, std::strlen(text), scale); }

// The value text of an item row; empty for readings and drawings.
void value_text(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* it, char* out, size_t size) {
  out[0] = '\0';
  if (it->kind == TROVIK_UI_READING || it->kind == TROVIK_UI_DRAWING) return;
  if (it->kind == TROVIK_UI_ACTION) {
    std::snprintf(out, size, ">");
    return;
  }
  int32_t v = 0;
  if (!trovik_runtime_ui_current_value(ui, it, &v)) {
    std::snprintf(out, size, "?");
    return;
  }
  if (it->kind == TROVIK_UI_TOGGLE) {
    std::snprintf(out, size, "%s", v ? "On" : "Off");
    return;
  }
  if (it->kind == TROVIK_UI_CHOICE && it->choices) {
    int64_t index = -1;
    if (it->choice_values) {
      size_t n = it->choice_count ? it->choice_count : (size_t)((int64_t)it->max - it->min + 1);
      for (size_t i = 0; i < n; ++i)
        if (it->choice_values[i] == v) {
          index = (int64_t)i;
          break;
        }
    } else {
      index = (int64_t)v - it->min;
    }
    if (index < 0 || (size_t)index >= it->choice_count || !it->choices[index]) {
      std::snprintf(out, size, "?");
      return;
    }
    std::snprintf(out, size, "%s", it->choices[index]);
    return;
  }
  std::snprintf(out, size, "%d", (int)v);
}

bool bad_frame(uint32_t* pixels, int width, int height, int stride) {
  return !pixels || width <= 0 || height <= 0 || stride < 4 * width;
}

}  // namespace

void render_toast_argb(const TrovikRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride, int s) {
  if (!ui || bad_frame(pixels, width, height, stride) || !trovik_runtime_ui_toast_visible(ui)) return;
  if (s < 1) s = 1;
  const Canvas c{pixels, width, height, stride};
  const ToastColours& tc = kToast[system_of(ui)];
  struct Line {
    const char* text;
    size_t len;
  } lines[8];
  int count = 0;
  const bool titled = ui->toast_title[0] != '\0';
  if (titled) lines[count++] = {ui->toast_title, std::strlen(ui->toast_title)};
  for (const char* p = ui->toast_message; count < 8;) {
    const char* nl = std::strchr(p, '\n');
    size_t len = nl ? (size_t)(nl - p) : std::strlen(p);
    if (len == 0) break;
    lines[count++] = {p, len};
    if (!nl) break;
    p = nl + 1;
  }
  if (count == 0) return;
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    int w = text_width(lines[i].text, lines[i].len, s);
    if (w > widest) widest = w;
  }
  int bw = widest + 8 * s;
  if (bw > width - 2 * s) bw = width - 2 * s;
  int bx = (width - bw) / 2, by = 4 * s, bh = 9 * s * count + 6 * s;
  rect(c, bx, by, bw, bh, rgb_of(tc.background), (int)(230.0f * ui->panel_opacity));
  outline(c, bx, by, bw, bh, s == 1 ? 1 : s / 2, rgb_of(tc.border));
  for (int i = 0; i < count; ++i) {
    uint32_t colour = i == 0 && titled ? rgb_of(tc.border) : rgb_of(tc.message);
    draw_text(c, bx + 4 * s, 8 * s + 9 * s * i, s, colour, lines[i].text, lines[i].len, bx + bw - 4 * s);
  }
}

void trovik_runtime_ui_render_argb8888(TrovikRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride) {
  if (!ui || bad_frame(pixels, width, height, stride)) return;
  if (!ui->open) {
    if (trovik_runtime_ui_toast_visible(ui))
      render_toast_argb(ui, pixels, width, height, stride, height / 224 > 1 ? height / 224 : 1);
    return;
  }
  const Canvas c{pixels, width, height, stride};
  const Palette& pal = kPalettes[system_of(ui)];
  const int k = height < 224 ? 1 : height / 224;

  float dim = 130.0f * ui->backdrop_dim / 0.5882353f;
  rect(c, 0, 0, width, height, 0x000000, dim >= 255.0f ? 255 : (int)dim);

  int pw = 244 * k;
  if (pw > width - 12 * k) pw = width - 12 * k;
  const int x0 = (width - pw) / 2;
  const int ph = height - 12 * k;
  rect(c, x0, 6 * k, pw, ph, pal.panel, (int)(238.0f * ui->panel_opacity));
  outline(c, x0, 6 * k, pw, ph, k, pal.accent);
  const int L = x0 + 8 * k, R = x0 + pw - 8 * k;

  // Header.
  const char* title = ui->desc.title ? ui->desc.title : "Settings";
  char page[256];
  const char* right_text = ui->desc.subtitle ? ui->desc.subtitle : "";
  if (ui->focus && ui->folder_path[0]) {
    trovik_runtime_ui_page_title(ui, page, sizeof page);
    right_text = page;
  }
  draw_text(c, L, 14 * k, k, pal.accent, title, R);
  const int tw = text_width(title, k), rw = text_width(right_text, k);
  const int shift = tw + rw + 4 * k > pw - 16 * k ? 10 * k : 0;
  int rx = R - rw;
  if (rx < L) rx = L;
  draw_text(c, rx, shift ? 24 * k : 14 * k, k, pal.dim, right_text, R);
  rect(c, L, 30 * k + shift, pw - 16 * k, k, pal.rule, 255);

  // List.
  const int first_y = 38 * k + shift, row_h = 15 * k;
  int visible = (height - 34 * k - first_y) / row_h;
  if (visible < 1) visible = 1;
  size_t rows = 0;
  int selected = 0;
  if (!ui->focus) {
    rows = ui->section_count;
    selected = ui->current_section;
  } else if (ui->current_section >= 0 && (size_t)ui->current_section < ui->section_count) {
    rows = trovik_runtime_ui_page_entry_count(ui);
    selected = ui->entry_cursor;
  }
  const int first = selected < visible ? 0 : selected - visible + 1;
  for (int i = 0; i < visible && (size_t)(first + i) < rows; ++i) {
    const int index = first + i, y = first_y + i * row_h;
    const bool sel = index == selected;
    if (sel) rect(c, x0 + 4 * k, y - 3 * k, pw - 8 * k, 15 * k, pal.highlight, 255);
    char name[128];
    const char* label = nullptr;
    const TrovikRuntimeUiItem* it = nullptr;
    if (!ui->focus) {
      label = ui->sections[index];
    } else {
      it = trovik_runtime_ui_page_entry(ui, (size_t)index, name, sizeof name);
      if (!it) label = name;
    }
    if (label) {
      draw_text(c, L, y, k, sel ? pal.bright : pal.dim, label, R - 12 * k);
      draw_text(c, R - 5 * k, y, k, sel ? pal.accent : pal.dim, ">", R);
      continue;
    }
    const bool lit = sel && trovik_runtime_ui_item_enabled(ui, it);
    char value[128];
    value_text(ui, it, value, sizeof value);
    const int vw = text_width(value, k);
    draw_text(c, L, y, k, lit ? pal.bright : pal.dim, it->label ? it->label : "", value[0] ? R - vw - 8 * k : R);
    if (value[0]) draw_text(c, R - vw, y, k, lit ? pal.accent : pal.dim, value, R);
  }

  // Footer hint.
  rect(c, L, height - 38 * k, pw - 16 * k, k, pal.rule, 255);
  const char* hint = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
  if (ui->focus) {
    char name[8];
    const TrovikRuntimeUiItem* it =
        ui->entry_cursor >= 0 ? trovik_runtime_ui_page_entry(ui, (size_t)ui->entry_cursor, name, sizeof name)
                              : nullptr;
    if (it && it->help && it->help[0])
      hint = it->help;
    else if (!it && name[0])
      hint = "ENTER OPEN  ESC BACK";
  }
  draw_text(c, L, height - 31 * k, k, pal.dim, hint, R);

  // Status: one status frame per drawn frame.
  if (ui->status_frames > 0) {
    draw_text(c, R - text_width(ui->status, k), height - 18 * k, k, pal.accent, ui->status, R);
    --ui->status_frames;
  }
  if (trovik_runtime_ui_toast_visible(ui)) render_toast_argb(ui, pixels, width, height, stride, k);
}
