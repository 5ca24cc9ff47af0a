// Program 2, bank $03, $E000-$EFFF: resume consistency of the code several
// entries share (the stretch $E3A0 in $E309, $E789 / $E79D, the stretches
// $E72E and $E7D6 run inline, the lookup's entries, the store chain
// $EC3C / $EC42, the row builder's loop and finish, the overlap test's two
// entries, $E601's closing RTS $E619, the turn $E1BE run by $E143, and the
// slot flag step $E894 runs on into).
#include "grid_image.h"
#include "resume_check.h"

uint32_t fn_03_E309_M1X1(CpuState* cpu);
uint32_t fn_03_E3A0_M1X1(CpuState* cpu);
uint32_t bank_03_E789_M1X1(CpuState* cpu);
uint32_t bank_03_E79D_M1X1(CpuState* cpu);
uint32_t fn_03_E72E_M1X1(CpuState* cpu);
uint32_t fn_03_E7D6_M1X1(CpuState* cpu);
uint32_t fn_03_E83C_M1X1(CpuState* cpu);
uint32_t fn_03_E86D_M1X1(CpuState* cpu);
uint32_t bank_03_E90C_M1X1(CpuState* cpu);
uint32_t fn_03_EB7A_M1X1(CpuState* cpu);
uint32_t fn_03_EB7B_M1X1(CpuState* cpu);
uint32_t fn_03_EB7F_M1X1(CpuState* cpu);
uint32_t fn_03_EB83_M1X1(CpuState* cpu);
uint32_t bank_03_EB2E_M1X1(CpuState* cpu);
uint32_t fn_03_EB37_M1X1(CpuState* cpu);
uint32_t bank_03_EC3C_M1X1(CpuState* cpu);
uint32_t fn_03_EC42_M1X1(CpuState* cpu);
uint32_t fn_03_ED03_M1X1(CpuState* cpu);
uint32_t fn_03_ED2D_M1X1(CpuState* cpu);
uint32_t fn_03_ED82_M1X1(CpuState* cpu);
uint32_t fn_03_EAB7_M1X1(CpuState* cpu);
uint32_t fn_03_EAB9_M1X1(CpuState* cpu);
uint32_t fn_03_E601_M1X1(CpuState* cpu);
uint32_t fn_03_E619_M1X1(CpuState* cpu);
uint32_t fn_03_E143_M1X1(CpuState* cpu);
uint32_t fn_03_E1BE_M1X1(CpuState* cpu);
uint32_t bank_03_E894_M1X1(CpuState* cpu);
uint32_t fn_03_CF08_M1X1(CpuState* cpu);
uint32_t fn_03_CF45_M1X1(CpuState* cpu);
uint32_t fn_03_EF68_M1X1(CpuState* cpu);
uint32_t fn_03_EF94_M1X1(CpuState* cpu);

namespace {

class WindowResume : public Prog2 {
 protected:
  void SetUp() override {
    boot([](Prog2Image& img) {
      grid_tables(img);
      img.put(0x03EB3F, {0x01, 0x02, 0x03});
      img.put(0x03E307, {0x40, 0x80});
      img.put(0x03E702, {0x10, 0x50, 0x90, 0xFE});
      img.put(0x03E726, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xF8, 0x08});
      img.put(0x03CE5F, {0x01, 0x02, 0x10, 0x20});
      // The record writer, the finishing code of the $F000 window and the
      // slot steps run their own code, with every listing's tables.
      img.all_listings();
    });
    ram(0x009E) = 3;
    g_cpu.X = 3;
  }
  static void check(TrovikEntryFn outer, TrovikEntryFn inner, uint32_t inner24, const char* what) {
    frame(2);
    EXPECT_GT(prog2_resume_check(outer, inner, inner24), 0) << what;
  }
};

TEST_F(WindowResume, ProbeRoutineIntoItsStretch) {
  ram(0x0716) = 0;
  ram(0x000F) = 5;
  ram(0x0704) = 0;
  ram(0x0028) = 0;
  ram(0x00BB) = 1;
  ram(0x0714) = ram(0x0754) = 0;
  ram(0x0237) = 0x30;  // below the threshold: straight to $E3A0
  check(fn_03_E309_M1X1, fn_03_E3A0_M1X1, 0x03E3A0, "$E309 at $E3A0");
}

TEST_F(WindowResume, SlotRewriteChain) {
  g_cpu.A = 0x0D;
  check(bank_03_E789_M1X1, bank_03_E79D_M1X1, 0x03E79D, "$E789 at $E79D");
}

TEST_F(WindowResume, PerSlotStepStretches) {
  // A looked-up $27 with selector $02: on through $E07E into $E789.
  ram(0x0238 + 3) = 0x40;
  ram(0x001C + 3) = 0x02;
  ram(grid_cell(4, 0x15)) = 0x27;
  check(fn_03_E72E_M1X1, bank_03_E789_M1X1, 0x03E789, "$E72E at $E789");
  SetUp();
  ram(0x0238 + 3) = 0x40;
  ram(0x001C + 3) = 0x02;
  ram(grid_cell(4, 0x15)) = 0x27;
  check(fn_03_E72E_M1X1, bank_03_E79D_M1X1, 0x03E79D, "$E72E at $E79D");
  // A zero byte: the stretch $E851, then the code of $E86D.
  SetUp();
  ram(0x0238 + 3) = 0x40;
  ram(0x001C + 3) = 0x02;
  ram(0x0047 + 3) = 0x01;
  check(fn_03_E72E_M1X1, fn_03_E86D_M1X1, 0x03E86D, "$E72E at $E86D");
  // Selector $05 with a $27: the code of $E90C.
  SetUp();
  ram(0x0238 + 3) = 0x40;
  ram(0x001C + 3) = 0x05;
  ram(grid_cell(4, 0x15)) = 0x27;
  check(fn_03_E72E_M1X1, bank_03_E90C_M1X1, 0x03E90C, "$E72E at $E90C");
}

TEST_F(WindowResume, ProbedPlaceStretches) {
  ram(0x0004) = 0x0A;
  ram(0x0029 + 3) = 0x45;
  check(fn_03_E7D6_M1X1, fn_03_E83C_M1X1, 0x03E83C, "$E7D6 at $E83C");
  SetUp();
  ram(0x0004) = 0x0A;
  ram(0x0029 + 3) = 0x80;
  ram(0x0238 + 3) = 0x40;
  ram(0x0047 + 3) = 0x02;
  check(fn_03_E7D6_M1X1, fn_03_E86D_M1X1, 0x03E86D, "$E7D6 at $E86D");
}

TEST_F(WindowResume, LookupEntries) {
  ram(0x0219) = 0x35;
  ram(0x0237) = 0x47;
  g_cpu.Y = 4;
  check(fn_03_EB7A_M1X1, fn_03_EB7B_M1X1, 0x03EB7B, "$EB7A at $EB7B");
  SetUp();
  g_cpu.Y = 4;
  check(fn_03_EB7B_M1X1, fn_03_EB83_M1X1, 0x03EB83, "$EB7B at $EB83");
  SetUp();
  g_cpu.Y = 4;
  check(fn_03_EB7F_M1X1, fn_03_EB83_M1X1, 0x03EB83, "$EB7F at $EB83");
  SetUp();
  check(bank_03_EB2E_M1X1, fn_03_EB37_M1X1, 0x03EB37, "$EB2E at $EB37");
}

TEST_F(WindowResume, StoresAndRows) {
  g_cpu.A = 0x5A;
  g_cpu.Y = 0x10;
  check(bank_03_EC3C_M1X1, fn_03_EC42_M1X1, 0x03EC42, "$EC3C at $EC42");
  SetUp();
  ram(0x020C) = 0x02;
  // The loop's head holds the selector on the stack above the frame.
  {
    frame(2);
    Prog2Resume rs(fn_03_ED03_M1X1);
    int checked = 0;
    for (uint64_t d = 1; d < 40000; d += 4) {
      if (!rs.stop(d)) break;
      if (!rs.stopped_at(0x03ED2D, 1)) continue;
      rs.finish(fn_03_ED2D_M1X1, d, 1);
      checked++;
    }
    EXPECT_GT(checked, 0) << "$ED03 at $ED2D";
  }
  SetUp();
  ram(0x020C) = 0x02;
  check(fn_03_ED03_M1X1, fn_03_ED82_M1X1, 0x03ED82, "$ED03 at $ED82");
}

TEST_F(WindowResume, SmallChains) {
  for (int n = 0; n < 16; n++) ram(0x0F9C + n) = (uint8_t)(0x10 + n);
  g_cpu.Y = 8;
  check(fn_03_EAB7_M1X1, fn_03_EAB9_M1X1, 0x03EAB9, "$EAB7 at $EAB9");
  SetUp();
  g_cpu.A = 0x70;
  check(fn_03_E601_M1X1, fn_03_E619_M1X1, 0x03E619, "$E601 at $E619");
  SetUp();
  // Both $29 bytes below $06: $E1BE on slot b, then its code on slot a.
  ram(0x0001) = 2;
  g_cpu.Y = 2;
  ram(0x0029 + 3) = 0x01;
  ram(0x0029 + 2) = 0x01;
  ram(0x001C + 3) = 0x06;
  check(fn_03_E143_M1X1, fn_03_E1BE_M1X1, 0x03E1BE, "$E143 at $E1BE");
}

TEST_F(WindowResume, SlotFlagStepRunOnInto) {
  ram(0x001C + 3) = 0x05;
  ram(0x0029 + 3) = 0x00;
  ram(0x0078) = 0x01;
  ram(0x0079 + 3) = 0x02;
  check(bank_03_E894_M1X1, fn_03_CF08_M1X1, 0x03CF08, "$E894 at $CF08");
  SetUp();
  ram(0x001C + 3) = 0x05;
  ram(0x0029 + 3) = 0x80;
  check(bank_03_E894_M1X1, fn_03_CF45_M1X1, 0x03CF45, "$E894 at $CF45");
}

TEST_F(WindowResume, FrameSelectionIntoItsSecondEntry) {
  for (uint8_t state : {0x02, 0x33}) {
    SetUp();
    ram(0x001C + 3) = state;
    ram(0x0029 + 3) = 0x21;
    ram(0x036A) = 0x02;
    check(fn_03_EF68_M1X1, fn_03_EF94_M1X1, 0x03EF94, "$EF68 at $EF94");
  }
}

}  // namespace
