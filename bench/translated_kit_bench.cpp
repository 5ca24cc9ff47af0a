// Translated-routine kit: the cost of one block's bookkeeping, and a guest
// routine run translated, interpreted, and entered from interpreted code.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "generated/routine_kit.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "snes/machine/snes.h"

namespace {

// $00:9000: LDA $10; CLC; ADC #$05; STA $11; LDX #$10; loop: DEX; BNE loop; RTS
// $00:9100: JSR $9000; RTS
const uint8_t kLeaf[] = {0xA5, 0x10, 0x18, 0x69, 0x05, 0x85, 0x11, 0xA2, 0x10, 0xCA, 0xD0, 0xFD, 0x60};
const uint8_t kCaller[] = {0x20, 0x00, 0x90, 0x60};

uint32_t leaf_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9000, 12);
  kit_lda8(cpu, kit_rd8(cpu, kit_dp(cpu, 0x10)));
  cpu->flag_c = 0;
  kit_adc8(cpu, 0x05);
  kit_wr8(cpu, kit_dp(cpu, 0x11), (uint8_t)cpu->A);
  kit_ldx8(cpu, 0x10);
  do {
    KIT_BLOCK(f, 0x9009, 4);
    kit_ldx8(cpu, kit_dec8(cpu, (uint8_t)cpu->X));
  } while (kit_branch(cpu, !cpu->flag_z));
  KIT_BLOCK(f, 0x900C, 6);
  return kit_rts(f, 0x900C);
}
uint32_t bench_leaf_M1X1(CpuState* cpu) { return kit_variant(cpu, "bench_leaf_M1X1", 0x9000, false, leaf_body); }

const DispatchEntry kBenchTable[] = {{0x009000, {nullptr, nullptr, nullptr, bench_leaf_M1X1}, 0}};

std::vector<uint8_t> g_image;
GameInfo g_info;
void build_image();

// Loaded on every benchmark's first use: other benchmarks load images of
// their own.
void machine() {
  static bool built = false;
  if (!built) build_image();
  built = true;
  g_info = GameInfo{};
  g_info.id = "kit-bench";
  g_info.save_prefix = "save";
  RtlRegisterGame(&g_info);
  SnesInit(g_image.data(), (int)g_image.size());
  RtlReset(1);
}

void build_image() {
  g_image.assign(0x20000, 0);
  std::memcpy(&g_image[0x7FC0], "KAVOSET KIT BENCH    ", 21);
  g_image[0x7FD5] = 0x20;
  g_image[0x7FD7] = 0x07;
  g_image[0x7FDA] = 0x33;
  g_image[0x7FFC] = 0x00;
  g_image[0x7FFD] = 0x80;
  g_image[0x0000] = 0xDB;  // STP at the reset vector
  std::memcpy(&g_image[0x1000], kLeaf, sizeof kLeaf);
  std::memcpy(&g_image[0x1100], kCaller, sizeof kCaller);
}

void frame_for_call() {
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.D = 0;
  g_cpu.DB = 0;
  g_cpu.PB = 0;
  g_cpu.S = 0x01F0;
  cpu_write8(&g_cpu, 0, 0x01F0, 0x12);
  cpu_write8(&g_cpu, 0, 0x01EF, 0x33);
  g_cpu.S = 0x01EE;
  g_cpu.host_return_valid = 2;
}

void BM_KitBlock(benchmark::State& state) {
  machine();
  interp_bridge_reset_scheduling_state();
  KitFrame f{&g_cpu, g_cpu.S, 0, kKitNoReturn};
  for (auto _ : state) {
    uint32_t r = kit_block(f, 0x9000, 12);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_KitBlock);

void BM_LeafTranslated(benchmark::State& state) {
  machine();
  cpu_select_interpreted_program();
  for (auto _ : state) {
    frame_for_call();
    benchmark::DoNotOptimize(bench_leaf_M1X1(&g_cpu));
  }
  cpu_select_program(nullptr, 0, nullptr, 0);
}
BENCHMARK(BM_LeafTranslated);

void BM_LeafInterpreted(benchmark::State& state) {
  machine();
  cpu_select_interpreted_program();
  for (auto _ : state) {
    frame_for_call();
    benchmark::DoNotOptimize(interp_bridge_run(&g_cpu, 0x009000));
  }
  cpu_select_program(nullptr, 0, nullptr, 0);
}
BENCHMARK(BM_LeafInterpreted);

// Interpreted JSR at $9100 bounces into the translated $9000 and returns.
void BM_InterpretedJsrToTranslated(benchmark::State& state) {
  machine();
  cpu_select_program(kBenchTable, 1, nullptr, 0);
  for (auto _ : state) {
    frame_for_call();
    benchmark::DoNotOptimize(interp_bridge_run(&g_cpu, 0x009100));
  }
  cpu_select_program(nullptr, 0, nullptr, 0);
}
BENCHMARK(BM_InterpretedJsrToTranslated);

}  // namespace
