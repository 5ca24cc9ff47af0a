// Arbitrary guest code: random bytes executed for many steps, with random
// interrupt requests, must keep the register invariants every other module
// relies on and report a sane cycle count per step.
#include <gtest/gtest.h>

#include "tests/interp816/flat_bus.h"

TEST(Interp816Random, InvariantsHoldOnArbitraryCode) {
  for (bool hooks : {false, true}) {
    SCOPED_TRACE(hooks ? "word hooks" : "byte callbacks");
    FlatBus bus;
    uint32_t seed = 0x2468ACE1u;
    auto next = [&seed] {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      return seed;
    };
    for (uint32_t a = 0; a < 0x20000; a++) bus.mem[a] = (uint8_t)next();
    CpuPtr c = make_cpu(bus, hooks);
    c->brk_report = 0;
    interp816_reset(c.get());
    const uint64_t insns_before = interp816_insns_total();
    for (int step = 0; step < 200000; step++) {
      const uint32_t r = next();
      if ((r & 0x3FF) == 0) c->nmi_pending = 1;
      if ((r & 0x3FF) == 1) c->irq_pending = 1;
      if (c->stopped) interp816_reset(c.get());
      if (c->waiting && (r & 0x1F) == 3) c->nmi_pending = 1;
      const int32_t cycles = interp816_runOpcode(c.get());
      ASSERT_GE(cycles, 1);
      ASSERT_LE(cycles, 14);
      const uint8_t* flags[] = {&c->flag_c, &c->flag_z, &c->flag_v, &c->flag_n, &c->flag_i,
                                &c->flag_d, &c->flag_x, &c->flag_m, &c->flag_e};
      for (const uint8_t* f : flags) ASSERT_LE(*f, 1);
      if (c->flag_e) {
        ASSERT_EQ(c->flag_m, 1);
        ASSERT_EQ(c->flag_x, 1);
      }
      if (c->flag_x) {
        ASSERT_LE(c->x, 0xFF);
        ASSERT_LE(c->y, 0xFF);
      }
    }
    EXPECT_GT(interp816_insns_total() - insns_before, 100000u) << "mostly executing, not idling";
  }
}
