// Launcher jobs with fake callbacks: progress, failures, chained prepare ->
// rebuild -> relaunch, the toolchain step, and closing while a job runs.
// The same file builds under ThreadSanitizer (KAVOSET_TSAN_JOBS).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/jobs/launcher_model_init.h"
#include "tests/common/test_dir.h"

namespace {

// What the fake callbacks do; set before a job starts, read by the worker.
struct Fake {
  std::mutex lock;
  std::condition_variable cv;
  bool hold = false;     // block inside the callback until released
  bool entered = false;  // the callback is running
  bool finished = false;  // the callback was let go and answered
  int result = 1;
  std::string out_path;
  std::string message;
  int mode = -1;
  std::string zip;
  std::string path;
  int calls = 0;
  int hold_call = 0;                // also block in this call (1-based)
  std::string second_out_path;      // the output of the second call
  void* job = nullptr;  // the progress context of the running job

  void reset() {
    std::lock_guard<std::mutex> g(lock);
    hold = entered = finished = false;
    result = 1;
    out_path.clear();
    message.clear();
    mode = -1;
    zip.clear();
    path.clear();
    calls = 0;
    hold_call = 0;
    second_out_path.clear();
  }
  void release() {
    std::lock_guard<std::mutex> g(lock);
    hold = false;
    cv.notify_all();
  }
  void wait_entered(int call = 1) {
    std::unique_lock<std::mutex> g(lock);
    cv.wait(g, [&] { return calls >= call && entered; });
  }
  // The body every fake shares: note the call, maybe block, answer.
  int run(const char* in, char* out, size_t out_size, char* msg, size_t msg_size, LauncherJobProgressFn progress,
          void* job) {
    std::unique_lock<std::mutex> g(lock);
    ++calls;
    entered = false;
    path = in ? in : "";
    this->job = job;
    if (progress) {
      g.unlock();
      progress(job, 0.5f, "Half way");
      g.lock();
    }
    entered = true;  // after the report, so a waiting test sees it
    cv.notify_all();
    if (calls == hold_call) hold = true;
    cv.wait(g, [&] { return !hold; });
    const std::string& o = calls == 2 && !second_out_path.empty() ? second_out_path : out_path;
    if (out) std::snprintf(out, out_size, "%s", o.c_str());
    if (!message.empty()) std::snprintf(msg, msg_size, "%s", message.c_str());
    finished = true;
    return result;
  }
};

Fake& fake() {
  static Fake f;
  return f;
}

int fake_image(const char* path, char* out, size_t out_size, char* msg, size_t msg_size, LauncherJobProgressFn p,
               void* job) {
  return fake().run(path, out, out_size, msg, msg_size, p, job);
}
int fake_toolchain(int mode, const char* zip, char* msg, size_t msg_size, LauncherJobProgressFn p, void* job) {
  {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().mode = mode;
    fake().zip = zip ? zip : "(null)";
  }
  return fake().run(nullptr, nullptr, 0, msg, msg_size, p, job);
}
int fake_bios(const char* path, char* msg, size_t msg_size, LauncherJobProgressFn p, void* job) {
  return fake().run(path, nullptr, 0, msg, msg_size, p, job);
}

class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    fake().reset();
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    lm_set_executable_dir(dir_.path.c_str());
    cfg_.setup_wizard = 1;
    cfg_.prepare_disc_progress = fake_image;
    image_ = dir_.write("game.sfc", std::string(1024, 'x'));
    prepared_ = dir_.write("prepared.sfc", std::string(2048, 'y'));
    model_ = std::make_unique<LauncherModel>();
  }
  void TearDown() override {
    fake().release();
    if (model_) launcher_model_jobs_shutdown(model_.get());
    lm_set_executable_dir(nullptr);
  }
  LauncherModel& m() { return *model_; }
  void init() { launcher_model_init(model_.get(), nullptr, &cfg_, image_.c_str()); }
  // Polls like the window does until the job (and any chained one) ends.
  void poll_until_idle() {
    for (int i = 0; i < 20000 && m().job_busy; ++i) {
      launcher_model_poll_prepare_disc(&m());
      if (m().job_busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(m().job_busy) << "the job never finished";
  }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  TrovikLauncherCConfig cfg_{};
  std::string image_, prepared_;
  std::unique_ptr<LauncherModel> model_;
};

TEST_F(Jobs, PrepareReportsProgressThenSelectsItsOutput) {
  init();
  fake().hold = true;
  fake().out_path = prepared_;
  launcher_model_start_prepare_disc(&m(), image_.c_str());
  ASSERT_TRUE(m().job_busy);
  EXPECT_STREQ(m().job_status, "Preparing disc image…");
  EXPECT_EQ(m().job_progress, -1.0f);
  fake().wait_entered();

  // A second request while one runs changes nothing, not even the error.
  std::snprintf(m().job_error, sizeof m().job_error, "%s", "earlier");
  launcher_model_start_prepare_disc(&m(), prepared_.c_str());
  launcher_model_start_ensure_toolchain(&m());
  EXPECT_STREQ(m().job_error, "earlier");
  EXPECT_FALSE(launcher_model_can_close(&m()));

  // The main thread keeps changing the model while the worker runs.
  std::snprintf(m().rom_path, sizeof m().rom_path, "%s", "/elsewhere.sfc");
  launcher_model_poll_prepare_disc(&m());
  EXPECT_FLOAT_EQ(m().job_progress, 0.5f);
  EXPECT_STREQ(m().job_status, "Half way");
  fake().release();
  poll_until_idle();

  EXPECT_EQ(fake().path, image_);
  EXPECT_STREQ(m().rom_path, prepared_.c_str());
  EXPECT_STREQ(m().job_status, "Disc ready.");
  EXPECT_STREQ(m().job_error, "");
  EXPECT_TRUE(m().media_prepared);
  EXPECT_EQ(m().job_progress, -1.0f);
  EXPECT_TRUE(launcher_model_can_close(&m()));
  // The sidecar written at the start names the image being prepared.
  EXPECT_EQ(testdir::read_file(dir_ / "rom.cfg").value_or(""), image_ + "\n");
}

TEST_F(Jobs, NegativeProgressKeepsTheBarAndSpinnerWraps) {
  init();
  fake().hold = true;
  fake().out_path = prepared_;
  launcher_model_start_prepare_disc(&m(), image_.c_str());
  fake().wait_entered();
  launcher_model_poll_prepare_disc(&m());
  EXPECT_FLOAT_EQ(m().job_progress, 0.5f);
  // A report without a value (negative) changes the status only.
  prep_progress_cb(fake().job, -1.0f, "Almost there");
  launcher_model_poll_prepare_disc(&m());
  EXPECT_FLOAT_EQ(m().job_progress, 0.5f);
  EXPECT_STREQ(m().job_status, "Almost there");
  prep_progress_cb(fake().job, 0.75f, "");  // no text: the status stays
  prep_progress_cb(nullptr, 0.9f, "no job");
  launcher_model_poll_prepare_disc(&m());
  EXPECT_FLOAT_EQ(m().job_progress, 0.75f);
  EXPECT_STREQ(m().job_status, "Almost there");

  float before = m().job_spinner;
  launcher_model_poll_prepare_disc(&m());
  EXPECT_NEAR(m().job_spinner - before, 0.02f, 1e-6);
  m().job_spinner = 0.995f;
  launcher_model_poll_prepare_disc(&m());
  EXPECT_EQ(m().job_spinner, 0.0f);
  fake().release();
  poll_until_idle();
}

TEST_F(Jobs, FailuresReportTheCallbackMessageOrTheDefault) {
  struct Case {
    const char* name;
    int result;
    const char* out;  // null: no output path
    const char* message;
    const char* error;
  } cases[] = {
      {"callback failed", 0, "x", "", "Disc prepare failed."},
      {"callback message", 0, "x", "No disc in tray.", "No disc in tray."},
      {"success without output", 1, nullptr, "", "Disc prepare failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    fake().reset();
    fake().result = c.result;
    fake().out_path = c.out ? prepared_ : "";
    fake().message = c.message;
    launcher_model_start_prepare_disc(&m(), image_.c_str());
    poll_until_idle();
    EXPECT_STREQ(m().job_error, c.error);
    EXPECT_STREQ(m().job_status, "");
    EXPECT_STREQ(m().rom_path, image_.c_str());
    EXPECT_FALSE(m().media_prepared);
  }
}

TEST_F(Jobs, MissingCallbackFinishesAsFailure) {
  init();
  ASSERT_EQ(launcher_model_begin_rebuild_locked(&m()), 1);
  poll_until_idle();
  EXPECT_STREQ(m().job_error, "No rebuild callback.");
  // The user-facing starters refuse without their callback instead.
  m().job_error[0] = 0;
  launcher_model_start_rebuild(&m());
  launcher_model_request_pgo_optimize(&m());
  EXPECT_FALSE(m().job_busy);
  EXPECT_FALSE(m().pgo_confirm_open);
  EXPECT_STREQ(m().job_error, "");
}

TEST_F(Jobs, PrepareChainsRebuildAndRelaunch) {
  cfg_.rebuild = fake_image;
  cfg_.rebuild_after_prepare = 1;
  cfg_.relaunch_after_build = 1;
  init();
  std::string helper = dir_.write("rebuild.sh", "#!/bin/sh\n");
  fake().out_path = prepared_;
  fake().second_out_path = helper;
  fake().hold_call = 2;  // the rebuild waits until the test has looked
  launcher_model_start_prepare_disc(&m(), image_.c_str());
  // The poll that takes the prepare result starts the rebuild at once.
  for (int i = 0; i < 20000 && !m().media_prepared && std::strcmp(m().rom_path, prepared_.c_str()) != 0; ++i) {
    launcher_model_poll_prepare_disc(&m());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(m().job_busy);
  EXPECT_STREQ(m().job_status, "Sources ready — starting build…");
  EXPECT_STREQ(m().rom_path, prepared_.c_str());
  fake().wait_entered(2);
  fake().release();
  poll_until_idle();
  EXPECT_EQ(fake().calls, 2);
  EXPECT_EQ(fake().path, prepared_);  // the rebuild got the prepared image
  EXPECT_STREQ(m().prepared_output_path, helper.c_str());
  EXPECT_STREQ(m().job_status, "Build complete — restarting…");
  EXPECT_EQ(m().exit_action, 3);
  EXPECT_TRUE(m().media_prepared);
}

TEST_F(Jobs, ToolchainStep) {
  // Without the step the toolchain counts as present at once.
  init();
  launcher_model_start_ensure_toolchain(&m());
  EXPECT_FALSE(m().job_busy);
  EXPECT_TRUE(m().toolchain_present);
  EXPECT_EQ(m().toolchain_step_done, 1);

  cfg_.toolchain_step_offered = 1;
  init();
  EXPECT_EQ(m().toolchain_step_done, 0);
  launcher_model_start_ensure_toolchain(&m());
  EXPECT_STREQ(m().job_error, "Toolchain install is not available in this build.");
  cfg_.toolchain_ensure = fake_toolchain;
  init();
  EXPECT_FALSE(launcher_model_can_advance_toolchain(&m()));
  launcher_model_start_ensure_toolchain(&m());
  EXPECT_STREQ(m().job_error, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");

  struct Case {
    bool auto_download, update;
    const char* zip;
    int mode;
    const char* title;
    const char* status;
  } cases[] = {
      {true, false, "", 1, "Installing build tools…", "Downloading portable cmake/clang…"},
      {true, true, "", 2, "Updating build tools…", "Downloading toolchain update…"},
      {false, false, "/tools/cmake-clang-v1.zip", 0, "Installing build tools…", "Installing toolchain from zip…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    init();
    fake().reset();
    fake().hold = true;
    m().toolchain_auto_download = c.auto_download;
    m().toolchain_present = c.update;
    m().toolchain_update_available = c.update;
    std::snprintf(m().toolchain_zip_path, sizeof m().toolchain_zip_path, "%s", c.zip);
    EXPECT_TRUE(launcher_model_can_advance_toolchain(&m()));
    launcher_model_start_ensure_toolchain(&m());
    ASSERT_TRUE(m().job_busy);
    EXPECT_FALSE(launcher_model_can_advance_toolchain(&m()));
    EXPECT_STREQ(m().job_title, c.title);
    EXPECT_STREQ(m().job_status, c.status);
    fake().release();
    poll_until_idle();
    EXPECT_EQ(fake().mode, c.mode);
    EXPECT_EQ(fake().zip, c.zip[0] ? c.zip : "(null)");
    EXPECT_TRUE(m().toolchain_present);
    EXPECT_FALSE(m().toolchain_update_available);
    EXPECT_EQ(m().toolchain_step_done, 1);
    EXPECT_STREQ(m().job_title, "");
    EXPECT_STREQ(m().job_status, "Build tools ready — continue with BIOS and disc.");
  }

  // An offered update may be skipped; a present toolchain is used as is.
  init();
  m().toolchain_present = 1;
  m().toolchain_update_available = 1;
  launcher_model_skip_toolchain_update(&m());
  EXPECT_TRUE(m().toolchain_update_skipped);
  EXPECT_STREQ(m().job_status, "Keeping current toolchain — continue with BIOS and disc.");
  launcher_model_start_ensure_toolchain(&m());
  EXPECT_FALSE(m().job_busy);
  EXPECT_STREQ(m().job_status, "Using existing portable toolchain.");
}

TEST_F(Jobs, ConfirmationsAndBiosPrepare) {
  cfg_.pgo_optimize = fake_image;
  cfg_.fmv_timing_optimize = fake_image;
  cfg_.bios_prepare = fake_bios;
  cfg_.bios_offered = 1;
  init();
  launcher_model_request_pgo_optimize(&m());
  EXPECT_TRUE(m().pgo_confirm_open);
  launcher_model_pgo_confirm_cancel(&m());
  EXPECT_FALSE(m().pgo_confirm_open);
  launcher_model_request_fmv_timing_optimize(&m());
  EXPECT_TRUE(m().fmv_timing_confirm_open);
  fake().out_path = prepared_;
  fake().result = 0;
  launcher_model_fmv_timing_confirm_accept(&m());
  EXPECT_FALSE(m().fmv_timing_confirm_open);
  EXPECT_STREQ(m().job_title, "Apply FMV Timing Opt");
  poll_until_idle();
  EXPECT_STREQ(m().job_error, "FMV timing apply failed.");

  fake().result = 1;
  launcher_model_pgo_confirm_accept(&m());
  EXPECT_STREQ(m().job_title, "Optimize FMV Playback");
  poll_until_idle();
  EXPECT_STREQ(m().job_status, "FMV optimize complete.");
  EXPECT_EQ(m().exit_action, 0);

  // BIOS prepare needs a BIOS path; success re-verifies and reports.
  launcher_model_begin_bios_prepare(&m());
  EXPECT_FALSE(m().job_busy);
  std::string bios = dir_.write("scph.bin", std::string(512, 'b'));
  std::snprintf(m().settings.bios_path, sizeof m().settings.bios_path, "%s", bios.c_str());
  launcher_model_begin_bios_prepare(&m());
  EXPECT_STREQ(m().job_title, "Prepare this BIOS");
  EXPECT_STREQ(m().job_status, "Compiling your BIOS for this build…");
  poll_until_idle();
  EXPECT_EQ(fake().path, bios);
  EXPECT_STREQ(m().job_status, "BIOS ready.");
  EXPECT_STREQ(m().job_title, "");
  EXPECT_TRUE(m().bios_usable);
}

// The job is let go only from inside the close (its stop request, which the
// close makes just before it waits), so the close always has a running
// worker to wait for, and returns only once that worker answered.
TEST_F(Jobs, ClosingWhileAJobRunsWaitsForTheWorker) {
  cfg_.job_cancel = [] { fake().release(); };
  init();
  fake().hold = true;
  fake().out_path = prepared_;
  launcher_model_start_prepare_disc(&m(), image_.c_str());
  fake().wait_entered();
  EXPECT_FALSE(launcher_model_can_close(&m()));
  TrovikLauncherCSettings out{};
  launcher_model_commit(&m(), &out);  // joins the worker before returning
  {
    std::lock_guard<std::mutex> g(fake().lock);
    EXPECT_TRUE(fake().finished) << "the close returned before its worker";
  }
  EXPECT_FALSE(m().job_busy);
  EXPECT_TRUE(launcher_model_can_close(&m()));
  // The model may go now; the finished job's result is dropped with it.
  model_.reset(new LauncherModel());
  init();
  launcher_model_poll_prepare_disc(&m());
  EXPECT_STREQ(m().rom_path, image_.c_str());

  // A new model runs its own job normally.
  fake().reset();
  fake().out_path = prepared_;
  launcher_model_start_prepare_disc(&m(), image_.c_str());
  poll_until_idle();
  EXPECT_STREQ(m().job_status, "Disc ready.");
}

}  // namespace
