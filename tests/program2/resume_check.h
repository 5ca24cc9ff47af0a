// Resume consistency of code several entries share: a routine stopped by the
// deadline at an interior block that is also an entry, then that entry
// called on the state the stop left, ends as an uninterrupted run does.
#pragma once

#include <cstring>
#include <vector>

#include "program2_fixture.h"

struct Prog2End {
  std::vector<uint8_t> ram;
  uint16_t A, X, Y, S;
  uint8_t P;
  uint64_t cycles;
};

inline Prog2End prog2_end() {
  cpu_mirrors_to_p(&g_cpu);
  return {std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram), g_cpu.A, g_cpu.X, g_cpu.Y, g_cpu.S, g_cpu.P,
          g_cpu.cycles};
}

// From the state set up now (the routine's JSR frame already pushed): runs
// outer once through, then again with every deadline that stops it at
// inner24 inside its own frame, finishing each with inner. Returns how many
// stops were checked.
inline int prog2_resume_check(TrovikEntryFn outer, TrovikEntryFn inner, uint32_t inner24) {
  const std::vector<uint8_t> ram0(g_ram, g_ram + sizeof g_ram);
  const CpuState cpu0 = g_cpu;
  EXPECT_EQ(outer(&g_cpu), 0u);
  const Prog2End want = prog2_end();
  int checked = 0;
  for (uint64_t d = 1; d < 40000; d += 4) {
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
    g_trovik_stack_top = 0;
    interp_bridge_reset_scheduling_state();
    s_br.lle_sched_depth = 1;
    s_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(cpu0.master_cycles + d);
    uint32_t r = outer(&g_cpu);
    const bool stopped = r >= 0x3FFFFF00u;  // a yield, less one per frame it left
    const bool here = stopped && s_br.unwind_pc24 == inner24 && g_cpu.S == cpu0.S;
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    if (!stopped) break;  // past the last block
    if (!here) continue;
    g_trovik_stack_top = 0;
    g_cpu.host_return_valid = cpu0.host_return_valid;
    EXPECT_EQ(inner(&g_cpu), 0u) << "deadline +" << d;
    Prog2End got = prog2_end();
    EXPECT_TRUE(got.ram == want.ram) << "deadline +" << d;
    EXPECT_EQ(got.A, want.A) << "deadline +" << d;
    EXPECT_EQ(got.X, want.X) << "deadline +" << d;
    EXPECT_EQ(got.Y, want.Y) << "deadline +" << d;
    EXPECT_EQ(got.S, want.S) << "deadline +" << d;
    EXPECT_EQ(got.P, want.P) << "deadline +" << d;
    EXPECT_EQ(got.cycles, want.cycles) << "deadline +" << d;
    checked++;
  }
  return checked;
}
