// Write-log scope tracing (RERIRERIRU_WLOG): the writes made inside routines
// whose names start with the prefix, one CALL/EXIT block per call that
// wrote, at most the configured number of calls. The switches are read once
// per process, so the traced run happens in a child process.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "runtime_fixture.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

class WriteLogScope : public GuestFrames {
 protected:
  // The child process re-runs this set-up; it takes the parent's folder.
  void SetUp() override {
    GuestFrames::SetUp();
    if (const char* d = std::getenv(kDirVar)) {
      dir_ = d;
      return;
    }
    tmp_.emplace();
    dir_ = tmp_->path;
    env_.emplace(kDirVar, tmp_->path);
  }
  void TearDown() override {
    env_.reset();
    tmp_.reset();
    GuestFrames::TearDown();
  }
  static constexpr const char* kDirVar = "KAVOSET_TEST_WRITE_LOG_SCOPE_DIR";
  std::optional<testdir::TempDir> tmp_;
  std::optional<testdir::ScopedEnv> env_;
  fs::path dir_;
};

TEST_F(WriteLogScope, TracesWritesOfMatchingRoutinesUpToTheCallLimit) {
  const std::string log = (dir_ / "scope.log").string();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("RERIRERIRU_WLOG", log.c_str(), 1);
        setenv("RERIRERIRU_WLOG_MAXCALLS", "2", 1);
        setenv("RERIRERIRU_WLOG_FUNC_PREFIX", "scoped_", 1);
        g_cpu.A = 0x1234;
        g_cpu.X = g_cpu.Y = 0;
        g_cpu.flag_m = g_cpu.flag_x = 1;
        g_cpu.DB = 0x7E;
        g_cpu.PB = 0;
        TrovikStackPush("other_routine");  // not traced
        cpu_write8(&g_cpu, 0x7E, 0x0100, 0x11);
        TrovikStackPop();
        TrovikStackPush("scoped_silent");  // no write: no block, no call counted
        TrovikStackPop();
        for (int call = 0; call < 3; call++) {
          TrovikStackPush("scoped_writer");
          TrovikStackPush("inner");  // writes of callees belong to the scope
          cpu_write16(&g_cpu, 0x7E, 0x0200, (uint16_t)(0xAB00 + call));
          TrovikStackPop();
          cpu_write8(&g_cpu, 0x00, 0x0300, (uint8_t)call);
          TrovikStackPop();
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "# CALL 0 scoped_writer A=1234 X=0000 Y=0000 M=1 Xf=1 DB=7E PB=00\n"
            "7E:0200=AB00 w2\n"
            "00:0300=00 w1\n"
            "# EXIT 0 A=1234 X=0000 Y=0000 M=1 Xf=1 DB=7E\n"
            "# CALL 1 scoped_writer A=1234 X=0000 Y=0000 M=1 Xf=1 DB=7E PB=00\n"
            "7E:0200=AB01 w2\n"
            "00:0300=01 w1\n"
            "# EXIT 1 A=1234 X=0000 Y=0000 M=1 Xf=1 DB=7E\n");
}

}  // namespace
