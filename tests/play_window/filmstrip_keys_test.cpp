// The rewind filmstrip in a window, driven from the keyboard as a player
// drives it, and read from the window's picture: the arrows move the white
// frame, Return and Space go back to the framed snapshot (the newer ones are
// gone when the strip opens again), Escape leaves the ring as it was, and
// the keys of the pad's A and B (X and Z) do nothing there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/test_dir.h"
#include "tests/common/x_window_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Picture = testdir::XPicture;

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";
const char kOpened[] = "rewind filmstrip OPEN", kClosed[] = "rewind filmstrip CLOSED";

size_t count_of(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

bool white(const unsigned char* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
bool magenta(const unsigned char* p) { return p[0] > 0xF0 && p[1] < 0x10 && p[2] > 0xF0; }
bool gold(const unsigned char* p) { return p[0] > 0xF0 && p[1] > 0xC0 && p[1] < 0xE0 && p[2] > 0x38 && p[2] < 0x60; }

// What the window shows of the filmstrip: its six cells stretched across
// the width (cell k at 11 + 78k of 512, 74 wide), the one framed in white
// and how many hold a snapshot's picture (the game's magenta).
struct Strip {
  bool shown = false;
  int framed = -1;  // the cell in the white frame
  int filled = 0;   // cells with a picture
};
Strip read_strip(const Picture& p) {
  Strip s;
  if (p.w <= 0) return s;
  s.shown = p.count(0, p.h / 2, p.w, p.h, gold) > 200;  // "REWIND"
  long sx = 0, sy = 0, n = 0;
  for (int y = p.h / 2; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (white(p.at(x, y))) sx += x, sy += y, ++n;
  if (!s.shown || n < 100) return s;
  const double unit = p.w / 512.0;
  s.framed = (int)((sx / (double)n / unit - 11 - 37) / 78 + 0.5);
  const int row = (int)(sy / n);
  for (int k = 0; k < 6; ++k) s.filled += magenta(p.at((int)((11 + 78 * k + 37) * unit), row)) ? 1 : 0;
  return s;
}

class Filmstrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }
  std::string log() const { return run_.log(); }
  // Presses `key` every 300 ms until the log holds `mark` `times` times
  // (30 s at most, or until the program ended).
  bool press_until(const char* key, const char* mark, size_t times) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (count_of(log(), mark) < times && Clock::now() < until && run_.ended() < 0) {
      run_.press(key);
      usleep(300 * 1000);
    }
    return count_of(log(), mark) >= times;
  }
  // The strip once it passes `good` (15 s at most); the last one either way.
  template <typename F>
  Strip strip_until(F good, const char* name) {
    const auto until = Clock::now() + std::chrono::seconds(15);
    Strip s;
    do {
      s = read_strip(run_.shot(name));
      if (good(s)) break;
      usleep(200 * 1000);
    } while (Clock::now() < until);
    if (const char* keep = std::getenv("KAVOSET_KEEP_SHOTS"))
      fs::copy_file(dir_.file(name), std::string(keep) + "/" + name, fs::copy_options::overwrite_existing);
    return s;
  }
  // Opens the strip once it holds at least four snapshots: the newest one
  // framed, at the right end.
  Strip open_with_four() {
    Strip s;
    for (int tries = 0; tries < 10; ++tries) {
      const size_t opened = count_of(log(), kOpened), closed = count_of(log(), kClosed);
      if (!press_until("F12", kOpened, opened + 1)) break;
      s = strip_until([](const Strip& s) { return s.framed == 5; }, "opened.ppm");
      if (s.filled >= 4) return s;
      press_until("Escape", kClosed, closed + 1);
      sleep(2);
    }
    return s;
  }

  testdir::TempDir dir_;
  testdir::XWindowRun run_{dir_, KAVOSET_XWIN};
};

TEST_F(Filmstrip, ReturnAndSpaceCommitEscapeLeavesThePadKeysDoNothing) {
  // A snapshot a second, six at most: the strip's six cells.
  dir_.write("config.ini",
             "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n[Rewind]\nDepth = 6\nInterval = 60\n");
  run_.start(KAVOSET_E2E_HOST, {kImage});
  const struct {
    const char* key;
    bool commits;
  } cases[] = {{"Return", true}, {"space", true}, {"Escape", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Strip before = open_with_four();
    ASSERT_GE(before.filled, 4) << log();
    ASSERT_EQ(before.framed, 5) << log();
    // The keys of the pad's A and B, then three snapshots back: the strip
    // reads its keys in order, so the frame three cells left shows that X
    // and Z were read before the arrows, and neither committed nor left.
    const size_t closed = count_of(log(), kClosed);
    run_.press("x");
    run_.press("z");
    for (int i = 0; i < 3; ++i) {
      run_.press("Left");
      usleep(150 * 1000);
    }
    const Strip back = strip_until([](const Strip& s) { return s.framed == 2; }, "back.ppm");
    EXPECT_TRUE(back.shown) << log();
    EXPECT_EQ(back.framed, 2) << log();
    EXPECT_EQ(count_of(log(), kClosed), closed) << log();
    ASSERT_TRUE(press_until(c.key, kClosed, closed + 1)) << log();
    EXPECT_FALSE(strip_until([](const Strip& s) { return !s.shown; }, "closed.ppm").shown);
    // Open again at once: after a commit the three newer snapshots are
    // gone (one may have been taken since), after Escape all are there.
    const size_t opened = count_of(log(), kOpened);
    ASSERT_TRUE(press_until("F12", kOpened, opened + 1)) << log();
    const Strip again = strip_until([](const Strip& s) { return s.framed == 5; }, "again.ppm");
    if (c.commits) {
      EXPECT_LE(again.filled, before.filled - 2) << log();
    } else {
      EXPECT_GE(again.filled, before.filled) << log();
    }
    ASSERT_TRUE(press_until("Escape", kClosed, closed + 2)) << log();
  }
  EXPECT_EQ(run_.stop(), 0) << log();
}

}  // namespace
