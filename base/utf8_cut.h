// Cutting UTF-8 text to a byte budget without splitting a character: a cut
// never lands on a continuation byte (10xxxxxx), so what is kept stays valid
// text. Text that is not UTF-8 is cut by the same rule.
#pragma once

#include <cstddef>
#include <cstring>

// Whether a cut before s[at] keeps every character whole.
inline bool utf8_is_cut(const char* s, size_t at) { return ((unsigned char)s[at] & 0xC0) != 0x80; }

// The longest cut at or before at, and not before floor (floor itself when
// none lies between). s[at] must be readable (the text's NUL will do).
inline size_t utf8_cut_back(const char* s, size_t at, size_t floor = 0) {
  while (at > floor && !utf8_is_cut(s, at)) --at;
  return at;
}

// The first cut at or after at and before end; end when there is none.
inline size_t utf8_cut_forward(const char* s, size_t at, size_t end) {
  while (at < end && !utf8_is_cut(s, at)) ++at;
  return at;
}

// Copies src into dst cut to size - 1 bytes on a character boundary (null
// copies an empty text); nothing for a size of 0. dst may overlap src.
inline void utf8_copy_cut(char* dst, size_t size, const char* src) {
  if (!size) return;
  size_t n = src ? std::strlen(src) : 0;
  if (n >= size) n = utf8_cut_back(src, size - 1);
  if (n) std::memmove(dst, src, n);
  dst[n] = 0;
}
