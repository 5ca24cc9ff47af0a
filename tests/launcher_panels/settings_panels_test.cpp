// The display, audio and hotkeys panels drawn headless: which rows show and
// in what order, what they show for stored values, and that list rows leave
// a stored value alone until the player picks one.
#include <gtest/gtest.h>

#include "launcher/ui/launcher_screens.h"
#include "panels_fixture.h"

namespace {

class DisplayPanel : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    // This title's offers.
    cfg_.renderer_offered = 1;
    cfg_.integer_scale_offered = 1;
    cfg_.frame_blend_offered = 1;
    cfg_.vsync_offered = 1;
    cfg_.run_ahead_offered = 1;
  }
};

TEST_F(DisplayPanel, TitleRowsInOrder) {
  LauncherModel& m = model();
  std::string text;
  for (int i = 0; i < 3; ++i) text = frame([&] { panel_video_draw(&m, &theme_); });
  EXPECT_TRUE(in_order(text, {"Window scale", "3x", "Integer scaling", "Renderer", "Software", "Fullscreen", "Off",
                              "Smooth pixels (blurry)", "Frame blending", "VSync", "On", "Run-ahead", "Off"}));
  for (const char* idle : {"Shader", "Aspect ratio", "Rewind", "Scanlines", "Graphics preset", "HD texture",
                           "Render thread", "Window size", "Scaling filter", "Screen layout", "Supersampling",
                           "Internal resolution", "Dynamic resolution", "Antialiasing", "FMV filtering",
                           "Perspective textures", "Skip FMVs"})
    EXPECT_EQ(text.find(idle), std::string::npos) << idle;
}

TEST_F(DisplayPanel, StoredValuesAreShownAndKeptUntilPicked) {
  struct Case {
    int scale;
    const char* preview;
  } cases[] = {{0, "Auto"}, {7, "7x"}, {10, "10x"}, {12, ""}};
  for (const Case& c : cases) {
    settings_->window_scale = c.scale;
    settings_->fullscreen = 5;
    settings_->run_ahead = 9;
    LauncherModel& m = model();
    int run_ahead = m.settings.run_ahead;
    std::string text;
    for (int i = 0; i < 3; ++i) text = frame([&] { panel_video_draw(&m, &theme_); });
    size_t at = text.find("Window scale");
    ASSERT_NE(at, std::string::npos);
    std::string after = text.substr(at + 12, text.find("Integer scaling") - at - 12);
    if (c.preview[0])
      EXPECT_NE(after.find(c.preview), std::string::npos) << c.scale << ": " << after;
    else
      EXPECT_EQ(after.find('x'), std::string::npos) << c.scale << ": " << after;
    EXPECT_EQ(m.settings.window_scale, c.scale);  // drawing writes nothing back
    EXPECT_EQ(m.settings.fullscreen, 5);
    EXPECT_EQ(m.settings.run_ahead, run_ahead);
  }
  EXPECT_STREQ(display_scale_preview(-3), "Auto");
  EXPECT_STREQ(display_scale_preview(6), "6x");
}

// Each list opens with its first choice at its top: above it the list keeps
// a row's padding, not the launcher's window padding, which reads as an
// empty first row.
TEST_F(DisplayPanel, ListsOpenWithTheirFirstChoiceAtTheTop) {
  ImGuiStyle& style = ImGui::GetStyle();  // as the launcher's theme sets it
  style.WindowPadding = ImVec2(theme_.metrics[kThWindowPadding], theme_.metrics[kThWindowPadding]);
  style.FramePadding = ImVec2(theme_.metrics[kThSpacingX], theme_.metrics[kThSpacingY]);
  ASSERT_GT(style.WindowPadding.y, style.FramePadding.y);
  LauncherModel& m = model();
  auto draw = [&] { return frame([&] { panel_video_draw(&m, &theme_); }); };
  draw();
  for (const char* list : {"##window_scale", "##vsync_mode", "##renderer", "##fullscreen", "##run_ahead"}) {
    SCOPED_TRACE(list);
    const ImGuiID id = testdir::item_id("/disp_", {list});
    ASSERT_NE(id, 0u);
    testdir::press_item(draw, id);
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_TRUE(popup && popup->Active) << "the list did not open";
    EXPECT_LE(popup->WindowPadding.y, style.FramePadding.y) << "a blank band above the first choice";
    // A click beside the panel closes the list.
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(1090, 870);
    io.AddMouseButtonEvent(0, true);
    draw();
    io.AddMouseButtonEvent(0, false);
    draw();
    draw();
    ASSERT_FALSE(popup->Active);
  }
}

TEST_F(DisplayPanel, RewindValuesOutsideTheCyclesAreShownAsTheyAre) {
  cfg_.rewind_offered = 1;
  settings_->rewind_enabled = 1;
  settings_->rewind_depth = 75;
  settings_->rewind_interval = 7;
  LauncherModel& m = model();
  std::string text;
  for (int i = 0; i < 3; ++i) text = frame([&] { panel_video_draw(&m, &theme_); });
  EXPECT_TRUE(in_order(text, {"Rewind buffer", "75", "Rewind interval", "7"}));
  EXPECT_EQ(m.settings.rewind_depth, 75);
  EXPECT_EQ(m.settings.rewind_interval, 7);
}

TEST_F(DisplayPanel, ShortLayoutWithoutRendererChoice) {
  cfg_.renderer_offered = 0;
  LauncherModel& m = model();
  std::string text = frame([&] { panel_video_draw(&m, &theme_); });
  EXPECT_TRUE(in_order(text, {"Window scale", "Fullscreen", "Integer scaling", "Smooth pixels (blurry)",
                              "Frame blending", "Run-ahead", "VSync"}));
  EXPECT_EQ(text.find("Renderer"), std::string::npos);
}

TEST_F(PanelsTest, AudioRowsRateCycleAndVolumeClamps) {
  settings_->audio_freq = 22050;
  settings_->volume = 100;
  LauncherModel& m = model();
  auto draw = [&] { panel_audio_draw(&m, &theme_); };
  std::string text = frame(draw);
  EXPECT_TRUE(in_order(text, {"Sample rate", "22050 Hz", "Volume", "100%"}));
  EXPECT_EQ(text.find("MSU-1"), std::string::npos);
  EXPECT_EQ(text.find("Language"), std::string::npos);
  EXPECT_EQ(text.find("Output device"), std::string::npos);
  EXPECT_EQ(text.find("High-quality SPU"), std::string::npos);
  // The rate button: an unlisted rate goes to 32000, then the cycle.
  ASSERT_TRUE(click_until(draw, [&] { return m.settings.audio_freq != 22050; }));
  EXPECT_EQ(m.settings.audio_freq, 32000);
  EXPECT_EQ(m.settings.volume, 100);  // "+" at 100 stays, "-" was not needed
  const int cycle[] = {44100, 48000, 32040, 32000};
  for (int want : cycle) {
    launcher_model_cycle_freq(&m);
    EXPECT_EQ(m.settings.audio_freq, want);
  }
  struct Case {
    int start, delta, want;
  } vols[] = {{100, 5, 100}, {3, -5, 0}, {50, 5, 55}, {98, 5, 100}};
  for (const Case& c : vols) {
    m.settings.volume = c.start;
    launcher_model_volume_delta(&m, c.delta);
    EXPECT_EQ(m.settings.volume, c.want) << c.start << " " << c.delta;
  }
}

TEST_F(PanelsTest, AudioVolumeButtonsStepByFive) {
  settings_->volume = 3;
  LauncherModel& m = model();
  auto draw = [&] { panel_audio_draw(&m, &theme_); };
  ASSERT_TRUE(click_until(draw, [&] { return m.settings.volume != 3 && m.settings.audio_freq == 32000; }));
  EXPECT_TRUE(m.settings.volume == 0 || m.settings.volume == 8) << m.settings.volume;
}

TEST_F(PanelsTest, HotkeyRowsAndCapture) {
  LauncherModel& m = model();
  std::string text = frame([&] { panel_hotkeys_draw(&m, &theme_); }, 1000);
  EXPECT_TRUE(in_order(text, {"Fullscreen", "Reset", "Pause", "Pause (dimmed)", "Fast-forward", "Window bigger",
                              "Window smaller", "Volume up", "Volume down", "FPS readout", "Toggle renderer", "Rewind",
                              "Save states menu"}));
  for (const char* idle : {"Solar level up", "Resume live solar", "Open launcher", "Fast-forward toggle"})
    EXPECT_EQ(text.find(idle), std::string::npos) << idle;
  EXPECT_EQ(hotkeys_shown_mask(&m), 0xC7FFu);
  m.solar_offered = 1;
  EXPECT_EQ(hotkeys_shown_mask(&m), 0xFFFFu);
  m.solar_offered = 0;
  EXPECT_EQ(hotkeys_shown_mask(nullptr), 0x7FFu);

  auto draw = [&] { panel_hotkeys_draw(&m, &theme_); };
  ASSERT_TRUE(click_until(draw, [&] { return m.hotkey_capture_active && m.hotkey_capture_index == 14; }, 1000, 400));
  text = frame(draw, 1000);
  EXPECT_TRUE(in_order(text, {"Rewind", "[ press... ]", "Save states menu"}));
  EXPECT_EQ(text.find("[ press... ]", text.find("[ press... ]") + 1), std::string::npos);  // one row armed
}

TEST(HotkeyColumns, ByWidth) {
  struct Case {
    float width;
    int cols;
  } cases[] = {{200, 1}, {279, 1}, {560, 2}, {839, 2}, {900, 3}, {2000, 3}, {0, 1}, {-5, 1}};
  for (const Case& c : cases) EXPECT_EQ(hotkeys_columns(c.width), c.cols) << c.width;
}

}  // namespace
