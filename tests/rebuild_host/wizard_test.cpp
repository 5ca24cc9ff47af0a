// The first-run setup wizard in real launcher runs under Xvfb, driven by the
// launcher script: the toolchain step, the media step, the confirmation of
// the source tree before the first generate, and generate -> rebuild ->
// relaunch. Each run notes where the wizard drew its buttons, and the next
// run clicks there (the layout is the same for the same state).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_ng_capi.h"
#include "launcher/ui/launcher_setup_wizard.h"
#include "launcher/model/system_profile.h"
#include "tests/common/gl_driver_keep.h"
#include "tests/common/launcher_window_env.h"
#include "tests/common/test_dir.h"

namespace {

struct Fakes {
  int present = 0;
  int ensure_calls = 0, ensure_mode = -1;
  int generate_calls = 0, rebuild_calls = 0, cancel_calls = 0;
  std::string generated_from;
};
Fakes g_fake;

int fake_present() { return g_fake.present; }
int fake_update(char* cur, size_t cs, char* latest, size_t ls) {
  std::snprintf(cur, cs, "%s", g_fake.present ? "1.4.0" : "");
  std::snprintf(latest, ls, "%s", "1.4.0");
  return 0;
}
int fake_ensure(int mode, const char*, char*, size_t, LauncherJobProgressFn progress, void* job) {
  ++g_fake.ensure_calls;
  g_fake.ensure_mode = mode;
  progress(job, 0.5f, "Unpacking toolchain…");
  g_fake.present = 1;
  return 1;
}
int fake_generate(const char* path, char* out, size_t out_size, char*, size_t, LauncherJobProgressFn progress,
                  void* job) {
  ++g_fake.generate_calls;
  g_fake.generated_from = path ? path : "";
  progress(job, 0.3f, "Generating sources…");
  std::snprintf(out, out_size, "%s", path);
  return 1;
}
int fake_rebuild(const char*, char* out, size_t out_size, char*, size_t, LauncherJobProgressFn, void*) {
  ++g_fake.rebuild_calls;
  std::snprintf(out, out_size, "%s", "/fake/tree/build/kavoset");
  return 1;
}
void fake_cancel() { ++g_fake.cancel_calls; }

class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    g_fake = Fakes{};
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    lm_set_executable_dir(dir_.path.c_str());
    for (const auto& [name, value] : kLauncherWindowEnv) env(name, value);
    test_keep_gl_driver_loaded_hidden();  // the launcher quits SDL, which unloads the driver
    dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
    image_ = dir_.write("game.sfc", std::string(4096, 'k'));
    config_path_ = dir_ / "config.ini";
    cfg_.title = "Kavoset";
    cfg_.console_label = kSnesConsoleLabel;
    cfg_.config_path = config_path_.c_str();
    cfg_.setup_wizard = 1;
    cfg_.toolchain_step_offered = 1;
    cfg_.toolchain_present = fake_present;
    cfg_.toolchain_update_check = fake_update;
    cfg_.toolchain_ensure = fake_ensure;
    cfg_.prepare_disc_progress = fake_generate;
    cfg_.rebuild = fake_rebuild;
    cfg_.job_cancel = fake_cancel;
    cfg_.rebuild_after_prepare = 1;
    cfg_.relaunch_after_build = 1;
    cfg_.setup_force_open = 1;
    cfg_.setup_needs_prepared_media = 1;
    cfg_.setup_step_title = "Generate C sources & rebuild";
    cfg_.setup_button_label = "Generate & rebuild…";
    cfg_.setup_project_root = "/fake/tree";
    settings_ = std::make_unique<TrovikLauncherCSettings>();
  }
  void TearDown() override {
    lm_set_executable_dir(nullptr);
    while (!envs_.empty()) envs_.pop_back();
  }
  void env(const char* name, const char* value) { envs_.push_back(std::make_unique<testdir::ScopedEnv>(name, value)); }

  unsigned run(const std::string& script, const char* image) {
    env("DUD_SCRIPT", script.c_str());
    out_[0] = 0;
    // The test's own X server takes every connection: a window that cannot
    // open is a failure (kLauncherNoWindow), not a busy server.
    testing::internal::CaptureStderr();
    const unsigned r = trovik_launcher_run_window("Kavoset", settings_.get(), &cfg_, ".", image, out_, sizeof out_);
    err_ = testing::internal::GetCapturedStderr();
    // Dear ImGui's recoverable errors are failures: the player would see its error box.
    EXPECT_EQ(err_.find("[imgui-error]"), std::string::npos) << err_;
    return r;
  }
  // Frames a fresh window waits before its first click: on a loaded X server
  // the pointer-enter and focus events of the new window can come in a few
  // frames late and would take the pointer away from a click made earlier.
  const std::string settle = "wait:10;";
  // "click:x,y" at the middle of a button the last run drew.
  std::string click(const char* id) {
    float x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(setup_wizard_button_rect(id, &x, &y, &w, &h)) << id << "\n" << err_;
    return "click:" + std::to_string(static_cast<int>(x + w / 2)) + "," + std::to_string(static_cast<int>(y + h / 2));
  }
  // KAVOSET_KEEP_SHOTS names a folder that keeps the pictures for a look.
  std::string shot(const char* name) {
    std::string path = dir_ / name;
    kept_.push_back(path);
    return ";shot:" + path;
  }
  void keep_shots() {
    const char* keep = std::getenv("KAVOSET_KEEP_SHOTS");
    if (!keep) return;
    std::filesystem::create_directories(keep);
    for (const std::string& p : kept_)
      if (std::filesystem::exists(p))
        std::filesystem::copy_file(p, std::string(keep) + "/" + std::filesystem::path(p).filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
  }
  bool drawn(const char* id) {
    float x, y, w, h;
    return setup_wizard_button_rect(id, &x, &y, &w, &h);
  }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  std::vector<std::unique_ptr<testdir::ScopedEnv>> envs_;
  std::string image_, config_path_, err_;
  std::vector<std::string> kept_;
  TrovikLauncherCConfig cfg_{};
  std::unique_ptr<TrovikLauncherCSettings> settings_;
  char out_[1024];
};

TEST_F(Wizard, ToolchainThenGenerateAfterConfirmingTheTreeThenRelaunch) {
  // No pack: the wizard opens on the toolchain step with download ticked.
  // Unticked, Next stays disabled until a zip is chosen.
  EXPECT_EQ(run("wait:3" + shot("wizard_toolchain.png") + ";quit", image_.c_str()), 1u) << err_;
  ASSERT_TRUE(drawn("Next##tc_next")) << err_;
  EXPECT_FALSE(drawn("Browse zip…##tc"));
  std::string tick = click("download##tc"), next = click("Next##tc_next");
  EXPECT_EQ(run(settle + tick + ";wait:4" + shot("wizard_zip.png") + ";quit", image_.c_str()), 1u) << err_;
  ASSERT_TRUE(drawn("Browse zip…##tc")) << err_;
  std::string next_unticked = click("Next##tc_next");
  EXPECT_EQ(run(settle + tick + ";wait:4;" + next_unticked + ";wait:4;quit", image_.c_str()), 1u) << err_;
  EXPECT_EQ(g_fake.ensure_calls, 0);
  EXPECT_EQ(run(settle + next + ";wait:60;quit", image_.c_str()), 1u) << err_;
  EXPECT_EQ(g_fake.ensure_calls, 1);
  EXPECT_EQ(g_fake.ensure_mode, 1);
  EXPECT_TRUE(drawn("Generate & rebuild…##setup_generate")) << err_;  // on to the media step

  // With the pack present the wizard starts on the media step; the first
  // generate asks about the tree and runs nothing yet.
  EXPECT_EQ(run("wait:3" + shot("wizard_media.png") + ";quit", image_.c_str()), 1u) << err_;
  ASSERT_TRUE(drawn("Generate & rebuild…##setup_generate"));
  EXPECT_FALSE(drawn("Next##tc_next"));
  std::string generate = click("Generate & rebuild…##setup_generate");
  EXPECT_EQ(run(settle + generate + ";wait:4" + shot("wizard_confirm.png") + ";quit", image_.c_str()), 1u) << err_;
  ASSERT_TRUE(drawn("Trust and generate##gen_confirm")) << err_;
  EXPECT_EQ(g_fake.generate_calls, 0);
  std::string cancel = click("Cancel##gen_confirm"), trust = click("Trust and generate##gen_confirm");
  EXPECT_EQ(run(settle + generate + ";wait:4;" + cancel + ";wait:4;quit", image_.c_str()), 1u) << err_;
  EXPECT_EQ(g_fake.generate_calls, 0);

  // Trusting runs generate, the chained rebuild, and ends with a relaunch of
  // the built executable.
  // Generous waits: on a loaded machine the pointer events of the click that
  // opens the confirmation can arrive frames late, and a trust click made
  // before the popup is up would be lost.
  EXPECT_EQ(run("wait:30;" + generate + ";wait:30;" + trust + ";wait:240;quit", image_.c_str()), 3u) << err_;
  EXPECT_EQ(g_fake.generate_calls, 1);
  EXPECT_EQ(g_fake.generated_from, image_);
  EXPECT_EQ(g_fake.rebuild_calls, 1);
  EXPECT_EQ(std::string(out_), image_);
  char exe[512];
  ASSERT_EQ(trovik_launcher_relaunch_exe(exe, sizeof exe), 1);
  EXPECT_STREQ(exe, "/fake/tree/build/kavoset");
  keep_shots();
}

TEST_F(Wizard, ConfirmOnlyWhenTheBuildIsPresent) {
  g_fake.present = 1;
  cfg_.setup_force_open = 0;
  cfg_.setup_needs_prepared_media = 0;
  // No image yet: the wizard asks to confirm one; Confirm stays disabled.
  EXPECT_EQ(run("wait:3;quit", nullptr), 1u) << err_;
  ASSERT_TRUE(drawn("Confirm ROM##setup_finish")) << err_;
  EXPECT_FALSE(drawn("Generate & rebuild…##setup_generate"));
  std::string confirm = click("Confirm ROM##setup_finish");
  EXPECT_EQ(run(settle + confirm + ";wait:3;quit", nullptr), 1u) << err_;
  EXPECT_TRUE(drawn("Confirm ROM##setup_finish"));  // still up
  // With an image the same click finishes setup and the wizard goes away.
  EXPECT_EQ(run(settle + confirm + ";wait:3;quit", image_.c_str()), 1u) << err_;
  EXPECT_FALSE(drawn("Confirm ROM##setup_finish"));
  EXPECT_EQ(g_fake.generate_calls, 0);
}

// The window system's focus moving to another window halfway through a
// scripted click, as a window another program maps under a shared display's
// pointer takes it, costs the click nothing: the script's input is its own.
// The UI takes the pushed press and release in two frames; the focus loss
// comes between them.
struct FocusTaken {
  bool armed = false;
  int taken = 0;
};
FocusTaken g_focus;
bool take_the_focus_before_the_release(void*, SDL_Event* e) {
  if (g_focus.armed && e->type == SDL_EVENT_MOUSE_BUTTON_UP) {
    g_focus.armed = false;
    SDL_Event lost{};
    lost.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    lost.window.windowID = e->button.windowID;
    SDL_PushEvent(&lost);  // queued ahead of the release
    g_focus.taken++;
  }
  return true;
}

TEST_F(Wizard, AScriptedClickHoldsWhenTheFocusMovesAwayHalfwayThroughIt) {
  EXPECT_EQ(run("wait:3;quit", image_.c_str()), 1u) << err_;
  ASSERT_FALSE(drawn("Browse zip…##tc")) << err_;
  std::string tick = click("download##tc");
  g_focus = FocusTaken{true, 0};
  SDL_AddEventWatch(take_the_focus_before_the_release, nullptr);
  EXPECT_EQ(run(settle + tick + ";wait:4;quit", image_.c_str()), 1u) << err_;
  SDL_RemoveEventWatch(take_the_focus_before_the_release, nullptr);
  EXPECT_EQ(g_focus.taken, 1);
  EXPECT_TRUE(drawn("Browse zip…##tc")) << err_;
}

TEST(WizardStatus, LongStatusIsCutOnACharacterBoundaryWithAnEllipsis) {
  // One unit per byte, height = lines of 10 bytes: a two-line area holds 20.
  auto measure = [](const char* s) { return static_cast<float>((std::strlen(s) + 9) / 10); };
  char out[300];
  setup_fit_status("short", 2, out, sizeof out, measure);
  EXPECT_STREQ(out, "short");
  std::string text = "abcdefghij\xC3\xA9klmnopqrstuvwxyz";
  setup_fit_status(text.c_str(), 2, out, sizeof out, measure);
  std::string got = out;
  EXPECT_LE(measure(out), 2);
  EXPECT_EQ(got.substr(got.size() - 3), "\xE2\x80\xA6");
  std::string kept = got.substr(0, got.size() - 3);
  EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
  EXPECT_NE(static_cast<unsigned char>(kept.back()), 0xC3);  // never half of "é"
  EXPECT_EQ(kept.size(), 17u);
}

}  // namespace
