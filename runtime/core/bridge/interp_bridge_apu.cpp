// The bridge's hand-over of guest time to the APU: pending master cycles
// become APU cycles, run at once (the literal form) or, in the fast form,
// worked out and owed until anything looks at the APU, with the writing
// steps' hand-overs batched while that is exact.
#include <cstdint>

#include "base/audio_lock.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_bus.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_seams.h"

static bool cart_is_sa1() {
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  return cart && cart->type == kCartSa1 && cart->sa1;
}

// Whether the hand-over leaves APU time to the frame timeline alone.
static bool apu_by_timeline(const Snes* snes) {
  bool sa1 = cart_is_sa1();
  bool timeline = rtl_apu_frame_timeline_active();
  if (!rtl_apu_extended_frame_timing()) return sa1 && timeline;
  if (!snes->apu) return sa1 && timeline;
  return (!sa1 && snes->apu->anchorValid && timeline) || (sa1 && timeline);
}

static void apu_take_batch();

void interp_bridge_apu_settle_locked() {
  apu_take_batch();
  uint64_t n = g_br.apu_owed_cycles;
  if (!n) return;
  g_br.apu_owed_cycles = 0;
  Apu* apu = g_snes ? g_snes->apu : nullptr;
  if (!apu) return;
  audio_trace_set_producer(1);
  apu_runCycles(apu, n);
  audio_trace_set_producer(0);
}

void interp_bridge_apu_settle() {
  apu_take_batch();
  if (!g_br.apu_owed_cycles) return;
  RtlApuLock();
  interp_bridge_apu_settle_locked();
  RtlApuUnlock();
}

void interp_bridge_forget_owed() {
  g_br.apu_owed_cycles = 0;
  g_br.apu_batch_master = 0;
  g_br.beam_owed = false;
  g_br.beam_sync_at = 0;
}
uint64_t interp_bridge_apu_owed_cycles() { return g_br.apu_owed_cycles; }
uint64_t interp_bridge_apu_batched_master() { return g_br.apu_batch_master; }

// The owed cycles, then the pending time.
bool bridge_apu_flush_locked() {
  interp_bridge_apu_settle_locked();
  if (!g_br.apu_pending_master) return false;
  Snes* snes = g_snes;
  if (!snes) {
    g_br.apu_pending_master = 0;
    return false;
  }
  g_apu_last_sync_master = g_cpu.master_cycles;
  if (!apu_by_timeline(snes)) {
    snes_owe_apu_master(snes, g_br.apu_pending_master);
    snes_catchupApu(snes);
  }
  const bool synced = rtl_sync_apu_to_cpu_locked();
  g_br.apu_pending_master = 0;
  return synced;
}

void bridge_apu_flush() {
  if (bridge_interp_noapu()) {
    interp_bridge_apu_settle();
    g_br.apu_pending_master = 0;
    return;
  }
  apu_take_batch();
  if (!g_br.apu_owed_cycles && (!g_br.apu_pending_master || !g_snes)) {
    if (!g_snes) g_br.apu_pending_master = 0;
    return;
  }
  RtlApuLock();
  bridge_apu_flush_locked();
  RtlApuUnlock();
}

// The cycle budget of the CPU-port guest-clock sync.
static constexpr uint64_t kApuSyncBudget = 1048576;

// Whether the accounted form of the hand-over applies: no port write is
// queued (the queue is what could make a run stop short or overshoot) and
// the machine's own APU is the one the sync drives.
static inline bool apu_accountable(Apu* apu) {
  return !interp_bridge_reference_mode() && !bridge_interp_noapu() && apu && g_interp_apu_driving &&
         apu->queueHead == apu->queueTail && rtl_apu_machine() == apu;
}

// The guest-clock sync of an accounted hand-over on the frame timeline,
// after its catch-up: the cycles it would run to the anchored target are
// owed.
static inline __attribute__((always_inline)) void apu_account_sync(Apu* apu) {
  if (!apu->anchorValid) return;
  uint64_t stamp = rtl_apu_guest_stamp_at(g_cpu.master_cycles, snes_frame_counter);
  if (stamp < apu->anchorGuest) return;
  uint64_t target = apu->anchorApu + (stamp - apu->anchorGuest);
  if (target < apu->lastDue) target = apu->lastDue;
  uint64_t clock = apu->apuClock + g_br.apu_owed_cycles;
  if (clock >= target) return;
  if (target - clock > kApuSyncBudget) {
    // The sync would run out of budget: let it do so for real.
    RtlApuLock();
    interp_bridge_apu_settle_locked();
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
    return;
  }
  g_br.apu_owed_cycles += target - clock;
  audio_trace_on_guest_sync(0, target - clock);
}

// bridge_apu_flush of `master` worked out without running the APU: the
// catch-up budget and the guest-clock sync move exactly as they would, and
// the cycles they would run are owed.
static inline __attribute__((always_inline)) void apu_account(Snes* snes, Apu* apu, uint64_t master) {
  uint64_t run = 0;
  if (!apu_by_timeline(snes)) run = snes_owe_and_take_apu(snes, master);
  if (!rtl_apu_frame_timeline_active()) {
    // The sync without a timeline is one more catch-up (this run drives the APU).
    g_br.apu_owed_cycles += run + snes_take_apu_catchup(snes);
    return;
  }
  g_br.apu_owed_cycles += run;
  apu_account_sync(apu);
}

void bridge_apu_step_flush() {
  if (!g_br.apu_pending_master) return;
  apu_take_batch();
  Snes* snes = g_snes;
  Apu* apu = snes ? snes->apu : nullptr;
  if (!apu_accountable(apu)) {
    bridge_apu_flush();
    return;
  }
  g_br.apu_accounted++;
  g_apu_last_sync_master = g_cpu.master_cycles;
  uint64_t master = g_br.apu_pending_master;
  g_br.apu_pending_master = 0;
  apu_account(snes, apu, master);
}

// Batching the writing steps' hand-overs. The accounted hand-over of a sum
// equals the hand-overs of its parts exactly while the catch-up budget is
// empty and the sum stays far below one burst (the owed time converts with
// an integer remainder, so the parts add up), and no guest-clock sync
// follows (no port write has anchored the timeline). All of that can only
// change through a port access, a bounce, a hook or the frame's edges, and
// each of those takes the batch first.

// Whether a new batch may open now (the conditions above).
static inline bool apu_batch_may_open() {
  Snes* snes = g_snes;
  Apu* apu = snes ? snes->apu : nullptr;
  return apu_accountable(apu) && snes->apuCatchupCycles == 0 && !(rtl_apu_frame_timeline_active() && apu->anchorValid);
}

// The literal form of bridge_apu_write_step: the batch test, then the
// per-step hand-over as bridge_apu_step_flush makes it.
static void apu_write_step_literal() {
  // A batch that is there was found exact and nothing has taken it since.
  if (g_br.apu_batch_master + g_br.apu_pending_master < kApuBatchLimit &&
      (g_br.apu_batch_master || apu_batch_may_open())) {
    bridge_apu_batch_pending();
    return;
  }
  bridge_apu_step_flush();
}

void bridge_apu_write_step() {
  const uint64_t master = g_br.apu_pending_master;
  if (!master) return;
  if (g_br.apu_batch_master || apu_literal()) {
    apu_write_step_literal();
    return;
  }
  // No batch: the same tests as the literal form's, each asked once (a port
  // write that anchored the timeline keeps every writing step here).
  Snes* snes = g_snes;
  Apu* apu = snes ? snes->apu : nullptr;
  if (!apu_accountable(apu)) {
    bridge_apu_flush();
    return;
  }
  if (master < kApuBatchLimit && snes->apuCatchupCycles == 0 &&
      !(rtl_apu_frame_timeline_active() && apu->anchorValid)) {
    bridge_apu_batch_pending();
    return;
  }
  g_br.apu_accounted++;
  g_apu_last_sync_master = g_cpu.master_cycles;
  g_br.apu_pending_master = 0;
  apu_account(snes, apu, master);
}

// bridge_apu_write_step in a run where the literal forms are off, no test
// APU stands in and the cart has no SA-1 (bridge_apu_write_lean): with no
// batch open and a port write anchoring the timeline, the accounted
// hand-over of apu_account in place, its catch-up as snes_owe_and_take_apu's
// empty-budget form (the calls counted at the next take).
bool bridge_apu_write_lean() {
  Snes* snes = g_snes;
  return !interp_bridge_reference_mode() && !apu_literal() && !bridge_interp_noapu() && snes && snes->apu &&
         rtl_apu_machine() == snes->apu && !cart_is_sa1();
}

void bridge_apu_write_step_lean() {
  const uint64_t master = g_br.apu_pending_master;
  if (!master) return;
  Snes* snes = g_snes;
  Apu* apu = snes->apu;
  if (!g_interp_apu_driving || apu->queueHead != apu->queueTail || !rtl_apu_frame_timeline_active() ||
      !apu->anchorValid || snes->apuCatchupCycles != 0) {
    bridge_apu_write_step();
    return;
  }
  uint64_t run = 0;
  // Without the extended timing the timeline leaves APU time to the catch-up.
  if (!rtl_apu_extended_frame_timing()) {
    if (!snes_owe_apu_short(snes, master, &run)) {
      bridge_apu_write_step();
      return;
    }
    g_br.catchup_calls_owed++;
    g_br.catchup_cycles_owed += run;
  }
  g_br.apu_accounted++;
  g_apu_last_sync_master = g_cpu.master_cycles;
  g_br.apu_pending_master = 0;
  g_br.apu_owed_cycles += run;
  apu_account_sync(apu);
}

static void apu_take_batch() {
  if (g_br.catchup_calls_owed) {
    snes_count_apu_catchup(g_br.catchup_calls_owed, g_br.catchup_cycles_owed);
    g_br.catchup_calls_owed = g_br.catchup_cycles_owed = 0;
  }
  uint64_t master = g_br.apu_batch_master;
  if (!master) return;
  g_br.apu_batch_master = 0;
  if (!g_snes || !g_snes->apu) return;
  g_br.apu_accounted++;
  apu_account(g_snes, g_snes->apu, master);
}

void bridge_apu_take_batch() { apu_take_batch(); }

uint64_t interp_bridge_apu_pending_master() { return g_br.apu_pending_master; }

void interp_bridge_lazy_counts(uint64_t* apu_accounted, uint64_t* beam_skipped, uint64_t* apu_batched) {
  if (apu_accounted) *apu_accounted = g_br.apu_accounted;
  if (beam_skipped) *beam_skipped = g_br.beam_skipped;
  if (apu_batched) *apu_batched = g_br.apu_batched;
}
