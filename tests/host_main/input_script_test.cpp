// The input-script parser and its frame-by-frame ticks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/input/host_input.h"
#include "host/input/input_script.h"
#include "runtime/core/cpu_state.h"
#include "tests/common/test_dir.h"

namespace {

// A scratch folder of the process's own, removed at exit (kept in a plain
// buffer: the at-exit removal runs after static strings are gone).
std::string scratch() {
  static char dir[512];
  if (!dir[0]) {
    std::snprintf(dir, sizeof dir, "%s/kavoset_script_XXXXXX", std::filesystem::temp_directory_path().c_str());
    if (!mkdtemp(dir)) return "/nonexistent";
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
  }
  return dir;
}

std::string s_last_err;

bool load(const std::string& text) {
  testdir::TempDir dir;
  std::string path = dir.write("script.txt", text);
  testing::internal::CaptureStderr();
  bool ok = LoadInputScript(path.c_str());
  s_last_err = testing::internal::GetCapturedStderr();
  return ok;
}

std::vector<uint32_t> ticks(int n) {
  std::vector<uint32_t> out;
  testing::internal::CaptureStderr();
  for (int i = 0; i < n; ++i) out.push_back(TickScript());
  testing::internal::GetCapturedStderr();
  return out;
}

TEST(ScriptButtons, MaskTable) {
  struct {
    const char* text;
    uint32_t want;
  } cases[] = {{"start", 0x008}, {"a+b", 0x101}, {"p2:a+b", 0x100000 | 0x001}, {"a++b", 0},
               {"+a", 0},        {"a,", 0x100},  {"x|y|l|r", 0xE02 | 0x200}, {"bogus", 0}};
  testing::internal::CaptureStderr();
  for (const auto& c : cases) EXPECT_EQ(ParseButtonMask(c.text), c.want) << c.text;
  testing::internal::GetCapturedStderr();
}

TEST(ScriptHex, BytesAndBounds) {
  std::vector<uint8_t> b;
  EXPECT_TRUE(ParseHexBytes(0x10, "01Ff", &b));
  EXPECT_EQ(b, (std::vector<uint8_t>{0x01, 0xFF}));
  EXPECT_FALSE(ParseHexBytes(0x10, "123", &b));
  EXPECT_FALSE(ParseHexBytes(0x10, "zz", &b));
  EXPECT_FALSE(ParseHexBytes(0x1FFFF, "0102", &b));
  EXPECT_TRUE(ParseHexBytes(0x1FFFF, "01", &b));
}

TEST(ScriptTicks, WaitPressWaitPress) {
  ASSERT_TRUE(load("wait 10\npress start 2\nwait 5\npress a\n"));
  std::vector<uint32_t> t = ticks(20);
  for (int f = 1; f <= 20; ++f) {
    uint32_t want = (f == 11 || f == 12) ? 0x008 : f == 19 ? 0x100 : 0;
    EXPECT_EQ(t[f - 1], want) << "frame " << f;
  }
  EXPECT_EQ(g_script_controllers, 1u);
}

TEST(ScriptTicks, PressZeroAndControllers) {
  ASSERT_TRUE(load("press start 0\npress p2:a+b\n"));
  std::vector<uint32_t> t = ticks(3);
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 0x100001u);
  EXPECT_EQ(g_script_controllers, 3u);
}

TEST(ScriptTicks, UntilTimesOutOnTheFourthCheck) {
  g_ram[0x100] = 0;
  ASSERT_TRUE(load("until 0100 == 5 3\n"));
  ticks(3);
  EXPECT_EQ(g_script_failed, 0);
  ticks(1);
  EXPECT_EQ(g_script_failed, 1);
  EXPECT_EQ(g_script_quit, 1);
}

TEST(ScriptTicks, UntilHoldsThenQuitInTheSameFrame) {
  g_ram[0x200] = 7;
  ASSERT_TRUE(load("until 0200 == 7\nquit\n"));
  ticks(1);
  EXPECT_EQ(g_script_quit, 1);
  EXPECT_EQ(g_script_failed, 0);
}

TEST(ScriptLines, RefusedForms) {
  struct {
    const char* text;
    size_t entries;
    int failed;
  } cases[] = {{"until16 1FFFF == 0\n", 0, 0},
               {"poke 7E0010 01\n", 0, 0},
               {"turbo maybe\n", 0, 1},
               {"frobnicate\n", 0, 0},
               {"dump ../x\ndump a/b\ndump a\\b\ndump ok\n", 1, 0},
               {"poke 0010 01 # comment\npokefor 0020 0203 5\nforcepoke 0030 04\n", 3, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(load(c.text));
    EXPECT_EQ(g_script_entries.size(), c.entries) << c.text;
    EXPECT_EQ(g_script_failed, c.failed) << c.text;
  }
}

// Counts never wrap, and a line is taken whole or not at all.
TEST(ScriptLines, HugeWaitsAndLongLines) {
  ASSERT_TRUE(load("wait 2147483647\nwait 2147483647\nwait 5\npress a 99999999999\nwait -4\nquit\n"));
  ASSERT_EQ(g_script_entries.size(), 2u);
  EXPECT_EQ(g_script_entries[0].wait, kScriptMaxWait);
  EXPECT_EQ(g_script_entries[0].frames, kScriptMaxWait);
  EXPECT_EQ(g_script_entries[1].wait, 0);
  EXPECT_NE(s_last_err.find("script: waits capped at 2147483646 frames\n"), std::string::npos) << s_last_err;

  // A comment running past the reader's line length that ends in "quit".
  std::string comment = "# " + std::string(300, 'x') + " quit\n";
  ASSERT_TRUE(load("press a 2\n" + comment + "press b 1\n"));
  EXPECT_EQ(g_script_entries.size(), 2u);
  for (const auto& e : g_script_entries) EXPECT_NE(e.kind, kScriptQuit);
  EXPECT_NE(s_last_err.find("script: line 2 is longer than 255 characters; ignored\n"), std::string::npos);
  // The longest line taken still counts.
  std::string longest = "press a 3" + std::string(kScriptMaxLine - 9, ' ') + "\n";
  ASSERT_EQ(longest.size(), kScriptMaxLine + 1);
  ASSERT_TRUE(load(longest));
  ASSERT_EQ(g_script_entries.size(), 1u);
  EXPECT_EQ(g_script_entries[0].frames, 3);
  ResetInputScript();
}

TEST(ScriptLines, SpecialFilesAreRefused) {
  std::string fifo = scratch() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), scratch()}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadInputScript(path.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("script: cannot open '" + path + "': it is "), std::string::npos) << err;
  }
  std::remove(fifo.c_str());
}

TEST(ScriptTicks, PokesWriteWorkRam) {
  g_ram[0x10] = 0;
  g_ram[0x20] = g_ram[0x21] = 0;
  ASSERT_TRUE(load("poke 0010 AB\npokefor 0020 0203 3\nforcepoke 0030 CD\n"));
  ticks(1);
  EXPECT_EQ(g_ram[0x10], 0xAB);
  ticks(8);
  EXPECT_EQ(g_ram[0x20], 0x02);
  EXPECT_EQ(g_ram[0x21], 0x03);
  g_ram[0x30] = 0;
  ticks(1);
  EXPECT_EQ(g_ram[0x30], 0xCD);  // force-pokes are rewritten every frame
  ResetInputScript();
}

// Slots by the numbers the player sees: "loadstate 1" is the browser's and
// the keys' slot 1; a number no slot has is refused when the line is read.
TEST(ScriptTicks, LoadStateNamesSlotsAsThePlayerCountsThem) {
  testdir::TempDir dir;
  testdir::ScopedCwd here(dir.path);
  ASSERT_TRUE(load("loadstate 1\nloadstate 12\nloadstate quick\nloadstate\nloadstate 0\nloadstate 13\n"
                   "loadstate -1\nloadstate 2x\n"));
  ASSERT_EQ(g_script_entries.size(), 4u);
  for (const char* line : {"loadstate 0\n", "loadstate 13\n", "loadstate -1\n", "loadstate 2x\n"})
    EXPECT_NE(s_last_err.find(std::string("script: bad loadstate line (slots are 1-12 or quick): ") + line),
              std::string::npos)
        << s_last_err;
  testing::internal::CaptureStdout();
  ticks(12);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t at = 0;
  for (const char* said : {"Nothing loaded: slot 1 is empty", "Nothing loaded: slot 12 is empty",
                           "Nothing loaded: the quick slot is empty", "Nothing loaded: slot 1 is empty"}) {
    const size_t found = out.find(said, at);
    ASSERT_NE(found, std::string::npos) << said << "\n" << out;
    at = found + 1;
  }
  EXPECT_EQ(out.find("slot 2 "), std::string::npos) << out;
  ResetInputScript();
}

}  // namespace
