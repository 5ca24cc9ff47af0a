// Program 4's block check of object 0: the guarded prologue $0D:E263, the
// two-point probe $0D:E2FA and the probe pairs with their outcomes $0D:E391.
// Each run is compared, work RAM whole, with a model of the routine's
// steps, its callees of other routines entered directly.
#include <optional>
#include <set>

#include "bank0d_fixture.h"

uint32_t fn_0D_E263_M1X1(CpuState* cpu);
uint32_t fn_0D_E2FA_M1X1(CpuState* cpu);
uint32_t fn_0D_E391_M1X1(CpuState* cpu);
uint32_t bank_0D_BAFF_M1X1(CpuState* cpu);
uint32_t bank_0D_BC49_M1X1(CpuState* cpu);
uint32_t bank_0D_E46A_M1X1(CpuState* cpu);
uint32_t fn_0D_E55A_M1X1(CpuState* cpu);
uint32_t fn_0D_E571_M1X1(CpuState* cpu);
uint32_t fn_0D_E58D_M1X1(CpuState* cpu);
uint32_t fn_0D_E598_M1X1(CpuState* cpu);
uint32_t bank_0D_E614_M1X1(CpuState* cpu);
uint32_t bank_0D_E65A_M1X1(CpuState* cpu);
uint32_t fn_0D_E665_M1X1(CpuState* cpu);
uint32_t fn_0D_E66C_M1X1(CpuState* cpu);
uint32_t fn_0D_EAF6_M1X1(CpuState* cpu);
uint32_t fn_0D_EAF7_M1X1(CpuState* cpu);
uint32_t fn_0D_EAFB_M1X1(CpuState* cpu);
uint32_t bank_0E_877D_M1X1(CpuState* cpu);
uint32_t bank_0F_D73D_M1X1(CpuState* cpu);

namespace {

// The model of the three entries.
class ObjectZeroModel : public Bank0d {
 protected:
  static uint8_t a8() { return (uint8_t)g_cpu.A; }
  // A probe with dp $E4 = 0 and Y as it is.
  static void probe(TrovikEntryFn fn) {
    dp(0xE4) = 0;
    enter(fn);
  }
  // $E420: the probed byte cleared, $0748 counted, then $0D:BAFF.
  static void clear_probed() {
    enter(bank_0D_E46A_M1X1);
    ram(0x0748)++;
    enter(bank_0D_BAFF_M1X1);
  }
  // $0D:E263.
  void prologue() {
    if (ram(0x0716) || dp(0x0F) == 0x0B || dp(0x0F) < 0x04) return;
    if (ram(0x0704))
      dp(0x28) = 1;
    else if (dp(0x28) == 0 || dp(0x28) == 3)
      dp(0x28) = 2;
    if (dp(0xBB) != 1) return;
    ram(0x0480) = 0xFF;
    if (ram(0x0237) >= 0xCF) return;
    const uint8_t y = ram(0x0714) || ram(0x0754) ? 2 : ram(0x0704) ? 1 : 0;
    const uint8_t k = rom(0x0DEABB + y);
    dp(0xEB) = k;
    const uint8_t x = (uint8_t)(ram(0x0754) + (ram(0x0714) ? 1 : 0));
    if (ram(0x0237) >= rom(0x0DE261 + x)) {
      dp(0xE4) = 1;
      g_cpu.Y = k;
      enter(fn_0D_EAF7_M1X1);
      if (!g_cpu.flag_z) {
        enter(fn_0D_E66C_M1X1);
        if (g_cpu.flag_c) return clear_probed();
        if ((dp(0xA0) & 0x80) && dp(0x04) >= 0x04) {
          enter(bank_0D_E65A_M1X1);
          if (g_cpu.flag_c) {
            if (a8() != 0x2F) ram(0x1600) = 1;
            dp(0xA0) = 1;
          } else if (!dp(0x5C) || ram(0x078C)) {
            dp(0xA0) = 1;
          } else {
            enter(bank_0D_BC49_M1X1);
          }
        }
      }
    }
    two_point();
  }
  // $0D:E2FA.
  void two_point() {
    g_cpu.Y = dp(0xEB);
    if (ram(0x0237) < 0xCF && classify()) return;
    g_cpu.Y = (uint8_t)(dp(0xEB) + 2);
    dp(0x00) = 0x02;
    pairs(true);
  }
  // Steps 2-19 of $0D:E2FA; true when the routine ends there.
  bool classify() {
    probe(fn_0D_EAF6_M1X1);
    const uint8_t first = a8();
    enter(fn_0D_E66C_M1X1);
    if (g_cpu.flag_c) return clear_probed(), true;
    probe(fn_0D_EAF6_M1X1);
    const uint8_t second = a8();
    dp(0x00) = second;
    dp(0x01) = first;
    g_cpu.A = first;
    if (!first) {
      if (!second) return false;
      g_cpu.A = second;
      enter(fn_0D_E66C_M1X1);
      if (g_cpu.flag_c) return clear_probed(), true;
    }
    enter(fn_0D_E665_M1X1);
    if (g_cpu.flag_c || (dp(0xA0) & 0x80)) return false;
    if (a8() == 0xFE) return report(), true;
    enter(fn_0D_E55A_M1X1);
    if (g_cpu.flag_z) return false;
    if (!ram(0x070E)) {
      if (dp(0x04) >= 0x05) {
        dp(0x00) = dp(0x46);
        return enter(bank_0D_E614_M1X1), true;
      }
      enter(fn_0D_E571_M1X1);
      ram(0x0237) &= 0xF0;
      enter(fn_0D_E598_M1X1);
      dp(0xA0) = 0;
      ram(0x043C) = ram(0x0284) = 0;
    }
    dp(0x28) = 0;
    return false;
  }
  // The $FE path, $E429 on.
  static void report() {
    ram(0x0772) = 0;
    ram(0x0770) = 2;
    if (cpu_read8(&g_cpu, 0, 0x2142) != 0x0B) ram(0x1602) = 0xF0;
    dp(0x5D) = 0x18;
    const uint16_t x0 = g_cpu.X;
    for (uint8_t x = 0; x < 9; x++)
      if (dp(0x1C + x) == 0x2D && dp(0x10 + x) == 0x01) {
        ram(0x03AE) = sbc_set(ram(0x021A + x), ram(0x073F));
        ram(0x03B9) = ram(0x0238 + x);
        g_cpu.X = x;
        enter_long(bank_0F_D73D_M1X1, 0x0F);
      }
    g_cpu.X = x0;
    enter(bank_0D_E46A_M1X1);
  }
  // $0D:E391 (or its loop at $E36F): the probe pairs.
  void pairs(bool loop) {
    for (;; loop = true) {
      if (loop) {
        g_cpu.Y = (uint8_t)(g_cpu.Y + 1);
        dp(0xEB) = (uint8_t)g_cpu.Y;
        if (ram(0x0237) >= 0x20) {
          if (ram(0x0237) >= 0xE4) return;
          probe(fn_0D_EAFB_M1X1);
          const uint8_t v = a8();
          if (v && v != 0x25 && v != 0x76) {
            enter(fn_0D_E665_M1X1);
            if (!g_cpu.flag_c) return act();
          }
        }
      }
      g_cpu.Y = (uint8_t)(dp(0xEB) + 1);
      if (ram(0x0237) < 0x08 || ram(0x0237) >= 0xD0) return;
      probe(fn_0D_EAFB_M1X1);
      if (a8()) return act();
      if (!--dp(0x00)) return;
    }
  }
  // Steps 7-18 of $0D:E391, A the block value.
  void act() {
    enter(fn_0D_E55A_M1X1);
    if (g_cpu.flag_z) return;
    enter(fn_0D_E665_M1X1);
    if (g_cpu.flag_c) return window();
    enter(fn_0D_E66C_M1X1);
    if (g_cpu.flag_c) return clear_probed();
    enter(fn_0D_E58D_M1X1);
    if (g_cpu.flag_c) {
      if (ram(0x070E)) return;
      return enter(bank_0D_E614_M1X1);
    }
    if (dp(0x28) || ram(0x0202) != 1 || (a8() != 0x77 && a8() != 0x28)) return enter(bank_0D_E614_M1X1);
    const uint8_t a = ram(0x0256);
    if (a && !dp(0x9A)) {
      ram(0x1600) = 0x04;
      dp(0x9A) = 0x04;
      ram(0x07AF) = 0x00;
    }
    ram(0x0256) = a & 0xCF;
    if (ram(0x0219) & 0x0F) ram(0x06DE) = rom(0x0DE41E + (ram(0x071A) ? 1 : 0));
    if (dp(0x0F) == 0x08) dp(0x0F) = 0x02;
  }
  // Steps 19-29 of $0D:E391.
  void window() {
    if (dp(0x04) < 0x06 || dp(0x04) >= 0x0A) return;
    const uint8_t a = a8();
    if (a == 0x2D || a == 0x2E) {
      if (dp(0x0F) != 0x05) {
        ram(0x0723)++;
        if (dp(0x0F) != 0x04) {
          note(kTagA61A, (uint8_t)g_cpu.X);
          note(kTag877D, (uint8_t)g_cpu.X);
          enter_watched(bank_0E_877D_M1X1, 0x0E);
          ram(0x1602) = 0xF0;
          ram(0x1600) = 0x46;
          ram(0x0713) = 0x23;
          const uint8_t h = ram(0x0237);
          ram(0x070F) = h;
          uint8_t x = 4;
          while (x && h < rom(0x0DE477 + x)) x--;
          ram(0x010F) = x;
          if (ram(0x07DE) == ram(0x07DF) && ram(0x07DE) == ram(0x07EB)) ram(0x010F) = 0x05;
        }
        dp(0x0F) = 0x04;
      }
    } else if (a == 0x2F && ram(0x0237) < 0x20) {
      dp(0x0F) = 0x01;
    }
    dp(0x28) = 0x03;
    dp(0x5D) = 0;
    ram(0x0705) = 0;
    if (ram(0x0398) && (ram(0x03AE) & 0x80) && ram(0x03AE) >= 0xF8) {
      const uint16_t w = (uint16_t)((ram(0x0082) << 8 | ram(0x0223)) + 7);
      dp(0xE4) = (uint8_t)w;
      dp(0xE5) = (uint8_t)(w >> 8);
      ram(0x0219) = (uint8_t)w;
      dp(0x78) = (uint8_t)(w >> 8);
      ram(0x0202) = 0x02;
      return;
    }
    if (sbc_set(ram(0x0219), ram(0x071C)) < 0x10) ram(0x0202) = 0x02;
    const uint8_t y = ram(0x0202);
    ram(0x0219) = (uint8_t)((dp(0x06) << 4) + rom(0x0DE472 + y));
    if (!dp(0x06)) dp(0x78) = (uint8_t)(ram(0x071B) + rom(0x0DE474 + y));
  }
};

class Bank0dObjectZero : public ObjectZeroModel {
 protected:
  // The pattern start with the map empty and the prologue's selectors
  // clear; a case sets what it tests.
  void reset() {
    ObjectZeroModel::reset();
    map_empty();
    for (uint16_t a : {0x0716, 0x0714, 0x0754, 0x0704}) ram(a) = 0;
    ram(0x1700) = ram(0x1701) = 0;  // the tile-block list empty
    dp(0x5D) = 0;  // $0D:E614 steps
  }
  // The map byte the probe reads for table index k: the column's address
  // as $0D:AA8F forms it from its base tables, plus the row the probe forms.
  uint16_t cell(int k) const {
    k &= 0xFF;
    const uint16_t h = (uint16_t)((dp(0x78) << 8 | ram(0x0219)) + rom(0x0DEABE + k)) & 0x1FF;
    const uint8_t col = (uint8_t)(h >> 4);
    const uint16_t column =
        (uint16_t)(rom(0x0DAA8D + (col >> 4)) << 8 | (uint8_t)((col & 0x0F) + rom(0x0DAA8B + (col >> 4))));
    const uint8_t row = (uint8_t)(((ram(0x0237) + rom(0x0DEADA + k)) & 0xF0) - 0x20);
    return (uint16_t)(column + row);
  }
  // Map values at table indexes first, first + 1, ...; the cells must differ.
  void map(int first, std::initializer_list<uint8_t> values) {
    std::set<uint16_t> seen;
    int k = first;
    for (uint8_t v : values) {
      ASSERT_TRUE(seen.insert(cell(k)).second) << "index " << k;
      ram(cell(k++)) = v;
    }
  }
  static int probes() { return ram(kCntAA8F); }
  // $0F:D73D's figures of slots xs drawn and nothing else, the slots on
  // screen.
  static void figures_plain(std::initializer_list<int> xs) {
    for (int x : xs) dp(0x79 + x) = 0;
    dp(0x42) = dp(0x43) = 0;
    figure_alone();
  }
};

// The sound CPU's port 2 as a case names it.
uint8_t s_port2 = 0;
bool s_port2_set = false;
int read_port2(uint16_t address, uint8_t* value) {
  if (address != 0x2142 || !s_port2_set) return 0;
  *value = s_port2;
  return 1;
}
struct Port2 {
  explicit Port2(uint8_t v) {
    s_port2 = v;
    s_port2_set = true;
    RtlAddApuPortReadObserver(read_port2);
  }
  ~Port2() {
    RtlRemoveApuPortReadObserver(read_port2);
    s_port2_set = false;
  }
};

TEST_F(Bank0dObjectZero, PrologueGuardsAndTheRefreshOfDp28) {
  struct Case {
    const char* what;
    uint8_t v716, d0f, v704, d28, dbb, v237;
    bool passes_guard;  // past steps 1-3: dp $28 refreshed
    uint8_t d28_after;
    bool stores_480;  // past the dp $BB test
    int probes;       // over an empty map: 0 for a return in the prologue
  } cases[] = {
      {"$0716 set", 1, 4, 0, 0, 1, 0x44, false, 0, false, 0},
      {"dp $0F $0B", 0, 0x0B, 0, 0, 1, 0x44, false, 0, false, 0},
      {"dp $0F 3", 0, 3, 0, 0, 1, 0x44, false, 0, false, 0},
      {"dp $0F 0", 0, 0, 0, 3, 1, 0x44, false, 3, false, 0},
      {"$0704 5, dp $28 2", 0, 4, 5, 2, 1, 0x44, true, 1, true, 7},
      {"$0704 0, dp $28 3", 0, 0x0A, 0, 3, 1, 0x44, true, 2, true, 7},
      {"$0704 0, dp $28 0", 0, 0x0C, 0, 0, 1, 0x44, true, 2, true, 7},
      {"$0704 0, dp $28 1", 0, 4, 0, 1, 1, 0x44, true, 1, true, 7},
      {"$0704 0, dp $28 7", 0, 4, 0, 7, 1, 0x44, true, 7, true, 7},
      {"dp $BB 0", 0, 4, 0, 0, 0, 0x44, true, 2, false, 0},
      {"dp $BB 2", 0, 4, 5, 0, 2, 0x44, true, 1, false, 0},
      {"$0237 $CF", 0, 4, 0, 1, 1, 0xCF, true, 1, true, 0},
      {"$0237 $CE", 0, 4, 0, 1, 1, 0xCE, true, 1, true, 7},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0716) = c.v716;
    dp(0x0F) = c.d0f;
    ram(0x0704) = c.v704;
    dp(0x28) = c.d28;
    dp(0xBB) = c.dbb;
    ram(0x0237) = c.v237;
    ram(0x0219) = 0x07;
    dp(0xEB) = 0x55;
    const uint8_t v480 = ram(0x0480);
    const Ram want = built([this] { prologue(); });
    returned(call(fn_0D_E263_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(dp(0x28), c.passes_guard ? c.d28_after : c.d28) << c.what;
    EXPECT_EQ(ram(0x0480), c.stores_480 ? 0xFF : v480) << c.what;
    EXPECT_EQ(probes(), c.probes) << c.what;
    if (!c.probes) { EXPECT_EQ(dp(0xEB), 0x55) << c.what; }
  }
}

TEST_F(Bank0dObjectZero, ProbeIndexAndThreshold) {
  const uint8_t own = rom(0x0DE263);
  struct Case {
    const char* what;
    uint8_t v714, v754, v704, v237;
    int index;   // of the table at $EABB
    bool probe;  // at or above the threshold
  } cases[] = {
      {"$0714 set", 1, 0, 1, 0x68, 2, true},
      {"$0754 set", 0, 3, 1, 0x68, 2, true},
      {"$0704 set", 0, 0, 1, 0x44, 1, true},
      {"all clear", 0, 0, 0, 0x44, 0, true},
      {"below $E261", 0, 0, 0, 0x2F, 0, false},
      {"$0754 $FF, $0714 set: X wraps to 0", 1, 0xFF, 0, 0x30, 2, true},
      {"$0714 set, X 1", 1, 0, 0, 0x5F, 2, false},
      {"X 2 reads $E263 itself", 1, 1, 0, own, 2, true},
      {"just below $E263's byte", 1, 1, 0, (uint8_t)(own - 1), 2, false},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x0F) = 4;
    dp(0xBB) = 1;
    ram(0x0714) = c.v714;
    ram(0x0754) = c.v754;
    ram(0x0704) = c.v704;
    ram(0x0237) = c.v237;
    ram(0x0219) = 0x07;
    dp(0xE4) = 0x33;
    const Ram want = built([this] { prologue(); });
    returned(call(fn_0D_E263_M1X1), c.what);
    ram_is(want, c.what);
    // The index is kept in dp $EB; the two pairs after it leave it 5 on.
    EXPECT_EQ(dp(0xEB), (uint8_t)(rom(0x0DEABB + c.index) + 5)) << c.what;
    // Over an empty map: the prologue's probe, two of $E2FA's and two pairs.
    const int rest = ram(0x0237) < 0x20 ? 4 : 6;
    EXPECT_EQ(probes(), (c.probe ? 1 : 0) + rest) << c.what;
  }
}

TEST_F(Bank0dObjectZero, PrologueReactsToTheBlockAhead) {
  // The tile-block append counts its calls here.
  boot([](Bank0dImage& img) { img.count_calls(0x0D9046, kCnt9046); });
  struct Case {
    const char* what;
    uint8_t value, da0, v237, d5c, v78c;
    uint8_t da0_after, v1600;
    bool bc49, cleared;
  } cases[] = {
      {"$2F at its threshold", 0x2F, 0x80, 0x44, 0, 0, 0x01, 0x00, false, false},
      {"$30 at its threshold", 0x30, 0x80, 0x44, 0, 0, 0x01, 0x01, false, false},
      {"below, dp $5C 0", 0x10, 0x80, 0x44, 0, 0, 0x01, 0x00, false, false},
      {"below, $078C set", 0x10, 0x80, 0x44, 1, 1, 0x01, 0x00, false, false},
      {"below, dp $5C set", 0x10, 0x80, 0x44, 1, 0, 0xFE, 0x00, true, false},  // dp $A0: $0D:BD8F's $FE
      {"dp $A0 $7F", 0x30, 0x7F, 0x44, 0, 0, 0x7F, 0x00, false, false},
      {"dp $04 3", 0x30, 0x80, 0x43, 0, 0, 0x80, 0x00, false, false},
      {"$EA", 0xEA, 0x80, 0x44, 0, 0, 0x80, 0x00, false, true},
      {"$EB", 0xEB, 0x80, 0x44, 0, 0, 0x80, 0x00, false, true},
  };
  for (const Case& c : cases) {
    reset();
    dp(0x0F) = 4;
    dp(0xBB) = 1;
    dp(0xA0) = c.da0;
    dp(0x5C) = c.d5c;
    ram(0x078C) = c.v78c;
    ram(0x0237) = c.v237;
    ram(0x0219) = 0x07;
    ram(0x03F0) = 0;  // $0D:BC49's slot in use
    ram(0x1603) = 0;  // $0D:BD8F sets 7 only over a zero
    const int k = rom(0x0DEABB);
    map(k, {c.value});
    const uint16_t at = cell(k);
    const Ram b = ram_now();
    const Ram want = built([this] { prologue(); });
    returned(call(fn_0D_E263_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(dp(0xA0), c.da0_after) << c.what;
    EXPECT_EQ(ram(0x1600), c.v1600 ? c.v1600 : b[0x1600]) << c.what;
    // $0D:BC49 replaces the byte by $2C, switches $03F0 and, the byte being
    // no code of its list, ends through $0D:BD8F ($1603 = 7); a cleared
    // byte ends in the tally step $0D:BAFF (its count $075E).
    EXPECT_EQ(ram(0x1603), c.cleared ? 1 : (c.bc49 ? 7 : b[0x1603])) << c.what;
    EXPECT_EQ(ram(at), c.cleared ? 0 : (c.bc49 ? 0x2C : c.value)) << c.what;
    EXPECT_EQ(ram(0x03F0), c.bc49 ? 1 : 0) << c.what;
    EXPECT_EQ(ram(kCnt9061), c.bc49 ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x0748), (uint8_t)(b[0x0748] + (c.cleared ? 1 : 0))) << c.what;
    EXPECT_EQ(ram(0x075E), (uint8_t)(b[0x075E] + (c.cleared ? 1 : 0))) << c.what;
    EXPECT_EQ(ram(kCnt9046), c.cleared ? 1 : 0) << c.what;
    EXPECT_TRUE(calls().empty()) << c.what;
    if (c.cleared) { EXPECT_EQ(probes(), 1) << c.what << ": ends in $BAFF"; }
  }
  // A deadline as the probe returns stops at $E2C9.
  reset();
  dp(0x0F) = 4;
  dp(0xBB) = 1;
  ram(0x0237) = 0x44;
  EXPECT_TRUE(stops(fn_0D_E263_M1X1).count(0x0DE2C9));
}

TEST_F(Bank0dObjectZero, TwoPointProbe) {
  struct Case {
    const char* what;
    uint8_t first, second, da0, v70e, v237;
    int probes;
    uint8_t d28_after, v237_after, v219_after;
    bool cleared1, cleared2;  // a map byte cleared through $E420 ($0748 counted)
  } cases[] = {
      {"first $EA", 0xEA, 0x30, 0x7F, 0, 0x44, 1, 9, 0x44, 0x07, true, false},
      {"first 0, second $EB", 0x00, 0xEB, 0x7F, 0, 0x44, 2, 9, 0x44, 0x07, false, true},
      {"both 0", 0x00, 0x00, 0x7F, 0, 0x44, 6, 9, 0x44, 0x07, false, false},
      {"dp $A0 $80", 0x10, 0x30, 0x80, 0, 0x44, 6, 9, 0x44, 0x07, false, false},
      {"at its threshold", 0x30, 0x00, 0x7F, 0, 0x44, 6, 9, 0x44, 0x07, false, false},
      {"dp $04 4", 0x10, 0x00, 0x7F, 0, 0x44, 6, 0, 0x40, 0x07, false, false},
      {"dp $04 5: a step sideways", 0x10, 0x00, 0x7F, 0, 0x45, 2, 9, 0x45, 0x06, false, false},
      {"$070E set", 0x10, 0x00, 0x7F, 1, 0x44, 6, 0, 0x44, 0x07, false, false},
      {"second only", 0x00, 0x10, 0x7F, 0, 0x44, 6, 0, 0x40, 0x07, false, false},
      {"$0237 $CF", 0x10, 0x00, 0x7F, 0, 0xCF, 4, 9, 0xCF, 0x07, false, false},
      {"$0237 $E4", 0x10, 0x00, 0x7F, 0, 0xE4, 0, 9, 0xE4, 0x07, false, false},
      {"$0237 $E3", 0x10, 0x00, 0x7F, 0, 0xE3, 1, 9, 0xE3, 0x07, false, false},
  };
  // The points' values are read in dp $00/$01 as $E2FA leaves them: a
  // stand-in for the append $9046 it ends in keeps them (the real one
  // stores X and Y there).
  boot([](Bank0dImage& img) { img.counter(0x0D9046, 0x1F02); });
  for (const Case& c : cases) {
    reset();
    dp(0xEB) = 1;
    dp(0xA0) = c.da0;
    dp(0x28) = 9;
    dp(0x46) = 1;
    ram(0x070E) = c.v70e;
    ram(0x0237) = c.v237;
    ram(0x0219) = 0x07;
    ram(0x043C) = ram(0x0284) = 0x55;
    // From index 2 the points of the pairs that follow are other cells.
    map(2, {c.first, c.second});
    const uint16_t at1 = cell(2), at2 = cell(3);
    const Ram b = ram_now();
    const Ram want = built([this] { two_point(); });
    returned(call(fn_0D_E2FA_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(probes(), c.probes) << c.what;
    EXPECT_EQ(dp(0x28), c.d28_after) << c.what;
    EXPECT_EQ(ram(0x0237), c.v237_after) << c.what;
    EXPECT_EQ(ram(0x0219), c.v219_after) << c.what;
    EXPECT_EQ(ram(at1), c.cleared1 ? 0 : c.first) << c.what;
    EXPECT_EQ(ram(at2), c.cleared2 ? 0 : c.second) << c.what;
    EXPECT_EQ(ram(0x0748), (uint8_t)(b[0x0748] + (c.cleared1 || c.cleared2 ? 1 : 0))) << c.what;
    EXPECT_EQ(ram(0x1603), c.cleared1 || c.cleared2 ? 1 : b[0x1603]) << c.what;
    const bool reacted = c.v237_after != c.v237;
    EXPECT_EQ(dp(0xA0), reacted ? 0 : c.da0) << c.what;
    EXPECT_EQ(ram(0x043C), reacted ? 0 : 0x55) << c.what;
    EXPECT_EQ(ram(0x0284), reacted ? 0 : 0x55) << c.what;
    if (c.probes >= 2 && c.probes != 4) {
      EXPECT_EQ(dp(0x01), c.first) << c.what;
    }
    // A cleared byte ends in the tally step, whose records ($0D:983D) leave
    // dp $00 = its selector byte $BAFD.
    if (c.cleared1 || c.cleared2) { EXPECT_EQ(dp(0x00), rom(0x0DBAFD)) << c.what; }
    EXPECT_EQ(ram(0x075E), (uint8_t)(b[0x075E] + (c.cleared1 || c.cleared2 ? 1 : 0))) << c.what;
    if (c.v219_after != 0x07) { EXPECT_EQ(ram(0x078D), 0x10) << c.what << ": $E614 ran with dp $00 = dp $46"; }
  }
}

TEST_F(Bank0dObjectZero, ValueFEReportsTheSlotsAndClearsTheSecondPoint) {
  struct Case {
    const char* what;
    uint8_t first, second;
    int port;  // -1: the machine's own sound CPU
    uint8_t v1602;
  } cases[] = {
      {"first $FE", 0xFE, 0x30, 0x00, 0xF0},
      {"first $FE, port 2 $0B", 0xFE, 0x30, 0x0B, 0x77},
      {"second $FE", 0x00, 0xFE, 0x01, 0xF0},
      {"first $FE, the machine's port", 0xFE, 0x30, -1, 0},
  };
  for (const Case& c : cases) {
    std::optional<Port2> port;
    if (c.port >= 0) port.emplace((uint8_t)c.port);
    reset();
    const uint8_t v1602 = c.port >= 0 ? c.v1602 : cpu_read8(&g_cpu, 0, 0x2142) == 0x0B ? 0x77 : 0xF0;
    dp(0xEB) = 2;
    dp(0xA0) = 0x7F;
    ram(0x0237) = 0x44;
    ram(0x0219) = 0x07;
    ram(0x0772) = 0x55;
    ram(0x1602) = 0x77;
    ram(0x073F) = 0x20;
    // Slots 2 and 8 of kind $2D in use; slot 5 of that kind not in use,
    // slot 9 beyond the loop.
    for (int x : {2, 5, 8, 9}) dp(0x1C + x) = 0x2D;
    dp(0x10 + 2) = dp(0x10 + 8) = dp(0x10 + 9) = 1;
    dp(0x10 + 5) = 2;
    ram(0x021A + 2) = 0x10;
    ram(0x0238 + 2) = 0x61;
    ram(0x021A + 8) = 0x50;
    ram(0x0238 + 8) = 0x62;
    // The figure blocks $0F:D73D draws the two slots into.
    ram(0x0B46 + 2) = 0x00;
    ram(0x0B46 + 8) = 0x40;
    figures_plain({2, 8});
    map(3, {c.first, c.second});
    const uint16_t at1 = cell(3), at2 = cell(4);
    g_cpu.X = 0x33;
    const Ram want = built([this] { two_point(); });
    returned(call(fn_0D_E2FA_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x0770), 0x02) << c.what;
    EXPECT_EQ(ram(0x0772), 0x00) << c.what;
    EXPECT_EQ(ram(0x1602), v1602) << c.what;
    EXPECT_EQ(dp(0x5D), 0x18) << c.what;
    // $0F:D73D drew both slots at their screen positions ($10 - $20 wraps
    // to $F0): the first entry of each figure.
    EXPECT_EQ(ram(0x0900), 0xF0) << c.what;
    EXPECT_EQ(ram(0x0940), 0x30) << c.what;
    EXPECT_TRUE(calls().empty()) << c.what;
    EXPECT_EQ(ram(0x03B9), 0x62) << c.what;
    EXPECT_EQ(ram(at1), c.first) << c.what;
    EXPECT_EQ(ram(at2), 0x00) << c.what << ": the second point's byte";
    appended_blocks(1, c.what);
    EXPECT_EQ(g_cpu.X, 0x03) << c.what << ": X as pushed, the group $E665 left";
    EXPECT_EQ(probes(), 2) << c.what;
  }
  // Deadlines in the slot loop stop with X still pushed ($E469, beyond the
  // sweep, is one block with $E46A: the harness stops there); the sweep
  // reaches past the real $0F:D73D.
  reset();
  dp(0xEB) = 2;
  dp(0xA0) = 0x7F;
  ram(0x0237) = 0x44;
  ram(0x0219) = 0x07;
  map(3, {0xFE, 0x00});
  dp(0x1C) = 0x2D;
  dp(0x10) = 1;
  figures_plain({0});
  const std::map<uint32_t, Stop> s = stops(fn_0D_E2FA_M1X1, 20000);
  for (uint32_t at : {0x0DE308u, 0x0DE313u, 0x0DE444u, 0x0DE44Au, 0x0DE450u, 0x0DE464u}) {
    EXPECT_TRUE(s.count(at)) << std::hex << at;
  }
  EXPECT_EQ(s.at(0x0DE464).cpu.S, 0x01ED) << "X on the stack";
  EXPECT_EQ(s.at(0x0DE313).cpu.S, 0x01ED) << "the first value on the stack";
  EXPECT_FALSE(s.count(0x0DE46A)) << "one block with $E469";
}

TEST_F(Bank0dObjectZero, ProbePairs) {
  struct Case {
    const char* what;
    uint8_t d00, v237;
    std::initializer_list<uint8_t> values;  // from the entry's probe on
    int probes;
    uint8_t d00_after, deb_after;  // $E614 leaves dp $00 the sign of its step
    bool stepped;  // $E614 ran
  } cases[] = {
      {"one pair left, nothing found", 1, 0x44, {0}, 1, 0, 0, false},
      {"$0237 $07", 1, 0x07, {0}, 0, 1, 0, false},
      {"$0237 $08", 1, 0x08, {0}, 1, 0, 0, false},
      {"$0237 $D0", 1, 0xD0, {0}, 0, 1, 0, false},
      {"two pairs, $0237 $1F: no first probe", 2, 0x1F, {0, 0}, 2, 0, 2, false},
      {"two pairs, $0237 $20", 2, 0x20, {0, 0, 0}, 3, 0, 2, false},
      {"first of a pair $25", 2, 0x44, {0, 0x25, 0}, 3, 0, 2, false},
      {"first of a pair $76", 2, 0x44, {0, 0x76, 0}, 3, 0, 2, false},
      {"first of a pair $10", 2, 0x44, {0, 0x10, 0}, 2, 0xFF, 2, true},
      {"first of a pair $A8: at its threshold", 2, 0x44, {0, 0xA8, 0}, 3, 0, 2, false},
      {"second $10", 1, 0x44, {0x10}, 1, 0xFF, 0, true},
      {"dp $00 0: 255 more pairs", 0, 0x44, {0}, 511 & 0xFF, 0, 0xFE, false},
  };
  for (const Case& c : cases) {
    reset();
    dp(0xEB) = 0;
    dp(0x00) = c.d00;
    ram(0x0237) = c.v237;
    ram(0x0219) = 0x07;
    ram(0x0202) = 1;
    map(1, c.values);
    const Ram want = built([this] { pairs(false); });
    returned(call(fn_0D_E391_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(probes(), c.probes) << c.what;
    EXPECT_EQ(dp(0x00), c.d00_after) << c.what;
    EXPECT_EQ(dp(0xEB), c.deb_after) << c.what;
    EXPECT_EQ(ram(0x0219), c.stepped ? 0x06 : 0x07) << c.what;
  }
  // Deadlines at the entry and after its probe.
  reset();
  dp(0xEB) = 2;
  dp(0x00) = 1;
  ram(0x0237) = 0x44;
  const std::map<uint32_t, Stop> s = stops(fn_0D_E391_M1X1);
  EXPECT_TRUE(s.count(0x0DE391));
  EXPECT_TRUE(s.count(0x0DE3A4));
}

// The found value acted on: one probe at the entry, the value at index 3.
class Bank0dBlockOutcomes : public Bank0dObjectZero {
 protected:
  void run(uint8_t value, const std::string& what) {
    dp(0xEB) = 2;
    dp(0x00) = 1;
    map(3, {value});
    at_ = cell(3);
    column_ = 0;
    const Ram want = built([this] { pairs(false); });
    returned(call(fn_0D_E391_M1X1), what);
    ram_is(want, what);
    column_ = dp(0x06);
  }
  uint16_t at_ = 0;
  uint8_t column_ = 0;
};

TEST_F(Bank0dBlockOutcomes, FirstTests) {
  struct Case {
    const char* what;
    uint8_t value, v70e, d28, v202;
    bool cleared, stepped;
  } cases[] = {
      {"$EA", 0xEA, 0, 0, 1, true, false},
      {"$EB", 0xEB, 0, 0, 1, true, false},
      {"$6E, $070E set", 0x6E, 1, 0, 1, false, false},
      {"$6F, $070E 0", 0x6F, 0, 0, 1, false, true},
      {"dp $28 set", 0x77, 0, 1, 1, false, true},
      {"$0202 2", 0x77, 0, 0, 2, false, true},
      {"$0202 0", 0x28, 0, 0, 0, false, true},
      {"other value", 0x29, 0, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0237) = 0x44;
    ram(0x0219) = 0x07;
    ram(0x070E) = c.v70e;
    dp(0x28) = c.d28;
    ram(0x0202) = c.v202;
    dp(0x0F) = 0x08;
    const uint8_t v748 = ram(0x0748), v75e = ram(0x075E);
    run(c.value, c.what);
    EXPECT_EQ(ram(at_), c.cleared ? 0 : c.value) << c.what;
    EXPECT_EQ(ram(0x0748), (uint8_t)(v748 + (c.cleared ? 1 : 0))) << c.what;
    EXPECT_EQ(ram(0x0219), c.stepped ? 0x06 : 0x07) << c.what;
    EXPECT_EQ(dp(0x0F), 0x08) << c.what;
    EXPECT_EQ(ram(0x075E), (uint8_t)(v75e + (c.cleared ? 1 : 0))) << c.what;  // the tally step $0D:BAFF ran
    EXPECT_TRUE(calls().empty()) << c.what;
  }
}

TEST_F(Bank0dBlockOutcomes, Values77And28) {
  struct Case {
    const char* what;
    uint8_t value, v256, d9a, v219, v71a, d0f;
    uint8_t v1600, d9a_after, v6de, d0f_after;
  } cases[] = {
      {"$77, $0256 set, dp $9A 0", 0x77, 0x30, 0, 0x07, 0, 0x08, 0x04, 0x04, 0, 0x02},
      {"$28, dp $9A set", 0x28, 0x30, 1, 0x07, 1, 0x08, 0x00, 0x01, 1, 0x02},
      {"$0256 0", 0x77, 0x00, 0, 0x07, 0, 0x07, 0x00, 0x00, 0, 0x07},
      {"$0219 low nibble 0", 0x77, 0x30, 0, 0x10, 0, 0x05, 0x04, 0x04, 2, 0x05},
      // Each bit of $0219's low nibble alone, the high bits alone, and a
      // $0256 of every bit.
      {"$0219 1", 0x77, 0x30, 0, 0x01, 0, 0x08, 0x04, 0x04, 0, 0x02},
      {"$0219 2", 0x77, 0x30, 0, 0x02, 0, 0x08, 0x04, 0x04, 0, 0x02},
      {"$0219 4", 0x77, 0x30, 0, 0x04, 0, 0x08, 0x04, 0x04, 0, 0x02},
      {"$0219 8", 0x77, 0x30, 0, 0x08, 0, 0x08, 0x04, 0x04, 0, 0x02},
      {"$0219 $E0", 0x77, 0x30, 0, 0xE0, 0, 0x05, 0x04, 0x04, 2, 0x05},
      {"$77, $0256 $FF", 0x77, 0xFF, 0, 0x07, 0, 0x08, 0x04, 0x04, 0, 0x02},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0237) = 0x44;
    ram(0x0219) = c.v219;
    ram(0x0256) = c.v256;
    dp(0x9A) = c.d9a;
    ram(0x071A) = c.v71a;
    dp(0x0F) = c.d0f;
    ram(0x0202) = 1;
    ram(0x07AF) = 0x55;
    ram(0x06DE) = 0x99;
    dp(0x28) = 0;
    const uint8_t v1600 = ram(0x1600);
    run(c.value, c.what);
    EXPECT_EQ(ram(0x0256), c.v256 & 0xCF) << c.what;
    EXPECT_EQ(ram(0x1600), c.v1600 ? c.v1600 : v1600) << c.what;
    EXPECT_EQ(dp(0x9A), c.d9a_after) << c.what;
    EXPECT_EQ(ram(0x07AF), c.v1600 ? 0x00 : 0x55) << c.what;
    EXPECT_EQ(ram(0x06DE), c.v6de == 2 ? 0x99 : rom(0x0DE41E + c.v6de)) << c.what;
    EXPECT_EQ(dp(0x0F), c.d0f_after) << c.what;
    EXPECT_EQ(ram(0x0219), c.v219) << c.what << ": no step";
  }
}

TEST_F(Bank0dBlockOutcomes, NibbleWindowAndPlacement) {
  struct Case {
    const char* what;
    uint8_t value, v219, d0f, v237, v398, v3ae;
    bool acts;            // dp $04 inside 6-9
    bool request;         // the $2D/$2E requests, $0E:877D called
    uint8_t d0f_after;
    bool add7;            // object 0 placed from $0082/$0223
  } cases[] = {
      {"dp $04 5", 0xA8, 0x05, 0x00, 0x44, 0, 0, false, false, 0x00, false},
      {"dp $04 $A", 0xA8, 0x0A, 0x00, 0x44, 0, 0, false, false, 0x00, false},
      {"dp $04 6, other value", 0xA8, 0x06, 0x00, 0x44, 0, 0, true, false, 0x00, false},
      {"$2D", 0x2D, 0x09, 0x00, 0x44, 0, 0, true, true, 0x04, false},
      {"$2E", 0x2E, 0x08, 0x00, 0x44, 0, 0, true, true, 0x04, false},
      {"$2D, dp $0F 5", 0x2D, 0x07, 0x05, 0x44, 0, 0, true, false, 0x05, false},
      {"$2D, dp $0F 4", 0x2D, 0x07, 0x04, 0x44, 0, 0, true, false, 0x04, false},
      {"$2F low", 0x2F, 0x07, 0x03, 0x10, 0, 0, true, false, 0x01, false},
      {"$2F at $20", 0x2F, 0x07, 0x03, 0x20, 0, 0, true, false, 0x03, false},
      {"$03AE $F8", 0xA8, 0x07, 0x00, 0x44, 1, 0xF8, true, false, 0x00, true},
      {"$03AE $F7", 0xA8, 0x07, 0x00, 0x44, 1, 0xF7, true, false, 0x00, false},
      {"$03AE $7F", 0xA8, 0x07, 0x00, 0x44, 1, 0x7F, true, false, 0x00, false},
      {"$0398 0", 0xA8, 0x07, 0x00, 0x44, 0, 0xF8, true, false, 0x00, false},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0237) = c.v237;
    ram(0x0219) = c.v219;
    dp(0x0F) = c.d0f;
    dp(0x28) = 0x09;
    dp(0x5D) = 0x44;
    ram(0x0705) = 0x44;
    ram(0x0398) = c.v398;
    ram(0x03AE) = c.v3ae;
    ram(0x0223) = 0xFC;
    ram(0x0082) = 0x12;
    ram(0x071C) = 0xF0;
    ram(0x071B) = 0x21;
    ram(0x0202) = 5;
    dp(0x78) = 0x00;
    const uint8_t v219 = c.v219;
    const Ram b = ram_now();
    run(c.value, c.what);
    EXPECT_EQ(dp(0x0F), c.d0f_after) << c.what;
    EXPECT_EQ(dp(0x28), c.acts ? 0x03 : 0x09) << c.what;
    EXPECT_EQ(dp(0x5D), c.acts ? 0x00 : 0x44) << c.what;
    EXPECT_EQ(ram(0x0705), c.acts ? 0x00 : 0x44) << c.what;
    EXPECT_EQ(ram(0x0723), (uint8_t)(b[0x0723] + ((c.value == 0x2D || c.value == 0x2E) && c.d0f != 5 ? 1 : 0)))
        << c.what;
    std::vector<std::pair<uint8_t, uint8_t>> want;
    if (c.request) want = {{kTagA61A, 0}, {kTag877D, 0}};
    EXPECT_EQ(calls(), want) << c.what;
    EXPECT_EQ(ram(0x1600), c.request ? 0x46 : b[0x1600]) << c.what;
    EXPECT_EQ(ram(0x1602), c.request ? 0xF0 : b[0x1602]) << c.what;
    EXPECT_EQ(ram(0x0713), c.request ? 0x23 : b[0x0713]) << c.what;
    if (!c.acts) {
      EXPECT_EQ(ram(0x0219), v219) << c.what;
      continue;
    }
    if (c.add7) {
      // $12FC + 7 carries into the high byte.
      EXPECT_EQ(ram(0x0219), 0x03) << c.what;
      EXPECT_EQ(dp(0x78), 0x13) << c.what;
      EXPECT_EQ(ram(0x0202), 0x02) << c.what;
      continue;
    }
    // $0219 - $F0 is $10 or more here: $0202 kept.
    EXPECT_EQ(ram(0x0202), 5) << c.what;
    EXPECT_EQ(ram(0x0219), (uint8_t)((column_ << 4) + rom(0x0DE472 + 5))) << c.what;
    EXPECT_EQ(dp(0x78), column_ ? 0x00 : (uint8_t)(0x21 + rom(0x0DE474 + 5))) << c.what;
  }
}

TEST_F(Bank0dBlockOutcomes, HeightClassAndPlacementTables) {
  struct Case {
    const char* what;
    uint8_t v237, v7de, v7df, v7eb;
    uint8_t v10f;
  } cases[] = {
      {"below every threshold", 0x30, 1, 2, 3, 0},
      {"below, three equal", 0x30, 3, 3, 3, 5},
      {"two equal only", 0x30, 3, 3, 4, 0},
      {"at the second", 0x70, 1, 2, 3, 2},
      {"above the fourth", 0xC8, 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0237) = c.v237;
    ram(0x0219) = 0x07;
    ram(0x07DE) = c.v7de;
    ram(0x07DF) = c.v7df;
    ram(0x07EB) = c.v7eb;
    ram(0x010F) = 0x99;
    ram(0x0202) = 1;
    run(0x2D, c.what);
    EXPECT_EQ(ram(0x010F), c.v10f) << c.what;
    EXPECT_EQ(ram(0x070F), c.v237) << c.what;
  }
  // The placement with dp $06 0 rewrites dp $78; $0219 - $071C below $10
  // makes the index 2.
  reset();
  ram(0x0237) = 0x44;
  ram(0x0219) = 0x06;
  ram(0x071C) = 0x00;
  ram(0x071B) = 0x21;
  ram(0x0202) = 1;
  dp(0x78) = 0x06;
  dp(0xEB) = 0xFF;
  dp(0x00) = 1;
  map(0, {0xA8});
  const Ram want = built([this] { pairs(false); });
  returned(call(fn_0D_E391_M1X1), "column 0");
  ram_is(want, "column 0");
  ASSERT_EQ(dp(0x06), 0) << "index 0 keeps object 0's column";
  EXPECT_EQ(ram(0x0202), 2);
  EXPECT_EQ(ram(0x0219), rom(0x0DE472 + 2));
  EXPECT_EQ(dp(0x78), (uint8_t)(0x21 + rom(0x0DE474 + 2)));
}

}  // namespace
