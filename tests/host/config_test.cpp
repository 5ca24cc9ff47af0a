#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/base/sdl_compat.h"
#include "host/config/host_commands.h"
#include "host/config/qvr_config.h"
#include "host_test_util.h"
#include "services/overlay/osd.h"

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
       "[Graphics]\nWindowSize = 1280x720\nVSync = adaptive\nDisplayAspect = squarepixels\nOutputMethod = "
       "OpenGL\n"
       "Shader = shaders/crt.glslp\nFullscreen = 2\n[Sound]\nVolume = 150\nAudioFreq = "
       "44100\n[General]\nAutosave = 5\n",
       "config.ini:9: Volume = 150 is outside 0..100; the game uses 100\n",
       [] {
         EXPECT_EQ(g_config.window_width, 1280);
         EXPECT_EQ(g_config.window_height, 720);
         EXPECT_EQ(g_config.vsync, 2);
         EXPECT_EQ(g_config.display_aspect, 1);
         EXPECT_EQ(g_config.output_method, 2);
         EXPECT_STREQ(g_config.shader, "shaders/crt.glslp");
         EXPECT_EQ(g_config.fullscreen, 2);
         EXPECT_EQ(g_config.volume, 100);
         EXPECT_EQ(g_config.audio_freq, 44100);
         EXPECT_TRUE(g_config.autosave);
       }},
      {"held and refused", "[Sound]\nVolume = -5\n[Controller]\nSourceP1 = x\nSourceP2 = 3\nAnything = x\n",
       "config.ini:2: Volume = -5 is outside 0..100; the game uses 0\n"
       "config.ini:4: the game cannot read 'SourceP1 = x': x is not a whole number; it ignores the line\n"
       "config.ini:5: SourceP2 = 3 is outside 0..2; the game uses 2\n"
       "config.ini:6: neither the game nor the launcher reads Anything in [Controller]; the line changes "
       "nothing\n",
       [] {
         EXPECT_EQ(g_config.volume, 0);
         EXPECT_EQ(g_config.source_player[0], 1);
         EXPECT_EQ(g_config.source_player[1], 2);
         EXPECT_TRUE(ConfigHasPlayerSource(1));
         EXPECT_FALSE(ConfigHasPlayerSource(0));
         EXPECT_FALSE(ConfigHasPlayerSource(8));
       }},
      // A width alone is no window size: the line is ignored whole (the
      // window keeps its WindowScale size), and says so.
      {"window size alone", "[Graphics]\nWindowSize = 1280\n",
       "config.ini:2: the game cannot read 'WindowSize = 1280': 1280 names a width but no height "
       "(WidthxHeight); it "
       "ignores the line\n",
       [] {
         EXPECT_EQ(g_config.window_width, 0);
         EXPECT_EQ(g_config.window_height, 0);
       }},
      {"line forms",
       "Volume = 5\n[Bogus]\nVolume = 6\nnot a pair\n[sound]\nVolume 7\n  volume=8 # comment; not this\n",
       "config.ini:1: 'Volume = 5' stands before any [section]; the game ignores it\n"
       "config.ini:2: the game knows no section [Bogus]: it and the launcher ignore the settings under it\n"
       "config.ini:6: 'Volume 7' is not a 'key = value' line; the game ignores it\n",
       [] { EXPECT_EQ(g_config.volume, 8); }},
      {"hash ends a value", "[Netplay]\nPlayerName = Bob # the host\n", "",
       [] { EXPECT_STREQ(g_config.player_name, "Bob"); }},
      {"booleans",
       "[Graphics]\nvsync = OFF\nNewRenderer = yes\nWidescreen = maybe\n[Diagnostics]\nCoverageCapture = "
       "on\n",
       "config.ini:4: the game cannot read 'Widescreen = maybe'; it ignores the line\n",
       [] {
         EXPECT_EQ(g_config.vsync, 0);
         EXPECT_TRUE(g_config.new_renderer);
         EXPECT_FALSE(g_config.widescreen);
         EXPECT_EQ(g_config.coverage_capture, 1);
       }},
      // Sections that take any key: one that neither the game nor the
      // launcher reads is no error, but is said (the launcher's own keys
      // and the per-controller profiles are not).
      {"video section and profiles",
       "[Emulation]\nVsync = 0\nLinearFilter = on\nRunAhead = 2\nWhatever = 1\n[Controller.Pad 1]\nX = "
       "y\n[Features]\nA = 1\n"
       "[Rewind]\nDept = 100\n[Controller]\nSourcP1 = 1\nGuidP1 = 0300\n[Video]\nFrameBlend = 1\n",
       "config.ini:5: neither the game nor the launcher reads Whatever in [Emulation]; the line changes "
       "nothing\n"
       "config.ini:9: the game cannot read 'A = 1'; it ignores the line\n"
       "config.ini:11: neither the game nor the launcher reads Dept in [Rewind]; the line changes nothing\n"
       "config.ini:13: neither the game nor the launcher reads SourcP1 in [Controller]; the line changes "
       "nothing\n",
       [] {
         EXPECT_EQ(g_config.vsync, 0);
         EXPECT_TRUE(g_config.linear_filtering);
         EXPECT_EQ(g_config.run_ahead, 2);
         EXPECT_EQ(g_config.rewind_depth, 60);
         EXPECT_TRUE(g_config.frame_blend);
       }},
      // A ';' ends a number, a switch or a word, as the launcher reads them;
      // a text keeps it.
      {"semicolon comments",
       "[Sound]\nVolume = -5 ; quiet\n[Graphics]\nVSync = 0 ; off\nWindowScale = 4;big\nShader = a;b.glslp\n"
       "Renderer = soft;ware\n[Rewind]\nDepth = 2junk ; no\n",
       "config.ini:2: Volume = -5 is outside 0..100; the game uses 0\n"
       "config.ini:9: the game cannot read 'Depth = 2junk ; no': 2junk is not a whole number; it ignores the "
       "line\n",
       [] {
         EXPECT_EQ(g_config.volume, 0);
         EXPECT_EQ(g_config.vsync, 0);
         EXPECT_EQ(g_config.window_scale, 4);
         EXPECT_STREQ(g_config.shader, "a;b.glslp");
         EXPECT_STREQ(g_config.renderer, "soft;ware");
         EXPECT_EQ(g_config.rewind_depth, 60);
       }},
      {"gamepad section",
       "[GamepadMap]\nEnableGamepad3 = yes\nEnableGamepad9 = yes\nGamepadDeadzone = 10000\n",
       "config.ini:3: the game cannot read 'EnableGamepad9 = yes'; it ignores the line\n",
       [] {
         EXPECT_TRUE(g_config.enable_gamepad[2]);
         EXPECT_EQ(g_config.gamepad_deadzone, 3277);
         EXPECT_TRUE(ConfigDeadzoneMigrated());
       }},
      {"keymap keys", "[KeyMap]\nTurbo = F5\nNoSuchCommand = F6\n",
       "config.ini:3: the game cannot read 'NoSuchCommand = F6'; it ignores the line\n",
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

// Every numeric setting: good, edge and absurd values. A whole number
// outside its range is held to the nearer end and said with the file and
// line; anything else is refused by name and leaves the default in force.
TEST(ConfigReader, NumericSettingsAreRangeChecked) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    const char* refusal;  // the reason after "the game cannot read 'key = value': ", null when accepted
    std::function<long long()> field;
    long long want;
    const char* said = nullptr;  // what is said of a value held to its range
  };
  auto width = [] { return (long long)g_config.window_width; };
  auto height = [] { return (long long)g_config.window_height; };
  auto scale = [] { return (long long)g_config.window_scale; };
  auto fullscreen = [] { return (long long)g_config.fullscreen; };
  auto volume = [] { return (long long)g_config.volume; };
  auto freq = [] { return (long long)g_config.audio_freq; };
  auto samples = [] { return (long long)g_config.audio_samples; };
  auto channels = [] { return (long long)g_config.audio_channels; };
  auto run_ahead = [] { return (long long)g_config.run_ahead; };
  auto autosave = [] { return (long long)g_config.autosave; };
  auto deadzone = [] { return (long long)g_config.gamepad_deadzone; };
  auto depth = [] { return (long long)g_config.rewind_depth; };
  auto interval = [] { return (long long)g_config.rewind_interval; };
  auto source1 = [] { return (long long)g_config.source_player[0]; };
  auto output = [] { return (long long)g_config.output_method; };
  const Case cases[] = {
      {"Graphics", "WindowSize", "1920x1080", nullptr, width, 1920},
      {"Graphics", "WindowSize", "16384x16384", nullptr, height, 16384},
      {"Graphics", "WindowSize", "2000000000x2000000000", nullptr, width, 16384,
       "WindowSize = 2000000000x2000000000 is outside 0..16384; the game uses 16384x16384"},
      {"Graphics", "WindowSize", "640x99999999999999999999", nullptr, height, 16384,
       "WindowSize = 640x99999999999999999999 is outside 0..16384; the game uses 640x16384"},
      {"Graphics", "WindowSize", "-5x100", nullptr, width, 0,
       "WindowSize = -5x100 is outside 0..16384; the game uses 0x100"},
      {"Graphics", "WindowScale", "10", nullptr, scale, 10},
      {"Graphics", "WindowScale", "0", nullptr, scale, 0},
      {"Graphics", "WindowScale", "11", nullptr, scale, 10, "WindowScale = 11 is outside 0..10; the game uses 10"},
      {"Graphics", "WindowScale", "99999999999", nullptr, scale, 10,
       "WindowScale = 99999999999 is outside 0..10; the game uses 10"},
      {"Graphics", "Fullscreen", "2", nullptr, fullscreen, 2},
      {"Graphics", "Fullscreen", "3", nullptr, fullscreen, 2, "Fullscreen = 3 is outside 0..2; the game uses 2"},
      {"Sound", "Volume", "150", nullptr, volume, 100, "Volume = 150 is outside 0..100; the game uses 100"},
      {"Sound", "Volume", "-5", nullptr, volume, 0, "Volume = -5 is outside 0..100; the game uses 0"},
      {"Sound", "Volume", "99999999999", nullptr, volume, 100,
       "Volume = 99999999999 is outside 0..100; the game uses 100"},
      {"Sound", "AudioFreq", "11025", nullptr, freq, 11025},
      {"Sound", "AudioFreq", "48000", nullptr, freq, 48000},
      {"Sound", "AudioFreq", "96000", nullptr, freq, 48000, "AudioFreq = 96000 is outside 11025..48000; the game uses 48000"},
      {"Sound", "AudioFreq", "-1", nullptr, freq, 11025, "AudioFreq = -1 is outside 11025..48000; the game uses 11025"},
      {"Sound", "AudioSamples", "8192", nullptr, samples, 8192},
      {"Sound", "AudioSamples", "1000", "1000 is not a power of two", samples, 512},
      {"Sound", "AudioSamples", "65536", nullptr, samples, 8192,
       "AudioSamples = 65536 is outside 64..8192; the game uses 8192"},
      {"Sound", "AudioChannels", "1", nullptr, channels, 1},
      {"Sound", "AudioChannels", "6", nullptr, channels, 2, "AudioChannels = 6 is outside 1..2; the game uses 2"},
      {"Sound", "AudioChannels", "0", nullptr, channels, 1, "AudioChannels = 0 is outside 1..2; the game uses 1"},
      {"General", "RunAhead", "4", nullptr, run_ahead, 4},
      {"General", "RunAhead", "9", nullptr, run_ahead, 4, "RunAhead = 9 is outside 0..4; the game uses 4"},
      {"Video", "RunAhead", "-1", nullptr, run_ahead, 0, "RunAhead = -1 is outside 0..4; the game uses 0"},
      // On or off, not a range: any whole number but 0 is on.
      {"General", "Autosave", "5", nullptr, autosave, 1},
      {"General", "Autosave", "99999999999999999999", nullptr, autosave, 1},
      {"GamepadMap", "GamepadDeadzone", "32767", nullptr, deadzone, 32767},
      {"GamepadMap", "GamepadDeadzone", "99999", nullptr, deadzone, 32767,
       "GamepadDeadzone = 99999 is outside 0..32767; the game uses 32767"},
      {"GamepadMap", "GamepadDeadzone", "-1", nullptr, deadzone, 0,
       "GamepadDeadzone = -1 is outside 0..32767; the game uses 0"},
      {"Rewind", "Depth", "2", nullptr, depth, 2},
      {"Rewind", "Depth", "1", nullptr, depth, 2, "Depth = 1 is outside 2..600; the game uses 2"},
      {"Rewind", "Depth", "601", nullptr, depth, 600, "Depth = 601 is outside 2..600; the game uses 600"},
      {"Rewind", "Interval", "60", nullptr, interval, 60},
      {"Rewind", "Interval", "0", nullptr, interval, 1, "Interval = 0 is outside 1..60; the game uses 1"},
      {"Controller", "SourceP1", "2", nullptr, source1, 2},
      {"Controller", "SourceP1", "7", nullptr, source1, 2, "SourceP1 = 7 is outside 0..2; the game uses 2"},
      // A number with anything after it is no number.
      {"Sound", "Volume", "2junk", "2junk is not a whole number", volume, 100},
      {"General", "Autosave", "1e309", "1e309 is not a whole number", autosave, 0},
      {"Rewind", "Depth", "0x10", "0x10 is not a whole number", depth, 60},
      {"Controller", "SourceP1", "-", "- is not a whole number", source1, 1},
      {"Graphics", "WindowSize", "640x480junk", "a height of 480junk is not a whole number", width, 0},
      // An empty value is no number either: refused, and the built-in
      // value stands (0 is not it: Volume would be muted, AudioFreq held to
      // 11025).
      {"Graphics", "WindowScale", "", "an empty value is not a whole number", scale, 0},
      {"Graphics", "Fullscreen", "", "an empty value is not a whole number", fullscreen, 0},
      {"Graphics", "WindowSize", "", "an empty value is no window size (Auto or WidthxHeight)", width, 0},
      {"Sound", "Volume", "", "an empty value is not a whole number", volume, 100},
      {"Sound", "Volume", "; none", "an empty value is not a whole number", volume, 100},
      {"Sound", "AudioFreq", "", "an empty value is not a whole number", freq, 32040},
      {"Sound", "AudioSamples", "", "an empty value is not a whole number", samples, 512},
      {"Sound", "AudioChannels", "", "an empty value is not a whole number", channels, 2},
      {"General", "RunAhead", "", "an empty value is not a whole number", run_ahead, 0},
      {"General", "Autosave", "", "an empty value is not a whole number", autosave, 0},
      {"GamepadMap", "GamepadDeadzone", "", "an empty value is not a whole number", deadzone, 3277},
      {"Rewind", "Depth", "", "an empty value is not a whole number", depth, 60},
      {"Rewind", "Interval", "", "an empty value is not a whole number", interval, 6},
      {"Controller", "SourceP1", "", "an empty value is not a whole number", source1, 1},
      // A choice takes its words alone: nothing else stands in for SDL.
      {"Graphics", "OutputMethod", "opengl", nullptr, output, 2},
      {"Graphics", "OutputMethod", "Foo", "Foo is none of SDL, SDL-Software and OpenGL", output, 0},
      {"Graphics", "OutputMethod", "1", "1 is none of SDL, SDL-Software and OpenGL", output, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    std::string err = parse_text(dir, std::string("[") + c.section + "]\n" + c.key + " = " + c.value + "\n");
    std::string want = c.refusal ? dir / ("config.ini:2: the game cannot read '" + std::string(c.key) +
                                          " = " + c.value + "': " + c.refusal + "; it ignores the line\n")
                       : c.said  ? dir / ("config.ini:2: " + std::string(c.said) + "\n")
                                 : "";
    EXPECT_EQ(err, want);
    EXPECT_EQ(c.field(), c.want);
  }
}

// Include graphs of every shape end at once: each file is read once per load,
// the number of files is capped, and only regular files are opened.
TEST(ConfigReader, IncludeGraphsEndAtOnce) {
  TempDir dir;
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t pos = 0; (pos = text.find(part, pos)) != std::string::npos; pos += part.size()) ++n;
    return n;
  };
  // Cliques: every file includes every file, itself too. Each one is read
  // once; its bad section line shows how often.
  for (int n : {10, 12}) {
    SCOPED_TRACE(n);
    std::string includes;
    for (int k = 0; k < n; ++k) includes += "!include c" + std::to_string(k) + ".ini\n";
    for (int k = 0; k < n; ++k) write_text(dir / ("c" + std::to_string(k) + ".ini"), "[Clique]\n" + includes);
    std::string err = parse_text(dir, includes);
    EXPECT_EQ(
        count(err,
              ":1: the game knows no section [Clique]: it and the launcher ignore the settings under it\n"),
        (size_t)n)
        << err;
    EXPECT_TRUE(has(err, "Warning: Unable to read " + (dir / "c1.ini") + " (already read)\n")) << err;
    EXPECT_TRUE(has(err, "Warning: Unable to read " + (dir / "c0.ini") + " (it includes itself)\n"));
  }
  // More distinct files than the cap: a chain of short includes from the main
  // file, each of which includes nothing.
  std::string many;
  for (int k = 0; k < kConfigMaxIncludes + 3; ++k) {
    write_text(dir / ("m" + std::to_string(k) + ".ini"), "[Rewind]\nDepth = " + std::to_string(k + 1) + "\n");
    many += "!include m" + std::to_string(k) + ".ini\n";
  }
  std::string err = parse_text(dir, many);
  EXPECT_EQ(g_config.rewind_depth, kConfigMaxIncludes);
  EXPECT_EQ(count(err, "files included)"), 3u) << err;
  EXPECT_TRUE(has(err, "Warning: Unable to read " + (dir / ("m" + std::to_string(kConfigMaxIncludes) + ".ini")) +
                           " (more than 64 files included)\n"));

  // Files that are not regular files are refused before anything opens them.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  mkdir((dir / "folder").c_str(), 0700);
  const struct {
    std::string target;
    std::string reason;
  } specials[] = {
      {dir / "fifo", "it is a pipe, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
      {dir / "folder", "it is a folder, not a regular file"},
      {dir / "loop", "Too many levels of symbolic links"},
  };
  for (const auto& sp : specials) {
    SCOPED_TRACE(sp.target);
    err = parse_text(dir, "[Sound]\n!include " + sp.target + "\nVolume = 7\n");
    EXPECT_EQ(err, "Warning: Unable to read " + sp.target + " (" + sp.reason + ")\n");
    EXPECT_EQ(g_config.volume, 7);
    // The same file as the main settings file or as config.local.ini.
    g_config = HostConfig{};
    CaptureStderr();
    ParseConfigFile(sp.target.c_str());
    EXPECT_EQ(GetCapturedStderr(), sp.target + ": the game cannot read it (" + sp.reason +
                                       "): it plays with its built-in settings\n");
    CaptureStderr();
    EXPECT_FALSE(ParseConfigFileOnTop(sp.target.c_str()));
    EXPECT_EQ(GetCapturedStderr(), "Warning: Unable to read " + sp.target + " (" + sp.reason + ")\n");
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
  EXPECT_TRUE(has(err, "with space.ini:1: 'Volume = 3' stands before any [section]; the game ignores it\n"));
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

// What standard error hears of config.ini, the display hears when play
// starts (with no launcher it is where the player looks): the first line
// named, and how many more; a file that cannot be read, in the launcher's
// words.
TEST(ConfigReader, TheDisplayHearsWhatStandardErrorHears) {
  TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  auto shown = [] {
    std::string text = snes_osd_message_text();
    for (char& c : text)
      if (c == '\n') c = ' ';
    return text;
  };
  const std::string first =
      "config.ini:2: the game cannot read 'Volume = loud': loud is not a whole number; it ignores the line";
  const struct {
    std::string text, said, then;  // the display's messages, "" for none
  } rows[] = {
      {"[Sound]\nVolume = 50\n", "", ""},
      {"[Sound]\nVolume = loud\n", first, ""},
      {"[Sound]\nVolume = loud\n[Graphics]\nWindowSize = 800\nbad\n", first,
       "(and 2 more such lines in config.ini, named on standard error)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    snes_osd_reset();
    write_text(dir / "config.ini", r.text);
    CaptureStderr();
    ParseConfigFile("config.ini");
    GetCapturedStderr();
    EXPECT_EQ(shown(), r.said);
    snes_osd_end(snes_osd_message_text());  // the next one waiting follows
    EXPECT_EQ(shown(), r.then);
  }
  snes_osd_reset();
  std::filesystem::remove(dir / "config.ini");
  ASSERT_EQ(mkfifo((dir / "config.ini").c_str(), 0600), 0);
  CaptureStderr();
  ParseConfigFile("config.ini");
  const std::string said =
      "config.ini: the game cannot read it (it is a pipe, not a regular file): it plays with its "
      "built-in settings";
  EXPECT_EQ(GetCapturedStderr(), said + "\n");
  EXPECT_EQ(shown(), said);
  snes_osd_reset();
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
    bool crlf;  // the input's lines end in CRLF: so do the output's
  } cases[] = {
      {"missing file", nullptr, "write_missing.ini", false},
      {"rows in place", "[Graphics]\r\n# VSync = 1\r\nVSync = 0\r\nFoo = bar\r\n  #  fullscreen=1\r\n[Sound]\r\n"
                        "Msu1Enabled = 1\r\n# Msu1Dir = x\r\nVolume = 10\r\n[Custom]\r\nkeep me\r\n; and me",
       "write_in_place.ini", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parse_text(dir, "");
    g_config.window_scale = 0;  // the game picks it: written as 0
    g_config.vsync = 2;
    g_config.volume = 55;
    g_config.output_method = 2;
    g_config.display_aspect = 9;  // out of range: "4:3"
    std::string path = dir / "out.ini";
    std::remove(path.c_str());
    if (c.input) write_text(path, c.input);
    WriteConfigFile(path.c_str());
    std::string want = golden(c.golden);
    if (c.crlf)
      for (size_t at = 0; (at = want.find('\n', at)) != std::string::npos; at += 2) want.insert(at, "\r");
    EXPECT_EQ(read_text(path), want);
  }
}

// Lines the writer does not own keep their bytes, their ends included; the
// lines it writes end as the file's first line does.
TEST(ConfigWriter, KeepsForeignLinesByteForByte) {
  TempDir dir;
  const struct {
    const char* input;
    const char* kept;     // a run of the output
    const char* written;  // another
  } cases[] = {
      {"[Sound]\nVolume = 1\n[Custom]\nmixed \t\r\n;last", "[Custom]\nmixed \t\r\n;last\n", "Volume = 55\n"},
      {"[Custom]\r\nlone\n  x = y  \r\n[Sound]\r\nVolume = 1\r\n", "[Custom]\r\nlone\n  x = y  \r\n[Sound]\r\n",
       "Volume = 55\r\nEnableAudio = 1\r\n"},
      {"[Custom]\r\n;last\r", "[Custom]\r\n;last\r\r\n\r\n[", "Volume = 55\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    parse_text(dir, "");
    g_config.volume = 55;
    std::string path = dir / "bytes.ini";
    write_text(path, c.input);
    WriteConfigFile(path.c_str());
    std::string out = read_text(path);
    EXPECT_TRUE(has(out, c.kept)) << out;
    EXPECT_TRUE(has(out, c.written)) << out;
    // Line ends other than the file's own are the kept ones, no more.
    bool crlf = std::string(c.written).find('\r') != std::string::npos;
    auto foreign_ends = [crlf](const std::string& t) {
      int n = 0;
      for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n' && (i > 0 && t[i - 1] == '\r') != crlf) ++n;
      return n;
    };
    EXPECT_EQ(foreign_ends(out), foreign_ends(c.input));
  }
}

// A stray NUL byte reads as a blank: the lines after it are read, as the
// writer keeps and rewrites them, so a rewritten file reads back the same.
TEST(ConfigWriter, NulBytesHideNoLines) {
  TempDir dir;
  std::string text = std::string("[Sound]\nAudioFreq =") + std::string(5, '\0') + " 44100\nVolume = 40\n";
  parse_text(dir, text);
  EXPECT_EQ(g_config.audio_freq, 44100);
  EXPECT_EQ(g_config.volume, 40);
  std::string path = dir / "config.ini";
  WriteConfigFile(path.c_str());
  HostConfig first = g_config;
  CaptureStderr();
  ParseConfigFile(path.c_str());
  GetCapturedStderr();
  EXPECT_EQ(g_config.audio_freq, first.audio_freq);
  EXPECT_EQ(g_config.volume, first.volume);
}

// Lines the writer does not own come back whole; the file is replaced by a
// rename (nothing left beside it), through a symbolic link, and never when
// it is something other than a regular file.
TEST(ConfigWriter, ReplacesTheFileWholeAndSafely) {
  TempDir dir;
  parse_text(dir, "");
  std::string longline = "# " + std::string(5000, 'k') + " end";
  mkdir((dir / "w").c_str(), 0700);
  std::string path = dir / "w/out.ini";
  write_text(path, "[Custom]\n" + longline + "\n[Sound]\nVolume = 5\n");
  chmod(path.c_str(), 0640);
  WriteConfigFile(path.c_str());
  std::string out = read_text(path);
  EXPECT_TRUE(has(out, "[Custom]\n" + longline + "\n[Sound]\nVolume = 100\n")) << out.substr(0, 80);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::string listing;
  for (const auto& e : std::filesystem::directory_iterator(dir / "w")) listing += e.path().filename().string() + " ";
  EXPECT_EQ(listing, "out.ini ") << listing;

  ASSERT_EQ(symlink("w/out.ini", (dir / "link.ini").c_str()), 0);
  g_config.volume = 42;
  WriteConfigFile((dir / "link.ini").c_str());
  struct stat lst;
  ASSERT_EQ(lstat((dir / "link.ini").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  EXPECT_TRUE(has(read_text(path), "Volume = 42\n"));

  ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  CaptureStderr();
  WriteConfigFile((dir / "fifo.ini").c_str());
  EXPECT_EQ(GetCapturedStderr(), "Warning: unable to write config file " + (dir / "fifo.ini") +
                                     " (it is a pipe, not a regular file)\n");
  ASSERT_EQ(lstat((dir / "fifo.ini").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISFIFO(lst.st_mode));
}

// The game's rewrite (a volume key in play, the in-game menu, the launcher's
// return) changes only the settings that changed since it read the file or
// last wrote it: a line it cannot read, one it holds to its range and the
// window scale it picks stay as the player wrote them.
TEST(ConfigWriter, RewritesOnlyTheSettingsThatChanged) {
  TempDir dir;
  const std::string text =
      "[Graphics]\nWindowScale = 0\nFullscreen = banana\nOutputMethod = Foo\n[Sound]\nVolume = 200 # loud\n"
      "AudioFreq = 96000\n[Rewind]\nDepth = 601\n[GamepadMap]\nGamepadDeadzone = 99999\n[Controller]\nSourceP1 = 7\n";
  const std::string path = dir / "config.ini";
  ConfigEnableRewindKeys(true);
  parse_text(dir, text);
  WriteConfigFile(path.c_str());
  EXPECT_EQ(read_text(path), text) << "nothing changed";

  const struct {
    const char* what;
    std::function<void()> change;
    const char* from;  // the line it replaces
    const char* to;
  } steps[] = {
      {"volume down in play", [] { g_config.volume -= 5; }, "Volume = 200 # loud", "Volume = 95"},
      {"and up again", [] { g_config.volume += 5; }, "Volume = 95", "Volume = 100"},
      {"the game's own scale", [] { g_config.window_scale = 4; }, "WindowScale = 0", "WindowScale = 4"},
      {"and back to automatic", [] { g_config.window_scale = 0; }, "WindowScale = 4", "WindowScale = 0"},
      {"a ring held to its range, made shorter", [] { g_config.rewind_depth = 300; }, "Depth = 601", "Depth = 300"},
  };
  std::string want = text;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    WriteConfigFile(path.c_str());
    want.replace(want.find(step.from), std::strlen(step.from), step.to);
    EXPECT_EQ(read_text(path), want);
  }
  // Another file holds none of what this one was read from: every row.
  const std::string other = dir / "other.ini";
  WriteConfigFile(other.c_str());
  EXPECT_TRUE(has(read_text(other), "[Graphics]\nWindowScale = 0\nFullscreen = 0\n")) << read_text(other);
  ConfigEnableRewindKeys(false);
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
