// Coverage capture: which guest code ran on the interpreter instead of
// translated code, written under the identity of the exact program and build.
// Off by default; while off nothing is written and every recording call
// returns at once. Capture never changes guest behaviour and never stops the
// game: failures are "[coverage]" lines and a failure flag that checkpoints
// report.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- setting, identity and files ----

extern int32_t g_tier2_capture_active;  // 0 or 1; read directly on hot paths

// The desktop host: after the command line (exposed from
// --expose-coverage-mod, config -1, launch from --coverage-capture=) and
// again with its configuration file's values. -1 = not given.
void tier2_capture_configure(int exposed, int config, int launch);
void tier2_capture_set_default_enabled(int on);  // the game's default
void tier2_capture_set_selection(int selected);  // the mod runtime's choice
bool tier2_capture_enabled();
bool tier2_capture_exposed();
const char* tier2_capture_setting_source();
bool tier2_capture_journal_failed();
uint64_t tier2_capture_dropped_costs();
bool tier2_capture_has_identity();
uint64_t tier2_capture_next_sequence();
void tier2_capture_set_identity(const char* sha_hex, const char* module_id, const char* program_digest,
                                const char* mapper);
void tier2_capture_set_build_digest(const char* digest);
// The registered game's id, which names capture's files ("unknown" until a
// game registers).
void tier2_capture_set_title(const char* title);
const char* tier2_capture_title();
// Explains why the dispatch table had no exact entry (target, e*4+m*2+x).
using Tier2EntryProbe = const char* (*)(uint32_t pc24, uint32_t variant);
void tier2_capture_set_entry_probe(Tier2EntryProbe probe);
const char* tier2_capture_entry_reason(uint32_t pc24, uint32_t flag_code);
// Writes a checkpoint; called when capture turns off.
void tier2_capture_set_checkpoint_hook(void (*hook)());
// Paths are built on first request; empty text after a failure.
const char* tier2_capture_manifest_path(const char* title);
const char* tier2_capture_journal_path(const char* title);
const char* tier2_capture_capture_id();
FILE* tier2_capture_journal(const char* title);  // null while off or after a failure
void tier2_capture_flush();
void tier2_capture_close();

// ---- journal, checkpoints and instruction costs ----

// One entry of the instruction cost table.
struct Tier2CostEntry {
  uint32_t target;
  uint8_t flags;  // m * 2 + x
  uint8_t emulation;
  uint8_t used;
  uint8_t processor;
  uint64_t instructions;
  uint64_t cycles;
};

// The entry of one instruction key, taken when free, found by the same
// probes as a recorded instruction; null (and the sample counted as
// dropped) when the table is missing or the probes find no room. Entries
// never move while the table lives (until the next identity), so the run
// loop may keep a few and add to them itself.
Tier2CostEntry* tier2_capture_cost_entry(uint32_t processor, uint32_t pc24, uint32_t flags, uint32_t e);
// processor: 0 main CPU, non-zero SA-1; flags = m * 2 + x.
void tier2_capture_cpu_instruction(uint32_t processor, uint32_t pc24, uint32_t flags, uint32_t e, uint32_t cycles);
// The main CPU's form, after each interpreted instruction.
void tier2_capture_instruction(uint32_t pc24, uint32_t mx, uint32_t e, int32_t cycles);
// discovery non-zero: the journal's "discovery" header, else "coverage".
void tier2_capture_write_header(FILE* f, const char* title, int discovery);
void tier2_capture_write_costs(FILE* f);
void Tier2CoverageWriteManifest(const char* path, const char* title);
void Tier2CoverageWriteDefaultManifest(const char* title);
void Tier2CoverageTick();   // once per frame
void Tier2CoverageReset();  // before a new identity
int tier2_capture_write_cost_checkpoint(const char* title);
int tier2_capture_append_discovery(const char* title, uint32_t site, uint32_t target, const char* entry_mx,
                                   const char* site_kind, int outcome, int frame);
void Tier2CoverageDumpJson(FILE* f);

// ---- coverage records kept for the interpreter bridge ----

// Site kinds and outcome types of the records.
enum : uint8_t {
  kTier2SiteFallback = 0,
  kTier2SiteIndirectGoto = 1,
  kTier2SiteBankMiss = 2,
  kTier2SiteCallGap = 3,
  kTier2SiteGotoGap = 4,
};
enum : int { kTier2Bail = 0, kTier2Completed = 1, kTier2Observed = 2, kTier2Yielded = 3 };

struct Tier2Discovery {
  uint32_t site;
  uint32_t target;
  uint8_t flag_code;  // e * 4 + m * 2 + x
  uint8_t site_kind;
  uint64_t completed_hits;
  uint64_t observed_hits;
  uint64_t yielded_hits;
  uint64_t pending_hits;
  uint64_t sequence;
  uint32_t journal_flags;  // bit 0 seen, then bit type + 1 per outcome row written
  char reason[48];
  uint64_t bail_hits;
  uint32_t first_frame;
  uint32_t last_frame;
};

struct Tier2RamRoutine {
  uint32_t addr;
  uint32_t site;
  uint8_t flag_code;
  uint8_t changed;
  uint16_t likely_len;  // always 0: the whole 512-byte window is kept
  uint32_t hash;        // FNV-1a of the 512 code bytes
  uint64_t hits;
  uint32_t first_frame;
  uint8_t bytes[512];
};

// Notes a site before a fallback run (before_run: pending + 1 and the "seen"
// row) or finds/creates it; returns the record number or -1.
int tier2_cov_discover(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int before_run);
// Records an outcome (kTier2Bail .. kTier2Yielded); the first of each type
// per record writes one journal row.
void tier2_cov_record(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int type);
// The same in two halves: the record (found or created; -1 while capture
// is off or without room), then the outcome on it. A record keeps its
// number until the records are cleared for a new identity.
int tier2_cov_find(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind);
void tier2_cov_record_at(int record, int type);
// tier2_cov_record_at(record, kTier2Observed) for a caller that keeps the
// number of the record's work-RAM routine entry between calls
// (*ram_routine: -1 until the first call sets it).
void tier2_cov_observe_at(int record, int* ram_routine);
// A record observed again by a caller that keeps it (the run loop's call
// gaps): what tier2_cov_observe_at changes once the record's "observed" row
// is written, its counts, sequence and frame and its work-RAM routine's
// hits. Valid while no record is created (records may move then) and
// capture stays on; record null = only tier2_cov_observe_at will do.
struct Tier2Observer {
  Tier2Discovery* record;
  Tier2RamRoutine* routine;  // the target's routine entry; null outside work RAM
  uint64_t due;              // the routine's first count of calls whose bytes are checked
};
// After tier2_cov_observe_at(record, &ram_routine).
Tier2Observer tier2_cov_observer(int record, int ram_routine);
// The counter tier2_capture_next_sequence() steps.
uint64_t* tier2_capture_sequence_counter();
// tier2_cov_observe_at on a kept record; false (nothing done) where the
// routine's bytes may be due to be checked again, which only it does.
inline bool tier2_observer_hit(const Tier2Observer& o, uint64_t* sequence, uint32_t frame) {
  Tier2RamRoutine* k = o.routine;
  if (k && k->hits >= o.due) return false;
  Tier2Discovery& r = *o.record;
  r.observed_hits++;
  r.sequence = ++*sequence;
  r.last_frame = frame;
  if (k) k->hits++;
  return true;
}
// Notes a call of a work-RAM routine: its entry's number, -1 for a target
// outside work RAM or without room. Entries keep their numbers until the
// records are cleared.
int tier2_cov_ram_routine_note(uint32_t addr, uint32_t site, uint8_t flag_code);
// Called by the run loop every 16,384th interpreted instruction.
void tier2_cov_periodic_checkpoint();
// One fallback dispatch (counted whether capture is on or not).
void tier2_cov_note_tier_hit();
void tier2_cov_clear();  // frees the records; zeroes the counts

uint32_t tier2_cov_count();
const Tier2Discovery* tier2_cov_at(uint32_t i);
uint64_t tier2_cov_overflow();
uint64_t tier2_cov_journal_failures();
uint32_t tier2_ram_routine_count();
const Tier2RamRoutine* tier2_ram_routine_at(uint32_t i);
uint64_t tier2_ram_routine_overflow();
long interp_tier_hit_count();
void interp_tier2_stats(int* count, uint64_t* completed, uint64_t* bail);

// Writes one discovery object (no separators) in the shared format.
void tier2_capture_write_discovery(FILE* f, const Tier2Discovery& r);

// ---- test controls ----

// Back to the start-of-process state: journal closed, setting unresolved,
// identity, paths, costs and records gone, the tick's times forgotten.
void tier2_capture_reset_for_test();
// Seconds-since-1970 clock used by the tick and the periodic checkpoint.
void tier2_capture_set_clock_for_test(int64_t (*now)());
