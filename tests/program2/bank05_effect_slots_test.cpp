// Bank $05's sprite buffer move and effect slots, the animated entry of an
// object slot and the child slot set-up: expectations from the routines'
// descriptions over stand-in tables patched into the image.
#include "callee_models.h"
#include "program2_fixture.h"

uint32_t bank_05_C9D3_M1X1(CpuState* cpu);
uint32_t bank_05_CA2E_M1X1(CpuState* cpu);
uint32_t bank_05_CABD_M1X1(CpuState* cpu);
uint32_t bank_05_CAD3_M1X1(CpuState* cpu);
uint32_t bank_05_CB42_M1X1(CpuState* cpu);
uint32_t bank_05_CCB1_M1X1(CpuState* cpu);

namespace {

// Tiles $40 + 8 f + k; vertical offsets 8 n at $CB2D + n, but $70 for
// frame 3; the animated entry's tiles $A0 + v; the set-up's limits and
// values.
class EffectSlots : public Prog2 {
 protected:
  void SetUp() override {
    boot([this](Prog2Image& img) {
      for (int i = 0; i < 0x100; i++) img.put(0x05CAE5 + i, {(uint8_t)(0x40 + i)});
      for (int n = 0; n < 0x30; n++) img.put(0x05CB2D + n, {(uint8_t)(8 * n)});
      img.put(0x05CB30, {0x70});
      // The entry's tiles lie where frames 11 on read their offsets.
      if (entry_tiles_)
        for (int v = 0; v < 16; v++) img.put(0x05CB38 + v, {(uint8_t)(0xA0 + v)});
      img.put(0x05CCAB, {0x48, 0x30, 0x90, 0xF2, 0x5A, 0xA5});
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x05;
    g_cpu.D = 0;
  }
  static uint8_t entry(int offset, int byte) { return ram(0x0900 + offset + byte); }
  // The routines' steps over a model of work RAM (binary mode), the tables
  // read from the image.
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  static uint8_t column(Ram& m, uint8_t a, uint8_t y) {  // $CAD3
    for (int k = 0; k < 4; k++) m[0x0900 + y + 4 * k] = a;
    return (uint8_t)(y + 0x10);
  }
  static void heights(Ram& m, uint8_t a, uint8_t y) {  // $CABD
    for (int k = 0; k < 4; k++) m[0x0901 + y + 4 * k] = (uint8_t)(a + 8 * k);
  }
  void slot_block(Ram& m, uint8_t x) const {  // $CA2E (D = 0)
    const uint8_t b = m[0xE7];
    m[0x02FC] = (uint8_t)(m[0x9E] + 1);
    const uint8_t f = m[0xE6] = m[0x030D + x];
    m[0xE4] = (uint8_t)(rom(0x05CB2D + f) + 0xA0);
    m[0xE5] = (uint8_t)(rom(0x05CB2E + f) + 0xA0);
    column(m, (uint8_t)(m[0x031A + x] + 8), column(m, m[0x031A + x], b));
    heights(m, m[0xE4], b);
    heights(m, m[0xE5], (uint8_t)(b + 0x10));
    const uint8_t attr = f < 4 ? 0x22 : 0x23;
    column(m, attr, column(m, attr, (uint8_t)(b + 3)));
    for (uint8_t k = 0, t = (uint8_t)(8 * f), y = b; k < 8; k++, t++, y += 4) m[0x0902 + y] = rom(0x05CAE5 + t);
    m[0xE8] = 0;
    if (--m[0x0327 + x]) return;
    m[0x0327 + x] = 3;
    if ((++m[0x030D + x] & 0x0F) == 9) m[0x0300 + x] = 0;
  }
  void buffer_move(Ram& m, uint8_t x) const {  // $C9D3 (D = 0)
    if (m[0x0369])
      for (uint8_t k = 0, y = m[0x0B46 + x]; k < 0x20; k++, y++) {
        m[0x0800 + k] = m[0x0900 + y];
        if ((y & 3) == 1 && m[0x0800 + k] >= 0xF0) {
          m[0x0800 + k] = 0xF0;
          m[0x0D00 + y] = 0;
        }
        m[0x0C00 + k] = m[0x0D00 + y];
        m[0x0D00 + y] = 0;
        m[0x0900 + y] = 0xF0;
      }
    m[0xE7] = 0;
    for (uint8_t s = 0; s < 13; s++)
      if (m[0x0300 + s]) {
        slot_block(m, s);
        m[0xE7] = (uint8_t)(m[0xE7] + 0x20);
      }
  }
  void animated_entry(Ram& m, uint8_t x, uint16_t d) const {  // $CB42
    auto dp = [&](int off) -> uint8_t& { return m[(uint16_t)(d + off)]; };
    const uint8_t e = (uint8_t)(m[0x0B46 + x] + 4);
    const uint8_t a = dp(0x47 + x) == 2 ? 0x41 : dp(0x47 + x);
    m[0x0903 + e] = a ^ 0x2B;
    if (dp(0x1C + x) != 8 && m[0x0EA2 + x] < 0x0A) m[0x0903 + e] ^= 0x20;
    const uint8_t v = dp(0xE4) = (m[0x0F4F + x] >> 2) & 0x0F;
    if (dp(0x29 + x) & 0x20 || v >= 9) m[0x0F4F + x] = 0;
    if (dp(0x0F) < 9 && !m[0x0E67]) m[0x0F4F + x]++;
    m[0x0900 + e] = m[0x03AE];
    m[0x0901 + e] = (uint8_t)(m[0x03B9] + 8);
    m[0x0902 + e] = rom(0x05CB38 + v);
    m[0x0D00 + e] = 2;
    const uint8_t o = dp(0x9E);
    const uint16_t s = (uint16_t)((m[0x021A + o] | dp(0x79 + o) << 8) - (dp(0x42) | dp(0x43) << 8));
    dp(0xE4) = (uint8_t)s;
    dp(0xE5) = (uint8_t)(s >> 8);
    if (s >> 8) m[0x0D00 + e] = 3;
    if (m[0x03B9] >= 0xE0 || dp(0xBC + o) != 1) m[0x0901 + e] = 0xF0;
  }
  bool entry_tiles_ = false;
};

// The move of eight entries, with the clamp of vertical positions at $F0
// and their extra-area bytes, from offsets aligned or not and past $09FF.
TEST_F(EffectSlots, MoveToTheLowerHalf) {
  both_carries_afresh([&] {
    for (uint8_t src : {0x40, 0xF0, 0xF2, 0x00}) {
      SetUp();
      for (int y = 0; y < 0x100; y++) {
        ram(0x0900 + y) = (uint8_t)(0x11 + y);
        ram(0x0D00 + y) = (uint8_t)(0x80 | y);
      }
      ram(0x0900 + ((src + 1) & 0xFF)) = 0xF5;
      ram(0x0900 + ((src + 5) & 0xFF)) = 0xEF;
      ram(0x0900 + ((src + 9) & 0xFF)) = 0xF0;
      ram(0x0900 + ((src + 13) & 0xFF)) = 0xF5;
      const std::vector<uint8_t> upper(g_ram + 0x0900, g_ram + 0x0A00), extra(g_ram + 0x0D00, g_ram + 0x0E00);
      for (int i = 0; i < 13; i++) ram(0x0300 + i) = 0;
      ram(0x0369) = 1;
      ram(0x0B48) = src;
      g_cpu.X = 2;
      g_cpu.Y = 0x77;
      returned(call(bank_05_C9D3_M1X1));
      Ram want = at_call();
      buffer_move(want, 2);
      ram_is(want, std::to_string(src));
      for (int k = 0; k < 0x20; k++) {
        const uint8_t y = (uint8_t)(src + k);
        const bool clamp = (y & 3) == 1 && upper[y] >= 0xF0;
        EXPECT_EQ(ram(0x0800 + k), clamp ? 0xF0 : upper[y]) << (int)src << " " << k;
        EXPECT_EQ(ram(0x0C00 + k), clamp ? 0 : extra[y]) << (int)src << " " << k;
        EXPECT_EQ(ram(0x0900 + y), 0xF0);
        EXPECT_EQ(ram(0x0D00 + y), 0x00);
      }
      if (src == 0x40) {
        EXPECT_EQ(ram(0x0801), 0xF0);
        EXPECT_EQ(ram(0x0C01), 0x00);
        EXPECT_EQ(ram(0x0C00), 0xC0) << "the entry's own extra-bits byte is kept";
        EXPECT_EQ(ram(0x0805), 0xEF);
        EXPECT_EQ(ram(0x0C05), 0xC5);
        EXPECT_EQ(ram(0x0809), 0xF0);
        EXPECT_EQ(ram(0x0C09), 0x00);
      }
      if (src == 0xF0) {
        EXPECT_EQ(ram(0x0810), 0x11) << "wraps to $0900";
      }
      EXPECT_EQ(g_cpu.X, 2);
      EXPECT_EQ(g_cpu.Y, 0x77);
    }
  });
}

// $0369 clear: the lower half stays; active slots get the blocks $00, $20,
// ... by rank, and the ninth active slot's block wraps onto the first's.
TEST_F(EffectSlots, SlotsDrawnByRank) {
  both_carries_afresh([&] {
    for (int active : {2, 9}) {
      SetUp();
      for (int i = 0; i < 13; i++) {
        ram(0x0300 + i) = (uint8_t)(i < active ? 0x01 : 0x00);
        ram(0x030D + i) = 0x01;
        ram(0x031A + i) = (uint8_t)(0x10 * i + 3);
        ram(0x0327 + i) = 0x02;
      }
      ram(0x0369) = 0;
      for (int k = 0; k < 0x20; k++) ram(0x0800 + k) = 0x66;
      returned(call(bank_05_C9D3_M1X1));
      Ram want = at_call();
      buffer_move(want, 0);
      ram_is(want, std::to_string(active));
      for (int i = 0; i < active; i++) EXPECT_EQ(ram(0x0327 + i), 0x01) << i;
      for (int i = active; i < 13; i++) EXPECT_EQ(ram(0x0327 + i), 0x02) << i;
      for (int r = 0; r < std::min(active, 8); r++) {
        const int slot = active == 9 && r == 0 ? 8 : r;
        EXPECT_EQ(entry(0x20 * r, 0), 0x10 * slot + 3) << r;
        EXPECT_EQ(entry(0x20 * r + 0x10, 0), 0x10 * slot + 11) << r;
      }
      EXPECT_EQ(ram(0xE7), (uint8_t)(0x20 * active));
    }
  });
}

// One slot drawn: the two columns, the attribute's step at frame 4, the
// tiles of frame f x 8 (8-bit), then the countdown and the freeing nibble.
TEST_F(EffectSlots, OneSlotDrawnAndAdvanced) {
  struct Case {
    uint8_t frame, count;
    uint8_t attr, top_left, top_right, tile0;
    uint8_t frame_after, count_after, active_after;
  } cases[] = {
      {0x03, 0x02, 0x22, 0x10, 0xC0, 0x58, 0x03, 0x01, 0x01},  // offset $70 wraps to $10
      {0x04, 0x01, 0x23, 0xC0, 0xC8, 0x60, 0x05, 0x03, 0x01},
      {0x08, 0x01, 0x23, 0xE0, 0xE8, 0x80, 0x09, 0x03, 0x00},  // frame 8 shown, then freed
      {0x18, 0x01, 0x23, 0x60, 0x68, 0x00, 0x19, 0x03, 0x00},  // only the low nibble counts
      {0x0F, 0x01, 0x23, 0x18, 0x20, 0xB8, 0x10, 0x03, 0x01},
      {0x21, 0x00, 0x23, 0xA8, 0xB0, 0x48, 0x21, 0xFF, 0x01},  // f x 8 = $108: frame 1's tiles
      {0xE1, 0x01, 0x23, 0xA0, 0xA0, 0x48, 0xE2, 0x03, 0x01},  // the high nibble counts no frame
      {0xE8, 0x01, 0x23, 0xA0, 0xA0, 0x80, 0xE9, 0x03, 0x00},  // nor stops the last one
  };
  const int slot = 4;
  // Slot 4 at the frame and count, drawn; work RAM against the model.
  auto draw = [&](uint8_t frame, uint8_t count) {
    SetUp();
    ram(0x0300 + slot) = 0x01;
    ram(0x030D + slot) = frame;
    ram(0x031A + slot) = 0xF9;
    ram(0x0327 + slot) = count;
    ram(0xE7) = 0x40;
    ram(0x9E) = 0x07;
    g_cpu.X = slot;
    returned(call(bank_05_CA2E_M1X1));
    Ram want = at_call();
    slot_block(want, slot);
    ram_is(want, std::to_string(frame));
  };
  both_carries([&] {
    for (const Case& c : cases) {
      draw(c.frame, c.count);
      for (int n = 0; n < 4; n++) {
        const int left = 0x40 + 4 * n, right = 0x50 + 4 * n;
        EXPECT_EQ(entry(left, 0), 0xF9);
        EXPECT_EQ(entry(right, 0), 0x01) << "8-bit sum";
        EXPECT_EQ(entry(left, 1), (uint8_t)(c.top_left + 8 * n)) << (int)c.frame;
        EXPECT_EQ(entry(right, 1), (uint8_t)(c.top_right + 8 * n)) << (int)c.frame;
        EXPECT_EQ(entry(left, 2), (uint8_t)(c.tile0 + n)) << (int)c.frame;
        EXPECT_EQ(entry(right, 2), (uint8_t)(c.tile0 + 4 + n)) << (int)c.frame;
        EXPECT_EQ(entry(left, 3), c.attr);
        EXPECT_EQ(entry(right, 3), c.attr);
      }
      EXPECT_EQ(ram(0x02FC), 0x08);
      EXPECT_EQ(ram(0x030D + slot), c.frame_after);
      EXPECT_EQ(ram(0x0327 + slot), c.count_after);
      EXPECT_EQ(ram(0x0300 + slot), c.active_after);
      EXPECT_EQ(ram(0xE6), c.frame);
      EXPECT_EQ(g_cpu.X, slot);
    }
  });
  // Frames that step to $0B and $0D: not the last one, whatever bits 1 and
  // 2 beside 9's bits.
  for (uint8_t frame : {0x0A, 0x0C}) {
    draw(frame, 0x01);
    EXPECT_EQ(ram(0x030D + slot), frame + 1);
    EXPECT_EQ(ram(0x0300 + slot), 0x01) << (int)frame << ": still active";
  }
}

// The column writers: the sums wrap, the entry offsets do not, and the
// exits carry what the descriptions give.
TEST_F(EffectSlots, ColumnWriters) {
  g_cpu.A = 0xE8;
  g_cpu.Y = 0x10;
  returned(call(bank_05_CABD_M1X1));
  Ram want = at_call();
  heights(want, 0xE8, 0x10);
  ram_is(want, "$CABD");
  EXPECT_EQ(ram(0x0911), 0xE8);
  EXPECT_EQ(ram(0x0915), 0xF0);
  EXPECT_EQ(ram(0x0919), 0xF8);
  EXPECT_EQ(ram(0x091D), 0x00);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
  EXPECT_EQ(g_cpu.Y, 0x10);
  EXPECT_EQ(g_cpu.flag_c, 1);

  SetUp();
  g_cpu.A = 0x33;
  g_cpu.Y = 0xF8;
  returned(call(bank_05_CAD3_M1X1));
  want = at_call();
  column(want, 0x33, 0xF8);
  ram_is(want, "$CAD3");
  for (uint32_t a : {0x09F8u, 0x09FCu, 0x0A00u, 0x0A04u}) EXPECT_EQ(ram(a), 0x33) << std::hex << a;
  EXPECT_EQ(g_cpu.Y, 0x08);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x08);
  EXPECT_EQ(g_cpu.flag_c, 1);
}

// The animated entry of slot 1 (block offset $10, entry $14), the second
// object 2.
TEST_F(EffectSlots, AnimatedEntry) {
  struct Case {
    uint8_t src, d1c, ea2, d29, counter, d0f, e67;
    uint16_t pos, origin;
    uint8_t b9, vis;
    uint8_t attr, tile, counter_after, extra, vpos;
  } cases[] = {
      {0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x6A, 0xA0, 0x01, 2, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA0, 0x01, 2, 0x48},
      {0x2B, 0x08, 0x09, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x00, 0xA0, 0x01, 2, 0x48},
      {0x00, 0x07, 0x09, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x0B, 0xA0, 0x01, 2, 0x48},
      {0x00, 0x07, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA0, 0x01, 2, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x23, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA8, 0x24, 2, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x24, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA9, 0x01, 2, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x24, 0x09, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA9, 0x00, 2, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x23, 0x00, 0x01, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA8, 0x23, 2, 0x48},
      {0x00, 0x08, 0x00, 0x20, 0x10, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA4, 0x01, 2, 0x48},
      {0x00, 0x08, 0x00, 0x20, 0x10, 0x09, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA4, 0x00, 2, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0050, 0x0100, 0x40, 1, 0x2B, 0xA0, 0x01, 3, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0xE0, 1, 0x2B, 0xA0, 0x01, 2, 0xF0},
      {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0xDF, 1, 0x2B, 0xA0, 0x01, 2, 0xE7},
      {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 2, 0x2B, 0xA0, 0x01, 2, 0xF0},
      // The selector's and the attribute's every bit through the EORs, the
      // counter's bits 2-5 alone as the tile, bit 5 alone of dp $29.
      {0xD4, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0xFF, 0xA0, 0x01, 2, 0x48},
      {0xD4, 0x07, 0x09, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0xDF, 0xA0, 0x01, 2, 0x48},
      {0x2B, 0x07, 0x09, 0x00, 0x00, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x20, 0xA0, 0x01, 2, 0x48},
      {0x00, 0x08, 0x00, 0x00, 0x48, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA2, 0x49, 2, 0x48},
      {0x00, 0x08, 0x00, 0xDF, 0x10, 0x00, 0x00, 0x0110, 0x0100, 0x40, 1, 0x2B, 0xA4, 0x11, 2, 0x48},
  };
  entry_tiles_ = true;
  for (const Case& c : cases) {
    SetUp();
    g_cpu.D = 0x0200;  // the direct page apart from the absolute cells
    g_cpu.DB = 0x03;
    const int slot = 1, other = 2;
    ram(0x0B46 + slot) = 0x10;
    ram(0x0247 + slot) = c.src;
    ram(0x021C + slot) = c.d1c;
    ram(0x0EA2 + slot) = c.ea2;
    ram(0x0229 + slot) = c.d29;
    ram(0x0F4F + slot) = c.counter;
    ram(0x020F) = c.d0f;
    ram(0x0E67) = c.e67;
    ram(0x03AE) = 0x77;
    ram(0x03B9) = c.b9;
    ram(0x029E) = other;
    ram(0x021A + other) = (uint8_t)c.pos;
    ram(0x0279 + other) = (uint8_t)(c.pos >> 8);
    set16(0x0242, c.origin);
    ram(0x02BC + other) = c.vis;
    g_cpu.X = slot;
    g_cpu.Y = 0x55;
    returned(call(bank_05_CB42_M1X1, 3));
    Ram want = at_call();
    animated_entry(want, slot, 0x0200);
    ram_is(want, std::to_string(c.src) + " " + std::to_string(c.counter));
    EXPECT_EQ(entry(0x14, 0), 0x77);
    EXPECT_EQ(entry(0x14, 1), c.vpos) << (int)c.b9 << " " << (int)c.vis;
    EXPECT_EQ(entry(0x14, 2), c.tile) << (int)c.counter;
    EXPECT_EQ(entry(0x14, 3), c.attr) << (int)c.src << " " << (int)c.d1c << " " << (int)c.ea2;
    EXPECT_EQ(ram(0x0D14), c.extra) << c.pos;
    EXPECT_EQ(ram(0x0F4F + slot), c.counter_after) << (int)c.counter << " " << (int)c.d29;
    EXPECT_EQ(ram16(0x02E4), (uint16_t)(c.pos - c.origin));
    EXPECT_EQ(g_cpu.X, other) << "X is the second object's index";
    EXPECT_EQ(g_cpu.Y, 0x55);
    EXPECT_EQ(g_cpu.DB, 0x03);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  // A block offset of $FC: the entry at offset 0.
  SetUp();
  ram(0x0B46) = 0xFC;
  ram(0x9E) = 0;
  ram(0xBC) = 1;
  ram(0x03B9) = 0x20;
  g_cpu.X = 0;
  returned(call(bank_05_CB42_M1X1, 3));
  Ram want = at_call();
  animated_entry(want, 0, 0);
  ram_is(want, "offset $FC");
  EXPECT_EQ(entry(0, 1), 0x28);
  EXPECT_EQ(ram(0x0D00) & 2, 2);
}

// The child slot from its parent: the two sums wrap, the limit chooses
// the value by >=, the same slot as both, and the byte past the shift
// register for slot 7.
TEST_F(EffectSlots, ChildSlotFromItsParent) {
  struct Case {
    uint8_t p, q, x21a, x238, rnd;
    uint8_t want21a, want238, want41d, want43d;
  } cases[] = {
      {0, 1, 0x05, 0xFA, 0x02, 0xF7, 0x02, 2, 0xA5},  // limit $90 >= $02
      {0, 1, 0x20, 0x40, 0x00, 0x12, 0x48, 0, 0xA5},  // limit $48 equal
      {0, 1, 0x20, 0x41, 0x04, 0x12, 0x49, 0, 0x5A},  // one above
      {0, 1, 0x20, 0x28, 0xFD, 0x12, 0x30, 1, 0xA5},
      {0, 1, 0x20, 0x29, 0x01, 0x12, 0x31, 1, 0x5A},
      {3, 3, 0x20, 0x10, 0x03, 0x12, 0x18, 3, 0xA5},  // the slot its own parent
      {2, 7, 0x20, 0xF3, 0x03, 0x12, 0xFB, 3, 0x5A},  // $07BE, just past the register
  };
  for (const Case& c : cases) {
    SetUp();
    g_cpu.D = 0x0200;
    ram(0x0368) = c.p;
    ram(0x0F4E) = c.q;
    ram(0x021A + c.p) = c.x21a;
    ram(0x0238 + c.p) = c.x238;
    ram(0x0079 + c.p) = 0x3C;
    ram(0x0279 + c.p) = 0xEE;
    ram(0x07B7 + c.q) = c.rnd;
    ram(0x06CB) = 0x99;
    for (uint32_t a : {0x0490u, 0x02BCu, 0x0210u, 0x0402u, 0x0229u}) ram(a + c.q) = 0x99;
    g_cpu.X = 0x42;
    g_cpu.Y = 0x43;
    returned(call(bank_05_CCB1_M1X1));
    Ram want = at_call();
    callee_model::child_slot(want, image_, 0x0200);
    ram_is(want, std::to_string(c.p) + " " + std::to_string(c.q));
    const uint8_t q = c.q;
    EXPECT_EQ(ram(0x021A + q), c.want21a);
    EXPECT_EQ(ram(0x0279 + q), 0x3C) << "the parent's absolute $0079 byte";
    EXPECT_EQ(ram(0x0238 + q), c.want238);
    EXPECT_EQ(ram(0x041D + q), c.want41d);
    EXPECT_EQ(ram(0x043D + q), c.want43d) << (int)c.x238 << " " << (int)c.rnd;
    EXPECT_EQ(ram(0x06CB), 0x00);
    EXPECT_EQ(ram(0x0490 + q), 0x08);
    EXPECT_EQ(ram(0x02BC + q), 0x01);
    EXPECT_EQ(ram(0x0210 + q), 0x01);
    EXPECT_EQ(ram(0x0402 + q), 0x00);
    EXPECT_EQ(ram(0x0229 + q), 0x00);
    EXPECT_EQ(g_cpu.X, 0x42);
    EXPECT_EQ(g_cpu.Y, 0x43);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
    EXPECT_EQ(g_cpu.flag_c, 1);
  }
}

}  // namespace
