// Overlay line writer, layer capture planes and the raster field dump.
#include <cstring>
#include <string>

#include "snes/video/widescreen.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

// Mode 1, BG1 over BG2: BG1 tiles 1 (colour 3, palette 2) on the left half
// of the screen only, BG2 tiles 2 (colour 5, palette 1) everywhere.
void two_layers(Scene& s, uint8_t mode) {
  s.hide_all_sprites();
  s.w(0x05, mode);
  s.w(0x2C, 0x03);
  s.w(0x07, 0x04);
  s.w(0x08, 0x08);
  s.w(0x0B, 0x11);  // both layers' tiles at 0x1000
  s.solid(0x1000, 1, 4, 3);
  s.solid(0x1000, 2, 4, 5);
  for (int ty = 0; ty < 32; ty++)
    for (int tx = 0; tx < 32; tx++) {
      s.map(0x400, tx, ty, tx < 16 ? (uint16_t)(0x0800 | 1) : 0);
      s.map(0x800, tx, ty, (uint16_t)(0x0400 | 2));
    }
  s.ppu->cgram[0x23] = bgr(31, 0, 0);
  s.ppu->cgram[0x15] = bgr(0, 31, 0);
}

TEST(Overlay, WriterPlacesScreenColumnsByTheSurfaceMargin) {
  for (uint32_t pitch : {1024u, 2112u}) {
    Scene s;
    two_layers(s, 0x01);
    const int width = (int)pitch / 4, m = (width - 256) / 2;
    std::vector<uint32_t> ov((size_t)width * 224, 0x12345678);
    ASSERT_EQ(PpuBindOverlaySurface(s.ppu, 0, ov.data(), pitch), 1);
    ASSERT_EQ(PpuSetOverlayCapture(s.ppu, 0, -20, 0, 320, 100, 1), 1);
    auto f = s.fast();
    const uint32_t red = 0xFF000000u | rgb_out(31, 0, 0);
    EXPECT_EQ(ov[(size_t)4 * width + m + 0], red) << pitch;
    EXPECT_EQ(ov[(size_t)4 * width + m + 200], 0u) << "transparent BG1 pixel";
    if (m) {
      EXPECT_EQ(ov[4 * (size_t)width + 0], 0u) << "margin columns written, BG1 empty there";
      EXPECT_EQ(m, 136);
    }
    EXPECT_EQ(ov[(size_t)150 * width + m], 0u) << "rows outside the rectangle only cleared";
    // The cut-out leaves BG2 where BG1 was captured; below the rectangle BG1 shows.
    EXPECT_EQ(Scene::px(f, 5, 10), rgb_out(0, 31, 0));
    EXPECT_EQ(Scene::px(f, 150, 10), rgb_out(31, 0, 0));
  }
}

TEST(Overlay, SpriteCaptureLine) {
  Scene s;
  s.hide_all_sprites();
  s.w(0x2C, 0x10);
  s.w(0x01, 0x00);
  s.solid(0x0000, 4, 4, 6);
  s.sprite(3, 40, 20, 4, 0x30);
  s.sprite(9, 80, 20, 4, 0x30);
  s.ppu->cgram[0x86] = bgr(0, 0, 31);
  std::vector<uint32_t> ov(256 * 224, 0x77);
  ASSERT_EQ(PpuBindOverlaySurface(s.ppu, 4, ov.data(), 1024), 1);
  ASSERT_EQ(PpuSetOverlayCapture(s.ppu, 4, 0, 0, 256, 224, 1), 1);
  ASSERT_EQ(PpuSetOverlayOamRange(s.ppu, 0, 8), 1);
  auto f = s.fast();
  const uint32_t blue = rgb_out(0, 0, 31);
  EXPECT_EQ(ov[22 * 256 + 42], 0xFF000000u | blue) << "sprite 3 captured";
  EXPECT_EQ(ov[22 * 256 + 82], 0u) << "sprite 9 outside the OAM range";
  EXPECT_EQ(Scene::px(f, 23, 42), 0u) << "cut out of the picture";
  EXPECT_EQ(Scene::px(f, 23, 82), blue);
}

TEST(LayerCapture, PlanesOfTheCapturedLayerAndBg1Palette) {
  for (uint8_t mode : {0x01, 0x02}) {
    Scene s;
    two_layers(s, mode);
    PpuSetMode2LayerCapture(s.ppu, 1);  // BG2
    std::memset(s.ppu->capture_index, 0xEE, sizeof s.ppu->capture_index);
    s.fast();
    const uint8_t* idx = PpuGetMode2LayerCapture(s.ppu);
    const uint8_t* pal = PpuGetMode2Bg1Palette(s.ppu);
    ASSERT_NE(idx, nullptr);
    EXPECT_EQ(idx[10 * 256 + 5], 0x15) << (int)mode;
    EXPECT_EQ(idx[10 * 256 + 200], 0x15);
    EXPECT_EQ(pal[10 * 256 + 5], 0x20) << "BG1 palette where BG1 is drawn";
    EXPECT_EQ(pal[10 * 256 + 200], 0x00) << "and where its map entry is 0";

    PpuSetMode2LayerCapture(s.ppu, 0);  // BG1: BG2 no longer fills the index plane
    s.fast();
    EXPECT_EQ(idx[10 * 256 + 5], 0x23);
    EXPECT_EQ(idx[10 * 256 + 200], 0x00);
  }
}

TEST(RasterFieldDump, JsonMember) {
  PpuRasterField f{};
  f.regs.inidisp = 0x0F;
  f.regs.tm = 0x13;
  f.regs.hofs[0] = 300;
  char buf[512];
  size_t n = raster_dump_field(buf, sizeof buf, "x", &f);
  const std::string head =
      "\"x\":{\"count\":0,\"dropped\":0,\"base\":{\"inidisp\":\"0x0F\",\"tm\":\"0x13\",\"tmw\":\"0x00\","
      "\"cgadsub\":\"0x00\",\"bg1h\":300,\"bg1v\":0},\"entries\":[";
  EXPECT_EQ(std::string(buf, n), head + "]}");

  f.count = 2;
  f.dropped = 7;
  f.entries[0] = PpuRasterEntry{36, 0x2100, 0x80};
  f.entries[1] = PpuRasterEntry{37, 0x212C, 0x01};
  n = raster_dump_field(buf, sizeof buf, "x", &f);
  std::string got(buf, n);
  EXPECT_NE(got.find("\"dropped\":7"), std::string::npos);
  EXPECT_NE(got.find("[{\"l\":261,\"r\":\"0x2100\",\"v\":\"0x80\"},{\"l\":0,\"r\":\"0x212C\",\"v\":\"0x01\"}]}"),
            std::string::npos)
      << got;

  // A buffer too small for the header: truncated, terminated, within bounds.
  char small[40];
  std::memset(small, 'Z', sizeof small);
  n = raster_dump_field(small, 32, "x", &f);
  EXPECT_LT(n, 32u);
  EXPECT_EQ(small[n], '\0');
  EXPECT_EQ(small[32], 'Z');
}

}  // namespace
