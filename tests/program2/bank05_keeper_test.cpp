// Bank $05's six-byte maximum keeper: the kept number $07C8-$07CD against
// the candidate $0753 chooses, most significant byte first.
#include <random>

#include "callee_models.h"
#include "program2_fixture.h"

uint32_t fn_05_EE3A_M1X1(CpuState* cpu);

namespace {

class Keeper : public Prog2 {
 protected:
  uint32_t keep(uint8_t selector, const std::vector<uint8_t>& kept, const std::vector<uint8_t>& first,
                const std::vector<uint8_t>& second) {
    ram(0x0753) = selector;
    for (int k = 0; k < 6; k++) {
      ram(0x07C8 + k) = kept[k];
      ram(0x07CE + k) = first[k];
      ram(0x07D4 + k) = second[k];
    }
    g_cpu.PB = 0x05;
    g_cpu.D = 0x0345;
    return call(fn_05_EE3A_M1X1, 3);
  }
  static std::vector<uint8_t> kept() { return std::vector<uint8_t>(&g_ram[0x07C8], &g_ram[0x07CE]); }
};

TEST_F(Keeper, Cases) {
  using V = std::vector<uint8_t>;
  const V low = {0, 0, 1, 0, 0, 0}, nines = {0, 0, 0, 0x99, 0x99, 0x99}, big = {0, 1, 0, 0, 0, 0};
  struct Case {
    uint8_t selector;
    V kept, first, second, want;
    bool copied;
  } cases[] = {
      {0, low, nines, big, low, false},  // the byte at the lower address decides
      {0, low, big, nines, big, true},
      {1, low, nines, big, big, true},   // the second candidate
      {0x80, low, big, nines, low, false},  // any non-zero selects the second
      {0, big, big, low, big, true},     // equal: copied, no visible change
  };
  for (const Case& c : cases) {
    SetUp();
    returned(keep(c.selector, c.kept, c.first, c.second));
    Ram want = at_call();
    callee_model::keep_maximum(want);
    ram_is(want, std::to_string(c.selector));
    EXPECT_EQ(kept(), c.want) << (int)c.selector;
    const uint8_t start = c.selector ? 6 : 0;
    EXPECT_EQ(g_cpu.flag_c, c.copied ? 1 : 0);
    EXPECT_EQ(g_cpu.X, (uint8_t)(c.copied ? start + 6 : start - 1));
    EXPECT_EQ(g_cpu.Y, c.copied ? 6 : 0xFF);
    EXPECT_EQ(g_cpu.D, 0x0345);
  }
}

// With the decimal flag clear: the unsigned comparison of the two big-endian
// numbers, whatever the bytes; nothing else in work RAM changes.
TEST_F(Keeper, KeepsTheMaximumOverRandomNumbers) {
  std::mt19937 rng(0xEE3A);
  auto number = [&](uint64_t base) {
    std::vector<uint8_t> v(6);
    for (int k = 0; k < 6; k++) v[k] = (uint8_t)(base >> (40 - 8 * k));
    return v;
  };
  for (int round = 0; round < 200; round++) {
    SetUp();
    // Near numbers often, so that low bytes decide too.
    const uint64_t a = ((uint64_t)rng() << 16 | rng()) & 0xFFFFFFFFFFFFull;
    const uint64_t b = round % 3 ? (a + (rng() % 5) - 2) & 0xFFFFFFFFFFFFull : ((uint64_t)rng() << 16 | rng());
    const uint8_t selector = (uint8_t)(round & 1 ? rng() | 1 : 0);
    const std::vector<uint8_t> other = number(rng());
    const std::vector<uint8_t> before_kept = number(a);
    const std::vector<uint8_t> before = ram_now();
    returned(keep(selector, before_kept, selector ? other : number(b), selector ? number(b) : other));
    Ram want = at_call();
    callee_model::keep_maximum(want);
    ram_is(want, std::to_string(round));
    const uint64_t chosen = b & 0xFFFFFFFFFFFFull;
    EXPECT_EQ(kept(), chosen >= a ? number(chosen) : before_kept) << round;
    EXPECT_TRUE(changed_outside(before, {{0x0753, 0x0753}, {0x07C8, 0x07D9}}).empty());
  }
}

}  // namespace
