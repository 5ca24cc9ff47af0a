// Whole-program runs of the test host headless under the dummy drivers: a
// scripted run twice alike, the script's and the options' exits, a paused
// start ended by a hang-up and the report of a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/e2e_runs.h"

namespace {
using namespace e2e;

TEST(EndToEnd, HeadlessScriptedRunsAreRepeatable) {
  std::vector<std::string> traces;
  for (int i = 0; i < 2; ++i) {
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Graphics]\nNewRenderer = 1\n[Sound]\nEnableAudio = 1\n");
    write_text(d / "script.txt", "wait 5\npoke 0020 5A\nuntil 0022 == A5 100\nwait 20\nquit\n");
    RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST),
                              {"--config", "config.ini", "--script", "script.txt", kImage}, kHeadless);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("until 00022 ok"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("exit: script quit"), std::string::npos) << r.output;
    traces.push_back(slurp(d / "trace.csv"));
    EXPECT_GT(traces.back().size(), 100u);
    // Battery RAM went through its temporary file; the report was written at exit.
    EXPECT_TRUE(fs::exists(d / image_saves() / "save.srm"));
    EXPECT_FALSE(fs::exists(d / image_saves() / "save.srm.tmp"));
    std::string report = slurp(d / "last_run_report.json");
    EXPECT_NE(report.find("atexit"), std::string::npos) << report.substr(0, 400);
    // A second run keeps the previous battery RAM as .bak.
    RunResult again =
        run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", kImage},
                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=10"});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(fs::exists(d / image_saves() / "save.srm.bak"));
  }
  EXPECT_EQ(traces[0], traces[1]);
}

TEST(EndToEnd, TimedOutUntilExitsWithThree) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n");
  write_text(d / "script.txt", "until 0022 == 77 30\n");
  RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST),
                            {"--config", "config.ini", "--script", "script.txt", kImage}, kHeadless);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("timed out"), std::string::npos);
}

TEST(EndToEnd, BadDescriptorAndArguments) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--no-such-option"}, kHeadless);
  EXPECT_EQ(r.status, 2) << r.output;
  RunResult help = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--help"}, kHeadless);
  EXPECT_EQ(help.status, 0) << help.output;
  // A state the player names is loaded and kept.
  EXPECT_NE(help.output.find("--resume-state <path> load this save state before the first frame;\n"
                             "                        the file stays"),
            std::string::npos)
      << help.output;
  RunResult none =
      run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", "missing.sfc"}, kHeadless);
  EXPECT_EQ(none.status, 1) << none.output;
}

// --paused starts paused: the loop says it idles before any frame ran, and
// then closing the terminal (SIGHUP) shuts down like a window close after no
// frame and writes battery RAM; migrations are recorded.
TEST(EndToEnd, PausedStartAndHangUpShutDownInOrder) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n"
                               "[GamepadMap]\nGamepadDeadzone = 10000\n");
  pid_t pid = start_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--paused", "--config", "config.ini", kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=120"});
  const std::string idle = "paused: no frame runs until play resumes";
  for (int i = 0; i < 2400 && !has(slurp(d / "run.log"), idle); ++i) usleep(25 * 1000);
  EXPECT_TRUE(has(slurp(d / "run.log"), idle)) << slurp(d / "run.log");
  kill(pid, SIGHUP);
  RunResult r = finish_program(d, pid);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "exit: SIGHUP (terminal closed) after 0 frames")) << r.output;
  EXPECT_TRUE(fs::exists(d / image_saves() / "save.srm"));
  EXPECT_TRUE(has(r.output, "config: GamepadDeadzone moved from the former default 10000 (30%) to 3277 (10%) "
                            "(rewriting config.ini)"))
      << r.output;
}

// A crash leaves only the handler's record; the next start writes the report
// from it and keeps a copy.
TEST(EndToEnd, CrashReportIsWrittenAtTheNextStart) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  RunResult r = run_program(d, exe, {"--config", "config.ini", kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=300",
                             "RERIRERIRU_CRASH_TEST=fault"});
  EXPECT_EQ(r.status, 128 + SIGSEGV) << r.output;
  EXPECT_TRUE(has(r.output, "*** SEH CRASH code=0xC0000005")) << r.output;
  EXPECT_TRUE(fs::exists(d / "last_run_crash.bin"));
  EXPECT_TRUE(crash_reports(d).empty());

  r = run_program(d, exe, {"--config", "config.ini", kImage},
                  {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "the last run crashed")) << r.output;
  EXPECT_FALSE(fs::exists(d / "last_run_crash.bin"));
  auto copies = crash_reports(d);
  ASSERT_EQ(copies.size(), 1u);
  std::string report = slurp(copies[0]);
  EXPECT_TRUE(has(report, "  \"reason\": \"seh\",\n")) << report.substr(0, 400);
  EXPECT_TRUE(has(report, "RERIRERIRU_CRASH_TEST firing (mode=fault)"));
  EXPECT_TRUE(has(report, "\"build\": {\"game\": \""));
}

}  // namespace
