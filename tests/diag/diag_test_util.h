// Shared by the diagnostic-writer tests: a scratch folder per test, file
// readers, little-endian fields and an environment variable that is put back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// Reads a FIFO to its end on a thread of its own; the open waits for the
// writer's, which lets a test hold a writer thread in its open until then.
class FifoReader {
 public:
  void start(const std::string& path) {
    thread_ = std::thread([this, path] {
      int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0) return;
      char buf[65536];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) got_.append(buf, (size_t)n);
      ::close(fd);
    });
  }
  const std::string& finish() {
    if (thread_.joinable()) thread_.join();
    return got_;
  }
  ~FifoReader() { finish(); }

 private:
  std::thread thread_;
  std::string got_;
};
