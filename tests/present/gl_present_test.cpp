// Real windows under Xvfb with Mesa: a known 256x224 pattern through the
// OpenGL renderer (plain quad and a pass-through preset) and through SDL's
// software renderer, read back and compared.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/base/host_globals.h"
#include "host/video/opengl.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "tests/common/gl_driver_keep.h"
#include "tests/common/test_dir.h"

namespace {

constexpr int kW = 256, kH = 224;

uint32_t pattern(int x, int y) {
  // Distinct quadrant colours plus a gradient, so flips and channel swaps show.
  uint32_t r = (x < kW / 2) ? 0xFF : 0x20, g = (y < kH / 2) ? 0xE0 : 0x10, b = (uint32_t)(x ^ y) & 0xFF;
  return r << 16 | g << 8 | b;
}

void fill(uint8_t* px, int pitch) {
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(px + (long)pitch * y);
    for (int x = 0; x < kW; ++x) row[x] = pattern(x, y);
  }
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back((uint8_t)c);
  std::fclose(f);
  return out;
}

// Pixel (x, y) from the top of a bottom-up 32-bit BMP, as 0x00RRGGBB.
uint32_t bmp_pixel(const std::vector<uint8_t>& bmp, int w, int h, int x, int y) {
  const uint8_t* p = &bmp[54 + ((size_t)(h - 1 - y) * w + x) * 4];
  return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

void save_png_from_bmp(const std::vector<uint8_t>& bmp, int w, int h, const char* name) {
  std::vector<uint8_t> rgb((size_t)w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = bmp_pixel(bmp, w, h, x, y);
      rgb[((size_t)y * w + x) * 3 + 0] = (uint8_t)(p >> 16);
      rgb[((size_t)y * w + x) * 3 + 1] = (uint8_t)(p >> 8);
      rgb[((size_t)y * w + x) * 3 + 2] = (uint8_t)p;
    }
  stbi_write_png(name, w, h, 3, rgb.data(), w * 3);
}

class GlPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
    saved_ = g_config;
    video_.emplace("SDL_VIDEO_DRIVER", "x11");
    in_dir_.emplace(dir_.path);  // screenshots and pictures land in the test's folder
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    g_config.ignore_aspect_ratio = true;  // the picture fills the 256x224 window 1:1
    g_config.linear_filtering = false;
    g_config.integer_scale = false;
    g_config.shader = nullptr;
  }
  void TearDown() override {
    test_keep_gl_driver_loaded();
    if (destroy_) destroy_();  // the renderer's context and buffers go before the window
    destroy_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
    g_config = saved_;
    video_.reset();
    in_dir_.reset();
  }
  HostConfig saved_;
  std::optional<testdir::ScopedEnv> video_;
  testdir::TempDir dir_;
  std::optional<testdir::ScopedCwd> in_dir_;
  SDL_Window* window_ = nullptr;
  void (*destroy_)() = nullptr;
};

std::vector<uint8_t> gl_frame_screenshot(RendererFuncs& t) {
  for (int i = 0; i < 2; ++i) {
    uint8_t* px = nullptr;
    int pitch = 0;
    t.BeginDraw(kW, kH, &px, &pitch);
    EXPECT_NE(px, nullptr);
    EXPECT_EQ(pitch, kW * 4);
    if (!px) return {};
    fill(px, pitch);
    if (i == 1) OpenGLRenderer_RequestScreenshot();
    t.EndDraw();
  }
  return read_file(opengl_last_screenshot_path());
}

TEST_F(GlPresent, PatternThroughQuadAndPassThroughPreset) {
  g_config.output_method = 2;
  RendererFuncs t{};
  OpenGLRenderer_Create(&t);
  window_ = SDL_CreateWindow("gl present", kW, kH, SDL_WINDOW_OPENGL);
  ASSERT_NE(window_, nullptr) << SDL_GetError();
  destroy_ = t.Destroy;
  ASSERT_TRUE(t.Init(window_));
  int ow = 0, oh = 0;
  t.GetOutputSize(&ow, &oh);
  ASSERT_EQ(ow, kW);
  ASSERT_EQ(oh, kH);

  std::vector<uint8_t> plain = gl_frame_screenshot(t);
  ASSERT_EQ(plain.size(), 54u + kW * kH * 4);
  EXPECT_EQ(plain[0], 'B');
  EXPECT_EQ(plain[1], 'M');
  for (int y = 0; y < kH; y += 7)
    for (int x = 0; x < kW; x += 5) ASSERT_EQ(bmp_pixel(plain, kW, kH, x, y), pattern(x, y)) << x << "," << y;
  save_png_from_bmp(plain, kW, kH, "gl_plain.png");

  std::string preset = std::string(KAVOSET_TEST_DATA_DIR) + "/fixtures/two_pass.glslp";
  g_config.shader = preset.c_str();
  t.Reconfigure();
  std::vector<uint8_t> shaded = gl_frame_screenshot(t);
  ASSERT_EQ(shaded.size(), plain.size());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(bmp_pixel(shaded, kW, kH, x, y), pattern(x, y)) << "preset at " << x << "," << y;
  g_config.shader = nullptr;
  t.Reconfigure();
}

TEST_F(GlPresent, SoftwareRendererShowsThePattern) {
  g_config.output_method = 1;
  window_ = SDL_CreateWindow("sdl present", kW, kH, 0);
  ASSERT_NE(window_, nullptr) << SDL_GetError();
  g_snes_width = kW;
  g_snes_height = kH;
  RendererFuncs t{};
  sdl_renderer_fill(&t);
  destroy_ = t.Destroy;
  ASSERT_TRUE(t.Init(window_));
  uint8_t* px = nullptr;
  int pitch = 0;
  t.BeginDraw(kW, kH, &px, &pitch);
  ASSERT_NE(px, nullptr);
  fill(px, pitch);
  t.EndDraw();
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  SDL_Surface* x = SDL_ConvertSurface(s, SDL_PIXELFORMAT_XRGB8888);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->w, kW);
  ASSERT_EQ(x->h, kH);
  std::vector<uint8_t> rgb((size_t)kW * kH * 3);
  for (int yy = 0; yy < kH; ++yy) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(x->pixels) + (long)x->pitch * yy);
    for (int xx = 0; xx < kW; ++xx) {
      ASSERT_EQ(row[xx] & 0xFFFFFF, pattern(xx, yy)) << xx << "," << yy;
      rgb[((size_t)yy * kW + xx) * 3 + 0] = (uint8_t)(row[xx] >> 16);
      rgb[((size_t)yy * kW + xx) * 3 + 1] = (uint8_t)(row[xx] >> 8);
      rgb[((size_t)yy * kW + xx) * 3 + 2] = (uint8_t)row[xx];
    }
  }
  stbi_write_png("sdl_software.png", kW, kH, 3, rgb.data(), kW * 3);
  SDL_DestroySurface(x);
}

}  // namespace
