// A headless Dear ImGui context for the online views: no renderer, no
// settings file, one 1100 x 880 window; frames log the text they draw.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_theme.h"
#include "tests/common/imgui_headless.h"

#include <imgui_internal.h>

class ImGuiViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = testdir::imgui_context(1100, 880);
    launcher_theme_by_name(&theme_, nullptr);
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }

  // One frame of a view; returns the text the frame logged.
  template <typename F>
  std::string frame(F&& draw, float dt = 1.0f / 60.0f) {
    return testdir::imgui_frame(draw, 1100, 880, dt);
  }

  // Finds a point over the item whose id the callback computes inside the
  // view's window, by hovering a coarse grid, then clicks it.
  template <typename F, typename Id>
  bool click(F&& draw, Id&& id_of) {
    ImGuiIO& io = ImGui::GetIO();
    for (float y = 10; y < 870; y += 12)
      for (float x = 20; x < 1080; x += 80) {
        io.AddMousePosEvent(x, y);
        ImGuiID want = 0, hovered = 0;
        frame([&] {
          draw();
          want = id_of();
        });
        hovered = ImGui::GetCurrentContext()->HoveredIdPreviousFrame;
        if (hovered == 0) hovered = ImGui::GetHoveredID();
        if (hovered != 0 && hovered == want) {
          click_at(draw, x, y);
          return true;
        }
      }
    return false;
  }

  // A click (or a double click) at one point, then the mouse leaves.
  template <typename F>
  void click_at(F&& draw, float x, float y, bool twice = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(x, y);
    frame([&] { draw(); });
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      io.AddMouseButtonEvent(0, true);
      frame([&] { draw(); });
      io.AddMouseButtonEvent(0, false);
      frame([&] { draw(); });
    }
    io.AddMousePosEvent(-1, -1);
    frame([&] { draw(); });
  }

  // Clicks grid points top to bottom until done() holds.
  template <typename F, typename D>
  bool click_until(F&& draw, D&& done, bool twice = false, float y0 = 10, float y1 = 870) {
    for (float y = y0; y < y1; y += 12)
      for (float x = 20; x < 1080; x += 60) {
        click_at(draw, x, y, twice);
        if (done()) return true;
      }
    return false;
  }

  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_;
};
