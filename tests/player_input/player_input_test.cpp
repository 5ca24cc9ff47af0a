// The test host in a window under Xvfb as a player meets it: keys pressed on
// the X keyboard reach player 1 when no pad is attached, and a stop signal
// ends every screen's loop as closing the window does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/test_dir.h"
#include "tests/common/x_window_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

class PlayerInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nOutputMethod = OpenGL\n");
  }
  void start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    run_.start(FROZEN_HOST, args, env);
  }
  std::string log() const { return run_.log(); }
  int ended() { return run_.ended(); }
  bool press(const char* key) { return run_.press(key); }

  // What the host's window shows, as rows of RGB; empty when unreadable.
  std::string shot(int* width, int* height) {
    testdir::XPicture p = run_.shot();
    *width = p.w;
    *height = p.h;
    return p.rgb;
  }

  // Waits until the log holds `mark` (pressing `key` meanwhile when given)
  // or the program ended; false on a timeout or an early end.
  bool wait_for(const std::string& mark, const char* key = nullptr, double seconds = 30) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (has(log(), mark)) return true;
      int st = ended();
      if (st >= 0) {
        status_ = st;
        return false;
      }
      if (key) press(key);
      usleep(100 * 1000);
    }
    return false;
  }

  // Presses `key` until the screen called `name` is open (its log has more
  // "<name> OPEN" than "<name> CLOSED" lines): a press handled late may
  // have closed what an earlier one opened. False on a timeout or an end.
  bool open_screen(const std::string& name, const char* key, double seconds = 30) {
    const auto count = [](const std::string& text, const std::string& part) {
      int n = 0;
      for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
      return n;
    };
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      for (int poll = 0; poll < 20 && Clock::now() < until; ++poll) {
        const std::string out = log();
        if (count(out, name + " OPEN") > count(out, name + " CLOSED")) return true;
        if ((status_ = ended()) >= 0) return false;
        usleep(100 * 1000);
      }
      press(key);
    }
    return false;
  }

  // Waits until the program's window is mapped.
  bool wait_for_window(double seconds = 30) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (!run_.shot("probe.ppm").rgb.empty()) return true;
      if ((status_ = ended()) >= 0) return false;
      usleep(100 * 1000);
    }
    return false;
  }

  // SIGTERM, then its status; a program still there after ten seconds is
  // killed and its status stays -1.
  void stop(int* status) { *status = run_.stop(); }

  testdir::TempDir dir_;
  testdir::XWindowRun run_{dir_, KAVOSET_XWIN};
  int status_ = -1;
};

// A fresh install leaves player 1 on a gamepad; with none attached the
// keyboard plays: X (the A button) reaches the game, which reads pad 1 into
// $7E:0024 every frame. So it does with the source set to Gamepad or to
// nothing.
TEST_F(PlayerInput, KeysDrivePlayerOneWithoutAPad) {
  for (const char* controller : {"", "[Controller]\nSourceP1 = 2\n", "[Controller]\nSourceP1 = 0\n"}) {
    SCOPED_TRACE(controller);
    dir_.write("config.ini", std::string("[Sound]\nEnableAudio = 0\n[Graphics]\nOutputMethod = OpenGL\n") + controller);
    dir_.write("script.txt", "until 0024 == 80 3600\nquit\n");
    start({"--script", "script.txt", kImage}, {});
    ASSERT_TRUE(wait_for("until 00024 ok", "x")) << "status " << status_ << "\n" << log();
    const auto until = Clock::now() + std::chrono::seconds(20);
    int st = -1;
    while ((st = ended()) < 0 && Clock::now() < until) usleep(50 * 1000);
    EXPECT_EQ(st, 0) << log();
    EXPECT_TRUE(has(log(), "exit: script quit")) << log();
  }
}

// SIGTERM at the launcher before play, in the in-game launcher, the
// save-state browser, the rewind filmstrip and the in-game menu: each screen
// ends as closing the window does, and a running game
// writes its battery RAM.
TEST_F(PlayerInput, StopSignalEndsEveryScreen) {
  struct Screen {
    const char* name;
    bool with_image;
    std::vector<std::string> env;
    const char* key;
    const char* screen;  // as the log names it
    const char* exit_line;
  } screens[] = {
      {"launcher", false, {}, nullptr, "launcher: opening GUI", "exit: SIGTERM at the launcher"},
      {"in-game launcher", true, {"RERIRERIRU_INGAME_LAUNCHER_SELFTEST=30"}, nullptr, "in-game launcher OPEN",
       "exit: SIGTERM after"},
      {"browser", true, {}, "F11", "save-state browser", "exit: SIGTERM after"},
      {"filmstrip", true, {}, "F12", "rewind filmstrip", "exit: SIGTERM after"},
      {"menu", true, {}, "Escape", "in-game menu", "exit: SIGTERM after"},
  };
  // A screen that holds the signal never ends by itself: stop() kills it
  // after its watchdog, and the status then is not 0.
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    std::error_code ec;
    fs::remove_all(dir_.file("saves"), ec);
    std::vector<std::string> args;
    if (s.with_image) args.push_back(kImage);
    start(args, s.env);
    // The game runs a while first, so rewind has seconds to show.
    if (s.with_image) { ASSERT_TRUE(wait_for("first frame simulated")) << log(); }
    if (s.key) {
      usleep(1500 * 1000);
      ASSERT_TRUE(open_screen(s.screen, s.key)) << "status " << status_ << "\n" << log();
    } else {
      ASSERT_TRUE(wait_for(s.screen)) << "status " << status_ << "\n" << log();
      ASSERT_TRUE(wait_for_window()) << "status " << status_ << "\n" << log();
    }
    usleep(300 * 1000);  // the screen's loop runs
    int status = -1;
    stop(&status);
    const std::string out = log();
    ASSERT_EQ(status, 0) << out;
    ASSERT_TRUE(has(out, s.exit_line)) << out;
    // The image's battery RAM, in whichever folder of saves/ is its own.
    bool written = false;
    for (auto it = fs::recursive_directory_iterator(dir_.file("saves"), ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
      written = written || it->path().filename() == "save.srm";
    ASSERT_EQ(written, s.with_image) << out;
  }
}

// The in-game menu over the frozen game: outside the panel every pixel is
// the game's magenta backdrop dimmed by black at alpha 150 (255 x 0.588),
// with either renderer.
TEST_F(PlayerInput, InGameMenuDimsTheFrozenGame) {
  for (const char* output : {"SDL", "OpenGL"}) {
    SCOPED_TRACE(output);
    dir_.write("config.ini", std::string("[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\nOutputMethod = ") +
                                 output + "\n");
    start({kImage}, {});
    ASSERT_TRUE(wait_for("first frame simulated")) << log();
    ASSERT_TRUE(open_screen("in-game menu", "Escape")) << "status " << status_ << "\n" << log();
    usleep(500 * 1000);  // a few presentations of the menu
    // A band along the left and right edges lies outside the centred panel.
    // Windows of other tests may cover this one for a moment (no window
    // manager keeps them apart), and under load the menu's first picture
    // can take seconds: a picture is taken again while it disagrees, for up
    // to ten seconds; a lasting fault disagrees every time.
    const int dimmed = 255 * (255 - 150) / 255;
    std::string wrong;
    int checked = 0;
    for (int attempt = 0; attempt < 25; ++attempt) {
      int w = 0, h = 0;
      const std::string px = shot(&w, &h);
      ASSERT_FALSE(px.empty());
      wrong.clear();
      checked = 0;
      for (int y = 20; y < h - 20 && wrong.empty(); y += 7)
        for (int x : {6, 12, w - 13, w - 7}) {
          const unsigned char* p = reinterpret_cast<const unsigned char*>(px.data()) + ((size_t)y * w + x) * 3;
          if (std::abs(p[0] - dimmed) > 2 || p[1] > 2 || std::abs(p[2] - dimmed) > 2) {
            wrong = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[0]) + " " +
                    std::to_string(p[1]) + " " + std::to_string(p[2]);
            break;
          }
          ++checked;
        }
      if (wrong.empty()) break;
      usleep(300 * 1000);
    }
    EXPECT_EQ(wrong, "") << "expected " << dimmed << " 0 " << dimmed;
    EXPECT_GT(checked, 100);
    int status = -1;
    stop(&status);
    EXPECT_EQ(status, 0) << log();
  }
}

}  // namespace
