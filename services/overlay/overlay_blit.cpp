#include "services/overlay/overlay_blit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static inline uint32_t* row_at(uint32_t* base, int pitch, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(base) + (long)pitch * y);
}

void snes_ovl_blit_panel_rect(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                              int src_width, int src_height, int x, int y, int width, int height) {
  if (!dst || !src || dst_pitch <= 0 || dst_width <= 0 || dst_height <= 0 || src_width <= 0 || src_height <= 0 ||
      width <= 0 || height <= 0)
    return;
  for (int dy = 0; dy < height; ++dy) {
    int ty = y + dy;
    if (ty < 0 || ty >= dst_height) continue;
    const uint32_t* srow = src + (long)(dy * (long)src_height / height) * src_width;
    uint32_t* drow = row_at(dst, dst_pitch, ty);
    for (int dx = 0; dx < width; ++dx) {
      int tx = x + dx;
      if (tx < 0 || tx >= dst_width) continue;
      uint32_t s = srow[dx * (long)src_width / width];
      uint32_t a = s >> 24;
      if (a == 0) continue;
      if (a == 255) {
        drow[tx] = s;
        continue;
      }
      uint32_t d = drow[tx], out = 0;
      for (int sh = 0; sh <= 16; sh += 8) {
        uint32_t sc = (s >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
        out |= ((sc * a + dc * (255 - a)) / 255) << sh;
      }
      drow[tx] = out | 0xFF000000u;
    }
  }
}

void snes_ovl_fit_panel(int src_width, int src_height, int dst_width, int dst_height, int* x, int* y, int* width,
                        int* height) {
  *x = *y = *width = *height = 0;
  if (src_width <= 0 || src_height <= 0 || dst_width <= 0 || dst_height <= 0) return;
  int w, h;
  if (src_height * dst_width < src_width * dst_height) {
    w = dst_width;
    h = src_height * dst_width / src_width;
  } else {
    w = src_width * dst_height / src_height;
    h = src_height * w / src_width;
  }
  if (h > dst_height) {
    h = dst_height;
    w = src_width * dst_height / src_height;
    *y = 0;
  } else {
    *y = (dst_height - h) >> 1;
  }
  *x = (dst_width - w) / 2;
  *width = w;
  *height = h;
}

void snes_ovl_blit_panel(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                         int src_width, int src_height) {
  int x, y, w, h;
  snes_ovl_fit_panel(src_width, src_height, dst_width, dst_height, &x, &y, &w, &h);
  if (w <= 0 || h <= 0) return;
  snes_ovl_blit_panel_rect(dst, dst_pitch, dst_width, dst_height, src, src_width, src_height, x, y, w, h);
}

void snes_ovl_upscale_frame(uint32_t* dst, int dst_pitch, int dst_width, int dst_height, const uint32_t* src,
                            int src_pitch, int src_width, int src_height) {
  if (!dst || !src || dst_pitch <= 0 || src_pitch <= 0 || dst_width <= 0 || dst_height <= 0 || src_width <= 0 ||
      src_height <= 0)
    return;
  for (int y = 0; y < dst_height; ++y) {
    const uint32_t* srow = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) +
                                                             (long)src_pitch * (y * (long)src_height / dst_height));
    uint32_t* drow = row_at(dst, dst_pitch, y);
    for (int x = 0; x < dst_width; ++x) drow[x] = srow[x * (long)src_width / dst_width];
  }
}

void snes_ovl_sample_thumb(uint32_t* dst, int tw, int th, const uint32_t* src, int width, int height) {
  for (int y = 0; y < th; ++y) {
    const uint32_t* srow = src + (long)(y * height / th) * width;
    uint32_t* drow = dst + (long)y * tw;
    int x = 0;
#if defined(__SSE2__)
    // Every second column (the usual 256-wide frame): even lanes of pairs.
    if (width == 2 * tw) {
      const __m128 opaque = _mm_castsi128_ps(_mm_set1_epi32((int)0xFF000000u));
      for (; x + 4 <= tw; x += 4) {
        __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(srow + 2 * x));
        __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(srow + 2 * x + 4));
        __m128 even = _mm_or_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), opaque);
        _mm_storeu_ps(reinterpret_cast<float*>(drow + x), even);
      }
    }
#endif
    for (; x < tw; ++x) drow[x] = srow[(long)x * width / tw] | 0xFF000000u;
  }
}
