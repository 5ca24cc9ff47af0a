// The chain's flip and attribute entries of program 4's six-sprite object,
// each entered on its own: $0D:F128 (vertical flip and row exchange),
// $0D:F176 (column flips), $0D:F1E2 and $0D:F21D (attribute bytes),
// $0D:F247 (bottom-row palette or hiding) and the shared return $0D:F2E6.
// Each case writes what its entry's own blocks change by hand; the chain
// from the point the entry hands over to is its own entry run on that
// state, and the cycles are the entry's blocks plus that run's.
#include <cstring>

#include "bank0d_part0e_fixture.h"
#include "tests/common/work_ram_diff.h"

namespace {

constexpr uint8_t kY = 0x40, kSlot = 3;
constexpr uint8_t kAttr[6] = {0x75, 0x0A, 0x57, 0x79, 0xFF, 0x8F};

// Byte b of sprite entry k of the object.
uint8_t& entry(int k, int b) { return g_ram[0x0900 + kY + 4 * k + b]; }
void attrs(std::initializer_list<uint8_t> v) {
  int k = 0;
  for (uint8_t a : v) entry(k++, 3) = a;
}
void swap_tiles(int k1, int k2) { std::swap(entry(k1, 2), entry(k2, 2)); }
uint8_t& dpb(uint8_t off) { return g_ram[off]; }  // D is 0

using ChainFlips = SpriteWindow;

TEST_F(ChainFlips, EachEntryOnItsOwn) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    void (*arrange)();
    void (*edit)();         // the entry's own changes
    TrovikEntryFn then;     // where the chain goes on
    uint64_t cycles;        // the entry's own blocks
  } cases[] = {
      {"F128: $EF $08 goes straight on", fn_0D_F128_M1X1, [] { dpb(0xEF) = 0x08; dpb(0xF0) = 1; }, [] {},
       fn_0D_F247_M1X1, 10},
      {"F128: $F0 zero, then $036A holds the columns", fn_0D_F128_M1X1,
       [] { dpb(0xEF) = 0x04; dpb(0xF0) = 0; g_ram[0x036A] = 1; }, [] {}, fn_0D_F247_M1X1, 24},
      {"F128: $EF 4 flips and exchanges top and bottom", fn_0D_F128_M1X1,
       [] { dpb(0xEF) = 0x04; dpb(0xF0) = 1; g_ram[0x036A] = 1; },
       [] {
         attrs({0xF5, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5});
         swap_tiles(0, 4);
         swap_tiles(1, 5);
       },
       fn_0D_F247_M1X1, 145},
      {"F128: $EF $14 exchanges middle and bottom", fn_0D_F128_M1X1,
       [] { dpb(0xEF) = 0x14; dpb(0xF0) = 1; g_ram[0x036A] = 1; },
       [] {
         attrs({0xF5, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5});
         swap_tiles(2, 4);
         swap_tiles(3, 5);
       },
       fn_0D_F247_M1X1, 160},
      {"F128: $EF $15 exchanges top and bottom", fn_0D_F128_M1X1,
       [] { dpb(0xEF) = 0x15; dpb(0xF0) = 1; g_ram[0x036A] = 1; },
       [] {
         attrs({0xF5, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5});
         swap_tiles(0, 4);
         swap_tiles(1, 5);
       },
       fn_0D_F247_M1X1, 153},
      {"F176: selector 5 flips the right column both ways", fn_0D_F176_M1X1,
       [] { dpb(0xEF) = 0x07; dpb(0xEC) = 5; }, [] { attrs({0x34, 0xF4, 0x34, 0xF4, 0x34, 0xF4}); }, fn_0D_F1E2_M1X1,
       83},
      {"F176: selector 4 flips the lower rows", fn_0D_F176_M1X1, [] { dpb(0xEF) = 0x07; dpb(0xEC) = 4; },
       [] { attrs({0x34, 0x74, 0xB4, 0xF4, 0xB4, 0xF4}); }, fn_0D_F1E2_M1X1, 109},
      {"F176: selector 2", fn_0D_F176_M1X1, [] { dpb(0xEF) = 0x07; dpb(0xEC) = 2; },
       [] { attrs({0x34, 0x74, 0x34, 0x74, 0x34, 0x74}); }, fn_0D_F1E2_M1X1, 82},
      {"F176: $EF 8 is any other value", fn_0D_F176_M1X1, [] { dpb(0xEF) = 0x08; dpb(0xEC) = 5; },
       [] { attrs({0x34, 0xF4, 0x34, 0xF4, 0x34, 0xF4}); }, fn_0D_F1E2_M1X1, 103},
      {"F176: $EF 0 with selector 1: no flips", fn_0D_F176_M1X1, [] { dpb(0xEF) = 0x00; dpb(0xEC) = 1; }, [] {},
       fn_0D_F1E2_M1X1, 43},
      {"F176: $EF 5 goes on to F247", fn_0D_F176_M1X1, [] { dpb(0xEF) = 0x05; dpb(0xEC) = 5; }, [] {},
       fn_0D_F247_M1X1, 19},
      {"F176: $0F49 holds the columns", fn_0D_F176_M1X1,
       [] { dpb(0xEF) = 0x07; dpb(0xEC) = 5; g_ram[0x0F49] = 1; }, [] {}, fn_0D_F1E2_M1X1, 35},
      {"F1E2: $11, $F0 zero, $079B $0F", fn_0D_F1E2_M1X1,
       [] { dpb(0xEF) = 0x11; dpb(0xF0) = 0; g_ram[0x079B] = 0x0F; },
       [] {
         entry(4, 3) = 0xBF;
         entry(5, 3) = 0xCF;
         entry(3, 3) = 0xCF;
         entry(2, 3) = 0x8F;
       },
       fn_0D_F247_M1X1, 57},
      {"F1E2: $079B $10 leaves the middle row", fn_0D_F1E2_M1X1,
       [] { dpb(0xEF) = 0x11; dpb(0xF0) = 0; g_ram[0x079B] = 0x10; },
       [] {
         entry(4, 3) = 0xBF;
         entry(5, 3) = 0xCF;
       },
       fn_0D_F247_M1X1, 43},
      {"F1E2: $F0 set: the top row", fn_0D_F1E2_M1X1, [] { dpb(0xEF) = 0x11; dpb(0xF0) = 1; },
       [] {
         entry(0, 3) = 0x35;
         entry(1, 3) = 0x4A;
       },
       fn_0D_F247_M1X1, 43},
      {"F1E2: $EF $12", fn_0D_F1E2_M1X1, [] { dpb(0xEF) = 0x12; }, [] {}, fn_0D_F247_M1X1, 16},
      {"F21D: $EF $17", fn_0D_F21D_M1X1, [] { dpb(0xEF) = 0x17; }, [] {}, fn_0D_F247_M1X1, 8},
      {"F21D: $EF $18, $0F30 odd", fn_0D_F21D_M1X1, [] { dpb(0xEF) = 0x18; g_ram[0x0F30] = 0x01; },
       [] { attrs({0x2A, 0x6A, 0xAA, 0xEA, 0xAA, 0xEA}); }, fn_0D_F247_M1X1, 56},
      {"F21D: $EF $FF, $0F30 even", fn_0D_F21D_M1X1, [] { dpb(0xEF) = 0xFF; g_ram[0x0F30] = 0xFE; },
       [] { attrs({0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC}); }, fn_0D_F247_M1X1, 54},
      {"F247: $EF $0C: the tail call", fn_0D_F247_M1X1, [] { dpb(0xEF) = 0x0C; }, [] {}, fn_0D_F26B_M1X1, 11},
      {"F247: $EF $0D: the bottom row's palette", fn_0D_F247_M1X1,
       [] { dpb(0xEF) = 0x0D; dpb(0x29 + kSlot) = 0xDF; entry(5, 3) = 0x00; },
       [] {
         entry(4, 3) = 0xF8;
         entry(5, 3) = 0x08;
       },
       fn_0D_F29F_M1X1, 47},
      {"F247: $EF $0D, slot bit 5: off the picture", fn_0D_F247_M1X1,
       [] { dpb(0xEF) = 0x0D; dpb(0x29 + kSlot) = 0x20; },
       [] {
         for (int k = 0; k < 6; k++) entry(k, 1) = 0xF0;
       },
       fn_0D_F29F_M1X1, 51},
  };
  for (const Case& c : cases) {
    reset();
    dpb(0x9E) = kSlot;
    for (int k = 0; k < 6; k++) {
      entry(k, 0) = (uint8_t)(0x20 + k);
      entry(k, 1) = (uint8_t)(0x60 + k);
      entry(k, 2) = (uint8_t)(0x80 + k);
      entry(k, 3) = kAttr[k];
    }
    g_ram[0x036A] = g_ram[0x0F49] = 0;  // the column flips allowed
    c.arrange();
    g_cpu.Y = kY;
    g_cpu.X = 0x77;
    const CpuState cpu0 = g_cpu;
    const std::vector<uint8_t> ram0 = work_ram_now();
    // The model: the entry's own changes, then the chain from where it
    // hands over, with A and X as the hand-over to $F26B needs them.
    c.edit();
    g_cpu.A = dpb(0xEF);
    g_cpu.X = kSlot;
    const uint64_t then0 = g_cpu.cycles;
    returned(call(c.then), c.what);
    const uint64_t then_cycles = g_cpu.cycles - then0;
    const std::vector<uint8_t> want = work_ram_now();
    CpuState want_cpu = g_cpu;
    // The entry itself.
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
    g_trovik_stack_top = 0;
    returned(call(c.fn), c.what);
    EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.what;
    EXPECT_EQ(g_cpu.A & 0xFF, want_cpu.A & 0xFF) << c.what;
    EXPECT_EQ(g_cpu.X, want_cpu.X) << c.what;
    EXPECT_EQ(g_cpu.Y, want_cpu.Y) << c.what;
    EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), cpu_mirrors_to_p(&want_cpu)) << c.what;
    EXPECT_EQ(g_cpu.cycles - cpu0.cycles, c.cycles + then_cycles) << c.what;
  }
}

// The shared return alone: an RTS of 6 cycles that changes nothing.
TEST_F(ChainFlips, SharedReturnOnItsOwn) {
  reset();
  g_cpu.A = 0x12;
  g_cpu.X = 0x34;
  g_cpu.Y = 0x56;
  g_cpu.flag_c = 1;
  g_cpu.flag_n = 1;
  const uint8_t p0 = cpu_mirrors_to_p(&g_cpu);
  const std::vector<uint8_t> before = work_ram_now();
  const uint64_t c0 = g_cpu.cycles;
  returned(call(fn_0D_F2E6_M1X1), "F2E6");
  EXPECT_EQ(g_cpu.cycles - c0, 6u);
  EXPECT_EQ(work_ram_differs_from(before), std::vector<uint32_t>{});
  EXPECT_EQ(g_cpu.A, 0x12);
  EXPECT_EQ(g_cpu.X, 0x34);
  EXPECT_EQ(g_cpu.Y, 0x56);
  EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), p0);
}

}  // namespace
