#include "host/base/host_globals.h"

const GameHost* g_game = nullptr;
SDL_Window* g_window = nullptr;
int32_t g_snes_width = 256;
int32_t g_snes_height = 224;
double g_simulation_hz = 60.098811862;
const uint32_t* g_rt_overlay_pixels = nullptr;
int32_t g_rt_overlay_w = 0;
int32_t g_rt_overlay_h = 0;
uint32_t g_present_frame = 0;
double g_present_alpha = 1.0;
uint32_t g_frozen_frame[kFrozenFrameBytes / 4];
int32_t g_frozen_w = 0;
int32_t g_frozen_h = 0;
uint32_t g_my_pixels[kMyPixelsWidth * kMyPixelsHeight];
