// Program 4's record builder for the list at $1A00, $0D:8EF0 with its inner
// entries $0D:8F34 and $0D:8FA9, on the machine (over the listing's
// stand-in entry tables: table k of the cell's top bits starts 8 bytes
// after table k - 1, so cell $41 reads entry 2 of table 0).
#include "bank0d_long_resume.h"
#include "callee_models.h"
#include "prog4_states_fixture.h"

uint32_t fn_0D_8EF0_M1X1(CpuState* cpu);
uint32_t fn_0D_8F34_M1X1(CpuState* cpu);
uint32_t fn_0D_8FA9_M0X0(CpuState* cpu);

namespace {

class Prog4Records : public Prog4 {
 protected:
  // The words of table 0's entry n (pair 0 at offsets 0/2, pair 1 at 4/6).
  uint16_t entry_word(int n, int k) const {
    return (uint16_t)(rom(0x0D9113 + 8 * n + 2 * k) | rom(0x0D9114 + 8 * n + 2 * k) << 8);
  }
  // A pass from $8EF0: cells 0-12 from cells, $071F's bit 0, the record at
  // start.
  void pass(const std::vector<uint8_t>& cells, uint8_t pair, uint16_t start) {
    ram(0x0EC9) = 0;  // not held
    ram(0x0743) = 0;  // $0E:87FF as dp $5C says
    for (int i = 0; i < 13; i++) ram(0x06A1 + i) = cells[i];
    ram(0x071F) = pair;
    set16(0x1A00, start);
    ram(0x0720) = 0x12;
    ram(0x0721) = 0x05;
    std::memset(g_ram + 0x1A02 + start, 0xEE, 0x50);
    for (uint8_t a : {0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07}) dp(a) = 0x5C;
  }
  uint16_t rom16(uint32_t a24) const { return (uint16_t)(rom(a24) | rom(a24 + 1) << 8); }
  static uint16_t dp16(const Ram& m, uint32_t off) {
    return (uint16_t)(m[(g_cpu.D + off) & 0xFFFF] | m[(g_cpu.D + off + 1) & 0xFFFF] << 8);
  }
  static void set_dp16(Ram& m, uint32_t off, uint16_t v) {
    dpm(m, off) = (uint8_t)v;
    dpm(m, off + 1) = (uint8_t)(v >> 8);
  }
  // The path in m from $0D:8EF0 (from 0), from $0D:8F34 with the first
  // cell x (1) or from $0D:8FA9 (2), step by step with the d flag clear.
  // What $0E:87FF does is left out; the result says whether step 15 calls
  // it.
  bool record(Ram& m, int from, uint8_t x = 0) const {
    if (from == 0) {
      if (m[0x0EC9]) return false;
      const uint16_t y = w16(m, 0x1A00);
      set_dp16(m, 0x00, y);
      m[0x1A02 + y] = m[0x0720];
      m[0x1A03 + y] = m[0x0721];
      m[0x0ECC] = m[0x0721];
      m[0x0ECD] = m[0x0720];
      put16(m, 0x1A04 + y, 0x3D80);
      for (int k = 0; k < 4; k++) put16(m, 0x1A06 + y + 2 * k, 0x0024);
      if (m[0x0EE7]) {
        m[0x0EE6] = m[0x0EE7];
        m[0x0EF5] = m[0x0720];
        m[0x0EF4] = (uint8_t)(m[0x0721] + 1);
      }
    }
    if (from <= 1) {
      do {
        dpm(m, 0x02) = x;
        const uint8_t cell = m[0x06A1 + x];
        dpm(m, 0x06) = rom(0x0D910B + (cell >> 6));
        dpm(m, 0x07) = rom(0x0D910F + (cell >> 6));
        const uint16_t t = dp16(m, 0x06);
        set_dp16(m, 0x03, (uint16_t)((cell & 0x3F) * 8));
        const uint16_t y = (uint16_t)((m[0x071F] & 1 ? 0 : 4) + (cell & 0x3F) * 8);
        const uint16_t off = dp16(m, 0x00);
        put16(m, 0x1A0E + off, rom16(0x0D0000 | (uint16_t)(t + y)));
        put16(m, 0x1A10 + off, rom16(0x0D0000 | (uint16_t)(t + y + 2)));
        set_dp16(m, 0x00, (uint16_t)(off + 4));
      } while (++x < 13);
      const uint16_t y = w16(m, 0x1A00), first = w16(m, 0x1A0E + y);
      if (first == 0x18A2 || first == 0x18A3)
        for (int k = 0; k < 4; k++) put16(m, 0x1A06 + y + 2 * k, first);
    }
    const uint16_t y = (uint16_t)(dp16(m, 0x00) + 14);
    put16(m, 0x1A02 + y, 0xFFFF);
    put16(m, 0x1A00, y);
    const bool calls87ff = !m[0x0743] && dpm(m, 0x5C) != 0 && dpm(m, 0x5C) != 3;
    if (calls87ff) {
      const uint16_t w = w16(m, 0x19F8 + y);
      if (w == 0x086A || w == 0x0863) put16(m, 0x0ECE, (uint16_t)(w16(m, 0x0ECE) + 1));
      if (w == 0x0024 || w == 0x10A4) {
        m[0x0ECF] |= 0x01;
      } else if (w == 0x0A08) {
        m[0x0ECE] = 0;
      }
    }
    if (!(++m[0x0721] & 0x1F)) {
      m[0x0721] = 0;
      m[0x0720] ^= 0x04;
    }
    m[0x0773] = 6;
    return calls87ff;
  }
};

TEST_F(Prog4Records, NothingWhileHeld) {
  ram(0x0EC9) = 1;
  set16(0x1A00, 0x0010);
  const Ram want = ram_now();
  returned(call(fn_0D_8EF0_M1X1), "$0EC9 set");
  ram_is(want, "$0EC9 set");
}

TEST_F(Prog4Records, FullRecord) {
  // The second set: each of bits 3-5 and 7 of a cell alone and beside the
  // others, and bits 3-4 in the cell after one (the high byte of its word).
  for (const std::vector<uint8_t>& cells :
       {std::vector<uint8_t>{0x00, 0x41, 0x02, 0x03, 0x04, 0x05, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00},
        std::vector<uint8_t>{0x00, 0x08, 0x10, 0x20, 0x80, 0x18, 0xBF, 0x7F, 0xC8, 0x30, 0x88, 0x1F, 0xF8}})
  for (uint8_t pair : {0, 1}) {
    reset();
    pass(cells, pair, 0x0010);
    dp(0x5C) = 0;  // no $0ECE step
    ram(0x0EE7) = 0;
    ram(0x0EE6) = 0x99;
    Ram want = ram_now();
    EXPECT_FALSE(record(want, 0));
    returned(call(fn_0D_8EF0_M1X1), "full");
    ram_is(want, "full, pair " + std::to_string(pair));
    const uint32_t r = 0x1A02 + 0x10;
    EXPECT_EQ(ram(r + 0), 0x12);
    EXPECT_EQ(ram(r + 1), 0x05);
    EXPECT_EQ(ram(r + 2), 0x80);
    EXPECT_EQ(ram(r + 3), 0x3D);
    EXPECT_EQ(ram(0x0ECC), 0x05);
    EXPECT_EQ(ram(0x0ECD), 0x12);
    // Cell 0's first word is $18A2 when pair 0 is read: it replaces the
    // four $0024 header words.
    const uint16_t head = pair ? 0x18A2 : 0x0024;
    for (int k = 0; k < 4; k++) EXPECT_EQ(ram16(r + 4 + 2 * k), head) << (int)pair << " header " << k;
    for (int i = 0; i < 13; i++) {
      const int n = (cells[i] & 0x3F) + (cells[i] >> 6);
      const int k0 = pair ? 0 : 2;
      EXPECT_EQ(ram16(r + 12 + 4 * i), entry_word(n, k0)) << (int)pair << " cell " << i;
      EXPECT_EQ(ram16(r + 14 + 4 * i), entry_word(n, k0 + 1)) << (int)pair << " cell " << i;
    }
    EXPECT_EQ(ram(r + 64), 0xEE) << "the last data word is not written";
    EXPECT_EQ(ram16(r + 66), 0xFFFF);
    EXPECT_EQ(ram16(0x1A00), 0x0010 + 66);
    EXPECT_EQ(dp(0x00) | dp(0x01) << 8, 0x0010 + 52);
    EXPECT_EQ(ram(0x0EE6), 0x99) << "$0EE7 = 0";
    EXPECT_EQ(ram(0x0721), 0x06);
    EXPECT_EQ(ram(0x0720), 0x12);
    EXPECT_EQ(ram(0x0773), 6);
    EXPECT_FALSE(called(kTag87FF));
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
}

TEST_F(Prog4Records, CopiesForTheSecondList) {
  std::vector<uint8_t> cells(13, 0x05);
  pass(cells, 1, 0);
  dp(0x5C) = 0;
  ram(0x0EE7) = 0x05;
  ram(0x0721) = 0xFF;
  Ram want = ram_now();
  record(want, 0);
  returned(call(fn_0D_8EF0_M1X1), "$0EE7 set");
  ram_is(want, "$0EE7 set");
  EXPECT_EQ(ram(0x0EE6), 0x05);
  EXPECT_EQ(ram(0x0EF5), 0x12);
  EXPECT_EQ(ram(0x0EF4), 0x00);
  EXPECT_EQ(ram(0x0721), 0x00) << "$FF wraps";
  EXPECT_EQ(ram(0x0720), 0x16) << "bit 2 flipped";
}

TEST_F(Prog4Records, CountOfTheTestedWord) {
  struct Case {
    const char* what;
    uint8_t cell11, pair, guard, dp5c;
    uint16_t after;
    bool call;
    uint16_t ece = 0x1205;
    int v744 = -1, d5d = -1;  // the words' high bytes, as the reset left them
    bool companion = false;   // $0E:87FF's companion record: one more in the list at $1700
  } cases[] = {
      {"$086A counts", 0x00, 0, 0, 1, 0x1206, true},
      {"$0863 counts", 0x02, 0, 0, 1, 0x1206, true},
      {"$0024 sets bit 8", 0x01, 1, 0, 1, 0x1305, true},
      {"$10A4 sets bit 8", 0x01, 0, 0, 2, 0x1305, true},
      // $1200 from the path, then $0E:87FF clears both guards for $0A08
      // with $0ECF set.
      {"$0A08 clears the low byte", 0x02, 1, 0, 1, 0x0000, true},
      {"another word", 0x03, 1, 0, 1, 0x1205, true},
      {"$0743 set", 0x00, 0, 1, 1, 0x1205, false},
      {"dp $5C = 0", 0x00, 0, 0, 0, 0x1205, false},
      {"dp $5C = 3", 0x00, 0, 0, 3, 0x1205, false},
      // Any one bit of $0743 holds it back, none of $0744; any one bit of
      // dp $5C calls it, none of dp $5D; the guard words' other bits.
      {"$0743 bit 1", 0x00, 0, 0x02, 1, 0x1205, false}, {"$0743 bit 2", 0x00, 0, 0x04, 1, 0x1205, false},
      {"$0743 bit 3", 0x00, 0, 0x08, 1, 0x1205, false}, {"$0743 bit 4", 0x00, 0, 0x10, 1, 0x1205, false},
      {"$0743 bit 5", 0x00, 0, 0x20, 1, 0x1205, false}, {"$0743 bit 6", 0x00, 0, 0x40, 1, 0x1205, false},
      {"$0743 bit 7", 0x00, 0, 0x80, 1, 0x1205, false},
      {"$0744 $FF", 0x00, 0, 0, 1, 0x1206, true, 0x1205, 0xFF},
      {"dp $5C bit 2", 0x00, 0, 0, 0x04, 0x1206, true}, {"dp $5C bit 3", 0x00, 0, 0, 0x08, 0x1206, true},
      {"dp $5C bit 4", 0x00, 0, 0, 0x10, 0x1206, true}, {"dp $5C bit 5", 0x00, 0, 0, 0x20, 0x1206, true},
      {"dp $5C bit 6", 0x00, 0, 0, 0x40, 0x1206, true}, {"dp $5C bit 7", 0x00, 0, 0, 0x80, 0x1206, true},
      {"dp $5C 0, dp $5D $FF", 0x00, 0, 0, 0, 0x1205, false, 0x1205, -1, 0xFF},
      {"dp $5C 3, dp $5D $FF", 0x00, 0, 0, 3, 0x1205, false, 0x1205, -1, 0xFF},
      {"$0024 over $EDFA", 0x01, 1, 0, 1, 0xEDFA, true, 0xEDFA},
      {"$0A08 over $00FF", 0x02, 1, 0, 1, 0x0000, true, 0x00FF},
      // One bit of the second guard kept: $0E:87FF clears both and adds
      // its companion record.
      {"$0A08 over $0100", 0x02, 1, 0, 1, 0x0000, true, 0x0100, -1, -1, true},
      {"$0A08 over $0200", 0x02, 1, 0, 1, 0x0000, true, 0x0200, -1, -1, true},
      {"$0A08 over $0400", 0x02, 1, 0, 1, 0x0000, true, 0x0400, -1, -1, true},
      {"$0A08 over $0800", 0x02, 1, 0, 1, 0x0000, true, 0x0800, -1, -1, true},
      {"$0A08 over $1000", 0x02, 1, 0, 1, 0x0000, true, 0x1000, -1, -1, true},
      {"$0A08 over $2000", 0x02, 1, 0, 1, 0x0000, true, 0x2000, -1, -1, true},
      {"$0A08 over $4000", 0x02, 1, 0, 1, 0x0000, true, 0x4000, -1, -1, true},
      {"$0A08 over $8000", 0x02, 1, 0, 1, 0x0000, true, 0x8000, -1, -1, true},
  };
  for (const Case& c : cases) {
    reset();
    std::vector<uint8_t> cells(13, 0x05);
    cells[11] = c.cell11;
    pass(cells, c.pair, 0x0020);
    ram(0x0743) = c.guard;
    dp(0x5C) = c.dp5c;
    if (c.v744 >= 0) ram(0x0744) = (uint8_t)c.v744;
    if (c.d5d >= 0) dp(0x5D) = (uint8_t)c.d5d;
    set16(0x0ECE, c.ece);
    set16(0x1700, 0x0030);  // the list at $1700, where $0E:87FF appends
    Ram want = ram_now();
    EXPECT_EQ(record(want, 0), c.call) << c.what;
    // $0E:87FF as its own model has it: with $0A08 and $0ECF set it clears
    // $0ECE and appends a record to the list at $1700.
    if (c.call) {
      logged(want, {{kTag87FF, 13}});
      prog4_model::guarded_record(want);
    }
    EXPECT_EQ(w16(want, 0x0ECE), c.after) << c.what;
    returned(call(fn_0D_8EF0_M1X1), c.what);
    if (c.companion) {
      EXPECT_EQ(ram16(0x1700), 0x0030 + 12) << c.what;
    }
    ram_is(want, c.what);
  }
}

TEST_F(Prog4Records, AddressStep) {
  for (auto [low, low_after, high_after] : {std::tuple{0x1F, 0x00, 0x16}, {0x05, 0x06, 0x12}, {0x3F, 0x00, 0x16},
                                                     // each of bits 0-4 alone, and bit 7 alone
                                                     {0x00, 0x01, 0x12}, {0x01, 0x02, 0x12}, {0x03, 0x04, 0x12},
                                                     {0x07, 0x08, 0x12}, {0x0F, 0x10, 0x12}, {0x7F, 0x00, 0x16}}) {
    reset();
    pass(std::vector<uint8_t>(13, 0x05), 1, 0);
    dp(0x5C) = 0;
    ram(0x0721) = (uint8_t)low;
    Ram want = ram_now();
    record(want, 0);
    returned(call(fn_0D_8EF0_M1X1), "step");
    ram_is(want, "step of " + std::to_string(low));
    EXPECT_EQ(ram(0x0721), low_after) << low;
    EXPECT_EQ(ram(0x0720), high_after) << low;
  }
}

TEST_F(Prog4Records, InnerEntries) {
  // One cell from $8F34 with X = 12.
  ram(0x06A1 + 12) = 0x04;
  ram(0x071F) = 1;
  set16(0x1A00, 0x0000);
  dp(0x00) = 0x20;
  dp(0x01) = 0x00;
  g_cpu.X = 12;
  Ram want = ram_now();
  record(want, 1, 12);
  returned(call(fn_0D_8F34_M1X1), "$8F34");
  ram_is(want, "$8F34");
  EXPECT_EQ(ram16(0x1A0E + 0x20), entry_word(4, 0));
  EXPECT_EQ(ram16(0x1A10 + 0x20), entry_word(4, 1));
  EXPECT_EQ(dp(0x00), 0x24);
  EXPECT_EQ(ram16(0x1A02 + 0x24 + 14), 0xFFFF);
  EXPECT_EQ(ram16(0x1A00), 0x24 + 14);
  // $8FA9 with 16-bit registers closes at dp $00.
  reset();
  g_cpu.flag_m = g_cpu.flag_x = 0;
  dp(0x00) = 0x40;
  dp(0x01) = 0x00;
  dp(0x5C) = 0;
  want = ram_now();
  record(want, 2);
  returned(call(fn_0D_8FA9_M0X0), "$8FA9");
  ram_is(want, "$8FA9");
  EXPECT_EQ(ram16(0x1A02 + 0x4E), 0xFFFF);
  EXPECT_EQ(ram16(0x1A00), 0x4E);
  EXPECT_EQ(ram(0x0773), 6);
  EXPECT_EQ(g_cpu.flag_m, 1);
}

TEST_F(Prog4Records, ResumingAtTheInnerEntries) {
  pass(std::vector<uint8_t>(13, 0x03), 1, 0x0008);
  dp(0x5C) = 1;
  resumes_as_whole(fn_0D_8EF0_M1X1, 0x0D8F34, fn_0D_8F34_M1X1, "at $8F34");
  long_run_resumes_as_whole(fn_0D_8EF0_M1X1, 0x0D8FA9, fn_0D_8FA9_M0X0, 2, "at $8FA9");
}

}  // namespace
