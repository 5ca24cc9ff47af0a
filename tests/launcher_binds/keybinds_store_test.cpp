#include <cstring>
#include <string>

#include "launcher/binds/launcher_keybinds_store.h"
#include "tests/launcher_binds/binds_test_util.h"

namespace {

// The store is process-wide: every test starts and ends at the defaults.
struct KeybindsDefaults {
  KeybindsDefaults() { reset(); }
  ~KeybindsDefaults() { reset(); }
  static void reset() {
    zazoviru_keybinds_reset_player(1);
    zazoviru_keybinds_reset_player(2);
  }
};

const char kHeaderText[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Player 1 reads them whenever no\n"
    "# gamepad sits in its seat; another player only when its Input source is\n"
    "# Keyboard. With two players on the keyboard, rebind one of them.\n"
    "\n";

const char kDefaultSection[] =
    "a       = X\nb       = Z\nx       = S\ny       = A\nl       = C\nr       = V\nstart   = Return\n"
    "select  = Right Shift\nup      = Up\ndown    = Down\nleft    = Left\nright   = Right\nl2      = Q\n"
    "r2      = E\nl3      = None\nr3      = None\n\n";

}  // namespace

TEST(KeybindsStore, FreshFileIsTheHeaderAndBothPlayers) {
  KeybindsDefaults defaults;
  testdir::TempDir dir;
  testdir::ScopedCwd cwd(dir.path);
  EXPECT_EQ(std::strlen(kHeaderText), 653u);
  testing::internal::CaptureStdout();
  zazoviru_keybinds_init(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote keybinds.ini\n");
  EXPECT_EQ(slurp(dir, "keybinds.ini"),
            std::string(kHeaderText) + "[player1]\n" + kDefaultSection + "[player2]\n" + kDefaultSection);
  testing::internal::CaptureStdout();
  zazoviru_keybinds_init(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Loaded keybinds.ini\n");
}

TEST(KeybindsStore, ParseTable) {
  KeybindsDefaults defaults;
  testdir::TempDir dir;
  std::string long_name(40, 'q');
  dir.write("keybinds.ini",
            "a = Space\n"  // before any header: ignored
            "[player1]\n"
            "A = x\n"
            "b = lshift\n"
            "x = none\n"
            "y =\n"
            "l = Esc\n"
            "r = " + long_name + "\n"
            "start\n"
            "bogus = Q\n"
            "  ; comment\n"
            "[Player2]\n"
            "a = Tab\n"
            "[player3]\n"
            "a = Tab\n"
            "[player2]\n"
            "start = Space\n");
  testing::internal::CaptureStdout();
  zazoviru_keybinds_init((dir / "anything.cfg").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Loaded " + dir.file("keybinds.ini") + "\n");
  struct {
    int player, row;
    uint32_t want;
  } rows[] = {{1, 0, 27}, {1, 1, 225}, {1, 2, 0},  {1, 3, 0},  {1, 4, 41}, {1, 5, 0},
              {1, 6, 40}, {2, 0, 27},  {2, 6, 44}, {2, 7, 229}, {3, 0, 27}, {1, 16, 0}};
  for (const auto& r : rows) EXPECT_EQ(zazoviru_keybinds_get_button(r.player, r.row), r.want) << r.player << "/" << r.row;
  // What the game makes of the lines it does not read as written, by file
  // and line, as the game says them; "none" in any case is no complaint.
  const std::string file = dir.file("keybinds.ini");
  const std::string notes = file + ":8: '" + long_name + "' names no key; r stays unbound\n" + file +
                            ":9: 'start' is not a 'button = key' line; it is skipped\n" + file +
                            ":10: 'bogus' is no button of the pad; the line is skipped";
  EXPECT_EQ(std::string(zazoviru_keybinds_notes()), notes);
  EXPECT_EQ(std::string(zazoviru_keybinds_player_notes(1)), notes);
  EXPECT_STREQ(zazoviru_keybinds_player_notes(2), "");
  EXPECT_STREQ(zazoviru_keybinds_player_notes(3), "");
  EXPECT_EQ(zazoviru_keybinds_button_count(), 16);
  EXPECT_STREQ(zazoviru_keybinds_button_name(7), "select");
  EXPECT_STREQ(zazoviru_keybinds_button_name(16), "?");
}

TEST(KeybindsStore, SaveKeepsOtherSections) {
  KeybindsDefaults defaults;
  testdir::TempDir dir;
  dir.write("keybinds.ini",
            "# old header\n[player1]\na = Q\n\n[player3]\n# third seat\na = J\nb = K\n\n[player2]\nb = M\n[player8]\nup = I\n");
  std::string probe = dir / "x";
  testing::internal::CaptureStdout();
  zazoviru_keybinds_init(probe.c_str());
  zazoviru_keybinds_set_button(1, 6, 44);
  EXPECT_EQ(zazoviru_keybinds_save(), 1);
  testing::internal::GetCapturedStdout();
  std::string text = slurp(dir, "keybinds.ini");
  EXPECT_EQ(text.find("# old header"), std::string::npos);
  EXPECT_NE(text.find("[player1]\na       = Q\n"), std::string::npos);
  EXPECT_NE(text.find("start   = Space\n"), std::string::npos);
  EXPECT_NE(text.find("[player2]\na       = X\nb       = M\n"), std::string::npos);
  EXPECT_NE(text.find("\n\n[player3]\n# third seat\na = J\nb = K\n\n[player8]\nup = I\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[player1]"), text.rfind("[player1]"));
}

TEST(KeybindsStore, ButtonMask) {
  KeybindsDefaults defaults;
  bool state[512] = {};
  state[27] = true;  // X
  EXPECT_EQ(zazoviru_keybinds_read_player(state, 1), 0x8);
  state[29] = true;  // Z
  state[79] = true;  // Right
  EXPECT_EQ(zazoviru_keybinds_read_player(state, 2), 0x8 | 0x800 | 0x10);
  EXPECT_EQ(zazoviru_keybinds_read_player(nullptr, 1), 0);
  zazoviru_keybinds_set_button(2, 0, 0);
  EXPECT_EQ(zazoviru_keybinds_read_player(state, 2), 0x800 | 0x10);
}
