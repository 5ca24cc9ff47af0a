// Real translated routines against the interpreter running their listings:
// $03:8861 (the update-list start, a seven-pass copy loop), $03:85F8 (all
// 128 sprite entries hidden, 16 passes of 16 stores) and $20:8006 on its
// longest scene path, with $03:E0C4, $0D:D462, $0D:DB80 and $0D:F009 (the
// routines whose calls run through the call-name stack) counted the same
// way. Every iteration starts from the same state with the clocks put back,
// so the figures do not depend on what ran before. The paired benchmarks
// run both forms in turns and give the speed-up itself; each has its
// translated half alone beside it too (`_Translated`), whose host
// instructions callgrind counts without the interpreter's; under callgrind
// every one of them runs a fixed number of times after one outside the
// count.
// BM_ImageCheck is the load-time check of every translated routine against
// the image (well under 10 ms is the goal).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/bench_callgrind.h"
#include "generated/dispatch_v2.h"
#include "generated/kitgen_manifest.h"
#include "generated/routine_kit.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/routine_proof.h"
#include "snes/machine/snes.h"

uint32_t fn_03_8861_M1X1(CpuState* cpu);
uint32_t bank_03_85F8_M1X1(CpuState* cpu);
uint32_t fn_0D_E003_M1X1(CpuState* cpu);
uint32_t bank_03_D56B_M1X1(CpuState* cpu);

namespace {

std::vector<uint8_t> s_image;
GameInfo s_info;

// A 2 MiB LoROM image holding every listing window; built and loaded on
// each benchmark's first use, since other benchmarks load images of their own.
void machine() {
  if (s_image.empty()) {
    s_image.assign(0x200000, 0);
    std::memcpy(&s_image[0x7FC0], "KAVOSET LISTING BENCH", 21);
    s_image[0x7FD5] = 0x20;
    s_image[0x7FD7] = 0x0B;
    s_image[0x7FDA] = 0x33;
    s_image[0x7FFC] = 0x00;
    s_image[0x7FFD] = 0xFF;
    s_image[0x7F00] = 0xDB;  // STP at the reset vector
    for (uint32_t w = 0; w < kKitgenWindowCount; w++)
      for (uint32_t c = 0; c < kKitgenWindows[w]->chunk_count; c++) {
        const KitgenChunk& ch = kKitgenWindows[w]->chunks[c];
        uint32_t at = ((ch.addr24 >> 16) & 0x3F) << 15 | (ch.addr24 & 0x7FFF);
        std::memcpy(&s_image[at], ch.bytes, ch.size);
      }
  }
  s_info = GameInfo{};
  s_info.id = "listing-bench";
  s_info.save_prefix = "save";
  RtlRegisterGame(&s_info);
  SnesInit(s_image.data(), (int)s_image.size());
  RtlReset(1);
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
  // Every slot native: an image check run earlier in the process (the
  // whole-program benchmark's) leaves the gates of another image set, and
  // the translated callees would then run on the interpreter.
  routine_proof_clear();
}

// The translated side ran natively: no callee went to the interpreter.
// A figure that mixed in interpreted callees would be false, so it fails.
bool ran_natively(benchmark::State& state, uint64_t steps) {
  if (steps == 0) return true;
  char why[128];
  std::snprintf(why, sizeof why, "the translated side ran %llu interpreter steps: a routine gate is off",
                (unsigned long long)steps);
  state.SkipWithError(why);
  return false;
}

// The same start for every iteration: registers, a JSR or JSL frame, the
// cells the path reads, the beam in horizontal blank and the clocks.
void start(uint8_t pb, uint8_t db, int kind) {
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.flag_d = 0;
  g_cpu.D = 0;
  g_cpu.DB = db;
  g_cpu.PB = pb;
  // The frame goes straight into the stack page: the runs, not the setup,
  // are what is measured.
  if (kind == 3) g_ram[0x01F0] = 0x00;
  uint16_t s = kind == 3 ? 0x01EF : 0x01F0;
  g_ram[s] = 0x90;
  g_ram[(uint16_t)(s - 1)] = 0x02;
  g_cpu.S = (uint16_t)(s - 2);
  g_cpu.open_bus = 0;
  g_cpu.host_return_valid = (uint8_t)kind;
  cpu_mirrors_to_p(&g_cpu);
  g_trovik_stack_top = 0;
  g_cpu.cycles = 0;
  g_cpu.master_cycles = 1000000;
  g_cpu.block_start_master = 1000000;
  snes_refresh_state_set(0, 1000000);
  g_snes->vPos = 100;
  g_snes->hPos = 1030;
  g_snes->irqCondition = 1;
}

// $20:8006 with scene $95 and the counter at 8: the dispatch tests, the
// pattern end and its register writes.
void scene_95() {
  start(0x20, 0x00, 3);
  g_ram[0x0101] = 0x95;
  g_ram[0x037C] = 0x08;
}

void update_list() {
  start(0x03, 0x03, 2);
  g_ram[0x077A] = 1;
}

void hide_sprites() { start(0x03, 0x03, 2); }

// The beam is held where start() puts it: the interpreter's runs move the
// machine on with their bus timing, and a beam that left horizontal blank
// would lengthen the waits and so the path being measured.
// Each half runs once before its timed loop, so that no cold first run
// (the caches a run fills) weighs in its figure or its count.
template <void (*Setup)(), uint32_t Addr>
void run_translated(benchmark::State& state, TrovikEntryFn fn) {
  machine();
  snes_program_module_select(&g_program_module);
  snes_beam_hold(1);
  const uint64_t steps_before = g_interp_bridge_steps;
  Setup();
  benchmark::DoNotOptimize(fn(&g_cpu));
  for (auto _ : state) {
    Setup();
    benchmark::DoNotOptimize(fn(&g_cpu));
  }
  snes_beam_hold(0);
  if (!ran_natively(state, g_interp_bridge_steps - steps_before)) return;
  state.counters["cpu_cycles"] = (double)g_cpu.cycles;
}

template <void (*Setup)(), uint32_t Addr>
void run_interpreted(benchmark::State& state) {
  machine();
  cpu_select_interpreted_program();
  snes_beam_hold(1);
  Setup();
  benchmark::DoNotOptimize(interp_bridge_run(&g_cpu, Addr));
  for (auto _ : state) {
    Setup();
    benchmark::DoNotOptimize(interp_bridge_run(&g_cpu, Addr));
  }
  snes_beam_hold(0);
  state.counters["cpu_cycles"] = (double)g_cpu.cycles;
  snes_program_module_select(&g_program_module);
}

// Under callgrind each half runs this many times after its first run, and
// each pair of slices this many.
constexpr int64_t kHalfRuns = 500, kPairedRuns = 3;

// Both forms in alternating slices of one benchmark, so that a change in
// the machine's load between two benchmarks cannot tilt the ratio: counters
// give each form's thread time per run and the speed-up.
uint64_t thread_ns() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

template <void (*Setup)(), uint32_t Addr>
void run_paired(benchmark::State& state, TrovikEntryFn fn, int slice) {
  machine();
  snes_beam_hold(1);
  uint64_t native = 0, interpreted = 0, runs = 0, native_steps = 0;
  // Both forms once before the timed loop, as each half alone does.
  snes_program_module_select(&g_program_module);
  Setup();
  benchmark::DoNotOptimize(fn(&g_cpu));
  cpu_select_interpreted_program();
  Setup();
  benchmark::DoNotOptimize(interp_bridge_run(&g_cpu, Addr));
  for (auto _ : state) {
    snes_program_module_select(&g_program_module);
    const uint64_t steps_before = g_interp_bridge_steps;
    uint64_t t0 = thread_ns();
    for (int i = 0; i < slice; i++) {
      Setup();
      benchmark::DoNotOptimize(fn(&g_cpu));
    }
    uint64_t t1 = thread_ns();
    native_steps += g_interp_bridge_steps - steps_before;
    cpu_select_interpreted_program();
    uint64_t t2 = thread_ns();
    for (int i = 0; i < slice; i++) {
      Setup();
      benchmark::DoNotOptimize(interp_bridge_run(&g_cpu, Addr));
    }
    uint64_t t3 = thread_ns();
    native += t1 - t0;
    interpreted += t3 - t2;
    runs += (uint64_t)slice;
  }
  snes_beam_hold(0);
  snes_program_module_select(&g_program_module);
  if (!ran_natively(state, native_steps)) return;
  state.counters["translated_ns"] = (double)native / (double)runs;
  state.counters["interpreted_ns"] = (double)interpreted / (double)runs;
  state.counters["speedup"] = native ? (double)interpreted / (double)native : 0.0;
}

void BM_Routine_03_8861_Translated(benchmark::State& s) { run_translated<update_list, 0x038861>(s, fn_03_8861_M1X1); }
void BM_Routine_03_8861_Interpreted(benchmark::State& s) { run_interpreted<update_list, 0x038861>(s); }
void BM_Routine_03_85F8_Translated(benchmark::State& s) {
  run_translated<hide_sprites, 0x0385F8>(s, bank_03_85F8_M1X1);
}
void BM_Routine_03_85F8_Interpreted(benchmark::State& s) { run_interpreted<hide_sprites, 0x0385F8>(s); }
void BM_Routine_20_8006_Translated(benchmark::State& s) { run_translated<scene_95, 0x208006>(s, bank_20_8006_M1X1); }
void BM_Routine_20_8006_Interpreted(benchmark::State& s) { run_interpreted<scene_95, 0x208006>(s); }
void BM_Routine_03_8861_Paired(benchmark::State& s) { run_paired<update_list, 0x038861>(s, fn_03_8861_M1X1, 1024); }
void BM_Routine_03_85F8_Paired(benchmark::State& s) { run_paired<hide_sprites, 0x0385F8>(s, bank_03_85F8_M1X1, 64); }
void BM_Routine_20_8006_Paired(benchmark::State& s) { run_paired<scene_95, 0x208006>(s, bank_20_8006_M1X1, 1024); }
// The whole check over the listing image: every proof hashed through the
// cartridge mapping and every slot decided.
void BM_ImageCheck(benchmark::State& state) {
  machine();
  RoutineProofCounts c{};
  for (auto _ : state) benchmark::DoNotOptimize(routine_proof_check(&g_program_module, g_snes->cart, &c));
  routine_proof_clear();
  state.counters["routines"] = (double)c.translated;
  state.counters["matching"] = (double)c.matching;
}

BENCHMARK(BM_ImageCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Routine_03_8861_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_03_8861_Interpreted)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_03_85F8_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_03_85F8_Interpreted)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_20_8006_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_20_8006_Interpreted)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_03_8861_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
BENCHMARK(BM_Routine_03_85F8_Paired)->Apply(bench_fixed_under_callgrind<30>);
BENCHMARK(BM_Routine_20_8006_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
// $03:D56B: slots 8 down to 0 reset through nine calls of $03:CDE2.
void reset_slots() {
  start(0x03, 0x03, 2);
  g_ram[0x009E] = 2;
}
void BM_Routine_03_D56B_Paired(benchmark::State& s) { run_paired<reset_slots, 0x03D56B>(s, bank_03_D56B_M1X1, 1024); }
BENCHMARK(BM_Routine_03_D56B_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_03_D56B_Translated(benchmark::State& s) { run_translated<reset_slots, 0x03D56B>(s, bank_03_D56B_M1X1); }
BENCHMARK(BM_Routine_03_D56B_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);

// $0D:E003, the contact scan of slot 3 against 16 slots in use: 16 box
// tests (the pair with itself overlapping, so one response with both
// reversals), 15 marks cleared through the mid-loop entry's code.
void contact_scan() {
  start(0x0D, 0x0D, 2);
  g_ram[0x09] = 0x01;
  g_ram[0x5C] = 0x01;
  g_ram[0x9E] = 0x03;
  g_cpu.X = 16;
  for (int s = 0; s < 16; s++) {
    g_ram[0x10 + s] = 1;
    g_ram[0x1C + s] = 0x02;
    g_ram[0x29 + s] = 0x00;
    g_ram[0x03D9 + s] = 0;
    g_ram[0x0481 + s] = 0;
    for (int k = 0; k < 4; k++) g_ram[0x0FA0 + 4 * s + k] = (uint8_t)(0xC0 + 4 * s + k);
  }
  for (int k = 0; k < 4; k++) g_ram[0x0FA0 + 12 + k] = 0x40;
}
void BM_Routine_0D_E003_Paired(benchmark::State& s) { run_paired<contact_scan, 0x0DE003>(s, fn_0D_E003_M1X1, 256); }
BENCHMARK(BM_Routine_0D_E003_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_E003_Translated(benchmark::State& s) { run_translated<contact_scan, 0x0DE003>(s, fn_0D_E003_M1X1); }
BENCHMARK(BM_Routine_0D_E003_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);

}  // namespace

// $05:DD7A: the 128 extra-bits bytes packed into the high table, 16 passes.
uint32_t fn_05_DD7A_M1X1(CpuState* cpu);
namespace {
void pack_high_table() {
  start(0x05, 0x05, 3);
  for (int n = 0; n < 128; n++) g_ram[0x0C00 + 4 * n] = (uint8_t)(n & 3);
}
void BM_Routine_05_DD7A_Paired(benchmark::State& s) { run_paired<pack_high_table, 0x05DD7A>(s, fn_05_DD7A_M1X1, 256); }
BENCHMARK(BM_Routine_05_DD7A_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_05_DD7A_Translated(benchmark::State& s) {
  run_translated<pack_high_table, 0x05DD7A>(s, fn_05_DD7A_M1X1);
}
BENCHMARK(BM_Routine_05_DD7A_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0F:FA4D: a kind-$35 slot's six entries moved by the offset table (six
// calls of $0F:FAA2) and given the fixed tiles.
uint32_t fn_0F_FA4D_M1X1(CpuState* cpu);
namespace {
void offset_six_entries() {
  start(0x0F, 0x00, 3);
  g_ram[0x9E] = 2;
  g_ram[0x1C + 2] = 0x35;
  g_ram[0x0EC4] = 0;
  g_ram[0x0F4A] = 0x03;
  g_ram[0x0B48] = 0x20;
}
void BM_Routine_0F_FA4D_Paired(benchmark::State& s) { run_paired<offset_six_entries, 0x0FFA4D>(s, fn_0F_FA4D_M1X1, 1024); }
BENCHMARK(BM_Routine_0F_FA4D_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0F_FA4D_Translated(benchmark::State& s) {
  run_translated<offset_six_entries, 0x0FFA4D>(s, fn_0F_FA4D_M1X1);
}
BENCHMARK(BM_Routine_0F_FA4D_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0D:8006, program 4's IRQ handler on its BG2 path: TIMEUP set, the line
// interrupt armed, the wait for horizontal blank and the two scroll writes.
uint32_t bank_0D_8006_M1X1(CpuState* cpu);
namespace {
void scroll_split() {
  start(0x0D, 0x0D, 3);
  g_ram[0x0EDE] = 0x01;
  g_ram[0x0ED1] = 0x01;
  g_ram[0x0EFD] = 0x34;
  g_ram[0x0EFE] = 0x01;
}
void BM_Routine_0D_8006_Paired(benchmark::State& s) { run_paired<scroll_split, 0x0D8006>(s, bank_0D_8006_M1X1, 1024); }
BENCHMARK(BM_Routine_0D_8006_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_8006_Translated(benchmark::State& s) {
  run_translated<scroll_split, 0x0D8006>(s, bank_0D_8006_M1X1);
}
BENCHMARK(BM_Routine_0D_8006_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0E:834E: the curve offset table, 32 entries from the curve and eight
// copies of them at $7F:2000.
uint32_t fn_0E_834E_M1X1(CpuState* cpu);
namespace {
void curve_table() {
  start(0x0E, 0x0D, 3);
  g_ram[0x0EEC] = 0x20;
  g_ram[0x0EED] = 0x00;
  g_ram[0x0EFD] = 0x00;
  g_ram[0x0EFE] = 0x01;
}
void BM_Routine_0E_834E_Paired(benchmark::State& s) { run_paired<curve_table, 0x0E834E>(s, fn_0E_834E_M1X1, 256); }
BENCHMARK(BM_Routine_0E_834E_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0E_834E_Translated(benchmark::State& s) { run_translated<curve_table, 0x0E834E>(s, fn_0E_834E_M1X1); }
BENCHMARK(BM_Routine_0E_834E_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0D:C124, the 128 entries of $0800-$09FF and their flag bytes cleared
// (64 passes of four stores), and $0D:D462, slots 8 down to 0 reset through
// nine calls of $0D:CCEA.
uint32_t fn_0D_C124_M1X1(CpuState* cpu);
uint32_t bank_0D_D462_M1X1(CpuState* cpu);
namespace {
void entry_tables() { start(0x0D, 0x0D, 2); }
void reset_nine_slots() {
  start(0x0D, 0x0D, 2);
  g_ram[0x9E] = 2;
}
void BM_Routine_0D_C124_Paired(benchmark::State& s) { run_paired<entry_tables, 0x0DC124>(s, fn_0D_C124_M1X1, 256); }
void BM_Routine_0D_D462_Paired(benchmark::State& s) { run_paired<reset_nine_slots, 0x0DD462>(s, bank_0D_D462_M1X1, 1024); }
BENCHMARK(BM_Routine_0D_C124_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_C124_Translated(benchmark::State& s) { run_translated<entry_tables, 0x0DC124>(s, fn_0D_C124_M1X1); }
BENCHMARK(BM_Routine_0D_C124_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_0D_D462_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_D462_Translated(benchmark::State& s) {
  run_translated<reset_nine_slots, 0x0DD462>(s, bank_0D_D462_M1X1);
}
void BM_Routine_0D_D462_Interpreted(benchmark::State& s) { run_interpreted<reset_nine_slots, 0x0DD462>(s); }
BENCHMARK(BM_Routine_0D_D462_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_0D_D462_Interpreted)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0D:DB80, the scan of slots 8-0 against slot 2: nine filter passes and
// box tests, every box meeting, each hit handled by $0D:DBEC (type 2: the
// call of $0D:FD4F and the request only).
uint32_t bank_0D_DB80_M1X1(CpuState* cpu);
namespace {
void slot_scan() {
  start(0x0D, 0x0D, 2);
  g_cpu.X = 2;
  g_ram[0x9E] = 2;
  g_ram[0x33 + 2] = 0x40;
  g_ram[0x09] = 0;
  for (int s = 0; s < 9; s++) {
    g_ram[0x10 + s] = 1;
    g_ram[0x1C + s] = 0x02;
    g_ram[0x29 + s] = 0x00;
    g_ram[0x03D9 + s] = 0;
  }
  for (int k = 0; k < 0x40; k++) g_ram[0x0F9C + k] = 0;
}
void BM_Routine_0D_DB80_Paired(benchmark::State& s) { run_paired<slot_scan, 0x0DDB80>(s, bank_0D_DB80_M1X1, 256); }
BENCHMARK(BM_Routine_0D_DB80_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_DB80_Translated(benchmark::State& s) { run_translated<slot_scan, 0x0DDB80>(s, bank_0D_DB80_M1X1); }
void BM_Routine_0D_DB80_Interpreted(benchmark::State& s) { run_interpreted<slot_scan, 0x0DDB80>(s); }
BENCHMARK(BM_Routine_0D_DB80_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_0D_DB80_Interpreted)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $03:F358: one entry from $0840 and its companion, byte 2 by $03EA + X,
// and the 16-bit difference at dp $E4 whose high byte sets the companion
// to 3.
uint32_t fn_03_F358_M1X1(CpuState* cpu);
namespace {
void fill_entry() {
  start(0x03, 0x03, 2);
  g_cpu.X = 2;
  g_ram[0x0B51 + 2] = 0x40;
  g_ram[0x03EA + 2] = 0xFB;
  g_ram[0x85 + 2] = 0x01;
  g_ram[0x0226 + 2] = 0x00;
  g_ram[0x42] = 0x01;
  g_ram[0x43] = 0x00;
}
void BM_Routine_03_F358_Paired(benchmark::State& s) { run_paired<fill_entry, 0x03F358>(s, fn_03_F358_M1X1, 1024); }
BENCHMARK(BM_Routine_03_F358_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_03_F358_Translated(benchmark::State& s) { run_translated<fill_entry, 0x03F358>(s, fn_03_F358_M1X1); }
BENCHMARK(BM_Routine_03_F358_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $03:FDD1: slot 2 + $0D's zone code: the first search finds nothing at its
// first reference point and its byte in the window ($03:FE97) at the
// second; the second search runs both points, its window at the first.
uint32_t fn_03_FDD1_M1X1(CpuState* cpu);
namespace {
void zone_code() {
  start(0x03, 0x03, 2);
  g_ram[0x9E] = 2;
  g_cpu.X = 2;
  const uint8_t s = 2 + 0x0D;
  g_ram[0x0219 + s] = 0x00;  // the first value $0100
  g_ram[0x78 + s] = 0x01;
  g_ram[0x071B] = 0x00;  // point 1 ($0000) below it
  g_ram[0x071D] = 0x00;
  g_ram[0x071A] = 0x01;  // point 0 ($0110) in the window
  g_ram[0x071C] = 0x10;
  g_ram[0x0237 + s] = 0x88;  // the second value $0188
  g_ram[0xBB + s] = 0x01;
}
void BM_Routine_03_FDD1_Paired(benchmark::State& s) { run_paired<zone_code, 0x03FDD1>(s, fn_03_FDD1_M1X1, 1024); }
BENCHMARK(BM_Routine_03_FDD1_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_03_FDD1_Translated(benchmark::State& s) { run_translated<zone_code, 0x03FDD1>(s, fn_03_FDD1_M1X1); }
BENCHMARK(BM_Routine_03_FDD1_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0D:BA8C: nine slots at the end of their count ($2F), each moved by the
// step and set back to idle; no closing call.
uint32_t fn_0D_BA8C_M1X1(CpuState* cpu);
namespace {
void slots_at_count_end() {
  start(0x0D, 0x0D, 2);
  g_ram[0x0775] = 0x03;
  for (int s = 0; s < 9; s++) g_ram[0x39 + s] = 0x2F;
}
void BM_Routine_0D_BA8C_Paired(benchmark::State& s) { run_paired<slots_at_count_end, 0x0DBA8C>(s, fn_0D_BA8C_M1X1, 1024); }
BENCHMARK(BM_Routine_0D_BA8C_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_BA8C_Translated(benchmark::State& s) {
  run_translated<slots_at_count_end, 0x0DBA8C>(s, fn_0D_BA8C_M1X1);
}
BENCHMARK(BM_Routine_0D_BA8C_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0D:B26C: the band set-up from $0700 (band 6 by $0704 and $027D), the
// table loads and the limits and step of the common tail.
uint32_t fn_0D_B26C_M1X1(CpuState* cpu);
namespace {
void band_set_up() {
  start(0x0D, 0x0D, 2);
  g_ram[0x0A] = 0x80;
  g_ram[0x0D] = 0x00;
  g_ram[0x28] = 0x00;
  g_ram[0x070E] = 0x00;
  g_ram[0x0700] = 0x1C;
  g_ram[0x0704] = 0x01;
  g_ram[0x027D] = 0x01;
}
void BM_Routine_0D_B26C_Paired(benchmark::State& s) { run_paired<band_set_up, 0x0DB26C>(s, fn_0D_B26C_M1X1, 1024); }
BENCHMARK(BM_Routine_0D_B26C_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_B26C_Translated(benchmark::State& s) { run_translated<band_set_up, 0x0DB26C>(s, fn_0D_B26C_M1X1); }
BENCHMARK(BM_Routine_0D_B26C_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0F:D73D: the six-entry figure of slot 1 in the running cycle, mirrored,
// with no effect slot active.
uint32_t bank_0F_D73D_M1X1(CpuState* cpu);
namespace {
void figure() {
  start(0x0F, 0x0F, 3);
  g_cpu.X = 1;
  g_ram[0x0B46 + 1] = 0x40;
  g_ram[0x0792 + 1] = 1;
  g_ram[0x0283] = 0;
  g_ram[0x03CB] = 0;
  g_ram[0x0F4C] = 0;
  g_ram[0x014B] = 0x10;
  g_ram[0x0369] = 0;
  for (int k = 0; k < 13; k++) g_ram[0x0300 + k] = 0;
}
void BM_Routine_0F_D73D_Paired(benchmark::State& s) { run_paired<figure, 0x0FD73D>(s, bank_0F_D73D_M1X1, 1024); }
BENCHMARK(BM_Routine_0F_D73D_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0F_D73D_Translated(benchmark::State& s) { run_translated<figure, 0x0FD73D>(s, bank_0F_D73D_M1X1); }
BENCHMARK(BM_Routine_0F_D73D_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $03:E0C4, the slot pair pass of slot 8 against slots 7 down to 0, all in
// use with overlapping bounds records: eight overlap tests and eight pair
// calls of $03:E143, each turning both slots.
uint32_t fn_03_E0C4_M1X1(CpuState* cpu);
namespace {
void pair_pass() {
  start(0x03, 0x03, 2);
  g_ram[0x09] = 0x01;
  g_ram[0x5C] = 0x01;
  g_ram[0x9E] = 0x08;
  g_cpu.X = 8;
  for (int s = 0; s < 9; s++) {
    g_ram[0x10 + s] = 1;
    g_ram[0x1C + s] = 0x02;
    g_ram[0x29 + s] = 0x00;
    g_ram[0x47 + s] = 0x01;
    g_ram[0x03D9 + s] = 0;
    g_ram[0x0481 + s] = 0;
    for (int k = 0; k < 4; k++) g_ram[0x0FA0 + 4 * s + k] = (uint8_t)(0x40 + 8 * (k >> 1));
  }
}
void BM_Routine_03_E0C4_Paired(benchmark::State& s) { run_paired<pair_pass, 0x03E0C4>(s, fn_03_E0C4_M1X1, 256); }
BENCHMARK(BM_Routine_03_E0C4_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_03_E0C4_Translated(benchmark::State& s) { run_translated<pair_pass, 0x03E0C4>(s, fn_03_E0C4_M1X1); }
void BM_Routine_03_E0C4_Interpreted(benchmark::State& s) { run_interpreted<pair_pass, 0x03E0C4>(s); }
BENCHMARK(BM_Routine_03_E0C4_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_03_E0C4_Interpreted)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0D:8EF0, program 4's record builder: the header and two table words for
// each of the 13 cells, appended to the list at $1A00.
uint32_t fn_0D_8EF0_M1X1(CpuState* cpu);
namespace {
void column_record() {
  start(0x0D, 0x0D, 2);
  g_ram[0x1A00] = 0x00;
  g_ram[0x1A01] = 0x00;
  for (int i = 0; i < 13; i++) g_ram[0x06A1 + i] = (uint8_t)(i * 5);
  g_ram[0x0EC9] = 0;
  g_ram[0x0EE7] = 0;
  g_ram[0x005C] = 0;
}
void BM_Routine_0D_8EF0_Paired(benchmark::State& s) { run_paired<column_record, 0x0D8EF0>(s, fn_0D_8EF0_M1X1, 1024); }
BENCHMARK(BM_Routine_0D_8EF0_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_8EF0_Translated(benchmark::State& s) { run_translated<column_record, 0x0D8EF0>(s, fn_0D_8EF0_M1X1); }
BENCHMARK(BM_Routine_0D_8EF0_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace

// $0D:F009: the whole six-sprite chain for a kind-$0C slot in mode 7: the
// heads, the tail call of $F072, three rows by $0D:F2E7, the tile
// animation, the attribute rules, the position bits and three rows taken
// off by $0D:F303.
uint32_t fn_0D_F009_M1X1(CpuState* cpu);
namespace {
void sprite_chain() {
  start(0x0D, 0x0D, 2);
  g_ram[0xEF] = 0x07;
  g_ram[0x9E] = 2;
  g_ram[0x0B46 + 2] = 0x20;
  g_ram[0x1C + 2] = 0x0C;
  g_ram[0x0E1B + 2] = 0x05;
  g_ram[0x03D1] = 0xE0;
  g_cpu.X = 0x12;
  g_cpu.Y = 0x02;
}
void BM_Routine_0D_F009_Paired(benchmark::State& s) { run_paired<sprite_chain, 0x0DF009>(s, fn_0D_F009_M1X1, 256); }
BENCHMARK(BM_Routine_0D_F009_Paired)->Apply(bench_fixed_under_callgrind<kPairedRuns>);
void BM_Routine_0D_F009_Translated(benchmark::State& s) { run_translated<sprite_chain, 0x0DF009>(s, fn_0D_F009_M1X1); }
void BM_Routine_0D_F009_Interpreted(benchmark::State& s) { run_interpreted<sprite_chain, 0x0DF009>(s); }
BENCHMARK(BM_Routine_0D_F009_Translated)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
BENCHMARK(BM_Routine_0D_F009_Interpreted)->Apply(bench_fixed_under_callgrind<kHalfRuns>);
}  // namespace
