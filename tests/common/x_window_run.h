// One run of a test host (or the real program) in a window on the X display,
// driven as a player drives it: keys pressed and pictures taken through the
// xwin helper (found by the run's process id), its output read from run.log,
// and stopped by a signal. The process is killed when the value goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/host_copy_run.h"
#include "tests/common/test_dir.h"

namespace testdir {

// A window's picture as rows of 8-bit RGB.
struct XPicture {
  int w = 0, h = 0;
  std::string rgb;
  const unsigned char* at(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + ((size_t)y * w + x) * 3;
  }
  // Pixels in [x0, x1) x [y0, y1) that pass `test`.
  template <typename F>
  int count(int x0, int y0, int x1, int y1, F test) const {
    int n = 0;
    for (int y = y0; y < y1 && y < h; ++y)
      for (int x = x0; x < x1 && x < w; ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
  }
  // With KAVOSET_KEEP_SHOTS set, the picture is kept there as <name>.ppm for
  // a person to look at.
  void keep(const std::string& name) const {
    const char* folder = std::getenv("KAVOSET_KEEP_SHOTS");
    if (!folder || rgb.empty()) return;
    std::filesystem::create_directories(folder);
    if (std::FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", w, h);
      std::fwrite(rgb.data(), 1, rgb.size(), f);
      std::fclose(f);
    }
  }
};

class XWindowRun {
 public:
  XWindowRun(const TempDir& dir, const char* xwin) : dir_(dir), xwin_(xwin) {}
  ~XWindowRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  XWindowRun(const XWindowRun&) = delete;
  XWindowRun& operator=(const XWindowRun&) = delete;

  void start(const char* exe, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}) {
    pid_ = start_host_copy(dir_, exe, args, env);
  }
  pid_t pid() const { return pid_; }

  std::string log() const { return read_file(dir_.file("run.log")).value_or(""); }

  // The exit status once the program ended by itself, -1 while it runs.
  int ended() {
    int st = 0;
    if (pid_ <= 0 || waitpid(pid_, &st, WNOHANG) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  // Presses a key in the window for `hold_ms` (the window takes the keyboard
  // focus first); false when the window is not up yet.
  bool press(const char* key, int hold_ms = 150) const {
    return std::system((helper() + " key " + key + " " + std::to_string(hold_ms)).c_str()) == 0;
  }

  // What the window shows; empty when it cannot be read.
  XPicture shot(const char* name = "window.ppm") const {
    XPicture p;
    const std::string path = dir_.file(name);
    if (std::system((helper() + " shot " + path).c_str()) != 0) return p;
    const std::string img = read_file(path).value_or("");
    if (std::sscanf(img.c_str(), "P6\n%d %d\n255\n", &p.w, &p.h) != 2 || p.w <= 0 || p.h <= 0)
      return XPicture{};
    p.rgb = img.substr(img.size() - (size_t)p.w * p.h * 3);
    return p;
  }

  // SIGTERM, then the status; -1 when the program is still there after
  // `seconds` (it is then killed).
  int stop(double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    kill(pid_, SIGTERM);
    int st = -1;
    while ((st = ended()) < 0 && std::chrono::steady_clock::now() < until) usleep(5 * 1000);
    if (st < 0 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return st;
  }

 private:
  std::string helper() const { return std::string(xwin_) + " " + std::to_string(pid_); }

  const TempDir& dir_;
  const char* xwin_;
  pid_t pid_ = -1;
};

}  // namespace testdir
