// Bank $0F's five-slot short sprite effect and the burst sprite effect,
// from the routines' descriptions: the spawn next to an object, the
// driver's three phases and the freeing, the slot position copy, the
// burst's start by its gates and search, and its drawing and end. Each
// run is compared, work RAM whole, with a model of the routine's steps.
#include <tuple>

#include "bank0f_fixture.h"

uint32_t bank_0F_E0AC_M1X1(CpuState* cpu);
uint32_t fn_0F_E0FB_M1X1(CpuState* cpu);
uint32_t fn_0F_E12B_M1X1(CpuState* cpu);
uint32_t bank_0F_E134_M1X1(CpuState* cpu);
uint32_t bank_0F_E16F_M1X1(CpuState* cpu);
uint32_t bank_0F_E1AF_M1X1(CpuState* cpu);
uint32_t bank_0F_E253_M1X1(CpuState* cpu);
uint32_t fn_0F_E26D_M1X1(CpuState* cpu);
uint32_t fn_0F_E2E9_M1X1(CpuState* cpu);
uint32_t bank_0F_E2ED_M1X1(CpuState* cpu);
uint32_t fn_0F_ED35_M1X1(CpuState* cpu);

namespace {

class Pool : public Bank0f {
 protected:
  // Object 3 at the 16-bit coordinate c, its side bit by dp $5E + 3.
  static void object(uint16_t c, bool left) {
    ram(0x021A + 3) = (uint8_t)c;
    dp(0x79 + 3) = (uint8_t)(c >> 8);
    dp(0x5E + 3) = left ? 0x80 : 0x7F;
    g_cpu.X = 3;
  }
  static uint16_t slot_x(int s) { return (uint16_t)(ram(0x0B2F + s) | ram(0x0B2A + s) << 8); }
  static uint16_t scroll() { return (uint16_t)(dp(0x42) | dp(0x43) << 8); }
  // $E0AC's steps for the object in X.
  static void spawn() {
    const uint8_t x = (uint8_t)g_cpu.X;
    int s = 0;
    while (ram(0x0B25 + s) && ++s < 5) {
    }
    if (s == 5) s = 0;
    ram(0x0B25 + s) = 1;
    const uint16_t c = (uint16_t)(ram(0x021A + x) | dp(0x79 + x) << 8), p = dp(0x5E + x) & 0x80 ? c - 8 : c + 8;
    ram(0x0B2F + s) = (uint8_t)p;
    ram(0x0B2A + s) = (uint8_t)(p >> 8);
    ram(0x0B34 + s) = (uint8_t)(ram(0x03B9) + 0x0C);
  }
  // $E253's steps.
  static void record(uint8_t x) {
    ram(0x0B3B) = ram(0x0B34 + x);
    ram(0x0B39) = ram(0x0B2F + x);
    ram(0x0B3A) = ram(0x0B2A + x);
  }
  // $E134's, $E16F's and $E1AF's steps for slot x at offset y.
  static void small(uint8_t x, uint8_t y) {
    record(x);
    ram(0x0801 + y) = (uint8_t)(ram(0x0B3B) + 4);
    ram(0x0802 + y) = 0x26;
    ram(0x0803 + y) = 0x25;
    set16(0x0B39, (uint16_t)(ram16(0x0B39) + 4 - scroll()));
    ram(0x0800 + y) = ram(0x0B39);
    ram(0x0C00 + y) = ram(0x0B3A) ? 1 : 0;
    ram(0x0B25 + x)++;
  }
  static void large(uint8_t x, uint8_t y) {
    record(x);
    ram(0x0801 + y) = ram(0x0B3B);
    ram(0x0802 + y) = 0x60;
    ram(0x0803 + y) = 0x25;
    set16(0x0B39, (uint16_t)(ram16(0x0B39) - scroll()));
    ram(0x0800 + y) = ram(0x0B39);
    ram(0x0C00 + y) = ram(0x0B3A) ? 3 : 2;
    ram(0x0B25 + x)++;
  }
  void four(uint8_t x, uint8_t y) const {
    dp(0xF1) = x;
    record(x);
    const int k = ram(0x0B25 + x) & 3;
    const uint8_t t1 = rom(0x0FE1A7 + k), t2 = rom(0x0FE1AB + k);
    ram(0x0801 + y) = ram(0x0805 + y) = (uint8_t)(ram(0x0B3B) + t1);
    ram(0x0809 + y) = ram(0x080D + y) = (uint8_t)(ram(0x0B3B) + t2 + 8);
    for (int e = 0; e < 4; e++) {
      ram(0x0802 + y + 4 * e) = 0x39;
      ram(0x0803 + y + 4 * e) = 0x25;
    }
    for (auto [at, off, t] : {std::tuple<int, int, uint16_t>{0, 0, (uint16_t)(0xFF00 | t1)}, {4, 8, t2}}) {
      dp(0xEF) = (uint8_t)t;
      dp(0xF0) = (uint8_t)(t >> 8);
      const uint16_t h = (uint16_t)(ram16(0x0B39) + off - scroll() + t);
      dp(0xED) = (uint8_t)h;
      dp(0xEE) = (uint8_t)(h >> 8);
      ram(0x0800 + at + y) = ram(0x0808 + at + y) = dp(0xED);
      ram(0x0C00 + at + y) = ram(0x0C08 + at + y) = dp(0xEE) ? 1 : 0;
    }
    ram(0x0B25 + x)++;
  }
  // $E0FB's steps.
  void driver() const {
    for (uint8_t x = 0; x < 5; x++) {
      const uint8_t y = rom(0x0FE268 + x);
      if (!ram(0x0B25 + x)) continue;
      switch (dp(0xE4) = ram(0x0B25 + x) & 0x0C) {
        case 0x00:
          small(x, y);
          break;
        case 0x04:
          large(x, y);
          break;
        case 0x08:
          four(x, y);
          break;
        default:
          ram(0x0B25 + x) = 0;
      }
    }
  }
};

TEST_F(Pool, SpawnBesideTheObject) {
  struct Case {
    uint8_t busy;  // slots 0.. busy
    uint16_t c;
    bool left;
    uint8_t y;
    int slot;
    uint16_t at;
    uint8_t v;
  } cases[] = {
      {0, 0x00F8, false, 0x40, 0, 0x0100, 0x4C}, {0, 0x0004, true, 0x40, 0, 0xFFFC, 0x4C},
      {2, 0x1234, false, 0xF8, 2, 0x123C, 0x04}, {5, 0x0200, true, 0x10, 0, 0x01F8, 0x1C},
  };
  for (const Case& c : cases) {
    enter();
    effects_free();
    for (int s = 0; s < c.busy; s++) ram(0x0B25 + s) = 7;
    object(c.c, c.left);
    ram(0x03B9) = c.y;
    g_cpu.Y = 0x5A;
    is_after(bank_0F_E0AC_M1X1, spawn, "$E0AC");
    EXPECT_EQ(ram(0x0B25 + c.slot), 1);
    for (int s = 0; s < 5; s++) {
      if (s != c.slot) {
        EXPECT_EQ(ram(0x0B25 + s), s < c.busy ? 7 : 0) << s;
      }
    }
    EXPECT_EQ(slot_x(c.slot), c.at);
    EXPECT_EQ(ram(0x0B34 + c.slot), c.v);
    EXPECT_EQ(g_cpu.X, 3);
    EXPECT_EQ(g_cpu.Y, 0x5A);
  }
}

// One driver call over slots in every phase: the entry offsets from
// $E268 for each slot, counters 1-11 drawn and counted, 12-15 freed
// without drawing, a free slot left alone.
TEST_F(Pool, DriverPhases) {
  enter();
  const uint8_t counters[5] = {2, 5, 9, 12, 0};
  for (int s = 0; s < 5; s++) {
    ram(0x0B25 + s) = counters[s];
    ram(0x0B2F + s) = (uint8_t)(0x30 + 0x10 * s);
    ram(0x0B2A + s) = 0;
    ram(0x0B34 + s) = (uint8_t)(0x20 + s);
  }
  set16(0x0042, 0x0010);
  g_cpu.DB = 0x7E;
  g_cpu.X = 0x44;
  g_cpu.Y = 0x55;
  const uint8_t freed = ram(0x0802 + rom(0x0FE26B));
  is_after(fn_0F_E0FB_M1X1, [this] { driver(); }, "$E0FB");
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(g_cpu.X, 0x44);
  EXPECT_EQ(g_cpu.Y, 0x55);
  EXPECT_EQ(ram(0x0B25), 3);
  EXPECT_EQ(ram(0x0B26), 6);
  EXPECT_EQ(ram(0x0B27), 10);
  EXPECT_EQ(ram(0x0B28), 0);
  EXPECT_EQ(ram(0x0B29), 0);
  // Phase 0 (slot 0): one small sprite 4 right of and 4 below the slot.
  const uint8_t y0 = rom(0x0FE268), y1 = rom(0x0FE269), y2 = rom(0x0FE26A), y3 = rom(0x0FE26B);
  EXPECT_EQ(ram(0x0800 + y0), 0x30 + 4 - 0x10);
  EXPECT_EQ(ram(0x0801 + y0), 0x24);
  EXPECT_EQ(ram(0x0802 + y0), 0x26);
  EXPECT_EQ(ram(0x0803 + y0), 0x25);
  EXPECT_EQ(ram(0x0C00 + y0), 0);
  // Phase 4 (slot 1): one large sprite at the slot.
  EXPECT_EQ(ram(0x0800 + y1), 0x40 - 0x10);
  EXPECT_EQ(ram(0x0801 + y1), 0x21);
  EXPECT_EQ(ram(0x0802 + y1), 0x60);
  EXPECT_EQ(ram(0x0C00 + y1), 2);
  // Phase 8 (slot 2, k = 1): four small sprites spread by the offsets.
  const uint8_t t1 = rom(0x0FE1A7 + 1), t2 = rom(0x0FE1AB + 1);
  const uint16_t left = (uint16_t)(0x50 - 0x10 + (0xFF00 | t1)), right = (uint16_t)(0x50 + 8 - 0x10 + t2);
  EXPECT_EQ(ram(0x0800 + y2), (uint8_t)left);
  EXPECT_EQ(ram(0x0808 + y2), (uint8_t)left);
  EXPECT_EQ(ram(0x0804 + y2), (uint8_t)right);
  EXPECT_EQ(ram(0x080C + y2), (uint8_t)right);
  EXPECT_EQ(ram(0x0C00 + y2), left >> 8 ? 1 : 0);
  EXPECT_EQ(ram(0x0C04 + y2), right >> 8 ? 1 : 0);
  EXPECT_EQ(ram(0x0801 + y2), (uint8_t)(0x22 + t1));
  EXPECT_EQ(ram(0x0809 + y2), (uint8_t)(0x22 + t2 + 8));
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(ram(0x0802 + y2 + 4 * k), 0x39) << k;
    EXPECT_EQ(ram(0x0803 + y2 + 4 * k), 0x25) << k;
  }
  // $0B39 holds phase 8's slot coordinate (unchanged by that phase).
  EXPECT_EQ(ram16(0x0B39), 0x0050);
  EXPECT_EQ(ram(0x0B3B), 0x22);
  // The freed slot drew nothing.
  EXPECT_EQ(ram(0x0802 + y3), freed);
  // Bits 2-3 of a counter alone pick the phase: high bits beside them.
  enter();
  for (int s = 0; s < 5; s++) ram(0x0B25 + s) = s == 1 ? 0xF5 : 0;
  ram(0x0B2F + 1) = 0x40;
  ram(0x0B2A + 1) = 0;
  ram(0x0B34 + 1) = 0x21;
  set16(0x0042, 0x0010);
  is_after(fn_0F_E0FB_M1X1, [this] { driver(); }, "$E0FB, counter $F5");
  EXPECT_EQ(ram(0x0B26), 0xF6);
  EXPECT_EQ(ram(0x0802 + y1), 0x60) << "the large sprite of phase 4";
}

// Each phase's drawing on its own (JSR, X = slot, Y = the table offset,
// data bank $0F): the slot's entries from its position less the scroll,
// bit 0 of the extra byte whenever the 16-bit screen position's high byte
// is not 0, the counter one on; X and Y as they came; $0B39 left at the
// screen position by the first two phases, at the slot's coordinate by
// the third.
TEST_F(Pool, PhaseDrawingOnItsOwn) {
  struct Case {
    int phase;  // 0, 4, 8
    uint8_t counter;
    uint16_t c, scroll;
  } cases[] = {{0, 1, 0x01F8, 0x0100}, {0, 3, 0x0000, 0x0010}, {4, 4, 0x0150, 0x0100},
               {4, 7, 0x0005, 0x0010}, {8, 8, 0x0120, 0x0100}, {8, 11, 0x0004, 0x0010},
               // The third phase's offset pair by bits 0-1 alone, the high
               // nibble set.
               {8, 0xF9, 0x0120, 0x0100}};
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    const int s = 2;
    const uint8_t y = 0x40;
    ram(0x0B25 + s) = c.counter;
    ram(0x0B2F + s) = (uint8_t)c.c;
    ram(0x0B2A + s) = (uint8_t)(c.c >> 8);
    ram(0x0B34 + s) = 0x30;
    set16(0x0042, c.scroll);
    g_cpu.X = s;
    g_cpu.Y = y;
    const std::string what = "phase " + std::to_string(c.phase) + " counter " + std::to_string(c.counter);
    is_after(c.phase == 0 ? bank_0F_E134_M1X1 : c.phase == 4 ? bank_0F_E16F_M1X1 : bank_0F_E1AF_M1X1,
             [&, this] { c.phase == 0 ? small(s, y) : c.phase == 4 ? large(s, y) : four(s, y); }, what);
    EXPECT_EQ(ram(0x0B25 + s), c.counter + 1) << what;
    EXPECT_EQ(g_cpu.X, s) << what;
    EXPECT_EQ(g_cpu.Y, y) << what;
    if (c.phase == 0) {
      const uint16_t h = (uint16_t)(c.c + 4 - c.scroll);
      EXPECT_EQ(ram(0x0800 + y), (uint8_t)h) << what;
      EXPECT_EQ(ram(0x0801 + y), 0x34) << what;
      EXPECT_EQ(ram(0x0802 + y), 0x26) << what;
      EXPECT_EQ(ram(0x0803 + y), 0x25) << what;
      EXPECT_EQ(ram(0x0C00 + y), h >> 8 ? 1 : 0) << what;
      EXPECT_EQ(ram16(0x0B39), h) << what;
    } else if (c.phase == 4) {
      const uint16_t h = (uint16_t)(c.c - c.scroll);
      EXPECT_EQ(ram(0x0800 + y), (uint8_t)h) << what;
      EXPECT_EQ(ram(0x0801 + y), 0x30) << what;
      EXPECT_EQ(ram(0x0802 + y), 0x60) << what;
      EXPECT_EQ(ram(0x0803 + y), 0x25) << what;
      EXPECT_EQ(ram(0x0C00 + y), h >> 8 ? 3 : 2) << what;
      EXPECT_EQ(ram16(0x0B39), h) << what;
    } else {
      const int k = c.counter & 3;
      const uint8_t t1 = rom(0x0FE1A7 + k), t2 = rom(0x0FE1AB + k);
      const uint16_t left = (uint16_t)(c.c - c.scroll + (0xFF00 | t1)), right = (uint16_t)(c.c + 8 - c.scroll + t2);
      const uint8_t top = (uint8_t)(0x30 + t1), bottom = (uint8_t)(0x30 + t2 + 8);
      const uint16_t xs[4] = {left, right, left, right};
      const uint8_t ys[4] = {top, top, bottom, bottom};
      for (int e = 0; e < 4; e++) {
        EXPECT_EQ(ram(0x0800 + y + 4 * e), (uint8_t)xs[e]) << what << " entry " << e;
        EXPECT_EQ(ram(0x0801 + y + 4 * e), ys[e]) << what << " entry " << e;
        EXPECT_EQ(ram(0x0802 + y + 4 * e), 0x39) << what << " entry " << e;
        EXPECT_EQ(ram(0x0803 + y + 4 * e), 0x25) << what << " entry " << e;
        EXPECT_EQ(ram(0x0C00 + y + 4 * e), xs[e] >> 8 ? 1 : 0) << what << " entry " << e;
      }
      EXPECT_EQ(ram16(0x0B39), c.c) << what;
      EXPECT_EQ(dp(0xF1), s) << what;
    }
  }
}

// The slot copy leaves A with the low byte and B with the high byte, m = 1.
TEST_F(Pool, SlotPositionCopy) {
  frame_kind = 2;
  ram(0x0B2F + 4) = 0x9A;
  ram(0x0B2A + 4) = 0x01;
  ram(0x0B34 + 4) = 0x77;
  g_cpu.X = 4;
  is_after(bank_0F_E253_M1X1, [] { record(4); }, "$E253");
  EXPECT_EQ(ram16(0x0B39), 0x019A);
  EXPECT_EQ(ram(0x0B3B), 0x77);
  EXPECT_EQ(g_cpu.A, 0x019A);
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.X, 4);
}

// The driver's step is an entry of its own: stopped at it, the step
// called on the same state ends as the whole run.
// The driver's loop step entered on its own with the slot just handled
// and the driver's pushes (data bank, X, Y) on the stack: only the slots
// above it are handled, then the pushes are pulled. Slot 3 in its second
// phase draws one large sprite at its coordinate less the scroll.
TEST_F(Pool, LoopStepOnItsOwn) {
  struct Case {
    const char* what;
    uint8_t x, c3, c4;
  } cases[] = {
      {"after slot 4: nothing left", 4, 5, 12},
      {"after slot 3: slot 4 freed", 3, 5, 12},
      {"after slot 2: slot 3 drawn, slot 4 free", 2, 5, 0},
      {"after slot 2: slot 3's screen position past 255", 2, 6, 0},
  };
  for (const Case& c : cases) {
    enter();
    const uint8_t counters[5] = {2, 5, 9, c.c3, c.c4};
    for (int s = 0; s < 5; s++) {
      ram(0x0B25 + s) = counters[s];
      ram(0x0B2F + s) = (uint8_t)(0x30 + 0x10 * s);
      ram(0x0B2A + s) = 0;
      ram(0x0B34 + s) = (uint8_t)(0x20 + s);
    }
    if (c.c3 == 6) ram(0x0B2A + 3) = 1;
    set16(0x0042, 0x0010);
    g_cpu.X = c.x;
    std::vector<uint8_t> want = ram_now();
    if (c.x == 3) {
      want[0x00E4] = 0x0C;
      want[0x0B29] = 0;
    }
    if (c.x == 2) {
      const uint8_t y = rom(0x0FE268 + 3);
      const uint16_t at = (uint16_t)((c.c3 == 6 ? 0x0160 : 0x0060) - 0x10);
      want[0x00E4] = 0x04;
      want[0x0B39] = (uint8_t)at;
      want[0x0B3A] = (uint8_t)(at >> 8);
      want[0x0B3B] = 0x23;
      want[0x0800 + y] = (uint8_t)at;
      want[0x0801 + y] = 0x23;
      want[0x0802 + y] = 0x60;
      want[0x0803 + y] = 0x25;
      want[0x0C00 + y] = at >> 8 ? 3 : 2;
      want[0x0B28] = (uint8_t)(c.c3 + 1);
    }
    pushed_frame({0x7E, 0x44, 0x55});
    returned(fn_0F_E12B_M1X1(&g_cpu), c.what);
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.what;
    EXPECT_EQ(g_cpu.DB, 0x7E) << c.what;
    EXPECT_EQ(g_cpu.X, 0x44) << c.what;
    EXPECT_EQ(g_cpu.Y, 0x55) << c.what;
  }
}

TEST_F(Pool, ResumesAtTheDriversStep) {
  ram(0x0B25) = 2;
  ram(0x0B26) = 6;
  resumes_as_whole(fn_0F_E0FB_M1X1, 0x0FE12B, fn_0F_E12B_M1X1, "$E0FB at $E12B");
}

class Burst : public Bank0f {
 protected:
  // $E2ED's steps.
  void draw_burst() const {
    dp(0xE4) = dp(0x96);
    const uint8_t k = ++ram(0x02F9) >> 2;
    if (k >= 6) {
      ram(0x02FC) = dp(0x96) = 0;
      return;
    }
    dp(0xDD) = k;
    uint8_t x = (uint8_t)(k * 8), y = 0x20;
    dp(0xE9) = 0;
    do {
      const uint16_t h = (uint16_t)(((x & 1 ? 0x0000 : 0xFF00) | rom(0x0FE35E + x)) + ram16(0x02FA) -
                                    (dp(0x42) | dp(0x43) << 8));
      dp(0xE7) = (uint8_t)h;
      dp(0xE8) = (uint8_t)(h >> 8);
      ram(0x0800 + y) = dp(0xE7);
      ram(0x0C00 + y) = dp(0xE9);
      ram(0x0801 + y) = (uint8_t)(rom(0x0FE386 + x) + 0xD8);
      ram(0x0802 + y) = rom(0x0FE3B7 + dp(0xDD));
      ram(0x0803 + y) = rom(0x0FE3AE + dp(0xE4));
      x++;
      y = (uint8_t)(y + 4);
    } while (--dp(0xE4));
  }
  // $E26D's steps; the colour cycling it runs into returns at once
  // ($0200 set).
  void burst() const {
    EXPECT_NE(ram(0x0200), 0) << "the colour cycling left out of the model";
    if (ram(0x0201) == 1 || ram(0x075F) == 8 || dp(0xBA) != 3) return;
    if (!dp(0x96)) {
      if (!ram(0x02FC)) return;
      int x = 8;
      for (; x >= 0; x--)
        if (dp(0x1C + x) == 0x2D) {
          if (ram(0x0238 + x) < 0xB8) return;
          if (!(dp(0x10 + x) & 0x80)) break;
        }
      uint8_t o = 0x10, n = 8;
      if (x < 0) {
        x = (uint8_t)(ram(0x02FC) - 1);
        if (ram(0x0238 + x) < 0xB8) return;
        o = n = 4;
      }
      set16(0x02FA, (uint16_t)((ram(0x021A + x) | dp(0x79 + x) << 8) + o));
      dp(0x96) = n;
      ram(0x1600) = 0x25;
      ram(0x1603) = 0x20;
    }
    draw_burst();
  }
  // The gates open, no burst running, slot $02FC - 1 = 1 low enough; the
  // colour cycling after it returns at once ($0200 set).
  void arrange() {
    enter();
    g_cpu.DB = 0x00;
    dp(0xBA) = 3;
    ram(0x02FC) = 2;
    ram(0x0238 + 1) = 0xC0;
    ram(0x021A + 1) = 0x30;
    dp(0x79 + 1) = 0x00;
    ram(0x0200) = 1;
    ram(0x0201) = ram(0x075F) = 0;
    dp(0x96) = 0;
    ram(0x02F9) = 0x07;
    for (int s = 0; s < 9; s++) dp(0x1C + s) = 0x11;
  }
  // The entries a burst of n sprites at step k and anchor a draws, the
  // entry after them as it was before the run.
  void expect_drawn(int n, int k, uint16_t a, const Ram& before, const std::string& what) const {
    for (int i = 0; i < n; i++) {
      const uint8_t x = (uint8_t)(8 * k + i);
      const uint16_t off = (uint16_t)((x & 1 ? 0x0000 : 0xFF00) | rom(0x0FE35E + x));
      const uint8_t y = (uint8_t)(0x20 + 4 * i);
      EXPECT_EQ(ram(0x0800 + y), (uint8_t)(off + a - ram16(0x0042))) << what << " " << i;
      EXPECT_EQ(ram(0x0801 + y), (uint8_t)(rom(0x0FE386 + x) + 0xD8)) << what << " " << i;
      EXPECT_EQ(ram(0x0802 + y), rom(0x0FE3B7 + k)) << what << " " << i;
      EXPECT_EQ(ram(0x0803 + y), rom(0x0FE3AE + n - i)) << what << " " << i;
      EXPECT_EQ(ram(0x0C00 + y), 0) << what << " " << i;
    }
    EXPECT_EQ(ram(0x0802 + 0x20 + 4 * n), before[0x0802 + 0x20 + 4 * n]) << what << ": no more";
  }
};

TEST_F(Burst, StartBySearchOrFallback) {
  struct Case {
    const char* what;
    int kind2d;     // slot of kind $2D (-1: none)
    uint8_t high;   // its $0238
    uint8_t flags;  // its dp $10
    int kind2d_low; // a lower slot of kind $2D (-1: none), qualifying
    uint8_t n;      // 0: no burst
    uint16_t anchor;
  } cases[] = {
      {"a slot of kind $2D", 6, 0xB8, 0x00, -1, 8, 0x0010 + 0x06F8},
      {"a slot of kind $2D, dp $10 all but bit 7", 6, 0xB8, 0x7F, -1, 8, 0x0010 + 0x06F8},
      {"kind $2D too high ends the search", 6, 0xB7, 0x00, 2, 0, 0},
      {"kind $2D passed over: the lower one", 6, 0xC0, 0x80, 2, 8, 0x0010 + 0x0220},
      {"all passed over: the fallback", 6, 0xC0, 0x80, -1, 4, 0x0004 + 0x0030},
      {"none: the fallback", -1, 0, 0, -1, 4, 0x0004 + 0x0030},
  };
  for (const Case& c : cases) {
    arrange();
    if (c.kind2d >= 0) {
      dp(0x1C + c.kind2d) = 0x2D;
      ram(0x0238 + c.kind2d) = c.high;
      dp(0x10 + c.kind2d) = c.flags;
      ram(0x021A + c.kind2d) = 0xF8;  // + $10 carries
      dp(0x79 + c.kind2d) = 0x06;
    }
    if (c.kind2d_low >= 0) {
      dp(0x1C + c.kind2d_low) = 0x2D;
      ram(0x0238 + c.kind2d_low) = 0xB8;
      ram(0x021A + c.kind2d_low) = 0x20;
      dp(0x79 + c.kind2d_low) = 0x02;
    }
    frame_kind = 3;
    const Ram before = ram_now();
    is_after(fn_0F_E26D_M1X1, [this] { burst(); }, c.what);
    EXPECT_EQ(g_cpu.DB, 0x00) << c.what << ": the pushed data bank pulled by $ED35";
    EXPECT_EQ(dp(0x96), c.n) << c.what;
    EXPECT_EQ(ram(0x1600), c.n ? 0x25 : before[0x1600]) << c.what;
    EXPECT_EQ(ram(0x1603), c.n ? 0x20 : before[0x1603]) << c.what;
    EXPECT_EQ(ram(0x02F9), c.n ? 0x08 : 0x07) << c.what << ": drawn once";
    if (c.n) {
      EXPECT_EQ(ram16(0x02FA), c.anchor) << c.what;
      expect_drawn(c.n, 2, c.anchor, before, c.what);
    }
  }
}

// The gates: no burst work at all; a running burst is drawn without the
// search even when $02FC is 0.
TEST_F(Burst, Gates) {
  struct Case {
    uint8_t v201, v75f, ba, d96, fc;
    bool drawn;
  } cases[] = {
      {1, 0, 3, 8, 2, false}, {0, 8, 3, 8, 2, false}, {0, 0, 2, 8, 2, false},
      {0, 0, 3, 4, 0, true},  {0, 0, 3, 0, 0, false},
  };
  for (const Case& c : cases) {
    arrange();
    ram(0x0201) = c.v201;
    ram(0x075F) = c.v75f;
    dp(0xBA) = c.ba;
    dp(0x96) = c.d96;
    ram(0x02FC) = c.fc;
    set16(0x02FA, 0x0040);
    frame_kind = 3;
    const Ram before = ram_now();
    is_after(fn_0F_E26D_M1X1, [this] { burst(); }, "$E26D");
    EXPECT_EQ(ram(0x02F9), c.drawn ? 0x08 : 0x07);
    EXPECT_EQ(ram(0x1600), before[0x1600]);
    if (c.drawn) {
      expect_drawn(c.d96, 2, 0x0040, before, "running");
    }
  }
}

TEST_F(Burst, DrawingAndEnd) {
  struct Case {
    uint8_t counter, n;
    bool ends;
    int k;
  } cases[] = {{0x17, 8, true, 0}, {0xFF, 4, false, 0}, {0x13, 8, false, 5}, {0x03, 4, false, 1}, {0x30, 8, true, 0}};
  for (const Case& c : cases) {
    enter();
    frame_kind = 2;
    g_cpu.DB = 0x0F;
    ram(0x02F9) = c.counter;
    dp(0x96) = c.n;
    ram(0x02FC) = 3;
    set16(0x02FA, 0x0123);
    set16(0x0042, 0x0100);
    const Ram before = ram_now();
    is_after(bank_0F_E2ED_M1X1, [this] { draw_burst(); }, "$E2ED");
    EXPECT_EQ(ram(0x02F9), (uint8_t)(c.counter + 1));
    EXPECT_EQ(dp(0x96), c.ends ? 0 : c.n);
    EXPECT_EQ(ram(0x02FC), c.ends ? 0 : 3);
    if (c.ends) {
      EXPECT_EQ(ram(0x0802 + 0x20), before[0x0802 + 0x20]) << "nothing drawn";
    } else {
      expect_drawn(c.n, c.k, 0x0123, before, std::to_string(c.counter));
      EXPECT_EQ(dp(0xDD), c.k);
    }
  }
}

// A burst count of 0 draws 256 passes, Y wrapping in the first page.
TEST_F(Burst, CountZeroDrawsTheWholePage) {
  frame_kind = 2;
  g_cpu.DB = 0x0F;
  ram(0x02F9) = 0x03;
  for (uint32_t a = 0x0800; a < 0x0A00; a++) ram(a) = 0xEE;
  is_after(bank_0F_E2ED_M1X1, [this] { draw_burst(); }, "$E2ED");
  for (uint32_t e = 0; e < 64; e++) EXPECT_EQ(ram(0x0802 + 4 * e), rom(0x0FE3B7 + 1)) << e;
  EXPECT_EQ(ram(0x0902), 0xEE) << "the second page untouched";
  EXPECT_EQ(dp(0xE4), 0);
}

// $E26D runs into its tail jump $E2E9, a row of its own: stopped there,
// $E2E9 called on the same state ends as the whole run.
TEST_F(Burst, ResumesAtTheTailJump) {
  arrange();
  ram(0x0201) = 1;  // straight to the tail, within the sweep's reach
  frame_kind = 3;
  resumes_as_whole(fn_0F_E26D_M1X1, 0x0FE2E9, fn_0F_E2E9_M1X1, "$E26D at $E2E9");
  // And at the colour cycling its tail jump enters, with the pushed data
  // bank still above the return.
  resumes_as_whole(fn_0F_E26D_M1X1, 0x0FED35, fn_0F_ED35_M1X1, "$E26D at $ED35");
}

// $E2E9 alone: the jump to the colour cycling, which pulls the byte the
// caller pushed.
TEST_F(Burst, TailJumpAlone) {
  ram(0x0200) = 1;
  pushed_frame({0x3C});
  const Ram before = ram_now();
  EXPECT_EQ(fn_0F_E2E9_M1X1(&g_cpu), 0u);
  ram_is(before, "$E2E9 with the colour cycling gated");
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_cpu.DB, 0x3C);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

}  // namespace
