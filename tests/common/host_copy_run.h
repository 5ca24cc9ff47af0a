// Starting a test host from a copy of its executable in a test's folder (the
// program keeps keybinds.ini and rom.cfg beside itself), in a window on the
// X display, with its output in the folder's run.log; and the exec of a
// forked child that tests which start programs their own way share.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/test_dir.h"

namespace testdir {

// In a forked child: becomes `exe args` working in dir, with env added and
// its standard output and error on out.
[[noreturn]] inline void exec_program(const std::string& exe, const std::string& dir,
                                      const std::vector<std::string>& args, const std::vector<std::string>& env,
                                      int out) {
  if (chdir(dir.c_str()) != 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(120);
  for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(122);
}

// Forks the copy with "--config config.ini" and `args` in the folder; the
// child's environment adds the X11 video driver, no audio device and `env`.
inline pid_t start_host_copy(const TempDir& dir, const char* exe_path, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
  namespace fs = std::filesystem;
  fs::path exe = fs::path(dir.path) / "bin" / fs::path(exe_path).filename();
  std::error_code ec;
  fs::create_directories(exe.parent_path(), ec);
  if (!fs::exists(exe, ec)) fs::create_hard_link(exe_path, exe, ec);
  if (ec) fs::copy_file(exe_path, exe, ec);
  const std::string log = dir.file("run.log");
  std::remove(log.c_str());  // what a test waits for in it is this run's
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.path.c_str()) != 0) _exit(120);
  for (const char* e : {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11", "SDL_AUDIO_DRIVER=dummy",
                        "ASAN_OPTIONS=detect_leaks=0"})  // the GL driver's allocations
    putenv(const_cast<char*>(e));
  for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
  if (!std::freopen(log.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(121);
  alarm(300);  // a run that waits on something ends here, as killed by SIGALRM
  std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>("--config"),
                          const_cast<char*>("config.ini")};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(122);
}

}  // namespace testdir
