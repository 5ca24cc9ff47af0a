// Program 4's jump table $0D:A0BF with its counters $0D:A0D4, and the
// counter $0D:A3BF, on the machine.
#include "prog4_states_fixture.h"

uint32_t fn_0D_A0BF_M1X1(CpuState* cpu);
uint32_t fn_0D_A0D4_M1X1(CpuState* cpu);
uint32_t fn_0D_A3BF_M1X0(CpuState* cpu);
uint32_t fn_0D_8EF0_M1X1(CpuState* cpu);

namespace {

class Prog4Counters : public Prog4 {
 protected:
  // $0D:A0D4 in m.
  static void counted(Ram& m) {
    if (!(++m[0x0726] & 0x0F)) {
      m[0x0726] = 0;
      m[0x0725]++;
    }
    m[0x06A0] = (uint8_t)((m[0x06A0] + 1) & 0x1F);
  }
};

TEST_F(Prog4Counters, JumpTable) {
  struct Case {
    const char* what;
    uint8_t a;
    uint8_t x_after;
    bool counters, records, interpreted;
  } cases[] = {
      {"index 0", 0x00, 0x00, true, false, false}, {"index 4", 0x04, 0x08, true, false, false},
      {"$84 as 4", 0x84, 0x08, true, false, false}, {"index 1", 0x01, 0x02, false, true, false},
      {"index 6", 0x06, 0x0C, false, true, false}, {"index 3", 0x03, 0x06, false, false, true},
      {"index 7", 0x07, 0x0E, false, false, true},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.A = c.a;
    ram(0x0726) = 0x02;
    ram(0x0EC9) = 0;  // $0D:8EF0 builds its record
    set16(0x1A00, 0x0010);
    Ram want = ram_now();
    if (c.counters) counted(want);
    // The record of $0D:8EF0: that routine entered directly.
    if (c.records) want = ram_after(fn_0D_8EF0_M1X1, c.x_after, c.x_after);
    if (c.interpreted) logged(want, {{kTagA165, c.x_after}});
    returned(call(fn_0D_A0BF_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x0726), c.counters ? 3 : 2) << c.what;
    EXPECT_EQ(called(kTagA165), c.interpreted) << c.what;
    if (c.interpreted) {
      EXPECT_EQ(x_of(kTagA165), c.x_after) << c.what;
    }
    if (c.counters) {
      EXPECT_EQ(g_cpu.X, c.x_after) << c.what;
    }
  }
  // Index 9: the word at $A0D6 from the image, run by the interpreter
  // (here the scroll step's tail at that address, which clears $03A1).
  reset();
  const uint16_t target = (uint16_t)(rom(0x0DA0D6) | rom(0x0DA0D7) << 8);
  ASSERT_EQ(target, 0xAD07);
  ram(0x03A1) = 5;
  g_cpu.A = 0x09;
  // The interpreter run at that address with A = X = $12, as the jump
  // leaves them.
  const Ram want = built([] {
    g_cpu.A = g_cpu.X = 0x12;
    frame();
    EXPECT_EQ(interp_tier_dispatch(&g_cpu, 0x0DAD07), 0u);
  });
  returned(call(fn_0D_A0BF_M1X1), "index 9");
  ram_is(want, "index 9");
  EXPECT_EQ(ram(0x03A1), 0);
}

TEST_F(Prog4Counters, Counters) {
  struct Case {
    uint8_t low, high, tile;
    uint8_t low_after, high_after, tile_after;
  } cases[] = {
      {0x0F, 0x07, 0x05, 0x00, 0x08, 0x06},
      {0x1F, 0x07, 0x1F, 0x00, 0x08, 0x00},
      {0x03, 0x07, 0x3E, 0x04, 0x07, 0x1F},
      {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00},
      // Each kept bit of the low count alone, and the bits both masks drop.
      {0x00, 0x07, 0xBF, 0x01, 0x07, 0x00}, {0x01, 0x07, 0x05, 0x02, 0x07, 0x06},
      {0x07, 0x07, 0x05, 0x08, 0x07, 0x06}, {0x3F, 0x07, 0x05, 0x00, 0x08, 0x06},
      {0x7F, 0x07, 0x7F, 0x00, 0x08, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0726) = c.low;
    ram(0x0725) = c.high;
    ram(0x06A0) = c.tile;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    Ram want = ram_now();
    want[0x0726] = c.low_after;
    want[0x0725] = c.high_after;
    want[0x06A0] = c.tile_after;
    returned(call(fn_0D_A0D4_M1X1), "$A0D4");
    ram_is(want, "$A0D4 from " + std::to_string(c.low));
    EXPECT_EQ((uint8_t)g_cpu.A, c.tile_after);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
  }
}

TEST_F(Prog4Counters, WordCounter) {
  struct Case {
    uint16_t word;
    uint8_t request, next;
    uint16_t after;
  } cases[] = {{0xFFFF, 0, 0, 0x0001}, {0xFFFF, 5, 0, 0x0002}, {0x1234, 0, 1, 0x1236}, {0x00FE, 1, 0, 0x0101},
               // Any one bit of the request, none of the byte after it.
               {0x1234, 0x02, 0, 0x1237}, {0x1234, 0x04, 0, 0x1237}, {0x1234, 0x08, 0, 0x1237},
               {0x1234, 0x10, 0, 0x1237}, {0x1234, 0x20, 0, 0x1237}, {0x1234, 0x40, 0, 0x1237},
               {0x1234, 0x80, 0, 0x1237}, {0x1234, 0, 0xFE, 0x1236}};
  for (const Case& c : cases) {
    reset();
    g_cpu.flag_x = 0;
    g_cpu.X = 0x1234;
    g_cpu.Y = 0xABCD;
    set16(0x072C, c.word);
    ram(0x010B) = c.request;
    ram(0x010C) = c.next;
    ram(0x072B) = 0x77;
    Ram want = ram_now();
    put16(want, 0x072C, c.after);
    want[0x010B] = want[0x072B] = 0;
    returned(call(fn_0D_A3BF_M1X0), "$A3BF");
    ram_is(want, "$A3BF of " + std::to_string(c.word));
    EXPECT_EQ((uint8_t)g_cpu.A, 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.X, 0x1234);
    EXPECT_EQ(g_cpu.Y, 0xABCD);
  }
}

}  // namespace
