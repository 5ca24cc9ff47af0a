// Audio unit figures: APU (SPC700 + S-DSP) speed as a multiple of real time
// with all eight voices and the echo busy, and the cost of one audio pull.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_callgrind.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/audio/dsp.h"
#include "snes/audio/spc.h"

namespace {

constexpr uint64_t kApuCyclesPerSecond = 1024000;  // 32,000 samples x 32 cycles, nominal

void dspReg(Apu* apu, uint8_t reg, uint8_t value) {
  apu_cpuWrite(apu, 0xF2, reg);
  apu_cpuWrite(apu, 0xF3, value);
}

// A small sound driver: eight looping BRR voices with ADSR, pitch modulation,
// noise on one voice, a full-length echo with an 8-tap FIR, and an SPC700
// loop that polls a timer and keeps rewriting pitches and volumes.
Apu* makeBusyApu() {
  Apu* apu = apu_init();
  apu_reset(apu);
  apu->iplVisible = false;
  uint8_t* ram = apu->aram;
  // Directory at $0200: eight sources, each a two-block looping sample.
  for (int v = 0; v < 8; v++) {
    uint16_t start = static_cast<uint16_t>(0x1000 + v * 0x40);
    ram[0x200 + 4 * v] = start & 0xFF;
    ram[0x201 + 4 * v] = start >> 8;
    ram[0x202 + 4 * v] = (start + 9) & 0xFF;
    ram[0x203 + 4 * v] = (start + 9) >> 8;
    for (int b = 0; b < 2; b++) {
      uint16_t at = static_cast<uint16_t>(start + 9 * b);
      ram[at] = static_cast<uint8_t>(0xB0 | ((v & 3) << 2) | (b ? 3 : 0));
      for (int i = 1; i < 9; i++) ram[at + i] = static_cast<uint8_t>(0x17 * (i + v) ^ 0x5A);
    }
  }
  dspReg(apu, 0x6C, 0x00);  // out of reset, unmuted, echo writes on
  dspReg(apu, 0x5D, 0x02);
  dspReg(apu, 0x0C, 0x60);
  dspReg(apu, 0x1C, 0x60);
  dspReg(apu, 0x2C, 0x30);
  dspReg(apu, 0x3C, 0x30);
  dspReg(apu, 0x0D, 0x40);
  dspReg(apu, 0x6D, 0x80);  // echo at $8000, 15 x 2 KiB
  dspReg(apu, 0x7D, 0x0F);
  const int8_t fir[8] = {0x7F, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; k++) dspReg(apu, static_cast<uint8_t>(k * 16 + 0x0F), static_cast<uint8_t>(fir[k] - k));
  for (int v = 0; v < 8; v++) {
    uint8_t b = static_cast<uint8_t>(v * 16);
    dspReg(apu, b + 0, 0x30);
    dspReg(apu, b + 1, 0x28);
    dspReg(apu, b + 2, static_cast<uint8_t>(0x40 * v));
    dspReg(apu, b + 3, static_cast<uint8_t>(0x08 + v));
    dspReg(apu, b + 4, static_cast<uint8_t>(v));
    dspReg(apu, b + 5, 0xCF);
    dspReg(apu, b + 6, 0x2F);
  }
  dspReg(apu, 0x2D, 0x0A);  // pitch modulation on voices 1 and 3
  dspReg(apu, 0x3D, 0x80);  // noise on voice 7
  dspReg(apu, 0x4D, 0xFF);
  dspReg(apu, 0x4C, 0xFF);
  apu_cpuWrite(apu, 0xFA, 0x10);
  apu_cpuWrite(apu, 0xF1, 0x01);
  // $0400: MOV A,$FD / MOV $F2,#$02 / MOV $F3,A / INC $10 / MOV A,$10 / MOV $F2,#$00 / MOV $F3,A
  //        / CMP A,#$F0 / BNE +2 / MOV $10,#$00 / BRA $0400
  const uint8_t prog[] = {0xE4, 0xFD, 0x8F, 0x02, 0xF2, 0xC4, 0xF3, 0xAB, 0x10, 0xE4, 0x10, 0x8F, 0x00,
                          0xF2, 0xC4, 0xF3, 0x68, 0xF0, 0xD0, 0x03, 0x8F, 0x00, 0x10, 0x2F, 0xE7};
  for (size_t i = 0; i < sizeof prog; i++) ram[0x400 + i] = prog[i];
  apu->spc->pc = 0x400;
  apu->spcCyclesLeft = 0;
  return apu;
}

void BM_ApuBusyDriver(benchmark::State& state) {
  Apu* apu = makeBusyApu();
  // The frame-end catch-up path: run to a guest time, 100 ms of guest time per iteration.
  const uint64_t cycles = kApuCyclesPerSecond / 10;
  apu_schedulePortWrite(apu, 0, 0, 0);
  uint64_t guest = 0;
  for (auto _ : state) {
    guest += cycles;
    apu_runToGuestCycle(apu, guest, cycles + 1);
    apu->dsp->ringRead = apu->dsp->ringWrite;  // a consumer keeps the ring from filling
    benchmark::DoNotOptimize(apu->aram[0x8000]);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
  state.counters["spc_pc"] = apu->spc->pc;
  apu_free(apu);
}
// Ten iterations, the driver's first second: its voices are all heard
// there (they decay to silence a little later), and a fixed count keeps the
// figure from moving with how many iterations fit the run's time.
BENCHMARK(BM_ApuBusyDriver)->Iterations(10)->Unit(benchmark::kMillisecond);

// The same driver in the literal per-cycle form the fast runs are checked against.
void BM_ApuBusyDriverLiteral(benchmark::State& state) {
  const bool before = apu_literal();
  apu_set_literal(true);
  BM_ApuBusyDriver(state);
  apu_set_literal(before);
}
BENCHMARK(BM_ApuBusyDriverLiteral)->Iterations(10)->Unit(benchmark::kMillisecond);

// A machine fresh from reset whose IPL waits for the CPU: the SPC700 polls a
// port and the S-DSP has nothing to play, as on a guest that never talks to
// the APU. 100 ms of APU time per iteration.
void BM_ApuIplWait(benchmark::State& state) {
  Apu* apu = apu_init();
  apu_reset(apu);
  for (auto _ : state) {
    apu_runCycles(apu, kApuCyclesPerSecond / 10);
    apu->dsp->ringRead = apu->dsp->ringWrite;
    benchmark::DoNotOptimize(apu->spc->pc);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
  apu_free(apu);
}
BENCHMARK(BM_ApuIplWait)->Unit(benchmark::kMillisecond);

void BM_DspSampleBusy(benchmark::State& state) {
  Apu* apu = makeBusyApu();
  for (auto _ : state) {
    dsp_cycle(apu->dsp);
    apu->dsp->ringRead = apu->dsp->ringWrite;
  }
  apu_free(apu);
}
BENCHMARK(BM_DspSampleBusy)->Apply(bench_fixed_under_callgrind<100000>);

void BM_RenderAudio(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  Apu* apu = makeBusyApu();
  for (int i = 0; i < 4000; i++) dsp_cycle(apu->dsp);
  rtl_apu_set_override(apu);
  rtl_audio_render_reset();
  RtlSetAudioOutputRate(48000);
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  for (auto _ : state) {
    apu->dsp->ringWrite = apu->dsp->ringRead + 4000;  // a steady fill above the target
    RtlRenderAudio(out.data(), frames, 2);
    benchmark::DoNotOptimize(out.data());
  }
  rtl_apu_set_override(nullptr);
  apu_free(apu);
}
BENCHMARK(BM_RenderAudio)->Arg(512)->Arg(800)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
