// The interpreter bridge's process-wide state, the frame drivers' controls,
// the bridge's block of the rollback residue and its configuration. The
// rest lives beside it: the run entry points (interp_bridge_runs.cpp), the
// run loop (interp_bridge_loop*.cpp), the protocol for translated code
// (_protocol), the fallback dispatch family (_fallback), the bus callbacks
// (_bus, _bus_io, _rom_window), the APU hand-over (_apu), the beam
// catch-up (_beam), the switches (_switches) and the rings (_rings).
#include "runtime/core/bridge/interp_bridge.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/core/cpu_state.h"
#include "runtime/core/program_module.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/snes.h"

constinit InterpBridgeState g_br{};

// What the layers below reach the bridge through, set before main: the
// dispatch's interpreter fallback, the audio pull's settle of the cycles the
// bridge owes the APU, and the recent-steps dump of a fault report.
[[maybe_unused]] static const bool s_installed = [] {
  cpu_dispatch_set_fallback({interp_tier_run_call, interp_tier_run_call_frame, interp_tier_dispatch_popped_return});
  rtl_apu_set_settle(interp_bridge_apu_settle_locked);
  g_interp_recent_dump_hook = interp_bridge_dump_recent;
  return true;
}();

uint64_t g_interp_bridge_steps;
uint64_t g_interp_bridge_bounces;
uint64_t g_interp_bridge_write_epoch;
InterpPcHook g_interp_bridge_pc_hook;
InterpPcHook g_interp_bridge_bounce_hook;
InterpStepCapHook g_interp_bridge_step_cap_hook;

PreOpcodeHookEntry s_pre_opcode_hooks[kPreOpcodeHookMax];
int s_pre_opcode_hook_count;
uint32_t s_lle_bounce_exclusions[kBounceExclusionMax];
int s_lle_bounce_exclusion_count;

void interp_bridge_reset_scheduling_state() {
  g_br.lle_sched_depth = 0;
  g_br.interp_bridge_depth = 0;
  g_br.bounce_owner_depth = 0;
  g_br.bounce_trovik_base = -1;
  g_br.owner_exit_s = 0;
  g_br.owner_exit_valid = false;
  g_br.owner_is_scheduler = false;
  g_br.unwind_active = false;
  g_br.unwind_pc24 = 0;
  g_br.unwind_owner_depth = 0;
  g_br.unwind_is_deadline = false;
  g_br.next_unwind_is_deadline = false;
  g_br.sched_yield_pc = 0;
  g_br.sched_yield_flag_addr = 0;
  g_br.sched_yield_flag_value = 0;
  g_br.bus_timing_active = false;
  g_interp_apu_driving = 0;
  g_interp_wlog_pc24 = 0;
}

// ---- frame-driver controls ----

void interp_bridge_set_master_deadline(uint64_t master) { g_br.lle_master_deadline = master; }
uint32_t interp_bridge_lle_resume_pc() { return g_br.lle_resume_pc24; }

void interp_bridge_set_lle_resume_pc(uint32_t pc24) {
  interp_note_resume(g_br.lle_resume_pc24, pc24, kSiteExternal, kResumeSet, g_cpu.S);
  g_br.lle_resume_pc24 = pc24 & 0xFFFFFF;
}

bool interp_bridge_lle_took_wai() {
  bool v = g_br.lle_wai_yield;
  g_br.lle_wai_yield = false;
  return v;
}

bool interp_bridge_lle_took_quiescent() {
  bool v = g_br.lle_quiescent_yield;
  g_br.lle_quiescent_yield = false;
  return v;
}

// ---- rollback block ----

uint32_t interp_bridge_rb_state_size() { return kInterpBridgeRbStateSize; }

static void put64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
static void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
static uint64_t get64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
static uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void interp_bridge_rb_state_save(uint8_t* b) {
  if (!b) return;
  std::memset(b, 0, kInterpBridgeRbStateSize);
  std::memcpy(b, "SRBI", 4);
  put64(b + 8, g_br.apu_pending_master);
  put64(b + 16, g_interp_bridge_write_epoch);
  put64(b + 24, g_br.continuous_read_epoch);
  put64(b + 32, g_br.dynamic_progress_epoch);
  put64(b + 40, g_br.bus_master);
  put32(b + 48, g_br.bus_cycles);
  put32(b + 52, g_br.bus_timing_active ? 1 : 0);
  put32(b + 56, g_br.lle_resume_pc24);
  put32(b + 60, g_br.lle_wai_yield ? 1 : 0);
  put64(b + 64, g_br.lle_master_deadline);
  for (int i = 0; i < 64; i++) {
    uint8_t* p = b + 72 + i * 8;
    put32(p, g_br.dyn[i].addr);
    p[4] = g_br.dyn[i].value;
    p[5] = g_br.dyn[i].valid;
  }
}

void interp_bridge_rb_state_load(const uint8_t* b) {
  if (!b || std::memcmp(b, "SRBI", 4) != 0) return;
  g_br.apu_batch_master = 0;  // time of the timeline being left
  g_br.apu_pending_master = get64(b + 8);
  g_interp_bridge_write_epoch = get64(b + 16);
  g_br.continuous_read_epoch = get64(b + 24);
  g_br.dynamic_progress_epoch = get64(b + 32);
  g_br.bus_master = get64(b + 40);
  g_br.bus_cycles = get32(b + 48);
  g_br.bus_timing_active = get32(b + 52) != 0;
  uint32_t resume = get32(b + 56) & 0xFFFFFF;
  g_br.lle_wai_yield = get32(b + 60) != 0;
  g_br.lle_master_deadline = get64(b + 64);
  for (int i = 0; i < 64; i++) {
    const uint8_t* p = b + 72 + i * 8;
    g_br.dyn[i].addr = get32(p);
    g_br.dyn[i].value = p[4];
    g_br.dyn[i].valid = p[5] ? 1 : 0;
  }
  if (resume != g_br.lle_resume_pc24)
    interp_note_resume(g_br.lle_resume_pc24, resume, kSiteRollback, kResumeRestore, 0);
  g_br.lle_resume_pc24 = resume;
}

// ---- configuration ----

void interp_bridge_set_lle_bounce_exclusions(const uint32_t* list, int n) {
  if (n < 0 || !list) n = 0;
  if (n > kBounceExclusionMax) n = kBounceExclusionMax;
  for (int i = 0; i < n; i++) s_lle_bounce_exclusions[i] = list[i] & 0xFFFFFF;
  s_lle_bounce_exclusion_count = n;
}

int interp_bridge_set_scheduler_aot_policy(int p) {
  g_br.scheduler_aot_policy = p < 0 ? -1 : (p ? 1 : 0);
  return g_br.scheduler_aot_policy;
}

bool interp_bridge_add_pre_opcode_hook(uint32_t pc24, InterpPreOpcodeHook hook) {
  if (!hook) return false;
  uint32_t key = pc24 & 0x7FFFFF;
  for (int i = 0; i < s_pre_opcode_hook_count; i++)
    if (s_pre_opcode_hooks[i].addr23 == key && s_pre_opcode_hooks[i].hook == hook) return true;
  if (s_pre_opcode_hook_count >= kPreOpcodeHookMax) return false;
  s_pre_opcode_hooks[s_pre_opcode_hook_count++] = PreOpcodeHookEntry{key, hook};
  return true;
}

void interp_bridge_set_pre_opcode_hook(uint32_t pc24, InterpPreOpcodeHook hook) {
  if (!hook) {
    s_pre_opcode_hook_count = 0;
    return;
  }
  uint32_t key = pc24 & 0x7FFFFF;
  for (int i = 0; i < s_pre_opcode_hook_count; i++) {
    if (s_pre_opcode_hooks[i].addr23 == key) {
      s_pre_opcode_hooks[i].hook = hook;
      return;
    }
  }
  if (s_pre_opcode_hook_count >= kPreOpcodeHookMax) {
    static bool warned = false;
    if (!warned) {
      warned = true;
      std::fprintf(stderr, "[interp_bridge] pre-opcode hook table full (%d); pc=$%06X ignored\n", kPreOpcodeHookMax,
                   pc24 & 0xFFFFFF);
    }
    return;
  }
  s_pre_opcode_hooks[s_pre_opcode_hook_count++] = PreOpcodeHookEntry{key, hook};
}

void interp_bridge_set_main_pre_opcode_hook(Interp816PreOpcodeHookFn hook, void* ctx, bool registers_only,
                                            int only_opcode) {
  g_br.main_hook = hook;
  g_br.main_hook_ctx = ctx;
  g_br.main_hook_registers_only = hook && registers_only;
  g_br.main_hook_only = hook && only_opcode >= 0 && only_opcode <= 0xFF ? only_opcode : -1;
}

void interp_bridge_pre_opcode_redirect(uint32_t pc24) {
  g_br.pre_opcode_redirect_pc24 = pc24 & 0xFFFFFF;
  g_br.pre_opcode_redirect_valid = true;
}

void interp_bridge_reset_dynamic_cache() { std::memset(g_br.dyn, 0, sizeof g_br.dyn); }

int interp816_opcode_hook() { return 0; }
