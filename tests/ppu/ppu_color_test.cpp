// Windows, colour math, brightness, forced blank and mode 7.
#include "tests/ppu/ppu_fixture.h"

namespace {

uint8_t span_mask_at(const PpuWindows& w, int x) {
  for (int i = 0; i < w.nr; i++)
    if (x >= w.edges[i] && x < w.edges[i + 1]) return (w.bits >> i) & 1;
  ADD_FAILURE() << "column " << x << " outside the spans";
  return 0;
}

TEST(PpuWindows, SpansAgreeWithThePerPixelTestForAllLogics) {
  struct Wh { uint8_t wh[4]; } whs[] = {
      {{10, 20, 15, 40}}, {{10, 5, 30, 60}}, {{100, 100, 200, 255}}, {{0, 255, 0, 0}}, {{40, 50, 60, 70}},
  };
  for (auto& wh : whs)
    for (int layer : {0, 3, 4, 5})
      for (int sel = 0; sel < 16; sel++)
        for (int logic = 0; logic < 4; logic++) {
          Scene s;
          for (int i = 0; i < 4; i++) s.w((uint8_t)(0x26 + i), wh.wh[i]);
          uint32_t all = (uint32_t)sel << (layer * 4);
          s.w(0x23, (uint8_t)all);
          s.w(0x24, (uint8_t)(all >> 8));
          s.w(0x25, (uint8_t)(all >> 16));
          uint16_t log = (uint16_t)(logic << (layer * 2));
          s.w(0x2A, (uint8_t)log);
          s.w(0x2B, (uint8_t)(log >> 8));
          PpuWindows w;
          PpuWindows_CalcWithExtra(&w, s.ppu, layer, 1, 0, 0);
          ASSERT_LE(w.nr, 7);
          EXPECT_EQ(w.edges[0], 0);
          EXPECT_EQ(w.edges[w.nr], 256);
          for (int x = 0; x < 256; x++)
            ASSERT_EQ(span_mask_at(w, x), ppu_window_contains(s.ppu, layer, x))
                << "x " << x << " layer " << layer << " sel " << sel << " logic " << logic << " wh " << (int)wh.wh[0];
        }
}

TEST(PpuWindows, EdgeCases) {
  Scene s;
  PpuWindows w;
  s.w(0x26, 10);
  s.w(0x27, 5);
  s.w(0x23, 0x02);
  PpuWindows_CalcWithExtra(&w, s.ppu, 0, 1, 0, 0);
  EXPECT_EQ(w.nr, 1);
  EXPECT_EQ(w.bits, 0) << "empty window: all drawn";
  s.w(0x23, 0x03);
  PpuWindows_CalcWithExtra(&w, s.ppu, 0, 1, 0, 0);
  EXPECT_EQ(w.bits, 1) << "inverted empty window covers the line";
  s.w(0x26, 100);
  s.w(0x27, 100);
  s.w(0x23, 0x02);
  PpuWindows_CalcWithExtra(&w, s.ppu, 0, 1, 0, 0);
  ASSERT_EQ(w.nr, 3);
  EXPECT_EQ(w.edges[1], 100);
  EXPECT_EQ(w.edges[2], 101);
  EXPECT_EQ(w.bits, 0b010);
  // Both windows, XNOR, apart: inside is everything outside both.
  s.w(0x26, 10);
  s.w(0x27, 20);
  s.w(0x28, 50);
  s.w(0x29, 60);
  s.w(0x23, 0x0A);
  s.w(0x2A, 0x03);
  PpuWindows_CalcWithExtra(&w, s.ppu, 0, 1, 0, 0);
  EXPECT_EQ(span_mask_at(w, 0), 1);
  EXPECT_EQ(span_mask_at(w, 15), 0);
  EXPECT_EQ(span_mask_at(w, 30), 1);
  EXPECT_EQ(span_mask_at(w, 55), 0);
  EXPECT_EQ(span_mask_at(w, 255), 1);
}

TEST(PpuWindows, LayerWindowsInThePicture) {
  // BG1 over BG2 with a sprite, each masked by both windows under every
  // logic, on the main and the sub screen.
  for (int logic = 0; logic < 4; logic++)
    for (uint8_t sel : {0x0A, 0x0B, 0x0E, 0x02}) {
      Scene s;
      s.hide_all_sprites();
      s.w(0x05, 0x01);
      s.w(0x07, 0x04);
      s.w(0x08, 0x08);
      s.w(0x0B, 0x21);
      s.ppu->cgram[17] = bgr(31, 0, 0);
      s.ppu->cgram[33] = bgr(0, 31, 0);
      s.ppu->cgram[0x81] = bgr(0, 0, 31);
      s.solid(0x1000, 1, 4, 1);
      s.solid(0x2000, 1, 4, 1);
      s.solid(0x4000, 1, 4, 1);
      s.fill_map(0x400, 0x0401);
      s.fill_map(0x800, 0x0801);
      s.w(0x01, 0x02);
      for (int i = 0; i < 16; i++) s.sprite(i, i * 16, 20, 1, 0x30, false);
      s.w(0x2C, 0x13);
      s.w(0x2D, 0x02);
      s.w(0x2E, 0x11);
      s.w(0x2F, 0x02);
      s.w(0x26, 30);
      s.w(0x27, 120);
      s.w(0x28, 90);
      s.w(0x29, 200);
      s.w(0x23, (uint8_t)(sel | sel << 4));
      s.w(0x25, sel);
      s.w(0x2A, (uint8_t)(logic * 0x55));
      s.w(0x2B, (uint8_t)(logic * 0x05));
      s.w(0x30, 0x02);
      s.w(0x31, 0x41);
      auto f = s.fast();
      EXPECT_TRUE(SameFrame(f, s.ref())) << "logic " << logic << " sel " << (int)sel;
    }
}

// Mode 1 with BG1 a solid colour over the whole screen, BG2 on the sub screen.
struct MathScene : Scene {
  MathScene(uint16_t bg1, uint16_t bg2) {
    hide_all_sprites();
    w(0x05, 0x01);
    w(0x07, 0x04);
    w(0x08, 0x08);
    w(0x0B, 0x21);
    ppu->cgram[17] = bg1;
    ppu->cgram[33] = bg2;
    solid(0x1000, 1, 4, 1);
    solid(0x2000, 1, 4, 1);
    fill_map(0x400, 0x0401);
    fill_map(0x800, 0x0801);
    w(0x2C, 0x01);
  }
  void fixed(int r, int g, int b) {
    w(0x32, (uint8_t)(0x20 | r));
    w(0x32, (uint8_t)(0x40 | g));
    w(0x32, (uint8_t)(0x80 | b));
  }
};

TEST(PpuColorMath, Cases) {
  struct Case {
    const char* what;
    uint16_t bg1, bg2;
    uint8_t cgwsel, cgadsub, ts;
    int fr, fg, fb;
    uint32_t expect;
  } cases[] = {
      {"add fixed to a backdrop sub screen: no halving", bgr(31, 0, 0), 0, 0x02, 0x41, 0x00, 31, 0, 0, 0xFF0000},
      {"add fixed without sub screen, halved", bgr(20, 10, 0), 0, 0x00, 0x41, 0x00, 10, 10, 0, rgb_out(15, 10, 0)},
      {"add sub screen, halved", bgr(20, 10, 4), bgr(10, 30, 0), 0x02, 0x41, 0x02, 0, 0, 0, rgb_out(15, 20, 2)},
      {"add sub screen saturates", bgr(20, 10, 4), bgr(20, 30, 0), 0x02, 0x01, 0x02, 0, 0, 0, rgb_out(31, 31, 4)},
      {"subtract clamps at 0", bgr(3, 20, 9), bgr(10, 5, 9), 0x02, 0x81, 0x02, 0, 0, 0, rgb_out(0, 15, 0)},
      {"subtract below 0 with halving", bgr(3, 3, 3), bgr(10, 10, 10), 0x02, 0xC1, 0x02, 0, 0, 0, 0},
      {"math off for BG1's bit clear", bgr(3, 3, 3), bgr(10, 10, 10), 0x02, 0x02, 0x02, 0, 0, 0, rgb_out(3, 3, 3)},
      {"clip always: black", bgr(31, 31, 31), 0, 0xC0, 0x00, 0x00, 0, 0, 0, 0},
      {"clip always, then fixed added", bgr(31, 31, 31), 0, 0xC0, 0x01, 0x00, 10, 10, 10, rgb_out(10, 10, 10)},
      {"math prevented everywhere", bgr(5, 5, 5), 0, 0x30, 0x01, 0x00, 10, 10, 10, rgb_out(5, 5, 5)},
      {"sub screen prevented: TS empty uses fixed", bgr(5, 5, 5), bgr(9, 9, 9), 0x02, 0x41, 0x00, 2, 2, 2,
       rgb_out(7, 7, 7)},
  };
  for (auto& c : cases) {
    MathScene s(c.bg1, c.bg2);
    s.w(0x30, c.cgwsel);
    s.w(0x31, c.cgadsub);
    s.w(0x2D, c.ts);
    s.fixed(c.fr, c.fg, c.fb);
    auto f = s.fast();
    EXPECT_EQ(Scene::px(f, 50, 50), c.expect) << c.what;
    EXPECT_TRUE(SameFrame(f, s.ref())) << c.what;
  }
}

TEST(PpuColorMath, ColourWindowRegions) {
  MathScene s(bgr(10, 10, 10), 0);
  s.w(0x26, 100);
  s.w(0x27, 149);
  s.w(0x25, 0x20);  // colour window = window 1
  s.fixed(5, 5, 5);
  s.w(0x31, 0x01);
  struct Case { uint8_t cgwsel; uint32_t inside, outside; } cases[] = {
      {0x40, rgb_out(15, 15, 15), rgb_out(5, 5, 5)},      // black outside
      {0x80, rgb_out(5, 5, 5), rgb_out(15, 15, 15)},      // black inside
      {0x10, rgb_out(15, 15, 15), rgb_out(10, 10, 10)},   // math only inside
      {0x20, rgb_out(10, 10, 10), rgb_out(15, 15, 15)},   // math only outside
  };
  for (auto& c : cases) {
    s.w(0x30, c.cgwsel);
    auto f = s.fast();
    EXPECT_EQ(Scene::px(f, 1, 120), c.inside) << (int)c.cgwsel;
    EXPECT_EQ(Scene::px(f, 1, 99), c.outside) << (int)c.cgwsel;
    EXPECT_EQ(Scene::px(f, 1, 150), c.outside) << (int)c.cgwsel;
    EXPECT_TRUE(SameFrame(f, s.ref())) << (int)c.cgwsel;
  }
}

TEST(PpuColorMath, Mode0Bg4FollowsItsOwnBit) {
  for (uint8_t cgadsub : {0x08, 0x02}) {
    Scene s;
    s.hide_all_sprites();
    s.w(0x05, 0x00);
    s.w(0x0A, 0x04);  // BG4 map $0400
    s.w(0x0C, 0x10);  // BG4 tiles $1000
    s.w(0x2C, 0x08);
    s.ppu->cgram[0x60 + 1] = bgr(10, 0, 0);
    s.solid(0x1000, 1, 2, 1);
    s.fill_map(0x400, 0x0001);
    s.w(0x31, cgadsub);
    s.w(0x32, 0x25);  // fixed red 5
    auto f = s.fast();
    EXPECT_EQ(Scene::px(f, 1, 0), cgadsub == 0x08 ? rgb_out(15, 0, 0) : rgb_out(10, 0, 0)) << (int)cgadsub;
    EXPECT_TRUE(SameFrame(f, s.ref()));
  }
}

TEST(PpuBrightness, TableAndLevels) {
  Scene s;
  s.bind(kPpuRenderFast);
  s.w(0x00, 0x0F);
  ppu_runLine(s.ppu, 1);
  EXPECT_EQ(s.ppu->brightness_lut[31], 255);
  EXPECT_EQ(s.ppu->brightness_lut[1], 8);
  EXPECT_EQ(s.ppu->brightness_lut[62], 255);
  EXPECT_EQ(s.ppu->brightness_lut[63 + 63], 255);
  EXPECT_EQ(s.ppu->brightness_lut[63 + 3], 8);
  s.w(0x00, 0x00);
  ppu_runLine(s.ppu, 2);
  for (int i = 0; i < 127; i++) ASSERT_EQ(s.ppu->brightness_lut[i], 0) << i;
  for (int b : {0, 1, 7, 15}) {
    MathScene m(bgr(31, 31, 1), 0);
    m.w(0x00, (uint8_t)b);
    auto f = m.fast();
    uint32_t level31 = (uint32_t)(255 * b / 15), level1 = (uint32_t)(8 * b / 15);
    EXPECT_EQ(Scene::px(f, 9, 9), level31 << 16 | level31 << 8 | level1) << b;
    EXPECT_TRUE(SameFrame(f, m.ref())) << b;
  }
}

TEST(PpuBrightness, ForcedBlankIsBlack) {
  MathScene m(bgr(31, 31, 31), 0);
  m.w(0x00, 0x8F);
  auto f = m.fast();
  for (uint32_t p : f) ASSERT_EQ(p, 0u);
  EXPECT_TRUE(SameFrame(f, m.ref()));
}

// Mode 7 with a map whose cell (r, c) holds tile 1 + (r + c) % 3 and tile t
// filled with colour t; tile 0 has colour 9 at its pixel (7, y) only.
struct Mode7Scene : Scene {
  Mode7Scene() {
    hide_all_sprites();
    w(0x05, 0x07);
    w(0x2C, 0x11);
    for (int r = 0; r < 128; r++)
      for (int c = 0; c < 128; c++) ppu->vram[r * 128 + c] = (uint16_t)(1 + (r + c) % 3);
    for (int t = 0; t < 4; t++)
      for (int i = 0; i < 64; i++) {
        uint16_t& wd = ppu->vram[t * 64 + i];
        int col = t ? t : ((i & 7) == 7 ? 9 : 0);
        wd = (uint16_t)((wd & 0xFF) | col << 8);
      }
    for (int i = 1; i < 10; i++) ppu->cgram[i] = bgr(i * 3, 31 - i * 3, i);
    w16(0x1B, 0x0100);
    w16(0x1E, 0x0100);
  }
  uint32_t colour(int i) const {
    uint16_t c = ppu->cgram[i];
    return rgb_out(c & 31, (c >> 5) & 31, (c >> 10) & 31);
  }
};

TEST(PpuMode7, IdentityShowsPlaneRowOfTheLine) {
  Mode7Scene s;
  auto f = s.fast();
  // Line r + 1 shows plane row r + 1; column x shows plane column x.
  for (int line : {1, 7, 8, 100})
    for (int x : {0, 7, 8, 255}) EXPECT_EQ(Scene::px(f, line, x), s.colour(1 + (line / 8 + x / 8) % 3)) << line << " " << x;
  EXPECT_TRUE(SameFrame(f, s.ref()));
}

TEST(PpuMode7, OutsideThePlane) {
  struct Case { uint8_t m7sel; int expect; } cases[] = {{0x00, -1}, {0x80, 0}, {0xC0, 9}};
  for (auto& c : cases) {
    Mode7Scene s;
    s.w(0x1A, c.m7sel);
    s.w16(0x0D, 0x1F00);  // M7HOFS = -256: columns 0-255 at plane X -256..-1
    s.w16(0x1F, 0);
    auto f = s.fast();
    // Plane column -1 wraps to 1023 (map column 127, pixel 7).
    uint32_t at255 = Scene::px(f, 1, 255);
    if (c.expect < 0) EXPECT_EQ(at255, s.colour(1 + (0 + 127) % 3));
    else EXPECT_EQ(at255, c.expect ? s.colour(c.expect) : 0u) << (int)c.m7sel;
    EXPECT_EQ(Scene::px(f, 1, 0), c.expect < 0 ? s.colour(1 + (0 + 96) % 3) : 0u) << "pixel 0 of tile 0 is clear";
    EXPECT_TRUE(SameFrame(f, s.ref())) << (int)c.m7sel;
  }
}

TEST(PpuMode7, FlipsScaleAndMosaic) {
  Mode7Scene s;
  s.w(0x1A, 0x03);  // both flips
  s.w16(0x1B, 0x0200);  // two plane pixels per column
  auto f = s.fast();
  EXPECT_TRUE(SameFrame(f, s.ref()));
  s.w(0x1A, 0x00);
  s.w(0x06, 0x31);  // BG1 mosaic size 4
  f = s.fast();
  for (int x = 0; x < 256; x += 4)
    for (int k = 1; k < 4; k++) ASSERT_EQ(Scene::px(f, 50, x + k), Scene::px(f, 50, x)) << x;
  // A priority-0 sprite goes behind mode 7, priority 1 in front.
  for (int prio : {0, 1}) {
    Mode7Scene t;
    for (int i = 0; i < 16; i++) t.ppu->vram[0x4000 + 16 + i] = (i < 8) ? 0x00FF : 0;
    t.w(0x01, 0x02);  // sprite tiles at $4000
    t.ppu->cgram[0x81] = bgr(31, 31, 31);
    t.sprite(0, 0, 0, 1, (uint8_t)(prio << 4));
    auto g = t.fast();
    EXPECT_EQ(Scene::px(g, 1, 0), prio ? rgb_out(31, 31, 31) : t.colour(1 + (0 + 0) % 3)) << prio;
    EXPECT_TRUE(SameFrame(g, t.ref()));
  }
}

}  // namespace
