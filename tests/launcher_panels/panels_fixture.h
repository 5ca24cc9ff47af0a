// A headless Dear ImGui context (no renderer, no settings file) and a
// launcher model built from a test descriptor, inside a scratch folder that
// is also the working folder while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/jobs/launcher_model_init.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_config.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/system_profile.h"
#include "tests/common/imgui_headless.h"
#include "tests/common/test_dir.h"

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    ctx_ = testdir::imgui_context(1100, 880);
    launcher_theme_by_name(&theme_, nullptr);
    cfg_.title = "Kavoset";
    cfg_.console_label = kSnesConsoleLabel;
    settings_ = std::make_unique<TrovikLauncherCSettings>();
    settings_->window_scale = 3;
    settings_->volume = 80;
    settings_->audio_freq = 32000;
    settings_->vsync = 1;
  }
  void TearDown() override {
    ImGui::DestroyContext(ctx_);
    g_settings_two_col = true;
  }

  // Builds the model from cfg_ and settings_ (call after changing them).
  LauncherModel& model() {
    m_ = std::make_unique<LauncherModel>();
    launcher_model_init(m_.get(), settings_.get(), &cfg_, nullptr);
    return *m_;
  }

  // One frame drawing into a window of the given width; answers the text the
  // frame logged.
  template <typename F>
  std::string frame(F&& draw, float width = 700) {
    return testdir::imgui_frame(draw, width, 880);
  }

  // Hovers a grid over the window and clicks each item found until done()
  // holds; answers whether it did.
  template <typename F, typename P>
  bool click_until(F&& draw, P&& done, float width = 700, float height = 600) {
    ImGuiIO& io = ImGui::GetIO();
    ImGuiID tried = 0;
    for (float y = 6; y < height; y += 8)
      for (float x = 6; x < width; x += 10) {
        io.AddMousePosEvent(x, y);
        frame(draw, width);
        frame(draw, width);
        ImGuiID hovered = ImGui::GetHoveredID();
        if (!hovered || hovered == tried) continue;
        tried = hovered;
        io.AddMouseButtonEvent(0, true);
        frame(draw, width);
        io.AddMouseButtonEvent(0, false);
        frame(draw, width);
        if (done()) {
          io.AddMousePosEvent(-1, -1);
          frame(draw, width);
          return true;
        }
      }
    return false;
  }

  // Whether the texts appear in this order.
  static ::testing::AssertionResult in_order(const std::string& text, std::initializer_list<const char*> parts) {
    size_t at = 0;
    for (const char* p : parts) {
      size_t f = text.find(p, at);
      if (f == std::string::npos) return ::testing::AssertionFailure() << "missing or out of order: " << p << "\n" << text;
      at = f + std::strlen(p);
    }
    return ::testing::AssertionSuccess();
  }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_;
  TrovikLauncherCConfig cfg_{};
  std::unique_ptr<TrovikLauncherCSettings> settings_;
  std::unique_ptr<LauncherModel> m_;
};
