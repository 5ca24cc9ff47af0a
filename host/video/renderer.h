// The renderer operation table through which every presentation goes, the
// list of renderer choices, and the scaling rule that places the picture.
#pragma once

#include <cstdint>

#include "host/base/host_contract.h"

struct SDL_Window;

struct RendererFuncs {
  bool (*Init)(SDL_Window* window);
  void (*Destroy)();
  void (*GetOutputSize)(int* width, int* height);
  void (*BeginDraw)(int width, int height, uint8_t** pixels, int* pitch);
  void (*EndDraw)();
  void (*Reconfigure)();
};

extern RendererFuncs g_renderer_funcs;

constexpr int kRendererMaxEntries = 12;
constexpr int kRendererLabelSize = 32;
extern char g_renderer_id[kRendererMaxEntries][kRendererLabelSize];
extern char g_renderer_label[kRendererMaxEntries][kRendererLabelSize];
extern const char* g_renderer_label_ptr[kRendererMaxEntries];
extern int g_renderer_count;

// Builds the list from SDL's render drivers (once; call again after
// renderer_list_reset in tests). `drivers` null asks SDL.
void renderer_list_build(const char* const* drivers, int driver_count);
void renderer_list_reset();

// The configured renderer's index in the list. "auto" (or no Renderer at
// all) follows OutputMethod: OpenGL, SDL-Software or SDL's own pick; any
// other name wins over OutputMethod.
int RendererChoice();
// The same for the game about to start: a Renderer this build does not have
// is said on the display too, with the one used instead.
int RendererChoiceForPlay();
// Makes entry index the configured renderer; "auto" that already stands for
// the entry stays "auto".
void RendererApply(int index);
// After a renderer failed to start: SDL's own pick ("auto", OutputMethod
// SDL, no driver asked for).
void renderer_fall_back();
// The list's label of a renderer id ("vulkan" -> "Vulkan"); the id itself
// when it is not listed.
const char* renderer_label_of(const char* id);

// Aspect tables, indexed by display_aspect (above 2 counts as 0).
extern const int kNumerators[3];
extern const int kDenominators[3];

struct ScaleSettings {
  int display_aspect;
  bool ignore_aspect_ratio;
  bool integer_scale;
};

// The scaling rule: the destination rectangle of an fw x fh frame in a W x H
// output, before any title viewport hook.
HostRect renderer_scale_rect(int fw, int fh, int W, int H, const ScaleSettings& s);
// The same with the current configuration and the title's viewport hook.
HostRect renderer_present_rect(int fw, int fh, int W, int H);

// The swap interval the vsync rule asks for: 0 off, 1 on, -1 adaptive.
int renderer_vsync_interval();

// SDL renderer operations (stored in table order by sdl_renderer_fill).
void sdl_renderer_fill(RendererFuncs* table);
bool SdlRenderer_Init(SDL_Window* window);
void SdlRenderer_Destroy();
void SdlRenderer_GetOutputSize(int* width, int* height);
void SdlRenderer_BeginDraw(int width, int height, uint8_t** pixels, int* pitch);
void SdlRenderer_EndDraw();
void SdlRenderer_Reconfigure();
// Presentation shortcuts (on by default): the frame texture in the
// renderer's opaque format where it has one (the software renderer then
// copies rows instead of converting each pixel; takes effect at the next
// texture made), no clear under a frame that covers the whole output, and
// with the software renderer and nearest scaling the frame scaled by the
// host into a texture of the output size. Off, the ARGB frame-sized texture
// SDL scales and the clear of every frame, so that the two can be compared.
void sdl_renderer_set_fast_present(bool on);
// PauseDimmed: darkens what the SDL renderer shows, once.
void sdl_renderer_dim_once();
