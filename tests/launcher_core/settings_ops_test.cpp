// The launcher's settings operations as tables: cycle orders, fallbacks,
// clamps and the labels the views show.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/model/launcher_model.h"

namespace {

using Field = int32_t TrovikLauncherCSettings::*;

std::unique_ptr<LauncherModel> offered_model() {
  auto m = std::make_unique<LauncherModel>();
  *m = LauncherModel{};
  m->profile = &kSystemProfileSnes;
  m->scaling_filter_offered = m->affine_filter_offered = m->frame_blend_offered = m->run_ahead_offered = 1;
  m->widescreen_offered = m->rewind_offered = m->vsync_offered = m->fmv_filter_offered = 1;
  m->scanlines_offered = m->shader_offered = m->renderer_offered = 1;
  return m;
}

struct Cycle {
  const char* name;
  void (*op)(LauncherModel*);
  Field field;
  std::vector<int> order;  // each value steps to the next, the last to the first
  int stray, stray_to;     // a value outside the order and where it goes
};

}  // namespace

TEST(LauncherSettingsOps, CycleOrdersAndFallbacks) {
  const Cycle cycles[] = {
      {"scale", launcher_model_cycle_scale, &TrovikLauncherCSettings::window_scale, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, 1},
      {"freq", launcher_model_cycle_freq, &TrovikLauncherCSettings::audio_freq, {32000, 44100, 48000, 32040}, 22050, 32000},
      {"window size", launcher_model_cycle_window_size, &TrovikLauncherCSettings::window_width, {960, 1280, 1600, 1920}, 1000, 1280},
      {"supersampling", launcher_model_cycle_supersampling, &TrovikLauncherCSettings::supersampling, {1, 2, 3, 4}, 0, 2},
      {"aa", launcher_model_cycle_aa, &TrovikLauncherCSettings::antialiasing, {0, 2, 4, 8}, 3, 0},
      {"fmv", launcher_model_cycle_fmv_filter, &TrovikLauncherCSettings::fmv_filter, {1, 2, 3, 4}, 9, 1},
      {"interp", launcher_model_cycle_interp_fps, &TrovikLauncherCSettings::interp_fps, {0, 90, 120, 144, 165, 240}, 60, 90},
      {"rewind depth", launcher_model_cycle_rewind_depth, &TrovikLauncherCSettings::rewind_depth, {50, 100, 150, 200}, 120, 100},
      {"rewind interval", launcher_model_cycle_rewind_interval, &TrovikLauncherCSettings::rewind_interval, {1, 4, 8, 12, 15, 30}, 2, 30},
      {"vsync", launcher_model_cycle_vsync, &TrovikLauncherCSettings::vsync, {1, 2, 3}, 0, 2},
  };
  for (const Cycle& c : cycles) {
    auto m = offered_model();
    for (size_t i = 0; i < c.order.size(); ++i) {
      m->settings.*c.field = c.order[i];
      c.op(m.get());
      EXPECT_EQ(m->settings.*c.field, c.order[(i + 1) % c.order.size()]) << c.name << " from " << c.order[i];
    }
    m->settings.*c.field = c.stray;
    c.op(m.get());
    EXPECT_EQ(m->settings.*c.field, c.stray_to) << c.name << " from " << c.stray;
  }
  auto m = offered_model();
  m->settings.fullscreen = -3;
  EXPECT_EQ(launcher_model_cycle_fullscreen(m.get()), 1);
  EXPECT_EQ(launcher_model_cycle_fullscreen(m.get()), 2);
  EXPECT_EQ(launcher_model_cycle_fullscreen(m.get()), 0);
  m->settings.deadzone[0] = 50;
  EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 0);
  m->settings.deadzone[0] = 7;
  EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), 10);
  EXPECT_EQ(m->settings.deadzone[1], 10);
  m->settings.screen_kind = 3;
  EXPECT_EQ(launcher_model_cycle_screen_kind(m.get()), 1);  // wrapped
  EXPECT_EQ(m->settings.screen_kind, 0);
}

TEST(LauncherSettingsOps, ClampsAndOfferedGates) {
  auto m = offered_model();
  struct Clamp {
    const char* name;
    void (*op)(LauncherModel*, int);
    Field field;
    int in, out;
  } clamps[] = {
      {"scale high", launcher_model_set_scale, &TrovikLauncherCSettings::window_scale, 11, 10},
      {"scale ten", launcher_model_set_scale, &TrovikLauncherCSettings::window_scale, 10, 10},
      {"scale automatic", launcher_model_set_scale, &TrovikLauncherCSettings::window_scale, 0, 0},
      {"scale low", launcher_model_set_scale, &TrovikLauncherCSettings::window_scale, -3, 0},
      {"run-ahead", launcher_model_set_run_ahead, &TrovikLauncherCSettings::run_ahead, 9, 4},
      {"run-ahead low", launcher_model_set_run_ahead, &TrovikLauncherCSettings::run_ahead, -1, 0},
      {"fullscreen", launcher_model_set_fullscreen, &TrovikLauncherCSettings::fullscreen, 7, 2},
      {"volume up", launcher_model_volume_delta, &TrovikLauncherCSettings::volume, 250, 100},
      {"scanline strength", launcher_model_set_scanline_strength_pct, &TrovikLauncherCSettings::scanline_strength, 0, 1},
  };
  for (const Clamp& c : clamps) {
    c.op(m.get(), c.in);
    EXPECT_EQ(m->settings.*c.field, c.out) << c.name;
  }
  launcher_model_set_vsync(m.get(), 4);
  EXPECT_EQ(m->settings.vsync, 0);
  launcher_model_set_vsync(m.get(), 3);
  EXPECT_EQ(m->settings.vsync, 3);
  launcher_model_set_scale(nullptr, 3);  // ignored
  launcher_model_set_fullscreen(nullptr, 1);

  // Not offered: nothing changes.
  LauncherModel idle{};
  launcher_model_toggle_frame_blend(&idle);
  launcher_model_set_run_ahead(&idle, 3);
  launcher_model_cycle_rewind_depth(&idle);
  launcher_model_set_vsync(&idle, 2);
  launcher_model_toggle_scanlines(&idle);
  EXPECT_EQ(launcher_model_set_shader_path(&idle, "/x.glslp"), 0);
  EXPECT_EQ(idle.settings.frame_blend + idle.settings.run_ahead + idle.settings.rewind_depth + idle.settings.vsync +
                idle.settings.scanlines,
            0);
  EXPECT_STREQ(idle.settings.shader, "");

  // Scanlines on from strength 0 take 50; shader path selects the shader output.
  launcher_model_toggle_scanlines(m.get());
  EXPECT_EQ(m->settings.scanlines, 1);
  m->settings.scanline_strength = 0;
  m->settings.scanlines = 0;
  launcher_model_toggle_scanlines(m.get());
  EXPECT_EQ(m->settings.scanline_strength, 50);
  EXPECT_EQ(launcher_model_set_shader_path(m.get(), "/presets/crt.glslp"), 1);
  EXPECT_EQ(m->settings.output_method, 2);
  EXPECT_EQ(m->settings.renderer_index, 1);
  // A path that does not fit is refused whole, with a message.
  std::string longer(600, 'a');
  EXPECT_EQ(launcher_model_set_shader_path(m.get(), longer.c_str()), 0);
  EXPECT_STREQ(m->settings.shader, "/presets/crt.glslp");
  EXPECT_NE(std::string(m->job_error).find("too long"), std::string::npos);
}

TEST(LauncherSettingsOps, Labels) {
  auto m = offered_model();
  m->settings.window_width = 1600;
  m->settings.display_aspect = 2;
  EXPECT_STREQ(launcher_model_window_size_label(m.get()), "1600 \xC3\x97 685");
  m->settings.window_width = 0;
  m->settings.display_aspect = 0;
  EXPECT_STREQ(launcher_model_window_size_label(m.get()), "960 \xC3\x97 720");
  m->settings.window_scale = 0;
  EXPECT_STREQ(launcher_model_scale_label(m.get()), "Auto");
  m->settings.audio_freq = 48000;
  EXPECT_STREQ(launcher_model_freq_label(m.get()), "48000 Hz");
  struct L {
    int value;
    const char* aa;
    const char* fmv;
    const char* vsync;
  } rows[] = {{0, "Off", "Bicubic", "On"}, {1, "On", "Nearest", "On"}, {2, "2x", "Bilinear", "Off"},
              {3, "On", "Sharp", "Adaptive"}, {8, "8x", "Bicubic", "On"}};
  for (const L& r : rows) {
    m->settings.antialiasing = m->settings.fmv_filter = m->settings.vsync = r.value;
    EXPECT_STREQ(launcher_model_aa_label(m.get()), r.aa);
    EXPECT_STREQ(launcher_model_fmv_filter_label(m.get()), r.fmv);
    EXPECT_STREQ(launcher_model_vsync_label(m.get()), r.vsync);
  }
  EXPECT_STREQ(launcher_model_vsync_label(nullptr), "On");
  m->settings.interp_fps = 0;
  EXPECT_STREQ(launcher_model_interp_fps_label(m.get()), "Display refresh");
  m->settings.interp_fps = 144;
  EXPECT_STREQ(launcher_model_interp_fps_label(m.get()), "144 fps");
  // Rewind values the launcher does not list are shown as they are.
  m->settings.rewind_depth = 120;
  m->settings.rewind_interval = 2;
  EXPECT_STREQ(launcher_model_rewind_depth_label(m.get()), "120");
  EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "2");
  m->settings.rewind_interval = 15;
  launcher_model_cycle_rewind_interval(m.get());
  EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "30");
  EXPECT_STREQ(launcher_button_name(12), "?");
  EXPECT_STREQ(launcher_button_name(11), "Select");
  EXPECT_STREQ(launcher_hotkey_name(17), "Fast-forward toggle");
  EXPECT_STREQ(launcher_hotkey_name(18), "?");
  EXPECT_STREQ(launcher_view_name(7), "Lobby");
  EXPECT_STREQ(launcher_model_quality_label(5), "Custom");
  EXPECT_STREQ(launcher_model_quality_label(6), "");
  // Renderer without lists: "Software" and "OpenGL".
  m->settings.renderer_index = 0;
  EXPECT_STREQ(launcher_model_renderer_label(m.get()), "Software");
  launcher_model_toggle_renderer(m.get());
  EXPECT_STREQ(launcher_model_renderer_label(m.get()), "OpenGL");
  EXPECT_EQ(launcher_model_renderer_count(m.get()), 2);
  // Scaling filter walks Nearest -> Linear -> Sharp fractional.
  m->settings.linear_filtering = m->settings.sharp_fractional = 0;
  const char* walk[] = {"Linear", "Sharp fractional", "Nearest"};
  for (const char* w : walk) {
    launcher_model_cycle_scaling_filter(m.get());
    EXPECT_STREQ(launcher_model_scaling_filter_label(m.get()), w);
  }
}

TEST(LauncherSettingsOps, AspectViewModeAndViews) {
  auto m = offered_model();
  m->aspect_mask = 2;  // 16:9 only, no adaptive view
  m->settings.display_aspect = 0;
  launcher_model_cycle_view_mode(m.get());
  EXPECT_EQ(m->settings.display_aspect, 1);
  launcher_model_cycle_view_mode(m.get());
  EXPECT_EQ(m->settings.display_aspect, 0);
  EXPECT_STREQ(launcher_model_view_mode_label(m.get()), "4:3 (Native)");
  m->adaptive_view_offered = 1;
  m->settings.adaptive_view = 1;
  m->settings.fullscreen = 1;
  m->settings.display_aspect = 1;
  launcher_model_cycle_aspect(m.get());
  EXPECT_EQ(m->settings.display_aspect, 1);  // adaptive in fullscreen holds the aspect
  EXPECT_STREQ(launcher_model_view_mode_label(m.get()), "Adaptive");

  m->view = 3;
  m->lobby_entry = 1;
  launcher_model_set_view(m.get(), 12);
  EXPECT_EQ(m->view, 3);
  launcher_model_set_view(m.get(), 1);
  EXPECT_EQ(m->view, 1);
  EXPECT_EQ(m->lobby_entry, 0);
  m->lobby_entry = 1;
  launcher_model_set_view(m.get(), 3);
  EXPECT_EQ(m->lobby_entry, 1);
  launcher_model_open_config(m.get(), 12);
  EXPECT_EQ(m->view, 2);
  EXPECT_EQ(m->current_player, 7);
}

TEST(LauncherSettingsOps, RestoreDefaultsAndQualityTracking) {
  auto m = offered_model();
  launcher_model_request_restore_defaults(m.get());
  EXPECT_EQ(m->restore_confirm_open, 0);  // no defaults
  m->defaults_available = 1;
  m->defaults.rewind_interval = 30;
  m->defaults.rewind_depth = 60;
  m->defaults.run_ahead = 9;
  m->defaults.volume = 70;
  m->settings.volume = 10;
  launcher_model_request_restore_defaults(m.get());
  EXPECT_EQ(m->restore_confirm_open, 1);
  launcher_model_restore_defaults(m.get());
  EXPECT_EQ(m->settings.volume, 70);
  EXPECT_EQ(m->settings.rewind_interval, 30);
  EXPECT_EQ(m->settings.rewind_depth, 60);  // the defaults' own value stays
  EXPECT_EQ(m->settings.run_ahead, 4);
  EXPECT_EQ(m->restore_confirm_open, 0);

  struct Apply {
    static void fill(void*, int preset, TrovikLauncherCSettings* s) { s->supersampling = preset; }
  };
  TrovikLauncherCConfig cfg{};
  cfg.quality_apply = Apply::fill;
  m->config = &cfg;
  m->quality_mask = 0x5;  // Low and High
  EXPECT_EQ(launcher_model_quality_offered(m.get()), 1);
  launcher_model_quality_select(m.get(), 2);  // Medium is not offered
  EXPECT_EQ(m->settings.quality_current, 0);
  launcher_model_quality_select(m.get(), 3);
  EXPECT_EQ(m->settings.supersampling, 3);
  EXPECT_EQ(m->settings.quality_current, 3);
  launcher_model_quality_track(m.get());
  EXPECT_EQ(m->settings.quality_current, 3);
  m->settings.volume = 5;  // not governed by presets
  launcher_model_quality_track(m.get());
  EXPECT_EQ(m->settings.quality_current, 3);
  launcher_model_cycle_aa(m.get());
  launcher_model_quality_track(m.get());
  EXPECT_EQ(m->settings.quality_current, 5);
  EXPECT_EQ(m->settings.quality_last, 3);
}
