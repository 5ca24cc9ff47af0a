// Setter validation of the widescreen, overlay and HD surface settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "snes/video/widescreen.h"
#include "tests/common/test_dir.h"

namespace {

struct PpuHolder {
  Ppu* p = ppu_init();
  ~PpuHolder() { ppu_free(p); }
};

TEST(WidescreenConfig, ExtraWidthsAreClampedToTheirRanges) {
  PpuHolder h;
  PpuSetExtraSpace(h.p, 100);
  PpuSetExtraSideSpace(h.p, 300, -5, 20);
  EXPECT_EQ(h.p->extra_left, 100);
  EXPECT_EQ(h.p->extra_right, 0);
  EXPECT_EQ(h.p->extra_inset, 16);
  PpuSetWidescreenLayerRepeatBand(h.p, 0, 1, 10);
  PpuSetExtraSpaceCentered(h.p, 0x10000 + 300);
  EXPECT_EQ(h.p->extra, 272);
  EXPECT_EQ(h.p->extra_left, 0);
  EXPECT_EQ(h.p->ws_repeat_band[0][1], 0) << "per-frame bands cleared";
}

TEST(WidescreenConfig, ExtraOverrideSwitchIsCappedAndCached) {
  testdir::ScopedEnv extra("RERIRERIRU_WS_EXTRA", "300");
  EXPECT_EQ(PpuWsExtraOverride(), 272);
  ::setenv("RERIRERIRU_WS_EXTRA", "10", 1);
  EXPECT_EQ(PpuWsExtraOverride(), 272) << "read once for the run";
}

TEST(WidescreenConfig, OverlayBindingAndCaptureRectangles) {
  PpuHolder h;
  std::vector<uint32_t> surf(800 * 240);
  struct { uint32_t pitch; int ok; } pitches[] = {{1022, 0}, {1024, 1}, {1026, 0}, {3200, 1}, {3204, 0}};
  for (auto& c : pitches) EXPECT_EQ(PpuBindOverlaySurface(h.p, 0, surf.data(), c.pitch), c.ok) << c.pitch;
  EXPECT_EQ(PpuBindOverlaySurface(h.p, 5, surf.data(), 1024), 0);

  EXPECT_EQ(PpuSetOverlayOamRange(h.p, 0, 4), 0) << "rectangle 4 empty";
  ASSERT_EQ(PpuSetOverlayCapture(h.p, 4, -300, 10, 1000, 500, 3), 1);
  const PpuOverlayRect& r = h.p->overlay_rect[4];
  EXPECT_EQ(r.left, -272);
  EXPECT_EQ(r.right, 528);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.bottom, 240);
  EXPECT_EQ(r.option, 1);
  EXPECT_EQ(r.oam_count, 128);
  EXPECT_EQ(PpuSetOverlayCapture(h.p, 1, 600, 0, 10, 10, 0), 0) << "empty after clipping";
  EXPECT_EQ(PpuSetOverlayCapture(h.p, 1, 0, 0, 0, 10, 0), 0);
  struct { int first, count, ok; } ranges[] = {{128, 1, 0}, {10, 0, 0}, {10, 119, 0}, {10, 118, 1}};
  for (auto& c : ranges) EXPECT_EQ(PpuSetOverlayOamRange(h.p, c.first, c.count), c.ok) << c.first << "," << c.count;
  EXPECT_EQ(r.oam_start, 10);
  EXPECT_EQ(r.oam_count, 118);
  ASSERT_EQ(PpuBindOverlaySurface(h.p, 4, nullptr, 0), 1);
  EXPECT_EQ(h.p->overlay_rect[4].right, 0) << "unbinding clears the rectangle";
}

TEST(WidescreenConfig, SmallSetters) {
  PpuHolder h;
  struct { int arg, want; } caps[] = {{0, 1}, {1, 2}, {2, 0}, {-1, 0}};
  for (auto& c : caps) {
    PpuSetMode2LayerCapture(h.p, c.arg);
    EXPECT_EQ(h.p->mode2_capture, c.want) << c.arg;
  }
  EXPECT_EQ(PpuGetMode2LayerCapture(h.p), nullptr);
  EXPECT_NE(PpuGetMode2Bg1Palette(h.p), nullptr);

  PpuSetWidescreenHudAlwaysVisible(h.p, 1);
  PpuSetWidescreenHudSplit(h.p, 0x90, 40, 200);
  EXPECT_EQ(h.p->hud_split, 0x90);
  EXPECT_EQ(h.p->hud_oam_band, 0x10);
  PpuSetWidescreenHudSplit(h.p, 0x10, 200, 40);
  EXPECT_EQ(h.p->hud_split, 0x80) << "thresholds out of order: no HUD lines";
  EXPECT_EQ(h.p->hud_left_x, 200) << "thresholds stored anyway";

  PpuSetWsHudOamShiftRange(h.p, 120, 50);
  EXPECT_EQ(h.p->oam_shift_count, 8);
  PpuSetWsHudOamShiftRange2(h.p, 128, 1);
  EXPECT_EQ(h.p->oam_shift2_count, 0);
  PpuSetWsHudOamShift(h.p, 500);
  EXPECT_EQ(h.p->oam_shift_first, 0);
  EXPECT_EQ(h.p->oam_shift_count, 128);
  PpuSetWidescreenWindowExpansion(h.p, 0xFF, 7);
  EXPECT_EQ(h.p->ws_window_expand_width, 63);
  EXPECT_EQ(h.p->ws_window_expand_mode, 3);

  PpuSetWidescreenLayerAnchorBand(h.p, 1, 5, 50, 20, 10);
  EXPECT_EQ(h.p->ws_anchor[1][0].left, 0) << "M must be below N";
  PpuSetWidescreenLayerAnchorBandSlot(h.p, 1, 1, 5, 50, 10, 20);
  EXPECT_EQ(h.p->ws_anchor[1][1].right, 20);
  PpuSetWidescreenLayerWorldMirrorBand(h.p, 0, 5, 4, 0, 100);
  EXPECT_EQ(h.p->ws_world_mirror[0][0].hi, 0);
}

TEST(WidescreenConfig, ElasticBandsAndSplitPoints) {
  PpuHolder h;
  PpuSetExtraSpace(h.p, 32);
  const PpuElasticSegment good[2] = {{0, 128, -64, 128}, {128, 256, 128, 288}};
  PpuSetWidescreenLayerElasticBandSlot(h.p, 2, 0, 1, 100, good, 2);
  EXPECT_EQ(h.p->ws_elastic[0][2].count, 2);
  const PpuElasticSegment overlap[2] = {{0, 128, -64, 128}, {128, 256, 100, 288}};
  PpuSetWidescreenLayerElasticBandSlot(h.p, 2, 0, 1, 100, overlap, 2);
  EXPECT_EQ(h.p->ws_elastic[0][2].count, 0);
  EXPECT_EQ(h.p->ws_elastic[0][2].end, 0) << "rejected band clears the slot";
  const PpuElasticSegment bad_src[1] = {{0, 257, 0, 10}};
  PpuSetWidescreenLayerElasticBand(h.p, 0, 1, 100, bad_src, 1);
  EXPECT_EQ(h.p->ws_elastic[0][0].count, 0);

  ASSERT_TRUE(PpuSetWidescreenLayerElasticSplitBandSlot(h.p, 1, 3, 0, 224, 16, 64, 192, 240));
  const PpuElasticBand& b = h.p->ws_elastic[3][1];
  ASSERT_EQ(b.count, 5);
  const PpuElasticSegment want[5] = {
      {0, 16, -32, -16}, {16, 64, -16, 64}, {64, 192, 64, 192}, {192, 240, 192, 272}, {240, 256, 272, 288}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(b.seg[i].src_start, want[i].src_start) << i;
    EXPECT_EQ(b.seg[i].src_end, want[i].src_end) << i;
    EXPECT_EQ(b.seg[i].dst_start, want[i].dst_start) << i;
    EXPECT_EQ(b.seg[i].dst_end, want[i].dst_end) << i;
  }
  ASSERT_TRUE(PpuSetWidescreenLayerElasticSplitBandSlot(h.p, 1, 3, 0, 224, 5, 5, 9, 9));
  EXPECT_EQ(b.count, 1) << "no split: identity";
  EXPECT_FALSE(PpuSetWidescreenLayerElasticSplitBandSlot(h.p, 1, 3, 0, 224, 10, 200, 100, 250));
  EXPECT_EQ(b.count, 0);
}

TEST(WidescreenConfig, HdSurfaceBinding) {
  PpuHolder h;
  std::vector<uint32_t> buf(800 * 4 * 240 * 4);
  uint8_t* p = reinterpret_cast<uint8_t*>(buf.data());
  const size_t size = buf.size() * 4;
  struct { uint8_t* px; size_t size, pitch; uint32_t w, hgt, s; int ok; } cases[] = {
      {p, size, 2048, 256, 224, 2, 1},      {p, size, 2048, 257, 224, 2, 0},  {p, size, 2048, 256, 224, 5, 0},
      {p, size, 2044, 256, 224, 2, 0},      {p + 2, size, 2048, 256, 224, 2, 0}, {p, size, 2050, 256, 224, 2, 0},
      {p, 2048 * 448 - 4, 2048, 256, 224, 2, 0}, {p, 2048 * 448, 2048, 256, 224, 2, 1}, {p, size, 1024, 256, 241, 1, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(PpuBindMode7HdSurface(h.p, c.px, c.size, c.pitch, c.w, c.hgt, c.s), c.ok)
        << c.pitch << " " << c.w << " " << c.s << " " << c.size;
  EXPECT_EQ(PpuBindMode7HdSurface(h.p, nullptr, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(h.p->m7hd_pixels, nullptr);
  EXPECT_EQ(PpuBindMode7HdSurface(nullptr, p, size, 2048, 256, 224, 2), 0);
}

}  // namespace
