// The launcher's relaunch result: rom.cfg remembers the image, and a copy of
// the program that cannot start ends this one with status 1.
#include <gtest/gtest.h>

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

}  // namespace
