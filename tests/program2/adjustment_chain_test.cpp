// Program 2, bank $03 on the machine: the adjustment chain with its four
// entries ($AFEA, $AFF4, $B010, $B035), its end $B129 with the code from
// $B12C that every path runs, and state 7 ($AF42), which runs the chain.
#include <map>

#include "chain_model.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_AF42_M1X1(CpuState* cpu);
uint32_t bank_03_AFEA_M1X1(CpuState* cpu);
uint32_t fn_03_AFF4_M1X1(CpuState* cpu);
uint32_t fn_03_B010_M1X1(CpuState* cpu);
uint32_t fn_03_B035_M1X1(CpuState* cpu);
uint32_t fn_03_B129_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntFD9C = 0x1F90;
constexpr uint16_t kCntFD13 = 0x1F91;
constexpr uint16_t kCntEA2D = 0x1F92;
constexpr uint16_t kCntE309 = 0x1F93;

// The chain with the callees outside bank $03's translated code only
// counting, and a state in which phases 4-6
// and the code from $B12C do as little as they can: no power bits, no
// toggle, no phase 5, the reference at height 0 (the tail returns early).
class Chain : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      // Counting stand-ins: each case compares the chain's whole work-RAM
      // diff, which the callees' own records would join.
      img.standin_counter(0x03FD9C, kCntFD9C);
      img.standin_counter(0x03FD13, kCntFD13);
      img.standin_counter(0x03EA2D, kCntEA2D, false);
      img.standin_counter(0x03E309, kCntE309, false);
      img.standin(0x03FE1E, {0xA9, 0x00, 0x60});  // the window check: inside, whatever the positions
      // Steps $0110, $FFF0 and $8D01 (the last high byte is $AFEA's opcode).
      img.put(0x03AFE6, {0x10, 0xF0, 0x01, 0xFF, 0x8D});
    });
    set_sram(0x0007, 1);
    ram(0x0E73) = 0x20;
    ram(0x0723) = 1;  // no advance in $AE4E
    ram(0x000F) = 8;
    ram(0x000A) = 0x55;
    ram(0x000B) = 0x55;
    ram(0x000C) = 0x55;
    ram(0x0009) = 0x01;
    ram(0x0714) = 0x77;
    ram(0x0754) = 0x01;
    // No power bits for entry 0 ($0FF8 + $0EC3), no toggle ($0FF6), no
    // phase 5 ($0FF8 + $0753), no pad byte held, no speed in dp $5D, the
    // reference at height 0 and below the $0256 line.
    for (uint16_t a : {0x0EC3, 0x0753, 0x0FF8, 0x0FF6, 0x0FF4, 0x005D, 0x00BB, 0x0237}) ram(a) = 0;
  }
  using Entry = chain_model::Entry;
  static constexpr Entry kAFEA = chain_model::kAFEA, kAFF4 = chain_model::kAFF4, kB035 = chain_model::kB035;
  static Entry entry_of(TrovikEntryFn fn) {
    return fn == bank_03_AFEA_M1X1 ? kAFEA : fn == fn_03_AFF4_M1X1 ? kAFF4 : fn == fn_03_B010_M1X1 ? chain_model::kB010 : kB035;
  }
  chain_model::Chain model() const { return {image_, sram(0x0007), {kCntFD9C, kCntFD13, kCntEA2D, kCntE309}}; }
  void chain(Ram& m, Entry e, uint8_t a) const { model().chain(m, e, a); }
  void tail(Ram& m, bool entered) const { model().tail(m, entered); }
  static void closing(Ram& m) { chain_model::closing(m); }

  static std::vector<uint8_t> snapshot() { return std::vector<uint8_t>(g_ram, g_ram + 0x2000); }
  // Cells of low work RAM that changed, the stack page aside.
  static std::map<uint16_t, uint8_t> changed(const std::vector<uint8_t>& before) {
    std::map<uint16_t, uint8_t> out;
    for (uint16_t a = 0; a < 0x2000; a++)
      if ((a < 0x0100 || a > 0x01FF) && g_ram[a] != before[a]) out[a] = g_ram[a];
    return out;
  }
};

TEST_F(Chain, FilterAndSplitByEntry) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t a, ff4, dp0f, dp5c, dpbb, v237, dp28;
    uint8_t ff4_after, b7a_after;
    bool split;
    uint8_t dp0c_after;  // when split
  } cases[] = {
      {"$AFEA, state $0B: stored, marked, neither filtered nor split", bank_03_AFEA_M1X1, 0x86, 0x00, 0x0B, 0, 1,
       0xD0, 1, 0x86, 1, false, 0},
      {"$AFEA, dp $5C set: kept", bank_03_AFEA_M1X1, 0x86, 0x00, 8, 1, 0, 0xFF, 1, 0x86, 1, true, 0x02},
      {"$AFEA, height 1 below $D0: kept", bank_03_AFEA_M1X1, 0x86, 0x00, 8, 0, 1, 0xCF, 1, 0x86, 1, true, 0x02},
      {"$AFEA, height 1 at $D0: cleared", bank_03_AFEA_M1X1, 0x86, 0x00, 8, 0, 1, 0xD0, 1, 0x00, 1, true, 0x00},
      {"$AFEA, height 2: cleared", bank_03_AFEA_M1X1, 0x86, 0x00, 8, 0, 2, 0x10, 1, 0x00, 1, true, 0x00},
      {"$AFF4: marker 0, the old bits filtered", fn_03_AFF4_M1X1, 0x00, 0x86, 8, 0, 0, 0x10, 1, 0x00, 0, true, 0},
      {"bit 2, dp $28 = 0, dp $0C set: dp $0C and $0B cleared", fn_03_AFF4_M1X1, 0, 0x45, 8, 1, 0, 0, 0, 0x45, 0,
       true, 0x00},
      {"$B010, state $0B, height 2: split anyway, no filter, no marker", fn_03_B010_M1X1, 0, 0x86, 0x0B, 0, 2, 0xFF, 1,
       0x86, 0x33, true, 0x02},
      {"$B035: no split", fn_03_B035_M1X1, 0, 0x86, 8, 0, 2, 0xFF, 1, 0x86, 0x33, false, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0FF4) = c.ff4;
    ram(0x000F) = c.dp0f;
    ram(0x005C) = c.dp5c;
    ram(0x00BB) = c.dpbb;
    ram(0x0237) = c.v237;
    ram(0x0028) = c.dp28;
    ram(0x0B7A) = 0x33;
    g_cpu.A = c.a;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    chain(want, entry_of(c.fn), c.a);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0FF4), c.ff4_after) << c.name;
    EXPECT_EQ(ram(0x0B7A), c.b7a_after) << c.name;
    EXPECT_EQ(ram(0x000A), c.split ? (c.ff4_after & 0xC0) : 0x55) << c.name;
    EXPECT_EQ(ram(0x000C), c.split ? c.dp0c_after : 0x55) << c.name;
    const uint8_t dp0b = c.split ? ((c.ff4_after & 0x04) && c.dp28 == 0 && (c.ff4_after & 3) ? 0 : c.ff4_after & 0x0C)
                                 : 0x55;
    EXPECT_EQ(ram(0x000B), dp0b) << c.name;
    EXPECT_EQ(ram(kCntE309), 1) << c.name << ": the code from $B12C ran once";
  }
}

// The split's three masks ($C0, $0C, $03 of $0FF4) over a byte and its
// complement, and a pair with Select and Start set then clear: each bit a
// mask keeps or drops is seen both ways.
TEST_F(Chain, SplitMasksOverEveryBit) {
  // With dp $28 clear, bit 2 alone (not bit 3) clears both halves.
  struct Case {
    uint8_t ff4, dp28;
  } cases[] = {{0x5A, 1}, {0xA5, 1}, {0x30, 1}, {0xCF, 1}, {0x09, 0}, {0x0A, 0}, {0x05, 0}, {0x06, 0}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0FF4) = c.ff4;
    ram(0x000F) = 8;
    ram(0x005C) = 1;
    ram(0x0028) = c.dp28;
    ram(0x0B7A) = 0x33;
    returned(call(fn_03_B010_M1X1), "split");
    Ram want = at_call();
    chain(want, chain_model::kB010, 0);
    ram_is(want, "$0FF4 = " + std::to_string(c.ff4) + ", dp $28 = " + std::to_string(c.dp28));
    EXPECT_EQ(ram(0x000A), c.ff4 & 0xC0) << (int)c.ff4;
    EXPECT_EQ(ram(0x000B), (c.ff4 & 4) && !c.dp28 ? 0 : c.ff4 & 0x0C) << (int)c.ff4;
  }
}

TEST_F(Chain, GateAndPowerState) {
  struct Case {
    const char* name;
    uint8_t sram7, power, ff6, e73;
    bool tail;  // $B129 entered: $B373 refreshed $0714
    uint8_t v754, v756, e73_after, v716;
  } cases[] = {
      {"$70:0007 = 0: only the tail call", 0, 0x80, 0x20, 0x20, true, 1, 3, 0x20, 0x44},
      {"bit 7: power 1", 1, 0x80, 0, 0x20, false, 0, 1, 0x20, 0x44},
      {"bit 6: power 2", 1, 0x40, 0, 0x20, false, 0, 2, 0x20, 0x44},
      {"bits 7 and 6: power 1", 1, 0xC0, 0, 0x20, false, 0, 1, 0x20, 0x44},
      {"neither: kept", 1, 0x3F, 0, 0x20, false, 1, 3, 0x20, 0x44},
      {"bit 5 of $0FF6: $0E73 flips, $0716 its top bits", 1, 0, 0x20, 0xE0, false, 1, 3, 0xC0, 0x06},
      {"$0E73 flipped to 0: the tail call", 1, 0, 0x20, 0x20, true, 1, 3, 0x00, 0x00},
      // Every bit beside bit 5 of $0FF6 and of $0E73, set and clear.
      {"$0FF6 = $DF: no flip", 1, 0, 0xDF, 0x20, false, 1, 3, 0x20, 0x44},
      {"$0FF6 = $FF: bits 0-4 of $0E73 kept by the flip", 1, 0, 0xFF, 0x1F, false, 1, 3, 0x3F, 0x01},
  };
  for (const Case& c : cases) {
    SetUp();
    set_sram(0x0007, c.sram7);
    ram(0x0EC3) = 0x10;
    ram(0x0FF8 + 0x10) = c.power;
    ram(0x0FF6) = c.ff6;
    ram(0x0E73) = c.e73;
    ram(0x0756) = 3;
    ram(0x0716) = 0x44;
    ram(0x07AF) = 0x44;
    ram(0x0028) = 3;  // $B373: case 3 with no case call
    ram(0x070B) = 1;
    g_cpu.X = 0x5A;
    returned(call(fn_03_B035_M1X1), c.name);
    Ram want = at_call();
    chain(want, kB035, 0);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0714), c.tail ? 0x00 : 0x77) << c.name;
    EXPECT_EQ(ram(0x0754), c.v754) << c.name;
    EXPECT_EQ(ram(0x0756), c.v756) << c.name;
    EXPECT_EQ(ram(0x0E73), c.e73_after) << c.name;
    EXPECT_EQ(ram(0x0716), c.v716) << c.name;
    EXPECT_EQ(ram(0x07AF), c.tail ? 0x44 : 0x10) << c.name;
    EXPECT_EQ(ram(kCntE309), 1) << c.name;
  }
}

TEST_F(Chain, OneActionByTheLowestBit) {
  struct Case {
    const char* name;
    uint8_t ff4, dp09, v753_byte;
    uint8_t digits, e73, lives;
    bool steps;  // phase 6 ran instead: the first pair moved
  } cases[] = {
      {"$0F: only bit 0, nines", 0x0F, 0x08, 0x10, 9, 0x20, 0, false},
      {"$0E: zeros and $0E73", 0x0E, 0x08, 0x10, 0, 0x00, 0, false},
      {"$0C: bit 2 does nothing", 0x0C, 0x08, 0x10, 5, 0x20, 0, false},
      {"$08: one life", 0x08, 0x08, 0x10, 5, 0x20, 1, false},
      {"$F0: none of the four", 0xF0, 0x08, 0x10, 5, 0x20, 0, false},
      {"dp $09 AND 7 not 0: phase 6", 0x0F, 0x09, 0x10, 5, 0x20, 0, true},
      {"bit 4 clear: phase 6", 0x0F, 0x08, 0xEF, 5, 0x20, 0, true},
      // dp $09 with every bit but the low three, then only those.
      {"dp $09 = $F8: nines", 0x0F, 0xF8, 0x10, 9, 0x20, 0, false},
      {"dp $09 = $07: phase 6", 0x0F, 0x07, 0x10, 5, 0x20, 0, true},
      {"dp $09 = $02: phase 6", 0x0F, 0x02, 0x10, 5, 0x20, 0, true},
      {"dp $09 = $04: phase 6", 0x0F, 0x04, 0x10, 5, 0x20, 0, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0FF4) = c.ff4;
    ram(0x0009) = c.dp09;
    ram(0x0753) = 0x20;
    ram(0x0FF8 + 0x20) = c.v753_byte;
    for (int k = 0; k < 3; k++) ram(0x07E9 + k) = 5;
    ram(0x0219) = 0x00;
    ram(0x075A) = 0x00;  // lives, below the cap
    returned(call(fn_03_B035_M1X1), c.name);
    Ram want = at_call();
    chain(want, kB035, 0);
    ram_is(want, c.name);
    for (int k = 0; k < 3; k++) EXPECT_EQ(ram(0x07E9 + k), c.digits) << c.name << " digit " << k;
    EXPECT_EQ(ram(0x0E73), c.e73) << c.name;
    EXPECT_EQ(ram(0x075A), c.lives) << c.name;
    EXPECT_EQ(ram(0x0219), c.steps ? 0x01 : 0x00) << c.name << ": selector 3, step $8D01";
  }
}

TEST_F(Chain, ToggleAndSteps) {
  struct Case {
    const char* name;
    uint8_t ff4, dp09, lo1, hi1, lo2, hi2;
    uint8_t v754, v756;
    uint8_t lo1_after, hi1_after, lo2_after, hi2_after, v202;
    uint8_t v754_in = 0x01, v756_in = 0x03;
  } cases[] = {
      {"bit 7: toggled, no steps", 0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x99},
      {"dp $09 AND 7: no toggle", 0x80, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x99},
      {"dp $09 = $04: no toggle", 0x80, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x99},
      {"selector 3 on the first pair", 0x03, 0x01, 0x10, 0x02, 0x00, 0x00, 0x01, 0x03, 0x11, 0x8F, 0x00, 0x00, 0x03},
      {"selector 3 on the second pair", 0x0C, 0x01, 0x00, 0x00, 0x10, 0x00, 0x01, 0x03, 0x00, 0x00, 0x11, 0x8D, 0x99},
      {"$FFFF + $0110 wraps", 0x01, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x03, 0x0F, 0x01, 0x00, 0x00, 0x01},
      {"selector 2 on both", 0x0A, 0x01, 0x20, 0x00, 0x20, 0x00, 0x01, 0x03, 0x10, 0x00, 0x10, 0x00, 0x02},
      // The toggles flip bit 0 of $0754 and bit 1 of $0756 alone, dp $09
      // with every bit but the low three; then only those: no toggle.
      {"dp $09 = $F8, the other bits of the toggled bytes kept", 0x80, 0xF8, 0x00, 0x00, 0x00, 0x00, 0xFF,
       0xFE, 0x00, 0x00, 0x00, 0x00, 0x99, 0xFE, 0xFC},
      {"dp $09 = $07: no toggle", 0x80, 0x07, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFC, 0x00, 0x00, 0x00, 0x00,
       0x99, 0xFE, 0xFC},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0FF4) = c.ff4;
    ram(0x0009) = c.dp09;
    ram(0x0219) = c.lo1;
    ram(0x0078) = c.hi1;
    ram(0x0237) = c.lo2;
    ram(0x00BB) = c.hi2;
    ram(0x0754) = c.v754_in;
    ram(0x0756) = c.v756_in;
    ram(0x000C) = c.ff4 & 3;  // as the split leaves it
    ram(0x0202) = 0x99;
    ram(0x1000) = 0x44;  // $04:9A88's colour scratch: it stores the colour there
    ram(0x1001) = 0x44;
    returned(call(fn_03_B035_M1X1), c.name);
    Ram want = at_call();
    chain(want, kB035, 0);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0754), c.v754) << c.name;
    EXPECT_EQ(ram(0x0756), c.v756) << c.name;
    const bool colour_set = ram(0x1000) != 0x44 || ram(0x1001) != 0x44;
    EXPECT_EQ(colour_set, c.v756 != c.v756_in) << c.name << ": $04:9A88 runs after the toggle";
    EXPECT_EQ(ram(0x0219), c.lo1_after) << c.name;
    EXPECT_EQ(ram(0x0078), c.hi1_after) << c.name;
    EXPECT_EQ(ram(0x0237), c.lo2_after) << c.name;
    EXPECT_EQ(ram(0x00BB), c.hi2_after) << c.name;
    EXPECT_EQ(ram(0x0202), c.v202) << c.name;
  }
}

TEST_F(Chain, TheOldCaseIndexGoesToTheStateAtB035) {
  // $B035 keeps dp $0C: the store to $0202 uses it, the step is by $0FF4.
  ram(0x0FF4) = 0x02;
  ram(0x000C) = 0x07;
  ram(0x0219) = 0x20;
  returned(call(fn_03_B035_M1X1));
  Ram want = at_call();
  chain(want, kB035, 0);
  ram_is(want);
  EXPECT_EQ(ram(0x0202), 0x07);
  EXPECT_EQ(ram(0x0219), 0x10);
}

// The code from $B12C (reached here through $B035 with phases 4-6 idle).
TEST_F(Chain, TailByHeight) {
  struct Case {
    const char* name;
    uint8_t bb, v759, v743, dp0f, v712, v7b1;
    std::map<uint16_t, uint8_t> diff;  // besides the call counters and what the steps before the height write
  } cases[] = {
      {"height 0: early return", 0x00, 1, 0, 8, 1, 0, {}},
      {"height $82: early return", 0x82, 1, 0, 8, 1, 0, {}},
      {"height 3, $0743 set: threshold 4 not met", 0x03, 0, 1, 8, 1, 0, {{0x0723, 1}, {0x0007, 4}}},
      // $B1FD stores 2 and the closing cells, the tail adds one.
      {"height 4, $0743 set: ends through $B1FD with $0752 = 3",
       0x04,
       0,
       1,
       8,
       1,
       0,
       {{0x0723, 1},
        {0x0007, 4},
        {0x0758, 0},
        {0x0752, 3},
        {0x0E7F, 1},
        {0x0E67, 1},
        {0x0772, 0},
        {0x0722, 0}}},
      {"state $0B, height 4: state 6", 0x04, 1, 0, 0x0B, 1, 0, {{0x0723, 1}, {0x0007, 4}, {0x000F, 6}}},
      {"state $0B, height 4, $07B1 set: stays", 0x04, 1, 0, 0x0B, 1, 1, {{0x0723, 1}, {0x0007, 4}}},
      {"state $0B, height 3: stays", 0x03, 1, 0, 0x0B, 1, 0, {{0x0723, 1}, {0x0007, 4}}},
      {"one-time stores",
       0x05,
       1,
       0,
       8,
       0,
       0,
       {{0x0723, 1}, {0x0007, 6}, {0x0712, 1}, {0x1602, 9}, {0x0E67, 5}, {0x0754, 1}, {0x0756, 0}}},
      {"height 6: state 6", 0x06, 1, 0, 8, 1, 0, {{0x0723, 1}, {0x0007, 6}, {0x000F, 6}}},
      {"height 5: stays", 0x05, 1, 0, 8, 1, 0, {{0x0723, 1}, {0x0007, 6}}},
      {"height $81, $07B1 set: stays", 0x81, 1, 0, 8, 1, 1, {{0x0723, 1}, {0x0007, 6}}},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x00BB) = c.bb;
    ram(0x0759) = c.v759;
    ram(0x0743) = c.v743;
    ram(0x000F) = c.dp0f;
    ram(0x0712) = c.v712;
    ram(0x07B1) = c.v7b1;
    ram(0x0723) = 0x44;
    ram(0x0007) = 0x44;
    ram(0x0752) = 0;
    ram(0x0758) = 0x44;
    ram(0x0754) = 0;
    ram(0x0756) = 3;
    ram(0x0E67) = 0x44;
    ram(0x0E7F) = 0x44;
    ram(0x0772) = 0x44;
    ram(0x0722) = 0x44;
    ram(0x1602) = 0x44;
    ram(0x0237) = 0x10;  // no $0256 adjustment
    ram(0x0FF4) = 0x00;
    ram(0x048F) = 0x44;
    const std::vector<uint8_t> before = snapshot();
    returned(call(fn_03_B035_M1X1), c.name);
    Ram want = at_call();
    chain(want, kB035, 0);
    ram_is(want, c.name);
    std::map<uint16_t, uint8_t> got = changed(before);
    for (uint16_t a : {kCntFD9C, kCntFD13, kCntEA2D, kCntE309, (uint16_t)0x048F, (uint16_t)0x07AF, (uint16_t)0x06FF,
                       (uint16_t)0x0775, (uint16_t)0x03A1, (uint16_t)0x0000})
      got.erase(a);
    EXPECT_EQ(got, c.diff) << c.name;
    EXPECT_EQ(ram(kCntE309), 1) << c.name;
    if (c.diff.count(0x0752)) {
      EXPECT_EQ((uint8_t)g_cpu.A, 0) << c.name << ": as $B248 left it";
      EXPECT_EQ((uint8_t)g_cpu.Y, c.v743) << c.name;
    }
  }
}

TEST_F(Chain, TailCellsBeforeTheCalls) {
  struct Case {
    const char* name;
    uint8_t v754, v714, dp5d, dp0f, v237;
    uint8_t v48f, dp46, v256;  // $0256 from $DF
  } cases[] = {
      {"$0754 set", 1, 1, 0x00, 8, 0x40, 1, 0x33, 0xEE},
      {"$0714 set, speed $7F", 0, 1, 0x7F, 4, 0x40, 2, 0x01, 0xEE},
      {"neither, speed $80, state $0B", 0, 0, 0x80, 0x0B, 0x40, 0, 0x02, 0xFE},
      {"state 5: $0256 kept", 0, 0, 0x00, 5, 0xFF, 0, 0x33, 0xDF},
      {"state 7: kept", 0, 0, 0x00, 7, 0xFF, 0, 0x33, 0xDF},
      {"state 3: kept", 0, 0, 0x00, 3, 0xFF, 0, 0x33, 0xDF},
      {"state 6, $0237 = $3F: kept", 0, 0, 0x00, 6, 0x3F, 0, 0x33, 0xDF},
      {"state $0C", 0, 0, 0x00, 0x0C, 0x40, 0, 0x33, 0xEE},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0754) = c.v754;
    ram(0x0714) = c.v714;
    ram(0x005D) = c.dp5d;
    ram(0x000F) = c.dp0f;
    ram(0x0237) = c.v237;
    ram(0x0046) = 0x33;
    ram(0x0256) = 0xDF;
    ram(0x0FF4) = 0x00;
    returned(call(fn_03_B035_M1X1), c.name);
    Ram want = at_call();
    chain(want, kB035, 0);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x048F), c.v48f) << c.name;
    EXPECT_EQ(ram(0x0046), c.dp46) << c.name;
    EXPECT_EQ(ram(0x0256), c.v256) << c.name;
    for (uint16_t cnt : {kCntFD9C, kCntFD13, kCntEA2D, kCntE309}) EXPECT_EQ(ram(cnt), 1) << c.name;
  }
}

TEST_F(Chain, EnteredAtB129TheCaseDispatcherRunsFirst) {
  ram(0x0028) = 3;
  ram(0x070B) = 1;
  returned(call(fn_03_B129_M1X1));
  Ram want = at_call();
  tail(want, true);
  ram_is(want);
  EXPECT_EQ(ram(0x0714), 0x00) << "$B373 refreshed it";
  EXPECT_EQ(ram(0x048F), 1);
  EXPECT_EQ(ram(kCntE309), 1);
}

TEST_F(Chain, StoppedAtALaterEntryResumesThere) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint32_t at;
  } pairs[] = {{bank_03_AFEA_M1X1, fn_03_B010_M1X1, 0x03B010},
               {bank_03_AFEA_M1X1, fn_03_B035_M1X1, 0x03B035},
               {fn_03_AFF4_M1X1, fn_03_B010_M1X1, 0x03B010},
               {fn_03_B010_M1X1, fn_03_B035_M1X1, 0x03B035}};
  for (const Pair& p : pairs) {
    SetUp();
    ram(0x005C) = 1;  // no filter
    ram(0x0009) = 0;
    ram(0x0753) = 0x20;
    ram(0x0FF8 + 0x20) = 0x10;  // phase 5
    g_cpu.A = 0x8D;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << std::hex << p.at;
  }
}

// State 7.
class State7 : public Chain {
 protected:
  void SetUp() override {
    Chain::SetUp();
    ram(0x000F) = 7;
    ram(0x0752) = 0;
    ram(0x0710) = 6;
    ram(0x0256) = 0;
    ram(0x06DE) = 5;
    ram(0x0758) = 0;
    ram(0x0399) = 0x61;
    ram(0x0219) = 0x00;
    ram(0x0FF4) = 0x77;
    ram(0x0B7A) = 0x77;
    ram(0x005C) = 0;  // the chain's filter clears the byte: no step
  }
  // Work RAM after state 7 (binary mode), from its description.
  void state7(Ram& m) const {
    if (m[0x0752] != 2) {
      if (m[0x0237] < 0x30) return chain(m, kAFEA, 0);
      if (m[0x0710] != 6 && m[0x0710] != 7) return finish(m);
      if (m[0x0256] & 0xF0) return chain(m, kAFEA, 1);
      m[0x5D] = (m[0x0219] & 0x0F) ? 8 : 0;  // $03:B259
      chain(m, kAFEA, m[0x5D] ? 1 : 0);
      if (--m[0x06DE]) return;
      m[0x0E7F] = m[0x0E4F] = 1;
      m[0x0769]++;
      m[0x0760]++;
      callee_model::entry_code(m, image_);  // $04:C00B
      m[0x0757]++;
      return closing(m);
    }
    if (!m[0x0758]) {
      if (m[0x0237] == 0xB0)
        m[0x1600] = m[0x0E4E] = 4;
      else
        m[0x0E4E] = m[0x0237];
      m[0x0237] += 0xFF;  // $03:B22B
      if (m[0x0237] < 0x91) finish(m);
      return;
    }
    if (m[0x0399] != 0x60) return;
    uint8_t y = 0, a = 1;
    if (m[0x0237] >= 0x99) {
      m[0x28] = 3;
      m[0x05B4] = 8;
      y = 1;
      a = 8;
    }
    m[0x0716] = y;
    chain(m, kAFEA, a);
    if (m[0x0219] >= 0x48) finish(m);
  }
  static void finish(Ram& m) {
    m[0x0E4E] = 0;
    m[0x0F] = 8;
    m[0x0202] = 1;
    m[0x0752] = m[0x0716] = m[0x0758] = 0;
  }
};

TEST_F(State7, Paths) {
  struct Case {
    const char* name;
    uint8_t v752, v237, v710, v256, v6de, v758, v399, v219;
    int chain_a;         // -1: the chain did not run
    uint8_t v6de_after;  // when the chain ran: moved when $B259 ran it
    std::map<uint16_t, uint8_t> diff;  // when the chain did not run
  } cases[] = {
      {"below $30: the chain with A = 0", 0, 0x2F, 6, 0, 5, 0, 0x61, 0, 0, 5, {}},
      {"$0710 = 5: finishing",
       0,
       0x30,
       5,
       0,
       5,
       0,
       0x61,
       0,
       -1,
       0,
       {{0x0E4E, 0}, {0x000F, 8}, {0x0202, 1}, {0x0716, 0}}},
      {"$0256 = $10: the chain with A = 1", 0, 0x30, 7, 0x10, 5, 0, 0x61, 0, 1, 5, {}},
      {"$0256 = $60: the chain with A = 1", 0, 0x30, 7, 0x60, 5, 0, 0x61, 0, 1, 5, {}},
      {"$0256 = $20: the chain with A = 1", 0, 0x30, 7, 0x20, 5, 0, 0x61, 0, 1, 5, {}},
      {"$0256 = $40: the chain with A = 1", 0, 0x30, 7, 0x40, 5, 0, 0x61, 0, 1, 5, {}},
      {"countdown 5: $B259 runs the chain with A = 0, one pass", 0, 0x30, 7, 0x0F, 5, 0, 0x61, 0, 0, 4, {}},
      {"countdown 0 wraps", 0, 0x30, 6, 0, 0, 0, 0x61, 0, 0, 0xFF, {}},
      {"countdown, $0219 low bits set: the chain with A = 1", 0, 0x30, 6, 0, 5, 0, 0x61, 0x21, 1, 4, {}},
      {"countdown, $0219 = $02: the chain with A = 1", 0, 0x30, 6, 0, 5, 0, 0x61, 0x02, 1, 4, {}},
      {"countdown, $0219 = $04: the chain with A = 1", 0, 0x30, 6, 0, 5, 0, 0x61, 0x04, 1, 4, {}},
      {"countdown, $0219 = $08: the chain with A = 1", 0, 0x30, 6, 0, 5, 0, 0x61, 0x08, 1, 4, {}},
      {"mode 2, $B0: the signal, then $AF: not finished",
       2,
       0xB0,
       6,
       0,
       5,
       0,
       0x61,
       0,
       -1,
       0,
       {{0x1600, 4}, {0x0E4E, 4}, {0x0237, 0xAF}}},
      {"mode 2, $92: down to $91, not finished", 2, 0x92, 6, 0, 5, 0, 0x61, 0, -1, 0, {{0x0E4E, 0x92}, {0x0237, 0x91}}},
      {"mode 2, $91: down to $90, finished",
       2,
       0x91,
       6,
       0,
       5,
       0,
       0x61,
       0,
       -1,
       0,
       {{0x0E4E, 0}, {0x0237, 0x90}, {0x000F, 8}, {0x0202, 1}, {0x0752, 0}, {0x0716, 0}}},
      {"mode 2, waiting, $0399 not $60: nothing", 2, 0x98, 6, 0, 5, 1, 0x61, 0, -1, 0, {}},
      {"mode 2, waiting, $98: the chain with A = 1", 2, 0x98, 6, 0, 5, 1, 0x60, 0, 1, 5, {}},
      {"mode 2, waiting, $99: the chain with A = 8", 2, 0x99, 6, 0, 5, 1, 0x60, 0, 8, 5, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0752) = c.v752;
    ram(0x0237) = c.v237;
    ram(0x0710) = c.v710;
    ram(0x0256) = c.v256;
    ram(0x06DE) = c.v6de;
    ram(0x0758) = c.v758;
    ram(0x0399) = c.v399;
    ram(0x0219) = c.v219;
    ram(0x0E4E) = 0x44;
    ram(0x0716) = 0x44;
    ram(0x1600) = 0x44;
    ram(0x0202) = 0x44;
    ram(0x005D) = 0x33;
    const std::vector<uint8_t> before = snapshot();
    returned(call(fn_03_AF42_M1X1), c.name);
    Ram want = at_call();
    state7(want);
    ram_is(want, c.name);
    if (c.chain_a < 0) {
      EXPECT_EQ(changed(before), c.diff) << c.name;
      continue;
    }
    const bool by_b259 = c.v6de_after != c.v6de;
    EXPECT_EQ(ram(0x0B7A), 1) << c.name << ": entered at $AFEA";
    EXPECT_EQ(ram(0x000F), 7) << c.name;
    EXPECT_EQ(ram(0x06DE), c.v6de_after) << c.name;
    EXPECT_EQ(ram(0x005D), by_b259 ? (c.chain_a ? 8 : 0) : 0x33) << c.name << ": the speed $B259 sets";
  }
}

TEST_F(State7, TheChainGetsItsByteAndY) {
  struct Case {
    const char* name;
    uint8_t v752, v237, v256, v758, v399, v219;
    uint8_t ff4, v716, dp28, v5b4;
  } cases[] = {
      {"A = 0", 0, 0x2F, 0, 0, 0x61, 0, 0x00, 0x44, 0x44, 0x44},
      {"A = 1", 0, 0x30, 0x80, 0, 0x61, 0, 0x01, 0x44, 0x44, 0x44},
      {"$98: $0716 = 0, A = 1", 2, 0x98, 0, 1, 0x60, 0, 0x01, 0x00, 0x44, 0x44},
      {"$99: dp $28 = 3, $05B4 = 8, $0716 = 1, A = 8", 2, 0x99, 0, 1, 0x60, 0, 0x08, 0x01, 0x03, 0x08},
      {"$B259, $0219 = $10: A = 0", 0, 0x30, 0, 0, 0x61, 0x10, 0x00, 0x44, 0x44, 0x44},
      {"$B259, $0219 = $0F: A = 1", 0, 0x30, 0, 0, 0x61, 0x0F, 0x01, 0x44, 0x44, 0x44},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0752) = c.v752;
    ram(0x0237) = c.v237;
    ram(0x0256) = c.v256;
    ram(0x0758) = c.v758;
    ram(0x0399) = c.v399;
    ram(0x0219) = c.v219;
    ram(0x0716) = 0x44;
    ram(0x0028) = 0x44;
    ram(0x05B4) = 0x44;
    ram(0x000F) = 0x0B;  // the chain keeps $0FF4 as it gets it
    returned(call(fn_03_AF42_M1X1), c.name);
    Ram want = at_call();
    state7(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0FF4), c.ff4) << c.name;
    EXPECT_EQ(ram(0x0716), c.v716) << c.name;
    EXPECT_EQ(ram(0x0028), c.dp28) << c.name;
    EXPECT_EQ(ram(0x05B4), c.v5b4) << c.name;
  }
}

TEST_F(State7, AfterTheChainTheReferenceDecides) {
  struct Case {
    uint8_t v219;
    bool finished;
  } cases[] = {{0x47, false}, {0x48, true}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0752) = 2;
    ram(0x0758) = 1;
    ram(0x0399) = 0x60;
    ram(0x0237) = 0x98;
    ram(0x0219) = c.v219;
    returned(call(fn_03_AF42_M1X1));  // the chain clears $0FF4: no step of $0219
    Ram want = at_call();
    state7(want);
    ram_is(want);
    EXPECT_EQ(ram(0x000F), c.finished ? 8 : 7) << (int)c.v219;
    EXPECT_EQ(ram(0x0758), c.finished ? 0 : 1) << (int)c.v219;
    if (c.finished) {
      EXPECT_EQ((uint8_t)g_cpu.A, 0);
      EXPECT_EQ(g_cpu.flag_c, 1) << "A = 0 with the carry set";
    }
  }
}

TEST_F(State7, CountdownEndRunsTheClosingCalls) {
  ram(0x0237) = 0x30;
  ram(0x06DE) = 1;
  ram(0x0769) = 0xFF;
  ram(0x0760) = 0xFF;
  ram(0x0757) = 0xFF;
  ram(0x075F) = 2;
  ram(0x005D) = 0x33;
  for (uint16_t a : {0x0E67, 0x0772, 0x0722}) ram(a) = 0x55;
  returned(call(fn_03_AF42_M1X1));
  Ram want = at_call();
  state7(want);
  ram_is(want);
  EXPECT_EQ(ram(0x0B7A), 1) << "$B259 ran the chain first";
  EXPECT_EQ(ram(0x005D), 0) << "$0219 AND $0F is 0";
  EXPECT_EQ(ram(0x06DE), 0);
  EXPECT_EQ(ram(0x0E7F), 1);
  EXPECT_EQ(ram(0x0E4F), 1);
  EXPECT_EQ(ram(0x0769), 0x00) << "wraps";
  EXPECT_EQ(ram(0x0760), 0x00) << "wraps";
  EXPECT_EQ(ram(0x0757), 0x00) << "wraps";
  EXPECT_EQ(ram(0x0750), 0x45) << "$04:C00B ran";
  // $B248's closing stores, after the chain.
  EXPECT_EQ(ram(0x0E67), 1);
  EXPECT_EQ(ram(0x0772), 0);
  EXPECT_EQ(ram(0x0722), 0);
  EXPECT_EQ((uint8_t)g_cpu.A, 0);
  EXPECT_EQ(ram(0x000F), 7);
}

}  // namespace
