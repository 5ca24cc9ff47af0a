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
// (A line drawn with it has its own corner of the texture: glyphs_only
// leaves those out.)
std::vector<std::pair<float, float>> textured_in_order(bool glyphs_only = false) {
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const ImVec2 white = atlas->TexUvWhitePixel;
  auto line = [&](const ImVec2& uv) {
    for (const ImVec4& l : atlas->TexUvLines)
      if (uv.x >= std::min(l.x, l.z) && uv.x <= std::max(l.x, l.z) && uv.y >= std::min(l.y, l.w) &&
          uv.y <= std::max(l.y, l.w))
        return true;
    return false;
  };
  std::vector<std::pair<float, float>> at;
  for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
    for (const ImDrawVert& v : list->VtxBuffer)
      if ((v.uv.x != white.x || v.uv.y != white.y) && !(glyphs_only && line(v.uv)))
        at.push_back({v.pos.x, v.pos.y});
  return at;
}
std::multiset<std::pair<float, float>> textured() {
  const auto in_order = textured_in_order();
  return std::multiset<std::pair<float, float>>(in_order.begin(), in_order.end());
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
// the window sizes of scales 1, 2 and 3, and wrapped in a narrow window.
TEST_F(MenuImgui, TheStatusLineIsDrawnWhole) {
  const char* status = "Slot 2 NOT loaded: saves/c10c2749.../save_02.sav is a folder, and more words";
  int letters = 0;
  for (const char* c = status; *c; ++c) letters += *c != ' ';
  for (ImVec2 size : {ImVec2(598, 448), ImVec2(897, 672), ImVec2(330, 448), ImVec2(299, 224)}) {
    SCOPED_TRACE(size.x);
    trovik_runtime_ui_set_status(ui_, status);
    frame(size.x, size.y);
    frame(size.x, size.y);
    ImGuiWindow* menu = ImGui::FindWindowByName("##trovik-runtime-ui");
    ASSERT_NE(menu, nullptr);
    float body_bottom = 0;
    for (ImGuiWindow* child : menu->DC.ChildWindows)
      body_bottom = std::max(body_bottom, child->Pos.y + child->Size.y);
    const float bottom = menu->Pos.y + menu->Size.y - menu->WindowPadding.y / 2;
    // Clear of the rounded corners (the panel's and the body's), which are
    // drawn from the font texture too.
    const float corner = menu->WindowRounding + 2;
    const float left = menu->Pos.x + corner, right = menu->Pos.x + menu->Size.x - corner;
    // The footer's letters in the order drawn: the status's, then Resume's.
    std::vector<std::pair<float, float>> footer;
    for (const auto& p : textured_in_order()) {
      if (p.second < body_bottom + 2 || p.first < left || p.first > right) continue;
      ASSERT_LT(p.second, bottom) << p.first;
      footer.push_back(p);
    }
    ASSERT_EQ(footer.size(), 4u * (letters + 6)) << "the status's letters and Resume's";
    float resume_left = 1e9f;
    for (size_t i = footer.size() - 24; i < footer.size(); ++i)
      resume_left = std::min(resume_left, footer[i].first);
    for (size_t i = 0; i + 24 < footer.size(); ++i)
      ASSERT_LT(footer[i].first, resume_left) << footer[i].second;
  }
}

// At the window sizes of scales 1, 2 and 3 every text of the menu fits:
// the console's name beside the title or under it, never over it, and
// inside the panel; the section list shows every section; the footer's
// hints are whole ones, left of "Resume".
TEST_F(MenuImgui, EveryTextFitsAtTheWindowSizesOfScalesOneToThree) {
  auto glyphs_between = [](const std::multiset<std::pair<float, float>>& with,
                           const std::multiset<std::pair<float, float>>& without) {
    std::vector<std::pair<float, float>> added;
    std::set_difference(with.begin(), with.end(), without.begin(), without.end(), std::back_inserter(added));
    return added;
  };
  auto letters = [](const char* text) {
    int n = 0;
    for (const char* c = text; *c; ++c) n += *c != ' ';
    return n;
  };
  const char* subtitle = "SUPER NINTENDO ENTERTAINMENT SYSTEM";
  for (ImVec2 size : {ImVec2(299, 224), ImVec2(598, 448), ImVec2(897, 672)}) {
    SCOPED_TRACE(size.x);
    ui_->desc.subtitle = nullptr;
    ui_->desc.select_hint = "Enter / A";
    ui_->desc.back_hint = "Backspace / B";
    frame(size.x, size.y);
    frame(size.x, size.y);
    const auto bare = textured();
    // The title's letters: what a blank title leaves out.
    ui_->desc.title = " ";
    frame(size.x, size.y);
    frame(size.x, size.y);
    const auto titled = glyphs_between(bare, textured());
    ui_->desc.title = "Test";
    ASSERT_EQ(titled.size(), 4u * letters("Test"));
    float title_right = 0, title_lowest = 0;
    for (const auto& p : titled)
      title_right = std::max(title_right, p.first), title_lowest = std::max(title_lowest, p.second);
    // With the console's name: its letters are the rest of those above the
    // body (clear of the panel's rounded corners, drawn from the font
    // texture too).
    ui_->desc.subtitle = subtitle;
    frame(size.x, size.y);
    frame(size.x, size.y);
    ImGuiWindow* menu = ImGui::FindWindowByName("##trovik-runtime-ui");
    ASSERT_NE(menu, nullptr);
    float body_top = 1e9f, body_bottom = 0;
    for (ImGuiWindow* child : menu->DC.ChildWindows) {
      body_top = std::min(body_top, child->Pos.y);
      body_bottom = std::max(body_bottom, child->Pos.y + child->Size.y);
    }
    const float corner = menu->WindowRounding + 2;
    const float left = menu->Pos.x + corner, right = menu->Pos.x + menu->Size.x - corner;
    std::multiset<std::pair<float, float>> header;
    for (const auto& p : textured_in_order(true))
      if (p.second < body_top - 1 && p.first > left && p.first < right) header.insert(p);
    const auto named =
        glyphs_between(header, std::multiset<std::pair<float, float>>(titled.begin(), titled.end()));
    ASSERT_EQ(named.size(), 4u * letters(subtitle)) << "the console's name, whole";
    float name_top = 1e9f, name_left = 1e9f, name_right = 0;
    for (const auto& p : named) {
      name_top = std::min(name_top, p.second);
      name_left = std::min(name_left, p.first);
      name_right = std::max(name_right, p.first);
    }
    EXPECT_TRUE(name_left > title_right || name_top >= title_lowest) << "beside the title or under it";
    EXPECT_LE(name_right, menu->Pos.x + menu->Size.x - menu->WindowPadding.x + 1) << "inside the panel";
    // Every section's name in the list.
    int sections = 0;
    for (const auto& p : textured())
      sections += p.second > body_top && p.second < body_bottom && p.first < menu->Pos.x + menu->Size.x / 2;
    EXPECT_GE(sections, 4 * (letters("Display") + letters("Audio") + letters("System")))
        << "every section shows";
    // The hints: whole ones, left of Resume (the footer's last six letters).
    std::vector<std::pair<float, float>> footer;
    for (const auto& p : textured_in_order())
      if (p.second > body_bottom + 2 && p.first > left && p.first < right) footer.push_back(p);
    ASSERT_GE(footer.size(), 24u);
    float resume_left = 1e9f;
    for (size_t i = footer.size() - 24; i < footer.size(); ++i)
      resume_left = std::min(resume_left, footer[i].first);
    const int hint = (int)footer.size() - 24;
    for (int i = 0; i < hint; ++i) EXPECT_LT(footer[i].first, resume_left);
    const int parts[] = {letters("Enter / A  Select"), letters("Backspace / B  Back"),
                         letters("D-pad / Arrows  Navigate")};
    EXPECT_TRUE(hint == 4 * parts[0] || hint == 4 * (parts[0] + parts[1]) ||
                hint == 4 * (parts[0] + parts[1] + parts[2]))
        << hint / 4 << " letters: not whole hints";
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
