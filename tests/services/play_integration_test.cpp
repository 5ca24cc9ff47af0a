// Rewind and run-ahead on the real machine with a guest program whose work
// RAM, video RAM and audio RAM move every frame and follow the pad.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "base/crc32.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/program_module.h"
#include "runtime/core/saves/state_snapshot.h"
#include "services/play/play_core.h"
#include "services/play/rewind.h"
#include "services/play/runahead.h"
#include "services_fixture.h"
#include "snes/audio/apu.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"

namespace {

std::vector<uint8_t> guest_image() {
  std::vector<uint8_t> data;
  std::FILE* f = std::fopen(KAVOSET_GUEST_DIR "/play_guest.sfc", "rb");
  if (!f) return data;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

struct Crcs {
  uint32_t wram, vram, aram;
  bool operator==(const Crcs&) const = default;
};
Crcs crcs() {
  return {crc32_compute(g_ram, sizeof g_ram), crc32_compute(g_ppu->vram, sizeof g_ppu->vram),
          crc32_compute(g_snes->apu->aram, sizeof g_snes->apu->aram)};
}

// A pad word that changes every few frames: B, Y, the directions, A and X.
uint32_t pad_for(int frame) {
  uint32_t x = (uint32_t)(frame / 5) * 2654435761u;
  return (x >> 13) & 0x3F3;
}

void no_capture(uint32_t*, int) {}

GameInfo make_game() {
  GameInfo g{};
  g.id = "play-services-test";
  g.run_frame = snes_beam_frame_driver_run_frame;
  g.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
  g.save_prefix = "save";
  return g;
}
// Registered records must outlive the test: exit handlers read them.
GameInfo s_game = make_game();

class PlayGuest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = guest_image();
    ASSERT_FALSE(image_.empty()) << "guest image missing";
    boot();
  }
  void TearDown() override {
    ::testing::internal::CaptureStderr();
    snes_runahead_reset();
    ::testing::internal::GetCapturedStderr();
    cpu_select_program(nullptr, 0, nullptr, 0);
  }
  void boot() {
    RtlRegisterGame(&s_game);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    cpu_select_interpreted_program();
  }
  std::vector<uint8_t> image_;
};

TEST_F(PlayGuest, RunningOnEqualsLoadingTheSnapshotAndRunningOn) {
  for (int f = 0; f < 40; ++f) RtlRunFrame(pad_for(f));
  // The guest is alive in all three memories.
  const uint16_t loops = (uint16_t)(g_ram[0x10] | g_ram[0x11] << 8);
  const uint8_t spc = g_snes->apu->aram[0x11];
  RtlRunFrame(0);
  ASSERT_NE((uint16_t)(g_ram[0x10] | g_ram[0x11] << 8), loops) << "main loop stopped";
  ASSERT_NE(g_snes->apu->aram[0x11], spc) << "sound CPU program not running";
  ASSERT_EQ(g_ppu->vram[0x1000], (uint16_t)(g_ram[0x12] | g_ram[0x13] << 8)) << "NMI writes video RAM";

  // The snapshot rewind keeps.
  const PlayCore& core = play_core();
  std::vector<uint8_t> state(RtlRollbackSnapshotBound());
  size_t n = core.snapshot_to_memory(state.data(), state.size());
  ASSERT_GT(n, 0u);
  const int32_t frame_at_state = snes_frame_counter;
  std::vector<Crcs> first, second;
  for (int f = 0; f < 30; ++f) {
    RtlRunFrame(pad_for(100 + f));
    first.push_back(crcs());
  }
  ASSERT_TRUE(core.snapshot_from_memory(state.data(), n));
  EXPECT_EQ(snes_frame_counter, frame_at_state);
  for (int f = 0; f < 30; ++f) {
    RtlRunFrame(pad_for(100 + f));
    second.push_back(crcs());
  }
  for (int f = 0; f < 30; ++f) {
    EXPECT_EQ(first[f].wram, second[f].wram) << "frame " << f;
    EXPECT_EQ(first[f].vram, second[f].vram) << "frame " << f;
    EXPECT_EQ(first[f].aram, second[f].aram) << "frame " << f;
  }
}

TEST_F(PlayGuest, RewindCommitResumesFromTheChosenSnapshot) {
  EnvGuard a("RERIRERIRU_REWIND", nullptr), b("RERIRERIRU_REWIND_DEPTH", nullptr),
      c("RERIRERIRU_REWIND_INTERVAL", nullptr);
  ::testing::internal::CaptureStderr();
  snes_rewind_shutdown();
  snes_rewind_set_defaults(1, 16, 2);
  snes_rewind_configure();
  // Frame f's state is captured after frames 2, 4, ...; remember what
  // followed each capture.
  std::vector<Crcs> after(40);
  for (int f = 1; f <= 40; ++f) {
    RtlRunFrame(pad_for(f));
    snes_rewind_note_frame();
    after[f - 1] = crcs();
  }
  ASSERT_TRUE(snes_rewind_open());
  for (int i = 0; i < 5; ++i) snes_rewind_step(-1);  // the capture after frame 30
  snes_rewind_commit();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(snes_rewind_count(), 16 - 5) << err;
  EXPECT_EQ(crcs(), after[29]);
  for (int f = 31; f <= 40; ++f) {
    RtlRunFrame(pad_for(f));
    EXPECT_EQ(crcs(), after[f - 1]) << "frame " << f;
  }
  snes_rewind_shutdown();
  snes_rewind_set_defaults(1, 60, 6);
}

TEST_F(PlayGuest, RunAheadFourLeavesTheSameTraceAsNoRunAhead) {
  constexpr int kFrames = 600;
  std::vector<uint32_t> plain, ahead;
  for (int f = 0; f < kFrames; ++f) {
    RtlRunFrame(pad_for(f));
    plain.push_back(crc32_compute(g_ram, sizeof g_ram));
  }
  const Crcs plain_end = crcs();
  const int32_t plain_counter = snes_frame_counter;

  boot();
  uint32_t context = 0;
  ::testing::internal::CaptureStderr();
  snes_runahead_set_capture(no_capture, &context);
  snes_runahead_set_frames(4);
  for (int f = 0; f < kFrames; ++f) {
    ASSERT_EQ(snes_runahead_run_frame(pad_for(f)), 1);
    ahead.push_back(crc32_compute(g_ram, sizeof g_ram));
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(snes_runahead_frames(), 4) << err;
  EXPECT_EQ(snes_frame_counter, plain_counter);
  for (int f = 0; f < kFrames; ++f) ASSERT_EQ(plain[f], ahead[f]) << "work RAM differs at frame " << f;
  EXPECT_EQ(crcs(), plain_end);
}

}  // namespace
