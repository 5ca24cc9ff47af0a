// The machine as the caller of a translated routine leaves it: native
// mode, 8-bit registers, interrupts off, binary arithmetic, S at $01F0,
// the direct page at $0000 and both banks the routine's own, with work
// RAM holding the pattern (guest_ram_pattern.h: never cleared, so a store
// left out shows) and no scheduler slice, deadline or call name left over;
// the step budget of the runs that follow starts afresh
// (guest_run_budget.h; the fixture's TearDown ends it).
#pragma once

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "tests/common/guest_ram_pattern.h"
#include "tests/common/guest_run_budget.h"

inline void guest_entry_state(uint8_t bank) {
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
  g_trovik_stack_top = 0;
  g_memsel = 0;
  guest_ram_fill_pattern();
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.flag_i = 1;
  g_cpu.flag_d = 0;
  g_cpu.flag_c = 0;
  g_cpu.A = g_cpu.X = g_cpu.Y = 0;
  g_cpu.S = 0x01F0;
  g_cpu.D = 0;
  g_cpu.DB = bank;
  g_cpu.PB = bank;
  g_cpu.host_return_valid = 0;
  cpu_mirrors_to_p(&g_cpu);
  guest_run_budget_start();
}
