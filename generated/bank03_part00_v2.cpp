// Program 2, bank $03: the next-game-state routine $87D3, hand-written. Its
// steps take at least 118 bytes of guest code, but only 103 lie between
// $87D3 and the decimal split at $883A, so no listing of it can hold the
// addresses around it; its block addresses below are reconstructions and
// charge only (a resume there could land inside a guest instruction). The
// rest of $8000-$87FF is made from generated/listings/bank03_part00.s.
#include "generated/bank03_v2.h"

using namespace b03;

// Callees of other banks: null until their bank is built, so the call runs
// as an interpreter call frame.
KIT_WEAK_ENTRY(fn_04_C00B_M1X1);
KIT_WEAK_ENTRY(fn_03_F710_M1X1);

// ---- $03:87D3: next game state ----

static uint32_t body_03_87D3(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x87D3, B03_N(ops({0xAD, 0xD0})));
  lda(cpu, 0x07B2);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x87D8, B03_N(ops({0x9C, 0x9C, 0x9C, 0xA9, 0x8D, 0xEE, 0x60})));
    stz(cpu, 0x0770);
    stz(cpu, 0x0772);
    stz(cpu, 0x0722);
    kit_lda8(cpu, 0x01);
    sta(cpu, 0x0E7F);
    inc(cpu, 0x0774);
    return kit_rts(f, 0x87E9);
  }
  B03_QUIET_BLOCK(f, 0x87EA, B03_N(ops({0xA9, 0x8D, 0xAF, 0x20})));
  kit_lda8(cpu, 0x29);
  sta(cpu, 0x1603);
  kit_lda8(cpu, rdl(cpu, 0x700008));
  KIT_CALL(kit_jsr(cpu, 0x87F3, 0x8846, fn_03_8846_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x87F6, B03_N(ops({0xA9, 0x8D, 0x20})));
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x0E67);
  KIT_CALL(kit_jsr(cpu, 0x87FB, 0xF710, fn_03_F710_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x87FE, B03_N(ops({0x22})));
  KIT_CALL(kit_jsl(cpu, 0x87FE, 0x04C00B, fn_04_C00B_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x8802, B03_N(ops({0xEE, 0xEE, 0xEE, 0xEE, 0xAD, 0x8D, 0x9C, 0x9C, 0xA2})));
  inc(cpu, 0x075D);
  inc(cpu, 0x0764);
  inc(cpu, 0x0757);
  inc(cpu, 0x0770);
  lda(cpu, 0x07FC);
  sta(cpu, 0x076A);
  stz(cpu, 0x0772);
  stz(cpu, 0x07B2);
  kit_ldx8(cpu, 0x0B);
  do {
    B03_QUIET_BLOCK(f, 0x881C, B03_N(ops({0x9E, 0xCA, 0x10})));
    kit_wr8(cpu, kit_absi(cpu, 0x07DA, cpu->X), 0);
    kit_ldx8(cpu, kit_dec8(cpu, x8(cpu)));
  } while (kit_branch(cpu, !cpu->flag_n));
  B03_QUIET_BLOCK(f, 0x8822, B03_N(ops({0xDA, 0x64, 0xAD, 0x20})));
  kit_push8(cpu, x8(cpu));
  dpwr(cpu, 0xE4, 0);
  lda(cpu, 0x075E);
  KIT_CALL(kit_jsr(cpu, 0x8826, 0x883A, fn_03_883A_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x8829, B03_N(ops({0x8D, 0xA5, 0x8D, 0x64, 0xAD, 0x20})));
  sta(cpu, 0x07DF);
  kit_lda8(cpu, dprd(cpu, 0xE4));
  sta(cpu, 0x07DE);
  dpwr(cpu, 0xE4, 0);
  lda(cpu, 0x06BB);
  KIT_CALL(kit_jsr(cpu, 0x882C, 0x883A, fn_03_883A_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x882F, B03_N(ops({0x8D, 0xA5, 0x8D, 0xA9, 0x8D, 0xFA, 0x60})));
  sta(cpu, 0x07E5);
  kit_lda8(cpu, dprd(cpu, 0xE4));
  sta(cpu, 0x07E4);
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x0E1A);
  kit_ldx8(cpu, kit_pull8(cpu));
  return kit_rts(f, 0x8839);
}
uint32_t fn_03_87D3_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_03_87D3_M1X1", 0x87D3, false, body_03_87D3);
}

KIT_ALIAS_M1X1(fn_03_87D3, 0x0387D3)
