// Margin fills: the merges on synthetic scratch lines, the span split and
// margin gap, and a mirrored layer drawn through the line driver.
#include <gtest/gtest.h>

#include <vector>

#include "snes/video/widescreen.h"
#include "snes/video/ws_shadow.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

// Scratch line whose visible column x holds 0x8000 + x (x 0-255), the
// backdrop code elsewhere; target all backdrop.
struct Lines {
  uint16_t target[kPpuLineWidth], scratch[kPpuLineWidth];
  Lines() {
    for (int i = 0; i < kPpuLineWidth; i++) target[i] = scratch[i] = 0x0500;
    for (int x = 0; x < 256; x++) scratch[x + kPpuLineOrigin] = (uint16_t)(0x8000 + x);
  }
  int at(int x) const {  // source column shown at screen x, -1 = backdrop
    uint16_t v = target[x + kPpuLineOrigin];
    return v == 0x0500 ? -1 : v - 0x8000;
  }
};

struct Fixture {
  Ppu* p = ppu_init();
  explicit Fixture(int extra) { PpuSetExtraSpace(p, (uint32_t)extra); }
  ~Fixture() { ppu_free(p); }
};

TEST(MarginFill, PaddingRepeatAndMirror) {
  Fixture f(16);
  Lines m;
  PpuMergePaddedBackground(f.p, m.target, m.scratch, false, false);
  EXPECT_EQ(m.at(-1), 1);
  EXPECT_EQ(m.at(-16), 16);
  EXPECT_EQ(m.at(256), 254);
  EXPECT_EQ(m.at(271), 239);
  EXPECT_EQ(m.at(-17), -1);
  EXPECT_EQ(m.at(100), 100);

  PpuSetExtraSideSpace(f.p, 4, 16, 0);
  Lines r;
  PpuMergePaddedBackground(f.p, r.target, r.scratch, true, true);
  EXPECT_EQ(r.at(-1), 255);
  EXPECT_EQ(r.at(-16), 240) << "full width on both sides in a repeat band";
  EXPECT_EQ(r.at(256), 0);
  Lines narrow;
  PpuMergePaddedBackground(f.p, narrow.target, narrow.scratch, true, false);
  EXPECT_EQ(narrow.at(-4), 252);
  EXPECT_EQ(narrow.at(-5), -1) << "only the left extra";
}

TEST(MarginFill, StretchSpreadsTheLineOverTheMargins) {
  Fixture f(32);
  Lines m;
  PpuMergeStretchedBackground(f.p, m.target, m.scratch);
  EXPECT_EQ(m.at(-32), 0);
  EXPECT_EQ(m.at(287), 255);
  EXPECT_EQ(m.at(128), 160 * 256 / 320);
}

TEST(MarginFill, ElasticSamplesEachTargetAtTheCentreOfItsInterval) {
  Fixture f(64);
  Lines m;
  const PpuElasticSegment seg[1] = {{0, 128, -64, 128}};
  PpuMergeElasticBackground(f.p, m.target, m.scratch, seg, 1);
  for (int x = -64; x < 128; x++) EXPECT_EQ(m.at(x), ((x + 64) * 2 + 1) * 128 / 384) << x;
  EXPECT_EQ(m.at(-64), 0);
  EXPECT_EQ(m.at(127), 127);
  EXPECT_EQ(m.at(-65), -1);
  EXPECT_EQ(m.at(128), -1) << "columns outside every segment stay empty";
}

TEST(MarginFill, WorldMirrorReflectsAtTheBandEdges) {
  Fixture f(16);
  Lines m;
  // Band of world columns [110, 300) at scroll 100: screen [10, 200).
  PpuMergeWorldMirroredBackground(f.p, m.target, m.scratch, 110, 300, 100);
  EXPECT_EQ(m.at(10), 10);
  EXPECT_EQ(m.at(9), 10);
  EXPECT_EQ(m.at(0), 19);
  EXPECT_EQ(m.at(-5), 24);
  EXPECT_EQ(m.at(200), 199);
  EXPECT_EQ(m.at(210), 189);
}

TEST(MarginFill, MergesKeepLargerEntries) {
  Fixture f(16);
  Lines m;
  m.target[kPpuLineOrigin - 1] = 0xF000;
  PpuMergePaddedBackground(f.p, m.target, m.scratch, false, false);
  EXPECT_EQ(m.target[kPpuLineOrigin - 1], 0xF000);
}

TEST(MarginFill, SpanSplitAndMarginGap) {
  PpuWindows w{{0, 256}, 1, 0};
  PpuSpanShifts sh{{7}};
  for (int x : {0, 256, -3, 300}) {
    PpuWindowsSplit(&w, &sh, x);
    EXPECT_EQ(w.nr, 1) << x;
  }
  w.bits = 1;
  PpuWindowsSplit(&w, &sh, 100);
  ASSERT_EQ(w.nr, 2);
  EXPECT_EQ(w.edges[1], 100);
  EXPECT_EQ(w.edges[2], 256);
  EXPECT_EQ(w.bits, 3) << "the new span keeps the mask bit";
  EXPECT_EQ(sh.shift[1], 7);
  // Split inside the second of three spans moves the later mask bit up.
  PpuWindows w3{{0, 50, 100, 256}, 3, 0x4};
  PpuSpanShifts s3{{1, 2, 3}};
  PpuWindowsSplit(&w3, &s3, 70);
  EXPECT_EQ(w3.nr, 4);
  EXPECT_EQ(w3.bits, 0x8);
  EXPECT_EQ(s3.shift[2], 2);
  EXPECT_EQ(s3.shift[3], 3);

  Fixture f(16);
  PpuSetWidescreenLayerMarginGap(f.p, 0, 8, 24);
  PpuWindows g{{-16, 272}, 1, 0};
  PpuSpanShifts gs{};
  PpuApplyMarginGap(f.p, 0, &g, &gs);
  ASSERT_EQ(g.nr, 3);
  EXPECT_EQ(g.edges[1], 0);
  EXPECT_EQ(g.edges[2], 256);
  EXPECT_EQ(gs.shift[0], -8);
  EXPECT_EQ(gs.shift[1], 0);
  EXPECT_EQ(gs.shift[2], 24);
}

TEST(MarginFill, WindowExpansionWidensTheNamedLayersWindows) {
  Fixture f(16);
  ppu_write(f.p, 0x23, 0x02);  // BG1 window 1
  ppu_write(f.p, 0x26, 100);
  ppu_write(f.p, 0x27, 149);
  PpuWindows w;
  PpuWindows_CalcWithExtra(&w, f.p, 0, 10, 16, 16);
  ASSERT_EQ(w.nr, 3);
  EXPECT_EQ(w.edges[1], 100);
  EXPECT_EQ(w.edges[2], 150);
  PpuSetWidescreenWindowExpansion(f.p, 0x01, 1);
  PpuWindows_CalcWithExtra(&w, f.p, 0, 10, 16, 16);
  ASSERT_EQ(w.nr, 3);
  EXPECT_EQ(w.edges[1], 84);
  EXPECT_EQ(w.edges[2], 166);
  EXPECT_EQ(w.bits, 0x2);
  PpuWindows_CalcWithExtra(&w, f.p, 1, 10, 16, 16);
  EXPECT_EQ(w.nr, 1) << "BG2 not named, no window of its own";
  PpuSetWidescreenWindowExpansion(f.p, 0x01, 2);
  PpuWindows_CalcWithExtra(&w, f.p, 0, 10, 16, 16);
  EXPECT_EQ(w.edges[1], 100) << "mode bit 1 widens window 2 only";
}

// A mode 1 picture whose BG1 column x has CGRAM colour 1 + (x >> 3) % 15
// through 8-pixel tiles, drawn 16 columns wider on each side.
struct WideScene {
  Scene s;
  static constexpr int E = 16, W = 256 + 2 * E;
  std::vector<uint32_t> out = std::vector<uint32_t>(W * 224);
  WideScene() {
    s.hide_all_sprites();
    s.w(0x05, 0x01);
    s.w(0x2C, 0x01);
    s.w(0x07, 0x04);  // map at 0x400
    s.w(0x0B, 0x01);  // tiles at 0x1000
    for (int t = 1; t < 16; t++) {
      s.solid(0x1000, t, 4, t);
      s.ppu->cgram[t] = bgr(t * 2, 31 - t * 2, t);
    }
    for (int ty = 0; ty < 32; ty++)
      for (int tx = 0; tx < 32; tx++) s.map(0x400, tx, ty, (uint16_t)(1 + tx % 15));
  }
  void draw(void (*setup)(Ppu*)) {
    PpuBeginDrawing(s.ppu, reinterpret_cast<uint8_t*>(out.data()), W * 4, kPpuRenderFast);
    PpuSetExtraSpace(s.ppu, E);
    if (setup) setup(s.ppu);
    for (int l = 1; l <= 224; l++) ppu_runLine(s.ppu, l);
  }
  uint32_t px(int line, int x) const { return out[(size_t)(line - 1) * W + x + E]; }
  uint32_t tile_color(int tile) const { return rgb_out(tile * 2, 31 - tile * 2, tile); }
};

TEST(MarginFill, LayerPoliciesFillTheMargins) {
  WideScene w;
  w.draw(nullptr);
  EXPECT_EQ(w.px(5, -1), w.tile_color(1 + 31 % 15)) << "plain: the map continues";

  w.draw([](Ppu* p) { PpuSetWidescreenLayerMirror(p, 1); });
  EXPECT_EQ(w.px(5, -1), w.px(5, 1));
  EXPECT_EQ(w.px(5, 256), w.px(5, 254));
  EXPECT_EQ(w.px(5, -9), w.tile_color(2));

  w.draw([](Ppu* p) { PpuSetWidescreenLayerRepeatBand(p, 0, 1, 10); });
  EXPECT_EQ(w.px(5, -1), w.px(5, 255));
  EXPECT_EQ(w.px(5, 256), w.px(5, 0));
  EXPECT_EQ(w.px(20, -1), w.tile_color(1 + 31 % 15)) << "outside the band: direct";

  w.draw([](Ppu* p) { PpuSetWidescreenLayerClamp(p, 1); });
  EXPECT_EQ(w.px(5, -1), 0u) << "clamped: empty margins show the black backdrop";

  w.draw([](Ppu* p) {
    PpuSetWidescreenLayerStretchBand(p, 0, 1, 224);
  });
  EXPECT_EQ(w.px(5, -16), w.tile_color(1));
  EXPECT_EQ(w.px(5, 271), w.tile_color(1 + 31 % 15));
}

TEST(MarginFill, MarginGapAndAnchorBandsShiftTheMarginContent) {
  WideScene w;
  w.draw([](Ppu* p) { PpuSetWidescreenLayerMarginGap(p, 0, 64, 0); });
  // Screen -1 fetches plane column -1 - 64 = 447: tile 55 % 32 = 23.
  EXPECT_EQ(w.px(5, -1), w.tile_color(1 + 23 % 15));
  EXPECT_EQ(w.px(5, 0), w.tile_color(1));

  w.draw([](Ppu* p) { PpuSetWidescreenLayerAnchorBand(p, 0, 1, 224, 32, 224); });
  // Columns 0-31 move to -16..15, 32-223 stay, 224-255 move to 240..271.
  EXPECT_EQ(w.px(5, -16), w.tile_color(1));
  EXPECT_EQ(w.px(5, 20), 0u) << "the gap left by the moved part is empty";
  EXPECT_EQ(w.px(5, 40), w.tile_color(1 + 5 % 15));
  EXPECT_EQ(w.px(5, 271), w.tile_color(1 + 31 % 15));
}

int s_enhancer_calls[2];
void count_enhancer(Ppu*, int line, int screen, void* user) {
  if (line == 5 && user == &s_enhancer_calls) s_enhancer_calls[screen]++;
}

TEST(MarginFill, LineEnhancerIsCalledAndItsPixelsAreLeftOut) {
  WideScene w;
  w.draw([](Ppu* p) { PpuSetWidescreenLineEnhancer(p, count_enhancer, &s_enhancer_calls); });
  EXPECT_EQ(s_enhancer_calls[0], 1);
  EXPECT_EQ(s_enhancer_calls[1], 0) << "no sub screen in this scene";
  EXPECT_EQ(w.px(5, -1), 0u) << "BG1 margins belong to the enhancer";
  EXPECT_EQ(w.px(5, 0), w.tile_color(1));
  w.draw([](Ppu* p) {
    PpuSetWidescreenLineEnhancer(p, count_enhancer, &s_enhancer_calls);
    PpuSetWidescreenLayerViewportInset(p, 0, 8, 0);
  });
  EXPECT_EQ(w.px(5, 7), 0u) << "inside the viewport inset";
  EXPECT_EQ(w.px(5, 8), w.tile_color(2));
  EXPECT_EQ(w.px(5, 255), w.tile_color(1 + 31 % 15));
  EXPECT_EQ(w.px(5, 256), 0u) << "the viewport ends at column 255";
}

TEST(MarginFill, Bg3HudLinesMoveToTheScreenEdges) {
  WideScene w;
  // BG3 takes the place of BG1: 2-bit tiles at 0x1000 (colours 1-3 only).
  w.s.w(0x2C, 0x04);
  w.s.w(0x09, 0x04);  // BG3 map at 0x400
  w.s.w(0x0C, 0x01);  // BG3 tiles at 0x1000
  for (int t = 1; t < 16; t++) w.s.solid(0x1000, t, 2, 1 + t % 3);
  for (int i = 0; i < 4; i++) w.s.ppu->cgram[i] = bgr(i * 10, 0, 31 - i * 10);
  w.draw([](Ppu* p) {
    PpuSetWidescreenHudSplit(p, 20, 64, 192);
    PpuSetWidescreenBg3Widen(p, 1);
  });
  auto bg3 = [](int tile) { return rgb_out((1 + tile % 3) * 10, 0, 31 - (1 + tile % 3) * 10); };
  // HUD line: columns 0-63 shift to -16..47, 192-255 to 208..271.
  EXPECT_EQ(w.px(10, -16), bg3(1));
  EXPECT_EQ(w.px(10, 47), bg3(1 + 7 % 15));
  const uint32_t backdrop = rgb_out(0, 0, 31);
  EXPECT_EQ(w.px(10, 50), backdrop);
  EXPECT_EQ(w.px(10, 100), bg3(1 + 12 % 15));
  EXPECT_EQ(w.px(10, 271), bg3(1 + 31 % 15));
  EXPECT_EQ(w.px(10, 200), backdrop);
  // Below the HUD the layer is drawn as usual.
  EXPECT_EQ(w.px(30, 0), bg3(1));
}

TEST(MarginFill, WorldTileShadowSuppliesMarginTiles) {
  WideScene w;
  WsShadowReset();
  g_ppu = w.s.ppu;
  w.s.solid(0x1000, 9, 4, 9);
  w.draw([](Ppu* p) {
    WsShadowSetWorld(0, 1024, 0);
    WsShadowFrame(p);
    // World tile column 127 lies left of the screen at world X 1024.
    for (int r = 0; r < 32; r++) WsShadowForceTile(0, 127, r, 9);
  });
  EXPECT_EQ(w.px(5, -8), w.tile_color(9));
  EXPECT_EQ(w.px(5, -9), w.tile_color(1 + 30 % 15)) << "no shadow tile there: the live map";
  EXPECT_EQ(w.px(5, 0), w.tile_color(1));
  uint64_t st[kWsStatCount];
  WsShadowGetMarginStats(0, st);
  EXPECT_GT(st[kWsStatHitLeft], 0u);
  g_ppu = nullptr;
  WsShadowReset();
  WsShadowFrame(w.s.ppu);  // not requested again: inactive
}

}  // namespace
