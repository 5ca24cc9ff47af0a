// The host's frozen screens: the save-state hotkey and the rewind hotkey open
// their screens, a quit request closes them and ends the main loop, and the
// buttons held at the close stay masked from the game.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "host/input/host_input.h"
#include "host/base/host_report.h"
#include "host/play/play_screens.h"
#include "services/overlay/osd.h"
#include "services/play/rewind.h"
#include "services/play/savestate_menu.h"
#include "services_fixture.h"

namespace {

class PlayScreens : public FakeCoreTest {
 protected:
  void SetUp() override {
    FakeCoreTest::SetUp();
    ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
    snes_savestate_menu_reset();
    g_overlay_release_mask = 0;
    g_input_state = 0;
  }
  void TearDown() override {
    snes_savestate_menu_reset();
    snes_rewind_shutdown();
    snes_rewind_set_defaults(1, 60, 6);
    g_savestate_menu_hotkey = g_rewind_hotkey = false;
    g_overlay_release_mask = 0;
    g_input_state = 0;
    SDL_Quit();
    FakeCoreTest::TearDown();
  }
  static void push_quit() {
    SDL_Event e{};
    e.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&e));
  }
  static std::string last_breadcrumb() {
    HostBreadcrumb b[1];
    int n = 0;
    host_report_breadcrumbs(b, 1, &n);
    return n ? std::string(b[0].msg) : std::string();
  }
};

TEST_F(PlayScreens, NothingOpensWithoutAHotkeyOrGesture) {
  bool running = true;
  const char* reason = "";
  EXPECT_EQ(host_play_screens(0, &running, &reason), kPlayScreenNone);
  EXPECT_TRUE(running);
  EXPECT_FALSE(snes_savestate_menu_is_open());
}

TEST_F(PlayScreens, BrowserHotkeyOpensAndQuitClosesIt) {
  g_savestate_menu_hotkey = true;
  g_input_state = 0x100;  // A held when the quit arrives
  push_quit();
  bool running = true;
  const char* reason = "";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(host_play_screens(0, &running, &reason), kPlayScreenBrowser);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(running);
  EXPECT_FALSE(g_savestate_menu_hotkey);
  EXPECT_FALSE(snes_savestate_menu_is_open());
  EXPECT_EQ(last_breadcrumb(), "save-state browser CLOSED after 0 pumps - guest resuming");
  EXPECT_EQ(g_overlay_release_mask & 0x100u, 0x100u);
}

TEST_F(PlayScreens, RewindHotkeyOpensTheFilmstripOnlyWithTwoSnapshots) {
  ::testing::internal::CaptureStderr();
  snes_rewind_shutdown();
  snes_rewind_set_defaults(1, 8, 1);
  snes_rewind_configure();
  ++machine_.frame;
  snes_rewind_note_frame();
  bool running = true;
  const char* reason = "";
  g_rewind_hotkey = true;
  EXPECT_EQ(host_play_screens(0, &running, &reason), kPlayScreenNone) << "one snapshot";
  EXPECT_FALSE(g_rewind_hotkey);
  ++machine_.frame;
  snes_rewind_note_frame();
  g_rewind_hotkey = true;
  push_quit();
  EXPECT_EQ(host_play_screens(0, &running, &reason), kPlayScreenFilmstrip);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(running);
  EXPECT_FALSE(snes_rewind_is_open());
  EXPECT_EQ(last_breadcrumb(), "rewind filmstrip CLOSED after 0 pumps - guest resuming");
}

// Rewind turned off: the rewind key opens nothing and says so on the
// display.
TEST_F(PlayScreens, RewindKeyWithRewindOffSaysSo) {
  snes_osd_reset();
  snes_rewind_shutdown();
  snes_rewind_set_defaults(0, 8, 1);
  snes_rewind_configure();
  for (int i = 0; i < 3; ++i) {
    ++machine_.frame;
    snes_rewind_note_frame();
  }
  bool running = true;
  const char* reason = "";
  g_rewind_hotkey = true;
  EXPECT_EQ(host_play_screens(0, &running, &reason), kPlayScreenNone);
  EXPECT_TRUE(running);
  EXPECT_STREQ(snes_osd_message_text(), "Rewind is off");
  EXPECT_EQ(last_breadcrumb(), "rewind asked for, but rewind is off");
  snes_osd_reset();
}

}  // namespace
