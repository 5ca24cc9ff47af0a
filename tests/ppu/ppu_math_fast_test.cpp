// Colour math of the fast line renderer against its literal per-pixel loop
// and against the reference renderer: a busy mode 1 scene (half the tiles
// transparent on both screens, sprites of every palette, a colour window)
// drawn under a table of CGWSEL / CGADSUB / fixed colour / brightness
// settings must give the same picture byte for byte.
#include <random>
#include <vector>

#include "snes/video/ppu.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

struct LineFastGuard {
  bool was = ppu_line_fast_enabled();
  ~LineFastGuard() { ppu_set_line_fast(was); }
};

struct MathCase {
  uint8_t cgwsel, cgadsub;
  uint16_t fixed;  // BGR555
  uint8_t bright, tm, ts;
};

// BG1 (4bpp) and BG3 (2bpp) on the main screen, BG2 on the sub screen,
// sprites on both; every even tile is empty so that both screens show
// their backdrop in places.
void build_scene(Scene& s, uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& v : s.ppu->vram) v = (uint16_t)rng();
  for (int t = 0; t < 1024; t += 2)
    for (int k = 0; k < 16; k++) {
      s.ppu->vram[(0x2000 + t * 16 + k) & 0x7FFF] = 0;  // BG1/BG2 tiles at $2000
      s.ppu->vram[(0x5000 + t * 8 + (k & 7)) & 0x7FFF] = 0;  // BG3 tiles at $5000
    }
  for (auto& c : s.ppu->cgram) c = (uint16_t)(rng() & 0x7FFF);
  for (int i = 0; i < 256; i += 2) {
    s.ppu->oam[i] = (uint16_t)((rng() & 0xFF) | (rng() % 224) << 8);
    s.ppu->oam[i + 1] = (uint16_t)rng();  // palettes 0-7, priorities, flips
  }
  for (auto& h : s.ppu->high_oam) h = (uint8_t)(rng() & 0x55);
  s.w(0x01, 0x03);        // 8x8 / 16x16 sprites at $6000
  s.w(0x05, 0x09);        // mode 1, BG3 priority
  s.w(0x07, 0x00);        // BG1 map $0000
  s.w(0x08, 0x04);        // BG2 map $0400
  s.w(0x09, 0x08);        // BG3 map $0800
  s.w(0x0B, 0x22);        // BG1/BG2 tiles $2000
  s.w(0x0C, 0x05);        // BG3 tiles $5000
  s.w16(0x0D, 3);         // BG1 scroll: spans off the tile grid
  s.w16(0x0F, 5);
  // Window 1 covers 37..180 (spans of 37, 144 and 75 columns), window 2
  // 200..250; the colour window is window 1 OR window 2.
  s.w(0x26, 37);
  s.w(0x27, 180);
  s.w(0x28, 200);
  s.w(0x29, 250);
  s.w(0x25, 0xA0);
  s.w(0x2B, 0x00);
}

void apply(Scene& s, const MathCase& c) {
  s.w(0x00, c.bright);
  s.w(0x2C, c.tm);
  s.w(0x2D, c.ts);
  s.w(0x30, c.cgwsel);
  s.w(0x31, c.cgadsub);
  s.w(0x32, (uint8_t)(0x20 | (c.fixed & 31)));
  s.w(0x32, (uint8_t)(0x40 | ((c.fixed >> 5) & 31)));
  s.w(0x32, (uint8_t)(0x80 | ((c.fixed >> 10) & 31)));
}

std::vector<uint32_t> draw(const MathCase& c, bool line_fast, uint32_t flags) {
  ppu_set_line_fast(line_fast);
  Scene s;
  build_scene(s, 4242);
  apply(s, c);
  return s.render(flags);
}

std::vector<MathCase> cases() {
  // Add / subtract, halved or not, per-source enables including the
  // backdrop (bit 5) and sprites of palettes 4-7 (bit 4).
  const uint8_t adsub[] = {0x3F, 0x7F, 0xBF, 0xFF, 0x41, 0xC2, 0x30, 0x20, 0x10, 0x54, 0x0C, 0x00};
  const uint16_t fixed[] = {0, bgr(31, 0, 16), bgr(5, 20, 31), bgr(31, 31, 31)};
  const uint8_t bright[] = {0x0F, 0x07, 0x00, 0x0C};
  std::vector<MathCase> out;
  int n = 0;
  // Clip (main black) and prevent (sub transparent) regions never /
  // outside / inside / always, with and without the sub screen.
  for (int clip = 0; clip < 4; clip++)
    for (int prevent = 0; prevent < 4; prevent++)
      for (int sub = 0; sub < 2; sub++)
        for (uint8_t a : adsub) {
          MathCase c;
          c.cgwsel = (uint8_t)(clip << 6 | prevent << 4 | sub << 1);
          c.cgadsub = a;
          c.fixed = fixed[n % 4];
          c.bright = bright[(n / 4) % 4];
          c.tm = 0x15;
          c.ts = (n % 5 == 0) ? 0x00 : 0x12;  // an empty sub screen now and then
          out.push_back(c);
          n++;
        }
  return out;
}

TEST(PpuMathFast, MatchesTheLiteralLoopByteForByte) {
  LineFastGuard guard;
  const auto table = cases();
  int differs_from_plain = 0;
  for (const MathCase& c : table) {
    SCOPED_TRACE(testing::Message() << "cgwsel " << (int)c.cgwsel << " cgadsub " << (int)c.cgadsub << " fixed "
                                    << c.fixed << " bright " << (int)c.bright << " ts " << (int)c.ts);
    const auto fast = draw(c, true, kPpuRenderFast);
    const auto lit = draw(c, false, kPpuRenderFast);
    ASSERT_TRUE(SameFrame(lit, fast));
    MathCase plain = c;
    plain.cgadsub = 0;
    differs_from_plain += draw(plain, true, kPpuRenderFast) != fast;
  }
  // The table really exercises colour math.
  EXPECT_GT(differs_from_plain, (int)table.size() / 3);
}

TEST(PpuMathFast, MatchesTheReferenceRenderer) {
  LineFastGuard guard;
  const auto table = cases();
  for (size_t i = 0; i < table.size(); i += 7) {
    const MathCase& c = table[i];
    SCOPED_TRACE(testing::Message() << "cgwsel " << (int)c.cgwsel << " cgadsub " << (int)c.cgadsub);
    ASSERT_TRUE(SameFrame(draw(c, false, 0), draw(c, true, kPpuRenderFast)));
  }
}

// A brightness table that is not one the PPU builds (left by a state load)
// is looked up, not recomputed.
TEST(PpuMathFast, ForeignBrightnessTableIsHonoured) {
  LineFastGuard guard;
  const MathCase c{0x02, 0x7F, bgr(3, 9, 27), 0x0F, 0x15, 0x12};
  std::vector<uint32_t> frames[2];
  for (int fast = 0; fast < 2; fast++) {
    ppu_set_line_fast(fast != 0);
    Scene s;
    build_scene(s, 99);
    apply(s, c);
    s.bind(kPpuRenderFast);
    ppu_runLine(s.ppu, 1);
    for (int k = 0; k < 127; k++) s.ppu->brightness_lut[k] = (uint8_t)(k * 2 + 1);
    for (int l = 2; l <= 224; l++) ppu_runLine(s.ppu, l);
    frames[fast] = s.surface;
  }
  EXPECT_TRUE(SameFrame(frames[0], frames[1]));
}

}  // namespace
