// Program 2, bank $03, $8000-$87FF, the hand-written part: the start-up and
// first frame loop, the vertical-blank handler, the frame's game-work entry,
// the pause request and the next-game-state routine (the rest is made from
// generated/listings/bank03_part00.s).
#include "generated/bank03_v2.h"

using namespace b03;

// Callees of other banks: null until their bank is built, so the call runs
// as an interpreter call frame.
KIT_WEAK_ENTRY(fn_04_FDC4_M1X1);
KIT_WEAK_ENTRY(fn_04_80AE_M1X1);
KIT_WEAK_ENTRY(fn_04_8163_M1X1);
KIT_WEAK_ENTRY(fn_04_88BF_M1X1);
KIT_WEAK_ENTRY(fn_04_C00B_M1X1);
KIT_WEAK_ENTRY(fn_05_C800_M1X1);
KIT_WEAK_ENTRY(fn_05_DD7A_M1X1);
KIT_WEAK_ENTRY(fn_05_E634_M1X1);
KIT_WEAK_ENTRY(fn_05_EE3A_M1X1);
KIT_WEAK_ENTRY(bank_05_DE31_M1X1);
KIT_WEAK_ENTRY(fn_03_9B1D_M1X1);
KIT_WEAK_ENTRY(fn_03_9BBC_M1X1);
KIT_WEAK_ENTRY(fn_03_F710_M1X1);

// ---- $03:8015: start-up, then the frame loop until the first frame's work ----

static const uint32_t kStartupDma[3][3] = {
    {0x1000, 0x068000, 0x4000},
    {0x6000, 0x078000, 0x4000},
    {0x5000, 0x0CF800, 0x0800},
};

static uint32_t body_03_8015(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  // Steps 1-5: interrupts off, forced blank, saved bytes, PPU set-up.
  KIT_BLOCK(
      f, 0x8015,
      B03_N(ops({0x78, 0x9C, 0x9C, 0x9C, 0xA9, 0x8D, 0x4B, 0xAB, 0xA9, 0x8D, 0xA9, 0x8D, 0x9C, 0x9C, 0xAF,
                 0x8D, 0x8F, 0xAF, 0x8D, 0x8F, 0x0A, 0x0A, 0x18, 0x6F, 0xAA, 0xBF, 0x8F, 0x8F, 0x8D}) +
            ops({0xA9, 0x8D, 0xA9, 0x8D, 0xA9, 0x8D, 0xA9, 0x8D, 0x9C, 0xA9, 0x8D, 0xA9, 0x8D, 0x9C, 0x9C,
                 0x9C, 0x9C, 0x8F, 0x22})));
  cpu->flag_i = 1;
  stz(cpu, 0x4200);
  stz(cpu, 0x420C);
  stz(cpu, 0x420B);
  kit_lda8(cpu, 0x80);
  sta(cpu, 0x2100);
  kit_push8(cpu, cpu->PB);
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x028C);
  kit_lda8(cpu, 0x03);
  sta(cpu, 0x0F0B);
  stz(cpu, 0x028E);
  stz(cpu, 0x0E67);
  kit_lda8(cpu, rdl(cpu, 0x700009));
  sta(cpu, 0x0E24);
  wrl(cpu, 0x7FFB01, a8(cpu));
  kit_lda8(cpu, rdl(cpu, 0x700008));
  sta(cpu, 0x075F);
  wrl(cpu, 0x7FFB00, a8(cpu));
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  cpu->flag_c = 0;
  kit_adc8(cpu, rdl(cpu, 0x700009));
  kit_ldx8(cpu, a8(cpu));
  kit_lda8(cpu, kit_rd8(cpu, kit_longi(0x05D272, cpu->X)));
  wrl(cpu, 0x700009, a8(cpu));
  wrl(cpu, 0x7FFB02, a8(cpu));
  sta(cpu, 0x0760);
  static const uint8_t kPpu[][2] = {{0x01, 0x03}, {0x07, 0x01}, {0x08, 0x09}, {0x09, 0x59},
                                    {0x0A, 0x00}, {0x0B, 0x11}, {0x0C, 0x05}, {0x33, 0x00}};
  for (const auto& w : kPpu) {
    kit_lda8(cpu, w[1]);
    sta(cpu, (uint16_t)(0x2100 | w[0]));
  }
  stz(cpu, 0x1681);
  stz(cpu, 0x0770);
  stz(cpu, 0x0772);
  kit_lda8(cpu, 0);
  wrl(cpu, 0x7FFFFF, a8(cpu));
  KIT_CALL(kit_jsl(cpu, 0x807E, 0x04FDC4, fn_04_FDC4_M1X1, kKitM1X1));

  // Steps 7-8: shadow registers, flags and the three empty upload lists.
  B03_QUIET_BLOCK(f, 0x8082,
                  B03_N(ops({0xA9, 0x8D, 0x9C, 0xA9, 0x8D, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0xA9, 0x8D,
                             0xA9, 0x8D, 0xA9, 0x8D, 0xA9, 0x8D, 0x9C, 0xA9, 0x8D, 0x9C, 0x9C, 0x9C,
                             0x9C, 0xA9, 0x8D, 0x9C, 0x64, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0xC2}) +
                        ops_m16({0x9C, 0x9C, 0xA9, 0x8D, 0x8F, 0x8F, 0xE2})));
  kit_lda8(cpu, 0x09);
  sta(cpu, 0x120D);
  stz(cpu, 0x0E7E);
  kit_lda8(cpu, 0x10);
  sta(cpu, 0x120B);
  for (uint16_t a : {0x120C, 0x1204, 0x1205, 0x1206, 0x1209}) stz(cpu, a);
  kit_lda8(cpu, 0x20);
  sta(cpu, 0x120A);
  kit_lda8(cpu, 0x20);
  sta(cpu, 0x0EE0);
  kit_lda8(cpu, 0x40);
  sta(cpu, 0x0EE1);
  kit_lda8(cpu, 0x80);
  sta(cpu, 0x0EE2);
  stz(cpu, 0x1203);
  kit_lda8(cpu, 0x80);
  sta(cpu, 0x1201);
  for (uint16_t a : {0x0154, 0x15E5, 0x0E7F, 0x0776}) stz(cpu, a);
  kit_lda8(cpu, 0x80);
  sta(cpu, 0x0722);
  stz(cpu, 0x0E67);
  dpwr(cpu, 0xBA, 0);
  for (uint16_t a : {0x0ED6, 0x0EF9, 0x0ED4, 0x1200, 0x0773, 0x028D}) stz(cpu, a);
  kit_rep(cpu, 0x20);
  wr16(cpu, 0x1000, 0);
  wr16(cpu, 0x1100, 0);
  kit_lda16(cpu, 0xFFFF);
  wr16(cpu, 0x1702, cpu->A);
  kit_wr16(cpu, kit_long(0x7F0002), cpu->A);
  kit_wr16(cpu, kit_long(0x7F2002), cpu->A);
  kit_sep(cpu, 0x20);

  // Step 9: the graphics, three DMA transfers with the direct page at $4300.
  B03_QUIET_BLOCK(f, 0x80F0, B03_N(ops({0x0B, 0xF4, 0x2B, 0xA9, 0x8D, 0xA9, 0x85, 0xA9, 0x85})));
  kit_push16(cpu, cpu->D);
  kit_push16(cpu, 0x4300);
  cpu->D = kit_pull16(cpu);
  kit_nz16(cpu, cpu->D);
  kit_lda8(cpu, 0x80);
  sta(cpu, 0x2115);
  kit_lda8(cpu, 0x01);
  dpwr(cpu, 0x00, a8(cpu));
  kit_lda8(cpu, 0x18);
  dpwr(cpu, 0x01, a8(cpu));
  for (int i = 0; i < 3; i++) {
    B03_QUIET_BLOCK(f, 0x8104 + 0x1D * i,
                    B03_N(ops({0xC2}) + ops_m16({0xA9, 0x8D, 0xA9, 0x85, 0xA9, 0x85}) +
                          ops({0xE2, 0xA9, 0x85, 0xA9, 0x8D})));
    kit_rep(cpu, 0x20);
    kit_lda16(cpu, (uint16_t)kStartupDma[i][0]);
    wr16(cpu, 0x2116, cpu->A);
    kit_lda16(cpu, (uint16_t)kStartupDma[i][1]);
    kit_wr16(cpu, kit_dp(cpu, 0x02), cpu->A);
    kit_lda16(cpu, (uint16_t)kStartupDma[i][2]);
    kit_wr16(cpu, kit_dp(cpu, 0x05), cpu->A);
    kit_sep(cpu, 0x20);
    kit_lda8(cpu, (uint8_t)(kStartupDma[i][1] >> 16));
    dpwr(cpu, 0x04, a8(cpu));
    kit_lda8(cpu, 0x01);
    sta(cpu, 0x420B);
  }
  B03_QUIET_BLOCK(f, 0x815B, B03_N(ops({0x2B, 0x22})));
  cpu->D = kit_pull16(cpu);
  kit_nz16(cpu, cpu->D);
  KIT_CALL(kit_jsl(cpu, 0x815C, 0x0480AE, fn_04_80AE_M1X1, kKitM1X1));

  // Steps 11-12: sound state, interrupts on.
  B03_QUIET_BLOCK(f, 0x8160,
                  B03_N(ops({0x9C, 0x9C, 0x9C, 0x9C, 0x9C, 0x8D, 0xA9, 0x8D, 0xA9, 0x85, 0x8D, 0x58})));
  for (uint16_t a : {0x1608, 0x1609, 0x160F, 0x160E, 0x160A}) stz(cpu, a);
  sta(cpu, 0x160D);  // A as $04:80AE left it ($19)
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x160C);
  kit_lda8(cpu, 0x81);
  dpwr(cpu, 0x09, a8(cpu));
  sta(cpu, 0x4200);
  cpu->flag_i = 0;

  for (;;) {
    // Frame loop step 1: wait for the vertical-blank handshake.
    for (uint32_t spins = 0;;) {
      KIT_BLOCK(f, 0x81A9, 6);
      lda(cpu, 0x0154);
      if (!kit_branch(cpu, cpu->flag_z)) break;
      if (kit_wait_stuck(spins)) return kit_fall_into_untranslated(f, 0x81A9);
    }
    B03_QUIET_BLOCK(f, 0x81AE, B03_N(ops({0x22})));
    KIT_CALL(kit_jsl(cpu, 0x81AE, 0x05C800, fn_05_C800_M1X1, kKitM1X1));

    // Step 3: the random step.
    B03_QUIET_BLOCK(f, 0x81B2,
                    B03_N(ops({0xAD, 0x29, 0x8D, 0xAD, 0x29, 0x4D, 0x18, 0xF0}) +
                          ops({0x6E, 0x6E, 0x6E, 0x6E, 0x6E, 0x6E, 0x6E})));
    kit_lda8(cpu, (uint8_t)(rd(cpu, 0x07B7) & 0x02));
    sta(cpu, 0x07C7);
    kit_lda8(cpu, (uint8_t)(rd(cpu, 0x07B8) & 0x02));
    kit_eor8(cpu, rd(cpu, 0x07C7));
    cpu->flag_c = 0;
    if (!kit_branch(cpu, cpu->flag_z)) {
      kit_extra(cpu, kit_op_cycles(0x38, true, true));
      cpu->flag_c = 1;
    }
    for (uint16_t a = 0x07B7; a <= 0x07BD; a++) {
      uint8_t v = rd(cpu, a);
      uint8_t r = (uint8_t)((v >> 1) | (cpu->flag_c ? 0x80 : 0));
      cpu->flag_c = v & 1;
      kit_nz8(cpu, r);
      wr(cpu, a, r);
    }
    KIT_CALL(kit_jsl(cpu, 0x81DA, 0x048163, fn_04_8163_M1X1, kKitM1X1));

    // Step 5: step mode only with the battery-RAM switch on.
    B03_QUIET_BLOCK(f, 0x81DE, B03_N(ops({0xAF, 0xF0})));
    kit_lda8(cpu, rdl(cpu, 0x700007));
    if (kit_branch(cpu, cpu->flag_z)) break;

    B03_QUIET_BLOCK(f, 0x81E4, B03_N(ops({0xAE, 0xBD, 0x29, 0xF0})));
    kit_ldx8(cpu, rd(cpu, 0x0EC3));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0FFA, cpu->X)));
    kit_and8(cpu, 0x20);
    if (!kit_branch(cpu, cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x81EE, B03_N(ops({0xEE})));
      inc(cpu, 0x15E5);
    }
    B03_QUIET_BLOCK(f, 0x81F1, B03_N(ops({0xBD, 0x29, 0xD0})));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0FFA, cpu->X)));
    kit_and8(cpu, 0x10);
    if (kit_branch(cpu, !cpu->flag_z)) break;
    B03_QUIET_BLOCK(f, 0x81F8, B03_N(ops({0xAD, 0x4A, 0x90})));
    kit_lda8(cpu, kit_lsr8(cpu, rd(cpu, 0x15E5)));
    if (kit_branch(cpu, !cpu->flag_c)) break;

    // A frozen frame: only the OAM high table, then wait again.
    B03_QUIET_BLOCK(f, 0x81FE, B03_N(ops({0x22})));
    KIT_CALL(kit_jsl(cpu, 0x81FE, 0x05DD7A, fn_05_DD7A_M1X1, kKitM1X1));
    B03_QUIET_BLOCK(f, 0x8202, B03_N(ops({0x9C, 0x80})));
    stz(cpu, 0x0154);
  }
  // Step 7: the frame's game work.
  return kit_tail(f, 0x038205, 0x0381E2, fn_03_8205_M1X1);
}
uint32_t fn_03_8015_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_03_8015_M1X1", 0x8015, true, body_03_8015);
}

// ---- $03:8205: start of the frame's game work ----

static uint32_t body_03_8205(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8205, B03_N(ops({0x22})));
  KIT_CALL(kit_jsl(cpu, 0x8205, 0x05E634, fn_05_E634_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x8209, B03_N(ops({0x20})));
  KIT_CALL(kit_jsr(cpu, 0x8209, 0x8555, fn_03_8555_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x820C, B03_N(ops({0x22})));
  KIT_CALL(kit_jsl(cpu, 0x820C, 0x05EE3A, fn_05_EE3A_M1X1, kKitM1X1));
  B03_QUIET_BLOCK(f, 0x8210, B03_N(ops({0xA5, 0xD0})));
  kit_lda8(cpu, dprd(cpu, 0x5C));
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8214, B03_N(ops({0x22})));
    KIT_CALL(kit_jsl(cpu, 0x8214, 0x0488BF, fn_04_88BF_M1X1, kKitM1X1));
  }
  B03_QUIET_BLOCK(f, 0x8218, B03_N(ops({0xAD, 0x10})));
  lda(cpu, 0x0ED6);
  if (!kit_branch(cpu, !cpu->flag_n)) {
    B03_QUIET_BLOCK(f, 0x821D, B03_N(ops({0xAD, 0x0D, 0x29, 0xD0})));
    lda(cpu, 0x0FFA);
    kit_ora8(cpu, rd(cpu, 0x0FF6));
    kit_and8(cpu, 0x40);
    if (!kit_branch(cpu, !cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x8227, B03_N(ops({0xAD, 0x0D, 0x29, 0xF0})));
      lda(cpu, 0x0FFB);
      kit_ora8(cpu, rd(cpu, 0x0FF7));
      kit_and8(cpu, 0x40);
      if (kit_branch(cpu, cpu->flag_z)) goto b825C;
    }
    B03_QUIET_BLOCK(f, 0x8231, B03_N(ops({0xAD, 0xC9, 0xD0})));
    lda(cpu, 0x1201);
    kit_cmp8(cpu, a8(cpu), 0x0F);
    if (kit_branch(cpu, !cpu->flag_z)) goto b825C;
    B03_QUIET_BLOCK(f, 0x8238, B03_N(ops({0xA9, 0x8D, 0x5C})));
    kit_lda8(cpu, 0x80);
    sta(cpu, 0x1602);
    return kit_jml_untranslated(f, 0x0080DE, 0x03823D);
  }
  B03_QUIET_BLOCK(f, 0x8241, B03_N(ops({0xAD, 0xF0, 0xAD, 0xF0})));
  lda(cpu, 0x0ED6);
  if (kit_branch(cpu, cpu->flag_z)) goto b825C;
  lda(cpu, 0x07B0);
  if (kit_branch(cpu, cpu->flag_z)) goto b825C;
  B03_QUIET_BLOCK(f, 0x824B, B03_N(ops({0xAE, 0xBD, 0x30, 0xBD, 0x29, 0xF0})));
  kit_ldx8(cpu, rd(cpu, 0x0753));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0FFA, cpu->X)));
  if (!kit_branch(cpu, cpu->flag_n)) {
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0FF6, cpu->X)));
    kit_and8(cpu, 0x90);
    if (kit_branch(cpu, cpu->flag_z)) goto b825C;
  }
  B03_QUIET_BLOCK(f, 0x8256, B03_N(ops({0x9C, 0x9C})));
  stz(cpu, 0x07B0);
  stz(cpu, 0x0ED6);
b825C:
  B03_QUIET_BLOCK(f, 0x825C, 3);  // JMP $825F
  return kit_tail(f, 0x03825F, 0x03825C, nullptr);
}
uint32_t fn_03_8205_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_03_8205_M1X1", 0x8205, false, body_03_8205);
}

// ---- $03:8308: vertical-blank handler; $03:84B7: its tail ----

// Column list upload: the first record unconditionally, then until an
// address word with bit 15 set.
// Its blocks are charge-only (reconstructed addresses): it never yields.
static void column_list(KitFrame& f, uint32_t list24, uint16_t bytes, uint16_t stride) {
  CpuState* cpu = f.cpu;
  B03_QUIET_BLOCK(f, 0x836C,
                  B03_N(ops({0xA9, 0x85, 0xC2}) + kit_ops_cycles({0xA2, 0xA0, 0xAF}, false, false)));
  kit_lda8(cpu, 0x7F);
  dpwr(cpu, 0x04, a8(cpu));
  kit_rep(cpu, 0x20);
  kit_ldx16(cpu, 0);
  kit_ldy16(cpu, bytes);
  kit_lda16(cpu, kit_rd16(cpu, kit_long(list24)));
  do {
    B03_QUIET_BLOCK(f, 0x837A,
                    B03_N(kit_ops_cycles(
                        {0x8D, 0x8A, 0x18, 0x69, 0x85, 0x84, 0x8A, 0x18, 0x69, 0xAA, 0xA9, 0x8D, 0xBF, 0x10},
                        false, false)));
    wr16(cpu, 0x2116, cpu->A);
    kit_lda16(cpu, cpu->X);
    cpu->flag_c = 0;
    kit_adc16(cpu, (uint16_t)((list24 + 2) & 0xFFFF));
    kit_wr16(cpu, kit_dp(cpu, 0x02), cpu->A);
    kit_wr16(cpu, kit_dp(cpu, 0x05), cpu->Y);
    kit_lda16(cpu, cpu->X);
    cpu->flag_c = 0;
    kit_adc16(cpu, stride);
    kit_ldx16(cpu, cpu->A);
    kit_lda16(cpu, 0x0001);
    wr16(cpu, 0x420B, cpu->A);
    kit_lda16(cpu, kit_rd16(cpu, kit_longi(list24, cpu->X)));
  } while (kit_branch(cpu, !cpu->flag_n));
}

// Phases 7 (from the scroll writes) to 9, the code of $84B7 on.
static uint32_t vblank_tail(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x84B7, B03_N(ops({0xAD, 0xD0})));
  lda(cpu, 0x0E7F);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x84BC, B03_N(ops({0xAD, 0x85, 0xAD, 0x85, 0xAD, 0xD0})));
    lda(cpu, 0x073F);
    dpwr(cpu, 0x0D, a8(cpu));
    lda(cpu, 0x071A);
    dpwr(cpu, 0x0D, a8(cpu));
    lda(cpu, 0x0ED1);
    if (!kit_branch(cpu, !cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x84CB, B03_N(ops({0xAD, 0x85, 0xAD, 0x85})));
      lda(cpu, 0x0EFD);
      dpwr(cpu, 0x0F, a8(cpu));
      lda(cpu, 0x0EFE);
      dpwr(cpu, 0x0F, a8(cpu));
    }
    B03_QUIET_BLOCK(f, 0x84D5, B03_N(ops({0xAD, 0x85, 0x64, 0xAD, 0x85, 0xAD, 0x85})));
    lda(cpu, 0x0740);
    dpwr(cpu, 0x0E, a8(cpu));
    dpwr(cpu, 0x0E, 0);
    lda(cpu, 0x0ED2);
    dpwr(cpu, 0x10, a8(cpu));
    lda(cpu, 0x0ED3);
    dpwr(cpu, 0x10, a8(cpu));
  }
  B03_QUIET_BLOCK(f, 0x84E6, B03_N(ops({0x2B, 0xAD, 0x8D, 0xA2, 0xAD, 0xF0})));
  cpu->D = kit_pull16(cpu);
  kit_nz16(cpu, cpu->D);
  lda(cpu, 0x1203);
  sta(cpu, 0x420C);
  kit_ldx8(cpu, 0x81);
  lda(cpu, 0x0EDE);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x84F5, B03_N(ops({0xAD, 0xAD, 0x8D, 0x9C, 0x9C, 0x9C, 0xA2})));
    lda(cpu, 0x4211);
    lda(cpu, 0x0EF2);
    sta(cpu, 0x4209);
    stz(cpu, 0x420A);
    stz(cpu, 0x4207);
    stz(cpu, 0x4208);
    kit_ldx8(cpu, 0xA1);
  }
  B03_QUIET_BLOCK(f, 0x8507, B03_N(ops({0x8E, 0xAB, 0x6B})));
  wr(cpu, 0x4200, x8(cpu));
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  return kit_rtl(f, 0x850C);
}

static uint32_t body_03_8308(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  // Phases 1-3.
  KIT_BLOCK(f, 0x8308, B03_N(ops({0x8B, 0x4B, 0xAB, 0xAD, 0xAD, 0xD0})));
  kit_push8(cpu, cpu->DB);
  kit_push8(cpu, cpu->PB);
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  lda(cpu, 0x4210);
  lda(cpu, 0x1201);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8314, B03_N(ops({0xA9})));
    kit_lda8(cpu, 0x80);
  }
  B03_QUIET_BLOCK(f, 0x8316, B03_N(ops({0x8D, 0x9C, 0xAD, 0xD0})));
  sta(cpu, 0x2100);
  stz(cpu, 0x420C);
  lda(cpu, 0x0154);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    // Phase 4: the update list the selector names (and list 0 after list 6).
    B03_QUIET_BLOCK(f, 0x8321, B03_N(ops({0xEE, 0xAE, 0xBD, 0x85, 0xBD, 0x85, 0xA9, 0x85, 0x20})));
    inc(cpu, 0x0154);
    kit_ldx8(cpu, rd(cpu, 0x0773));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x82DE, cpu->X)));
    dpwr(cpu, 0x00, a8(cpu));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x82F1, cpu->X)));
    dpwr(cpu, 0x01, a8(cpu));
    kit_lda8(cpu, 0x03);
    dpwr(cpu, 0x02, a8(cpu));
    KIT_CALL(kit_jsr(cpu, 0x8334, 0x9BBC, fn_03_9BBC_M1X1, kKitM1X1));
    B03_QUIET_BLOCK(f, 0x8337, B03_N(ops({0xAD, 0xC9, 0xD0})));
    lda(cpu, 0x0773);
    kit_cmp8(cpu, a8(cpu), 0x06);
    if (!kit_branch(cpu, !cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x833E, B03_N(ops({0xAD, 0x85, 0xAD, 0x85, 0xA9, 0x85, 0x20})));
      lda(cpu, 0x82DE);
      dpwr(cpu, 0x00, a8(cpu));
      lda(cpu, 0x82F1);
      dpwr(cpu, 0x01, a8(cpu));
      kit_lda8(cpu, 0x03);
      dpwr(cpu, 0x02, a8(cpu));
      KIT_CALL(kit_jsr(cpu, 0x834F, 0x9BBC, fn_03_9BBC_M1X1, kKitM1X1));
    }
    // Phase 5: DMA channel 0 with the direct page at $4300.
    B03_QUIET_BLOCK(f, 0x8352,
                    B03_N(ops({0x0B, 0xF4, 0x2B, 0xC2, 0xA9, 0x8D, 0xA9, 0x85, 0xA9, 0x85, 0xAD, 0xF0})));
    kit_push16(cpu, cpu->D);
    kit_push16(cpu, 0x4300);
    cpu->D = kit_pull16(cpu);
    kit_nz16(cpu, cpu->D);
    kit_rep(cpu, 0x10);
    kit_lda8(cpu, 0x81);
    sta(cpu, 0x2115);
    kit_lda8(cpu, 0x01);
    dpwr(cpu, 0x00, a8(cpu));
    kit_lda8(cpu, 0x18);
    dpwr(cpu, 0x01, a8(cpu));
    lda(cpu, 0x0EF9);
    if (!kit_branch(cpu, cpu->flag_z)) {
      column_list(f, 0x7F0002, 0x0040, 0x0042);
      B03_QUIET_BLOCK(f, 0x8398, B03_N(ops({0xE2, 0x9C})));
      kit_sep(cpu, 0x20);
      stz(cpu, 0x0EF9);
    }
    B03_QUIET_BLOCK(f, 0x839D, B03_N(ops({0xAD, 0xF0})));
    lda(cpu, 0x0ED4);
    if (!kit_branch(cpu, cpu->flag_z)) {
      column_list(f, 0x7F2002, 0x0038, 0x003A);
      B03_QUIET_BLOCK(f, 0x83CE, B03_N(kit_ops_cycles({0x9C, 0x9C}, false, false)));
      wr16(cpu, 0x2000, 0);
      wr16(cpu, 0x0ED4, 0);
    }
    B03_QUIET_BLOCK(f, 0x83D4, B03_N(ops({0xE2, 0xA9, 0x8D, 0x20})));
    kit_sep(cpu, 0x30);
    kit_lda8(cpu, 0x80);
    sta(cpu, 0x2115);
    KIT_CALL(kit_jsr(cpu, 0x83DC, 0x9B1D, fn_03_9B1D_M1X1, kKitM1X1));
    B03_QUIET_BLOCK(f, 0x83DF, B03_N(ops({0xAD, 0xF0})));
    lda(cpu, 0x1200);
    if (!kit_branch(cpu, cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x83E4, B03_N(ops({0x10})));
      if (!kit_branch(cpu, !cpu->flag_n)) {
        B03_QUIET_BLOCK(f, 0x83E6, B03_N(ops({0xA9, 0x8D, 0x80})));
        kit_lda8(cpu, 0x01);
        sta(cpu, 0x1200);
      } else {
        B03_QUIET_BLOCK(
            f, 0x83ED,
            B03_N(ops({0xC2, 0x9C, 0x64, 0xA9, 0x85, 0x64}) +
                  kit_ops_cycles({0xA2, 0x86, 0xA2, 0x86}, true, false) + ops({0xA9, 0x8D, 0xE2, 0x9C})));
        kit_rep(cpu, 0x10);
        stz(cpu, 0x2121);
        dpwr(cpu, 0x00, 0);
        kit_lda8(cpu, 0x22);
        dpwr(cpu, 0x01, a8(cpu));
        dpwr(cpu, 0x04, 0);
        kit_ldx16(cpu, 0x1000);
        kit_wr16(cpu, kit_dp(cpu, 0x02), cpu->X);
        kit_ldx16(cpu, 0x0200);
        kit_wr16(cpu, kit_dp(cpu, 0x05), cpu->X);
        kit_lda8(cpu, 0x01);
        sta(cpu, 0x420B);
        kit_sep(cpu, 0x10);
        stz(cpu, 0x1200);
      }
    }
    // Phase 6: empty the list that was sent.
    B03_QUIET_BLOCK(f, 0x840E, B03_N(ops({0x2B, 0xA0, 0xAD, 0xC9, 0xD0})));
    cpu->D = kit_pull16(cpu);
    kit_nz16(cpu, cpu->D);
    kit_ldy8(cpu, 0);
    lda(cpu, 0x0773);
    kit_cmp8(cpu, a8(cpu), 0x06);
    if (!kit_branch(cpu, !cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x8418, B03_N(ops({0xA0})));
      kit_ldy8(cpu, 0x02);
    }
    B03_QUIET_BLOCK(f, 0x841A,
                    B03_N(ops({0xC2}) + kit_ops_cycles({0xBE, 0x9E, 0xA9, 0x9D, 0xA9, 0x8F, 0xAD, 0x29, 0xF0},
                                                       false, false)));
    kit_rep(cpu, 0x30);
    kit_ldx16(cpu, kit_rd16(cpu, kit_absi_read(cpu, 0x8304, cpu->Y)));
    kit_wr16(cpu, kit_absi(cpu, 0x1700, cpu->X), 0);
    kit_lda16(cpu, 0xFFFF);
    kit_wr16(cpu, kit_absi(cpu, 0x1702, cpu->X), cpu->A);
    kit_lda16(cpu, 0x0000);
    kit_wr16(cpu, kit_long(0x7F0000), cpu->A);
    kit_lda16(cpu, (uint16_t)(rd16(cpu, 0x005C) & 0x00FF));
    if (!kit_branch(cpu, cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x8439, B03_N(kit_ops_cycles({0xA9, 0x8F}, false, false)));
      kit_lda16(cpu, 0x0000);
      kit_wr16(cpu, kit_long(0x7F2000), cpu->A);
    }
    B03_QUIET_BLOCK(f, 0x843F, B03_N(ops({0xE2, 0x9C})));
    kit_sep(cpu, 0x30);
    stz(cpu, 0x0773);
  }
  // Phase 7: the shadow registers, with the direct page at $2100.
  B03_QUIET_BLOCK(f, 0x8444,
                  B03_N(ops({0x0B, 0xF4, 0x2B}) + 17 * ops({0xAD, 0x85}) + ops({0x64, 0x64, 0xAD, 0xF0})));
  kit_push16(cpu, cpu->D);
  kit_push16(cpu, 0x2100);
  cpu->D = kit_pull16(cpu);
  kit_nz16(cpu, cpu->D);
  static const uint16_t kShadow[17][2] = {
      {0x120E, 0x28}, {0x120F, 0x29}, {0x1210, 0x32}, {0x1209, 0x30}, {0x120A, 0x31}, {0x1204, 0x23},
      {0x1205, 0x24}, {0x1206, 0x25}, {0x120B, 0x2C}, {0x120C, 0x2D}, {0x1207, 0x2E}, {0x1208, 0x2F},
      {0x0EE0, 0x32}, {0x0EE1, 0x32}, {0x0EE2, 0x32}, {0x120D, 0x05}, {0x0E7E, 0x06},
  };
  for (const auto& s : kShadow) {
    lda(cpu, s[0]);
    dpwr(cpu, (uint8_t)s[1], a8(cpu));
  }
  dpwr(cpu, 0x11, 0);
  dpwr(cpu, 0x11, 0);
  lda(cpu, 0x0ED1);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x84AD, B03_N(ops({0xAD, 0x85, 0xAD, 0x85})));
    lda(cpu, 0x0EEE);
    dpwr(cpu, 0x0F, a8(cpu));
    lda(cpu, 0x0EEF);
    dpwr(cpu, 0x0F, a8(cpu));
  }
  return vblank_tail(f);
}
uint32_t fn_03_8308_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_03_8308_M1X1", 0x8308, false, body_03_8308);
}

static uint32_t body_03_84B7(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return vblank_tail(f);
}
uint32_t fn_03_84B7_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_03_84B7_M1X1", 0x84B7, false, body_03_84B7);
}

// ---- $03:8555: pause request on Start ----

static uint32_t body_03_8555(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8555, B03_N(ops({0xAD, 0xC9, 0xD0})));
  lda(cpu, 0x0770);
  kit_cmp8(cpu, a8(cpu), 0x01);
  if (kit_branch(cpu, !cpu->flag_z)) goto ret;
  B03_QUIET_BLOCK(f, 0x855C, B03_N(ops({0xAD, 0xC9, 0xD0})));
  lda(cpu, 0x0772);
  kit_cmp8(cpu, a8(cpu), 0x03);
  if (kit_branch(cpu, !cpu->flag_z)) goto ret;
  B03_QUIET_BLOCK(f, 0x8563, B03_N(ops({0xAD, 0xD0})));
  lda(cpu, 0x0E67);
  if (kit_branch(cpu, !cpu->flag_z)) goto ret;
  B03_QUIET_BLOCK(f, 0x8568, B03_N(ops({0xAD, 0xC9, 0xD0})));
  lda(cpu, 0x1201);
  kit_cmp8(cpu, a8(cpu), 0x0F);
  if (kit_branch(cpu, !cpu->flag_z)) goto ret;
  B03_QUIET_BLOCK(f, 0x856F, B03_N(ops({0xAD, 0xF0})));
  lda(cpu, 0x0777);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8574, B03_N(ops({0xCE, 0x60})));
    dec(cpu, 0x0777);
    return kit_rts(f, 0x8577);
  }
  B03_QUIET_BLOCK(f, 0x8578, B03_N(ops({0xA5, 0xC9, 0xF0, 0xC9, 0xF0})));
  kit_lda8(cpu, dprd(cpu, 0x0F));
  kit_cmp8(cpu, a8(cpu), 0x02);
  if (kit_branch(cpu, cpu->flag_z)) goto ret;
  kit_cmp8(cpu, a8(cpu), 0x03);
  if (kit_branch(cpu, cpu->flag_z)) goto ret;
  B03_QUIET_BLOCK(f, 0x8582, B03_N(ops({0xAD, 0xD0, 0xAD, 0xC9, 0xB0})));
  lda(cpu, 0x0B7A);
  if (kit_branch(cpu, !cpu->flag_z)) goto ret;
  lda(cpu, 0x0B75);
  kit_cmp8(cpu, a8(cpu), 0x02);
  if (kit_branch(cpu, cpu->flag_c)) goto ret;
  B03_QUIET_BLOCK(f, 0x858E, B03_N(ops({0xAD, 0xF0})));
  lda(cpu, 0x0F8A);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8593, B03_N(ops({0xCE, 0x60})));
    dec(cpu, 0x0F8A);
    return kit_rts(f, 0x8596);
  }
  B03_QUIET_BLOCK(f, 0x8597, B03_N(ops({0xAD, 0xD0, 0xAE, 0xBD, 0x29, 0xF0})));
  lda(cpu, 0x0B75);
  if (kit_branch(cpu, !cpu->flag_z)) goto ret;
  kit_ldx8(cpu, rd(cpu, 0x0753));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0FF6, cpu->X)));
  kit_and8(cpu, 0x10);
  if (kit_branch(cpu, cpu->flag_z)) goto ret;
  B03_QUIET_BLOCK(f, 0x85AB, B03_N(ops({0xA9, 0x8D, 0xA9, 0x8D, 0xA9, 0x8D, 0x22})));
  kit_lda8(cpu, 0x11);
  sta(cpu, 0x0777);
  kit_lda8(cpu, 0xF1);
  sta(cpu, 0x1602);
  kit_lda8(cpu, 0x43);
  sta(cpu, 0x1600);
  KIT_CALL(kit_jsl(cpu, 0x85BA, 0x05DE31, bank_05_DE31_M1X1, kKitM1X1));
ret:
  KIT_BLOCK(f, 0x85BE, 6);
  return kit_rts(f, 0x85BE);
}
uint32_t fn_03_8555_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_03_8555_M1X1", 0x8555, false, body_03_8555);
}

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

// ---- void aliases ----

KIT_ALIAS_M1X1(fn_03_8015, 0x038015)
KIT_ALIAS_M1X1(fn_03_8205, 0x038205)
KIT_ALIAS_M1X1(fn_03_8308, 0x038308)
KIT_ALIAS_M1X1(fn_03_84B7, 0x0384B7)
KIT_ALIAS_M1X1(fn_03_8555, 0x038555)
KIT_ALIAS_M1X1(fn_03_87D3, 0x0387D3)
