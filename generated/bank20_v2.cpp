// Bank $20: program 8's scene-driven raster-split interrupt handler
// ($20:8006). D = $2100 inside, so direct-page writes reach the PPU.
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
// Direct page at $2100: the PPU register $21xx.
static inline void wr_ppu(CpuState* cpu, uint8_t reg, uint8_t v) { kit_wr8(cpu, kit_dp(cpu, reg), v); }
static inline void lda(CpuState* cpu, uint8_t v) { kit_lda8(cpu, v); }
static inline uint8_t a8(const CpuState* cpu) { return (uint8_t)cpu->A; }

// LDA $4211 (acknowledge), then the next interrupt line: $4209 <- line,
// $420A, $4207, $4208 <- 0.
static inline void next_irq_line(CpuState* cpu, uint8_t line) {
  lda(cpu, rd_abs(cpu, 0x4211));
  lda(cpu, line);
  wr_abs(cpu, 0x4209, a8(cpu));
  wr_abs(cpu, 0x420A, 0);
  wr_abs(cpu, 0x4207, 0);
  wr_abs(cpu, 0x4208, 0);
}
static inline void inc_abs(CpuState* cpu, uint16_t a) { wr_abs(cpu, a, kit_inc8(cpu, rd_abs(cpu, a))); }
// BG1 scroll pairs of the lower part: both registers <- $00 then $01.
static inline void bg1_scroll_00_01(CpuState* cpu) {
  wr_ppu(cpu, 0x0D, 0);
  lda(cpu, 0x01);
  wr_ppu(cpu, 0x0D, a8(cpu));
  wr_ppu(cpu, 0x0E, 0);
  wr_ppu(cpu, 0x0E, a8(cpu));
}
// Halve the 16-bit scroll value at $0210 (REP #$20, LDA, LSR A, SEP #$20).
static inline void halve_scroll(CpuState* cpu) {
  kit_rep(cpu, 0x20);
  kit_lda16(cpu, kit_rd16(cpu, kit_abs(cpu, 0x0210)));
  kit_lda16(cpu, kit_lsr16(cpu, cpu->A));
  kit_sep(cpu, 0x20);
}
static inline void halved_to_bg1_h(CpuState* cpu) {
  wr_ppu(cpu, 0x0D, a8(cpu));
  kit_xba(cpu);
  wr_ppu(cpu, 0x0D, a8(cpu));
}

static uint32_t body_20_8006(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x8006, 3);  // JMP $F304

  KIT_BLOCK(f, 0xF304, 6);
  lda(cpu, rd_abs(cpu, 0x4211));
  if (!kit_branch(cpu, cpu->flag_n)) {
    KIT_BLOCK(f, 0xF309, 3);
    goto exit;
  }

  KIT_BLOCK(f, 0xF30C, 17);
  kit_lda16(cpu, 0x2100);  // A = $2100, TCD
  cpu->D = cpu->A;
  lda(cpu, rd_abs(cpu, 0x0101));
  kit_cmp8(cpu, a8(cpu), 0x80);
  if (!kit_branch(cpu, !cpu->flag_z)) {
    KIT_BLOCK(f, 0xF319, 3);
    goto exit;
  }

  {
    // The scene tests: CMP #value, BNE to the next test; on equality a
    // three-cycle jump block to the case.
    static const uint8_t kScene[7] = {0x40, 0x20, 0x60, 0xA0, 0x55, 0x75, 0x95};
    static const uint16_t kTest[7] = {0xF31C, 0xF323, 0xF32A, 0xF331, 0xF338, 0xF33F, 0xF346};
    int scene = 7;
    for (int i = 0; i < 7; i++) {
      KIT_BLOCK(f, kTest[i], 4);
      kit_cmp8(cpu, a8(cpu), kScene[i]);
      if (!kit_branch(cpu, !cpu->flag_z)) {
        KIT_BLOCK(f, (uint16_t)(kTest[i] + 4), 3);
        scene = i;
        break;
      }
    }
    switch (scene) {
      case 0: goto case_40;
      case 1: goto case_20;
      case 2: goto case_60;
      case 3: goto case_A0;
      case 4: goto case_55;
      case 5: goto case_75;
      case 6: goto case_95;
      default: goto case_other;
    }
  }

case_20:
  KIT_BLOCK(f, 0xF4C3, 3);  // JMP to the exit
  goto exit;

case_40:
  KIT_BLOCK(f, 0xF392, 6);
  kit_ldx8(cpu, rd_abs(cpu, 0x037C));
  if (kit_branch(cpu, !cpu->flag_z)) goto b40_end;
  WAIT_HBLANK(f, 0xF397);
  KIT_BLOCK(f, 0xF39C, 54);
  lda(cpu, 0xEF);
  wr_ppu(cpu, 0x0E, a8(cpu));
  lda(cpu, 0x00);
  wr_ppu(cpu, 0x0E, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x0210));
  wr_ppu(cpu, 0x0D, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x0211));
  wr_ppu(cpu, 0x0D, a8(cpu));
  next_irq_line(cpu, 0xC0);
  lda(cpu, rd_abs(cpu, 0x0727));
  kit_cmp8(cpu, a8(cpu), 0x07);
  if (kit_branch(cpu, !cpu->flag_z)) goto b40_count;
  KIT_BLOCK(f, 0xF3C6, 7);
  lda(cpu, kit_rd8(cpu, kit_long(0x7E3977)));
  if (kit_branch(cpu, !cpu->flag_z)) goto b40_count;
  WAIT_HBLANK(f, 0xF3CC);
  KIT_BLOCK(f, 0xF3D1, 18);
  lda(cpu, rd_abs(cpu, 0x0208));
  kit_and8(cpu, 0x0F);
  wr_ppu(cpu, 0x2C, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x0209));
  kit_ora8(cpu, 0x10);
  wr_ppu(cpu, 0x2D, a8(cpu));
b40_count:
  KIT_BLOCK(f, 0xF3DF, 9);
  kit_ldx8(cpu, kit_inc8(cpu, (uint8_t)cpu->X));  // INX
  wr_abs(cpu, 0x037C, (uint8_t)cpu->X);
  goto exit;
b40_end:
  WAIT_HBLANK(f, 0xF3E6);
  KIT_BLOCK(f, 0xF3EB, 41);
  goto layers_end;

case_60:
  KIT_BLOCK(f, 0xF408, 8);
  kit_ldx8(cpu, rd_abs(cpu, 0x037C));
  kit_cmp8(cpu, (uint8_t)cpu->X, 0x03);
  if (kit_branch(cpu, cpu->flag_z)) {
    WAIT_HBLANK(f, 0xF440);
    KIT_BLOCK(f, 0xF445, 41);
    goto layers_end;
  }
  WAIT_HBLANK(f, 0xF40F);
  KIT_BLOCK(f, 0xF414, 58);
  lda(cpu, 0x00);
  wr_ppu(cpu, 0x0E, a8(cpu));
  wr_ppu(cpu, 0x0E, a8(cpu));
  lda(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x1000, cpu->X)));
  wr_ppu(cpu, 0x0D, a8(cpu));
  lda(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x1003, cpu->X)));
  kit_and8(cpu, 0x01);
  wr_ppu(cpu, 0x0D, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x4211));
  lda(cpu, kit_rd8(cpu, kit_longi(0x21CEE4, cpu->X)));
  wr_abs(cpu, 0x4209, a8(cpu));
  wr_abs(cpu, 0x420A, 0);
  wr_abs(cpu, 0x4207, 0);
  wr_abs(cpu, 0x4208, 0);
  kit_ldx8(cpu, kit_inc8(cpu, (uint8_t)cpu->X));  // INX
  wr_abs(cpu, 0x037C, (uint8_t)cpu->X);
  goto exit;

case_A0:
  KIT_BLOCK(f, 0xF462, 6);
  kit_ldx8(cpu, rd_abs(cpu, 0x037C));
  if (kit_branch(cpu, !cpu->flag_z)) goto completion;
  WAIT_HBLANK(f, 0xF467);
  KIT_BLOCK(f, 0xF46C, 55);
  lda(cpu, 0xEF);
  wr_ppu(cpu, 0x0E, a8(cpu));
  lda(cpu, 0x00);
  wr_ppu(cpu, 0x0E, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x0210));
  wr_ppu(cpu, 0x0D, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x0211));
  wr_ppu(cpu, 0x0D, a8(cpu));
  next_irq_line(cpu, 0xC0);
  inc_abs(cpu, 0x037C);
  goto exit;

case_55:
  KIT_BLOCK(f, 0xF4C6, 6);
  kit_ldx8(cpu, rd_abs(cpu, 0x037C));
  if (kit_branch(cpu, !cpu->flag_z)) goto completion;
  KIT_BLOCK(f, 0xF4CB, 13);
  halve_scroll(cpu);
  WAIT_HBLANK(f, 0xF4D3);
  KIT_BLOCK(f, 0xF4D8, 40);
  halved_to_bg1_h(cpu);
  next_irq_line(cpu, 0xC0);
  inc_abs(cpu, 0x037C);
  goto exit;

case_75:
  KIT_BLOCK(f, 0xF4F4, 6);
  kit_ldx8(cpu, rd_abs(cpu, 0x037C));
  if (kit_branch(cpu, !cpu->flag_z)) goto pattern_end_95;
  KIT_BLOCK(f, 0xF4F9, 13);
  halve_scroll(cpu);
  WAIT_HBLANK(f, 0xF501);
  KIT_BLOCK(f, 0xF506, 48);
  halved_to_bg1_h(cpu);
  lda(cpu, 0xEF);
  wr_ppu(cpu, 0x0E, a8(cpu));
  wr_ppu(cpu, 0x0E, 0);
  next_irq_line(cpu, 0xC0);
  inc_abs(cpu, 0x037C);
  goto exit;

case_95:
  KIT_BLOCK(f, 0xF528, 8);
  kit_ldx8(cpu, rd_abs(cpu, 0x037C));
  kit_cmp8(cpu, (uint8_t)cpu->X, 0x08);
  if (kit_branch(cpu, cpu->flag_c)) goto pattern_end_95;
  KIT_BLOCK(f, 0xF52F, 12);
  inc_abs(cpu, 0x037C);
  inc_abs(cpu, 0x037C);
  WAIT_HBLANK(f, 0xF535);
  KIT_BLOCK(f, 0xF53A, 50);
  lda(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0357, cpu->X)));  // BG3 horizontal scroll
  wr_ppu(cpu, 0x11, a8(cpu));
  lda(cpu, kit_rd8(cpu, kit_absi_read(cpu, 0x0358, cpu->X)));
  kit_and8(cpu, 0x01);
  wr_ppu(cpu, 0x11, a8(cpu));
  lda(cpu, (uint8_t)cpu->X);  // TXA, LSR A, TAX
  lda(cpu, kit_lsr8(cpu, a8(cpu)));
  kit_ldx8(cpu, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x4211));
  lda(cpu, kit_rd8(cpu, kit_longi(0x21CEE8, cpu->X)));
  wr_abs(cpu, 0x4209, a8(cpu));
  wr_abs(cpu, 0x420A, 0);
  wr_abs(cpu, 0x4207, 0);
  wr_abs(cpu, 0x4208, 0);
  goto exit;
pattern_end_95:
  WAIT_HBLANK(f, 0xF55F);
  KIT_BLOCK(f, 0xF564, 52);
  bg1_scroll_00_01(cpu);
  lda(cpu, rd_abs(cpu, 0x020E));
  wr_ppu(cpu, 0x05, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x020F));
  wr_ppu(cpu, 0x2C, a8(cpu));
  lda(cpu, 0x20);
  wr_ppu(cpu, 0x31, a8(cpu));
  wr_ppu(cpu, 0x24, 0);
  wr_ppu(cpu, 0x2F, 0);
  wr_abs(cpu, 0x037C, 0);
  inc_abs(cpu, 0x021C);
  goto exit;

completion:  // scenes $A0 and $55, counter not 0
  WAIT_HBLANK(f, 0xF495);
  KIT_BLOCK(f, 0xF49A, 56);
  lda(cpu, rd_abs(cpu, 0x020E));
  wr_ppu(cpu, 0x05, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x020F));
  wr_ppu(cpu, 0x2C, a8(cpu));
  lda(cpu, 0x20);
  wr_ppu(cpu, 0x31, a8(cpu));
  wr_ppu(cpu, 0x23, 0);
  wr_ppu(cpu, 0x2F, 0);
  wr_abs(cpu, 0x037C, 0);
  wr_abs(cpu, 0x210D, 0);  // absolute, in bank DB
  lda(cpu, 0x01);
  wr_abs(cpu, 0x210D, a8(cpu));
  wr_abs(cpu, 0x210E, 0);
  wr_abs(cpu, 0x210E, a8(cpu));
  inc_abs(cpu, 0x021C);
  goto exit;

case_other:
  KIT_BLOCK(f, 0xF34D, 6);
  lda(cpu, rd_abs(cpu, 0x0425));
  kit_branch(cpu, cpu->flag_z);  // BEQ to the next block: both ways go on at $F352
  WAIT_HBLANK(f, 0xF352);
  KIT_BLOCK(f, 0xF357, 18);
  lda(cpu, 0x80);
  wr_ppu(cpu, 0x00, a8(cpu));  // forced blank
  wr_abs(cpu, 0x420C, 0);      // HDMA off
  wr_ppu(cpu, 0x23, 0);
  wr_ppu(cpu, 0x24, 0);
  wr_ppu(cpu, 0x2F, 0);
  WAIT_HBLANK(f, 0xF364);
  KIT_BLOCK(f, 0xF369, 33);
  lda(cpu, rd_abs(cpu, 0x020E));
  wr_ppu(cpu, 0x05, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x020F));
  wr_ppu(cpu, 0x2C, a8(cpu));
  lda(cpu, 0x20);
  wr_ppu(cpu, 0x31, a8(cpu));
  bg1_scroll_00_01(cpu);
  WAIT_HBLANK(f, 0xF381);
  KIT_BLOCK(f, 0xF386, 13);
  lda(cpu, rd_abs(cpu, 0x0016));
  wr_ppu(cpu, 0x00, a8(cpu));
  inc_abs(cpu, 0x021C);
  goto exit;

layers_end:  // scenes $40 (counter not 0) and $60 (counter 3)
  lda(cpu, rd_abs(cpu, 0x020E));
  wr_ppu(cpu, 0x05, a8(cpu));
  lda(cpu, rd_abs(cpu, 0x020F));
  wr_ppu(cpu, 0x2C, a8(cpu));
  bg1_scroll_00_01(cpu);
  wr_abs(cpu, 0x037C, 0);
  inc_abs(cpu, 0x021C);

exit:
  KIT_BLOCK(f, 0xF38E, 6);
  return kit_rtl(f, 0xF38E);
}

uint32_t bank_20_8006_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "bank_20_8006_M1X1", 0x8006, true, body_20_8006);
}
KIT_ALIAS_M1X1(bank_20_8006, 0x208006)
