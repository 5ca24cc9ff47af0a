// Bank $05's object sprites in the second half of the sprite buffer: the
// four-sprite block $E879 with its row writer $E9BF, the six-entry
// vertical offset $E95A with $E9B1 and its exit $E9AE, and the single and
// three-sprite writers $EA38 and $EAA0, from their descriptions.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_05_E879_M1X1(CpuState* cpu);
uint32_t bank_05_E9BF_M1X1(CpuState* cpu);
uint32_t fn_05_E95A_M1X1(CpuState* cpu);
uint32_t fn_05_E9AE_M1X1(CpuState* cpu);
uint32_t bank_05_E9B1_M1X1(CpuState* cpu);
uint32_t bank_05_EA38_M1X1(CpuState* cpu);
uint32_t bank_05_EAA0_M1X1(CpuState* cpu);

namespace {

uint8_t tile_of(int i) { return (uint8_t)(0xA0 + i); }       // $05:E9E8 + i
uint8_t attr_of(int i) { return (uint8_t)(0x20 + 3 * i); }   // $05:EA28 + i
uint8_t offset_of(int t) { return (uint8_t)(0xF0 + 9 * t); }  // $05:E93A + t

class ObjectSprites : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      std::vector<uint8_t> tiles, attrs, offsets;
      for (int i = 0; i < 64; i++) tiles.push_back(tile_of(i));
      for (int i = 0; i < 16; i++) attrs.push_back(attr_of(i));
      for (int t = 0; t < 32; t++) offsets.push_back(offset_of(t));
      img.put(0x05E9E8, tiles);
      img.put(0x05EA28, attrs);
      img.put(0x05E93A, offsets);
      img.put(0x05EA93, {0xA1, 0xA2, 0xB1, 0xB2, 0xC1, 0xC2, 0xD1, 0xD2, 0xE1, 0xE2});
      img.put(0x05EA9D, {0x71, 0x72, 0x73});
    });
    g_cpu.PB = 0x05;
    g_cpu.DB = 0x03;
  }
  static std::vector<uint8_t> bytes(uint16_t a, int n) { return std::vector<uint8_t>(g_ram + a, g_ram + a + n); }
  // The routines' steps over a model of work RAM (D = 0, binary mode), the
  // tables read from the image.
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  void row(Ram& m, uint8_t a, uint8_t& x, uint8_t& y) const {  // $E9BF
    m[0x0901 + y] = m[0x0905 + y] = a;
    m[0x0900 + y] = m[0x03AE];
    m[0x0904 + y] = (uint8_t)(m[0x03AE] + 8);
    m[0x0902 + y] = rom(0x05E9E8 + x);
    m[0x0906 + y] = rom(0x05E9E9 + x);
    y = (uint8_t)(y + 8);
    x = (uint8_t)(x + 2);
  }
  void block(Ram& m, uint8_t y) const {  // $E879
    m[0x0F49] = 0;
    const uint8_t s = m[0x9E];
    if (m[0x1C + s] >= 4 || (!(m[0x29 + s] & 0x80) && m[0x29 + s] & 6)) return;
    const uint8_t a = m[0xE0] = m[0x0029 + s];
    if (a == 2 || a == 3 || a == 4)
      m[0x0F40 + s] = 0;
    else if (!(a & 0x80))
      return;
    else if (m[0x0F] < 0x0A)
      m[0x0F40 + s]++;
    uint8_t x = m[0xE4] = m[0x0F40 + s] & 0x0C;
    if (m[0x1C + s] == 2) x += 0x10;
    if ((m[0xE0] & 0x0F) == 4) {
      x += 0x20;
      m[0x04] |= 0x80;
    }
    y = (uint8_t)(y + 8);
    uint8_t t = (uint8_t)(m[0x03B9] + 8);
    if (t >= 0xF0) t = 0xF0;
    if (m[0x04] & 0x80) t = (uint8_t)(t + 2);
    row(m, t, x, y);
    row(m, (uint8_t)(m[0x03B9] + (m[0x04] & 0x80 ? 0x12 : 0x10)), x, y);
    for (int k = 0; k < 4; k++) m[0x08F3 + 4 * k + y] = rom(0x05EA28 + m[0xE4] + k) | m[0x04];
    m[0x0F49]++;
  }
  void offsets(Ram& m) const {  // $E95A
    const uint8_t s = m[0x9E];
    if (m[0x1C + s] != 0x35 || m[0x075F] == 7) return;
    const uint8_t t = m[0x0F4A] & 0x1F, o = m[0x0B46 + s];
    m[0xDD] = rom(0x05E93A + t);
    for (uint8_t k = 0, y = o; k < 6; k++, y += 4) m[0x0901 + y] = (uint8_t)(m[0x0901 + y] + m[0xDD]);
    if (t < 0x10) {
      const uint8_t fixed[6] = {0xFF, 0xFF, 0xD7, 0xD7, 0xEE, 0xEE};
      for (int k = 0; k < 6; k++) m[0x0902 + o + 4 * k] = fixed[k];
    }
    m[0x0F4A]++;
  }
  void single(Ram& m, uint8_t x) const {  // $EA38
    const uint8_t y = m[0x0B46 + x];
    m[0x0900 + y] = m[0x03AE];
    m[0x0901 + y] = m[0x00BC + x] >= 2 || m[0x03B9] >= 0xE8 ? 0xF0 : m[0x03B9];
    m[0x0903 + y] = m[0x00A1 + x] & 0x80 ? 0x29 : 0xA9;
    m[0x0902 + y] = (uint8_t)(((m[0x0E68] >> 2) & 6) + 0x62);
    m[0xE4] = m[0x021A + x];
    m[0xE5] = m[0x79 + x];
    const uint16_t d = (uint16_t)((m[0xE4] | m[0xE5] << 8) - (m[0x42] | m[0x43] << 8));
    m[0xE6] = (uint8_t)d;
    m[0xE7] = (uint8_t)(d >> 8);
    m[0x0D00 + y] = m[0xE7] ? 3 : 2;
  }
};

TEST_F(ObjectSprites, FourSpriteBlock) {
  constexpr uint8_t kSlot = 1;
  struct Case {
    const char* what;
    uint8_t state, status, counter, d0f, d04, line, column, y0;
    bool drawn;
    uint8_t counter_after;
  } cases[] = {
      {"state 4", 0x04, 0x84, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, false, 0x03},
      {"status $06 (bit 1 or 2)", 0x00, 0x06, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, false, 0x03},
      {"status $01 (bit 7 clear)", 0x00, 0x01, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, false, 0x03},
      {"status $80: the counter on", 0x00, 0x80, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
      {"counter $FF wraps", 0x00, 0x80, 0xFF, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x00},
      {"dp $0F $0A: the counter kept", 0x00, 0x80, 0x07, 0x0A, 0x00, 0x40, 0x30, 0x20, true, 0x07},
      {"state 2, low nibble 4", 0x02, 0x84, 0x08, 0x0A, 0x00, 0x40, 0x30, 0x20, true, 0x08},
      {"line $E7", 0x00, 0x80, 0x00, 0x0A, 0x00, 0xE7, 0x30, 0x20, true, 0x00},
      {"line $E7, dp $04 bit 7", 0x00, 0x80, 0x00, 0x0A, 0x80, 0xE7, 0x30, 0x20, true, 0x00},
      {"line $E8: clamped", 0x00, 0x80, 0x00, 0x0A, 0x00, 0xE8, 0x30, 0x20, true, 0x00},
      {"line $E8, dp $04 bit 7", 0x00, 0x80, 0x00, 0x0A, 0x80, 0xE8, 0x30, 0x20, true, 0x00},
      {"line $F8: the sum wraps", 0x00, 0x80, 0x00, 0x0A, 0x00, 0xF8, 0x30, 0x20, true, 0x00},
      {"column $F8", 0x00, 0x80, 0x00, 0x0A, 0x00, 0x40, 0xF8, 0x20, true, 0x00},
      {"Y0 $E8", 0x00, 0x80, 0x00, 0x0A, 0x00, 0x40, 0x30, 0xE8, true, 0x00},
      // Every status bit the tests leave open, the counter's bits beside
      // the frame's, dp $04's other bits and its bit 7 under the flag.
      {"status $79: bits 1-2 clear, bit 7 clear", 0x00, 0x79, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, false, 0x03},
      {"status $FB", 0x00, 0xFB, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
      {"counter $F3: bits 4-7 no part of the frame", 0x00, 0x80, 0xF3, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0xF4},
      {"low nibble 4, dp $04 $7F", 0x00, 0x84, 0x00, 0x0A, 0x7F, 0x40, 0x30, 0x20, true, 0x00},
      {"low nibble 4, dp $04 bit 7", 0x00, 0x84, 0x00, 0x0A, 0x80, 0x40, 0x30, 0x20, true, 0x00},
      // Bits 1 and 2 alone decline; low nibbles one bit off 4, and 4 under
      // each of bits 4-6.
      {"status $02 (bit 1)", 0x00, 0x02, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, false, 0x03},
      {"status $04 (bit 2)", 0x00, 0x04, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, false, 0x03},
      {"status $85", 0x00, 0x85, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
      {"status $86", 0x00, 0x86, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
      {"status $8C", 0x00, 0x8C, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
      {"status $94: low nibble 4", 0x00, 0x94, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
      {"status $A4: low nibble 4", 0x00, 0xA4, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
      {"status $C4: low nibble 4", 0x00, 0xC4, 0x03, 0x00, 0x00, 0x40, 0x30, 0x20, true, 0x04},
  };
  for (const Case& c : cases) {
    entry_state();
    g_cpu.PB = 0x05;
    ram(0x9E) = kSlot;
    ram(0x1C + kSlot) = c.state;
    ram(0x29 + kSlot) = c.status;  // D = 0: the same byte as $0029 + slot
    ram(0x0F40 + kSlot) = c.counter;
    ram(0x0F) = c.d0f;
    ram(0x04) = c.d04;
    ram(0x03B9) = c.line;
    ram(0x03AE) = c.column;
    ram(0x0F49) = 0x55;
    for (int k = 0; k < 0x20; k++) ram(0x0908 + c.y0 + k) = 0xEE;
    g_cpu.X = 0x77;
    g_cpu.Y = c.y0;
    returned(call(fn_05_E879_M1X1, 3), c.what);
    Ram model = at_call();
    block(model, c.y0);
    ram_is(model, c.what);
    EXPECT_EQ(g_cpu.flag_c, c.drawn ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x0F49), c.drawn ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x0F40 + kSlot), c.counter_after) << c.what;
    EXPECT_EQ(g_cpu.X, 0x77) << c.what;
    EXPECT_EQ(g_cpu.DB, 0x03) << c.what;
    EXPECT_EQ(g_cpu.Y, (uint8_t)(c.y0 + (c.drawn ? 24 : 0))) << c.what;
    if (!c.drawn) {
      EXPECT_EQ(bytes(0x0908 + c.y0, 16), std::vector<uint8_t>(16, 0xEE)) << c.what;
      continue;
    }
    // The description's model: frame offset, tile group, lines, flip.
    const int frame = c.counter_after & 0x0C;
    const bool nibble4 = (c.status & 0x0F) == 4;
    const uint8_t d04 = (uint8_t)(c.d04 | (nibble4 ? 0x80 : 0));
    const int group = frame + (c.state == 2 ? 0x10 : 0) + (nibble4 ? 0x20 : 0);
    uint8_t top = (uint8_t)(c.line + 8);
    if (top >= 0xF0) top = 0xF0;
    if (d04 & 0x80) top = (uint8_t)(top + 2);
    const uint8_t bottom = (uint8_t)(c.line + (d04 & 0x80 ? 0x12 : 0x10));
    const uint8_t lines[2] = {top, bottom};
    // The attributes go to $08F3 + 4k + Y with Y = Y0 + 24 in 8 bits: for
    // Y0 $E8 that is $08F3-$08FF (the description's edge list says $09F3;
    // its steps wrap Y, and they are followed).
    const uint16_t attrs = (uint16_t)(0x08F3 + (uint8_t)(c.y0 + 24));
    for (int k = 0; k < 4; k++) EXPECT_EQ(ram(attrs + 4 * k), (uint8_t)(attr_of(frame + k) | d04)) << c.what << " " << k;
    for (int row = 0; row < 2; row++) {
      const uint16_t at = (uint16_t)(0x0908 + c.y0 + 8 * row);
      const uint8_t a0 = c.y0 == 0xE8 ? 0xEE : (uint8_t)(attr_of(frame + 2 * row) | d04);
      const uint8_t a1 = c.y0 == 0xE8 ? 0xEE : (uint8_t)(attr_of(frame + 2 * row + 1) | d04);
      const std::vector<uint8_t> want = {c.column,           lines[row], tile_of(group + 2 * row),     a0,
                                         (uint8_t)(c.column + 8), lines[row], tile_of(group + 2 * row + 1), a1};
      EXPECT_EQ(bytes(at, 8), want) << c.what << " row " << row;
    }
    EXPECT_EQ(ram(0x04), d04) << c.what;
  }
}

// The row writer $E9BF on its own (JSR, data bank $05): two sprites at
// $0900 + Y and $0904 + Y, the second eight right (8-bit), tiles from
// $E9E8 + X and the next; the attribute bytes are not its business; Y + 8,
// X + 2 (wrapping), A the right-hand tile.
TEST_F(ObjectSprites, RowWriterOnItsOwn) {
  struct Case {
    uint8_t a, column, x, y;
    uint8_t right;
  } cases[] = {{0x40, 0x30, 0x06, 0x10, 0x38}, {0xF0, 0xF8, 0x3E, 0xF8, 0x00}, {0x00, 0x00, 0xFE, 0x00, 0x08}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      g_cpu.DB = 0x05;
      ram(0x03AE) = c.column;
      g_cpu.A = c.a;
      g_cpu.X = c.x;
      g_cpu.Y = c.y;
      const uint16_t at = (uint16_t)(0x0900 + c.y);
      ram(at + 3) = ram(at + 7) = 0x5A;
      returned(call(bank_05_E9BF_M1X1));
      Ram model = at_call();
      uint8_t x = c.x, y = c.y;
      row(model, c.a, x, y);
      ram_is(model, std::to_string(c.x));
      // $E9E8 + X reads the tile table or, past its 64 bytes, what follows it.
      const uint8_t t0 = c.x < 64 ? tile_of(c.x) : 0x00,
                    t1 = (uint8_t)(c.x + 1) < 64 ? tile_of(c.x + 1) : 0x00;
      EXPECT_EQ(bytes(at, 8), (std::vector<uint8_t>{c.column, c.a, t0, 0x5A, c.right, c.a, t1, 0x5A}))
          << (int)c.x;
      EXPECT_EQ(g_cpu.Y, (uint8_t)(c.y + 8));
      EXPECT_EQ(g_cpu.X, (uint8_t)(c.x + 2));
      EXPECT_EQ(g_cpu.A & 0xFF, t1);
    }
  });
}

TEST_F(ObjectSprites, SixEntryVerticalOffset) {
  constexpr uint8_t kSlot = 1, kO = 0x20;
  struct Case {
    const char* what;
    uint8_t state, v75f, counter, o;
    bool acts, tiles;
  } cases[] = {
      {"state $34", 0x34, 0x00, 0x05, kO, false, false},
      {"state $36", 0x36, 0x00, 0x05, kO, false, false},
      {"$075F 7", 0x35, 0x07, 0x05, kO, false, false},
      {"t $0F: the tiles", 0x35, 0x00, 0x0F, kO, true, true},
      {"t $10: no tiles", 0x35, 0x00, 0x10, kO, true, false},
      {"counter $FF: t $1F, wraps", 0x35, 0x00, 0xFF, kO, true, false},
      {"offset $E8", 0x35, 0x08, 0x02, 0xE8, true, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      entry_state();
      g_cpu.PB = 0x05;
      ram(0x9E) = kSlot;
      ram(0x1C + kSlot) = c.state;
      ram(0x075F) = c.v75f;
      ram(0x0F4A) = c.counter;
      ram(0x0B46 + kSlot) = c.o;
      for (int k = 0; k < 24; k++) ram(0x0900 + c.o + k) = (uint8_t)(0xF8 + k);
      ram(0x0A00) = 0x5A;
      const std::vector<uint8_t> before = bytes(0x0900 + c.o, 24);
      g_cpu.X = 0x66;
      g_cpu.Y = 0x44;
      returned(call(fn_05_E95A_M1X1, 3), c.what);
      Ram model = at_call();
      offsets(model);
      ram_is(model, c.what);
      EXPECT_EQ(g_cpu.X, 0x66) << c.what;
      EXPECT_EQ(g_cpu.DB, 0x03) << c.what;
      EXPECT_EQ(ram(0x0A00), 0x5A) << c.what;
      if (!c.acts) {
        EXPECT_EQ(bytes(0x0900 + c.o, 24), before) << c.what;
        EXPECT_EQ(ram(0x0F4A), c.counter) << c.what;
        EXPECT_EQ(g_cpu.Y, 0x44) << c.what;
        continue;
      }
      const int t = c.counter & 0x1F;
      std::vector<uint8_t> want = before;
      for (int k = 0; k < 6; k++) want[4 * k + 1] = (uint8_t)(before[4 * k + 1] + offset_of(t));
      if (c.tiles) {
        const uint8_t fixed[6] = {0xFF, 0xFF, 0xD7, 0xD7, 0xEE, 0xEE};
        for (int k = 0; k < 6; k++) want[4 * k + 2] = fixed[k];
      }
      EXPECT_EQ(bytes(0x0900 + c.o, 24), want) << c.what;
      EXPECT_EQ(ram(0x0F4A), (uint8_t)(c.counter + 1)) << c.what;
      EXPECT_EQ(g_cpu.Y, c.o) << c.what;
    }
  });
  // One entry: Y $FC comes back $00; the exit pulls X and the data bank.
  entry_state();
  g_cpu.PB = 0x05;
  ram(0xDD) = 0x04;
  ram(0x0901 + 0xFC) = 0xFE;
  g_cpu.Y = 0xFC;
  returned(call(bank_05_E9B1_M1X1), "$E9B1");
  ram_is({{0x09FD, 0x02}}, "$E9B1");
  EXPECT_EQ(ram(0x09FD), 0x02);
  EXPECT_EQ(g_cpu.Y, 0x00);
  EXPECT_EQ(g_cpu.flag_c, 1);
  entry_state();
  g_cpu.PB = 0x05;
  prog2_pushed_frame({0x7E, 0x31});
  note_ram();
  EXPECT_EQ(fn_05_E9AE_M1X1(&g_cpu), 0u);
  ram_is(at_call(), "$E9AE");
  EXPECT_EQ(g_cpu.X, 0x31);
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(g_cpu.S, 0x01F0);
}

TEST_F(ObjectSprites, SingleSprite) {
  constexpr uint8_t kSlot = 2, kY = 0x30;
  struct Case {
    const char* what;
    uint8_t hide, line, a1, e68;
    uint16_t pos, ref;
    uint8_t y, attr, tile, extra;
    uint16_t diff;
  } cases[] = {
      {"shown", 0x01, 0xE7, 0x80, 0x18, 0x0120, 0x0120, 0xE7, 0x29, 0x68, 0x02, 0x0000},
      {"line $E8", 0x01, 0xE8, 0x00, 0x04, 0x0120, 0x0121, 0xF0, 0xA9, 0x62, 0x03, 0xFFFF},
      {"$00BC + X 2", 0x02, 0x40, 0x00, 0x08, 0x0220, 0x0120, 0xF0, 0xA9, 0x64, 0x03, 0x0100},
      {"$0E68's bits 5-7 and 0-2", 0x01, 0xE7, 0x80, 0xE7, 0x0120, 0x0120, 0xE7, 0x29, 0x62, 0x02, 0x0000},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      entry_state();
      g_cpu.PB = 0x05;
      g_cpu.DB = 0x05;
      ram(0x0B46 + kSlot) = kY;
      ram(0x03AE) = 0x5C;
      ram(0x03B9) = c.line;
      ram(0x00BC + kSlot) = c.hide;
      ram(0x00A1 + kSlot) = c.a1;
      ram(0x0E68) = c.e68;
      ram(0x021A + kSlot) = (uint8_t)c.pos;
      ram(0x79 + kSlot) = (uint8_t)(c.pos >> 8);
      ram(0x42) = (uint8_t)c.ref;
      ram(0x43) = (uint8_t)(c.ref >> 8);
      g_cpu.X = kSlot;
      returned(call(bank_05_EA38_M1X1, 3), c.what);
      Ram model = at_call();
      single(model, kSlot);
      ram_is(model, c.what);
      EXPECT_EQ(bytes(0x0900 + kY, 4), (std::vector<uint8_t>{0x5C, c.y, c.tile, c.attr})) << c.what;
      EXPECT_EQ(ram(0x0D00 + kY), c.extra) << c.what;
      EXPECT_EQ(ram16(0x00E6), c.diff) << c.what;
      EXPECT_EQ(g_cpu.Y, kY) << c.what;
      EXPECT_EQ(g_cpu.X, kSlot) << c.what;
      EXPECT_EQ(g_cpu.DB, 0x05) << c.what;
    }
  });
}

TEST_F(ObjectSprites, ThreeSprites) {
  struct Case {
    const char* what;
    uint8_t slot, d09, v70f, v10f;
    uint16_t pos;
    uint8_t tile0;
    bool more;
    uint8_t x8fb, cf0, cf4, cf8;
  } cases[] = {
      {"dp $09 bits 0", 0x02, 0x00, 0x00, 0x00, 0x00E8, 0x71, false, 0, 0x02, 0x00, 0x03},
      {"bits 1", 0x02, 0x08, 0x00, 0x00, 0x00E8, 0x72, false, 0, 0x02, 0x00, 0x03},
      {"bits 2", 0x02, 0x10, 0x00, 0x00, 0x00E8, 0x73, false, 0, 0x02, 0x00, 0x03},
      {"bits 3 as 1", 0x02, 0x18, 0x00, 0x00, 0x00E8, 0x72, false, 0, 0x02, 0x00, 0x03},
      {"dp $09's other bits", 0x02, 0xE7, 0x00, 0x00, 0x00E8, 0x71, false, 0, 0x02, 0x00, 0x03},
      {"slot 4, no more", 0x04, 0x00, 0x00, 0x00, 0x00E8, 0x71, false, 0, 0x02, 0x00, 0x01},
      {"pair 1", 0x05, 0x00, 0x01, 0x01, 0x00E8, 0x71, true, 0x23, 0x02, 0x00, 0x03},
      {"pair 2", 0x05, 0x00, 0x01, 0x02, 0x00E8, 0x71, true, 0x22, 0x02, 0x00, 0x01},
      {"past the reference's 256", 0x02, 0x00, 0x01, 0x00, 0x01F8, 0x71, true, 0x23, 0x03, 0x01, 0x03},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      entry_state();
      g_cpu.PB = 0x05;
      g_cpu.DB = 0x03;
      ram(0x09) = c.d09;
      ram(0x070F) = c.v70f;
      ram(0x010F) = c.v10f;
      ram(0x010D) = 0x66;
      ram(0x42) = ram(0x43) = 0;  // the reference position
      ram(0x0238 + c.slot) = 0x44;
      ram(0x021A + c.slot) = (uint8_t)c.pos;
      ram(0x79 + c.slot) = (uint8_t)(c.pos >> 8);
      for (int k = 0; k < 12; k++) ram(0x08F0 + k) = 0xEE;
      g_cpu.X = c.slot;
      returned(call(bank_05_EAA0_M1X1, 3), c.what);
      Ram model = at_call();
      callee_model::three_sprites(model, c.slot, image_);
      ram_is(model, c.what);
      const uint16_t p = (uint16_t)(c.pos + 0x10);
      EXPECT_EQ(bytes(0x08F0, 4), (std::vector<uint8_t>{(uint8_t)p, 0x44, c.tile0, 0x2B})) << c.what;
      if (c.more) {
        const int x = 2 * c.v10f;
        const uint8_t pair[] = {0xA1, 0xA2, 0xB1, 0xB2, 0xC1, 0xC2, 0xD1, 0xD2, 0xE1, 0xE2};
        EXPECT_EQ(bytes(0x08F4, 8), (std::vector<uint8_t>{(uint8_t)(p + 4), 0x66, pair[x], 0x22,
                                                          (uint8_t)(p + 12), 0x66, pair[x + 1], c.x8fb}))
            << c.what;
      } else {
        EXPECT_EQ(bytes(0x08F4, 8), std::vector<uint8_t>(8, 0xEE)) << c.what;
      }
      EXPECT_EQ(ram(0x0CF0), c.cf0) << c.what;
      EXPECT_EQ(ram(0x0CF4), c.cf4) << c.what;
      EXPECT_EQ(ram(0x0CF8), c.cf8) << c.what;
      EXPECT_EQ(g_cpu.Y, 0xF0) << c.what;
      EXPECT_EQ(g_cpu.DB, 0x03) << c.what;
      EXPECT_EQ(g_cpu.X, c.more ? 2 * c.v10f : c.slot) << c.what;
    }
  });
}

// $E95A stopped at its exit $E9AE (X and the data bank pushed) finishes
// there as the whole run, acting or not.
TEST_F(ObjectSprites, OffsetResumesAtItsExitEntry) {
  for (uint8_t state : {0x35, 0x34}) {
    SetUp();
    ram(0x9E) = 1;
    ram(0x1C + 1) = state;
    ram(0x0F4A) = 0x0E;
    ram(0x0B46 + 1) = 0x30;
    g_cpu.DB = 0x03;
    g_cpu.PB = 0x05;
    frame(3);
    EXPECT_GT(prog2_resume_check(fn_05_E95A_M1X1, fn_05_E9AE_M1X1, 0x05E9AE, 2), 0) << (int)state;
  }
}

}  // namespace
