// The differential harness of the translated routines: each entry of each
// listing window runs from one start state once natively and once on the
// project's 65816 interpreter stepping over the assembled listing, and the
// two end states must agree. The listing side's cycles are the
// interpreter's own (at 8 or 6 master cycles per CPU cycle, the family's
// rate); it tests the deadline at the listing's block starts, and hands
// every target outside the listings, every hand-over point and every
// instruction the translation leaves to the interpreter (BRK, COP, WAI,
// STP, the path after an exchange into emulation mode) to the runtime
// exactly as the translated code does. What only native code has (the
// result code of a yield or unwind, the call-name stack) follows the
// family's rules on that side: the runtime calls are the same.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generated/kitgen_manifest.h"
#include "runtime/core/cpu_state.h"

// One CPU write to the I/O range ($2000-$5FFF of the system banks): PPU,
// APU ports, CPU and DMA registers, with the master clock at the start of
// the block that made it.
struct HarnessIoWrite {
  uint32_t addr24;
  uint8_t value;
  uint64_t block_master;
};

// Everything a run leaves that the two sides must agree on.
struct HarnessOutcome {
  uint32_t result = 0;
  uint16_t A = 0, X = 0, Y = 0, S = 0, D = 0;
  uint8_t DB = 0, PB = 0, P = 0;
  uint8_t flags[9] = {};  // c z v n i d x m e
  uint8_t call_e = 0;     // the mode byte of a call's check, 0 once every check ran
  uint64_t cycles = 0, master = 0;
  int name_depth = 0;
  uint32_t resume = 0;  // the pending yield's resume address, when result is a yield
  std::vector<uint8_t> ram;   // 128 KiB of work RAM
  std::vector<uint8_t> sram;  // battery RAM
  std::vector<uint16_t> vram, cgram, oam;  // OAM: the 256 words, then the 32 high bytes
  std::vector<HarnessIoWrite> writes;             // ordered hardware-register and DMA writes
  std::vector<std::pair<uint16_t, uint8_t>> ppu;  // ordered PPU register writes
  std::vector<uint8_t> io;    // $4200-$420D and the DMA registers as last written
  std::string failure;        // the stepper could not finish
  // How far the listing run's accesses through DB reached: 0 none, 1 the
  // low 8 KiB (work RAM in every system bank), 2 below $6000 (the I/O
  // registers too), 3 beyond (or into the next bank).
  uint8_t data_reach = 0;
};


// The result of a run the frame watchdog cut off (an endless routine's).
constexpr uint32_t kHarnessCutOff = 0xFFFFFFFEu;

// One case: the entry, the seed of its start state, and a master-clock
// deadline (0: none) inside a scheduler slice.
struct HarnessCase {
  const KitgenWindow* window;
  const KitgenEntry* entry;
  uint32_t seed;
  uint64_t deadline;
  int16_t data_bank = -1;  // DB at entry; -1: the window's
  // 1: the stack in page 1, above the cells the listings name there
  // ($01C0-$01FF); -1: the harness's own place (or the window's).
  int16_t stack_page = -1;
};

// A data bank other than the window's and the program bank that maps every
// offset a listing run with the given reach touched through DB as the
// window's does (so that the routine cannot tell it from the one its
// description names), drawn from the case's seed; -1 where none does. One
// that maps the program bank's ROM alike is taken only when nothing else
// serves.
int harness_other_data_bank(const HarnessCase& c, uint8_t reach);

// The windows the harness runs: every landed listing window, then its own
// window of the instructions no landed routine uses (bank $3E).
uint32_t harness_window_count();
const KitgenWindow* harness_window(uint32_t i);

// Builds the machine once over an image holding every window and the
// stand-ins for the targets outside them.
void harness_boot();
HarnessOutcome harness_run_native(const HarnessCase& c);
HarnessOutcome harness_run_listing(const HarnessCase& c);
// The master clock every case starts from.
uint64_t harness_start_master();
// Empty when equal, else the first difference.
std::string harness_compare(const HarnessOutcome& native, const HarnessOutcome& listing);
// A block the guest charges less than its instructions cost, from the
// routine's description: printed against the interpreter's count with the
// BRA at branch24 taken.
struct HarnessDescribedCharge {
  uint32_t branch24, block24;
  uint16_t printed, interpreter;
};
const HarnessDescribedCharge* harness_described_charges(uint32_t* count);
// The BRAs the listings mark uncounted (after harness_boot).
std::set<uint32_t> harness_uncounted_branches();
// Work-RAM cell where the stand-in of external k records its entry registers.
uint32_t harness_standin_log(uint32_t k);
// Work-RAM cells of what it hands back: A, X, Y (words), then the flags
// n v d i z c of P (the caller's m and x stay). It also hands back another
// data bank and direct page than the caller's, where one serves alike: the
// mirror (bank XOR $80) of a system bank, and page $1C for a direct page
// below $1B00, its 256 bytes copied there.
uint32_t harness_standin_hand(uint32_t k);
// The externals given a stand-in, k = 0 up in the order of their loggers.
uint32_t harness_standin_count();
const KitgenExternal& harness_standin(uint32_t k);
// One copy of a block in a variant entry's body (a block that several
// bodies carry, or that one body reaches in two widths, has one copy per
// body and widths): the entry, the block start and the widths (m << 1) | x
// of the path there, as one key.
uint64_t harness_copy_key(const KitgenEntry* entry, uint32_t pc24, uint8_t state);
const KitgenEntry* harness_copy_entry(uint64_t key);  // null: no variant entry's
// An address some window declares a scheduler-sensitive entry at.
bool harness_sched_entry(uint32_t addr24);
inline uint32_t harness_copy_block(uint64_t key) { return (uint32_t)(key >> 2) & 0xFFFFFF; }
inline uint8_t harness_copy_state(uint64_t key) { return (uint8_t)(key & 3); }

// One deadline test of a listing run: the window whose blocks the code ran
// by, the block start, the master clock there and the body copy it is in.
struct HarnessBlockStop {
  uint32_t window;
  uint32_t pc24;
  uint64_t master;
  uint64_t copy;
};
// The listing run of a case, keeping each block start it tests the deadline
// at: that clock as the deadline stops the run at that block. The run's
// outcome goes to outcome when given.
std::vector<HarnessBlockStop> harness_listing_blocks(const HarnessCase& c, HarnessOutcome* outcome = nullptr);
// While a sink is set, every listing run adds the body copies it reaches
// to it (harness_copy_key).
void harness_record_reached(std::set<uint64_t>* sink);
// One transfer a listing run hands to the interpreter because the callee
// has no variant it may run (untranslated, or kept off by the image
// check): the site, the target, the kind (2 JSR, 3 JSL, 0 a tail
// transfer) and the master clock before and after the callee's run.
struct HarnessCallOut {
  uint32_t site24, target24;
  uint8_t kind;
  uint64_t master_before, master_after;
};
// While a sink is set, every listing run adds those transfers to it.
void harness_record_calls_out(std::vector<HarnessCallOut>* sink);
// The hand-backs a run changes: the return that ends a call a run handed
// to the interpreter (its callee untranslated, or kept off by the image
// check) hands the call site another data bank and direct page than the
// callee left, where one serves the caller alike (as the stand-ins do); at
// the sites named, the first such return of a run hands back other widths,
// or the other mode, instead. What a call site takes from its callee is
// then compared at every site the runs reach (the translation takes DB and
// D as they come, and goes on on the interpreter in other widths or the
// other mode).
struct HarnessHandBackPlan {
  std::set<uint32_t> widths_at, mode_at;
  std::set<uint32_t> keep_d_at;  // sites whose returns keep the direct page the callee left
};
// Null: none changed.
void harness_change_hand_backs(const HarnessHandBackPlan* plan);
// One return at a call site as it was handed back: whether DB and D
// changed (by the hand-back, or by the stand-in itself), the widths turned
// round (bit 0 x, bit 1 m), and whether it came back in emulation mode;
// and the callee's DB, D and S at its return before that.
struct HarnessHandBack {
  uint32_t site24;
  bool db, d;
  uint8_t widths;
  bool mode;
  uint8_t was_db = 0;
  uint16_t was_d = 0, was_s = 0;
};
// While a sink is set, every run adds the returns at call sites it saw to it.
void harness_record_hand_backs(std::vector<HarnessHandBack>* sink);
// Every call site the generator translated in a window's bodies (JSR, JSL
// and JSR (abs,X)), or in the body of its entry number entry alone, in
// address order.
std::vector<uint32_t> harness_call_sites(uint32_t window, int entry = -1);
