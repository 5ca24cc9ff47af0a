// The sibling consoles' panels and controller cards drawn in headless Dear
// ImGui frames under the PlayStation, NES and N64 profiles.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "launcher/jobs/launcher_model_init.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_binds_nes.h"
#include "launcher/binds/launcher_binds_psx.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/model/launcher_model.h"
#include "launcher/binds/launcher_pad_store.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "tests/common/imgui_headless.h"
#include "tests/common/test_dir.h"

#include <imgui_internal.h>

namespace {

class SiblingPanels : public ::testing::Test {
 protected:
  testdir::TempDir dir{"sibling_panels"};
  testdir::ScopedCwd cwd{dir.path};
  TrovikLauncherCConfig cfg{};
  std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();
  LauncherTheme theme{};
  ImGuiContext* ctx = nullptr;
  std::string binds = dir / "binds.ini";

  void SetUp() override {
    ctx = testdir::imgui_context(1100, 880);
    launcher_theme_by_name(&theme, nullptr);
    g_th = &theme;
    forget();
  }
  void TearDown() override {
    ImGui::DestroyContext(ctx);
    g_th = nullptr;
    forget();
    g_launcher_config_path = g_launcher_keybinds_path = nullptr;
  }
  static void forget() {
    vui_psx_binds_forget();
    vui_nes_binds_forget();
    vui_pad_binds_forget_all();
  }
  void start(const char* label, int players) {
    cfg.console_label = label;
    cfg.max_players = players;
    launcher_model_init(m.get(), nullptr, &cfg, nullptr);
    testing::internal::CaptureStdout();
    launcher_binds_load(m.get(), (dir / "config.ini").c_str(), binds.c_str());
    testing::internal::GetCapturedStdout();
  }
  // One frame; the text it drew.
  template <typename F>
  std::string frame(F&& draw) {
    return testdir::imgui_frame(draw, 1100, 880);
  }
  static bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }
};

TEST_F(SiblingPanels, PlayStationSystemInputAndGrids) {
  cfg.bios_offered = 1;
  start("PLAYSTATION", 4);
  LauncherModel& mm = *m;
  std::string sys = frame([&] { panel_system_draw(&mm, &theme); });
  EXPECT_TRUE(has(sys, "OpenBIOS")) << sys;
  EXPECT_TRUE(has(sys, "Use OpenBIOS")) << sys;
  EXPECT_FALSE(has(sys, "Clear")) << sys;
  std::string input = frame([&] { panel_input_draw(&mm, &theme); });
  EXPECT_TRUE(has(input, "Multitap")) << input;
  EXPECT_FALSE(has(input, "Virtual Stylus")) << input;

  // One key on Cross and on Circle's alternate: both slots show it.
  launcher_binds_set_button_slot(&mm, 1, 6, 0, 44);
  launcher_binds_set_button_slot(&mm, 1, 5, 1, 44);
  std::string keys;
  bool drawn = false;
  keys = frame([&] { drawn = controller_config_psx_binds(&mm, &theme); });
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(has(keys, "KEYBOARD BINDINGS - PLAYER 1")) << keys;
  EXPECT_TRUE(has(keys, "Cross")) << keys;
  EXPECT_TRUE(has(keys, "Space")) << keys;
  EXPECT_TRUE(has(keys, "Save Profile")) << keys;
  launcher_model_set_source(&mm, 0, 2, 3, "Pad", "03000000aaaa0000bbbb000011112222");
  std::string pads = frame([&] { controller_config_psx_binds(&mm, &theme); });
  EXPECT_TRUE(has(pads, "GAMEPAD BINDINGS - PLAYER 1")) << pads;
  launcher_model_begin_pad_capture(&mm, 6);
  pads = frame([&] { controller_config_psx_binds(&mm, &theme); });
  EXPECT_TRUE(has(pads, "[ press a button... ]")) << pads;
  EXPECT_TRUE(has(pads, "Map an input to Cross")) << pads;
}

TEST_F(SiblingPanels, NesZapperSolarAndAssist) {
  cfg.zapper_offered = 1;
  cfg.solar_offered = 1;
  cfg.virtual_stylus_offered = 1;
  cfg.fast_forward_min = 3;
  cfg.fast_forward_max = 3;
  start("NINTENDO ENTERTAINMENT SYSTEM", 2);
  LauncherModel& mm = *m;
  EXPECT_FALSE(controller_config_psx_binds(&mm, &theme));
  std::string cards = frame([&] { controller_config_cards_after_binds(&mm, &theme); });
  EXPECT_TRUE(has(cards, "ZAPPER (LIGHT GUN)")) << cards;
  EXPECT_TRUE(has(cards, "Mouse acts as the Zapper")) << cards;
  std::string input = frame([&] { panel_input_draw(&mm, &theme); });
  EXPECT_TRUE(has(input, "Virtual Stylus")) << input;
  EXPECT_FALSE(has(input, "Multitap")) << input;
  mm.settings.solar_zip[0] = mm.settings.solar_country[0] = 0;
  mm.settings.solar_source = 0;
  mm.settings.solar_full_sun = 0;
  std::string solar = frame([&] { panel_solar_draw(&mm, &theme); });
  EXPECT_TRUE(has(solar, "(not set \xE2\x80\x94 sensor stays dark)")) << solar;
  EXPECT_TRUE(has(solar, "us")) << solar;
  EXPECT_TRUE(has(solar, "900 W/m")) << solar;
  EXPECT_EQ(mm.settings.solar_full_sun, 0);  // shown, not stored
  launcher_model_set_solar_source(&mm, 1);
  solar = frame([&] { panel_solar_draw(&mm, &theme); });
  EXPECT_TRUE(has(solar, "/ 8")) << solar;
  std::string assist = frame([&] { draw_assist_tools(&mm, &theme); });
  EXPECT_TRUE(has(assist, "Enable Assist Tools / Cheats")) << assist;
  EXPECT_FALSE(has(assist, "FAST-FORWARD SPEED")) << assist;  // one speed only: no slider
  EXPECT_TRUE(assist_pad_column_available(&mm));
}

TEST_F(SiblingPanels, N64TransferPaks) {
  cfg.pak_port_limit = 4;
  start("NINTENDO 64", 4);
  LauncherModel& mm = *m;
  ASSERT_GT(launcher_model_pak_ports(&mm), 0);
  for (int p = 0; p < launcher_model_pak_ports(&mm); ++p)
    if (launcher_model_tpak_enabled(&mm, p)) launcher_model_toggle_tpak(&mm, p);
  EXPECT_EQ(frame([&] { panel_tpak_draw(&mm, &theme); }), "");
  launcher_model_toggle_tpak(&mm, 1);
  std::string t = frame([&] { panel_tpak_draw(&mm, &theme); });
  EXPECT_TRUE(has(t, "Insert cartridge...")) << t;
  EXPECT_TRUE(has(t, "No cartridge")) << t;
  size_t first = t.find("Insert cartridge...");
  EXPECT_EQ(std::string::npos, t.find("Insert cartridge...", first + 1)) << t;  // one card: port 2
  mm.current_player = 1;
  std::string card = frame([&] { controller_config_cards_before_binds(&mm, &theme); });
  EXPECT_TRUE(has(card, "{ Transfer Pak }")) << card;
  struct {
    float width;
    int cards, cols;
  } cases[] = {{700, 4, 2}, {200, 4, 1}, {1300, 4, 4}, {1300, 2, 2}, {615, 4, 1}, {616, 4, 2}};
  for (const auto& c : cases) EXPECT_EQ(c.cols, launcher_tpak_columns(c.width, c.cards)) << c.width;
}

TEST_F(SiblingPanels, DuplicateKeysNameEachOther) {
  start("PLAYSTATION", 2);
  LauncherModel& mm = *m;
  // Cross (6) on Space, and Circle's (5) alternate on Space too.
  std::snprintf(mm.key_labels[0][6], 32, "Space");
  std::snprintf(mm.alt_key_labels[0][5], 32, "Space");
  std::snprintf(mm.key_labels[0][4], 32, "Space");
  char out[160];
  psx_also_bound(&mm, 0, 6, 0, "Space", out, sizeof out);
  EXPECT_STREQ(out, "Triangle, Circle");
  psx_also_bound(&mm, 0, 5, 1, "Space", out, sizeof out);
  EXPECT_STREQ(out, "Triangle, Cross");
}

TEST_F(SiblingPanels, GbaBiosAndMouseCard) {
  cfg.bios_offered = 1;
  cfg.mouse_source_offered = 1;
  start("GAME BOY ADVANCE", 2);
  LauncherModel& mm = *m;
  std::string sys = frame([&] { panel_system_draw(&mm, &theme); });
  EXPECT_TRUE(has(sys, "Retail GBA BIOS required")) << sys;
  EXPECT_FALSE(has(sys, "Clear")) << sys;
  EXPECT_FALSE(has(sys, "OpenBIOS")) << sys;
  launcher_model_set_source(&mm, 0, 1, 0, nullptr, nullptr);
  mm.settings.mouse_bind[0] = 99;
  mm.settings.mouse_bind[1] = 4;
  std::string card = frame([&] { controller_config_cards_before_binds(&mm, &theme); });
  EXPECT_TRUE(has(card, "Left click")) << card;
  EXPECT_TRUE(has(card, "{ None }")) << card;  // beyond the profile's buttons
  EXPECT_TRUE(has(card, "{ A }")) << card;
}

TEST_F(SiblingPanels, AssistShortcuts) {
  const char* const names[2] = {"Refill", "Warp"};
  cfg.assist_action_names = names;
  cfg.assist_count = 2;
  cfg.assist_tools_offered = 1;
  cfg.fast_forward_min = 0;
  cfg.fast_forward_max = 8;
  start("PLAYSTATION", 2);
  LauncherModel& mm = *m;
  mm.settings.assist_pads[0] = 1003;  // a chord of buttons 0 and 1
  mm.settings.assist_pads[1] = 1004;
  launcher_model_set_source(&mm, 0, 1, 0, nullptr, nullptr);
  std::string view = frame([&] { draw_assist_tools(&mm, &theme); });
  EXPECT_TRUE(has(view, "FAST-FORWARD SPEED")) << view;  // 2x to 8x
  EXPECT_FALSE(has(view, "Refill")) << view;           // the table needs model-held bindings
  std::string card = frame([&] { draw_assist_shortcuts_card(&mm, &theme); });
  EXPECT_TRUE(has(card, "Refill")) << card;
  EXPECT_TRUE(has(card, "Controller shortcuts hidden: set Player 1's input source to a gamepad.")) << card;
  EXPECT_FALSE(assist_pad_column_available(&mm));
  launcher_model_set_source(&mm, 0, 2, 9, "Pad", "0300abcd");
  g_pads[0] = LauncherPadInfo{};
  g_pads[0].id = 9;
  g_pad_count = 1;
  EXPECT_TRUE(assist_pad_column_available(&mm));
  card = frame([&] { draw_assist_shortcuts_card(&mm, &theme); });
  g_pad_count = 0;
  EXPECT_TRUE(has(card, "a + b")) << card;
  EXPECT_FALSE(has(card, "select +")) << card;
  EXPECT_FALSE(has(card, "Single-button shortcuts")) << card;
  mm.settings.assist_pads[1] = 5;  // one button: fires with Select held
  g_pad_count = 1;
  card = frame([&] { draw_assist_shortcuts_card(&mm, &theme); });
  g_pad_count = 0;
  g_pads[0] = LauncherPadInfo{};
  EXPECT_TRUE(has(card, "select + ")) << card;
  EXPECT_TRUE(has(card, "Single-button shortcuts fire with Select held")) << card;
}

int training_job(const char*, char*, size_t, char*, size_t, LauncherJobProgressFn, void*) { return 1; }

// The FMV training belongs to the source tree's setup: without it the job
// is not offered, with it the note and the button ask first.
TEST_F(SiblingPanels, PlayStationTrainingNoteAndButton) {
  cfg.pgo_optimize = training_job;
  start("PLAYSTATION", 2);
  auto panel = [&] { return frame([&] { panel_system_draw(m.get(), &theme); }); };
  EXPECT_FALSE(has(panel(), "Optimize FMV Playback"));
  cfg.setup_wizard = 1;
  start("PLAYSTATION", 2);
  LauncherModel& mm = *m;
  std::string sys = panel();
  EXPECT_TRUE(has(sys, "Train this PC on the intro FMV, then rebuild with profile-guided optimization.")) << sys;
  ImGuiID button = testdir::item_id("system", {"Optimize FMV Playback"});
  struct Case {
    bool image, busy;
    const char* tip;
  } cases[] = {{false, false, "Select a disc image first."},
               {true, true, "A build job is already running."},
               {true, false, "Instrument \xE2\x86\x92 play intro (~3 min)"}};
  std::string image = dir.write("game.cue", "FILE \"game.bin\" BINARY\n");
  for (const Case& c : cases) {
    launcher_model_set_rom(&mm, c.image ? image.c_str() : nullptr);
    mm.job_busy = c.busy;
    bool disabled = false;
    std::string tip = testdir::hover_item(panel, "system", button, &disabled);
    EXPECT_TRUE(has(tip, c.tip)) << c.tip << "\n" << tip;
    EXPECT_EQ(disabled, !c.image || c.busy) << c.tip;
    mm.job_busy = 0;
  }
  testdir::press_item(panel, button);
  EXPECT_TRUE(mm.pgo_confirm_open);
}

TEST_F(SiblingPanels, RemovingTheCartridgeKeepsThePak) {
  cfg.pak_port_limit = 4;
  start("NINTENDO 64", 4);
  LauncherModel& mm = *m;
  if (!launcher_model_tpak_enabled(&mm, 0)) launcher_model_toggle_tpak(&mm, 0);
  launcher_model_set_tpak_rom(&mm, 0, (dir / "cart.gb").c_str());
  ASSERT_TRUE(mm.settings.tpak_rom[0][0]);
  pak_remove_cartridge(&mm, 0);
  EXPECT_EQ(mm.settings.tpak_rom[0][0], 0);
  EXPECT_TRUE(launcher_model_tpak_enabled(&mm, 0));
}

}  // namespace
