// A step budget for the guest routines a test runs: from each start of the
// budget the translated code may start so many blocks, and the block start
// past it throws, naming the routine on the call-name stack and the block,
// so that a routine that never ends fails its test at once instead of
// running until the test runner gives up. It counts through the frame
// watchdog's looks at its clock (one every 10,000 block starts), with a
// clock that counts those looks instead of telling the time. A run on the
// interpreter that reaches the bridge's step cap (the program ends it as if
// its routine had returned) throws as well, naming the translated routine
// that handed it over, the run's entry and the last block it entered.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"

// 5,000 looks: 50 million block starts, a few seconds of looping where the
// longest routine of the program starts a few thousand blocks.
constexpr uint64_t kGuestRunBudgetLooks = 5000;

struct GuestRunBudget {
  uint64_t looks = 0;
  bool armed = false;
  int32_t frame_counter = 0;  // the machine's, before the budget started
};
inline GuestRunBudget& guest_run_budget() {
  static GuestRunBudget b;
  return b;
}

inline uint64_t guest_run_budget_clock() {
  GuestRunBudget& b = guest_run_budget();
  if (++b.looks <= kGuestRunBudgetLooks) return 0;
  b.looks = 0;
  const char* name = g_trovik_stack_top > 0 && g_trovik_stack[g_trovik_stack_top - 1]
                         ? g_trovik_stack[g_trovik_stack_top - 1]
                         : (g_last_trovik_func ? g_last_trovik_func : "(none)");
  char what[200];
  std::snprintf(what, sizeof what, "%s ran past its budget of %llu block starts, at the block $%06X", name,
                (unsigned long long)(kGuestRunBudgetLooks * 10000), g_watchdog_pc24);
  throw std::runtime_error(what);
}

// The bridge's step cap reached by a run entered at entry24, stopped at
// pc24. The last block is where the newest transfer the bridge noted went
// (the run's entry when it took none).
inline void guest_run_step_cap(uint32_t entry24, uint32_t pc24) {
  const char* by = nullptr;
  for (int i = g_trovik_stack_top - 1; i >= 0 && !by; i--)
    if (g_trovik_stack[i] && std::strncmp(g_trovik_stack[i], "interp@", 7) != 0) by = g_trovik_stack[i];
  const uint32_t block = g_interp_edges_n ? g_interp_edges[(g_interp_edges_n - 1) % kInterpEdgeRingSize].to : entry24;
  char what[200];
  std::snprintf(what, sizeof what,
                "%s ran the interpreter from $%06X to its step cap, in the block $%06X at $%06X",
                by ? by : "(no translated routine)", entry24 & 0xFFFFFF, block & 0xFFFFFF, pc24 & 0xFFFFFF);
  throw std::runtime_error(what);
}

// The budget afresh from here (the watchdog armed with the counting clock).
inline void guest_run_budget_start() {
  GuestRunBudget& b = guest_run_budget();
  if (!b.armed) {
    b.armed = true;
    b.frame_counter = snes_frame_counter;
  }
  watchdog_set_clock(guest_run_budget_clock);
  g_interp_bridge_step_cap_hook = guest_run_step_cap;
  // The watchdog counts only inside a frame: a machine that has run none
  // counts as in its first.
  if (snes_frame_counter == 0) snes_frame_counter = 1;
  WatchdogFrameStart();  // its clock at 0, as the counting clock stays
  b.looks = 0;
}

// The watchdog as it was before the first start: off, on the real clock;
// the step cap ends a run quietly again.
inline void guest_run_budget_end() {
  GuestRunBudget& b = guest_run_budget();
  g_interp_bridge_step_cap_hook = nullptr;
  if (!b.armed) return;
  b.armed = false;
  watchdog_set_clock(nullptr);
  g_watchdog_enabled = 0;
  g_watchdog_counter = 0;
  snes_frame_counter = b.frame_counter;
}
