// The SDL renderer's presentation shortcuts (opaque frame texture, no clear
// under a frame that covers the output) against the ARGB texture and clear
// of old: the same frames (top bytes at random, as the frame never shows
// them) at several window sizes and scaling settings, over a window that
// held something else, must leave the same window.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "host/base/host_globals.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "tests/common/test_dir.h"

namespace {

constexpr int kW = 256, kH = 224;

class SdlFastPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_config;
    saved_w_ = g_snes_width;
    saved_h_ = g_snes_height;
    video_.emplace("SDL_VIDEO_DRIVER", "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    g_config.output_method = 1;
    g_config.shader = nullptr;
    g_snes_width = kW;
    g_snes_height = kH;
  }
  void TearDown() override {
    sdl_renderer_set_fast_present(true);
    SDL_Quit();
    g_config = saved_;
    g_snes_width = saved_w_;
    g_snes_height = saved_h_;
    video_.reset();
  }

  // Two frames through a fresh window and renderer; the window's pixels
  // (colour bits) after the second.
  std::vector<uint32_t> shown(bool fast, int win_w, int win_h, uint32_t seed) {
    sdl_renderer_set_fast_present(fast);
    SDL_Window* window = SDL_CreateWindow("fast present", win_w, win_h, 0);
    EXPECT_NE(window, nullptr) << SDL_GetError();
    if (!window) return {};
    RendererFuncs t{};
    sdl_renderer_fill(&t);
    std::vector<uint32_t> out;
    if (t.Init(window)) {
      // Something on screen before the first frame, for a missing clear to show.
      SDL_Renderer* r = SDL_GetRenderer(window);
      SDL_SetRenderDrawColor(r, 200, 30, 90, 255);
      SDL_RenderClear(r);
      SDL_RenderPresent(r);
      std::mt19937 rng(seed);
      for (int frame = 0; frame < 2; frame++) {
        uint8_t* px = nullptr;
        int pitch = 0;
        t.BeginDraw(kW, kH, &px, &pitch);
        EXPECT_NE(px, nullptr);
        if (!px) break;
        for (int y = 0; y < kH; y++) {
          auto* row = reinterpret_cast<uint32_t*>(px + (long)pitch * y);
          for (int x = 0; x < kW; x++) row[x] = (uint32_t)rng();
        }
        t.EndDraw();
      }
      SDL_Surface* s = SDL_GetWindowSurface(window);
      EXPECT_NE(s, nullptr) << SDL_GetError();
      if (s) {
        EXPECT_EQ(s->format, SDL_PIXELFORMAT_XRGB8888);
        for (int y = 0; y < s->h; y++) {
          auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + (long)s->pitch * y);
          for (int x = 0; x < s->w; x++) out.push_back(row[x] & 0xFFFFFF);
        }
      }
    }
    t.Destroy();
    SDL_DestroyWindow(window);
    return out;
  }

  HostConfig saved_;
  int saved_w_ = 0, saved_h_ = 0;
  std::optional<testdir::ScopedEnv> video_;
};

TEST_F(SdlFastPresent, WindowsShowTheSamePixelsAsTheLiteralForm) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{256, 224}, {299, 224}, {320, 240}, {512, 448}, {600, 500}, {200, 180}, {1021, 767}};
  uint32_t seed = 1;
  for (bool linear : {false, true})
    for (bool ignore_aspect : {false, true})
      for (bool integer : {false, true})
        for (const Size& sz : sizes) {
          g_config.linear_filtering = linear;
          g_config.ignore_aspect_ratio = ignore_aspect;
          g_config.integer_scale = integer;
          SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " linear " << linear << " ignore aspect "
                                          << ignore_aspect << " integer " << integer);
          const std::vector<uint32_t> literal = shown(false, sz.w, sz.h, seed);
          const std::vector<uint32_t> fast = shown(true, sz.w, sz.h, seed);
          ASSERT_EQ(literal.size(), (size_t)sz.w * sz.h);
          ASSERT_TRUE(literal == fast);
          seed++;
        }
}

}  // namespace
