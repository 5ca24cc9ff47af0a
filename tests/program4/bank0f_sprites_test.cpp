// Bank $0F's sprite entries and the packing of the sprite table's extra
// bits, from the routines' descriptions: the four-phase sprite of a slot,
// the 128 extra bytes into the high table (a model over random bytes, the
// named cases, the loop-head entry and a resume there) and the fixed tile
// $9F sprite behind its three gates. Each run is compared, work RAM whole,
// with a model of the routine's steps.
#include <random>

#include "bank0f_fixture.h"
#include "high_table_model.h"

uint32_t bank_0F_EB53_M1X1(CpuState* cpu);
uint32_t fn_0F_EBC6_M1X1(CpuState* cpu);
uint32_t fn_0F_EBD3_M1X0(CpuState* cpu);
uint32_t bank_0F_EC20_M1X1(CpuState* cpu);

namespace {

class SlotSprite : public Bank0f {
 protected:
  // Slot 1 handled, slot 2 in $9E; its entry at offset $24.
  void arrange(uint8_t f0747, uint8_t state, uint8_t counter, uint16_t x, uint8_t d6) {
    enter();
    g_cpu.DB = 0x7E;  // the caller's data bank, back at the end
    g_cpu.D = 0x0300;
    g_cpu.X = 1;
    dp(0x9E) = 2;
    ram(0x0B63) = 0x24;
    ram(0x0747) = f0747;
    dp(0x39 + 1) = state;
    dp(0x39 + 2) = 0x55;
    dp(0x09) = counter;
    ram(0x03BE) = 0x70;
    set16(0x0E93, x);
    ram(0x03D6) = d6;
  }
  // $EB53's steps for the slot in X.
  void slot_sprite() const {
    const uint8_t s = (uint8_t)g_cpu.X, y = ram(0x0B62 + s);
    const int f = ram(0x0747) || (dp(0x39 + s) & 0x7F) != 1 ? 0 : (dp(0x09) >> 2) & 3;
    ram(0x0801 + y) = (uint8_t)(ram(0x03BE) + rom(0x0FEB3B + f));
    const uint16_t p = (uint16_t)(rom(0x0FEB37 + f) + ram16(0x0E93) - 8);
    dp(0xE4) = (uint8_t)p;
    dp(0xE5) = (uint8_t)(p >> 8);
    ram(0x0800 + y) = (uint8_t)p;
    ram(0x0C00 + y) = p >> 8 ? 3 : 2;
    ram(0x0802 + y) = rom(0x0FEB47 + f);
    ram(0x0803 + y) = rom(0x0FEB4F + f);
    if ((ram(0x03D6) & 0x0F) == 0x0F || (ram(0x03D6) & 0xF0)) dp(0x39 + dp(0x9E)) = 0;
  }
};

TEST_F(SlotSprite, PhaseByCounterAndGates) {
  struct Case {
    uint8_t f0747, state, counter;
    int phase;
  } cases[] = {
      {0, 0x01, 0x0C, 3}, {0, 0x01, 0x0F, 3}, {0, 0x01, 0x10, 0}, {0, 0x01, 0x04, 1}, {0, 0x01, 0x0B, 2},
      {0, 0x81, 0x0C, 3},  // bit 7 of the state byte does not count
      {1, 0x01, 0x0C, 0}, {0, 0x02, 0x0C, 0}, {0, 0x00, 0x0C, 0},
      // Any of bits 1-6 beside bit 0 is another state.
      {0, 0x03, 0x0C, 0}, {0, 0x05, 0x0C, 0}, {0, 0x09, 0x0C, 0}, {0, 0x11, 0x0C, 0}, {0, 0x21, 0x0C, 0},
      {0, 0x41, 0x0C, 0},
      // Bits 2-3 of dp $09 alone are the phase.
      {0, 0x01, 0x20, 0}, {0, 0x01, 0x40, 0}, {0, 0x01, 0x80, 0},
  };
  for (const Case& c : cases) {
    arrange(c.f0747, c.state, c.counter, 0x0040, 0);
    const std::vector<uint8_t> before = ram_now();
    is_after(bank_0F_EB53_M1X1, [this] { slot_sprite(); }, "$EB53");
    const int f = c.phase;
    const uint16_t p = (uint16_t)(rom(0x0FEB37 + f) + 0x0040 - 8);
    EXPECT_EQ(ram(0x0800 + 0x24), (uint8_t)p) << f;
    EXPECT_EQ(ram(0x0801 + 0x24), (uint8_t)(0x70 + rom(0x0FEB3B + f))) << f;
    EXPECT_EQ(ram(0x0802 + 0x24), rom(0x0FEB47 + f)) << f;
    EXPECT_EQ(ram(0x0803 + 0x24), rom(0x0FEB4F + f)) << f;
    EXPECT_EQ(ram(0x0C00 + 0x24), 2) << f;
    EXPECT_EQ(ram16(0x03E4), p);
    EXPECT_TRUE(changed_outside(before, {{0x0824, 0x0827}, {0x0C24, 0x0C24}, {0x03E4, 0x03E5}}).empty());
    EXPECT_EQ(g_cpu.X, 2);
    EXPECT_EQ(g_cpu.Y, 0x24);
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
}

// The horizontal position p = table byte + $0E93 - 8 in 16 bits: its high
// byte makes the extra byte 3, a low byte alone 2.
TEST_F(SlotSprite, HorizontalBitEightFromTheSixteenBitPosition) {
  struct Case {
    uint16_t x;
    uint8_t low, extra;
  } cases[] = {{0x0000, 0xF8, 3}, {0x0008, 0x00, 2}, {0x0107, 0xFF, 2}, {0x00FF, 0xF7, 2}, {0x0108, 0x00, 3}, {0xFFFF, 0xF7, 3}};
  for (const Case& c : cases) {
    arrange(1, 0x01, 0, c.x, 0);  // phase 0
    ASSERT_EQ(rom(0x0FEB37), 0x00);
    is_after(bank_0F_EB53_M1X1, [this] { slot_sprite(); }, "$EB53");
    EXPECT_EQ(ram(0x0824), c.low) << std::hex << c.x;
    EXPECT_EQ(ram(0x0C24), c.extra) << std::hex << c.x;
  }
  // The table byte's every bit counts (the test's own byte for phase 0);
  // the next byte, read as the word's high byte, does not.
  boot([](Bank0dImage& img) { img.put(0x0FEB37, {0xF5, 0xFF}); });
  arrange(1, 0x01, 0, 0x0008, 0);
  is_after(bank_0F_EB53_M1X1, [this] { slot_sprite(); }, "$EB53");
  EXPECT_EQ(ram(0x0824), 0xF5);
  EXPECT_EQ(ram(0x0C24), 2);
}

// $03D6 with the low nibble $F or any high-nibble bit clears the state byte
// of slot [$9E], not of the slot drawn.
TEST_F(SlotSprite, StateByteOfTheHandledSlotCleared) {
  for (auto [d6, cleared] : {std::pair<uint8_t, bool>{0x0F, true}, {0x10, true}, {0x8E, true}, {0x0E, false}, {0x00, false},
                               {0x20, true}, {0x40, true}, {0x01, false}}) {
    arrange(0, 0x01, 0, 0x0040, d6);
    is_after(bank_0F_EB53_M1X1, [this] { slot_sprite(); }, "$EB53");
    EXPECT_EQ(dp(0x39 + 2), cleared ? 0 : 0x55) << std::hex << (int)d6;
    EXPECT_EQ(dp(0x39 + 1), 0x01);
  }
}

class HighTable : public Bank0f {
 protected:
  uint32_t pack() {
    g_cpu.D = 0x0456;
    return call(fn_0F_EBC6_M1X1);
  }
  static uint8_t& extra(int n) { return ram(0x0C00 + 4 * n); }
  // The loop's passes from X and Y, the scratch at dp $01 with D = $0C00.
  static void packed(uint32_t x, uint32_t y) { high_table_pack(g_ram, x, y); }
};

TEST_F(HighTable, PackedAsTheModelOverRandomBytes) {
  std::mt19937 rng(0x0FEBC6);
  for (int round = 0; round < 16; round++) {
    enter();
    for (int a = 0x0C00; a < 0x0E00; a++) ram(a) = (uint8_t)(round & 1 ? rng() : rng() & 3);
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([] { packed(0, 0); });
    returned(pack());
    ram_is(want, "$EBC6");
    for (int j = 0; j < 32; j++) {
      const int n = 4 * j;
      EXPECT_EQ(ram(0x0A00 + j), extra(n) | high_table_scratch(extra(n + 1), extra(n + 2), extra(n + 3))) << round << " " << j;
    }
    EXPECT_EQ(ram(0x0C01), high_table_scratch(extra(125), extra(126), extra(127)));
    EXPECT_TRUE(changed_outside(before, {{0x0A00, 0x0A1F}, {0x0C01, 0x0C01}}).empty());
    // X was $0200 when x was set again: its high byte went.
    EXPECT_EQ(g_cpu.X, 0x00);
    EXPECT_EQ(g_cpu.Y, 0x20);
    EXPECT_EQ(g_cpu.D, 0x0456);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

TEST_F(HighTable, NamedCases) {
  struct Case {
    int cell;
    uint8_t v;
    int byte;
    uint8_t want;
  } cases[] = {
      {-1, 0, 0, 0x00},          {0x0C00, 3, 0, 0x03}, {0x0C0C, 2, 0, 0x80}, {0x0C10, 1, 1, 0x01},
      {0x0C0C, 8, 0, 0x01},      // bit 3 of the fourth entry spills into bit 0
      {0x0C08, 0x10, 0, 0x00},   // shifted out of the byte
      {0x0DFC, 3, 31, 0xC0},     {0x0C04, 2, 0, 0x08},
  };
  for (const Case& c : cases) {
    enter();
    for (int j = 0; j < 32; j++) ram(0x0A00 + j) = 0xEE;
    for (int n = 0; n < 128; n++) extra(n) = 0;  // the bytes the loop reads: one entry's set
    if (c.cell >= 0) ram(c.cell) = c.v;
    const Ram want = built([] { packed(0, 0); });
    returned(pack());
    ram_is(want, "$EBC6");
    for (int j = 0; j < 32; j++) EXPECT_EQ(ram(0x0A00 + j), j == c.byte ? c.want : 0) << std::hex << c.cell << " " << j;
  }
}

// The loop head entered with what the loop leaves there after fourteen
// passes: X = $1C0, Y = $1C, D = $0C00 and the caller's D pushed; the
// last two passes follow.
TEST_F(HighTable, LoopHeadEntryRunsTheLastPasses) {
  for (int n = 0; n < 128; n++) extra(n) = (uint8_t)(n < 112 ? 3 : 1);
  for (int j = 0; j < 32; j++) ram(0x0A00 + j) = 0xEE;
  pushed_frame({0x04, 0x56});
  g_cpu.D = 0x0C00;
  g_cpu.flag_x = 0;
  g_cpu.X = 0x01C0;
  g_cpu.Y = 0x001C;
  cpu_mirrors_to_p(&g_cpu);
  const Ram want = built([] { packed(0x01C0, 0x1C); });
  returned(fn_0F_EBD3_M1X0(&g_cpu));
  ram_is(want, "$EBD3");
  for (int j = 0; j < 32; j++) EXPECT_EQ(ram(0x0A00 + j), j < 0x1C ? 0xEE : 0x55) << j;
  EXPECT_EQ(g_cpu.D, 0x0456);
  EXPECT_EQ(g_cpu.X, 0x00);
  EXPECT_EQ(g_cpu.Y, 0x20);
}

// A stop at the loop head finishes there, by the loop-head entry, as the
// uninterrupted run.
TEST_F(HighTable, ResumesAtTheLoopHead) {
  for (int n = 0; n < 128; n++) extra(n) = (uint8_t)(n * 7);
  g_cpu.D = 0x0456;
  resumes_as_whole(fn_0F_EBC6_M1X1, 0x0FEBD3, fn_0F_EBD3_M1X0, "EBD3");
  EXPECT_GE(stops(fn_0F_EBC6_M1X1).size(), 2u);
}

class FixedSprite : public Bank0f {
 protected:
  // $EC20's steps for the slot in X.
  static void fixed() {
    if (ram(0x02F7) || dp(0xBB) != 1 || (ram(0x03D3) & 8)) return;
    const uint8_t y = ram(0x0B53 + (uint8_t)g_cpu.X);
    ram(0x0800 + y) = ram(0x03B0);
    ram(0x0801 + y) = ram(0x03BB);
    ram(0x0802 + y) = 0x9F;
    ram(0x0803 + y) = dp(0x0F) == 7 ? 0x0A : 0x2A;
  }
};

TEST_F(FixedSprite, WrittenOnlyThroughItsThreeGates) {
  struct Case {
    uint8_t f7, bb, d3, f0f;
    bool written;
    uint8_t attr;
    uint8_t y;  // when not written
  } cases[] = {
      {0, 1, 0x00, 7, true, 0x0A, 0}, {0, 1, 0xF7, 6, true, 0x2A, 0}, {0, 1, 0x00, 0x87, true, 0x2A, 0},
      {0, 0, 0x00, 7, false, 0, 0xFF}, {0, 2, 0x00, 7, false, 0, 0x01}, {0, 1, 0x08, 7, false, 0, 0x00},
      {0, 1, 0xFF, 7, false, 0, 0x00}, {1, 1, 0x00, 7, false, 0, 0x77}, {0x80, 0, 0x00, 7, false, 0, 0x77},
  };
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x00;
    g_cpu.D = 0x0200;
    ram(0x02F7) = c.f7;
    dp(0xBB) = c.bb;
    dp(0x0F) = c.f0f;
    ram(0x03D3) = c.d3;
    ram(0x03B0) = 0x4A;
    ram(0x03BB) = 0x5C;
    ram(0x0B55) = 0x34;
    g_cpu.X = 2;
    g_cpu.Y = 0x77;
    const std::vector<uint8_t> before = ram_now();
    is_after(bank_0F_EC20_M1X1, fixed, "$EC20");
    EXPECT_EQ(g_cpu.X, 2);
    if (c.written) {
      EXPECT_EQ(ram(0x0834), 0x4A);
      EXPECT_EQ(ram(0x0835), 0x5C);
      EXPECT_EQ(ram(0x0836), 0x9F);
      EXPECT_EQ(ram(0x0837), c.attr);
      EXPECT_TRUE(changed_outside(before, {{0x0834, 0x0837}}).empty());
      EXPECT_EQ(g_cpu.Y, 0x34);
    } else {
      EXPECT_TRUE(changed_outside(before, {}).empty());
      EXPECT_EQ(g_cpu.Y, c.y) << (int)c.f7 << " " << (int)c.bb << " " << (int)c.d3;
    }
  }
}

}  // namespace
