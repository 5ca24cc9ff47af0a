#include "base/shown_text.h"

#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

// The length of the UTF-8 character at s[0] and its code point; 0 when the
// bytes there are no well-formed character (overlong, a surrogate, past
// U+10FFFF, cut short).
size_t utf8_char(std::string_view s, uint32_t* cp) {
  const auto b = [&](size_t i) { return (unsigned char)s[i]; };
  const unsigned char c = b(0);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (!n || n > s.size()) return 0;
  uint32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    v = v << 6 | (b(i) & 0x3F);
  }
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// Characters that do not print as themselves: controls, line and paragraph
// separators, and the marks that turn the direction of the text round.
bool garbles(uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string text_shown(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t n = utf8_char(text.substr(i), &cp);
    const bool keep = n && !garbles(cp);
    if (!n) n = 1;
    for (size_t k = 0; k < n; ++k) {
      const unsigned char c = (unsigned char)text[i + k];
      if (keep) {
        out += (char)c;
      } else {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    i += n;
  }
  return out;
}

std::string text_quoted(std::string_view text, size_t most) {
  if (text.size() <= most) return text_shown(text);
  size_t n = most;
  while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) --n;  // never half a character
  return text_shown(text.substr(0, n)) + "...";
}

std::string file_shown(const char* path) {
  if (!path) return "";
  std::string p = path;
  char here[4096];
  if (!p.empty() && p[0] == '/' && getcwd(here, sizeof here)) {
    std::string dir = here;
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (p.size() > dir.size() && p.compare(0, dir.size(), dir) == 0) p.erase(0, dir.size());
  }
  return text_shown(p);
}
