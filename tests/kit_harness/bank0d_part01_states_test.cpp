// Program 4's game-state dispatcher $0D:89BD and its state routines on the
// machine.
#include "prog4_states_fixture.h"

uint32_t fn_0D_89BD_M1X1(CpuState* cpu);
uint32_t fn_0D_89E5_M1X1(CpuState* cpu);
uint32_t fn_0D_89EE_M1X1(CpuState* cpu);
uint32_t fn_0D_8A32_M1X1(CpuState* cpu);
uint32_t fn_0D_8A56_M1X1(CpuState* cpu);
uint32_t fn_0D_8A23_M1X1(CpuState* cpu);
uint32_t fn_0D_8A28_M1X1(CpuState* cpu);
uint32_t fn_0D_8ADA_M1X1(CpuState* cpu);
uint32_t fn_0D_8B9D_M1X1(CpuState* cpu);
uint32_t fn_0D_8BB3_M1X1(CpuState* cpu);
uint32_t fn_0D_8BBA_M1X1(CpuState* cpu);
uint32_t fn_0D_8BCB_M1X1(CpuState* cpu);

namespace {

using Prog4States = Prog4;

// Every arm of the table, entered through the dispatcher with $0770 = 0.
TEST_F(Prog4States, DispatcherArms) {
  struct Case {
    uint8_t index;
    uint8_t state_after;  // $073C
    uint8_t mode_after;   // $0772
    int tag;              // the stand-in the arm reaches, or -1
  } cases[] = {
      {0x00, 0x01, 0x00, -1},
      {0x01, 0x02, 0x00, kTag98C3},
      {0x02, 0x03, 0x00, -1},
      {0x03, 0x04, 0x00, kTagBB2D},
      {0x04, 0x04, 0x00, kTag8ABF},
      {0x05, 0x06, 0x00, -1},
      {0x06, 0x06, 0x00, kTag8AE0},
      {0x07, 0x08, 0x00, -1},
      {0x08, 0x09, 0x00, -1},
      {0x09, 0x09, 0x00, kTag8B6F},
      {0x0B, 0x0C, 0x00, kTag98B8},
      {0x0C, 0x0D, 0x00, -1},
      {0x0D, 0x0E, 0x00, kTagE893},
      {0x0E, 0x0F, 0x00, kTagF317},
      {0x0F, 0x0F, 0x01, 0xFA},
      // Bit 7 is shifted out: state 5 with the carry set.
      {0x85, 0x86, 0x00, -1},
      // Beyond the table: the word at $89C5 + $92 ($BB2D) read at run time.
      {0x49, 0x49, 0x00, kTagBB2D},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x073C) = c.index;
    ram(0x1700) = 0x20;
    returned(call(fn_0D_89BD_M1X1), "state " + std::to_string(c.index));
    EXPECT_EQ(ram(0x073C), c.state_after) << (int)c.index;
    EXPECT_EQ(ram(0x0772), c.mode_after) << (int)c.index;
    if (c.tag >= 0) {
      EXPECT_TRUE(called((uint8_t)c.tag)) << (int)c.index;
    }
  }
  // State 10 is the interpreter's.
  reset();
  ram(0x073C) = 0x0A;
  returned(call(fn_0D_89BD_M1X1), "state 10");
  EXPECT_EQ(ram(kCnt8A0D), 1);
}

TEST_F(Prog4States, StateZeroAndTheTwoStepAdvance) {
  reset();
  ram(0x0773) = 0x55;
  ram(0x1200) = 0x66;
  g_cpu.X = 0x44;
  returned(call(fn_0D_89E5_M1X1), "$0770 = 0");
  EXPECT_EQ(ram(0x073C), 1);
  EXPECT_EQ(ram(0x0773), 0x55);
  EXPECT_EQ(ram(0x1200), 0x66);
  EXPECT_EQ(g_cpu.X, 0x44);
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  reset();
  ram(0x0770) = 1;
  ram(0x0773) = 0x55;
  returned(call(fn_0D_89E5_M1X1), "$0770 = 1");
  EXPECT_EQ(ram(0x073C), 1);
  EXPECT_EQ(ram(0x0773), 0);
  EXPECT_EQ(ram(0x1200), 1);
  EXPECT_EQ(g_cpu.X, 3);
  EXPECT_EQ((uint8_t)g_cpu.A, 1);
  reset();
  ram(0x073C) = 0xFE;
  returned(call(fn_0D_8ADA_M1X1), "$8ADA");
  EXPECT_EQ(ram(0x073C), 0x00);
}

// State 1: the colour work sees $0744 = 2 and $0756 = 0; both come back.
TEST_F(Prog4States, StateOneKeepsItsCells) {
  boot([](Bank0dImage& img) {
    stubs(img);
    // $0E:98C3 records $0744 and $0756 and changes both: LDA $0744,
    // STA $1F50, LDA $0756, STA $1F51, STZ $0744, DEC $0756, RTL. (Its own
    // colour work changes neither, so only a stand-in shows them put back.)
    img.standin(0x0E98C3, {0xAD, 0x44, 0x07, 0x8D, 0x50, 0x1F, 0xAD, 0x56, 0x07, 0x8D, 0x51, 0x1F, 0x9C, 0x44,
                           0x07, 0xCE, 0x56, 0x07, 0x6B});
  });
  ram(0x0744) = 0x07;
  ram(0x0756) = 0x01;
  returned(call(fn_0D_89EE_M1X1), "state 1");
  EXPECT_EQ(ram(0x1F50), 2);
  EXPECT_EQ(ram(0x1F51), 0);
  EXPECT_EQ(ram(0x0744), 0x07);
  EXPECT_EQ(ram(0x0756), 0x01);
  EXPECT_EQ(ram(0x073C), 1);
  EXPECT_EQ((uint8_t)g_cpu.A, 0x07);
}

TEST_F(Prog4States, StateTwoText) {
  for (uint8_t patch : {0, 1}) {
    reset();
    ram(0x0753) = patch;
    ram(0x077A) = 0;
    returned(call(fn_0D_8A32_M1X1), "state 2");
    // Text 0 (selector 0 with $077A = 0) is the stand-in text 1, 2, 3.
    std::vector<uint8_t> list(g_ram + 0x1702, g_ram + 0x1710);
    std::vector<uint8_t> want = {0x01, 0x02, 0x03, 0xFF};
    EXPECT_TRUE(std::equal(want.begin(), want.end(), list.begin())) << (int)patch;
    if (patch) {
      EXPECT_EQ(ram(0x1706), 0x15);
      EXPECT_EQ(ram(0x1708), 0x1E);
      EXPECT_EQ(ram(0x170A), 0x12);
      EXPECT_EQ(ram(0x170E), 0x12);
      EXPECT_EQ(ram(0x170C), 0x10);
    } else {
      for (uint32_t a : {0x1706, 0x1708, 0x170A, 0x170C, 0x170E}) EXPECT_EQ(ram(a), 0) << std::hex << a;
    }
    EXPECT_EQ(ram(0x073C), 1);
  }
}

TEST_F(Prog4States, StateThreeRecord) {
  struct Case {
    const char* what;
    uint16_t offset;
    uint8_t mode, kept, fb05;
    uint8_t digit0, digit1;
  } cases[] = {
      {"mode 1: the counts", 0x0000, 1, 0, 0x00, 0x01, 0x04},
      {"past $FF: no wrap", 0x00F6, 1, 0, 0x00, 0x01, 0x04},
      {"saved digits", 0x0000, 0, 0, 0x00, 0x0A, 0x0C},
      {"saved digits ($FB05 = $7F)", 0x0000, 0, 0, 0x7F, 0x0A, 0x0C},
      {"$FB05 bit 7", 0x0000, 0, 0, 0x80, 0x01, 0x04},
      {"battery byte set", 0x0000, 0, 1, 0x00, 0x01, 0x04},
  };
  // The selector byte $BAFD names no counter ($BB2D appends no record), so
  // $1700 after the call of step 1 is what the case sets.
  boot([](Bank0dImage& img) {
    stubs(img);
    img.put(0x0DBAFD, {0x55});
  });
  for (const Case& c : cases) {
    reset();
    set16(0x1700, c.offset);
    ram(0x075F) = 0;
    ram(0x075C) = 3;
    ram(0x0770) = c.mode;
    g_snes->cart->ram[0x1FF2] = c.kept;
    g_ram[0x1FB05] = c.fb05;
    g_ram[0x1FB00] = 0x09;
    g_ram[0x1FB01] = 0x0B;
    returned(call(fn_0D_8A56_M1X1), c.what);
    const uint32_t at = 0x1702 + c.offset;
    std::vector<uint8_t> want = {0x58, 0x73, 0x00, 0x05, c.digit0, 0x20, 0x24, 0x20, c.digit1, 0x20, 0xFF};
    EXPECT_TRUE(std::equal(want.begin(), want.end(), g_ram + at)) << c.what;
    EXPECT_EQ(ram16(0x1700), c.offset + 0x0A) << c.what;
    EXPECT_EQ(ram(0x073C), 1) << c.what;
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.what;
    EXPECT_EQ(g_cpu.X >> 8, 0) << c.what;
    EXPECT_TRUE(called(kTagBB2D)) << c.what;
  }
}

// States 11 and 12 entered on their own: 11 runs bank $0E's colour gate,
// which advances $073C only when $0E22 is zero and then does the colour
// work; 12 advances $073C and nothing else.
TEST_F(Prog4States, StatesElevenAndTwelve) {
  for (uint8_t e22 : {0, 1}) {
    reset();
    ram(0x073C) = 0x0B;
    ram(0x0E22) = e22;
    ram(0x0EE3) = 0xFF;
    returned(call(fn_0D_8A23_M1X1), "state 11");
    EXPECT_EQ(ram(0x073C), e22 ? 0x0B : 0x0C) << (int)e22;
    EXPECT_EQ(ram(0x0EE3), e22 ? 0xFF : 0x00) << (int)e22 << ": the colour bytes only past the gate";
    EXPECT_EQ(tags(), std::vector<uint8_t>{kTag98B8}) << (int)e22;
  }
  reset();
  ram(0x073C) = 0x0C;
  const std::vector<uint8_t> before(g_ram, g_ram + 0x2000);
  returned(call(fn_0D_8A28_M1X1), "state 12");
  EXPECT_EQ(ram(0x073C), 0x0D);
  for (uint32_t a = 0; a < 0x2000; a++)
    if (a != 0x073C && (a < 0x0100 || a >= 0x0200)) {
      ASSERT_EQ(g_ram[a], before[a]) << std::hex << a;
    }
}

TEST_F(Prog4States, StatesThirteenToFifteen) {
  // With $0770 set, 13 and 14 only move the mode step on.
  for (TrovikEntryFn fn : {fn_0D_8B9D_M1X1, fn_0D_8BB3_M1X1}) {
    reset();
    ram(0x0770) = 1;
    ram(0x073C) = 0x0D;
    ram(0x0773) = 0x44;
    std::memset(g_ram + 0x0300, 0x5A, 0x200);
    returned(call(fn), "$0770 set");
    EXPECT_EQ(ram(0x0772), 1);
    EXPECT_EQ(ram(0x073C), 0x0D);
    EXPECT_EQ(ram(0x0773), 0x44);
    EXPECT_EQ(ram(0x0300), 0x5A);
    EXPECT_EQ(ram(0x04FF), 0x5A);
    EXPECT_TRUE(calls().empty());
  }
  reset();
  ram(0x0ED6) = 0x12;
  ram(0x0EC2) = 0x34;
  returned(call(fn_0D_8B9D_M1X1), "state 13");
  EXPECT_EQ(tags(), std::vector<uint8_t>{kTagE893});
  EXPECT_EQ(ram(0x0EC2), 0);
  EXPECT_EQ(ram(0x0ED6), 0x80);
  EXPECT_EQ(ram(0x0773), 5);
  EXPECT_EQ(ram(0x073C), 1);
  reset();
  std::memset(g_ram + 0x0300, 0x5A, 0x200);
  returned(call(fn_0D_8BB3_M1X1), "state 14");
  for (uint32_t a = 0x0300; a < 0x0500; a++) ASSERT_EQ(ram(a), 0) << std::hex << a;
  EXPECT_EQ(calls(), (std::vector<std::pair<uint8_t, uint8_t>>{{kTagF317, 0}}));
  EXPECT_EQ(ram(0x073C), 1);
  reset();
  ram(0x073C) = 0x0F;
  returned(call(fn_0D_8BCB_M1X1), "state 15");
  EXPECT_EQ(calls().at(0).first, 0xFA) << "$BB30 called with A = $FA";
  EXPECT_EQ(ram(0x073C), 0x0F);
  EXPECT_EQ(ram(0x0772), 1);
}

TEST_F(Prog4States, ClearLoopFromItsOwnEntry) {
  std::memset(g_ram + 0x0300, 0x11, 0x200);
  g_cpu.A = 0xAA;
  g_cpu.X = 3;
  returned(call(fn_0D_8BBA_M1X1), "$8BBA");
  for (uint32_t page : {0x0300u, 0x0400u}) {
    EXPECT_EQ(ram(page), 0x11);
    for (uint32_t k = 1; k <= 3; k++) EXPECT_EQ(ram(page + k), 0xAA) << std::hex << page + k;
    EXPECT_EQ(ram(page + 4), 0x11);
  }
  EXPECT_EQ(ram(0x073C), 1);
}

// A stop in state 14's clear loop, resumed at its own entry, ends as the
// whole state.
TEST_F(Prog4States, ResumingTheClearLoop) {
  resumes_as_whole(fn_0D_8BB3_M1X1, 0x0D8BBA, fn_0D_8BBA_M1X1, "state 14");
}

}  // namespace
