// Scratch space and process-state scopes shared by every test executable.
// Each test writes only inside a folder of its own, created exclusively under
// the system's temporary folder and named with the process id and the test's
// name, so tests that ctest runs side by side never meet on a file name.
// Every test program also links a guard that fails a test which leaves the
// working directory, the environment or its starting folder changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testdir {

// A fresh folder, removed with everything in it (read-only parts included)
// when the value goes.
struct TempDir {
  std::string path;

  TempDir();  // named for the running test
  explicit TempDir(std::string_view tag);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(std::string_view name) const { return path + "/" + std::string(name); }
  std::string operator/(std::string_view name) const { return file(name); }
  // Writes bytes to name (folders on the way created); returns its path.
  std::string write(std::string_view name, std::string_view bytes) const;
  std::string write(std::string_view name, const std::vector<uint8_t>& bytes) const;
  // The file's bytes, or nullopt when it cannot be read.
  std::optional<std::string> read(std::string_view name) const;
};

// Sets an environment variable (or unsets it, for a null value) and puts the
// previous value back at scope end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Enters a folder and returns to the previous working directory at scope end.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string old_;
};

// A file's bytes, or nullopt when it cannot be read.
std::optional<std::string> read_file(const std::string& path);
// Everything a descriptor gives until its end (a child's pipe), which it
// then closes.
std::string read_to_end(int fd);

// The running test's "Suite.Name", made safe for a file name.
std::string current_test_name();

}  // namespace testdir
