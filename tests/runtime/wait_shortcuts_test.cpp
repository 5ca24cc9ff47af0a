// The run loop's wait-loop shortcuts on a guest program: the $C0:84B2 wait
// for $D9 is simulated instead of interpreted, and the VBlank wait on HVBJOY
// jumps guest time to the awaited edge in runs without a deadline. Each
// keeps what the guest sees; the switches that turn them off are read once
// per process, so the comparison runs first, in a fresh child process.
#include <sys/wait.h>

#include <cstdlib>

#include "runtime_fixture.h"

namespace {

class WaitShortcuts : public GuestFrames {
 protected:
  void SetUp() override {
    GuestFrames::SetUp();
    waits_ = load_guest_image("rt_waits");
    ASSERT_FALSE(waits_.empty()) << "guest image missing";
    saved_frame_ = snes_frame_counter;
    restart();
  }
  void restart() {
    ASSERT_NE(SnesInit(waits_.data(), (int)waits_.size()), nullptr);
    RtlReset(1);
  }
  void TearDown() override {
    snes_frame_counter = saved_frame_;
    interp_bridge_set_master_deadline(0);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    GuestFrames::TearDown();
  }
  uint64_t sites_since(uint64_t from, uint8_t site) {
    uint64_t n = 0;
    for (uint64_t i = from; i < interp_bridge_resume_total(); i++) {
      ResumeRecord r;
      if (interp_bridge_resume_get(i, &r) && r.site == site) n++;
    }
    return n;
  }
  // Steps of four frames of the $D9 wait after two frames of start-up, and
  // the steps of those frames noted at the loop's two instructions.
  uint64_t d9_steps() {
    restart();
    g_ram[0x40] = 0;  // the $D9 wait
    frames(2);
    uint64_t s0 = g_interp_bridge_steps;
    const uint64_t n0 = g_itrace_recent_n;
    frames(4);
    loop_notes_ = 0;
    for (uint64_t i = n0; i < g_itrace_recent_n && g_itrace_recent_n - i <= kItraceRecentSize; i++) {
      const uint32_t pc = g_itrace_recent[i % kItraceRecentSize].pc24;
      if (pc == 0xC084B2 || pc == 0xC084B4) loop_notes_++;
    }
    return g_interp_bridge_steps - s0;
  }
  // One run without a deadline from the reset vector through the VBlank wait.
  uint64_t vff_steps() {
    restart();
    g_ram[0x40] = 1;  // the VBlank wait
    snes_frame_counter = 11;
    interp_bridge_set_master_deadline(0);
    uint16_t reset = (uint16_t)(snes_read(g_snes, 0xFFFC) | snes_read(g_snes, 0xFFFD) << 8);
    uint64_t s0 = g_interp_bridge_steps;
    interp_bridge_run_until_quiescent(&g_cpu, reset);
    return g_interp_bridge_steps - s0;
  }

  std::vector<uint8_t> waits_;
  int32_t saved_frame_ = 0;
  uint64_t loop_notes_ = 0;
};

// Exit status of the last child run, kept by the exit predicate.
int s_child_status = -1;
bool keep_status(int status) {
  s_child_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return WIFEXITED(status);
}

TEST_F(WaitShortcuts, D9WaitIsSimulatedAndTheGuestSeesEveryWake) {
  // First, before this process reads the switch: the shortcut off, in a
  // child. It reports the wake count when the loop was interpreted.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_NO_D9FF", "1", 1);
        uint64_t slow = d9_steps();
        std::exit(slow > 10000 ? g_ram[0x10] : 100);
      },
      keep_status, "");
  uint64_t mark = interp_bridge_resume_total();
  uint64_t steps = d9_steps();
  const uint8_t wakes = g_ram[0x10];
  EXPECT_GE(wakes, 5) << "one wake per frame";
  EXPECT_LE(wakes, 6);
  EXPECT_EQ(s_child_status, wakes) << "the same wakes with the loop interpreted";
  EXPECT_EQ(g_ram[0xD9], 0);
  EXPECT_GT(sites_since(mark, kSiteD9Irq) + sites_since(mark, kSiteD9Deadline), 0u);
  EXPECT_LT(steps, 400u) << "the loop itself is not interpreted";
  // Nor where a slice ended inside it (an IRQ between its two instructions
  // resumes at the branch).
  EXPECT_EQ(loop_notes_, 0u);
}

TEST_F(WaitShortcuts, VblankWaitJumpsToTheEdgeOnlyWithoutADeadline) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_NO_VBLANK_FF", "1", 1);
        uint64_t slow = vff_steps();
        std::exit(g_ram[0x12] == 1 && g_snes->vPos >= 225 && slow > 1000 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  uint64_t steps = vff_steps();
  EXPECT_EQ(g_ram[0x12], 1) << "the wait saw VBlank and went on";
  EXPECT_TRUE(interp_bridge_lle_took_wai());
  // Guest time jumped into VBlank (the edge is found from the master clock's
  // frame phase, which the beam here only approximately shares).
  EXPECT_GE(g_snes->vPos, 225);
  EXPECT_LE(g_snes->vPos, 240);
  EXPECT_LT(steps, 200u);
  // Under a deadline (as the frame drivers run) the wait is interpreted.
  restart();
  g_ram[0x40] = 1;
  snes_frame_counter = 11;
  interp_bridge_set_master_deadline(g_cpu.master_cycles + 357368u);
  uint16_t reset = (uint16_t)(snes_read(g_snes, 0xFFFC) | snes_read(g_snes, 0xFFFD) << 8);
  uint64_t s0 = g_interp_bridge_steps;
  interp_bridge_run_until_quiescent(&g_cpu, reset);
  EXPECT_GT(g_interp_bridge_steps - s0, 1000u);
}

}  // namespace
