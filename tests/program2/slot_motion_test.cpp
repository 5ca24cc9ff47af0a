// Program 2, bank $03 on the machine: the slot resets $CDE2, $CDE5 and
// $D56B, the accelerating motion step $C18B with its presets and next-slot
// entries, the packed-speed step $C0BA with $C0B4 and $C0AD, the lone RTS
// $C1F9 (with the lone RTS routines $B838 and $DE4E), the counter step
// $C5FC and the kind dispatch $C60B.
#include <random>

#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_CDE2_M1X1(CpuState* cpu);
uint32_t fn_03_CDE5_M1X1(CpuState* cpu);
uint32_t bank_03_D56B_M1X1(CpuState* cpu);
uint32_t fn_03_C18B_M1X1(CpuState* cpu);
uint32_t fn_03_C15C_M1X1(CpuState* cpu);
uint32_t fn_03_C153_M1X1(CpuState* cpu);
uint32_t fn_03_C142_M1X1(CpuState* cpu);
uint32_t bank_03_C140_M1X1(CpuState* cpu);
uint32_t bank_03_C13A_M1X1(CpuState* cpu);
uint32_t fn_03_C113_M1X1(CpuState* cpu);
uint32_t fn_03_C0BA_M1X1(CpuState* cpu);
uint32_t fn_03_C0B4_M1X1(CpuState* cpu);
uint32_t fn_03_C0AD_M1X1(CpuState* cpu);
uint32_t fn_03_C1F9_M1X1(CpuState* cpu);
uint32_t fn_03_B838_M1X1(CpuState* cpu);
uint32_t fn_03_DE4E_M1X1(CpuState* cpu);
uint32_t fn_03_C5FC_M1X1(CpuState* cpu);
uint32_t fn_03_C60B_M1X1(CpuState* cpu);

namespace {

// The cells one slot reset touches, for slot x.
std::vector<uint16_t> reset_cells(uint8_t x) {
  return {(uint16_t)(0x0010 + x),  (uint16_t)(0x001C + x),  (uint16_t)(0x0029 + x),
          (uint16_t)(0x0110 + x),  (uint16_t)(0x012E + x),  (uint16_t)(0x0792 + x),
          (uint16_t)(0x03A2 + x),  (uint16_t)(0x0257 + x)};
}

// The cartridge bytes these routines read: the limit table at $C14D, and
// for the kind dispatch the guest's jump through dp $04-$05 at $C62C with
// pointers to stand-ins that note their entry in $1F70.
class SlotsImage : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03C14D, {0x05, 0x04});
      img.put(0x03C62C, {0x6C, 0x04, 0x00});
      for (uint8_t n : {0x00, 0x14, 0x15}) {
        const uint16_t at = (uint16_t)(0xF900 + 8 * n);
        img.word(0x03C62F + 2 * n, at);
        img.put(0x030000 | at, {0xA9, n, 0x8F, 0x70, 0x1F, 0x7E, 0x60});
      }
    });
  }
};

class SlotReset : public SlotsImage {
 protected:
  void fill(uint8_t v) {
    for (uint8_t x = 0; x < 11; x++) {
      for (uint16_t a : reset_cells(x)) ram(a) = v;
      ram(0x07A2 + x) = v;
    }
    for (uint16_t a : {0x09E1, 0x09E5, 0x09E9, 0x09ED, 0x0743}) ram(a) = v;
  }
};

TEST_F(SlotReset, OneSlot) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, db;
    bool hidden, cleared743, carry, keeps7a2;
  } cases[] = {
      {"slot 9, dp $DB = $22", fn_03_CDE2_M1X1, 9, 0x22, true, true, true, false},
      {"slot 9, dp $DB = $21", fn_03_CDE2_M1X1, 9, 0x21, true, false, false, false},
      {"slot 9, dp $DB = $23", fn_03_CDE2_M1X1, 9, 0x23, true, false, true, false},
      {"slot 8", fn_03_CDE2_M1X1, 8, 0x22, false, false, false, false},
      {"slot $0A", fn_03_CDE2_M1X1, 0x0A, 0x22, false, false, true, false},
      {"$CDE5, slot 3", fn_03_CDE5_M1X1, 3, 0x22, false, false, false, true},
      {"$CDE5, slot 9", fn_03_CDE5_M1X1, 9, 0x22, true, true, true, true},
  };
  for (const Case& c : cases) {
    SetUp();
    fill(0x77);
    ram(0x00DB) = c.db;
    g_cpu.X = c.x;
    g_cpu.Y = 0x1234;
    g_cpu.flag_v = 1;
    const std::vector<uint8_t> before = ram_now();
    returned(call(c.fn), c.name);
    Ram want = at_call();
    callee_model::slot_reset(want, c.x, c.fn == fn_03_CDE2_M1X1);
    ram_is(want, c.name);
    for (uint16_t a : reset_cells(c.x)) EXPECT_EQ(ram(a), a == 0x0257 + c.x ? 0x20 : 0x00) << c.name << std::hex << a;
    EXPECT_EQ(ram(0x07A2 + c.x), c.keeps7a2 ? 0x77 : 0x00) << c.name;
    for (uint16_t a : {0x09E1, 0x09E5, 0x09E9, 0x09ED}) EXPECT_EQ(ram(a), c.hidden ? 0xF0 : 0x77) << c.name;
    EXPECT_EQ(ram(0x0743), c.cleared743 ? 0x00 : 0x77) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, 0x00) << c.name;
    EXPECT_EQ(g_cpu.flag_z, 1) << c.name;
    EXPECT_EQ(g_cpu.flag_n, 0) << c.name;
    EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << c.name;
    EXPECT_EQ(g_cpu.flag_v, 1) << c.name;
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x1234) << c.name;
    std::vector<uint32_t> others = changed_outside(before, {{0x09E1, 0x09ED}, {0x0743, 0x0743}});
    for (uint32_t a : others) {
      bool mine = a == 0x07A2u + c.x;
      for (uint16_t r : reset_cells(c.x)) mine |= a == r;
      EXPECT_TRUE(mine) << c.name << ": $" << std::hex << a;
    }
  }
}

TEST_F(SlotReset, SlotsEightToZero) {
  fill(0x55);
  ram(0x00DB) = 0x22;
  ram(0x009E) = 0x06;
  ram(0x06CB) = 0x99;
  g_cpu.Y = 0x0042;
  returned(call(bank_03_D56B_M1X1));
  Ram want = at_call();
  for (int x = 8; x >= 0; x--) callee_model::slot_reset(want, (uint8_t)x);
  want[0x06CB] = 0;
  ram_is(want);
  for (uint8_t x = 0; x <= 8; x++) {
    for (uint16_t a : reset_cells(x)) EXPECT_EQ(ram(a), a == 0x0257 + x ? 0x20 : 0x00) << (int)x;
    EXPECT_EQ(ram(0x07A2 + x), 0) << (int)x;
  }
  for (uint16_t a : reset_cells(9)) EXPECT_EQ(ram(a), 0x55);
  EXPECT_EQ(ram(0x07A2 + 9), 0x55);
  for (uint16_t a : {0x09E1, 0x09E5, 0x09E9, 0x09ED, 0x0743}) EXPECT_EQ(ram(a), 0x55);
  EXPECT_EQ(ram(0x06CB), 0x00);
  EXPECT_EQ(g_cpu.X, 0x06);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x00);
  EXPECT_EQ(g_cpu.flag_c, 0);
  EXPECT_EQ(g_cpu.Y, 0x0042);
}

// A direct-page operand costs a cycle more while D's low byte is not 0.
TEST_F(SlotReset, DirectPageOffByOneCycle) {
  uint64_t aligned = 0, offset = 0;
  for (uint16_t d : {0x0000, 0x0001}) {
    SetUp();
    g_cpu.D = d;
    ram(d + 0xDB) = 0x22;
    g_cpu.X = 9;
    returned(call(fn_03_CDE2_M1X1));
    (d ? offset : aligned) = cycles();
  }
  EXPECT_EQ(offset, aligned + 4);  // dp $DB and the three dp,X stores
}

// ---- the motion steps -------------------------------------------------------

struct Motion {
  uint8_t s, sf, lo, hi, pf, acc, dec, lim, a;
};
struct MotionOut {
  uint8_t s, sf, lo, hi, pf, dp07, y;
};

// $C18B as its description reads, with the decimal flag clear.
MotionOut model_c18b(const Motion& m) {
  MotionOut o{};
  unsigned t = m.pf + m.sf;
  o.pf = (uint8_t)t;
  unsigned c = t >> 8;
  const uint8_t ext = (m.s & 0x80) ? 0xFF : 0x00;
  o.y = o.dp07 = ext;
  t = m.s + m.lo + c;
  o.lo = (uint8_t)t;
  c = t >> 8;
  o.hi = (uint8_t)(m.hi + ext + c);
  t = m.sf + m.acc;
  o.sf = (uint8_t)t;
  o.s = (uint8_t)(m.s + (t >> 8));
  if (!((uint8_t)(o.s - m.lim) & 0x80) && o.sf >= 0x80) {
    o.s = m.lim;
    o.sf = 0;
  }
  if (!m.a) return o;
  const uint8_t neg = (uint8_t)(~m.lim + 1);
  o.dp07 = neg;
  const int d = o.sf - m.dec;
  o.sf = (uint8_t)d;
  o.s = (uint8_t)(o.s - (d < 0 ? 1 : 0));
  if (((uint8_t)(o.s - neg) & 0x80) && o.sf < 0x80) {
    o.s = neg;
    o.sf = 0xFF;
  }
  return o;
}

class MotionStep : public SlotsImage {
 protected:
  static void put(uint8_t x, const Motion& m) {
    ram(0x00A0 + x) = m.s;
    ram(0x043C + x) = m.sf;
    ram(0x0237 + x) = m.lo;
    ram(0x00BB + x) = m.hi;
    ram(0x041C + x) = m.pf;
    ram(0x0000) = m.acc;
    ram(0x0001) = m.dec;
    ram(0x0002) = m.lim;
  }
  static MotionOut got(uint8_t x) {
    return {ram(0x00A0 + x), ram(0x043C + x), ram(0x0237 + x), ram(0x00BB + x), ram(0x041C + x), ram(0x0007),
            (uint8_t)g_cpu.Y};
  }
  static void same(const MotionOut& g, const MotionOut& w, const std::string& what) {
    EXPECT_EQ(g.s, w.s) << what << ": speed";
    EXPECT_EQ(g.sf, w.sf) << what << ": speed fraction";
    EXPECT_EQ(g.lo, w.lo) << what << ": position low";
    EXPECT_EQ(g.hi, w.hi) << what << ": position high";
    EXPECT_EQ(g.pf, w.pf) << what << ": position fraction";
    EXPECT_EQ(g.dp07, w.dp07) << what << ": dp $07";
    EXPECT_EQ(g.y, w.y) << what << ": Y";
  }
};

TEST_F(MotionStep, AcceleratingStepAgainstItsModel) {
  std::mt19937 rng(0xC18B);
  for (int k = 0; k < 400; k++) {
    SetUp();
    enter_with_carry(k & 1);
    Motion m{};
    uint8_t* b = &m.s;
    for (int i = 0; i < 9; i++) b[i] = (uint8_t)rng();
    if (k % 3 == 0) m.a = 0;
    const uint8_t x = (uint8_t)(rng() % 9);
    put(x, m);
    g_cpu.X = x;
    g_cpu.A = m.a;
    returned(call(fn_03_C18B_M1X1));
    Ram want = at_call();
    callee_model::motion_step(want, x, m.a != 0);
    ram_is(want, "case " + std::to_string(k));
    same(got(x), model_c18b(m), "case " + std::to_string(k));
    EXPECT_EQ(g_cpu.X, x);
    if (!m.a) {
      EXPECT_EQ(g_cpu.A & 0xFF, 0);
      EXPECT_EQ(g_cpu.flag_z, 1);
    }
  }
}

TEST_F(MotionStep, AcceleratingStepEdges) {
  struct Case {
    const char* name;
    Motion in;
    uint8_t s, sf, lo, hi;
  } cases[] = {
      // Bit 7 of the speed: the position moves by the speed plus $FF00.
      {"negative speed, no carry", {0xFE, 0x00, 0x01, 0x05, 0x00, 0x00, 0, 0x10, 0}, 0xFE, 0x00, 0xFF, 0x04},
      {"negative speed, carry", {0xFE, 0x00, 0x10, 0x05, 0x00, 0x00, 0, 0x10, 0}, 0xFE, 0x00, 0x0E, 0x05},
      // At the limit with the fraction below $80: no clamp this call.
      {"past the limit, fraction low", {0x05, 0x10, 0, 0, 0, 0x10, 0, 0x04, 0}, 0x05, 0x20, 0x05, 0x00},
      {"past the limit, fraction high", {0x05, 0x70, 0, 0, 0, 0x10, 0, 0x04, 0}, 0x04, 0x00, 0x05, 0x00},
      // $7F against $F0: the difference $8F has bit 7 set, no clamp.
      {"CMP's sign, not a signed compare", {0x7F, 0x90, 0, 0, 0, 0x00, 0, 0xF0, 0}, 0x7F, 0x90, 0x7F, 0x00},
      // The second stage clamps to the negated limit with the fraction $FF.
      {"second stage clamps", {0xFB, 0x40, 0, 0, 0, 0x00, 0x20, 0x04, 1}, 0xFC, 0xFF, 0xFB, 0xFF},
      {"second stage, no clamp", {0x00, 0x30, 0, 0, 0, 0x00, 0x20, 0x04, 1}, 0x00, 0x10, 0x00, 0x00},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      put(3, c.in);
      g_cpu.X = 3;
      g_cpu.A = c.in.a;
      returned(call(fn_03_C18B_M1X1), c.name);
      Ram want = at_call();
      callee_model::motion_step(want, 3, c.in.a != 0);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x00A3), c.s) << c.name;
      EXPECT_EQ(ram(0x043F), c.sf) << c.name;
      EXPECT_EQ(ram(0x023A), c.lo) << c.name;
      EXPECT_EQ(ram(0x00BE), c.hi) << c.name;
    }
  });
}

// The presets: the acceleration, the limit, the slot and the X returned.
TEST_F(MotionStep, PresetEntries) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, y, dp29;
    uint8_t slot, acc, lim;
    bool reloads;
  } cases[] = {
      {"$C15C: limit from A", fn_03_C15C_M1X1, 4, 0, 0, 4, 0x33, 0x07, false},
      {"$C153: $50 and the table's index 1", fn_03_C153_M1X1, 4, 0, 0, 4, 0x50, 0x04, false},
      {"$C142: Y, limit 3, next slot", fn_03_C142_M1X1, 4, 0x21, 0, 5, 0x21, 0x03, true},
      {"$C142 from X = $FF: slot 0", fn_03_C142_M1X1, 0xFF, 0x21, 0, 0, 0x21, 0x03, true},
      {"$C140: $1C, limit 3", bank_03_C140_M1X1, 4, 0x99, 0, 5, 0x1C, 0x03, true},
      {"$C13A: $0F, limit 2", bank_03_C13A_M1X1, 4, 0x99, 0, 5, 0x0F, 0x02, true},
      {"$C113, flag $05: $20", fn_03_C113_M1X1, 4, 0x99, 0x05, 5, 0x20, 0x03, true},
      {"$C113, flag $85: $3D", fn_03_C113_M1X1, 4, 0x99, 0x85, 5, 0x3D, 0x03, true},
      {"$C113, flag $04: $3D", fn_03_C113_M1X1, 4, 0x99, 0x04, 5, 0x3D, 0x03, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0000) = 0x33;
    ram(0x009E) = 0x07;
    ram(0x0029 + c.x) = c.dp29;
    // A speed fraction that the acceleration carries out of, with the
    // speed far past any limit: the clamp shows the limit.
    const uint8_t slot = c.slot;
    ram(0x00A0 + slot) = 0x40;
    ram(0x043C + slot) = 0x78;
    ram(0x0237 + slot) = ram(0x041C + slot) = 0;  // the position, from 0
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    g_cpu.A = 0x07;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    want[0x00] = c.acc;
    want[0x02] = c.lim;
    callee_model::motion_step(want, slot, false);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0000), c.acc) << c.name << ": acceleration";
    EXPECT_EQ(ram(0x0002), c.lim) << c.name << ": limit";
    EXPECT_EQ(ram(0x00A0 + slot), c.lim) << c.name << ": clamped speed";
    EXPECT_EQ(ram(0x043C + slot), 0x00) << c.name;
    EXPECT_EQ(ram(0x0237 + slot), 0x40) << c.name << ": moved by the old speed";
    EXPECT_EQ(g_cpu.X, c.reloads ? 0x07 : c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x00) << c.name;
  }
}

struct Packed {
  uint8_t whole, frac, ext;
};

class PackedStep : public SlotsImage {};

TEST_F(PackedStep, AgainstItsModel) {
  std::mt19937 rng(0xC0BA);
  for (int k = 0; k < 400; k++) {
    SetUp();
    enter_with_carry(k & 1);
    const uint8_t x = (uint8_t)(rng() % 9), p = (uint8_t)rng(), pf = (uint8_t)rng(), lo = (uint8_t)rng(),
                  hi = (uint8_t)rng();
    ram(0x005D + x) = p;
    ram(0x0401 + x) = pf;
    ram(0x0219 + x) = lo;
    ram(0x0078 + x) = hi;
    g_cpu.X = x;
    returned(call(fn_03_C0BA_M1X1));
    Ram want = at_call();
    callee_model::packed_step(want, x);
    ram_is(want, "case " + std::to_string(k));
    uint8_t whole = p >> 4;
    if (whole >= 8) whole |= 0xF0;
    const uint8_t frac = (uint8_t)(p << 4), ext = (whole & 0x80) ? 0xFF : 0;
    const unsigned f = pf + frac, c = f >> 8;
    const unsigned l = lo + whole + c;
    const std::string what = "case " + std::to_string(k);
    EXPECT_EQ(ram(0x0401 + x), (uint8_t)f) << what;
    EXPECT_EQ(ram(0x0219 + x), (uint8_t)l) << what;
    EXPECT_EQ(ram(0x0078 + x), (uint8_t)(hi + ext + (l >> 8))) << what;
    EXPECT_EQ(ram(0x0000), whole) << what;
    EXPECT_EQ(ram(0x0001), frac) << what;
    EXPECT_EQ(ram(0x0002), ext) << what;
    EXPECT_EQ(ram(0x0EB6), whole) << what;
    EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t)(whole + c)) << what;
    EXPECT_EQ(g_cpu.flag_c, (whole + c) > 0xFF ? 1 : 0) << what;
    EXPECT_EQ(g_cpu.Y, ext) << what;
    EXPECT_EQ(g_cpu.X, x) << what;
  }
}

TEST_F(PackedStep, Edges) {
  struct Case {
    const char* name;
    uint8_t p, pf;
    uint8_t whole, frac, ext, a, c;
    uint16_t pos;  // from $1234
  } cases[] = {
      {"$80: -8", 0x80, 0x00, 0xF8, 0x00, 0xFF, 0xF8, 0, 0x122C},
      {"$7F: +7 and $F0", 0x7F, 0x00, 0x07, 0xF0, 0x00, 0x07, 0, 0x123B},
      {"$F0: one down", 0xF0, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0, 0x1233},
      {"$FF with $10: the fraction carries", 0xFF, 0x10, 0xFF, 0xF0, 0xFF, 0x00, 1, 0x1234},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x005D + 2) = c.p;
      ram(0x0401 + 2) = c.pf;
      set16(0x0219 + 2, 0);
      ram(0x0219 + 2) = 0x34;
      ram(0x0078 + 2) = 0x12;
      g_cpu.X = 2;
      returned(call(fn_03_C0BA_M1X1), c.name);
      Ram want = at_call();
      callee_model::packed_step(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0000), c.whole) << c.name;
      EXPECT_EQ(ram(0x0001), c.frac) << c.name;
      EXPECT_EQ(ram(0x0002), c.ext) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
      EXPECT_EQ(g_cpu.flag_c, c.c) << c.name;
      EXPECT_EQ(ram(0x0219 + 2) | ram(0x0078 + 2) << 8, c.pos) << c.name;
    }
  });
}

TEST_F(PackedStep, SlotZeroAndNextSlotEntries) {
  both_carries_afresh([&] {
    // $C0B4 with $070E set: nothing changes, A = $070E.
    ram(0x070E) = 0x42;
    ram(0x005D) = 0x10;
    g_cpu.X = 5;
    g_cpu.Y = 0x33;
    std::vector<uint8_t> before = ram_now();
    returned(call(fn_03_C0B4_M1X1));
    ram_is(at_call(), "$070E set");
    EXPECT_TRUE(changed_outside(before, {}).empty());
    EXPECT_EQ(g_cpu.A & 0xFF, 0x42);
    EXPECT_EQ(g_cpu.X, 5);
    EXPECT_EQ(g_cpu.Y, 0x33);
    // With $070E clear: slot 0, X = 0.
    SetUp();
    ram(0x070E) = 0;
    ram(0x0219) = ram(0x0401) = 0;
    ram(0x005D) = 0x10;
    g_cpu.X = 5;
    returned(call(fn_03_C0B4_M1X1));
    Ram want = at_call();
    callee_model::slot0_step(want);
    ram_is(want, "$070E clear");
    EXPECT_EQ(ram(0x0219), 0x01);
    EXPECT_EQ(g_cpu.X, 0);
    // $C0AD: the slot after the caller's, X back from dp $9E; $FF wraps to 0.
    for (uint8_t x : {0x03, 0xFF}) {
      SetUp();
      ram(0x009E) = 0x06;
      const uint8_t slot = (uint8_t)(x + 1);
      ram(0x005D + slot) = 0x20;
      ram(0x0219 + slot) = ram(0x0401 + slot) = 0;
      g_cpu.X = x;
      returned(call(fn_03_C0AD_M1X1));
      want = at_call();
      callee_model::packed_step(want, slot);
      ram_is(want, "$C0AD");
      EXPECT_EQ(ram(0x0219 + slot), 0x02) << (int)x;
      EXPECT_EQ(g_cpu.A & 0xFF, 0x02) << (int)x;
      EXPECT_EQ(g_cpu.X, 0x06) << (int)x;
    }
  });
}

// $C142 stopped at its call of $C15C ends as the whole run, and $C13A's
// and $C140's presets resume at the shared code.
TEST_F(MotionStep, ResumeAtTheSharedEntries) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint32_t at;
  } pairs[] = {
      {bank_03_C140_M1X1, fn_03_C142_M1X1, 0x03C142},
      {fn_03_C153_M1X1, fn_03_C15C_M1X1, 0x03C15C},
      {fn_03_C0B4_M1X1, fn_03_C0BA_M1X1, 0x03C0BA},
      {fn_03_CDE2_M1X1, fn_03_CDE5_M1X1, 0x03CDE5},
      {fn_03_C18B_M1X1, fn_03_C1F9_M1X1, 0x03C1F9},
  };
  for (const Pair& p : pairs) {
    SetUp();
    ram(0x009E) = 0x02;
    ram(0x070E) = 0;  // $C0B4 goes on into $C0BA
    ram(0x005D) = 0x35;
    ram(0x00A3) = 0x12;
    g_cpu.X = 2;
    g_cpu.Y = 0x11;
    g_cpu.A = 0;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << std::hex << p.at;
  }
}

// ---- the lone RTS, the counter step and the kind dispatch ---------------------

// The one-instruction routines $C1F9, $B838 and $DE4E (each the last byte
// of a longer routine): nothing but the return.
TEST_F(SlotReset, LoneReturnsAndCounterStep) {
  for (TrovikEntryFn fn : {fn_03_C1F9_M1X1, fn_03_B838_M1X1, fn_03_DE4E_M1X1}) {
    SetUp();
    g_cpu.A = 0x1234;
    g_cpu.X = 7;
    g_cpu.flag_c = 1;
    const std::vector<uint8_t> before = ram_now();
    returned(call(fn));
    ram_is(at_call());
    EXPECT_TRUE(changed_outside(before, {}).empty());
    EXPECT_EQ(g_cpu.A, 0x1234);
    EXPECT_EQ(g_cpu.X, 7);
    EXPECT_EQ(g_cpu.flag_c, 1);
  }
  for (auto [v, want] : {std::pair<uint8_t, uint8_t>{0xFE, 0x01}, {0x10, 0x13}}) {
    SetUp();
    ram(0x0739) = v;
    ram(0x073B) = 0x55;
    ram(0x009E) = 0x84;
    returned(call(fn_03_C5FC_M1X1));
    Ram model = at_call();
    model[0x0739] = (uint8_t)(v + 3);
    model[0x073B] = 0;
    ram_is(model);
    EXPECT_EQ(ram(0x0739), want);
    EXPECT_EQ(ram(0x073B), 0);
    EXPECT_EQ(g_cpu.X, 0x84);
    EXPECT_EQ(g_cpu.flag_n, 1);
  }
}

TEST_F(SlotReset, KindDispatchHandsOverThroughThePointer) {
  struct Case {
    const char* name;
    uint8_t kind, v238;
    uint8_t v238_after, v3d9_after, entry;
  } cases[] = {
      {"kind $14", 0x14, 0xF9, 0x01, 0x01, 0x14},
      {"kind $15", 0x15, 0x20, 0x20, 0x00, 0x15},
      {"kind $80: entry 0", 0x80, 0x20, 0x20, 0x00, 0x00},
      {"kind 0", 0x00, 0x20, 0x28, 0x01, 0x00},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x001C + 2) = c.kind;
      ram(0x0238 + 2) = c.v238;
      g_cpu.X = 2;
      returned(call(fn_03_C60B_M1X1), c.name);
      Ram want = at_call();
      if (c.kind < 0x15) {
        want[0x0238 + 2] += 8;
        want[0x03D9 + 2] = 1;
      }
      const uint8_t y = (uint8_t)(c.kind << 1);
      want[0x04] = image_[Prog2Image::offset(0x03C62F + y)];
      want[0x05] = image_[Prog2Image::offset(0x03C630 + y)];
      want[0x1F70] = c.entry;  // the stand-in the pointer reaches
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0238 + 2), c.v238_after) << c.name;
      EXPECT_EQ(ram(0x03D9 + 2), c.v3d9_after ? c.v3d9_after : at_call()[0x03D9 + 2]) << c.name;
      // The guest's code at $C62C jumps through dp $04-$05: here to the
      // stand-in, which notes the entry it came from.
      EXPECT_EQ(ram(0x1F70), c.entry) << c.name;
      EXPECT_EQ(g_cpu.Y & 0xFF, (uint8_t)(c.kind << 1)) << c.name;
      EXPECT_EQ(g_cpu.X, 2) << c.name;
    }
  });
}

}  // namespace
