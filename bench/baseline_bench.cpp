// Baseline figure: the cost of the benchmark loop itself.
#include <benchmark/benchmark.h>

static void BM_Baseline(benchmark::State& state) {
  unsigned x = 1;
  for (auto _ : state) {
    x = x * 1664525u + 1013904223u;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_Baseline);
