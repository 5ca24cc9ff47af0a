// Bank $0F's routine entries, from the catalogue's description: each alias
// picks the entry function by the m and x flags or hands the routine to
// the interpreter, the interpreter-only aliases push no name, an entry
// past the deadline yields at its own address in the current program bank
// with nothing changed, and an alias that meets a yield stops the process.
#include "bank0f_fixture.h"

#include <cstring>

uint32_t bank_0F_D1BB(CpuState* cpu);
uint32_t bank_0F_D1BB_M1X1(CpuState* cpu);
uint32_t fn_0F_F027(CpuState* cpu);
uint32_t fn_0F_88E9(CpuState* cpu);
uint32_t fn_0F_8000(CpuState* cpu);
uint32_t fn_0F_91BA(CpuState* cpu);
uint32_t bank_0F_DEFE_M1X1(CpuState* cpu);
uint32_t fn_0F_F027_M0X0(CpuState* cpu);

namespace {

class Entries : public Bank0f {
 protected:
  void SetUp() override {
    // The two interpreter-only routines return at once, for the test only.
    boot([](Bank0dImage& img) {
      img.put(0x0F8000, {0x6B});
      img.put(0x0F91BA, {0x6B});
    });
    enter();
    saved_ = g_trovik_stack[0];
  }
  void TearDown() override {
    g_trovik_stack[0] = saved_;
    Bank0f::TearDown();
  }
  // Past the deadline inside a scheduler slice.
  static void deadline_passed() {
    g_cpu.master_cycles = 1000;
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(500);
  }
  const char* saved_ = nullptr;
};

TEST_F(Entries, AliasesByTheFlags) {
  struct Case {
    TrovikEntryFn alias;
    uint8_t kind, m, x;
    const char* pushed;  // null: the interpreter ran it
  } cases[] = {
      {bank_0F_D1BB, 2, 1, 1, "bank_0F_D1BB_M1X1"}, {bank_0F_D1BB, 2, 1, 0, nullptr}, {bank_0F_D1BB, 2, 0, 0, nullptr},
      // $F027's body (either entry's) hands over at $F04E: the tier's name
      // takes the entry's place at level 0.
      {fn_0F_F027, 3, 0, 0, "interp@$0FF04E"},      {fn_0F_F027, 3, 1, 1, "interp@$0FF04E"},
      {fn_0F_F027, 3, 0, 1, nullptr},               {fn_0F_F027, 3, 1, 0, nullptr},
      {fn_0F_88E9, 2, 1, 0, "fn_0F_88E9_M1X0"},     {fn_0F_88E9, 2, 1, 1, nullptr},
      {fn_0F_8000, 3, 1, 1, nullptr},               {fn_0F_91BA, 3, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    enter();
    frame_kind = c.kind;
    g_cpu.flag_m = c.m;
    g_cpu.flag_x = c.x;
    cpu_mirrors_to_p(&g_cpu);
    g_trovik_stack[0] = nullptr;
    returned(call(c.alias));
    if (c.pushed) {
      ASSERT_NE(g_trovik_stack[0], nullptr) << c.pushed;
      EXPECT_STREQ(g_trovik_stack[0], c.pushed);
    } else {
      // No entry function's name: at most the interpreter tier's own.
      const char* top = g_trovik_stack[0];
      EXPECT_TRUE(top == nullptr || std::strncmp(top, "interp", 6) == 0) << top << " m " << (int)c.m << " x " << (int)c.x;
    }
  }
}

// The interpreter's run and the entry function's agree where both exist:
// the alias in M1X0 hands $D1BB to the interpreter, which stores the same
// four bytes.
TEST_F(Entries, InterpretedStateRunsTheGuestCode) {
  g_cpu.flag_x = 0;
  cpu_mirrors_to_p(&g_cpu);
  g_cpu.A = 0x6B;
  g_cpu.Y = 0x0020;
  frame_kind = 2;
  const Ram want = built([] {
    for (int k = 0; k < 4; k++) ram(0x0920 + 4 * k) = 0x6B;
  });
  returned(call(bank_0F_D1BB));
  ram_is(want, "$D1BB on the interpreter");
  for (int k = 0; k < 4; k++) EXPECT_EQ(ram(0x0920 + 4 * k), 0x6B) << k;
}

TEST_F(Entries, PastTheDeadlineNothingRuns) {
  struct Case {
    TrovikEntryFn fn;
    uint8_t pb;
    uint32_t resume;
  } cases[] = {{bank_0F_D1BB_M1X1, 0x0F, 0x0FD1BB}, {bank_0F_DEFE_M1X1, 0x8F, 0x8FDEFE}, {fn_0F_F027_M0X0, 0x0F, 0x0FF027}};
  for (const Case& c : cases) {
    enter();
    g_cpu.PB = c.pb;
    if (c.fn == fn_0F_F027_M0X0) g_cpu.flag_m = g_cpu.flag_x = 0;
    frame();
    deadline_passed();
    const CpuState before = g_cpu;
    const std::vector<uint8_t> ram0 = ram_now();
    const uint32_t r = c.fn(&g_cpu);
    EXPECT_GE(r, 0x3FFFFF00u);
    EXPECT_EQ(g_br.unwind_pc24, c.resume);
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_EQ(g_cpu.A, before.A);
    EXPECT_EQ(g_cpu.X, before.X);
    EXPECT_EQ(g_cpu.S, before.S);
    EXPECT_EQ(g_cpu.master_cycles, before.master_cycles);
    EXPECT_TRUE(changed_outside(ram0, {}).empty());
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
}

using EntriesDeathTest = Entries;

TEST_F(EntriesDeathTest, AliasMeetingAYieldStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        frame();
        deadline_passed();
        bank_0F_D1BB(&g_cpu);
      },
      "non-local-return SKIP_1073741824 leaked past void alias bank_0F_D1BB\n");
}

}  // namespace
