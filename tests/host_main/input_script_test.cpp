// The input-script parser and its frame-by-frame ticks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_input.h"
#include "host/input_script.h"
#include "runtime/cpu_state.h"
#include "tests/common/test_dir.h"

namespace {

bool load(const std::string& text) {
  testdir::TempDir dir;
  std::string path = dir.write("script.txt", text);
  testing::internal::CaptureStderr();
  bool ok = LoadInputScript(path.c_str());
  testing::internal::GetCapturedStderr();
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

}  // namespace
