// A launcher model built without a descriptor, in a scratch folder that is
// also the working folder and the executable's folder while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_model.h"
#include "tests/common/test_dir.h"

class ShellModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    lm_set_executable_dir(dir_.path.c_str());
    model_ = std::make_unique<LauncherModel>();
    launcher_model_init(model_.get(), nullptr, nullptr, nullptr);
  }
  void TearDown() override { lm_set_executable_dir(nullptr); }
  LauncherModel& m() { return *model_; }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  std::unique_ptr<LauncherModel> model_;
};
