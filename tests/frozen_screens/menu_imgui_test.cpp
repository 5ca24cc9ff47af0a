// The in-game menu's Dear ImGui drawing without a window: its layout at two
// display sizes, the mouse over the sections in each layout, and help texts
// that wrap inside their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>
#include <vector>
#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/ui/runtime_ui_imgui.h"
#include "launcher/menu/trovik_runtime_ui.h"
#include "tests/common/imgui_headless.h"

namespace {

TrovikRuntimeUiItem make(const char* key, const char* section) {
  TrovikRuntimeUiItem it{};
  it.key = key;
  it.section = section;
  it.label = key;
  it.kind = TROVIK_UI_ACTION;
  return it;
}

class MenuImgui : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ctx_->ErrorCallback = testdir::imgui_error_fails;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.Fonts->Build();
    items_[0] = make("a", "Display");
    items_[1] = make("b", "Audio");
    items_[2] = make("c", "System");
    TrovikRuntimeUiDesc d{};
    d.title = "Test";
    d.items = items_;
    d.item_count = 3;
    d.system_name = "snes";
    ui_ = trovik_runtime_ui_create(&d);
    ASSERT_NE(ui_, nullptr);
    trovik_runtime_ui_open(ui_);
  }
  void TearDown() override {
    trovik_runtime_ui_destroy(ui_);
    ImGui::DestroyContext(ctx_);
  }
  void frame(float w, float h) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(w, h);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    trovik_runtime_ui_render_imgui(ui_);
    ImGui::Render();
  }
  ImVec2 window_size(const char* name) {
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w ? w->Size : ImVec2(0, 0);
  }
  // Moves the mouse down a column, one frame per step; the sections entered.
  int sweep(float w, float h, float x) {
    int changes = 0, last = ui_->current_section;
    for (float y = 0; y < h; y += 4) {
      ImGui::GetIO().AddMousePosEvent(x, y);
      frame(w, h);
      if (ui_->current_section != last) ++changes;
      last = ui_->current_section;
    }
    return changes;
  }
  ImGuiContext* ctx_ = nullptr;
  TrovikRuntimeUiItem items_[3];
  TrovikRuntimeUi* ui_ = nullptr;
};

TEST_F(MenuImgui, TwoColumnsAt1280HoveringSwitchesSectionsButNotFocus) {
  frame(1280, 720);
  const ImVec2 size = window_size("##trovik-runtime-ui");
  EXPECT_EQ(size.x, 780);
  EXPECT_EQ(size.y, 672);
  // The section list starts one window padding inside the centred window.
  EXPECT_GE(sweep(1280, 720, (1280 - 780) / 2 + 24 + 40), 2);
  EXPECT_EQ(ui_->focus, 0) << "hovering leaves the focus in the sections";
}

TEST_F(MenuImgui, OneColumnAt600AClickOpensTheSection) {
  frame(600, 720);
  EXPECT_EQ(window_size("##trovik-runtime-ui").x, 552);
  const float x = 24 + 24 + 40;
  EXPECT_GE(sweep(600, 720, x), 2);
  EXPECT_EQ(ui_->focus, 0);
  // Back to the first row and click it.
  for (float y = 0; y < 720 && ui_->current_section != 0; y += 4) {
    ImGui::GetIO().AddMousePosEvent(x, 720 - y);
    frame(600, 720);
  }
  ASSERT_EQ(ui_->current_section, 0);
  ImGui::GetIO().AddMouseButtonEvent(0, true);
  frame(600, 720);
  ImGui::GetIO().AddMouseButtonEvent(0, false);
  frame(600, 720);
  EXPECT_EQ(ui_->focus, 1);
  EXPECT_EQ(ui_->current_section, 0);
}

// Where the last frame drew from the font texture (glyphs, and lines drawn
// with it), as (x, y) pairs.
std::multiset<std::pair<float, float>> textured() {
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  std::multiset<std::pair<float, float>> at;
  for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
    for (const ImDrawVert& v : list->VtxBuffer)
      if (v.uv.x != white.x || v.uv.y != white.y) at.insert({v.pos.x, v.pos.y});
  return at;
}

// A setting's help runs to as many lines as it needs: every letter is drawn
// (four vertices each), none past the panel's padding, in either layout.
TEST_F(MenuImgui, HelpTextsWrapInsideTheRow) {
  const char* help =
      "What the setting does, told in a sentence long enough that it cannot fit on one line of the menu's "
      "right column at any of the sizes the menu is drawn in.";
  int letters = 0;
  for (const char* c = help; *c; ++c) letters += *c != ' ';
  for (float w : {1280.0f, 600.0f}) {
    SCOPED_TRACE(w);
    if (w < 1000) ui_->focus = 1;  // one column: the items once the section is open
    items_[0].help = "";
    frame(w, 720);
    frame(w, 720);
    const auto without = textured();
    items_[0].help = help;
    frame(w, 720);
    frame(w, 720);
    std::vector<std::pair<float, float>> added;
    const auto with = textured();
    std::set_difference(with.begin(), with.end(), without.begin(), without.end(), std::back_inserter(added));
    EXPECT_EQ(added.size(), 4u * letters);
    ImGuiWindow* menu = ImGui::FindWindowByName("##trovik-runtime-ui");
    ASSERT_NE(menu, nullptr);
    for (const auto& p : added) ASSERT_LT(p.first, menu->Pos.x + menu->Size.x - menu->WindowPadding.x) << p.second;
  }
}

// A pointer that rests on a section leaves the selection to the arrow
// keys: only moving it selects what it is over.
TEST_F(MenuImgui, ARestingPointerLeavesTheSelectionToTheKeys) {
  frame(1280, 720);
  const float x = (1280 - 780) / 2 + 24 + 40;
  float y = 0;
  for (; y < 720 && ui_->current_section != 1; y += 4) {  // onto the second section
    ImGui::GetIO().AddMousePosEvent(x, y);
    frame(1280, 720);
  }
  ASSERT_EQ(ui_->current_section, 1);
  trovik_runtime_ui_handle_input(ui_, TROVIK_UI_IN_DOWN, 1, 0);
  ASSERT_EQ(ui_->current_section, 2);
  for (int i = 0; i < 3; ++i) frame(1280, 720);
  EXPECT_EQ(ui_->current_section, 2) << "the key's choice stays under a resting pointer";
  ImGui::GetIO().AddMousePosEvent(x, y + 1);
  frame(1280, 720);
  EXPECT_EQ(ui_->current_section, 1) << "moving the pointer selects again";
}

// The footer's status line (a failed save's reason) is drawn whole: every
// letter below the body, left of "Resume" and inside the panel's padding, at
// the window sizes of scales 2 and 3, and wrapped in a narrow window.
TEST_F(MenuImgui, TheStatusLineIsDrawnWhole) {
  const char* status = "Slot 10 NOT saved: too large, and more words";
  int letters = 0;
  for (const char* c = status; *c; ++c) letters += *c != ' ';
  for (ImVec2 size : {ImVec2(598, 448), ImVec2(897, 672), ImVec2(330, 448)}) {
    SCOPED_TRACE(size.x);
    trovik_runtime_ui_set_status(ui_, status);
    frame(size.x, size.y);
    frame(size.x, size.y);
    ImGuiWindow* menu = ImGui::FindWindowByName("##trovik-runtime-ui");
    ASSERT_NE(menu, nullptr);
    float body_bottom = 0;
    for (ImGuiWindow* child : menu->DC.ChildWindows) body_bottom = std::max(body_bottom, child->Pos.y + child->Size.y);
    const float resume_left = menu->Pos.x + menu->Size.x - 3 * menu->WindowPadding.x - ImGui::CalcTextSize("Resume").x;
    const float bottom = menu->Pos.y + menu->Size.y - menu->WindowPadding.y / 2;
    // Clear of the rounded corners (the panel's and the body's), which are
    // drawn from the font texture too.
    const float corner = menu->WindowRounding + 2;
    const float left = menu->Pos.x + corner, right = menu->Pos.x + menu->Size.x - corner;
    int drawn = 0;
    for (const auto& p : textured()) {
      if (p.second < body_bottom + 2 || p.first < left || p.first > right) continue;
      ASSERT_LT(p.second, bottom) << p.first;
      drawn += p.first < resume_left;
    }
    EXPECT_EQ(drawn, 4 * letters);
  }
}

TEST_F(MenuImgui, TheToastShowsWhileTheMenuIsClosed) {
  trovik_runtime_ui_close(ui_);
  trovik_runtime_ui_set_toast(ui_, "Saved", "Slot 3");
  frame(800, 600);
  ImGuiWindow* toast = ImGui::FindWindowByName("##trovik-runtime-ui-toast");
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->Active);
  ImGuiWindow* menu = ImGui::FindWindowByName("##trovik-runtime-ui");
  EXPECT_TRUE(!menu || !menu->Active);
}

}  // namespace
