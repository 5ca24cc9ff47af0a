// The frozen screens' pieces that need no window: the launcher bridge's
// mappings, the in-game menu's callbacks, pad repeat and script, the menu
// picture's compositing, the release mask and the in-game launcher's restart
// decision.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "host/audio/host_audio.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "host/config/qvr_config.h"
#include "host/input/host_input.h"
#include "host/play/ingame_launcher.h"
#include "host/play/launcher_bridge.h"
#include "host/play/play_screens.h"
#include "host/play/runtime_menu.h"
#include "host/video/frame_present.h"
#include "host/video/renderer.h"
#include "host/video/snes_runtime_menu_gl.h"
#include "launcher/jobs/launcher_model_init.h"
#include "launcher/menu/trovik_runtime_ui.h"
#include "launcher/model/launcher_config.h"
#include "launcher/model/launcher_model.h"
#include "launcher/ui/runtime_ui_imgui.h"
#include "services/overlay/osd.h"
#include "tests/common/test_dir.h"

namespace {

struct TitleCalls {
  int32_t value = 0;
  int sets = 0, actions = 0;
  std::string refusal;  // what the title says its last call could not do
};
TitleCalls s_title;

int title_get(void*, const GameMenuItem*, int32_t* out) {
  *out = s_title.value;
  return 1;
}
int title_set(void*, const GameMenuItem*, int32_t v) {
  s_title.value = v;
  ++s_title.sets;
  return 1;
}
int title_action(void*, const GameMenuItem*) {
  ++s_title.actions;
  return s_title.refusal.empty() ? s_title.actions : 0;
}
const char* title_refusal(void*) { return s_title.refusal.c_str(); }

const float kLine[] = {0, 0, 10, 5, 20, 0};
const GameMenuPicture kPicture = {40, 10, kLine, 6};
const GameMenuItem kTitleItems[] = {
    {"test.toggle", "Extras", "Test toggle", "", kMenuToggle, 0, 0, nullptr},
    {"test.tip", "Extras", "Tip", "", kMenuAction, 0, 0, nullptr},
    {"test.text", "About", "", "A paragraph.", kMenuText, 0, 0, nullptr},
    {"test.picture", "About", "", "", kMenuImage, 0, 0, &kPicture},
};
const GameMenuCallbacks kTitleCallbacks = {nullptr,       title_get, title_set, title_action,
                                           title_refusal, nullptr,   nullptr,   nullptr};

GameHost test_host(int players) {
  GameHost h{};
  h.display_name = "Test title";
  h.region = "EU";
  h.players = players;
  h.rewind = 1;
  h.ingame_launcher = 1;
  h.menu_items = kTitleItems;
  h.menu_item_count = 4;
  h.menu_callbacks = &kTitleCallbacks;
  return h;
}

// A descriptor and the settings for one test; both put back afterwards.
class HostState : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_config_ = g_config;
    saved_game_ = g_game;
    host_ = test_host(2);
    g_game = &host_;
    s_title = TitleCalls{};
  }
  void TearDown() override {
    host_rtmenu_shutdown();
    host_rtmenu_set_clock(nullptr);
    g_rt_state_slot = 1;
    g_rt_quit_armed = 0;
    g_config = saved_config_;
    g_game = saved_game_;
    g_sdl_audio_mixer_volume = host_audio_gain(g_config.volume);
    renderer_list_reset();
  }
  const TrovikRuntimeUiItem* item(const char* key) {
    for (size_t i = 0; i < g_rtui->desc.item_count; ++i)
      if (!std::strcmp(g_rtui->desc.items[i].key, key)) return &g_rtui->desc.items[i];
    ADD_FAILURE() << "no item " << key;
    return nullptr;
  }
  HostConfig saved_config_;
  const GameHost* saved_game_ = nullptr;
  GameHost host_{};
};

// ---- launcher bridge ----

TEST(LauncherBridge, VsyncAndDeadzoneMapBothWays) {
  const struct {
    int config, launcher;
  } vsync[] = {{1, 1}, {0, 2}, {2, 3}};
  for (const auto& v : vsync) {
    EXPECT_EQ(launcher_bridge_vsync_to_launcher(v.config), v.launcher);
    EXPECT_EQ(launcher_bridge_vsync_from_launcher(v.launcher), v.config);
  }
  EXPECT_EQ(launcher_bridge_vsync_from_launcher(0), 1) << "anything else is on";
  EXPECT_EQ(launcher_bridge_deadzone_percent(3277), 10);
  EXPECT_EQ(launcher_bridge_deadzone_units(10), 3277);
  EXPECT_EQ(launcher_bridge_deadzone_percent(0), 0);
  EXPECT_EQ(launcher_bridge_deadzone_percent(32767), 100);
}

TEST_F(HostState, BridgeFillsTheRecordsAndTakesTheSettingsBack) {
  testdir::TempDir dir;
  const std::string cfg = dir.write("config.ini", "[Graphics]\nVSync = adaptive\nWindowScale = 0\n[Sound]\nVolume = 40\n");
  ParseConfigFile(cfg.c_str());
  EXPECT_EQ(g_config.gamepad_deadzone, 3277);
  auto s = std::make_unique<TrovikLauncherCSettings>();
  auto c = std::make_unique<TrovikLauncherCConfig>();
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 1);
  EXPECT_EQ(s->vsync, 3);
  EXPECT_EQ(s->deadzone[0], 10);
  EXPECT_EQ(s->deadzone[7], 10);
  EXPECT_EQ(s->window_scale, 0) << "the game's own pick, which the launcher keeps";
  EXPECT_EQ(s->volume, 40);
  EXPECT_EQ(s->source[0], 2) << "two seats and the first pad on: gamepad";
  EXPECT_EQ(s->source[1], 2);
  EXPECT_EQ(s->source[2], 0);
  EXPECT_EQ(s->msu1_enabled, 0);
  EXPECT_STREQ(c->title, "Test title");
  EXPECT_STREQ(c->subtitle, "(EU)");
  EXPECT_STREQ(c->console_label, "SUPER NINTENDO ENTERTAINMENT SYSTEM");
  EXPECT_EQ(c->in_game, 1);
  EXPECT_EQ(c->rewind_offered, 1);
  EXPECT_EQ(c->max_players, 2);
  EXPECT_EQ(c->sram_path, nullptr) << "none in game";
  EXPECT_EQ(c->config_path, cfg.c_str());

  s->vsync = 2;
  s->deadzone[0] = 10;
  s->volume = 150;
  s->source[0] = 1;
  s->source[1] = 2;
  ApplyLauncherSettings(s.get(), cfg.c_str());
  EXPECT_EQ(g_config.vsync, 0);
  EXPECT_EQ(g_config.gamepad_deadzone, 3277);
  EXPECT_EQ(g_config.volume, 100);
  EXPECT_EQ(g_sdl_audio_mixer_volume, host_audio_gain(100));
  EXPECT_EQ(g_config.source_player[0], 1);
  EXPECT_FALSE(g_config.enable_gamepad[0]);
  EXPECT_TRUE(g_config.enable_gamepad[1]);
  std::string text = *dir.read("config.ini");
  EXPECT_NE(text.find("Volume = 100"), std::string::npos) << text;

  // A dead zone the player left alone keeps its exact units.
  g_config.gamepad_deadzone = 6554;
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 1);
  EXPECT_EQ(s->deadzone[0], 20);
  ApplyLauncherSettings(s.get(), cfg.c_str());
  EXPECT_EQ(g_config.gamepad_deadzone, 6554);
  s->deadzone[0] = 10;
  ApplyLauncherSettings(s.get(), cfg.c_str());
  EXPECT_EQ(g_config.gamepad_deadzone, 3277);

  // Adaptive comes back as adaptive through the file.
  s->vsync = 3;
  ApplyLauncherSettings(s.get(), cfg.c_str());
  ParseConfigFile(cfg.c_str());
  EXPECT_EQ(g_config.vsync, 2);

  // Against the record as it was built, only what the player changed is
  // taken: the record's rounder view of the rest (the player source it
  // derived, the volume held to 100) leaves config.ini as it is.
  const std::string text0 = "[Sound]\nVolume = 200\n[Graphics]\nWindowScale = 0\n";
  dir.write("config.ini", text0);
  testing::internal::CaptureStderr();
  ParseConfigFile(cfg.c_str());
  testing::internal::GetCapturedStderr();
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 1);
  const auto built = std::make_unique<TrovikLauncherCSettings>(*s);
  ApplyLauncherSettings(s.get(), cfg.c_str(), built.get());
  EXPECT_EQ(g_config.source_player[0], 1) << "the file gives none";
  EXPECT_EQ(*dir.read("config.ini"), text0);
  s->fullscreen = 1;
  ApplyLauncherSettings(s.get(), cfg.c_str(), built.get());
  EXPECT_EQ(g_config.fullscreen, 1);
  EXPECT_EQ(*dir.read("config.ini"), "[Sound]\nVolume = 200\n[Graphics]\nWindowScale = 0\nFullscreen = 1\n");
}

// Before play the build's autowire adds its callbacks first and the title's
// hook runs last, so the title has the final word; from inside the game
// there is no autowire.
std::vector<std::string> s_wiring;
void wire_setup(TrovikLauncherCConfig* c, const char* name) {
  s_wiring.push_back(std::string("autowire ") + (name ? name : "?"));
  c->setup_wizard = 1;
  c->setup_step_title = "Generate";
}
void title_hook(void* config) {
  auto* c = static_cast<TrovikLauncherCConfig*>(config);
  s_wiring.push_back(std::string("title sees ") + (c->setup_step_title ? c->setup_step_title : "nothing"));
  c->setup_wizard = 0;
}

TEST_F(HostState, AutowireRunsBeforeTheTitlesHook) {
  testdir::TempDir dir;
  const std::string cfg = dir.write("config.ini", "");
  host_.launcher_hook = title_hook;
  auto s = std::make_unique<TrovikLauncherCSettings>();
  auto c = std::make_unique<TrovikLauncherCConfig>();
  s_wiring.clear();
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 0, wire_setup);
  EXPECT_EQ(s_wiring, (std::vector<std::string>{"autowire Test title", "title sees Generate"}));
  EXPECT_EQ(c->setup_wizard, 0) << "the title changed what autowire set";
  s_wiring.clear();
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 1, wire_setup);
  EXPECT_EQ(s_wiring, (std::vector<std::string>{"title sees nothing"}));
  renderer_list_reset();
}

// The launcher's verdict follows the SHA-256 as the host's does: past a
// copier header, whatever the build's CRC-32 says; another image is not
// verified but still plays, before the game and from inside it.
TEST_F(HostState, TheLaunchersVerdictIsTheSha256s) {
  struct Restore {
    uint8_t sha[32];
    uint32_t crc = g_rom_crc32;
    int ok = g_rom_identity_ok;
    Restore() { std::memcpy(sha, g_rom_sha256, 32); }
    ~Restore() {
      std::memcpy(g_rom_sha256, sha, 32);
      g_rom_crc32 = crc;
      g_rom_identity_ok = ok;
    }
  } restore;
  testdir::TempDir dir;
  const std::string cfg = dir.write("config.ini", "");
  ParseConfigFile(cfg.c_str());
  std::string image(32768, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = (char)(i * 13 + 1);
  sha256_compute(image.data(), image.size(), g_rom_sha256);
  g_rom_crc32 = 0x12345678;  // not the image's: it must not matter
  g_rom_identity_ok = 1;
  const std::string headered = dir.write("headered.smc", std::string(512, '\x7F') + image);
  std::string changed = image;
  changed[100] ^= 1;
  const std::string other = dir.write("other.sfc", changed);
  for (int in_game : {0, 1}) {
    auto s = std::make_unique<TrovikLauncherCSettings>();
    auto c = std::make_unique<TrovikLauncherCConfig>();
    BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), in_game);
    EXPECT_EQ(c->unrecognized_media_plays, 1) << in_game;
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), s.get(), c.get(), headered.c_str());
    EXPECT_EQ(launcher_model_rom_verified(m.get()), 1) << in_game;
    launcher_model_set_rom(m.get(), other.c_str());
    EXPECT_EQ(launcher_model_rom_verified(m.get()), 0) << in_game;
  }
}

TEST_F(HostState, OneSeatTitlesTreatPlayerOneAsAGamepadSeat) {
  host_ = test_host(1);
  testdir::TempDir dir;
  const std::string cfg = dir.write("config.ini", "");
  ParseConfigFile(cfg.c_str());
  auto s = std::make_unique<TrovikLauncherCSettings>();
  auto c = std::make_unique<TrovikLauncherCConfig>();
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 0);
  EXPECT_EQ(s->source[0], 1);
  s->source[0] = 1;
  ApplyLauncherSettings(s.get(), cfg.c_str());
  EXPECT_TRUE(g_config.enable_gamepad[0]) << "a one-seat title reads pads for any source but none";
}

TEST_F(HostState, BridgeHandsTheTitlesOptionsToTheGamePage) {
  testdir::TempDir dir;
  const std::string cfg = dir.write("config.ini", "");
  ParseConfigFile(cfg.c_str());
  auto s = std::make_unique<TrovikLauncherCSettings>();
  auto c = std::make_unique<TrovikLauncherCConfig>();
  host_.launcher_item_count = 2;  // the launcher shows the first two
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 0);
  ASSERT_EQ(c->game_item_count, 2);
  ASSERT_NE(c->game_options, nullptr);
  EXPECT_STREQ(c->region_label, "(EU)");
  EXPECT_EQ(c->ingame_launcher_offered, 1);
  const TrovikRuntimeUiItem& toggle = c->game_items[0];
  EXPECT_STREQ(toggle.key, "test.toggle");
  EXPECT_STREQ(toggle.label, "Test toggle");
  EXPECT_EQ(toggle.kind, TROVIK_UI_TOGGLE);
  EXPECT_EQ(c->game_items[1].kind, TROVIK_UI_ACTION);
  const TrovikLauncherCGameOptions* ops = c->game_options;
  s_title.value = 1;
  int32_t v = 0;
  EXPECT_EQ(ops->get_value(ops->user, &toggle, &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(ops->set_value(ops->user, &toggle, 0), 1);
  EXPECT_EQ(s_title.sets, 1);
  EXPECT_EQ(s_title.value, 0);
  EXPECT_EQ(ops->run_action(ops->user, &c->game_items[1]), 1);
  TrovikRuntimeUiItem stranger{};  // not one of the bridged items
  EXPECT_EQ(ops->set_value(ops->user, &stranger, 1), 0);
  EXPECT_EQ(s_title.sets, 1);

  // A count past the title's table stops at the table; without callbacks the
  // page stays empty.
  host_.launcher_item_count = 9;
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 0);
  EXPECT_EQ(c->game_item_count, 4);
  host_.menu_callbacks = nullptr;
  BuildLauncherConfig(s.get(), c.get(), cfg.c_str(), 0);
  EXPECT_EQ(c->game_item_count, 0);
  EXPECT_EQ(c->game_items, nullptr);
}

// ---- in-game menu callbacks ----

uint64_t s_clock_ms = 0;
uint64_t fake_clock() { return s_clock_ms; }

TEST_F(HostState, MenuCallbacksClampAndForward) {
  ASSERT_TRUE(host_rtmenu_build_model());
  EXPECT_EQ(g_rt_item_count, 7u + 4u + 1u);
  EXPECT_STREQ(g_rt_items[0].key, "snes.hint.menu");
  EXPECT_STREQ(g_rt_items[11].key, "snes.quit");
  EXPECT_STREQ(g_rt_items[11].section, "System");
  // Paragraphs and pictures become readings and line drawings.
  EXPECT_EQ(item("test.text")->kind, TROVIK_UI_READING);
  ASSERT_EQ(item("test.picture")->kind, TROVIK_UI_DRAWING);
  const auto* d = static_cast<const TrovikRuntimeUiDrawing*>(item("test.picture")->drawing);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->width, 40.0f);
  const std::vector<float> strokes(d->strokes, d->strokes + 8);
  EXPECT_EQ(strokes, (std::vector<float>{3, 0, 0, 10, 5, 20, 0, 0})) << "count, three points, end";
  const struct {
    const char* key;
    int32_t set, stored;
  } cases[] = {{"system.state_slot", 12, 10}, {"system.state_slot", 0, 1},  {"audio.volume", 150, 100},
               {"audio.volume", -5, 0},       {"display.fullscreen", 7, 2}, {"display.fullscreen", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(RtSetValue(nullptr, item(c.key), c.set), 1);
    int32_t v = -99;
    EXPECT_EQ(RtGetValue(nullptr, item(c.key), &v), 1);
    EXPECT_EQ(v, c.stored);
  }
  EXPECT_EQ(g_sdl_audio_mixer_volume, host_audio_gain(0));
  // Audio off keeps the running stream; only the setting changes.
  EXPECT_EQ(RtSetValue(nullptr, item("audio.enabled"), 0), 1);
  EXPECT_FALSE(g_config.enable_audio);

  EXPECT_EQ(RtIsEnabled(nullptr, item("snes.hint.menu")), 0);
  g_config.fullscreen = 1;
  EXPECT_EQ(RtIsEnabled(nullptr, item("display.window_scale")), 0);
  g_config.fullscreen = 0;
  EXPECT_EQ(RtIsEnabled(nullptr, item("display.window_scale")), 1);

  // The title's items go to the title's callbacks.
  EXPECT_EQ(RtSetValue(nullptr, item("test.toggle"), 1), 1);
  int32_t v = 0;
  EXPECT_EQ(RtGetValue(nullptr, item("test.toggle"), &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(RtRunAction(nullptr, item("test.tip")), 1);
  EXPECT_EQ(s_title.actions, 1);
  EXPECT_EQ(item("test.toggle")->kind, TROVIK_UI_TOGGLE);
  TrovikRuntimeUiItem unknown{};
  unknown.key = "nobody.knows";
  EXPECT_EQ(RtGetValue(nullptr, &unknown, &v), 0);
  EXPECT_EQ(RtSetValue(nullptr, &unknown, 1), 0);
}

// The menu says "Saved" or "Done" only for what was kept or done: a change
// config.ini cannot keep (a folder or a pipe there) or the title says it
// could not keep, and an action the title could not do, are said in their
// place; a change config.ini does not hold (the state slot, the title's
// own) leaves config.ini alone.
TEST_F(HostState, TheMenuSaysWhatItCouldNotKeepOrDo) {
  testdir::TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  const char* saved_file = g_active_config_file;
  const std::string config = dir / "config.ini";
  g_active_config_file = "config.ini";
  ASSERT_TRUE(host_rtmenu_build_model());
  enum Place { kFile, kFolder, kPipe };
  const struct {
    const char* key;
    Place place;
    const char* refusal;  // the title's
    const char* status;
  } rows[] = {
      {"audio.volume", kFile, "", "Saved"},
      {"audio.volume", kFolder, "",
       "Volume NOT saved: config.ini is a folder; the change lasts until the game closes"},
      {"audio.volume", kPipe, "",
       "Volume NOT saved: config.ini is a pipe; the change lasts until the game closes"},
      {"system.state_slot", kFolder, "", "Saved"},
      {"test.toggle", kFolder, "", "Saved"},
      {"test.toggle", kFile, "Test toggle NOT saved: disk full", "Test toggle NOT saved: disk full"},
      {"test.tip", kFile, "", "Done"},
      {"test.tip", kFile, "Tip could not open: \x1b[31mno program",
       "Tip could not open: \\x1B[31mno program"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " " + r.status);
    std::filesystem::remove_all(config);
    if (r.place == kFile) dir.write("config.ini", "[Sound]\nVolume = 50\n");
    if (r.place == kFolder) std::filesystem::create_directory(config);
    if (r.place == kPipe) {
      ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
    }
    s_title.refusal = r.refusal;
    g_config.volume = 50;
    // The item under the cursor, as the arrows leave it; Right changes it.
    trovik_runtime_ui_open(g_rtui);
    bool found = false;
    for (int section = 0; section < (int)g_rtui->section_count && !found; ++section) {
      trovik_runtime_ui_enter_section(g_rtui, section);
      for (size_t i = 0; i < trovik_runtime_ui_page_entry_count(g_rtui) && !found; ++i) {
        char name[64];
        const TrovikRuntimeUiItem* it = trovik_runtime_ui_page_entry(g_rtui, i, name, sizeof name);
        if (it && !std::strcmp(it->key, r.key)) g_rtui->entry_cursor = (int)i, found = true;
      }
    }
    ASSERT_TRUE(found);
    g_rtui->status[0] = 0;
    trovik_runtime_ui_handle_input(g_rtui, TROVIK_UI_IN_RIGHT, 1, 0);
    if (!std::strcmp(r.key, "test.tip")) trovik_runtime_ui_handle_input(g_rtui, TROVIK_UI_IN_ENTER, 1, 0);
    EXPECT_STREQ(g_rtui->status, r.status);
    if (r.place == kFile && !std::strcmp(r.key, "audio.volume"))
      EXPECT_NE(dir.read("config.ini")->find("[Sound]\nVolume = 55\n"), std::string::npos);
    else if (r.place == kFile)
      EXPECT_EQ(*dir.read("config.ini"), "[Sound]\nVolume = 50\n") << "not rewritten";
    else
      EXPECT_EQ(std::filesystem::is_directory(config), r.place == kFolder) << "left as it stands";
    trovik_runtime_ui_close(g_rtui);
  }
  g_active_config_file = saved_file;
}

// A run without a sound device: the Audio toggle keeps the player's
// setting, and its line under it says that there is no device and why.
TEST_F(HostState, WithoutASoundDeviceTheAudioItemSaysSo) {
  ASSERT_TRUE(host_rtmenu_build_model());
  const std::string usual = item("audio.enabled")->help;
  EXPECT_EQ(usual.find("No sound device"), std::string::npos) << usual;
  host_rtmenu_shutdown();
  host_audio_play_silent("ALSA: no card");
  ASSERT_TRUE(host_rtmenu_build_model());
  const std::string said = item("audio.enabled")->help;
  host_audio_close();  // the run's end forgets the reason
  snes_osd_reset();    // and the display its message
  EXPECT_EQ(said.rfind("No sound device here (ALSA: no card): the game plays silent", 0), 0u) << said;
  int32_t v = 0;
  EXPECT_EQ(RtGetValue(nullptr, item("audio.enabled"), &v), 1);
  EXPECT_EQ(v, g_config.enable_audio ? 1 : 0) << "the setting stays the player's";
  EXPECT_EQ(host_audio_silent_reason(), nullptr);
}

bool quit_queued() {
  SDL_PumpEvents();
  SDL_Event e;
  return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_EVENT_QUIT, SDL_EVENT_QUIT) == 1;
}

TEST_F(HostState, CloseGameAsksTwiceWithinThreeSeconds) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
  ASSERT_TRUE(host_rtmenu_build_model());
  host_rtmenu_set_clock(fake_clock);
  const TrovikRuntimeUiItem* quit = item("snes.quit");
  s_clock_ms = 10000;
  EXPECT_EQ(RtRunAction(nullptr, quit), 0);
  EXPECT_STREQ(g_rtui->status, "Press again to quit");
  EXPECT_FALSE(quit_queued());
  s_clock_ms += 2500;
  EXPECT_EQ(RtRunAction(nullptr, quit), 1);
  EXPECT_TRUE(quit_queued());

  g_rt_quit_armed = 0;
  s_clock_ms = 20000;
  EXPECT_EQ(RtRunAction(nullptr, quit), 0);
  s_clock_ms += 3500;
  EXPECT_EQ(RtRunAction(nullptr, quit), 0) << "too late: armed again";
  EXPECT_FALSE(quit_queued());
  EXPECT_EQ(g_rt_quit_armed, 23500u);
  // Closing and reopening the menu disarms it.
  RtVisibility(nullptr, 0);
  s_clock_ms += 100;
  EXPECT_EQ(RtRunAction(nullptr, quit), 0);
  EXPECT_FALSE(quit_queued());
  SDL_Quit();
}

TEST(MenuGestures, GuideOrSelectWithLeftStickOpenTheMenuOnce) {
  const PadGesture saved_pad = g_menu_gesture_pad, saved_guide = g_menu_gesture_guide;
  host_rtmenu_configure_gestures();
  EXPECT_TRUE(PadGestureFire(&g_menu_gesture_guide, 0, 1u << 5));
  EXPECT_FALSE(PadGestureFire(&g_menu_gesture_guide, 0, 1u << 5)) << "held: fires once";
  EXPECT_FALSE(PadGestureFire(&g_menu_gesture_pad, 0x004, 0));
  EXPECT_TRUE(PadGestureFire(&g_menu_gesture_pad, 0x004, 1u << 7)) << "Select + left stick click";
  g_menu_gesture_pad = saved_pad;
  g_menu_gesture_guide = saved_guide;
}

// ---- pad navigation, script, picture ----

struct Fed {
  std::vector<std::pair<int, int>> inputs;
};
void record(void* user, int input, int repeat) { static_cast<Fed*>(user)->inputs.push_back({input, repeat}); }

TEST(MenuPad, HeldDirectionsRepeatAfter350MsEvery90Ms) {
  RtPadRepeat r{};
  Fed fed;
  for (uint64_t t = 0; t <= 560; t += 10) host_rtmenu_pad_step(&r, 0x20, 1000 + t, record, &fed);
  std::vector<std::pair<int, int>> want = {{TROVIK_UI_IN_DOWN, 0}, {TROVIK_UI_IN_DOWN, 1}, {TROVIK_UI_IN_DOWN, 1},
                                           {TROVIK_UI_IN_DOWN, 1}};
  EXPECT_EQ(fed.inputs, want) << "at 0, 350, 440 and 530 ms";

  // B held when the menu opened does not go back until pressed again.
  RtPadRepeat opened{};
  opened.previous = 0x001;
  Fed back;
  host_rtmenu_pad_step(&opened, 0x001, 0, record, &back);
  EXPECT_TRUE(back.inputs.empty());
  host_rtmenu_pad_step(&opened, 0x000, 10, record, &back);
  host_rtmenu_pad_step(&opened, 0x101, 20, record, &back);
  want = {{TROVIK_UI_IN_ENTER, 0}, {TROVIK_UI_IN_BACK, 0}};
  EXPECT_EQ(back.inputs, want);
}

TEST(MenuScript, TokensFallOnEveryFourthPump) {
  const char* script = "down,down,accept,,bogus";
  std::vector<std::pair<unsigned, int>> seen;
  for (unsigned i = 0; i < 300; ++i) {
    char t[32];
    if (host_rtmenu_script_token(script, i, t, sizeof t)) seen.push_back({i, host_rtmenu_script_input(t)});
  }
  std::vector<std::pair<unsigned, int>> want = {
      {0, TROVIK_UI_IN_DOWN}, {4, TROVIK_UI_IN_DOWN}, {8, TROVIK_UI_IN_ENTER}, {12, -1}, {16, -1}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(host_rtmenu_script_input("upward"), TROVIK_UI_IN_UP);
  EXPECT_EQ(host_rtmenu_script_input("back"), TROVIK_UI_IN_BACK);
}

TEST(MenuPicture, ReadBackUndoesPremultiplyAndFlipsRows) {
  // Two rows, bottom row first as GL reads them.
  const uint8_t rgba[] = {10, 20, 30, 255, 0, 0, 0, 0, 64, 32, 128, 128, 200, 200, 200, 100};
  uint32_t out[4];
  snes_rtmenu_unpremultiply(rgba, 2, 2, out);
  EXPECT_EQ(out[0], 0x807F3FFFu) << "64*255/128, 32*255/128, 128*255/128 capped";
  EXPECT_EQ(out[1], 0x64FFFFFFu) << "200*255/100 capped at 255";
  EXPECT_EQ(out[2], 0xFF0A141Eu);
  EXPECT_EQ(out[3], 0x00000000u);

  const uint32_t menu[4] = {0xFF112233, 0x00FFFFFF, 0x80FF0000, 0x00000000};
  const uint32_t frozen[1] = {0x000000FF};
  uint32_t pic[4];
  host_rtmenu_composite(menu, 2, 2, frozen, 1, 1, pic);
  EXPECT_EQ(pic[0], 0x112233u);
  EXPECT_EQ(pic[1], 0x0000FFu);
  EXPECT_EQ(pic[2], (uint32_t)((255 * 128 / 255) << 16 | (255 * 127 / 255)));
  host_rtmenu_composite(menu, 2, 2, nullptr, 0, 0, pic);
  EXPECT_EQ(pic[3], 0u) << "black without a frozen frame";
}

TEST(MenuDrawing, ValueTextsAndStatusCountDown) {
  int32_t value = 0;
  TrovikRuntimeUiDesc d{};
  d.get_value = [](void* u, const TrovikRuntimeUiItem*, int32_t* v) {
    *v = *static_cast<int32_t*>(u);
    return 1;
  };
  d.user_data = &value;
  const char* const ab[] = {"A", "B"};
  TrovikRuntimeUiItem items[3] = {};
  items[0].key = "input.gyro_sensitivity";
  items[0].kind = TROVIK_UI_RANGE;
  items[1].key = "pick";
  items[1].kind = TROVIK_UI_CHOICE;
  items[1].min = 1;
  items[1].choices = ab;
  items[1].choice_count = 2;
  items[2].key = "act";
  items[2].kind = TROVIK_UI_ACTION;
  d.items = items;
  d.item_count = 3;
  TrovikRuntimeUi* ui = trovik_runtime_ui_create(&d);
  ASSERT_NE(ui, nullptr);
  char text[128];
  value = 150;
  trovik_runtime_ui_value_text(ui, &items[0], text, sizeof text);
  EXPECT_STREQ(text, "1.50x");
  const struct {
    int32_t v;
    const char* shown;
  } choice[] = {{0, "Unavailable"}, {1, "A"}, {2, "B"}, {3, "Unavailable"}};
  for (const auto& c : choice) {
    value = c.v;
    trovik_runtime_ui_value_text(ui, &items[1], text, sizeof text);
    EXPECT_STREQ(text, c.shown) << c.v;
  }
  trovik_runtime_ui_value_text(ui, &items[2], text, sizeof text);
  EXPECT_STREQ(text, "OPEN");

  for (float fps : {60.0f, 30.0f}) {
    trovik_runtime_ui_set_status(ui, "Saved!");
    ui->status_frames = 90;
    int frames = 0;
    while (trovik_runtime_ui_status_tick(ui, 1.0f / fps)) ++frames;
    EXPECT_EQ(frames + 1, fps == 60.0f ? 90 : 45) << fps;
  }
  trovik_runtime_ui_destroy(ui);
}

// ---- release mask ----

TEST(ReleaseMask, AButtonThatClosedAScreenStaysMaskedUntilReleased) {
  const uint32_t saved = g_overlay_release_mask;
  g_overlay_release_mask = 0x001;  // B held when the browser closed
  EXPECT_EQ(host_play_release_masked(0x001 | 0x100), 0x100u) << "B still held: masked";
  EXPECT_EQ(g_overlay_release_mask, 0x001u);
  EXPECT_EQ(host_play_release_masked(0x100), 0x100u) << "B released";
  EXPECT_EQ(g_overlay_release_mask, 0u);
  EXPECT_EQ(host_play_release_masked(0x001), 0x001u) << "a new press reaches the game";
  g_overlay_release_mask = saved;
}

// ---- in-game launcher restart decision ----

TEST_F(HostState, RestartDecisionTable) {
  testdir::TempDir dir;
  const std::string image = dir.write("a.sfc", std::string(4096, 'x'));
  const std::string copy = dir.write("copy.sfc", std::string(4096, 'x'));
  const std::string other = dir.write("b.sfc", std::string(4096, 'y'));
  const std::string mods = dir.write("mods/state.toml", "enabled = []\n");
  const std::string snapshot = "enabled = []\n";
  const HostConfig before = g_config;
  HostConfig audio = before, renderer = before, name = before, rate = before, volume = before;
  audio.enable_audio = !before.enable_audio;
  renderer.output_method = before.output_method == 2 ? 0 : 2;
  std::snprintf(name.renderer, sizeof name.renderer, "%s", "software-x");
  rate.audio_freq = before.audio_freq == 48000 ? 44100 : 48000;
  volume.volume = before.volume == 50 ? 60 : 50;
  const std::string missing = dir.file("gone.sfc");
  const struct {
    const char* what;
    std::string chosen;
    const HostConfig* now;
    bool selftest;
    const char* reason;
  } cases[] = {
      {"nothing", "", &before, false, nullptr},
      {"same path", image, &before, false, nullptr},
      {"identical copy", copy, &before, false, nullptr},
      {"identical copy, new renderer", copy, &renderer, false, "the renderer"},
      {"different bytes", other, &before, false, "a different ROM"},
      {"unreadable image", missing, &before, false, "a different ROM"},
      {"only the volume", "", &volume, false, nullptr},
      {"audio off", "", &audio, false, "audio output"},
      {"renderer name", "", &name, false, "the renderer"},
      {"audio rate", "", &rate, false, "the audio rate"},
      {"self-test", "", &before, true, "the self-test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IngameLauncherChange ch{c.chosen.c_str(), image.c_str(), &before, c.now, mods.c_str(),
                            snapshot.data(), snapshot.size(), c.selftest};
    const char* got = ingame_launcher_restart_reason(ch);
    if (!c.reason) EXPECT_EQ(got, nullptr) << got;
    else EXPECT_STREQ(got, c.reason);
  }
  // The mods file changed, or appeared, since the launcher opened.
  dir.write("mods/state.toml", "enabled = [\"x\"]\n");
  IngameLauncherChange ch{"", image.c_str(), &before, &before, mods.c_str(), snapshot.data(), snapshot.size(), false};
  EXPECT_STREQ(ingame_launcher_restart_reason(ch), "the mods");
  ch.mod_snapshot = nullptr;
  ch.mod_snapshot_size = 0;
  EXPECT_STREQ(ingame_launcher_restart_reason(ch), "the mods");
}

}  // namespace
