// Rollback snapshots: one save plus one load to memory, the cost run-ahead
// and rewind pay per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/core/beam_frame_driver.h"
#include "runtime/core/common_rtl.h"
#include "runtime/core/state_snapshot.h"

namespace {

void boot_bench_machine() {
  static bool booted = false;
  if (booted) return;
  booted = true;
  static std::vector<uint8_t> img(0x20000, 0xEA);  // NOPs, then BRA back to $8000
  img[0x7F00] = 0x82;                                // BRL $8000
  img[0x7F01] = 0xFD;
  img[0x7F02] = 0x80;
  img[0x7FFC] = 0x00;
  img[0x7FFD] = 0x80;
  std::memcpy(&img[0x7FC0], "KAVOSET BENCH        ", 21);
  img[0x7FD5] = 0x20;
  img[0x7FD6] = 0x02;
  img[0x7FD7] = 0x07;
  img[0x7FD8] = 0x03;
  img[0x7FDA] = 0x33;
  static GameInfo game{};
  game.id = "bench";
  game.run_frame = snes_beam_frame_driver_run_frame;
  RtlRegisterGame(&game);
  SnesInit(img.data(), (int)img.size());
  RtlRunFrame(0);
}

void BM_RollbackSaveLoad(benchmark::State& state) {
  boot_bench_machine();
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  size_t n = 0;
  for (auto _ : state) {
    n = RtlRollbackSaveToMemory(buf.data(), buf.size());
    benchmark::DoNotOptimize(RtlRollbackLoadFromMemory(buf.data(), n));
  }
  state.counters["bytes_per_snapshot"] = (double)n;
}
BENCHMARK(BM_RollbackSaveLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
