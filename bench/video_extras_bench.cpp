// Video extras: a widescreen frame with and without margin fills, the HD
// mode 7 super-sampled frame, and the colour look-up pass over a picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "snes/video/color_lut.h"
#include "snes/video/ppu.h"
#include "snes/video/widescreen.h"

namespace {

struct ExtrasScene {
  Ppu* ppu = ppu_init();
  int extra;
  std::vector<uint32_t> surface;

  ExtrasScene(uint8_t bgmode, int e) : extra(e), surface((size_t)(256 + 2 * e) * 224) {
    uint32_t seed = 777;
    auto rnd = [&]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (auto& w : ppu->vram) w = (uint16_t)rnd();
    for (auto& c : ppu->cgram) c = (uint16_t)(rnd() & 0x7FFF);
    for (auto& o : ppu->oam) o = (uint16_t)rnd();
    auto w = [&](uint8_t r, uint8_t v) { ppu_write(ppu, r, v); };
    w(0x00, 0x0F);
    w(0x05, bgmode);
    w(0x07, 0x01);
    w(0x08, 0x11);
    w(0x09, 0x21);
    w(0x0B, 0x32);
    w(0x0C, 0x04);
    w(0x1B, 0xB5);
    w(0x1B, 0x00);
    w(0x1C, 0x4A);
    w(0x1C, 0x00);
    w(0x1D, 0xB6);
    w(0x1D, 0xFF);
    w(0x1E, 0xB5);
    w(0x1E, 0x00);
    w(0x2C, 0x17);
    w(0x2D, 0x04);
    w(0x30, 0x02);
    w(0x31, 0x41);
  }
  ~ExtrasScene() { ppu_free(ppu); }

  void frame(void (*setup)(Ppu*)) {
    PpuBeginDrawing(ppu, reinterpret_cast<uint8_t*>(surface.data()), (size_t)(256 + 2 * extra) * 4, kPpuRenderFast);
    PpuSetExtraSpace(ppu, (uint32_t)extra);
    if (setup) setup(ppu);
    for (int l = 1; l <= 224; l++) ppu_runLine(ppu, l);
  }
};

void BM_WidescreenFramePlainMargins(benchmark::State& state) {
  ExtrasScene s(0x01, 64);
  for (auto _ : state) {
    s.frame(nullptr);
    benchmark::DoNotOptimize(s.surface.data());
  }
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WidescreenFramePlainMargins);

void BM_WidescreenFrameMirroredMargins(benchmark::State& state) {
  ExtrasScene s(0x01, 64);
  for (auto _ : state) {
    s.frame([](Ppu* p) {
      PpuSetWidescreenLayerMirror(p, 0x3);
      PpuSetWidescreenLayerStretchBand(p, 2, 1, 225);
    });
    benchmark::DoNotOptimize(s.surface.data());
  }
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WidescreenFrameMirroredMargins);

void BM_Mode7HdFrame(benchmark::State& state) {
  const uint32_t scale = (uint32_t)state.range(0);
  ExtrasScene s(0x07, 0);
  std::vector<uint32_t> hd((size_t)256 * scale * 224 * scale);
  PpuBindMode7HdSurface(s.ppu, hd.data(), hd.size() * 4, 256 * scale * 4, 256, 224, scale);
  for (auto _ : state) {
    s.frame(nullptr);
    benchmark::DoNotOptimize(hd.data());
  }
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mode7HdFrame)->Arg(2)->Arg(4);

void BM_ColorLutMapPicture(benchmark::State& state) {
  snes_color_lut_setup_kind(kSnesColorLutCrt);
  std::vector<uint32_t> src(256 * 224), dst(256 * 224);
  for (size_t i = 0; i < src.size(); i++) src[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFF;
  for (auto _ : state) {
    snes_color_lut_map(src.data(), dst.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["pixels/s"] =
      benchmark::Counter((double)state.iterations() * (double)src.size(), benchmark::Counter::kIsRate);
  snes_color_lut_setup_kind(kSnesColorLutRaw);
}
BENCHMARK(BM_ColorLutMapPicture);

}  // namespace
