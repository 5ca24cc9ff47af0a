// Bank $0F's work-RAM clearing, table copy and scripted input sequence,
// from the routines' descriptions: the thirteen bytes at $1700 and their
// variant, the script's steps and its end, and the clear of $0000-$07FF
// with its spared ranges, the further cells and the countdown with the
// battery-RAM copy (on the machine's battery RAM). Each run is compared,
// work RAM whole, with a model of the routine's steps.
#include "bank0f_fixture.h"

uint32_t fn_0F_F317_M1X1(CpuState* cpu);
uint32_t bank_0F_F70F_M1X1(CpuState* cpu);
uint32_t fn_0F_F733_M1X1(CpuState* cpu);
uint32_t fn_0F_F739_M1X1(CpuState* cpu);
uint32_t fn_0F_D085_M1X1(CpuState* cpu);

namespace {

class TableCopy : public Bank0f {
 protected:
  void copy() const {
    for (uint32_t y = 0; y < 13; y++) ram(0x1700 + y) = rom(0x0FF30A + y);
    if (ram(0x077A)) {
      ram(0x1706) = 0x24;
      ram(0x1707) = 0x10;
      ram(0x170A) = 0x2E;
      ram(0x170B) = 0x12;
    }
  }
};

TEST_F(TableCopy, ThirteenBytesAndTheVariant) {
  for (uint8_t sel : {0x00, 0x01, 0x80}) {
    enter();
    g_cpu.DB = 0x7E;
    ram(0x077A) = sel;
    ram(0x170D) = 0x55;
    const Ram want = built([this] { copy(); });
    returned(call(fn_0F_F317_M1X1));
    ram_is(want, "$F317");
    for (uint32_t y = 0; y < 13; y++) {
      uint8_t want = rom(0x0FF30A + y);
      if (sel) {
        if (y == 6) want = 0x24;
        if (y == 7) want = 0x10;
        if (y == 10) want = 0x2E;
        if (y == 11) want = 0x12;
      }
      EXPECT_EQ(ram(0x1700 + y), want) << (int)sel << " " << y;
    }
    EXPECT_EQ(ram(0x170D), 0x55);
    EXPECT_EQ(g_cpu.Y, 0xFF);
    EXPECT_EQ(g_cpu.DB, 0x7E);
  }
}

class Script : public Bank0f {
 protected:
  struct Out {
    bool ended;
    uint8_t held, step, left;
  };
  void script() const {
    const uint8_t x = ram(0x0717);
    if (!ram(0x0718)) {
      ram(0x0717) = (uint8_t)(x + 1);
      if (!(ram(0x0718) = rom(0x0FF6FC + ram(0x0717)))) return;
    }
    ram(0x0FF4) = rom(0x0FF6EB + ram(0x0717));
    ram(0x0718)--;
  }
  Out step() {
    const Ram want = built([this] { script(); });
    returned(call(bank_0F_F70F_M1X1));
    ram_is(want, "$F70F");
    EXPECT_EQ(g_cpu.X, ram(0x0717));
    EXPECT_EQ(g_cpu.DB, 0x7E);
    return {g_cpu.flag_c == 1, ram(0x0FF4), ram(0x0717), ram(0x0718)};
  }
};

TEST_F(Script, StepsAndTheEnd) {
  struct Case {
    uint8_t step, left;
    bool ended;
    uint8_t step_after, left_after;
  } cases[] = {{2, 1, false, 2, 0}, {2, 4, false, 2, 3}, {2, 0, false, 3, 4},
               {3, 0, true, 4, 0},  {4, 0, false, 5, 1}, {0xFF, 0, false, 0, 2}};
  for (const Case& c : cases) {
    enter();
    g_cpu.DB = 0x7E;
    ram(0x0717) = c.step;
    ram(0x0718) = c.left;
    ram(0x0FF4) = 0x5A;
    const Out o = step();
    const std::string what = std::to_string(c.step) + "/" + std::to_string(c.left);
    EXPECT_EQ(o.ended, c.ended) << what;
    EXPECT_EQ(o.step, c.step_after) << what;
    EXPECT_EQ(o.left, c.left_after) << what;
    EXPECT_EQ(o.held, c.ended ? 0x5A : rom(0x0FF6EB + c.step_after)) << what;
  }
}

// A step of count c hands its button byte out in c calls in a row.
TEST_F(Script, CountsAsCalls) {
  g_cpu.DB = 0x7E;
  ram(0x0717) = 0xFF;
  ram(0x0718) = 0x00;  // the step before the first used up
  std::vector<uint8_t> steps;
  for (int k = 0; k < 7; k++) {
    const Out o = step();
    ASSERT_FALSE(o.ended) << k;
    steps.push_back(o.step);
  }
  const uint8_t c0 = rom(0x0FF6FC), c1 = rom(0x0FF6FC + 1), c2 = rom(0x0FF6FC + 2);
  ASSERT_EQ(c0 + c1 + c2, 6);
  std::vector<uint8_t> want;
  for (int k = 0; k < c0; k++) want.push_back(0);
  for (int k = 0; k < c1; k++) want.push_back(1);
  for (int k = 0; k < c2; k++) want.push_back(2);
  want.push_back(3);
  EXPECT_EQ(steps, want);
}

class Clear : public Bank0f {
 protected:
  void SetUp() override {
    Bank0f::SetUp();
    for (uint32_t a = 0; a < 0x2000; a++) ram(a) = 0xAA;
    g_cpu.DB = 0x7E;
  }
  void battery(uint16_t a, uint8_t v) { cpu_write8(&g_cpu, 0x70, a, v); }
  // The byte at DB:a (a 24-bit sum) in work RAM.
  static uint8_t& at_db(uint32_t a) {
    a += (uint32_t)g_cpu.DB << 16;
    return (a >> 16) >= 0x7E ? g_ram[a - 0x7E0000] : g_ram[a & 0x1FFF];
  }
  // $F739 with X, Y and A as given.
  static void clear(uint8_t x, uint8_t y, uint8_t a) {
    do {
      dp(0x07) = x;
      do {
        if (!(x == 1 && y >= 0x50)) at_db((uint32_t)(dp(0x06) | dp(0x07) << 8) + y) = a;
      } while (--y != 0xFF);
    } while (!(--x & 0x80));
    ram(0x1702) = 0xFF;
    for (uint32_t k = 0x0B25; k <= 0x0B29; k++) ram(k) = 0;
    for (uint32_t k = 0x0F40; k < 0x1000; k++) ram(k) = 0;
    if (ram(0x0F0B) && !--ram(0x0F0B)) enter_long(fn_0F_D085_M1X1, 0x0F);
  }
  // $F733: page 7 down, filled with 0 from the pointer $0700.
  static void clear_all() {
    dp(0x06) = 0;
    clear(7, g_cpu.Y, 0);
  }
};

TEST_F(Clear, FromPageSevenDown) {
  g_cpu.Y = 0x4B;
  ram(0x0F0B) = 0;
  const Ram want = built(clear_all);
  returned(call(fn_0F_F733_M1X1));
  ram_is(want, "$F733");
  for (uint32_t a = 0; a < 0x0800; a++) {
    if (a >= 0x01E0 && a < 0x0200) continue;  // the call's frame
    const bool spared = (a >= 0x0150 && a < 0x0200) || a >= 0x074C;
    ASSERT_EQ(ram(a), spared ? 0xAA : 0x00) << std::hex << a;
  }
  EXPECT_EQ(ram(0x1702), 0xFF);
  for (uint32_t a = 0x0B25; a <= 0x0B29; a++) EXPECT_EQ(ram(a), 0) << std::hex << a;
  EXPECT_EQ(ram(0x0B2A), 0xAA);
  for (uint32_t a = 0x0F00; a < 0x1000; a++) ASSERT_EQ(ram(a), a < 0x0F40 && a != 0x0F0B ? 0xAA : 0x00) << std::hex << a;
  EXPECT_EQ(g_cpu.X, 0);
  EXPECT_EQ(g_cpu.Y, 0xFF);
  EXPECT_EQ(g_cpu.A & 0xFF, 0);
}

TEST_F(Clear, CountdownAndTheBatteryCopy) {
  struct Case {
    uint8_t count, after;
    bool copied;
  } cases[] = {{0, 0, false}, {1, 0, true}, {2, 1, false}, {0xFF, 0xFE, false}};
  for (const Case& c : cases) {
    SetUp();
    for (uint16_t k = 0; k < 6; k++) battery((uint16_t)(0x1FE8 + k), (uint8_t)(0x31 + k));
    g_cpu.Y = 0xC7;
    ram(0x0F0B) = c.count;
    const Ram want = built(clear_all);
    returned(call(fn_0F_F733_M1X1));
    ram_is(want, "$F733");
    EXPECT_EQ(ram(0x0F0B), c.after) << (int)c.count;
    for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(ram(0x07C8 + k), c.copied ? 0x31 + k : 0xAA) << (int)c.count << " " << k;
    EXPECT_EQ(g_cpu.X, 0);
  }
}

// $F733 runs into $F739, a row of its own: stopped there, $F739 called on
// the same state ends as the whole run.
TEST_F(Clear, ResumesAtTheSecondEntry) {
  g_cpu.Y = 0x4B;
  ram(0x0F0B) = 1;
  frame_kind = 3;
  resumes_as_whole(fn_0F_F733_M1X1, 0x0FF739, fn_0F_F739_M1X1, "$F733 at $F739");
}

// $F739 with the caller's page, fill byte, highest offset and pointer low
// byte.
TEST_F(Clear, CallersPageAndPointer) {
  struct Case {
    const char* what;
    uint8_t x, y, a, p;
    std::vector<std::pair<uint32_t, uint32_t>> filled;  // 24-bit ranges that take A
  } cases[] = {
      {"page 1 below $50, then page 0", 0x01, 0x60, 0x00, 0x00, {{0x7E0100, 0x7E014F}, {0x7E0000, 0x7E00FF}}},
      {"page 1 from $40", 0x01, 0x40, 0x00, 0x00, {{0x7E0100, 0x7E0140}, {0x7E0000, 0x7E00FF}}},
      {"bit 7: one page", 0x81, 0xFF, 0x00, 0x00, {{0x7E8100, 0x7E81FF}}},
      {"the pointer $10 higher", 0x00, 0xFF, 0x00, 0x10, {{0x7E0010, 0x7E010F}}},
      {"the fill byte becomes the page", 0x00, 0xFF, 0x12, 0x00, {{0x7E0007, 0x7E00FF}, {0x7E1200, 0x7E1206}}},
  };
  for (const Case& c : cases) {
    SetUp();
    for (uint32_t a = 0x8100; a < 0x8200; a++) g_ram[a] = 0xAA;
    ram(0x0006) = c.p;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    g_cpu.A = c.a;
    const std::vector<uint8_t> before = ram_now();
    const Ram want = built([&c] { clear(c.x, c.y, c.a); });
    returned(call(fn_0F_F739_M1X1), c.what);
    ram_is(want, c.what);
    for (uint32_t a = 0; a < 0x10000; a++) {
      bool in = false;
      for (auto& r : c.filled) in |= a >= (r.first & 0xFFFF) && a <= (r.second & 0xFFFF);
      const bool other = a == 0x0006 || a == 0x0007 || a == 0x0F0B || a == 0x1702 || (a >= 0x0B25 && a <= 0x0B29) ||
                         (a >= 0x0F40 && a < 0x1000) || (a >= 0x01E0 && a < 0x0200);
      if (other) continue;
      ASSERT_EQ(g_ram[a], in ? c.a : before[a]) << c.what << " " << std::hex << a;
    }
  }
}

}  // namespace
