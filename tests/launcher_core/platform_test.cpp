// The window's sizing and scale rules as pure functions, the colour key,
// the pad at-rest rule, the pickers' pattern table and their failure forms.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "env_guard.h"
#include "launcher/platform/launcher_pickers.h"
#include "launcher/platform/launcher_platform.h"

TEST(LauncherWindowSizing, CreationSizeFromForcedBounds) {
  int bw = 0, bh = 0;
  ASSERT_TRUE(launcher_platform_parse_bounds("1280x720", &bw, &bh));
  EXPECT_FALSE(launcher_platform_parse_bounds("1280x0", &bw, &bh));
  EXPECT_FALSE(launcher_platform_parse_bounds("wide", &bw, &bh));
  EXPECT_FALSE(launcher_platform_parse_bounds(nullptr, &bw, &bh));
  struct Case {
    int w, h, bw, bh, out_w, out_h;
  } cases[] = {
      {1100, 880, 1280, 720, 820, 656},   // room 1216 x 656, scale 0.7455
      {1100, 880, 1920, 1080, 1100, 880}, // fits the room 1856 x 1016
      {1100, 880, 0, 0, 1100, 880},       // no bounds
      {1100, 880, 60, 60, 1100, 880},     // no room at all
      {1100, 880, 800, 600, 670, 536},    // room under 820 x 600: the scaled size
      {1100, 880, 2000, 700, 820, 636},   // scaled width 795 raised to 820
      {1100, 500, 964, 2000, 900, 600},   // scaled height 409 raised to 600
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    launcher_platform_creation_size(c.w, c.h, c.bw, c.bh, &w, &h);
    EXPECT_EQ(w, c.out_w) << c.bw << "x" << c.bh;
    EXPECT_EQ(h, c.out_h) << c.bw << "x" << c.bh;
  }
}

TEST(LauncherWindowSizing, ScaleMetrics) {
  struct Case {
    int win_w, win_h, px_w, px_h;
    float content;
    const char* force;
    float display, ui;
    int logical_w, logical_h;
  } cases[] = {
      {1100, 880, 1100, 880, 1.0f, nullptr, 1.0f, 1.0f, 1100, 880},
      {1100, 880, 1100, 880, 1.5f, "6", 1.5f, 1100.0f / 733.0f, 733, 586},
      {1100, 880, 1100, 880, 1.5f, "2", 2.0f, 2.0f, 550, 440},
      {1100, 880, 2200, 1760, 2.0f, nullptr, 2.0f, 1.0f, 1100, 880},  // the system scales the window
      {800, 600, 800, 600, 0.0f, nullptr, 1.0f, 1.0f, 800, 600},
      {800, 600, 800, 600, 0.0f, "2", 2.0f, 2.0f, 400, 300},
  };
  for (const Case& c : cases) {
    LauncherPlatform p{};
    p.pixel_w = c.px_w;
    p.pixel_h = c.px_h;
    launcher_platform_scale_metrics(&p, c.win_w, c.win_h, c.content, c.force);
    EXPECT_FLOAT_EQ(p.display_scale, c.display) << c.content << " " << (c.force ? c.force : "-");
    EXPECT_FLOAT_EQ(p.ui_scale, c.ui) << c.content << " " << (c.force ? c.force : "-");
    EXPECT_EQ(p.logical_w, c.logical_w);
    EXPECT_EQ(p.logical_h, c.logical_h);
  }
}

TEST(LauncherTextures, ColourKeyAndAtRest) {
  uint8_t px[4 * 4] = {255, 0, 255, 255, 255, 8, 255, 255, 255, 9, 255, 255, 10, 20, 30, 255};
  uint8_t exact[sizeof px];
  std::memcpy(exact, px, sizeof px);
  launcher_image_colorkey(exact, 4, 1, 0);
  EXPECT_EQ(exact[3], 0);
  EXPECT_EQ(exact[7], 255);
  launcher_image_colorkey(px, 4, 1, 8);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[7], 0);    // 8 away in one channel
  EXPECT_EQ(px[11], 255); // 9 away
  EXPECT_EQ(px[15], 255);
  EXPECT_EQ(launcher_image_load_rgba("", nullptr, nullptr), nullptr);
  EXPECT_EQ(launcher_image_load_rgba("/nonexistent/pic.tga", nullptr, nullptr), nullptr);
  LauncherTexture t{7, 3, 3};
  launcher_texture_load(&t, "/nonexistent/pic.tga");
  EXPECT_EQ(t.id, 0u);
  EXPECT_EQ(t.width, 0);
  EXPECT_EQ(t.height, 0);

  int16_t stick_rest[6] = {7000, -7000, 0, 0, 0, 0};
  int16_t trigger[6] = {0, 0, 0, 0, 8200, 0};
  EXPECT_EQ(launcher_input_values_at_rest(0, stick_rest, 6), 1);
  EXPECT_EQ(launcher_input_values_at_rest(0, trigger, 6), 0);
  EXPECT_EQ(launcher_input_values_at_rest(1u << 3, stick_rest, 6), 0);
  EXPECT_EQ(launcher_input_gamepad_button_mask(12345), 0u);
  EXPECT_EQ(launcher_input_gamepad_at_rest(12345), 1);
  LauncherPadInfo pads[12];
  EXPECT_EQ(launcher_input_poll(nullptr, 4, 0), 0);
  EXPECT_EQ(launcher_input_poll(pads, 0, 0), 0);
}

TEST(LauncherPickers, PatternTable) {
  const char* snes[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
  const char* games[] = {"*.games"};
  const char* any[] = {"", nullptr, "*"};
  const char* any2[] = {"*.*"};
  const char* odd[] = {"*.", "sfc", "*sfc"};
  struct Case {
    const char* path;
    const char* const* patterns;
    int count;
    bool accepted;
  } cases[] = {
      {"/roms/GAME.SFC", snes, 4, true},       {"/roms/game.sfc.bak", snes, 4, false},
      {"/roms/archive", snes, 4, false},       {"/roms/archive", any, 3, true},
      {"/roms/archive", any2, 1, true},        {"/home/my.games/rom", games, 1, false},
      {"C:\\my.games\\x.GAMES", games, 1, true}, {"/roms/game.bin", snes, 0, true},
      {"/roms/game.bin", nullptr, 4, true},    {"/roms/game.sfc", odd, 3, false},
      {"/roms/game.sf", snes, 4, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher_picker_pattern_accepts(c.path, c.patterns, c.count), c.accepted) << c.path;
}

TEST(LauncherPickers, NoDialogServiceIsAFailureNotACancel) {
  char out[64] = "stale";
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, nullptr, 10), -1);
  EXPECT_EQ(launcher_try_pick_folder(nullptr, out, 0), -1);
  // No portal on the session bus and no zenity on the path.
  EnvGuard env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavoset-bus");
  env.set("PATH", "/nonexistent/kavoset-empty");
  env.set("SDL_FILE_DIALOG_DRIVER", nullptr);
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  const char* snes[] = {"*.sfc"};
  EXPECT_EQ(launcher_try_pick_file("Select game file", snes, 1, "SNES ROM", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(launcher_try_pick_folder(nullptr, out, sizeof out), -1);
  EXPECT_EQ(launcher_try_pick_save_file(nullptr, nullptr, 0, nullptr, out, sizeof out), -1);
  EXPECT_EQ(launcher_pick_rom(out, sizeof out), 0);
  SDL_Quit();
}

TEST(LauncherPickers, SelfTestSwitch) {
  EnvGuard env;
  const char* off[] = {nullptr, "", "0", "false"};
  for (const char* v : off) {
    env.set("TROVIK_UI_PICKER_SELFTEST", v);
    EXPECT_EQ(launcher_file_picker_selftest(), 0) << (v ? v : "(unset)");
  }
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavoset-bus");
  env.set("PATH", "/nonexistent/kavoset-empty");
  env.set("TROVIK_UI_PICKER_SELFTEST", "1");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  testing::internal::CaptureStdout();
  EXPECT_EQ(launcher_file_picker_selftest(), 1);
  std::string printed = testing::internal::GetCapturedStdout();
  SDL_Quit();
  EXPECT_EQ(printed,
            "[picker-selftest] native_available=1\n[picker-selftest] result=0 path=[]\n"
            "[picker-selftest] builtin_fallback=no\n");
}
