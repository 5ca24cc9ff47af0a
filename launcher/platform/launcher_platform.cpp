// The launcher window: SDL3 with an OpenGL 3.3 core context, sized to fit
// the display and scaled for high-density screens. Where no OpenGL 3.3
// context opens (an older driver, none at all), SDL's own renderer draws it.
#include "launcher/platform/launcher_platform.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool s_quit_sdl = true;

void boot_mark(const char* label);

bool forced_bounds(int* w, int* h) { return launcher_platform_parse_bounds(std::getenv("DUD_FORCE_USABLE_BOUNDS"), w, h); }

void quit_sdl_if_owned() {
  if (s_quit_sdl) SDL_Quit();
}

void place_final(LauncherPlatform* p, int w, int h) {
  float u = p->ui_scale > 0.0f ? p->ui_scale : 1.0f;
  int tw = (int)(w * u), th = (int)(h * u);
  SDL_Rect b{};
  bool have = false;
  if (forced_bounds(&b.w, &b.h)) {
    have = true;
  } else {
    SDL_DisplayID d = SDL_GetDisplayForWindow(p->window);
    have = d && SDL_GetDisplayUsableBounds(d, &b) && b.w > 0 && b.h > 0;
  }
  if (!have) {
    if (p->ui_scale != 1.0f) {
      SDL_SetWindowSize(p->window, tw, th);
      SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      launcher_platform_refresh_metrics(p);
    }
    return;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!SDL_GetWindowBordersSize(p->window, &top, &left, &bottom, &right)) top = left = bottom = right = 0;
  int margin = 2 * (int)(u * 16);
  int aw = b.w - left - right - margin, ah = b.h - top - bottom - margin;
  bool shrink = aw > 0 && ah > 0 && (tw > aw || th > ah);
  int ww = shrink ? (tw < aw ? tw : aw) : tw;
  int wh = shrink ? (th < ah ? th : ah) : th;
  SDL_SetWindowSize(p->window, ww, wh);
  if (shrink) {
    int x = b.x + left + (b.w - ww - left - right) / 2;
    int y = b.y + top + (b.h - wh - top - bottom) / 2;
    if (x < b.x + left) x = b.x + left;
    if (y < b.y + top) y = b.y + top;
    SDL_SetWindowPosition(p->window, x, y);
    SDL_MaximizeWindow(p->window);
  }
  launcher_platform_refresh_metrics(p);
}

// Boot-timing marks: on when the switch is set, non-empty and not "0...".
void boot_mark(const char* label) {
  static int on = -1;
  static uint64_t first = 0, last = 0;
  if (on < 0) {
    const char* v = std::getenv("PSX_LAUNCHER_BOOT_TIMING");
    if (!v || !v[0]) v = std::getenv("DUD_BOOT_TIMING");
    on = v && v[0] && v[0] != '0' && SDL_GetPerformanceFrequency() != 0;
  }
  if (!on) return;
  uint64_t now = SDL_GetPerformanceCounter();
  double freq = (double)SDL_GetPerformanceFrequency();
  if (!first) first = last = now;
  std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", (double)(now - last) * 1000.0 / freq,
               (double)(now - first) * 1000.0 / freq, label && label[0] ? label : "?");
  last = now;
}

// Whether the video driver shows nothing to anyone (SDL's dummy and
// offscreen drivers): no player there to draw the launcher for.
bool headless_driver() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && (!std::strcmp(d, "dummy") || !std::strcmp(d, "offscreen"));
}

// SDL's renderer for a window without an OpenGL 3.3 context: whichever SDL
// finds first (its older OpenGL, OpenGL ES, software); false when none.
bool open_renderer(LauncherPlatform* p, const char* no_gl) {
  if (headless_driver()) {
    std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", no_gl);
    return false;
  }
  p->renderer = SDL_CreateRenderer(p->window, nullptr);
  if (!p->renderer) p->renderer = SDL_CreateRenderer(p->window, SDL_SOFTWARE_RENDERER);
  if (!p->renderer) {
    std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s; no SDL renderer either: %s\n", no_gl,
                 SDL_GetError());
    return false;
  }
  SDL_SetRenderVSync(p->renderer, 1);
  launcher_texture_set_renderer(p->renderer);
  std::fprintf(stderr, "[launcher] no OpenGL 3.3 context (%s); drawing with SDL's %s renderer\n", no_gl,
               SDL_GetRendererName(p->renderer));
  return true;
}

}  // namespace

void launcher_boot_timing_mark(const char* label) { boot_mark(label); }

bool launcher_platform_parse_bounds(const char* text, int* w, int* h) {
  int a = 0, b = 0;
  if (!text || std::sscanf(text, "%dx%d", &a, &b) != 2 || a <= 0 || b <= 0) return false;
  *w = a;
  *h = b;
  return true;
}

void launcher_platform_creation_size(int w, int h, int bw, int bh, int* out_w, int* out_h) {
  *out_w = w;
  *out_h = h;
  if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return;
  int rw = bw - 64, rh = bh - 64;
  if (rw <= 0 || rh <= 0 || (w <= rw && h <= rh)) return;
  // s = min(rw / w, rh / h) in exact integer ratios, then truncated.
  bool by_width = (int64_t)rw * h < (int64_t)rh * w;
  int num = by_width ? rw : rh, den = by_width ? w : h;
  if (num >= den) return;
  int sw = (int)((int64_t)w * num / den), sh = (int)((int64_t)h * num / den);
  if (sw < 820 && rw >= 820)
    *out_w = 820;
  else
    *out_w = sw ? (rw < sw ? rw : sw) : w;
  if (rh >= 600 && sh < 600)
    *out_h = 600;
  else
    *out_h = sh ? (rh < sh ? rh : sh) : h;
}

void launcher_platform_scale_metrics(LauncherPlatform* p, int w, int h, float d, const char* force) {
  bool forced = force && force[0];
  p->display_scale = 1.0f;
  p->ui_scale = 1.0f;
  p->logical_w = w;
  p->logical_h = h;
  if (d <= 0.0f) {
    if (!forced) return;
    d = 1.0f;
  }
  if (forced) {
    float f = (float)std::atof(force);
    if (f > 1.0f && f <= 4.0f) d = f;
  }
  p->display_scale = d;
  if (w > 0 && d > 1.0f && w == p->pixel_w && h == p->pixel_h) {
    p->logical_w = (int)(p->pixel_w / d);
    p->logical_h = (int)(p->pixel_h / d);
    int lw = (int)(w / d);
    p->ui_scale = lw > 0 ? (float)w / (float)lw : 1.0f;
  }
}

int launcher_platform_open(LauncherPlatform* p, const char* title, int w, int h) {
  std::memset(p, 0, sizeof *p);
  boot_mark("vui:platform_open:begin");
  SDL_SetMainReady();
  SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5", "1");
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD | SDL_INIT_SENSOR)) {
    std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return 0;
  }
  int v = SDL_GetVersion();
  std::fprintf(stderr, "[launcher] SDL runtime %d.%d.%d (%s)\n", v / 1000000, (v / 1000) % 1000, v % 1000,
               SDL_GetRevision());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_WindowFlags flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (std::getenv("DUD_SCRIPT") && std::getenv("DUD_TEST_HIDDEN")) flags |= SDL_WINDOW_HIDDEN;
  int cw = w, ch = h;
  if (w > 0 && h > 0) {
    int bw = 0, bh = 0;
    if (!forced_bounds(&bw, &bh)) {
      SDL_Rect r{};
      SDL_DisplayID d = SDL_GetPrimaryDisplay();
      if (d && SDL_GetDisplayUsableBounds(d, &r) && r.w > 0 && r.h > 0) {
        bw = r.w;
        bh = r.h;
      }
    }
    launcher_platform_creation_size(w, h, bw, bh, &cw, &ch);
  }
  const char* name = title ? title : "Launcher";
  char no_gl[512] = "";
  p->window = SDL_CreateWindow(name, cw, ch, flags);
  if (p->window) {
    p->gl_context = SDL_GL_CreateContext(p->window);
    if (!p->gl_context) std::snprintf(no_gl, sizeof no_gl, "%s", SDL_GetError());
  } else {
    // No OpenGL at all may refuse the window itself: one without it (not
    // where the driver shows nothing).
    std::snprintf(no_gl, sizeof no_gl, "%s", SDL_GetError());
    if (!headless_driver()) p->window = SDL_CreateWindow(name, cw, ch, flags & ~SDL_WINDOW_OPENGL);
    if (!p->window) {
      std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", headless_driver() ? no_gl : SDL_GetError());
      quit_sdl_if_owned();
      return 0;
    }
  }
  if (p->gl_context) {
    SDL_GL_MakeCurrent(p->window, p->gl_context);
    SDL_GL_SetSwapInterval(1);
  } else if (!open_renderer(p, no_gl)) {
    SDL_DestroyWindow(p->window);
    p->window = nullptr;
    quit_sdl_if_owned();
    return 0;
  }
  launcher_platform_refresh_metrics(p);
  if (w > 0 && h > 0) place_final(p, w, h);
  boot_mark("vui:platform_open:window+gl_ready");
  return 1;
}

void launcher_platform_refresh_metrics(LauncherPlatform* p) {
  if (!p || !p->window) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(p->window, &w, &h);
  SDL_GetWindowSizeInPixels(p->window, &p->pixel_w, &p->pixel_h);
  float d = SDL_GetWindowDisplayScale(p->window);
  launcher_platform_scale_metrics(p, w, h, d, std::getenv("DUD_FORCE_SCALE"));
}

void launcher_platform_set_icon(LauncherPlatform* p, const char* path) {
  if (!p || !p->window || !path || !path[0]) return;
  int w = 0, h = 0;
  uint8_t* px = launcher_image_load_rgba(path, &w, &h);
  if (!px) return;
  SDL_Surface* s = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_RGBA32, px, w * 4);
  if (s) {
    SDL_SetWindowIcon(p->window, s);
    SDL_DestroySurface(s);
  }
  launcher_image_free(px);
}

void launcher_platform_present(LauncherPlatform* p) {
  if (!p || !p->window) return;
  if (p->renderer) SDL_RenderPresent(p->renderer);
  else SDL_GL_SwapWindow(p->window);
}

std::vector<uint8_t> launcher_platform_read_rgb(LauncherPlatform* p) {
  std::vector<uint8_t> rgb;
  if (!p || !p->window || p->pixel_w <= 0 || p->pixel_h <= 0) return rgb;
  const int w = p->pixel_w, h = p->pixel_h;
  const size_t row = (size_t)w * 3;
  if (p->renderer) {
    SDL_Surface* shot = SDL_RenderReadPixels(p->renderer, nullptr);
    SDL_Surface* x = shot ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGB24) : nullptr;
    if (x && x->w == w && x->h == h) {
      rgb.resize(row * h);
      for (int y = 0; y < h; ++y)
        std::memcpy(rgb.data() + row * y, static_cast<const uint8_t*>(x->pixels) + (size_t)x->pitch * y, row);
    }
    SDL_DestroySurface(x);
    SDL_DestroySurface(shot);
    return rgb;
  }
  return launcher_gl_read_rgb(w, h);
}

std::vector<uint8_t> launcher_gl_read_rgb(int w, int h) {
  std::vector<uint8_t> rgb;
  if (w <= 0 || h <= 0) return rgb;
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const size_t row = (size_t)w * 3;
  rgb.resize(row * h);
  // The framebuffer's first row is the bottom one.
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = rgba.data() + (size_t)(h - 1 - y) * w * 4;
    uint8_t* dst = rgb.data() + row * y;
    for (int x = 0; x < w; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  return rgb;
}

void launcher_platform_close(LauncherPlatform* p) {
  if (!p) return;
  if (p->renderer) {
    launcher_texture_set_renderer(nullptr);
    SDL_DestroyRenderer(p->renderer);
  }
  p->renderer = nullptr;
  if (p->gl_context) SDL_GL_DestroyContext(p->gl_context);
  p->gl_context = nullptr;
  if (p->window) SDL_DestroyWindow(p->window);
  p->window = nullptr;
  quit_sdl_if_owned();
}

void launcher_platform_set_quit_sdl(int quit) { s_quit_sdl = quit != 0; }

bool launcher_open_link(const char* url, const char* label, char* note, size_t size) {
  if (note && size) note[0] = 0;
  if (url && SDL_OpenURL(url)) return true;
  const char* why = SDL_GetError();
  if (note && size)
    std::snprintf(note, size, "%s could not open: no program here opens links (%s). Its address: %s",
                  label && label[0] ? label : "The link", why && why[0] ? why : "SDL gave no reason",
                  url ? url : "");
  return false;
}
