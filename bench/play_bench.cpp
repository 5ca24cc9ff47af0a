// Play services on a busy guest: a plain frame (run and draw), a frame with
// run-ahead 4, and rewind capture, each also reported against the plain
// frame ("x_plain_frame").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_files.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/program_module.h"
#include "services/play/rewind.h"
#include "services/play/runahead.h"

namespace {

std::vector<uint8_t> s_image;
GameInfo s_info{};

void boot() {
  if (s_image.empty()) {
    s_image = bench_read_file(bench_guest_image("bench_busy").c_str());
    if (s_image.empty()) return;
    s_info.id = "bench-play";
    s_info.run_frame = snes_beam_frame_driver_run_frame;
    s_info.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
    s_info.save_prefix = "save";
  }
  RtlRegisterGame(&s_info);
  SnesInit(s_image.data(), (int)s_image.size());
  RtlReset(1);
  cpu_select_interpreted_program();
  for (int i = 0; i < 10; ++i) RtlRunFrame(0);
}

void plain_frame() {
  RtlRunFrame(0);
  snes_beam_frame_driver_draw_ppu_frame();
}

// Runs `fn` as the measured work and, untimed between iterations, one plain
// frame, so that "x_plain_frame" compares both under the same load.
template <typename Fn>
void timed(benchmark::State& state, Fn fn) {
  using clock = std::chrono::steady_clock;
  boot();
  double work = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    fn();
    work += std::chrono::duration<double>(clock::now() - t0).count();
    state.PauseTiming();
    auto t1 = clock::now();
    plain_frame();
    plain += std::chrono::duration<double>(clock::now() - t1).count();
    state.ResumeTiming();
  }
  state.counters["x_plain_frame"] = plain > 0 ? work / plain : 0.0;
}

void BM_PlayPlainFrame(benchmark::State& state) {
  timed(state, plain_frame);
}
BENCHMARK(BM_PlayPlainFrame)->Unit(benchmark::kMicrosecond);

void draw_capture(uint32_t*, int) { snes_beam_frame_driver_draw_ppu_frame(); }

void BM_PlayRunAheadFrame(benchmark::State& state) {
  uint32_t context = 0;
  snes_runahead_set_capture(draw_capture, &context);
  snes_runahead_set_frames((int)state.range(0));
  timed(state, [] { snes_runahead_run_frame(0); });
  snes_runahead_reset();
}
BENCHMARK(BM_PlayRunAheadFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

std::vector<uint32_t> s_frame(256 * 224, 0x00336699);

// Rewind's per-frame work at a snapshot interval: 1 is the cost of one
// capture, 6 (the default) the share each frame pays.
void BM_PlayRewind(benchmark::State& state) {
  snes_rewind_shutdown();
  snes_rewind_set_defaults(1, 60, (int)state.range(0));
  snes_rewind_configure();
  timed(state, [] {
    snes_rewind_note_framebuffer(s_frame.data(), 256, 224);
    snes_rewind_note_frame();
  });
  snes_rewind_shutdown();
  snes_rewind_set_defaults(1, 60, 6);
}
BENCHMARK(BM_PlayRewind)->ArgName("interval")->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
