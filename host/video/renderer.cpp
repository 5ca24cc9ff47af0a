#include "host/video/renderer.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/shown_text.h"
#include "host/base/host_globals.h"
#include "host/base/host_report.h"
#include "host/config/qvr_config.h"
#include "services/overlay/osd.h"

RendererFuncs g_renderer_funcs;
char g_renderer_id[kRendererMaxEntries][kRendererLabelSize];
char g_renderer_label[kRendererMaxEntries][kRendererLabelSize];
const char* g_renderer_label_ptr[kRendererMaxEntries];
int g_renderer_count = 0;

const int kNumerators[3] = {7, 1, 7};
const int kDenominators[3] = {6, 1, 8};

static void add_entry(const char* id, const char* label) {
  if (g_renderer_count >= kRendererMaxEntries) return;
  int i = g_renderer_count++;
  std::snprintf(g_renderer_id[i], kRendererLabelSize, "%.31s", id);
  std::snprintf(g_renderer_label[i], kRendererLabelSize, "%.31s", label);
  g_renderer_label_ptr[i] = g_renderer_label[i];
}

static const char* driver_label(const char* name) {
  static const struct {
    const char* name;
    const char* label;
  } kLabels[] = {{"direct3d", "Direct3D 9"}, {"direct3d11", "Direct3D 11"}, {"direct3d12", "Direct3D 12"},
                 {"vulkan", "Vulkan"},       {"metal", "Metal"},             {"gpu", "SDL3_GPU"},
                 {"software", "Software"}};
  for (const auto& l : kLabels)
    if (std::strcmp(l.name, name) == 0) return l.label;
  return name;
}

void renderer_list_reset() { g_renderer_count = 0; }

void renderer_list_build(const char* const* drivers, int driver_count) {
  g_renderer_count = 0;
  add_entry("auto", "Auto");
  add_entry("opengl", "OpenGL");
  int n = drivers ? driver_count : SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    const char* name = drivers ? drivers[i] : SDL_GetRenderDriver(i);
    if (!name || !*name) continue;
    if (!std::strcmp(name, "opengl") || !std::strcmp(name, "opengles2") || !std::strcmp(name, "opengles")) continue;
    add_entry(name, driver_label(name));
  }
}

// "auto" (and no setting at all) follows OutputMethod; any other name wins
// over it.
static bool follows_output_method(const char* renderer) { return !renderer[0] || !std::strcmp(renderer, "auto"); }

enum class Say { kNothing, kLog, kLogAndDisplay };

static int choice(Say say) {
  if (g_renderer_count == 0) renderer_list_build(nullptr, 0);
  const char* want = g_config.renderer;
  if (follows_output_method(want))
    want = g_config.output_method == 2 ? "opengl" : g_config.output_method == 1 ? "software" : "auto";
  for (int i = 0; i < g_renderer_count; ++i)
    if (std::strcmp(g_renderer_id[i], want) == 0) return i;
  if (say != Say::kNothing && std::strcmp(want, "auto") != 0) {
    // The launcher's footer's words (without its file and line).
    const std::string text = "Renderer '" + text_quoted(want, 40) +
                             "' is not available in this build; the game uses " + g_renderer_label[0];
    std::fprintf(stderr, "[video] %s\n", text.c_str());
    if (say == Say::kLogAndDisplay) snes_osd_queue_wrapped(text.c_str(), 8000);
  }
  return 0;
}

int RendererChoice() { return choice(Say::kLog); }
int RendererChoiceForPlay() { return choice(Say::kLogAndDisplay); }

void RendererApply(int index) {
  if (g_renderer_count == 0) renderer_list_build(nullptr, 0);
  if (index < 0 || index >= g_renderer_count) index = 0;
  const char* id = g_renderer_id[index];
  // The entry "auto" already stands for keeps saying "auto", so that
  // OutputMethod goes on deciding.
  if (follows_output_method(g_config.renderer) && choice(Say::kNothing) == index)
    std::snprintf(g_config.renderer, sizeof g_config.renderer, "auto");
  else
    std::snprintf(g_config.renderer, sizeof g_config.renderer, "%.31s", id);
  if (!std::strcmp(id, "opengl")) {
    g_config.output_method = 2;
  } else if (!std::strcmp(id, "software")) {
    g_config.output_method = 1;
  } else {
    g_config.output_method = 0;
    if (std::strcmp(id, "auto") != 0) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, id);
      host_report_breadcrumb("renderer request: %s ([Graphics] Renderer)", id);
    }
  }
}

void renderer_fall_back() {
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  std::snprintf(g_config.renderer, sizeof g_config.renderer, "auto");
  g_config.output_method = 0;
}

const char* renderer_label_of(const char* id) {
  if (g_renderer_count == 0) renderer_list_build(nullptr, 0);
  for (int i = 0; i < g_renderer_count; ++i)
    if (!std::strcmp(g_renderer_id[i], id)) return g_renderer_label[i];
  return id;
}

HostRect renderer_scale_rect(int fw, int fh, int W, int H, const ScaleSettings& s) {
  HostRect r{0, 0, W > 1 ? W : 1, H > 1 ? H : 1};
  if (fw < 1 || fh < 1 || W < 1 || H < 1 || s.ignore_aspect_ratio) return r;
  int a = (s.display_aspect >= 0 && s.display_aspect <= 2) ? s.display_aspect : 0;
  double u = (double)fw * kNumerators[a] / kDenominators[a];
  double z = std::fmin(W / u, (double)H / fh);
  if (s.integer_scale) {
    if (z >= 1.0) z = std::floor(z);
    r.w = (int)(u * z + 0.5);
    r.h = (int)(fh * z + 0.5);
    r.x = (W - r.w) / 2;
    r.y = (H - r.h) / 2;
    return r;
  }
  r.w = (int)(u * z + 0.5);
  r.h = (int)(fh * z + 0.5);
  int spare_w = W - r.w, spare_h = H - r.h;
  int max_w = (W + fw - 1) / fw, max_h = (H + fh - 1) / fh;
  if (spare_w >= 1 && spare_w <= max_w) {
    r.w = W;
    r.x = 0;
  } else {
    r.x = (W - r.w) / 2;
  }
  if (spare_h >= 1 && spare_h <= max_h) {
    r.h = H;
    r.y = 0;
  } else {
    r.y = (H - r.h) / 2;
  }
  return r;
}

HostRect renderer_present_rect(int fw, int fh, int W, int H) {
  ScaleSettings s{g_config.display_aspect, g_config.ignore_aspect_ratio, g_config.integer_scale};
  HostRect r = renderer_scale_rect(fw, fh, W, H, s);
  if (g_game && g_game->viewport) g_game->viewport(fw, fh, W, H, &r);
  return r;
}

int renderer_vsync_interval() {
  bool title_paces = g_game && g_game->rate_hook && g_game->rate_hook(0.0) > 0.0;
  if (title_paces || g_config.disable_frame_delay || g_config.vsync == 0) return 0;
  return g_config.vsync == 2 ? -1 : 1;
}
