#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "host/base/host_paths.h"
#include "host/config/keybinds.h"
#include "host/base/sdl_compat.h"
#include "host_test_util.h"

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
  keybinds_init_at((dir / "keybinds.ini").c_str());
  testing::internal::GetCapturedStdout();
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
  keybinds_init("kavoset");  // started through PATH: argv[0] has no folder
  testing::internal::GetCapturedStdout();
  rerireriru_paths_override_exe(nullptr);
  EXPECT_EQ(std::string(keybinds_path()), dir / "keybinds.ini");
  EXPECT_TRUE(exists(dir / "keybinds.ini"));
}
