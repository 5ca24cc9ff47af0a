// The footer's focus key over the whole launcher frame, drawn headless: it
// reaches PLAY from a focused panel and after the built-in browser closes.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/jobs/launcher_model_init.h"
#include "launcher/mods/launcher_mod_commit.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pick.h"
#include "tests/common/imgui_headless.h"
#include "tests/common/test_dir.h"

namespace {

class FooterFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
    ctx_ = testdir::imgui_context(1100, 880);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    launcher_theme_by_name(&theme_, nullptr);
    g_th = &theme_;
    image_ = dir_.write("game.sfc", std::string(4096, 'k'));
    launcher_model_init(m_.get(), nullptr, nullptr, image_.c_str());
  }
  void TearDown() override {
    ImGui::DestroyContext(ctx_);
    g_th = nullptr;
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    g_picker = BuiltinPickerState{};
  }
  void frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    draw_ui(m_.get(), theme_, 1100);
    ImGui::Render();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void click(float x, float y) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(x, y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frames(2);
  }
  void backspace() {
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiKey_Backspace, true);
    frame();
    io.AddKeyEvent(ImGuiKey_Backspace, false);
    frames(2);
  }
  static ImGuiID play_id() { return ImGui::FindWindowByName("##launcher")->GetID("##play"); }
  static ImGuiID nav_id() { return ImGui::GetCurrentContext()->NavId; }
  static std::string nav_window() {
    ImGuiWindow* w = ImGui::GetCurrentContext()->NavWindow;
    return w ? w->Name : "(none)";
  }

  testdir::TempDir dir_;
  testdir::ScopedCwd cwd_{dir_.path};
  testdir::ScopedEnv home_{"HOME", dir_.path.c_str()};
  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_;
  std::unique_ptr<LauncherModel> m_ = std::make_unique<LauncherModel>();
  std::string image_;
};

ImGuiWindow* window_named(const char* part) {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(w->Name, part) && w->Active) return w;
  return nullptr;
}

TEST_F(FooterFocus, BackspaceReachesPlayFromAFocusedPanel) {
  frames(3);
  ASSERT_TRUE(m_->rom_selected) << m_->rom_size_label;
  backspace();
  EXPECT_EQ(nav_id(), play_id()) << nav_window() << " " << m_->rom_size_label;
  // A click on an empty spot of the game panel gives that panel focus.
  ImGuiWindow* game = window_named("/game_");
  ASSERT_NE(game, nullptr);
  click(game->Pos.x + 12, game->Pos.y + 40);
  EXPECT_NE(nav_id(), play_id()) << nav_window();
  backspace();
  EXPECT_EQ(nav_id(), play_id()) << nav_window();
  EXPECT_EQ(m_->exit_action, 0);  // focus only: PLAY is not pressed
}

TEST_F(FooterFocus, BackspaceReachesPlayAfterTheBuiltInBrowserCloses) {
  frames(2);
  // The browser opens from the game panel, which gets focus back when it closes.
  ImGuiWindow* game = window_named("/game_");
  ASSERT_NE(game, nullptr);
  click(game->Pos.x + 12, game->Pos.y + 40);
  PickRequest r;
  r.title = "Select ROM";
  r.patterns = {"*.sfc"};
  open_builtin_picker(m_.get(), r);
  frames(3);
  ImGuiWindow* popup = window_named("##builtin_picker_modal");
  ASSERT_NE(popup, nullptr);
  backspace();  // inside the browser the key belongs to the browser
  EXPECT_TRUE(g_picker.open);
  // Cancel sits at the bottom left of the browser.
  ImGuiIO& io = ImGui::GetIO();
  bool closed = false;
  for (float y = popup->Pos.y + popup->Size.y - 8; y > popup->Pos.y && !closed; y -= 6)
    for (float x = popup->Pos.x + 10; x < popup->Pos.x + 400 && !closed; x += 20) {
      io.AddMousePosEvent(x, y);
      frame();
      if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame == popup->GetID("Cancel")) {
        click(x, y);
        closed = true;
      }
    }
  ASSERT_TRUE(closed);
  EXPECT_FALSE(g_picker.open);
  backspace();
  EXPECT_EQ(nav_id(), play_id()) << nav_window();
}

// The browser by keyboard: Enter in its File field is Accept (a refused
// name keeps the browser open with its message), Escape closes it from any
// field, Backspace once no field takes the key.
TEST_F(FooterFocus, TheBuiltInBrowserTakesEnterEscapeAndBackspace) {
  dir_.write("notes.txt", "x");
  frames(2);
  int calls = 0;
  std::string got = "(none)";
  auto open = [&] {
    PickRequest r;
    r.title = "Select ROM";
    r.patterns = {"*.sfc"};
    r.filter_label = "SNES ROM";
    r.default_path = image_;
    r.on_pick = [&](const char* p) {
      ++calls;
      got = p ? p : "(cancel)";
    };
    open_builtin_picker(m_.get(), r);
    frames(3);
    ASSERT_NE(window_named("##builtin_picker_modal"), nullptr);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the File field takes the keys at once";
  };
  auto key = [&](ImGuiKey k) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(k, true);
    frame();
    io.AddKeyEvent(k, false);
    frames(2);
  };
  open();
  key(ImGuiKey_Enter);
  EXPECT_FALSE(g_picker.open);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, image_);

  open();
  ImGui::GetIO().AddInputCharactersUTF8("notes.txt");  // over the chosen name
  frames(2);
  ASSERT_STREQ(g_picker.selected, "notes.txt");
  key(ImGuiKey_KeypadEnter);
  EXPECT_TRUE(g_picker.open) << "a name Accept refuses";
  EXPECT_STREQ(g_picker.error, "Select an existing file matching: SNES ROM");
  frames(2);
  EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "the File field has the keys again";
  EXPECT_EQ(calls, 1);
  key(ImGuiKey_Escape);
  EXPECT_FALSE(g_picker.open);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(got, "(cancel)");

  open();
  backspace();  // in the File field the key edits the name
  EXPECT_TRUE(g_picker.open);
  EXPECT_LT(std::strlen(g_picker.selected), image_.size());
  key(ImGuiKey_Tab);  // on to the next control
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
  backspace();
  EXPECT_FALSE(g_picker.open);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(got, "(cancel)");
}

// PLAY asks the title before the window closes: a refusal stays in the
// footer with its cause and the launcher stays open; an image the title does
// not recognise still plays when the title says it does.
TEST_F(FooterFocus, PlayAsksTheTitleFirstAndKeepsItsRefusalOnScreen) {
  struct Title {
    int answer = 0;
    int asked = 0;
    std::string path;
  } title;
  static const uint8_t kOther[1][32] = {{1, 2, 3}};
  TrovikLauncherCConfig cfg{};
  cfg.expected_sha256 = kOther;  // the image is not the title's
  cfg.sha256_count = 1;
  cfg.unrecognized_media_plays = 1;
  cfg.play_check_user = &title;
  cfg.play_check = [](void* user, const char* path, char* why, uint32_t size) -> int32_t {
    auto* t = static_cast<Title*>(user);
    ++t->asked;
    t->path = path;
    if (!t->answer) std::snprintf(why, size, "The selected mods cannot run: mod \"Demo\" needs its pack");
    return t->answer;
  };
  launcher_model_init(m_.get(), nullptr, &cfg, image_.c_str());
  auto press_play = [&] {
    backspace();
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiKey_Space, true);
    frame();
    io.AddKeyEvent(ImGuiKey_Space, false);
    frames(2);
  };
  auto drawn_text = [&] {
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::LogToBuffer();
    draw_ui(m_.get(), theme_, 1100);
    std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::Render();
    return text;
  };
  frames(3);
  press_play();
  EXPECT_EQ(title.asked, 1) << "PLAY is offered for an image the title does not recognise";
  EXPECT_EQ(title.path, image_);
  EXPECT_EQ(m_->exit_action, 0) << "the launcher stays open";
  EXPECT_NE(drawn_text().find("The selected mods cannot run: mod \"Demo\" needs its pack"), std::string::npos);
  title.answer = 1;
  press_play();
  EXPECT_EQ(m_->exit_action, 1);
  EXPECT_EQ(m_->status_text[0], 0) << "a launch clears the refusal";

  // Without the title's word, an unrecognised image does not play.
  cfg.unrecognized_media_plays = 0;
  launcher_model_init(m_.get(), nullptr, &cfg, image_.c_str());
  frames(3);
  press_play();
  EXPECT_EQ(title.asked, 2);
  EXPECT_EQ(m_->exit_action, 0);
}

// A long refusal (a mod's, some 250 letters) shows whole on hover: its
// tooltip wraps onto lines that stay inside the window.
TEST_F(FooterFocus, TheRefusalsTooltipWrapsInsideTheWindow) {
  std::string why = "The selected mods cannot run:";
  while (why.size() < 250) why += " mod \"Demo\" (demo 1.0.0), feature \"F\": Pack: no folder is set.";
  launcher_set_status(m_.get(), why.c_str());
  ImGui::GetIO().AddMousePosEvent(500, 818);  // the strip between the view's control and PLAY
  frames(3);
  ImGuiWindow* tip = window_named("##Tooltip_");
  ASSERT_NE(tip, nullptr) << "no tooltip over the footer's note";
  EXPECT_GE(tip->Pos.x, 0);
  EXPECT_LE(tip->Pos.x + tip->Size.x, 1100);
  EXPECT_GT(tip->Size.y, 3 * ImGui::GetTextLineHeight()) << "on more lines than one";
}

}  // namespace
