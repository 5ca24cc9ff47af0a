#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/host_commands.h"
#include "host/qvr_config.h"
#include "host/sdl_compat.h"
#include "host_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads text as config.ini from a fresh record; returns stderr.
std::string parse_text(const TempDir& dir, const std::string& text) {
  g_config = HostConfig{};
  g_config.integer_scale = true;
  write_text(dir / "config.ini", text);
  CaptureStderr();
  ParseConfigFile((dir / "config.ini").c_str());
  return GetCapturedStderr();
}

std::string golden(const char* name) { return read_text(std::string(KAVOSET_TEST_DATA_DIR) + "/golden/" + name); }

}  // namespace

TEST(ConfigReader, Lines) {
  struct Case {
    const char* label;
    const char* text;
    const char* err;  // expected on stderr, "" for nothing
    std::function<void()> check;
  };
  const Case cases[] = {
      {"defaults", "", "",
       [] {
         EXPECT_TRUE(g_config.enable_audio);
         EXPECT_EQ(g_config.audio_freq, 32040);
         EXPECT_EQ(g_config.audio_samples, 512);
         EXPECT_EQ(g_config.vsync, 1);
         EXPECT_EQ(g_config.volume, 100);
         EXPECT_EQ(g_config.coverage_capture, -1);
         EXPECT_EQ(g_config.gamepad_deadzone, 3277);
         EXPECT_TRUE(g_config.enable_gamepad[1]);
         EXPECT_FALSE(g_config.enable_gamepad[2]);
         EXPECT_EQ(g_config.source_player[0], 1);
         EXPECT_EQ(g_config.source_player[1], 0);
         EXPECT_TRUE(g_config.integer_scale);  // kept from before the read
         EXPECT_FALSE(ConfigHasPlayerSource(0));
       }},
      {"graphics values",
       "[Graphics]\nWindowSize = 1280x720\nVSync = adaptive\nDisplayAspect = squarepixels\nOutputMethod = OpenGL\n"
       "Shader = shaders/crt.glslp\nFullscreen = 258\n[Sound]\nVolume = 150\nAudioFreq = 70000\n[General]\nAutosave = 5\n",
       "",
       [] {
         EXPECT_EQ(g_config.window_width, 1280);
         EXPECT_EQ(g_config.window_height, 720);
         EXPECT_EQ(g_config.vsync, 2);
         EXPECT_EQ(g_config.display_aspect, 1);
         EXPECT_EQ(g_config.output_method, 2);
         EXPECT_STREQ(g_config.shader, "shaders/crt.glslp");
         EXPECT_EQ(g_config.fullscreen, 2);  // kept in 8 bits
         EXPECT_EQ(g_config.volume, 100);
         EXPECT_EQ(g_config.audio_freq, (uint16_t)70000);
         EXPECT_TRUE(g_config.autosave);
       }},
      {"clamps and refusals", "[Sound]\nVolume = -5\n[Controller]\nSourceP1 = 3\nSourceP2 = 2\nAnything = x\n",
       "config.ini:4: Can't parse 'SourceP1'\n",
       [] {
         EXPECT_EQ(g_config.volume, 0);
         EXPECT_EQ(g_config.source_player[0], 1);
         EXPECT_EQ(g_config.source_player[1], 2);
         EXPECT_TRUE(ConfigHasPlayerSource(1));
         EXPECT_FALSE(ConfigHasPlayerSource(0));
         EXPECT_FALSE(ConfigHasPlayerSource(8));
       }},
      {"window size alone", "[Graphics]\nWindowSize = 1280\n", "config.ini:2: Can't parse 'WindowSize'\n",
       [] {
         EXPECT_EQ(g_config.window_width, 1280);
         EXPECT_EQ(g_config.window_height, 0);
       }},
      {"line forms", "Volume = 5\n[Bogus]\nVolume = 6\nnot a pair\n[sound]\nVolume 7\n  volume=8 # comment; not this\n",
       "config.ini:1: Expecting [section]\nconfig.ini:2: Invalid .ini section [Bogus]\nconfig.ini:6: Expecting "
       "'key=value'\n",
       [] { EXPECT_EQ(g_config.volume, 8); }},
      {"hash ends a value", "[Netplay]\nPlayerName = Bob # the host\n", "",
       [] { EXPECT_STREQ(g_config.player_name, "Bob"); }},
      {"booleans", "[Graphics]\nvsync = OFF\nNewRenderer = yes\nWidescreen = maybe\n[Diagnostics]\nCoverageCapture = on\n",
       "config.ini:4: Can't parse 'Widescreen'\n",
       [] {
         EXPECT_EQ(g_config.vsync, 0);
         EXPECT_TRUE(g_config.new_renderer);
         EXPECT_FALSE(g_config.widescreen);
         EXPECT_EQ(g_config.coverage_capture, 1);
       }},
      {"video section and profiles",
       "[Emulation]\nVsync = 0\nLinearFilter = on\nRunAhead = 2\nWhatever = 1\n[Controller.Pad 1]\nX = y\n[Features]\nA = 1\n",
       "config.ini:9: Can't parse 'A'\n",
       [] {
         EXPECT_EQ(g_config.vsync, 0);
         EXPECT_TRUE(g_config.linear_filtering);
         EXPECT_EQ(g_config.run_ahead, 2);
       }},
      {"gamepad section", "[GamepadMap]\nEnableGamepad3 = yes\nEnableGamepad9 = yes\nGamepadDeadzone = 10000\n",
       "config.ini:3: Can't parse 'EnableGamepad9'\n",
       [] {
         EXPECT_TRUE(g_config.enable_gamepad[2]);
         EXPECT_EQ(g_config.gamepad_deadzone, 3277);
         EXPECT_TRUE(ConfigDeadzoneMigrated());
       }},
      {"keymap keys", "[KeyMap]\nTurbo = F5\nNoSuchCommand = F6\n", "config.ini:3: Can't parse 'NoSuchCommand'\n",
       [] { EXPECT_EQ(FindCmdForSdlKey(SDLK_F5, 0), kCmdTurbo); }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string err = parse_text(dir, c.text);
    // Messages name the file as given; compare from the file name on.
    std::string want = c.err;
    std::string got;
    for (size_t pos = 0; (pos = err.find(dir.path + "/", pos)) != std::string::npos;) err.erase(pos, dir.path.size() + 1);
    got = err;
    EXPECT_EQ(got, want);
    c.check();
  }
}

TEST(ConfigReader, IncludesNestAtMostElevenLevels) {
  TempDir dir;
  // inc1 .. inc12, each including the next and setting Depth to its level.
  for (int k = 1; k <= 12; ++k)
    write_text(dir / ("inc" + std::to_string(k) + ".ini"),
               "[Rewind]\nDepth = " + std::to_string(k) + "\n!include inc" + std::to_string(k + 1) + ".ini\n");
  write_text(dir / "abs.ini", "[Sound]\nVolume = 33\n");
  write_text(dir / "with space.ini", "Volume = 3\n[Graphics]\nFullscreen = 1\n");
  std::string err = parse_text(dir, "[Sound]\n!include inc1.ini\n!include " + (dir / "abs.ini") +
                                         "\n!include \"with space.ini\"\nAudioChannels = 1\n");
  EXPECT_EQ(g_config.rewind_depth, 11);
  EXPECT_EQ(g_config.volume, 33);
  EXPECT_EQ(g_config.fullscreen, 1);
  EXPECT_EQ(g_config.audio_channels, 1);  // back in the including file's [Sound]
  EXPECT_TRUE(has(err, "Warning: Unable to read " + (dir / "inc12.ini") + "\n")) << err;
  EXPECT_FALSE(has(err, "inc13"));
  EXPECT_TRUE(has(err, "with space.ini:1: Expecting [section]\n"));
  parse_text(dir, "[Sound]\n!include missing.ini\n");
  CaptureStderr();
  ParseConfigFile((dir / "config.ini").c_str());
  EXPECT_EQ(GetCapturedStderr(), "Warning: Unable to read " + (dir / "missing.ini") + "\n");
  // Cycles are cut at once instead of being read to the depth limit.
  write_text(dir / "a.ini", "[Sound]\nVolume = 21\n!include b.ini\n!include a.ini\n!include a.ini\n");
  write_text(dir / "b.ini", "!include a.ini\n!include config.ini\n[Rewind]\nDepth = 4\n");
  err = parse_text(dir, "!include a.ini\n!include config.ini\n");
  EXPECT_EQ(g_config.volume, 21);
  EXPECT_EQ(g_config.rewind_depth, 4);
  EXPECT_TRUE(has(err, "Warning: Unable to read " + (dir / "a.ini") + " (it includes itself)\n"));
  EXPECT_TRUE(has(err, "Warning: Unable to read " + (dir / "config.ini") + " (it includes itself)\n"));
  // A folder named by an include is unreadable, not fatal.
  EXPECT_TRUE(has(parse_text(dir, "[Sound]\n!include " + dir.path + "\n"), "Warning: Unable to read " + dir.path));
}

TEST(ConfigReader, LocalFileOnTopAndMissingFile) {
  TempDir dir;
  parse_text(dir, "[Graphics]\nFullscreen = 0\nWindowScale = 4\n[Sound]\nVolume = 40\n[KeyMap]\nTurbo = F5\n");
  write_text(dir / "config.local.ini", "[Graphics]\nFullscreen = 2\n");
  EXPECT_TRUE(ParseConfigFileOnTop((dir / "config.local.ini").c_str()));
  EXPECT_EQ(g_config.fullscreen, 2);
  EXPECT_EQ(g_config.window_scale, 4);
  EXPECT_EQ(g_config.volume, 40);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_F5, 0), kCmdTurbo);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_TAB, 0), 0);

  g_config = HostConfig{};
  CaptureStderr();
  ParseConfigFile((dir / "nope.ini").c_str());
  EXPECT_EQ(GetCapturedStderr(), "Warning: Unable to read config file " + (dir / "nope.ini") + "\n");
  EXPECT_EQ(g_config.volume, 100);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_TAB, 0), kCmdTurbo);  // default bindings still added
}

TEST(ConfigReader, DefaultTextsReadCleanly) {
  TempDir dir;
  EXPECT_EQ(parse_text(dir, ConfigDefaultIniText(false)), "");
  EXPECT_EQ(g_config.audio_freq, 32000);
  EXPECT_EQ(g_config.window_scale, 3);
  EXPECT_TRUE(g_config.no_sprite_limits);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_UP, SDL_KMOD_LCTRL), kCmdWindowBigger);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_F10, 0), kCmdLoad + 9);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_F10, SDL_KMOD_RSHIFT), kCmdSave + 9);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_KP_PLUS, 0), kCmdVolumeUp);
  EXPECT_EQ(FindCmdForGamepadButton(kPadDpadUp, 0), kCmdControls + kCtlUp);
  std::string plain = ConfigDefaultIniText(false), menu = ConfigDefaultIniText(true);
  EXPECT_TRUE(has(menu, "SaveStateMenu = F7\nRewind = F8\nLoad = F1,F2,F3,F4,F5,F6,F11,F12,F9,F10\n"));
  EXPECT_EQ(plain.substr(0, plain.find("SaveStateMenu")), menu.substr(0, menu.find("SaveStateMenu")));
  EXPECT_EQ(plain.substr(plain.find("Save = ")), menu.substr(menu.find("Save = ")));
}

TEST(ConfigWriter, GoldenFiles) {
  TempDir dir;
  struct {
    const char* label;
    const char* input;  // null: no file
    const char* golden;
  } cases[] = {
      {"missing file", nullptr, "write_missing.ini"},
      {"rows in place", "[Graphics]\r\n# VSync = 1\r\nVSync = 0\r\nFoo = bar\r\n  #  fullscreen=1\r\n[Sound]\r\n"
                        "Msu1Enabled = 1\r\n# Msu1Dir = x\r\nVolume = 10\r\n[Custom]\r\nkeep me\r\n; and me",
       "write_in_place.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parse_text(dir, "");
    g_config.window_scale = 0;  // written as 3
    g_config.vsync = 2;
    g_config.volume = 55;
    g_config.output_method = 2;
    g_config.display_aspect = 9;  // out of range: "4:3"
    std::string path = dir / "out.ini";
    std::remove(path.c_str());
    if (c.input) write_text(path, c.input);
    WriteConfigFile(path.c_str());
    EXPECT_EQ(read_text(path), golden(c.golden));
  }
}

TEST(ConfigWriter, MigrationsRewriteAtStartUp) {
  TempDir dir;
  parse_text(dir, "[KeyMap]\nVolumeUp = Shift+=\n[GamepadMap]\nGamepadDeadzone = 10000\n");
  EXPECT_TRUE(ConfigKeyMapMigrated());
  EXPECT_TRUE(ConfigDeadzoneMigrated());
  EXPECT_EQ(FindCmdForSdlKey(SDLK_KP_PLUS, 0), kCmdVolumeUp);
  EXPECT_EQ(FindCmdForSdlKey(SDLK_EQUALS, SDL_KMOD_LSHIFT), 0);
  WriteConfigFile((dir / "config.ini").c_str());
  std::string out = read_text(dir / "config.ini");
  EXPECT_TRUE(has(out, "[KeyMap]\nVolumeUp = Keypad +\nVolumeDown = Keypad -\n[GamepadMap]\n")) << out;
  EXPECT_TRUE(has(out, "GamepadDeadzone = 3277\n"));
  // Read back: no migration any more.
  parse_text(dir, out);
  EXPECT_FALSE(ConfigKeyMapMigrated());
  EXPECT_FALSE(ConfigDeadzoneMigrated());

  CaptureStderr();
  WriteConfigFile((dir / "no/such/dir/config.ini").c_str());
  EXPECT_TRUE(has(GetCapturedStderr(), "Warning: unable to write config file"));
}
