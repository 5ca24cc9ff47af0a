// Television colour tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "snes/video/color_lut.h"
#include "tests/common/test_dir.h"

namespace {

uint8_t encoded(double u) {
  double e = u <= 0.0031308 ? 12.92 * u : 1.055 * std::pow(u, 1 / 2.4) - 0.055;
  return (uint8_t)(e * 255 + 0.5);
}

TEST(ColorLut, NamesAndKinds) {
  int k = -1;
  EXPECT_EQ(snes_color_lut_kind_from_name("CRT", &k), 0);
  EXPECT_EQ(snes_color_lut_kind_from_name(nullptr, &k), 0);
  ASSERT_EQ(snes_color_lut_kind_from_name("trinitron", &k), 1);
  EXPECT_EQ(k, 3);
  EXPECT_STREQ(snes_color_lut_kind_name(2), "Composite");
  EXPECT_STREQ(snes_color_lut_kind_name(9), "Raw");
  EXPECT_EQ(snes_color_lut_setup_kind(4), -1);
  EXPECT_EQ(snes_color_lut_active(), 0);
}

TEST(ColorLut, InactiveMapLeavesThePicture) {
  ASSERT_EQ(snes_color_lut_setup_kind(0), 0);
  std::vector<uint32_t> px = {0x00123456, 0xFF00FF00, 0x00FFFFFF};
  auto copy = px;
  snes_color_lut_map(px.data(), px.data(), px.size());
  EXPECT_EQ(px, copy);
  std::vector<uint32_t> out(3);
  snes_color_lut_map(px.data(), out.data(), 3);
  EXPECT_EQ(out, px);
}

TEST(ColorLut, BlackIsTheDisplaysBlackLevelAndMapKeepsTheTopByte) {
  const double black[3] = {0.004, 0.012, 0.002};
  for (int kind = 1; kind <= 3; kind++) {
    ASSERT_EQ(snes_color_lut_setup_kind(kind), 1);
    uint8_t b = encoded(black[kind - 1]);
    EXPECT_NE(b, 0);
    EXPECT_EQ(snes_color_lut_entry(0), (uint32_t)b << 16 | b << 8 | b) << kind;
    // White stays near white, and the channels follow the colour index.
    uint32_t w = snes_color_lut_entry(0x7FFF);
    EXPECT_GE((w >> 16) & 0xFF, 200u);
    uint32_t red = snes_color_lut_entry(31);
    EXPECT_GT((red >> 16) & 0xFF, (red >> 8) & 0xFF);
    uint32_t src[2] = {0xAB000000u, 0x00F80000u};  // black with a top byte; full red
    uint32_t dst[2];
    snes_color_lut_map(src, dst, 2);
    EXPECT_EQ(dst[0], 0xAB000000u | snes_color_lut_entry(0));
    EXPECT_EQ(dst[1], snes_color_lut_entry(31));
  }
  snes_color_lut_setup_kind(0);
}

TEST(ColorLut, ScreenSwitchBuildsTheNamedKind) {
  testdir::ScopedEnv screen("RERIRERIRU_SCREEN", "composite");
  snes_color_lut_setup_kind(0);
  ASSERT_EQ(snes_color_lut_setup(), 1);
  EXPECT_EQ(snes_color_lut_active(), 1);
  const uint8_t b = encoded(0.012);
  EXPECT_EQ(snes_color_lut_entry(0), (uint32_t)b << 16 | b << 8 | b) << "the composite table";
  snes_color_lut_setup_kind(0);
}

}  // namespace
