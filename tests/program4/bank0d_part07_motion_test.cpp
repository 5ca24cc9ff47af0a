// Program 4's speed step $0D:BF7E with its parameter entries, the timed
// records $0D:BFED, the 4.4 position step $0D:BEAD with $BEA0/$BEA7 and the
// pending-byte writer $0D:BE77/$BE9C, on the machine. Each run is
// compared, work RAM whole, with a model of the routine's steps.
#include "bank0d_b000_fixture.h"

uint32_t fn_0D_BF7E_M1X1(CpuState* cpu);
uint32_t bank_0D_BF06_M1X1(CpuState* cpu);
uint32_t fn_0D_BF33_M1X1(CpuState* cpu);
uint32_t bank_0D_BF46_M1X1(CpuState* cpu);
uint32_t fn_0D_BF4F_M1X1(CpuState* cpu);
uint32_t fn_0D_BFEC_M1X1(CpuState* cpu);
uint32_t bank_0D_BFED_M1X1(CpuState* cpu);
uint32_t fn_0D_BEAD_M1X1(CpuState* cpu);
uint32_t fn_0D_BEA0_M1X1(CpuState* cpu);
uint32_t fn_0D_BEA7_M1X1(CpuState* cpu);
uint32_t fn_0D_BE76_M1X1(CpuState* cpu);
uint32_t fn_0D_BE77_M1X1(CpuState* cpu);
uint32_t fn_0D_BE9C_M1X1(CpuState* cpu);
uint32_t bank_0D_9057_M1X1(CpuState* cpu);

namespace {

class Bank0dMotion : public Bank0dB000 {
 protected:
  // Slot 0 not held by $070E, its first position 0.0.0.
  static void at_rest_at_zero() {
    ram(0x070E) = 0;
    ram(0x78) = ram(0x0219) = ram(0x0401) = 0;
  }
  // $0D:BF7E for slot X with the mode in A: the position by the speed,
  // then the rise against the limit dp $02 and, in mode 1, the fall.
  static void speed_step() {
    const uint8_t x = (uint8_t)g_cpu.X, mode = (uint8_t)g_cpu.A;
    unsigned t = ram(0x041C + x) + ram(0x043C + x);
    ram(0x041C + x) = (uint8_t)t;
    const uint8_t hi = ram(0xA0 + x);
    ram(0x07) = hi & 0x80 ? 0xFF : 0x00;
    t = ram(0x0237 + x) + hi + (t >> 8);
    ram(0x0237 + x) = (uint8_t)t;
    ram(0xBB + x) = (uint8_t)(ram(0xBB + x) + ram(0x07) + (t >> 8));
    t = ram(0x043C + x) + ram(0x00);
    ram(0x043C + x) = (uint8_t)t;
    ram(0xA0 + x) = (uint8_t)(ram(0xA0 + x) + (t >> 8));
    if (!((uint8_t)(ram(0xA0 + x) - ram(0x02)) & 0x80) && ram(0x043C + x) >= 0x80) {
      ram(0xA0 + x) = ram(0x02);
      ram(0x043C + x) = 0;
    }
    g_cpu.Y = ram(0x07);
    if (!mode) return;
    ram(0x07) = (uint8_t)((ram(0x02) ^ 0xFF) + 1);
    const int d = ram(0x043C + x) - ram(0x01);
    ram(0x043C + x) = (uint8_t)d;
    ram(0xA0 + x) = (uint8_t)(ram(0xA0 + x) - (d < 0 ? 1 : 0));
    if (((uint8_t)(ram(0xA0 + x) - ram(0x07)) & 0x80) && ram(0x043C + x) < 0x80) {
      ram(0xA0 + x) = ram(0x07);
      ram(0x043C + x) = 0xFF;
    }
  }
  // $0D:BEAD for slot X: the signed 4.4 speed dp $5D + X on the position.
  static void position_step() {
    const uint8_t x = (uint8_t)g_cpu.X, v = ram(0x5D + x);
    ram(0x01) = (uint8_t)(v << 4);
    const uint8_t whole = (v >> 4) >= 8 ? (uint8_t)((v >> 4) | 0xF0) : (uint8_t)(v >> 4);
    ram(0x00) = ram(0x0EB6) = whole;
    ram(0x02) = whole & 0x80 ? 0xFF : 0x00;
    g_cpu.Y = ram(0x02);
    unsigned t = ram(0x0401 + x) + ram(0x01);
    ram(0x0401 + x) = (uint8_t)t;
    const unsigned c = t >> 8;
    t = ram(0x0219 + x) + whole + c;
    ram(0x0219 + x) = (uint8_t)t;
    ram(0x78 + x) = (uint8_t)(ram(0x78 + x) + ram(0x02) + (t >> 8));
    g_cpu.A = (uint8_t)(whole + c);
  }
};

using Bank0dSpeedStep = Bank0dMotion;

// Slot 3's speed ($A0+3 : $043C+3) and position ($BB+3 : $0237+3 :
// $041C+3).
void speed(uint8_t hi, uint8_t lo) {
  g_ram[0xA3] = hi;
  g_ram[0x043F] = lo;
}
uint16_t speed() { return (uint16_t)(g_ram[0xA3] << 8 | g_ram[0x043F]); }

TEST_F(Bank0dSpeedStep, RiseAndFallAgainstTheLimits) {
  struct Case {
    const char* what;
    uint8_t mode, hi, lo, inc, dec;
    uint16_t want;
  } cases[] = {
      {"3.$7F after the rise stays", 0, 0x03, 0x6F, 0x10, 0, 0x037F},
      {"3.$80 after the rise is set to 3.$00", 0, 0x03, 0x70, 0x10, 0, 0x0300},
      {"4.$10 above the limit keeps its value", 0, 0x04, 0x00, 0x10, 0, 0x0410},
      {"$82 is at the limit by bit 7 of the difference", 0, 0x82, 0x70, 0x10, 0, 0x0300},
      {"-1 is left alone", 0, 0xFF, 0x90, 0x10, 0, 0xFFA0},
      {"fall: $FC.$40 becomes $FD.$FF", 1, 0xFC, 0x50, 0x00, 0x10, 0xFDFF},
      {"fall: $FC.$C0 is left alone", 1, 0xFC, 0xD0, 0x00, 0x10, 0xFCC0},
      {"fall: $FD gives the difference 0", 1, 0xFD, 0x50, 0x00, 0x10, 0xFD40},
      {"mode 0 reads no decrement", 0, 0xFC, 0x50, 0x00, 0x10, 0xFC50},
  };
  for (const Case& c : cases) {
    reset();
    speed(c.hi, c.lo);
    ram(0x00) = c.inc;
    ram(0x01) = c.dec;
    ram(0x02) = 0x03;
    g_cpu.X = 3;
    g_cpu.A = c.mode;
    const Ram want = built(speed_step);
    returned(call(fn_0D_BF7E_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(speed(), c.want) << c.what;
    EXPECT_EQ(g_cpu.Y, c.hi & 0x80 ? 0xFF : 0x00) << c.what;
    if (c.mode == 0) {
      EXPECT_EQ(a(), 0) << c.what;
      EXPECT_EQ(g_cpu.flag_z, 1) << c.what;
    } else {
      EXPECT_EQ(ram(0x07), 0xFD) << c.what;  // the negated limit
    }
  }
}

TEST_F(Bank0dSpeedStep, PositionMovesByTheSpeedHeldBeforeTheCall) {
  struct Case {
    uint8_t hi, lo;
    uint32_t pos, want;
  } cases[] = {
      {0x01, 0x90, 0x011080, 0x011210},  // + $0190, the fraction's carry on
      {0xFF, 0x80, 0x010000, 0x00FF80},  // - $0080, borrows through
      {0x00, 0x00, 0x123456, 0x123456},
  };
  for (const Case& c : cases) {
    reset();
    speed(c.hi, c.lo);
    ram(0xBB + 3) = (uint8_t)(c.pos >> 16);
    ram(0x0237 + 3) = (uint8_t)(c.pos >> 8);
    ram(0x041C + 3) = (uint8_t)c.pos;
    ram(0x00) = 0x20;  // the rise, which only the next call's step sees
    ram(0x02) = 0x03;
    g_cpu.X = 3;
    const Ram want = built(speed_step);
    returned(call(fn_0D_BF7E_M1X1));
    ram_is(want, "position " + std::to_string(c.pos));
    EXPECT_EQ((uint32_t)(ram(0xBB + 3) << 16 | ram(0x0237 + 3) << 8 | ram(0x041C + 3)), c.want) << std::hex << c.pos;
    EXPECT_EQ(speed(), (uint16_t)((c.hi << 8 | c.lo) + 0x20)) << std::hex << c.pos;
  }
}

TEST_F(Bank0dSpeedStep, ParameterEntries) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t state29, x;
    uint8_t slot, inc, limit;
  } cases[] = {
      {"$BF06, state 5", bank_0D_BF06_M1X1, 0x05, 2, 3, 0x20, 3},
      {"$BF06, state 4", bank_0D_BF06_M1X1, 0x04, 2, 3, 0x3D, 3},
      {"$BF33", fn_0D_BF33_M1X1, 0x05, 2, 3, 0x1C, 3},
      {"$BF46, the table's limit", bank_0D_BF46_M1X1, 0x00, 3, 3, 0x50, 0},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.X = c.x;
    ram(0x29 + c.x) = c.state29;
    ram(0x9E) = 7;
    speed(0x01, 0x00);
    const Ram want = built([&] {
      ram(0x00) = c.inc;
      ram(0x02) = c.limit ? c.limit : rom(0x0DBF41);
      g_cpu.X = (uint8_t)(c.slot);
      g_cpu.A = 0;
      speed_step();
    });
    returned(call(c.fn), c.what);
    ram_is(want, c.what);
    const uint8_t limit = c.limit ? c.limit : rom(0x0DBF41);
    EXPECT_EQ(ram(0x00), c.inc) << c.what;
    EXPECT_EQ(ram(0x02), limit) << c.what;
    EXPECT_EQ(speed(), 0x0100 + c.inc) << c.what;  // below every limit: raised only
    EXPECT_EQ(a(), 0) << c.what;
    EXPECT_EQ(g_cpu.X, c.fn == bank_0D_BF46_M1X1 ? c.x : 7) << c.what;
  }
  // $BF4F: the limit from A, the caller's increment; $BFEC changes nothing.
  reset();
  g_cpu.X = 3;
  g_cpu.A = 0x02;
  ram(0x00) = 0x90;
  speed(0x02, 0x00);
  Ram want = built([] {
    ram(0x02) = (uint8_t)g_cpu.A;
    g_cpu.A = 0;
    speed_step();
  });
  returned(call(fn_0D_BF4F_M1X1), "$BF4F");
  ram_is(want, "$BF4F");
  EXPECT_EQ(ram(0x02), 0x02);
  EXPECT_EQ(speed(), 0x0200);  // 2.$90 at the limit 2 is set to 2.$00
  reset();
  g_cpu.A = 0x5A;
  want = ram_now();
  returned(call(fn_0D_BFEC_M1X1), "$BFEC");
  ram_is(want, "$BFEC");
  EXPECT_EQ(a(), 0x5A);
}

// The printed block counts along three paths, with the one cycle of each
// taken branch: 26 + 1 + 52 + 1 + 6 + 1 + 6; 26 + 2 + 52 + 1 + 6 + 39 + 8 +
// 14 + 6 (the fall side's clamp).
TEST_F(Bank0dSpeedStep, PrintedCountsAlongThePaths) {
  struct Case {
    uint8_t mode, hi, lo, dec;
    uint64_t cycles;
  } cases[] = {{0, 0x01, 0x00, 0x00, 93}, {1, 0xFC, 0x50, 0x10, 154}};
  for (const Case& c : cases) {
    reset();
    speed(c.hi, c.lo);
    ram(0x00) = 0x00;
    ram(0x01) = c.dec;
    ram(0x02) = 0x03;
    g_cpu.X = 3;
    g_cpu.A = c.mode;
    EXPECT_EQ(cycles_of(fn_0D_BF7E_M1X1), c.cycles) << (int)c.mode;
  }
}

using Bank0dTimedRecords = Bank0dB000;

TEST_F(Bank0dTimedRecords, AgePhaseEntryAndRetirement) {
  struct Case {
    const char* what;
    uint8_t active, age;
    uint16_t coord, sub, sign;
    uint8_t age_after, phase_byte, byte0, flag;
    bool retires;
  } cases[] = {
      {"phase 0", 1, 0x00, 0x0100, 0x0000, 0x0000, 0x01, 0x40, 0x0C, 0x03, false},
      {"phase 1, $00FF", 1, 0x08, 0x00F3, 0x0000, 0x0000, 0x09, 0x42, 0xFF, 0x02, false},
      {"phase 2, negative", 1, 0x10, 0x0010, 0x0008, 0x8000, 0x11, 0x44, 0xFC, 0x03, false},
      {"$0100 after the -12", 1, 0x10, 0x010C, 0x0000, 0x8000, 0x11, 0x44, 0x00, 0x03, false},
      {"the age wraps to phase 0", 1, 0xFF, 0x0020, 0x0010, 0x0000, 0x00, 0x40, 0x1C, 0x02, false},
      {"the age 24 retires it", 1, 0x17, 0x0100, 0x0000, 0x0000, 0x18, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 2, n = 0x10;
    g_cpu.X = x;
    g_cpu.Y = 0x33;
    ram(0x0E9D + x) = c.active;
    ram(0x0EA2 + x) = c.age;
    ram(0x0EA7 + x) = (uint8_t)(c.coord >> 8);
    ram(0x0EAC + x) = (uint8_t)c.coord;
    ram(0x0EB1 + x) = 0x5B;
    ram(0x42) = (uint8_t)c.sub;
    ram(0x43) = (uint8_t)(c.sub >> 8);
    ram(0x0EB5) = (uint8_t)c.sign;
    ram(0x0EB6) = (uint8_t)(c.sign >> 8);
    ram(0x0B46 + x) = n;
    ram(0x0D00 + n) = 0x77;
    ram(0x0D00 + 48) = 0x77;
    const uint8_t entry3 = ram(0x0903 + n);
    Ram want = ram_now();
    want[0x0EA2 + x] = c.age_after;
    if (c.retires) {
      want[0x0E9D + x] = 0;
      want[0xE8] = (uint8_t)(x << 3);
      want[0x0901 + 48] = 0xF0;
      want[0x0D00 + 48] = 0x00;
    } else {
      const uint16_t v = (uint16_t)(c.coord - c.sub + (c.sign & 0x8000 ? -12 : 12));
      want[0xE4] = c.phase_byte;
      want[0xE5] = (uint8_t)v;
      want[0xE6] = (uint8_t)(v >> 8);
      want[0x0900 + n] = c.byte0;
      want[0x0901 + n] = 0x5B;
      want[0x0902 + n] = c.phase_byte;
      want[0x0903 + n] = 0x2D;
      want[0x0D00 + n] = want[0xE6] ? 0x03 : 0x02;
    }
    returned(call(bank_0D_BFED_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x0EA2 + x), c.age_after) << c.what;
    EXPECT_EQ(g_cpu.X, x) << c.what;
    EXPECT_EQ(g_cpu.Y, 0x33) << c.what;
    if (c.retires) {
      EXPECT_EQ(ram(0x0E9D + x), 0) << c.what;
      EXPECT_EQ(ram(0x0901 + 48), 0xF0) << c.what;  // X times 24
      EXPECT_EQ(ram(0x0D00 + 48), 0x00) << c.what;
      EXPECT_EQ(ram(0x0903 + n), entry3) << c.what;  // no entry written
      EXPECT_EQ(ram(0x0D00 + n), 0x77) << c.what;
    } else {
      EXPECT_EQ(ram(0x0900 + n), c.byte0) << c.what;
      EXPECT_EQ(ram(0x0901 + n), 0x5B) << c.what;
      EXPECT_EQ(ram(0x0902 + n), c.phase_byte) << c.what;
      EXPECT_EQ(ram(0x0903 + n), 0x2D) << c.what;
      EXPECT_EQ(ram(0x0D00 + n), c.flag) << c.what;
      EXPECT_EQ(ram(0x0E9D + x), 1) << c.what;
    }
  }
  // A young record's path: the printed 6 + 21 + 47 + 13 + 58 + 7 + 4 + 6.
  reset();
  g_cpu.X = 2;
  ram(0x0E9D + 2) = 1;
  ram(0x0EA7 + 2) = 0x01;
  EXPECT_EQ(cycles_of(bank_0D_BFED_M1X1), 162u);
  // An idle record: A = 0 with Z set, nothing else; the printed 6 + the
  // taken branch + the RTS's 6.
  reset();
  g_cpu.X = 1;
  ram(0x0E9D + 1) = 0;
  ram(0x0EA2 + 1) = 0x05;
  EXPECT_EQ(cycles_of(bank_0D_BFED_M1X1), 13u);
  EXPECT_EQ(a(), 0);
  EXPECT_EQ(g_cpu.flag_z, 1);
  EXPECT_EQ(ram(0x0EA2 + 1), 0x05);
}

using Bank0dPositionStep = Bank0dMotion;

TEST_F(Bank0dPositionStep, SignedNibblesOnTheThreeBytePosition) {
  struct Case {
    const char* what;
    uint8_t speed;
    uint32_t pos, want;
    uint8_t a, y, whole, frac;
  } cases[] = {
      {"0", 0x00, 0x123456, 0x123456, 0x00, 0x00, 0x00, 0x00},
      {"$F0: -1", 0xF0, 0x021056, 0x020F56, 0xFF, 0xFF, 0xFF, 0x00},
      {"$F0 from a middle 0", 0xF0, 0x020056, 0x01FF56, 0xFF, 0xFF, 0xFF, 0x00},
      {"$08 past the low byte", 0x08, 0x021080, 0x021100, 0x01, 0x00, 0x00, 0x80},
      {"$7F: +7 15/16", 0x7F, 0x021000, 0x0217F0, 0x07, 0x00, 0x07, 0xF0},
      {"$80: -8", 0x80, 0x021000, 0x020800, 0xF8, 0xFF, 0xF8, 0x00},
      {"$18: 1.5", 0x18, 0x021000, 0x021180, 0x01, 0x00, 0x01, 0x80},
  };
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 4;
    g_cpu.X = x;
    ram(0x5D + x) = c.speed;
    ram(0x78 + x) = (uint8_t)(c.pos >> 16);
    ram(0x0219 + x) = (uint8_t)(c.pos >> 8);
    ram(0x0401 + x) = (uint8_t)c.pos;
    ram(0x02) = 0x5A;
    const Ram want = built(position_step);
    returned(call(fn_0D_BEAD_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ((uint32_t)(ram(0x78 + x) << 16 | ram(0x0219 + x) << 8 | ram(0x0401 + x)), c.want) << c.what;
    EXPECT_EQ(a(), c.a) << c.what;
    EXPECT_EQ(g_cpu.Y, c.y) << c.what;
    EXPECT_EQ(g_cpu.X, x) << c.what;
    EXPECT_EQ(ram(0x00), c.whole) << c.what;
    EXPECT_EQ(ram(0x0EB6), c.whole) << c.what;
    EXPECT_EQ(ram(0x01), c.frac) << c.what;
    EXPECT_EQ(ram(0x02), c.y) << c.what;
  }
}

TEST_F(Bank0dPositionStep, EntriesAroundTheStep) {
  // $BEA7 held: A = [$070E], X and Y kept, Z clear, nothing moves.
  reset();
  ram(0x070E) = 0x03;
  ram(0x5D) = 0x10;
  g_cpu.X = 6;
  g_cpu.Y = 9;
  Ram want = ram_now();
  returned(call(fn_0D_BEA7_M1X1), "held");
  ram_is(want, "held");
  EXPECT_EQ(a(), 0x03);
  EXPECT_EQ(g_cpu.X, 6);
  EXPECT_EQ(g_cpu.Y, 9);
  EXPECT_EQ(g_cpu.flag_z, 0);
  EXPECT_EQ(ram(0x0219), want[0x0219]);
  // Not held: slot 0 whatever X was.
  reset();
  at_rest_at_zero();
  ram(0x5D) = 0x10;
  g_cpu.X = 6;
  want = built([] {
    g_cpu.X = 0;
    position_step();
  });
  returned(call(fn_0D_BEA7_M1X1), "slot 0");
  ram_is(want, "slot 0");
  EXPECT_EQ(g_cpu.X, 0);
  EXPECT_EQ(ram(0x0219), 0x01);
  EXPECT_EQ(a(), 0x01);
  // $BEA0 with X = $FF steps slot 0 and reloads X.
  reset();
  at_rest_at_zero();
  ram(0x5D) = 0x20;
  ram(0x9E) = 0x07;
  g_cpu.X = 0xFF;
  want = built([] {
    g_cpu.X = 0;
    position_step();
  });
  returned(call(fn_0D_BEA0_M1X1), "$BEA0");
  ram_is(want, "$BEA0");
  EXPECT_EQ(ram(0x0219), 0x02);
  EXPECT_EQ(a(), 0x02);
  EXPECT_EQ(g_cpu.X, 0x07);
  // $BE76, the lone RTS.
  reset();
  g_cpu.A = 0x44;
  g_cpu.flag_c = 1;
  want = ram_now();
  returned(call(fn_0D_BE76_M1X1), "$BE76");
  ram_is(want, "$BE76");
  EXPECT_EQ(a(), 0x44);
  EXPECT_EQ(g_cpu.flag_c, 1);
}

TEST_F(Bank0dPositionStep, NoResumePointAtTheStepInsideSlotZerosEntry) {
  at_rest_at_zero();
  ram(0x5D) = 0x18;
  const std::map<uint32_t, Stop> s = stops(fn_0D_BEA7_M1X1);
  for (uint32_t pc : {0x0DBEA7u, 0x0DBEACu, 0x0DBEC1u, 0x0DBECDu, 0x0DBEEFu}) EXPECT_TRUE(s.count(pc)) << std::hex << pc;
  EXPECT_FALSE(s.count(0x0DBEAD));
}

using Bank0dPendingBytes = Bank0dB000;

TEST_F(Bank0dPendingBytes, SlotsOneThenZero) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t x, flag0, flag1;
    std::vector<std::pair<uint8_t, uint8_t>> calls;  // (byte, slot) to $9057
    uint8_t x_after, dp9e;
  } cases[] = {
      {"no request", fn_0D_BE77_M1X1, 0x55, 0, 0, {}, 0xFF, 0x00},
      {"slot 1", fn_0D_BE77_M1X1, 0x55, 0, 1, {{0xB1, 1}}, 0xFF, 0x00},
      {"both", fn_0D_BE77_M1X1, 0x55, 1, 1, {{0xB1, 1}, {0xB0, 0}}, 0xFF, 0x00},
      {"$BE9C from 2", fn_0D_BE9C_M1X1, 2, 1, 1, {{0xB1, 1}, {0xB0, 0}}, 0xFF, 0x00},
      {"$BE9C from 1", fn_0D_BE9C_M1X1, 1, 1, 1, {{0xB0, 0}}, 0xFF, 0x00},
      {"$BE9C from 0", fn_0D_BE9C_M1X1, 0, 1, 1, {}, 0xFF, 0x99},
      {"$BE9C from $81", fn_0D_BE9C_M1X1, 0x81, 1, 1, {}, 0x80, 0x99},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x9E) = 0x99;
    g_cpu.X = c.x;
    ram(0x03EE) = c.flag0;
    ram(0x03EF) = c.flag1;
    for (int k = 0; k < 2; k++) {
      ram(0x03E8 + k) = (uint8_t)(0x40 + 0x10 * k);  // the area pointer's low byte
      ram(0x03E6 + k) = (uint8_t)(0x03 + k);         // the offset
      ram(0x03EA + k) = (uint8_t)(0xB0 + k);         // the byte
    }
    const Ram before = ram_now();
    // The loop from slot X - 1 ($BE77: from 1) down to 0: each request's
    // byte at $0500 + pointer + offset, $0D:9057 (watched: its call noted)
    // with A the byte, the request cleared.
    const Ram want = built([&] {
      int x = c.fn == fn_0D_BE77_M1X1 ? 2 : c.x;
      while (!((uint8_t)(--x) & 0x80)) {
        ram(0x9E) = (uint8_t)x;
        if (!ram(0x03EE + x)) continue;
        ram(0x06) = ram(0x03E8 + x);
        ram(0x07) = 0x05;
        ram(0x02) = ram(0x03E6 + x);
        const uint8_t b = ram(0x03EA + x);
        ram((uint16_t)(0x0500 + ram(0x06) + ram(0x02))) = b;
        g_cpu.A = b;
        g_cpu.X = (uint8_t)x;
        g_cpu.Y = ram(0x02);
        note(b, (uint8_t)x);
        enter_watched(bank_0D_9057_M1X1);
        ram(0x03EE + x) = 0;
      }
    });
    returned(call(c.fn), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(calls(), c.calls) << c.what;
    EXPECT_EQ(g_cpu.X, c.x_after) << c.what;
    EXPECT_EQ(ram(0x9E), c.dp9e) << c.what;
    for (const auto& [byte, slot] : c.calls) {
      EXPECT_EQ(ram(0x0500 + 0x40 + 0x10 * slot + 0x03 + slot), byte) << c.what;
      EXPECT_EQ(ram(0x03EE + slot), 0) << c.what;
    }
    // Nothing else in the area.
    int written = 0;
    for (uint32_t a = 0x0500; a < 0x0600; a++) written += ram(a) != before[a];
    EXPECT_EQ(written, (int)c.calls.size()) << c.what;
  }
}

TEST_F(Bank0dPendingBytes, ResumeAtTheLoopStep) {
  ram(0x03EE) = 1;
  ram(0x03EF) = 1;
  ram(0x03EA) = 0x21;
  ram(0x03EB) = 0x22;
  resumes_as_whole(fn_0D_BE77_M1X1, 0x0DBE9C, fn_0D_BE9C_M1X1, "$BE77 at $BE9C");
}

}  // namespace
