// Shared by the whole-program runs of tests/e2e: a program started in a
// test's folder with its output in run.log, the executable's copy there,
// the test image and where it keeps its saves, and a few readers.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/file_sha256.h"
#include "tests/common/test_dir.h"

namespace e2e {
namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RunResult {
  int status;
  std::string output;
};

// Starts `exe args` in `dir` with the extra environment, its output going to
// dir/run.log.
inline pid_t start_program(const fs::path& dir, const std::string& exe, const std::vector<std::string>& args,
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
  return pid;
}

inline RunResult finish_program(const fs::path& dir, pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return RunResult{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), slurp(dir / "run.log")};
}

// Runs `exe args` in `dir` with the extra environment, capturing its output.
inline RunResult run_program(const fs::path& dir, const std::string& exe,
                             const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return finish_program(dir, start_program(dir, exe, args, env));
}

// The program keeps keybinds.ini and rom.cfg beside its executable: each run
// uses its own copy (a hard link where the file system allows) in the test's
// folder, so the build folder stays as it was.
inline std::string exe_copy(const testdir::TempDir& dir, const char* exe) {
  fs::path to = fs::path(dir.path) / "bin" / fs::path(exe).filename();
  std::error_code ec;
  if (fs::exists(to, ec)) return to.string();
  fs::create_directories(to.parent_path(), ec);
  fs::create_hard_link(exe, to, ec);
  if (ec) fs::copy_file(exe, to, ec);
  EXPECT_FALSE(ec) << "cannot copy " << exe << ": " << ec.message();
  return to.string();
}

// Pixels of the guest's magenta backdrop in a PPM screen picture.
inline size_t count_magenta(const std::string& img) {
  size_t header = 0;
  for (int nl = 0; header < img.size() && nl < 3; ++header)
    if (img[header] == '\n') ++nl;
  size_t magenta = 0;
  for (size_t i = header; i + 3 <= img.size(); i += 3) {
    auto r = (uint8_t)img[i], g = (uint8_t)img[i + 1], b = (uint8_t)img[i + 2];
    if (r > 0xF0 && g < 0x10 && b > 0xF0) ++magenta;
  }
  return magenta;
}

inline const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";
using testdir::file_sha256;
// Where kImage keeps its saves: the image check finds none of the translated
// program in it, so it is not the collection's and has a folder of its own.
inline std::string image_saves() { return "saves/" + file_sha256(kImage); }

inline const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy",
                                                   "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=300",
                                                   "RERIRERIRU_STATE_TRACE=trace.csv"};

inline void write_text(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline std::vector<std::string> crash_reports(const fs::path& d) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(d))
    if (e.path().filename().string().rfind("crash_report_", 0) == 0) out.push_back(e.path().string());
  return out;
}

// A quiet config.ini and 8 KiB of battery RAM progress in kImage's
// save.srm; returns the progress.
inline std::string with_saved_progress(const testdir::TempDir& dir) {
  write_text(fs::path(dir.path) / "config.ini",
             "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  const std::string progress(8192, '\x5A');
  dir.write(image_saves() + "/save.srm", progress);
  return progress;
}

// Waits for pid; a run still going after `limit_s` seconds is killed (it
// was waiting on something) and reported as such.
inline RunResult finish_within(const fs::path& dir, pid_t pid, int limit_s) {
  int st = 0;
  for (int waited_ms = 0; waitpid(pid, &st, WNOHANG) == 0; waited_ms += 20) {
    if (waited_ms > limit_s * 1000) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return RunResult{-1,
                       "still running after " + std::to_string(limit_s) + " s\n" + slurp(dir / "run.log")};
    }
    usleep(20 * 1000);
  }
  return RunResult{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), slurp(dir / "run.log")};
}

}  // namespace e2e
