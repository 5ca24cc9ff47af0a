// The launcher's relaunch result without a rebuilt executable, and rom.cfg
// read defensively.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/base/host_paths.h"
#include "host/base/host_relaunch.h"
#include "host/rebuild/rerireriru_codegen_host.h"
#include "host/base/rom_image_verify.h"
#include "host_test_util.h"

namespace {

TEST(LauncherRelaunch, WithoutABuiltTargetEndsWithStatusOne) {
  TempDir dir;
  int status = run_child(dir, [&] {
    rerireriru_rom_cache_set_path((dir / "rom.cfg").c_str());
    rerireriru_codegen_host_relaunch_or_exit("/games/kavo.sfc");
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  struct stat st;
  EXPECT_NE(stat((dir / "rom.cfg").c_str(), &st), 0);  // nothing to start, nothing remembered
  std::string err = read_text(dir / "stderr.txt");
  EXPECT_NE(err.find("rerireriru-codegen: relaunch requested but no path"), std::string::npos) << err;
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
