// Program 4's routines of $0D:F800-$0D:FFFF on the machine: the zone
// look-up and its slot entries, the slot fill, the coordinate flags, the
// phase-stepped values, the sprite records and the two-table look-up. Each
// run's work RAM is compared whole with the cells its description writes.
#include "bank0e_fixture.h"
#include "callee_models.h"

uint32_t fn_0D_FE34_M1X1(CpuState* cpu);
uint32_t fn_0D_FEAD_M1X1(CpuState* cpu);
uint32_t bank_0D_FDB9_M1X1(CpuState* cpu);
uint32_t fn_0D_FDE1_M1X1(CpuState* cpu);
uint32_t bank_0D_FDDA_M1X1(CpuState* cpu);
uint32_t fn_0D_FD29_M1X1(CpuState* cpu);
uint32_t fn_0D_FD6E_M1X1(CpuState* cpu);
uint32_t fn_0D_FD62_M1X1(CpuState* cpu);
uint32_t fn_0D_FEC2_M1X1(CpuState* cpu);
uint32_t fn_0D_FEFB_M1X1(CpuState* cpu);
uint32_t fn_0D_FF51_M1X1(CpuState* cpu);
uint32_t bank_0D_FC76_M1X1(CpuState* cpu);
uint32_t fn_0D_FCAF_M1X1(CpuState* cpu);
uint32_t fn_0D_FBB8_M1X1(CpuState* cpu);
uint32_t fn_0D_FC57_M1X1(CpuState* cpu);
uint32_t fn_0D_FCCC_M1X1(CpuState* cpu);
uint32_t fn_0D_F832_M1X1(CpuState* cpu);
uint32_t fn_0D_FF78_M1X1(CpuState* cpu);
uint32_t fn_0D_FFCA_M1X1(CpuState* cpu);
uint32_t fn_0D_F920_M1X1(CpuState* cpu);
uint32_t bank_0D_FA84_M1X1(CpuState* cpu);
uint32_t fn_0D_F999_M1X1(CpuState* cpu);

namespace {

using Zones = Bank0e;

// $FEAD from the description: the fine zone below the limit, else X kept.
uint8_t fine_zone(uint8_t base, uint8_t limit, uint8_t diff, uint8_t y, uint8_t x) {
  if (diff >= limit) return x;
  const uint8_t z = (diff >> 3) & 7;
  return y >= 1 ? z : (uint8_t)(z + base);
}

TEST_F(Zones, FineZoneModel) {
  uint32_t seed = 12345;
  auto next = [&] { return (uint8_t)((seed = seed * 1103515245 + 12345) >> 16); };
  for (int k = 0; k < 200; k++) {
    reset();
    const uint8_t base = next() & 0x0F, limit = next(), diff = next(), y = next() & 1, x = next();
    dp(0x06) = limit;
    dp(0x07) = diff;
    g_cpu.A = base;
    g_cpu.X = x;
    g_cpu.Y = y;
    // The base index is kept in dp $05; nothing else is written.
    Ram want = ram_now();
    dpm(want, 0x05) = base;
    returned(call(fn_0D_FEAD_M1X1), "$FEAD");
    ram_is(want, "$FEAD");
    EXPECT_EQ(g_cpu.X, fine_zone(base, limit, diff, y, x)) << (int)base << " " << (int)limit << " " << (int)diff;
  }
}

TEST_F(Zones, FirstAxisPasses) {
  // The stand-in tables: $FE31 = $07 $0F $07; $FE21 + 7 is 0.
  struct Case {
    const char* what;
    uint16_t obj, ref1, ref0;
    uint8_t a, y;
    uint8_t d07;  // the last pass's low difference
    bool near;    // a pass reached the fine zone: dp $05 = 8 and $06 = $38
  } cases[] = {
      {"equal: fine zone 0", 0x0100, 0x0100, 0x0000, 0x10, 0x01, 0x00, true},
      {"at the limit, then below", 0x0100, 0x0138, 0x0000, 0x00, 0xFF, 0x00, true},
      {"one below", 0x0101, 0x0100, 0x0000, 0xF8, 0x01, 0xFF, false},
      {"pass 0 near: base 8", 0x0100, 0x0300, 0x0110, 0xA3, 0x00, 0x10, true},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 3;
    ram(0x0219 + 3) = (uint8_t)c.obj;
    dp(0x78 + 3) = (uint8_t)(c.obj >> 8);
    ram(0x071D) = (uint8_t)c.ref1;
    ram(0x071B) = (uint8_t)(c.ref1 >> 8);
    ram(0x071C) = (uint8_t)c.ref0;
    ram(0x071A) = (uint8_t)(c.ref0 >> 8);
    dp(0x05) = dp(0x06) = dp(0x07) = 0xEE;
    Ram want = ram_now();
    dpm(want, 0x04) = 3;
    dpm(want, 0x07) = c.d07;
    if (c.near) {
      dpm(want, 0x05) = 0x08;
      dpm(want, 0x06) = 0x38;
    }
    returned(call(fn_0D_FE34_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.X, 3) << c.what;
    EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.what;
    EXPECT_EQ(g_cpu.Y, c.y) << c.what;
  }
}

using SlotEntries = Bank0e;

TEST_F(SlotEntries, ZoneCodeCellsAndOffsets) {
  // $FDB9: object X + [$FDD7] (3), slot 2; $FDE1 with X = $FF: object 0.
  for (int which = 0; which < 2; which++) {
    reset();
    dp(0x9E) = 0x44;
    g_cpu.X = which == 0 ? 0x01 : 0xFF;
    const uint8_t obj = which == 0 ? (uint8_t)(0x01 + rom(0x0DFDD7)) : 0x00;
    const uint8_t slot = which == 0 ? 2 : 1;
    // Both passes of both axes near the references: fine zones.
    ram(0x0219 + obj) = 0x00;
    dp(0x78 + obj) = 0x01;
    ram(0x071D) = 0x08;
    ram(0x071B) = 0x01;
    ram(0x0237 + obj) = rom(0x0DFE77) - 0x08;
    dp(0xBB + obj) = 0x01;
    Ram want = ram_now();
    const uint8_t first = rom(0x0DFE21 + 1), second = rom(0x0DFE6A + 1);
    const uint8_t code = (uint8_t)((second << 4) | (first >> 4));
    // The slot's three cells and the code in dp $00; the look-up's work
    // cells dp $04-$07 as its own model has them.
    EXPECT_EQ(prog4_model::zone_both(want, image_, obj).a, second) << which;
    EXPECT_EQ(dpm(want, 0x00), first >> 4) << which;
    returned(call(which == 0 ? bank_0D_FDB9_M1X1 : fn_0D_FDE1_M1X1), "slot entry");
    dpm(want, 0x00) = code;
    want[0x03D0 + slot] = code;
    want[0x0E08 + slot] = (code >> 2) & 1;
    want[0x0E00 + slot] = code >> 3;
    ram_is(want, "slot entry " + std::to_string(which));
    EXPECT_EQ(ram(0x03D0 + slot), code) << which;
    EXPECT_EQ(ram(0x0E08 + slot), (code >> 2) & 1) << which;
    EXPECT_EQ(ram(0x0E00 + slot), code >> 3) << which;
    EXPECT_EQ(g_cpu.A & 0xFF, code >> 3);
    EXPECT_EQ(g_cpu.X, 0x44);
    EXPECT_EQ(g_cpu.Y, slot);
  }
  reset();
  g_cpu.X = 0xFE;
  g_cpu.Y = 1;
  const Ram before = ram_now();
  returned(call(bank_0D_FDDA_M1X1), "$FDDA");
  ram_is(before, "$FDDA writes nothing");
  EXPECT_EQ(g_cpu.X, (uint8_t)(0xFE + rom(0x0DFDD8)));
  EXPECT_EQ(g_cpu.A & 0xFF, g_cpu.X);
  EXPECT_EQ(g_cpu.flag_c, 0xFE + rom(0x0DFDD8) > 0xFF ? 1 : 0);
}

using SlotFill = Bank0e;

TEST_F(SlotFill, FullPathAndTheSwitch) {
  struct Case {
    uint8_t sw, low0;
    bool full;
  } cases[] = {{0, 0x00, true}, {1, 0x00, false}, {1, 0x40, true}};
  for (const Case& c : cases) {
    reset();
    dp(0x9E) = 0x07;
    dp(0x0E) = c.sw;
    ram(0x0219) = c.low0;
    dp(0x78) = 0x01;
    ram(0x0237) = 0x5A;
    ram(0x071C) = 0x01;
    ram(0x071A) = 0x00;
    dp(0x42) = 0x10;
    dp(0x43) = 0x00;
    ram(0x03AD) = ram(0x03C1) = 0xEE;
    const uint8_t low = c.full ? c.low0 : 0x28;
    // Slot 0 from object 0: its second coordinate, the difference from
    // the reference on the full path (else $0219 = $28), the coordinate in
    // dp $E4-$E5 and less the scroll word at $0E87.
    const uint16_t cw = (uint16_t)(0x0100 | low);
    Ram want = ram_now();
    want[0x0219] = low;
    want[0x03B8] = 0x5A;
    if (c.full) {
      want[0x03AD] = (uint8_t)(cw - 0x0001);
      want[0x03C1] = (uint8_t)((cw - 0x0001) >> 8);
    }
    dpm(want, 0xE4) = low;
    dpm(want, 0xE5) = 0x01;
    put16(want, 0x0E87, (uint16_t)(cw - 0x0010));
    returned(call(fn_0D_FD29_M1X1), "$FD29");
    ram_is(want, "$FD29 switch " + std::to_string(c.sw));
    EXPECT_EQ(ram(0x0219), low);
    EXPECT_EQ(ram(0x03B8), 0x5A);
    const uint16_t coord = (uint16_t)(0x0100 | low);
    EXPECT_EQ(ram(0x03AD), c.full ? (uint8_t)(coord - 1) : 0xEE);
    EXPECT_EQ(ram(0x03C1), c.full ? (uint8_t)((coord - 1) >> 8) : 0xEE);
    EXPECT_EQ(ram16(0x0E87), (uint16_t)(coord - 0x10));
    EXPECT_EQ(g_cpu.X, 0x07);
    EXPECT_EQ(g_cpu.Y, 0x00);
  }
  reset();
  dp(0x9E) = 0x01;
  g_cpu.A = 0x0D;
  g_cpu.X = 0xF8;
  g_cpu.Y = 6;
  ram(0x0237 + 5) = 0x77;
  // Object A + X = 5 ($0134) into slot Y = 6 on the full path, X kept in
  // dp $00.
  dp(0x0E) = 0x00;
  ram(0x0219 + 5) = 0x34;
  dp(0x78 + 5) = 0x01;
  ram(0x071C) = 0x01;
  ram(0x071A) = 0x00;
  dp(0x42) = 0x10;
  dp(0x43) = 0x00;
  Ram want = ram_now();
  want[0x03B8 + 6] = 0x77;
  want[0x03AD + 6] = 0x33;
  want[0x03C1 + 6] = 0x01;
  dpm(want, 0xE4) = 0x34;
  dpm(want, 0xE5) = 0x01;
  put16(want, 0x0E87 + 12, 0x0124);
  dpm(want, 0x00) = 0xF8;
  returned(call(fn_0D_FD62_M1X1), "$FD62");
  ram_is(want, "$FD62");
  EXPECT_EQ(ram(0x03B8 + 6), 0x77) << "object $05";
  EXPECT_EQ(g_cpu.Y, 6);
}

using ColumnFlags = Bank0e;

TEST_F(ColumnFlags, PathOfTheFifteenRoutines) {
  g_cpu.X = 2;
  dp(0x79 + 2) = 0x01;
  ram(0x021A + 2) = 0xFC;
  dp(0x42) = 0x00;
  dp(0x43) = 0x01;
  g_cpu.Y = 0;
  for (int k = 0; k < 0x18; k++) ram(0x0D00 + k) = 0x77;
  // The work word, the difference and the flags at Y, call by call.
  Ram want = ram_now();
  put16(want, 0x0E14, 0x01FC);
  returned(call(fn_0D_FEC2_M1X1), "$FEC2");
  ram_is(want, "$FEC2");
  EXPECT_EQ(ram16(0x0E14), 0x01FC);
  put16(want, 0x0E12, 0x00FC);
  for (uint16_t a : {0x0D00, 0x0D08, 0x0D10}) want[a] = 0x00;
  returned(call(fn_0D_FEFB_M1X1), "$FEFB");
  ram_is(want, "$FEFB");
  EXPECT_EQ(ram16(0x0E12), 0x00FC);
  EXPECT_EQ(g_cpu.flag_z, 1);
  put16(want, 0x0E14, 0x0204);
  returned(call(fn_0D_FF51_M1X1), "$FF51");
  ram_is(want, "$FF51");
  EXPECT_EQ(g_cpu.Y, 4);
  put16(want, 0x0E12, 0x0104);
  for (uint16_t a : {0x0D04, 0x0D0C, 0x0D14}) want[a] = 0x01;
  returned(call(fn_0D_FEFB_M1X1), "$FEFB");
  ram_is(want, "$FEFB at Y 4");
  for (uint16_t a : {0x0D00, 0x0D08, 0x0D10}) {
    EXPECT_EQ(ram(a), 0x00) << std::hex << a;
    EXPECT_EQ(ram(a + 4), 0x01) << std::hex << a;
  }
  reset();
  set16(0x0E14, 0xFFFC);
  g_cpu.Y = 0xFC;
  want = ram_now();
  put16(want, 0x0E14, 0x0004);
  returned(call(fn_0D_FF51_M1X1), "$FF51 wrap");
  ram_is(want, "$FF51 wrap");
  EXPECT_EQ(ram16(0x0E14), 0x0004);
  EXPECT_EQ(g_cpu.Y, 0x00);
}

using PhaseValues = Bank0e;

TEST_F(PhaseValues, CounterStepAndRows) {
  struct Case {
    uint8_t d09, cnt, b70b, sw;
    uint8_t want_cnt, want_70b;
  } cases[] = {{0x04, 0x09, 0x55, 0, 0x00, 0x00}, {0x05, 0x09, 0x55, 0, 0x09, 0x55}, {0x04, 0xFF, 0x55, 0, 0x00, 0x55},
               // dp $09 with every bit but the two the pace reads.
               {0xF8, 0x09, 0x55, 0, 0x00, 0x00}};
  for (const Case& c : cases) {
    reset();
    dp(0x09) = c.d09;
    ram(0x070D) = c.cnt;
    ram(0x070B) = c.b70b;
    ram(0x0754) = c.sw;
    Ram want = ram_now();
    want[0x070D] = c.want_cnt;
    want[0x070B] = c.want_70b;
    returned(call(bank_0D_FC76_M1X1), "$FC76");
    ram_is(want, "$FC76");
    EXPECT_EQ(ram(0x070D), c.want_cnt);
    EXPECT_EQ(ram(0x070B), c.want_70b);
    const uint8_t v = rom(0x0DFC62 + c.want_cnt);
    EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t)((uint8_t)(v << 3) + rom(0x0DF62D) + ((v >> 5) & 1)));
    EXPECT_EQ(g_cpu.Y, 0x0F);
  }
  reset();
  dp(0x09) = 0x01;
  ram(0x070D) = 3;
  ram(0x0754) = 1;
  const Ram paced = ram_now();  // dp $09 bit 0 set: the counter not stepped
  returned(call(bank_0D_FC76_M1X1), "$FC76 row 1");
  ram_is(paced, "$FC76 row 1");
  EXPECT_EQ(g_cpu.X, 0x0D);
  EXPECT_EQ(g_cpu.A & 0xFF, rom(0x0DFC6F) ? rom(0x0DF627) : rom(0x0DF61F));
}

TEST_F(PhaseValues, ValueTest) {
  struct Case {
    uint8_t d0f, v6d5, z, c;
  } cases[] = {{0x0B, 0x00, 1, 1}, {0x00, 0xC9, 0, 1}, {0x00, 0x4F, 0, 0}, {0x00, 0xB8, 1, 1}, {0x00, 0xC8, 1, 1}};
  for (const Case& cs : cases) {
    reset();
    dp(0x0F) = cs.d0f;
    ram(0x06D5) = cs.v6d5;
    ram(0x0B45) = 0x21;
    const Ram before = ram_now();
    returned(call(fn_0D_FCAF_M1X1), "$FCAF");
    ram_is(before, "$FCAF writes nothing");
    EXPECT_EQ(g_cpu.flag_z, cs.z) << std::hex << (int)cs.v6d5;
    EXPECT_EQ(g_cpu.flag_c, cs.c) << std::hex << (int)cs.v6d5;
    EXPECT_EQ(g_cpu.Y, 0x21);
  }
}

TEST_F(PhaseValues, SelectorWays) {
  struct Case {
    const char* what;
    uint8_t mode, a0, sw, cnt, hold, v0714, d5d, v0700, d46;
    uint8_t row, want_cnt, want_hold;
    int phases;  // 0 fixed, -1 phase, 2 or 3 stepped
  } cases[] = {
      {"3 fixed", 3, 0, 0, 1, 0, 0, 0, 0, 0, 5, 0, 0, 0},
      {"3 stepped", 3, 1, 1, 1, 0, 0, 0, 0, 0, 13, 0, 6, 2},
      {"3 held", 3, 1, 1, 1, 4, 0, 0, 0, 0, 13, 1, 4, 2},
      {"2 phase", 2, 0, 0, 1, 0, 0, 0, 0, 0, 4, 1, 0, -1},
      {"0 row 2", 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0},
      {"7 row 6", 7, 0, 0, 1, 0, 1, 0, 0, 0, 6, 0, 0, 0},
      {"0 row 3", 0, 0, 0, 1, 0, 0, 1, 9, 0, 3, 0, 0, 0},
      {"0 row 4", 0, 0, 0, 1, 0, 0, 1, 8, 0, 4, 2, 6, 3},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x28) = c.mode;
    dp(0xA0) = c.a0;
    ram(0x0754) = c.sw;
    ram(0x070D) = c.cnt;
    ram(0x0789) = c.hold;
    ram(0x070C) = 6;
    ram(0x0714) = c.v0714;
    dp(0x5D) = c.d5d;
    dp(0x0C) = 0;
    ram(0x0700) = c.v0700;
    dp(0x46) = c.d46;
    ram(0x0202) = 0xFF;
    // The counter, the hold timer and (stepped) the phase count in dp $00.
    Ram want = ram_now();
    want[0x070D] = c.want_cnt;
    if (c.phases > 0) {
      want[0x0789] = c.want_hold;
      dpm(want, 0x00) = (uint8_t)c.phases;
    }
    returned(call(fn_0D_FBB8_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.Y, c.row) << c.what;
    const uint8_t t = rom(0x0DF61E + c.row);
    EXPECT_EQ(g_cpu.A & 0xFF, c.phases == 0 ? t : (uint8_t)(8 * c.cnt + t)) << c.what;
    EXPECT_EQ(ram(0x070D), c.want_cnt) << c.what;
    EXPECT_EQ(ram(0x0789), c.phases > 0 ? c.want_hold : c.hold) << c.what;
    if (c.phases > 0) {
      EXPECT_EQ(dp(0x00), c.phases) << c.what;
    }
  }
  reset();
  ram(0x0754) = 0x80;
  g_cpu.Y = 6;
  const Ram before = ram_now();
  returned(call(fn_0D_FC57_M1X1), "$FC57");
  ram_is(before, "$FC57 writes nothing");
  EXPECT_EQ(g_cpu.Y, 14);
  EXPECT_EQ(g_cpu.A & 0xFF, 14);
}

using SpriteRecords = Bank0e;

TEST_F(SpriteRecords, MoveAndHide) {
  for (int k = 0x0800; k < 0x0E00; k++) ram(k) = (uint8_t)(k * 3);
  ram(0x0E4E) = 0x80;
  std::vector<uint8_t> before(g_ram, g_ram + 0x0E00);
  // The 32 bytes moved, byte 1 of each source record $F0, the companion
  // bytes of the records copied.
  Ram want = ram_now();
  for (int k = 0; k < 0x20; k++) want[0x09E0 + k] = before[0x08D0 + k];
  for (int k = 0; k < 0x20; k += 4) {
    want[0x08D1 + k] = 0xF0;
    want[0x0DE0 + k] = before[0x0CD0 + k];
  }
  returned(call(fn_0D_FCCC_M1X1), "$FCCC");
  ram_is(want, "$FCCC");
  for (int k = 0; k < 0x20; k++) {
    EXPECT_EQ(ram(0x09E0 + k), before[0x08D0 + k]) << k;
    EXPECT_EQ(ram(0x08D0 + k), (k & 3) == 1 ? 0xF0 : before[0x08D0 + k]) << k;
    EXPECT_EQ(ram(0x0DE0 + k), (k & 3) == 0 ? before[0x0CD0 + k] : before[0x0DE0 + k]) << k;
    EXPECT_EQ(ram(0x0CD0 + k), before[0x0CD0 + k]) << k;
  }
  reset();
  ram(0x0E4E) = 0;
  ram(0x09E0) = 0x12;
  want = ram_now();
  returned(call(fn_0D_FCCC_M1X1), "$FCCC off");
  ram_is(want, "$FCCC off");
  EXPECT_EQ(ram(0x09E0), 0x12);
  EXPECT_EQ(g_cpu.flag_z, 1);
}

TEST_F(SpriteRecords, PairHidingBySlotZerosCode) {
  for (int k = 0x0800; k < 0x0A00; k++) ram(k) = 0x11;
  ram(0x03D0) = 0xA5;
  ram(0x0B45) = 0x40;
  ram(0x0E4E) = 0;
  dp(0x00) = 0x5A;
  // Bytes 1 and 5 of the pairs bits 5 and 7 select, dp $00 shifted to 0;
  // $FCCC moves nothing ($0E4E 0).
  Ram want = ram_now();
  for (int a : {0x0851, 0x0855, 0x0841, 0x0845}) want[a] = 0xF0;
  dpm(want, 0x00) = 0;
  returned(call(fn_0D_F832_M1X1), "$F832");
  ram_is(want, "$F832");
  for (int a : {0x0851, 0x0855, 0x0841, 0x0845}) EXPECT_EQ(ram(a), 0xF0) << std::hex << a;
  for (int a : {0x0859, 0x085D, 0x0849, 0x084D}) EXPECT_EQ(ram(a), 0x11) << std::hex << a;
  EXPECT_EQ(dp(0x00), 0);
}

TEST_F(SpriteRecords, PairWriters) {
  for (int half = 0; half < 2; half++) {
    reset();
    for (int k = 0x0800; k < 0x0A00; k++) ram(k) = 0xEE;
    g_cpu.A = half ? 0x40 : 0x20;
    dp(0x01) = 0x21;
    dp(0x02) = 0x40;
    dp(0x04) = 0x31;
    dp(0x05) = 0xF8;
    g_cpu.Y = 0x10;
    g_cpu.X = 0x00;
    const uint16_t b = half ? 0x0910 : 0x0810;
    const uint8_t attr = half ? 0x71 : 0x31;
    const uint8_t pair[] = {0xF8, 0x40, (uint8_t)(half ? 0xEE : 0x20), attr, 0x00, 0x40, (uint8_t)(half ? 0xEE : 0x21), attr};
    Ram want = ram_now();
    for (int i = 0; i < 8; i++) want[b + i] = pair[i];
    dpm(want, 0x02) = 0x48;
    returned(call(half ? fn_0D_FFCA_M1X1 : fn_0D_FF78_M1X1), "pair writer");
    ram_is(want, half ? "$FFCA" : "$FF78");
    for (int i = 0; i < 8; i++) EXPECT_EQ(ram(b + i), pair[i]) << half << " " << i;
    EXPECT_EQ(dp(0x02), 0x48);
    EXPECT_EQ(g_cpu.Y, 0x18);
    EXPECT_EQ(g_cpu.X, 0x02);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x18);
  }
}

TEST_F(SpriteRecords, ObjectSetUpAndGroup) {
  // Row 0 of the table below 8 is kind 5 (stand-in), row 2 empty.
  g_cpu.X = 3;
  g_cpu.Y = 0;
  ram(0x075F) = 7;
  dp(0xE2) = 0x20;
  ram(0x0E85) = 0x77;
  dp(0xBC + 3) = 0x77;
  Ram want = ram_now();
  {
    const uint8_t rec[] = {0x3B, 0x8E, 0x44, 0x2A};
    for (int i = 0; i < 4; i++) want[0x0880 + i] = rec[i];
    want[0x0C80] = 2;
    want[0x0E85] = 5;
    dpm(want, 0xBC + 3) = 0;
    dpm(want, 0x1C + 3) = 5;
    want[0x0238 + 3] = 0x98;
    dpm(want, 0xE2) = 0x38;
    want[0x03AE] = 0x38;
    want[0x0257 + 3] = 0x20;
    dpm(want, 0x47 + 3) = 2;
  }
  returned(call(fn_0D_F920_M1X1), "$F920 kind 5");
  ram_is(want, "$F920 kind 5");
  EXPECT_EQ(dp(0xE2), 0x38);
  EXPECT_EQ(ram(0x03AE), 0x38);
  EXPECT_EQ(ram(0x0238 + 3), 0x98);
  EXPECT_EQ(ram(0x0E85), 5);
  const uint8_t rec[] = {0x3B, 0x8E, 0x44, 0x2A};
  for (int i = 0; i < 4; i++) EXPECT_EQ(ram(0x0880 + i), rec[i]) << i;
  EXPECT_EQ(ram(0x0C80), 2);
  EXPECT_EQ(dp(0x47 + 3), 2);
  EXPECT_EQ(ram(0x0257 + 3), 0x20);
  reset();
  g_cpu.X = 3;
  g_cpu.Y = 2;
  ram(0x075F) = 7;
  dp(0xE2) = 0xF0;
  ram(0x0E85) = 0x77;
  want = ram_now();
  want[0x0E85] = 0;
  dpm(want, 0xE2) = 0x08;
  returned(call(fn_0D_F920_M1X1), "$F920 empty");
  ram_is(want, "$F920 empty");
  EXPECT_EQ(dp(0xE2), 0x08);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x08);
  reset();
  g_cpu.X = 3;
  g_cpu.Y = 0x55;
  ram(0x03AE) = 0x08;
  ram(0x0238 + 3) = 0x04;
  for (int k = 0x0C90; k < 0x0CB0; k++) ram(k) = 0x77;
  for (int k = 0x0D90; k < 0x0DB0; k++) ram(k) = 0x77;
  // x = $F8, y = $FC: the eight records of the fixed group and their
  // companions ($0CA0 and $0CA4 for the two records at $09A0).
  want = ram_now();
  want[0x03AE] = 0xF8;
  want[0x03B9] = 0xFC;
  {
    const uint8_t group[8][6] = {
        {0x90, 0xF8, 0xFC, 0xEE, 0x61, 2}, {0x94, 0x08, 0xFC, 0xC0, 0x61, 2}, {0x98, 0xF8, 0x0C, 0xE2, 0x61, 2},
        {0x9C, 0x08, 0x0C, 0xE0, 0x61, 2}, {0xA0, 0x00, 0xF4, 0xC5, 0x61, 0}, {0xA4, 0x08, 0xF4, 0xC4, 0x61, 0},
        {0xF0, 0x70, 0x98, 0x86, 0x21, 2}, {0xF4, 0x78, 0x98, 0x87, 0x21, 2}};
    for (const auto& r : group) {
      for (int i = 0; i < 4; i++) want[0x0900 + r[0] + i] = r[1 + i];
      want[(r[0] == 0xA0 || r[0] == 0xA4 ? 0x0C00 : 0x0D00) + r[0]] = r[5];
    }
  }
  returned(call(bank_0D_FA84_M1X1), "$FA84");
  ram_is(want, "$FA84");
  EXPECT_EQ(ram(0x03AE), 0xF8);
  const uint8_t r0[] = {0xF8, 0xFC, 0xEE, 0x61};
  for (int i = 0; i < 4; i++) EXPECT_EQ(ram(0x0990 + i), r0[i]) << i;
  EXPECT_EQ(ram(0x0994), 0x08);
  EXPECT_EQ(ram(0x0999), 0x0C);
  const uint8_t r4[] = {0x00, 0xF4, 0xC5, 0x61};
  for (int i = 0; i < 4; i++) EXPECT_EQ(ram(0x09A0 + i), r4[i]) << i;
  EXPECT_EQ(ram(0x0CA0), 0);
  EXPECT_EQ(ram(0x0DF4), 2);
  EXPECT_EQ(g_cpu.X, 3);
  EXPECT_EQ(g_cpu.Y, 0x55);
}

using TwoTables = Bank0e;

TEST_F(TwoTables, IndexFiveTimesAndTheScroll) {
  struct Case {
    uint8_t i1, i2, x;
  } cases[] = {{1, 2, 7}, {0x34, 0, 4}};
  for (const Case& c : cases) {
    reset();
    ram(0x075F) = c.i1;
    ram(0x0760) = c.i2;
    dp(0x9B) = 0xFF;
    ram(0x071C) = 0x12;
    ram(0x071A) = 0x34;
    for (uint16_t a : {0x073F, 0x0EFD, 0x0EFE, 0x0EEE, 0x0EEF}) ram(a) = 0x77;
    const uint8_t v = rom(0x0E8EF4 + c.x);
    Ram want = ram_now();
    want[0x0E22] = rom(0x0E8EB3 + c.x);
    want[0x0E21] = v;
    dpm(want, 0x9C) = 0x12;
    dpm(want, 0x9D) = 0x34;
    dpm(want, 0x9B) = 0x00;
    for (uint16_t a : {0x071A, 0x073F, 0x0EFD, 0x0EFE, 0x0EEE, 0x0EEF}) want[a] = 0;
    log_io();
    returned(call(fn_0D_F999_M1X1), "$F999");
    ram_is(want, "$F999");
    EXPECT_EQ(g_cpu.X, c.x);
    EXPECT_EQ(ram(0x0E22), rom(0x0E8EB3 + c.x));
    EXPECT_EQ(ram(0x0E21), v);
    EXPECT_EQ(g_cpu.Y, (uint8_t)(5 * (v >= 0x21 ? v - 0x21 : v)));
    EXPECT_EQ(dp(0x9C), 0x12);
    EXPECT_EQ(dp(0x9D), 0x34);
    EXPECT_EQ(ram(0x071A), 0x00);
    EXPECT_EQ(dp(0x9B), 0x00);
    ASSERT_EQ(io().size(), 6u);
    for (uint16_t r : {0x210D, 0x210F, 0x2111}) EXPECT_EQ(writes_to(r), 2);
  }
}

}  // namespace
