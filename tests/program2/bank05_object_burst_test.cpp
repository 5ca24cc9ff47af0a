// Bank $05's object sprites: the one with its six-phase burst (the
// capture, the object's three forms, the burst's phases with their
// extra-bits marks and its end) and the one from the four-frame tables,
// over stand-in tables patched into the image.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_05_DB49_M1X1(CpuState* cpu);
uint32_t fn_05_DC7E_M1X1(CpuState* cpu);
uint32_t fn_05_DCA0_M1X1(CpuState* cpu);
uint32_t fn_05_DC6F_M1X1(CpuState* cpu);
uint32_t bank_05_DD07_M1X1(CpuState* cpu);

namespace {

class ObjectBurst : public Prog2 {
 protected:
  void SetUp() override { start({}); }
  // The machine over the stand-in tables, more of the test's own on top.
  void start(const std::function<void(Prog2Image&)>& more) {
    boot([&](Prog2Image& img) {
      img.put(0x05DC35, {0xF0, 0x02, 0x04, 0x06, 0x08, 0x0A});
      img.put(0x05DC3B, {0xF1, 0x0B, 0x0D, 0xF9, 0x11, 0x13});
      img.put(0x05DC41, {0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA});
      for (int i = 0; i < 20; i++) img.put(0x05DC47 + i, {(uint8_t)(0x60 + i)});
      for (int i = 0; i < 20; i++) img.put(0x05DC5B + i, {(uint8_t)(0xA0 + i)});
      img.put(0x05DC9C, {0xD0, 0xD1, 0xD2, 0xD3});
      img.put(0x05DCEB, {0x00, 0x03, 0x06, 0x09, 0x10, 0x20, 0x30, 0x40});
      img.put(0x05DCFB, {0xE1, 0xE2, 0xE3, 0xE4});
      img.put(0x05DD03, {0x31, 0x32, 0x33, 0x34});
      if (more) more(img);
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x03;
    g_cpu.D = 0x0100;
    ram(0x0B53) = 0x40;
    ram(0x0B62 + kObj) = 0x80;
    dp(0x9E) = 7;
    dp(0x39 + kObj) = 2;
    dp(0xB1 + kObj) = 0;
    dp(0x09) = 0;
    ram(0x0248 + kObj) = 0x90;
    ram(0x03B3) = 0x44;
    ram(0x0E6F) = 6;
    set16(0x0E70, 0x0150);
    set16(0x0142, 0x0100);
    for (int k = 0; k < 16; k++) {
      ram(0x0840 + k) = 0xEE;
      ram(0x0C40 + k) = 0xEE;
    }
  }
  static constexpr int kObj = 3;
  static uint8_t& dp(int off) { return ram(0x0100 + off); }
  // The routines' steps over a model of work RAM (D = $0100, binary mode),
  // the tables read from the image.
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  static uint8_t& dp(Ram& m, int off) { return m[(uint16_t)(0x0100 + off)]; }
  static void capture(Ram& m, uint8_t x) { callee_model::burst_capture(m, x); }
  static void mark(Ram& m, uint8_t a, uint16_t y) { callee_model::burst_mark(m, a, y); }
  void burst(Ram& m) const { callee_model::burst(m, image_, 0x0100); }
  void object(Ram& m, uint8_t x) const { callee_model::object_sprite(m, x, image_, 0x0100); }
  void four_frame(Ram& m, uint8_t x) const { callee_model::four_frame_sprite(m, x, image_, 0x0100); }
  void is_model(const std::string& what, const std::function<void(Ram&)>& model) const {
    Ram want = at_call();
    model(want);
    ram_is(want, what);
  }
  uint32_t draw() {
    g_cpu.X = kObj;
    const uint32_t r = call(fn_05_DCA0_M1X1, 3);
    EXPECT_EQ(g_cpu.DB, 0x03);
    return r;
  }
};

TEST_F(ObjectBurst, Capture) {
  ram(0x0248 + kObj) = 0xFE;
  ram(0x022A + kObj) = 0x34;
  ram(0x0089 + kObj) = 0x12;
  g_cpu.X = kObj;
  g_cpu.Y = 0x21;
  returned(call(fn_05_DC7E_M1X1, 3));
  is_model("$DC7E", [&](Ram& m) { capture(m, kObj); });
  EXPECT_EQ(ram(0x0E6D), 0x02);
  EXPECT_EQ(ram16(0x0E70), 0x1234);
  EXPECT_EQ(ram(0x0E6E), 0x06);
  EXPECT_EQ(ram(0x0E6F), 0x00);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x06);
  EXPECT_EQ(g_cpu.X, kObj);
  EXPECT_EQ(g_cpu.Y, 0x21);
}

// The object's forms: rising (one line up on even counts, extra-bits 2
// even past $F8), none, and the third (its horizontal byte 4 left, 3 from
// $F0 on, the tile by the count's bits 1-2, X from dp $9E, no burst).
TEST_F(ObjectBurst, ObjectForms) {
  struct Case {
    uint8_t d39, b1, d09, b3;
    bool drawn, third;
    uint8_t x, y, tile, attr, extra;
  } cases[] = {
      {2, 0x00, 0x00, 0xF9, true, false, 0xF9, 0x8F, 0x2E, 0x23, 0x02},
      {5, 0x80, 0x01, 0x44, true, false, 0x44, 0x90, 0x2E, 0x23, 0x02},
      {1, 0x00, 0x00, 0x44, false, false, 0, 0, 0, 0, 0},
      {1, 0x80, 0x02, 0xF3, true, true, 0xEF, 0x90, 0xD1, 0x28, 0x02},
      {0, 0xC0, 0x06, 0xF4, true, true, 0xF0, 0x90, 0xD3, 0x28, 0x03},
      {1, 0x80, 0x05, 0x02, true, true, 0xFE, 0x90, 0xD2, 0x28, 0x03},
      {1, 0x80, 0xFA, 0xF3, true, true, 0xEF, 0x90, 0xD1, 0x28, 0x02},  // dp $09's bits 1-2 alone
  };
  for (const Case& c : cases) {
    SetUp();
    dp(0x39 + kObj) = c.d39;
    dp(0xB1 + kObj) = c.b1;
    dp(0x09) = c.d09;
    ram(0x03B3) = c.b3;
    for (int k = 0; k < 4; k++) ram(0x0880 + k) = 0x77;
    ram(0x0C80) = 0x77;
    set16(0x0E6B, 0xEEEE);
    returned(draw());
    is_model(std::to_string(c.d39) + " " + std::to_string(c.b1), [&](Ram& m) { object(m, kObj); });
    if (c.drawn) {
      EXPECT_EQ(ram(0x0880), c.x) << (int)c.b3;
      EXPECT_EQ(ram(0x0881), c.y) << (int)c.d09;
      EXPECT_EQ(ram(0x0882), c.tile) << (int)c.d09;
      EXPECT_EQ(ram(0x0883), c.attr);
      EXPECT_EQ(ram(0x0C80), c.extra) << (int)c.b3;
    } else {
      EXPECT_EQ(ram(0x0880), 0x77);
      EXPECT_EQ(ram(0x0881), 0x77);
    }
    EXPECT_EQ(ram(0x0248 + kObj), c.drawn && !c.third ? c.y : 0x90);
    EXPECT_EQ(g_cpu.X, c.third ? 7 : kObj);
    // The burst (finished) runs on every form but the third: only its
    // screen position.
    EXPECT_EQ(ram16(0x0E6B), c.third ? 0xEEEE : 0x0050);
    EXPECT_EQ(g_cpu.Y, c.third ? 0x80 : 0x40);
    EXPECT_EQ(ram(0x0E6F), 6);
  }
}

// The burst's phases from $DB49 itself (the caller's data bank pushed):
// phase 0's sprite with its mark from $F8 on, phases 1-5's columns with
// the second column marking the first's slots, the phase's end, the count
// of 0 lasting 256 calls, and the 16-bit wrap of the position.
TEST_F(ObjectBurst, BurstPhases) {
  struct Case {
    uint8_t phase, count;
    uint16_t captured;
    uint8_t phase_after, count_after;
    uint8_t marks[4];
  } cases[] = {
      {0, 3, 0x01F8, 0, 2, {1, 1, 0xEE, 0xEE}},  // $00F8 on the screen
      {0, 1, 0x02F7, 1, 6, {0xEE, 0xEE, 0xEE, 0xEE}},
      {1, 2, 0x0150, 1, 1, {0xEE, 0xEE, 0xEE, 0xEE}},
      {3, 1, 0x0100, 4, 6, {1, 1, 0xEE, 0xEE}},  // the second column at $F9
      {4, 0, 0x00F0, 4, 0xFF, {1, 1, 0xEE, 0xEE}},  // $FFF0: the first column at $F8
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0E6F) = c.phase;
    ram(0x0E6E) = c.count;
    ram(0x0E6D) = 0x30;
    set16(0x0E70, c.captured);
    g_cpu.DB = 0x05;
    g_cpu.X = 0x12;
    prog2_pushed_frame({0x03});
    note_ram();
    EXPECT_EQ(fn_05_DB49_M1X1(&g_cpu), 0u);
    is_model(std::to_string(c.phase), [&](Ram& m) { burst(m); });
    EXPECT_EQ(g_cpu.S, 0x01F0);
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.X, 0x12);
    const uint16_t screen = (uint16_t)(c.captured - 0x0100);
    EXPECT_EQ(ram16(0x0E6B), screen);
    EXPECT_EQ(ram(0x0E6F), c.phase_after) << (int)c.phase;
    EXPECT_EQ(ram(0x0E6E), c.count_after) << (int)c.phase;
    const uint8_t lo = (uint8_t)screen;
    if (c.phase == 0) {
      EXPECT_EQ(ram(0x0840), lo);
      EXPECT_EQ(ram(0x0841), 0x30);
      EXPECT_EQ(ram(0x0842), 0x26);
      EXPECT_EQ(ram(0x0843), 0x29);
      EXPECT_EQ(g_cpu.Y, 0x40);
    } else {
      const uint8_t tables[3][6] = {{0xF0, 0x02, 0x04, 0x06, 0x08, 0x0A},
                                    {0xF1, 0x0B, 0x0D, 0xF9, 0x11, 0x13},
                                    {0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA}};
      const uint8_t left = (uint8_t)(tables[0][c.phase] + lo), right = (uint8_t)(tables[1][c.phase] + lo);
      const uint8_t top = (uint8_t)(tables[2][c.phase] + 0x30);
      const uint8_t x[4] = {left, left, right, right}, y[4] = {top, (uint8_t)(top + 8), top, (uint8_t)(top + 8)};
      for (int k = 0; k < 4; k++) {
        EXPECT_EQ(ram(0x0840 + 4 * k), x[k]) << (int)c.phase << " " << k;
        EXPECT_EQ(ram(0x0841 + 4 * k), y[k]) << (int)c.phase << " " << k;
        EXPECT_EQ(ram(0x0842 + 4 * k), 0x60 + 4 * (c.phase - 1) + k);
        EXPECT_EQ(ram(0x0843 + 4 * k), 0xA0 + 4 * (c.phase - 1) + k);
      }
      EXPECT_EQ(g_cpu.Y, 0x50);
    }
    for (int k = 0; k < 4; k++) EXPECT_EQ(ram(0x0C40 + 4 * k), c.marks[k]) << (int)c.phase << " " << k;
  }
}

// The column mark $DC6F on its own (JSR): from $F8 on the extra-bits
// bytes of the slots at Y and Y + 4 become 1, below it nothing changes
// (nothing is ever cleared); A comes back with n and z from it, the carry
// set from $F8 on.
TEST_F(ObjectBurst, ColumnMarkOnItsOwn) {
  for (uint8_t a : {0x00, 0x7F, 0xF7, 0xF8, 0xFF}) {
    SetUp();
    g_cpu.DB = 0x05;
    g_cpu.A = (uint16_t)(0x3300 | a);
    g_cpu.X = 0x12;
    g_cpu.Y = 0x40;
    ram(0x0C40) = ram(0x0C44) = 0x02;
    returned(call(fn_05_DC6F_M1X1));
    is_model(std::to_string(a), [&](Ram& m) { mark(m, a, 0x40); });
    const bool marked = a >= 0xF8;
    EXPECT_EQ(ram(0x0C40), marked ? 1 : 2) << (int)a;
    EXPECT_EQ(ram(0x0C44), marked ? 1 : 2) << (int)a;
    EXPECT_EQ(g_cpu.A, 0x3300 | a);
    EXPECT_EQ(g_cpu.flag_c, marked) << (int)a;
    EXPECT_EQ(g_cpu.flag_n, a >> 7) << (int)a;
    EXPECT_EQ(g_cpu.flag_z, a == 0) << (int)a;
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x40);
  }
}

// The sprite from the four-frame tables: the frame from $0747, the state
// (bit 7 ignored) and dp $09's bits 2-3; the position 8 left of the table
// offset, 3 off the page; the state of the object at dp $9E cleared.
TEST_F(ObjectBurst, FourFrameSprite) {
  struct Case {
    uint8_t v747, state, d09;
    uint16_t pos;
    uint8_t cond;
    int frame;
    uint8_t extra;
    bool cleared;
  } cases[] = {
      {1, 0x01, 0x0C, 0x0040, 0x00, 0, 2, false}, {0, 0x81, 0x0C, 0x0040, 0x00, 3, 2, false},
      {0, 0x02, 0x0C, 0x0040, 0x00, 0, 2, false}, {0, 0x01, 0x10, 0x0040, 0x00, 0, 2, false},
      {0, 0x01, 0x04, 0x0040, 0x0E, 1, 2, false}, {0, 0x00, 0x00, 0x0005, 0x0F, 0, 3, true},
      {0, 0x00, 0x00, 0x0100, 0x10, 0, 2, true},
      // Bits 0-6 of the state, bits 2-3 of dp $09 and the condition's two
      // nibbles each on their own.
      {0, 0x7D, 0x0C, 0x0040, 0x00, 0, 2, false}, {0, 0x01, 0xF3, 0x0040, 0x00, 0, 2, false},
      {0, 0x00, 0x00, 0x0040, 0xE1, 0, 2, true},  {0, 0x00, 0x00, 0x0040, 0x01, 0, 2, false},
      {0, 0x85, 0x0C, 0x0040, 0x00, 0, 2, false},
      // States 1 with one more bit are not 1; each bit of the high nibble
      // alone clears.
      {0, 0x03, 0x0C, 0x0040, 0x00, 0, 2, false}, {0, 0x09, 0x0C, 0x0040, 0x00, 0, 2, false},
      {0, 0x11, 0x0C, 0x0040, 0x00, 0, 2, false}, {0, 0x21, 0x0C, 0x0040, 0x00, 0, 2, false},
      {0, 0x41, 0x0C, 0x0040, 0x00, 0, 2, false}, {0, 0x00, 0x00, 0x0040, 0x20, 0, 2, true},
      {0, 0x00, 0x00, 0x0040, 0x40, 0, 2, true},  {0, 0x00, 0x00, 0x0040, 0x80, 0, 2, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0747) = c.v747;
      dp(0x39 + kObj) = c.state;
      dp(0x09) = c.d09;
      set16(0x0E93, c.pos);
      ram(0x03BE) = 0x70;
      ram(0x03D6) = c.cond;
      dp(0x39 + 7) = 0x44;
      g_cpu.X = kObj;
      returned(call(bank_05_DD07_M1X1, 3));
      is_model(std::to_string(c.state) + " " + std::to_string(c.pos), [&](Ram& m) { four_frame(m, kObj); });
      const uint16_t p = (uint16_t)(c.pos + 3 * c.frame - 8);
      EXPECT_EQ(ram(0x0880), (uint8_t)p) << (int)c.state << " " << (int)c.d09;
      EXPECT_EQ(ram(0x0881), 0x70 + 0x10 * (c.frame + 1));
      EXPECT_EQ(ram(0x0882), 0xE1 + c.frame);
      EXPECT_EQ(ram(0x0883), 0x31 + c.frame);
      EXPECT_EQ(ram(0x0C80), c.extra) << c.pos;
      EXPECT_EQ(ram16(0x01E4), p);
      EXPECT_EQ(dp(0x39 + 7), c.cleared ? 0x00 : 0x44) << (int)c.cond;
      EXPECT_EQ(dp(0x39 + kObj), c.state) << "the entry object's state stays";
      EXPECT_EQ(g_cpu.X, 7);
      EXPECT_EQ(g_cpu.Y, 0x80);
      EXPECT_EQ(g_cpu.DB, 0x03);
    }
  });
}

// The position's offset is the table's byte: the byte after it (the next
// entry, or the first vertical offset) is no part of it.
TEST_F(ObjectBurst, FourFrameOffsetIsTheTablesByte) {
  const uint8_t offsets[4] = {0xF4, 0x0B, 0xE8, 0x17};
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    start([&](Prog2Image& img) { img.put(0x05DCEB, {offsets[0], offsets[1], offsets[2], offsets[3]}); });
    ram(0x0747) = 0;
    dp(0x39 + kObj) = 0x01;
    dp(0x09) = (uint8_t)(k << 2);
    set16(0x0E93, 0x0100);
    ram(0x03BE) = 0x70;
    ram(0x03D6) = 0x00;
    g_cpu.X = kObj;
    returned(call(bank_05_DD07_M1X1, 3));
    is_model("frame " + std::to_string(k), [&](Ram& m) { four_frame(m, kObj); });
    const uint16_t p = (uint16_t)(0x0100 + offsets[k] - 8);
    EXPECT_EQ(ram(0x0880), (uint8_t)p);
    EXPECT_EQ(ram16(0x01E4), p);
    EXPECT_EQ(ram(0x0C80), p >> 8 ? 3 : 2);
  }
}

}  // namespace
