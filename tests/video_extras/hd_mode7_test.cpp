// HD mode 7: pixel repetition where super-sampling does not apply, the
// super-sampled path against the integer path, and a mismatched surface.
#include "snes/video/widescreen.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

// Mode 7 plane of 8x8 tiles, tile (tx, ty) = 1 + (tx + ty) % 7, each pixel
// colour = tile * 16 + x + y.
void mode7_scene(Scene& s) {
  s.hide_all_sprites();
  s.w(0x05, 0x07);
  s.w(0x2C, 0x11);
  for (int ty = 0; ty < 128; ty++)
    for (int tx = 0; tx < 128; tx++) s.ppu->vram[ty * 128 + tx] = (uint16_t)((s.ppu->vram[ty * 128 + tx] & 0xFF00) | (1 + (tx + ty) % 7));
  for (int t = 1; t < 8; t++)
    for (int p = 0; p < 64; p++) {
      uint16_t& w = s.ppu->vram[t * 64 + p];
      w = (uint16_t)((w & 0xFF) | (t * 16 + (p & 7) + (p >> 3)) << 8);
    }
  for (int i = 0; i < 256; i++) s.ppu->cgram[i] = (uint16_t)(i * 37 & 0x7FFF);
}

void matrix(Scene& s, int a, int b, int c, int d) {
  s.w16(0x1B, (uint16_t)a);
  s.w16(0x1C, (uint16_t)b);
  s.w16(0x1D, (uint16_t)c);
  s.w16(0x1E, (uint16_t)d);
}

std::vector<uint32_t> hd_frame(Scene& s, uint32_t scale, std::vector<uint32_t>* host) {
  std::vector<uint32_t> hd(256 * scale * 224 * scale, 0x77777777);
  EXPECT_EQ(PpuBindMode7HdSurface(s.ppu, hd.data(), hd.size() * 4, 256 * scale * 4, 256, 224, scale), 1);
  *host = s.fast();
  PpuBindMode7HdSurface(s.ppu, nullptr, 0, 0, 0, 0, 0);
  return hd;
}

::testing::AssertionResult IsRepetition(const std::vector<uint32_t>& hd, const std::vector<uint32_t>& host,
                                        uint32_t s) {
  for (uint32_t y = 0; y < 224 * s; y++)
    for (uint32_t x = 0; x < 256 * s; x++)
      if (hd[y * 256 * s + x] != host[(y / s) * 256 + x / s])
        return ::testing::AssertionFailure() << "row " << y << " col " << x;
  return ::testing::AssertionSuccess();
}

TEST(HdMode7, ScaleOneAndForcedBlankRepeatTheHostRow) {
  Scene s;
  mode7_scene(s);
  matrix(s, 0x0080, 0x0030, -0x0030, 0x0080);
  std::vector<uint32_t> host;
  auto hd = hd_frame(s, 1, &host);
  EXPECT_EQ(hd, host);
  s.w(0x00, 0x8F);
  hd = hd_frame(s, 3, &host);
  EXPECT_TRUE(IsRepetition(hd, host, 3));
}

TEST(HdMode7, SuperSamplingMatchesTheIntegerPathOnAnAlignedPlane) {
  // With whole-pixel steps every sub-sample of a column falls on the texel
  // that the integer path samples, so the HD rows are the host row scaled.
  // (Flipped planes step backwards from x + k/s and so reach the previous
  // texel half a pixel early; they are not aligned in this sense.)
  struct Case { int a, b, c, d; uint8_t m7sel; } cases[] = {
      {0x0100, 0, 0, 0x0100, 0x00}, {0x0100, 0, 0, 0x0100, 0x80}, {0x0100, 0, 0, 0x0100, 0xC0}};
  for (const Case& c : cases) {
    Scene s;
    mode7_scene(s);
    matrix(s, c.a, c.b, c.c, c.d);
    s.w(0x1A, c.m7sel);
    s.w16(0x0D, 600);  // scroll past the plane edge for the outside rules
    std::vector<uint32_t> host;
    auto hd = hd_frame(s, 2, &host);
    EXPECT_TRUE(IsRepetition(hd, host, 2)) << std::hex << c.a << " " << (int)c.m7sel;
  }
}

TEST(HdMode7, SuperSampledCompositionFollowsTheLineOutput) {
  // Sprites in front of and behind BG1, the sprite and BG1 windows, the
  // colour window's clip and prevent regions and colour math with the sub
  // screen and the fixed colour: on an aligned plane each HD pixel must be
  // composed exactly as the host pixel it scales.
  for (uint8_t cgwsel : {0x00, 0x02, 0x52, 0x92}) {
    Scene s;
    mode7_scene(s);
    matrix(s, 0x0100, 0, 0, 0x0100);
    s.w(0x01, 0x00);
    s.solid(0x0000, 1, 4, 7);
    s.sprite(0, 20, 30, 1, 0x00);   // priority 0: behind opaque mode 7 pixels
    s.sprite(1, 100, 30, 1, 0x24);  // priority 2, palette 2
    s.w(0x2C, 0x11);
    s.w(0x2D, 0x11);
    s.w(0x2E, 0x11);
    s.w(0x23, 0x02);  // BG1 window 1
    s.w(0x25, 0x22);  // sprite window 1, colour window 1
    s.w(0x26, 60);
    s.w(0x27, 140);
    s.w(0x30, cgwsel);
    s.w(0x31, 0x51);  // add, half, BG1 and sprites
    s.w(0x32, 0x2A);
    std::vector<uint32_t> host;
    auto hd = hd_frame(s, 2, &host);
    EXPECT_TRUE(IsRepetition(hd, host, 2)) << std::hex << (int)cgwsel;
  }
}

TEST(HdMode7, HalfStepsShowSubPixelDetail) {
  Scene s;
  mode7_scene(s);
  matrix(s, 0x0080, 0, 0, 0x0080);  // two screen pixels per texel
  std::vector<uint32_t> host;
  auto hd = hd_frame(s, 2, &host);
  // Host columns 0 and 1 share texel 0; the HD row at scale 2 samples
  // x + 0.5 steps, so sub-columns 0-3 are texel 0 and 4-7 texel 1 exactly
  // like the host columns 0-1 and 2-3.
  EXPECT_TRUE(IsRepetition(hd, host, 2));
  matrix(s, 0x0180, 0, 0, 0x0100);  // 1.5 texels per pixel: sub-samples differ
  hd = hd_frame(s, 2, &host);
  EXPECT_FALSE(IsRepetition(hd, host, 2));
  // Sub-sample 1 of column 0 samples U = 0.75: still texel 0; column 1's
  // first sub-sample U = 1.5 is texel 1, as host column 1.
  EXPECT_EQ(hd[0], host[0]);
  EXPECT_EQ(hd[1], host[0]);
  EXPECT_EQ(hd[2], host[1]);
}

TEST(HdMode7, MismatchedSurfaceIsCleared) {
  Scene s;
  mode7_scene(s);
  std::vector<uint32_t> hd(300 * 2 * 224 * 2, 0x77777777);
  ASSERT_EQ(PpuBindMode7HdSurface(s.ppu, hd.data(), hd.size() * 4, 300 * 2 * 4, 300, 224, 2), 1);
  s.fast();
  for (uint32_t v : hd) ASSERT_EQ(v, 0u);
}

}  // namespace
