// Whole program: start-up, the main loop with pacing off and audio on the
// dummy driver, and shut-down, on a guest that keeps the CPU busy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/base/host_contract.h"
#include "host/app/host_main.h"
#include "runtime/core/beam_frame_driver.h"
#include "runtime/core/common_rtl.h"

namespace {

void BM_WholeProgramFrames(benchmark::State& state) {
  const char* image = KAVOSET_BENCH_GUEST;
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "kavoset-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fs::path dir = tmpl;
  fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    std::FILE* f = std::fopen("config.ini", "w");
    std::fputs("[General]\nDisableFrameDelay = 1\n[Graphics]\nNewRenderer = 1\nWindowScale = 1\n[Sound]\nEnableAudio = 1\n", f);
    std::fclose(f);
  }
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIO_DRIVER", "dummy", 1);
  setenv("RERIRERIRU_RUN_FRAMES", "1200", 1);
  static GameInfo info{};
  info.id = "bench";
  info.run_frame = snes_beam_frame_driver_run_frame;
  info.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
  static GameHost host{};
  host.display_name = "Kavoset bench";
  host.game_info = &info;
  host.players = 2;
  for (auto _ : state) {
    char a0[] = "kavoset_bench", a1[] = "--config", a2[] = "config.ini";
    std::string img = image;
    char* argv[] = {a0, a1, a2, img.data(), nullptr};
    benchmark::DoNotOptimize(rerireriru_desktop_main(&host, 4, argv));
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(1200.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
  unsetenv("RERIRERIRU_RUN_FRAMES");
  fs::current_path(old);
  fs::remove_all(dir);
}
BENCHMARK(BM_WholeProgramFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
