// The generated program module: its dispatch table, the plan of entry
// states behind each row, the module record and its registration, and the
// translated entry points other code may name.
#pragma once

#include <cstdint>

#include "runtime/core/program_module.h"

struct CpuState;

// What a row of the table is meant to hold once every bank is built.
enum DispatchPlanKind : uint8_t {
  kPlanVariants = 0,         // translated for the states in state_mask
  kPlanInterpreterOnly = 1,  // a routine that always runs on the interpreter
  kPlanBare = 2,             // a known address with no routine
};
struct DispatchPlanRow {
  uint32_t addr;
  uint8_t state_mask;  // bit (m << 1) | x per translated entry state
  DispatchPlanKind kind;
};
inline constexpr uint32_t kDispatchRowsV2 = 1129;
inline constexpr uint32_t kGuardRowsV2 = 1;
extern const DispatchPlanRow g_dispatch_plan_v2[];
extern const uint32_t g_dispatch_plan_v2_count;

// The module "main". Constant-initialised, so it is whole before any static
// constructor runs; registration only hands it to the registry.
extern ProgramModule g_program_module;
int snes_program_module_register_generated();

// Translated entry points of banks $00, $11 and $20.
uint32_t I_IRQ(CpuState* cpu);
uint32_t I_IRQ_M0X0(CpuState* cpu);
uint32_t I_IRQ_M0X1(CpuState* cpu);
uint32_t I_IRQ_M1X0(CpuState* cpu);
uint32_t I_IRQ_M1X1(CpuState* cpu);
uint32_t bank_00_838B(CpuState* cpu);
uint32_t bank_00_838B_M1X1(CpuState* cpu);
uint32_t bank_00_83A2(CpuState* cpu);
uint32_t bank_00_83A2_M1X1(CpuState* cpu);
uint32_t bank_00_83A7(CpuState* cpu);
uint32_t bank_00_83A7_M1X1(CpuState* cpu);
uint32_t bank_00_83AC(CpuState* cpu);
uint32_t bank_00_83AC_M1X1(CpuState* cpu);
uint32_t bank_00_83B1(CpuState* cpu);
uint32_t bank_00_83B1_M1X1(CpuState* cpu);
uint32_t bank_11_8006(CpuState* cpu);
uint32_t bank_11_8006_M1X1(CpuState* cpu);
uint32_t bank_20_8006(CpuState* cpu);
uint32_t bank_20_8006_M1X1(CpuState* cpu);
