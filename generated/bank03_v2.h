// Program 2, bank $03, guest addresses $8000-$97FF: entry vectors, start-up
// and frame loop, interrupt and vertical-blank handlers, the state
// dispatcher and the routines around them. The dispatch table names the
// variant entries below; the void aliases are the external entries.
#pragma once

#include <cstdint>

#include "generated/routine_kit.h"

// ---- $8000-$87FF ----
uint32_t fn_03_8000_M1X1(CpuState* cpu);
uint32_t fn_03_8003_M1X1(CpuState* cpu);
uint32_t bank_03_8006_M1X1(CpuState* cpu);
uint32_t fn_03_8015_M1X1(CpuState* cpu);
uint32_t fn_03_8205_M1X1(CpuState* cpu);
uint32_t fn_03_8308_M1X1(CpuState* cpu);
uint32_t fn_03_84B7_M1X1(CpuState* cpu);
uint32_t fn_03_8555_M1X1(CpuState* cpu);
uint32_t fn_03_85BE_M1X1(CpuState* cpu);
uint32_t bank_03_85BF_M1X1(CpuState* cpu);
uint32_t fn_03_85C3_M1X1(CpuState* cpu);
uint32_t fn_03_85F3_M1X1(CpuState* cpu);
uint32_t bank_03_85F8_M1X1(CpuState* cpu);
uint32_t fn_03_866C_M1X1(CpuState* cpu);
uint32_t fn_03_86D9_M1X1(CpuState* cpu);
uint32_t fn_03_87D3_M1X1(CpuState* cpu);

uint32_t fn_03_8000(CpuState* cpu);
uint32_t fn_03_8003(CpuState* cpu);
uint32_t bank_03_8006(CpuState* cpu);
uint32_t fn_03_8015(CpuState* cpu);
uint32_t fn_03_8205(CpuState* cpu);
uint32_t fn_03_825F(CpuState* cpu);  // interpreter-only
uint32_t fn_03_8308(CpuState* cpu);
uint32_t fn_03_84B7(CpuState* cpu);
uint32_t fn_03_8545(CpuState* cpu);  // interpreter-only
uint32_t fn_03_8555(CpuState* cpu);
uint32_t fn_03_85BE(CpuState* cpu);
uint32_t bank_03_85BF(CpuState* cpu);
uint32_t fn_03_85C3(CpuState* cpu);
uint32_t fn_03_85F3(CpuState* cpu);
uint32_t bank_03_85F8(CpuState* cpu);
uint32_t fn_03_866C(CpuState* cpu);
uint32_t fn_03_868D(CpuState* cpu);  // interpreter-only
uint32_t fn_03_86B4(CpuState* cpu);  // interpreter-only
uint32_t fn_03_86D9(CpuState* cpu);
uint32_t fn_03_871A(CpuState* cpu);  // interpreter-only
uint32_t fn_03_87A4(CpuState* cpu);  // interpreter-only
uint32_t fn_03_87D3(CpuState* cpu);

// ---- $8800-$8FFF ----
uint32_t fn_03_883A_M1X1(CpuState* cpu);
uint32_t fn_03_8846_M1X1(CpuState* cpu);
uint32_t fn_03_8861_M1X1(CpuState* cpu);
uint32_t fn_03_8880_M0X1(CpuState* cpu);
uint32_t fn_03_8883_M1X1(CpuState* cpu);
uint32_t bank_03_8918_M1X1(CpuState* cpu);
uint32_t bank_03_8955_M1X1(CpuState* cpu);
uint32_t bank_03_896B_M1X1(CpuState* cpu);
uint32_t bank_03_897C_M1X1(CpuState* cpu);
uint32_t bank_03_8981_M1X1(CpuState* cpu);
uint32_t bank_03_8985_M1X1(CpuState* cpu);
uint32_t bank_03_8989_M1X1(CpuState* cpu);
uint32_t bank_03_898E_M1X1(CpuState* cpu);
uint32_t bank_03_8993_M1X1(CpuState* cpu);
uint32_t bank_03_89CC_M1X1(CpuState* cpu);
uint32_t bank_03_89D2_M1X1(CpuState* cpu);
uint32_t bank_03_8A55_M1X1(CpuState* cpu);
uint32_t bank_03_8A6B_M1X1(CpuState* cpu);
uint32_t bank_03_8AD4_M1X1(CpuState* cpu);
uint32_t fn_03_8B07_M1X1(CpuState* cpu);
uint32_t fn_03_8B30_M1X1(CpuState* cpu);
uint32_t fn_03_8B45_M1X1(CpuState* cpu);
uint32_t fn_03_8B91_M1X1(CpuState* cpu);
uint32_t fn_03_8C18_M1X1(CpuState* cpu);
uint32_t fn_03_8C3E_M1X1(CpuState* cpu);
uint32_t fn_03_8C50_M1X1(CpuState* cpu);
uint32_t fn_03_8C7A_M1X1(CpuState* cpu);
uint32_t fn_03_8C7F_M1X1(CpuState* cpu);
uint32_t fn_03_8C83_M1X1(CpuState* cpu);
uint32_t fn_03_8C8B_M1X1(CpuState* cpu);
uint32_t fn_03_8E65_M1X1(CpuState* cpu);
uint32_t bank_03_8EB0_M1X1(CpuState* cpu);
uint32_t fn_03_8EF1_M1X1(CpuState* cpu);
uint32_t fn_03_8EF8_M1X1(CpuState* cpu);
uint32_t fn_03_8F11_M1X1(CpuState* cpu);

uint32_t fn_03_883A(CpuState* cpu);
uint32_t fn_03_8846(CpuState* cpu);
uint32_t fn_03_8861(CpuState* cpu);
uint32_t fn_03_8880(CpuState* cpu);
uint32_t fn_03_8883(CpuState* cpu);
uint32_t bank_03_8918(CpuState* cpu);
uint32_t bank_03_8955(CpuState* cpu);
uint32_t bank_03_896B(CpuState* cpu);
uint32_t bank_03_897C(CpuState* cpu);
uint32_t bank_03_8981(CpuState* cpu);
uint32_t bank_03_8985(CpuState* cpu);
uint32_t bank_03_8989(CpuState* cpu);
uint32_t bank_03_898E(CpuState* cpu);
uint32_t bank_03_8993(CpuState* cpu);
uint32_t bank_03_89CC(CpuState* cpu);
uint32_t bank_03_89D2(CpuState* cpu);
uint32_t bank_03_8A55(CpuState* cpu);
uint32_t bank_03_8A6B(CpuState* cpu);
uint32_t bank_03_8AD4(CpuState* cpu);
uint32_t fn_03_8B07(CpuState* cpu);
uint32_t fn_03_8B30(CpuState* cpu);
uint32_t fn_03_8B45(CpuState* cpu);
uint32_t fn_03_8B91(CpuState* cpu);
uint32_t fn_03_8C18(CpuState* cpu);
uint32_t fn_03_8C3E(CpuState* cpu);
uint32_t fn_03_8C50(CpuState* cpu);
uint32_t fn_03_8C6F(CpuState* cpu);  // interpreter-only
uint32_t fn_03_8C7A(CpuState* cpu);
uint32_t fn_03_8C7F(CpuState* cpu);
uint32_t fn_03_8C83(CpuState* cpu);
uint32_t fn_03_8C8B(CpuState* cpu);
uint32_t fn_03_8CFF(CpuState* cpu);  // interpreter-only
uint32_t fn_03_8D7B(CpuState* cpu);  // interpreter-only
uint32_t fn_03_8E37(CpuState* cpu);  // interpreter-only
uint32_t fn_03_8E65(CpuState* cpu);
uint32_t bank_03_8EB0(CpuState* cpu);
uint32_t fn_03_8EF1(CpuState* cpu);
uint32_t fn_03_8EF8(CpuState* cpu);
uint32_t fn_03_8F11(CpuState* cpu);

// ---- $9000-$97FF ----
uint32_t fn_03_90FC_M1X1(CpuState* cpu);
uint32_t fn_03_910F_M1X1(CpuState* cpu);
uint32_t fn_03_9213_M1X1(CpuState* cpu);
uint32_t fn_03_9224_M1X1(CpuState* cpu);
uint32_t fn_03_922D_M1X1(CpuState* cpu);
uint32_t fn_03_9271_M1X1(CpuState* cpu);
uint32_t fn_03_92E6_M0X0(CpuState* cpu);
uint32_t fn_03_9351_M1X1(CpuState* cpu);
uint32_t fn_03_9352_M1X1(CpuState* cpu);
uint32_t bank_03_9373_M1X1(CpuState* cpu);
uint32_t fn_03_9384_M1X1(CpuState* cpu);
uint32_t fn_03_938E_M1X1(CpuState* cpu);
uint32_t fn_03_9390_M1X1(CpuState* cpu);
uint32_t bank_03_93B2_M1X1(CpuState* cpu);
uint32_t fn_03_93C1_M1X1(CpuState* cpu);
uint32_t bank_03_93F3_M1X1(CpuState* cpu);

uint32_t fn_03_90FC(CpuState* cpu);
uint32_t fn_03_910F(CpuState* cpu);
uint32_t fn_03_9213(CpuState* cpu);
uint32_t fn_03_9224(CpuState* cpu);
uint32_t fn_03_922D(CpuState* cpu);
uint32_t fn_03_9271(CpuState* cpu);
uint32_t fn_03_92E6(CpuState* cpu);
uint32_t fn_03_9351(CpuState* cpu);
uint32_t fn_03_9352(CpuState* cpu);
uint32_t bank_03_9373(CpuState* cpu);
uint32_t fn_03_9384(CpuState* cpu);
uint32_t fn_03_938E(CpuState* cpu);
uint32_t fn_03_9390(CpuState* cpu);
uint32_t bank_03_93B2(CpuState* cpu);
uint32_t fn_03_93C1(CpuState* cpu);
uint32_t bank_03_93F3(CpuState* cpu);

// ---- small accessors of the hand-written bank-03 sources ----
// Absolute operands go to the data bank, long ones carry their own bank.
namespace b03 {
inline uint8_t rd(CpuState* c, uint16_t a) { return kit_rd8(c, kit_abs(c, a)); }
inline void wr(CpuState* c, uint16_t a, uint8_t v) { kit_wr8(c, kit_abs(c, a), v); }
inline uint16_t rd16(CpuState* c, uint16_t a) { return kit_rd16(c, kit_abs(c, a)); }
inline void wr16(CpuState* c, uint16_t a, uint16_t v) { kit_wr16(c, kit_abs(c, a), v); }
inline uint8_t rdl(CpuState* c, uint32_t a24) { return kit_rd8(c, kit_long(a24)); }
inline void wrl(CpuState* c, uint32_t a24, uint8_t v) { kit_wr8(c, kit_long(a24), v); }
inline void lda(CpuState* c, uint16_t a) { kit_lda8(c, rd(c, a)); }
inline void sta(CpuState* c, uint16_t a) { wr(c, a, (uint8_t)c->A); }
inline void stz(CpuState* c, uint16_t a) { wr(c, a, 0); }
inline void inc(CpuState* c, uint16_t a) { wr(c, a, kit_inc8(c, rd(c, a))); }
inline void dec(CpuState* c, uint16_t a) { wr(c, a, kit_dec8(c, rd(c, a))); }
inline uint8_t dprd(CpuState* c, uint8_t o) { return kit_rd8(c, kit_dp(c, o)); }
inline void dpwr(CpuState* c, uint8_t o, uint8_t v) { kit_wr8(c, kit_dp(c, o), v); }
// INC dp: one operand, so one direct-page charge.
inline void dpinc(CpuState* c, uint8_t o) {
  KitEa ea = kit_dp(c, o);
  kit_wr8(c, ea, kit_inc8(c, kit_rd8(c, ea)));
}
inline uint8_t a8(const CpuState* c) { return (uint8_t)c->A; }
inline uint8_t x8(const CpuState* c) { return (uint8_t)c->X; }
inline uint8_t y8(const CpuState* c) { return (uint8_t)c->Y; }
// Block cost of 8-bit-register code.
inline uint32_t ops(std::initializer_list<uint8_t> o) { return kit_ops_cycles(o, true, true); }
inline uint32_t ops16(std::initializer_list<uint8_t> o) { return kit_ops_cycles(o, false, false); }
inline uint32_t ops_m16(std::initializer_list<uint8_t> o) { return kit_ops_cycles(o, false, true); }
}  // namespace b03

// A block whose guest address is a reconstruction, not an address the
// cartridge is known to have an instruction at: no resume point, so the
// kit's charge-only block start (the address stays in the source).
#define B03_QUIET_BLOCK(f, addr, n) kit_block_charge((f), (n))

// A block's cycle count from its opcode list, summed once per site.
#define B03_N(expr)                        \
  ([] {                                    \
    static const uint32_t b03_n_ = (expr); \
    return b03_n_;                         \
  }())
