// Program 4, $0D:E000-$0D:EFFF: every entry that another entry's body
// reaches (a run-on, a carried row, a tail call) resumes as the
// uninterrupted run when that body is stopped there.
#include "bank0d_fixture.h"

uint32_t fn_0D_E571_M1X1(CpuState* cpu);
uint32_t fn_0D_E58C_M1X1(CpuState* cpu);
uint32_t fn_0D_E598_M1X1(CpuState* cpu);
uint32_t fn_0D_E613_M1X1(CpuState* cpu);
uint32_t bank_0D_E6E7_M1X1(CpuState* cpu);
uint32_t bank_0D_E706_M1X1(CpuState* cpu);
uint32_t fn_0D_E743_M1X1(CpuState* cpu);
uint32_t fn_0D_E7D9_M1X1(CpuState* cpu);
uint32_t fn_0D_E68D_M1X1(CpuState* cpu);
uint32_t bank_0D_E878_M1X1(CpuState* cpu);
uint32_t fn_0D_E898_M1X1(CpuState* cpu);
uint32_t fn_0D_EA96_M1X1(CpuState* cpu);
uint32_t fn_0D_EAB3_M1X1(CpuState* cpu);
uint32_t bank_0D_EAAA_M1X1(CpuState* cpu);
uint32_t fn_0D_EAF6_M1X1(CpuState* cpu);
uint32_t fn_0D_EAF7_M1X1(CpuState* cpu);
uint32_t fn_0D_EAFB_M1X1(CpuState* cpu);
uint32_t fn_0D_EAFF_M1X1(CpuState* cpu);
uint32_t fn_0D_EA35_M1X1(CpuState* cpu);
uint32_t fn_0D_EA5A_M1X1(CpuState* cpu);
uint32_t fn_0D_EA30_M1X1(CpuState* cpu);
uint32_t fn_0D_E989_M1X1(CpuState* cpu);
uint32_t fn_0D_E948_M1X1(CpuState* cpu);
uint32_t fn_0D_EE40_M1X1(CpuState* cpu);
uint32_t bank_0D_E800_M1X1(CpuState* cpu);
uint32_t bank_0D_E10A_M1X1(CpuState* cpu);
uint32_t fn_0D_EE91_M1X1(CpuState* cpu);
uint32_t fn_0D_EEDC_M1X1(CpuState* cpu);
uint32_t fn_0D_EF08_M1X1(CpuState* cpu);
uint32_t fn_0D_EF7D_M1X1(CpuState* cpu);
uint32_t fn_0D_EF98_M1X1(CpuState* cpu);
uint32_t fn_0D_EFDF_M1X1(CpuState* cpu);
uint32_t fn_0D_EE5D_M1X1(CpuState* cpu);
uint32_t fn_0D_E263_M1X1(CpuState* cpu);
uint32_t fn_0D_E2FA_M1X1(CpuState* cpu);
uint32_t fn_0D_E391_M1X1(CpuState* cpu);
uint32_t fn_0D_EFF3_M1X1(CpuState* cpu);
uint32_t fn_0D_F0CD_M1X1(CpuState* cpu);
uint32_t fn_0D_F128_M1X1(CpuState* cpu);
uint32_t fn_0D_F176_M1X1(CpuState* cpu);
uint32_t fn_0D_F1E2_M1X1(CpuState* cpu);
uint32_t fn_0D_F21D_M1X1(CpuState* cpu);
uint32_t fn_0D_F247_M1X1(CpuState* cpu);
uint32_t fn_0D_F29F_M1X1(CpuState* cpu);
uint32_t fn_0D_F2E6_M1X1(CpuState* cpu);

namespace {

using Bank0dResume = Bank0d;

// Selector $90 for slot 2 (D = 0) in mode dp $EF; no attribute rule before
// the hiding when asked, so that the run is short enough to sweep.
void chain_slot(uint8_t mode, bool short_path) {
  g_cpu.X = 0x90;
  g_ram[0x079B] = 0x10;
  g_ram[0x9E] = 2;
  g_ram[0x0B46 + 2] = 0x20;
  g_ram[0x1C + 2] = 0x07;
  g_ram[0xEF] = mode;
  g_ram[0x0F49] = short_path ? 1 : 0;
  g_ram[0x036A] = 0;
  g_ram[0xF0] = 0;    // no vertical flip
  g_ram[0x03D1] = 0;  // no row off the picture
}

TEST_F(Bank0dResume, InteriorEntries) {
  struct Case {
    const char* what;
    TrovikEntryFn outer;
    uint32_t inner24;
    TrovikEntryFn inner;
    void (*set)();
    uint64_t sweep = 4000;  // master cycles the stops are looked for in
  } cases[] = {
      {"$E571 at its return $E58C", fn_0D_E571_M1X1, 0x0DE58C, fn_0D_E58C_M1X1, [] { g_cpu.A = 0x6E; }},
      {"$E598 at $E613", fn_0D_E598_M1X1, 0x0DE613, fn_0D_E613_M1X1, [] { dp(0x0B) = 0; }},
      {"$E6E7 at $E706", bank_0D_E6E7_M1X1, 0x0DE706, bank_0D_E706_M1X1,
       [] {
         g_cpu.X = 2;
         ram(0x1C + 2) = 0x0F;
         ram(0x0238 + 2) = 0x40;
       }},
      {"$E743 at $E7D9", fn_0D_E743_M1X1, 0x0DE7D9, fn_0D_E7D9_M1X1,
       [] {
         g_cpu.X = 2;
         dp(0x9E) = 2;
         dp(0x04) = 0x00;
         dp(0x1C + 2) = 0x02;
         dp(0x29 + 2) = 0x03;
         dp(0x47 + 2) = 0x02;
         ram(0x0238 + 2) = 0x80;
         ram(0x0500) = 0x33;
       }},
      {"$E68D at $E706", fn_0D_E68D_M1X1, 0x0DE706, bank_0D_E706_M1X1,
       [] {
         g_cpu.X = 2;
         dp(0x9E) = 2;
         dp(0x1C + 2) = 0x02;
         ram(0x0238 + 2) = 0x40;
         dp(0xE4) = 1;
         for (int k = 0; k < 0x200; k++) ram(0x0500 + k) = 0x2C;
       }},
      {"$E68D at $E878", fn_0D_E68D_M1X1, 0x0DE878, bank_0D_E878_M1X1,
       [] {
         g_cpu.X = 2;
         dp(0x9E) = 2;
         dp(0x1C + 2) = 0x05;
         ram(0x0238 + 2) = 0x40;
         dp(0xE4) = 1;
         for (int k = 0; k < 0x200; k++) ram(0x0500 + k) = 0x2C;
       }},
      {"$E898 at $EA96", fn_0D_E898_M1X1, 0x0DEA96, fn_0D_EA96_M1X1, [] { g_cpu.X = 4; }},
      {"$EA96 at $EAB3", fn_0D_EA96_M1X1, 0x0DEAB3, fn_0D_EAB3_M1X1, [] { g_cpu.X = 4; }},
      {"$EAAA at $EAB3", bank_0D_EAAA_M1X1, 0x0DEAB3, fn_0D_EAB3_M1X1, [] { g_cpu.X = 4; }},
      {"$EAF6 at $EAF7", fn_0D_EAF6_M1X1, 0x0DEAF7, fn_0D_EAF7_M1X1, [] { g_cpu.Y = 3; }},
      {"$EAF7 at $EAFF", fn_0D_EAF7_M1X1, 0x0DEAFF, fn_0D_EAFF_M1X1, [] { g_cpu.Y = 3; }},
      {"$EAFB at $EAFF", fn_0D_EAFB_M1X1, 0x0DEAFF, fn_0D_EAFF_M1X1, [] { g_cpu.Y = 3; }},
      {"$EA35 at $EA5A", fn_0D_EA35_M1X1, 0x0DEA5A, fn_0D_EA5A_M1X1,
       [] {
         const uint8_t a[4] = {10, 20, 30, 40}, b[4] = {5, 20, 15, 40};
         for (int k = 0; k < 4; k++) {
           ram(0x0F9C + 8 + k) = a[k];
           ram(0x0F9C + 16 + k) = b[k];
         }
         g_cpu.X = 8;
         g_cpu.Y = 16;
       }},
      {"$E989 at $EA30", fn_0D_E989_M1X1, 0x0DEA30, fn_0D_EA30_M1X1,
       [] {
         g_cpu.X = 3;
         dp(0x9E) = 3;
       }},
      {"$E948 at $E989", fn_0D_E948_M1X1, 0x0DE989, fn_0D_E989_M1X1,
       [] {
         g_cpu.X = 9;
         dp(0x9E) = 9;
         ram(0x03D1) = 0xFF;
       }},
      {"$EE40 at $EE5D", fn_0D_EE40_M1X1, 0x0DEE5D, fn_0D_EE5D_M1X1,
       [] {
         g_cpu.X = 5;
         dp(0x1C + 5) = 0x33;
         dp(0xBC + 5) = 0x02;
       }},
      {"$EE91 at $EEDC", fn_0D_EE91_M1X1, 0x0DEEDC, fn_0D_EEDC_M1X1, [] {
         g_cpu.X = 2;
         dp(0x9E) = 2;
         dp(0x1C + 2) = 0x09;
       }},
      {"$EEDC at $EF08", fn_0D_EEDC_M1X1, 0x0DEF08, fn_0D_EF08_M1X1, [] {
         g_cpu.X = 2;
         dp(0x9E) = 2;
         dp(0x1C + 2) = 0x33;
       }},
      {"$EF08 at $EF7D", fn_0D_EF08_M1X1, 0x0DEF7D, fn_0D_EF7D_M1X1, [] {
         dp(0x9E) = 2;
         g_cpu.A = 0x06;
         dp(0x29 + 2) = 0x02;
       }},
      {"$EF7D at $EF98", fn_0D_EF7D_M1X1, 0x0DEF98, fn_0D_EF98_M1X1, [] {
         g_cpu.Y = 0x15;
         ram(0x075F) = 0x07;
         ram(0x036A) = 0x02;
         ram(0x0363) = 0x01;
         dp(0xED) = 0x20;
       }},
      {"$E743 at $E800", fn_0D_E743_M1X1, 0x0DE800, bank_0D_E800_M1X1, [] {
         g_cpu.X = 2;
         dp(0x9E) = 2;
         dp(0x04) = 0x00;
         dp(0x1C + 2) = 0x03;
         dp(0x29 + 2) = 0x00;
       }},
      {"$EF98 at $EFDF", fn_0D_EF98_M1X1, 0x0DEFDF, fn_0D_EFDF_M1X1, [] {
         g_cpu.Y = 4;
         ram(0x0E85) = ram(0x036A) = 0;
       }},
      {"$E263 at $E2FA", fn_0D_E263_M1X1, 0x0DE2FA, fn_0D_E2FA_M1X1,
       [] {
         dp(0x0F) = 4;
         dp(0xBB) = 1;
         ram(0x0237) = 0x44;
         ram(0x0219) = 0x07;
         for (uint16_t a : {0x0716, 0x0714, 0x0754, 0x0704}) ram(a) = 0;
       }},
      // High enough to skip the two points ($E263 reaches $E391 through
      // $E2FA, whose resume the case above tests).
      {"$EFF3 at $F0CD", fn_0D_EFF3_M1X1, 0x0DF0CD, fn_0D_F0CD_M1X1, [] { chain_slot(0x18, 0); }},
      {"$EFF3 at $F128", fn_0D_EFF3_M1X1, 0x0DF128, fn_0D_F128_M1X1, [] { chain_slot(0x18, 0); }},
      {"$EFF3 at $F176", fn_0D_EFF3_M1X1, 0x0DF176, fn_0D_F176_M1X1, [] { chain_slot(0x18, 0); }},
      {"$EFF3 at $F1E2", fn_0D_EFF3_M1X1, 0x0DF1E2, fn_0D_F1E2_M1X1, [] { chain_slot(0x11, 0); }},
      {"$EFF3 at $F21D", fn_0D_EFF3_M1X1, 0x0DF21D, fn_0D_F21D_M1X1, [] { chain_slot(0x18, 0); }},
      {"$EFF3 at $F247", fn_0D_EFF3_M1X1, 0x0DF247, fn_0D_F247_M1X1, [] { chain_slot(0x0D, 1); }},
      {"$EFF3 at $F29F", fn_0D_EFF3_M1X1, 0x0DF29F, fn_0D_F29F_M1X1, [] { chain_slot(0x0D, 1); }},
      {"$EFF3 at $F2E6", fn_0D_EFF3_M1X1, 0x0DF2E6, fn_0D_F2E6_M1X1, [] { chain_slot(0x0D, 1); }, 8000},
      {"$E2FA at $E391", fn_0D_E2FA_M1X1, 0x0DE391, fn_0D_E391_M1X1,
       [] {
         dp(0xEB) = 2;
         ram(0x0237) = 0xCF;
         ram(0x0219) = 0x07;
       }},
  };
  for (const Case& c : cases) {
    reset();
    map_empty();  // a case puts the block values it needs
    c.set();
    resumes_as_whole(c.outer, c.inner24, c.inner, c.what, c.sweep);
  }
}

}  // namespace
