// The bridge's run entry points and the bookkeeping every run shares: the
// scheduling and owner fields it sets and restores, and the name it goes by
// on the call-name stack.
#include <cstdint>
#include <cstdio>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/machine/snes.h"
#include "snes/video/ppu.h"

// The name each interpreted entry goes by on the call-name stack.
struct ScopeName {
  char name[20];
  uint32_t pc;
  bool used;
};
static ScopeName s_interp_scope[4096];

const char* bridge_run_name(uint32_t pc24) {
  uint32_t slot = (uint32_t)(pc24 * 0x9E3779B1u) % 4096u;
  for (int i = 0; i < 4096; i++) {
    ScopeName& s = s_interp_scope[(slot + i) % 4096];
    if (!s.used) {
      s.used = true;
      s.pc = pc24;
      std::snprintf(s.name, sizeof s.name, "interp@$%06X", pc24);
      return s.name;
    }
    if (s.pc == pc24) return s.name;
  }
  return "interp@(table full)";
}

namespace {
// Saves what a run changes and restores it on every way out, including a
// watchdog cut-off unwinding through the run.
struct RunScope {
  uint8_t saved_apu_driving;
  int32_t saved_yield_pc;
  uint16_t saved_flag_addr;
  uint8_t saved_flag_value;
  uint16_t saved_owner_exit_s;
  bool saved_owner_exit_valid;
  bool saved_owner_is_scheduler;
  const char* saved_last_func;
  bool scheduler;
  bool check_stale;

  RunScope(uint32_t entry, uint16_t exit_s, int32_t mode, uint16_t flag_addr, uint8_t flag_value, bool check)
      : saved_apu_driving(g_interp_apu_driving),
        saved_yield_pc(g_br.sched_yield_pc),
        saved_flag_addr(g_br.sched_yield_flag_addr),
        saved_flag_value(g_br.sched_yield_flag_value),
        saved_owner_exit_s(g_br.owner_exit_s),
        saved_owner_exit_valid(g_br.owner_exit_valid),
        saved_owner_is_scheduler(g_br.owner_is_scheduler),
        saved_last_func(g_last_trovik_func),
        scheduler(mode != 0),
        check_stale(check) {
    g_interp_apu_driving = 1;
    if (scheduler) {
      g_br.lle_sched_depth++;
      if (mode != -2) {
        g_br.sched_yield_pc = mode;
        g_br.sched_yield_flag_addr = flag_addr;
        g_br.sched_yield_flag_value = flag_value;
      }
    }
    g_br.owner_is_scheduler = scheduler;
    g_br.owner_exit_s = exit_s;
    g_br.owner_exit_valid = true;
    g_br.interp_bridge_depth++;
    const char* name = bridge_run_name(entry);
    g_last_trovik_func = name;
    TrovikStackPushInterpreter(name);
  }
  ~RunScope() {
    g_interp_wlog_pc24 = 0;
    TrovikStackPop();
    g_br.interp_bridge_depth--;
    g_last_trovik_func = saved_last_func;
    g_br.owner_exit_s = saved_owner_exit_s;
    g_br.owner_exit_valid = saved_owner_exit_valid;
    g_br.owner_is_scheduler = saved_owner_is_scheduler;
    g_br.sched_yield_pc = saved_yield_pc;
    g_br.sched_yield_flag_addr = saved_flag_addr;
    g_br.sched_yield_flag_value = saved_flag_value;
    if (scheduler) {
      g_br.lle_sched_depth--;
      if (check_stale && g_br.unwind_active) {
        g_br.unwind_active = false;
        g_br.unwind_owner_depth = 0;
        g_br.unwind_is_deadline = false;
        g_br.next_unwind_is_deadline = false;
        std::fprintf(stderr, "[interp_bridge] stale LLE yield unwind cleared at scheduler exit (pc=$%06X)\n",
                     g_br.unwind_pc24);
      }
    }
    g_interp_apu_driving = saved_apu_driving;
  }
};
}  // namespace

uint32_t bridge_run_inner(CpuState* cpu, uint32_t entry, uint16_t exit_s, uint32_t* first_step_out,
                         uint32_t* return_out, int32_t mode, uint16_t flag_addr, uint8_t flag_value,
                         bool interrupt) {
  entry &= 0xFFFFFF;
  RunScope scope(entry, exit_s, mode, flag_addr, flag_value, true);
  InterpRunArgs args{entry, exit_s, first_step_out, return_out, mode, flag_addr, flag_value, false, nullptr, 0,
                     interrupt};
  return interp_run_loop(cpu, args);
}

uint32_t interp_bridge_run_until_quiescent(CpuState* cpu, uint32_t pc24) {
  return bridge_run_inner(cpu, pc24, cpu->S, nullptr, nullptr, -2, 0, 0, false);
}

uint32_t interp_bridge_run_interrupt(CpuState* cpu, uint32_t pc24) {
  if (cpu->stopped) return 1;  // STP ignores interrupts
  cpu->waiting = 0;            // any interrupt wakes WAI
  ppudma_note_interrupt();
  // An interrupt enters with IRQs masked and decimal mode off, in the
  // vector's bank, whatever the interrupted code had.
  cpu->flag_i = 1;
  cpu->flag_d = 0;
  cpu->PB = (uint8_t)(pc24 >> 16);
  cpu_mirrors_to_p(cpu);
  return bridge_run_inner(cpu, pc24, cpu->S, nullptr, nullptr, 0, 0, 0, true);
}

uint32_t interp_bridge_run(CpuState* cpu, uint32_t pc24) {
  return bridge_run_inner(cpu, pc24, cpu->S, nullptr, nullptr, 0, 0, 0, false);
}

uint32_t interp_bridge_run_loop(CpuState* cpu, uint32_t pc24, uint32_t yield_pc, uint16_t flag_addr,
                                uint8_t flag_value) {
  int32_t mode = (int32_t)(yield_pc & 0xFFFFFF);
  if (mode == 0 || mode == -2) mode = -2;
  return bridge_run_inner(cpu, pc24, cpu->S, nullptr, nullptr, mode, flag_addr, flag_value, false);
}

uint32_t interp_bridge_run_scheduler(CpuState* cpu, uint32_t pc24, uint32_t yield_pc, uint16_t flag_addr) {
  return interp_bridge_run_loop(cpu, pc24, yield_pc, flag_addr, 0);
}

uint32_t interp_bridge_resume_task(CpuState* cpu, uint32_t pc24, uint16_t exit_s, const uint32_t* stops,
                                   int count) {
  pc24 &= 0xFFFFFF;
  RunScope scope(pc24, exit_s, 0, 0, 0, false);
  InterpRunArgs args{pc24, exit_s, nullptr, nullptr, 0, 0, 0, true, stops, count, false};
  return interp_run_loop(cpu, args);
}
