// Rollback snapshots: one save plus one load to memory, the cost run-ahead
// and rewind pay per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/saves/state_snapshot.h"

namespace {

// Booted afresh by every run of the benchmark: a machine left behind by
// whatever ran before in the process would change what a snapshot holds.
void boot_bench_machine() {
  static std::vector<uint8_t> img;
  if (img.empty()) {
    img.assign(0x20000, 0xEA);  // NOPs, then BRL back to $8000
    img[0x7F00] = 0x82;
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
  }
  static GameInfo game;
  game = GameInfo{};
  game.id = "bench";
  game.run_frame = snes_beam_frame_driver_run_frame;
  RtlRegisterGame(&game);
  SnesInit(img.data(), (int)img.size());
  RtlRunFrame(0);
}

void BM_RollbackSaveLoad(benchmark::State& state) {
  boot_bench_machine();
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  // What one snapshot of this machine holds, checked before and after the
  // timed loop: a save that wrote nothing would time nothing.
  const size_t expected = RtlRollbackSaveToMemory(buf.data(), buf.size());
  if (expected == 0 || !RtlRollbackLoadFromMemory(buf.data(), expected)) {
    state.SkipWithError("the bench machine's snapshot did not save and load");
    return;
  }
  size_t n = 0;
  bool loaded = true;
  for (auto _ : state) {
    n = RtlRollbackSaveToMemory(buf.data(), buf.size());
    loaded &= RtlRollbackLoadFromMemory(buf.data(), n);
  }
  if (n != expected || !loaded) {
    state.SkipWithError("a snapshot in the timed loop differed in size or did not load");
    return;
  }
  state.counters["bytes_per_snapshot"] = (double)n;
}
BENCHMARK(BM_RollbackSaveLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
