// Program 2, bank $03 on the machine: the chain's lone RTS $F2F6, the pair
// writers $F2F7/$F2FF (with the code at $FF96 they run on into) and $F30E,
// the marker $F313 (ending in $EC4B's last stores), and the entry fillers
// $F358 and $F3AC with their companion bytes.
#include <random>

#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_F2F6_M1X1(CpuState* cpu);
uint32_t fn_03_F2F7_M1X1(CpuState* cpu);
uint32_t fn_03_F2FF_M1X1(CpuState* cpu);
uint32_t fn_03_F30E_M1X1(CpuState* cpu);
uint32_t bank_03_F313_M1X1(CpuState* cpu);
uint32_t fn_03_F358_M1X1(CpuState* cpu);
uint32_t bank_03_F3AC_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kSeenFF4E = 0x1FC0;  // dp $00, dp $01 and Y at the tail call, then a count

class Pairs : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // The byte pairs $F2F7 reads: $ED8C + X = $10 + X, $ED8D + X = $80 + X
      // (as far as the harness's cases reach), and the two at $EE8A.
      for (uint32_t x = 0; x < 0x80; x++) img.put(0x03ED8C + x, {(uint8_t)(0x10 + x)});
      img.put(0x03EE8A, {0xA1, 0xA2});
      // Stand-ins: the pairs' cases check what they hand on (dp $00, dp $01,
      // Y, the tile byte in A), which the callees' own code leaves no trace of.
      // $03:FF4E keeps dp $00, dp $01 and Y and counts.
      img.standin(0x03FF4E, {0xA5, 0x00, 0x8D, 0xC0, 0x1F, 0xA5, 0x01, 0x8D, 0xC1, 0x1F, 0x8C, 0xC2, 0x1F,
                         0xEE, 0xC3, 0x1F, 0x60});
      img.own(kSeenFF4E, kSeenFF4E + 3);
      // $03:EC3C as described: A to byte n + 1 of four entries from $0800 + Y.
      img.standin(0x03EC3C, {0x99, 0x0D, 0x08, 0x99, 0x09, 0x08, 0x99, 0x05, 0x08, 0x99, 0x01, 0x08, 0x60});
    });
  }
};

// The pair of four-byte entries $F2F7/$F2FF write at $0900 + Y, and what
// they leave, as the routines' description gives them.
struct PairModel {
  uint8_t bytes[8];
  uint8_t dp02, x, y;
  bool n, z, c, v;
};
uint8_t add8(uint8_t a, uint8_t b, bool decimal, bool* carry, bool* overflow) {
  // 8-bit ADC with the carry clear: binary, or the 65816's BCD form.
  if (!decimal) {
    const unsigned s = a + b;
    *carry = s > 0xFF;
    *overflow = (~(a ^ b) & (a ^ s) & 0x80) != 0;
    return (uint8_t)s;
  }
  unsigned lo = (a & 0x0F) + (b & 0x0F);
  if (lo > 9) lo = ((lo + 6) & 0x0F) + 0x10;
  unsigned s = (a & 0xF0) + (b & 0xF0) + lo;
  *overflow = (~(a ^ b) & (a ^ s) & 0x80) != 0;
  if (s > 0x9F) s += 0x60;
  *carry = s > 0xFF;
  return (uint8_t)s;
}
PairModel pair_model(const uint8_t dp[6], uint8_t x, uint8_t y, bool decimal) {
  PairModel m{};
  uint8_t d02 = dp[2] == 0xF9 ? 0xF0 : dp[2];
  const bool swap = dp[3] & 0x02;
  const uint8_t f = swap ? 0x40 : 0x00;
  bool c, v;
  m.bytes[0] = dp[5];
  m.bytes[1] = d02;
  m.bytes[2] = swap ? dp[1] : dp[0];
  m.bytes[3] = dp[4] | f;
  m.bytes[4] = add8(dp[5], 8, decimal, &c, &v);
  m.bytes[5] = d02;
  m.bytes[6] = swap ? dp[0] : dp[1];
  m.bytes[7] = dp[4] | f;
  m.dp02 = add8(d02, 8, decimal, &c, &v);
  m.y = add8(y, 8, decimal, &m.c, &m.v);
  m.x = (uint8_t)(x + 2);
  m.n = m.x & 0x80;
  m.z = m.x == 0;
  return m;
}

// $F2FF against the model over random direct-page bytes, indexes and modes;
// $F2F7 the same with dp $00/$01 from its table.
TEST_F(Pairs, PairWritersMatchTheModel) {
  std::mt19937 rng(0x64F2);
  for (int round = 0; round < 200; round++) {
    entry_state();
    const bool via_table = round & 1;
    uint8_t dp[6];
    for (uint8_t& b : dp) b = (uint8_t)rng();
    if (round % 5 == 0) dp[2] = 0xF9;
    const uint8_t x = (uint8_t)(rng() % 0x7E), y = (uint8_t)rng(), a = (uint8_t)rng();
    const bool decimal = rng() % 3 == 0;
    for (int k = 0; k < 6; k++) ram(k) = dp[k];
    g_cpu.A = (uint16_t)(0x5500 | a);
    g_cpu.X = x;
    g_cpu.Y = y;
    g_cpu.flag_d = decimal;
    uint8_t in[6];
    std::memcpy(in, dp, 6);
    if (via_table) {
      in[0] = (uint8_t)(0x10 + x);
      in[1] = (uint8_t)(0x11 + x);
    } else {
      in[1] = a;
    }
    const PairModel m = pair_model(in, x, y, decimal);
    returned(call(via_table ? fn_03_F2F7_M1X1 : fn_03_F2FF_M1X1), "pair");
    Ram want = at_call();
    for (int k = 0; k < 8; k++) want[0x0900 + y + k] = m.bytes[k];
    want[0x00] = in[0];
    want[0x01] = in[1];
    want[0x02] = m.dp02;
    ram_is(want, "round " + std::to_string(round));
    for (int k = 0; k < 8; k++)
      ASSERT_EQ(ram(0x0900 + y + k), m.bytes[k]) << "round " << round << " byte " << k;
    ASSERT_EQ(ram(0x0000), in[0]) << "round " << round;
    ASSERT_EQ(ram(0x0001), in[1]) << "round " << round;
    ASSERT_EQ(ram(0x0002), m.dp02) << "round " << round;
    ASSERT_EQ(g_cpu.Y, m.y) << "round " << round;
    ASSERT_EQ(g_cpu.A, 0x5500 | m.y) << "round " << round << ": A keeps the new Y";
    ASSERT_EQ(g_cpu.X, m.x) << "round " << round;
    ASSERT_EQ(g_cpu.flag_n, m.n) << "round " << round;
    ASSERT_EQ(g_cpu.flag_z, m.z) << "round " << round;
    ASSERT_EQ(g_cpu.flag_c, m.c) << "round " << round;
    ASSERT_EQ(g_cpu.flag_v, m.v) << "round " << round;
  }
}

TEST_F(Pairs, PairWriterEdges) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t dp02, dp03, x, y;
    bool decimal;
    uint8_t b1, dp02_after, x_after, y_after;
  } cases[] = {
      {"$F9 becomes $F0", fn_03_F2FF_M1X1, 0xF9, 0x00, 0x00, 0x10, false, 0xF0, 0xF8, 0x02, 0x18},
      {"$F8 is written as it is", fn_03_F2FF_M1X1, 0xF8, 0x00, 0x00, 0x10, false, 0xF8, 0x00, 0x02, 0x18},
      {"$F2F7 replaces $F9 as well", fn_03_F2F7_M1X1, 0xF9, 0x00, 0x00, 0x10, false, 0xF0, 0xF8, 0x02, 0x18},
      {"Y = $F8: up to $09FF, Y wraps to 0", fn_03_F2F7_M1X1, 0x20, 0x00, 0x00, 0xF8, false, 0x20, 0x28, 0x02, 0x00},
      {"Y = $FC: up to $0A03", fn_03_F2FF_M1X1, 0x20, 0x00, 0x00, 0xFC, false, 0x20, 0x28, 0x02, 0x04},
      {"X = $FE: the pair at $EE8A, X ends 0", fn_03_F2F7_M1X1, 0x20, 0x00, 0xFE, 0x10, false, 0x20, 0x28, 0x00, 0x18},
      {"decimal: $15 becomes $23", fn_03_F2FF_M1X1, 0x15, 0x00, 0x00, 0x10, true, 0x15, 0x23, 0x02, 0x18},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0000) = 0x31;
    ram(0x0002) = c.dp02;
    ram(0x0003) = c.dp03;
    ram(0x0004) = 0x05;
    ram(0x0005) = 0x60;
    g_cpu.A = 0x32;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    g_cpu.flag_d = c.decimal;
    returned(call(c.fn), c.name);
    // The model's eight bytes from $0900 + Y (16-bit: from Y = $F9 on they
    // run past $09FF), dp $00-$02 as it leaves them.
    uint8_t in[6] = {0x31, 0x32, c.dp02, c.dp03, 0x05, 0x60};
    if (c.fn == fn_03_F2F7_M1X1) {
      in[0] = image_[Prog2Image::offset(0x03ED8C + c.x)];
      in[1] = image_[Prog2Image::offset(0x03ED8D + c.x)];
    }
    const PairModel m = pair_model(in, c.x, c.y, c.decimal);
    Ram want = at_call();
    for (int k = 0; k < 8; k++) want[0x0900 + c.y + k] = m.bytes[k];
    want[0x00] = in[0];
    want[0x01] = in[1];
    want[0x02] = m.dp02;
    ram_is(want, c.name);
    const uint16_t at = (uint16_t)(0x0900 + c.y);
    EXPECT_EQ(ram(at + 1), c.b1) << c.name;
    EXPECT_EQ(ram(at + 5), c.b1) << c.name;
    EXPECT_EQ(ram(0x0002), c.dp02_after) << c.name;
    EXPECT_EQ(g_cpu.X, c.x_after) << c.name;
    EXPECT_EQ(g_cpu.Y, c.y_after) << c.name;
    if (c.x == 0xFE) {
      EXPECT_EQ(ram(at + 2), 0xA1) << c.name << ": dp $00 from $EE8A";
      EXPECT_EQ(ram(at + 6), 0xA2) << c.name << ": dp $01 from $EE8B";
    }
  }
}

TEST_F(Pairs, ByteOrderFollowsBit1OfDp03) {
  for (uint8_t dp03 : {0x00, 0x02, 0xFD, 0xFF}) {
    SetUp();
    ram(0x0000) = 0x31;
    ram(0x0002) = 0x40;
    ram(0x0003) = dp03;
    ram(0x0004) = 0x05;
    ram(0x0005) = 0x60;
    g_cpu.A = 0x32;
    g_cpu.Y = 0x20;
    returned(call(fn_03_F2FF_M1X1));
    const uint8_t in[6] = {0x31, 0x32, 0x40, dp03, 0x05, 0x60};
    const PairModel m = pair_model(in, 0, 0x20, false);
    Ram model = at_call();
    for (int k = 0; k < 8; k++) model[0x0920 + k] = m.bytes[k];
    model[0x01] = 0x32;
    model[0x02] = m.dp02;
    ram_is(model, std::to_string(dp03));
    const bool set = dp03 & 0x02;
    const uint8_t want[8] = {0x60, 0x40, (uint8_t)(set ? 0x32 : 0x31), (uint8_t)(set ? 0x45 : 0x05),
                             0x68, 0x40, (uint8_t)(set ? 0x31 : 0x32), (uint8_t)(set ? 0x45 : 0x05)};
    for (int k = 0; k < 8; k++) EXPECT_EQ(ram(0x0920 + k), want[k]) << "dp $03 = " << (int)dp03 << " byte " << k;
  }
}

TEST_F(Pairs, TableReadsCrossingAPageCostACycle) {
  auto run = [&](uint8_t x) {
    SetUp();
    g_cpu.X = x;
    g_cpu.Y = 0x10;
    returned(call(fn_03_F2F7_M1X1));
    return cycles();
  };
  const uint64_t base = run(0x72);
  EXPECT_EQ(run(0x73), base + 1) << "$ED8D + $73 crosses into page $EE";
  EXPECT_EQ(run(0x74), base + 2) << "both reads cross";
}

// Stopped at $FFB4, bytes 2 and 6 are written and nothing else; the
// resumed run ends as an uninterrupted one.
TEST_F(Pairs, YieldAtFFB4) {
  ram(0x0000) = 0x31;
  ram(0x0002) = 0x40;
  ram(0x0003) = 0x00;  // bytes in their own order
  ram(0x0004) = 0x05;
  ram(0x0005) = 0x60;
  g_cpu.A = 0x32;
  g_cpu.Y = 0x20;
  frame(2);
  note_ram();
  Prog2Resume rs(fn_03_F2FF_M1X1);
  bool seen = false;
  for (uint64_t d = 1; d < rs.length() && !seen; d += 2) {
    if (!rs.stop(d) || !rs.stopped_at(0x03FFB4)) continue;
    seen = true;
    ram_is({{0x0922, 0x31}, {0x0926, 0x32}, {0x0001, 0x32}}, "stopped at $FFB4");
    EXPECT_EQ(ram(0x0922), 0x31);
    EXPECT_EQ(ram(0x0926), 0x32);
    for (int k : {0, 1, 3, 4, 5, 7}) EXPECT_EQ(ram(0x0920 + k), at_call()[0x0920 + k]) << k;
    EXPECT_EQ(ram(0x0002), 0x40);
    EXPECT_EQ(g_cpu.Y, 0x20);
    EXPECT_EQ(g_cpu.X, 0x00);
    EXPECT_EQ(g_trovik_stack_top, 0);
  }
  EXPECT_TRUE(seen);
}

TEST_F(Pairs, LoneReturnAndTheTailCallOfF30E) {
  g_cpu.A = 0x12;
  g_cpu.X = 0x34;
  g_cpu.Y = 0x56;
  g_cpu.flag_c = 1;
  returned(call(fn_03_F2F6_M1X1));
  ram_is(at_call(), "$F2F6 writes nothing");
  EXPECT_EQ(cycles(), 6u);
  EXPECT_EQ(g_cpu.A, 0x12);
  EXPECT_EQ(g_cpu.X, 0x34);
  EXPECT_EQ(g_cpu.Y, 0x56);
  EXPECT_EQ(g_cpu.flag_c, 1);

  // $F30E: dp $01 from A, then $FF4E, whose RTS returns to $F30E's caller.
  auto run = [&](uint16_t d) {
    SetUp();
    g_cpu.D = d;
    ram(d + 0) = 0x31;
    g_cpu.A = 0x77;
    g_cpu.Y = 0x18;
    returned(call(fn_03_F30E_M1X1), "$F30E");
    // dp $01 from A; the stand-in of $FF4E notes dp $00, dp $01 and Y and
    // counts.
    ram_is({{(uint32_t)(d + 1), 0x77}, {kSeenFF4E, 0x31}, {kSeenFF4E + 1, 0x77}, {kSeenFF4E + 2, 0x18},
            {kSeenFF4E + 3, (uint8_t)(at_call()[kSeenFF4E + 3] + 1)}},
           std::to_string(d));
    return cycles();
  };
  const uint64_t plain = run(0);
  EXPECT_EQ(ram(0x0001), 0x77);
  EXPECT_EQ(ram(kSeenFF4E), 0x31);
  EXPECT_EQ(ram(kSeenFF4E + 1), 0x77);
  EXPECT_EQ(ram(kSeenFF4E + 2), 0x18);
  EXPECT_EQ(ram(kSeenFF4E + 3), 1);
  // One for the store to dp $01 with D.low not zero, two for the stand-in's
  // direct-page reads.
  EXPECT_EQ(run(0x0101), plain + 3);
}

TEST_F(Pairs, MarkerF313) {
  struct Case {
    const char* name;
    uint8_t a, x;
    bool decimal;
    uint8_t y;  // the entry's offset
  } cases[] = {
      {"X = 3: the byte at $0B49", 0x10, 0x03, false, 0x10 + 0x23},
      {"X = $0A reads $0B4F (X = 9)", 0x10, 0x0A, false, 0x10 + 0x29},
      {"decimal addition", 0x18, 0x03, true, 0x41},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0B46 + 3) = 0x23;
      ram(0x0B46 + 9) = 0x29;
      ram(0x0B46 + 10) = 0x2A;
      g_cpu.A = (uint16_t)(0x4400 | c.a);
      g_cpu.X = c.x;
      g_cpu.flag_d = c.decimal;
      returned(call(bank_03_F313_M1X1), c.name);
      ram_is({{0x009E, c.x}, {(uint32_t)(0x0901 + c.y), 0xF0}, {(uint32_t)(0x0905 + c.y), 0xF0}}, c.name);
      EXPECT_EQ(g_cpu.Y, c.y) << c.name;
      EXPECT_EQ(g_cpu.X, c.x) << c.name;
      EXPECT_EQ(g_cpu.A, 0x44F0) << c.name;
      EXPECT_EQ(ram(0x009E), c.x) << c.name;
      EXPECT_EQ(ram(0x0905 + c.y), 0xF0) << c.name;
      EXPECT_EQ(ram(0x0901 + c.y), 0xF0) << c.name;
      EXPECT_EQ(g_cpu.flag_z, c.x == 0) << c.name << ": N and Z from X";
    }
  });
  auto run = [&](uint8_t x) {
    SetUp();
    g_cpu.X = x;
    returned(call(bank_03_F313_M1X1));
    return cycles();
  };
  EXPECT_EQ(run(0xBA), run(0xB9) + 1) << "$0B46 + $BA crosses a page";
}

// ---- $F358 and $F3AC -------------------------------------------------------------

class Fillers : public Pairs {
 protected:
  void SetUp() override {
    Pairs::SetUp();
    g_cpu.X = 2;
    ram(0x0B51 + 2) = 0x40;  // the entries from $0840, companions from $0C40
    ram(0x03B1) = 0x30;
    ram(0x03B2) = 0x50;
    ram(0x03BC) = 0x61;
    ram(0x03BD) = 0x62;
  }
};

TEST_F(Fillers, OneEntryAndTheDifferenceF358) {
  struct Case {
    const char* name;
    uint8_t v3ea, hi, lo;
    uint16_t dp42;
    uint8_t byte2, companion;
    uint16_t diff;
  } cases[] = {
      {"$FC: byte 2 = 0", 0xFC, 0x01, 0x00, 0x0001, 0x00, 0x02, 0x00FF},
      {"$FB: byte 2 = 2", 0xFB, 0x01, 0x00, 0x0001, 0x02, 0x02, 0x00FF},
      {"$0000 - 1: the companion 3", 0x00, 0x00, 0x00, 0x0001, 0x02, 0x03, 0xFFFF},
      {"$0234 - $0100", 0xFC, 0x02, 0x34, 0x0100, 0x00, 0x03, 0x0134},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x03EA + 2) = c.v3ea;
      ram(0x0085 + 2) = c.hi;
      ram(0x0226 + 2) = c.lo;
      set16(0x0042, c.dp42);
      returned(call(fn_03_F358_M1X1), c.name);
      Ram want = at_call();
      want[0x0840] = 0x30;  // $03B1
      want[0x0841] = 0x61;  // $03BC
      want[0x0842] = c.byte2;
      want[0x0843] = 0x2B;
      want[0x0C40] = c.companion;
      put16(want, 0x00E4, c.diff);
      ram_is(want, c.name);
      Ram model = at_call();
      callee_model::one_entry(model, 2);
      ram_is(model, std::string(c.name) + ": the callers' model");
      EXPECT_EQ(ram(0x0840), 0x30) << c.name;
      EXPECT_EQ(ram(0x0841), 0x61) << c.name;
      EXPECT_EQ(ram(0x0842), c.byte2) << c.name;
      EXPECT_EQ(ram(0x0843), 0x2B) << c.name;
      EXPECT_EQ(ram(0x0C40), c.companion) << c.name;
      EXPECT_EQ(ram16(0x00E4), c.diff) << c.name;
      EXPECT_EQ(g_cpu.X, 2) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x40) << c.name;
      EXPECT_EQ(g_cpu.flag_m, 1) << c.name;
    }
  });
}

TEST_F(Fillers, IndexedReadsCrossingAPage) {
  both_carries_afresh([&] {
    // Each X sets one read across a page: $0B51 + X from $AF, $03EA + X
    // from $16, $0226 + X from $DA (all at once from $DA on).
    auto run = [&](uint8_t x) {
      SetUp();
      g_cpu.X = x;
      ram(0x0B51 + x) = 0x40;
      returned(call(fn_03_F358_M1X1));
      return cycles();
    };
    EXPECT_EQ(run(0x16), run(0x15) + 1);
    EXPECT_EQ(run(0xAF), run(0xAE) + 1);
    EXPECT_EQ(run(0xDA), run(0xD9) + 1);
    auto run_f3ac = [&](uint8_t x) {
      SetUp();
      g_cpu.X = x;
      ram(0x0B51 + x) = 0x40;
      returned(call(bank_03_F3AC_M1X1));
      return cycles();
    };
    EXPECT_EQ(run_f3ac(0x0D), run_f3ac(0x0C) + 1) << "$03F3 + X";
    EXPECT_EQ(run_f3ac(0xAF), run_f3ac(0xAE) + 1) << "$0B51 + X";
  });
}

TEST_F(Fillers, FourEntriesF3AC) {
  struct Case {
    const char* name;
    uint8_t dp0f, dp09, v3bc, v3bd, v3f3, v71c, v3d4, v3d5;
    bool decimal;
    uint8_t p, q;                 // byte 2, byte 3 of every entry
    uint8_t b1_01, b1_23;         // byte 1 of entries 0/1 and 2/3
    uint8_t e1b0, e3b0;           // byte 0 of entries 1 and 3
    uint8_t c0, c1, c2, c3;       // companions
  } cases[] = {
      // d = $40 - $20 = $20: $20 - $30 = $F0 (borrow), + $20 = $10 (carry), + 6 + 1 = $17;
      // $20 - $50 = $D0 (borrow), + $20 = $F0, + 6 = $F6.
      {"dp $0F = 5", 5, 0x00, 0x61, 0x62, 0x40, 0x20, 0x00, 0x00, false, 0x75, 0x2C, 0x61, 0x62, 0x17, 0xF6, 0, 0, 0, 0},
      {"dp $0F = 4, bits 2 and 3 of dp $09", 4, 0x0C, 0x61, 0x62, 0x40, 0x20, 0x00, 0x00, false, 0x84, 0xEA, 0x61, 0x62, 0x17, 0xF6, 0, 0, 0, 0},
      {"dp $0F = 6, bit 2 only", 6, 0x04, 0x61, 0x62, 0x40, 0x20, 0x00, 0x00, false, 0x84, 0x6A, 0x61, 0x62, 0x17, 0xF6, 0, 0, 0, 0},
      // Bits 2 and 3 of dp $09 alone, under its other bits set, then clear.
      {"dp $0F = 4, dp $09 $F3", 4, 0xF3, 0x61, 0x62, 0x40, 0x20, 0x00, 0x00, false, 0x84, 0x2A, 0x61, 0x62,
       0x17, 0xF6, 0, 0, 0, 0},
      {"dp $0F = 4, dp $09 $FF", 4, 0xFF, 0x61, 0x62, 0x40, 0x20, 0x00, 0x00, false, 0x84, 0xEA, 0x61, 0x62,
       0x17, 0xF6, 0, 0, 0, 0},
      {"dp $0F = 6, dp $09 $08", 6, 0x08, 0x61, 0x62, 0x40, 0x20, 0x00, 0x00, false, 0x84, 0xAA, 0x61, 0x62,
       0x17, 0xF6, 0, 0, 0, 0},
      {"$EF kept, $F0 and above limited", 5, 0x00, 0xEF, 0xF3, 0x40, 0x20, 0x00, 0x00, false, 0x75, 0x2C, 0xEF, 0xF0, 0x17, 0xF6, 0, 0, 0, 0},
      {"$03BC = $F0", 5, 0x00, 0xF0, 0xEF, 0x40, 0x20, 0x00, 0x00, false, 0x75, 0x2C, 0xF0, 0xEF, 0x17, 0xF6, 0, 0, 0, 0},
      // d = $30 - $10 = $20 with $03B1 = $30 and $03B2 = $50 as above.
      {"bit 7 of $03D4: byte 1 of entries 0 and 1 $F0", 5, 0x00, 0x61, 0x62, 0x30, 0x10, 0x80, 0x00, false, 0x75, 0x2C, 0xF0, 0x62, 0x17, 0xF6, 1, 0, 1, 0},
      {"$03D4 = 1: companions only", 5, 0x00, 0x61, 0x62, 0x30, 0x10, 0x01, 0x00, false, 0x75, 0x2C, 0x61, 0x62, 0x17, 0xF6, 1, 0, 1, 0},
      {"$03D5 set", 5, 0x00, 0x61, 0x62, 0x30, 0x10, 0x00, 0x02, false, 0x75, 0x2C, 0x61, 0x62, 0x17, 0xF6, 0, 1, 0, 1},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x000F) = c.dp0f;
      ram(0x0009) = c.dp09;
      ram(0x03BC) = c.v3bc;
      ram(0x03BD) = c.v3bd;
      ram(0x03F3 + 2) = c.v3f3;
      ram(0x071C) = c.v71c;
      ram(0x03D4) = c.v3d4;
      ram(0x03D5) = c.v3d5;
      g_cpu.flag_d = c.decimal;
      returned(call(bank_03_F3AC_M1X1), c.name);
      Ram want = at_call();
      for (int k = 0; k < 4; k++) {
        want[0x0842 + 4 * k] = c.p;
        want[0x0843 + 4 * k] = c.q;
      }
      want[0x0841] = want[0x0845] = c.b1_01;
      want[0x0849] = want[0x084D] = c.b1_23;
      want[0x0840] = 0x30;
      want[0x0844] = c.e1b0;
      want[0x0848] = 0x50;
      want[0x084C] = c.e3b0;
      want[0x0000] = (uint8_t)(c.v3f3 - c.v71c);
      // The companions are written only as 1.
      const uint8_t comp[4] = {c.c0, c.c1, c.c2, c.c3};
      for (int k = 0; k < 4; k++)
        if (comp[k]) want[0x0C40 + 4 * k] = comp[k];
      ram_is(want, c.name);
      Ram model = at_call();
      callee_model::four_entries(model, 2, c.decimal);
      ram_is(model, std::string(c.name) + ": the callers' model");
      for (int k = 0; k < 4; k++) {
        EXPECT_EQ(ram(0x0842 + 4 * k), c.p) << c.name << " entry " << k;
        EXPECT_EQ(ram(0x0843 + 4 * k), c.q) << c.name << " entry " << k;
      }
      EXPECT_EQ(ram(0x0841), c.b1_01) << c.name;
      EXPECT_EQ(ram(0x0845), c.b1_01) << c.name;
      EXPECT_EQ(ram(0x0849), c.b1_23) << c.name;
      EXPECT_EQ(ram(0x084D), c.b1_23) << c.name;
      EXPECT_EQ(ram(0x0840), 0x30) << c.name;
      EXPECT_EQ(ram(0x0844), c.e1b0) << c.name;
      EXPECT_EQ(ram(0x0848), 0x50) << c.name;
      EXPECT_EQ(ram(0x084C), c.e3b0) << c.name;
      EXPECT_EQ(ram(0x0000), (uint8_t)(c.v3f3 - c.v71c)) << c.name << ": d in dp $00";
      for (int k = 0; k < 4; k++)
        EXPECT_EQ(ram(0x0C40 + 4 * k), want[0x0C40 + 4 * k]) << c.name << " companion " << k;
      EXPECT_EQ(g_cpu.X, 2) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x40) << c.name;
    }
  });
}

TEST_F(Fillers, ByteZeroOfEntryOneChainsTheCarries) {
  both_carries_afresh([&] {
    // d = $20: $03B1 = $10 gives $10 (carry), $31 (no carry), $37; $30 gives
    // $F0 (borrow), $10 (carry), $17.
    for (auto [b1, want] : {std::pair<uint8_t, uint8_t>{0x10, 0x37}, {0x30, 0x17}}) {
      SetUp();
      ram(0x03F3 + 2) = 0x25;
      ram(0x071C) = 0x05;
      ram(0x03B1) = b1;
      returned(call(bank_03_F3AC_M1X1));
      Ram model = at_call();
      callee_model::four_entries(model, 2, false);
      ram_is(model, std::to_string(b1));
      EXPECT_EQ(ram(0x0844), want) << (int)b1;
    }
  });
}

// Stopped at $F3DE: bytes 2 and 3 of the four entries written, A the
// limited $03BC and Y the offset, byte 1 not written yet.
TEST_F(Fillers, YieldAtF3DE) {
  ram(0x03BC) = 0xF4;
  ram(0x000F) = 0;  // p = $84, q = $2A
  ram(0x0009) = 0;
  const std::vector<uint8_t> before = ram_now();
  frame(2);
  Prog2Resume rs(bank_03_F3AC_M1X1);
  int seen = 0;
  for (uint64_t d = 1; d < rs.length(); d += 2) {
    if (!rs.stop(d) || !rs.stopped_at(0x03F3DE)) continue;
    seen++;
    EXPECT_EQ(g_cpu.A & 0xFF, 0xF0);
    EXPECT_EQ(g_cpu.Y, 0x40);
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(ram(0x0842 + 4 * k), 0x84) << k;
      EXPECT_EQ(ram(0x0843 + 4 * k), 0x2A) << k;
    }
    EXPECT_EQ(ram(0x0841), before[0x0841]) << "byte 1 not yet written";
    EXPECT_EQ(ram(0x0840), before[0x0840]) << "byte 0 not yet written";
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
