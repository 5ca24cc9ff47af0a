// The automation script: commands that wait for the model, and under Xvfb a
// scripted run of the launcher window writing a PNG screenshot.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>

#include "core_test_util.h"
#include "env_guard.h"
#include "launcher/ui/launcher_debug.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/common/gl_driver_keep.h"

namespace {
class LauncherScript : public LauncherCoreTest {};
}  // namespace

TEST_F(LauncherScript, ModelCommandsWaitForTheModel) {
  EnvGuard env;
  env.set("DUD_SCRIPT", " view:settings; ;player:12;capbtn:11;caphk:3;key:NoSuchKeyName;bogus;wait:2;view:game");
  launcher_debug_init();
  ASSERT_TRUE(launcher_debug_active());
  EXPECT_FALSE(launcher_debug_step_pending(nullptr));  // the view command waits
  EXPECT_FALSE(launcher_debug_step_pending(nullptr));
  launcher_model_init(&m(), nullptr, nullptr, nullptr);
  launcher_debug_step(nullptr, &m());
  EXPECT_EQ(m().view, 1);
  launcher_debug_step(nullptr, &m());
  EXPECT_EQ(m().current_player, 7);
  launcher_debug_step(nullptr, &m());
  EXPECT_EQ(m().capture_active, 1);
  EXPECT_EQ(m().capture_index, 11);
  launcher_debug_step(nullptr, &m());
  EXPECT_EQ(m().hotkey_capture_active, 1);
  EXPECT_EQ(m().capture_active, 0);
  testing::internal::CaptureStderr();
  launcher_debug_step(nullptr, &m());  // unknown key
  launcher_debug_step(nullptr, &m());  // unknown command
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[dbg] unknown key: NoSuchKeyName"), std::string::npos) << err;
  EXPECT_NE(err.find("[dbg] unknown command: bogus"), std::string::npos) << err;
  launcher_debug_step(nullptr, &m());  // wait:2
  launcher_debug_step(nullptr, &m());
  launcher_debug_step(nullptr, &m());
  EXPECT_EQ(m().view, 1);
  EXPECT_EQ(m().exit_action, 0);
  launcher_debug_step(nullptr, &m());  // the last command
  EXPECT_EQ(m().view, 10);
  EXPECT_EQ(m().exit_action, 0);
  launcher_debug_step(nullptr, &m());  // the frame after it ends the script as a quit
  EXPECT_EQ(m().exit_action, 2);
  env.set("DUD_SCRIPT", nullptr);
  launcher_debug_init();
  EXPECT_FALSE(launcher_debug_active());
  EXPECT_FALSE(launcher_capture_png("x.png", 0, 10));
}

// Under Xvfb with Mesa: a 100 x 50 window, red on top and blue below; the
// script waits three frames, takes a shot and quits.
TEST_F(LauncherScript, ScriptedRunWritesTopDownPng) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  std::string shot = dir_ / "x.png";
  EnvGuard env;
  env.set("SDL_VIDEO_DRIVER", "x11");
  env.set("SDL_VIDEODRIVER", "x11");
  env.set("DUD_FORCE_SCALE", nullptr);
  env.set("DUD_FORCE_USABLE_BOUNDS", "1280x1024");
  env.set("DUD_SCRIPT", ("wait:3;shot:" + shot + ";quit").c_str());
  launcher_debug_init();
  LauncherPlatform p{};
  ASSERT_EQ(launcher_platform_open(&p, "launcher script", 100, 50), 1);
  test_keep_gl_driver_loaded();  // closing the platform quits SDL, which would unload it
  EXPECT_EQ(p.pixel_w, 100);
  EXPECT_EQ(p.pixel_h, 50);
  launcher_model_init(&m(), nullptr, nullptr, nullptr);
  int frames = 0;
  testing::internal::CaptureStderr();
  while (!m().exit_action && frames < 100) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glViewport(0, 0, p.pixel_w, p.pixel_h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, p.pixel_h / 2, p.pixel_w, p.pixel_h - p.pixel_h / 2);  // GL's origin is the bottom
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    launcher_debug_step(&p, &m());
    launcher_platform_present(&p);
    ++frames;
  }
  std::string err = testing::internal::GetCapturedStderr();
  launcher_platform_close(&p);
  EXPECT_EQ(m().exit_action, 2);
  EXPECT_EQ(frames, 6);  // the wait command, three waiting frames, the shot, the quit
  EXPECT_NE(err.find("[dbg] shot -> " + shot + " (100x50)"), std::string::npos) << err;

  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(shot.c_str(), &w, &h, &n, 0);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(n, 3);  // RGB
  auto at = [&](int x, int y) {
    const stbi_uc* q = px + ((size_t)y * w + x) * 3;
    return (uint32_t)q[0] << 16 | (uint32_t)q[1] << 8 | q[2];
  };
  EXPECT_EQ(at(0, 0), 0xFF0000u);    // the first row is the top of the window
  EXPECT_EQ(at(99, 24), 0xFF0000u);
  EXPECT_EQ(at(0, 25), 0x0000FFu);
  EXPECT_EQ(at(50, 49), 0x0000FFu);
  stbi_image_free(px);
  if (const char* keep = std::getenv("KAVOSET_KEEP_SHOT")) std::filesystem::copy_file(shot, keep,
      std::filesystem::copy_options::overwrite_existing);
}

TEST(LauncherPlatformClose, KeepsSdlWhenAsked) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  EnvGuard env;
  env.set("SDL_VIDEO_DRIVER", "x11");
  env.set("SDL_VIDEODRIVER", "x11");
  LauncherPlatform p{};
  launcher_platform_set_quit_sdl(0);
  ASSERT_EQ(launcher_platform_open(&p, nullptr, 0, 0), 1);
  test_keep_gl_driver_loaded();  // the SDL_Quit below would unload it
  launcher_platform_close(&p);
  EXPECT_EQ(p.window, nullptr);
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  launcher_platform_set_quit_sdl(1);
  SDL_Quit();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}
