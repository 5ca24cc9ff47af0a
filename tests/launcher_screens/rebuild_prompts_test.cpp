// The whole launcher frame drawn headless for consoles that need a BIOS or
// a rebuild: the four confirmations with their buttons and the jobs they
// start, PLAY meeting a BIOS that is not built in, and why PLAY is disabled.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/jobs/launcher_jobs.h"
#include "launcher/jobs/launcher_media.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/system_profile.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/widgets/launcher_widgets.h"
#include "tests/common/imgui_headless.h"
#include "tests/common/test_dir.h"

namespace {

// The descriptor's hooks; each notes what it was given. The jobs run on the
// worker thread, which the test joins (poll) before reading these.
struct Hooks {
  std::string generated, pgo, timing, bios_prepared;
  bool replacement_usable = true;
};
Hooks g_hooks;

// Files named "retail*" must be built into the program; the empty path is
// the replacement BIOS.
int verify_bios(const char* path, BiosInfo* info) {
  if (!path[0]) {
    info->usable = g_hooks.replacement_usable;
    return 1;
  }
  bool retail = std::strstr(path, "retail") != nullptr;
  info->usable = !retail;
  info->needs_prepare = retail;
  return 1;
}

int note_job(std::string* into, const char* path, char* out, size_t out_size) {
  *into = path;
  std::snprintf(out, out_size, "%s", path);
  return 1;
}
int generate(const char* p, char* out, size_t n, char*, size_t, LauncherJobProgressFn, void*) {
  return note_job(&g_hooks.generated, p, out, n);
}
int rebuild(const char*, char* out, size_t n, char*, size_t, LauncherJobProgressFn, void*) {
  if (out && n) out[0] = 0;
  return 1;
}
int pgo(const char* p, char* out, size_t n, char*, size_t, LauncherJobProgressFn, void*) {
  return note_job(&g_hooks.pgo, p, out, n);
}
int timing(const char* p, char* out, size_t n, char*, size_t, LauncherJobProgressFn, void*) {
  return note_job(&g_hooks.timing, p, out, n);
}
int prepare_bios(const char* p, char*, size_t, LauncherJobProgressFn, void*) {
  g_hooks.bios_prepared = p;
  return 1;
}

class RebuildPrompts : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hooks = Hooks{};
    lm_set_executable_dir(dir_.path.c_str());
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);  // headless: no dialogs
    ctx_ = testdir::imgui_context(1100, 880);
    launcher_theme_by_name(&theme_, nullptr);
    g_th = &theme_;
    image_ = dir_.write("game.gba", std::string(4096, 'g'));
    retail_ = dir_.write("retail.bin", std::string(512, 'b'));
    base();
  }
  // A console whose BIOS the descriptor checks.
  void base() {
    cfg_ = TrovikLauncherCConfig{};
    cfg_.title = "Kavoset";
    cfg_.console_label = "GAME BOY ADVANCE";
    cfg_.bios_offered = 1;
    cfg_.bios_verify = verify_bios;
  }
  void TearDown() override {
    if (m_) launcher_model_jobs_shutdown(m_.get());
    ImGui::DestroyContext(ctx_);
    g_th = nullptr;
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    lm_set_executable_dir(nullptr);
  }

  LauncherModel& start(const char* image) {
    if (m_) launcher_model_jobs_shutdown(m_.get());
    m_ = std::make_unique<LauncherModel>();
    launcher_model_init(m_.get(), nullptr, &cfg_, image);
    return *m_;
  }
  // The source tree's setup with its generate and rebuild hooks.
  void with_source_tree() {
    cfg_.setup_wizard = 1;
    cfg_.prepare_disc_progress = generate;
    cfg_.rebuild = rebuild;
  }
  // One whole launcher frame, in no window of the test's own so that
  // nothing covers the launcher's; the text it drew.
  std::string frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::LogToBuffer();
    draw_ui(m_.get(), theme_, 1100);
    std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::Render();
    return text;
  }
  void press(const char* window, std::initializer_list<testdir::IdStep> path) {
    frame();  // the window exists
    testdir::press_item([&] { return frame(); }, testdir::item_id(window, path));
  }
  // The text while the item is under the mouse. PLAY is large: a coarse
  // grid over the whole window finds it.
  std::string hover(const char* window, std::initializer_list<testdir::IdStep> path, bool* disabled = nullptr,
                    float step = 12) {
    frame();
    return testdir::hover_item([&] { return frame(); }, window, testdir::item_id(window, path), disabled, step,
                               step / 2);
  }
  // A popup shows its contents from its second frame.
  std::string shown() {
    frame();
    return frame();
  }
  void finish_job() {
    for (int i = 0; i < 2000 && m_->job_busy; ++i) {
      launcher_model_poll_prepare_disc(m_.get());
      SDL_Delay(1);
    }
    ASSERT_FALSE(m_->job_busy);
  }
  static bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

  testdir::TempDir dir_;
  testdir::ScopedCwd cwd_{dir_.path};
  testdir::ScopedEnv home_{"HOME", dir_.path.c_str()};
  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_;
  TrovikLauncherCConfig cfg_{};
  std::unique_ptr<LauncherModel> m_;
  std::string image_, retail_;
};

constexpr const char* kGenerate = "Generate & rebuild\xE2\x80\xA6";

TEST_F(RebuildPrompts, SwitchBiosSaysWhyGenerateCannotStart) {
  struct Case {
    bool image, generate_hook, rebuild_hook;
    const char* why;
  } cases[] = {{false, true, true, "Select a disc image first"},
               {true, true, false, "Generate is unavailable."},
               {true, false, false, "Generate is unavailable: no project or SDK was found."}};
  for (const Case& c : cases) {
    base();
    cfg_.setup_wizard = 1;
    if (c.generate_hook) cfg_.prepare_disc_progress = generate;
    if (c.rebuild_hook) cfg_.rebuild = rebuild;
    LauncherModel& m = start(c.image ? image_.c_str() : nullptr);
    m.setup_open = 0;  // the first-run window, which wants an image, was closed
    launcher_model_request_bios_path(&m, retail_.c_str());
    ASSERT_TRUE(m.bios_confirm_open);
    std::string text = shown();
    EXPECT_TRUE(has(text, "This retail BIOS is not compiled into the current build yet.")) << text;
    EXPECT_TRUE(has(text, "Selected:"));
    EXPECT_TRUE(has(text, retail_.c_str()));
    for (const char* b : {kGenerate, "Use OpenBIOS", "Cancel"}) EXPECT_TRUE(has(text, b)) << b;
    bool disabled = false;
    std::string tip = hover("Switch BIOS?", {kGenerate}, &disabled);
    EXPECT_TRUE(has(tip, c.why)) << c.why << "\n" << tip;
    EXPECT_TRUE(disabled);
    press("Switch BIOS?", {"Cancel"});
    EXPECT_FALSE(m.bios_confirm_open);
    EXPECT_FALSE(has(frame(), "Selected:"));  // the popup closed with its flag
  }
}

TEST_F(RebuildPrompts, SwitchBiosGeneratesOrTakesTheReplacement) {
  with_source_tree();
  LauncherModel& m = start(image_.c_str());
  launcher_model_request_bios_path(&m, retail_.c_str());
  press("Switch BIOS?", {"Use OpenBIOS"});
  EXPECT_FALSE(m.bios_confirm_open);
  EXPECT_STREQ(m.settings.bios_path, "");
  EXPECT_STREQ(m.bios_pending_path, "");

  // Accepting keeps the retail BIOS and regenerates the game with it.
  launcher_model_request_bios_path(&m, retail_.c_str());
  press("Switch BIOS?", {kGenerate});
  EXPECT_FALSE(m.bios_confirm_open);
  finish_job();
  EXPECT_EQ(g_hooks.generated, image_);
  EXPECT_STREQ(m.settings.bios_path, retail_.c_str());
}

TEST_F(RebuildPrompts, SwitchBiosWithAPrepareActionPreparesTheBios) {
  cfg_.setup_wizard = 1;
  cfg_.bios_prepare = prepare_bios;
  cfg_.bios_prepare_button = "Compile BIOS";
  LauncherModel& m = start(image_.c_str());
  launcher_model_request_bios_path(&m, retail_.c_str());
  std::string text = shown();
  EXPECT_TRUE(has(text, "This BIOS is not part of the build yet.")) << text;
  EXPECT_FALSE(has(text, kGenerate));
  press("Switch BIOS?", {"Compile BIOS"});
  EXPECT_FALSE(m.bios_confirm_open);
  finish_job();
  EXPECT_EQ(g_hooks.bios_prepared, retail_);
}

TEST_F(RebuildPrompts, PlayWithABiosNotBuiltInAsksFirst) {
  with_source_tree();
  LauncherModel& m = start(image_.c_str());
  launcher_model_set_bios_path(&m, retail_.c_str());
  ASSERT_TRUE(launcher_model_bios_blocks_play(&m));
  frame();
  press("##launcher", {"##play"});  // enabled although the model cannot launch
  EXPECT_EQ(m.exit_action, 0);
  ASSERT_TRUE(m.bios_play_prompt_open);
  std::string text = shown();
  EXPECT_TRUE(has(text, "The selected retail BIOS is not compiled into this build.")) << text;
  EXPECT_TRUE(has(text, "Current selection:"));
  EXPECT_TRUE(has(text, retail_.c_str()));
  press("BIOS not ready to Play", {"Cancel"});
  EXPECT_FALSE(m.bios_play_prompt_open);
  EXPECT_STREQ(m.settings.bios_path, retail_.c_str());

  press("##launcher", {"##play"});
  press("BIOS not ready to Play", {kGenerate});
  EXPECT_FALSE(m.bios_play_prompt_open);
  finish_job();
  EXPECT_EQ(g_hooks.generated, image_);

  press("##launcher", {"##play"});
  press("BIOS not ready to Play", {"Use OpenBIOS"});
  EXPECT_FALSE(m.bios_play_prompt_open);
  EXPECT_STREQ(m.settings.bios_path, "");
  press("##launcher", {"##play"});
  EXPECT_EQ(m.exit_action, 1);  // the replacement BIOS plays at once
}

TEST_F(RebuildPrompts, FmvRebuildsStartTheirJobs) {
  cfg_.setup_wizard = 1;
  cfg_.pgo_optimize = pgo;
  cfg_.fmv_timing_optimize = timing;
  struct Case {
    void (*request)(LauncherModel*);
    const char* title;
    const char* body;
    const char* warning;
    const char* accept;
    std::string* ran;
  } cases[] = {{launcher_model_request_pgo_optimize, "Optimize FMV Playback?", "PGO training mode",
                "Expect several minutes.", "Start training", &g_hooks.pgo},
               {launcher_model_request_fmv_timing_optimize, "Apply FMV Timing Opt?", "load_charge_batch for VLC",
                "Expect a few minutes for generate + rebuild.", "Generate & rebuild", &g_hooks.timing}};
  LauncherModel& m = start(image_.c_str());
  for (const Case& c : cases) {
    c.request(&m);
    std::string text = shown();
    for (const char* part : {c.body, c.warning, c.accept, "Cancel"}) EXPECT_TRUE(has(text, part)) << part;
    press(c.title, {"Cancel"});
    EXPECT_FALSE(has(frame(), c.body));
    EXPECT_TRUE(c.ran->empty());
    c.request(&m);
    press(c.title, {c.accept});
    EXPECT_FALSE(has(frame(), c.body));
    finish_job();
    EXPECT_EQ(*c.ran, image_) << c.title;
  }
}

TEST_F(RebuildPrompts, PlayTooltipNamesTheFirstThingMissing) {
  struct Case {
    const char* label;
    const char* noun;
    int bios;  // 0 none, 1 named and missing, 2 unnamed and unusable
    bool image, busy, digest;
    const char* tip;
  } cases[] = {
      {"GAME BOY ADVANCE", "cartridge", 1, true, false, false, "Select the gba_bios.bin first"},
      {"GAME BOY ADVANCE", "cartridge", 2, true, false, false,
       "Select a valid BIOS first (or Use OpenBIOS when this build allows it)."},
      {"GAME BOY ADVANCE", "cartridge", 0, false, false, false, "Select a valid cartridge first"},
      {"PLAYSTATION", "disc", 0, true, false, false, "Select a verified disc first"},
      {"GAME BOY ADVANCE", "cartridge", 0, true, true, false, "Wait for the current setup job to finish"},
      // This title: no BIOS, and an image that is not the expected one.
      {kSnesConsoleLabel, nullptr, 0, true, false, true, "Select a valid ROM first"},
  };
  for (const Case& c : cases) {
    base();
    cfg_.console_label = c.label;
    cfg_.media_noun = c.noun;
    cfg_.bios_offered = c.bios != 0;
    cfg_.bios_required_name = c.bios == 1 ? "gba_bios.bin" : nullptr;
    cfg_.crc32_expected = c.digest;
    g_hooks.replacement_usable = false;
    LauncherModel& m = start(c.image ? image_.c_str() : nullptr);
    m.job_busy = c.busy;
    std::string tip = hover("##launcher", {"##play"}, nullptr, 40);
    EXPECT_TRUE(has(tip, c.tip)) << c.tip << "\n" << tip;
    EXPECT_FALSE(has(tip, "BIOS") && !c.bios) << tip;
    m.job_busy = 0;
  }
}

}  // namespace
