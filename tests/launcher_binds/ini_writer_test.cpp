#include <sys/stat.h>

#include <string>

#include "launcher/model/launcher_ini_writer.h"
#include "tests/launcher_binds/binds_test_util.h"

namespace {

struct WriteCase {
  const char* label;
  const char* input;  // null: no file
  const char* section;
  const char* key;
  const char* value;
  const char* expected;
};

const WriteCase kCases[] = {
    {"missing file", nullptr, "GamepadMap", "Controls", "A", "[GamepadMap]\nControls = A\n"},
    {"empty file", "", "KeyMap", "Reset", "Ctrl+R", "[KeyMap]\nReset = Ctrl+R\n"},
    {"CRLF stays CRLF, one key changed", "[Sound]\r\nVolume = 10\r\nAudioFreq = 32000\r\n", "Sound", "Volume", "55",
     "[Sound]\r\nVolume = 55\r\nAudioFreq = 32000\r\n"},
    {"a longer key of the same stem is not the key", "[GamepadMap]\nControlsP2 = A, B\n", "GamepadMap", "Controls",
     "X", "[GamepadMap]\nControlsP2 = A, B\nControls = X\n"},
    {"a commented line is revived", "[GamepadMap]\n# Deadzone = 5\nOther = 1\n", "GamepadMap", "Deadzone", "20",
     "[GamepadMap]\nDeadzone = 20\nOther = 1\n"},
    {"an active line wins over a commented one", "[G]\n#  k = 1\n  K=2\n", "G", "k", "3", "[G]\n#  k = 1\nk = 3\n"},
    {"inserted above the blank lines before the next section", "[A]\nx = 1\n\n\n[B]\ny = 2\n", "A", "z", "9",
     "[A]\nx = 1\nz = 9\n\n\n[B]\ny = 2\n"},
    {"a blank body takes the key right after the header", "[A]\n\n\n[B]\n", "A", "z", "9", "[A]\nz = 9\n\n\n[B]\n"},
    {"header case is kept", "[gamepadmap]\nControls = A\n", "GamepadMap", "Controls", "B",
     "[gamepadmap]\nControls = B\n"},
    {"new section after a non-empty last line", "[A]\nx = 1", "B", "y", "2", "[A]\nx = 1\n\n[B]\ny = 2\n"},
    {"new section after an empty last line", "[A]\nx = 1\n\n", "B", "y", "2", "[A]\nx = 1\n\n[B]\ny = 2\n"},
    {"a last line of blanks is not empty", "[A]\n  ", "B", "y", "2", "[A]\n  \n\n[B]\ny = 2\n"},
    {"only the first of two same-named sections", "[A]\nk = 1\n[A]\nk = 2\n", "A", "k", "3", "[A]\nk = 3\n[A]\nk = 2\n"},
    {"null value", "[A]\n", "A", "k", nullptr, "[A]\nk = \n"},
    {"other lines stay byte for byte", "; top\n[A]\n  weird line\t\nk=1 # c\n[B]\nk = 1\n", "B", "k", "2",
     "; top\n[A]\n  weird line\t\nk=1 # c\n[B]\nk = 2\n"},
    {"header without a closing bracket", "[A\nk = 1\n", "A", "k", "2", "[A\nk = 2\n"},
    {"indented header", "  [A]\nk = 1\n", "A", "k", "2", "  [A]\nk = 2\n"},
    {"a lone CR at the end is kept (its line is not ours)", "[A]\nk = 1\r", "A", "j", "2", "[A]\nk = 1\r\nj = 2\n"},
};

}  // namespace

TEST(IniWriter, Table) {
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.label);
    testdir::TempDir dir;
    std::string path = dir / "config.ini";
    if (c.input) dir.write("config.ini", c.input);
    EXPECT_EQ(launcher_ini_kv_write(path.c_str(), c.section, c.key, c.value), 1);
    EXPECT_EQ(slurp(dir, "config.ini"), c.expected);
  }
}

TEST(IniWriter, LongLinesAreCut) {
  testdir::TempDir dir;
  std::string path = dir / "c.ini";
  std::string value(900, 'v'), section(120, 's');
  ASSERT_EQ(launcher_ini_kv_write(path.c_str(), section.c_str(), "k", value.c_str()), 1);
  std::string text = slurp(dir, "c.ini");
  EXPECT_EQ(text, "[" + section.substr(0, 94) + "\n" + ("k = " + value).substr(0, 767) + "\n");
}

TEST(IniWriter, RefusesLineBreaksAndControlBytes) {
  testdir::TempDir dir;
  std::string path = dir.write("config.ini", "[A]\nk = 1\n");
  const char* bad[][3] = {{"A", "k", "x\ny"}, {"A", "k", "x\rk2 = 1"}, {"A\n[B]", "k", "1"},
                          {"A", "k\n", "1"},  {"A", "k", "\x01"},     {"A", "k", "a\x7f"}};
  for (const auto& b : bad) EXPECT_EQ(launcher_ini_kv_write(path.c_str(), b[0], b[1], b[2]), 0);
  EXPECT_EQ(slurp(dir, "config.ini"), "[A]\nk = 1\n");
  EXPECT_EQ(launcher_ini_kv_write(path.c_str(), "A", "k", "tab\there"), 1);
  EXPECT_EQ(slurp(dir, "config.ini"), "[A]\nk = tab\there\n");
}

TEST(IniWriter, ReplacesThroughATemporaryFileAndKeepsTheMode) {
  testdir::TempDir dir;
  std::string path = dir.write("config.ini", "[A]\nk = 1\n");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_EQ(launcher_ini_kv_write(path.c_str(), "A", "k", "2"), 1);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the old one's name
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  EXPECT_EQ(slurp(dir, "config.ini"), "[A]\nk = 2\n");
}

TEST(IniWriter, AFileThatCannotBeReadIsLeftAlone) {
  testdir::TempDir dir;
  std::string folder = dir / "config.ini";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(launcher_ini_kv_write(folder.c_str(), "A", "k", "1"), 0);
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(launcher_ini_kv_write((dir / "no/such/folder.ini").c_str(), "A", "k", "1"), 0);
}
