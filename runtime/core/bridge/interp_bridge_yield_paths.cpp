// The paths that need a yield address. Yield-flag scheduler runs, and plain
// runs nested inside one, watch for the guest waiting on the scheduler's
// flag or polling without progress, and hand control back instead of
// spinning until the step cap. Nothing in this system starts a yield-flag
// run, so none of them acts in the game.
#include <cstdint>

#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/bridge/interp_bridge_loop_diag.h"
#include "runtime/core/bridge/interp_bridge_run.h"

static bool pollgate_enabled() {
  static int off = -1;
  return !bridge_switch_on(&off, "RERIRERIRU_NO_POLLGATE");
}

static inline uint16_t pack_flags(const Interp816& in) {
  return (uint16_t)(in.flag_c | (in.flag_z << 1) | (in.flag_v << 2) | (in.flag_n << 3) | (in.flag_i << 4) |
                    (in.flag_d << 5) | (in.flag_m << 6) | (in.flag_x << 7) | (in.flag_e << 8));
}

static bool same_poll_state(const BridgePollRecord& a, const BridgePollRecord& b) {
  return a.pc == b.pc && a.a == b.a && a.x == b.x && a.y == b.y && a.s == b.s && a.d == b.d && a.db == b.db &&
         a.pb == b.pb && a.flags == b.flags && a.write_epoch == b.write_epoch && a.read_epoch == b.read_epoch;
}

// A code byte for the gates: a real bus read that does not count as volatile.
static uint8_t gate_peek(CpuState* cpu, uint32_t bank, uint32_t addr) {
  uint64_t v = g_br.volatile_read_epoch;
  uint8_t b = bridge_bus_read(cpu, bank | (addr & 0xFFFF));
  g_br.volatile_read_epoch = v;
  return b;
}

static void arm_yield(uint8_t site, uint32_t to, uint16_t sp) {
  interp_note_resume(g_br.unwind_active ? g_br.unwind_pc24 : 0, to, site, kResumeUnwindArm, sp);
  g_br.unwind_active = true;
  g_br.unwind_pc24 = to & 0xFFFFFF;
  g_br.unwind_owner_depth = g_br.interp_bridge_depth - 1;
  g_br.unwind_is_deadline = false;
}

// Scheduler runs end their slice at `to`; plain runs arm a yield for the
// level that owns the scheduler.
static void cooperative_yield(bool scheduler, uint8_t site, uint32_t to, uint16_t sp) {
  if (scheduler)
    resume_set(to, site, sp);
  else
    arm_yield(site, to, sp);
}

bool bridge_yield_paths(BridgeRun& r, uint32_t pc, uint32_t step, bool watch) {
  CpuState* cpu = r.cpu;
  Interp816& in = r.in;
  const InterpRunArgs& args = *r.args;
  const bool scheduler = r.scheduler, plain_like = r.plain_like;
  BridgeYieldGate& g = r.gate;
  const uint32_t prev_pc = r.prev_pc;
  const bool first_step = r.first_step;
  const bool flag_run = scheduler && args.mode != -2;
  const bool nested = plain_like && g_br.lle_sched_depth > 0 && g_br.sched_yield_pc != 0 &&
                      g_br.sched_yield_pc != -2 && g_br.interp_bridge_depth >= 2;
  if (!flag_run && !nested) return false;
  const uint32_t bank = pc & 0xFF0000;
  if (pollgate_enabled()) {
    if (!first_step && (prev_pc & 0xFF0000) == bank && pc <= prev_pc && prev_pc - pc <= 64) {
      BridgePollRecord cur{pc,    in.a,  in.x,  in.y,  in.sp, in.dp, in.db, in.pb, pack_flags(in),
                           g_interp_bridge_write_epoch, g_br.volatile_read_epoch, (int64_t)step, true};
      int slot = -1;
      for (int i = 0; i < 4; i++)
        if (g.rec[i].used && g.rec[i].pc == pc) slot = i;
      if (slot >= 0 && (int64_t)step - g.rec[slot].step <= 256 && same_poll_state(g.rec[slot], cur)) {
        cooperative_yield(scheduler, kSiteStablePoll, pc, in.sp);
        return true;
      }
      if (slot < 0) {
        slot = g.next;
        g.next = (g.next + 1) & 3;
      }
      g.rec[slot] = cur;
    }
    if (in.flag_z && gate_peek(cpu, bank, pc) == 0xF0) {
      // BEQ back to "LDA $4218 / BNE +5 / LDA $4219": a wait for a joypad press.
      static const uint8_t kJoypadWait[8] = {0xAD, 0x18, 0x42, 0xD0, 0x05, 0xAD, 0x19, 0x42};
      int8_t off = (int8_t)gate_peek(cpu, bank, pc + 1);
      bool wait = off < 0;
      for (int i = 0; i < 8 && wait; i++) wait = gate_peek(cpu, bank, pc - 8 + i) == kJoypadWait[i];
      if (wait) {
        cooperative_yield(scheduler, kSiteJoypadWait, bank | ((pc + 2 + off) & 0xFFFF), in.sp);
        return true;
      }
    }
  }
  const uint32_t ypc = (uint32_t)(flag_run ? args.mode : g_br.sched_yield_pc);
  if ((pc & 0x7FFFFF) != (ypc & 0x7FFFFF)) return false;
  const uint16_t faddr = flag_run ? args.flag_addr : g_br.sched_yield_flag_addr;
  const uint8_t want = flag_run ? args.flag_value : g_br.sched_yield_flag_value;
  const uint8_t flag = bridge_bus_read(cpu, faddr);  // the flag's bank-$00 address
  if (!flag_run) {
    if (flag != want) return false;
    arm_yield(kSiteNestedHandoff, pc, in.sp);
    if (watch && bridge_ibr_watched(args.entry)) bridge_ibr_nested_handoff(pc, in.sp, flag);
    return true;
  }
  bridge_yield_diag(in, pc, flag, want);
  if (flag == want) {
    resume_set(pc, kSiteYieldFlag, in.sp);
    return true;
  }
  // "LDA flag / BNE -5": the wait itself. Read the flag as a byte from the
  // program's bank, and give the slice back after a few passes.
  if (gate_peek(cpu, bank, pc) == 0xAD && gate_peek(cpu, bank, pc + 1) == (uint8_t)faddr &&
      gate_peek(cpu, bank, pc + 2) == (uint8_t)(faddr >> 8) && gate_peek(cpu, bank, pc + 3) == 0xD0 &&
      gate_peek(cpu, bank, pc + 4) == 0xFB) {
    in.flag_m = 1;
    in.db = in.pb;
    if (step > 16) return true;
  }
  return false;
}
