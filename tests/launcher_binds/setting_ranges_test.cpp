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
int ring_from_switch(const char* name, const char* value, bool depth) {
  EnvGuard env;
  env.set("RERIRERIRU_REWIND", nullptr);
  env.set("RERIRERIRU_REWIND_DEPTH", nullptr);
  env.set("RERIRERIRU_REWIND_INTERVAL", nullptr);
  env.set(name, value);
  snes_rewind_shutdown();
  CaptureStderr();
  snes_rewind_configure();
  GetCapturedStderr();
  return depth ? snes_rewind_depth() : snes_rewind_interval();
}

}  // namespace

// [Rewind] Depth and Interval, and the sample rate, taken by config.ini's
// reader, the launcher and (for rewind) the environment switch: a value is
// taken by all of them or by none, and the switch clamps into the same range.
TEST(SettingRanges, EachSettingHasOneRangeInEveryReader) {
  struct Case {
    const char* section;
    const char* key;
    const char* env;  // the switch, or null
    int lo, hi;       // the one range
    int32_t TrovikLauncherCSettings::*field;
    int32_t HostConfig::*game;  // null: the game's field is not 32-bit
  } cases[] = {
      {"Rewind", "Depth", "RERIRERIRU_REWIND_DEPTH", kRewindMinDepth, kRewindMaxDepth,
       &TrovikLauncherCSettings::rewind_depth, &HostConfig::rewind_depth},
      {"Rewind", "Interval", "RERIRERIRU_REWIND_INTERVAL", kRewindMinInterval, kRewindMaxInterval,
       &TrovikLauncherCSettings::rewind_interval, &HostConfig::rewind_interval},
      {"Sound", "AudioFreq", nullptr, 11025, 48000, &TrovikLauncherCSettings::audio_freq, nullptr},
  };
  // The filmstrip opens on two snapshots: a ring of one could never show it.
  EXPECT_EQ(kRewindMinDepth, 2);
  testdir::TempDir dir;
  ScopedHostReader reader;
  FakeRewindCore core;
  s_snapshot_bytes = 0;  // no buffers: only the ring's shape is asked
  for (const Case& c : cases) {
    for (int v : {c.lo - 1, c.lo, c.lo + 1, (c.lo + c.hi) / 2, c.hi, c.hi + 1, c.hi * 6}) {
      SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(v));
      const bool in = v >= c.lo && v <= c.hi;
      const std::string line = std::string(c.key) + " = " + std::to_string(v);
      std::string err = game_reads(dir, c.section, line);
      EXPECT_EQ(err.empty(), in) << err;
      if (in && c.game) {
        EXPECT_EQ(g_config.*c.game, v);
      }
      if (in && !c.game) {
        EXPECT_EQ(g_config.audio_freq, v);
      }

      std::string path = dir.write("config.ini", "[" + std::string(c.section) + "]\n" + line + "\n");
      TrovikLauncherCConfig cfg = offering_all(path);
      TrovikLauncherCSettings s{};
      s.*c.field = -7;
      launcher_settings_load(&s, &cfg);
      EXPECT_EQ(s.*c.field, in ? v : -7) << "the launcher";

      if (c.env) {
        const bool depth = c.key[0] == 'D';
        const int clamped = v < c.lo ? c.lo : v > c.hi ? c.hi : v;
        EXPECT_EQ(ring_from_switch(c.env, std::to_string(v).c_str(), depth), clamped) << "the switch";
        // The game's value as the host hands it over is held the same.
        snes_rewind_set_defaults(1, depth ? v : kRewindDefaultDepth, depth ? kRewindDefaultInterval : v);
        const int fallback = depth ? kRewindDefaultDepth : kRewindDefaultInterval;
        EXPECT_EQ(ring_from_switch(c.env, nullptr, depth), v > 0 ? clamped : fallback) << "the host's value";
        snes_rewind_set_defaults(1, kRewindDefaultDepth, kRewindDefaultInterval);
      }
    }
  }
  // The written config.ini names the same ranges to the player.
  const std::string text = ConfigDefaultIniText(false);
  EXPECT_NE(text.find("Depth\n# snapshots (" + std::to_string(kRewindMinDepth) + ".." +
                      std::to_string(kRewindMaxDepth) + ") taken every Interval frames (" +
                      std::to_string(kRewindMinInterval) + ".." + std::to_string(kRewindMaxInterval) + ")"),
            std::string::npos)
      << text;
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
