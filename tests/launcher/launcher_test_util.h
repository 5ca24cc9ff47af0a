// Helpers for the launcher tests: a fresh scratch folder per test and file I/O.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../host/host_test_util.h"  // write_text, read_text
#include "tests/common/test_dir.h"

struct LauncherTempDir {
  testdir::TempDir dir;
  std::string path{dir.path};
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};
