// Every view of every console profile the launcher carries, drawn in a real
// window under Xvfb through Dear ImGui's SDL3 and OpenGL backends with the
// launcher's fonts and theme, as the run loop draws them. Dear ImGui's
// recoverable errors fail the test (the player would see its error box), and
// each profile's dashboard and settings show the panels its offers call for.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/system_profile.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_debug.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/widgets/launcher_widgets.h"
#include "tests/common/gl_driver_keep.h"
#include "tests/common/imgui_headless.h"
#include "tests/common/launcher_window_env.h"
#include "tests/common/test_dir.h"

namespace {

int no_job(const char*, char*, size_t, char*, size_t, LauncherJobProgressFn, void*) { return 0; }

struct Profile {
  const char* what;
  const char* label;
  int players;
  void (*offers)(TrovikLauncherCConfig& c);
  void (*after_init)(LauncherModel& m);
  std::set<std::string> dashboard, settings;
};

// The panel ids of the registry by the child region each panel draws.
struct PanelChild {
  const char* id;
  const char* child;  // its region's name; a trailing digit may follow (a card per port)
};
const PanelChild kPanelChildren[] = {
    {"game", "game"},   {"controller", "pc"}, {"save", "save"},       {"save", "mcc"},       {"tpak", "pk"},
    {"identity", "identity"}, {"video", "disp"},  {"audio", "audio"}, {"input", "input"}, {"system", "system"},
    {"solar", "solar"}, {"hotkeys", "hotkeys"}};

// A child window's own name: the part after the last '/', without the
// "_XXXXXXXX" its id adds.
std::string leaf_name(const char* name) {
  std::string s(name);
  size_t slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  size_t us = s.rfind('_');
  if (us != std::string::npos && s.size() - us == 9) s = s.substr(0, us);
  return s;
}

class ProfileViews : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    lm_set_executable_dir(dir_.path.c_str());
    for (const auto& [name, value] : kLauncherWindowEnv) envs_.push_back(std::make_unique<testdir::ScopedEnv>(name, value));
    test_keep_gl_driver_loaded_hidden();
    ASSERT_TRUE(launcher_platform_open(&p_, "Kavoset profile views", 1100, 880)) << SDL_GetError();
    SDL_GL_SetSwapInterval(0);
    ctx_ = ImGui::CreateContext();
    ctx_->ErrorCallback = testdir::imgui_error_fails;
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL3_InitForOpenGL(p_.window, p_.gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");
    launcher_theme_by_name(&theme_, nullptr);
    launcher_apply_fonts(theme_, p_.display_scale);
    g_th = &theme_;
    shots_ = std::getenv("KAVOSET_KEEP_SHOTS") ? std::getenv("KAVOSET_KEEP_SHOTS") : "";
  }
  void TearDown() override {
    if (ctx_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL3_Shutdown();
      ImGui::DestroyContext(ctx_);
    }
    g_th = nullptr;
    if (p_.window) launcher_platform_close(&p_);
    lm_set_executable_dir(nullptr);
    while (!envs_.empty()) envs_.pop_back();
  }

  // One frame of the launcher as the run loop draws it; with `shot` the
  // picture also goes there.
  void frame(LauncherModel* m, const std::string& shot = "") {
    SDL_Event e;
    while (SDL_PollEvent(&e)) ImGui_ImplSDL3_ProcessEvent(&e);
    launcher_platform_refresh_metrics(&p_);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    draw_ui(m, theme_, p_.logical_w);
    ImGui::Render();
    glViewport(0, 0, p_.pixel_w, p_.pixel_h);
    const float* bg = theme_.colours[kThBackground];
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (!shot.empty()) launcher_capture_png(shot.c_str(), p_.pixel_w, p_.pixel_h);
    launcher_platform_present(&p_);
  }

  // The registry's panels drawn in the last frame.
  static std::set<std::string> panels_drawn() {
    std::set<std::string> ids;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (ImGuiWindow* w : g.Windows) {
      if (!(w->Flags & ImGuiWindowFlags_ChildWindow) || w->LastFrameActive != g.FrameCount) continue;
      const std::string leaf = leaf_name(w->Name);
      for (const PanelChild& pc : kPanelChildren) {
        const std::string c = pc.child;
        if (leaf == c || (leaf.size() == c.size() + 1 && leaf.compare(0, c.size(), c) == 0 && std::isdigit(leaf.back())))
          ids.insert(pc.id);
      }
    }
    return ids;
  }

  static std::string join(const std::set<std::string>& s) {
    std::string out;
    for (const std::string& x : s) out += x + " ";
    return out;
  }

  // The settings view's top row: nothing of either panel is cut, and side by
  // side the two stand level.
  static void expect_settings_rows_whole() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow *left = nullptr, *right = nullptr;
    for (ImGuiWindow* w : g.Windows) {
      if (w->LastFrameActive != g.FrameCount || !(w->Flags & ImGuiWindowFlags_ChildWindow)) continue;
      const std::string leaf = leaf_name(w->Name);
      if (leaf == "set_l") left = w;
      if (leaf == "set_r") right = w;
      if (leaf == "set_l" || leaf == "set_r" || leaf == "disp" || leaf == "audio") {
        const float content = w->ContentSize.y + w->WindowPadding.y * 2;
        EXPECT_LE(content, w->Size.y + 0.5f) << leaf << " is cut";
        EXPECT_EQ(w->ScrollMax.y, 0.0f) << leaf << " scrolls";
      }
    }
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    if (g_settings_two_col) {
      EXPECT_EQ(left->Pos.y, right->Pos.y);
      EXPECT_EQ(left->Size.y, right->Size.y) << "the columns stand level";
    }
  }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  std::vector<std::unique_ptr<testdir::ScopedEnv>> envs_;
  LauncherPlatform p_{};
  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_;
  std::string shots_;
};

TEST_F(ProfileViews, EveryViewOfEveryProfileDraws) {
  auto none = [](TrovikLauncherCConfig&) {};
  auto nothing = [](LauncherModel&) {};
  // This title's own offers (the host's launcher bridge).
  auto title = [](TrovikLauncherCConfig& c) {
    static const char* const kRenderers[] = {"OpenGL", "SDL"};
    static const char* const kIds[] = {"opengl", "sdl"};
    c.integer_scale_offered = c.frame_blend_offered = c.vsync_offered = c.run_ahead_offered = 1;
    c.renderer_offered = c.deadzone_offered = 1;
    c.renderer_labels = kRenderers;
    c.renderer_ids = kIds;
    c.renderer_count = 2;
  };
  const Profile profiles[] = {
      {"this title (SNES)", kSnesConsoleLabel, 2, title, nothing, {"game", "controller"},
       {"video", "audio", "hotkeys"}},
      {"SNES, nothing offered", kSnesConsoleLabel, 2, none, nothing, {"game", "controller"},
       {"video", "audio", "hotkeys"}},
      {"PlayStation, two players", "PLAYSTATION", 2, none, nothing, {"game", "controller", "save"},
       {"video", "audio", "hotkeys"}},
      {"PlayStation, multitap, BIOS, FMV training", "PLAYSTATION", 8,
       [](TrovikLauncherCConfig& c) {
         c.bios_offered = 1;
         c.fmv_timing_optimize = no_job;
         c.pgo_optimize = no_job;
         c.renderer_offered = 1;
       },
       nothing, {"game", "controller", "save"}, {"video", "audio", "input", "system", "hotkeys"}},
      {"NES", "NINTENDO ENTERTAINMENT SYSTEM", 2, none, nothing, {"game", "controller"}, {"video", "audio"}},
      {"NES, BIOS, second renderer, stylus", "NINTENDO ENTERTAINMENT SYSTEM", 4,
       [](TrovikLauncherCConfig& c) {
         c.bios_offered = 1;
         c.renderer_offered = 1;
         c.virtual_stylus_offered = 1;
       },
       nothing, {"game", "controller"}, {"video", "audio", "system"}},
      {"N64", "NINTENDO 64", 4, [](TrovikLauncherCConfig& c) { c.pak_port_limit = 4; }, nothing,
       {"game", "controller"}, {"video", "audio"}},
      {"N64, Transfer Pak", "NINTENDO 64", 4,
       [](TrovikLauncherCConfig& c) {
         c.pak_port_limit = 4;
         c.tpak_offered = 1;
       },
       [](LauncherModel& m) { launcher_model_toggle_tpak(&m, 1); }, {"game", "controller", "tpak"},
       {"video", "audio"}},
      {"DS", "NINTENDO DS", 1, none, nothing, {"game", "controller"}, {"video", "audio"}},
      {"DS, online name, stylus", "NINTENDO DS", 1,
       [](TrovikLauncherCConfig& c) {
         c.identity_offered = 1;
         c.virtual_stylus_offered = 1;
       },
       nothing, {"game", "controller", "identity"}, {"video", "audio", "input"}},
      {"Game Boy Advance", "GAME BOY ADVANCE", 1, none, nothing, {"game", "controller"}, {"video", "audio", "hotkeys"}},
      {"Game Boy Advance, BIOS, solar", "GAME BOY ADVANCE", 1,
       [](TrovikLauncherCConfig& c) {
         c.bios_offered = 1;
         c.solar_offered = 1;
       },
       nothing, {"game", "controller"}, {"video", "audio", "system", "solar", "hotkeys"}},
      {"Game Boy", "GAME BOY", 1, none, nothing, {"game", "controller"}, {"video", "audio"}},
      {"Game Boy Color", "GAME BOY COLOR", 1, none, nothing, {"game", "controller"}, {"video", "audio"}},
      {"Genesis", "SEGA GENESIS", 4, [](TrovikLauncherCConfig& c) { c.pad_modes_offered = 1; }, nothing,
       {"game", "controller"}, {"video", "audio"}},
      {"Master System", "MASTER SYSTEM", 2, none, nothing, {"game", "controller"}, {"video", "audio", "hotkeys"}},
      {"Virtual Boy", "VIRTUAL BOY", 2, none, nothing, {"game", "controller"}, {"video", "audio", "hotkeys"}},
  };
  const std::set<std::string> dashboard_ids = {"game", "controller", "save", "tpak", "identity"};
  const std::set<std::string> settings_ids = {"video", "audio", "input", "system", "solar", "hotkeys"};
  int shot = 0;
  for (const Profile& pr : profiles) {
    SCOPED_TRACE(pr.what);
    TrovikLauncherCConfig cfg{};
    cfg.title = "Kavoset";
    cfg.subtitle = "(USA)";
    cfg.console_label = pr.label;
    cfg.max_players = pr.players;
    cfg.keys_stand_in_for_pad1 = 1;
    pr.offers(cfg);
    TrovikLauncherCSettings settings{};
    settings.window_scale = 2;
    settings.volume = 80;
    settings.audio_freq = 32000;
    settings.vsync = 1;
    settings.source[0] = 1;
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), &settings, &cfg, nullptr);
    pr.after_init(*m);
    ASSERT_NE(m->profile, nullptr);
    for (int view = 0; view <= 11; ++view) {
      SCOPED_TRACE("view " + std::to_string(view));
      m->view = view;
      for (int f = 0; f < 4; ++f) frame(m.get());
      std::string path;
      if (!shots_.empty() && (view == 0 || view == 1)) {
        std::filesystem::create_directories(shots_);
        path = shots_ + "/profile_" + std::to_string(shot++) + "_" + m->profile->id + "_view" + std::to_string(view) +
               ".png";
      }
      frame(m.get(), path);
      std::set<std::string> drawn = panels_drawn();
      if (view == 0) {
        std::set<std::string> got;
        for (const std::string& id : drawn)
          if (dashboard_ids.count(id)) got.insert(id);
        EXPECT_EQ(join(got), join(pr.dashboard));
      } else if (view == 1) {
        std::set<std::string> got;
        for (const std::string& id : drawn)
          if (settings_ids.count(id)) got.insert(id);
        EXPECT_EQ(join(got), join(pr.settings));
        expect_settings_rows_whole();
      }
    }
    m->view = 0;
  }
}

}  // namespace
