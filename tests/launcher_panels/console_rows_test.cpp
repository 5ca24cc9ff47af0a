// The display and audio rows a descriptor of another console can offer:
// each shows only behind its offer, and each change reaches the settings
// record the launcher hands back when it closes.
#include <gtest/gtest.h>

#include "launcher/ui/launcher_screens.h"
#include "panels_fixture.h"

namespace {

class ConsoleRows : public PanelsTest {
 protected:
  // The host's record after the launcher closes.
  TrovikLauncherCSettings committed() {
    TrovikLauncherCSettings out{};
    launcher_model_commit(m_.get(), &out);
    return out;
  }
};

TEST_F(ConsoleRows, DisplayRowsInOrderAndWrittenBack) {
  cfg_.renderer_offered = 1;
  cfg_.internal_res_offered = 1;  // without a resolution list: the supersampling row
  cfg_.antialiasing_offered = 1;
  cfg_.fmv_filter_offered = 1;
  cfg_.perspective_offered = 1;
  cfg_.skip_fmv_offered = 1;
  cfg_.dynamic_resolution_offered = 1;
  settings_->renderer_index = 1;
  LauncherModel& m = model();
  auto panel = [&] { return frame([&] { panel_video_draw(&m, &theme_); }); };
  std::string text = panel();
  EXPECT_TRUE(in_order(text, {"Renderer", "Supersampling", "1x", "Dynamic resolution", "Fullscreen",
                              "Antialiasing", "Off", "FMV filtering", "Nearest", "Perspective textures",
                              "Skip FMVs"}));
  EXPECT_EQ(text.find("Internal resolution"), std::string::npos);
  EXPECT_EQ(text.find("Lowest resolution"), std::string::npos);  // until dynamic resolution is ticked

  // With antialiasing off the FMV filter is a disabled "Nearest" that says why.
  bool disabled = false;
  std::string tip = testdir::hover_item(panel, "disp", testdir::item_id("disp", {"fmv_filter", "Nearest"}), &disabled);
  EXPECT_NE(tip.find("Antialiasing is off, so video is presented with hard pixels."), std::string::npos) << tip;
  EXPECT_TRUE(disabled);
  EXPECT_EQ(m.settings.fmv_filter, 4);  // the stored filter, shown once antialiasing is on

  // Each press acts on the frames after the one before it: antialiasing
  // first turns the FMV filter into its own button.
  const ImGuiID presses[] = {testdir::item_id("disp", {"supersampling", "1x"}),
                             testdir::item_id("disp", {"antialiasing", "Off"}),
                             testdir::item_id("disp", {"fmv_filter", "Bicubic"}),
                             testdir::item_id("disp", {"##persptex"}),
                             testdir::item_id("disp", {"##skipfmv"}),
                             testdir::item_id("disp", {"##dynamic_resolution"})};
  for (ImGuiID id : presses) testdir::press_item(panel, id);
  text = panel();
  EXPECT_TRUE(in_order(text, {"Supersampling", "2x", "Dynamic resolution", "Lowest resolution", "720p",
                              "Antialiasing", "2x", "FMV filtering", "Nearest"}));
  // A floor of 0 reads as 720p; picking one stores its height.
  testdir::press_item(panel, testdir::item_id("disp", {"##dynamic_resolution_min"}));
  testdir::press_item(panel, testdir::item_id("##Combo_00", {"1080p"}));

  TrovikLauncherCSettings out = committed();
  EXPECT_EQ(out.supersampling, 2);
  EXPECT_EQ(out.antialiasing, 2);
  EXPECT_EQ(out.fmv_filter, 1);
  EXPECT_EQ(out.perspective_texturing, 1);
  EXPECT_EQ(out.skip_fmv, 1);
  EXPECT_EQ(out.dynamic_resolution, 1);
  EXPECT_EQ(out.dynamic_resolution_min, 1080);
}

TEST_F(ConsoleRows, DynamicResolutionNeedsTheSecondRendererAndAScaledResolution) {
  static const char* const kLabels[] = {"Native", "1440p"};
  static const int32_t kHeights[] = {1, 1440};
  cfg_.renderer_offered = 1;
  cfg_.dynamic_resolution_offered = 1;
  cfg_.internal_res_offered = 1;
  cfg_.internal_res_labels = kLabels;
  cfg_.internal_res_values = kHeights;
  cfg_.internal_res_count = 2;
  struct Case {
    int renderer, height, floor;
    bool shown;
    const char* floor_preview;
  } cases[] = {{1, 1440, 900, true, "720p"}, {1, 1440, 1, true, "Native"}, {0, 1440, 1, false, nullptr},
               {1, 1, 1, false, nullptr}};
  for (const Case& c : cases) {
    settings_->renderer_index = c.renderer;
    settings_->internal_resolution = c.height;
    settings_->dynamic_resolution = 1;
    settings_->dynamic_resolution_min = c.floor;
    LauncherModel& m = model();
    std::string text = frame([&] { panel_video_draw(&m, &theme_); });
    EXPECT_EQ(text.find("Dynamic resolution") != std::string::npos, c.shown) << c.renderer << " " << c.height;
    EXPECT_EQ(text.find("Supersampling"), std::string::npos);  // a resolution list replaces it
    if (c.floor_preview) {
      EXPECT_TRUE(in_order(text, {"Lowest resolution", c.floor_preview})) << text;
    }
  }
}

TEST_F(ConsoleRows, AudioDeviceListAndHighQualitySpu) {
  static const char* const kDevices[] = {"", "USB Headset", "HDMI Out"};
  cfg_.spu_hq_offered = 1;
  cfg_.audio_devices = kDevices;
  cfg_.audio_device_count = 3;
  LauncherModel& m = model();
  auto panel = [&] { return frame([&] { panel_audio_draw(&m, &theme_); }); };
  EXPECT_TRUE(in_order(panel(), {"Sample rate", "Volume", "Output device", "(system default)", "High-quality SPU"}));
  testdir::press_item(panel, testdir::item_id("audio", {"##spuhq"}));
  EXPECT_EQ(m.settings.spu_hq, 1);

  // The list: the system default, then every named device (the empty entry
  // is no row).
  testdir::press_item(panel, testdir::item_id("audio", {"##audiodev"}));
  EXPECT_TRUE(in_order(panel(), {"(system default)", "USB Headset", "HDMI Out"}));
  testdir::press_item(panel, testdir::item_id("##Combo_00", {1, "USB Headset"}));
  EXPECT_STREQ(m.settings.audio_device, "USB Headset");
  EXPECT_TRUE(in_order(panel(), {"Output device", "USB Headset", "High-quality SPU"}));
  TrovikLauncherCSettings out = committed();
  EXPECT_STREQ(out.audio_device, "USB Headset");
  EXPECT_EQ(out.spu_hq, 1);

  testdir::press_item(panel, testdir::item_id("audio", {"##audiodev"}));
  testdir::press_item(panel, testdir::item_id("##Combo_00", {"(system default)"}));
  EXPECT_STREQ(m.settings.audio_device, "");
}

}  // namespace
