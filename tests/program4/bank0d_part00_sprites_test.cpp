// Program 4's sprite hiding family ($0D:83E8-$0D:84B5) and its small
// services ($0D:84D1, $0D:84DD, $0D:8657, $0D:8663) on the machine.
#include "bank0d_fixture.h"

uint32_t bank_0D_83E8_M1X1(CpuState* cpu);
uint32_t fn_0D_83EC_M1X1(CpuState* cpu);
uint32_t fn_0D_841C_M1X1(CpuState* cpu);
uint32_t bank_0D_8421_M1X1(CpuState* cpu);
uint32_t fn_0D_8495_M1X1(CpuState* cpu);
uint32_t fn_0D_84D1_M1X1(CpuState* cpu);
uint32_t fn_0D_84DD_M1X1(CpuState* cpu);
uint32_t fn_0D_8657_M1X1(CpuState* cpu);
uint32_t bank_0D_8663_M1X1(CpuState* cpu);

namespace {

enum : uint16_t { kCntD051 = 0x1F40, kCnt8558 = 0x1F41, kCnt85FE = 0x1F42 };

class Prog4Sprites : public Bank0d {
 protected:
  void SetUp() override {
    boot([](Bank0dImage& img) {
      // A counting stand-in: $0F:D051's own code loads $075C, $075F, $0760
      // and $07FB from battery RAM, over what the set-up is checked for.
      img.counter(0x0FD051, kCntD051, true);
      img.counter(0x0D8558, kCnt8558);
      img.counter(0x0D85FE, kCnt85FE);
    });
  }
  // $0800-$0DFF filled with a pattern that no store of these routines writes.
  static void fill() {
    for (uint32_t a = 0x0800; a < 0x0E00; a++) ram(a) = (uint8_t)(a * 5 + 3) | 1;
  }
  static std::vector<uint16_t> hidden_from(int first) {
    std::vector<uint16_t> out;
    for (int k = first; k < 128; k++) out.push_back((uint16_t)(0x0801 + 4 * k));
    for (int k = first; k < 128; k++) out.push_back((uint16_t)(0x0C00 + 4 * k));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Prog4Sprites, HidingFamily) {
  const std::vector<uint16_t> ten = {0x0851, 0x0855, 0x08B1, 0x08B5, 0x08B9, 0x08BD, 0x08C1, 0x08C5, 0x08C9, 0x08CD};
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    bool jsl;
    uint8_t mode, keep16;
    std::vector<uint16_t> want;
  } cases[] = {
      {"$8421 all", bank_0D_8421_M1X1, false, 1, 1, hidden_from(0)},
      {"$83E8 all, long", bank_0D_83E8_M1X1, true, 1, 1, hidden_from(0)},
      {"$841C, mode 0: all", fn_0D_841C_M1X1, false, 0, 1, hidden_from(0)},
      {"$841C, mode set: ten", fn_0D_841C_M1X1, false, 1, 0, ten},
      {"$8495 ten", fn_0D_8495_M1X1, false, 0, 0, ten},
      {"$83EC, dp $96 set: 16-127", fn_0D_83EC_M1X1, false, 0, 1, hidden_from(16)},
      {"$83EC, dp $96 clear, mode 0: all", fn_0D_83EC_M1X1, false, 0, 0, hidden_from(0)},
      {"$83EC, dp $96 clear, mode set: ten", fn_0D_83EC_M1X1, false, 1, 0, ten},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.D = 0x0300;
    fill();
    ram(0x0E67) = c.mode;
    dp(0x96) = c.keep16;
    Ram want = ram_now();
    for (uint16_t a : c.want) want[a] = a < 0x0C00 ? 0xF0 : 0x00;
    if (c.fn == fn_0D_83EC_M1X1) {
      const uint8_t b62[] = {0x90, 0x94, 0x98, 0x9C, 0xA0, 0xA4, 0xA8, 0xAC, 0x58};
      for (int k = 0; k < 9; k++) want[0x0B62 + k] = b62[k];
    }
    if (c.jsl) {
      kit_push8(&g_cpu, 0x00);
      kit_push8(&g_cpu, 0x90);
      kit_push8(&g_cpu, 0x02);
      g_cpu.host_return_valid = 3;
      returned(c.fn(&g_cpu), c.name);
    } else {
      returned(call(c.fn), c.name);
    }
    ram_is(want, c.name);
    EXPECT_EQ((uint8_t)g_cpu.A, 0xF0) << c.name;
    if (c.want.size() > 10) {
      EXPECT_EQ(g_cpu.X, 0x40) << c.name;
    }
    EXPECT_EQ(g_cpu.D, 0x0300) << c.name;
  }
}

TEST_F(Prog4Sprites, InnerEntriesResumeAsTheWholeHiding) {
  for (uint8_t keep16 : {0, 1}) {
    reset();
    fill();
    ram(0x0E67) = 0;  // the whole table: the path through $8421
    dp(0x96) = keep16;
    if (!keep16) {
      resumes_as_whole(fn_0D_83EC_M1X1, 0x0D841C, fn_0D_841C_M1X1, "$83EC into $841C");
      resumes_as_whole(fn_0D_83EC_M1X1, 0x0D8421, bank_0D_8421_M1X1, "$83EC into $8421");
    }
    resumes_as_whole(fn_0D_841C_M1X1, 0x0D8421, bank_0D_8421_M1X1, "$841C into $8421");
  }
  // The loops stop at their named resume points.
  reset();
  EXPECT_TRUE(stops(bank_0D_8421_M1X1).count(0x0D8425));
  dp(0x96) = 1;
  EXPECT_TRUE(stops(fn_0D_83EC_M1X1).count(0x0D8462));
}

TEST_F(Prog4Sprites, SmallServices) {
  ram(0x1602) = 0x80;
  ram(0x1601) = ram(0x1603) = 0x81;
  Ram want = ram_now();
  want[0x1602] = 0x00;
  returned(call(fn_0D_84D1_M1X1), "$84D1");
  ram_is(want, "$84D1");

  g_cpu.A = 0x0C;
  ram(0x075E) = ram(0x0760) = 0x0D;
  want = ram_now();
  want[0x075F] = 0x0C;
  returned(call(bank_0D_8663_M1X1), "$8663");
  ram_is(want, "$8663");

  struct Case {
    uint8_t a;
    bool decimal;
    uint8_t rest, tens;
  } cases[] = {{37, false, 7, 3}, {9, false, 9, 0}, {10, false, 0, 1}, {255, false, 5, 25}, {0x37, true, 0x07, 3}};
  for (const Case& c : cases) {
    reset();
    dp(0xE4) = 0x10;
    g_cpu.A = c.a;
    g_cpu.flag_d = c.decimal;
    Ram m = ram_now();
    dpm(m, 0xE4) = (uint8_t)(0x10 + c.tens);
    returned(call(fn_0D_8657_M1X1), "$8657");
    EXPECT_EQ((uint8_t)g_cpu.A, c.rest) << (int)c.a;
    ram_is(m, "$8657 of " + std::to_string(c.a));
  }
}

TEST_F(Prog4Sprites, StartHeldSetUp) {
  struct Case {
    const char* name;
    uint8_t held, world;
    bool set_up;
    uint8_t fb;
  } cases[] = {
      {"Start not held: nothing", 0xEF, 0x09, false, 0x33},
      {"world 9: $07FB counts", 0x10, 0x09, true, 0x01},
      {"world 8: $07FB stays 0", 0x1F, 0x08, true, 0x00},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0FF4) = c.held;
    ram(0x077A) = 0x5A;
    ram(0x0F08) = ram(0x0F09) = 0x44;
    ram(0x07FB) = 0x33;
    ram(0x0E24) = 0x03;
    ram(0x1FB05) = 0x66;
    g_snes->cart->ram[8] = c.world;
    g_snes->cart->ram[9] = 0x02;
    ram(0x0EC2) = ram(0x0753) = 0x21;
    ram(0x075F) = ram(0x0760) = ram(0x075C) = 0x22;
    Ram want = ram_now();
    if (c.set_up) {
      want[0x0EC2] = want[0x0753] = 0x5A;
      want[0x077A] = want[0x0F08] = want[0x0F09] = 0x00;
      want[0x075F] = c.world;
      want[0x0760] = 0x02;
      want[0x075C] = 0x03;
      want[0x1FB05] = 0x00;
      want[kCntD051] = want[kCnt85FE] = 1;
    } else {
      want[kCnt8558] = 1;
    }
    want[0x07FB] = c.fb;
    returned(call(fn_0D_84DD_M1X1), c.name);
    ram_is(want, c.name);
  }
  g_snes->cart->ram[8] = g_snes->cart->ram[9] = 0;
}

}  // namespace
