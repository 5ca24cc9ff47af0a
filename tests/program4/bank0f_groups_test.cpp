// Bank $0F's sprite groups at the drawing position, from the routines'
// description: one entry of a slot with its attributes, animation counter
// and hiding; the six-entry group with its horizontal bits 8 from the
// slot's 16-bit position; the thirteen-step two-entry sequence. Each run
// is compared, work RAM whole, with a model of the routine's steps.
#include <string>

#include "bank0f_fixture.h"

uint32_t bank_0F_D22A_M1X1(CpuState* cpu);
uint32_t bank_0F_D4D3_M1X1(CpuState* cpu);
uint32_t bank_0F_D6D0_M1X1(CpuState* cpu);

namespace {

// The slot's 16-bit coordinate minus the scroll.
uint16_t on_screen(uint8_t s) {
  const uint32_t d = g_cpu.D;
  return (uint16_t)((g_ram[0x021A + s] | g_ram[(d + 0x79 + s) & 0xFFFF] << 8) - (g_ram[d + 0x42] | g_ram[d + 0x43] << 8));
}

class SlotEntry : public Bank0f {
 protected:
  // $D22A's steps for the slot in X.
  void entry() const {
    const uint8_t x = (uint8_t)g_cpu.X, y = (uint8_t)(ram(0x0B46 + x) + 4);
    uint8_t attr = (uint8_t)((dp(0x47 + x) == 2 ? 0x41 : dp(0x47 + x)) ^ 0x2B);
    if (dp(0x1C + x) != 8 && ram(0x0EA2 + x) < 10) attr ^= 0x20;
    ram(0x0903 + y) = attr;
    const uint8_t f = dp(0xE4) = (ram(0x0F4F + x) >> 2) & 0x0F;
    if ((dp(0x29 + x) & 0x20) || f >= 9) ram(0x0F4F + x) = 0;
    if (dp(0x0F) < 9 && !ram(0x0E67)) ram(0x0F4F + x)++;
    ram(0x0900 + y) = ram(0x03AE);
    ram(0x0901 + y) = (uint8_t)(ram(0x03B9) + 8);
    ram(0x0902 + y) = rom(0x0FD220 + f);
    ram(0x0D00 + y) = 2;
    const uint8_t s = dp(0x9E);
    const uint16_t w = on_screen(s);
    dp(0xE4) = (uint8_t)w;
    dp(0xE5) = (uint8_t)(w >> 8);
    if (dp(0xE5)) ram(0x0D00 + y) = 3;
    if (ram(0x03B9) >= 0xE0 || dp(0xBC + s) != 1) ram(0x0901 + y) = 0xF0;
  }
};

// Slot X = 1 drawn, slot [$9E] = 2 the one whose position and state byte
// count (steps 9-11).
TEST_F(SlotEntry, AttributesCounterTileAndHiding) {
  struct Case {
    uint8_t sel, kind, ea2, counter, st29, gate, e67, ypos, bc;
    uint16_t coord, scroll;
    uint8_t attr, frame, counter_after, y, extra;
  } cases[] = {
      {0x02, 0x03, 0x09, 0x00, 0x00, 0, 0, 0x40, 1, 0x0150, 0x0100, 0x4A, 0, 0x01, 0x48, 2},
      {0x05, 0x08, 0x00, 0x24, 0x00, 0, 0, 0xDF, 1, 0x0200, 0x0100, 0x2E, 9, 0x01, 0xE7, 3},
      {0x05, 0x03, 0x0A, 0x23, 0x00, 9, 0, 0xE0, 1, 0x0050, 0x0100, 0x2E, 8, 0x23, 0xF0, 3},
      {0x00, 0x03, 0x00, 0x0B, 0x20, 0, 1, 0x40, 0, 0x01FF, 0x0100, 0x0B, 2, 0x00, 0xF0, 2},
      {0x02, 0x08, 0xFF, 0x3C, 0x00, 8, 0, 0x00, 1, 0x0000, 0x0000, 0x6A, 15, 0x01, 0x08, 2},
      // Every bit of the state byte but 5: the counter kept.
      {0x00, 0x03, 0x00, 0x0B, 0xDF, 0, 1, 0x40, 0, 0x01FF, 0x0100, 0x0B, 2, 0x0B, 0xF0, 2},
      // A counter of bits 6-7 alone: frame 0.
      {0x00, 0x03, 0x00, 0xC0, 0x00, 0, 1, 0x40, 0, 0x01FF, 0x0100, 0x0B, 0, 0xC0, 0xF0, 2},
  };
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x7E;
    g_cpu.X = 1;
    g_cpu.Y = 0x5C;
    dp(0x9E) = 2;
    ram(0x0B47) = 0x30;
    dp(0x47 + 1) = c.sel;
    dp(0x1C + 1) = c.kind;
    ram(0x0EA2 + 1) = c.ea2;
    ram(0x0F4F + 1) = c.counter;
    dp(0x29 + 1) = c.st29;
    dp(0x0F) = c.gate;
    ram(0x0E67) = c.e67;
    ram(0x03AE) = 0x77;
    ram(0x03B9) = c.ypos;
    dp(0xBC + 2) = c.bc;
    dp(0xBC + 1) = 1;
    ram(0x021A + 2) = (uint8_t)c.coord;
    dp(0x79 + 2) = (uint8_t)(c.coord >> 8);
    set16(0x0042, c.scroll);
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([this] { entry(); });
    returned(call(bank_0F_D22A_M1X1));
    ram_is(want, "$D22A");
    const std::string what = std::to_string(&c - cases);
    EXPECT_EQ(ram(0x0934), 0x77) << what;
    EXPECT_EQ(ram(0x0935), c.y) << what;
    EXPECT_EQ(ram(0x0936), rom(0x0FD220 + c.frame)) << what;
    EXPECT_EQ(ram(0x0937), c.attr) << what;
    EXPECT_EQ(ram(0x0D34), c.extra) << what;
    EXPECT_EQ(ram(0x0F50), c.counter_after) << what;
    EXPECT_EQ(ram16(0x00E4), (uint16_t)(c.coord - c.scroll)) << what;
    EXPECT_TRUE(changed_outside(before, {{0x0934, 0x0937}, {0x0D34, 0x0D34}, {0x0F50, 0x0F50}, {0x00E4, 0x00E5}}).empty())
        << what;
    EXPECT_EQ(g_cpu.X, 2);
    EXPECT_EQ(g_cpu.Y, 0x5C);
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
}

class Group : public Bank0f {
 protected:
  static void dp16(uint8_t at, uint16_t v) {
    dp(at) = (uint8_t)v;
    dp(at + 1) = (uint8_t)(v >> 8);
  }
  // $D4D3's steps.
  void group() const {
    ram(0x02FF) = 4;
    dp(0xE4) = (uint8_t)(ram(0x03AE) - 8);
    for (uint8_t x = 0; x < 5; x++) {
      const uint32_t e = 0x0804 + 4 * x;
      ram(e) = (uint8_t)(rom(0x0FD603 + x) + dp(0xE4));
      ram(e + 1) = (uint8_t)(ram(0x03B9) - 4);
      dp(0xE5) = x;
      const uint8_t k = (uint8_t)((dp(0x09) & 0x18) + x);
      ram(e + 3) = rom(0x0FD5E3 + k);
      ram(e + 2) = rom(0x0FD5C3 + k);
    }
    const uint8_t s = dp(0x9E);
    dp(0xE5) = ram(0x021A + s);
    dp(0xE6) = dp(0x79 + s);
    const uint16_t v = on_screen(s) - 8;
    for (auto [at, d] : {std::pair<uint8_t, int>{0xE9, 0}, {0xE8, 16}, {0xDF, 20}, {0xDD, 28}, {0xE7, 32}, {0xE6, 48},
                         {0xE5, 32}})
      dp16(at, (uint16_t)(v + d));
    dp(0xE4) = 2;
    for (uint8_t x = 5; x >= 1; x--) ram(0x0C00 + 4 * (6 - x)) = (uint8_t)((dp(0xE5 + x) ? 1 : 0) | 2);
    dp(0xE4) = 0;
    if (ram(0x06CC)) {
      ram(0x080D) = ram(0x0811) = 0xF0;
      ram(0x0C00) = dp(0xE0) ? 1 : 0;
      ram(0x0800) = dp(0xDF);
    } else {
      ram(0x0815) = 0xF0;
      ram(0x0C00) = dp(0xDE) ? 1 : 0;
      ram(0x0800) = dp(0xDD);
    }
    ram(0x0801) = (uint8_t)(ram(0x03B9) + ((dp(0x09) & 0x10) >> 4));
    ram(0x0802) = 0xE7;
    ram(0x0803) = 0x2C;
  }
};

TEST_F(Group, SixEntriesAndTheirBitsEight) {
  struct Case {
    uint8_t phase, layout;
    uint16_t coord, scroll;
  } cases[] = {{0x00, 0, 0x0100, 0x0000}, {0x08, 1, 0x0100, 0x0000}, {0x10, 0, 0x0030, 0x0040},
               {0x1F, 1, 0x0030, 0x0040}, {0x18, 0, 0x01F0, 0x00E8}, {0xE7, 1, 0x8000, 0x7FF0}};
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x00;
    g_cpu.D = 0x0000;
    dp(0x9E) = 1;
    dp(0x09) = c.phase;
    ram(0x06CC) = c.layout;
    ram(0x03AE) = 0x64;
    ram(0x03B9) = 0x30;
    ram(0x021A + 1) = (uint8_t)c.coord;
    dp(0x79 + 1) = (uint8_t)(c.coord >> 8);
    set16(0x0042, c.scroll);
    for (int a = 0x0800; a < 0x0818; a++) ram(a) = 0xEE;
    const Ram want = built([this] { group(); });
    returned(call(bank_0F_D4D3_M1X1));
    ram_is(want, "$D4D3");
    const std::string what = std::to_string(&c - cases);
    const uint16_t v = (uint16_t)(c.coord - 8 - c.scroll);
    const uint16_t bit8_of[5] = {v, (uint16_t)(v + 16), (uint16_t)(v + 32), (uint16_t)(v + 48), (uint16_t)(v + 32)};
    const int row = c.phase & 0x18;
    for (int k = 0; k < 5; k++) {
      const uint16_t e = (uint16_t)(0x0804 + 4 * k);
      const bool hidden = c.layout ? (k == 2 || k == 3) : k == 4;
      EXPECT_EQ(ram(e), (uint8_t)(rom(0x0FD603 + k) + 0x5C)) << what << " entry " << k + 1;
      EXPECT_EQ(ram(e + 1), hidden ? 0xF0 : 0x2C) << what << " entry " << k + 1;
      EXPECT_EQ(ram(e + 2), rom(0x0FD5C3 + row + k)) << what << " entry " << k + 1;
      EXPECT_EQ(ram(e + 3), rom(0x0FD5E3 + row + k)) << what << " entry " << k + 1;
      EXPECT_EQ(ram(0x0C04 + 4 * k), 2 | (bit8_of[k] >> 8 != 0)) << what << " entry " << k + 1;
    }
    const uint16_t w0 = (uint16_t)(v + (c.layout ? 20 : 28));
    EXPECT_EQ(ram(0x0800), (uint8_t)w0) << what;
    EXPECT_EQ(ram(0x0C00), w0 >> 8 != 0) << what;
    EXPECT_EQ(ram(0x0801), 0x30 + ((c.phase & 0x10) ? 1 : 0)) << what;
    EXPECT_EQ(ram(0x0802), 0xE7);
    EXPECT_EQ(ram(0x0803), 0x2C);
    EXPECT_EQ(ram(0x02FF), 4);
    EXPECT_EQ(g_cpu.X, 1);
    EXPECT_EQ(g_cpu.Y, 24);
    EXPECT_EQ(g_cpu.DB, 0x00);
  }
}

class Sequence : public Bank0f {
 protected:
  // $D6D0's steps.
  void two() const {
    if (++ram(0x03CA) >= 0x34) {
      ram(0x03CB) = 0;
      return;
    }
    const int i = ram(0x03CA) >> 2;
    auto t = [&](int table) { return rom(0x0FD668 + 13 * table + i); };
    ram(0x08F8) = (uint8_t)(t(0) + ram(0x03AE) + 0x18);
    ram(0x08FC) = (uint8_t)(t(1) + ram(0x03AE) + 0x18);
    ram(0x08F9) = t(2) ? (uint8_t)(t(2) + ram(0x03B9) + 0x10) : 0xF0;
    ram(0x08FD) = t(3) ? (uint8_t)(t(3) + ram(0x03B9) + 0x10) : 0xF0;
    ram(0x08FA) = t(4);
    ram(0x08FE) = t(5);
    ram(0x08FB) = t(6);
    ram(0x08FF) = t(7);
  }
};

TEST_F(Sequence, StepsByTheCounterAndTheEnd) {
  for (uint8_t counter : {0x00, 0x0B, 0x10, 0x1C, 0x32, 0x33, 0x40}) {
    enter();
    frame_kind = 2;
    g_cpu.X = 0x21;
    ram(0x03CA) = counter;
    ram(0x03CB) = 1;
    ram(0x03AE) = 0x50;
    ram(0x03B9) = 0x60;
    for (int a = 0x08F8; a < 0x0900; a++) ram(a) = 0xEE;
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([this] { two(); });
    returned(call(bank_0F_D6D0_M1X1));
    ram_is(want, "$D6D0");
    const uint8_t raised = (uint8_t)(counter + 1);
    EXPECT_EQ(ram(0x03CA), raised);
    EXPECT_EQ(g_cpu.X, 0x21);
    if (raised >= 0x34) {
      EXPECT_EQ(ram(0x03CB), 0) << (int)counter;
      EXPECT_TRUE(changed_outside(before, {{0x03CA, 0x03CB}}).empty());
      continue;
    }
    const int i = raised >> 2;
    auto t = [&](int table) { return rom(0x0FD668 + 13 * table + i); };
    EXPECT_EQ(ram(0x03CB), 1);
    EXPECT_EQ(ram(0x08F8), (uint8_t)(t(0) + 0x50 + 0x18)) << (int)counter;
    EXPECT_EQ(ram(0x08FC), (uint8_t)(t(1) + 0x50 + 0x18)) << (int)counter;
    EXPECT_EQ(ram(0x08F9), t(2) ? (uint8_t)(t(2) + 0x60 + 0x10) : 0xF0) << (int)counter;
    EXPECT_EQ(ram(0x08FD), t(3) ? (uint8_t)(t(3) + 0x60 + 0x10) : 0xF0) << (int)counter;
    EXPECT_EQ(ram(0x08FA), t(4));
    EXPECT_EQ(ram(0x08FE), t(5));
    EXPECT_EQ(ram(0x08FB), t(6));
    EXPECT_EQ(ram(0x08FF), t(7));
    EXPECT_TRUE(changed_outside(before, {{0x03CA, 0x03CA}, {0x08F8, 0x08FF}}).empty());
  }
  // The tables' zero vertical bytes are steps 4 and 7.
  EXPECT_EQ(rom(0x0FD682 + 4), 0);
  EXPECT_EQ(rom(0x0FD68F + 7), 0);
}

}  // namespace
