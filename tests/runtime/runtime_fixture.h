// Shared set-up of the runtime tests: the guest image of rt_frames.s on the
// real machine, run frame by frame through RtlRunFrame and the beam driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "snes/machine/snes.h"

inline std::vector<uint8_t> load_guest_image(const char* name) {
  std::string path = std::string(KAVOSET_GUEST_DIR) + "/" + name + ".sfc";
  std::vector<uint8_t> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

inline uint16_t wram16(uint32_t index) { return (uint16_t)(g_ram[index] | (g_ram[index + 1] << 8)); }

enum GuestMode : uint8_t {
  kModeCount = 0,
  kModeWai = 1,
  kModeVirq = 2,
  kModeSpin = 3,
  kModePoll = 4,
  kModeRunaway = 5,
  kModeWatchdog = 6,
  kModeBounce = 7,
  kModeStp = 8,
  kModeWaiNoNmi = 9,
};

constexpr uint32_t kTargetA = 0x008000;
constexpr uint32_t kTargetB = 0x008010;
constexpr uint32_t kTargetC = 0x008020;
constexpr uint32_t kTargetD = 0x008030;  // calls target_a, then marks $7E:005A
constexpr uint32_t kTargetE = 0x008050;  // calls target_c

class GuestFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = load_guest_image("rt_frames");
    ASSERT_FALSE(image_.empty()) << "guest image missing";
    info_ = GameInfo{};
    info_.id = "runtime-test";
    info_.run_frame = snes_beam_frame_driver_run_frame;
    info_.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    cpu_select_program(nullptr, 0, nullptr, 0);
    interp_bridge_set_step_cap_for_test(2000000);
  }
  void TearDown() override {
    cpu_select_program(nullptr, 0, nullptr, 0);
    watchdog_set_clock(nullptr);
    interp_bridge_set_step_cap_for_test(2000000);
  }
  void start(GuestMode mode) { g_ram[0x40] = mode; }
  void frames(int n) {
    for (int i = 0; i < n; i++) RtlRunFrame(0);
  }

  std::vector<uint8_t> image_;
  // Registered records must outlive the fixture: exit handlers read them.
  static inline GameInfo info_;
};
