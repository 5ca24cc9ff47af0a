// STP and WAI halts across slices, frames, drivers and saved execution state.
#include <vector>

#include "runtime/core/frames/generic_frame_driver.h"
#include "runtime/core/saves/state_snapshot.h"
#include "runtime_fixture.h"

TEST_F(GuestFrames, StpStopsTheCpuAcrossSlicesFramesAndInterrupts) {
  start(kModeStp);
  frames(1);
  EXPECT_EQ(wram16(0x16), 1);
  EXPECT_EQ(g_cpu.stopped, 1);
  uint64_t steps = g_interp_bridge_steps;
  frames(6);
  EXPECT_EQ(wram16(0x18), 0) << "nothing after the STP ever runs";
  EXPECT_EQ(wram16(0x20), 0) << "a stopped CPU takes no NMI";
  EXPECT_EQ(g_interp_bridge_steps, steps) << "no instruction ran while stopped";
  EXPECT_EQ(g_snes->vPos, 225) << "the frames still end at line 225";
  EXPECT_EQ(g_cpu.stopped, 1);

  // Saved execution state keeps the stop; a reset leaves it.
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  ASSERT_GT(n, 0u);
  RtlReset(1);
  EXPECT_EQ(g_cpu.stopped, 0);
  ASSERT_TRUE(RtlRollbackLoadFromMemory(buf.data(), n));
  EXPECT_EQ(g_cpu.stopped, 1);
  frames(2);
  EXPECT_EQ(wram16(0x18), 0);

  RtlReset(1);
  start(kModeCount);
  frames(2);
  EXPECT_EQ(g_cpu.stopped, 0);
  EXPECT_GT(wram16(0x10), 100) << "after a reset the CPU runs again";
}

TEST_F(GuestFrames, WaiWithoutAnInterruptSourceSleepsOnUnderBothDrivers) {
  for (bool generic : {false, true}) {
    SCOPED_TRACE(generic ? "generic driver" : "beam driver");
    info_.run_frame = generic ? snes_generic_frame_driver_run_frame : snes_beam_frame_driver_run_frame;
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    start(kModeWaiNoNmi);
    frames(6);
    EXPECT_EQ(wram16(0x12), 0) << "no interrupt request, so no wake-up";
    EXPECT_EQ(g_cpu.waiting, 1);
  }
  info_.run_frame = snes_beam_frame_driver_run_frame;
}
