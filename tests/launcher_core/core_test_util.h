// Shared by the launcher-core tests: a scratch folder that is also the
// working folder and the executable's folder while the test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../launcher/launcher_test_util.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_model.h"

class LauncherCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path.empty());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    work_ = dir_ / "work";
    exe_ = dir_ / "exe";
    std::filesystem::create_directories(work_);
    std::filesystem::create_directories(exe_);
    ASSERT_EQ(chdir(work_.c_str()), 0);
    lm_set_executable_dir(exe_.c_str());
    model_ = std::make_unique<LauncherModel>();
  }
  void TearDown() override {
    lm_set_executable_dir(nullptr);
    if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot restore the working folder";
  }
  LauncherModel& m() { return *model_; }

  LauncherTempDir dir_;
  std::string old_cwd_, work_, exe_;
  std::unique_ptr<LauncherModel> model_;
};
