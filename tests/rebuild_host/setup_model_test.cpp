// The launcher model's side of the rebuild host without a window: the
// toolchain answers at init, the tree's confirmation before the first
// generate, the cancel, and the rebuilt executable kept as the relaunch
// target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_model.h"
#include "tests/common/test_dir.h"

namespace {

int g_present = 0, g_update = 0, g_generated = 0, g_cancelled = 0;
int present() { return g_present; }
int update(char* cur, size_t cs, char* latest, size_t ls) {
  std::snprintf(cur, cs, "1.2");
  std::snprintf(latest, ls, "1.3");
  return g_update;
}
int generate(const char* path, char* out, size_t size, char*, size_t, LauncherJobProgressFn, void*) {
  ++g_generated;
  std::snprintf(out, size, "%s", path);
  return 1;
}
int rebuild(const char*, char* out, size_t size, char*, size_t, LauncherJobProgressFn, void*) {
  std::snprintf(out, size, "/tree/build/kavoset");
  return 1;
}
void cancel() { ++g_cancelled; }

class SetupModel : public ::testing::Test {
 protected:
  void SetUp() override {
    g_present = g_update = g_generated = g_cancelled = 0;
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    lm_set_executable_dir(dir_.path.c_str());
    image_ = dir_.write("game.sfc", std::string(2048, 'g'));
    cfg_.setup_wizard = 1;
    cfg_.toolchain_step_offered = 1;
    cfg_.toolchain_present = present;
    cfg_.toolchain_update_check = update;
    cfg_.prepare_disc_progress = generate;
    cfg_.rebuild = rebuild;
    cfg_.rebuild_after_prepare = 1;
    cfg_.relaunch_after_build = 1;
    cfg_.job_cancel = cancel;
    cfg_.setup_project_root = "/tree";
  }
  void TearDown() override {
    if (m_) launcher_model_jobs_shutdown(m_.get());
    lm_set_executable_dir(nullptr);
  }
  LauncherModel& init() {
    if (m_) launcher_model_jobs_shutdown(m_.get());
    m_ = std::make_unique<LauncherModel>();
    launcher_model_init(m_.get(), nullptr, &cfg_, image_.c_str());
    return *m_;
  }
  void finish_jobs(LauncherModel& m) {
    for (int i = 0; i < 20000 && m.job_busy; ++i) {
      launcher_model_poll_prepare_disc(&m);
      if (m.job_busy) usleep(500);
    }
  }
  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  std::string image_;
  TrovikLauncherCConfig cfg_{};
  std::unique_ptr<LauncherModel> m_;
};

TEST_F(SetupModel, ToolchainAnswersAtInit) {
  struct Case {
    int present, update;
    int step_done, setup_open;
  } cases[] = {{1, 0, 1, 0}, {0, 0, 0, 1}, {1, 1, 0, 1}};
  for (const Case& c : cases) {
    g_present = c.present;
    g_update = c.update;
    LauncherModel& m = init();
    EXPECT_EQ(m.toolchain_present, c.present);
    EXPECT_EQ(m.toolchain_update_available, c.update);
    EXPECT_EQ(m.toolchain_step_done, c.step_done) << c.present << c.update;
    EXPECT_EQ(m.setup_open, c.setup_open) << c.present << c.update;
    EXPECT_EQ(m.toolchain_auto_download, 1);
    EXPECT_STREQ(m.toolchain_installed_version, "1.2");
    EXPECT_STREQ(m.toolchain_latest_version, "1.3");
  }
}

TEST_F(SetupModel, FirstGenerateWaitsForTheTreeToBeConfirmed) {
  g_present = 1;
  LauncherModel& m = init();
  launcher_model_start_prepare_disc(&m, image_.c_str());
  EXPECT_FALSE(m.job_busy);
  EXPECT_TRUE(m.generate_confirm_open);
  launcher_model_generate_confirm_cancel(&m);
  EXPECT_FALSE(m.generate_confirm_open);
  EXPECT_FALSE(m.generate_root_confirmed);
  launcher_model_generate_confirm_accept(&m);  // nothing pending: no job
  EXPECT_FALSE(m.job_busy);

  launcher_model_start_prepare_disc(&m, image_.c_str());
  launcher_model_generate_confirm_accept(&m);
  EXPECT_TRUE(m.generate_root_confirmed);
  EXPECT_TRUE(m.job_busy);  // until a poll takes the result
  EXPECT_TRUE(launcher_model_can_cancel_job(&m));
  launcher_model_cancel_job(&m);
  EXPECT_EQ(g_cancelled, 1);
  finish_jobs(m);
  EXPECT_EQ(g_generated, 1);
  // Generate chained the rebuild; its output is what the relaunch starts.
  EXPECT_EQ(m.exit_action, 3);
  EXPECT_STREQ(m.relaunch_exe, "/tree/build/kavoset");

  // Later generates in the same run ask no more.
  LauncherModel& again = init();
  again.generate_root_confirmed = 1;
  launcher_model_start_prepare_disc(&again, image_.c_str());
  EXPECT_FALSE(again.generate_confirm_open);
  finish_jobs(again);
  EXPECT_EQ(g_generated, 2);

  // A descriptor that names no root starts at once (titles without the host).
  cfg_.setup_project_root = nullptr;
  LauncherModel& plain = init();
  launcher_model_start_prepare_disc(&plain, image_.c_str());
  EXPECT_FALSE(plain.generate_confirm_open);
  finish_jobs(plain);
  EXPECT_EQ(g_generated, 3);
  EXPECT_FALSE(launcher_model_can_cancel_job(&plain));

  // Closing the launcher while a job runs stops it through the cancel.
  launcher_model_start_prepare_disc(&plain, image_.c_str());
  ASSERT_TRUE(plain.job_busy);
  launcher_model_jobs_shutdown(&plain);
  EXPECT_EQ(g_cancelled, 2);
  EXPECT_FALSE(plain.job_busy);
}

}  // namespace
