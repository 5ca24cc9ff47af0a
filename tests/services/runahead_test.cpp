// Run-ahead against a recording fake: the exact call sequence, the restored
// frame counter, skip-draw flag and audio cursor, and the ways it turns
// itself off.
#include <gtest/gtest.h>

#include "services/play/runahead.h"
#include "services_fixture.h"

namespace {

uint32_t g_context;

void record_capture(uint32_t* context, int full) {
  EXPECT_EQ(context, &g_context);
  fake_log("capture " + std::to_string(full) + " skip=" + std::to_string(g_fake_machine->skip));
}

class Runahead : public FakeCoreTest {
 protected:
  void SetUp() override {
    FakeCoreTest::SetUp();
    ::testing::internal::CaptureStderr();
    snes_runahead_reset();
    ::testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    ::testing::internal::CaptureStderr();
    snes_runahead_reset();
    ::testing::internal::GetCapturedStderr();
    FakeCoreTest::TearDown();
  }
  static std::string quietly_set(int n) {
    ::testing::internal::CaptureStderr();
    snes_runahead_set_frames(n);
    return ::testing::internal::GetCapturedStderr();
  }
  int run(uint32_t input) {
    ::testing::internal::CaptureStderr();
    int r = snes_runahead_run_frame(input);
    err_ += ::testing::internal::GetCapturedStderr();
    return r;
  }
  std::string err_;
};

TEST_F(Runahead, DepthMessagesAndEnvironment) {
  EXPECT_EQ(quietly_set(7), "[runahead] 4 frame(s)\n");
  EXPECT_EQ(snes_runahead_frames(), 4);
  EXPECT_EQ(quietly_set(4), "") << "unchanged";
  EXPECT_EQ(quietly_set(-2), "[runahead] 0 frame(s) (off)\n");
  EXPECT_FALSE(snes_runahead_active());
  quietly_set(2);
  {
    EnvGuard e("RERIRERIRU_RUNAHEAD", "");
    snes_runahead_configure();
    EXPECT_EQ(snes_runahead_frames(), 2);
  }
  {
    EnvGuard e("RERIRERIRU_RUNAHEAD", "9");
    ::testing::internal::CaptureStderr();
    snes_runahead_configure();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "RERIRERIRU_RUNAHEAD = 9 is outside 0..4; the game uses 4\n[runahead] 4 frame(s)\n")
        << "held to the range, and said";
    EXPECT_EQ(snes_runahead_frames(), 4);
  }
  EXPECT_TRUE(snes_runahead_active());
  machine_.exists = false;
  EXPECT_FALSE(snes_runahead_active());
  EXPECT_EQ(run(0), 0);
}

TEST_F(Runahead, DepthTwoRunsThreeFramesAndRollsBackToTheRealOne) {
  snes_runahead_set_capture(record_capture, &g_context);
  quietly_set(2);
  machine_.skip = 0;
  machine_.frame_counter = 100;
  machine_.cursor = 500;
  EXPECT_EQ(run(0x123), 1);
  const std::vector<std::string> want = {
      "run 291 skip=0",        // the real frame
      "capture 0 skip=0",      // its picture keeps the video state in step
      "rollback save",
      "spec on",
      "run 291 skip=1 spec",   // first speculative frame: not drawn
      "run 291 skip=0 spec",   // the last one is drawn
      "capture 1 skip=0",
      "spec off",
      "audio rewind 510",      // the speculative frames' audio is dropped
      "rollback load",
  };
  EXPECT_EQ(machine_.log, want);
  EXPECT_EQ(machine_.frame_counter, 101) << "advanced by exactly one";
  EXPECT_EQ(machine_.frame, 1) << "the machine is back at the real frame";
  EXPECT_EQ(machine_.cursor, 510u);
  EXPECT_EQ(machine_.skip, 0);
  EXPECT_NE(err_.find("[runahead] snapshot buffer is 128 bytes\n"), std::string::npos);

  // A set skip-draw flag (turbo) is kept across the speculative frames.
  machine_.log.clear();
  machine_.skip = 1;
  err_.clear();
  run(0);
  EXPECT_EQ(machine_.skip, 1);
  EXPECT_EQ(err_, "") << "the buffer is reused";
}

TEST_F(Runahead, MissingCaptureTurnsItselfOffOnce) {
  quietly_set(3);
  EXPECT_EQ(run(0), 0);
  EXPECT_EQ(err_, "[runahead] host provided no frame capture; disabling run-ahead\n");
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_TRUE(machine_.log.empty());
}

TEST_F(Runahead, UnrewindableGameCountsToOneHundredTwenty) {
  snes_runahead_set_capture(record_capture, &g_context);
  quietly_set(1);
  machine_.rollback_ok = false;
  for (int i = 0; i < 119; ++i) ASSERT_EQ(run(0), 1);
  EXPECT_EQ(snes_runahead_frames(), 1);
  machine_.rollback_ok = true;
  run(0);  // one yes resets the count
  machine_.rollback_ok = false;
  for (int i = 0; i < 119; ++i) run(0);
  EXPECT_EQ(snes_runahead_frames(), 1);
  machine_.log.clear();
  EXPECT_EQ(run(0), 1);
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_EQ(machine_.log, (std::vector<std::string>{"run 0 skip=0", "capture 1 skip=0"}));
  EXPECT_NE(err_.find("this build cannot rewind the game's execution position"), std::string::npos);
  EXPECT_EQ(run(0), 0) << "off until the host sets a depth again";
}

TEST_F(Runahead, SnapshotTroublesPresentTheFrameNormally) {
  snes_runahead_set_capture(record_capture, &g_context);
  quietly_set(2);
  machine_.bound = 0;
  EXPECT_EQ(run(0), 1);
  EXPECT_EQ(machine_.log, (std::vector<std::string>{"run 0 skip=0", "capture 1 skip=0"}));
  EXPECT_EQ(err_, "[runahead] no snapshot buffer; running normally\n");
  run(0);
  EXPECT_EQ(err_, "[runahead] no snapshot buffer; running normally\n") << "printed once";
  EXPECT_EQ(snes_runahead_frames(), 2) << "stays on";

  // A snapshot that does not fit the buffer.
  machine_.bound = 32;
  machine_.snapshot_bytes = 64;
  machine_.log.clear();
  EXPECT_EQ(run(0), 1);
  EXPECT_EQ(machine_.log, (std::vector<std::string>{"run 0 skip=0", "capture 0 skip=0", "rollback save",
                                                    "capture 1 skip=0"}));

  // A failed rollback load turns it off but still restores counter and flag.
  machine_.bound = 128;
  machine_.load_ok = false;
  machine_.frame_counter = 7;
  machine_.skip = 0;
  err_.clear();
  run(0);
  EXPECT_EQ(machine_.frame_counter, 8);
  EXPECT_EQ(machine_.skip, 0);
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_NE(err_.find("rollback load FAILED; disabling run-ahead (the guest has advanced 2 extra frame(s))"),
            std::string::npos);
}

}  // namespace
