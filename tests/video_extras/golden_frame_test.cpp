// Scenes that fill the video memories with a fixed pseudo-random pattern, so
// every layer, tile, sprite and colour path of their mode takes part. The
// fast renderer must draw exactly what the per-pixel reference renderer
// draws, and the dormant widescreen, overlay, capture and HD settings must
// leave the plain picture untouched while no extra columns are bound.

#include <algorithm>

#include "snes/video/widescreen.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

struct RegWrite { uint8_t reg, value; };

struct GoldenScene {
  const char* name;
  std::vector<RegWrite> writes;
  bool raster;  // per-line scroll changes while drawing
  // The two renderers are specified with different offset-per-tile rows in
  // mode 2; the PPU tests pin the fast form with a hand-built picture.
  bool renderers_agree;
};

// Index of the first differing pixel, or -1.
long first_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); i++)
    if (a[i] != b[i]) return (long)i;
  return a.size() == b.size() ? -1 : (long)std::min(a.size(), b.size());
}

void fill_memories(Ppu* ppu, uint32_t seed) {
  uint32_t x = seed;
  auto next = [&]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (auto& w : ppu->vram) w = (uint16_t)next();
  for (auto& c : ppu->cgram) c = (uint16_t)(next() & 0x7FFF);
  for (auto& o : ppu->oam) o = (uint16_t)next();
  for (auto& h : ppu->high_oam) h = (uint8_t)next();
}

void raster_line(Scene& s, const GoldenScene& g, int l) {
  if (!g.raster) return;
  s.w(0x0D, (uint8_t)(l * 3));
  s.w(0x0D, 0);
  s.w(0x32, (uint8_t)(0x20 | (l & 31)));
}

std::vector<uint32_t> draw(const GoldenScene& g, uint32_t flags) {
  Scene s;
  fill_memories(s.ppu, 0x9E3779B9u);
  for (const RegWrite& w : g.writes) s.w(w.reg, w.value);
  s.bind(flags);
  for (int l = 1; l <= 224; l++) {
    raster_line(s, g, l);
    ppu_runLine(s.ppu, l);
  }
  return s.surface;
}

std::vector<GoldenScene> scenes() {
  return {
      {"mode1_bg3prio_subscreen_windows",
       {{0x05, 0x09}, {0x01, 0x02}, {0x07, 0x10}, {0x08, 0x21}, {0x09, 0x32}, {0x0B, 0x42}, {0x0C, 0x05},
        {0x0F, 0x13}, {0x0F, 0x01}, {0x10, 0x40}, {0x10, 0x00}, {0x2C, 0x17}, {0x2D, 0x06}, {0x23, 0x23},
        {0x25, 0x83}, {0x26, 40}, {0x27, 200}, {0x28, 90}, {0x29, 120}, {0x2A, 0x01}, {0x2E, 0x11},
        {0x30, 0x52}, {0x31, 0x47}},
       false, true},
      {"mode1_big_tiles_mosaic_subtract",
       {{0x05, 0x31}, {0x06, 0x33}, {0x07, 0x13}, {0x08, 0x22}, {0x0B, 0x31}, {0x2C, 0x13}, {0x2D, 0x10},
        {0x30, 0x02}, {0x31, 0xC2}, {0x32, 0xE5}, {0x00, 0x0C}},
       true, true},
      {"mode0_four_layers_xnor_sprite_window",
       {{0x05, 0x00}, {0x01, 0x63}, {0x07, 0x03}, {0x08, 0x10}, {0x09, 0x20}, {0x0A, 0x30}, {0x0B, 0x21},
        {0x0C, 0x43}, {0x11, 0x77}, {0x11, 0x00}, {0x2C, 0x1F}, {0x25, 0x0A}, {0x26, 10}, {0x27, 70},
        {0x28, 60}, {0x29, 180}, {0x2B, 0x03}, {0x2E, 0x10}, {0x31, 0x21}, {0x32, 0x4A}},
       false, true},
      {"mode2_offset_per_tile",
       {{0x05, 0x02}, {0x07, 0x11}, {0x08, 0x24}, {0x09, 0x38}, {0x0B, 0x65}, {0x12, 0x08}, {0x12, 0x00},
        {0x13, 0x05}, {0x13, 0x00}, {0x2C, 0x13}, {0x31, 0x00}},
       true, false},
      {"mode3_8bpp_big_bg2",
       {{0x05, 0x23}, {0x07, 0x40}, {0x08, 0x50}, {0x0B, 0x20}, {0x2C, 0x13}, {0x2D, 0x02}, {0x30, 0x02},
        {0x31, 0x01}},
       false, true},
      {"mode7_rotated_tile0_mosaic",
       {{0x05, 0x07}, {0x06, 0x21}, {0x1A, 0xC0}, {0x1B, 0xB5}, {0x1B, 0x00}, {0x1C, 0x4A}, {0x1C, 0x00},
        {0x1D, 0xB6}, {0x1D, 0xFF}, {0x1E, 0xB5}, {0x1E, 0x00}, {0x1F, 0x80}, {0x1F, 0x00}, {0x20, 0x70},
        {0x20, 0x00}, {0x2C, 0x11}, {0x31, 0x30}, {0x32, 0x88}},
       true, true},
      {"mode7_clip_flip_dim",
       {{0x05, 0x07}, {0x00, 0x09}, {0x1A, 0x83}, {0x1B, 0x40}, {0x1B, 0x01}, {0x1E, 0x40}, {0x1E, 0x01},
        {0x0D, 0x20}, {0x0D, 0x1F}, {0x2C, 0x11}, {0x2E, 0x01}, {0x23, 0x02}, {0x26, 30}, {0x27, 220}},
       false, true},
  };
}

TEST(VideoExtrasGolden, FastRendererDrawsWhatTheReferenceRendererDraws) {
  for (const GoldenScene& g : scenes()) {
    if (!g.renderers_agree) continue;
    std::vector<uint32_t> fast = draw(g, kPpuRenderFast);
    std::vector<uint32_t> ref = draw(g, 0);
    long at = first_difference(fast, ref);
    EXPECT_EQ(at, -1) << g.name << ": first difference at row " << at / 256 << " column " << at % 256;
  }
}

}  // namespace

namespace {

// The settings that act only on extra columns, an HD surface, the layer
// capture and an overlay without cut-out leave the picture of every scene
// untouched while no extra columns are bound.
void line_enhancer(Ppu*, int, int, void*) {}

TEST(VideoExtrasGolden, DormantSettingsWithoutExtraColumnsKeepThePicture) {
  for (const GoldenScene& g : scenes()) {
    Scene s;
    fill_memories(s.ppu, 0x9E3779B9u);
    for (const RegWrite& w : g.writes) s.w(w.reg, w.value);
    s.bind(kPpuRenderFast);
    std::vector<uint32_t> hd(256 * 2 * 224 * 2), ov(256 * 224);
    ASSERT_EQ(PpuBindMode7HdSurface(s.ppu, hd.data(), hd.size() * 4, 2048, 256, 224, 2), 1);
    ASSERT_EQ(PpuBindOverlaySurface(s.ppu, 0, ov.data(), 1024), 1);
    ASSERT_EQ(PpuSetOverlayCapture(s.ppu, 0, 0, 0, 256, 224, 0), 1);
    PpuSetMode2LayerCapture(s.ppu, 0);
    PpuSetWidescreenLineEnhancer(s.ppu, line_enhancer, nullptr);
    PpuSetWidescreenLayerMirror(s.ppu, 0x3);
    PpuSetWidescreenLayerRepeatBand(s.ppu, 2, 1, 200);
    PpuSetWidescreenLayerStretchBand(s.ppu, 3, 50, 100);
    PpuSetWidescreenLayerMarginGap(s.ppu, 0, 8, 8);
    PpuSetWidescreenLayerAnchorBand(s.ppu, 1, 1, 224, 40, 200);
    const PpuElasticSegment seg[1] = {{0, 256, -10, 266}};
    PpuSetWidescreenLayerElasticBand(s.ppu, 0, 1, 224, seg, 1);
    PpuSetWidescreenWindowExpansion(s.ppu, 63, 3);
    for (int l = 1; l <= 224; l++) {
      raster_line(s, g, l);
      ppu_runLine(s.ppu, l);
    }
    EXPECT_EQ(first_difference(s.surface, draw(g, kPpuRenderFast)), -1) << g.name;
  }
}

}  // namespace
