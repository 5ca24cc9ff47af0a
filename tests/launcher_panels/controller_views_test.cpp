// The controller configuration view and the player cards drawn headless:
// the bindings grid's order, the auto map's steps and text, the pad labels,
// and the source list's pads.
#include <gtest/gtest.h>

#include <cstring>

#include "launcher/ui/launcher_screens.h"
#include "panels_fixture.h"

namespace {

class ControllerViews : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    controller_automap_stop();
    saved_count_ = g_pad_count;
    std::memcpy(saved_pads_, g_pads, sizeof g_pads);
    g_pad_count = 0;
  }
  void TearDown() override {
    controller_automap_stop();
    g_pad_count = saved_count_;
    std::memcpy(g_pads, saved_pads_, sizeof g_pads);
    PanelsTest::TearDown();
  }
  void pad(int i, unsigned id, const char* name, const char* guid) {
    g_pads[i].id = id;
    std::snprintf(g_pads[i].name, sizeof g_pads[i].name, "%s", name);
    std::snprintf(g_pads[i].guid, sizeof g_pads[i].guid, "%s", guid);
    if (g_pad_count <= i) g_pad_count = i + 1;
  }
  int saved_count_ = 0;
  LauncherPadInfo saved_pads_[8];
};

TEST_F(ControllerViews, GridListsTheLayoutColumnByColumn) {
  const int want[12] = {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11};
  EXPECT_EQ(controller_grid_columns(&kSystemProfileSnes, 12), 3);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(controller_grid_button(&kSystemProfileSnes, 12, k), want[k]) << k;
  // A count that does not fill the layout falls back to plain order.
  EXPECT_EQ(controller_grid_columns(&kSystemProfileSnes, 10), 0);
  EXPECT_EQ(controller_grid_button(&kSystemProfileSnes, 10, 4), 4);
  EXPECT_EQ(controller_grid_button(nullptr, 12, 5), 5);

  LauncherModel& m = model();
  m.settings.source[0] = 1;
  std::string text = frame([&] { draw_controller_config_view(&m, theme_); }, 1000);
  EXPECT_TRUE(in_order(text, {"CONTROLLER - PLAYER 1", "Input source", "Keyboard", "Save Profile", "Rename",
                              "Delete Profile", "Deadzone", "INPUT BINDINGS - PLAYER 1", "Up", "A", "L", "Down", "B",
                              "R", "Left", "X", "Start", "Right", "Y", "Select", "Auto Map All",
                              "Reset to Defaults"}));
}

TEST_F(ControllerViews, AutoMapWalksTheButtonsOnAPad) {
  LauncherModel& m = model();
  launcher_model_set_source(&m, 0, 2, 0, "Pad", "03000000abcd");
  auto draw = [&] { draw_controller_config_view(&m, theme_); };
  std::string text = frame(draw, 1000);
  EXPECT_NE(text.find("INPUT BINDINGS - PLAYER 1"), std::string::npos);
  EXPECT_TRUE(in_order(text, {"Up [ D-Pad Up ]", "A [ B ]", "Select [ Back ]"})) << text;  // the pad's labels
  controller_automap_start(0);
  const char* order[] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
  for (int step = 0; step < 12; ++step) {
    frame(draw, 1000);
    ASSERT_TRUE(m.capture_active) << step;
    EXPECT_TRUE(m.capture_pad);
    EXPECT_STREQ(m.profile->buttons[m.capture_index].name, order[step]);
    char line[96];
    std::snprintf(line, sizeof line, "Auto Map %d/12 - press %s on the controller", step + 1, order[step]);
    text = frame(draw, 1000);  // the capture still runs: no step
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(text.find("[ press a button... ]"), std::string::npos);
    EXPECT_NE(text.find("Cancel Auto Map"), std::string::npos);
    EXPECT_EQ(controller_automap_step(), step + 1);
    launcher_model_cancel_capture(&m);  // as the run loop does after a bind
  }
  frame(draw, 1000);
  EXPECT_EQ(controller_automap_step(), -1);  // past the last button
  EXPECT_FALSE(m.capture_active);

  // Escape ends it; a keyboard grid says no "on the controller".
  launcher_model_set_source(&m, 0, 1, 0, nullptr, nullptr);
  controller_automap_start(0);
  text = frame(draw, 1000);
  EXPECT_NE(text.find("Auto Map 1/12 - press Up"), std::string::npos);
  EXPECT_EQ(text.find("on the controller"), std::string::npos);
  EXPECT_FALSE(m.capture_pad);
  launcher_model_cancel_capture(&m);
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
  frame(draw, 1000);
  ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
  EXPECT_EQ(controller_automap_step(), -1);
  // Another player's auto map does not advance here.
  controller_automap_start(1);
  frame(draw, 1000);
  EXPECT_EQ(controller_automap_step(), 0);
}

TEST_F(ControllerViews, DeadzoneSliderRange) {
  for (int dz : {60, 50}) {
    settings_->deadzone[0] = dz;
    LauncherModel& m = model();
    std::string text = frame([&] { draw_controller_config_view(&m, theme_); }, 1000);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d%%", dz);
    EXPECT_NE(text.find(shown), std::string::npos) << text;
    EXPECT_EQ(m.settings.deadzone[0], dz);
  }
}

TEST(PadLabels, Codes) {
  char buf[96];
  struct Case {
    int code;
    const char* label;
  } cases[] = {{0, "(unbound)"}, {-4, "(unbound)"}, {1, "a"},         {5, "back"},
               {1000, "(unbound)"}, {1003, "a + b"}, {101, "leftx+"}, {100, "leftx-"},
               {103, "lefty+"},     {1000 + (1 << 9), "l1"}};
  for (const Case& c : cases) {
    int n = settings_pad_label(c.code, buf, sizeof buf);
    std::string want = c.label;
    if (want == "back") want = "select";
    EXPECT_EQ(std::string(buf), want) << c.code;
    EXPECT_EQ(n, (int)want.size());
  }
  char small[4];
  EXPECT_EQ(settings_pad_label(1003, small, sizeof small), 5);
  EXPECT_STREQ(small, "a +");
  EXPECT_STREQ(settings_pad_button_label(7), "l3");
  EXPECT_STREQ(settings_pad_button_label(9), "l1");
  EXPECT_STREQ(settings_pad_button_label(200), "button");
  EXPECT_LE(settings_pad_label(0x7FFFFFFF, buf, sizeof buf), 95);
}

TEST_F(ControllerViews, SourceListPads) {
  pad(0, 11, "Gamepad", "guid-a");
  pad(1, 12, "Second", "guid-a");  // the same pad model twice: listed once
  pad(2, 13, "Stick", "guid-b");
  pad(3, 14, "", "");  // no GUID: not offered
  LauncherModel& m = model();
  SourceCandidate list[32];
  int n = source_candidates(&m, 0, list, 32);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(list[0].name, "Controller");
  EXPECT_EQ(list[0].id, 11u);
  EXPECT_STREQ(list[1].name, "Stick");
  EXPECT_TRUE(list[1].connected);
  launcher_model_set_source(&m, 0, 2, 13, "Stick", "guid-b");
  EXPECT_TRUE(source_taken_by_other(&m, 1, "guid-b"));
  EXPECT_FALSE(source_taken_by_other(&m, 0, "guid-b"));
  EXPECT_FALSE(source_taken_by_other(&m, 1, "guid-a"));
  g_pad_count = 0;
  EXPECT_EQ(source_candidates(&m, 0, list, 32), 0);
}

TEST_F(ControllerViews, PlayerCardStatus) {
  LauncherModel& m = model();
  m.settings.source[0] = 1;
  std::string text = frame([&] { panel_controller_draw(&m, &theme_); });
  EXPECT_TRUE(in_order(text, {"Keyboard", "Configure", "connected"}));
  EXPECT_EQ(text.find("###ptab"), std::string::npos);
  m.settings.source[0] = 0;
  text = frame([&] { panel_controller_draw(&m, &theme_); });
  EXPECT_TRUE(in_order(text, {"None", "Configure", "not assigned"}));
}

// The card says what drives the seat: pads fill the gamepad seats in order,
// and where the host lets keys stand in for player 1's missing pad, the
// card says the keyboard plays.
TEST_F(ControllerViews, PlayerCardSaysWhatDrivesTheSeat) {
  struct Case {
    int stand_in, source0, source1, pads, player;
    const char* status;
  } cases[] = {
      {1, 2, 0, 0, 0, "keyboard (no pad)"}, {1, 0, 0, 0, 0, "keyboard (no pad)"},
      {1, 2, 0, 1, 0, "connected"},         {0, 2, 0, 0, 0, "no pad connected"},
      {1, 2, 2, 1, 1, "no pad connected"},  {1, 2, 2, 2, 1, "connected"},
      {1, 1, 2, 1, 1, "connected"},
  };
  for (const Case& c : cases) {
    cfg_.keys_stand_in_for_pad1 = c.stand_in;
    settings_->source[0] = c.source0;
    settings_->source[1] = c.source1;
    LauncherModel& m = model();
    m.player_count = 2;
    g_pad_count = 0;
    for (int i = 0; i < c.pads; ++i) pad(i, 20u + i, "Pad", i ? "guid-b" : "guid-a");
    std::string text = frame([&] { draw_player_panel(&m, theme_, c.player, 400); });
    EXPECT_TRUE(in_order(text, {"Configure", c.status})) << c.status << " / " << text;
    if (std::string(c.status) == "connected") { EXPECT_EQ(text.find("no pad"), std::string::npos) << text; }
  }
}

TEST_F(ControllerViews, PlayerTabsPickTheCardAndFallBackToPlayerOne) {
  LauncherModel& m = model();
  m.player_count = 2;
  m.settings.source[0] = 1;
  auto draw = [&] { panel_controller_draw(&m, &theme_); };
  std::string text = frame(draw);
  EXPECT_TRUE(in_order(text, {"PLAYER 1", "PLAYER 2", "Keyboard", "connected"}));
  ASSERT_TRUE(click_until(draw, [&] { return player_tab() == 1; }, 700, 60));
  text = frame(draw);
  EXPECT_TRUE(in_order(text, {"PLAYER 2", "None", "Configure", "not assigned"}));
  m.player_count = 1;
  text = frame(draw);
  EXPECT_EQ(player_tab(), 0);
  EXPECT_EQ(text.find("PLAYER 2"), std::string::npos);
  EXPECT_TRUE(in_order(text, {"Keyboard", "connected"}));
  // Configure opens the view for the card's player.
  ASSERT_TRUE(click_until(draw, [&] { return m.view == 2; }));
  EXPECT_EQ(m.current_player, 0);
}

}  // namespace
