// Frame geometry, frame blending and the window scale rules.
#include <gtest/gtest.h>

#include <vector>

#include "host/base/host_contract.h"
#include "host/video/frame_present.h"
#include "host/base/host_globals.h"
#include "host/input/host_input.h"
#include "host/play/live_settings.h"
#include "host/base/host_paths.h"
#include "host/config/qvr_config.h"
#include "launcher/menu/trovik_frame_blend.h"
#include "tests/common/test_dir.h"

namespace {

int32_t s_ask_w = 0, s_ask_h = 0;
void ask_size(int32_t, int32_t, int32_t* w, int32_t* h) {
  *w = s_ask_w;
  *h = s_ask_h;
}

TEST(FrameGeometry, TitleRulesAndLimits) {
  GameHost host{};
  g_game = &host;
  FrameGeometry g = frame_geometry(800, 600);
  EXPECT_EQ(g.width, 256);
  EXPECT_EQ(g.height, 224);
  EXPECT_EQ(g.pitch, 1024);
  EXPECT_EQ(g.extra, 0);

  host.widescreen = 1;
  host.frame_size = ask_size;
  struct {
    int32_t w, h, want_w, want_h, extra;
  } cases[] = {{912, 224, 256, 224, 0}, {432, 224, 432, 224, 88}, {432, 241, 432, 224, 88}, {0, 0, 256, 224, 0}};
  for (const auto& c : cases) {
    s_ask_w = c.w;
    s_ask_h = c.h;
    g = frame_geometry(800, 600);
    EXPECT_EQ(g.width, c.want_w) << c.w;
    EXPECT_EQ(g.height, c.want_h) << c.h;
    EXPECT_EQ(g.extra, c.extra) << c.w;
    EXPECT_EQ(g.pitch, c.want_w * 4);
  }
  // Without a widescreen frame any other width is refused: the surface pitch
  // is fixed at 256 pixels.
  host.widescreen = 0;
  s_ask_w = 320;
  s_ask_h = 224;
  g = frame_geometry(800, 600);
  EXPECT_EQ(g.width, 256);
  EXPECT_EQ(g.pitch, 1024);
  g_game = nullptr;
}

TEST(FrameGeometry, SpriteLimitFlagFollowsTheSetting) {
  HostConfig saved = g_config;
  g_config.no_sprite_limits = true;
  EXPECT_EQ(frame_geometry(0, 0).flags & 8, 8u);
  g_config.no_sprite_limits = false;
  EXPECT_EQ(frame_geometry(0, 0).flags & 8, 0u);
  g_config = saved;
}

TEST(FrameBlend, MixesWithTheKeptFrameAndHoldsOnRepeats) {
  TrovikFrameBlend* b = trovik_frame_blend_create();
  ASSERT_NE(b, nullptr);
  std::vector<uint32_t> a(4, 0x00FF0000), c(4, 0x000000FF);
  EXPECT_EQ(trovik_frame_blend_apply(b, a.data(), 2, 2, 8), 0);  // first frame: only kept
  EXPECT_EQ(a[0], 0x00FF0000u);
  std::vector<uint32_t> c2 = c;
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, c2.data(), 2, 2, 8), 1);
  EXPECT_EQ(c2[0], 0x007F007Fu);
  std::vector<uint32_t> c3 = c;  // the kept frame is still the first one
  EXPECT_EQ(trovik_frame_blend_apply(b, c3.data(), 2, 2, 8), 1);
  EXPECT_EQ(c3[0], 0x007F007Fu);
  std::vector<uint32_t> z(4, 0);  // now the kept frame is c
  EXPECT_EQ(trovik_frame_blend_apply(b, z.data(), 2, 2, 8), 1);
  EXPECT_EQ(z[0], 0x0000007Fu);
  trovik_frame_blend_reset(b);
  EXPECT_EQ(trovik_frame_blend_apply_holding(b, z.data(), 2, 2, 8), 0);
  EXPECT_EQ(trovik_frame_blend_apply(b, z.data(), 2, 2, 4), 0);  // stride below 4 x width
  trovik_frame_blend_destroy(b);
  trovik_frame_blend_destroy(nullptr);
}

TEST(WindowScale, BaseSizesAndLargestScale) {
  HostConfig saved = g_config;
  g_game = nullptr;
  g_snes_width = 256;
  g_snes_height = 224;
  g_config.integer_scale = true;
  g_config.display_aspect = 0;
  WindowBase b = window_base_size();
  EXPECT_EQ(b.bw, 299);
  EXPECT_EQ(b.bh, 224);
  g_config.integer_scale = false;
  b = window_base_size();
  EXPECT_EQ(b.bw, 320);
  EXPECT_EQ(b.bh, 240);
  SDL_Rect usable{0, 0, 1920, 1040};
  EXPECT_EQ(window_largest_scale(usable, 31, 1, 1, 1, b), 4);
  g_config = saved;
}

TEST(WindowHitTest, EdgesResizeAndFullscreenIsNormal) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
  SDL_Window* w = SDL_CreateWindow("hit", 200, 100, 0);
  ASSERT_NE(w, nullptr);
  struct {
    int x, y;
    SDL_HitTestResult want;
  } cases[] = {{5, 5, SDL_HITTEST_RESIZE_TOPLEFT},     {100, 5, SDL_HITTEST_RESIZE_TOP},
               {195, 5, SDL_HITTEST_RESIZE_TOPRIGHT},  {5, 50, SDL_HITTEST_RESIZE_LEFT},
               {195, 50, SDL_HITTEST_RESIZE_RIGHT},    {5, 95, SDL_HITTEST_RESIZE_BOTTOMLEFT},
               {100, 95, SDL_HITTEST_RESIZE_BOTTOM},   {195, 95, SDL_HITTEST_RESIZE_BOTTOMRIGHT},
               {100, 50, SDL_HITTEST_NORMAL}};
  g_win_flags = 0;
  for (const auto& c : cases) {
    SDL_Point p{c.x, c.y};
    EXPECT_EQ(HitTestCallback(w, &p, nullptr), c.want) << c.x << "," << c.y;
  }
  g_win_flags = 1;
  SDL_Point p{5, 5};
  EXPECT_EQ(HitTestCallback(w, &p, nullptr), SDL_HITTEST_NORMAL);
  g_win_flags = 0;
  SDL_DestroyWindow(w);
  SDL_Quit();
}

}  // namespace

namespace {

TEST(LiveSettings, RunAheadAloneLeavesGamepadsOpenAndPadChangesReopen) {
  // Applying settings reads keybinds.ini beside the executable: here, a folder of the test's own.
  testdir::TempDir dir;
  rerireriru_paths_override_exe((dir / "kavoset").c_str());
  HostConfig old = g_config;
  host_input_empty_slots();
  g_gamepad[0].instance_id = 42;  // a pad "open" in slot 1
  g_pad_buttons = 0x100;
  g_config.run_ahead = old.run_ahead + 1;
  ApplyLiveSettings(old);
  EXPECT_EQ(g_gamepad[0].instance_id, 42);
  EXPECT_EQ(g_pad_buttons, 0x100u);
  HostConfig before = g_config;
  g_config.source_player[1] = before.source_player[1] == 1 ? 2 : 1;
  testing::internal::CaptureStdout();
  ApplyLiveSettings(before);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_gamepad[0].instance_id, -1);
  EXPECT_EQ(g_pad_buttons, 0u);
  g_config = old;
  rerireriru_paths_override_exe(nullptr);
}

}  // namespace
