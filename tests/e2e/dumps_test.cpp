// The host's diagnostic dumps end to end: --framedump with its frame range and
// the input script's dump command, headless under the dummy drivers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(EndToEndDumps, FrameDumpRangeAndScriptDump) {
  testdir::TempDir tmp;
  const fs::path d = tmp.path;
  // The script's dump folder is not there yet: the dump makes it.
  std::ofstream(d / "config.ini") << "[General]\nDisableFrameDelay = 1\n";
  std::ofstream(d / "script.txt") << "wait 10\ndump snap\nwait 2\nquit\n";
  // The host keeps keybinds.ini and rom.cfg beside its executable: run a copy
  // in the test's folder so the build folder stays as it was.
  const fs::path exe = d / "bin" / fs::path(KAVOSET_E2E_HOST).filename();
  std::error_code ec;
  fs::create_directories(exe.parent_path(), ec);
  fs::create_hard_link(KAVOSET_E2E_HOST, exe, ec);
  if (ec) fs::copy_file(KAVOSET_E2E_HOST, exe, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string cmd =
      "cd '" + d.string() +
      "' && env SDL_VIDEODRIVER=dummy SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy "
      "RERIRERIRU_RUN_FRAMES=300 RERIRERIRU_DUMP_DIR=dumps/script RERIRERIRU_FRAMEDUMP_PIXELS=1 "
      "RERIRERIRU_FRAMEDUMP_VIDEO=1 RERIRERIRU_FRAMEDUMP_START=5 RERIRERIRU_FRAMEDUMP_END=8 '" +
      exe.string() + "' --config config.ini --framedump fd --script script.txt '" +
      std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc' > run.log 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << file_text(d / "run.log");
  const std::string log = file_text(d / "run.log");
  EXPECT_NE(log.find("framedump: writing to '" + (d / "fd").string() + "' frames 5..8"), std::string::npos)
      << log;
  EXPECT_NE(log.find("dump snap ok"), std::string::npos) << log;

  for (int f = 0; f <= 12; f++) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d", f);
    const bool in_range = f >= 5 && f <= 8;
    for (const char* suffix : {".json", "_wram.bin", ".bmp", "_vram.bin", "_cgram.bin", "_ppu.json"})
      EXPECT_EQ(fs::exists(d / "fd" / (std::string(name) + suffix)), in_range) << name << suffix;
  }
  EXPECT_EQ(fs::file_size(d / "fd/frame_000005_wram.bin"), 131072u);
  EXPECT_EQ(fs::file_size(d / "dumps/script/snap.wram.bin"), 131072u);
  EXPECT_EQ(fs::file_size(d / "dumps/script/snap.fb.bmp"), 54u + 224 * 768);
  EXPECT_NE(file_text(d / "dumps/script/snap.info.json").find("\"frame\": 10,"), std::string::npos);
}

}  // namespace
