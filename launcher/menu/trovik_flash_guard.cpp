#include "launcher/menu/trovik_flash_guard.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

struct TrovikFlashGuard {
  uint32_t* shown;
  size_t capacity;
  int32_t width, height;
  int32_t valid;
  int32_t limit;
  int32_t shown_avg[3];
  int32_t prev_avg[3];
  int32_t limited_run;
  int32_t direction;
  int32_t hold;
  uint64_t frames_seen, frames_limited, flashes;
  uint32_t largest_change;
};

static constexpr int kHoldFrames = 44;

static inline uint32_t* row_of(uint32_t* pixels, int stride, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + (ptrdiff_t)stride * y);
}

static inline int iabs(int v) { return v < 0 ? -v : v; }

static inline void count_down(TrovikFlashGuard* g) {
  if (g->hold > 0) --g->hold;
}

// Channel averages over columns 0, 4, 8, ... of rows 0, 2, 4, ...
static void averages(uint32_t* pixels, int w, int h, int stride, int32_t out[3]) {
  uint64_t sum[3] = {0, 0, 0};
  uint64_t samples = 0;
  for (int y = 0; y < h; y += 2) {
    const uint32_t* r = row_of(pixels, stride, y);
    for (int x = 0; x < w; x += 4) {
      uint32_t p = r[x];
      sum[0] += p & 0xFF;
      sum[1] += (p >> 8) & 0xFF;
      sum[2] += (p >> 16) & 0xFF;
      ++samples;
    }
  }
  if (!samples) samples = 1;
  for (int c = 0; c < 3; ++c) out[c] = (int32_t)(sum[c] / samples);
}

static void store(TrovikFlashGuard* g, uint32_t* pixels, int w, int h, int stride) {
  for (int y = 0; y < h; ++y) std::memcpy(g->shown + (size_t)y * w, row_of(pixels, stride, y), (size_t)w * 4);
}

TrovikFlashGuard* trovik_flash_guard_create() {
  TrovikFlashGuard* g = static_cast<TrovikFlashGuard*>(std::calloc(1, sizeof(TrovikFlashGuard)));
  if (g) g->limit = 12;
  return g;
}

void trovik_flash_guard_destroy(TrovikFlashGuard* g) {
  if (!g) return;
  std::free(g->shown);
  std::free(g);
}

void trovik_flash_guard_set_limit(TrovikFlashGuard* g, int limit) {
  if (g) g->limit = limit < 0 ? 0 : limit > 255 ? 255 : limit;
}

int trovik_flash_guard_get_limit(const TrovikFlashGuard* g) { return g ? g->limit : 0; }

void trovik_flash_guard_reset(TrovikFlashGuard* g) {
  if (!g) return;
  g->valid = 0;
  g->limited_run = 0;
  g->direction = 0;
  g->hold = 0;
}

void trovik_flash_guard_get_stats(const TrovikFlashGuard* g, TrovikFlashGuardStats* s) {
  if (!s) return;
  std::memset(s, 0, sizeof *s);
  if (!g) return;
  s->frames_seen = g->frames_seen;
  s->frames_limited = g->frames_limited;
  s->flashes = g->flashes;
  s->largest_change = g->largest_change;
  s->hold_active = g->hold > 0 ? 1 : 0;
}

int trovik_flash_guard_apply(TrovikFlashGuard* g, uint32_t* pixels, int w, int h, int stride) {
  if (!g || !pixels || w <= 0 || h <= 0 || stride < 4 * w || g->limit == 0) return 0;
  if (w != g->width || h != g->height || !g->shown) {
    size_t need = (size_t)w * (size_t)h;
    if (g->capacity < need) {
      uint32_t* grown = static_cast<uint32_t*>(std::realloc(g->shown, need * 4));
      if (!grown) return 0;
      g->shown = grown;
      g->capacity = need;
    }
    g->width = w;
    g->height = h;
    trovik_flash_guard_reset(g);
  }
  ++g->frames_seen;
  int32_t in[3];
  averages(pixels, w, h, stride, in);

  if (!g->valid) {
    count_down(g);
    std::memcpy(g->prev_avg, in, sizeof in);
    std::memcpy(g->shown_avg, in, sizeof in);
    store(g, pixels, w, h, stride);
    g->valid = 1;
    g->limited_run = 0;
    return 0;
  }

  // Direction of this frame's change against the previous input.
  int d[3], m = 0;
  for (int c = 0; c < 3; ++c) {
    d[c] = in[c] - g->prev_avg[c];
    if (iabs(d[c]) > m) m = iabs(d[c]);
  }
  int s = d[0] + d[1] + d[2];
  if ((uint32_t)m > g->largest_change) g->largest_change = (uint32_t)m;
  if (s == 0) {
    count_down(g);
  } else {
    int dir = s > 0 ? 1 : -1;
    if (m < g->limit) {
      count_down(g);
    } else if (g->direction != 0 && g->direction != dir) {
      if (g->hold == 0) ++g->flashes;
      g->direction = dir;
      g->hold = kHoldFrames;
    } else {
      g->direction = dir;
      count_down(g);
    }
  }
  std::memcpy(g->prev_avg, in, sizeof in);

  int v = 0;
  for (int c = 0; c < 3; ++c)
    if (iabs(in[c] - g->shown_avg[c]) > v) v = iabs(in[c] - g->shown_avg[c]);

  if (v > g->limit && (g->limited_run < 2 || g->hold > 0)) {
    int f = g->limit * 256 / v;
    f = f < 1 ? 1 : f > 255 ? 255 : f;
    for (int y = 0; y < h; ++y) {
      uint32_t* r = row_of(pixels, stride, y);
      uint32_t* kept = g->shown + (size_t)y * w;
      for (int x = 0; x < w; ++x) {
        uint32_t a = kept[x], b = r[x];
        uint32_t outp = b & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
          int sh = (int)((a >> (8 * c)) & 0xFF), ip = (int)((b >> (8 * c)) & 0xFF);
          // Arithmetic shift: a darkening step rounds towards the darker value.
          int ch = sh + (((ip - sh) * f) >> 8);
          outp |= (uint32_t)(ch & 0xFF) << (8 * c);
        }
        r[x] = outp;
        kept[x] = outp;
      }
    }
    averages(pixels, w, h, stride, g->shown_avg);
    ++g->limited_run;
    ++g->frames_limited;
    return 1;
  }
  g->limited_run = 0;
  store(g, pixels, w, h, stride);
  std::memcpy(g->shown_avg, in, sizeof in);
  return 0;
}
