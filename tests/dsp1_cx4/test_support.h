// Helpers shared by the DSP-1 and CX4 tests: the shared temporary folders,
// and a working directory and a variable set for one block.
#pragma once

#include <string>

#include "tests/common/test_dir.h"

using testdir::TempDir;

// Runs a block with the working directory set to a folder and an
// environment variable set (or cleared when value is null).
struct ScopedCwdEnv {
  testdir::ScopedCwd cwd;
  testdir::ScopedEnv env;
  ScopedCwdEnv(const std::string& dir, const char* env_name, const char* value)
      : cwd(dir), env(env_name, value) {}
};
