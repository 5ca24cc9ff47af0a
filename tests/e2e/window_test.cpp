// The real program in a window under Xvfb with Mesa: its OpenGL picture read
// back through X, and the save-state browser's self-tests through the pad.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_runs.h"

namespace {
using namespace e2e;

// The real program in a real window: OpenGL under Xvfb with Mesa. The guest
// paints a magenta backdrop; the screen is read back through X while it runs.
TEST(EndToEnd, KavosetPresentsThroughOpenGlInAWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini",
             "[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n[Sound]\nEnableAudio = 0\n");
  fs::path shot = d / "screen.ppm";
  const std::string exe = exe_copy(dir, KAVOSET_EXE);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(d.c_str()) != 0) _exit(120);
    putenv(const_cast<char*>("SDL_VIDEODRIVER=x11"));
    putenv(const_cast<char*>("SDL_VIDEO_DRIVER=x11"));
    putenv(const_cast<char*>("SDL_AUDIO_DRIVER=dummy"));
    putenv(const_cast<char*>("RERIRERIRU_RUN_FRAMES=3600"));  // a backstop; the test ends the run
    // The GL driver's allocations outlive its unloading and cannot be told
    // apart by the leak check; the headless runs check the program's exits.
    putenv(const_cast<char*>("ASAN_OPTIONS=detect_leaks=0"));
    if (!std::freopen((d / "run.log").c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(121);
    execl(exe.c_str(), exe.c_str(), "--config", "config.ini", kImage.c_str(), (char*)nullptr);
    _exit(122);
  }
  // The screen is read until the backdrop shows (a loaded machine may take a
  // while to map the window), then the program is asked to quit.
  const std::string cmd =
      std::string(KAVOSET_XSHOT) + " " + shot.string() + " " + (d / "window.png").string();
  size_t magenta = 0;
  int xs = -1, st = 0;
  bool ended = false;
  for (int tries = 0; tries < 240 && magenta <= 100000u; ++tries) {
    usleep(250 * 1000);
    if (waitpid(pid, &st, WNOHANG) == pid) {
      ended = true;
      break;
    }
    xs = std::system(cmd.c_str());
    magenta = xs == 0 ? count_magenta(slurp(shot)) : 0;
  }
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &st, 0);
  }
  ASSERT_TRUE(WIFEXITED(st)) << slurp(d / "run.log");
  EXPECT_EQ(WEXITSTATUS(st), 0) << slurp(d / "run.log");
  ASSERT_EQ(xs, 0);
  // The window is 2 x 299 by 2 x 224 pixels; most of it shows the backdrop.
  EXPECT_GT(magenta, 100000u) << slurp(d / "run.log");
}

// The browser's self-tests in the real program in a window: one run saves
// a slot through the pad and loads it back, one only saves, a third loads
// the slot the first two wrote at a given frame.
TEST(EndToEnd, BrowserSelfTestsSaveAndLoadThroughThePad) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini",
             "[General]\nDisableFrameDelay = 1\n[Graphics]\nOutputMethod = OpenGL\n[Sound]\n"
             "EnableAudio = 0\n");
  const std::string exe = exe_copy(dir, KAVOSET_EXE);
  // The GL driver's allocations outlive its unloading (see the window test).
  const std::vector<std::string> window = {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11",
                                           "SDL_AUDIO_DRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                           "RERIRERIRU_RUN_FRAMES=40"};
  struct Run {
    const char* what;
    std::vector<std::string> env;
    std::vector<std::string> said;
  } runs[] = {
      {"save and load",
       {"RERIRERIRU_OVERLAY_SELFTEST=20", "RERIRERIRU_OVERLAY_SELFTEST_SAVELOAD=1"},
       {"[overlay_selftest] opening save-state browser at frame 20", "[overlay_selftest] pad X (save)...",
        "[overlay_selftest] pad A (load)...", "[overlay_selftest] after load, menu is closed",
        "[overlay_selftest] pumped 30 present passes, closed: ok"}},
      {"save only",
       {"RERIRERIRU_OVERLAY_SELFTEST=10", "RERIRERIRU_OVERLAY_SELFTEST_SAVEONLY=1"},
       {"[overlay_selftest] opening save-state browser at frame 10", "[overlay_selftest] pad X (save) only",
        "[overlay_selftest] pumped 30 present passes, closed: ok"}},
      {"load at a frame",
       {"RERIRERIRU_OVERLAY_SELFTEST_LOADAT=15"},
       {"[overlay_selftest] loading the state saved earlier, at frame 15", "[overlay_selftest] load issued"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    std::vector<std::string> env = window;
    env.insert(env.end(), run.env.begin(), run.env.end());
    RunResult r = run_program(d, exe, {"--config", "config.ini", kImage}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t at = 0;
    for (const std::string& line : run.said) {
      size_t found = r.output.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << r.output;
      at = found + line.size();
    }
    EXPECT_FALSE(has(r.output, "FAILED")) << r.output;
    EXPECT_TRUE(has(r.output, "exit: RUN_FRAMES reached after 40 frames")) << r.output;
  }
}

}  // namespace
