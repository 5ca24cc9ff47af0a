// Frame step bracket, register dispatch forms, the yield protocol from a
// bounced routine, and the generic driver's boot policy.
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/core/frames/generic_frame_driver.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "runtime/core/frames/frame_hooks.h"
#include "runtime_fixture.h"
#include "snes/audio/apu.h"
#include "snes/machine/joypad.h"
#include "snes/video/ppu.h"
#include "tests/common/test_dir.h"

namespace {

class FrameStep : public GuestFrames {};

bool s_filter_pass = true;
bool filter(uint32_t* input) {
  *input |= 0x100;  // the filter may rewrite the word
  return s_filter_pass;
}

std::vector<std::pair<uint16_t, uint8_t>> s_port_writes;
int record_port(uint16_t addr, uint8_t value) {
  s_port_writes.emplace_back(addr, value);
  return 0;
}

}  // namespace

TEST_F(FrameStep, InputFilterVetoSkipsTheWholeFrame) {
  info_.input_filter = filter;
  start(kModeCount);
  s_filter_pass = false;
  uint64_t master = g_cpu.master_cycles;
  RtlRunFrame(0);
  EXPECT_EQ(snes_frame_counter, 0);
  EXPECT_EQ(g_cpu.master_cycles, master);
  s_filter_pass = true;
  RtlRunFrame(0x30 | 0xC0000 | 0x5);  // Up+Down on pad 1, Left+Right on pad 2
  EXPECT_EQ(snes_frame_counter, 1);
  EXPECT_EQ(joypad_get_pad(0), 0x105) << "opposites released, other buttons and the filter's rewrite kept";
  EXPECT_EQ(joypad_get_pad(1), 0);
  info_.input_filter = nullptr;
}

static int s_after_frames;
static void count_after_frame() { s_after_frames++; }

TEST_F(FrameStep, SpeculativeFrameStillCountsAndRunsTheAfterFrameHook) {
  info_.after_frame = count_after_frame;
  s_after_frames = 0;
  start(kModeCount);
  frames(2);
  RtlSetSpeculativeFrame(true);
  frames(1);
  RtlSetSpeculativeFrame(false);
  EXPECT_EQ(snes_frame_counter, 3);
  EXPECT_EQ(s_after_frames, 3);
  EXPECT_EQ(wram16(0x20), 2);
  info_.after_frame = nullptr;
}

TEST_F(FrameStep, ResetKeepsOrClearsBatteryRamByFlag) {
  static uint8_t sram[64];
  uint8_t* saved = g_sram;
  uint32_t saved_size = g_sram_size;
  g_sram = sram;
  g_sram_size = sizeof sram;
  std::memset(sram, 0xAB, sizeof sram);
  RtlReset(1);
  EXPECT_EQ(sram[10], 0xAB);
  RtlReset(0);
  EXPECT_EQ(sram[10], 0);
  g_sram = saved;
  g_sram_size = saved_size;
}

static std::vector<int32_t> s_dumped;
static void note_dump(int32_t frame, const uint8_t*) { s_dumped.push_back(frame); }

// The machine's frame counter starts again at 0 on a console reset; the
// frame dumps' numbers go on, so no dump of an earlier frame is written over.
TEST_F(FrameStep, FrameDumpNumbersGoOnAcrossAConsoleReset) {
  start(kModeCount);
  s_dumped.clear();
  g_framedump_callback = note_dump;
  frames(3);
  RtlReset(1);
  EXPECT_EQ(snes_frame_counter, 0);
  frames(2);
  g_framedump_callback = nullptr;
  ASSERT_EQ(s_dumped.size(), 5u);
  for (size_t i = 1; i < s_dumped.size(); ++i) EXPECT_EQ(s_dumped[i], s_dumped[0] + (int32_t)i) << i;
  EXPECT_EQ(RtlFrameSerial(), (uint32_t)s_dumped.back() + 1) << "the picture of the last frame takes its number";
}

TEST_F(FrameStep, ApuPortWordWritesHighPortFirst) {
  s_port_writes.clear();
  ASSERT_TRUE(RtlAddApuPortObserver(record_port));
  cpu_write16(&g_cpu, 0x00, 0x2140, 0xBBAA);
  RtlRemoveApuPortObserver(record_port);
  ASSERT_EQ(s_port_writes.size(), 2u);
  EXPECT_EQ(s_port_writes[0].first, 0x2141);
  EXPECT_EQ(s_port_writes[0].second, 0xBB);
  EXPECT_EQ(s_port_writes[1].first, 0x2140);
  EXPECT_EQ(s_port_writes[1].second, 0xAA);
}

TEST_F(FrameStep, VramWordWriteIsOneStoreAndOneIncrement) {
  Ppu* ppu = g_snes->ppu;
  cpu_write8(&g_cpu, 0x00, 0x2115, 0x00);  // increment after the low byte, by 1
  cpu_write16(&g_cpu, 0x00, 0x2116, 0x1234);
  uint32_t changes = ppu->vram_changes;
  cpu_write16(&g_cpu, 0x00, 0x2118, 0xCAFE);
  EXPECT_EQ(ppu->vram[0x1234], 0xCAFE);
  EXPECT_EQ(ppu->vram_pointer, 0x1235);
  EXPECT_EQ(ppu->vram_changes, changes + 1);
}

TEST_F(FrameStep, UnmappedRegisterReadsGiveTheOpenBusPassedIn) {
  EXPECT_EQ(ReadRegOpenBus(0x2001, 0x5C), 0x5C) << "no MSU-1";
  EXPECT_EQ(ReadRegOpenBus(0x3000, 0x11), 0x11) << "no SuperFX";
  EXPECT_EQ(ReadRegOpenBus(0x4800, 0x22), 0x22) << "no S-DD1";
}

// A bounced routine that works until the slice's deadline and yields at
// the block it was about to run (its own entry, guest stack untouched).
static int s_yields;
static uint32_t yielding_stub(CpuState* cpu) {
  for (int i = 0; i < 100000; i++) {
    if (interp_bridge_lle_master_deadline_reached(cpu)) {
      s_yields++;
      return interp_bridge_lle_yield_unwind(cpu, kTargetA);
    }
    cpu->master_cycles += 500;
  }
  return 0;  // never reached when the protocol works
}

TEST_F(FrameStep, DeadlineYieldEndsTheSliceAndTheGuestResumesAtTheYieldBlock) {
  static const DispatchEntry table[] = {{kTargetA, {nullptr, nullptr, nullptr, yielding_stub}, 0}};
  cpu_select_program(table, 1, nullptr, 0);
  s_yields = 0;
  start(kModeBounce);
  uint64_t mark = interp_bridge_resume_total();
  frames(1);
  EXPECT_EQ(s_yields, 1);
  bool saw = false;
  for (uint64_t i = mark; i < interp_bridge_resume_total(); i++) {
    ResumeRecord r;
    if (interp_bridge_resume_get(i, &r) && r.site == kSiteDeadlineUnwind && r.to == kTargetA) saw = true;
  }
  EXPECT_TRUE(saw);
  EXPECT_FALSE(g_br.unwind_active) << "the scheduler consumed the yield";
  frames(1);
  // The next slice interpreted the yielding block and returned to the caller.
  EXPECT_EQ(wram16(0x50), 0x1111);
  EXPECT_EQ(wram16(0x54), 0x2222);
}

TEST_F(FrameStep, WithoutAnImageTheMachineGetsTwoKiBOfBatteryRamAndRunsNothing) {
  ASSERT_NE(SnesInit(nullptr, 0), nullptr);
  EXPECT_EQ(g_sram_size, 2048u);
  EXPECT_EQ(g_rom, nullptr);
  g_cpu.open_bus = 0x42;
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x8000), 0x42) << "no image: open bus, not a stale pointer";
  EXPECT_EQ(cpu_read16(&g_cpu, 0x80, 0xFFFE), 0x4242);
}

static std::vector<int> s_lines;
static void note_line(Ppu*, int line, void*) { s_lines.push_back(line); }

TEST_F(FrameStep, DrawHalfRendersLinesOneTo224) {
  static std::vector<uint32_t> pixels(1024 / 4 * 240);
  PpuBeginDrawing(g_snes->ppu, reinterpret_cast<uint8_t*>(pixels.data()), 1024, 0);
  start(kModeCount);
  frames(2);
  s_lines.clear();
  snes_beam_frame_driver_draw_ppu_frame_observed(note_line, nullptr);
  ASSERT_EQ(s_lines.size(), 224u);
  EXPECT_EQ(s_lines.front(), 1);
  EXPECT_EQ(s_lines.back(), 224);
}

TEST_F(FrameStep, InterpretedCallGapsBecomeCoverageRecordsWhileCaptureIsOn) {
  testdir::TempDir dir;
  testdir::ScopedEnv coverage("RERIRERIRU_COVERAGE_DIR", dir.path);
  tier2_capture_reset_for_test();
  tier2_capture_configure(0, -1, 1);
  ASSERT_TRUE(tier2_capture_enabled());
  start(kModeBounce);  // no dispatch rows: each call is a gap
  frames(2);
  bool found = false;
  for (uint32_t i = 0; i < tier2_cov_count(); i++) {
    const Tier2Discovery* r = tier2_cov_at(i);
    if (r->site_kind == kTier2SiteCallGap && r->target == kTargetA && r->observed_hits >= 1) found = true;
  }
  EXPECT_TRUE(found);
  tier2_capture_configure(0, -1, 0);
  tier2_capture_reset_for_test();
}

TEST(GenericDriver, BootPolicyKeepsAtMostEightPokes) {
  GenericBootPolicy p{};
  p.poke_count = 12;
  p.entry = 0x12345678;
  snes_generic_frame_driver_set_boot_policy(&p);
  EXPECT_EQ(snes_generic_frame_driver_boot_policy()->poke_count, 8u);
  snes_generic_frame_driver_set_boot_policy(nullptr);
  EXPECT_EQ(snes_generic_frame_driver_boot_policy()->poke_count, 0u);
  const GameInfo* gi = snes_generic_frame_driver_game_info("a-variant");
  EXPECT_STREQ(gi->id, "a-variant");
  EXPECT_STREQ(gi->save_prefix, "save");
  EXPECT_EQ(gi->run_frame, snes_generic_frame_driver_run_frame);
}

class Traps : public GuestFrames {};

TEST_F(Traps, BadProgramBankEndsTheProcessWith43) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_TRAP_BADPB", "1", 1);
        g_cpu.flag_e = 0;
        interp_bridge_run(&g_cpu, 0xC08000);
      },
      testing::ExitedWithCode(43), "trap-badpb");
}

TEST_F(Traps, WriteLogHaltEndsTheProcessWith42OnlyAtTheMinimum) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testdir::TempDir dir;
  std::string watch = "0:1fff:" + dir.write("wlog.txt", "");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_WLOG_ADDR", watch.c_str(), 1);
        setenv("RERIRERIRU_WLOG_ADDR_HALT", "123:40", 1);
        cpu_write8(&g_cpu, 0x7E, 0x0123, 0x3F);  // below the minimum: goes on
        cpu_write8(&g_cpu, 0x7E, 0x0124, 0x41);  // another index
        cpu_write8(&g_cpu, 0x00, 0x0123, 0x40);  // low mirror, at the minimum
        std::exit(0);
      },
      testing::ExitedWithCode(42), "HALT: write of 40 to g_ram\\[0123\\]");
}
