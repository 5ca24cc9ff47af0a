// Rewind against a fake core whose snapshots carry a frame number: the
// configuration clamps, capture cadence, the ring when full, commits and
// the filmstrip's labels, cells and pad handling.
#include <gtest/gtest.h>

#include <cstring>

#include "services/overlay/osd.h"
#include "services/overlay/overlay_blit.h"
#include "services/play/rewind.h"
#include "services_fixture.h"

namespace {

constexpr uint32_t kB = 0x001, kLeft = 0x040, kRight = 0x080, kA = 0x100;

class Rewind : public FakeCoreTest {
 protected:
  void SetUp() override {
    FakeCoreTest::SetUp();
    snes_rewind_shutdown();
    snes_rewind_set_defaults(1, 60, 6);
  }
  void TearDown() override {
    snes_rewind_shutdown();
    snes_rewind_set_defaults(1, 60, 6);
    FakeCoreTest::TearDown();
  }
  // One emulated frame of the fake machine, then the rewind hook.
  void frame() {
    ++machine_.frame;
    snes_rewind_note_frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void configure(int depth, int interval) {
    snes_rewind_set_defaults(1, depth, interval);
    ::testing::internal::CaptureStderr();
    snes_rewind_configure();
    log_ = ::testing::internal::GetCapturedStderr();
  }
  std::string log_;
};

TEST_F(Rewind, ConfigurationFromHostSettingsAndEnvironment) {
  struct Case {
    const char *onoff, *depth, *interval;
    int host_depth, host_interval;
    bool enabled;
    int want_depth, want_interval;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 0, 0, true, 60, 6},
      {nullptr, "1", nullptr, 60, 6, true, 2, 6},
      {nullptr, "1000", "0", 60, 6, true, 600, 1},
      {nullptr, "", "99", 300, 6, true, 300, 60},
      {nullptr, nullptr, nullptr, 1, 99, true, 2, 60},  // the host's values are held to the same range
      {"0x", nullptr, nullptr, 60, 6, false, 0, 0},
      {"1", nullptr, nullptr, 60, 6, true, 60, 6},
      {"", nullptr, nullptr, 60, 6, true, 60, 6},
      // Not a number: said, and the settings stand.
      {nullptr, "abc", "7x", 300, 8, true, 300, 8},
  };
  for (const Case& c : cases) {
    EnvGuard a("RERIRERIRU_REWIND", c.onoff), b("RERIRERIRU_REWIND_DEPTH", c.depth),
        d("RERIRERIRU_REWIND_INTERVAL", c.interval);
    snes_rewind_shutdown();
    snes_rewind_set_defaults(1, 60, 6);
    if (c.host_depth > 0) snes_rewind_set_defaults(1, c.host_depth, c.host_interval);
    snes_osd_reset();
    ::testing::internal::CaptureStderr();
    snes_rewind_configure();
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(snes_rewind_enabled(), c.enabled) << (c.depth ? c.depth : "-");
    if (!c.enabled) continue;
    EXPECT_EQ(snes_rewind_depth(), c.want_depth);
    EXPECT_EQ(snes_rewind_interval(), c.want_interval);
    // One reader and one wording for every switch, on standard error and on
    // the display: a held value as a refused one.
    const bool garbage = c.depth && !std::strcmp(c.depth, "abc");
    const bool held = c.depth && (!std::strcmp(c.depth, "1000") || !std::strcmp(c.depth, "1"));
    EXPECT_EQ(out.find("RERIRERIRU_REWIND_DEPTH = abc is not a whole number; the game ignores it and keeps 300\n") !=
                  std::string::npos,
              garbage)
        << out;
    EXPECT_EQ(out.find("RERIRERIRU_REWIND_INTERVAL = 7x is not a whole number; the game ignores it and keeps 8\n") !=
                  std::string::npos,
              garbage)
        << out;
    EXPECT_EQ(out.find("RERIRERIRU_REWIND_DEPTH = " + std::string(held ? c.depth : "") + " is outside 2..600; the game uses " +
                       std::to_string(c.want_depth) + "\n") != std::string::npos,
              held)
        << out;
    std::string shown = snes_osd_message_text();
    for (char& ch : shown) ch = ch == '\n' ? ' ' : ch;  // the display breaks it into lines
    EXPECT_EQ(shown.find("not a whole") != std::string::npos, garbage) << "the display says it too: " << shown;
    EXPECT_EQ(shown.find("outside 2..600") != std::string::npos, held) << "the display says it too: " << shown;
  }
  snes_osd_reset();
  snes_rewind_shutdown();
  snes_rewind_set_defaults(1, 60, 6);
  ::testing::internal::CaptureStderr();
  snes_rewind_configure();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[snes_rewind] 60 snapshots every 6 frames (6.0s of history)\n"
            "[snes_rewind] snapshot is 64 bytes; ring is 3.5 MB\n")
      << "the ring's slots and buffers as allocated";
  snes_rewind_shutdown();
  snes_rewind_set_defaults(0, 0, 0);
  snes_rewind_configure();
  EXPECT_FALSE(snes_rewind_enabled()) << "the host turned it off";
}

// The ring's buffers are made when it is configured, from a snapshot taken
// then; a machine that cannot give one yet is measured at the first capture.
TEST_F(Rewind, RingIsSizedWhenConfiguredOrElseAtTheFirstCapture) {
  configure(4, 1);
  EXPECT_NE(log_.find("snapshot is 64 bytes"), std::string::npos) << log_;
  ::testing::internal::CaptureStderr();
  frames(6);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing measured or allocated during play";
  EXPECT_EQ(snes_rewind_count(), 4);
  ASSERT_TRUE(snes_rewind_open());
  for (int i = 0; i < 3; ++i) snes_rewind_step(-1);
  snes_rewind_commit();
  EXPECT_EQ(machine_.last_loaded, 3) << "slots in one block hold their own snapshots";

  snes_rewind_shutdown();
  machine_.snapshot_bytes = 4;  // too small to hold a frame: no snapshot
  configure(4, 1);
  EXPECT_EQ(log_.find("snapshot is"), std::string::npos) << log_;
  machine_.snapshot_bytes = 100;
  ::testing::internal::CaptureStderr();
  frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[snes_rewind] snapshot is 100 bytes; ring is 0.2 MB\n");
  EXPECT_EQ(snes_rewind_count(), 1);
  frames(2);
  EXPECT_EQ(snes_rewind_count(), 3);
}

TEST_F(Rewind, CadenceAndOverwriteWhenFull) {
  configure(4, 3);
  EXPECT_FALSE(snes_rewind_open()) << "no snapshot yet";
  frames(2);
  EXPECT_EQ(snes_rewind_count(), 0);
  frame();  // every third frame
  EXPECT_EQ(snes_rewind_count(), 1);
  EXPECT_FALSE(snes_rewind_open()) << "one snapshot is not enough";
  frames(3 * 5);  // six captures into four slots
  EXPECT_EQ(snes_rewind_count(), 4);
  EXPECT_EQ(snes_rewind_head(), 6 % 4);
  // The four newest are frames 18, 15, 12, 9: open, walk back to the oldest, commit.
  ASSERT_TRUE(snes_rewind_open());
  for (int i = 0; i < 10; ++i) snes_rewind_step(-1);
  EXPECT_EQ(snes_rewind_selected(), 3) << "clamped at the oldest";
  snes_rewind_commit();
  EXPECT_EQ(machine_.last_loaded, 9);
  EXPECT_EQ(snes_rewind_count(), 1);
  EXPECT_FALSE(snes_rewind_is_open());
}

TEST_F(Rewind, CommitOfAMiddleSnapshotDropsTheNewerOnes) {
  configure(12, 1);
  frames(10);  // snapshots of frames 1..10; head 10
  ASSERT_TRUE(snes_rewind_open());
  snes_rewind_step(1);
  EXPECT_EQ(snes_rewind_selected(), 0) << "clamped at the newest";
  for (int i = 0; i < 3; ++i) snes_rewind_step(-1);
  snes_rewind_commit();
  EXPECT_EQ(machine_.last_loaded, 7);
  EXPECT_EQ(snes_rewind_count(), 7);
  EXPECT_EQ(snes_rewind_head(), 7);
  // The next capture lands one interval later, after the loaded snapshot.
  frame();
  EXPECT_EQ(snes_rewind_count(), 8);
  ASSERT_TRUE(snes_rewind_open());
  snes_rewind_step(-1);
  snes_rewind_commit();
  EXPECT_EQ(machine_.last_loaded, 7) << "one back from the newest is the loaded snapshot";
}

TEST_F(Rewind, HeadStaysInRangeWhenACommitWrapsBackPastSlotZero) {
  configure(4, 1);
  frames(5);  // ring wrapped once: head 1, four snapshots (frames 2..5)
  ASSERT_EQ(snes_rewind_head(), 1);
  ASSERT_TRUE(snes_rewind_open());
  for (int i = 0; i < 3; ++i) snes_rewind_step(-1);
  snes_rewind_commit();
  EXPECT_EQ(machine_.last_loaded, 2);
  EXPECT_EQ(snes_rewind_head(), 2) << "(1 + 4 - 3) % 4, never negative";
  frames(2);
  ASSERT_TRUE(snes_rewind_open());
  snes_rewind_step(-1);
  snes_rewind_step(-1);
  snes_rewind_commit();
  EXPECT_EQ(machine_.last_loaded, 2);
}

TEST_F(Rewind, RefusedLoadsAndUnfitSnapshotsLeaveTheRing) {
  configure(8, 1);
  frames(4);
  ASSERT_TRUE(snes_rewind_open());
  snes_rewind_step(-1);
  machine_.load_ok = false;
  ::testing::internal::CaptureStderr();
  snes_rewind_commit();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[snes_rewind] snapshot 1 refused; staying put\n");
  EXPECT_FALSE(snes_rewind_is_open());
  EXPECT_EQ(snes_rewind_count(), 4);
  machine_.load_ok = true;
  // A snapshot grown beyond the slot's headroom (size/8 + 4,096) is not captured.
  machine_.snapshot_bytes = 64 + 64 / 8 + 4096 + 1;
  frames(3);
  EXPECT_EQ(snes_rewind_count(), 4);
  EXPECT_EQ(snes_rewind_head(), 4);
  machine_.snapshot_bytes = 64 + 64 / 8 + 4096;
  frame();
  EXPECT_EQ(snes_rewind_count(), 5) << "still fits the headroom";
}

TEST_F(Rewind, FilmstripLabelTrackAndCells) {
  configure(30, 6);
  std::vector<uint32_t> px(256 * 224);
  for (int i = 0; i < 20; ++i) {
    // Each captured frame's thumbnail is one flat colour: 0x10 + its index.
    std::fill(px.begin(), px.end(), 0x000010u + (uint32_t)i);
    snes_rewind_note_framebuffer(px.data(), 256, 224);
    frames(6);
  }
  ASSERT_EQ(snes_rewind_count(), 20);
  ASSERT_TRUE(snes_rewind_open());
  const uint32_t* p = nullptr;
  int w = 0, h = 0;
  for (int i = 0; i < 10; ++i) snes_rewind_step(-1);
  ASSERT_TRUE(snes_rewind_overlay_image(&p, &w, &h));
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 176);
  EXPECT_EQ(p[0], 0xE0101014u);
  EXPECT_FLOAT_EQ(snes_rewind_selected_seconds(), 1.0f);
  // Cells show snapshots 12 down to 7 (snapshot j is capture 19 - j).
  for (int k = 0; k < 6; ++k) {
    int x = 11 + 78 * k, j = 12 - k;
    EXPECT_EQ(p[60 * 512 + x + 20], 0xFF000010u + (uint32_t)(19 - j)) << "cell " << k;
    EXPECT_EQ(p[41 * 512 + x + 30], j == 10 ? 0xFFFFFFFFu : 0xFF404048u) << "frame of cell " << k;
  }
  // Track: lit from column 12 to 499 - 10 * 488 / 19.
  int d = 10 * 488 / 19;
  EXPECT_EQ(p[31 * 512 + 499 - d], 0xFFE0E0E0u);
  EXPECT_EQ(p[31 * 512 + 500 - d], 0xFF303030u);
  // Under the pad's buttons, the keyboard's own keys (the keys that press
  // the pad's A and B do nothing here), as the save-state browser has them.
  std::vector<uint32_t> keys(512 * 176, 0xFF171B25u);
  snes_ovl_draw_text(keys.data(), 512, 176, 12, 160,
                     "KEYBOARD  LEFT RIGHT: SCRUB  ENTER SPACE: GO BACK  ESC: LEAVE", 0xFFB8BDC8u, 1);
  for (int y = 158; y < 170; ++y)
    for (int x = 0; x < 512; ++x) ASSERT_EQ(p[y * 512 + x], keys[y * 512 + x]) << x << "," << y;
  // Shown at half its size (a window at scale 1): the bar grows and its
  // letters are twice as large, the keys wrapped between their groups.
  snes_rewind_set_letters(2);
  ASSERT_TRUE(snes_rewind_overlay_image(&p, &w, &h));
  EXPECT_EQ(h, 224);
  EXPECT_EQ(p[60 * 512 + 11 + 20], 0xFF000010u + (uint32_t)(19 - 12)) << "the cells as before";
  std::vector<uint32_t> big(512 * 224, 0xFF171B25u);
  snes_ovl_draw_text(big.data(), 512, 224, 12, 150, "KEYBOARD  LEFT RIGHT: SCRUB", 0xFFB8BDC8u, 2);
  snes_ovl_draw_text(big.data(), 512, 224, 12, 168, "ENTER SPACE: GO BACK", 0xFFB8BDC8u, 2);
  snes_ovl_draw_text(big.data(), 512, 224, 12, 186, "ESC: LEAVE", 0xFFB8BDC8u, 2);
  for (int y = 148; y < 204; ++y)
    for (int x = 0; x < 512; ++x) ASSERT_EQ(p[y * 512 + x], big[y * 512 + x]) << x << "," << y;
  snes_rewind_set_letters(1);
  snes_rewind_close();
  EXPECT_FALSE(snes_rewind_overlay_image(&p, &w, &h));
}

TEST_F(Rewind, FewSnapshotsFillTheRightHandCells) {
  configure(10, 1);
  std::vector<uint32_t> px(256 * 224, 0x00123456);
  snes_rewind_note_framebuffer(px.data(), 256, 224);
  frames(3);
  ASSERT_TRUE(snes_rewind_open());
  const uint32_t* p = nullptr;
  ASSERT_TRUE(snes_rewind_overlay_image(&p, nullptr, nullptr));
  for (int k = 0; k < 6; ++k) {
    int x = 11 + 78 * k;
    EXPECT_EQ(p[60 * 512 + x + 20], k < 3 ? 0xE0101014u : 0xFF123456u) << "cell " << k;
  }
  EXPECT_EQ(p[41 * 512 + 11 + 78 * 5 + 30], 0xFFFFFFFFu) << "the newest, selected, at the right end";
}

TEST_F(Rewind, SecondsLabel) {
  struct Case {
    int sel, interval;
    const char* label;
  };
  // The label is drawn right-aligned to column 499; compare against a
  // reference drawing of the expected text.
  const Case cases[] = {{5, 6, "-0.5S"}, {10, 6, "-1.0S"}, {59, 1, "-1.0S"}, {3, 8, "-0.4S"}};
  for (const Case& c : cases) {
    snes_rewind_shutdown();
    configure(64, c.interval);
    frames((c.sel + 2) * c.interval);
    ASSERT_TRUE(snes_rewind_open());
    for (int i = 0; i < c.sel; ++i) snes_rewind_step(-1);
    const uint32_t* p = nullptr;
    ASSERT_TRUE(snes_rewind_overlay_image(&p, nullptr, nullptr));
    std::vector<uint32_t> ref(512 * 30, 0xE0101014u);
    int len = (int)std::strlen(c.label);
    snes_ovl_draw_text(ref.data(), 512, 30, 500 - 16 * len, 10, c.label, 0xFFE2E5EBu, 2);
    for (int y = 10; y < 26; ++y)
      for (int x = 300; x < 512; ++x) ASSERT_EQ(p[y * 512 + x], ref[y * 512 + x]) << c.label << " " << x << "," << y;
    snes_rewind_close();
  }
}

TEST_F(Rewind, PadScrubsRepeatsAndCommits) {
  configure(40, 1);
  frames(30);
  ASSERT_TRUE(snes_rewind_open());
  struct Step {
    uint32_t buttons, tick;
    int sel;
  };
  const uint32_t t0 = 0xFFFFFFF0u;
  const Step script[] = {
      {kLeft, t0, 0},               // held when it opened: ignored
      {0, t0 + 8, 0},
      {kLeft, t0 + 16, 1},          // newly pressed: one older
      {kLeft, t0 + 365, 1},         // held 349 ms
      {kLeft, t0 + 366, 2},         // 350 ms: repeat
      {kLeft, t0 + 455, 2},
      {kLeft, t0 + 456, 3},         // then every 90 ms
      {kLeft | kRight, t0 + 460, 2},  // Right newly pressed steps; both held: no repeat
      {kLeft | kRight, t0 + 900, 2},
      {kRight, t0 + 910, 2},        // Right alone restarts the timing
      {kRight, t0 + 1260, 1},
      {0, t0 + 1270, 1},
      {kB, t0 + 1280, 0},           // B closes
  };
  for (const Step& s : script) {
    snes_rewind_poll_pad(s.buttons, s.tick);
    EXPECT_EQ(snes_rewind_selected(), s.sel) << "tick +" << (uint32_t)(s.tick - t0);
  }
  EXPECT_FALSE(snes_rewind_is_open());
  ASSERT_TRUE(snes_rewind_open());
  snes_rewind_poll_pad(0, 0);
  snes_rewind_handle_key(kRewindKeyLeft);
  snes_rewind_handle_key(kRewindKeyLeft);
  snes_rewind_handle_key(kRewindKeyRight);
  snes_rewind_poll_pad(kA, 10);
  EXPECT_FALSE(snes_rewind_is_open());
  EXPECT_EQ(machine_.last_loaded, 29);
}

}  // namespace
