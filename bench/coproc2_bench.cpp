// Coprocessors II: what an idle SuperFX / SA-1 / S-DD1 costs per frame, and
// how fast the GSU and the SA-1 execute.
#include <benchmark/benchmark.h>

#include <vector>

#include "snes/coproc/sa1.h"
#include "snes/coproc/sdd1.h"
#include "snes/coproc/superfx.h"

namespace {

constexpr uint64_t kMasterPerFrame = 357368;

void BM_SuperFxIdleFrame(benchmark::State& state) {
  std::vector<uint8_t> rom(0x100000, 0), ram(0x20000, 0);
  SuperFx* s = superfx_create(rom.data(), (uint32_t)rom.size(), ram.data(), (uint32_t)ram.size());
  uint64_t clock = 0;
  for (auto _ : state) {
    clock += kMasterPerFrame;
    superfx_sync(s, clock);
  }
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  superfx_destroy(s);
}
BENCHMARK(BM_SuperFxIdleFrame);

void BM_Sa1HeldFrame(benchmark::State& state) {
  std::vector<uint8_t> rom(0x100000, 0), bw(0x40000, 0);
  Sa1* s = sa1_create(rom.data(), (uint32_t)rom.size(), bw.data(), (uint32_t)bw.size());
  uint64_t clock = 0;
  for (auto _ : state) {
    clock += kMasterPerFrame;
    sa1_sync(s, clock);
  }
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  sa1_destroy(s);
}
BENCHMARK(BM_Sa1HeldFrame);

void BM_Sdd1IdleFrame(benchmark::State& state) {
  std::vector<uint8_t> rom(0x100000, 0);
  Sdd1* s = sdd1_create(rom.data(), (uint32_t)rom.size(), nullptr, 0);
  for (auto _ : state) {
    sdd1_sync();
    benchmark::DoNotOptimize(s);
  }
  sdd1_destroy(s);
}
BENCHMARK(BM_Sdd1IdleFrame);

// A GSU loop of arithmetic, RAM stores and plotting that never stops.
void BM_GsuInstructions(benchmark::State& state) {
  std::vector<uint8_t> rom(0x100000, 0), ram(0x20000, 0);
  const uint8_t prog[] = {
      0xA0, 0x07, 0x4E,  // IBT R0,#7; COLOR
      0xFD, 0x06, 0x80,  // IWT R13,#$8006
      0x4C,              // loop: PLOT
      0xD3, 0x21, 0x53,  // INC R3; WITH R1 ADD R3
      0x33,              // STW (R3)
      0x3E, 0x85,        // MULT #5
      0x05, 0xF7,        // BRA loop
      0x01,
  };
  for (size_t i = 0; i < sizeof prog; i++) rom[i] = prog[i];
  SuperFx* s = superfx_create(rom.data(), (uint32_t)rom.size(), ram.data(), (uint32_t)ram.size());
  superfx_cpu_write_io(s, 0x303A, 0x01);
  superfx_cpu_write_io(s, 0x3039, 0x01);  // 21 MHz
  superfx_cpu_write_io(s, 0x301E, 0x00);
  superfx_cpu_write_io(s, 0x301F, 0x80);
  uint64_t clock = 0;
  uint64_t first = s->instructions;
  for (auto _ : state) {
    clock += kMasterPerFrame;
    superfx_sync(s, clock);
  }
  state.counters["gsu_insns/s"] =
      benchmark::Counter((double)(s->instructions - first), benchmark::Counter::kIsRate);
  superfx_destroy(s);
}
BENCHMARK(BM_GsuInstructions);

// The SA-1 CPU in a tight loop of loads, stores and arithmetic-unit writes.
void BM_Sa1Instructions(benchmark::State& state) {
  std::vector<uint8_t> rom(0x100000, 0xEA), bw(0x40000, 0);
  const uint8_t prog[] = {
      0xA9, 0xFF, 0x8D, 0x2A, 0x22,  // CIWP
      0xEE, 0x00, 0x30,              // loop: INC $3000
      0xAD, 0x00, 0x30,              // LDA $3000
      0x8D, 0x51, 0x22,              // STA MA low
      0x8D, 0x54, 0x22,              // STA MB high: runs the multiplier
      0x80, 0xF2,                    // BRA loop
  };
  for (size_t i = 0; i < sizeof prog; i++) rom[i] = prog[i];
  Sa1* s = sa1_create(rom.data(), (uint32_t)rom.size(), bw.data(), (uint32_t)bw.size());
  sa1_cpu_write(s, 0x00, 0x2203, 0x00);
  sa1_cpu_write(s, 0x00, 0x2204, 0x80);
  sa1_cpu_write(s, 0x00, 0x2200, 0x00);
  uint64_t clock = 0;
  uint64_t first = sa1_instructions_executed(s);
  for (auto _ : state) {
    clock += kMasterPerFrame;
    sa1_sync(s, clock);
  }
  state.counters["sa1_insns/s"] =
      benchmark::Counter((double)(sa1_instructions_executed(s) - first), benchmark::Counter::kIsRate);
  sa1_destroy(s);
}
BENCHMARK(BM_Sa1Instructions);

}  // namespace
