#include "launcher/menu/trovik_frame_blend.h"

#include <cstdlib>
#include <cstring>

struct TrovikFrameBlend {
  uint32_t* previous;
  size_t capacity;
  int width, height;
  bool valid;
};

static inline uint32_t mix(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

// One row, four pixels at a time; Keep also stores the unmixed picture.
template <bool Keep>
static inline void mix_row(uint32_t* r, uint32_t* prev, int w) {
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    const uint32_t a0 = r[x], a1 = r[x + 1], a2 = r[x + 2], a3 = r[x + 3];
    r[x] = mix(a0, prev[x]);
    r[x + 1] = mix(a1, prev[x + 1]);
    r[x + 2] = mix(a2, prev[x + 2]);
    r[x + 3] = mix(a3, prev[x + 3]);
    if (Keep) {
      prev[x] = a0;
      prev[x + 1] = a1;
      prev[x + 2] = a2;
      prev[x + 3] = a3;
    }
  }
  for (; x < w; ++x) {
    const uint32_t a = r[x];
    r[x] = mix(a, prev[x]);
    if (Keep) prev[x] = a;
  }
}

static inline uint32_t* row(uint32_t* pixels, int stride, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + (long)stride * y);
}

static bool bad(TrovikFrameBlend* b, uint32_t* p, int w, int h, int stride) {
  return !b || !p || w <= 0 || h <= 0 || stride < 4 * w;
}

static bool resize(TrovikFrameBlend* b, int w, int h) {
  size_t need = (size_t)w * (size_t)h;
  if (b->capacity < need) {
    uint32_t* grown = static_cast<uint32_t*>(std::realloc(b->previous, need * 4));
    if (!grown) return false;
    b->previous = grown;
    b->capacity = need;
  }
  b->width = w;
  b->height = h;
  b->valid = false;
  return true;
}

TrovikFrameBlend* trovik_frame_blend_create() {
  return static_cast<TrovikFrameBlend*>(std::calloc(1, sizeof(TrovikFrameBlend)));
}

void trovik_frame_blend_destroy(TrovikFrameBlend* b) {
  if (!b) return;
  std::free(b->previous);
  std::free(b);
}

void trovik_frame_blend_reset(TrovikFrameBlend* b) {
  if (b) b->valid = false;
}

int trovik_frame_blend_apply(TrovikFrameBlend* b, uint32_t* p, int w, int h, int stride) {
  if (bad(b, p, w, h, stride)) return 0;
  if (w == b->width && h == b->height && b->previous && b->valid) {
    for (int y = 0; y < h; ++y) mix_row<true>(row(p, stride, y), b->previous + (size_t)y * w, w);
    return 1;
  }
  if (w != b->width || h != b->height || !b->previous) {
    if (!resize(b, w, h)) return 0;
  }
  for (int y = 0; y < h; ++y) std::memcpy(b->previous + (size_t)y * w, row(p, stride, y), (size_t)w * 4);
  b->valid = true;
  return 0;
}

int trovik_frame_blend_apply_holding(TrovikFrameBlend* b, uint32_t* p, int w, int h, int stride) {
  if (bad(b, p, w, h, stride)) return 0;
  if (w == b->width && h == b->height && b->previous) {
    if (!b->valid) return 0;
    for (int y = 0; y < h; ++y) mix_row<false>(row(p, stride, y), b->previous + (size_t)y * w, w);
    return 1;
  }
  resize(b, w, h);
  return 0;
}
