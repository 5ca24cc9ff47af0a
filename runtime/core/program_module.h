// Dispatch lookup into translated code, RAM-routine guards and the registry
// of program modules. The table layouts are fixed: generated code fills them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/fnv1a.h"  // the guards' and proofs' hash
#include "runtime/core/routine_proof.h"

struct CpuState;

// Result convention of every translated routine: 0 = returned normally,
// n >= 1 = unwind (the caller drops its frame and returns n - 1),
// kTrovikYield = a yield to the scheduler travelling outwards.
using TrovikEntryFn = uint32_t (*)(CpuState* cpu);

struct DispatchEntry {
  uint32_t addr;            // 24-bit guest address
  TrovikEntryFn fn[4];      // by (m << 1) | x: M0X0, M0X1, M1X0, M1X1; null = absent
  uint8_t inline_arg_bytes; // bytes following a call of the routine
};

struct RamRoutineGuard {
  uint32_t addr;   // 24-bit; $FFFFFFFF terminates
  uint32_t length;
  uint32_t fnv1a;  // hash of the bytes the routine was translated from
};

struct ProgramModule {
  const char* id;
  const char* note;
  const DispatchEntry* dispatch;
  uint32_t dispatch_count;
  const RamRoutineGuard* guards;
  uint32_t guard_count;
  uint32_t image_size;  // 0 = any
  uint8_t image_sha256[32];
  const char* program_digest;
  const char* build_digest;
  // The image check's records of the translated program, by listing window.
  const RoutineProofWindow* const* proof_windows;
  uint32_t proof_window_count;
};

// Generated tables, sorted by address. The runtime holds weak empty
// defaults (one terminator guard row) that the generated module's
// definitions replace at link time.
extern const DispatchEntry g_dispatch_table[];
extern const uint32_t g_dispatch_table_count;
extern const RamRoutineGuard g_ram_routine_guards[];
extern const uint32_t g_ram_routine_guard_count;

extern uint64_t g_dispatch_found1;
extern uint64_t g_dispatch_found0;


// Where the dispatch sends a target it has no usable translated body for:
// the interpreter bridge, which installs its entries at start. Before that
// (and for an entry set to null) a fallback is a fault, said and aborted on.
struct DispatchFallback {
  // A call whose return address the caller already pushed (2 bytes, or
  // `pushed` bytes), run on the interpreter until it returns.
  uint32_t (*run_call)(CpuState* cpu, uint32_t target, uint32_t site);
  uint32_t (*run_call_frame)(CpuState* cpu, uint32_t target, uint32_t site, uint8_t pushed, uint32_t* out);
  // A continuation whose return the caller already popped (S = restore_s).
  uint32_t (*popped_return)(CpuState* cpu, uint32_t target, uint32_t site, uint16_t restore_s);
};
void cpu_dispatch_set_fallback(const DispatchFallback& fallback);
DispatchFallback cpu_dispatch_fallback();

TrovikEntryFn _cpu_dispatch_lookup(CpuState* cpu, uint32_t pc24);
int cpu_dispatch_has_entry(CpuState* cpu, uint32_t pc24);
// Continue at pc24: its translated body, else the interpreter. A target with
// no row at all is counted and interpreted too, unless it equals site (the
// caller's own continuation), where nothing runs and S = s_after.
uint32_t cpu_dispatch_pc_from(CpuState* cpu, uint32_t pc24, uint16_t s_after, uint32_t site);
uint32_t cpu_dispatch_pc(CpuState* cpu, uint32_t pc24, uint16_t s_after);
uint32_t cpu_dispatch_pc_paired(CpuState* cpu, uint32_t pc24, uint8_t hrv);
uint32_t cpu_dispatch_call_pc(CpuState* cpu, uint32_t pc24, uint32_t site);
uint32_t cpu_dispatch_call_pc_pushed(CpuState* cpu, uint32_t pc24, uint32_t site, uint8_t hrv, uint8_t frame);
uint8_t cpu_dispatch_inline_arg_bytes(uint32_t pc24);
const char* cpu_dispatch_entry_reason(uint32_t pc24, uint32_t variant);
void cpu_dispatch_found_totals(uint64_t* out0, uint64_t* out1);
int cpu_dispatch_log_count();
int cpu_dispatch_log_at(int i);
void CpuDispatchLogDumpJson(FILE* f);
void cpu_select_program(const DispatchEntry* dispatch, uint32_t count, const RamRoutineGuard* guards,
                        uint32_t guard_count);
void cpu_select_interpreted_program();
int cpu_aot_rom_mapping_matches(uint32_t pc24, uint32_t start, uint32_t len);
// Targets that had no dispatch row at all in cpu_dispatch_pc_from.
uint64_t cpu_dispatch_unknown_targets();

int snes_program_module_register(const ProgramModule* module);
uint32_t snes_program_module_count();
const ProgramModule* snes_program_module_at(uint32_t i);
const ProgramModule* snes_program_module_find(const char* id);
int snes_program_module_rom_matches(const ProgramModule* module, const uint8_t* data, uint64_t size);
void snes_program_module_select(const ProgramModule* module);
const ProgramModule* snes_program_module_active();
