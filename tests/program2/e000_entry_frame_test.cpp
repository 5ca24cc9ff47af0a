// Program 2, bank $03, $E000-$EFFF: the entry frame its routines share (the
// void aliases, the yield at entry, the flag copies).
#include "program2_fixture.h"

uint32_t fn_03_E933(CpuState* cpu);
uint32_t fn_03_E933_M1X1(CpuState* cpu);
uint32_t fn_03_E92C_M1X1(CpuState* cpu);
uint32_t fn_03_EF1E(CpuState* cpu);

namespace {

constexpr uint16_t kCntE933 = 0x1F90;

class EntryFrame : public Prog2 {
 protected:
  void SetUp() override {
    // A marker, not a callee: it shows which tier ran the guest code here.
    boot([](Prog2Image& img) { img.counter(0x03E933, kCntE933, false); });
  }
};

// The alias runs the variant only with both copies set; otherwise the
// interpreter runs the routine's address, and the call-name stack is not
// touched. (The copies hold 0 or 1: the kit tests them for non-zero.)
TEST_F(EntryFrame, AliasTestsBitZeroOfEachCopy) {
  struct Case {
    uint8_t m, x;
    bool native;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    g_cpu.A = 0x2A;
    g_cpu.flag_m = c.m;
    g_cpu.flag_x = c.x;
    frame(2);
    note_ram();
    EXPECT_EQ(fn_03_E933(&g_cpu), 0u);
    // $E933 writes nothing: only the marker's count, when it ran.
    ram_is({{kCntE933, (uint8_t)(c.native ? 0 : 1)}}, std::to_string(c.m) + std::to_string(c.x));
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_EQ(g_cpu.S, 0x01F0);
  }
}

TEST_F(EntryFrame, InterpreterOnlyAliasEvenInM1X1) {
  boot([](Prog2Image& img) { img.counter(0x03EF1E, kCntE933, false); });
  frame(2);
  note_ram();
  EXPECT_EQ(fn_03_EF1E(&g_cpu), 0u);
  ram_is({{kCntE933, 1}});
}

// A variant that meets the deadline at entry pops its own name and
// returns the yield code with its entry address as the resume point.
TEST_F(EntryFrame, YieldAtEntryKeepsTheNameStackDepth) {
  for (TrovikEntryFn fn : {fn_03_E933_M1X1, fn_03_E92C_M1X1}) {
    SetUp();
    frame(2);
    deadline_passed();
    const int depth = g_trovik_stack_top;
    note_ram();
    EXPECT_EQ(fn(&g_cpu), kTrovikYield);
    ram_is(at_call(), "a yield at entry writes nothing");
    EXPECT_EQ(g_trovik_stack_top, depth);
    EXPECT_EQ(g_br.unwind_pc24, fn == fn_03_E933_M1X1 ? 0x03E933u : 0x03E92Cu);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
}

// The flag conversion pair: copies of 0 and 1 round-trip, e is not
// touched, a copy of 2 comes back as 1.
TEST_F(EntryFrame, FlagCopiesRoundTrip) {
  g_cpu.flag_n = 1;
  g_cpu.flag_v = 0;
  g_cpu.flag_m = 1;
  g_cpu.flag_x = 0;
  g_cpu.flag_d = 1;
  g_cpu.flag_i = 0;
  g_cpu.flag_z = 2;
  g_cpu.flag_c = 1;
  g_cpu.flag_e = 0;
  const uint8_t p = cpu_mirrors_to_p(&g_cpu);
  EXPECT_EQ(p, 0xAB);
  EXPECT_EQ(g_cpu.P, 0xAB);
  cpu_p_to_mirrors(&g_cpu);
  EXPECT_EQ(g_cpu.flag_z, 1);
  EXPECT_EQ(g_cpu.flag_n + g_cpu.flag_m + g_cpu.flag_d + g_cpu.flag_c, 4);
  EXPECT_EQ(g_cpu.flag_v + g_cpu.flag_x + g_cpu.flag_i, 0);
  EXPECT_EQ(g_cpu.flag_e, 0);
}

// A non-zero result reaching a void alias is reported and ends the
// process.
TEST_F(EntryFrame, YieldReachingTheAliasAborts) {
  EXPECT_DEATH(
      {
        frame(2);
        deadline_passed();
        fn_03_E933(&g_cpu);
      },
      "SKIP_1073741824 leaked past void alias fn_03_E933");
}

}  // namespace
