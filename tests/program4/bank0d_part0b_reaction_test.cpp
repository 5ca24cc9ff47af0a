// Program 4's slot test and reaction $0D:DD7D with the slot mark $0D:DC98
// on the machine: the real status test $0D:E247, box test $0D:EA33 (equal
// box records meet), side byte $0D:DF88 with $0D:E828, side record
// $0D:DFC3/$DF94, slot resets $0D:CCED and $0D:C5E1; logging stand-ins for
// $0D:E6E7, $0D:E706, $0D:E10A, $0E:98C3 and $0F:E0AC. The tables hold the
// listing's stand-in bytes: $DD79 $13 $EC, $DD7B $24 $DB, $DDCF $31 $42
// $53, $DEDA $64 $75 $86 $97, $DF47 $1A $2B. Each run is compared, work
// RAM whole, with a model of the routine's steps, its callees of other
// routines entered directly.
#include "bank0d_slots_fixture.h"

uint32_t bank_0D_DC98_M1X1(CpuState* cpu);
uint32_t fn_0D_DD7D_M1X1(CpuState* cpu);
uint32_t fn_0D_DD76_M1X1(CpuState* cpu);
uint32_t fn_0D_E247_M1X1(CpuState* cpu);
uint32_t fn_0D_E251_M1X1(CpuState* cpu);
uint32_t fn_0D_EA33_M1X1(CpuState* cpu);
uint32_t fn_0D_C5E1_M1X1(CpuState* cpu);
uint32_t bank_0D_CCED_M1X1(CpuState* cpu);
uint32_t bank_0D_DF66_M1X1(CpuState* cpu);
uint32_t bank_0D_DF88_M1X1(CpuState* cpu);
uint32_t bank_0D_DF94_M1X1(CpuState* cpu);
uint32_t bank_0D_E706_M1X1(CpuState* cpu);
uint32_t bank_0D_E10A_M1X1(CpuState* cpu);
uint32_t fn_0E_98C3_M1X1(CpuState* cpu);
uint32_t bank_0F_E0AC_M1X1(CpuState* cpu);

namespace {

// The model of $0D:DD7D and $0D:DC98 for slot X; the logged callees noted
// and entered directly.
class Prog4Reaction : public Prog4Slots {
 protected:
  static void reaction() {
    if (dp(0x09) & 1) return;
    enter(fn_0D_E247_M1X1);
    if (g_cpu.flag_c) return;
    const uint8_t e = ram(0x03AE);
    if (!(x() == 9 && (e & 0x80) && e >= 0xF4) && ram(0x03D9 + x())) return;
    if (dp(0x0F) != 0x08 || (dp(0x29 + x()) & 0x20)) return;
    enter(fn_0D_E251_M1X1);
    enter(fn_0D_EA33_M1X1);
    const bool met = g_cpu.flag_c;
    g_cpu.X = dp(0x9E);
    if (!met) {
      ram(0x0481 + x()) &= 0xFE;
      return;
    }
    type_stage();
  }
  static void type_stage() {
    const uint8_t y = dp(0x1C + x());
    if (y == 0x2E) return reset_stage();
    if (ram(0x07AF)) return mark();
    if ((ram(0x0481 + x()) & 1) | ram(0x03D9 + x())) return;
    ram(0x0481 + x()) |= 1;
    if (y == 0x12 || y == 0x33) return check_stage();
    if (y == 0x0D || y == 0x04 || y == 0x0C || y >= 0x15 || !dp(0x5C)) return mode_stage();
    if ((dp(0x29 + x()) & 0x80) || (dp(0x29 + x()) & 0x07) < 2) return check_stage();
    if (dp(0x1C + x()) == 0x06) return;
    ram(0x1600) = 3;
    watched(kTagE0AC, bank_0F_E0AC_M1X1, 0x0F);
    ram(0x0F40 + x()) = 0;
    dp(0x29 + x()) |= 0x80;
    enter(bank_0D_DF88_M1X1);
    dp(0x5E + x()) = rom_byte(0x0DDD79 + (uint8_t)g_cpu.Y);
    const uint8_t hold = ram(0x07A2 + x());
    side_record(hold < 3 ? rom_byte(0x0DDDCF + hold) : (uint8_t)(3 + ram(0x0284)));
  }
  static void check_stage() {
    if (!((uint8_t)(ram(0x00A0) - 1) & 0x80)) return class_stage();
    if (dp(0x1C + x()) >= 0x07 && (uint8_t)(ram(0x0237) + 0x0C) < ram(0x0238 + x())) return class_stage();
    if (ram(0x079D)) return class_stage();
    if (ram(0x07AE)) {
      g_cpu.X = dp(0x9E);
      return;
    }
    if ((ram(0x03AD) >= ram(0x03AE)) != (dp(0x47 + x()) == 1)) watched(kTagE10A, bank_0D_E10A_M1X1);
    mode_stage();
  }
  static void class_stage() {
    const uint8_t t = dp(0x1C + x());
    if (t == 0x12) return mode_stage();
    ram(0x1600) = 2;
    const int y = t == 0x14 || t == 0x08 || t == 0x33 || t == 0x0C ? 0 : t == 0x05 ? 1 : t == 0x11 ? 2 : t == 0x07 ? 3 : -1;
    if (y >= 0) {
      side_record(rom_byte(0x0DDEDA + y));
      const uint8_t side = dp(0x47 + x());
      watched(kTagE706, bank_0D_E706_M1X1);
      dp(0x47 + x()) = side;
      dp(0x29 + x()) = 0x20;
      enter(fn_0D_C5E1_M1X1);
      dp(0x5E + x()) = 0;
      return timer();
    }
    if (t >= 0x09) {
      timer();
      dp(0x1C + x()) = t & 1;
      dp(0x29 + x()) = 0;
      side_record(3);
      enter(fn_0D_C5E1_M1X1);
      enter(bank_0D_DF88_M1X1);
      dp(0x5E + x()) = rom_byte(0x0DDD7B + (uint8_t)g_cpu.Y);
      return;
    }
    dp(0x29 + x()) = 4;
    ram(0x0284)++;
    side_record((uint8_t)(ram(0x0284) + ram(0x079D)));
    ram(0x079D)++;
    ram(0x07A2 + x()) = rom_byte(0x0DDF47 + ram(0x076A));
    timer();
  }
  // $0D:DF66's code.
  static void timer() {
    const uint8_t t = ram(0x001C + x());
    ram(0x00A0) = t == 0x0F || t == 0x10 ? 0xF8 : 0xFA;
  }
  // The mode stage, and $0D:DEA4 with A and Y.
  static void mode_stage() {
    if (ram(0x07AE) | ram(0x07AF)) {
      g_cpu.X = dp(0x9E);
      return;
    }
    const uint8_t phase = ram(0x0756);
    uint8_t a;
    if (phase) {
      ram(0x0756) = 0;
      ram(0x07AE) = 8;
      ram(0x1600) = 4;
      g_cpu.X = phase;
      watched(kTag98C3, fn_0E_98C3_M1X1, 0x0E);
      a = 0x0A;
    } else {
      dp(0x5D) = 0;
      ram(0x0754) = 1;
      g_cpu.X = 0;
      watched(kTag98C3, fn_0E_98C3_M1X1, 0x0E);
      ram(0x1601) |= 0x20;
      for (uint16_t c : {0x1602, 0x0E67, 0x0723}) ram(c) = 9;
      dp(0xA0) = 0xFC;
      a = 0x0B;
    }
    mode_tail(a, 1);
  }
  static void mode_tail(uint8_t a, uint8_t y) {
    dp(0x0F) = a;
    dp(0x28) = y;
    ram(0x0747) = 0xFF;
    ram(0x0775) = 0;
    g_cpu.X = dp(0x9E);
  }
  static void reset_stage() {
    enter(bank_0D_CCED_M1X1);
    if (ram(0x020C) == 4) return mode_stage();
    g_cpu.A = 6;
    enter(bank_0D_DF94_M1X1);
    ram(0x1600) = 0x0A;
    const uint8_t code = ram(0x020C);
    if (code >= 2) {
      if (code == 3) {
        ram(0x0110 + x()) = 0x0B;
        ram(0x1600) = 0;
      } else {
        ram(0x07AF) = 0x23;
        ram(0x1602) = 0x0D;
      }
      return;
    }
    uint8_t a = 0x09;
    if (ram(0x0756) == 0) {
      ram(0x0756) = 1;
    } else if (ram(0x0756) != 1) {
      return;
    } else {
      g_cpu.X = dp(0x9E);
      ram(0x0756) = 2;
      watched(kTag98C3, fn_0E_98C3_M1X1, 0x0E);
      g_cpu.X = dp(0x9E);
      a = 0x0C;
    }
    mode_tail(a, 0);
  }
};
using Calls = std::vector<std::pair<uint8_t, uint8_t>>;

TEST_F(Prog4Reaction, GatesReturnWithoutWrites) {
  struct Case {
    const char* name;
    uint8_t x;
    void (*set)(uint8_t x);
    bool passes;  // on to the box test (which misses here: the latch bit is cleared)
  } cases[] = {
      {"dp $09 bit 0", 3, [](uint8_t) { g_ram[0x09] = 0x03; }, false},
      {"$03D0 high nibble", 3, [](uint8_t) { g_ram[0x03D0] = 0x10; }, false},
      {"$03D0 low nibble only", 3, [](uint8_t) { g_ram[0x03D0] = 0x0F; }, true},
      {"$03D9 set", 3, [](uint8_t x) { g_ram[0x03D9 + x] = 1; }, false},
      {"slot 9, $03AE = $F4: no $03D9 test", 9, [](uint8_t x) { g_ram[0x03D9 + x] = 1; g_ram[0x03AE] = 0xF4; }, true},
      {"slot 9, $03AE = $F3", 9, [](uint8_t x) { g_ram[0x03D9 + x] = 1; g_ram[0x03AE] = 0xF3; }, false},
      {"slot 9, $03AE = $10", 9, [](uint8_t x) { g_ram[0x03D9 + x] = 1; g_ram[0x03AE] = 0x10; }, false},
      {"slot 3, $03AE = $F8", 3, [](uint8_t x) { g_ram[0x03D9 + x] = 1; g_ram[0x03AE] = 0xF8; }, false},
      {"mode byte 7", 3, [](uint8_t) { g_ram[0x0F] = 0x07; }, false},
      {"flag bit 5", 3, [](uint8_t x) { g_ram[0x29 + x] = 0x20; }, false},
      {"every flag bit but 5", 3, [](uint8_t x) { g_ram[0x29 + x] = 0xDF; }, true},
  };
  for (const Case& c : cases) {
    reset();
    gates_open(c.x, true);
    ram(0x0481 + c.x) = 0xFF;
    c.set(c.x);
    const auto before = snapshot();
    const Ram want = built(reaction);
    returned(call(fn_0D_DD7D_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_TRUE(calls().empty()) << c.name;
    // The box test's scratch dp $06-$07 and the latch.
    const std::vector<uint16_t> boxed{0x0006, 0x0007, (uint16_t)(0x0481 + c.x)};
    EXPECT_EQ(changed(before), c.passes ? boxed : std::vector<uint16_t>{}) << c.name;
    EXPECT_EQ(ram(0x0481 + c.x), c.passes ? 0xFE : 0xFF) << c.name;
  }
  reset();
  gates_open(3);
  dp(0x09) = 0x03;
  const Ram want = ram_now();
  returned(call(fn_0D_DD7D_M1X1), "dp $09 bit 0");
  ram_is(want, "dp $09 bit 0");
  EXPECT_EQ(g_cpu.A & 0xFF, 0x01);
  EXPECT_EQ(g_cpu.flag_c, 1);
}

TEST_F(Prog4Reaction, TypeStage) {
  struct Case {
    const char* name;
    uint8_t type, latch, mark, five_c, flags, hold;
    Calls calls;
    uint8_t latch_after, flags_after, kind_after, speed_after, req_after;
  } cases[] = {
      {"latch set: nothing", 0x02, 0x01, 0, 1, 0x02, 0, {}, 0x01, 0x02, 0x00, 0x77, 0x00},
      {"$07AF set: the mark of $DC98", 0x02, 0x01, 1, 1, 0xC2, 0, {{kTagE6E7, 3}}, 0x01, 0x22, 0x02, 0x77, 0x03},
      {"type 6 only latches", 0x06, 0x00, 0, 1, 0x02, 0, {}, 0x01, 0x02, 0x00, 0x77, 0x00},
      {"the reaction, kind 3 + $0284", 0x02, 0x00, 0, 1, 0x02, 5, {{kTagE0AC, 3}}, 0x01, 0x82, 0x13, 0x13, 0x03},
      {"the reaction, kind by $07A2", 0x02, 0x00, 0, 1, 0x03, 1, {{kTagE0AC, 3}}, 0x01, 0x83, 0x42, 0x13, 0x03},
      // Bit 0 of the latch alone counts; bits 0-2 of the flags alone.
      {"latch $FE: the reaction", 0x02, 0xFE, 0, 1, 0x02, 5, {{kTagE0AC, 3}}, 0xFF, 0x82, 0x13, 0x13, 0x03},
      {"the reaction, flags 4", 0x02, 0x00, 0, 1, 0x04, 5, {{kTagE0AC, 3}}, 0x01, 0x84, 0x13, 0x13, 0x03},
  };
  for (const Case& c : cases) {
    reset();
    gates_open(3);
    dp(0x1C + 3) = c.type;
    ram(0x0481 + 3) = c.latch;
    ram(0x07AF) = c.mark;
    dp(0x5C) = c.five_c;
    dp(0x29 + 3) = c.flags;
    ram(0x07A2 + 3) = c.hold;
    ram(0x0284) = 0x10;
    ram(0x0F40 + 3) = 0x77;
    dp(0x5E + 3) = 0x77;
    const Ram before = ram_now();
    const Ram want = built(reaction);
    returned(call(fn_0D_DD7D_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(calls(), c.calls) << c.name;
    EXPECT_EQ(ram(0x0481 + 3), c.latch_after) << c.name;
    EXPECT_EQ(dp(0x29 + 3), c.flags_after) << c.name;
    EXPECT_EQ(ram(0x0110 + 3), c.kind_after ? c.kind_after : before[0x0110 + 3]) << c.name;
    EXPECT_EQ(dp(0x5E + 3), c.speed_after) << c.name;
    EXPECT_EQ(ram(0x1600), c.req_after ? c.req_after : before[0x1600]) << c.name;
    const bool reacted = c.speed_after != 0x77;
    EXPECT_EQ(ram(0x0F40 + 3), reacted ? 0 : 0x77) << c.name;
    EXPECT_EQ(dp(0x47 + 3), reacted ? 1 : before[0x47 + 3]) << c.name << ": side 1";
    EXPECT_EQ(g_cpu.X, 3) << c.name;
  }
}

// The class stage reached through the check stage ($00A0 = 5, then DEY
// stays positive): its table kind, or the two other reactions.
TEST_F(Prog4Reaction, ClassStage) {
  struct Case {
    uint8_t type;
    int table;  // index into $DEDA, -1: none
    bool upper;  // the type-byte fold (types $09 and above)
  } cases[] = {{0x14, 0, false}, {0x08, 0, false}, {0x33, 0, false}, {0x05, 1, false}, {0x11, 2, false},
               {0x07, 3, false}, {0x0A, -1, true}, {0x09, -1, true}, {0x0B, -1, true}, {0x02, -1, false},
               // The fold keeps bit 0 alone: types with bit 2 or 4 of either parity.
               {0x0E, -1, true}, {0x13, -1, true}};
  for (const Case& c : cases) {
    reset();
    gates_open(3);
    dp(0x1C + 3) = c.type;
    dp(0x5C) = 1;
    dp(0x29 + 3) = 0x80;
    ram(0x00A0) = 0x05;
    dp(0x47 + 3) = 0x02;
    dp(0xA1 + 3) = 0x77;
    ram(0x0284) = 0x10;
    ram(0x079D) = 0x01;
    ram(0x076A) = 1;
    const Ram want = built(reaction);
    returned(call(fn_0D_DD7D_M1X1), "class");
    const std::string what = "type " + std::to_string(c.type);
    ram_is(want, what);
    EXPECT_EQ(ram(0x1600), 2) << what;
    if (c.table >= 0) {
      EXPECT_EQ(ram(0x0110 + 3), 0x64 + 0x11 * c.table) << what;
      EXPECT_EQ(calls(), (Calls{{kTagE706, 3}})) << what;
      EXPECT_EQ(dp(0x47 + 3), 0x02) << what << ": the side kept around $E706";
      EXPECT_EQ(dp(0x29 + 3), 0x20) << what;
      EXPECT_EQ(dp(0x5E + 3), 0x00) << what;
      EXPECT_EQ(dp(0xA1 + 3), 0x00) << what;
      EXPECT_EQ(ram(0x00A0), 0xFA) << what;
    } else if (c.upper) {
      EXPECT_EQ(dp(0x1C + 3), c.type & 1) << what;
      EXPECT_EQ(dp(0x29 + 3), 0x00) << what;
      EXPECT_EQ(ram(0x0110 + 3), 0x03) << what;
      EXPECT_EQ(dp(0x47 + 3), 0x01) << what << ": the side again";
      EXPECT_EQ(dp(0x5E + 3), 0x24) << what;
      EXPECT_EQ(ram(0x00A0), 0xFA) << what;
      EXPECT_TRUE(calls().empty()) << what;
    } else {
      EXPECT_EQ(dp(0x29 + 3), 0x04) << what;
      EXPECT_EQ(ram(0x0284), 0x11) << what;
      EXPECT_EQ(ram(0x0110 + 3), 0x12) << what << ": $0284 + $079D";
      EXPECT_EQ(ram(0x079D), 0x02) << what;
      EXPECT_EQ(ram(0x07A2 + 3), 0x2B) << what;
      EXPECT_EQ(ram(0x00A0), 0xFA) << what;
    }
  }
  // Type $12 goes on to the mode stage without a request.
  reset();
  gates_open(3);
  dp(0x1C + 3) = 0x12;
  ram(0x00A0) = 0x05;
  const uint8_t v1600 = ram(0x1600);
  const Ram want = built(reaction);
  returned(call(fn_0D_DD7D_M1X1), "type $12");
  ram_is(want, "type $12");
  EXPECT_EQ(ram(0x1600), v1600);
  EXPECT_EQ(dp(0x0F), 0x0B);
}

// The check stage for type $33 (which reaches it directly): to the class
// stage ($1600 = 2), to the mode stage (dp $0F = $0B, with $E10A or
// without), or back at $DEB3.
TEST_F(Prog4Reaction, CheckStage) {
  enum Outcome { kClass, kMode, kModeE10A, kBack };
  struct Case {
    const char* name;
    uint8_t a0, sum_to, tally, hold, ad, ae, side;
    Outcome out;
    uint8_t type = 0x33, flags = 0x00, d5c = 0x00;  // another type reaches it by its low flag bits
  } cases[] = {
      {"$00A0 = $01", 0x01, 0x00, 0, 0, 0, 0, 1, kClass},
      {"$00A0 = $80", 0x80, 0x00, 0, 0, 0, 0, 1, kClass},
      {"$00A0 = $81, behind", 0x81, 0x20, 0, 0, 0, 0, 1, kClass},
      {"$00A0 = 0, behind", 0x00, 0x20, 0, 0, 0, 0, 1, kClass},
      {"level, $079D set", 0x00, 0x0C, 1, 0, 0, 0, 1, kClass},
      {"level, $07AE set", 0x00, 0x0C, 0, 1, 0, 0, 1, kBack},
      {"$03AD >= $03AE, side 2", 0x00, 0x0C, 0, 0, 5, 5, 2, kModeE10A},
      {"$03AD >= $03AE, side 1", 0x00, 0x0C, 0, 0, 6, 5, 1, kMode},
      {"$03AD < $03AE, side 1", 0x00, 0x0C, 0, 0, 4, 5, 1, kModeE10A},
      {"$03AD < $03AE, side 2", 0x00, 0x0C, 0, 0, 4, 5, 2, kMode},
      // Type 2 with flag bits 0-2 below 2: every other bit beside them.
      {"type 2, flags $59", 0x00, 0x0C, 0, 0, 4, 5, 1, kModeE10A, 0x02, 0x59, 1},
  };
  for (const Case& c : cases) {
    reset();
    gates_open(3);
    dp(0x1C + 3) = c.type;
    dp(0x29 + 3) = c.flags;
    dp(0x5C) = c.d5c;
    ram(0x00A0) = c.a0;
    ram(0x0237) = 0x00;
    ram(0x0238 + 3) = c.sum_to;  // $0237 + $0C is below it unless it is $0C
    ram(0x079D) = c.tally;
    ram(0x07AE) = c.hold;
    ram(0x03AD) = c.ad;
    ram(0x03AE) = c.ae;
    dp(0x47 + 3) = c.side;
    const uint8_t v1600 = ram(0x1600);
    const Ram want = built(reaction);
    returned(call(fn_0D_DD7D_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x1600), c.out == kClass ? 2 : v1600) << c.name;
    EXPECT_EQ(dp(0x0F), c.out == kMode || c.out == kModeE10A ? 0x0B : 0x08) << c.name;
    EXPECT_EQ(calls(), c.out == kModeE10A ? (Calls{{kTagE10A, 3}, {kTag98C3, 0}}) : c.out == kMode ? (Calls{{kTag98C3, 0}}) : c.out == kClass ? (Calls{{kTagE706, 3}}) : Calls{}) << c.name;
    EXPECT_EQ(g_cpu.X, 3) << c.name;
  }
}

TEST_F(Prog4Reaction, ModeStage) {
  struct Case {
    const char* name;
    uint8_t hold, mark, phase;
  } cases[] = {{"$07AE set", 1, 0, 0}, {"phase 0", 0, 0, 0}, {"phase 2", 0, 0, 2}};
  for (const Case& c : cases) {
    reset();
    gates_open(3);
    dp(0x1C + 3) = 0x0D;  // straight to the mode stage
    ram(0x07AE) = c.hold;
    ram(0x0756) = c.phase;
    dp(0x28) = 0x77;
    dp(0x5D) = 0x77;
    dp(0xA0) = 0x77;
    ram(0x1601) = 0x41;
    ram(0x0747) = ram(0x0775) = 0x77;
    const auto before = snapshot();
    const Ram want = built(reaction);
    returned(call(fn_0D_DD7D_M1X1), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(g_cpu.X, 3) << c.name;
    if (c.hold) {
      EXPECT_EQ(changed(before), (std::vector<uint16_t>{0x0006, 0x0007, 0x0481 + 3}))
          << c.name << ": only the box test's scratch and the latch";
      continue;
    }
    EXPECT_EQ(dp(0x28), 1) << c.name;
    EXPECT_EQ(ram(0x0747), 0xFF) << c.name;
    EXPECT_EQ(ram(0x0775), 0x00) << c.name;
    EXPECT_EQ(calls(), (Calls{{kTag98C3, c.phase ? 2 : 0}})) << c.name << ": X holds the phase";
    if (c.phase == 0) {
      EXPECT_EQ(dp(0x0F), 0x0B);
      EXPECT_EQ(dp(0x5D), 0x00);
      EXPECT_EQ(dp(0xA0), 0xFC);
      EXPECT_EQ(ram(0x0754), 1);
      for (uint16_t a : {0x1602, 0x0E67, 0x0723}) EXPECT_EQ(ram(a), 9) << std::hex << a;
      EXPECT_EQ(ram(0x1601), 0x61);
    } else {
      EXPECT_EQ(dp(0x0F), 0x0A);
      EXPECT_EQ(ram(0x0756), 0);
      EXPECT_EQ(ram(0x07AE), 8);
      EXPECT_EQ(ram(0x1600), 4);
      EXPECT_EQ(dp(0x5D), 0x77);
    }
  }
}

TEST_F(Prog4Reaction, ResetStage) {
  struct Case {
    const char* name;
    uint8_t code, phase, latch;
    uint8_t kind_after, req_after, mark_after, req2_after, phase_after, mode_after, y28_after;
  } cases[] = {
      {"$020C = 4: the mode stage", 4, 0, 1, 0x77, 0x00, 0, 0x09, 0, 0x0B, 1},
      {"$020C = 3", 3, 0, 0, 0x0B, 0x00, 0, 0x00, 0, 0x08, 0x77},
      {"$020C = 2", 2, 0, 0, 0x06, 0x0A, 0x23, 0x0D, 0, 0x08, 0x77},
      {"$020C = 6", 6, 0, 0, 0x06, 0x0A, 0x23, 0x0D, 0, 0x08, 0x77},
      {"$020C = 1, phase 0", 1, 0, 0, 0x06, 0x0A, 0, 0x00, 1, 0x09, 0},
      {"$020C = 0, phase 1", 0, 1, 0, 0x06, 0x0A, 0, 0x00, 2, 0x0C, 0},
      {"$020C = 1, phase 2", 1, 2, 0, 0x06, 0x0A, 0, 0x00, 2, 0x08, 0x77},
  };
  for (const Case& c : cases) {
    reset();
    gates_open(3);
    dp(0x1C + 3) = 0x2E;
    ram(0x0481 + 3) = c.latch;
    ram(0x020C) = c.code;
    ram(0x0756) = c.phase;
    ram(0x0110 + 3) = 0x77;
    dp(0x28) = 0x77;
    const Ram before = ram_now();
    const Ram want = built(reaction);
    returned(call(fn_0D_DD7D_M1X1), c.name);
    ram_is(want, c.name);
    // The mode stage ($020C = 4) records nothing and requests nothing.
    const bool mode = c.code == 4;
    EXPECT_EQ(ram(0x0257 + 3), 0x20) << c.name << ": the slot reset";
    EXPECT_EQ(ram(0x0110 + 3), mode ? 0x00 : c.kind_after) << c.name << ": the slot reset's, or the record's";
    EXPECT_EQ(ram(0x0138 + 3), mode ? before[0x0138 + 3] : 0x30) << c.name << ": the side record";
    EXPECT_EQ(ram(0x1600), mode ? before[0x1600] : c.req_after) << c.name;
    EXPECT_EQ(ram(0x07AF), c.mark_after) << c.name;
    EXPECT_EQ(ram(0x1602), c.req2_after ? c.req2_after : before[0x1602]) << c.name;
    EXPECT_EQ(ram(0x0756), c.phase_after) << c.name;
    EXPECT_EQ(dp(0x0F), c.mode_after) << c.name;
    EXPECT_EQ(dp(0x28), c.y28_after) << c.name;
    EXPECT_EQ(g_cpu.X, 3) << c.name;
  }
}

TEST_F(Prog4Reaction, SlotMark) {
  struct Case {
    uint8_t type, pos;
    uint8_t entry_after, kind;
    bool request;
  } cases[] = {{0x04, 0, 0x18, 2, true}, {0x0D, 0, 0x49, 2, true}, {0x05, 0, 0x30, 6, true},
               {0x06, 0, 0x30, 1, true}, {0x02, 0, 0x30, 2, true}, {0x02, 3, 0x30, 2, false}};
  // The flag byte and its complement: bits 0-4 kept, bit 5 set.
  for (auto [flags, flags_after] : {std::pair<uint8_t, uint8_t>{0xC7, 0x27}, {0x38, 0x38}})
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 3;
    dp(0x1C + 3) = c.type;
    ram(0x0238 + 3) = 0x30;
    dp(0x29 + 3) = flags;
    ram(0x021A + 3) = c.pos;  // the side record's difference: its low byte is what $DFC3 leaves in A
    ram(0x0110 + 3) = 0;      // no kind recorded yet
    dp(0x79 + 3) = dp(0x42) = dp(0x43) = 0;  // the difference is the low byte
    const uint8_t v1600 = ram(0x1600);
    const Ram want = built(mark);
    returned(call(bank_0D_DC98_M1X1), "mark");
    const std::string what = "type " + std::to_string(c.type);
    ram_is(want, what);
    EXPECT_EQ(ram(0x0238 + 3), c.entry_after) << what;
    EXPECT_EQ(dp(0x29 + 3), flags_after) << what;
    EXPECT_EQ(ram(0x0110 + 3), c.kind) << what;
    EXPECT_EQ(ram(0x1600), c.request ? 3 : v1600) << what;
    EXPECT_EQ(calls(), (Calls{{kTagE6E7, 3}})) << what;
    EXPECT_EQ(g_cpu.A & 0xFF, 3) << what;
    EXPECT_EQ(g_cpu.Y, c.type) << what;
    EXPECT_EQ(g_cpu.X, 3) << what;
  }
}

TEST_F(Prog4Reaction, LoneReturn) {
  g_cpu.A = 0x1234;
  g_cpu.X = 0x56;
  g_cpu.Y = 0x78;
  g_cpu.flag_z = 1;
  const Ram want = ram_now();
  returned(call(fn_0D_DD76_M1X1));
  ram_is(want, "$DD76");
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(g_cpu.X, 0x56);
  EXPECT_EQ(g_cpu.Y, 0x78);
  EXPECT_EQ(g_cpu.flag_z, 1);
}

}  // namespace
