// Raw Interp816 speed over a flat 16 MiB bus: a fixed mix of direct-page and
// absolute loads and stores, 16-bit ALU work, branches, JSR/RTS and a block
// move. Figures: guest instructions per second and emulated CPU cycles per
// second, for the fast step and for the literal one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "interp/interp816.h"

namespace {

struct Flat {
  std::vector<uint8_t> storage = std::vector<uint8_t>(1u << 24, 0);
  uint8_t* mem = storage.data();
  static uint8_t read(void* ctx, uint32_t a) { return static_cast<Flat*>(ctx)->mem[a & 0xFFFFFF]; }
  static void write(void* ctx, uint32_t a, uint8_t v) { static_cast<Flat*>(ctx)->mem[a & 0xFFFFFF] = v; }
  static bool read_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t* out) {
    const uint8_t* m = static_cast<Flat*>(ctx)->mem;
    *out = (uint16_t)(m[lo & 0xFFFFFF] | m[hi & 0xFFFFFF] << 8);
    return true;
  }
  static bool write_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t v, int32_t) {
    uint8_t* m = static_cast<Flat*>(ctx)->mem;
    m[lo & 0xFFFFFF] = (uint8_t)v;
    m[hi & 0xFFFFFF] = (uint8_t)(v >> 8);
    return true;
  }
};

// Tiny emitter with backward labels and forward branch patching.
struct Asm {
  uint8_t* m;
  uint32_t pc;
  void b(std::initializer_list<int> bytes) {
    for (int v : bytes) m[pc++] = (uint8_t)v;
  }
  void branch_to(int opcode, uint32_t target) {
    m[pc] = (uint8_t)opcode;
    m[pc + 1] = (uint8_t)(int8_t)(target - (pc + 2));
    pc += 2;
  }
};

void load_program(Flat& bus) {
  Asm a{bus.mem, 0x8000};
  a.b({0x18, 0xFB});              // CLC; XCE: native
  a.b({0xC2, 0x30});              // REP #$30
  a.b({0xA2, 0xFF, 0x1F, 0x9A});  // LDX #$1FFF; TXS
  const uint32_t loop = a.pc;
  a.b({0xA0, 0x10, 0x00});  // LDY #16
  const uint32_t inner = a.pc;
  a.b({0xA5, 0x10});        // LDA $10
  a.b({0x18});              // CLC
  a.b({0x69, 0x34, 0x12});  // ADC #$1234
  a.b({0x85, 0x10});        // STA $10
  a.b({0xAD, 0x00, 0x20});  // LDA $2000
  a.b({0x49, 0xFF, 0xFF});  // EOR #$FFFF
  a.b({0x8D, 0x02, 0x20});  // STA $2002
  a.b({0xE6, 0x12});        // INC $12
  const uint32_t jsr_at = a.pc;
  a.b({0x20, 0x00, 0x00});  // JSR sub (patched below)
  a.b({0x88});              // DEY
  a.branch_to(0xD0, inner);  // BNE inner
  a.b({0xA9, 0x0F, 0x00});   // LDA #15
  a.b({0xA2, 0x00, 0x30});   // LDX #$3000
  a.b({0xA0, 0x00, 0x40});   // LDY #$4000
  a.b({0x54, 0x00, 0x00});   // MVN $00,$00: 16 bytes
  a.branch_to(0x80, loop);   // BRA loop
  const uint32_t sub = a.pc;
  bus.mem[jsr_at + 1] = (uint8_t)sub;
  bus.mem[jsr_at + 2] = (uint8_t)(sub >> 8);
  a.b({0xB9, 0x00, 0x10});  // LDA $1000,Y
  a.b({0x29, 0x0F, 0x0F});  // AND #$0F0F
  a.b({0xC9, 0x00, 0x01});  // CMP #$0100
  a.b({0x90, 0x03});        // BCC +3
  a.b({0xE9, 0x01, 0x00});  // SBC #1
  a.b({0x60});              // RTS
  bus.mem[0xFFFC] = 0x00;
  bus.mem[0xFFFD] = 0x80;
}

void run_mix(benchmark::State& state, bool word_hooks, bool literal = false) {
  const bool was_literal = interp816_literal();
  interp816_set_literal(literal);
  Flat bus;
  load_program(bus);
  Interp816* cpu = interp816_init(&bus, &Flat::read, &Flat::write);
  if (word_hooks) {
    cpu->read_word_hook = &Flat::read_word;
    cpu->write_word_hook = &Flat::write_word;
  }
  interp816_reset(cpu);
  constexpr int kSteps = 100000;
  uint64_t insns = 0, cycles = 0;
  for (auto _ : state) {
    uint64_t c = 0;
    for (int i = 0; i < kSteps; i++) c += (uint32_t)interp816_runOpcode(cpu);
    cycles += c;
    insns += kSteps;
    benchmark::DoNotOptimize(c);
  }
  state.counters["insns_per_s"] = benchmark::Counter((double)insns, benchmark::Counter::kIsRate);
  state.counters["cycles_per_s"] = benchmark::Counter((double)cycles, benchmark::Counter::kIsRate);
  state.SetItemsProcessed((int64_t)insns);
  interp816_free(cpu);
  interp816_set_literal(was_literal);
}

void BM_Interp816Mix(benchmark::State& state) { run_mix(state, false); }
void BM_Interp816MixWordHooks(benchmark::State& state) { run_mix(state, true); }
// The same mix on the literal step, the reference the fast step is held to.
void BM_Interp816MixLiteral(benchmark::State& state) { run_mix(state, false, true); }

}  // namespace

BENCHMARK(BM_Interp816Mix);
BENCHMARK(BM_Interp816MixWordHooks);
BENCHMARK(BM_Interp816MixLiteral);
