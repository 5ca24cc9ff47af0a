// Program 2 on the machine: the object placement $03:F922 with its marker
// $FB36, the fixed sprite set $FA6E, and the two-table look-up $F98F with
// its horizontal scroll reset (the PPU's registers on the real machine).
#include "part0f_fixture.h"

namespace {

class ObjectSets : public Part0f {
 protected:
  // The routines' steps over a model of work RAM (D = 0, binary mode), the
  // tables read from the image.
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  static void marker(Ram& m, uint8_t x) {  // $FB36
    m[0x0881] = (uint8_t)(m[0x0238 + x] - 0x0A);
    m[0x0880] = (uint8_t)(m[0x03AE] + 3);
    m[0x0883] = 0x2A;
    m[0x0882] = 0x44;
    m[0x0C80] = 2;
  }
  void placement(Ram& m, uint8_t x, uint8_t y) const {  // $F922
    m[0x0E85] = 0;
    const uint8_t k = rom((m[0x07FC] ? 0x05EC41 : 0x05EB9C) + y);
    m[0xE2] = (uint8_t)(m[0xE2] + 0x18);
    if (k == 0xFF) return;
    m[0x00BC + x] = 0;
    m[0x1C + x] = k;
    m[0x0238 + x] = k == 0x0E || k == 0x0F || k == 0x10 || k == 0x14 || k == 0x08 ? 0x88 : 0x98;
    m[0x03AE] = m[0xE2];
    m[0x0257 + x] = 0x20;
    if (rom(0x05EB9C + y) == 5) {
      m[0x0E85] = 5;
      marker(m, x);
    }
    m[0x47 + x] = 2;
  }
  static void fixed_set(Ram& m, uint8_t x) {  // $FA6E
    const uint8_t v = m[0x03B9] = (uint8_t)(m[0x0238 + x] - 8);
    const uint8_t h = m[0x03AE] = (uint8_t)(m[0x03AE] - 0x10);
    const uint8_t e[6][3] = {{h, v, 0xEE},
                             {(uint8_t)(h + 16), v, 0xC0},
                             {h, (uint8_t)(v + 16), 0xE2},
                             {(uint8_t)(h + 16), (uint8_t)(v + 16), 0xE0},
                             {(uint8_t)(h + 8), (uint8_t)(v - 8), 0xC5},
                             {(uint8_t)(h + 16), (uint8_t)(v - 8), 0xC4}};
    for (int k = 0; k < 6; k++) {
      for (int b = 0; b < 3; b++) m[0x0990 + 4 * k + b] = e[k][b];
      m[0x0993 + 4 * k] = 0x61;
    }
    m[0x0CA0] = m[0x0CA4] = 0;
    m[0x0D90] = m[0x0D94] = m[0x0D98] = m[0x0D9C] = 2;
    const uint8_t tail[8] = {0x70, 0x98, 0x86, 0x21, 0x78, 0x98, 0x87, 0x21};
    for (int b = 0; b < 8; b++) m[0x09F0 + b] = tail[b];
    m[0x0DF0] = m[0x0DF4] = 2;
  }
  // Table A ($05:EB9C) and table B ($05:EC41), by place index.
  void SetUp() override {
    boot_with([](Prog2Image& img) {
      img.put(0x05EB9C, {0xFF, 0x10, 0x11, 0x05, 0x0E, 0x05, 0x08, 0x14});
      img.put(0x05EC41, {0x22, 0x33, 0xFF, 0x07, 0x05, 0x0F, 0xFF, 0x14});
      // The look-up's tables: the first $A0 + I; the second at I = 4 and
      // 13 (and $FF elsewhere).
      std::vector<uint8_t> first, second(0x2D, 0xFF);
      for (int i = 0; i < 0x2D; i++) first.push_back((uint8_t)(0xA0 + i));
      second[4] = 0x34;
      second[13] = 0x33;
      img.put(0x05ECE6, first);
      img.put(0x05ED13, second);
    });
  }
};

TEST_F(ObjectSets, PlacementByKind) {
  struct Case {
    const char* name;
    uint8_t choice, place, row;
    int kind;        // -1: an empty place
    uint8_t vpos;
    bool marker;
    uint8_t row_after;
  } cases[] = {
      {"empty place: only $0E85 and the row", 0, 0, 0x20, -1, 0, false, 0x38},
      {"kind $10: $88", 0, 1, 0x20, 0x10, 0x88, false, 0x38},
      {"kind $11: $98", 0, 2, 0x20, 0x11, 0x98, false, 0x38},
      {"kind $0E: $88", 0, 4, 0x20, 0x0E, 0x88, false, 0x38},
      {"kind $08: $88", 0, 6, 0x20, 0x08, 0x88, false, 0x38},
      {"kind $14: $88", 0, 7, 0x20, 0x14, 0x88, false, 0x38},
      {"kind 5 in A: the marker", 0, 3, 0x20, 0x05, 0x98, true, 0x38},
      {"table B's kind, A's 5 draws the marker", 1, 3, 0x20, 0x07, 0x98, true, 0x38},
      {"table B's 5, A's $0E: no marker", 1, 4, 0x20, 0x05, 0x98, false, 0x38},
      {"table B's $0F: $88, A's 5 the marker", 1, 5, 0x20, 0x0F, 0x88, true, 0x38},
      {"table B empty", 1, 2, 0x20, -1, 0, false, 0x38},
      {"row $F0 wraps to $08", 0, 1, 0xF0, 0x10, 0x88, false, 0x08},
  };
  const uint8_t slot = 3;
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x07FC) = c.choice;
      ram(0x00E2) = c.row;
      ram(0x0E85) = 0x77;
      ram(0x00BC + slot) = 0x66;
      ram(0x001C + slot) = 0x66;
      ram(0x0238 + slot) = 0x50;
      ram(0x0257 + slot) = 0x66;
      ram(0x0047 + slot) = 0x66;
      ram(0x03AE) = 0x66;
      g_cpu.X = slot;
      g_cpu.Y = c.place;
      returned(call(fn_03_F922_M1X1), c.name);
      Ram want = at_call();
      placement(want, slot, c.place);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x00E2), c.row_after) << c.name;
      EXPECT_EQ(x8(), slot) << c.name;
      EXPECT_EQ(y8(), c.place) << c.name;
      if (c.kind < 0) {
        EXPECT_EQ(ram(0x0E85), 0) << c.name;
        continue;
      }
      EXPECT_EQ(ram(0x00BC + slot), 0) << c.name;
      EXPECT_EQ(ram(0x001C + slot), c.kind) << c.name;
      EXPECT_EQ(ram(0x0238 + slot), c.vpos) << c.name;
      EXPECT_EQ(ram(0x03AE), c.row_after) << c.name;
      EXPECT_EQ(ram(0x0257 + slot), 0x20) << c.name;
      EXPECT_EQ(ram(0x0047 + slot), 2) << c.name;
      EXPECT_EQ(ram(0x0E85), c.marker ? 5 : 0) << c.name;
      if (c.marker) {
        EXPECT_EQ(ram(0x0881), (uint8_t)(c.vpos - 0x0A)) << c.name;
        EXPECT_EQ(ram(0x0880), (uint8_t)(c.row_after + 3)) << c.name;
      }
      if (!c.marker) {
        EXPECT_EQ(ram(0x0882), at_call()[0x0882]) << c.name << ": no marker";
      }
    }
  });
}

TEST_F(ObjectSets, Marker) {
  ram(0x0238 + 2) = 0x05;
  ram(0x03AE) = 0xFE;
  g_cpu.X = 2;
  returned(call(bank_03_FB36_M1X1));
  Ram want = at_call();
  marker(want, 2);
  ram_is(want);
  EXPECT_EQ(ram(0x0881), 0xFB);
  EXPECT_EQ(ram(0x0880), 0x01);
  EXPECT_EQ(ram(0x0882), 0x44);
  EXPECT_EQ(ram(0x0883), 0x2A);
  EXPECT_EQ(ram(0x0C80), 2);
  EXPECT_EQ(a8(), 2);
}

TEST_F(ObjectSets, FixedSet) {
  struct Case {
    uint8_t h0, vpos;
  } cases[] = {{0x08, 0x40}, {0x80, 0x04}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0238 + 4) = c.vpos;
    ram(0x03AE) = c.h0;
    for (uint16_t a : {0x0DA0, 0x0DA4}) ram(a) = 0x33;
    ram(0x0CA0) = ram(0x0CA4) = 0x33;
    g_cpu.X = 4;
    g_cpu.Y = 0x21;
    returned(call(bank_03_FA6E_M1X1));
    Ram model = at_call();
    fixed_set(model, 4);
    ram_is(model, std::to_string(c.h0));
    const uint8_t h = (uint8_t)(c.h0 - 0x10), v = (uint8_t)(c.vpos - 8);
    EXPECT_EQ(ram(0x03AE), h);
    EXPECT_EQ(ram(0x03B9), v);
    const struct {
      int n;
      uint8_t x, y, tile;
    } want[] = {{100, h, v, 0xEE},
                {101, (uint8_t)(h + 16), v, 0xC0},
                {102, h, (uint8_t)(v + 16), 0xE2},
                {103, (uint8_t)(h + 16), (uint8_t)(v + 16), 0xE0},
                {104, (uint8_t)(h + 8), (uint8_t)(v - 8), 0xC5},
                {105, (uint8_t)(h + 16), (uint8_t)(v - 8), 0xC4},
                {124, 0x70, 0x98, 0x86},
                {125, 0x78, 0x98, 0x87}};
    for (const auto& w : want) {
      const uint16_t a = (uint16_t)(0x0800 + 4 * w.n);
      EXPECT_EQ(ram(a), w.x) << "entry " << w.n;
      EXPECT_EQ(ram(a + 1), w.y) << "entry " << w.n;
      EXPECT_EQ(ram(a + 2), w.tile) << "entry " << w.n;
      EXPECT_EQ(ram(a + 3), w.n >= 124 ? 0x21 : 0x61) << "entry " << w.n;
    }
    for (uint16_t a : {0x0D90, 0x0D94, 0x0D98, 0x0D9C, 0x0DF0, 0x0DF4}) EXPECT_EQ(ram(a), 2) << std::hex << a;
    EXPECT_EQ(ram(0x0CA0), 0);
    EXPECT_EQ(ram(0x0CA4), 0);
    EXPECT_EQ(ram(0x0DA0), 0x33) << "entry 104's byte is not touched";
    EXPECT_EQ(x8(), 4);
    EXPECT_EQ(y8(), 0x21);
    EXPECT_EQ(a8(), 2);
  }
  // Twice moves the set 32 to the left.
  SetUp();
  ram(0x03AE) = 0x60;
  g_cpu.X = 4;
  Ram model = ram_now();
  returned(call(bank_03_FA6E_M1X1));
  returned(call(bank_03_FA6E_M1X1));
  fixed_set(model, 4);
  fixed_set(model, 4);
  ram_is(model, "twice");
  EXPECT_EQ(ram(0x03AE), 0x40);
  EXPECT_EQ(ram(0x0990), 0x40);
}

// X = $C8 and more carry $0238 + X into the next page: one more cycle for
// the read of each routine that reads it.
TEST_F(ObjectSets, SlotReadAcrossAPage) {
  for (TrovikEntryFn fn : {bank_03_FB36_M1X1, bank_03_FA6E_M1X1}) {
    uint64_t took[2];
    for (int k = 0; k < 2; k++) {
      SetUp();
      g_cpu.X = k ? 0xC8 : 0xC7;
      returned(call(fn));
      took[k] = cycles();
    }
    EXPECT_EQ(took[1], took[0] + 1);
  }
}

TEST_F(ObjectSets, LookUpAndScrollReset) {
  struct Case {
    const char* name;
    uint8_t first, second, dp9b;
    uint8_t index, byte1, byte2, y, dp9b_after;
  } cases[] = {
      {"index 13", 2, 3, 0x10, 13, 0xAD, 0x33, 0xFF, 0x11},
      {"5 x $34 wraps to index 4", 0x34, 0, 0xFF, 4, 0xA4, 0x34, 0x04, 0x00},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x075F) = c.first;
      ram(0x0760) = c.second;
      ram(0x009B) = c.dp9b;
      ram(0x071C) = 0x5C;
      ram(0x071A) = 0x1A;
      for (uint16_t a : {0x073F, 0x0EFD, 0x0EFE, 0x0EEE, 0x0EEF}) ram(a) = 0x77;
      for (uint16_t r = 0x210D; r <= 0x2112; r++) {
        cpu_write8(&g_cpu, 0, r, 0x5A);
        cpu_write8(&g_cpu, 0, r, 0x03);
      }
      const uint16_t vofs0 = g_ppu->regs.vofs[0], hofs3 = g_ppu->regs.hofs[3];
      IoWriteLog::start();
      returned(call(fn_03_F98F_M1X1), c.name);
      IoWriteLog::stop();
      EXPECT_EQ(x8(), c.index) << c.name;
      EXPECT_EQ(ram(0x0E22), c.byte1) << c.name;
      EXPECT_EQ(ram(0x0E21), c.byte2) << c.name;
      EXPECT_EQ(y8(), c.y) << c.name;
      EXPECT_EQ(a8(), 0x1A) << c.name << ": the old $071A";
      EXPECT_EQ(ram(0x009C), 0x5C) << c.name;
      EXPECT_EQ(ram(0x009D), 0x1A) << c.name;
      EXPECT_EQ(ram(0x009B), c.dp9b_after) << c.name;
      for (uint16_t a : {0x071A, 0x073F, 0x0EFD, 0x0EFE, 0x0EEE, 0x0EEF})
        EXPECT_EQ(ram(a), 0) << c.name << std::hex << a;
      const Writes want = {{0x210D, 0}, {0x210D, 0}, {0x210F, 0}, {0x210F, 0}, {0x2111, 0}, {0x2111, 0}};
      EXPECT_EQ(IoWriteLog::writes(), want) << c.name;
      for (int bg = 0; bg < 3; bg++) EXPECT_EQ(g_ppu->regs.hofs[bg], 0) << c.name << " BG" << bg + 1;
      EXPECT_EQ(g_ppu->regs.vofs[0], vofs0) << c.name;
      EXPECT_EQ(g_ppu->regs.hofs[3], hofs3) << c.name;
      ram_is({{0x0E22, c.byte1},
              {0x0E21, c.byte2},
              {0x009C, 0x5C},
              {0x009D, 0x1A},
              {0x009B, c.dp9b_after},
              {0x071A, 0},
              {0x073F, 0},
              {0x0EFD, 0},
              {0x0EFE, 0},
              {0x0EEE, 0},
              {0x0EEF, 0}},
             c.name);
    }
  });
}

}  // namespace
