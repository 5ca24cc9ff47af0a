// Display settings of the launcher model: scale, filters, aspect and view
// mode, window size, supersampling, anti-aliasing, screen kind, scanlines,
// frame interpolation, VSync and fullscreen. Each operation changes one field
// of the working settings; an option the descriptor does not offer stays idle.
#include <cstdio>

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"

namespace {

// One window-scale range everywhere: the settings table and the in-game menu
// offer 1..10 too; the launcher also keeps 0, the game's own pick.
constexpr int kMaxWindowScale = 10;
const char* const kFullscreenLabels[] = {"Off", "Borderless", "Exclusive"};
const char* const kAspectLabels[] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
const char* const kScreenKindNames[] = {"Raw", "CRT", "Composite", "Trinitron"};
const int kInterpFpsTable[] = {0, 90, 120, 144, 165, 240};


bool aspect_bit(const LauncherModel* m, int type) {
  return type == 0 || (type == 1 && (m->aspect_mask & 2)) || (type == 2 && (m->aspect_mask & 4));
}

bool adaptive_on(const LauncherModel* m) { return m->adaptive_view_offered && m->settings.adaptive_view; }

}  // namespace

void launcher_model_cycle_scale(LauncherModel* m) {
  int s = m->settings.window_scale;
  m->settings.window_scale = s >= 0 && s < kMaxWindowScale ? s + 1 : 1;
}

void launcher_model_set_scale(LauncherModel* m, int scale) {
  if (m) m->settings.window_scale = lm_clamp(scale, 0, kMaxWindowScale);
}

const char* launcher_model_scale_label(const LauncherModel* m) {
  static char buf[16];
  int s = m->settings.window_scale;
  if (s <= 0) return "Auto";
  std::snprintf(buf, sizeof buf, "%dx", s);
  return buf;
}

void launcher_model_toggle_filter(LauncherModel* m) {
  m->settings.linear_filtering = !m->settings.linear_filtering;
  if (m->settings.linear_filtering && m->scaling_filter_offered) m->settings.sharp_fractional = 0;
}

void launcher_model_cycle_scaling_filter(LauncherModel* m) {
  if (!m->scaling_filter_offered) return;
  TrovikLauncherCSettings& s = m->settings;
  if (s.sharp_fractional) {
    s.sharp_fractional = 0;
    s.linear_filtering = 0;
  } else if (s.linear_filtering) {
    s.linear_filtering = 0;
    s.sharp_fractional = 1;
  } else {
    s.linear_filtering = 1;
  }
}

const char* launcher_model_scaling_filter_label(const LauncherModel* m) {
  if (m->settings.sharp_fractional) return "Sharp fractional";
  return m->settings.linear_filtering ? "Linear" : "Nearest";
}

void launcher_model_toggle_affine_filter(LauncherModel* m) {
  if (m->affine_filter_offered) m->settings.affine_filter = !m->settings.affine_filter;
}

void launcher_model_toggle_frame_blend(LauncherModel* m) {
  if (m->frame_blend_offered) m->settings.frame_blend = !m->settings.frame_blend;
}

void launcher_model_set_run_ahead(LauncherModel* m, int frames) {
  if (m->run_ahead_offered) m->settings.run_ahead = lm_clamp(frames, 0, 4);
}

void launcher_model_toggle_widescreen(LauncherModel* m) {
  if (m->widescreen_offered) m->settings.widescreen_fixed = !m->settings.widescreen_fixed;
}

void launcher_model_toggle_adaptive_view(LauncherModel* m) {
  if (m->adaptive_view_offered) m->settings.adaptive_view = !m->settings.adaptive_view;
}

void launcher_model_cycle_view_mode(LauncherModel* m) {
  TrovikLauncherCSettings& s = m->settings;
  if (m->aspect_labels && m->aspect_count > 0) {
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
      s.display_aspect = 0;
      return;
    }
    int i = s.display_aspect < 0 ? m->aspect_count : s.display_aspect + 1;
    if (i >= m->aspect_count) {
      if (m->adaptive_view_offered)
        s.adaptive_view = 1;
      else
        i = 0;
    }
    if (i < m->aspect_count) s.display_aspect = i;
    return;
  }
  if (m->aspect_mask) {
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
      s.display_aspect = 0;
      return;
    }
    int i = s.display_aspect < 0 ? 0 : s.display_aspect;
    for (int next = i + 1; next <= 2; ++next)
      if (aspect_bit(m, next)) {
        s.display_aspect = next;
        return;
      }
    if (m->adaptive_view_offered)
      s.adaptive_view = 1;
    else
      s.display_aspect = 0;
    return;
  }
  // Native -> 16:9 fixed -> Adaptive -> Native, skipping what is not offered.
  int state = adaptive_on(m) ? 2 : (m->widescreen_offered && s.widescreen_fixed ? 1 : 0);
  for (int step = 1; step <= 3; ++step) {
    int next = (state + step) % 3;
    if (next == 1 && !m->widescreen_offered) continue;
    if (next == 2 && !m->adaptive_view_offered) continue;
    s.widescreen_fixed = next == 1;
    if (m->adaptive_view_offered) s.adaptive_view = next == 2;
    return;
  }
}

const char* launcher_model_view_mode_label(const LauncherModel* m) {
  if (!m) return "Native";
  if (adaptive_on(m)) return "Adaptive";
  if ((m->aspect_labels && m->aspect_count > 0) || m->aspect_mask) return launcher_model_aspect_label(m);
  return m->widescreen_offered && m->settings.widescreen_fixed ? "16:9 fixed" : "Native";
}

void launcher_model_cycle_display_layout(LauncherModel* m) {
  if (!m->display_layouts || m->layout_count <= 0) return;
  int i = m->settings.display_layout < 0 ? 0 : m->settings.display_layout;
  m->settings.display_layout = (i + 1) % m->layout_count;
}

const char* launcher_model_display_layout_label(const LauncherModel* m) {
  if (!m->display_layouts || m->layout_count <= 0) return "Default";
  const char* s = m->display_layouts[lm_clamp(m->settings.display_layout, 0, m->layout_count - 1)];
  return s ? s : "Default";
}

int launcher_model_ws_cells_delta(LauncherModel* m, int delta) {
  if (!m->profile || !m->profile->ws_cells) return 0;
  int c = m->settings.ws_cells == 0 ? 8 : m->settings.ws_cells;
  m->settings.ws_cells = lm_clamp(c + delta, 1, 16);
  return m->settings.ws_cells;
}

const char* launcher_model_ws_cells_label(const LauncherModel* m) {
  static char buf[16];
  int c = m->settings.ws_cells == 0 ? 8 : m->settings.ws_cells;
  std::snprintf(buf, sizeof buf, "%d cells", lm_clamp(c, 1, 16));
  return buf;
}

int launcher_model_aspect_offered(const LauncherModel* m, int type) { return type >= 0 && aspect_bit(m, type); }

void launcher_model_cycle_aspect(LauncherModel* m) {
  TrovikLauncherCSettings& s = m->settings;
  if (adaptive_on(m) && s.fullscreen != 0) return;
  if (m->aspect_labels && m->aspect_count > 0) {
    s.display_aspect = (lm_clamp(s.display_aspect, 0, m->aspect_count - 1) + 1) % m->aspect_count;
    return;
  }
  if (!m->aspect_mask) return;
  int next = (lm_clamp(s.display_aspect, 0, 2) + 1) % 3;
  if (next == 1 && !aspect_bit(m, 1)) next = aspect_bit(m, 2) ? 2 : 0;
  if (next == 2 && !aspect_bit(m, 2)) next = 0;
  s.display_aspect = next;
}

const char* launcher_model_aspect_label(const LauncherModel* m) {
  if (m->aspect_labels && m->aspect_count > 0) {
    const char* s = m->aspect_labels[lm_clamp(m->settings.display_aspect, 0, m->aspect_count - 1)];
    return s ? s : "";
  }
  return kAspectLabels[lm_clamp(m->settings.display_aspect, 0, 2)];
}

void launcher_model_cycle_window_size(LauncherModel* m) {
  static const int kWidths[] = {960, 1280, 1600, 1920};
  m->settings.window_width = lm_cycle_in(kWidths, 4, m->settings.window_width, 1280);
}

const char* launcher_model_window_size_label(const LauncherModel* m) {
  static char buf[32];
  int w = m->settings.window_width > 0 ? m->settings.window_width : 960;
  int a = m->settings.display_aspect;
  int h = a == 1 ? w * 9 / 16 : (a >= 2 ? w * 9 / 21 : w * 3 / 4);
  std::snprintf(buf, sizeof buf, "%d \xC3\x97 %d", w, h);
  return buf;
}

void launcher_model_cycle_supersampling(LauncherModel* m) {
  int f = m->settings.supersampling;
  m->settings.supersampling = f <= 0 ? 2 : (f >= 4 ? 1 : f + 1);
}

const char* launcher_model_supersampling_label(const LauncherModel* m) {
  static char buf[16];
  int f = m->settings.supersampling;
  if (f > 1)
    std::snprintf(buf, sizeof buf, "%dx", f > 4 ? 4 : f);
  else
    std::snprintf(buf, sizeof buf, "1x");
  return buf;
}

void launcher_model_cycle_aa(LauncherModel* m) {
  static const int kLevels[] = {0, 2, 4, 8};
  m->settings.antialiasing = lm_cycle_in(kLevels, 4, m->settings.antialiasing, 0);
}

const char* launcher_model_aa_label(const LauncherModel* m) {
  switch (m->settings.antialiasing) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    default: return "On";
  }
}

void launcher_model_toggle_texture_filter(LauncherModel* m) { m->settings.texture_filter = !m->settings.texture_filter; }

const char* launcher_model_texture_filter_label(const LauncherModel* m) {
  return m->settings.texture_filter ? "Bilinear" : "Nearest";
}

void launcher_model_cycle_fmv_filter(LauncherModel* m) {
  if (!m->fmv_filter_offered) return;
  int f = m->settings.fmv_filter;
  m->settings.fmv_filter = f >= 1 && f <= 3 ? f + 1 : 1;
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m) {
  if (!m) return "Bicubic";
  switch (m->settings.fmv_filter) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
  }
}

int launcher_model_set_shader_path(LauncherModel* m, const char* path) {
  if (!m->shader_offered) return 0;
  if (!lm_copy_path(m->settings.shader, sizeof m->settings.shader, path)) {
    std::snprintf(m->job_error, sizeof m->job_error, "The shader path is too long (at most %d characters).",
                  (int)sizeof m->settings.shader - 1);
    return 0;
  }
  if (m->settings.shader[0]) {
    m->settings.output_method = 2;
    m->settings.renderer_index = 1;
    if (m->renderer_ids && m->renderer_count > 1)
      lm_copy_text(m->settings.renderer, sizeof m->settings.renderer, m->renderer_ids[1]);
    else
      m->settings.renderer[0] = 0;
  }
  return 1;
}

void launcher_model_clear_shader_path(LauncherModel* m) {
  if (m->shader_offered) m->settings.shader[0] = 0;
}

int launcher_model_toggle_geometry_correction(LauncherModel* m) {
  m->settings.geometry_correction = !m->settings.geometry_correction;
  return m->settings.geometry_correction;
}

void launcher_model_toggle_perspective_texturing(LauncherModel* m) {
  m->settings.perspective_texturing = !m->settings.perspective_texturing;
}

int launcher_model_geometry_correction_inert(const LauncherModel* m) {
  if (!m->settings.geometry_correction) return 0;
  if (launcher_model_internal_resolution_offered(m)) return m->settings.internal_resolution == 1;
  return m->settings.supersampling < 2;
}

int launcher_model_cycle_screen_kind(LauncherModel* m) {
  int n = m->profile && m->profile->screen_kinds && m->profile->screen_kind_count > 0 ? m->profile->screen_kind_count
                                                                                     : 4;
  int i = m->settings.screen_kind < 0 ? 0 : m->settings.screen_kind;
  int next = (i + 1) % n;
  m->settings.screen_kind = next;
  return next == 0;
}

const char* launcher_model_screen_kind_label(const LauncherModel* m) {
  if (m->profile && m->profile->screen_kinds && m->profile->screen_kind_count > 0)
    return m->profile->screen_kinds[lm_clamp(m->settings.screen_kind, 0, m->profile->screen_kind_count - 1)];
  return kScreenKindNames[lm_clamp(m->settings.screen_kind, 0, 3)];
}

void launcher_model_toggle_scanlines(LauncherModel* m) {
  if (!m->scanlines_offered) return;
  m->settings.scanlines = !m->settings.scanlines;
  if (m->settings.scanlines && m->settings.scanline_strength == 0) m->settings.scanline_strength = 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel* m, int percent) {
  if (m->scanlines_offered) m->settings.scanline_strength = lm_clamp(percent, 1, 100);
}

int launcher_model_scanline_strength_pct(const LauncherModel* m) {
  if (!m) return 50;
  int s = m->settings.scanline_strength;
  return s >= 1 && s <= 100 ? s : 50;
}

int launcher_model_toggle_frame_interp(LauncherModel* m) {
  m->settings.frame_interp = !m->settings.frame_interp;
  return m->settings.frame_interp;
}

void launcher_model_cycle_interp_fps(LauncherModel* m) {
  m->settings.interp_fps = lm_cycle_in(kInterpFpsTable, 6, m->settings.interp_fps, 90);
}

const char* launcher_model_interp_fps_label(const LauncherModel* m) {
  static char buf[16];
  if (m->settings.interp_fps == 0) return "Display refresh";
  std::snprintf(buf, sizeof buf, "%d fps", m->settings.interp_fps);
  return buf;
}

void launcher_model_cycle_vsync(LauncherModel* m) {
  if (!m->vsync_offered) return;
  int v = m->settings.vsync;
  m->settings.vsync = v == 1 ? 2 : (v == 2 ? 3 : (v == 3 ? 1 : 2));
}

void launcher_model_set_vsync(LauncherModel* m, int mode) {
  if (m->vsync_offered && mode >= 1 && mode <= 3) m->settings.vsync = mode;
}

const char* launcher_model_vsync_label(const LauncherModel* m) {
  if (!m) return "On";
  return m->settings.vsync == 2 ? "Off" : (m->settings.vsync == 3 ? "Adaptive" : "On");
}

void launcher_model_toggle_vsync(LauncherModel* m) {
  if (m->vsync_offered) m->settings.vsync = m->settings.vsync == 2 ? 1 : 2;
}

int launcher_model_cycle_fullscreen(LauncherModel* m) {
  int f = m->settings.fullscreen;
  m->settings.fullscreen = f < 0 ? 1 : (f >= 2 ? 0 : f + 1);
  return m->settings.fullscreen;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m) {
  return kFullscreenLabels[lm_clamp(m->settings.fullscreen, 0, 2)];
}

void launcher_model_set_fullscreen(LauncherModel* m, int mode) {
  if (m) m->settings.fullscreen = lm_clamp(mode, 0, 2);
}

int launcher_model_toggle_fullscreen(LauncherModel* m) {
  m->settings.fullscreen = m->settings.fullscreen == 0 ? 1 : 0;
  return m->settings.fullscreen;
}
