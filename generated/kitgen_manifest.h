// What the generator tells the differential harness about each listing
// window: its assembled bytes, block starts, tables, hand-over points, the
// targets outside it and its variant entries. Built into the harness only;
// nothing of it is shipped.
#pragma once

#include <cstdint>

#include "runtime/core/program_module.h"

// How a caller enters an entry, and so how a stand-in for a target returns.
enum KitgenReturn : uint8_t {
  kKitgenReturn_jsr = 0,  // a JSR frame, RTS
  kKitgenReturn_jsl = 1,  // a JSL frame, RTL
  kKitgenReturn_irq = 2,  // an interrupt frame, RTI
  kKitgenReturn_jmp = 3,  // no frame
};

struct KitgenChunk {
  uint32_t addr24;
  uint32_t size;
  const uint8_t* bytes;
};
struct KitgenBlock {
  uint32_t addr24;
  bool quiet;         // no deadline test
  uint16_t charge[4];  // base cycles by (m << 1) | x of the path; 0xFFFF: not reached so
  bool carried;        // an entry row that branches to it from other entries' code reach inline
};
struct KitgenTable {
  uint32_t addr24;
  uint32_t known;  // entries known to the translation
};
struct KitgenExternal {
  uint32_t addr24;
  KitgenReturn ret;
};
struct KitgenEntry {
  const char* name;
  uint32_t addr24;
  uint8_t state;  // (m << 1) | x
  TrovikEntryFn fn;
  KitgenReturn how;
  bool sched;    // scheduler-sensitive
  bool endless;  // need not return (a frame loop)
  bool binary;   // its callers never enter it in decimal mode
  bool dpdb;     // entered with D = $2100 and the caller's D and DB pushed after the return address
  uint8_t pushed;  // bytes a routine holding the entry pushed above its return address before reaching it
  uint8_t y_below = 0;  // non-zero: Y starts below it (an index into a table of that many rows)
  uint16_t x_below = 0;  // non-zero: X starts below it (an offset into a buffer of that many bytes)
  uint16_t seeds = 0;    // start states the harness runs it from; 0: the harness's default
  // The blocks its body holds, each copy as addr24 << 2 | (m << 1) | x of
  // the path there: window.body_blocks[body_first ..].
  uint32_t body_first = 0, body_count = 0;
};
// A cell the harness sets to one of a few values instead of a random byte.
struct KitgenCell {
  uint32_t addr24;  // work RAM ($7E-$7F), battery RAM ($70), $FF00xx: direct page D + xx,
                    // $FE0000: the high byte of D, $FD0000: A's low byte, $FC0000: X's low byte,
                    // $FB000p: what sound CPU port p reads, $F9000h: byte h of pad 1's automatic read,
                    // $F80000: the first byte an entry under pushed bytes finds above its return,
                    // $F700xx: direct-page cell D + xx holding X's low byte
  uint32_t first;   // index into the window's value list
  uint32_t count;
  uint16_t scope_lo, scope_hi;  // only for the entries at scope_lo..scope_hi; both 0: every entry
};
// A work-RAM cell set when a DMA transfer to VRAM starts at a word address:
// an interrupt's effect placed where both runs reach alike.
struct KitgenVramEvent {
  uint16_t vram_word;
  uint32_t addr24;
  uint8_t value;
  uint16_t scope_lo, scope_hi;  // only for the entries at scope_lo..scope_hi; both 0: every entry
};
// A cartridge byte outside every listing, for the harness's image only.
struct KitgenRomByte {
  uint32_t addr24;
  uint8_t value;
};
// The widths (m << 1) | x a PLP leaves the translated path in, by those it
// is reached with; other widths after it go on on the interpreter.
struct KitgenPlp {
  uint32_t addr24;
  uint8_t before, after;
};
struct KitgenWindow {
  const char* name;
  uint8_t bank;
  uint8_t data_bank;
  const KitgenChunk* chunks;
  uint32_t chunk_count;
  const KitgenBlock* blocks;
  uint32_t block_count;
  const KitgenTable* tables;
  uint32_t table_count;
  const uint32_t* handovers;
  uint32_t handover_count;
  const KitgenExternal* externals;
  uint32_t external_count;
  const KitgenEntry* entries;
  uint32_t entry_count;
  const KitgenCell* cells;
  uint32_t cell_count;
  const uint8_t* cell_values;
  const KitgenVramEvent* vram_events;
  uint32_t vram_event_count;
  const KitgenRomByte* rom_bytes;
  uint32_t rom_byte_count;
  const KitgenPlp* plps;
  uint32_t plp_count;
  // BRAs whose blocks' charges count them as 2 cycles (the guest's own
  // figure leaves out the taken cycle).
  const uint32_t* uncounted;
  uint32_t uncounted_count;
  // Wait loops on cells only interrupt code changes: outside a scheduler
  // slice the loop-back hands over to the interpreter at the loop head.
  const uint32_t* waits;
  uint32_t wait_count;
  const uint32_t* body_blocks;
  // Jumps and branches that stay tail calls to a row the bodies otherwise
  // carry inline.
  const uint32_t* tail_sites;
  uint32_t tail_site_count;
  // The interpreter-only routines the listing declares (`interpreted`).
  const uint32_t* interpreted;
  uint32_t interpreted_count;
};

extern const KitgenWindow* const kKitgenWindows[];
extern const uint32_t kKitgenWindowCount;

// The generator's base cycles and length of every opcode by (m << 1) | x,
// as it charges and decodes them (held against the interpreter by a test).
extern const uint8_t kKitgenOpCycles[4][256];
extern const uint8_t kKitgenOpLength[4][256];
// Per opcode the form of an operand in bank DB: 0 none, 1 abs, 2 abs,X,
// 3 abs,Y, 4 (dp), 5 (dp,X), 6 (dp),Y, 7 (sr,S),Y.
extern const uint8_t kKitgenOpDataBankForm[256];

// One instruction as the generator translates it, for the table test that
// runs each against the interpreter: the generator's own statement for the
// opcode in the widths (m << 1) | x, the operand a parameter. A branch's
// form returns whether it is taken.
struct KitgenOpForm {
  uint8_t opcode, state;
  const char* mnemonic;
  const char* mode;
  bool branch;
  bool (*run)(CpuState* cpu, uint32_t operand);
  const char* text;
};
extern const KitgenOpForm kKitgenOpForms[];
extern const uint32_t kKitgenOpFormCount;
