// Presentation per frame through the OpenGL renderer: the plain quad and a
// two-pass preset (under Mesa's software rasterizer when run under Xvfb).
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/bench_env.h"
#include "bench/bench_files.h"
#include "host/base/host_globals.h"
#include "host/video/opengl.h"
#include "host/config/qvr_config.h"
#include "host/video/renderer.h"

namespace {

void present_frame(const RendererFuncs& t) {
  uint8_t* px = nullptr;
  int pitch = 0;
  t.BeginDraw(256, 224, &px, &pitch);
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 256; ++x) reinterpret_cast<uint32_t*>(px + y * pitch)[x] = (uint32_t)(x * y);
  t.EndDraw();
}

void present_loop(benchmark::State& state, const char* shader) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display (scripts/bench runs under Xvfb)");
    return;
  }
  BenchEnv env;
  env.set("SDL_VIDEO_DRIVER", "x11");
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    state.SkipWithError("SDL_Init failed");
    return;
  }
  HostConfig saved = g_config;
  g_config.output_method = 2;
  g_config.shader = shader;
  g_config.disable_frame_delay = true;
  RendererFuncs t{};
  rerireriru_opengl_set_vsync(0);
  OpenGLRenderer_Create(&t);
  SDL_Window* w = SDL_CreateWindow("bench", 1024, 896, SDL_WINDOW_OPENGL);
  if (!w || !t.Init(w)) {
    state.SkipWithError("no OpenGL window");
    SDL_Quit();
    return;
  }
  // The first frames compile the shaders for the driver (on a machine
  // without the driver's shader cache, several times a frame's cost) and
  // size the passes' targets: done before the timed loop, whose single
  // iteration under callgrind would count them.
  for (int i = 0; i < 3; ++i) present_frame(t);
  for (auto _ : state) present_frame(t);
  SDL_DestroyWindow(w);
  SDL_Quit();
  g_config = saved;
}

void BM_PresentPlainQuad(benchmark::State& state) { present_loop(state, nullptr); }
void BM_PresentTwoPassPreset(benchmark::State& state) {
  static std::string preset = bench_source_file("tests/present/fixtures/two_pass.glslp");
  present_loop(state, preset.c_str());
}
BENCHMARK(BM_PresentPlainQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentTwoPassPreset)->Unit(benchmark::kMicrosecond);

}  // namespace
