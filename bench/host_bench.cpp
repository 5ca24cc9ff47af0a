// Whole program: start-up, the main loop with pacing off and audio on the
// dummy driver, and shut-down, on a guest that keeps the CPU busy. Beside
// the rate of the whole 1,200-frame run, the steady-state rate of its
// frames from the 400th on, past start-up and the first frames' one-time
// work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_files.h"
#include "host/base/host_contract.h"
#include "host/app/host_main.h"
#include "runtime/core/beam_frame_driver.h"
#include "runtime/core/common_rtl.h"
#include "runtime/core/routine_proof.h"

namespace {

// Times of the loop's frames, taken as each frame starts.
constexpr int kSteadyFrom = 400;
struct SteadyClock {
  int frames = 0;
  std::chrono::steady_clock::time_point from, last;
  double rate() const {
    const double s = std::chrono::duration<double>(last - from).count();
    return frames > kSteadyFrom && s > 0 ? (frames - kSteadyFrom) / s : 0.0;
  }
};
SteadyClock s_steady;
void note_frame_start() {
  const auto now = std::chrono::steady_clock::now();
  if (++s_steady.frames == kSteadyFrom) s_steady.from = now;
  s_steady.last = now;
}

void BM_WholeProgramFrames(benchmark::State& state) {
  const std::string image = bench_guest_image("bench_busy");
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
  host.before_frame = note_frame_start;
  double steady = 0;
  for (auto _ : state) {
    s_steady = SteadyClock{};
    char a0[] = "kavoset_bench", a1[] = "--config", a2[] = "config.ini";
    std::string img = image;
    char* argv[] = {a0, a1, a2, img.data(), nullptr};
    benchmark::DoNotOptimize(rerireriru_desktop_main(&host, 4, argv));
    steady = s_steady.rate();
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(1200.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["steady_frames_per_second"] = steady;
  unsetenv("RERIRERIRU_RUN_FRAMES");
  fs::current_path(old);
  fs::remove_all(dir);
  // The program's image check left this image's routine gates set (none of
  // the translated routines matches it): every slot native again, as the
  // benchmarks after this one find it when they run alone.
  routine_proof_clear();
}
BENCHMARK(BM_WholeProgramFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
