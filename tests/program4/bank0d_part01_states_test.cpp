// Program 4's game-state dispatcher $0D:89BD and its state routines on the
// machine.
#include "callee_models.h"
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
uint32_t fn_0D_8ED6_M1X1(CpuState* cpu);
uint32_t fn_0D_9A4C_M1X1(CpuState* cpu);
uint32_t fn_0D_BB2D_M1X1(CpuState* cpu);

namespace {

class Prog4States : public Prog4 {
 protected:
  uint16_t rom16(uint32_t a24) const { return (uint16_t)(rom(a24) | rom(a24 + 1) << 8); }
  // $0F:E893: $0EC8 = 1, the words of $0F:E653 up to the first $FFFF
  // copied to the list at its offset, which then names that $FFFF;
  // $0F2B = 0.
  void list_words_e893(Ram& m) const {
    m[0x0EC8] = 1;
    uint16_t off = w16(m, 0x1700);
    for (uint32_t a = 0x0FE653;; a += 2, off = (uint16_t)(off + 2)) {
      put16(m, 0x1702 + off, rom16(a));
      if (rom16(a) == 0xFFFF) break;
    }
    put16(m, 0x1700, off);
    m[0x0F2B] = 0;
  }
  // $0F:F317: $1700-$170C from $0F:F30A-$0F:F316, then with $077A set
  // four bytes of the first record.
  void list_reset_f317(Ram& m) const {
    for (uint32_t k = 0; k < 13; k++) m[0x1700 + k] = rom(0x0FF30A + k);
    if (m[0x077A]) {
      m[0x1706] = 0x24;
      m[0x1707] = 0x10;
      m[0x170A] = 0x2E;
      m[0x170B] = 0x12;
    }
  }
};

// Every arm of the table, entered through the dispatcher with $0770 = 0:
// work RAM as the arm's routine leaves it entered directly with A = X =
// twice the index (a logging stand-in's call for the interpreter's arms).
TEST_F(Prog4States, DispatcherArms) {
  struct Case {
    uint8_t index;
    TrovikEntryFn arm;    // null: the interpreter's
    int tag;              // the stand-in the arm reaches, or -1
    uint8_t state_after;  // $073C
    uint8_t mode_after;   // $0772
  } cases[] = {
      {0x00, fn_0D_89E5_M1X1, -1, 0x01, 0x00},
      {0x01, fn_0D_89EE_M1X1, kTag98C3, 0x02, 0x00},
      {0x02, fn_0D_8A32_M1X1, -1, 0x03, 0x00},
      {0x03, fn_0D_8A56_M1X1, kTagBB2D, 0x04, 0x00},
      {0x04, nullptr, kTag8ABF, 0x04, 0x00},
      {0x05, fn_0D_8ED6_M1X1, -1, 0x06, 0x00},
      {0x06, nullptr, kTag8AE0, 0x06, 0x00},
      {0x07, fn_0D_9A4C_M1X1, -1, 0x08, 0x00},
      {0x08, fn_0D_8ED6_M1X1, -1, 0x09, 0x00},
      {0x09, nullptr, kTag8B6F, 0x09, 0x00},
      {0x0B, fn_0D_8A23_M1X1, kTag98B8, 0x0C, 0x00},
      {0x0C, fn_0D_8A28_M1X1, -1, 0x0D, 0x00},
      {0x0D, fn_0D_8B9D_M1X1, kTagE893, 0x0E, 0x00},
      {0x0E, fn_0D_8BB3_M1X1, kTagF317, 0x0F, 0x00},
      {0x0F, fn_0D_8BCB_M1X1, 0xFA, 0x0F, 0x01},
      // Bit 7 is shifted out: state 5 with the carry set.
      {0x85, fn_0D_8ED6_M1X1, -1, 0x86, 0x00},
      // Beyond the table: the word at $89C5 + $92 ($BB2D) read at run time.
      {0x49, nullptr, kTagBB2D, 0x49, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x073C) = c.index;
    ram(0x0770) = ram(0x0772) = 0;
    ram(0x07B0) = 0;     // states 5 and 8 advance
    ram(0x0E22) = 0;     // state 11 advances
    set16(0x1700, 0x0020);
    const uint8_t x = (uint8_t)(c.index << 1);
    Ram want;
    if (c.arm) {
      want = ram_after(c.arm, x, x);
    } else if (c.index == 0x49) {
      want = built([&] {
        g_cpu.A = g_cpu.X = x;
        enter_watched(fn_0D_BB2D_M1X1);
        note(kTagBB2D, x);
      });
    } else {
      want = ram_now();
      logged(want, {{(uint8_t)c.tag, x}});
    }
    const std::string what = "state " + std::to_string(c.index);
    returned(call(fn_0D_89BD_M1X1), what);
    ram_is(want, what);
    EXPECT_EQ(ram(0x073C), c.state_after) << what;
    EXPECT_EQ(ram(0x0772), c.mode_after) << what;
    if (c.tag >= 0) {
      EXPECT_TRUE(called((uint8_t)c.tag)) << what;
    }
  }
  // State 10 is the interpreter's.
  reset();
  ram(0x073C) = 0x0A;
  Ram want = ram_now();
  want[kCnt8A0D] = 1;
  returned(call(fn_0D_89BD_M1X1), "state 10");
  ram_is(want, "state 10");
}

TEST_F(Prog4States, StateZeroAndTheTwoStepAdvance) {
  reset();
  ram(0x0770) = 0;
  ram(0x0773) = 0x55;
  ram(0x1200) = 0x66;
  g_cpu.X = 0x44;
  Ram want = ram_now();
  want[0x073C]++;
  returned(call(fn_0D_89E5_M1X1), "$0770 = 0");
  ram_is(want, "$0770 = 0");
  EXPECT_EQ(g_cpu.X, 0x44);
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  reset();
  ram(0x0770) = 1;
  ram(0x0773) = 0x55;
  ram(0x1200) = 0x66;
  want = ram_now();
  want[0x073C]++;
  want[0x0773] = 0;
  want[0x1200] = 1;
  returned(call(fn_0D_89E5_M1X1), "$0770 = 1");
  ram_is(want, "$0770 = 1");
  EXPECT_EQ(g_cpu.X, 3);
  EXPECT_EQ((uint8_t)g_cpu.A, 1);
  reset();
  ram(0x073C) = 0xFE;
  want = ram_now();
  want[0x073C] = 0x00;
  returned(call(fn_0D_8ADA_M1X1), "$8ADA");
  ram_is(want, "$8ADA");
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
  ram(0x1F50) = ram(0x1F51) = 0x55;
  Ram want = ram_now();
  want[0x1F50] = 2;
  want[0x1F51] = 0;
  want[0x073C]++;
  returned(call(fn_0D_89EE_M1X1), "state 1");
  ram_is(want, "state 1");
  EXPECT_EQ((uint8_t)g_cpu.A, 0x07);
}

TEST_F(Prog4States, StateTwoText) {
  for (uint8_t patch : {0, 1}) {
    reset();
    ram(0x0753) = patch;
    ram(0x077A) = 0;
    for (uint32_t a = 0x1702; a < 0x1712; a++) ram(a) = 0x77;
    dp(0xF3) = dp(0xDE) = dp(0xDF) = 0x66;
    Ram want = ram_now();
    // Text 0 (selector 0 with $077A = 0) is the stand-in text 1, 2, 3,
    // copied by $0D:8DBF with its scratch cells.
    const uint8_t text[] = {0x01, 0x02, 0x03, 0xFF};
    for (int k = 0; k < 4; k++) want[0x1702 + k] = text[k];
    dpm(want, 0xF3) = 0;
    dpm(want, 0xDE) = 0;
    dpm(want, 0xDF) = rom(0x0D8DAD);
    if (patch) {
      want[0x1706] = 0x15;
      want[0x1708] = 0x1E;
      want[0x170A] = 0x12;
      want[0x170E] = 0x12;
      want[0x170C] = 0x10;
    }
    want[0x073C]++;
    returned(call(fn_0D_8A32_M1X1), "state 2");
    ram_is(want, "state 2, $0753 " + std::to_string(patch));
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
    Ram want = ram_now();
    // $0D:BB2D's own step: a zero byte at $16F6 + the offset's low byte
    // becomes $28, or $24 when $16F2 + it is 2; X the slot dp $9E.
    logged(want, {{kTagBB2D, (uint8_t)g_cpu.X}});
    const uint8_t y = (uint8_t)c.offset;
    if (!want[0x16F6 + y]) want[0x16F6 + y] = want[0x16F2 + y] == 2 ? 0x24 : 0x28;
    const uint8_t record[] = {0x58, 0x73, 0x00, 0x05, c.digit0, 0x20, 0x24, 0x20, c.digit1, 0x20, 0xFF};
    for (int k = 0; k < 11; k++) want[0x1702 + c.offset + k] = record[k];
    put16(want, 0x1700, (uint16_t)(c.offset + 0x0A));
    want[0x073C]++;
    dpm(want, 0x00) = 0x55;  // $0D:983D keeps its selectors there
    returned(call(fn_0D_8A56_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(g_cpu.flag_m, 1) << c.what;
    EXPECT_EQ(g_cpu.flag_x, 1) << c.what;
    EXPECT_EQ(g_cpu.X >> 8, 0) << c.what;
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
    Ram want = ram_now();
    logged(want, {{kTag98B8, (uint8_t)g_cpu.X}});
    returned(call(fn_0D_8A23_M1X1), "state 11");
    const Ram got = ram_now();
    if (!e22) {
      // Past the gate: $073C advanced, then the colour work of $0E:98C3.
      want[0x073C] = 0x0C;
      fixed_colour(want);
      EXPECT_EQ(got[0x0EE3], 0x00);
    }
    ram_is(got, want, "state 11, $0E22 " + std::to_string(e22));
  }
  reset();
  ram(0x073C) = 0x0C;
  Ram want = ram_now();
  want[0x073C] = 0x0D;
  returned(call(fn_0D_8A28_M1X1), "state 12");
  ram_is(want, "state 12");
}

TEST_F(Prog4States, StatesThirteenToFifteen) {
  // With $0770 set, 13 and 14 only move the mode step on.
  for (TrovikEntryFn fn : {fn_0D_8B9D_M1X1, fn_0D_8BB3_M1X1}) {
    reset();
    ram(0x0770) = 1;
    ram(0x073C) = 0x0D;
    ram(0x0773) = 0x44;
    std::memset(g_ram + 0x0300, 0x5A, 0x200);
    Ram want = ram_now();
    want[0x0772]++;
    returned(call(fn), "$0770 set");
    ram_is(want, "$0770 set");
  }
  reset();
  ram(0x0770) = 0;
  set16(0x1700, 0x0010);
  ram(0x0ED6) = 0x12;
  ram(0x0EC2) = 0x34;
  ram(0x0EC8) = ram(0x0F2B) = 0x56;
  Ram want = ram_now();
  logged(want, {{kTagE893, (uint8_t)g_cpu.X}});
  list_words_e893(want);
  want[0x0EC2] = 0;
  want[0x0ED6] = 0x80;
  want[0x0773] = 5;
  want[0x073C]++;
  returned(call(fn_0D_8B9D_M1X1), "state 13");
  ram_is(want, "state 13");
  reset();
  ram(0x0770) = 0;
  std::memset(g_ram + 0x0300, 0x5A, 0x200);
  std::memset(g_ram + 0x1700, 0x5B, 0x10);
  want = ram_now();
  std::memset(want.data() + 0x0300, 0, 0x200);
  logged(want, {{kTagF317, 0}});
  list_reset_f317(want);
  want[0x073C]++;
  returned(call(fn_0D_8BB3_M1X1), "state 14");
  ram_is(want, "state 14");
  reset();
  ram(0x073C) = 0x0F;
  g_cpu.X = 0x35;
  want = ram_now();
  want[0x0772]++;
  // $0D:BB30 with A = $FA (its log: A and X), as its own model has it.
  logged(want, {{0xFA, 0x35}});
  prog4_model::tally_records(want, 0xFA, image_);
  returned(call(fn_0D_8BCB_M1X1), "state 15");
  ram_is(want, "state 15");
  EXPECT_EQ(calls().at(0).first, 0xFA) << "$BB30 called with A = $FA";
}

TEST_F(Prog4States, ClearLoopFromItsOwnEntry) {
  std::memset(g_ram + 0x0300, 0x11, 0x200);
  std::memset(g_ram + 0x1700, 0x5B, 0x10);
  g_cpu.A = 0xAA;
  g_cpu.X = 3;
  Ram want = ram_now();
  for (uint32_t page : {0x0300u, 0x0400u})
    for (uint32_t k = 1; k <= 3; k++) want[page + k] = 0xAA;
  logged(want, {{kTagF317, 0}});
  list_reset_f317(want);
  want[0x073C]++;
  returned(call(fn_0D_8BBA_M1X1), "$8BBA");
  ram_is(want, "$8BBA");
}

// A stop in state 14's clear loop, resumed at its own entry, ends as the
// whole state.
TEST_F(Prog4States, ResumingTheClearLoop) {
  ram(0x0770) = 0;
  resumes_as_whole(fn_0D_8BB3_M1X1, 0x0D8BBA, fn_0D_8BBA_M1X1, "state 14");
}

}  // namespace
