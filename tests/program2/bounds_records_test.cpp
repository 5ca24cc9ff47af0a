// Program 2, bank $03 on the machine: the bounds records at $0F9C, their
// builder $EA2D with the slot entries $E9B6, $E9BF and $EA0D and the side
// mask $E9CC, and the overlap test $EAB7 / $EAB9 / $EADE, against small
// models of the records and the interval decision.
#include <random>

#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_03_EA2D_M1X1(CpuState* cpu);
uint32_t bank_03_E9B6_M1X1(CpuState* cpu);
uint32_t fn_03_E9BF_M1X1(CpuState* cpu);
uint32_t fn_03_EA0D_M1X1(CpuState* cpu);
uint32_t fn_03_E9CC_M1X1(CpuState* cpu);
uint32_t fn_03_EAB7_M1X1(CpuState* cpu);
uint32_t fn_03_EAB9_M1X1(CpuState* cpu);
uint32_t fn_03_EADE_M1X1(CpuState* cpu);

namespace {

// The offset entries of the kinds: byte i of the table at $03:E982.
uint8_t offset_of(uint32_t i) { return (uint8_t)(0x11 * (i % 13) + 3 * (i / 13) + 1); }

class Bounds : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (uint32_t i = 0; i < 0x100; i++) img.put(0x03E982 + i, {offset_of(i)});
    });
  }
  static uint8_t rec(int n, int b) { return ram(0x0F9C + ((4 * n + b) & 0xFF)); }
  static void set_value(int index, uint16_t v) {
    ram(0x0219 + index) = (uint8_t)v;
    ram(0x0078 + index) = (uint8_t)(v >> 8);
  }
  static void set_reference(uint16_t v) {
    ram(0x071A) = (uint8_t)(v >> 8);
    ram(0x071C) = (uint8_t)v;
  }
  // The routines' steps (callee_models.h), the offset table read from
  // the image.
  void builder(Ram& m, uint8_t x, uint8_t y) const { callee_model::bounds_record(m, x, y, image_); }
  void slot_entry(Ram& m, uint8_t x, uint8_t add, uint8_t c, bool decimal = false) const {
    callee_model::slot_bounds_record(m, x, add, c, image_, decimal);
  }
  void side_mask(Ram& m, uint8_t x) const { callee_model::side_mask(m, x, image_); }
};

// Record n from the bases at $03AD+Y / $03B8+Y and kind k's four offsets,
// written in the order 0, 2, 1, 3; X, Y, A, dp $00-$02 and the stack as
// the builder leaves them.
TEST_F(Bounds, BuilderWritesTheRecordOfTheKind) {
  both_carries_afresh([&] {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; round++) {
      entry_state();  // the image stays
      const uint8_t n = (uint8_t)(rng() % 80), y = (uint8_t)(rng() % 12), kind = (uint8_t)rng();
      const uint8_t b0 = (uint8_t)rng(), b1 = (uint8_t)rng();
      ram(0x048F + n) = kind;
      ram(0x03AD + y) = b0;
      ram(0x03B8 + y) = b1;
      g_cpu.X = n;
      g_cpu.Y = y;
      returned(call(fn_03_EA2D_M1X1));
      Ram model = at_call();
      builder(model, n, y);
      ram_is(model, std::to_string(round));
      const uint8_t t = (uint8_t)(4 * kind);
      const uint8_t want[4] = {(uint8_t)(b0 + offset_of(t)), (uint8_t)(b1 + offset_of((uint8_t)(t + 1))),
                               (uint8_t)(b0 + offset_of((uint8_t)(t + 2))),
                               (uint8_t)(b1 + offset_of((uint8_t)(t + 3)))};
      for (int b = 0; b < 4; b++) EXPECT_EQ(rec(n, b), want[b]) << "record " << (int)n << " byte " << b;
      EXPECT_EQ(g_cpu.X, n);
      EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * n));
      EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t)(4 * n));
      EXPECT_EQ(ram(0x0000), n);
      EXPECT_EQ(ram(0x0001), b0);
      EXPECT_EQ(ram(0x0002), b1);
    }
  });
}

// Record 64 lands on record 0: 4 x 64 wraps in the 8-bit index.
TEST_F(Bounds, RecordSixtyFourOverwritesRecordZero) {
  both_carries_afresh([&] {
    ram(0x048F + 64) = 1;
    ram(0x03AD) = 0x40;
    ram(0x03B8) = 0x80;
    g_cpu.X = 64;
    returned(call(fn_03_EA2D_M1X1));
    Ram model = at_call();
    builder(model, 64, 0);
    ram_is(model);
    EXPECT_EQ(rec(0, 0), (uint8_t)(0x40 + offset_of(4)));
    EXPECT_EQ(rec(0, 3), (uint8_t)(0x80 + offset_of(7)));
    EXPECT_EQ(ram(0x0F9C + 0x100), at_call()[0x0F9C + 0x100]);
  });
}

// The slot entries, against a model: record X + constant built from base
// index c, then bytes 0 and 2 clamped by the value of that index against
// the reference plus $0080; X back from dp $9E.
TEST_F(Bounds, SlotEntriesBuildAndClamp) {
  both_carries_afresh([&] {
    struct Entry {
      TrovikEntryFn fn;
      uint8_t add, base;
    } entries[] = {{bank_03_E9B6_M1X1, 0x0B, 2}, {fn_03_E9BF_M1X1, 0x0D, 6}, {fn_03_EA0D_M1X1, 0x01, 1}};
    std::mt19937 rng(5);
    for (int round = 0; round < 300; round++) {
      const Entry& e = entries[round % 3];
      entry_state();  // the image stays
      const uint8_t slot = (uint8_t)(rng() % 9), n = (uint8_t)(slot + e.add), kind = (uint8_t)(rng() % 13);
      const uint8_t b0 = (uint8_t)rng(), b1 = (uint8_t)rng();
      const uint16_t value = (uint16_t)rng(), reference = (uint16_t)rng();
      ram(0x009E) = slot;
      ram(0x048F + n) = kind;
      ram(0x03AD + e.base) = b0;
      ram(0x03B8 + e.base) = b1;
      set_value(n, value);
      set_reference(reference);
      g_cpu.X = slot;
      returned(call(e.fn));
      Ram model = at_call();
      slot_entry(model, slot, e.add, e.base);
      ram_is(model, std::to_string(round));
      uint8_t w0 = (uint8_t)(b0 + offset_of(4 * kind)), w2 = (uint8_t)(b0 + offset_of(4 * kind + 2));
      if (value >= (uint16_t)(reference + 0x80)) {
        if (!(w2 & 0x80)) {
          if (!(w0 & 0x80)) w0 = 0xFF;
          w2 = 0xFF;
        }
      } else if (w0 >= 0xA0) {
        if (w2 & 0x80) w2 = 0x00;
        w0 = 0x00;
      }
      EXPECT_EQ(rec(n, 0), w0) << round;
      EXPECT_EQ(rec(n, 2), w2) << round;
      EXPECT_EQ(rec(n, 1), (uint8_t)(b1 + offset_of(4 * kind + 1))) << round;
      EXPECT_EQ(rec(n, 3), (uint8_t)(b1 + offset_of(4 * kind + 3))) << round;
      EXPECT_EQ(g_cpu.X, slot) << round;
      EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * n)) << round;
    }
  });
}

// The clamp table of the description, with records written so that
// byte 2 is the case's own (kind 0 adds offset_of(0) and offset_of(2)).
TEST_F(Bounds, ClampCasesAsDescribed) {
  struct Case {
    const char* name;
    bool above;
    uint8_t byte0, byte2, want0, want2;
  } cases[] = {
      {"above: byte 2 bit 7 set keeps both", true, 0x10, 0x90, 0x10, 0x90},
      {"above: byte 2 clear, byte 0 clear: both $FF", true, 0x10, 0x20, 0xFF, 0xFF},
      {"above: byte 2 clear, byte 0 set: byte 2 only", true, 0x90, 0x20, 0x90, 0xFF},
      {"below: byte 0 $A0-$FF cleared, byte 2 set cleared", false, 0xC0, 0x80, 0x00, 0x00},
      {"below: byte 0 $A0, byte 2 clear stays", false, 0xA0, 0x7F, 0x00, 0x7F},
      {"below: byte 0 $80-$9F left", false, 0x9F, 0x80, 0x9F, 0x80},
      {"below: byte 0 $00-$7F left", false, 0x7F, 0x80, 0x7F, 0x80},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      const uint8_t slot = 3, n = 4;  // $EA0D: record slot + 1
      // Byte 2 is base + kind 0's third offset: that offset makes it the case's.
      boot([&](Prog2Image& img) {
        for (uint32_t i = 0; i < 0x100; i++) img.put(0x03E982 + i, {offset_of(i)});
        img.put(0x03E984, {(uint8_t)(c.byte2 - (uint8_t)(c.byte0 - offset_of(0)))});
      });
      ram(0x009E) = slot;
      ram(0x048F + n) = 0;
      ram(0x03AD + 1) = (uint8_t)(c.byte0 - offset_of(0));
      set_reference(0x0400);
      set_value(n, c.above ? 0x0480 : 0x047F);
      g_cpu.X = slot;
      returned(call(fn_03_EA0D_M1X1), c.name);
      Ram model = at_call();
      slot_entry(model, slot, 1, 1);
      ram_is(model, c.name);
      EXPECT_EQ(rec(n, 0), c.want0) << c.name;
      EXPECT_EQ(rec(n, 2), c.want2) << c.name;
    }
  });
}

// With D clear X = $F8 + $0B builds record $03; with D set the addition is
// decimal ($02 + $0B = $13).
TEST_F(Bounds, SlotEntryRecordNumberWrapsAndFollowsD) {
  both_carries_afresh([&] {
    ram(0x009E) = 0xF8;
    g_cpu.X = 0xF8;
    returned(call(bank_03_E9B6_M1X1));
    Ram model = at_call();
    slot_entry(model, 0xF8, 0x0B, 2);
    ram_is(model, "binary");
    EXPECT_NE(rec(3, 1), 0);
    EXPECT_EQ(g_cpu.Y, 0x0C);
    // Decimal: every sum is, so the record's bases, kind offsets, value and
    // reference are decimal digits.
    SetUp();
    g_cpu.flag_d = 1;
    ram(0x009E) = 0x02;
    ram(0x048F + 0x13) = 0;  // offsets $01, $12, $23, $34
    ram(0x03AD + 2) = 0x45;
    ram(0x03B8 + 2) = 0x38;
    set_value(0x13, 0x0561);
    set_reference(0x0499);
    g_cpu.X = 0x02;
    returned(call(bank_03_E9B6_M1X1));
    model = at_call();
    slot_entry(model, 0x02, 0x0B, 2, true);
    ram_is(model, "decimal");
    EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * 0x13));
  });
}

// $E9CC: the selector by the sign of slot value minus reference, masked
// into $03D9+X; a non-zero mask blanks record X + 1 except for slot 9.
TEST_F(Bounds, SideMaskBlanksOrBuilds) {
  struct Case {
    const char* name;
    uint16_t value, reference;
    uint8_t mask, slot;
    uint8_t want_side;
    bool blanked;
  } cases[] = {
      {"difference zero: $44", 0x0100, 0x0100, 0xFF, 2, 0x44, true},
      {"difference $0001: $48", 0x0101, 0x0100, 0xFF, 2, 0x48, true},
      {"difference $7FFF: $48", 0x80FF, 0x0100, 0xFF, 2, 0x48, true},
      {"difference $8000: $44", 0x8100, 0x0100, 0xFF, 2, 0x44, true},
      {"negative: $44", 0x00FF, 0x0100, 0xFF, 2, 0x44, true},
      {"mask 0: built", 0x0101, 0x0100, 0x00, 2, 0x00, false},
      {"$44 against mask $08: built", 0x0100, 0x0100, 0x08, 2, 0x00, false},
      {"$48 against mask $04: built", 0x0101, 0x0100, 0x04, 2, 0x00, false},
      {"shared bit $40: blanked", 0x0100, 0x0100, 0x40, 2, 0x40, true},
      {"slot 9: always built", 0x0101, 0x0100, 0xFF, 9, 0x48, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x009E) = c.slot;
      set_value(c.slot + 1, c.value);
      set_reference(c.reference);
      ram(0x03D1) = c.mask;
      ram(0x048F + c.slot + 1) = 0;           // kind 0
      ram(0x03AD + 1) = ram(0x03B8 + 1) = 0;  // base index 1
      g_cpu.X = c.slot;
      returned(call(fn_03_E9CC_M1X1), c.name);
      Ram model = at_call();
      side_mask(model, c.slot);
      ram_is(model, c.name);
      EXPECT_EQ(ram(0x03D9 + c.slot), c.want_side) << c.name;
      const int n = c.slot + 1;
      if (c.blanked) {
        for (int b = 0; b < 4; b++) EXPECT_EQ(rec(n, b), 0xFF) << c.name;
        EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * c.slot)) << c.name;
        EXPECT_EQ(g_cpu.A & 0xFF, 0xFF) << c.name;
        EXPECT_EQ(ram(0x0000), 0x48) << c.name;
        EXPECT_EQ(ram(0x0001), (uint8_t)(c.value - c.reference)) << c.name;
      } else {
        // Built by $EA0D from base index 1 (zero) and kind 0's offsets.
        EXPECT_EQ(rec(n, 1), offset_of(1)) << c.name;
        EXPECT_EQ(g_cpu.Y, (uint8_t)(4 * n)) << c.name;
      }
      EXPECT_EQ(g_cpu.X, c.slot) << c.name;
    }
  });
}

// Slot 63 blanks $109C-$109F (4 x 63 = $FC), not record 0.
TEST_F(Bounds, SideMaskOfSlotSixtyThree) {
  both_carries_afresh([&] {
    set_value(64, 0x0200);
    set_reference(0x0100);
    ram(0x03D1) = 0xFF;
    g_cpu.X = 63;
    returned(call(fn_03_E9CC_M1X1));
    Ram model = at_call();
    side_mask(model, 63);
    ram_is(model);
    for (int b = 0; b < 4; b++) EXPECT_EQ(ram(0x109C + b), 0xFF);
    EXPECT_EQ(rec(0, 0), at_call()[0x0F9C]);
  });
}

// One interval of the overlap test as the description's table decides it:
// true when it separates the records.
bool apart(uint8_t a0, uint8_t a1, uint8_t b0, uint8_t b1) {
  if (b0 < a0) {
    if (b0 < a1) return a1 >= a0 && b1 < a0;
    if (b0 == a1) return false;
    return b1 >= b0 && b1 < a0;
  }
  if (b0 == a0) return false;
  if (b0 <= a1) return false;
  if (b0 <= b1) return true;
  return b1 < a0;
}

TEST_F(Bounds, OverlapTestFollowsTheTable) {
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; round++) {
    entry_state();  // the image stays
    const uint8_t x = (uint8_t)(4 * (rng() % 10)), y = (uint8_t)(4 * (rng() % 10));
    // Small values so that every row of the table comes up.
    for (int b = 0; b < 4; b++) {
      ram(0x0F9C + x + b) = (uint8_t)(rng() % 6);
      if (y != x) ram(0x0F9C + y + b) = (uint8_t)(rng() % 6);
    }
    if (round % 7 == 0) ram(0x0F9C + y) = 0xFF;
    int passes = 0;
    bool sep = false;
    for (int k = 0; k < 2 && !sep; k++) {
      sep = apart(ram(0x0F9C + x + k), ram(0x0F9E + x + k), ram(0x0F9C + y + k), ram(0x0F9E + y + k));
      if (!sep) passes++;
    }
    const bool entry_b = round & 1;
    g_cpu.X = entry_b ? x : 0x33;
    g_cpu.Y = y;
    if (!entry_b && x != 0) continue;  // $EAB7 tests record 0 only
    returned(call(entry_b ? fn_03_EAB9_M1X1 : fn_03_EAB7_M1X1));
    ram_is({{0x0006, y}, {0x0007, (uint8_t)(1 - passes)}}, std::to_string(round));
    EXPECT_EQ(g_cpu.flag_c, sep ? 0 : 1) << "x " << (int)x << " y " << (int)y;
    EXPECT_EQ(g_cpu.X, (uint8_t)(x + passes));
    EXPECT_EQ(g_cpu.Y, y);
    EXPECT_EQ(ram(0x0006), y);
    EXPECT_EQ(ram(0x0007), (uint8_t)(1 - passes));
  }
}

TEST_F(Bounds, OverlapEdgeCases) {
  struct Case {
    const char* name;
    uint8_t a[4], b[4];
    uint8_t carry, x_adv, dp07;
  } cases[] = {
      {"identical records: not apart, two passes", {5, 6, 9, 8}, {5, 6, 9, 8}, 1, 2, 0xFF},
      {"apart in the first interval", {10, 0, 20, 9}, {30, 0, 40, 9}, 0, 0, 1},
      {"apart only in the second interval", {10, 10, 20, 20}, {15, 30, 25, 40}, 0, 1, 0},
      {"touching ends b0 = a1 lead on", {10, 10, 20, 20}, {20, 20, 30, 30}, 1, 2, 0xFF},
      {"b1 = a0 leads on", {10, 10, 20, 20}, {5, 5, 10, 10}, 1, 2, 0xFF},
      {"a0 = 3, a1 = 0 against b0 = 4, b1 = 0: apart", {3, 3, 0, 0}, {4, 4, 0, 0}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int b = 0; b < 4; b++) {
      ram(0x0F9C + 8 + b) = c.a[b];
      ram(0x0F9C + 16 + b) = c.b[b];
    }
    g_cpu.X = 8;
    g_cpu.Y = 16;
    returned(call(fn_03_EAB9_M1X1), c.name);
    ram_is({{0x0006, 16}, {0x0007, c.dp07}}, c.name);
    EXPECT_EQ(g_cpu.flag_c, c.carry) << c.name;
    EXPECT_EQ(g_cpu.X, 8 + c.x_adv) << c.name;
    EXPECT_EQ(g_cpu.Y, 16) << c.name;
    EXPECT_EQ(ram(0x0007), c.dp07) << c.name;
  }
}

// $EADE continues with the counter the entry left: from the first pass it
// may still run the second; from the second it ends at its next step 9.
TEST_F(Bounds, OverlapContinuationUsesTheCounterItFinds) {
  for (uint8_t counter : {1, 0}) {
    SetUp();
    // Interval tested at $EADE: a1 >= a0 and b1 >= a0: next.
    const uint8_t a[4] = {10, 10, 20, 20}, b[4] = {5, 30, 15, 40};
    for (int k = 0; k < 4; k++) {
      ram(0x0F9C + k) = a[k];
      ram(0x0F9C + 8 + k) = b[k];
    }
    ram(0x0006) = 8;
    ram(0x0007) = counter;
    g_cpu.X = 0;
    g_cpu.Y = 8;
    returned(call(fn_03_EADE_M1X1));
    ram_is({{0x0007, (uint8_t)(counter ? 0 : 0xFF)}}, std::to_string(counter));
    if (counter == 1) {
      // Second interval: b0 = 30 > a1 = 20 and b0 <= b1: apart.
      EXPECT_EQ(g_cpu.flag_c, 0);
      EXPECT_EQ(g_cpu.X, 1);
      EXPECT_EQ(ram(0x0007), 0);
    } else {
      EXPECT_EQ(g_cpu.flag_c, 1);
      EXPECT_EQ(g_cpu.X, 1);
      EXPECT_EQ(ram(0x0007), 0xFF);
    }
    EXPECT_EQ(g_cpu.Y, 8);
  }
}

}  // namespace
