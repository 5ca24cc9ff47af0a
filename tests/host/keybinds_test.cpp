#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "host/base/host_globals.h"
#include "host/base/host_paths.h"
#include "host/base/sdl_compat.h"
#include "host/config/keybinds.h"
#include "host/play/launcher_bridge.h"
#include "host_test_util.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_config.h"
#include "services/overlay/osd.h"

namespace {

std::string golden(const char* name) { return read_text(std::string(KAVOSET_TEST_DATA_DIR) + "/golden/" + name); }

struct Keys {
  bool state[SDL_SCANCODE_COUNT] = {};
  Keys(std::initializer_list<SDL_Scancode> down) {
    for (SDL_Scancode s : down) state[s] = true;
  }
};

}  // namespace

TEST(Keybinds, MissingFileGetsTheDefaultFile) {
  TempDir dir;
  testing::internal::CaptureStdout();
  keybinds_init_at((dir / "keybinds.ini").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote " + (dir / "keybinds.ini") + "\n");
  EXPECT_EQ(read_text(dir / "keybinds.ini"), golden("keybinds_default.ini"));
  // Reading it back changes nothing and says so.
  testing::internal::CaptureStdout();
  keybinds_init_at((dir / "keybinds.ini").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Loaded " + (dir / "keybinds.ini") + "\n");
  EXPECT_EQ(keybinds_read_player_runner(Keys{SDL_SCANCODE_Z, SDL_SCANCODE_RETURN}.state, 1), 0x009);
  EXPECT_EQ(keybinds_read_player_runner(Keys{SDL_SCANCODE_Z, SDL_SCANCODE_RETURN}.state, 2), 0x009);
  EXPECT_EQ(keybinds_read_player(Keys{SDL_SCANCODE_Z, SDL_SCANCODE_V}.state, 1), 0x801);  // b high, r low
  EXPECT_EQ(keybinds_read_player_runner(Keys{SDL_SCANCODE_Z}.state, 3), 0);
  EXPECT_EQ(keybinds_read_player_runner(nullptr, 1), 0);
}

// A keybinds.ini that is a pipe, a device or a folder is named and left as
// it is; the default keys stand.
TEST(Keybinds, SpecialFilesKeepTheDefaults) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  mkdir((dir / "folder").c_str(), 0700);
  for (const std::string& path : {dir / "fifo", dir / "folder", std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    keybinds_init_at(path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(err.find("[Keybinds] Unable to read " + path + " (it is "), std::string::npos) << err;
    EXPECT_EQ(keybinds_read_player_runner(Keys{SDL_SCANCODE_Z, SDL_SCANCODE_RETURN}.state, 1), 0x009);
  }
}

TEST(Keybinds, ReadingRules) {
  TempDir dir;
  write_text(dir / "keybinds.ini",
             "; comment\n  up = Z  \n[player1]\nUP = None\nA = Q\nstart = enter\nselect = esc\nleft = bogus\n"
             "nonsense = X\nno equals\n# x = W\n[Player2]\nb = W\n[player2]\nb = Space\n[player3]\n" +
                 std::string(300, 'y') + "\nl = Tab\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  snes_osd_reset();
  keybinds_init_at((dir / "keybinds.ini").c_str());
  testing::internal::GetCapturedStdout();
  // Each line it skips, or a key it cannot name, is said with the file and
  // the line (the display hears of the first); "None" is no complaint.
  const std::string err = testing::internal::GetCapturedStderr(), file = dir / "keybinds.ini";
  EXPECT_NE(err.find(file + ":8: 'bogus' names no key; left stays unbound\n"), std::string::npos) << err;
  EXPECT_NE(err.find(file + ":9: 'nonsense' is no button of the pad; the line is skipped\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(file + ":10: 'no equals' is not a 'button = key' line; it is skipped\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find(":4:"), std::string::npos) << err;
  // The display names the first, and says that more follow.
  EXPECT_NE(std::string(snes_osd_message_text()).find("'bogus' names"), std::string::npos) << snes_osd_message_text();
  snes_osd_end(snes_osd_message_text());  // the next one waiting follows
  std::string then = snes_osd_message_text();
  for (char& c : then)
    if (c == '\n') c = ' ';
  EXPECT_EQ(then.rfind("(and 3 more such lines in ", 0), 0u) << then;
  snes_osd_reset();
  EXPECT_EQ(keybinds_get_button(1, 8), 0);  // up unbound
  EXPECT_EQ(keybinds_read_player_runner(Keys{SDL_SCANCODE_UP, SDL_SCANCODE_Z}.state, 1), 0x001);
  EXPECT_EQ(keybinds_get_button(1, 0), SDL_SCANCODE_Q);
  EXPECT_EQ(keybinds_get_button(1, 6), SDL_SCANCODE_RETURN);
  EXPECT_EQ(keybinds_get_button(1, 7), SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(keybinds_get_button(1, 10), 0);             // an unknown name unbinds
  EXPECT_EQ(keybinds_get_button(1, 2), SDL_SCANCODE_S);  // the commented line did nothing
  EXPECT_EQ(keybinds_get_button(2, 1), SDL_SCANCODE_SPACE);  // [Player2] was ignored
  EXPECT_EQ(keybinds_get_button(3, 4), SDL_SCANCODE_TAB);    // after an overlong line
  EXPECT_STREQ(keybinds_button_name(12), "?");
  EXPECT_EQ(keybinds_button_count(), 12);
}

// keybinds.ini is named as config.ini is, by its place from the working
// folder, the same on standard error, on the display and in the launcher's
// notes; what a line quotes of itself prints as itself.
TEST(Keybinds, ALineIsNamedAsConfigIniLinesAreAndPrintable) {
  TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  write_text(dir / "keybinds.ini", "[player1]\na = \x1b[31m\nb\xE2\x80\xAE = Z\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  snes_osd_reset();
  keybinds_init_at((dir / "keybinds.ini").c_str());
  zazoviru_keybinds_init((dir / "keybinds.ini").c_str());
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string first = "keybinds.ini:2: '\\x1B[31m' names no key; a stays unbound",
                    second =
                        "keybinds.ini:3: 'b\\xE2\\x80\\xAE' is no button of the pad; the line is skipped";
  EXPECT_EQ(err, first + "\n" + second + "\n");
  // The display wraps its lines; the words are the same.
  std::string shown = snes_osd_message_text();
  for (char& c : shown)
    if (c == '\n') c = ' ';
  EXPECT_EQ(shown.rfind(first, 0), 0u) << shown;
  EXPECT_EQ(std::string(zazoviru_keybinds_notes()), first + "\n" + second);
  snes_osd_reset();
}

TEST(Keybinds, ExtraPlayersAreWrittenWhenNamedOrBound) {
  TempDir dir;
  write_text(dir / "keybinds.ini", "[player3]\na = None\n");
  testing::internal::CaptureStdout();
  keybinds_init_at((dir / "keybinds.ini").c_str());
  testing::internal::GetCapturedStdout();
  keybinds_set_button(5, 11, SDL_SCANCODE_K);
  ASSERT_TRUE(keybinds_save());
  std::string out = read_text(dir / "keybinds.ini");
  std::string p3 = "[player3]\n";
  for (const char* n : {"a", "b", "x", "y", "l", "r", "start", "select", "up", "down", "left", "right"}) {
    char line[32];
    std::snprintf(line, sizeof line, "%-7s = None\n", n);
    p3 += line;
  }
  EXPECT_NE(out.find(p3 + "\n[player5]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("right   = K\n"), std::string::npos);
  EXPECT_EQ(out.find("[player4]"), std::string::npos);
  keybinds_reset_player(5);
  EXPECT_EQ(keybinds_get_button(5, 11), 0);
}

TEST(Keybinds, FileSitsBesideTheExecutable) {
  TempDir dir;
  rerireriru_paths_override_exe((dir / "kavoset").c_str());
  testing::internal::CaptureStdout();
  keybinds_init(nullptr, "kavoset");  // started through PATH: argv[0] has no folder
  testing::internal::GetCapturedStdout();
  rerireriru_paths_override_exe(nullptr);
  EXPECT_EQ(std::string(keybinds_path()), dir / "keybinds.ini");
  EXPECT_TRUE(exists(dir / "keybinds.ini"));
}

// One keybinds.ini for the game and the launcher: beside --config, else the
// kept path, else beside argv[0], else in the working directory.
TEST(Keybinds, OneFileIsLocatedForTheRun) {
  TempDir dir;
  rerireriru_paths_override_exe((dir / "kavoset").c_str());
  const struct {
    const char* config;
    const char* program;
    std::string want;
  } cases[] = {{"/srv/play/config.ini", nullptr, "/srv/play/keybinds.ini"},
               {"D:\\play\\config.ini", nullptr, "D:\\play\\keybinds.ini"},
               {"config.ini", nullptr, "keybinds.ini"},
               {nullptr, "/usr/games/kavoset", dir / "keybinds.ini"},
               {"", "kavoset", dir / "keybinds.ini"}};
  for (const auto& c : cases) {
    char buf[512];
    ASSERT_TRUE(keybinds_locate(c.config, c.program, buf, sizeof buf)) << (c.config ? c.config : "(none)");
    EXPECT_EQ(std::string(buf), c.want);
  }
  // Without the executable's own path: argv[0]'s folder, else the working directory.
  rerireriru_paths_override_exe("NoFolder");
  char buf[512];
  ASSERT_TRUE(keybinds_locate(nullptr, "/usr/games/kavoset", buf, sizeof buf));
  EXPECT_STREQ(buf, "/usr/games/keybinds.ini");
  ASSERT_TRUE(keybinds_locate(nullptr, "kavoset", buf, sizeof buf));
  EXPECT_STREQ(buf, "keybinds.ini");
  rerireriru_paths_override_exe(nullptr);
}

// A key bound in the launcher is the key the game reads, under --config and
// in a read-only install: the host hands the launcher its own path before
// either side has read the file.
TEST(Keybinds, LauncherAndGameShareTheFile) {
  CwdGuard guard;  // a read-only install moves the working directory
  TempDir dir;
  testdir::ScopedEnv config_home("XDG_CONFIG_HOME", (dir / "cfg").c_str());
  testdir::ScopedEnv data_home("XDG_DATA_HOME", (dir / "data").c_str());
  mkdir((dir / "conf").c_str(), 0700);
  mkdir((dir / "bin").c_str(), 0700);
  write_text(dir / "conf/config.ini", "[General]\n");
  static char kept[1024];
  const struct {
    const char* what;
    const char* exe;
    std::string want;
  } cases[] = {{"--config", "bin/kavoset", dir / "conf/keybinds.ini"},
               {"read-only install", "/proc/self/kavoset", dir / "cfg/kavoset/keybinds.ini"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testdir::ScopedCwd in(dir.path);
    std::string exe = c.exe[0] == '/' ? c.exe : dir / c.exe;
    rerireriru_paths_override_exe(exe.c_str());
    std::string config = dir / "conf/config.ini";
    if (c.exe[0] == '/') {  // /proc refuses new files even to root
      testing::internal::CaptureStderr();
      ASSERT_EQ(rerireriru_anchor_to_exe_dir(), 2);
      testing::internal::GetCapturedStderr();
      ASSERT_TRUE(rerireriru_kept_file_path("config.ini", kept, sizeof kept));
      config = kept;
    }
    g_active_config_file = config.c_str();
    auto* settings = static_cast<TrovikLauncherCSettings*>(std::calloc(1, sizeof(TrovikLauncherCSettings)));
    auto* lcfg = static_cast<TrovikLauncherCConfig*>(std::calloc(1, sizeof(TrovikLauncherCConfig)));
    BuildLauncherConfig(settings, lcfg, config.c_str(), 0);
    ASSERT_NE(lcfg->binds_path, nullptr);
    EXPECT_EQ(std::string(lcfg->binds_path), c.want);

    testing::internal::CaptureStdout();
    launcher_binds_load(nullptr, config.c_str(), lcfg->binds_path);  // creates the file
    zazoviru_keybinds_set_button(1, 0, SDL_SCANCODE_K);              // a = K
    zazoviru_keybinds_save();
    keybinds_init(g_active_config_file, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(keybinds_path()), c.want);
    EXPECT_EQ(keybinds_get_button(1, 0), SDL_SCANCODE_K);
    EXPECT_FALSE(exists(cwd() + "/keybinds.ini"));

    zazoviru_keybinds_reset_player(1);
    g_active_config_file = nullptr;
    g_launcher_config_path = g_launcher_keybinds_path = nullptr;
    rerireriru_paths_reset_homes();
    rerireriru_paths_override_exe(nullptr);
    std::free(settings);
    std::free(lcfg);
  }
}
