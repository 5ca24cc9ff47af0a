// Bank $0F's four-particle effect and the word-list append, from the
// routines' descriptions: the counters loaded once and re-armed by bit 5,
// each particle drawn, hidden or respawned by its counter, the respawn's
// offsets, and the list appended at the terminator. Each run is compared,
// work RAM whole, with a model of the routine's steps.
#include "bank0f_fixture.h"

uint32_t bank_0F_E5A4_M1X1(CpuState* cpu);
uint32_t bank_0F_E5C5_M1X1(CpuState* cpu);
uint32_t bank_0F_E5D4_M1X1(CpuState* cpu);
uint32_t bank_0F_E618_M1X1(CpuState* cpu);
uint32_t fn_0F_E893_M1X1(CpuState* cpu);

namespace {

class Particles : public Bank0f {
 protected:
  // Particle x's sprite entry, Y = $30 + 4 (3 - x).
  static uint8_t sprite(int x, int b) { return ram(0x0830 + 4 * (3 - x) + b); }
  static void place(int x, uint8_t h, uint8_t v) {
    ram(0x0E46 + x) = h;
    ram(0x0E4A + x) = v;
  }
  // $E5C5's steps.
  void load() const {
    for (int x = 3; x >= 0; x--) ram(0x0E42 + x) = rom(0x0FE5A0 + x);
    ram(0x0E40)++;
  }
  // $E618's steps for particle x: the new vertical position.
  uint8_t respawn(int x) const {
    ram(0x0E46 + x) = (uint8_t)(ram(0x0219) + (ram(0x0202) & 1 ? 6 : 2));
    if (ram(0x06D5) != 0x18 && ram(0x06D5) != 0x78) return ram(0x0E4A + x) = 0xF8;
    const unsigned sum = ((ram(0x07B8) & 4) ? 2u : 0xFEu) + ram(0x03B8);
    return ram(0x0E4A + x) = (uint8_t)(sum + rom(0x0FE598) + (sum > 0xFF));
  }
  // $E5D4's steps.
  void draw() const {
    for (int x = 3, y = 0x30; x >= 0; x--, y += 4) {
      const uint8_t c = ram(0x0E42 + x);
      if (c & 0x80) {
        ram(0x0801 + y) = 0xF8;
      } else if (const uint8_t k = (c ? c : respawn(x)) >> 2; k >= 3) {
        ram(0x0801 + y) = 0xF8;
      } else {
        ram(0x0802 + y) = rom(0x0FE59C + k);
        ram(0x0803 + y) = 0x38;
        ram(0x0800 + y) = (uint8_t)(ram(0x0E46 + x) - ram(0x071C));
        ram(0x0801 + y) = ram(0x0E4A + x);
      }
      ram(0x0E42 + x)++;
    }
  }
  // $E5A4's steps.
  void driver() const {
    if (!ram(0x0E40)) load();
    draw();
    if (ram(0x0E42) & 0x20) ram(0x0E40) = ram(0x0E41) = 0;
  }
};

TEST_F(Particles, EachByItsCounter) {
  struct Case {
    uint8_t c;
    bool drawn;
    int step;
  } cases[] = {{0x01, true, 0}, {0x04, true, 1}, {0x0B, true, 2}, {0x0C, false, 0}, {0x7F, false, 0}, {0x80, false, 0},
               {0xFF, false, 0}};
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    ram(0x071C) = 0x10;
    for (int x = 0; x < 4; x++) {
      ram(0x0E42 + x) = c.c;
      place(x, (uint8_t)(0x40 + x), (uint8_t)(0x60 + x));
    }
    for (uint32_t a = 0x0830; a < 0x0840; a++) ram(a) = 0xEE;
    is_after(bank_0F_E5D4_M1X1, [this] { draw(); }, "$E5D4");
    const std::string what = "counter " + std::to_string(c.c);
    for (int x = 0; x < 4; x++) {
      EXPECT_EQ(ram(0x0E42 + x), (uint8_t)(c.c + 1)) << what;
      if (c.drawn) {
        EXPECT_EQ(sprite(x, 0), (uint8_t)(0x40 + x - 0x10)) << what;
        EXPECT_EQ(sprite(x, 1), (uint8_t)(0x60 + x)) << what;
        EXPECT_EQ(sprite(x, 2), rom(0x0FE59C + c.step)) << what;
        EXPECT_EQ(sprite(x, 3), 0x38) << what;
      } else {
        EXPECT_EQ(sprite(x, 1), 0xF8) << what;
        EXPECT_EQ(sprite(x, 0), 0xEE) << what << ": only the vertical byte";
        EXPECT_EQ(sprite(x, 2), 0xEE) << what;
      }
    }
    EXPECT_EQ(g_cpu.X, 0xFF);
  }
}

TEST_F(Particles, Respawn) {
  struct Case {
    uint8_t v202, v6d5, v7b8, v3b8;
    uint8_t h, v;  // with $0219 = $80; 0 for v: from the formula below
  } cases[] = {
      {0x01, 0x18, 0x04, 0x50, 0x86, 0}, {0x00, 0x78, 0x00, 0x50, 0x82, 0}, {0x02, 0x19, 0x04, 0x50, 0x82, 0xF8},
      {0x00, 0x18, 0x00, 0x01, 0x82, 0}, {0x03, 0x00, 0x00, 0x01, 0x86, 0xF8},
      // Bit 2 of $07B8 alone: every other bit set beside it, or it clear.
      {0x01, 0x18, 0xFF, 0x50, 0x86, 0}, {0x00, 0x78, 0xFB, 0x50, 0x82, 0},
  };
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    g_cpu.X = 2;
    g_cpu.Y = 0x34;
    ram(0x0219) = 0x80;
    ram(0x0202) = c.v202;
    ram(0x06D5) = c.v6d5;
    ram(0x07B8) = c.v7b8;
    ram(0x03B8) = c.v3b8;
    is_after(bank_0F_E618_M1X1, [this] { respawn(2); }, "$E618");
    // ($07B8 AND 4) - 2, then + $03B8 and + the table byte with its carry.
    const unsigned first = (c.v7b8 & 4) ? 2u : 0xFEu;
    const unsigned sum = first + c.v3b8;
    const uint8_t v = c.v ? c.v : (uint8_t)(sum + rom(0x0FE598) + (sum > 0xFF));
    EXPECT_EQ(ram(0x0E46 + 2), c.h);
    EXPECT_EQ(ram(0x0E4A + 2), v);
    EXPECT_EQ(g_cpu.A & 0xFF, v);
    EXPECT_EQ(g_cpu.X, 2);
    EXPECT_EQ(g_cpu.Y, 0x34);
  }
}

// A counter of 0 respawns the particle and draws it in the same pass only
// when the new vertical position is below $0C.
TEST_F(Particles, RespawnedAndDrawnInOnePass) {
  for (uint8_t y : {0x04, 0x0B, 0x0C}) {
    enter();
    frame_kind = 2;
    ram(0x06D5) = 0x18;
    ram(0x07B8) = 0x04;
    ram(0x03B8) = (uint8_t)(y - 2 - rom(0x0FE598));
    ram(0x0E42 + 3) = 0x00;
    for (int x = 0; x < 3; x++) ram(0x0E42 + x) = 0x80;
    is_after(bank_0F_E5D4_M1X1, [this] { draw(); }, "$E5D4");
    EXPECT_EQ(ram(0x0E4A + 3), y);
    if (y < 0x0C) {
      EXPECT_EQ(sprite(3, 2), rom(0x0FE59C + y / 4)) << (int)y;
      EXPECT_EQ(sprite(3, 1), y) << (int)y;
    } else {
      EXPECT_EQ(sprite(3, 1), 0xF8) << (int)y;
    }
    EXPECT_EQ(ram(0x0E42 + 3), 1);
  }
}

// The driver: the counters loaded once (the first from the table is $1F,
// so the first call already re-arms the loading), X, Y and the data bank
// kept.
TEST_F(Particles, DriverLoadsAndRearms) {
  g_cpu.X = 0x12;
  g_cpu.Y = 0x34;
  g_cpu.DB = 0x7E;
  ram(0x0E40) = 0x00;  // not loaded yet
  ram(0x0E41) = 0x55;
  is_after(bank_0F_E5A4_M1X1, [this] { driver(); }, "$E5A4");
  for (int x = 0; x < 4; x++) EXPECT_EQ(ram(0x0E42 + x), (uint8_t)(rom(0x0FE5A0 + x) + 1)) << x;
  ASSERT_EQ(rom(0x0FE5A0), 0x1F);
  EXPECT_EQ(ram(0x0E40), 0);
  EXPECT_EQ(ram(0x0E41), 0);
  EXPECT_EQ(g_cpu.X, 0x12);
  EXPECT_EQ(g_cpu.Y, 0x34);
  EXPECT_EQ(g_cpu.DB, 0x7E);
  // Loaded already, bit 5 clear afterwards: the counters just advance.
  ram(0x0E40) = 1;
  ram(0x0E41) = 0x55;
  for (int x = 0; x < 4; x++) ram(0x0E42 + x) = 0x40;
  is_after(bank_0F_E5A4_M1X1, [this] { driver(); }, "$E5A4 loaded");
  for (int x = 0; x < 4; x++) EXPECT_EQ(ram(0x0E42 + x), 0x41) << x;
  EXPECT_EQ(ram(0x0E40), 1);
  EXPECT_EQ(ram(0x0E41), 0x55);
  // Bit 5 of the first counter alone re-arms: every other bit set beside
  // it clear, and the hidden counters.
  for (uint8_t v : {0x5D, 0x8E}) {
    ram(0x0E40) = 1;
    ram(0x0E41) = 0x55;
    for (int x = 0; x < 4; x++) ram(0x0E42 + x) = v;
    is_after(bank_0F_E5A4_M1X1, [this] { driver(); }, "$E5A4 loaded");
    EXPECT_EQ(ram(0x0E40), 1) << (int)v;
    EXPECT_EQ(ram(0x0E41), 0x55) << (int)v;
  }
}

// The load on its own (JSR, data bank $0F): the four counters from the
// table, $0E40 counted on (8-bit), X left at $FF, nothing drawn.
TEST_F(Particles, LoadOnItsOwn) {
  frame_kind = 2;
  ram(0x0E40) = 0xFF;
  ram(0x0E41) = 0x55;
  const std::vector<uint8_t> before = ram_now();
  is_after(bank_0F_E5C5_M1X1, [this] { load(); }, "$E5C5");
  for (int x = 0; x < 4; x++) EXPECT_EQ(ram(0x0E42 + x), rom(0x0FE5A0 + x)) << x;
  EXPECT_EQ(ram(0x0E40), 0x00);
  EXPECT_EQ(ram(0x0E41), 0x55);
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_TRUE(changed_outside(before, {{0x0E40, 0x0E40}, {0x0E42, 0x0E45}}).empty());
}

class WordList : public Particles {
 protected:
  // $E893's steps.
  void append() const {
    ram(0x0EC8) = 1;
    uint16_t x = ram16(0x1700);
    for (uint32_t y = 0;; y += 2, x = (uint16_t)(x + 2)) {
      const uint16_t w = (uint16_t)(rom(0x0FE653 + y) | rom(0x0FE654 + y) << 8);
      set16(0x1702 + x, w);
      if (w == 0xFFFF) break;
    }
    set16(0x1700, x);
    ram(0x0F2B) = 0;
  }
};

TEST_F(WordList, AppendedAtTheTerminator) {
  std::vector<uint16_t> list;
  for (uint32_t a = 0x0FE653;; a += 2) {
    list.push_back((uint16_t)(rom(a) | rom(a + 1) << 8));
    if (list.back() == 0xFFFF) break;
  }
  for (uint16_t at : {0x0000, 0x0006}) {
    enter();
    set16(0x1700, at);
    ram(0x0F2B) = 0x55;
    g_cpu.DB = 0x7E;
    const std::vector<uint8_t> before = ram_now();
    is_after(fn_0F_E893_M1X1, [this] { append(); }, "$E893");
    for (size_t k = 0; k < list.size(); k++) EXPECT_EQ(ram16(0x1702 + at + 2 * k), list[k]) << k;
    EXPECT_EQ(ram16(0x1700), at + 2 * (list.size() - 1));
    EXPECT_EQ(ram(0x0EC8), 1);
    EXPECT_EQ(ram(0x0F2B), 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_TRUE(changed_outside(before, {{0x1700, 0x1701}, {0x1702u + at, 0x1702u + at + 2 * (uint32_t)list.size() - 1},
                                         {0x0EC8, 0x0EC8}, {0x0F2B, 0x0F2B}})
                    .empty());
  }
}

TEST_F(WordList, OnlyTheTerminator) {
  boot([](Bank0dImage& img) { img.put(0x0FE653, {0xFF, 0xFF}); });
  enter();
  set16(0x1700, 0x0010);
  is_after(fn_0F_E893_M1X1, [this] { append(); }, "$E893");
  EXPECT_EQ(ram16(0x1712), 0xFFFF);
  EXPECT_EQ(ram16(0x1700), 0x0010);
}

}  // namespace
