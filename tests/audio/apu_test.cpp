#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/state_stream.h"
#include "tests/audio/audio_fixture.h"

namespace {

// The CPU side of the IPL protocol, driven through the immediate port write.
struct IplHost {
  Apu* apu;
  bool waitEcho(uint8_t v) {
    return runUntil(apu, [&] { return apu->portOut[0] == v; });
  }
  bool upload(uint16_t dest, const std::vector<uint8_t>& bytes, uint16_t entry) {
    if (!runUntil(apu, [&] { return apu->portOut[0] == 0xAA && apu->portOut[1] == 0xBB; })) return false;
    apu_writePortNow(apu, 2, dest & 0xFF);
    apu_writePortNow(apu, 3, dest >> 8);
    apu_writePortNow(apu, 1, 1);
    apu_writePortNow(apu, 0, 0xCC);
    if (!waitEcho(0xCC)) return false;
    uint8_t i = 0;
    for (uint8_t b : bytes) {
      apu_writePortNow(apu, 1, b);
      apu_writePortNow(apu, 0, i);
      if (!waitEcho(i)) return false;
      i++;
    }
    apu_writePortNow(apu, 2, entry & 0xFF);
    apu_writePortNow(apu, 3, entry >> 8);
    apu_writePortNow(apu, 1, 0);
    uint8_t end = static_cast<uint8_t>(i + 1);
    apu_writePortNow(apu, 0, end);
    return waitEcho(end);
  }
};

TEST(Apu, ResetStartsTheIplOnTheEighthCycleAndSignalsReady) {
  ApuHolder h;
  Apu* apu = h.apu;
  EXPECT_EQ(apu->spc->pc, 0xFFC0);
  for (int i = 0; i < 7; i++) apu_cycle(apu);
  EXPECT_EQ(apu->spc->pc, 0xFFC0);
  apu_cycle(apu);
  EXPECT_EQ(apu->spc->pc, 0xFFC2);
  apu->aram[0x80] = 0x11;
  ASSERT_TRUE(runUntil(apu, [&] { return apu->portOut[0] == 0xAA && apu->portOut[1] == 0xBB; }));
  EXPECT_EQ(apu->aram[0x80], 0);  // the IPL clears the zero page first
}

TEST(Apu, IplUploadsAndRunsAProgram) {
  ApuHolder h;
  Apu* apu = h.apu;
  // $0300: MOV A,$F4 / INC A / MOV $F7,A / MOV $F6,#$5A / BRA -2 (to the BRA)
  std::vector<uint8_t> program = {0xE4, 0xF4, 0xBC, 0xC4, 0xF7, 0x8F, 0x5A, 0xF6, 0x2F, 0xFE};
  IplHost host{apu};
  ASSERT_TRUE(host.upload(0x0300, program, 0x0300));
  for (size_t i = 0; i < program.size(); i++) EXPECT_EQ(apu->aram[0x300 + i], program[i]);
  ASSERT_TRUE(runUntil(apu, [&] { return apu->portOut[2] == 0x5A; }, 1000));
  // The program read port 0 (the end marker) and echoed it plus one.
  EXPECT_EQ(apu->portOut[3], static_cast<uint8_t>(program.size() + 2));
}

TEST(Apu, FinishingAHostSideTransferStartsTheProgram) {
  ApuHolder h;
  Apu* apu = h.apu;
  EXPECT_FALSE(apu_waitForTransferReady(apu, 1, 0x00, 10));  // the IPL needs longer than that
  ASSERT_TRUE(apu_waitForTransferReady(apu, 1, 0x00, 2000000));
  poke(apu, 0x0500, {0x8F, 0x77, 0xF7, 0x2F, 0xFE});  // MOV $F7,#$77 / BRA self
  ASSERT_TRUE(apu_finishHleTransfer(apu, 0x0500, 100000));
  for (int i = 0; i < 4; i++) EXPECT_EQ(apu->portIn[i], 0);
  ASSERT_TRUE(runUntil(apu, [&] { return apu->portOut[3] == 0x77; }, 1000));

  ApuHolder early;  // the IPL has not reached its handshake yet: the ports stay as set
  EXPECT_FALSE(apu_finishHleTransfer(early.apu, 0x0500, 10));
  EXPECT_EQ(early->portIn[0], 0xCC);
  EXPECT_EQ(early->portIn[3], 0x05);
}

TEST(Apu, IplRomOverlaysRamUntilF1Bit7Clears) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->aram[0xFFC0] = 0x12;
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), 0xCD);
  apu_cpuWrite(apu, 0xFFC1, 0x34);  // RAM under the ROM is written
  EXPECT_EQ(apu->aram[0xFFC1], 0x34);
  apu_cpuWrite(apu, 0xF1, 0x00);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), 0x12);
}

TEST(Apu, RegisterSideEffects) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->portIn[0] = 1; apu->portIn[1] = 2; apu->portIn[2] = 3; apu->portIn[3] = 4;
  apu_cpuWrite(apu, 0xF1, 0x10);
  EXPECT_EQ(apu->portIn[0], 0);
  EXPECT_EQ(apu->portIn[1], 0);
  EXPECT_EQ(apu->portIn[2], 3);
  apu_cpuWrite(apu, 0xF1, 0x20);
  EXPECT_EQ(apu->portIn[3], 0);
  // $F3 with a selection of $80 or more only reaches RAM.
  apu_cpuWrite(apu, 0xF2, 0x8C);
  apu_cpuWrite(apu, 0xF3, 0x7F);
  EXPECT_EQ(apu->aram[0xF3], 0x7F);
  EXPECT_EQ(apu->dsp->regs[0x0C], 0);
  EXPECT_EQ(apu_cpuRead(apu, 0xF3), apu->dsp->regs[0x0C]);
  apu_cpuWrite(apu, 0xF2, 0x0C);
  apu_cpuWrite(apu, 0xF3, 0x7F);
  EXPECT_EQ(apu->dsp->mainVolLeft, 0x7F);
  // $F8/$F9 are plain registers; port writes go to the output side.
  apu_cpuWrite(apu, 0xF8, 0x99);
  EXPECT_EQ(apu_cpuRead(apu, 0xF8), 0x99);
  apu_cpuWrite(apu, 0xF5, 0x42);
  EXPECT_EQ(apu->portOut[1], 0x42);
  EXPECT_EQ(apu_cpuRead(apu, 0xF5), 0);  // reads see the CPU's side
}

// Timers run with the SPC700 halted so that only the divider chain moves.
struct TimerRig {
  ApuHolder h;
  TimerRig() { h.apu->spc->halted = true; }
  uint64_t cyclesUntilCounter(int t, uint8_t value) {
    uint64_t n = 0;
    while (h.apu->timers[t].counter != value) {
      apu_cycle(h.apu);
      n++;
    }
    return n;
  }
};

TEST(ApuTimers, PeriodFollowsDividerAndTarget) {
  struct Row {
    int timer;
    uint8_t target;
    uint64_t period;
  } rows[] = {{0, 1, 128}, {1, 3, 384}, {2, 1, 16}, {2, 10, 160}, {0, 0, 32768}, {2, 0, 4096}};
  for (const Row& r : rows) {
    TimerRig rig;
    apu_cpuWrite(rig.h.apu, static_cast<uint16_t>(0xFA + r.timer), r.target);
    apu_cpuWrite(rig.h.apu, 0xF1, static_cast<uint8_t>(1 << r.timer));
    rig.cyclesUntilCounter(r.timer, 1);
    EXPECT_EQ(rig.cyclesUntilCounter(r.timer, 2), r.period) << "timer " << r.timer << " target " << int(r.target);
  }
}

TEST(ApuTimers, CounterReadClearsAndWrapsAtSixteen) {
  TimerRig rig;
  Apu* apu = rig.h.apu;
  apu_cpuWrite(apu, 0xFC, 1);
  apu_cpuWrite(apu, 0xF1, 0x04);
  rig.cyclesUntilCounter(2, 3);
  EXPECT_EQ(apu_cpuRead(apu, 0xFF), 3);
  EXPECT_EQ(apu_cpuRead(apu, 0xFF), 0);
  rig.cyclesUntilCounter(2, 15);
  rig.cyclesUntilCounter(2, 0);  // 4-bit counter wraps
}

TEST(ApuTimers, DividerRunsWhileDisabledAndReEnableKeepsCounts) {
  TimerRig rig;
  Apu* apu = rig.h.apu;
  for (int i = 0; i < 200; i++) apu_cycle(apu);
  // Disabled, the prescaler still cycled: 200 cycles = one reload plus 72.
  EXPECT_EQ(apu->timers[0].prescale, 127 - 71);
  EXPECT_EQ(apu->timers[0].stage, 0);
  apu_cpuWrite(apu, 0xFA, 2);
  apu_cpuWrite(apu, 0xF1, 0x01);
  // The first stage comes when the running divider expires, not one cycle after enabling.
  EXPECT_EQ(rig.cyclesUntilCounter(0, 1), 57u + 128u);
  apu->timers[0].stage = 1;
  apu_cpuWrite(apu, 0xF1, 0x01);  // already enabled: nothing is cleared
  EXPECT_EQ(apu->timers[0].stage, 1);
  EXPECT_EQ(apu->timers[0].counter, 1);
  apu_cpuWrite(apu, 0xF1, 0x00);
  apu_cpuWrite(apu, 0xF1, 0x01);  // enabling a disabled timer clears it
  EXPECT_EQ(apu->timers[0].stage, 0);
  EXPECT_EQ(apu->timers[0].counter, 0);
}

TEST(ApuPortQueue, WritesApplyOnTheirDueCycleInOrder) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->spc->halted = true;
  for (int i = 0; i < 10; i++) apu_cycle(apu);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 0x11, 1000));  // anchors: due now
  ASSERT_TRUE(apu_schedulePortWrite(apu, 4, 0x22, 1100));  // port is taken AND 3; due +100
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 0x33, 1050));  // earlier guest time: not before the previous
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 0x44, 1050));
  EXPECT_EQ(apu_portQueueDepth(apu), 4u);
  apu_cycle(apu);
  EXPECT_EQ(apu->portIn[0], 0x11);
  while (apu->apuClock < 110) {
    apu_cycle(apu);
    ASSERT_EQ(apu->portIn[0], 0x11) << "at " << apu->apuClock;
  }
  apu_cycle(apu);  // clock 110: all three due writes, in queue order
  EXPECT_EQ(apu->portIn[0], 0x44);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
}

TEST(ApuPortQueue, TheAnchorMovesWhenTheApuRanAhead) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->spc->halted = true;
  ASSERT_TRUE(apu_schedulePortWrite(apu, 1, 1, 500));
  for (int i = 0; i < 300; i++) apu_cycle(apu);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 1, 2, 600));  // would be due at 100, the APU is at 300
  EXPECT_EQ(apu->lastDue, 300u);
  EXPECT_EQ(apu->anchorGuest, 600u);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 1, 3, 610));
  EXPECT_EQ(apu->lastDue, 310u);
}

TEST(ApuPortQueue, FullQueueRefusesUntilOneApplies) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->spc->halted = true;
  for (uint32_t i = 0; i < kApuPortQueueSize; i++) ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 10 + i));
  uint32_t tail = apu->queueTail;
  EXPECT_FALSE(apu_schedulePortWrite(apu, 0, 2, 5000));
  EXPECT_EQ(apu->queueTail, tail);
  apu_cycle(apu);  // the first write was due at once
  EXPECT_TRUE(apu_schedulePortWrite(apu, 0, 2, 5000));
  uint64_t clock = apu->apuClock;
  apu_clearPortQueue(apu);  // empties the queue and drops the anchors, keeps the clock
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  EXPECT_FALSE(apu->anchorValid);
  EXPECT_EQ(apu->lastDue, 0u);
  EXPECT_EQ(apu->apuClock, clock);
}

TEST(ApuPortQueue, RunToGuestCycle) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->spc->halted = true;
  EXPECT_TRUE(apu_runToGuestCycle(apu, 12345, 10));  // no anchor: nothing to do
  EXPECT_EQ(apu->apuClock, 0u);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 7, 1000));
  EXPECT_TRUE(apu_runToGuestCycle(apu, 900, 10));  // before the anchor
  EXPECT_EQ(apu->apuClock, 0u);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 8, 1200));
  EXPECT_FALSE(apu_runToGuestCycle(apu, 1300, 50));  // budget too small
  EXPECT_EQ(apu->apuClock, 50u);
  EXPECT_TRUE(apu_runToGuestCycle(apu, 1300, 1000));
  EXPECT_EQ(apu->apuClock, 300u);
  EXPECT_EQ(apu->portIn[2], 8);
}

TEST(Apu, RollbackCopyOfTheQueueRoundTrips) {
  ApuHolder h;
  Apu* apu = h.apu;
  apu->spc->halted = true;
  for (int i = 0; i < 5; i++) apu_cycle(apu);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 1, 0x10, 100));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 0x20, 150));
  std::vector<uint8_t> buf(kApuPortSchedSize);
  apu_port_sched_save(apu, buf.data());
  for (int i = 0; i < 100; i++) apu_cycle(apu);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  apu_port_sched_restore(apu, buf.data());
  EXPECT_EQ(apu->apuClock, 5u);
  EXPECT_EQ(apu_portQueueDepth(apu), 2u);
  EXPECT_TRUE(apu->anchorValid);
  EXPECT_EQ(apu->lastDue, 55u);
  apu_port_sched_save(nullptr, buf.data());  // null arguments do nothing
  apu_port_sched_restore(apu, nullptr);
}

TEST(Apu, SaveStateRoundTripsAllThreeBlocks) {
  ApuHolder a;
  IplHost host{a.apu};
  ASSERT_TRUE(host.upload(0x0400, {0x2F, 0xFE}, 0x0400));
  a.apu->timers[1] = {3, 4, 5, 6, true};
  a.apu->dsp->voices[2].level = 1234;
  const uint64_t size = kApuBlockSize + kDspBlockSize + kSpcBlockSize;
  std::vector<uint8_t> buf(size);
  StateStream out = state_stream_memory_save(buf.data(), size);
  apu_saveload(a.apu, &out);
  ASSERT_FALSE(out.fail);
  ASSERT_EQ(out.cursor, size);
  ApuHolder b;
  StateStream in = state_stream_memory_load(buf.data(), size);
  apu_saveload(b.apu, &in);
  ASSERT_FALSE(in.fail);
  EXPECT_EQ(0, std::memcmp(a.apu->aram, b.apu->aram, sizeof a.apu->aram));
  EXPECT_EQ(b.apu->timers[1].target, 5);
  EXPECT_TRUE(b.apu->timers[1].enabled);
  EXPECT_EQ(b.apu->dsp->voices[2].level, 1234);
  EXPECT_EQ(b.apu->spc->pc, a.apu->spc->pc);
  EXPECT_EQ(b.apu->iplVisible, a.apu->iplVisible);
  // A truncated stream is reported as a failure.
  ApuHolder c;
  StateStream shortIn = state_stream_memory_load(buf.data(), size - 1);
  apu_saveload(c.apu, &shortIn);
  EXPECT_TRUE(shortIn.fail);
}

}  // namespace

namespace {

// A driver that keeps timers, ports, S-DSP registers and all voices busy.
void setUpBusyDriver(Apu* apu) {
  apu->iplVisible = false;
  uint8_t* ram = apu->aram;
  for (int v = 0; v < 8; v++) {
    uint16_t start = static_cast<uint16_t>(0x1000 + v * 0x20);
    ram[0x200 + 4 * v] = start & 0xFF;
    ram[0x201 + 4 * v] = start >> 8;
    ram[0x202 + 4 * v] = start & 0xFF;
    ram[0x203 + 4 * v] = start >> 8;
    ram[start] = static_cast<uint8_t>(0xB3 | (v & 3) << 2);
    for (int i = 1; i < 9; i++) ram[start + i] = static_cast<uint8_t>(0x3C * i + v);
  }
  // Registers set up through the SPC700's own bus, as a driver would.
  const uint8_t regs[][2] = {{0x6C, 0x00}, {0x5D, 0x02}, {0x0C, 0x70}, {0x1C, 0x70}, {0x2C, 0x20}, {0x3C, 0x20},
                             {0x0D, 0x30}, {0x6D, 0x60}, {0x7D, 0x02}, {0x0F, 0x60}, {0x7F, 0x20}, {0x2D, 0x06},
                             {0x3D, 0x80}, {0x4D, 0xFF}, {0x4C, 0xFF}};
  for (int v = 0; v < 8; v++) {
    apu_cpuWrite(apu, 0xF2, static_cast<uint8_t>(v * 16 + 3));
    apu_cpuWrite(apu, 0xF3, static_cast<uint8_t>(0x06 + v));
    apu_cpuWrite(apu, 0xF2, static_cast<uint8_t>(v * 16 + 5));
    apu_cpuWrite(apu, 0xF3, 0xCA);
    apu_cpuWrite(apu, 0xF2, static_cast<uint8_t>(v * 16));
    apu_cpuWrite(apu, 0xF3, 0x40);
  }
  for (auto& r : regs) {
    apu_cpuWrite(apu, 0xF2, r[0]);
    apu_cpuWrite(apu, 0xF3, r[1]);
  }
  apu_cpuWrite(apu, 0xFA, 3);
  apu_cpuWrite(apu, 0xFC, 7);
  apu_cpuWrite(apu, 0xF1, 0x05);
  // MOV A,$FD / ADC A,$FF / MOV $F2,#$02 / MOV $F3,A / MOV A,$F4 / MOV $F5,A / BRA back
  poke(apu, 0x400, {0xE4, 0xFD, 0x84, 0xFF, 0x8F, 0x02, 0xF2, 0xC4, 0xF3, 0xE4, 0xF4, 0xC4, 0xF5, 0x2F, 0xF1});
  apu->spc->pc = 0x400;
}

}  // namespace

TEST(Apu, CatchUpToAGuestTimeMatchesCycleByCycleStepping) {
  const uint64_t ticksBefore = g_apu_timer0_total_ticks;
  ApuHolder a, b;
  setUpBusyDriver(a.apu);
  setUpBusyDriver(b.apu);
  for (Apu* apu : {a.apu, b.apu}) {
    apu_schedulePortWrite(apu, 0, 0x10, 1000);
    apu_schedulePortWrite(apu, 0, 0x20, 1000 + 777);
    apu_schedulePortWrite(apu, 1, 0x30, 1000 + 50001);
  }
  ASSERT_TRUE(apu_runToGuestCycle(a.apu, 1000 + 150000, 1000000));
  while (b->apuClock < a->apuClock) apu_cycle(b.apu);
  EXPECT_EQ(a->apuClock, b->apuClock);
  EXPECT_EQ(a->cycleCounter, b->cycleCounter);
  EXPECT_EQ(a->spcCyclesLeft, b->spcCyclesLeft);
  EXPECT_EQ(0, std::memcmp(a->aram, b->aram, sizeof a->aram));
  EXPECT_EQ(0, std::memcmp(a->timers, b->timers, sizeof a->timers));
  EXPECT_EQ(0, std::memcmp(a->portIn, b->portIn, sizeof a->portIn));
  EXPECT_EQ(0, std::memcmp(a->portOut, b->portOut, sizeof a->portOut));
  EXPECT_EQ(spc_getPsw(a->spc), spc_getPsw(b->spc));
  EXPECT_EQ(a->spc->pc, b->spc->pc);
  EXPECT_EQ(a->spc->a, b->spc->a);
  EXPECT_EQ(0, std::memcmp(a->dsp->regs, b->dsp->regs, sizeof a->dsp->regs));
  EXPECT_EQ(0, std::memcmp(a->dsp->voices, b->dsp->voices, sizeof a->dsp->voices));
  EXPECT_EQ(a->dsp->ringWrite, b->dsp->ringWrite);
  EXPECT_EQ(0, std::memcmp(a->dsp->outRing, b->dsp->outRing, sizeof a->dsp->outRing));
  EXPECT_GT(g_apu_timer0_total_ticks, ticksBefore + 2 * 150000 / 384 - 2);  // both ran the timers
  EXPECT_EQ(a->portOut[1], 0x20);  // the driver echoed the second write
}
