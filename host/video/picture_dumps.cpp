#include "host/video/picture_dumps.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <cstring>

#include "base/crc32.h"
#include "base/player_files.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/config/qvr_config.h"
#include "host/video/opengl.h"
#include "host/video/renderer.h"
#include "services/overlay/overlay_blit.h"
#include "services/overlay/overlay_images.h"
#include "services/play/rewind.h"
#include "services/play/savestate_menu.h"

bool ppm_write_stream(std::FILE* f, const uint32_t* pixels, int pitch, int width, int height) {
  if (std::fprintf(f, "P6\n%d %d\n255\n", width, height) < 0) return false;
  uint8_t rgb[3 * 1024];
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + (long)pitch * y);
    for (int x0 = 0; x0 < width; x0 += 1024) {
      int n = width - x0 < 1024 ? width - x0 : 1024;
      for (int i = 0; i < n; ++i) {
        uint32_t p = row[x0 + i];
        rgb[i * 3 + 0] = (uint8_t)(p >> 16);
        rgb[i * 3 + 1] = (uint8_t)(p >> 8);
        rgb[i * 3 + 2] = (uint8_t)p;
      }
      if (std::fwrite(rgb, 3, n, f) != (size_t)n) return false;
    }
  }
  return true;
}

// Every dump goes through the player-file writer: a pipe or a device at the
// path is refused by name instead of holding the frame until something
// reads it.
bool ppm_write_file(const char* path, const uint32_t* pixels, int pitch, int width, int height, std::string* why) {
  std::FILE* f = CreatePlayerFile(path, why);
  if (!f) return false;
  bool ok = ppm_write_stream(f, pixels, pitch, width, height);
  return std::fclose(f) == 0 && ok;
}

void WritePpm(const char* path, const uint32_t* pixels, int pitch, int width, int height, uint32_t frame,
              bool announce) {
  std::string why;
  std::FILE* f = CreatePlayerFile(path, &why);
  if (!f) {
    host_report_breadcrumb("screenshot: cannot create %s: %s", path, why.c_str());
    return;
  }
  ppm_write_stream(f, pixels, pitch, width, height);
  std::fclose(f);
  if (announce) host_report_breadcrumb("screenshot: wrote %s (%dx%d) at frame %u", path, width, height, frame);
}

static bool meets(const HostRect* r, int x, int y, int w, int h) {
  return r && x < r->x + r->w && r->x < x + w && y < r->y + r->h && r->y < y + h;
}

void ComposeOsd(uint32_t* pixels, int pitch, int width, int height, int d, const HostRect* keep_out) {
  if (d < 1) d = 1;
  const uint32_t* img = nullptr;
  int iw = 0, ih = 0;
  if (snes_osd_image(&img, &iw, &ih) && img && iw > 0 && ih > 0 && !meets(keep_out, 4 / d, 4 / d, iw / d, ih / d))
    snes_ovl_blit_panel_rect(pixels, pitch, width, height, img, iw, ih, 4 / d, 4 / d, iw / d, ih / d);
  if (snes_osd_volume_image(&img, &iw, &ih) && img && iw > 0 && ih > 0) {
    int w = iw / d, h = ih / d, x = width - w - 4 / d, y = (height - h) / 2;
    if (!meets(keep_out, x, y, w, h)) snes_ovl_blit_panel_rect(pixels, pitch, width, height, img, iw, ih, x, y, w, h);
  }
  snes_osd_present_done();
}

// Each overlay dump is written once; one that cannot be written is tried
// again at the next presentation (something may take the pipe's place), and
// its failure is said once.
struct OverlayDump {
  bool done, said;
};
static OverlayDump s_dump_browser, s_dump_filmstrip;

// How many times the frozen picture is enlarged: twice at least, and as many
// times as the output shows the game, so that the renderer puts it where
// the game was instead of halving an integer scale and leaving a black
// border around it.
// The frame's height on the window, in its pixels; 0 when unknown.
static int shown_height(int fw, int fh) {
  int ow = 0, oh = 0;
  if (g_renderer_funcs.GetOutputSize) g_renderer_funcs.GetOutputSize(&ow, &oh);
  if (ow <= 0 || oh <= 0 || fw <= 0 || fh <= 0) return 0;
  return renderer_present_rect(fw, fh, ow, oh).h;
}

static int frozen_scale(int fw, int fh) {
  const int shown = shown_height(fw, fh);
  if (shown <= 0 || fh <= 0) return 2;
  const int k = shown / fh;
  return k < 2 ? 2 : k > 4 ? 4 : k;
}

void PresentFrozenWithOverlay() {
  bool have_frozen = g_frozen_w > 0 && g_frozen_h > 0;
  int fw = have_frozen ? g_frozen_w : g_snes_width, fh = have_frozen ? g_frozen_h : g_snes_height;
  const int k = frozen_scale(fw, fh);
  // The picture below is drawn at k times the frame and shown at the
  // window's size: where that halves the browser's panel and the filmstrip
  // (a window at scale 1), their letters are drawn twice as large.
  const int shown = shown_height(fw, fh), letters = shown > 0 && 4 * shown < 3 * fh * k ? 2 : 1;
  snes_savestate_menu_set_letters(letters);
  snes_rewind_set_letters(letters);
  const uint32_t* ov = nullptr;
  int ow = 0, oh = 0;
  bool browser = snes_savestate_menu_overlay_image(&ov, &ow, &oh) && ov && ow > 0 && oh > 0;
  bool filmstrip = false;
  if (!browser) filmstrip = snes_rewind_overlay_image(&ov, &ow, &oh) && ov && ow > 0 && oh > 0;
  int W = fw * k, H = fh * k;
  uint8_t* px = nullptr;
  int pitch = 0;
  g_renderer_funcs.BeginDraw(W, H, &px, &pitch);
  if (!px) {
    g_renderer_funcs.EndDraw();
    return;
  }
  uint32_t* dst = reinterpret_cast<uint32_t*>(px);
  if (have_frozen) {
    snes_ovl_upscale_frame(dst, pitch, W, H, g_frozen_frame, fw * 4, fw, fh);
  } else {
    for (int y = 0; y < H; ++y) std::memset(px + (long)pitch * y, 0, (size_t)W * 4);
  }
  HostRect panel{0, 0, 0, 0};
  if (browser) {
    snes_ovl_fit_panel(ow, oh, W, H, &panel.x, &panel.y, &panel.w, &panel.h);
    snes_ovl_blit_panel_rect(dst, pitch, W, H, ov, ow, oh, panel.x, panel.y, panel.w, panel.h);
  } else if (filmstrip) {
    int band = (oh >= 1 && oh <= H / 2) ? oh : H / 3;
    panel = HostRect{0, H - band, W, band};
    snes_ovl_blit_panel_rect(dst, pitch, W, H, ov, ow, oh, panel.x, panel.y, panel.w, panel.h);
  }
  ComposeOsd(dst, pitch, W, H, W >= 512 ? 1 : 2, browser || filmstrip ? &panel : nullptr);
  if (browser || filmstrip) {
    const char* path = HostGetenv(browser ? "OVERLAY_DUMP" : "REWIND_DUMP");
    OverlayDump& dump = browser ? s_dump_browser : s_dump_filmstrip;
    if (path && !dump.done) {
      std::string why;
      if (ppm_write_file(path, dst, pitch, W, H, &why)) {
        dump.done = true;
        std::fprintf(stderr, "[overlay_dump] wrote %s (%dx%d, %s)\n", path, W, H,
                     browser ? "save-state browser" : "rewind filmstrip");
      } else if (!dump.said) {
        dump.said = true;
        std::fprintf(stderr, "[overlay_dump] cannot write %s: %s; tried again at each presentation\n", path,
                     why.c_str());
      }
    }
  }
  g_renderer_funcs.EndDraw();
}

int ComposeStateThumbnail(uint32_t* pixels, int capacity, int* width, int* height) {
  if (!g_game || !g_game->present) return 0;
  if (capacity < g_snes_width * g_snes_height) return 0;
  if (!g_game->present(pixels, g_snes_width * 4, g_my_pixels, g_snes_width, g_snes_height, 1.0)) return 0;
  *width = g_snes_width;
  *height = g_snes_height;
  return 1;
}

static double s_last_request = -1e9;

void RequestScreenshot(double now) {
  if (now < 0) now = (double)SDL_GetPerformanceCounter() / (double)SDL_GetPerformanceFrequency();
  if (now - s_last_request < 0.5) return;
  s_last_request = now;
  if (g_config.output_method == 2)
    OpenGLRenderer_RequestScreenshot();
  else
    std::fprintf(stderr,
                 "Screenshots require OutputMethod = OpenGL in config.ini (shaders share the same limitation).\n");
}

namespace {
struct DumpState {
  bool read = false;
  long shot_frame = 1;
  bool shot_written = false;
  const char* dir = nullptr;
  const char* log_path = nullptr;
  long from = 0, to = 2147483647;
  std::FILE* log = nullptr;
  bool log_refused = false;  // said once; tried again at each presentation
  uint32_t index = 0;
};
DumpState s_dump;
}  // namespace

static long switch_number(const char* name, long fallback) {
  long long n = fallback;
  HostSwitchNumber(name, 0, kSwitchFrameMost, &n, true);
  return (long)n;
}

void host_present_dumps_reset() {
  if (s_dump.log) std::fclose(s_dump.log);
  s_dump = DumpState{};
  s_dump_browser = s_dump_filmstrip = OverlayDump{};
}

void host_present_dumps(const uint32_t* pixels, int pitch, int width, int height) {
  if (!s_dump.read) {
    s_dump.read = true;
    s_dump.shot_frame = switch_number("SCREENSHOT_FRAME", 1);
    s_dump.dir = HostGetenv("SCREENSHOT_DIR");
    s_dump.log_path = HostGetenv("PRESENT_LOG");
    s_dump.from = switch_number("SCREENSHOT_FROM", 0);
    s_dump.to = switch_number("SCREENSHOT_TO", 2147483647);
  }
  if (!s_dump.shot_written) {
    const char* shot = HostGetenv("SCREENSHOT");
    if (shot && (long)g_present_frame >= s_dump.shot_frame) {
      WritePpm(shot, pixels, pitch, width, height, g_present_frame, true);
      s_dump.shot_written = true;
    }
  }
  if (!s_dump.dir && !s_dump.log_path) return;
  if ((long)g_present_frame < s_dump.from || (long)g_present_frame > s_dump.to) return;
  if (!s_dump.log) {
    char path[4096];
    if (s_dump.log_path)
      std::snprintf(path, sizeof path, "%s", s_dump.log_path);
    else
      std::snprintf(path, sizeof path, "%s/presents.csv", s_dump.dir);
    std::string why;
    s_dump.log = CreatePlayerFile(path, &why);
    if (s_dump.log) {
      std::fputs("present,frame,alpha,crc32,luma\n", s_dump.log);
    } else if (!s_dump.log_refused) {
      s_dump.log_refused = true;
      host_report_breadcrumb("present log: cannot create %s: %s; tried again at each presentation", path,
                             why.c_str());
    }
  }
  if (s_dump.log) {
    uint32_t crc = 0;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + (long)pitch * y);
      crc = crc32_update(crc, row, (size_t)width * 4);
      for (int x = 0; x < width; ++x) sum += ((row[x] >> 16) & 0xFF) + ((row[x] >> 8) & 0xFF) + (row[x] & 0xFF);
    }
    double luma = width > 0 && height > 0 ? sum / ((double)width * 3 * height) : 0.0;
    std::fprintf(s_dump.log, "%u,%u,%.4f,%08x,%.3f\n", s_dump.index, g_present_frame, g_present_alpha, crc, luma);
    std::fflush(s_dump.log);
  }
  if (s_dump.dir) {
    char path[4096];
    int n = std::snprintf(path, sizeof path, "%s/present_%06u.ppm", s_dump.dir, s_dump.index);
    if (n > 0 && n < (int)sizeof path) WritePpm(path, pixels, pitch, width, height, g_present_frame, false);
  }
  s_dump.index++;
}
