// Program 4's slot reversal and the two status-nibble tests, $0D:E10A,
// $0D:E247 and $0D:E251, the slot set-up $0D:E6E7/$E706, the state step
// $0D:E743/$E7D9 and the slot step $0D:E68D on the machine. Each run is
// compared, work RAM whole, with a model of the routine's steps, its
// callees of other routines entered directly.
#include "bank0d_fixture.h"

uint32_t bank_0D_E10A_M1X1(CpuState* cpu);
uint32_t fn_0D_E247_M1X1(CpuState* cpu);
uint32_t fn_0D_E251_M1X1(CpuState* cpu);
uint32_t bank_0D_DFC3_M1X1(CpuState* cpu);
uint32_t bank_0D_E800_M1X1(CpuState* cpu);
uint32_t fn_0D_E828_M1X1(CpuState* cpu);
uint32_t fn_0D_E836_M1X1(CpuState* cpu);
uint32_t fn_0D_E844_M1X1(CpuState* cpu);
uint32_t fn_0D_E898_M1X1(CpuState* cpu);
uint32_t fn_0D_E89F_M1X1(CpuState* cpu);
uint32_t fn_0D_EA96_M1X1(CpuState* cpu);

namespace {

// The model of the routines for slot X.
class SlotModel : public Bank0d {
 protected:
  static uint8_t x() { return (uint8_t)g_cpu.X; }
  static uint8_t& st() { return dp(0x29 + x()); }
  // $0D:E10A.
  static void reversal() {
    const uint8_t t = dp(0x1C + x());
    if (t <= 0x03 || t == 0x06 || t == 0x0E || t == 0x12) {
      dp(0x5E + x()) = (uint8_t)-dp(0x5E + x());
      dp(0x47 + x()) ^= 3;
    }
  }
  // The side $0D:E828 gives: 1, or 2 when it leaves N set.
  static uint8_t side() {
    g_cpu.Y = 1;
    enter(fn_0D_E828_M1X1);
    return g_cpu.flag_n ? 2 : 1;
  }
  // $0D:E6E7.
  void fold() {
    uint8_t a = ram(0x001C + x());
    if (a == 0x09 || a == 0x0E || a == 0x0F || a == 0x10) dp(0x1C + x()) = a &= 1;
    set_up(a);
  }
  // $0D:E706 with A.
  void set_up(uint8_t a) {
    if (a != 0x2E && a != 0x06) st() = 0x02;
    ram(0x0238 + x()) -= 2;
    dp(0xA1 + x()) = dp(0x1C + x()) == 0x07 || !dp(0x5C) ? 0xFF : 0xFD;
    const uint8_t y = side();
    if (dp(0x1C + x()) != 0x33 && dp(0x1C + x()) != 0x08) dp(0x47 + x()) = y;
    dp(0x5E + x()) = rom(0x0DE68B + y - 1);
  }
  // $0D:E743.
  void state_step() {
    if (sbc_set(dp(0x04), 0x08) >= 0x05) return upper();
    const uint8_t s = st();
    if (s & 0x40) return settle();
    if ((s & 0x80) || s == 0) return side_probe();
    if (s != 0x05) {
      if (s >= 0x03) return;
      if (s == 0x02) {
        ram(0x07A2 + x()) = dp(0x1C + x()) == 0x12 ? 0x00 : 0x10;
        st() = 0x03;
        enter(fn_0D_E836_M1X1);
        return;
      }
    }
    const uint8_t t = dp(0x1C + x());
    if (t == 0x06) return settle();
    if (t == 0x12) {
      dp(0x47 + x()) = 0x01;
      dp(0x5E + x()) = 0x08;
      if (!(dp(0x09) & 0x07)) return settle();
    }
    if (side() == dp(0x47 + x())) enter(bank_0D_E800_M1X1);
    settle();
  }
  // $E7A9 on: $0D:E836, then the state byte.
  static void settle() {
    enter(fn_0D_E836_M1X1);
    if (st() & 0x80)
      st() &= 0xBF;
    else
      st() = 0;
  }
  // $E7BE on.
  void upper() {
    if (dp(0x1C + x()) == 0x03 && st() == 0) return enter(bank_0D_E800_M1X1);
    const uint8_t s = st();
    st() = s & 0x80 ? s | 0x40 : rom(0x0DE685 + s);
    side_probe();
  }
  // $0D:E7D9.
  static void side_probe() {
    if (ram(0x0238 + x()) < 0x20) return;
    g_cpu.Y = 0x16;
    dp(0xEB) = 0x02;
    do {
      if (dp(0xEB) == dp(0x47 + x())) {
        g_cpu.A = 0x01;
        enter(fn_0D_EA96_M1X1);
        if (!g_cpu.flag_z) {
          enter(fn_0D_E89F_M1X1);
          if (!g_cpu.flag_z) return enter(bank_0D_E800_M1X1);
        }
      }
      dp(0xEB)--;
      g_cpu.Y = (uint8_t)(g_cpu.Y + 1);
    } while (g_cpu.Y < 0x18);
  }
  // $0D:E878: the $DC98 logger, then dp $A1,X.
  static void e878() {
    note(kTagDC98, x());
    dp(0xA1 + x()) = 0xFC;
  }
  // $0D:E68D.
  void slot_step() {
    if (st() & 0x20) return;
    enter(fn_0D_E844_M1X1);
    if (!g_cpu.flag_c) return;
    const uint8_t y = dp(0x1C + x());
    if (y == 0x12 && ram(0x0238 + x()) < 0x25) return;
    if (y == 0x0E) {
      enter(fn_0D_E844_M1X1);
      if (g_cpu.flag_c && adc_clear(dp(0xA1 + x()), 0x02) >= 0x03) {
        enter(fn_0D_E898_M1X1);
        if (!g_cpu.flag_z) {
          enter(fn_0D_E89F_M1X1);
          if (!g_cpu.flag_z) {
            enter(fn_0D_E836_M1X1);
            dp(0xA1 + x()) = 0xFD;
          }
        }
      }
      return side_probe();
    }
    if (y == 0x05) {
      enter(fn_0D_E898_M1X1);
      if (!g_cpu.flag_z) {
        if ((g_cpu.A & 0xFF) == 0x2C) return e878();
        if (!ram(0x0792 + x())) {
          st() &= 0x88;
          enter(fn_0D_E836_M1X1);
          return side_probe();
        }
      }
      st() |= 0x01;
      return;
    }
    if (y != 0x12 && y != 0x2E && (y == 0x04 || y >= 0x07)) return;
    enter(fn_0D_E898_M1X1);
    if (g_cpu.flag_z) return upper();
    enter(fn_0D_E89F_M1X1);
    if (g_cpu.flag_z) return upper();
    if ((g_cpu.A & 0xFF) != 0x2C) return state_step();
    const uint8_t t = dp(0x1C + x());
    if (t < 0x15) {
      if (t == 0x06) e878();
      note(0x01, x());
      g_cpu.A = 0x01;
      enter_watched(bank_0D_DFC3_M1X1);
    }
    fold();
  }
};

using Bank0dSlotReversal = SlotModel;

TEST_F(Bank0dSlotReversal, KindsThatTurn) {
  for (int kind = 0; kind < 256; kind++) {
    reset();
    g_cpu.X = 4;
    g_cpu.Y = 0x77;
    dp(0x1C + 4) = (uint8_t)kind;
    dp(0x5E + 4) = 0x05;
    dp(0x47 + 4) = 0xA1;
    const Ram want = built(reversal);
    returned(call(bank_0D_E10A_M1X1), "kind");
    ram_is(want, "kind " + std::to_string(kind));
    const bool turns = kind <= 0x03 || kind == 0x06 || kind == 0x0E || kind == 0x12;
    EXPECT_EQ(dp(0x5E + 4), turns ? 0xFB : 0x05) << kind;
    EXPECT_EQ(dp(0x47 + 4), turns ? 0xA2 : 0xA1) << kind;
    EXPECT_EQ(g_cpu.X, 4) << kind;
    if (turns) {
      EXPECT_EQ(g_cpu.Y, 0xFB) << kind;
      EXPECT_EQ((uint8_t)g_cpu.A, 0xA2) << kind;
      EXPECT_EQ(g_cpu.flag_n, 1) << kind;
      EXPECT_EQ(g_cpu.flag_c, (kind == 0x0E || kind == 0x12) ? 1 : 0) << kind;
    } else {
      EXPECT_EQ((uint8_t)g_cpu.A, kind) << kind;
      EXPECT_EQ(g_cpu.Y, 0x77) << kind;
    }
  }
}

TEST_F(Bank0dSlotReversal, SpeedEdgesAndTwiceIsNone) {
  for (uint8_t v : {0x80, 0x00, 0x01}) {
    reset();
    g_cpu.X = 2;
    dp(0x1C + 2) = 0x06;
    dp(0x5E + 2) = v;
    dp(0x47 + 2) = 0x01;
    const Ram want = built(reversal);
    returned(call(bank_0D_E10A_M1X1), "once");
    ram_is(want, "once " + std::to_string(v));
    EXPECT_EQ(dp(0x5E + 2), (uint8_t)-v) << (int)v;
    EXPECT_EQ(g_cpu.Y, (uint8_t)-v) << (int)v;
    returned(call(bank_0D_E10A_M1X1), "twice");
    EXPECT_EQ(dp(0x5E + 2), v) << (int)v;
    EXPECT_EQ(dp(0x47 + 2), 0x01) << (int)v;
  }
}

TEST_F(Bank0dSlotReversal, DeadlineAfterTheKindTestsLeavesTheSlotUntouched) {
  g_cpu.X = 2;
  dp(0x1C + 2) = 0x12;
  dp(0x5E + 2) = 0x10;
  dp(0x47 + 2) = 0x02;
  std::map<uint32_t, Stop> s = stops(bank_0D_E10A_M1X1);
  ASSERT_TRUE(s.count(0x0DE128));
  EXPECT_EQ(s.at(0x0DE128).ram[0x5E + 2], 0x10);
  EXPECT_EQ(s.at(0x0DE128).ram[0x47 + 2], 0x02);
}

using Bank0dStatusNibbles = SlotModel;

TEST_F(Bank0dStatusNibbles, HighNibbleOf03D0) {
  struct Case {
    uint8_t v, a;
    bool c;
  } cases[] = {{0x0F, 0x00, false}, {0x10, 0x10, true}, {0xF3, 0xF0, true}, {0x00, 0x00, false}};
  for (const Case& c : cases) {
    reset();
    ram(0x03D0) = c.v;
    g_cpu.X = 0x11;
    g_cpu.Y = 0x22;
    const Ram want = ram_now();
    returned(call(fn_0D_E247_M1X1), "$E247");
    ram_is(want, "$E247");
    EXPECT_EQ((uint8_t)g_cpu.A, c.a) << (int)c.v;
    EXPECT_EQ(g_cpu.flag_c, c.c ? 1 : 0) << (int)c.v;
    EXPECT_EQ(g_cpu.flag_z, c.a == 0 ? 1 : 0) << (int)c.v;
    EXPECT_EQ(g_cpu.flag_n, c.a >> 7) << (int)c.v;
    EXPECT_EQ(g_cpu.X, 0x11);
    EXPECT_EQ(g_cpu.Y, 0x22);
    EXPECT_EQ(ram(0x03D0), c.v);
  }
}

TEST_F(Bank0dStatusNibbles, BoxOffsetAndLowNibbleOf03D1) {
  struct Case {
    uint8_t slot, d1;
    bool decimal;
    uint8_t y, a;
    bool cz, n;
  } cases[] = {{0x3F, 0xFF, false, 0x00, 0x0F, true, false},
               {0x02, 0x0E, false, 0x0C, 0x0E, false, true},
               {0x02, 0x0E, true, 0x12, 0x0E, false, true},
               {0x00, 0x3F, false, 0x04, 0x0F, true, false}};
  for (const Case& c : cases) {
    reset();
    ram(0x9E) = c.slot;
    ram(0x03D1) = c.d1;
    g_cpu.flag_d = c.decimal;
    g_cpu.X = 0x55;
    const Ram want = ram_now();
    returned(call(fn_0D_E251_M1X1), "$E251");
    ram_is(want, "$E251");
    EXPECT_EQ(g_cpu.Y, c.y) << (int)c.slot << (c.decimal ? " decimal" : "");
    EXPECT_EQ((uint8_t)g_cpu.A, c.a) << (int)c.d1;
    EXPECT_EQ(g_cpu.flag_c, c.cz ? 1 : 0) << (int)c.d1;
    EXPECT_EQ(g_cpu.flag_z, c.cz ? 1 : 0) << (int)c.d1;
    EXPECT_EQ(g_cpu.flag_n, c.n ? 1 : 0) << (int)c.d1;
    EXPECT_EQ(g_cpu.X, 0x55);
  }
}

}  // namespace

uint32_t bank_0D_E6E7_M1X1(CpuState* cpu);
uint32_t bank_0D_E706_M1X1(CpuState* cpu);

namespace {

class Bank0dSlotSetUp : public SlotModel {
 protected:
  // Slot 2 at $0150 against object 0 at $0100 (difference positive) or the
  // other way round.
  static void place(bool left) {
    g_cpu.X = 2;
    ram(0x021A + 2) = 0x50;
    ram(0x79 + 2) = left ? 0x00 : 0x01;
    ram(0x0219) = 0x00;
    ram(0x78) = 0x01;
  }
};

TEST_F(Bank0dSlotSetUp, KindFold) {
  for (int kind = 0; kind < 0x20; kind++) {
    reset();
    place(false);
    ram(0x1C + 2) = (uint8_t)kind;
    const uint8_t state = ram(0x29 + 2);
    const Ram want = built([this] { fold(); });
    returned(call(bank_0D_E6E7_M1X1), "fold");
    ram_is(want, "fold " + std::to_string(kind));
    const bool folds = kind == 0x09 || kind == 0x0E || kind == 0x0F || kind == 0x10;
    EXPECT_EQ(ram(0x1C + 2), folds ? (kind & 1) : kind) << kind;
    // The value reaching $E706 is never $2E or $06 here but for kind $06.
    EXPECT_EQ(ram(0x29 + 2), kind == 0x06 ? state : 2) << kind;
  }
}

TEST_F(Bank0dSlotSetUp, SetUp) {
  struct Case {
    uint8_t a, kind, d5c, y238;
    bool left;
    uint8_t d29, y238_after, a1, side;
    bool side_written;
  } cases[] = {
      {0x2E, 0x01, 0x00, 0x01, false, 0x77, 0xFF, 0xFF, 1, true},
      {0x06, 0x01, 0x01, 0x00, true, 0x77, 0xFE, 0xFD, 2, true},
      {0x05, 0x07, 0x01, 0x10, false, 0x02, 0x0E, 0xFF, 1, true},
      {0x05, 0x33, 0x00, 0x10, true, 0x02, 0x0E, 0xFF, 2, false},
      {0x05, 0x08, 0x00, 0x10, false, 0x02, 0x0E, 0xFF, 1, false},
  };
  for (const Case& c : cases) {
    reset();
    place(c.left);
    g_cpu.A = c.a;
    ram(0x1C + 2) = c.kind;
    ram(0x29 + 2) = 0x77;
    ram(0x5C) = c.d5c;
    ram(0x0238 + 2) = c.y238;
    ram(0x47 + 2) = 0x99;
    const Ram want = built([&] { set_up(c.a); });
    returned(call(bank_0D_E706_M1X1), "set-up");
    ram_is(want, "set-up " + std::to_string(c.a) + " " + std::to_string(c.kind));
    EXPECT_EQ(ram(0x29 + 2), c.d29) << (int)c.a;
    EXPECT_EQ(ram(0x0238 + 2), c.y238_after) << (int)c.y238;
    EXPECT_EQ(ram(0xA1 + 2), c.a1) << (int)c.kind;
    EXPECT_EQ(ram(0x47 + 2), c.side_written ? c.side : 0x99) << (int)c.kind;
    const uint8_t speed = rom(0x0DE68B + c.side - 1);
    EXPECT_EQ(ram(0x5E + 2), speed) << (int)c.kind;
    EXPECT_EQ((uint8_t)g_cpu.A, speed);
    EXPECT_EQ(g_cpu.Y, c.side - 1);
    EXPECT_EQ(g_cpu.X, 2);
  }
}

TEST_F(Bank0dSlotSetUp, DeadlineBeforeTheDecrements) {
  place(false);
  g_cpu.A = 0x05;
  ram(0x0238 + 2) = 0x10;
  std::map<uint32_t, Stop> s = stops(bank_0D_E706_M1X1);
  ASSERT_TRUE(s.count(0x0DE712));
  EXPECT_EQ(s.at(0x0DE712).ram[0x0238 + 2], 0x10);
  EXPECT_EQ(s.at(0x0DE712).ram[0x29 + 2], 0x02);
}

}  // namespace

uint32_t fn_0D_E743_M1X1(CpuState* cpu);
uint32_t fn_0D_E7D9_M1X1(CpuState* cpu);

namespace {

// The state step with slot 2.
class Bank0dStateStep : public SlotModel {
 protected:
  void SetUp() override {
    SlotModel::SetUp();
    g_cpu.X = 2;
    dp(0x9E) = 2;
    ram(0x0238 + 2) = 0x10;  // below $20: the side probe returns at once
    // The slot at object 0's position ($0D:E828's side 1), the map empty.
    ram(0x021A + 2) = ram(0x0219) = 0x40;
    dp(0x79 + 2) = dp(0x78) = 0x01;
    map_empty();
  }
};

TEST_F(Bank0dStateStep, States) {
  struct Case {
    const char* what;
    uint8_t d04, kind, state, d09, side;
    bool decimal;
    uint8_t state_after;
    int e836, e800;  // calls ($E836's callee $C5E1 counts its calls)
  } cases[] = {
      {"bit 6 only", 0x0A, 0x02, 0x40, 0, 1, false, 0x00, 1, 0},
      {"bits 7 and 6", 0x0A, 0x02, 0xC0, 0, 1, false, 0x80, 1, 0},
      {"bit 7: the side probe", 0x08, 0x02, 0x80, 0, 1, false, 0x80, 0, 0},
      {"state 0: the side probe", 0x0C, 0x02, 0x00, 0, 1, false, 0x00, 0, 0},
      {"state 2", 0x08, 0x02, 0x02, 0, 1, false, 0x03, 1, 0},
      {"state 3: nothing", 0x08, 0x02, 0x03, 0, 1, false, 0x03, 0, 0},
      {"state 5, the slot's side", 0x08, 0x02, 0x05, 0, 1, false, 0x00, 1, 1},
      {"state 1, the other side", 0x08, 0x02, 0x01, 0, 2, false, 0x00, 1, 0},
      {"state 5, kind 6: no side check", 0x08, 0x06, 0x05, 0, 1, false, 0x00, 1, 0},
      {"state 1, kind $12, dp $09 = 8", 0x08, 0x12, 0x01, 0x08, 2, false, 0x00, 1, 0},
      {"state 1, kind $12, dp $09 = 1", 0x08, 0x12, 0x01, 0x01, 2, false, 0x00, 1, 1},
      {"decimal: $10 - 8 is 2", 0x10, 0x02, 0x02, 0, 1, true, 0x03, 1, 0},
      {"dp $04 = $07: successor", 0x07, 0x02, 0x03, 0, 1, false, 0xA4, 0, 0},
      {"dp $04 = $0D, kind 3, state 3: successor", 0x0D, 0x03, 0x03, 0, 1, false, 0xA4, 0, 0},
      {"dp $04 = 0, kind 3, state 0: the reaction", 0x00, 0x03, 0x00, 0, 1, false, 0x00, 0, 1},
      {"dp $04 = 0: bit 7 sets bit 6", 0x00, 0x02, 0x85, 0, 1, false, 0xC5, 0, 0},
      // The masks of the state byte and dp $09 over bits that are theirs
      // alone or every other bit.
      {"state 8: nothing", 0x08, 0x02, 0x08, 0, 1, false, 0x08, 0, 0},
      {"state $10: nothing", 0x08, 0x02, 0x10, 0, 1, false, 0x10, 0, 0},
      {"state $20: nothing", 0x08, 0x02, 0x20, 0, 1, false, 0x20, 0, 0},
      {"bit 6 with bits 0-5", 0x0A, 0x02, 0x7F, 0, 1, false, 0x00, 1, 0},
      {"every bit: bit 6 cleared", 0x0A, 0x02, 0xFF, 0, 1, false, 0xBF, 1, 0},
      {"dp $04 = 0: bit 7 alone sets bit 6", 0x00, 0x02, 0x80, 0, 1, false, 0xC0, 0, 0},
      {"state 1, kind $12, dp $09 = 2", 0x08, 0x12, 0x01, 0x02, 2, false, 0x00, 1, 1},
      {"state 1, kind $12, dp $09 = 4", 0x08, 0x12, 0x01, 0x04, 2, false, 0x00, 1, 1},
      {"state 1, kind $12, dp $09 = $F8", 0x08, 0x12, 0x01, 0xF8, 2, false, 0x00, 1, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    dp(0x04) = c.d04;
    dp(0x1C + 2) = c.kind;
    dp(0x29 + 2) = c.state;
    dp(0x09) = c.d09;
    dp(0x47 + 2) = c.side;  // the slot stands at object 0's position: side 1
    g_cpu.flag_d = c.decimal;
    const Ram want = built([this] { state_step(); });
    returned(call(fn_0D_E743_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(dp(0x29 + 2), c.state_after) << c.what;
    EXPECT_EQ(ram(kCntC5E1), c.e836) << c.what;
    // The slot reaction $E800 reverses a slot of these kinds: its side
    // flips.
    if (c.kind == 0x12) {
      EXPECT_EQ(dp(0x47 + 2), c.e800 ? 0x02 : 0x01) << c.what;
      EXPECT_EQ(dp(0x5E + 2), c.e800 ? 0xF8 : 0x08) << c.what;
    } else {
      EXPECT_EQ(dp(0x47 + 2), c.e800 ? c.side ^ 3 : c.side) << c.what;
    }
    if (c.state == 0x02 && c.d04 != 0x07) { EXPECT_EQ(ram(0x07A2 + 2), 0x10) << c.what; }
  }
  // The successor of state 3 is the byte at $E688.
  EXPECT_EQ(rom(0x0DE688), 0xA4);
  // State 2 of kind $12.
  SetUp();
  dp(0x04) = 0x08;
  dp(0x1C + 2) = 0x12;
  dp(0x29 + 2) = 0x02;
  ram(0x07A2 + 2) = 0x55;
  const Ram want = built([this] { state_step(); });
  returned(call(fn_0D_E743_M1X1), "state 2, kind $12");
  ram_is(want, "state 2, kind $12");
  EXPECT_EQ(ram(0x07A2 + 2), 0x00);
  EXPECT_EQ(dp(0x29 + 2), 0x03);
}

TEST_F(Bank0dStateStep, SideProbe) {
  struct Case {
    const char* what;
    uint8_t v238, side;
    int probes;
    uint8_t eb_after;
  } cases[] = {{"$1F: none", 0x1F, 1, 0, 0x77},
               {"$20, side 2", 0x20, 2, 1, 0x00},
               {"$20, side 1", 0x20, 1, 1, 0x00},
               {"side 0", 0x80, 0, 0, 0x00},
               {"side 3", 0x80, 3, 0, 0x00}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0238 + 2) = c.v238;
    dp(0x47 + 2) = c.side;
    dp(0xEB) = 0x77;
    dp(0xE4) = 1;
    const Ram want = built(side_probe);
    returned(call(fn_0D_E7D9_M1X1), c.what);  // map bytes 0: every probe moves on
    ram_is(want, c.what);
    EXPECT_EQ(ram(kCntAA8F), c.probes) << c.what;
    EXPECT_EQ(dp(0xEB), c.eb_after) << c.what;
    if (c.v238 >= 0x20) { EXPECT_EQ(g_cpu.Y, 0x18) << c.what; }
  }
  // The probe table index by side: $16 for side 2, $17 for side 1 (dp $04
  // keeps the probe's Y while it runs, and the returned Y is it).
  SetUp();
  ram(0x0238 + 2) = 0x20;
  dp(0x47 + 2) = 2;
  dp(0xE4) = 1;
  std::map<uint32_t, Stop> s = stops(fn_0D_E7D9_M1X1);
  ASSERT_TRUE(s.count(0x0DE7E6));
  ASSERT_TRUE(s.count(0x0DEAFF));
  EXPECT_EQ(s.at(0x0DEAFF).cpu.Y, 0x16);
  EXPECT_EQ(s.at(0x0DEAFF).cpu.X, 3) << "the next coordinate entry";
}

}  // namespace

uint32_t fn_0D_E68D_M1X1(CpuState* cpu);

namespace {

using Bank0dSlotStep = SlotModel;

TEST_F(Bank0dSlotStep, Paths) {
  using Calls = std::vector<std::pair<uint8_t, uint8_t>>;
  struct Case {
    const char* what;
    uint8_t kind, state, v238, a1, v792, value;
    int probes, e800;
    Calls calls;  // the logging stand-ins: $DFC3 (tag A), $DC98
    uint8_t state_after, a1_after;
  } cases[] = {
      {"bit 5 set", 0x02, 0x20, 0x40, 0x00, 0, 0x33, 0, 0, {}, 0x20, 0x00},
      {"$0238 = $05", 0x02, 0x00, 0x05, 0x00, 0, 0x33, 0, 0, {}, 0x00, 0x00},
      {"$0238 = $C2", 0x02, 0x00, 0xC2, 0x00, 0, 0x33, 0, 0, {}, 0x00, 0x00},
      {"kind $12, $0238 = $24", 0x12, 0x00, 0x24, 0x00, 0, 0x33, 0, 0, {}, 0x00, 0x00},
      {"kind 4", 0x04, 0x00, 0x40, 0x00, 0, 0x33, 0, 0, {}, 0x00, 0x00},
      {"kind $0F", 0x0F, 0x00, 0x40, 0x00, 0, 0x33, 0, 0, {}, 0x00, 0x00},
      // A probe value of 0: the second half of the state step; kind 3 in
      // state 0 ends in the slot reaction.
      {"kind 3, value 0", 0x03, 0x00, 0x40, 0x00, 0, 0x00, 1, 1, {}, 0x00, 0x00},
      // Another value: the state step, whose first path dp $04 = 8 takes.
      {"kind 2, value $33", 0x02, 0x02, 0x48, 0x00, 0, 0x33, 1, 0, {}, 0x03, 0x00},
      {"kind $12, $0238 = $25", 0x12, 0x02, 0x25, 0x00, 0, 0x5F, 1, 0, {}, 0xA3, 0x00},
      // Value $2C: $DFC3 with A = 1 (kind 6 after $E878), then the fold
      // and set-up of $E6E7 (dp $A1,X $FF with dp $5C zero; state 2 unless
      // the kind reaching $E706 is $06 or $2E).
      {"kind 1, value $2C", 0x01, 0x07, 0x40, 0x00, 0, 0x2C, 1, 0, {{0x01, 2}}, 0x02, 0xFF},
      {"kind 6, value $2C", 0x06, 0x07, 0x40, 0x00, 0, 0x2C, 1, 0, {{0xD0, 2}, {0x01, 2}}, 0x07, 0xFF},
      {"kind $2E, value $2C", 0x2E, 0x07, 0x40, 0x00, 0, 0x2C, 1, 0, {}, 0x07, 0xFF},
      // Kind $0E: dp $A1,X + 2 below 3 skips the probe.
      {"kind $0E, dp $A1 = $FE", 0x0E, 0x00, 0x40, 0xFE, 0, 0x33, 0, 0, {}, 0x00, 0xFE},
      {"kind $0E, dp $A1 = $00", 0x0E, 0x00, 0x40, 0x00, 0, 0x33, 0, 0, {}, 0x00, 0x00},
      {"kind $0E, dp $A1 = $01", 0x0E, 0x00, 0x40, 0x01, 0, 0x33, 1, 0, {}, 0x00, 0xFD},
      {"kind $0E, accepted value", 0x0E, 0x00, 0x40, 0xFD, 0, 0x5F, 1, 0, {}, 0x00, 0xFD},
      // Kind 5.
      {"kind 5, value $2C", 0x05, 0x07, 0x40, 0x00, 0, 0x2C, 1, 0, {{0xD0, 2}}, 0x07, 0xFC},
      {"kind 5, value $33", 0x05, 0xDF, 0x40, 0x00, 0, 0x33, 1, 0, {}, 0x88, 0x00},
      {"kind 5, value $33, $0792 set", 0x05, 0x06, 0x40, 0x00, 1, 0x33, 1, 0, {}, 0x07, 0x00},
      {"kind 5, value 0", 0x05, 0x06, 0x40, 0x00, 0, 0x00, 1, 0, {}, 0x07, 0x00},
      {"kind 5, value 0, state $D8", 0x05, 0xD8, 0x40, 0x00, 0, 0x00, 1, 0, {}, 0xD9, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 2;
    dp(0x9E) = 2;
    dp(0x1C + 2) = c.kind;
    dp(0x29 + 2) = c.state;
    ram(0x0238 + 2) = c.v238;
    dp(0xA1 + 2) = c.a1;
    ram(0x0792 + 2) = c.v792;
    dp(0x47 + 2) = 0;  // the side probe of $E7D9 makes no probe
    dp(0xE4) = 1;
    dp(0x5C) = 0;
    for (int k = 0; k < 0x200; k++) ram(0x0500 + k) = c.value;
    const Ram want = built([this] { slot_step(); });
    returned(call(fn_0D_E68D_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(kCntAA8F), c.probes) << c.what;
    if (c.e800) { EXPECT_EQ(dp(0x47 + 2), 0x03) << c.what << ": reversed by the slot reaction"; }
    EXPECT_EQ(calls(), c.calls) << c.what;
    EXPECT_EQ(dp(0x29 + 2), c.state_after) << c.what;
    EXPECT_EQ(dp(0xA1 + 2), c.a1_after) << c.what;
  }
}

}  // namespace
