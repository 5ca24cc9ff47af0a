// Bank $05's six-sprite figure: the frame from its two counters, the
// mirrored and flipped layouts, the column tests of the extra-bits bytes,
// the countdown's hand-over to the child slot set-up, and the overlay's
// two sprites, over stand-in tables patched into the image.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t bank_05_D055_M1X1(CpuState* cpu);
uint32_t bank_05_CFE8_M1X1(CpuState* cpu);

namespace {

const uint8_t kFrames[10] = {1, 2, 3, 4, 5, 6, 0, 2, 3, 4};

using Ram = std::vector<uint8_t>;

// The figure's steps over a model of work RAM (the direct page at d), the
// tables read from the image.
struct FigureModel {
  const std::vector<uint8_t>& rom;
  uint16_t d;
  uint8_t b(uint32_t a24) const { return rom[Prog2Image::offset(a24)]; }
  uint8_t& dp(Ram& m, int off) const { return m[(uint16_t)(d + off)]; }
  void overlay(Ram& m) const {  // $CFE8
    if (++m[0x03CA] >= 0x34) {
      m[0x03CB] = 0;
      return;
    }
    const uint8_t s = m[0x03CA] >> 2;
    m[0x08F8] = (uint8_t)(b(0x05CF80 + s) + m[0x03AE] + 0x18);
    m[0x08FC] = (uint8_t)(b(0x05CF8D + s) + m[0x03AE] + 0x18);
    m[0x08F9] = b(0x05CF9A + s) ? (uint8_t)(b(0x05CF9A + s) + m[0x03B9] + 0x10) : 0xF0;
    m[0x08FD] = b(0x05CFA7 + s) ? (uint8_t)(b(0x05CFA7 + s) + 0x10 + m[0x03B9]) : 0xF0;
    m[0x08FA] = b(0x05CFB4 + s);
    m[0x08FE] = b(0x05CFC1 + s);
    m[0x08FB] = b(0x05CFCE + s);
    m[0x08FF] = b(0x05CFDB + s);
  }
  void draw(Ram& m, uint8_t x) const {  // $D055
    if (m[0x03CB]) overlay(m);
    uint8_t f;
    if (m[0x0F4C]) {
      f = m[0x014B] == 8 ? b(0x05CF7E + ((m[0x0F4C] >> 2) & 1)) : m[0x014B];
    } else {
      if (!m[0x0792 + x]) m[0x014B] = 0;
      f = m[0x014B] >> 3;
    }
    const uint8_t n = b(0x05CF74 + f);
    m[0x014C] = n;
    const uint8_t y = m[0x0B46 + x];
    const uint32_t e = 0x0900 + y, xb = 0x0D00 + y;
    const uint8_t h = m[0x03AE], v = m[0x03B9];
    const uint8_t hs[6] = {h, h, (uint8_t)(h + 8), (uint8_t)(h + 0x10), (uint8_t)(h + 0x10), (uint8_t)(h + 0x10)};
    const uint8_t vs[6] = {v, (uint8_t)(v + 0x10), (uint8_t)(v - 8), v, (uint8_t)(v + 0x10), (uint8_t)(v - 8)};
    dp(m, 0xDE) = dp(m, 0x47 + x);
    const bool plain = dp(m, 0xDE) == 1;
    dp(m, 0x9E) = x;
    const uint8_t first = (uint8_t)(6 * n + (plain ? 0 : 0x2A));
    dp(m, 0xDD) = (uint8_t)(first + 6);
    for (int k = 0; k < 6; k++) {
      m[e + 4 * k] = hs[k];
      m[e + 4 * k + 1] = vs[k];
      m[e + 4 * k + 2] = b(0x05CF20 + (uint8_t)(first + k));
      m[e + 4 * k + 3] = plain ? 0x21 : 0x61;
      m[xb + 4 * k] = k % 3 == 2 ? 0 : 2;
    }
    dp(m, 0xE4) = m[0x021A + x];
    dp(m, 0xE5) = dp(m, 0x79 + x);
    const uint16_t s = (uint16_t)((dp(m, 0xE4) | dp(m, 0xE5) << 8) - (dp(m, 0x42) | dp(m, 0x43) << 8));
    for (int k = 0; k < 3; k++) {
      dp(m, 0xE4 + 2 * k) = (uint8_t)(s + 8 * k);
      dp(m, 0xE5 + 2 * k) = (uint8_t)((s + 8 * k) >> 8);
    }
    if (dp(m, 0xE5)) m[xb] = m[xb + 4] = 3;
    if (dp(m, 0xE7)) m[xb + 8] = 1;
    if (dp(m, 0xE9)) m[xb + 12] = m[xb + 16] = m[xb + 20] = 1;
    if (m[0x0F4C]) {
      if (--m[0x0F4C] == 0) {
        if (m[0x014B] == 6) {
          m[0x014B] = 7;
          m[0x0F4C] = 0x28;
          m[0x1600] = 0x3A;
          callee_model::child_slot(m, rom, d);
        } else {
          m[0x014B] = 0;
        }
      }
    } else if (++m[0x014B] >= 0x30) {
      m[0x014B] = 0;
    }
    if (!m[0x0283]) {
      for (int k = 0; k < 6; k++) m[e + 4 * k + 3] |= 0x80;
      m[e + 0xD] = m[e + 1] = (uint8_t)(m[e + 1] + 8);
      m[e + 0x11] = m[e + 5] = (uint8_t)(m[e + 5] - 0x18);
      m[e + 0x15] = m[e + 9] = (uint8_t)(m[e + 9] + 0x20);
    }
    // $05:C9D3 with the move off and every effect slot idle (as the
    // fixture leaves them): only its block offset.
    EXPECT_EQ(m[0x0369], 0);
    dp(m, 0xE7) = 0;
  }
};

class Figure : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int i = 0; i < 84; i++) img.put(0x05CF20 + i, {(uint8_t)(0x10 + i)});
      for (int f = 0; f < 10; f++) img.put(0x05CF74 + f, {kFrames[f]});
      img.put(0x05CF7E, {5, 2});
      for (int s = 0; s < 13; s++) {
        img.put(0x05CF80 + s, {(uint8_t)s});
        img.put(0x05CF8D + s, {(uint8_t)(0x40 + s)});
        img.put(0x05CF9A + s, {(uint8_t)(s & 1 ? s : 0)});
        img.put(0x05CFA7 + s, {(uint8_t)(s & 1 ? 0 : 0x20)});
        img.put(0x05CFB4 + s, {(uint8_t)(0x80 + s)});
        img.put(0x05CFC1 + s, {(uint8_t)(0xA0 + s)});
        img.put(0x05CFCE + s, {(uint8_t)(0x30 + s)});
        img.put(0x05CFDB + s, {(uint8_t)(0x70 + s)});
      }
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x03;
    g_cpu.D = 0x0200;
    ram(0x03AE) = 0x50;
    ram(0x03B9) = 0x60;
    ram(0x0B46 + kObj) = 0x40;
    ram(0x03CB) = 0;
    ram(0x0369) = 0;
    for (int i = 0; i < 13; i++) ram(0x0300 + i) = 0;
    ram(0x0283) = 1;
    dp(0x47 + kObj) = 1;
    ram(0x0792 + kObj) = 1;
    ram(0x0F4C) = 0;
    ram(0x014B) = 0x0A;
    position(0x0080, 0x0000);
  }
  static constexpr int kObj = 2;
  static uint8_t& dp(int off) { return ram(0x0200 + off); }
  static void position(uint16_t pos, uint16_t origin) {
    ram(0x021A + kObj) = (uint8_t)pos;
    dp(0x79 + kObj) = (uint8_t)(pos >> 8);
    set16(0x0242, origin);
  }
  void draw() {
    g_cpu.X = kObj;
    returned(call(bank_05_D055_M1X1, 3));
    Ram want = at_call();
    FigureModel{image_, 0x0200}.draw(want, kObj);
    ram_is(want, "the figure");
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.X, kObj);
    EXPECT_EQ(g_cpu.Y, 0x40);
  }
  static uint8_t sprite(int k, int byte) { return ram(0x0940 + 4 * k + byte); }
  static uint8_t extra(int k) { return ram(0x0D40 + 4 * k); }
};

// The layouts: upright or flipped, unmirrored or mirrored.
TEST_F(Figure, Layouts) {
  struct Case {
    uint8_t d47, flip_cell;
    uint8_t attr;
    uint8_t v[6];
    int tile_base;
  } cases[] = {
      {1, 1, 0x21, {0x60, 0x70, 0x58, 0x60, 0x70, 0x58}, 0x00},
      {0, 1, 0x61, {0x60, 0x70, 0x58, 0x60, 0x70, 0x58}, 0x2A},
      {1, 0, 0xA1, {0x68, 0x58, 0x78, 0x68, 0x58, 0x78}, 0x00},
      {7, 0, 0xE1, {0x68, 0x58, 0x78, 0x68, 0x58, 0x78}, 0x2A},
  };
  const uint8_t h[6] = {0x50, 0x50, 0x58, 0x60, 0x60, 0x60};
  for (const Case& c : cases) {
    SetUp();
    dp(0x47 + kObj) = c.d47;
    ram(0x0283) = c.flip_cell;
    draw();
    const int n = kFrames[1];  // $0A / 8
    EXPECT_EQ(ram(0x014C), n);
    for (int k = 0; k < 6; k++) {
      EXPECT_EQ(sprite(k, 0), h[k]) << k;
      EXPECT_EQ(sprite(k, 1), c.v[k]) << (int)c.flip_cell << " " << k;
      EXPECT_EQ(sprite(k, 2), 0x10 + c.tile_base + 6 * n + k) << (int)c.d47 << " " << k;
      EXPECT_EQ(sprite(k, 3), c.attr) << k;
      EXPECT_EQ(extra(k), k % 3 == 2 ? 0 : 2) << k;
    }
    EXPECT_EQ(dp(0xDE), c.d47);
    EXPECT_EQ(dp(0x9E), kObj);
  }
}

// The three columns on their own 16-bit screen positions.
TEST_F(Figure, ColumnsOffTheScreensPage) {
  struct Case {
    uint16_t pos, origin;
    uint8_t want[6];
  } cases[] = {
      {0x0008, 0x0010, {3, 3, 0, 2, 2, 0}},  // s = $FFF8: s + 8 = 0
      // s = $00F8: s + 8 = $0100 has a high byte too, so sprite 2 gets 1
      // as the steps say (the description's example keeps its 0).
      {0x00F8, 0x0000, {2, 2, 1, 1, 1, 1}},
      {0x00F0, 0x0000, {2, 2, 0, 1, 1, 1}},  // s + $10 = $0100
      {0x01F0, 0x0000, {3, 3, 1, 1, 1, 1}},
      {0x00E0, 0x0000, {2, 2, 0, 2, 2, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    position(c.pos, c.origin);
    draw();
    for (int k = 0; k < 6; k++) EXPECT_EQ(extra(k), c.want[k]) << c.pos << " " << k;
    EXPECT_EQ(ram16(0x02E4), (uint16_t)(c.pos - c.origin));
    EXPECT_EQ(ram16(0x02E8), (uint16_t)(c.pos - c.origin + 0x10));
  }
}

// The frame index and the counters in both modes, the alternation by bit 2
// of the countdown, the countdown's end at phase 6 (the child slot set up)
// and otherwise, the free count's wrap and hold.
TEST_F(Figure, FrameAndCounters) {
  struct Case {
    uint8_t count, phase, hold;
    int frame;  // index into kFrames, or 10 + k for the alternating pair's k
    uint8_t count_after, phase_after;
    bool child;
  } cases[] = {
      {0x04, 0x08, 1, 11, 0x03, 0x08, false}, {0x03, 0x08, 1, 10, 0x02, 0x08, false},
      {0x02, 0x03, 1, 3, 0x01, 0x03, false},  {0x01, 0x06, 1, 6, 0x28, 0x07, true},
      {0x01, 0x03, 1, 3, 0x00, 0x00, false},  {0x00, 0x2F, 1, 5, 0x00, 0x00, false},
      {0x00, 0x15, 0, 0, 0x00, 0x01, false},  {0x00, 0x15, 1, 2, 0x00, 0x16, false},
      // Only bit 2 of the countdown picks from the pair: its bits 3-7 alone,
      // and bits 6 and 7 with bit 2.
      {0x08, 0x08, 1, 10, 0x07, 0x08, false}, {0x10, 0x08, 1, 10, 0x0F, 0x08, false},
      {0x20, 0x08, 1, 10, 0x1F, 0x08, false}, {0x40, 0x08, 1, 10, 0x3F, 0x08, false},
      {0x80, 0x08, 1, 10, 0x7F, 0x08, false}, {0xC4, 0x08, 1, 11, 0xC3, 0x08, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0F4C) = c.count;
    ram(0x014B) = c.phase;
    ram(0x0792 + kObj) = c.hold;
    ram(0x0368) = 0;
    ram(0x0F4E) = 1;
    ram(0x0491) = 0x55;
    ram(0x1600) = 0;
    draw();
    const uint8_t pair[2] = {5, 2};
    const uint8_t n = c.frame >= 10 ? kFrames[pair[c.frame - 10]] : kFrames[c.frame];
    EXPECT_EQ(ram(0x014C), n) << (int)c.count << " " << (int)c.phase;
    EXPECT_EQ(sprite(0, 2), 0x10 + 6 * n);
    EXPECT_EQ(ram(0x0F4C), c.count_after) << (int)c.count << " " << (int)c.phase;
    EXPECT_EQ(ram(0x014B), c.phase_after) << (int)c.count << " " << (int)c.phase;
    EXPECT_EQ(ram(0x1600), c.child ? 0x3A : 0x00);
    EXPECT_EQ(ram(0x0491), c.child ? 0x08 : 0x55) << "the child slot set-up ran";
  }
}

// The overlay: its step before the figure, a zero vertical byte parking a
// sprite at $F0, the count $34 ending it without drawing.
TEST_F(Figure, OverlaySteps) {
  struct Case {
    uint8_t count;
    bool drawn;
  } cases[] = {{0x0B, true}, {0x07, true}, {0x33, false}, {0x40, false}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x03CA) = c.count;
      ram(0x03CB) = 1;
      for (int i = 0; i < 8; i++) ram(0x08F8 + i) = 0xEE;
      g_cpu.X = 0x33;
      g_cpu.DB = 0x05;  // as $D055 calls it
      returned(call(bank_05_CFE8_M1X1));
      Ram want = at_call();
      FigureModel{image_, 0x0200}.overlay(want);
      ram_is(want, std::to_string(c.count));
      EXPECT_EQ(g_cpu.X, 0x33);
      EXPECT_EQ(ram(0x03CA), (uint8_t)(c.count + 1));
      if (!c.drawn) {
        EXPECT_EQ(ram(0x03CB), 0);
        continue;
      }
      const int s = (c.count + 1) >> 2;
      EXPECT_EQ(ram(0x03CB), 1);
      EXPECT_EQ(ram(0x08F8), (uint8_t)(s + 0x50 + 0x18));
      EXPECT_EQ(ram(0x08FC), (uint8_t)(0x40 + s + 0x50 + 0x18));
      EXPECT_EQ(ram(0x08F9), s & 1 ? (uint8_t)(s + 0x60 + 0x10) : 0xF0) << s;
      EXPECT_EQ(ram(0x08FD), s & 1 ? 0xF0 : (uint8_t)(0x20 + 0x10 + 0x60)) << s;
      EXPECT_EQ(ram(0x08FA), 0x80 + s);
      EXPECT_EQ(ram(0x08FE), 0xA0 + s);
      EXPECT_EQ(ram(0x08FB), 0x30 + s);
      EXPECT_EQ(ram(0x08FF), 0x70 + s);
    }
  });
  // Through the figure: the overlay runs first, once.
  SetUp();
  ram(0x03CA) = 0x00;
  ram(0x03CB) = 1;
  draw();
  EXPECT_EQ(ram(0x03CA), 1);
  EXPECT_EQ(ram(0x08FA), 0x80);
}

}  // namespace
