#include <gtest/gtest.h>

#include <string>

#include "host/config/host_commands.h"
#include "host/config/qvr_config.h"
#include "host/base/sdl_compat.h"
#include "host_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::string read_config(const TempDir& dir, const std::string& text) {
  g_config = HostConfig{};
  write_text(dir / "config.ini", text);
  CaptureStderr();
  ParseConfigFile((dir / "config.ini").c_str());
  return GetCapturedStderr();
}

int slot(int pad, int button) { return pad * kPadButtonCount + button; }
uint32_t bit(int button) { return 1u << button; }

}  // namespace

TEST(KeyMap, DefaultsAndOverrides) {
  TempDir dir;
  struct Lookup {
    SDL_Keycode key;
    SDL_Keymod mods;
    int cmd;
  };
  struct Case {
    const char* label;
    const char* keymap;  // [KeyMap] body
    const char* err;
    std::vector<Lookup> lookups;
  };
  const Case cases[] = {
      {"no section: every default",
       "",
       "",
       {{SDLK_TAB, 0, kCmdTurbo},
        {SDLK_RETURN, SDL_KMOD_LALT, kCmdFullscreen},
        {SDLK_RETURN, 0, kCmdControls + kCtlStart},
        {SDLK_R, SDL_KMOD_RCTRL, kCmdReset},
        {SDLK_R, 0, kCmdToggleRenderer},
        {SDLK_P, SDL_KMOD_LSHIFT, kCmdPause},
        {SDLK_P, 0, kCmdPauseDimmed},
        {SDLK_F1, 0, kCmdLoad},
        {SDLK_F10, SDL_KMOD_SHIFT, kCmdSave + 9},
        {SDLK_F11, 0, kCmdSaveStateMenu},
        {SDLK_W, SDL_KMOD_ALT, kCmdToggleWidescreen},
        {SDLK_W, 0, 0},
        {SDLK_F1, SDL_KMOD_CTRL, 0},
        {SDLK_UP, SDL_KMOD_CTRL, 0}}},
      {"None leaves Turbo unbound", "Turbo = None\n", "", {{SDLK_TAB, 0, 0}}},
      {"positions and gaps", "Load = F1, ,F3\n", "", {{SDLK_F1, 0, kCmdLoad}, {SDLK_F2, 0, 0}, {SDLK_F3, 0, kCmdLoad + 2}}},
      {"one command, several keys; Null", "Pause = p, Shift+p\nNull = Tab\n", "",
       {{SDLK_P, 0, kCmdPause}, {SDLK_P, SDL_KMOD_SHIFT, kCmdPause}, {SDLK_TAB, 0, 0}}},
      {"menu beats slot, either order", "SaveStateMenu = F1\nLoad = F1, F2\nRewind = Shift+F2\nSave = Shift+F2\n", "",
       {{SDLK_F1, 0, kCmdSaveStateMenu}, {SDLK_F2, 0, kCmdLoad + 1}, {SDLK_F2, SDL_KMOD_SHIFT, kCmdRewind}}},
      {"plain duplicate reported", "Turbo = Tab\nReset = Tab, ctrl+alt+shift+Home\n", ":3: Duplicate key: 'Tab'\n",
       {{SDLK_TAB, 0, kCmdTurbo}, {SDLK_HOME, SDL_KMOD_LCTRL | SDL_KMOD_RALT | SDL_KMOD_LSHIFT, kCmdReset}}},
      {"unknown key", "Turbo = Shift+Bogus, Tab\n", ":2: Unknown key: 'Bogus'\n", {{SDLK_TAB, 0, kCmdTurbo}}},
      {"shift keys alone", "Turbo = Shift+Right Shift\n", "",
       {{SDLK_RSHIFT, SDL_KMOD_RSHIFT, kCmdControls + kCtlSelect}, {SDLK_RSHIFT, 0, kCmdControls + kCtlSelect}}},
      {"migration", "VolumeUp = Shift+=\nVolumeDown = Shift+-\n", "",
       {{SDLK_KP_PLUS, 0, kCmdVolumeUp}, {SDLK_KP_MINUS, 0, kCmdVolumeDown}, {SDLK_EQUALS, SDL_KMOD_SHIFT, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A skipped key is said with the file and the line.
    EXPECT_EQ(read_config(dir, std::string("[KeyMap]\n") + c.keymap),
              c.err[0] ? dir / "config.ini" + c.err : "");
    for (const Lookup& l : c.lookups) EXPECT_EQ(FindCmdForSdlKey(l.key, l.mods), l.cmd) << SDL_GetKeyName(l.key);
  }
  // A command's key as a message names it: the first bound, as written.
  const struct {
    const char* keymap;
    int cmd;
    const char* text;
  } named[] = {{"", kCmdPause, "Shift+P"},        {"", kCmdReset, "Ctrl+R"},
               {"", kCmdFullscreen, "Alt+Return"}, {"Pause = j, F9\n", kCmdPause, "J"},
               {"Pause = None\n", kCmdPause, ""}};
  for (const auto& n : named) {
    SCOPED_TRACE(n.keymap);
    read_config(dir, std::string("[KeyMap]\n") + n.keymap);
    char text[32] = "x";
    EXPECT_EQ(HostCommandKeyText(n.cmd, text, sizeof text), n.text[0] != 0);
    EXPECT_STREQ(text, n.text);
  }
  read_config(dir, "[KeyMap]\nVolumeUp = Shift+=\n");
  EXPECT_TRUE(ConfigKeyMapMigrated());
  // Keycodes beyond the packed form have no command.
  EXPECT_EQ(FindCmdForSdlKey(0x20000001u, 0), 0);
}

TEST(GamepadMap, ChordsDefaultsAndPads) {
  TempDir dir;
  std::string err = read_config(dir,
                                "[GamepadMap]\nReset = Back+Start\nTurbo = L1 +R1 +Start \nScreenshot = Back+ Start\n"
                                "ControlsP2 = DpadUp\nFullscreen = Guide, Start\n");
  EXPECT_EQ(err, "Unknown gamepad button: 'Back+ Start'\n");
  const int start = slot(0, kPadStart);
  EXPECT_EQ(FindCmdForGamepadButton(start, bit(kPadStart)), kCmdControls + kCtlStart);
  EXPECT_EQ(FindCmdForGamepadButton(start, bit(kPadBack) | bit(kPadStart)), kCmdReset);
  // More held modifiers win over fewer.
  EXPECT_EQ(FindCmdForGamepadButton(start, bit(kPadBack) | bit(kPadL1) | bit(kPadR1) | bit(kPadStart)), kCmdTurbo);
  EXPECT_EQ(FindCmdForGamepadButton(slot(0, kPadGuide), 0), kCmdFullscreen);  // one item for a single command
  EXPECT_EQ(FindCmdForGamepadButton(slot(0, kPadB), 0), kCmdControls + kCtlA);
  EXPECT_EQ(FindCmdForGamepadButton(slot(0, kPadL1), 0), kCmdControls + kCtlL);
  // Pad 2's controls were given: only what the line named.
  EXPECT_EQ(FindCmdForGamepadButton(slot(1, kPadDpadUp), 0), kCmdControlsP2 + kCtlUp);
  EXPECT_EQ(FindCmdForGamepadButton(slot(1, kPadStart), 0), 0);
  // Pads at or above the seat count get no defaults.
  EXPECT_EQ(FindCmdForGamepadButton(slot(2, kPadStart), 0), 0);
  EXPECT_EQ(FindCmdForGamepadButton(8 * kPadButtonCount, 0), 0);
  EXPECT_EQ(FindCmdForGamepadButton(-1, 0), 0);

  ConfigSetPadSeats(3);
  read_config(dir, "");
  EXPECT_EQ(FindCmdForGamepadButton(slot(2, kPadStart), 0), kCmdControlsP3 + kCtlStart);
  ConfigSetPadSeats(1);
  EXPECT_EQ(ConfigPadSeats(), 2);
  ConfigSetPadSeats(2);
}

TEST(CommandMaps, ReloadRebuildsOneMap) {
  TempDir dir;
  CwdGuard guard;
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  read_config(dir, "[KeyMap]\nTurbo = F5\n[GamepadMap]\nReset = Back+Start\n");
  write_text(dir / "config.ini",
             "[KeyMap]\nTurbo = F6\nReset = Bogus\n[GamepadMap]\nEnableGamepad1 = false\nEnableGamepad3 = true\n"
             "GamepadDeadzone = 9\nPause = Back+Start\n");
  write_text(dir / "config.local.ini", "[keymap]\nPauseDimmed = F7\n");
  CaptureStderr();
  ConfigReloadKeyMap(nullptr);
  ConfigReloadGamepadMap(nullptr);
  EXPECT_EQ(GetCapturedStderr(), "");  // nothing is reported
  EXPECT_EQ(FindCmdForSdlKey(SDLK_F6, 0), kCmdTurbo);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_F5, 0), kCmdLoad + 4);  // back to its default
  EXPECT_EQ(FindCmdForSdlKey(SDLK_F7, 0), kCmdPauseDimmed);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_TAB, 0), 0);  // Turbo was named: no default
  EXPECT_EQ(FindCmdForSdlKey(SDLK_R, SDL_KMOD_CTRL), 0);  // named, with nothing valid
  EXPECT_EQ(FindCmdForGamepadButton(slot(0, kPadStart), bit(kPadBack) | bit(kPadStart)), kCmdPause);
  EXPECT_TRUE(g_config.enable_gamepad[0]);  // EnableGamepad1 is not re-read
  EXPECT_TRUE(g_config.enable_gamepad[2]);
  EXPECT_EQ(g_config.gamepad_deadzone, 3277);
}

TEST(CommandMaps, StateMenuDefaults) {
  TempDir dir;
  // The switch is for the whole run: try it in a child.
  int status = run_child(dir, [&] {
    ConfigUseStateMenuDefaults();
    read_config(dir, "[KeyMap]\nLoad = F1,F2,F3,F4,F5,F6,F7,F8\n");
    bool ok = FindCmdForSdlKey(SDLK_F11, 0) == kCmdLoad + 6 && FindCmdForSdlKey(SDLK_F12, 0) == kCmdLoad + 7 &&
              FindCmdForSdlKey(SDLK_F7, 0) == kCmdSaveStateMenu && FindCmdForSdlKey(SDLK_F8, 0) == kCmdRewind &&
              !ConfigKeyMapMigrated();
    ConfigUseInGameLauncherDefaults();
    read_config(dir, "");
    ok = ok && FindCmdForSdlKey(SDLK_L, SDL_KMOD_CTRL) == kCmdOpenLauncher && FindCmdForSdlKey(SDLK_F11, 0) == kCmdLoad + 6;
    _exit(ok ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The KEYMAP_DUMP switch's lines: the probed key (with its modifier) that
// reaches each hotkey.
TEST(KeyMap, DumpShowsTheProbedKeyOfEachHotkey) {
  TempDir dir;
  read_config(dir,
              "[KeyMap]\nVolumeUp = Keypad +\nVolumeDown = Ctrl+L\nSaveStateMenu = F7\nRewind = Ctrl+F8\n"
              "Screenshot = Shift+=\nDisplayPerf = F\nPause = Shift+P\nReset = Ctrl+R\nOpenLauncher = F9\n");
  CaptureStderr();
  HostKeymapDump();
  EXPECT_EQ(GetCapturedStderr(),
            "[keymap] VolumeUp = Keypad +\n[keymap] VolumeDown = Ctrl+L\n[keymap] SaveStateMenu = F7\n"
            "[keymap] Rewind = Ctrl+F8\n[keymap] Screenshot = Shift+=\n[keymap] DisplayPerf = F\n"
            "[keymap] Pause = Shift+P\n[keymap] Reset = Ctrl+R\n"
            "[keymap] OpenLauncher = (unbound among the probed keys)\n");
  g_config = HostConfig{};
}
