// Program 4's slot contact scan $0D:E003/$0D:E078 and contact response
// $0D:E08B on the machine; the callees in other windows are logging
// stand-ins. Each run is compared, work RAM whole, with a model of the
// routine's steps, its callees of other routines entered directly.
#include "bank0d_fixture.h"
#include "tests/common/work_ram_diff.h"

uint32_t fn_0D_E003_M1X1(CpuState* cpu);
uint32_t fn_0D_E078_M1X1(CpuState* cpu);
uint32_t bank_0D_E08B_M1X1(CpuState* cpu);
uint32_t bank_0D_DFC3_M1X1(CpuState* cpu);
uint32_t bank_0D_E10A_M1X1(CpuState* cpu);
uint32_t fn_0D_E251_M1X1(CpuState* cpu);
uint32_t fn_0D_EA35_M1X1(CpuState* cpu);
uint32_t bank_0F_E0AC_M1X1(CpuState* cpu);

namespace {

using Calls = std::vector<std::pair<uint8_t, uint8_t>>;
constexpr uint16_t kBoxes = 0x0F9C;

// The model of the scan $0D:E003 and the response $0D:E08B.
class ContactModel : public Bank0d {
 protected:
  static uint8_t x() { return (uint8_t)g_cpu.X; }
  static bool excluded(uint8_t kind) { return kind >= 0x15 || kind == 0x11 || kind == 0x0D || kind == 0x04; }
  // The logged $0D:DFC3 with A, and the $0D:DC98 logger, for slot X.
  static void dfc3(uint8_t a) {
    note(a, x());
    g_cpu.A = a;
    enter_watched(bank_0D_DFC3_M1X1);
  }
  static void dc98() { note(kTagDC98, x()); }
  void scan() {
    if (!(dp(0x09) & 1) || !dp(0x5C)) return;
    if (!excluded(dp(0x1C + x())) && !ram(0x03D9 + x())) {
      enter(fn_0D_E251_M1X1);
      for (uint8_t q = (uint8_t)(x() - 1); !(q & 0x80); q = (uint8_t)(dp(0x01) - 1)) {
        dp(0x01) = q;
        const uint16_t y = g_cpu.Y;
        if (dp(0x10 + q) && !excluded(dp(0x1C + q)) && !ram(0x03D9 + q)) {
          g_cpu.X = (uint8_t)(4 * q + 4);
          enter(fn_0D_EA35_M1X1);
          const bool met = g_cpu.flag_c;
          const uint8_t p = dp(0x9E);
          g_cpu.X = p;
          g_cpu.Y = q;
          if (!met) {
            ram(0x0481 + q) &= rom(0x0DDFFC + p);
          } else if ((dp(0x29 + p) | ram(0x0029 + q)) & 0x80) {
            response();
          } else if (!(ram(0x0481 + q) & rom(0x0DDFF5 + p))) {
            ram(0x0481 + q) |= rom(0x0DDFF5 + p);
            response();
          }
        }
        g_cpu.Y = y;
      }
    }
    g_cpu.X = dp(0x9E);
  }
  // $0D:E08B for p = X, q = Y (and dp $01).
  void response() {
    const uint8_t p = x(), q = (uint8_t)g_cpu.Y;
    if (!((ram(0x0029 + q) | dp(0x29 + p)) & 0x20)) {
      if (dp(0x1C + p) == 0x05) dp(0x29 + p) = 0;
      if (dp(0x29 + p) >= 0x06) {
        if (ram(0x0029 + q) & 0x80) {
          dfc3(6);
          dc98();
        }
        g_cpu.X = q;
        dc98();
        g_cpu.X = q;
        dfc3(adc_clear(ram(0x012E + dp(0x9E)), 4));
        g_cpu.X = dp(0x9E);
        ram(0x012E + x())++;
        return counted();
      }
    }
    if (ram(0x0029 + q) >= 0x06) {
      if (ram(0x001C + q) == 0x05) return;
      dc98();
      enter_long(bank_0F_E0AC_M1X1, 0x0F);
      g_cpu.X = dp(0x9E);
      dfc3(adc_clear(ram(0x012E + dp(0x01)), 4));
      g_cpu.X = dp(0x01);
      ram(0x012E + x())++;
      return counted();
    }
    g_cpu.X = q;
    enter(bank_0D_E10A_M1X1);
    g_cpu.X = dp(0x9E);
    enter(bank_0D_E10A_M1X1);
  }
  // $E0F3 for the slot X whose counter was stepped.
  static void counted() {
    const uint8_t a = adc_clear(ram(0x012E + x()), 0x12);
    ram(0x1600) = a >= 0x1A ? 0 : a;
  }
};

class Bank0dContactScan : public ContactModel {
 protected:
  void SetUp() override {
    Bank0d::SetUp();
    dp(0x09) = 0x01;
    dp(0x5C) = 0x01;
    // Six slots in use, of kind 2, state 0, not marked, no contact marks.
    for (int s = 0; s < 6; s++) {
      dp(0x10 + s) = 1;
      dp(0x1C + s) = 0x02;
      dp(0x29 + s) = 0;
      ram(0x03D9 + s) = 0;
      ram(0x0481 + s) = 0;
    }
  }
  // Slot s's box: equal boxes overlap, a box far away does not.
  static void box(int s, bool near) {
    for (int k = 0; k < 4; k++) ram(kBoxes + 4 * s + 4 + k) = near ? 0x40 : 0xC0 - (k >= 2 ? 0 : 0x10);
  }
  static int responses() {
    int n = 0;
    for (auto& c : calls()) n += c.first == kTagDC98;
    return n;
  }
};

TEST_F(Bank0dContactScan, EnableTestsAndSkippedSlots) {
  struct Case {
    const char* what;
    uint8_t d09, d5c, kind_n, d3d9_n;
    uint8_t a;  // 0xFF: not checked
    bool early, scanned;
  } cases[] = {
      {"dp $09 even", 0x06, 0x01, 0x02, 0, 0x03, true, false},
      {"dp $5C zero", 0x01, 0x00, 0x02, 0, 0x00, true, false},
      {"slot n kind $15", 0x01, 0x01, 0x15, 0, 0xFF, false, false},
      {"slot n kind $11", 0x01, 0x01, 0x11, 0, 0xFF, false, false},
      {"slot n kind $0D", 0x01, 0x01, 0x0D, 0, 0xFF, false, false},
      {"slot n kind $04", 0x01, 0x01, 0x04, 0, 0xFF, false, false},
      {"slot n marked in $03D9", 0x01, 0x01, 0x02, 1, 0xFF, false, false},
      {"slot n of kind $14", 0x01, 0x01, 0x14, 0, 0xFF, false, true},
  };
  for (const Case& c : cases) {
    SetUp();
    dp(0x09) = c.d09;
    dp(0x5C) = c.d5c;
    dp(0x9E) = 2;
    g_cpu.X = 3;
    g_cpu.Y = 0x77;
    dp(0x1C + 3) = c.kind_n;
    ram(0x03D9 + 3) = c.d3d9_n;
    box(2, true);
    box(1, true);
    box(0, true);
    const Ram want = built([this] { scan(); });
    returned(call(fn_0D_E003_M1X1), c.what);
    ram_is(want, c.what);
    if (c.a != 0xFF) { EXPECT_EQ((uint8_t)g_cpu.A, c.a) << c.what; }
    EXPECT_EQ(g_cpu.X, c.early ? 3 : 2) << c.what;
    EXPECT_EQ(g_cpu.Y, c.scanned ? 12 : 0x77) << c.what;
    EXPECT_EQ(ram(0x0481 + 1), c.scanned ? 0x04 : 0) << c.what << ": slot 2's mark in q = 1's byte";
  }
  // Entry X = 0: the box offset is taken, no slot visited.
  SetUp();
  dp(0x9E) = 2;
  g_cpu.X = 0;
  const Ram want = built([this] { scan(); });
  returned(call(fn_0D_E003_M1X1), "X = 0");
  ram_is(want, "X = 0");
  EXPECT_EQ(g_cpu.X, 2);
  EXPECT_EQ(g_cpu.Y, 12);
  EXPECT_TRUE(calls().empty());
}

TEST_F(Bank0dContactScan, MarksOverTwoScans) {
  // p = 3 against q = 2 (overlapping), 1 (far), 0 (not in use); p's state
  // makes each response call the stand-ins once.
  dp(0x9E) = 3;
  dp(0x29 + 3) = 0x06;
  box(3, true);
  box(2, true);
  box(1, false);
  dp(0x10 + 0) = 0;
  ram(0x0481 + 1) = 0xFF;
  for (int pass = 0; pass < 2; pass++) {
    g_ram[kCallLog] = 0;
    g_cpu.X = 3;
    const Ram want = built([this] { scan(); });
    returned(call(fn_0D_E003_M1X1), "scan");
    ram_is(want, "scan " + std::to_string(pass));
    EXPECT_EQ(ram(0x0481 + 2), 0x08) << "slot 3's bit set in q = 2's marks, scan " << pass;
    EXPECT_EQ(ram(0x0481 + 1), 0xF7) << "slot 3's bit cleared in q = 1's marks, scan " << pass;
    EXPECT_EQ(responses(), pass == 0 ? 1 : 0) << "scan " << pass;
  }
  // Bit 7 of a state byte: a response every scan, the mark as it is.
  dp(0x29 + 2) = 0x80;
  for (int pass = 0; pass < 2; pass++) {
    g_ram[kCallLog] = 0;
    g_cpu.X = 3;
    const Ram want = built([this] { scan(); });
    returned(call(fn_0D_E003_M1X1), "bit 7");
    ram_is(want, "bit 7, scan " + std::to_string(pass));
    EXPECT_EQ(responses() >= 1, true) << "scan " << pass;
    EXPECT_EQ(ram(0x0481 + 2), 0x08);
  }
}

// The mid-loop entry called on its own, in the state a miss leaves: X = p,
// Y = q = dp $01, p's box offset pushed. It clears q's mark for p and
// carries on with the slots below q, returning with X = p, Y = the box
// offset and the stack as it found it before the push.
TEST_F(Bank0dContactScan, MidLoopEntryOnItsOwn) {
  struct Case {
    const char* what;
    uint8_t q;
    bool near1;  // slot 1's box overlaps p's
  } cases[] = {
      {"q = 2, slot 1 far, slot 0 not in use", 2, false},
      {"q = 0: the last pass", 0, false},
      {"q = 2, slot 1 overlapping", 2, true},
  };
  frame_pushed = {16};
  for (const Case& c : cases) {
    SetUp();
    dp(0x9E) = 3;
    dp(0x01) = c.q;
    dp(0x06) = 0xAA;
    dp(0x07) = 0xBB;
    dp(0x10 + 0) = c.q == 0 ? 1 : 0;
    dp(0x29 + 3) = 0x06;  // a response calls the stand-ins once
    box(3, true);
    box(2, false);
    box(1, c.near1);
    for (int q = 0; q < 3; q++) ram(0x0481 + q) = 0xFF;
    ram(0x0481 + 1) = c.near1 ? 0x00 : 0xFF;
    g_cpu.X = 3;
    g_cpu.Y = c.q;
    std::vector<uint8_t> want = work_ram_now();
    want[0x0481 + c.q] = 0xF7;
    if (c.q == 2) {
      want[0x01] = 0;
      want[0x06] = 16;
      want[0x0481 + 1] = c.near1 ? 0x08 : 0xF7;
      want[0x07] = c.near1 ? 0xFF : 1;
    }
    returned(call(fn_0D_E078_M1X1), c.what);
    if (!c.near1) {
      EXPECT_EQ(work_ram_differs_from(want), std::vector<uint32_t>{}) << c.what;
    } else {
      EXPECT_EQ(ram(0x0481 + 2), 0xF7) << c.what;
      EXPECT_EQ(ram(0x0481 + 1), 0x08) << c.what;
      EXPECT_EQ(ram(0x0481 + 0), 0xFF) << c.what;
      EXPECT_EQ(responses(), 1) << c.what;
    }
    EXPECT_EQ(g_cpu.X, 3) << c.what;
    EXPECT_EQ(g_cpu.Y, 16) << c.what;
  }
}

TEST_F(Bank0dContactScan, DeadlineInsideAPassKeepsItsByteAndTheMidLoopEntryResumes) {
  dp(0x9E) = 3;
  box(3, true);
  box(2, false);
  box(1, true);
  ram(0x0481 + 2) = 0xFF;
  g_cpu.X = 3;
  std::map<uint32_t, Stop> s = stops(fn_0D_E003_M1X1);
  ASSERT_TRUE(s.count(0x0DE078));
  const Stop& at = s.at(0x0DE078);
  EXPECT_EQ(at.cpu.S, 0x01F0 - 2 - 1) << "the pass's byte on the stack";
  EXPECT_EQ(at.cpu.Y, 2);
  EXPECT_EQ(at.cpu.X, 3);
  // Whole run for comparison.
  returned(call(fn_0D_E003_M1X1), "whole");
  const std::vector<uint8_t> whole(g_ram, g_ram + 0x2000);
  // Resume at $E078 from the stopped state, as the frame's own code.
  std::memcpy(g_ram, at.ram.data(), at.ram.size());
  g_cpu = at.cpu;
  g_trovik_stack_top = 0;
  interp_bridge_reset_scheduling_state();
  cpu_tailcall_inherit_return_context(0x01F0 - 2, 2);
  EXPECT_EQ(fn_0D_E078_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), g_ram)) << "the same work RAM as the whole run";
  EXPECT_EQ(ram(0x0481 + 2), 0xF7);
}

using Bank0dContactResponse = ContactModel;

TEST_F(Bank0dContactResponse, Outcomes) {
  struct Case {
    const char* what;
    uint8_t s29p, s29q, kind_p, kind_q, cnt_p, cnt_q;
    Calls calls;
    uint8_t cnt_p_after, cnt_q_after, v1600;
    uint8_t s29p_after;
  } cases[] = {
      {"p at 6 or more", 0x06, 0x00, 0x02, 0x02, 0x06, 0x00, {{kTagDC98, 1}, {0x0A, 1}}, 0x07, 0x00, 0x19, 0x06},
      {"q bit 7: p handed on first", 0x06, 0x80, 0x02, 0x02, 0x07, 0x00,
       {{0x06, 4}, {kTagDC98, 4}, {kTagDC98, 1}, {0x0B, 1}}, 0x08, 0x00, 0x00, 0x06},
      {"p of kind 5: state cleared, q at 6", 0x09, 0x06, 0x05, 0x02, 0x00, 0x06,
       {{kTagDC98, 4}, {kTagE0AC, 4}, {0x0A, 4}}, 0x00, 0x07, 0x19, 0x00},
      {"bit 5: p's kind 5 keeps its state", 0x29, 0x06, 0x05, 0x02, 0x00, 0x06,
       {{kTagDC98, 4}, {kTagE0AC, 4}, {0x0A, 4}}, 0x00, 0x07, 0x19, 0x29},
      {"q at 6 of kind 5: nothing", 0x00, 0x06, 0x02, 0x05, 0x00, 0x00, {}, 0x00, 0x00, 0x00, 0x00},
      {"both below 6: reversals", 0x01, 0x02, 0x02, 0x02, 0x00, 0x00, {}, 0x00, 0x00, 0x00, 0x01},
  };
  for (const Case& c : cases) {
    SetUp();
    // p = 4, q = 1, direct page at $0000.
    dp(0x9E) = 4;
    dp(0x01) = 1;
    g_cpu.X = 4;
    g_cpu.Y = 1;
    dp(0x29 + 4) = c.s29p;
    dp(0x29 + 1) = c.s29q;
    dp(0x1C + 4) = c.kind_p;
    dp(0x1C + 1) = c.kind_q;
    ram(0x012E + 4) = c.cnt_p;
    ram(0x012E + 1) = c.cnt_q;
    dp(0x5E + 4) = 0x04;
    dp(0x5E + 1) = 0x02;
    effects_free();
    const uint8_t v1600 = ram(0x1600);
    const Ram want = built([this] { response(); });
    returned(call(bank_0D_E08B_M1X1), c.what);
    ram_is(want, c.what);
    calls_and_spawn(c.calls, c.what);
    EXPECT_EQ(ram(0x012E + 4), c.cnt_p_after) << c.what;
    EXPECT_EQ(ram(0x012E + 1), c.cnt_q_after) << c.what;
    EXPECT_EQ(ram(0x1600), c.calls.empty() ? v1600 : c.v1600) << c.what;
    EXPECT_EQ(dp(0x29 + 4), c.s29p_after) << c.what;
    const bool reversed = std::string(c.what) == "both below 6: reversals";
    EXPECT_EQ(dp(0x5E + 4), reversed ? 0xFC : 0x04) << c.what;
    EXPECT_EQ(dp(0x5E + 1), reversed ? 0xFE : 0x02) << c.what;
  }
}

TEST_F(Bank0dContactResponse, DecimalCounter) {
  dp(0x9E) = 4;
  dp(0x01) = 1;
  g_cpu.X = 4;
  g_cpu.Y = 1;
  g_cpu.flag_d = 1;
  dp(0x29 + 4) = 0x06;
  dp(0x29 + 1) = 0x00;
  dp(0x1C + 4) = dp(0x1C + 1) = 0x02;
  ram(0x012E + 4) = 0x07;
  const Ram want = built([this] { response(); });
  returned(call(bank_0D_E08B_M1X1), "decimal");
  ram_is(want, "decimal");
  EXPECT_EQ(ram(0x012E + 4), 0x08);
  EXPECT_EQ(ram(0x1600), 0x00) << "$08 + $12 is $20 in decimal";
  EXPECT_EQ(calls().back(), (std::pair<uint8_t, uint8_t>{0x11, 1})) << "$07 + 4 in decimal";
}

}  // namespace
