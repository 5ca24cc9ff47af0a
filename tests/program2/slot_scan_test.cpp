// Program 2, bank $03 on the machine: the slot pair scan $DC70 with its
// reaction $DCD5, and the pointer-table dispatches $CCA8 and $CD37 with the
// call chain $CD09. Subsystem 16, 18 and 19 callees are guest stand-ins.
#include "callee_models_14_15.h"
#include "program2_fixture.h"

uint32_t bank_03_DC70_M1X1(CpuState* cpu);
uint32_t bank_03_DCD5_M1X1(CpuState* cpu);
uint32_t fn_03_CCA8_M1X1(CpuState* cpu);
uint32_t fn_03_CD37_M1X1(CpuState* cpu);
uint32_t bank_03_CD09_M1X1(CpuState* cpu);

namespace {

enum : uint16_t {
  kOverlap = 0x1FB0,  // bit 0: $EAB9's carry
  kSeenX = 0x1FB1,    // the record offsets $EAB9 was given
  kSeenY = 0x1FB2,
  kCntEAB9 = 0x1FB3,
  kCntFD39 = 0x1FB4,
  kCntE789 = 0x1FB5,
  kSeenE07E = 0x1FB6,
  kPool0 = 0x0B25,  // the effect pool's slot 0: 1 once $05:D2B1 starts an effect
  kEntry = 0x1FB8,    // the pointer entry the interpreter jumped through
  kEntryX = 0x1FB9,
  kCntFDCB = 0x1FBA,
  kSeenEEEF = 0x1FBB,  // the X $EEEF ran with
};

class Scan : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // Stand-ins: the scan's cases steer it by the overlap's carry and
      // check the X, Y and A it hands the reactions.
      // $EAB9: notes X and Y, counts, carry from kOverlap.
      img.standin(0x03EAB9, {0x8E, 0xB1, 0x1F, 0x8C, 0xB2, 0x1F, 0xEE, 0xB3, 0x1F, 0xAD, 0xB0, 0x1F, 0x4A, 0x60});
      img.count_calls(0x03FD39, 0x1FB4);
      img.standin(0x03E789, {0xEE, 0xB5, 0x1F, 0x60});
      img.standin(0x03E07E, {0x8D, 0xB6, 0x1F, 0x60});
      img.put(0x03DCCD, {0x2D, 0x05, 0x0E, 0x2D, 0x07});
      img.own(kOverlap, kSeenEEEF);
      img.count_calls(0x03FDCB, 0x1FBA);
      img.standin(0x03EEEF, {0x8E, 0xBB, 0x1F, 0x60});
      // The guest's jumps through dp $04-$05, to stand-ins that note their
      // entry and X.
      img.put(0x03CCC1, {0x6C, 0x04, 0x00});
      img.put(0x03CD45, {0x6C, 0x04, 0x00});
      for (uint8_t n = 0; n < 3; n++) {
        const uint16_t at = (uint16_t)(0xF980 + 16 * n);
        img.word(0x03CCC4 + 2 * n, at);
        img.word(0x03CD48 + 2 * n, (uint16_t)(at + 10));
        img.put(0x030000 | at, {0xA9, n, 0x8D, 0xB8, 0x1F, 0x8E, 0xB9, 0x1F, 0x60});
        img.put(0x030000 | (uint16_t)(at + 10), {0xA9, (uint8_t)(0x10 + n), 0x8D, 0xB8, 0x1F, 0x60});
      }
    });
    for (int i = 0; i < 5; i++) ram(kPool0 + i) = 0;
    ram(0x009E) = 3;
  }
  // The two routines' steps over a model of work RAM (D = 0), with the
  // stand-ins: $EAB9 notes X and Y, counts and answers with kOverlap's bit
  // 0; $E789 counts; $E07E notes A. $FD39 runs its own code, counted.
  void reaction(Ram& m, uint8_t x) const {  // $DCD5
    callee_model::next_slot_record(m, x);
    m[kCntFD39]++;
    m[0x1600] = 3;
    x = m[0x01];
    uint8_t a = m[0x10 + x];
    bool setup = false;
    if (a & 0x80 && m[0x1C + (a & 0x0F)] == 0x2D) {
      x = a & 0x0F;
      setup = true;
    }
    a = m[0x1C + x];
    if (!setup && a == 2) return;
    if (setup || a == 0x2D) {
      m[0x014B] = 8;
      m[0x0F4C] = 0x18;
      if (--m[0x0283]) {
        if (m[0x0283] == 1) m[0x03CA] = 0, m[0x03CB] = 1;
        return;
      }
      m[0x014B] = 8;
      m[0x0F4C] = 0xFF;
      m[0xA1 + x] = 0;  // $C726
      m[0x043D + x] = 0;
      m[0x5E + x] = 0;
      m[0x06CB] = 0;
      m[0xA1 + x] = 0xFE;
      const uint8_t y = m[0x075F];
      a = m[0x1C + x] = image_[Prog2Image::offset(0x03DCCD + y)];
      m[0x02FC] = (uint8_t)(y + 1);
      if (a != 0x2D && m[0xDB] != 0x21) {
        m[0x0077] = (uint8_t)(x + 1);
        for (int k = 8; k >= 0; k--)
          if (m[0x1C + k] == 0x2D) {
            m[0x10 + k] = m[0x1C + k] = 0;
            break;
          }
      }
      m[0x29 + x] = y < 3 ? 0x23 : 0x20;
      x = m[0x01];
      m[kSeenE07E] = 9;
    } else {
      if (a == 8 || a == 0x0C || a >= 0x15) return;
      if (a == 0x0D) a = m[0x0238 + x] = (uint8_t)(m[0x0238 + x] + 0x19);
      m[kCntE789]++;
      m[0x29 + x] = (uint8_t)((m[0x29 + x] & 0x1F) | 0x20);
      const uint8_t kind = m[0x1C + x];
      m[kSeenE07E] = kind == 5 ? 6 : kind == 6 ? 1 : 2;
    }
    if (m[0x1600] != 3) {
      m[0x1600] = 3;
      callee_model::effect_start(m, x, 0);
    }
  }
  void scan(Ram& m, uint8_t x) const {  // $DC70
    callee_model::pair_scan(
        m, x,
        [](Ram& w, uint8_t rx, uint8_t ry) {
          w[kSeenX] = rx;
          w[kSeenY] = ry;
          w[kCntEAB9]++;
          return (w[kOverlap] & 1) != 0;
        },
        [this](Ram& w, uint8_t n) { reaction(w, n); });
  }
  // Slot n passes every gate of the scan.
  static void open(uint8_t n, uint8_t kind) {
    ram(0x0010 + n) = 1;
    ram(0x001C + n) = kind;
    ram(0x0029 + n) = 0;
    ram(0x03D9 + n) = 0;
  }
};

TEST_F(Scan, PairScan) {
  struct Case {
    const char* name;
    uint8_t x, v33, dp09, kind4, flag4, overlap;
    int tested;  // $EAB9 calls
    bool hit;
  } cases[] = {
      {"dp $33,X = 0: nothing", 2, 0x00, 0, 0x01, 0, 1, 0, false},
      {"bit 7 of dp $33,X: nothing", 2, 0x80, 0, 0x01, 0, 1, 0, false},
      {"dp $09 odd: nothing", 2, 0x01, 1, 0x01, 0, 1, 0, false},
      {"slot 4 tested, no overlap", 2, 0x01, 0, 0x01, 0, 0, 1, false},
      {"slot 4 hit", 2, 0x01, 0, 0x01, 0, 1, 1, true},
      {"kind 6, flag 2: skipped", 2, 0x01, 0, 0x06, 2, 1, 0, false},
      {"kind 6, flag 1: tested", 2, 0x01, 0, 0x06, 1, 0, 1, false},
      {"kind $24: skipped", 2, 0x01, 0, 0x24, 0, 1, 0, false},
      {"kind $2A: skipped", 2, 0x01, 0, 0x2A, 0, 1, 0, false},
      {"kind $2B: tested", 2, 0x01, 0, 0x2B, 0, 0, 1, false},
      {"flag bit 5: skipped", 2, 0x01, 0, 0x01, 0x20, 1, 0, false},
      // Any other flag bit alone: tested.
      {"flag bit 0: tested", 2, 0x01, 0, 0x01, 0x01, 0, 1, false},
      {"flag bit 1: tested", 2, 0x01, 0, 0x01, 0x02, 0, 1, false},
      {"flag bit 2: tested", 2, 0x01, 0, 0x01, 0x04, 0, 1, false},
      {"flag bit 3: tested", 2, 0x01, 0, 0x01, 0x08, 0, 1, false},
      {"flag bit 4: tested", 2, 0x01, 0, 0x01, 0x10, 0, 1, false},
      {"flag bit 6: tested", 2, 0x01, 0, 0x01, 0x40, 0, 1, false},
      {"flag bit 7: tested", 2, 0x01, 0, 0x01, 0x80, 0, 1, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0033 + c.x) = c.v33;
      ram(0x0009) = c.dp09;
      open(4, c.kind4);
      ram(0x0029 + 4) = c.flag4;
      ram(kOverlap) = c.overlap;
      ram(0x0033 + 3) = 0x00;
      g_cpu.X = c.x;
      g_cpu.Y = 0x77;
      returned(call(bank_03_DC70_M1X1), c.name);
      Ram want = at_call();
      scan(want, c.x);
      ram_is(want, c.name);
      EXPECT_EQ(ram(kCntEAB9), c.tested) << c.name;
      if (c.tested) {
        EXPECT_EQ(ram(kSeenX), 0x14) << c.name << ": slot 4's record";
        EXPECT_EQ(ram(kSeenY), 0x34) << c.name << ": the entry slot's";
        EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
      }
      EXPECT_EQ(ram(0x0033 + 3), c.hit ? 0x80 : 0x00) << c.name << ": the dp $9E slot marked";
      EXPECT_EQ(ram(kCntFD39), c.hit ? 1 : 0) << c.name << ": the reaction";
      EXPECT_EQ(g_cpu.X, 3) << c.name;
      if (!c.v33 || c.v33 == 0x80 || c.dp09) {
        EXPECT_EQ(g_cpu.Y, 0x77) << c.name;
      }
    }
  });
  // Entry slot $35: 4 X + $2C wraps to 0.
  SetUp();
  ram(0x0033 + 0x35) = 1;
  open(4, 1);
  g_cpu.X = 0x35;
  returned(call(bank_03_DC70_M1X1));
  EXPECT_EQ(ram(kSeenY), 0x00);
  Ram want = at_call();
  scan(want, 0x35);
  ram_is(want, "entry slot $35");
}

TEST_F(Scan, Reaction) {
  struct Case {
    const char* name;
    uint8_t kind, count, sel, db, v1600;
    uint8_t count_after;
    int e07e;  // the A $E07E was given, -1: not called
    int cleared;  // the slot whose kind $2D was cleared, -1: none
  } cases[] = {
      {"kind 2: returns", 0x02, 5, 0, 0, 0, 5, -1, -1},
      {"kind 8: returns", 0x08, 5, 0, 0, 0, 5, -1, -1},
      {"kind $15: returns", 0x15, 5, 0, 0, 0, 5, -1, -1},
      {"kind 5: 6 for $E07E", 0x05, 5, 0, 0, 0, 5, 6, -1},
      {"kind 6: 1", 0x06, 5, 0, 0, 0, 5, 1, -1},
      {"kind $2D, count 2: to 1", 0x2D, 2, 0, 0, 0, 1, -1, -1},
      {"kind $2D, count 0: wraps", 0x2D, 0, 0, 0, 0, 0xFF, -1, -1},
      {"kind $2D, count 1: set-up, table $05", 0x2D, 1, 1, 0, 0, 0, 9, 8},
      {"set-up, dp $DB = $21: no search", 0x2D, 1, 1, 0x21, 0, 0, 9, -1},
      {"set-up, table $2D: no search", 0x2D, 1, 0, 0, 0, 0, 9, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0001) = 2;
    ram(0x0010 + 2) = 0x01;
    ram(0x001C + 2) = c.kind;
    ram(0x0283) = c.count;
    ram(0x075F) = c.sel;
    ram(0x00DB) = c.db;
    ram(0x1600) = c.v1600;
    ram(0x001C + 8) = 0x2D;
    ram(0x0010 + 8) = 0x44;
    ram(0x0029 + 2) = 0xC7;
    ram(kSeenE07E) = 0xEE;
    g_cpu.X = 2;
    returned(call(bank_03_DCD5_M1X1), c.name);
    Ram want = at_call();
    reaction(want, 2);
      ram_is(want, c.name);
    EXPECT_EQ(ram(kCntFD39), 1) << c.name;
    EXPECT_EQ(ram(0x1600), 3) << c.name;
    EXPECT_EQ(ram(0x0283), c.count_after) << c.name;
    EXPECT_EQ(ram(kSeenE07E), c.e07e < 0 ? 0xEE : c.e07e) << c.name;
    EXPECT_EQ(ram(0x001C + 8), c.cleared == 8 ? 0x00 : 0x2D) << c.name;
    EXPECT_EQ(ram(0x0010 + 8), c.cleared == 8 ? 0x00 : 0x44) << c.name;
    if (c.kind == 0x2D) {
      EXPECT_EQ(ram(0x014B), 0x08) << c.name;
      EXPECT_EQ(ram(0x0F4C), c.count == 1 ? 0xFF : 0x18) << c.name;
    }
    if (c.count == 2) {
      EXPECT_EQ(ram(0x03CA), 0x00) << c.name;
      EXPECT_EQ(ram(0x03CB), 0x01) << c.name;
    }
    if (c.kind == 0x2D && c.count == 1) {
      const uint8_t code = c.sel == 1 ? 0x05 : 0x2D;
      EXPECT_EQ(ram(0x001C + 2), code) << c.name;
      EXPECT_EQ(ram(0x00A1 + 2), 0xFE) << c.name;
      EXPECT_EQ(ram(0x005E + 2), 0x00) << c.name;
      EXPECT_EQ(ram(0x02FC), c.sel + 1) << c.name;
      EXPECT_EQ(ram(0x0029 + 2), 0x23) << c.name << ": $075F below 3";
      if (c.cleared >= 0) { EXPECT_EQ(ram(0x0077), 3) << c.name; }
    }
    if (c.e07e == 6 || c.e07e == 1) {
      EXPECT_EQ(ram(kCntE789), 1) << c.name;
      EXPECT_EQ(ram(0x0029 + 2), 0x27) << c.name;
      EXPECT_EQ(ram(kPool0), 0) << c.name << ": $1600 already 3";
    }
  }
  // Bit 7 of dp $10,X: the slot its low bits name, when its kind is $2D;
  // bits 4-6 name nothing.
  for (auto [state, linked] : {std::pair<uint8_t, uint8_t>{0x83, 3}, {0xF7, 7}, {0x88, 8}}) {
    SetUp();
    ram(0x0001) = 2;
    ram(0x0010 + 2) = state;
    ram(0x001C + linked) = 0x2D;
    ram(0x001C + 2) = 0x02;
    ram(0x0283) = 5;
    g_cpu.X = 2;
    returned(call(bank_03_DCD5_M1X1));
    EXPECT_EQ(ram(0x0283), 4) << (int)state;
    Ram want = at_call();
    reaction(want, 2);
    ram_is(want, "by bit 7 of dp $10,X: " + std::to_string(state));
  }
}

TEST_F(Scan, PointerDispatch) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t kind;
    uint8_t entry, y;
  } cases[] = {
      {"$CCA8, kind $14: entry 0", fn_03_CCA8_M1X1, 0x14, 0, 0},
      {"$CCA8, kind $15: entry 1", fn_03_CCA8_M1X1, 0x15, 1, 2},
      {"$CCA8, kind $16: entry 2", fn_03_CCA8_M1X1, 0x16, 2, 4},
      {"$CCA8, kind $94: entry 0 again", fn_03_CCA8_M1X1, 0x94, 0, 0},
      {"$CD37, kind 1", fn_03_CD37_M1X1, 0x01, 0x11, 2},
      {"$CD37, kind $80: entry 0", fn_03_CD37_M1X1, 0x80, 0x10, 0},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      // $CCA8 reads the dp $9E slot (3), $CD37 slot X (2).
      ram(0x001C + (c.fn == fn_03_CCA8_M1X1 ? 3 : 2)) = c.kind;
      g_cpu.X = 2;
      returned(call(c.fn), c.name);
      // From the routines' description: the pointer of the kind's entry into
      // dp $04-$05, then the stand-in it reaches notes its entry (and X).
      Ram want = at_call();
      const bool by_9e = c.fn == fn_03_CCA8_M1X1;
      const uint8_t kind = want[0x1C + (by_9e ? want[0x9E] : 2)];
      const uint8_t y =
          by_9e ? (uint8_t)(2 * (kind < 0x15 ? 0 : (uint8_t)(kind - 0x14))) : (uint8_t)(2 * kind);
      const uint32_t table = by_9e ? 0x03CCC4 : 0x03CD48;
      want[0x04] = image_[Prog2Image::offset(table + y)];
      want[0x05] = image_[Prog2Image::offset(table + y + 1)];
      want[kEntry] = c.entry;
      if (by_9e) want[kEntryX] = want[0x9E];
      ram_is(want, c.name);
      EXPECT_EQ(ram(kEntry), c.entry) << c.name;
      EXPECT_EQ(g_cpu.Y & 0xFF, c.y) << c.name;
      if (c.fn == fn_03_CCA8_M1X1) {
        EXPECT_EQ(ram(kEntryX), 3) << c.name << ": X from dp $9E";
      }
    }
  });
}

TEST_F(Scan, CallChain) {
  g_cpu.X = 2;
  returned(call(bank_03_CD09_M1X1));
  // $FDCB's zone record and $FD39's offset record, then $EEEF's note.
  Ram want = at_call();
  callee_model::zone_record(want, 2, image_);
  want[kCntFDCB]++;
  callee_model::next_slot_record(want, want[0x9E]);
  want[kCntFD39]++;
  want[kSeenEEEF] = want[0x9E];
  ram_is(want);
  EXPECT_EQ(ram(kCntFDCB), 1);
  EXPECT_EQ(ram(kCntFD39), 1);
  EXPECT_EQ(ram(kSeenEEEF), 3) << "$EEEF on the dp $9E slot";
}

}  // namespace
