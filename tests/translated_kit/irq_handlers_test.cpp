// The cartridge's interrupt routine, the menu program's interrupt work, the
// trampolines and the raster-split handlers of programs 6 and 8.
#include "kit_fixture.h"
#include "runtime/core/program_module.h"
#include "runtime/core/routine_proof.h"
#include "tests/common/io_registers_elsewhere.h"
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

// Every register write of a run, in order (the PPU's own log leaves the
// CPU's registers out), the registers holding other values before.
Writes s_cpu_writes;
void log_cpu_write(uint8_t, uint16_t addr, uint8_t value) { s_cpu_writes.emplace_back(addr, value); }
void log_cpu_writes() {
  guest_io_registers_elsewhere();
  s_cpu_writes.clear();
  cpu_set_io_write_hook(log_cpu_write);
}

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
  log_cpu_writes();
  const Ram want = work_ram_now();
  int mark = ppu_mark();
  uint64_t cyc = g_cpu.cycles;
  EXPECT_EQ(I_IRQ(&g_cpu), 0u);
  cpu_set_io_write_hook(nullptr);
  ram_is(want, "the scroll bytes only read");
  EXPECT_EQ(ppu_writes_since(mark), (Writes{{0x210D, 0x34}, {0x210D, 0x01}}));
  EXPECT_EQ(s_cpu_writes, (Writes{{0x210D, 0x34}, {0x210D, 0x01}})) << "no other register";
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
  g_ram[0x0215] = 0x00;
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
  Ram want = work_ram_now();
  EXPECT_EQ(bank_00_83A7_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_cpu.PB, 0x00);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  if (!bank_0D_8006_M1X1) want[0x22]++;
  ram_is(want, "program 4");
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
      g_ram[0x1003 + i] = (uint8_t)((0xB0 + i) ^ flip_);
    }
    for (int i = 0; i < 8; i++) g_ram[0x0357 + i] = (uint8_t)((0xC0 + i) ^ flip_);
    g_ram[0x020E] = 0x09;
    g_ram[0x020F] = 0x13;
    g_ram[0x0210] = 0x42;
    g_ram[0x0211] = 0x01;
    g_ram[0x0208] = (uint8_t)(0x37 ^ flip_);
    g_ram[0x0209] = (uint8_t)(0x02 ^ flip_);
    g_ram[0x0016] = 0x0F;
    g_ram[0x021C] = 5;
    jsl_frame(0x20);
    g_cpu.DB = 0x00;
    mark_ = ppu_mark();
    cyc_ = g_cpu.cycles;
    want_ = work_ram_now();
    return bank_20_8006_M1X1(&g_cpu);
  }
  // Flips every bit of the cells the handler masks ($1003+, $0357+, $0208,
  // $0209): the bits the masks drop, and those they keep, seen both ways.
  uint8_t flip_ = 0;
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
  for (uint8_t flip : {0x00, 0xFF})
    for (uint8_t counter = 0; counter < 3; counter++) {
      SetUp();
      flip_ = flip;
      EXPECT_EQ(run8(0x60, counter), 0u);
      EXPECT_EQ(writes(), (Writes{{0x210E, 0},
                                  {0x210E, 0},
                                  {0x210D, (uint8_t)(0xA0 + counter)},
                                  {0x210D, (uint8_t)(((0xB0 + counter) ^ flip) & 1)}}))
          << (int)counter << " " << (int)flip;
      EXPECT_EQ(g_snes->vTimer, 0x10 * (counter + 1)) << "next line from $21:CEE4 + X";
      want_[0x037C] = (uint8_t)(counter + 1);
      ram_is(want_, "the counter stepped, nothing else");
    }
  flip_ = 0;
  SetUp();
  EXPECT_EQ(run8(0x60, 3), 0u);
  EXPECT_EQ(writes(), (Writes{{0x2105, 0x09}, {0x212C, 0x13}, {0x210D, 0}, {0x210D, 1}, {0x210E, 0}, {0x210E, 1}}));
  want_[0x037C] = 0;
  want_[0x021C] = 6;
  ram_is(want_, "counter 3: the pattern ends");
  EXPECT_EQ(cycles(), 3u + 7 + 18 + 5 + 5 + 4 + 3 + 8 + 1 + 6 + 41 + 6);
}

TEST_F(Program8, Scene95HalvesTheIndexForTheNextLineAndEndsThePattern) {
  for (uint8_t flip : {0x00, 0xFF}) {
    SetUp();
    flip_ = flip;
    EXPECT_EQ(run8(0x95, 6), 0u);
    EXPECT_EQ(writes(), (Writes{{0x2111, (uint8_t)(0xC6 ^ flip)}, {0x2111, (uint8_t)((0xC7 ^ flip) & 1)}}));
    want_[0x037C] = 8;
    ram_is(want_, "counter 6");
    EXPECT_EQ(g_snes->vTimer, 0x80) << "line from $21:CEEB";
    EXPECT_EQ(g_cpu.X, 3);
  }
  flip_ = 0;
  SetUp();
  EXPECT_EQ(run8(0x95, 8), 0u);
  EXPECT_EQ(writes(), (Writes{{0x210D, 0}, {0x210D, 1}, {0x210E, 0}, {0x210E, 1}, {0x2105, 0x09}, {0x212C, 0x13},
                              {0x2131, 0x20}, {0x2124, 0}, {0x212F, 0}}));
  want_[0x037C] = 0;
  want_[0x021C] = 6;
  ram_is(want_, "counter 8: the pattern ends");
}

TEST_F(Program8, Scene40FirstSplitSetsLayersWhenTheStageAsks) {
  // The layers: $0208 AND $0F and $0209 OR $10, with their bits both ways.
  for (uint8_t flip : {0x00, 0xFF}) {
    SetUp();
    flip_ = flip;
    g_ram[0x0727] = 7;
    g_ram[0x3977] = 0;  // the stage asks for the layer change
    EXPECT_EQ(run8(0x40, 0), 0u);
    EXPECT_EQ(writes(), (Writes{{0x210E, 0xEF}, {0x210E, 0}, {0x210D, 0x42}, {0x210D, 0x01},
                                {0x212C, (uint8_t)(flip ? 0x08 : 0x07)}, {0x212D, (uint8_t)(flip ? 0xFD : 0x12)}}));
    EXPECT_EQ(g_snes->vTimer, 0xC0);
    want_[0x037C] = 1;
    ram_is(want_, "scene $40, first split");
  }
  flip_ = 0;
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

// ---- every register write of the split handlers ----

// Every register write the split handlers make, in the order of their
// steps: the timer's next line ($4209, then $420A, $4207 and $4208
// cleared) and NMITIMEN among them.
class HandlerWrites : public Program8 {
 protected:
  void TearDown() override {
    cpu_set_io_write_hook(nullptr);
    Program8::TearDown();
  }
};

TEST_F(HandlerWrites, Program6) {
  const Writes bg2 = {{0x210F, 0x02}, {0x210F, 0x03}, {0x2110, 0}, {0x2110, 0}};
  Writes last = bg2;
  last.emplace_back(0x4200, 0x81);
  const struct {
    uint8_t cell;
    Writes want;
  } cases[] = {{0xBE, {{0x210D, 0xF3}, {0x210D, 0x4F}, {0x210E, 0}, {0x210E, 0}}}, {0x12, bg2}, {0xFF, last}};
  for (const auto& c : cases) {
    SetUp();
    g_snes->irqCondition = 1;
    g_ram[0x024B] = c.cell;
    g_ram[0x00F3] = 0xF3;
    g_ram[0x024F] = 0x4F;
    g_ram[0x0202] = 0x02;
    g_ram[0x0203] = 0x03;
    log_cpu_writes();
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(s_cpu_writes, c.want) << "program 6, $024B = " << std::hex << (int)c.cell;
  }
}

TEST_F(HandlerWrites, Program8) {
  auto timer = [](uint8_t line) { return Writes{{0x4209, line}, {0x420A, 0}, {0x4207, 0}, {0x4208, 0}}; };
  auto join = [](std::initializer_list<Writes> parts) {
    Writes w;
    for (const Writes& p : parts) w.insert(w.end(), p.begin(), p.end());
    return w;
  };
  // The cells run8 sets: $1000+ $A0.., $1003+ $B0.., $0357+ $C0.., $020E
  // $09, $020F $13, $0210-$0211 $0142, $0208 $37, $0209 $02, $0016 $0F;
  // the next lines $21:CEE4+ $10, $20, ...
  const Writes layers = {{0x2105, 0x09}, {0x212C, 0x13}};
  const Writes bg1_01 = {{0x210D, 0}, {0x210D, 1}, {0x210E, 0}, {0x210E, 1}};
  const Writes first40 = {{0x210E, 0xEF}, {0x210E, 0}, {0x210D, 0x42}, {0x210D, 0x01}};
  const Writes completion = join({layers, {{0x2131, 0x20}, {0x2123, 0}, {0x212F, 0}}, bg1_01});
  const Writes end95 = join({bg1_01, layers, {{0x2131, 0x20}, {0x2124, 0}, {0x212F, 0}}});
  const struct {
    const char* name;
    uint8_t scene, counter, stage;  // stage: $0727 = 7 with $7E:3977 = 0
    Writes want;
  } cases[] = {
      {"$40 first split, layers", 0x40, 0, 1, join({first40, timer(0xC0), {{0x212C, 0x07}, {0x212D, 0x12}}})},
      {"$40 first split", 0x40, 0, 0, join({first40, timer(0xC0)})},
      {"$40 second split", 0x40, 1, 0, join({layers, bg1_01})},
      {"$60 line table", 0x60, 1, 0, join({{{0x210E, 0}, {0x210E, 0}, {0x210D, 0xA1}, {0x210D, 0x01}}, timer(0x20)})},
      {"$60 end", 0x60, 3, 0, join({layers, bg1_01})},
      {"$A0 first split", 0xA0, 0, 0, join({first40, timer(0xC0)})},
      {"$A0 completion", 0xA0, 1, 0, completion},
      {"$55 halved scroll", 0x55, 0, 0, join({{{0x210D, 0xA1}, {0x210D, 0x00}}, timer(0xC0)})},
      {"$55 completion", 0x55, 1, 0, completion},
      {"$75 halved scroll", 0x75, 0, 0, join({{{0x210D, 0xA1}, {0x210D, 0x00}, {0x210E, 0xEF}, {0x210E, 0}}, timer(0xC0)})},
      {"$75 end", 0x75, 1, 0, end95},
      {"$95 BG3 line", 0x95, 6, 0, join({{{0x2111, 0xC6}, {0x2111, 0x01}}, timer(0x80)})},
      {"$95 end", 0x95, 8, 0, end95},
      {"other scenes", 0x00, 0, 0,
       join({{{0x2100, 0x80}, {0x420C, 0}, {0x2123, 0}, {0x2124, 0}, {0x212F, 0}}, layers, {{0x2131, 0x20}}, bg1_01,
             {{0x2100, 0x0F}}})},
      {"$20", 0x20, 0, 0, {}},
      {"$80", 0x80, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SetUp();
    g_ram[0x0727] = c.stage ? 7 : 0;
    g_ram[0x3977] = 0;
    log_cpu_writes();
    EXPECT_EQ(run8(c.scene, c.counter), 0u) << c.name;
    EXPECT_EQ(s_cpu_writes, c.want) << c.name;
  }
}

// ---- the four trampolines ----

// Cells that make each game's handler leave writes of its own: programs 2
// and 4 split BG2 from $0EFD-$0EFE, program 6 splits BG1 from dp $F3 and
// $024F, program 8 makes the first split of scene $60 from $1000 and $1003.
// All of them are set in every case, so a trampoline that reached another
// game's handler leaves that game's writes instead.
class Trampolines : public Irq {
 protected:
  void SetUp() override {
    Irq::SetUp();
    g_snes->irqCondition = 1;
    g_snes->vIrqEnabled = 1;
    g_ram[0x0EDE] = 1;
    g_ram[0x0ED1] = 1;
    g_ram[0x0EFD] = 0xFD;
    g_ram[0x0EFE] = 0xFE;
    g_ram[0x024B] = 0xBE;
    g_ram[0x00F3] = 0xF3;
    g_ram[0x024F] = 0x4F;
    g_ram[0x0101] = 0x60;
    g_ram[0x037C] = 0;
    g_ram[0x1000] = 0xA0;
    g_ram[0x1003] = 0xB1;
  }
  struct Game {
    const char* name;
    TrovikEntryFn trampoline;
    uint32_t handler24;
    Writes writes;     // what its handler writes from the cells above
    uint64_t handler;  // the handler's cycles with them (0: not checked here)
    uint32_t cell;     // the work-RAM byte the image's stand-in at handler24 increments
  };
  static const std::vector<Game>& games() {
    static const std::vector<Game> g = {
        {"program 2", bank_00_83A2_M1X1, 0x038006, {{0x210F, 0xFD}, {0x210F, 0xFE}}, 0, 0x21},
        {"program 4", bank_00_83A7_M1X1, 0x0D8006, {{0x210F, 0xFD}, {0x210F, 0xFE}}, 0, 0x22},
        // Bank $11 of the test image reads the bytes of bank $0D.
        {"program 6", bank_00_83AC_M1X1, 0x118006, {{0x210D, 0xF3}, {0x210D, 0x4F}, {0x210E, 0}, {0x210E, 0}},
         3 + 16 + 6 + 4 + 1 + 6 + 23 + 8 + 1 + 10, 0x22},
        {"program 8", bank_00_83B1_M1X1, 0x208006, {{0x210E, 0}, {0x210E, 0}, {0x210D, 0xA0}, {0x210D, 0x01}},
         3 + 7 + 18 + 5 + 5 + 4 + 3 + 8 + 6 + 58 + 6, 0x23},
    };
    return g;
  }
  // The handler's own writes to work RAM (want is work RAM at the call) and
  // the timer, as its description gives them for the cells above: program 8
  // steps its counter $037C, $024B stays, no stand-in cell is touched.
  static void handler_left(const Game& g, uint16_t timer_before, Ram want) {
    const bool p8 = g.handler24 == 0x208006;
    if (p8) want[0x037C] = 1;
    ram_is(want, g.name);
    EXPECT_EQ(g_snes->vTimer, p8 ? 0x10 : timer_before) << g.name << ": the next line from $21:CEE4";
    EXPECT_EQ(g_snes->vIrqEnabled, 1) << g.name;
  }
  // The image check left the handler's slot off: every path reaches it on
  // the interpreter.
  static void handler_off(uint32_t a24) {
    for (uint32_t r = 0; r < g_dispatch_table_count; r++)
      if (g_dispatch_table[r].addr == a24)
        for (uint32_t v = 0; v < 4; v++) routine_proof_set_slot_off(r * 4 + v, true);
  }
};

// Each program-select value of a game, odd ones included (they take the
// entry below them), reaches that game's handler through its trampoline:
// its writes, and for programs 6 and 8 the cycles of the whole interrupt.
TEST_F(Trampolines, ProgramSelectReachesEachGamesHandler) {
  for (uint8_t select = 2; select <= 9; select++) {
    const Game& g = games()[select / 2 - 1];
    SetUp();
    g_cpu.A = 0x1234;
    g_cpu.X = 0x56;
    g_cpu.Y = 0x78;
    g_cpu.D = 0x0300;
    g_cpu.DB = 0x7E;
    interrupt_frame();
    const uint8_t p = cpu_mirrors_to_p(&g_cpu);
    select_program(select);
    const uint16_t timer = g_snes->vTimer;
    const Ram want = work_ram_now();
    const int mark = ppu_mark();
    const uint64_t cyc = g_cpu.cycles;
    EXPECT_EQ(I_IRQ(&g_cpu), 0u) << (int)select;
    EXPECT_EQ(ppu_writes_since(mark), g.writes) << g.name << ", select " << (int)select;
    if (g.handler) {
      EXPECT_EQ(g_cpu.cycles - cyc, 52 + 8 + g.handler + 6 + 34) << g.name << ", select " << (int)select;
    }
    handler_left(g, timer, want);
    EXPECT_EQ(g_cpu.PB, 0x00);
    EXPECT_EQ(g_cpu.S, 0x01F0);
    EXPECT_EQ(g_cpu.A, 0x1234);
    EXPECT_EQ(g_cpu.X, 0x56);
    EXPECT_EQ(g_cpu.Y, 0x78);
    EXPECT_EQ(g_cpu.D, 0x0300);
    EXPECT_EQ(g_cpu.DB, 0x7E);
    EXPECT_EQ(g_cpu.P, p);
    EXPECT_EQ(g_trovik_stack_top, 0);
  }
}

// Each trampoline entered on its own, as the interrupt routine's indexed
// call enters it: the long call into its game's handler, PB back at $00 for
// its RTS, 8 + 6 cycles of its own.
TEST_F(Trampolines, EachTrampolineCallsItsGamesHandlerAndReturns) {
  for (const Game& g : games()) {
    SetUp();
    jsr_frame(0x8382);
    const uint16_t timer = g_snes->vTimer;
    const Ram want = work_ram_now();
    const int mark = ppu_mark();
    const uint64_t cyc = g_cpu.cycles;
    EXPECT_EQ(g.trampoline(&g_cpu), 0u) << g.name;
    EXPECT_EQ(ppu_writes_since(mark), g.writes) << g.name;
    if (g.handler) {
      EXPECT_EQ(g_cpu.cycles - cyc, 8 + g.handler + 6) << g.name;
    }
    handler_left(g, timer, want);
    EXPECT_EQ(g_cpu.PB, 0x00) << g.name;
    EXPECT_EQ(g_cpu.DB, 0x00) << g.name << ": the handler restores it";
    EXPECT_EQ(g_cpu.S, 0x01F0) << g.name;
    EXPECT_EQ(g_cpu.flag_m && g_cpu.flag_x, true) << g.name;
    EXPECT_EQ(g_trovik_stack_top, 0) << g.name;
  }
}

// A handler the image check turned off (the image holds other bytes there)
// runs on the interpreter from the image, entered by the trampoline's long
// call at exactly that address in that bank; the other games' handlers stay
// native and are not reached.
TEST_F(Trampolines, AHandlerTurnedOffRunsTheImagesCodeAtItsAddress) {
  for (const Game& g : games()) {
    SetUp();
    handler_off(g.handler24);
    jsr_frame(0x8382);
    Ram want = work_ram_now();
    const int mark = ppu_mark();
    EXPECT_EQ(g.trampoline(&g_cpu), 0u) << g.name;
    want[g.cell]++;
    ram_is(want, std::string(g.name) + ": the image's code at its handler's address ran, no other");
    EXPECT_TRUE(ppu_writes_since(mark).empty()) << g.name << ": no translated handler ran";
    EXPECT_EQ(g_cpu.PB, 0x00) << g.name;
    EXPECT_EQ(g_cpu.S, 0x01F0) << g.name;
    EXPECT_EQ(g_trovik_stack_top, 0) << g.name;
    routine_proof_clear();
  }
}

// A handler that yields (entered in a scheduler run, it yields at its own
// address) unwinds through the trampoline, one less per frame, without the
// trampoline's RTS.
TEST_F(Trampolines, AYieldInTheHandlerUnwindsWithoutTheReturn) {
  for (const Game& g : games()) {
    SetUp();
    jsr_frame(0x8382);
    g_br.lle_sched_depth = 1;
    EXPECT_EQ(g.trampoline(&g_cpu), kTrovikYield - 1) << g.name;
    EXPECT_EQ(g_br.unwind_pc24, g.handler24) << g.name;
    EXPECT_EQ(g_cpu.S, 0x01F0 - 2 - 3) << g.name << ": the JSL's return address stays pushed";
    EXPECT_EQ(g_trovik_stack_top, 0) << g.name;
  }
}

// The four variant entries of the interrupt routine share one body and
// differ in the name they push; each restores every register whatever the
// widths it was entered with. Program-select 12 runs the image's table word
// ($00:9800) on the interpreter, which sees the entry's name below it.
TEST_F(Irq, EachVariantEntryRunsTheSharedBodyUnderItsOwnName) {
  static const char* seen;
  struct Case {
    TrovikEntryFn fn;
    uint8_t m, x;
    const char* name;
  } cases[] = {{I_IRQ_M0X0, 0, 0, "I_IRQ_M0X0"},
               {I_IRQ_M0X1, 0, 1, "I_IRQ_M0X1"},
               {I_IRQ_M1X0, 1, 0, "I_IRQ_M1X0"},
               {I_IRQ_M1X1, 1, 1, "I_IRQ_M1X1"}};
  interp_bridge_add_pre_opcode_hook(0x009800, [](CpuState*, uint32_t) {
    seen = g_trovik_stack_top > 0 ? g_trovik_stack[0] : "(none)";
  });
  for (const Case& c : cases) {
    SetUp();
    seen = nullptr;
    g_cpu.flag_m = c.m;
    g_cpu.flag_x = c.x;
    g_cpu.flag_d = 1;
    g_cpu.A = 0xABCD;
    g_cpu.X = c.x ? 0x00EF : 0x4321;
    g_cpu.Y = c.x ? 0x0012 : 0x8765;
    g_cpu.D = 0x1200;
    g_cpu.DB = 0x7F;
    interrupt_frame();
    const uint8_t p = cpu_mirrors_to_p(&g_cpu);
    select_program(12);
    Ram want = work_ram_now();
    want[0x20]++;  // the image's code at the table word
    const uint64_t cyc = g_cpu.cycles;
    EXPECT_EQ(c.fn(&g_cpu), 0u) << c.name;
    ASSERT_NE(seen, nullptr) << c.name << ": the table word's target ran";
    EXPECT_STREQ(seen, c.name);
    ram_is(want, c.name);
    EXPECT_GT(g_cpu.cycles - cyc, 52u + 34) << c.name;
    EXPECT_EQ(g_cpu.A, 0xABCD) << c.name;
    EXPECT_EQ(g_cpu.X, c.x ? 0x00EF : 0x4321) << c.name;
    EXPECT_EQ(g_cpu.Y, c.x ? 0x0012 : 0x8765) << c.name;
    EXPECT_EQ(g_cpu.D, 0x1200) << c.name;
    EXPECT_EQ(g_cpu.DB, 0x7F) << c.name;
    EXPECT_EQ(g_cpu.P, p) << c.name;
    EXPECT_EQ(g_cpu.flag_m, c.m) << c.name;
    EXPECT_EQ(g_cpu.flag_x, c.x) << c.name;
    EXPECT_EQ(g_cpu.S, 0x01F0) << c.name;
    EXPECT_EQ(g_trovik_stack_top, 0) << c.name;
  }
  interp_bridge_set_pre_opcode_hook(0, nullptr);
}

}  // namespace
