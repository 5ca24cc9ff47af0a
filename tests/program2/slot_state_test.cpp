// Program 2, bank $03 on the machine: the reference record test $DDBE, the
// state cell step $DF52 with its tail $DF6C, the slot update $DD81, the
// state set-up $DE42 with the RTS $DE4E, and the slot overlap handler
// $DE55. Subsystem 16 and 19 callees are guest stand-ins that count their
// calls and steer the results these routines test.
#include <utility>
#include <vector>

#include "callee_models_14_15.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t bank_03_DDBE_M1X1(CpuState* cpu);
uint32_t bank_03_DF52_M1X1(CpuState* cpu);
uint32_t fn_03_DF6C_M1X1(CpuState* cpu);
uint32_t bank_03_DD81_M1X1(CpuState* cpu);
uint32_t fn_03_DE42_M1X1(CpuState* cpu);
uint32_t fn_03_DE4E_M1X1(CpuState* cpu);
uint32_t fn_03_DE55_M1X1(CpuState* cpu);

namespace {

enum : uint16_t {
  kOverlap = 0x1F50,   // bit 0: $EAB7's carry
  kSeenY = 0x1F51,     // the Y $EAB7 was given
  kBusy = 0x1F52,      // bit 0: $E2ED's carry
  kSide = 0x1F53,      // the Y $E043 returns
  kSeenE07E = 0x1F54,  // the A $E07E was given
  kCntE07E = 0x1F55,
  kCntE1BE = 0x1F56,
  kCntE79D = 0x1F57,
  kPool0 = 0x0B25,  // the effect pool's slot 0: 1 once $05:D2B1 starts an effect
  kCntE789 = 0x1F59,
  kCntEAB7 = 0x1F5A,
  kCntE04F = 0x1F5B,
};

using Cells = std::vector<std::pair<uint16_t, uint8_t>>;

class SlotState : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // The stand-ins below set what the overlap and update cases steer the
      // handler with (the overlap's carry, the side in Y, the gate's carry)
      // or note what it hands on; $E2F7 and the counted callees run their
      // own code.
      img.all_listings();
      // $EAB7: notes Y and counts, carry from kOverlap.
      img.standin(0x03EAB7, {0x8C, 0x51, 0x1F, 0xAF, 0x5A, 0x1F, 0x7E, 0x1A, 0x8F, 0x5A, 0x1F, 0x7E, 0xAF, 0x50, 0x1F,
                         0x7E, 0x4A, 0x60});
      img.standin(0x03E2ED, {0xAF, 0x52, 0x1F, 0x7E, 0x4A, 0x60});
      // $E043: Y from kSide, dp $47+X = Y + 1.
      img.standin(0x03E043, {0xAC, 0x53, 0x1F, 0x98, 0x1A, 0x95, 0x47, 0x60});
      img.standin(0x03E07E, {0x8D, 0x54, 0x1F});
      img.counter(0x03E081, kCntE07E, false);
      img.count_calls(0x03E1BE, kCntE1BE);
      // $E79D: writes dp $47+X (which $DE55 undoes), counted.
      img.standin(0x03E79D, {0xA9, 0x09, 0x95, 0x47});
      img.counter(0x03E7A1, kCntE79D, false);
      img.count_calls(0x03E789, kCntE789);
      img.standin_counter(0x03E04F, kCntE04F, false);
      img.put(0x03DE51, {0x11, 0x12, 0x21, 0x22});
      img.put(0x03DEA1, {0x31, 0x32, 0x33});
      img.put(0x03DFA2, {0x41, 0x42, 0x43, 0x44});
      img.put(0x03E010, {0x01, 0x02});
      img.own(kOverlap, kCntE04F);
    });
    for (int i = 0; i < 5; i++) ram(kPool0 + i) = 0;
  }
  // Models of the state cell routines (D = 0), from their descriptions;
  // $04:9A88 as its own model has it.
  static void df6c(Ram& m, uint8_t a, uint8_t y) { callee_model::state_tail(m, a, y); }
  void df52(Ram& m, uint8_t a) const { callee_model::state_step(m, a, image_); }
  static void apply(const Cells& cells) {
    for (auto [a, v] : cells) ram(a) = v;
  }
  static void expect(const Cells& cells, const char* name) {
    for (auto [a, v] : cells) EXPECT_EQ(ram(a), v) << name << ": $" << std::hex << a;
  }
  // Cells set on top of base, the routine called with slot x, the cells
  // it should leave and the X it returns.
  struct Case {
    const char* name;
    uint8_t x;
    Cells set, want;
    uint8_t x_after;
  };
  // With a model, all of work RAM is held to it as well where it reaches.
  void run(TrovikEntryFn fn, const Cells& base, const std::vector<Case>& cases,
           void (SlotState::*model)(Ram&, uint8_t) const = nullptr) {
    for (const Case& c : cases) {
      SetUp();
      apply(base);
      apply(c.set);
      g_cpu.X = c.x;
      returned(call(fn), c.name);
      expect(c.want, c.name);
      EXPECT_EQ(g_cpu.X, c.x_after) << c.name;
      if (model) {
        Ram want = at_call();
        (this->*model)(want, c.x);
        ram_is(want, c.name);
      }
    }
  }

 public:
  // $DE55 for slot x (D = 0, binary mode) with this fixture's stand-ins:
  // the gates, the overlap test, then by kind the reset of kind $2E, the
  // hand-over to $DD81, the mark and the start, the state decision or the
  // follow-up stage.
  void de55(Ram& m, uint8_t x) const {
    if ((m[0x09] & 1) || (m[kBusy] & 1)) return;
    const bool past = x == 9 && (m[0x03AE] & 0x80) && m[0x03AE] >= 0xF4;
    if (!past && m[0x03D9 + x]) return;
    if (m[0x0F] != 8 || (m[0x29 + x] & 0x20)) return;
    m[kSeenY] = (uint8_t)(4 * m[0x9E] + 4);  // from $E2F7
    m[kCntEAB7]++;
    const uint8_t s = m[0x9E], kind = m[0x1C + s];
    if (!(m[kOverlap] & 1)) {
      m[0x0481 + s] &= 0xFE;
      return;
    }
    if (kind == 0x2E) return kind_2e(m, s);
    if (m[0x07AF]) return dd81(m, s, false);
    if ((m[0x0481 + s] & 1) | m[0x03D9 + s]) return;
    m[0x0481 + s] |= 1;
    if (kind == 0x12 || kind == 0x33) return follow_up(m, s);
    if (kind == 0x0D || kind == 0x0C || kind >= 0x15 || !m[0x5C]) return decision(m);
    if ((m[0x29 + s] & 0x80) || (m[0x29 + s] & 7) < 2) return follow_up(m, s);
    if (kind == 0x06) return;
    m[0x1600] = 0x03;
    callee_model::effect_start(m, s, 0);
    m[0x0F40 + s] = 0;
    m[0x29 + s] |= 0x80;
    const uint8_t y = e043(m, s);
    m[0x5E + s] = rom(0x03DE51 + y);
    const uint8_t v = m[0x07A2 + s];
    e07e(m, v < 3 ? rom(0x03DEA1 + v) : (uint8_t)(3 + m[0x0284]));
  }
  // The stand-ins: $E07E notes A and counts, $E043 answers kSide.
  static void e07e(Ram& m, uint8_t a) {
    m[kSeenE07E] = a;
    m[kCntE07E]++;
  }
  static uint8_t e043(Ram& m, uint8_t x) {
    m[0x47 + x] = (uint8_t)(m[kSide] + 1);
    return m[kSide];
  }
  // The state decision ($DF4D): $DF52 with A = 0 unless $07AE is set.
  void decision(Ram& m) const {
    if (!m[0x07AE]) callee_model::state_step(m, 0, image_);
  }
  // Kind $2E ($DDFA): the reset, then by $020C.
  void kind_2e(Ram& m, uint8_t s) const {
    callee_model::slot_reset(m, s, false);
    m[kCntE04F]++;
    m[0x1600] = 0x0A;
    const uint8_t mode = m[0x020C];
    if (mode == 3) {
      m[0x0110 + s] = 0x0B;
      m[0x1600] = 0x00;
    } else if (mode >= 2) {
      m[0x07AF] = 0x23;
      m[0x1602] = 0x0D;
    } else if (m[0x0756] == 0) {
      m[0x0756] = 1;  // $DE42
      callee_model::state_tail(m, 9, 0);
    } else if (m[0x0756] == 1) {
      m[0x0756] = 2;
      callee_model::fixed_colour(m, image_);
      callee_model::state_tail(m, 0x0C, 0);
    }
  }
  // $DD81 for slot x with $E789's own code up to the stand-in at $E79D,
  // which sets dp $47+X to 9 and counts.
  static void dd81(Ram& m, uint8_t x, bool decimal) {
    uint8_t a = m[0x1C + x];
    if (a == 0x0D) {
      bool carry = true;  // from the equal compare
      a = m[0x0238 + x] = (uint8_t)callee_model::adc(m[0x0238 + x], 0x18, 2, decimal, &carry);
    }
    if (a >= 0x09 && a < 0x11 && (a == 0x09 || a >= 0x0D)) m[0x1C + x] = a & 1;
    m[0x47 + x] = 0x09;
    m[kCntE79D]++;
    m[kCntE789]++;
    m[0x29 + x] = (uint8_t)((m[0x29 + x] & 0x1F) | 0x20);
    e07e(m, m[0x1C + x] == 5 ? 6 : m[0x1C + x] == 6 ? 1 : 2);
    if (m[0x1600] != 3) {
      m[0x1600] = 3;
      callee_model::effect_start(m, x, 0, decimal);
    }
  }
  // The follow-up stage ($DF15).
  void follow_up(Ram& m, uint8_t s) const {
    const uint8_t a0 = m[0xA0];
    if ((a0 && !(a0 & 0x80)) || (m[0x1C + s] >= 7 && (uint8_t)(m[0x0237] + 0x0C) < m[0x0238 + s]) ||
        m[0x079D])
      return kind_change(m, s);
    if (m[0x07AE]) return;
    if ((m[0x03AD] >= m[0x03AE]) == (m[0x47 + s] != 1)) {
      callee_model::side_swap(m, s);  // $E1BE
      m[kCntE1BE]++;
    }
    decision(m);
  }
  // The kind change ($DFA6).
  void kind_change(Ram& m, uint8_t s) const {
    const uint8_t kind = m[0x1C + s];
    if (kind == 0x12) return decision(m);
    m[0x1600] = 0x02;
    const int cls = kind == 0x14 || kind == 0x08 || kind == 0x33 || kind == 0x0C ? 0
                    : kind == 0x05                                               ? 1
                    : kind == 0x11                                               ? 2
                    : kind == 0x07                                               ? 3
                                                                                 : -1;
    if (cls >= 0) {
      e07e(m, rom(0x03DFA2 + cls));
      m[kCntE79D]++;  // its dp $47+X put back
      m[0x29 + s] = 0x20;
      callee_model::clear_speed(m, s);  // $C726, A = 0
      m[0x5E + s] = 0x00;
      m[0xA0] = 0xFD;
      return;
    }
    if (kind >= 9) {
      m[0x1C + s] = kind & 1;
      m[0x29 + s] = 0;
      e07e(m, 3);
      callee_model::clear_speed(m, s);
      m[0x5E + s] = rom(0x03DE53 + e043(m, s));
    } else {
      m[0x29 + s] = 0x04;
      m[0x0284]++;
      e07e(m, (uint8_t)(m[0x0284] + m[0x079D]));
      m[0x079D]++;
      m[0x07A2 + s] = rom(0x03E010 + m[0x076A]);
    }
    m[0xA0] = 0xFB;
  }
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }

  // $DDBE (D = 0) with the stand-in of $EAB7: it notes Y, counts and
  // answers with bit 0 of kOverlap.
  void ddbe(Ram& m, uint8_t x) const {
    if (!callee_model::reference_gate(m)) return;
    m[kSeenY] = (uint8_t)(4 * x + 0x34);
    m[kCntEAB7]++;
    callee_model::reference_result(m, m[kOverlap] & 1, image_);
  }
};

// The overlap handler: the caller's slot 2 at the gate, dp $9E = 3 after.
TEST_F(SlotState, OverlapHandler) {
  run(fn_03_DE55_M1X1, {{0x0113, 0x77}, {0x1600, 0x77}, {0x0747, 0x77}, {0x001F, 0x77}, {0x0013, 0x77},
                        {kOverlap, 1},  {0x0F, 8},      {0x9E, 3},      {0x5C, 1},      {0x0484, 0},
                        {0x0756, 2},    {0x09, 0},      {0x03DB, 0},    {0x2B, 0},      {0x03E2, 0},
                        {0x32, 0},      {0x03DC, 0},    {0x07AF, 0},    {0x07AE, 0},    {0x079D, 0}},
      {
          {"dp $09 odd: at once", 2, {{0x09, 0x03}, {0x0484, 0x01}}, {{0x1F5A, 0}, {0x0484, 0x01}}, 2},
          {"$E2ED busy", 2, {{kBusy, 1}}, {{0x1F5A, 0}}, 2},
          {"slot 9, $03AE = $F4: past $03D9+9",
           9,
           {{0x03E2, 1}, {0x03AE, 0xF4}},
           {{kCntEAB7, 1}, {kSeenY, 0x10}},
           3},
          {"slot 9, $03AE = $F3: stops", 9, {{0x03E2, 1}, {0x03AE, 0xF3}}, {{kCntEAB7, 0}}, 9},
          {"slot 2, $03D9+2 set", 2, {{0x03DB, 1}, {0x03AE, 0xF4}}, {{kCntEAB7, 0}}, 2},
          {"dp $0F not 8", 2, {{0x0F, 9}}, {{kCntEAB7, 0}}, 2},
          {"flag bit 5", 2, {{0x2B, 0x20}}, {{kCntEAB7, 0}}, 2},
          {"flag bit 5 with the others", 2, {{0x2B, 0xFF}}, {{kCntEAB7, 0}}, 2},
          {"no overlap, the flags but bit 5: the mark cleared",
           2,
           {{kOverlap, 0}, {0x0484, 0xFE}, {0x2B, 0xDF}},
           {{0x0484, 0xFE}},
           3},
          {"no overlap, the mark alone: cleared", 2, {{kOverlap, 0}, {0x0484, 0x01}}, {{0x0484, 0x00}}, 3},
          {"no overlap: the dp $9E slot's mark cleared",
           2,
           {{kOverlap, 0}, {0x0484, 0xFF}},
           {{0x0484, 0xFE}},
           3},
          {"kind $2E, $020C = 3",
           2,
           {{0x1F, 0x2E}, {0x020C, 3}, {0x0484, 1}},
           {{0x0113, 0x0B}, {0x1600, 0x00}, {0x001F, 0x00}, {0x0013, 0x00}, {kCntE04F, 1}, {0x0484, 1}},
           3},
          {"kind $2E, $020C = 2",
           2,
           {{0x1F, 0x2E}, {0x020C, 2}},
           {{0x07AF, 0x23}, {0x1602, 0x0D}, {0x1600, 0x0A}, {0x0113, 0x00}},
           3},
          {"kind $2E, $020C = $FF", 2, {{0x1F, 0x2E}, {0x020C, 0xFF}}, {{0x07AF, 0x23}, {0x1602, 0x0D}}, 3},
          {"kind $2E, state 0 to 1",
           2,
           {{0x1F, 0x2E}, {0x020C, 0}, {0x0756, 0}},
           {{0x0756, 1}, {0x0F, 9}, {0x28, 0}, {0x0747, 0xFF}, {0x0775, 0}},
           3},
          {"kind $2E, state 1 to 2",
           2,
           {{0x1F, 0x2E}, {0x020C, 1}, {0x0756, 1}},
           {{0x0756, 2}, {0x0F, 0x0C}, {0x28, 0}, {0x0747, 0xFF}},
           3},
          {"kind $2E, state 2: only the reset",
           2,
           {{0x1F, 0x2E}, {0x020C, 1}, {0x0756, 2}},
           {{0x0756, 2}, {0x0F, 8}, {0x1600, 0x0A}, {0x0747, 0x77}},
           3},
          {"$07AF set: on to $DD81",
           2,
           {{0x1F, 0x05}, {0x07AF, 1}, {0x2C, 0xC7}},
           {{0x2C, 0x27}, {kCntE789, 1}, {kSeenE07E, 6}, {0x1600, 3}, {kPool0, 1}, {0x0484, 0x00}},
           3},
          {"contact already marked", 2, {{0x1F, 0x01}, {0x0484, 0x01}}, {{kCntE07E, 0}, {0x1600, 0x77}}, 3},
          {"contact marked with the other bits",
           2,
           {{0x1F, 0x01}, {0x0484, 0xFF}},
           {{kCntE07E, 0}, {0x1600, 0x77}},
           3},
          {"kind $0D: the state decision, state 1",
           2,
           {{0x1F, 0x0D}, {0x0756, 1}},
           {{0x0484, 0x01}, {0x0756, 0}, {0x07AE, 8}, {0x1600, 4}, {0x0F, 0x0A}, {0x28, 1}, {0x0747, 0xFF}},
           3},
          {"kind $0C, state 0",
           2,
           {{0x1F, 0x0C}, {0x0756, 0}},
           {{0x0754, 1}, {0x1602, 9}, {0x0E67, 9}, {0x0723, 9}, {0xA0, 0xFC}, {0x0F, 0x0B}, {0x5D, 0}},
           3},
          {"dp $5C = 0: the state decision", 2, {{0x1F, 0x01}, {0x5C, 0}, {0x0756, 1}}, {{0x07AE, 8}}, 3},
          {"$07AE set: no change", 2, {{0x1F, 0x0D}, {0x07AE, 8}, {0x0756, 1}}, {{0x0756, 1}, {0x0F, 8}}, 3},
          {"kind 6: only the mark",
           2,
           {{0x1F, 0x06}, {0x2C, 0x02}},
           {{0x0484, 0x01}, {kCntE07E, 0}, {0x1600, 0x77}},
           3},
          {"kind 6, the mark's other bits kept",
           2,
           {{0x1F, 0x06}, {0x2C, 0x02}, {0x0484, 0xFE}},
           {{0x0484, 0xFF}, {kCntE07E, 0}, {0x1600, 0x77}},
           3},
          {"start: table value by $07A2",
           2,
           {{0x1F, 0x01}, {0x2C, 0x02}, {0x07A5, 1}, {kSide, 1}},
           {{0x1600, 3}, {kPool0, 1}, {0x0F43, 0}, {0x2C, 0x82}, {0x4A, 2}, {0x61, 0x12}, {kSeenE07E, 0x32}},
           3},
          // The flags' low three bits alone decide the start, which keeps
          // bits 0-6.
          {"start from $7A",
           2,
           {{0x1F, 0x01}, {0x2C, 0x7A}, {0x07A5, 1}, {kSide, 1}},
           {{0x1600, 3}, {kPool0, 1}, {0x0F43, 0}, {0x2C, 0xFA}, {0x4A, 2}, {0x61, 0x12}, {kSeenE07E, 0x32}},
           3},
          {"start from $7D",
           2,
           {{0x1F, 0x01}, {0x2C, 0x7D}, {0x07A5, 1}, {kSide, 1}},
           {{0x1600, 3}, {kPool0, 1}, {0x0F43, 0}, {0x2C, 0xFD}, {0x4A, 2}, {0x61, 0x12}, {kSeenE07E, 0x32}},
           3},
          {"start: 3 + $0284",
           2,
           {{0x1F, 0x01}, {0x2C, 0x02}, {0x07A5, 3}, {0x0284, 0x09}, {kSide, 0}},
           {{0x61, 0x11}, {kSeenE07E, 0x0C}},
           3},
          {"kind $12, dp $A0 = 1: the kind change sends it on",
           2,
           {{0x1F, 0x12}, {0xA0, 1}, {0x0756, 1}},
           {{0x07AE, 8}, {0x1600, 4}},
           3},
          // The flags' low three bits 1 with bits 3-6 set: the follow-up stage.
          {"kind 1, flags $79: the kind change",
           2,
           {{0x1F, 0x01}, {0x2C, 0x79}, {0xA0, 1}, {0x0756, 1}},
           {{0x0484, 0x01}, {0x1600, 0x02}},
           3},
          {"kind $14: class 0",
           2,
           {{0x1F, 0x14}, {0x2C, 0x80}, {0xA0, 1}, {0x4A, 1}},
           {{kSeenE07E, 0x41},
            {kCntE79D, 1},
            {0x4A, 1},
            {0x2C, 0x20},
            {0x61, 0x00},
            {0xA0, 0xFD},
            {0x1600, 2}},
           3},
          {"kind $11: class 2", 2, {{0x1F, 0x11}, {0x2C, 0x80}, {0xA0, 1}}, {{kSeenE07E, 0x43}}, 3},
          {"kind $0F: no class, its bit 0",
           2,
           {{0x1F, 0x0F}, {0x2C, 0x80}, {0xA0, 1}, {kSide, 1}},
           {{0x1F, 0x01}, {0x2C, 0x00}, {kSeenE07E, 3}, {0x61, 0x22}, {0xA0, 0xFB}},
           3},
          {"kind $10: no class, its bit 0",
           2,
           {{0x1F, 0x10}, {0x2C, 0x80}, {0xA0, 1}, {kSide, 1}},
           {{0x1F, 0x00}, {0x2C, 0x00}, {kSeenE07E, 3}, {0x61, 0x22}, {0xA0, 0xFB}},
           3},
          {"kind $07: class 3", 2, {{0x1F, 0x07}, {0x2C, 0x80}, {0xA0, 1}}, {{kSeenE07E, 0x44}}, 3},
          {"kind $0A: no class, its bit 0",
           2,
           {{0x1F, 0x0A}, {0x2C, 0x80}, {0xA0, 1}, {kSide, 1}},
           {{0x1F, 0x00}, {0x2C, 0x00}, {kSeenE07E, 3}, {0x61, 0x22}, {0xA0, 0xFB}},
           3},
          {"kind $01: counters",
           2,
           {{0x1F, 0x01}, {0x2C, 0x80}, {0xA0, 1}, {0x0284, 4}, {0x079D, 2}, {0x076A, 1}},
           {{0x2C, 0x04}, {0x0284, 5}, {kSeenE07E, 7}, {0x079D, 3}, {0x07A5, 0x02}, {0xA0, 0xFB}},
           3},
          {"follow-up: $03AD not below, side 2 negates",
           2,
           {{0x1F, 0x01}, {0x2C, 0x80}, {0xA0, 0}, {0x03AD, 0x30}, {0x03AE, 0x20}, {0x4A, 2}, {0x0756, 1}},
           {{kCntE1BE, 1}, {0x07AE, 8}},
           3},
          {"follow-up: $03AD below, side 1 negates",
           2,
           {{0x1F, 0x01}, {0x2C, 0x80}, {0xA0, 0x80}, {0x03AD, 0x10}, {0x03AE, 0x20}, {0x4A, 1}},
           {{kCntE1BE, 1}},
           3},
          {"follow-up: $03AD below, side 2 does not",
           2,
           {{0x1F, 0x01}, {0x2C, 0x80}, {0xA0, 0x80}, {0x03AD, 0x10}, {0x03AE, 0x20}, {0x4A, 2}},
           {{kCntE1BE, 0}},
           3},
          {"follow-up: kind 7 and $0237 + $0C below",
           2,
           {{0x1F, 0x07}, {0x2C, 0x80}, {0xA0, 0}, {0x0237, 0xF8}, {0x023B, 0x05}},
           {{kSeenE07E, 0x44}, {0xA0, 0xFD}},
           3},
      },
      &SlotState::de55);
}

TEST_F(SlotState, ReferenceRecordTest) {
  both_carries_afresh([&] {
    run(bank_03_DDBE_M1X1,
        {{kOverlap, 1},
         {0x09, 1},
         {0x9E, 3},
         {0x0747, 0},
         {0x03D6, 0},
         {0x06C1, 0},
         {0x07AF, 0},
         {0x07AE, 0}},
        {
            {"dp $09 even: nothing", 2, {{0x09, 0x02}}, {{kCntEAB7, 0}}, 2},
            {"$03D6 set: nothing", 2, {{0x03D6, 1}}, {{kCntEAB7, 0}}, 2},
            {"no overlap: the mark cleared",
             2,
             {{kOverlap, 0}, {0x06C1, 0}},
             {{kSeenY, 0x3C}, {0x06C1, 0}},
             3},
            {"overlap, marked: nothing more", 2, {{0x06C1, 1}, {0x71, 0x05}}, {{0x71, 0x05}}, 3},
            {"first overlap, $07AF set: negated only",
             2,
             {{0x71, 0x05}, {0x07AF, 1}},
             {{0x06C1, 1}, {0x71, 0xFB}, {0x0747, 0x00}},
             3},
            {"on into $DF52 with A = 0",
             2,
             {{0x71, 0x80}, {0x0756, 2}},
             {{0x71, 0x80}, {0x0756, 0}, {0x07AE, 8}, {0x1600, 4}, {0x0747, 0xFF}, {0x28, 1}},
             3},
            {"$07AE set: returns", 2, {{0x07AE, 8}, {0x0756, 2}}, {{0x0756, 2}, {0x0747, 0x00}}, 3},
            {"$0747 set: nothing", 2, {{0x0747, 1}}, {{kCntEAB7, 0}}, 2},
        },
        &SlotState::ddbe);
  });
}

TEST_F(SlotState, StateCellStepAndTail) {
  struct Entry {
    const char* name;
    TrovikEntryFn fn;
    uint8_t state, a, y;
    Cells want;
  } cases[] = {
      {"$DF52, state 2: A stored", bank_03_DF52_M1X1, 2, 0x55, 0x33,
       {{0x0756, 0x55}, {0x07AE, 8}, {0x1600, 4}, {0x0F, 0x0A}, {0x28, 1}, {0x0747, 0xFF}, {0x0775, 0}}},
      {"$DF52, state 0", bank_03_DF52_M1X1, 0, 0x55, 0x33,
       {{0x0754, 1}, {0x1602, 9}, {0x0E67, 9}, {0x0723, 9}, {0xA0, 0xFC}, {0x5D, 0}, {0x0F, 0x0B}, {0x28, 1}}},
      {"$DF6C", fn_03_DF6C_M1X1, 2, 0x44, 0x33, {{0x0F, 0x44}, {0x28, 0x33}, {0x0747, 0xFF}, {0x0775, 0}}},
      {"$DE42", fn_03_DE42_M1X1, 0, 0x44, 0x33, {{0x0756, 1}, {0x0F, 9}, {0x28, 0}, {0x0747, 0xFF}}},
  };
  for (const Entry& c : cases) {
    SetUp();
    ram(0x0756) = c.state;
    ram(0x0775) = 0x77;
    ram(0x009E) = 0x86;
    g_cpu.A = c.a;
    g_cpu.Y = c.y;
    g_cpu.X = 1;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    if (c.fn == bank_03_DF52_M1X1) {
      df52(want, c.a);
    } else if (c.fn == fn_03_DF6C_M1X1) {
      df6c(want, c.a, c.y);
    } else {
      want[0x0756] = 1;
      df6c(want, 9, 0);
    }
    ram_is(want, c.name);
    expect(c.want, c.name);
    EXPECT_EQ(g_cpu.X, 0x86) << c.name;
    EXPECT_EQ(g_cpu.Y, 0) << c.name;
    EXPECT_EQ(g_cpu.flag_n, 1) << c.name;
  }
}

TEST_F(SlotState, SlotUpdate) {
  both_carries_afresh([&] {
    struct Update {
      const char* name;
      uint8_t kind, v238, v1600;
      bool decimal;
      uint8_t v238_after, e07e;
      int d2b1;
      uint8_t v29 = 0xDF, want29 = 0x3F;  // bits 0-4 kept, bit 5 set, bits 6-7 cleared
    } cases[] = {
        {"kind $0D: + $19", 0x0D, 0xF0, 0, false, 0x09, 2, 1},
        {"kind $0D, decimal: $81 + $19", 0x0D, 0x81, 0, true, 0x00, 2, 1},
        {"kind 5: 6", 0x05, 0x20, 0, false, 0x20, 6, 1},
        {"kind 6: 1", 0x06, 0x20, 0, false, 0x20, 1, 1},
        {"kind 1: 2; $1600 already 3", 0x01, 0x20, 3, false, 0x20, 2, 0},
        {"kind 1, dp $29 $20", 0x01, 0x20, 3, false, 0x20, 2, 0, 0x20, 0x20},
    };
    for (const Update& c : cases) {
      SetUp();
      ram(0x001C + 2) = c.kind;
      ram(0x0238 + 2) = c.v238;
      ram(0x0029 + 2) = c.v29;
      ram(0x1600) = c.v1600;
      g_cpu.flag_d = c.decimal;
      g_cpu.X = 2;
      returned(call(bank_03_DD81_M1X1), c.name);
      Ram want = at_call();
      dd81(want, 2, c.decimal);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0238 + 2), c.v238_after) << c.name;
      EXPECT_EQ(ram(0x0029 + 2), c.want29) << c.name;
      EXPECT_EQ(ram(kSeenE07E), c.e07e) << c.name;
      EXPECT_EQ(ram(kCntE789), 1) << c.name;
      EXPECT_EQ(ram(kPool0), c.d2b1) << c.name;
      EXPECT_EQ(ram(0x1600), 3) << c.name;
      EXPECT_EQ(g_cpu.X, 2) << c.name;
    }
  });
}

// The handler stopped where $DE42 and $DF52 begin (in its own frame) ends as
// the whole run; $DDBE likewise at $DF52.
TEST_F(SlotState, ResumePairs) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint32_t at;
    Cells set;
  } pairs[] = {
      {fn_03_DE55_M1X1, bank_03_DF52_M1X1, 0x03DF52, {{0x1F, 0x0D}, {0x0756, 1}}},
      {fn_03_DE55_M1X1, fn_03_DF6C_M1X1, 0x03DF6C, {{0x1F, 0x0D}, {0x0756, 1}}},
      {fn_03_DE55_M1X1, fn_03_DE4E_M1X1, 0x03DE4E, {{0x09, 0x01}}},
      {bank_03_DDBE_M1X1, bank_03_DF52_M1X1, 0x03DF52, {{0x09, 0x01}, {0x0756, 2}}},
      {bank_03_DF52_M1X1, fn_03_DF6C_M1X1, 0x03DF6C, {{0x0756, 2}}},
  };
  for (const Pair& p : pairs) {
    SetUp();
    ram(kOverlap) = 1;
    ram(0x000F) = 8;
    ram(0x009E) = 3;
    ram(0x005C) = 1;
    // The gates and marks both routines read, open.
    apply({{0x09, 0},
           {0x03DB, 0},
           {0x2B, 0},
           {0x03DC, 0},
           {0x0484, 0},
           {0x07AF, 0},
           {0x07AE, 0},
           {0x0747, 0},
           {0x03D6, 0},
           {0x06C1, 0}});
    apply(p.set);
    g_cpu.X = 2;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << std::hex << p.at;
  }
}

}  // namespace
