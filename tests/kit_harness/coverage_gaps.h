// Why body copies of each listing window are not covered, as the coverage
// gate (coverage_gate.h) takes them.
//
// Unreachable: blocks of the guest's own code that no state reaches from
// the window's entries (a branch whose outcome the code before it has
// fixed, a path the window's own callers never take). They stay in the
// listing because the cartridge holds them; the gate fails as soon as any
// run reaches one, so the claim is checked on every run.
//
// No yield: copies that run, but whose deadline test cannot fire; the gate
// fails as soon as a sweep stops at one.
#pragma once

#include <cstring>
#include <vector>

#include "coverage_gate.h"

inline std::vector<GateReason> coverage_reasons_of(const char* window) {
  struct Row {
    const char* window;
    GateReason reason;
  };
  static const Row rows[] = {
      {"bank03_part00",
       {"fn_03_8308_M1X1", 0x0384CB, kGateUnreachable,
        "$8308 runs on into $84B7's code only when $0ED1 is non-zero ($84A9 takes the entry $84B7 by a tail call "
        "otherwise), so the test of $0ED1 at $84C6 branches past $84CB there"}},
      {"bank04",
       {nullptr, 0x0487B2, kGateUnreachable,
        "it clamps a left edge of the window shape below 0 or from $200 on; with the centre column $B0 and a "
        "half-width of at most $2D (a profile byte times a radius below $30, high byte) no guest state reaches it"}},
      {"bank0d_part0d",
       {nullptr, 0x0DCE48, kGateUnreachable,
        "$0D:E800 runs the code of $0D:CE10 only for a kind-5 slot whose state it has just given bit 0, and its "
        "callers keep dp $9E equal to X, so $BF06's reload of X from dp $9E hands back the same slot: the state is "
        "never 2 at $CE34"}},
      {"bank0d_part0d",
       {nullptr, 0x0DCE8E, kGateUnreachable,
        "$0D:E800 runs the code of $0D:CE10 only for a kind-5 slot: the kind is never 6 at $CE88"}},
      {"bank05",
       {nullptr, 0x05DC23, kGateUnreachable,
        "it stores 3 as the rising form's extra-bits byte when A is $F8 or more, but A holds the 2 just stored there"}},
      {"bank0f",
       {nullptr, 0x0FEA6F, kGateUnreachable,
        "as $05:DC23, the same shared code, it stores 3 as the rising form's extra-bits byte when A is $F8 or more, "
        "but A holds the 2 just stored there"}},
      {"bank03_part02",
       {"fn_03_90FC_M1X1", 0x039146, kGateUnreachable,
        "the p = 1 path: $90FC runs on into $910F's code only for A of 2 or more (for A below 2 the branch at "
        "$9101 takes $910F by a tail call), so X is never 1 at $9142", 0x0391A0}},
      {"bank03_part02",
       {"fn_03_90FC_M1X1", 0x0391A7, kGateUnreachable,
        "$90FC runs on into $910F's code only with $077A zero (the branch at $910C takes $910F by a tail call "
        "otherwise), so the test of $077A at $91A2 always branches to $91D9", 0x0391D8}},
      {"bank03_part02",
       {"fn_03_922D_M1X1", 0x0392C8, kGateUnreachable,
        "$922D runs on into $9271's row loop with X = 0, so the loop's first pass branches back to the entry "
        "$9271 at $92C6 (a tail call): the code after the loop runs in $9271's body only", 0x03934B}},
      {"bank03_part02",
       {"fn_03_938E_M1X1", 0x039396, kGateUnreachable,
        "$938E loads A = 0 and runs on into $9390's code, whose first test then always branches to $93AB", 0x0393A9}},
      {"bank03_part01",
       {"fn_03_8EF1_M1X1", 0x038F01, kGateUnreachable,
        "$8EF1 runs on into the fill loop of $8EF8 with X = 0, so the loop's first pass branches back to the "
        "entry $8EF8 at $8EFF (a tail call): the code after the loop runs in $8EF8's body only", 0x038F0D}},
      {"bank03_part06",
       {"fn_03_B50A_M1X1", 0x03B591, kGateUnreachable,
        "$B50A stores 1 in dp $28 before it runs on into the limit tail, so the test of dp $28 at $B584 never "
        "takes the path at $B591", 0x03B5AA}},
      {"bank03_part07",
       {"fn_03_BF76_M1X1", 0x03BDAD, kGateUnreachable,
        "$BF76 stores 3 in $020C before it jumps to $BD80, so the test of $020C at $BDA6 always branches to "
        "$BDB8", 0x03BDB5}},
      {"bank03_part0b",
       {"bank_03_DCD5_M1X1", 0x03DDB4, kGateUnreachable,
        "$DCD5 stores 3 in $1600 at $DCD8 and nothing on its way to $DDAD changes it, so the test there "
        "always branches to $DDBD"}},
      {"bank03_part0d",
       {"fn_03_EB7A_M1X1", 0x03EBB9, kGateUnreachable,
        "$EB7A runs on into $EB83 with A = 0, which $EB83 pushes and pulls back before the test at $EBB7: it "
        "always branches to $EBBF"}},
      {"bank03_part0d",
       {"fn_03_EB7B_M1X1", 0x03EBB9, kGateUnreachable,
        "$EB7B runs on into $EB83 with A = 0, which $EB83 pushes and pulls back before the test at $EBB7: it "
        "always branches to $EBBF"}},
      {"bank03_part0d",
       {"fn_03_EB7F_M1X1", 0x03EBBF, kGateUnreachable,
        "$EB7F runs on into $EB83 with A = 1, which $EB83 pushes and pulls back before the test at $EBB7: it "
        "never branches to $EBBF"}},
      {"bank03_part0e",
       {"fn_03_F04A_M1X1", 0x03F0D1, kGateUnreachable,
        "$F04A runs on into $F0C2's code with X = $24 or $30, never $3C, so the test at $F0CD takes $F0DD by "
        "a tail call: $F0D1-$F115 run there only by way of X = $3C", 0x03F115}},
      {"bank04",
       {"fn_04_93B4_M1X1", 0x0494B6, kGateUnreachable,
        "$93B4 runs on into $9483's code only with $0E22 AND $F0 non-zero (zero takes the entry $9483 by the "
        "branch at $9464, a tail call), so $0E22 is never 2 at the test before $94B6"}},
      {"bank0d_part00_v2",
       {"fn_0D_8003_M1X1", 0x0D81E2, kGateUnreachable,
        "the handler runs on into $81C5's code only for $0773 = $13 with $0753 set (every other list takes "
        "$81C5 by a tail call), so $0773 is never 6 at $81DB there"}},
      {"bank0d_part00_v2",
       {"fn_0D_8003_M1X1", 0x0D82C2, kGateUnreachable,
        "the handler runs on into $81C5's code only for $0773 = $13 with $0753 set (every other list takes "
        "$81C5 by a tail call), so $0773 is never 6 at $82BB there"}},
      {"bank0d_part00_v2",
       {"fn_0D_8003_M1X1", 0x0D8364, kGateUnreachable,
        "the handler runs on into $8350's code only when $0ED1 is non-zero (the branch before $8346 takes the "
        "entry $8350 by a tail call otherwise), so the test of $0ED1 at $835F branches past $8364 there"}},
      {"bank0d_part00_v2",
       {"fn_0D_81C5_M1X1", 0x0D8364, kGateUnreachable,
        "$81C5 runs on into $8350's code only when $0ED1 is non-zero (the branch at $8344 takes the entry "
        "$8350 by a tail call otherwise), so the test of $0ED1 at $835F branches past $8364 there"}},
      {"bank0d_part0d",
       {"bank_0D_E932_M1X1", 0x0DE93B, kGateUnreachable,
        "the LDY #$02 before it clears Z, so the BNE at $E939 always branches past $E93B"}},
      {"bank0d_part0d",
       {"fn_0D_EAF6_M1X1", 0x0DEB3B, kGateUnreachable,
        "$EAF6 runs on into $EAFF with A = 0, which $EAFF pushes and pulls back before the test at $EB33: it "
        "never branches to $EB3B"}},
      {"bank0d_part0d",
       {"fn_0D_EAF7_M1X1", 0x0DEB3B, kGateUnreachable,
        "$EAF7 runs on into $EAFF with A = 0, which $EAFF pushes and pulls back before the test at $EB33: it "
        "never branches to $EB3B"}},
      {"bank0d_part0d",
       {"fn_0D_EAFB_M1X1", 0x0DEB35, kGateUnreachable,
        "$EAFB runs on into $EAFF with A = 1, which $EAFF pushes and pulls back before the test at $EB33: it "
        "always branches to $EB3B"}},
      {"bank0e",
       {"fn_0E_9A06_M1X1", 0x0E9A8A, kGateUnreachable,
        "the first column of $9A06 clears the low byte of $0EF7 ($9A4B) and steps it by 2, so the second "
        "finds its bit 6 clear and takes the entry $9A58 by the branch at $9A49, a tail call: the end at "
        "$9A8A runs in $9A58's body only"}},
  };
  std::vector<GateReason> out;
  for (const Row& r : rows)
    if (std::strcmp(r.window, window) == 0) out.push_back(r.reason);
  return out;
}
