// Background layers: tile sizes and flips, map sizes, priorities per mode
// (against the reference renderer), offset-per-tile, 8 bpp, mosaic, modes
// 4-6.
#include <map>
#include <string>

#include "tests/ppu/ppu_fixture.h"

namespace {

// Text of n pixels of a line: each known colour becomes its character.
std::string row_text(const std::vector<uint32_t>& f, int line, int x0, int n, const std::map<uint32_t, char>& names) {
  std::string s;
  for (int x = x0; x < x0 + n; x++) {
    auto it = names.find(Scene::px(f, line, x));
    s += it == names.end() ? '?' : it->second;
  }
  return s;
}

// Mode 1, BG1 map at $0400, tiles at $1000; CGRAM 16 + c for palette 1.
void mode1_bg1(Scene& s, uint8_t bgmode = 0x01) {
  s.w(0x05, bgmode);
  s.w(0x2C, 0x01);
  s.w(0x07, 0x04);
  s.w(0x0B, 0x01);
  s.hide_all_sprites();
}

std::map<uint32_t, char> palette_names(Scene& s, int base) {
  const uint16_t colours[5] = {0, bgr(31, 0, 0), bgr(0, 31, 0), bgr(0, 0, 31), bgr(31, 31, 0)};
  std::map<uint32_t, char> names{{0u, '.'}};
  for (int c = 1; c < 5; c++) {
    s.ppu->cgram[base + c] = colours[c];
    names[rgb_out(colours[c] & 31, (colours[c] >> 5) & 31, (colours[c] >> 10) & 31)] = (char)('0' + c);
  }
  return names;
}

TEST(PpuBg, EightByEightFlips) {
  Scene s;
  mode1_bg1(s);
  auto names = palette_names(s, 16);
  s.tile(0x1000, 1, 4, [](int x, int y) { return 1 + (x >= 4) + 2 * (y >= 4); });
  for (int i = 0; i < 4; i++) s.map(0x400, i, 0, (uint16_t)(0x0401 | (i & 1) << 14 | (i >> 1) << 15));
  auto f = s.fast();
  EXPECT_EQ(row_text(f, 1, 0, 32, names), "11112222222211113333444444443333");
  EXPECT_EQ(row_text(f, 5, 0, 32, names), "33334444444433331111222222221111");
  EXPECT_TRUE(SameFrame(f, s.ref()));
}

TEST(PpuBg, SixteenBySixteenFlips) {
  Scene s;
  mode1_bg1(s, 0x11);
  auto names = palette_names(s, 16);
  s.solid(0x1000, 0x20, 4, 1);
  s.solid(0x1000, 0x21, 4, 2);
  s.solid(0x1000, 0x30, 4, 3);
  s.solid(0x1000, 0x31, 4, 4);
  s.map(0x400, 0, 0, 0x0420);
  s.map(0x400, 1, 0, 0x4420);
  s.map(0x400, 2, 0, 0x8420);
  s.map(0x400, 3, 0, 0xC420);
  auto f = s.fast();
  const std::string t1 = "11111111222222222222222211111111333333334444444444444444333333333";
  const std::string t9 = "33333333444444444444444433333333111111112222222222222222111111111";
  EXPECT_EQ(row_text(f, 1, 0, 64, names), t1.substr(0, 64));
  EXPECT_EQ(row_text(f, 9, 0, 64, names), t9.substr(0, 64));
  EXPECT_EQ(row_text(f, 17, 0, 8, names), "........");
  EXPECT_TRUE(SameFrame(f, s.ref()));
}

TEST(PpuBg, MapSizesAndScreenWrap) {
  struct Case { uint8_t sc; uint16_t hofs, vofs; const char* at_x0_x1; } cases[] = {
      {0x07, 0x1FF, 0, "21"},    // 64 wide: column 31 of the right screen, then the left one
      {0x07, 0x100, 255, "44"},  // 64x64: lower right
      {0x07, 0x000, 255, "33"},  // 64x64: lower left
      {0x05, 0x000, 255, "11"},  // 64x32: no lower screen
      {0x06, 0x100, 255, "22"},  // 32x64: the lower screen follows at +1024
      {0x04, 0x1FF, 255, "11"},  // 32x32 repeats
  };
  for (auto& c : cases) {
    Scene s;
    mode1_bg1(s);
    auto names = palette_names(s, 16);
    s.w(0x07, c.sc);
    s.w(0x0B, 0x02);  // tiles at $2000, clear of the four screens
    for (int q = 0; q < 4; q++) {
      s.solid(0x2000, q + 1, 4, q + 1);
      s.fill_map(0x400 + q * 0x400, (uint16_t)(0x0400 | (q + 1)));
    }
    s.w16(0x0D, c.hofs);
    s.w16(0x0E, c.vofs);
    auto f = s.fast();
    EXPECT_EQ(row_text(f, 1, 0, 2, names), c.at_x0_x1) << std::hex << (int)c.sc << " " << c.hofs << " " << c.vofs;
    EXPECT_TRUE(SameFrame(f, s.ref())) << (int)c.sc;
  }
}

// Priority pairs: two sources at columns 0-7 of line 1; the span renderer
// must put the same one in front as the per-pixel walk of the layer order.
struct Source { int layer; int prio; int pal; };  // layer 4 = sprite

void place(Scene& s, const Source& src, int mode) {
  if (src.layer == 4) {
    s.solid(0x2000, 1 + src.pal, 4, 1);
    int slot = 10 + src.prio * 8 + src.pal;
    s.sprite(slot, 0, 0, 1 + src.pal, (uint8_t)(src.pal << 1 | src.prio << 4));
    s.w(0x2C, (uint8_t)(s.ppu->regs.tm | 0x10));
    return;
  }
  if (mode == 7) {
    s.ppu->vram[0] = (uint16_t)((s.ppu->vram[0] & 0xFF00) | 2);
    for (int i = 0; i < 64; i++) s.ppu->vram[128 + i] = (uint16_t)((s.ppu->vram[128 + i] & 0xFF) | 0x33 << 8);
    s.w(0x2C, (uint8_t)(s.ppu->regs.tm | 1));
    return;
  }
  int bpp = mode == 0 ? 2 : (mode == 3 && src.layer == 0) ? 8 : (src.layer == 2) ? 2 : 4;
  uint32_t chr = 0x4000 + src.layer * 0x1000;
  s.solid(chr, 1, bpp, bpp == 8 ? 0x5A : 1);
  s.map(0x0800 + src.layer * 0x400, 0, 0, (uint16_t)(1 | (src.layer + 1) << 10 | src.prio << 13));
  s.w(0x2C, (uint8_t)(s.ppu->regs.tm | 1 << src.layer));
}

void setup_mode(Scene& s, int mode, uint8_t bgmode) {
  s.hide_all_sprites();
  s.w(0x05, bgmode);
  s.w(0x01, 0x01);  // sprite tiles at $2000
  for (int l = 0; l < 4; l++) s.w((uint8_t)(0x07 + l), (uint8_t)((2 + l) << 2));
  s.w(0x0B, 0x54);
  s.w(0x0C, 0x76);
  if (mode == 7) {
    s.w16(0x1B, 0x0100);
    s.w16(0x1E, 0x0100);
  }
  for (int i = 1; i < 256; i++) s.ppu->cgram[i] = (uint16_t)((i * 0x2B5) & 0x7FFF);
}

std::vector<Source> sources_of(int mode) {
  static const int nbg[8] = {4, 3, 2, 2, 0, 0, 0, 1};
  std::vector<Source> v;
  for (int l = 0; l < nbg[mode]; l++)
    for (int p = 0; p < (mode == 7 ? 1 : 2); p++) v.push_back({l, p, 0});
  for (int p = 0; p < 4; p++) {
    v.push_back({4, p, 1});
    v.push_back({4, p, 5});
  }
  return v;
}

uint32_t line1_px(Scene& s, uint32_t flags) {
  s.bind(flags);
  ppu_runLine(s.ppu, 1);
  return s.surface[0];
}

TEST(PpuBg, PrioritiesPerModeMatchTheLayerOrder) {
  struct Mode { int mode; uint8_t bgmode; } modes[] = {{0, 0x00}, {1, 0x01}, {1, 0x09}, {2, 0x02}, {3, 0x03}, {7, 0x07}};
  for (auto& m : modes) {
    auto src = sources_of(m.mode);
    for (size_t i = 0; i < src.size(); i++)
      for (size_t j = i + 1; j < src.size(); j++) {
        if (src[i].layer == src[j].layer) continue;
        Scene s;
        setup_mode(s, m.mode, m.bgmode);
        place(s, src[i], m.mode);
        place(s, src[j], m.mode);
        uint32_t fast = line1_px(s, kPpuRenderFast);
        uint32_t ref = line1_px(s, 0);
        EXPECT_EQ(fast, ref) << "BGMODE " << std::hex << (int)m.bgmode << std::dec << ": layer " << src[i].layer
                             << " prio " << src[i].prio << " pal " << src[i].pal << " vs layer " << src[j].layer
                             << " prio " << src[j].prio << " pal " << src[j].pal;
      }
  }
}

TEST(PpuBg, PriorityExamples) {
  // {bgmode, front source, back source}
  struct Case { int mode; uint8_t bgmode; Source front, back; } cases[] = {
      {1, 0x01, {0, 1, 0}, {4, 2, 5}},  // BG1 tile priority covers a priority-2 sprite
      {1, 0x01, {4, 3, 5}, {0, 1, 0}},
      {1, 0x09, {2, 1, 0}, {4, 3, 5}},  // BG3 priority bit in front of everything
      {1, 0x01, {2, 1, 0}, {4, 0, 5}},  // priority-0 sprite behind high BG3 tiles
      {1, 0x01, {4, 0, 5}, {2, 0, 0}},
      {2, 0x02, {4, 2, 5}, {1, 1, 0}},  // mode 2: sprites between the BG priorities
      {2, 0x02, {4, 1, 5}, {0, 0, 0}},
      {3, 0x03, {1, 1, 0}, {0, 0, 0}},
      {7, 0x07, {0, 0, 0}, {4, 0, 5}},  // mode 7 covers priority-0 sprites only
      {7, 0x07, {4, 1, 5}, {0, 0, 0}},
  };
  for (auto& c : cases) {
    Scene alone;
    setup_mode(alone, c.mode, c.bgmode);
    place(alone, c.front, c.mode);
    uint32_t expect = line1_px(alone, 0);
    for (uint32_t flags : {(uint32_t)kPpuRenderFast, 0u}) {
      Scene s;
      setup_mode(s, c.mode, c.bgmode);
      place(s, c.back, c.mode);
      place(s, c.front, c.mode);
      EXPECT_EQ(line1_px(s, flags), expect) << "BGMODE " << (int)c.bgmode << " front layer " << c.front.layer
                                            << " flags " << flags;
    }
  }
}

TEST(PpuBg, OffsetPerTileMode2) {
  Scene s;
  setup_mode(s, 2, 0x02);
  s.w(0x2C, 0x01);
  std::map<uint32_t, char> names{{0u, '.'}};
  for (int c = 1; c <= 4; c++) {
    s.ppu->cgram[16 + c] = bgr(c * 7, 0, 0);
    names[rgb_out(c * 7, 0, 0)] = (char)('0' + c);
    s.solid(0x4000, c, 4, c);
  }
  for (int x = 0; x < 32; x++) s.map(0x0800, x, 0, (uint16_t)(0x0400 | (1 + x % 4)));
  s.w16(0x0D, 3);  // fine scroll 3: the first 5 columns never use offsets
  s.w16(0x11, 0);
  s.w16(0x12, 4);
  // BG3 row 0: horizontal entries for BG1 (bit 13) from tile column 1 on.
  s.map(0x0800 + 2 * 0x400, 0, 0, 0x2000 | 16);  // +16 pixels for tile column 1
  s.map(0x0800 + 2 * 0x400, 1, 0, 0x4000 | 8);   // BG2 only: not for BG1
  auto f = s.fast();
  // Own scroll 3: columns 0-4 show map column 0 (colour 1); tile column 1
  // reads scroll 16 | 3, i.e. map column 3 (colour 4) for columns 5-12;
  // tile column 2 has no entry for BG1 and keeps the own scroll (map
  // column 2, colour 3), then column 3 again (colour 4).
  EXPECT_EQ(row_text(f, 1, 0, 24, names), "111114444444433333333444");
  EXPECT_TRUE(SameFrame(f, s.ref()));
  // A vertical entry e gives vertical scroll e + 1.
  s.map(0x0800 + 2 * 0x400, 0, 1, 0x2000 | 7);
  // y = (7 + 1) + line 1 = 9: map row 1, row 1 of its tile.
  s.tile(0x4000, 3, 4, [](int, int y) { return y == 1 ? 2 : 3; });
  for (int x = 0; x < 32; x++) s.map(0x0800, x, 1, 0x0403);
  auto g = s.fast();
  EXPECT_EQ(row_text(g, 1, 5, 8, names), "22222222");
}

TEST(PpuBg, EightBitsPerPixelMode3) {
  Scene s;
  setup_mode(s, 3, 0x03);
  s.w(0x2C, 0x01);
  s.tile(0x4000, 1, 8, [](int x, int y) { return x * 32 + y + 1; });
  s.map(0x0800, 0, 0, 0x1C01);  // palette bits are ignored at 8 bpp
  auto f = s.fast();
  for (int x = 0; x < 8; x++) {
    uint16_t c = s.ppu->cgram[x * 32 + 1 + 1];
    EXPECT_EQ(Scene::px(f, 1, x), rgb_out(c & 31, (c >> 5) & 31, (c >> 10) & 31)) << x;
  }
  EXPECT_TRUE(SameFrame(f, s.ref()));
}

TEST(PpuBg, LayerMaskHidesAnEnabledLayer) {
  Scene s;
  mode1_bg1(s);
  palette_names(s, 16);
  s.solid(0x1000, 1, 4, 1);
  s.fill_map(0x400, 0x0401);
  g_snes_ppu_dbg_layer_mask = 0xFE;
  auto f = s.fast();
  auto r = s.ref();
  g_snes_ppu_dbg_layer_mask = 0xFF;
  EXPECT_EQ(Scene::px(f, 50, 50), 0u);
  EXPECT_TRUE(SameFrame(f, r));
}

TEST(PpuBg, HorizontalMosaicBlocks) {
  Scene s;
  mode1_bg1(s);
  std::map<uint32_t, char> names{{0u, '.'}};
  for (int c = 1; c <= 8; c++) {
    s.ppu->cgram[16 + c] = bgr(c * 3, 0, 0);
    names[rgb_out(c * 3, 0, 0)] = (char)('0' + c);
  }
  s.tile(0x1000, 1, 4, [](int x, int) { return x + 1; });  // rows identical: no vertical effect
  s.fill_map(0x400, 0x0401);
  s.w(0x06, 0x31);  // size 4 on BG1
  auto f = s.fast();
  EXPECT_EQ(row_text(f, 7, 0, 16, names), "1111555511115555");
  EXPECT_TRUE(SameFrame(f, s.ref()));
  EXPECT_EQ(s.ppu->mosaic_lut[5], 4) << "table built although line 0 was never drawn";
  // A window edge inside a block: the block takes its first pixel inside.
  s.w(0x2E, 0x01);
  s.w(0x23, 0x02);
  s.w(0x26, 0x00);
  s.w(0x27, 0x01);  // window 1 covers columns 0-1
  auto g = s.fast();
  EXPECT_EQ(row_text(g, 7, 0, 8, names), "..335555");
}

TEST(PpuBg, MosaicSizeChangeMidFrameRebuildsTheTable) {
  Scene s;
  mode1_bg1(s);
  s.w(0x06, 0x31);
  s.bind(kPpuRenderFast);
  ppu_runLine(s.ppu, 1);
  EXPECT_EQ(s.ppu->mosaic_lut[7], 4);
  s.w(0x06, 0x71);  // size 8, e.g. from a replayed write
  ppu_runLine(s.ppu, 2);
  EXPECT_EQ(s.ppu->mosaic_lut[7], 0);
  EXPECT_EQ(s.ppu->mosaic_lut[9], 8);
}

TEST(PpuBg, Mode5ShowsTheOddHalfPixelsOfWideTiles) {
  Scene s;
  s.hide_all_sprites();
  s.w(0x05, 0x05);
  s.w(0x2C, 0x01);
  s.w(0x07, 0x04);
  s.w(0x0B, 0x01);
  std::map<uint32_t, char> names{{0u, '.'}};
  for (int c = 1; c < 16; c++) {
    s.ppu->cgram[c] = bgr(c * 2, 0, 0);
    names[rgb_out(c * 2, 0, 0)] = (char)(c < 10 ? '0' + c : 'A' + c - 10);
  }
  s.tile(0x1000, 4, 4, [](int x, int) { return x + 1; });
  s.tile(0x1000, 5, 4, [](int x, int) { return x + 8; });
  s.fill_map(0x400, 0x0004);
  auto f = s.fast();
  // Main-screen column x samples hi-res pixel 2x + 1; a tile is 16 wide.
  EXPECT_EQ(row_text(f, 1, 0, 16, names), "24689BDF24689BDF");
  EXPECT_TRUE(SameFrame(f, s.ref()));
}

TEST(PpuBg, ModesFourToSixMatchTheReferenceRenderer) {
  for (uint8_t mode : {4, 5, 6}) {
    Scene s;
    s.hide_all_sprites();
    s.w(0x05, mode);
    s.w(0x2C, 0x03);
    s.w(0x07, 0x04);
    s.w(0x08, 0x08);
    s.w(0x0B, 0x21);
    s.ppu->cgram[1] = bgr(31, 0, 0);
    s.ppu->cgram[5] = bgr(0, 31, 0);
    for (int t = 1; t <= 2; t++) s.solid(0x1000, t, mode == 4 ? 8 : 4, t);
    s.ppu->cgram[2] = bgr(0, 0, 31);
    s.solid(0x2000, 1, 2, 1);
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) s.map(0x400, x, y, (uint16_t)((x + y) % 3 ? 0x0001 : 0));
    s.fill_map(0x800, 0x0401);
    auto f = s.fast();
    EXPECT_TRUE(SameFrame(f, s.ref())) << (int)mode;
    EXPECT_NE(Scene::px(f, 100, 100), 0u) << (int)mode;
  }
}

}  // namespace
