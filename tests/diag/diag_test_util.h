// Shared by the diagnostic-writer tests: a scratch folder per test, file
// readers, little-endian fields and an environment variable that is put back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/coverage/json_mini.h"
#include "tests/common/test_dir.h"

struct ScratchDir {
  testdir::TempDir dir;
  std::string path{dir.path};
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::optional<std::vector<uint8_t>> read_bytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

inline std::string read_text(const std::string& path) {
  auto b = read_bytes(path);
  return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
}

inline void write_text(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

inline bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return (uint16_t)(b[at] | b[at + 1] << 8); }

// Bitwise CRC-32 (reflected 0xEDB88320), independent of the table-driven one.
inline uint32_t slow_crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) {
    c ^= p[i];
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Sets or clears an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Splits text into lines (without their ends) and a line into tab columns.
inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(sep, start);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  if (!out.empty() && out.back().empty() && sep == '\n') out.pop_back();
  return out;
}

// Parses a whole file as one JSON value.
inline ::testing::AssertionResult read_json(const std::string& path, JsonValue* out) {
  std::string text = read_text(path);
  if (JsonReader::parse(text, out)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << " is not JSON: " << text;
}

// Holds a thread of this process, found by the name it gave itself, inside a
// signal handler until release() (or the end of the scope): a writer thread
// stalls where it stands, so its bounded queue fills, and then goes on as
// if nothing happened. The hold waits until the thread has been seen in its
// wait between polls (a sleep: the writers sleep nowhere else), so it has
// done what it was given before and stalls in its loop. held() is false
// when no such thread was found or it never waited.
class ThreadHold {
 public:
  explicit ThreadHold(const char* name) {
    if (::pipe(gate_) != 0 || ::pipe(entered_) != 0) return;
    s_gate = gate_[0];
    s_entered = entered_[1];
    struct sigaction sa {};
    sa.sa_handler = hold_here;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR2, &sa, &old_);
    const pid_t tid = find(name);
    char c;
    held_ = tid > 0 && waits(tid) && ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR2) == 0 &&
            ::read(entered_[0], &c, 1) == 1;
  }
  bool held() const { return held_; }
  void release() {
    if (!held_) return;
    held_ = false;
    char c = 'x';
    if (::write(gate_[1], &c, 1) == 1) (void)!::read(entered_[0], &c, 1);  // it left the handler
  }
  ~ThreadHold() {
    release();
    ::sigaction(SIGUSR2, &old_, nullptr);
    for (int fd : {gate_[0], gate_[1], entered_[0], entered_[1]})
      if (fd >= 0) ::close(fd);
  }
  ThreadHold(const ThreadHold&) = delete;
  ThreadHold& operator=(const ThreadHold&) = delete;

 private:
  static inline int s_gate = -1, s_entered = -1;
  static void hold_here(int) {
    char c = 'x';
    (void)!::write(s_entered, &c, 1);
    (void)!::read(s_gate, &c, 1);
    (void)!::write(s_entered, &c, 1);
  }
  // The thread's id by its name (the kernel keeps 15 letters), 5 s at most.
  static pid_t find(const char* name) {
    const std::string want = std::string(name).substr(0, 15);
    for (int tries = 0; tries < 500; ++tries) {
      for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm = read_text(e.path().string() + "/comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm == want) return (pid_t)std::stol(e.path().filename().string());
      }
      ::usleep(10 * 1000);
    }
    return -1;
  }
  // Whether the thread sits in a sleep, by the system call the kernel shows
  // it blocked in (5 s at most).
  static bool waits(pid_t tid) {
    const std::string at = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    for (int tries = 0; tries < 5000; ++tries) {
      const std::string call = read_text(at);
      const long nr = call.rfind("running", 0) == 0 ? -1 : std::strtol(call.c_str(), nullptr, 10);
      if (nr == SYS_clock_nanosleep || nr == SYS_nanosleep) return true;
      ::usleep(1000);
    }
    return false;
  }
  int gate_[2] = {-1, -1}, entered_[2] = {-1, -1};
  struct sigaction old_ {};
  bool held_ = false;
};

// Makes a pipe, or a link to a character device made beside it (the null
// device's numbers; only where this user may make one), at path. False when
// it could not be made.
inline bool make_special(const std::string& path, bool link_to_device) {
  if (!link_to_device) return ::mkfifo(path.c_str(), 0600) == 0;
  const std::string node = path + ".node";
  return ::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 && ::symlink(node.c_str(), path.c_str()) == 0;
}

// What make_special made is still there as it was, and nothing was written
// into the pipe (read through `reader`, a reader's end the test opened
// without waiting; -1 for none, else closed here).
inline void expect_special_left(const std::string& path, bool link_to_device, int reader) {
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(link_to_device ? S_ISLNK(st.st_mode) : S_ISFIFO(st.st_mode)) << "left as it was";
  if (reader < 0) return;
  char buf[16];
  EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "nothing written into the pipe";
  ::close(reader);
}
