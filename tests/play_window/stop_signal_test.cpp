// An end by a stop signal in a real window says what it could not save, as
// closing the window does with its box: battery RAM whose write is refused
// (a folder at save.srm.bak) when SIGTERM, SIGINT or SIGHUP comes is named
// on standard error and in last_run_report.json, and the exit status is 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"
#include "tests/common/x_window_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Keeps the word at $70:0002 of its battery RAM in work RAM at $7E:0020 and
// writes it back every frame: battery RAM changes only by a script's poke.
const std::string kWordImage = std::string(KAVOSET_GUEST_DIR) + "/saves_word.sfc";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(StopSignal, AnEndByASignalSaysWhatItCouldNotSave) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const std::string sha = testdir::sha256_hex(testdir::read_file(kWordImage).value_or(""));
  const struct {
    int sig;
    const char* name;
  } rows[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testdir::TempDir dir;
    dir.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 2\n");
    dir.write("saves/save.srm", std::string(8192, '\x11'));
    fs::create_directories(dir.file("saves/save.srm.bak"));
    const std::string script = dir.write("script.txt", "wait 5\npoke 20 3412\n");
    testdir::XWindowRun run(dir, KAVOSET_XWIN);
    // A build that names this image's digest: it is the collection's, its saves in saves/.
    run.start(KAVOSET_E2E_HOST, {"--script", script, kWordImage}, {"E2E_ROM_SHA256=" + sha});
    const auto until = Clock::now() + std::chrono::seconds(60);
    int status = -1;
    while (!has(run.log(), "display: Battery save NOT written") && Clock::now() < until &&
           (status = run.ended()) < 0)
      usleep(100 * 1000);
    ASSERT_TRUE(has(run.log(), "display: Battery save NOT written")) << "status " << status << "\n" << run.log();
    kill(run.pid(), row.sig);
    while ((status = run.ended()) < 0 && Clock::now() < until) usleep(20 * 1000);
    const std::string log = run.log();
    EXPECT_EQ(status, 1) << log;
    EXPECT_TRUE(has(log, "Some progress could not be saved:\n\nBattery RAM could not be saved: cannot copy "
                         "saves/save.srm to saves/save.srm.bak: it is a folder, not a regular file"))
        << log;
    const std::string report = testdir::read_file(dir.file("last_run_report.json")).value_or("");
    EXPECT_TRUE(has(report, "not saved: Battery RAM could not be saved: cannot copy saves/save.srm to "
                            "saves/save.srm.bak"))
        << report.substr(0, 2000);
    EXPECT_EQ(testdir::read_file(dir.file("saves/save.srm")).value_or(""), std::string(8192, '\x11'))
        << "the previous save stays";
  }
}

}  // namespace
