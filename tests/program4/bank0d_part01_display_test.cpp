// Program 4's rising number display of an object slot, $0D:88D5, with its
// return-only $0D:8898, on the machine.
#include "callee_models.h"
#include "prog4_states_fixture.h"

uint32_t fn_0D_8898_M1X1(CpuState* cpu);
uint32_t fn_0D_88D5_M1X1(CpuState* cpu);

namespace {

class Prog4Display : public Prog4 {
 protected:
  // Slot x (also dp $9E) with code, countdown, line and position; the
  // pairs from $0B58 = $08 on, the first free.
  void slot(uint8_t x, uint8_t code, uint8_t count, uint8_t line, uint16_t pos) {
    g_cpu.X = x;
    dp(0x9E) = x;
    ram(0x0110 + x) = code;
    ram(0x0138 + x) = count;
    ram(0x0124 + x) = line;
    set16(0x0E50 + 2 * x, pos);
    ram(0x0B58) = 0x08;
    ram(0x0809) = 0xF0;
  }
  // Steps 9-16 in m: slot x's pair drawn at offset y of the OAM buffer,
  // the line moved up, the scratch cells as the steps leave them.
  void drawn(Ram& m, uint8_t x, uint8_t y) const {
    if (m[0x0124 + x] >= 0x18) m[0x0124 + x]--;
    m[0x0801 + y] = m[0x0805 + y] = m[0x0124 + x];
    dpm(m, 0xE0) = x;
    const uint16_t p0 = w16(m, 0x0E50 + 2 * x), p1 = (uint16_t)(p0 + 8);
    dpm(m, 0xE2) = (uint8_t)p0;
    dpm(m, 0xE3) = (uint8_t)(p0 >> 8);
    dpm(m, 0xDE) = (uint8_t)p1;
    dpm(m, 0xDF) = (uint8_t)(p1 >> 8);
    const uint8_t code = m[0x0110 + x];
    m[0x0C00 + y] = (p0 >> 8) ? 1 : 0;
    dpm(m, 0xDD) = m[0x0C04 + y] = (uint8_t)((code >= 6 && code != 0x0B ? 2 : 0) | ((p1 >> 8) ? 1 : 0));
    m[0x0800 + y] = (uint8_t)p0;
    m[0x0804 + y] = (uint8_t)p1;
    m[0x0802 + y] = rom(0x0D88B1 + 2 * code);
    m[0x0806 + y] = rom(0x0D88B2 + 2 * code);
    m[0x0803 + y] = 0x32;
    m[0x0807 + y] = m[0x0806 + y] == 0x0E ? 0x33 : 0x32;
  }
  // The scratch cells filled, so that each write of the steps shows.
  static void scratch() {
    for (uint8_t a : {0xDD, 0xDE, 0xDF, 0xE0, 0xE2, 0xE3}) dp(a) = 0x5C;
  }
};

TEST_F(Prog4Display, OffAndSwitchingOff) {
  slot(3, 0, 5, 0x40, 0x0020);
  ram(0x0284) = 0x77;
  scratch();
  Ram want = ram_now();
  returned(call(fn_0D_88D5_M1X1), "code 0");
  ram_is(want, "code 0");
  reset();
  slot(3, 4, 0, 0x40, 0x0020);
  scratch();
  want = ram_now();
  want[0x0110 + 3] = 0;  // no pair drawn
  returned(call(fn_0D_88D5_M1X1), "countdown 0");
  ram_is(want, "countdown 0");
  reset();
  want = ram_now();
  returned(call(fn_0D_8898_M1X1), "$8898");
  ram_is(want, "$8898");
}

TEST_F(Prog4Display, CodeCapAndCredit) {
  struct Case {
    const char* what;
    uint8_t x, code, count;
    uint8_t code_after, count_after, flag0284;
    bool life;
    uint8_t lives, lives_after;
    int delta_cell;  // $0145 + n credited, -1 none
    uint8_t delta;
  } cases[] = {
      {"$0C in slot 9", 9, 0x0C, 5, 0x0B, 4, 0x77, false, 3, 3, -1, 0},
      {"$0C in slot 3", 3, 0x0C, 5, 0x0B, 4, 0x0B, false, 3, 3, -1, 0},
      {"countdown 1", 3, 0x04, 1, 0x04, 0, 0x77, false, 3, 3, -1, 0},
      {"$2B with $0B: a life", 3, 0x0B, 0x2B, 0x0B, 0x2A, 0x0B, true, 3, 4, 1, 0x0B},
      {"$2B with $0B: the lives stay at $7F", 3, 0x0B, 0x2B, 0x0B, 0x2A, 0x0B, true, 0x7F, 0x7F, 1, 0x0B},
      {"$2B with 4: no life", 3, 0x04, 0x2B, 0x04, 0x2A, 0x77, false, 3, 3, 2, 0x04},
      {"$2C: no credit", 3, 0x04, 0x2C, 0x04, 0x2B, 0x77, false, 3, 3, -1, 0},
  };
  // The credit goes through $BB27, which adds the delta into the digit row
  // its cartridge byte $BAFB names (while $0770 is set) and clears it.
  const uint8_t row = rom(0x0DBAFB);
  auto counter = [&] {
    int v = 0;
    for (int k = 5; k >= 0; k--) v = v * 10 + ram(0x07C8 + row - k);
    return v;
  };
  for (const Case& c : cases) {
    reset();
    slot(c.x, c.code, c.count, 0x40, 0x0020);
    ram(0x0284) = 0x77;
    ram(0x075A) = c.lives;
    ram(0x0770) = 1;
    // The credit's digit row from zero and no change pending.
    for (int k = 5; k >= 0; k--) ram(0x07C8 + row - k) = 0;
    for (int n = 0; n < 6; n++) ram(0x0145 + n) = 0;
    scratch();
    Ram want = ram_now();
    want[0x0110 + c.x] = c.code_after;
    want[0x0138 + c.x] = c.count_after;
    want[0x0284] = c.flag0284;
    want[0x075A] = c.lives_after;
    if (c.life) want[0x1603] = 5;
    drawn(want, c.x, 0x08);
    if (c.delta_cell >= 0) {
      // The credit byte's low nibble into the delta cell its high nibble
      // names, then $0D:BB27 (X that nibble) as its own model has it: the
      // digit row, the deltas cleared, the display records.
      const uint8_t credit = rom(0x0D88C9 + c.code_after);
      EXPECT_EQ(credit >> 4, c.delta_cell) << c.what;
      EXPECT_EQ(credit & 0x0F, c.delta) << c.what;
      want[0x0145 + (credit >> 4)] = credit & 0x0F;
      logged(want, {{kTagBB27, (uint8_t)(credit >> 4)}});
      prog4_model::tally(want, image_);
    }
    returned(call(fn_0D_88D5_M1X1), c.what);
    ram_is(want, c.what);
    int credit = 0;
    if (c.delta_cell >= 0) {
      credit = c.delta;
      for (int k = c.delta_cell; k < 5; k++) credit *= 10;
    }
    EXPECT_EQ(counter(), credit) << c.what;
    for (int n = 0; n < 6; n++) EXPECT_EQ(ram(0x0145 + n), 0) << c.what << " delta " << n;
    EXPECT_EQ(g_cpu.X, c.x) << c.what;
  }
}

TEST_F(Prog4Display, PairDrawn) {
  struct Case {
    const char* what;
    uint8_t code, line;
    uint16_t pos;
    uint8_t free_at;  // the first $F0 from $08 on, 0 for none
    uint8_t y, line_after, extra0, extra1, low0, low1;
  } cases[] = {
      {"line $18", 4, 0x18, 0x0020, 0x08, 0x08, 0x17, 0, 0, 0x20, 0x28},
      {"line $17 stays", 4, 0x17, 0x0020, 0x08, 0x08, 0x17, 0, 0, 0x20, 0x28},
      {"position $00F8", 4, 0x40, 0x00F8, 0x08, 0x08, 0x3F, 0, 1, 0xF8, 0x00},
      {"position $0100", 2, 0x40, 0x0100, 0x08, 0x08, 0x3F, 1, 1, 0x00, 0x08},
      {"code 6: second's bit 1", 6, 0x40, 0x0020, 0x08, 0x08, 0x3F, 0, 2, 0x20, 0x28},
      {"code $0B: no bit 1", 0x0B, 0x40, 0x0020, 0x08, 0x08, 0x3F, 0, 0, 0x20, 0x28},
      {"third pair free", 4, 0x40, 0x0020, 0x18, 0x18, 0x3F, 0, 0, 0x20, 0x28},
      {"none free: $0B58's", 4, 0x40, 0x0020, 0, 0x08, 0x3F, 0, 0, 0x20, 0x28},
  };
  for (const Case& c : cases) {
    reset();
    slot(3, c.code, 5, c.line, c.pos);
    ram(0x0809) = 0;
    if (c.free_at) ram(0x0801 + c.free_at) = 0xF0;
    ram(0x0C00 + c.y) = 0xEE;
    ram(0x0C04 + c.y) = 0xEE;
    scratch();
    Ram want = ram_now();
    want[0x0138 + 3] = 4;
    if (c.code >= 0x0B) want[0x0284] = 0x0B;
    drawn(want, 3, c.y);
    // The table's own figures for the pair.
    EXPECT_EQ(want[0x0124 + 3], c.line_after) << c.what;
    EXPECT_EQ(want[0x0800 + c.y], c.low0) << c.what;
    EXPECT_EQ(want[0x0804 + c.y], c.low1) << c.what;
    EXPECT_EQ(want[0x0C00 + c.y], c.extra0) << c.what;
    EXPECT_EQ(want[0x0C04 + c.y], c.extra1) << c.what;
    returned(call(fn_0D_88D5_M1X1), c.what);
    EXPECT_EQ(g_cpu.Y, c.y) << c.what;
    ram_is(want, c.what);
  }
  // Code 5's second tile is $0E: attributes $33.
  reset();
  slot(3, 5, 5, 0x40, 0x0020);
  ASSERT_EQ(rom(0x0D88B2 + 10), 0x0E);
  Ram want = ram_now();
  want[0x0138 + 3] = 4;
  drawn(want, 3, 0x08);
  EXPECT_EQ(want[0x0807 + 8], 0x33);
  returned(call(fn_0D_88D5_M1X1), "tile $0E");
  ram_is(want, "tile $0E");
}

}  // namespace
