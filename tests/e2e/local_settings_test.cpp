// config.local.ini, read over config.ini at start: something at its name that
// cannot be read (a link loop) is named on standard error as config.ini is,
// not taken for no file, and left as it is.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/common/host_copy_run.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";

TEST(LocalSettings, ALinkLoopAtConfigLocalIniIsNamedAndLeftAlone) {
  testdir::TempDir dir;
  dir.write("config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  ASSERT_EQ(symlink("config.local.ini", dir.file("config.local.ini").c_str()), 0);
  // A copy of its own: the program keeps rom.cfg beside its executable.
  const std::string exe = dir.file("bin/e2e_host");
  fs::create_directories(dir.file("bin"));
  std::error_code ec;
  fs::create_hard_link(KAVOSET_E2E_HOST, exe, ec);
  if (ec) fs::copy_file(KAVOSET_E2E_HOST, exe, ec);
  ASSERT_FALSE(ec) << ec.message();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(out[0]);
    testdir::exec_program(exe, dir.path, {"--config", "config.ini", kImage},
                          {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"}, out[1]);
  }
  close(out[1]);
  const std::string output = testdir::read_to_end(out[0]);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("Unable to read config.local.ini (Too many levels of symbolic links)"), std::string::npos)
      << output;
  EXPECT_EQ(fs::read_symlink(dir.file("config.local.ini"), ec), fs::path("config.local.ini")) << "left as it was";
}

}  // namespace
