// Whole-program runs: the test host headless under the dummy drivers with an
// input script, and the real kavoset with OpenGL in a window under Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RunResult {
  int status;
  std::string output;
};

// Runs `exe args` in `dir` with the extra environment, capturing its output.
RunResult run_program(const fs::path& dir, const std::string& exe, const std::vector<std::string>& args,
        const std::vector<std::string>& env) {
  fs::path log = dir / "run.log";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::FILE* f = std::freopen(log.c_str(), "w", stdout);
    if (!f || dup2(fileno(stdout), 2) < 0) _exit(121);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(122);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return RunResult{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), slurp(log)};
}

fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("kavoset_e2e_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy",
                                            "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=300",
                                            "RERIRERIRU_STATE_TRACE=trace.csv"};

void write_text(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary) << s;
}

TEST(EndToEnd, HeadlessScriptedRunsAreRepeatable) {
  std::vector<std::string> traces;
  for (int i = 0; i < 2; ++i) {
    fs::path d = fresh_dir("headless" + std::to_string(i));
    write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Graphics]\nNewRenderer = 1\n[Sound]\nEnableAudio = 1\n");
    write_text(d / "script.txt", "wait 5\npoke 0020 5A\nuntil 0022 == A5 100\nwait 20\nquit\n");
    RunResult r = run_program(d, KAVOSET_E2E_HOST, {"--config", "config.ini", "--script", "script.txt", kImage}, kHeadless);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("until 00022 ok"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("exit: script quit"), std::string::npos) << r.output;
    traces.push_back(slurp(d / "trace.csv"));
    EXPECT_GT(traces.back().size(), 100u);
    // Battery RAM went through its temporary file; the report was written at exit.
    EXPECT_TRUE(fs::exists(d / "saves/save.srm"));
    EXPECT_FALSE(fs::exists(d / "saves/save.srm.tmp"));
    std::string report = slurp(d / "last_run_report.json");
    EXPECT_NE(report.find("atexit"), std::string::npos) << report.substr(0, 400);
    // A second run keeps the previous battery RAM as .bak.
    RunResult again = run_program(d, KAVOSET_E2E_HOST, {"--config", "config.ini", kImage},
                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=10"});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(fs::exists(d / "saves/save.srm.bak"));
    fs::remove_all(d);
  }
  EXPECT_EQ(traces[0], traces[1]);
}

TEST(EndToEnd, TimedOutUntilExitsWithThree) {
  fs::path d = fresh_dir("until");
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n");
  write_text(d / "script.txt", "until 0022 == 77 30\n");
  RunResult r = run_program(d, KAVOSET_E2E_HOST, {"--config", "config.ini", "--script", "script.txt", kImage}, kHeadless);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("timed out"), std::string::npos);
  fs::remove_all(d);
}

TEST(EndToEnd, BadDescriptorAndArguments) {
  fs::path d = fresh_dir("args");
  RunResult r = run_program(d, KAVOSET_E2E_HOST, {"--no-such-option"}, kHeadless);
  EXPECT_EQ(r.status, 2) << r.output;
  RunResult help = run_program(d, KAVOSET_E2E_HOST, {"--help"}, kHeadless);
  EXPECT_EQ(help.status, 0) << help.output;
  RunResult none = run_program(d, KAVOSET_E2E_HOST, {"--config", "config.ini", "missing.sfc"}, kHeadless);
  EXPECT_EQ(none.status, 1) << none.output;
  fs::remove_all(d);
}

// An image that is missing, a pipe, a device or a folder is the player's
// error: a message naming it, status 1 at once, and no crash report.
TEST(EndToEnd, RefusedImagesAreOrdinaryErrors) {
  fs::path d = fresh_dir("refused");
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  ASSERT_EQ(mkfifo((d / "pipe.sfc").c_str(), 0600), 0);
  fs::create_directories(d / "folder.sfc");
  write_text(d / "empty.sfc", "");
  const struct {
    std::string image;
    std::string reason;
  } cases[] = {{(d / "missing.sfc").string(), "No such file or directory"},
               {(d / "pipe.sfc").string(), "it is a pipe, not a regular file"},
               {(d / "folder.sfc").string(), "it is a folder, not a regular file"},
               {"/dev/zero", "it is a character device, not a regular file"},
               {(d / "empty.sfc").string(), "it is empty"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    RunResult r = run_program(d, KAVOSET_E2E_HOST, {"--config", "config.ini", c.image}, kHeadless);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error: unable to load rom " + c.image + ": " + c.reason), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("crash report"), std::string::npos) << r.output;
  }
  for (const auto& e : fs::directory_iterator(d))
    EXPECT_NE(e.path().filename().string().rfind("crash_report", 0), 0u) << e.path();
  fs::remove_all(d);
}

// The real program in a real window: OpenGL under Xvfb with Mesa. The guest
// paints a magenta backdrop; the screen is read back through X while it runs.
TEST(EndToEnd, KavosetPresentsThroughOpenGlInAWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  fs::path d = fresh_dir("window");
  write_text(d / "config.ini", "[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n[Sound]\nEnableAudio = 0\n");
  fs::path shot = d / "screen.ppm";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(d.c_str()) != 0) _exit(120);
    putenv(const_cast<char*>("SDL_VIDEODRIVER=x11"));
    putenv(const_cast<char*>("SDL_VIDEO_DRIVER=x11"));
    putenv(const_cast<char*>("SDL_AUDIO_DRIVER=dummy"));
    putenv(const_cast<char*>("RERIRERIRU_RUN_FRAMES=300"));
    // The GL driver's allocations outlive its unloading and cannot be told
    // apart by the leak check; the headless runs check the program's exits.
    putenv(const_cast<char*>("ASAN_OPTIONS=detect_leaks=0"));
    if (!std::freopen((d / "run.log").c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(121);
    execl(KAVOSET_EXE, KAVOSET_EXE, "--config", "config.ini", kImage.c_str(), (char*)nullptr);
    _exit(122);
  }
  // The shot is taken once the loop runs (a loaded machine may take seconds
  // to get there), while the program still has frames to go.
  for (int waited = 0; waited < 300 && slurp(d / "run.log").find("first frame simulated") == std::string::npos; ++waited)
    usleep(100 * 1000);
  usleep(1000 * 1000);
  std::string cmd = std::string(KAVOSET_XSHOT) + " " + shot.string() + " " + (d / "window.png").string();
  int xs = std::system(cmd.c_str());
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st)) << slurp(d / "run.log");
  EXPECT_EQ(WEXITSTATUS(st), 0) << slurp(d / "run.log");
  ASSERT_EQ(xs, 0);
  std::string img = slurp(shot);
  size_t header = 0;
  for (int nl = 0; header < img.size() && nl < 3; ++header)
    if (img[header] == '\n') ++nl;
  size_t magenta = 0;
  for (size_t i = header; i + 3 <= img.size(); i += 3) {
    auto r = (uint8_t)img[i], g = (uint8_t)img[i + 1], b = (uint8_t)img[i + 2];
    if (r > 0xF0 && g < 0x10 && b > 0xF0) ++magenta;
  }
  // The window is 2 x 299 by 2 x 224 pixels; most of it shows the backdrop.
  EXPECT_GT(magenta, 100000u) << slurp(d / "run.log");
  fs::remove_all(d);
}

}  // namespace
