// Shared set-up of the bind-layer tests: a scratch folder, the host's
// config reader plugged into the launcher, and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/config/qvr_config.h"
#include "launcher/model/launcher_config_read.h"
#include "tests/common/test_dir.h"

// The launcher reads config.ini through the host's reader, as in the program;
// the reader is unplugged again at the end.
struct ScopedHostReader {
  explicit ScopedHostReader(const char* local_path = nullptr) { launcher_config_set_reader(ConfigWalkFile, local_path); }
  ~ScopedHostReader() { launcher_config_set_reader(nullptr, nullptr); }
};

inline std::string slurp(const testdir::TempDir& dir, const char* name) { return dir.read(name).value_or("<missing>"); }
