// Program 4's selector test for $90 at $0D:EFF3 and the six-sprite chain it
// runs whole ($0D:F0B3-$0D:F2E6): the callees of bank $0F and of the
// $F800 range are logging stand-ins, those of the $F000 range ($F009,
// $F2E7, $F303, $F26B) the window's own routines. Each run is compared,
// work RAM whole, with a model of the routine's steps, its callees of other
// routines entered directly.
#include <algorithm>
#include <tuple>
#include <utility>

#include "bank0d_fixture.h"

uint32_t fn_0D_EFF3_M1X1(CpuState* cpu);
uint32_t fn_0D_F0CD_M1X1(CpuState* cpu);
uint32_t fn_0D_F009_M1X1(CpuState* cpu);
uint32_t fn_0D_F26B_M1X1(CpuState* cpu);
uint32_t fn_0D_F2E7_M1X1(CpuState* cpu);
uint32_t bank_0D_F303_M1X1(CpuState* cpu);
uint32_t bank_0D_EB93_M1X1(CpuState* cpu);
uint32_t fn_0D_FF51_M1X1(CpuState* cpu);
uint32_t fn_0F_FA4D_M1X1(CpuState* cpu);

namespace {

// The model of $0D:EFF3 and the chain it runs.
class ChainModel : public Bank0d {
 protected:
  static uint8_t x() { return (uint8_t)g_cpu.X; }
  static uint8_t y() { return (uint8_t)g_cpu.Y; }
  static uint8_t& at(uint16_t base) { return ram(base + y()); }
  void selector() {
    if (x() != 0x90) return enter(fn_0D_F009_M1X1);
    if (!(dp(0xED) & 0x20) && ram(0x079B) < 0x10) g_cpu.X = 0x96;
    if (ram(0x00EF) == 0x04 || ((dp(0xED) & 0x20) && dp(0xEF) >= 0x04)) {
      dp(0xF0) = 1;
      dp(0xEC) = 0;
    }
    banks(ram(kF96cCarry) & 1);
  }
  // $F0CD on, with the carry the $0F:F96C stand-in hands back.
  void banks(bool carry) {
    g_cpu.Y = dp(0xEB);
    note(kTagF96C, x());
    if (!carry) {
      for (int k = 0; k < 3; k++) enter(fn_0D_F2E7_M1X1);
      note(kTagFA4D, x());
      enter_watched(fn_0F_FA4D_M1X1, 0x0F);
    }
    g_cpu.X = dp(0x9E);
    g_cpu.Y = ram(0x0B46 + x());
    if (dp(0x1C + x()) == 0x0C) {
      uint8_t a = ++ram(0x0E1B + x());
      if (a >= 0x12) a = ram(0x0E1B + x()) = 0;
      const uint8_t frame = rom(0x0DEE1C + a);
      for (int k = 0; k < 6; k++) at(0x0902 + 4 * k) = rom(0x0DEE2E + frame + k);
    }
    if (dp(0xEF) == 0x08) return hiding();
    if (dp(0xF0)) {
      g_cpu.A = at(0x0903) | 0x80;
      g_cpu.Y = (uint8_t)(y() + 2);
      enter(bank_0D_EB93_M1X1);
      g_cpu.Y = (uint8_t)(y() - 2);
      const uint8_t m = dp(0xEF);
      const uint8_t sx = m == 0x05 || m == 0x04 || m == 0x11 || m >= 0x15 ? y() : adc_clear(y(), 0x08);
      const uint8_t t0 = ram(0x0902 + sx), t1 = ram(0x0906 + sx);
      ram(0x0902 + sx) = at(0x0912);
      ram(0x0906 + sx) = at(0x0916);
      at(0x0916) = t1;
      at(0x0912) = t0;
    }
    if (ram(0x036A) || dp(0xEF) == 0x05) return hiding();
    attributes();
    hiding();
  }
  static void attributes() {
    const uint8_t m = dp(0xEF), ec = dp(0xEC);
    const bool rule = m == 0x07 || m == 0x0D || m == 0x04 || m == 0x0C ? true : m == 0x12 ? ec == 5 : ec >= 2;
    if (rule && !ram(0x036A) && !ram(0x0F49)) {
      uint8_t a = at(0x0903) & 0xBE;
      at(0x0903) = at(0x090B) = at(0x0913) = a;
      a |= 0x40;
      if (ec == 5) a |= 0x80;
      at(0x0907) = at(0x090F) = at(0x0917) = a;
      if (ec == 4) {
        a = at(0x090B) | 0x80;
        at(0x090B) = at(0x0913) = a;
        at(0x090F) = at(0x0917) = a | 0x40;
      }
    }
    if (m == 0x11) {
      if (!dp(0xF0)) {
        at(0x0913) &= 0xBF;
        const uint8_t a = at(0x0917) | 0x40;
        at(0x0917) = a;
        if (ram(0x079B) < 0x10) {
          at(0x090F) = a;
          at(0x090B) = a & 0xBF;
        }
        return;
      }
      at(0x0903) &= 0xBF;
      at(0x0907) |= 0x40;
    }
    if (m >= 0x18) {
      uint8_t a = ram(0x0F30) & 1 ? 0xAA : 0xAC;
      at(0x090B) = at(0x0913) = a;
      a |= 0x40;
      at(0x090F) = at(0x0917) = a;
      a &= 0x3F;
      at(0x0903) = a;
      at(0x0907) = a | 0x40;
    }
  }
  // $F247 on.
  static void hiding() {
    g_cpu.X = dp(0x9E);
    g_cpu.A = dp(0xEF);
    if (dp(0xEF) != 0x0D) return enter(fn_0D_F26B_M1X1);
    if (dp(0x29 + x()) & 0x20) {
      for (uint16_t c : {0x0901, 0x0905, 0x0909, 0x090D, 0x0911, 0x0915}) at(c) = 0xF0;
    } else {
      at(0x0913) = (uint8_t)((at(0x0913) & 0xF0) | 0x08);
      at(0x0917) = (uint8_t)((at(0x0917) & 0xF0) | 0x08);
    }
    g_cpu.X = dp(0x9E);
    note(kTagFEC2, x());
    dp(0x04) = 0;
    note(kTagFEFB, x());
    note(kTagFF51, x());
    enter_watched(fn_0D_FF51_M1X1);
    dp(0x04) = 0;
    note(kTagFEFB, x());
    g_cpu.Y = (uint8_t)(y() - 4);
    const uint8_t rows = ram(0x03D1) >> 5;
    for (int k = 0; k < 3; k++)
      if (rows & (1 << k)) {
        g_cpu.A = (uint8_t)(0x10 - 8 * k);
        enter(bank_0D_F303_M1X1);
      }
    // The top row's bit clear returns at once ($F2D0's branch to $F2E6).
    if (!(rows & 4)) return;
    if (dp(0x1C + x()) != 0x0C && dp(0xBC + x()) == 0x02) ram(kCntCCEA)++;
  }
};

class Bank0dChain : public ChainModel {
 protected:
  void SetUp() override { boot([](Bank0dImage& img) { img.keep_listing("bank0d_part0e_v2"); }); }
  static constexpr uint8_t kSlot = 2, kOffset = 0x20;
  // Slot 2 of kind $07 whose entries start at $0920, each byte its own;
  // mode dp $EF, the chain's other inputs zero. $0F:F96C draws the
  // objects of modes 4 and up itself.
  static void setup(uint8_t mode) {
    reset();
    ram(kF96cCarry) = mode >= 0x04;
    for (int d : {0x09, 0xEC, 0xED, 0xF0, 0x29 + kSlot, 0xBC + kSlot}) dp((uint8_t)d) = 0;
    for (uint16_t a : {0x036A, 0x0363, 0x0747, 0x075F, 0x079B, 0x0E85, 0x0F30, 0x0F49, 0x03D1}) ram(a) = 0;
    for (int k = 0; k < 12; k++) ram(0x07A2 + k) = 0;
    g_cpu.X = 0x90;
    dp(0x9E) = kSlot;
    ram(0x0B46 + kSlot) = kOffset;
    dp(0x1C + kSlot) = 0x07;
    dp(0xEF) = mode;
    for (int k = 0; k < 24; k++) ram(0x0900 + kOffset + k) = (uint8_t)(0x11 * (k % 15) + k / 15);
  }
  // Byte b (0-3) of entry k.
  static uint8_t& entry(int k, int b) { return ram(0x0900 + kOffset + 4 * k + b); }
  static std::vector<uint8_t> entries() {
    return std::vector<uint8_t>(g_ram + 0x0900 + kOffset, g_ram + 0x0900 + kOffset + 24);
  }
  static std::vector<uint8_t> tags() {
    std::vector<uint8_t> t;
    for (auto [tag, x] : calls()) t.push_back(tag);
    return t;
  }
};

TEST_F(Bank0dChain, SelectorAndTheBank0FCalls) {
  struct Case {
    const char* what;
    uint8_t x, y, ded, v79b, mode;
    std::vector<std::pair<uint8_t, uint8_t>> head;  // the first calls
  } cases[] = {
      {"$079B $0F: $96", 0x90, 0, 0x00, 0x0F, 0x18, {{kTagF96C, 0x96}}},
      {"$079B $10: $90", 0x90, 0, 0x00, 0x10, 0x18, {{kTagF96C, 0x90}}},
      {"dp $ED bit 5: $90", 0x90, 0, 0x20, 0x0F, 0x18, {{kTagF96C, 0x90}}},
      {"dp $ED all but bit 5: $96", 0x90, 0, 0xDF, 0x0F, 0x18, {{kTagF96C, 0x96}}},
      // A mode below 4, not drawn by $0F:F96C: the three rows of $F2E7 (X
      // two on each) and $FA4D.
      {"carry clear", 0x90, 0, 0x20, 0x10, 0x03, {{kTagF96C, 0x90}, {kTagFA4D, 0x96}}},
      // Any other selector goes to $F009, whose heads pick X = $5A for mode
      // 3 and Y = 2, the ladder $F072 then the next picture ($5A + 6).
      {"not $90", 0x91, 2, 0x00, 0x0F, 0x03, {{kTagF96C, 0x60}}},
  };
  for (const Case& c : cases) {
    setup(c.mode);
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    dp(0xED) = c.ded;
    ram(0x079B) = c.v79b;
    dp(0xEB) = 0x44;
    const Ram want = built([this] { selector(); });
    returned(call(fn_0D_EFF3_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(first_calls(c.head.size()), c.head) << c.what;
  }
  // Mode 4 (read through $00EF) or a mode of 4 or more with dp $ED bit 5:
  // dp $F0 = 1, dp $EC = 0; otherwise both kept.
  for (auto [mode, ded, sets] : {std::tuple{0x04, 0x00, true}, {0x05, 0x20, true}, {0x05, 0x00, false},
                                 {0x03, 0x20, false}}) {
    setup((uint8_t)mode);
    dp(0xED) = (uint8_t)ded;
    dp(0xF0) = 0x00;
    dp(0xEC) = 0x03;
    const Ram want = built([this] { selector(); });
    returned(call(fn_0D_EFF3_M1X1), "flip state");
    ram_is(want, "flip state");
    EXPECT_EQ(dp(0xF0), sets ? 1 : 0) << mode << " " << ded;
    EXPECT_EQ(dp(0xEC), sets ? 0 : 3) << mode << " " << ded;
  }
}

TEST_F(Bank0dChain, TileAnimation) {
  struct Case {
    uint8_t kind, counter, counter_after;
  } cases[] = {{0x0C, 0x11, 0x00}, {0x0C, 0x05, 0x06}, {0x0C, 0x00, 0x01}, {0x0B, 0x11, 0x11}};
  for (const Case& c : cases) {
    setup(0x18);
    dp(0x1C + kSlot) = c.kind;
    ram(0x0E1B + kSlot) = c.counter;
    const std::vector<uint8_t> before = entries();
    const Ram want = built([this] { selector(); });
    returned(call(fn_0D_EFF3_M1X1), "animation");
    ram_is(want, "animation");
    EXPECT_EQ(ram(0x0E1B + kSlot), c.counter_after) << (int)c.counter;
    for (int k = 0; k < 6; k++) {
      const uint8_t want = c.kind == 0x0C ? rom(0x0DEE2E + rom(0x0DEE1C + c.counter_after) + k) : before[4 * k + 2];
      EXPECT_EQ(entry(k, 2), want) << (int)c.counter << " entry " << k;
    }
  }
  // A deadline at $F0FD stops after the counter is stored, before a tile.
  setup(0x18);
  dp(0x1C + kSlot) = 0x0C;
  ram(0x0E1B + kSlot) = 0x11;
  const std::map<uint32_t, Stop> s = stops(fn_0D_EFF3_M1X1);
  ASSERT_TRUE(s.count(0x0DF0FD));
  EXPECT_EQ(s.at(0x0DF0FD).ram[0x0E1B + kSlot], 0x00);
  EXPECT_EQ(s.at(0x0DF0FD).ram[0x0902 + kOffset], entry(0, 2));
}

TEST_F(Bank0dChain, FlipAndSwap) {
  // Mode 5 with dp $F0 set: every attribute byte is entry 0's with bit 7,
  // and the tiles of entries 0, 1 change places with those of 4, 5. Mode 7:
  // entries 2, 3 with 4, 5. Mode 8 skips it all.
  for (uint8_t mode : {0x05, 0x07, 0x08}) {
    setup(mode);
    dp(0xF0) = 1;
    const std::vector<uint8_t> b = entries();
    const Ram model = built([this] { selector(); });
    returned(call(fn_0D_EFF3_M1X1), "flip");
    ram_is(model, "flip");
    std::vector<uint8_t> want = b;
    if (mode != 0x08) {
      for (int k = 0; k < 6; k++) want[4 * k + 3] = (uint8_t)(b[3] | 0x80);
      const int p = mode == 0x05 ? 0 : 2;
      std::swap(want[4 * p + 2], want[4 * 4 + 2]);
      std::swap(want[4 * (p + 1) + 2], want[4 * 5 + 2]);
    }
    if (mode == 0x07) {
      // Mode 7 then meets the attribute rule of entries 0-5.
      const uint8_t a = (uint8_t)((b[3] | 0x80) & 0xBE);
      for (int k = 0; k < 6; k++) want[4 * k + 3] = k & 1 ? (uint8_t)(a | 0x40) : a;
    }
    EXPECT_EQ(entries(), want) << (int)mode;
    // On through $F26B (not mode 4) to the position bits of $F29F.
    EXPECT_EQ(tags().back(), kTagFEFB) << (int)mode;
  }
  // Entry offset $F8: Y + 8 wraps to 0, so entries 2, 3 are $0900/$0904.
  setup(0x07);
  ram(0x0B46 + kSlot) = 0xF8;
  dp(0xF0) = 1;
  ram(0x0902) = 0xA1;
  ram(0x0906) = 0xA2;
  ram(0x0A0A) = 0xB1;
  ram(0x0A0E) = 0xB2;
  const Ram model = built([this] { selector(); });
  returned(call(fn_0D_EFF3_M1X1), "wrap");
  ram_is(model, "wrap");
  EXPECT_EQ(ram(0x0902), 0xB1);
  EXPECT_EQ(ram(0x0906), 0xB2);
  EXPECT_EQ(ram(0x0A0A), 0xA1);
  EXPECT_EQ(ram(0x0A0E), 0xA2);
}

TEST_F(Bank0dChain, AttributeRules) {
  struct Case {
    const char* what;
    uint8_t mode, dec, v36a, vf49, vf30, df0, v79b;
    uint8_t attr[6];  // written from entry 0's attribute a = $0F below; 0: kept
    bool inverted = false;  // the entries' attributes the complement of those below: a = $F0
  } cases[] = {
      // a & $BE on 0, 2, 4; | $40 (| $80 with dp $EC 5) on 1, 3, 5.
      {"mode $0C, dp $EC 5", 0x0C, 5, 0, 0, 0, 0, 0, {0x0E, 0xCE, 0x0E, 0xCE, 0x0E, 0xCE}},
      {"mode $12, dp $EC 5", 0x12, 5, 0, 0, 0, 0, 0, {0x0E, 0xCE, 0x0E, 0xCE, 0x0E, 0xCE}},
      {"mode $12, dp $EC 4", 0x12, 4, 0, 0, 0, 0, 0, {}},
      {"other mode, dp $EC 2", 0x09, 2, 0, 0, 0, 0, 0, {0x0E, 0x4E, 0x0E, 0x4E, 0x0E, 0x4E}},
      {"other mode, dp $EC 1", 0x09, 1, 0, 0, 0, 0, 0, {}},
      // dp $EC 4: entries 2-5 then take bit 7 of entry 2's new byte.
      {"mode 7, dp $EC 4", 0x07, 4, 0, 0, 0, 0, 0, {0x0E, 0x4E, 0x8E, 0xCE, 0x8E, 0xCE}},
      {"$0F49 set", 0x07, 4, 0, 1, 0, 0, 0, {}},
      {"$036A set", 0x07, 4, 1, 0, 0, 0, 0, {}},
      // Mode $18: $AA or $AC by $0F30 bit 0.
      {"mode $18, $0F30 odd", 0x18, 0, 0, 0, 1, 0, 0, {0x2A, 0x6A, 0xAA, 0xEA, 0xAA, 0xEA}},
      {"mode $18, $0F30 even", 0x18, 0, 0, 0, 2, 0, 0, {0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC}},
      // The same rules over the complement: $F0 & $BE is $B0, with bit 6
      // $F0, and bit 7 already set for dp $EC 4 and 5.
      {"mode $0C, dp $EC 5, a = $F0", 0x0C, 5, 0, 0, 0, 0, 0, {0xB0, 0xF0, 0xB0, 0xF0, 0xB0, 0xF0}, true},
      {"mode 7, dp $EC 4, a = $F0", 0x07, 4, 0, 0, 0, 0, 0, {0xB0, 0xF0, 0xB0, 0xF0, 0xB0, 0xF0}, true},
      {"other mode, dp $EC 2, a = $F0", 0x09, 2, 0, 0, 0, 0, 0, {0xB0, 0xF0, 0xB0, 0xF0, 0xB0, 0xF0}, true},
  };
  for (const Case& c : cases) {
    setup(c.mode);
    dp(0xEC) = c.dec;
    ram(0x036A) = c.v36a;
    ram(0x0F49) = c.vf49;
    ram(0x0F30) = c.vf30;
    dp(0xF0) = c.df0;
    ram(0x079B) = c.v79b;
    for (int k = 0; k < 6; k++) entry(k, 3) = (uint8_t)((0x0F + k * 0x10) ^ (c.inverted ? 0xFF : 0x00));
    const std::vector<uint8_t> b = entries();
    const Ram want = built([this] { selector(); });
    returned(call(fn_0D_EFF3_M1X1), c.what);
    ram_is(want, c.what);
    for (int k = 0; k < 6; k++)
      EXPECT_EQ(entry(k, 3), c.attr[0] ? c.attr[k] : b[4 * k + 3]) << c.what << " entry " << k;
  }
  // Mode $11 with dp $F0 0: entry 4 loses bit 6, entry 5 gains it; with
  // $079B below $10 entries 2 and 3 follow entry 5's. With dp $F0 set:
  // entries 0 and 1 instead. The attributes and then their complements.
  for (const uint8_t flip : {0x00, 0xFF})
  for (auto [df0, v79b] : {std::pair{0, 0x0F}, {0, 0x10}, {1, 0x0F}}) {
    setup(0x11);
    dp(0xF0) = (uint8_t)df0;
    ram(0x079B) = (uint8_t)v79b;
    for (int k = 0; k < 6; k++) entry(k, 3) = (0x80 | (uint8_t)(k * 0x11 & 0x3F)) ^ flip;
    const std::vector<uint8_t> b = entries();
    const Ram model = built([this] { selector(); });
    returned(call(fn_0D_EFF3_M1X1), "mode $11");
    ram_is(model, "mode $11");
    std::vector<uint8_t> want = b;
    if (df0) {
      // Flipped and swapped first (dp $F0 set, mode $11: X = Y).
      for (int k = 0; k < 6; k++) want[4 * k + 3] = (uint8_t)(b[3] | 0x80);
      std::swap(want[2], want[18]);
      std::swap(want[6], want[22]);
      want[3] &= 0xBF;
      want[7] |= 0x40;
    } else {
      want[19] &= 0xBF;
      want[23] |= 0x40;
      if (v79b < 0x10) {
        want[15] = want[23];
        want[11] = want[23] & 0xBF;
      }
    }
    EXPECT_EQ(entries(), want) << df0 << " " << v79b;
  }
}

TEST_F(Bank0dChain, HidingPositionBitsAndRelease) {
  struct Case {
    const char* what;
    uint8_t d29, v3d1, kind, dbc;
    std::vector<uint8_t> f303;  // the rows $F303 takes off ($10 bottom, $08 middle, $00 top)
    bool hidden, released;
  } cases[] = {
      {"all pairs", 0x00, 0xE0, 0x07, 0x01, {0x10, 0x08, 0x00}, false, false},
      {"none", 0x00, 0x00, 0x07, 0x01, {}, false, false},
      {"bit 6", 0x00, 0x40, 0x07, 0x01, {0x08}, false, false},
      {"bit 5 of dp $29: hidden", 0x20, 0x20, 0x07, 0x01, {0x10}, true, false},
      {"released", 0x00, 0x80, 0x07, 0x02, {0x00}, false, true},
      {"kind $0C kept", 0x00, 0x80, 0x0C, 0x02, {0x00}, false, false},
      // Bit 7 clear: the return comes before the release tests.
      {"bit 7 clear", 0x00, 0x00, 0x07, 0x02, {}, false, false},
  };
  // The entries as set up, then their complements.
  for (const uint8_t flip : {0x00, 0xFF})
  for (const Case& c : cases) {
    setup(0x0D);
    for (int k = 0; k < 24; k++) ram(0x0900 + kOffset + k) ^= flip;
    dp(0x29 + kSlot) = c.d29;
    ram(0x03D1) = c.v3d1;
    dp(0x1C + kSlot) = c.kind;
    dp(0xBC + kSlot) = c.dbc;
    ram(0x0E1B + kSlot) = 0x03;
    ram(0x0F49) = 1;  // no attribute rule before
    const std::vector<uint8_t> b = entries();
    const Ram want = built([this] { selector(); });
    returned(call(fn_0D_EFF3_M1X1), c.what);
    ram_is(want, c.what);
    std::vector<uint8_t> rest;
    for (auto [tag, x] : calls()) {
      if (tag == kTagF96C || tag == kTagFA4D) continue;
      rest.push_back(tag);
      EXPECT_EQ(x, kSlot) << c.what;
    }
    EXPECT_EQ(rest, (std::vector<uint8_t>{kTagFEC2, kTagFEFB, kTagFF51, kTagFEFB})) << c.what;
    EXPECT_EQ(ram(kCntCCEA), c.released ? 1 : 0) << c.what;
    for (int k = 0; k < 6; k++) {
      const bool off = c.hidden || std::count(c.f303.begin(), c.f303.end(), (uint8_t)(8 * (k / 2)));
      EXPECT_EQ(entry(k, 1), off ? 0xF0 : b[4 * k + 1]) << c.what << " entry " << k;
      const uint8_t attr = k >= 4 && !c.hidden ? (uint8_t)((b[4 * k + 3] & 0xF0) | 0x08) : b[4 * k + 3];
      EXPECT_EQ(entry(k, 3), attr) << c.what << " entry " << k;
    }
    EXPECT_EQ(g_cpu.S, 0x01F0) << c.what << ": the pushed bits pulled";
  }
}

// The entry $F0CD: the carry the call of $0F:F96C returns decides the
// three rows and $0F:FA4D.
TEST_F(Bank0dChain, EntryF0CD) {
  for (int carry : {0, 1}) {
    setup(0x18);
    ram(kF96cCarry) = (uint8_t)carry;
    g_cpu.X = 0x44;
    const Ram model = built([&] { banks(carry); });
    returned(call(fn_0D_F0CD_M1X1), "carry");
    ram_is(model, "carry " + std::to_string(carry));
    // Carry clear: three rows by $F2E7 (X two on each), then $0F:FA4D; the
    // tail call of $F26B goes on to the position bits.
    std::vector<std::pair<uint8_t, uint8_t>> want = {{kTagF96C, 0x44}};
    if (!carry) want.push_back({kTagFA4D, 0x4A});
    want.insert(want.end(), {{kTagFEC2, kSlot}, {kTagFEFB, kSlot}, {kTagFF51, kSlot}, {kTagFEFB, kSlot}});
    EXPECT_EQ(calls(), want) << carry;
  }
  struct Case {
    uint8_t kind, counter, counter_after;
    bool tiles;
  } cases[] = {{0x0C, 0x10, 0x11, true}, {0x0C, 0x11, 0x00, true}, {0x0C, 0xFF, 0x00, true},
               {0x0B, 0x05, 0x05, false}, {0x0D, 0x05, 0x05, false}, {0x8C, 0x05, 0x05, false}};
  for (const Case& c : cases) {
    setup(0x18);
    dp(0x1C + kSlot) = c.kind;
    ram(0x0E1B + kSlot) = c.counter;
    const std::vector<uint8_t> b = entries();
    const Ram model = built([this] { banks(true); });
    returned(call(fn_0D_F0CD_M1X1), "counter");
    ram_is(model, "counter");
    EXPECT_EQ(ram(0x0E1B + kSlot), c.counter_after) << (int)c.kind << " " << (int)c.counter;
    for (int k = 0; k < 6; k++) {
      const uint8_t want = c.tiles ? rom(0x0DEE2E + rom(0x0DEE1C + c.counter_after) + k) : b[4 * k + 2];
      EXPECT_EQ(entry(k, 2), want) << (int)c.kind << " " << (int)c.counter << " entry " << k;
    }
  }
  // Y = $F0: the tiles of entries 4 and 5 land at $0A02 and $0A06.
  setup(0x18);
  ram(0x0B46 + kSlot) = 0xF0;
  dp(0x1C + kSlot) = 0x0C;
  ram(0x0E1B + kSlot) = 0x00;
  const Ram model = built([this] { banks(true); });
  returned(call(fn_0D_F0CD_M1X1), "Y $F0");
  ram_is(model, "Y $F0");
  EXPECT_EQ(ram(0x0A02), rom(0x0DEE2E + rom(0x0DEE1C + 1) + 4));
  EXPECT_EQ(ram(0x0A06), rom(0x0DEE2E + rom(0x0DEE1C + 1) + 5));
  // A deadline at $F0DE: the three rows written (from dp $EB, lines 0, 8
  // and $10), $0F:FA4D not yet called.
  setup(0x18);
  ram(kF96cCarry) = 0;
  dp(0x02) = 0x00;
  dp(0xEB) = 0x00;
  const std::map<uint32_t, Stop> s = stops(fn_0D_F0CD_M1X1);
  ASSERT_TRUE(s.count(0x0DF0DE));
  const std::vector<uint8_t>& r = s.at(0x0DF0DE).ram;
  EXPECT_EQ(r[kCallLog], 2) << "only $F96C";
  EXPECT_EQ(r[0x0901], 0x00);
  EXPECT_EQ(r[0x0909], 0x08);
  EXPECT_EQ(r[0x0915], 0x10);
}

}  // namespace
