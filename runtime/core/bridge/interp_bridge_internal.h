// The bridge's process-wide state and the operations its files share (runs,
// protocol, fallbacks, run loop, bus, APU hand-over, beam catch-up, rings).
// Not for use outside runtime/core/interp_bridge*.
#pragma once

#include <cstdint>

#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/audio/rtl_apu.h"

struct CpuState;
struct Cart;

constexpr uint32_t kBridgeNoWindow = 1;
// What no address of banks $7E/$7F gives by (addr >> 17).
constexpr uint32_t kNoWramBank = 0xFFFFFFFF;

// Master cycles of one access to a published ROM window by the whole
// g_memsel byte (bit 0 counts): only the FastROM banks $80+ are ever 6.
struct WindowSpeeds {
  uint8_t by_memsel[256];
};
constexpr WindowSpeeds bridge_window_speeds(bool fast_bank) {
  WindowSpeeds t{};
  for (int i = 0; i < 256; i++) t.by_memsel[i] = fast_bank && (i & 1) ? 6 : 8;
  return t;
}
inline constexpr WindowSpeeds kSlowWindow = bridge_window_speeds(false), kFastWindow = bridge_window_speeds(true);

// The bus compares and stores a slot as one 8-byte word: spare stays 0.
struct alignas(8) BridgeDynamicSlot {
  uint32_t addr;
  uint8_t value;
  uint8_t valid;
  uint16_t spare;
};

struct InterpBridgeState {
  int32_t lle_sched_depth;
  int32_t interp_bridge_depth;
  uint64_t lle_master_deadline;
  int32_t bounce_owner_depth;
  int32_t bounce_trovik_base = -1;  // -1 = none
  uint16_t owner_exit_s;
  bool owner_exit_valid;
  bool owner_is_scheduler;
  uint32_t lle_resume_pc24;
  bool unwind_active;
  uint32_t unwind_pc24;
  int32_t unwind_owner_depth;
  bool unwind_is_deadline;
  bool next_unwind_is_deadline;
  bool lle_wai_yield;
  bool lle_quiescent_yield;
  int32_t sched_yield_pc;
  uint16_t sched_yield_flag_addr;
  uint8_t sched_yield_flag_value;
  uint64_t apu_pending_master;
  uint64_t apu_owed_cycles;  // APU cycles the hand-overs owe, not run yet
  uint64_t apu_batch_master;  // master time of writing steps' hand-overs not accounted yet
  // Beam catch-up in the fast form: the run loop leaves its quiet steps
  // only once the CPU reaches beam_sync_at (0 = at the next step), the
  // first of the next refresh line, the beam's next event and a quiescent
  // run's deadline; a quiet step owes the beam sync (and the refresh
  // charge) to beam_owed_to, its clock.
  uint64_t beam_sync_at;
  uint64_t beam_owed_to;
  bool beam_owed;
  // How often the fast form accounted a hand-over / skipped a beam sync.
  uint64_t apu_accounted;
  uint64_t apu_batched;
  // Catch-up calls and cycles the lean writing step paid, not yet counted.
  uint64_t catchup_calls_owed;
  uint64_t catchup_cycles_owed;
  uint64_t beam_skipped;
  int32_t scheduler_aot_policy = -1;  // -1 = follow RERIRERIRU_LLE_BOUNCE

  bool bus_timing_active;
  uint32_t bus_cycles;
  uint64_t bus_master;
  uint64_t volatile_read_epoch;
  uint64_t continuous_read_epoch;
  uint64_t dynamic_progress_epoch;
  BridgeDynamicSlot dyn[64];

  uint32_t pre_opcode_redirect_pc24;
  bool pre_opcode_redirect_valid;

  // The host bases of the last two 32 KiB ROM windows read: the one read
  // last (win_key, win_base) and the one before it (win_prev_*), so that
  // code in one bank reading data in another finds both without a new
  // look-up. A window is a bank half that a plain LoROM/HiROM board maps as
  // ROM in one run of the image: every $8000-$FFFF half, and in the fast
  // form also the $0000-$7FFF halves of banks $40+ that hold neither
  // battery RAM nor work RAM. Its key is (addr & $FF8000) (-1: none).
  // While a run is on, its cart (win_run_cart; null: none or not plain
  // ROM) cannot change: the windows are then found by one compare each,
  // (addr & $FFFF8000) == win_fast or win_prev_fast (kBridgeNoWindow never
  // matches, nor does an address above 24 bits), with the bus time of one
  // access by g_memsel in win_speed and win_prev_speed (see
  // BridgeRomWindowRun and interp_bridge_rom_window.cpp).
  uint32_t win_fast = kBridgeNoWindow;
  const uint8_t* win_base;
  int32_t win_key = -1;
  int32_t win_prev_key = -1;
  const uint8_t* win_prev_base;
  uint32_t win_prev_fast = kBridgeNoWindow;
  const uint8_t* win_speed = kSlowWindow.by_memsel;
  const uint8_t* win_prev_speed = kSlowWindow.by_memsel;
  Cart* win_run_cart;
  // The image, map and battery RAM the windows were read under: the battery
  // RAM decides which low halves are ROM, and a new image may come at the
  // same address, kind and size.
  const uint8_t* win_rom;
  uint8_t win_type = 0xFF;
  uint32_t win_size;
  uint32_t win_sram, win_machine_sram;
  // The bus callbacks' keys: (addr & $FF40E000) equals low_key in low work
  // RAM in the fast form (the reference form's 1 never matches, so that its
  // accesses take the general paths); banks $7E/$7F by (addr >> 17) equal
  // wram_read_bank and wram_write_bank (0x3F) where the fast form takes
  // them, reads only inside runs on a plain ROM board.
  uint32_t low_key = 1;
  uint32_t wram_read_bank = kNoWramBank;
  uint32_t wram_write_bank = kNoWramBank;

  // The main CPU's pre-opcode hook (interp_bridge_set_main_pre_opcode_hook).
  Interp816PreOpcodeHookFn main_hook;
  void* main_hook_ctx;
  bool main_hook_registers_only;
  int main_hook_only = -1;
};

extern InterpBridgeState g_br;

// Pre-opcode hooks and exclusions, read by the loop.
struct PreOpcodeHookEntry {
  uint32_t addr23;
  InterpPreOpcodeHook hook;
};
constexpr int kPreOpcodeHookMax = 192;
extern PreOpcodeHookEntry s_pre_opcode_hooks[kPreOpcodeHookMax];
extern int s_pre_opcode_hook_count;
constexpr int kBounceExclusionMax = 64;
extern uint32_t s_lle_bounce_exclusions[kBounceExclusionMax];
extern int s_lle_bounce_exclusion_count;

// Common run bookkeeping around the run loop (interp_bridge_runs.cpp), for
// every run but a resume task's: mode 0 plain or interrupt, -2 quiescent,
// else a yield address.
uint32_t bridge_run_inner(CpuState* cpu, uint32_t entry, uint16_t exit_s, uint32_t* first_step_out,
                         uint32_t* return_out, int32_t mode, uint16_t flag_addr, uint8_t flag_value,
                         bool interrupt);
// Whether every call-name frame above base has the entry S of the frame at
// base (or none lies above it, or base < 0): a bounce direct and paired.
bool bridge_frames_above_base_paired(int base);

// The run loop (one routine for every mode).
struct InterpRunArgs {
  uint32_t entry;
  uint16_t exit_s;
  uint32_t* first_step_out;
  uint32_t* return_out;
  int32_t mode;  // 0 plain, -2 quiescent, else a yield address
  uint16_t flag_addr;
  uint8_t flag_value;
  bool resume_task;
  const uint32_t* stops;
  int nstops;
  bool interrupt;
};
uint32_t interp_run_loop(CpuState* cpu, const InterpRunArgs& args);

// The bridge's APU hand-over of pending master time.
void bridge_apu_flush();
// The run loop's per-step hand-over: in the fast form only accounted
// (settled by interp_bridge_apu_settle), else bridge_apu_flush.
void bridge_apu_step_flush();
// A writing step's hand-over: in the fast form batched while that is exact
// (taken by bridge_apu_take_batch, every settle and every real flush), else
// bridge_apu_step_flush.
void bridge_apu_write_step();
void bridge_apu_take_batch();
// The master time a batch holds at most (~3,100 APU cycles).
constexpr uint64_t kApuBatchLimit = 65536;
// Pending time into the batch, as of the CPU's clock.
inline void bridge_apu_batch_pending() {
  g_apu_last_sync_master = g_cpu.master_cycles;
  g_br.apu_batch_master += g_br.apu_pending_master;
  g_br.apu_pending_master = 0;
  g_br.apu_batched++;
}
// bridge_apu_write_step with an open batch that has room taken in line: the
// run loop's common case.
// bridge_apu_write_step where the run's switches and machine allow the lean
// form (see bridge_apu_write_lean).
void bridge_apu_write_step_lean();
// Whether a run may take bridge_apu_write_step_lean: the literal forms off,
// the machine's own APU the one the port path drives, no SA-1.
bool bridge_apu_write_lean();
inline void bridge_apu_write_step_fast(bool lean) {
  const uint64_t pending = g_br.apu_pending_master, batch = g_br.apu_batch_master;
  if (pending && batch && batch + pending < kApuBatchLimit)
    bridge_apu_batch_pending();
  else if (lean && !batch)
    bridge_apu_write_step_lean();
  else
    bridge_apu_write_step();
}
// Brings the beam to where the run loop's per-step syncs would have left
// it, before anything looks at it.
void bridge_beam_settle_owed();
inline void bridge_beam_settle() {
  if (g_br.beam_owed) bridge_beam_settle_owed();
}
// An access the beam may see or change: settle first, and sync again at the
// end of the step (registers may have moved the next event).
inline void bridge_beam_io() {
  bridge_beam_settle();
  g_br.beam_sync_at = 0;
}
// The run loop's scope for the ROM-window fast check: on for the run's cart
// (plain LoROM/HiROM boards), back to the outer run's state on the way out.
struct BridgeRomWindowRun {
  Cart* saved_cart;
  BridgeRomWindowRun();
  ~BridgeRomWindowRun();
  BridgeRomWindowRun(const BridgeRomWindowRun&) = delete;
  BridgeRomWindowRun& operator=(const BridgeRomWindowRun&) = delete;
};
// The opcode byte at addr for the run loop's notes, ahead of the step's own
// fetch: from the ROM windows without a bus access (that fetch then leaves
// the bus exactly as this read would have), anywhere else a real read.
uint8_t bridge_peek_opcode(CpuState* cpu, uint32_t addr);
// The same for a 24-bit address, the window of the run in line.
inline uint8_t bridge_peek_opcode24(CpuState* cpu, uint32_t addr) {
  if (__builtin_expect((addr & 0xFF8000) == g_br.win_fast, 1)) return g_br.win_base[addr & 0x7FFF];
  return bridge_peek_opcode(cpu, addr);
}
// The run loop's view of an op: whether it leaves the PC on the next
// instruction in line (all but control transfers, block moves, WAI and
// STP), which the loop then takes without working it out, and its length
// under M and X.
bool bridge_op_falls_through(uint8_t op);
uint32_t bridge_op_length(uint8_t op, bool m, bool x);
// A switch that is on when set to anything but empty or "0..."; read once
// into the caller's cache (-1 = not read yet).
bool bridge_switch_on(int* cache, const char* name);
// Pending-time threshold and switch values, read once.
int64_t bridge_apu_flush_threshold();
bool bridge_interp_noapu();
uint32_t bridge_step_cap();
bool bridge_scheduler_bounces_enabled();
bool bridge_target_excluded(uint32_t target);
uint8_t bridge_entry_flag_code(const CpuState* cpu);
const char* bridge_run_name(uint32_t pc24);
// Whether an IRQ for the main CPU is pending from the machine or a coprocessor.
bool bridge_irq_pending();
