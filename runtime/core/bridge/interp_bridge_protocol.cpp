// The protocol translated code follows with the bridge: the deadline test
// at block boundaries, the yield back to the scheduler and the ownership
// tests of a bounce.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"

const uint64_t& g_interp_bridge_master_deadline = g_br.lle_master_deadline;

bool interp_bridge_lle_master_deadline_reached(CpuState* cpu) {
  if (!cpu) return false;
  bool passed = g_br.lle_master_deadline != 0 && cpu->master_cycles >= g_br.lle_master_deadline;
  bool fire = passed && g_br.lle_sched_depth > 0 && g_br.bounce_owner_depth > 0;
  if (passed) {
    static int diag = -1;
    static int suppressed_lines, fired_lines;
    if (diag < 0) diag = std::getenv("RERIRERIRU_DEADLINE_DIAG") ? 1 : 0;
    if (diag == 1) {
      if (!fire && suppressed_lines < 8) {
        suppressed_lines++;
        std::fprintf(stderr,
                     "[deadline_diag] past deadline but suppressed: sched_depth=%d bounce_owner_depth=%d "
                     "master=%llu deadline=%llu\n",
                     g_br.lle_sched_depth, g_br.bounce_owner_depth, (unsigned long long)cpu->master_cycles,
                     (unsigned long long)g_br.lle_master_deadline);
      } else if (fire && fired_lines < 4) {
        fired_lines++;
        std::fprintf(stderr,
                     "[deadline_diag] FIRED master=%llu deadline=%llu sched=%d bounce=%d S=%04X X=%04X Y=%04X "
                     "DB=%02X D=%04X PB=%02X m=%u x=%u\n",
                     (unsigned long long)cpu->master_cycles, (unsigned long long)g_br.lle_master_deadline,
                     g_br.lle_sched_depth, g_br.bounce_owner_depth, cpu->S, cpu->X, cpu->Y, cpu->DB, cpu->D,
                     cpu->PB, cpu->flag_m, cpu->flag_x);
      }
    }
  }
  if (fire) g_br.next_unwind_is_deadline = true;
  return fire;
}

static void trap_yield_trace(uint32_t pc24) {
  static int read = 0;
  static unsigned long lo = 1, hi = 0;
  if (!read) {
    read = 1;
    if (const char* v = std::getenv("RERIRERIRU_TRAP_YIELD"))
      if (std::sscanf(v, "%lx-%lx", &lo, &hi) != 2) lo = 1, hi = 0;
  }
  if (pc24 >= lo && pc24 <= hi) {
    std::fprintf(stderr, "[trap-yield] f%d resume=$%06X S=$%04X func=%s deadline=%d depth=%d\n", snes_frame_counter,
                 pc24, g_cpu.S, g_last_trovik_func ? g_last_trovik_func : "?", g_br.next_unwind_is_deadline ? 1 : 0,
                 g_br.interp_bridge_depth);
    std::fflush(stderr);
  }
}

uint32_t interp_bridge_lle_yield_unwind(CpuState* cpu, uint32_t resume_pc24) {
  resume_pc24 &= 0xFFFFFF;
  trap_yield_trace(resume_pc24);
  cpu_take_tailcall_return_context(nullptr, nullptr);
  interp_note_resume(g_br.unwind_active ? g_br.unwind_pc24 : 0, resume_pc24, kSiteYieldPrimitive, kResumeUnwindArm,
                     cpu ? cpu->S : 0);
  g_br.unwind_pc24 = resume_pc24;
  g_br.unwind_active = true;
  g_br.unwind_owner_depth = g_br.bounce_owner_depth;
  g_br.unwind_is_deadline = g_br.next_unwind_is_deadline;
  g_br.next_unwind_is_deadline = false;
  return kTrovikYield;
}

bool bridge_frames_above_base_paired(int base) {
  if (base < 0 || base + 1 >= g_trovik_stack_top) return true;
  for (int d = base + 1; d < g_trovik_stack_top; d++)
    if (g_cpu_entry_s[d] != g_cpu_entry_s[base]) return false;
  return true;
}

bool interp_bridge_has_direct_paired_bounce() {
  if (g_br.bounce_owner_depth <= 0) return false;
  return bridge_frames_above_base_paired(g_br.bounce_trovik_base);
}

bool interp_bridge_return_targets_owner(uint16_t return_s, uint16_t s) {
  int base = g_br.bounce_trovik_base;
  if (g_br.bounce_owner_depth <= 0 || base < 0 || !g_br.owner_exit_valid) return false;
  if (base >= g_trovik_stack_top) return false;
  if ((int16_t)(uint16_t)(return_s - g_cpu_entry_s[base]) <= 0) return false;
  return g_br.owner_is_scheduler || (int16_t)(uint16_t)(s - g_br.owner_exit_s) <= 0;
}

bool interp_bridge_in_lle_scheduler() { return g_br.lle_sched_depth > 0; }
