// Program 2, bank $03, $B000-$B7FF on the machine: the timer digit check.
#include "program2_fixture.h"

uint32_t fn_03_B7DE_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntDF52 = 0x1F60;

class TimerCheck : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.counter(0x03DF52, kCntDF52, false);
      img.put(0x039C64 + 4 * 5, {0x44, 0x00, 0x01});  // record 5: one tile
      img.put(0x039C7C + 5, {0x24});                  // the timer's ones digit
    });
    ram(0x0770) = 1;
    ram(0x000F) = 8;
    ram(0x00BB) = 1;
    ram(0x0759) = 0xFF;
    ram(0x0756) = 3;
    ram(0x1700) = 0x10;
  }
  static void timer(uint8_t h, uint8_t t, uint8_t o) {
    ram(0x07E9) = h;
    ram(0x07EA) = t;
    ram(0x07EB) = o;
  }
};

TEST_F(TimerCheck, Guards) {
  struct Case {
    const char* name;
    uint8_t gate, state, height, delay;
    bool runs;
  } cases[] = {
      {"gate 0", 0, 8, 1, 0, false},      {"state 7", 1, 7, 1, 0, false},   {"state $0B", 1, 0x0B, 1, 0, false},
      {"state 8", 1, 8, 1, 0, true},      {"state 9", 1, 9, 1, 0, true},    {"state $0A", 1, 0x0A, 1, 0, true},
      {"state $0C", 1, 0x0C, 1, 0, true}, {"height 0", 1, 8, 0, 0, true},   {"height 2", 1, 8, 2, 0, false},
      {"height $81", 1, 8, 0x81, 0, false}, {"height $82", 1, 8, 0x82, 0, true}, {"delay 1", 1, 8, 1, 1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0770) = c.gate;
    ram(0x000F) = c.state;
    ram(0x00BB) = c.height;
    ram(0x078F) = c.delay;
    timer(1, 2, 3);
    returned(call(fn_03_B7DE_M1X1), c.name);
    EXPECT_EQ(ram(0x078F), c.runs ? 0x18 : c.delay) << c.name;
    EXPECT_EQ(ram(0x07EB), c.runs ? 2 : 3) << c.name;
    EXPECT_EQ(ram(0x1700), c.runs ? 0x10 + 6 : 0x10) << c.name;
  }
}

TEST_F(TimerCheck, CountDown) {
  struct Case {
    const char* name;
    uint8_t t[3];
    uint8_t e73;
    bool signal;
    uint8_t after[3];
  } cases[] = {
      {"100 signals", {1, 0, 0}, 0, true, {0, 9, 9}},
      {"200", {2, 0, 0}, 0, false, {1, 9, 9}},
      {"101", {1, 0, 1}, 0, false, {1, 0, 0}},
      {"$0E73 set: no addition, the records still", {1, 0, 0}, 1, true, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    timer(c.t[0], c.t[1], c.t[2]);
    ram(0x0E73) = c.e73;
    returned(call(fn_03_B7DE_M1X1), c.name);
    EXPECT_EQ(ram(0x1600), c.signal ? 0xFF : 0x00) << c.name;
    EXPECT_EQ(ram(0x078F), 0x18) << c.name;
    EXPECT_EQ(ram(0x014A), c.e73 ? 0xFF : 0x00) << c.name << ": the adder clears its addend";
    for (int k = 0; k < 3; k++) EXPECT_EQ(ram(0x07E9 + k), c.after[k]) << c.name << " digit " << k;
    // Codes 4 and $A: record 5 only, one tile (the ones digit).
    EXPECT_EQ(ram(0x1712), 0x58) << c.name;
    EXPECT_EQ(ram(0x1713), 0x44) << c.name;
    EXPECT_EQ(ram(0x1716), c.after[2]) << c.name;
    EXPECT_EQ(ram(0x1700), 0x16) << c.name;
    EXPECT_EQ(ram(kCntDF52), 0) << c.name;
    EXPECT_EQ(ram(0x0759), 0xFF) << c.name;
  }
}

TEST_F(TimerCheck, TimeOut) {
  timer(0, 0, 0);
  returned(call(fn_03_B7DE_M1X1));
  EXPECT_EQ(ram(0x0756), 0);
  EXPECT_EQ(ram(kCntDF52), 1);
  EXPECT_EQ(ram(0x0759), 0x00) << "$FF wraps";
  EXPECT_EQ(ram(0x078F), 0);
  EXPECT_EQ(ram(0x014A), 0);
  EXPECT_EQ(ram(0x1600), 0);
  EXPECT_EQ(ram(0x1700), 0x10) << "no records";
}

TEST_F(TimerCheck, DeadlineAtEntryYieldsThere) {
  frame(2);
  deadline_passed();
  EXPECT_EQ(fn_03_B7DE_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(s_br.unwind_pc24, 0x03B7DEu);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

}  // namespace
