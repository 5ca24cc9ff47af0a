#include <gtest/gtest.h>

#include "base/audio_lock.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/snes.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/fakes.h"

extern int32_t snes_frame_counter;
extern uint8_t g_interp_apu_driving;

namespace {

// A machine record holding only the APU and its catch-up budget.
struct MachineRig {
  ApuHolder h;
  Snes snes = {};
  MachineRig() {
    snes.apu = h.apu;
    g_snes = &snes;
    h.apu->spc->halted = true;
    g_cpu.master_cycles = 0;
    rtl_reset_host_pacing();
    g_extended_frame_timing = false;
    g_interp_apu_driving = 0;
    g_fake.runahead = true;  // keeps the wall-clock fallback out of the figures
  }
  ~MachineRig() {
    g_snes = nullptr;
    g_apu_frame_time_valid = false;
    g_extended_frame_timing = false;
    g_fake.runahead = false;
  }
  void startFrame(int32_t frame, uint64_t master) {
    snes_frame_counter = frame;
    g_cpu.master_cycles = master;
    g_apu_frame_start_master = master;
    g_apu_frame_clock[0] = master;
    g_apu_frame_time_valid = true;
  }
};

TEST(ApuPortPath, StampOnTheNominalTimeline) {
  struct Row {
    int64_t masterOffset;
    uint64_t stamp;
  } rows[] = {
      {0, 2 * 17088},
      {357368 / 2, 2 * 17088 + 8544},
      {357368 * 3, 2 * 17088 + 17087},  // a long frame stays inside its own frame
      {-5, 2 * 17088 + 17087},          // the difference is unsigned
  };
  for (const Row& r : rows) {
    MachineRig rig;
    rig.startFrame(2, 100000);
    g_cpu.master_cycles = static_cast<uint64_t>(100000 + r.masterOffset);
    EXPECT_EQ(rtl_apu_guest_stamp(), r.stamp) << r.masterOffset;
  }
  MachineRig rig;
  rig.startFrame(200000, 0);  // 64-bit product: no wrap after hours of play
  EXPECT_EQ(rtl_apu_guest_stamp(), 200000ull * 17088);
}

TEST(ApuPortPath, StampOnTheExtendedTimeline) {
  MachineRig rig;
  rig.startFrame(7, 50000);
  RtlEnableExtendedFrameTiming();
  g_apu_frame_clock[1] = 100000;
  g_cpu.master_cycles = 50000 + 2 * 357368;
  EXPECT_EQ(rtl_apu_guest_stamp(), 100000u + 2 * 17088);
  g_cpu.master_cycles = 40000;
  EXPECT_EQ(rtl_apu_guest_stamp(), 100000u);
  g_apu_frame_clock[3] = 17088 * 3 / 2;
  EXPECT_DOUBLE_EQ(RtlLastFramePeriods(), 1.5);
}

TEST(ApuPortPath, WritesInAFrameApplyAtTheirMomentAndSyncRunsToTheCpu) {
  MachineRig rig;
  Apu* apu = rig.h.apu;
  rig.startFrame(1, 0);
  RtlApuWrite(0x2140, 0x11);  // anchors at the APU's present
  EXPECT_EQ(apu_portQueueDepth(apu), 1u);
  EXPECT_EQ(apu->portIn[0], 0);
  RtlApuLock();
  g_cpu.master_cycles = 357368 / 4;
  rtl_sync_apu_to_cpu_locked();
  RtlApuUnlock();
  EXPECT_EQ(apu->portIn[0], 0x11);
  EXPECT_EQ(apu->apuClock, 4272u);
  g_cpu.master_cycles = 357368 / 2;
  RtlApuWrite(0x2141, 0x22);
  EXPECT_EQ(apu->portIn[1], 0);
  RtlApuLock();
  rtl_sync_apu_to_cpu_locked();
  RtlApuUnlock();
  EXPECT_EQ(apu->portIn[1], 0x22);
  EXPECT_EQ(apu->apuClock, 8545u);  // applied on cycle 8,544
}

TEST(ApuPortPath, FullQueueRunsTheApuUntilTheWriteFits) {
  MachineRig rig;
  Apu* apu = rig.h.apu;
  rig.startFrame(1, 0);
  for (int i = 0; i < 1024; i++) {
    g_cpu.master_cycles = static_cast<uint64_t>(i) * 300;  // each write a dozen APU cycles later
    RtlApuWrite(0x2142, static_cast<uint8_t>(i));
  }
  EXPECT_EQ(apu_portQueueDepth(apu), 1024u);
  EXPECT_EQ(apu->apuClock, 0u);
  RtlApuWrite(0x2143, 0x99);
  EXPECT_EQ(apu_portQueueDepth(apu), 1024u);
  EXPECT_EQ(apu->apuClock, 1u);
  EXPECT_EQ(apu->portIn[2], 0);
}

TEST(ApuPortPath, WithoutATimelineTheApuCatchesUpByBudgetAndTheWriteIsImmediate) {
  MachineRig rig;
  Apu* apu = rig.h.apu;
  g_apu_pace_cycles_estimate += 7 * 256;  // seven port touches' worth of CPU cycles
  uint64_t calls = g_fake.catchupCalls;
  RtlApuWrite(0x2177, 0x5A);  // mirror of port 3
  EXPECT_EQ(apu->portIn[3], 0x5A);
  EXPECT_EQ(g_fake.catchupCalls, calls + 1);
  EXPECT_EQ(apu->apuClock, 512u);  // 2/7 APU cycle per CPU cycle
  EXPECT_EQ(g_apu_last_sync_cycles, g_apu_pace_cycles_estimate);

  g_interp_apu_driving = 1;  // the interpreter accounts by master cycles instead
  g_apu_pace_cycles_estimate += 7 * 256;
  RtlApuWrite(0x2140, 1);
  EXPECT_EQ(apu->apuClock, 512u);
}

int consumeAll(uint16_t, uint8_t) { return 1; }
int watchOnly(uint16_t, uint8_t) { return 0; }
int readFirst(uint16_t, uint8_t* v) {
  *v = static_cast<uint8_t>(*v + 1);
  return 1;
}
int readSecond(uint16_t, uint8_t* v) {
  *v = 0xEE;
  return 1;
}

template <int N>
int distinct(uint16_t, uint8_t) {
  return 0;
}

TEST(ApuPortPath, Observers) {
  MachineRig rig;
  EXPECT_FALSE(RtlAddApuPortObserver(nullptr));
  EXPECT_TRUE(RtlAddApuPortObserver(watchOnly));
  EXPECT_TRUE(RtlAddApuPortObserver(watchOnly));
  EXPECT_TRUE(RtlAddApuPortObserver(consumeAll));
  RtlApuWrite(0x2140, 0x42);
  EXPECT_EQ(rig.h.apu->portIn[0], 0);  // consumed by an observer
  EXPECT_EQ(rtl_apu_port_observers_filter(0x2140, 0), 1);
  RtlRemoveApuPortObserver(consumeAll);
  RtlApuWrite(0x2140, 0x42);
  EXPECT_EQ(rig.h.apu->portIn[0], 0x42);
  ApuPortObserver more[] = {distinct<1>, distinct<2>, distinct<3>, distinct<4>,
                            distinct<5>, distinct<6>, distinct<7>, distinct<8>};
  int added = 0;
  for (ApuPortObserver fn : more) added += RtlAddApuPortObserver(fn) ? 1 : 0;
  EXPECT_EQ(added, 7);  // with watchOnly that makes eight; the ninth is refused
  RtlRemoveApuPortObserver(watchOnly);
  for (ApuPortObserver fn : more) RtlRemoveApuPortObserver(fn);
  EXPECT_EQ(rtl_apu_port_observers_filter(0x2140, 0), 0);

  EXPECT_EQ(rtl_apu_port_observers_read(0x2141, 7), 7);
  RtlAddApuPortReadObserver(readFirst);
  RtlAddApuPortReadObserver(readSecond);
  EXPECT_EQ(rtl_apu_port_observers_read(0x2141, 7), 8);  // the first claim ends the chain
  RtlRemoveApuPortReadObserver(readFirst);
  EXPECT_EQ(rtl_apu_port_observers_read(0x2141, 7), 0xEE);
  RtlRemoveApuPortReadObserver(readSecond);
}

TEST(ApuPortPath, ResetHostPacing) {
  MachineRig rig;
  rig.startFrame(9, 777);
  g_apu_frame_clock[3] = 5;
  g_apu_pace_cycles_estimate = 99;
  g_cpu.master_cycles = 4242;
  uint64_t stops = g_fake.modStops;
  rtl_reset_host_pacing();
  EXPECT_EQ(snes_frame_counter, 0);
  EXPECT_FALSE(rtl_apu_frame_timeline_active());
  EXPECT_EQ(g_apu_frame_clock[3], 0u);
  EXPECT_EQ(g_apu_frame_start_master, 4242u);
  EXPECT_EQ(g_apu_last_sync_master, 4242u);
  EXPECT_EQ(g_apu_pace_cycles_estimate, 0u);
  EXPECT_EQ(g_fake.modStops, stops + 1);
  EXPECT_DOUBLE_EQ(RtlLastFramePeriods(), 1.0);
}

}  // namespace
