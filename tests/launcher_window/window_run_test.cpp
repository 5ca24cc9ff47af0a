// Real launcher runs under Xvfb with Mesa: the entry opens the window with a
// fixture descriptor whose expected digests are those of a tiny image the
// test writes, and the automation script drives it.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/menu/trovik_runtime_ui.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/system_profile.h"
#include "launcher/ui/launcher_ng_capi.h"
#include "base/crc32.h"
#include "base/sha256.h"
#include "tests/common/gl_driver_keep.h"
#include "tests/common/launcher_window_env.h"
#include "tests/common/test_dir.h"

namespace {

// Where the game panel's "Browse For ROM" button and PLAY sit at 1100 x 880.
#define KAVOSET_BROWSE_AT "224,661"
#define KAVOSET_PLAY_AT "971,818"
// Where the controller view's "Up" button sits in a 1100 x 880 window, and
// the settings view's "Rewind" hotkey button in a 1100 x 640 one scrolled to
// its end (logical units).
const std::string kUpButton = "206,375";
const std::string kRewindButton = "785,443";
const int kRewindRowTop = 427, kRewindRowBottom = 460;
// The About page's link button (its text is one short paragraph).
const std::string kSupportButton = "158,255";

class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    cwd_ = std::make_unique<testdir::ScopedCwd>(dir_.path);
    lm_set_executable_dir(dir_.path.c_str());
    for (const auto& [name, value] : kLauncherWindowEnv) env(name, value);
    test_keep_gl_driver_loaded_hidden();  // the launcher quits SDL, which unloads the driver
    std::vector<uint8_t> img(4096);
    for (size_t i = 0; i < img.size(); ++i) img[i] = (uint8_t)(i * 7 + 3);
    image_ = dir_.write("game.sfc", img);
    zazoviru_sha256_compute(img.data(), img.size(), sha_[0]);
    cfg_.expected_crc32 = zazoviru_crc32_compute(img.data(), img.size());
    img[100] ^= 1;
    other_ = dir_.write("other.sfc", img);
    config_path_ = dir_ / "config.ini";
    cfg_.title = "Kavoset";
    cfg_.subtitle = "Launcher test";
    cfg_.console_label = kSnesConsoleLabel;
    cfg_.crc32_expected = 1;
    cfg_.expected_sha256 = sha_;
    cfg_.sha256_count = 1;
    cfg_.config_path = config_path_.c_str();
    settings_ = std::make_unique<TrovikLauncherCSettings>();
    settings_->window_scale = 3;
    settings_->volume = 80;
  }
  void TearDown() override {
    SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    lm_set_executable_dir(nullptr);
    while (!envs_.empty()) envs_.pop_back();  // the latest first, back to the starting values
  }

  void env(const char* name, const char* value) { envs_.push_back(std::make_unique<testdir::ScopedEnv>(name, value)); }

  // No dialog service: Browse opens the built-in browser, in the test's
  // folder as the home folder.
  void use_builtin_browser() {
    env("SDL_FILE_DIALOG_DRIVER", "none");
    SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "none");  // SDL may hold an older copy of the environment
    env("HOME", dir_.path.c_str());
    env("TROVIK_APPIMAGE_PATH", nullptr);
    env("TROVIK_DISC_HINT", nullptr);
  }

  unsigned run(const std::string& script, const std::string& image) {
    env("DUD_SCRIPT", script.c_str());
    out_[0] = 0;
    testing::internal::CaptureStderr();
    unsigned r = trovik_launcher_run_window("Kavoset launcher test", settings_.get(), &cfg_, ".",
                                            image.empty() ? nullptr : image.c_str(), out_, sizeof out_);
    err_ = testing::internal::GetCapturedStderr();
    // Dear ImGui's recoverable errors are failures: the player would see its error box.
    EXPECT_EQ(err_.find("[imgui-error]"), std::string::npos) << err_;
    return r;
  }

  // A shot's size and whether it is more than one flat colour.
  void check_shot(const std::string& path, int w, int h) {
    int sw = 0, sh = 0, n = 0;
    stbi_uc* px = stbi_load(path.c_str(), &sw, &sh, &n, 3);
    ASSERT_NE(px, nullptr) << path << "\n" << err_;
    EXPECT_EQ(sw, w) << path;
    EXPECT_EQ(sh, h) << path;
    bool varied = false;
    for (int i = 3; i < sw * sh * 3 && !varied; i += 3) varied = std::memcmp(px, px + i, 3) != 0;
    EXPECT_TRUE(varied) << path;
    stbi_image_free(px);
    if (const char* keep = std::getenv("KAVOSET_KEEP_SHOTS")) {
      std::filesystem::create_directories(keep);
      std::filesystem::copy_file(path, std::string(keep) + "/" + std::filesystem::path(path).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // Where a shot shows the theme's warning colour: the box around its
  // letters, how many of their pixels lie inside it and how wide they run.
  struct Warned {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, inside = 0, span = 0;
  };
  static Warned warned(const std::string& path) {
    Warned w;
    int sw = 0, sh = 0, n = 0;
    stbi_uc* px = stbi_load(path.c_str(), &sw, &sh, &n, 3);
    if (!px) return w;
    auto orange = [&](int x, int y) {
      const stbi_uc* c = px + ((size_t)y * sw + x) * 3;
      return c[0] > 200 && c[1] > 130 && c[1] < 215 && c[2] < 120;
    };
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x)
        if (orange(x, y)) {
          w.x0 = std::min(w.x0, x), w.y0 = std::min(w.y0, y), w.x1 = std::max(w.x1, x), w.y1 = std::max(w.y1, y);
        }
    int first = 1 << 20, last = -1;
    for (int y = w.y0 + 3; y < w.y1 - 2; ++y)
      for (int x = w.x0 + 3; x < w.x1 - 2; ++x)
        if (orange(x, y)) ++w.inside, first = std::min(first, x), last = std::max(last, x);
    w.span = last - first;
    stbi_image_free(px);
    return w;
  }

  testdir::TempDir dir_;
  std::unique_ptr<testdir::ScopedCwd> cwd_;
  std::vector<std::unique_ptr<testdir::ScopedEnv>> envs_;
  std::string image_, other_, config_path_, err_;
  uint8_t sha_[1][32];
  TrovikLauncherCConfig cfg_{};
  std::unique_ptr<TrovikLauncherCSettings> settings_;
  char out_[1024];
};

TEST_F(LauncherWindow, SmokeRunKeepsFilesAndMarksItsSteps) {
  const std::string config = "# player's own\n[Graphics]\nWindowScale = 3 ; big\n\n[Sound]\nVolume=80\n";
  dir_.write("config.ini", config);
  dir_.write("launcher-window.ini", "logical_width=900\nlogical_height=700\n");
  env("DUD_SMOKE_FRAMES", "3");
  env("DUD_BOOT_TIMING", "1");
  EXPECT_EQ(run("", image_), 1u) << err_;  // closing before play is a quit
  EXPECT_EQ(*dir_.read("config.ini"), config);  // nothing changed, nothing written
  EXPECT_EQ(*dir_.read("launcher-window.ini"),
            "# Launcher dimensions in logical UI units.\nlogical_width=900\nlogical_height=700\n");
  EXPECT_EQ(settings_->window_scale, 3);
  const char* marks[] = {"vui:run_window:enter", "vui:model+binds_ready", "vui:backend_run:begin",
                         "vui:imgui_gl_ready",   "vui:textures_loaded",   "vui:fonts_built",
                         "vui:first_swap",       "vui:action_requested",  "vui:input_closed",
                         "vui:backend_closed",   "vui:platform_closed"};
  size_t at = 0;
  for (const char* mark : marks) {
    size_t found = err_.find(std::string("ms  ") + mark, at);
    ASSERT_NE(found, std::string::npos) << mark << "\n" << err_;
    at = found;
  }
  EXPECT_NE(err_.find("[boot-timing] +    0.0 ms  total     0.0 ms  vui:run_window:enter"), std::string::npos)
      << err_;
}

TEST_F(LauncherWindow, ScreenshotOfEachView) {
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  std::string script;
  const char* views[] = {"dashboard", "settings", "controller", "about", "credits", "netplay_mode", "lobby"};
  for (const char* v : views) script += std::string("view:") + v + ";wait:2;shot:" + (dir_ / v) + ".png;";
  script += "quit";
  cfg_.about_text = "Kavoset runs the collection natively.\n\nBring your own cartridge image.";
  EXPECT_EQ(run(script, image_), 1u) << err_;
  for (const char* v : views) check_shot(dir_ / (std::string(v) + ".png"), 1100, 880);
}

// The About page's link button where no program opens links (no xdg-open
// on the search path): the page says so under the button, with the
// address, rather than a button that does nothing.
TEST_F(LauncherWindow, ALinkThatCannotOpenIsSaidUnderItsButton) {
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  cfg_.about_text = "Kavoset runs the collection natively.";
  cfg_.about_url = "https://kavoset.invalid/support";
  cfg_.about_label = "Support page";
  const std::string empty = dir_ / "no-programs";
  std::filesystem::create_directories(empty);
  env("PATH", empty.c_str());
  const std::string before = dir_ / "about-before.png", after = dir_ / "about-after.png";
  EXPECT_EQ(run("view:about;wait:3;shot:" + before + ";click:" + kSupportButton + ";wait:3;shot:" + after + ";quit",
                image_),
            1u)
      << err_;
  EXPECT_NE(err_.find("[vui] Support page could not open: no program here opens links ("), std::string::npos) << err_;
  EXPECT_NE(err_.find("). Its address: https://kavoset.invalid/support\n"), std::string::npos) << err_;
  // The warning colour under the button, after the click only.
  auto warning = [](const std::string& path) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    int count = 0;
    for (int i = 0; px && i < w * h; ++i) {
      const stbi_uc* c = px + i * 3;
      count += c[0] > 150 && c[0] > c[2] + 80 && c[1] > 80;
    }
    stbi_image_free(px);
    return count;
  };
  EXPECT_EQ(warning(before), 0);
  EXPECT_GT(warning(after), 300);
  for (const std::string& shot : {before, after}) {
    if (const char* keep = std::getenv("KAVOSET_KEEP_SHOTS")) {
      std::filesystem::create_directories(keep);
      std::filesystem::copy_file(shot, std::string(keep) + "/" + std::filesystem::path(shot).filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

// The box the keyboard's focus ring takes in a shot (the theme's focus
// colour), or an empty box when none shows.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};
Box focus_ring(const std::string& path) {
  Box b;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!px) return b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = px + (y * w + x) * 3;
      if (p[0] < 90 && p[1] > 190 && p[2] > 190) {
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x),
        b.y1 = std::max(b.y1, y);
      }
    }
  stbi_image_free(px);
  return b;
}

// The launcher by keyboard alone: from PLAY up to the page's region and to
// Settings, Enter opens the page with the focus on "< Back", one Enter into
// the page's region reaches an item inside its panels, Backspace leaves the
// page with the focus on Settings again, and the next arrow shows the focus
// at once. The shots are what the player sees at each step.
TEST_F(LauncherWindow, KeyboardAloneWalksIntoAPageAndBack) {
  const std::string up = dir_ / "up.png", page = dir_ / "page.png", inside = dir_ / "inside.png",
                    back = dir_ / "back.png", next = dir_ / "next.png";
  EXPECT_EQ(run("wait:4;key:up;wait:3;key:up;wait:3;shot:" + up + ";key:return;wait:4;shot:" + page +
                    ";key:down;wait:3;key:return;wait:3;shot:" + inside +
                    ";key:backspace;wait:4;shot:" + back + ";key:down;wait:3;shot:" + next + ";quit",
                image_),
            1u)
      << err_;
  for (const std::string& s : {up, page, inside, back, next}) check_shot(s, 1100, 880);
  const Box on_settings = focus_ring(up);
  ASSERT_FALSE(on_settings.empty()) << "no focus on the header";
  EXPECT_LT(on_settings.y1, 80) << "Settings sits in the header";
  const Box on_back = focus_ring(page);
  ASSERT_FALSE(on_back.empty()) << "the page opened with no focus shown";
  EXPECT_LT(on_back.y1, 80);
  EXPECT_GT(on_back.x0, 900) << "\"< Back\" is the header's right-hand button";
  const Box item = focus_ring(inside);
  ASSERT_FALSE(item.empty());
  EXPECT_GT(item.y0, 100) << "inside the page";
  EXPECT_LT(item.y1 - item.y0, 80) << "one item, not a whole region or panel";
  const Box again = focus_ring(back);
  ASSERT_FALSE(again.empty()) << "Backspace left no focus";
  EXPECT_LT(again.y1, 80) << "Backspace leaves the page for the dashboard's Settings";
  EXPECT_NEAR(again.x0, on_settings.x0, 4);
  EXPECT_FALSE(focus_ring(next).empty()) << "the first arrow after Back shows the focus";
}

// Six toggles of a title's own, for the Game page.
int game_value(void*, const TrovikRuntimeUiItem*, int32_t* v) {
  *v = 0;
  return 1;
}
const TrovikRuntimeUiItem kGameItems[] = {
    {"t.a", "Cheats", "Infinite lives", nullptr, TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr},
    {"t.b", "Cheats", "Infinite time", nullptr, TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr},
    {"t.c", "Cheats", "All stages open", nullptr, TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr},
    {"t.d", "Audio", "Mute voice 1", nullptr, TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr},
    {"t.e", "Audio", "Mute voice 2", nullptr, TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr},
    {"t.f", "Audio", "Mute voice 3", nullptr, TROVIK_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr, nullptr},
};
const TrovikLauncherCGameOptions kGameOptions{nullptr, game_value, nullptr, nullptr};

// Pages walked one after another by keyboard alone, as a player does: each
// page's first Enter lands on its first item (where a fresh start's lands)
// with the focus shown, and the next Down on the item below it, whichever
// page was walked before. Settings, Game, then Settings again; the shots
// are what the player sees at each step.
TEST_F(LauncherWindow, KeyboardWalksPageAfterPageFromTheirFirstItems) {
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  cfg_.game_items = kGameItems;
  cfg_.game_item_count = 6;
  cfg_.game_options = &kGameOptions;
  // Into a page from its header button: Enter, Down to the page's region,
  // Enter into it; a shot, Down, a shot.
  const std::string in = "key:return;wait:4;key:down;wait:3;key:return;wait:3;shot:";
  auto shot = [&](const char* name) { return std::string(dir_ / name); };
  // From PLAY two Ups reach the header's Game, a Right its Settings.
  EXPECT_EQ(run("wait:4;key:up;wait:3;key:up;wait:3;" + in + shot("g0.png") + ";quit", image_), 1u) << err_;
  EXPECT_EQ(run("wait:4;key:up;wait:3;key:up;wait:3;key:right;wait:3;" + in + shot("s1.png") +
                    ";key:down;wait:3;key:down;wait:3;" +
                    "key:backspace;wait:4;key:left;wait:3;" + in + shot("g1.png") + ";key:down;wait:3;shot:" +
                    shot("g2.png") + ";key:backspace;wait:4;key:right;wait:3;" + in + shot("s2.png") +
                    ";key:down;wait:3;shot:" + shot("s3.png") + ";quit",
                image_),
            1u)
      << err_;
  for (const char* s : {"g0.png", "s1.png", "g1.png", "g2.png", "s2.png", "s3.png"}) check_shot(shot(s), 1100, 880);
  const Box game_fresh = focus_ring(shot("g0.png")), settings_fresh = focus_ring(shot("s1.png"));
  ASSERT_FALSE(game_fresh.empty()) << "a fresh start's Enter reaches the Game page's first item";
  ASSERT_FALSE(settings_fresh.empty());
  const struct {
    const char* page;
    Box fresh, first, next;
  } walks[] = {{"Game after Settings", game_fresh, focus_ring(shot("g1.png")), focus_ring(shot("g2.png"))},
               {"Settings after Game", settings_fresh, focus_ring(shot("s2.png")), focus_ring(shot("s3.png"))}};
  for (const auto& w : walks) {
    SCOPED_TRACE(w.page);
    ASSERT_FALSE(w.first.empty()) << "the first Enter showed no focus";
    EXPECT_NEAR(w.first.x0, w.fresh.x0, 4) << "not the page's first item";
    EXPECT_NEAR(w.first.y0, w.fresh.y0, 4) << "not the page's first item";
    ASSERT_FALSE(w.next.empty()) << "Down lost the focus";
    EXPECT_GT(w.next.y0, w.first.y0) << "Down goes down";
    EXPECT_LT(w.next.y0 - w.first.y0, 90) << "Down skipped items";
  }
}

TEST_F(LauncherWindow, PlayLaunchesOnlyTheVerifiedImage) {
  const std::string play = "wait:2;key:backspace;wait:1;key:space;wait:2;quit";
  EXPECT_EQ(run(play, image_), 0u) << err_;
  EXPECT_EQ(std::string(out_), image_);
  EXPECT_EQ(run(play, other_), 1u) << err_;  // PLAY stays disabled; the script ends as a quit
  EXPECT_EQ(std::string(out_), "");
}

TEST_F(LauncherWindow, InGameCloseResumesAndShowsQuitGame) {
  cfg_.in_game = 1;
  std::string shot = dir_ / "in_game.png";
  EXPECT_EQ(run("wait:2;shot:" + shot + ";quit", image_), 1u) << err_;  // the script ends as a quit
  check_shot(shot, 1100, 880);
  env("DUD_SMOKE_FRAMES", "3");
  EXPECT_EQ(run("", image_), 0u) << err_;  // closing the window resumes the game
  EXPECT_EQ(std::string(out_), image_);
}

TEST_F(LauncherWindow, DenseDisplayMapsClicksToLogicalUnits) {
  // Logical 500 x 400 at a forced scale of 2: 1000 x 800 pixels. PLAY sits
  // at about (266..476, 316..362) in logical units.
  dir_.write("launcher-window.ini", "logical_width=500\nlogical_height=400\n");
  env("DUD_FORCE_SCALE", "2");
  std::string shot = dir_ / "dense.png";
  EXPECT_EQ(run("wait:3;shot:" + shot + ";click:371,339;wait:3;quit", image_), 1u) << err_;  // unscaled: misses PLAY
  check_shot(shot, 1000, 800);
  // Generous waits: on a loaded machine the X server's answer to the pointer
  // warp can arrive frames after the pushed click.
  EXPECT_EQ(run("wait:6;click:742,678;wait:8;quit", image_), 0u) << err_;
  EXPECT_EQ(std::string(out_), image_);
}

TEST_F(LauncherWindow, ImageChosenThroughTheBuiltInBrowser) {
  // No dialog service: Browse falls back to the built-in browser, which
  // starts in the home folder; the name typed there is looked for in the
  // listed folder, not the working folder.
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  use_builtin_browser();
  std::filesystem::create_directory(dir_ / "elsewhere");
  testdir::ScopedCwd away(dir_ / "elsewhere");
  std::string before = dir_ / "no_image.png", browser = dir_ / "browser.png", after = dir_ / "chosen.png";
  // Generous waits: on a loaded machine the X server's answer to the pointer
  // warp can arrive frames after the pushed click.
  std::string script = "wait:4;shot:" + before + ";click:" + KAVOSET_BROWSE_AT + ";wait:10;shot:" + browser +
                       ";text:game.sfc;wait:4;key:tab;wait:4;key:space;wait:8;shot:" + after +
                       ";click:" KAVOSET_PLAY_AT ";wait:6;quit";
  EXPECT_EQ(run(script, ""), 0u) << err_;
  EXPECT_EQ(std::string(out_), image_);
  for (const std::string& p : {before, browser, after}) check_shot(p, 1100, 880);
}

// A first start without an image, by keyboard: once Browse has picked one
// (through the built-in browser), Backspace (the footer's own shortcut) or
// the arrows reach PLAY, as they do at a start that shows an image; and
// Backspace still does after the mouse went into the body or a question
// box closed (the box hands the focus back to the body).
TEST_F(LauncherWindow, AfterBrowseTheKeysReachPlay) {
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  use_builtin_browser();
  // The name typed, Tab to "Use selected file", Space; or the file and the
  // button clicked.
  const std::string by_keys = "text:game.sfc;wait:4;key:tab;wait:4;key:space;wait:8;",
                    by_mouse = "click:266,360;wait:6;click:303,708;wait:8;";
  const struct {
    const char* name;
    std::string pick, keys;
  } ways[] = {
      {"backspace", by_keys, "key:backspace;wait:4;"},
      {"down", by_keys, "key:down;wait:4;key:down;wait:4;key:down;wait:4;"},
      {"click_then_backspace", by_keys, "click:623,149;wait:6;key:backspace;wait:4;"},
      {"box_then_backspace", by_keys, "click:40,818;wait:6;click:401,492;wait:6;key:backspace;wait:4;"},
      {"mouse_pick_then_down", by_mouse, "key:down;wait:4;"}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    const std::string chosen = dir_ / (std::string("chosen_") + w.name + ".png"),
                      focused = dir_ / (std::string("on_play_") + w.name + ".png");
    const std::string script = std::string("wait:4;click:") + KAVOSET_BROWSE_AT + ";wait:10;" + w.pick +
                               "shot:" + chosen + ";" + w.keys + "shot:" + focused + ";key:space;wait:6;quit";
    EXPECT_EQ(run(script, ""), 0u) << err_;
    EXPECT_EQ(std::string(out_), image_);
    for (const std::string& p : {chosen, focused}) check_shot(p, 1100, 880);
  }
}

TEST_F(LauncherWindow, KeyCaptureFromTheControllerViewWritesKeybindsIni) {
  std::string binds = dir_ / "keybinds.ini";
  cfg_.binds_path = binds.c_str();
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  settings_->source[0] = 1;
  std::string before = dir_ / "controller_view.png", armed = dir_ / "controller_armed.png",
              after = dir_ / "controller_bound.png";
  // The "Up" cell's button, then W (generous waits, as below).
  EXPECT_EQ(run("view:controller;wait:10;shot:" + before + ";click:" + kUpButton + ";wait:12;shot:" + armed +
                    ";key:W;wait:6;shot:" + after + ";quit",
                image_),
            1u)
      << err_;
  for (const std::string& shot : {before, armed, after}) check_shot(shot, 1100, 880);
  auto text = dir_.read("keybinds.ini");
  ASSERT_TRUE(text.has_value()) << err_;
  size_t p1 = text->find("[player1]"), p2 = text->find("[player2]");
  ASSERT_NE(p1, std::string::npos);
  size_t up = text->find("\nup      = W\n", p1);
  EXPECT_TRUE(up != std::string::npos && up < p2) << *text;
}

TEST_F(LauncherWindow, HotkeyCaptureFromTheSettingsViewWritesKeyMap) {
  dir_.write("config.ini", "[Graphics]\nWindowScale = 3\n\n[KeyMap]\nPause = P\n");
  // Low enough that the page scrolls: the player turns the wheel to the
  // end to reach the Hotkeys panel.
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=640\n");
  std::string before = dir_ / "settings_view.png", armed = dir_ / "hotkey_armed.png",
              refused = dir_ / "hotkey_refused.png", after = dir_ / "hotkey_bound.png";
  // The "Rewind" button, a lone Shift (ignored), F9 (slot 9's load key: not
  // taken, the panel says so and the capture waits), then K. Generous waits:
  // on a loaded machine the X server's answer to the pointer warp can arrive
  // frames after the pushed click.
  EXPECT_EQ(run("view:settings;wait:10;wheel:550,350,-20;wait:10;shot:" + before + ";click:" + kRewindButton +
                    ";wait:12;key:Left Shift;wait:4;shot:" + armed + ";key:F9;wait:6;shot:" + refused +
                    ";key:K;wait:6;shot:" + after + ";quit",
                image_),
            1u)
      << err_;
  for (const std::string& shot : {before, armed, refused, after}) check_shot(shot, 1100, 640);
  // "F9 is already bound to Load slot 9: press another key, or Escape to
  // keep F12" in the warning colour, whole inside the window above the
  // footer's rule (y 533), right under the Rewind row or over it; the
  // other shots show no warning.
  const Warned w = warned(refused);
  EXPECT_GT(w.inside, 400) << "the line's letters";
  EXPECT_GT(w.span, 450) << "the whole line";
  EXPECT_GE(w.x0, 0);
  EXPECT_LT(w.x1, 1100);
  EXPECT_GT(w.y0, 110) << "below the header";
  EXPECT_LT(w.y1, 530) << "above the footer";
  EXPECT_TRUE(std::abs(w.y0 - kRewindRowBottom) < 12 || std::abs(w.y1 - kRewindRowTop) < 12)
      << "beside the row: " << w.y0 << " to " << w.y1;
  for (const std::string& shot : {before, armed, after}) EXPECT_EQ(warned(shot).inside, 0) << shot;
  auto text = dir_.read("config.ini");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("[KeyMap]\nPause = P\n"), std::string::npos) << *text;
  EXPECT_EQ(text->find("F9"), std::string::npos) << *text;
  EXPECT_NE(text->find("Rewind = K"), std::string::npos) << *text;
  EXPECT_EQ(text->find("Rewind = K"), text->rfind("Rewind = K"));
}

}  // namespace
