// The host's diagnostic dumps end to end: --framedump with its frame range and
// the input script's dump command, and the frame limit's switch, headless
// under the dummy drivers.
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

// Runs a copy of the host in d (it keeps keybinds.ini and rom.cfg beside its
// executable, so the build folder stays as it was) on the test image with
// config.ini and script.txt of d, the switches before it and the arguments
// after it; standard output into run.log, standard error into err.log (or
// run.log too). The command's status.
int run_host(const fs::path& d, const std::string& switches, const std::string& args, bool err_apart) {
  std::ofstream(d / "config.ini") << "[General]\nDisableFrameDelay = 1\n";
  const fs::path exe = d / "bin" / fs::path(KAVOSET_E2E_HOST).filename();
  std::error_code ec;
  fs::create_directories(exe.parent_path(), ec);
  fs::create_hard_link(KAVOSET_E2E_HOST, exe, ec);
  if (ec) fs::copy_file(KAVOSET_E2E_HOST, exe, ec);
  if (ec) return -1;
  const std::string cmd =
      "cd '" + d.string() + "' && env SDL_VIDEODRIVER=dummy SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy " +
      switches + " '" + exe.string() + "' --config config.ini " + args + " --script script.txt '" +
      std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc' > run.log " + (err_apart ? "2> err.log" : "2>&1");
  return std::system(cmd.c_str());
}

TEST(EndToEndDumps, FrameDumpRangeAndScriptDump) {
  testdir::TempDir tmp;
  const fs::path d = tmp.path;
  // The script's dump folder is not there yet: the dump makes it.
  std::ofstream(d / "script.txt") << "wait 10\ndump snap\nwait 2\nquit\n";
  ASSERT_EQ(
      run_host(d,
               "RERIRERIRU_RUN_FRAMES=300 RERIRERIRU_DUMP_DIR=dumps/script RERIRERIRU_FRAMEDUMP_PIXELS=1 "
               "RERIRERIRU_FRAMEDUMP_VIDEO=1 RERIRERIRU_FRAMEDUMP_START=5 RERIRERIRU_FRAMEDUMP_END=8",
               "--framedump fd", false),
      0)
      << file_text(d / "run.log");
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

// RERIRERIRU_RUN_FRAMES by the settings' rule: 010 is ten frames, not
// octal eight; a negative is held to 1 and said; 0x10 or 12px is said and
// ignored, so the run goes on to the script's quit.
TEST(EndToEndDumps, TheFrameLimitIsAWholeNumberByTheSettingsRule) {
  const struct {
    const char* value;
    const char* end;   // in the breadcrumbs
    const char* said;  // on standard error, "" for nothing
  } rows[] = {
      {"010", "exit: RUN_FRAMES reached after 10 frames", ""},
      {"-5", "exit: RUN_FRAMES reached after 1 frames",
       "RERIRERIRU_RUN_FRAMES = -5 is outside 1..2147483647; the game uses 1\n"},
      {"0x10", "exit: script quit",
       "RERIRERIRU_RUN_FRAMES = 0x10 is not a whole number; the game ignores it\n"},
      {"12px", "exit: script quit",
       "RERIRERIRU_RUN_FRAMES = 12px is not a whole number; the game ignores it\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    testdir::TempDir tmp;
    const fs::path d = tmp.path;
    std::ofstream(d / "script.txt") << "wait 30\nquit\n";
    ASSERT_EQ(run_host(d, std::string("RERIRERIRU_RUN_FRAMES=") + r.value, "", true), 0)
        << file_text(d / "run.log") << file_text(d / "err.log");
    const std::string out = file_text(d / "run.log") + file_text(d / "err.log");
    EXPECT_NE(out.find(r.end), std::string::npos) << out;
    const std::string err = file_text(d / "err.log");
    if (r.said[0])
      EXPECT_NE(err.find(r.said), std::string::npos) << err;
    else
      EXPECT_EQ(err.find("RERIRERIRU_RUN_FRAMES"), std::string::npos) << err;
  }
}

}  // namespace
