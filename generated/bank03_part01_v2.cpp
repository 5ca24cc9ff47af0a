// Program 2, bank $03, $8800-$8FFF, the hand-written part: the input-sequence
// player, the timed step, the object step chain, state 12 and its record.
#include "generated/bank03_v2.h"

using namespace b03;

KIT_WEAK_ENTRY(fn_05_C95B_M1X1);
KIT_WEAK_ENTRY(bank_04_DE2D_M1X1);
KIT_WEAK_ENTRY(bank_04_D860_M1X1);
KIT_WEAK_ENTRY(bank_05_DE12_M1X1);
KIT_WEAK_ENTRY(bank_04_DE8B_M1X1);
KIT_WEAK_ENTRY(bank_04_862A_M1X1);
KIT_WEAK_ENTRY(bank_04_8640_M1X1);
KIT_WEAK_ENTRY(bank_03_D809_M1X1);
KIT_WEAK_ENTRY(bank_04_DE54_M1X1);
KIT_WEAK_ENTRY(bank_04_ECCA_M1X1);
KIT_WEAK_ENTRY(bank_04_ED07_M1X1);
KIT_WEAK_ENTRY(fn_03_A22B_M1X1);
KIT_WEAK_ENTRY(fn_04_C00B_M1X1);
KIT_WEAK_ENTRY(bank_04_8596_M1X1);
KIT_WEAK_ENTRY(fn_03_BD55_M1X1);
KIT_WEAK_ENTRY(fn_03_BD5E_M1X1);
KIT_WEAK_ENTRY(fn_03_BD64_M1X1);
KIT_WEAK_ENTRY(fn_03_EC42_M1X1);
KIT_WEAK_ENTRY(fn_04_9A7D_M1X1);
KIT_WEAK_ENTRY(fn_04_9A88_M1X1);

#define B03_VARIANT(name, addr, body) \
  uint32_t name(CpuState* cpu) { return kit_variant(cpu, #name, addr, false, body); }

// These stay hand-written (the listing generated/listings/bank03_part01.s
// holds the rest of $8800-$8FFF): for $8883, $8A6B and $8EB0 no guest
// instruction sequence fits both their descriptions and their printed block
// figures; for $8E65 none fits the bytes before its call site at $8EAA; the
// object step chain is not listed yet.

// ---- $03:8883: input-sequence player ----

static uint32_t body_03_8883(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8883, 10);
  kit_ldx8(cpu, rd(cpu, 0x0717));
  lda(cpu, 0x0718);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x888B, 16);
    kit_ldx8(cpu, (uint8_t)(cpu->X + 1));
    inc(cpu, 0x0717);
    lda(cpu, 0x07FB);
    if (kit_branch(cpu, !cpu->flag_z)) {
      KIT_BLOCK(f, 0x889B, 5);
      kit_lda8(cpu, kit_rd8(cpu, kit_longi(0x05EE21, cpu->X)));
    } else {
      KIT_BLOCK(f, 0x8895, 8);
      kit_lda8(cpu, kit_rd8(cpu, kit_longi(0x05EDF4, cpu->X)));
    }
    KIT_BLOCK(f, 0x889F, 6);
    sta(cpu, 0x0718);
    if (kit_branch(cpu, cpu->flag_z)) goto b88BA;
  }
  KIT_BLOCK(f, 0x88A4, 6);
  lda(cpu, 0x07FB);
  if (kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x88AF, 5);
    kit_lda8(cpu, kit_rd8(cpu, kit_longi(0x05EE0A, cpu->X)));
  } else {
    KIT_BLOCK(f, 0x88A9, 8);
    kit_lda8(cpu, kit_rd8(cpu, kit_longi(0x05EDDF, cpu->X)));
  }
  KIT_BLOCK(f, 0x88B3, 12);
  sta(cpu, 0x0FF4);
  dec(cpu, 0x0718);
b88BA:
  KIT_BLOCK(f, 0x88BA, 6);
  return kit_rts(f, 0x88BA);
}
B03_VARIANT(fn_03_8883_M1X1, 0x8883, body_03_8883)

// ---- $03:8A6B: timed step ----

static uint32_t body_03_8A6B(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8A6B, 6);
  lda(cpu, 0x0749);
  if (kit_branch(cpu, !cpu->flag_z)) goto E;
  KIT_BLOCK(f, 0x8A70, 6);
  lda(cpu, 0x0719);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x8A75, 4);
    kit_ldy8(cpu, 0);
    kit_lda8(cpu, rd(cpu, 0x0753));
    if (kit_branch(cpu, cpu->flag_z)) goto set_selector;
    KIT_BLOCK(f, 0x8A79, 8);
    kit_ldy8(cpu, 1);
    goto set_selector;
  }
  KIT_BLOCK(f, 0x8A80, 4);
  kit_cmp8(cpu, a8(cpu), 0x09);
  if (kit_branch(cpu, cpu->flag_c)) goto E;
  KIT_BLOCK(f, 0x8A84, 5);
  kit_cmp8(cpu, rd(cpu, 0x075F), 0x07);  // A keeps [$0719]
  if (!kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x8A88, 4);
    kit_cmp8(cpu, a8(cpu), 0x03);
    if (kit_branch(cpu, !cpu->flag_c)) goto E;
    KIT_BLOCK(f, 0x8A8C, 4);
    kit_lda8(cpu, (uint8_t)(cpu->A - 1));
    KIT_BLOCK(f, 0x8A8F, 6);
    kit_ldy8(cpu, (uint8_t)(cpu->A + 1));
    goto set_selector;
  }
  KIT_BLOCK(f, 0x8A94, 4);
  kit_cmp8(cpu, a8(cpu), 0x02);
  if (kit_branch(cpu, !cpu->flag_c)) goto E;
  KIT_BLOCK(f, 0x8A97, 10);
  kit_ldy8(cpu, a8(cpu));
  KIT_BLOCK(f, 0x8A9F, 6);
  KIT_BLOCK(f, 0x8AA4, 4);
  kit_cmp8(cpu, y8(cpu), 0x04);
  if (kit_branch(cpu, cpu->flag_c)) goto F;
  KIT_BLOCK(f, 0x8AA8, 4);
  kit_cmp8(cpu, y8(cpu), 0x03);
  if (!kit_branch(cpu, !cpu->flag_z)) goto E;
set_selector:
  KIT_BLOCK(f, 0x8AAC, 10);
  kit_lda8(cpu, y8(cpu));
  cpu->flag_c = 0;
  kit_adc8(cpu, 0x0C);
  sta(cpu, 0x0773);
E:
  KIT_BLOCK(f, 0x8AB3, 24);
  cpu->flag_c = 0;
  kit_lda8(cpu, rd(cpu, 0x0749));
  kit_adc8(cpu, 0x04);
  sta(cpu, 0x0749);
  kit_lda8(cpu, rd(cpu, 0x0719));
  kit_adc8(cpu, 0x00);
  sta(cpu, 0x0719);
  kit_cmp8(cpu, a8(cpu), 0x07);
  KIT_BLOCK(f, 0x8AC6, 2);
  if (kit_branch(cpu, !cpu->flag_c)) goto ret;
F:
  KIT_BLOCK(f, 0x8AC8, 16);
  kit_lda8(cpu, 0x06);
  sta(cpu, 0x07B1);
  sta(cpu, 0x0E67);
  inc(cpu, 0x0772);
ret:
  KIT_BLOCK(f, 0x8AD3, 6);
  return kit_rts(f, 0x8AD3);
}
B03_VARIANT(bank_03_8A6B_M1X1, 0x8A6B, body_03_8A6B)

// The shared tail at $8F16: the task byte on, return.

static uint32_t tail_8F16(KitFrame& f) {
  KIT_BLOCK(f, 0x8F16, 12);
  inc(f.cpu, 0x0772);
  return kit_rts(f, 0x8F19);
}

// ---- object step chain $8B30 -> $8B45 -> $8B91 (RTS at $8C17) ----

// $8B91 on: draw object X as two sprites at sprite table offset Y.
static uint32_t object_draw(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x8B91, B03_N(ops({0xBD, 0xC9, 0x90})));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0124, cpu->X)));
  kit_cmp8(cpu, a8(cpu), 0x18);
  if (!kit_branch(cpu, !cpu->flag_c)) {
    B03_QUIET_BLOCK(f, 0x8B98, B03_N(ops({0xE9, 0x9D})));
    kit_sbc8(cpu, 0x01);
    kit_wr8(cpu, kit_absi(cpu, 0x0124, cpu->X), a8(cpu));
  }
  B03_QUIET_BLOCK(f, 0x8B9D, B03_N(ops({0xBD, 0x20})));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0124, cpu->X)));
  KIT_CALL(kit_jsr(cpu, 0x8BA0, 0xEC42, fn_03_EC42_M1X1, kKitM1X1));

  KIT_BLOCK(f, 0x8BA3,
            B03_N(ops({0x86, 0x8A, 0x0A, 0xAA, 0xC2}) + ops_m16({0xBD, 0x85, 0x18, 0x69, 0x85}) +
                  ops({0xE2, 0xA6, 0x64, 0xA5, 0xF0})));
  dpwr(cpu, 0xE0, x8(cpu));
  kit_lda8(cpu, kit_asl8(cpu, x8(cpu)));
  kit_ldx8(cpu, a8(cpu));
  kit_rep(cpu, 0x20);
  kit_lda16(cpu, kit_rd16(cpu, kit_absi_read(cpu, 0x0E50, cpu->X)));
  kit_wr16(cpu, kit_dp(cpu, 0xE2), cpu->A);
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x0008);
  kit_wr16(cpu, kit_dp(cpu, 0xDE), cpu->A);
  kit_sep(cpu, 0x20);
  kit_ldx8(cpu, dprd(cpu, 0xE0));
  dpwr(cpu, 0xDD, 0);
  kit_lda8(cpu, dprd(cpu, 0xE3));
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8BBF, B03_N(ops({0xE6})));
    dpinc(cpu, 0xDD);
  }
  B03_QUIET_BLOCK(f, 0x8BC1, B03_N(ops({0xA5, 0x99, 0xBD, 0xC9, 0x90})));
  kit_lda8(cpu, dprd(cpu, 0xDD));
  kit_wr8(cpu, kit_absi(cpu, 0x0C00, cpu->Y), a8(cpu));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0110, cpu->X)));
  kit_cmp8(cpu, a8(cpu), 0x06);
  uint8_t size = 0;
  if (!kit_branch(cpu, !cpu->flag_c)) {
    B03_QUIET_BLOCK(f, 0x8BCD, B03_N(ops({0xC9, 0xF0})));
    kit_cmp8(cpu, a8(cpu), 0x0B);
    if (!kit_branch(cpu, cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x8BD1, B03_N(ops({0xA9, 0x80})));
      size = 0x02;
    }
  }
  if (size == 0) {
    B03_QUIET_BLOCK(f, 0x8BD5, B03_N(ops({0xA9})));
  }
  B03_QUIET_BLOCK(f, 0x8BD7, B03_N(ops({0x85, 0xA5, 0xF0})));
  kit_lda8(cpu, size);
  dpwr(cpu, 0xDD, a8(cpu));
  kit_lda8(cpu, dprd(cpu, 0xDF));
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8BDD, B03_N(ops({0xE6})));
    dpinc(cpu, 0xDD);
  }
  B03_QUIET_BLOCK(f, 0x8BDF,
                  B03_N(ops({0xA5, 0x99, 0xA5, 0x99, 0xA5, 0x99, 0xBD, 0x0A, 0xAA, 0xBD, 0x99, 0xBD, 0x99,
                             0xA9, 0x99, 0xC9, 0xD0})));
  kit_lda8(cpu, dprd(cpu, 0xDD));
  kit_wr8(cpu, kit_absi(cpu, 0x0C04, cpu->Y), a8(cpu));
  kit_lda8(cpu, dprd(cpu, 0xE2));
  kit_wr8(cpu, kit_absi(cpu, 0x0800, cpu->Y), a8(cpu));
  kit_lda8(cpu, dprd(cpu, 0xDE));
  kit_wr8(cpu, kit_absi(cpu, 0x0804, cpu->Y), a8(cpu));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0110, cpu->X)));
  kit_lda8(cpu, kit_asl8(cpu, a8(cpu)));
  kit_ldx8(cpu, a8(cpu));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x8B0C, cpu->X)));
  kit_wr8(cpu, kit_absi(cpu, 0x0802, cpu->Y), a8(cpu));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x8B0D, cpu->X)));
  kit_wr8(cpu, kit_absi(cpu, 0x0806, cpu->Y), a8(cpu));
  uint8_t tile2 = a8(cpu);
  kit_lda8(cpu, 0x32);
  kit_wr8(cpu, kit_absi(cpu, 0x0803, cpu->Y), a8(cpu));
  kit_cmp8(cpu, tile2, 0x0E);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8C0F, B03_N(ops({0xA9})));
    kit_lda8(cpu, 0x33);
  }
  B03_QUIET_BLOCK(f, 0x8C11, B03_N(ops({0x99, 0xA6, 0x60})));
  kit_wr8(cpu, kit_absi(cpu, 0x0807, cpu->Y), a8(cpu));
  kit_ldx8(cpu, dprd(cpu, 0x9E));
  return kit_rts(f, 0x8C17);
}

// $8B45 on: timer, award, sprite table search, then the draw.
static uint32_t object_timer(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x8B45, B03_N(ops({0xA8, 0xBD, 0xD0})));
  kit_ldy8(cpu, a8(cpu));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0138, cpu->X)));
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8B4B, B03_N(ops({0x9D, 0x60})));
    kit_wr8(cpu, kit_absi(cpu, 0x0110, cpu->X), a8(cpu));
    return kit_rts(f, 0x8B4E);
  }
  B03_QUIET_BLOCK(f, 0x8B4F, B03_N(ops({0xDE, 0xC9, 0xD0})));
  {
    uint8_t before = a8(cpu);
    KitEa t = kit_absi(cpu, 0x0138, cpu->X);
    kit_wr8(cpu, t, kit_dec8(cpu, kit_rd8(cpu, t)));
    kit_cmp8(cpu, before, 0x2B);
  }
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8B56, B03_N(ops({0xC0, 0xD0})));
    kit_cmp8(cpu, y8(cpu), 0x0B);
    if (!kit_branch(cpu, !cpu->flag_z)) {
      KIT_BLOCK(f, 0x8B5A, B03_N(ops({0x22})));
      KIT_CALL(kit_jsl(cpu, 0x8B5A, 0x048596, bank_04_8596_M1X1, kKitM1X1));
      KIT_BLOCK(f, 0x8B5E, B03_N(ops({0xA9, 0x8D})));
      kit_lda8(cpu, 0x05);
      sta(cpu, 0x1603);
    }
    B03_QUIET_BLOCK(f, 0x8B63,
                    B03_N(ops({0xB9, 0x48, 0x4A, 0x4A, 0x4A, 0x4A, 0xAA, 0x68, 0x29, 0x9D, 0x20})));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x8B24, cpu->Y)));
    uint8_t v = a8(cpu);
    kit_push8(cpu, v);
    kit_ldx8(cpu, (uint8_t)(v >> 4));
    kit_lda8(cpu, kit_pull8(cpu));
    kit_and8(cpu, 0x0F);
    kit_wr8(cpu, kit_absi(cpu, 0x0145, cpu->X), a8(cpu));
    KIT_CALL(kit_jsr(cpu, 0x8B73, 0xBD55, fn_03_BD55_M1X1, kKitM1X1));
  }
  KIT_BLOCK(f, 0x8B76, B03_N(ops({0xA6, 0xAC})));
  kit_ldx8(cpu, dprd(cpu, 0x9E));
  kit_ldy8(cpu, rd(cpu, 0x0B58));
  for (;;) {
    KIT_BLOCK(f, 0x8B7B, B03_N(ops({0xB9, 0xC9, 0xF0})));
    kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0801, cpu->Y)));
    kit_cmp8(cpu, a8(cpu), 0xF0);
    if (kit_branch(cpu, cpu->flag_z)) break;
    B03_QUIET_BLOCK(f, 0x8B82, B03_N(ops({0x98, 0x18, 0x69, 0xA8, 0xC9, 0xD0})));
    kit_lda8(cpu, y8(cpu));
    cpu->flag_c = 0;
    kit_adc8(cpu, 0x08);
    kit_ldy8(cpu, a8(cpu));
    kit_cmp8(cpu, a8(cpu), 0x90);
    if (!kit_branch(cpu, !cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x8B8C, B03_N(ops({0xAC, 0x80})));
      kit_ldy8(cpu, rd(cpu, 0x0B58));
      break;
    }
  }
  return object_draw(f);
}

static uint32_t body_03_8B30(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8B30, B03_N(ops({0xBD, 0xF0})));
  kit_lda8(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0110, cpu->X)));
  if (kit_branch(cpu, cpu->flag_z)) return kit_tail(f, 0x038B07, 0x038B33, fn_03_8B07_M1X1);
  B03_QUIET_BLOCK(f, 0x8B35, B03_N(ops({0xC9, 0x90})));
  kit_cmp8(cpu, a8(cpu), 0x0B);
  if (!kit_branch(cpu, !cpu->flag_c)) {
    B03_QUIET_BLOCK(f, 0x8B39, B03_N(ops({0xA9, 0x9D, 0xE0, 0xF0})));
    kit_lda8(cpu, 0x0B);
    kit_wr8(cpu, kit_absi(cpu, 0x0110, cpu->X), a8(cpu));
    kit_cmp8(cpu, x8(cpu), 0x09);
    if (!kit_branch(cpu, cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x8B42, B03_N(ops({0x8D})));
      sta(cpu, 0x0284);
    }
  }
  return object_timer(f);
}
B03_VARIANT(fn_03_8B30_M1X1, 0x8B30, body_03_8B30)

static uint32_t body_03_8B45(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return object_timer(f);
}
B03_VARIANT(fn_03_8B45_M1X1, 0x8B45, body_03_8B45)

static uint32_t body_03_8B91(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return object_draw(f);
}
B03_VARIANT(fn_03_8B91_M1X1, 0x8B91, body_03_8B91)

// The shared tail at $8F0D: the state byte on, return.

static uint32_t tail_8F0D(KitFrame& f) {
  KIT_BLOCK(f, 0x8F0D, 12);
  inc(f.cpu, 0x073C);
  return kit_rts(f, 0x8F10);
}

// State 12: the ready-made records from $05:D850, then the optional $8EB0.
static uint32_t body_03_8E65(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8E65, B03_N(ops({0xAD, 0xF0})));
  lda(cpu, 0x0770);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8E6A, 3);  // JMP $8F16
    return tail_8F16(f);
  }
  B03_QUIET_BLOCK(f, 0x8E6D, B03_N(ops({0x8B, 0xA9, 0x48, 0xAB, 0xA9, 0x8D, 0xC2}) + ops16({0xAE, 0xA0})));
  kit_push8(cpu, cpu->DB);
  kit_lda8(cpu, 0x05);
  kit_push8(cpu, a8(cpu));
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x0EC8);
  kit_rep(cpu, 0x30);
  kit_ldx16(cpu, rd16(cpu, 0x1700));
  kit_ldy16(cpu, 0);
  for (;;) {
    B03_QUIET_BLOCK(f, 0x8E80, B03_N(ops16({0xB9, 0x9D, 0xC9, 0xF0})));
    kit_lda16(cpu, kit_rd16(cpu, kit_absi_read(cpu, 0xD850, cpu->Y)));
    kit_wr16(cpu, kit_absi(cpu, 0x1702, cpu->X), cpu->A);
    kit_cmp16(cpu, cpu->A, 0xFFFF);
    if (kit_branch(cpu, cpu->flag_z)) break;
    B03_QUIET_BLOCK(f, 0x8E8C, B03_N(ops16({0xE8, 0xE8, 0xC8, 0xC8, 0x80})));
    kit_ldx16(cpu, (uint16_t)(cpu->X + 2));
    kit_ldy16(cpu, (uint16_t)(cpu->Y + 2));
  }
  B03_QUIET_BLOCK(f, 0x8E93,
                  B03_N(ops16({0x8E}) + ops({0xE2, 0xAB, 0x9C, 0xA9, 0x8D, 0x8D, 0xA9, 0x8D, 0xAF, 0x30})));
  wr16(cpu, 0x1700, cpu->X);
  kit_sep(cpu, 0x30);
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  stz(cpu, 0x0E20);
  kit_lda8(cpu, 0x80);
  sta(cpu, 0x1602);
  sta(cpu, 0x0ED6);
  kit_lda8(cpu, 0x05);
  sta(cpu, 0x0773);
  kit_lda8(cpu, rdl(cpu, 0x7FFB06));
  if (!kit_branch(cpu, cpu->flag_n)) {
    KIT_BLOCK(f, 0x8EAA, B03_N(ops({0x20})));
    KIT_CALL(kit_jsr(cpu, 0x8EAA, 0x8EB0, bank_03_8EB0_M1X1, kKitM1X1));
  }
  KIT_BLOCK(f, 0x8EAD, 3);  // JMP $8F0D
  return tail_8F0D(f);
}
B03_VARIANT(fn_03_8E65_M1X1, 0x8E65, body_03_8E65)

// The 6-byte record: a repeated blank tile word across one row.
static uint32_t body_03_8EB0(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8EB0, 109);
  kit_push8(cpu, x8(cpu));
  kit_push8(cpu, y8(cpu));
  kit_rep(cpu, 0x30);
  kit_lda16(cpu, (uint16_t)(kit_rd16(cpu, kit_long(0x7FFB06)) & 0x0001));
  kit_ldy16(cpu, (uint16_t)(cpu->A << 1));
  kit_ldx16(cpu, rd16(cpu, 0x1700));
  kit_lda16(cpu, kit_rd16(cpu, kit_absi(cpu, 0x8EED, cpu->Y)));
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x024A);
  kit_lda16(cpu, (uint16_t)(cpu->A << 8 | cpu->A >> 8));
  kit_wr16(cpu, kit_absi(cpu, 0x1702, cpu->X), cpu->A);
  kit_wr16(cpu, kit_absi(cpu, 0x1704, cpu->X), 0x1840);
  kit_wr16(cpu, kit_absi(cpu, 0x1706, cpu->X), 0x0024);
  kit_wr16(cpu, kit_absi(cpu, 0x1708, cpu->X), 0xFFFF);
  kit_lda16(cpu, cpu->X);
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x0006);
  wr16(cpu, 0x1700, cpu->A);
  kit_sep(cpu, 0x30);
  kit_ldy8(cpu, kit_pull8(cpu));
  kit_ldx8(cpu, kit_pull8(cpu));
  return kit_rts(f, 0x8EEC);
}
B03_VARIANT(bank_03_8EB0_M1X1, 0x8EB0, body_03_8EB0)

// ---- void aliases ----

KIT_ALIAS_M1X1(fn_03_8883, 0x038883)
KIT_ALIAS_M1X1(bank_03_8A6B, 0x038A6B)
KIT_ALIAS_M1X1(fn_03_8B30, 0x038B30)
KIT_ALIAS_M1X1(fn_03_8B45, 0x038B45)
KIT_ALIAS_M1X1(fn_03_8B91, 0x038B91)
KIT_ALIAS_M1X1(fn_03_8E65, 0x038E65)
KIT_ALIAS_M1X1(bank_03_8EB0, 0x038EB0)

