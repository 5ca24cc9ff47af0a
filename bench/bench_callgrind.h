// Benchmarks whose state moves on from one iteration to the next (a guest
// that runs on, a sound unit that keeps playing, caches that fill) count a
// different number of host instructions per iteration for each number of
// iterations. Under scripts/bench --callgrind, which sets
// KAVOSET_BENCH_CALLGRIND, they run a fixed number instead, so that their
// count is the same from run to run; elsewhere the library picks as usual.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

template <int64_t N>
void bench_fixed_under_callgrind(benchmark::internal::Benchmark* b) {
  if (std::getenv("KAVOSET_BENCH_CALLGRIND")) b->Iterations(N);
}
