// The seams the runtime core's layers reach each other through, installed
// before main: the dispatch's interpreter fallback, the audio pull's settle,
// the register dispatch's APU ports, the capture title and the recent-steps
// dump of a fault report. Each is held installed, missing (null puts the
// default back) and by what that default does; every test puts the
// installed ones back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/audio_lock.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "runtime_fixture.h"
#include "snes/audio/apu.h"
#include "tests/common/test_dir.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// What the recording seams were handed.
struct Seen {
  int calls = 0;
  uint32_t target = 0, site = 0;
  uint8_t pushed = 0;
  uint16_t s = 0;
  std::string ports;  // "w2141=5A r2142/5C " ...
};
Seen g_seen;

uint32_t seen_call(CpuState*, uint32_t target, uint32_t site) {
  g_seen = Seen{g_seen.calls + 1, target, site, 0, 0, g_seen.ports};
  return 0x11;
}
uint32_t seen_call_frame(CpuState*, uint32_t target, uint32_t site, uint8_t pushed, uint32_t*) {
  g_seen = Seen{g_seen.calls + 1, target, site, pushed, 0, g_seen.ports};
  return 0x22;
}
uint32_t seen_popped(CpuState*, uint32_t target, uint32_t site, uint16_t restore_s) {
  g_seen = Seen{g_seen.calls + 1, target, site, 0, restore_s, g_seen.ports};
  return 0x33;
}
void seen_settle() { g_seen.calls++; }
void seen_port_write(uint16_t addr, uint8_t value) {
  char t[16];
  std::snprintf(t, sizeof t, "w%04X=%02X ", addr, value);
  g_seen.ports += t;
}
uint16_t seen_port_read(uint16_t addr, uint8_t open_bus) {
  char t[16];
  std::snprintf(t, sizeof t, "r%04X/%02X ", addr, open_bus);
  g_seen.ports += t;
  return 0xBEEF;
}
void seen_dump(int n, FILE* f) { std::fprintf(f, "recent steps asked: %d\n", n); }

class Seams : public GuestFrames {
 protected:
  void SetUp() override {
    GuestFrames::SetUp();
    g_seen = Seen{};
    fallback_ = cpu_dispatch_fallback();
    settle_ = rtl_apu_settle();
    ports_ = rtl_regs_apu_ports();
    title_ = tier2_capture_title();
    dump_ = g_interp_recent_dump_hook;
    // One row elsewhere: kTargetA has none, so every dispatch to it falls back.
    static const DispatchEntry table[] = {{0x009000, {nullptr, nullptr, nullptr, nullptr}, 0}};
    cpu_select_program(table, 1, nullptr, 0);
    g_cpu.S = 0x01F0;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.flag_e = 0;
  }
  void TearDown() override {
    cpu_dispatch_set_fallback(fallback_);
    rtl_apu_set_settle(settle_);
    rtl_regs_set_apu_ports(ports_);
    tier2_capture_set_title(title_.c_str());
    g_interp_recent_dump_hook = dump_;
    GuestFrames::TearDown();
  }

  DispatchFallback fallback_{};
  RtlApuSettleFn settle_ = nullptr;
  RtlApuPortOps ports_{};
  std::string title_;
  InterpRecentDumpHook dump_ = nullptr;
};

}  // namespace

TEST_F(Seams, TheBridgeAndTheAudioPullInstallTheirSideBeforeMain) {
  EXPECT_EQ(fallback_.run_call, interp_tier_run_call);
  EXPECT_EQ(fallback_.run_call_frame, interp_tier_run_call_frame);
  EXPECT_EQ(fallback_.popped_return, interp_tier_dispatch_popped_return);
  EXPECT_EQ(settle_, interp_bridge_apu_settle_locked);
  EXPECT_EQ(ports_.write, rtl_apu_guest_write);
  EXPECT_NE(ports_.read_word, nullptr);
  EXPECT_EQ(dump_, interp_bridge_dump_recent);
  EXPECT_EQ(title_, "runtime-test") << "the registered game's id";
}

// Each of the dispatch's three ways to the interpreter reaches its own entry
// with the target, the site and what the caller pushed or popped.
TEST_F(Seams, TheDispatchHandsEachFallbackToItsOwnEntry) {
  cpu_dispatch_set_fallback({seen_call, seen_call_frame, seen_popped});
  testing::internal::CaptureStderr();
  EXPECT_EQ(cpu_dispatch_call_pc(&g_cpu, kTargetA, 0x00ABCD), 0x11u);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.target, kTargetA);
  EXPECT_EQ(g_seen.site, 0x00ABCDu);
  EXPECT_EQ(g_cpu.S, 0x01EE) << "the return address is pushed first";
  EXPECT_EQ(cpu_dispatch_call_pc_pushed(&g_cpu, 0x808000, 0x00BCDE, 2, 3), 0x22u);
  EXPECT_EQ(g_seen.calls, 2);
  EXPECT_EQ(g_seen.target, 0x808000u);
  EXPECT_EQ(g_seen.site, 0x00BCDEu);
  EXPECT_EQ(g_seen.pushed, 3);
  EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, kTargetA, 0x01F4, 0x00CDEF), 0x33u);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_seen.calls, 3);
  EXPECT_EQ(g_seen.target, kTargetA);
  EXPECT_EQ(g_seen.site, 0x00CDEFu);
  EXPECT_EQ(g_seen.s, 0x01F4);
}

// Without a bridge (every entry null) a fallback is a fault said by its
// target and aborted on, never a silent skip of guest code.
TEST_F(Seams, WithoutTheBridgeEachFallbackAbortsNamingItsTarget) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* said = "\\[dispatch\\] \\$008000 needs the interpreter, but no interpreter bridge is installed";
  EXPECT_DEATH(
      {
        cpu_dispatch_set_fallback({});
        cpu_dispatch_call_pc(&g_cpu, kTargetA, 0x00ABCD);
      },
      said);
  EXPECT_DEATH(
      {
        cpu_dispatch_set_fallback({seen_call, nullptr, seen_popped});
        cpu_dispatch_call_pc_pushed(&g_cpu, kTargetA, 0x00ABCD, 2, 3);
      },
      said);
  EXPECT_DEATH(
      {
        cpu_dispatch_set_fallback({seen_call, seen_call_frame, nullptr});
        cpu_dispatch_pc_from(&g_cpu, kTargetA, 0x01F4, 0x00CDEF);
      },
      said);
  // The entries left in place still answer.
  cpu_dispatch_set_fallback({nullptr, seen_call_frame, seen_popped});
  EXPECT_EQ(cpu_dispatch_fallback().run_call_frame, seen_call_frame);
  EXPECT_NE(cpu_dispatch_fallback().run_call, nullptr) << "the default stands in";
}

// The audio pull settles through the installed hook, on its own and before
// a port read; with none (null) a settle, a sync and a port read run
// nothing in its place.
TEST_F(Seams, TheAudioPullSettlesThroughItsHookAndWithoutOneDoesNothing) {
  rtl_apu_set_settle(seen_settle);
  RtlApuLock();
  rtl_apu_settle_locked();
  EXPECT_EQ(g_seen.calls, 1);
  rtl_sync_apu_to_cpu_locked();
  RtlApuUnlock();
  EXPECT_EQ(g_seen.calls, 2);
  (void)ReadRegWord(0x2140);  // the installed port read syncs the APU first
  EXPECT_EQ(g_seen.calls, 3);

  rtl_apu_set_settle(nullptr);
  ASSERT_NE(rtl_apu_settle(), nullptr) << "a do-nothing stands in";
  EXPECT_NE(rtl_apu_settle(), seen_settle);
  RtlApuLock();
  rtl_apu_settle_locked();
  rtl_sync_apu_to_cpu_locked();
  RtlApuUnlock();
  (void)ReadRegWord(0x2140);
  EXPECT_EQ(g_seen.calls, 3) << "the old hook is not reached";
}

// The register dispatch reaches the ports only through the installed pair
// (a word write high byte first); without one a write goes nowhere and a
// word read is the open bus twice.
TEST_F(Seams, TheRegisterDispatchReachesThePortsThroughItsPair) {
  rtl_regs_set_apu_ports({seen_port_write, seen_port_read});
  WriteReg(0x2141, 0x5A);
  WriteRegWord(0x2142, 0x1234);
  g_cpu.open_bus = 0x5C;
  EXPECT_EQ(ReadRegWord(0x2142), 0xBEEF);
  EXPECT_EQ(g_cpu.open_bus, 0xBE);
  EXPECT_EQ(g_seen.ports, "w2141=5A w2143=12 w2142=34 r2142/5C ");

  rtl_regs_set_apu_ports({});
  Apu* apu = g_snes->apu;
  ASSERT_NE(apu, nullptr);
  apu->portIn[1] = 0x11;
  WriteReg(0x2141, 0x5A);
  EXPECT_EQ(apu->portIn[1], 0x11) << "the write went nowhere";
  g_cpu.open_bus = 0x5C;
  EXPECT_EQ(ReadRegWord(0x2140), 0x5C5C);
  EXPECT_EQ(g_cpu.open_bus, 0x5C);
  EXPECT_EQ(g_seen.ports, "w2141=5A w2143=12 w2142=34 r2142/5C ") << "the old pair is not reached";
  // Each entry falls back by itself.
  rtl_regs_set_apu_ports({seen_port_write, nullptr});
  WriteReg(0x2140, 0x01);
  EXPECT_EQ(ReadRegWord(0x2140), 0x5C5C);
  EXPECT_EQ(g_seen.ports, "w2141=5A w2143=12 w2142=34 r2142/5C w2140=01 ");
}

// Capture's files are named by the registered game's id, kept by value; with
// no id (null or empty) they are "unknown"'s, and a long id is cut.
TEST_F(Seams, TheCaptureTitleIsTheGamesIdKeptByValue) {
  static char id[80] = "seam-title";
  static GameInfo info;
  info = info_;
  info.id = id;
  RtlRegisterGame(&info);
  EXPECT_STREQ(tier2_capture_title(), "seam-title");
  id[0] = 'X';
  EXPECT_STREQ(tier2_capture_title(), "seam-title") << "a copy, not the record's text";
  tier2_capture_set_title(std::string(70, 'a').c_str());
  EXPECT_EQ(std::string(tier2_capture_title()), std::string(63, 'a'));
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    tier2_capture_set_title(none);
    EXPECT_STREQ(tier2_capture_title(), "unknown");
  }
  info.id = nullptr;
  RtlRegisterGame(&info);
  EXPECT_STREQ(tier2_capture_title(), "unknown");
  RtlRegisterGame(&info_);
}

// The write log's halt (RERIRERIRU_WLOG_ADDR_HALT) ends the run with the
// recent steps of the installed dump, the bridge's by default; with none
// (null) it still halts, with its own line only.
TEST_F(Seams, TheWriteLogHaltDumpsTheRecentStepsThroughItsHook) {
  testdir::TempDir dir;
  testdir::ScopedEnv addr("RERIRERIRU_WLOG_ADDR", "1234:1234:" + dir.file("writes.log"));
  testdir::ScopedEnv halt("RERIRERIRU_WLOG_ADDR_HALT", "1234:80");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string halted = "HALT: write of 80 to g_ram[1234]";
  EXPECT_EXIT(cpu_write8(&g_cpu, 0x7E, 0x1234, 0x80), testing::ExitedWithCode(42),
              AllOf(HasSubstr(halted), HasSubstr("[interp_recent] last ")));
  EXPECT_EXIT(
      {
        g_interp_recent_dump_hook = seen_dump;
        cpu_write8(&g_cpu, 0x7E, 0x1234, 0x80);
      },
      testing::ExitedWithCode(42), AllOf(HasSubstr(halted), HasSubstr("recent steps asked: 512\n")));
  EXPECT_EXIT(
      {
        g_interp_recent_dump_hook = nullptr;
        cpu_write8(&g_cpu, 0x7E, 0x1234, 0x80);
      },
      testing::ExitedWithCode(42), AllOf(HasSubstr(halted), Not(HasSubstr("[interp_recent]")), Not(HasSubstr("recent steps asked"))));
}
