// Translated-call infrastructure: call-name stack, skip resolution, abandons,
// refresh charge and the watchdog.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"

namespace {

struct Frame {
  uint16_t entry_s;
  uint8_t hrv;
  bool tail;
};

// Builds a call-name stack bottom to top.
void build_stack(std::initializer_list<Frame> frames) {
  WatchdogFrameStart();
  for (const Frame& f : frames) {
    g_cpu.S = f.entry_s;
    g_cpu.host_return_valid = f.hrv;
    TrovikStackPush("r");
    if (f.tail) g_cpu_entry_tailcall[g_trovik_stack_top - 1] = 1;
  }
}

}  // namespace

TEST(CallNameStack, SkipResolutionTable) {
  struct Case {
    std::initializer_list<Frame> frames;
    uint16_t ret_s;
    int32_t ancestor;
  } cases[] = {
      {{{0x1F0, 2, false}, {0x1E0, 2, false}}, 0x1F0, 1},
      {{{0x1F0, 2, false}, {0x1E0, 2, false}, {0x1D0, 2, false}}, 0x1F0, 2},
      {{{0x1F0, 2, false}, {0x1E0, 2, false}, {0x1D0, 2, false}}, 0x1E0, 1},
      {{{0x1F0, 2, false}, {0x1E0, 2, false}, {0x1D0, 2, true}}, 0x1F0, 1},
      {{{0x1F0, 2, false}, {0x1E0, 2, false}}, 0x1A0, -1},
      {{{0x1F0, 2, false}}, 0x1F0, -1},
  };
  for (const Case& c : cases) {
    build_stack(c.frames);
    EXPECT_EQ((int32_t)cpu_resolve_ancestor_skip(c.ret_s), c.ancestor) << std::hex << c.ret_s;
  }
  // The post-return form matches entry S + frame size.
  build_stack({{0x1F0, 3, false}, {0x1E0, 2, false}, {0x1D0, 2, false}});
  EXPECT_EQ((int32_t)cpu_resolve_post_return_skip(0x1F3), 2);
  EXPECT_EQ((int32_t)cpu_resolve_post_return_skip(0x1F0), -1);
  WatchdogFrameStart();
}

TEST(CallNameStack, DroppedPushesArePoppedFirst) {
  WatchdogFrameStart();
  for (int i = 0; i < 64; i++) TrovikStackPush("keep");
  TrovikStackPush("dropped-1");
  TrovikStackPush("dropped-2");
  EXPECT_EQ(g_trovik_stack_top, 64);
  EXPECT_STREQ(g_last_trovik_func, "dropped-2");
  TrovikStackPop();
  TrovikStackPop();
  EXPECT_EQ(g_trovik_stack_top, 64) << "pops of dropped pushes leave the real entries";
  TrovikStackPop();
  EXPECT_EQ(g_trovik_stack_top, 63);
  WatchdogFrameStart();
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST(CallNameStack, InterpreterFramesHaveNoValidEntryS) {
  WatchdogFrameStart();
  g_cpu.S = 0x1F0;
  g_cpu.host_return_valid = 1;
  TrovikStackPushInterpreter("interp");
  EXPECT_EQ(g_cpu_entry_s_valid[0], 0);
  EXPECT_EQ(g_cpu_entry_return_frame[0], 0) << "the old boolean form gives no frame size";
  EXPECT_STREQ(TrovikStackPop(), "(none)");
}

TEST(TailCalls, ContextIsTakenOnceAndMarksTheDepth) {
  WatchdogFrameStart();
  g_cpu.S = 0x1E0;
  TrovikStackPush("callee");
  cpu_tailcall_inherit_return_context(0x1F0, 3);
  uint16_t s = 0x1E0;
  uint8_t hrv = 2;
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &hrv), 1);
  EXPECT_EQ(s, 0x1F0);
  EXPECT_EQ(hrv, 3);
  EXPECT_EQ(g_cpu_entry_tailcall[0], 1);
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &hrv), 0);
  WatchdogFrameStart();
}

TEST(Abandon, RestoresTheEntryBaselineAndReportsLegacyOnce) {
  g_cpu.S = 0x1000;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cpu_unresolved_abandon_balanced(&g_cpu, 0x123456, 0x1F0, 3), 0u);
  EXPECT_EQ(g_cpu.S, 0x1F3);
  cpu_unresolved_abandon_balanced(&g_cpu, 0x123457, 0x1E0, 1);
  EXPECT_EQ(g_cpu.S, 0x1E0) << "hrv 1 counts as no frame";
  cpu_unresolved_abandon_balanced(&g_cpu, 0x123457, 0x1E0, 1);
  std::string err = testing::internal::GetCapturedStderr();
  size_t first = err.find("LEGACY");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(err.find("LEGACY", first + 1), std::string::npos);
  EXPECT_NE(err.find("[unresolved-abandon] first hit site=$123456"), std::string::npos);
}

TEST(Refresh, ChargesFortyPerWholeLine) {
  struct Case {
    uint64_t elapsed;
    uint64_t charged;
    uint64_t phase;
  } cases[] = {
      {1363, 0, 1363}, {1364, 40, 0}, {1364 * 3 + 5, 120, 5}, {5588308, 0, 0},
  };
  for (const Case& c : cases) {
    g_cpu.master_cycles = 1000;
    snes_refresh_state_set(0, 1000);
    g_cpu.master_cycles += c.elapsed;
    snes_refresh_charge();
    EXPECT_EQ(g_cpu.master_cycles - 1000 - c.elapsed, c.charged) << c.elapsed;
    uint64_t phase, upto;
    snes_refresh_state_get(&phase, &upto);
    EXPECT_EQ(phase, c.phase) << c.elapsed;
    EXPECT_EQ(upto, g_cpu.master_cycles);
  }
  // Nothing before the first anchor.
  snes_refresh_state_set(0, 0);
  g_cpu.master_cycles = 50000;
  snes_refresh_charge();
  EXPECT_EQ(g_cpu.master_cycles, 50000u);
}

static uint64_t s_ms;
static uint64_t step_clock() { return s_ms += 600; }

TEST(Watchdog, CutsOffAfterFiveSecondsOfTheInjectedClock) {
  watchdog_set_clock(step_clock);
  int32_t saved = snes_frame_counter;
  snes_frame_counter = 0;
  WatchdogFrameStart();
  for (int i = 0; i < 200000; i++) WatchdogCheck();  // inactive in frame 0
  snes_frame_counter = 7;
  WatchdogFrameStart();
  g_last_trovik_func = "last_one";
  testing::internal::CaptureStderr();
  int checks = 0;
  bool cut = false;
  try {
    for (; checks < 1000000; checks++) WatchdogCheck();
  } catch (const WatchdogCutoff&) {
    cut = true;
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(cut);
  EXPECT_EQ(checks, 9 * 10000 - 1) << "the clock is read every 10,000th check";
  EXPECT_EQ(g_watchdog_tripped, 1);
  EXPECT_NE(err.find("=== WATCHDOG: Frame 7 exceeded 5.4s ==="), std::string::npos) << err;
  EXPECT_NE(err.find("(empty — last was last_one)"), std::string::npos);
  watchdog_set_clock(nullptr);
  snes_frame_counter = saved;
  WatchdogFrameStart();
}
