// Program 4's block-value tests, group thresholds, the map-byte clear and
// the object-0 state setters, $0D:E46A and $0D:E55A-$0D:E684. Each run is
// compared, work RAM whole, with a model of the routine's steps.
#include "bank0d_fixture.h"

uint32_t bank_0D_E46A_M1X1(CpuState* cpu);
uint32_t fn_0D_E55A_M1X1(CpuState* cpu);
uint32_t fn_0D_E571_M1X1(CpuState* cpu);
uint32_t fn_0D_E58C_M1X1(CpuState* cpu);
uint32_t fn_0D_E58D_M1X1(CpuState* cpu);
uint32_t fn_0D_E598_M1X1(CpuState* cpu);
uint32_t fn_0D_E613_M1X1(CpuState* cpu);
uint32_t bank_0D_E614_M1X1(CpuState* cpu);
uint32_t bank_0D_E65A_M1X1(CpuState* cpu);
uint32_t fn_0D_E665_M1X1(CpuState* cpu);
uint32_t fn_0D_E66C_M1X1(CpuState* cpu);
uint32_t fn_0D_E67C_M1X1(CpuState* cpu);
uint32_t bank_0D_9046_M1X1(CpuState* cpu);

namespace {

class Bank0dBlockValues : public Bank0d {
 protected:
  // A work-RAM snapshot without the stack page.
  static std::vector<uint8_t> cells() {
    std::vector<uint8_t> v(g_ram, g_ram + 0x2000);
    std::fill(v.begin() + 0x100, v.begin() + 0x200, 0);
    return v;
  }
};

TEST_F(Bank0dBlockValues, ValueTests) {
  for (int a = 0; a < 256; a++) {
    reset();
    g_cpu.A = (uint16_t)a;
    Ram want = ram_now();
    returned(call(fn_0D_E55A_M1X1), "$E55A");
    ram_is(want, "$E55A");
    EXPECT_EQ(g_cpu.flag_z, a >= 0x5C && a <= 0x61 ? 1 : 0) << a;
    EXPECT_EQ(g_cpu.flag_c, a >= 0x5C && a <= 0x61 ? 1 : (a >= 0x5F ? 1 : 0)) << a;
    EXPECT_EQ((uint8_t)g_cpu.A, a);
    returned(call(fn_0D_E58D_M1X1), "$E58D");
    ram_is(want, "$E58D");
    EXPECT_EQ(g_cpu.flag_c, a == 0x6E || a == 0x6F ? 1 : 0) << a;
    EXPECT_EQ(g_cpu.flag_z, a == 0x6E || a == 0x6F ? 1 : 0) << a;
    EXPECT_EQ((uint8_t)g_cpu.A, a);
    const std::vector<uint8_t> before = cells();
    const bool port3 = a == 0xEA || a == 0xEB;
    if (port3) want[0x1603] = 1;
    returned(call(fn_0D_E66C_M1X1), "$E66C");
    ram_is(want, "$E66C " + std::to_string(a));
    EXPECT_EQ(g_cpu.flag_c, port3 ? 1 : 0) << a;
    EXPECT_EQ((uint8_t)g_cpu.A, port3 ? 1 : a) << a;
    EXPECT_EQ(ram(0x1603), port3 ? 1 : before[0x1603]) << a;
    if (!port3) { EXPECT_TRUE(cells() == before) << a; }
  }
}

TEST_F(Bank0dBlockValues, OutcomeOf6Eand6F) {
  for (int a : {0x6E, 0x6F, 0x70, 0x6D, 0x00}) {
    reset();
    g_cpu.A = (uint16_t)a;
    const std::vector<uint8_t> before = cells();
    const bool hit = a == 0x6E || a == 0x6F;
    Ram want = ram_now();
    if (hit) {
      want[0x0709] = want[0x070A] = 0x70;
      want[0x06DB] = 0xF9;
      want[0x078E] = 0x03;
      want[0x070E] = 0x01;
    }
    returned(call(fn_0D_E571_M1X1), "$E571");
    ram_is(want, "$E571 " + std::to_string(a));
    EXPECT_EQ(g_cpu.flag_c, hit ? 1 : 0) << a;
    EXPECT_EQ((uint8_t)g_cpu.A, hit ? 1 : a) << a;
    if (hit) {
      EXPECT_EQ(ram(0x0709), 0x70);
      EXPECT_EQ(ram(0x070A), 0x70);
      EXPECT_EQ(ram(0x06DB), 0xF9);
      EXPECT_EQ(ram(0x078E), 0x03);
      EXPECT_EQ(ram(0x070E), 0x01);
    } else {
      EXPECT_TRUE(cells() == before) << a;
    }
  }
  // The lone returns change nothing.
  for (TrovikEntryFn fn : {fn_0D_E58C_M1X1, fn_0D_E613_M1X1}) {
    reset();
    g_cpu.A = 0x12;
    g_cpu.X = 0x34;
    g_cpu.flag_c = 1;
    const Ram want = ram_now();
    returned(call(fn), "lone return");
    ram_is(want, "lone return");
    EXPECT_EQ(g_cpu.A, 0x12);
    EXPECT_EQ(g_cpu.X, 0x34);
    EXPECT_EQ(g_cpu.flag_c, 1);
  }
  // A deadline after the test returns stops at $E574.
  SetUp();
  g_cpu.A = 0x6E;
  const uint8_t v70e = ram(0x070E);
  std::map<uint32_t, Stop> s = stops(fn_0D_E571_M1X1);
  ASSERT_TRUE(s.count(0x0DE574));
  EXPECT_EQ(s.at(0x0DE574).ram[0x070E], v70e);
  EXPECT_EQ(s.at(0x0DE574).cpu.flag_c, 1);
}

TEST_F(Bank0dBlockValues, GroupsAndThresholds) {
  for (int a = 0; a < 256; a++) {
    reset();
    g_cpu.A = (uint16_t)a;
    const Ram want = ram_now();
    returned(call(fn_0D_E67C_M1X1), "$E67C");
    ram_is(want, "$E67C");
    EXPECT_EQ(g_cpu.X, a >> 6) << a;
    EXPECT_EQ(g_cpu.Y, a) << a;
    EXPECT_EQ(g_cpu.flag_c, 0) << a;
    EXPECT_EQ(g_cpu.flag_z, a == 0 ? 1 : 0) << a;
    EXPECT_EQ(g_cpu.flag_n, a >> 7) << a;
    for (auto [fn, table] : {std::pair<TrovikEntryFn, uint32_t>{bank_0D_E65A_M1X1, 0x0DE656},
                             {fn_0D_E665_M1X1, 0x0DE661}}) {
      g_cpu.A = (uint16_t)a;
      returned(call(fn), "threshold");
      ram_is(want, "threshold");
      const uint8_t t = rom(table + (a >> 6));
      EXPECT_EQ(g_cpu.flag_c, a >= t ? 1 : 0) << a << " " << std::hex << table;
      EXPECT_EQ(g_cpu.flag_z, a == t ? 1 : 0) << a;
      EXPECT_EQ(g_cpu.flag_n, ((a - t) >> 7) & 1) << a;
      EXPECT_EQ(g_cpu.X, a >> 6);
      EXPECT_EQ(g_cpu.Y, a);
      EXPECT_EQ((uint8_t)g_cpu.A, a);
    }
  }
  // Group 3 reads the last byte of each table.
  boot([](Bank0dImage& img) {
    img.put(0x0DE659, {0xF0});
    img.put(0x0DE664, {0xC4});
  });
  g_cpu.A = 0xF0;
  returned(call(bank_0D_E65A_M1X1), "last byte");
  EXPECT_EQ(g_cpu.flag_z, 1);
  g_cpu.A = 0xC3;
  returned(call(fn_0D_E665_M1X1), "last byte");
  EXPECT_EQ(g_cpu.flag_c, 0);
}

TEST_F(Bank0dBlockValues, MapByteClear) {
  ram(0x06) = 0x40;
  ram(0x07) = 0x05;
  ram(0x02) = 0xE0;
  ram(0x0620) = 0x5C;
  ram(0x0540) = 0x11;
  ram(0x1700) = ram(0x1701) = 0;  // the tile-block list empty
  const Ram want = built([] {
    ram(0x0620) = 0;
    enter(bank_0D_9046_M1X1);
  });
  returned(call(bank_0D_E46A_M1X1), "$E46A");
  ram_is(want, "$E46A");
  EXPECT_EQ(ram(0x0620), 0x00);
  EXPECT_EQ(ram(0x0540), 0x11);
  appended_blocks(1, "the update-buffer entry");
}

class Bank0dObjectZeroSetters : public Bank0dBlockValues {
 protected:
  // $0D:E598's writes past its tests, into m.
  void setter(Ram& m) const {
    m[0x06DE] = 0x30;
    dpm(m, 0x0F) = 0x03;
    m[0x07AE] = 0x04;
    m[0x07AF] = 0x00;
    m[0x0256] = 0x00;
    if (const uint8_t t = m[0x06D6]) {
      const uint8_t x = t & 0x0F;
      if (m[0x075F] < 0x08) m[0x0F2B] = 0x01;
      const uint8_t y = (uint8_t)(rom(0x0D8D98 + x) - 1);
      m[0x075F] = y;
      m[0x0750] = rom(0x0EC4A6 + rom(0x0EC499 + y));
      for (uint16_t a : {0x0751, 0x0760, 0x075C, 0x0752}) m[a] = 0x00;
      m[0x075D]++;
      m[0x0757]++;
      m[0x1602] = m[0x0E1A] = 0xF3;
    }
    m[0x1600] = 0x04;
  }
  // $0D:E614.
  static void sideways() {
    const uint8_t y = dp(0x5D);
    const bool first = (uint8_t)(dp(0x00) - 1) == 0;
    const uint8_t x = first ? 1 : 2, a = first ? 0xFF : 0x01;
    if (first ? !(y & 0x80) : ((uint8_t)(y - 1) & 0x80)) {
      ram(0x078D) = 0x10;
      dp(0x5D) = 0;
      dp(0x00) = a & 0x80 ? 0xFF : 0x00;
      const uint16_t pos = (uint16_t)((dp(0x78) << 8 | ram(0x0219)) + (int8_t)a);
      ram(0x0219) = (uint8_t)pos;
      dp(0x78) = (uint8_t)(pos >> 8);
    }
    ram(0x0480) &= (uint8_t)~x;
  }
};

TEST_F(Bank0dObjectZeroSetters, Outcome1716) {
  struct Case {
    const char* what;
    uint8_t d0b, d00, d01, d6d6, v75f;
    bool acts, table;
  } cases[] = {
      {"bit 2 clear", 0xFB, 0x17, 0x16, 0x03, 0x00, false, false},
      {"dp $00 not $17", 0x04, 0x16, 0x16, 0x03, 0x00, false, false},
      {"dp $01 not $16", 0x04, 0x17, 0x17, 0x03, 0x00, false, false},
      {"no table work", 0x04, 0x17, 0x16, 0x00, 0x00, true, false},
      {"index 0 from $10", 0x04, 0x17, 0x16, 0x10, 0x07, true, true},
      {"index 3, $075F at 8", 0x04, 0x17, 0x16, 0x03, 0x08, true, true},
      {"index $0C from $FC", 0x04, 0x17, 0x16, 0xFC, 0x07, true, true},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x0B) = c.d0b;
    dp(0x00) = c.d00;
    dp(0x01) = c.d01;
    ram(0x06D6) = c.d6d6;
    ram(0x075F) = c.v75f;
    ram(0x07AF) = 0x55;
    ram(0x0256) = 0x55;
    ram(0x075D) = 0xFF;
    ram(0x0757) = 0x10;
    const std::vector<uint8_t> before = cells();
    Ram want = ram_now();
    if (c.acts) setter(want);
    returned(call(fn_0D_E598_M1X1), c.what);
    ram_is(want, c.what);
    if (!c.acts) {
      EXPECT_TRUE(cells() == before) << c.what;
      EXPECT_EQ(g_cpu.flag_z, c.d0b & 0x04 ? 0 : 1) << c.what << ": Z of the failed test";
      continue;
    }
    EXPECT_EQ(ram(0x06DE), 0x30) << c.what;
    EXPECT_EQ(dp(0x0F), 0x03) << c.what;
    EXPECT_EQ(ram(0x07AE), 0x04) << c.what;
    EXPECT_EQ(ram(0x07AF), 0x00) << c.what;
    EXPECT_EQ(ram(0x0256), 0x00) << c.what;
    EXPECT_EQ(ram(0x1600), 0x04) << c.what;
    EXPECT_EQ((uint8_t)g_cpu.A, 0x04) << c.what;
    if (!c.table) {
      EXPECT_EQ(ram(0x1602), before[0x1602]) << c.what;
      EXPECT_EQ(ram(0x075D), 0xFF) << c.what;
      continue;
    }
    const uint8_t x = c.d6d6 & 0x0F;
    const uint8_t y = (uint8_t)(rom(0x0D8D98 + x) - 1);
    const uint8_t k = rom(0x0EC499 + y);
    EXPECT_EQ(ram(0x075F), y) << c.what;
    EXPECT_EQ(ram(0x0750), rom(0x0EC4A6 + k)) << c.what;
    EXPECT_EQ(ram(0x0F2B), c.v75f < 8 ? 1 : before[0x0F2B]) << c.what;
    EXPECT_EQ(ram(0x1602), 0xF3) << c.what;
    EXPECT_EQ(ram(0x0E1A), 0xF3) << c.what;
    EXPECT_EQ(ram(0x075D), 0x00) << c.what << ": wraps";
    EXPECT_EQ(ram(0x0757), 0x11) << c.what;
  }
  // A table value of 0: Y = $FF, and the bank-$0E table read at $FF.
  boot([](Bank0dImage& img) {
    img.put(0x0D8D98, {0x00});
    img.put(0x0EC598, {0x02});
    img.put(0x0EC4A8, {0x6A});
  });
  dp(0x0B) = 0x04;
  dp(0x00) = 0x17;
  dp(0x01) = 0x16;
  ram(0x06D6) = 0x20;
  Ram want = ram_now();
  setter(want);
  returned(call(fn_0D_E598_M1X1), "index $FF");
  ram_is(want, "index $FF");
  EXPECT_EQ(ram(0x075F), 0xFF);
  EXPECT_EQ(ram(0x0750), 0x6A);
}

TEST_F(Bank0dObjectZeroSetters, DeadlineAfterTheTestsStopsInTheReturn) {
  dp(0x0B) = 0x00;
  std::map<uint32_t, Stop> s = stops(fn_0D_E598_M1X1);
  EXPECT_TRUE(s.count(0x0DE613));
}

TEST_F(Bank0dObjectZeroSetters, SidewaysStep) {
  struct Case {
    uint8_t sel, d5d;
    uint16_t pos, pos_after;
    uint8_t x, d00;
    bool step;
  } cases[] = {
      {0x01, 0x80, 0x0100, 0x0100, 1, 0x01, false},
      {0x01, 0x00, 0x0100, 0x00FF, 1, 0xFF, true},
      {0x02, 0x80, 0x00FF, 0x00FF, 2, 0x02, false},
      {0x02, 0x81, 0x00FF, 0x0100, 2, 0x00, true},
      {0x02, 0x00, 0x00FF, 0x0100, 2, 0x00, true},
      {0x02, 0x01, 0x00FF, 0x00FF, 2, 0x02, false},
      {0x00, 0x00, 0x1234, 0x1235, 2, 0x00, true},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x00) = c.sel;
    dp(0x5D) = c.d5d;
    ram(0x0219) = (uint8_t)c.pos;
    dp(0x78) = (uint8_t)(c.pos >> 8);
    ram(0x0480) = 0xFF;
    const uint8_t v78d = ram(0x078D);
    const Ram want = built(sideways);
    returned(call(bank_0D_E614_M1X1), "step");
    ram_is(want, "step " + std::to_string(c.sel) + " " + std::to_string(c.d5d));
    EXPECT_EQ(ram(0x0219) | dp(0x78) << 8, c.pos_after) << (int)c.sel << " " << (int)c.d5d;
    EXPECT_EQ(g_cpu.X, c.x) << (int)c.sel << " " << (int)c.d5d;
    EXPECT_EQ(dp(0x00), c.d00) << (int)c.sel << " " << (int)c.d5d;
    EXPECT_EQ(dp(0x5D), c.step ? 0 : c.d5d) << (int)c.sel << " " << (int)c.d5d;
    EXPECT_EQ(ram(0x078D), c.step ? 0x10 : v78d) << (int)c.sel << " " << (int)c.d5d;
    const uint8_t side = (uint8_t)(0xFF ^ c.x);
    EXPECT_EQ(ram(0x0480), side) << (int)c.sel << " " << (int)c.d5d;
    EXPECT_EQ((uint8_t)g_cpu.A, side);
  }
}

}  // namespace
