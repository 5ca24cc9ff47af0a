// DSP-1 and CX4 catch-up cost per frame of master time.
#include <benchmark/benchmark.h>

#include <vector>

#include "snes/coproc/cx4.h"
#include "snes/coproc/dsp1.h"

namespace {

constexpr uint64_t kFrameMaster = 357368;  // one NTSC frame of master cycles

void BM_Dsp1FirmwarePollingFrame(benchmark::State& state) {
  Dsp1* d = dsp1_create();
  std::vector<uint8_t> img(kDsp1FirmwareBytes, 0);
  // word 0: JP if RQM clear to 0 (the firmware's wait for the host), stored little-endian
  uint32_t w = 2u << 22 | 0x0BCu << 13;
  img[0] = w & 0xFF;
  img[1] = w >> 8 & 0xFF;
  img[2] = w >> 16;
  dsp1_load_firmware_bytes(d, img.data(), kDsp1FirmwareBytes, "bench");
  uint64_t now = 0;
  for (auto _ : state) {
    now += kFrameMaster;
    dsp1_sync(d, now);
  }
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(dsp1_instructions_executed(d)), benchmark::Counter::kIsRate);
  dsp1_destroy(d);
}
BENCHMARK(BM_Dsp1FirmwarePollingFrame);

void BM_Dsp1HleProjection(benchmark::State& state) {
  Dsp1HleProjection st;
  dsp1_hle_state_reset(&st);
  const int16_t setup[7] = {0x0800, 0, 0x100, 0, 0x100, 0x40, 0x1000};
  int16_t r[4];
  int n = 0;
  dsp1_hle_execute_state(&st, 0x02, setup, 7, r, 4, &n);
  int16_t x = 0;
  for (auto _ : state) {
    const int16_t p[3] = {x, 0x200, 0x50};
    dsp1_hle_execute_state(&st, 0x06, p, 3, r, 4, &n);
    benchmark::DoNotOptimize(r);
    x = static_cast<int16_t>(x + 17);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Dsp1HleProjection);

struct Cx4Bench {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x20000, 0);
  Cx4* c;
  Cx4Bench() {
    rom[0] = 0x00;  // JMP 0
    rom[1] = 0x08;
    c = cx4_create(rom.data(), static_cast<uint32_t>(rom.size()), nullptr, 0);
    cx4_synthesize_data_rom(c);
  }
  ~Cx4Bench() { cx4_destroy(c); }
};

void BM_Cx4RunningFrame(benchmark::State& state) {
  Cx4Bench b;
  cx4_write(b.c, 0x7F4A, 0x80);
  cx4_write(b.c, 0x7F4F, 0x00);
  uint64_t now = 0;
  for (auto _ : state) {
    now += kFrameMaster;
    cx4_sync(b.c, now);
  }
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(cx4_instructions_executed(b.c)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cx4RunningFrame);

void BM_Cx4HaltedFrame(benchmark::State& state) {
  Cx4Bench b;
  uint64_t now = 0;
  for (auto _ : state) {
    now += kFrameMaster;
    cx4_sync(b.c, now);
  }
}
BENCHMARK(BM_Cx4HaltedFrame);

}  // namespace
