// Under scripts/bench --callgrind, which sets KAVOSET_BENCH_CALLGRIND, the
// host instructions of a timed loop are counted, and a count is worth
// having only where two runs give the same one. So there:
// - the benchmarks whose state moves on from one iteration to the next (a
//   guest that runs on, a sound unit that keeps playing, caches that fill),
//   and those whose first iteration runs cold, run a fixed number of
//   iterations (bench_fixed_under_callgrind), instead of as many as the
//   library picks from the time of the first ones;
// - the clocks that counted code reads stand still (bench_callgrind.cpp):
//   the watchdog's, and the audio trace's, which takes a snapshot once a
//   second and which the APU's catch-up reads, so that the machine's load
//   moves no count.
// Elsewhere the library picks as usual and the clocks run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

template <int64_t N>
void bench_fixed_under_callgrind(benchmark::internal::Benchmark* b) {
  if (std::getenv("KAVOSET_BENCH_CALLGRIND")) b->Iterations(N);
}
