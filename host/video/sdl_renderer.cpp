// The SDL 2D renderer: one streaming texture the frame is written straight into.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/base/host_globals.h"
#include "host/base/host_report.h"
#include "host/base/host_switches.h"
#include "host/video/picture_dumps.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "services/overlay/osd.h"

static SDL_Renderer* g_renderer = nullptr;
static SDL_Texture* g_texture = nullptr;
static SDL_FRect g_sdl_renderer_rect;
static SDL_FRect g_sdl_present_rect;
static SDL_Texture* s_overlay = nullptr;
static int s_overlay_w = 0, s_overlay_h = 0;
static bool s_present_dump_done = false;
static bool s_software = false;

static SDL_ScaleMode scale_mode() { return g_config.linear_filtering ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST; }

static void apply_vsync() {
  if (s_software) return;
  int interval = renderer_vsync_interval();
  if (interval == -1 && !SDL_SetRenderVSync(g_renderer, -1)) interval = 1;
  if (interval != -1) SDL_SetRenderVSync(g_renderer, interval);
}

static bool s_fast_present = true;
static bool s_frame_covers = false;  // this frame's rectangle is the whole output
// The software renderer with nearest scaling: the frame is scaled here into a
// texture of the output rectangle's size, which SDL then copies row by row.
// SDL's own stretch samples the same pixels one at a time; here each output
// row repeated from the one above is a copy.
static bool s_is_software = false;
static bool s_scale_here = false;     // this frame
static std::vector<uint32_t> s_frame;  // the frame while it is scaled here
static std::vector<uint32_t> s_col;    // source column of each output column
static int s_frame_w = 0, s_frame_h = 0;

void sdl_renderer_set_fast_present(bool on) { s_fast_present = on; }

// The frame's top byte is never shown (the texture blends as none): XRGB8888
// where the renderer takes it, the format of the usual window surface.
static SDL_PixelFormat texture_format() {
  if (!s_fast_present) return SDL_PIXELFORMAT_ARGB8888;
  const auto* f = static_cast<const SDL_PixelFormat*>(
      SDL_GetPointerProperty(SDL_GetRendererProperties(g_renderer), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
  for (; f && *f != SDL_PIXELFORMAT_UNKNOWN; ++f)
    if (*f == SDL_PIXELFORMAT_XRGB8888) return SDL_PIXELFORMAT_XRGB8888;
  return SDL_PIXELFORMAT_ARGB8888;
}

static bool create_texture(int w, int h) {
  g_texture = SDL_CreateTexture(g_renderer, texture_format(), SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!g_texture) return false;
  SDL_SetTextureBlendMode(g_texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(g_texture, scale_mode());
  return true;
}

static bool ensure_texture(int w, int h) {
  if (g_texture && g_texture->w == w && g_texture->h == h) return true;
  if (g_texture) SDL_DestroyTexture(g_texture);
  g_texture = nullptr;
  return create_texture(w, h);
}

// SDL's nearest rule: 16.16 steps of source size over destination size,
// sampled from half a step in.
static void scale_nearest(const uint32_t* src, int sw, int sh, uint8_t* dst, int dpitch, int dw, int dh) {
  const uint64_t incx = ((uint64_t)sw << 16) / (uint64_t)dw, incy = ((uint64_t)sh << 16) / (uint64_t)dh;
  if (s_col.size() != (size_t)dw) s_col.resize((size_t)dw);
  uint64_t posx = incx / 2;
  for (int x = 0; x < dw; x++, posx += incx) s_col[(size_t)x] = (uint32_t)(posx >> 16);
  const uint32_t* col = s_col.data();
  const uint32_t* prev_src = nullptr;
  const uint32_t* prev_row = nullptr;
  uint64_t posy = incy / 2;
  for (int y = 0; y < dh; y++, posy += incy) {
    const uint32_t* srow = src + (size_t)(posy >> 16) * (size_t)sw;
    uint32_t* row = reinterpret_cast<uint32_t*>(dst + (long)dpitch * y);
    if (srow == prev_src) {
      std::memcpy(row, prev_row, (size_t)dw * 4);
    } else {
      int x = 0;
      for (; x + 4 <= dw; x += 4) {
        const uint32_t a = srow[col[x]], b = srow[col[x + 1]], c = srow[col[x + 2]], d = srow[col[x + 3]];
        row[x] = a;
        row[x + 1] = b;
        row[x + 2] = c;
        row[x + 3] = d;
      }
      for (; x < dw; x++) row[x] = srow[col[x]];
    }
    prev_src = srow;
    prev_row = row;
  }
}

bool SdlRenderer_Init(SDL_Window* window) {
  if (g_config.shader && g_config.shader[0]) {
    std::fprintf(stderr, "Warning: Shaders are supported only with the OpenGL backend\n");
    snes_osd_queue_wrapped("Shader not used: shaders need the OpenGL output", 8000);
  }
  s_software = g_config.output_method == 1;
  g_renderer = SDL_CreateRenderer(window, s_software ? "software" : nullptr);
  if (!g_renderer) {
    std::printf("Failed to create renderer: %s\n", SDL_GetError());
    return false;
  }
  apply_vsync();
  const char* renderer_name = SDL_GetRendererName(g_renderer);
  s_is_software = renderer_name && !std::strcmp(renderer_name, SDL_SOFTWARE_RENDERER);
  if (HostGetenv("HOST_PROFILE") || HostGetenv("FRAME_TIMING")) {
    const char* name = SDL_GetRendererName(g_renderer);
    int vs = -2;
    if (!SDL_GetRenderVSync(g_renderer, &vs)) vs = -2;
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window));
    double hz = mode && mode->refresh_rate > 0 ? mode->refresh_rate : 60.0;
    std::printf("Renderer: %s (vsync=%d display_hz=%.3f simulation_hz=%.6f)\n", name ? name : "(unknown)", vs, hz,
                g_simulation_hz);
  }
  if (!create_texture(g_snes_width, g_snes_height)) {
    std::printf("Failed to create texture: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void SdlRenderer_Destroy() {
  if (s_overlay) SDL_DestroyTexture(s_overlay);
  s_overlay = nullptr;
  if (g_texture) SDL_DestroyTexture(g_texture);
  g_texture = nullptr;
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  g_renderer = nullptr;
  s_scale_here = s_is_software = false;
}

void SdlRenderer_GetOutputSize(int* width, int* height) {
  if (!g_renderer || !SDL_GetRenderOutputSize(g_renderer, width, height)) *width = *height = 0;
}

void SdlRenderer_BeginDraw(int width, int height, uint8_t** pixels, int* pitch) {
  *pixels = nullptr;
  *pitch = 0;
  if (!g_renderer) return;
  int W = 0, H = 0;
  if (!SDL_GetRenderOutputSize(g_renderer, &W, &H)) W = H = 0;
  HostRect r = renderer_present_rect(width, height, W, H);
  g_sdl_present_rect = SDL_FRect{(float)r.x, (float)r.y, (float)r.w, (float)r.h};
  s_frame_covers = W > 0 && H > 0 && r.x == 0 && r.y == 0 && r.w == W && r.h == H;
  s_scale_here = s_fast_present && s_is_software && scale_mode() == SDL_SCALEMODE_NEAREST && width > 0 &&
                 height > 0 && r.w > 0 && r.h > 0 && (r.w != width || r.h != height) && r.x >= 0 && r.y >= 0 &&
                 r.x + r.w <= W && r.y + r.h <= H;
  const int tw = s_scale_here ? r.w : width, th = s_scale_here ? r.h : height;
  if (!ensure_texture(tw, th)) Die("SDL texture allocation failed");
  SDL_SetTextureBlendMode(g_texture, SDL_BLENDMODE_NONE);
  g_sdl_renderer_rect = SDL_FRect{0, 0, (float)tw, (float)th};
  if (s_scale_here) {
    if (s_frame.size() < (size_t)width * (size_t)height) s_frame.resize((size_t)width * (size_t)height);
    s_frame_w = width;
    s_frame_h = height;
    *pixels = reinterpret_cast<uint8_t*>(s_frame.data());
    *pitch = width * 4;
    return;
  }
  SDL_Rect lock{0, 0, width, height};
  void* p = nullptr;
  if (!SDL_LockTexture(g_texture, &lock, &p, pitch)) {
    std::printf("Failed to lock texture: %s\n", SDL_GetError());
    *pitch = 0;
    return;
  }
  *pixels = static_cast<uint8_t*>(p);
}

static void draw_overlay() {
  if (!g_rt_overlay_pixels || g_rt_overlay_w <= 0 || g_rt_overlay_h <= 0) return;
  if (!s_overlay || s_overlay_w != g_rt_overlay_w || s_overlay_h != g_rt_overlay_h) {
    if (s_overlay) SDL_DestroyTexture(s_overlay);
    s_overlay = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, g_rt_overlay_w,
                                  g_rt_overlay_h);
    if (!s_overlay) return;
    s_overlay_w = g_rt_overlay_w;
    s_overlay_h = g_rt_overlay_h;
    SDL_SetTextureBlendMode(s_overlay, SDL_BLENDMODE_BLEND);
  }
  SDL_UpdateTexture(s_overlay, nullptr, g_rt_overlay_pixels, g_rt_overlay_w * 4);
  SDL_RenderTexture(g_renderer, s_overlay, nullptr, nullptr);
  const char* dump = HostGetenv("RUNTIME_MENU_PRESENT_DUMP");
  if (dump && !s_present_dump_done) {
    s_present_dump_done = true;
    SDL_Surface* shot = SDL_RenderReadPixels(g_renderer, nullptr);
    if (shot) {
      SDL_Surface* x = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_XRGB8888);
      if (x) {
        std::string why;
        if (!ppm_write_file(dump, static_cast<const uint32_t*>(x->pixels), x->pitch, x->w, x->h, &why))
          std::fprintf(stderr, "[runtime_menu] cannot write %s: %s\n", dump, why.c_str());
        SDL_DestroySurface(x);
      }
      SDL_DestroySurface(shot);
    }
  }
}

void SdlRenderer_EndDraw() {
  if (!g_renderer) return;
  if (s_scale_here && g_texture) {
    void* p = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(g_texture, nullptr, &p, &pitch)) {
      scale_nearest(s_frame.data(), s_frame_w, s_frame_h, static_cast<uint8_t*>(p), pitch, g_texture->w, g_texture->h);
      SDL_UnlockTexture(g_texture);
    }
  } else if (g_texture) {
    SDL_UnlockTexture(g_texture);
  }
  // An opaque frame over the whole output leaves nothing of a clear to see.
  if (!(s_fast_present && g_texture && s_frame_covers)) {
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_renderer);
  }
  if (g_texture) SDL_RenderTexture(g_renderer, g_texture, &g_sdl_renderer_rect, &g_sdl_present_rect);
  draw_overlay();
  SDL_RenderPresent(g_renderer);
}

void SdlRenderer_Reconfigure() {
  if (!g_renderer) return;
  apply_vsync();
  if (g_texture) SDL_SetTextureScaleMode(g_texture, scale_mode());
}

void sdl_renderer_fill(RendererFuncs* table) {
  *table = RendererFuncs{SdlRenderer_Init,      SdlRenderer_Destroy, SdlRenderer_GetOutputSize,
                         SdlRenderer_BeginDraw, SdlRenderer_EndDraw, SdlRenderer_Reconfigure};
}

// PauseDimmed: darken what is on screen once.
void sdl_renderer_dim_once() {
  if (!g_renderer) return;
  SDL_SetRenderDrawBlendMode(g_renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 159);
  SDL_RenderFillRect(g_renderer, nullptr);
  SDL_RenderPresent(g_renderer);
}
