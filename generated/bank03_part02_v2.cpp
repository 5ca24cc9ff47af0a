// Program 2, bank $03, $9000-$97FF: the template writer, the state step
// $9213, the column record builder of the second update list, two lone
// returns and the 2x2 block writers of the update list at $1700.
#include "generated/bank03_v2.h"

using namespace b03;

KIT_WEAK_ENTRY(fn_04_8895_M1X1);
KIT_WEAK_ENTRY(fn_04_8D71_M0X0);

#define B03_VARIANT(name, addr, body) \
  uint32_t name(CpuState* cpu) { return kit_variant(cpu, #name, addr, false, body); }

// ---- $03:90FC / $03:910F: template writer ----

// $910F on: copy template s (in Y), then complete it by the pushed byte p.
static uint32_t template_write(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x910F, B03_N(ops({0x84, 0xC2}) + ops16({0x98, 0x0A, 0xAA, 0xBD, 0xAA, 0xAC}) + ops({0xE2})));
  dpwr(cpu, 0xF3, y8(cpu));
  kit_rep(cpu, 0x30);
  kit_lda16(cpu, (uint16_t)(cpu->Y << 1));
  kit_ldx16(cpu, cpu->A);
  kit_lda16(cpu, kit_rd16(cpu, kit_absi_read(cpu, 0x90E4, cpu->X)));
  kit_ldx16(cpu, cpu->A);
  kit_ldy16(cpu, rd16(cpu, 0x1700));
  kit_sep(cpu, 0x20);
  for (;;) {
    B03_QUIET_BLOCK(f, 0x9121, B03_N(kit_ops_cycles({0xBD, 0xC9, 0xF0}, true, false)));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x8F1A, cpu->X)));
    kit_cmp8(cpu, a8(cpu), 0xFF);
    if (kit_branch(cpu, cpu->flag_z)) break;
    B03_QUIET_BLOCK(f, 0x9128, B03_N(kit_ops_cycles({0x99, 0xE8, 0xC8, 0x80}, true, false)));
    kit_wr8(cpu, kit_absi(cpu, 0x1702, cpu->Y), a8(cpu));
    kit_ldx16(cpu, (uint16_t)(cpu->X + 1));
    kit_ldy16(cpu, (uint16_t)(cpu->Y + 1));
  }
  B03_QUIET_BLOCK(f, 0x912F, B03_N(kit_ops_cycles({0x99, 0x84, 0xE2, 0x68, 0xAA, 0xC9, 0x90}, true, false)));
  kit_wr8(cpu, kit_absi(cpu, 0x1702, cpu->Y), a8(cpu));
  kit_wr16(cpu, kit_dp(cpu, 0xE4), cpu->Y);
  kit_sep(cpu, 0x10);
  kit_lda8(cpu, kit_pull8(cpu));
  kit_ldx8(cpu, a8(cpu));
  kit_cmp8(cpu, a8(cpu), 0x04);
  if (kit_branch(cpu, !cpu->flag_c)) {
    B03_QUIET_BLOCK(f, 0x9140, B03_N(ops({0xE0, 0xD0})));
    kit_cmp8(cpu, x8(cpu), 0x01);
    if (kit_branch(cpu, !cpu->flag_z)) goto other;
    // p = 1: the second template from bank $04 and three numbers.
    KIT_BLOCK(f, 0x9146, B03_N(ops({0x22})));
    KIT_CALL(kit_jsl(cpu, 0x9146, 0x048895, fn_04_8895_M1X1, kKitM1X1));
    KIT_BLOCK(f, 0x914A, B03_N(ops({0xDA, 0xAE, 0xAD, 0x1A, 0xC9, 0x90})));
    kit_push8(cpu, x8(cpu));
    kit_ldx8(cpu, rd(cpu, 0x1700));
    kit_lda8(cpu, (uint8_t)(rd(cpu, 0x075A) + 1));
    kit_cmp8(cpu, a8(cpu), 0x0A);
    if (!kit_branch(cpu, !cpu->flag_c)) {
      B03_QUIET_BLOCK(f, 0x9155, B03_N(ops({0x64, 0x64})));
      dpwr(cpu, 0xE4, 0);
      dpwr(cpu, 0xE5, 0);
      for (;;) {
        B03_QUIET_BLOCK(f, 0x9159, B03_N(ops({0xC9, 0x90})));
        kit_cmp8(cpu, a8(cpu), 100);
        if (kit_branch(cpu, !cpu->flag_c)) break;
        B03_QUIET_BLOCK(f, 0x915D, B03_N(ops({0xE9, 0xE6, 0x80})));
        kit_sbc8(cpu, 100);
        dpinc(cpu, 0xE4);
      }
      for (;;) {
        B03_QUIET_BLOCK(f, 0x9163, B03_N(ops({0xC9, 0x90})));
        kit_cmp8(cpu, a8(cpu), 10);
        if (kit_branch(cpu, !cpu->flag_c)) break;
        B03_QUIET_BLOCK(f, 0x9167, B03_N(ops({0xE9, 0xE6, 0x80})));
        kit_sbc8(cpu, 10);
        dpinc(cpu, 0xE5);
      }
      B03_QUIET_BLOCK(f, 0x916D, B03_N(ops({0x85, 0xA5, 0xF0})));
      dpwr(cpu, 0xE6, a8(cpu));
      kit_lda8(cpu, dprd(cpu, 0xE4));
      if (!kit_branch(cpu, cpu->flag_z)) {
        B03_QUIET_BLOCK(f, 0x9173, B03_N(ops({0x9D})));
        kit_wr8(cpu, kit_absi(cpu, 0x170E, cpu->X), a8(cpu));
      }
      B03_QUIET_BLOCK(f, 0x9176, B03_N(ops({0xA5, 0x9D, 0xA5})));
      kit_lda8(cpu, dprd(cpu, 0xE5));
      kit_wr8(cpu, kit_absi(cpu, 0x1710, cpu->X), a8(cpu));
      kit_lda8(cpu, dprd(cpu, 0xE6));
    }
    B03_QUIET_BLOCK(f, 0x917D, B03_N(ops({0x9D, 0xAD, 0x1A, 0x9D, 0xAD, 0x1A, 0x9D, 0xAD, 0xF0})));
    kit_wr8(cpu, kit_absi(cpu, 0x1712, cpu->X), a8(cpu));
    kit_lda8(cpu, (uint8_t)(rd(cpu, 0x075F) + 1));
    kit_wr8(cpu, kit_absi(cpu, 0x172E, cpu->X), a8(cpu));
    kit_lda8(cpu, (uint8_t)(rd(cpu, 0x075C) + 1));
    kit_wr8(cpu, kit_absi(cpu, 0x1732, cpu->X), a8(cpu));
    lda(cpu, 0x07FC);
    if (!kit_branch(cpu, cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x919B, B03_N(ops({0xA9, 0x9D})));
      kit_lda8(cpu, 0x2A);
      kit_wr8(cpu, kit_absi(cpu, 0x172C, cpu->X), a8(cpu));
    }
    B03_QUIET_BLOCK(f, 0x91A0, B03_N(ops({0xFA, 0x60})));
    kit_ldx8(cpu, kit_pull8(cpu));
    return kit_rts(f, 0x91A1);

  other:
    // p = 0, 2, 3: an optional patch run over the template.
    B03_QUIET_BLOCK(f, 0x91A2, B03_N(ops({0xAD, 0xF0, 0xAD, 0xF0})));
    lda(cpu, 0x077A);
    if (kit_branch(cpu, cpu->flag_z)) goto ret7;
    lda(cpu, 0x0EC3);
    if (kit_branch(cpu, cpu->flag_z)) goto ret7;
    B03_QUIET_BLOCK(f, 0x91AC, B03_N(ops({0x5A, 0xAD, 0x18, 0x69, 0xA8, 0xA5, 0xC9, 0xF0, 0xC9, 0xD0})));
    kit_push8(cpu, y8(cpu));
    lda(cpu, 0x1700);
    cpu->flag_c = 0;
    kit_adc8(cpu, 0x09);
    kit_ldy8(cpu, a8(cpu));
    {
      uint8_t s = dprd(cpu, 0xF3);
      bool two_tables = s == 4 || s == 6;
      kit_cmp8(cpu, s, two_tables && s == 4 ? 0x04 : 0x06);
      if (two_tables) {
        kit_extra(cpu);  // the taken branch to the two-table loop
        do {
          B03_QUIET_BLOCK(f, 0x91BE, B03_N(ops({0xB9, 0x99, 0xB9, 0x99, 0x88, 0x10})));
          kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x90BA, cpu->Y)));
          kit_wr8(cpu, kit_absi(cpu, 0x1706, cpu->Y), a8(cpu));
          kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x90C4, cpu->Y)));
          kit_wr8(cpu, kit_absi(cpu, 0x1714, cpu->Y), a8(cpu));
          kit_ldy8(cpu, kit_dec8(cpu, y8(cpu)));
        } while (kit_branch(cpu, !cpu->flag_n));
        B03_QUIET_BLOCK(f, 0x91CC, B03_N(ops({0x80})));
      } else {
        do {
          B03_QUIET_BLOCK(f, 0x91CE, B03_N(ops({0xB9, 0x99, 0x88, 0x10})));
          kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x90CE, cpu->Y)));
          kit_wr8(cpu, kit_absi(cpu, 0x1706, cpu->Y), a8(cpu));
          kit_ldy8(cpu, kit_dec8(cpu, y8(cpu)));
        } while (kit_branch(cpu, !cpu->flag_n));
      }
    }
    B03_QUIET_BLOCK(f, 0x91D7, B03_N(ops({0x7A})));
    kit_ldy8(cpu, kit_pull8(cpu));
  ret7:
    KIT_BLOCK(f, 0x91D9, 6);
    return kit_rts(f, 0x91D9);
  }
  // p >= 4: three bytes from the $90D8 row, the list advanced by $40.
  B03_QUIET_BLOCK(f, 0x91DA, B03_N(ops({0x8A, 0x38, 0xE9, 0x0A, 0x0A, 0xAA, 0xAC, 0x98, 0x18, 0x69, 0x85})));
  kit_lda8(cpu, x8(cpu));
  cpu->flag_c = 1;
  kit_sbc8(cpu, 0x04);
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_ldx8(cpu, a8(cpu));
  kit_ldy8(cpu, rd(cpu, 0x1700));
  kit_lda8(cpu, y8(cpu));
  cpu->flag_c = 0;
  kit_adc8(cpu, 0x12);
  dpwr(cpu, 0xE6, a8(cpu));
  do {
    B03_QUIET_BLOCK(f, 0x91EC, B03_N(ops({0xBD, 0x99, 0xE8, 0x98, 0x18, 0x69, 0xA8, 0xC4, 0x90})));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x90D8, cpu->X)));
    kit_wr8(cpu, kit_absi(cpu, 0x1734, cpu->Y), a8(cpu));
    kit_ldx8(cpu, (uint8_t)(cpu->X + 1));
    kit_lda8(cpu, y8(cpu));
    cpu->flag_c = 0;
    kit_adc8(cpu, 0x06);
    kit_ldy8(cpu, a8(cpu));
    kit_cmp8(cpu, y8(cpu), dprd(cpu, 0xE6));
  } while (kit_branch(cpu, !cpu->flag_c));
  B03_QUIET_BLOCK(f, 0x9200, B03_N(ops({0xC2}) + ops_m16({0xAD, 0x18, 0x69, 0x8D}) + ops({0xE2, 0x60})));
  kit_rep(cpu, 0x20);
  kit_lda16(cpu, rd16(cpu, 0x1700));
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x0040);
  wr16(cpu, 0x1700, cpu->A);
  kit_sep(cpu, 0x20);
  return kit_rts(f, 0x9212);
}

static uint32_t body_03_90FC(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x90FC, B03_N(ops({0x48, 0x0A, 0xA8, 0xC0, 0x90})));
  kit_push8(cpu, a8(cpu));
  kit_ldy8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_cmp8(cpu, y8(cpu), 0x04);
  if (!kit_branch(cpu, !cpu->flag_c)) {
    B03_QUIET_BLOCK(f, 0x9103, B03_N(ops({0xC0, 0x90})));
    kit_cmp8(cpu, y8(cpu), 0x08);
    if (!kit_branch(cpu, !cpu->flag_c)) {
      B03_QUIET_BLOCK(f, 0x9107, B03_N(ops({0xA0})));
      kit_ldy8(cpu, 0x08);
    }
    B03_QUIET_BLOCK(f, 0x9109, B03_N(ops({0xAD, 0xD0})));
    lda(cpu, 0x077A);
    if (!kit_branch(cpu, !cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x910E, B03_N(ops({0xC8})));
      kit_ldy8(cpu, (uint8_t)(cpu->Y + 1));
      kit_nz8(cpu, y8(cpu));
    }
  }
  return template_write(f);
}
B03_VARIANT(fn_03_90FC_M1X1, 0x90FC, body_03_90FC)

static uint32_t body_03_910F(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return template_write(f);
}
B03_VARIANT(fn_03_910F_M1X1, 0x910F, body_03_910F)

// ---- $03:9213 / $03:9224: state step with its timer ----

static uint32_t step_9224(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x9224, B03_N(ops({0xA9, 0x8D, 0xEE, 0x60})));
  kit_lda8(cpu, 0x07);
  sta(cpu, 0x07B0);
  inc(cpu, 0x073C);
  return kit_rts(f, 0x922C);
}

static uint32_t body_03_9213(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9213, B03_N(ops({0xAD, 0xD0})));
  lda(cpu, 0x07B0);
  if (kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x922C, 6);
    return kit_rts(f, 0x922C);
  }
  B03_QUIET_BLOCK(f, 0x9218, B03_N(ops({0xAD, 0xC9, 0xF0})));
  lda(cpu, 0x0770);
  kit_cmp8(cpu, a8(cpu), 0x03);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x921F, B03_N(ops({0xA9, 0x8D})));
    kit_lda8(cpu, 0x01);
    sta(cpu, 0x0E7F);
  }
  return step_9224(f);
}
B03_VARIANT(fn_03_9213_M1X1, 0x9213, body_03_9213)

static uint32_t body_03_9224(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return step_9224(f);
}
B03_VARIANT(fn_03_9224_M1X1, 0x9224, body_03_9224)

// ---- $03:922D / $9271 / $92E6: column record builder ----

// $9337 on: step the column address, set the selector.
static uint32_t column_step(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x9334, B03_N(ops({0xE2, 0xEE, 0xAD, 0x29, 0xD0})));
  kit_sep(cpu, 0x30);
  inc(cpu, 0x0721);
  lda(cpu, 0x0721);
  kit_and8(cpu, 0x1F);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x933F, B03_N(ops({0x9C, 0xAD, 0x49, 0x8D})));
    stz(cpu, 0x0721);
    lda(cpu, 0x0720);
    kit_eor8(cpu, 0x04);
    sta(cpu, 0x0720);
  }
  B03_QUIET_BLOCK(f, 0x934B, B03_N(ops({0xA9, 0x8D, 0x60})));
  kit_lda8(cpu, 0x06);
  sta(cpu, 0x0773);
  return kit_rts(f, 0x9350);
}

// $92E6 on (16-bit registers): close the record, maybe call $04:8D71.
static uint32_t column_close(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x92E6, B03_N(ops16({0xA5, 0x18, 0x69, 0xA8, 0xA9, 0x99, 0x8C, 0xAD, 0x29, 0xD0})));
  kit_lda16(cpu, kit_rd16(cpu, kit_dp(cpu, 0x00)));
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x000E);
  kit_ldy16(cpu, cpu->A);
  kit_lda16(cpu, 0xFFFF);
  kit_wr16(cpu, kit_absi(cpu, 0x1A02, cpu->Y), cpu->A);
  wr16(cpu, 0x1A00, cpu->Y);
  kit_lda16(cpu, (uint16_t)(rd16(cpu, 0x0743) & 0x00FF));
  if (kit_branch(cpu, !cpu->flag_z)) return column_step(f);
  B03_QUIET_BLOCK(f, 0x92FC, B03_N(ops16({0xA5, 0x29, 0xF0, 0xC9, 0xF0})));
  kit_lda16(cpu, (uint16_t)(kit_rd16(cpu, kit_dp(cpu, 0x5C)) & 0x00FF));
  if (kit_branch(cpu, cpu->flag_z)) return column_step(f);
  kit_cmp16(cpu, cpu->A, 0x0003);
  if (kit_branch(cpu, cpu->flag_z)) return column_step(f);
  B03_QUIET_BLOCK(f, 0x9308, B03_N(ops16({0xB9, 0xC9, 0xF0, 0xC9, 0xF0, 0xC9, 0xD0})));
  kit_lda16(cpu, kit_rd16(cpu, kit_absi_read(cpu, 0x19F8, cpu->Y)));
  {
    uint16_t u = cpu->A;
    kit_cmp16(cpu, u, 0x0024);
    if (u == 0x0024 || u == 0x10A4) {
      B03_QUIET_BLOCK(f, 0x9326, B03_N(ops16({0xAD, 0x09, 0x8D})));
      kit_lda16(cpu, (uint16_t)(rd16(cpu, 0x0ECE) | 0x0100));
      wr16(cpu, 0x0ECE, cpu->A);
    } else if (u == 0x0A08) {
      B03_QUIET_BLOCK(f, 0x931B, B03_N(ops16({0xAD, 0x29, 0x8D, 0x80})));
      kit_lda16(cpu, (uint16_t)(rd16(cpu, 0x0ECE) & 0xFF00));
      wr16(cpu, 0x0ECE, cpu->A);
    }
  }
  KIT_BLOCK(f, 0x9330, B03_N(ops({0x22})));
  KIT_CALL(kit_jsl(cpu, 0x9330, 0x048D71, fn_04_8D71_M0X0, kKitM0X0));
  return column_step(f);
}

// $9271 on: rows X..12, then the record's check and close.
static uint32_t column_rows(KitFrame& f) {
  CpuState* cpu = f.cpu;
  do {
    KIT_BLOCK(
        f, 0x9271,
        B03_N(ops({0x86, 0xBD, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0xA8, 0xB9, 0x85, 0xB9, 0x85, 0xC2}) +
              ops16({0xBD, 0x29, 0x0A, 0x0A, 0x0A, 0x85, 0xAD, 0x4A})));
    dpwr(cpu, 0x02, x8(cpu));
    kit_lda8(cpu, (uint8_t)(kit_rd8(cpu, kit_absi_read(cpu, 0x06A1, cpu->X)) >> 6));
    kit_ldy8(cpu, a8(cpu));
    dpwr(cpu, 0x06, kit_rd8(cpu, kit_absi_read(cpu, 0x9438, cpu->Y)));
    dpwr(cpu, 0x07, kit_rd8(cpu, kit_absi_read(cpu, 0x943C, cpu->Y)));
    kit_rep(cpu, 0x30);
    kit_lda16(cpu, (uint16_t)((kit_rd16(cpu, kit_absi_read(cpu, 0x06A1, cpu->X)) & 0x003F) << 3));
    kit_wr16(cpu, kit_dp(cpu, 0x03), cpu->A);
    uint16_t e = cpu->A;
    kit_lda16(cpu, kit_lsr16(cpu, rd16(cpu, 0x071F)));
    if (!kit_branch(cpu, cpu->flag_c)) {
      B03_QUIET_BLOCK(f, 0x92A0, B03_N(ops16({0xA5, 0x18, 0x69})));
      kit_lda16(cpu, e);
      cpu->flag_c = 0;
      kit_adc16(cpu, 0x0004);
    } else {
      B03_QUIET_BLOCK(f, 0x929C, B03_N(ops16({0xA5, 0x80})));
      kit_lda16(cpu, e);
    }
    B03_QUIET_BLOCK(f, 0x92A7,
                    B03_N(ops16({0xA8, 0xA6, 0xB1, 0x9D, 0xC8, 0xC8, 0xB1, 0x9D, 0xA5, 0x18, 0x69, 0x85}) +
                          ops({0xE2, 0xA6, 0xE8, 0xE0, 0x90})));
    kit_ldy16(cpu, cpu->A);
    kit_ldx16(cpu, kit_rd16(cpu, kit_dp(cpu, 0x00)));
    kit_lda16(cpu, kit_rd16(cpu, kit_dp_ind_y(cpu, 0x06, true)));
    kit_wr16(cpu, kit_absi(cpu, 0x1A0E, cpu->X), cpu->A);
    kit_ldy16(cpu, (uint16_t)(cpu->Y + 2));
    kit_lda16(cpu, kit_rd16(cpu, kit_dp_ind_y(cpu, 0x06, true)));
    kit_wr16(cpu, kit_absi(cpu, 0x1A10, cpu->X), cpu->A);
    kit_lda16(cpu, kit_rd16(cpu, kit_dp(cpu, 0x00)));
    cpu->flag_c = 0;
    kit_adc16(cpu, 0x0004);
    kit_wr16(cpu, kit_dp(cpu, 0x00), cpu->A);
    kit_sep(cpu, 0x30);
    kit_ldx8(cpu, (uint8_t)(dprd(cpu, 0x02) + 1));
    kit_cmp8(cpu, x8(cpu), 13);
  } while (kit_branch(cpu, !cpu->flag_c));

  B03_QUIET_BLOCK(f, 0x92CA, B03_N(ops({0xC2}) + ops16({0xAC, 0xB9, 0xC9, 0xF0, 0xC9, 0xD0})));
  kit_rep(cpu, 0x30);
  kit_ldy16(cpu, rd16(cpu, 0x1A00));
  kit_lda16(cpu, kit_rd16(cpu, kit_absi_read(cpu, 0x1A0E, cpu->Y)));
  kit_cmp16(cpu, cpu->A, 0x18A2);
  if (kit_branch(cpu, cpu->flag_z)) return column_step(f);
  kit_cmp16(cpu, cpu->A, 0x18A3);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x92DA, B03_N(ops16({0x99, 0x99, 0x99, 0x99})));
    for (uint16_t a : {0x1A06, 0x1A08, 0x1A0A, 0x1A0C}) kit_wr16(cpu, kit_absi(cpu, a, cpu->Y), cpu->A);
  }
  return column_close(f);
}

static uint32_t body_03_922D(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x922D, B03_N(ops({0xAD, 0xD0})));
  lda(cpu, 0x0EC9);
  if (kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x922C, 6);
    return kit_rts(f, 0x922C);
  }
  B03_QUIET_BLOCK(
      f, 0x9232,
      B03_N(ops({0xC2}) +
            ops16({0xAC, 0x84, 0xAD, 0x99, 0xEB, 0x8D, 0xA9, 0x99, 0xA9, 0x99, 0x99, 0x99, 0x99}) +
            ops({0xE2, 0xA2, 0xAD, 0xF0})));
  kit_rep(cpu, 0x30);
  kit_ldy16(cpu, rd16(cpu, 0x1A00));
  kit_wr16(cpu, kit_dp(cpu, 0x00), cpu->Y);
  kit_lda16(cpu, rd16(cpu, 0x0720));
  kit_wr16(cpu, kit_absi(cpu, 0x1A02, cpu->Y), cpu->A);
  kit_xba(cpu);
  wr16(cpu, 0x0ECC, cpu->A);
  kit_lda16(cpu, 0x3D80);
  kit_wr16(cpu, kit_absi(cpu, 0x1A04, cpu->Y), cpu->A);
  kit_lda16(cpu, 0x0024);
  for (uint16_t a : {0x1A06, 0x1A08, 0x1A0A, 0x1A0C}) kit_wr16(cpu, kit_absi(cpu, a, cpu->Y), cpu->A);
  kit_sep(cpu, 0x30);
  kit_ldx8(cpu, 0x00);
  lda(cpu, 0x0EE7);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x9261, B03_N(ops({0x8D, 0xAD, 0x8D, 0xAD, 0x1A, 0x8D})));
    sta(cpu, 0x0EE6);
    lda(cpu, 0x0720);
    sta(cpu, 0x0EF5);
    kit_lda8(cpu, (uint8_t)(rd(cpu, 0x0721) + 1));
    sta(cpu, 0x0EF4);
  }
  return column_rows(f);
}
B03_VARIANT(fn_03_922D_M1X1, 0x922D, body_03_922D)

static uint32_t body_03_9271(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return column_rows(f);
}
B03_VARIANT(fn_03_9271_M1X1, 0x9271, body_03_9271)

static uint32_t body_03_92E6(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return column_close(f);
}
B03_VARIANT(fn_03_92E6_M0X0, 0x92E6, body_03_92E6)

// ---- $03:9351, $03:9352: lone returns ----

static uint32_t body_03_9351(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9351, 6);
  return kit_rts(f, 0x9351);
}
B03_VARIANT(fn_03_9351_M1X1, 0x9351, body_03_9351)

static uint32_t body_03_9352(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9352, 6);
  return kit_rts(f, 0x9352);
}
B03_VARIANT(fn_03_9352_M1X1, 0x9352, body_03_9352)

// ---- 2x2 blocks in the update list at $1700 ----

// $93F3 on: the two records from the address in dp $04-$05, row X, list Y.
static uint32_t block_records(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x93F3,
            B03_N(ops({0xC2}) +
                  ops16({0xA5, 0xEB, 0x99, 0x18, 0x69, 0x99, 0xA9, 0x99, 0x99, 0xBD, 0x99, 0xBD, 0x99, 0xBD,
                         0x99, 0xBD, 0x99, 0xA9, 0x99}) +
                  ops({0xE2, 0xA6, 0x60})));
  kit_rep(cpu, 0x30);
  kit_lda16(cpu, kit_rd16(cpu, kit_dp(cpu, 0x04)));
  kit_xba(cpu);
  kit_wr16(cpu, kit_absi(cpu, 0x1701, cpu->Y), cpu->A);
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x2000);
  kit_wr16(cpu, kit_absi(cpu, 0x1709, cpu->Y), cpu->A);
  kit_lda16(cpu, 0x0300);
  kit_wr16(cpu, kit_absi(cpu, 0x1703, cpu->Y), cpu->A);
  kit_wr16(cpu, kit_absi(cpu, 0x170B, cpu->Y), cpu->A);
  static const uint16_t kCopy[4][2] = {
      {0x9353, 0x1705}, {0x9355, 0x1707}, {0x9357, 0x170D}, {0x9359, 0x170F}};
  for (const auto& c : kCopy) {
    kit_lda16(cpu, kit_rd16(cpu, kit_absi_read(cpu, c[0], cpu->X)));
    kit_wr16(cpu, kit_absi(cpu, c[1], cpu->Y), cpu->A);
  }
  kit_lda16(cpu, 0xFFFF);
  kit_wr16(cpu, kit_absi(cpu, 0x1711, cpu->Y), cpu->A);
  kit_sep(cpu, 0x30);
  kit_ldx8(cpu, dprd(cpu, 0x00));
  return kit_rts(f, 0x9437);
}

static uint32_t body_03_93C1(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x93C1, B03_N(ops({0x86, 0x84, 0x0A, 0x0A, 0x0A, 0xAA, 0xA5, 0xC9, 0xA9, 0x90})));
  dpwr(cpu, 0x00, x8(cpu));
  dpwr(cpu, 0x01, y8(cpu));
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_ldx8(cpu, a8(cpu));
  kit_lda8(cpu, dprd(cpu, 0x06));
  kit_cmp8(cpu, a8(cpu), 0xD0);
  kit_lda8(cpu, 0x00);
  if (!kit_branch(cpu, !cpu->flag_c)) {
    B03_QUIET_BLOCK(f, 0x93D3, B03_N(ops({0xA9})));
    kit_lda8(cpu, 0x04);
  }
  B03_QUIET_BLOCK(f, 0x93D5, B03_N(ops({0x85, 0xA5, 0x29, 0x0A, 0x85, 0x64, 0xA5, 0x18, 0x69, 0x0A,
                                        0x26, 0x0A, 0x26, 0x18, 0x65, 0x85, 0xA5, 0x65, 0x85, 0xA4})));
  dpwr(cpu, 0x03, a8(cpu));
  kit_lda8(cpu, kit_asl8(cpu, (uint8_t)(dprd(cpu, 0x06) & 0x0F)));
  dpwr(cpu, 0x04, a8(cpu));
  dpwr(cpu, 0x05, 0);
  kit_lda8(cpu, dprd(cpu, 0x02));
  cpu->flag_c = 0;
  kit_adc8(cpu, 0x20);
  for (int i = 0; i < 2; i++) {
    kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
    KitEa hi_ea = kit_dp(cpu, 0x05);  // ROL dp $05
    uint8_t hi = kit_rd8(cpu, hi_ea);
    uint8_t r = (uint8_t)(hi << 1 | (cpu->flag_c ? 1 : 0));
    cpu->flag_c = hi >> 7;
    kit_nz8(cpu, r);
    kit_wr8(cpu, hi_ea, r);
  }
  cpu->flag_c = 0;
  kit_adc8(cpu, dprd(cpu, 0x04));
  dpwr(cpu, 0x04, a8(cpu));
  kit_lda8(cpu, dprd(cpu, 0x05));
  kit_adc8(cpu, dprd(cpu, 0x03));
  dpwr(cpu, 0x05, a8(cpu));
  kit_ldy8(cpu, dprd(cpu, 0x01));
  return block_records(f);
}
B03_VARIANT(fn_03_93C1_M1X1, 0x93C1, body_03_93C1)

static uint32_t body_03_93F3(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return block_records(f);
}
B03_VARIANT(bank_03_93F3_M1X1, 0x93F3, body_03_93F3)

// $93B2: the list grows by $10.
static uint32_t list_plus_10(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x93B2, B03_N(ops({0xC2}) + ops_m16({0xAD, 0x18, 0x69, 0x8D}) + ops({0xE2, 0x60})));
  kit_rep(cpu, 0x20);
  kit_lda16(cpu, rd16(cpu, 0x1700));
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x0010);
  wr16(cpu, 0x1700, cpu->A);
  kit_sep(cpu, 0x20);
  return kit_rts(f, 0x93C0);
}

static uint32_t body_03_93B2(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return list_plus_10(f);
}
B03_VARIANT(bank_03_93B2_M1X1, 0x93B2, body_03_93B2)

// $9390 on: block code to table row, queue it, grow the list.
static uint32_t block_by_code(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x9390, B03_N(ops({0xC9, 0xF0, 0xC9, 0xF0, 0xC9, 0xF0, 0xC9, 0xF0, 0xC9, 0xF0})));
  uint8_t code = a8(cpu);
  uint8_t row = 2;
  if (code == 0x00)
    row = 3;
  else if (code == 0x5B || code == 0x51)
    row = 0;
  else if (code == 0x60 || code == 0x52)
    row = 1;
  kit_cmp8(cpu, code, code);
  if (row != 2) kit_extra(cpu);  // the taken branch
  B03_QUIET_BLOCK(f, 0x93A6, B03_N(ops({0xA9, 0xAC, 0xC8, 0x20})));
  kit_lda8(cpu, row);
  kit_ldy8(cpu, rd(cpu, 0x1700));
  kit_ldy8(cpu, (uint8_t)(cpu->Y + 1));
  KIT_CALL(kit_jsr(cpu, 0x93AF, 0x93C1, fn_03_93C1_M1X1, kKitM1X1));
  return list_plus_10(f);
}

static uint32_t body_03_9390(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return block_by_code(f);
}
B03_VARIANT(fn_03_9390_M1X1, 0x9390, body_03_9390)

static uint32_t body_03_938E(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x938E, B03_N(ops({0xA9})));
  kit_lda8(cpu, 0x00);
  return block_by_code(f);
}
B03_VARIANT(fn_03_938E_M1X1, 0x938E, body_03_938E)

static uint32_t body_03_9384(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9384, B03_N(ops({0x20})));
  KIT_CALL(kit_jsr(cpu, 0x9384, 0x9390, fn_03_9390_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x9387, B03_N(ops({0xEE, 0xDE, 0x60})));
  inc(cpu, 0x03F2);
  {
    KitEa ea = kit_absi(cpu, 0x03EE, cpu->X);
    kit_wr8(cpu, ea, kit_dec8(cpu, kit_rd8(cpu, ea)));
  }
  return kit_rts(f, 0x938D);
}
B03_VARIANT(fn_03_9384_M1X1, 0x9384, body_03_9384)

static uint32_t body_03_9373(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9373, B03_N(ops({0xAC, 0xC8, 0xA9, 0x20})));
  kit_ldy8(cpu, rd(cpu, 0x1700));
  kit_ldy8(cpu, (uint8_t)(cpu->Y + 1));
  kit_lda8(cpu, 0x03);
  KIT_CALL(kit_jsr(cpu, 0x9379, 0x93C1, fn_03_93C1_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x937C, B03_N(ops({0xA9, 0x8D, 0x4C})));
  kit_lda8(cpu, 0x06);
  sta(cpu, 0x0773);
  return kit_tail(f, 0x0393B2, 0x039381, bank_03_93B2_M1X1);
}
B03_VARIANT(bank_03_9373_M1X1, 0x9373, body_03_9373)

// ---- void aliases ----

KIT_ALIAS_M1X1(fn_03_90FC, 0x0390FC)
KIT_ALIAS_M1X1(fn_03_910F, 0x03910F)
KIT_ALIAS_M1X1(fn_03_9213, 0x039213)
KIT_ALIAS_M1X1(fn_03_9224, 0x039224)
KIT_ALIAS_M1X1(fn_03_922D, 0x03922D)
KIT_ALIAS_M1X1(fn_03_9271, 0x039271)
uint32_t fn_03_92E6(CpuState* cpu) {
  static const TrovikEntryFn variants[4] = {fn_03_92E6_M0X0, nullptr, nullptr, nullptr};
  return kit_alias(cpu, "fn_03_92E6", 0x0392E6, variants);
}
KIT_ALIAS_M1X1(fn_03_9351, 0x039351)
KIT_ALIAS_M1X1(fn_03_9352, 0x039352)
KIT_ALIAS_M1X1(bank_03_9373, 0x039373)
KIT_ALIAS_M1X1(fn_03_9384, 0x039384)
KIT_ALIAS_M1X1(fn_03_938E, 0x03938E)
KIT_ALIAS_M1X1(fn_03_9390, 0x039390)
KIT_ALIAS_M1X1(bank_03_93B2, 0x0393B2)
KIT_ALIAS_M1X1(fn_03_93C1, 0x0393C1)
KIT_ALIAS_M1X1(bank_03_93F3, 0x0393F3)
