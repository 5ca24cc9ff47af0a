// PPU draw half: a busy frame (four layers, 128 sprites, both windows,
// colour math with the sub screen) replayed and drawn line by line.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_callgrind.h"
#include "snes/video/ppu.h"

namespace {

struct BusyScene {
  Ppu* ppu;
  std::vector<uint32_t> surface;

  explicit BusyScene(uint8_t bgmode, bool full_math = false, bool direct = false)
      : ppu(ppu_init()), surface(256 * 224) {
    uint32_t seed = 12345;
    auto rnd = [&]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int i = 0; i < 0x8000; i++) ppu->vram[i] = (uint16_t)rnd();
    for (int i = 0; i < 256; i++) ppu->cgram[i] = (uint16_t)(rnd() & 0x7FFF);
    // Maps at $0000-$0FFF with tiles from $2000 up; keep map entries sane.
    for (int i = 0; i < 0x1000; i++) ppu->vram[i] = (uint16_t)(rnd() & 0xFFFF);
    for (int s = 0; s < 128; s++) {
      ppu->oam[s * 2] = (uint16_t)(((s * 37) & 0xFF) | ((s * 13) % 200) << 8);
      ppu->oam[s * 2 + 1] = (uint16_t)(rnd() & 0xFFFF);
    }
    for (int i = 0; i < 32; i++) ppu->high_oam[i] = (uint8_t)(rnd() & 0xAA);
    auto w = [&](uint8_t r, uint8_t v) { ppu_write(ppu, r, v); };
    w(0x00, 0x0F);
    w(0x01, 0x62);  // 16x16 / 32x32 sprites at $4000
    w(0x05, bgmode);
    for (int l = 0; l < 4; l++) w((uint8_t)(0x07 + l), (uint8_t)(l << 2));
    w(0x0B, 0x32);
    w(0x0C, 0x54);
    w(0x2C, 0x1F);
    w(0x2D, 0x06);
    w(0x2E, 0x03);
    w(0x26, 40);
    w(0x27, 180);
    w(0x28, 100);
    w(0x29, 240);
    w(0x23, 0x2A);
    w(0x2A, 0x06);
    w(0x25, 0x20);
    w(0x30, 0x12);
    w(0x31, 0x43);
    w(0x32, 0xE4);
    if (full_math) {
      // Half-add of the sub screen on every column and every source: the
      // transparency most screens of a game use.
      w(0x2D, 0x13);
      w(0x30, 0x02);
      w(0x31, 0x7F);
    }
    if (direct) w(0x30, (uint8_t)(ppu->regs.cgwsel | 1));  // BG1 in direct colour
    g_ppu = ppu;
    ppu_rasterReset();
    ppu_rasterBegin(ppu);
    // A few raster writes: scroll changes down the frame.
    for (int line = 0; line < 224; line += 16) {
      ppu_rasterRecord(0x210D, line, (uint8_t)line);
      ppu_rasterRecord(0x210D, line, 0);
    }
  }
  ~BusyScene() {
    ppu_rasterReset();
    g_ppu = nullptr;
    ppu_free(ppu);
  }

  void draw_half(uint32_t flags) {
    PpuBeginDrawing(ppu, reinterpret_cast<uint8_t*>(surface.data()), 1024, flags);
    PpuSetExtraSpace(ppu, 0);
    ppu_rasterRenderBegin(ppu);
    ppu_rasterApplyLine(ppu, 261);
    for (int l = 1; l <= 224; l++) {
      ppu_rasterApplyLine(ppu, l - 1);
      ppu_runLine(ppu, l);
    }
    ppu_rasterRenderEnd(ppu);
  }
};

void run(benchmark::State& state, uint8_t bgmode, uint32_t flags, bool full_math = false, bool line_fast = true,
         bool direct = false) {
  BusyScene scene(bgmode, full_math, direct);
  const bool was = ppu_line_fast_enabled();
  ppu_set_line_fast(line_fast);
  for (auto _ : state) {
    scene.draw_half(flags);
    benchmark::DoNotOptimize(scene.surface.data());
  }
  ppu_set_line_fast(was);
  state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PpuDrawHalf_Mode0FourLayers(benchmark::State& state) { run(state, 0x00, kPpuRenderFast); }
void BM_PpuDrawHalf_Mode1(benchmark::State& state) { run(state, 0x09, kPpuRenderFast); }
void BM_PpuDrawHalf_Mode7(benchmark::State& state) { run(state, 0x07, kPpuRenderFast); }
void BM_PpuDrawHalf_Mode0Reference(benchmark::State& state) { run(state, 0x00, 0); }
void BM_PpuDrawHalf_Mode1ColorMath(benchmark::State& state) { run(state, 0x09, kPpuRenderFast, true); }
// The same frame through the literal loops of the line renderer.
void BM_PpuDrawHalf_Mode1ColorMathLiteral(benchmark::State& state) { run(state, 0x09, kPpuRenderFast, true, false); }
void BM_PpuDrawHalf_Mode1ColorMathReference(benchmark::State& state) { run(state, 0x09, 0, true); }
// Mode 4 (BG1 8 bits, BG2 2 bits, offset-per-tile from BG3's map) and mode 5
// (hi-res: 16-pixel-wide tiles, both screens) with the same colour math.
void BM_PpuDrawHalf_Mode4(benchmark::State& state) { run(state, 0x04, kPpuRenderFast, true); }
void BM_PpuDrawHalf_Mode4Reference(benchmark::State& state) { run(state, 0x04, 0, true); }
void BM_PpuDrawHalf_Mode5(benchmark::State& state) { run(state, 0x05, kPpuRenderFast, true); }
void BM_PpuDrawHalf_Mode5Reference(benchmark::State& state) { run(state, 0x05, 0, true); }
// Mode 3 (BG1 8 bits, BG2 4 bits) with BG1 in direct colour on both screens.
void BM_PpuDrawHalf_Mode3Direct(benchmark::State& state) { run(state, 0x03, kPpuRenderFast, true, true, true); }
void BM_PpuDrawHalf_Mode3DirectReference(benchmark::State& state) { run(state, 0x03, 0, true, true, true); }

BENCHMARK(BM_PpuDrawHalf_Mode0FourLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode1)->Unit(benchmark::kMicrosecond)->Apply(bench_fixed_under_callgrind<60>);
BENCHMARK(BM_PpuDrawHalf_Mode7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode0Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode1ColorMath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode1ColorMathLiteral)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode1ColorMathReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode4Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode5Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode3Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PpuDrawHalf_Mode3DirectReference)->Unit(benchmark::kMicrosecond);

}  // namespace
