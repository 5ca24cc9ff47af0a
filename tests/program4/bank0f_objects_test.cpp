// Bank $0F's object sprite drawing, from the routines' descriptions: one
// sprite of a slot with its hiding and extra byte, four sprites of the
// current slot with the drawn-or-declined carry and the animation counter,
// the 32-step vertical offsets of kind-$35 slots, and the three helpers.
// Each run is compared, work RAM whole, with a model of the routine's
// steps.
#include <string>
#include <tuple>

#include "bank0f_fixture.h"

uint32_t bank_0F_F913_M1X1(CpuState* cpu);
uint32_t fn_0F_F96C_M1X1(CpuState* cpu);
uint32_t fn_0F_FA4D_M1X1(CpuState* cpu);
uint32_t fn_0F_FA9F_M1X1(CpuState* cpu);
uint32_t bank_0F_FAA2_M1X1(CpuState* cpu);
uint32_t bank_0F_FAB0_M1X1(CpuState* cpu);

namespace {

class ObjectSprites : public Bank0f {
 protected:
  // $F913's steps for the slot in X.
  static void one() {
    const uint8_t s = (uint8_t)g_cpu.X, y = ram(0x0B46 + s);
    ram(0x0900 + y) = ram(0x03AE);
    ram(0x0901 + y) = dp(0xBC + s) >= 2 || ram(0x03B9) >= 0xE8 ? 0xF0 : ram(0x03B9);
    ram(0x0903 + y) = dp(0xA1 + s) & 0x80 ? 0x29 : 0xA9;
    ram(0x0902 + y) = (uint8_t)(((ram(0x0E68) >> 2) & 6) + 0x62);
    dp(0xE4) = ram(0x021A + s);
    dp(0xE5) = dp(0x79 + s);
    const uint16_t w = (uint16_t)((dp(0xE4) | dp(0xE5) << 8) - (dp(0x42) | dp(0x43) << 8));
    dp(0xE6) = (uint8_t)w;
    dp(0xE7) = (uint8_t)(w >> 8);
    ram(0x0D00 + y) = dp(0xE7) ? 3 : 2;
  }
  // $FAB0's steps: two sprites side by side at Y.
  void pair(uint8_t y, uint8_t x, uint8_t a) const {
    ram(0x0901 + y) = ram(0x0905 + y) = a;
    ram(0x0900 + y) = ram(0x03AE);
    ram(0x0904 + y) = (uint8_t)(ram(0x03AE) + 8);
    ram(0x0902 + y) = rom(0x0FFAD9 + x);
    ram(0x0906 + y) = rom(0x0FFADA + x);
  }
  // $F96C's steps (absolute cells through DB $0F).
  void four() const {
    ram(0x0F49) = 0;
    const uint8_t s = dp(0x9E);
    if (dp(0x1C + s) >= 4 || (!(dp(0x29 + s) & 0x80) && (dp(0x29 + s) & 6))) return;
    const uint8_t v = dp(0xE0) = ram(0x0029 + s);
    if (v == 2 || v == 3 || v == 4) {
      ram(0x0F40 + s) = 0;
    } else {
      if (!(v & 0x80)) return;
      if (dp(0x0F) < 10) ram(0x0F40 + s)++;
    }
    const uint8_t g = dp(0xE4) = ram(0x0F40 + s) & 0x0C;
    uint8_t x = (uint8_t)(g + (dp(0x1C + s) == 2 ? 0x10 : 0));
    if ((v & 0x0F) == 4) {
      x = (uint8_t)(x + 0x20);
      dp(0x04) |= 0x80;
    }
    const bool flip = dp(0x04) & 0x80;
    uint8_t y = (uint8_t)(g_cpu.Y + 8), t = (uint8_t)(ram(0x03B9) + 8);
    if (t >= 0xF0) t = 0xF0;
    pair(y, x, flip ? (uint8_t)(t + 2) : t);
    y = (uint8_t)(y + 8);
    pair(y, (uint8_t)(x + 2), (uint8_t)(ram(0x03B9) + (flip ? 0x12 : 0x10)));
    y = (uint8_t)(y + 8);
    for (int k = 0; k < 4; k++) ram(0x08F3 + y + 4 * k) = rom(0x0FFB19 + g + k) | dp(0x04);
    ram(0x0F49) = 1;
  }
  // $FAA2's steps.
  static void offset(uint8_t y) { ram(0x0901 + y) = (uint8_t)(ram(0x0901 + y) + dp(0xDD)); }
  // $FA4D's steps.
  void offsets() const {
    const uint8_t s = dp(0x9E);
    if (dp(0x1C + s) != 0x35 || ram(0x0EC4)) return;
    const uint8_t k = ram(0x0F4A) & 0x1F, y = ram(0x0B46 + s);
    dp(0xDD) = rom(0x0FFA2D + k);
    for (int e = 0; e < 6; e++) offset((uint8_t)(y + 4 * e));
    if (k < 0x10)
      for (auto [at, tile] : {std::pair<int, uint8_t>{0x02, 0xFF}, {0x06, 0xFF}, {0x0A, 0xD7}, {0x0E, 0xD7}, {0x12, 0xEE},
                              {0x16, 0xEE}})
        ram(0x0900 + at + y) = tile;
    ram(0x0F4A)++;
  }
};

TEST_F(ObjectSprites, SlotSpriteHiddenAndItsExtraByte) {
  struct Case {
    uint8_t state, ypos, sign;
    uint16_t coord, scroll;
    uint8_t counter;
    uint8_t want_y, attr, tile, extra;
  } cases[] = {
      {0x01, 0xE7, 0x00, 0x0150, 0x0100, 0x00, 0xE7, 0xA9, 0x62, 2},
      {0x01, 0xE8, 0x80, 0x0150, 0x0100, 0x08, 0xF0, 0x29, 0x64, 2},
      {0x02, 0x40, 0x7F, 0x01FF, 0x0100, 0x10, 0xF0, 0xA9, 0x66, 2},
      {0x00, 0x40, 0xFF, 0x0200, 0x0100, 0x18, 0x40, 0x29, 0x68, 3},  // the difference is $100
      {0x01, 0x40, 0x00, 0x00F0, 0x0100, 0xE7, 0x40, 0xA9, 0x62, 3},  // negative
      {0xFF, 0x00, 0x00, 0x0000, 0x0000, 0x1C, 0xF0, 0xA9, 0x68, 2},
  };
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x00;
    g_cpu.X = 2;
    ram(0x0B48) = 0x1C;
    ram(0x03AE) = 0x5A;
    ram(0x03B9) = c.ypos;
    dp(0xBC + 2) = c.state;
    dp(0xA1 + 2) = c.sign;
    ram(0x0E68) = c.counter;
    ram(0x021A + 2) = (uint8_t)c.coord;
    dp(0x79 + 2) = (uint8_t)(c.coord >> 8);
    set16(0x0042, c.scroll);
    const std::vector<uint8_t> before = ram_now();
    is_after(bank_0F_F913_M1X1, one, "$F913");
    EXPECT_EQ(ram(0x091C), 0x5A) << "the screen position, not the difference";
    EXPECT_EQ(ram(0x091D), c.want_y) << std::hex << (int)c.ypos;
    EXPECT_EQ(ram(0x091E), c.tile);
    EXPECT_EQ(ram(0x091F), c.attr);
    EXPECT_EQ(ram(0x0D1C), c.extra) << std::hex << c.coord;
    EXPECT_EQ(ram16(0x00E6), (uint16_t)(c.coord - c.scroll));
    EXPECT_TRUE(changed_outside(before, {{0x091C, 0x091F}, {0x0D1C, 0x0D1C}, {0x00E4, 0x00E7}}).empty());
    EXPECT_EQ(g_cpu.X, 2);
    EXPECT_EQ(g_cpu.Y, 0x1C);
  }
}

class FourSprites : public ObjectSprites {
 protected:
  // Slot 1 current with D = $0200, so that the state byte's two forms are
  // two cells: dp $29+s (pass: negative lets it on) and v at $0029+s; its
  // kind, the counter gate dp $0F, the flip bits dp $04, the vertical
  // position; Y = $20.
  void arrange(uint8_t kind, uint8_t v, uint8_t gate, uint8_t flags, uint8_t ypos, uint8_t counter = 0x07,
               uint8_t pass = 0x80) {
    enter();
    g_cpu.DB = 0x7E;
    g_cpu.D = 0x0200;
    g_cpu.X = 0x33;
    g_cpu.Y = 0x20;
    dp(0x9E) = 1;
    dp(0x1C + 1) = kind;
    dp(0x29 + 1) = pass;
    ram(0x0029 + 1) = v;
    dp(0x0F) = gate;
    dp(0x04) = flags;
    ram(0x03AE) = 0x60;
    ram(0x03B9) = ypos;
    ram(0x0F41) = counter;
    ram(0x0F49) = 0x77;
  }
};

TEST_F(FourSprites, DeclinedWithCarryClearAndNothingDrawn) {
  struct Case {
    uint8_t kind, pass, v;
    bool e0_written;
  } cases[] = {{0x04, 0x80, 0x82, false}, {0xFF, 0x80, 0x02, false}, {0x00, 0x06, 0x82, false},
               {0x00, 0x03, 0x82, false}, {0x00, 0x80, 0x01, true},  // bit 7 clear, not 2-4
               {0x00, 0x01, 0x44, true},
               // Bit 2 of the pass byte alone declines.
               {0x00, 0x04, 0x82, false}};
  for (const Case& c : cases) {
    arrange(c.kind, c.v, 0, 0, 0x40, 0x07, c.pass);
    const std::vector<uint8_t> before = ram_now();
    const uint8_t e0 = dp(0xE0);
    is_after(fn_0F_F96C_M1X1, [this] { four(); }, "declined");
    EXPECT_EQ(g_cpu.flag_c, 0) << (int)c.kind << " " << (int)c.v;
    EXPECT_EQ(ram(0x0F49), 0);
    EXPECT_EQ(g_cpu.Y, 0x20);
    EXPECT_EQ(g_cpu.X, 0x33);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(dp(0xE0), c.e0_written ? c.v : e0);
    EXPECT_TRUE(changed_outside(before, {{0x0F49, 0x0F49}, {0x02E0, 0x02E0}}).empty());
  }
}

// Drawn: two rows at Y + 8 from the tile and attribute tables by the frame
// group, the rows' positions by the flip bit, carry set, $0F49 = 1.
TEST_F(FourSprites, DrawnRowsTilesAndAttributes) {
  struct Case {
    uint8_t kind, v, flags, ypos, counter;
    uint8_t top, bottom, counter_after;
    int tiles;  // the tile table's index
    uint8_t flags_after;
    uint8_t pass = 0x80;
  } cases[] = {
      {0x00, 0x02, 0x00, 0x40, 0x07, 0x48, 0x50, 0x00, 0x00, 0x00},  // 2-4 clear the counter
      {0x00, 0x03, 0x00, 0xE8, 0x0B, 0xF0, 0xF8, 0x00, 0x00, 0x00},  // the top row at its limit
      {0x00, 0x82, 0x00, 0xF8, 0x07, 0x00, 0x08, 0x08, 0x08, 0x00},  // counter + 1: group 8; the wrap
      {0x02, 0x82, 0x00, 0x40, 0x0B, 0x48, 0x50, 0x0C, 0x1C, 0x00},  // kind 2: second tile set
      {0x00, 0x84, 0x00, 0x40, 0x03, 0x4A, 0x52, 0x04, 0x24, 0x80},  // low nibble 4: flipped
      {0x02, 0x04, 0x01, 0x40, 0x0F, 0x4A, 0x52, 0x00, 0x30, 0x81},  // cleared, kind 2 and flipped
      {0x00, 0x86, 0x80, 0xE8, 0x0F, 0xF2, 0xFA, 0x10, 0x00, 0x80},  // flipped by the caller's bit
      // The masks over the bits they keep alone and drop all set: the
      // pass byte's bits 3-6, the counter's high bits, v's low nibbles 5
      // and $C and a 4 under bits 4-6.
      {0x00, 0x02, 0x00, 0x40, 0x07, 0x48, 0x50, 0x00, 0x00, 0x00, 0x79},
      {0x00, 0x82, 0x00, 0x40, 0xDF, 0x48, 0x50, 0xE0, 0x00, 0x00},
      {0x00, 0x85, 0x00, 0x40, 0x07, 0x48, 0x50, 0x08, 0x08, 0x00},
      {0x00, 0x8C, 0x00, 0x40, 0x07, 0x48, 0x50, 0x08, 0x08, 0x00},
      {0x00, 0xF4, 0x00, 0x40, 0x03, 0x4A, 0x52, 0x04, 0x24, 0x80},
  };
  for (const Case& c : cases) {
    arrange(c.kind, c.v, 9, c.flags, c.ypos, c.counter, c.pass);
    const std::vector<uint8_t> before = ram_now();
    is_after(fn_0F_F96C_M1X1, [this] { four(); }, "drawn");
    const std::string what = std::to_string(&c - cases);
    EXPECT_EQ(g_cpu.flag_c, 1) << what;
    EXPECT_EQ(ram(0x0F49), 1);
    EXPECT_EQ(ram(0x0F41), c.counter_after) << what;
    EXPECT_EQ(dp(0x04), c.flags_after) << what;
    EXPECT_EQ(g_cpu.Y, 0x20 + 24);
    EXPECT_EQ(g_cpu.X, 0x33);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    const uint8_t g = c.counter_after & 0x0C;
    EXPECT_EQ(dp(0xE4), g);
    EXPECT_EQ(dp(0xE0), c.v);
    const uint16_t e = 0x0900 + 0x28;
    const uint8_t xs[4] = {0x60, 0x68, 0x60, 0x68}, ys[4] = {c.top, c.top, c.bottom, c.bottom};
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(ram(e + 4 * k), xs[k]) << what << " sprite " << k;
      EXPECT_EQ(ram(e + 4 * k + 1), ys[k]) << what << " sprite " << k;
      EXPECT_EQ(ram(e + 4 * k + 2), rom(0x0FFAD9 + c.tiles + k)) << what << " sprite " << k;
      EXPECT_EQ(ram(e + 4 * k + 3), rom(0x0FFB19 + g + k) | c.flags_after) << what << " sprite " << k;
    }
    EXPECT_TRUE(changed_outside(before, {{e, e + 15u}, {0x0F41, 0x0F41}, {0x0F49, 0x0F49}, {0x0204, 0x0204},
                                         {0x02E0, 0x02E0}, {0x02E4, 0x02E4}})
                    .empty())
        << what;
  }
}

// The counter moves while bit 7 of v is set and dp $0F is below 10.
TEST_F(FourSprites, CounterGatedByDirectPageF) {
  for (auto [gate, v, after] : {std::tuple<uint8_t, uint8_t, uint8_t>{9, 0x82, 0x08}, {10, 0x82, 0x07}, {0xFF, 0x82, 0x07},
                                {0, 0x80, 0x08}, {9, 0x02, 0x00}}) {
    arrange(0, v, gate, 0, 0x40);
    is_after(fn_0F_F96C_M1X1, [this] { four(); }, "counter");
    EXPECT_EQ(ram(0x0F41), after) << (int)gate << " " << (int)v;
  }
}

class Offsets : public ObjectSprites {
 protected:
  void arrange(uint8_t kind, uint8_t gate, uint8_t cycle) {
    enter();
    g_cpu.DB = 0x00;
    g_cpu.X = 0x44;
    dp(0x9E) = 2;
    dp(0x1C + 2) = kind;
    ram(0x0EC4) = gate;
    ram(0x0F4A) = cycle;
    ram(0x0B48) = 0x20;
    for (int k = 0; k < 24; k++) ram(0x0920 + k) = (uint8_t)(0x10 * k + 3);
  }
  static uint8_t entry_byte(int k, int b) { return ram(0x0920 + 4 * k + b); }
};

TEST_F(Offsets, SixEntriesMovedAndFixedTilesInTheFirstHalf) {
  for (uint8_t cycle : {0x00, 0x0F, 0x10, 0x1F, 0x2E, 0xFF}) {
    arrange(0x35, 0, cycle);
    const uint8_t k = cycle & 0x1F, dd = rom(0x0FFA2D + k);
    is_after(fn_0F_FA4D_M1X1, [this] { offsets(); }, "$FA4D");
    const uint8_t tiles[6] = {0xFF, 0xFF, 0xD7, 0xD7, 0xEE, 0xEE};
    for (int e = 0; e < 6; e++) {
      EXPECT_EQ(entry_byte(e, 1), (uint8_t)(0x10 * (4 * e + 1) + 3 + dd)) << (int)cycle << " " << e;
      EXPECT_EQ(entry_byte(e, 2), k < 0x10 ? tiles[e] : (uint8_t)(0x10 * (4 * e + 2) + 3)) << (int)cycle << " " << e;
      EXPECT_EQ(entry_byte(e, 0), (uint8_t)(0x10 * 4 * e + 3));
    }
    EXPECT_EQ(ram(0x0F4A), (uint8_t)(cycle + 1));
    EXPECT_EQ(dp(0xDD), dd);
    EXPECT_EQ(g_cpu.X, 0x44);
    EXPECT_EQ(g_cpu.DB, 0x00);
    EXPECT_EQ(g_cpu.Y, 0x20);
  }
}

TEST_F(Offsets, OtherKindsAndTheGateLeaveEverything) {
  for (auto [kind, gate] : {std::pair<uint8_t, uint8_t>{0x34, 0}, {0x36, 0}, {0x35, 1}, {0x35, 0x80}}) {
    arrange(kind, gate, 0x05);
    const std::vector<uint8_t> before = ram_now();
    is_after(fn_0F_FA4D_M1X1, [this] { offsets(); }, "$FA4D");
    EXPECT_TRUE(changed_outside(before, {}).empty()) << (int)kind << " " << (int)gate;
    EXPECT_EQ(g_cpu.X, 0x44);
  }
}

// The tail alone: X and a data bank byte above a long return.
TEST_F(Offsets, TailEntryPullsXAndTheDataBank) {
  pushed_frame({0x7E, 0x5B});
  const Ram before = ram_now();
  returned(fn_0F_FA9F_M1X1(&g_cpu));
  ram_is(before, "$FA9F writes no cell");
  EXPECT_EQ(g_cpu.X, 0x5B);
  EXPECT_EQ(g_cpu.DB, 0x7E);
}

// Both run under the data bank $0F their callers set (the tile table is
// read through it).
TEST_F(Offsets, HelpersStepAndWrap) {
  frame_kind = 2;
  // $DD added to one vertical position, wrapping in 8 bits; Y on by 4.
  ram(0x0911) = 0xF0;
  dp(0xDD) = 0x20;
  g_cpu.Y = 0x10;
  is_after(bank_0F_FAA2_M1X1, [] { offset(0x10); }, "$FAA2");
  EXPECT_EQ(ram(0x0911), 0x10);
  EXPECT_EQ(g_cpu.Y, 0x14);
  // Two sprites side by side: the right one at $03AE + 8 (wrapping), tiles
  // from $FAD9 + X, attributes left alone.
  ram(0x03AE) = 0xFC;
  ram(0x0903 + 0x40) = 0x11;
  ram(0x0907 + 0x40) = 0x22;
  g_cpu.A = 0x77;
  g_cpu.X = 0x06;
  g_cpu.Y = 0x40;
  is_after(bank_0F_FAB0_M1X1, [this] { pair(0x40, 0x06, 0x77); }, "$FAB0");
  EXPECT_EQ(ram(0x0940), 0xFC);
  EXPECT_EQ(ram(0x0941), 0x77);
  EXPECT_EQ(ram(0x0942), rom(0x0FFAD9 + 6));
  EXPECT_EQ(ram(0x0943), 0x11);
  EXPECT_EQ(ram(0x0944), 0x04);
  EXPECT_EQ(ram(0x0945), 0x77);
  EXPECT_EQ(ram(0x0946), rom(0x0FFADA + 6));
  EXPECT_EQ(ram(0x0947), 0x22);
  EXPECT_EQ(g_cpu.Y, 0x48);
  EXPECT_EQ(g_cpu.X, 0x08);
}

}  // namespace
