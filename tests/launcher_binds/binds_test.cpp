#include <SDL3/SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_ini_writer.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_model.h"
#include "launcher/binds/launcher_pad_map.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/model/system_profile.h"
#include "launcher/ui/launcher_imgui.h"
#include "tests/common/sdl_key_event.h"
#include "tests/launcher_binds/binds_test_util.h"

namespace {

// A SNES launcher run in its own folder: config.ini there, keybinds.ini in
// the working folder, the keybinds store back at its defaults afterwards.
struct BindsRun {
  testdir::TempDir dir;
  testdir::ScopedCwd cwd{dir.path};
  ScopedHostReader reader;
  std::string config = dir / "config.ini";
  TrovikLauncherCConfig cfg{};
  std::unique_ptr<LauncherModel> m = std::make_unique<LauncherModel>();

  explicit BindsRun(const char* config_text = nullptr, const char* profile_label = kSnesConsoleLabel) {
    reset_keys();
    if (config_text) dir.write("config.ini", config_text);
    cfg.console_label = profile_label;
    launcher_model_init(m.get(), nullptr, &cfg, nullptr);
    testing::internal::CaptureStdout();
    launcher_binds_load(m.get(), config.c_str(), nullptr);
    testing::internal::GetCapturedStdout();
  }
  ~BindsRun() {
    reset_keys();
    g_launcher_config_path = g_launcher_keybinds_path = nullptr;  // they named this run's folder
  }
  static void reset_keys() {
    zazoviru_keybinds_reset_player(1);
    zazoviru_keybinds_reset_player(2);
  }
  std::string file() const { return slurp(dir, "config.ini"); }
  LauncherModel& model() { return *m; }
};

LauncherPadInfo pad(uint32_t id, const char* name, const char* guid) {
  LauncherPadInfo p{};
  p.id = id;
  std::snprintf(p.name, sizeof p.name, "%s", name);
  std::snprintf(p.guid, sizeof p.guid, "%s", guid);
  return p;
}

}  // namespace

TEST(BindLabels, KeyLabelRule) {
  char out[32];
  struct {
    uint32_t code;
    const char* want;
  } cases[] = {{0, "(unbound)"}, {514, "Mouse2"}, {517, "Mouse5"}, {44, "Space"}, {229, "Right Shift"}, {512, "(unbound)"}};
  for (const auto& c : cases) {
    launcher_binds_key_label(c.code, out);
    EXPECT_STREQ(out, c.want) << c.code;
  }
}

TEST(BindLabels, HotkeysFromKeyMap) {
  {
    BindsRun run;
    EXPECT_STREQ(run.model().hotkey_labels[1], "Ctrl+R");
    EXPECT_STREQ(run.model().hotkey_labels[5], "Ctrl+Up");
    EXPECT_STREQ(run.model().hotkey_labels[11], "");
  }
  std::string forty(40, 'k');
  std::string text = "[keymap]\n  reset  =  Ctrl+T   # mine\nPause = none\nPauseDimmed =\nTurbo = a;b\n"
                     "[Other]\nFullscreen = F1\n[KEYMAP]\nDisplayPerf = " + forty + "\nLoad = F1\n";
  BindsRun run(text.c_str());
  const LauncherModel& m = run.model();
  EXPECT_STREQ(m.hotkey_labels[0], "Alt+Return");
  EXPECT_STREQ(m.hotkey_labels[1], "Ctrl+T");
  EXPECT_STREQ(m.hotkey_labels[2], "(unbound)");
  EXPECT_STREQ(m.hotkey_labels[3], "(unbound)");
  EXPECT_STREQ(m.hotkey_labels[4], "a;b");
  EXPECT_EQ(std::string(m.hotkey_labels[9]), forty.substr(0, 31));
}

TEST(BindLabels, HotkeyDefaultsMatchTheHostDefaultText) {
  std::string all = ConfigDefaultIniText(false);
  std::string text = all.substr(all.find("[KeyMap]"));
  text = text.substr(0, text.find("\n["));
  for (int i = 0; i < kHotkeyCount; ++i) {
    std::string line = std::string("\n") + kHotkeyKey[i] + " = ";
    size_t at = text.find(line);
    if (!kHotkeyDef[i][0]) {
      EXPECT_EQ(at, std::string::npos) << kHotkeyKey[i];
      continue;
    }
    ASSERT_NE(at, std::string::npos) << kHotkeyKey[i];
    EXPECT_EQ(text.substr(at + line.size(), std::strlen(kHotkeyDef[i]) + 1), std::string(kHotkeyDef[i]) + "\n");
  }
  std::string menu = ConfigDefaultIniText(true);
  EXPECT_NE(menu.find("\nSaveStateMenu = F7\nRewind = F8\n"), std::string::npos);
  EXPECT_STREQ(launcher_hotkey_default(14, true), "F8");
  EXPECT_STREQ(launcher_hotkey_default(18, false), "");
}

TEST(BindLabels, SnesKeyAndPadLabels) {
  BindsRun run("[GamepadMap]\nControls = DpadUp, DpadDown\nControlsP2 = A, B, X, Y, , Guide, L3, r2, R3, Lb, Rb, Start, X\n");
  const LauncherModel& m = run.model();
  const char* p1_keys[12] = {"Up", "Down", "Left", "Right", "X", "Z", "S", "A", "C", "V", "Return", "Right Shift"};
  const char* p1_pad[12] = {"D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "B",     "A",
                            "Y",        "X",          "L1",         "R1",          "Start", "Back"};
  const char* p2_pad[12] = {"A", "B", "X", "Y", "L3", "R2", "R3", "L1", "R1", "Start", "Guide", "(unbound)"};
  for (int b = 0; b < 12; ++b) {
    EXPECT_STREQ(m.key_labels[0][b], p1_keys[b]) << b;
    EXPECT_STREQ(m.pad_labels[0][b], p1_pad[b]) << b;
    EXPECT_STREQ(m.pad_labels[1][b], p2_pad[b]) << b;
  }
}

TEST(BindEdits, KeyboardKeys) {
  BindsRun run;
  LauncherModel& m = run.model();
  std::string before = slurp(run.dir, "keybinds.ini");
  launcher_binds_set_button(&m, 3, 0, 44);
  launcher_binds_set_button(&m, 1, 12, 44);
  EXPECT_EQ(slurp(run.dir, "keybinds.ini"), before);
  testing::internal::CaptureStdout();
  launcher_binds_set_button(&m, 2, 10, 44);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(m.key_labels[1][10], "Space");
  std::string text = slurp(run.dir, "keybinds.ini");
  EXPECT_NE(text.find("[player2]\na       = X\nb       = Z\nx       = S\ny       = A\nl       = C\nr       = V\n"
                      "start   = Space\n"),
            std::string::npos);
  testing::internal::CaptureStdout();
  launcher_binds_set_button(&m, 1, 4, 300);  // a scancode SDL has no name for
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(m.key_labels[0][4], "(unbound)");
  EXPECT_NE(slurp(run.dir, "keybinds.ini").find("[player1]\na       = None\n"), std::string::npos);
  testing::internal::CaptureStdout();
  launcher_binds_reset_player(&m, 2);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(m.key_labels[1][10], "Return");
  EXPECT_NE(run.file().find("ControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n"),
            std::string::npos);
}

TEST(BindEdits, PadButtons) {
  BindsRun run("[GamepadMap]\nControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n");
  LauncherModel& m = run.model();
  launcher_binds_set_pad_button(&m, 2, 4, 1, 1, 0);  // SNES A <- pad B
  EXPECT_STREQ(m.pad_labels[1][4], "B");
  launcher_binds_set_pad_button(&m, 2, 5, 1, 1, 0);  // SNES B <- pad B
  EXPECT_NE(run.file().find("ControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, B, Y, X, Lb, Rb\n"),
            std::string::npos);
  std::string before = run.file();
  launcher_binds_set_pad_button(&m, 2, 8, 2, 4, -1);  // left trigger, minus side
  launcher_binds_set_pad_button(&m, 2, 8, 2, 0, 1);   // left stick
  launcher_binds_set_pad_button(&m, 2, 8, 1, 15, 0);  // no such button
  launcher_binds_set_pad_button(&m, 3, 8, 1, 0, 0);   // no player 3 map
  launcher_binds_set_pad_button(&m, 2, 12, 1, 0, 0);
  EXPECT_EQ(run.file(), before);
  launcher_binds_set_pad_button(&m, 2, 8, 2, 4, 1);
  EXPECT_STREQ(m.pad_labels[1][8], "L2");
  launcher_binds_set_pad_button(&m, 2, 11, 0, 0, 0);  // clear Select
  EXPECT_STREQ(m.pad_labels[1][11], "(unbound)");
  EXPECT_NE(run.file().find("ControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, , Start, B, B, Y, X, L2, Rb\n"),
            std::string::npos);
}

TEST(BindEdits, HotkeyTexts) {
  BindsRun run;
  LauncherModel& m = run.model();
  launcher_binds_set_hotkey(&m, 0, SDLK_RETURN, SDL_KMOD_LCTRL | SDL_KMOD_RALT);
  EXPECT_STREQ(m.hotkey_labels[0], "Ctrl+Alt+Return");
  launcher_binds_set_hotkey(&m, 1, SDLK_F5, SDL_KMOD_RSHIFT | SDL_KMOD_CAPS | SDL_KMOD_GUI);
  EXPECT_STREQ(m.hotkey_labels[1], "Shift+F5");
  launcher_binds_set_hotkey(&m, 2, 0, SDL_KMOD_LCTRL);
  EXPECT_STREQ(m.hotkey_labels[2], "(unbound)");
  EXPECT_EQ(run.file(), "[KeyMap]\nFullscreen = Ctrl+Alt+Return\nReset = Shift+F5\nPause = None\n");
  std::string before = run.file();
  launcher_binds_set_hotkey(&m, 18, SDLK_A, 0);
  EXPECT_EQ(run.file(), before);
  char text[64];
  launcher_binds_hotkey_text(0x40000000u | 0x1FF, 0, text, sizeof text);  // a keycode SDL has no name for
  EXPECT_STREQ(text, "");
}

// A key that already does something in play is not taken from it: the
// capture says what has the key and waits for another; Escape keeps the
// hotkey's own. A key config.ini frees, or a chord nothing answers to, is
// taken.
TEST(BindEdits, AHotkeyTakesNoKeyAnotherBindingHas) {
  const struct {
    const char* keymap;  // config.ini's [KeyMap] lines
    SDL_Scancode sc;
    SDL_Keymod mod;
    const char* note;  // null: taken
    const char* label;
  } rows[] = {
      {"", SDL_SCANCODE_F9, SDL_KMOD_NONE, "F9 is already bound to Load slot 9", nullptr},
      {"", SDL_SCANCODE_F9, SDL_KMOD_LSHIFT, "Shift+F9 is already bound to Save slot 9", nullptr},
      {"", SDL_SCANCODE_F, SDL_KMOD_NONE, "F is already bound to FPS readout", nullptr},
      {"", SDL_SCANCODE_RETURN, SDL_KMOD_RALT, "Alt+Return is already bound to Fullscreen", nullptr},
      {"", SDL_SCANCODE_PRINTSCREEN, SDL_KMOD_NONE, "PrintScreen is already bound to Screenshot", nullptr},
      {"", SDL_SCANCODE_X, SDL_KMOD_NONE, "X is already bound to player 1's A button", nullptr},
      {"Turbo = Ctrl+t\n", SDL_SCANCODE_T, SDL_KMOD_LCTRL, "Ctrl+T is already bound to Fast-forward", nullptr},
      {"Load = F1, F2, F3, F4, F5, F6, F7, F8, None, F10\n", SDL_SCANCODE_F9, SDL_KMOD_NONE, nullptr, "F9"},
      {"Turbo = Ctrl+t\n", SDL_SCANCODE_TAB, SDL_KMOD_NONE, nullptr, "Tab"},
      {"", SDL_SCANCODE_X, SDL_KMOD_LCTRL, nullptr, "Ctrl+X"},
      {"", SDL_SCANCODE_F12, SDL_KMOD_NONE, nullptr, "F12"},  // its own key
  };
  constexpr int kRewind = 14;
  auto press = [](LauncherModel& m, SDL_Scancode sc, SDL_Keymod mod) {
    bool close = false;
    launcher_capture_event(&m, test_key_down(sc, mod), &close);
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.keymap) + SDL_GetScancodeName(row.sc));
    const std::string text = std::string("[KeyMap]\n") + row.keymap;
    BindsRun run(text.c_str());
    LauncherModel& m = run.model();
    ASSERT_STREQ(m.hotkey_labels[kRewind], "F12");
    launcher_model_begin_hk_capture(&m, kRewind);
    press(m, row.sc, row.mod);
    if (!row.note) {
      EXPECT_FALSE(m.hotkey_capture_active);
      EXPECT_STREQ(m.hotkey_labels[kRewind], row.label);
      EXPECT_NE(run.file().find(std::string("Rewind = ") + row.label + "\n"), std::string::npos) << run.file();
      EXPECT_STREQ(m.hotkey_note, "");
      continue;
    }
    EXPECT_TRUE(m.hotkey_capture_active) << "waits for another key";
    EXPECT_STREQ(m.hotkey_note, row.note);
    EXPECT_STREQ(m.hotkey_labels[kRewind], "F12");
    EXPECT_EQ(run.file(), text) << "nothing written";
    press(m, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE);
    EXPECT_FALSE(m.hotkey_capture_active);
    EXPECT_STREQ(m.hotkey_note, "");
    EXPECT_STREQ(m.hotkey_labels[kRewind], "F12");
  }
}

TEST(PadMap, LabelsOfNames) {
  char out[32];
  const char* cases[][2] = {{"lb", "L1"}, {"R1", "R1"}, {"l2", "L2"}, {"R3", "R3"}, {"LX", "LX"}, {"back", "Back"},
                            {"DPADLEFT", "D-Pad Left"}, {"Paddle1", "Paddle1"}};
  for (const auto& c : cases) {
    snes_gamepad_label(c[0], out);
    EXPECT_STREQ(out, c[1]) << c[0];
  }
  // 32 bytes: the last character does not fit whole, so it goes whole.
  std::string utf8 = std::string(30, 'y') + "\xC3\xA9";
  snes_gamepad_label(utf8.c_str(), out);
  EXPECT_EQ(std::string(out), std::string(30, 'y'));
  std::string fits = std::string(29, 'y') + "\xC3\xA9";
  snes_gamepad_label(fits.c_str(), out);
  EXPECT_EQ(std::string(out), fits);
}

TEST(PadMap, ReadsPartialAndLongLines) {
  BindsRun run("[GamepadMap]\nControls = A, B, X # note\nControlsP2 = 1,2,3,4,5,6,7,8,9,10,11,12,13,14\n");
  SnesGamepadMap map;
  snes_gamepad_read_config_order(0, map);
  const char* want0[12] = {"A", "B", "X", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"};
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(map[i], want0[i]) << i;
  snes_gamepad_read_config_order(1, map);
  EXPECT_STREQ(map[11], "12");
}

TEST(PadProfiles, SaveApplyDeleteAndRename) {
  BindsRun run("[GamepadMap]\nControls = A, B, X, Y, Back, Start, B, A, Y, X, Lb, Rb\n");
  LauncherModel& m = run.model();
  const char* guid = "030000005e0400008e02000014010000";
  launcher_model_set_source(&m, 0, 2, 7, "Pad One", guid);
  m.settings.deadzone[0] = 30;
  launcher_binds_save_snes_gamepad(&m, 1);
  EXPECT_NE(run.file().find(std::string("[Controller.") + guid +
                            "]\nControls = A, B, X, Y, Back, Start, B, A, Y, X, Lb, Rb\nDeadzone = 30\nName = Pad One\n"),
            std::string::npos);
  EXPECT_EQ(launcher_binds_snes_profile_exists(&m, 1), 1);

  launcher_binds_rename_snes_gamepad(&m, 1, "Couch\npad");  // a line break is refused
  EXPECT_STREQ(m.pad_name[0], "Pad One");
  std::string euro;
  for (int i = 0; i < 22; ++i) euro += "\xE2\x82\xAC";  // 66 bytes of three-byte characters
  launcher_binds_rename_snes_gamepad(&m, 1, euro.c_str());
  EXPECT_EQ(std::string(m.pad_name[0]), euro.substr(0, 63));  // 21 whole characters
  launcher_binds_rename_snes_gamepad(&m, 1, "Couch pad");
  EXPECT_STREQ(m.pad_name[0], "Couch pad");
  EXPECT_NE(run.file().find("Name = Couch pad\nNameCustom = 1\n"), std::string::npos);

  // Applying copies the map into player 2's key and reads the dead zone.
  launcher_model_set_source(&m, 1, 2, 8, "Gamepad", guid);
  struct {
    const char* text;
    int want;
  } zones[] = {{"250", 100}, {"-5", 0}, {"abc", 0}, {nullptr, 10}};
  for (const auto& z : zones) {
    launcher_ini_kv_write(run.config.c_str(), (std::string("Controller.") + guid).c_str(), "Deadzone",
                          z.text ? z.text : "");
    launcher_binds_apply_snes_pad_profile(&m, 2);
    EXPECT_EQ(m.settings.deadzone[1], z.want) << (z.text ? z.text : "empty");
  }
  EXPECT_STREQ(m.pad_name[1], "Couch pad");
  EXPECT_NE(run.file().find("ControlsP2 = A, B, X, Y, Back, Start, B, A, Y, X, Lb, Rb\n"), std::string::npos);
  EXPECT_STREQ(m.pad_labels[1][0], "A");

  launcher_binds_delete_snes_gamepad(&m, 1);
  EXPECT_NE(run.file().find("Controls = \nDeadzone = \nName = \nNameCustom = 0\n"), std::string::npos);
  EXPECT_EQ(launcher_binds_snes_profile_exists(&m, 1), 0);
  std::string before = run.file();
  m.settings.deadzone[1] = 50;
  launcher_binds_apply_snes_pad_profile(&m, 2);
  EXPECT_EQ(run.file(), before);
  EXPECT_EQ(m.settings.deadzone[1], 10);
}

TEST(PadProfiles, HydrationPicksFreePads) {
  BindsRun run("[Controller.BBBB]\nName = Named B\n");
  LauncherModel& m = run.model();
  launcher_model_set_source(&m, 1, 2, 5, "Pad", "AAAA");
  m.settings.source[0] = 2;
  LauncherPadInfo two_same[2] = {pad(1, "P1", "AAAA"), pad(2, "P2", "AAAA")};
  launcher_binds_hydrate_snes_pad_names(&m, two_same, 2);
  EXPECT_STREQ(m.settings.pad_guid[0], "");
  LauncherPadInfo three[3] = {pad(1, "P1", "AAAA"), pad(2, "P2", "AAAA"), pad(3, "Third", "BBBB")};
  launcher_binds_hydrate_snes_pad_names(&m, three, 3);
  EXPECT_STREQ(m.settings.pad_guid[0], "BBBB");
  EXPECT_STREQ(m.pad_name[0], "Named B");  // the profile's name wins over the pad's
  EXPECT_EQ(m.settings.deadzone[0], 10);
  // Player 2's name comes from the polled pad with its GUID.
  EXPECT_STREQ(m.pad_name[1], "P1");
  EXPECT_EQ(m.pad_device_index[1], 1);
}

TEST(BindDispatch, SnesLeavesTheOtherConsolesAlone) {
  BindsRun run("[KeyMap]\nReset = F2\n");
  LauncherModel& m = run.model();
  ASSERT_STREQ(m.profile->id, "snes");
  std::string keys = slurp(run.dir, "keybinds.ini");
  launcher_model_set_source(&m, 0, 2, 3, "Pad", "0300aaaa0000bbbb");
  LauncherPadInfo one = pad(3, "Pad", "0300aaaa0000bbbb");
  launcher_binds_set_button_slot(&m, 1, 0, 1, 44);
  launcher_binds_set_field(&m, 1, 0, 0, 1, 44);
  launcher_binds_set_camera(&m, 0, 44);
  launcher_binds_reset_camera(&m);
  launcher_binds_save_n64_gamepad(&m, 1);
  launcher_binds_delete_n64_gamepad(&m, 1);
  launcher_binds_hydrate_psx_pad_names(&m);
  launcher_binds_sync_psx_pad_sources(&m, &one, 1);
  launcher_binds_prepare_psx_launch(&m, &one, 1);
  launcher_binds_save_psx_gamepad(&m, 1);
  launcher_binds_save_psx_keyboard(&m, 1);
  launcher_binds_delete_psx_gamepad(&m, 1);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(""), 0);
  EXPECT_FALSE(run.dir.read("input.ini").has_value());
  EXPECT_FALSE(run.dir.read("input.cfg").has_value());
  EXPECT_EQ(slurp(run.dir, "keybinds.ini"), keys);
  EXPECT_EQ(run.file(), "[KeyMap]\nReset = F2\n");
  EXPECT_STREQ(m.pad_name[0], "Pad");
  EXPECT_EQ(m.settings.source[0], 2);
  char out[32];
  genesis_pad_label(0, 0, 0, out);
  EXPECT_STREQ(out, "(unbound)");
  genesis_pad_label(2, SDL_GAMEPAD_AXIS_LEFTY, -1, out);
  EXPECT_STREQ(out, "lefty-");
}

TEST(BindLabels, ALocalFileOverridesAHotkeyAndSaysSo) {
  BindsRun run("[KeyMap]\nReset = F2\n");
  std::string local = run.dir.write("config.local.ini", "[KeyMap]\nReset = F3\n");
  launcher_config_set_reader(ConfigWalkFile, local.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  launcher_binds_load(&run.model(), run.config.c_str(), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(run.model().hotkey_labels[1], "F3");
  EXPECT_NE(err.find("[vui] [KeyMap] Reset: " + local + ":2 sets this, over config.ini"), std::string::npos) << err;
  launcher_binds_set_hotkey(&run.model(), 1, SDLK_F4, 0);
  EXPECT_EQ(run.file(), "[KeyMap]\nReset = F4\n");
  EXPECT_EQ(slurp(run.dir, "config.local.ini"), "[KeyMap]\nReset = F3\n");
}
