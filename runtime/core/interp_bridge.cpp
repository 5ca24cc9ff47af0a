// Bridge state, bus callbacks, run entry points, the deadline/yield protocol
// and the fallback dispatch family.
#include "runtime/core/interp_bridge.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/base/audio_lock.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/interp/interp816.h"
#include "runtime/core/interp_bridge_internal.h"
#include "runtime/core/program_module.h"
#include "runtime/core/rtl_apu.h"
#include "runtime/core/tier2_capture.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/coproc/cx4.h"
#include "snes/video/ppu.h"
#include "snes/coproc/sa1.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_seams.h"
#include "snes/coproc/superfx.h"

constinit InterpBridgeState s_br{};

uint32_t g_interp_wlog_pc24;
uint64_t g_interp_bridge_steps;
uint64_t g_interp_bridge_bounces;
uint64_t g_interp_bridge_write_epoch;
InterpPcHook g_interp_bridge_pc_hook;
InterpPcHook g_interp_bridge_bounce_hook;

PreOpcodeHookEntry s_pre_opcode_hooks[kPreOpcodeHookMax];
int s_pre_opcode_hook_count;
uint32_t s_lle_bounce_exclusions[kBounceExclusionMax];
int s_lle_bounce_exclusion_count;

void interp_bridge_reset_scheduling_state() {
  s_br.lle_sched_depth = 0;
  s_br.interp_bridge_depth = 0;
  s_br.bounce_owner_depth = 0;
  s_br.bounce_trovik_base = -1;
  s_br.owner_exit_s = 0;
  s_br.owner_exit_valid = false;
  s_br.owner_is_scheduler = false;
  s_br.unwind_active = false;
  s_br.unwind_pc24 = 0;
  s_br.unwind_owner_depth = 0;
  s_br.unwind_is_deadline = false;
  s_br.next_unwind_is_deadline = false;
  s_br.sched_yield_pc = 0;
  s_br.sched_yield_flag_addr = 0;
  s_br.sched_yield_flag_value = 0;
  s_br.bus_timing_active = false;
  g_interp_apu_driving = 0;
  g_interp_wlog_pc24 = 0;
}

// ---- switches ----

static const char* env(const char* name) { return std::getenv(name); }


static int64_t s_flush_thresh = INT64_MIN;
int64_t bridge_apu_flush_threshold() {
  if (s_flush_thresh == INT64_MIN) {
    s_flush_thresh = 1024;
    if (const char* v = env("RERIRERIRU_LLE_APU_FLUSH_THRESH")) {
      char* end = nullptr;
      long long t = std::strtoll(v, &end, 0);
      if (end != v) s_flush_thresh = t < 0 ? 0 : t;
    }
  }
  return s_flush_thresh;
}
void interp_bridge_set_apu_flush_threshold_for_test(int64_t t) { s_flush_thresh = t < 0 ? 0 : t; }

bool bridge_interp_noapu() {
  static int v = -1;
  if (v < 0) v = env("RERIRERIRU_INTERP_NOAPU") ? 1 : 0;
  return v == 1;
}

static uint32_t s_step_cap;
uint32_t bridge_step_cap() {
  if (!s_step_cap) {
    s_step_cap = 2000000;
    if (const char* v = env("RERIRERIRU_INTERP_STEP_CAP")) {
      long n = std::strtol(v, nullptr, 10);
      if (n > 0) s_step_cap = n < 1000 ? 1000 : (uint32_t)n;
    }
  }
  return s_step_cap;
}
void interp_bridge_set_step_cap_for_test(uint32_t cap) { s_step_cap = cap; }

bool bridge_scheduler_bounces_enabled() {
  if (s_br.scheduler_aot_policy >= 0) return s_br.scheduler_aot_policy == 1;
  static int v = -1;
  if (v < 0) {
    const char* e = env("RERIRERIRU_LLE_BOUNCE");
    v = (e && e[0] == '0') ? 0 : 1;
  }
  return v == 1;
}

static std::vector<uint32_t> s_interp_file_targets;
static bool s_interp_file_read;

static void read_target_file() {
  s_interp_file_read = true;
  const char* path = env("RERIRERIRU_LLE_INTERP_TARGET_FILE");
  if (!path) return;
  FILE* f = std::fopen(path, "r");
  if (!f) return;
  char line[64];
  bool at_line_start = true;
  while (std::fgets(line, sizeof line, f)) {
    bool whole = std::strchr(line, '\n') != nullptr;
    if (at_line_start) {
      const char* p = line;
      while (*p == ' ' || *p == '\t') p++;
      if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
      char* end = nullptr;
      unsigned long v = std::strtoul(p, &end, 16);
      if (end != p) s_interp_file_targets.push_back((uint32_t)v & 0xFFFFFF);
    }
    at_line_start = whole;
  }
  std::fclose(f);
  std::sort(s_interp_file_targets.begin(), s_interp_file_targets.end());
}

bool rtl_aot_node_denied(uint32_t pc24) {
  if (!s_interp_file_read) read_target_file();
  return std::binary_search(s_interp_file_targets.begin(), s_interp_file_targets.end(), pc24 & 0xFFFFFF);
}

bool bridge_target_excluded(uint32_t target) {
  static int64_t single = -2;
  if (single == -2) {
    single = -1;
    if (const char* v = env("RERIRERIRU_LLE_INTERP_TARGET")) {
      char* end = nullptr;
      unsigned long t = std::strtoul(v, &end, 16);
      if (end != v) single = (int64_t)(t & 0xFFFFFF);
    }
  }
  uint32_t t7 = target & 0x7FFFFF;
  if (single >= 0 && ((uint32_t)single & 0x7FFFFF) == t7) return true;
  for (int i = 0; i < s_lle_bounce_exclusion_count; i++)
    if ((s_lle_bounce_exclusions[i] & 0x7FFFFF) == t7) return true;
  return rtl_aot_node_denied(target);
}

uint8_t bridge_entry_flag_code(const CpuState* cpu) {
  return (uint8_t)((cpu->flag_e ? 4 : 0) | (cpu->flag_m ? 2 : 0) | (cpu->flag_x ? 1 : 0));
}

bool bridge_irq_pending() {
  Snes* snes = g_snes;
  if (!snes) return false;
  if (snes->irqCondition) return true;
  Cart* cart = snes->cart;
  if (!cart) return false;
  if (cart->superfx && superfx_irq_pending(cart->superfx)) return true;
  if (cart->cx4 && cx4_irq_pending(cart->cx4)) return true;
  if (cart->sa1 && sa1_cpu_irq_pending(cart->sa1)) return true;
  return false;
}

static int s_reference_mode = -1;  // -1 = switch not read yet
// The bus callbacks' key for low work RAM: (addr & $FF40E000) equals it there
// in the fast form; the reference form's (and the unread switch's) 1 never
// matches, so that its accesses take the general paths.
static uint32_t s_low_key = 1;
static void rom_window_publish();
static void low_keys_follow();

bool interp_bridge_reference_mode() {
  if (s_reference_mode < 0) {
    const char* v = env("RERIRERIRU_BRIDGE_REFERENCE");
    s_reference_mode = (v && *v && v[0] != '0') ? 1 : 0;
    s_low_key = s_reference_mode == 1 ? 1 : 0;
    low_keys_follow();
    snes_set_apu_catchup_per_cycle(s_reference_mode == 1);
  }
  return s_reference_mode == 1;
}

void interp_bridge_set_reference_mode(bool on) {
  s_reference_mode = on ? 1 : 0;
  s_low_key = on ? 1 : 0;
  low_keys_follow();
  snes_set_apu_catchup_per_cycle(on);
  rom_window_publish();
}

// ---- run names ----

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

// ---- register transfer ----


// ---- APU hand-over ----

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
  uint64_t n = s_br.apu_owed_cycles;
  if (!n) return;
  s_br.apu_owed_cycles = 0;
  Apu* apu = g_snes ? g_snes->apu : nullptr;
  if (!apu) return;
  audio_trace_set_producer(1);
  apu_runCycles(apu, n);
  audio_trace_set_producer(0);
}

void interp_bridge_apu_settle() {
  apu_take_batch();
  if (!s_br.apu_owed_cycles) return;
  RtlApuLock();
  interp_bridge_apu_settle_locked();
  RtlApuUnlock();
}

void interp_bridge_forget_owed() {
  s_br.apu_owed_cycles = 0;
  s_br.apu_batch_master = 0;
  s_br.beam_owed = false;
  s_br.beam_sync_at = 0;
}
uint64_t interp_bridge_apu_owed_cycles() { return s_br.apu_owed_cycles; }
uint64_t interp_bridge_apu_batched_master() { return s_br.apu_batch_master; }

// bridge_apu_flush past the switch that turns the APU off, the caller
// holding the audio lock: the owed cycles, then the pending time. True
// where its guest-clock sync left the APU at the CPU's moment.
static bool apu_flush_locked() {
  interp_bridge_apu_settle_locked();
  if (!s_br.apu_pending_master) return false;
  Snes* snes = g_snes;
  if (!snes) {
    s_br.apu_pending_master = 0;
    return false;
  }
  g_apu_last_sync_master = g_cpu.master_cycles;
  if (!apu_by_timeline(snes)) {
    snes_owe_apu_master(snes, s_br.apu_pending_master);
    snes_catchupApu(snes);
  }
  const bool synced = rtl_sync_apu_to_cpu_locked();
  s_br.apu_pending_master = 0;
  return synced;
}

void bridge_apu_flush() {
  if (bridge_interp_noapu()) {
    interp_bridge_apu_settle();
    s_br.apu_pending_master = 0;
    return;
  }
  apu_take_batch();
  if (!s_br.apu_owed_cycles && (!s_br.apu_pending_master || !g_snes)) {
    if (!g_snes) s_br.apu_pending_master = 0;
    return;
  }
  RtlApuLock();
  apu_flush_locked();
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
  uint64_t clock = apu->apuClock + s_br.apu_owed_cycles;
  if (clock >= target) return;
  if (target - clock > kApuSyncBudget) {
    // The sync would run out of budget: let it do so for real.
    RtlApuLock();
    interp_bridge_apu_settle_locked();
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
    return;
  }
  s_br.apu_owed_cycles += target - clock;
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
    s_br.apu_owed_cycles += run + snes_take_apu_catchup(snes);
    return;
  }
  s_br.apu_owed_cycles += run;
  apu_account_sync(apu);
}

void bridge_apu_step_flush() {
  if (!s_br.apu_pending_master) return;
  apu_take_batch();
  Snes* snes = g_snes;
  Apu* apu = snes ? snes->apu : nullptr;
  if (!apu_accountable(apu)) {
    bridge_apu_flush();
    return;
  }
  s_br.apu_accounted++;
  g_apu_last_sync_master = g_cpu.master_cycles;
  uint64_t master = s_br.apu_pending_master;
  s_br.apu_pending_master = 0;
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
  if (s_br.apu_batch_master + s_br.apu_pending_master < kApuBatchLimit &&
      (s_br.apu_batch_master || apu_batch_may_open())) {
    bridge_apu_batch_pending();
    return;
  }
  bridge_apu_step_flush();
}

void bridge_apu_write_step() {
  const uint64_t master = s_br.apu_pending_master;
  if (!master) return;
  if (s_br.apu_batch_master || apu_literal()) {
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
  s_br.apu_accounted++;
  g_apu_last_sync_master = g_cpu.master_cycles;
  s_br.apu_pending_master = 0;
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
  const uint64_t master = s_br.apu_pending_master;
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
    s_br.catchup_calls_owed++;
    s_br.catchup_cycles_owed += run;
  }
  s_br.apu_accounted++;
  g_apu_last_sync_master = g_cpu.master_cycles;
  s_br.apu_pending_master = 0;
  s_br.apu_owed_cycles += run;
  apu_account_sync(apu);
}

static void apu_take_batch() {
  if (s_br.catchup_calls_owed) {
    snes_count_apu_catchup(s_br.catchup_calls_owed, s_br.catchup_cycles_owed);
    s_br.catchup_calls_owed = s_br.catchup_cycles_owed = 0;
  }
  uint64_t master = s_br.apu_batch_master;
  if (!master) return;
  s_br.apu_batch_master = 0;
  if (!g_snes || !g_snes->apu) return;
  s_br.apu_accounted++;
  apu_account(g_snes, g_snes->apu, master);
}

void bridge_apu_take_batch() { apu_take_batch(); }

uint64_t interp_bridge_apu_pending_master() { return s_br.apu_pending_master; }

// ---- beam catch-up ----

void bridge_beam_settle_owed() {
  s_br.beam_owed = false;
  // A sync from elsewhere may have passed the owed clock already.
  if (g_snes && s_br.beam_owed_to > g_snes->masterClock) snes_sync_master_clock(g_snes, s_br.beam_owed_to);
}

void interp_bridge_beam_settle() { bridge_beam_settle(); }

void interp_bridge_beam_view(int* line, int* dot) {
  const Snes* snes = g_snes;
  int v = 0, h = 0;
  if (snes) {
    v = snes->vPos;
    h = snes->hPos;
    // Owed below the run loop's next sync point, the stretch holds no event.
    const uint64_t at = s_br.beam_owed_to, from = snes->masterClock;
    if (s_br.beam_owed && at > from && at < s_br.beam_sync_at && h + (at - from) < kSnesMasterPerLine)
      h += (int)(at - from);
  }
  if (line) *line = v;
  if (dot) *dot = h;
}

void interp_bridge_lazy_counts(uint64_t* apu_accounted, uint64_t* beam_skipped, uint64_t* apu_batched) {
  if (apu_accounted) *apu_accounted = s_br.apu_accounted;
  if (beam_skipped) *beam_skipped = s_br.beam_skipped;
  if (apu_batched) *apu_batched = s_br.apu_batched;
}

// ---- bus callbacks ----

static inline bool is_dynamic_offset(uint16_t a) {
  return (a >= 0x2134 && a <= 0x217F) || (a >= 0x3000 && a <= 0x32FF) || a == 0x4016 || a == 0x4017 || a == 0x4212;
}

// A slot's address, value and valid byte in one word, compared and stored as one.
static_assert(sizeof(BridgeDynamicSlot) == 8 && offsetof(BridgeDynamicSlot, value) == 4 &&
              offsetof(BridgeDynamicSlot, valid) == 5 && std::endian::native == std::endian::little);

static inline void dyn_slot(uint32_t slot, uint32_t addr, uint8_t v) {
  BridgeDynamicSlot& d = s_br.dyn[slot & 63];
  const uint64_t seen = addr | (uint64_t)(v | 0x100u) << 32;  // valid = 1, spare = 0
  uint64_t held;
  std::memcpy(&held, &d, sizeof held);
  if (held == seen) return;
  s_br.dynamic_progress_epoch++;
  std::memcpy(&d, &seen, sizeof seen);
}

static uint8_t dynamic_read(CpuState* cpu, uint32_t addr) {
  s_br.continuous_read_epoch++;
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  if ((bank & 0x40) == 0 && a >= 0x2140 && a <= 0x217F) bridge_apu_flush();
  uint8_t v = cpu_read8(cpu, bank, a);
  dyn_slot(((addr >> 8) ^ bank ^ addr), addr, v);
  return v;
}

// The host bases of the last two 32 KiB ROM windows read: the one read last
// and the one before it, so that code in one bank reading data in another
// finds both without a new look-up. A window is a bank half that a plain
// LoROM/HiROM board maps as ROM in one run of the image: every $8000-$FFFF
// half, and in the fast form also the $0000-$7FFF halves of banks $40+
// that hold neither battery RAM nor work RAM. Its key is (addr & $FF8000)
// (-1: none).
static const uint8_t* s_win_rom;
static uint8_t s_win_type = 0xFF;
static uint32_t s_win_size;
// The battery RAM the windows were read under: it decides which low halves
// are ROM, and a new image may come at the same address, kind and size.
static uint32_t s_win_sram, s_win_machine_sram;
static int32_t s_win_key = -1;
static int32_t s_win_prev_key = -1;
static const uint8_t* s_win_prev_base;
// While a run is on, its cart cannot change: the windows are then found by
// one compare each, (addr & $FFFF8000) == s_br.win_fast or s_win_prev_fast
// (kBridgeNoWindow never matches, nor does an address above 24 bits);
// s_br.win_base is the host base of the window read last.
static Cart* s_win_run_cart;  // the cart of the runs on (null: none or not plain ROM)
static uint32_t s_win_prev_fast = kBridgeNoWindow;
// Banks $7E/$7F by (addr >> 17): 0x3F where the fast form takes them (reads
// only inside runs on such a cart), else a value no address gives.
constexpr uint32_t kNoWramBank = 0xFFFFFFFF;
static uint32_t s_wram_read_bank = kNoWramBank;
static uint32_t s_wram_write_bank = kNoWramBank;
static void low_keys_follow() { s_wram_write_bank = s_low_key == 0 ? 0x3F : kNoWramBank; }
// Master cycles of one access to a published window by the whole g_memsel
// byte (bit 0 counts): only the FastROM banks $80+ are ever 6.
struct WindowSpeeds {
  uint8_t by_memsel[256];
};
static constexpr WindowSpeeds window_speeds(bool fast_bank) {
  WindowSpeeds t{};
  for (int i = 0; i < 256; i++) t.by_memsel[i] = fast_bank && (i & 1) ? 6 : 8;
  return t;
}
static constexpr WindowSpeeds kSlowWindow = window_speeds(false), kFastWindow = window_speeds(true);
static const uint8_t* s_win_speed = kSlowWindow.by_memsel;
static const uint8_t* s_win_prev_speed = kSlowWindow.by_memsel;

static inline bool plain_rom_board(const Cart* cart) {
  return cart->type == kCartLorom || cart->type == kCartHirom;
}

static inline const uint8_t* speeds_of(int32_t key) {
  return key >= 0x800000 ? kFastWindow.by_memsel : kSlowWindow.by_memsel;
}

// The reference form reads the windows through bus_read_general only.
static void rom_window_publish() {
  const bool on = s_win_run_cart && !interp_bridge_reference_mode();
  const bool last = on && s_win_key >= 0 && s_br.win_base, prev = on && s_win_prev_key >= 0 && s_win_prev_base;
  s_br.win_fast = last ? (uint32_t)s_win_key : kBridgeNoWindow;
  s_win_speed = last ? speeds_of(s_win_key) : kSlowWindow.by_memsel;
  s_win_prev_fast = prev ? (uint32_t)s_win_prev_key : kBridgeNoWindow;
  s_win_prev_speed = prev ? speeds_of(s_win_prev_key) : kSlowWindow.by_memsel;
  s_wram_read_bank = on ? 0x3F : kNoWramBank;
}

// Whether the windows were read from this cart's image and map.
static inline bool rom_window_same(const Cart* cart) {
  return s_win_rom == cart->rom && s_win_type == cart->type && s_win_size == cart->romSize &&
         s_win_sram == cart->sramSize && s_win_machine_sram == g_sram_size;
}

// Forgets the windows when the cart's image is not the one they were read from.
static inline void rom_window_follow(const Cart* cart) {
  if (!rom_window_same(cart)) {
    s_win_rom = cart->rom;
    s_win_type = cart->type;
    s_win_size = cart->romSize;
    s_win_sram = cart->sramSize;
    s_win_machine_sram = g_sram_size;
    s_win_key = -1;
    s_win_prev_key = -1;
  }
}

// The host base of the 32 KiB half at key, or null when the map does not
// put it in one run of the image.
static const uint8_t* rom_half_base(Cart* cart, uint32_t key) {
  const uint8_t bank = (uint8_t)(key >> 16);
  const uint16_t first = (uint16_t)(key & 0x8000);
  const uint8_t* lo = cart_getRomPtr(cart, bank, first);
  const uint8_t* hi = cart_getRomPtr(cart, bank, (uint16_t)(first | 0x7FFF));
  if (!lo || hi != lo + 0x7FFF || lo < cart->rom || hi >= cart->rom + cart->romSize) return nullptr;
  return lo;
}

static const uint8_t* rom_window_ptr(Cart* cart, uint32_t addr) {
  rom_window_follow(cart);
  const int32_t key = (int32_t)(addr & 0xFF8000);
  if (s_win_key != key) {
    const uint8_t* base = s_win_prev_key == key ? s_win_prev_base : rom_half_base(cart, (uint32_t)key);
    s_win_prev_key = s_win_key;
    s_win_prev_base = s_br.win_base;
    s_br.win_base = base;
    s_win_key = key;
    if (cart == s_win_run_cart) rom_window_publish();
  }
  return s_br.win_base ? s_br.win_base + (addr & 0x7FFF) : nullptr;
}

// Whether a read of bank:a below $8000 on a plain board is one of ROM the
// fast form takes as a window: a bank $40+ half without battery RAM (banks
// $7E/$7F never come here).
static inline bool rom_low_half(Cart* cart, uint8_t bank, uint16_t a) {
  return (bank & 0x40) && !interp_bridge_reference_mode() && cpu_sram_offset(bank, a) == 0xFFFFFFFFu &&
         cart_getRomPtr(cart, bank, a);
}

// Whether addr lies in the window with key and host base base, on a plain
// LoROM/HiROM board.
static inline bool rom_window_at(const Cart* cart, uint32_t addr, int32_t key, const uint8_t* base) {
  return cart && key >= 0 && (int32_t)(addr & 0xFF8000) == key && base && rom_window_same(cart) &&
         plain_rom_board(cart);
}
// Whether addr lies in the ROM window read last.
static inline bool rom_window_hit(const Cart* cart, uint32_t addr) {
  if ((addr & 0xFF8000) == s_br.win_fast) return true;
  return rom_window_at(cart, addr, s_win_key, s_br.win_base);
}

BridgeRomWindowRun::BridgeRomWindowRun() : saved_cart(s_win_run_cart) {
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (cart && !plain_rom_board(cart)) cart = nullptr;
  if (cart) rom_window_follow(cart);
  s_win_run_cart = cart;
  rom_window_publish();
}

BridgeRomWindowRun::~BridgeRomWindowRun() {
  // The windows may have moved to other banks inside this run.
  s_win_run_cart = saved_cart;
  rom_window_publish();
}

uint8_t bridge_peek_opcode(CpuState* cpu, uint32_t addr) {
  addr &= 0xFFFFFF;
  if ((addr & 0xFF8000) == s_br.win_fast) return s_br.win_base[addr & 0x7FFF];
  if ((addr & 0xFF8000) == s_win_prev_fast) return s_win_prev_base[addr & 0x7FFF];
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (rom_window_hit(cart, addr)) return s_br.win_base[addr & 0x7FFF];
  if (rom_window_at(cart, addr, s_win_prev_key, s_win_prev_base)) return s_win_prev_base[addr & 0x7FFF];
  return bridge_bus_read(cpu, addr);
}

// The bus time of n accesses of speed master cycles each; only a step counts.
static inline void bus_charge(uint32_t n, uint64_t master) {
  if (__builtin_expect(s_br.bus_timing_active, 1)) {
    s_br.bus_cycles += n;
    s_br.bus_master += master;
  }
}

static inline uint64_t win_speed() { return s_win_speed[g_memsel]; }

// The machine's cart; inside a run on a plain ROM board the run's own.
static inline Cart* bus_cart() {
  if (Cart* cart = s_win_run_cart) return cart;
  return g_snes ? g_snes->cart : nullptr;
}

// The slot of a dynamic read at addr.
static inline uint32_t dyn_slot_of(uint32_t addr) { return (addr >> 8) ^ (addr >> 16) ^ addr; }

// One read of the low work-RAM mirror: always a dynamic read.
static inline uint8_t low_wram_read(CpuState* cpu, Cart* cart, uint32_t addr) {
  const uint8_t v = cpu->wram[addr & 0x1FFF];
  if (cart) cart->cpuBusAddress = addr;
  cpu->open_bus = v;
  s_br.continuous_read_epoch++;
  dyn_slot(dyn_slot_of(addr), addr, v);
  return v;
}

// bridge_bus_read's low work-RAM path, apart so that the window path keeps
// its registers to itself.
static __attribute__((noinline)) uint8_t low_wram_read_step(CpuState* cpu, uint32_t addr) {
  bus_charge(1, 8);
  return low_wram_read(cpu, bus_cart(), addr);
}

// Whether addr lies in banks $7E/$7F.
static inline bool wram_bank(uint32_t addr) { return (addr >> 17) == 0x3F; }

// Everything but the common cases of bridge_bus_read.
static __attribute__((noinline)) uint8_t bus_read_general(CpuState* cpu, uint32_t addr) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  bool sdd1 = cart && cart->type == kCartSdd1;
  if (bank == 0x7E || bank == 0x7F) {
    if (sdd1) {
      bridge_beam_io();
      return dynamic_read(cpu, addr);
    }
    if (cart) cart->cpuBusAddress = addr;  // what cart_note_cpu_bus records
    return cpu->open_bus = cpu->wram[addr & 0x1FFFF];
  }
  bool low = (bank & 0x40) == 0;
  if (low && a < 0x2000) return dynamic_read(cpu, addr);
  if (a >= 0x8000 || !low) {
    if (cart) {
      if (sdd1 && bank >= 0xC0) {
        bridge_beam_io();
        s_br.volatile_read_epoch++;
        return dynamic_read(cpu, addr);
      }
      if (plain_rom_board(cart) && (a >= 0x8000 || rom_low_half(cart, bank, a))) {
        // Plain ROM: neither a chip window nor battery RAM lives here.
        if (const uint8_t* p = rom_window_ptr(cart, addr)) {
          cart->cpuBusAddress = addr;
          return cpu->open_bus = *p;
        }
      }
      if (!cart_getRomPtr(cart, bank, a)) s_br.volatile_read_epoch++;
    } else {
      s_br.volatile_read_epoch++;
    }
  } else {
    s_br.volatile_read_epoch++;
  }
  bridge_beam_io();
  if (!low) {
    if (sdd1) return dynamic_read(cpu, addr);
    return cpu_read8(cpu, bank, a);
  }
  if (is_dynamic_offset(a)) return dynamic_read(cpu, addr);
  return cpu_read8(cpu, bank, a);
}

// In a run, a read of the window before the last one makes it the last one
// again, as rom_window_ptr and rom_window_publish would (both are published).
static inline void rom_window_swap() {
  std::swap(s_win_key, s_win_prev_key);
  std::swap(s_br.win_base, s_win_prev_base);
  std::swap(s_br.win_fast, s_win_prev_fast);
  std::swap(s_win_speed, s_win_prev_speed);
}

// Where the fast form's I/O paths may take an access at addr (24 bits):
// in banks $00-$3F/$80-$BF, the first `ports` addresses from $2140 or the
// n registers from reg. A word's high byte is the next address.
// The first `ports` APU port addresses from $2140 (system banks).
static inline bool apu_port_at(uint32_t addr, uint32_t ports) { return (addr & 0x40FFFF) - 0x2140 < ports; }
static inline bool io_fast_at(uint32_t addr, uint32_t ports, uint32_t reg, uint32_t n) {
  return apu_port_at(addr, ports) || (addr & 0x40FFFF) - reg < n;
}
// Byte reads: the ports and $4212-$4217; words: the ports and $4214-$4217.
static inline bool io_fast_reg(uint32_t addr) { return io_fast_at(addr, 0x40, 0x4212, 6); }
static inline bool io_fast_word_read(uint32_t lo) { return io_fast_at(lo, 0x3F, 0x4214, 3); }
// Byte and word writes: the ports and $4202-$4206.
static inline bool io_fast_write(uint32_t addr) { return io_fast_at(addr, 0x40, 0x4202, 5); }
static inline bool io_fast_word_write(uint32_t lo) { return io_fast_at(lo, 0x3F, 0x4202, 4); }
// What cpu_region_speed gives for every one of them ($2000-$3FFF and
// $4200-$5FFF of the system banks).
constexpr uint32_t kIoFastSpeed = 6;
static uint8_t io_read_fast(CpuState* cpu, uint32_t addr);

// A read with the time of its region. The fast form takes the window before
// the last one by its compare (in runs), and the window read last also when
// the one-compare form is off (outside runs).
static __attribute__((noinline)) uint8_t bus_read_slow(CpuState* cpu, uint32_t addr) {
  if (addr > 0xFFFFFF) return bridge_bus_read(cpu, addr & 0xFFFFFF);
  if ((addr & 0xFF8000) == s_win_prev_fast) {
    bus_charge(1, s_win_prev_speed[g_memsel]);
    rom_window_swap();
    s_win_run_cart->cpuBusAddress = addr;
    return cpu->open_bus = s_br.win_base[addr & 0x7FFF];
  }
  if (s_low_key == 0 && io_fast_reg(addr)) {
    bus_charge(1, kIoFastSpeed);
    return io_read_fast(cpu, addr);
  }
  bus_charge(1, cpu_region_speed(addr));
  if (s_low_key == 0) {
    Cart* cart = g_snes ? g_snes->cart : nullptr;
    if (rom_window_hit(cart, addr)) {
      cart->cpuBusAddress = addr;
      return cpu->open_bus = s_br.win_base[addr & 0x7FFF];
    }
  }
  return bus_read_general(cpu, addr);
}

uint8_t bridge_bus_read(void* ctx, uint32_t addr) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  // Fast paths: the ROM window read last, on a plain LoROM/HiROM board, the
  // low work-RAM mirror, which is always a dynamic read, and banks $7E/$7F
  // in a run on such a board. Each does what bus_read_general and cpu_read8
  // would, and charges what cpu_region_speed gives there: ROM is 6 only in
  // FastROM banks $80+, work RAM always 8. Their compares take the address
  // as it comes: one above 24 bits misses them all, and bus_read_slow reads
  // it again masked.
  if ((addr & 0xFFFF8000) == s_br.win_fast) {
    bus_charge(1, win_speed());
    s_win_run_cart->cpuBusAddress = addr;
    return cpu->open_bus = s_br.win_base[addr & 0x7FFF];
  }
  if ((addr & 0xFF40E000) == s_low_key) return low_wram_read_step(cpu, addr);
  if ((addr >> 17) == s_wram_read_bank) {
    bus_charge(1, 8);
    const uint8_t* wram = cpu->wram;
    s_win_run_cart->cpuBusAddress = addr;
    return cpu->open_bus = wram[addr & 0x1FFFF];
  }
  return bus_read_slow(cpu, addr);
}

static int s_apu_port_diag = -1, s_regwrite_diag = -1;
static inline bool apu_port_diag() {
  if (s_apu_port_diag < 0) s_apu_port_diag = env("RERIRERIRU_APU_PORT_DIAG") ? 1 : 0;
  return s_apu_port_diag == 1;
}
static inline bool regwrite_diag() {
  if (s_regwrite_diag < 0) s_regwrite_diag = env("RERIRERIRU_REGWRITE_DIAG") ? 1 : 0;
  return s_regwrite_diag == 1;
}

static void apu_port_sync() {
  if (g_snes && g_snes->apu) {
    RtlApuLock();
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
  }
}

// ---- the I/O registers guests poll ----
//
// The fast form's paths for the APU ports, $4212-$4217 and the multiply and
// divide inputs $4202-$4206: each does what the general path and the CPU
// record's accessors would, with the audio lock taken once, and leaves the
// beam owed. None of these registers moves the beam's next event, so the
// step need not sync the beam again; where the general path would settle
// the beam first, the fast path runs only where that settle (and the sync
// to the CPU's clock a register write makes) would just move the beam
// along its line, and works out what a read of it sees. The reference form
// and the unusual cases (observers on, diagnostics, the APU off, a beam
// with an event in the owed stretch) take the general paths.

// The CPU's clock, where the owed beam's settle and a sync to that clock
// would only move the beam along its line.
static inline bool beam_owed_quiet(const Snes* snes) {
  return s_br.beam_owed && s_br.beam_owed_to == g_cpu.master_cycles &&
         snes_beam_peek(snes, s_br.beam_owed_to, nullptr);
}

// What cpu_read8/cpu_write8 and cpu_read16/cpu_write16 note of an I/O access.
static inline void io_note(Snes* snes, uint32_t addr) {
  if (Cart* cart = snes->cart) cart->cpuBusAddress = addr;
  cpu_count_io((uint16_t)addr);
}

// snes_readBBus of an APU port after the hand-over bridge_apu_flush makes.
static uint8_t apu_port_read(uint8_t reg) {
  RtlApuLock();
  if (!apu_flush_locked()) rtl_sync_apu_to_cpu_locked();
  const int port = reg & 3;
  const uint8_t v = rtl_apu_port_observers_read((uint16_t)(0x2100 | reg), snes_apu_port_out(g_snes->apu, port));
  audio_trace_on_cpu_port_read((uint8_t)port, v);
  RtlApuUnlock();
  return v;
}

// The ports' word read (ReadRegWord) after the hand-over.
static uint16_t apu_port_read_word(uint16_t a) {
  Apu* apu = g_snes->apu;
  RtlApuLock();
  if (!apu_flush_locked()) rtl_sync_apu_to_cpu_locked();
  uint8_t lo = apu->portOut[a & 3], hi = apu->portOut[(a + 1) & 3];
  RtlApuUnlock();
  lo = rtl_apu_port_observers_read(a, lo);
  hi = rtl_apu_port_observers_read((uint16_t)(a + 1), hi);
  return (uint16_t)(lo | hi << 8);
}

// WriteReg's APU path for one byte, past its beam sync; the caller holds the lock.
static inline void apu_port_store_locked(uint16_t a, uint8_t value) {
  if (rtl_apu_write_consumed(a, value)) return;
  rtl_apu_write_locked(a, value);
}

// The machine, where the fast form may take an I/O access there: one of a
// run on the main CPU (whose record the registers' own paths use), which
// accounts APU time by master cycles.
static inline Snes* io_fast_machine(const CpuState* cpu) {
  Snes* snes = g_snes;
  return snes && cpu == &g_cpu && g_interp_apu_driving ? snes : nullptr;
}

// Whether the fast form may take a port access of the machine's APU (the
// port diagnostics log through the general paths).
static inline bool io_ports_fast(const Snes* snes) {
  return !bridge_interp_noapu() && snes->apu && !apu_port_diag();
}

// What a byte read of io_fast_reg's registers leaves besides its value.
static inline uint8_t io_read_done(Snes* snes, CpuState* cpu, uint32_t addr, uint8_t v) {
  s_br.volatile_read_epoch++;
  io_note(snes, addr);
  cpu->open_bus = v;
  if ((uint16_t)addr <= 0x4212) {  // the ports and $4212 are dynamic reads
    s_br.continuous_read_epoch++;
    dyn_slot(dyn_slot_of(addr), addr, v);
  }
  return v;
}

// A byte read of the APU ports, else the general path. Apart from the
// $4212-$4217 path, whose registers it would otherwise take.
static __attribute__((noinline)) uint8_t io_read_port(Snes* snes, CpuState* cpu, uint32_t addr) {
  if (bridge_interp_noapu() || !snes->apu) return bus_read_general(cpu, addr);
  return io_read_done(snes, cpu, addr, apu_port_read((uint8_t)addr));
}

// A byte read of io_fast_reg's registers, past its bus time; where the fast
// form does not take it, the general path.
static __attribute__((noinline)) uint8_t io_read_fast(CpuState* cpu, uint32_t addr) {
  Snes* const snes = io_fast_machine(cpu);
  if (!snes) return bus_read_general(cpu, addr);
  const uint16_t a = (uint16_t)addr;
  if (a < 0x4212) return io_read_port(snes, cpu, addr);
  uint8_t v;
  if (a != 0x4212 || !s_br.beam_owed)
    v = snes_readReg(snes, a);
  else if (!snes_peek_hvbjoy(snes, s_br.beam_owed_to, &v))
    return bus_read_general(cpu, addr);
  return io_read_done(snes, cpu, addr, v);
}

// A word read of io_fast_word_read's registers; false for the general path.
static bool io_read_word_fast(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t* out) {
  const bool port = apu_port_at(lo, 0x3F);
  Snes* const snes = io_fast_machine(cpu);
  if (!snes) return false;
  const uint16_t a = (uint16_t)lo;
  uint16_t v;
  if (port) {
    if (!io_ports_fast(snes)) return false;
    v = apu_port_read_word(a);
  } else {
    v = (uint16_t)(snes_readReg(snes, a) | snes_readReg(snes, (uint16_t)(a + 1)) << 8);
  }
  s_br.volatile_read_epoch++;
  io_note(snes, lo);
  cpu->open_bus = (uint8_t)(v >> 8);
  if (port) {
    s_br.continuous_read_epoch++;
    dyn_slot(dyn_slot_of(lo), lo, (uint8_t)v);
    dyn_slot(dyn_slot_of(hi), hi, (uint8_t)(v >> 8));
  }
  *out = v;
  return true;
}

// The machine, where a write may take the fast form: no write observer or
// I/O write hook on, the beam owed and quiet up to the CPU's clock.
static inline Snes* io_write_machine(const CpuState* cpu) {
  Snes* snes = io_fast_machine(cpu);
  if (!snes || !g_cpu_bus_inline || g_cpu_io_write_hook || !beam_owed_quiet(snes)) return nullptr;
  return snes;
}

// A byte write of io_fast_write's registers; false for the general path.
static __attribute__((noinline)) bool io_write_fast(CpuState* cpu, uint32_t addr, uint8_t value) {
  const bool port = apu_port_at(addr, 0x40);
  Snes* const snes = io_write_machine(cpu);
  if (!snes) return false;
  const uint16_t a = (uint16_t)addr;
  if (port) {
    if (!io_ports_fast(snes)) return false;
    io_note(snes, addr);
    cpu->open_bus = value;
    RtlApuLock();
    apu_flush_locked();
    apu_port_store_locked(a, value);
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
    return true;
  }
  if (regwrite_diag()) return false;
  io_note(snes, addr);
  cpu->open_bus = value;
  snes_writeReg(snes, a, value);
  return true;
}

// A word write of io_fast_word_write's registers; false for the general path.
static bool io_write_word_fast(CpuState* cpu, uint32_t lo, uint16_t value) {
  const bool port = apu_port_at(lo, 0x3F);
  Snes* const snes = io_write_machine(cpu);
  if (!snes) return false;
  const uint16_t a = (uint16_t)lo;
  const uint8_t l = (uint8_t)value, h = (uint8_t)(value >> 8);
  if (port) {
    if (!io_ports_fast(snes)) return false;
    io_note(snes, lo);
    RtlApuLock();
    apu_flush_locked();
    // The ports take the high byte first, as WriteRegWord stores them.
    apu_port_store_locked((uint16_t)(a + 1), h);
    apu_port_store_locked(a, l);
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
  } else {
    if (regwrite_diag()) return false;
    io_note(snes, lo);
    snes_writeReg(snes, a, l);
    snes_writeReg(snes, (uint16_t)(a + 1), h);
  }
  cpu->open_bus = h;
  return true;
}

// Everything but work RAM with no write observer on.
static __attribute__((noinline)) void bus_write_general(CpuState* cpu, uint32_t addr, uint8_t value, bool wram) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  // Work RAM neither sees nor moves the beam; everything else may.
  if (!wram) bridge_beam_io();
  if ((bank & 0x40) == 0 && a >= 0x2140 && a <= 0x217F) {
    static uint32_t lines = 0;
    if (apu_port_diag() && lines < 131072) {
      lines++;
      std::fprintf(stderr, "[apu_port] write $%04X=%02X master=%llu\n", a, value,
                   (unsigned long long)cpu->master_cycles);
    }
    bridge_apu_flush();
    cpu_write8(cpu, bank, a, value);
    apu_port_sync();
    return;
  }
  bool trace = (bank & 0x40) == 0 && a >= 0x2100 && a <= 0x43FF && regwrite_diag();
  if (trace) std::fprintf(stderr, "[regwrite] -> $%04X = %02X\n", a, value);
  cpu_write8(cpu, bank, a, value);
  if (trace) std::fprintf(stderr, "[regwrite]    $%04X done\n", a);
}

// Work RAM byte i with its debug hook.
static inline void wram_byte_store(uint8_t* wram, uint32_t i, uint8_t value) {
  uint8_t old = wram[i];
  wram[i] = value;
  debug_on_wram_write_byte(i, old, value);
}

// What cpu_write8 does to work RAM byte i while no write observer is on.
static inline void wram_store(CpuState* cpu, Cart* cart, uint32_t addr, uint32_t i, uint8_t value) {
  uint8_t* wram = cpu->wram;
  if (cart) cart->cpuBusAddress = addr;
  cpu->open_bus = value;
  wram_byte_store(wram, i, value);
}

// A write with the time of its region, through cpu_write8's paths.
static __attribute__((noinline)) void bus_write_slow(CpuState* cpu, uint32_t addr, uint8_t value) {
  if (addr > 0xFFFFFF) return bridge_bus_write(cpu, addr & 0xFFFFFF, value);
  if (s_low_key == 0 && io_fast_write(addr)) {
    bus_charge(1, kIoFastSpeed);
    g_interp_bridge_write_epoch++;
    if (!io_write_fast(cpu, addr, value)) bus_write_general(cpu, addr, value, false);
    return;
  }
  bus_charge(1, cpu_region_speed(addr));
  g_interp_bridge_write_epoch++;
  const bool wram = wram_bank(addr) || (addr & 0x40E000) == 0;
  bus_write_general(cpu, addr, value, wram);
}

void bridge_bus_write(void* ctx, uint32_t addr, uint8_t value) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  // Work RAM, 8 master cycles in every mirror, takes the in-line form of
  // cpu_write8 while no write observer is on (the reference form takes
  // cpu_write8 itself). The compares take the address as it comes, as in
  // bridge_bus_read.
  if (g_cpu_bus_inline) {
    uint32_t i;
    if ((addr & 0xFF40E000) == s_low_key)
      i = addr & 0x1FFF;
    else if ((addr >> 17) == s_wram_write_bank)
      i = addr & 0x1FFFF;
    else
      return bus_write_slow(cpu, addr, value);
    bus_charge(1, 8);
    g_interp_bridge_write_epoch++;
    wram_store(cpu, bus_cart(), addr, i, value);
    return;
  }
  bus_write_slow(cpu, addr, value);
}

static inline bool word_io_ok(uint32_t lo, uint32_t hi) {
  if (hi != lo + 1) return false;
  uint16_t a = (uint16_t)lo;
  return a >= 0x2000 && a <= 0x5FFE && ((lo >> 16) & 0x40) == 0;
}

// Both bytes of a word in the window read last.
static inline bool window_word(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t* out) {
  bus_charge(2, 2 * win_speed());
  s_win_run_cart->cpuBusAddress = hi;
  const uint8_t* base = s_br.win_base;
  uint8_t h = cpu->open_bus = base[hi & 0x7FFF];
  *out = (uint16_t)(base[lo & 0x7FFF] | h << 8);
  return true;
}

// A word in the window before the last one (which the low byte's read makes
// the last one), or of the I/O range in one access pair; anything else
// declined.
static __attribute__((noinline)) bool read_word_slow(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t* out) {
  if ((lo | hi) > 0xFFFFFF) return bridge_bus_read_word(cpu, lo & 0xFFFFFF, hi & 0xFFFFFF, out);
  const uint32_t prev = s_win_prev_fast;
  if ((lo & 0xFF8000) == prev && (hi & 0xFF8000) == prev) {
    rom_window_swap();
    return window_word(cpu, lo, hi, out);
  }
  if (!word_io_ok(lo, hi)) return false;
  const bool io = s_low_key == 0 && io_fast_word_read(lo);
  bus_charge(2, io ? 2 * kIoFastSpeed : cpu_region_speed(lo) + cpu_region_speed(hi));
  if (io && io_read_word_fast(cpu, lo, hi, out)) return true;
  bridge_beam_io();
  s_br.volatile_read_epoch++;
  uint8_t bank = (uint8_t)(lo >> 16);
  uint16_t a = (uint16_t)lo;
  if (is_dynamic_offset(a) || is_dynamic_offset((uint16_t)hi)) {
    s_br.continuous_read_epoch++;
    if (a >= 0x2140 && a <= 0x217F) bridge_apu_flush();
    uint16_t v = cpu_read16(cpu, bank, a);
    if (a == 0x2140 && apu_port_diag()) {
      static uint32_t lines = 0;
      static int32_t last = -1;
      if (v != last && lines < 256) {
        lines++;
        std::fprintf(stderr, "[apu_port] read $2140=%04X pc-master=%llu pending=%llu\n", v,
                     (unsigned long long)cpu->master_cycles, (unsigned long long)s_br.apu_pending_master);
      }
      last = v;
    }
    dyn_slot(dyn_slot_of(lo), lo, (uint8_t)v);
    dyn_slot(dyn_slot_of(hi), hi, (uint8_t)(v >> 8));
    *out = v;
    return true;
  }
  *out = cpu_read16(cpu, bank, a);
  return true;
}

bool bridge_bus_read_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t* out) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  // Both bytes in a ROM window, both in low work RAM or both in banks
  // $7E/$7F where bridge_bus_read takes its fast paths: the two byte reads
  // in one, leaving the bus as the high byte's read does. The compares take
  // the addresses as they come, as in bridge_bus_read.
  const uint32_t win = s_br.win_fast;
  if ((lo & 0xFFFF8000) == win && (hi & 0xFFFF8000) == win) return window_word(cpu, lo, hi, out);
  if (((lo | hi) & 0xFF40E000) == s_low_key) {
    const uint8_t* wram = cpu->wram;
    bus_charge(2, 16);
    s_br.continuous_read_epoch += 2;
    if (Cart* cart = bus_cart()) cart->cpuBusAddress = hi;
    uint8_t l = wram[lo & 0x1FFF], h = wram[hi & 0x1FFF];
    cpu->open_bus = h;
    dyn_slot(dyn_slot_of(lo), lo, l);
    dyn_slot(dyn_slot_of(hi), hi, h);
    *out = (uint16_t)(l | h << 8);
    return true;
  }
  if ((lo >> 17) == s_wram_read_bank && (hi >> 17) == s_wram_read_bank) {
    const uint8_t* wram = cpu->wram;
    bus_charge(2, 16);
    s_win_run_cart->cpuBusAddress = hi;
    uint8_t h = cpu->open_bus = wram[hi & 0x1FFFF];
    *out = (uint16_t)(wram[lo & 0x1FFFF] | h << 8);
    return true;
  }
  return read_word_slow(cpu, lo, hi, out);
}

// A word to the I/O range in one access pair; anything else declined.
static __attribute__((noinline)) bool write_word_io(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t value,
                                                    int32_t rmw) {
  if ((lo | hi) > 0xFFFFFF) return bridge_bus_write_word(cpu, lo & 0xFFFFFF, hi & 0xFFFFFF, value, rmw);
  if (rmw != 0 || !word_io_ok(lo, hi)) return false;
  const bool io = s_low_key == 0 && io_fast_word_write(lo);
  bus_charge(2, io ? 2 * kIoFastSpeed : cpu_region_speed(lo) + cpu_region_speed(hi));
  if (io && io_write_word_fast(cpu, lo, value)) {
    g_interp_bridge_write_epoch++;
    return true;
  }
  bridge_beam_io();
  g_interp_bridge_write_epoch++;
  uint8_t bank = (uint8_t)(lo >> 16);
  uint16_t a = (uint16_t)lo;
  if (a >= 0x2140 && a <= 0x217F) {
    static uint32_t lines = 0;
    if (apu_port_diag() && lines < 131072) {
      lines++;
      std::fprintf(stderr, "[apu_port] writew $%04X=%04X master=%llu\n", a, value,
                   (unsigned long long)cpu->master_cycles);
    }
    bridge_apu_flush();
    cpu_write16(cpu, bank, a, value);
    apu_port_sync();
    return true;
  }
  cpu_write16(cpu, bank, a, value);
  return true;
}

// Both bytes of a word in work RAM at il/ih: the two byte writes in the
// instruction's order (read-modify-write stores the high byte first).
// Nothing reads the bus between the two, so it is left once, as the second
// byte's store leaves it, ahead of the stores themselves.
static inline void wram_word_store(CpuState* cpu, uint32_t lo, uint32_t il, uint32_t hi, uint32_t ih, uint16_t value,
                                   int32_t rmw) {
  bus_charge(2, 16);
  g_interp_bridge_write_epoch += 2;
  Cart* cart = bus_cart();
  uint8_t* wram = cpu->wram;
  if (rmw) {
    if (cart) cart->cpuBusAddress = lo;
    cpu->open_bus = (uint8_t)value;
    wram_byte_store(wram, ih, (uint8_t)(value >> 8));
    wram_byte_store(wram, il, (uint8_t)value);
  } else {
    if (cart) cart->cpuBusAddress = hi;
    cpu->open_bus = (uint8_t)(value >> 8);
    wram_byte_store(wram, il, (uint8_t)value);
    wram_byte_store(wram, ih, (uint8_t)(value >> 8));
  }
}

bool bridge_bus_write_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t value, int32_t rmw) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  if (g_cpu_bus_inline) {
    if (((lo | hi) & 0xFF40E000) == s_low_key) {
      wram_word_store(cpu, lo, lo & 0x1FFF, hi, hi & 0x1FFF, value, rmw);
      return true;
    }
    if ((lo >> 17) == s_wram_write_bank && (hi >> 17) == s_wram_write_bank) {
      wram_word_store(cpu, lo, lo & 0x1FFFF, hi, hi & 0x1FFFF, value, rmw);
      return true;
    }
  }
  return write_word_io(cpu, lo, hi, value, rmw);
}

// ---- common run bookkeeping ----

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
        saved_yield_pc(s_br.sched_yield_pc),
        saved_flag_addr(s_br.sched_yield_flag_addr),
        saved_flag_value(s_br.sched_yield_flag_value),
        saved_owner_exit_s(s_br.owner_exit_s),
        saved_owner_exit_valid(s_br.owner_exit_valid),
        saved_owner_is_scheduler(s_br.owner_is_scheduler),
        saved_last_func(g_last_trovik_func),
        scheduler(mode != 0),
        check_stale(check) {
    g_interp_apu_driving = 1;
    if (scheduler) {
      s_br.lle_sched_depth++;
      if (mode != -2) {
        s_br.sched_yield_pc = mode;
        s_br.sched_yield_flag_addr = flag_addr;
        s_br.sched_yield_flag_value = flag_value;
      }
    }
    s_br.owner_is_scheduler = scheduler;
    s_br.owner_exit_s = exit_s;
    s_br.owner_exit_valid = true;
    s_br.interp_bridge_depth++;
    const char* name = bridge_run_name(entry);
    g_last_trovik_func = name;
    TrovikStackPushInterpreter(name);
  }
  ~RunScope() {
    g_interp_wlog_pc24 = 0;
    TrovikStackPop();
    s_br.interp_bridge_depth--;
    g_last_trovik_func = saved_last_func;
    s_br.owner_exit_s = saved_owner_exit_s;
    s_br.owner_exit_valid = saved_owner_exit_valid;
    s_br.owner_is_scheduler = saved_owner_is_scheduler;
    s_br.sched_yield_pc = saved_yield_pc;
    s_br.sched_yield_flag_addr = saved_flag_addr;
    s_br.sched_yield_flag_value = saved_flag_value;
    if (scheduler) {
      s_br.lle_sched_depth--;
      if (check_stale && s_br.unwind_active) {
        s_br.unwind_active = false;
        s_br.unwind_owner_depth = 0;
        s_br.unwind_is_deadline = false;
        s_br.next_unwind_is_deadline = false;
        std::fprintf(stderr, "[interp_bridge] stale LLE yield unwind cleared at scheduler exit (pc=$%06X)\n",
                     s_br.unwind_pc24);
      }
    }
    g_interp_apu_driving = saved_apu_driving;
  }
};
}  // namespace

static uint32_t run_inner(CpuState* cpu, uint32_t entry, uint16_t exit_s, uint32_t* first_step_out,
                          uint32_t* return_out, int32_t mode, uint16_t flag_addr, uint8_t flag_value,
                          bool interrupt) {
  entry &= 0xFFFFFF;
  RunScope scope(entry, exit_s, mode, flag_addr, flag_value, true);
  InterpRunArgs args{entry, exit_s, first_step_out, return_out, mode, flag_addr, flag_value, false, nullptr, 0,
                     interrupt};
  return interp_run_loop(cpu, args);
}

uint32_t interp_bridge_run_until_quiescent(CpuState* cpu, uint32_t pc24) {
  return run_inner(cpu, pc24, cpu->S, nullptr, nullptr, -2, 0, 0, false);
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
  return run_inner(cpu, pc24, cpu->S, nullptr, nullptr, 0, 0, 0, true);
}

uint32_t interp_bridge_run(CpuState* cpu, uint32_t pc24) {
  return run_inner(cpu, pc24, cpu->S, nullptr, nullptr, 0, 0, 0, false);
}

uint32_t interp_bridge_run_loop(CpuState* cpu, uint32_t pc24, uint32_t yield_pc, uint16_t flag_addr,
                                uint8_t flag_value) {
  int32_t mode = (int32_t)(yield_pc & 0xFFFFFF);
  if (mode == 0 || mode == -2) mode = -2;
  return run_inner(cpu, pc24, cpu->S, nullptr, nullptr, mode, flag_addr, flag_value, false);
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

// ---- frame-driver controls ----

void interp_bridge_set_master_deadline(uint64_t master) { s_br.lle_master_deadline = master; }
uint32_t interp_bridge_lle_resume_pc() { return s_br.lle_resume_pc24; }

void interp_bridge_set_lle_resume_pc(uint32_t pc24) {
  interp_note_resume(s_br.lle_resume_pc24, pc24, kSiteExternal, kResumeSet, g_cpu.S);
  s_br.lle_resume_pc24 = pc24 & 0xFFFFFF;
}

bool interp_bridge_lle_took_wai() {
  bool v = s_br.lle_wai_yield;
  s_br.lle_wai_yield = false;
  return v;
}

bool interp_bridge_lle_took_quiescent() {
  bool v = s_br.lle_quiescent_yield;
  s_br.lle_quiescent_yield = false;
  return v;
}

// ---- protocol for translated code ----

const uint64_t& g_interp_bridge_master_deadline = s_br.lle_master_deadline;

bool interp_bridge_lle_master_deadline_reached(CpuState* cpu) {
  if (!cpu) return false;
  bool passed = s_br.lle_master_deadline != 0 && cpu->master_cycles >= s_br.lle_master_deadline;
  bool fire = passed && s_br.lle_sched_depth > 0 && s_br.bounce_owner_depth > 0;
  if (passed) {
    static int diag = -1;
    static int suppressed_lines, fired_lines;
    if (diag < 0) diag = env("RERIRERIRU_DEADLINE_DIAG") ? 1 : 0;
    if (diag == 1) {
      if (!fire && suppressed_lines < 8) {
        suppressed_lines++;
        std::fprintf(stderr,
                     "[deadline_diag] past deadline but suppressed: sched_depth=%d bounce_owner_depth=%d "
                     "master=%llu deadline=%llu\n",
                     s_br.lle_sched_depth, s_br.bounce_owner_depth, (unsigned long long)cpu->master_cycles,
                     (unsigned long long)s_br.lle_master_deadline);
      } else if (fire && fired_lines < 4) {
        fired_lines++;
        std::fprintf(stderr,
                     "[deadline_diag] FIRED master=%llu deadline=%llu sched=%d bounce=%d S=%04X X=%04X Y=%04X "
                     "DB=%02X D=%04X PB=%02X m=%u x=%u\n",
                     (unsigned long long)cpu->master_cycles, (unsigned long long)s_br.lle_master_deadline,
                     s_br.lle_sched_depth, s_br.bounce_owner_depth, cpu->S, cpu->X, cpu->Y, cpu->DB, cpu->D,
                     cpu->PB, cpu->flag_m, cpu->flag_x);
      }
    }
  }
  if (fire) s_br.next_unwind_is_deadline = true;
  return fire;
}

static void trap_yield_trace(uint32_t pc24) {
  static int read = 0;
  static unsigned long lo = 1, hi = 0;
  if (!read) {
    read = 1;
    if (const char* v = env("RERIRERIRU_TRAP_YIELD"))
      if (std::sscanf(v, "%lx-%lx", &lo, &hi) != 2) lo = 1, hi = 0;
  }
  if (pc24 >= lo && pc24 <= hi) {
    std::fprintf(stderr, "[trap-yield] f%d resume=$%06X S=$%04X func=%s deadline=%d depth=%d\n", snes_frame_counter,
                 pc24, g_cpu.S, g_last_trovik_func ? g_last_trovik_func : "?", s_br.next_unwind_is_deadline ? 1 : 0,
                 s_br.interp_bridge_depth);
    std::fflush(stderr);
  }
}

uint32_t interp_bridge_lle_yield_unwind(CpuState* cpu, uint32_t resume_pc24) {
  resume_pc24 &= 0xFFFFFF;
  trap_yield_trace(resume_pc24);
  cpu_take_tailcall_return_context(nullptr, nullptr);
  interp_note_resume(s_br.unwind_active ? s_br.unwind_pc24 : 0, resume_pc24, kSiteYieldPrimitive, kResumeUnwindArm,
                     cpu ? cpu->S : 0);
  s_br.unwind_pc24 = resume_pc24;
  s_br.unwind_active = true;
  s_br.unwind_owner_depth = s_br.bounce_owner_depth;
  s_br.unwind_is_deadline = s_br.next_unwind_is_deadline;
  s_br.next_unwind_is_deadline = false;
  return kTrovikYield;
}

static bool frames_above_base_paired(int base) {
  if (base < 0 || base + 1 >= g_trovik_stack_top) return true;
  for (int d = base + 1; d < g_trovik_stack_top; d++)
    if (g_cpu_entry_s[d] != g_cpu_entry_s[base]) return false;
  return true;
}

bool interp_bridge_has_direct_paired_bounce() {
  if (s_br.bounce_owner_depth <= 0) return false;
  return frames_above_base_paired(s_br.bounce_trovik_base);
}

bool interp_bridge_return_targets_owner(uint16_t return_s, uint16_t s) {
  int base = s_br.bounce_trovik_base;
  if (s_br.bounce_owner_depth <= 0 || base < 0 || !s_br.owner_exit_valid) return false;
  if (base >= g_trovik_stack_top) return false;
  if ((int16_t)(uint16_t)(return_s - g_cpu_entry_s[base]) <= 0) return false;
  return s_br.owner_is_scheduler || (int16_t)(uint16_t)(s - s_br.owner_exit_s) <= 0;
}

bool interp_bridge_in_lle_scheduler() { return s_br.lle_sched_depth > 0; }

// ---- fallback family ----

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
  r.result = run_inner(cpu, target, exit_s, &r.first_pc, return_out, 0, 0, 0, interrupt);
  if (note_site) {
    int type = (s_br.unwind_active || s_br.lle_wai_yield) ? 3 : (r.result != 0 ? 1 : 0);
    tier2_record(site, target, code, 0, type);
  }
  return r;
}

uint32_t interp_tier_dispatch(CpuState* cpu, uint32_t target) {
  target &= 0xFFFFFF;
  FallbackRun r = fallback_core(cpu, 0xFFFFFF, target, cpu->S, false, true, nullptr);
  if (s_br.unwind_active) return kTrovikYield;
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
  if (s_br.unwind_active) return kTrovikYield;
  return 0;
}

static uint32_t balanced_result(CpuState* cpu, uint32_t result, uint32_t site, uint16_t exit_s, uint8_t ret_bytes) {
  if (s_br.unwind_active) return kTrovikYield;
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
    if (const char* v = env("RERIRERIRU_WLOG_INTERP_TARGET")) t = (int64_t)(std::strtoul(v, nullptr, 16) & 0xFFFFFF);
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
  if (s_br.bounce_owner_depth > 0) return interp_bridge_lle_yield_unwind(cpu, target);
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
    r.result = run_inner(cpu, target, entry_s, &r.first_pc, nullptr, 0, 0, 0, false);
    int type = (s_br.unwind_active || s_br.lle_wai_yield) ? 3 : (r.result != 0 ? 1 : 0);
    tier2_record(target, r.first_pc, code, (uint8_t)site_kind_flag, type);
  }
  return balanced_result(cpu, r.result, site_kind_flag ? target : site, entry_s, return_bytes);
}

uint32_t interp_tier_dispatch_tail_ex(CpuState* cpu, uint32_t target, uint32_t site, uint16_t exit_s,
                                      uint8_t return_bytes, int site_kind_flag) {
  target &= 0xFFFFFF;
  if (cpu_interrupt_context_active()) return interp_tier_dispatch_interrupt(cpu, target);
  if (s_br.bounce_owner_depth > 0) return interp_bridge_lle_yield_unwind(cpu, target);
  return interp_tier_dispatch_balanced(cpu, target, site, exit_s, return_bytes, site_kind_flag);
}

uint32_t interp_tier_dispatch_popped_return(CpuState* cpu, uint32_t target, uint32_t site, uint16_t restore_s) {
  target &= 0xFFFFFF;
  FallbackRun r = fallback_core(cpu, site, target, cpu->S, false, true, nullptr);
  if (s_br.unwind_active) return kTrovikYield;
  if (r.result >= 2) return r.result - 2;
  if (r.result == 0) cpu->S = restore_s;
  return 0;
}

uint32_t interp_tier_dispatch_rewritten_return(CpuState* cpu, uint32_t target, uint32_t site) {
  target &= 0xFFFFFF;
  if (s_br.bounce_owner_depth > 0) {
    int base = s_br.bounce_trovik_base;
    bool paired = frames_above_base_paired(base);
    if (base < 0 || (paired && (base == 0 || !s_br.owner_exit_valid || s_br.owner_is_scheduler ||
                                (int16_t)(uint16_t)(cpu->S - s_br.owner_exit_s) <= 0)))
      return interp_bridge_lle_yield_unwind(cpu, target);
  }
  uint16_t s_before = cpu->S;
  FallbackRun r = fallback_core(cpu, site, target, cpu->S, false, true, nullptr);
  if (s_br.unwind_active) return kTrovikYield;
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
  if (s_br.unwind_active) return kTrovikYield;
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
  uint32_t result = run_inner(cpu, target, exit_s, nullptr, nullptr, 0, 0, 0, false);
  int type = (s_br.unwind_active || s_br.lle_wai_yield) ? 3 : (result != 0 ? 1 : 0);
  tier2_record(target, target, code, 2, type);
  if (s_br.unwind_active) return kTrovikYield;
  if (result >= 2) return result - 2;
  if (result == 1) return 0;
  return cpu_unresolved_abandon_balanced(cpu, target, exit_s, return_bytes);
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
  put64(b + 8, s_br.apu_pending_master);
  put64(b + 16, g_interp_bridge_write_epoch);
  put64(b + 24, s_br.continuous_read_epoch);
  put64(b + 32, s_br.dynamic_progress_epoch);
  put64(b + 40, s_br.bus_master);
  put32(b + 48, s_br.bus_cycles);
  put32(b + 52, s_br.bus_timing_active ? 1 : 0);
  put32(b + 56, s_br.lle_resume_pc24);
  put32(b + 60, s_br.lle_wai_yield ? 1 : 0);
  put64(b + 64, s_br.lle_master_deadline);
  for (int i = 0; i < 64; i++) {
    uint8_t* p = b + 72 + i * 8;
    put32(p, s_br.dyn[i].addr);
    p[4] = s_br.dyn[i].value;
    p[5] = s_br.dyn[i].valid;
  }
}

void interp_bridge_rb_state_load(const uint8_t* b) {
  if (!b || std::memcmp(b, "SRBI", 4) != 0) return;
  s_br.apu_batch_master = 0;  // time of the timeline being left
  s_br.apu_pending_master = get64(b + 8);
  g_interp_bridge_write_epoch = get64(b + 16);
  s_br.continuous_read_epoch = get64(b + 24);
  s_br.dynamic_progress_epoch = get64(b + 32);
  s_br.bus_master = get64(b + 40);
  s_br.bus_cycles = get32(b + 48);
  s_br.bus_timing_active = get32(b + 52) != 0;
  uint32_t resume = get32(b + 56) & 0xFFFFFF;
  s_br.lle_wai_yield = get32(b + 60) != 0;
  s_br.lle_master_deadline = get64(b + 64);
  for (int i = 0; i < 64; i++) {
    const uint8_t* p = b + 72 + i * 8;
    s_br.dyn[i].addr = get32(p);
    s_br.dyn[i].value = p[4];
    s_br.dyn[i].valid = p[5] ? 1 : 0;
  }
  if (resume != s_br.lle_resume_pc24)
    interp_note_resume(s_br.lle_resume_pc24, resume, kSiteRollback, kResumeRestore, 0);
  s_br.lle_resume_pc24 = resume;
}

// ---- configuration ----

void interp_bridge_set_lle_bounce_exclusions(const uint32_t* list, int n) {
  if (n < 0 || !list) n = 0;
  if (n > kBounceExclusionMax) n = kBounceExclusionMax;
  for (int i = 0; i < n; i++) s_lle_bounce_exclusions[i] = list[i] & 0xFFFFFF;
  s_lle_bounce_exclusion_count = n;
}

int interp_bridge_set_scheduler_aot_policy(int p) {
  s_br.scheduler_aot_policy = p < 0 ? -1 : (p ? 1 : 0);
  return s_br.scheduler_aot_policy;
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

void interp_bridge_pre_opcode_redirect(uint32_t pc24) {
  s_br.pre_opcode_redirect_pc24 = pc24 & 0xFFFFFF;
  s_br.pre_opcode_redirect_valid = true;
}

void interp_bridge_reset_dynamic_cache() { std::memset(s_br.dyn, 0, sizeof s_br.dyn); }

int interp816_opcode_hook() { return 0; }
