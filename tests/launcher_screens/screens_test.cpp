// The game panel, the Game page, the browser and every launcher view drawn
// in a headless Dear ImGui context (no renderer, no settings file, a 1100 x
// 880 display).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/jobs/launcher_model_init.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_theme.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/menu/trovik_runtime_ui.h"
#include "tests/common/imgui_headless.h"
#include "tests/common/test_dir.h"
#include "tests/launcher_online/fake_netplay.h"

namespace {

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    home_ = std::make_unique<testdir::ScopedEnv>("HOME", dir_.path.c_str());
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "dummy", SDL_HINT_OVERRIDE);  // headless: no dialogs
    ctx_ = testdir::imgui_context(1100, 880);
    launcher_theme_by_name(&theme_, nullptr);
    launcher_model_init(&m_, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ImGui::DestroyContext(ctx_);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    g_picker = BuiltinPickerState{};
    g_native_picker_failed = false;
  }

  // One frame; returns the text it drew.
  template <typename F>
  std::string frame(F&& draw) {
    return testdir::imgui_frame(draw, 1100, 880);
  }

  // The id of label inside the child window whose name holds part, under
  // the pushed id scope when it is not negative.
  static ImGuiID child_item(const char* part, const char* label, int scope) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (std::strstr(w->Name, part)) return scope < 0 ? w->GetID(label) : ImHashStr(label, 0, w->GetID(scope));
    return 0;
  }

  // Hovers a grid until the item is under the mouse, then clicks it.
  template <typename F>
  bool click(F&& draw, const char* part, const char* label, int scope = -1) {
    ImGuiIO& io = ImGui::GetIO();
    for (float y = 4; y < 876; y += 6)
      for (float x = 30; x < 1080; x += 60) {
        io.AddMousePosEvent(x, y);
        frame(draw);
        ImGuiID want = child_item(part, label, scope);
        if (want && ImGui::GetCurrentContext()->HoveredIdPreviousFrame == want) {
          io.AddMouseButtonEvent(0, true);
          frame(draw);
          io.AddMouseButtonEvent(0, false);
          frame(draw);
          io.AddMousePosEvent(-1, -1);
          frame(draw);
          return true;
        }
      }
    return false;
  }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  std::unique_ptr<testdir::ScopedEnv> home_;
  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_;
  LauncherModel m_;
};

// A title whose options are bits of one word; it records every set.
struct Title {
  uint32_t bits = 0;
  std::vector<std::pair<std::string, int>> sets;
  static int get(void* u, const TrovikRuntimeUiItem* it, int32_t* v) {
    *v = (int32_t)((static_cast<Title*>(u)->bits >> it->min) & 1);
    return 1;
  }
  static int set(void* u, const TrovikRuntimeUiItem* it, int32_t v) {
    Title* t = static_cast<Title*>(u);
    t->sets.emplace_back(it->key, v);
    t->bits = v ? t->bits | (1u << it->min) : t->bits & ~(1u << it->min);
    return 1;
  }
};

TEST_F(Screens, GamePageToggleReachesTheTitle) {
  const TrovikRuntimeUiItem items[] = {
      {"kavo.mute.0", "Audio", "Mute voice 1", "Silences one voice.", TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr},
      {"kavo.tip", "Audio", "Support page", nullptr, TROVIK_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr, nullptr},
      {"kavo.mute.1", "Audio", "Mute voice 2", nullptr, TROVIK_UI_TOGGLE, 1, 1, 1, nullptr, 0, nullptr, nullptr},
      {"kavo.lives", "Cheats", "Infinite lives", nullptr, TROVIK_UI_TOGGLE, 2, 1, 1, nullptr, 0, nullptr, nullptr},
  };
  Title title;
  TrovikLauncherCGameOptions ops{&title, Title::get, Title::set, nullptr};
  auto draw = [&] { draw_game_page(&m_, theme_); };
  EXPECT_EQ(frame(draw), "");  // no items yet: an empty region
  m_.game_items = items;
  m_.game_item_count = 4;
  m_.game_options = &ops;
  std::string text = frame(draw);
  EXPECT_NE(text.find("Mute voice 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Silences one voice."), std::string::npos) << text;
  EXPECT_EQ(text.find("Support page"), std::string::npos) << text;  // actions stay in the game's menu
  ASSERT_TRUE(click(draw, "game_page", "Infinite lives", 3));
  ASSERT_EQ(title.sets.size(), 1u);
  EXPECT_EQ(title.sets[0], std::make_pair(std::string("kavo.lives"), 1));
  ASSERT_TRUE(click(draw, "game_page", "Infinite lives", 3));
  ASSERT_EQ(title.sets.size(), 2u);
  EXPECT_EQ(title.sets[1], std::make_pair(std::string("kavo.lives"), 0));  // the live value was read back
  // Without a set operation the boxes are inert.
  ops.set_value = nullptr;
  ASSERT_TRUE(click(draw, "game_page", "Mute voice 2", 2));
  EXPECT_EQ(title.sets.size(), 2u);
}

TEST_F(Screens, GamePanelOffersTheBuiltInBrowserWithoutDialogs) {
  auto draw = [&] {
    g_game_visible_h = 700;
    draw_game_panel(&m_, theme_, false);
    draw_builtin_picker_modal(&m_, theme_);
  };
  // One Browse button, which opens the built-in browser, and a note saying
  // so until an image is chosen.
  std::string text = frame(draw);
  for (const char* want : {"No ROM loaded", "(none)", "[ Browse For ROM ]",
                           "No desktop file picker (zenity/kdialog) found: Browse uses the built-in one."})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find("(built-in)"), std::string::npos) << text;
  ASSERT_TRUE(click(draw, "/game_", "Browse For ROM"));
  ASSERT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Select ROM");
  EXPECT_EQ(g_picker.patterns, (std::vector<std::string>{"*.sfc", "*.smc", "*.fig", "*.swc"}));
  EXPECT_EQ(g_picker.filter_label, "SNES ROM (.sfc .smc .fig .swc)");
  text = frame(draw);
  EXPECT_NE(text.find("Built-in browser (no desktop file-picker service required)"), std::string::npos) << text;
  EXPECT_FALSE(g_native_picker_failed);
  // After a failed desktop dialog the same: one button, the note until a pick.
  g_picker = BuiltinPickerState{};
  g_native_picker_failed = true;
  text = frame(draw);
  EXPECT_NE(text.find("The desktop file picker could not run: Browse uses the built-in one."), std::string::npos)
      << text;
  EXPECT_EQ(text.find("(built-in)"), std::string::npos) << text;
  m_.rom_selected = 1;
  text = frame(draw);
  EXPECT_EQ(text.find("could not run"), std::string::npos) << text;
  m_.rom_selected = 0;
  g_native_picker_failed = false;
}

TEST_F(Screens, TypingInTheNameFieldDisarmsOverwrite) {
  dir_.write("card.mcd", "x");
  PickRequest r;
  r.kind = 1;
  r.default_path = dir_.path;
  open_builtin_picker(&m_, r);
  auto draw = [&] { draw_builtin_rom_picker_contents(&m_, theme_, false); };
  std::snprintf(g_picker.selected, sizeof g_picker.selected, "card.mcd");
  EXPECT_FALSE(builtin_picker_accept());
  std::string text = frame(draw);  // the name field takes the focus
  EXPECT_NE(text.find("Overwrite"), std::string::npos) << text;
  EXPECT_NE(text.find("That file already exists."), std::string::npos) << text;
  frame(draw);
  ImGui::GetIO().AddInputCharactersUTF8("2");
  frame(draw);
  text = frame(draw);
  EXPECT_FALSE(g_picker.overwrite_armed);
  EXPECT_NE(text.find("Save here"), std::string::npos) << text;
  EXPECT_STREQ(g_picker.selected, "2");  // keyboard focus selects the whole name, so typing replaces it
}

}  // namespace

namespace {

// The disc checklist under the verdict, for a disc profile, row by row.
TEST_F(Screens, DiscChecklistShowsWhatTheDiscCheckFound) {
  TrovikLauncherCConfig cfg{};
  cfg.console_label = "PLAYSTATION";
  launcher_model_init(&m_, nullptr, &cfg, nullptr);
  ASSERT_TRUE(m_.profile && m_.profile->disc_media == 1);
  auto draw = [&] { draw_verdict_block(&m_, theme_, 400); };
  auto has = [](const std::string& text, const char* what) { return text.find(what) != std::string::npos; };
  std::string text = frame(draw);
  EXPECT_TRUE(has(text, "No disc selected")) << text;
  for (const char* row : {"Serial", "Region", "ISO header", "SBI File"}) EXPECT_TRUE(has(text, row)) << row;
  EXPECT_FALSE(has(text, "Mismatch")) << text;  // no image: dashes only
  EXPECT_FALSE(has(text, "Tracks"));

  std::string disc = dir_.write("game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
  launcher_model_set_rom(&m_, disc.c_str());
  std::snprintf(m_.disc_serial, sizeof m_.disc_serial, "%s", "SLUS-00594");
  std::snprintf(m_.disc_region, sizeof m_.disc_region, "%s", "NTSC-U");
  m_.disc_verdict = 1;
  m_.disc_iso_header = 0;
  m_.disc_sbi_status = 1;
  text = frame(draw);
  for (const char* want : {"Disc verified", "SLUS-00594", "NTSC-U", "Mismatch", "Missing"})
    EXPECT_TRUE(has(text, want)) << want << "\n" << text;
  EXPECT_FALSE(has(text, "Tracks")) << text;  // only with online play

  // A new image forgets what the check said about the last one.
  launcher_model_set_rom(&m_, disc.c_str());
  EXPECT_EQ(m_.disc_serial[0], 0);
  EXPECT_EQ(m_.disc_sbi_status, 0);
  text = frame(draw);
  EXPECT_TRUE(has(text, "N/A")) << text;
}

}  // namespace

namespace {

// Every launcher view, drawn whole (header, body, footer and dialogs) in
// every state the player can bring it to, with Dear ImGui's recoverable
// errors as failures (the headless context's): a view that breaks a layout
// rule shows the player an error box.
TEST_F(Screens, EveryViewDrawsWithoutDearImGuiErrors) {
  struct State {
    const char* name;
    bool in_game;
    int auth;  // -1: no online-play table
    bool sign_in_offered;
    bool dialogs;  // the confirmations and the online dialogs open
  };
  const State states[] = {
      {"before play", false, -1, false, false},
      {"in game", true, -1, false, false},
      {"dialogs open", false, -1, false, true},
      {"online, no sign-in", false, 0, false, false},
      {"online, signed out", false, 0, true, false},
      {"online, checking sign-in", false, 1, true, false},
      {"online, signed in", false, 2, true, true},
      {"online, sign-in failed", false, 3, true, false},
  };
  TrovikRuntimeUiItem option{};
  option.key = "test.option";
  option.section = "Extras";
  option.label = "A title option";
  option.help = "What the option does, in a sentence long enough to need more than one line at this width.";
  option.kind = TROVIK_UI_TOGGLE;
  option.max = option.step = 1;
  g_th = &theme_;  // the run loop's theme, which the header reads
  for (const State& st : states) {
    FakeNetplay fake;
    fake.auth = st.auth < 0 ? 0 : st.auth;
    fake.sign_in_offered = st.sign_in_offered;
    fake.account = "Player";
    fake.auth_err = "the server said no";
    fake.lobbies.resize(2);
    std::snprintf(fake.lobbies[0].name, sizeof fake.lobbies[0].name, "Lobby one");
    fake.members.resize(2);
    std::snprintf(fake.members[0].name, sizeof fake.members[0].name, "Player");
    TrovikLauncherCNetplayCallbacks table = fake.table();
    TrovikLauncherCConfig cfg{};
    cfg.title = "Kavoset";
    cfg.subtitle = "(USA)";
    cfg.console_label = kSnesConsoleLabel;
    cfg.media_noun = "ROM";
    cfg.max_players = 2;
    cfg.in_game = st.in_game;
    cfg.about_text = "Kavoset runs the collection natively.";
    cfg.credits_text = "Everyone who helped.";
    cfg.game_items = &option;
    cfg.game_item_count = 1;
    cfg.keys_stand_in_for_pad1 = 1;
    if (st.auth >= 0) {
      cfg.netplay = &table;
      cfg.netplay_offered = 1;
    }
    TrovikLauncherCSettings settings{};
    settings.window_scale = 2;
    settings.volume = 80;
    settings.source[0] = 2;
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), &settings, &cfg, nullptr);
    if (st.dialogs) {
      m->skip_confirm_open = 1;
      m->name_modal_open = 1;
    }
    for (int view = 0; view <= 11; ++view) {
      SCOPED_TRACE(std::string(st.name) + ", view " + std::to_string(view));
      m->view = view;
      for (int f = 0; f < 3; ++f) frame([&] { draw_ui(m.get(), theme_, 1100); });
      if (st.dialogs) m->restore_confirm_open = 1;  // one confirmation at a time
      if (st.dialogs) m->skip_confirm_open = 0;
    }
  }
  g_th = nullptr;
}

}  // namespace
