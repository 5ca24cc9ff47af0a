// The launcher's own SDL3 window with an OpenGL 3.3 core context (SDL's own
// renderer where OpenGL 3.3 is missing), its size and scale metrics,
// pictures as textures of either, gamepads, and native file pickers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/model/launcher_pad_info.h"

struct SDL_Window;
struct SDL_GLContextState;
struct SDL_Renderer;

struct LauncherPlatform {
  SDL_Window* window;
  SDL_GLContextState* gl_context;
  SDL_Renderer* renderer;  // draws instead of OpenGL where no 3.3 context opens; else null
  int logical_w, logical_h;  // UI units the views lay out in
  int pixel_w, pixel_h;      // drawable size
  float display_scale;       // the display's content scale (1 when none)
  float ui_scale;            // window units per UI unit
};

int launcher_platform_open(LauncherPlatform* p, const char* title, int logical_w, int logical_h);
void launcher_platform_refresh_metrics(LauncherPlatform* p);
void launcher_platform_set_icon(LauncherPlatform* p, const char* path);
void launcher_platform_present(LauncherPlatform* p);
// The drawn frame (pixel_w x pixel_h) as RGB rows, top row first, read before
// it is presented; empty when it cannot be read.
std::vector<uint8_t> launcher_platform_read_rgb(LauncherPlatform* p);
// The same of the current OpenGL framebuffer, width x height.
std::vector<uint8_t> launcher_gl_read_rgb(int width, int height);
void launcher_platform_close(LauncherPlatform* p);
void launcher_platform_set_quit_sdl(int quit);
// Opens a web address with the desktop's program for links. False when none
// opens it, with what the player reads into note: "<label> could not open:
// no program here opens links (<SDL's reason>). Its address: <url>".
bool launcher_open_link(const char* url, const char* label, char* note, size_t size);
// Prints a boot-timing line when PSX_LAUNCHER_BOOT_TIMING or DUD_BOOT_TIMING
// is on.
void launcher_boot_timing_mark(const char* label);

// "%dx%d" with two positive numbers (DUD_FORCE_USABLE_BOUNDS).
bool launcher_platform_parse_bounds(const char* text, int* w, int* h);
// The creation size for a logical size on usable bounds (0 x 0 = none).
void launcher_platform_creation_size(int w, int h, int bounds_w, int bounds_h, int* out_w, int* out_h);
// The scale metrics from the window size, the drawable size, the display's
// content scale and DUD_FORCE_SCALE's text (null or empty when unset).
void launcher_platform_scale_metrics(LauncherPlatform* p, int win_w, int win_h, float content_scale,
                                     const char* force_scale);

struct LauncherTexture {
  uintptr_t id;  // GL texture name, or SDL texture with the platform's renderer; 0 = none
  int width, height;
};

uint8_t* launcher_image_load_rgba(const char* path, int* out_w, int* out_h);
void launcher_image_free(uint8_t* pixels);
// Makes every pixel within tolerance of the first pixel's colour transparent.
void launcher_image_colorkey(uint8_t* rgba, int w, int h, int tolerance);
void launcher_texture_load(LauncherTexture* out, const char* path);
void launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int tolerance);
void launcher_texture_free(LauncherTexture* t);
// Textures go to this SDL renderer from now on (null: OpenGL); the platform
// sets it when it opens and closes.
void launcher_texture_set_renderer(SDL_Renderer* renderer);

int launcher_input_poll(LauncherPadInfo* out, int max, int want_gyro);
int launcher_input_gamepad_at_rest(uint32_t id);
uint32_t launcher_input_gamepad_button_mask(uint32_t id);
void launcher_input_shutdown();
// The at-rest rule on read values: no button down, every axis in -7999..7999.
int launcher_input_values_at_rest(uint32_t buttons, const int16_t* axes, int axis_count);
