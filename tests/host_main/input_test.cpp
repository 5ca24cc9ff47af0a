// Stick sectors, trigger hysteresis, pad gestures and start-up corrections.
#include <gtest/gtest.h>

#include <string>

#include "host/base/host_contract.h"
#include "host/video/frame_present.h"
#include "host/base/host_globals.h"
#include "host/input/host_input.h"
#include "host/app/host_main.h"
#include "host/app/loop_steps.h"
#include "host/base/host_relaunch.h"
#include "host/config/keybinds.h"
#include "host/config/qvr_config.h"
#include "tests/common/test_dir.h"

namespace {

TEST(Stick, SectorsAndDeadzone) {
  struct {
    int16_t x, y;
    uint8_t want;
  } cases[] = {{0, -32767, 16},      {23170, -23170, 144}, {32767, 0, 128},   {23170, 23170, 160},
               {0, 32767, 32},       {-23170, 23170, 96},  {-32767, 0, 64},   {-23170, -23170, 80},
               {1000, 1000, 0},      {0, 7999, 0}};
  for (const auto& c : cases) EXPECT_EQ(host_stick_direction(c.x, c.y, 8000), c.want) << c.x << "," << c.y;
}

TEST(Triggers, Hysteresis) {
  host_input_empty_slots();
  g_gamepad[0].instance_id = 7;
  HandleGamepadAxisInput(0, 4, 17000);
  EXPECT_TRUE(g_gamepad[0].held & (1u << 15));
  HandleGamepadAxisInput(0, 4, 15000);
  EXPECT_TRUE(g_gamepad[0].held & (1u << 15));
  HandleGamepadAxisInput(0, 4, 11999);
  EXPECT_FALSE(g_gamepad[0].held & (1u << 15));
  host_input_empty_slots();
}

TEST(Gesture, ParseTable) {
  struct {
    const char* text;
    int count;
    uint16_t buttons;
    uint32_t raw;
  } cases[] = {{"select+r3", 2, 0x004, 0x100}, {" select + r3", 2, 0x004, 0x100}, {"select r3", 1, 0x004, 0},
               {"start", 1, 0x008, 0},         {"select+bogus", -1, 0x004, 0},     {"back+l3+a", 3, 0x104, 0x80}};
  for (const auto& c : cases) {
    uint16_t b = 0;
    uint32_t r = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PadGestureParse(c.text, &b, &r, "t", "K"), c.count) << c.text;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(b, c.buttons) << c.text;
    EXPECT_EQ(r, c.raw) << c.text;
  }
}

TEST(Gesture, ConfigureFallsBackAndLatches) {
  PadGesture g;
  testing::internal::CaptureStderr();
  PadGestureConfigure(&g, "Start", "Select+R3", "rewind", "RewindGesture");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"start\" is not a usable gesture; using Select+R3"), std::string::npos) << err;
  EXPECT_EQ(g.buttons, 0x004);
  EXPECT_EQ(g.raw_buttons, 0x100u);
  EXPECT_TRUE(g.enabled);
  EXPECT_TRUE(PadGestureFire(&g, 0x004, 0x100));
  EXPECT_FALSE(PadGestureFire(&g, 0x004, 0x100));  // held: fires once
  EXPECT_FALSE(PadGestureFire(&g, 0x004, 0));      // released
  EXPECT_TRUE(PadGestureFire(&g, 0x004, 0x100));
  testing::internal::CaptureStderr();
  PadGestureConfigure(&g, "NONE", "Select+R3", "rewind", "RewindGesture");
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(g.enabled);
}

TEST(StartUp, CorrectionsAndWindowSize) {
  HostConfig saved = g_config;
  g_config.audio_freq = 8000;
  g_config.audio_samples = 1000;
  g_config.audio_channels = 6;
  g_config.window_scale = 0;
  EXPECT_EQ(host_correct_settings(), 2);
  EXPECT_EQ(g_config.audio_freq, 44100);
  EXPECT_EQ(g_config.audio_samples, 2048);
  EXPECT_EQ(g_config.audio_channels, 2);
  g_config.window_scale = 15;
  EXPECT_EQ(host_correct_settings(), 10);

  g_game = nullptr;
  g_snes_width = 256;
  g_snes_height = 224;
  uint8_t scale = 3;
  g_config.window_width = g_config.window_height = 0;
  g_config.integer_scale = true;
  g_config.display_aspect = 0;
  int w = 0, h = 0;
  host_initial_window_size(&scale, &w, &h);
  EXPECT_EQ(w, 897);
  EXPECT_EQ(h, 672);
  g_config.integer_scale = false;
  host_initial_window_size(&scale, &w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  g_config = saved;
}

// The SHA-256 decides whether the build names the title's image; a CRC-32
// comes along only with it, and only when it is well formed.
TEST(StartUp, TheSha256AloneMakesADigestBuild) {
  const std::string good(64, 'a');
  struct Case {
    std::string sha;
    const char* crc;
    bool digest;
    uint32_t crc_value;
  } cases[] = {
      {good, "DEADbeef", true, 0xDEADBEEFu}, {good, "", true, 0},        {good, "deadbeeg", true, 0},
      {good, "deadbeef0", true, 0},          {std::string(63, 'a'), "deadbeef", false, 0},
      {std::string(65, 'a'), "deadbeef", false, 0}, {"", "deadbeef", false, 0}, {"", "", false, 0},
  };
  for (const Case& c : cases) {
    uint8_t sha[32] = {};
    uint32_t crc = 7;
    EXPECT_EQ(host_decode_digests(c.sha.c_str(), c.crc, sha, &crc), c.digest) << c.sha.size() << " " << c.crc;
    EXPECT_EQ(crc, c.crc_value) << c.crc;
    if (c.digest) {
      EXPECT_EQ(sha[0], 0xAA);
    }
  }
  uint8_t sha[32];
  uint32_t crc = 0;
  EXPECT_TRUE(host_decode_digests(good.c_str(), nullptr, sha, &crc));
}

TEST(Relaunch, ArgumentList) {
  HostRelaunch r{};
  std::snprintf(r.image_path, sizeof r.image_path, "/games/a \"b\"\\");
  std::snprintf(r.resume_path, sizeof r.resume_path, "/x/saves/resume.sav");
  const char* a[8];
  int n = host_relaunch_arguments(r, nullptr, a, 8);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(a[0], "--no-launcher");
  EXPECT_STREQ(a[1], "--rom");
  EXPECT_STREQ(a[2], r.image_path);
  r.open_launcher = true;
  r.has_resume_state = true;
  n = host_relaunch_arguments(r, "my.ini", a, 8);
  ASSERT_EQ(n, 7);
  const char* want[] = {"--launcher", "--config", "my.ini", "--resume-state", r.resume_path, "--rom", r.image_path};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(a[i], want[i]);
}

}  // namespace

namespace {

// Each seat reads its own [playerN] section of keybinds.ini: pad 1 is
// [player1], pad 2 [player2], and seats 3-8 players 3-8.
TEST(MainLoopInput, EverySeatReadsItsOwnBinds) {
  HostConfig saved = g_config;
  for (int p = 1; p <= kKeybindPlayers; ++p) {
    for (int i = 0; i < kKeybindButtons; ++i) keybinds_set_button(p, i, 0);
    keybinds_set_button(p, 1, SDL_SCANCODE_A + (p - 1));  // "b", bit 0 of the pad word
  }
  for (auto& s : g_config.source_player) s = 1;
  for (int seat = 0; seat < 8; ++seat) {
    bool keys[SDL_SCANCODE_COUNT] = {};
    keys[SDL_SCANCODE_A + seat] = true;  // player seat + 1 presses B
    host_loop_read_keyboard(keys, 8);
    const uint32_t word = seat == 0 ? 0x001u : seat == 1 ? 0x001u << 12 : 0u;
    EXPECT_EQ(g_input_state, word) << "seat " << seat + 1;
    for (int s = 2; s < 8; ++s) EXPECT_EQ(g_seat_keys[s], s == seat ? 1 : 0) << "seat " << seat + 1 << ", word " << s + 1;
  }
  // A seat that takes no keyboard input reads nothing.
  g_config.source_player[4] = 0;
  bool keys[SDL_SCANCODE_COUNT] = {};
  keys[SDL_SCANCODE_A + 4] = true;
  host_loop_read_keyboard(keys, 8);
  EXPECT_EQ(g_seat_keys[4], 0);
  for (int p = 1; p <= kKeybindPlayers; ++p) keybinds_reset_player(p);
  g_config = saved;
  g_input_state = 0;
  for (auto& k : g_seat_keys) k = 0;
}

}  // namespace

namespace {

TEST(SelftestPad, AttachedOnlyWithTheSwitchAndAloneInSeatOne) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD));
  HostConfig saved = g_config;
  g_config.enable_gamepad[0] = true;
  // Unset, or no frame (the self-tests' reader says so): no pad.
  for (const char* value : {(const char*)nullptr, "0x10", "5px"}) {
    testdir::ScopedEnv off("RERIRERIRU_OVERLAY_SELFTEST_PAD", value);
    testing::internal::CaptureStderr();
    host_selftest_pad_attach();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(host_selftest_pad(), nullptr);
  }
  testdir::ScopedEnv on("RERIRERIRU_OVERLAY_SELFTEST_PAD", "0");
  testing::internal::CaptureStderr();
  host_selftest_pad_attach();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[overlay_selftest_pad] virtual gamepad attached\n");
  ASSERT_NE(host_selftest_pad(), nullptr);
  host_input_empty_slots();
  testing::internal::CaptureStdout();
  OpenAllGamepads();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_gamepad[0].instance_id, (int32_t)SDL_GetJoystickID(host_selftest_pad()));
  host_selftest_pad_detach();
  host_input_empty_slots();
  g_config = saved;
  SDL_Quit();
}

}  // namespace
