// Bank $05's four-sprite cycling animation: the load of the counters, the
// three frames and the two ways of hiding, the re-placing from the game
// cells and the group's reload once sprite 0's counter has bit 5 set.
#include "program2_fixture.h"

uint32_t fn_05_D7A1_M1X1(CpuState* cpu);
uint32_t fn_05_D815_M1X1(CpuState* cpu);
uint32_t fn_05_D7C2_M1X1(CpuState* cpu);
uint32_t fn_05_D7D1_M1X1(CpuState* cpu);

namespace {

using Ram = std::vector<uint8_t>;

// The group's steps as described, over a model of work RAM, with the image's
// tables: the vertical offset $D795, the frames' tiles $D799 and the start
// values $D79D.
constexpr uint8_t kOffset = 0x04;
constexpr uint8_t kTiles[3] = {0xC1, 0xC2, 0xC3};
constexpr uint8_t kStart[4] = {0x00, 0x1F, 0x05, 0xFF};

uint8_t place(Ram& m, int x) {  // $D815
  m[0x0E46 + x] = (uint8_t)(m[0x0219] + (m[0x0202] & 1 ? 6 : 2));
  if (m[0x06D5] != 0x18 && m[0x06D5] != 0x78) return m[0x0E4A + x] = 0xF8;
  const unsigned first = (uint8_t)((m[0x07B8] & 4) - 2) + m[0x03B8];
  return m[0x0E4A + x] = (uint8_t)(first + kOffset + (first >> 8));
}
void load(Ram& m) {  // $D7C2
  for (int x = 0; x < 4; x++) m[0x0E42 + x] = kStart[x];
  m[0x0E40]++;
}
void draw(Ram& m) {  // $D7D1
  for (int x = 3, y = 0x30; x >= 0; x--, y += 4) {
    const uint8_t c = m[0x0E42 + x];
    const uint8_t f = c & 0x80 ? 0xFF : (uint8_t)((c ? c : place(m, x)) >> 2);
    if (f >= 3) {
      m[0x0801 + y] = 0xF0;
    } else {
      m[0x0802 + y] = kTiles[f];
      m[0x0803 + y] = 0x38;
      m[0x0800 + y] = (uint8_t)(m[0x0E46 + x] - m[0x071C]);
      m[0x0801 + y] = m[0x0E4A + x];
    }
    m[0x0E42 + x]++;
  }
}
void animate_model(Ram& m) {  // $D7A1
  if (!m[0x0E40]) load(m);
  draw(m);
  if (m[0x0E42] & 0x20) m[0x0E40] = m[0x0E41] = 0;
}

class Cycling : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x05D795, {0x04});
      img.put(0x05D799, {0xC1, 0xC2, 0xC3});
      img.put(0x05D79D, {0x00, 0x1F, 0x05, 0xFF});
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x03;
    for (int k = 0; k < 16; k++) ram(0x0830 + k) = 0xAA;
    ram(0x0202) = 0;
    ram(0x0219) = 0x30;
    ram(0x06D5) = 0x18;
    ram(0x07B8) = 0;
    ram(0x03B8) = 0x06;
    ram(0x071C) = 0x20;
    ram(0x0E41) = 1;
    for (int i = 0; i < 4; i++) {
      ram(0x0E46 + i) = (uint8_t)(0x10 + i);
      ram(0x0E4A + i) = (uint8_t)(0x50 + i);
    }
  }
  void animate() {
    g_cpu.X = 0x11;
    g_cpu.Y = 0x22;
    returned(call(fn_05_D7A1_M1X1, 3));
    EXPECT_EQ(g_cpu.X, 0x11);
    EXPECT_EQ(g_cpu.Y, 0x22);
    EXPECT_EQ(g_cpu.DB, 0x03);
  }
  static uint16_t slot(int i) { return (uint16_t)(0x083C - 4 * i); }
  static void shown(int i, uint8_t x, uint8_t y, uint8_t tile) {
    EXPECT_EQ(ram(slot(i)), x) << i;
    EXPECT_EQ(ram(slot(i) + 1), y) << i;
    EXPECT_EQ(ram(slot(i) + 2), tile) << i;
    EXPECT_EQ(ram(slot(i) + 3), 0x38) << i;
  }
  static void hidden(int i) {
    EXPECT_EQ(ram(slot(i)), 0xAA) << i;
    EXPECT_EQ(ram(slot(i) + 1), 0xF0) << i;
    EXPECT_EQ(ram(slot(i) + 2), 0xAA) << i;
    EXPECT_EQ(ram(slot(i) + 3), 0xAA) << i;
  }
};

// The first call loads {0, $1F, 5, $FF}: sprite 0 is placed and shows
// frame 2 (vertical 9), sprite 1 is hidden by its frame, sprite 2 shows
// frame 1 with its horizontal byte wrapped, sprite 3 is hidden by bit 7.
TEST_F(Cycling, LoadPlaceAndDraw) {
  ram(0x0E40) = 0;
  animate();
  Ram want = at_call();
  animate_model(want);
  ram_is(want);
  EXPECT_EQ(ram(0x0E40), 1);
  EXPECT_EQ(ram(0x0E41), 1);
  EXPECT_EQ(ram(0x0E42), 0x01);
  EXPECT_EQ(ram(0x0E43), 0x20);
  EXPECT_EQ(ram(0x0E44), 0x06);
  EXPECT_EQ(ram(0x0E45), 0x00);
  EXPECT_EQ(ram(0x0E46), 0x32);
  EXPECT_EQ(ram(0x0E4A), 0x09);  // $FE + 6 = 4 with carry, + 4 + 1
  shown(0, 0x12, 0x09, 0xC3);
  hidden(1);
  shown(2, 0xF2, 0x52, 0xC2);  // $12 - $20
  hidden(3);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
}

// Loaded already: the counters go on; sprite 0 stepping from $1F to $20
// clears both flags after all four were drawn; a counter of $FF wraps.
TEST_F(Cycling, ReloadWhenBitFiveComesUp) {
  ram(0x0E40) = 1;
  const uint8_t counters[4] = {0x1F, 0x0B, 0xFF, 0x01};
  for (int i = 0; i < 4; i++) ram(0x0E42 + i) = counters[i];
  animate();
  Ram want = at_call();
  animate_model(want);
  ram_is(want);
  EXPECT_EQ(ram(0x0E40), 0);
  EXPECT_EQ(ram(0x0E41), 0);
  EXPECT_EQ(ram(0x0E42), 0x20);
  EXPECT_EQ(ram(0x0E43), 0x0C);
  EXPECT_EQ(ram(0x0E44), 0x00);
  EXPECT_EQ(ram(0x0E45), 0x02);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x20);
  hidden(0);
  shown(1, 0xF1, 0x51, 0xC3);
  hidden(2);
  shown(3, 0xF3, 0x53, 0xC1);
}

// Only bit 5 of sprite 0's stepped counter asks for the reload: $DF (every
// other bit) keeps both flags, $24 clears them.
TEST_F(Cycling, ReloadOnBitFiveAlone) {
  for (uint8_t first : {0xDE, 0x23}) {
    SetUp();
    ram(0x0E40) = 1;
    const uint8_t counters[4] = {first, 0x0B, 0xFF, 0x01};
    for (int i = 0; i < 4; i++) ram(0x0E42 + i) = counters[i];
    animate();
    Ram want = at_call();
    animate_model(want);
    ram_is(want, std::to_string(first));
    const bool reload = first == 0x23;
    EXPECT_EQ(ram(0x0E42), (uint8_t)(first + 1));
    EXPECT_EQ(ram(0x0E40), reload ? 0 : 1) << (int)first;
    EXPECT_EQ(ram(0x0E41), reload ? 0 : 1) << (int)first;
  }
}

// The load and the drawing on their own (JSR, data bank $05): $D7C2 only
// copies the four start values and counts $0E40 on; $D7D1 draws and steps
// the four, re-placing the one at zero, and leaves the reload to $D7A1:
// sprite 0 stepping to $20 clears neither flag here.
TEST_F(Cycling, LoadAndDrawOnTheirOwn) {
  both_carries_afresh([&] {
    ram(0x0E40) = 5;
    g_cpu.DB = 0x05;
    returned(call(fn_05_D7C2_M1X1));
    const uint8_t start[4] = {0x00, 0x1F, 0x05, 0xFF};
    for (int i = 0; i < 4; i++) EXPECT_EQ(ram(0x0E42 + i), start[i]) << i;
    EXPECT_EQ(ram(0x0E40), 6);
    EXPECT_EQ(g_cpu.X, 0xFF);
    Ram want = at_call();
    load(want);
    ram_is(want, "$D7C2");

    SetUp();
    ram(0x0E40) = 1;
    const uint8_t counters[4] = {0x1F, 0x00, 0x80, 0x08};
    for (int i = 0; i < 4; i++) ram(0x0E42 + i) = counters[i];
    g_cpu.DB = 0x05;
    returned(call(fn_05_D7D1_M1X1));
    const uint8_t after[4] = {0x20, 0x01, 0x81, 0x09};
    for (int i = 0; i < 4; i++) EXPECT_EQ(ram(0x0E42 + i), after[i]) << i;
    EXPECT_EQ(ram(0x0E40), 1);
    EXPECT_EQ(ram(0x0E41), 1);
    hidden(0);
    EXPECT_EQ(ram(0x0E47), 0x32);
    EXPECT_EQ(ram(0x0E4B), 0x09);
    shown(1, 0x12, 0x09, 0xC3);
    hidden(2);
    shown(3, 0xF3, 0x53, 0xC3);
    EXPECT_EQ(g_cpu.X, 0xFF);
    EXPECT_EQ(g_cpu.Y, 0x40);
    want = at_call();
    draw(want);
    ram_is(want, "$D7D1");
  });
}

// The placing: the two horizontal offsets (wrapping), the two vertical
// offsets with the carry of the first sum, any other picture number $F8.
TEST_F(Cycling, PlaceFromTheGameCells) {
  struct Case {
    uint8_t b202, x219, pic, b7b8, y3b8;
    uint8_t h, v;
  } cases[] = {
      {0x00, 0x30, 0x18, 0x00, 0x06, 0x32, 0x09}, {0x01, 0xFC, 0x19, 0x00, 0x06, 0x02, 0xF8},
      {0xFE, 0x30, 0x78, 0x04, 0xFE, 0x32, 0x05}, {0x03, 0x10, 0x78, 0xFF, 0x10, 0x16, 0x16},
      {0x00, 0x10, 0x00, 0x04, 0x10, 0x12, 0xF8},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0202) = c.b202;
      ram(0x0219) = c.x219;
      ram(0x06D5) = c.pic;
      ram(0x07B8) = c.b7b8;
      ram(0x03B8) = c.y3b8;
      g_cpu.DB = 0x05;
      g_cpu.X = 2;
      g_cpu.Y = 0x44;
      returned(call(fn_05_D815_M1X1));
      EXPECT_EQ(ram(0x0E48), c.h) << (int)c.x219;
      EXPECT_EQ(ram(0x0E4C), c.v) << (int)c.pic << " " << (int)c.y3b8;
      EXPECT_EQ(g_cpu.A & 0xFF, c.v);
      EXPECT_EQ(g_cpu.X, 2);
      EXPECT_EQ(g_cpu.Y, 0x44);
      ram_is({{0x0E48, c.h}, {0x0E4C, c.v}}, std::to_string(c.pic));
    }
  });
}

}  // namespace
