// Program 4, $0D:C000-$0D:DFFF: every entry whose code another entry's
// body carries (a run-on or a branch to a carried row) resumes as the
// uninterrupted run when that body is stopped there. ($C5E1, $CCED,
// $DEA4 and $DFC2 lie inside a block of the body that runs on into them:
// no deadline test stops it there.)
#include "bank0d_slots_fixture.h"

uint32_t fn_0D_C2E9_M1X1(CpuState* cpu);
uint32_t fn_0D_C354_M1X1(CpuState* cpu);
uint32_t fn_0D_CE10_M1X1(CpuState* cpu);
uint32_t fn_0D_CE4D_M1X1(CpuState* cpu);
uint32_t fn_0D_DAFC_M1X1(CpuState* cpu);
uint32_t fn_0D_DB62_M1X1(CpuState* cpu);
uint32_t bank_0D_DBEC_M1X1(CpuState* cpu);
uint32_t bank_0D_DC98_M1X1(CpuState* cpu);
uint32_t fn_0D_DD7D_M1X1(CpuState* cpu);
uint32_t fn_0D_DD76_M1X1(CpuState* cpu);
uint32_t bank_0D_DF66_M1X1(CpuState* cpu);

namespace {

using Prog4SlotsResume = Prog4Slots;

TEST_F(Prog4SlotsResume, CarriedEntries) {
  struct Case {
    const char* what;
    TrovikEntryFn outer;
    uint32_t inner24;
    TrovikEntryFn inner;
    void (*set)();
  } cases[] = {
      {"$C2E9 at $C354, then $C461", fn_0D_C2E9_M1X1, 0x0DC354, fn_0D_C354_M1X1,
       [] {
         slot(3);
         g_ram[0x0745] = 1;
         g_ram[0x075F] = 0x5C;  // no row
         g_ram[0x06CD] = 0x21;
       }},
      {"$CE10 at $CE4D", fn_0D_CE10_M1X1, 0x0DCE4D, fn_0D_CE4D_M1X1,
       [] {
         slot(4);
         g_ram[0x29 + 4] = 0x80;
         g_ram[0x5E + 4] = 0xF1;
       }},
      {"$DAFC at $DB62", fn_0D_DAFC_M1X1, 0x0DDB62, fn_0D_DB62_M1X1,
       [] {
         slot(2);
         g_ram[0x1C + 2] = 0x04;
         g_ram[0x79 + 2] = 0x12;
         g_ram[0x071A] = 0x10;
         g_ram[0x071B] = 0x11;
       }},
      {"$DBEC at $DC98", bank_0D_DBEC_M1X1, 0x0DDC98, bank_0D_DC98_M1X1,
       [] {
         slot(3);
         g_ram[0x01] = 3;
         g_ram[0x1C + 3] = 0x04;
         g_ram[0x0238 + 3] = 0x40;
         g_ram[0x29 + 3] = 0x81;
       }},
      {"$DD7D at $DD76", fn_0D_DD7D_M1X1, 0x0DDD76, fn_0D_DD76_M1X1,
       [] {
         slot(3);
         g_ram[0x09] = 0x01;
       }},
      {"$DD7D at $DF66", fn_0D_DD7D_M1X1, 0x0DDF66, bank_0D_DF66_M1X1,
       [] {
         gates_open(3);
         g_ram[0x1C + 3] = 0x02;
         g_ram[0x29 + 3] = 0x80;
         g_ram[0x5C] = 1;
         g_ram[0x00A0] = 0x05;
       }},
  };
  for (const Case& c : cases) {
    reset();
    c.set();
    resumes_as_whole(c.outer, c.inner24, c.inner, c.what);
  }
}

}  // namespace
