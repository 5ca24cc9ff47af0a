// Program 2, bank $03 on the machine: the second chain $F710-$F7DC, with
// the real $05:D7A1 and the code of $F804 and $F834 that it runs on into
// down to the RTS at $F85A.
#include <set>

#include "block_path.h"
#include "callee_models_16_19.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_F710_M1X1(CpuState* cpu);
uint32_t fn_03_F72F_M1X1(CpuState* cpu);
uint32_t fn_03_F736_M1X1(CpuState* cpu);
uint32_t fn_03_F7AF_M1X1(CpuState* cpu);
uint32_t fn_03_F7BE_M1X1(CpuState* cpu);
uint32_t fn_03_F7DC_M1X1(CpuState* cpu);
uint32_t fn_05_D7A1_M1X1(CpuState* cpu);

namespace {

// What the stand-ins of the callees in the $F800 window record or return.
enum : uint16_t {
  kFB58Count = 0x1FC8,
  kFB58A = 0x1FC9,     // the count n of each call
  kFB58Pic = 0x1FCC,   // $06D5 at each call
  kFB58Dp02 = 0x1FD0,  // what dp $02 is left as
  kFBA2A = 0x1FD1,     // the byte $FBA2 returns
  kFC60A = 0x1FD2,     // the byte $FC60 returns
  kFBA2Count = 0x1FD3,
  kFC60Count = 0x1FD4,
  kFC99Count = 0x1FD5,
  kFCB6Count = 0x1FD8,
};
constexpr uint8_t kF635 = 0x5C, kF63C = 0xC7;  // the two cartridge bytes

constexpr uint32_t B(uint16_t a) { return 0x030000u | a; }

class Second : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // Stand-ins: the cases steer the chain by what these hand back (dp $02,
      // the byte in A) and check what it hands them.
      // $03:FB58: n and $06D5 kept per call, dp $02 from kFB58Dp02.
      img.standin(0x03FB58, {0xDA, 0xAE, 0xC8, 0x1F, 0x9D, 0xC9, 0x1F, 0xAD, 0xD5, 0x06, 0x9D, 0xCC, 0x1F,
                         0xEE, 0xC8, 0x1F, 0xFA, 0xAD, 0xD0, 0x1F, 0x85, 0x02, 0x60});
      // $03:FBA2 and $03:FC60: their byte in A, counted.
      img.standin(0x03FBA2, {0xEE, 0xD3, 0x1F, 0xAD, 0xD1, 0x1F, 0x60});
      img.standin(0x03FC60, {0xEE, 0xD4, 0x1F, 0xAD, 0xD2, 0x1F, 0x60});
      img.count_calls(0x03FC99, kFC99Count);
      // $03:FCB6 as described for its registers: A = 0 while $0E4E is zero,
      // else A = $0CEC and X = $20.
      img.standin(0x03FCB6, {0xEE, 0xD8, 0x1F, 0xAD, 0x4E, 0x0E, 0xF0, 0x05, 0xAD, 0xEC, 0x0C, 0xA2, 0x20, 0x60});
      img.put(0x03F635, {kF635});
      img.put(0x03F63C, {kF63C});
      img.own(kFB58Count, kFCB6Count);  // the stand-ins' counts and logs
    });
    ram(kFB58Dp02) = 0x20;
    ram(0x0B45) = 0x40;
    ram(0x0704) = 1;
    ram(0x0028) = 2;
    // The chain's other gates: no early return ($07AE clear, dp $0F not
    // $0B), no $FC60 ($070B), the entry update on ($0754 clear), $06D5 from
    // A ($03CE and $0218 clear), nothing pending ($0711), no row hidden
    // ($03D0) and $FCB6's A of 0 ($0E4E).
    for (uint16_t a : {0x07AE, 0x000F, 0x070B, 0x0754, 0x03CE, 0x0218, 0x0711, 0x03D0, 0x0E4E}) ram(a) = 0;
  }
  // The cells from $0800 holding $F0, and those $EC42's marks for rows
  // at Y give ($0801 + Y and $0805 + Y).
  static std::set<uint16_t> marked() {
    std::set<uint16_t> out;
    for (uint16_t a = 0x0800; a < 0x0A00; a++)
      if (ram(a) == 0xF0) out.insert(a);
    return out;
  }
  // Models on work RAM of the chain's last regions with the stand-ins.
  // $FB58's stand-in: the count and $06D5 kept, dp $02 from kFB58Dp02.
  static void fb58(Ram& m, uint8_t n) {
    const uint8_t k = m[kFB58Count];
    m[kFB58A + k] = n;
    m[kFB58Pic + k] = m[0x06D5];
    m[kFB58Count]++;
    m[0x0002] = m[kFB58Dp02];
  }
  // $F7DC: the group drawn, $FC99 (counted), the marks when dp $02 is 3
  // and the difference leaves a high byte, the pending value and the
  // second drawing, the row hiding through the real $EC42, $FCB6's count.
  static void region_f7dc(Ram& m, bool decimal) {
    fb58(m, 4);
    m[kFC99Count]++;
    if (m[0x0002] == 3) {
      bool c = true;
      const uint16_t d = callee_model::sbc((uint16_t)(m[0x0078] << 8 | m[0x0219]),
                                           (uint16_t)(m[0x0043] << 8 | m[0x0042]), 4, decimal, &c);
      if (d >> 8)
        for (uint16_t a : {0x0CD0, 0x0CD8, 0x0CE0, 0x0CE8}) m[a] = 1;
    }
    if (m[0x0711]) {
      const uint8_t old = m[0x0711];
      m[0x0711] = 0;
      if (m[0x0789] < old) {
        m[0x0711] = m[0x0789];
        if (m[0x0028] != 1) m[0x06D5] = kF635;
        fb58(m, (m[0x005D] | m[0x000C]) ? 3 : 4);
      }
    }
    m[0x0000] = m[0x03D0] >> 4;
    bool c = false;
    uint8_t y = (uint8_t)callee_model::adc(m[0x0B45], 0x18, 2, decimal, &c);
    for (int x = 3; x >= 0; x--) {
      const bool hide = m[0x0000] & 1;
      m[0x0000] >>= 1;
      if (hide) {
        m[(uint16_t)(0x0801 + y)] = 0xF0;
        m[(uint16_t)(0x0805 + y)] = 0xF0;
      }
      c = true;
      y = callee_model::sbc8(y, 8, decimal, &c);
    }
    m[kFCB6Count]++;
  }
  // $F7BE with A: $06D5 by $03CE, $0218 and $0754; then $F7DC.
  static void region_f7be(Ram& m, uint8_t a, bool decimal) {
    m[0x06D5] = a;
    if (m[0x03CE])
      m[0x06D5] = m[0x03CE];
    else if (m[0x0218])
      m[0x06D5] = m[0x0754] ? 0xE0 : 0xD8;
    region_f7dc(m, decimal);
  }
  // $F7AF: $FBA2's stand-in (counted, its byte), then $F7BE.
  static void region_f7af(Ram& m, bool decimal) {
    m[kFBA2Count]++;
    region_f7be(m, m[kFBA2A], decimal);
  }
  // $F736: the early return, the ways on into $F7BE or $F7AF, or the call
  // of $F7AF and the update of the entry at $0B45 (+ 4).
  static void region_f736(Ram& m, bool decimal) {
    const uint8_t dp0f = m[0x000F];
    if (dp0f != 3 && m[0x07AE] && (m[0x0009] & 1)) return;
    if (dp0f == 0x0B) return region_f7be(m, kF63C, decimal);
    if (m[0x070B]) {
      m[kFC60Count]++;
      return region_f7be(m, m[kFC60A], decimal);
    }
    if (m[0x0704] == 0 || m[0x0028] == 0) return region_f7af(m, decimal);
    region_f7af(m, decimal);
    const uint8_t y = (uint8_t)(m[0x0B45] + ((m[0x0202] & 1) ? 0 : 4));
    if (m[0x0754]) return;
    bool c = true;
    if (m[0x0202] != 2) {
      m[0x0810 + y] = callee_model::sbc8(m[0x0810 + y], 8, decimal, &c);
      m[0x0C10 + y] = c ? 2 : 3;
    } else {
      m[0x0C10 + y] = 2;
    }
    c = true;
    const uint8_t t = (uint8_t)(callee_model::sbc8(m[0x06D5], 0x28, decimal, &c) >> 2);
    c = false;
    m[0x0812 + y] = (uint8_t)callee_model::adc(t, 8, 2, decimal, &c);
    if (m[0x0819 + y] >= 0xF0) m[0x0811 + y] = 0xF0;
    m[0x0819 + y] = 0xF0;
  }
  static std::set<uint16_t> marks_of(const std::vector<uint16_t>& rows) {
    std::set<uint16_t> out;
    for (uint16_t y : rows) out.insert({(uint16_t)(0x0801 + y), (uint16_t)(0x0805 + y)});
    return out;
  }
};

// ---- $F710, $F72F ----------------------------------------------------------------

TEST_F(Second, StartAndRunOfD7A1) {
  struct Case {
    const char* name;
    uint8_t e41, pic;
    uint8_t e41_after, e40_after;
    bool ran;  // $05:D7A1 ran (its set-up, with $0E40 cleared, counts $0E40 up)
  } cases[] = {
      {"$0E41 0, $06D5 $18: started", 0, 0x18, 1, 1, true},
      {"$0E41 0, $06D5 $78: started", 0, 0x78, 1, 1, true},
      {"$0E41 0, $06D5 $17", 0, 0x17, 0, 5, false},
      {"$0E41 0, $06D5 $19", 0, 0x19, 0, 5, false},
      {"$0E41 0, $06D5 $77", 0, 0x77, 0, 5, false},
      {"$0E41 0, $06D5 $79", 0, 0x79, 0, 5, false},
      {"$0E41 set: run, $0E40 kept", 1, 0x17, 1, 5, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      auto prepare = [&] {
        SetUp();
        ram(0x0E41) = c.e41;
        ram(0x0E40) = 5;
        ram(0x06D5) = c.pic;
        ram(0x000F) = 0x03;
        ram(0x070B) = 0;
        ram(0x0754) = 1;  // the update returns after $F7AF
        ram(0x0E42) = 0x5A;
        ram(0x0831) = 0;  // not what $05:D7A1's sprites leave there
      };
      // The model: the steps one by one, $05:D7A1 and $F736 through their
      // own entries (each held to its own description by its own tests).
      prepare();
      if (c.e41 == 0 && c.ran) {
        ram(0x0E41) = 1;
        ram(0x0E40) = 0;
      }
      if (c.ran) {
        g_cpu.PB = 0x05;
        returned(call(fn_05_D7A1_M1X1, 3), c.name);
        g_cpu.PB = 0x03;
      }
      returned(call(fn_03_F736_M1X1), c.name);
      const Ram want = ram_now();
      prepare();
      returned(call(fn_03_F710_M1X1), c.name);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0E41), c.e41_after) << c.name;
      EXPECT_EQ(ram(0x0E40), c.e40_after) << c.name;
      // $D7A1 draws its four sprites from $0830 down: untouched when it did not run.
      EXPECT_EQ(ram(0x0E42) != 0x5A || ram(0x0831) != 0, c.ran) << c.name;
    }
  });
}

// $F72F entered by its own row, as $F710's tail call enters it: $0E40
// cleared, then $05:D7A1 (whose set-up, finding $0E40 zero, counts it up
// to 1), then the code of $F736. The model runs those steps one by one,
// $05:D7A1 and $F736 through their own entries; $0E41 stays as it was.
TEST_F(Second, StartEntryOnItsOwn) {
  struct Case {
    const char* name;
    uint8_t dp0f, v7ae, dp09, v754;
  } cases[] = {
      {"early return of $F736", 0x05, 1, 1, 1},
      {"$F7AF, then no table update", 0x03, 0, 0, 1},
      {"$F7AF, then the table update", 0x03, 0, 0, 0},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      auto prepare = [&] {
        SetUp();
        ram(0x0E41) = 0;
        ram(0x0E40) = 5;
        ram(0x0E42) = 0;
        ram(0x06D5) = 0x30;
        ram(0x000F) = c.dp0f;
        ram(0x07AE) = c.v7ae;
        ram(0x0009) = c.dp09;
        ram(0x070B) = 0;
        ram(0x0754) = c.v754;
        ram(0x0202) = 1;
        for (int k = 0; k < 0x10; k++) ram(0x0850 + k) = (uint8_t)(0xE8 + k);
        g_cpu.A = 0x21;
        g_cpu.X = 0x43;
        g_cpu.Y = 0x65;
      };
      prepare();
      ram(0x0E40) = 0;
      g_cpu.PB = 0x05;  // as the JSL leaves it: the routine takes its data bank from PB
      returned(call(fn_05_D7A1_M1X1, 3), c.name);
      g_cpu.PB = 0x03;
      returned(call(fn_03_F736_M1X1), c.name);
      const std::vector<uint8_t> want = ram_now();
      const uint16_t a = g_cpu.A, x = g_cpu.X, y = g_cpu.Y;
      prepare();
      returned(call(fn_03_F72F_M1X1), c.name);
      for (uint32_t at : work_ram_differs_from(want))
        ADD_FAILURE() << c.name << std::hex << ": $" << at << " is $" << (int)ram(at) << ", want $"
                      << (int)want[at];
      EXPECT_EQ(ram(0x0E40), 1) << c.name << ": cleared before $05:D7A1, whose set-up counts it";
      EXPECT_EQ(ram(0x0E41), 0) << c.name;
      EXPECT_EQ(g_cpu.A, a) << c.name;
      EXPECT_EQ(g_cpu.X, x) << c.name;
      EXPECT_EQ(g_cpu.Y, y) << c.name;
      EXPECT_EQ(g_cpu.DB, 0x03) << c.name;
    }
  });
}

TEST_F(Second, YieldsOfF710) {
  ram(0x0E41) = 1;
  ram(0x0E40) = 0;
  frame(2);
  ASSERT_TRUE(prog2_stop_at(fn_03_F710_M1X1, B(0xF732)));
  EXPECT_EQ(ram(0x0E40), 0);
  EXPECT_EQ(g_trovik_stack_top, 0);
  SetUp();
  ram(0x0E41) = 0;
  ram(0x0E40) = 7;
  ram(0x06D5) = 0x18;
  frame(2);
  const uint16_t s = g_cpu.S;
  ASSERT_TRUE(prog2_stop_at(fn_03_F710_M1X1, B(0xF72F))) << "the tail call's entry";
  EXPECT_EQ(ram(0x0E41), 1);
  EXPECT_EQ(ram(0x0E40), 7);
  EXPECT_EQ(g_cpu.S, s);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

// ---- $F736 -----------------------------------------------------------------------

TEST_F(Second, DecisionsOfF736) {
  struct Case {
    const char* name;
    uint8_t dp0f, v7ae, dp09, v70b, v704, dp28;
    uint16_t via;  // a block the path passes, or 0 for the early return
    uint8_t pic;   // $06D5 after
  } cases[] = {
      {"early return", 0x00, 1, 0x01, 0, 1, 2, 0, 0x33},
      {"dp $0F 3: no early return", 0x03, 1, 0x01, 0, 1, 2, 0xF75C, 0x61},
      {"dp $09 even", 0x00, 1, 0x00, 0, 1, 2, 0xF75C, 0x61},
      {"dp $0F $0B: the byte at $F63C", 0x0B, 0, 0x00, 1, 1, 2, 0xF7B9, kF63C},
      {"$070B set: $FC60's byte", 0x00, 0, 0x00, 1, 1, 2, 0xF7B4, 0x62},
      {"$0704 0: on at $F7AF", 0x00, 0, 0x00, 0, 0, 2, 0xF7AF, 0x61},
      {"dp $28 0: on at $F7AF", 0x00, 0, 0x00, 0, 1, 0, 0xF7AF, 0x61},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x000F) = c.dp0f;
      ram(0x07AE) = c.v7ae;
      ram(0x0009) = c.dp09;
      ram(0x070B) = c.v70b;
      ram(0x0704) = c.v704;
      ram(0x0028) = c.dp28;
      ram(0x06D5) = 0x33;
      ram(kFBA2A) = 0x61;
      ram(kFC60A) = 0x62;
      ram(0x0754) = 0;
      ram(0x0202) = 1;
      frame(2);
      std::vector<uint32_t> path = prog2_block_path(fn_03_F736_M1X1);
      const std::vector<uint8_t> before = ram_now();
      cyc_ = g_cpu.cycles;
      returned(fn_03_F736_M1X1(&g_cpu), c.name);
      Ram want = before;
      region_f736(want, false);
      ram_is(want, c.name);
      if (c.via) {
        EXPECT_TRUE(prog2_on_path(path, B(c.via))) << c.name;
      } else {
        EXPECT_EQ(path.back(), B(0xF7AE)) << c.name;
        EXPECT_EQ(changed_outside(before, {}), std::vector<uint32_t>{}) << c.name << ": nothing written";
      }
      EXPECT_EQ(ram(0x06D5), c.pic) << c.name;
      EXPECT_EQ(prog2_on_path(path, B(0xF74C)), c.dp0f != 0x0B && c.via != 0) << c.name << ": $070B read";
      EXPECT_EQ(ram(kFC60Count), c.via == 0xF7B4 ? 1 : 0) << c.name;
      if (c.via == 0xF7B9) {
        ASSERT_TRUE(prog2_stop_at(fn_03_F736_M1X1, B(0xF7BE))) << c.name;
        EXPECT_EQ(g_cpu.Y, 0x0E) << c.name;
      }
      if (c.via == 0xF7AF) {
        // A tail call: no entry update follows.
        EXPECT_EQ(ram(0x0C10 + 0x44), before[0x0C10 + 0x44]) << c.name;
        EXPECT_FALSE(prog2_on_path(path, B(0xF75F))) << c.name;
      }
    }
  });
}

TEST_F(Second, EntryUpdateOfF736) {
  struct Case {
    const char* name;
    uint8_t b45, v202, v754, v810, pic, v819;
    bool decimal;
    uint8_t y;  // the entry's offset, 0 when not touched
    uint8_t v810_after, v812, c10, v811, v819_after;
  } cases[] = {
      {"bit 0 of $0202 clear: $0B45 + 4", 0x40, 0x00, 0, 0x08, 0x28, 0xEF, false, 0x44, 0x00, 0x08, 2, 0x00, 0xF0},
      {"bit 0 set: $0B45", 0x40, 0x01, 0, 0x05, 0x27, 0xF0, false, 0x40, 0xFD, 0x47, 3, 0xF0, 0xF0},
      {"$0202 2: no lowering, 2", 0x40, 0x02, 0, 0x05, 0xC8, 0xEF, false, 0x44, 0x05, 0x30, 2, 0x00, 0xF0},
      {"$FE + 4 wraps to 2", 0xFE, 0x00, 0, 0x08, 0x28, 0xEF, false, 0x02, 0x00, 0x08, 2, 0x00, 0xF0},
      {"decimal: $50 - $28 = $22, / 4 = 8, + 8 = $16", 0x40, 0x01, 0, 0x15, 0x50, 0xEF, true, 0x40, 0x07, 0x16, 2, 0x00, 0xF0},
      {"$0754 set: no update", 0x40, 0x01, 1, 0x08, 0x28, 0xEF, false, 0, 0, 0, 0, 0, 0},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0B45) = c.b45;
      ram(0x0202) = c.v202;
      ram(0x0754) = c.v754;
      ram(kFBA2A) = c.pic;  // $06D5 by $F7BE ($03CE and $0218 zero)
      g_cpu.flag_d = c.decimal;
      if (c.y) {
        ram(0x0810 + c.y) = c.v810;
        ram(0x0819 + c.y) = c.v819;
        ram(0x0811 + c.y) = 0x00;  // not the $F0 a hidden entry gets
      }
      g_cpu.X = 0x77;
      const std::vector<uint8_t> before = ram_now();
      returned(call(fn_03_F736_M1X1), c.name);
      Ram want = at_call();
      region_f736(want, c.decimal);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x06D5), c.pic) << c.name;
      if (!c.y) {
        // Nothing of the entry update (and no marks: $03D0 is zero).
        for (uint16_t a = 0x0810; a < 0x0910; a++) {
          EXPECT_EQ(ram(a), before[a]) << c.name << std::hex << " $" << a;
        }
        for (uint16_t a = 0x0C10; a < 0x0D10; a++) EXPECT_EQ(ram(a), before[a]) << c.name;
        continue;
      }
      EXPECT_EQ(ram(0x0810 + c.y), c.v810_after) << c.name;
      EXPECT_EQ(ram(0x0812 + c.y), c.v812) << c.name;
      EXPECT_EQ(ram(0x0C10 + c.y), c.c10) << c.name;
      EXPECT_EQ(ram(0x0811 + c.y), c.v811) << c.name;
      EXPECT_EQ(ram(0x0819 + c.y), c.v819_after) << c.name;
      EXPECT_EQ(g_cpu.X, 0x00) << c.name << ": A from $F7AF ($0E4E zero)";
    }
  });
}

TEST_F(Second, EntryUpdateReadsCrossingAPage) {
  both_carries_afresh([&] {
    auto run = [&](uint8_t y, uint16_t a, uint16_t b) {
      SetUp();
      ram(0x0B45) = y;
      ram(0x0202) = 0x01;
      ram(0x0810 + y) = 0x00;  // lowered past 0: on through $F785
      ram(0x0819 + y) = 0x00;  // below $F0: on to $F7A8
      frame(2);
      return prog2_charge_between(fn_03_F736_M1X1, B(a), B(b));
    };
    EXPECT_EQ(run(0xF0, 0xF77A, 0xF785), run(0xEF, 0xF77A, 0xF785) + 1) << "$0810 + $F0";
    EXPECT_EQ(run(0xE7, 0xF78B, 0xF7A8), run(0xE6, 0xF78B, 0xF7A8) + 1) << "$0819 + $E7";
  });
}

// ---- $F7AF, $F7BE, $F7DC ---------------------------------------------------------

TEST_F(Second, PictureByteOfF7BE) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t a, v3ce, v218, v754;
    uint8_t pic;
    bool read218;
  } cases[] = {
      {"$F7AF: $FBA2's byte", fn_03_F7AF_M1X1, 0x00, 0x00, 0x00, 0x00, 0x61, true},
      {"$F7AF, $03CE $41", fn_03_F7AF_M1X1, 0x00, 0x41, 0x01, 0x01, 0x41, false},
      {"$F7BE, $0218 1, $0754 0", fn_03_F7BE_M1X1, 0x12, 0x00, 0x01, 0x00, 0xD8, true},
      {"$F7BE, $0218 1, $0754 1", fn_03_F7BE_M1X1, 0x12, 0x00, 0x01, 0x01, 0xE0, true},
      {"$F7BE, $0218 0", fn_03_F7BE_M1X1, 0x12, 0x00, 0x00, 0x01, 0x12, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(kFBA2A) = 0x61;
      ram(0x03CE) = c.v3ce;
      ram(0x0218) = c.v218;
      ram(0x0754) = c.v754;
      g_cpu.A = c.a;
      note_ram();
      frame(2);
      std::vector<uint32_t> path = prog2_block_path(c.fn);
      EXPECT_EQ(prog2_on_path(path, B(0xF7C6)), c.read218) << c.name;
      ASSERT_TRUE(prog2_stop_at(c.fn, B(0xF7DC))) << c.name;
      if (c.fn == fn_03_F7AF_M1X1)
        ram_is({{0x06D5, c.pic}, {kFBA2Count, 1}}, c.name);
      else
        ram_is({{0x06D5, c.pic}}, c.name);
      EXPECT_EQ(ram(0x06D5), c.pic) << c.name;
      EXPECT_EQ(g_trovik_stack_top, 0) << c.name;
    }
  });
  // Entered at $F7DC, $06D5 is as it was at the first call of $FB58.
  SetUp();
  ram(0x06D5) = 0x33;
  returned(call(fn_03_F7DC_M1X1));
  {
    Ram want = at_call();
    region_f7dc(want, false);
    ram_is(want, "$F7DC");
  }
  EXPECT_EQ(ram(kFB58Pic), 0x33);
  EXPECT_EQ(ram(kFB58A), 4);
  EXPECT_EQ(ram(kFC99Count), 1);
}

TEST_F(Second, MarksOfTheDifference) {
  struct Case {
    const char* name;
    uint8_t dp02, dp78, v219, dp43, dp42;
    bool marks, formed;
  } cases[] = {
      {"$00F0: no marks", 3, 0x01, 0x10, 0x00, 0x20, false, true},
      {"$0110: marks", 3, 0x01, 0x30, 0x00, 0x20, true, true},
      {"$FFE0: marks", 3, 0x00, 0x00, 0x00, 0x20, true, true},
      {"dp $02 2: none formed", 2, 0x01, 0x30, 0x00, 0x20, false, false},
      {"dp $02 4: none formed", 4, 0x01, 0x30, 0x00, 0x20, false, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(kFB58Dp02) = c.dp02;
      ram(0x0078) = c.dp78;
      ram(0x0219) = c.v219;
      ram(0x0043) = c.dp43;
      ram(0x0042) = c.dp42;
      for (uint16_t a : {0x0CD0, 0x0CD8, 0x0CE0, 0x0CE8}) ram(a) = 0;  // not the mark's 1
      note_ram();
      frame(2);
      std::vector<uint32_t> path = prog2_block_path(fn_03_F7DC_M1X1);
      cyc_ = g_cpu.cycles;
      returned(fn_03_F7DC_M1X1(&g_cpu), c.name);
      Ram want = at_call();
      region_f7dc(want, false);
      ram_is(want, c.name);
      EXPECT_EQ(prog2_on_path(path, B(0xF7EA)), c.formed) << c.name;
      for (uint16_t a : {0x0CD0, 0x0CD8, 0x0CE0, 0x0CE8}) EXPECT_EQ(ram(a), c.marks ? 1 : 0) << c.name;
    }
  });
}

TEST_F(Second, PendingValueAndTheSecondCall) {
  struct Case {
    const char* name;
    uint8_t v711, v789, dp28, dp5d, dp0c;
    uint8_t v711_after, pic;
    int calls, n2;
  } cases[] = {
      {"$0711 0: one call", 0, 4, 2, 0, 0, 0, 0x33, 1, 0},
      {"$0711 5, $0789 5: cleared, one call", 5, 5, 2, 0, 0, 0, 0x33, 1, 0},
      {"$0789 4: 4, the byte at $F635, four rows", 5, 4, 2, 0, 0, 4, kF635, 2, 4},
      {"dp $5D set: three rows", 5, 4, 2, 1, 0, 4, kF635, 2, 3},
      {"dp $0C set: three rows", 5, 4, 2, 0, 1, 4, kF635, 2, 3},
      {"dp $28 1: $06D5 kept", 5, 4, 1, 0, 0, 4, 0x33, 2, 4},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x06D5) = 0x33;
      ram(0x0711) = c.v711;
      ram(0x0789) = c.v789;
      ram(0x0028) = c.dp28;
      ram(0x005D) = c.dp5d;
      ram(0x000C) = c.dp0c;
      returned(call(fn_03_F7DC_M1X1), c.name);
      Ram want = at_call();
      region_f7dc(want, false);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0711), c.v711_after) << c.name;
      EXPECT_EQ(ram(0x06D5), c.pic) << c.name;
      EXPECT_EQ(ram(kFB58Count), c.calls) << c.name;
      if (c.calls == 2) {
        EXPECT_EQ(ram(kFB58A + 1), c.n2) << c.name;
        EXPECT_EQ(ram(kFB58Pic + 1), c.pic) << c.name << ": $06D5 before the second call";
      }
    }
  });
}

TEST_F(Second, RowLoopAndReturn) {
  struct Case {
    const char* name;
    uint8_t d0, b45, e4e;
    bool decimal;
    std::vector<uint16_t> rows;
    uint8_t y;
  } cases[] = {
      {"$0F: no mark", 0x0F, 0x40, 0, false, {}, 0x38},
      {"$F0: four", 0xF0, 0x40, 0, false, {0x40, 0x48, 0x50, 0x58}, 0x38},
      {"$80: the last pass only", 0x80, 0x40, 0, false, {0x40}, 0x38},
      {"$10: the first pass only", 0x10, 0x40, 0, false, {0x58}, 0x38},
      {"$0B45 $F0 wraps", 0xF0, 0xF0, 0, false, {0x00, 0x08, 0xF0, 0xF8}, 0xE8},
      {"decimal $0B45 9: BCD steps, $27 down to $95", 0x10, 0x09, 0, true, {0x27}, 0x95},
      {"$0E4E set", 0x00, 0x40, 1, false, {}, 0x38},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x03D0) = c.d0;
      ram(0x0B45) = c.b45;
      ram(0x0E4E) = c.e4e;
      ram(0x0CEC) = 0x5E;
      for (uint16_t a = 0x0800; a < 0x0A00; a++)
        if (ram(a) == 0xF0) ram(a) = 0xF1;  // no cell starts as a mark
      g_cpu.flag_d = c.decimal;
      returned(call(fn_03_F7DC_M1X1), c.name);
      Ram want = at_call();
      region_f7dc(want, c.decimal);
      ram_is(want, c.name);
      EXPECT_EQ(marked(), marks_of(c.rows)) << c.name;
      EXPECT_EQ(g_cpu.Y, c.y) << c.name;
      EXPECT_EQ(g_cpu.X, c.e4e ? 0x20 : 0xFF) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, c.e4e ? 0x5E : 0x00) << c.name;
      EXPECT_EQ(ram(kFCB6Count), 1) << c.name;
    }
  });
}

// ---- Resume consistency and the family's forms -----------------------------------

TEST_F(Second, ResumePairs) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint16_t at;
    uint8_t e41, pic, dp0f, v704;
  } pairs[] = {
      {fn_03_F710_M1X1, fn_03_F72F_M1X1, 0xF72F, 0, 0x18, 0x00, 1},
      {fn_03_F710_M1X1, fn_03_F736_M1X1, 0xF736, 0, 0x17, 0x00, 1},
      {fn_03_F72F_M1X1, fn_03_F736_M1X1, 0xF736, 0, 0x17, 0x00, 1},
      {fn_03_F736_M1X1, fn_03_F7AF_M1X1, 0xF7AF, 0, 0x17, 0x00, 0},
      {fn_03_F7AF_M1X1, fn_03_F7BE_M1X1, 0xF7BE, 0, 0x17, 0x00, 1},
      {fn_03_F736_M1X1, fn_03_F7BE_M1X1, 0xF7BE, 0, 0x17, 0x0B, 1},
      {fn_03_F7BE_M1X1, fn_03_F7DC_M1X1, 0xF7DC, 0, 0x17, 0x00, 1},
      {fn_03_F710_M1X1, fn_03_F7DC_M1X1, 0xF7DC, 0, 0x17, 0x0B, 1},
  };
  for (const Pair& p : pairs) {
    SetUp();
    ram(0x0E41) = p.e41;
    ram(0x06D5) = p.pic;
    ram(0x000F) = p.dp0f;
    ram(0x0704) = p.v704;
    ram(0x0711) = 5;
    ram(0x0789) = 4;
    ram(0x03D0) = 0xA0;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, B(p.at)), 0) << std::hex << p.at;
  }
}

TEST_F(Second, EntriesYieldAtTheirAddressAndRunPastF803WithoutNames) {
  const std::pair<TrovikEntryFn, uint16_t> entries[] = {
      {fn_03_F710_M1X1, 0xF710}, {fn_03_F72F_M1X1, 0xF72F}, {fn_03_F736_M1X1, 0xF736},
      {fn_03_F7AF_M1X1, 0xF7AF}, {fn_03_F7BE_M1X1, 0xF7BE}, {fn_03_F7DC_M1X1, 0xF7DC},
  };
  for (auto [fn, addr] : entries) {
    SetUp();
    frame(2);
    const uint16_t s = g_cpu.S;
    deadline_passed();
    EXPECT_EQ(fn(&g_cpu), kTrovikYield) << std::hex << addr;
    EXPECT_EQ(g_br.unwind_pc24, B(addr));
    EXPECT_EQ(g_cpu.S, s) << std::hex << addr;
    EXPECT_EQ(g_trovik_stack_top, 0) << std::hex << addr;
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
  // The code of $F804 and $F834 runs inside $F7DC's body: a stop there
  // pops $F7DC's name and no other.
  SetUp();
  ram(0x0711) = 5;
  ram(0x0789) = 4;
  ram(0x03D0) = 0xF0;
  frame(2);
  std::vector<uint32_t> path = prog2_block_path(fn_03_F7DC_M1X1);
  for (uint16_t a : {0xF804, 0xF809, 0xF816, 0xF81F, 0xF827, 0xF830, 0xF834, 0xF846, 0xF84C, 0xF84F, 0xF857, 0xF85A})
    EXPECT_TRUE(prog2_on_path(path, B(a))) << std::hex << a;
  ASSERT_TRUE(prog2_stop_at(fn_03_F7DC_M1X1, B(0xF846)));
  EXPECT_EQ(g_trovik_stack_top, 0);
  EXPECT_STREQ(g_last_trovik_func, "(none)");
}

}  // namespace
