// Bank $0F's four-particle effect and the word-list append, from the
// routines' descriptions: the counters loaded once and re-armed by bit 5,
// each particle drawn, hidden or respawned by its counter, the respawn's
// offsets, and the list appended at the terminator.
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
    returned(call(bank_0F_E5D4_M1X1));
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
    returned(call(bank_0F_E618_M1X1));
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
    returned(call(bank_0F_E5D4_M1X1));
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
  ram(0x0E41) = 0x55;
  returned(call(bank_0F_E5A4_M1X1));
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
  returned(call(bank_0F_E5A4_M1X1));
  for (int x = 0; x < 4; x++) EXPECT_EQ(ram(0x0E42 + x), 0x41) << x;
  EXPECT_EQ(ram(0x0E40), 1);
  EXPECT_EQ(ram(0x0E41), 0x55);
}

// The load on its own (JSR, data bank $0F): the four counters from the
// table, $0E40 counted on (8-bit), X left at $FF, nothing drawn.
TEST_F(Particles, LoadOnItsOwn) {
  frame_kind = 2;
  ram(0x0E40) = 0xFF;
  ram(0x0E41) = 0x55;
  const std::vector<uint8_t> before = ram_now();
  returned(call(bank_0F_E5C5_M1X1));
  for (int x = 0; x < 4; x++) EXPECT_EQ(ram(0x0E42 + x), rom(0x0FE5A0 + x)) << x;
  EXPECT_EQ(ram(0x0E40), 0x00);
  EXPECT_EQ(ram(0x0E41), 0x55);
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_TRUE(changed_outside(before, {{0x0E40, 0x0E40}, {0x0E42, 0x0E45}}).empty());
}

class WordList : public Bank0f {};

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
    returned(call(fn_0F_E893_M1X1));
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
  returned(call(fn_0F_E893_M1X1));
  EXPECT_EQ(ram16(0x1712), 0xFFFF);
  EXPECT_EQ(ram16(0x1700), 0x0010);
}

}  // namespace
