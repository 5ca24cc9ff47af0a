// Runtime core figures: RtlRunFrame frames per second on a guest that keeps
// the CPU busy all frame (interpreter only, real machine), and one
// instruction mix through the bridge against raw Interp816 over a flat bus.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "interp/interp816.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "snes/machine/snes.h"

namespace {

struct Emit {
  uint8_t* m;      // host base of bank 0's $8000
  uint32_t pc;     // guest address
  void b(std::initializer_list<int> bytes) {
    for (int v : bytes) m[(pc++) - 0x8000] = (uint8_t)v;
  }
  void branch_to(int opcode, uint32_t target) {
    b({opcode, (int)(uint8_t)(int8_t)(target - (pc + 2))});
  }
};

// The busy mix in bank 0: work-RAM loads and stores (direct page, low
// mirror, long), 16-bit ALU, branches, JSR/RTS and a block move. Data lives
// in $0000-$1FFF so the same code runs on the flat bus and on the machine.
// Returns the address of the main loop.
uint32_t emit_mix(uint8_t* rom0, bool with_nmi) {
  Emit a{rom0, 0x8000};
  a.b({0x78, 0x18, 0xFB});        // SEI; CLC; XCE
  a.b({0xC2, 0x30});              // REP #$30
  a.b({0xA2, 0xFF, 0x01, 0x9A});  // LDX #$01FF; TXS
  if (with_nmi) a.b({0xE2, 0x20, 0xA9, 0x80, 0x8D, 0x00, 0x42, 0xC2, 0x20});  // NMITIMEN = $80
  const uint32_t loop = a.pc;
  a.b({0xA0, 0x10, 0x00});  // LDY #16
  const uint32_t inner = a.pc;
  a.b({0xA5, 0x10});              // LDA $10
  a.b({0x18});                    // CLC
  a.b({0x69, 0x34, 0x12});        // ADC #$1234
  a.b({0x85, 0x10});              // STA $10
  a.b({0xAD, 0x00, 0x02});        // LDA $0200
  a.b({0x49, 0xFF, 0xFF});        // EOR #$FFFF
  a.b({0x8F, 0x02, 0x02, 0x7E});  // STA $7E0202
  a.b({0xE6, 0x12});              // INC $12
  const uint32_t jsr_at = a.pc;
  a.b({0x20, 0x00, 0x00});   // JSR sub
  a.b({0x88});               // DEY
  a.branch_to(0xD0, inner);  // BNE inner
  a.b({0xA9, 0x0F, 0x00});   // LDA #15
  a.b({0xA2, 0x00, 0x03});   // LDX #$0300
  a.b({0xA0, 0x00, 0x04});   // LDY #$0400
  a.b({0x54, 0x00, 0x00});   // MVN $00,$00
  a.branch_to(0x80, loop);   // BRA loop
  const uint32_t sub = a.pc;
  rom0[jsr_at + 1 - 0x8000] = (uint8_t)sub;
  rom0[jsr_at + 2 - 0x8000] = (uint8_t)(sub >> 8);
  a.b({0xB9, 0x00, 0x01});  // LDA $0100,Y
  a.b({0x29, 0x0F, 0x0F});  // AND #$0F0F
  a.b({0xC9, 0x00, 0x01});  // CMP #$0100
  a.b({0x90, 0x03});        // BCC +3
  a.b({0xE9, 0x01, 0x00});  // SBC #1
  a.b({0x60});              // RTS
  const uint32_t nmi = a.pc;
  a.b({0x40});  // RTI
  rom0[0x7FEA] = (uint8_t)nmi;
  rom0[0x7FEB] = (uint8_t)(nmi >> 8);
  rom0[0x7FFC] = 0x00;
  rom0[0x7FFD] = 0x80;
  return loop;
}

// A 128 KiB LoROM image with a valid header around the mix.
std::vector<uint8_t> build_image() {
  std::vector<uint8_t> img(0x20000, 0xFF);
  emit_mix(img.data(), true);
  uint8_t* h = img.data() + 0x7FC0;
  std::memset(h, ' ', 21);
  std::memcpy(h, "KAVOSET RUNTIME BENCH", 21);
  h[0x15] = 0x20;  // LoROM
  h[0x16] = 0x00;
  h[0x17] = 0x07;  // 128 KiB
  h[0x18] = 0x00;
  h[0x19] = 0x01;
  h[0x1A] = 0x33;
  h[0x1B] = 0x00;
  h[0x1C] = 0xFF, h[0x1D] = 0xFF, h[0x1E] = 0x00, h[0x1F] = 0x00;
  unsigned sum = 0;
  for (uint8_t v : img) sum += v;
  sum &= 0xFFFF;
  unsigned comp = sum ^ 0xFFFF;
  h[0x1C] = (uint8_t)comp, h[0x1D] = (uint8_t)(comp >> 8), h[0x1E] = (uint8_t)sum, h[0x1F] = (uint8_t)(sum >> 8);
  return img;
}

GameInfo g_bench_info;

bool boot_machine() {
  static std::vector<uint8_t> image = build_image();
  g_bench_info = GameInfo{};
  g_bench_info.id = "runtime-bench";
  g_bench_info.run_frame = snes_beam_frame_driver_run_frame;
  RtlRegisterGame(&g_bench_info);
  if (!SnesInit(image.data(), (int)image.size())) return false;
  RtlReset(1);
  return true;
}

void BM_RtlRunFrameBusyGuest(benchmark::State& state) {
  if (!boot_machine()) {
    state.SkipWithError("machine refused the image");
    return;
  }
  RtlRunFrame(0);
  uint64_t frames = 0;
  for (auto _ : state) {
    RtlRunFrame(0);
    frames++;
  }
  state.counters["frames_per_s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter((double)frames / 60.0988, benchmark::Counter::kIsRate);
}

// The same frames with a pre-opcode hook on the main CPU like the title's
// own patch (it acts on one PEA operand only), declared as changing
// registers only and acting before PEA alone (arg 2), as changing registers
// only (arg 1) or as a general hook (arg 0).
void pea_hook(void*, Interp816* cpu, uint8_t op) {
  if (op == 0xF4 && cpu->pc == 0xFFFF) cpu->y = 0;
}

void BM_RtlRunFrameBusyGuestHooked(benchmark::State& state) {
  if (!boot_machine()) {
    state.SkipWithError("machine refused the image");
    return;
  }
  interp_bridge_set_main_pre_opcode_hook(pea_hook, nullptr, state.range(0) != 0, state.range(0) == 2 ? 0xF4 : -1);
  RtlRunFrame(0);
  uint64_t frames = 0;
  for (auto _ : state) {
    RtlRunFrame(0);
    frames++;
  }
  interp_bridge_set_main_pre_opcode_hook(nullptr, nullptr);
  state.counters["frames_per_s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
}

// The same mix as a scheduler slice through the bridge (full bookkeeping,
// real machine), against raw Interp816 below.
void BM_BridgeMix(benchmark::State& state) {
  if (!boot_machine()) {
    state.SkipWithError("machine refused the image");
    return;
  }
  RtlRunFrame(0);  // boots the guest into its loop
  uint32_t pc = snes_beam_frame_driver_resume_pc();
  uint64_t insns = 0;
  for (auto _ : state) {
    uint64_t s0 = g_interp_bridge_steps;
    interp_bridge_set_master_deadline(g_cpu.master_cycles + 2000000);
    interp_bridge_run_until_quiescent(&g_cpu, pc);
    interp_bridge_set_master_deadline(0);
    pc = interp_bridge_lle_resume_pc();
    insns += g_interp_bridge_steps - s0;
  }
  state.counters["insns_per_s"] = benchmark::Counter((double)insns, benchmark::Counter::kIsRate);
}

struct Flat {
  std::vector<uint8_t> storage = std::vector<uint8_t>(1u << 24, 0);
  static uint8_t read(void* ctx, uint32_t a) { return static_cast<Flat*>(ctx)->storage[a & 0xFFFFFF]; }
  static void write(void* ctx, uint32_t a, uint8_t v) { static_cast<Flat*>(ctx)->storage[a & 0xFFFFFF] = v; }
};

void BM_RawInterpMix(benchmark::State& state) {
  Flat bus;
  emit_mix(bus.storage.data() + 0x8000, false);
  Interp816* cpu = interp816_init(&bus, &Flat::read, &Flat::write);
  interp816_reset(cpu);
  uint64_t insns = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100000; i++) benchmark::DoNotOptimize(interp816_runOpcode(cpu));
    insns += 100000;
  }
  state.counters["insns_per_s"] = benchmark::Counter((double)insns, benchmark::Counter::kIsRate);
  interp816_free(cpu);
}

}  // namespace

BENCHMARK(BM_RtlRunFrameBusyGuest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RtlRunFrameBusyGuestHooked)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeMix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawInterpMix)->Unit(benchmark::kMicrosecond);
