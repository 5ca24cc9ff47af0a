// Model initialisation (normalisation, players, labels) and the input
// source and bind-capture operations.
#include <gtest/gtest.h>

#include <string>

#include "core_test_util.h"

namespace {
class ModelInit : public LauncherCoreTest {};
}  // namespace

TEST_F(ModelInit, NullDescriptorAndPlayerLimits) {
  launcher_model_init(&m(), nullptr, nullptr, nullptr);
  EXPECT_STREQ(m().title, "Unknown Game");
  EXPECT_STREQ(m().subtitle, "");
  EXPECT_STREQ(m().media_noun, "ROM");
  EXPECT_EQ(m().player_count, 2);
  EXPECT_STREQ(m().profile->id, "snes");
  EXPECT_EQ(m().assist_pad_player, -1);
  EXPECT_EQ(m().job_progress, -1.0f);
  EXPECT_STREQ(m().key_labels[0][4], "X");
  EXPECT_STREQ(m().key_labels[0][11], "RShift");
  EXPECT_STREQ(m().key_labels[1][0], "(unbound)");
  EXPECT_STREQ(m().pad_labels[0][11], "(unbound)");
  EXPECT_STREQ(m().key_labels[0][12], "");

  struct Case {
    const char* label;
    int max_players, count;
  } cases[] = {{kSnesConsoleLabel, 0, 2}, {kSnesConsoleLabel, 12, 2}, {kSnesConsoleLabel, 1, 1},
               {"PLAYSTATION", 0, 2},     {"PLAYSTATION", 12, 8},      {"PLAYSTATION", -3, 1}};
  for (const Case& c : cases) {
    TrovikLauncherCConfig cfg{};
    cfg.console_label = c.label;
    cfg.max_players = c.max_players;
    launcher_model_init(&m(), nullptr, &cfg, nullptr);
    EXPECT_EQ(m().player_count, c.count) << c.label << " " << c.max_players;
  }
  TrovikLauncherCConfig psx{};
  psx.console_label = "PLAYSTATION";
  launcher_model_init(&m(), nullptr, &psx, nullptr);
  EXPECT_STREQ(m().key_labels[0][23], "(unbound)");
}

TEST_F(ModelInit, NormalisesOfferedSettingsAndKeepsRewindValues) {
  TrovikLauncherCSettings s{};
  s.rewind_depth = 120;
  s.rewind_interval = 2;
  s.run_ahead = 7;
  s.frame_blend = 5;
  s.vsync = 9;
  s.linear_filtering = 3;
  s.sharp_fractional = 1;
  s.adaptive_view = 1;
  s.deadzone[0] = 37;
  s.rom_patch_enabled = 1;
  std::snprintf(s.rom_patch_sha1, sizeof s.rom_patch_sha1, "abc");
  s.window_scale = 9;
  const char* labels[] = {"Software", "OpenGL 3.3"};
  TrovikLauncherCConfig cfg{};
  cfg.console_label = kSnesConsoleLabel;
  cfg.run_ahead_offered = cfg.frame_blend_offered = cfg.vsync_offered = cfg.scaling_filter_offered = 1;
  cfg.deadzone_offered = cfg.rewind_offered = cfg.renderer_offered = 1;
  cfg.renderer_labels = labels;
  cfg.renderer_count = 2;
  s.renderer_index = 5;
  TrovikLauncherCSettings defaults{};
  defaults.volume = 80;
  cfg.defaults = &defaults;
  launcher_model_init(&m(), &s, &cfg, nullptr);
  const TrovikLauncherCSettings& w = m().settings;
  EXPECT_EQ(w.rewind_depth, 120);
  EXPECT_EQ(w.rewind_interval, 2);
  EXPECT_EQ(w.run_ahead, 4);
  EXPECT_EQ(w.frame_blend, 1);
  EXPECT_EQ(w.vsync, 1);
  EXPECT_EQ(w.linear_filtering, 1);
  EXPECT_EQ(w.sharp_fractional, 0);
  EXPECT_EQ(w.adaptive_view, 0);  // not offered
  EXPECT_EQ(w.deadzone[0], 35);
  EXPECT_EQ(w.deadzone[1], 35);
  EXPECT_EQ(w.rom_patch_enabled, 0);
  EXPECT_STREQ(w.rom_patch_sha1, "");
  EXPECT_EQ(w.renderer_index, 1);  // the first label naming OpenGL
  EXPECT_EQ(w.window_scale, 9);    // kept inside 1..10
  EXPECT_EQ(m().defaults_available, 1);
  EXPECT_EQ(m().defaults.volume, 80);
  EXPECT_EQ(m().renderer_offered, 1);
}

TEST(InputSources, SourcesDevicesAndOptions) {
  LauncherModel m{};
  m.profile = &kSystemProfileSnes;
  launcher_model_set_source(&m, 0, 2, 3, nullptr, nullptr);
  EXPECT_EQ(m.settings.source[0], 2);
  EXPECT_EQ(m.pad_device_index[0], 3);
  EXPECT_EQ(m.settings.pad_device_slot[0], 4);
  EXPECT_STREQ(m.pad_name[0], "Gamepad");
  EXPECT_STREQ(m.settings.pad_guid[0], "");
  EXPECT_STREQ(launcher_model_player_src_label(&m, 0), "Gamepad");
  launcher_model_set_source(&m, 0, 2, 0, "Pad Pro", "03000000aabb");
  EXPECT_STREQ(launcher_model_player_src_label(&m, 0), "Pad Pro");
  launcher_model_set_source(&m, 9, -1, 0, nullptr, nullptr);  // player 8
  EXPECT_EQ(m.settings.source[7], 0);
  launcher_model_set_source(&m, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(m.settings.pad_device_slot[0], 0);
  EXPECT_STREQ(m.pad_name[0], "");
  const int walk[] = {1, 2, 0};
  for (int w : walk) EXPECT_EQ(launcher_model_cycle_player_src(&m, 0), w);
  EXPECT_STREQ(launcher_model_player_src_label(&m, 0), "None");

  launcher_model_set_mouse_sensitivity(&m, 1.0f);
  EXPECT_FLOAT_EQ(m.settings.mouse_sensitivity, 0.5f);
  launcher_model_set_mouse_sensitivity(&m, 0.001f);
  EXPECT_FLOAT_EQ(m.settings.mouse_sensitivity, 0.01f);
  launcher_model_set_gyro_sensitivity(&m, 9.0f);  // not offered
  EXPECT_FLOAT_EQ(m.settings.gyro_sensitivity, 0.0f);
  launcher_model_set_gyro_sensitivity(nullptr, 1.0f);
  launcher_model_set_deadzone(&m, 1, 140);
  EXPECT_EQ(m.settings.deadzone[1], 100);
  launcher_model_set_mouse_bind(&m, 2, -5);
  EXPECT_EQ(m.settings.mouse_bind[2], -1);

  launcher_model_request_skip_toggle(&m);
  EXPECT_EQ(m.skip_confirm_open, 1);
  launcher_model_skip_confirm(&m);
  EXPECT_EQ(m.settings.skip_launcher, 1);
  launcher_model_request_skip_toggle(&m);
  EXPECT_EQ(m.settings.skip_launcher, 0);
  EXPECT_EQ(m.skip_confirm_open, 0);
  EXPECT_EQ(launcher_model_relay_error_text("nope", 0), nullptr);
  EXPECT_EQ(launcher_model_relay_error_text(nullptr, 0), nullptr);
  EXPECT_NE(std::string(launcher_model_relay_error_text("relay_unavailable", 1)).find("no connection"),
            std::string::npos);
}

TEST(InputSources, CaptureStateMachine) {
  LauncherModel m{};
  m.profile = &kSystemProfileSnes;
  m.current_player = 1;
  EXPECT_EQ(launcher_model_begin_capture(&m, 12), 12);  // outside the buttons
  EXPECT_EQ(m.capture_active, 0);
  launcher_model_begin_hk_capture(&m, 4);
  EXPECT_EQ(launcher_model_begin_capture(&m, 11), 1);
  EXPECT_EQ(m.capture_active, 1);
  EXPECT_EQ(m.hotkey_capture_active, 0);
  EXPECT_EQ(m.capture_mouse_ok, 1);
  launcher_model_set_captured_pad(&m, 77);  // a key capture ignores pad values
  EXPECT_EQ(m.settings.pad_binds[1][11], 0);
  launcher_model_set_captured_key(&m, 44);
  EXPECT_EQ(m.settings.key_binds[1][11], 44);
  launcher_model_cancel_capture(&m);
  launcher_model_set_captured_key(&m, 55);
  EXPECT_EQ(m.settings.key_binds[1][11], 44);

  EXPECT_EQ(launcher_model_begin_pad_capture(&m, 2), 1);
  launcher_model_set_captured_pad(&m, 9);
  EXPECT_EQ(m.settings.pad_binds[1][2], 9);
  EXPECT_EQ(launcher_model_begin_capture_slot(&m, 3, 1), 1);
  EXPECT_EQ(m.capture_alt_slot, 1);
  EXPECT_EQ(m.capture_pad, 0);

  launcher_model_begin_camera_capture(&m, 11);
  EXPECT_EQ(m.capture_active, 0);
  EXPECT_EQ(m.camera_capture_active, 1);
  launcher_model_begin_hk_capture(&m, 18);  // outside 0..17
  EXPECT_EQ(m.hotkey_capture_active, 0);
  launcher_model_begin_hk_capture(&m, 17);
  EXPECT_EQ(m.hotkey_capture_index, 17);

  m.assist_bind_count = 2;
  m.assist_pad_player = 1;
  launcher_model_begin_assist_capture(&m, 1, 1);
  launcher_model_set_captured_pad(&m, 123);
  EXPECT_EQ(m.settings.assist_pads[1], 123);
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(&m, 1, 3), 1008);
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(&m, 1, 31), 1000 + (int64_t{1} << 31));
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(&m, 0, 3), 4);
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(&m, 1, 32), 0);

  // Map-all belongs to the "psx" profile only.
  launcher_model_begin_map_all(&m);
  EXPECT_EQ(m.map_all_active, 0);
  m.profile = &kSystemProfilePsx;
  m.current_player = 0;
  launcher_model_set_source(&m, 0, 2, 0, "Pad", "guid");
  launcher_model_begin_map_all(&m);
  EXPECT_EQ(m.map_all_active, 1);
  EXPECT_EQ(m.capture_pad, 1);
  EXPECT_EQ(m.capture_index, 0);
  for (int step = 1; step <= 23; ++step) {
    launcher_model_map_all_advance(&m);
    EXPECT_EQ(m.capture_index, kPsxGamepadBindOrder[step]);
    EXPECT_EQ(m.map_all_pad, 1);
  }
  launcher_model_map_all_advance(&m);
  EXPECT_EQ(m.map_all_active, 0);
  EXPECT_EQ(m.capture_active, 0);
  EXPECT_EQ(m.map_all_step, 0);
}

TEST(InputSources, ResetBindingsFromDefaults) {
  LauncherModel m{};
  m.profile = &kSystemProfileSnes;
  m.defaults.key_binds[1][0] = 5;
  m.settings.key_binds[1][0] = 9;
  launcher_model_reset_player_bindings(&m, 1);  // not held in the settings
  EXPECT_EQ(m.settings.key_binds[1][0], 9);
  m.binds_in_settings = m.defaults_available = 1;
  launcher_model_reset_player_bindings(&m, 1);
  EXPECT_EQ(m.settings.key_binds[1][0], 5);
  m.assist_default_binds[8] = 33;
  launcher_model_reset_assist_bindings(&m);
  EXPECT_EQ(m.settings.assist_pads[0], 33);
}
