// Overlay drawing primitives: clipping, glyphs, the button face, the
// upscale and the alpha-aware blits.
#include <gtest/gtest.h>

#include <vector>

#include "services/overlay/overlay_blit.h"

namespace {

constexpr uint32_t kCanary = 0xDEADBEEF, kBg = 0xFF000000, kInk = 0xFF12AB34;

struct Framed {
  static constexpr int kPad = 8;
  int w, h, fw;
  std::vector<uint32_t> buf;
  Framed(int w_, int h_) : w(w_), h(h_), fw(w_ + 2 * kPad), buf((size_t)(w_ + 2 * kPad) * (h_ + 2 * kPad), kCanary) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px(x, y) = kBg;
  }
  uint32_t& px(int x, int y) { return buf[(size_t)(y + kPad) * fw + x + kPad]; }
  uint32_t* origin() { return &px(0, 0); }
  int pitch() const { return fw * 4; }
  bool border_intact() const {
    for (int y = 0; y < h + 2 * kPad; ++y)
      for (int x = 0; x < fw; ++x) {
        bool inside = x >= kPad && x < kPad + w && y >= kPad && y < kPad + h;
        if (!inside && buf[(size_t)y * fw + x] != kCanary) return false;
      }
    return true;
  }
};

TEST(OverlayPrimitives, ClippedShapesNeverTouchMemoryOutsideTheImage) {
  struct Case {
    const char* what;
    void (*draw)(uint32_t*, int, int);
    int expect_ink;
  };
  const Case cases[] = {
      {"rect at negative origin", [](uint32_t* p, int w, int h) { snes_ovl_fill_rect(p, w, h, -3, -2, 5, 4, kInk); },
       2 * 2},
      {"rect past the far corner",
       [](uint32_t* p, int w, int h) { snes_ovl_fill_rect(p, w, h, 14, 10, 10, 10, kInk); }, 2 * 2},
      {"rect wholly outside", [](uint32_t* p, int w, int h) { snes_ovl_fill_rect(p, w, h, -20, 3, 5, 5, kInk); }, 0},
      {"rect of zero width", [](uint32_t* p, int w, int h) { snes_ovl_fill_rect(p, w, h, 2, 2, 0, 5, kInk); }, 0},
      {"outline across the corner",
       [](uint32_t* p, int w, int h) { snes_ovl_stroke_rect(p, w, h, -1, -1, 4, 4, kInk); }, 5},
      {"disc of radius 0", [](uint32_t* p, int w, int h) { snes_ovl_fill_disc(p, w, h, 3, 3, 0, kInk); }, 1},
      {"disc of negative radius", [](uint32_t* p, int w, int h) { snes_ovl_fill_disc(p, w, h, 3, 3, -1, kInk); }, 0},
      {"disc at the corner", [](uint32_t* p, int w, int h) { snes_ovl_fill_disc(p, w, h, 0, 0, 1, kInk); }, 3},
      {"glyph at negative origin",
       [](uint32_t* p, int w, int h) { snes_ovl_draw_char(p, w, h, -5, -4, '#', kInk, 1); }, 4},
      {"button past the right edge",
       [](uint32_t* p, int w, int h) { snes_ovl_draw_button(p, w, h, 10, -5, 'A', kInk); }, -1},
      {"scale 0 draws nothing", [](uint32_t* p, int w, int h) { snes_ovl_draw_char(p, w, h, 2, 2, 'A', kInk, 0); },
       0},
  };
  for (const Case& c : cases) {
    // Canary words before and after the packed 16x12 image catch any write
    // outside it; the exact ink count catches writes wrapping into a row.
    constexpr int kGuard = 64, kW = 16, kH = 12;
    std::vector<uint32_t> buf(kGuard * 2 + kW * kH, kCanary);
    for (int i = 0; i < kW * kH; ++i) buf[kGuard + i] = kBg;
    c.draw(buf.data() + kGuard, kW, kH);
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(buf[i], kCanary) << c.what;
      ASSERT_EQ(buf[kGuard + kW * kH + i], kCanary) << c.what;
    }
    int ink = 0;
    for (int i = 0; i < kW * kH; ++i) ink += buf[kGuard + i] == kInk;
    if (c.expect_ink >= 0) {
      EXPECT_EQ(ink, c.expect_ink) << c.what;
    }
  }
}

TEST(OverlayPrimitives, PackedDrawingStaysInsideAnExactlySizedBuffer) {
  // The image is the whole allocation; any write outside lands on the
  // canary words placed right after it.
  std::vector<uint32_t> buf(10 * 6 + 16, kCanary);
  for (int i = 0; i < 60; ++i) buf[i] = kBg;
  snes_ovl_fill_rect(buf.data(), 10, 6, 7, 4, 50, 50, kInk);
  snes_ovl_draw_text(buf.data(), 10, 6, 6, 3, "WWW", kInk, 3);
  snes_ovl_fill_disc(buf.data(), 10, 6, 9, 5, 6, kInk);
  snes_ovl_draw_button(buf.data(), 10, 6, 2, 1, 'B', kInk);
  for (int i = 60; i < (int)buf.size(); ++i) ASSERT_EQ(buf[i], kCanary) << i;
}

TEST(OverlayPrimitives, GlyphFoldingAndClearBits) {
  EXPECT_EQ(snes_ovl_glyph('a'), snes_ovl_glyph('A'));
  EXPECT_EQ(snes_ovl_glyph('z'), snes_ovl_glyph('Z'));
  EXPECT_EQ(snes_ovl_glyph('['), snes_ovl_glyph('?'));
  EXPECT_EQ(snes_ovl_glyph('_'), FONT8X8['_' - 32]) << "the file names the panels show";
  EXPECT_EQ(snes_ovl_glyph(0x80), snes_ovl_glyph('?'));
  EXPECT_EQ(snes_ovl_glyph(7), snes_ovl_glyph('?'));
  EXPECT_EQ(snes_ovl_glyph('{'), snes_ovl_glyph('?'));
  EXPECT_EQ(snes_ovl_glyph('A'), FONT8X8['A' - 32]);

  // Lower case draws exactly the upper-case picture; a space moves the pen.
  std::vector<uint32_t> a(40 * 16, kBg), b(40 * 16, kBg);
  snes_ovl_draw_text(a.data(), 40, 16, 0, 0, "a b", kInk, 1);
  snes_ovl_draw_text(b.data(), 40, 16, 0, 0, "A B", kInk, 1);
  EXPECT_EQ(a, b);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) EXPECT_EQ(a[(size_t)y * 40 + x], kBg);

  // Text over a box keeps the box colour between the strokes.
  const uint32_t box = 0xFF445566;
  std::vector<uint32_t> c(16 * 16, box);
  snes_ovl_draw_char(c.data(), 16, 16, 0, 0, 'O', kInk, 2);
  int inked = 0;
  for (int r = 0; r < 8; ++r)
    for (int col = 0; col < 8; ++col) {
      bool bit = FONT8X8['O' - 32][r] >> col & 1;
      inked += bit;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          EXPECT_EQ(c[(size_t)(2 * r + dy) * 16 + 2 * col + dx], bit ? kInk : box);
    }
  EXPECT_GT(inked, 10);
}

TEST(OverlayPrimitives, ButtonFaceHasRingDarkFaceAndLetter) {
  std::vector<uint32_t> img(19 * 19, kBg);
  const uint32_t green = 0xFF6BE06B;
  snes_ovl_draw_button(img.data(), 19, 19, 0, 0, 'A', green);
  auto at = [&](int x, int y) { return img[(size_t)y * 19 + x]; };
  EXPECT_EQ(at(9, 0), green);   // the ring at the top
  EXPECT_EQ(at(0, 9), green);   // and at the left
  EXPECT_EQ(at(0, 0), kBg);     // corners stay untouched
  EXPECT_EQ(at(9, 2), 0xFF171B25u);
  // 'A' row 0 is 0x0C: columns 2 and 3 inked at (x + 5, y + 5).
  EXPECT_EQ(at(7, 5), green);
  EXPECT_EQ(at(8, 5), green);
  EXPECT_EQ(at(6, 5), 0xFF171B25u);
}

TEST(OverlayBlit, AlphaZeroOpaqueAndBlended) {
  struct Case {
    uint32_t src, dst, expect;
  };
  const Case cases[] = {
      {0x00FFFFFF, 0xFF123456, 0xFF123456},
      {0xFF171B25, 0xFF000000, 0xFF171B25},
      {0x80FFFFFF, 0xFF000000, 0xFF808080},
      {0x40FF0000, 0x0000FF00, 0xFF40BF00},  // 255*64/255 = 64, 255*191/255 = 191
  };
  for (const Case& c : cases) {
    uint32_t d = c.dst;
    snes_ovl_blit_panel_rect(&d, 4, 1, 1, &c.src, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(d, c.expect) << std::hex << c.src;
  }
}

TEST(OverlayBlit, RectClipsAndRejectsBadSizes) {
  Framed img(8, 8);
  std::vector<uint32_t> src(4, 0xFFFFFFFF);
  snes_ovl_blit_panel_rect(img.origin(), img.pitch(), 8, 8, src.data(), 2, 2, -3, -3, 6, 6);
  snes_ovl_blit_panel_rect(img.origin(), img.pitch(), 8, 8, src.data(), 2, 2, 6, 6, 9, 9);
  EXPECT_TRUE(img.border_intact());
  EXPECT_EQ(img.px(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img.px(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(img.px(3, 3), kBg);
  EXPECT_EQ(img.px(7, 7), 0xFFFFFFFFu);
  Framed untouched(8, 8);
  snes_ovl_blit_panel_rect(untouched.origin(), 0, 8, 8, src.data(), 2, 2, 0, 0, 4, 4);
  snes_ovl_blit_panel_rect(untouched.origin(), untouched.pitch(), 8, 8, src.data(), 0, 2, 0, 0, 4, 4);
  snes_ovl_blit_panel_rect(untouched.origin(), untouched.pitch(), 8, 8, nullptr, 2, 2, 0, 0, 4, 4);
  EXPECT_EQ(untouched.px(0, 0), kBg);
}

// Where the aspect fit puts a source: the bounding box of its pixels.
struct Box {
  int x0, y0, x1, y1;
};
Box fitted(int sw, int sh, int dw, int dh) {
  std::vector<uint32_t> src((size_t)sw * sh, 0xFFFFFFFF), dst((size_t)dw * dh, 0);
  snes_ovl_blit_panel(dst.data(), dw * 4, dw, dh, src.data(), sw, sh);
  Box b{dw, dh, -1, -1};
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      if (dst[(size_t)y * dw + x]) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

TEST(OverlayBlit, AspectFitCentresTheSource) {
  struct Case {
    int sw, sh, dw, dh;
    Box expect;
  };
  const Case cases[] = {
      {512, 448, 1024, 448, {256, 0, 767, 447}},
      {512, 448, 512, 896, {0, 224, 511, 671}},
      {512, 448, 512, 448, {0, 0, 511, 447}},
      {512, 176, 640, 480, {0, 130, 639, 349}},  // relatively wider: full width, 220 high
      {256, 224, 300, 448, {0, 93, 299, 354}},
  };
  for (const Case& c : cases) {
    Box b = fitted(c.sw, c.sh, c.dw, c.dh);
    EXPECT_EQ(b.x0, c.expect.x0) << c.dw << "x" << c.dh;
    EXPECT_EQ(b.y0, c.expect.y0);
    EXPECT_EQ(b.x1, c.expect.x1);
    EXPECT_EQ(b.y1, c.expect.y1);
  }
}

TEST(OverlayBlit, UpscaleRepeatsEachPixelInATwoByTwoBlock) {
  std::vector<uint32_t> src(256 * 224), dst(512 * 448, 0);
  for (size_t i = 0; i < src.size(); ++i) src[i] = (uint32_t)(i * 2654435761u);
  snes_ovl_upscale_frame(dst.data(), 512 * 4, 512, 448, src.data(), 256 * 4, 256, 224);
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 512; ++x) ASSERT_EQ(dst[(size_t)y * 512 + x], src[(size_t)(y / 2) * 256 + x / 2]);
  std::vector<uint32_t> keep(4, 7);
  snes_ovl_upscale_frame(keep.data(), 0, 2, 2, src.data(), 256 * 4, 256, 224);
  snes_ovl_upscale_frame(keep.data(), 8, 2, 2, src.data(), -4, 256, 224);
  EXPECT_EQ(keep, std::vector<uint32_t>(4, 7));
}

// The sampler against the per-pixel rule the thumbnails were made by, at
// the usual width (its fast path), widescreen widths and odd sizes.
TEST(OverlayBlit, ThumbnailSamplesTheRuleAtEveryWidth) {
  struct Size {
    int w, h;
  };
  for (const Size sz : {Size{256, 224}, Size{256, 239}, Size{320, 224}, Size{800, 224}, Size{255, 200}, Size{130, 112}}) {
    std::vector<uint32_t> src((size_t)sz.w * sz.h);
    for (size_t i = 0; i < src.size(); i++) src[i] = (uint32_t)(i * 2654435761u);
    std::vector<uint32_t> got(128 * 112, 0), want(128 * 112, 0);
    snes_ovl_sample_thumb(got.data(), 128, 112, src.data(), sz.w, sz.h);
    for (int y = 0; y < 112; ++y)
      for (int x = 0; x < 128; ++x)
        want[y * 128 + x] = src[(size_t)(y * sz.h / 112) * sz.w + ((x * sz.w) >> 7)] | 0xFF000000u;
    EXPECT_EQ(got, want) << sz.w << "x" << sz.h;
  }
}

}  // namespace
