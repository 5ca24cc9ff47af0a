// Program 4's sub-state dispatcher $0D:AD50 and its states of $0D:AD71-
// $0D:AFF8: state 7 with its finish, the shared state-handler path
// $0D:AE12-$0D:AF28, states 1-3 with the shared finish, and the $0747
// states, on the machine (the scroll step $0D:AC76 and the path's other
// callees are stand-ins, for the reason given with the fixture;
// $0D:AC76's logs the A it is passed).
#include "bank0d_long_resume.h"
#include "prog4_states_fixture.h"

uint32_t fn_0D_AD50_M1X1(CpuState* cpu);
uint32_t fn_0D_AD71_M1X1(CpuState* cpu);
uint32_t fn_0D_ADFB_M1X1(CpuState* cpu);
uint32_t bank_0D_AE12_M1X1(CpuState* cpu);
uint32_t fn_0D_AE1C_M1X1(CpuState* cpu);
uint32_t fn_0D_AE38_M1X1(CpuState* cpu);
uint32_t fn_0D_AE5F_M1X1(CpuState* cpu);
uint32_t fn_0D_AE8F_M1X1(CpuState* cpu);
uint32_t fn_0D_AF0C_M1X1(CpuState* cpu);
uint32_t bank_0D_AF29_M1X1(CpuState* cpu);
uint32_t bank_0D_AF43_M1X1(CpuState* cpu);
uint32_t bank_0D_AF4B_M1X1(CpuState* cpu);
uint32_t bank_0D_AF72_M1X1(CpuState* cpu);
uint32_t bank_0D_AF7A_M1X1(CpuState* cpu);
uint32_t bank_0D_AF8F_M1X1(CpuState* cpu);
uint32_t bank_0D_AFAD_M1X1(CpuState* cpu);
uint32_t bank_0D_AFC2_M1X1(CpuState* cpu);
uint32_t bank_0D_AFD4_M1X1(CpuState* cpu);
uint32_t fn_0D_AFF8_M1X1(CpuState* cpu);

namespace {

class Prog4Sub : public Prog4 {
 protected:
  void SetUp() override {
    boot([](Bank0dImage& img) {
      stubs(img);
      // The mode dispatch $B0E5, the scroll step $AC76, $FDB2 and $E263
      // stay loggers: they move the cells the path's tables set as its
      // inputs and read back as its results (the player's slot bytes
      // $0219/$0237, dp $07, $28, $46, $5D, $0716). $FD29 and $E9A9 run
      // their own code (the common stubs log them).
      img.logger(0x0DAC76, -1);
      for (auto [a24, tag] : {std::pair<uint32_t, int>{0x0DB0E5u, kTagB0E5},
                              {0x0DFDB2u, kTagFDB2},
                              {0x0DE263u, kTagE263}})
        img.logger(a24, tag);
    });
  }
  // The A the scroll step's stand-in was passed: the entry before $FDB2's.
  static int scroll_a() {
    const auto c = calls();
    for (size_t k = 1; k < c.size(); k++)
      if (c[k].first == kTagFDB2) return c[k - 1].first;
    return -1;
  }
  // A pass through the shared path that ends at its first threshold test.
  static void quiet() {
    dp(0xBB) = 0x00;
    ram(0x0237) = 0x20;
  }
};

TEST_F(Prog4Sub, Dispatcher) {
  struct Case {
    uint8_t state;
    int tag;
  } cases[] = {{0x04, kTagB05B}, {0x05, kTagB07D}, {0x0C, kTagB00E}, {0x8C, kTagB00E}, {0x08, kTagFDB2}};
  for (const Case& c : cases) {
    reset();
    quiet();
    dp(0x0F) = c.state;
    returned(call(fn_0D_AD50_M1X1), "state " + std::to_string(c.state));
    EXPECT_TRUE(called((uint8_t)c.tag)) << (int)c.state;
  }
  // Entry 14 lies past the table: the word at $AD57 + 28, read from the
  // image at run time, and the interpreter runs it.
  boot([](Bank0dImage& img) {
    stubs(img);
    img.counter(0x0DC907, 0x1F44);
  });
  ASSERT_EQ(rom(0x0DAD57 + 28) | rom(0x0DAD58 + 28) << 8, 0xC907);
  dp(0x0F) = 0x0E;
  returned(call(fn_0D_AD50_M1X1), "state 14");
  EXPECT_EQ(ram(0x1F44), 1);
  // $80 is state 0, the level start: it sets the state byte to 7.
  reset();
  dp(0x0F) = 0x80;
  returned(call(fn_0D_AD50_M1X1), "state $80");
  EXPECT_EQ(dp(0x0F), 7);
  EXPECT_TRUE(called(kTagE9A9));
}

TEST_F(Prog4Sub, ThresholdStates) {
  // What each of states 9, 10 and 11 does with $0747: 'B' $B002, 'S' the
  // shared path at $AE1C, 'T' the toggle, '-' nothing.
  struct Case {
    uint8_t v;
    char s9, s10, s11;
  } cases[] = {{0xF0, '-', 'T', '-'}, {0xC8, '-', 'B', 'S'}, {0xF8, 'T', '-', '-'},
               {0xC4, 'B', 'S', 'S'}, {0x10, '-', 'S', 'S'}, {0xF5, '-', '-', '-'}};
  for (const Case& c : cases) {
    const std::pair<TrovikEntryFn, char> runs[] = {
        {bank_0D_AFC2_M1X1, c.s9}, {bank_0D_AFD4_M1X1, c.s10}, {fn_0D_AFF8_M1X1, c.s11}};
    for (auto [fn, what] : runs) {
      reset();
      quiet();
      ram(0x0747) = c.v;
      ram(0x0754) = 0x02;
      ram(0x070D) = 0x33;
      ram(0x0B7A) = 0x55;
      returned(call(fn), std::string(1, what));
      EXPECT_EQ(called(kTagB002), what == 'B') << std::hex << (int)c.v << " " << what;
      EXPECT_EQ(ram(0x0B7A), what == 'S' ? 0 : 0x55) << std::hex << (int)c.v << " " << what;
      EXPECT_EQ(ram(0x0754), what == 'T' ? 0x03 : 0x02) << std::hex << (int)c.v << " " << what;
      EXPECT_EQ(ram(0x070B), what == 'T' ? 1 : 0) << std::hex << (int)c.v << " " << what;
      EXPECT_EQ(ram(0x070D), what == 'T' ? 0 : 0x33) << std::hex << (int)c.v << " " << what;
      if (what == '-') {
        EXPECT_EQ((uint8_t)g_cpu.A, c.v) << "A still holds $0747";
      }
    }
  }
  // Once only.
  reset();
  ram(0x0747) = 0xF8;
  ram(0x070B) = 1;
  ram(0x0754) = 0x02;
  returned(call(bank_0D_AFC2_M1X1), "second toggle");
  EXPECT_EQ(ram(0x0754), 0x02);
}

TEST_F(Prog4Sub, PadBitsSplit) {
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t a, state, dp5c, bb;
    uint8_t w0237, pad, dp28;
    uint8_t pad_after, flag_after, dp0a, dp0b, dp0c;
  } cases[] = {
      {"state $0B: no split", bank_0D_AE12_M1X1, 0xC7, 0x0B, 0, 0, 0x20, 0x00, 1, 0xC7, 1, 0x99, 0x99, 0x99},
      {"dp $BB = 0 clears", bank_0D_AE12_M1X1, 0xC7, 0x08, 0, 0, 0x20, 0x00, 1, 0x00, 1, 0x00, 0x00, 0x00},
      {"dp $5C set keeps", bank_0D_AE12_M1X1, 0xCE, 0x08, 1, 0, 0x20, 0x00, 1, 0xCE, 1, 0xC0, 0x0C, 0x02},
      {"dp $BB = 1, $0237 = $CF", bank_0D_AE12_M1X1, 0x43, 0x08, 0, 1, 0xCF, 0x00, 1, 0x43, 1, 0x40, 0x00, 0x03},
      {"dp $BB = 1, $0237 = $D0", bank_0D_AE12_M1X1, 0x43, 0x08, 0, 1, 0xD0, 0x00, 1, 0x00, 1, 0x00, 0x00, 0x00},
      {"$AE1C", fn_0D_AE1C_M1X1, 0x00, 0x08, 1, 0, 0x20, 0x81, 1, 0x81, 0, 0x80, 0x00, 0x01},
      {"bit 2 with dp $0C = 0", fn_0D_AE38_M1X1, 0, 0x08, 0, 0, 0x20, 0x04, 0, 0x04, 0x55, 0x00, 0x04, 0x00},
      {"bit 2 and dp $0C cleared", fn_0D_AE38_M1X1, 0, 0x08, 0, 0, 0x20, 0x05, 0, 0x05, 0x55, 0x00, 0x00, 0x00},
      {"dp $28 set keeps", fn_0D_AE38_M1X1, 0, 0x08, 0, 0, 0x20, 0x05, 1, 0x05, 0x55, 0x00, 0x04, 0x01},
      {"$AE5F leaves the groups", fn_0D_AE5F_M1X1, 0, 0x08, 0, 0, 0x20, 0xFF, 0, 0xFF, 0x55, 0x99, 0x99, 0x99},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.A = c.a;
    dp(0x0F) = c.state;
    dp(0x5C) = c.dp5c;
    dp(0xBB) = c.bb;
    dp(0x28) = c.dp28;
    ram(0x0237) = c.w0237;
    ram(0x0FF4) = c.pad;
    ram(0x0B7A) = 0x55;
    dp(0x0A) = dp(0x0B) = dp(0x0C) = 0x99;
    returned(call(c.fn), c.what);
    EXPECT_EQ(ram(0x0FF4), c.pad_after) << c.what;
    EXPECT_EQ(ram(0x0B7A), c.flag_after) << c.what;
    EXPECT_EQ(dp(0x0A), c.dp0a) << c.what;
    EXPECT_EQ(dp(0x0B), c.dp0b) << c.what;
    EXPECT_EQ(dp(0x0C), c.dp0c) << c.what;
  }
}

TEST_F(Prog4Sub, CallsOfThePath) {
  struct Case {
    const char* what;
    uint8_t sram7, carry;
    uint8_t w0754, w0714, dp5d;
    bool defe, b0e5;
    uint8_t level, dp46, scroll;
  } cases[] = {
      {"no pad tests", 0, 0, 1, 1, 0x7F, false, true, 1, 1, 1},
      {"pad tests, carry clear", 1, 0, 0, 1, 0x80, true, false, 2, 2, 2},
      {"pad tests, carry set", 1, 1, 0, 0, 0x00, true, true, 0, 0x99, 1},
  };
  for (const Case& c : cases) {
    reset();
    quiet();
    dp(0x0F) = 0x0B;
    g_snes->cart->ram[0x0007] = c.sram7;
    ram(0x0E73) = c.carry ? 0 : 1;  // $0F:DEFE returns the carry set while it is 0
    ram(0x0754) = c.w0754;
    ram(0x0714) = c.w0714;
    dp(0x5D) = c.dp5d;
    dp(0x46) = 0x99;
    returned(call(bank_0D_AE12_M1X1), c.what);
    EXPECT_EQ(called(kTagDEFE), c.defe) << c.what;
    EXPECT_EQ(called(kTagB0E5), c.b0e5) << c.what;
    EXPECT_EQ(ram(0x048F), c.level) << c.what;
    EXPECT_EQ(dp(0x46), c.dp46) << c.what;
    EXPECT_EQ(scroll_a(), c.scroll) << c.what;
    // Then $FDB2, $FD29, $E9A9 with X = 0 and $E263, in that order.
    std::vector<uint8_t> t = tags();
    std::vector<uint8_t> tail(t.end() - 4, t.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{kTagFDB2, kTagFD29, kTagE9A9, kTagE263})) << c.what;
    EXPECT_EQ(x_of(kTagE9A9), 0) << c.what;
  }
  // From $AE8F: none of the calls before it.
  reset();
  quiet();
  returned(call(fn_0D_AE8F_M1X1), "$AE8F");
  EXPECT_EQ(tags(), (std::vector<uint8_t>{kTagFDB2, kTagFD29, kTagE9A9, kTagE263}));
}

TEST_F(Prog4Sub, FlagsOfTheLaterStates) {
  struct Case {
    uint8_t w0237, state, before;
    uint8_t after;
    bool f04_cleared;
  } cases[] = {
      {0x3F, 0x04, 0xFF, 0xFF, false}, {0x40, 0x03, 0xFF, 0xFF, false}, {0x40, 0x05, 0xFF, 0xFF, false},
      {0x40, 0x07, 0xFF, 0xFF, false}, {0x40, 0x04, 0xFF, 0xEE, false}, {0x40, 0x06, 0x01, 0x20, false},
      {0x40, 0x0B, 0xC1, 0xF0, true},
  };
  for (const Case& c : cases) {
    reset();
    dp(0xBB) = 0;
    ram(0x0237) = c.w0237;
    dp(0x0F) = c.state;
    ram(0x0256) = c.before;
    ram(0x0F04) = 0x44;
    returned(call(fn_0D_AE8F_M1X1), "$0256");
    EXPECT_EQ(ram(0x0256), c.after) << std::hex << (int)c.w0237 << " " << (int)c.state;
    EXPECT_EQ(ram(0x0F04), c.f04_cleared ? 0 : 0x44) << std::hex << (int)c.state;
  }
}

TEST_F(Prog4Sub, Thresholds) {
  struct Case {
    const char* what;
    uint8_t bb, state, w0759, w0743, latch, w07B1;
    bool flag0723, latched;
    uint8_t dp07, state_after;
    bool finished;  // $0758 cleared, $AF43, $0752 + 1
  } cases[] = {
      {"dp $BB = $82", 0x82, 0x08, 1, 0, 0, 0, false, false, 0x77, 0x08, false},
      {"dp $BB = $FF", 0xFF, 0x08, 1, 0, 0, 0, false, false, 0x77, 0x08, false},
      {"dp $BB = 1", 0x01, 0x08, 1, 0, 0, 0, false, false, 0x77, 0x08, false},
      {"$0743 path, 3", 0x03, 0x08, 0, 1, 0, 0, true, false, 0x04, 0x08, false},
      {"$0743 path, 4", 0x04, 0x08, 0, 1, 0, 0, true, false, 0x04, 0x08, true},
      {"state $0B, 4", 0x04, 0x0B, 1, 0, 0, 0, true, false, 0x04, 0x06, false},
      {"state $0B, $07B1 set", 0x04, 0x0B, 1, 0, 0, 1, true, false, 0x04, 0x0B, false},
      {"state 8, latch, 5", 0x05, 0x08, 1, 0, 0, 0, true, true, 0x06, 0x08, false},
      {"state 8, latched, 6", 0x06, 0x08, 1, 0, 1, 0, true, false, 0x06, 0x06, false},
      {"$81 goes on", 0x81, 0x08, 1, 0, 1, 0, true, false, 0x06, 0x06, false},
  };
  for (const Case& c : cases) {
    reset();
    dp(0xBB) = c.bb;
    ram(0x0237) = 0x20;
    dp(0x0F) = c.state;
    dp(0x07) = 0x77;
    ram(0x0759) = c.w0759;
    ram(0x0743) = c.w0743;
    ram(0x0712) = c.latch;
    ram(0x07B1) = c.w07B1;
    ram(0x1601) = 0x03;
    ram(0x1602) = 0x44;
    ram(0x0E67) = 0x44;
    ram(0x0758) = 0x55;
    ram(0x0752) = 0x10;
    returned(call(fn_0D_AE8F_M1X1), c.what);
    EXPECT_EQ(ram(0x0723), c.flag0723 ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x0712), c.latched ? 1 : c.latch) << c.what;
    EXPECT_EQ(ram(0x1602), c.latched ? 9 : 0x44) << c.what;
    EXPECT_EQ(ram(0x1601), c.latched ? 0x23 : 0x03) << c.what;
    EXPECT_EQ(dp(0x07), c.dp07) << c.what;
    EXPECT_EQ(dp(0x0F), c.state_after) << c.what;
    EXPECT_EQ(ram(0x0758), c.finished ? 0 : 0x55) << c.what;
    EXPECT_EQ(ram(0x0752), c.finished ? 3 : 0x10) << c.what;
    if (c.latched) {
      EXPECT_EQ(ram(0x0E67), c.bb) << c.what;
    } else if (!c.finished) {
      EXPECT_EQ(ram(0x0E67), 0x44) << c.what;
    }
  }
  // Step 18's increment follows $AF43's store of 2.
  reset();
  ram(0x0752) = 0xFF;
  dp(0xBB) = 4;
  ram(0x0743) = 1;
  ram(0x0237) = 0x20;
  returned(call(fn_0D_AE8F_M1X1), "$0752 after $AF43");
  EXPECT_EQ(ram(0x0752), 3) << "$AF43 sets 2 first, whatever it held";
}

TEST_F(Prog4Sub, FinishEntryOfItsOwn) {
  struct Case {
    uint8_t a, x, w07;
    uint8_t w07B1;
    uint8_t state_after, step_after;
  } cases[] = {{0x03, 0x00, 0x04, 0, 0x07, 0x10}, {0x90, 0x00, 0x00, 0, 0x07, 0x10},
               {0x05, 0x00, 0x04, 0, 0x07, 0x03}, {0x05, 0x01, 0x04, 0, 0x06, 0x10},
               {0x05, 0x01, 0x04, 1, 0x07, 0x10}};
  for (const Case& c : cases) {
    reset();
    g_cpu.A = c.a;
    g_cpu.X = c.x;
    dp(0x07) = c.w07;
    dp(0x0F) = 0x07;
    ram(0x07B1) = c.w07B1;
    ram(0x0752) = 0x10;
    returned(call(fn_0D_AF0C_M1X1), "$AF0C");
    EXPECT_EQ(dp(0x0F), c.state_after) << (int)c.a << " " << (int)c.x;
    EXPECT_EQ(ram(0x0752), c.step_after) << (int)c.a << " " << (int)c.x;
  }
}

TEST_F(Prog4Sub, StatesOneToThree) {
  // State 1.
  reset();
  ram(0x0237) = 0xE3;
  returned(call(bank_0D_AF29_M1X1), "state 1, $E3");
  EXPECT_EQ(ram(0x0752), 2);
  EXPECT_EQ(ram(0x0E7F), 1);
  reset();
  ram(0x0237) = 0xE4;
  ram(0x0B7A) = 0x55;
  returned(call(bank_0D_AF29_M1X1), "state 1, $E4");
  EXPECT_EQ(ram(0x0758), 8);
  EXPECT_EQ(ram(0x0E67), 8);
  EXPECT_EQ(dp(0x28), 3);
  EXPECT_EQ(ram(0x0B7A), 1) << "the shared path from $AE12";
  EXPECT_EQ(ram(0x0752), 0);
  // States 2 and 3: the countdown and its finish.
  struct Case {
    const char* what;
    TrovikEntryFn fn;
    uint8_t count, w06d6, dp5c, dp09;
    uint8_t count_after, step_after;
    bool finish;
    uint8_t w0237;
  } cases[] = {
      {"state 2, 1", bank_0D_AF7A_M1X1, 1, 0, 0, 0, 0, 2, true, 0x20},
      {"state 2, 0", bank_0D_AF7A_M1X1, 0, 0, 0, 0, 0xFF, 0x10, false, 0x20},
      {"state 3, $06D6 set", bank_0D_AF4B_M1X1, 1, 1, 3, 0, 0, 0, true, 0x20},
      {"state 3, dp $5C = 3", bank_0D_AF4B_M1X1, 1, 0, 3, 1, 0, 2, true, 0x21},
      {"state 3, dp $5C = 1", bank_0D_AF4B_M1X1, 1, 0, 1, 0, 0, 1, true, 0x20},
      {"state 3, 5", bank_0D_AF4B_M1X1, 5, 0, 1, 1, 4, 0x10, false, 0x21},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x06DE) = c.count;
    ram(0x06D6) = c.w06d6;
    dp(0x5C) = c.dp5c;
    dp(0x09) = c.dp09;
    ram(0x0237) = 0x20;
    ram(0x0219) = 0x31;
    ram(0x0752) = 0x10;
    ram(0x0772) = 0x05;
    returned(call(c.fn), c.what);
    EXPECT_EQ(ram(0x06DE), c.count_after) << c.what;
    EXPECT_EQ(ram(0x0752), c.step_after) << c.what;
    EXPECT_EQ(ram(0x0772), c.finish ? 0 : 5) << c.what;
    EXPECT_EQ(ram(0x0237), c.w0237) << c.what;
    EXPECT_EQ(ram(0x0E4F), 1) << c.what;
  }
}

TEST_F(Prog4Sub, SmallRoutines) {
  for (auto [a, v, sum, carry, dec] : {std::tuple{0xFF, 0x00, 0xFF, 0, 0}, {0x01, 0xFF, 0x00, 1, 0},
                                       {0x01, 0x09, 0x10, 0, 1}}) {
    reset();
    g_cpu.A = (uint8_t)a;
    g_cpu.flag_d = (uint8_t)dec;
    ram(0x0237) = (uint8_t)v;
    returned(call(bank_0D_AF72_M1X1), "$AF72");
    EXPECT_EQ(ram(0x0237), sum) << a << " " << v;
    EXPECT_EQ((uint8_t)g_cpu.A, sum);
    EXPECT_EQ(g_cpu.flag_c, carry) << a << " " << v;
  }
  // The shared finish with and without $02FF.
  for (uint8_t w02ff : {0, 1}) {
    reset();
    ram(0x02FF) = w02ff;
    dp(0x9E) = 0x05;
    g_cpu.X = 0x44;
    ram(0x0772) = 3;
    ram(0x0722) = 3;
    returned(call(bank_0D_AF8F_M1X1), "$AF8F");
    EXPECT_EQ(g_cpu.X, w02ff ? 0x05 : 0x44);
    EXPECT_EQ(called(kTagD4D3), w02ff != 0);
    if (w02ff) {
      EXPECT_EQ(x_of(kTagD4D3), 0);
    }
    EXPECT_EQ(ram(0x0E7F), 1);
    EXPECT_EQ(ram(0x0E67), 1);
    EXPECT_EQ(ram(0x0772), 0);
    EXPECT_EQ(ram(0x0722), 0);
    EXPECT_EQ((uint8_t)g_cpu.A, 0);
    EXPECT_EQ(g_cpu.flag_z, 1);
  }
  returned(call(bank_0D_AF43_M1X1), "$AF43");
  EXPECT_EQ(ram(0x0752), 2);
  // $AFAD: A = Y = 1 and dp $5D = 8, or both 0 (seen in $0FF4 in state $0B).
  for (auto [x219, a, dp5d] : {std::tuple{0x31, 1, 8}, {0x30, 0, 0}}) {
    reset();
    quiet();
    ram(0x0219) = (uint8_t)x219;
    dp(0x0F) = 0x0B;
    ram(0x0FF4) = 0x77;
    returned(call(bank_0D_AFAD_M1X1), "$AFAD");
    EXPECT_EQ(ram(0x0FF4), a) << x219;
    EXPECT_EQ(dp(0x5D), dp5d) << x219;
  }
}

TEST_F(Prog4Sub, StateSeven) {
  struct Case {
    const char* what;
    uint8_t step, w0237, w0710, w0256, count, w0758, w0399, w0219;
    int shared_a;  // the A the shared path got (seen in $0FF4), -1 none
    bool finish;
    uint8_t w0237_after;
  } cases[] = {
      {"$0237 = $2F", 0, 0x2F, 7, 0x0F, 5, 0, 0, 0x00, 0, false, 0x2F},
      {"$0710 = 5", 0, 0x30, 5, 0x0F, 5, 0, 0, 0x00, -1, true, 0x30},
      {"$0256 = $1F", 0, 0x30, 7, 0x1F, 5, 0, 0, 0x00, 1, false, 0x30},
      {"$0256 = $0F: countdown", 0, 0x30, 6, 0x0F, 5, 0, 0, 0x31, 1, false, 0x30},
      {"step 2, $0237 = $B0", 2, 0xB0, 7, 0, 5, 0, 0, 0x00, -1, false, 0xAF},
      {"step 2, $0237 = $91", 2, 0x91, 7, 0, 5, 0, 0, 0x00, -1, true, 0x90},
      {"step 2, $0399 = 0", 2, 0x99, 7, 0, 5, 1, 0x00, 0x48, -1, false, 0x99},
      {"step 2, $0237 = $99", 2, 0x99, 7, 0, 5, 1, 0x60, 0x48, 8, true, 0x99},
      {"step 2, $0237 = $98", 2, 0x98, 7, 0, 5, 1, 0x60, 0x48, 1, true, 0x98},
      {"step 2, $0219 = $47", 2, 0x98, 7, 0, 5, 1, 0x60, 0x47, 1, false, 0x98},
  };
  for (const Case& c : cases) {
    reset();
    dp(0xBB) = 0;
    dp(0x0F) = 0x0B;  // the shared path keeps the A it stores
    dp(0x28) = 0x55;
    ram(0x0752) = c.step;
    ram(0x0237) = c.w0237;
    ram(0x0710) = c.w0710;
    ram(0x0256) = c.w0256;
    ram(0x06DE) = c.count;
    ram(0x0758) = c.w0758;
    ram(0x0399) = c.w0399;
    ram(0x0219) = c.w0219;
    ram(0x0FF4) = 0x77;
    ram(0x0E4E) = 0x66;
    ram(0x0716) = 0x66;
    returned(call(fn_0D_AD71_M1X1), c.what);
    EXPECT_EQ(ram(0x0FF4), c.shared_a < 0 ? 0x77 : c.shared_a) << c.what;
    EXPECT_EQ(dp(0x0F), c.finish ? 8 : 0x0B) << c.what;
    EXPECT_EQ(ram(0x0237), c.w0237_after) << c.what;
    if (c.finish) {
      EXPECT_EQ(ram(0x0202), 1) << c.what;
      EXPECT_EQ(ram(0x0752), 0) << c.what;
      EXPECT_EQ(ram(0x0716), 0) << c.what;
      EXPECT_EQ(ram(0x0758), 0) << c.what;
      EXPECT_EQ(ram(0x0E4E), 0) << c.what;
    }
  }
  // The $0237 = $B0 row's request and record, and the $99 row's cells.
  reset();
  ram(0x0752) = 2;
  ram(0x0237) = 0xB0;
  returned(call(fn_0D_AD71_M1X1), "$B0");
  EXPECT_EQ(ram(0x1600), 4);
  EXPECT_EQ(ram(0x0E4E), 4);
  reset();
  ram(0x0752) = 2;
  ram(0x0237) = 0x91;
  returned(call(fn_0D_AD71_M1X1), "$91");
  EXPECT_EQ(ram(0x0E4E), 0) << "$91 recorded, then the finish clears it";
  for (auto [w0237, dp28, b4, flag] : {std::tuple{0x99, 3, 8, 1}, {0x98, 0x55, 0, 0}}) {
    reset();
    dp(0x28) = 0x55;
    ram(0x0752) = 2;
    ram(0x0758) = 1;
    ram(0x0399) = 0x60;
    ram(0x0237) = (uint8_t)w0237;
    ram(0x0219) = 0x47;
    returned(call(fn_0D_AD71_M1X1), "$0758 path");
    EXPECT_EQ(dp(0x28), dp28) << w0237;
    EXPECT_EQ(ram(0x05B4), b4) << w0237;
    EXPECT_EQ(ram(0x0716), flag) << w0237;
  }
}

TEST_F(Prog4Sub, StateSevenCountsTheArea) {
  struct Case {
    uint8_t count, sub;
    uint8_t count_after, sub_after, n0760;
    bool wrap;
  } cases[] = {{8, 4, 9, 0, 0, true}, {8, 3, 8, 3, 6, false}, {7, 4, 7, 4, 6, false}};
  for (const Case& c : cases) {
    reset();
    ram(0x0752) = 0;
    ram(0x0237) = 0x30;
    ram(0x0710) = 7;
    ram(0x0256) = 0x0F;
    ram(0x0219) = 0x31;
    ram(0x06DE) = 1;
    ram(0x075F) = c.count;
    ram(0x075C) = c.sub;
    ram(0x0760) = 5;
    ram(0x075B) = 0x44;
    returned(call(fn_0D_AD71_M1X1), "countdown out");
    EXPECT_EQ(ram(0x06DE), 0);
    EXPECT_EQ(ram(0x0E7F), 1);
    EXPECT_EQ(ram(0x0E4F), 1);
    EXPECT_EQ(ram(0x0769), 1);
    EXPECT_EQ(ram(0x075F), c.count_after) << (int)c.sub;
    EXPECT_EQ(ram(0x075C), c.sub_after) << (int)c.sub;
    EXPECT_EQ(ram(0x0760), c.n0760) << (int)c.sub;
    EXPECT_EQ(ram(0x07FA), c.wrap ? 0xFF : 0) << (int)c.sub;
    EXPECT_EQ(ram(0x07FB), c.wrap ? 1 : 0) << (int)c.sub;
    EXPECT_EQ(ram(0x076A), c.wrap ? 1 : 0) << (int)c.sub;
    EXPECT_EQ(ram(0x0757), 1);
    EXPECT_EQ(ram(0x075B), 0) << "A from the shared finish";
    EXPECT_TRUE(called(kTagC34C));
  }
  reset();
  returned(call(fn_0D_ADFB_M1X1), "$ADFB");
  EXPECT_EQ(dp(0x0F), 8);
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  EXPECT_EQ(g_cpu.flag_c, 1);
  EXPECT_EQ(g_cpu.flag_z, 1);
}

// Inside a scheduler slice the inline entry of the scroll step (here the
// real one) yields at $AC76 itself, its return address $AE8E on the stack.
TEST_F(Prog4Sub, ScrollStepYieldsInsideASlice) {
  boot(stubs);
  quiet();
  frame();
  const uint16_t s0 = g_cpu.S;
  g_br.lle_sched_depth = 1;
  g_br.bounce_owner_depth = 1;
  interp_bridge_set_master_deadline(g_cpu.master_cycles + (1ull << 40));
  const uint32_t r = bank_0D_AE12_M1X1(&g_cpu);
  const uint32_t resume = g_br.unwind_pc24;
  interp_bridge_reset_scheduling_state();
  interp_bridge_set_master_deadline(0);
  EXPECT_GE(r, 0x3FFFFF00u);
  EXPECT_EQ(resume, 0x0DAC76u);
  EXPECT_EQ(g_cpu.S, (uint16_t)(s0 - 2));
  EXPECT_EQ(ram(s0), 0xAE);
  EXPECT_EQ(ram((uint16_t)(s0 - 1)), 0x8E);
  g_trovik_stack_top = 0;
}

TEST_F(Prog4Sub, ResumingAtTheJoinPoints) {
  // The path from $AE12 stopped at each later entry, and the tail $AF0C.
  struct Case {
    TrovikEntryFn inner;
    uint32_t at;
  } cases[] = {{fn_0D_AE38_M1X1, 0x0DAE38}, {fn_0D_AE5F_M1X1, 0x0DAE5F}, {fn_0D_AE8F_M1X1, 0x0DAE8F},
               {fn_0D_AF0C_M1X1, 0x0DAF0C}};
  for (const Case& c : cases) {
    reset();
    dp(0x0F) = 0x08;
    dp(0x5C) = 1;
    dp(0xBB) = 0x06;
    ram(0x0759) = 1;
    ram(0x0FF4) = 0x05;
    g_cpu.A = 0x05;
    long_run_resumes_as_whole(bank_0D_AE12_M1X1, c.at, c.inner, 2, "from $AE12");
  }
  reset();
  ram(0x06DE) = 1;
  ram(0x0219) = 0x31;
  long_run_resumes_as_whole(bank_0D_AF7A_M1X1, 0x0DAF8F, bank_0D_AF8F_M1X1, 2, "state 2's finish");
  reset();
  ram(0x06DE) = 1;
  ram(0x02FF) = 1;
  long_run_resumes_as_whole(bank_0D_AF4B_M1X1, 0x0DAF8F, bank_0D_AF8F_M1X1, 2, "state 3's finish");
  reset();
  ram(0x0237) = 0x30;
  ram(0x0710) = 5;
  resumes_as_whole(fn_0D_AD71_M1X1, 0x0DADFB, fn_0D_ADFB_M1X1, "state 7's finish");
}

}  // namespace
