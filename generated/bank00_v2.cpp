// Bank $00: the cartridge's interrupt routine I_IRQ ($00:836C), the menu
// program's interrupt work ($00:838B) and the four program trampolines.
#include "generated/dispatch_v2.h"
#include "generated/routine_kit.h"

// Interrupt handlers of programs 2 and 4, in banks not built here yet: a
// null entry makes the trampoline run the handler on the interpreter.
KIT_WEAK_ENTRY(bank_03_8006_M1X1);
KIT_WEAK_ENTRY(bank_0D_8006_M1X1);

// ---- $00:838B: acknowledge the timer IRQ, wait for h-blank, BG1 scroll ----

static uint32_t body_00_838B(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x838B, 6);
  kit_lda8(cpu, kit_rd8(cpu, kit_abs(cpu, 0x4211)));
  if (kit_branch(cpu, !cpu->flag_n)) goto b83A1;  // BPL: no timer IRQ pending
  for (uint32_t spins = 0;;) {
    KIT_BLOCK(f, 0x8390, 6);
    kit_bit8(cpu, kit_rd8(cpu, kit_abs(cpu, 0x4212)));
    if (!kit_branch(cpu, !cpu->flag_v)) break;  // BVC $8390
    if (kit_wait_stuck(spins)) return kit_fall_into_untranslated(f, 0x8390);
  }
  KIT_BLOCK(f, 0x8395, 16);
  kit_lda8(cpu, kit_rd8(cpu, kit_abs(cpu, 0x0214)));
  kit_wr8(cpu, kit_abs(cpu, 0x210D), (uint8_t)cpu->A);
  kit_lda8(cpu, kit_rd8(cpu, kit_abs(cpu, 0x0215)));
  kit_wr8(cpu, kit_abs(cpu, 0x210D), (uint8_t)cpu->A);
b83A1:
  KIT_BLOCK(f, 0x83A1, 6);
  return kit_rts(f, 0x83A1);
}

uint32_t bank_00_838B_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "bank_00_838B_M1X1", 0x838B, true, body_00_838B);
}

// ---- trampolines: JSL $BB:8006, RTS ----

static uint32_t trampoline(CpuState* cpu, uint16_t addr, uint32_t target24, TrovikEntryFn handler) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, addr, 8);
  KIT_CALL(kit_jsl(cpu, addr, target24, handler, kKitM1X1));
  const uint16_t rts = (uint16_t)(addr + 4);
  KIT_BLOCK(f, rts, 6);
  return kit_rts(f, rts);
}

static uint32_t body_00_83A2(CpuState* cpu) { return trampoline(cpu, 0x83A2, 0x038006, bank_03_8006_M1X1); }
static uint32_t body_00_83A7(CpuState* cpu) { return trampoline(cpu, 0x83A7, 0x0D8006, bank_0D_8006_M1X1); }
static uint32_t body_00_83AC(CpuState* cpu) { return trampoline(cpu, 0x83AC, 0x118006, bank_11_8006_M1X1); }
static uint32_t body_00_83B1(CpuState* cpu) { return trampoline(cpu, 0x83B1, 0x208006, bank_20_8006_M1X1); }

uint32_t bank_00_83A2_M1X1(CpuState* cpu) { return kit_variant(cpu, "bank_00_83A2_M1X1", 0x83A2, false, body_00_83A2); }
uint32_t bank_00_83A7_M1X1(CpuState* cpu) { return kit_variant(cpu, "bank_00_83A7_M1X1", 0x83A7, false, body_00_83A7); }
uint32_t bank_00_83AC_M1X1(CpuState* cpu) { return kit_variant(cpu, "bank_00_83AC_M1X1", 0x83AC, false, body_00_83AC); }
uint32_t bank_00_83B1_M1X1(CpuState* cpu) { return kit_variant(cpu, "bank_00_83B1_M1X1", 0x83B1, false, body_00_83B1); }

// ---- $00:836C I_IRQ: save, dispatch on the program-select byte, restore, RTI ----

// The interrupt table at $00:8362, indexed by the program-select byte.
static const KitTarget kIrqTable[5] = {
    {0x838B, bank_00_838B_M1X1, kKitM1X1}, {0x83A2, bank_00_83A2_M1X1, kKitM1X1},
    {0x83A7, bank_00_83A7_M1X1, kKitM1X1}, {0x83AC, bank_00_83AC_M1X1, kKitM1X1},
    {0x83B1, bank_00_83B1_M1X1, kKitM1X1},
};

// REP #$30 comes first, so the four entry states share this body.
static uint32_t body_I_IRQ(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x836C, 52);
  kit_rep(cpu, 0x30);
  kit_push16(cpu, cpu->A);
  kit_push16(cpu, cpu->X);
  kit_push16(cpu, cpu->Y);
  kit_push16(cpu, cpu->D);
  kit_push8(cpu, cpu->DB);
  kit_lda16(cpu, 0x0000);
  cpu->D = cpu->A;  // TCD
  kit_nz16(cpu, cpu->D);
  kit_push8(cpu, cpu->PB);  // PHK, PLB
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  kit_sep(cpu, 0x30);
  kit_lda8(cpu, kit_rd8(cpu, kit_long(0x7FFF00)));
  kit_ldx8(cpu, (uint8_t)cpu->A);  // TAX
  KIT_CALL(kit_jsr_table(cpu, 0x8380, 0x8362, kIrqTable, 5));
  KIT_BLOCK(f, 0x8383, 34);
  kit_rep(cpu, 0x30);
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  cpu->D = kit_pull16(cpu);
  kit_nz16(cpu, cpu->D);
  kit_ldy16(cpu, kit_pull16(cpu));
  kit_ldx16(cpu, kit_pull16(cpu));
  kit_lda16(cpu, kit_pull16(cpu));
  return kit_rti(f);
}

uint32_t I_IRQ_M0X0(CpuState* cpu) { return kit_variant(cpu, "I_IRQ_M0X0", 0x836C, false, body_I_IRQ); }
uint32_t I_IRQ_M0X1(CpuState* cpu) { return kit_variant(cpu, "I_IRQ_M0X1", 0x836C, false, body_I_IRQ); }
uint32_t I_IRQ_M1X0(CpuState* cpu) { return kit_variant(cpu, "I_IRQ_M1X0", 0x836C, false, body_I_IRQ); }
uint32_t I_IRQ_M1X1(CpuState* cpu) { return kit_variant(cpu, "I_IRQ_M1X1", 0x836C, false, body_I_IRQ); }

// ---- void aliases ----

uint32_t I_IRQ(CpuState* cpu) {
  static const TrovikEntryFn variants[4] = {I_IRQ_M0X0, I_IRQ_M0X1, I_IRQ_M1X0, I_IRQ_M1X1};
  return kit_alias(cpu, "I_IRQ", 0x00836C, variants);
}
KIT_ALIAS_M1X1(bank_00_838B, 0x00838B)
KIT_ALIAS_M1X1(bank_00_83A2, 0x0083A2)
KIT_ALIAS_M1X1(bank_00_83A7, 0x0083A7)
KIT_ALIAS_M1X1(bank_00_83AC, 0x0083AC)
KIT_ALIAS_M1X1(bank_00_83B1, 0x0083B1)
