// Coverage capture figures: RtlRunFrame frames per second on the same busy
// guest with capture off (0), on (1) and on through the run loop's literal
// form (2), the reference the lean form's records are checked against. The guest's main loop calls a ROM
// subroutine and a routine copied into work RAM, so with capture on every
// instruction is costed and both calls are interpreted call gaps.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_env.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "runtime/core/coverage/tier2_capture.h"

namespace {

// Bank 0 from $8000: the program below, hand-assembled.
const uint8_t kProgram[] = {
    0x78, 0x18, 0xFB,              // 8000 SEI; CLC; XCE
    0xC2, 0x30,                    // 8003 REP #$30
    0xA2, 0xFF, 0x01, 0x9A,        // 8005 LDX #$01FF; TXS
    0xA9, 0x00, 0x00, 0x5B,        // 8009 LDA #0; TCD
    0xE2, 0x20, 0x48, 0xAB,        // 800D SEP #$20; PHA; PLB
    0xA2, 0x00, 0x00,              // 8011 LDX #0
    0xBD, 0x40, 0x80,              // 8014 copy: LDA $8040,X
    0x9F, 0x00, 0x20, 0x7E,        // 8017 STA $7E2000,X
    0xE8,                          // 801B INX
    0xE0, 0x08, 0x00,              // 801C CPX #8
    0xD0, 0xF3,                    // 801F BNE copy
    0xA9, 0x80, 0x8D, 0x00, 0x42,  // 8021 LDA #$80; STA NMITIMEN
    0xC2, 0x20,                    // 8026 REP #$20
    0x20, 0x34, 0x80,              // 8028 loop: JSR $8034
    0x22, 0x00, 0x20, 0x7E,        // 802B JSL $7E2000
    0x80, 0xF7,                    // 802F BRA loop
    0xEA, 0xEA, 0xEA,              // 8031
    0xAF, 0x10, 0x00, 0x7E,        // 8034 sub: LDA $7E0010
    0x1A,                          // 8038 INC A
    0x8F, 0x10, 0x00, 0x7E,        // 8039 STA $7E0010
    0x60,                          // 803D RTS
    0xEA, 0xEA,                    // 803E
    0xAD, 0x12, 0x00,              // 8040 work-RAM routine: LDA $0012
    0x1A,                          // 8043 INC A
    0x8D, 0x12, 0x00,              // 8044 STA $0012
    0x6B,                          // 8047 RTL
    0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA,
    0xC2, 0x20, 0x48,              // 8050 nmi: REP #$20; PHA
    0xE2, 0x20, 0xAD, 0x10, 0x42,  // 8053 SEP #$20; LDA RDNMI
    0xC2, 0x20, 0x68, 0x40,        // 8058 REP #$20; PLA; RTI
};

std::vector<uint8_t> build_image() {
  std::vector<uint8_t> img(0x20000, 0xFF);
  std::memcpy(img.data(), kProgram, sizeof kProgram);
  img[0x7FEA] = 0x50, img[0x7FEB] = 0x80;  // native NMI
  img[0x7FFC] = 0x00, img[0x7FFD] = 0x80;  // reset
  uint8_t* h = img.data() + 0x7FC0;
  std::memcpy(h, "KAVOSET COVERAGE BNCH", 21);
  h[0x15] = 0x20, h[0x16] = 0x00, h[0x17] = 0x07, h[0x18] = 0x00, h[0x19] = 0x01, h[0x1A] = 0x33, h[0x1B] = 0x00;
  h[0x1C] = 0xFF, h[0x1D] = 0xFF, h[0x1E] = 0x00, h[0x1F] = 0x00;
  unsigned sum = 0;
  for (uint8_t v : img) sum += v;
  sum &= 0xFFFF;
  unsigned comp = sum ^ 0xFFFF;
  h[0x1C] = (uint8_t)comp, h[0x1D] = (uint8_t)(comp >> 8), h[0x1E] = (uint8_t)sum, h[0x1F] = (uint8_t)(sum >> 8);
  return img;
}

GameInfo g_coverage_bench_info;

// The capture's clock stands still while a benchmark runs: its flush and
// checkpoint come by wall-clock seconds, so with the real clock a run under
// callgrind (50-100 times slower) or a longer run wrote more of them per
// frame, and the figure moved with the run's length. The checkpoint's own
// cost is BM_CoverageCheckpoint's.
int64_t frozen_clock() { return 1000000; }

// Capture on or off for image, with a fresh folder of the run's own (two
// benchmark runs never share files); false when the machine refused it.
bool boot_capture(benchmark::State& state, bool on, std::filesystem::path* dir, BenchEnv* env) {
  static std::vector<uint8_t> image = build_image();
  std::string tmpl = (std::filesystem::temp_directory_path() / "kavoset-coverage-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return false;
  }
  *dir = tmpl;
  env->set("RERIRERIRU_COVERAGE_DIR", dir->c_str());
  tier2_capture_reset_for_test();
  tier2_capture_set_clock_for_test(frozen_clock);
  tier2_capture_configure(0, -1, on ? 1 : 0);
  g_coverage_bench_info = GameInfo{};
  g_coverage_bench_info.id = "coverage-bench";
  g_coverage_bench_info.run_frame = snes_beam_frame_driver_run_frame;
  RtlRegisterGame(&g_coverage_bench_info);
  if (!SnesInit(image.data(), (int)image.size())) {
    state.SkipWithError("machine refused the image");
    return false;
  }
  RtlReset(1);
  cpu_select_program(nullptr, 0, nullptr, 0);
  return true;
}

// Capture off again (so the exit handlers write nothing more), the real
// clock back and the run's folder gone.
void end_capture(const std::filesystem::path& dir) {
  tier2_capture_reset_for_test();
  tier2_capture_set_clock_for_test(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_FramesCapture(benchmark::State& state) {
  const bool on = state.range(0) != 0;
  std::filesystem::path dir;
  BenchEnv env;
  if (!boot_capture(state, on, &dir, &env)) return end_capture(dir);
  const bool lean_before = interp_bridge_lean_capture();
  interp_bridge_set_lean_capture(state.range(0) != 2);
  RtlRunFrame(0);
  uint64_t frames = 0;
  for (auto _ : state) {
    RtlRunFrame(0);
    frames++;
  }
  state.counters["frames_per_s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
  state.SetLabel(!on ? "capture off" : state.range(0) == 2 ? "capture on, literal loop" : "capture on");
  interp_bridge_set_lean_capture(lean_before);
  end_capture(dir);
}

// One whole checkpoint of the busy guest's records after 60 frames of
// capture: what the five-second timer costs each time it fires.
void BM_CoverageCheckpoint(benchmark::State& state) {
  std::filesystem::path dir;
  BenchEnv env;
  if (!boot_capture(state, true, &dir, &env)) return end_capture(dir);
  tier2_capture_set_identity("bench", "coverage-bench", "prog", "lorom");
  for (int f = 0; f < 60; f++) RtlRunFrame(0);
  const std::string path = (dir / "checkpoint.json").string();
  for (auto _ : state) Tier2CoverageWriteManifest(path.c_str(), rtl_game_title());
  std::error_code ec;
  state.counters["bytes"] = (double)std::filesystem::file_size(path, ec);
  end_capture(dir);
}

}  // namespace

BENCHMARK(BM_FramesCapture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoverageCheckpoint)->Unit(benchmark::kMicrosecond);
