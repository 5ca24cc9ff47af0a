// Small helpers shared by the host tests: the shared scratch folder, file
// I/O and child runs.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/common/test_dir.h"

using testdir::TempDir;

inline void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

inline std::string read_text(const std::string& path) { return testdir::read_file(path).value_or("<missing>"); }

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline std::string cwd() {
  char buf[1024];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// Restores the working directory at scope end.
struct CwdGuard : testdir::ScopedCwd {
  CwdGuard() : testdir::ScopedCwd(".") {}
};

// Runs fn in a child whose working directory is dir and whose stderr goes
// to dir/stderr.txt; returns the wait status. fn returning exits 0.
inline int run_child(const TempDir& dir, const std::function<void()>& fn) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(99);
    int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    fn();
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}
