// Rewind ring and filmstrip. Slot buffers are sized once from the first
// snapshot (with headroom) and reused, so steady-state capture allocates
// nothing. The slots (with their thumbnails) and the buffers lie in blocks
// allocated and touched when the ring is configured: a fresh page costs a
// fault the first time it is written, and the ring's 21 MB of them would
// otherwise fall on the first few hundred frames of play. On Linux the
// blocks are huge pages the kernel fills in one call, which here costs a
// tenth of touching small pages one by one.
#include "services/play/rewind.h"

#if defined(__linux__)
#include <sys/mman.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14 on; an older kernel refuses it and the block is written instead
#endif
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ranged_number.h"
#include "runtime/core/routine_proof.h"
#include "services/overlay/osd.h"
#include "services/overlay/overlay_blit.h"
#include "services/play/play_core.h"

namespace {

constexpr int kThumbW = 128, kThumbH = 112;
constexpr int kStripW = 512, kStripH = 176;
// In large letters (the strip shown at half its size or less) the bar under
// the pictures grows to hold them.
constexpr int kStripLargeH = 224;
constexpr uint32_t kPadB = 0x001, kPadLeft = 0x040, kPadRight = 0x080, kPadA = 0x100;

struct RewindSlot {
  uint8_t* data;
  uint64_t size;
  uint64_t capacity;
  uint32_t thumb[kThumbW * kThumbH];
  uint32_t has_thumb;
  uint32_t valid;
};

int s_host_enabled = -1, s_host_depth, s_host_interval;
int s_enabled = 1, s_configured;
int s_depth = kRewindDefaultDepth, s_interval = kRewindDefaultInterval;
RewindSlot* s_ring;
int s_head, s_count, s_frame_tick;
uint64_t s_blob_size;
int s_open, s_sel;
uint32_t s_live_thumb[kThumbW * kThumbH];
int s_have_live_thumb;
uint32_t s_strip[kStripW * kStripLargeH];
int s_letters = 1;
int strip_h() { return s_letters == 2 ? kStripLargeH : kStripH; }

// The filmstrip's pad state.
uint32_t s_pad_prev;
bool s_pad_primed;
int s_pad_dir;
uint32_t s_pad_since, s_pad_last;

int clampi(long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : (int)v; }

const char* env(const char* name) { return std::getenv(name); }

RewindSlot& slot_back(int i) { return s_ring[((s_head - 1 - i) % s_depth + s_depth) % s_depth]; }

// The bar under the pictures: the pad's buttons, and the keyboard's own
// keys (the keys that press the pad's A and B do nothing here), as the
// save-state browser has them.
constexpr char kStripKeys[] = "KEYBOARD  LEFT RIGHT: SCRUB  ENTER SPACE: GO BACK  ESC: LEAVE";

void draw_bar() {
  if (s_letters == 2) {
    snes_ovl_fill_rect(s_strip, kStripW, kStripLargeH, 0, 112, 512, 112, 0xFF171B25u);
    snes_ovl_draw_big_button(s_strip, kStripW, kStripLargeH, 12, 116, 'A', 0xFF6BE06Bu);
    snes_ovl_draw_text(s_strip, kStripW, kStripLargeH, 44, 121, "SELECT", 0xFFE2E5EBu, 2);
    snes_ovl_draw_big_button(s_strip, kStripW, kStripLargeH, 160, 116, 'B', 0xFFFF6B6Bu);
    snes_ovl_draw_text(s_strip, kStripW, kStripLargeH, 192, 121, "BACK", 0xFFE2E5EBu, 2);
    snes_ovl_draw_wrapped(s_strip, kStripW, kStripLargeH, 12, 150, 18, 31, 4, kStripKeys, 0xFFB8BDC8u, 2);
    return;
  }
  snes_ovl_fill_rect(s_strip, kStripW, kStripH, 0, 132, 512, 44, 0xFF171B25u);
  snes_ovl_draw_button(s_strip, kStripW, kStripH, 12, 134, 'A', 0xFF6BE06Bu);
  snes_ovl_draw_text(s_strip, kStripW, kStripH, 36, 139, "SELECT", 0xFFE2E5EBu, 1);
  snes_ovl_draw_button(s_strip, kStripW, kStripH, 120, 134, 'B', 0xFFFF6B6Bu);
  snes_ovl_draw_text(s_strip, kStripW, kStripH, 144, 139, "BACK", 0xFFE2E5EBu, 1);
  snes_ovl_draw_text(s_strip, kStripW, kStripH, 12, 160, kStripKeys, 0xFFB8BDC8u, 1);
}

void draw_strip() {
  const int h = strip_h();
  std::fill(s_strip, s_strip + kStripW * h, 0xE0101014u);
  snes_ovl_draw_text(s_strip, kStripW, h, 12, 10, "REWIND", 0xFFFFD24Du, 2);
  float s = (float)s_sel * (float)s_interval / 60.0f;
  int whole = (int)s, tenth = (int)((s - (float)whole) * 10.0f + 0.5f);
  if (tenth >= 10) {
    tenth = 0;
    whole += 1;
  }
  char label[32];
  int len = std::snprintf(label, sizeof label, "-%d.%dS", whole, tenth);
  snes_ovl_draw_text(s_strip, kStripW, h, 500 - 16 * len, 10, label, 0xFFE2E5EBu, 2);
  snes_ovl_fill_rect(s_strip, kStripW, h, 12, 30, 488, 4, 0xFF303030u);
  if (s_count > 1) {
    int d = s_sel * 488 / (s_count - 1);
    int last = 499 - d < 13 ? 13 : 499 - d;
    snes_ovl_fill_rect(s_strip, kStripW, h, 12, 30, last - 12 + 1, 4, 0xFFE0E0E0u);
  }
  draw_bar();
  int hi = s_count - 6 > 0 ? s_count - 6 : 0;
  int first = s_sel - 3 > 0 ? s_sel - 3 : 0;
  if (first > hi) first = hi;
  for (int k = 0; k < 6; ++k) {
    int x = 11 + 78 * k, j = first + 5 - k;
    if (j >= s_count) continue;
    const RewindSlot& sl = slot_back(j);
    if (sl.has_thumb) {
      for (int r = 0; r < 63; ++r) {
        const uint32_t* src = sl.thumb + (r * kThumbH / 63) * kThumbW;
        uint32_t* dst = s_strip + (42 + r) * kStripW + x + 1;
        for (int c = 0; c < 72; ++c) dst[c] = src[c * kThumbW / 72] | 0xFF000000u;
      }
    } else {
      snes_ovl_fill_rect(s_strip, kStripW, h, x + 1, 42, 72, 63, 0xFF202028u);
    }
    if (j == s_sel) {
      snes_ovl_stroke_rect(s_strip, kStripW, h, x, 41, 74, 65, 0xFFFFFFFFu);
      snes_ovl_stroke_rect(s_strip, kStripW, h, x + 1, 42, 72, 63, 0xFFFFFFFFu);
    } else {
      snes_ovl_stroke_rect(s_strip, kStripW, h, x, 41, 74, 65, 0xFF404048u);
    }
  }
}

// Memory with every page in place from the start: huge pages on Linux, 2 MiB
// aligned and filled in one call.
struct Block {
  uint8_t* at;
  void* map;  // the mapping it lies in, and its length
  size_t map_size;
};

bool block_alloc(Block& b, size_t n) {
  b = Block{};
#if defined(__linux__)
  constexpr size_t kHuge = 2u << 20;
  const size_t len = n + kHuge;
  void* m = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return false;
  uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m) + kHuge - 1) & ~(uintptr_t)(kHuge - 1));
#if defined(MADV_HUGEPAGE)
  madvise(p, n, MADV_HUGEPAGE);
#endif
  if (madvise(p, n, MADV_POPULATE_WRITE) != 0) std::memset(p, 0, n);
  b = Block{p, m, len};
#else
  uint8_t* p = static_cast<uint8_t*>(std::malloc(n));
  if (!p) return false;
  std::memset(p, 0, n);
  b = Block{p, p, n};
#endif
  return true;
}

void block_free(Block& b) {
#if defined(__linux__)
  if (b.map) munmap(b.map, b.map_size);
#else
  std::free(b.map);
#endif
  b = Block{};
}

Block s_slots_block;  // the slot array (thumbnails included)
Block s_data_block;   // every slot's snapshot buffer, or empty: no capture

// A slot's buffer: the snapshot with 12.5 % and 4 KiB of headroom, each
// buffer on a 64-byte line.
uint64_t buffer_capacity(uint64_t blob) { return blob + blob / 8 + 4096; }
uint64_t buffer_stride(uint64_t blob) { return (buffer_capacity(blob) + 63) & ~63ull; }

// The figure the player last heard, so that a ring sized again alike (after
// every state load) is not told again.
double s_told_mb = -1;

// The snapshot's size, measured once in a 2 MiB scratch buffer; false while
// no snapshot can be taken.
bool measure_snapshot() {
  uint8_t* scratch = static_cast<uint8_t*>(std::malloc(0x200000));
  if (!scratch) return false;
  size_t n = play_core().snapshot_to_memory(scratch, 0x200000);
  std::free(scratch);
  if (n == 0) return false;
  s_blob_size = n;
  // What the ring takes: its slots (thumbnails included) and their buffers.
  const double ring_mb =
      (double)s_depth * (double)(buffer_stride(n) + sizeof(RewindSlot)) / 1048576.0;
  std::fprintf(stderr, "[snes_rewind] snapshot is %zu bytes; ring is %.1f MB\n", n, ring_mb);
  // A large one is the player's memory, so the player hears of it, after
  // start-up's other messages.
  if (ring_mb > kRewindLargeRingMB && ring_mb != s_told_mb) {
    char text[128];
    std::snprintf(text, sizeof text, "Rewind keeps %d snapshots in %.1f MB of memory", s_depth, ring_mb);
    snes_osd_queue_wrapped(text, 6000);
    std::fprintf(stderr, "[snes_rewind] %s\n", text);
    s_told_mb = ring_mb;
  }
  return true;
}

// Every slot's buffer, in one block; without it the ring captures nothing.
void prepare_buffers() {
  const uint64_t cap = buffer_capacity(s_blob_size);
  const uint64_t stride = buffer_stride(s_blob_size);
  if (!block_alloc(s_data_block, (size_t)(stride * (uint64_t)s_depth))) {
    std::fprintf(stderr, "[snes_rewind] could not allocate the ring's %d buffers; nothing is captured\n", s_depth);
    return;
  }
  for (int i = 0; i < s_depth; ++i) {
    s_ring[i].data = s_data_block.at + stride * (uint64_t)i;
    s_ring[i].capacity = cap;
  }
}

void step_sel(int direction) {
  if (!s_open) return;
  int sel = direction < 0 ? s_sel + 1 : s_sel - 1;
  s_sel = clampi(sel, 0, s_count - 1 < 0 ? 0 : s_count - 1);
}

// A number switch over a setting, by the rule of config.ini's lines and with
// its reader's words (ranged_number_switch): held to the range, or ignored
// when no number, the setting standing; said once on standard error and on
// the display.
void switch_number(const char* name, int* value, int lo, int hi, std::string* said) {
  long long n = *value;
  char told[192];
  if (ranged_number_switch(name, lo, hi, &n, said, told, sizeof told)) *value = (int)n;
  if (told[0]) snes_osd_queue_wrapped(told, 6000);
}

}  // namespace

void snes_rewind_set_defaults(int enabled, int depth, int interval) {
  s_host_enabled = enabled != 0;
  if (depth > 0) s_host_depth = depth;
  if (interval > 0) s_host_interval = interval;
}

void snes_rewind_configure() {
  if (s_configured) return;
  s_configured = 1;
  const char* onoff = env("RERIRERIRU_REWIND");
  if (s_host_enabled == 0 || (onoff && onoff[0] == '0')) {
    s_enabled = 0;
    return;
  }
  // The host's values come from readers that hold the same ranges; the
  // switches take the rule config.ini's lines do.
  s_depth = s_host_depth > 0 ? clampi(s_host_depth, kRewindMinDepth, kRewindMaxDepth) : kRewindDefaultDepth;
  static std::string depth_said, interval_said;
  switch_number("RERIRERIRU_REWIND_DEPTH", &s_depth, kRewindMinDepth, kRewindMaxDepth, &depth_said);
  s_interval = s_host_interval > 0 ? clampi(s_host_interval, kRewindMinInterval, kRewindMaxInterval)
                                   : kRewindDefaultInterval;
  switch_number("RERIRERIRU_REWIND_INTERVAL", &s_interval, kRewindMinInterval, kRewindMaxInterval, &interval_said);
  const size_t slots = (size_t)s_depth * sizeof(RewindSlot);
  s_ring = block_alloc(s_slots_block, slots) ? reinterpret_cast<RewindSlot*>(s_slots_block.at) : nullptr;
  if (!s_ring) {
    std::fprintf(stderr, "[snes_rewind] could not allocate %d slots; disabled\n", s_depth);
    s_enabled = 0;
    return;
  }
  std::fprintf(stderr, "[snes_rewind] %d snapshots every %d frames (%.1fs of history)\n", s_depth, s_interval,
               s_depth * s_interval / 60.0);
  // Without a machine to measure yet, the first capture does it.
  if (measure_snapshot()) prepare_buffers();
}

void snes_rewind_shutdown() {
  block_free(s_data_block);
  block_free(s_slots_block);
  s_ring = nullptr;
  s_sel = s_head = s_count = s_frame_tick = 0;
  s_blob_size = 0;
  s_have_live_thumb = 0;
  s_open = 0;
  s_configured = 0;
  s_letters = 1;
  s_enabled = 1;
}

bool snes_rewind_enabled() { return s_enabled && s_ring; }

void snes_rewind_note_framebuffer(const uint32_t* pixels, int width, int height) {
  if (!s_enabled || !s_ring || !pixels || width <= 0 || height <= 0 || s_open) return;
  snes_ovl_sample_thumb(s_live_thumb, kThumbW, kThumbH, pixels, width, height);
  s_have_live_thumb = 1;
}

void snes_rewind_note_frame() {
  if (!s_enabled || !s_ring || s_open) return;
  if (s_frame_tick + 1 < s_interval) {
    ++s_frame_tick;
    return;
  }
  s_frame_tick = 0;
  const PlayCore& core = play_core();
  if (s_blob_size == 0) {
    if (!measure_snapshot()) return;
    prepare_buffers();
  }
  RewindSlot& sl = s_ring[s_head];
  if (!sl.data) return;
  size_t n = core.snapshot_to_memory(sl.data, sl.capacity);
  if (n == 0) {
    sl.valid = 0;
    return;
  }
  sl.size = n;
  sl.valid = 1;
  sl.has_thumb = s_have_live_thumb ? 1 : 0;
  if (s_have_live_thumb) std::memcpy(sl.thumb, s_live_thumb, sizeof sl.thumb);
  s_head = (s_head + 1) % s_depth;
  if (s_count < s_depth) ++s_count;
}

int snes_rewind_open() {
  if (!s_enabled || !s_ring || s_count < 2) return 0;
  s_open = 1;
  s_sel = 0;
  s_pad_primed = false;
  s_pad_dir = 0;
  return 1;
}

int snes_rewind_is_open() { return s_open; }
void snes_rewind_step(int direction) { step_sel(direction); }
float snes_rewind_selected_seconds() { return (float)s_sel * (float)s_interval / 60.0f; }

void snes_rewind_close() {
  s_open = 0;
  s_sel = 0;
}

void snes_rewind_commit() {
  if (s_sel < 0 || s_sel >= s_count) {
    if (s_open) snes_rewind_close();
    return;
  }
  if (!s_open) return;
  s_open = 0;
  RewindSlot& sl = slot_back(s_sel);
  if (!sl.valid) return;
  const bool restored = play_core().snapshot_from_memory(sl.data, (size_t)sl.size);
  routine_proof_watch("the rewind's restore");
  if (!restored) {
    std::fprintf(stderr, "[snes_rewind] snapshot %d refused; staying put\n", s_sel);
    return;
  }
  s_count -= s_sel;
  // The loaded snapshot becomes the newest; the next capture overwrites
  // the first one dropped. Kept non-negative: C++'s % keeps the sign.
  s_head = (s_head + s_depth - s_sel) % s_depth;
  s_sel = 0;
  s_frame_tick = 0;
}

int snes_rewind_overlay_image(const uint32_t** pixels, int* width, int* height) {
  if (!s_open) return snes_ovl_hand_over(nullptr, 0, 0, pixels, width, height);
  draw_strip();
  return snes_ovl_hand_over(s_strip, kStripW, strip_h(), pixels, width, height);
}

void snes_rewind_set_letters(int scale) { s_letters = scale >= 2 ? 2 : 1; }

void snes_rewind_poll_pad(uint32_t buttons, uint32_t t) {
  if (!s_open) return;
  if (!s_pad_primed) {
    // Buttons held when the filmstrip opened do not act.
    s_pad_primed = true;
    s_pad_prev = buttons;
    s_pad_dir = 0;
    return;
  }
  uint32_t fresh = buttons & ~s_pad_prev;
  s_pad_prev = buttons;
  if (fresh & kPadLeft) snes_rewind_step(-1);
  if (fresh & kPadRight) snes_rewind_step(1);
  if (fresh & kPadA) {
    snes_rewind_commit();
    return;
  }
  if (fresh & kPadB) {
    snes_rewind_close();
    return;
  }
  bool left = buttons & kPadLeft, right = buttons & kPadRight;
  int dir = left == right ? 0 : left ? -1 : 1;
  if (dir == 0) {
    s_pad_dir = 0;
    return;
  }
  if (dir != s_pad_dir) {
    s_pad_dir = dir;
    s_pad_since = s_pad_last = t;
    return;
  }
  if ((int32_t)(t - s_pad_since) >= 350 && (int32_t)(t - s_pad_last) >= 90) {
    snes_rewind_step(dir);
    s_pad_last = t;
  }
}

void snes_rewind_handle_key(RewindKey key) {
  switch (key) {
    case kRewindKeyLeft: snes_rewind_step(-1); break;
    case kRewindKeyRight: snes_rewind_step(1); break;
    case kRewindKeyEscape: snes_rewind_close(); break;
    case kRewindKeyCommit: snes_rewind_commit(); break;
  }
}

int snes_rewind_count() { return s_count; }
int snes_rewind_head() { return s_head; }
int snes_rewind_selected() { return s_sel; }
int snes_rewind_depth() { return s_depth; }
int snes_rewind_interval() { return s_interval; }
