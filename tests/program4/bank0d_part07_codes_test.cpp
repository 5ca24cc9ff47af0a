// Program 4's tally entries $0D:BB27/$BB2D/$BB30, the pointed-byte
// replacement $0D:BC49, the aligned placement $0D:BCE2, the code dispatch
// $0D:BD01/$BD83 and the companion-slot routines $0D:BD8F-$0D:BE0F, on the
// machine. Each run is compared, work RAM whole, with a model: the
// routine's own steps, with its callees of other routines entered
// directly on the way.
#include "bank0d_b000_fixture.h"

uint32_t bank_0D_BB27_M1X1(CpuState* cpu);
uint32_t fn_0D_BB2D_M1X1(CpuState* cpu);
uint32_t fn_0D_BB30_M1X1(CpuState* cpu);
uint32_t bank_0D_BC49_M1X1(CpuState* cpu);
uint32_t bank_0D_BCE2_M1X1(CpuState* cpu);
uint32_t bank_0D_BD01_M1X1(CpuState* cpu);
uint32_t bank_0D_BD83_M1X1(CpuState* cpu);
uint32_t bank_0D_BD8F_M1X1(CpuState* cpu);
uint32_t bank_0D_BDB4_M1X1(CpuState* cpu);
uint32_t bank_0D_BDDB_M1X1(CpuState* cpu);
uint32_t fn_0D_BE0F_M1X1(CpuState* cpu);
uint32_t fn_0D_98AA_M1X1(CpuState* cpu);
uint32_t fn_0D_983D_M1X1(CpuState* cpu);
uint32_t bank_0D_9046_M1X1(CpuState* cpu);
uint32_t bank_0D_9061_M1X1(CpuState* cpu);
uint32_t bank_0D_BA46_M1X1(CpuState* cpu);
uint32_t bank_0D_BDB4_M1X1(CpuState* cpu);
uint32_t fn_0D_BEAD_M1X1(CpuState* cpu);
uint32_t bank_0D_BF46_M1X1(CpuState* cpu);
uint32_t bank_0D_FD56_M1X1(CpuState* cpu);
uint32_t bank_0D_FDE7_M1X1(CpuState* cpu);
uint32_t bank_0D_F39C_M1X1(CpuState* cpu);
uint32_t bank_0D_F348_M1X1(CpuState* cpu);

namespace {

// What every routine of this window leaves: its steps in work RAM, the
// callees of other routines entered directly.
class Bank0dCodes : public Bank0dB000 {
 protected:
  // The digit rows the records copy at 0, no change pending for $0D:98AA,
  // the record list empty.
  static void counters() {
    for (uint16_t a = 0x07C8; a <= 0x07EB; a++) ram(a) = 0;
    for (uint16_t a = 0x0144; a <= 0x014A; a++) ram(a) = 0;
    ram(0x1700) = 0;
  }
  // The shared tail of the tally entries.
  static void tally_tail() {
    const uint8_t y = ram(0x1700);
    if (!ram(0x16F6 + y)) ram(0x16F6 + y) = ram(0x16F2 + y) == 2 ? 0x24 : 0x28;
    g_cpu.X = ram(0x9E);
    g_cpu.Y = y;
  }
  void bb27() const {
    g_cpu.Y = rom(0x0DBAFB);
    enter(fn_0D_98AA_M1X1);
    bb2d();
  }
  void bb2d() const {
    g_cpu.A = rom(0x0DBAFD);
    enter(fn_0D_983D_M1X1);
    tally_tail();
  }
  // The index of A in the code table $BD6E (entries 20 down to 0), -1 for none.
  int code_index(uint8_t a) const {
    for (int y = 20; y >= 0; y--)
      if (rom(0x0DBD6E + y) == a) return y;
    return -1;
  }
  static uint8_t& pointed(uint8_t y) { return ram((uint16_t)((ram(0x07) << 8 | ram(0x06)) + y)); }
  // $0D:BDB4: the offset one row back; the marker there cleared, counted,
  // and slot 8 claimed through $0D:BA46.
  static void step_back() {
    g_cpu.X = ram(0x03F0);
    if (!ram(0x02)) return;
    ram(0x02) -= 0x10;
    g_cpu.Y = ram(0x02);
    if (pointed(ram(0x02)) != 0xEA) return;
    pointed(ram(0x02)) = 0;
    ram(0x1603) = 1;
    ram(kCnt9046)++;
    enter_watched(bank_0D_9046_M1X1);
    g_cpu.X = ram(0x03F0);
    enter(bank_0D_BA46_M1X1);
  }
  static void companions() {
    const uint8_t x = (uint8_t)g_cpu.X;
    ram(0x03F3 + x) = ram(0x0226 + x);
    ram(0x6A + x) = ram(0x6C + x) = 0xF0;
    ram(0xAF + x) = 0xFC;
    ram(0x0449 + x) = ram(0x044B + x) = 0;
    ram(0x87 + x) = ram(0x85 + x);
    ram(0x0228 + x) = ram(0x0226 + x);
    ram(0x0246 + x) = (uint8_t)(ram(0x0244 + x) + 8);
    ram(0xAD + x) = 0xFA;
  }
  void bd8f() const {
    step_back();
    ram(0x03EE + g_cpu.X) = 1;
    if (!ram(0x1603)) ram(0x1603) = 7;
    companions();
    ram(0xA0) = 0xFE;
    ram(0x014A) = 5;
    bb27();
    g_cpu.X = ram(0x03F0);
  }
  static void placed() {
    const uint8_t x = (uint8_t)g_cpu.X;
    const unsigned lo = ram(0x0219) + 8u;
    ram(0x0226 + x) = ram(0x0E16) = (uint8_t)(lo & 0xF0);
    ram(0x85 + x) = ram(0x03EC + x) = ram(0x0E17) = (uint8_t)(ram(0x78) + (lo >> 8));
    ram(0xC8 + x) = ram(0xBB);
  }
  // $0D:BD01 up to its hand-over: the handler of a found code is the
  // logger at the pointer the fixture's table names (tag given).
  void bd01(int handler_tag) const {
    step_back();
    const uint8_t x = (uint8_t)g_cpu.X;
    ram(0x1600) = 1;
    ram(0x6A + x) = ram(0x0449 + x) = ram(0xA0) = 0;
    ram(0xAD + x) = 0xFE;
    const int i = code_index(ram(0x05));
    if (i < 0) return;
    const int k = i < 13 ? i : i - 6;
    ram(0x04) = rom(0x0DBD33 + 2 * k);
    ram(0x05) = rom(0x0DBD34 + 2 * k);
    if (handler_tag >= 0) note((uint8_t)handler_tag, x);
  }
};

using Bank0dTallyEntries = Bank0dCodes;

TEST_F(Bank0dTallyEntries, LastRecordsFirstDigit) {
  struct Case {
    const char* what;
    uint8_t a, first, digit;  // A; at an unchanged end index: the bytes 16 and 12 before it
    uint8_t end, want;
  } cases[] = {
      {"no record, digit set", 0x55, 0x02, 0x07, 0x20, 0x07},
      {"no record, digit 0 after a 2", 0x55, 0x02, 0x00, 0x20, 0x24},
      {"no record, digit 0", 0x55, 0x07, 0x00, 0x20, 0x28},
      {"$FA: row 0 only", 0xFA, 0x00, 0x00, 0x30, 0x24},
      {"$4F: rows 0 then 5", 0x4F, 0x00, 0x00, 0x40, 0x28},
  };
  for (const Case& c : cases) {
    reset();
    counters();
    ram(0x1700) = 0x20;
    ram(0x16F2 + 0x20) = c.first;
    ram(0x16F6 + 0x20) = c.digit;
    ram(0x9E) = 0x03;
    g_cpu.A = c.a;
    const Ram want = built([] {
      enter(fn_0D_983D_M1X1);
      tally_tail();
    });
    returned(call(fn_0D_BB30_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x1700), c.end) << c.what;
    EXPECT_EQ(ram(0x16F6 + c.end), c.want) << c.what;
    EXPECT_EQ(g_cpu.X, 3) << c.what;
    EXPECT_EQ(g_cpu.Y, c.end) << c.what;
  }
}

TEST_F(Bank0dTallyEntries, CallersDigitsAndTheRomSelectors) {
  // $BB27: the caller's digits into the counter $BAFB names (ending at
  // $07C8 + $0B), cleared; then the records $BAFD names (rows 5 and 0).
  for (uint8_t d : {0x00, 0x03}) {
    reset();
    counters();
    ram(0x0770) = 1;
    ram(0x07D3) = 0x04;
    ram(0x0149) = d;
    const Ram want = built([this] { bb27(); });
    returned(call(bank_0D_BB27_M1X1));
    ram_is(want, "$BB27");
    EXPECT_EQ(ram(0x07D3), 0x04) << (int)d;
    EXPECT_EQ(ram(0x07D2), d) << (int)d;
    EXPECT_EQ(ram(0x0149), 0) << (int)d;
    EXPECT_EQ(ram(0x1700), 32) << (int)d;
  }
  reset();
  counters();
  const Ram want = built([this] { bb2d(); });
  returned(call(fn_0D_BB2D_M1X1), "$BB2D");
  ram_is(want, "$BB2D");
  EXPECT_EQ(ram(0x1700), 32);
  EXPECT_EQ(ram(0x16F2 + 32), 0x02);
  EXPECT_EQ(ram(0x16F2 + 16), 0x58);
  reset();
  resumes_as_whole(bank_0D_BB27_M1X1, 0x0DBB2D, fn_0D_BB2D_M1X1, "$BB27 at $BB2D");
}

class Bank0dPointedByte : public Bank0dCodes {
 protected:
  // $0D:BC49 with the caller's A.
  void bc49() const {
    const uint8_t pushed = (uint8_t)g_cpu.A;
    const uint8_t x = ram(0x03F0);
    g_cpu.X = x;
    g_cpu.Y = ram(0x0754);
    g_cpu.A = ram(0x35 + x) = ram(0x0754) ? 0x11 : 0x12;
    note(kTag9061, x);
    enter_watched(bank_0D_9061_M1X1);
    ram(0x03E6 + x) = ram(0x02);
    ram(0x03E8 + x) = ram(0x06);
    const uint8_t b = pointed(ram(0x02));
    ram(0x00) = b;
    uint8_t a = ram(0x0754) ? b : 0;
    if (code_index(b) >= 0) {
      ram(0x35 + x) = 0x11;
      a = 0xFD;
      if (b == 0x54 || b == 0x5A) {
        if (!ram(0x06BC)) {
          ram(0x07AD) = 0x0B;
          ram(0x06BC)++;
        }
        a = ram(0x07AD) ? b : 0xFD;
      }
    }
    ram(0x03EA + x) = a;
    g_cpu.X = x;
    placed();
    pointed(ram(0x02)) = 0x2C;
    ram(0x078C) = 0x10;
    ram(0x05) = pushed;
    const int y = ram(0x0714) || ram(0x0754) ? 1 : 0;
    ram(0x0244 + x) = (uint8_t)((ram(0x0237) + rom(0x0DBC47 + y)) & 0xF0);
    g_cpu.X = x;
    g_cpu.Y = ram(0x35 + x);
    enter(ram(0x35 + x) == 0x11 ? bank_0D_BD01_M1X1 : bank_0D_BD8F_M1X1);
    ram(0x03F0) ^= 0x01;
  }
  static constexpr uint16_t kAt = 0x0520;  // the pointer $0500 plus the offset $20
  void SetUp() override {
    Bank0dB000::SetUp();
    ram(0x06) = 0x00;
    ram(0x07) = 0x05;
    ram(0x02) = 0x20;
    ram(0x0714) = 0;
    counters();
  }
};

TEST_F(Bank0dPointedByte, ModeValueAndHandOverBySlot) {
  struct Case {
    const char* what;
    uint8_t byte, x754, x6bc, x7ad;
    uint8_t mode, value;
    bool bd01;
    uint8_t x6bc_after, x7ad_after;
  } cases[] = {
      {"not listed", 0x77, 0, 0, 0, 0x12, 0x00, false, 0, 0},
      {"not listed, $0754 set", 0x77, 1, 0, 0, 0x11, 0x77, true, 0, 0},
      {"listed", 0x20, 0, 0, 0, 0x11, 0xFD, true, 0, 0},
      {"the first $54", 0x54, 0, 0, 0, 0x11, 0x54, true, 1, 0x0B},
      {"a later $5A", 0x5A, 0, 1, 0x0B, 0x11, 0x5A, true, 1, 0x0B},
      {"a $54 once $07AD is 0", 0x54, 0, 1, 0, 0x11, 0xFD, true, 1, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    const uint8_t x = 1;
    ram(0x03F0) = x;
    ram(kAt) = c.byte;
    ram(0x0510) = 0x33;  // not the marker: the step back changes only $02
    ram(0x0754) = c.x754;
    ram(0x06BC) = c.x6bc;
    ram(0x07AD) = c.x7ad;
    ram(0x0237) = 0x39;
    g_cpu.A = 0x6A;
    const uint8_t v1600 = ram(0x1600);
    const Ram want = built([this] { bc49(); });
    returned(call(bank_0D_BC49_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x35 + x), c.mode) << c.what;
    EXPECT_EQ(ram(0x03EA + x), c.value) << c.what;
    EXPECT_EQ(ram(0x06BC), c.x6bc_after) << c.what;
    EXPECT_EQ(ram(0x07AD), c.x7ad_after) << c.what;
    EXPECT_EQ(ram(kAt), 0x2C) << c.what;
    EXPECT_EQ(ram(0x03F0), 0) << c.what;
    EXPECT_EQ(a(), 0) << c.what;
    EXPECT_EQ(ram(0x03E6 + x), 0x20) << c.what;
    EXPECT_EQ(ram(0x03E8 + x), 0x00) << c.what;
    EXPECT_EQ(ram(0x05), 0x6A) << c.what;
    EXPECT_EQ(ram(0x078C), 0x10) << c.what;
    EXPECT_EQ(ram(0x0244 + x), (0x39 + rom(0x0DBC47 + (c.x754 ? 1 : 0))) & 0xF0) << c.what;
    EXPECT_EQ(ram(0x1600), c.bd01 ? 1 : v1600) << c.what;   // $BD01's store
    EXPECT_EQ(ram(0xA0), c.bd01 ? 0x00 : 0xFE) << c.what;  // $BD8F's
    EXPECT_TRUE(called(kTag9061)) << c.what;
  }
  // The slot number flips bit 0 only (on the path to $BD01: $BD8F's
  // request flag $03EE + 2 would be $03F0 itself).
  SetUp();
  ram(0x03F0) = 2;
  ram(0x0754) = 1;
  ram(kAt) = 0x77;
  const Ram want = built([this] { bc49(); });
  returned(call(bank_0D_BC49_M1X1), "slot 2");
  ram_is(want, "slot 2");
  EXPECT_EQ(ram(0x03F0), 3);
}

TEST_F(Bank0dPointedByte, AlignedPlacement) {
  struct Case {
    uint8_t low, lo_want, hi_want;
  } cases[] = {{0xF8, 0x00, 0x13}, {0xF7, 0xF0, 0x12}, {0x09, 0x10, 0x12}};
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 2;
    g_cpu.X = x;
    g_cpu.Y = 0x44;
    ram(0x0219) = c.low;
    ram(0x78) = 0x12;
    ram(0xBB) = 0x5C;
    const Ram want = built(placed);
    EXPECT_EQ(cycles_of(bank_0D_BCE2_M1X1), 50u);  // one block, the RTS included
    ram_is(want, "placement " + std::to_string(c.low));
    for (uint16_t lo : {0x0226 + x, 0x0E16}) EXPECT_EQ(ram(lo), c.lo_want) << (int)c.low;
    for (uint16_t hi : {0x85 + x, 0x03EC + x, 0x0E17}) EXPECT_EQ(ram(hi), c.hi_want) << (int)c.low;
    EXPECT_EQ(ram(0xC8 + x), 0x5C);
    EXPECT_EQ(a(), 0x5C);
    EXPECT_EQ(g_cpu.X, x);
    EXPECT_EQ(g_cpu.Y, 0x44);
  }
}

class Bank0dCodeDispatch : public Bank0dCodes {
 protected:
  // The pointer entries 1, 7, 12 and 14 to handlers that log their tag.
  void callee_standins(Bank0dImage& img) override {
    Bank0dB000::callee_standins(img);
    const struct {
      int entry;
      uint8_t tag;
    } handlers[] = {{1, 0xA1}, {7, 0xA7}, {12, 0xAC}, {14, 0xAE}};
    uint16_t at = 0xBBB0;
    for (const auto& h : handlers) {
      img.put(0x0DBD33 + 2 * h.entry, {(uint8_t)at, (uint8_t)(at >> 8)});
      img.logger(0x0D0000 | at, h.tag);
      at += 0x18;
    }
    img.put(0x0DBD6E + 5, {0x11});  // the code $11 at index 0 and at 5
  }
};

TEST_F(Bank0dCodeDispatch, TableSearch) {
  struct Case {
    uint8_t a, y, c;
  } cases[] = {{0x11, 5, 1}, {0x20, 1, 1}, {0x5A, 20, 1}, {0x54, 13, 1}, {0x99, 0xFF, 0}, {0x12, 0xFF, 0}};
  for (const Case& c : cases) {
    reset();
    g_cpu.A = c.a;
    g_cpu.X = 0x37;
    const Ram want = ram_now();
    returned(call(bank_0D_BD83_M1X1));
    ram_is(want, "search " + std::to_string(c.a));
    EXPECT_EQ(g_cpu.Y, c.y) << (int)c.a;
    EXPECT_EQ(g_cpu.flag_c, c.c) << (int)c.a;
    EXPECT_EQ(a(), c.a) << (int)c.a;
    EXPECT_EQ(g_cpu.X, 0x37) << (int)c.a;
  }
}

TEST_F(Bank0dCodeDispatch, HandlerByFoldedIndex) {
  struct Case {
    uint8_t code;
    int tag;  // -1: not listed
  } cases[] = {{0x20, 0xA1}, {0x26, 0xA7}, {0x54, 0xA7}, {0x31, 0xAC}, {0x64, 0xAC}, {0x5A, 0xAE}, {0x99, -1}};
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 1;
    ram(0x03F0) = x;
    ram(0x05) = c.code;
    ram(0x6A + x) = 0x55;
    ram(0x0449 + x) = 0x55;
    ram(0xA0) = 0x55;
    const Ram want = built([&] { bd01(c.tag); });
    returned(call(bank_0D_BD01_M1X1), std::to_string(c.code));
    ram_is(want, "code " + std::to_string(c.code));
    EXPECT_EQ(ram(0x1600), 1);
    EXPECT_EQ(ram(0x6A + x), 0);
    EXPECT_EQ(ram(0x0449 + x), 0);
    EXPECT_EQ(ram(0xA0), 0);
    EXPECT_EQ(ram(0xAD + x), 0xFE);
    if (c.tag < 0) {
      EXPECT_TRUE(calls().empty());
      EXPECT_EQ(g_cpu.flag_c, 0);
      EXPECT_EQ(g_cpu.Y, 0xFF);
      EXPECT_EQ(a(), c.code);
    } else {
      EXPECT_EQ(tags(), std::vector<uint8_t>{(uint8_t)c.tag}) << (int)c.code;
    }
  }
}

class Bank0dCompanions : public Bank0dCodes {
 protected:
  // $0D:BE0F for the slot in X.
  static void state_update() {
    const uint8_t x0 = (uint8_t)g_cpu.X, st = ram(0x35 + x0);
    if (!st) return;
    const uint8_t n = st & 0x0F;
    g_cpu.X = (uint8_t)(x0 + 13);
    if (n == 1) {
      enter(bank_0D_BF46_M1X1);
      g_cpu.X = ram(0x9E);
      enter(bank_0D_FD56_M1X1);
      enter(bank_0D_FDE7_M1X1);
      note(kTagF348, (uint8_t)g_cpu.X);
      enter_watched(bank_0D_F348_M1X1);
      const uint8_t x = (uint8_t)g_cpu.X;
      ram(0x35 + x) = 1;
      if (!((uint8_t)((ram(0x0244 + x) & 0x0F) - 5) & 0x80)) return;
      ram(0x03EE + x) = 1;
      ram(0x35 + x) = 0;
      return;
    }
    enter(bank_0D_BF46_M1X1);
    enter(fn_0D_BEAD_M1X1);
    g_cpu.X = (uint8_t)(x0 + 15);
    enter(bank_0D_BF46_M1X1);
    enter(fn_0D_BEAD_M1X1);
    g_cpu.X = ram(0x9E);
    enter(bank_0D_FD56_M1X1);
    enter(bank_0D_FDE7_M1X1);
    note(kTagF39C, (uint8_t)g_cpu.X);
    enter_watched(bank_0D_F39C_M1X1);
    const uint8_t x = (uint8_t)g_cpu.X;
    if (!ram(0xC8 + x)) return;
    if (ram(0x0246 + x) > 0xF0) ram(0x0246 + x) = 0xF0;
    if (ram(0x0244 + x) >= 0xF0) ram(0x35 + x) = 0;
  }
};

TEST_F(Bank0dCompanions, StepBack) {
  struct Case {
    const char* what;
    uint8_t off, byte, off_after, y;
    bool marker;
  } cases[] = {
      {"offset 0", 0x00, 0xEA, 0x00, 0x00, false},  // the marker one row back is not looked at
      {"offset 5 wraps", 0x05, 0x33, 0xF5, 0xF5, false},
      {"the marker", 0x20, 0xEA, 0x10, 0xFF, true},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0770) = 1;
    ram(0x03F0) = 1;
    ram(0x06) = 0x00;
    ram(0x07) = 0x05;
    ram(0x02) = c.off;
    ram((uint16_t)(0x0500 + (uint8_t)(c.off - 0x10))) = c.byte;
    counters();
    const Ram before = ram_now();
    const Ram want = built(step_back);
    returned(call(bank_0D_BDB4_M1X1), c.what);
    ram_is(want, c.what);
    // With the marker found the tally's display records follow, and dp
    // $02 is theirs: the marker cleared one row back shows the step.
    if (!c.marker) {
      EXPECT_EQ(ram(0x02), c.off_after) << c.what;
    }
    EXPECT_EQ(ram(kCnt9046), c.marker ? 1 : 0) << c.what;
    EXPECT_EQ(ram(0x1603), c.marker ? 1 : before[0x1603]) << c.what;
    if (c.marker) {
      EXPECT_EQ(ram(0x0510), 0) << c.what;
      EXPECT_EQ(ram(0x0748), (uint8_t)(before[0x0748] + 1)) << c.what;  // $BA46 claimed slot 8
      EXPECT_EQ(g_cpu.X, 8) << c.what;
    } else {
      EXPECT_EQ(g_cpu.X, 1) << c.what;
      EXPECT_EQ(g_cpu.Y, c.y) << c.what;
    }
  }
}

TEST_F(Bank0dCompanions, FlagCompanionsAndTally) {
  for (uint8_t f : {0x00, 0x02}) {
    reset();
    ram(0x0770) = 1;
    ram(0x03F0) = 1;
    ram(0x1603) = f;
    ram(0x0226 + 1) = 0x44;
    counters();
    const Ram want = built([this] { bd8f(); });
    returned(call(bank_0D_BD8F_M1X1));
    ram_is(want, "$BD8F " + std::to_string(f));
    EXPECT_EQ(ram(0x1603), f ? f : 7) << (int)f;
    EXPECT_EQ(ram(0x03EE + 1), 1);
    EXPECT_EQ(ram(0xA0), 0xFE);
    EXPECT_EQ(ram(0x07D3), 5);  // $014A = 5 added by $BB27
    EXPECT_EQ(ram(0x014A), 0);
    EXPECT_EQ(ram(0x0228 + 1), 0x44);  // $BDDB ran
    EXPECT_EQ(g_cpu.X, 1);
  }
}

TEST_F(Bank0dCompanions, CompanionSetUpInOneBlock) {
  const uint8_t x = 1;
  g_cpu.X = x;
  g_cpu.Y = 0x21;
  ram(0x0226 + x) = 0x77;
  ram(0x85 + x) = 0x03;
  ram(0x0244 + x) = 0xFC;
  ram(0x0449 + x) = ram(0x044B + x) = 0x99;
  const Ram want = built(companions);
  EXPECT_EQ(cycles_of(bank_0D_BDDB_M1X1), 85u);
  ram_is(want, "$BDDB");
  EXPECT_EQ(ram(0x03F3 + x), 0x77);
  EXPECT_EQ(ram(0x6A + x), 0xF0);
  EXPECT_EQ(ram(0x6C + x), 0xF0);
  EXPECT_EQ(ram(0xAD + x), 0xFA);
  EXPECT_EQ(ram(0xAF + x), 0xFC);
  EXPECT_EQ(ram(0x0449 + x), 0);
  EXPECT_EQ(ram(0x044B + x), 0);
  EXPECT_EQ(ram(0x87 + x), 0x03);
  EXPECT_EQ(ram(0x0228 + x), 0x77);
  EXPECT_EQ(ram(0x0246 + x), 0x04);  // $FC + 8, the carry dropped
  EXPECT_EQ(a(), 0xFA);
  EXPECT_EQ(g_cpu.X, x);
  EXPECT_EQ(g_cpu.Y, 0x21);
}

TEST_F(Bank0dCompanions, StateUpdate) {
  struct Case {
    const char* what;
    uint8_t state, c8, x244, x246;
    uint8_t state_after, x246_after, request;
    std::vector<uint8_t> tags;
    bool second;
  } cases[] = {
      {"idle", 0x00, 1, 0xF0, 0xF8, 0x00, 0xF8, 0, {}, false},
      {"two, $C8 zero", 0x12, 0, 0xF0, 0xF8, 0x12, 0xF8, 0, {kTagF39C}, true},
      {"two, clamped, ended", 0x12, 1, 0xF0, 0xF8, 0x00, 0xF0, 0, {kTagF39C}, true},
      {"two, $F0 kept, running", 0x12, 1, 0xEF, 0xF0, 0x12, 0xF0, 0, {kTagF39C}, true},
      {"nibble 0 is two", 0x10, 1, 0xE0, 0x20, 0x10, 0x20, 0, {kTagF39C}, true},
      {"nibble 3 is two", 0x13, 1, 0xE0, 0x20, 0x13, 0x20, 0, {kTagF39C}, true},
      {"nibble 5 is two", 0x15, 1, 0xE0, 0x20, 0x15, 0x20, 0, {kTagF39C}, true},
      {"nibble 9 is two", 0x19, 1, 0xE0, 0x20, 0x19, 0x20, 0, {kTagF39C}, true},
      {"one, low nibble 4: ended", 0x11, 1, 0x34, 0x20, 0x00, 0x20, 1, {kTagF348}, false},
      {"one, low nibble 5: state 1", 0x11, 1, 0x35, 0x20, 0x01, 0x20, 0, {kTagF348}, false},
      // The low nibbles by their bits one at a time, the high bits set.
      {"one, low nibble 6: state 1", 0x11, 1, 0x36, 0x20, 0x01, 0x20, 0, {kTagF348}, false},
      {"one, low nibble 8: state 1", 0x11, 1, 0x38, 0x20, 0x01, 0x20, 0, {kTagF348}, false},
      {"one, $C4: ended", 0x11, 1, 0xC4, 0x20, 0x00, 0x20, 1, {kTagF348}, false},
      {"one, state $F1: low nibble 5", 0xF1, 1, 0x35, 0x20, 0x01, 0x20, 0, {kTagF348}, false},
  };
  for (const Case& c : cases) {
    reset();
    const uint8_t x = 1;
    g_cpu.X = x;
    ram(0x9E) = x;
    ram(0x35 + x) = c.state;
    ram(0xC8 + x) = c.c8;
    ram(0x0244 + x) = c.x244;
    ram(0x0246 + x) = c.x246;
    // The two companion elements at rest.
    for (int n : {x + 13, x + 15}) ram(0xA0 + n) = ram(0x043C + n) = ram(0x041C + n) = 0;
    const Ram before = ram_now();
    const Ram want = built(state_update);
    returned(call(fn_0D_BE0F_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x35 + x), c.state_after) << c.what;
    EXPECT_EQ(ram(0x0246 + x), c.x246_after) << c.what;
    EXPECT_EQ(ram(0x03EE + x), c.request ? c.request : before[0x03EE + x]) << c.what;
    EXPECT_EQ(tags(), c.tags) << c.what;
    EXPECT_EQ(g_cpu.X, x) << c.what;
    const bool first = c.state != 0;
    EXPECT_EQ(ram(0x043C + x + 13), first ? 0x50 : 0) << c.what;  // $BF46 on companion X + 13
    EXPECT_EQ(ram(0x043C + x + 15), c.second ? 0x50 : 0) << c.what;
  }
}

}  // namespace
