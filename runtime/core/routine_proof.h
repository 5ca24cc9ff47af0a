// The image check of the translated program: a translated variant runs
// natively only where the loaded image holds the guest bytes it was
// translated from. The generator records, per variant, the guest byte runs
// its body stands for and the FNV-1a of its listing's bytes over them; at
// load the same hash over the image (through the cartridge mapping) decides
// each slot of the program's dispatch table once. A slot left off is reached
// on the interpreter by every path: the dispatch lookup, the aliases and the
// direct calls of other translated routines, which test its flag.
#pragma once

#include <cstddef>
#include <cstdint>

struct Cart;
struct ProgramModule;

struct RoutineProofRange {
  uint32_t addr24;
  uint32_t length;
};
struct RoutineProof {
  const char* name;      // the variant entry's name
  uint32_t slot;         // row * 4 + state in the program's dispatch table
  uint32_t fnv1a;        // of the listing's bytes over the ranges, in order
  uint32_t first_range;  // into the window's ranges
  uint32_t range_count;
};
struct RoutineProofWindow {
  const char* name;
  const RoutineProof* proofs;
  uint32_t proof_count;
  const RoutineProofRange* ranges;
};

// One flag per slot of g_dispatch_table (row * 4 + state): non-zero keeps
// the slot on the interpreter. Zero until an image is checked, so that
// nothing is gated. The rest of the program reads them through this view
// only: the flags themselves are the image check's, which alone writes
// them (tests/layering fails on any other object of the built libraries
// that reaches them, or that calls what clears or sets them).
extern const uint8_t* const g_dispatch_slot_off;
// The slots the flags hold; the generated program asserts that its table fits.
inline constexpr uint32_t kRoutineProofSlots = 4096 * 4;

struct RoutineProofCounts {
  uint32_t translated;  // filled slots of the table
  uint32_t matching;    // of them, those whose bytes the image holds
  uint32_t unlisted;    // filled slots with no listing (no proof), kept off
};

// Decides every slot of module's table against cart (module's table must be
// g_dispatch_table; any other is left ungated and false comes back). Slots
// without a proof stay off while the check is on.
bool routine_proof_check(const ProgramModule* module, Cart* cart, RoutineProofCounts* out);
// The same counts without deciding any slot (the program is not changed).
bool routine_proof_count(const ProgramModule* module, Cart* cart, RoutineProofCounts* out);
// The image hash of one proof through the cartridge mapping; a byte outside
// ROM fails it.
bool routine_proof_matches(Cart* cart, const RoutineProofWindow& window, const RoutineProof& proof);
// Tests only: every slot native again (the state before any check), and
// one slot's flag set by hand (a callee kept off, a gate tried both ways).
// The program never calls either.
void routine_proof_clear();
void routine_proof_set_slot_off(uint32_t slot, bool off);
// The slots the last check kept off, for the machine-state dump: addr24 and
// state of the i-th, and its variant's name (null when it has no listing).
uint32_t routine_proof_off_count();
bool routine_proof_off_at(uint32_t i, uint32_t* addr24, uint8_t* state, const char** name);
// Tests only: with the check off, routine_proof_check leaves every slot
// native (hand-made images). The program never turns it off.
void routine_proof_set_checking(bool on);
bool routine_proof_checking();

// Tests only: a watch over the check's verdict, called with what ran where
// routine_proof_check decides (kRoutineProofDecided) and where a frame, a
// reset, a load or a rollback ends, so that a test finds the slots as the
// check left them after every path that could turn one back on. None in
// the program: the calls test a null pointer where those paths end.
using RoutineProofWatch = void (*)(const char* path);
inline constexpr const char kRoutineProofDecided[] = "the image check";
void routine_proof_set_watch(RoutineProofWatch watch);
void routine_proof_watch(const char* path);
