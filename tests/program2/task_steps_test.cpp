// Routines $8800-$8B2F: the decimal split, the update-list start, the
// input-sequence player and the task steps, with their block cycles.
#include "program2_fixture.h"

namespace {

class Tasks : public Prog2 {};

TEST_F(Tasks, DecimalSplit) {
  struct Case {
    uint8_t a, e4;
    uint16_t d;
    uint8_t a_after, e4_after;
    uint64_t cycles;
  } cases[] = {
      {5, 3, 0, 5, 3, 4 + 1 + 6},
      {10, 0, 0, 0, 1, 16 + 5 + 6},
      {99, 0, 0, 9, 9, 9 * 16 + 5 + 6},
      {255, 0, 0, 5, 25, 25 * 16 + 5 + 6},
      {12, 0xFF, 0x0100, 2, 0x00, 16 + 5 + 6},
      {12, 0, 0x0001, 2, 1, 16 + 1 + 5 + 6},
  };
  for (const Case& c : cases) {
    boot();
    g_cpu.D = c.d;
    ram((uint16_t)(c.d + 0xE4)) = c.e4;
    g_cpu.A = 0xAB00 | c.a;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    returned(call(fn_03_883A_M1X1));
    EXPECT_EQ(g_cpu.A, 0xAB00 | c.a_after) << (int)c.a;
    EXPECT_EQ(ram((uint16_t)(c.d + 0xE4)), c.e4_after) << (int)c.a;
    EXPECT_EQ(g_cpu.flag_c, 0);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
    EXPECT_EQ(cycles(), c.cycles) << (int)c.a;
  }
}

TEST_F(Tasks, StoreAndReloadKeepsA) {
  ram(0x1FB00) = 0x44;
  g_cpu.A = 0x80;
  returned(call(fn_03_8846_M1X1));
  EXPECT_EQ(ram(0x075F), 0x44);
  EXPECT_EQ(ram(0x0766), 0x44);
  EXPECT_EQ(g_cpu.A & 0xFF, 0x80);
  EXPECT_EQ(g_cpu.flag_n, 1);
}

TEST_F(Tasks, UpdateListStart) {
  for (uint8_t sel : {0, 3}) {
    boot([](Prog2Image& img) {
      for (int i = 0; i < 14; i++) img.put(0x038853 + i, {(uint8_t)(0xB0 + i)});
    });
    ram(0x077A) = sel;
    g_cpu.A = 0x1234;
    returned(call(fn_03_8861_M1X1));
    std::vector<uint8_t> want;
    for (int i = 0; i < 14; i++) want.push_back((uint8_t)(0xB0 + i));
    if (sel) {
      want[6] = 0x24, want[7] = 0x10, want[10] = 0x2E, want[11] = 0x12;
    }
    EXPECT_EQ(std::vector<uint8_t>(&g_ram[0x1700], &g_ram[0x170E]), want) << (int)sel;
    EXPECT_EQ(g_cpu.Y, sel);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(cycles(), sel ? 5u + 7 * 17 + 6 + 6 + 16 + 9 : 5u + 7 * 17 + 6 + 7 + 9);
  }
  boot();
  g_cpu.flag_m = 0;
  g_cpu.A = 0x1234;
  returned(call(fn_03_8880_M0X1));
  EXPECT_EQ(g_cpu.flag_m, 1);
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(cycles(), 9u);
}

TEST_F(Tasks, InputSequencePlayer) {
  auto tables = [](Prog2Image& img) {
    img.put(0x05EDF4, {0, 3, 0, 2});  // durations, pair A
    img.put(0x05EDDF, {0, 0xA1, 0xA2, 0xA3});
    img.put(0x05EE21, {0, 1});  // pair B
    img.put(0x05EE0A, {0, 0xB1});
  };
  struct Case {
    const char* name;
    uint8_t index, left, pair_b;
    uint8_t index_after, left_after, value;  // value 0: $0FF4 untouched
  } cases[] = {
      {"new step", 0, 0, 0, 1, 2, 0xA1},    {"current step", 1, 2, 0, 1, 1, 0xA1},
      {"zero duration", 1, 0, 0, 2, 0, 0},  {"step after it", 2, 0, 0, 3, 1, 0xA3},
      {"second pair", 0, 0, 1, 1, 0, 0xB1},
  };
  for (const Case& c : cases) {
    boot(tables);
    ram(0x0717) = c.index;
    ram(0x0718) = c.left;
    ram(0x07FB) = c.pair_b;
    ram(0x0FF4) = 0x55;
    returned(call(fn_03_8883_M1X1), c.name);
    EXPECT_EQ(ram(0x0717), c.index_after) << c.name;
    EXPECT_EQ(ram(0x0718), c.left_after) << c.name;
    EXPECT_EQ(ram(0x0FF4), c.value ? c.value : 0x55) << c.name;
  }
  boot(tables);
  ram(0x0717) = 1;
  ram(0x0718) = 2;
  returned(call(fn_03_8883_M1X1));
  EXPECT_EQ(cycles(), 10u + 1 + 6 + 8 + 12 + 6);
}

TEST_F(Tasks, SimpleSteps) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t e754;
    uint8_t task_after;
    uint64_t cycles;  // 0: a guest callee runs too
  } cases[] = {
      {"$8918 without $0754", bank_03_8918_M1X1, 0, 2, 6 + 1 + 18},
      {"$8918 with $0754", bank_03_8918_M1X1, 1, 1, 0},
      {"$8955", bank_03_8955_M1X1, 0, 1, 18},
      {"$8981", bank_03_8981_M1X1, 0, 1, 12},
      {"$8985", bank_03_8985_M1X1, 0, 1, 12},
      {"$896B", bank_03_896B_M1X1, 0, 1, 0},
      {"$897C", bank_03_897C_M1X1, 0, 0, 0},
      {"$8989", bank_03_8989_M1X1, 0, 1, 0},     // $04:862A advances it
      {"$898E", bank_03_898E_M1X1, 0, 0x0C, 0},  // $04:8640 reads port 0 as 0
      {"$8B07", fn_03_8B07_M1X1, 0, 0, 6},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x0754) = c.e754;
    returned(call(c.fn), c.name);
    EXPECT_EQ(ram(0x0772), c.task_after) << c.name;
    if (c.cycles) {
      EXPECT_EQ(cycles(), c.cycles) << c.name;
    }
  }
  for (uint8_t e754 : {0, 1}) {
    boot();
    ram(0x0754) = e754;
    returned(call(bank_03_8918_M1X1));
    EXPECT_EQ(ram(0x0241), e754 ? 0x18 : 0) << "$04:DE2D's cells only with $0754";
  }
  boot();
  returned(call(bank_03_896B_M1X1));
  EXPECT_EQ(ram(0x1602), 0x0E);
}

TEST_F(Tasks, DigitTally) {
  ram(0x07B1) = 6;
  returned(call(bank_03_8993_M1X1));
  EXPECT_EQ(ram(0x1603), 0);
  EXPECT_EQ(ram(0x07EB), 0);
  EXPECT_EQ(cycles(), 8u + 1 + 6);

  for (uint8_t port : {0x4B, 0xCB}) {
    boot();
    ram(0x07EB) = 2;
    g_snes->apu->portOut[3] = port;
    returned(call(bank_03_8993_M1X1));
    EXPECT_EQ(ram(0x1603), 0) << "the request already stands: " << (int)port;
  }

  // $D809 runs translated: with the gate $0770 open it takes one off the
  // counter $07E6-$07EB through the digit adder.
  boot();
  ram(0x0770) = 1;
  ram(0x07EB) = 2;
  returned(call(bank_03_8993_M1X1));
  EXPECT_EQ(ram(0x1603), 0x4B);
  EXPECT_EQ(ram(0x07EB), 1);
  EXPECT_EQ(ram(0x0772), 0);
  returned(call(bank_03_8993_M1X1));
  EXPECT_EQ(ram(0x07EB), 0);
  EXPECT_EQ(ram(0x1603), 0x4C);
  EXPECT_EQ(ram(0x0E1A), 0x4C);
  EXPECT_EQ(ram(0x0788), 0x30);
  EXPECT_EQ(ram(0x07B1), 6);
  EXPECT_EQ(ram(0x0772), 1);
}

TEST_F(Tasks, TransferSetUpSteps) {
  ram(0x071B) = 4;
  returned(call(bank_03_89CC_M1X1));
  EXPECT_EQ(ram(0x0203), 5);
  EXPECT_EQ(ram(0x0772), 1);
  boot();
  ram(0x071B) = 4;
  returned(call(bank_03_89D2_M1X1));
  EXPECT_EQ(ram(0x0B76), 2) << "first pass";
  EXPECT_EQ(ram(0x0203), 0);
  EXPECT_EQ(ram(0x0772), 0);
  uint64_t before = g_cpu.cycles;
  returned(call(bank_03_89D2_M1X1));
  EXPECT_EQ(ram(0x0203), 5);
  EXPECT_EQ(ram(0x0772), 1);
  EXPECT_GE(g_cpu.cycles - before, 6u + 8 + 13 + 12);
}

TEST_F(Tasks, WaitStepFinishesOnThe112thCall) {
  for (int n = 1; n <= 112; n++) {
    returned(call(bank_03_8A55_M1X1));
    if (n == 111) {
      EXPECT_EQ(ram(0x0772), 0);
      EXPECT_EQ(cycles(), 14u + 1 + 6);
    }
  }
  EXPECT_EQ(ram(0x0772), 1);
  EXPECT_EQ(ram(0x0F7E), 1);
  EXPECT_EQ(ram(0x0F7F), 0);
  EXPECT_EQ(cycles(), 14u + 16 + 6);
}

TEST_F(Tasks, TimedStepCallCountsAndSelectors) {
  struct Case {
    uint8_t stage, player;
    int finish_call;
    std::vector<std::pair<int, uint8_t>> selectors;  // (call, $0773 after it)
  } cases[] = {
      {3, 0, 257, {{1, 0x0C}, {129, 0x0E}}},
      {3, 1, 257, {{1, 0x0D}, {65, 0x00}, {129, 0x0E}, {193, 0x00}}},
      {7, 0, 448, {{1, 0x0C}, {129, 0x00}, {193, 0x0F}, {257, 0x10}, {385, 0x12}}},
  };
  for (const Case& c : cases) {
    boot();
    ram(0x075F) = c.stage;
    ram(0x0753) = c.player;
    for (int n = 1; n <= c.finish_call; n++) {
      ram(0x0773) = 0;
      returned(call(bank_03_8A6B_M1X1));
      for (auto& s : c.selectors) {
        if (s.first == n) {
          EXPECT_EQ(ram(0x0773), s.second) << (int)c.stage << " call " << n;
        }
      }
      if (n < c.finish_call) {
        ASSERT_EQ(ram(0x0772), 0) << (int)c.stage << " call " << n;
      }
    }
    EXPECT_EQ(ram(0x0772), 1) << (int)c.stage;
    EXPECT_EQ(ram(0x07B1), 6);
    EXPECT_EQ(ram(0x0E67), 6);
  }
  boot();
  ram(0x0719) = 4;
  returned(call(bank_03_8A6B_M1X1));
  EXPECT_EQ(ram(0x0749), 0) << "finished at once, $0749 not advanced";
  EXPECT_EQ(ram(0x0772), 1);
}

TEST_F(Tasks, TaskEnd) {
  ram(0x07B1) = 1;
  returned(call(bank_03_8AD4_M1X1));
  EXPECT_EQ(ram(0x0770), 0);
  EXPECT_EQ(cycles(), 6u + 1 + 6);

  boot();
  ram(0x075F) = 3;
  ram(0x0772) = 9;
  ram(0x0760) = 1;
  returned(call(bank_03_8AD4_M1X1));
  EXPECT_EQ(ram(0x075F), 4);
  EXPECT_EQ(ram(0x0760), 0);
  EXPECT_EQ(ram(0x0772), 0);
  EXPECT_EQ(ram(0x0BA5), 1);
  EXPECT_EQ(ram(0x0757), 1);
  EXPECT_EQ(ram(0x0770), 1);
  EXPECT_EQ(ram(0x0750), 0x45) << "the entry code";
  EXPECT_EQ(ram(0x005C), 2);
  EXPECT_EQ(ram(0x0754), 0);

  for (uint8_t flag : {0, 1}) {
    boot();
    ram(0x075F) = 7;
    ram(0x1680) = flag;
    ram(0x0756) = 3;
    ram(0x0747) = 2;
    ram(0x000F) = 5;
    returned(call(bank_03_8AD4_M1X1));
    EXPECT_EQ(ram(0x075F), 7) << "the $A204 path";
    EXPECT_EQ(ram(0x0754), flag ? 0 : 1);
    EXPECT_EQ(ram(0x0756), flag ? 3 : 0);
    EXPECT_EQ(ram(0x0757), 1);
    EXPECT_EQ(ram(0x0747), 0);
    EXPECT_EQ(ram(0x000F), 0);
    EXPECT_EQ(ram(0x0770), 1);
    EXPECT_EQ(ram(0x0750), 0x45) << "the entry code";
    EXPECT_EQ(ram(0x005C), 2);
  }
}

}  // namespace
