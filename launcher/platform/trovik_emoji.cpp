// Emoji sequences in UTF-8 text, and the choice of how one is drawn.
#include <cstdlib>
#include <cstring>

#include "launcher/platform/trovik_emoji.h"

// One code point; anything malformed is U+FFFD taking one byte.
uint32_t trovik_emoji_utf8_decode(const uint8_t* p, size_t n, size_t* len) {
  *len = 1;
  if (n == 0) return 0xFFFD;
  uint8_t b = p[0];
  if (b < 0x80) return b;
  size_t extra;
  uint32_t cp;
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07;
  } else {
    return 0xFFFD;
  }
  if (n < extra + 1) return 0xFFFD;
  for (size_t i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  *len = extra + 1;
  return cp;
}

namespace {

struct Range {
  uint32_t lo, hi;
};

// Emoji shown in colour by themselves.
constexpr Range kPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Emoji drawn as text unless U+FE0F follows.
constexpr Range kTextDefault[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604},   {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620},   {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},
    {0x269B, 0x269C},   {0x26A0, 0x26A0},   {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},
    {0x26CF, 0x26CF},   {0x26D1, 0x26D1},   {0x26D3, 0x26D3},   {0x26E9, 0x26E9},   {0x26EB, 0x26F1},
    {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704},   {0x2708, 0x2709},   {0x270C, 0x270D},
    {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764},
    {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202},
    {0x1F237, 0x1F237},
};

constexpr uint32_t kVs16 = 0xFE0F, kZwj = 0x200D, kKeycap = 0x20E3, kCancelTag = 0xE007F;

template <size_t N>
bool in(const Range (&table)[N], uint32_t cp) {
  for (const Range& r : table)
    if (cp >= r.lo && cp <= r.hi) return true;
  return false;
}

bool is_keycap_base(uint32_t cp) { return cp == '#' || cp == '*' || (cp >= '0' && cp <= '9'); }
bool is_regional(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool is_skin_tone(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool is_tag(uint32_t cp) { return cp >= 0xE0020 && cp <= 0xE007E; }

// A reader over the rest of the text; peek() answers 0xFFFFFFFF at the end.
struct Cursor {
  const uint8_t* p;
  size_t n, pos = 0;
  uint32_t peek(size_t* len) const {
    if (pos >= n) {
      *len = 0;
      return 0xFFFFFFFFu;
    }
    return trovik_emoji_utf8_decode(p + pos, n - pos, len);
  }
  bool take_if(bool (*pred)(uint32_t)) {
    size_t len;
    uint32_t cp = peek(&len);
    if (!len || !pred(cp)) return false;
    pos += len;
    return true;
  }
  bool take(uint32_t want) {
    size_t len;
    uint32_t cp = peek(&len);
    if (!len || cp != want) return false;
    pos += len;
    return true;
  }
};


// Byte length of one emoji element at p, 0 for none.
size_t scan_element(const uint8_t* p, size_t n) {
  Cursor c{p, n};
  size_t len;
  uint32_t cp = c.peek(&len);
  if (!len) return 0;
  c.pos += len;
  if (is_keycap_base(cp)) {
    c.take(kVs16);
    return c.take(kKeycap) ? c.pos : 0;
  }
  if (is_regional(cp)) {
    c.take_if(is_regional);
    return c.pos;
  }
  if (in(kPresentation, cp)) {
    c.take(kVs16);
    if (!is_skin_tone(cp)) c.take_if(is_skin_tone);
    size_t before_tags = c.pos;
    if (c.take_if(is_tag)) {
      while (c.take_if(is_tag)) {
      }
      if (!c.take(kCancelTag)) c.pos = before_tags;  // unclosed tags stay outside
    }
    return c.pos;
  }
  if (in(kTextDefault, cp)) {
    if (!c.take(kVs16)) return 0;
    c.take_if(is_skin_tone);
    return c.pos;
  }
  return 0;
}

bool g_probed = false;
bool g_backend = false;

bool backend_works() {
  if (!g_probed) {
    g_probed = true;
    TrovikEmojiImage probe{};
    g_backend = trovik_emoji_render_freetype("\xF0\x9F\x98\x80", 4, 16, &probe) != 0;
    trovik_emoji_free(&probe);
  }
  return g_backend;
}

}  // namespace

int trovik_emoji_scan(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length) {
  if (!text || !out_offset || !out_length) return 0;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  for (size_t pos = start; pos < length;) {
    size_t el = scan_element(t + pos, length - pos);
    if (!el) {
      size_t step;
      trovik_emoji_utf8_decode(t + pos, length - pos, &step);
      pos += step;
      continue;
    }
    size_t end = pos + el;
    for (;;) {
      size_t zl;
      if (end >= length || trovik_emoji_utf8_decode(t + end, length - end, &zl) != kZwj) break;
      size_t next = scan_element(t + end + zl, length - end - zl);
      if (!next) break;
      end += zl + next;
    }
    *out_offset = pos;
    *out_length = end - pos;
    return 1;
  }
  return 0;
}

const char* trovik_emoji_backend_name() { return backend_works() ? trovik_emoji_freetype_name() : "none"; }

int trovik_emoji_backend_available() { return backend_works() ? 1 : 0; }

int trovik_emoji_render(const char* text, size_t length, int pixel_size, TrovikEmojiImage* out) {
  if (out) std::memset(out, 0, sizeof *out);
  if (!text || !length || pixel_size <= 0 || !out) return 0;
  char first, second;
  if (trovik_emoji_flags_code(text, length, &first, &second) && trovik_emoji_flags_has(first, second))
    return trovik_emoji_flags_render(first, second, pixel_size, out);
  if (!backend_works()) return 0;
  return trovik_emoji_render_freetype(text, length, pixel_size, out);
}

void trovik_emoji_free(TrovikEmojiImage* image) {
  if (!image) return;
  std::free(image->pixels);
  image->pixels = nullptr;
  image->width = 0;
  image->height = 0;
}
