// Program 2 on the machine: the slot offset records $03:FD13-$FDC4, the
// slot zone codes $FD9C-$FE97 and the column offset flags $FEAC-$FF3B:
// reference models written from the routines' formulas over seeded random
// slot states, and tables of the edge cases.
#include <random>

#include "callee_models_16_19.h"
#include "part0f_fixture.h"

namespace {

// The cartridge tables these routines read (in the data bank $03).
const uint8_t kOffsets[3] = {0x03, 0x05, 0x0B};  // $FDC1
const uint8_t kResults1[16] = {0x10, 0x20, 0x00, 0x40, 0x50, 0x60, 0x70, 0x00,
                               0x81, 0x00, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8};  // $FE0B
const uint8_t kOut1[3] = {0x07, 0x0F, 0x0B};  // $FE1B
const uint8_t kResults2[9] = {0x01, 0x00, 0x03, 0x04, 0x05, 0x06, 0x00, 0x08, 0x2C};  // $FE54
const uint8_t kOut2[3] = {0x08, 0x06, 0x01};  // $FE5D
const uint8_t kRef2[2] = {0x40, 0x90};        // $FE60

using callee_model::Mem;
using callee_model::model_differences;
using callee_model::model_record;
using callee_model::model_word;
using callee_model::put_word;
using callee_model::word_at;

// $03:FEAC: slot X + 1's value (X + 1 not wrapped) into the work word.
void model_fetch(Mem& w, uint8_t x) {
  w.abs(0x0E15) = w.dp(0x79 + x);
  w.abs(0x0E14) = w.abs(0x021A + x);
}
// $03:FEE5: the difference word and the three flags of column y.
void model_flags(Mem& w, uint8_t y, bool decimal = false) {
  bool c = true;
  const uint16_t d =
      callee_model::sbc(word_at(w, 0x0E14), (uint16_t)(w.dp(0x42) | w.dp(0x43) << 8), 4, decimal, &c);
  put_word(w, 0x0E12, d);
  for (uint32_t t : {0x0D10u, 0x0D08u, 0x0D00u}) w.abs(t + y) = (d >> 8) ? 1 : 0;
}
// $03:FF3B: the work word on by 8.
void model_step(Mem& w, bool decimal = false) {
  bool c = false;
  put_word(w, 0x0E14, callee_model::adc(word_at(w, 0x0E14), 8, 4, decimal, &c));
}

// One search: the reference points 1 then 0 against the slot's value, the
// first non-zero result byte (or 0).
struct SearchKind {
  uint16_t lo_ref, hi_ref;  // the reference's bytes: $071C/$071A (or $FE60 and $01)
  bool hi_fixed;            // the reference's high byte is $01
  uint16_t lo_val, hi_val;  // the value's: $0219/dp $78 (or $0237/dp $BB)
  const uint8_t *results, *out;
  uint8_t width, base;
};
const SearchKind kFirst = {0x071C, 0x071A, false, 0x0219, 0x78, kResults1, kOut1, 0x38, 8};
const SearchKind kSecond = {0, 0, true, 0x0237, 0xBB, kResults2, kOut2, 0x20, 4};

uint8_t model_search(Mem& w, const SearchKind& k, uint8_t s) {
  w.dp(0x04) = s;
  for (int y = 1; y >= 0; y--) {
    const uint8_t ref_lo = k.hi_fixed ? kRef2[y] : w.abs(k.lo_ref + y);
    const uint8_t ref_hi = k.hi_fixed ? 0x01 : w.abs(k.hi_ref + y);
    const int lo = ref_lo - w.abs(k.lo_val + s);
    const uint8_t hi = (uint8_t)(ref_hi - w.dp(k.hi_val + s) - (lo < 0 ? 1 : 0));
    w.dp(0x07) = (uint8_t)lo;
    uint8_t idx;
    if (hi & 0x80) {
      idx = k.out[y];  // the reference point lies below the value
    } else {
      idx = k.out[y + 1];
      if (hi == 0) {
        w.dp(0x06) = k.width;
        w.dp(0x05) = k.base;
        if ((uint8_t)lo < k.width) idx = (uint8_t)(((uint8_t)lo >> 3) + (y == 0 ? k.base : 0));
      }
    }
    if (k.results[idx]) return k.results[idx];
  }
  return 0;
}

void model_zone(Mem& w, uint8_t s, uint8_t y, const SearchKind& k1 = kFirst, const SearchKind& k2 = kSecond) {
  const uint8_t first = model_search(w, k1, s);
  w.dp(0x00) = first >> 4;
  const uint8_t second = model_search(w, k2, s);
  const uint8_t zone = (uint8_t)(second << 4 | first >> 4);
  w.dp(0x00) = zone;
  w.abs(0x03D0 + y) = zone;
  w.abs(0x0E08 + y) = (zone >> 2) & 1;
  w.abs(0x0E00 + y) = zone >> 3;
}

class SlotRecords : public Part0f {
 protected:
  void SetUp() override { boot_with(tables); }
  static void tables(Prog2Image& img) {
    img.put(0x03FDC1, std::vector<uint8_t>(kOffsets, kOffsets + 3));
    img.put(0x03FE0B, std::vector<uint8_t>(kResults1, kResults1 + 16));
    img.put(0x03FE1B, std::vector<uint8_t>(kOut1, kOut1 + 3));
    img.put(0x03FE54, std::vector<uint8_t>(kResults2, kResults2 + 9));
    img.put(0x03FE5D, std::vector<uint8_t>(kOut2, kOut2 + 3));
    img.put(0x03FE60, std::vector<uint8_t>(kRef2, kRef2 + 2));
  }
  // A random slot state with values near the reference points (so that
  // every window case comes up), the slot index in dp $9E and X.
  static void random_state(std::mt19937& rng, uint16_t D) {
    for (uint32_t a = 0; a < 0x1000; a++)
      if (a < 0x0100 || a >= 0x0200) g_ram[a] = (uint8_t)rng();
    g_cpu.D = D;
    auto dp = [&](uint32_t off) -> uint8_t& { return g_ram[(uint16_t)(D + off)]; };
    for (int i = 0; i < 0x100; i++) {
      if (rng() % 4) dp(0x78 + i) = (uint8_t)(rng() % 3);
      if (rng() % 4) dp(0xBB + i) = (uint8_t)(rng() % 3);
    }
    for (int y = 0; y < 2; y++) g_ram[0x071A + y] = (uint8_t)(rng() % 3);
    dp(0x0E) = (rng() & 1) ? 0 : (uint8_t)(1 + rng() % 255);
    if (rng() % 3 == 0) g_ram[0x0219] = 0;
    dp(0x9E) = (uint8_t)rng();
    g_cpu.X = dp(0x9E);
  }
  // The random state's bytes as two decimal digits each, for decimal mode.
  static void to_digits() {
    for (uint32_t a = 0; a < 0x1000; a++)
      if (a < 0x0100 || a >= 0x0200) g_ram[a] = (uint8_t)((g_ram[a] >> 4) % 10 << 4 | (g_ram[a] & 15) % 10);
    g_cpu.X = g_ram[(uint16_t)(g_cpu.D + 0x9E)];
  }
  // The model's memory as work RAM was at the call.
  Mem at_entry() const { return Mem{at_call(), g_cpu.D}; }
  // All of work RAM outside the stack against the model.
  static void expect_ram(const Mem& w, const std::string& what) {
    const std::string diff = work_ram_mismatch(w.m);
    if (!diff.empty()) ADD_FAILURE() << what << ":" << diff;
  }
};

struct EntryModel {
  const char* name;
  TrovikEntryFn fn;
  bool zone;
  std::vector<std::pair<int, uint8_t>> records;  // (slot offset from dp $9E, -1 for slot 0; record)
};

const std::vector<EntryModel>& entry_models() {
  static const std::vector<EntryModel> m = {
      {"$FD13", fn_03_FD13_M1X1, false, {{-1, 0}}},
      {"$FD1A", bank_03_FD1A_M1X1, false, {{kOffsets[1], 3}}},
      {"$FD23", bank_03_FD23_M1X1, false, {{kOffsets[0], 2}}},
      {"$FD30", fn_03_FD30_M1X1, false, {{kOffsets[2], 6}}},
      {"$FD39", fn_03_FD39_M1X1, false, {{1, 1}}},
      {"$FD40", fn_03_FD40_M1X1, false, {{0x0D, 4}, {0x0F, 5}}},
      {"$FD9C", fn_03_FD9C_M1X1, true, {{-1, 0}}},
      {"$FDA3", bank_03_FDA3_M1X1, true, {{kOffsets[0], 2}}},
      {"$FDAD", bank_03_FDAD_M1X1, true, {{kOffsets[1], 3}}},
      {"$FDB7", fn_03_FDB7_M1X1, true, {{kOffsets[2], 6}}},
      {"$FDCB", fn_03_FDCB_M1X1, true, {{1, 1}}},
      {"$FDD1", fn_03_FDD1_M1X1, true, {{0x0D, 4}}},
  };
  return m;
}

// Every entry against the model: the records, the scratch cells, X = dp
// $9E and Y the last record, over seeded random states and two pages.
TEST_F(SlotRecords, EntriesMatchTheModel) {
  std::mt19937 rng(0x5EED0F);
  for (const EntryModel& e : entry_models()) {
    for (int n = 0; n < 200; n++) {
      entry_state();
      const uint16_t D = (n & 1) ? 0x0400 : 0x0000;
      random_state(rng, D);
      // Every fourth state of the record entries in decimal mode (over
      // decimal digits): their slot sums and subtractions are decimal.
      const bool decimal = !e.zone && n % 4 == 3;
      if (decimal) to_digits();
      Mem w{work_ram_now(), D};
      const uint8_t base = w.dp(0x9E);
      auto add = [&](uint8_t a, uint8_t b) {
        bool c = false;
        return (uint8_t)callee_model::adc(a, b, 2, decimal, &c);
      };
      for (const auto& [off, y] : e.records) {
        // $FD40's second record: [$9E] + 2, then $FD4C's $0D.
        const uint8_t s = off < 0       ? 0
                          : off == 0x0F ? add((uint8_t)(base + 2), 0x0D)
                                        : add(base, (uint8_t)off);
        if (e.zone) {
          model_zone(w, s, y);
        } else {
          // $FD4C keeps the slot it adds to in dp $00.
          if (off == 1 || off == 0x0D) w.dp(0x00) = base;
          if (off == 0x0F) w.dp(0x00) = (uint8_t)(base + 2);
          model_record(w, s, y, decimal);
        }
      }
      const std::string what =
          std::string(e.name) + (decimal ? " decimal" : "") + " case " + std::to_string(n);
      g_cpu.flag_d = decimal;
      returned(call(e.fn), what.c_str());
      expect_ram(w, what);
      EXPECT_EQ(x8(), base) << what;
      EXPECT_EQ(y8(), e.records.back().second) << what;
      EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << what;
      if (HasFailure()) return;
    }
  }
}

// The workers entered on their own (the entries reach them by tail call):
// $FD6E computes the differences and the word whatever dp $0E and $0219
// hold, X and Y kept; $FDFF runs both searches, leaving the first's nibble
// in dp $00 and the second's result in A.
TEST_F(SlotRecords, WorkersMatchTheModel) {
  std::mt19937 rng(0xFD6E);
  for (int n = 0; n < 400; n++) {
    entry_state();
    enter_with_carry(n >> 1 & 1);
    random_state(rng, (n & 1) ? 0x0400 : 0x0000);
    Mem w{work_ram_now(), g_cpu.D};
    const uint8_t s = (uint8_t)rng(), y = (uint8_t)(rng() % 8);
    g_cpu.X = s;
    g_cpu.Y = y;
    const std::string what = "case " + std::to_string(n);
    if (n % 2 == 0) {
      model_differences(w, s, y);
      model_word(w, s, y);
      returned(call(fn_03_FD6E_M1X1), what.c_str());
      EXPECT_EQ(a8(), w.abs(0x0E87 + (uint8_t)(2 * y))) << what << ": A is the word's low byte";
      EXPECT_EQ(g_cpu.A >> 8, w.abs(0x0E88 + (uint8_t)(2 * y))) << what << ": B its high byte";
      EXPECT_EQ(y8(), y) << what;
    } else {
      const uint8_t first = model_search(w, kFirst, s);
      w.dp(0x00) = first >> 4;
      const uint8_t second = model_search(w, kSecond, s);
      returned(call(fn_03_FDFF_M1X1), what.c_str());
      EXPECT_EQ(a8(), second) << what;
    }
    EXPECT_EQ(x8(), s) << what;
    EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << what;
    expect_ram(w, "worker " + what);
    if (HasFailure()) return;
  }
}

// $FE97 entered on its own: the in-window index from dp $07 below the
// width dp $06, plus the base A only for reference point 0; outside the
// window X stays; dp $05 takes the base either way.
// The shared tail $FD2A entered by its own row, as the tail calls of
// $FD13, $FD1A and $FD30 enter it: the record of the slot in X into the
// index in Y (Y of $80 and more wrapping the word's offset), then X from
// dp $9E; and the lone return $FD12, which changes nothing.
TEST_F(SlotRecords, SharedTailMatchesTheModel) {
  std::mt19937 rng(0xFD2A);
  for (int n = 0; n < 200; n++) {
    entry_state();
    random_state(rng, (n & 1) ? 0x0400 : 0x0000);
    Mem w{work_ram_now(), g_cpu.D};
    const uint8_t s = (uint8_t)rng(), y = (uint8_t)(n % 5 == 0 ? 0x80 + rng() % 0x80 : rng() % 8);
    g_cpu.X = s;
    g_cpu.Y = y;
    model_record(w, s, y);
    const std::string what = "case " + std::to_string(n);
    returned(call(fn_03_FD2A_M1X1), what.c_str());
    expect_ram(w, "$FD2A " + what);
    EXPECT_EQ(x8(), w.dp(0x9E)) << what;
    EXPECT_EQ(y8(), y) << what;
    EXPECT_EQ(a8(), w.abs(0x0E87 + (uint8_t)(2 * y))) << what;
    EXPECT_TRUE(g_cpu.flag_m && g_cpu.flag_x) << what;
    if (HasFailure()) return;
  }
  entry_state();
  lone_return(fn_03_FD12_M1X1, "$FD12");
}

TEST_F(SlotRecords, InWindowIndex) {
  struct Case {
    const char* name;
    uint8_t base, y, width, diff, x;
    bool decimal;
    uint8_t x_after;
  } cases[] = {
      {"point 1: $10 >> 3", 8, 1, 0x38, 0x10, 0x77, false, 0x02},
      {"point 0: plus the base", 8, 0, 0x38, 0x10, 0x77, false, 0x0A},
      {"point 0, second search's base", 4, 0, 0x20, 0x1F, 0x77, false, 0x07},
      {"at the width: outside", 8, 1, 0x38, 0x38, 0x77, false, 0x77},
      {"above the width: outside", 4, 0, 0x20, 0xC0, 0x55, false, 0x55},
      {"$FF at the width $FF: outside", 8, 0, 0xFF, 0xFF, 0x33, false, 0x33},
      {"width $FF: $F8 >> 3 and 7 is 7", 8, 1, 0xFF, 0xF8, 0x33, false, 0x07},
      {"decimal: 5 + 8 is $13", 8, 0, 0x38, 0x28, 0x77, true, 0x13},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      set_dp(0x06, c.width);
      set_dp(0x07, c.diff);
      set_dp(0x05, 0xEE);
      g_cpu.A = c.base;
      g_cpu.X = c.x;
      g_cpu.Y = c.y;
      g_cpu.flag_d = c.decimal;
      const std::vector<uint8_t> before = ram_now();
      returned(call(fn_03_FE97_M1X1), c.name);
      EXPECT_EQ(x8(), c.x_after) << c.name;
      EXPECT_EQ(dp(0x05), c.base) << c.name;
      EXPECT_EQ(y8(), c.y) << c.name;
      EXPECT_TRUE(changed_outside(before, {{0x0005, 0x0005}}).empty()) << c.name;
    }
  });
}

// The two searches on their own, against the model: the result in A and the
// pass they stopped at in Y, X kept.
TEST_F(SlotRecords, SearchesMatchTheModel) {
  std::mt19937 rng(0xF1E1D);
  for (int second = 0; second < 2; second++) {
    for (int n = 0; n < 400; n++) {
      entry_state();
      enter_with_carry(n >> 1 & 1);
      random_state(rng, (n & 1) ? 0x0400 : 0x0000);
      Mem w{work_ram_now(), g_cpu.D};
      const uint8_t s = x8();
      const uint8_t want = model_search(w, second ? kSecond : kFirst, s);
      returned(call(second ? fn_03_FE62_M1X1 : fn_03_FE1E_M1X1));
      EXPECT_EQ(a8(), want) << n;
      EXPECT_EQ(x8(), s) << n;
      expect_ram(w, "search " + std::to_string(second) + " case " + std::to_string(n));
      if (HasFailure()) return;
    }
  }
}

TEST_F(SlotRecords, RecordEdges) {
  struct Case {
    const char* name;
    uint8_t mode, slot_lo, slot_hi, ref_lo, ref_hi, y;
    bool full;
    uint8_t lo_diff, hi_diff;
    uint16_t word;
  } cases[] = {
      {"dp $0E = 0: full, whatever $0219", 0, 0x00, 0x02, 0x01, 0x01, 0, true, 0xFF, 0x00, 0x0200 - 0x0010},
      {"dp $0E set, $0219 set: full", 1, 0x30, 0x02, 0x10, 0x01, 0, true, 0x20, 0x01, 0x0230 - 0x0010},
      {"dp $0E set, $0219 = 0: $28, no differences", 1, 0x00, 0x02, 0x10, 0x01, 0, false, 0xAA, 0xAA,
       0x0228 - 0x0010},
      {"Y = $80 lands on record 0's word", 0, 0x40, 0x01, 0x40, 0x01, 0x80, true, 0x00, 0x00, 0x0140 - 0x0010},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x000E) = c.mode;
      ram(0x0219) = c.slot_lo;  // slot 0's low byte is $0219 itself
      ram(0x0078) = c.slot_hi;
      ram(0x0237) = 0x5B;
      ram(0x071C) = c.ref_lo;
      ram(0x071A) = c.ref_hi;
      set16(0x0042, 0x0010);
      ram(0x03AD + c.y) = ram(0x03C1 + c.y) = 0xAA;
      g_cpu.X = 0;
      g_cpu.Y = c.y;
      returned(call(fn_03_FD58_M1X1), c.name);
      Mem w = at_entry();
      model_record(w, 0, c.y);
      expect_ram(w, c.name);
      EXPECT_EQ(ram(0x03B8 + c.y), 0x5B) << c.name;
      EXPECT_EQ(ram(0x03AD + c.y), c.lo_diff) << c.name;
      EXPECT_EQ(ram(0x03C1 + c.y), c.hi_diff) << c.name;
      EXPECT_EQ(ram16(0x0E87 + (uint8_t)(2 * c.y)), c.word) << c.name;
      EXPECT_EQ(ram(0x0219), c.full ? c.slot_lo : 0x28) << c.name;
      EXPECT_EQ(y8(), c.y) << c.name;
    }
  });
  // $FD6E on its own with dp $0E set and $0219 = 0: the full computation
  // all the same, $0219 and $03B8 + Y untouched, X and Y kept.
  SetUp();
  ram(0x000E) = 1;
  ram(0x0219) = 0x00;
  ram(0x0219 + 3) = 0x30;
  ram(0x0078 + 3) = 0x02;
  ram(0x071C) = 0x10;
  ram(0x071A) = 0x01;
  set16(0x0042, 0x0010);
  ram(0x03B8 + 1) = 0xAA;
  g_cpu.X = 3;
  g_cpu.Y = 1;
  returned(call(fn_03_FD6E_M1X1));
  Mem w = at_entry();
  model_differences(w, 3, 1);
  model_word(w, 3, 1);
  expect_ram(w, "$FD6E");
  EXPECT_EQ(ram(0x03AD + 1), 0x20);
  EXPECT_EQ(ram(0x03C1 + 1), 0x01);
  EXPECT_EQ(ram16(0x0E87 + 2), 0x0220);
  EXPECT_EQ(ram(0x00E4), 0x30);
  EXPECT_EQ(ram(0x00E5), 0x02);
  EXPECT_EQ(ram(0x0219), 0x00);
  EXPECT_EQ(ram(0x03B8 + 1), 0xAA);
  EXPECT_EQ(x8(), 3);
  EXPECT_EQ(y8(), 1);
  // $FD4C with A = $0D and X = $F8 uses slot 5.
  SetUp();
  ram(0x0237 + 5) = 0x99;
  ram(0x009E) = 0x31;
  g_cpu.A = 0x0D;
  g_cpu.X = 0xF8;
  g_cpu.Y = 2;
  returned(call(fn_03_FD4C_M1X1));
  w = at_entry();
  w.dp(0x00) = 0xF8;
  model_record(w, 5, 2);
  expect_ram(w, "$FD4C");
  EXPECT_EQ(ram(0x03BA), 0x99);
  EXPECT_EQ(ram(0x0000), 0xF8);
  EXPECT_EQ(x8(), 0x31);
  // $FDC4: X plus the offset Y picks.
  for (uint8_t y = 0; y < 3; y++) {
    SetUp();
    g_cpu.X = 0xFE;
    g_cpu.Y = y;
    returned(call(fn_03_FDC4_M1X1));
    expect_ram(at_entry(), "$FDC4 writes nothing");
    EXPECT_EQ(x8(), (uint8_t)(0xFE + kOffsets[y]));
    EXPECT_EQ(a8(), x8());
    EXPECT_EQ(g_cpu.flag_c, 1) << "the add carried";
  }
  // Decimal mode: $10 - $01 is $09, and the word $0210 - $0001 is $0209.
  SetUp();
  ram(0x0219) = 0x10;
  ram(0x0078) = 0x02;
  ram(0x071C) = 0x01;
  ram(0x071A) = 0x00;
  set16(0x0042, 0x0001);
  g_cpu.flag_d = 1;
  returned(call(fn_03_FD13_M1X1));
  w = at_entry();
  model_record(w, 0, 0, true);
  expect_ram(w, "decimal");
  EXPECT_EQ(ram(0x03AD), 0x09);
  EXPECT_EQ(ram(0x03C1), 0x02);
  EXPECT_EQ(ram16(0x0E87), 0x0209);
}

TEST_F(SlotRecords, SearchEdges) {
  struct Case {
    const char* name;
    bool second;
    uint8_t val_lo, val_hi;  // the slot's value
    uint8_t ref1_lo, ref1_hi, ref0_lo, ref0_hi;  // the first search's reference points
    uint8_t a, y;
    bool window;  // $FE97 ran (dp $06 holds the width)
  } cases[] = {
      {"$0110 - $0100: index 2 holds 0, then point 0 ($0240)", false, 0x00, 0x01, 0x10, 0x01, 0x40, 0x02,
       kResults1[0x0F], 0, true},
      {"point 1 in window at index 1", false, 0x00, 0x01, 0x08, 0x01, 0x00, 0x00, kResults1[1], 1, true},
      {"low difference $38: outside, $FE1C + 1", false, 0x00, 0x01, 0x38, 0x01, 0x00, 0x00, kResults1[0x0B], 1, true},
      {"high byte negative: $FE1B + 1", false, 0x00, 0x02, 0x10, 0x01, 0x00, 0x00, kResults1[0x0F], 1, false},
      {"high byte 1: $FE1C + 1", false, 0x00, 0x01, 0x10, 0x02, 0x00, 0x00, kResults1[0x0B], 1, false},
      {"point 0 in window: index + 8", false, 0x00, 0x01, 0x10, 0x01, 0x10, 0x01, kResults1[2 + 8], 0, true},
      {"both passes 0", false, 0x00, 0x01, 0x10, 0x01, 0x08, 0x01, 0x00, 0xFF, true},
      {"second: point 1 in window at index 2", true, 0x80, 0x01, 0, 0, 0, 0, kResults2[2], 1, true},
      {"second: difference $20 outside, then point 0 below", true, 0x70, 0x01, 0, 0, 0, 0, kResults2[8], 0, true},
      {"second: point 0 in window: index + 4", true, 0x38, 0x01, 0, 0, 0, 0, kResults2[1 + 4], 0, true},
      {"second: both points below", true, 0x00, 0x02, 0, 0, 0, 0, kResults2[8], 0, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      const uint8_t s = 6;
      ram(0x009E) = s;
      if (c.second) {
        ram(0x0237 + s) = c.val_lo;
        ram(0x00BB + s) = c.val_hi;
      } else {
        ram(0x0219 + s) = c.val_lo;
        ram(0x0078 + s) = c.val_hi;
        ram(0x071D) = c.ref1_lo;
        ram(0x071B) = c.ref1_hi;
        ram(0x071C) = c.ref0_lo;
        ram(0x071A) = c.ref0_hi;
      }
      ram(0x0006) = 0x99;
      g_cpu.X = s;
      returned(call(c.second ? fn_03_FE62_M1X1 : fn_03_FE1E_M1X1), c.name);
      Mem w = at_entry();
      model_search(w, c.second ? kSecond : kFirst, s);
      expect_ram(w, c.name);
      EXPECT_EQ(a8(), c.a) << c.name;
      EXPECT_EQ(y8(), c.y) << c.name;
      EXPECT_EQ(x8(), s) << c.name;
      EXPECT_EQ(ram(0x0004), s) << c.name;
      EXPECT_EQ(ram(0x0006) != 0x99, c.window) << c.name;
    }
  });
  // Results $A5 and $3C pack into the zone code $CA.
  boot_with([](Prog2Image& img) {
    tables(img);
    img.put(0x03FE0B, std::vector<uint8_t>(16, 0xA5));
    img.put(0x03FE54, std::vector<uint8_t>(9, 0x3C));
  });
  ram(0x009E) = 2;
  g_cpu.X = 2;
  returned(call(fn_03_FDD1_M1X1));
  Mem w = at_entry();
  const std::vector<uint8_t> r1(16, 0xA5), r2(9, 0x3C);
  SearchKind k1 = kFirst, k2 = kSecond;
  k1.results = r1.data();
  k2.results = r2.data();
  model_zone(w, 2 + 0x0D, 4, k1, k2);
  expect_ram(w, "the zone code");
  EXPECT_EQ(ram(0x03D0 + 4), 0xCA);
  EXPECT_EQ(ram(0x0E08 + 4), 0x00);
  EXPECT_EQ(ram(0x0E00 + 4), 0x19);
  EXPECT_EQ(ram(0x0000), 0xCA) << "dp $00 holds the code, not the slot";
  EXPECT_EQ(x8(), 2);
  EXPECT_EQ(y8(), 4);
}

TEST_F(SlotRecords, ColumnFlags) {
  struct Case {
    const char* name;
    uint16_t work, ref;
    uint16_t diff;
    uint8_t flag;
  } cases[] = {
      {"$0180 - $0100", 0x0180, 0x0100, 0x0080, 0},
      {"$0100 - $0180", 0x0100, 0x0180, 0xFF80, 1},
      {"$01FF - $0100", 0x01FF, 0x0100, 0x00FF, 0},
      {"$0207 - $0100", 0x0207, 0x0100, 0x0107, 1},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      set16(0x0E14, c.work);
      set16(0x0042, c.ref);
      g_cpu.Y = 3;
      returned(call(fn_03_FEE5_M1X1), c.name);
      Mem w = at_entry();
      model_flags(w, 3);
      expect_ram(w, c.name);
      EXPECT_EQ(ram16(0x0E12), c.diff) << c.name;
      for (uint16_t t : {0x0D00, 0x0D08, 0x0D10}) EXPECT_EQ(ram(t + 3), c.flag) << c.name << std::hex << t;
      EXPECT_EQ(a8(), c.flag) << c.name;
      EXPECT_EQ(g_cpu.flag_z, c.flag == 0) << c.name;
      EXPECT_EQ(g_cpu.flag_n, 0) << c.name;
      EXPECT_EQ(g_cpu.flag_c, c.work >= c.ref) << c.name;
      EXPECT_EQ(y8(), 3) << c.name;
    }
  });
  // The step: $01FF + 8, Y + 4 (8-bit); $FFFC wraps to $0004.
  struct Step {
    uint16_t work, after;
    uint8_t y, y_after;
  } steps[] = {{0x01FF, 0x0207, 0x10, 0x14}, {0xFFFC, 0x0004, 0xFE, 0x02}};
  for (const Step& s : steps) {
    SetUp();
    set16(0x0E14, s.work);
    g_cpu.Y = s.y;
    returned(call(fn_03_FF3B_M1X1));
    Mem w = at_entry();
    model_step(w);
    expect_ram(w, "the step");
    EXPECT_EQ(ram16(0x0E14), s.after);
    EXPECT_EQ(y8(), s.y_after);
    EXPECT_EQ(a8(), (uint8_t)s.after);
    EXPECT_EQ(g_cpu.A >> 8, s.after >> 8) << "B holds the high byte";
  }
  // Decimal: $0100 - $0001 is $0099; $0009 + 8 is $0017.
  SetUp();
  set16(0x0E14, 0x0100);
  set16(0x0042, 0x0001);
  g_cpu.flag_d = 1;
  g_cpu.Y = 2;
  returned(call(fn_03_FEE5_M1X1));
  Mem w = at_entry();
  model_flags(w, 2, true);
  expect_ram(w, "decimal difference");
  EXPECT_EQ(ram16(0x0E12), 0x0099);
  SetUp();
  set16(0x0E14, 0x0009);
  g_cpu.flag_d = 1;
  returned(call(fn_03_FF3B_M1X1));
  w = at_entry();
  model_step(w, true);
  expect_ram(w, "decimal step");
  EXPECT_EQ(ram16(0x0E14), 0x0017);
  // The work word from slot X + 1, without a wrap of X + 1.
  SetUp();
  ram(0x0319) = 0x34;
  ram(0x0178) = 0x12;
  ram(0x0219) = 0x77;
  ram(0x0078) = 0x77;
  g_cpu.X = 0xFF;
  returned(call(fn_03_FEAC_M1X1));
  w = at_entry();
  model_fetch(w, 0xFF);
  expect_ram(w, "the fetch");
  EXPECT_EQ(ram16(0x0E14), 0x1234);
  EXPECT_EQ(a8(), 0x34);
}

// The printed totals: $FEAC 22 cycles, one more with the direct page off a
// page boundary and one more when $021A + X crosses a page; $FF3B 35.
TEST_F(SlotRecords, PrintedTotals) {
  struct Case {
    TrovikEntryFn fn;
    uint16_t D;
    uint8_t x;
    uint64_t total;
  } cases[] = {{fn_03_FEAC_M1X1, 0x0000, 0x02, 22}, {fn_03_FEAC_M1X1, 0x0001, 0x02, 23},
               {fn_03_FEAC_M1X1, 0x0000, 0xE6, 23}, {fn_03_FEAC_M1X1, 0x0001, 0xE6, 24},
               {fn_03_FEAC_M1X1, 0x0000, 0xE5, 22}, {fn_03_FF3B_M1X1, 0x0000, 0x00, 35}};
  for (const Case& c : cases) {
    SetUp();
    g_cpu.D = c.D;
    g_cpu.X = c.x;
    returned(call(c.fn));
    EXPECT_EQ(cycles(), c.total) << "D $" << std::hex << c.D << " X $" << (int)c.x;
  }
}

// The entries that run on into another entry's code: stopped there, that
// entry finishes as the run that never stopped.
TEST_F(SlotRecords, ResumePairs) {
  struct Pair {
    const char* name;
    TrovikEntryFn outer, inner;
    uint32_t at;
  } pairs[] = {
      {"$FD23 at $FD2A", bank_03_FD23_M1X1, fn_03_FD2A_M1X1, 0x03FD2A},
      {"$FD40 at $FD4C", fn_03_FD40_M1X1, fn_03_FD4C_M1X1, 0x03FD4C},
  };
  std::mt19937 rng(7);
  for (const Pair& p : pairs) {
    SetUp();
    random_state(rng, 0);
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << p.name;
  }
}

}  // namespace
