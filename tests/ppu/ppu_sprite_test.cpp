// Sprites: line limits, time-over, sizes, wrap, order and rotation.
#include "tests/ppu/ppu_fixture.h"

namespace {

// Sprites from $0000; tile t is solid colour 1; sprite palettes 4-7 give
// CGRAM 0x80 + 16 * pal + 1.
struct SpriteScene : Scene {
  SpriteScene(uint8_t obsel = 0x00) {
    hide_all_sprites();
    w(0x01, obsel);
    w(0x2C, 0x10);
    for (int t = 0; t < 256; t++) solid(0, t, 4, 1);
    for (int p = 0; p < 8; p++) ppu->cgram[0x81 + 16 * p] = (uint16_t)(bgr(4 * p + 3, 31 - 4 * p, 5));
  }
  uint32_t colour_of_pal(int p) const {
    uint16_t c = ppu->cgram[0x81 + 16 * p];
    return rgb_out(c & 31, (c >> 5) & 31, (c >> 10) & 31);
  }
};

TEST(PpuSprites, ThirtyThreeOnALineSetRangeOver) {
  for (bool lifted : {false, true}) {
    SpriteScene s;
    for (int i = 0; i < 32; i++) s.sprite(i, 0, 10, 1, 0x02);  // palette 1
    s.sprite(32, 100, 10, 1, 0x0A);                              // palette 5
    auto f = s.render(kPpuRenderFast | (lifted ? kPpuRenderNoLimits : 0));
    EXPECT_EQ(Scene::px(f, 11, 0), s.colour_of_pal(1));
    EXPECT_EQ(Scene::px(f, 11, 100), lifted ? s.colour_of_pal(5) : 0u);
    EXPECT_EQ(ppu_read(s.ppu, 0x3E) & 0x40, lifted ? 0 : 0x40);
    EXPECT_TRUE(SameFrame(f, s.render(lifted ? kPpuRenderNoLimits : 0)));
  }
}

TEST(PpuSprites, ThirtyFifthTileSetsTimeOver) {
  for (bool lifted : {false, true}) {
    SpriteScene s(0x00);  // 8 / 16
    for (int i = 0; i < 18; i++) s.sprite(i, i * 14, 10, 2, (uint8_t)(i == 0 ? 0x0A : 0x02), true);
    auto f = s.render(kPpuRenderFast | (lifted ? kPpuRenderNoLimits : 0));
    EXPECT_EQ(Scene::px(f, 11, 0), lifted ? s.colour_of_pal(5) : 0u) << "first found sprite dropped";
    EXPECT_EQ(Scene::px(f, 11, 14), lifted ? s.colour_of_pal(5) : s.colour_of_pal(1));
    EXPECT_EQ(Scene::px(f, 11, 250), s.colour_of_pal(1));
    EXPECT_EQ(ppu_read(s.ppu, 0x3E) & 0x80, lifted ? 0 : 0x80);
  }
}

TEST(PpuSprites, SizesAndPositions) {
  struct Case { uint8_t obsel; bool large; int x, y; int line, col; bool drawn; } cases[] = {
      {0xC0, false, 0, 0, 16, 15, true},    // setting 6: small is 16x16
      {0xC0, false, 0, 0, 16, 16, false},
      {0xC0, false, 0, 0, 17, 0, false},
      {0xC0, true, 100, 0, 32, 131, true},  // large is 32x32
      {0xC0, true, 100, 0, 33, 131, false},
      {0xA0, true, 0, 0, 64, 63, true},     // 32 / 64
      {0x00, true, 0, 250, 10, 3, true},    // Y 250, 16 tall: rows 0-9
      {0x00, true, 0, 250, 11, 3, false},
      {0x40, true, 256, 0, 1, 0, false},    // X 256 with size 64 is -256: skipped
      {0x00, true, 0x1F8, 0, 1, 7, true},   // X -8, 16 wide: columns 0-7
      {0x00, true, 0x1F8, 0, 1, 8, false},
  };
  for (auto& c : cases) {
    SpriteScene s(c.obsel);
    s.sprite(0, c.x, c.y, 0, 0x0A, c.large);
    auto f = s.fast();
    EXPECT_EQ(Scene::px(f, c.line, c.col), c.drawn ? s.colour_of_pal(5) : 0u)
        << std::hex << (int)c.obsel << std::dec << " x " << c.x << " y " << c.y << " line " << c.line;
    EXPECT_TRUE(SameFrame(f, s.ref()));
  }
}

TEST(PpuSprites, LowerIndexInFrontFromTheRotationBase) {
  SpriteScene s;
  s.sprite(3, 0, 0, 1, 0x02);         // palette 1, priority 0
  s.sprite(5, 0, 0, 1, 0x0A | 0x30);  // palette 5, priority 3
  auto f = s.fast();
  EXPECT_EQ(Scene::px(f, 1, 0), s.colour_of_pal(1));
  s.w(0x02, 0x08);  // first sprite 4
  s.w(0x03, 0x80);
  f = s.fast();
  EXPECT_EQ(Scene::px(f, 1, 0), s.colour_of_pal(5));
  EXPECT_TRUE(SameFrame(f, s.ref()));
}

TEST(PpuSprites, FlipsWithinALargeSprite) {
  SpriteScene s(0x00);
  // 16x16 sprite from tiles 0x10, 0x11, 0x20, 0x21 with colours 1-4.
  const int tiles[4] = {0x10, 0x11, 0x20, 0x21};
  for (int i = 0; i < 4; i++) {
    s.solid(0, tiles[i], 4, i + 1);
    s.ppu->cgram[0x80 + i + 1] = bgr(8 * i + 1, 0, 0);
  }
  auto c = [&](int i) { return rgb_out(8 * i + 1, 0, 0); };
  s.sprite(0, 0, 0, 0x10, 0x00, true);   // no flip
  s.sprite(1, 32, 0, 0x10, 0x40, true);  // horizontal flip
  s.sprite(2, 64, 0, 0x10, 0x80, true);  // vertical flip
  auto f = s.fast();
  EXPECT_EQ(Scene::px(f, 1, 0), c(0));
  EXPECT_EQ(Scene::px(f, 1, 8), c(1));
  EXPECT_EQ(Scene::px(f, 9, 0), c(2));
  EXPECT_EQ(Scene::px(f, 1, 32), c(1));
  EXPECT_EQ(Scene::px(f, 1, 40), c(0));
  EXPECT_EQ(Scene::px(f, 1, 64), c(2));
  EXPECT_EQ(Scene::px(f, 16, 72), c(1));
  EXPECT_TRUE(SameFrame(f, s.ref()));
}

TEST(PpuSprites, ForcedBlankKeepsFlagsAndDrawsBlack) {
  SpriteScene s;
  for (int i = 0; i < 33; i++) s.sprite(i, 0, 10, 1, 0x02);
  s.fast();
  ASSERT_EQ(s.ppu->range_over, 1);
  // The next frame clears the flags at its start; lines in forced blank
  // evaluate no sprites and leave them as they are.
  s.w(0x00, 0x8F);
  s.ppu->range_over = 1;
  s.bind(kPpuRenderFast);
  ppu_runLine(s.ppu, 1);
  ppu_runLine(s.ppu, 11);
  EXPECT_EQ(s.ppu->range_over, 0) << "cleared at the start of the frame";
  s.ppu->range_over = 1;
  ppu_runLine(s.ppu, 12);
  EXPECT_EQ(s.ppu->range_over, 1) << "no evaluation in forced blank";
  EXPECT_EQ(Scene::px(s.surface, 11, 0), 0u);
}

TEST(PpuSprites, FrameBookkeepingWithoutLineZero) {
  SpriteScene s;
  s.bind(kPpuRenderFast);
  uint8_t field = ppu_read(s.ppu, 0x3F) & 0x80;
  for (int frame = 0; frame < 3; frame++) {
    for (int l = 1; l <= 224; l++) ppu_runLine(s.ppu, l);
    uint8_t now = ppu_read(s.ppu, 0x3F) & 0x80;
    EXPECT_NE(now, field) << "field toggles every frame";
    field = now;
  }
  EXPECT_EQ(s.ppu->mosaic_start_line, 1);
  // One OAM history snapshot per frame, taken on its first drawn line.
  s.sprite(7, 20, 0, 1, 0);
  for (int l = 1; l <= 224; l++) ppu_runLine(s.ppu, l);
  s.sprite(7, 22, 0, 1, 0);
  for (int l = 1; l <= 224; l++) ppu_runLine(s.ppu, l);
  EXPECT_EQ(s.ppu->oam_hist_x[7], 22);
  EXPECT_EQ(s.ppu->oam_hist_motion[7], 4);
}

}  // namespace

namespace {

TEST(PpuSprites, ExtraObjectsComposeByOrderWithTheirOwnColours) {
  SpriteScene s;
  static const uint16_t red[4] = {0x8000 | 31, 0x8000 | 31, 0x0000, 0x8000 | 31};
  static const uint16_t blue[4] = {0x8000 | 31 << 10, 0x8000 | 31 << 10, 0x8000 | 31 << 10, 0x8000 | 31 << 10};
  PpuExtraObject objs[3] = {
      {10, 4, 4, 1, 4, 2, 0, 20, 1, red},   // order 20
      {11, 4, 4, 1, 4, 2, 0, 5, 1, blue},   // order 5: in front where both are opaque
      {40, 4, 4, 1, 2, 2, 0, 1, 1, blue},   // stride below the width: skipped
  };
  PpuSetExtraObjects(s.ppu, objs, 3);
  s.sprite(0, 10, 4, 1, 0x3A);  // a real priority-3 sprite on the same columns
  auto f = s.fast();
  EXPECT_EQ(Scene::px(f, 5, 10), rgb_out(31, 0, 0));
  EXPECT_EQ(Scene::px(f, 5, 11), rgb_out(0, 0, 31));
  EXPECT_EQ(Scene::px(f, 5, 14), rgb_out(0, 0, 31));
  EXPECT_EQ(Scene::px(f, 5, 15), s.colour_of_pal(5)) << "the real sprite where no object pixel is";
  EXPECT_EQ(Scene::px(f, 5, 40), 0u);
  EXPECT_EQ(Scene::px(f, 6, 11), s.colour_of_pal(5)) << "objects one row tall, the sprite below them";
  EXPECT_TRUE(SameFrame(f, s.ref()));
  PpuSetExtraObjects(s.ppu, nullptr, 3);
  EXPECT_EQ(s.ppu->extra_obj_count, 0u);
}

}  // namespace
