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

using Prog4Reset = Prog4;

TEST_F(Prog4Reset, SavedDigitCheck) {
  struct Case {
    const char* what;
    std::vector<uint8_t> digits;
    uint8_t marker;
    uint8_t y;  // of the first $0F:F733 call
  } cases[] = {
      {"digits and the marker", {0, 1, 2, 3, 4, 9}, 0xA5, 0xC7},
      {"no marker", {0, 1, 2, 3, 4, 9}, 0x00, 0xFE},
      {"$07CA = $0A", {0, 1, 0x0A, 3, 4, 9}, 0xA5, 0xFE},
      {"$07CD = $0A", {0, 1, 2, 3, 4, 0x0A}, 0xA5, 0xFE},
  };
  for (const Case& c : cases) {
    reset();
    for (int k = 0; k < 6; k++) ram(0x07C8 + k) = c.digits[k];
    ram(0x07FF) = c.marker;
    ram(0x0E7F) = 1;
    returned(call(fn_0D_9D11_M1X1), c.what);
    const std::vector<std::pair<uint8_t, uint8_t>> want = {
        {kTagF733, c.y}, {kTagF733, 0x6F}, {kTagC34C, 0}, {kTagF733, 0x4B}, {kTagC3BD, 0}};
    std::vector<std::pair<uint8_t, uint8_t>> got = calls();
    ASSERT_EQ(got.size(), want.size()) << c.what;
    for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(got[k].first, want[k].first) << c.what << " call " << k;
    EXPECT_EQ(got[0].second, c.y) << c.what;
    EXPECT_EQ(got[1].second, 0x6F) << c.what;
    EXPECT_EQ(got[3].second, 0x4B) << c.what;
    EXPECT_EQ(ram(0x07FF), 0xA5) << c.what;
    EXPECT_EQ(ram(0x07B7), 0xA5) << c.what;
    EXPECT_EQ(ram(0x1201), 0x80) << c.what;
    EXPECT_EQ(g_ram[0x1102], 0xFF) << c.what;
    EXPECT_EQ(g_ram[0x1103], 0x7F) << c.what;
    EXPECT_EQ(ram(0x1200), 1) << c.what;
    EXPECT_EQ(ram(0x1702), 0xFF) << c.what;
    EXPECT_EQ(ram(0x1703), 0xFF) << c.what;
    EXPECT_EQ(ram(0x120D), 0x09) << c.what;
    EXPECT_EQ(ram(0x120B), 0x10) << c.what;
    EXPECT_EQ(ram(0x120A), 0x20) << c.what;
    EXPECT_EQ(ram(0x0EE0), 0x20) << c.what;
    EXPECT_EQ(ram(0x0EE1), 0x40) << c.what;
    EXPECT_EQ(ram(0x0EE2), 0x80) << c.what;
    EXPECT_EQ(ram(0x07B2), 0x18) << c.what;
    EXPECT_EQ(ram(0x0E7F), 0) << c.what;
    EXPECT_EQ(ram(0x0772), 1) << c.what << ": the area start-up's step";
  }
}

TEST_F(Prog4Reset, ResetTail) {
  for (uint32_t a : {0x0EF6, 0x0EF7, 0x0EF8, 0x0EF9}) ram(a) = 0x33;
  returned(call(fn_0D_9D66_M1X1), "$9D66");
  for (uint32_t a : {0x0EF6, 0x0EF7, 0x0EF8, 0x0EF9}) EXPECT_EQ(ram(a), 0) << std::hex << a;
  EXPECT_EQ(tags(), (std::vector<uint8_t>{kTagF733, kTagC34C, kTagF733, kTagC3BD}));
}

TEST_F(Prog4Reset, AreaStartUp) {
  struct Case {
    const char* what;
    uint8_t step, start, alt, count, sub, done;
    uint8_t v, mode_after, counted;
    bool area_byte;
  } cases[] = {
      {"v = $075B = 3", 0, 3, 9, 2, 2, 0, 3, 2, 0, false},
      {"v = $0751", 1, 3, 9, 2, 2, 0, 9, 2, 0, false},
      {"v = 0", 0, 0, 9, 2, 2, 0, 0, 0x5A, 0, false},
      {"$075F = 3, $075C = 2", 0, 0, 0, 3, 2, 0, 0, 0x5A, 0, false},
      {"$075F = 3, $075C = 3", 0, 0, 0, 3, 3, 0, 0, 0x5A, 1, false},
      {"$075F = 4", 0, 0, 0, 4, 0, 0, 0, 0x5A, 1, false},
      {"$07FB set", 0, 0, 0, 0, 0, 1, 0, 0x5A, 1, false},
      {"$075F = 13", 0, 0, 0, 13, 0, 0, 0, 0x5A, 1, true},
  };
  for (const Case& c : cases) {
    reset();
    ram(0x0752) = c.step;
    ram(0x075B) = c.start;
    ram(0x0751) = c.alt;
    ram(0x075F) = c.count;
    ram(0x075C) = c.sub;
    ram(0x07FB) = c.done;
    ram(0x0710) = 0x5A;
    std::memset(g_ram + 0x0788, 0x77, 42);
    ram(0x07B2) = 0x77;
    returned(call(fn_0D_9D90_M1X1), c.what);
    for (uint32_t a = 0x0788; a < 0x07B2; a++) ASSERT_EQ(ram(a), 0) << c.what << std::hex << " " << a;
    EXPECT_EQ(ram(0x07B2), 0x77) << c.what;
    EXPECT_EQ(ram(0x071A), c.v) << c.what;
    EXPECT_EQ(ram(0x0725), c.v) << c.what;
    EXPECT_EQ(ram(0x0728), c.v) << c.what;
    EXPECT_EQ(dp(0x42) | dp(0x43) << 8, c.v << 8) << c.what;
    EXPECT_EQ(ram16(0x0EFD), c.v << 7) << c.what;
    EXPECT_EQ(ram16(0x0EEE), c.v << 6) << c.what;
    EXPECT_EQ(ram(0x0710), c.mode_after) << c.what;
    EXPECT_EQ(ram(0x06CC), c.counted) << c.what;
    EXPECT_EQ(called(kTagC34C), c.area_byte) << c.what;
    for (uint32_t a = 0x1300; a <= 0x1304; a++) EXPECT_EQ(ram(a), 0xFF) << c.what;
    EXPECT_EQ(ram(0x071E), 0x0B) << c.what;
    EXPECT_EQ(ram(0x0721), 0) << c.what;
    EXPECT_EQ(ram(0x0E7F), 1) << c.what;
    EXPECT_EQ(ram(0x0772), 1) << c.what;
  }
  // The right edge's high byte odd or even: $0720 and $06A0.
  for (auto [high, tile, col] : {std::tuple{0x04, 4, 0x10}, {0x05, 0, 0x00}}) {
    reset();
    ram(0x075B) = (uint8_t)high;
    ram(0x071C) = 0x01;
    returned(call(fn_0D_9D90_M1X1), "edge");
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
    returned(call(fn_0D_9E1D_M1X1), "$9E1D");
    EXPECT_EQ(ram(0x1602), request) << kind;
    EXPECT_EQ(ram(0x0710), 2) << kind;
    EXPECT_EQ(ram(0x0E7F), 1) << kind;
    EXPECT_EQ(ram(0x0772), 1) << kind;
  }
}

TEST_F(Prog4Reset, ModeStepTwo) {
  std::memset(g_ram + 0x0300, 0x44, 0x100);
  ram(0x1601) = 0x03;
  ram(0x1201) = 0x0F;
  ram(0x071A) = 0x05;
  ram(0x0772) = 2;
  returned(call(fn_0D_9E5A_M1X1), "$9E5A");
  for (uint32_t a = 0x0300; a < 0x0400; a++) ASSERT_EQ(ram(a), a == 0x03A0 ? 0xFF : 0) << std::hex << a;
  EXPECT_EQ(ram(0x1601), 0x23);
  EXPECT_EQ(ram(0x1201), 0);
  EXPECT_EQ(ram(0x0E7F), 2);
  EXPECT_EQ(ram(0x1702), 0xFF);
  EXPECT_EQ(ram(0x0F05), 1);
  EXPECT_EQ(ram(0x0B41), 0x58);
  EXPECT_EQ(ram(0x0B42), 0x48);
  EXPECT_EQ(ram(0x0B43), 0x38);
  for (int k = 0; k < 29; k++) EXPECT_EQ(ram(0x0B45 + k), rom(0x0D9CF0 + k)) << k;
  EXPECT_EQ(ram(0x06C9), 0xFF) << "the flag store";
  EXPECT_EQ(ram(0x0722), 1);
  EXPECT_EQ(ram(0x0772), 3);
}

TEST_F(Prog4Reset, ResumingInTheSharedPaths) {
  long_run_resumes_as_whole(fn_0D_9D11_M1X1, 0x0D9D66, fn_0D_9D66_M1X1, 2, "reset tail");
  reset();
  ram(0x075B) = 2;
  long_run_resumes_as_whole(fn_0D_9D90_M1X1, 0x0D9E1D, fn_0D_9E1D_M1X1, 2, "area start-up");
}

}  // namespace
