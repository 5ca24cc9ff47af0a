// Frame hand-over with the host: surface binding, extra width, the copy to
// the window's surface with its BMP dumps, and the (empty) trace hooks.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"
#include "base/player_files.h"

uint8_t g_snes_ppu_dbg_layer_mask = 0xFF;

void PpuBeginDrawing(Ppu* ppu, uint8_t* pixels, size_t pitch, uint32_t render_flags) {
  static bool mask_read = false;
  if (!mask_read) {
    mask_read = true;
    const char* v = std::getenv("RERIRERIRU_LAYER_MASK");
    if (v && *v) g_snes_ppu_dbg_layer_mask = (uint8_t)(std::strtoul(v, nullptr, 0) & 0xFF);
  }
  if (!ppu) return;
  ppu->render_buffer = pixels;
  ppu->render_pitch = (int32_t)pitch;
  ppu->render_flags = (int32_t)render_flags;
}

void PpuSetExtraSpace(Ppu* ppu, uint32_t extra) {
  if (!ppu) return;
  uint32_t e = extra & 0xFFFF;
  if (e > kPpuMaxExtra) e = kPpuMaxExtra;
  ppu->extra = ppu->extra_left = ppu->extra_right = (uint16_t)e;
  ppu->ws_clamp_mask = ppu->ws_mirror_mask = ppu->ws_repeat_mask = 0;
  std::memset(ppu->ws_clamp_band, 0, sizeof ppu->ws_clamp_band);
  std::memset(ppu->ws_repeat_band, 0, sizeof ppu->ws_repeat_band);
  std::memset(ppu->ws_stretch_band, 0, sizeof ppu->ws_stretch_band);
  std::memset(ppu->ws_margin_gap, 0, sizeof ppu->ws_margin_gap);
  std::memset(ppu->ws_viewport_inset, 0, sizeof ppu->ws_viewport_inset);
  std::memset(ppu->ws_anchor, 0, sizeof ppu->ws_anchor);
  std::memset(ppu->ws_world_mirror, 0, sizeof ppu->ws_world_mirror);
  std::memset(ppu->ws_elastic, 0, sizeof ppu->ws_elastic);
  ppu->ws_window_expand_width = 0;
  ppu->ws_window_expand_mode = 0;
}

static void put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// False with the reason in why (when given).
static bool write_bmp(const char* path, const uint32_t* pixels, int width, int height, std::string* why) {
  if (!path || !pixels || width <= 0 || height <= 0) return false;
  std::FILE* f = CreatePlayerFile(path, why);
  if (!f) return false;
  uint32_t data = (uint32_t)width * (uint32_t)height * 4;
  uint8_t h[54] = {};
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, 54 + data);
  put32(h + 10, 54);
  put32(h + 14, 40);
  put32(h + 18, (uint32_t)width);
  put32(h + 22, (uint32_t)-height);
  h[26] = 1;
  h[28] = 32;
  put32(h + 34, data);
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  for (int y = 0; ok && y < height; y++) {
    uint8_t rowbuf[4 * 1088];
    const uint32_t* src = pixels + (size_t)y * width;
    for (int x = 0; x < width; x += 1088) {
      int n = width - x < 1088 ? width - x : 1088;
      for (int i = 0; i < n; i++) put32(rowbuf + 4 * i, src[x + i]);
      ok = ok && std::fwrite(rowbuf, 4, (size_t)n, f) == (size_t)n;
    }
  }
  ok = (std::fclose(f) == 0) && ok;
  if (!ok && why) *why = "it could not be written whole";
  return ok;
}

bool PpuWriteBmp(const char* path, const uint32_t* pixels, int width, int height) {
  return write_bmp(path, pixels, width, height, nullptr);
}

namespace {
struct DumpState {
  bool read;
  const char* single_path;
  long single_frame;
  long calls;
  bool single_done;
  const char* dir;
  long next;
  long end;
  long step;
  bool single_said, dir_said;  // a refused dump is said once for each switch
};
DumpState s_dump;
}  // namespace

static long env_long(const char* name, long dflt) {
  const char* v = std::getenv(name);
  if (!v || !*v) return dflt;
  return std::strtol(v, nullptr, 10);
}

// One dump; the first that cannot be written (a pipe or a folder in its
// place, a folder that is not there) is said, with the switch that asked.
static void dump(const char* name, const char* path, const uint32_t* pixels, int width, int height, bool* said) {
  std::string why;
  if (write_bmp(path, pixels, width, height, &why) || *said) return;
  *said = true;
  std::fprintf(stderr, "[ppu] %s: cannot write %s (%s)\n", name, path, why.empty() ? "refused" : why.c_str());
}

static void dumps_read() {
  s_dump.read = true;
  const char* p = std::getenv("RERIRERIRU_FRAME_BMP");
  s_dump.single_path = (p && *p) ? p : nullptr;
  s_dump.single_frame = env_long("RERIRERIRU_FRAME_BMP_FRAME", -1);
  const char* d = std::getenv("RERIRERIRU_FRAME_BMP_DIR");
  s_dump.dir = (d && *d) ? d : nullptr;
  if (s_dump.dir) {
    s_dump.next = env_long("RERIRERIRU_FRAME_BMP_START", 0);
    s_dump.end = env_long("RERIRERIRU_FRAME_BMP_END", INT_MAX);
    s_dump.step = env_long("RERIRERIRU_FRAME_BMP_STEP", 60);
    if (s_dump.step < 1) s_dump.step = 60;
  }
}

void RtlWidescreenPresent(void* dst, int dst_pitch, const void* src, int width, int height) {
  if (dst && src && width > 0 && height > 0) {
    const uint32_t* s = static_cast<const uint32_t*>(src);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (int y = 0; y < height; y++)
      std::memcpy(d + (size_t)y * dst_pitch, s + (size_t)y * width, (size_t)width * 4);
  }
  if (!src || width <= 0 || height <= 0) return;
  if (!s_dump.read) dumps_read();
  const uint32_t* pixels = static_cast<const uint32_t*>(src);
  long frame = ppu_link_frame_counter();
  if (s_dump.single_path) {
    if (s_dump.single_frame < 0) {
      if (++s_dump.calls % 60 == 0)
        dump("RERIRERIRU_FRAME_BMP", s_dump.single_path, pixels, width, height, &s_dump.single_said);
    } else if (!s_dump.single_done && frame >= s_dump.single_frame) {
      s_dump.single_done = true;
      dump("RERIRERIRU_FRAME_BMP", s_dump.single_path, pixels, width, height, &s_dump.single_said);
    }
  }
  if (s_dump.dir && s_dump.next >= 0) {
    while (s_dump.next <= frame && s_dump.next <= s_dump.end) {
      char path[4096];
      std::snprintf(path, sizeof path, "%s/frame_%06ld.bmp", s_dump.dir, s_dump.next);
      dump("RERIRERIRU_FRAME_BMP_DIR", path, pixels, width, height, &s_dump.dir_said);
      s_dump.next += s_dump.step;
    }
  }
}

// ---- Trace hooks: nothing is traced in this system ----
void ppudma_record_dma(int, int, uint8_t, uint16_t, uint8_t, uint32_t) {}
void ppudma_frame_snapshot(int32_t) {}
void ppudma_note_interrupt() {}
void ppudma_set_frame_phase() {}
int ppudma_frame_at() { return 0; }
int ppudma_frame_count() { return 0; }
int ppudma_dma_at() { return 0; }
int ppudma_dma_count() { return 0; }
size_t ppudma_dma_collect(uint32_t, PpuDmaEvent*, size_t, int* wrapped) {
  if (wrapped) *wrapped = 0;
  return 0;
}

void ppudma_dump_json(std::FILE* f) {
  if (!f) return;
  std::fputs("  \"ppu_frames\": {\"disabled\":true,\"snaps\":[]},\n", f);
  std::fputs("  \"wram_probes\": {\"disabled\":true},\n", f);
  std::fputs("  \"dma_events\": {\"disabled\":true,\"events\":[]},\n", f);
}
