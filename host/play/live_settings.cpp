#include "host/play/live_settings.h"

#include <SDL3/SDL.h>

#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/config/keybinds.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/video/frame_present.h"
#include "host/video/opengl.h"
#include "host/video/renderer.h"
#include "services/play/play_services.h"

void ApplyLiveSettings(const HostConfig& old) {
  const HostConfig& now = g_config;
  if (now.fullscreen != old.fullscreen) {
    bool fs = now.fullscreen != 0;
    g_win_flags = fs ? (g_win_flags | 1u) : (g_win_flags & ~1u);
    if (g_window) SDL_SetWindowFullscreen(g_window, fs);
    g_cursor = !fs;
    if (g_cursor) SDL_ShowCursor();
    else SDL_HideCursor();
  }
  bool explicit_size = now.window_width && now.window_height;
  if (!explicit_size && !(g_win_flags & 1) &&
      (now.window_scale != old.window_scale || now.display_aspect != old.display_aspect ||
       now.fullscreen != old.fullscreen)) {
    if (now.window_scale) g_current_window_scale = (uint8_t)(now.window_scale > 10 ? 10 : now.window_scale);
    SDL_WindowFlags f = g_window ? SDL_GetWindowFlags(g_window) : 0;
    if (g_window && !(f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
      ResizeWindowToScale(0);
  }
  rerireriru_opengl_set_vsync(renderer_vsync_interval());
  if (g_renderer_funcs.Reconfigure) g_renderer_funcs.Reconfigure();
  if (now.frame_blend != old.frame_blend) FrameBlendConfigure();
  if (now.run_ahead != old.run_ahead) snes_runahead_set_frames(now.run_ahead);
  if (g_game && g_game->rewind &&
      (now.rewind_enabled != old.rewind_enabled || now.rewind_depth != old.rewind_depth ||
       now.rewind_interval != old.rewind_interval)) {
    snes_rewind_set_defaults(now.rewind_enabled, now.rewind_depth, now.rewind_interval);
    snes_rewind_shutdown();
    snes_rewind_configure();
  }
  keybinds_init(g_active_config_file, g_program_path);
  bool pads_changed = false;
  for (int i = 0; i < 8; ++i)
    if (now.source_player[i] != old.source_player[i] || now.enable_gamepad[i] != old.enable_gamepad[i])
      pads_changed = true;
  if (pads_changed) host_input_reopen_gamepads();
}
