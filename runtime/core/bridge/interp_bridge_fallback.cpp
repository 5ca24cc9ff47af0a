// The fallback dispatch family: translated code runs an untranslated
// target on the interpreter, notes it for coverage capture and maps the
// run's result onto a translated routine's.
#include <cstdint>
#include <cstdlib>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/coverage/tier2_capture.h"

// e * 4 + m * 2 + x: the key of coverage records.
uint8_t bridge_entry_flag_code(const CpuState* cpu) {
  return (uint8_t)((cpu->flag_e ? 4 : 0) | (cpu->flag_m ? 2 : 0) | (cpu->flag_x ? 1 : 0));
}

namespace {
struct FallbackRun {
  uint32_t result;
  uint32_t first_pc;
};
}  // namespace

// The core every fallback shares: count, note coverage, run, record.
static FallbackRun fallback_core(CpuState* cpu, uint32_t site, uint32_t target, uint16_t exit_s, bool interrupt,
                                 bool note_site, uint32_t* return_out) {
  tier2_cov_note_tier_hit();
  uint8_t code = bridge_entry_flag_code(cpu);
  if (note_site) tier2_discover(site, target, code, 0, 1);
  FallbackRun r{0, 0};
  r.result = bridge_run_inner(cpu, target, exit_s, &r.first_pc, return_out, 0, 0, 0, interrupt);
  if (note_site) {
    int type = (g_br.unwind_active || g_br.lle_wai_yield) ? 3 : (r.result != 0 ? 1 : 0);
    tier2_record(site, target, code, 0, type);
  }
  return r;
}

uint32_t interp_tier_dispatch(CpuState* cpu, uint32_t target) {
  target &= 0xFFFFFF;
  FallbackRun r = fallback_core(cpu, 0xFFFFFF, target, cpu->S, false, true, nullptr);
  if (g_br.unwind_active) return kTrovikYield;
  if (r.result >= 2) return r.result - 2;
  return 0;
}

uint32_t interp_tier_dispatch_interrupt(CpuState* cpu, uint32_t target) {
  target &= 0xFFFFFF;
  cpu_interrupt_context_enter();
  FallbackRun r;
  try {
    r = fallback_core(cpu, 0xFFFFFF, target, cpu->S, true, true, nullptr);
  } catch (...) {
    cpu_interrupt_context_leave();
    throw;
  }
  cpu_interrupt_context_leave();
  if (r.result >= 2) return r.result - 2;
  if (g_br.unwind_active) return kTrovikYield;
  return 0;
}

static uint32_t balanced_result(CpuState* cpu, uint32_t result, uint32_t site, uint16_t exit_s, uint8_t ret_bytes) {
  if (g_br.unwind_active) return kTrovikYield;
  if (result >= 2) return result - 2;
  if (result == 1) {
    if (cpu->S == (uint16_t)(exit_s + ret_bytes)) return 0;
    uint32_t skip = cpu_resolve_post_return_skip(cpu->S);
    return ((int32_t)skip > 0) ? skip : 0;
  }
  return cpu_unresolved_abandon_balanced(cpu, site, exit_s, ret_bytes);
}

static uint32_t s_wlog_interp_target() {
  static int64_t t = -2;
  if (t == -2) {
    t = -1;
    if (const char* v = std::getenv("RERIRERIRU_WLOG_INTERP_TARGET"))
      t = (int64_t)(std::strtoul(v, nullptr, 16) & 0xFFFFFF);
  }
  return (uint32_t)t;
}

namespace {
struct WlogTargetScope {
  bool on;
  int depth;
  explicit WlogTargetScope(uint32_t target) : on(target == s_wlog_interp_target()), depth(g_trovik_stack_top) {
    if (on) wlog_scope_enter("interp:scoped_target", depth);
  }
  ~WlogTargetScope() {
    if (on) wlog_scope_pop(depth);
  }
};
}  // namespace

uint32_t interp_tier_dispatch_tail(CpuState* cpu, uint32_t target, uint32_t site, uint16_t exit_s,
                                   uint8_t return_bytes) {
  target &= 0xFFFFFF;
  if (cpu_interrupt_context_active()) return interp_tier_dispatch_interrupt(cpu, target);
  if (g_br.bounce_owner_depth > 0) return interp_bridge_lle_yield_unwind(cpu, target);
  WlogTargetScope wlog(target);
  FallbackRun r = fallback_core(cpu, site, target, exit_s, false, true, nullptr);
  return balanced_result(cpu, r.result, site, exit_s, return_bytes);
}

uint32_t interp_tier_dispatch_balanced(CpuState* cpu, uint32_t target, uint32_t site, uint16_t entry_s,
                                       uint8_t return_bytes, int site_kind_flag) {
  target &= 0xFFFFFF;
  WlogTargetScope wlog(target);
  FallbackRun r;
  if (site_kind_flag == 0) {
    r = fallback_core(cpu, site, target, entry_s, false, true, nullptr);
  } else {
    tier2_cov_note_tier_hit();
    uint8_t code = bridge_entry_flag_code(cpu);
    r = FallbackRun{0, 0};
    r.result = bridge_run_inner(cpu, target, entry_s, &r.first_pc, nullptr, 0, 0, 0, false);
    int type = (g_br.unwind_active || g_br.lle_wai_yield) ? 3 : (r.result != 0 ? 1 : 0);
    tier2_record(target, r.first_pc, code, (uint8_t)site_kind_flag, type);
  }
  return balanced_result(cpu, r.result, site_kind_flag ? target : site, entry_s, return_bytes);
}

uint32_t interp_tier_dispatch_tail_ex(CpuState* cpu, uint32_t target, uint32_t site, uint16_t exit_s,
                                      uint8_t return_bytes, int site_kind_flag) {
  target &= 0xFFFFFF;
  if (cpu_interrupt_context_active()) return interp_tier_dispatch_interrupt(cpu, target);
  if (g_br.bounce_owner_depth > 0) return interp_bridge_lle_yield_unwind(cpu, target);
  return interp_tier_dispatch_balanced(cpu, target, site, exit_s, return_bytes, site_kind_flag);
}

uint32_t interp_tier_dispatch_popped_return(CpuState* cpu, uint32_t target, uint32_t site, uint16_t restore_s) {
  target &= 0xFFFFFF;
  FallbackRun r = fallback_core(cpu, site, target, cpu->S, false, true, nullptr);
  if (g_br.unwind_active) return kTrovikYield;
  if (r.result >= 2) return r.result - 2;
  if (r.result == 0) cpu->S = restore_s;
  return 0;
}

uint32_t interp_tier_dispatch_rewritten_return(CpuState* cpu, uint32_t target, uint32_t site) {
  target &= 0xFFFFFF;
  if (g_br.bounce_owner_depth > 0) {
    int base = g_br.bounce_trovik_base;
    bool paired = bridge_frames_above_base_paired(base);
    if (base < 0 || (paired && (base == 0 || !g_br.owner_exit_valid || g_br.owner_is_scheduler ||
                                (int16_t)(uint16_t)(cpu->S - g_br.owner_exit_s) <= 0)))
      return interp_bridge_lle_yield_unwind(cpu, target);
  }
  uint16_t s_before = cpu->S;
  FallbackRun r = fallback_core(cpu, site, target, cpu->S, false, true, nullptr);
  if (g_br.unwind_active) return kTrovikYield;
  if (r.result >= 2) return r.result - 2;
  if (r.result == 1) {
    uint32_t skip = cpu_resolve_post_return_skip(cpu->S);
    return ((int32_t)skip > 0) ? skip : 1;
  }
  cpu->S = s_before;
  return 0;
}

uint32_t interp_tier_run_call_frame(CpuState* cpu, uint32_t target, uint32_t site, uint8_t pushed,
                                    uint32_t* return_out) {
  target &= 0xFFFFFF;
  uint16_t entry_s = cpu->S;
  FallbackRun r = fallback_core(cpu, site, target, cpu->S, false, true, return_out);
  if (g_br.unwind_active) return kTrovikYield;
  if (r.result >= 2) return r.result - 2;
  if (r.result == 1) {
    if (cpu->S == (uint16_t)(entry_s + pushed)) return 0;
    uint32_t skip = cpu_resolve_post_return_skip(cpu->S);
    return ((int32_t)skip > 0) ? skip : 1;
  }
  cpu->S = (uint16_t)(entry_s + pushed);
  return 0;
}

uint32_t interp_tier_run_call(CpuState* cpu, uint32_t target, uint32_t site) {
  return interp_tier_run_call_frame(cpu, target, site, 2, nullptr);
}

uint32_t interp_tier_dispatch_bank_miss(CpuState* cpu, uint32_t target, uint16_t exit_s, uint8_t return_bytes) {
  target &= 0xFFFFFF;
  tier2_cov_note_tier_hit();
  uint8_t code = bridge_entry_flag_code(cpu);
  tier2_discover(target, target, code, 2, 1);
  uint32_t result = bridge_run_inner(cpu, target, exit_s, nullptr, nullptr, 0, 0, 0, false);
  int type = (g_br.unwind_active || g_br.lle_wai_yield) ? 3 : (result != 0 ? 1 : 0);
  tier2_record(target, target, code, 2, type);
  if (g_br.unwind_active) return kTrovikYield;
  if (result >= 2) return result - 2;
  if (result == 1) return 0;
  return cpu_unresolved_abandon_balanced(cpu, target, exit_s, return_bytes);
}
