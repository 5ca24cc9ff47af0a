// Program 2, bank $03 on the machine: the slot flag step routines $CF08,
// $CF45, $CF7C and $CF8A, the slot window check $DC03 with $DC5E, and the
// slot 9 sequence $BF6E, $BF76, $BDC3, $BDEC and $BE60. The callees of
// subsystems 16 and 18 are counted guest stand-ins (for the reason given
// with the fixture). The flag step routines are held, work RAM whole, to
// a model of their steps and of the step routines they call.
#include "callee_models_16_19.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_CF08_M1X1(CpuState* cpu);
uint32_t fn_03_CF45_M1X1(CpuState* cpu);
uint32_t fn_03_CF7C_M1X1(CpuState* cpu);
uint32_t bank_03_CF8A_M1X1(CpuState* cpu);
uint32_t fn_03_DC03_M1X1(CpuState* cpu);
uint32_t fn_03_DC5E_M1X1(CpuState* cpu);
uint32_t fn_03_BF6E_M1X1(CpuState* cpu);
uint32_t fn_03_BF76_M1X1(CpuState* cpu);
uint32_t fn_03_BDC3_M1X1(CpuState* cpu);
uint32_t fn_03_BDEC_M1X1(CpuState* cpu);
uint32_t fn_03_BE60_M1X1(CpuState* cpu);

namespace {

enum : uint16_t {
  kCntFD39 = 0x1FA0,
  kCntE72E,
  kCntE8E1,
  kCntFDCB,
  kCntE9CC,
  kCntED03,
  kCntE2ED,
  kSeenF2AF,  // the Y $ED03 hands on to $F2AF
  kCntF2AF,
};

class Sequence : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03CE5F, {0x01, 0x02, 0x10, 0x20, 0x31, 0x32, 0x33, 0x34});
      img.count_calls(0x03FD39, kCntFD39);
      img.count_calls(0x03E8E1, kCntE8E1);
      img.count_calls(0x03FDCB, kCntFDCB);
      img.count_calls(0x03E9CC, kCntE9CC);
      img.count_calls(0x03ED03, kCntED03);
      // A counting stand-in: $E72E's own code moves slot 9's bytes and the
      // mode cells the step's cases read back.
      img.standin_counter(0x03E72E, kCntE72E, false);
      // $E2ED busy: $DE55 ends at its gate.
      img.standin(0x03E2ED, {0xAF, 0xA6, 0x1F, 0x7E, 0x1A, 0x8F, 0xA6, 0x1F, 0x7E, 0x38, 0x60});
      // $ED03's finishing code $F2AF: notes Y, counts and reloads X from
      // dp $9E (its own tests hold the rest).
      img.standin(0x03F2AF, {0x8C, 0xA7, 0x1F, 0xEE, 0xA8, 0x1F, 0xA6, 0x9E, 0x60});
      img.own(kCntFD39, kCntF2AF);
    });
  }
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // $CF45 for slot x with table index y (D = 0, binary mode unless
  // decimal): the offset value for one packed step, then the old value
  // back into the slot dp $9E names.
  void offset_step(Ram& m, uint8_t x, uint8_t y, bool decimal = false) const {
    const uint8_t saved = m[0x5E + x];
    if (saved & 0x80) y = (uint8_t)(y + 2);
    bool c = false;
    m[0x5E + x] = (uint8_t)callee_model::adc(saved, rom(0x03CE5F + y), 2, decimal, &c);
    callee_model::packed_step_in(m, (uint8_t)(x + 1), decimal);
    m[0x5E + m[0x9E]] = saved;
  }
  // $CF7C with code a for slot x.
  static void reset_check(Ram& m, uint8_t a, uint8_t x) {
    if (a == 0x0E && m[0x1C + x] == 0x06) callee_model::slot_reset(m, x);
  }
  // $BE60's chain for slot x (D = 0, binary mode, dp $9E = x): $FD39,
  // $FDCB, $E9CC, $ED03 (with $F2FF's own code), $DE55 ending at its busy
  // gate, then $DC03.
  void chain(Ram& m, uint8_t x) const {
    callee_model::next_slot_record(m, x);
    m[kCntFD39]++;
    x = m[0x9E];
    callee_model::zone_record(m, x, image_);
    m[kCntFDCB]++;
    callee_model::side_mask(m, x, image_);
    m[kCntE9CC]++;
    callee_model::two_rows(
        m, image_,
        [](Ram& r, uint8_t right, uint8_t& i, uint8_t& y) { callee_model::record_pair(r, right, i, y); },
        [](Ram& r, uint8_t y) {
          r[kSeenF2AF] = y;
          r[kCntF2AF]++;
        });
    m[kCntED03]++;
    if (!(m[0x09] & 1)) m[kCntE2ED]++;
    callee_model::window_check(m, m[0x9E]);
  }
  // $BDEC for slot x: $CF08 and $E72E, then the chain.
  void pair_and_chain(Ram& m, uint8_t x) const {
    flag_step(m, x);
    m[kCntE72E]++;
    chain(m, m[0x9E]);
  }
  // $BDC3 (D = 0, binary mode): slot 9's count, the end of it, and from 6
  // on (or past the end) the pair $020C picks and the chain.
  void slot9_step(Ram& m) const {
    m[0x9E] = 9;
    const uint8_t f = m[0x32];
    if (!f) return;
    if (f & 0x80) {
      const uint8_t mode = m[0x020C];
      if (!m[0x0747] && (mode == 0 || mode == 3)) return pair_and_chain(m, 9);
      if (!m[0x0747] && mode == 2) {
        callee_model::slot_c140(m, 9);  // $CF8A
        callee_model::next_slot_packed_step(m, m[0x9E]);
        m[kCntE8E1]++;
        EXPECT_TRUE(callee_model::slot_mark(m, image_, m[0x9E])) << "$E86D's find: outside the model";
      }
      return chain(m, 9);
    }
    if (!(m[0x09] & 3)) {
      m[0x0241]--;
      if (m[0x32]++ >= 0x11) {
        m[0x67] = 0x10;
        m[0x32] = 0x80;
        m[0x0260] = 0x00;
        m[0x50] = 0x01;
      }
    }
    if (m[0x32] >= 6) chain(m, 9);
  }
  // $CF08 for slot x (D = 0, binary mode).
  void flag_step(Ram& m, uint8_t x) const {
    const uint8_t f = m[0x29 + x];
    auto after_c113 = [&] {
      callee_model::slot_acceleration_step(m, x);
      x = m[0x9E];
      const uint8_t g = m[0x29 + x];
      if (g == 0x02) {
        callee_model::next_slot_packed_step(m, x);
        return;
      }
      offset_step(m, x, (g & 0x40) && m[0x1C + x] != 0x2E ? 1 : 0);
    };
    if (f & 0x40) return after_c113();
    if (f & 0x80) return offset_step(m, x, 0);
    if (f & 0x20) {
      callee_model::slot_acceleration_step(m, x);
      callee_model::next_slot_packed_step(m, m[0x9E]);
      return;
    }
    const uint8_t a = f & 0x07;
    if (!a) return offset_step(m, x, 0);
    if (a == 0x05 || a < 0x03) return after_c113();
    if (m[0x07A2 + x]) return reset_check(m, m[0x07A2 + x], x);
    m[0x29 + x] = 0;
    uint8_t y = m[0x09] & 1;
    m[0x47 + x] = (uint8_t)(y + 1);
    if (m[0x076A]) y = (uint8_t)(y + 2);
    m[0x5E + x] = rom(0x03CE63 + y);
  }
};

// $C113's acceleration ($3D, or $20 for the flag byte $05) shows in slot
// 3's speed fraction; slot 3's position fraction $0404 shows the packed
// speed $C0AD stepped with.
TEST_F(Sequence, FlagStep) {
  struct Case {
    const char* name;
    uint8_t flags, kind, value;
    int acc;           // dp $00 after $C113, -1: not run
    int frac;          // $0404 after the packed step, -1: no step
    uint8_t value_after;
  } cases[] = {
      {"$40, kind 1: $C113, then offset 2", 0x40, 0x01, 0x00, 0x3D, 0x20, 0x00},
      {"$40, kind $2E: offset 1", 0x40, 0x2E, 0x00, 0x3D, 0x10, 0x00},
      {"$02: $C113, then the step as it is", 0x02, 0x01, 0x07, 0x3D, 0x70, 0x07},
      {"$80: offset 1 at once", 0x80, 0x01, 0x00, -1, 0x10, 0x00},
      {"$80 with bit 7 of the value: offset $10", 0x80, 0x01, 0x90, -1, 0x00, 0x90},
      {"$20: $C113, then the step", 0x20, 0x01, 0x05, 0x3D, 0x50, 0x05},
      {"$00: offset 1 at once", 0x00, 0x01, 0x00, -1, 0x10, 0x00},
      {"$05: $C113 with $20", 0x05, 0x01, 0x00, 0x20, 0x10, 0x00},
      {"$01: $C113, bit 6 clear: offset 1", 0x01, 0x01, 0x00, 0x3D, 0x10, 0x00},
      // The tests' other bits set: bits 3-4 count in none of them.
      {"$19: as $01", 0x19, 0x01, 0x00, 0x3D, 0x10, 0x00},
      {"$1D: low bits 5, not $05 itself", 0x1D, 0x01, 0x00, 0x3D, 0x10, 0x00},
      {"$FA, kind 1: as $40", 0xFA, 0x01, 0x00, 0x3D, 0x20, 0x00},
      {"$A7: as $80", 0xA7, 0x01, 0x00, -1, 0x10, 0x00},
      {"$3F: as $20", 0x3F, 0x01, 0x05, 0x3D, 0x50, 0x05},
      {"$18: as $00", 0x18, 0x01, 0x00, -1, 0x10, 0x00},
      {"$0A: as $01", 0x0A, 0x01, 0x00, 0x3D, 0x10, 0x00},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x009E) = 2;
    ram(0x0029 + 2) = c.flags;
    ram(0x001C + 2) = c.kind;
    ram(0x005E + 2) = c.value;
    ram(0x0404) = 0x00;
    ram(0x00A0 + 3) = ram(0x043C + 3) = 0;  // slot 3's speed, from 0
    g_cpu.X = 2;
    returned(call(fn_03_CF08_M1X1), c.name);
    Ram want = at_call();
    flag_step(want, 2);
    ram_is(want, c.name);
    // $C113 steps slot 3 (X + 1): its acceleration lands in $043F.
    EXPECT_EQ(ram(0x043C + 3), c.acc < 0 ? 0x00 : c.acc) << c.name << ": $C113";
    EXPECT_EQ(ram(0x0404), c.frac) << c.name;
    EXPECT_EQ(ram(0x005E + 2), c.value_after) << c.name;
    EXPECT_EQ(g_cpu.X, 2) << c.name;
  }
}

TEST_F(Sequence, ReloadAndResetTest) {
  struct Case {
    const char* name;
    uint8_t v7a2, kind, dp09, v76a;
    bool reset;
    int value, side;  // dp $5E+2 and dp $47+2 after the reload, -1: none
  } cases[] = {
      {"reload, dp $09 = 5, $076A = 1: entry 3", 0x00, 0x01, 0x05, 0x01, false, 0x34, 2},
      {"reload, dp $09 = 4, $076A = 0: entry 0", 0x00, 0x01, 0x04, 0x00, false, 0x31, 1},
      {"$07A2 = $0E, kind 6: reset", 0x0E, 0x06, 0x00, 0x00, true, -1, -1},
      {"$07A2 = $0E, kind 7: nothing", 0x0E, 0x07, 0x00, 0x00, false, -1, -1},
      {"$07A2 = 1: nothing", 0x01, 0x06, 0x00, 0x00, false, -1, -1},
      // Bit 0 of dp $09 alone, the others set, then clear.
      {"reload, dp $09 = $FA, $076A = 0: entry 0", 0x00, 0x01, 0xFA, 0x00, false, 0x31, 1},
      {"reload, dp $09 = $03, $076A = 1: entry 3", 0x00, 0x01, 0x03, 0x01, false, 0x34, 2},
  };
  // Flags whose low three bits are 3, 4 or 6 take this path alike.
  for (uint8_t flags : {0x03, 0x04, 0x06}) {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0029 + 2) = flags;
      ram(0x07A2 + 2) = c.v7a2;
      ram(0x001C + 2) = c.kind;
      ram(0x0009) = c.dp09;
      ram(0x076A) = c.v76a;
      ram(0x005E + 2) = 0x77;
      ram(0x0047 + 2) = 0x77;
      ram(0x0257 + 2) = 0x77;
      g_cpu.X = 2;
      returned(call(fn_03_CF08_M1X1), c.name);
      Ram want = at_call();
      flag_step(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0257 + 2), c.reset ? 0x20 : 0x77) << c.name;
      EXPECT_EQ(ram(0x005E + 2), c.value < 0 ? 0x77 : c.value) << c.name;
      EXPECT_EQ(ram(0x0047 + 2), c.side < 0 ? 0x77 : c.side) << c.name;
      EXPECT_EQ(ram(0x0029 + 2), c.value >= 0 || c.reset ? 0x00 : flags) << c.name;
    }
  }
  // $CF7C alone: A must be $0E.
  SetUp();
  ram(0x001C + 2) = 0x06;
  ram(0x0257 + 2) = 0x77;
  g_cpu.X = 2;
  g_cpu.A = 0x0D;
  returned(call(fn_03_CF7C_M1X1));
  ram_is(at_call(), "$CF7C with A = $0D");
}

TEST_F(Sequence, OffsetStepAcrossSlots) {
  both_carries_afresh([&] {
    // dp $9E = 4: the offset goes to slot 2's byte, the restore to slot 4's.
    ram(0x009E) = 4;
    ram(0x005E + 2) = 0x00;
    ram(0x005E + 4) = 0x55;
    g_cpu.X = 2;
    g_cpu.Y = 0;
    returned(call(fn_03_CF45_M1X1));
    Ram want = at_call();
    offset_step(want, 2, 0);
    ram_is(want, "dp $9E = 4");
    EXPECT_EQ(ram(0x005E + 2), 0x01);
    EXPECT_EQ(ram(0x005E + 4), 0x00);
    EXPECT_EQ(g_cpu.X, 4);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
    // Decimal: $09 + 1 is $10, a whole step of 1.
    SetUp();
    ram(0x009E) = 2;
    ram(0x005E + 2) = 0x09;
    g_cpu.X = 2;
    g_cpu.Y = 0;
    g_cpu.flag_d = 1;
    returned(call(fn_03_CF45_M1X1));
    want = at_call();
    offset_step(want, 2, 0, true);
    ram_is(want, "decimal");
    EXPECT_EQ(ram(0x0000), 0x01);
    EXPECT_EQ(ram(0x005E + 2), 0x09);
    // $CF8A: $C140 on slot 3, then $C0AD on slot 3, X from dp $9E.
    SetUp();
    ram(0x009E) = 2;
    ram(0x005E + 2) = 0x30;
    ram(0x00A0 + 3) = ram(0x043C + 3) = 0;  // slot 3's speed, from 0
    g_cpu.X = 2;
    returned(call(bank_03_CF8A_M1X1));
    want = at_call();
    callee_model::slot_c140(want, 2);
    callee_model::next_slot_packed_step(want, want[0x9E]);
    ram_is(want, "$CF8A");
    EXPECT_EQ(ram(0x0000), 0x03) << "$C0AD's whole step";
    EXPECT_EQ(ram(0x043C + 3), 0x1C) << "$C140's acceleration";
    EXPECT_EQ(g_cpu.X, 2);
  });
}

TEST_F(Sequence, FlagStepResumesInItsEntries) {
  for (auto [flags, inner, at] : {std::tuple<uint8_t, TrovikEntryFn, uint32_t>{0x80, fn_03_CF45_M1X1, 0x03CF45},
                                  {0x40, fn_03_CF45_M1X1, 0x03CF45}}) {
    SetUp();
    ram(0x009E) = 2;
    ram(0x0029 + 2) = flags;
    ram(0x001C + 2) = 1;
    g_cpu.X = 2;
    frame(2);
    EXPECT_GT(prog2_resume_check(fn_03_CF08_M1X1, inner, at), 0) << (int)flags;
  }
  SetUp();
  ram(0x001C + 2) = 0x0D;
  ram(0x071A) = 0x01;
  ram(0x071C) = 0x20;
  g_cpu.X = 2;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_DC03_M1X1, fn_03_DC5E_M1X1, 0x03DC5E), 0);
}

TEST_F(Sequence, WindowCheck) {
  struct Case {
    const char* name;
    uint8_t kind, flags;
    uint16_t value;
    uint16_t lower;  // dp $00:dp $01, $FFFF: not written
    bool reset;
  } cases[] = {
      {"kind $14: nothing", 0x14, 0, 0x0000, 0xFFFF, false},
      {"kind 5: $0110", 0x05, 0, 0x0110, 0x0110, false},
      {"kind 5, one below", 0x05, 0x05, 0x010F, 0x0110, true},
      {"kind 2: $00D7", 0x02, 0, 0x00D7, 0x00D7, false},
      {"kind $10: $00D8", 0x10, 0, 0x00D8, 0x00D8, false},
      {"kind $30, one below: reset", 0x30, 0, 0x00D7, 0x00D8, true},
      {"at the upper bound: reset", 0x02, 0, 0x0258, 0x00D7, true},
      {"at the upper bound, flag 5: kept", 0x02, 0x05, 0x0258, 0x00D7, false},
      {"at the upper bound, kind $0D: kept", 0x0D, 0, 0x0258, 0x0110, false},
      {"at the upper bound, kind $31: kept", 0x31, 0, 0x0258, 0x00D8, false},
      {"at the upper bound, kind $32: kept", 0x32, 0, 0x0258, 0x00D8, false},
      {"one below the upper bound", 0x02, 0, 0x0257, 0x00D7, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x071A) = 0x01;
      ram(0x071C) = 0x20;
      ram(0x071B) = 0x02;
      ram(0x071D) = 0x10;
      ram(0x001C + 2) = c.kind;
      ram(0x0029 + 2) = c.flags;
      ram(0x021A + 2) = (uint8_t)c.value;
      ram(0x0079 + 2) = (uint8_t)(c.value >> 8);
      ram(0x0257 + 2) = 0x77;
      ram(0x0000) = ram(0x0001) = 0xFF;
      g_cpu.X = 2;
      g_cpu.Y = 0x44;
      returned(call(fn_03_DC03_M1X1), c.name);
      // The bounds high byte first in dp $00-$01 and dp $02-$03, then the
      // reset of $CDE2.
      Ram want = at_call();
      if (c.lower != 0xFFFF) {
        want[0x0000] = (uint8_t)(c.lower >> 8);
        want[0x0001] = (uint8_t)c.lower;
        want[0x0002] = 0x02;
        want[0x0003] = 0x58;
      }
      if (c.reset) callee_model::slot_reset(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0000) << 8 | ram(0x0001), c.lower) << c.name;
      if (c.lower != 0xFFFF) {
        EXPECT_EQ(ram(0x0002) << 8 | ram(0x0003), 0x0258) << c.name;
      }
      EXPECT_EQ(ram(0x0257 + 2), c.reset ? 0x20 : 0x77) << c.name;
      EXPECT_EQ(g_cpu.Y, c.kind == 0x14 ? 0x44 : c.kind) << c.name;
      EXPECT_EQ(g_cpu.X, 2) << c.name;
    }
  });
}

// $DC5E entered by its own row: the window check's reset call and return,
// which reset slot X as $CDE2 does (its cells 0, $0257,X = $20; slot 9
// also hides four sprite entries and, with dp $DB = $22, clears $0743).
// Work RAM whole against that model; A = 0 with Z set, X and Y kept, the
// carry from the compare of X with 9 (of dp $DB with $22 for slot 9).
TEST_F(Sequence, ResetCallOnItsOwn) {
  struct Case {
    const char* name;
    uint8_t x, db;
    uint16_t d;
  } cases[] = {
      {"slot 2", 2, 0x22, 0x0000},
      {"slot 8, direct page $0400", 8, 0x22, 0x0400},
      {"slot 9, dp $DB = $22", 9, 0x22, 0x0400},
      {"slot 9, dp $DB = $21", 9, 0x21, 0x0000},
  };
  for (const Case& c : cases) {
    SetUp();
    for (uint32_t a = 0x0000; a < 0x1000; a++)
      if (a < 0x0100 || a > 0x01FF) ram(a) = (uint8_t)(0x41 + (a % 0x3B));
    g_cpu.D = c.d;
    ram(c.d + 0xDB) = c.db;
    std::vector<uint8_t> want = ram_now();
    want[0x07A2 + c.x] = 0;
    for (uint32_t dp : {0x10u, 0x1Cu, 0x29u}) want[c.d + dp + c.x] = 0;
    for (uint32_t a : {0x0110u, 0x012Eu, 0x0792u, 0x03A2u}) want[a + c.x] = 0;
    want[0x0257 + c.x] = 0x20;
    if (c.x == 9) {
      for (uint32_t a : {0x09E1u, 0x09E5u, 0x09E9u, 0x09EDu}) want[a] = 0xF0;
      if (c.db == 0x22) want[0x0743] = 0;
    }
    g_cpu.X = c.x;
    g_cpu.Y = 0x5C;
    g_cpu.flag_v = 1;
    returned(call(fn_03_DC5E_M1X1), c.name);
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $" << (int)want[a];
    EXPECT_EQ(g_cpu.A & 0xFF, 0) << c.name;
    EXPECT_EQ(g_cpu.flag_z, 1) << c.name;
    EXPECT_EQ(g_cpu.flag_n, 0) << c.name;
    EXPECT_EQ(g_cpu.flag_c, c.x == 9 ? c.db >= 0x22 : c.x >= 9) << c.name;
    EXPECT_EQ(g_cpu.flag_v, 1) << c.name;
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x5C) << c.name;
  }
}

TEST_F(Sequence, Slot9Start) {
  struct Case {
    TrovikEntryFn fn;
    uint8_t power, mode;
  } cases[] = {{fn_03_BF6E_M1X1, 0, 0}, {fn_03_BF6E_M1X1, 1, 1}, {fn_03_BF6E_M1X1, 2, 1}, {fn_03_BF6E_M1X1, 3, 1},
               {fn_03_BF6E_M1X1, 4, 2}, {fn_03_BF76_M1X1, 0, 3}, {fn_03_BF76_M1X1, 4, 3}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0756) = c.power;
    ram(0x0085 + 2) = 0x12;
    ram(0x0226 + 2) = 0x34;
    ram(0x0244 + 2) = 0x05;
    g_cpu.X = 2;
    g_cpu.Y = 0x66;
    returned(call(c.fn));
    // $BD80's stretch: slot 9 placed at slot 2, its flag and the mode.
    Ram want = at_call();
    want[0x020C] = c.fn == fn_03_BF76_M1X1 ? 0x03 : 0x00;
    want[0x25] = 0x2E;
    want[0x82] = want[0x85 + 2];
    want[0x0223] = want[0x0226 + 2];
    want[0xC5] = 0x01;
    want[0x0241] = (uint8_t)(want[0x0244 + 2] - 8);
    want[0x32] = want[0x19] = 0x01;
    want[0x0499] = 0x03;
    if (want[0x020C] < 2) want[0x020C] = want[0x0756] >= 2 ? want[0x0756] >> 1 : want[0x0756];
    want[0x0260] = 0x30;
    want[0x1603] = 0x02;
    ram_is(want, std::to_string(c.power));
    EXPECT_EQ(ram(0x020C), c.mode) << (int)c.power;
    EXPECT_EQ(ram(0x0025), 0x2E);
    EXPECT_EQ(ram(0x0082), 0x12);
    EXPECT_EQ(ram(0x0223), 0x34);
    EXPECT_EQ(ram(0x00C5), 0x01);
    EXPECT_EQ(ram(0x0241), 0xFD);
    EXPECT_EQ(ram(0x0032), 0x01);
    EXPECT_EQ(ram(0x0019), 0x01);
    EXPECT_EQ(ram(0x0499), 0x03);
    EXPECT_EQ(ram(0x0260), 0x30);
    EXPECT_EQ(ram(0x1603), 0x02);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x02);
    EXPECT_EQ(g_cpu.X, 2);
    EXPECT_EQ(g_cpu.Y, 0x66);
  }
}

TEST_F(Sequence, Slot9Step) {
  struct Case {
    const char* name;
    uint8_t flag, dp09, v747, mode;
    uint8_t flag_after;
    int v241_drop, chain, e72e, e8e1;
  } cases[] = {
      {"0: nothing", 0x00, 0, 0, 0, 0x00, 0, 0, 0, 0},
      {"5, counted: 6 and the chain", 0x05, 0, 0, 0, 0x06, 1, 1, 0, 0},
      {"5, not counted", 0x05, 1, 0, 0, 0x05, 0, 0, 0, 0},
      {"$10, counted", 0x10, 0, 0, 0, 0x11, 1, 1, 0, 0},
      {"$11, counted: the end", 0x11, 0, 0, 0, 0x80, 1, 1, 0, 0},
      {"$7F, counted: $80", 0x7F, 0, 0, 0, 0x80, 1, 1, 0, 0},
      {"$80, $0747 set: the chain", 0x80, 0, 1, 0, 0x80, 0, 1, 0, 0},
      {"$80, mode 0", 0x80, 0, 0, 0, 0x80, 0, 1, 1, 0},
      {"$80, mode 3", 0x80, 0, 0, 3, 0x80, 0, 1, 1, 0},
      {"$80, mode 2", 0x80, 0, 0, 2, 0x80, 0, 1, 0, 1},
      {"$80, mode 1", 0x80, 0, 0, 1, 0x80, 0, 1, 0, 0},
      // dp $09's low two bits alone count.
      {"5, dp $09 $FC: counted", 0x05, 0xFC, 0, 0, 0x06, 1, 1, 0, 0},
      {"5, dp $09 $03: not counted", 0x05, 0x03, 0, 0, 0x05, 0, 0, 0, 0},
      {"5, dp $09 $02: not counted", 0x05, 0x02, 0, 0, 0x05, 0, 0, 0, 0},
  };
  // The chain's records and the mode's pair add: with either carry on entry.
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0032) = c.flag;
      ram(0x0009) = c.dp09;
      ram(0x0747) = c.v747;
      ram(0x020C) = c.mode;
      ram(0x0241) = 0x40;
      ram(0x0260) = 0x30;
      ram(0x0050) = 0;  // $E86D probes for no side
      // Slot 9's value $0150 inside $DC03's window ($00D7-$0258): kept.
      ram(0x071A) = 0x01;
      ram(0x071C) = 0x20;
      ram(0x071B) = 0x02;
      ram(0x071D) = 0x10;
      ram(0x0223) = 0x50;
      ram(0x0082) = 0x01;
      returned(call(fn_03_BDC3_M1X1), c.name);
      Ram want = at_call();
      slot9_step(want);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0032), c.flag_after) << c.name;
      // (Mode 2's $CF8A moves slot 10, whose position byte $0237 + 10 it is.)
      if (!c.e8e1) {
        EXPECT_EQ(ram(0x0241), 0x40 - c.v241_drop) << c.name;
      }
      EXPECT_EQ(ram(0x009E), 9) << c.name;
      for (uint16_t cnt : {kCntFD39, kCntFDCB, kCntE9CC, kCntED03, kCntE2ED})
        EXPECT_EQ(ram(cnt), c.chain) << c.name << std::hex << ": " << cnt;
      EXPECT_EQ(ram(kCntE72E), c.e72e) << c.name;
      EXPECT_EQ(ram(kCntE8E1), c.e8e1) << c.name;
      const bool ended = c.flag != 0x80 && c.flag_after == 0x80;
      EXPECT_EQ(ram(0x0067), ended ? 0x10 : at_call()[0x0067]) << c.name;
      EXPECT_EQ(ram(0x0050), ended ? 0x01 : 0x00) << c.name;
      EXPECT_EQ(ram(0x0260), ended ? 0x00 : 0x30) << c.name;
      if (!c.chain) {
        // Returned by itself: X = 9, A = dp $32 (zero set only for 0).
        EXPECT_EQ(g_cpu.X, 9) << c.name;
        EXPECT_EQ(g_cpu.A & 0xFF, c.flag_after) << c.name;
        EXPECT_EQ(g_cpu.flag_z, c.flag_after == 0) << c.name;
        if (c.flag_after) {
          EXPECT_EQ(g_cpu.flag_c, 0) << c.name << ": below 6";
        }
      }
    }
  });
}

// $BDEC and $BE60 entered from the interpreter directly (their dispatch
// rows): $BDEC hands $CF08 the caller's registers, not X = 9, then runs
// $E72E and the chain; $BE60 runs the chain's six calls once each and
// returns.
TEST_F(Sequence, PairAndChainEnteredDirectly) {
  // Slot 2 on $CF08's reload path: dp $09 = 5, $076A = 1 give dp $47 + 2 =
  // 2 and dp $5E + 2 = the table byte at $CE66; slot 9's bytes stay.
  ram(0x009E) = 2;
  ram(0x0029 + 2) = 0x03;
  ram(0x07A2 + 2) = 0x00;
  ram(0x0009) = 0x05;
  ram(0x076A) = 0x01;
  g_cpu.X = 2;
  g_cpu.A = 0x44;
  returned(call(fn_03_BDEC_M1X1));
  Ram want = at_call();
  pair_and_chain(want, 2);
  ram_is(want, "$BDEC");
  EXPECT_EQ(ram(0x0029 + 2), 0x00);
  EXPECT_EQ(ram(0x0047 + 2), 0x02);
  EXPECT_EQ(ram(0x005E + 2), 0x34);
  EXPECT_EQ(ram(kCntE72E), 1);
  EXPECT_EQ(ram(kCntE8E1), 0);
  for (uint16_t cnt : {kCntFD39, kCntFDCB, kCntE9CC, kCntED03}) EXPECT_EQ(ram(cnt), 1) << std::hex << cnt;
  EXPECT_EQ(ram(kCntE2ED), 0) << "dp $09 odd: $DE55 returns at its first gate";

  SetUp();
  ram(0x009E) = 4;
  ram(0x0009) = 0x04;
  g_cpu.X = 4;
  returned(call(fn_03_BE60_M1X1));
  want = at_call();
  chain(want, 4);
  ram_is(want, "$BE60");
  for (uint16_t cnt : {kCntFD39, kCntFDCB, kCntE9CC, kCntED03, kCntE2ED})
    EXPECT_EQ(ram(cnt), 1) << std::hex << cnt;
  EXPECT_EQ(ram(kCntE72E), 0);
  EXPECT_EQ(ram(kCntE8E1), 0);
  EXPECT_EQ(ram(0x009E), 4) << "no slot 9 here";
}

}  // namespace
