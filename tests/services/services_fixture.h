// Shared pieces of the play-service tests: a private temporary folder, an
// environment guard and a recording fake of the runtime core.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/play/play_core.h"
#include "tests/common/test_dir.h"

namespace fs = std::filesystem;

// A fresh folder named for the running test, removed on destruction.
class TempDir {
 public:
  const fs::path& path() const { return path_; }

 private:
  testdir::TempDir dir_;
  fs::path path_{dir_.path};
};

// Sets (or clears, with null) an environment variable for one scope.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fake machine: a frame number that frames advance and snapshots carry,
// and a log of every call in order.
struct FakeMachine {
  std::vector<std::string> log;
  int64_t frame = 0;
  int32_t frame_counter = 0;
  uint8_t skip = 0;
  bool speculative = false;
  bool exists = true;
  bool rollback_ok = true;
  bool load_ok = true;
  bool file_load_ok = true;
  bool file_save_ok = true;
  std::string save_failure;  // the reason a refused save gives
  std::string load_failure;  // the reason a refused load gives
  size_t snapshot_bytes = 64;
  size_t bound = 128;
  uint32_t cursor = 0;
  int64_t last_loaded = -1;
  std::string save_root;
};
inline FakeMachine* g_fake_machine = nullptr;

inline void fake_log(const std::string& s) { g_fake_machine->log.push_back(s); }

inline size_t fake_store(uint8_t* buf, size_t cap) {
  FakeMachine& m = *g_fake_machine;
  if (!buf || cap < m.snapshot_bytes || m.snapshot_bytes < sizeof m.frame) return 0;
  std::memset(buf, 0xA5, m.snapshot_bytes);
  std::memcpy(buf, &m.frame, sizeof m.frame);
  return m.snapshot_bytes;
}

inline bool fake_restore(const uint8_t* buf, size_t len) {
  FakeMachine& m = *g_fake_machine;
  if (!m.load_ok || len < sizeof m.frame) return false;
  std::memcpy(&m.frame, buf, sizeof m.frame);
  m.last_loaded = m.frame;
  return true;
}

inline const PlayCore kFakeCore{
    [](uint32_t input) {
      FakeMachine& m = *g_fake_machine;
      fake_log("run " + std::to_string(input) + " skip=" + std::to_string(m.skip) +
               (m.speculative ? " spec" : ""));
      ++m.frame;
      ++m.frame_counter;
      m.cursor += 10;
      return 1;
    },
    [](bool on) {
      g_fake_machine->speculative = on;
      fake_log(on ? "spec on" : "spec off");
    },
    fake_store,
    fake_restore,
    [] { return g_fake_machine->bound; },
    [](uint8_t* buf, size_t cap) {
      fake_log("rollback save");
      return fake_store(buf, cap);
    },
    [](const uint8_t* buf, size_t len) {
      fake_log("rollback load");
      return fake_restore(buf, len);
    },
    [] { return g_fake_machine->cursor; },
    [](uint32_t c) {
      fake_log("audio rewind " + std::to_string(c));
      g_fake_machine->cursor = c;
    },
    [] { return g_fake_machine->exists; },
    [] { return g_fake_machine->rollback_ok; },
    []() -> uint8_t* { return g_fake_machine->exists ? &g_fake_machine->skip : nullptr; },
    [] { return &g_fake_machine->frame_counter; },
    [](int slot, char* buf, size_t size) -> size_t {
      int n = slot == 12 ? std::snprintf(buf, size, "%s/quick.sav", g_fake_machine->save_root.c_str())
                         : std::snprintf(buf, size, "%s/save%d.sav", g_fake_machine->save_root.c_str(), slot);
      return n < 0 ? 0 : (size_t)n;
    },
    [] { fake_log("ensure dir"); },
    [](const char* path, std::string* why) {
      fake_log(std::string("save ") + fs::path(path).filename().string());
      if (!g_fake_machine->file_save_ok) {
        if (why) *why = g_fake_machine->save_failure;
        return false;
      }
      std::FILE* f = std::fopen(path, "wb");
      if (!f) return false;
      std::fputs("state", f);
      return std::fclose(f) == 0;
    },
    [](const char* path, std::string* why) {
      fake_log(std::string("load ") + fs::path(path).filename().string());
      if (!g_fake_machine->file_load_ok && why) *why = g_fake_machine->load_failure;
      return g_fake_machine->file_load_ok;
    },
};

// Installs the fake core for one test and restores the runtime's after.
class FakeCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake_machine = &machine_;
    machine_.save_root = dir_.path().string();
    play_core_set(&kFakeCore);
  }
  void TearDown() override {
    play_core_set(nullptr);
    g_fake_machine = nullptr;
  }
  TempDir dir_;
  FakeMachine machine_;
};
