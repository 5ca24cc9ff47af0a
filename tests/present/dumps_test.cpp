// PPM pictures, the presentation log, OSD placement, the frozen-screen
// composition and the Screenshot command's throttle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/host_globals.h"
#include "host/video/picture_dumps.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"
#include "services/overlay/overlay_images.h"
#include "tests/common/test_dir.h"

// Test doubles for the play services' images.
static uint32_t s_osd[8 * 8], s_film[512 * 176];
static bool s_show_osd = false, s_show_film = false;
static int s_film_h = 176;
int snes_osd_image(const uint32_t** p, int* w, int* h) {
  *p = s_osd;
  *w = 8;
  *h = 8;
  return s_show_osd;
}
int snes_osd_volume_image(const uint32_t** p, int* w, int* h) {
  *p = nullptr;
  *w = *h = 0;
  return 0;
}
void snes_osd_present_done() {}
// The renderers' messages (a screenshot that cannot be written, a shader or
// a renderer that is not used).
void snes_osd_push_wrapped(const char*, int) {}
void snes_osd_queue_wrapped(const char*, int) {}
int snes_savestate_menu_overlay_image(const uint32_t** p, int* w, int* h) {
  *p = nullptr;
  *w = *h = 0;
  return 0;
}
int snes_rewind_overlay_image(const uint32_t** p, int* w, int* h) {
  *p = s_film;
  *w = 512;
  *h = s_film_h;
  return s_show_film;
}
// The letters the frozen screens are asked for, -1 before any.
static int s_browser_letters = -1, s_film_letters = -1;
void snes_savestate_menu_set_letters(int scale) { s_browser_letters = scale; }
void snes_rewind_set_letters(int scale) { s_film_letters = scale; }

namespace {
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::string s;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += (char)c;
  std::fclose(f);
  return s;
}

TEST(Ppm, RowsFollowThePitchAndChannelOrder) {
  uint32_t px[2 * 3] = {0x112233, 0x445566, 0xDEAD, 0x778899, 0xAABBCC, 0xBEEF};  // pitch 3 pixels
  testdir::TempDir dir;
  fs::path d = dir.path;
  ASSERT_TRUE(ppm_write_file((d / "a.ppm").c_str(), px, 12, 2, 2));
  std::string s = slurp(d / "a.ppm");
  std::string want = "P6\n2 2\n255\n";
  want += std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC", 12);
  EXPECT_EQ(s, want);
}

TEST(PresentDumps, SeriesLogAndSingleScreenshot) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  {
    testdir::ScopedEnv series("RERIRERIRU_SCREENSHOT_DIR", d.string());
    testdir::ScopedEnv from("RERIRERIRU_SCREENSHOT_FROM", "100");
    testdir::ScopedEnv to("RERIRERIRU_SCREENSHOT_TO", "102");
    testdir::ScopedEnv every("RERIRERIRU_SCREENSHOT_FRAME", "16");
    testdir::ScopedEnv single("RERIRERIRU_SCREENSHOT", (d / "shot.ppm").string());
    host_present_dumps_reset();
    uint32_t black = 0;
    for (uint32_t f = 0; f < 110; ++f) {
      g_present_frame = f;
      g_present_alpha = 1.0;
      host_present_dumps(&black, 4, 1, 1);
      if (f == 15) {
        EXPECT_FALSE(fs::exists(d / "shot.ppm"));
      }
      if (f == 16) {
        EXPECT_TRUE(fs::exists(d / "shot.ppm"));
      }
    }
    host_present_dumps_reset();
  }
  EXPECT_TRUE(fs::exists(d / "present_000000.ppm"));
  EXPECT_TRUE(fs::exists(d / "present_000002.ppm"));
  EXPECT_FALSE(fs::exists(d / "present_000003.ppm"));
  EXPECT_EQ(slurp(d / "presents.csv"),
            "present,frame,alpha,crc32,luma\n"
            "0,100,1.0000,00000000,0.000\n"
            "1,101,1.0000,00000000,0.000\n"
            "2,102,1.0000,00000000,0.000\n");
}

TEST(Osd, PlacementAtDivisorOneAndTwo) {
  for (auto& p : s_osd) p = 0xFFFF0000;
  s_show_osd = true;
  for (int d : {1, 2}) {
    std::vector<uint32_t> pic(64 * 32, 0);
    ComposeOsd(pic.data(), 64 * 4, 64, 32, d);
    int x0 = 4 / d, size = 8 / d;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        bool inside = x >= x0 && x < x0 + size && y >= x0 && y < x0 + size;
        ASSERT_EQ(pic[y * 64 + x] & 0xFFFFFF, inside ? 0xFF0000u : 0u) << "d=" << d << " " << x << "," << y;
      }
  }
  s_show_osd = false;
}

// A renderer double that hands out a buffer and remembers the size asked for.
std::vector<uint32_t> s_target;
int s_target_w, s_target_h;
void fake_begin(int w, int h, uint8_t** px, int* pitch) {
  s_target.assign((size_t)w * h, 0x123456);
  s_target_w = w;
  s_target_h = h;
  *px = reinterpret_cast<uint8_t*>(s_target.data());
  *pitch = w * 4;
}
void fake_end() {}

TEST(FrozenScreen, FilmstripBandHeight) {
  for (auto& p : s_film) p = 0xFF00FF00;
  s_show_film = true;
  g_renderer_funcs = RendererFuncs{nullptr, nullptr, nullptr, fake_begin, fake_end, nullptr};
  struct {
    int frozen_h, film_h, band;
  } cases[] = {{224, 176, 176}, {160, 176, 320 / 3}};
  for (const auto& c : cases) {
    g_frozen_w = 256;
    g_frozen_h = c.frozen_h;
    for (int i = 0; i < 256 * c.frozen_h; ++i) g_frozen_frame[i] = 0x0000FF;
    s_film_h = c.film_h;
    PresentFrozenWithOverlay();
    ASSERT_EQ(s_target_w, 512);
    ASSERT_EQ(s_target_h, c.frozen_h * 2);
    int H = s_target_h;
    EXPECT_EQ(s_target[(size_t)(H - c.band) * 512 + 10] & 0xFFFFFF, 0x00FF00u) << c.frozen_h;
    EXPECT_EQ(s_target[(size_t)(H - c.band - 1) * 512 + 10] & 0xFFFFFF, 0x0000FFu) << c.frozen_h;
  }
  s_show_film = false;
  g_frozen_w = g_frozen_h = 0;
}

// The browser and the filmstrip are drawn in large letters where the
// window shows them at half their size or less: a window at scale 1 (the
// frame 224 rows high on the window), not one at scale 2 or 3.
int s_output_w, s_output_h;
void fake_output(int* w, int* h) {
  *w = s_output_w;
  *h = s_output_h;
}

TEST(FrozenScreen, LargeLettersWhereTheWindowHalvesThePanels) {
  g_renderer_funcs = RendererFuncs{nullptr, nullptr, fake_output, fake_begin, fake_end, nullptr};
  g_frozen_w = 256;
  g_frozen_h = 224;
  const struct {
    int w, h, letters;
  } sizes[] = {{299, 224, 2}, {598, 448, 1}, {897, 672, 1}, {400, 300, 2}, {0, 0, 1}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.w);
    s_output_w = c.w;
    s_output_h = c.h;
    s_browser_letters = s_film_letters = -1;
    PresentFrozenWithOverlay();
    EXPECT_EQ(s_browser_letters, c.letters);
    EXPECT_EQ(s_film_letters, c.letters);
  }
  g_frozen_w = g_frozen_h = 0;
}

TEST(Screenshot, OpenGlOnlyAndThrottled) {
  HostConfig saved = g_config;
  g_config.output_method = 0;
  testing::internal::CaptureStderr();
  RequestScreenshot(100.0);
  RequestScreenshot(100.3);  // within 0.5 s: dropped
  RequestScreenshot(100.9);
  std::string err = testing::internal::GetCapturedStderr();
  size_t first = err.find("Screenshots require OutputMethod = OpenGL");
  ASSERT_NE(first, std::string::npos);
  size_t second = err.find("Screenshots require", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(err.find("Screenshots require", second + 1), std::string::npos);
  g_config = saved;
}

// A log or an overlay dump whose file cannot be made (a pipe in its place)
// is tried again at each presentation, and the refusal is said once; once
// the place is free the file is written.
TEST(PresentDumps, WhatCannotBeWrittenIsTriedAgainAndSaidOnce) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  const fs::path log = d / "presents.csv", dump = d / "film.ppm";
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dump.c_str(), 0600), 0);
  testdir::ScopedEnv log_switch("RERIRERIRU_PRESENT_LOG", log.string());
  testdir::ScopedEnv dump_switch("RERIRERIRU_REWIND_DUMP", dump.string());
  host_present_dumps_reset();
  for (auto& p : s_film) p = 0xFF00FF00;
  s_show_film = true;
  g_renderer_funcs = RendererFuncs{nullptr, nullptr, nullptr, fake_begin, fake_end, nullptr};
  auto count = [](const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
    return n;
  };
  uint32_t black = 0;
  testing::internal::CaptureStderr();
  for (uint32_t f = 0; f < 6; ++f) {
    if (f == 3) {
      fs::remove(log);
      fs::remove(dump);
    }
    g_present_frame = f;
    g_present_alpha = 1.0;
    host_present_dumps(&black, 4, 1, 1);
    PresentFrozenWithOverlay();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  host_present_dumps_reset();
  s_show_film = false;
  EXPECT_EQ(count(err, "present log: cannot create " + log.string() + ": it is a pipe, not a regular file"),
            1u)
      << err;
  EXPECT_EQ(count(err, "[overlay_dump] cannot write " + dump.string() + ": it is a pipe, not a regular file"),
            1u)
      << err;
  EXPECT_EQ(count(err, "[overlay_dump] wrote " + dump.string()), 1u) << err;
  EXPECT_EQ(slurp(log),
            "present,frame,alpha,crc32,luma\n3,3,1.0000,00000000,0.000\n4,4,1.0000,00000000,0.000\n"
            "5,5,1.0000,00000000,0.000\n");
  EXPECT_EQ(slurp(dump).rfind("P6\n", 0), 0u);
}

}  // namespace
