// Translated-call infrastructure: the call-name stack, tail-call return
// context, unbalanced-return skip resolution, abandoned dispatches, the
// interrupt-context depth, the DRAM-refresh charge and the watchdog.
#pragma once

#include <cstdint>
#include <cstdio>

struct CpuState;
struct Snes;

constexpr uint32_t kTrovikYield = 0x40000000u;
constexpr int kTrovikStackMax = 64;

extern const char* g_trovik_stack[kTrovikStackMax];
extern int g_trovik_stack_top;
extern uint16_t g_cpu_entry_s[kTrovikStackMax];
extern uint8_t g_cpu_entry_return_frame[kTrovikStackMax];
extern uint8_t g_cpu_entry_s_valid[kTrovikStackMax];
extern uint8_t g_cpu_entry_tailcall[kTrovikStackMax];
extern const char* g_last_trovik_func;
// Pushes dropped at the depth limit, not yet consumed by pops.
extern int g_trovik_stack_dropped;

extern uint8_t g_tailcall_context_valid;
extern uint16_t g_tailcall_entry_s;
extern uint8_t g_tailcall_hrv;
extern int32_t g_interrupt_context_depth;

void TrovikStackPush(const char* name);
void TrovikStackPushInterpreter(const char* name);
const char* TrovikStackPop();
const char* TrovikStackPopYield();
void TrovikStackDump();
void trovik_dump_frame_array(FILE* f, uint16_t ret_s);
void TrovikStackBalDumpStderr();
void TrovikStackBalDumpJson(FILE* f);
const void* trovik_snap_lookup();

struct TailcallContext {
  uint8_t valid;
  uint16_t entry_s;
  uint8_t hrv;
};
void cpu_tailcall_inherit_return_context(uint16_t entry_s, uint8_t hrv);
int cpu_take_tailcall_return_context(uint16_t* out_s, uint8_t* out_hrv);
void cpu_tailcall_context_save(TailcallContext* rec);
void cpu_tailcall_context_restore(const TailcallContext* rec);

uint32_t cpu_resolve_ancestor_skip(uint16_t ret_s);
uint32_t cpu_resolve_post_return_skip(uint16_t s_after);

uint32_t cpu_unresolved_abandon_balanced(CpuState* cpu, uint32_t site, uint16_t entry_s, uint8_t hrv);
void CpuUnresolvedAbandonDumpJson(FILE* f);
uint64_t cpu_unresolved_abandon_total();

int32_t cpu_interrupt_context_enter();
int32_t cpu_interrupt_context_leave();
bool cpu_interrupt_context_active();

void snes_refresh_charge();
// Refresh state: master clock charged up to (0 = nothing yet) and the
// cycles carried toward the next whole line.
extern uint64_t g_refresh_charged_upto;
extern uint64_t s_refresh_phase;
// snes_refresh_charge for a clock that moved less than a line (the common
// case after one instruction) without the call.
inline __attribute__((always_inline)) void snes_refresh_charge_at(uint64_t now) {
  if (g_refresh_charged_upto && now >= g_refresh_charged_upto) [[likely]] {
    uint64_t elapsed = s_refresh_phase + now - g_refresh_charged_upto;
    if (elapsed < 1364) [[likely]] {
      s_refresh_phase = elapsed;
      g_refresh_charged_upto = now;
      return;
    }
  }
  snes_refresh_charge();
}
void snes_refresh_exempt();
void snes_refresh_state_get(uint64_t* out_phase, uint64_t* out_upto);
void snes_refresh_state_set(uint64_t phase, uint64_t upto);
void rtl_snes_charge_master_cycles(Snes* snes, uint64_t n);

// Watchdog. The clock is wall time in milliseconds (monotonic); tests may
// replace it (null restores the real one).
extern int32_t g_watchdog_enabled;
extern int32_t g_watchdog_tripped;
void WatchdogFrameStart();
// A cut-off throws WatchdogCutoff; RtlRunFrame catches it. The bridge keeps
// its bookkeeping in scope guards, so every level it unwinds is restored.
struct WatchdogCutoff {};
void WatchdogCheck();
// WatchdogCheck's calls since its last look at the clock, and that look (every
// 10000th call): for callers that keep the rest of it in line.
extern uint32_t g_watchdog_counter;
void WatchdogCheckClock();
// Where the last look was made: the translated block (bank << 16 | address)
// whose start made it, 0 when no block did. The cut-off's report names it.
extern uint32_t g_watchdog_pc24;
void watchdog_set_clock(uint64_t (*now_ms)());
uint64_t watchdog_now_ms();
