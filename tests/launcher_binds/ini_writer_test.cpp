#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/model/launcher_ini_writer.h"
#include "base/file_replace.h"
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
    {"a header without its closing bracket is none: a real one is added", "[A\nk = 1\n", "A", "k", "2",
     "[A\nk = 1\n\n[A]\nk = 2\n"},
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

namespace {

std::vector<std::string> names_in(const testdir::TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A pid no process has: a child that has ended and been reaped.
pid_t ended_pid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int st = 0;
  waitpid(pid, &st, 0);
  return pid;
}

}  // namespace

// A rewrite cut short leaves "<file>.tmp-<pid>-XXXXXX"; the sweep removes
// those nobody holds locked, whatever pid they name, and nothing else.
TEST(IniWriter, TheSweepRemovesOnlyTheTemporaryFilesOfEndedRewrites) {
  testdir::TempDir dir;
  const std::string path = dir.write("config.ini", "[A]\nk = 1\n");
  const std::string dead = std::to_string(ended_pid()), own = std::to_string(getpid());
  struct {
    std::string name;
    bool stays;
  } files[] = {
      {"config.ini.tmp-" + dead + "-aB3xYz", false},     // its writer was killed
      {"config.ini.tmp-1-aB3xYz", false},                // pid 1 runs, but nothing holds the file
      {"config.ini.tmp-" + own + "-aB3xYz", false},      // the sweeper's own pid (a pid namespace's)
      {"config.ini.tmp-" + dead + "-held00", true},      // held by a running writer (another pid namespace)
      {"config.ini.tmp-" + dead + "-aB3xY", true},       // not the pattern
      {"config.ini.tmp-" + dead + "-aB3xYz.x", true},
      {"config.ini.backup", true},                       // the player's
      {"config.ini.aB3xYz", true},                       // an older build's name: could be the player's
      {"keybinds.ini.tmp-" + dead + "-aB3xYz", true},    // another file's
  };
  for (const auto& f : files) dir.write(f.name, "partial");
  int held = open((dir / ("config.ini.tmp-" + dead + "-held00")).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(launcher_file_replace_sweep(path.c_str()), 3);
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(dir / f.name), f.stays) << f.name;
  // A folder's sweep (the saves folder at start) takes every file's.
  EXPECT_EQ(file_replace_sweep_folder(dir.path.c_str()), 1);
  close(held);
  EXPECT_FALSE(std::filesystem::exists(dir / ("keybinds.ini.tmp-" + dead + "-aB3xYz")));
  EXPECT_TRUE(std::filesystem::exists(dir / ("config.ini.tmp-" + dead + "-held00")));
  EXPECT_EQ(slurp(dir, "config.ini"), "[A]\nk = 1\n");
}

// Another running copy rewriting the same file meanwhile loses nothing:
// every one of its rewrites lands while this one sweeps and rewrites too.
TEST(IniWriter, ASweepNeverTakesTheFileAnotherCopyIsWriting) {
  testdir::TempDir dir;
  const std::string path = dir.write("config.ini", "[A]\nk = 0\n");
  const std::string big(256 * 1024, '#');
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (int i = 0; i < 40; ++i)
      if (!launcher_file_replace(path.c_str(), big.data(), big.size())) _exit(1);
    _exit(0);
  }
  int st = 0, sweeps = 0;
  while (waitpid(writer, &st, WNOHANG) == 0) {
    launcher_file_replace_sweep(path.c_str());
    EXPECT_TRUE(launcher_file_replace(path.c_str(), "[A]\n", 4));
    ++sweeps;
  }
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "a rewrite of the other copy failed";
  EXPECT_GT(sweeps, 0);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"config.ini"});
}
