// The mode page, the sign-in view and the name dialog, headless.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_netplay.h"
#include "imgui_view_test.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/mods/mod_views.h"
#include "launcher/online/np_common.h"
#include "launcher/online/np_views.h"

namespace {

class NpViews : public ImGuiViewTest {
 protected:
  void SetUp() override {
    ImGuiViewTest::SetUp();
    np_signin_timers_reset();
    launcher_model_init(&m_, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ImGuiViewTest::TearDown();
    np_signin_timers_reset();
  }

  LauncherModel m_;
};

ImGuiID card_id(const char* id) {
  ImGui::PushID(id);
  ImGuiID r = ImGui::GetID("##card");
  ImGui::PopID();
  return r;
}

TEST_F(NpViews, TitleConfigurationDrawsEveryEntryPointWithoutATable) {
  ASSERT_EQ(m_.netplay, nullptr);
  ASSERT_FALSE(m_.online_active);
  std::string mode, signin;
  for (int i = 0; i < 60; ++i) {
    frame([&] {
      draw_netplay(&m_, theme_);
      draw_lobby(&m_, theme_);
      draw_lobby_footer(&m_, theme_, 0, 834, 1100);
      draw_netplay_action_bar(&m_, theme_);
      draw_mod_packages(&m_, theme_);
      draw_mod_features(&m_, theme_);
      draw_netplay_dialogs(&m_, theme_);
      np_shell_frame_switch(&m_);
    });
    mode = frame([&] { draw_netplay_mode_page(&m_, theme_); });
    signin = frame([&] { draw_netplay_signin(&m_, theme_); });
  }
  EXPECT_NE(mode.find("NETPLAY"), std::string::npos);
  EXPECT_NE(mode.find("How do you want to play?"), std::string::npos);
  EXPECT_NE(signin.find("SIGN IN"), std::string::npos);
  EXPECT_NE(signin.find("Online play on this server needs an account."), std::string::npos);
  EXPECT_EQ(m_.view, 0);  // nothing switched by itself
}

TEST_F(NpViews, ModeCardsSwitchToTheLobbyList) {
  m_.view = 8;
  auto page = [&] { draw_netplay_mode_page(&m_, theme_); };
  ASSERT_TRUE(click(page, [] { return card_id("lan"); }));
  EXPECT_EQ(m_.view, 3);
  EXPECT_EQ(m_.netplay_mode, 1);
  m_.view = 8;
  ASSERT_TRUE(click(page, [] { return card_id("online"); }));
  EXPECT_EQ(m_.view, 3);
  EXPECT_EQ(m_.netplay_mode, 2);
  EXPECT_STREQ(m_.netplay_status, "Connecting to lobby server…");
}

TEST_F(NpViews, SignInBackReturnsToTheModePage) {
  m_.view = 9;
  auto view = [&] { draw_netplay_signin(&m_, theme_); };
  ASSERT_TRUE(click(view, [] { return ImGui::GetID("Back"); }));
  EXPECT_EQ(m_.view, 8);
}

TEST_F(NpViews, QuietSignInHoldsTheOnlineCardForFiveSeconds) {
  FakeNetplay fake;
  fake.sign_in_offered = true;
  fake.auth = 1;
  NetplayModel nm(fake);
  nm.m.view = 8;
  std::string text = frame([&] { draw_netplay_mode_page(&nm.m, theme_); });
  EXPECT_NE(text.find("Checking your saved sign-in…"), std::string::npos);
  EXPECT_EQ(fake.count("poll"), 1);
  text = frame([&] { draw_netplay_mode_page(&nm.m, theme_); }, 6.0f);
  text = frame([&] { draw_netplay_mode_page(&nm.m, theme_); });
  EXPECT_NE(text.find("Still checking your saved sign-in"), std::string::npos);
}

TEST_F(NpViews, SignInViewMovesOnWhenSignedInAndOffersRetryAfterTenSeconds) {
  FakeNetplay fake;
  fake.auth = 1;
  NetplayModel nm(fake);
  nm.m.view = 9;
  std::string text = frame([&] { draw_netplay_signin(&nm.m, theme_); });
  EXPECT_NE(text.find("Waiting for Discord…"), std::string::npos);
  EXPECT_EQ(text.find("Retry Discord Sign In"), std::string::npos);
  frame([&] { draw_netplay_signin(&nm.m, theme_); }, 11.0f);
  text = frame([&] { draw_netplay_signin(&nm.m, theme_); });
  EXPECT_NE(text.find("Retry Discord Sign In"), std::string::npos);
  fake.auth = 2;
  frame([&] { draw_netplay_signin(&nm.m, theme_); });
  EXPECT_EQ(nm.m.view, 3);
  EXPECT_STREQ(nm.m.netplay_status, "Connecting to lobby server…");
}

TEST(NpNameDialog, CancelWithoutANameReturnsToTheDashboard) {
  LauncherModel m;
  launcher_model_init(&m, nullptr, nullptr, nullptr);
  m.view = 8;
  m.name_modal_open = m.name_prompted = 1;
  std::snprintf(m.name_edit, sizeof m.name_edit, "typed");
  np_name_cancel(&m);
  EXPECT_EQ(m.view, 0);
  EXPECT_FALSE(m.name_modal_open || m.name_prompted);
  EXPECT_STREQ(m.name_edit, "");
}

TEST(NpNameDialog, DefaultLobbyNameFollowsTheNameAndACustomOneStays) {
  FakeNetplay fake;
  NetplayModel nm(fake);
  std::snprintf(nm.m.display_name, sizeof nm.m.display_name, "Ann");
  std::snprintf(nm.m.host_lobby_name, sizeof nm.m.host_lobby_name, "Ann's Lobby");
  std::snprintf(nm.m.name_edit, sizeof nm.m.name_edit, "Bea");
  nm.m.name_modal_open = 1;
  EXPECT_TRUE(np_name_save(&nm.m));
  EXPECT_STREQ(nm.m.host_lobby_name, "Bea's Lobby");
  EXPECT_EQ(fake.count("set_player_name(Bea)"), 1);
  std::snprintf(nm.m.host_lobby_name, sizeof nm.m.host_lobby_name, "Friday games");
  std::snprintf(nm.m.name_edit, sizeof nm.m.name_edit, "Cy");
  EXPECT_TRUE(np_name_save(&nm.m));
  EXPECT_STREQ(nm.m.host_lobby_name, "Friday games");
  fake.rejected = true;
  std::snprintf(nm.m.name_edit, sizeof nm.m.name_edit, "Bad");
  nm.m.name_modal_open = 1;
  EXPECT_FALSE(np_name_save(&nm.m));
  EXPECT_STREQ(nm.m.name_error, "That name can't be used. Please pick another one.");
  EXPECT_TRUE(nm.m.name_modal_open);
}

TEST(NpShell, SwitchesBetweenLobbyListAndRoom) {
  FakeNetplay fake;
  fake.absent = {"in_lobby"};
  NetplayModel nm(fake);
  nm.m.view = 3;
  nm.m.direct_lobby = 1;
  np_shell_frame_switch(&nm.m);
  EXPECT_EQ(nm.m.view, 7);
  nm.m.direct_lobby = 0;
  nm.m.lobby_mods_open = nm.m.lobby_list_requested = 1;
  np_shell_frame_switch(&nm.m);
  EXPECT_EQ(nm.m.view, 3);
  EXPECT_FALSE(nm.m.lobby_mods_open || nm.m.lobby_list_requested);
}

}  // namespace
