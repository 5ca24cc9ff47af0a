// Program 2, bank $03 on the machine: the long chain $F003-$F2F6, each
// entry running its own region and the later ones as its own code down to
// the RTS at $F2F6, with its tail calls, and the printed block charges.
#include "block_path.h"
#include "callee_models.h"
#include "program2_fixture.h"
#include "resume_check.h"

uint32_t fn_03_F003_M1X1(CpuState* cpu);
uint32_t fn_03_F04A_M1X1(CpuState* cpu);
uint32_t fn_03_F05E_M1X1(CpuState* cpu);
uint32_t fn_03_F074_M1X1(CpuState* cpu);
uint32_t fn_03_F08A_M1X1(CpuState* cpu);
uint32_t fn_03_F0C2_M1X1(CpuState* cpu);
uint32_t fn_03_F0DD_M1X1(CpuState* cpu);
uint32_t fn_03_F105_M1X1(CpuState* cpu);
uint32_t fn_03_F12D_M1X1(CpuState* cpu);
uint32_t fn_03_F188_M1X1(CpuState* cpu);
uint32_t fn_03_F1D2_M1X1(CpuState* cpu);
uint32_t fn_03_F275_M1X1(CpuState* cpu);
uint32_t fn_03_F295_M1X1(CpuState* cpu);
uint32_t fn_03_F2AF_M1X1(CpuState* cpu);
uint32_t fn_03_F2F6_M1X1(CpuState* cpu);
uint32_t fn_03_F2F7_M1X1(CpuState* cpu);
uint32_t fn_03_F2FF_M1X1(CpuState* cpu);
uint32_t fn_03_F0DD(CpuState* cpu);

namespace {

// What the stand-ins of the callees outside the window record.
enum : uint16_t {
  kE879Carry = 0x1FA0,  // bit 0: the carry $05:E879 returns
  kE879Y = 0x1FA1,
  kE879Count = 0x1FA2,
  kE95ACount = 0x1FA3,
  kFEACX = 0x1FB0,
  kFEACCount = 0x1FB1,
  kFEE5Count = 0x1FB2,
  kFEE5Y = 0x1FB3,   // one per call
  kFEE5Dp04 = 0x1FB8,  // one per call
};

// The six bytes the chain's regions rewrite: $0903 + Y + 4k.
constexpr uint16_t kSix = 0x0903;

class LongChain : public Prog2 {
 protected:
  static void stand_ins(Prog2Image& img) {
    // Stand-ins: the chain's cases steer it by $E879's carry and check
    // the X, Y and dp $04 it hands $FEAC and $FEE5.
    // $05:E879: Y and a count kept, the carry from kE879Carry.
    img.standin(0x05E879, {0x8C, 0xA1, 0x1F, 0xEE, 0xA2, 0x1F, 0xAD, 0xA0, 0x1F, 0x4A, 0x6B});
    img.count_calls(0x05E95A, kE95ACount);
    // $03:FEAC keeps X and counts; $03:FEE5 keeps Y and dp $04 per call.
    img.standin(0x03FEAC, {0x8E, 0xB0, 0x1F, 0xEE, 0xB1, 0x1F, 0x60});
    img.standin(0x03FEE5, {0x48, 0xDA, 0xAE, 0xB2, 0x1F, 0x98, 0x9D, 0xB3, 0x1F, 0xA5, 0x04, 0x9D, 0xB8,
                       0x1F, 0xEE, 0xB2, 0x1F, 0xFA, 0x68, 0x60});
    // The byte table $EE8E of $F003.
    img.put(0x03EE8E, {0x24, 0xFB, 0x7A, 0x19, 0x97, 0x94, 0x90, 0x48, 0x3C, 0x10});
    // $F105's masks $EEC4 + Y: 0, 1, 0, 2, then zeros.
    img.put(0x03EEC4, {0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00});
    // $F12D's groups: counter c starts group 6c of the bytes $80 + j at $EEDD + j.
    for (uint32_t c = 0; c < 18; c++) img.put(0x03EECB + c, {(uint8_t)(6 * c)});
    for (uint32_t j = 0; j < 0x6C; j++) img.put(0x03EEDD + j, {(uint8_t)(0x80 + j)});
    // $F2F7's byte pairs: $10 + X.
    for (uint32_t x = 0; x < 0x80; x++) img.put(0x03ED8C + x, {(uint8_t)(0x10 + x)});
    img.own(kE879Carry, kE95ACount);
    img.own(kFEACX, kFEE5Dp04 + 7);
  }
  void SetUp() override {
    boot(stand_ins);
    ram(0x009E) = 2;           // the slot
    ram(0x0B46 + 2) = 0x40;    // its entries from $0940
    ram(kE879Carry) = 1;       // $05:E879 filled: the three pairs skipped
  }
  static void six(uint8_t y, std::initializer_list<uint8_t> v) {
    int k = 0;
    for (uint8_t b : v) ram(kSix + y + 4 * k++) = b;
  }
  static std::vector<uint8_t> six_of(uint8_t y) {
    std::vector<uint8_t> out;
    for (int k = 0; k < 6; k++) out.push_back(ram(kSix + y + 4 * k));
    return out;
  }
  // Models of the chain's last regions on work RAM (binary mode), entry
  // offset y. $F2AF: the stand-ins' records ($FEAC, then $FEE5 twice with
  // dp $04 cleared before each), $FF3B's 8 on the word $0E14 and 4 on Y,
  // $F313's marks by bits 5-7 of $03D1 (A = $10, $08, 0 on [$0B46 + X]),
  // and for bit 7 the reset $CDE2 of slot dp $9E in state other than $0C
  // with dp $BC + X = 2.
  static void tail_f2af(Ram& m, uint8_t y) {
    const uint8_t x = m[0x009E];
    m[kFEACX] = x;
    m[kFEACCount]++;
    auto fee5 = [&](uint8_t at) {
      m[0x0004] = 0;
      const uint8_t n = m[kFEE5Count];
      m[kFEE5Y + n] = at;
      m[kFEE5Dp04 + n] = 0;
      m[kFEE5Count]++;
    };
    fee5(y);
    callee_model::put16(m, 0x0E14, (uint16_t)(callee_model::w16(m, 0x0E14) + 8));
    fee5((uint8_t)(y + 4));
    const uint8_t bits = m[0x03D1];
    const uint8_t as[3] = {0x10, 0x08, 0x00};
    for (int k = 0; k < 3; k++)
      if (bits & (0x20 << k)) {
        const uint8_t e = (uint8_t)(as[k] + m[0x0B46 + x]);
        m[0x0901 + e] = 0xF0;
        m[0x0905 + e] = 0xF0;
      }
    if ((bits & 0x80) && m[0x001C + x] != 0x0C && m[0x00BC + x] == 0x02) callee_model::slot_reset(m, x);
  }
  // $F295: selector $0D sets the low nibbles of the last two bytes to 8.
  static void tail_f295(Ram& m, uint8_t y) {
    if (m[0x00EF] == 0x0D)
      for (uint16_t a : {0x0913, 0x0917}) m[a + y] = (uint8_t)((m[a + y] & 0xF0) | 0x08);
    tail_f2af(m, y);
  }
  // $F275: selector $18 or more writes the six constants.
  static void tail_f275(Ram& m, uint8_t y) {
    if (m[0x00EF] >= 0x18) {
      const uint8_t v[6] = {0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC};
      for (int k = 0; k < 6; k++) m[kSix + y + 4 * k] = v[k];
    }
    tail_f295(m, y);
  }
  // $F1D2 with X = dp $EC: the bit patterns on the six bytes, selector
  // $11's bit 6 moves, then on at $F275 or $F295.
  static void region_f1d2(Ram& m, uint8_t y) {
    const uint8_t x = m[0x00EC], sel = m[0x00EF];
    if (m[0x036A] || sel == 0x05) return tail_f295(m, y);
    const bool listed = sel == 0x07 || sel == 0x0C || sel == 0x0D;
    const bool other = !listed && sel != 0x05 && sel != 0x12;
    if (m[0x0F49] == 0 && (listed || (sel == 0x12 && x == 0x05) || (other && x >= 0x02))) {
      const uint8_t v = m[kSix + y] & (uint8_t)~0x41;
      uint8_t add[6] = {0, 0x40, 0, 0x40, 0, 0x40};
      if (x == 0x05) {
        const uint8_t a5[6] = {0, 0xC0, 0, 0xC0, 0, 0xC0};
        std::copy(a5, a5 + 6, add);
      } else if (x == 0x04) {
        const uint8_t a4[6] = {0, 0x40, 0x80, 0xC0, 0x80, 0xC0};
        std::copy(a4, a4 + 6, add);
      }
      for (int k = 0; k < 6; k++) m[kSix + y + 4 * k] = v | add[k];
    }
    if (sel != 0x11) return tail_f275(m, y);
    if (m[0x00F0] == 0) {
      m[0x0913 + y] &= (uint8_t)~0x40;
      m[0x0917 + y] |= 0x40;
      const uint8_t u = m[0x0917 + y];
      if (m[0x079B] < 0x10) {
        m[0x090F + y] = u;
        m[0x090B + y] = u & (uint8_t)~0x40;
      }
      return tail_f295(m, y);
    }
    m[0x0903 + y] &= (uint8_t)~0x40;
    m[0x0907 + y] |= 0x40;
    tail_f275(m, y);
  }
  // $F188: selector 8 on at $F295; dp $F0 set: the six bytes := the old
  // first with bit 7, and the exchange of $0902/$0906 + X with $0912/$0916
  // + Y; then (on) the region of $F1D2.
  static void region_f188(Ram& m, uint8_t y, bool decimal, bool on = true) {
    const uint8_t sel = m[0x00EF];
    if (sel == 0x08) return tail_f295(m, y);
    if (m[0x00F0]) {
      const uint8_t a = m[kSix + y] | 0x80;
      for (int k = 0; k < 6; k++) m[kSix + y + 4 * k] = a;
      bool c = false;
      const uint8_t x = (sel == 0x05 || sel == 0x11 || sel >= 0x15) ? y : (uint8_t)callee_model::adc(y, 8, 2, decimal, &c);
      std::swap(m[(uint16_t)(0x0902 + x)], m[(uint16_t)(0x0912 + y)]);
      std::swap(m[(uint16_t)(0x0906 + x)], m[(uint16_t)(0x0916 + y)]);
    }
    if (on) region_f1d2(m, y);
  }
  // $F2F7 (binary mode): the byte pair at $ED8C + x into dp $00/$01, the
  // pair of entries at $0900 + y, dp $02, y and x on.
  void pair_f2f7(Ram& m, uint8_t& x, uint8_t& y) const {
    m[0x0000] = image_[Prog2Image::offset(0x03ED8C + x)];
    m[0x0001] = image_[Prog2Image::offset(0x03ED8D + x)];
    if (m[0x0002] == 0xF9) m[0x0002] = 0xF0;
    const bool mirrored = m[0x0003] & 0x02;
    const uint8_t f = mirrored ? 0x40 : 0x00, v = m[0x0002], h = m[0x0005];
    const uint8_t e[8] = {h, v, mirrored ? m[0x0001] : m[0x0000], (uint8_t)(m[0x0004] | f),
                          (uint8_t)(h + 8), v, mirrored ? m[0x0000] : m[0x0001], (uint8_t)(m[0x0004] | f)};
    for (int k = 0; k < 8; k++) m[0x0900 + y + k] = e[k];
    m[0x0002] = (uint8_t)(v + 8);
    y = (uint8_t)(y + 8);
    x = (uint8_t)(x + 2);
  }
  // $F12D with X = x: $05:E879's stand-in record; with its carry clear the
  // three pairs (and $05:E95A, counted); the slot's counter and group for
  // state $0C; then (on) the region of $F188.
  void region_f12d(Ram& m, uint8_t x, bool on = true) const {
    uint8_t y = m[0x00EB];
    m[kE879Y] = y;
    m[kE879Count]++;
    if (!(m[kE879Carry] & 1)) {
      for (int k = 0; k < 3; k++) pair_f2f7(m, x, y);
      m[kE95ACount]++;
    }
    const uint8_t slot = m[0x009E];
    y = m[0x0B46 + slot];
    if (m[0x001C + slot] == 0x0C) {
      uint8_t n = (uint8_t)(m[0x0E1B + slot] + 1);
      if (n == 0x12) n = 0;
      m[0x0E1B + slot] = n;
      const uint8_t g = image_[Prog2Image::offset(0x03EECB + n)];
      for (int k = 0; k < 6; k++) m[0x0902 + y + 4 * k] = image_[Prog2Image::offset(0x03EEDD + g + k)];
    }
    if (on) region_f188(m, y, false);
  }
  // The path of fn from the state now, then the whole run.
  std::vector<uint32_t> path_then_run(TrovikEntryFn fn, const char* what = "") {
    frame(2);
    std::vector<uint32_t> path = prog2_block_path(fn);
    cyc_ = g_cpu.cycles;
    returned(fn(&g_cpu), what);
    return path;
  }
};

using Six = std::vector<uint8_t>;
constexpr uint32_t B(uint16_t a) { return 0x030000u | a; }

// ---- $F275, $F295, $F2AF ---------------------------------------------------------

TEST_F(LongChain, SelectorRewritesOfF275AndF295) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t sel;
    Six after;
    Six before = {0x11, 0x22, 0x33, 0x44, 0x3F, 0xC5};
  } cases[] = {
      {"$F275, $17: nothing", fn_03_F275_M1X1, 0x17, {0x11, 0x22, 0x33, 0x44, 0x3F, 0xC5}},
      {"$F275, $18", fn_03_F275_M1X1, 0x18, {0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC}},
      {"$F275, $19", fn_03_F275_M1X1, 0x19, {0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC}},
      {"$F275, $FF", fn_03_F275_M1X1, 0xFF, {0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC}},
      {"$F275, $0D: $F295's nibbles", fn_03_F275_M1X1, 0x0D, {0x11, 0x22, 0x33, 0x44, 0x38, 0xC8}},
      {"$F295, $0D", fn_03_F295_M1X1, 0x0D, {0x11, 0x22, 0x33, 0x44, 0x38, 0xC8}},
      {"$F295, $0C", fn_03_F295_M1X1, 0x0C, {0x11, 0x22, 0x33, 0x44, 0x3F, 0xC5}},
      {"$F295, $0E", fn_03_F295_M1X1, 0x0E, {0x11, 0x22, 0x33, 0x44, 0x3F, 0xC5}},
      // The high nibbles kept whatever they hold.
      {"$F295, $0D, the nibbles' other bits", fn_03_F295_M1X1, 0x0D, {0x11, 0x22, 0x33, 0x44, 0xC8, 0x38},
       {0x11, 0x22, 0x33, 0x44, 0xC0, 0x3A}},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x00EF) = c.sel;
    for (int k = 0; k < 6; k++) ram(kSix + 0x10 + 4 * k) = c.before[k];
    g_cpu.Y = 0x10;
    returned(call(c.fn), c.name);
    Ram want = at_call();
    (c.fn == fn_03_F275_M1X1 ? tail_f275 : tail_f295)(want, 0x10);
    ram_is(want, c.name);
    EXPECT_EQ(six_of(0x10), c.after) << c.name;
  }
}

TEST_F(LongChain, CallsOfF2AF) {
  struct Case {
    const char* name;
    uint8_t d1, dp1e, dp_be;
    std::vector<uint16_t> marked;  // the entries $F313 marked, in order of A = $10, $08, 0
    bool cde2;
  } cases[] = {
      {"$E0: three marks, then the test", 0xE0, 0x0B, 0x02, {0x50, 0x48, 0x40}, true},
      {"$20: one mark, no test", 0x20, 0x0B, 0x02, {0x50}, false},
      {"$1F: none", 0x1F, 0x0B, 0x02, {}, false},
      {"$80: the mark of A = 0, then the test", 0x80, 0x0B, 0x02, {0x40}, true},
      {"$80, slot state $0C: no $CDE2", 0x80, 0x0C, 0x02, {0x40}, false},
      {"$80, dp $BC + X = 3: no $CDE2", 0x80, 0x0B, 0x03, {0x40}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x03D1) = c.d1;
    ram(0x001C + 2) = c.dp1e;
    ram(0x00BC + 2) = c.dp_be;
    ram(0x0004) = 0x55;
    ram(0x0257 + 2) = 0x00;
    g_cpu.X = 0x77;
    g_cpu.Y = 0x10;
    returned(call(fn_03_F2AF_M1X1), c.name);
    Ram want = at_call();
    tail_f2af(want, 0x10);
    ram_is(want, c.name);
    EXPECT_EQ(ram(kFEACCount), 1) << c.name;
    EXPECT_EQ(ram(kFEACX), 2) << c.name << ": X = dp $9E";
    EXPECT_EQ(ram(kFEE5Count), 2) << c.name;
    EXPECT_EQ(ram(kFEE5Y), 0x10) << c.name;
    EXPECT_EQ(ram(kFEE5Y + 1), 0x14) << c.name << ": after $FF3B's 4";
    EXPECT_EQ(ram(kFEE5Dp04), 0) << c.name << ": dp $04 cleared first";
    EXPECT_EQ(ram(kFEE5Dp04 + 1), 0) << c.name;
    for (uint16_t y : {0x50, 0x48, 0x40}) {
      const bool marked = std::find(c.marked.begin(), c.marked.end(), y) != c.marked.end();
      EXPECT_EQ(ram(0x0901 + y), marked ? 0xF0 : want[0x0901 + y]) << c.name << " entry " << y;
      EXPECT_EQ(ram(0x0905 + y), marked ? 0xF0 : want[0x0905 + y]) << c.name << " entry " << y;
    }
    EXPECT_EQ(g_cpu.Y, c.marked.empty() ? 0x10 : c.marked.back()) << c.name;
    EXPECT_EQ(g_cpu.X, 2) << c.name;
    EXPECT_EQ(ram(0x0257 + 2), c.cde2 ? 0x20 : 0x00) << c.name << ": $CDE2 for the slot";
  }
}

TEST_F(LongChain, F2AFIndexesWrapAndCross) {
  // Y = $FD: $FF3B leaves 1, the four decrements bring it back.
  ram(0x00EF) = 0x00;
  ram(0x03D1) = 0x00;  // no marks: Y comes back as it went in
  g_cpu.Y = 0xFD;
  returned(call(fn_03_F2AF_M1X1));
  {
    Ram want = at_call();
    tail_f2af(want, 0xFD);
    ram_is(want, "Y = $FD");
  }
  EXPECT_EQ(ram(kFEE5Y), 0xFD);
  EXPECT_EQ(ram(kFEE5Y + 1), 0x01);
  EXPECT_EQ(g_cpu.Y, 0xFD);
  // $F295 with Y = $FE reads $0A11 and $0A15, each across a page.
  auto run = [&](uint8_t y) {
    SetUp();
    ram(0x00EF) = 0x0D;
    ram(0x03D1) = 0x00;
    ram(0x0913 + y) = 0x53;  // low nibbles other than the 8 stored
    ram(0x0917 + y) = 0xA4;
    g_cpu.Y = y;
    returned(call(fn_03_F295_M1X1));
    Ram want = at_call();
    tail_f295(want, y);
    ram_is(want, "$F295");
    return cycles();
  };
  const uint64_t inside = run(0x10);
  EXPECT_EQ(run(0xFE), inside + 2);
  EXPECT_EQ(ram(0x0A11), 0x58);
  EXPECT_EQ(ram(0x0A15), 0xA8);
}

TEST_F(LongChain, YieldInsideTheMarksKeepsTheByteOnTheStack) {
  ram(0x03D1) = 0xE0;
  g_cpu.Y = 0x10;
  frame(2);
  const uint16_t entry_s = g_cpu.S;
  for (uint16_t at : {0xF2D6, 0xF2DB, 0xF2E0}) {
    ASSERT_TRUE(prog2_stop_at(fn_03_F2AF_M1X1, B(at))) << std::hex << at;
    EXPECT_EQ(g_cpu.S, entry_s - 1) << std::hex << at;
    // Bits 6 and 7 not yet tested ($F2D6), then bit 7 alone.
    EXPECT_EQ(ram(entry_s), at == 0xF2D6 ? 0x03 : 0x01) << std::hex << at;
    EXPECT_EQ(g_trovik_stack_top, 0);
    SetUp();
    ram(0x03D1) = 0xE0;
    g_cpu.Y = 0x10;
    frame(2);
  }
}

// ---- $F188 and $F1D2 -------------------------------------------------------------

TEST_F(LongChain, MarkAndExchangeOfF188) {
  struct Case {
    const char* name;
    uint8_t sel, f0, y;
    bool decimal;
    uint8_t x;  // the exchange's other offset
    uint8_t mark = 0x12, marked = 0x92;  // the byte at $0903 + Y and the six it becomes
  } cases[] = {
      {"$05: X = Y", 0x05, 1, 0x10, false, 0x10},
      {"$11: X = Y", 0x11, 1, 0x10, false, 0x10},
      {"$15: X = Y", 0x15, 1, 0x10, false, 0x10},
      {"$FF: X = Y", 0xFF, 1, 0x10, false, 0x10},
      {"$00: X = Y + 8", 0x00, 1, 0x10, false, 0x18},
      {"$09: X = Y + 8", 0x09, 1, 0x10, false, 0x18},
      {"$14: X = Y + 8", 0x14, 1, 0x10, false, 0x18},
      {"$14, Y = $F8: X wraps to 0", 0x14, 1, 0xF8, false, 0x00},
      {"$14, decimal: $15 + 8 = $23", 0x14, 1, 0x15, true, 0x23},
      {"$05, the byte $ED", 0x05, 1, 0x10, false, 0x10, 0xED, 0xED},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x00EF) = c.sel;
    ram(0x00F0) = c.f0;
    ram(0x00EC) = 0x00;
    ram(0x036A) = 1;  // $F1D2 writes nothing
    for (int k = 0; k < 0x30; k++) ram((uint16_t)(0x0900 + c.y + k)) = 0;
    ram(kSix + c.y) = c.mark;
    // The exchange: bytes at $0902/$0906 + X against $0912/$0916 + Y.
    ram((uint16_t)(0x0902 + c.x)) = 0xA2;
    ram((uint16_t)(0x0906 + c.x)) = 0xA6;
    ram((uint16_t)(0x0912 + c.y)) = 0xB2;
    ram((uint16_t)(0x0916 + c.y)) = 0xB6;
    g_cpu.Y = c.y;
    g_cpu.flag_d = c.decimal;
    note_ram();
    frame(2);
    ASSERT_TRUE(prog2_stop_at(fn_03_F188_M1X1, B(0xF1D2))) << c.name;
    Ram want = at_call();
    region_f188(want, c.y, c.decimal, false);
    ram_is(want, c.name);
    EXPECT_EQ(g_cpu.X, c.x) << c.name;
    EXPECT_EQ(g_cpu.Y, c.y) << c.name;
    EXPECT_EQ(g_cpu.A & 0xFF, 0xA2) << c.name << ": A = the old $0902 + X";
    EXPECT_EQ(ram((uint16_t)(0x0902 + c.x)), 0xB2) << c.name;
    EXPECT_EQ(ram((uint16_t)(0x0906 + c.x)), 0xB6) << c.name;
    EXPECT_EQ(ram((uint16_t)(0x0912 + c.y)), 0xA2) << c.name;
    EXPECT_EQ(ram((uint16_t)(0x0916 + c.y)), 0xA6) << c.name;
    for (int k = 0; k < 6; k++)
      EXPECT_EQ(ram((uint16_t)(kSix + c.y + 4 * k)), c.marked) << c.name << " byte " << k;
  }
}

TEST_F(LongChain, WaysThroughF188) {
  // Selector 8: $F18E, then $F295; dp $F0 zero: on at $F1D2 with X as it came.
  ram(0x00EF) = 0x08;
  ram(0x00F0) = 1;
  six(0x10, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  g_cpu.Y = 0x10;
  note_ram();
  std::vector<uint32_t> path = path_then_run(fn_03_F188_M1X1);
  Ram want = at_call();
  region_f188(want, 0x10, false);
  ram_is(want, "selector 8");
  EXPECT_TRUE(prog2_on_path(path, B(0xF18E)));
  EXPECT_TRUE(prog2_on_path(path, B(0xF295)));
  for (uint16_t a : {0xF191, 0xF1D2, 0xF275}) EXPECT_FALSE(prog2_on_path(path, B(a))) << std::hex << a;
  EXPECT_EQ(six_of(0x10), (Six{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));

  SetUp();
  ram(0x00EF) = 0x05;
  ram(0x00F0) = 0;
  six(0x10, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
  g_cpu.X = 0x5C;
  g_cpu.Y = 0x10;
  note_ram();
  frame(2);
  ASSERT_TRUE(prog2_stop_at(fn_03_F188_M1X1, B(0xF1D2)));
  ram_is(at_call(), "dp $F0 zero: nothing before $F1D2");
  EXPECT_EQ(g_cpu.X, 0x5C);
  EXPECT_EQ(six_of(0x10), (Six{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
}

TEST_F(LongChain, BitPatternsOfF1D2) {
  struct Case {
    const char* name;
    uint8_t sel, ec, f0, v79b, f49, v36a, first;
    Six after;
    bool patterns;
    Six rest = {0x22, 0x33, 0x44, 0x55, 0x66};  // the five bytes after the first
  } cases[] = {
      {"$036A set: nothing", 0x07, 0x04, 0, 0x10, 0, 1, 0x41, {0x41, 0x22, 0x33, 0x44, 0x55, 0x66}, false},
      {"selector 5: nothing", 0x05, 0x04, 0, 0x10, 0, 0, 0x41, {0x41, 0x22, 0x33, 0x44, 0x55, 0x66}, false},
      {"$12, dp $EC 5", 0x12, 0x05, 0, 0x10, 0, 0, 0xFF, {0xBE, 0xFE, 0xBE, 0xFE, 0xBE, 0xFE}, true},
      {"$12, dp $EC 4: no pattern", 0x12, 0x04, 0, 0x10, 0, 0, 0xFF, {0xFF, 0x22, 0x33, 0x44, 0x55, 0x66}, false},
      {"$07, dp $EC 4", 0x07, 0x04, 0, 0x10, 0, 0, 0x41, {0x00, 0x40, 0x80, 0xC0, 0x80, 0xC0}, true},
      {"$0C, dp $EC 0", 0x0C, 0x00, 0, 0x10, 0, 0, 0xC3, {0x82, 0xC2, 0x82, 0xC2, 0x82, 0xC2}, true},
      {"$0D, dp $EC 5", 0x0D, 0x05, 0, 0x10, 0, 0, 0x41, {0x00, 0xC0, 0x00, 0xC0, 0x08, 0xC8}, true},
      {"$09, dp $EC 1: no pattern", 0x09, 0x01, 0, 0x10, 0, 0, 0x41, {0x41, 0x22, 0x33, 0x44, 0x55, 0x66}, false},
      {"$09, dp $EC 2", 0x09, 0x02, 0, 0x10, 0, 0, 0x41, {0x00, 0x40, 0x00, 0x40, 0x00, 0x40}, true},
      {"$20, dp $EC 1: $F275's bytes", 0x20, 0x01, 0, 0x10, 0, 0, 0x41, {0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC}, false},
      {"$20, dp $EC 2: pattern, then $F275's", 0x20, 0x02, 0, 0x10, 0, 0, 0x41, {0x2C, 0x6C, 0xAC, 0xEC, 0xAC, 0xEC}, true},
      {"$0F49 set: no pattern", 0x07, 0x04, 0, 0x10, 1, 0, 0x41, {0x41, 0x22, 0x33, 0x44, 0x55, 0x66}, false},
      {"$11, $EC 1, $F0 0, $079B $10", 0x11, 0x01, 0, 0x10, 0, 0, 0x41, {0x41, 0x22, 0x33, 0x44, 0x15, 0x66}, false},
      {"$11, $EC 1, $F0 0, $079B $0F", 0x11, 0x01, 0, 0x0F, 0, 0, 0x41, {0x41, 0x22, 0x26, 0x66, 0x15, 0x66}, false},
      {"$11, $EC 1, $F0 set", 0x11, 0x01, 1, 0x10, 0, 0, 0x41, {0x01, 0x62, 0x33, 0x44, 0x55, 0x66}, false},
      {"$11, $EC 2, $F0 0: pattern, then $0913/$0917", 0x11, 0x02, 0, 0x10, 0, 0, 0x41, {0x00, 0x40, 0x00, 0x40, 0x00, 0x40}, true},
      // The bytes' other bits: the masks clear or set only their bits.
      {"$07, dp $EC 4, first $BE", 0x07, 0x04, 0, 0x10, 0, 0, 0xBE, {0xBE, 0xFE, 0xBE, 0xFE, 0xBE, 0xFE},
       true},
      {"$11, $EC 1, $F0 0, $079B $0F, the other bits",
       0x11,
       0x01,
       0,
       0x0F,
       0,
       0,
       0x41,
       {0x41, 0x22, 0x99, 0xD9, 0xAA, 0xD9},
       false,
       {0x22, 0x33, 0x44, 0xAA, 0x99}},
      {"$11, $EC 1, $F0 set, the other bits",
       0x11,
       0x01,
       1,
       0x10,
       0,
       0,
       0xBE,
       {0xBE, 0xDD, 0x33, 0x44, 0x55, 0x66},
       false,
       {0xDD, 0x33, 0x44, 0x55, 0x66}},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x00EF) = c.sel;
    ram(0x00EC) = c.ec;
    ram(0x00F0) = c.f0;
    ram(0x079B) = c.v79b;
    ram(0x0F49) = c.f49;
    ram(0x036A) = c.v36a;
    ram(kSix + 0x10) = c.first;
    for (int k = 0; k < 5; k++) ram(kSix + 0x10 + 4 * (k + 1)) = c.rest[k];
    g_cpu.Y = 0x10;
    note_ram();
    std::vector<uint32_t> path = path_then_run(fn_03_F1D2_M1X1, c.name);
    Ram want = at_call();
    region_f1d2(want, 0x10);
    ram_is(want, c.name);
    EXPECT_EQ(six_of(0x10), c.after) << c.name;
    EXPECT_EQ(prog2_on_path(path, B(0xF204)), c.patterns) << c.name;
    if (c.v36a) {
      EXPECT_TRUE(prog2_on_path(path, B(0xF18E))) << c.name;
    }
    if (c.sel == 0x05) {
      EXPECT_TRUE(prog2_on_path(path, B(0xF1DF))) << c.name;
    }
    if (c.sel == 0x11 && !c.f0) {
      EXPECT_FALSE(prog2_on_path(path, B(0xF275))) << c.name << ": on at $F295";
    }
  }
}

// ---- $F105 and $F12D -------------------------------------------------------------

TEST_F(LongChain, TestsOfF105) {
  struct Case {
    const char* name;
    uint8_t dp09, y, ed, v747, ef, x;
    bool decimal;
    uint8_t x_after;
    bool f126;
  } cases[] = {
      {"mask 0, dp $ED 0: X + 6", 0xFF, 0x00, 0x00, 0x00, 0x00, 0x10, false, 0x16, false},
      {"mask 1 AND dp $09 = $FE: X + 6", 0xFE, 0x01, 0x00, 0x00, 0x00, 0x10, false, 0x16, false},
      {"mask 1 AND dp $09 = $01: X kept", 0x01, 0x01, 0x00, 0x00, 0x00, 0x10, false, 0x10, false},
      {"dp $ED bit 7: X kept", 0x00, 0x00, 0x80, 0x00, 0x00, 0x10, false, 0x10, false},
      {"$0747 set: X kept", 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, false, 0x10, false},
      {"$FC wraps to 2", 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, false, 0x02, false},
      {"decimal: 9 + 6 = $15", 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, true, 0x15, false},
      {"bit 5 of dp $ED, dp $EF 3: no $F126", 0x00, 0x00, 0x20, 0x00, 0x03, 0x10, false, 0x10, false},
      {"bit 5 of dp $ED, dp $EF 4: $F126", 0x00, 0x00, 0x20, 0x00, 0x04, 0x10, false, 0x10, true},
      // Each other bit of dp $ED alone, dp $EF 4: X + 6 unless bit 7, no $F126.
      {"dp $ED $01, dp $EF 4: X + 6", 0xFF, 0x00, 0x01, 0x00, 0x04, 0x10, false, 0x16, false},
      {"dp $ED $02, dp $EF 4: X + 6", 0xFF, 0x00, 0x02, 0x00, 0x04, 0x10, false, 0x16, false},
      {"dp $ED $04, dp $EF 4: X + 6", 0xFF, 0x00, 0x04, 0x00, 0x04, 0x10, false, 0x16, false},
      {"dp $ED $08, dp $EF 4: X + 6", 0xFF, 0x00, 0x08, 0x00, 0x04, 0x10, false, 0x16, false},
      {"dp $ED $10, dp $EF 4: X + 6", 0xFF, 0x00, 0x10, 0x00, 0x04, 0x10, false, 0x16, false},
      {"dp $ED $40, dp $EF 4: X + 6", 0xFF, 0x00, 0x40, 0x00, 0x04, 0x10, false, 0x16, false},
      {"dp $ED $80, dp $EF 4: X kept", 0x00, 0x00, 0x80, 0x00, 0x04, 0x10, false, 0x10, false},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0009) = c.dp09;
      ram(0x00ED) = c.ed;
      ram(0x0747) = c.v747;
      ram(0x00EF) = c.ef;
      ram(0x00F0) = 0x77;
      ram(0x00EC) = 0x77;
      g_cpu.X = c.x;
      g_cpu.Y = c.y;
      g_cpu.flag_d = c.decimal;
      note_ram();
      frame(2);
      ASSERT_TRUE(prog2_stop_at(fn_03_F105_M1X1, B(0xF12D))) << c.name;
      if (c.f126)
        ram_is({{0x00F0, 0x01}, {0x00EC, 0x00}}, c.name);
      else
        ram_is(at_call(), c.name);
      EXPECT_EQ(g_cpu.X, c.x_after) << c.name;
      if (c.x == 0xFC) {
        EXPECT_EQ(g_cpu.flag_c, 1) << c.name;
      }
      EXPECT_EQ(ram(0x00F0), c.f126 ? 0x01 : 0x77) << c.name;
      EXPECT_EQ(ram(0x00EC), c.f126 ? 0x00 : 0x77) << c.name;
      EXPECT_EQ(g_cpu.Y, c.f126 ? 0x00 : c.y) << c.name;
    }
  });
  // $EEC4 + Y from Y = $3C on crosses a page.
  auto run = [&](uint8_t y) {
    SetUp();
    ram(0x0009) = 0x00;
    g_cpu.Y = y;
    frame(2);
    return prog2_charge_between(fn_03_F105_M1X1, B(0xF105), B(0xF10C));
  };
  EXPECT_EQ(run(0x3C), run(0x3B) + 1);
}

TEST_F(LongChain, CallsAndCounterOfF12D) {
  struct Case {
    const char* name;
    bool carry;
    uint8_t state, counter;
    uint8_t counter_after;  // the group copied: counter_after, or none
  } cases[] = {
      {"carry set: no pairs", true, 0x0C, 0x10, 0x11},
      {"carry clear: three pairs and $E95A", false, 0x0C, 0x10, 0x11},
      {"$11 wraps to 0", true, 0x0C, 0x11, 0x00},
      {"$FF wraps to 0 and stays", true, 0x0C, 0xFF, 0x00},
      {"state $0B: nothing", true, 0x0B, 0x05, 0x05},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(kE879Carry) = c.carry;
    ram(0x00EB) = 0x20;
    ram(0x001C + 2) = c.state;
    ram(0x0E1B + 2) = c.counter;
    ram(0x036A) = 1;
    ram(0x00EF) = 0x08;  // $F188 straight to $F295
    ram(0x03D1) = 0x00;
    ram(0x0002) = 0x40;
    g_cpu.X = 0x04;
    returned(call(fn_03_F12D_M1X1), c.name);
    const Ram start = at_call();
    Ram want = start;
    region_f12d(want, 0x04);
    ram_is(want, c.name);
    EXPECT_EQ(ram(kE879Count), 1) << c.name;
    EXPECT_EQ(ram(kE879Y), 0x20) << c.name << ": Y = dp $EB";
    EXPECT_EQ(ram(kE95ACount), c.carry ? 0 : 1) << c.name;
    // Three pairs from X = 4, 6, 8 at $0920, $0928, $0930, byte 1 8 apart.
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(ram(0x0922 + 8 * k), c.carry ? start[0x0922 + 8 * k] : 0x14 + 2 * k)
          << c.name << " pair " << k;
      EXPECT_EQ(ram(0x0921 + 8 * k), c.carry ? start[0x0921 + 8 * k] : 0x40 + 8 * k)
          << c.name << " pair " << k;
    }
    EXPECT_EQ(ram(0x0E1B + 2), c.counter_after) << c.name;
    for (int k = 0; k < 6; k++) {
      const uint8_t want =
          c.state == 0x0C ? (uint8_t)(0x80 + 6 * c.counter_after + k) : start[0x0942 + 4 * k];
      EXPECT_EQ(ram(0x0942 + 4 * k), want) << c.name << " group byte " << k;
    }
    EXPECT_EQ(g_cpu.X, 2) << c.name;
  }
}

// Stopped at $F138, the first pair is written and the second not; $E95A
// has not run.
TEST_F(LongChain, YieldBetweenThePairsOfF12D) {
  ram(kE879Carry) = 0;
  ram(0x00EB) = 0x20;
  ram(0x0002) = 0x40;
  g_cpu.X = 0x04;
  note_ram();
  frame(2);
  ASSERT_TRUE(prog2_stop_at(fn_03_F12D_M1X1, B(0xF138)));
  const Ram start = at_call();
  {
    Ram want = start;
    uint8_t x = 0x04, y = 0x20;
    want[kE879Y] = y;
    want[kE879Count]++;
    pair_f2f7(want, x, y);
    ram_is(want, "stopped after the first pair");
  }
  EXPECT_EQ(ram(0x0922), 0x14);
  EXPECT_EQ(ram(0x092A), start[0x092A]);
  EXPECT_EQ(ram(kE95ACount), 0);
  EXPECT_EQ(g_cpu.X, 0x06);
  EXPECT_EQ(g_cpu.Y, 0x28);
  EXPECT_EQ(g_trovik_stack_top, 0);
}

TEST_F(LongChain, SlotReadsOfF12DCrossingAPage) {
  auto run = [&](uint8_t slot, uint8_t state) {
    SetUp();
    ram(0x009E) = slot;
    ram(0x001C + slot) = state;
    ram(0x0E1B + slot) = 0x11;
    ram(0x036A) = 1;
    ram(0x00EF) = 0x08;
    frame(2);
    return prog2_charge_between(fn_03_F12D_M1X1, B(0xF142), B(0xF188));
  };
  EXPECT_EQ(run(0xBA, 0x0B), run(0xB9, 0x0B) + 1) << "$0B46 + X";
  EXPECT_EQ(run(0xE5, 0x0C), run(0xE4, 0x0C) + 2) << "the loads of $0E1B + X at $F14D and $F157";
}

// ---- $F0C2 and $F0DD -------------------------------------------------------------

TEST_F(LongChain, ClassesOfF0DD) {
  struct Case {
    const char* name;
    uint8_t ef, v75f;
    uint16_t next;  // $F105 or $F11A
    uint8_t a, x, y, ec;
  } cases[] = {
      {"23: $F105 with Y = 0", 23, 0, 0xF105, 23, 0x33, 0x00, 0x44},
      {"24: $F11A", 24, 0, 0xF11A, 24, 0x33, 0x99, 0x44},
      {"255: $F11A", 255, 0, 0xF11A, 255, 0x33, 0x99, 0x44},
      {"6", 6, 0, 0xF11A, 6, 0x33, 0x99, 0x44},
      {"8", 8, 0, 0xF11A, 8, 0x33, 0x99, 0x44},
      {"12", 12, 0, 0xF11A, 12, 0x33, 0x99, 0x44},
      {"21, $075F 6", 21, 6, 0xF11A, 3, 0xA2, 0x01, 0x03},
      {"21, $075F 7", 21, 7, 0xF11A, 7, 0x33, 0x01, 0x44},
      {"0", 0, 0, 0xF105, 0, 0x33, 0x00, 0x44},
      {"22", 22, 0, 0xF105, 22, 0x33, 0x00, 0x44},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x00EF) = c.ef;
      ram(0x075F) = c.v75f;
      ram(0x00EC) = 0x44;
      g_cpu.X = 0x33;
      g_cpu.Y = 0x99;
      note_ram();
      frame(2);
      std::vector<uint32_t> path = prog2_block_path(fn_03_F0DD_M1X1);
      EXPECT_EQ(prog2_on_path(path, B(0xF105)), c.next == 0xF105) << c.name;
      ASSERT_TRUE(prog2_stop_at(fn_03_F0DD_M1X1, B(c.next))) << c.name;
      ram_is({{0x00EC, c.ec}}, c.name);
      EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
      EXPECT_EQ(g_cpu.X, c.x) << c.name;
      EXPECT_EQ(g_cpu.Y, c.y) << c.name;
      EXPECT_EQ(ram(0x00EC), c.ec) << c.name;
    }
  });
}

TEST_F(LongChain, ClassesOfF0C2) {
  struct Case {
    const char* name;
    uint8_t x, table;
    uint16_t next;
    uint8_t dp02;
  } cases[] = {
      {"X $48: $F0DD, no table read", 0x48, 0x00, 0xF0DD, 0xFE},
      {"X $10, 5: $F11A", 0x10, 0x05, 0xF11A, 0xFE},
      {"X $10, 4: $F0DD", 0x10, 0x04, 0xF0DD, 0xFE},
      {"X $3C, 1: $F11A", 0x3C, 0x01, 0xF11A, 0xFE},
      {"X $3C, 0: three up, $F10C", 0x3C, 0x00, 0xF10C, 0x01},
      {"X $3C, 3: three up, $F10C", 0x3C, 0x03, 0xF10C, 0x01},
      {"X $3C, $80: $F11A", 0x3C, 0x80, 0xF11A, 0xFE},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x07A2 + 3) = c.table;
      ram(0x0002) = 0xFE;
      g_cpu.X = c.x;
      g_cpu.Y = 3;
      note_ram();
      frame(2);
      std::vector<uint32_t> path = prog2_block_path(fn_03_F0C2_M1X1);
      EXPECT_EQ(prog2_on_path(path, B(0xF0C6)), c.x != 0x48) << c.name;
      ASSERT_TRUE(prog2_stop_at(fn_03_F0C2_M1X1, B(c.next))) << c.name;
      ram_is({{0x0002, c.next == 0xF10C ? (uint8_t)(0xFE + 3) : (uint8_t)0xFE}}, c.name);
      EXPECT_EQ(ram(0x0002), c.dp02) << c.name;
      if (c.next != 0xF0DD) {
        EXPECT_FALSE(prog2_on_path(path, B(0xF105))) << c.name << ": $F105's first block is not held";
      }
      if (c.x != 0x48) {
        EXPECT_EQ(g_cpu.A & 0xFF, c.table) << c.name;
      }
    }
  });
}

TEST_F(LongChain, ChargesOfF0C2AndF0DD) {
  auto charge = [&](TrovikEntryFn fn, uint16_t a, uint16_t b, uint16_t d, uint8_t x, uint8_t y, uint8_t ef) {
    SetUp();
    g_cpu.D = d;
    ram(d + 0x02) = 0x10;
    ram(d + 0xEF) = ef;
    ram(0x075F) = 0;
    ram((uint16_t)(0x07A2 + y)) = 0;
    g_cpu.X = x;
    g_cpu.Y = y;
    frame(2);
    return prog2_charge_between(fn, B(a), B(b));
  };
  EXPECT_EQ(charge(fn_03_F0C2_M1X1, 0xF0C6, 0xF0CD, 0, 0x3C, 0x5E, 0), charge(fn_03_F0C2_M1X1, 0xF0C6, 0xF0CD, 0, 0x3C, 0x5D, 0) + 1)
      << "$07A2 + $5E crosses a page";
  EXPECT_EQ(charge(fn_03_F0C2_M1X1, 0xF0D5, 0xF10C, 1, 0x3C, 3, 0), charge(fn_03_F0C2_M1X1, 0xF0D5, 0xF10C, 0, 0x3C, 3, 0) + 3);
  EXPECT_EQ(charge(fn_03_F0DD_M1X1, 0xF0DD, 0xF0E3, 1, 0, 0, 21), charge(fn_03_F0DD_M1X1, 0xF0DD, 0xF0E3, 0, 0, 0, 21) + 1);
  EXPECT_EQ(charge(fn_03_F0DD_M1X1, 0xF0FD, 0xF11A, 1, 0, 0, 21), charge(fn_03_F0DD_M1X1, 0xF0FD, 0xF11A, 0, 0, 0, 21) + 1);
}

// ---- $F074 and $F08A -------------------------------------------------------------

TEST_F(LongChain, FirstHalvesOfF074AndF08A) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint16_t stop;
    uint8_t ef, ec, ed, y, dp02;
    uint8_t x, dp02_after, y_after;
  } cases[] = {
      {"$F074, $EF 7", fn_03_F074_M1X1, 0xF08A, 7, 0, 0, 5, 0x40, 0x33, 0x40, 5},
      {"$F074, $EF 3, Y 1", fn_03_F074_M1X1, 0xF08A, 3, 0, 0, 1, 0x40, 0x33, 0x40, 1},
      {"$F074, $EF 3, Y 2", fn_03_F074_M1X1, 0xF08A, 3, 0, 0, 2, 0x40, 0x5A, 0x40, 3},
      {"$F074, $EF 2, Y 5, dp $02 $FF", fn_03_F074_M1X1, 0xF08A, 2, 4, 0, 5, 0xFF, 0x7E, 0x00, 2},
      {"... then $F090 with dp $EC 4", fn_03_F074_M1X1, 0xF0AE, 2, 4, 0, 5, 0xFF, 0x72, 0x01, 2},
      {"$F08A, $EC 4, $EF 6, bit 5 clear", fn_03_F08A_M1X1, 0xF0AE, 6, 4, 0x00, 0, 0x40, 0x8A, 0x41, 6},
      {"$F08A, $EC 4, $EF 6, bit 5 set", fn_03_F08A_M1X1, 0xF0AE, 6, 4, 0x20, 0, 0x40, 0x54, 0x42, 6},
      {"$F08A, $EC 4, $EF 3", fn_03_F08A_M1X1, 0xF0AE, 3, 4, 0x00, 0, 0x40, 0x66, 0x42, 3},
      {"$F08A, $EC 3, $EF 5: nothing", fn_03_F08A_M1X1, 0xF0AE, 5, 3, 0x00, 0x99, 0x40, 0x33, 0x40, 0x99},
      // Bit 5 of dp $ED alone.
      {"$F08A, $EC 4, $EF 6, dp $ED $DF", fn_03_F08A_M1X1, 0xF0AE, 6, 4, 0xDF, 0, 0x40, 0x8A, 0x41, 6},
      {"$F08A, $EC 4, $EF 6, dp $ED $FF", fn_03_F08A_M1X1, 0xF0AE, 6, 4, 0xFF, 0, 0x40, 0x54, 0x42, 6},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x00EF) = c.ef;
      ram(0x00EC) = c.ec;
      ram(0x00ED) = c.ed;
      ram(0x0002) = c.dp02;
      g_cpu.X = 0x33;
      g_cpu.Y = c.y;
      note_ram();
      frame(2);
      ASSERT_TRUE(prog2_stop_at(c.fn, B(c.stop))) << c.name;
      // Of work RAM the two halves write dp $02 alone.
      ram_is({{0x0002, c.dp02_after}}, c.name);
      EXPECT_EQ(g_cpu.X, c.x) << c.name;
      EXPECT_EQ(ram(0x0002), c.dp02_after) << c.name;
      EXPECT_EQ(g_cpu.Y, c.y_after) << c.name;
      if (c.ef == 7) {
        EXPECT_EQ(g_cpu.A & 0xFF, 7) << c.name;
      }
    }
  });
}

TEST_F(LongChain, SecondHalfOfF08A) {
  struct Case {
    const char* name;
    uint8_t ef, ed;
    uint16_t next;  // $F0DD (a tail call), $F11A or $F0C2
    uint8_t a, x;
  } cases[] = {
      {"$EF 5, dp $ED 0: $F0DD with A = 0", 5, 0x00, 0xF0DD, 0x00, 0x33},
      {"$EF 5, dp $ED 8: X = $B4, $F0DD", 5, 0x08, 0xF0DD, 0x08, 0xB4},
      {"$EF 5, dp $ED 1: $F11A with A = 0", 5, 0x01, 0xF11A, 0x00, 0x33},
      {"$EF 4: $F0C2's code", 4, 0x00, 0xF0C2, 0x04, 0x33},
      // Bit 3 of dp $ED alone.
      {"$EF 5, dp $ED $F7: $F11A with A = 0", 5, 0xF7, 0xF11A, 0x00, 0x33},
      {"$EF 5, dp $ED $FF: X = $B4, $F0DD", 5, 0xFF, 0xF0DD, 0x08, 0xB4},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x00EF) = c.ef;
      ram(0x00EC) = 3;
      ram(0x00ED) = c.ed;
      g_cpu.X = 0x33;
      note_ram();
      frame(2);
      ASSERT_TRUE(prog2_stop_at(fn_03_F08A_M1X1, B(c.next))) << c.name;
      ram_is(at_call(), c.name);
      EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
      EXPECT_EQ(g_cpu.X, c.x) << c.name;
      EXPECT_EQ(g_cpu.Y, 2) << c.name << ": Y = dp $9E";
      if (c.next == 0xF0DD) {
        // The tail call's entry yields: its name and the caller's both gone.
        EXPECT_EQ(g_trovik_stack_top, 0) << c.name;
      }
    }
  });
}

// The printed charges: $F090 14 (15 taken), $F0AE 10 (11 taken), two more
// each with D.low not zero; $F0BE's 4 in all, whatever D is.
TEST_F(LongChain, PrintedChargesOfF08A) {
  auto charge = [&](uint16_t a, uint16_t b, uint16_t d, uint8_t ef, uint8_t ed) {
    SetUp();
    g_cpu.D = d;
    ram(d + 0xEC) = 4;
    ram(d + 0xEF) = ef;
    ram(d + 0xED) = ed;
    ram(d + 0x9E) = 2;
    frame(2);
    return prog2_charge_between(fn_03_F08A_M1X1, B(a), B(b));
  };
  EXPECT_EQ(charge(0xF090, 0xF09A, 0, 3, 0), 14);
  EXPECT_EQ(charge(0xF090, 0xF09E, 0, 2, 0), 15);
  EXPECT_EQ(charge(0xF090, 0xF09A, 1, 3, 0), 16);
  EXPECT_EQ(charge(0xF0AE, 0xF0B6, 0, 5, 0), 10);
  EXPECT_EQ(charge(0xF0AE, 0xF0C2, 0, 3, 0), 11);
  EXPECT_EQ(charge(0xF0AE, 0xF0B6, 1, 5, 0), 12);
  // $F0BE charges 4 in all: no taken-branch cycle for its transfer.
  EXPECT_EQ(charge(0xF0BE, 0xF0DD, 0, 5, 0x08), 4);
  EXPECT_EQ(charge(0xF0BE, 0xF0DD, 1, 5, 0x08), 4);
}

// ---- $F003, $F04A and $F05E ------------------------------------------------------

TEST_F(LongChain, TableByteOfF003) {
  struct Case {
    const char* name;
    uint8_t y, e85;
    bool decimal;
    uint8_t x;
    bool c, v, z;
  } cases[] = {
      {"$0E85 0: the byte", 1, 0, false, 0xFB, false, false, false},
      {"$FB + 6", 1, 1, false, 0x01, true, false, false},
      {"$7A + 6", 2, 1, false, 0x80, false, true, false},
      {"decimal $19 + 6", 3, 1, true, 0x25, false, false, false},
      {"decimal $97 + 6", 4, 1, true, 0x03, true, false, false},
      {"decimal $94 + 6", 5, 1, true, 0x00, true, false, true},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x0E85) = c.e85;
      g_cpu.Y = c.y;
      g_cpu.flag_d = c.decimal;
      enter_carry();
      const uint8_t entered = g_cpu.flag_c;
      note_ram();
      frame(2);
      ASSERT_TRUE(prog2_stop_at(fn_03_F003_M1X1, B(0xF015))) << c.name;
      ram_is(at_call(), c.name);
      EXPECT_EQ(g_cpu.X, c.x) << c.name;
      EXPECT_EQ(g_cpu.A & 0xFF, c.x) << c.name;
      EXPECT_EQ(g_cpu.flag_c, c.e85 ? c.c : entered) << c.name << ": without the addition the carry stays";
      if (c.e85) {
        EXPECT_EQ(g_cpu.flag_v, c.v) << c.name;
      }
      EXPECT_EQ(g_cpu.flag_z, c.z) << c.name;
    }
  });
}

TEST_F(LongChain, ExitsOfF003) {
  struct Case {
    const char* name;
    uint8_t v36a, v363, ed, dp02;
    bool decimal;
    uint16_t next;  // $F04A or $F12D, both tail calls
    uint8_t x, a, f0, dp02_after;
  } cases[] = {
      {"$036A 0: $F04A", 0, 0x80, 0x20, 0x35, false, 0xF04A, 0x24, 0x00, 0x77, 0x35},
      {"1, bit 7, bit 5: $DE", 1, 0x80, 0x20, 0x35, false, 0xF12D, 0xDE, 0x20, 0xDE, 0x35},
      {"1, $7F: the table's", 1, 0x7F, 0x20, 0x35, false, 0xF12D, 0x24, 0x20, 0x24, 0x35},
      {"1, dp $ED $DF: nothing stored", 1, 0x80, 0xDF, 0x35, false, 0xF12D, 0xDE, 0x00, 0x77, 0x35},
      {"2, bit 0: $E4, dp $02 - $10", 2, 0x01, 0x20, 0x35, false, 0xF12D, 0xE4, 0x25, 0xE4, 0x25},
      {"$FF, $80: the table's", 0xFF, 0x80, 0x20, 0x35, false, 0xF12D, 0x24, 0x25, 0x24, 0x25},
      {"2, dp $02 5", 2, 0x01, 0x20, 0x05, false, 0xF12D, 0xE4, 0xF5, 0xE4, 0xF5},
      {"2, dp $02 5, decimal", 2, 0x01, 0x20, 0x05, true, 0xF12D, 0xE4, 0x95, 0xE4, 0x95},
      {"2, bit 5 clear", 2, 0x01, 0x00, 0x35, false, 0xF12D, 0xE4, 0x00, 0x77, 0x35},
      // Bit 0 of $0363 and bit 5 of dp $ED alone.
      {"2, $0363 $FE, dp $ED $FF: the table's", 2, 0xFE, 0xFF, 0x35, false, 0xF12D, 0x24, 0x25, 0x24, 0x25},
      {"2, $0363 $7D: $E4", 2, 0x7D, 0x20, 0x35, false, 0xF12D, 0xE4, 0x25, 0xE4, 0x25},
      {"2, dp $ED $DF: nothing stored", 2, 0x01, 0xDF, 0x35, false, 0xF12D, 0xE4, 0x00, 0x77, 0x35},
  };
  both_carries([&] {
    for (const Case& c : cases) {
      SetUp();
      ram(0x036A) = c.v36a;
      ram(0x0363) = c.v363;
      ram(0x00ED) = c.ed;
      ram(0x0002) = c.dp02;
      ram(0x00F0) = 0x77;
      ram(0x00EC) = 0x05;
      ram(0x0E85) = 0;  // the table's byte as it stands
      g_cpu.Y = 0;      // the table's $24
      g_cpu.flag_d = c.decimal;
      frame(2);
      const std::vector<uint8_t> before = ram_now();
      note_ram();
      ASSERT_TRUE(prog2_stop_at(fn_03_F003_M1X1, B(c.next))) << c.name;
      ram_is({{0x00F0, c.f0}, {0x0002, c.dp02_after}}, c.name);
      EXPECT_EQ(g_cpu.X, c.x) << c.name;
      EXPECT_EQ(g_cpu.Y, 0x05) << c.name << ": Y = dp $EC";
      EXPECT_EQ(g_cpu.A & 0xFF, c.a) << c.name;
      EXPECT_EQ(ram(0x00F0), c.f0) << c.name;
      EXPECT_EQ(ram(0x0002), c.dp02_after) << c.name;
      if (c.decimal || c.dp02 == 0x05) {
        EXPECT_EQ(g_cpu.flag_c, 0) << c.name;
      }
      EXPECT_EQ(changed_outside(before, {{0x0002, 0x0002}, {0x00F0, 0x00F0}}), std::vector<uint32_t>{})
          << c.name;
    }
  });
}

TEST_F(LongChain, TestsOfF04AAndF05E) {
  struct Case {
    const char* name;
    TrovikEntryFn fn;
    uint8_t x, y, ed, v79b;
    uint16_t next;
    uint8_t x_after, dp03, ec;
  } cases[] = {
      {"$F04A, X $23: $F05E", fn_03_F04A_M1X1, 0x23, 5, 0, 0, 0xF05E, 0x23, 0x77, 0x77},
      {"$F04A, X $25: $F05E", fn_03_F04A_M1X1, 0x25, 5, 0, 0, 0xF05E, 0x25, 0x77, 0x77},
      {"$F04A, X $24, Y 4", fn_03_F04A_M1X1, 0x24, 4, 0, 0, 0xF0AE, 0x24, 0x77, 0x77},
      {"$F04A, X $24, Y 6", fn_03_F04A_M1X1, 0x24, 6, 0, 0, 0xF0AE, 0x24, 0x77, 0x77},
      {"$F04A, X $24, Y 5", fn_03_F04A_M1X1, 0x24, 5, 0, 0, 0xF0AE, 0x30, 0x02, 0x05},
      {"$F05E, X $8F: $F074", fn_03_F05E_M1X1, 0x8F, 0, 0, 0, 0xF074, 0x8F, 0x77, 0x77},
      {"$F05E, X $91: $F074", fn_03_F05E_M1X1, 0x91, 0, 0, 0, 0xF074, 0x91, 0x77, 0x77},
      {"$F05E, X $90, dp $ED $20", fn_03_F05E_M1X1, 0x90, 0, 0x20, 0x0F, 0xF11A, 0x90, 0x77, 0x77},
      {"$F05E, X $90, $079B $0F", fn_03_F05E_M1X1, 0x90, 0, 0x00, 0x0F, 0xF11A, 0x96, 0x77, 0x77},
      {"$F05E, X $90, $079B $10", fn_03_F05E_M1X1, 0x90, 0, 0x00, 0x10, 0xF11A, 0x90, 0x77, 0x77},
      // Bit 5 of dp $ED alone.
      {"$F05E, X $90, dp $ED $DF, $079B $0F", fn_03_F05E_M1X1, 0x90, 0, 0xDF, 0x0F, 0xF11A, 0x96, 0x77, 0x77},
      {"$F05E, X $90, dp $ED $FF", fn_03_F05E_M1X1, 0x90, 0, 0xFF, 0x0F, 0xF11A, 0x90, 0x77, 0x77},
  };
  for (const Case& c : cases) {
    SetUp();
    ram(0x00ED) = c.ed;
    ram(0x079B) = c.v79b;
    ram(0x0003) = 0x77;
    ram(0x00EC) = 0x77;
    g_cpu.X = c.x;
    g_cpu.Y = c.y;
    note_ram();
    frame(2);
    std::vector<uint32_t> path = prog2_block_path(c.fn);
    ASSERT_TRUE(prog2_stop_at(c.fn, B(c.next))) << c.name;
    ram_is({{0x0003, c.dp03}, {0x00EC, c.ec}}, c.name);
    EXPECT_EQ(g_cpu.X, c.x_after) << c.name;
    EXPECT_EQ(ram(0x0003), c.dp03) << c.name;
    EXPECT_EQ(ram(0x00EC), c.ec) << c.name;
    if (c.next == 0xF0AE) {
      for (uint16_t a = 0xF08A; a < 0xF0AE; a++) EXPECT_FALSE(prog2_on_path(path, B(a))) << c.name;
    }
    if (c.next == 0xF11A) {
      EXPECT_FALSE(prog2_on_path(path, B(0xF105))) << c.name;
      EXPECT_FALSE(prog2_on_path(path, B(0xF10C))) << c.name;
    }
  }
}

TEST_F(LongChain, PrintedChargesOfF003AndF04A) {
  auto charge = [&](TrovikEntryFn fn, uint16_t a, uint16_t b, uint16_t d, uint8_t y) {
    SetUp();
    g_cpu.D = d;
    ram(0x036A) = 2;
    ram(d + 0xED) = 0x20;
    g_cpu.X = 0x24;
    g_cpu.Y = y;
    frame(2);
    return prog2_charge_between(fn, B(a), B(b));
  };
  EXPECT_EQ(charge(fn_03_F003_M1X1, 0xF041, 0xF02D, 0, 0), 13);
  EXPECT_EQ(charge(fn_03_F003_M1X1, 0xF041, 0xF02D, 1, 0), 15);
  EXPECT_EQ(charge(fn_03_F04A_M1X1, 0xF052, 0xF05C, 0, 5), 12);
  EXPECT_EQ(charge(fn_03_F04A_M1X1, 0xF052, 0xF05C, 1, 5), 14);
  // $EE8E + Y from Y = $72 on crosses into page $EF, at $F008 and at $F011.
  for (uint8_t e85 : {0, 1}) {
    const uint16_t blk = e85 ? 0xF008 : 0xF011;
    auto at = [&](uint8_t y) {
      SetUp();
      ram(0x0E85) = e85;
      g_cpu.Y = y;
      frame(2);
      return prog2_charge_between(fn_03_F003_M1X1, B(blk), B(0xF015));
    };
    EXPECT_EQ(at(0x72), at(0x71) + 1) << std::hex << blk;
  }
}

// ---- Resume consistency ----------------------------------------------------------

// Every entry the chain's code reaches, inline or by a tail call, ends as
// the run it was stopped in.
TEST_F(LongChain, ResumePairs) {
  struct Pair {
    TrovikEntryFn outer, inner;
    uint16_t at;
    uint8_t ef, ec, ed, x, y;
  } pairs[] = {
      {fn_03_F003_M1X1, fn_03_F04A_M1X1, 0xF04A, 0x02, 0x05, 0x00, 0x00, 0x00},
      {fn_03_F04A_M1X1, fn_03_F05E_M1X1, 0xF05E, 0x02, 0x05, 0x00, 0x23, 0x00},
      {fn_03_F05E_M1X1, fn_03_F074_M1X1, 0xF074, 0x02, 0x04, 0x00, 0x23, 0x03},
      {fn_03_F074_M1X1, fn_03_F08A_M1X1, 0xF08A, 0x02, 0x04, 0x00, 0x23, 0x03},
      {fn_03_F08A_M1X1, fn_03_F0C2_M1X1, 0xF0C2, 0x06, 0x04, 0x00, 0x23, 0x03},
      {fn_03_F0C2_M1X1, fn_03_F0DD_M1X1, 0xF0DD, 0x02, 0x04, 0x00, 0x48, 0x03},
      {fn_03_F0DD_M1X1, fn_03_F105_M1X1, 0xF105, 0x02, 0x04, 0x20, 0x10, 0x03},
      {fn_03_F105_M1X1, fn_03_F12D_M1X1, 0xF12D, 0x04, 0x04, 0x20, 0x10, 0x03},
      {fn_03_F05E_M1X1, fn_03_F12D_M1X1, 0xF12D, 0x04, 0x04, 0x00, 0x90, 0x03},
      {fn_03_F12D_M1X1, fn_03_F188_M1X1, 0xF188, 0x11, 0x04, 0x20, 0x10, 0x03},
      {fn_03_F188_M1X1, fn_03_F1D2_M1X1, 0xF1D2, 0x11, 0x01, 0x20, 0x10, 0x10},
      {fn_03_F1D2_M1X1, fn_03_F275_M1X1, 0xF275, 0x07, 0x04, 0x20, 0x10, 0x10},
      {fn_03_F275_M1X1, fn_03_F295_M1X1, 0xF295, 0x0D, 0x04, 0x20, 0x10, 0x10},
      {fn_03_F295_M1X1, fn_03_F2AF_M1X1, 0xF2AF, 0x0D, 0x04, 0x20, 0x10, 0x10},
      {fn_03_F2AF_M1X1, fn_03_F2F6_M1X1, 0xF2F6, 0x0D, 0x04, 0x20, 0x10, 0x10},
      {fn_03_F2F7_M1X1, fn_03_F2FF_M1X1, 0xF2FF, 0x00, 0x00, 0x00, 0x10, 0x10},
  };
  for (const Pair& p : pairs) {
    SetUp();
    ram(0x00EF) = p.ef;
    ram(0x00EC) = p.ec;
    ram(0x00ED) = p.ed;
    ram(0x00F0) = 1;
    ram(0x036A) = 0;
    ram(0x03D1) = 0xE0;
    ram(0x001C + 2) = 0x0C;
    ram(0x0E1B + 2) = 0x04;
    ram(kE879Carry) = 0;
    g_cpu.X = p.x;
    g_cpu.Y = p.y;
    frame(2);
    EXPECT_GT(prog2_resume_check(p.outer, p.inner, B(p.at)), 0) << std::hex << p.at;
  }
}

// ---- The family's forms for these rows -------------------------------------------

TEST_F(LongChain, EntriesYieldAtTheirAddressBeforeTheBody) {
  const std::pair<TrovikEntryFn, uint16_t> entries[] = {
      {fn_03_F003_M1X1, 0xF003}, {fn_03_F04A_M1X1, 0xF04A}, {fn_03_F05E_M1X1, 0xF05E}, {fn_03_F074_M1X1, 0xF074},
      {fn_03_F08A_M1X1, 0xF08A}, {fn_03_F0C2_M1X1, 0xF0C2}, {fn_03_F0DD_M1X1, 0xF0DD}, {fn_03_F105_M1X1, 0xF105},
      {fn_03_F12D_M1X1, 0xF12D}, {fn_03_F188_M1X1, 0xF188}, {fn_03_F1D2_M1X1, 0xF1D2}, {fn_03_F275_M1X1, 0xF275},
      {fn_03_F295_M1X1, 0xF295}, {fn_03_F2AF_M1X1, 0xF2AF}, {fn_03_F2F6_M1X1, 0xF2F6}, {fn_03_F2F7_M1X1, 0xF2F7},
      {fn_03_F2FF_M1X1, 0xF2FF},
  };
  for (auto [fn, addr] : entries) {
    SetUp();
    frame(2);
    const uint16_t s = g_cpu.S;
    const std::vector<uint8_t> before = ram_now();
    deadline_passed();
    EXPECT_EQ(fn(&g_cpu), kTrovikYield) << std::hex << addr;
    EXPECT_EQ(g_br.unwind_pc24, B(addr));
    EXPECT_EQ(g_cpu.S, s) << std::hex << addr;
    EXPECT_EQ(g_cpu.host_return_valid, 2) << std::hex << addr;
    EXPECT_EQ(g_trovik_stack_top, 0) << std::hex << addr;
    EXPECT_TRUE(ram_now() == before) << std::hex << addr;
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
  // Through the ROM mirror bank with FastROM on, 6 master cycles a cycle.
  SetUp();
  g_cpu.PB = 0x83;
  g_memsel = 1;
  const uint64_t master = g_cpu.master_cycles;
  returned(call(fn_03_F2F6_M1X1));
  EXPECT_EQ(g_cpu.master_cycles - master, 36u);
  // Entered through the ROM mirror bank, the yield names bank $83.
  SetUp();
  g_cpu.PB = 0x83;
  frame(2);
  deadline_passed();
  EXPECT_EQ(fn_03_F0DD_M1X1(&g_cpu), kTrovikYield);
  EXPECT_EQ(g_br.unwind_pc24, 0x83F0DDu);
}

TEST_F(LongChain, AliasRunsTheVariantOrTheInterpreter) {
  boot([](Prog2Image& img) {
    stand_ins(img);
    img.counter(0x03F0DD, 0x1F70, false);  // a marker: which tier ran
  });
  ram(0x00EF) = 0x08;
  ram(0x036A) = 1;
  returned(call(fn_03_F0DD), "M1X1: the variant");
  EXPECT_EQ(ram(0x1F70), 0);
  g_cpu.flag_m = 0;
  g_cpu.PB = 0x05;
  returned(call(fn_03_F0DD), "M0X1: the guest code at $03:F0DD whatever PB holds");
  EXPECT_EQ(ram(0x1F70), 1);
}

}  // namespace

namespace {

// Every row of $03:F000-$03:F7FF has its one planned variant, M1X1.
TEST(Program2Table, PlannedSlotsOfTheF000WindowAreFilled) {
  int rows = 0;
  for (uint32_t i = 0; i < g_dispatch_plan_v2_count; i++) {
    const DispatchPlanRow& plan = g_dispatch_plan_v2[i];
    if (plan.addr < 0x03F000 || plan.addr > 0x03F7FF) continue;
    const DispatchEntry* row = nullptr;
    for (uint32_t j = 0; j < g_dispatch_table_count; j++)
      if (g_dispatch_table[j].addr == plan.addr) row = &g_dispatch_table[j];
    ASSERT_NE(row, nullptr) << std::hex << plan.addr;
    EXPECT_EQ(plan.kind, kPlanVariants) << std::hex << plan.addr;
    for (int s = 0; s < 4; s++)
      EXPECT_EQ(row->fn[s] != nullptr, ((plan.state_mask >> s) & 1) != 0) << std::hex << plan.addr << " state " << s;
    EXPECT_EQ(row->inline_arg_bytes, 0) << std::hex << plan.addr;
    rows++;
  }
  EXPECT_EQ(rows, 27);
}

}  // namespace
