// Program 4's slot side record and small slot routines, $0D:DEA4-
// $0D:DFC3, on the machine: the side record with and without the kind
// test (against a model of its steps), the side byte through the real
// $0D:E828, the $00A0 byte by type, the mode writer and the lone return.
// Each run is compared, work RAM whole, with a model of the routine's
// steps, its callees of other routines entered directly.
#include <random>

#include "bank0d_slots_fixture.h"

uint32_t bank_0D_DEA4_M1X1(CpuState* cpu);
uint32_t bank_0D_DF66_M1X1(CpuState* cpu);
uint32_t bank_0D_DF88_M1X1(CpuState* cpu);
uint32_t bank_0D_DF94_M1X1(CpuState* cpu);
uint32_t fn_0D_DFC2_M1X1(CpuState* cpu);
uint32_t fn_0D_E828_M1X1(CpuState* cpu);

namespace {

using Prog4Side = Prog4Slots;

uint16_t word(uint16_t a) { return (uint16_t)(g_ram[a] | g_ram[(uint16_t)(a + 1)] << 8); }

// Both forms of the record over random slots, kinds, positions and
// references, decimal flag clear: what the steps store and leave.
TEST_F(Prog4Side, SideRecordModel) {
  std::mt19937 rng(0xDFC3);
  for (int n = 0; n < 2000; n++) {
    const bool test_kind = n & 1;
    reset();
    // Slots whose position byte dp $79,X is no scratch byte of the record.
    uint8_t x;
    do x = (uint8_t)(rng() % 0x90);
    while (x == 0x6B || x == 0x6C || x == 0x74 || x == 0x75);
    const uint8_t kind = (uint8_t)rng(), old = (uint8_t)rng();
    const uint16_t pos = (uint16_t)rng(), ref = (uint16_t)rng();
    const uint8_t y = (uint8_t)rng(), b = (uint8_t)rng();
    g_cpu.X = x;
    g_cpu.Y = y;
    g_cpu.A = (uint16_t)(b << 8 | kind);
    ram(0x0110 + x) = old;
    ram(0x0238 + x) = (uint8_t)rng();
    ram(0x021A + x) = (uint8_t)pos;
    dp(0x79 + x) = (uint8_t)(pos >> 8);
    dp(0x42) = (uint8_t)ref;
    dp(0x43) = (uint8_t)(ref >> 8);
    ram(0x03AE) = (uint8_t)rng();
    const auto before = snapshot();
    Ram want = ram_now();
    if (!test_kind || kind >= old) {
      const uint16_t d = (uint16_t)(pos - ref);
      want[0x0110 + x] = kind;
      want[0x0138 + x] = 0x30;
      want[0x0124 + x] = want[0x0238 + x];
      want[0x011A + x] = test_kind ? (uint8_t)d : want[0x03AE];
      put16(want, test_kind ? 0xE4 : 0xED, pos);
      put16(want, 0x0E50 + (uint8_t)(2 * x), d);
    }
    returned(call(test_kind ? bank_0D_DFC3_M1X1 : bank_0D_DF94_M1X1), "record");
    const std::string what = std::to_string(n);
    ram_is(want, what);
    EXPECT_EQ(g_cpu.X, x) << what;
    EXPECT_EQ(g_cpu.Y, y) << what;
    EXPECT_EQ(g_cpu.flag_m, 1) << what;
    if (test_kind && kind < old) {
      EXPECT_TRUE(changed(before).empty()) << what;
      EXPECT_EQ(g_cpu.A, (uint16_t)(b << 8 | kind)) << what;
      EXPECT_EQ(g_cpu.flag_c, 0) << what;
      EXPECT_EQ(g_cpu.flag_z, 0) << what;
      continue;
    }
    const uint16_t diff = (uint16_t)(pos - ref);
    EXPECT_EQ(ram(0x0110 + x), kind) << what;
    EXPECT_EQ(ram(0x0138 + x), 0x30) << what;
    EXPECT_EQ(ram(0x0124 + x), before[0x0238 + x]) << what;
    EXPECT_EQ(word((uint16_t)(0x0E50 + (uint8_t)(2 * x))), diff) << what;
    EXPECT_EQ(ram(0x011A + x), test_kind ? (uint8_t)diff : before[0x03AE]) << what;
    EXPECT_EQ(g_cpu.A, diff) << what << ": the low byte, the high byte hidden";
    EXPECT_EQ(g_cpu.flag_c, pos >= ref) << what;
    EXPECT_EQ(word(test_kind ? 0xE4 : 0xED), pos) << what << ": the scratch";
    // N and Z from the index register pulled last.
    EXPECT_EQ(g_cpu.flag_z, (test_kind ? y : x) == 0) << what;
    EXPECT_EQ(g_cpu.flag_n, (test_kind ? y : x) >> 7) << what;
  }
}

TEST_F(Prog4Side, SideRecordEdges) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, kind, old;
    bool recorded;
    uint16_t word_at;
  } cases[] = {
      {"$DFC3, kind equal", bank_0D_DFC3_M1X1, 0, 5, 5, true, 0x0E50},
      {"$DFC3, one below", bank_0D_DFC3_M1X1, 0, 4, 5, false, 0},
      {"$DFC3, slot 1", bank_0D_DFC3_M1X1, 1, 6, 5, true, 0x0E52},
      {"$DF94, below", bank_0D_DF94_M1X1, 1, 4, 5, true, 0x0E52},
      {"$DFC3, slot $81: 2 X wraps", bank_0D_DFC3_M1X1, 0x81, 6, 5, true, 0x0E52},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.X = c.x;
    g_cpu.A = c.kind;
    ram(0x0110 + c.x) = c.old;
    ram(0x021A + c.x) = 0x10;  // $0010 less the reference $0020: borrows
    dp(0x79 + c.x) = 0x00;
    dp(0x42) = 0x20;
    dp(0x43) = 0x00;
    ram(0x03AE) = 0x5A;
    Ram want = ram_now();
    if (c.recorded) {
      want[0x0110 + c.x] = c.kind;
      want[0x0138 + c.x] = 0x30;
      want[0x0124 + c.x] = want[0x0238 + c.x];
      want[0x011A + c.x] = c.fn == bank_0D_DF94_M1X1 ? 0x5A : 0xF0;
      put16(want, c.fn == bank_0D_DF94_M1X1 ? 0xED : 0xE4, 0x0010);
      put16(want, c.word_at, 0xFFF0);
    }
    returned(call(c.fn), c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0110 + c.x), c.recorded ? c.kind : c.old) << c.name;
    if (!c.recorded) continue;
    EXPECT_EQ(word(c.word_at), 0xFFF0) << c.name;
    EXPECT_EQ(g_cpu.flag_c, 0) << c.name << ": the borrow";
    EXPECT_EQ(ram(0x011A + c.x), c.fn == bank_0D_DF94_M1X1 ? 0x5A : 0xF0) << c.name;
  }
}

TEST_F(Prog4Side, SideByte) {
  struct Case {
    uint16_t pos, ref;
    uint8_t y, side;
  } cases[] = {{0x0200, 0x0100, 0, 1}, {0x0100, 0x0100, 0, 1}, {0x00FF, 0x0100, 1, 2}, {0x8100, 0x0100, 1, 2}};
  for (const Case& c : cases) {
    reset();
    g_cpu.X = 4;
    ram(0x021A + 4) = (uint8_t)c.pos;
    dp(0x79 + 4) = (uint8_t)(c.pos >> 8);
    ram(0x0219) = (uint8_t)c.ref;
    dp(0x78) = (uint8_t)(c.ref >> 8);
    const Ram want = built([] {
      g_cpu.Y = 1;
      enter(fn_0D_E828_M1X1);
      dp(0x47 + 4) = g_cpu.flag_n ? 2 : 1;
    });
    returned(call(bank_0D_DF88_M1X1), "side");
    ram_is(want, "side " + std::to_string(c.pos));
    EXPECT_EQ(g_cpu.Y, c.y) << c.pos;
    EXPECT_EQ(dp(0x47 + 4), c.side) << c.pos;
    EXPECT_EQ(g_cpu.flag_z, c.y == 0) << c.pos;
    EXPECT_EQ(g_cpu.flag_n, 0) << c.pos;
    EXPECT_EQ(dp(0x00), (uint8_t)(c.pos - c.ref)) << c.pos;
    EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t)((c.pos - c.ref) >> 8)) << c.pos;
    EXPECT_EQ(g_cpu.X, 4);
  }
}

TEST_F(Prog4Side, A0ByType) {
  for (uint32_t t = 0; t < 256; t++) {
    reset();
    g_cpu.D = 0x0300;  // the type is read absolute: $001C + X, not dp
    g_cpu.X = 2;
    ram(0x001C + 2) = (uint8_t)t;
    ram(0x031C + 2) = 0x0F;
    ram(0x00A0) = 0x77;
    const uint8_t want = t == 0x0F || t == 0x10 ? 0xF8 : 0xFA;
    Ram model = ram_now();
    model[0x00A0] = want;
    returned(call(bank_0D_DF66_M1X1), "type");
    ram_is(model, "type " + std::to_string(t));
    EXPECT_EQ(ram(0x00A0), want) << t;
    EXPECT_EQ(ram(0x03A0), model[0x03A0]) << t << ": not dp $A0";
    EXPECT_EQ(g_cpu.Y, want) << t;
    EXPECT_EQ(g_cpu.A & 0xFF, t) << t;
    EXPECT_EQ(g_cpu.flag_c, t >= 0x0F) << t;
    EXPECT_EQ(g_cpu.X, 2) << t;
  }
}

TEST_F(Prog4Side, ModeWriter) {
  for (uint8_t y : {0x00, 0x01, 0x80}) {
    reset();
    dp(0x9E) = 6;
    g_cpu.X = 0x33;
    g_cpu.Y = y;
    g_cpu.A = 0x0A;
    g_cpu.flag_c = 1;
    Ram want = ram_now();
    want[0x0F] = 0x0A;
    want[0x28] = y;
    want[0x0747] = 0xFF;
    want[0x0775] = 0x00;
    returned(call(bank_0D_DEA4_M1X1), "mode");
    ram_is(want, "mode " + std::to_string(y));
    EXPECT_EQ(dp(0x0F), 0x0A);
    EXPECT_EQ(dp(0x28), y);
    EXPECT_EQ(ram(0x0747), 0xFF);
    EXPECT_EQ(ram(0x0775), 0x00);
    EXPECT_EQ(g_cpu.Y, 0);
    EXPECT_EQ(g_cpu.X, 6);
    EXPECT_EQ(g_cpu.A & 0xFF, 0x0A);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_FALSE(g_cpu.flag_z || g_cpu.flag_n) << "N and Z from X";
  }
}

TEST_F(Prog4Side, LoneReturn) {
  g_cpu.A = 0x1234;
  g_cpu.X = 0x56;
  g_cpu.Y = 0x78;
  g_cpu.flag_n = 1;
  const auto before = snapshot();
  const Ram want = ram_now();
  returned(call(fn_0D_DFC2_M1X1));
  ram_is(want, "lone RTS");
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(g_cpu.X, 0x56);
  EXPECT_EQ(g_cpu.Y, 0x78);
  EXPECT_EQ(g_cpu.flag_n, 1);
  EXPECT_TRUE(changed(before).empty());
}

}  // namespace
