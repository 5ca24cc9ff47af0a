// Program 2, bank $03, $A000-$A7FF on the machine: the table jump $A300 and
// the counter step $A315.
#include "program2_fixture.h"

uint32_t fn_03_A300_M1X1(CpuState* cpu);
uint32_t fn_03_A315_M1X1(CpuState* cpu);
uint32_t bank_03_A0B6_M1X1(CpuState* cpu);
uint32_t bank_03_A142_M1X1(CpuState* cpu);
uint32_t fn_03_A675_M1X0(CpuState* cpu);
uint32_t fn_03_A675(CpuState* cpu);
uint32_t fn_03_A436(CpuState* cpu);
uint32_t fn_03_9EBA(CpuState* cpu);
uint32_t fn_03_A22B_M1X1(CpuState* cpu);
uint32_t fn_03_A280_M1X1(CpuState* cpu);
uint32_t bank_03_A287_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntA436 = 0x1F90;

class TableJump : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.counter(0x03A436, kCntA436, false);
      img.word(0x03A315, 0xA000);  // entry 8 reads the first word of $A315's code
    });
  }
};

TEST_F(TableJump, EntryNumbers) {
  struct Case {
    uint8_t a;
    bool a315, a436, a000;
  } cases[] = {{0, true, false, false},  {4, true, false, false},  {0x84, true, false, false},
               {3, false, true, false},  {7, false, true, false},  {1, false, false, false},
               {6, false, false, false}, {8, false, false, true}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0726) = 0x01;
    ram(0x0EC9) = 0;
    g_cpu.A = c.a;
    returned(call(fn_03_A300_M1X1), "entry");
    EXPECT_EQ(ram(0x0726), c.a315 ? 0x02 : 0x01) << (int)c.a;
    EXPECT_EQ(ram(kCntA436), c.a436 ? 1 : 0) << (int)c.a;
    EXPECT_EQ(ram(kCntA000), c.a000 ? 1 : 0) << (int)c.a;
    if (c.a315) {
      EXPECT_EQ(g_cpu.X, (uint8_t)(c.a << 1)) << (int)c.a;
      EXPECT_EQ(g_cpu.flag_c, c.a >> 7) << (int)c.a << ": the carry of the doubling reaches the target";
    }
  }
}

TEST_F(TableJump, Counters) {
  struct Case {
    uint8_t v726, v725, v6a0;
    uint8_t v726_after, v725_after, v6a0_after;
  } cases[] = {{0x0E, 3, 0x1F, 0x0F, 3, 0x00}, {0x0F, 3, 0x3F, 0x00, 4, 0x00}, {0xFF, 3, 0x05, 0x00, 4, 0x06}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0726) = c.v726;
    ram(0x0725) = c.v725;
    ram(0x06A0) = c.v6a0;
    returned(call(fn_03_A315_M1X1), "counters");
    EXPECT_EQ(ram(0x0726), c.v726_after) << (int)c.v726;
    EXPECT_EQ(ram(0x0725), c.v725_after) << (int)c.v726;
    EXPECT_EQ(ram(0x06A0), c.v6a0_after) << (int)c.v6a0;
    EXPECT_EQ((uint8_t)g_cpu.A, c.v6a0_after) << (int)c.v6a0;
  }
}

class DispatchOnly : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03A0C8, {0x40, 0x50, 0x60, 0x70, 0x81, 0x82, 0x83, 0x84});
      img.counter(0x03A675, 0x1F91, false);  // the guest code the alias may hand to
      img.counter(0x03A436, 0x1F92, false);
      img.counter(0x039EBA, 0x1F93, false);
    });
  }
};

TEST_F(DispatchOnly, SelectorStep) {
  ram(0x073C) = 5;
  ram(0x0722) = 6;
  ram(0x0774) = 1;
  ram(0x0772) = 0xFF;
  returned(call(bank_03_A0B6_M1X1));
  EXPECT_EQ(ram(0x073C), 0);
  EXPECT_EQ(ram(0x0722), 0);
  EXPECT_EQ(ram(0x1602), 0x0A);
  EXPECT_EQ(ram(0x0774), 2);
  EXPECT_EQ(ram(0x0772), 0) << "wraps";
}

TEST_F(DispatchOnly, FirstOamEntry) {
  struct Case {
    uint8_t b78, f06;
    uint8_t b78_after, c00, v801;
  } cases[] = {{0x0F, 0, 0x10, 3, 0x81}, {0x1F, 1, 0x20, 2, 0x82}, {0xFF, 3, 0x00, 2, 0x84}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0B78) = c.b78;
    ram(0x0F06) = c.f06;
    returned(call(bank_03_A142_M1X1), "entry");
    EXPECT_EQ(ram(0x0B78), c.b78_after) << (int)c.b78;
    EXPECT_EQ(ram(0x0C00), c.c00) << (int)c.b78;
    EXPECT_EQ(ram(0x0800), 0x40) << (int)c.b78;
    EXPECT_EQ(ram(0x0801), c.v801) << (int)c.b78 << ": the table by $0F06, not the entry's byte";
    EXPECT_EQ(ram(0x0802), 0x60) << (int)c.b78;
    EXPECT_EQ(ram(0x0803), 0x70) << (int)c.b78;
  }
}

TEST_F(DispatchOnly, CounterWithWideIndexes) {
  struct Case {
    uint16_t w;
    uint8_t v10b, v10c;
    uint16_t after;
  } cases[] = {{0xFFFE, 0, 7, 0x0000}, {0xFFFE, 5, 0, 0x0001}, {0x1234, 0, 0xFF, 0x1236}};
  for (const Case& c : cases) {
    SetUp();
    g_cpu.flag_x = 0;
    cpu_mirrors_to_p(&g_cpu);
    set16(0x072C, c.w);
    ram(0x010B) = c.v10b;
    ram(0x010C) = c.v10c;
    ram(0x072B) = 9;
    returned(call(fn_03_A675_M1X0), "counter");
    EXPECT_EQ(ram16(0x072C), c.after) << std::hex << c.w << " " << (int)c.v10b;
    EXPECT_EQ(ram(0x010B), 0);
    EXPECT_EQ(ram(0x010C), c.v10c) << "the high half is only read";
    EXPECT_EQ(ram(0x072B), 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 0);
  }
}

TEST_F(DispatchOnly, AliasesHandOtherWidthsAndUntranslatedRoutinesToTheInterpreter) {
  set16(0x072C, 0x0010);
  returned(call(fn_03_A675), "8-bit indexes");
  EXPECT_EQ(ram(0x1F91), 1);
  EXPECT_EQ(ram16(0x072C), 0x0010);
  SetUp();
  g_cpu.flag_x = 0;
  cpu_mirrors_to_p(&g_cpu);
  set16(0x072C, 0x0010);
  returned(call(fn_03_A675), "16-bit indexes");
  EXPECT_EQ(ram(0x1F91), 0);
  EXPECT_EQ(ram16(0x072C), 0x0012);
  SetUp();
  returned(call(fn_03_A436), "interpreter only");
  EXPECT_EQ(ram(0x1F92), 1);
  returned(call(fn_03_9EBA), "interpreter only");
  EXPECT_EQ(ram(0x1F93), 1);
}

class RecordExchange : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    for (int k = 0; k < 7; k++) {
      ram(0x075A + k) = (uint8_t)(0x10 + k);
      ram(0x0761 + k) = (uint8_t)(0x20 + k);
    }
    ram(0x0754) = 1, ram(0x077F) = 2, ram(0x0756) = 3, ram(0x0780) = 4, ram(0x07FC) = 5, ram(0x0781) = 6;
    ram(0x0753) = 0x40;
    ram(0x077A) = 1;
  }
  std::vector<uint8_t> cells() const {
    std::vector<uint8_t> v(g_ram + 0x0750, g_ram + 0x0790);
    v.push_back(ram(0x07FC));
    v.push_back(ram(0x0EC2));
    return v;
  }
};

TEST_F(RecordExchange, NoExchange) {
  struct Case {
    uint8_t v77a, v761, f03;
    bool carry;
  } cases[] = {{0, 0x20, 1, true}, {0, 0x20, 0, false}, {1, 0x80, 1, true}, {1, 0xFF, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x077A) = c.v77a;
    ram(0x0761) = c.v761;
    ram(0x0F03) = c.f03;
    const std::vector<uint8_t> before = cells();
    returned(call(fn_03_A22B_M1X1), "no exchange");
    EXPECT_TRUE(cells() == before) << (int)c.v77a << " " << (int)c.v761;
    EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << (int)c.v77a << " " << (int)c.v761;
  }
}

TEST_F(RecordExchange, ExchangeIsItsOwnInverse) {
  ram(0x0761) = 0x7F;
  g_cpu.Y = 0x33;
  const std::vector<uint8_t> before = cells();
  returned(call(fn_03_A22B_M1X1));
  EXPECT_EQ(g_cpu.flag_c, 0);
  EXPECT_EQ(g_cpu.X, 0xFF);
  EXPECT_EQ(g_cpu.Y, 0x33);
  for (int k = 0; k < 7; k++) {
    EXPECT_EQ(ram(0x075A + k), k ? 0x20 + k : 0x7F) << k;
    EXPECT_EQ(ram(0x0761 + k), 0x10 + k) << k;
  }
  EXPECT_EQ(ram(0x0754), 2);
  EXPECT_EQ(ram(0x077F), 1);
  EXPECT_EQ(ram(0x0780), 3);
  EXPECT_EQ(ram(0x0781), 5);
  EXPECT_EQ(ram(0x0753), 0x41);
  EXPECT_EQ(ram(0x0EC2), 0x41);
  returned(call(fn_03_A22B_M1X1), "again");
  std::vector<uint8_t> after = cells();
  after.back() = before.back();  // $0EC2 keeps the last value written
  EXPECT_TRUE(after == before);
  EXPECT_EQ(ram(0x0EC2), 0x40);
}

TEST_F(RecordExchange, CarryRuleAndTheLongForm) {
  ram(0x0F03) = 1;
  g_cpu.flag_c = 0;
  returned(call(fn_03_A280_M1X1));
  EXPECT_EQ(g_cpu.flag_c, 0) << "kept";
  g_cpu.flag_c = 1;
  ram(0x0F03) = 0;
  returned(call(fn_03_A280_M1X1));
  EXPECT_EQ(g_cpu.flag_c, 0) << "cleared";
  SetUp();
  g_cpu.DB = 0x7E;
  g_cpu.PB = 0x03;
  returned(call(bank_03_A287_M1X1, 3));
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_EQ(ram(0x0754), 2) << "exchanged with DB $03";
  EXPECT_EQ(g_cpu.flag_c, 0);
}

}  // namespace
