// Whole program: start-up, the main loop with pacing off and audio on the
// dummy driver, and shut-down, on a guest that keeps the CPU busy. Beside
// the rate of the whole 1,200-frame run, the steady-state rate of its
// frames from the 400th on, past start-up and the first frames' one-time
// work. At the window scale the argument names (0: the executable's
// default) and at 1x: SDL's software renderer scales every
// frame to the window.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_env.h"
#include "bench/bench_files.h"
#include "host/base/host_contract.h"
#include "host/app/host_main.h"
#include "host/video/frame_present.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/routine_proof.h"

namespace {

// Times of the loop's frames, taken as each frame starts.
constexpr int kSteadyFrom = 400;
struct SteadyClock {
  int frames = 0;
  bool dummy_video = false;  // the run's video driver was SDL's dummy one
  std::chrono::steady_clock::time_point from, last;
  double rate() const {
    const double s = std::chrono::duration<double>(last - from).count();
    return frames > kSteadyFrom && s > 0 ? (frames - kSteadyFrom) / s : 0.0;
  }
};
SteadyClock s_steady;
void note_frame_start() {
  const auto now = std::chrono::steady_clock::now();
  if (s_steady.frames == 0) {
    const char* video = SDL_GetCurrentVideoDriver();
    s_steady.dummy_video = video && std::strcmp(video, "dummy") == 0;
  }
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
    // Written either way: the setting outlives a run in the process, and 0
    // is what the program reads when the file has none.
    std::fprintf(f, "[General]\nDisableFrameDelay = 1\n[Graphics]\nNewRenderer = 1\nWindowScale = %d\n"
                    "[Sound]\nEnableAudio = 1\n",
                 (int)state.range(0));
    std::fclose(f);
  }
  // Both names of each driver setting: SDL reads the newer one first, and a
  // window benchmark before this one may have left it naming X11.
  BenchEnv env;
  env.set("SDL_VIDEO_DRIVER", "dummy");
  env.set("SDL_VIDEODRIVER", "dummy");
  env.set("SDL_AUDIO_DRIVER", "dummy");
  env.set("SDL_AUDIODRIVER", "dummy");
  env.set("RERIRERIRU_RUN_FRAMES", "1200");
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
  bool dummy_video = true;
  for (auto _ : state) {
    s_steady = SteadyClock{};
    char a0[] = "kavoset_bench", a1[] = "--config", a2[] = "config.ini";
    std::string img = image;
    char* argv[] = {a0, a1, a2, img.data(), nullptr};
    benchmark::DoNotOptimize(rerireriru_desktop_main(&host, 4, argv));
    steady = s_steady.rate();
    dummy_video = dummy_video && s_steady.dummy_video;
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(1200.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["steady_frames_per_second"] = steady;
  state.counters["window_scale"] = g_current_window_scale;  // the scale the window had
  fs::current_path(old);
  fs::remove_all(dir);
  // The program's image check left this image's routine gates set (none of
  // the translated routines matches it): every slot native again, as the
  // benchmarks after this one find it when they run alone.
  routine_proof_clear();
  // A real window presents every frame and would be timed instead.
  if (!dummy_video) state.SkipWithError("the program did not run on SDL's dummy video driver");
}
BENCHMARK(BM_WholeProgramFrames)
    ->ArgName("window_scale")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
