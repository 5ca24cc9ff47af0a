// The execution policy: whether optimised native replacements of guest
// routines may run instead of the faithful floor. No replacement is
// registered in this build.
#pragma once

#include <cstdint>

enum ExecutionMode { kExecOff = 0, kExecOn = 1, kExecForce = 2, kExecVerify = 3, kExecAuto = 4 };

const char* rerireriru_execution_mode_name(int mode);
bool rerireriru_execution_optimized_allowed(int mode);
bool rerireriru_execution_publishes_floor(int mode);
bool rerireriru_execution_fallback_is_failure(int mode);
void rerireriru_execution_register_optimization(const char* name);
uint32_t rerireriru_execution_optimization_count();
uint32_t rerireriru_execution_note_fallback(const char* name);
uint32_t rerireriru_execution_fallback_count();
int rerireriru_execution_mode(int build_default);
// Forgets the resolved mode, the registry and the count (tests).
void rerireriru_execution_reset();
