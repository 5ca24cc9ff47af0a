// The launcher's relaunch result: rom.cfg remembers the image, and a copy of
// the program that cannot start ends this one with status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/host_paths.h"
#include "host/host_relaunch.h"
#include "host/rom_image_verify.h"
#include "host_test_util.h"

namespace {

TEST(LauncherRelaunch, RemembersTheImageAndFailsWhenNothingStarts) {
  TempDir dir;
  int status = run_child(dir, [&] {
    rerireriru_rom_cache_set_path((dir / "rom.cfg").c_str());
    rerireriru_paths_override_exe((dir / "missing/kavoset").c_str());
    rerireriru_codegen_host_relaunch_or_exit("/games/kavo.sfc");
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(read_text(dir / "rom.cfg"), "/games/kavo.sfc\n");
  std::string err = read_text(dir / "stderr.txt");
  EXPECT_NE(err.find("rerireriru-codegen: relaunching " + (dir / "missing/kavoset")), std::string::npos) << err;
  EXPECT_NE(err.find("the new process could not be started"), std::string::npos) << err;
}

// A pipe or folder in rom.cfg's place reads as no remembered image, at once.
TEST(LauncherRelaunch, SpecialRomCfgReadsAsNothing) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.cfg").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder.cfg").c_str(), 0700), 0);
  for (const char* name : {"pipe.cfg", "folder.cfg"}) {
    int status = run_child(dir, [&] {
      rerireriru_rom_cache_set_path((dir / name).c_str());
      char buf[64] = "x";
      _exit(!rerireriru_rom_cache_read(buf, sizeof buf) && buf[0] == 0 ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
  }
}

}  // namespace
