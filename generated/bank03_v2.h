// Program 2, bank $03, guest addresses $8000-$97FF: the variant entries of
// the routines the tests call by name (the generated units define them and
// every other entry; the dispatch table names them all).
#pragma once

#include <cstdint>

#include "generated/routine_kit.h"

// ---- $8000-$87FF ----
uint32_t fn_03_8000_M1X1(CpuState* cpu);
uint32_t fn_03_8003_M1X1(CpuState* cpu);
uint32_t bank_03_8006_M1X1(CpuState* cpu);
uint32_t fn_03_8205_M1X1(CpuState* cpu);
uint32_t fn_03_8308_M1X1(CpuState* cpu);
uint32_t fn_03_84B7_M1X1(CpuState* cpu);
uint32_t fn_03_8555_M1X1(CpuState* cpu);
uint32_t bank_03_85BF_M1X1(CpuState* cpu);
uint32_t fn_03_85C3_M1X1(CpuState* cpu);
uint32_t bank_03_85F8_M1X1(CpuState* cpu);
uint32_t fn_03_86D9_M1X1(CpuState* cpu);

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
uint32_t fn_03_8C83_M1X1(CpuState* cpu);
uint32_t fn_03_8C8B_M1X1(CpuState* cpu);
uint32_t fn_03_8E65_M1X1(CpuState* cpu);
uint32_t bank_03_8EB0_M1X1(CpuState* cpu);
uint32_t fn_03_8EF1_M1X1(CpuState* cpu);
uint32_t fn_03_8EF8_M1X1(CpuState* cpu);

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

uint32_t fn_03_92E6(CpuState* cpu);
uint32_t fn_03_9351(CpuState* cpu);
