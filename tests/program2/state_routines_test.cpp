// Program 2, bank $03 on the machine: the state routines 1-5 and 9-12 of the
// dispatcher $AF21 and the short routines they share ($B1FD, $B22B, $B248,
// $B259, $B290, $B2AE), with resume pairs over the code several of them run.
#include "chain_model.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t bank_03_B1E3_M1X1(CpuState* cpu);
uint32_t bank_03_B1FD_M1X1(CpuState* cpu);
uint32_t bank_03_B205_M1X1(CpuState* cpu);
uint32_t bank_03_B22B_M1X1(CpuState* cpu);
uint32_t bank_03_B233_M1X1(CpuState* cpu);
uint32_t bank_03_B248_M1X1(CpuState* cpu);
uint32_t bank_03_B259_M1X1(CpuState* cpu);
uint32_t fn_03_B26E_M1X1(CpuState* cpu);
uint32_t bank_03_B280_M1X1(CpuState* cpu);
uint32_t fn_03_B290_M1X1(CpuState* cpu);
uint32_t fn_03_B2A4_M1X1(CpuState* cpu);
uint32_t fn_03_B2AE_M1X1(CpuState* cpu);
uint32_t bank_03_B2BA_M1X1(CpuState* cpu);
uint32_t fn_03_B2C4_M1X1(CpuState* cpu);
uint32_t fn_03_B2FD_M1X1(CpuState* cpu);
uint32_t bank_03_B309_M1X1(CpuState* cpu);
uint32_t bank_03_B32B_M1X1(CpuState* cpu);
uint32_t fn_03_AF21_M1X1(CpuState* cpu);
// Built in another bank. While it is not, the call reaches the base image's
// stand-in, which records what it saw.
uint32_t fn_04_9A88_M1X1(CpuState* cpu) __attribute__((weak));

namespace {

constexpr uint16_t kSeen9A88 = 0x1F08;  // $0744 as the base image's stand-in saw it

class StateRoutines : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // $03:FE1E (the window check of $AE4E): inside the window, whatever the
      // slot positions the cases set for the states.
      img.standin(0x03FE1E, {0xA9, 0x00, 0x60});
      // What the chain reaches outside the listings.
      for (uint32_t a : {0x03C0B4u, 0x03C15Cu}) img.put(a, {0x60});
      for (uint32_t a : {0x03FD9Cu, 0x03FD13u, 0x03EA2Du, 0x03E309u}) img.standin(a, {0x60});
      img.put(0x03B323, {0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90});
      // Row k of $05:ED40, byte i: $10 * k + i.
      std::vector<uint8_t> rows;
      for (int i = 0; i < 0xA0; i++) rows.push_back((uint8_t)(0x10 * (i / 0x20) + (i & 0x1F)));
      img.put(0x05ED40, rows);
    });
    // The chain's entry marker: 1 after $AFEA, 0 after $AFF4. With dp $5C
    // set its filter keeps $0FF4, so $0FF4 shows the A the chain got.
    ram(0x0B7A) = 0x77;
    ram(0x005C) = 1;
    chain_past_the_gate();
    // The chain quiet unless a case says otherwise: no pad byte held, no
    // power or toggle flags for entry 0, no advance, the vertical high byte
    // 0 (the tail returns at once; state 1 ends).
    for (uint16_t a : {0x0FF4, 0x0EC3, 0x0753, 0x0FF6, 0x0FF8, 0x0723, 0x0755, 0x00BB}) ram(a) = 0;
  }

  // Models of the states' runs (D = 0), from their descriptions; the chain
  // as its own model has it, with plain stand-ins.
  chain_model::Chain chain() const { return {image_, 1, {}}; }
  uint8_t byte(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  static uint8_t add(uint8_t a, uint8_t b, bool decimal) {
    if (!decimal) return (uint8_t)(a + b);
    unsigned lo = (a & 0x0F) + (b & 0x0F);
    if (lo > 9) lo += 6;
    unsigned hi = (a >> 4) + (b >> 4) + (lo > 0x0F);
    if (hi > 9) hi += 6;
    return (uint8_t)(hi << 4 | (lo & 0x0F));
  }
  static void b1fd(Ram& m) {
    m[0x0752] = 2;
    chain_model::closing(m);
  }
  void b259(Ram& m) const {
    m[0x5D] = (m[0x0219] & 0x0F) ? 8 : 0;
    chain().chain(m, chain_model::kAFEA, m[0x5D] ? 1 : 0);
  }
  static void countdown(Ram& m, uint8_t outcome) {
    if (--m[0x06DE]) return;
    m[0x0752] = outcome;
    chain_model::closing(m);
  }
  void state1(Ram& m) const {
    if (!m[0xBB] && m[0x0237] < 0xE4) return b1fd(m);
    m[0x0758] = m[0x0E67] = 8;
    m[0x28] = 3;
    chain().chain(m, chain_model::kAFEA, 8);
  }
  void state2(Ram& m) const {
    m[0x0E67] = m[0x0E4F] = 1;
    b259(m);
    countdown(m, 2);
  }
  void state3(Ram& m, bool decimal = false) const {
    m[0x0E4F] = m[0x0218] = 1;
    if (m[0x09] & 1) m[0x0237] = add(m[0x0237], 1, decimal);
    chain_model::Chain::advance(m, decimal);
    countdown(m, m[0x06D6] ? 0 : m[0x5C] != 3 ? 1 : 2);
  }
  void state4(Ram& m) const {
    if (m[0x21] != 0x30) {
      m[0x0F]++;
      return;
    }
    m[0x0713] = 0;
    chain().chain(m, chain_model::kAFEA, m[0x0237] < 0x9E ? 4 : 0);
  }
  void state5(Ram& m) const {
    if (callee_model::sequence_step(m)) {
      chain().chain(m, chain_model::kAFEA, 1);
      if (m[0x0237] >= 0xAE) m[0x0723] = 0;
    }
    if (m[0x0746] != 5) return;
    if (++m[0x075C] == 3 && m[0x0748] >= byte(0x03B323 + m[0x075F])) m[0x075D]++;
    m[0x0760]++;
    m[0x075B] = 0;
    callee_model::exchange(m);
    callee_model::entry_code(m, image_);
    m[0x0757]++;
    chain_model::closing(m);
  }
  static void b290(Ram& m) {
    if (m[0x070B]) return;
    m[0x070D] = 0;
    m[0x070B]++;
    m[0x0754] ^= 1;
  }
  void b2ae(Ram& m) const {
    m[0x0747] = 0;
    if (fn_04_9A88_M1X1)
      callee_model::fixed_colour(m, image_);
    else
      m[kSeen9A88] = m[0x0744];
    m[0x0F] = 8;
  }
  void state9(Ram& m) const {
    if (m[0x0747] == 0xF8)
      b290(m);
    else if (m[0x0747] == 0xC4)
      b2ae(m);
  }
  void state10(Ram& m) const {
    const uint8_t v = m[0x0747];
    if (v == 0xC8)
      b2ae(m);
    else if (v < 0xF0)
      chain().chain(m, chain_model::kAFF4, v);
    else if (v == 0xF0)
      b290(m);
  }
  void state11(Ram& m) const {
    if (m[0x0747] < 0xF0) chain().chain(m, chain_model::kAFF4, m[0x0747]);
  }
  // $03:B2C4 with A = a: one row of $05:ED40.
  void row(Ram& m, uint8_t a) const {
    uint32_t x = (uint8_t)(a << 3) & 0x60;
    if (m[0x0753]) x += 0x20;
    for (uint32_t i = 0; i < 0x20; i++) m[0x11E0 + i] = byte(0x05ED40 + x + i);
    m[0x1200] = 1;
  }
  void state12(Ram& m) const {
    if (m[0x0747] != 0xC0) return row(m, (uint8_t)((m[0x0747] ^ 0xFF) << 1));
    b2ae(m);
    m[0x0256] |= 0x0E;
  }
  void state(Ram& m) const {
    switch (m[0x0F]) {
      case 1: return state1(m);
      case 4: return state4(m);
      case 9: return state9(m);
      case 10: return state10(m);
      case 12: return state12(m);
      default: ADD_FAILURE() << "no model of state " << (int)m[0x0F];
    }
  }
  static bool chain_entered() { return ram(0x0B7A) == 1; }
  static bool step_entered() { return ram(0x0B7A) == 0; }
  static uint8_t chain_a() { return ram(0x0FF4); }
  // The chain past its gate to the end at $B12C: the case dispatcher, which
  // sets its own speed in dp $5D, stays out.
  static void chain_past_the_gate() {
    set_sram(0x0007, 1);
    ram(0x0E73) = 0x20;
  }
  // The closing stores of $B248, over cells that start as $55.
  static void mark_closing_cells() {
    for (uint16_t a : {0x0E7F, 0x0E67, 0x0772, 0x0722, 0x0752}) ram(a) = 0x55;
  }
  static bool closed() {
    return ram(0x0E7F) == 1 && ram(0x0E67) == 1 && ram(0x0772) == 0 && ram(0x0722) == 0;
  }
};

// ---- the short routines ---------------------------------------------------------

TEST_F(StateRoutines, AddToTheVerticalPosition) {
  struct Case {
    const char* name;
    uint8_t a, v237;
    bool decimal;
    uint8_t sum;
    bool carry;
  } cases[] = {
      {"$FF + $01 binary", 0xFF, 0x01, false, 0x00, true},
      {"$01 + $99 decimal", 0x01, 0x99, true, 0x00, true},
      {"$10 + $20, the carry in ignored", 0x10, 0x20, false, 0x30, false},
      {"$09 + $01 decimal", 0x09, 0x01, true, 0x10, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0237) = c.v237;
      g_cpu.A = c.a;
      g_cpu.X = 0x12;
      g_cpu.Y = 0x34;
      g_cpu.flag_d = c.decimal;
      returned(call(bank_03_B22B_M1X1), c.name);
      Ram want = at_call();
      want[0x0237] = add(c.v237, c.a, c.decimal);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0237), c.sum) << c.name;
      EXPECT_EQ((uint8_t)g_cpu.A, c.sum) << c.name;
      EXPECT_EQ(g_cpu.flag_c, c.carry) << c.name;
      EXPECT_EQ(g_cpu.X, 0x12) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
    }
  });
}

TEST_F(StateRoutines, ClosingStores) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t v752;
  } cases[] = {{"$B1FD: $0752 = 2, then $B248 as a tail call", bank_03_B1FD_M1X1, 2},
               {"$B248 alone", bank_03_B248_M1X1, 0x55}};
  for (const Case& c : cases) {
    SetUp();
    mark_closing_cells();
    g_cpu.A = 0x77;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    if (c.fn == bank_03_B1FD_M1X1) want[0x0752] = 2;
    chain_model::closing(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0752), c.v752) << c.name;
    EXPECT_EQ((uint8_t)g_cpu.A, 0) << c.name;
    EXPECT_EQ(g_cpu.flag_z, 1) << c.name;
    EXPECT_EQ(g_cpu.X, 0x12) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
  }
}

TEST_F(StateRoutines, ChainCallBySpeedBits) {
  struct Case {
    uint8_t v219, dp5d, a;
  } cases[] = {{0x10, 0, 0}, {0x01, 8, 1}, {0x0F, 8, 1}, {0xF0, 0, 0}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0219) = c.v219;
    ram(0x005D) = 0x33;
    ram(0x0FF4) = 0x77;
    chain_past_the_gate();
    returned(call(bank_03_B259_M1X1), "$B259");
    Ram want = at_call();
    b259(want);
    ram_is(want, "$B259");
    EXPECT_EQ(ram(0x005D), c.dp5d) << (int)c.v219;
    EXPECT_TRUE(chain_entered()) << (int)c.v219;
    EXPECT_EQ(chain_a(), c.a) << (int)c.v219 << ": A";
  }
}

// ---- states 1-3 -----------------------------------------------------------------

TEST_F(StateRoutines, StateOneEndsBelowE4) {
  struct Case {
    const char* name;
    uint8_t bb, v237;
    bool ends;
  } cases[] = {{"$00E3 ends", 0, 0xE3, true},
               {"$0000 ends", 0, 0x00, true},
               {"$00E4: the chain", 0, 0xE4, false},
               {"$0100: the chain", 1, 0x00, false}};
  for (const Case& c : cases) {
    SetUp();
    mark_closing_cells();
    ram(0x00BB) = c.bb;
    ram(0x0237) = c.v237;
    ram(0x0758) = 0x66;
    returned(call(bank_03_B1E3_M1X1), c.name);
    Ram want = at_call();
    state1(want);
    ram_is(want, c.name);
    if (c.ends) {
      EXPECT_EQ(ram(0x0752), 2) << c.name;
      EXPECT_TRUE(closed()) << c.name;
      EXPECT_EQ(ram(0x0758), 0x66) << c.name;
      EXPECT_EQ(ram(0x0B7A), 0x77) << c.name << ": no chain";
      continue;
    }
    EXPECT_EQ(ram(0x0752), 0x55) << c.name;
    EXPECT_EQ(ram(0x0758), 8) << c.name;
    EXPECT_EQ(ram(0x0E67), 8) << c.name;
    EXPECT_EQ(ram(0x0028), 3) << c.name;
    EXPECT_TRUE(chain_entered()) << c.name;
    EXPECT_EQ(chain_a(), 8) << c.name << ": A";
  }
}

TEST_F(StateRoutines, CountdownOfStatesTwoAndThree) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t v6de, after;
    bool ends;
  } cases[] = {
      {"state 2 at 1 ends", bank_03_B233_M1X1, 1, 0, true},
      {"state 2 at 0 wraps", bank_03_B233_M1X1, 0, 0xFF, false},
      {"state 2 at 5", bank_03_B233_M1X1, 5, 4, false},
      {"state 3 at 1 ends", bank_03_B205_M1X1, 1, 0, true},
      {"state 3 at 0 wraps", bank_03_B205_M1X1, 0, 0xFF, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      mark_closing_cells();
      ram(0x06DE) = c.v6de;
      ram(0x06D6) = 1;  // state 3's outcome 0
      ram(0x0219) = 0x01;
      chain_past_the_gate();
      returned(call(c.fn), c.name);
      const bool two = c.fn == bank_03_B233_M1X1;
      Ram want = at_call();
      if (two)
        state2(want);
      else
        state3(want);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x06DE), c.after) << c.name;
      EXPECT_EQ(ram(0x0E4F), 1) << c.name;
      EXPECT_EQ(ram(0x0752), c.ends ? (two ? 2 : 0) : 0x55) << c.name;
      EXPECT_EQ(ram(0x0E7F), c.ends ? 1 : 0x55) << c.name;
      EXPECT_EQ(ram(0x0772), c.ends ? 0 : 0x55) << c.name;
      EXPECT_EQ(ram(0x0722), c.ends ? 0 : 0x55) << c.name;
      if (!two) {
        EXPECT_EQ(ram(0x0218), 1) << c.name;
        EXPECT_EQ(ram(0x0E67), c.ends ? 1 : 0x55) << c.name;
      } else {
        EXPECT_EQ(ram(0x0E67), 1) << c.name << ": after every pass";
        EXPECT_TRUE(chain_entered()) << c.name << ": $B259 ran the chain";
        EXPECT_EQ(chain_a(), 1) << c.name;
        EXPECT_EQ(ram(0x005D), 8) << c.name;
      }
    }
  });
}

TEST_F(StateRoutines, StateThreeOutcome) {
  struct Case {
    uint8_t v6d6, dp5c, outcome;
  } cases[] = {{1, 3, 0}, {0x80, 0, 0}, {0, 2, 1}, {0, 0, 1}, {0, 3, 2}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x06DE) = 1;
      ram(0x06D6) = c.v6d6;
      ram(0x005C) = c.dp5c;
      returned(call(bank_03_B205_M1X1), "state 3");
      Ram want = at_call();
      state3(want);
      ram_is(want, "state 3");
      EXPECT_EQ(ram(0x0752), c.outcome) << (int)c.v6d6 << " " << (int)c.dp5c;
    }
  });
}

TEST_F(StateRoutines, StateThreeStepsDownByBitZeroOfDp09) {
  struct Case {
    const char* name;
    uint8_t dp09, v237;
    bool decimal;
    uint8_t after;
  } cases[] = {{"even: untouched", 0x02, 0x19, false, 0x19},
               {"odd: one more", 0x03, 0x19, false, 0x1A},
               {"odd in decimal mode", 0x01, 0x19, true, 0x20}};
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x06DE) = 5;
      ram(0x0009) = c.dp09;
      ram(0x0237) = c.v237;
      g_cpu.flag_d = c.decimal;
      returned(call(bank_03_B205_M1X1), c.name);
      Ram want = at_call();
      state3(want, c.decimal);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0237), c.after) << c.name;
    }
  });
}

// ---- states 4 and 5 -------------------------------------------------------------

TEST_F(StateRoutines, StateFour) {
  struct Case {
    const char* name;
    uint8_t dp21, v237;
    bool chain;
    uint8_t a;
  } cases[] = {{"$21 other: state 5 next", 0x2F, 0x10, false, 0},
               {"$30, $9D: A = 4", 0x30, 0x9D, true, 4},
               {"$30, $9E: A = 0", 0x30, 0x9E, true, 0}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0021) = c.dp21;
    ram(0x0237) = c.v237;
    ram(0x000F) = 4;
    ram(0x0713) = 0x44;
    returned(call(bank_03_B309_M1X1), c.name);
    Ram want = at_call();
    state4(want);
    ram_is(want, c.name);
    if (!c.chain) {
      EXPECT_EQ(ram(0x000F), 5) << c.name;
      EXPECT_EQ(ram(0x0713), 0x44) << c.name;
      EXPECT_EQ(ram(0x0B7A), 0x77) << c.name << ": no chain";
      continue;
    }
    EXPECT_EQ(ram(0x000F), 4) << c.name;
    EXPECT_EQ(ram(0x0713), 0) << c.name;
    EXPECT_TRUE(chain_entered()) << c.name;
    EXPECT_EQ(chain_a(), c.a) << c.name << ": A";
  }
}

TEST_F(StateRoutines, StateFiveChainByTheAnswerOfCBE5) {
  struct Case {
    const char* name;
    uint8_t answer, v237;
    int chain;
    uint8_t v723;
  } cases[] = {{"answer 0: no chain, no height test", 0, 0xF0, 0, 0x77},
               {"answer 1, $AE: $0723 cleared", 1, 0xAE, 1, 0x00},
               {"answer 1, $AD: $0723 kept", 1, 0xAD, 1, 0x77}};
  for (const Case& c : cases) {
    SetUp();
    mark_closing_cells();
    // $05:CBE5's answer: 1 from a passing threshold test (limit 0), 0 from
    // a countdown step.
    ram(0x03FA) = c.answer;
    ram(0x0219) = 0;
    ram(0x0078) = 0;
    ram(0x02FE) = 0x66;
    ram(0x03CF) = 5;
    ram(0x0237) = c.v237;
    ram(0x0723) = 0x77;
    ram(0x0746) = 4;
    returned(call(bank_03_B32B_M1X1), c.name);
    Ram want = at_call();
    state5(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x02FE), c.answer ? 0 : 0x66) << c.name << ": the test ran";
    EXPECT_EQ(ram(0x03CF), c.answer ? 5 : 4) << c.name << ": the countdown stepped";
    EXPECT_EQ(ram(0x0752), 0x55) << c.name << ": no closing at $0746 = 4";
    EXPECT_EQ(ram(0x0757), at_call()[0x0757]) << c.name;
    EXPECT_EQ(ram(0x0B7A), c.chain ? 1 : 0x77) << c.name << ": the chain entered at $AFEA";
    if (c.chain) {
      EXPECT_EQ(chain_a(), 1) << c.name << ": A";
    }
    EXPECT_EQ(ram(0x0723), c.v723) << c.name;
  }
}

TEST_F(StateRoutines, StateFiveClosing) {
  struct Case {
    const char* name;
    uint8_t v75c, v75f, v748, v77a;
    uint8_t v75c_after, v75d_after;
  } cases[] = {
      {"$075C 2 to 3, $0748 at the threshold", 2, 0, 0x20, 0, 3, 0x11},
      {"$075C 2 to 3, $0748 below it", 2, 0, 0x1F, 0, 3, 0x10},
      {"$075C 2 to 3, threshold 5", 2, 5, 0x71, 0, 3, 0x11},
      {"$075C 3 to 4: no comparison", 3, 0, 0xFF, 0, 4, 0x10},
      {"$075C $FF wraps", 0xFF, 0, 0xFF, 0, 0, 0x10},
  };
  for (const Case& c : cases) {
    SetUp();
    mark_closing_cells();
    ram(0x0746) = 5;
    ram(0x075C) = c.v75c;
    ram(0x075F) = c.v75f;
    ram(0x0748) = c.v748;
    ram(0x075D) = 0x10;
    ram(0x0760) = 0xFF;
    ram(0x075B) = 0x42;
    ram(0x0757) = 0x07;
    ram(0x077A) = c.v77a;
    returned(call(bank_03_B32B_M1X1), c.name);
    Ram want = at_call();
    state5(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x075C), c.v75c_after) << c.name;
    EXPECT_EQ(ram(0x075D), c.v75d_after) << c.name;
    EXPECT_EQ(ram(0x0760), 0) << c.name << ": $FF wraps";
    EXPECT_EQ(ram(0x075B), 0) << c.name;
    EXPECT_EQ(ram(0x0757), 0x08) << c.name;
    EXPECT_EQ(ram(0x0750), 0x45) << c.name << ": $04:C00B ran";
    EXPECT_TRUE(closed()) << c.name;
    EXPECT_EQ(ram(0x0752), 0x55) << c.name;
  }
}

TEST_F(StateRoutines, StateFiveClosingExchangesTheRaisedRecord) {
  ram(0x0746) = 5;
  ram(0x077A) = 1;
  ram(0x075C) = 1;
  ram(0x0760) = 4;
  ram(0x0763) = 0x09;  // the waiting record's $075C
  ram(0x0761) = 0x00;  // bit 7 clear: the records are exchanged
  ram(0x0766) = 0x02;  // the waiting record's stage, kept by $04:C00B
  returned(call(bank_03_B32B_M1X1));
  Ram want = at_call();
  state5(want);
  ram_is(want);
  EXPECT_EQ(ram(0x0763), 2) << "raised, then exchanged";
  EXPECT_EQ(ram(0x0767), 5);
  EXPECT_EQ(ram(0x075C), 0x09);
  EXPECT_EQ(ram(0x0757), (uint8_t)(at_call()[0x0757] + 1));
}

// ---- states 9-11 ----------------------------------------------------------------

enum Act { kNothing, kToggle, kEnd, kStep };

TEST_F(StateRoutines, StatesNineToElevenByTheValueOf0747) {
  struct Case {
    uint8_t v747;
    Act s9, s10, s11;
  } cases[] = {
      {0xFF, kNothing, kNothing, kNothing}, {0xF9, kNothing, kNothing, kNothing},
      {0xF8, kToggle, kNothing, kNothing},  {0xF1, kNothing, kNothing, kNothing},
      {0xF0, kNothing, kToggle, kNothing},  {0xEF, kNothing, kStep, kStep},
      {0xC8, kNothing, kEnd, kStep},        {0xC4, kEnd, kStep, kStep},
      {0x00, kNothing, kStep, kStep},
  };
  const struct {
    const char* name;
    TrovikEntryFn fn;
  } states[3] = {{"state 9", fn_03_B26E_M1X1}, {"state 10", bank_03_B280_M1X1}, {"state 11", fn_03_B2A4_M1X1}};
  for (const Case& c : cases) {
    const Act acts[3] = {c.s9, c.s10, c.s11};
    for (int s = 0; s < 3; s++) {
      SetUp();
      ram(0x0747) = c.v747;
      ram(0x000F) = (uint8_t)(9 + s);
      ram(0x070B) = 0;
      ram(0x070D) = 0x77;
      ram(0x0754) = 0x54;
      ram(0x0744) = 0xAB;
      returned(call(states[s].fn), states[s].name);
      Ram want = at_call();
      if (s == 0)
        state9(want);
      else if (s == 1)
        state10(want);
      else
        state11(want);
      ram_is(want, states[s].name);
      const Act a = acts[s];
      const std::string what = std::string(states[s].name) + " at " + std::to_string(c.v747);
      EXPECT_EQ(ram(0x0754), a == kToggle ? 0x55 : 0x54) << what;
      EXPECT_EQ(ram(0x070B), a == kToggle ? 1 : 0) << what;
      EXPECT_EQ(ram(0x070D), a == kToggle ? 0 : 0x77) << what;
      EXPECT_EQ(ram(0x000F), a == kEnd ? 8 : 9 + s) << what;
      EXPECT_EQ(ram(0x0747), a == kEnd ? 0 : c.v747) << what;
      EXPECT_EQ(ram(0x0B7A), a == kStep ? 0 : 0x77) << what << ": the chain entered at $AFF4";
      if (a == kEnd && fn_04_9A88_M1X1 == nullptr) {
        EXPECT_EQ(ram(kSeen9A88), 0xAB) << what;
      }
    }
  }
}

TEST_F(StateRoutines, TheToggleHappensOnce) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t v747;
  } cases[] = {{"state 9", fn_03_B26E_M1X1, 0xF8}, {"state 10", bank_03_B280_M1X1, 0xF0}, {"$B290", fn_03_B290_M1X1, 0}};
  // Bit 0 of $0754 turns, its other bits clear, then set.
  for (uint8_t v754 : {0x01, 0xAA}) {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0747) = c.v747;
      ram(0x0754) = v754;
      ram(0x070B) = 0x00;
      ram(0x070D) = 0x77;
      returned(call(c.fn), c.name);
      Ram want = at_call();
      b290(want);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0754), v754 ^ 1) << c.name;
      ram(0x070D) = 0x77;
      returned(call(c.fn), c.name);
      want = at_call();
      ram_is(want, std::string(c.name) + ": the second pass");
      EXPECT_EQ(ram(0x0754), v754 ^ 1) << c.name << ": the second pass";
      EXPECT_EQ(ram(0x070B), 1) << c.name;
      EXPECT_EQ(ram(0x070D), 0x77) << c.name;
    }
  }
}

// $B2AE entered by its own row, as state 9's JSR and state 12's enter it:
// $0747 cleared, the colour set-up $04:9A88 run, state 8 in dp $0F (the
// caller's direct page) and A = 8. Work RAM whole against the model: the
// colour set-up stores the fixed-colour fields of its colour at
// $0EE0-$0EE2 ($0EE3 zero) and leaves $1000 zero; with $0254 set it copies no palette.
TEST_F(StateRoutines, StateEndOnItsOwn) {
  struct Case {
    const char* name;
    uint16_t d;
    uint8_t v743, v744;
  } cases[] = {
      {"fixed colour $522A", 0x0000, 1, 0x00},
      {"fixed colour, direct page $0400", 0x0400, 1, 0x02},
      {"colour from the table at $04:99ED", 0x0000, 0, 0x03},
  };
  for (const Case& c : cases) {
    SetUp();
    g_cpu.D = c.d;
    ram(0x0747) = 0xC4;
    ram(c.d + 0x0F) = 9;
    ram(0x0743) = c.v743;
    ram(0x0744) = c.v744;
    ram(0x075A) = 0x02;
    ram(0x0254) = 1;
    ram(0x1000) = 0x5A;
    ram(0x1001) = 0xA5;
    g_cpu.X = 0x3C;
    std::vector<uint8_t> want = ram_now();
    const uint16_t colour = c.v743 ? 0x522A : cpu_read16(&g_cpu, 0x04, (uint16_t)(0x99ED + 2 * c.v744));
    want[0x0747] = 0;
    want[c.d + 0x0F] = 8;
    want[0x0EE0] = (uint8_t)((colour & 0x1F) | 0x20);
    want[0x0EE1] = (uint8_t)(((colour >> 5) & 0x1F) | 0x40);
    want[0x0EE2] = (uint8_t)(((colour >> 10) & 0x1F) | 0x80);
    want[0x0EE3] = 0;  // the third of the overlapping word stores
    want[0x1000] = want[0x1001] = 0;
    returned(call(fn_03_B2AE_M1X1), c.name);
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $" << (int)want[a];
    EXPECT_EQ((uint8_t)g_cpu.A, 8) << c.name;
    EXPECT_EQ(g_cpu.X, 0x3C) << c.name << ": the colour set-up keeps X";
    EXPECT_EQ(g_cpu.DB, 0x03) << c.name;
    EXPECT_EQ(g_cpu.D, c.d) << c.name;
    EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << c.name;
  }
}

// ---- state 12 -------------------------------------------------------------------

TEST_F(StateRoutines, StateTwelveCopiesOneRow) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t a, v747, v753, v754;
    int row;
    uint8_t b = 0x00;  // A's high byte on entry
  };
  std::vector<Case> cases = {
      {"$C1, $0753 0: row 3", bank_03_B2BA_M1X1, 0, 0xC1, 0, 0, 3},
      {"$C6, $0753 5: row 0 + 1", bank_03_B2BA_M1X1, 0, 0xC6, 5, 0, 1},
      {"$C1, $0753 0, $0754 set: still row 3", bank_03_B2BA_M1X1, 0, 0xC1, 0, 0xFF, 3},
      {"$C3: row 2", bank_03_B2BA_M1X1, 0, 0xC3, 0, 0, 2},
      {"$C1, $0753 1: row 3 + 1", bank_03_B2BA_M1X1, 0, 0xC1, 1, 0, 4},
      {"$B2C4 with A bits 3-2 = 01", fn_03_B2C4_M1X1, 0x04, 0xC0, 0, 0, 1},
      {"$B2C4 with A = $FF, $0753 set", fn_03_B2C4_M1X1, 0xFF, 0xC0, 2, 0, 4},
      // $0747's other bits and A's high byte set, then clear; $0753 with
      // its high bits.
      {"$3E: row 0", bank_03_B2BA_M1X1, 0, 0x3E, 0, 0, 0, 0xFF},
      {"$39: row 3", bank_03_B2BA_M1X1, 0, 0x39, 0, 0, 3, 0xFF},
      {"$3E, $0753 $F8: row 0 + 1", bank_03_B2BA_M1X1, 0, 0x3E, 0xF8, 0x00, 1, 0xFF},
      {"$B2C4 with A = $F3, its high byte set: row 0", fn_03_B2C4_M1X1, 0xF3, 0xC0, 0, 0, 0, 0xFF},
  };
  // Any one bit of $0753 is the one row further.
  for (int b = 2; b < 8; b++)
    cases.push_back({"$C1, $0753 one bit: row 3 + 1", bank_03_B2BA_M1X1, 0, 0xC1, (uint8_t)(1 << b), 0, 4});
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0747) = c.v747;
      ram(0x0753) = c.v753;
      ram(0x0754) = c.v754;
      ram(0x0256) = 0x40;
      ram(0x11DF) = 0xEE;
      ram(0x1200) = 0x00;
      g_cpu.A = (uint16_t)(c.b << 8 | c.a);
      g_cpu.X = 0x12;
      g_cpu.Y = 0x34;
      returned(call(c.fn), c.name);
      Ram want = at_call();
      if (c.fn == bank_03_B2BA_M1X1)
        state12(want);
      else
        row(want, c.a);
      ram_is(want, c.name);
      for (int i = 0; i < 0x20; i++) EXPECT_EQ(ram(0x11E0 + i), 0x10 * c.row + i) << c.name << " byte " << i;
      EXPECT_EQ(ram(0x11DF), 0xEE) << c.name;
      EXPECT_EQ(ram(0x1200), 1) << c.name;
      EXPECT_EQ(ram(0x0256), 0x40) << c.name;
      EXPECT_EQ(ram(0x0747), c.v747) << c.name;
      EXPECT_EQ((uint8_t)g_cpu.A, 0x01) << c.name;
      EXPECT_EQ(g_cpu.X, 0x12) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x34) << c.name;
      EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << c.name;
    }
  });
}

TEST_F(StateRoutines, StateTwelveEndsAtC0) {
  both_carries_afresh([&] {
    ram(0x0747) = 0xC0;
    ram(0x000F) = 12;
    ram(0x0256) = 0x41;
    ram(0x1200) = 0x77;
    ram(0x11E0) = 0x77;
    // The colour set-up $04:9A88 takes sprite palette 7 from its first table
    // entry ($0254, $0753 and $0756 all 0) and counts the upload request.
    ram(0x0254) = 0;
    ram(0x0753) = 0;
    ram(0x0756) = 0;
    returned(call(bank_03_B2BA_M1X1));
    Ram want = at_call();
    state12(want);
    ram_is(want);
    EXPECT_EQ(ram(0x0256), 0x4F);
    EXPECT_EQ((uint8_t)g_cpu.A, 0x4F);
    EXPECT_EQ(g_cpu.flag_z, 0);
    EXPECT_EQ(ram(0x000F), 8);
    EXPECT_EQ(ram(0x0747), 0);
    if (fn_04_9A88_M1X1 == nullptr) {
      // The base image's stand-in leaves the mirror alone.
      EXPECT_EQ(ram(0x1200), 0x77);
      EXPECT_EQ(ram(0x11E0), 0x77);
    } else {
      EXPECT_EQ(ram(0x1200), 0x78);
      for (uint16_t i = 0; i < 0x10; i++) {
        EXPECT_EQ(ram(0x11E0 + i), cpu_read8(&g_cpu, 0x04, (uint16_t)(0x99FD + i))) << i;
        EXPECT_EQ(ram(0x11F0 + i), cpu_read8(&g_cpu, 0x04, (uint16_t)(0x9A0D + i))) << i;
      }
    }

    // Bits 1-3 set over every other bit set, then clear.
    for (auto [v256, after] : {std::pair<uint8_t, uint8_t>{0xF0, 0xFE}, {0x06, 0x0E}}) {
      SetUp();
      ram(0x0256) = v256;
      ram(0x000F) = 12;
      returned(call(fn_03_B2FD_M1X1));
      want = at_call();
      want[0x0256] |= 0x0E;
      ram_is(want, "$B2FD");
      EXPECT_EQ(ram(0x0256), after);
      EXPECT_EQ(ram(0x000F), 12) << "$B2FD alone leaves the state";
    }
  });
}

// ---- through the dispatcher ----------------------------------------------------

TEST_F(StateRoutines, TheDispatcherEntersTheTranslatedStates) {
  struct Case {
    const char* name;
    uint8_t state, v747, dp21;
    uint8_t state_after, v752, v256;
  } cases[] = {
      {"state 1 ends", 1, 0, 0, 1, 2, 0x40},
      {"state 4 moves on", 4, 0, 0x2F, 5, 0x55, 0x40},
      {"state 9 at $C4", 9, 0xC4, 0, 8, 0x55, 0x40},
      {"state 10 at $C8", 10, 0xC8, 0, 8, 0x55, 0x40},
      {"state 12 at $C0", 12, 0xC0, 0, 8, 0x55, 0x4E},
  };
  for (const Case& c : cases) {
    SetUp();
    mark_closing_cells();
    ram(0x000F) = c.state;
    ram(0x0747) = c.v747;
    ram(0x0021) = c.dp21;
    ram(0x0237) = 0x10;
    ram(0x0256) = 0x40;
    returned(call(fn_03_AF21_M1X1), c.name);
    Ram want = at_call();
    state(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x000F), c.state_after) << c.name;
    EXPECT_EQ(ram(0x0752), c.v752) << c.name;
    EXPECT_EQ(ram(0x0256), c.v256) << c.name;
  }
}

// ---- resume pairs -----------------------------------------------------------------

TEST_F(StateRoutines, StoppedInsideSharedCodeResumesAtItsEntries) {
  struct Pair {
    const char* name;
    TrovikEntryFn outer, inner;
    uint32_t at;
    std::function<void()> set;
  } pairs[] = {
      {"$B205 into $B248", bank_03_B205_M1X1, bank_03_B248_M1X1, 0x03B248,
       [] {
         ram(0x06DE) = 1;
         ram(0x0009) = 1;
       }},
      {"$B1FD tail-calls $B248", bank_03_B1FD_M1X1, bank_03_B248_M1X1, 0x03B248, [] {}},
      {"$B1E3 tail-calls $B1FD", bank_03_B1E3_M1X1, bank_03_B1FD_M1X1, 0x03B1FD, [] { ram(0x0237) = 0x10; }},
      {"$B280 into $B290", bank_03_B280_M1X1, fn_03_B290_M1X1, 0x03B290, [] { ram(0x0747) = 0xF0; }},
      {"$B26E tail-calls $B290", fn_03_B26E_M1X1, fn_03_B290_M1X1, 0x03B290, [] { ram(0x0747) = 0xF8; }},
      {"$B280 tail-calls $B2AE", bank_03_B280_M1X1, fn_03_B2AE_M1X1, 0x03B2AE, [] { ram(0x0747) = 0xC8; }},
      {"$B2BA into $B2C4", bank_03_B2BA_M1X1, fn_03_B2C4_M1X1, 0x03B2C4, [] { ram(0x0747) = 0xC5; }},
      {"$B2BA into $B2FD", bank_03_B2BA_M1X1, fn_03_B2FD_M1X1, 0x03B2FD, [] { ram(0x0747) = 0xC0; }},
  };
  for (const Pair& p : pairs) {
    SetUp();
    ram(0x0219) = 0x01;
    p.set();
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << p.name;
  }
  SetUp();
  ram(0x06DE) = 1;
  ram(0x0219) = 0x01;
  frame(2);
  EXPECT_GT(prog2_resume_check(bank_03_B233_M1X1, bank_03_B248_M1X1, 0x03B248), 0) << "$B233 into $B248";
}

}  // namespace
