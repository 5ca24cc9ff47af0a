// Program 2, bank $03, $A000-$A7FF on the machine: the life loss and the
// record hand-over with their shared tail, the table jump $A300 and the
// counter step $A315, the dispatch-only routines and the record exchange.
#include "callee_models.h"
#include "resume_check.h"

uint32_t fn_03_A300_M1X1(CpuState* cpu);
uint32_t fn_03_A315_M1X1(CpuState* cpu);
uint32_t bank_03_A0B6_M1X1(CpuState* cpu);
uint32_t bank_03_A142_M1X1(CpuState* cpu);
uint32_t fn_03_A675_M1X0(CpuState* cpu);
uint32_t fn_03_A675(CpuState* cpu);
uint32_t fn_03_A436(CpuState* cpu);
uint32_t fn_03_9EBA(CpuState* cpu);
uint32_t fn_03_A22B_M1X1(CpuState* cpu);
uint32_t fn_03_A280_M1X1(CpuState* cpu);
uint32_t bank_03_A287_M1X1(CpuState* cpu);
uint32_t fn_03_A060_M1X1(CpuState* cpu);
uint32_t bank_03_A1EF_M1X1(CpuState* cpu);
uint32_t bank_03_A22A_M1X1(CpuState* cpu);
uint32_t fn_03_A28F_M1X1(CpuState* cpu);
uint32_t fn_03_A294_M1X1(CpuState* cpu);

namespace {

constexpr uint16_t kCntA436 = 0x1F90;

// $03:A315 on a model of work RAM.
void counter_step(std::vector<uint8_t>& m) {
  if (!(++m[0x0726] & 0x0F)) {
    m[0x0726] = 0;
    m[0x0725]++;
  }
  m[0x06A0] = (uint8_t)((m[0x06A0] + 1) & 0x1F);
}

class TableJump : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.counter(0x03A436, kCntA436, false);
      img.word(0x03A315, 0xA000);  // entry 8 reads the first word of $A315's code
    });
  }
};

TEST_F(TableJump, EntryNumbers) {
  struct Case {
    uint8_t a;
    bool a315, a436, a000;
  } cases[] = {{0, true, false, false},  {4, true, false, false},  {0x84, true, false, false},
               {3, false, true, false},  {7, false, true, false},  {1, false, false, false},
               {6, false, false, false}, {8, false, false, true}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0726) = 0x01;
    ram(0x0EC9) = 0;
    set16(0x1A00, 0x0010);  // the two update lists' fill offsets within their buffers
    set16(0x1700, 0x0020);
    g_cpu.A = c.a;
    returned(call(fn_03_A300_M1X1), "entry");
    // $A315's counters, or the column records of $03:922D (entry 0).
    Ram want = at_call();
    if (c.a315) counter_step(want);
    want[kCntA436] = c.a436 ? 1 : 0;
    want[kCntA000] = c.a000 ? 1 : 0;
    if (!c.a315 && !c.a436 && !c.a000) callee_model::column_records(want, image_, 0);
    ram_is(want, "entry " + std::to_string(c.a));
    if (c.a315) {
      EXPECT_EQ(g_cpu.X, (uint8_t)(c.a << 1)) << (int)c.a;
      EXPECT_EQ(g_cpu.flag_c, c.a >> 7) << (int)c.a << ": the carry of the doubling reaches the target";
    }
  }
}

TEST_F(TableJump, Counters) {
  struct Case {
    uint8_t v726, v725, v6a0;
    uint8_t v726_after, v725_after, v6a0_after;
  } cases[] = {{0x0E, 3, 0x1F, 0x0F, 3, 0x00}, {0x0F, 3, 0x3F, 0x00, 4, 0x00}, {0xFF, 3, 0x05, 0x00, 4, 0x06},
               // The counters' high bits: only the low four and five count.
               {0xEE, 3, 0x7F, 0xEF, 3, 0x00}, {0x2F, 3, 0x9E, 0x00, 4, 0x1F},
               // Steps to each low bit alone, and to bits 6 and 7 with the low four clear.
               {0x00, 3, 0x1F, 0x01, 3, 0x00}, {0x03, 3, 0x1F, 0x04, 3, 0x00}, {0x07, 3, 0x1F, 0x08, 3, 0x00},
               {0x3F, 3, 0x1F, 0x00, 4, 0x00}, {0x7F, 3, 0x1F, 0x00, 4, 0x00}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0726) = c.v726;
    ram(0x0725) = c.v725;
    ram(0x06A0) = c.v6a0;
    returned(call(fn_03_A315_M1X1), "counters");
    Ram want = at_call();
    counter_step(want);
    EXPECT_EQ(want[0x0726], c.v726_after);
    EXPECT_EQ(want[0x0725], c.v725_after);
    EXPECT_EQ(want[0x06A0], c.v6a0_after);
    EXPECT_EQ((uint8_t)g_cpu.A, c.v6a0_after) << (int)c.v6a0;
    ram_is(want, "counters " + std::to_string(c.v726));
  }
}

class DispatchOnly : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03A0C8, {0x40, 0x50, 0x60, 0x70, 0x81, 0x82, 0x83, 0x84});
      // Markers: the guest code the alias may hand to (which tier ran).
      img.counter(0x03A675, 0x1F91, false);
      img.counter(0x03A436, 0x1F92, false);
      img.counter(0x039EBA, 0x1F93, false);
    });
  }
};

TEST_F(DispatchOnly, SelectorStep) {
  ram(0x073C) = 5;
  ram(0x0722) = 6;
  ram(0x0774) = 1;
  ram(0x0772) = 0xFF;
  returned(call(bank_03_A0B6_M1X1));
  Ram want = at_call();
  want[0x073C] = 0;
  want[0x0722] = 0;
  want[0x1602] = 0x0A;
  want[0x0774] = 2;
  want[0x0772] = 0;  // wraps
  ram_is(want, "");
}

TEST_F(DispatchOnly, FirstOamEntry) {
  struct Case {
    uint8_t b78, f06;
    uint8_t b78_after, c00, v801;
  } cases[] = {{0x0F, 0, 0x10, 3, 0x81}, {0x1F, 1, 0x20, 2, 0x82}, {0xFF, 3, 0x00, 2, 0x84},
               // Bit 4 alone decides, whatever bits 5-7.
               {0xEE, 0, 0xEF, 2, 0x81}, {0xCF, 1, 0xD0, 3, 0x82}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0B78) = c.b78;
    ram(0x0F06) = c.f06;
    returned(call(bank_03_A142_M1X1), "entry");
    Ram want = at_call();
    want[0x0B78] = c.b78_after;
    want[0x0C00] = c.c00;
    want[0x0800] = 0x40;
    want[0x0801] = c.v801;  // : the table by $0F06, not the entry's byte
    want[0x0802] = 0x60;
    want[0x0803] = 0x70;
    ram_is(want, "");
  }
}

TEST_F(DispatchOnly, CounterWithWideIndexes) {
  struct Case {
    uint16_t w;
    uint8_t v10b, v10c;
    uint16_t after;
  };
  std::vector<Case> cases = {
      {0xFFFE, 0, 7, 0x0000}, {0xFFFE, 5, 0, 0x0001}, {0x1234, 0, 0xFF, 0x1236}, {0x1234, 0xFA, 0, 0x1237}};
  for (int b = 0; b < 8; b++) cases.push_back({0x1234, (uint8_t)(1 << b), 0, 0x1237});  // any one bit counts
  for (const Case& c : cases) {
    SetUp();
    g_cpu.flag_x = 0;
    cpu_mirrors_to_p(&g_cpu);
    set16(0x072C, c.w);
    ram(0x010B) = c.v10b;
    ram(0x010C) = c.v10c;
    ram(0x072B) = 9;
    returned(call(fn_03_A675_M1X0), "counter");
    Ram want = at_call();
    put16(want, 0x072C, c.after);  //  
    want[0x010B] = 0;
    want[0x010C] = c.v10c;  // the high half is only read
    want[0x072B] = 0;
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 0);
    ram_is(want, "");
  }
}

TEST_F(DispatchOnly, AliasesHandOtherWidthsAndUntranslatedRoutinesToTheInterpreter) {
  set16(0x072C, 0x0010);
  returned(call(fn_03_A675), "8-bit indexes");
  Ram want = at_call();
  want[0x1F91] = 1;
  put16(want, 0x072C, 0x0010);
  ram_is(want, "");
  SetUp();
  g_cpu.flag_x = 0;
  cpu_mirrors_to_p(&g_cpu);
  set16(0x072C, 0x0010);
  ram(0x010B) = 0;
  returned(call(fn_03_A675), "16-bit indexes");
  want = at_call();
  put16(want, 0x072C, 0x0012);
  want[0x010B] = want[0x072B] = 0;
  ram_is(want, "");
  SetUp();
  returned(call(fn_03_A436), "interpreter only");
  want = at_call();
  want[0x1F92] = 1;
  ram_is(want, "");
  returned(call(fn_03_9EBA), "interpreter only");
  want = at_call();
  want[0x1F93] = 1;
  ram_is(want, "");
}

class RecordExchange : public Prog2 {
 protected:
  void SetUp() override {
    Prog2::SetUp();
    for (int k = 0; k < 7; k++) {
      ram(0x075A + k) = (uint8_t)(0x10 + k);
      ram(0x0761 + k) = (uint8_t)(0x20 + k);
    }
    ram(0x0754) = 1, ram(0x077F) = 2, ram(0x0756) = 3, ram(0x0780) = 4, ram(0x07FC) = 5, ram(0x0781) = 6;
    ram(0x0753) = 0x40;
    ram(0x077A) = 1;
  }
  std::vector<uint8_t> cells() const {
    std::vector<uint8_t> v(g_ram + 0x0750, g_ram + 0x0790);
    v.push_back(ram(0x07FC));
    v.push_back(ram(0x0EC2));
    return v;
  }
};

TEST_F(RecordExchange, NoExchange) {
  struct Case {
    uint8_t v77a, v761, f03;
    bool carry;
  } cases[] = {{0, 0x20, 1, true}, {0, 0x20, 0, false}, {1, 0x80, 1, true}, {1, 0xFF, 0, false}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x077A) = c.v77a;
    ram(0x0761) = c.v761;
    ram(0x0F03) = c.f03;
    returned(call(fn_03_A22B_M1X1), "no exchange");
    ram_is(at_call(), "no exchange: $077A " + std::to_string(c.v77a) + ", $0761 " + std::to_string(c.v761));
    EXPECT_EQ(g_cpu.flag_c, c.carry ? 1 : 0) << (int)c.v77a << " " << (int)c.v761;
  }
}

TEST_F(RecordExchange, ExchangeIsItsOwnInverse) {
  // The player byte's bit 0 turns, every other bit clear or set.
  for (uint8_t v753 : {0x40, 0xBE}) {
    SetUp();
    ram(0x0753) = v753;
    ram(0x0761) = 0x7F;
    g_cpu.Y = 0x33;
    const std::vector<uint8_t> before = cells();
    returned(call(fn_03_A22B_M1X1));
    Ram want = at_call();
    EXPECT_TRUE(callee_model::exchange(want));
    ram_is(want, "exchanged");
    EXPECT_EQ(g_cpu.flag_c, 0);
    EXPECT_EQ(g_cpu.X, 0xFF);
    EXPECT_EQ(g_cpu.Y, 0x33);
    for (int k = 0; k < 7; k++) {
      EXPECT_EQ(ram(0x075A + k), k ? 0x20 + k : 0x7F) << k;
      EXPECT_EQ(ram(0x0761 + k), 0x10 + k) << k;
    }
    EXPECT_EQ(ram(0x0754), 2);
    EXPECT_EQ(ram(0x077F), 1);
    EXPECT_EQ(ram(0x0780), 3);
    EXPECT_EQ(ram(0x0781), 5);
    EXPECT_EQ(ram(0x0753), v753 ^ 1);
    EXPECT_EQ(ram(0x0EC2), v753 ^ 1);
    returned(call(fn_03_A22B_M1X1), "again");
    want = at_call();
    EXPECT_TRUE(callee_model::exchange(want));
    ram_is(want, "exchanged back");
    std::vector<uint8_t> after = cells();
    after.back() = before.back();  // $0EC2 keeps the last value written
    EXPECT_TRUE(after == before);
    EXPECT_EQ(ram(0x0EC2), v753);
  }
}

TEST_F(RecordExchange, CarryRuleAndTheLongForm) {
  for (uint8_t carry : {0, 1}) {
    SetUp();
    ram(0x0F03) = 1;
    g_cpu.flag_c = carry;
    returned(call(fn_03_A280_M1X1));
    ram_is(at_call(), "kept");
    EXPECT_EQ(g_cpu.flag_c, carry) << "kept";
  }
  g_cpu.flag_c = 1;
  ram(0x0F03) = 0;
  returned(call(fn_03_A280_M1X1));
  ram_is(at_call(), "cleared");
  EXPECT_EQ(g_cpu.flag_c, 0) << "cleared";
  SetUp();
  g_cpu.DB = 0x7E;
  g_cpu.PB = 0x03;
  returned(call(bank_03_A287_M1X1, 3));
  Ram want = at_call();
  EXPECT_EQ(g_cpu.DB, 0x7E);
  EXPECT_TRUE(callee_model::exchange(want));  // exchanged with DB $03
  EXPECT_EQ(want[0x0754], 2);
  EXPECT_EQ(g_cpu.flag_c, 0);
  ram_is(want, "the long form");
}

}  // namespace

namespace {

// ---- life loss and record hand-over ------------------------------------------------

class HandOver : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03A050, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                         0x88});
    });
    ram(0x0F03) = 0;  // nothing exchanged leaves the carry clear
  }
  // The steps on a model of work RAM (D = 0). The shared tail.
  void shared_tail(Ram& m) const {
    callee_model::entry_code(m, image_);
    if (!m[0x1680] && !m[0x077A]) {
      m[0x0754] = 1;
      m[0x0756] = 0;
    }
    m[0x0757]++;
    m[0x0747] = m[0x0F] = m[0x0772] = 0;
    m[0x0770] = 1;
  }
  // $03:A060.
  void life_loss(Ram& m) const {
    m[0x0E7F] = m[0x0E67] = 1;
    m[0x0722] = 0;
    if (--m[0x075A] & 0x80) {
      m[0x0772] = 0;
      m[0x0770] = 3;
      return;
    }
    const uint8_t x = (uint8_t)(2 * m[0x075F] + ((m[0x075C] & 2) ? 1 : 0));
    const uint8_t b = image_[Prog2Image::offset(0x03A050 + x)];
    uint8_t v = (m[0x075C] & 1) ? (b & 0x0F) : (b >> 4);
    if (v > m[0x071A]) v = 0;
    m[0x075B] = v;
    callee_model::exchange(m);
    shared_tail(m);
  }
  // $03:A1EF.
  void hand_over(Ram& m) const {
    if (!callee_model::exchange(m) && m[0x0F03]) {
      m[0x07FD] = m[0x075F];
      m[0x0772] = m[0x07B0] = m[0x0770] = 0;
      return;
    }
    shared_tail(m);
  }
  // Work-RAM bytes a call changed, below $1E00 (the stack page of the test
  // frame stays out).
  static std::vector<uint16_t> changed(const std::vector<uint8_t>& before) {
    std::vector<uint16_t> out;
    for (uint32_t a = 0; a < 0x1E00; a++)
      if (g_ram[a] != before[a] && (a < 0x0100 || a >= 0x0200)) out.push_back((uint16_t)a);
    return out;
  }
};

TEST_F(HandOver, OutOfLivesWritesOnlyItsFiveCells) {
  for (uint8_t lives : {0x00, 0x81}) {
    SetUp();
    ram(0x075A) = lives;
    ram(0x0722) = 7;
    ram(0x0772) = 4;
    ram(0x000F) = 6;
    frame(2);
    const std::vector<uint8_t> before(g_ram, g_ram + sizeof g_ram);
    note_ram();
    returned(fn_03_A060_M1X1(&g_cpu), "out of lives");
    Ram want = at_call();
    EXPECT_EQ(changed(before), (std::vector<uint16_t>{0x0722, 0x075A, 0x0770, 0x0772, 0x0E67, 0x0E7F})) << (int)lives;
    life_loss(want);
    EXPECT_EQ(want[0x0770], 3);
    ram_is(want, "lives " + std::to_string(lives));
  }
}

TEST_F(HandOver, LifeLossTakesTheValueFromTheTableCappedByTheLimit) {
  struct Case {
    uint8_t v75f, v75c, v71a;
    uint8_t v75b;
  } cases[] = {
      {2, 3, 0x0F, 0x0C},  // X = 5, low nibble of $BC
      {2, 2, 0x0F, 0x0B},  // X = 5, high nibble
      {2, 1, 0x0F, 0x0A},  // X = 4, low nibble of $9A
      {0, 0, 0x01, 0x01},  // X = 0, high nibble of $12: 1, within the limit
      {3, 1, 0x08, 0x00},  // X = 6, low nibble of $DE: 14 > 8
      // Bits 1 and 0 alone pick the entry and the nibble.
      {2, 0x93, 0x0F, 0x0C},  // X = 5, low nibble of $BC
      {2, 0x6C, 0x0F, 0x09},  // X = 4, high nibble of $9A
      {2, 0x91, 0x0F, 0x0A},  // bits 7 and 4 pick nothing: X = 4, low nibble of $9A
      {3, 0x01, 0x0F, 0x0E},  // X = 6, low nibble of $DE: the byte's bit 6 is no part of it
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x075A) = 1;
    ram(0x075F) = c.v75f;
    ram(0x075C) = c.v75c;
    ram(0x071A) = c.v71a;
    ram(0x075B) = 0x99;
    returned(call(fn_03_A060_M1X1), "life loss");
    Ram want = at_call();
    life_loss(want);
    EXPECT_EQ(want[0x075B], c.v75b);
    ram_is(want, "selection " + std::to_string(c.v75f) + " " + std::to_string(c.v75c));
  }
  // The limit itself is kept: 9 with $071A = 9; with 8 it becomes 0.
  boot([](Prog2Image& img) { img.put(0x03A050, {0x90}); });
  for (uint8_t limit : {9, 8}) {
    ram(0x075A) = 1;
    ram(0x075F) = 0;
    ram(0x075C) = 0;
    ram(0x071A) = limit;
    returned(call(fn_03_A060_M1X1), "limit");
    Ram want = at_call();
    life_loss(want);
    EXPECT_EQ(want[0x075B], limit == 9 ? 9 : 0);
    ram_is(want, "limit " + std::to_string(limit));
  }
}

TEST_F(HandOver, TheSharedTail) {
  struct Case {
    uint8_t v1680, v77a;
    bool reset;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    for (TrovikEntryFn fn : {fn_03_A060_M1X1, bank_03_A1EF_M1X1}) {
      SetUp();
      ram(0x075A) = 1;
      ram(0x0761) = 0x80;  // nothing to exchange
      ram(0x1680) = c.v1680;
      ram(0x077A) = c.v77a;
      ram(0x0754) = 5;
      ram(0x0756) = 2;
      ram(0x0757) = 0xFF;
      ram(0x0747) = 9;
      ram(0x000F) = 6;
      ram(0x075F) = 9;  // the entry code lookup zeroes it
      returned(call(fn), "tail");
      Ram want = at_call();
      if (fn == fn_03_A060_M1X1)
        life_loss(want);
      else
        hand_over(want);
      EXPECT_EQ(want[0x0754], c.reset ? 1 : 5);
      EXPECT_EQ(want[0x0750], 0x45);
      ram_is(want, "tail " + std::to_string(c.v1680) + std::to_string(c.v77a));
    }
  }
}

TEST_F(HandOver, HandOverWithNothingExchangedKeepsTheRow) {
  ram(0x077A) = 0;
  ram(0x0F03) = 1;  // carry set
  ram(0x075F) = 9;
  ram(0x0772) = 3;
  ram(0x07B0) = 4;
  ram(0x0770) = 5;
  ram(0x0750) = 0x11;
  ram(0x000F) = 6;
  returned(call(bank_03_A1EF_M1X1));
  Ram want = at_call();
  hand_over(want);
  EXPECT_EQ(want[0x07FD], 9);
  EXPECT_EQ(g_cpu.flag_c, 1);
  ram_is(want, "nothing exchanged");
}

// The two short entries on their own: $A22A is the shared tail's RTS and
// changes nothing; $A28F stores $FF to $06C9 of the caller's data bank and
// returns with A = $FF.
TEST_F(HandOver, FinalReturnAndTheFlagStoreOnTheirOwn) {
  for (uint8_t db : {0x03, 0x7F}) {
    SetUp();
    g_cpu.DB = db;
    lone_return(bank_03_A22A_M1X1, "$A22A");
    std::vector<uint8_t> want = ram_now();
    want[(db == 0x7F ? 0x10000u : 0u) + 0x06C9] = 0xFF;
    returned(call(fn_03_A28F_M1X1), "$A28F");
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << "$A28F, DB $" << std::hex << (int)db << ": $" << a << " is $" << (int)ram(a) << ", want $"
                    << (int)want[a];
    EXPECT_EQ(g_cpu.A, 0x12FF) << "8-bit A";
    EXPECT_EQ(g_cpu.X, 0x56);
    EXPECT_EQ(g_cpu.Y, 0x78);
    EXPECT_EQ(g_cpu.DB, db);
  }
}

TEST_F(HandOver, StoppedAtTheFinalReturnResumesThere) {
  ram(0x075A) = 3;
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_A060_M1X1, bank_03_A22A_M1X1, 0x03A22A), 0);
  SetUp();
  frame(2);
  EXPECT_GT(prog2_resume_check(bank_03_A1EF_M1X1, bank_03_A22A_M1X1, 0x03A22A), 0);
  SetUp();
  frame(2);
  EXPECT_GT(prog2_resume_check(fn_03_A28F_M1X1, fn_03_A294_M1X1, 0x03A294), 0);
  EXPECT_EQ(ram(0x06C9), 0xFF);
  EXPECT_EQ(g_cpu.A & 0xFF, 0xFF);
}

}  // namespace
