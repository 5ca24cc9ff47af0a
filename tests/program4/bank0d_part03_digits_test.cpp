// Program 4's digit counters, digit upload records and blinking cursor
// ($0D:983D-$0D:99F7) on the machine. The tables hold the listing's
// stand-in bytes: selector d's record at $981F + 4 d is (address low $41 + d,
// bits $00, n = 6, 2, 3, 4, 5, 6), its row ends before $9837 + d (6, $0C,
// $11, $16, $1B, $24); the cursor sprite is $30, $00, $2E, $20 and its
// heights $90 + $10 k.
#include "callee_models.h"

uint32_t fn_0D_983D_M1X1(CpuState* cpu);
uint32_t fn_0D_9848_M1X1(CpuState* cpu);
uint32_t fn_0D_98AA_M1X1(CpuState* cpu);
uint32_t fn_0D_98F2_M1X1(CpuState* cpu);
uint32_t fn_0D_99CA_M1X1(CpuState* cpu);
uint32_t bank_0D_99D2_M1X1(CpuState* cpu);

namespace {

class Prog4Digits : public Bank0d {
 protected:
  static void row(uint16_t at, std::initializer_list<uint8_t> digits) {
    for (uint8_t d : digits) ram(at++) = d;
  }
  static std::vector<uint8_t> bytes(uint16_t at, int n) {
    std::vector<uint8_t> out;
    for (int k = 0; k < n; k++) out.push_back(ram((uint16_t)(at + k)));
    return out;
  }
  static void scratch() {
    for (uint8_t a : {0x00, 0x02, 0x03, 0xF9}) dp(a) = 0x5C;
  }
};

TEST_F(Prog4Digits, DigitRowAdder) {
  struct Case {
    const char* name;
    uint8_t y, enable;
    std::vector<uint8_t> deltas;  // $0145-$014A
    uint16_t at;
    std::vector<uint8_t> before, after;  // the six digits ending at $07C8 + y
  } cases[] = {
      {"timer 1, 0, 0 minus 1", 0x23, 1, {0, 0, 0, 0, 0, 0xFF}, 0x07E6, {5, 5, 5, 1, 0, 0}, {5, 5, 5, 0, 9, 9}},
      {"timer 0, 0, 0 minus 1: the borrow runs on", 0x23, 1, {0, 0, 0, 0, 0, 0xFF}, 0x07E6, {5, 5, 3, 0, 0, 0},
       {5, 5, 2, 9, 9, 9}},
      {"disabled", 0x23, 0, {0, 0, 0, 0, 0, 0xFF}, 0x07E6, {5, 5, 5, 1, 0, 0}, {5, 5, 5, 1, 0, 0}},
      {"999999 plus 1 stays 999999", 0x0B, 1, {0, 0, 0, 0, 0, 1}, 0x07CE, {9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}},
      {"digit carries", 0x0B, 1, {0, 0, 1, 0, 5, 7}, 0x07CE, {0, 1, 2, 3, 4, 5}, {0, 1, 3, 4, 0, 2}},
  };
  // The sums follow the decimal flag as the caller left it: in binary the
  // cases' own digits, in decimal the steps with the decimal ADC and SBC.
  for (const bool decimal : {false, true})
    for (const Case& c : cases) {
      const std::string what = std::string(c.name) + (decimal ? ", decimal" : "");
      reset();
      g_cpu.flag_d = decimal;
      ram(0x0770) = c.enable;
      for (int k = 0; k < 6; k++) ram(0x0145 + k) = c.deltas[k];
      ram(0x0144) = 0x77;
      for (int k = 0; k < 6; k++) ram(c.at + k) = c.before[k];
      g_cpu.Y = c.y;
      Ram want = ram_now();
      prog4_model::digit_row_adder(want, c.y);
      if (!decimal) {
        for (int k = 0; k < 6; k++) EXPECT_EQ(want[c.at + k], c.after[k]) << what << ": the steps, digit " << k;
      }
      returned(call(fn_0D_98AA_M1X1), what);
      ram_is(want, what);
      EXPECT_EQ((uint8_t)g_cpu.A, 0) << what;
      EXPECT_EQ(g_cpu.X, 0xFF) << what;
      EXPECT_EQ(g_cpu.Y, c.enable ? (uint8_t)(c.y - 6) : c.y) << what;
      EXPECT_EQ(g_cpu.flag_d, decimal) << what;
    }
}

TEST_F(Prog4Digits, UploadRecords) {
  // Selector 4 (d = 5): six digits from $07C8 + $24 - 6 = $07E6.
  reset();
  row(0x07E6, {1, 2, 3, 4, 5, 6});
  ram(0x1700) = 0x10;
  g_cpu.A = 0xA4;
  scratch();
  Ram want = ram_now();
  prog4_model::digit_records(want, 0xA4, image_);
  returned(call(fn_0D_983D_M1X1), "$A4");
  ram_is(want, "$A4");
  EXPECT_EQ(bytes(0x1712, 17), (std::vector<uint8_t>{0x58, 0x46, 0x00, 0x0B, 1, 0x20, 2, 0x20, 3, 0x20, 4, 0x20, 5,
                                                      0x20, 6, 0x20, 0xFF}));
  EXPECT_EQ(ram(0x1700), 0x10 + 4 + 12);
  // $FF: two records of d = 0 (six digits from $07C8), high byte $02,
  // attribute $08.
  reset();
  row(0x07C8, {9, 8, 7, 6, 5, 4});
  ram(0x1700) = 0x00;
  g_cpu.A = 0xFF;
  scratch();
  want = ram_now();
  prog4_model::digit_records(want, 0xFF, image_);
  returned(call(fn_0D_983D_M1X1), "$FF");
  ram_is(want, "$FF");
  const std::vector<uint8_t> rec = {0x02, 0x41, 0x00, 0x0B, 9, 8, 8, 8, 7, 8, 6, 8, 5, 8, 4, 8};
  std::vector<uint8_t> two = rec;
  two.insert(two.end(), rec.begin(), rec.end());
  two.push_back(0xFF);
  EXPECT_EQ(bytes(0x1702, 33), two);
  EXPECT_EQ(ram(0x1700), 32);
  // One selector with $1700 = $10 and n = 3 (d = 2): $1712-$171B, the end
  // mark at $171C, $1700 = $1A.
  reset();
  row(0x07C8 + 0x11 - 3, {3, 1, 4});
  ram(0x1700) = 0x10;
  g_cpu.A = 0x01;
  g_cpu.X = 0x55;
  scratch();
  want = ram_now();
  prog4_model::digit_record(want, 0x01, image_);
  returned(call(fn_0D_9848_M1X1), "d = 2");
  ram_is(want, "d = 2");
  EXPECT_EQ(bytes(0x1712, 11), (std::vector<uint8_t>{0x58, 0x43, 0x00, 0x05, 3, 0x20, 1, 0x20, 4, 0x20, 0xFF}));
  EXPECT_EQ(ram(0x1700), 0x1A);
  EXPECT_EQ((uint8_t)g_cpu.A, 0xFF);
  EXPECT_EQ(g_cpu.X, 0x1A) << "the new length";
  EXPECT_EQ(g_cpu.Y, 0x11) << "past the row's last digit";
  // Selectors 5-$E name no row: nothing appended, the carry set.
  for (uint8_t v : {0x05, 0x0E, 0x25}) {
    reset();
    ram(0x1700) = 0x10;
    g_cpu.A = v;
    g_cpu.X = 0x55;
    scratch();
    const Ram same = ram_now();
    returned(call(fn_0D_9848_M1X1), "no row");
    ram_is(same, "no row " + std::to_string(v));
    EXPECT_EQ(g_cpu.flag_c, 1) << (int)v;
    EXPECT_EQ(g_cpu.X, 0x55) << (int)v;
  }
}

TEST_F(Prog4Digits, ResumingAtTheSecondSelectorEndsAsTheWholeCall) {
  row(0x07C8, {9, 8, 7, 6, 5, 4});
  g_cpu.A = 0x0F;
  resumes_as_whole(fn_0D_983D_M1X1, 0x0D9848, fn_0D_9848_M1X1, "$0F");
}

TEST_F(Prog4Digits, KeptMaximum) {
  struct Case {
    std::vector<uint8_t> score, best;
    bool copies;
  } cases[] = {
      {{0, 0, 1, 0, 0, 0}, {0, 0, 0, 9, 9, 9}, true},
      {{0, 0, 0, 9, 9, 9}, {0, 0, 1, 0, 0, 0}, false},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, true},
      {{1, 2, 3, 4, 5, 5}, {1, 2, 3, 4, 5, 6}, false},
  };
  for (const Case& c : cases) {
    reset();
    g_cpu.D = 0x0300;
    for (int k = 0; k < 6; k++) {
      ram(0x07CE + k) = c.score[k];
      ram(0x07C8 + k) = c.best[k];
    }
    Ram want = ram_now();
    if (c.copies)
      for (int k = 0; k < 6; k++) want[0x07C8 + k] = c.score[k];
    returned(call(fn_0D_98F2_M1X1), "$98F2");
    ram_is(want, "$98F2");
    EXPECT_EQ(g_cpu.D, 0x0300);
  }
}

TEST_F(Prog4Digits, BlinkingCursor) {
  struct Case {
    TrovikEntryFn fn;
    uint8_t request, count, cursor;
    uint8_t count_after, state;
  } cases[] = {
      {bank_0D_99D2_M1X1, 0, 0x0F, 2, 0x10, 3},
      {bank_0D_99D2_M1X1, 1, 0x1F, 0, 0x20, 2},
      {fn_0D_99CA_M1X1, 0, 0x0F, 4, 0x10, 3},
      {fn_0D_99CA_M1X1, 1, 0x0F, 1, 0x01, 2},
      // Bit 4 alone blinks: counts reaching bit 6 or 7 with it clear.
      {bank_0D_99D2_M1X1, 0, 0x3F, 2, 0x40, 2},
      {bank_0D_99D2_M1X1, 0, 0x7F, 2, 0x80, 2},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x1603) = c.request;
    ram(0x0B78) = c.count;
    ram(0x0F06) = c.cursor;
    for (uint16_t a = 0x0800; a < 0x0808; a++) ram(a) = 0x5C;
    Ram want = ram_now();
    want[0x0B78] = c.count_after;
    want[0x0C00] = c.state;
    const uint8_t sprite[] = {0x30, (uint8_t)(0x90 + 0x10 * c.cursor), 0x2E, 0x20};
    for (int k = 0; k < 4; k++) want[0x0800 + k] = sprite[k];
    returned(call(c.fn), "cursor");
    ram_is(want, "cursor");
    EXPECT_EQ(g_cpu.Y, c.cursor);
    EXPECT_EQ((uint8_t)g_cpu.A, 0x90 + 0x10 * c.cursor);
  }
}

}  // namespace
