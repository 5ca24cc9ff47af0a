// Runs of a translated routine stopped by deadlines: each stop is a yield
// at the next block start, so the yield addresses of ever later deadlines
// are the run's path (its own blocks, those of the code it carries and
// those of the routines it calls).
#pragma once

#include <algorithm>
#include <vector>

#include "resume_check.h"

// The stops of a run from the state set up now (the routine's frame
// already pushed), from the deadline at the start on; f(pc) sees each stop
// with the machine as it left it and returns false to end the sweep. The
// start state is put back unless f ended the sweep.
template <typename F>
inline bool prog2_each_stop(TrovikEntryFn fn, F f) {
  // A master clock of 0 would make the entry's own deadline "none".
  if (g_cpu.master_cycles < 64) g_cpu.master_cycles = 64;
  Prog2Resume rs(fn);
  for (uint64_t d = 0; d < rs.length(); d += 2) {
    if (!rs.stop(d)) break;  // past the last block
    if (!f(rs.stop_pc())) return true;
  }
  rs.restore();
  return false;
}

// The path of a run; the state is put back.
inline std::vector<uint32_t> prog2_block_path(TrovikEntryFn fn) {
  std::vector<uint32_t> path;
  prog2_each_stop(fn, [&](uint32_t pc) {
    if (path.empty() || path.back() != pc) path.push_back(pc);
    return true;
  });
  return path;
}

inline bool prog2_on_path(const std::vector<uint32_t>& path, uint32_t a24) {
  return std::find(path.begin(), path.end(), a24) != path.end();
}

// The cycles a run charges from its stop at block a24 to its later stop at
// b24 (-1 when it does not stop at both); the state is put back.
inline int64_t prog2_charge_between(TrovikEntryFn fn, uint32_t a24, uint32_t b24) {
  int64_t at_a = -1, between = -1;
  prog2_each_stop(fn, [&](uint32_t pc) {
    if (pc == a24 && at_a < 0) at_a = (int64_t)g_cpu.cycles;
    if (pc == b24 && at_a >= 0 && between < 0) between = (int64_t)g_cpu.cycles - at_a;
    return true;
  });
  return between;
}

// Stops the run at block a24 (the first deadline that does) and leaves the
// machine as that yield left it; false (the state put back) when no
// deadline stops it there.
inline bool prog2_stop_at(TrovikEntryFn fn, uint32_t a24) {
  return prog2_each_stop(fn, [&](uint32_t pc) { return pc != a24; });
}
