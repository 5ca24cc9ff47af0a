// Guest I/O through the interpreter bridge: frames per second and I/O
// accesses per second of guests that busy-wait on the CPU's registers
// ($4212 polls; the multiply/divide registers) and that upload to the sound
// CPU through its boot ROM's handshake, byte by byte and by words.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "bench/bench_files.h"
#include "bench/bench_callgrind.h"
#include "runtime/core/program_module.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/snes.h"

namespace {

std::vector<uint8_t> read_image(const char* name) {
  return bench_read_file(bench_guest_image(name).c_str());
}

GameInfo g_io_info;

// Boots the guest in the given mode ($7E:0040) and runs it into its loop.
bool boot_guest(const char* name, uint8_t mode) {
  static std::string loaded;
  static std::vector<uint8_t> image;
  if (loaded != name) {
    image = read_image(name);
    loaded = name;
  }
  if (image.empty()) return false;
  g_io_info = GameInfo{};
  g_io_info.id = "io-bench";
  g_io_info.run_frame = snes_beam_frame_driver_run_frame;
  RtlRegisterGame(&g_io_info);
  rtl_apu_set_wallclock_fallback(false);
  if (!SnesInit(image.data(), (int)image.size())) return false;
  RtlReset(1);
  cpu_select_interpreted_program();
  g_ram[0x40] = mode;
  for (int i = 0; i < 3; i++) RtlRunFrame(0);
  return true;
}

// Frames, and the I/O accesses and APU port accesses the frames made (each
// access to $2000-$5FFF counts once, a word access too).
void run_frames(benchmark::State& state, const char* name) {
  if (!boot_guest(name, (uint8_t)state.range(0))) {
    state.SkipWithError("guest image missing or refused");
    return;
  }
  const uint64_t io0 = g_main_cpu_cycles_estimate, apu0 = g_apu_pace_cycles_estimate;
  const uint16_t count0 = (uint16_t)(g_ram[0x10] | g_ram[0x11] << 8);
  uint64_t frames = 0;
  for (auto _ : state) {
    RtlRunFrame(0);
    frames++;
  }
  const double io = (double)((g_main_cpu_cycles_estimate - io0) / 256);
  const double apu = (double)((g_apu_pace_cycles_estimate - apu0) / 256);
  state.counters["frames_per_s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
  state.counters["io_per_s"] = benchmark::Counter(io, benchmark::Counter::kIsRate);
  state.counters["io_per_frame"] = frames ? io / (double)frames : 0.0;
  if (apu > 0) {
    state.counters["apu_port_per_s"] = benchmark::Counter(apu, benchmark::Counter::kIsRate);
    const uint16_t count = (uint16_t)(g_ram[0x10] | g_ram[0x11] << 8);
    state.counters["upload_kib_per_s"] =
        benchmark::Counter(4.0 * (uint16_t)(count - count0), benchmark::Counter::kIsRate);
  }
  rtl_apu_set_wallclock_fallback(true);
}

// Arg 0: $4212 polls for H-blank and V-blank edges; arg 1: multiply/divide.
void BM_IoPollFrames(benchmark::State& state) { run_frames(state, "bench_poll"); }
// Arg 0: the handshake a byte at a time; arg 1: by words.
void BM_IoUploadFrames(benchmark::State& state) { run_frames(state, "bench_upload"); }

}  // namespace

BENCHMARK(BM_IoPollFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IoUploadFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Apply(bench_fixed_under_callgrind<30>);
