// Stage timing and the per-frame timing table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/base/host_profile.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

TEST(Profile, TimingTableRowsAndStartFrame) {
  testdir::TempDir dir;
  std::string csv = dir / "timing.csv";
  std::optional<testdir::ScopedEnv> table(std::in_place, "RERIRERIRU_FRAME_TIMING", csv);
  std::optional<testdir::ScopedEnv> start(std::in_place, "RERIRERIRU_HOST_PROFILE_START_FRAME",
                                          "0");  // behaves as 1
  host_profile_setup();
  host_profile_pass_begin(0);
  ASSERT_TRUE(host_profile_active());
  host_profile_add(kStageGuest, 0.002);
  host_profile_add(kStagePresent, 0.001);
  host_profile_row(1, 10.0, 1.0);
  host_profile_pass_begin(1);
  host_profile_add(kStageGuest, 0.004);
  host_profile_row(2, 10.5, 2.0);
  EXPECT_EQ(host_profile_totals()[kStageGuest].count, 2u);
  EXPECT_EQ(host_profile_totals()[kStageGuest].longest_frame, 2u);
  testing::internal::CaptureStderr();
  host_profile_finish(2);
  std::string err = testing::internal::GetCapturedStderr();
  table.reset();
  start.reset();
  std::ifstream in(csv);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  EXPECT_EQ(text.rfind("frame,present_seconds,guest_periods,guest_ms,", 0), 0u);
  EXPECT_NE(text.find("\n1,"), std::string::npos);
  EXPECT_NE(text.find(",2.000000,4.000000,"), std::string::npos) << text;  // second row: 4 ms of guest
  EXPECT_NE(err.find("video profile: stage=guest count=2"), std::string::npos) << err;
  host_profile_reset();
}

TEST(Profile, OffWithoutSwitchesAndUnwritableTable) {
  host_profile_setup();
  host_profile_pass_begin(0);
  EXPECT_FALSE(host_profile_active());
  std::optional<testdir::ScopedEnv> table(std::in_place, "RERIRERIRU_FRAME_TIMING",
                                          "/nonexistent-dir/timing.csv");
  host_profile_setup();
  host_profile_pass_begin(0);
  EXPECT_TRUE(host_profile_active());  // still profiles
  testing::internal::CaptureStderr();
  host_profile_finish(1);
  std::string err = testing::internal::GetCapturedStderr();
  table.reset();
  EXPECT_NE(err.find("frame timing: cannot write /nonexistent-dir/timing.csv: No such file or directory\n"),
            std::string::npos)
      << err;
  host_profile_reset();
}

}  // namespace
