// Shared set-up of the coverage tests: a clean capture state, no capture
// switches in the environment, and a private folder for the files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "json_mini.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "tests/common/test_dir.h"

inline const char* const kCaptureSwitches[] = {
    "RERIRERIRU_TIER2_CAPTURE", "RERIRERIRU_TIER2",        "RERIRERIRU_TIER2_JOURNAL", "RERIRERIRU_TIER2_MANIFEST",
    "RERIRERIRU_TIER2_VERBOSE", "RERIRERIRU_COVERAGE_DIR", "XDG_DATA_HOME",
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class CoverageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switches (and HOME, which one test moves) as the test found them,
    // put back in TearDown.
    for (const char* n : kCaptureSwitches)
      saved_env_.push_back(std::make_unique<testdir::ScopedEnv>(n, nullptr));
    saved_env_.push_back(std::make_unique<testdir::ScopedEnv>("HOME", std::getenv("HOME")));
    setenv("RERIRERIRU_COVERAGE_DIR", dir_.c_str(), 1);
    tier2_capture_reset_for_test();
    tier2_capture_set_clock_for_test(nullptr);
  }
  void TearDown() override {
    tier2_capture_reset_for_test();
    tier2_capture_set_clock_for_test(nullptr);
    while (!saved_env_.empty()) saved_env_.pop_back();
  }
  // Capture on through the launch option, with an identity.
  void capture_on_with_identity() {
    tier2_capture_configure(0, -1, 1);
    tier2_capture_set_identity("ab12", "main", "prog", "lorom");
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  testdir::TempDir scratch_;
  std::string dir_ = scratch_.path;
  std::vector<std::unique_ptr<testdir::ScopedEnv>> saved_env_;
};
