// Program 4's reset $0D:9D11 with its tail $0D:9D66, the area start-up
// $0D:9D90 with its last part $0D:9E1D, and mode step 2 $0D:9E5A, on the
// machine ($0F:F733, $0E:C34C and $0E:C3BD are stand-ins, for the reasons
// given with the fixture; $0D:AD3E is the real right-edge sum).
#include "bank0d_long_resume.h"
#include "prog4_states_fixture.h"

uint32_t fn_0D_9D11_M1X1(CpuState* cpu);
uint32_t fn_0D_9D66_M1X1(CpuState* cpu);
uint32_t fn_0D_9D90_M1X1(CpuState* cpu);
uint32_t fn_0D_9E1D_M1X1(CpuState* cpu);
uint32_t fn_0D_9E5A_M1X1(CpuState* cpu);

namespace {

class Prog4Reset : public Prog4 {
 protected:
  // $0D:9D90 in m from its step 1 (or from $0D:9E1D, step 11), the
  // callees the logging stand-ins (their log left to the run) and the
  // real right-edge sum of $0D:AD3E.
  static void area_start_up(Ram& m, bool from_9e1d = false) {
    if (!from_9e1d) {
      for (uint32_t a = 0x0788; a <= 0x07B1; a++) m[a] = 0;
      const uint8_t v = m[0x0752] ? m[0x0751] : m[0x075B];
      m[0x071A] = m[0x0725] = m[0x0728] = v;
      dpm(m, 0x42) = 0x00;
      dpm(m, 0x43) = v;
      put16(m, 0x0EFD, (uint16_t)(v << 7));
      put16(m, 0x0EEE, (uint16_t)(v << 6));
      const uint16_t edge = (uint16_t)((m[0x071A] << 8 | m[0x071C]) + 0x00FF);
      m[0x071B] = (uint8_t)(edge >> 8);
      m[0x071D] = (uint8_t)edge;
      const bool odd = m[0x071B] & 1;
      m[0x0720] = odd ? 4 : 0;
      m[0x0721] = 0;
      m[0x06A0] = odd ? 0x10 : 0x00;
      for (uint32_t a = 0x1300; a <= 0x1304; a++) m[a] = 0xFF;
      m[0x071E] = 0x0B;
      if (m[0x07FB] || m[0x075F] > 3 || (m[0x075F] == 3 && m[0x075C] >= 3)) m[0x06CC]++;
    }
    if (m[0x075B]) m[0x0710] = 2;
    if (dpm(m, 0xDB) != 0x07 && dpm(m, 0xDB) != 0x41) m[0x1602] = 0x80;
    m[0x0E7F] = 1;
    m[0x0772]++;
  }
  // The reset tail $0D:9D66 in m.
  static void reset_tail(Ram& m) {
    m[0x07FF] = m[0x07B7] = 0xA5;
    for (uint32_t a = 0x0EF6; a <= 0x0EF9; a++) m[a] = 0;
    m[0x07B2] = 0x18;
    area_start_up(m);
    m[0x0E7F] = 0;
  }
  // The stand-ins' log of $0D:9D90 from its step 1 entered with X = x:
  // $0E:C34C (X) first when $075F is 13 or more, $0F:F733 with Y = $4B,
  // then $0E:C3BD with the X the clearing loop leaves ($FF).
  static std::vector<std::pair<uint8_t, uint8_t>> area_calls(const Ram& m, uint8_t x) {
    std::vector<std::pair<uint8_t, uint8_t>> c;
    if (m[0x075F] >= 0x0D) c.push_back({kTagC34C, x});
    c.insert(c.end(), {{kTagF733, 0x4B}, {kTagC3BD, 0xFF}});
    return c;
  }
  // The tail's, X = x: $0F:F733 with Y = $6F, $0E:C34C, then $0D:9D90's.
  static std::vector<std::pair<uint8_t, uint8_t>> tail_calls(const Ram& m, uint8_t x) {
    std::vector<std::pair<uint8_t, uint8_t>> c = {{kTagF733, 0x6F}, {kTagC34C, x}};
    for (auto call : area_calls(m, x)) c.push_back(call);
    return c;
  }
};

TEST_F(Prog4Reset, SavedDigitCheck) {
  struct Case {
    const char* what;
    std::vector<uint8_t> digits;
    uint8_t marker;
    uint8_t y;  // of the first $0F:F733 call
    uint8_t x;  // the digit the check stops at, $FF past the first
  } cases[] = {
      {"digits and the marker", {0, 1, 2, 3, 4, 9}, 0xA5, 0xC7, 0xFF},
      {"no marker", {0, 1, 2, 3, 4, 9}, 0x00, 0xFE, 0xFF},
      {"$07CA = $0A", {0, 1, 0x0A, 3, 4, 9}, 0xA5, 0xFE, 0x02},
      {"$07CD = $0A", {0, 1, 2, 3, 4, 0x0A}, 0xA5, 0xFE, 0x05},
  };
  for (const Case& c : cases) {
    reset();
    for (int k = 0; k < 6; k++) ram(0x07C8 + k) = c.digits[k];
    ram(0x07FF) = c.marker;
    ram(0x0E7F) = 1;
    ram(0x075F) = 0x02;  // below 13: no extra call of $0E:C34C
    Ram want = ram_now();
    want[0x1201] = 0x80;
    want[0x1102] = 0xFF;
    want[0x1103] = 0x7F;
    want[0x1200]++;
    want[0x1702] = want[0x1703] = 0xFF;
    want[0x120D] = 0x09;
    want[0x120B] = 0x10;
    want[0x120A] = 0x20;
    want[0x0EE0] = 0x20;
    want[0x0EE1] = 0x40;
    want[0x0EE2] = 0x80;
    reset_tail(want);
    EXPECT_EQ(want[0x0772], (uint8_t)(ram(0x0772) + 1)) << c.what << ": the area start-up's step";
    std::vector<std::pair<uint8_t, uint8_t>> log = {{kTagF733, c.y}};
    for (auto call : tail_calls(want, c.x)) log.push_back(call);
    logged(want, log);
    returned(call(fn_0D_9D11_M1X1), c.what);
    ram_is(want, c.what);
    const std::vector<std::pair<uint8_t, uint8_t>> want_calls = {
        {kTagF733, c.y}, {kTagF733, 0x6F}, {kTagC34C, 0}, {kTagF733, 0x4B}, {kTagC3BD, 0}};
    const std::vector<std::pair<uint8_t, uint8_t>> seen = calls();
    ASSERT_EQ(seen.size(), want_calls.size()) << c.what;
    for (size_t k = 0; k < want_calls.size(); k++)
      EXPECT_EQ(seen[k].first, want_calls[k].first) << c.what << " call " << k;
    EXPECT_EQ(seen[0].second, c.y) << c.what;
    EXPECT_EQ(seen[1].second, 0x6F) << c.what;
    EXPECT_EQ(seen[3].second, 0x4B) << c.what;
  }
}

TEST_F(Prog4Reset, ResetTail) {
  for (uint32_t a : {0x0EF6, 0x0EF7, 0x0EF8, 0x0EF9}) ram(a) = 0x33;
  ram(0x0E7F) = 1;
  ram(0x075F) = 0x02;
  Ram want = ram_now();
  reset_tail(want);
  logged(want, tail_calls(want, 0));
  returned(call(fn_0D_9D66_M1X1), "$9D66");
  ram_is(want, "$9D66");
  EXPECT_EQ(tags(), (std::vector<uint8_t>{kTagF733, kTagC34C, kTagF733, kTagC3BD}));
}

TEST_F(Prog4Reset, AreaStartUp) {
  struct Case {
    const char* what;
    uint8_t step, start, alt, count, sub, done;
    uint8_t v, mode_after, counted;
    bool area_byte;
    int b = -1;  // A's high byte on entry, as the reset left it
  } cases[] = {
      {"v = $075B = 3", 0, 3, 9, 2, 2, 0, 3, 2, 0, false},
      {"v = $0751", 1, 3, 9, 2, 2, 0, 9, 2, 0, false},
      {"v = 0", 0, 0, 9, 2, 2, 0, 0, 0x5A, 0, false},
      {"$075F = 3, $075C = 2", 0, 0, 0, 3, 2, 0, 0, 0x5A, 0, false},
      {"$075F = 3, $075C = 3", 0, 0, 0, 3, 3, 0, 0, 0x5A, 1, false},
      {"$075F = 4", 0, 0, 0, 4, 0, 0, 0, 0x5A, 1, false},
      {"$07FB set", 0, 0, 0, 0, 0, 1, 0, 0x5A, 1, false},
      {"$075F = 13", 0, 0, 0, 13, 0, 0, 0, 0x5A, 1, true},
      // A start with bits 5 and 6 (and bit 0), and A's high byte set.
      {"v = $0751 = $61", 1, 3, 0x61, 2, 2, 0, 0x61, 2, 0, false},
      {"v = 3, A's high byte $FF", 0, 3, 9, 2, 2, 0, 3, 2, 0, false, 0xFF},
  };
  for (const Case& c : cases) {
    reset();
    if (c.b >= 0) g_cpu.A = (uint16_t)(c.b << 8);
    ram(0x0752) = c.step;
    ram(0x075B) = c.start;
    ram(0x0751) = c.alt;
    ram(0x075F) = c.count;
    ram(0x075C) = c.sub;
    ram(0x07FB) = c.done;
    ram(0x06CC) = 0;
    ram(0x0710) = 0x5A;
    std::memset(g_ram + 0x0788, 0x77, 42);
    ram(0x07B2) = 0x77;
    for (uint32_t a : {0x0725, 0x0728, 0x0720, 0x0721, 0x06A0, 0x071E}) ram(a) = 0x66;
    dp(0x42) = dp(0x43) = 0x66;
    Ram want = ram_now();
    logged(want, area_calls(want, 0));
    area_start_up(want);
    returned(call(fn_0D_9D90_M1X1), c.what);
    ram_is(want, c.what);
    EXPECT_EQ(ram(0x071A), c.v) << c.what;
    EXPECT_EQ(ram(0x0725), c.v) << c.what;
    EXPECT_EQ(ram(0x0728), c.v) << c.what;
    EXPECT_EQ(dp(0x42) | dp(0x43) << 8, c.v << 8) << c.what;
    EXPECT_EQ(ram16(0x0EFD), c.v << 7) << c.what;
    EXPECT_EQ(ram16(0x0EEE), c.v << 6) << c.what;
    EXPECT_EQ(ram(0x0710), c.mode_after) << c.what;
    EXPECT_EQ(ram(0x06CC), c.counted) << c.what;
    EXPECT_EQ(called(kTagC34C), c.area_byte) << c.what;
  }
  // The right edge's high byte odd or even: $0720 and $06A0.
  for (auto [high, tile, col] : {std::tuple{0x04, 4, 0x10}, {0x05, 0, 0x00}}) {
    reset();
    ram(0x0752) = 0;
    ram(0x075B) = (uint8_t)high;
    ram(0x071C) = 0x01;
    Ram want = ram_now();
    logged(want, area_calls(want, 0));
    area_start_up(want);
    returned(call(fn_0D_9D90_M1X1), "edge");
    ram_is(want, "edge");
    EXPECT_EQ(ram(0x071B), (high + 1) & 0xFF) << high;
    EXPECT_EQ(ram(0x0720), tile) << high << ": bit 0 of $071B";
    EXPECT_EQ(ram(0x06A0), col) << high;
  }
}

TEST_F(Prog4Reset, AreaKindRequest) {
  for (auto [kind, request] : {std::pair{0x41, 0x33}, {0x07, 0x33}, {0x40, 0x80}}) {
    reset();
    dp(0xDB) = (uint8_t)kind;
    ram(0x1602) = 0x33;
    ram(0x075B) = 1;
    Ram want = ram_now();
    area_start_up(want, true);
    EXPECT_EQ(want[0x1602], request) << kind;
    returned(call(fn_0D_9E1D_M1X1), "$9E1D");
    ram_is(want, "$9E1D, kind " + std::to_string(kind));
  }
}

TEST_F(Prog4Reset, ModeStepTwo) {
  // $0F05 is bit 0 of $071A alone: the value and its complement.
  for (auto [v71a, f05] : {std::pair<uint8_t, uint8_t>{0x05, 1}, {0xFA, 0}}) {
    reset();
    std::memset(g_ram + 0x0300, 0x44, 0x100);
    ram(0x1601) = 0x03;
    ram(0x1201) = 0x0F;
    ram(0x071A) = v71a;
    ram(0x0772) = 2;
    for (uint32_t a : {0x0774, 0x0F04, 0x0F02, 0x0759, 0x0769, 0x0728, 0x0F05}) ram(a) = 0x66;
    Ram want = ram_now();
    want[0x0E7F] = 2;
    want[0x1601] = 0x23;
    for (uint32_t a : {0x1201, 0x0774, 0x0F04, 0x0F02, 0x0759, 0x0769, 0x0728}) want[a] = 0;
    for (uint32_t a = 0x0300; a < 0x0400; a++) want[a] = a == 0x03A0 ? 0xFF : 0;
    want[0x1702] = 0xFF;
    want[0x0F05] = f05;
    want[0x0B41] = 0x58;
    want[0x0B42] = 0x48;
    want[0x0B43] = 0x38;
    for (int k = 0; k < 29; k++) want[0x0B45 + k] = rom(0x0D9CF0 + k);
    want[0x06C9] = 0xFF;  // the flag store of $0D:A04E
    want[0x0722]++;
    want[0x0772] = 3;
    returned(call(fn_0D_9E5A_M1X1), "$9E5A");
    ram_is(want, "$9E5A");
  }
}

TEST_F(Prog4Reset, ResumingInTheSharedPaths) {
  long_run_resumes_as_whole(fn_0D_9D11_M1X1, 0x0D9D66, fn_0D_9D66_M1X1, 2, "reset tail");
  reset();
  ram(0x075B) = 2;
  long_run_resumes_as_whole(fn_0D_9D90_M1X1, 0x0D9E1D, fn_0D_9E1D_M1X1, 2, "area start-up");
}

}  // namespace
