// Routines $9000-$97FF: the state step $9213, the lone returns and the 2x2
// block writers of the update list at $1700.
#include "program2_fixture.h"

namespace {

class Blocks : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      for (int r = 0; r < 4; r++)
        for (int w = 0; w < 4; w++) img.word(0x039353 + 8 * r + 2 * w, (uint16_t)(0x1000 * (r + 1) + w));
    });
    ram(0x0002) = 0x00;  // the block at VRAM $0080 unless a case moves it
    ram(0x0006) = 0x00;
  }
  // The two records a block writes at list offset off for address a, row r.
  static std::vector<uint8_t> records(uint16_t a, int r) {
    auto w = [&](int i) { return (uint16_t)(0x1000 * (r + 1) + i); };
    uint16_t a2 = (uint16_t)((a & 0xFF00) | ((a + 0x20) & 0xFF));
    return {(uint8_t)(a >> 8),
            (uint8_t)a,
            0x00,
            0x03,
            (uint8_t)w(0),
            (uint8_t)(w(0) >> 8),
            (uint8_t)w(1),
            (uint8_t)(w(1) >> 8),
            (uint8_t)(a2 >> 8),
            (uint8_t)a2,
            0x00,
            0x03,
            (uint8_t)w(2),
            (uint8_t)(w(2) >> 8),
            (uint8_t)w(3),
            (uint8_t)(w(3) >> 8),
            0xFF,
            0xFF};
  }
  // The model with the block's records at list offset off.
  static void put_records(Ram& m, int off, uint16_t a, int r) {
    const std::vector<uint8_t> v = records(a, r);
    for (size_t i = 0; i < v.size(); i++) m[0x1702 + off + i] = v[i];
  }
  // $93C1's direct-page cells: X and Y on entry, the $0400 term, the
  // address.
  static void block_cells(Ram& m, uint8_t x, uint8_t y, uint16_t a) {
    m[0x0000] = x;
    m[0x0001] = y;
    m[0x0003] = m[0x0006] >= 0xD0 ? 4 : 0;
    put16(m, 0x0004, a);
  }
  static std::vector<uint8_t> list_at(uint16_t off) {
    return std::vector<uint8_t>(&g_ram[0x1702 + off], &g_ram[0x1702 + off + 18]);
  }
};

TEST_F(Blocks, BlockAddressFromPosition) {
  struct Case {
    uint8_t dp02, dp06;
    uint16_t addr;
  } cases[] = {
      {0x00, 0xC5, 0x008A}, {0x00, 0xD5, 0x048A}, {0x00, 0xCF, 0x009E}, {0x00, 0xD0, 0x0480},
      {0xE0, 0x00, 0x0000}, {0x1C, 0xD0, 0x04F0}, {0x40, 0x03, 0x0186},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0002) = c.dp02;
      ram(0x0006) = c.dp06;
      g_cpu.A = 2;
      g_cpu.X = 0x33;
      g_cpu.Y = 0x05;  // list offset 4, plus one
      returned(call(fn_03_93C1_M1X1));
      Ram want = at_call();
      block_cells(want, 0x33, 0x05, c.addr);
      put_records(want, 4, c.addr, 2);
      ram_is(want, "block at $" + std::to_string(c.addr));
      EXPECT_EQ(g_cpu.X, 0x33);
      EXPECT_EQ(g_cpu.Y, 0x05);
      EXPECT_EQ(g_cpu.A & 0xFF, 0xFF);
      EXPECT_EQ(g_cpu.flag_m, 1);
      EXPECT_EQ(g_cpu.flag_x, 1);
    }
  });
}

TEST_F(Blocks, BlockCodesPickTheTableRowAndTheListGrowsBySixteen) {
  struct Case {
    uint8_t code;
    int row;
  } cases[] = {{0x00, 3}, {0x5B, 0}, {0x51, 0}, {0x60, 1}, {0x52, 1}, {0x01, 2}, {0xFF, 2}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      set16(0x1700, 0x0008);
      g_cpu.A = c.code;
      g_cpu.X = 0x07;
      returned(call(fn_03_9390_M1X1));
      Ram want = at_call();
      block_cells(want, 0x07, 0x09, 0x0080);
      put_records(want, 8, 0x0080, c.row);
      put16(want, 0x1700, 0x0018);
      ram_is(want, "code " + std::to_string(c.code));
      EXPECT_EQ(g_cpu.A & 0xFF, 0x18);
      EXPECT_EQ(g_cpu.X, 0x07);
    }
  });
}

TEST_F(Blocks, EntriesAroundTheBlockWriter) {
  both_carries_afresh([&] {
    set16(0x1700, 0x0004);
    g_cpu.X = 0x21;
    returned(call(fn_03_938E_M1X1), "$938E");
    Ram want = at_call();
    block_cells(want, 0x21, 0x05, 0x0080);
    put_records(want, 4, 0x0080, 3);
    put16(want, 0x1700, 0x0014);
    ram_is(want, "$938E");

    SetUp();
    set16(0x1700, 0x0004);
    g_cpu.X = 0x22;
    returned(call(bank_03_9373_M1X1), "$9373");
    want = at_call();
    block_cells(want, 0x22, 0x05, 0x0080);
    put_records(want, 4, 0x0080, 3);
    want[0x0773] = 6;
    put16(want, 0x1700, 0x0014);
    ram_is(want, "$9373");

    SetUp();
    g_cpu.A = 0x60;
    g_cpu.X = 2;
    set16(0x1700, 0x0000);
    ram(0x03F0) = 5;
    ram(0x03F2) = 9;
    returned(call(fn_03_9384_M1X1), "$9384");
    want = at_call();
    block_cells(want, 0x02, 0x01, 0x0080);
    put_records(want, 0, 0x0080, 1);
    put16(want, 0x1700, 0x0010);
    want[0x03F2] = 10;
    want[0x03F0] = 4;
    ram_is(want, "$9384");

    SetUp();
    set16(0x1700, 0x00F8);
    returned(call(bank_03_93B2_M1X1), "$93B2");
    ram_is({{0x1700, 0x08}, {0x1701, 0x01}}, "$93B2");
    EXPECT_EQ(g_cpu.A & 0xFF, 0x08);
    EXPECT_EQ(g_cpu.flag_m, 1);

    SetUp();
    ram(0x0004) = 0xF0;
    ram(0x0005) = 0x04;
    g_cpu.X = 8;  // row 1
    g_cpu.Y = 1;
    ram(0x0000) = 0x44;
    returned(call(bank_03_93F3_M1X1), "$93F3");
    EXPECT_EQ(list_at(0), records(0x04F0, 1)) << "the second address wraps inside its low byte: $0410";
    want = at_call();
    put_records(want, 0, 0x04F0, 1);
    ram_is(want, "$93F3 writes no direct-page cell");
    EXPECT_EQ(g_cpu.X, 0x44);
    EXPECT_EQ(g_cpu.Y, 1);
  });
}

TEST_F(Blocks, ListIndexIsEightBitsWide) {
  both_carries_afresh([&] {
    set16(0x1700, 0x00FF);
    g_cpu.X = 0;
    returned(call(fn_03_938E_M1X1));
    // The records start at $1701; the word at $1700 is then $00FF with the
    // first address byte 0 over $1701, plus $10.
    Ram want = at_call();
    block_cells(want, 0x00, 0x00, 0x0080);
    put_records(want, -1, 0x0080, 3);
    put16(want, 0x1700, 0x010F);
    ram_is(want, "the list index wraps");
  });
}

TEST_F(Blocks, StateStepAndLoneReturns) {
  struct Case {
    uint8_t timer, mode;
    bool steps, flags;  // $07B0 := 7 and $073C one on; $0E7F := 1
  } cases[] = {{1, 0, false, false}, {0, 3, true, false}, {0, 0, true, true}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x07B0) = c.timer;
    ram(0x0770) = c.mode;
    returned(call(fn_03_9213_M1X1));
    Ram want = at_call();
    if (c.flags) want[0x0E7F] = 1;
    if (c.steps) {
      want[0x07B0] = 7;
      want[0x073C]++;
    }
    ram_is(want, "the state step");
  }
  SetUp();
  returned(call(fn_03_9224_M1X1));
  Ram want = at_call();
  want[0x07B0] = 7;
  want[0x073C]++;
  ram_is(want, "$9224");
  for (TrovikEntryFn fn : {fn_03_9351_M1X1, fn_03_9352_M1X1}) {
    SetUp();
    g_cpu.A = 0x42;
    returned(call(fn));
    ram_is(at_call(), "a lone return");
    EXPECT_EQ(cycles(), 6u);
    EXPECT_EQ(g_cpu.A, 0x42);
  }
}

// Every block starts with the deadline test: a deadline passing in $9213's
// first block yields at the next one, $9218, before anything is written.
TEST_F(Blocks, DeadlineYieldsAtTheNextBlock) {
  ram(0x07B0) = 0;
  ram(0x0770) = 0;
  frame(2);
  note_ram();
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  interp_bridge_set_master_deadline(g_cpu.master_cycles + 1);
  EXPECT_EQ(fn_03_9213_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x039218u);
  ram_is(at_call(), "the yielding block did not run");
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST_F(Blocks, AliasesRunTheVariantOrTheInterpreter) {
  // Markers, not callees: they show which tier ran the guest code there.
  boot([](Prog2Image& img) {
    img.counter(0x039351, 0x1F70, false);
    img.counter(0x0392E6, 0x1F71, false);
  });
  returned(call(fn_03_9351), "M1X1: the variant");
  EXPECT_EQ(ram(0x1F70), 0);
  g_cpu.flag_m = 0;
  returned(call(fn_03_9351), "M0X1: the guest code");
  EXPECT_EQ(ram(0x1F70), 1);
  g_cpu.flag_m = 1;
  returned(call(fn_03_92E6), "M1X1: $92E6 has only M0X0, so the interpreter");
  EXPECT_EQ(ram(0x1F71), 1);
}

}  // namespace

namespace {

// Every row of $03:8000-$97FF that the plan gives variants has them, and
// every other row of the range has none.
TEST(Program2Table, PlannedSlotsOfTheRangeAreFilled) {
  int rows = 0;
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++) {
    const DispatchPlanRow& plan = g_dispatch_plan_v2[i];
    if (plan.addr < 0x038000 || plan.addr > 0x0397FF) continue;
    const DispatchEntry* row = nullptr;
    for (uint32_t j = 0; j < g_dispatch_table_count; j++)
      if (g_dispatch_table[j].addr == plan.addr) row = &g_dispatch_table[j];
    ASSERT_NE(row, nullptr) << std::hex << plan.addr;
    for (int s = 0; s < 4; s++)
      EXPECT_EQ(row->fn[s] != nullptr, ((plan.state_mask >> s) & 1) != 0)
          << std::hex << plan.addr << " state " << s;
    rows++;
  }
  EXPECT_EQ(rows, 82);
}

}  // namespace
