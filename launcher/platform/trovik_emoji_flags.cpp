// Country flags drawn from a picture holding all of them in a 26 x 26 grid:
// the row is the first letter of the region code, the column the second.
#include <stb_image.h>

#include <cstdlib>
#include <cstring>

#include "launcher/platform/launcher_platform.h"
#include "launcher/platform/trovik_emoji.h"

namespace {

constexpr int kGrid = 26;

uint8_t* g_sheet = nullptr;
int g_sheet_w = 0;
int g_cell_w = 0, g_cell_h = 0;
uint8_t g_present[kGrid * kGrid];

int letter_index(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

int cell_of(char first, char second) {
  int r = letter_index(first), c = letter_index(second);
  return r < 0 || c < 0 ? -1 : r * kGrid + c;
}

}  // namespace

int trovik_emoji_flags_load(const char* path) {
  if (!path || !path[0]) return 0;
  int w = 0, h = 0;
  uint8_t* pic = launcher_image_load_rgba(path, &w, &h);
  if (!pic) return 0;
  if (w < kGrid || h < kGrid || w % kGrid || h % kGrid) {
    stbi_image_free(pic);
    return 0;
  }
  stbi_image_free(g_sheet);
  g_sheet = pic;
  g_sheet_w = w;
  g_cell_w = w / kGrid;
  g_cell_h = h / kGrid;
  for (int cell = 0; cell < kGrid * kGrid; ++cell) {
    const int x0 = (cell % kGrid) * g_cell_w, y0 = (cell / kGrid) * g_cell_h;
    uint8_t found = 0;
    for (int y = 0; y < g_cell_h && !found; ++y)
      for (int x = 0; x < g_cell_w && !found; ++x)
        if (g_sheet[((size_t)(y0 + y) * g_sheet_w + x0 + x) * 4 + 3]) found = 1;
    g_present[cell] = found;
  }
  return 1;
}

int trovik_emoji_flags_available() { return g_sheet ? 1 : 0; }

int trovik_emoji_flags_has(char first, char second) {
  int cell = cell_of(first, second);
  return g_sheet && cell >= 0 && g_present[cell] ? 1 : 0;
}

int trovik_emoji_flags_code(const char* text, size_t length, char* first, char* second) {
  if (!text || length != 8) return 0;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  for (int half = 0; half < 2; ++half) {
    const uint8_t* p = t + 4 * half;
    if (p[0] != 0xF0 || p[1] != 0x9F || p[2] != 0x87 || p[3] < 0xA6 || p[3] > 0xBF) return 0;
  }
  if (first) *first = (char)('A' + (t[3] - 0xA6));
  if (second) *second = (char)('A' + (t[7] - 0xA6));
  return 1;
}

int trovik_emoji_flags_render(char first, char second, int height, TrovikEmojiImage* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!trovik_emoji_flags_has(first, second) || height <= 0) return 0;
  const int width = (int)((float)g_cell_w * (float)height / (float)g_cell_h + 0.5f);
  if (width <= 0) return 0;
  uint8_t* px = static_cast<uint8_t*>(std::malloc((size_t)width * height * 4));
  if (!px) return 0;
  const int cell = cell_of(first, second);
  const int x0 = (cell % kGrid) * g_cell_w, y0 = (cell / kGrid) * g_cell_h;
  const float ry = (float)g_cell_h / (float)height, rx = (float)g_cell_w / (float)width;

  // Source rows [floor(i * r), floor((i + 1) * r)), at least one, inside the cell.
  auto span = [](int i, float r, int limit, int* lo, int* hi) {
    *lo = (int)((float)i * r);
    *hi = (int)((float)(i + 1) * r);
    if (*lo > limit - 1) *lo = limit - 1;
    if (*hi > limit) *hi = limit;
    if (*hi <= *lo) *hi = *lo + 1;
  };
  for (int y = 0; y < height; ++y) {
    int sy0, sy1;
    span(y, ry, g_cell_h, &sy0, &sy1);
    for (int x = 0; x < width; ++x) {
      int sx0, sx1;
      span(x, rx, g_cell_w, &sx0, &sx1);
      float r = 0, g = 0, b = 0, a = 0;
      int count = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const uint8_t* s = g_sheet + ((size_t)(y0 + sy) * g_sheet_w + x0 + sx) * 4;
          float w = s[3] / 255.0f;
          r += s[0] * w;
          g += s[1] * w;
          b += s[2] * w;
          a += w;
          ++count;
        }
      uint8_t* d = px + ((size_t)y * width + x) * 4;
      if (a <= 0.0f) {
        d[0] = d[1] = d[2] = d[3] = 0;
        continue;
      }
      d[0] = (uint8_t)(r / a + 0.5f);
      d[1] = (uint8_t)(g / a + 0.5f);
      d[2] = (uint8_t)(b / a + 0.5f);
      d[3] = (uint8_t)(a / (float)count * 255.0f + 0.5f);
    }
  }
  out->width = width;
  out->height = height;
  out->pixels = px;
  return 1;
}
