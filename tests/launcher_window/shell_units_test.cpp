// The launcher shell's rules that need no window: palettes, asset paths,
// launcher-window.ini, the hand-off answer, the script's command cap, the
// panel registry, the header's buttons, text elision and the mod
// preparation's worker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "launcher/jobs/launcher_device_options.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/ui/launcher_debug.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/widgets/launcher_widgets.h"
#include "launcher/mods/launcher_mod_commit.h"
#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/launcher_ng_capi.h"
#include "shell_fixture.h"
#include "tests/common/test_dir.h"

namespace {

bool same_colour(const LauncherTheme& t, int i, float r, float g, float b) {
  return t.colours[i][0] == r && t.colours[i][1] == g && t.colours[i][2] == b && t.colours[i][3] == 1.0f;
}

TEST(LauncherTheme, PresetsChosenByFirstLetters) {
  struct Case {
    const char* name;
    float accent_r;  // colour 7's red tells the presets apart
    int scanlines;
  } cases[] = {{"PSX", 0.18f, 0},   {"ps2", 0.18f, 0},   {"Ps", 0.18f, 0},    {"GBA", 0.463f, 0},
               {"gbc", 0.859f, 0},  {"gbx", 0.545f, 0},  {"GB", 0.545f, 0},   {"Genesis", 0.09f, 1},
               {"gE", 0.09f, 1},    {"N64", 0.878f, 0},  {"NES", 0.898f, 1},  {"nds", 0.078f, 0},
               {"n6", 0.604f, 1},   {"snes", 0.604f, 1}, {nullptr, 0.604f, 1}, {"", 0.604f, 1}};
  for (const Case& c : cases) {
    LauncherTheme t;
    std::memset(&t, 0xAB, sizeof t);
    EXPECT_EQ(launcher_theme_by_name(&t, c.name), &t);
    EXPECT_EQ(t.colours[kThAccent][0], c.accent_r) << (c.name ? c.name : "(null)");
    EXPECT_EQ(t.scanlines, c.scanlines) << (c.name ? c.name : "(null)");
    // Shared by every preset.
    EXPECT_TRUE(same_colour(t, kThSuccess, 0.275f, 0.89f, 0.608f));
    EXPECT_EQ(t.colours[kThScanline][3], 0.18f);
    EXPECT_EQ(t.metrics[kThFontSize], 18.0f);
    EXPECT_EQ(t.metrics[kThFocusRing], 2.5f);
  }
  LauncherTheme d;
  launcher_theme_by_name(&d, "snes");
  EXPECT_TRUE(same_colour(d, kThBackground, 0.039f, 0.051f, 0.086f));
  EXPECT_TRUE(same_colour(d, kThDimText, 0.529f, 0.565f, 0.659f));
  LauncherTheme gb;
  launcher_theme_by_name(&gb, "gb");
  EXPECT_TRUE(same_colour(gb, kThOnAccent, 0.043f, 0.055f, 0.031f));  // dark text on the green accent
}

TEST(LauncherAsset, JoinsBesideTheExecutable) {
  EXPECT_EQ(launcher_asset_join("C:\\Games\\", "assets\\img\\pad.tga"), "C:/Games/assets/img/pad.tga");
  EXPECT_EQ(launcher_asset_join("/opt/k", "assets/img/pad.tga"), "/opt/k/assets/img/pad.tga");
  EXPECT_EQ(launcher_asset_join("/opt/k/", "x"), "/opt/k/x");
  EXPECT_EQ(launcher_asset_join("/opt/k", "C:\\x\\y.png"), "C:/x/y.png");
  EXPECT_EQ(launcher_asset_join("/opt/k", "/opt/y.png"), "/opt/y.png");
  EXPECT_EQ(launcher_asset_join("/opt/k", "Cx/y"), "/opt/k/Cx/y");
  EXPECT_EQ(launcher_asset_join("/opt/k/", ""), "/opt/k/");
  EXPECT_EQ(launcher_asset_join("/opt/k", nullptr), "/opt/k");
  EXPECT_EQ(launcher_asset_join("", "assets/x"), "assets/x");
}

TEST(LauncherWindowIni, DimensionParse) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"1280", 1280},  {" 1280 \r\n", 1280}, {"+640", 640},   {"200", 200},      {"16384", 16384},
               {"199", 0},      {"16385", 0},         {"12a", 0},      {"", 0},           {"  ", 0},
               {"1280\v", 0},   {"1280\f", 0},        {"-300", 0},     {"99999999999999999999", 0},
               {"\t900\t", 900}};
  for (const Case& c : cases) EXPECT_EQ(launcher_window_dimension(c.text), c.value) << "[" << c.text << "]";
  EXPECT_EQ(launcher_window_dimension(nullptr), 0);
}

TEST(LauncherWindowIni, PathBesideConfig) {
  char out[1100];
  ASSERT_TRUE(launcher_window_ini_path("a\\b/c.ini", out, sizeof out));
  EXPECT_STREQ(out, "a\\b/launcher-window.ini");
  ASSERT_TRUE(launcher_window_ini_path("a/b\\c.ini", out, sizeof out));
  EXPECT_STREQ(out, "a/b\\launcher-window.ini");
  ASSERT_TRUE(launcher_window_ini_path("config.ini", out, sizeof out));
  EXPECT_STREQ(out, "launcher-window.ini");
  EXPECT_FALSE(launcher_window_ini_path(nullptr, out, sizeof out));
  std::string deep(1003, 'd');
  deep += "/config.ini";  // 1004 bytes of folder + 21 > 1024
  EXPECT_FALSE(launcher_window_ini_path(deep.c_str(), out, sizeof out));
  std::string fits(1002, 'd');
  fits += "/config.ini";
  EXPECT_TRUE(launcher_window_ini_path(fits.c_str(), out, sizeof out));
}

TEST(LauncherWindowIni, ReadWriteRoundTrip) {
  testdir::TempDir dir;
  std::string p = dir / "launcher-window.ini";
  ASSERT_TRUE(launcher_window_ini_write(p.c_str(), 1280, 720));
  EXPECT_EQ(*testdir::read_file(p), "# Launcher dimensions in logical UI units.\nlogical_width=1280\nlogical_height=720\n");
  int w = 0, h = 0;
  launcher_window_ini_read(p.c_str(), &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_FALSE(launcher_window_ini_write(p.c_str(), 16385, 720));  // out of range: the old file stays
  EXPECT_EQ(*testdir::read_file(p), "# Launcher dimensions in logical UI units.\nlogical_width=1280\nlogical_height=720\n");
  // A pipe in its place: refused without waiting for a reader, and said.
  const std::string pipe = dir / "pipe.ini";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(launcher_window_ini_write(pipe.c_str(), 1280, 720));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[Launcher] Unable to write " + pipe + " ("), std::string::npos) << err;
  EXPECT_NE(err.find("); the window's size is not kept\n"), std::string::npos) << err;

  struct Case {
    const char* text;
    int w, h;
  } cases[] = {{"logical_width=1280\nlogical_height=199\n", 1100, 880},
               {"logical_width= 900 \r\nlogical_height=600\n", 900, 600},
               {"logical_width=900x\nlogical_height=600\n", 1100, 880},
               {"logical_width=900\nlogical_height=600\nlogical_width=1000\n", 1000, 600},
               {" logical_width=900\nlogical_height=600\n", 1100, 880},
               {"", 1100, 880}};
  for (const Case& c : cases) {
    dir.write("launcher-window.ini", c.text);
    launcher_window_ini_read(p.c_str(), &w, &h);
    EXPECT_EQ(w, c.w) << c.text;
    EXPECT_EQ(h, c.h) << c.text;
  }
  launcher_window_ini_read((dir / "missing.ini").c_str(), &w, &h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 880);
}

TEST(LauncherNetplayHandoff, RefusalAnswerEscapes) {
  char out[256];
  launcher_netplay_status_json("say \"hi\"\\\tnow \xC3\xA9", out, sizeof out);
  EXPECT_STREQ(out, "{\"ok\":false,\"why\":\"say \\\"hi\\\"\\\\ now \xC3\xA9\"}\n");
}

TEST(LauncherNetplayHandoff, TitleWithoutOnlinePlayRefusesWithoutWindow) {
  testdir::TempDir dir;
  std::string record = dir.write("launch.rec", "opaque");
  testdir::ScopedEnv env("TROVIK_NETPLAY_LAUNCH", record);
  testdir::ScopedEnv picker("TROVIK_UI_PICKER_SELFTEST", nullptr);
  TrovikLauncherCConfig cfg{};
  auto settings = std::make_unique<TrovikLauncherCSettings>();
  settings->match.ready = 7;
  char out[64] = "x";
  testing::internal::CaptureStderr();
  unsigned r = trovik_launcher_run_window("t", settings.get(), &cfg, ".", "img.sfc", out, sizeof out);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 1u);
  const char* msg = "this build of the game cannot start a match it did not negotiate itself; update the game";
  EXPECT_NE(err.find(std::string("netplay handoff: ") + msg), std::string::npos) << err;
  EXPECT_EQ(*dir.read("launch.rec.status"), std::string("{\"ok\":false,\"why\":\"") + msg + "\"}\n");
  const char* now = std::getenv("TROVIK_NETPLAY_LAUNCH");
  ASSERT_NE(now, nullptr);
  EXPECT_STREQ(now, "");  // cleared for child processes
  EXPECT_EQ(settings->match.ready, 7);  // a refusal leaves the settings alone
  EXPECT_EQ(trovik_launcher_relaunch_exe(out, sizeof out), 0);
}

TEST(LauncherScriptParse, KeepsSixtyFourCommands) {
  std::string script = "view:settings;;   wait:30;shot:x.png;quit";
  {
    testdir::ScopedEnv env("DUD_SCRIPT", script);
    testing::internal::CaptureStderr();
    launcher_debug_init();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[dbg] script: 4 commands"), std::string::npos);
    EXPECT_TRUE(launcher_debug_active());
  }
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "wait:" + std::to_string(i) + ";";
  {
    testdir::ScopedEnv env("DUD_SCRIPT", seventy);
    testing::internal::CaptureStderr();
    launcher_debug_init();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[dbg] script: 64 commands"), std::string::npos);
  }
  {
    testdir::ScopedEnv env("DUD_SCRIPT", ";;; ;");
    launcher_debug_init();
    EXPECT_FALSE(launcher_debug_active());
  }
  testdir::ScopedEnv env("DUD_SCRIPT", nullptr);
  launcher_debug_init();
  EXPECT_FALSE(launcher_debug_active());
}

class ShellModel : public ShellModelTest {};

TEST_F(ShellModel, PanelRegistryAndComposition) {
  EXPECT_STREQ(launcher_backend_name(), "Dear ImGui");
  EXPECT_EQ(launcher_panel_find("nope"), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
  const LauncherPanel* game = launcher_panel_find("game");
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(launcher_panel_available(game, nullptr));
  EXPECT_FALSE(launcher_panel_available(nullptr, &m()));
  int rows = 0;
  for (const LauncherPanel* p = launcher_panels_all(); p->id; ++p) ++rows;
  EXPECT_EQ(rows, 12);
  const char* const dash[] = {"game", "controller", "identity", nullptr};
  EXPECT_EQ(find_composed(dash, "game", &m()), game);
  EXPECT_EQ(find_composed(dash, "save", &m()), nullptr);      // not listed, though registered
  EXPECT_EQ(find_composed(dash, "identity", &m()), nullptr);  // listed, test fails
  EXPECT_EQ(launcher_panel_find("hotkeys")->column, 2);
  EXPECT_EQ(launcher_dashboard_columns(819), 1);
  EXPECT_EQ(launcher_dashboard_columns(820), 2);
  // The SNES profile's lists.
  ASSERT_NE(m().profile, nullptr);
  EXPECT_NE(find_composed(m().profile->dashboard_panels, "controller", &m()), nullptr);
  EXPECT_NE(find_composed(m().profile->settings_panels, "hotkeys", &m()), nullptr);
  EXPECT_NE(find_composed(m().profile->controller_panels, "controller_config", &m()), nullptr);
}

// Each availability test asks the model what it names: the multitap, its
// analog pads or the virtual stylus for Input, the solar offer, a Transfer
// Pak in a shown port, the online-name offer.
TEST(PanelAvailability, FollowsTheModel) {
  struct Case {
    const char* what;
    const char* label;
    int players;
    void (*offer)(TrovikLauncherCConfig&);
    const char* panel;
    bool available;
  };
  auto none = [](TrovikLauncherCConfig&) {};
  const Case cases[] = {
      {"PlayStation, two players", "PLAYSTATION", 2, none, "input", false},
      {"PlayStation, multitap", "PLAYSTATION", 8, none, "input", true},
      {"NES, virtual stylus", "NINTENDO ENTERTAINMENT SYSTEM", 2,
       [](TrovikLauncherCConfig& c) { c.virtual_stylus_offered = 1; }, "input", true},
      {"NES, no stylus", "NINTENDO ENTERTAINMENT SYSTEM", 2, none, "input", false},
      {"solar offered", "GAME BOY ADVANCE", 1, [](TrovikLauncherCConfig& c) { c.solar_offered = 1; }, "solar", true},
      {"solar not offered", "GAME BOY ADVANCE", 1, none, "solar", false},
      {"online name offered", "NINTENDO DS", 1, [](TrovikLauncherCConfig& c) { c.identity_offered = 1; }, "identity",
       true},
      {"online name not offered", "NINTENDO DS", 1, none, "identity", false},
      {"Transfer Pak not offered", "NINTENDO 64", 4, [](TrovikLauncherCConfig& c) { c.pak_port_limit = 4; }, "tpak",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrovikLauncherCConfig cfg{};
    cfg.console_label = c.label;
    cfg.max_players = c.players;
    c.offer(cfg);
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, &cfg, nullptr);
    EXPECT_EQ(launcher_panel_available(launcher_panel_find(c.panel), m.get()), c.available);
  }
  // The Transfer Pak panel: offered, and a pak in one of the ports shown.
  TrovikLauncherCConfig cfg{};
  cfg.console_label = "NINTENDO 64";
  cfg.max_players = 4;
  cfg.pak_port_limit = 4;
  cfg.tpak_offered = 1;
  auto m = std::make_unique<LauncherModel>();
  launcher_model_init(m.get(), nullptr, &cfg, nullptr);
  const LauncherPanel* tpak = launcher_panel_find("tpak");
  EXPECT_FALSE(launcher_panel_available(tpak, m.get()));  // every port holds "None"
  launcher_model_toggle_tpak(m.get(), 3);
  EXPECT_TRUE(launcher_panel_available(tpak, m.get()));
  m->player_count = 2;  // port 4 is no longer shown
  EXPECT_FALSE(launcher_panel_available(tpak, m.get()));
}

TEST_F(ShellModel, HeaderButtonsAndBackTargets) {
  const char* labels[8];
  int views[8];
  EXPECT_EQ(launcher_header_buttons(&m(), labels, views, 8), 1);
  EXPECT_STREQ(labels[0], "Settings");
  m().about_text = "Kavoset.";
  m().game_item_count = 1;
  ASSERT_EQ(launcher_header_buttons(&m(), labels, views, 8), 3);
  EXPECT_STREQ(labels[0], "Game");
  EXPECT_EQ(views[0], 10);
  EXPECT_STREQ(labels[2], "About");
  EXPECT_EQ(views[2], 11);
  struct Case {
    int view, back;
  } cases[] = {{0, -1}, {1, 0}, {2, 0}, {3, 8}, {4, 0}, {7, -1}, {8, 0}, {9, 8}, {10, 0}, {11, 0}};
  for (const Case& c : cases) EXPECT_EQ(launcher_back_target(c.view), c.back) << c.view;
}

float measure_chars(const char* s) { return 10.0f * (float)std::strlen(s); }

TEST(LauncherWidgets, ElideLeftAndFit) {
  char out[64];
  EXPECT_EQ(elide_left_with("abc", 30, out, sizeof out, measure_chars), 3);
  EXPECT_STREQ(out, "abc");
  // "…" is 3 bytes: 30 units here; the longest tail that fits within 80.
  elide_left_with("/home/player/roms/game.sfc", 80, out, sizeof out, measure_chars);
  EXPECT_STREQ(out, "\xE2\x80\xA6" "e.sfc");
  elide_left_with("/home/player/roms/game.sfc", 5, out, sizeof out, measure_chars);
  EXPECT_STREQ(out, "\xE2\x80\xA6");
  elide_left_with("ab\xC3\xA9xyz", 60, out, sizeof out, measure_chars);  // never cuts inside é
  EXPECT_STREQ(out, "\xE2\x80\xA6xyz");
  float w = 0, h = 0;
  launcher_fit_size(200, 100, 240, 84, &w, &h);
  EXPECT_EQ(w, 168.0f);
  EXPECT_EQ(h, 84.0f);
  launcher_fit_size(0, 0, 240, 84, &w, &h);
  EXPECT_EQ(w, 240.0f);
  EXPECT_EQ(h, 84.0f);
}

// A provider whose commit fails once and succeeds once.
int s_commits = 0;
int commit_alternating(void*, const char* path) { return ++s_commits % 2 == 0 && path && path[0]; }
const char* no_error(void*) { return ""; }
const char* some_error(void*) { return "package broken"; }

void wait_done(LauncherModCommitJob& job) {
  for (int i = 0; i < 500 && !job.done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(job.done);
  job.thread.join();
}

TEST_F(ShellModel, ModPreparationWorker) {
  TrovikLauncherCModProvider p{};
  p.commit = commit_alternating;
  p.error = no_error;
  m().mod_provider = &p;
  LauncherModCommitJob job;
  launcher_mod_job_reset(&job);
  s_commits = 0;
  launcher_mod_job_fill(&job, &m(), "game.sfc");
  EXPECT_TRUE(job.active);
  launcher_mod_job_start(&job);
  wait_done(job);
  EXPECT_FALSE(job.succeeded);
  EXPECT_STREQ(job.error, "The mod operation failed.");  // an empty last error counts as none
  launcher_mod_job_fill(&job, &m(), "game.sfc");
  launcher_mod_job_start(&job);
  wait_done(job);
  EXPECT_TRUE(job.succeeded);
  EXPECT_STREQ(job.error, "");
  p.error = some_error;
  EXPECT_STREQ(launcher_mod_error_text(&m()), "package broken");
  m().mod_provider = nullptr;
  EXPECT_STREQ(launcher_mod_error_text(&m()), "The mod operation failed.");
  char err[32] = "";
  EXPECT_TRUE(launcher_mod_commit_now(&m(), err, sizeof err));  // no provider: nothing to commit
  // A status text longer than the model's buffer is cut, never inside a sequence.
  const size_t room = sizeof m().status_text - 2;
  std::string longer(room, 'a');
  longer += "\xC3\xA9";
  launcher_set_status(&m(), longer.c_str());
  EXPECT_EQ(std::strlen(m().status_text), room);
}

}  // namespace
