// The bind layer under each of the other consoles' profiles: every store is
// reached through the layer's entry points, in a folder of its own.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_binds_gb.h"
#include "launcher/binds/launcher_binds_genesis.h"
#include "launcher/binds/launcher_binds_n64.h"
#include "launcher/binds/launcher_binds_nes.h"
#include "launcher/binds/launcher_binds_psx.h"
#include "launcher/jobs/launcher_device_options.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_model.h"
#include "launcher/binds/launcher_pad_store.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/common/test_dir.h"

namespace {

void forget_stores() {
  vui_psx_binds_forget();
  vui_n64_binds_forget();
  vui_nes_binds_forget();
  vui_genesis_binds_forget();
  vui_gb_binds_forget();
  vui_pad_binds_forget_all();
}

// One launcher run of a profile: the bind file named `binds` in a fresh
// folder (which is also the working folder).
struct SiblingRun {
  testdir::TempDir dir;
  testdir::ScopedCwd cwd{dir.path};
  std::string config = dir / "config.ini";
  std::string binds;
  TrovikLauncherCConfig cfg{};
  std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();

  SiblingRun(const char* label, const char* binds_name, int max_players = 0, bool held = false)
      : dir("sibling_run"), binds(dir / binds_name) {
    forget_stores();
    cfg.console_label = label;
    cfg.max_players = max_players;
    cfg.binds_in_settings = held;
    cfg.zapper_offered = 1;
    launcher_model_init(m.get(), nullptr, &cfg, nullptr);
    load();
  }
  ~SiblingRun() {
    forget_stores();
    g_launcher_config_path = g_launcher_keybinds_path = nullptr;
  }
  void load() {
    testing::internal::CaptureStdout();
    launcher_binds_load(m.get(), config.c_str(), binds.c_str());
    testing::internal::GetCapturedStdout();
  }
  std::string read(const char* name) const { return dir.read(name).value_or("<missing>"); }
  bool has(const char* name) const { return dir.read(name).has_value(); }
};

LauncherPadInfo pad(uint32_t id, const char* name, const char* guid) {
  LauncherPadInfo p{};
  p.id = id;
  std::snprintf(p.name, sizeof p.name, "%s", name);
  std::snprintf(p.guid, sizeof p.guid, "%s", guid);
  return p;
}

const char* const kGuidA = "03000000aaaa0000bbbb000011112222";
const char* const kGuidB = "03000000cccc0000dddd000033334444";

TEST(SiblingBinds, PlayStationKeysPadsAndProfiles) {
  SiblingRun run("PLAYSTATION", "keybinds.ini");
  LauncherModel& m = *run.m;
  ASSERT_STREQ(m.profile->id, "psx");
  EXPECT_STREQ(m.key_labels[0][6], "X");
  launcher_binds_set_button_slot(&m, 1, 6, 1, 515);
  EXPECT_STREQ(m.alt_key_labels[0][6], "Mouse3");
  launcher_binds_set_button(&m, 1, 6, 44);
  EXPECT_STREQ(m.key_labels[0][6], "Space");
  launcher_binds_set_button_slot(&m, 1, 24, 0, 44);  // no such button
  launcher_binds_save_psx_keyboard(&m, 1);
  EXPECT_NE(run.read("keybinds.ini").find("cross     = Space, Mouse3"), std::string::npos) << run.read("keybinds.ini");

  // Names made from GUIDs.
  launcher_model_set_source(&m, 0, 2, 7, "Gamepad", kGuidA);
  launcher_model_set_source(&m, 1, 2, 8, nullptr, "abcde");
  launcher_binds_hydrate_psx_pad_names(&m);
  EXPECT_STREQ(m.pad_name[0], "Controller \u202611112222");
  EXPECT_STREQ(m.pad_name[1], "Controller abcde");

  // A saved profile lands in input.ini beside the bind file.
  m.settings.deadzone[0] = 140;
  launcher_binds_save_psx_gamepad(&m, 1);
  EXPECT_NE(run.read("input.ini").find(kGuidA), std::string::npos);
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
  char guid[40], name[64];
  ASSERT_EQ(launcher_binds_psx_known_at(0, guid, sizeof guid, name, sizeof name), 1);
  EXPECT_STREQ(guid, kGuidA);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(""), 0);
  launcher_binds_rename_psx_gamepad(&m, 1, "Left hand");
  EXPECT_EQ(launcher_binds_psx_name_is_custom(kGuidA), 1);
  m.settings.deadzone[0] = 5;
  std::snprintf(m.pad_name[0], sizeof m.pad_name[0], "Gamepad");
  launcher_binds_apply_psx_pad_profile(&m, -3);  // clamped to player 1
  EXPECT_STREQ(m.pad_name[0], "Left hand");
  EXPECT_EQ(m.settings.deadzone[0], 100);

  // Deleting the profile sends every player on that pad back to the keyboard.
  launcher_model_set_source(&m, 1, 2, 8, "Pad", kGuidA);
  launcher_binds_delete_psx_gamepad(&m, 1);
  EXPECT_EQ(m.settings.source[0], 1);
  EXPECT_EQ(m.settings.source[1], 1);
  EXPECT_STREQ(m.settings.pad_guid[1], "");
  EXPECT_EQ(launcher_binds_psx_known_count(), 0);
}

TEST(SiblingBinds, PlayStationAssignsPadsToVisiblePlayers) {
  SiblingRun run("PLAYSTATION", "keybinds.ini", 4);
  LauncherModel& m = *run.m;
  for (int i = 0; i < 3; ++i) launcher_model_set_source(&m, i, 2, 0, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) m.settings.pad_guid[i][0] = 0;
  LauncherPadInfo same[2] = {pad(11, "First", kGuidA), pad(12, "Second", kGuidA)};
  launcher_binds_sync_psx_pad_sources(&m, same, 2);
  EXPECT_EQ(m.pad_device_index[0], 11);
  EXPECT_EQ(m.pad_device_index[1], 11);  // every pad is held: the first again
  EXPECT_STREQ(m.settings.pad_guid[2], "");  // player 3 is not shown without the multitap
  launcher_model_toggle_multitap(&m);
  ASSERT_EQ(launcher_model_visible_player_count(&m), 4);
  LauncherPadInfo two[2] = {pad(11, "First", kGuidA), pad(13, "Other", kGuidB)};
  launcher_binds_sync_psx_pad_sources(&m, two, 2);
  EXPECT_STREQ(m.settings.pad_guid[2], kGuidB);
  EXPECT_STREQ(m.pad_name[2], "Other");
  // A pad that went away keeps its player, without a device.
  launcher_binds_sync_psx_pad_sources(&m, two, 1);
  EXPECT_EQ(m.pad_device_index[2], 0);
  EXPECT_STREQ(m.pad_name[2], "Other");
  // Before play every pad player's profile is written for the runtime.
  launcher_binds_prepare_psx_launch(&m, two, 2);
  std::string ini = run.read("input.ini");
  EXPECT_NE(ini.find(kGuidA), std::string::npos);
  EXPECT_NE(ini.find(kGuidB), std::string::npos);
}

TEST(SiblingBinds, N64KeysPadsAndProfiles) {
  SiblingRun run("NINTENDO 64", "input.cfg", 4);
  LauncherModel& m = *run.m;
  ASSERT_STREQ(m.profile->id, "n64");
  EXPECT_STREQ(m.key_labels[0][0], "X");
  launcher_binds_set_button(&m, 2, 0, 44);
  EXPECT_STREQ(m.key_labels[0][0], "Space");  // one keyboard map for every player
  EXPECT_STREQ(m.key_labels[3][0], "Space");
  EXPECT_NE(run.read("input.cfg").find("\nkb.A.0=key:44\n"), std::string::npos);
  launcher_binds_set_field(&m, 1, 1, 1, 5, 3);  // keyboard player: a field goes to the keyboard device
  EXPECT_NE(run.read("input.cfg").find("\nkb.B.1=joybtn:3\n"), std::string::npos);

  std::string cfg_before = run.read("input.cfg");
  launcher_binds_set_pad_button(&m, 1, 2, 2, 4, 1);  // no GUID: nothing
  EXPECT_EQ(run.read("input.cfg"), cfg_before);
  EXPECT_EQ(run.read("input.ini").find(kGuidA), std::string::npos);
  launcher_model_set_source(&m, 0, 2, 5, "Pad", kGuidA);
  launcher_model_set_source(&m, 2, 2, 6, "Pad", kGuidA);
  launcher_binds_set_pad_button(&m, 1, 4, 2, 5, -1);
  EXPECT_NE(run.read("input.cfg").find("\npad.DPAD_UP.0=axis-:5\n"), std::string::npos) << run.read("input.cfg");
  launcher_binds_save_n64_gamepad(&m, 1);
  EXPECT_NE(run.read("input.ini").find(kGuidA), std::string::npos);
  launcher_binds_rename_n64_gamepad(&m, 1, "");
  EXPECT_STREQ(m.pad_name[0], "Pad");
  launcher_binds_delete_n64_gamepad(&m, 1);
  EXPECT_EQ(m.settings.source[0], 1);
  EXPECT_EQ(m.settings.source[2], 1);
  launcher_binds_reset_player(&m, 1);
  EXPECT_STREQ(m.key_labels[1][0], "X");
}

TEST(SiblingBinds, NesKeysCameraAndZapper) {
  SiblingRun run("NINTENDO ENTERTAINMENT SYSTEM", "nes.ini", 4);
  LauncherModel& m = *run.m;
  ASSERT_STREQ(m.profile->id, "nes");
  EXPECT_EQ(run.read("nes.ini").find("# NES Controller Keybinds\n"), 0u);
  EXPECT_STREQ(m.key_labels[0][7], "\\");
  EXPECT_STREQ(m.camera_labels[0], "Keypad 8");
  launcher_binds_set_camera(&m, 3, 515);
  EXPECT_STREQ(m.camera_labels[3], "Mouse3");
  std::string before = run.read("nes.ini");
  launcher_binds_set_camera(&m, 12, 44);
  EXPECT_EQ(run.read("nes.ini"), before);
  launcher_binds_set_button(&m, 4, 0, 44);
  EXPECT_STREQ(m.key_labels[3][0], "Space");
  EXPECT_NE(run.read("nes.ini").find("[player4]\nup = Space\n"), std::string::npos);
  launcher_model_toggle_zapper_mouse(&m);
  EXPECT_EQ(m.zapper_mouse, 0);
  EXPECT_NE(run.read("nes.ini").find("\nmouse = false\n"), std::string::npos);
  EXPECT_NE(run.read("nes.ini").find("\ncrosshair = true\n"), std::string::npos);
  launcher_binds_reset_camera(&m);
  EXPECT_STREQ(m.camera_labels[3], "Keypad 6");
  launcher_binds_reset_player(&m, 4);
  EXPECT_STREQ(m.key_labels[3][0], "(unbound)");
}

TEST(SiblingBinds, NesModelHeldBindingsLeaveTheFileAlone) {
  SiblingRun run("NINTENDO ENTERTAINMENT SYSTEM", "nes.ini", 2, true);
  LauncherModel& m = *run.m;
  EXPECT_FALSE(run.has("nes.ini"));
  EXPECT_EQ(m.zapper_mouse, 1);  // the settings copy's "unchanged" counts as on
  launcher_binds_set_camera(&m, 0, 44);
  launcher_binds_reset_camera(&m);
  EXPECT_FALSE(run.has("nes.ini"));
}

TEST(SiblingBinds, GenesisAndGameBoy) {
  {
    SiblingRun run("SEGA GENESIS", "settings.ini");
    LauncherModel& m = *run.m;
    launcher_binds_set_button(&m, 1, 4, 44);
    EXPECT_STREQ(m.key_labels[0][4], "Space");
    launcher_binds_set_pad_button(&m, 2, 7, 1, SDL_GAMEPAD_BUTTON_START, 0);
    EXPECT_STREQ(m.pad_labels[1][7], "start");
    std::string t = run.read("settings.ini");
    EXPECT_NE(t.find("[input.p1]"), std::string::npos) << t;
    launcher_binds_set_button(&m, 3, 4, 44);  // Genesis edits players 1 and 2
    EXPECT_EQ(run.read("settings.ini"), t);
    launcher_binds_reset_player(&m, 1);
    EXPECT_STRNE(m.key_labels[0][4], "Space");
  }
  {
    SiblingRun run("GAME BOY COLOR", "runtime_prefs.ini");
    LauncherModel& m = *run.m;
    ASSERT_STREQ(m.profile->id, "gbc");
    launcher_binds_set_button_slot(&m, 1, 4, 1, 44);
    EXPECT_STREQ(m.alt_key_labels[0][4], "Space");
    EXPECT_NE(run.read("runtime_prefs.ini").find("keyboard.a.1"), std::string::npos) << run.read("runtime_prefs.ini");
    launcher_binds_set_button_slot(&m, 2, 4, 0, 44);
    EXPECT_STRNE(m.key_labels[1][4], "Space");
  }
}

}  // namespace

namespace {

SDL_Event key_event(SDL_Scancode sc) {
  SDL_Event e{};
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.scancode = sc;
  return e;
}

TEST(SiblingBinds, CapturesReachTheStores) {
  {
    SiblingRun run("NINTENDO ENTERTAINMENT SYSTEM", "nes.ini");
    LauncherModel& m = *run.m;
    bool close = false;
    launcher_model_begin_camera_capture(&m, 2);
    launcher_capture_event(&m, key_event(SDL_SCANCODE_J), &close);
    EXPECT_EQ(m.camera_capture_active, 0);
    EXPECT_STREQ(m.camera_labels[2], "J");
    EXPECT_NE(run.read("nes.ini").find("\nlook_left = J\n"), std::string::npos);
    launcher_model_begin_camera_capture(&m, 2);
    launcher_capture_event(&m, key_event(SDL_SCANCODE_BACKSPACE), &close);
    EXPECT_STREQ(m.camera_labels[2], "(unbound)");
    EXPECT_NE(run.read("nes.ini").find("\nlook_left = None\n"), std::string::npos);
  }
  {
    SiblingRun run("PLAYSTATION", "keybinds.ini");
    LauncherModel& m = *run.m;
    bool close = false;
    launcher_model_begin_capture_slot(&m, 6, 1);
    SDL_Event click{};
    click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    click.button.button = 2;
    launcher_capture_event(&m, click, &close);
    EXPECT_STREQ(m.alt_key_labels[0][6], "Mouse2");
    EXPECT_EQ(vui_psx_binds_get_slot(run.binds.c_str(), 0, 6, 1), 514u);
  }
}

}  // namespace
