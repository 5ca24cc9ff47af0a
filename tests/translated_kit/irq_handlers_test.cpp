// The cartridge's interrupt routine, the menu program's interrupt work, the
// trampolines and the raster-split handlers of programs 6 and 8.
#include "kit_fixture.h"
#include "tests/common/work_ram_diff.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

}  // namespace
// The handlers of programs 2 and 4 live in banks built elsewhere; until they
// are, their trampolines run the guest stubs of the test image.
KIT_WEAK_ENTRY(bank_03_8006_M1X1);
KIT_WEAK_ENTRY(bank_0D_8006_M1X1);
namespace {

class Irq : public KitMachine {
 protected:
  void SetUp() override {
    KitMachine::SetUp();
    g_snes->hPos = 1100;  // in h-blank: each wait loop leaves after one round
    g_snes->irqCondition = 0;
  }
  // The interrupt frame: PB, PC and P in native mode, PC and P with e set.
  static void interrupt_frame() {
    if (!g_cpu.flag_e) kit_push8(&g_cpu, 0x03);
    kit_push8(&g_cpu, 0x80);
    kit_push8(&g_cpu, 0x10);
    kit_push8(&g_cpu, cpu_mirrors_to_p(&g_cpu));
    g_cpu.host_return_valid = 0;
  }
  // A JSL frame from bank $00 into the handler's bank.
  static void jsl_frame(uint8_t bank) {
    kit_push8(&g_cpu, 0x00);
    kit_push8(&g_cpu, 0x83);
    kit_push8(&g_cpu, 0xAF);
    g_cpu.PB = bank;
    g_cpu.host_return_valid = 3;
  }
  static void select_program(uint8_t v) { g_ram[0x1FF00] = v; }
  // Work RAM as a model says the routine leaves it (outside the stack page).
  using Ram = std::vector<uint8_t>;
  static void ram_is(const Ram& want, const std::string& what) {
    EXPECT_EQ(work_ram_mismatch(want), "") << what;
  }
};

TEST_F(Irq, MenuProgramWithoutTimerFlagRestoresEverythingInEveryEntryState) {
  for (int state = 0; state < 4; state++) {
    SetUp();
    g_cpu.flag_m = (state >> 1) & 1;
    g_cpu.flag_x = state & 1;
    g_cpu.flag_c = 1;
    g_cpu.A = 0x1234;
    g_cpu.X = g_cpu.flag_x ? 0x0056 : 0x5678;
    g_cpu.Y = g_cpu.flag_x ? 0x00BC : 0x9ABC;
    g_cpu.D = 0x0300;
    g_cpu.DB = 0x7E;
    interrupt_frame();
    uint8_t p = cpu_mirrors_to_p(&g_cpu);
    uint16_t x = g_cpu.X, y = g_cpu.Y;
    select_program(0);
    const Ram want = work_ram_now();
    int mark = ppu_mark();
    uint64_t cyc = g_cpu.cycles;
    EXPECT_EQ(I_IRQ(&g_cpu), 0u) << state;
    ram_is(want, "no work-RAM cell written");
    EXPECT_EQ(g_cpu.cycles - cyc, 52u + (6 + 1 + 6) + 34) << state;
    EXPECT_EQ(g_cpu.S, 0x01F0) << state;
    EXPECT_EQ(g_cpu.A, 0x1234) << "the high byte is the one pushed";
    EXPECT_EQ(g_cpu.X, x);
    EXPECT_EQ(g_cpu.Y, y);
    EXPECT_EQ(g_cpu.D, 0x0300);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.P, p);
    EXPECT_EQ(g_cpu.flag_m, (state >> 1) & 1);
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_TRUE(ppu_writes_since(mark).empty());
  }
}

TEST_F(Irq, RtiLeavesSTwoAboveThePulledPInEmulationModeThreeInNative) {
  for (uint8_t e : {1, 0}) {
    SetUp();
    g_cpu.flag_e = e;
    interrupt_frame();
    uint16_t p_at = (uint16_t)(g_cpu.S + 1);
    select_program(0);
    EXPECT_EQ(I_IRQ(&g_cpu), 0u);
    EXPECT_EQ(g_cpu.S, (uint16_t)(p_at + (e ? 2 : 3)));
  }
}

TEST_F(Irq, MenuProgramSplitWaitsForHblankAndLoadsBg1Scroll) {
  interrupt_frame();
  select_program(0);
  g_snes->irqCondition = 1;
  g_ram[0x0214] = 0x34;
  g_ram[0x0215] = 0x01;
  const Ram want = work_ram_now();
  int mark = ppu_mark();
  uint64_t cyc = g_cpu.cycles;
  EXPECT_EQ(I_IRQ(&g_cpu), 0u);
  ram_is(want, "the scroll bytes only read");
  EXPECT_EQ(ppu_writes_since(mark), (Writes{{0x210D, 0x34}, {0x210D, 0x01}}));
  EXPECT_EQ(g_cpu.cycles - cyc, 52u + 6 + 6 + 16 + 6 + 34);
  EXPECT_EQ(g_snes->irqCondition, 0) << "reading $4211 acknowledges";
}

// A wait loop polls as the guest does, one 6-cycle block per pass and one
// more cycle for each pass that goes round again, until the beam reaches
// horizontal blank; nothing cuts it short.
TEST_F(Irq, AWaitLoopPollsUntilHorizontalBlank) {
  jsr_frame(0x8382);
  g_snes->irqCondition = 1;
  g_snes->hPos = 0;
  g_ram[0x0214] = 0x21;
  int mark = ppu_mark();
  uint64_t cyc = g_cpu.cycles;
  EXPECT_EQ(bank_00_838B_M1X1(&g_cpu), 0u);
  uint64_t waited = g_cpu.cycles - cyc - (6 + 16 + 6);
  EXPECT_EQ(waited % 7, 6u) << "passes of 7 cycles and a last one of 6";
  EXPECT_GT(waited, 6u) << "more than one pass";
  EXPECT_EQ(ppu_writes_since(mark), (Writes{{0x210D, 0x21}, {0x210D, 0x00}}));
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST_F(Irq, ProgramSelectPicksTheTrampolineAndTheHandlerRuns) {
  struct Case {
    uint8_t select;
    uint32_t cell;  // the cell the reached guest handler increments
    TrovikEntryFn translated;
  } cases[] = {{2, 0x21, bank_03_8006_M1X1},
               {3, 0x21, bank_03_8006_M1X1},
               {4, 0x22, bank_0D_8006_M1X1},
               {5, 0x22, bank_0D_8006_M1X1},
               {12, 0x20, nullptr}};
  for (const Case& c : cases) {
    SetUp();
    interrupt_frame();
    select_program(c.select);
    Ram want = work_ram_now();
    EXPECT_EQ(I_IRQ(&g_cpu), 0u) << (int)c.select;
    if (!c.translated) want[c.cell]++;
    ram_is(want, "program " + std::to_string(c.select));
    EXPECT_EQ(g_cpu.PB, 0x00) << (int)c.select;
    EXPECT_EQ(g_cpu.S, 0x01F0) << (int)c.select;
    EXPECT_EQ(g_trovik_stack_top, 0);
  }
}

TEST_F(Irq, ProgramFourTrampolineLeavesPbAtZeroForItsReturn) {
  jsr_frame(0x8382);
  select_program(4);
  EXPECT_EQ(bank_00_83A7_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_cpu.PB, 0x00);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  if (!bank_0D_8006_M1X1) {
    EXPECT_EQ(g_ram[0x22], 1);
  }
}

TEST_F(Irq, AYieldInTheCalledWorkUnwindsWithoutTheRestoringBlock) {
  interrupt_frame();
  select_program(0);
  g_br.lle_sched_depth = 1;  // $00:838B yields at its own address in a scheduler run
  EXPECT_EQ(I_IRQ_M1X1(&g_cpu), kTrovikYield - 1);
  EXPECT_EQ(g_br.unwind_pc24, 0x00838Bu);
  EXPECT_EQ(g_cpu.S, 0x01E1) << "registers and the call's return address stay pushed";
  EXPECT_EQ(g_cpu.flag_m, 1) << "the restoring REP #$30 did not run";
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST_F(Irq, DeadlineBeforeTheFirstBlockYieldsAtTheEntry) {
  interrupt_frame();
  deadline_passed();
  uint16_t s = g_cpu.S;
  EXPECT_EQ(I_IRQ_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x00836Cu);
  EXPECT_EQ(g_cpu.S, s);
}

// ---- program 6 ----

class Program6 : public Irq {
 protected:
  uint32_t run() {
    jsl_frame(0x11);
    g_cpu.DB = 0x00;
    mark_ = ppu_mark();
    cyc_ = g_cpu.cycles;
    want_ = work_ram_now();
    return bank_11_8006_M1X1(&g_cpu);
  }
  uint64_t cycles() const { return g_cpu.cycles - cyc_; }
  Writes writes() const { return ppu_writes_since(mark_); }
  int mark_ = 0;
  uint64_t cyc_ = 0;
  Ram want_;  // work RAM at the call, then the cells the handler writes
};

TEST_F(Program6, SplitCases) {
  struct Case {
    const char* name;
    uint8_t flag, cell, dl;
    uint64_t cycles;
    Writes writes;
    uint8_t cell_after;
  } cases[] = {
      {"no timer flag", 0, 0xBE, 0, 3 + 16 + 1 + 10, {}, 0xBE},
      {"cell zero", 1, 0x00, 0, 3 + 16 + 6 + 1 + 10, {}, 0x00},
      {"BG1 split", 1, 0xBE, 0, 3 + 16 + 6 + 4 + 1 + 6 + 23 + 8 + 1 + 10,
       {{0x210D, 0xF3}, {0x210D, 0x4F}, {0x210E, 0}, {0x210E, 0}}, 0xBE},
      {"BG1 split, DL not zero", 1, 0xBE, 1, 3 + 16 + 6 + 4 + 1 + 6 + 24 + 8 + 1 + 10,
       {{0x210D, 0xF4}, {0x210D, 0x4F}, {0x210E, 0}, {0x210E, 0}}, 0xBE},
      {"BG2 split", 1, 0x12, 0, 3 + 16 + 6 + 4 + 4 + 6 + 27 + 8 + 1 + 10,
       {{0x210F, 0x02}, {0x210F, 0x03}, {0x2110, 0}, {0x2110, 0}}, 0x12},
      {"last BG2 split", 1, 0xFF, 0, 3 + 16 + 6 + 4 + 4 + 6 + 27 + 8 + 10 + 10,
       {{0x210F, 0x02}, {0x210F, 0x03}, {0x2110, 0}, {0x2110, 0}}, 0x00},
  };
  for (const Case& c : cases) {
    SetUp();
    g_snes->irqCondition = c.flag;
    g_snes->vIrqEnabled = 1;
    g_ram[0x024B] = c.cell;
    g_ram[0x00F3] = 0xF3;
    g_ram[0x00F4] = 0xF4;
    g_ram[0x024F] = 0x4F;
    g_ram[0x0202] = 0x02;
    g_ram[0x0203] = 0x03;
    g_cpu.D = c.dl;
    EXPECT_EQ(run(), 0u) << c.name;
    EXPECT_EQ(cycles(), c.cycles) << c.name;
    EXPECT_EQ(writes(), c.writes) << c.name;
    want_[0x024B] = c.cell_after;
    ram_is(want_, c.name);
    EXPECT_EQ(g_cpu.DB, 0x00) << c.name;
    EXPECT_EQ(g_cpu.S, 0x01F0) << c.name;
    EXPECT_EQ(g_snes->vIrqEnabled, c.cell == 0xFF && c.flag ? 0 : 1) << c.name;
    if (c.cell == 0xFF) {
      EXPECT_EQ(g_snes->nmiEnabled, 1);
    }
  }
}

TEST_F(Program6, YieldsAtItsEntryInASchedulerRun) {
  jsl_frame(0x11);
  g_br.lle_sched_depth = 1;
  EXPECT_EQ(bank_11_8006_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x118006u);
}

// ---- program 8 ----

class Program8 : public Program6 {
 protected:
  uint32_t run8(uint8_t scene, uint8_t counter) {
    g_snes->irqCondition = 1;
    g_ram[0x0101] = scene;
    g_ram[0x037C] = counter;
    for (int i = 0; i < 3; i++) {
      g_ram[0x1000 + i] = (uint8_t)(0xA0 + i);
      g_ram[0x1003 + i] = (uint8_t)(0xB0 + i);
    }
    for (int i = 0; i < 8; i++) g_ram[0x0357 + i] = (uint8_t)(0xC0 + i);
    g_ram[0x020E] = 0x09;
    g_ram[0x020F] = 0x13;
    g_ram[0x0210] = 0x42;
    g_ram[0x0211] = 0x01;
    g_ram[0x0208] = 0x37;
    g_ram[0x0209] = 0x02;
    g_ram[0x0016] = 0x0F;
    g_ram[0x021C] = 5;
    jsl_frame(0x20);
    g_cpu.DB = 0x00;
    mark_ = ppu_mark();
    cyc_ = g_cpu.cycles;
    want_ = work_ram_now();
    return bank_20_8006_M1X1(&g_cpu);
  }
};

TEST_F(Program8, DispatchOnlyScenesChargeTheDispatchBlocksAndTheRtl) {
  struct Case {
    uint8_t scene;
    uint64_t cycles;
  } cases[] = {{0x80, 3 + 7 + 17 + 3 + 6}, {0x20, 3 + 7 + 18 + 5 + 4 + 3 + 3 + 6}};
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(run8(c.scene, 0), 0u);
    EXPECT_EQ(cycles(), c.cycles) << std::hex << (int)c.scene;
    EXPECT_TRUE(writes().empty());
    ram_is(want_, "nothing written");
    EXPECT_EQ(g_cpu.D, 0x2100);
    EXPECT_EQ(g_cpu.S, 0x01F0);
  }
  SetUp();
  g_snes->irqCondition = 0;
  jsl_frame(0x20);
  mark_ = ppu_mark();
  cyc_ = g_cpu.cycles;
  const Ram want = work_ram_now();
  EXPECT_EQ(bank_20_8006_M1X1(&g_cpu), 0u);
  ram_is(want, "no timer flag");
  EXPECT_EQ(cycles(), 3u + 6 + 3 + 6) << "no timer flag";
  EXPECT_TRUE(writes().empty());
}

TEST_F(Program8, Scene60WalksTheLineTableThenSwitchesLayers) {
  for (uint8_t counter = 0; counter < 3; counter++) {
    SetUp();
    EXPECT_EQ(run8(0x60, counter), 0u);
    EXPECT_EQ(writes(), (Writes{{0x210E, 0},
                                {0x210E, 0},
                                {0x210D, (uint8_t)(0xA0 + counter)},
                                {0x210D, (uint8_t)((0xB0 + counter) & 1)}}))
        << (int)counter;
    EXPECT_EQ(g_snes->vTimer, 0x10 * (counter + 1)) << "next line from $21:CEE4 + X";
    want_[0x037C] = (uint8_t)(counter + 1);
    ram_is(want_, "the counter stepped, nothing else");
  }
  SetUp();
  EXPECT_EQ(run8(0x60, 3), 0u);
  EXPECT_EQ(writes(), (Writes{{0x2105, 0x09}, {0x212C, 0x13}, {0x210D, 0}, {0x210D, 1}, {0x210E, 0}, {0x210E, 1}}));
  want_[0x037C] = 0;
  want_[0x021C] = 6;
  ram_is(want_, "counter 3: the pattern ends");
  EXPECT_EQ(cycles(), 3u + 7 + 18 + 5 + 5 + 4 + 3 + 8 + 1 + 6 + 41 + 6);
}

TEST_F(Program8, Scene95HalvesTheIndexForTheNextLineAndEndsThePattern) {
  EXPECT_EQ(run8(0x95, 6), 0u);
  EXPECT_EQ(writes(), (Writes{{0x2111, 0xC6}, {0x2111, 0xC7 & 1}}));
  want_[0x037C] = 8;
  ram_is(want_, "counter 6");
  EXPECT_EQ(g_snes->vTimer, 0x80) << "line from $21:CEEB";
  EXPECT_EQ(g_cpu.X, 3);
  SetUp();
  EXPECT_EQ(run8(0x95, 8), 0u);
  EXPECT_EQ(writes(), (Writes{{0x210D, 0}, {0x210D, 1}, {0x210E, 0}, {0x210E, 1}, {0x2105, 0x09}, {0x212C, 0x13},
                              {0x2131, 0x20}, {0x2124, 0}, {0x212F, 0}}));
  want_[0x037C] = 0;
  want_[0x021C] = 6;
  ram_is(want_, "counter 8: the pattern ends");
}

TEST_F(Program8, Scene40FirstSplitSetsLayersWhenTheStageAsks) {
  g_ram[0x0727] = 7;
  EXPECT_EQ(run8(0x40, 0), 0u);
  EXPECT_EQ(writes(), (Writes{{0x210E, 0xEF}, {0x210E, 0}, {0x210D, 0x42}, {0x210D, 0x01}, {0x212C, 0x07},
                              {0x212D, 0x12}}));
  EXPECT_EQ(g_snes->vTimer, 0xC0);
  want_[0x037C] = 1;
  ram_is(want_, "scene $40, first split");
  SetUp();
  g_ram[0x0727] = 7;
  g_ram[0x3977] = 1;  // $7E:3977 non-zero: no layer change
  EXPECT_EQ(run8(0x40, 0), 0u);
  EXPECT_EQ(writes(), (Writes{{0x210E, 0xEF}, {0x210E, 0}, {0x210D, 0x42}, {0x210D, 0x01}}));
  want_[0x037C] = 1;
  ram_is(want_, "scene $40 without the layer change");
}

TEST_F(Program8, HalvedScrollScenesAndTheCompletionBlock) {
  EXPECT_EQ(run8(0x55, 0), 0u);  // $0142 / 2 = $00A1
  EXPECT_EQ(writes(), (Writes{{0x210D, 0xA1}, {0x210D, 0x00}}));
  want_[0x037C] = 1;
  ram_is(want_, "scene $55");
  EXPECT_EQ(g_cpu.flag_m, 1);
  SetUp();
  EXPECT_EQ(run8(0x75, 0), 0u);
  EXPECT_EQ(writes(), (Writes{{0x210D, 0xA1}, {0x210D, 0x00}, {0x210E, 0xEF}, {0x210E, 0}}));
  want_[0x037C] = 1;
  ram_is(want_, "scene $75");
  SetUp();
  EXPECT_EQ(run8(0xA0, 1), 0u);
  EXPECT_EQ(writes(), (Writes{{0x2105, 0x09}, {0x212C, 0x13}, {0x2131, 0x20}, {0x2123, 0}, {0x212F, 0}, {0x210D, 0},
                              {0x210D, 1}, {0x210E, 0}, {0x210E, 1}}));
  want_[0x037C] = 0;
  want_[0x021C] = 6;
  ram_is(want_, "scene $A0, the completion block");
}

TEST_F(Program8, OtherScenesBlankSwitchLayersAndRestoreBrightness) {
  EXPECT_EQ(run8(0x00, 0), 0u);
  EXPECT_EQ(writes(), (Writes{{0x2100, 0x80}, {0x420C, 0}, {0x2123, 0}, {0x2124, 0}, {0x212F, 0}, {0x2105, 0x09},
                              {0x212C, 0x13}, {0x2131, 0x20}, {0x210D, 0}, {0x210D, 1}, {0x210E, 0}, {0x210E, 1},
                              {0x2100, 0x0F}}));
  want_[0x021C] = 6;
  ram_is(want_, "other scenes");
}

}  // namespace
