// The frozen screens in a running program under Xvfb: the virtual pad opens
// and closes the browser and the filmstrip, the in-game menu runs a script
// and dumps its picture, and the in-game launcher of a descriptor that offers
// it opens over the game and resumes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/host_copy_run.h"
#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";
// kImage is not the collection's image: its slots live in its own folder.
const std::string kImageSaves = "saves/" + testdir::sha256_hex(testdir::read_file(kImage).value_or(""));

struct HostRun {
  int status;
  std::string output;
};

// Runs the test host in the folder with a window on the X display.
HostRun run_host(const testdir::TempDir& dir, const std::vector<std::string>& env, bool with_image = true) {
  const std::string log = dir.file("run.log");
  pid_t pid = testdir::start_host_copy(dir, FROZEN_HOST, with_image ? std::vector<std::string>{kImage}
                                                                    : std::vector<std::string>{}, env);
  int st = 0;
  waitpid(pid, &st, 0);
  return HostRun{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), testdir::read_file(log).value_or("")};
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Whether a process still works in the folder (a restarted copy of the host
// is no child of the test).
bool folder_in_use(const std::string& dir) {
  std::error_code ec;
  const fs::path want = fs::canonical(dir, ec);
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::error_code e2;
    fs::path cwd = fs::read_symlink(e.path() / "cwd", e2);
    if (!e2 && cwd == want) return true;
  }
  return false;
}

class FrozenRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    dir_.write("config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n[Graphics]\n"
                             "OutputMethod = OpenGL\n");
  }
  testdir::TempDir dir_;
};

TEST_F(FrozenRuns, PadSelfTestOpensAndClosesBrowserAndFilmstrip) {
  HostRun r = run_host(dir_, {"RERIRERIRU_RUN_FRAMES=160", "RERIRERIRU_OVERLAY_SELFTEST_PAD=20"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "[overlay_selftest_pad] ok: browser and rewind both opened and closed from the pad"))
      << r.output;
  EXPECT_TRUE(has(r.output, "save-state browser CLOSED after")) << r.output;
  EXPECT_TRUE(has(r.output, "rewind filmstrip CLOSED after")) << r.output;
}

// With the frame rate shown, the on-screen display gives way to the
// save-state browser: its dark box and white digits never land on the
// panel's header, where the title is.
TEST_F(FrozenRuns, OnScreenDisplayLeavesTheBrowserTitleAlone) {
  const std::string dump = dir_.file("browser.ppm");
  HostRun r = run_host(dir_, {"RERIRERIRU_RUN_FRAMES=160", "RERIRERIRU_OVERLAY_SELFTEST_PAD=20",
                              "RERIRERIRU_OSD_FPS=1", "RERIRERIRU_OVERLAY_DUMP=" + dump});
  ASSERT_EQ(r.status, 0) << r.output;
  auto pic = testdir::read_file(dump);
  ASSERT_TRUE(pic.has_value()) << r.output;
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(pic->c_str(), "P6\n%d %d\n255\n", &w, &h), 2);
  const unsigned char* px = reinterpret_cast<const unsigned char*>(pic->data()) + pic->size() - (size_t)w * h * 3;
  // The 512 x 448 panel fitted into the picture, centred.
  const int pw = w * 448 >= 512 * h ? 512 * h / 448 : w, ph = pw * 448 / 512;
  const int x0 = (w - pw) / 2, y0 = (h - ph) / 2, header = 40 * ph / 448;
  int gold = 0;
  for (int y = y0; y < y0 + header; ++y)
    for (int x = x0; x < x0 + pw; ++x) {
      const unsigned char* p = px + ((size_t)y * w + x) * 3;
      const uint32_t c = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
      ASSERT_NE(c, 0x202020u) << "the display's box at " << x << "," << y;
      ASSERT_NE(c, 0xFFFFFFu) << "the display's text at " << x << "," << y;
      gold += c == 0xFFD24Du;
    }
  EXPECT_GT(gold, 200) << "the title's letters";
}

// With OpenGL 3.3 and without it (Mesa held to 3.0), where SDL's software
// renderer draws the menu: the same menu over the same dimmed game.
TEST_F(FrozenRuns, MenuScriptRunsAndTheDumpShowsTheMenuOverTheGame) {
  for (const bool gl33 : {true, false}) {
    SCOPED_TRACE(gl33 ? "OpenGL 3.3" : "OpenGL 3.0");
    const std::string dump = dir_.file(gl33 ? "menu.ppm" : "menu_soft.ppm");
    std::vector<std::string> env = {"RERIRERIRU_RUN_FRAMES=40", "RERIRERIRU_RUNTIME_MENU_SELFTEST=10",
                                    "RERIRERIRU_RUNTIME_MENU_SCRIPT=down,down,accept",
                                    "RERIRERIRU_RUNTIME_MENU_DUMP=" + dump};
    if (!gl33) env.push_back("MESA_GL_VERSION_OVERRIDE=3.0");
    HostRun r = run_host(dir_, env);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(has(r.output, "runtime menu: drawing with SDL's software renderer"), !gl33) << r.output;
    EXPECT_TRUE(has(r.output, "in-game menu OPEN - guest frozen until it closes (Esc, or Resume)"))
        << r.output;
    EXPECT_TRUE(has(r.output, "in-game menu CLOSED after 121 pumps - guest resuming")) << r.output;
    auto pic = testdir::read_file(dump);
    ASSERT_TRUE(pic.has_value()) << r.output;
    // The window is 299 x 224 at scale 2; the picture has the output's size.
    ASSERT_EQ(pic->rfind("P6\n598 448\n255\n", 0), 0u) << pic->substr(0, 20);
    const size_t header = std::string("P6\n598 448\n255\n").size();
    ASSERT_EQ(pic->size(), header + 598u * 448u * 3u);
    // Corners: the guest's magenta backdrop, dimmed; the centre: the menu panel.
    auto px = [&](int x, int y) {
      const unsigned char* p =
          reinterpret_cast<const unsigned char*>(pic->data()) + header + (y * 598 + x) * 3;
      return std::vector<int>{p[0], p[1], p[2]};
    };
    std::vector<int> corner = px(2, 2), centre = px(299, 300);
    EXPECT_GT(corner[0], 60);
    EXPECT_LT(corner[0], 200) << "dimmed";
    EXPECT_LT(corner[1], 20);
    EXPECT_GT(corner[2], 60);
    EXPECT_LT(centre[0], 80) << "the panel covers the game";
    EXPECT_LT(centre[2], 80);
  }
}

TEST_F(FrozenRuns, InGameLauncherOpensOverTheGameAndResumes) {
  HostRun r = run_host(dir_, {"RERIRERIRU_RUN_FRAMES=40", "RERIRERIRU_INGAME_LAUNCHER_SELFTEST=10", "DUD_SMOKE_FRAMES=5",
                          "RERIRERIRU_NO_LAUNCHER=1"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "[ingame_launcher_selftest] opening the launcher at frame 10")) << r.output;
  EXPECT_TRUE(has(r.output, "in-game launcher OPEN - guest frozen until RESUME")) << r.output;
  EXPECT_TRUE(has(r.output, "in-game launcher: action=0 rom=")) << r.output;
  EXPECT_TRUE(has(r.output, "in-game launcher CLOSED - settings applied, guest resuming")) << r.output;
  EXPECT_TRUE(has(r.output, "exit: RUN_FRAMES reached after 40 frames")) << r.output;
}

// A change the running game cannot take restarts the program from a resume
// state, which the new copy loads and removes.
TEST_F(FrozenRuns, InGameLauncherRestartsFromAResumeState) {
  HostRun r = run_host(dir_, {"RERIRERIRU_RUN_FRAMES=40", "RERIRERIRU_INGAME_LAUNCHER_SELFTEST=10",
                              "RERIRERIRU_INGAME_LAUNCHER_SELFTEST_RESTART=1", "DUD_SMOKE_FRAMES=5"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "in-game launcher: the self-test changed, which a running game cannot take; restarting "
                            "from this moment"))
      << r.output;
  EXPECT_TRUE(has(r.output, "exit: in-game launcher: restarting to apply a setting after 10 frames")) << r.output;
  // The new copy writes to the same log; wait until it has left the folder.
  for (int i = 0; i < 1200 && folder_in_use(dir_.path); ++i) usleep(50 * 1000);
  ASSERT_FALSE(folder_in_use(dir_.path)) << "the restarted copy did not finish";
  const std::string log = testdir::read_file(dir_.file("run.log")).value_or("");
  EXPECT_TRUE(has(log, "resume state loaded: ")) << log;
  EXPECT_TRUE(has(log, "exit: RUN_FRAMES reached after 40 frames")) << log;
  const std::string opened = "[ingame_launcher_selftest] opening";
  EXPECT_EQ(log.find(opened), log.rfind(opened)) << "the new copy runs without the self-test switches";
  EXPECT_FALSE(fs::exists(dir_.file("saves/resume.sav")));
}

// Before play the launcher gets the settings through the bridge and hands
// them back; what it shows in whole percent comes back unchanged.
TEST_F(FrozenRuns, LauncherBeforePlayTakesAndReturnsTheSettings) {
  dir_.write("config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\nVolume = 37\n[Graphics]\n"
                           "OutputMethod = OpenGL\nVSync = adaptive\n[GamepadMap]\nGamepadDeadzone = 6554\n");
  HostRun r = run_host(dir_, {"DUD_SMOKE_FRAMES=5"}, false);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "launcher: action=1")) << r.output;
  EXPECT_TRUE(has(r.output, "exit: player quit from the launcher")) << r.output;
  const std::string cfg = *dir_.read("config.ini");
  EXPECT_TRUE(has(cfg, "VSync = adaptive")) << cfg;
  EXPECT_TRUE(has(cfg, "Volume = 37")) << cfg;
  EXPECT_TRUE(has(cfg, "GamepadDeadzone = 6554")) << cfg;
}

// Pipes in the places of the files a start reads: the launcher's three
// files at a plain start, a slot thumbnail when the browser opens, and the
// slot Autosave loads. Each is named and refused, and the run goes on.
TEST_F(FrozenRuns, PipesInPlaceOfFilesAreRefusedAndTheRunGoesOn) {
  const struct {
    const char* what;
    std::vector<std::string> pipes;
    std::vector<std::string> env;
    bool with_image;
    std::string config_extra;
    std::vector<std::string> said;
  } cases[] = {
      {"plain start",
       {"keybinds.ini", "launcher-window.ini", "bin/moderation.ini"},
       {"DUD_SMOKE_FRAMES=5"},
       false,
       "",
       {"exit: player quit from the launcher", "keybinds.ini (it is a pipe", "launcher-window.ini (it is a pipe",
        "moderation.ini (it is a pipe"}},
      {"save-state browser",
       {kImageSaves + "/save_01.sav.thumb"},
       {"RERIRERIRU_RUN_FRAMES=160", "RERIRERIRU_OVERLAY_SELFTEST_PAD=20"},
       true,
       "",
       {"[overlay_selftest_pad] ok", kImageSaves + "/save_01.sav.thumb (it is a pipe"}},
      {"Autosave",
       {kImageSaves + "/save_01.sav"},
       {"RERIRERIRU_RUN_FRAMES=10"},
       true,
       "[General]\nAutosave = 1\n",
       {"Save file " + kImageSaves + "/save_01.sav refused: it is a pipe", "exit: RUN_FRAMES reached after 10 frames"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testdir::TempDir dir;
    dir.write("config.ini", c.config_extra + "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n[Graphics]\n"
                                             "OutputMethod = OpenGL\n");
    for (const std::string& p : c.pipes) {
      fs::create_directories(fs::path(dir.file(p)).parent_path());
      ASSERT_EQ(mkfifo(dir.file(p).c_str(), 0600), 0) << p;
    }
    HostRun r = run_host(dir, c.env, c.with_image);
    EXPECT_EQ(r.status, 0) << r.output;
    for (const std::string& s : c.said) EXPECT_TRUE(has(r.output, s)) << s << "\n" << r.output;
  }
}

}  // namespace
