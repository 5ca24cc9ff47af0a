// The host's drawing and presentation path: binding the PPU's output surface
// before a frame is drawn, turning the drawn frame into a presented picture,
// the run-ahead capture routine, resets, frame blending and the window's
// scale steps and hit test.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

struct TrovikFrameBlend;

extern int32_t g_ws_extra;
extern bool g_ws_active;
extern uint32_t g_ppu_render_flags;  // bit 0 fast renderer, bit 3 no sprite limits
extern uint8_t g_new_ppu;
extern int32_t g_last_drawable_width, g_last_drawable_height;
constexpr int kFrameStageBytes = 0xF0000;
extern uint32_t g_frame_stage[kFrameStageBytes / 4];
extern TrovikFrameBlend* g_blend;
extern uint32_t g_blend_frame;
extern bool g_reset_clock;
extern uint8_t g_current_window_scale;
extern uint32_t g_win_flags;  // bit 0 fullscreen
extern bool g_cursor;

// The frame size and surface binding decided for the next drawing.
struct FrameGeometry {
  int32_t width, height, extra, pitch;
  uint32_t flags;
};
// Pure form of the frame-size rules (for a given output size and title).
FrameGeometry frame_geometry(int32_t out_w, int32_t out_h);

void PreparePpuFrame();
void DrawPpuFrameWithPerf();
void RunaheadCapture(uint32_t* frame_counter, int phase);
void GameReset();
void ConsoleReset();
void FrameBlendConfigure();
void ResizeWindowToScale(int delta);
SDL_HitTestResult HitTestCallback(SDL_Window* window, const SDL_Point* point, void* data);

// Window scale step rules (pure).
struct WindowBase {
  int32_t bw, bh;
};
WindowBase window_base_size();
int window_largest_scale(const SDL_Rect& usable, int top, int left, int bottom, int right, WindowBase base);
