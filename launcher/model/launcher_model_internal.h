// Helpers shared by the launcher model's units. Not a public surface.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/player_files.h"
#include "base/utf8_cut.h"

template <typename T>
inline T lm_clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Copies src cut to size - 1 bytes (null copies an empty text); a cut falls
// on a UTF-8 character boundary, so labels and names stay valid text.
inline void lm_copy_text(char* dst, size_t size, const char* src) { utf8_copy_cut(dst, size, src); }

// Copies a path only when it fits whole; a cut path could name another file.
inline bool lm_copy_path(char* dst, size_t size, const char* src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n >= size) return false;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
  return true;
}

inline const char* lm_file_name_part(const char* path) {
  const char* a = std::strrchr(path, '/');
  const char* b = std::strrchr(path, '\\');
  const char* s = a > b ? a : b;
  return s ? s + 1 : path;
}

// A regular file that opens; a pipe or a device is refused without waiting.
inline bool lm_opens_for_reading(const char* path) {
  return path && path[0] && PlayerFileReadable(path, (size_t)-1);
}

// A disc's companion file ("*.sbi", any case), not an image.
inline bool lm_ends_with_sbi(const char* p) {
  size_t n = std::strlen(p);
  if (n <= 3) return false;
  const char* e = p + n - 4;
  return e[0] == '.' && (e[1] | 0x20) == 's' && (e[2] | 0x20) == 'b' && (e[3] | 0x20) == 'i';
}

// Index of v in list, -1 when absent.
inline int lm_index_of(const int* list, int n, int v) {
  for (int i = 0; i < n; ++i)
    if (list[i] == v) return i;
  return -1;
}

// Next entry of list after v, wrapping; fallback when v is not listed.
inline int lm_cycle_in(const int* list, int n, int v, int fallback) {
  int i = lm_index_of(list, n, v);
  return i < 0 ? fallback : list[(i + 1) % n];
}
