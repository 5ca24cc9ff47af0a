// Program 2, bank $03 on the machine: the slot link check $C3B0 with its
// RTS $C3D3, the table match $C43C, the counter reset $C3F5 and the
// hand-off $C4C7. $D56B runs translated; the guest code at $C4DA and
// $C5CA, which the interpreter runs, is a counter each.
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_C3B0_M1X1(CpuState* cpu);
uint32_t fn_03_C3D3_M1X1(CpuState* cpu);
uint32_t fn_03_C43C_M1X1(CpuState* cpu);
uint32_t bank_03_C3F5_M1X1(CpuState* cpu);
uint32_t fn_03_C4C7_M1X1(CpuState* cpu);

namespace {

enum : uint16_t { kCntC4DA = 0x1FD0, kCntC5CA };

class LinkMatch : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // Entries 7 and 8 share the pair ($06, $17); entry 3 is ($03, $13, $23).
      img.put(0x03C3D4, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x05, 0x06, 0x06, 0x07, 0x08});
      img.put(0x03C3DF, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x17, 0x19, 0x1A});
      img.put(0x03C3EA, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A});
      for (int i = 0; i < 11; i++) img.put(0x04C000 + i, {(uint8_t)(0xA0 + i)});
      img.counter(0x03C4DA, kCntC4DA, false);
      img.counter(0x03C5CA, kCntC5CA, false);
    });
    ram(0x009E) = 2;
    ram(0x072C) = 0x5A;
    ram(0x0078) = 0x40;
    ram(0x06CD) = 0;  // the hand-off's kind: none, the guest code at $C4DA
  }
  static bool called() { return ram(0x072C) != 0x5A; }  // $C3F5 loaded it

  // Models of the runs (D = 0, binary mode), from the routines'
  // descriptions; $03:D56B as the slot reset's model has it.
  uint8_t byte(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  void c3f5(Ram& m, uint8_t y) const {
    for (uint32_t a : {0x78u, 0x0725u, 0x071Au, 0x071Bu, 0x072Au}) m[a] -= 4;
    for (uint32_t a : {0x073Bu, 0x072Bu, 0x0739u, 0x073Au, 0x0EDBu}) m[a] = 0;
    m[0x072C] = byte(0x04C000 + y);
  }
  static void hand_off(Ram& m, uint8_t x) {
    const uint8_t v = m[0x06CD];
    if (!v) {
      m[kCntC4DA]++;
      return;
    }
    m[0x1C + x] = v;
    m[0x10 + x] = 1;
    m[0x29 + x] = 0;
    m[0x06CD] = 0;
    m[kCntC5CA]++;
  }
  void match(Ram& m, uint8_t x) const {
    int y = 0x0B;
    bool found = false;
    if (m[0x0745] && !m[0x0726])
      while (--y >= 0 && !found) found = m[0x075F] == byte(0x03C3D4 + y) && m[0x0725] == byte(0x03C3DF + y);
    if (found) {
      y++;  // the loop's last decrement
      int step;
      if (m[0x0237] == byte(0x03C3EA + y) && !m[0x28]) {
        if (m[0x0EDB]) {
          step = 10;
        } else {
          m[0x1603] = 0x29;
          step = m[0x075F] != 6 ? 12 : 10;
          if (step == 10) m[0x06D9]++;
        }
      } else {
        if (!m[0x0EDB]) m[0x1603] = m[0x0EDB] = 0x2A;
        step = m[0x075F] == 6 ? 10 : 11;
      }
      if (step == 10) {
        m[0x06DA]++;
        step = m[0x06DA] != 3 ? 13 : m[0x06D9] != 3 ? 11 : 12;
      }
      if (step == 11) {
        c3f5(m, (uint8_t)y);
        for (int k = 8; k >= 0; k--) callee_model::slot_reset(m, (uint8_t)k);  // $03:D56B
        m[0x06CB] = 0;
        x = m[0x9E];
        step = 12;
      }
      if (step == 12) m[0x06DA] = m[0x06D9] = 0;
      m[0x0745] = 0;
    }
    hand_off(m, x);
  }
  void link_check(Ram& m, uint8_t x) const {
    const uint8_t st = m[0x10 + x];
    if (st & 0x80) {
      if (!m[0x10 + (st & 0x0F)]) m[0x10 + x] = 0;
    } else if (st) {
      ADD_FAILURE() << "no model of $03:CCA8";
    } else if ((m[0x071F] & 7) != 7) {
      match(m, x);
    }
  }
};

TEST_F(LinkMatch, LinkCheck) {
  struct Case {
    const char* name;
    uint8_t state, linked, v71f;
    uint8_t state_after;
    bool matched;  // went on to $C43C (and its hand-off)
    uint8_t at = 0x15;  // the linked slot's state byte
  } cases[] = {
      {"linked slot free: cleared", 0x85, 0, 0x03, 0x00, false},
      {"linked slot taken: kept", 0x85, 1, 0x03, 0x85, false},
      {"bits 4-6 ignored", 0xF5, 0, 0x03, 0x00, false},
      {"free, $071F low bits all set", 0x00, 0, 0x07, 0x00, false},
      {"free: the match", 0x00, 0, 0x0B, 0x00, true},
      // The low three bits of $071F alone, the low nibble of the state
      // alone names the linked slot.
      {"free, $071F $F8: the match", 0x00, 0, 0xF8, 0x00, true},
      {"free, $071F $F7", 0x00, 0, 0xF7, 0x00, false},
      {"free, $071F $0F", 0x00, 0, 0x0F, 0x00, false},
      {"$FA, linked slot 10 free: cleared", 0xFA, 0, 0x03, 0x00, false, 0x1A},
      {"$8A, linked slot 10 taken: kept", 0x8A, 1, 0x03, 0x8A, false, 0x1A},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0012) = c.state;
    ram(c.at) = c.linked;
    ram(0x071F) = c.v71f;
    ram(0x0745) = 0;
    g_cpu.X = 2;
    returned(call(fn_03_C3B0_M1X1), c.name);
    Ram want = at_call();
    link_check(want, 2);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0012), c.state_after) << c.name;
    EXPECT_EQ(ram(kCntC4DA), c.matched ? 1 : 0) << c.name;
  }
}

TEST_F(LinkMatch, TableMatch) {
  struct Case {
    const char* name;
    uint8_t v745, v726, v75f, v725, v237, dp28, v0edb, v6da, v6d9;
    uint8_t v1603, v0edb_after, v6da_after, v6d9_after, v745_after;
    bool calls;
  } cases[] = {
      {"$0745 clear", 0, 0, 0x06, 0x17, 0x28, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, false},
      {"$0726 set", 1, 1, 0x06, 0x17, 0x28, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 1, false},
      {"no pair", 1, 0, 0x06, 0x99, 0x28, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 1, false},
      {"three-way, $075F = 6: counted", 1, 0, 0x06, 0x17, 0x28, 0, 0, 0, 0, 0x29, 0x00, 1, 1, 0, false},
      {"pair of entry 8, third differs", 1, 0, 0x06, 0x17, 0x27, 0, 0, 0, 0, 0x2A, 0x2A, 1, 0, 0, false},
      {"dp $28 set: other match", 1, 0, 0x06, 0x17, 0x28, 1, 0, 0, 0, 0x2A, 0x2A, 1, 0, 0, false},
      {"three-way, $075F = 3: reset", 1, 0, 0x03, 0x13, 0x23, 0, 0, 2, 2, 0x29, 0x00, 0, 0, 0, false},
      {"third count with $06D9 = 3", 1, 0, 0x06, 0x17, 0x28, 0, 0x2A, 2, 3, 0x00, 0x2A, 0, 0, 0, false},
      {"third count: the calls", 1, 0, 0x06, 0x17, 0x28, 0, 0x2A, 2, 1, 0x00, 0x00, 0, 0, 0, true},
      {"other match, $075F = 3: the calls", 1, 0, 0x03, 0x13, 0x99, 0, 0, 0, 0, 0x2A, 0x00, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0745) = c.v745;
    ram(0x0726) = c.v726;
    ram(0x075F) = c.v75f;
    ram(0x0725) = c.v725;
    ram(0x0237) = c.v237;
    ram(0x0028) = c.dp28;
    ram(0x0EDB) = c.v0edb;
    ram(0x06DA) = c.v6da;
    ram(0x06D9) = c.v6d9;
    g_cpu.X = 2;
    returned(call(fn_03_C43C_M1X1), c.name);
    Ram want = at_call();
    match(want, 2);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x1603), c.v1603 ? c.v1603 : at_call()[0x1603]) << c.name;
    EXPECT_EQ(ram(0x0EDB), c.v0edb_after) << c.name;
    EXPECT_EQ(ram(0x06DA), c.v6da_after) << c.name;
    EXPECT_EQ(ram(0x06D9), c.v6d9_after) << c.name;
    EXPECT_EQ(ram(0x0745), c.v745_after) << c.name;
    EXPECT_EQ(called(), c.calls) << c.name;
    if (c.calls) {
      EXPECT_EQ(ram(0x0078), 0x3C) << c.name;
    }
    EXPECT_EQ(ram(kCntC4DA), 1) << c.name << ": the hand-off";
  }
}

TEST_F(LinkMatch, CounterReset) {
  both_carries_afresh([&] {
    ram(0x0725) = 0x10;
    ram(0x071A) = 0x04;
    ram(0x071B) = 0x00;
    ram(0x072A) = 0x02;
    for (uint16_t a : {0x073B, 0x072B, 0x0739, 0x073A, 0x0EDB}) ram(a) = 0x5A;
    g_cpu.X = 0x33;
    g_cpu.Y = 3;
    returned(call(bank_03_C3F5_M1X1));
    Ram want = at_call();
    c3f5(want, 3);
    ram_is(want);
    EXPECT_EQ(ram(0x0078), 0x3C);
    EXPECT_EQ(ram(0x0725), 0x0C);
    EXPECT_EQ(ram(0x071A), 0x00);
    EXPECT_EQ(ram(0x071B), 0xFC);
    EXPECT_EQ(ram(0x072A), 0xFE);
    for (uint16_t a : {0x073B, 0x072B, 0x0739, 0x073A, 0x0EDB}) EXPECT_EQ(ram(a), 0) << std::hex << a;
    EXPECT_EQ(ram(0x072C), 0xA3);
    EXPECT_EQ(g_cpu.A & 0xFF, 0xA3);
    EXPECT_EQ(g_cpu.X, 0x33);
    EXPECT_EQ(g_cpu.flag_c, 0) << "from $072A's subtraction";
  });
}

TEST_F(LinkMatch, HandOff) {
  for (uint8_t kind : {0x00, 0x0B}) {
    SetUp();
    ram(0x06CD) = kind;
    ram(0x001E) = ram(0x0012) = ram(0x002B) = 0x5A;
    g_cpu.X = 2;
    returned(call(fn_03_C4C7_M1X1));
    Ram want = at_call();
    hand_off(want, 2);
    ram_is(want);
    EXPECT_EQ(ram(kCntC4DA), kind ? 0 : 1);
    EXPECT_EQ(ram(kCntC5CA), kind ? 1 : 0);
    EXPECT_EQ(ram(0x001E), kind ? kind : 0x5A);
    EXPECT_EQ(ram(0x0012), kind ? 0x01 : 0x5A);
    EXPECT_EQ(ram(0x002B), kind ? 0x00 : 0x5A);
    EXPECT_EQ(ram(0x06CD), 0);
  }
}

// $C3D3 on its own: the RTS that ends the link check, a routine of its own
// that changes nothing.
TEST_F(LinkMatch, FinalReturnOnItsOwn) { lone_return(fn_03_C3D3_M1X1, "$C3D3"); }

TEST_F(LinkMatch, StopsResumeInTheCarriedCopies) {
  ram(0x0012) = 0x85;
  g_cpu.X = 2;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_C3B0_M1X1, fn_03_C3D3_M1X1, 0x03C3D3), 0);
  SetUp();
  ram(0x0745) = 1;
  ram(0x075F) = 0x06;
  ram(0x0725) = 0x17;
  ram(0x0237) = 0x28;
  g_cpu.X = 2;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_C43C_M1X1, fn_03_C4C7_M1X1, 0x03C4C7), 0);
}

}  // namespace
