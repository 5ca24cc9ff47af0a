// Program 2, bank $03 on the machine: the time counter step $B816, the
// digit counter transfer step $D809, the counter award chain $BD2C-$BD64 and the slot search and
// set-up $BC59, $BC73, $BC8E, $BCA7, with the real digit adder, record
// writer and lives counter.
#include "callee_models_14_15.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_B816_M1X1(CpuState* cpu);
uint32_t fn_03_BD2C_M1X1(CpuState* cpu);
uint32_t fn_03_BD50_M1X1(CpuState* cpu);
uint32_t fn_03_BD55_M1X1(CpuState* cpu);
uint32_t fn_03_BD5E_M1X1(CpuState* cpu);
uint32_t fn_03_BD64_M1X1(CpuState* cpu);
uint32_t fn_03_BC59_M1X1(CpuState* cpu);
uint32_t bank_03_BC73_M1X1(CpuState* cpu);
uint32_t fn_03_BC8E_M1X1(CpuState* cpu);
uint32_t fn_03_BCA7_M1X1(CpuState* cpu);
uint32_t bank_03_D809_M1X1(CpuState* cpu);

namespace {

// The award chain's tables: digit indexes $0B/$11 for the add of 1, $11/$23
// for the add of 20; record codes $EE (no record) and $FF (two records).
// Records 0-5 of the digit record table hold one tile each.
class Award : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      img.put(0x03BD26, {0x0B, 0x11, 0x11, 0x23, 0xEE, 0xFF});
      for (uint32_t k = 0; k < 6; k++) {
        img.put(0x039C64 + 4 * k, {0x44, 0x00, 0x01});
        img.put(0x039C7C + k, {0x24});
      }
    });
    ram(0x0770) = 1;
    ram(0x1700) = 0x10;
    ram(0x009E) = 0x05;
    // The digit counters the chain adds into, its pending addend, the
    // current player and the record selector (code $EE: no record).
    for (uint16_t a = 0x07C8; a <= 0x07EB; a++) ram(a) = 0;
    for (uint16_t a = 0x0144; a <= 0x014A; a++) ram(a) = 0;
    ram(0x0753) = ram(0x0EC3) = 0;
  }
  void chain(Ram& m, uint16_t from, uint8_t a) const { callee_model::award_chain(m, from, a, image_); }
  // $BCA7: the first free slot of 8, 7 and 6 (8 when none is) into $06B7;
  // the carry as it leaves it.
  static uint8_t search(Ram& m, bool* carry) {
    uint8_t y = 8;
    while (m[0x0039 + y] && y > 6) y--, *carry = true;
    if (m[0x0039 + y]) y = 8, *carry = true;
    return m[0x06B7] = y;
  }
  // $BC59 or $BC73 for slot x, then $BC8E's code.
  void setup(Ram& m, bool first, uint8_t x, bool carry) const {
    const uint8_t y = search(m, &carry);
    if (first) {
      m[0x0089 + y] = m[0x85 + x];
      m[0x022A + y] = m[0x0226 + x] | 5;
      m[0x0248 + y] = (uint8_t)(m[0x0244 + x] - 0x10 - !carry);
    } else {
      m[0x0089 + y] = m[0x03EC + x];
      m[0x022A + y] = (uint8_t)(m[0x06] << 4 | 5);
      m[0x0248 + y] = (uint8_t)(m[0x02] + 0x20 + (m[0x06] >> 4 & 1));
    }
    m[0x00B1 + y] = 0xFB;
    m[0x00CC + y] = m[0x0039 + y] = m[0x1603] = 1;
    m[0x9E] = x;
    chain(m, 0xBD2C, 0);
    m[0x0748]++;
  }
  // The six digits whose lowest is $07C8 + y, as a number.
  static int counter(uint8_t y) {
    int v = 0;
    for (int k = 5; k >= 0; k--) v = v * 10 + ram(0x07C8 + y - k);
    return v;
  }
};

TEST_F(Award, ChainEntries) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t pass, lives, gate;
    uint8_t pass_after, lives_after, req1603;
    int add1, add20;  // to the counters ending at $07D3 and $07D9
  } cases[] = {
      {"$BD2C, the 100th pass", fn_03_BD2C_M1X1, 0x63, 0x03, 1, 0x00, 0x04, 0x05, 1, 20},
      {"$BD2C, lives at $7F", fn_03_BD2C_M1X1, 0x63, 0x7F, 1, 0x00, 0x7F, 0x05, 1, 20},
      {"$BD2C, $80 counts on", fn_03_BD2C_M1X1, 0x80, 0x03, 1, 0x81, 0x03, 0x00, 1, 20},
      {"$BD2C, $FF wraps", fn_03_BD2C_M1X1, 0xFF, 0x03, 1, 0x00, 0x03, 0x00, 1, 20},
      {"$BD2C, the gate shut", fn_03_BD2C_M1X1, 0x10, 0x03, 0, 0x11, 0x03, 0x00, 0, 0},
      {"$BD50: no add of 1, no count; $0149 with the caller's $014A", fn_03_BD50_M1X1, 0x63, 0x03, 1, 0x63, 0x03, 0x00, 0, 23},
      {"$BD55: the caller's addend only", fn_03_BD55_M1X1, 0x63, 0x03, 1, 0x63, 0x03, 0x00, 0, 3},
      {"$BD5E: no add", fn_03_BD5E_M1X1, 0x63, 0x03, 1, 0x63, 0x03, 0x00, 0, 0},
      {"$BD64: the records only", fn_03_BD64_M1X1, 0x63, 0x03, 1, 0x63, 0x03, 0x00, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x075E) = c.pass;
    ram(0x075A) = c.lives;
    ram(0x0770) = c.gate;
    ram(0x014A) = 3;  // the caller's addend, for $BD55
    for (int k = 0; k < 6; k++) ram(0x07CE + k) = ram(0x07D4 + k) = 1;
    const int c1 = counter(0x0B), c20 = counter(0x11);
    ram(0x1706) = 0x33;  // the byte the patch tests
    g_cpu.A = 0xEE;
    g_cpu.X = 0x44;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    const uint16_t from = c.fn == fn_03_BD2C_M1X1   ? 0xBD2C
                          : c.fn == fn_03_BD50_M1X1 ? 0xBD50
                          : c.fn == fn_03_BD55_M1X1 ? 0xBD55
                          : c.fn == fn_03_BD5E_M1X1 ? 0xBD5E
                                                    : 0xBD64;
    chain(want, from, 0xEE);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x075E), c.pass_after) << c.name;
    EXPECT_EQ(ram(0x075A), c.lives_after) << c.name;
    EXPECT_EQ(ram(0x1603), c.req1603 ? c.req1603 : at_call()[0x1603]) << c.name;
    EXPECT_EQ(counter(0x0B) - c1, c.add1) << c.name;
    EXPECT_EQ(counter(0x11) - c20, c.add20) << c.name;
    for (int k = 0; k < 7; k++) EXPECT_EQ(ram(0x0144 + k), c.fn == fn_03_BD5E_M1X1 || c.fn == fn_03_BD64_M1X1
                                                                ? (k == 6 ? 3 : 0)
                                                                : 0)
        << c.name << ": addend cleared";
    EXPECT_EQ(ram(0x1700), 0x10) << c.name << ": code $EE appends nothing";
    EXPECT_EQ(g_cpu.Y & 0xFF, 0x10) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, 0x33) << c.name;
    EXPECT_EQ(g_cpu.X, 0x05) << c.name;
  }
}

TEST_F(Award, ListPatch) {
  struct Case {
    const char* name;
    uint8_t code_index, b16f6, b16f2;
    uint8_t end, patched;
  } cases[] = {
      {"non-zero byte: kept", 0, 0x33, 0x02, 0x10, 0x33},
      {"zero, pair $02: $24", 0, 0x00, 0x02, 0x10, 0x24},
      {"zero, other pair: $28", 0, 0x00, 0x03, 0x10, 0x28},
      {"code $FF: two records of six bytes appended", 1, 0x00, 0x00, 0x1C, 0x00},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0EC3) = c.code_index;
    ram(0x1706) = c.b16f6;
    ram(0x1702) = c.b16f2;
    returned(call(fn_03_BD5E_M1X1), c.name);
    Ram want = at_call();
    chain(want, 0xBD5E, 0);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x1700), c.end) << c.name;
    if (c.end == 0x10) {
      EXPECT_EQ(ram(0x1706), c.patched) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, c.patched) << c.name;
    }
    EXPECT_EQ(g_cpu.X, 0x05) << c.name;
    EXPECT_EQ(g_cpu.flag_z, 0) << c.name;
  }
}

// Each later entry resumes a run of an earlier one stopped there.
TEST_F(Award, ResumePairs) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint32_t at;
  } pairs[] = {
      {fn_03_BD2C_M1X1, fn_03_BD50_M1X1, 0x03BD50}, {fn_03_BD2C_M1X1, fn_03_BD55_M1X1, 0x03BD55},
      {fn_03_BD50_M1X1, fn_03_BD5E_M1X1, 0x03BD5E}, {fn_03_BD55_M1X1, fn_03_BD64_M1X1, 0x03BD64},
      {bank_03_BC73_M1X1, fn_03_BC8E_M1X1, 0x03BC8E},
  };
  for (const Pair& p : pairs) {
    SetUp();
    ram(0x075E) = 0x63;
    ram(0x0EC3) = 1;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, p.at), 0) << std::hex << p.at;
  }
}

TEST_F(Award, TimeCounterStep) {
  struct Case {
    const char* name;
    uint8_t hold, ones, tens;
    uint8_t ones_after, tens_after, addend;
  } cases[] = {
      {"$0E73 set: no step, -1 stays", 1, 0, 5, 0, 5, 0xFF},
      {"one off", 0, 3, 5, 2, 5, 0x00},
      {"0 borrows from the tens", 0, 0, 5, 9, 4, 0x00},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0E73) = c.hold;
    ram(0x07EB) = c.ones;
    ram(0x07EA) = c.tens;
    ram(0x07E9) = 1;
    returned(call(fn_03_B816_M1X1), c.name);
    Ram want = at_call();
    want[0x078F] = 0x18;
    want[0x014A] = 0xFF;
    if (!want[0x0E73]) callee_model::digit_add(want, 0x23);
    callee_model::digit_records(want, 0xA4, image_);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x078F), 0x18) << c.name;
    EXPECT_EQ(ram(0x07EB), c.ones_after) << c.name;
    EXPECT_EQ(ram(0x07EA), c.tens_after) << c.name;
    EXPECT_EQ(ram(0x014A), c.addend) << c.name;
    // $A4: one record, for digit group 5 (its header byte at $1702 + W).
    EXPECT_EQ(ram(0x1702 + 0x10), 0x58) << c.name;
  }
}

TEST_F(Award, SlotSearch) {
  struct Case {
    const char* name;
    uint8_t s6, s7, s8;
    bool carry_in;
    uint8_t y, a;
    bool zero, carry;
  } cases[] = {
      {"slot 8 free: the caller's carry", 1, 1, 0, false, 8, 0, true, false},
      {"slot 8 free, carry set", 1, 1, 0, true, 8, 0, true, true},
      {"slot 7", 1, 0, 1, false, 7, 0, true, true},
      {"slot 6", 0, 1, 1, false, 6, 0, true, true},
      {"none: slot 8", 2, 1, 1, false, 8, 2, false, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x003F) = c.s6;
    ram(0x0040) = c.s7;
    ram(0x0041) = c.s8;
    ram(0x003E) = 0;  // slot 5 is never taken
    g_cpu.flag_c = c.carry_in;
    returned(call(fn_03_BCA7_M1X1), c.name);
    Ram want = at_call();
    bool carry = c.carry_in;
    search(want, &carry);
    ram_is(want, c.name);
    EXPECT_EQ(g_cpu.Y, c.y) << c.name;
    EXPECT_EQ(ram(0x06B7), c.y) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
    EXPECT_EQ(g_cpu.flag_z, c.zero) << c.name;
    EXPECT_EQ(g_cpu.flag_c, c.carry) << c.name;
  }
}

TEST_F(Award, SlotSetUp) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    bool carry_in;
    uint8_t v89, v22a, v248;
    uint8_t dp06 = 0x13, v226 = 0x22;  // the sources of $022A, bits 0 and 2 set on top
  } cases[] = {
      // Slot 8 free: $BCA7 passes the caller's carry to the SBC.
      {"$BC59, carry set: - $10", fn_03_BC59_M1X1, true, 0x85, 0x27, 0x34},
      {"$BC59, carry clear: - $11", fn_03_BC59_M1X1, false, 0x85, 0x27, 0x33},
      // dp $06 = $13: bit 4 into the ADC; dp $02 = $F0 wraps.
      {"$BC73", bank_03_BC73_M1X1, false, 0xEC, 0x35, 0x11},
      // The sources' other bits: dp $06 $EC (bit 4 clear: no carry), $0226 $DD.
      {"$BC73, dp $06 $EC", bank_03_BC73_M1X1, false, 0xEC, 0xC5, 0x10, 0xEC},
      {"$BC59, $0226 $DD", fn_03_BC59_M1X1, true, 0x85, 0xDD, 0x34, 0x13, 0xDD},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x0041) = 0;  // slot 8 free
    ram(0x0040) = ram(0x003F) = 1;
    g_cpu.X = 2;
    ram(0x0085 + 2) = 0x85;
    ram(0x0226 + 2) = c.v226;
    ram(0x0244 + 2) = 0x44;
    ram(0x03EC + 2) = 0xEC;
    ram(0x0006) = c.dp06;
    ram(0x0002) = 0xF0;
    ram(0x0EC3) = 0;
    ram(0x075E) = 0;  // the award's pass count
    g_cpu.flag_c = c.carry_in;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    setup(want, c.fn == fn_03_BC59_M1X1, 2, c.carry_in);
    ram_is(want, c.name);
    EXPECT_EQ(ram(0x0089 + 8), c.v89) << c.name;
    EXPECT_EQ(ram(0x022A + 8), c.v22a) << c.name;
    EXPECT_EQ(ram(0x0248 + 8), c.v248) << c.name;
    EXPECT_EQ(ram(0x00B1 + 8), 0xFB) << c.name;
    EXPECT_EQ(ram(0x00CC + 8), 0x01) << c.name;
    EXPECT_EQ(ram(0x0039 + 8), 0x01) << c.name;
    EXPECT_EQ(ram(0x009E), 2) << c.name;
    EXPECT_EQ(ram(0x0748), (uint8_t)(at_call()[0x0748] + 1)) << c.name;
    EXPECT_EQ(ram(0x075E), 1) << c.name << ": the award chain ran";
    EXPECT_EQ(g_cpu.X, 2) << c.name;
    EXPECT_EQ(g_cpu.Y, 0x10) << c.name;
  }
}

// $BC8E entered by its own row with the slot in Y: its own stores (slot
// Y's $00B1, $00CC and flag bytes, $1603, X into dp $9E), then the award
// chain $BD2C as that entry does it from the same cells, then $0748 one
// up; X back from dp $9E, Y = [$1700], N and Z from the increment.
TEST_F(Award, SetUpCodeOnItsOwn) {
  struct Case {
    const char* name;
    uint8_t y, x, v748;
    uint16_t d;
  } cases[] = {
      {"slot 8", 8, 2, 0x00, 0x0000},
      {"slot 6, $0748 to $80, direct page $0400", 6, 0x11, 0x7F, 0x0400},
      {"slot 7, $0748 wraps", 7, 0x05, 0xFF, 0x0000},
  };
  for (const Case& c : cases) {
    auto prepare = [&] {
      SetUp();
      g_cpu.D = c.d;
      ram(0x075E) = 0x20;
      ram(0x0748) = c.v748;
      for (uint32_t a : {0x00B1u, 0x00CCu, 0x0039u}) ram(a + c.y) = 0x66;
      ram(0x1603) = 0x66;
      g_cpu.X = c.x;
      g_cpu.Y = c.y;
      g_cpu.A = 0x99;
    };
    // The model: the stores by hand, then the chain's own entry.
    prepare();
    ram(0x00B1 + c.y) = 0xFB;
    ram(0x00CC + c.y) = 0x01;
    ram(0x0039 + c.y) = 0x01;
    ram(0x1603) = 0x01;
    ram(c.d + 0x9E) = c.x;
    returned(call(fn_03_BD2C_M1X1), c.name);
    std::vector<uint8_t> want = ram_now();
    want[0x0748] = (uint8_t)(c.v748 + 1);
    prepare();
    returned(call(fn_03_BC8E_M1X1), c.name);
    for (uint32_t a : work_ram_differs_from(want))
      ADD_FAILURE() << c.name << std::hex << ": $" << a << " is $" << (int)ram(a) << ", want $" << (int)want[a];
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, ram(0x1700)) << c.name;
    EXPECT_EQ(g_cpu.flag_n, (c.v748 + 1) & 0x80 ? 1 : 0) << c.name;
    EXPECT_EQ(g_cpu.flag_z, (uint8_t)(c.v748 + 1) == 0 ? 1 : 0) << c.name;
    EXPECT_NE(ram(0x1603), 0x66) << c.name;
  }
}

TEST_F(Award, TransferStep) {
  struct Case {
    uint8_t sel;
    uint16_t five;  // the counter digit that gets the 5
    uint8_t records;
  } cases[] = {{0x00, 0x07D3, 2}, {0x01, 0x07D9, 2}, {0x1A, 0x07D9, 1}};
  for (const Case& c : cases) {
    SetUp();
    ram(0x0753) = c.sel;
    ram(0x07EB) = 3;
    returned(call(bank_03_D809_M1X1));
    Ram want = at_call();
    callee_model::digit_count_step(want, image_);
    ram_is(want, std::to_string(c.sel));
    EXPECT_EQ(ram(0x07EB), 2) << (int)c.sel;
    EXPECT_EQ(ram(c.five), 5) << (int)c.sel;
    EXPECT_EQ(ram(c.five == 0x07D3 ? 0x07D9 : 0x07D3), 0) << (int)c.sel;
    EXPECT_EQ(ram(0x014A), 0) << (int)c.sel << ": the addend cleared";
    // Codes 4 and the low nibble of $0753: $A (of $1A) names no record.
    EXPECT_EQ(ram(0x1700), 0x10 + 6 * c.records) << (int)c.sel;
    EXPECT_EQ(g_cpu.X, 0x05) << (int)c.sel;
  }
}

}  // namespace
