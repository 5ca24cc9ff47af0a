// Re-running GSU jobs on private copies of the chip: the widescreen
// re-render, the presentation replay, snapshot replays and PC hooks. Nothing
// in this title selects a mode or installs a hook; every path stays dormant
// unless a caller asks for it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snes/coproc/superfx_internal.h"

constexpr size_t kWideBufferBytes = (size_t)kSuperFxWideMaxWidth * kSuperFxWideMaxHeight;

struct SuperFxReplay {
  SuperFx copy;
  uint8_t* ram_copy;
  uint8_t trigger_pbr;
  uint16_t trigger_r15;
  uint8_t armed;
  uint8_t due;
  SuperFxCaptureFn capture;
  SuperFxDoneFn done;
  void* user;
};

// A copy of a record that owns nothing: no hooks, buffers or replay state.
static void make_private_copy(SuperFx* dst, const SuperFx* src, uint8_t* ram) {
  std::memcpy(dst, src, sizeof *dst);
  dst->ram = ram;
  dst->hooks = nullptr;
  dst->hook_count = dst->hook_capacity = 0;
  dst->redirect_requested = 0;
  dst->enhancement_mode = 0;
  dst->wide_colour_front = dst->wide_coverage_front = nullptr;
  dst->wide_colour_back = dst->wide_coverage_back = nullptr;
  dst->snapshot = nullptr;
  dst->snapshot_ram = nullptr;
  dst->replay = nullptr;
  dst->snapshot_pending = dst->render_requested = dst->capture_active = 0;
  dst->frame_ready = dst->frame_rendered = 0;
}

static void free_wide_buffers(SuperFx* s) {
  std::free(s->wide_colour_front);
  std::free(s->wide_coverage_front);
  std::free(s->wide_colour_back);
  std::free(s->wide_coverage_back);
  std::free(s->snapshot);
  std::free(s->snapshot_ram);
  s->wide_colour_front = s->wide_coverage_front = nullptr;
  s->wide_colour_back = s->wide_coverage_back = nullptr;
  s->snapshot = nullptr;
  s->snapshot_ram = nullptr;
}

static bool have_wide_buffers(const SuperFx* s) {
  return s->wide_colour_front && s->wide_coverage_front && s->wide_colour_back && s->wide_coverage_back &&
         s->snapshot && s->snapshot_ram;
}

void sfx_enh_free(SuperFx* s) {
  free_wide_buffers(s);
  if (s->replay) {
    std::free(s->replay->copy.hooks);
    std::free(s->replay->ram_copy);
    std::free(s->replay);
    s->replay = nullptr;
  }
}

void sfx_enh_on_reset(SuperFx* s) {
  if (s->replay) {
    s->replay->armed = 0;
    s->replay->due = 0;
  }
}

static void clear_wide_flags(SuperFx* s) {
  s->snapshot_pending = s->render_requested = s->capture_active = 0;
  s->frame_ready = s->frame_rendered = 0;
}

void superfx_set_enhancement_mode(SuperFx* s, uint32_t mode) {
  if (!s) return;
  if (mode >= 3) mode = 0;
  if (mode == s->enhancement_mode) return;
  s->enhancement_mode = mode;
  s->zero_word_count = 0;
  s->wide_width = 0;
  s->wide_extra = 0;
  s->wide_height = 0;
  clear_wide_flags(s);
  if (s->replay) s->replay->armed = 0;
}

uint32_t superfx_get_enhancement_mode(const SuperFx* s) { return s ? s->enhancement_mode : 0; }

void superfx_set_widescreen(SuperFx* s, int extra, uint8_t trigger_pbr, uint16_t trigger_r15,
                            uint16_t left_offset, uint16_t right_offset, int height) {
  if (!s) return;
  if (s->enhancement_mode != 1) extra = 0;
  if (extra < 0) extra = 0;
  if (extra > kSuperFxWideMaxExtra) extra = kSuperFxWideMaxExtra;
  if (height < 0) height = 0;
  if (height > kSuperFxWideMaxHeight) height = kSuperFxWideMaxHeight;
  s->trigger_pbr = trigger_pbr;
  s->trigger_r15 = trigger_r15;
  s->left_offset = left_offset;
  s->right_offset = right_offset;
  s->wide_height = (uint8_t)height;
  if (extra == 0) {
    s->wide_extra = 0;
    clear_wide_flags(s);
    return;
  }
  if (extra != s->wide_extra) {
    s->frame_ready = 0;
    s->frame_rendered = 0;
  }
  if (!have_wide_buffers(s)) {
    free_wide_buffers(s);
    s->wide_colour_front = static_cast<uint8_t*>(std::calloc(1, kWideBufferBytes));
    s->wide_coverage_front = static_cast<uint8_t*>(std::calloc(1, kWideBufferBytes));
    s->wide_colour_back = static_cast<uint8_t*>(std::calloc(1, kWideBufferBytes));
    s->wide_coverage_back = static_cast<uint8_t*>(std::calloc(1, kWideBufferBytes));
    s->snapshot = static_cast<SuperFx*>(std::calloc(1, sizeof(SuperFx)));
    s->snapshot_ram = static_cast<uint8_t*>(std::calloc(1, s->ram_size ? s->ram_size : 1));
    if (!have_wide_buffers(s)) {
      free_wide_buffers(s);
      s->wide_extra = 0;
      clear_wide_flags(s);
      return;
    }
  }
  s->wide_extra = (uint16_t)extra;
}

void superfx_set_widescreen_replay_zero_words(SuperFx* s, const uint16_t* words, int n) {
  if (!s) return;
  if (s->enhancement_mode != 1 || !words || n <= 0) {
    s->zero_word_count = 0;
    return;
  }
  if (n > 8) n = 8;
  for (int i = 0; i < n; i++) s->zero_words[i] = words[i];
  s->zero_word_count = (uint8_t)n;
}

void superfx_latch_widescreen_frame(SuperFx* s) {
  if (!s || s->enhancement_mode != 1 || !s->frame_rendered) return;
  uint8_t* t = s->wide_colour_front;
  s->wide_colour_front = s->wide_colour_back;
  s->wide_colour_back = t;
  t = s->wide_coverage_front;
  s->wide_coverage_front = s->wide_coverage_back;
  s->wide_coverage_back = t;
  s->frame_ready = 1;
  s->frame_rendered = 0;
}

int superfx_get_widescreen_frame(SuperFx* s, const uint8_t** colour, const uint8_t** coverage, int* width,
                                 int* height) {
  if (!s || s->enhancement_mode != 1 || !s->frame_ready || !s->wide_colour_back || !s->wide_coverage_back)
    return 0;
  if (colour) *colour = s->wide_colour_back;
  if (coverage) *coverage = s->wide_coverage_back;
  if (width) *width = s->wide_width;
  if (height) *height = s->wide_height;
  return s->frame_ready;
}

int superfx_set_presentation_replay(SuperFx* s, uint8_t trigger_pbr, uint16_t trigger_r15,
                                    SuperFxCaptureFn capture, SuperFxDoneFn done, void* user) {
  if (!s || s->enhancement_mode != 2) return 0;
  if (!s->replay) {
    SuperFxReplay* r = static_cast<SuperFxReplay*>(std::calloc(1, sizeof(SuperFxReplay)));
    if (!r) return 0;
    r->ram_copy = static_cast<uint8_t*>(std::calloc(1, s->ram_size ? s->ram_size : 1));
    if (!r->ram_copy) {
      std::free(r);
      return 0;
    }
    s->replay = r;
  }
  SuperFxReplay* r = s->replay;
  if (r->trigger_pbr != trigger_pbr || r->trigger_r15 != trigger_r15 || r->capture != capture ||
      r->done != done || r->user != user)
    r->armed = 0;
  r->trigger_pbr = trigger_pbr;
  r->trigger_r15 = trigger_r15;
  r->capture = capture;
  r->done = done;
  r->user = user;
  return 1;
}

bool sfx_run_until_stop(SuperFx* s, uint32_t max_steps) {
  for (uint32_t i = 0; i < max_steps; i++) {
    if (!(s->sfr & kSfrGo)) return true;
    sfx_run_one(s);
  }
  return !(s->sfr & kSfrGo);
}

static int replay_common(SuperFx* s, uint8_t* ram_copy, SuperFx* out, const SuperFxPcHook* hooks, int count) {
  if (!s || !out || out == s || !ram_copy || s->enhancement_mode != 2 || ram_copy == s->ram) return 0;
  if (count < 0 || count > 65535 || (count > 0 && !hooks)) return 0;
  for (int i = 0; i < count; i++)
    if (!hooks[i].callback) return 0;
  sfx_enh_free(out);
  std::free(out->hooks);
  make_private_copy(out, s, ram_copy);
  if (count > 0) {
    out->hooks = static_cast<SuperFxPcHook*>(std::malloc(sizeof(SuperFxPcHook) * (size_t)count));
    if (!out->hooks) return 0;
    for (int i = 0; i < count; i++) {
      out->hooks[i] = hooks[i];
      out->hooks[i].address &= 0xFFFFFF;
    }
    out->hook_count = out->hook_capacity = (uint16_t)count;
  }
  bool stopped = sfx_run_until_stop(out, kSfxMaxReplaySteps);
  std::free(out->hooks);
  out->hooks = nullptr;
  out->hook_count = out->hook_capacity = 0;
  return stopped ? 1 : 0;
}

int superfx_replay_snapshot(SuperFx* s, uint8_t* ram_copy, SuperFx* out) {
  return replay_common(s, ram_copy, out, nullptr, 0);
}

int superfx_replay_snapshot_with_hooks(SuperFx* s, uint8_t* ram_copy, SuperFx* out,
                                       const SuperFxPcHook* hooks, int count) {
  return replay_common(s, ram_copy, out, hooks, count);
}

int superfx_set_pc_hook(SuperFx* s, uint32_t address, SuperFxPcHookFn callback, void* user) {
  if (!s) return 0;
  address &= 0xFFFFFF;
  for (uint16_t i = 0; i < s->hook_count; i++) {
    if (s->hooks[i].address != address) continue;
    if (!callback) {
      s->hooks[i] = s->hooks[s->hook_count - 1];
      s->hook_count--;
    } else {
      s->hooks[i].callback = callback;
      s->hooks[i].user = user;
    }
    return 1;
  }
  if (!callback) return 1;
  if (s->hook_count == s->hook_capacity) {
    if (s->hook_capacity == 65535) return 0;
    uint32_t cap = s->hook_capacity ? s->hook_capacity * 2u : 8u;
    if (cap > 65535) cap = 65535;
    SuperFxPcHook* grown = static_cast<SuperFxPcHook*>(std::realloc(s->hooks, sizeof(SuperFxPcHook) * cap));
    if (!grown) return 0;
    s->hooks = grown;
    s->hook_capacity = (uint16_t)cap;
  }
  s->hooks[s->hook_count++] = SuperFxPcHook{address, callback, user};
  return 1;
}

void superfx_clear_pc_hooks(SuperFx* s) {
  if (s) s->hook_count = 0;
}

void superfx_hook_redirect(SuperFx* s, uint16_t pc) {
  if (!s) return;
  s->redirect_requested = 1;
  s->redirect_pc = pc;
}

bool sfx_offer_hooks(SuperFx* s) {
  if (s->fetch_address == 0xFFFFFFFFu) return false;
  for (uint16_t i = 0; i < s->hook_count; i++) {
    if (s->hooks[i].address != s->fetch_address) continue;
    s->hooks[i].callback(s, s->fetch_address, s->hooks[i].user);
    if (!s->redirect_requested) return false;
    s->redirect_requested = 0;
    uint16_t pc = s->redirect_pc;
    s->pipeline = sfx_read_opcode(s, pc);
    s->r[15].value = (uint16_t)(pc + 1);
    s->fetch_address = ((uint32_t)s->pbr << 16) | pc;
    return true;
  }
  return false;
}

static bool ram_word(const uint8_t* ram, uint32_t size, uint32_t off, uint16_t* v) {
  if (!ram || off + 1 >= size) return false;
  *v = (uint16_t)(ram[off] | (ram[off + 1] << 8));
  return true;
}

static void put_ram_word(uint8_t* ram, uint32_t size, uint32_t off, uint16_t v) {
  if (!ram || off + 1 >= size) return;
  ram[off] = (uint8_t)v;
  ram[off + 1] = (uint8_t)(v >> 8);
}

void sfx_enh_on_start(SuperFx* s) {
  s->start_r15 = s->r[15].value;
  if (s->enhancement_mode == 1) {
    if (!s->wide_extra || s->pbr != s->trigger_pbr || s->r[15].value != s->trigger_r15 ||
        !have_wide_buffers(s))
      return;
    uint16_t left, right;
    if (!ram_word(s->ram, s->ram_size, s->left_offset, &left) ||
        !ram_word(s->ram, s->ram_size, s->right_offset, &right))
      return;
    uint32_t width = 2u * s->wide_extra + right + 1u;
    if (width > (uint32_t)kSuperFxWideMaxWidth || right < left) return;
    s->left_value = left;
    s->right_value = right;
    s->wide_width = (uint16_t)width;
    std::memcpy(s->snapshot, s, sizeof *s);
    if (s->ram_size) std::memcpy(s->snapshot_ram, s->ram, s->ram_size);
    s->snapshot_pending = 1;
  } else if (s->enhancement_mode == 2) {
    SuperFxReplay* r = s->replay;
    if (!r || !r->capture || s->pbr != r->trigger_pbr || s->r[15].value != r->trigger_r15) return;
    std::free(r->copy.hooks);  // hooks a previous capture installed on its copy
    make_private_copy(&r->copy, s, r->ram_copy);
    if (s->ram_size) std::memcpy(r->ram_copy, s->ram, s->ram_size);
    r->armed = r->capture(r->user, s, r->ram_copy) ? 1 : 0;
  }
}

void sfx_enh_on_stop(SuperFx* s) {
  if (s->enhancement_mode == 1 && s->snapshot_pending) {
    s->snapshot_pending = 0;
    s->render_requested = 1;
  } else if (s->enhancement_mode == 2 && s->replay && s->replay->armed) {
    s->replay->armed = 0;
    s->replay->due = 1;
  }
}

static bool render_widescreen(SuperFx* s) {
  uint32_t size = s->ram_size;
  uint8_t* ram = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  SuperFx* copy = static_cast<SuperFx*>(std::malloc(sizeof(SuperFx)));
  if (!ram || !copy) {
    std::free(ram);
    std::free(copy);
    return false;
  }
  if (size) std::memcpy(ram, s->snapshot_ram, size);
  make_private_copy(copy, s->snapshot, ram);
  copy->wide_colour_front = s->wide_colour_front;
  copy->wide_coverage_front = s->wide_coverage_front;
  for (int i = 0; i < s->zero_word_count; i++) put_ram_word(ram, size, s->zero_words[i], 0);
  if (copy->pixel_cache[1].mask) sfx_flush_pixel(copy, 1);
  if (copy->pixel_cache[0].mask) sfx_flush_pixel(copy, 0);
  uint32_t width = s->wide_width;
  for (uint32_t y = 0; y < s->wide_height; y++)
    for (uint32_t x = 0; x <= s->right_value; x++) {
      uint32_t at = y * width + s->wide_extra + x;
      if (at < kWideBufferBytes) s->wide_colour_front[at] = sfx_read_pixel(copy, x, y);
    }
  put_ram_word(ram, size, s->left_offset, (uint16_t)(s->left_value + s->wide_extra));
  put_ram_word(ram, size, s->right_offset, (uint16_t)(s->right_value + 2 * s->wide_extra));
  copy->wide_width = s->wide_width;
  copy->wide_height = s->wide_height;
  copy->wide_extra = s->wide_extra;
  copy->capture_active = 1;
  bool ok = sfx_run_until_stop(copy, kSfxMaxReplaySteps);
  if (!ok) std::fprintf(stderr, "[superfx] widescreen replay exceeded guard\n");
  std::free(copy);
  std::free(ram);
  return ok;
}

void sfx_enh_after_step(SuperFx* s) {
  if (s->enhancement_mode == 1 && s->render_requested) {
    s->render_requested = 0;
    if (!have_wide_buffers(s)) return;
    std::memset(s->wide_colour_front, 0, kWideBufferBytes);
    std::memset(s->wide_coverage_front, 0, kWideBufferBytes);
    s->frame_rendered = render_widescreen(s) ? 1 : 0;
  } else if (s->enhancement_mode == 2 && s->replay && s->replay->due) {
    SuperFxReplay* r = s->replay;
    r->due = 0;
    bool ok = sfx_run_until_stop(&r->copy, kSfxMaxReplaySteps);
    if (r->done) r->done(r->user, ok ? &r->copy : nullptr);
  }
}
