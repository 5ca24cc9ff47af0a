// Program 2, bank $03 on the machine: the two-slot entry probe $BE75 with
// its second entry $BEC9, the position store $BF0D and the code search
// $BF95, and the follow-ups $BF2C / $BFA1 with the step back $BFC6 and the
// slot pair set-up $BFED. The callees $938E, $9373, $BD55 and $BC73 run
// translated; the jump at $BF59 runs on the interpreter into counters.
// The follow-ups are held, work RAM whole, to a model of their steps.
#include "callee_models_14_15.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_BE75_M1X1(CpuState* cpu);
uint32_t fn_03_BEC9_M1X1(CpuState* cpu);
uint32_t fn_03_BF0D_M1X1(CpuState* cpu);
uint32_t fn_03_BF95_M1X1(CpuState* cpu);
uint32_t fn_03_BF2C_M1X1(CpuState* cpu);
uint32_t bank_03_BFA1_M1X1(CpuState* cpu);
uint32_t fn_03_BFC6_M1X1(CpuState* cpu);
uint32_t bank_03_BFED_M1X1(CpuState* cpu);

namespace {

constexpr uint8_t kCodes[14] = {0x5B, 0x21, 0x32, 0x43, 0x54, 0x60, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC};
constexpr uint16_t kCntJump = 0x1F80;  // + the folded index the jump at $BF59 reached
constexpr uint16_t kEntries = 0x0560;  // the entry table dp $06-$07 points at

class Probe : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03BE73, {0x08, 0x18});
      img.put(0x03BF59, {0x6C, 0x04, 0x00});  // the guest's JMP ($0004)
      for (int i = 0; i < 14; i++) img.put(0x03BF87 + i, {kCodes[i]});
      // Nine pointers, each to a counter of its own at $03:FF00 + $10 i.
      for (int i = 0; i < 9; i++) {
        img.word(0x03BF5C + 2 * i, (uint16_t)(0xFF00 + 0x10 * i));
        img.counter(0x03FF00 + 0x10 * i, (uint16_t)(kCntJump + i), false);
      }
    });
    ram(0x0002) = 0x20;
    set16(0x0006, kEntries);
    set16(0x1700, 0);
    ram(0x0753) = 0;
  }
  // The follow-up that ran: $BF2C clears dp $A0 and stores $1600, $BFA1
  // stores $FE there and raises $03EE+X (for X = 2 that is $03F0 itself).
  bool coded_ran(uint8_t x) const {
    return ram(0x00A0) == 0x00 && ram(0x1600) == 1 && (x >= 2 || ram(0x03EE + x) == at_call()[0x03EE + x]);
  }
  bool default_ran(uint8_t x) const {
    return ram(0x00A0) == 0xFE && ram(0x1600) == at_call()[0x1600] && (x >= 2 || ram(0x03EE + x) == 1);
  }
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  // $BFED for slot x (binary mode): the pair's cells from slot x's.
  static void pair_set_up(Ram& m, uint8_t x) {
    m[0x03F3 + x] = m[0x0228 + x] = m[0x0226 + x];
    m[0x6A + x] = m[0x6C + x] = 0xF0;
    m[0xAD + x] = 0xFA;
    m[0xAF + x] = 0xFC;
    m[0x0449 + x] = m[0x044B + x] = 0x00;
    m[0x87 + x] = m[0x85 + x];
    m[0x0246 + x] = (uint8_t)(m[0x0244 + x] + 8);
  }
  // $BF2C with dp $02 = 0 (its step back $BFC6 then reads nothing): the
  // slot's cells, and for a code the table holds (the higher index of
  // two) the pointer of its folded index into dp $04-$05, which the jump
  // at $BF59 takes to that index's counter.
  // $BFC6 over entries whose stepped-back entry is not $E9: dp $02 lowered
  // by $10 unless it is 0.
  static void step_back(Ram& m) {
    if (!m[0x02]) return;
    m[0x02] = (uint8_t)(m[0x02] - 0x10);
    EXPECT_NE(m[(uint16_t)(callee_model::w16(m, 0x06) + m[0x02])], 0xE9) << "outside the model";
  }
  void coded(Ram& m) const {
    step_back(m);
    const uint8_t x = m[0x03F0];
    m[0x1600] = 0x01;
    m[0x6A + x] = m[0x0449 + x] = m[0xA0] = 0x00;
    m[0xAD + x] = 0xFE;
    int y = 13;
    while (y >= 0 && rom(0x03BF87 + y) != m[0x05]) y--;
    if (y < 0) return;
    const int i = y >= 9 ? y - 5 : y;
    m[0x04] = rom(0x03BF5C + 2 * i);
    m[0x05] = rom(0x03BF5D + 2 * i);
    m[kCntJump + i]++;
  }
  // $BFA1 with dp $02 = 0: the slot's mark, the request byte, the pair
  // set-up, then 5 added through $03:BD55.
  void default_action(Ram& m) const {
    step_back(m);
    const uint8_t x = m[0x03F0];
    m[0x03EE + x] = 0x01;
    if (!m[0x1603]) m[0x1603] = 0x07;
    pair_set_up(m, x);
    m[0xA0] = 0xFE;
    m[0x014A] = 0x05;
    callee_model::award_tail(m, image_);
  }
  // $BE75 with the code `pushed` in A (D = 0, binary mode, the entry
  // table in low work RAM): $938E's record, the probed entry coded, the
  // position stored, the entry marked $27 and the follow-up its action
  // picks; then the other slot index.
  void probe(Ram& m, uint8_t pushed) const {
    const uint8_t x = m[0x03F0];
    m[0x35 + x] = m[0x0754] ? 0x11 : 0x12;
    callee_model::block_records(m, 3, x, (uint8_t)(m[0x1700] + 1), image_);
    callee_model::put16(m, 0x1700, (uint16_t)(callee_model::w16(m, 0x1700) + 0x10));
    m[0x03E6 + x] = m[0x02];
    m[0x03E8 + x] = m[0x06];
    const uint16_t at = (uint16_t)(callee_model::w16(m, 0x06) + m[0x02]);
    const uint8_t entry = m[at];
    m[0x00] = entry;
    uint8_t a = m[0x0754] ? entry : 0x00;
    bool found = false;
    for (int i = 0; i < 14; i++) found |= rom(0x03BF87 + i) == entry;
    if (found) {
      m[0x35 + x] = 0x11;
      a = 0xFC;
      if (entry == 0x5B || entry == 0x60) {
        if (!m[0x06BC]) {
          m[0x07AD] = 0x0B;
          m[0x06BC]++;
        }
        a = m[0x07AD] ? entry : 0xFC;
      }
    }
    second_entry(m, a, pushed);
  }
  // From $BEC9 on, with A = a and `pushed` the byte on top of the stack.
  void second_entry(Ram& m, uint8_t a, uint8_t pushed) const {
    const uint8_t x = m[0x03F0];
    const uint16_t at = (uint16_t)(callee_model::w16(m, 0x06) + m[0x02]);
    m[0x03EA + x] = a;
    const unsigned lo = m[0x0219] + 8;  // $BF0D
    m[0x0226 + x] = m[0x0E16] = (uint8_t)(lo & 0xF0);
    m[0x85 + x] = m[0x03EC + x] = m[0x0E17] = (uint8_t)(m[0x78] + (lo >> 8));
    m[0xC8 + x] = m[0xBB];
    m[at] = 0x27;
    m[0x078C] = 0x10;
    m[0x05] = pushed;
    const uint8_t y = (m[0x0714] || m[0x0754]) ? 1 : 0;
    m[0x0244 + x] = (uint8_t)((m[0x0237] + rom(0x03BE73 + y)) & 0xF0);
    if (m[0x35 + x] == 0x11)
      coded(m);
    else
      default_action(m);
    m[0x03F0] ^= 1;
  }
};

TEST_F(Probe, ProbeCodesTheEntry) {
  struct Case {
    const char* name;
    uint8_t slot_index, entry, v754, v714, v6bc, v7ad;
    uint8_t action, result, v7ad_after, v6bc_after;
    bool coded;
    uint8_t y_table;  // the $BE73 byte added
    uint8_t v237 = 0x35;
  } cases[] = {
      {"not in the table, $0754 = 0", 0, 0x99, 0, 0, 0, 0, 0x12, 0x00, 0, 0, false, 0},
      {"not in the table, $0754 set", 1, 0x99, 1, 0, 0, 0, 0x11, 0x99, 0, 0, true, 1},
      {"in the table", 2, 0x21, 0, 0, 0, 0, 0x11, 0xFC, 0, 0, true, 0},
      {"$60 first time", 3, 0x60, 0, 0, 0, 0, 0x11, 0x60, 0x0B, 1, true, 0},
      {"$60 again, $07AD clear", 0, 0x60, 0, 0, 1, 0, 0x11, 0xFC, 0, 1, true, 0},
      {"$5B with $07AD set", 0, 0x5B, 0, 0, 1, 5, 0x11, 0x5B, 5, 1, true, 0},
      {"$0714 set picks the second byte", 0, 0x21, 0, 7, 0, 0, 0x11, 0xFC, 0, 0, true, 1},
      // Only bit 0 of the index turns, whatever the others; the sum's low
      // bits cleared off $0237 + $08.
      {"slot index $5C", 0x5C, 0x99, 0, 0, 0, 0, 0x12, 0x00, 0, 0, false, 0},
      {"slot index $A3", 0xA3, 0x99, 0, 0, 0, 0, 0x12, 0x00, 0, 0, false, 0},
      {"in the table, $0237 $FA: the sum wraps", 2, 0x21, 0, 0, 0, 0, 0x11, 0xFC, 0, 0, true, 0, 0xFA},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x03F0) = c.slot_index;
      ram(kEntries + 0x20) = c.entry;
      ram(kEntries + 0x10) = 0x44;  // what $BFC6 steps back to: not $E9
      ram(0x0754) = c.v754;
      ram(0x0714) = c.v714;
      ram(0x06BC) = c.v6bc;
      ram(0x07AD) = c.v7ad;
      ram(0x0237) = c.v237;
      ram(0x0219) = 0x41;
      ram(0x0078) = 0x06;
      ram(0x00BB) = 0x77;
      const uint8_t x = c.slot_index;
      g_cpu.A = 0x99;  // the code $BF2C looks up: not in the table
      returned(call(fn_03_BE75_M1X1), c.name);
      Ram want = at_call();
      probe(want, 0x99);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x03F0), c.slot_index ^ 1) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, c.slot_index ^ 1) << c.name;
      EXPECT_EQ(ram(0x0035 + x), c.action) << c.name;
      EXPECT_EQ(ram(0x03EA + x), c.result) << c.name;
      EXPECT_EQ(ram(0x07AD), c.v7ad_after) << c.name;
      EXPECT_EQ(ram(0x06BC), c.v6bc_after) << c.name;
      EXPECT_EQ(ram(0x03E6 + x), 0x20) << c.name;
      EXPECT_EQ(ram(0x03E8 + x), 0x60) << c.name;
      EXPECT_EQ(ram(kEntries + 0x20), 0x27) << c.name;
      EXPECT_EQ(ram(0x078C), 0x10) << c.name;
      EXPECT_EQ(ram(0x0005), 0x99) << c.name << ": the pushed code";
      EXPECT_EQ(ram(0x0244 + x), (uint8_t)((c.v237 + (c.y_table ? 0x18 : 0x08)) & 0xF0)) << c.name;
      EXPECT_EQ(ram(0x0226 + x), 0x40) << c.name;
      EXPECT_EQ(ram(0x0085 + x), 0x06) << c.name;
      EXPECT_EQ(ram(0x00C8 + x), 0x77) << c.name;
      // Lowered by the follow-up's $BFC6; on the default path the award
      // chain's record writer then leaves its list index there.
      if (c.coded) {
        EXPECT_EQ(ram(0x0002), 0x10) << c.name << ": lowered by the follow-up's $BFC6";
      }
      EXPECT_EQ(c.coded ? coded_ran(x) : default_ran(x), true) << c.name;
      // $938E appends one record; the default path's award chain may add its own.
      if (c.coded) {
        EXPECT_EQ(ram16(0x1700), 0x10) << c.name << ": $938E appended one record";
      }
    }
  });
}

TEST_F(Probe, SecondEntryPullsTheTopByte) {
  both_carries_afresh([&] {
    ram(0x03F0) = 1;
    ram(kEntries + 0x20) = 0x33;
    ram(0x0036) = 0x12;  // the default follow-up
    g_cpu.X = 1;
    g_cpu.A = 0x00;
    returned(call_pushed(fn_03_BEC9_M1X1, 0xC4));
    Ram want = at_call();
    second_entry(want, 0x00, 0xC4);
    ram_is(want);
    EXPECT_EQ(ram(0x03EA + 1), 0x00);
    EXPECT_EQ(ram(kEntries + 0x20), 0x27);
    EXPECT_EQ(ram(0x0005), 0xC4);
    EXPECT_TRUE(default_ran(1));
    EXPECT_EQ(ram(0x03F0), 0);
  });
}

TEST_F(Probe, ProbeResumesInItsSecondEntry) {
  ram(0x03F0) = 0;
  ram(kEntries + 0x20) = 0x99;
  ram(kEntries + 0x10) = 0x44;
  ram(0x0754) = 0;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_BE75_M1X1, fn_03_BEC9_M1X1, 0x03BEC9, 1), 0);
}

TEST_F(Probe, EntryAcrossTheBank) {
  both_carries_afresh([&] {
    // $FFF0 + $20 in the data bank $03 is $04:0010, low work RAM.
    set16(0x0006, 0xFFF0);
    ram(0x0010) = 0x99;
    ram(0x03F0) = 0;
    g_cpu.A = 0x99;  // the code $BF2C looks up: not in the table
    returned(call(fn_03_BE75_M1X1));
    Ram want = at_call();
    probe(want, 0x99);
    ram_is(want, "across the bank");
    EXPECT_EQ(ram(0x0010), 0x27);
    EXPECT_EQ(ram(0x03E8), 0xF0);
  });
}

TEST_F(Probe, PositionStore) {
  struct Case {
    bool decimal;
    uint8_t x219, dp78, pos, high;
  } cases[] = {
      {false, 0x37, 0x12, 0x30, 0x12},
      {false, 0xF9, 0x12, 0x00, 0x13},
      {false, 0x95, 0x12, 0x90, 0x12},
      {true, 0x95, 0x12, 0x00, 0x13},  // 95 + 08 = 103
      {false, 0xF6, 0x12, 0xF0, 0x12},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0219) = c.x219;
      ram(0x0078) = c.dp78;
      ram(0x00BB) = 0x5E;
      g_cpu.X = 3;
      g_cpu.Y = 0x44;
      g_cpu.flag_d = c.decimal;
      returned(call(fn_03_BF0D_M1X1));
      // The position $0219 + 8 to its 16, the carry into dp $78, both ADCs
      // following D; dp $BB copied.
      Ram want = at_call();
      bool carry = false;
      const uint8_t pos = (uint8_t)(callee_model::adc(c.x219, 0x08, 2, c.decimal, &carry) & 0xF0);
      const uint8_t high = (uint8_t)callee_model::adc(c.dp78, 0x00, 2, c.decimal, &carry);
      want[0x0226 + 3] = want[0x0E16] = pos;
      want[0x0085 + 3] = want[0x03EC + 3] = want[0x0E17] = high;
      want[0x00C8 + 3] = 0x5E;
      ram_is(want, std::to_string(c.x219));
      EXPECT_EQ(ram(0x0226 + 3), c.pos) << (int)c.x219;
      EXPECT_EQ(ram(0x0E16), c.pos) << (int)c.x219;
      EXPECT_EQ(ram(0x0085 + 3), c.high) << (int)c.x219;
      EXPECT_EQ(ram(0x03EC + 3), c.high) << (int)c.x219;
      EXPECT_EQ(ram(0x0E17), c.high) << (int)c.x219;
      EXPECT_EQ(ram(0x00C8 + 3), 0x5E) << (int)c.x219;
      EXPECT_EQ(g_cpu.A & 0xFF, 0x5E);
      EXPECT_EQ(g_cpu.X, 3);
      EXPECT_EQ(g_cpu.Y, 0x44);
    }
  });
}

TEST_F(Probe, CodeSearch) {
  struct Case {
    uint8_t a;
    bool found;
    uint8_t y;
  } cases[] = {{0x5B, true, 0}, {0xDC, true, 13}, {0x98, true, 9}, {0x99, false, 0xFF}, {0x00, false, 0xFF}};
  for (const Case& c : cases) {
    g_cpu.A = c.a;
    g_cpu.X = 0x42;
    returned(call(fn_03_BF95_M1X1));
    ram_is(at_call(), "the search writes nothing");
    EXPECT_EQ(g_cpu.flag_c, c.found ? 1 : 0) << (int)c.a;
    EXPECT_EQ(g_cpu.Y & 0xFF, c.y) << (int)c.a;
    EXPECT_EQ(g_cpu.A & 0xFF, c.a) << (int)c.a;
    EXPECT_EQ(g_cpu.X, 0x42) << (int)c.a;
  }
}

TEST_F(Probe, CodeSearchReturnsTheHigherOfTwo) {
  boot([](Prog2Image& img) {
    for (int i = 0; i < 14; i++) img.put(0x03BF87 + i, {kCodes[i]});
    img.put(0x03BF87 + 11, {0x32});  // $32 at 2 and at 11
  });
  g_cpu.A = 0x32;
  returned(call(fn_03_BF95_M1X1));
  ram_is(at_call(), "the search only reads");
  EXPECT_EQ(g_cpu.Y & 0xFF, 11);
}

TEST_F(Probe, CodedActionFoldsTheIndex) {
  struct Case {
    uint8_t code;
    int jump;  // the counter reached, -1: none
  } cases[] = {{0x5B, 0}, {0x54, 4}, {0x98, 4}, {0xDC, 8}, {0x65, 6}, {0x99, -1}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0002) = 0;  // $BFC6 reads nothing
      ram(0x03F0) = 2;
      ram(0x0005) = c.code;
      set16(0x0004, (uint16_t)(c.code << 8 | 0xAB));
      ram(0x006A + 2) = ram(0x0449 + 2) = 0x33;
      ram(0x00A0) = 0x33;
      returned(call(fn_03_BF2C_M1X1), "coded action");
      Ram want = at_call();
      coded(want);
      ram_is(want, std::to_string(c.code));
      EXPECT_EQ(ram(0x1600), 1) << (int)c.code;
      EXPECT_EQ(ram(0x006A + 2), 0) << (int)c.code;
      EXPECT_EQ(ram(0x0449 + 2), 0) << (int)c.code;
      EXPECT_EQ(ram(0x00A0), 0) << (int)c.code;
      EXPECT_EQ(ram(0x00AD + 2), 0xFE) << (int)c.code;
      for (int i = 0; i < 9; i++)
        EXPECT_EQ(ram(kCntJump + i), i == c.jump ? 1 : 0) << (int)c.code << " " << i;
      if (c.jump < 0) {
        EXPECT_EQ(g_cpu.flag_c, 0);
        EXPECT_EQ(g_cpu.Y & 0xFF, 0xFF);
        EXPECT_EQ(g_cpu.X, 2);
        EXPECT_EQ(ram(0x0004), 0xAB) << "dp $04-$05 kept";
      } else {
        EXPECT_EQ(ram16(0x0004), 0xFF00 + 0x10 * c.jump) << (int)c.code;
      }
    }
  });
}

TEST_F(Probe, StepBack) {
  struct Case {
    const char* name;
    uint8_t dp02, entry;
    uint8_t dp02_after;
    bool cleared;
  } cases[] = {
      {"dp $02 = 0: nothing read", 0x00, 0xE9, 0x00, false},
      {"dp $02 = $05 wraps to $F5", 0x05, 0x11, 0xF5, false},
      {"other entry", 0x30, 0x11, 0x20, false},
      {"$E9 is cleared", 0x30, 0xE9, 0x20, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x03F0) = 1;
      ram(0x0002) = c.dp02;
      ram(kEntries + (uint8_t)(c.dp02 - 0x10)) = c.entry;
      ram(0x1603) = 0x44;
      ram(0x0773) = 0;
      returned(call(fn_03_BFC6_M1X1), c.name);
      EXPECT_EQ(g_cpu.X, 1) << c.name;
      if (!c.cleared) {
        ram_is({{0x0002, c.dp02_after}}, c.name);
        EXPECT_EQ(ram(0x0002), c.dp02_after) << c.name;
        EXPECT_EQ(ram(0x1603), 0x44) << c.name;
        EXPECT_EQ(ram(kEntries + (uint8_t)(c.dp02 - 0x10)), c.entry) << c.name;
        if (c.dp02) {
          EXPECT_EQ(g_cpu.A & 0xFF, c.entry) << c.name;
        } else {
          EXPECT_EQ(g_cpu.flag_z, 1) << c.name;
        }
      } else {
        EXPECT_EQ(ram(kEntries + 0x20), 0x00) << c.name;
        EXPECT_EQ(ram(0x0773), 0x06) << c.name << ": $9373 ran";
      }
    }
  });
}

TEST_F(Probe, DefaultActionRequestAndAward) {
  for (uint8_t v1603 : {0x00, 0x03}) {
    SetUp();
    ram(0x0002) = 0;
    ram(0x03F0) = 1;
    ram(0x1603) = v1603;
    ram(0x014A) = 9;
    returned(call(bank_03_BFA1_M1X1), "default action");
    Ram want = at_call();
    default_action(want);
    ram_is(want, std::to_string(v1603));
    EXPECT_EQ(ram(0x03EE + 1), 1);
    EXPECT_EQ(ram(0x1603), v1603 ? v1603 : 0x07);
    EXPECT_EQ(ram(0x00A0), 0xFE);
    EXPECT_EQ(ram(0x014A), 0) << "the addend's 5 added and cleared";
    EXPECT_EQ(g_cpu.X, 1);
    EXPECT_EQ(ram(0x00AD + 1), 0xFA) << "the pair set-up ran";
  }
}

TEST_F(Probe, PairSetUp) {
  both_carries_afresh([&] {
    for (bool decimal : {false, true}) {
      SetUp();
      ram(0x0226 + 1) = 0x48;
      ram(0x0085 + 1) = 0x07;
      ram(0x0244 + 1) = 0x15;
      g_cpu.X = 1;
      g_cpu.Y = 0x21;
      g_cpu.flag_d = decimal;
      returned(call(bank_03_BFED_M1X1));
      // The pair's cells from slot X's; $0244 + 8 following D.
      Ram want = at_call();
      bool carry = false;
      want[0x03F3 + 1] = want[0x0228 + 1] = 0x48;
      want[0x006A + 1] = want[0x006C + 1] = 0xF0;
      want[0x00AD + 1] = 0xFA;
      want[0x00AF + 1] = 0xFC;
      want[0x0449 + 1] = want[0x044B + 1] = 0x00;
      want[0x0087 + 1] = 0x07;
      want[0x0246 + 1] = (uint8_t)callee_model::adc(0x15, 0x08, 2, decimal, &carry);
      ram_is(want, decimal ? "decimal" : "binary");
      EXPECT_EQ(ram(0x03F3 + 1), 0x48);
      EXPECT_EQ(ram(0x0228 + 1), 0x48);
      EXPECT_EQ(ram(0x0087 + 1), 0x07);
      EXPECT_EQ(ram(0x006A + 1), 0xF0);
      EXPECT_EQ(ram(0x006C + 1), 0xF0);
      EXPECT_EQ(ram(0x00AD + 1), 0xFA);
      EXPECT_EQ(ram(0x00AF + 1), 0xFC);
      EXPECT_EQ(ram(0x0449 + 1), 0);
      EXPECT_EQ(ram(0x044B + 1), 0);
      EXPECT_EQ(ram(0x0246 + 1), decimal ? 0x23 : 0x1D);
      EXPECT_EQ(g_cpu.A & 0xFF, 0xFA);
      EXPECT_EQ(g_cpu.flag_n, 1);
      EXPECT_EQ(g_cpu.X, 1);
      EXPECT_EQ(g_cpu.Y, 0x21);
    }
    SetUp();
    ram(0x0244) = 0xF8;
    g_cpu.X = 0;
    returned(call(bank_03_BFED_M1X1));
    Ram want = at_call();
    want[0x03F3] = want[0x0228] = want[0x0226];
    want[0x006A] = want[0x006C] = 0xF0;
    want[0x00AD] = 0xFA;
    want[0x00AF] = 0xFC;
    want[0x0449] = want[0x044B] = 0x00;
    want[0x0087] = want[0x0085];
    want[0x0246] = 0x00;
    ram_is(want, "slot 0, $F8 + 8");
    EXPECT_EQ(ram(0x0246), 0x00);
    EXPECT_EQ(g_cpu.flag_c, 1);
  });
}

}  // namespace
