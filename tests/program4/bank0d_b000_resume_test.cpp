// Program 4's routines of $0D:B000-$0D:BFFF that end in the RTS of a row
// of its own ($B492, $B5E7, $B63B, $BE76, $BFEC): stopped there, the row's
// own routine finishes the run as the whole routine does.
#include "bank0d_b000_fixture.h"

uint32_t fn_0D_B42F_M1X1(CpuState* cpu);
uint32_t fn_0D_B47A_M1X1(CpuState* cpu);
uint32_t fn_0D_B492_M1X1(CpuState* cpu);
uint32_t fn_0D_B58D_M1X1(CpuState* cpu);
uint32_t fn_0D_B5E7_M1X1(CpuState* cpu);
uint32_t fn_0D_B5FA_M1X1(CpuState* cpu);
uint32_t fn_0D_B63B_M1X1(CpuState* cpu);
uint32_t fn_0D_BE0F_M1X1(CpuState* cpu);
uint32_t fn_0D_BE76_M1X1(CpuState* cpu);
uint32_t fn_0D_BF7E_M1X1(CpuState* cpu);
uint32_t fn_0D_BFEC_M1X1(CpuState* cpu);

namespace {

using Bank0dReturnRows = Bank0dB000;

TEST_F(Bank0dReturnRows, StoppedAtTheRowsRts) {
  struct Case {
    const char* what;
    TrovikEntryFn outer;
    uint32_t at24;
    TrovikEntryFn inner;
    void (*setup)();
  } cases[] = {
      {"$B42F at $B492", fn_0D_B42F_M1X1, 0x0DB492, fn_0D_B492_M1X1, [] {
         ram(0x5C) = 1;
         ram(0x0756) = 0;  // no checks, no slot passes
       }},
      {"$B47A at $B492", fn_0D_B47A_M1X1, 0x0DB492, fn_0D_B492_M1X1, [] { ram(0x5C) = 1; }},
      {"$B58D at $B5E7", fn_0D_B58D_M1X1, 0x0DB5E7, fn_0D_B5E7_M1X1, [] { ram(0x0F) = 7; ram(0x0770) = 1; }},
      {"$B5FA at $B63B", fn_0D_B5FA_M1X1, 0x0DB63B, fn_0D_B63B_M1X1, [] { ram(0x0219) = 0x40; }},
      {"$BE0F at $BE76", fn_0D_BE0F_M1X1, 0x0DBE76, fn_0D_BE76_M1X1, [] {
         g_cpu.X = 1;
         ram(0x35 + 1) = 0;  // the slot idle
       }},
      {"$BF7E at $BFEC", fn_0D_BF7E_M1X1, 0x0DBFEC, fn_0D_BFEC_M1X1, [] {
         g_cpu.X = 2;
         ram(0x00) = 0x30;
         ram(0x02) = 0x03;
       }},
  };
  for (const Case& c : cases) {
    reset();
    c.setup();
    resumes_as_whole(c.outer, c.at24, c.inner, c.what);
  }
}

}  // namespace
