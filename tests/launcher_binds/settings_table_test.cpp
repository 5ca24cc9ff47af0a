#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>

#include "host/config/host_commands.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_config_read.h"
#include "launcher/model/launcher_settings_table.h"
#include "launcher/model/system_profile.h"
#include "tests/launcher_binds/binds_test_util.h"

namespace {

TrovikLauncherCConfig snes_config(const std::string& path) {
  TrovikLauncherCConfig c{};
  c.console_label = kSnesConsoleLabel;
  c.config_path = path.c_str();
  c.shader_offered = c.display_aspect_offered = c.frame_blend_offered = c.vsync_offered = 1;
  c.renderer_offered = c.msu1_offered = c.run_ahead_offered = c.rewind_offered = 1;
  return c;
}

// Every key of the table, each first in a form that is refused (the field
// keeps its value) or held to its range, and then, for most, in a good one.
const std::string kFixture =
    "WindowScale = 2\n"  // before any section: ignored
    "[Graphics]\n"
    "WindowScale = 11\n"
    "WindowScale = 3 ; three\n"
    "Fullscreen = 1" + std::string(3000, ' ') + "x\n"
    "Fullscreen = 3\n"
    "Fullscreen = 2\n"
    "IgnoreAspectRatio = yes\n"
    "IgnoreAspectRatio = TRUE\n"
    "LinearFiltering = 2\n"
    "LinearFiltering = 1\n"
    "OutputMethod = 1\n"
    "OutputMethod = opengl\n"
    "Shader = shaders/crt;soft.glslp\n"
    "DisplayAspect = wide\n"
    "DisplayAspect = squarepixels\n"
    "FrameBlend = 1x\n"
    "FrameBlend = false\n"
    "VSync = 2\n"
    "VSync = Adaptive\n"
    "Renderer = gl33\n"
    "[sound]\n"
    "EnableAudio = 0\n"
    "AudioFreq = 7999\n"
    "AudioFreq = 48000\n"
    "Volume = 101\n"
    "Volume = 99999999999999999999\n"
    "Volume = 40\n"
    "Msu1Enabled = 1\n"
    "Msu1Dir = msu/tracks\n"
    "[General]\n"
    "SkipLauncher = true\n"
    "RunAhead = 5\n"
    "RunAhead = 2\n"
    "[Rewind]\n"
    "Enabled = 0\n"
    "Depth = 0\n"
    "Depth = 600\n"
    "Interval = 61\n"
    "Interval = 6\n"
    "[Controller]\n"
    "SourceP1 = 3\n"
    "SourceP1 = 2\n"
    "SourceP2 =\n"
    "GuidP1 = 030000005e0400008e02000014010000\n"
    "GuidP2 = 0123456789012345678901234567890123456789\n"  // 40 characters: too long for the field
    "[GamepadMap]\n"
    "Deadzone = -1\n"
    "Deadzone = 25\n"
    "DeadzoneP2 = 100\n"
    "[Unknown]\n"
    "WindowScale = 5\n";

TrovikLauncherCSettings baseline() {
  TrovikLauncherCSettings s{};
  s.window_scale = 1;
  s.vsync = 1;
  s.audio_enabled = 1;
  s.audio_freq = 32000;
  s.volume = 100;
  s.rewind_enabled = 1;
  s.rewind_depth = 60;
  s.rewind_interval = 3;
  s.source[0] = 1;
  s.deadzone[1] = 10;
  std::strcpy(s.pad_guid[1], "keep");
  return s;
}

// One refusal, one wording: the game's standard error and the launcher's
// footer say a line the same way, and what they quote of it prints as
// itself (control bytes, an escape sequence, a direction mark or a byte
// that is no UTF-8 escaped; a long value cut between characters).
TEST(SettingsTable, TheGameAndTheFooterSayALineInOneWordingAndPrintable) {
  const std::string e = "\xC3\xA9", long_word = std::string(38, 'a') + e + "zz";
  const struct {
    std::string text, note;  // the note after "<file>:"
  } rows[] = {
      {"[Sound]\nVolume = \x1b[31m9\n",
       "2: the game cannot read 'Volume = \\x1B[31m9': \\x1B[31m9 is not a whole number; it ignores the "
       "line"},
      {"[Graphics]\nOutputMethod = \xE2\x80\xAEGL\n",
       "2: the game cannot read 'OutputMethod = \\xE2\\x80\\xAEGL': \\xE2\\x80\\xAEGL is none of SDL, "
       "SDL-Software and OpenGL; it ignores the line"},
      {"[Graphics]\nWindowSize = " + long_word + "x10\n",
       "2: the game cannot read 'WindowSize = " + long_word + "x10': a width of " + std::string(38, 'a') + e +
           "... is not a whole number; it ignores the line"},
      {"[Sound]\nVolume = 7\xFF\n",
       "2: the game cannot read 'Volume = 7\\xFF': 7\\xFF is not a whole number; it ignores the line"},
      {"[Rewind]\nDe\x07pt = 1\n",
       "2: neither the game nor the launcher reads De\\x07pt in [Rewind]; the line changes nothing"},
      {"[Sou\x1bnd]\nVolume = 5\n",
       "1: the game knows no section [Sou\\x1Bnd]: it and the launcher ignore the settings under it"},
      {"[Sound]\nno\x1b line\n", "2: 'no\\x1B line' is not a 'key = value' line; the game ignores it"},
      {"[KeyMap]\nTurbo = Shift+Bo\x1bgus\n", "2: Unknown key: 'Bo\\x1Bgus'"},
  };
  testdir::TempDir dir;
  ScopedHostReader reader;
  const HostConfig before = g_config;
  // The footer's note, then standard error at the game's own reading.
  auto footer_and_said = [&](const std::string& text) {
    const std::string path = dir.write("config.ini", text);
    char note[1024];
    launcher_config_refused_note(path.c_str(), note, sizeof note);
    testing::internal::CaptureStderr();
    ParseOneConfigFile(path.c_str(), 0);
    return std::make_pair(std::string(note), testing::internal::GetCapturedStderr());
  };
  const std::string file = dir / "config.ini";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.note);
    const auto [footer, said] = footer_and_said(row.text);
    EXPECT_EQ(footer, file + ":" + row.note);
    EXPECT_EQ(said, footer + "\n") << "standard error says it as the footer does";
  }
  g_config = before;
  HostCommandsReset();
  HostCommandsAddDefaults();
}

// Every line the game's reader ignores or reads otherwise than written is
// named in the launcher's footer as its header refusals are, by file and
// line with what the game makes of it (standard error says it once, at the
// game's reading); lines it reads as written make no note, and asking
// changes no setting and binds no key.
TEST(SettingsTable, TheFooterNamesTheLinesTheGameDoesNotReadAsWritten) {
  const struct {
    const char* text;
    const char* note;  // after "<file>:"; null: none
  } rows[] = {
      {"[Graphics]\nWindowScale = banana\n",
       "2: the game cannot read 'WindowScale = banana': banana is not a whole number; it ignores the line"},
      {"[Graphics]\nNoSuchKey = 1\n", "2: the game cannot read 'NoSuchKey = 1'; it ignores the line"},
      {"[Graphics]\nNewRenderer = maybe\n",
       "2: the game cannot read 'NewRenderer = maybe'; it ignores the line"},
      {"[KeyMap]\nNoSuchCommand = F3\n", "2: the game cannot read 'NoSuchCommand = F3'; it ignores the line"},
      {"[Sound]\nVolume = 200\n", "2: Volume = 200 is outside 0..100; the game uses 100"},
      // Held to its range, told apart from a line refused: what is used.
      {"[Rewind]\nDepth = 601\n", "2: Depth = 601 is outside 2..600; the game uses 600"},
      {"[General]\nRunAhead = 9\n", "2: RunAhead = 9 is outside 0..4; the game uses 4"},
      {"[GamepadMap]\nDeadzone = 150\n", "2: Deadzone = 150 is outside 0..100; the launcher uses 100"},
      {"[GamepadMap]\nDeadzoneP2 = x\n",
       "2: the game cannot read 'DeadzoneP2 = x': x is not a whole number; it ignores the line"},
      {"[Graphics]\nOutputMethod = Foo\n",
       "2: the game cannot read 'OutputMethod = Foo': Foo is none of SDL, SDL-Software and OpenGL; it "
       "ignores the "
       "line"},
      {"[Sound]\nnothing here\n", "2: 'nothing here' is not a 'key = value' line; the game ignores it"},
      {"Volume = 50\n[Sound]\n", "1: 'Volume = 50' stands before any [section]; the game ignores it"},
      {"[Graphics]\nWindowScale = 2\nShader = crt.glslp\n[KeyMap]\nTurbo = F13\n[GamepadMap]\nTurbo = Lb\n",
       nullptr},
      // A key it skips: said with the line, which it reads otherwise.
      {"[KeyMap]\nTurbo = Shift+Bogus, Tab\n", "2: Unknown key: 'Bogus'"},
      {"[KeyMap]\nTurbo = Tab\nReset = F5, Tab\n", "3: Duplicate key: 'Tab'"},
      {"[KeyMap]\nSaveStateMenu = F1\nLoad = F1, F2\n", nullptr},  // the menu outranks a slot: no drop
      // An empty value is no number: refused, not read as 0.
      {"[Sound]\nVolume =\n",
       "2: the game cannot read 'Volume = ': an empty value is not a whole number; it ignores the line"},
      {"[Rewind]\nDepth = ; none\n",
       "2: the game cannot read 'Depth = ; none': an empty value is not a whole number; it ignores the line"},
      // Sections that take any key: one that no one reads is named.
      {"[Rewind]\nDept = 100\n",
       "2: neither the game nor the launcher reads Dept in [Rewind]; the line changes nothing"},
      {"[Controller]\nSourcP1 = 1\nGuidP1 = 0300\n",
       "2: neither the game nor the launcher reads SourcP1 in [Controller]; the line changes nothing"},
      {"[Emulation]\nDepth = 100\nRunAhead = 1\n",
       "2: neither the game nor the launcher reads Depth in [Emulation]; the line changes nothing"},
      {"[Controller.Pad 1]\nControls = A\n", nullptr},
      // A width alone is no window size: the line is ignored, and said so.
      {"[Graphics]\nWindowSize = 800\n",
       "2: the game cannot read 'WindowSize = 800': 800 names a width but no height (WidthxHeight); it "
       "ignores the "
       "line"},
      // One reading for the game and the launcher: a ';' starts a comment.
      {"[Sound]\nVolume = -5 ; quiet\n", "2: Volume = -5 is outside 0..100; the game uses 0"},
      {"[Graphics]\nWindowScale = 3 ; big\nVSync = 0 ; off\n", nullptr},
  };
  testdir::TempDir dir;
  ScopedHostReader reader;
  const HostConfig kept = g_config;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string path = dir.write("config.ini", row.text);
    g_config.window_scale = 5;
    g_config.volume = 30;
    g_config.shader = nullptr;
    char note[1024];
    EXPECT_EQ(launcher_config_refused_note(path.c_str(), note, sizeof note), row.note ? 1 : 0);
    EXPECT_EQ(std::string(note), row.note ? path + ":" + row.note : std::string()) << note;
    EXPECT_EQ(g_config.window_scale, 5);
    EXPECT_EQ(g_config.volume, 30);
    EXPECT_EQ(g_config.shader, nullptr);
  }
  // Every bad line is named, one to a line (the hover shows the whole
  // note), up to the list's length, then how many more.
  {
    const std::string path = dir.write("config.ini", "[Graphics]\nWindowScale = x\n[Sound]\nVolume = -1\nbad\n");
    char note[1024];
    ASSERT_EQ(launcher_config_refused_note(path.c_str(), note, sizeof note), 1);
    EXPECT_EQ(std::string(note),
              path + ":2: the game cannot read 'WindowScale = x': x is not a whole number; it ignores the line\n" +
                  path + ":4: Volume = -1 is outside 0..100; the game uses 0\n" + path +
                  ":5: 'bad' is not a 'key = value' line; the game ignores it");
    std::string many = "[Sound]\n";
    for (int i = 0; i < 20; ++i) many += "bad" + std::to_string(i) + "\n";
    const std::string lots = dir.write("config.ini", many);
    ASSERT_EQ(launcher_config_refused_note(lots.c_str(), note, sizeof note), 1);
    const std::string all = note;
    EXPECT_NE(all.find(lots + ":2: 'bad0'"), std::string::npos) << all;
    EXPECT_NE(all.find("\n(and "), std::string::npos) << all;
    size_t lines = 0, named = 0;
    for (int i = 0; i < 20; ++i) named += all.find("'bad" + std::to_string(i) + "'") != std::string::npos;
    for (char c : all) lines += c == '\n';
    EXPECT_EQ(all.substr(all.rfind('\n')), "\n(and " + std::to_string(20 - named) + " more such lines)") << all;
    EXPECT_EQ(lines, named) << "one line each, and the count";
    EXPECT_GE(named, 5u) << all;
    // A pipe in config.ini's place: read by neither, and a change made in
    // the launcher cannot be kept there; the footer says both.
    const std::string pipe = dir / "pipe.ini";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(launcher_config_refused_note(pipe.c_str(), note, sizeof note), 1);
    EXPECT_EQ(std::string(note), pipe + ": the game cannot read it (it is a pipe, not a regular file): it plays with "
                                        "its built-in settings, and a change made here is not kept");
  }
  EXPECT_EQ(FindCmdForSdlKey(SDLK_F13, 0), 0) << "asking binds nothing";
  // The game's own reading says the changed value once.
  const std::string path = dir.write("config.ini", "[Sound]\nVolume = 200\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ParseOneConfigFile(path.c_str(), 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            path + ":2: Volume = 200 is outside 0..100; the game uses 100\n");
  EXPECT_EQ(g_config.volume, 100);
  g_config = kept;
}

}  // namespace

// A renderer the build does not have is named before PLAY as the game names
// it on its display after: the last Renderer line of the sections the game
// reads it from, compared as the game compares it.
TEST(SettingsTable, TheFooterNamesARendererThisBuildLacks) {
  const char* const ids[] = {"auto", "opengl", "software"};
  const char* const labels[] = {"Auto", "OpenGL", "Software"};
  const struct {
    const char* text;
    const char* note;  // after "<file>:"; null: none
  } rows[] = {
      {"[Graphics]\nRenderer = vulcan\n", "2: Renderer 'vulcan' is not available in this build; the game uses Auto"},
      {"[Graphics]\nRenderer = OpenGL\n", "2: Renderer 'OpenGL' is not available in this build; the game uses Auto"},
      {"[Video]\nRenderer = gl\n", "2: Renderer 'gl' is not available in this build; the game uses Auto"},
      {"[Graphics]\nRenderer = gl\n[Emulation]\nRenderer = software\n", nullptr},
      {"[Graphics]\nRenderer = opengl\n", nullptr},
      {"[Graphics]\nRenderer = auto\n", nullptr},
      {"[Graphics]\nRenderer =\n", nullptr},
      {"[Sound]\nRenderer = vulcan\n", nullptr},
  };
  testdir::TempDir dir;
  ScopedHostReader reader;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string path = dir.write("config.ini", row.text);
    char note[512];
    EXPECT_EQ(launcher_config_renderer_note(path.c_str(), ids, labels, 3, note, sizeof note), row.note ? 1 : 0);
    EXPECT_EQ(std::string(note), row.note ? path + ":" + row.note : std::string());
  }
}

TEST(SettingsTable, LoadsEveryKeyInGoodAndBadForms) {
  testdir::TempDir dir;
  ScopedHostReader reader;
  std::string path = dir.write("config.ini", kFixture);
  TrovikLauncherCConfig cfg = snes_config(path);
  TrovikLauncherCSettings s = baseline();
  launcher_settings_load(&s, &cfg);
  EXPECT_EQ(s.window_scale, 3);
  EXPECT_EQ(s.fullscreen, 2);
  EXPECT_EQ(s.ignore_aspect_ratio, 1);
  EXPECT_EQ(s.linear_filtering, 1);
  EXPECT_EQ(s.output_method, 2);
  EXPECT_STREQ(s.shader, "shaders/crt;soft.glslp");
  EXPECT_EQ(s.display_aspect, 1);
  EXPECT_EQ(s.frame_blend, 0);
  EXPECT_EQ(s.vsync, 3);
  EXPECT_STREQ(s.renderer, "gl33");
  EXPECT_EQ(s.audio_enabled, 0);
  EXPECT_EQ(s.audio_freq, 48000);
  EXPECT_EQ(s.volume, 40);
  EXPECT_EQ(s.msu1_enabled, 1);
  EXPECT_STREQ(s.msu1_dir, "msu/tracks");
  EXPECT_EQ(s.skip_launcher, 1);
  EXPECT_EQ(s.run_ahead, 2);
  EXPECT_EQ(s.rewind_enabled, 0);
  EXPECT_EQ(s.rewind_depth, 600);
  EXPECT_EQ(s.rewind_interval, 6);
  EXPECT_EQ(s.source[0], 2);
  EXPECT_EQ(s.source[1], 0);
  EXPECT_STREQ(s.pad_guid[0], "030000005e0400008e02000014010000");
  EXPECT_STREQ(s.pad_guid[1], "keep");
  EXPECT_EQ(s.deadzone[0], 25);
  EXPECT_EQ(s.deadzone[1], 100);
}

TEST(SettingsTable, RowsNotOfferedAndOtherSystemsAreLeftAlone) {
  testdir::TempDir dir;
  ScopedHostReader reader;
  std::string path = dir.write("config.ini", kFixture);
  TrovikLauncherCConfig cfg = snes_config(path);
  cfg.vsync_offered = cfg.shader_offered = 0;
  TrovikLauncherCSettings s = baseline();
  launcher_settings_load(&s, &cfg);
  EXPECT_EQ(s.vsync, 1);
  EXPECT_STREQ(s.shader, "");
  EXPECT_EQ(s.window_scale, 3);

  cfg = snes_config(path);
  cfg.console_label = "PlayStation";
  TrovikLauncherCSettings other = baseline();
  launcher_settings_load(&other, &cfg);
  EXPECT_EQ(other.window_scale, 1);
  TrovikLauncherCSettings changed = other;
  changed.window_scale = 4;
  launcher_settings_save(&changed, &other, &cfg);
  EXPECT_EQ(slurp(dir, "config.ini"), kFixture);
  EXPECT_EQ(launcher_settings_supported(&cfg), 0);
  EXPECT_EQ(launcher_settings_supported(nullptr), 0);
  cfg.console_label = "super nintendo entertainment system";
  EXPECT_EQ(launcher_settings_supported(&cfg), 1);
}

TEST(SettingsTable, SaveRewritesOnlyTheChangedLines) {
  testdir::TempDir dir;
  ScopedHostReader reader;
  const std::string text =
      "# my settings\n[Graphics]\nWindowScale = 3   # comment kept elsewhere\nVSync = 1\nShader =\n"
      "[Controller]\nSourceP1 = 1\n[GamepadMap]\nEnableGamepad1 = false\n";
  std::string path = dir.write("config.ini", text);
  TrovikLauncherCConfig cfg = snes_config(path);
  TrovikLauncherCSettings old = baseline();
  launcher_settings_load(&old, &cfg);
  TrovikLauncherCSettings now = old;

  launcher_settings_save(&now, &old, &cfg);
  EXPECT_EQ(slurp(dir, "config.ini"), text);  // nothing changed: byte for byte

  now.vsync = 3;
  launcher_settings_save(&now, &old, &cfg);
  std::string want = text;
  want.replace(want.find("VSync = 1"), 9, "VSync = adaptive");
  EXPECT_EQ(slurp(dir, "config.ini"), want);

  TrovikLauncherCSettings after = old;
  launcher_settings_load(&after, &cfg);
  EXPECT_EQ(after.vsync, 3);
}

TEST(SettingsTable, WindowScaleTakesTheLaunchersWholeRange) {
  testdir::TempDir dir;
  ScopedHostReader reader;
  for (int scale : {1, 10}) {
    std::string path = dir.write("config.ini", "[Graphics]\nWindowScale = 3\n");
    TrovikLauncherCConfig cfg = snes_config(path);
    TrovikLauncherCSettings old = baseline();
    launcher_settings_load(&old, &cfg);
    TrovikLauncherCSettings now = old;
    now.window_scale = scale;
    launcher_settings_save(&now, &old, &cfg);
    TrovikLauncherCSettings back = baseline();
    launcher_settings_load(&back, &cfg);
    EXPECT_EQ(back.window_scale, scale);
  }
}

TEST(SettingsTable, SaveFormsAndRefusals) {
  testdir::TempDir dir;
  ScopedHostReader reader;
  std::string path = dir.write("config.ini", "[Graphics]\nDisplayAspect = squarepixels\n");
  TrovikLauncherCConfig cfg = snes_config(path);
  TrovikLauncherCSettings old = baseline();
  launcher_settings_load(&old, &cfg);
  EXPECT_EQ(old.display_aspect, 1);

  TrovikLauncherCSettings now = old;
  now.display_aspect = 2;
  now.window_scale = 11;                       // out of range: not written
  std::strcpy(now.shader, "a.glslp\n[KeyMap]");  // a line feed: not written
  now.output_method = 1;
  now.source[0] = 2;
  launcher_settings_save(&now, &old, &cfg);
  EXPECT_EQ(slurp(dir, "config.ini"),
            "[Graphics]\nDisplayAspect = 1:1\nOutputMethod = SDL-Software\n\n[Controller]\nSourceP1 = 2\n\n"
            "[GamepadMap]\nEnableGamepad1 = true\n");

  TrovikLauncherCSettings back = now;
  back.source[0] = 1;
  launcher_settings_save(&back, &now, &cfg);
  EXPECT_NE(slurp(dir, "config.ini").find("SourceP1 = 1\n"), std::string::npos);
  EXPECT_NE(slurp(dir, "config.ini").find("EnableGamepad1 = false\n"), std::string::npos);

  // A pipe in config.ini's place: the change cannot be kept, and is not lost
  // without a word.
  const std::string pipe = dir / "pipe.ini";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  TrovikLauncherCConfig piped = snes_config(pipe);
  testing::internal::CaptureStderr();
  launcher_settings_save(&now, &old, &piped);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[vui] cannot write [Graphics] DisplayAspect = 1:1 into " + pipe + ": the change is not kept\n"),
            std::string::npos)
      << err;
}

TEST(SettingsTable, SaysWhenAnotherFileOverridesAKey) {
  testdir::TempDir dir;
  dir.write("extra.ini", "[Graphics]\nWindowScale = 5\n");
  std::string local = dir.write("config.local.ini", "[Sound]\nVolume = 20\n");
  std::string path = dir.write("config.ini", "[Graphics]\nWindowScale = 2\n!include extra.ini\n[Sound]\nVolume = 70\n");
  ScopedHostReader reader(local.c_str());
  TrovikLauncherCConfig cfg = snes_config(path);
  TrovikLauncherCSettings s = baseline();
  testing::internal::CaptureStderr();
  launcher_settings_load(&s, &cfg);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.window_scale, 5);  // what the game will use
  EXPECT_EQ(s.volume, 20);
  EXPECT_NE(err.find("[Graphics] WindowScale: " + dir.file("extra.ini") + ":2 sets this"), std::string::npos) << err;
  EXPECT_NE(err.find("[Sound] Volume: " + local + ":2 sets this"), std::string::npos) << err;
  char note[256];
  EXPECT_EQ(launcher_config_override_note(path.c_str(), "sound", "volume", note, sizeof note), 1);
  EXPECT_EQ(std::string(note), local + ":2 sets this, over config.ini");
  EXPECT_EQ(launcher_config_override_note(path.c_str(), "Graphics", "Fullscreen", note, sizeof note), 0);
  EXPECT_STREQ(note, "");

  TrovikLauncherCSettings now = s;
  now.volume = 30;
  launcher_settings_save(&now, &s, &cfg);  // writes config.ini only
  EXPECT_EQ(slurp(dir, "config.ini"), "[Graphics]\nWindowScale = 2\n!include extra.ini\n[Sound]\nVolume = 30\n");
  EXPECT_EQ(slurp(dir, "config.local.ini"), "[Sound]\nVolume = 20\n");
}

// One rule for a section header, the game's: under a header the game's
// reader refuses ("[Graphics" without its "]", "[Graphics] more", a section
// it does not know) the launcher reads nothing and writes nothing, and its
// footer names the line; a header the game reads, the launcher reads and
// writes under.
TEST(SettingsTable, ASectionHeaderCountsAsTheGameReadsIt) {
  const struct {
    const char* header;
    bool game_reads;
  } rows[] = {
      {"[Graphics]", true},          {"  [graphics]  # the window", true}, {"[Graphics", false},
      {"[Graphics] trailing", false}, {"[Graphics]]", false},               {"[ Graphics ]", false},
      {"[Graphic]", false},
  };
  testdir::TempDir dir;
  ScopedHostReader reader;
  const HostConfig kept = g_config;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.header);
    const std::string text = std::string("[Sound]\nVolume = 50\n") + row.header + "\nWindowScale = 5\n";
    std::string path = dir.write("config.ini", text);
    // The game's reader.
    g_config.window_scale = 2;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ParseOneConfigFile(path.c_str(), 0));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_config.window_scale == 5, row.game_reads);
    EXPECT_EQ(said.find(path + ":3: ") != std::string::npos, !row.game_reads) << said;
    // The launcher's reader, and its footer.
    TrovikLauncherCConfig cfg = snes_config(path);
    TrovikLauncherCSettings s = baseline();
    launcher_settings_load(&s, &cfg);
    EXPECT_EQ(s.window_scale == 5, row.game_reads);
    EXPECT_EQ(s.volume, 50);
    char note[512];
    EXPECT_EQ(launcher_config_refused_note(path.c_str(), note, sizeof note), row.game_reads ? 0 : 1);
    if (!row.game_reads) {
      EXPECT_EQ(std::string(note) + "\n", said) << "one wording on standard error and in the footer";
    }
    // The launcher's writer: the new value lands where the game reads it;
    // the player's header line stays as written.
    TrovikLauncherCSettings now = s;
    now.window_scale = 4;
    launcher_settings_save(&now, &s, &cfg);
    g_config.window_scale = 2;
    testing::internal::CaptureStderr();
    ParseOneConfigFile(path.c_str(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_config.window_scale, 4) << slurp(dir, "config.ini");
    EXPECT_NE(slurp(dir, "config.ini").find(std::string("\n") + row.header + "\n"), std::string::npos);
  }
  g_config = kept;
}
