// Test-only routines written with the kit, and the synthetic image that
// holds their guest bytes.
#include "kit_fixture.h"

KitImage kit_test_image() {
  KitImage img;
  // $9000: LDA $10; CLC; ADC #$05; STA $11; LDX #$03; loop: DEX; BNE loop; RTS
  img.put(0x009000, {0xA5, 0x10, 0x18, 0x69, 0x05, 0x85, 0x11, 0xA2, 0x03, 0xCA, 0xD0, 0xFD, 0x60});
  // $9100: JSR $9000; INC $12; RTS
  img.put(0x009100, {0x20, 0x00, 0x90, 0xE6, 0x12, 0x60});
  // $9200: LDX $13; JSR ($9280,X); RTS     table: $9000, $9300, $9400
  img.put(0x009200, {0xA6, 0x13, 0xFC, 0x80, 0x92, 0x60});
  img.put(0x009280, {0x00, 0x90, 0x00, 0x93, 0x00, 0x94});
  img.put(0x009300, {0xA9, 0x42, 0x85, 0x15, 0x60});  // LDA #$42; STA $15; RTS
  img.put(0x009400, {0xA9, 0x77, 0x85, 0x14, 0x60});  // LDA #$77; STA $14; RTS
  // $9500: REP #$20; JSR $9600; SEP #$20; RTS      $9600: INC $16; RTS
  img.put(0x009500, {0xC2, 0x20, 0x20, 0x00, 0x96, 0xE2, 0x20, 0x60});
  img.put(0x009600, {0xE6, 0x16, 0x60});
  img.put(0x009700, {0x40});  // RTI
  img.put(0x009A00, {0xA6, 0x13, 0x7C, 0x90, 0x92});  // LDX $13; JMP ($9290,X)
  img.put(0x009290, {0x00, 0x96, 0x00, 0x93, 0x00, 0x94});  // $9600, $9300, $9400

  // The cartridge's interrupt table and what its untranslated targets hold.
  img.put(0x008362, {0x8B, 0x83, 0xA2, 0x83, 0xA7, 0x83, 0xAC, 0x83, 0xB1, 0x83});
  img.put(0x00836E, {0x00, 0x98});
  // $00:838B itself, for the interpreter to take over a stuck wait loop:
  // LDA $4211; BPL $83A1; BIT $4212; BVC $8390; LDA $0214; STA $210D; LDA $0215; STA $210D; RTS
  img.put(0x00838B, {0xAD, 0x11, 0x42, 0x10, 0x11, 0x2C, 0x12, 0x42, 0x50, 0xFB, 0xAD, 0x14,
                     0x02, 0x8D, 0x0D, 0x21, 0xAD, 0x15, 0x02, 0x8D, 0x0D, 0x21, 0x60});                    // program-select 12 reads this word
  img.put(0x009800, {0xE6, 0x20, 0x60});              // INC $20; RTS
  img.put(0x038006, {0xE6, 0x21, 0x6B});              // program 2's handler: INC $21; RTL
  img.put(0x0D8006, {0xE6, 0x22, 0x6B});              // program 4's handler: INC $22; RTL
  img.put(0x208006, {0xE6, 0x23, 0x6B});              // program 8's handler, for the interpreter: INC $23; RTL
  img.put(0x21CEE4, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});  // program 8's next lines
  return img;
}

TrovikEntryFn t_caller_target = t_leaf_M1X1;
uint32_t t_fake_result = 0;

static uint32_t leaf_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9000, kit_ops_cycles({0xA5, 0x18, 0x69, 0x85, 0xA2}, true, true));
  kit_lda8(cpu, kit_rd8(cpu, kit_dp(cpu, 0x10)));
  cpu->flag_c = 0;
  kit_adc8(cpu, 0x05);
  kit_wr8(cpu, kit_dp(cpu, 0x11), (uint8_t)cpu->A);
  kit_ldx8(cpu, 0x03);
  do {
    KIT_BLOCK(f, 0x9009, kit_ops_cycles({0xCA, 0xD0}, true, true));
    kit_ldx8(cpu, kit_dec8(cpu, (uint8_t)cpu->X));
  } while (kit_branch(cpu, !cpu->flag_z));
  KIT_BLOCK(f, 0x900C, 6);
  return kit_rts(f, 0x900C);
}
uint32_t t_leaf_M1X1(CpuState* cpu) { return kit_variant(cpu, "fn_00_9000_M1X1", 0x9000, false, leaf_body); }

static uint32_t caller_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9100, 6);
  KIT_CALL(kit_jsr(cpu, 0x9100, 0x9000, t_caller_target, kKitM1X1));
  KIT_BLOCK(f, 0x9103, kit_ops_cycles({0xE6, 0x60}, true, true));
  KitEa ea = kit_dp(cpu, 0x12);
  kit_wr8(cpu, ea, kit_inc8(cpu, kit_rd8(cpu, ea)));
  return kit_rts(f, 0x9105);
}
uint32_t t_caller_M1X1(CpuState* cpu) { return kit_variant(cpu, "fn_00_9100_M1X1", 0x9100, false, caller_body); }

static const KitTarget kTable9280[2] = {{0x9000, t_leaf_M1X1, kKitM1X1}, {0x9300, nullptr, kKitM1X1}};

static uint32_t table_caller_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9200, kit_ops_cycles({0xA6, 0xFC}, true, true));
  kit_ldx8(cpu, kit_rd8(cpu, kit_dp(cpu, 0x13)));
  KIT_CALL(kit_jsr_table(cpu, 0x9202, 0x9280, kTable9280, 2));
  KIT_BLOCK(f, 0x9205, 6);
  return kit_rts(f, 0x9205);
}
uint32_t t_table_caller_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_00_9200_M1X1", 0x9200, false, table_caller_body);
}

uint32_t t_leaf2_M1X1(CpuState* cpu);
static const KitTarget kTable9290[2] = {{0x9600, t_leaf2_M1X1, kKitM1X1}, {0x9300, nullptr, kKitM1X1}};

static uint32_t table_jumper_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9A00, kit_ops_cycles({0xA6, 0x7C}, true, true));
  kit_ldx8(cpu, kit_rd8(cpu, kit_dp(cpu, 0x13)));
  return kit_jmp_table(f, 0x9A02, 0x9290, kTable9290, 2);
}
uint32_t t_table_jumper_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_00_9A00_M1X1", 0x9A00, false, table_jumper_body);
}

static uint32_t wide_caller_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9500, kit_ops_cycles({0xC2, 0x20}, true, true));
  kit_rep(cpu, 0x20);
  KIT_CALL(kit_jsr(cpu, 0x9502, 0x9600, t_leaf2_M1X1, kKitM1X1));
  KIT_BLOCK(f, 0x9505, kit_ops_cycles({0xE2, 0x60}, false, true));
  kit_sep(cpu, 0x20);
  return kit_rts(f, 0x9507);
}
uint32_t t_wide_caller_M1X1(CpuState* cpu) {
  return kit_variant(cpu, "fn_00_9500_M1X1", 0x9500, false, wide_caller_body);
}

static uint32_t leaf2_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9600, kit_ops_cycles({0xE6, 0x60}, true, true));
  KitEa ea = kit_dp(cpu, 0x16);
  kit_wr8(cpu, ea, kit_inc8(cpu, kit_rd8(cpu, ea)));
  return kit_rts(f, 0x9602);
}
uint32_t t_leaf2_M1X1(CpuState* cpu) { return kit_variant(cpu, "fn_00_9600_M1X1", 0x9600, false, leaf2_body); }

static uint32_t rti_body(CpuState* cpu) {
  KitFrame f = kit_prologue(cpu);
  KIT_BLOCK(f, 0x9700, 7);
  return kit_rti(f);
}
uint32_t t_rti_M1X1(CpuState* cpu) { return kit_variant(cpu, "fn_00_9700_M1X1", 0x9700, false, rti_body); }

static uint32_t fake_body(CpuState*) {
  TrovikStackPop();
  return t_fake_result;
}
uint32_t fn_00_9900_M1X1(CpuState* cpu) { return kit_variant(cpu, "fn_00_9900_M1X1", 0x9900, false, fake_body); }
KIT_ALIAS_M1X1(fn_00_9900, 0x009900)
