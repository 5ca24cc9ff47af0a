// Bank $05's routine entries, from the catalogue's description: the eleven
// interpreter-only rows have only their aliases, which run the guest code
// at their address on the interpreter in every flag state; an alias picks
// its variant by the m and x flags or hands the routine to the
// interpreter; a variant past the deadline yields at its own address with
// nothing changed.
#include <cstring>

#include "program2_fixture.h"

uint32_t fn_05_8000(CpuState* cpu);
uint32_t fn_05_87EA(CpuState* cpu);
uint32_t fn_05_87F4(CpuState* cpu);
uint32_t fn_05_8800(CpuState* cpu);
uint32_t fn_05_880C(CpuState* cpu);
uint32_t fn_05_882C(CpuState* cpu);
uint32_t fn_05_8838(CpuState* cpu);
uint32_t fn_05_883A(CpuState* cpu);
uint32_t fn_05_8843(CpuState* cpu);
uint32_t fn_05_8845(CpuState* cpu);
uint32_t fn_05_910D(CpuState* cpu);
uint32_t fn_05_8874(CpuState* cpu);
uint32_t fn_05_8874_M1X0(CpuState* cpu);
uint32_t fn_05_DD87_M1X0(CpuState* cpu);

namespace {

// The cell the guest code at an interpreter-only row counts its runs in.
constexpr uint16_t kRuns = 0x1F80;
constexpr uint16_t kRuns8874 = 0x1F8B;

struct Row {
  TrovikEntryFn alias;
  uint32_t addr24;
};
const Row kRows[] = {{fn_05_8000, 0x058000}, {fn_05_87EA, 0x0587EA}, {fn_05_87F4, 0x0587F4}, {fn_05_8800, 0x058800},
                     {fn_05_880C, 0x05880C}, {fn_05_882C, 0x05882C}, {fn_05_8838, 0x058838}, {fn_05_883A, 0x05883A},
                     {fn_05_8843, 0x058843}, {fn_05_8845, 0x058845}, {fn_05_910D, 0x05910D}};

// INC kRuns + i (the data bank's low mirror), RTL.
void count_at(Prog2Image& img, uint32_t a24, int i) {
  const uint16_t cell = (uint16_t)(kRuns + i);
  img.put(a24, {0xEE, (uint8_t)cell, (uint8_t)(cell >> 8), 0x6B});
}

class Entries : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // $8838 and $8843 lie two bytes before the next row: a BRA to their
      // code past $8845.
      for (int i = 0; i < 11; i++)
        if (kRows[i].addr24 != 0x058838 && kRows[i].addr24 != 0x058843) count_at(img, kRows[i].addr24, i);
      img.put(0x058838, {0x80, 0x16});  // BRA $8850
      img.put(0x058843, {0x80, 0x0F});  // BRA $8854
      count_at(img, 0x058850, 6);
      count_at(img, 0x058854, 8);
      // Guest code at $8874 for the states without a variant: counts, RTS.
      img.put(0x058874, {0xEE, (uint8_t)kRuns8874, (uint8_t)(kRuns8874 >> 8), 0x60});
    });
    g_cpu.PB = g_cpu.DB = 0x05;
    for (uint16_t a = kRuns; a <= kRuns8874; a++) ram(a) = 0;  // the counts start at 0
    saved_ = g_trovik_stack[0];
  }
  void TearDown() override {
    g_trovik_stack[0] = saved_;
    Prog2::TearDown();
  }
  void flags(uint8_t m, uint8_t x) {
    g_cpu.flag_m = m;
    g_cpu.flag_x = x;
    cpu_mirrors_to_p(&g_cpu);
  }
  const char* saved_ = nullptr;
};

// Every interpreter-only alias, in every flag state, runs its address's
// guest code once and records no entry function's name.
TEST_F(Entries, InterpreterOnlyAliasesRunTheGuestCode) {
  for (int state = 0; state < 4; state++)
    for (int i = 0; i < 11; i++) {
      SetUp();
      flags((uint8_t)(state >> 1), (uint8_t)(state & 1));
      g_trovik_stack[0] = nullptr;
      returned(call(kRows[i].alias, 3), "row");
      ram_is({{(uint16_t)(kRuns + i), 1}}, "row " + std::to_string(i) + " state " + std::to_string(state));
      const char* top = g_trovik_stack[0];
      EXPECT_TRUE(top == nullptr || std::strncmp(top, "interp", 6) == 0) << top;
    }
}

// $8874 has an M1X0 variant only: m = 1, x = 0 runs it; m = 1, x = 1 (and
// every other state) runs the guest code at $05:8874 on the interpreter.
TEST_F(Entries, AliasByTheFlags) {
  struct Case {
    uint8_t m, x;
    bool translated;
  } cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    SetUp();
    flags(c.m, c.x);
    g_cpu.A = 0x0003;  // code 3 over map byte 0: code 3 again
    g_cpu.X = 0;
    g_cpu.D = 0x0300;
    g_trovik_stack[0] = nullptr;
    returned(call(fn_05_8874));
    // The variant keeps the code in dp $E4 and writes nothing else; the
    // guest code at $8874 only counts.
    if (c.translated)
      ram_is({{0x03E4, 0x03}}, "M1X0");
    else
      ram_is({{kRuns8874, 1}}, std::to_string(c.m) + std::to_string(c.x));
    if (c.translated) {
      ASSERT_NE(g_trovik_stack[0], nullptr);
      EXPECT_STREQ(g_trovik_stack[0], "fn_05_8874_M1X0");
    } else {
      const char* top = g_trovik_stack[0];
      EXPECT_TRUE(top == nullptr || std::strncmp(top, "interp", 6) == 0) << top;
    }
  }
}

// Past the deadline a variant entry yields at its own address in the
// current program bank before anything runs, and leaves the call-name
// stack as it found it.
TEST_F(Entries, PastTheDeadlineNothingRuns) {
  for (TrovikEntryFn fn : {fn_05_8874_M1X0, fn_05_DD87_M1X0}) {
    SetUp();
    flags(1, 0);
    g_cpu.A = 0x0012;
    g_cpu.X = 0x0040;
    frame(2);
    deadline_passed();
    const CpuState before = g_cpu;
    note_ram();
    EXPECT_EQ(fn(&g_cpu), 0x40000000u);
    EXPECT_EQ(g_br.unwind_pc24, fn == fn_05_8874_M1X0 ? 0x058874u : 0x05DD87u);
    EXPECT_EQ(g_trovik_stack_top, 0);
    EXPECT_EQ(g_cpu.A, before.A);
    EXPECT_EQ(g_cpu.X, before.X);
    EXPECT_EQ(g_cpu.S, before.S);
    EXPECT_EQ(g_cpu.master_cycles, before.master_cycles);
    ram_is(at_call(), "a yield at entry writes nothing");
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
}

}  // namespace
