// Resume consistency of code several entries share: a routine stopped by the
// deadline at an interior block that is also an entry, then that entry
// called on the state the stop left, ends as an uninterrupted run does.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "program2_fixture.h"

struct Prog2End {
  std::vector<uint8_t> ram;
  uint16_t A, X, Y, S, D;
  uint8_t P, DB;
  uint64_t cycles;
};

inline Prog2End prog2_end() {
  cpu_mirrors_to_p(&g_cpu);
  return {std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram),
          g_cpu.A,
          g_cpu.X,
          g_cpu.Y,
          g_cpu.S,
          g_cpu.D,
          g_cpu.P,
          g_cpu.DB,
          g_cpu.cycles};
}

// The start state of the checks (the routine's JSR frame already pushed),
// its uninterrupted end, and the runs stopped by a deadline from it.
class Prog2Resume {
 public:
  explicit Prog2Resume(TrovikEntryFn outer)
      : outer_(outer), ram0_(g_ram, g_ram + sizeof g_ram), cpu0_(g_cpu) {
    EXPECT_EQ(outer(&g_cpu), 0u);
    want_ = prog2_end();
  }
  // Runs outer again from the start state with the deadline d master cycles
  // on; true when it stopped (a yield, less one per frame it left).
  bool stop(uint64_t d) {
    std::memcpy(g_ram, ram0_.data(), ram0_.size());
    g_cpu = cpu0_;
    g_trovik_stack_top = 0;
    interp_bridge_reset_scheduling_state();
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(cpu0_.master_cycles + d);
    const uint32_t r = outer_(&g_cpu);
    stop_pc_ = g_br.unwind_pc24;
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    return r >= 0x3FFFFF00u;
  }
  // After a stop: whether it was at inner24 in the routine's own frame,
  // with the bytes it pushed before reaching it (an entry reached after
  // them, which takes the routine's frame as its own).
  bool stopped_at(uint32_t inner24, int pushed = 0) const {
    return stop_pc_ == inner24 && g_cpu.S == (uint16_t)(cpu0_.S - pushed);
  }
  // After a stop: inner finishes the run, which must end as the whole one.
  void finish(TrovikEntryFn inner, uint64_t d, int pushed = 0) const {
    g_trovik_stack_top = 0;
    g_cpu.host_return_valid = cpu0_.host_return_valid;
    if (pushed) cpu_tailcall_inherit_return_context(cpu0_.S, cpu0_.host_return_valid);
    EXPECT_EQ(inner(&g_cpu), 0u) << "deadline +" << d;
    Prog2End got = prog2_end();
    EXPECT_TRUE(got.ram == want_.ram) << "deadline +" << d;
    EXPECT_EQ(got.A, want_.A) << "deadline +" << d;
    EXPECT_EQ(got.X, want_.X) << "deadline +" << d;
    EXPECT_EQ(got.Y, want_.Y) << "deadline +" << d;
    EXPECT_EQ(got.S, want_.S) << "deadline +" << d;
    EXPECT_EQ(got.D, want_.D) << "deadline +" << d;
    EXPECT_EQ(got.P, want_.P) << "deadline +" << d;
    EXPECT_EQ(got.DB, want_.DB) << "deadline +" << d;
    EXPECT_EQ(got.cycles, want_.cycles) << "deadline +" << d;
  }
  // Master cycles past which no deadline stops the run.
  uint64_t length() const { return (want_.cycles - cpu0_.cycles) * 9 + 100; }
  // The last stop's yield address.
  uint32_t stop_pc() const { return stop_pc_; }
  // The start state again.
  void restore() const {
    std::memcpy(g_ram, ram0_.data(), ram0_.size());
    g_cpu = cpu0_;
    g_trovik_stack_top = 0;
  }

 private:
  TrovikEntryFn outer_;
  std::vector<uint8_t> ram0_;
  CpuState cpu0_;
  Prog2End want_;
  uint32_t stop_pc_ = 0;
};

// From the state set up now (the routine's JSR frame already pushed): runs
// outer once through, then again with every deadline that stops it at
// inner24 inside its own frame (below the pushed bytes it holds there),
// finishing each with inner. Returns how many stops were checked.
inline int prog2_resume_check(TrovikEntryFn outer, TrovikEntryFn inner, uint32_t inner24, int pushed = 0) {
  Prog2Resume rs(outer);
  int checked = 0;
  for (uint64_t d = 1; d < 40000; d += 4) {
    if (!rs.stop(d)) break;  // past the last block
    if (!rs.stopped_at(inner24, pushed)) continue;
    rs.finish(inner, d, pushed);
    checked++;
  }
  return checked;
}

// The same for a stop deep inside a long routine: the largest deadline at
// which not_yet still holds stops just before the code that ends it; from
// there every stop at inner24 within span master cycles is checked.
inline int prog2_resume_check_deep(TrovikEntryFn outer, TrovikEntryFn inner, uint32_t inner24,
                                   const std::function<bool()>& not_yet, uint64_t span = 400) {
  Prog2Resume rs(outer);
  uint64_t lo = 1, hi = rs.length();  // not_yet holds at lo and not at hi
  while (hi - lo > 1) {
    const uint64_t mid = lo + (hi - lo) / 2;
    rs.stop(mid);
    (not_yet() ? lo : hi) = mid;
  }
  int checked = 0;
  for (uint64_t d = lo; d < lo + span; d++) {
    if (!rs.stop(d) || !rs.stopped_at(inner24)) continue;
    rs.finish(inner, d);
    checked++;
  }
  return checked;
}
