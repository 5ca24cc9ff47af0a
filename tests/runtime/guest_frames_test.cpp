// End-to-end: guest programs on the real machine and interpreter, frame by
// frame through RtlRunFrame and the beam frame driver.
#include <cstring>

#include "runtime_fixture.h"

namespace {

// Beam position at the end of a frame: line 225, within one instruction
// of its start.
void expect_at_line_225() {
  ASSERT_NE(g_snes, nullptr);
  EXPECT_EQ(g_snes->vPos, 225);
  EXPECT_LT(g_snes->hPos, 64);
}

uint64_t frame_boundary() { return g_snes->masterClock - g_snes->hPos; }

}  // namespace

TEST_F(GuestFrames, NmiOncePerFrameAfterTheFirstAndMainLoopCarriesOver) {
  start(kModeCount);
  frames(1);
  EXPECT_EQ(wram16(0x20), 0) << "no NMI in the first frame";
  expect_at_line_225();
  EXPECT_EQ(frame_boundary(), 225u * 1364u);
  uint16_t count = wram16(0x10);
  EXPECT_GT(count, 100);
  for (int f = 2; f <= 6; f++) {
    uint64_t before = frame_boundary();
    frames(1);
    EXPECT_EQ(wram16(0x20), f - 1) << "one NMI per later frame";
    expect_at_line_225();
    EXPECT_EQ(frame_boundary() - before, 357368u);
    uint16_t now = wram16(0x10);
    EXPECT_GT((uint16_t)(now - count), 1000) << "the main loop resumes where it stopped";
    count = now;
  }
  EXPECT_EQ(snes_frame_counter, 6);
}

TEST_F(GuestFrames, TwoRunsFromResetEndByteIdentical) {
  auto run = [&](std::vector<uint8_t>& wram, CpuState& cpu, uint64_t& beam) {
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    start(kModeCount);
    frames(8);
    wram.assign(g_ram, g_ram + sizeof g_ram);
    cpu = g_cpu;
    beam = g_snes->masterClock;
  };
  std::vector<uint8_t> w1, w2;
  CpuState c1{}, c2{};
  uint64_t b1 = 0, b2 = 0;
  run(w1, c1, b1);
  run(w2, c2, b2);
  EXPECT_TRUE(w1 == w2);
  EXPECT_EQ(c1.master_cycles, c2.master_cycles);
  EXPECT_EQ(c1.cycles, c2.cycles);
  EXPECT_EQ(c1.A, c2.A);
  EXPECT_EQ(c1.S, c2.S);
  EXPECT_EQ(b1, b2);
}

TEST_F(GuestFrames, WaiSleepsToTheFrameEndAndResumesAfterTheWai) {
  start(kModeWai);
  frames(1);
  EXPECT_EQ(wram16(0x12), 0);
  expect_at_line_225();
  for (int f = 2; f <= 5; f++) {
    frames(1);
    expect_at_line_225();
    // Each NMI wakes the loop once; it counts and sleeps again.
    EXPECT_EQ(wram16(0x20), f - 1);
    EXPECT_EQ(wram16(0x12), f - 1);
    EXPECT_TRUE(snes_beam_frame_driver_wai_halted());
  }
}

TEST_F(GuestFrames, VirqEnteredOncePerFrameOnlyWhileIClear) {
  start(kModeVirq);
  frames(1);
  uint16_t base = wram16(0x22);
  EXPECT_LE(base, 1);
  frames(4);
  EXPECT_EQ(wram16(0x22) - base, 4) << "one IRQ per frame";
  expect_at_line_225();
  g_ram[0x30] = 1;  // the main loop now keeps I set
  frames(1);
  uint16_t masked = wram16(0x22);
  frames(3);
  EXPECT_EQ(wram16(0x22), masked) << "no IRQ handler while I is set";
  expect_at_line_225();
  g_ram[0x30] = 0;
  frames(2);
  EXPECT_GE(wram16(0x22) - masked, 1);
}

TEST_F(GuestFrames, QuiescentSpinEndsItsSliceWhileAPollDoesNot) {
  // Resume entries of one site recorded since index `from`.
  auto entries_since = [](uint64_t from, uint8_t site) {
    uint64_t n = 0;
    for (uint64_t i = from; i < interp_bridge_resume_total(); i++) {
      ResumeRecord r;
      if (interp_bridge_resume_get(i, &r) && r.site == site) n++;
    }
    return n;
  };
  start(kModeSpin);
  frames(2);
  uint64_t mark = interp_bridge_resume_total();
  frames(1);
  expect_at_line_225();
  EXPECT_GT(entries_since(mark, kSiteQuiescent), 50u) << "the spin ends its slices early, again and again";

  ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
  RtlReset(1);
  start(kModePoll);
  frames(2);
  mark = interp_bridge_resume_total();
  uint64_t steps0 = g_interp_bridge_steps;
  frames(1);
  expect_at_line_225();
  EXPECT_EQ(entries_since(mark, kSiteQuiescent), 0u) << "a $4212 poll never looks quiescent";
  EXPECT_LE(entries_since(mark, kSiteDeadline), 2u) << "the poll runs to the frame's deadline";
  EXPECT_GT(g_interp_bridge_steps - steps0, 10000u);
}

TEST_F(GuestFrames, RunawayLoopBailsAtTheStepCapAndResumesNextSlice) {
  interp_bridge_set_step_cap_for_test(5000);
  start(kModeRunaway);
  frames(1);
  uint64_t caps = 0;
  uint64_t total = interp_bridge_resume_total();
  uint64_t first = total > kResumeRingSize ? total - kResumeRingSize : 0;
  for (uint64_t i = first; i < total; i++) {
    ResumeRecord r;
    if (interp_bridge_resume_get(i, &r) && r.site == kSiteStepCap) caps++;
  }
  EXPECT_GT(caps, 0u);
  uint16_t x1 = g_cpu.X;
  frames(1);
  expect_at_line_225();
  // X only grows if every slice resumes inside the loop (it is never reset).
  EXPECT_GT((uint16_t)(g_cpu.X - x1), 2000);
}

// ---- native stubs ----

static uint64_t s_fake_ms;
static uint64_t fake_clock() { return s_fake_ms += 1000; }

static uint32_t stub_watchdog(CpuState* cpu) {
  while (g_ram[0x60]) WatchdogCheck();
  cpu->S = (uint16_t)(cpu->S + 2);
  return 0;
}

static uint32_t stub_variant(CpuState* cpu, uint8_t marker) {
  cpu_write8(cpu, 0x7E, 0x0052, marker);
  cpu->S = (uint16_t)(cpu->S + 2);
  return 0;
}
static uint32_t stub_m0x1(CpuState* c) { return stub_variant(c, 1); }
static uint32_t stub_m1x0(CpuState* c) { return stub_variant(c, 2); }
static uint32_t stub_m1x1(CpuState* c) { return stub_variant(c, 3); }
static uint32_t stub_inline(CpuState* cpu) {
  cpu_write8(cpu, 0x7E, 0x0053, 0x77);
  cpu->S = (uint16_t)(cpu->S + 2);
  return 0;
}

static const DispatchEntry k_test_table[] = {
    {kTargetA, {nullptr, stub_m0x1, stub_m1x0, stub_m1x1}, 0},
    {kTargetB, {stub_inline, stub_inline, stub_inline, stub_inline}, 2},
    {kTargetC, {stub_watchdog, stub_watchdog, stub_watchdog, stub_watchdog}, 0},
};

TEST_F(GuestFrames, JsrBouncesIntoTheMatchingVariantAndContinuesAfterInlineBytes) {
  cpu_select_program(k_test_table, 3, nullptr, 0);
  start(kModeBounce);
  frames(2);
  EXPECT_EQ(g_ram[0x52], 3) << "the M1X1 body ran";
  EXPECT_EQ(wram16(0x54), 0x2222) << "execution continued after the call";
  EXPECT_EQ(g_ram[0x53], 0x77);
  EXPECT_EQ(wram16(0x56), 0x3333) << "continued after the two inline bytes";
  EXPECT_EQ(wram16(0x50), 0x1111) << "without an M0X0 body the interpreter ran the target";
  EXPECT_EQ(wram16(0x58), 0x4444);
  EXPECT_GE(g_interp_bridge_bounces, 2u);
}

TEST_F(GuestFrames, WatchdogCutsOffANativeStubAndTheNextFrameRunsNormally) {
  cpu_select_program(k_test_table, 3, nullptr, 0);
  watchdog_set_clock(fake_clock);
  start(kModeWatchdog);
  frames(2);
  uint16_t calls = wram16(0x14);
  uint16_t nmis = wram16(0x20);
  EXPECT_GT(calls, 0);
  g_ram[0x60] = 1;  // the stub now loops until cut off
  int32_t frame_before = snes_frame_counter;
  frames(1);
  EXPECT_EQ(g_watchdog_tripped, 1);
  EXPECT_EQ(snes_frame_counter, frame_before + 1) << "the frame's remaining steps ran";
  EXPECT_FALSE(interp_bridge_in_lle_scheduler());
  EXPECT_EQ(g_interp_apu_driving, 0);
  g_ram[0x60] = 0;
  frames(2);
  EXPECT_EQ(g_watchdog_tripped, 0);
  EXPECT_GT(wram16(0x14), calls) << "the guest runs on after the cut-off";
  EXPECT_EQ(wram16(0x20), nmis + 3);
  expect_at_line_225();
}

TEST_F(GuestFrames, ResetRestartsTheGuestFromTheResetVector) {
  start(kModeCount);
  frames(3);
  EXPECT_GT(wram16(0x20), 0);
  g_cpu.A = 0x1234;
  RtlReset(1);
  EXPECT_EQ(g_cpu.S, 0x01FF);
  EXPECT_EQ(g_cpu.flag_e, 1);
  EXPECT_EQ(snes_beam_frame_driver_resume_pc(), 0u);
  start(kModeCount);
  frames(1);
  EXPECT_EQ(wram16(0x20), 0) << "booted again: no NMI in the first frame";
  EXPECT_GT(wram16(0x10), 100);
}
