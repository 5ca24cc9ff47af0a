// Program 2, bank $03 on the machine: the slot field setters $C69E, $C6D3
// and $C726, the slot sprite effect start $C27B and step $C1FA, and the
// slot and table-entry set-ups $CB99 and $D4A0.
#include "callee_models_14_15.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_C69E_M1X1(CpuState* cpu);
uint32_t fn_03_C6D3_M1X1(CpuState* cpu);
uint32_t fn_03_C726_M1X1(CpuState* cpu);
uint32_t bank_03_C1FA_M1X1(CpuState* cpu);
uint32_t bank_03_C27B_M1X1(CpuState* cpu);
uint32_t bank_03_CB99_M1X1(CpuState* cpu);
uint32_t bank_03_D4A0_M1X1(CpuState* cpu);

namespace {

using Ram = std::vector<uint8_t>;

// Models of the routines' runs (D = 0, binary mode), from their
// descriptions; the effect's start and step are callee_model's.
// $03:C726 for slot x, and $03:C6D3's and $03:C69E's tails before it.
void tail_c726(Ram& m, uint8_t x) { m[0xA1 + x] = m[0x043D + x] = 0; }
void c6d3(Ram& m, uint8_t x, const std::vector<uint8_t>& rom) {
  m[0x5E + x] = rom[Prog2Image::offset(0x03C6D1 + (m[0x076A] ? 1 : 0))];
  m[0x0490 + x] = 0x03;
  m[0x47 + x] = 0x02;
  tail_c726(m, x);
}
void c69e(Ram& m, uint8_t x, const std::vector<uint8_t>& rom) {
  c6d3(m, x, rom);
  m[0x0490 + x] = 0x09;
}

class Fields : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) { img.put(0x03C6D1, {0x3C, 0xC3}); });
  }
};

TEST_F(Fields, Setters) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, v76a;
    int v5e, v490, v47;  // -1: kept
    int y;
  } cases[] = {
      {"$C726", fn_03_C726_M1X1, 3, 0, -1, -1, -1, -1},
      {"$C6D3, $076A = 0: entry 0", fn_03_C6D3_M1X1, 3, 0, 0x3C, 0x03, 0x02, 0},
      {"$C6D3, $076A = $80: entry 1", fn_03_C6D3_M1X1, 3, 0x80, 0xC3, 0x03, 0x02, 1},
      {"$C69E: $09 over the $03", fn_03_C69E_M1X1, 3, 1, 0xC3, 0x09, 0x02, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x076A) = c.v76a;
    for (uint16_t a : {0x005E, 0x0490, 0x0047, 0x00A1, 0x043D}) ram(a + c.x) = 0x77;
    g_cpu.Y = 0x55;
    const std::vector<uint8_t> before = ram_now();
    g_cpu.X = c.x;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    if (c.fn == fn_03_C726_M1X1)
      tail_c726(want, c.x);
    else if (c.fn == fn_03_C6D3_M1X1)
      c6d3(want, c.x, image_);
    else
      c69e(want, c.x, image_);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x005E + c.x), c.v5e < 0 ? 0x77 : c.v5e) << c.name;
    EXPECT_EQ(ram(0x0490 + c.x), c.v490 < 0 ? 0x77 : c.v490) << c.name;
    EXPECT_EQ(ram(0x0047 + c.x), c.v47 < 0 ? 0x77 : c.v47) << c.name;
    EXPECT_EQ(ram(0x00A1 + c.x), 0) << c.name;
    EXPECT_EQ(ram(0x043D + c.x), 0) << c.name;
    EXPECT_TRUE(changed_outside(before, {{0x005E + c.x, 0x005E + c.x},
                                         {0x0490 + c.x, 0x0490 + c.x},
                                         {0x0047 + c.x, 0x0047 + c.x},
                                         {0x00A1 + c.x, 0x00A1 + c.x},
                                         {0x043D + c.x, 0x043D + c.x}})
                    .empty())
        << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, 0) << c.name;
    EXPECT_EQ(g_cpu.flag_z, 1) << c.name;
    EXPECT_EQ(g_cpu.flag_n, 0) << c.name;
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, c.y < 0 ? 0x55 : c.y) << c.name;
  }
}

// X = $FF: the index goes on past the page, in bank 0 and in the data bank.
TEST_F(Fields, IndexPastThePage) {
  ram(0x076A) = 0;
  g_cpu.X = 0xFF;
  returned(call(fn_03_C69E_M1X1));
  Ram want = at_call();
  c69e(want, 0xFF, image_);
  ram_is(want);
  EXPECT_EQ(ram(0x015D), 0x3C);
  EXPECT_EQ(ram(0x0146), 0x02);
  EXPECT_EQ(ram(0x01A0), 0x00);
  EXPECT_EQ(ram(0x058F), 0x09);
}

TEST_F(Fields, SharedTailResumes) {
  for (auto [outer, at] : {std::pair<TrovikEntryFn, uint32_t>{fn_03_C69E_M1X1, 0x03C726}, {fn_03_C6D3_M1X1, 0x03C726}}) {
    SetUp();
    g_cpu.X = 4;
    frame(2);
    EXPECT_GT(prog2_resume_check(outer, fn_03_C726_M1X1, at), 0) << std::hex << at;
  }
}

class Effect : public Prog2 {
 protected:
  void start(uint8_t x) {
    ram(0x021A + x) = 0x30;
    ram(0x0079 + x) = 0x01;
    ram(0x0238 + x) = 0x60;
    ram(0x0B46 + x) = 0x20;
    g_cpu.X = x;
    g_cpu.A = 0x4A;
    returned(call(bank_03_C27B_M1X1));
  }
};

TEST_F(Effect, StartCopiesThePosition) {
  both_carries_afresh([&] {
    for (auto [v238, sum, carry] : {std::tuple<uint8_t, uint8_t, int>{0x60, 0x68, 0}, {0xF8, 0x00, 1}}) {
      SetUp();
      ram(0x0EA2 + 2) = 0x33;
      ram(0x021A + 2) = 0x30;
      ram(0x0079 + 2) = 0x01;
      ram(0x0238 + 2) = v238;
      g_cpu.X = 2;
      g_cpu.A = 0x4A;
      returned(call(bank_03_C27B_M1X1));
      Ram want = at_call();
      callee_model::effect_arm(want, 2, 0x4A);
      ram_is(want);
      EXPECT_EQ(ram(0x0E9D + 2), 0x4A);
      EXPECT_EQ(ram(0x0EA2 + 2), 0x00);
      EXPECT_EQ(ram(0x0EAC + 2), 0x30);
      EXPECT_EQ(ram(0x0EA7 + 2), 0x01);
      EXPECT_EQ(ram(0x0EB1 + 2), sum);
      EXPECT_EQ(g_cpu.A & 0xFF, sum);
      EXPECT_EQ(g_cpu.flag_c, carry);
    }
  });
}

TEST_F(Effect, TwentyFourSteps) {
  both_carries_afresh([&] {
    start(2);
    set16(0x0042, 0x0100);
    set16(0x0EB5, 0x0000);
    for (int step = 1; step <= 24; step++) {
      returned(call(bank_03_C1FA_M1X1));
      Ram want = at_call();
      callee_model::effect_tick(want, 2);
      ram_is(want, "step " + std::to_string(step));
      EXPECT_EQ(ram(0x0EA2 + 2), step);
      if (step < 24) {
        EXPECT_EQ(ram(0x0922), step < 8 ? 0x40 : step < 16 ? 0x42 : 0x44) << step;
        EXPECT_EQ(ram(0x0920), 0x3C) << step;  // $0130 - $0100 + 12
        EXPECT_EQ(ram(0x0921), 0x68) << step;
        EXPECT_EQ(ram(0x0923), 0x2D) << step;
        EXPECT_EQ(ram(0x0D20), 0x02) << step;
        EXPECT_EQ(ram(0x0E9D + 2), 0x4A) << step;
      }
    }
    EXPECT_EQ(ram(0x0E9D + 2), 0x00);
    EXPECT_EQ(ram(0x0901 + 48), 0xF0);
    EXPECT_EQ(ram(0x00E8), 0x10);
    EXPECT_EQ(g_cpu.X, 2);
    // Then nothing until the next start.
    const std::vector<uint8_t> before = ram_now();
    returned(call(bank_03_C1FA_M1X1));
    EXPECT_TRUE(changed_outside(before, {}).empty());
  });
}

TEST_F(Effect, DrawEdges) {
  struct Case {
    const char* name;
    uint16_t eb5, dp42;
    uint8_t count, x_low, side, tile;
  } cases[] = {
      {"$0EB5 = $8000: minus 12", 0x8000, 0x0100, 0x00, 0x24, 0x02, 0x40},
      {"$7FFF: plus 12", 0x7FFF, 0x0100, 0x00, 0x3C, 0x02, 0x40},
      {"result from $0100: side 3", 0x0000, 0x0000, 0x00, 0x3C, 0x03, 0x40},
      {"negative result: side 3", 0x8000, 0x0140, 0x00, 0xE4, 0x03, 0x40},
      {"count 32 on: tile $48", 0x0000, 0x0100, 0x1F, 0x3C, 0x02, 0x48},
      {"count $FF wraps to 0", 0x0000, 0x0100, 0xFF, 0x3C, 0x02, 0x40},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      start(2);
      ram(0x0EA2 + 2) = c.count;
      set16(0x0EB5, c.eb5);
      set16(0x0042, c.dp42);
      g_cpu.Y = 0x77;
      returned(call(bank_03_C1FA_M1X1), c.name);
      Ram want = at_call();
      callee_model::effect_tick(want, 2);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0920), c.x_low) << c.name;
      EXPECT_EQ(ram(0x0D20), c.side) << c.name;
      EXPECT_EQ(ram(0x0922), c.tile) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x77) << c.name;
      EXPECT_EQ(g_cpu.flag_m, 1) << c.name;
    }
  });
}

// Slot 11's ending wraps 24 X to $08.
TEST_F(Effect, EndingOffsetWraps) {
  both_carries_afresh([&] {
    start(11);
    ram(0x0EA2 + 11) = 23;
    ram(0x0909) = 0x55;
    ram(0x0D08) = 0x55;
    returned(call(bank_03_C1FA_M1X1));
    Ram want = at_call();
    callee_model::effect_tick(want, 11);
    ram_is(want);
    EXPECT_EQ(ram(0x0909), 0xF0);
    EXPECT_EQ(ram(0x0D08), 0x00);
    EXPECT_EQ(g_cpu.X, 11);
  });
}

TEST_F(Fields, SlotSetUp) {
  both_carries_afresh([&] {
    for (auto [v238, v41d, carry] : {std::tuple<uint8_t, uint8_t, int>{0x10, 0xF8, 0}, {0x18, 0x00, 1}}) {
      SetUp();
      ram(0x0238 + 3) = v238;
      ram(0x0029 + 3) = ram(0x00A1 + 3) = 0x77;
      g_cpu.X = 3;
      g_cpu.Y = 0x44;
      returned(call(bank_03_CB99_M1X1));
      Ram want = at_call();
      want[0x5E + 3] = 1;
      want[0x29 + 3] = want[0xA1 + 3] = 0;
      want[0x043D + 3] = v238;
      want[0x041D + 3] = (uint8_t)(v238 - 0x18);
      want[0x0490 + 3] = 0x0C;
      ram_is(want);
      EXPECT_EQ(ram(0x005E + 3), 0x01);
      EXPECT_EQ(ram(0x0029 + 3), 0x00);
      EXPECT_EQ(ram(0x00A1 + 3), 0x00);
      EXPECT_EQ(ram(0x043D + 3), v238);
      EXPECT_EQ(ram(0x041D + 3), v41d);
      EXPECT_EQ(ram(0x0490 + 3), 0x0C);
      EXPECT_EQ(g_cpu.A & 0xFF, 0x0C);
      EXPECT_EQ(g_cpu.flag_c, carry);
      EXPECT_EQ(g_cpu.X, 3);
      EXPECT_EQ(g_cpu.Y, 0x44);
    }
  });
}

TEST_F(Fields, TableEntrySetUp) {
  struct Case {
    const char* name;
    uint8_t a, index;
    bool fill;
    uint8_t dp04 = 0x25, e4 = 0x28, v31a = 0x18;  // the low five bits of dp $04 times 8, less dp $42
  } cases[] = {{"A = $7F: the index only", 0x7F, 0x05, false},
               {"A = $80, $0369 = 1: entry $FF", 0x80, 0x01, true},
               {"A = $80, $0369 = 5: entry 3", 0x80, 0x05, true},
               {"A = $80, dp $04 $DA", 0x80, 0x05, true, 0xDA, 0xD0, 0xC0}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0369) = c.index;
      ram(0x0004) = c.dp04;
      ram(0x0042) = 0x10;
      const uint8_t x = (uint8_t)(c.index - 2);
      ram(0x030D + x) = 0x77;
      g_cpu.A = c.a;
      g_cpu.X = 0x06;
      const std::vector<uint8_t> before = ram_now();
      returned(call(bank_03_D4A0_M1X1), c.name);
      Ram want = at_call();
      want[0x0334] = x;
      if (c.a & 0x80) {
        want[0x030D + x] = 0;
        want[0x0300 + x] = 1;
        want[0xE4] = (uint8_t)((want[0x04] & 0x1F) << 3);
        want[0x031A + x] = (uint8_t)(want[0xE4] - want[0x42]);
        want[0x0327 + x] = 3;
      }
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0334), x) << c.name;
      if (c.fill) {
        EXPECT_EQ(ram(0x0300 + x), 0x01) << c.name;
        EXPECT_EQ(ram(0x030D + x), 0x00) << c.name;
        EXPECT_EQ(ram(0x031A + x), c.v31a) << c.name;
        EXPECT_EQ(ram(0x0327 + x), 0x03) << c.name;
        EXPECT_EQ(ram(0x00E4), c.e4) << c.name;
        EXPECT_EQ(g_cpu.A & 0xFF, 0x03) << c.name;
      } else {
        EXPECT_EQ(changed_outside(before, {{0x0334, 0x0334}}).size(), 0u) << c.name;
        EXPECT_EQ(g_cpu.A & 0xFF, 0x00) << c.name;
      }
      EXPECT_EQ(g_cpu.X, 0x06) << c.name;
    }
  });
}

}  // namespace
