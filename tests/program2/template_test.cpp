// The template writer $90FC / $910F.
#include "program2_fixture.h"

namespace {

// The test stream: 255 bytes and an $FF; template s starts at 16s, so it
// is 255 - 16s bytes long.
constexpr int len(int s) { return 0xFF - 16 * s; }

class Template : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int j = 0; j < 0xFF; j++) img.put(0x038F1A + j, {(uint8_t)(j & 0x7F)});
      img.put(0x038F1A + 0xFF, {0xFF});
      for (int s = 0; s < 10; s++) img.word(0x0390E4 + 2 * s, (uint16_t)(16 * s));
      for (int i = 0; i < 10; i++) {
        img.put(0x0390BA + i, {(uint8_t)(0xA0 + i)});
        img.put(0x0390C4 + i, {(uint8_t)(0xB0 + i)});
        img.put(0x0390CE + i, {(uint8_t)(0xC0 + i)});
      }
      for (int i = 0; i < 12; i++) img.put(0x0390D8 + i, {(uint8_t)(0xD0 + i)});
      img.put(0x0390D8 + 0xF0, {0xE1, 0xE2, 0xE3});
    });
  }
  static uint8_t tbyte(int s, int i) { return (uint8_t)((16 * s + i) & 0x7F); }
  uint8_t at(int k) const { return ram(0x1702 + list_ + k); }
  uint32_t write(uint8_t a) {
    set16(0x1700, list_);
    g_cpu.A = a;
    return call(fn_03_90FC_M1X1);
  }
  uint16_t list_ = 0;
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // What the writer's steps leave in the model for A = a ($90FC) or, with
  // from_y, for the selector in Y and the pushed byte p ($910F).
  void written(Ram& m, uint8_t a) const {
    uint8_t y = (uint8_t)(2 * a);
    if (y >= 4) {
      if (y >= 8) y = 8;
      if (!m[0x077A]) y++;
    }
    from_y(m, y, a);
  }
  void from_y(Ram& m, uint8_t sel, uint8_t p) const {
    m[0x00F3] = sel;
    uint16_t x = (uint16_t)(rom(0x0390E4 + 2 * sel) | rom(0x0390E5 + 2 * sel) << 8);
    uint16_t y = (uint16_t)(m[0x1700] | m[0x1701] << 8);
    for (; rom(0x038F1A + x) != 0xFF; x++, y++) m[0x1702 + y] = rom(0x038F1A + x);
    m[0x1702 + y] = 0xFF;
    put16(m, 0x00E4, y);
    if (p >= 4) {
      uint8_t tx = (uint8_t)((p - 4) * 4), ty = m[0x1700];
      m[0x00E6] = (uint8_t)(m[0x1700] + 0x12);
      do {
        m[0x1734 + ty] = rom(0x0390D8 + tx++);
        ty = (uint8_t)(ty + 6);
      } while (ty < m[0x00E6]);
      put16(m, 0x1700, (uint16_t)((m[0x1700] | m[0x1701] << 8) + 0x40));
      return;
    }
    if (p == 1) {
      const uint32_t from = m[0x0753] ? 0x048886 : 0x048877;
      for (uint32_t k = 0;; k++) {
        m[0x1702 + y + k] = rom(from + k);
        if (rom(from + k) == 0xFF) break;
      }
      const uint8_t o = m[0x1700];
      uint8_t n = (uint8_t)(m[0x075A] + 1);
      if (n >= 10) {
        m[0x00E4] = m[0x00E5] = 0;
        for (; n >= 100; n = (uint8_t)(n - 100)) m[0x00E4]++;
        for (; n >= 10; n = (uint8_t)(n - 10)) m[0x00E5]++;
        m[0x00E6] = n;
        if (m[0x00E4]) m[0x170E + o] = m[0x00E4];
        m[0x1710 + o] = m[0x00E5];
      }
      m[0x1712 + o] = n;
      m[0x172E + o] = (uint8_t)(m[0x075F] + 1);
      m[0x1732 + o] = (uint8_t)(m[0x075C] + 1);
      if (m[0x07FC]) m[0x172C + o] = 0x2A;
      return;
    }
    if (!m[0x077A] || !m[0x0EC3]) return;
    int8_t k = (int8_t)(m[0x1700] + 9);
    for (; k >= 0; k--) {
      if (sel == 4 || sel == 6) {
        m[0x1706 + k] = rom(0x0390BA + k);
        m[0x1714 + k] = rom(0x0390C4 + k);
      } else {
        m[0x1706 + k] = rom(0x0390CE + k);
      }
    }
  }
  void written_is(uint8_t a, const std::string& what) const {
    Ram want = at_call();
    written(want, a);
    ram_is(want, what);
  }
};

TEST_F(Template, SelectorFromA) {
  struct Case {
    uint8_t a, e77a;
    int s;
  } cases[] = {{0, 1, 0}, {1, 1, 2}, {2, 0, 5}, {2, 1, 4},   {3, 1, 6},
               {4, 1, 8}, {5, 0, 9}, {6, 1, 8}, {0x80, 1, 0}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x077A) = c.e77a;
    returned(write(c.a));
    EXPECT_EQ(ram(0x00F3), c.s) << (int)c.a;
    EXPECT_EQ(at(0x40), tbyte(c.s, 0x40)) << (int)c.a;
    written_is(c.a, "A = " + std::to_string(c.a));
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(Template, LowSelectorsPatchTheTemplateWhenBothCellsAreSet) {
  struct Case {
    uint8_t a, e77a, ec3;
    uint8_t base1, base2;  // 0: that range as copied
  } cases[] = {
      {0, 1, 1, 0xC0, 0}, {0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {2, 1, 1, 0xA0, 0xB0}, {3, 1, 1, 0xA0, 0xB0}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x077A) = c.e77a;
    ram(0x0EC3) = c.ec3;
    g_cpu.Y = 0;
    returned(write(c.a));
    int s = ram(0x00F3);
    for (int k = 4; k <= 13; k++)
      EXPECT_EQ(at(k), c.base1 ? c.base1 + k - 4 : tbyte(s, k)) << (int)c.a << " " << k;
    for (int k = 0x12; k <= 0x1B; k++)
      EXPECT_EQ(at(k), c.base2 ? c.base2 + k - 0x12 : tbyte(s, k)) << (int)c.a << " " << k;
    EXPECT_EQ(at(len(s)), 0xFF);
    EXPECT_EQ(ram16(0x1700), 0) << "not advanced";
    EXPECT_EQ(ram16(0x00E4), len(s));
    written_is(c.a, "patches, A = " + std::to_string(c.a));
  }
}

TEST_F(Template, HighSelectorsWriteThreeBytesAndAdvanceTheList) {
  struct Case {
    uint8_t a;
    uint8_t b0;
  } cases[] = {{4, 0xD0}, {5, 0xD4}, {6, 0xD8}, {0x80, 0xE1}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x077A) = 1;
    returned(write(c.a));
    EXPECT_EQ(at(0x32), c.b0) << (int)c.a;
    EXPECT_EQ(at(0x38), c.b0 + 1) << (int)c.a;
    EXPECT_EQ(at(0x3E), c.b0 + 2) << (int)c.a;
    EXPECT_EQ(at(len(ram(0x00F3))), 0xFF);
    EXPECT_EQ(ram16(0x1700), 0x0040);
    written_is(c.a, "high, A = " + std::to_string(c.a));
  }
}

TEST_F(Template, SelectorOneAppendsTheSecondTemplateAndWritesThreeNumbers) {
  struct Case {
    uint8_t lives;
    int hundreds, tens, ones;  // -1: the template's byte stays
  } cases[] = {{8, -1, -1, 9}, {9, -1, 1, 0}, {99, 1, 0, 0}, {0xFF, -1, -1, 0}, {0x15, -1, 2, 2}};
  for (const Case& c : cases) {
    SetUp();
    list_ = 0x10;
    ram(0x075A) = c.lives;
    ram(0x075F) = 3;
    ram(0x075C) = 5;
    ram(0x07FC) = 1;
    returned(write(1));
    EXPECT_EQ(at(0x0C), c.hundreds < 0 ? tbyte(2, 0x0C) : c.hundreds) << (int)c.lives;
    EXPECT_EQ(at(0x0E), c.tens < 0 ? tbyte(2, 0x0E) : c.tens) << (int)c.lives;
    EXPECT_EQ(at(0x10), c.ones) << (int)c.lives;
    EXPECT_EQ(at(0x2C), 4);
    EXPECT_EQ(at(0x30), 6);
    EXPECT_EQ(at(0x2A), 0x2A);
    EXPECT_EQ(at(len(2)), 0xAA) << "the bank-$04 template goes over the end mark";
    EXPECT_EQ(at(len(2) + 1), 0xFF);
    EXPECT_EQ(ram16(0x1700), 0x10);
    written_is(1, "lives " + std::to_string(c.lives));
  }
}

// Entered inside the routine, the byte p lies above the return address. The
// prologue takes its expected return from the two bytes above S, here p and
// the address's low byte; a return address of $0404 with p = 4 makes both
// spell the same address, so the RTS is a plain return.
TEST_F(Template, OverlappingEntryTakesTheSelectorInYAndThePushedByte) {
  ram(0x077A) = 1;
  set16(0x1700, 0);
  kit_push8(&g_cpu, 0x04);
  kit_push8(&g_cpu, 0x04);
  kit_push8(&g_cpu, 4);  // p, as $90FC pushed it
  g_cpu.host_return_valid = 2;
  g_cpu.Y = 7;
  note_ram();
  EXPECT_EQ(fn_03_910F_M1X1(&g_cpu), 0u);
  Ram want = at_call();
  from_y(want, 7, 4);
  ram_is(want, "$910F");
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_trovik_stack_top, 0);
  EXPECT_EQ(at(0x40), tbyte(7, 0x40));
  EXPECT_EQ(at(0x32), 0xD0) << "p = 4: row 0";
  EXPECT_EQ(ram16(0x1700), 0x0040);
}

}  // namespace
