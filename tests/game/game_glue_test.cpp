// The collection's cheats, settings-menu callbacks, kavo.ini and the
// execution policy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/game_rtl.h"
#include "game/kavo_extras.h"
#include "game/kavo_ui.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/execution_mode.h"
#include "interp/interp816.h"
#include "snes/audio/dsp.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

class Cheats : public ::testing::Test {
 protected:
  void SetUp() override {
    kavo_cheats_reset();
    for (auto& c : g_kavo_cheats) c = 0;
    std::memset(g_ram, 0, sizeof g_ram);
  }
  void program(int p) { g_ram[0x1FF00] = (uint8_t)p; }
  void timer(uint32_t at, int t) {
    g_ram[at] = (uint8_t)(t / 100);
    g_ram[at + 1] = (uint8_t)(t / 10 % 10);
    g_ram[at + 2] = (uint8_t)(t % 10);
  }
  int read_timer(uint32_t at) { return g_ram[at] * 100 + g_ram[at + 1] * 10 + g_ram[at + 2]; }
};

TEST_F(Cheats, LivesAreRestoredNotRaised) {
  g_kavo_cheats[kCheatLives] = 1;
  program(6);
  g_ram[0x04EE] = 3;
  KavoCheatsApplyAfterFrame();
  g_ram[0x04EE] = 2;
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(g_ram[0x04EE], 3);
  g_ram[0x04EE] = 4;
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(g_ram[0x04EE], 4);
}

TEST_F(Cheats, TimerTickUndoneAfterEightQuietFrames) {
  program(2);
  g_kavo_cheats[kCheatTime] = 1;
  timer(0x07E9, 300);
  KavoCheatsApplyAfterFrame();
  timer(0x07E9, 299);
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(read_timer(0x07E9), 300);
  // A second tick right after is not undone (the bonus count-down).
  timer(0x07E9, 299);
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(read_timer(0x07E9), 299);
}

TEST_F(Cheats, TimerRunsWithTheCheatOff) {
  program(4);
  timer(0x07E9, 300);
  KavoCheatsApplyAfterFrame();
  timer(0x07E9, 299);
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(read_timer(0x07E9), 299);
}

TEST_F(Cheats, PowerOnATimerJump) {
  g_kavo_cheats[kCheatPower] = 1;
  program(8);
  timer(0x05EE, 0);
  KavoCheatsApplyAfterFrame();
  g_ram[0x00BB] = 0;
  timer(0x05EE, 400);
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(g_ram[0x00BB], 3);
  timer(0x05EE, 0);
  KavoCheatsApplyAfterFrame();
  g_ram[0x00BB] = 4;
  timer(0x05EE, 400);
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(g_ram[0x00BB], 4);
}

TEST_F(Cheats, HeartsRefill) {
  g_kavo_cheats[kCheatHealth] = 1;
  program(6);
  g_ram[0x04C4] = 2;     // three hearts
  g_ram[0x04C3] = 0x1F;  // one and a bit
  KavoCheatsApplyAfterFrame();
  EXPECT_EQ(g_ram[0x04C3], 0x3F);
}

TEST_F(Cheats, SwitchesAndRamTrace) {
  testdir::TempDir dir;
  std::string trace = dir / "ram_trace.bin";
  std::string err;
  {
    testdir::ScopedEnv cheats("KAVO_CHEATS", "lives,bogus,power");
    testdir::ScopedEnv ram_trace("KAVO_RAM_TRACE", trace);
    testdir::ScopedEnv bytes("KAVO_RAM_TRACE_BYTES", "200000");
    testing::internal::CaptureStderr();
    KavoCheatsApplyAfterFrame();
    err = testing::internal::GetCapturedStderr();
    kavo_cheats_reset();
  }
  EXPECT_NE(err.find("unknown KAVO_CHEATS entry 'bogus'"), std::string::npos);
  EXPECT_EQ(g_kavo_cheats[kCheatLives], 1);
  EXPECT_EQ(g_kavo_cheats[kCheatTime], 0);
  EXPECT_EQ(g_kavo_cheats[kCheatPower], 1);
  EXPECT_EQ(fs::file_size(trace), 131072u);
}

TEST(Exclusions, HexListWithRunsOfCommas) {
  uint32_t list[64];
  EXPECT_EQ(kavo_parse_exclusions("83B1,,208006", list, 64), 2);
  EXPECT_EQ(list[0], 0x83B1u);
  EXPECT_EQ(list[1], 0x208006u);
  EXPECT_EQ(kavo_parse_exclusions(",,,", list, 64), 0);
}

TEST(Menu, MuteAndCheatsPersistInKavoIni) {
  testdir::TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  g_dsp_voice_mute_mask = 0;
  for (auto& c : g_kavo_cheats) c = 0;
  const GameMenuCallbacks& cb = kKavoMenuCallbacks;
  ASSERT_EQ(cb.set_value(cb.user, &kKavoMenuItems[3], 1), 1);  // kavo.mute.3
  EXPECT_EQ(g_dsp_voice_mute_mask, 8);
  std::FILE* f = std::fopen("kavo.ini", "r");
  ASSERT_NE(f, nullptr);
  char buf[128] = {0};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "mute_mask=8\nlives=0\ntime=0\nhealth=0\npower=0\n");
  ASSERT_EQ(cb.set_value(cb.user, &kKavoMenuItems[9], 1), 1);  // kavo.time
  int32_t v = 0;
  EXPECT_EQ(cb.get_value(cb.user, &kKavoMenuItems[9], &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(cb.get_value(cb.user, &kKavoMenuItems[12], &v), 0);  // About text
  g_dsp_voice_mute_mask = 0;
  g_kavo_cheats[kCheatTime] = 0;
  KavoUiLoad();
  EXPECT_EQ(g_dsp_voice_mute_mask, 8);
  EXPECT_EQ(g_kavo_cheats[kCheatTime], 1);
  g_dsp_voice_mute_mask = 0;
  for (auto& c : g_kavo_cheats) c = 0;
}

// A change kavo.ini cannot keep and a Support page that cannot open are
// said in the menu's words (the title's refusal); a kept change and an
// opened page leave nothing to say. The program for links is a script of
// the test's own that opens nothing, or none at all.
TEST(Menu, WhatKavoIniOrTheLinkCannotDoIsSaid) {
  testdir::TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  const GameMenuCallbacks& cb = kKavoMenuCallbacks;
  ASSERT_NE(cb.refusal, nullptr);
  const std::string bin = dir / "bin";
  fs::create_directory(bin);
  dir.write("bin/xdg-open", "#!/bin/sh\nexit 0\n");
  fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
  const std::string nothing = dir / "empty";
  fs::create_directory(nothing);
  const struct {
    const char* name;
    int item;          // in kKavoMenuItems
    bool kavo_folder;  // a folder where kavo.ini goes
    const char* path;  // PATH for the link
    int result;
    std::string said;
  } rows[] = {
      {"kept", 3, false, nullptr, 1, ""},
      {"kavo.ini a folder", 3, true, nullptr, 1,
       "Mute voice 4 NOT saved: kavo.ini is a folder; the change lasts until the game closes"},
      {"page opened", 17, false, bin.c_str(), 1, ""},
      {"no program for links", 17, false, nothing.c_str(), 0,
       "Support page could not open: no program here opens links ("},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(dir / "kavo.ini");
    if (r.kavo_folder) fs::create_directory(dir / "kavo.ini");
    g_dsp_voice_mute_mask = 0;
    const GameMenuItem* it = &kKavoMenuItems[r.item];
    if (r.path) {
      testdir::ScopedEnv path("PATH", r.path);
      EXPECT_EQ(cb.run_action(cb.user, it), r.result);
    } else {
      EXPECT_EQ(cb.set_value(cb.user, it, 1), r.result);
      EXPECT_EQ(g_dsp_voice_mute_mask, 8) << "the change holds for the run";
    }
    const std::string said = cb.refusal(cb.user);
    EXPECT_EQ(said.substr(0, r.said.size()), r.said);
    EXPECT_EQ(said.empty(), r.said.empty()) << said;
    if (!r.said.empty() && r.path) {
      EXPECT_NE(said.find("). Its address: https://kavoset.invalid/support"), std::string::npos) << said;
    }
    EXPECT_EQ(fs::is_directory(dir / "kavo.ini"), r.kavo_folder) << "left as it stands";
  }
  g_dsp_voice_mute_mask = 0;
}

TEST(ExecutionMode, ResolutionAndCounters) {
  struct {
    const char* mode;
    const char* force;
    int want;
  } cases[] = {{"HLE", nullptr, 1}, {"lle", nullptr, 0}, {"force", "1", 0}, {"bogus", nullptr, 3}, {"verify", "0", 3}};
  for (const auto& c : cases) {
    rerireriru_execution_reset();
    testdir::ScopedEnv mode("RERIRERIRU_EXECUTION_MODE", c.mode);
    testdir::ScopedEnv force("RERIRERIRU_FORCE_FLOOR", c.force);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rerireriru_execution_mode(3), c.want) << c.mode;
    testing::internal::GetCapturedStderr();
  }
  rerireriru_execution_reset();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 8; ++i) rerireriru_execution_note_fallback("x");
  std::string first8 = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  rerireriru_execution_note_fallback(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (int i = 10; i < 256; ++i) rerireriru_execution_note_fallback("x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(rerireriru_execution_note_fallback("y"), 256u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(total 256)"), std::string::npos);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 33; ++i) rerireriru_execution_register_optimization("opt");
  rerireriru_execution_register_optimization("");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rerireriru_execution_optimization_count(), 33u);
  EXPECT_STREQ(rerireriru_execution_mode_name(9), "off");
  rerireriru_execution_reset();
}

}  // namespace

namespace {

TEST(PeaPatch, OnlyC2AEClearsY) {
  // PEA $C2AE in work RAM at $7E:0200, PEA $C2AF at $7E:0210.
  g_ram[0x201] = 0xAE;
  g_ram[0x202] = 0xC2;
  g_ram[0x211] = 0xAF;
  g_ram[0x212] = 0xC2;
  Interp816 cpu{};
  cpu.pb = 0x7E;
  cpu.pc = 0x0201;  // the operand, as the hook sees it after the opcode fetch
  cpu.y = 0x1234;
  kavo_pea_patch(nullptr, &cpu, 0xF4);
  EXPECT_EQ(cpu.y, 0);
  cpu.pc = 0x0211;
  cpu.y = 0x1234;
  kavo_pea_patch(nullptr, &cpu, 0xF4);
  EXPECT_EQ(cpu.y, 0x1234);
  cpu.pc = 0x0201;
  kavo_pea_patch(nullptr, &cpu, 0xEA);  // not PEA
  EXPECT_EQ(cpu.y, 0x1234);
}

}  // namespace
