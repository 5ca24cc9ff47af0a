// Bank $05's sprite high-table packing: the 128 extra-bits bytes at $0C00 +
// 4n into the 32 bytes at $0A00, against a model written from the packing's
// description, the named cases, and the loop-head entry.
#include <random>

#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_05_DD7A_M1X1(CpuState* cpu);
uint32_t fn_05_DD87_M1X0(CpuState* cpu);
uint32_t bank_05_E2AA_M1X1(CpuState* cpu);

namespace {

using callee_model::extra_partial;

class HighTable : public Prog2 {
 protected:
  uint32_t pack() {
    g_cpu.PB = 0x05;
    g_cpu.D = 0x0123;
    return call(fn_05_DD7A_M1X1, 3);
  }
  static void extra(int slot, uint8_t v) { ram(0x0C00 + 4 * slot) = v; }
};

TEST_F(HighTable, PackedAsTheModelOverRandomBytes) {
  std::mt19937 rng(0x0566);
  for (int round = 0; round < 24; round++) {
    SetUp();
    uint8_t e[128];
    for (int n = 0; n < 128; n++) {
      // Mostly the writers' 0-3, now and then any byte.
      e[n] = (uint8_t)(round & 1 ? rng() : rng() & 3);
      extra(n, e[n]);
    }
    // The three bytes between two extra-bits bytes never count.
    for (int n = 0; n < 128; n++)
      for (int k = 1; k < 4; k++) ram(0x0C00 + 4 * n + k) = (uint8_t)rng();
    returned(pack());
    // The 32 packed bytes and the scratch byte dp $01 (D = $0C00 inside)
    // with the last byte's partial value; nothing else.
    Ram want = at_call();
    callee_model::high_table(want);
    ram_is(want, std::to_string(round));
    for (int j = 0; j < 32; j++) EXPECT_EQ(ram(0x0A00 + j), e[4 * j] | extra_partial(&e[4 * j])) << j;
    EXPECT_EQ(ram(0x0C01), extra_partial(&e[124]));
    EXPECT_EQ(g_cpu.D, 0x0123);
    EXPECT_EQ(g_cpu.X, 0x00);
    EXPECT_EQ(g_cpu.Y, 0x20);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

TEST_F(HighTable, NamedCases) {
  struct Case {
    std::vector<std::pair<int, uint8_t>> slots;
    int byte;
    uint8_t want;
  } cases[] = {
      {{}, 0, 0x00},
      {{{0, 1}, {3, 2}}, 0, 0x81},
      {{{5, 3}}, 1, 0x0C},
      {{{3, 0x08}}, 0, 0x01},  // bits 7-3 of e3 land in bits 4-0
      {{{2, 0x10}}, 0, 0x00},  // shifted out of the byte
      {{{127, 3}}, 31, 0xC0},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int n = 0; n < 128; n++) extra(n, 0);
    for (auto [slot, v] : c.slots) extra(slot, v);
    for (int j = 0; j < 32; j++) ram(0x0A00 + j) = 0xEE;
    returned(pack());
    Ram want = at_call();
    for (int j = 0; j < 32; j++) want[0x0A00 + j] = j == c.byte ? c.want : 0;
    uint8_t last[4];
    for (int k = 0; k < 4; k++) last[k] = want[0x0C00 + 4 * (124 + k)];
    want[0x0C01] = extra_partial(last);
    ram_is(want, std::to_string(c.byte));
  }
}

// Entered at the loop head with X = $1E0 and Y = $1E: only the last two
// output bytes, then the exit restores the pushed D.
TEST_F(HighTable, LoopHeadEntryWritesWhatIsLeft) {
  for (int n = 0; n < 128; n++) extra(n, 1);
  for (int j = 0; j < 32; j++) ram(0x0A00 + j) = 0xEE;
  g_cpu.PB = 0x05;
  prog2_pushed_frame({0x04, 0x56});  // the caller's D, $0456
  g_cpu.D = 0x0C00;
  g_cpu.flag_x = 0;
  g_cpu.X = 0x01E0;
  g_cpu.Y = 0x001E;
  cpu_mirrors_to_p(&g_cpu);
  note_ram();
  returned(fn_05_DD87_M1X0(&g_cpu));
  // The last two bytes ($55 from four slots holding 1) and dp $01's
  // partial value; the first thirty stay.
  ram_is({{0x0A1E, 0x55}, {0x0A1F, 0x55}, {0x0C01, 0x54}});
  EXPECT_EQ(g_cpu.D, 0x0456);
  EXPECT_EQ(g_cpu.Y, 0x20);
}

// A stop at the loop head, on any of its sixteen passes, finishes there as
// the whole run.
TEST_F(HighTable, ResumesAtTheLoopHead) {
  for (int n = 0; n < 128; n++) extra(n, (uint8_t)(n * 7));
  g_cpu.PB = 0x05;
  frame(3);
  EXPECT_GT(prog2_resume_check(fn_05_DD7A_M1X1, fn_05_DD87_M1X0, 0x05DD87, 2), 16);
}

// The single sprite entry: written only when all three conditions hold,
// at the slot's offset, from the two position cells.
TEST_F(HighTable, SingleSpriteEntryForASlot) {
  struct Case {
    uint8_t f7, bb, d3, f0f;
    bool written;
    uint8_t attr;
    int y;  // -1: the slot's offset
  } cases[] = {
      {0, 1, 0x00, 7, true, 0x0A, -1}, {0, 1, 0xF7, 6, true, 0x2A, -1}, {0, 1, 0x00, 8, true, 0x2A, -1},
      {0, 0, 0x00, 7, false, 0, 0xFF}, {0, 2, 0x00, 7, false, 0, 0x01}, {0, 1, 0x08, 7, false, 0, 0x00},
      {0, 1, 0x0F, 7, false, 0, 0x00}, {0, 1, 0xF8, 7, false, 0, 0x00}, {1, 0, 0x00, 7, false, 0, 0x77},
  };
  for (const Case& c : cases)
    for (uint8_t slot = 0; slot < 3; slot++) {
      SetUp();
      ram(0x02F7) = c.f7;
      g_cpu.D = 0x0200;
      ram(0x02BB) = c.bb;
      ram(0x020F) = c.f0f;
      ram(0x03BB) = 0x5C;
      ram(0x03D3) = c.d3;
      ram(0x03B0) = 0x4A;
      for (int k = 0; k < 3; k++) ram(0x0B53 + k) = (uint8_t)(0x10 + 0x24 * k);
      g_cpu.PB = 0x05;
      g_cpu.X = slot;
      g_cpu.Y = 0x77;
      returned(call(bank_05_E2AA_M1X1, 3));
      const uint16_t at = (uint16_t)(0x0800 + 0x10 + 0x24 * slot);
      if (c.written) {
        ram_is({{at, 0x4A}, {(uint16_t)(at + 1), 0x5C}, {(uint16_t)(at + 2), 0x9F}, {(uint16_t)(at + 3), c.attr}});
        EXPECT_EQ(g_cpu.Y, 0x10 + 0x24 * slot);
        EXPECT_EQ(g_cpu.A & 0xFF, c.attr);
      } else {
        ram_is(at_call(), std::to_string(c.bb));
        EXPECT_EQ(g_cpu.Y, c.y) << (int)c.f7 << " " << (int)c.bb << " " << (int)c.d3;
      }
      EXPECT_EQ(g_cpu.X, slot);
    }
}

}  // namespace
