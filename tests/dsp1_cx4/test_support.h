// Helpers shared by the DSP-1 and CX4 tests: temporary folders, files and
// a working directory that is restored afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/kavoset_coproc1_XXXXXX";
    const char* p = mkdtemp(tmpl);
    path = p ? p : "/tmp";
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string p = file(name);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return p;
  }
};

// Runs a block with the working directory set to a folder and an
// environment variable set (or cleared when value is null).
struct ScopedCwdEnv {
  std::string old_cwd;
  std::string name;
  std::string old_value;
  bool had_value = false;
  ScopedCwdEnv(const std::string& dir, const char* env_name, const char* value) : name(env_name) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old_cwd = buf;
    if (chdir(dir.c_str()) != 0) {
    }
    const char* old = std::getenv(env_name);
    had_value = old != nullptr;
    if (old) old_value = old;
    if (value) setenv(env_name, value, 1);
    else unsetenv(env_name);
  }
  ~ScopedCwdEnv() {
    if (!old_cwd.empty() && chdir(old_cwd.c_str()) != 0) {
    }
    if (had_value) setenv(name.c_str(), old_value.c_str(), 1);
    else unsetenv(name.c_str());
  }
};
