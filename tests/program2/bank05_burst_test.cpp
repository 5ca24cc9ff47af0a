// Bank $05's phased sprite burst: the three gates, the search for a low
// figure from index 8 down, the fallback object, the frames and the end,
// then the palette animation it continues into.
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_05_D472_M1X1(CpuState* cpu);
uint32_t fn_05_D4EE_M1X1(CpuState* cpu);
uint32_t bank_05_D4F2_M1X1(CpuState* cpu);

namespace {

class Burst : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int i = 0; i < 40; i++) img.put(0x05D563 + i, {(uint8_t)(0x30 + i)});
      for (int i = 0; i < 40; i++) img.put(0x05D58B + i, {(uint8_t)(0x10 + i)});
      for (int i = 0; i < 9; i++) img.put(0x05D5B3 + i, {(uint8_t)(0x20 + i)});
      for (int i = 0; i < 6; i++) img.put(0x05D5BC + i, {(uint8_t)(0x90 + i)});
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x03;
    g_cpu.D = 0x0200;
    ram(0x0201) = 0;
    ram(0x075F) = 0;
    dp(0xBA) = 3;
    dp(0x96) = 0;
    ram(0x02FC) = 0;
    ram(0x02F9) = 0;
    ram(0x0E74) = 0;  // the palette animation then only counts
    set16(0x0242, 0x0200);
    for (int x = 0; x < 9; x++) {
      dp(0x1C + x) = 0x00;
      dp(0x10 + x) = 0x00;
      ram(0x0238 + x) = 0xC0;
    }
  }
  static uint8_t& dp(int off) { return ram(0x0200 + off); }
  // The burst's steps over a model of work RAM (D = $0200), the tables as
  // rom() reads them.
  static uint8_t& dp(Ram& m, int off) { return m[0x0200 + off]; }
  static void frame_model(Ram& m) {  // $D4F2
    dp(m, 0xE4) = dp(m, 0x96);
    const uint8_t p = ++m[0x02F9] >> 2;
    if (p >= 6) {
      m[0x02FC] = dp(m, 0x96) = 0;
      return;
    }
    dp(m, 0xDD) = p;
    dp(m, 0xE9) = 0;
    const uint16_t centre = (uint16_t)(m[0x02FA] | m[0x02FB] << 8), origin = (uint16_t)(dp(m, 0x42) | dp(m, 0x43) << 8);
    for (uint8_t x = (uint8_t)(8 * p), y = 0x20; dp(m, 0xE4); x++, y += 4, dp(m, 0xE4)--) {
      const uint16_t off = (uint16_t)((x & 1 ? 0x0000 : 0xFF00) | rom((uint16_t)(0xD563 + x)));
      const uint16_t h = (uint16_t)(off + centre - origin);
      dp(m, 0xE7) = (uint8_t)h;
      dp(m, 0xE8) = (uint8_t)(h >> 8);
      m[0x0800 + y] = (uint8_t)h;
      m[0x0C00 + y] = 0;
      m[0x0801 + y] = (uint8_t)(rom((uint16_t)(0xD58B + x)) + 0xD8);
      m[0x0802 + y] = rom((uint16_t)(0xD5BC + p));
      m[0x0803 + y] = rom((uint16_t)(0xD5B3 + dp(m, 0xE4)));
    }
  }
  static void centre_on(Ram& m, int x, uint8_t by) {
    const unsigned lo = m[0x021A + x] + by;
    m[0x02FA] = (uint8_t)lo;
    m[0x02FB] = (uint8_t)(dp(m, 0x79 + x) + (lo >> 8));
  }
  static void burst_model(Ram& m) {  // $D472
    if (m[0x0201] != 1 && m[0x075F] != 8 && dp(m, 0xBA) == 3) {
      bool draw = dp(m, 0x96) != 0;
      if (!draw && m[0x02FC]) {
        bool ended = false;
        for (int x = 8; x >= 0 && !draw && !ended; x--) {
          if (dp(m, 0x1C + x) != 0x2D) continue;
          if (m[0x0238 + x] < 0xB8) {
            ended = true;
          } else if (!(dp(m, 0x10 + x) & 0x80)) {
            centre_on(m, x, 0x10);
            dp(m, 0x96) = 8;
            draw = true;
          }
        }
        const int x = m[0x02FC] - 1;
        if (!draw && !ended && m[0x0238 + x] >= 0xB8) {
          centre_on(m, x, 4);
          dp(m, 0x96) = 4;
          draw = true;
        }
        if (draw) {
          m[0x1600] = 0x25;
          m[0x1603] = 0x20;
        }
      }
      if (draw) frame_model(m);
    }
    // $05:E3BF with $0E74 at 0: the counter alone (no group's turn).
    m[0x0E74]++;
  }
  void is_model(void (*model)(Ram&), const std::string& what) const {
    Ram want = at_call();
    model(want);
    ram_is(want, what);
  }
  static void figure(int x, uint8_t height, uint8_t skip, uint16_t pos) {
    dp(0x1C + x) = 0x2D;
    dp(0x10 + x) = skip;
    ram(0x0238 + x) = height;
    ram(0x021A + x) = (uint8_t)pos;
    dp(0x79 + x) = (uint8_t)(pos >> 8);
  }
  uint32_t run() {
    const uint32_t r = call(fn_05_D472_M1X1, 3);
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(ram(0x0E74), 0x01) << "the palette animation ran";
    return r;
  }
  // The patched tables as the burst reads them: 8 x phase + sprite runs
  // from the offsets into the vertical bytes and on into the attributes.
  static uint8_t rom(uint16_t a) {
    if (a < 0xD58B) return (uint8_t)(0x30 + a - 0xD563);
    if (a < 0xD5B3) return (uint8_t)(0x10 + a - 0xD58B);
    if (a < 0xD5BC) return (uint8_t)(0x20 + a - 0xD5B3);
    return (uint8_t)(0x90 + a - 0xD5BC);
  }
  // Sprite k of a burst of n in phase p: the offset table's low byte plus
  // the centre's low byte minus the origin's; below the screen's bottom;
  // the attribute by sprites still to draw; extra-bits 0 always.
  static void sprites(int n, int p, uint8_t centre_lo) {
    for (int k = 0; k < n; k++) {
      const uint16_t at = (uint16_t)(0x20 + 4 * k);
      EXPECT_EQ(ram(0x0800 + at), (uint8_t)(rom((uint16_t)(0xD563 + 8 * p + k)) + centre_lo)) << k;
      EXPECT_EQ(ram(0x0801 + at), (uint8_t)(rom((uint16_t)(0xD58B + 8 * p + k)) + 0xD8)) << k;
      EXPECT_EQ(ram(0x0802 + at), 0x90 + p) << k;
      EXPECT_EQ(ram(0x0803 + at), 0x20 + n - k) << k;
      EXPECT_EQ(ram(0x0C00 + at), 0x00) << k;
    }
  }
};

// Any gate closed: nothing started or drawn, straight to the palette.
TEST_F(Burst, GatesLeaveItToThePalette) {
  for (int gate = 0; gate < 3; gate++) {
    SetUp();
    ram(0x02FC) = 6;
    figure(5, 0xC0, 0x00, 0x0100);
    dp(0x96) = gate == 2 ? 8 : 0;
    if (gate == 0) ram(0x0201) = 1;
    if (gate == 1) ram(0x075F) = 8;
    if (gate == 2) dp(0xBA) = 2;
    returned(run());
    is_model(burst_model, std::to_string(gate));
  }
}

// Starts: the first low figure from index 8 down (the carry into $02FB),
// a high one ending the search, the skipped ones and the fallback.
TEST_F(Burst, StartAtAFigureOrTheFallback) {
  struct Case {
    std::vector<std::tuple<int, uint8_t, uint8_t, uint16_t>> figures;
    uint8_t fallback_height;
    int sprites;  // 0: no burst
    uint16_t centre;
  } cases[] = {
      {{{5, 0xC0, 0x00, 0x01F8}}, 0xC0, 8, 0x0208},
      {{{5, 0xC0, 0x7F, 0x01F8}}, 0xC0, 8, 0x0208},  // only bit 7 passes a figure over
      {{{8, 0xB7, 0x00, 0x0100}, {5, 0xC0, 0x00, 0x0100}}, 0xC0, 0, 0},  // a high figure first
      {{{8, 0xB8, 0x80, 0x0100}, {5, 0xB7, 0x80, 0x0100}, {3, 0xC0, 0x00, 0x0150}}, 0xC0, 0, 0},
      {{{8, 0xB8, 0x80, 0x0100}, {3, 0xC0, 0x00, 0x0150}}, 0xC0, 8, 0x0160},
      {{{7, 0xC0, 0x80, 0x0100}}, 0xB8, 4, 0x0102},  // all passed over
      {{}, 0xB8, 4, 0x0102},
      {{}, 0xB7, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x02FC) = 3;
    ram(0x0238 + 2) = c.fallback_height;
    ram(0x021A + 2) = 0xFE;
    dp(0x79 + 2) = 0x00;
    for (auto [x, h, skip, pos] : c.figures) figure(x, h, skip, pos);
    returned(run());
    is_model(burst_model, std::to_string(c.sprites) + " " + std::to_string(c.centre));
    if (c.sprites == 0) continue;
    EXPECT_EQ(ram16(0x02FA), c.centre);
    EXPECT_EQ(dp(0x96), c.sprites);
    EXPECT_EQ(ram(0x1600), 0x25);
    EXPECT_EQ(ram(0x1603), 0x20);
    EXPECT_EQ(ram(0x02F9), 0x01);
    sprites(c.sprites, 0, (uint8_t)(c.centre - 0x0200));
    const uint16_t last = (uint16_t)(0x30 + c.sprites - 1 + c.centre - 0x0200);  // odd: right of the centre
    EXPECT_EQ(ram16(0x02E7), last);
    EXPECT_EQ(ram(0x02E9), 0x00);
  }
}

// A running burst: its phase from the counter, the figures ignored, and
// the call that reaches phase 6 ends it without drawing.
TEST_F(Burst, RunningFramesAndEnd) {
  struct Case {
    uint8_t count, n;
    int phase;  // -1: ended
  } cases[] = {{0x0B, 4, 3}, {0x13, 8, 5}, {0x17, 8, -1}, {0x30, 4, -1}};
  for (const Case& c : cases) {
    SetUp();
    dp(0x96) = c.n;
    ram(0x02F9) = c.count;
    ram(0x02FC) = 9;
    set16(0x02FA, 0x0300);
    figure(8, 0xB7, 0x00, 0x0100);
    const std::vector<uint8_t> before = ram_now();
    returned(run());
    is_model(burst_model, std::to_string(c.count));
    EXPECT_EQ(ram(0x02F9), c.count + 1);
    if (c.phase < 0) {
      EXPECT_EQ(dp(0x96), 0x00);
      EXPECT_EQ(ram(0x02FC), 0x00);
    } else {
      EXPECT_EQ(dp(0x96), c.n);
      EXPECT_EQ(ram(0x02FC), 9);
      sprites(c.n, c.phase, 0x00);
      EXPECT_EQ(ram(0x1600), before[0x1600]);
    }
  }
}

// One frame on its own ($D4F2, by JSR with the data bank $05): the phase
// from the counter after its increment, the sprites even left and odd
// right of the centre, extra-bits 0 even where the screen position is
// negative; the counter's 24th call ends the burst without drawing. No
// palette animation and no data bank of its own.
TEST_F(Burst, OneFrameOnItsOwn) {
  struct Case {
    uint8_t count, n;
    uint16_t centre;
    int phase;  // -1: ended
  } cases[] = {{0x03, 8, 0x0210, 1}, {0x00, 4, 0x0240, 0}, {0x14, 8, 0x0100, 5}, {0x17, 4, 0x0210, -1}};
  for (const Case& c : cases) {
    SetUp();
    g_cpu.DB = 0x05;
    dp(0x96) = c.n;
    ram(0x02F9) = c.count;
    ram(0x02FC) = 7;
    set16(0x02FA, c.centre);
    for (int k = 0; k < 8; k++) ram(0x0C20 + 4 * k) = 0x55;
    returned(call(bank_05_D4F2_M1X1));
    is_model(frame_model, std::to_string(c.count));
    EXPECT_EQ(ram(0x02F9), c.count + 1);
    EXPECT_EQ(ram(0x0E74), 0x00) << "no palette animation";
    EXPECT_EQ(g_cpu.DB, 0x05);
    if (c.phase < 0) {
      EXPECT_EQ(dp(0x96), 0x00);
      EXPECT_EQ(ram(0x02FC), 0x00);
      continue;
    }
    EXPECT_EQ(dp(0x96), c.n);
    EXPECT_EQ(ram(0x02FC), 7);
    sprites(c.n, c.phase, (uint8_t)(c.centre - 0x0200));
    // The first sprite (even) sits 256 - its table byte left of the centre.
    const uint16_t first = (uint16_t)(0xFF00 + rom((uint16_t)(0xD563 + 8 * c.phase)) + c.centre - 0x0200);
    EXPECT_EQ(ram(0x0820), (uint8_t)first);
    for (int k = c.n; k < 8; k++) EXPECT_EQ(ram(0x0C20 + 4 * k), 0x55) << "only n sprites: " << k;
  }
}

// A stop at the tail jump finishes there as the whole run.
TEST_F(Burst, ResumesAtTheTailJump) {
  dp(0x96) = 8;
  ram(0x02F9) = 0x05;
  set16(0x02FA, 0x0280);
  frame(3);
  EXPECT_GT(prog2_resume_check(fn_05_D472_M1X1, fn_05_D4EE_M1X1, 0x05D4EE, 1), 0);
}

}  // namespace
