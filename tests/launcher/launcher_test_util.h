// Helpers for the launcher tests: a fresh scratch folder per test and file I/O.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../host/host_test_util.h"  // write_text, read_text

struct LauncherTempDir {
  std::string path;
  LauncherTempDir() {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("kavoset_launcher_") + (t ? t->name() : "test") + "_XXXXXX";
    std::string tmpl = (std::filesystem::temp_directory_path() / name).string();
    char* p = mkdtemp(tmpl.data());
    path = p ? p : "";
  }
  ~LauncherTempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};
