// Bank $11: program 6's raster-split interrupt handler ($11:8006).
#include "generated/dispatch_v2.h"
#include "generated/routine_kit.h"

// BIT $4212 / BVC to itself until horizontal blank.
#define WAIT_HBLANK(f, addr)                                               \
  for (uint32_t spins = 0;;) {                                             \
    KIT_BLOCK(f, addr, 6);                                                 \
    kit_bit8(cpu, kit_rd8(cpu, kit_abs(cpu, 0x4212)));                     \
    if (!kit_branch(cpu, !cpu->flag_v)) break;                             \
    if (kit_wait_stuck(spins)) return kit_fall_into_untranslated(f, addr); \
  }

static inline uint8_t rd_abs(CpuState* cpu, uint16_t a) { return kit_rd8(cpu, kit_abs(cpu, a)); }
static inline void wr_abs(CpuState* cpu, uint16_t a, uint8_t v) { kit_wr8(cpu, kit_abs(cpu, a), v); }

static uint32_t body_11_8006(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8006, 3);  // JMP $956C

  KIT_BLOCK(f, 0x956C, 16);
  kit_push8(cpu, cpu->DB);  // PHB
  kit_push8(cpu, cpu->PB);  // PHK, PLB: DB = $11
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
  kit_lda8(cpu, rd_abs(cpu, 0x4211));
  if (kit_branch(cpu, !cpu->flag_n)) goto b95A5;  // no timer IRQ pending

  KIT_BLOCK(f, 0x9574, 6);
  kit_lda8(cpu, rd_abs(cpu, 0x024B));
  if (kit_branch(cpu, cpu->flag_z)) goto b95A5;

  KIT_BLOCK(f, 0x9579, 4);
  kit_cmp8(cpu, (uint8_t)cpu->A, 0xBE);
  if (kit_branch(cpu, cpu->flag_z)) goto b9580;

  KIT_BLOCK(f, 0x957D, 4);  // BRL $95A7
  goto b95A7;

b9580:
  WAIT_HBLANK(f, 0x9580);
  KIT_BLOCK(f, 0x9585, 23);
  kit_lda8(cpu, kit_rd8(cpu, kit_dp(cpu, 0xF3)));  // BG1 scroll: [$F3] low, [$024F] high
  wr_abs(cpu, 0x210D, (uint8_t)cpu->A);
  kit_lda8(cpu, rd_abs(cpu, 0x024F));
  wr_abs(cpu, 0x210D, (uint8_t)cpu->A);
  wr_abs(cpu, 0x210E, 0);
  wr_abs(cpu, 0x210E, 0);
  goto b9596;

b95A7:
  WAIT_HBLANK(f, 0x95A7);
  KIT_BLOCK(f, 0x95AC, 27);
  kit_lda8(cpu, rd_abs(cpu, 0x0202));  // BG2 scroll from $0202-$0203
  wr_abs(cpu, 0x210F, (uint8_t)cpu->A);
  kit_lda8(cpu, rd_abs(cpu, 0x0203));
  wr_abs(cpu, 0x210F, (uint8_t)cpu->A);
  wr_abs(cpu, 0x2110, 0);
  wr_abs(cpu, 0x2110, 0);

b9596:
  KIT_BLOCK(f, 0x9596, 8);
  kit_lda8(cpu, rd_abs(cpu, 0x024B));
  kit_cmp8(cpu, (uint8_t)cpu->A, 0xFF);
  if (kit_branch(cpu, !cpu->flag_z)) goto b95A5;

  KIT_BLOCK(f, 0x959D, 10);  // last split: timer interrupts off
  wr_abs(cpu, 0x024B, 0);
  kit_lda8(cpu, 0x81);
  wr_abs(cpu, 0x4200, (uint8_t)cpu->A);

b95A5:
  KIT_BLOCK(f, 0x95A5, 10);
  cpu->DB = kit_pull8(cpu);  // PLB
  kit_nz8(cpu, cpu->DB);
  return kit_rtl(f, 0x95A6);
}

uint32_t bank_11_8006_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "bank_11_8006_M1X1", 0x8006, true, body_11_8006);
}
KIT_ALIAS_M1X1(bank_11_8006, 0x118006)
