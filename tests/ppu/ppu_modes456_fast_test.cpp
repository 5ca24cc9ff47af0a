// The fast line renderer's layers of BG modes 4, 5 and 6 (and mode 3 with
// direct colour, which takes them) against the reference renderer: busy scenes (random tiles with transparent ones, random
// offset-per-tile words, sprites of every priority between the layers) drawn
// under a table of register settings per mode must give the same frames byte
// for byte, over two frames so that both interlace fields are drawn, on the
// plain screen and with extra columns on both sides.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"
#include "snes/video/widescreen.h"
#include "tests/ppu/ppu_fixture.h"

namespace {

struct LineFastGuard {
  bool was = ppu_line_fast_enabled();
  ~LineFastGuard() { ppu_set_line_fast(was); }
};

// Register writes ($21xx low byte, value); scroll registers take two writes.
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

struct Case {
  const char* name;
  Writes writes;
  // BG3's map words (the offsets): (random & opt_and) | opt_or.
  uint16_t opt_and = 0xFFFF, opt_or = 0;
  int every = 0;  // random scroll / mode / colour writes every this many lines
};

Writes scroll(uint8_t reg, uint16_t v) { return {{reg, (uint8_t)v}, {reg, (uint8_t)(v >> 8)}}; }
Writes operator+(Writes a, const Writes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Maps: BG1 $0000, BG2 $1000, BG3 (offsets) $7000; tiles: BG1 $2000, BG2
// $4000, sprites $6000. Map entries use tiles 0-127 with random palettes,
// priorities and flips; every fourth tile is empty.
void build_scene(Scene& s, const Case& c, uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& v : s.ppu->vram) v = (uint16_t)rng();
  for (int i = 0; i < 0x2000; i++) s.ppu->vram[i] = (uint16_t)((rng() & 0xFC00) | (rng() & 127));
  for (int i = 0x7000; i < 0x8000; i++) s.ppu->vram[i] = (uint16_t)((s.ppu->vram[i] & c.opt_and) | c.opt_or);
  for (int t = 0; t < 160; t += 4) {
    for (int k = 0; k < 32; k++) s.ppu->vram[0x2000 + t * 32 + k] = 0;  // 8-bit tiles
    for (int k = 0; k < 16; k++) s.ppu->vram[0x2000 + t * 16 + k] = 0;  // 4-bit tiles
    for (int k = 0; k < 8; k++) s.ppu->vram[0x4000 + t * 8 + k] = 0;    // 2-bit tiles
  }
  for (auto& v : s.ppu->cgram) v = (uint16_t)(rng() & 0x7FFF);
  for (int i = 0; i < 128; i++) {
    s.ppu->oam[i * 2] = (uint16_t)((rng() & 0xFF) | (rng() % 230) << 8);
    s.ppu->oam[i * 2 + 1] = (uint16_t)(rng() & 0xF1FF);  // every palette and priority, flips
  }
  for (auto& h : s.ppu->high_oam) h = (uint8_t)(rng() & 0x55);
  s.w(0x01, 0x03);  // 8x8 / 16x16 sprites at $6000
  s.w(0x07, 0x00);
  s.w(0x08, 0x10);
  s.w(0x09, 0x70);
  s.w(0x0B, 0x42);
  s.w(0x2C, 0x13);
  for (auto& [reg, v] : c.writes) s.w(reg, v);
}

// Random writes between lines (the same for both renderers); other modes
// than 4-6 only without extra columns (the fast renderer widens those by
// its own settings), and mode 3 keeping direct colour.
void mid_frame(Scene& s, std::mt19937& rng, uint8_t mode, bool other_modes) {
  const uint8_t direct = mode == 3 ? 1 : 0;
  switch (rng() % 8) {
    case 0: s.w16(0x0D, (uint16_t)(rng() & 0x3FF)); break;
    case 1: s.w16(0x10, (uint16_t)(rng() & 0x3FF)); break;
    case 2: s.w16(0x11, (uint16_t)(rng() & 0x3FF)); break;
    case 3: s.w(0x05, (uint8_t)((rng() & 0xF0) | (rng() % 2 ? mode : other_modes ? rng() % 8 : 4 + rng() % 3))); break;
    case 4: s.w(0x30, (uint8_t)(rng() | direct)); break;
    case 5: s.w(0x06, (uint8_t)(rng() & 0x33)); break;
    case 6: s.w(0x33, (uint8_t)(rng() & 0x01)); break;
    default: s.w(0x05, mode); break;
  }
}

// Frames of the case, drawn with extra columns on both sides.
std::vector<std::vector<uint32_t>> frames_of(const Case& c, uint32_t flags, uint32_t seed, int extra = 0,
                                             int frames = 2) {
  Scene s;
  build_scene(s, c, seed);
  std::mt19937 rng(seed ^ 0x5A5A);
  const uint8_t mode = s.ppu->regs.bgmode & 7;
  const int width = 256 + 2 * extra;
  std::vector<uint32_t> surface((size_t)width * 224);
  std::vector<std::vector<uint32_t>> out;
  for (int f = 0; f < frames; f++) {
    std::fill(surface.begin(), surface.end(), 0xDEADBEEF);
    PpuBeginDrawing(s.ppu, reinterpret_cast<uint8_t*>(surface.data()), (size_t)width * 4, flags);
    PpuSetExtraSpace(s.ppu, (uint32_t)extra);
    for (int l = 1; l <= 224; l++) {
      if (c.every && l % c.every == 0) mid_frame(s, rng, mode, extra == 0);
      ppu_runLine(s.ppu, l);
    }
    out.push_back(surface);
  }
  return out;
}

::testing::AssertionResult SameWide(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int extra) {
  const size_t width = 256 + 2 * (size_t)extra;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i])
      return ::testing::AssertionFailure() << "line " << i / width + 1 << " x " << (int)(i % width) - extra << ": "
                                           << std::hex << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

// Window 1 over 37-180, window 2 over 100-240.
const Writes kWindows = {{0x26, 37}, {0x27, 180}, {0x28, 100}, {0x29, 240}};
// Window 1 over 0-200 inverted for BG1 and for the sprites, window 2 over
// 30-255 for BG2 and the colour window: the edges that the extra columns
// lie beyond.
const Writes kEdgeWindows = {{0x26, 0}, {0x27, 200}, {0x28, 30}, {0x29, 255}, {0x23, 0x83}, {0x25, 0x83},
                             {0x2E, 0x13}, {0x2F, 0x10}, {0x30, 0x12}, {0x31, 0x43}, {0x2D, 0x11}};

std::vector<Case> mode4_cases() {
  const uint16_t hv = 0x03FF;
  return {
      {"plain", {{0x05, 0x04}}},
      {"odd scrolls", Writes{{0x05, 0x04}} + scroll(0x0D, 3) + scroll(0x0E, 5) + scroll(0x0F, 0x1FF) +
                          scroll(0x10, 0x123) + scroll(0x11, 7) + scroll(0x12, 3)},
      {"large scrolls, 64x64 maps",
       Writes{{0x05, 0x04}, {0x07, 0x03}, {0x08, 0x12}, {0x09, 0x71}} + scroll(0x0D, 0x3FD) + scroll(0x0E, 0x3F9) +
           scroll(0x0F, 0x2F1) + scroll(0x10, 0x3FF) + scroll(0x11, 0x3F8) + scroll(0x12, 0x1FF)},
      {"64 wide / 64 tall maps", Writes{{0x05, 0x04}, {0x07, 0x01}, {0x08, 0x12}} + scroll(0x0D, 0x1F5) +
                                     scroll(0x10, 0x0F7)},
      {"16x16 tiles", Writes{{0x05, 0x34}, {0x07, 0x03}} + scroll(0x0D, 0x1F3) + scroll(0x0E, 9) +
                          scroll(0x0F, 0x2B) + scroll(0x10, 0x3F1)},
      {"16x16 offset map", Writes{{0x05, 0x44}} + scroll(0x0D, 11) + scroll(0x11, 0x1F) + scroll(0x12, 0x17)},
      {"horizontal offsets", Writes{{0x05, 0x04}} + scroll(0x0D, 5) + scroll(0x0F, 2), hv, 0x6000},
      {"horizontal offsets, fine scroll 0", Writes{{0x05, 0x04}} + scroll(0x0D, 0x100) + scroll(0x0F, 0x38), hv,
       0x6000},
      {"vertical offsets", Writes{{0x05, 0x04}} + scroll(0x0D, 7) + scroll(0x0E, 0x55) + scroll(0x0F, 1), hv,
       0xE000},
      {"offsets for BG2 only", Writes{{0x05, 0x04}} + scroll(0x0D, 4) + scroll(0x0F, 6), 0x83FF, 0x4000},
      {"mosaic 4, both layers", Writes{{0x05, 0x04}, {0x06, 0x33}} + scroll(0x0D, 6) + scroll(0x0F, 0x103)},
      {"mosaic 3 with offsets", Writes{{0x05, 0x04}, {0x06, 0x23}} + scroll(0x0D, 5), hv, 0x6000},
      {"mosaic 16, 16x16 tiles", Writes{{0x05, 0x34}, {0x06, 0xF1}} + scroll(0x0D, 0x17) + scroll(0x0E, 0x21)},
      {"windows", Writes{{0x05, 0x04}, {0x23, 0x8B}, {0x2A, 0x06}, {0x2E, 0x03}} + kWindows + scroll(0x0D, 3)},
      {"sprite window", Writes{{0x05, 0x04}, {0x25, 0x0E}, {0x2B, 0x01}, {0x2E, 0x10}} + kWindows},
      {"mosaic across a window edge", Writes{{0x05, 0x04}, {0x06, 0x53}, {0x23, 0x22}, {0x2E, 0x03}} + kWindows},
      {"sub screen half add",
       Writes{{0x05, 0x04}, {0x2C, 0x11}, {0x2D, 0x12}, {0x30, 0x02}, {0x31, 0x7F}} + scroll(0x0F, 0x11)},
      {"colour window, subtract",
       Writes{{0x05, 0x04}, {0x2D, 0x13}, {0x30, 0x62}, {0x31, 0xB3}, {0x25, 0x20}, {0x32, 0xE7}} + kWindows},
      {"fixed colour add, dim", Writes{{0x00, 0x09}, {0x05, 0x04}, {0x30, 0x10}, {0x31, 0x61}, {0x32, 0x3F},
                                       {0x25, 0xA0}, {0x2B, 0x08}} + kWindows},
      {"sub screen window", Writes{{0x05, 0x04}, {0x2D, 0x13}, {0x2F, 0x13}, {0x23, 0x33}, {0x30, 0x02},
                                   {0x31, 0x43}} + kWindows},
      {"direct colour", Writes{{0x05, 0x04}, {0x30, 0x01}} + scroll(0x0D, 3)},
      {"direct colour on both screens",
       Writes{{0x05, 0x04}, {0x2D, 0x13}, {0x30, 0x03}, {0x31, 0x7F}} + scroll(0x0D, 0x33)},
      {"direct colour, clipped", Writes{{0x05, 0x04}, {0x30, 0x51}, {0x31, 0x81}, {0x25, 0x20}, {0x32, 0x5F}} +
                                     kWindows},
      {"direct colour, mosaic and 16x16", Writes{{0x05, 0x14}, {0x06, 0x21}, {0x30, 0x01}}, hv, 0x6000},
      {"windows at the screen edges", Writes{{0x05, 0x04}} + kEdgeWindows + scroll(0x0D, 0x3F3)},
      {"mid-frame writes", {{0x05, 0x04}, {0x2D, 0x13}, {0x31, 0x5F}}, 0xFFFF, 0, 9},
  };
}

std::vector<Case> mode5_cases() {
  return {
      {"plain", {{0x05, 0x05}}},
      {"odd scrolls", Writes{{0x05, 0x05}} + scroll(0x0D, 3) + scroll(0x0E, 5) + scroll(0x0F, 0x1FF) +
                          scroll(0x10, 0x123)},
      {"large scrolls, 64x64 maps", Writes{{0x05, 0x05}, {0x07, 0x03}, {0x08, 0x13}} + scroll(0x0D, 0x3FB) +
                                        scroll(0x0E, 0x3F3) + scroll(0x0F, 0x2FF) + scroll(0x10, 0x1FD)},
      {"64 wide map", Writes{{0x05, 0x05}, {0x07, 0x01}} + scroll(0x0D, 0x1F9)},
      {"16x16 tiles", Writes{{0x05, 0x35}, {0x08, 0x12}} + scroll(0x0D, 0x0F7) + scroll(0x0E, 13) +
                          scroll(0x10, 0x1FE)},
      {"interlace", Writes{{0x05, 0x05}, {0x33, 0x01}} + scroll(0x0E, 0x101)},
      {"interlace, 16x16 tiles", Writes{{0x05, 0x35}, {0x33, 0x01}, {0x07, 0x02}} + scroll(0x0E, 0x3F0)},
      {"interlace and mosaic", Writes{{0x05, 0x05}, {0x33, 0x01}, {0x06, 0x31}} + scroll(0x0D, 5)},
      {"mosaic 5", Writes{{0x05, 0x05}, {0x06, 0x43}} + scroll(0x0D, 9) + scroll(0x0F, 0x33)},
      {"pseudo columns: half add of the sub screen",
       Writes{{0x05, 0x05}, {0x2C, 0x13}, {0x2D, 0x13}, {0x30, 0x02}, {0x31, 0x7F}} + scroll(0x0D, 1)},
      {"pseudo columns, interlace and subtract",
       Writes{{0x05, 0x05}, {0x33, 0x01}, {0x2D, 0x03}, {0x30, 0x02}, {0x31, 0x83}}},
      {"windows on both screens", Writes{{0x05, 0x05}, {0x23, 0x8B}, {0x2A, 0x06}, {0x2E, 0x03}, {0x2D, 0x13},
                                         {0x2F, 0x02}, {0x30, 0x22}, {0x31, 0x43}, {0x25, 0x20}} + kWindows},
      {"direct colour bit (no 8-bit layer)", Writes{{0x05, 0x05}, {0x30, 0x03}, {0x2D, 0x11}, {0x31, 0x41}}},
      {"windows at the screen edges", Writes{{0x05, 0x05}, {0x06, 0x21}} + kEdgeWindows},
      {"mid-frame writes", {{0x05, 0x05}, {0x2D, 0x13}, {0x30, 0x02}, {0x31, 0x5F}}, 0xFFFF, 0, 7},
  };
}

std::vector<Case> mode6_cases() {
  const uint16_t hv = 0x03FF;
  return {
      {"plain", {{0x05, 0x06}, {0x2C, 0x11}}},
      {"odd scrolls", Writes{{0x05, 0x06}} + scroll(0x0D, 3) + scroll(0x0E, 5) + scroll(0x11, 0x1F3) +
                          scroll(0x12, 0x7)},
      {"large scrolls, 64x64 maps", Writes{{0x05, 0x06}, {0x07, 0x03}, {0x09, 0x73}} + scroll(0x0D, 0x3FD) +
                                        scroll(0x0E, 0x3FF) + scroll(0x11, 0x3F9) + scroll(0x12, 0x3F1)},
      {"16x16 tiles", Writes{{0x05, 0x16}} + scroll(0x0D, 0x0F9) + scroll(0x0E, 0x21)},
      {"horizontal and vertical offsets", Writes{{0x05, 0x06}} + scroll(0x0D, 6) + scroll(0x0E, 3), hv, 0x2000},
      {"offsets, fine scroll 0", Writes{{0x05, 0x06}} + scroll(0x0D, 0x40), hv, 0x2000},
      {"offsets not for BG1", Writes{{0x05, 0x06}} + scroll(0x0D, 1), 0xDFFF, 0x4000},
      {"16x16 offset map", Writes{{0x05, 0x46}} + scroll(0x0D, 13) + scroll(0x11, 0x1B)},
      {"interlace", Writes{{0x05, 0x06}, {0x33, 0x01}} + scroll(0x0D, 2) + scroll(0x0E, 0x0F1)},
      {"interlace with vertical offsets", Writes{{0x05, 0x06}, {0x33, 0x01}} + scroll(0x0E, 4), hv, 0x2000},
      {"mosaic with offsets", Writes{{0x05, 0x06}, {0x06, 0x21}} + scroll(0x0D, 7), hv, 0x2000},
      {"windows and sub screen", Writes{{0x05, 0x06}, {0x23, 0x03}, {0x2E, 0x01}, {0x2D, 0x11}, {0x30, 0x02},
                                        {0x31, 0x51}} + kWindows},
      {"windows at the screen edges", Writes{{0x05, 0x06}, {0x33, 0x01}} + kEdgeWindows, hv, 0x2000},
      {"mid-frame writes", {{0x05, 0x06}, {0x2D, 0x11}, {0x30, 0x02}, {0x31, 0x7F}}, 0xFFFF, 0, 5},
  };
}

// Fraction of pixels that are not the first pixel's colour: a scene that
// shows nothing proves nothing.
double busy(const std::vector<uint32_t>& f) {
  size_t n = 0;
  for (uint32_t p : f) n += p != f[0];
  return (double)n / (double)f.size();
}

void check_mode(const std::vector<Case>& cases) {
  LineFastGuard guard;
  // {seed, extra columns per side}: the plain screen, and widescreen ones.
  const std::pair<uint32_t, int> runs[] = {{11, 0}, {4242, 0}, {77, 40}, {5, 272}};
  for (const Case& c : cases)
    for (auto [seed, extra] : runs) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed << ", extra " << extra);
      {
        Scene s;
        build_scene(s, c, seed);
        PpuSetExtraSpace(s.ppu, (uint32_t)extra);
        ASSERT_TRUE(ppu_fast_draws_line(s.ppu, 1));
        if ((s.ppu->regs.bgmode & 7) == 3) {
          ASSERT_TRUE(ppu_direct_color_line(s.ppu));
        }
      }
      ppu_set_line_fast(true);
      const auto ref = frames_of(c, 0, seed, extra);
      const auto fast = frames_of(c, kPpuRenderFast, seed, extra);
      ppu_set_line_fast(false);
      const auto literal = frames_of(c, kPpuRenderFast, seed, extra);
      for (size_t f = 0; f < ref.size(); f++) {
        ASSERT_TRUE(SameWide(ref[f], fast[f], extra)) << "frame " << f;
        ASSERT_TRUE(SameWide(ref[f], literal[f], extra)) << "frame " << f << " (literal loops)";
        EXPECT_GT(busy(ref[f]), 0.1);
      }
    }
}

TEST(PpuModes456Fast, Mode4MatchesTheReferenceRenderer) { check_mode(mode4_cases()); }
TEST(PpuModes456Fast, Mode5MatchesTheReferenceRenderer) { check_mode(mode5_cases()); }
TEST(PpuModes456Fast, Mode6MatchesTheReferenceRenderer) { check_mode(mode6_cases()); }

// Mode 3 with direct colour: BG1's 8-bit pixels with each tile's palette
// bits (random per map entry, as are priorities and flips) on the main and
// the sub screen, through every kind of colour math and the windows.
std::vector<Case> mode3_direct_cases() {
  const Writes m3 = {{0x05, 0x03}, {0x30, 0x01}};
  return {
      {"plain", m3},
      {"odd scrolls", m3 + scroll(0x0D, 3) + scroll(0x0E, 5) + scroll(0x0F, 0x1FF) + scroll(0x10, 0x123)},
      {"large scrolls, 64x64 maps", m3 + Writes{{0x07, 0x03}, {0x08, 0x12}} + scroll(0x0D, 0x3FD) +
                                        scroll(0x0E, 0x3F9) + scroll(0x0F, 0x2F1) + scroll(0x10, 0x3FF)},
      {"16x16 tiles", Writes{{0x05, 0x33}, {0x30, 0x01}, {0x07, 0x03}} + scroll(0x0D, 0x1F3) + scroll(0x0E, 9)},
      {"16x16 BG1 only", Writes{{0x05, 0x13}, {0x30, 0x01}} + scroll(0x0D, 0x0F7) + scroll(0x10, 0x3F1)},
      {"BG1 alone on the sub screen, half add",
       Writes{{0x05, 0x03}, {0x2C, 0x12}, {0x2D, 0x01}, {0x30, 0x03}, {0x31, 0x7F}} + scroll(0x0D, 0x33)},
      {"both screens, add", Writes{{0x05, 0x03}, {0x2D, 0x13}, {0x30, 0x03}, {0x31, 0x3F}} + scroll(0x0F, 0x11)},
      {"BG2 sub screen, subtract", Writes{{0x05, 0x03}, {0x2C, 0x11}, {0x2D, 0x02}, {0x30, 0x03}, {0x31, 0xBF}} +
                                       scroll(0x0D, 7)},
      {"both screens, half subtract", Writes{{0x05, 0x03}, {0x2C, 0x13}, {0x2D, 0x11}, {0x30, 0x03}, {0x31, 0xC3}}},
      {"fixed colour add", Writes{{0x05, 0x03}, {0x30, 0x01}, {0x31, 0x21}, {0x32, 0x3F}, {0x32, 0x8A}}},
      {"fixed colour half subtract, dim",
       Writes{{0x00, 0x09}, {0x05, 0x03}, {0x30, 0x01}, {0x31, 0xD3}, {0x32, 0xF5}, {0x32, 0x4C}}},
      {"windows", Writes{{0x05, 0x03}, {0x30, 0x01}, {0x23, 0x8B}, {0x2A, 0x06}, {0x2E, 0x03}} + kWindows +
                      scroll(0x0D, 3)},
      {"sprite window, sub screen window",
       Writes{{0x05, 0x03}, {0x25, 0x0E}, {0x2B, 0x01}, {0x2E, 0x10}, {0x2D, 0x13}, {0x2F, 0x13}, {0x23, 0x33},
              {0x30, 0x03}, {0x31, 0x43}} + kWindows},
      {"colour window clips and prevents",
       Writes{{0x05, 0x03}, {0x2D, 0x12}, {0x30, 0x63}, {0x31, 0x73}, {0x25, 0x20}, {0x32, 0xE7}} + kWindows},
      {"colour window, fixed colour", Writes{{0x05, 0x03}, {0x30, 0x61}, {0x31, 0x41}, {0x25, 0xA0},
                                             {0x2B, 0x08}, {0x32, 0x5F}} + kWindows},
      {"mosaic on BG2 only", Writes{{0x05, 0x03}, {0x30, 0x03}, {0x06, 0x32}, {0x2D, 0x13}, {0x31, 0x42}} +
                                 scroll(0x0F, 5)},
      {"windows at the screen edges", m3 + kEdgeWindows + Writes{{0x30, 0x13}} + scroll(0x0D, 0x3F3)},
      {"mid-frame writes", {{0x05, 0x03}, {0x2D, 0x13}, {0x30, 0x03}, {0x31, 0x5F}}, 0xFFFF, 0, 7},
  };
}

TEST(PpuModes456Fast, Mode3DirectColourMatchesTheReferenceRenderer) { check_mode(mode3_direct_cases()); }

// The two interlace fields of a hi-res frame differ (the rows are doubled,
// each field showing its half), and so do the main and the sub screen's
// columns: the cases above compare something real.
TEST(PpuModes456Fast, InterlaceFieldsAndPseudoColumnsShow) {
  Case interlace{"interlace", {{0x05, 0x05}, {0x33, 0x01}}};
  auto f = frames_of(interlace, kPpuRenderFast, 7);
  EXPECT_FALSE(f[0] == f[1]);
  Case progressive{"progressive", {{0x05, 0x05}}};
  auto p = frames_of(progressive, kPpuRenderFast, 7);
  EXPECT_TRUE(p[0] == p[1]);
  // Main screen only versus main and sub mixed: the sub screen's even
  // columns change the picture.
  Case mixed{"mixed", {{0x05, 0x05}, {0x2C, 0x03}, {0x2D, 0x03}, {0x30, 0x02}, {0x31, 0x43}}};
  Case alone{"alone", {{0x05, 0x05}, {0x2C, 0x03}, {0x2D, 0x00}, {0x30, 0x02}, {0x31, 0x43}}};
  EXPECT_FALSE(frames_of(mixed, kPpuRenderFast, 7)[0] == frames_of(alone, kPpuRenderFast, 7)[0]);
}

void no_enhancer(Ppu*, int, int, void*) {}

// Lines the fast layers do not draw as the reference does (extra objects
// bound; extra columns unlike on the two sides, with a line enhancer or in
// an anchor band of BG1 or BG2) go to the reference renderer line by line;
// mode 3 with direct colour and mosaic on BG1 too.
TEST(PpuModes456Fast, UncoveredLinesTakeTheReferenceRenderer) {
  Case c{"mode 4 sub screen", Writes{{0x05, 0x04}, {0x2D, 0x13}, {0x30, 0x02}, {0x31, 0x7F}} + scroll(0x0D, 3)};
  for (int variant = 0; variant < 5; variant++) {
    SCOPED_TRACE(variant);
    const int extra = variant >= 2 ? 24 : 0;
    std::vector<uint32_t> frames[2];
    for (int fast = 0; fast < 2; fast++) {
      Scene s;
      build_scene(s, c, 99);
      const int width = 256 + 2 * extra;
      std::vector<uint32_t> surface((size_t)width * 224, 0xDEADBEEF);
      PpuBeginDrawing(s.ppu, reinterpret_cast<uint8_t*>(surface.data()), (size_t)width * 4,
                      fast ? kPpuRenderFast : 0);
      PpuSetExtraSpace(s.ppu, (uint32_t)extra);
      PpuExtraObject obj{40, 30, 16, 16, 16, 3, 1, 5, 77, nullptr};
      std::vector<uint16_t> pixels(16 * 16, 0x801F);
      obj.pixels = pixels.data();
      switch (variant) {
        case 0: PpuSetExtraObjects(s.ppu, &obj, 1); break;
        case 1: s.w(0x05, 0x03), s.w(0x30, 0x03), s.w(0x06, 0x31); break;
        case 2: PpuSetExtraSideSpace(s.ppu, 24, 10, 0); break;
        case 3: PpuSetWidescreenLineEnhancer(s.ppu, no_enhancer, nullptr); break;
        default: PpuSetWidescreenLayerAnchorBand(s.ppu, 1, 20, 120, 30, 200); break;
      }
      if (variant != 1) {
        EXPECT_FALSE(ppu_fast_draws_mode456(s.ppu, 100));
      }
      EXPECT_FALSE(ppu_fast_draws_line(s.ppu, 100));
      if (variant == 4) {
        EXPECT_TRUE(ppu_fast_draws_mode456(s.ppu, 130));  // below the band
      }
      for (int l = 1; l <= 224; l++) ppu_runLine(s.ppu, l);
      PpuSetExtraObjects(s.ppu, nullptr, 0);
      PpuSetWidescreenLineEnhancer(s.ppu, nullptr, nullptr);
      frames[fast] = surface;
    }
    EXPECT_TRUE(SameWide(frames[0], frames[1], extra));
  }
}

}  // namespace
