// Program 2, bank $03, $8800-$8FFF: the decimal split, the update-list
// start, the input-sequence player and the task steps; the object step
// chain, the state dispatcher $8C18 and its step routines.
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

// ---- $03:883A: A mod 10, tens added to dp $E4 ----

static uint32_t body_03_883A(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  for (;;) {
    KIT_BLOCK(f, 0x883A, 4);
    kit_cmp8(cpu, a8(cpu), 0x0A);
    if (kit_branch(cpu, !cpu->flag_c)) break;
    KIT_BLOCK(f, 0x883E, 12);
    dpinc(cpu, 0xE4);
    cpu->flag_c = 1;
    kit_sbc8(cpu, 0x0A);
  }
  KIT_BLOCK(f, 0x8845, 6);
  return kit_rts(f, 0x8845);
}
B03_VARIANT(fn_03_883A_M1X1, 0x883A, body_03_883A)

// ---- $03:8846: store A, reload from the saved copies, A kept ----

static uint32_t body_03_8846(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8846, 19);
  sta(cpu, 0x075F);
  sta(cpu, 0x0766);
  kit_push8(cpu, a8(cpu));
  KIT_CALL(kit_jsl(cpu, 0x884D, 0x05C95B, fn_05_C95B_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8851, 10);
  kit_lda8(cpu, kit_pull8(cpu));
  return kit_rts(f, 0x8852);
}
B03_VARIANT(fn_03_8846_M1X1, 0x8846, body_03_8846)

// ---- $03:8861: the 14-byte start of the update list; $8880: SEP #$20, RTS ----

static uint32_t tail_8880(KitFrame& f) {
  KIT_BLOCK(f, 0x8880, 9);
  kit_sep(f.cpu, 0x20);
  return kit_rts(f, 0x8882);
}

static uint32_t body_03_8861(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8861, 5);
  kit_rep(cpu, 0x20);
  kit_ldy8(cpu, 0x0C);
  do {
    KIT_BLOCK(f, 0x8865, 17);
    kit_lda16(cpu, kit_rd16(cpu, kit_absi_read(cpu, 0x8853, cpu->Y)));
    kit_wr16(cpu, kit_absi(cpu, 0x1700, cpu->Y), cpu->A);
    kit_ldy8(cpu, (uint8_t)(cpu->Y - 2));
  } while (kit_branch(cpu, !cpu->flag_n));
  KIT_BLOCK(f, 0x886F, 6);
  kit_ldy8(cpu, rd(cpu, 0x077A));
  if (!kit_branch(cpu, cpu->flag_z)) {
    KIT_BLOCK(f, 0x8874, 16);
    kit_lda16(cpu, 0x1024);
    wr16(cpu, 0x1706, cpu->A);
    kit_lda16(cpu, 0x122E);
    wr16(cpu, 0x170A, cpu->A);
  }
  return tail_8880(f);
}
B03_VARIANT(fn_03_8861_M1X1, 0x8861, body_03_8861)

static uint32_t body_03_8880(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return tail_8880(f);
}
B03_VARIANT(fn_03_8880_M0X1, 0x8880, body_03_8880)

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

// ---- simple task steps ----

static uint32_t body_03_8918(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8918, 6);
  lda(cpu, 0x0754);
  if (!kit_branch(cpu, cpu->flag_z)) {
    KIT_BLOCK(f, 0x891D, 8);
    KIT_CALL(kit_jsl(cpu, 0x891D, 0x04DE2D, bank_04_DE2D_M1X1, kKitM1X1));
    KIT_BLOCK(f, 0x8921, 12);
    inc(cpu, 0x0772);
    return kit_rts(f, 0x8924);
  }
  KIT_BLOCK(f, 0x8925, 18);
  inc(cpu, 0x0772);
  inc(cpu, 0x0772);
  return kit_rts(f, 0x892B);
}
B03_VARIANT(bank_03_8918_M1X1, 0x8918, body_03_8918)

static uint32_t body_03_8955(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8955, 18);
  inc(cpu, 0x0772);
  inc(cpu, 0x0F87);
  return kit_rts(f, 0x895B);
}
B03_VARIANT(bank_03_8955_M1X1, 0x8955, body_03_8955)

static uint32_t body_03_896B(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x896B, 14);
  kit_lda8(cpu, 0x0E);
  sta(cpu, 0x1602);
  KIT_CALL(kit_jsl(cpu, 0x8970, 0x04D860, bank_04_D860_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8974, 8);
  KIT_CALL(kit_jsl(cpu, 0x8974, 0x05DE12, bank_05_DE12_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8978, 12);
  inc(cpu, 0x0772);
  return kit_rts(f, 0x897B);
}
B03_VARIANT(bank_03_896B_M1X1, 0x896B, body_03_896B)

// JSL to a bank-04 step, then RTS.
static uint32_t jsl_rts(CpuState* cpu, uint16_t at, uint32_t target24, TrovikEntryFn fn) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, at, 8);
  KIT_CALL(kit_jsl(cpu, at, target24, fn, kKitM1X1));
  KIT_BLOCK(f, (uint16_t)(at + 4), 6);
  return kit_rts(f, (uint16_t)(at + 4));
}
static uint32_t body_03_897C(CpuState* cpu) { return jsl_rts(cpu, 0x897C, 0x04DE8B, bank_04_DE8B_M1X1); }
static uint32_t body_03_8989(CpuState* cpu) { return jsl_rts(cpu, 0x8989, 0x04862A, bank_04_862A_M1X1); }
static uint32_t body_03_898E(CpuState* cpu) { return jsl_rts(cpu, 0x898E, 0x048640, bank_04_8640_M1X1); }
B03_VARIANT(bank_03_897C_M1X1, 0x897C, body_03_897C)
B03_VARIANT(bank_03_8989_M1X1, 0x8989, body_03_8989)
B03_VARIANT(bank_03_898E_M1X1, 0x898E, body_03_898E)

// INC $0772, RTS.
static uint32_t task_plus_one(CpuState* cpu, uint16_t at) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, at, 12);
  inc(cpu, 0x0772);
  return kit_rts(f, (uint16_t)(at + 3));
}
static uint32_t body_03_8981(CpuState* cpu) { return task_plus_one(cpu, 0x8981); }
static uint32_t body_03_8985(CpuState* cpu) { return task_plus_one(cpu, 0x8985); }
B03_VARIANT(bank_03_8981_M1X1, 0x8981, body_03_8981)
B03_VARIANT(bank_03_8985_M1X1, 0x8985, body_03_8985)

// ---- $03:8993: digit tally step ----

static uint32_t body_03_8993(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8993, 8);
  lda(cpu, 0x07B1);
  kit_cmp8(cpu, a8(cpu), 0x06);
  if (kit_branch(cpu, cpu->flag_c)) goto b89CB;
  KIT_BLOCK(f, 0x899A, 10);
  lda(cpu, 0x2143);
  kit_and8(cpu, 0x7F);
  kit_cmp8(cpu, a8(cpu), 0x4B);
  if (!kit_branch(cpu, cpu->flag_z)) {
    KIT_BLOCK(f, 0x89A3, 6);
    kit_lda8(cpu, 0x4B);
    sta(cpu, 0x1603);
  }
  KIT_BLOCK(f, 0x89A8, 6);
  KIT_CALL(kit_jsr(cpu, 0x89A8, 0xD809, bank_03_D809_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x89AB, 14);
  lda(cpu, 0x07E9);
  kit_ora8(cpu, rd(cpu, 0x07EA));
  kit_ora8(cpu, rd(cpu, 0x07EB));
  if (!kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x89B6, 28);
    kit_lda8(cpu, 0x4C);
    sta(cpu, 0x1603);
    sta(cpu, 0x0E1A);
    kit_lda8(cpu, 0x30);
    sta(cpu, 0x0788);
    kit_lda8(cpu, 0x06);
    sta(cpu, 0x07B1);
    inc(cpu, 0x0772);
  }
b89CB:
  KIT_BLOCK(f, 0x89CB, 6);
  return kit_rts(f, 0x89CB);
}
B03_VARIANT(bank_03_8993_M1X1, 0x8993, body_03_8993)

// ---- $03:89CC, $03:89D2: transfer set-up steps; shared $89DB and $8F16 ----

static uint32_t tail_8F16(KitFrame& f) {
  KIT_BLOCK(f, 0x8F16, 12);
  inc(f.cpu, 0x0772);
  return kit_rts(f, 0x8F19);
}

static uint32_t tail_89DB(KitFrame& f) {
  CpuState* cpu = f.cpu;
  KIT_BLOCK(f, 0x89DB, 13);
  kit_ldx8(cpu, rd(cpu, 0x071B));
  kit_ldx8(cpu, (uint8_t)(cpu->X + 1));
  wr(cpu, 0x0203, x8(cpu));
  return tail_8F16(f);
}

static uint32_t body_03_89CC(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x89CC, 8);
  KIT_CALL(kit_jsl(cpu, 0x89CC, 0x04DE54, bank_04_DE54_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x89D0, 3);
  return tail_89DB(f);
}
B03_VARIANT(bank_03_89CC_M1X1, 0x89CC, body_03_89CC)

static uint32_t body_03_89D2(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x89D2, 6);
  lda(cpu, 0x0B76);
  if (kit_branch(cpu, cpu->flag_z)) {
    KIT_BLOCK(f, 0x89E5, 8);
    KIT_CALL(kit_jsl(cpu, 0x89E5, 0x04ECCA, bank_04_ECCA_M1X1, kKitM1X1));
    KIT_BLOCK(f, 0x89E9, 6);
    return kit_rts(f, 0x89E9);
  }
  KIT_BLOCK(f, 0x89D7, 8);
  KIT_CALL(kit_jsl(cpu, 0x89D7, 0x04ED07, bank_04_ED07_M1X1, kKitM1X1));
  return tail_89DB(f);
}
B03_VARIANT(bank_03_89D2_M1X1, 0x89D2, body_03_89D2)

// ---- $03:8A55: 112 calls, then $0F7E and the task byte ----

static uint32_t body_03_8A55(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8A55, 14);
  inc(cpu, 0x0F7F);
  lda(cpu, 0x0F7F);
  kit_cmp8(cpu, a8(cpu), 0x70);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0x8A5F, 16);
    kit_lda8(cpu, 0x01);
    sta(cpu, 0x0F7E);
    stz(cpu, 0x0F7F);
    inc(cpu, 0x0772);
  }
  KIT_BLOCK(f, 0x8A6A, 6);
  return kit_rts(f, 0x8A6A);
}
B03_VARIANT(bank_03_8A55_M1X1, 0x8A55, body_03_8A55)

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

// ---- $03:8AD4: end of the task (with the code at $A204) ----

static uint32_t body_03_8AD4(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8AD4, 6);
  lda(cpu, 0x07B1);
  if (kit_branch(cpu, !cpu->flag_z)) goto b8B07;
  KIT_BLOCK(f, 0x8AD9, 6);
  lda(cpu, 0x1680);
  if (kit_branch(cpu, !cpu->flag_z)) goto b8B08;
  KIT_BLOCK(f, 0x8ADE, 8);
  lda(cpu, 0x075F);
  kit_cmp8(cpu, a8(cpu), 0x07);
  if (kit_branch(cpu, cpu->flag_c)) goto b8B08;
  KIT_BLOCK(f, 0x8AE5, 32);
  kit_lda8(cpu, 0);
  sta(cpu, 0x0760);
  sta(cpu, 0x075C);
  sta(cpu, 0x0772);
  inc(cpu, 0x075F);
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x0BA5);
  KIT_CALL(kit_jsr(cpu, 0x8AF8, 0xA22B, fn_03_A22B_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8AFB, 8);
  KIT_CALL(kit_jsl(cpu, 0x8AFB, 0x04C00B, fn_04_C00B_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8AFF, 12);
  inc(cpu, 0x0757);
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x0770);
b8B07:
  KIT_BLOCK(f, 0x8B07, 6);
  return kit_rts(f, 0x8B07);
b8B08:
  KIT_BLOCK(f, 0x8B08, 3);  // JMP $A204
  KIT_BLOCK(f, 0xA204, 8);
  KIT_CALL(kit_jsl(cpu, 0xA204, 0x04C00B, fn_04_C00B_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0xA208, 6);
  lda(cpu, 0x1680);
  if (kit_branch(cpu, !cpu->flag_z)) goto bA21A;
  KIT_BLOCK(f, 0xA20D, 6);
  lda(cpu, 0x077A);
  if (kit_branch(cpu, !cpu->flag_z)) goto bA21A;
  KIT_BLOCK(f, 0xA212, 10);
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x0754);
  stz(cpu, 0x0756);
bA21A:
  KIT_BLOCK(f, 0xA21A, 29);
  inc(cpu, 0x0757);
  stz(cpu, 0x0747);
  dpwr(cpu, 0x0F, 0);
  stz(cpu, 0x0772);
  kit_lda8(cpu, 0x01);
  sta(cpu, 0x0770);
  return kit_rts(f, 0xA22A);
}
B03_VARIANT(bank_03_8AD4_M1X1, 0x8AD4, body_03_8AD4)

static uint32_t body_03_8B07(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8B07, 6);
  return kit_rts(f, 0x8B07);
}
B03_VARIANT(fn_03_8B07_M1X1, 0x8B07, body_03_8B07)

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

// ---- $03:8C18: the state dispatcher ----

static const KitTarget kStateSteps[15] = {
    {0x8C3E, fn_03_8C3E_M1X1, kKitM1X1}, {0x8C50, fn_03_8C50_M1X1, kKitM1X1},
    {0x8C83, fn_03_8C83_M1X1, kKitM1X1}, {0x8C8B, fn_03_8C8B_M1X1, kKitM1X1},
    {0x8CFF, nullptr, kKitM1X1},         {0x9213, fn_03_9213_M1X1, kKitM1X1},
    {0x8D7B, nullptr, kKitM1X1},         {0x9213, fn_03_9213_M1X1, kKitM1X1},
    {0x8E37, nullptr, kKitM1X1},         {0x8C6F, nullptr, kKitM1X1},
    {0x8C7A, fn_03_8C7A_M1X1, kKitM1X1}, {0x8C7F, fn_03_8C7F_M1X1, kKitM1X1},
    {0x8E65, fn_03_8E65_M1X1, kKitM1X1}, {0x8EF1, fn_03_8EF1_M1X1, kKitM1X1},
    {0x8F11, fn_03_8F11_M1X1, kKitM1X1},
};

static uint32_t body_03_8C18(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8C18, 14);
  kit_lda8(cpu, kit_asl8(cpu, rd(cpu, 0x073C)));
  kit_ldx8(cpu, a8(cpu));
  return kit_jmp_table(f, 0x8C1D, 0x8C20, kStateSteps, 15);
}
B03_VARIANT(fn_03_8C18_M1X1, 0x8C18, body_03_8C18)

// ---- the step routines and their shared tails ----

static uint32_t tail_8F0D(KitFrame& f) {
  KIT_BLOCK(f, 0x8F0D, 12);
  inc(f.cpu, 0x073C);
  return kit_rts(f, 0x8F10);
}

static uint32_t body_03_8C3E(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8C3E, B03_N(ops({0xAD, 0xF0})));
  lda(cpu, 0x0770);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8C43, B03_N(ops({0xA2, 0x9C, 0xA9, 0x8D})));
    kit_ldx8(cpu, 0x03);
    stz(cpu, 0x0773);
    kit_lda8(cpu, 0x01);
    sta(cpu, 0x1200);
  }
  B03_QUIET_BLOCK(f, 0x8C4D, 3);  // JMP $8F0D
  return tail_8F0D(f);
}
B03_VARIANT(fn_03_8C3E_M1X1, 0x8C3E, body_03_8C3E)

static uint32_t body_03_8C50(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8C50, B03_N(ops({0xAD, 0x48, 0xAD, 0x48, 0x9C, 0xA9, 0x8D, 0x22})));
  lda(cpu, 0x0744);
  kit_push8(cpu, a8(cpu));
  lda(cpu, 0x0756);
  kit_push8(cpu, a8(cpu));
  stz(cpu, 0x0756);
  kit_lda8(cpu, 0x02);
  sta(cpu, 0x0744);
  KIT_CALL(kit_jsl(cpu, 0x8C60, 0x049A88, fn_04_9A88_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8C64, B03_N(ops({0x68, 0x8D, 0x68, 0x8D, 0x4C})));
  kit_lda8(cpu, kit_pull8(cpu));
  sta(cpu, 0x0756);
  kit_lda8(cpu, kit_pull8(cpu));
  sta(cpu, 0x0744);
  return tail_8F0D(f);
}
B03_VARIANT(fn_03_8C50_M1X1, 0x8C50, body_03_8C50)

static uint32_t body_03_8C7A(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8C7A, B03_N(ops({0x22})));
  KIT_CALL(kit_jsl(cpu, 0x8C7A, 0x049A7D, fn_04_9A7D_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8C7E, 6);
  return kit_rts(f, 0x8C7E);
}
B03_VARIANT(fn_03_8C7A_M1X1, 0x8C7A, body_03_8C7A)

static uint32_t body_03_8C7F(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8C7F, 12);
  inc(cpu, 0x073C);
  return kit_rts(f, 0x8C82);
}
B03_VARIANT(fn_03_8C7F_M1X1, 0x8C7F, body_03_8C7F)

static uint32_t body_03_8C83(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8C83, B03_N(ops({0xA9, 0x20})));
  kit_lda8(cpu, 0x00);
  KIT_CALL(kit_jsr(cpu, 0x8C85, 0x90FC, fn_03_90FC_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8C88, 3);  // JMP $8F0D
  return tail_8F0D(f);
}
B03_VARIANT(fn_03_8C83_M1X1, 0x8C83, body_03_8C83)

// State 3: the 12-byte record with the two numbers.
static uint32_t body_03_8C8B(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8C8B, B03_N(ops({0x20})));
  KIT_CALL(kit_jsr(cpu, 0x8C8B, 0xBD5E, fn_03_BD5E_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x8C8E,
            B03_N(ops({0xC2}) + ops16({0xAE, 0xA9, 0x9D, 0xA9, 0x9D, 0xA9, 0x9D}) +
                  kit_ops_cycles({0xE2, 0xAD, 0x1A, 0x9D, 0xA9, 0x9D, 0x9D, 0x9D, 0xA9, 0x9D, 0xAD, 0x1A,
                                  0x9D, 0xA9, 0x9D, 0xAD, 0xD0},
                                 true, false)));
  kit_rep(cpu, 0x30);
  kit_ldx16(cpu, rd16(cpu, 0x1700));
  const uint16_t L = cpu->X;
  kit_lda16(cpu, 0x7258);
  kit_wr16(cpu, kit_absi(cpu, 0x1702, L), cpu->A);
  kit_lda16(cpu, 0x0700);
  kit_wr16(cpu, kit_absi(cpu, 0x1704, L), cpu->A);
  kit_lda16(cpu, 0x2028);
  kit_wr16(cpu, kit_absi(cpu, 0x1706, L), cpu->A);
  kit_sep(cpu, 0x20);
  kit_lda8(cpu, (uint8_t)(rd(cpu, 0x075F) + 1));
  kit_wr8(cpu, kit_absi(cpu, 0x1708, L), a8(cpu));
  kit_lda8(cpu, 0x20);
  kit_wr8(cpu, kit_absi(cpu, 0x1709, L), a8(cpu));
  kit_wr8(cpu, kit_absi(cpu, 0x170B, L), a8(cpu));
  kit_wr8(cpu, kit_absi(cpu, 0x170D, L), a8(cpu));
  kit_lda8(cpu, 0x24);
  kit_wr8(cpu, kit_absi(cpu, 0x170A, L), a8(cpu));
  kit_lda8(cpu, (uint8_t)(rd(cpu, 0x075C) + 1));
  kit_wr8(cpu, kit_absi(cpu, 0x170C, L), a8(cpu));
  kit_lda8(cpu, 0xFF);
  kit_wr8(cpu, kit_absi(cpu, 0x170E, L), a8(cpu));
  lda(cpu, 0x0770);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8CCE, B03_N(ops({0xAF, 0xD0})));
    kit_lda8(cpu, rdl(cpu, 0x701FF2));
    if (!kit_branch(cpu, !cpu->flag_z)) {
      B03_QUIET_BLOCK(f, 0x8CD4, B03_N(ops({0xAF, 0x30})));
      kit_lda8(cpu, rdl(cpu, 0x7FFB06));
      if (!kit_branch(cpu, cpu->flag_n)) {
        B03_QUIET_BLOCK(f, 0x8CDA, B03_N(kit_ops_cycles({0xAF, 0x1A, 0x9D}, true, false)));
        kit_lda8(cpu, (uint8_t)(rdl(cpu, 0x7FFB00) + 1));
        kit_wr8(cpu, kit_absi(cpu, 0x1708, L), a8(cpu));
      }
    }
  }
  B03_QUIET_BLOCK(f, 0x8CE2,
                  B03_N(ops({0xC2}) + ops16({0x8A, 0x18, 0x69, 0x8D, 0xAA}) +
                        kit_ops_cycles({0xE2, 0xAD, 0xF0}, true, false)));
  kit_rep(cpu, 0x20);
  kit_lda16(cpu, L);
  cpu->flag_c = 0;
  kit_adc16(cpu, 0x000C);
  wr16(cpu, 0x1700, cpu->A);
  kit_ldx16(cpu, cpu->A);
  kit_sep(cpu, 0x20);
  lda(cpu, 0x07FC);
  if (!kit_branch(cpu, cpu->flag_z)) {
    B03_QUIET_BLOCK(f, 0x8CF3, B03_N(kit_ops_cycles({0xA9, 0x9D}, true, false)));
    kit_lda8(cpu, 0x2A);
    kit_wr8(cpu, kit_absi(cpu, 0x16FA, cpu->X), a8(cpu));
  }
  B03_QUIET_BLOCK(f, 0x8CF8, B03_N(ops({0xE2, 0x4C})));
  kit_sep(cpu, 0x10);
  return tail_8F0D(f);
}
B03_VARIANT(fn_03_8C8B_M1X1, 0x8C8B, body_03_8C8B)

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

// State 13: clear $0300-$04FF (from $8EF8 with the X found), $077A, $8861.
static uint32_t fill_8EF8(KitFrame& f) {
  CpuState* cpu = f.cpu;
  do {
    KIT_BLOCK(f, 0x8EF8, B03_N(ops({0x9D, 0x9D, 0xCA, 0xD0})));
    kit_wr8(cpu, kit_absi(cpu, 0x0300, cpu->X), a8(cpu));
    kit_wr8(cpu, kit_absi(cpu, 0x0400, cpu->X), a8(cpu));
    kit_ldx8(cpu, kit_dec8(cpu, x8(cpu)));
  } while (kit_branch(cpu, !cpu->flag_z));
  B03_QUIET_BLOCK(f, 0x8F01, B03_N(ops({0xAF, 0x30})));
  kit_lda8(cpu, rdl(cpu, 0x7FFB06));
  if (!kit_branch(cpu, cpu->flag_n)) {
    B03_QUIET_BLOCK(f, 0x8F07, B03_N(ops({0x8D})));
    sta(cpu, 0x077A);
  }
  KIT_BLOCK(f, 0x8F0A, B03_N(ops({0x20})));
  KIT_CALL(kit_jsr(cpu, 0x8F0A, 0x8861, fn_03_8861_M1X1, kKitM1X1));
  return tail_8F0D(f);
}

static uint32_t body_03_8EF1(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8EF1, B03_N(ops({0xAD, 0xD0})));
  lda(cpu, 0x0770);
  if (kit_branch(cpu, !cpu->flag_z)) return tail_8F16(f);
  B03_QUIET_BLOCK(f, 0x8EF6, B03_N(ops({0xA2})));
  kit_ldx8(cpu, 0x00);
  return fill_8EF8(f);
}
B03_VARIANT(fn_03_8EF1_M1X1, 0x8EF1, body_03_8EF1)

static uint32_t body_03_8EF8(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  return fill_8EF8(f);
}
B03_VARIANT(fn_03_8EF8_M1X1, 0x8EF8, body_03_8EF8)

static uint32_t body_03_8F11(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8F11, B03_N(ops({0xA9, 0x20})));
  kit_lda8(cpu, 0xFA);
  KIT_CALL(kit_jsr(cpu, 0x8F13, 0xBD64, fn_03_BD64_M1X1, kKitM1X1));
  return tail_8F16(f);
}
B03_VARIANT(fn_03_8F11_M1X1, 0x8F11, body_03_8F11)

// ---- void aliases ----

KIT_ALIAS_M1X1(fn_03_883A, 0x03883A)
KIT_ALIAS_M1X1(fn_03_8846, 0x038846)
KIT_ALIAS_M1X1(fn_03_8861, 0x038861)
uint32_t fn_03_8880(CpuState* cpu) {
  static const TrovikEntryFn variants[4] = {nullptr, fn_03_8880_M0X1, nullptr, nullptr};
  return kit_alias(cpu, "fn_03_8880", 0x038880, variants);
}
KIT_ALIAS_M1X1(fn_03_8883, 0x038883)
KIT_ALIAS_M1X1(bank_03_8918, 0x038918)
KIT_ALIAS_M1X1(bank_03_8955, 0x038955)
KIT_ALIAS_M1X1(bank_03_896B, 0x03896B)
KIT_ALIAS_M1X1(bank_03_897C, 0x03897C)
KIT_ALIAS_M1X1(bank_03_8981, 0x038981)
KIT_ALIAS_M1X1(bank_03_8985, 0x038985)
KIT_ALIAS_M1X1(bank_03_8989, 0x038989)
KIT_ALIAS_M1X1(bank_03_898E, 0x03898E)
KIT_ALIAS_M1X1(bank_03_8993, 0x038993)
KIT_ALIAS_M1X1(bank_03_89CC, 0x0389CC)
KIT_ALIAS_M1X1(bank_03_89D2, 0x0389D2)
KIT_ALIAS_M1X1(bank_03_8A55, 0x038A55)
KIT_ALIAS_M1X1(bank_03_8A6B, 0x038A6B)
KIT_ALIAS_M1X1(bank_03_8AD4, 0x038AD4)
KIT_ALIAS_M1X1(fn_03_8B07, 0x038B07)
KIT_ALIAS_M1X1(fn_03_8B30, 0x038B30)
KIT_ALIAS_M1X1(fn_03_8B45, 0x038B45)
KIT_ALIAS_M1X1(fn_03_8B91, 0x038B91)
KIT_ALIAS_M1X1(fn_03_8C18, 0x038C18)
KIT_ALIAS_M1X1(fn_03_8C3E, 0x038C3E)
KIT_ALIAS_M1X1(fn_03_8C50, 0x038C50)
KIT_ALIAS_M1X1(fn_03_8C7A, 0x038C7A)
KIT_ALIAS_M1X1(fn_03_8C7F, 0x038C7F)
KIT_ALIAS_M1X1(fn_03_8C83, 0x038C83)
KIT_ALIAS_M1X1(fn_03_8C8B, 0x038C8B)
KIT_ALIAS_M1X1(fn_03_8E65, 0x038E65)
KIT_ALIAS_M1X1(bank_03_8EB0, 0x038EB0)
KIT_ALIAS_M1X1(fn_03_8EF1, 0x038EF1)
KIT_ALIAS_M1X1(fn_03_8EF8, 0x038EF8)
KIT_ALIAS_M1X1(fn_03_8F11, 0x038F11)

KIT_ALIAS_INTERPRETED(fn_03_8C6F, 0x038C6F)
KIT_ALIAS_INTERPRETED(fn_03_8CFF, 0x038CFF)
KIT_ALIAS_INTERPRETED(fn_03_8D7B, 0x038D7B)
KIT_ALIAS_INTERPRETED(fn_03_8E37, 0x038E37)
