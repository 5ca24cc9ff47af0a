// One range per setting across every reader of it, and every key either
// writer puts into config.ini read by someone without a complaint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "host/config/qvr_config.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_settings_table.h"
#include "launcher/model/system_profile.h"
#include "services/overlay/osd.h"
#include "services/play/play_core.h"
#include "services/play/rewind.h"
#include "services/play/runahead.h"
#include "tests/launcher_binds/binds_test_util.h"
#include "tests/launcher_core/env_guard.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

TrovikLauncherCConfig offering_all(const std::string& path) {
  TrovikLauncherCConfig c{};
  c.console_label = kSnesConsoleLabel;
  c.config_path = path.c_str();
  c.shader_offered = c.display_aspect_offered = c.frame_blend_offered = c.vsync_offered = 1;
  c.renderer_offered = c.msu1_offered = c.run_ahead_offered = c.rewind_offered = 1;
  return c;
}

// The game's reader over one key line; stderr comes back.
std::string game_reads(const testdir::TempDir& dir, const std::string& section, const std::string& line) {
  g_config = HostConfig{};
  std::string path = dir.write("config.ini", "[" + section + "]\n" + line + "\n");
  CaptureStderr();
  ParseConfigFile(path.c_str());
  return GetCapturedStderr();
}

// A machine whose snapshot has a given size; nothing is written into it.
size_t s_snapshot_bytes;
size_t fake_snapshot(uint8_t*, size_t capacity) { return s_snapshot_bytes <= capacity ? s_snapshot_bytes : 0; }

struct FakeRewindCore {
  FakeRewindCore() {
    core_ = PlayCore{};
    core_.snapshot_to_memory = fake_snapshot;
    play_core_set(&core_);
    snes_rewind_shutdown();
  }
  ~FakeRewindCore() {
    snes_rewind_shutdown();
    snes_rewind_set_defaults(1, kRewindDefaultDepth, kRewindDefaultInterval);
    play_core_set(nullptr);
    snes_osd_reset();
  }
  PlayCore core_;
};

// The ring's depth and interval as the rewind service settles them from a
// switch.
int ring_from_switch(const char* name, const char* value, bool depth, std::string* said = nullptr) {
  EnvGuard env;
  env.set("RERIRERIRU_REWIND", nullptr);
  env.set("RERIRERIRU_REWIND_DEPTH", nullptr);
  env.set("RERIRERIRU_REWIND_INTERVAL", nullptr);
  env.set(name, value);
  snes_rewind_shutdown();
  CaptureStderr();
  snes_rewind_configure();
  const std::string err = GetCapturedStderr();
  if (said) *said = err;
  return depth ? snes_rewind_depth() : snes_rewind_interval();
}

// The run-ahead depth as the switch sets it.
int runahead_from_switch(const char* value, std::string* said = nullptr) {
  EnvGuard env;
  env.set("RERIRERIRU_RUNAHEAD", value);
  snes_runahead_reset();
  CaptureStderr();
  snes_runahead_configure();
  const std::string err = GetCapturedStderr();
  if (said) *said = err;
  const int n = snes_runahead_frames();
  snes_runahead_reset();
  return n;
}

}  // namespace

// Every ranged key, by every reader of it: config.ini's reader, the
// launcher's table and the environment switch where there is one. A whole
// number outside the range is held to its nearer end by each of them, and
// said once, by file and line (or by the switch's name): one range and one
// rule per setting.
TEST(SettingRanges, EachSettingHasOneRangeInEveryReader) {
  using Game = std::function<long long()>;
  const HostConfig& g = g_config;
  struct Case {
    const char* section;
    const char* key;
    const char* env;  // the switch, or null
    long long lo, hi;
    int32_t* (*launcher)(TrovikLauncherCSettings&);  // null: the launcher keeps no such key
    Game game;                                       // null: the game passes the key over
  };
  const Case cases[] = {
      {"Graphics", "WindowScale", nullptr, 0, kConfigMaxWindowScale, [](TrovikLauncherCSettings& s) { return &s.window_scale; },
       [&] { return (long long)g.window_scale; }},
      {"Graphics", "Fullscreen", nullptr, 0, 2, [](TrovikLauncherCSettings& s) { return &s.fullscreen; },
       [&] { return (long long)g.fullscreen; }},
      {"Sound", "Volume", nullptr, 0, 100, [](TrovikLauncherCSettings& s) { return &s.volume; },
       [&] { return (long long)g.volume; }},
      {"Sound", "AudioFreq", nullptr, kConfigMinAudioFreq, kConfigMaxAudioFreq,
       [](TrovikLauncherCSettings& s) { return &s.audio_freq; }, [&] { return (long long)g.audio_freq; }},
      {"Sound", "AudioChannels", nullptr, 1, 2, nullptr, [&] { return (long long)g.audio_channels; }},
      {"General", "RunAhead", "RERIRERIRU_RUNAHEAD", 0, kConfigMaxRunAhead,
       [](TrovikLauncherCSettings& s) { return &s.run_ahead; }, [&] { return (long long)g.run_ahead; }},
      {"Rewind", "Depth", "RERIRERIRU_REWIND_DEPTH", kRewindMinDepth, kRewindMaxDepth,
       [](TrovikLauncherCSettings& s) { return &s.rewind_depth; }, [&] { return (long long)g.rewind_depth; }},
      {"Rewind", "Interval", "RERIRERIRU_REWIND_INTERVAL", kRewindMinInterval, kRewindMaxInterval,
       [](TrovikLauncherCSettings& s) { return &s.rewind_interval; }, [&] { return (long long)g.rewind_interval; }},
      {"Controller", "SourceP1", nullptr, 0, 2, [](TrovikLauncherCSettings& s) { return &s.source[0]; },
       [&] { return (long long)g.source_player[0]; }},
      {"Controller", "SourceP2", nullptr, 0, 2, [](TrovikLauncherCSettings& s) { return &s.source[1]; },
       [&] { return (long long)g.source_player[1]; }},
      {"Controller", "SourceP8", nullptr, 0, 2, nullptr, [&] { return (long long)g.source_player[7]; }},
      {"GamepadMap", "GamepadDeadzone", nullptr, 0, 32767, nullptr, [&] { return (long long)g.gamepad_deadzone; }},
      {"GamepadMap", "Deadzone", nullptr, 0, 100, [](TrovikLauncherCSettings& s) { return &s.deadzone[0]; }, nullptr},
      {"GamepadMap", "DeadzoneP2", nullptr, 0, 100, [](TrovikLauncherCSettings& s) { return &s.deadzone[1]; },
       nullptr},
  };
  // The filmstrip opens on two snapshots: a ring of one could never show it.
  EXPECT_EQ(kRewindMinDepth, 2);
  testdir::TempDir dir;
  ScopedHostReader reader;
  FakeRewindCore core;
  s_snapshot_bytes = 0;  // no buffers: only the ring's shape is asked
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (const LauncherSettingRow* row = launcher_settings_row(c.section, c.key)) {
      ASSERT_TRUE(c.launcher) << "the launcher keeps this key";
      EXPECT_EQ(row->min, c.lo);
      EXPECT_EQ(row->max, c.hi);
    } else {
      EXPECT_FALSE(c.launcher);
    }
    const std::string mid = std::to_string((c.lo + c.hi) / 2);
    for (const std::string& v : {std::to_string(c.lo - 1), std::to_string(c.lo), mid, std::to_string(c.hi),
                                std::to_string(c.hi + 1), std::to_string(c.hi * 6), std::string("-99999999999999999999"),
                                std::string("99999999999999999999")}) {
      SCOPED_TRACE(std::string(c.key) + " = " + v);
      const long long n = std::strtoll(v.c_str(), nullptr, 10);  // past 64 bits: the nearer limit
      const bool in = n >= c.lo && n <= c.hi;
      const long long held = n < c.lo ? c.lo : n > c.hi ? c.hi : n;
      const std::string line = std::string(c.key) + " = " + v;
      const std::string said = line + " is outside " + std::to_string(c.lo) + ".." + std::to_string(c.hi) + "; ";

      const std::string err = game_reads(dir, c.section, line);
      const std::string path = dir.file("config.ini");
      const std::string who = c.game ? "the game" : "the launcher";
      EXPECT_EQ(err, in ? std::string() : path + ":2: " + said + who + " uses " + std::to_string(held) + "\n");
      if (c.game) {
        EXPECT_EQ(c.game(), held) << "the game";
      }
      char note[512];
      EXPECT_EQ(launcher_config_refused_note(path.c_str(), note, sizeof note), in ? 0 : 1) << "the footer";
      if (!in) {
        EXPECT_EQ(std::string(note), path + ":2: " + said + who + " uses " + std::to_string(held));
      }

      if (c.launcher) {
        TrovikLauncherCConfig cfg = offering_all(path);
        TrovikLauncherCSettings s{};
        *c.launcher(s) = -7;
        launcher_settings_load(&s, &cfg);
        EXPECT_EQ(*c.launcher(s), held) << "the launcher";
      }

      if (c.env) {
        std::string switch_err;
        const int got = !std::strcmp(c.key, "RunAhead") ? runahead_from_switch(v.c_str(), &switch_err)
                                                        : ring_from_switch(c.env, v.c_str(), c.key[0] == 'D', &switch_err);
        EXPECT_EQ(got, held) << "the switch";
        const std::string told = std::string(c.env) + " = " + v + " is outside " + std::to_string(c.lo) + ".." +
                                 std::to_string(c.hi) + "; the game uses " + std::to_string(held) + "\n";
        EXPECT_EQ(switch_err.find(told) != std::string::npos, !in) << switch_err;
      }
    }
  }
  // The same line with a comment after it is the same number for the game
  // and the launcher; an empty value is none for either (the setting keeps
  // its value), and said.
  for (const Case& c : cases) {
    for (const std::string& v : {std::to_string(c.lo - 1) + " ; under", std::string(""), std::string("; none")}) {
      SCOPED_TRACE(std::string(c.key) + " = " + v);
      const bool empty = v.empty() || v[0] == ';';
      const std::string line = std::string(c.key) + " = " + v;
      game_reads(dir, c.section, "");
      const long long built_in = c.game ? c.game() : 0;
      const std::string said = game_reads(dir, c.section, line);
      const std::string path = dir.file("config.ini");
      if (c.game) {
        EXPECT_EQ(c.game(), empty ? built_in : c.lo) << "the game";
      }
      const std::string who = c.game ? "the game" : "the launcher";
      const std::string note = empty ? "the game cannot read '" + line + "': an empty value is not a whole number; it "
                                                                           "ignores the line"
                                     : std::string(c.key) + " = " + std::to_string(c.lo - 1) + " is outside " +
                                           std::to_string(c.lo) + ".." + std::to_string(c.hi) + "; " + who + " uses " +
                                           std::to_string(c.lo);
      EXPECT_EQ(said, path + ":2: " + note + "\n") << "one wording on standard error and in the footer";
      char footer[512];
      EXPECT_EQ(launcher_config_refused_note(path.c_str(), footer, sizeof footer), 1) << "the footer";
      EXPECT_EQ(std::string(footer), path + ":2: " + note);
      if (c.launcher) {
        TrovikLauncherCConfig cfg = offering_all(path);
        TrovikLauncherCSettings s{};
        *c.launcher(s) = -7;
        launcher_settings_load(&s, &cfg);
        EXPECT_EQ(*c.launcher(s), empty ? -7 : c.lo) << "the launcher";
      }
    }
  }
  // A rewind value the host hands over is held the same.
  for (const bool depth : {true, false}) {
    const char* name = depth ? "RERIRERIRU_REWIND_DEPTH" : "RERIRERIRU_REWIND_INTERVAL";
    const int lo = depth ? kRewindMinDepth : kRewindMinInterval, hi = depth ? kRewindMaxDepth : kRewindMaxInterval;
    for (int v : {lo - 1, hi + 1}) {
      snes_rewind_set_defaults(1, depth ? v : kRewindDefaultDepth, depth ? kRewindDefaultInterval : v);
      const int fallback = depth ? kRewindDefaultDepth : kRewindDefaultInterval;
      EXPECT_EQ(ring_from_switch(name, nullptr, depth), v > 0 ? (v < lo ? lo : hi) : fallback) << name << " " << v;
      snes_rewind_set_defaults(1, kRewindDefaultDepth, kRewindDefaultInterval);
    }
  }
  // A switch that is no number is said in the same words as the others, on
  // the display too, and the host's value stands; a held one is shown as
  // well.
  std::string said;
  snes_osd_reset();
  EXPECT_EQ(runahead_from_switch("two", &said), 0);
  EXPECT_NE(said.find("RERIRERIRU_RUNAHEAD = two is not a whole number; the game ignores it and keeps 0\n"),
            std::string::npos)
      << said;
  auto shown = [] {
    std::string text = snes_osd_message_text();
    for (char& c : text) c = c == '\n' ? ' ' : c;  // the display breaks it into lines
    return text;
  };
  EXPECT_NE(shown().find("RUNAHEAD = two is not a whole number"), std::string::npos) << shown();
  snes_osd_reset();
  EXPECT_EQ(runahead_from_switch("9", &said), kConfigMaxRunAhead);
  EXPECT_NE(shown().find("RUNAHEAD = 9 is outside 0..4"), std::string::npos) << shown();
  snes_osd_reset();
  // The written config.ini names the same ranges to the player.
  const std::string text = ConfigDefaultIniText(false);
  EXPECT_NE(text.find("Depth\n# snapshots (" + std::to_string(kRewindMinDepth) + ".." +
                      std::to_string(kRewindMaxDepth) + ") taken every Interval frames (" +
                      std::to_string(kRewindMinInterval) + ".." + std::to_string(kRewindMaxInterval) + ")"),
            std::string::npos)
      << text;
  g_config = HostConfig{};
}

// A ring that takes much memory says so on the display when it is sized; the
// default one does not.
TEST(SettingRanges, ALargeRewindRingIsToldToThePlayer) {
  FakeRewindCore core;
  EnvGuard env;
  env.set("RERIRERIRU_REWIND", nullptr);
  env.set("RERIRERIRU_REWIND_DEPTH", nullptr);
  env.set("RERIRERIRU_REWIND_INTERVAL", nullptr);
  s_snapshot_bytes = 400 * 1024;
  snes_osd_reset();
  snes_rewind_set_defaults(1, kRewindDefaultDepth, kRewindDefaultInterval);
  CaptureStderr();
  snes_rewind_configure();
  GetCapturedStderr();
  EXPECT_STREQ(snes_osd_message_text(), "") << "60 snapshots of 400 KB are no news";

  snes_rewind_shutdown();
  snes_rewind_set_defaults(1, 240, kRewindDefaultInterval);
  CaptureStderr();
  snes_rewind_configure();
  std::string err = GetCapturedStderr();
  const std::string shown = snes_osd_message_text();
  EXPECT_NE(shown.find("240 snapshots"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" MB"), std::string::npos) << shown;
  EXPECT_NE(err.find("Rewind keeps 240 snapshots in"), std::string::npos) << err;
}

// Every key the game's writer and the launcher's writer put into config.ini,
// with a value as each writes it: the game's reader passes each without a
// complaint, and each is read by the game (its field takes the value), by the
// launcher (its table has the row and takes the value), or by both.
TEST(ConfigKeys, EveryKeyEitherWriterPutsIsReadBySomeone) {
  enum Writer { kGame = 1, kLauncher = 2, kBoth = 3 };
  using Probe = std::function<bool()>;
  struct Row {
    const char* section;
    const char* key;
    const char* value;
    int writers;
    Probe game;  // null: the game does not read it
  };
  const HostConfig& g = g_config;
  const Row rows[] = {
      {"Graphics", "WindowScale", "4", kBoth, [&] { return g.window_scale == 4; }},
      {"Graphics", "Fullscreen", "2", kBoth, [&] { return g.fullscreen == 2; }},
      {"Graphics", "DisplayAspect", "8:7", kBoth, [&] { return g.display_aspect == 1; }},
      {"Graphics", "OutputMethod", "OpenGL", kBoth, [&] { return g.output_method == 2; }},
      {"Graphics", "LinearFiltering", "1", kBoth, [&] { return g.linear_filtering; }},
      {"Graphics", "IgnoreAspectRatio", "1", kLauncher, [&] { return g.ignore_aspect_ratio; }},
      {"Graphics", "IntegerScale", "0", kGame, [&] { return !g.integer_scale; }},
      {"Graphics", "Shader", "a.glslp", kBoth, [&] { return g.shader && !std::strcmp(g.shader, "a.glslp"); }},
      {"Graphics", "Widescreen", "1", kGame, [&] { return g.widescreen; }},
      {"Graphics", "FrameBlend", "1", kBoth, [&] { return g.frame_blend; }},
      {"Graphics", "VSync", "adaptive", kBoth, [&] { return g.vsync == 2; }},
      {"Graphics", "Renderer", "software", kBoth, [&] { return !std::strcmp(g.renderer, "software"); }},
      {"Sound", "EnableAudio", "0", kBoth, [&] { return !g.enable_audio; }},
      {"Sound", "AudioFreq", "44100", kBoth, [&] { return g.audio_freq == 44100; }},
      {"Sound", "Volume", "40", kBoth, [&] { return g.volume == 40; }},
      {"Sound", "Msu1Enabled", "1", kLauncher, nullptr},
      {"Sound", "Msu1Dir", "msu", kLauncher, nullptr},
      {"General", "SkipLauncher", "1", kBoth, [&] { return g.skip_launcher; }},
      {"General", "RunAhead", "2", kBoth, [&] { return g.run_ahead == 2; }},
      {"Netplay", "PlayerName", "Ann", kGame, [&] { return !std::strcmp(g.player_name, "Ann"); }},
      {"Rewind", "Enabled", "0", kBoth, [&] { return !g.rewind_enabled; }},
      {"Rewind", "Depth", "120", kBoth, [&] { return g.rewind_depth == 120; }},
      {"Rewind", "Interval", "3", kBoth, [&] { return g.rewind_interval == 3; }},
      {"GamepadMap", "GamepadDeadzone", "5000", kGame, [&] { return g.gamepad_deadzone == 5000; }},
      {"GamepadMap", "Deadzone", "38", kLauncher, nullptr},
      {"GamepadMap", "DeadzoneP2", "20", kLauncher, nullptr},
      {"Controller", "GuidP1", "030000005e0400008e02000014010000", kLauncher, nullptr},
      {"Controller", "GuidP2", "030000005e0400008e02000014010000", kLauncher, nullptr},
      {"GamepadMap", "EnableGamepad1", "false", kBoth, [&] { return !g.enable_gamepad[0]; }},
      {"GamepadMap", "EnableGamepad2", "false", kBoth, [&] { return !g.enable_gamepad[1]; }},
      {"GamepadMap", "EnableGamepad3", "true", kGame, [&] { return g.enable_gamepad[2]; }},
      {"GamepadMap", "EnableGamepad4", "true", kGame, [&] { return g.enable_gamepad[3]; }},
      {"GamepadMap", "EnableGamepad5", "true", kGame, [&] { return g.enable_gamepad[4]; }},
      {"GamepadMap", "EnableGamepad6", "true", kGame, [&] { return g.enable_gamepad[5]; }},
      {"GamepadMap", "EnableGamepad7", "true", kGame, [&] { return g.enable_gamepad[6]; }},
      {"GamepadMap", "EnableGamepad8", "true", kGame, [&] { return g.enable_gamepad[7]; }},
      {"Controller", "SourceP1", "2", kBoth, [&] { return g.source_player[0] == 2; }},
      {"Controller", "SourceP2", "1", kBoth, [&] { return g.source_player[1] == 1; }},
      {"Controller", "SourceP3", "2", kGame, [&] { return g.source_player[2] == 2; }},
      {"Controller", "SourceP4", "2", kGame, [&] { return g.source_player[3] == 2; }},
      {"Controller", "SourceP5", "2", kGame, [&] { return g.source_player[4] == 2; }},
      {"Controller", "SourceP6", "2", kGame, [&] { return g.source_player[5] == 2; }},
      {"Controller", "SourceP7", "2", kGame, [&] { return g.source_player[6] == 2; }},
      {"Controller", "SourceP8", "2", kGame, [&] { return g.source_player[7] == 2; }},
      {"KeyMap", "VolumeUp", "Keypad +", kGame, [] { return true; }},
      {"KeyMap", "VolumeDown", "Keypad -", kGame, [] { return true; }},
  };
  auto name = [](const char* section, const char* key) { return std::string(section) + "/" + key; };
  std::set<std::string> game_written, launcher_written;
  for (const Row& r : rows) {
    if (r.writers & kGame) game_written.insert(name(r.section, r.key));
    if (r.writers & kLauncher) launcher_written.insert(name(r.section, r.key));
  }

  // The launcher writes its table and the two gamepad switches.
  std::set<std::string> launcher_table = {"GamepadMap/EnableGamepad1", "GamepadMap/EnableGamepad2"};
  for (const LauncherSettingRow& r : kSettings) launcher_table.insert(name(r.section, r.key));
  EXPECT_EQ(launcher_table, launcher_written);

  // The game writes its settings rows: every seat's, the rewind keys, and the
  // key-map pair after its migration (held by the table as written).
  testdir::TempDir dir;
  ConfigSetPadSeats(8);
  ConfigEnableRewindKeys(true);
  g_config = HostConfig{};
  std::string path = dir.write("config.ini", "");
  WriteConfigFile(path.c_str());
  ConfigEnableRewindKeys(false);
  ConfigSetPadSeats(2);
  std::set<std::string> game_table = {"KeyMap/VolumeUp", "KeyMap/VolumeDown"};
  std::string section;
  std::string written = slurp(dir, "config.ini");
  for (size_t at = 0; at < written.size();) {
    size_t end = written.find('\n', at);
    std::string line = written.substr(at, end - at);
    at = end == std::string::npos ? written.size() : end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    game_table.insert(section + "/" + line.substr(0, line.find(" =")));
  }
  EXPECT_EQ(game_table, game_written);

  ScopedHostReader reader;
  for (const Row& r : rows) {
    SCOPED_TRACE(name(r.section, r.key) + " = " + r.value);
    EXPECT_EQ(game_reads(dir, r.section, std::string(r.key) + " = " + r.value), "") << "no complaint";
    const LauncherSettingRow* row = launcher_settings_row(r.section, r.key);
    bool launcher_reads = false;
    if (row) {
      std::string p = dir.write("config.ini", "[" + std::string(r.section) + "]\n" + r.key + " = " + r.value + "\n");
      TrovikLauncherCConfig cfg = offering_all(p);
      TrovikLauncherCSettings before{}, after{};
      std::memset(&before, 0x55, sizeof before);
      std::memcpy(&after, &before, sizeof after);
      launcher_settings_load(&after, &cfg);
      launcher_reads = std::memcmp(&before, &after, sizeof before) != 0;
    }
    if (r.game) {
      game_reads(dir, r.section, std::string(r.key) + " = " + r.value);
      EXPECT_TRUE(r.game()) << "the game reads it";
    }
    EXPECT_TRUE(r.game || launcher_reads) << "someone reads it";
    if (r.writers & kLauncher && std::strncmp(r.key, "EnableGamepad", 13)) {
      EXPECT_TRUE(launcher_reads);
    }
  }
  g_config = HostConfig{};
}
