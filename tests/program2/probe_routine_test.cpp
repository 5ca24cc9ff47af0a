// Program 2, bank $03 on the machine: the probe routine $E309 with the
// stretch $E3A0 it shares (probes, scan, the hand-overs $E4C8, $E4D1 with
// its read of APU port 2 and $E526), the small routines $E514-$E61A, the
// guarded set-up $E625, the one-step move $E6B5 and the byte classifiers.
#include "callee_models_16_19.h"
#include "grid_image.h"

uint32_t fn_03_E309_M1X1(CpuState* cpu);
uint32_t fn_03_E3A0_M1X1(CpuState* cpu);
uint32_t bank_03_E514_M1X1(CpuState* cpu);
uint32_t fn_03_E5FA_M1X1(CpuState* cpu);
uint32_t fn_03_E601_M1X1(CpuState* cpu);
uint32_t fn_03_E619_M1X1(CpuState* cpu);
uint32_t fn_03_E61A_M1X1(CpuState* cpu);
uint32_t fn_03_E625_M1X1(CpuState* cpu);
uint32_t fn_03_E6B5_M1X1(CpuState* cpu);
uint32_t fn_03_E6FB_M1X1(CpuState* cpu);
uint32_t fn_03_E706_M1X1(CpuState* cpu);
uint32_t fn_03_E70D_M1X1(CpuState* cpu);
uint32_t fn_03_E71D_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntBE75 = 0x1F60;
constexpr uint16_t kCntD055 = 0x1F61;   // slots logged at $1F62 + n
constexpr uint16_t kCntBD2C = 0x1F70;
constexpr uint16_t kCntA885 = 0x1F71;
constexpr uint16_t kCnt8CEE = 0x1F72;
constexpr uint16_t kCntE6B5 = 0x1F73;

// APU port 2 as a case names it, and every read of it.
uint8_t s_port2 = 0;
int s_port2_reads = 0;
int read_port2(uint16_t address, uint8_t* value) {
  if (address != 0x2142) return 0;
  s_port2_reads++;
  *value = s_port2;
  return 1;
}

class ProbeRoutine : public Prog2 {
 protected:
  uint8_t rom(uint32_t a24) const { return image_[Prog2Image::offset(a24)]; }
  void SetUp() override { boot_with(false); }
  void TearDown() override {
    RtlRemoveApuPortReadObserver(read_port2);
    Prog2::TearDown();
  }
  void boot_with(bool move_standin, const std::function<void(Prog2Image&)>& more = {}) {
    boot([move_standin, &more](Prog2Image& img) {
      grid_tables(img);
      img.put(0x03EB3F, {0x01, 0x02, 0x03});        // start rows by class
      img.put(0x03E307, {0x40, 0x80});              // thresholds
      img.put(0x03E6F7, {0x20, 0x60, 0xA0, 0xE0});  // $E6FB's
      img.put(0x03E702, {0x10, 0x50, 0x90, 0xFE});  // $E706's: $FD below the last
      img.put(0x03E4C6, {0x5A, 0xA5});
      img.put(0x03E51D, {0x03, 0x05, 0x07, 0x09, 0xFF, 0x30, 0x60, 0x90, 0xC0});
      // A counting stand-in: $BE75's own code moves dp $A0 and the slot
      // cells the first code's cases read back.
      img.standin_counter(0x03BE75, kCntBE75, false);
      img.count_calls(0x03BD2C, kCntBD2C);
      img.count_calls(0x03A885, kCntA885);
      img.count_calls(0x048CEE, kCnt8CEE);
      if (move_standin) img.count_calls(0x03E6B5, kCntE6B5);
      // $05:D055: the slot logged (the port-two cases check the slots it
      // was handed, in order).
      img.standin(0x05D055, {0x5A, 0xAF, 0x61, 0x1F, 0x7E, 0xA8, 0x8A, 0x99, 0x62, 0x1F, 0xC8, 0x98, 0x8F,
                             0x61, 0x1F, 0x7E, 0x7A, 0x6B});
      img.own(kCntD055, kCntD055 + 9);
      if (more) more(img);
    });
    grid_empty();
    // The entry tests' cells as the cases assume them unless they set them
    // (class 0, threshold index 0); the update list empty.
    for (uint16_t a : {0x0716, 0x0704, 0x0714, 0x0754, 0x0028}) ram(a) = 0;
    set16(0x1700, 0);
    RtlAddApuPortReadObserver(read_port2);
    s_port2_reads = 0;
    s_port2 = 0;
  }
  // $E4C8 on the model: the byte found cleared through $E514, then
  // $03:9373's block records at the list's end with its scratch dp $00-$06,
  // $0773 := 6 and the list word on by $10; $0748 counted; then $03:BD2C
  // (counted).
  void hand_over(Ram& want) const {
    clear_through_pointer(want, 0);  // X as the lookup left it
    want[0x0748]++;
    want[kCntBD2C]++;
    callee_model::award_chain(want, 0xBD2C, 0, image_);
  }
  // $E514 with X = x: the byte at (dp $06),Y cleared, then $03:9373.
  void clear_through_pointer(Ram& want, uint8_t x) const {
    want[(uint32_t)callee_model::w16(want, 0x0006) + want[0x0002]] = 0;
    callee_model::queue_block(want, x, image_);
  }
  // $03:A885 (kind $33) and $04:8CEE, counted.
  void calls(Ram& m) const {
    m[kCntA885]++;
    m[kCnt8CEE]++;
    callee_model::slot_release(m, 0x33);
    callee_model::patch_stripe(m, image_);
  }
  // The stretch on the model to a code the scan found, on into $E526;
  // calls(m) for $03:A885 and $04:8CEE.
  template <class Calls>
  void scan_finds(Ram& want, const char* what, bool decimal, Calls calls) const {
    uint8_t code = 0;
    EXPECT_EQ(callee_model::probe_stretch(want, image_, decimal, &code), callee_model::ProbeStretch::kScanCode)
        << what;
    EXPECT_TRUE(callee_model::e706(image_, code)) << what;
    callee_model::scan_code(want, image_, code, decimal, calls);
  }
  // The stretch on the model to the code $FD at a probe, then $E4D1 with
  // the port's byte; the stand-in $05:D055 logs each slot.
  void port_two(Ram& want, uint8_t port, bool decimal) const {
    uint8_t code = 0;
    EXPECT_EQ(callee_model::probe_stretch(want, image_, decimal, &code), callee_model::ProbeStretch::kProbeCode);
    EXPECT_EQ(code, 0xFD);
    EXPECT_FALSE(callee_model::e706(image_, code));
    callee_model::port_two_pass(want, port, decimal, [](Ram& m, uint8_t x) { m[kCntD055 + 1 + m[kCntD055]++] = x; });
    clear_through_pointer(want, code >> 6);  // the X $E706 left, pulled back
  }
  // The stretch on the model to where it returns, nothing found.
  void stretch_returns(Ram& want, const char* what, bool decimal = false) const {
    uint8_t code = 0;
    EXPECT_EQ(callee_model::probe_stretch(want, image_, decimal, &code), callee_model::ProbeStretch::kReturned)
        << what;
  }
};

// The entry tests of $E309 and the update of dp $28; a pass that goes on
// sets $0480 and picks the start row into dp $EB.
TEST_F(ProbeRoutine, EntryTests) {
  struct Case {
    const char* name;
    uint8_t v716, dp0f, v704, dp28, dpbb, v237;
    uint8_t want28;
    bool sets0480, goes_on;
  } cases[] = {
      {"$0716 set returns at once", 1, 5, 0, 0, 1, 0x50, 0x00, false, false},
      {"dp $0F = 3 returns", 0, 3, 0, 0, 1, 0x50, 0x00, false, false},
      {"dp $0F = 4 goes on", 0, 4, 0, 0, 1, 0x50, 0x02, true, true},
      {"dp $0F = $0B returns", 0, 0x0B, 0, 0, 1, 0x50, 0x00, false, false},
      {"dp $0F = $0A goes on", 0, 0x0A, 0, 0, 1, 0x50, 0x02, true, true},
      {"dp $0F = $0C goes on", 0, 0x0C, 0, 3, 1, 0x50, 0x02, true, true},
      {"dp $28 = 1 stays", 0, 5, 0, 1, 1, 0x50, 0x01, true, true},
      {"dp $28 = 2 stays", 0, 5, 0, 2, 1, 0x50, 0x02, true, true},
      {"dp $28 = 4 stays", 0, 5, 0, 4, 1, 0x50, 0x04, true, true},
      {"$0704 set: dp $28 = 1", 0, 5, 1, 7, 1, 0x50, 0x01, true, true},
      {"dp $BB = 2 returns after dp $28", 0, 5, 0, 0, 2, 0x50, 0x02, false, false},
      {"$0237 = $CF returns after $0480", 0, 5, 0, 0, 1, 0xCF, 0x02, true, false},
      {"$0237 = $CE goes on", 0, 5, 0, 0, 1, 0xCE, 0x02, true, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0716) = c.v716;
    ram(0x000F) = c.dp0f;
    ram(0x0704) = c.v704;
    ram(0x0028) = c.dp28;
    ram(0x00BB) = c.dpbb;
    ram(0x0237) = c.v237;
    ram(0x00EB) = 0x77;
    const auto before = ram_now();
    returned(call(fn_03_E309_M1X1), c.name);
    Ram want = at_call();
    uint8_t code = 0;
    if (callee_model::probe_entry(want, image_, false, &code) != callee_model::ProbeEntry::kReturned) {
      EXPECT_EQ(code, 0) << c.name << ": the grid is empty";
      stretch_returns(want, c.name);
    }
    ram_is(want, c.name);
    if (c.v716 || c.dp0f == 3 || c.dp0f == 0x0B) {
      EXPECT_TRUE(changed_outside(before, {}).empty()) << c.name;
      continue;
    }
    EXPECT_EQ(ram(0x0028), c.want28) << c.name;
    EXPECT_EQ(ram(0x0480), c.sets0480 ? 0xFF : at_call()[0x0480]) << c.name;
    // A pass that goes on picks a start row ($EB3F+class) into dp $EB.
    EXPECT_EQ(ram(0x00EB) != 0x77, c.goes_on) << c.name;
  }
}

// The start row class and the threshold index.
TEST_F(ProbeRoutine, StartRowAndThreshold) {
  struct Case {
    const char* name;
    uint8_t v714, v754, v704, v237;
    uint8_t row;
    bool looked_up;
  } cases[] = {
      {"all zero: class 0", 0, 0, 0, 0x40, 0x01, true},
      {"$0704: class 1", 0, 0, 1, 0x40, 0x02, true},
      {"$0754 with $0704: class 2", 0, 1, 1, 0x80, 0x03, true},
      {"$0714: class 2, threshold index 1", 1, 0, 0, 0x7F, 0x03, false},
      {"threshold equal: looked up", 0, 0, 0, 0x40, 0x01, true},
      {"threshold one above: skipped", 0, 0, 0, 0x3F, 0x01, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x000F) = 5;
    ram(0x00BB) = 1;
    ram(0x0714) = c.v714;
    ram(0x0754) = c.v754;
    ram(0x0704) = c.v704;
    ram(0x0237) = c.v237;
    // The prefix's lookup (index 0, row dp $EB) finds $E9: through $E70D
    // into $E4C8, which counts $0748.
    ram(grid_cell(0, c.row)) = 0xE9;
    returned(call(fn_03_E309_M1X1), c.name);
    Ram want = at_call();
    uint8_t code = 0;
    const auto entry = callee_model::probe_entry(want, image_, false, &code);
    EXPECT_EQ(entry, c.looked_up ? callee_model::ProbeEntry::kLooked : callee_model::ProbeEntry::kSkipped) << c.name;
    if (entry == callee_model::ProbeEntry::kLooked) {
      EXPECT_TRUE(callee_model::hand_over_code(want, code)) << c.name;
      hand_over(want);
    } else {
      stretch_returns(want, c.name);
    }
    ram_is(want, c.name);
    EXPECT_EQ((uint8_t)(ram(0x0748) - at_call()[0x0748]), c.looked_up ? 1 : 0) << c.name;
    if (c.looked_up) {
      EXPECT_EQ(ram(0x1603), 1) << c.name;
      EXPECT_EQ(ram(0x00E4), 1) << c.name;
      EXPECT_EQ(ram(grid_cell(0, c.row)), 0) << c.name << ": the byte found is cleared";
      EXPECT_EQ(ram(kCntBD2C), 1) << c.name;
    }
  }
}

// The code the prefix found, by dp $A0, dp $04 and $E6FB.
TEST_F(ProbeRoutine, FirstCode) {
  struct Case {
    const char* name;
    uint8_t code, a0, low, dp5c, v78c;
    uint8_t want_a0, want_1600;
    int be75;
  } cases[] = {
      {"dp $A0 = $7F: straight on", 0x30, 0x7F, 4, 1, 0, 0x7F, 0x00, 0},
      {"dp $04 = 3: straight on", 0x30, 0x80, 3, 1, 0, 0x80, 0x00, 0},
      {"$E6FB C set, code $2A: dp $A0 only", 0x2A, 0x80, 4, 1, 0, 0x01, 0x00, 0},
      {"$E6FB C set, code $30: $1600 too", 0x30, 0x80, 4, 1, 0, 0x01, 0x01, 0},
      {"$E6FB C clear, dp $5C = 0", 0x15, 0x80, 4, 0, 0, 0x01, 0x00, 0},
      {"$E6FB C clear, $078C set", 0x15, 0x80, 4, 1, 0x10, 0x01, 0x00, 0},
      {"$E6FB C clear: $BE75, dp $A0 kept", 0x15, 0x80, 4, 1, 0, 0x80, 0x00, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x000F) = 5;
    ram(0x00BB) = 1;
    ram(0x0237) = (uint8_t)(0x40 | c.low);
    ram(0x00A0) = c.a0;
    ram(0x005C) = c.dp5c;
    ram(0x078C) = c.v78c;
    ram(grid_cell(0, 1)) = c.code;
    returned(call(fn_03_E309_M1X1), c.name);
    // The code's way by the case: dp $A0, $1600 and the count of the
    // stand-in $BE75; then the stretch, which finds nothing below row 1.
    Ram want = at_call();
    uint8_t code = 0;
    EXPECT_EQ(callee_model::probe_entry(want, image_, false, &code), callee_model::ProbeEntry::kLooked) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    want[0x00A0] = c.want_a0;
    if (c.want_1600) want[0x1600] = c.want_1600;
    want[kCntBE75] = (uint8_t)c.be75;
    stretch_returns(want, c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x00A0), c.want_a0) << c.name;
    EXPECT_EQ(ram(0x1600), c.want_1600 ? c.want_1600 : at_call()[0x1600]) << c.name;
    EXPECT_EQ(ram(kCntBE75), c.be75) << c.name;
  }
}

// $E3A0's probes and scan over an empty grid, and the codes they find.
TEST_F(ProbeRoutine, ProbesAndScan) {
  struct Case {
    const char* name;
    uint8_t v237, eb;
    uint8_t first, second;  // at rows eb + 1 and eb + 2
    uint8_t want_eb, want00, want01;
    int e4c8;               // the hand-over of $E9/$EA ran
  } cases[] = {
      {"empty: both passes, dp $EB + 5", 0x50, 0x10, 0, 0, 0x15, 0x00, 0x00, 0},
      {"first $E9: after one probe", 0x50, 0x10, 0xE9, 0x00, 0x10, 0xFF, 0xFF, 1},
      {"first 0, second $EA", 0x50, 0x10, 0x00, 0xEA, 0x10, 0xEA, 0x00, 1},
      {"$62 reads as zero", 0x50, 0x10, 0x62, 0x00, 0x15, 0x00, 0x00, 0},
      {"$0237 = $CF: no probes", 0xCF, 0x10, 0xE9, 0x00, 0x15, 0x00, 0xFF, 0},
      {"dp $EB = $FE wraps", 0x50, 0xFE, 0x00, 0x00, 0x03, 0x00, 0x00, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0237) = c.v237;
    ram(0x00EB) = c.eb;
    ram(0x0000) = 0xFF;
    ram(0x0001) = 0xFF;
    ram(grid_cell(0, (uint8_t)(c.eb + 1))) = c.first;
    ram(grid_cell(0, (uint8_t)(c.eb + 2))) = c.second;
    returned(call(fn_03_E3A0_M1X1), c.name);
    Ram want = at_call();
    uint8_t code = 0;
    const auto end = callee_model::probe_stretch(want, image_, false, &code);
    EXPECT_EQ(end, c.e4c8 ? callee_model::ProbeStretch::kHandOver : callee_model::ProbeStretch::kReturned) << c.name;
    if (end == callee_model::ProbeStretch::kHandOver) hand_over(want);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x00EB), c.want_eb) << c.name;
    EXPECT_EQ((uint8_t)(ram(0x0748) - at_call()[0x0748]), c.e4c8) << c.name;
    if (!c.e4c8) {
      EXPECT_EQ(ram(0x0000), c.want00) << c.name;
    }
  }
}

// The scan's bounds on $0237.
TEST_F(ProbeRoutine, ScanBounds) {
  struct Case {
    const char* name;
    uint8_t v237, eb;
    uint8_t want_eb;
  } cases[] = {
      {"$1F: the first lookup of each pass skipped", 0x1F, 0x10, 0x15},
      {"$E4: returns at once", 0xE4, 0x10, 0x13},
      {"$07: returns at step 26", 0x07, 0x10, 0x13},
      {"$D8: step 23 looks up, step 26 returns", 0xD8, 0x10, 0x13},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0237) = c.v237;
    ram(0x00EB) = c.eb;
    // The probes of the entry gate see the same empty grid.
    returned(call(fn_03_E3A0_M1X1), c.name);
    Ram want = at_call();
    stretch_returns(want, c.name);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x00EB), c.want_eb) << c.name;
  }
}

// Code $FD at the probe: APU port 2 read once; the slot pass calls $05:D055
// for the slots of code $2D in state 1, then the looked-up byte is cleared.
TEST_F(ProbeRoutine, PortTwoAndTheSlotPass) {
  for (uint8_t port : {0x0B, 0x0A, 0x0C}) {
    SetUp();
    s_port2 = port;
    ram(0x0237) = 0x50;
    ram(0x00EB) = 0x10;
    ram(0x1602) = 0x44;
    ram(grid_cell(0, 0x11)) = 0xFD;
    const uint8_t code[9] = {0x2D, 0x2D, 0x2C, 0x2D, 0, 0, 0, 0, 0x2D};
    const uint8_t state[9] = {0x01, 0x02, 0x01, 0x01, 0, 0, 0, 0, 0x01};
    for (int s = 0; s < 9; s++) {
      ram(0x001C + s) = code[s];
      ram(0x0010 + s) = state[s];
    }
    ram(0x021A + 3) = 0x10;
    ram(0x021A + 8) = 0x00;
    ram(0x073F) = 0x20;
    ram(0x0238 + 3) = 0x66;
    returned(call(fn_03_E3A0_M1X1));
    Ram want = at_call();
    port_two(want, port, false);
    ram_is(want, "port " + std::to_string(port));
    EXPECT_EQ(s_port2_reads, 1) << (int)port;
    EXPECT_EQ(ram(0x1602), port == 0x0B ? 0x44 : 0xF0) << (int)port;
    EXPECT_EQ(ram(0x0772), 0x00);
    EXPECT_EQ(ram(0x0770), 0x02);
    EXPECT_EQ(ram(0x005D), 0x18);
    ASSERT_EQ(ram(kCntD055), 3);
    EXPECT_EQ(ram(kCntD055 + 1), 0);
    EXPECT_EQ(ram(kCntD055 + 2), 3);
    EXPECT_EQ(ram(kCntD055 + 3), 8);
    EXPECT_EQ(ram(0x03AE), (uint8_t)(0x00 - 0x20));  // slot 8's: abs $0222 - $20
  }
}

TEST_F(ProbeRoutine, SlotPassSubtractionFollowsD) {
  for (bool decimal : {false, true}) {
    SetUp();
    g_cpu.flag_d = decimal;
    ram(0x0237) = 0x50;
    ram(0x00EB) = 0x10;
    // At column 0 the lookup's decimal sums find the same byte.
    ram(0x0219) = ram(0x0078) = 0;
    ram(grid_cell(0, 0x11)) = 0xFD;
    ram(0x001C + 3) = 0x2D;
    ram(0x0010 + 3) = 0x01;
    ram(0x021A + 3) = 0x10;
    ram(0x073F) = 0x20;
    returned(call(fn_03_E3A0_M1X1));
    Ram want = at_call();
    port_two(want, s_port2, decimal);
    ram_is(want, decimal ? "decimal" : "binary");
    EXPECT_EQ(ram(0x03AE), decimal ? 0x90 : 0xF0);
  }
}

// Codes on which $E706 answered C set: $28-$2A with dp $04 in $06-$09.
TEST_F(ProbeRoutine, CodesTwentyEightToTwentyA) {
  struct Case {
    const char* name;
    uint8_t code, low, dp0f, v237;
    uint8_t want0f;
    bool counted;  // $0202 = 1 and $0723 + 1
    bool calls;    // $A885 and $04:8CEE
  } cases[] = {
      {"dp $04 = 5: returns", 0x28, 0x05, 0x02, 0x55, 0x02, false, false},
      {"dp $04 = $0A: returns", 0x28, 0x0A, 0x02, 0x5A, 0x02, false, false},
      {"code $28, dp $0F = 5: straight to the end", 0x28, 0x06, 0x05, 0x56, 0x05, false, false},
      {"code $28, dp $0F = 4: counted, no calls", 0x28, 0x06, 0x04, 0x56, 0x04, true, false},
      {"code $29, dp $0F = 2: counted, calls", 0x29, 0x09, 0x02, 0x59, 0x04, true, true},
      {"code $2A, $0237 = $1F: dp $0F = 1", 0x2A, 0x06, 0x02, 0x16, 0x01, false, false},
      {"code $2A, $0237 = $20: dp $0F kept", 0x2A, 0x06, 0x02, 0x26, 0x02, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x000F) = c.dp0f;
    ram(0x0237) = c.v237;
    // The scan's first lookup (index 0's sub-position from $0219: dp $04)
    // finds the code; $0219's low nibble is the case's dp $04.
    ram(0x0219) = c.low;
    ram(0x00EB) = 0x10;
    ram(0x0723) = 0xFF;
    ram(0x0028) = 0x07;
    // The probes (rows $11, $12) and the scan's first lookup (row $13)
    // find nothing; its second lookup (row $14, step 27) finds the code.
    ram(grid_cell(0, 0x14)) = c.code;
    returned(call(fn_03_E3A0_M1X1), c.name);
    Ram want = at_call();
    scan_finds(want, c.name, false, [this](Ram& m) { calls(m); });
    ram_is(want, c.name);
    if (c.low < 6 || c.low > 9) {
      EXPECT_EQ(ram(0x0028), 0x07) << c.name << ": returned at once";
      continue;
    }
    EXPECT_EQ(ram(0x000F), c.want0f) << c.name;
    EXPECT_EQ(ram(0x0723), c.counted ? 0x00 : 0xFF) << c.name << ": $0723 wraps";
    EXPECT_EQ(ram(kCntA885), c.calls ? 1 : 0) << c.name;
    EXPECT_EQ(ram(kCnt8CEE), c.calls ? 1 : 0) << c.name;
    EXPECT_EQ(ram(0x0028), 0x03) << c.name;
    EXPECT_EQ(ram(0x005D), 0x00) << c.name;
  }
}

// A code the scan found that $E706 passes (its threshold bytes raised
// above $23 and $76 here), $76 or $23, with dp $28 zero and $0202 = 1: $0256's
// bits 4-5 dropped (with the sound request and dp $9A first when $0256 is
// not 0 and dp $9A is), $06DE by $071A when $0219's low nibble is not 0,
// dp $0F 8 to 2.
TEST_F(ProbeRoutine, FoundCodeOfTheSoundRequest) {
  struct Case {
    const char* name;
    uint8_t code, v256, dp9a, v219, v71a, dp0f;
    uint8_t want256, want9a, want6de, want0f;
    bool request;  // $1600 = 4, $07AF = 0
  } cases[] = {
      {"$76, $0256 $FF, dp $9A 0", 0x76, 0xFF, 0x00, 0xF6, 0x00, 0x08, 0xCF, 0x04, 0x5A, 0x02, true},
      {"$23, $0256 $30, dp $9A set, low nibble 0", 0x23, 0x30, 0x01, 0x30, 0x01, 0x07, 0x00, 0x01, 0x77, 0x07,
       false},
      {"$76, $0256 $CF, $071A set", 0x76, 0xCF, 0x00, 0x09, 0x01, 0x05, 0xCF, 0x04, 0xA5, 0x05, true},
      {"$23, $0256 0: no request", 0x23, 0x00, 0x00, 0x06, 0x00, 0x08, 0x00, 0x00, 0x5A, 0x02, false},
      // Any one bit of $0219's low nibble sets $06DE; bits 6 and 7 alone do not.
      {"$23, $0219 $01", 0x23, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00, 0x5A, 0x02, false},
      {"$23, $0219 $02", 0x23, 0x00, 0x00, 0x02, 0x00, 0x08, 0x00, 0x00, 0x5A, 0x02, false},
      {"$23, $0219 $04", 0x23, 0x00, 0x00, 0x04, 0x00, 0x08, 0x00, 0x00, 0x5A, 0x02, false},
      {"$23, $0219 $08", 0x23, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x5A, 0x02, false},
      {"$23, $0219 $40", 0x23, 0x00, 0x00, 0x40, 0x00, 0x08, 0x00, 0x00, 0x77, 0x02, false},
      {"$23, $0219 $80", 0x23, 0x00, 0x00, 0x80, 0x00, 0x08, 0x00, 0x00, 0x77, 0x02, false},
  };
  for (const Case& c : cases) {
    boot_with(false, [](Prog2Image& img) { img.put(0x03E702, {0x30, 0x80}); });
    ram(0x000F) = c.dp0f;
    ram(0x0237) = 0x55;
    ram(0x0219) = c.v219;
    ram(0x00EB) = 0x10;
    ram(0x0028) = 0x00;
    ram(0x0202) = 0x01;
    ram(0x0256) = c.v256;
    ram(0x009A) = c.dp9a;
    ram(0x071A) = c.v71a;
    ram(0x06DE) = 0x77;
    ram(0x07AF) = 0x77;
    ram(0x1600) = 0x77;
    // The probes (rows $11, $12) and the scan's first lookup (row $13)
    // find nothing; its second lookup (row $14) finds the code.
    ram(grid_cell(0, 0x14)) = c.code;
    returned(call(fn_03_E3A0_M1X1), c.name);
    Ram want = at_call();
    uint8_t code = 0;
    EXPECT_EQ(callee_model::probe_stretch(want, image_, false, &code), callee_model::ProbeStretch::kScanCode)
        << c.name;
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_FALSE(callee_model::e706(image_, code)) << c.name;
    want[0x0256] = c.want256;
    want[0x009A] = c.want9a;
    want[0x06DE] = c.want6de;
    want[0x000F] = c.want0f;
    if (c.request) {
      want[0x1600] = 0x04;
      want[0x07AF] = 0x00;
    }
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0256), c.want256) << c.name;
    EXPECT_EQ(ram(0x06DE), c.want6de) << c.name;
    EXPECT_EQ(ram(0x000F), c.want0f) << c.name;
    EXPECT_EQ(ram(0x1600), c.request ? 0x04 : 0x77) << c.name;
  }
}

// A probe's code below its quarter's threshold, not $FD and no class $E5FA
// stops, with $070E clear and dp $04 (the low nibble of $0237 the probe
// left) below 5: $E601 (no match), $0237 keeps its high nibble, the
// guarded set-up (gated off by dp $0B), dp $A0, $043C, $0284 and dp $28
// cleared, then the scan.
TEST_F(ProbeRoutine, ProbeCodeBelowItsThresholdGoesToTheSetUp) {
  for (uint8_t v237 : {0x53, 0xA4}) {
    SetUp();
    ram(0x0237) = v237;
    ram(0x00EB) = 0x10;
    ram(0x00A0) = 0x01;
    ram(0x070E) = 0x00;
    ram(0x000B) = 0x00;
    ram(0x043C) = ram(0x0284) = ram(0x0028) = 0x77;
    ram(grid_cell(0, 0x11)) = 0x41;
    returned(call(fn_03_E3A0_M1X1));
    Ram want = at_call();
    uint8_t code = 0;
    EXPECT_EQ(callee_model::probe_stretch(want, image_, false, &code),
              callee_model::ProbeStretch::kProbeCode);
    EXPECT_EQ(code, 0x41);
    EXPECT_FALSE(callee_model::e706(image_, code));
    want[0x0237] &= 0xF0;
    callee_model::guarded_setup(want, image_);
    want[0x00A0] = want[0x043C] = want[0x0284] = 0x00;
    want[0x0028] = 0x00;
    EXPECT_EQ(callee_model::probe_scan(want, image_, false, &code), callee_model::ProbeStretch::kReturned);
    ram_is(want, "$0237 = " + std::to_string(v237));
    EXPECT_EQ(ram(0x0237), v237 & 0xF0) << (int)v237;
  }
}

// The threshold loop: the highest index 4..1 whose byte $0237 reaches.
TEST_F(ProbeRoutine, ThresholdIndex) {
  struct Case {
    uint8_t v237, want;
  } cases[] = {{0x2F, 0x00}, {0x30, 0x01}, {0x90, 0x03}, {0xC0, 0x04}, {0xCE, 0x04}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x000F) = 0x02;
    ram(0x0237) = c.v237;
    ram(0x0219) = 0x07;
    ram(0x00EB) = 0x10;
    ram(grid_cell(0, 0x14)) = 0x29;
    returned(call(fn_03_E3A0_M1X1));
    Ram want = at_call();
    scan_finds(want, "threshold", false, [this](Ram& m) { calls(m); });
    ram_is(want, "threshold " + std::to_string(c.v237));
    EXPECT_EQ(ram(0x010F), c.want) << (int)c.v237;
    EXPECT_EQ(ram(0x070F), c.v237) << (int)c.v237;
    EXPECT_EQ(ram(0x1600), 0x46);
    EXPECT_EQ(ram(0x0713), 0x23);
  }
}

// The end of phase 7: $0219 and dp $78 anew, either from the word at
// $0082:$0223 plus 7 or from dp $06 and the tables by $0202.
TEST_F(ProbeRoutine, PositionAtTheEnd) {
  struct Case {
    const char* name;
    uint8_t v398, v3ae;
    uint16_t word;  // $0082 : $0223
    bool decimal;
    uint8_t v219, v71c, v202;
    bool by_word;
    uint8_t want202;
  } cases[] = {
      {"$03AE = $F8: the word + 7", 1, 0xF8, 0x00FC, false, 0x07, 0x00, 1, true, 0x02},
      {"decimal: $0099 + 7 = $0106", 1, 0xF8, 0x0099, true, 0x07, 0x00, 1, true, 0x02},
      {"$03AE = $F7: by the tables", 1, 0xF7, 0x00FC, false, 0x37, 0x10, 1, false, 0x01},
      {"$0398 = 0: by the tables", 0, 0xF8, 0x00FC, false, 0x37, 0x10, 1, false, 0x01},
      {"difference $0F: $0202 = 2", 0, 0x00, 0, false, 0x17, 0x08, 1, false, 0x02},
      {"difference $10 leaves $0202", 0, 0x00, 0, false, 0x27, 0x17, 1, false, 0x01},
  };
  for (const Case& c : cases) {
    SetUp();
    g_cpu.flag_d = c.decimal;
    ram(0x000F) = 0x05;
    ram(0x0398) = c.v398;
    ram(0x03AE) = c.v3ae;
    ram(0x0082) = (uint8_t)(c.word >> 8);
    ram(0x0223) = (uint8_t)c.word;
    ram(0x0219) = c.v219;
    ram(0x071C) = c.v71c;
    ram(0x071B) = 0x22;
    ram(0x0202) = c.v202;
    ram(0x0078) = 0x99;
    ram(0x0237) = 0x50;
    ram(0x00EB) = 0x10;
    // The scan's second lookup finds $29 (dp $0F = 5: on to step 24) with
    // dp $04 = $0219's low nibble, in $06-$09 for every case.
    ram(grid_cell(0, 0x14)) = 0x29;
    returned(call(fn_03_E3A0_M1X1), c.name);
    Ram want = at_call();
    scan_finds(want, c.name, c.decimal, [](Ram&) { ADD_FAILURE() << "dp $0F = 5 makes no calls"; });
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0202), c.want202) << c.name;
    if (c.by_word) {
      const uint16_t sum = c.decimal ? 0x0106 : (uint16_t)(c.word + 7);
      EXPECT_EQ(ram(0x0219), (uint8_t)sum) << c.name;
      EXPECT_EQ(ram(0x0078), (uint8_t)(sum >> 8)) << c.name;
      continue;
    }
    // dp $06 is the low byte of the pointer the scan's lookup left.
    const uint8_t dp06 = ram(0x0006);
    const uint8_t table[4] = {0x00, 0x03, 0x05, 0x07};  // $E51C+Y: $E51C is a code byte, 1-2 are the table's
    EXPECT_EQ(ram(0x0219), (uint8_t)((uint8_t)(dp06 << 4) + table[c.want202])) << c.name;
    const uint8_t hi[4] = {0x00, 0x07, 0x09, 0xFF};    // $E51E+Y
    EXPECT_EQ(ram(0x0078), dp06 == 0 ? (uint8_t)(0x22 + hi[c.want202]) : 0x99) << c.name;
  }
}

TEST_F(ProbeRoutine, SmallPredicates) {
  struct Case {
    TrovikEntryFn fn;
    uint8_t a;
    int z, c;
  } cases[] = {
      {fn_03_E5FA_M1X1, 0x61, 0, 0}, {fn_03_E5FA_M1X1, 0x62, 1, 1}, {fn_03_E5FA_M1X1, 0x63, 1, 1},
      {fn_03_E5FA_M1X1, 0x64, 0, 1}, {fn_03_E5FA_M1X1, 0xE2, 0, 1}, {fn_03_E61A_M1X1, 0x6E, -1, 0},
      {fn_03_E61A_M1X1, 0x71, -1, 0}, {fn_03_E61A_M1X1, 0x6F, -1, 1}, {fn_03_E61A_M1X1, 0x70, -1, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    g_cpu.A = c.a;
    g_cpu.X = 0x12;
    g_cpu.Y = 0x34;
    returned(call(c.fn));
    ram_is(at_call(), "a predicate writes nothing");
    if (c.z >= 0) {
      EXPECT_EQ(g_cpu.flag_z, c.z) << (int)c.a;
    }
    EXPECT_EQ(g_cpu.flag_c, c.c) << (int)c.a;
    EXPECT_EQ(g_cpu.A, c.a);
    EXPECT_EQ(g_cpu.X, 0x12);
    EXPECT_EQ(g_cpu.Y, 0x34);
  }
  for (uint8_t a : {0x70, 0x71}) {
    SetUp();
    g_cpu.A = a;
    const auto before = ram_now();
    returned(call(fn_03_E601_M1X1));
    if (a == 0x70)
      ram_is({{0x0709, 0x70}, {0x06DB, 0xF9}, {0x078E, 0x03}, {0x070E, 0x01}}, "$E601 on a match");
    else
      ram_is(at_call(), "$E601, no match");
    if (a == 0x70) {
      EXPECT_EQ(ram(0x0709), 0x70);
      EXPECT_EQ(ram(0x06DB), 0xF9);
      EXPECT_EQ(ram(0x078E), 0x03);
      EXPECT_EQ(ram(0x070E), 0x01);
      EXPECT_EQ(g_cpu.A, 0x01);
      EXPECT_EQ(g_cpu.flag_c, 1);
    } else {
      EXPECT_TRUE(changed_outside(before, {}).empty());
      EXPECT_EQ(g_cpu.A, 0x71);
      EXPECT_EQ(g_cpu.flag_c, 0);
    }
  }
  g_cpu.A = 0x1234;
  g_cpu.X = 0x56;
  returned(call(fn_03_E619_M1X1));
  ram_is(at_call(), "$E619");
  EXPECT_EQ(g_cpu.A, 0x1234);
  EXPECT_EQ(g_cpu.X, 0x56);
}

// $E514: the byte at (dp $06),Y cleared, carrying into the next bank; only
// A's low byte becomes zero.
TEST_F(ProbeRoutine, ClearThroughThePointer) {
  g_cpu.DB = 0x7E;
  ram(0x0006) = 0xF0;
  ram(0x0007) = 0xFF;
  ram(0x0002) = 0x20;
  ram(0x10010) = 0x99;
  ram(0x00010) = 0x98;
  g_cpu.A = 0xAB77;
  g_cpu.X = 0x05;
  returned(call(bank_03_E514_M1X1));
  Ram want = at_call();
  want[0x10010] = 0x00;
  // Then $03:9373 with X kept: $03:93C1's block records at the list's end
  // with its scratch dp $00-$06, $0773 := 6 and the list word on by $10.
  callee_model::queue_block(want, 0x05, image_, 0x7E);
  ram_is(want, "the clear, then $9373");
  EXPECT_EQ(ram(0x10010), 0x00);
  EXPECT_EQ(ram(0x00010), 0x98);
  EXPECT_EQ(ram(0x0773), 0x06) << "on through $9373";
}

// $E625: the guards, the selector and the row of the four-by-four table.
TEST_F(ProbeRoutine, GuardedSetUp) {
  struct Case {
    const char* name;
    uint8_t dp0b, dp00, dp01, sel, v75f, dp5c, v219;
    bool past, table;
    uint8_t want_sel, x;
  } cases[] = {
      {"bit 2 of dp $0B clear", 0x00, 0x15, 0x14, 2, 0, 0, 0x10, false, false, 0, 0},
      {"dp $01 = $13", 0x04, 0x15, 0x13, 2, 0, 0, 0x10, false, false, 0, 0},
      {"selector 0: step 3 and $1600 only", 0x04, 0x15, 0x14, 0, 0, 0, 0x10, true, false, 0, 0},
      {"selector 2, $075F = 0: 4", 0x04, 0x15, 0x14, 2, 0, 1, 0x10, true, true, 4, 0},
      {"selector 2, $075F = 7, dp $5C = 1: 6", 0x04, 0x15, 0x14, 2, 7, 1, 0x10, true, true, 6, 8},
      {"selector 2, $075F = 7, dp $5C = 2: 5", 0x04, 0x15, 0x14, 2, 7, 2, 0x10, true, true, 5, 4},
      {"selector 7 stays, row 3", 0x04, 0x15, 0x14, 7, 0, 0, 0x5F, true, true, 7, 12},
      {"$0219 = $60: column 1", 0x04, 0x15, 0x14, 7, 0, 0, 0x60, true, true, 7, 13},
      {"$0219 = $9F: column 1", 0x04, 0x15, 0x14, 7, 0, 0, 0x9F, true, true, 7, 13},
      {"$0219 = $A0: column 2", 0x04, 0x15, 0x14, 7, 0, 0, 0xA0, true, true, 7, 14},
      // Bit 2 of dp $0B alone gates; the selector's low two bits alone
      // pick the row.
      {"dp $0B $FB: bit 2 clear", 0xFB, 0x15, 0x14, 2, 0, 0, 0x10, false, false, 0, 0},
      {"dp $0B $FF, selector 2, $075F = 0: 4", 0xFF, 0x15, 0x14, 2, 0, 1, 0x10, true, true, 4, 0},
      {"selector $FB stays, row 3", 0x04, 0x15, 0x14, 0xFB, 0, 0, 0x5F, true, true, 0xFB, 12},
      {"selector $F8 stays, row 0", 0x04, 0x15, 0x14, 0xF8, 0, 0, 0x5F, true, true, 0xF8, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    boot([](Prog2Image& img) {
      for (int i = 0; i < 16; i++) img.put(0x0390D8 + i, {(uint8_t)(0x11 + i)});
      for (int i = 0; i < 0x108; i++) img.put(0x04C11C + i, {(uint8_t)(0xC0 + (i ^ 0x5A))});
    });
    // Cells the set-up clears hold a pattern first (so do their
    // neighbours), so that a store of zero shows.
    for (uint16_t a = 0x0740; a < 0x07C0; a++) ram(a) = 0xA5;
    ram(0x0256) = 0xA5;
    ram(0x0257) = 0xA5;
    ram(0x000B) = c.dp0b;
    ram(0x0000) = c.dp00;
    ram(0x0001) = c.dp01;
    ram(0x06D6) = c.sel;
    ram(0x075F) = c.v75f;
    ram(0x005C) = c.dp5c;
    ram(0x0219) = c.v219;
    ram(0x075D) = 0xFF;
    ram(0x0757) = 0x10;
    ram(0x0750) = 0x99;
    const auto before = ram_now();
    returned(call(fn_03_E625_M1X1), c.name);
    Ram want = at_call();
    callee_model::guarded_setup(want, image_);
    ram_is(want, c.name);
    if (!c.past) {
      EXPECT_TRUE(changed_outside(before, {}).empty()) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, (c.dp0b & 0x04) ? c.dp01 : 0x00) << c.name;
      continue;
    }
    EXPECT_EQ(ram(0x06DE), 0x30) << c.name;
    EXPECT_EQ(ram(0x000F), 0x03) << c.name;
    EXPECT_EQ(ram(0x07AE), 0x04) << c.name;
    EXPECT_EQ(ram(0x1600), 0x04) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, 0x04) << c.name;
    if (!c.table) {
      EXPECT_EQ(ram(0x0750), 0x99) << c.name;
      EXPECT_EQ(ram(0x075D), 0xFF) << c.name;
      continue;
    }
    EXPECT_EQ(ram(0x06D6), c.want_sel) << c.name;
    const uint8_t idx = (uint8_t)(0x11 + c.x - 1);
    EXPECT_EQ(ram(0x075F), idx) << c.name;
    EXPECT_EQ(ram(0x0750), rom(0x04C124 + rom(0x04C11C + idx))) << c.name;
    EXPECT_EQ(ram(0x075D), 0x00) << c.name << ": wraps";
    EXPECT_EQ(ram(0x0757), 0x11) << c.name;
    EXPECT_EQ(ram(0x1602), 0xF3) << c.name;
    EXPECT_EQ(ram(0x0E1A), 0xF3) << c.name;
  }
}

// $E6B5: one step of the 16-bit value by the direction and the signed byte.
TEST_F(ProbeRoutine, OneStepMove) {
  struct Case {
    const char* name;
    uint8_t dp00, dp5d, v219, dp78;
    bool decimal;
    uint8_t w219, w78, w00, bit;
    bool stepped;
  } cases[] = {
      {"dir 1, step 0: down", 0x01, 0x00, 0x00, 0x05, false, 0xFF, 0x04, 0xFF, 0, true},
      {"dir 0, step 0: up", 0x00, 0x00, 0xFF, 0x04, false, 0x00, 0x05, 0x00, 1, true},
      {"dir 1, step $90: skip", 0x01, 0x90, 0x10, 0x05, false, 0x10, 0x05, 0x01, 0, false},
      {"dir 3, step $80: skip", 0x03, 0x80, 0x10, 0x05, false, 0x10, 0x05, 0x03, 1, false},
      {"dir 3, step $01: skip", 0x03, 0x01, 0x10, 0x05, false, 0x10, 0x05, 0x03, 1, false},
      {"dir 3, step $81: up", 0x03, 0x81, 0x10, 0x05, false, 0x11, 0x05, 0x00, 1, true},
      {"decimal: $09 + 1 = $10", 0x00, 0x00, 0x09, 0x05, true, 0x10, 0x05, 0x00, 1, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      g_cpu.flag_d = c.decimal;
      ram(0x0000) = c.dp00;
      ram(0x005D) = c.dp5d;
      ram(0x0219) = c.v219;
      ram(0x0078) = c.dp78;
      ram(0x0480) = 0xFF;
      returned(call(fn_03_E6B5_M1X1), c.name);
      Ram want = at_call();
      callee_model::one_step(want, c.decimal);
      ram_is(want, c.name);
      EXPECT_EQ(ram(0x0219), c.w219) << c.name;
      EXPECT_EQ(ram(0x0078), c.w78) << c.name;
      EXPECT_EQ(ram(0x0000), c.w00) << c.name;
      EXPECT_EQ(ram(0x0480), (uint8_t) ~(1 << c.bit)) << c.name;
      EXPECT_EQ(ram(0x078D), c.stepped ? 0x10 : at_call()[0x078D]) << c.name;
      EXPECT_EQ(ram(0x005D), c.stepped ? 0x00 : c.dp5d) << c.name;
      EXPECT_EQ(g_cpu.X, c.bit + 1) << c.name;
      if (!c.stepped) {
        EXPECT_EQ(g_cpu.Y, c.dp5d) << c.name;
      }
      EXPECT_EQ(g_cpu.A & 0xFF, (uint8_t) ~(1 << c.bit)) << c.name;
    }
  });
}

TEST_F(ProbeRoutine, Classifiers) {
  struct Split {
    uint8_t a, x;
  } splits[] = {{0xC0, 3}, {0x3F, 0}, {0x40, 1}, {0x80, 2}};
  for (const Split& s : splits) {
    SetUp();
    g_cpu.A = s.a;
    g_cpu.flag_c = 1;
    returned(call(fn_03_E71D_M1X1));
    ram_is(at_call(), "$E71D writes nothing");
    EXPECT_EQ(g_cpu.X, s.x) << (int)s.a;
    EXPECT_EQ(g_cpu.Y, s.a) << (int)s.a;
    EXPECT_EQ(g_cpu.A & 0xFF, s.a) << (int)s.a;
    EXPECT_EQ(g_cpu.flag_c, 0) << (int)s.a;
    EXPECT_EQ(g_cpu.flag_n, s.a >> 7) << (int)s.a;
  }
  struct Threshold {
    TrovikEntryFn fn;
    uint8_t a;
    uint8_t c, z;
  } thresholds[] = {
      {fn_03_E6FB_M1X1, 0x20, 1, 1}, {fn_03_E6FB_M1X1, 0x1F, 0, 0}, {fn_03_E6FB_M1X1, 0x90, 0, 0},
      {fn_03_E6FB_M1X1, 0xA0, 1, 1}, {fn_03_E706_M1X1, 0x10, 1, 1}, {fn_03_E706_M1X1, 0x4F, 0, 0}, {fn_03_E706_M1X1, 0x50, 1, 1},
      {fn_03_E706_M1X1, 0x90, 1, 1}, {fn_03_E706_M1X1, 0x8F, 0, 0},
  };
  for (const Threshold& t : thresholds) {
    SetUp();
    g_cpu.A = t.a;
    returned(call(t.fn));
    ram_is(at_call(), "a threshold test writes nothing");
    EXPECT_EQ(g_cpu.flag_c, t.c) << (int)t.a;
    EXPECT_EQ(g_cpu.flag_z, t.z) << (int)t.a;
    EXPECT_EQ(g_cpu.A & 0xFF, t.a);
  }
  for (uint8_t a : {0xE8, 0xE9, 0xEA, 0xEB}) {
    for (bool decimal : {false, true}) {
      SetUp();
      g_cpu.flag_d = decimal;
      g_cpu.A = a;
      returned(call(fn_03_E70D_M1X1));
      const bool match = a == 0xE9 || a == 0xEA;
      if (match)
        ram_is({{0x1603, 0x01}}, "$E70D on a match");
      else
        ram_is(at_call(), "$E70D, no match");
      EXPECT_EQ(g_cpu.flag_c, match) << (int)a;
      EXPECT_EQ(g_cpu.A & 0xFF, match ? 0x01 : a) << (int)a;
      EXPECT_EQ(ram(0x1603), match ? 0x01 : at_call()[0x1603]) << (int)a;
    }
  }
}

}  // namespace
