// Program 2, bank $03 on the machine: the slot activation check and frame
// calls $BB18, and the slot update loop $BCB9 with its linked-slot step
// $BBBD. The callees of subsystems 16, 18 and 19 are guest stand-ins that
// count their calls and, as those routines do, reload X from dp $9E; the
// object sprite and burst of bank $05 run as translated. The activation
// check is held, work RAM whole, to a model of its steps and callees.
#include "callee_models_14_15.h"
#include "program2_fixture.h"

uint32_t bank_03_BB18_M1X1(CpuState* cpu);
uint32_t bank_03_BBBD_M1X1(CpuState* cpu);
uint32_t fn_03_BCB9_M1X1(CpuState* cpu);

namespace {

enum : uint16_t {
  kSeenE8BC = 0x1F80,  // the high byte of the difference
  kCntFDCB = 0x1F81,
  kCntFD39,
  kCntE9CC,
  kCntE2ED,  // $DE55 reached (its gate's first call)
  kCntEEEF,
  kCntFDB7,
  kCntFD30,
  kCntE9BF,
  kCntEAB7,
};

// A counted stand-in that reloads X from dp $9E, in six bytes ($FD30 and
// $FD39 lie nine apart).
void reloading(Prog2Image& img, uint32_t a24, uint16_t cell, bool long_return) {
  img.standin(a24, {0xEE, (uint8_t)cell, (uint8_t)(cell >> 8), 0xA6, 0x9E, (uint8_t)(long_return ? 0x6B : 0x60)});
}

class Frame : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // $E8BC: the slot's value less the reference value, as described;
      // the high byte is also noted (a store keeps the flags). It and the
      // three reloading counters below stay stand-ins: their own code moves
      // the slot bytes the activation cases check.
      img.standin(0x03E8BC, {0x38, 0xBD, 0x1A, 0x02, 0xED, 0x19, 0x02, 0x85, 0x00, 0xB5, 0x79, 0xE5, 0x78, 0x8D,
                         0x80, 0x1F, 0x60});
      reloading(img, 0x03FDCB, kCntFDCB, false);
      reloading(img, 0x03FD39, kCntFD39, false);
      reloading(img, 0x03E9CC, kCntE9CC, false);
      // $E2ED busy (carry set), so $DE55 ends at its gate.
      img.standin(0x03E2ED, {0xAF, 0x84, 0x1F, 0x7E, 0x1A, 0x8F, 0x84, 0x1F, 0x7E, 0x38, 0x60});
      // Counting stand-ins: $EEEF and $FDB7 step and reset the slot's own
      // bytes (flag, side, speed, position) that the frame's cases check.
      img.standin_counter(0x03EEEF, kCntEEEF, false);
      reloading(img, 0x03FDB7, kCntFDB7, false);
      img.count_calls(0x03FD30, kCntFD30);
      img.count_calls(0x03E9BF, kCntE9BF);
      img.count_calls(0x03EAB7, kCntEAB7);
      img.put(0x03BB16, {0x0E, 0xF2});
      img.put(0x03BB8C, {0x0C, 0xF4});
      img.own(kSeenE8BC, kCntEAB7);
    });
    ram(0x009E) = 2;
  }
  static void value(uint8_t x, uint16_t v) {
    ram(0x021A + x) = (uint8_t)v;
    ram(0x0079 + x) = (uint8_t)(v >> 8);
  }
  static void reference(uint16_t v) {
    ram(0x0219) = (uint8_t)v;
    ram(0x0078) = (uint8_t)(v >> 8);
  }
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // $BB18 for slot x (D = 0, binary mode, dp $9E = x) with this fixture's
  // stand-ins: the closing chain counts, and $DE55 (dp $09 even) ends at
  // its busy gate $E2ED.
  void activation(Ram& m, uint8_t x) const {
    auto closing = [&] {
      for (uint16_t cnt : {kCntFDCB, kCntFD39, kCntE9CC}) m[cnt]++;
      if (!(m[0x09] & 1)) m[kCntE2ED]++;
      m[kCntEEEF]++;
    };
    if (m[0x0747]) return closing();
    if (!m[0x29 + x]) {
      if ((m[0x03D1] & 0x0C) == 0x0C) return callee_model::slot_reset(m, x);
      const uint16_t v = (uint16_t)(m[0x79 + x] << 8 | m[0x021A + x]), r = (uint16_t)(m[0x78] << 8 | m[0x0219]);
      const uint16_t d = (uint16_t)(v - r);
      m[0x00] = (uint8_t)d;
      m[kSeenE8BC] = (uint8_t)(d >> 8);
      const uint8_t y = (d & 0x8000) ? 1 : 2;
      m[0x47 + x] = y;
      m[0x5E + x] = rom(0x03BB16 + y - 1);
      if ((uint8_t)(m[0x00] + 0x28 + (v >= r)) < 0x50) return callee_model::slot_reset(m, x);
      m[0x29 + x] = 0x01;
      m[0x0792 + x] = 0x0A;
      m[0x1603] = 0x4A;
      callee_model::effect_arm(m, x, 0x4A);
    }
    if ((m[0x03D1] & 0xF0) == 0xF0) return callee_model::slot_reset(m, x);
    if (m[0x29 + x] & 0x20) callee_model::slot_acceleration_step(m, x);
    if (!m[0x0E67]) {
      callee_model::next_slot_packed_step(m, x);
      callee_model::effect_tick(m, x);
    }
    closing();
  }
  // $03:FD30 for slot x: offset record 6 from slot x + [$FDC3].
  void offset_record_6(Ram& m, uint8_t x) const {
    callee_model::slot_record(m, (uint8_t)(x + rom(0x03FDC3)), 6);
    m[kCntFD30]++;
  }
  // $03:E9BF for slot x: bounds record x + $0D from bases 6, clamped.
  void bounds_e9bf(Ram& m, uint8_t x) const {
    callee_model::slot_bounds_record(m, x, 0x0D, 6, image_);
    m[kCntE9BF]++;
  }
  // $BBBD for slot x (D = 0, binary mode, dp $9E = x); a restart runs
  // $DDBE (and on into $DF52) first.
  void linked_step(Ram& m, uint8_t x) const {
    auto closing = [&] {
      m[kCntFDB7]++;
      offset_record_6(m, x);
      bounds_e9bf(m, x);
      callee_model::four_frame_sprite(m, x, image_);
    };
    if (m[0x0747]) return closing();
    const uint8_t a = m[0x39 + x] & 0x7F, y = m[0x06AE + x];
    if (a < 2) {
      m[0x00] = 0x10;
      m[0x01] = 0x0F;
      m[0x02] = 0x04;
      callee_model::motion_step(m, (uint8_t)(x + 0x11), false);
      callee_model::packed_step(m, (uint8_t)(x + 0x11));
      if (callee_model::reference_gate(m)) m[kCntEAB7]++;  // $DDBE reaches $EAB7
      callee_model::reference_test(m, x, image_);
      return closing();
    }
    if (a == 2) {
      m[0xB1 + x] = 0xFE;
      m[0x29 + y] &= 0xF7;
      m[0x6E + x] = rom(0x03BB8C + m[0x47 + y] - 1);
    }
    if (--m[0x39 + x] == 0x81) m[0x1600] = 0x37;
    const uint8_t off = m[0x1C + y] == 0x2D ? 8 : m[0x47 + y] == 2 ? 6 : 2;
    const unsigned lo = off + m[0x021A + y];
    m[0x022A + x] = (uint8_t)lo;
    m[0x89 + x] = (uint8_t)(m[0x79 + y] + (lo >> 8));
    m[0x0248 + x] = (uint8_t)(m[0x0238 + y] - 0x0A);
    m[0xCC + x] = 0x01;
    closing();
  }
  // $BCB9 (D = 0, binary mode).
  void update_loop(Ram& m) const {
    for (int x = 8; x >= 0; x--) {
      m[0x9E] = (uint8_t)x;
      const uint8_t st = m[0x39 + x];
      if (!st) continue;
      if (st & 0x80) {
        linked_step(m, (uint8_t)x);
        continue;
      }
      if (st != 1) {
        m[0x39 + x]++;
        const unsigned lo = m[0x022A + x] + m[0x0775];
        m[0x022A + x] = (uint8_t)lo;
        m[0x89 + x] = (uint8_t)(m[0x89 + x] + (lo >> 8));
        if (m[0x39 + x] == 0x30) {
          m[0x39 + x] = 0;
          continue;
        }
      } else {
        m[0x00] = 0x50;
        m[0x02] = 0x06;
        m[0x01] = 0x03;
        callee_model::motion_step(m, (uint8_t)(x + 0x11), false);
        if (m[0xB1 + x] == 0x05) m[0x39 + x]++;
      }
      if (!m[0xB1 + x]) callee_model::burst_capture(m, (uint8_t)x);
      offset_record_6(m, (uint8_t)x);
      m[kCntFDB7]++;
      bounds_e9bf(m, (uint8_t)x);
      callee_model::object_sprite(m, (uint8_t)x, image_);
    }
  }
};

TEST_F(Frame, ActivationAndFrameCalls) {
  struct Case {
    const char* name;
    uint8_t v747, flags, v3d1, v0e67;
    int diff;
    bool reset, chain, e8bc, active, moved, c113;
    uint8_t side;  // dp $47+X, 0: untouched
  } cases[] = {
      {"$0747 set: the chain only", 1, 0, 0x0C, 0, 0, false, true, false, false, false, false, 0},
      {"inactive, $03D1 bits 2-3: reset", 0, 0, 0x0C, 0, 0, true, false, false, false, false, false, 0},
      {"inactive, -1: stays", 0, 0, 0, 0, -1, true, false, true, false, false, false, 1},
      {"inactive, $27: activated", 0, 0, 0, 0, 0x27, false, true, true, true, true, false, 2},
      {"inactive, $26: stays", 0, 0, 0, 0, 0x26, true, false, true, false, false, false, 2},
      {"inactive, -$29: activated", 0, 0, 0, 0, -0x29, false, true, true, true, true, false, 1},
      {"inactive, -$28: stays", 0, 0, 0, 0, -0x28, true, false, true, false, false, false, 1},
      {"inactive, $0105: by its low byte", 0, 0, 0, 0, 0x105, true, false, true, false, false, false, 2},
      {"activated, then $F0: reset", 0, 0, 0xF0, 0, 0x27, true, false, true, true, false, false, 2},
      {"active, $03D1 = $F0: reset", 0, 0x01, 0xF0, 0, 0, true, false, false, true, false, false, 0},
      {"active, $0E67 set: the chain only", 0, 0x01, 0, 1, 0, false, true, false, true, false, false, 0},
      {"active, bit 5: $C113", 0, 0x21, 0, 1, 0, false, true, false, true, false, true, 0},
      // $03D1's other bits with bits 2-3 or 4-7 not all set, then all set;
      // the flags' other bits with bit 5 clear, then set.
      {"inactive, $03D1 $F3, -1: stays", 0, 0, 0xF3, 0, -1, true, false, true, false, false, false, 1},
      {"inactive, $03D1 $0F: reset", 0, 0, 0x0F, 0, 0, true, false, false, false, false, false, 0},
      {"inactive, $03D1 $FC: reset", 0, 0, 0xFC, 0, 0, true, false, false, false, false, false, 0},
      {"active, $03D1 $EF: the chain", 0, 0x01, 0xEF, 1, 0, false, true, false, true, false, false, 0},
      {"active, $03D1 $FF: reset", 0, 0x01, 0xFF, 0, 0, true, false, false, true, false, false, 0},
      {"active, flags $DE: no $C113", 0, 0xDE, 0, 1, 0, false, true, false, true, false, false, 0},
      {"active, flags $FE: $C113", 0, 0xFE, 0, 1, 0, false, true, false, true, false, true, 0},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0747) = c.v747;
      ram(0x0029 + 2) = c.flags;
      ram(0x03D1) = c.v3d1;
      ram(0x0E67) = c.v0e67;
      ram(0x0257 + 2) = 0x77;
      ram(0x0EB6) = 0x5A;  // $C0BA's copy of its whole step
      ram(0x0000) = 0x00;
      ram(kSeenE8BC) = 0x77;
      reference(0x1000);
      value(2, (uint16_t)(0x1000 + c.diff));
      g_cpu.X = 2;
      returned(call(bank_03_BB18_M1X1), c.name);
      Ram want = at_call();
      activation(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0257 + 2), c.reset ? 0x20 : 0x77) << c.name << ": $CDE2";
      for (uint16_t cnt : {kCntFDCB, kCntFD39, kCntE9CC, kCntE2ED, kCntEEEF})
        EXPECT_EQ(ram(cnt), c.chain ? 1 : 0) << c.name << ": chain " << std::hex << cnt;
      EXPECT_EQ(ram(kSeenE8BC) != 0x77, c.e8bc) << c.name;
      if (c.reset) {
        EXPECT_EQ(ram(0x0029 + 2), 0) << c.name;
      } else {
        EXPECT_EQ(ram(0x0029 + 2) != 0, c.active) << c.name;
      }
      EXPECT_EQ(ram(0x0EB6) != 0x5A, c.moved) << c.name << ": $C0AD and $C1FA";
      EXPECT_EQ(ram(0x0000) == 0x3D, c.c113) << c.name << ": $C113's acceleration";
      if (c.side) {
        EXPECT_EQ(ram(0x0047 + 2), c.side) << c.name;
        EXPECT_EQ(ram(0x005E + 2), c.side == 1 ? 0x0E : 0xF2) << c.name;
      }
      if (c.active && !c.flags) {
        EXPECT_EQ(ram(0x0792 + 2), c.reset ? 0x00 : 0x0A) << c.name;
        EXPECT_EQ(ram(0x1603), 0x4A) << c.name;
        EXPECT_EQ(ram(0x0E9D + 2), 0x4A) << c.name << ": $C27B";
      }
    }
  });
}

TEST_F(Frame, UpdateLoop) {
  struct Case {
    const char* name;
    uint8_t slot, state, b1;
    uint8_t state_after;
    int chains, dc7e;
  } cases[] = {
      {"all free", 3, 0x00, 0x00, 0x00, 0, 0},
      {"$2F: freed, no chain", 3, 0x2F, 0x00, 0x00, 0, 0},
      {"running: counted, chain", 3, 0x05, 0x01, 0x06, 1, 0},
      {"new, dp $B1 = 5: on to 2", 4, 0x01, 0x05, 0x02, 1, 0},
      {"new, dp $B1 = 0: $DC7E", 4, 0x01, 0x00, 0x01, 1, 1},
      {"bit 7: the linked-slot step", 5, 0x85, 0x00, 0x84, 0, 0},
  };
  // X + $11 and the value's step add: with either carry on entry.
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      for (uint8_t x = 0; x < 9; x++) ram(0x0039 + x) = 0;  // the other slots free
      ram(0x0039 + c.slot) = c.state;
      ram(0x00B1 + c.slot) = c.b1;
      ram(0x06AE + c.slot) = 1;
      ram(0x0775) = 0x20;
      ram(0x022A + c.slot) = 0xF0;
      ram(0x0089 + c.slot) = 0x07;
      // A finished burst: $05:DCA0 then only recomputes its screen position,
      // and $05:DC7E's capture starts it again at phase 0 (one call of it
      // run at once).
      set16(0x0E6B, 0xEEEE);
      set16(0x0E70, 0x1234);
      ram(0x0E6E) = 0x55;
      ram(0x0E6F) = 0x06;
      set16(0x0042, 0x0000);
      ram(0x0747) = 0;  // $BBBD does its own work
      ram(0x03D6) = 0;  // $05:DD07 keeps the state
      returned(call(fn_03_BCB9_M1X1), c.name);
      Ram want = at_call();
      update_loop(want);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0039 + c.slot), c.state_after) << c.name;
      const uint16_t burst = c.dc7e ? 0x07F0 : 0x1234;
      EXPECT_EQ(ram16(0x0E6B), c.chains ? burst : 0xEEEE) << c.name << ": $DCA0 drew";
      EXPECT_EQ(ram(kCntFD30), c.chains + (c.state & 0x80 ? 1 : 0)) << c.name;
      EXPECT_EQ(ram16(0x0E70), burst) << c.name << ": $DC7E captured";
      EXPECT_EQ(ram(0x0E6E), c.dc7e ? 0x05 : 0x55) << c.name;
      EXPECT_EQ(ram(0x0E6F), c.dc7e ? 0x00 : 0x06) << c.name;
      if (c.state >= 2 && c.state < 0x80) {
        EXPECT_EQ(ram(0x022A + c.slot), 0x10) << c.name << ": stepped by $0775";
        EXPECT_EQ(ram(0x0089 + c.slot), 0x08) << c.name;
      }
      EXPECT_EQ(g_cpu.X, 0xFF) << c.name;
      EXPECT_EQ(g_cpu.flag_n, 1) << c.name;
      EXPECT_EQ(ram(0x009E), 0) << c.name;
    }
  });
}

TEST_F(Frame, LinkedSlotStep) {
  struct Case {
    const char* name;
    uint8_t v747, state, kind_y, side_y;
    uint8_t state_after, v1600, offset;
    bool restart;
    uint8_t flags_y = 0xFF, flags_y_after = 0xFF;  // the linked slot's dp $29: bit 3 cleared at $82
  } cases[] = {
      {"$0747 set: the chain only", 1, 0x85, 0x00, 0x01, 0x85, 0x77, 0, false},
      {"$80: restart", 0, 0x80, 0x00, 0x01, 0x80, 0x77, 0, true},
      {"$81: restart", 0, 0x81, 0x00, 0x01, 0x81, 0x77, 0, true},
      {"$82: to $81, $1600 = $37", 0, 0x82, 0x00, 0x01, 0x81, 0x37, 2, false, 0xFF, 0xF7},
      {"$82, the linked flags $08: cleared", 0, 0x82, 0x00, 0x01, 0x81, 0x37, 2, false, 0x08, 0x00},
      {"$82, the linked flags $77: kept", 0, 0x82, 0x00, 0x01, 0x81, 0x37, 2, false, 0x77, 0x77},
      {"$85, kind $2D: offset 8", 0, 0x85, 0x2D, 0x01, 0x84, 0x77, 8, false},
      {"$85, side 2: offset 6", 0, 0x85, 0x00, 0x02, 0x84, 0x77, 6, false},
      {"$FD, kind $2D: bits 0-6 count down", 0, 0xFD, 0x2D, 0x01, 0xFC, 0x77, 8, false},
      // Bits 0-6 count as one number: 3 is past 2, and any one of bits 3-6
      // alone is past it.
      {"$83, kind $2D: counts down", 0, 0x83, 0x2D, 0x01, 0x82, 0x77, 8, false},
      {"$88, kind $2D: counts down", 0, 0x88, 0x2D, 0x01, 0x87, 0x77, 8, false},
      {"$90, kind $2D: counts down", 0, 0x90, 0x2D, 0x01, 0x8F, 0x77, 8, false},
      {"$A0, kind $2D: counts down", 0, 0xA0, 0x2D, 0x01, 0x9F, 0x77, 8, false},
      {"$C0, kind $2D: counts down", 0, 0xC0, 0x2D, 0x01, 0xBF, 0x77, 8, false},
  };
  // X + $11 and the placement add: with either carry on entry.
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      const uint8_t x = 2, y = 3;
      ram(0x009E) = x;
      ram(0x0009) = 1;  // $DDBE tests the record (counted at $EAB7)
      ram(0x0747) = c.v747;
      ram(0x0039 + x) = c.state;
      ram(0x06AE + x) = y;
      ram(0x001C + y) = c.kind_y;
      ram(0x0047 + y) = c.side_y;
      ram(0x0029 + y) = c.flags_y;
      ram(0x021A + y) = 0x40;
      ram(0x0079 + y) = 0x05;
      ram(0x0238 + y) = 0x30;
      ram(0x1600) = 0x77;
      ram(0x0B62 + x) = 0x60;  // $05:DD07's sprite slot
      ram(0x0C60) = 0x77;
      ram(0x03D6) = 0x00;
      // A restart's $DDBE: the slot's record over the reference record (both
      // at 0), the slot not yet marked, on into $DF52 with the power state 0.
      for (uint32_t a : {0x0F9Cu, 0x0F9C + 4u * x + 0x34}) ram(a) = ram(a + 1) = ram(a + 2) = ram(a + 3) = 0;
      ram(0x06BE + x) = 0;
      ram(0x07AE) = ram(0x07AF) = 0;
      ram(0x0756) = 0;
      g_cpu.X = x;
      returned(call(bank_03_BBBD_M1X1), c.name);
      // The restart's $DDBE finds the record over the reference record (all
      // bounds 0 before $E9BF) and goes on into the state step.
      Ram want = at_call();
      linked_step(want, x);
      ram_is(want, c.name);
      if (c.restart) {
        EXPECT_EQ(ram(0x06BE + x), 1) << c.name << ": marked";
        EXPECT_EQ(ram(0x0F), 0x0B) << c.name << ": $DF52 with the power state 0";
        EXPECT_EQ(ram(0x0747), 0xFF) << c.name;
      }
      EXPECT_EQ(ram(0x0039 + x), c.state_after) << c.name;
      EXPECT_EQ(ram(0x1600), c.v1600) << c.name;
      for (uint16_t cnt : {kCntFDB7, kCntFD30, kCntE9BF}) EXPECT_EQ(ram(cnt), 1) << c.name;
      EXPECT_EQ(ram(0x0C60) & 0xFE, 0x02) << c.name << ": $05:DD07 drew the sprite";
      EXPECT_EQ(ram(kCntEAB7), c.restart ? 1 : 0) << c.name << ": $DDBE";
      if (c.offset) {
        EXPECT_EQ(ram(0x022A + x), 0x40 + c.offset) << c.name;
        EXPECT_EQ(ram(0x0089 + x), 0x05) << c.name;
        EXPECT_EQ(ram(0x0248 + x), 0x26) << c.name;
        EXPECT_EQ(ram(0x00CC + x), 0x01) << c.name;
      }
      if (c.state == 0x82) {
        EXPECT_EQ(ram(0x00B1 + x), 0xFE) << c.name;
        EXPECT_EQ(ram(0x0029 + y), c.flags_y_after) << c.name;
        EXPECT_EQ(ram(0x006E + x), 0x0C) << c.name;
      }
      EXPECT_EQ(g_cpu.X, x) << c.name;
    }
  });
}

}  // namespace
