#include "services/diag/frame_dump.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/crc32.h"
#include "base/player_files.h"
#include "base/ranged_number.h"
#include "runtime/core/frames/frame_hooks.h"
#include "services/diag/dump_files.h"
#include "snes/video/ppu.h"

namespace {
constexpr uint32_t kWramSize = 0x20000;
constexpr int kMaxSide = 16384;
constexpr size_t kDirCapacity = 512;

// Files that could not be written are named, up to this many in a run
// (the rest would repeat every frame).
constexpr int kFailuresSaid = 8;

struct FrameDumpState {
  char dir[kDirCapacity];
  bool pixels;
  uint32_t start;
  uint32_t end;
  int failures;
};
FrameDumpState s_fd = {{}, false, 0, 0xFFFFFFFFu, 0};
}  // namespace

static void say_failure(const char* path, const std::string& why) {
  if (s_fd.failures < kFailuresSaid)
    std::fprintf(stderr, "framedump: cannot write %s: %s\n", path, why.c_str());
  else if (s_fd.failures == kFailuresSaid)
    std::fprintf(stderr, "framedump: more files could not be written; not said again\n");
  ++s_fd.failures;
}

static void write_dump(const char* path, const void* data, size_t length) {
  std::string why;
  if (dump_write_file(path, data, length, &why) != kDumpWritten) say_failure(path, why);
}

// A frame by the settings' rule for a ranged number: 010 is ten, and 0x10,
// 5px or a negative is said and not taken as another frame.
static uint32_t env_frame(const char* name, uint32_t fallback) {
  long long n = fallback;
  std::string said;
  ranged_number_switch(name, 0, 0xFFFFFFFFll, &n, &said);
  return (uint32_t)n;
}

static bool env_is_one(const char* name) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, "1") == 0;
}

static bool in_range(uint32_t frame) { return frame >= s_fd.start && frame <= s_fd.end; }

static void frame_path(char* out, size_t size, uint32_t frame, const char* suffix) {
  std::snprintf(out, size, "%s/frame_%06u%s", s_fd.dir, frame, suffix);
}

static void framedump_hook(int32_t frame, const uint8_t* wram) { framedump_callback((uint32_t)frame, wram); }

int FrameDump_Init(const char* folder) {
  if (!folder || !*folder || std::strlen(folder) >= kDirCapacity) {
    std::fprintf(stderr, "framedump: folder name missing or longer than %zu characters\n", kDirCapacity - 1);
    g_framedump_callback = nullptr;
    return -1;
  }
  std::snprintf(s_fd.dir, sizeof s_fd.dir, "%s", folder);
  s_fd.pixels = env_is_one("RERIRERIRU_FRAMEDUMP_PIXELS");
  s_fd.start = env_frame("RERIRERIRU_FRAMEDUMP_START", 0);
  s_fd.end = env_frame("RERIRERIRU_FRAMEDUMP_END", 0xFFFFFFFFu);
  s_fd.failures = 0;
  // An existing folder is fine; anything else in its place holds no frame.
  struct stat st;
  if ((::mkdir(s_fd.dir, 0777) != 0 && errno != EEXIST) || stat(s_fd.dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
    const int err = errno;
    std::string why = stat(s_fd.dir, &st) == 0 && !S_ISDIR(st.st_mode)
                          ? (S_ISFIFO(st.st_mode) ? "it is a pipe, not a folder" : "it is not a folder")
                          : std::strerror(err);
    std::fprintf(stderr, "framedump: cannot write into %s: %s; no frame is dumped\n", s_fd.dir, why.c_str());
    g_framedump_callback = nullptr;
    s_fd.pixels = false;
    return -1;
  }
  g_framedump_callback = framedump_hook;
  std::fprintf(stderr, "framedump: writing to '%s' frames %u..%u\n", s_fd.dir, s_fd.start, s_fd.end);
  return 0;
}

void framedump_callback(uint32_t frame, const uint8_t* wram) {
  if (!wram || !in_range(frame)) return;
  char path[kDirCapacity + 64];
  char json[128];
  int n = std::snprintf(json, sizeof json,
                        "{\n  \"frame\": %u,\n  \"wram_size\": %u,\n  \"crc32_wram\": \"0x%08X\"\n}\n", frame,
                        kWramSize, crc32_compute(wram, kWramSize));
  frame_path(path, sizeof path, frame, ".json");
  write_dump(path, json, (size_t)n);
  frame_path(path, sizeof path, frame, "_wram.bin");
  write_dump(path, wram, kWramSize);
}

void FrameDump_Present(uint32_t frame, const uint32_t* pixels, int pitch, int width, int height) {
  if (!s_fd.pixels || !pixels || width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) return;
  if ((long long)pitch < (long long)width * 4 || !in_range(frame)) return;
  char path[kDirCapacity + 64];
  frame_path(path, sizeof path, frame, ".bmp");
  std::string why;
  std::FILE* f = CreatePlayerFile(path, &why);
  if (!f) {
    say_failure(path, why);
    return;
  }
  const size_t row = (size_t)width * 4;
  uint8_t header[54];
  dump_bmp_header(header, width, -height, 32, (uint32_t)(row * (size_t)height));
  std::fwrite(header, 1, sizeof header, f);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(pixels);
  // Pixel words are 0x00RRGGBB on a little-endian host: B, G, R, 0 in memory.
  for (int y = 0; y < height; y++) std::fwrite(p + (size_t)y * (size_t)pitch, 1, row, f);
  std::fclose(f);
}

void FrameDump_Ppu(uint32_t frame, const Ppu* ppu) {
  if (!s_fd.pixels || !ppu || !in_range(frame) || !env_is_one("RERIRERIRU_FRAMEDUMP_VIDEO")) return;
  char path[kDirCapacity + 64];
  frame_path(path, sizeof path, frame, "_vram.bin");
  write_dump(path, ppu->vram, sizeof ppu->vram);
  frame_path(path, sizeof path, frame, "_cgram.bin");
  write_dump(path, ppu->cgram, sizeof ppu->cgram);
  const PpuRegs& r = ppu->regs;
  char json[1024];
  int n = std::snprintf(
      json, sizeof json,
      "{\"frame\":%u,\"bgmode\":%u,\"bg_tile_address\":%u,\"bg_maps\":[%u,%u,%u,%u],\"hscroll\":[%u,%u,%u,%u]"
      ","
      "\"vscroll\":[%u,%u,%u,%u],\"screen_enabled\":[%u,%u],\"screen_windowed\":[%u,%u],\"cgadsub\":%u,"
      "\"cgwsel\":%u,\"fixed_color\":%u,\"windowsel\":%u,\"window_positions\":[%u,%u,%u,%u]}\n",
      frame, r.bgmode, r.bg12nba + 256u * r.bg34nba, r.bgsc[0], r.bgsc[1], r.bgsc[2], r.bgsc[3], r.hofs[0],
      r.hofs[1], r.hofs[2], r.hofs[3], r.vofs[0], r.vofs[1], r.vofs[2], r.vofs[3], r.tm, r.ts, r.tmw, r.tsw,
      r.cgadsub, r.cgwsel, r.fixed_color, r.w12sel + 256u * r.w34sel + 65536u * r.wobjsel, r.wh[0], r.wh[1],
      r.wh[2], r.wh[3]);
  frame_path(path, sizeof path, frame, "_ppu.json");
  write_dump(path, json, (size_t)n);
}
