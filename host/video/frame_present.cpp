#include "host/video/frame_present.h"

#include <cstdio>
#include <cstring>

#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/base/host_clock.h"
#include "host/base/host_profile.h"
#include "host/base/host_report.h"
#include "host/video/picture_dumps.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "launcher/menu/trovik_frame_blend.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/audio/rtl_apu.h"
#include "services/diag/frame_dump.h"
#include "snes/video/ppu.h"

int32_t g_ws_extra = 0;
bool g_ws_active = false;
uint32_t g_ppu_render_flags = 1;
uint8_t g_new_ppu = 1;
int32_t g_last_drawable_width = 0, g_last_drawable_height = 0;
uint32_t g_frame_stage[kFrameStageBytes / 4];
TrovikFrameBlend* g_blend = nullptr;
uint32_t g_blend_frame = 0;
bool g_reset_clock = false;
uint8_t g_current_window_scale = 3;
uint32_t g_win_flags = 0;
bool g_cursor = true;

static const int kWinNum[3] = {7, 1, 7};
static const int kWinDen[3] = {6, 1, 8};

FrameGeometry frame_geometry(int32_t out_w, int32_t out_h) {
  const GameHost* g = g_game;
  int32_t w = g && g->frame_width > 0 ? g->frame_width : 256;
  int32_t h = g && g->frame_height > 0 ? g->frame_height : 224;
  if (g && g->frame_size) g->frame_size(out_w, out_h, &w, &h);
  const bool ws = g && g->widescreen;
  // A title without a widescreen frame draws 256-pixel rows into a 1,024-byte
  // pitch surface: any other width would over-read the host pixel buffer.
  if (w < 1 || w > (ws ? 800 : 1024) || (!ws && w != 256)) w = 256;
  if (h < 1 || h > 240) h = 224;
  FrameGeometry fg;
  fg.width = w;
  fg.height = h;
  fg.extra = ws ? (w - 256) / 2 : 0;
  fg.pitch = ws ? w * 4 : 1024;
  uint32_t flags = g_ppu_render_flags;
  if (g_config.no_sprite_limits) flags |= 8;
  else flags &= ~8u;
  fg.flags = flags;
  return fg;
}

void PreparePpuFrame() {
  int ow = 0, oh = 0;
  if (g_renderer_funcs.GetOutputSize) g_renderer_funcs.GetOutputSize(&ow, &oh);
  if (ow > 0 && oh > 0) {
    g_last_drawable_width = ow;
    g_last_drawable_height = oh;
  } else {
    if (g_window) SDL_GetWindowSizeInPixels(g_window, &ow, &oh);
    if (ow > 0 && oh > 0) {
      g_last_drawable_width = ow;
      g_last_drawable_height = oh;
    } else {
      ow = g_last_drawable_width;
      oh = g_last_drawable_height;
    }
  }
  FrameGeometry fg = frame_geometry(ow, oh);
  g_snes_width = fg.width;
  g_snes_height = fg.height;
  g_ws_extra = fg.extra;
  g_ws_active = fg.extra != 0;
  g_new_ppu = (uint8_t)(g_ppu_render_flags & 1);
  g_ppu_render_flags = fg.flags;
  uint32_t flags = g_ppu_render_flags | (g_ws_extra ? 1u : 0u);
  if (g_ppu) {
    PpuBeginDrawing(g_ppu, reinterpret_cast<uint8_t*>(g_my_pixels), (size_t)fg.pitch, flags);
    PpuSetExtraSpace(g_ppu, (uint32_t)g_ws_extra);
  }
}

static void copy_rows(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int row_bytes, int rows) {
  for (int y = 0; y < rows; ++y) std::memcpy(dst + (long)dst_pitch * y, src + (long)src_pitch * y, row_bytes);
}

void DrawPpuFrameWithPerf() {
  const bool profiling = host_profile_active();
  const double t0 = profiling ? snes_host_clock_now() : 0;
  PreparePpuFrame();
  const int w = g_snes_width, h = g_snes_height;
  uint8_t* px = nullptr;
  int pitch = 0;
  g_renderer_funcs.BeginDraw(w, h, &px, &pitch);
  if (!px) {
    g_renderer_funcs.EndDraw();
    return;
  }
  const double t1 = profiling ? snes_host_clock_now() : 0;
  const long bytes = (long)w * h * 4;
  bool staged = false, blend = false;
  uint8_t* target = px;
  int tpitch = pitch;
  if (g_config.frame_blend && g_blend && bytes <= 768000) {
    staged = blend = true;
  } else if (bytes <= kFrameStageBytes) {
    staged = true;
  }
  if (staged) {
    target = reinterpret_cast<uint8_t*>(g_frame_stage);
    tpitch = w * 4;
  }
  uint32_t* t32 = reinterpret_cast<uint32_t*>(target);
  if (!(g_game && g_game->present && g_game->present(t32, tpitch, g_my_pixels, w, h, g_present_alpha)))
    RtlWidescreenPresent(target, tpitch, g_my_pixels, w, h);
  if (blend) {
    if (g_present_frame == g_blend_frame) {
      trovik_frame_blend_apply_holding(g_blend, t32, w, h, tpitch);
    } else {
      trovik_frame_blend_apply(g_blend, t32, w, h, tpitch);
      g_blend_frame = g_present_frame;
    }
  }
  if (bytes > 0 && bytes <= kFrozenFrameBytes) {
    copy_rows(reinterpret_cast<uint8_t*>(g_frozen_frame), w * 4, target, tpitch, w * 4, h);
    g_frozen_w = w;
    g_frozen_h = h;
  }
  ComposeOsd(t32, tpitch, w, h, 2);
  const uint32_t serial = RtlFrameSerial(), n = serial > 0 ? serial - 1 : 0;
  FrameDump_Present(n, t32, tpitch, w, h);
  FrameDump_Ppu(n, g_ppu);
  host_present_dumps(t32, tpitch, w, h);
  if (staged) copy_rows(px, pitch, target, tpitch, w * 4, h);
  const double t2 = profiling ? snes_host_clock_now() : 0;
  g_renderer_funcs.EndDraw();
  if (profiling) {
    const double t3 = snes_host_clock_now();
    host_profile_add(kStageAcquire, t1 - t0);
    host_profile_add(kStageCompose, t2 - t1);
    host_profile_add(kStagePresent, t3 - t2);
    host_profile_row(g_present_frame, t3, RtlLastFramePeriods());
  }
}

void RunaheadCapture(uint32_t* counter, int phase) {
  const GameInfo* gi = g_rtl_game_info;
  if (phase == 0) {
    if (gi && gi->draw_ppu_frame) gi->draw_ppu_frame();
    return;
  }
  uint32_t f = *counter + 1;
  PreparePpuFrame();
  if (g_game && g_game->before_draw) g_game->before_draw(f);
  if (gi && gi->draw_ppu_frame) gi->draw_ppu_frame();
  if (g_game && g_game->after_draw) g_game->after_draw(g_my_pixels, f);
}

void GameReset() {
  if (g_game && g_game->after_reset) g_game->after_reset();
  if (g_blend) trovik_frame_blend_reset(g_blend);
  g_blend_frame = 0;
  g_reset_clock = true;
}

void ConsoleReset() {
  host_report_breadcrumb("console reset");
  RtlReset(1);
  GameReset();
}

void FrameBlendConfigure() {
  if (g_config.frame_blend && !g_blend) {
    g_blend = trovik_frame_blend_create();
    if (!g_blend) {
      std::fprintf(stderr, "[video] frame blending unavailable (out of memory)\n");
      g_config.frame_blend = false;
    }
  }
  if (g_blend) trovik_frame_blend_reset(g_blend);
  g_blend_frame = 0;
  if (g_blend && g_config.frame_blend) host_report_breadcrumb("frame blending on ([Graphics] FrameBlend)");
}

WindowBase window_base_size() {
  WindowBase b;
  const GameHost* g = g_game;
  if (g && g->window_width) {
    b.bw = g->window_width(g_snes_width);
  } else if (g_config.integer_scale) {
    int a = g_config.display_aspect <= 2 ? g_config.display_aspect : 0;
    int w = g_snes_width > 0 ? g_snes_width : 256;
    b.bw = (kWinNum[a] * w + kWinDen[a] / 2) / kWinDen[a];
  } else {
    b.bw = (g_snes_width * 5 + 2) / 4;
  }
  if (g && g->window_height) b.bh = g->window_height(g_snes_height);
  else b.bh = g_config.integer_scale ? 224 : 240;
  return b;
}

int window_largest_scale(const SDL_Rect& u, int top, int left, int bottom, int right, WindowBase b) {
  if (b.bw <= 0 || b.bh <= 0) return 1;
  int q = b.bh / 4;
  int sx = (u.w + b.bw / 4 - left - right) / b.bw;
  int sy = (u.h + q - top - bottom) / b.bh;
  return sx < sy ? sx : sy;
}

void ResizeWindowToScale(int delta) {
  if (!g_window) return;
  SDL_DisplayID display = SDL_GetDisplayForWindow(g_window);
  WindowBase b = window_base_size();
  int largest = 10;
  SDL_Rect usable{0, 0, 0, 0};
  int top = 31, left = 1, bottom = 1, right = 1;
  if (display) {
    SDL_GetDisplayUsableBounds(display, &usable);
    if (!SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right)) {
      top = 31;
      left = bottom = right = 1;
    }
    largest = window_largest_scale(usable, top, left, bottom, right, b);
  }
  int s = g_current_window_scale + delta;
  if (s > largest) s = largest;
  if (s < 1) s = 1;
  g_current_window_scale = (uint8_t)s;
  int w = s * b.bw, h = s * b.bh;
  SDL_SetWindowSize(g_window, w, h);
  if (!display) {
    SDL_SetWindowPosition(g_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return;
  }
  float mx = 0, my = 0;
  SDL_GetGlobalMouseState(&mx, &my);
  int x = (int)mx - w / 2, y = (int)my - h / 2;
  int xmax = usable.x + usable.w - left - right - w, ymax = usable.y + usable.h - top - bottom - h;
  if (x > xmax) x = xmax;
  if (y > ymax) y = ymax;
  if (x < usable.x + left) x = usable.x + left;
  if (y < usable.y + top) y = usable.y + top;
  SDL_SetWindowPosition(g_window, x, y);
}

SDL_HitTestResult HitTestCallback(SDL_Window* window, const SDL_Point* pt, void*) {
  if (g_win_flags & 1) return SDL_HITTEST_NORMAL;
  if (SDL_GetModState() & SDL_KMOD_CTRL) return SDL_HITTEST_DRAGGABLE;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const int band = 20;
  bool top = pt->y < band, bottom = pt->y >= h - band, left = pt->x < band, right = pt->x >= w - band;
  if (top) return left ? SDL_HITTEST_RESIZE_TOPLEFT : right ? SDL_HITTEST_RESIZE_TOPRIGHT : SDL_HITTEST_RESIZE_TOP;
  if (bottom)
    return left ? SDL_HITTEST_RESIZE_BOTTOMLEFT : right ? SDL_HITTEST_RESIZE_BOTTOMRIGHT : SDL_HITTEST_RESIZE_BOTTOM;
  if (left) return SDL_HITTEST_RESIZE_LEFT;
  if (right) return SDL_HITTEST_RESIZE_RIGHT;
  return SDL_HITTEST_NORMAL;
}
