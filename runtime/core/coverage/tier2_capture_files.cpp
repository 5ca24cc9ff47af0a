// Coverage capture files: the shared line header, the instruction cost
// table, the checkpoint document and its writers, the per-frame tick and the
// reset before a new identity.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/file_replace.h"
#include "base/hex_text.h"
#include "base/player_files.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "runtime/core/coverage/tier2_capture_internal.h"

namespace {
using CostEntry = Tier2CostEntry;
constexpr uint32_t kCostSlots = 131072;
constexpr uint32_t kCostProbes = 32;
constexpr size_t kTmpPathLimit = 1100;
}  // namespace

static CostEntry* s_costs;
static uint64_t s_dropped_costs;
static int64_t (*s_clock)();
// The one clock of the journal flush and the checkpoint, shared by the
// frame tick and the run loop's periodic call: with a clock of its own
// each, a run wrote two whole checkpoints every five seconds. -1: unset.
static int64_t s_last_flush = -1;
static int64_t s_last_checkpoint = -1;

int64_t tier2_capture_now() { return s_clock ? s_clock() : (int64_t)std::time(nullptr); }
void tier2_capture_set_clock_for_test(int64_t (*now)()) { s_clock = now; }
void tier2_capture_forget_times() { s_last_flush = s_last_checkpoint = -1; }

void tier2_costs_free() {
  std::free(s_costs);
  s_costs = nullptr;
  s_dropped_costs = 0;
}

uint64_t tier2_capture_dropped_costs() { return s_dropped_costs; }

// ---- instruction costs ----

Tier2CostEntry* tier2_capture_cost_entry(uint32_t processor, uint32_t pc24, uint32_t flags, uint32_t e) {
  if (!s_costs) {
    s_costs = static_cast<CostEntry*>(std::calloc(kCostSlots, sizeof(CostEntry)));
    if (!s_costs) {
      s_dropped_costs++;
      return nullptr;
    }
  }
  const uint8_t proc = (uint8_t)processor, fl = (uint8_t)flags, em = (uint8_t)e;
  pc24 &= 0xFFFFFF;
  uint32_t slot = ((uint32_t)proc * 97u + em + pc24 * 0x9E3779B1u + (uint32_t)fl * 17u) & (kCostSlots - 1);
  for (uint32_t i = 0; i < kCostProbes; i++, slot = (slot + 1) & (kCostSlots - 1)) {
    CostEntry& c = s_costs[slot];
    if (!c.used) {
      c.target = pc24;
      c.flags = fl;
      c.emulation = em;
      c.processor = proc;
      c.used = 1;
    } else if (c.target != pc24 || c.flags != fl || c.emulation != em || c.processor != proc) {
      continue;
    }
    return &c;
  }
  s_dropped_costs++;
  return nullptr;
}

void tier2_capture_cpu_instruction(uint32_t processor, uint32_t pc24, uint32_t flags, uint32_t e, uint32_t cycles) {
  if (!g_tier2_capture_active) return;
  if (CostEntry* c = tier2_capture_cost_entry(processor, pc24, flags, e)) {
    c->instructions++;
    c->cycles += cycles;
  }
}

void tier2_capture_instruction(uint32_t pc24, uint32_t mx, uint32_t e, int32_t cycles) {
  tier2_capture_cpu_instruction(0, pc24, mx, e, cycles > 0 ? (uint32_t)cycles : 1u);
}

void tier2_capture_write_costs(FILE* f) {
  std::fprintf(f, "\"dropped_cost_samples\":%llu,\"costs\":[", (unsigned long long)s_dropped_costs);
  bool first = true;
  for (uint32_t i = 0; s_costs && i < kCostSlots; i++) {
    const CostEntry& c = s_costs[i];
    if (!c.used) continue;
    std::fprintf(f,
                 "%s{\"record_kind\":\"instruction\",\"site_pc24\":0,\"processor\":\"%s\",\"target_pc24\":\"0x%06X\","
                 "\"entry_mx\":\"M%uX%u\",\"emulation\":%u,\"interpreted_instructions\":%llu,\"guest_cycles\":%llu}",
                 first ? "" : ",", c.processor ? "sa1" : "snes_cpu", c.target, (unsigned)((c.flags >> 1) & 1),
                 (unsigned)(c.flags & 1), (unsigned)c.emulation, (unsigned long long)c.instructions,
                 (unsigned long long)c.cycles);
    first = false;
  }
  std::fprintf(f, "],");
}

// ---- shared pieces ----

void tier2_capture_write_header(FILE* f, const char* title, int discovery) {
  tier2_capture_ensure_paths(title);
  char clean_title[128];
  tier2_capture_clean(clean_title, sizeof clean_title, title, 127);
  Tier2Identity id = tier2_capture_identity();
  std::fprintf(f,
               "{\"schema\":\"rerireriru tier2 %s v2\",\"capture_id\":\"%s\",\"rom_title\":\"%s\",\"sequence\":%llu,"
               "\"identity\":{\"rom_sha256\":\"%s\",\"module_id\":\"%s\",\"program_digest\":\"%s\","
               "\"build_digest\":\"%s\",\"generation_digest\":\"%s\",\"mapper\":\"%s\"},",
               discovery ? "discovery" : "coverage", id.capture_id, clean_title,
               (unsigned long long)tier2_capture_sequence(), id.rom, id.module, id.program, id.executable, id.build,
               id.mapper);
}

static const char* entry_mx_name(uint8_t code) {
  static const char* const names[4] = {"M0X0", "M0X1", "M1X0", "M1X1"};
  return names[code & 3];
}

static const char* site_kind_name(uint8_t kind) {
  switch (kind) {
    case kTier2SiteIndirectGoto: return "indirect_goto";
    case kTier2SiteBankMiss: return "bank_miss";
    case kTier2SiteCallGap: return "call_gap";
    case kTier2SiteGotoGap: return "goto_gap";
    default: return "indirect_dispatch";
  }
}

void tier2_capture_write_discovery(FILE* f, const Tier2Discovery& r) {
  std::fprintf(f,
               "{\"site_pc24\":\"0x%06X\",\"target_pc24\":\"0x%06X\",\"entry_mx\":\"%s\",\"emulation\":%u,"
               "\"site_kind\":\"%s\",\"fallback_reason\":\"%s\",\"observed_hits\":%llu,\"completed_hits\":%llu,"
               "\"yielded_hits\":%llu,\"pending_hits\":%llu,\"bail_hits\":%llu,\"sequence\":%llu,"
               "\"first_frame\":%d,\"last_frame\":%d}",
               r.site & 0xFFFFFF, r.target & 0xFFFFFF, entry_mx_name(r.flag_code), (unsigned)((r.flag_code >> 2) & 1),
               site_kind_name(r.site_kind), r.reason, (unsigned long long)r.observed_hits,
               (unsigned long long)r.completed_hits, (unsigned long long)r.yielded_hits,
               (unsigned long long)r.pending_hits, (unsigned long long)r.bail_hits, (unsigned long long)r.sequence,
               (int)r.first_frame, (int)r.last_frame);
}

static void write_ram_routine(FILE* f, const Tier2RamRoutine& r) {
  unsigned len = r.likely_len ? r.likely_len : 512;
  if (len > 512) len = 512;
  std::fprintf(f,
               "{\"entry_pc24\":\"0x%06X\",\"likely_len\":%u,\"terminated\":%s,\"hash\":\"0x%08X\",\"hits\":%llu,"
               "\"first_frame\":%d,\"first_caller\":\"0x%06X\",\"entry_mx\":\"%s\",\"emulation\":%u,"
               "\"nondeterministic\":%s,\"bytes\":\"",
               r.addr & 0xFFFFFF, len, r.likely_len ? "true" : "false", r.hash, (unsigned long long)r.hits,
               (int)r.first_frame, r.site & 0xFFFFFF, entry_mx_name(r.flag_code), (unsigned)((r.flag_code >> 2) & 1),
               r.changed ? "true" : "false");
  char text[2 * sizeof r.bytes + 1];
  hex_encode(r.bytes, len, text, true);
  std::fputs(text, f);
  std::fputs("\"}", f);
}

static void write_document(FILE* f, const char* title) {
  tier2_capture_write_header(f, title, 0);
  std::fprintf(f,
               "\"total_tier_hits\":%ld,\"distinct_sites\":%d,\"overflowed_tuples\":%llu,"
               "\"journal_write_failures\":%llu,\"discoveries\":[",
               interp_tier_hit_count(), (int)tier2_cov_count(), (unsigned long long)tier2_cov_overflow(),
               (unsigned long long)(tier2_cov_journal_failures() + (uint64_t)tier2_capture_journal_failed_count()));
  for (uint32_t i = 0, n = tier2_cov_count(); i < n; i++) {
    std::fputs(i ? ",\n  " : "\n  ", f);
    tier2_capture_write_discovery(f, *tier2_cov_at(i));
  }
  std::fprintf(f, "],\"ram_routines_overflow\":%llu,\"ram_routines\":[",
               (unsigned long long)tier2_ram_routine_overflow());
  for (uint32_t i = 0, n = tier2_ram_routine_count(); i < n; i++) {
    std::fputs(i ? ",\n  " : "\n  ", f);
    write_ram_routine(f, *tier2_ram_routine_at(i));
  }
  std::fputs("],", f);
  tier2_capture_write_costs(f);
  std::fputs("\"checkpoint_complete\":true}\n", f);
}

// ---- checkpoint writers ----

// Checkpoints are rewritten whole through a temporary file of their own
// (base/file_replace.h): a failed write leaves the previous one, and two
// copies capturing at once never share a temporary file. The limit on the
// path is the one its "%s.tmp" form always had.
static bool checkpoint_path_fits(const char* path, size_t limit) { return std::strlen(path) + 4 < limit; }

void Tier2CoverageWriteManifest(const char* path, const char* title) {
  if (!tier2_capture_enabled() || !path || !*path || !checkpoint_path_fits(path, kTmpPathLimit)) return;
  FileReplaceTemp t;
  std::string why;
  FILE* f = file_replace_open(path, &t, &why);
  if (!f) {
    std::fprintf(stderr, "[coverage] cannot write checkpoint: %s: %s\n", path, why.c_str());
    return;
  }
  tier2_capture_next_sequence();
  write_document(f, title);
  if (!file_replace_close(f, &t, &why))
    std::fprintf(stderr, "[coverage] checkpoint failed; previous export retained: %s\n", path);
  tier2_capture_flush();
}

void tier2_capture_verbose_line(const char* path) {
  static int verbose = -1;
  if (verbose < 0) {
    const char* v = std::getenv("RERIRERIRU_TIER2_VERBOSE");
    verbose = v && *v && v[0] != '0';
  }
  if (verbose) std::fprintf(stderr, "[tier2] per-run coverage manifest: %s\n", path ? path : "");
}

void Tier2CoverageWriteDefaultManifest(const char* title) {
  if (!tier2_capture_enabled() || !tier2_capture_has_identity()) return;
  const char* path = tier2_capture_manifest_path(title);
  Tier2CoverageWriteManifest(path, title);
  tier2_capture_verbose_line(path);
}

// The journal is flushed at most once a second and a checkpoint written at
// most every five, whichever of the frame tick and the run loop's periodic
// call comes first; the checkpoint time is taken whether or not one could
// be written (capture without an identity).
void tier2_capture_timed_checkpoint() {
  if (!g_tier2_capture_active) return;
  const int64_t now = tier2_capture_now();
  if (s_last_checkpoint < 0) s_last_checkpoint = now;
  if (now != s_last_flush) {
    tier2_capture_flush();
    s_last_flush = now;
  }
  if (now - s_last_checkpoint < 5) return;
  if (tier2_capture_enabled() && tier2_capture_has_identity()) Tier2CoverageWriteDefaultManifest(tier2_capture_title());
  s_last_checkpoint = now;
}

void Tier2CoverageTick() { tier2_capture_timed_checkpoint(); }

void Tier2CoverageReset() {
  if (tier2_capture_has_identity()) Tier2CoverageWriteDefaultManifest(tier2_capture_title());
  tier2_cov_clear();
}

int tier2_capture_write_cost_checkpoint(const char* title) {
  if (!tier2_capture_enabled()) return 1;
  const char* path = tier2_capture_manifest_path(title);
  if (!path || !*path) return 0;
  if (!checkpoint_path_fits(path, 1024)) return 0;
  FileReplaceTemp t;
  FILE* f = file_replace_open(path, &t, nullptr);
  if (!f) return 0;
  tier2_capture_next_sequence();
  tier2_capture_write_header(f, title, 0);
  tier2_capture_write_costs(f);
  std::fputs("\"capture_scope\":\"instruction_costs_only\",\"discoveries\":[],\"checkpoint_complete\":true}\n", f);
  if (!file_replace_close(f, &t, nullptr)) {
    tier2_capture_add_journal_failure();
    return 0;
  }
  return 1;
}

int tier2_capture_append_discovery(const char* title, uint32_t site, uint32_t target, const char* entry_mx,
                                   const char* site_kind, int outcome, int frame) {
  if (!tier2_capture_enabled()) return 1;
  FILE* f = tier2_capture_journal(title);
  if (!f) return 0;
  tier2_capture_next_sequence();
  tier2_capture_write_header(f, title, 1);
  std::fprintf(f,
               "\"row\":{\"site_pc24\":\"0x%06X\",\"target_pc24\":\"0x%06X\",\"entry_mx\":\"%s\",\"site_kind\":\"%s\","
               "\"observed_hits\":%d,\"bail_hits\":%d,\"pending_hits\":%d,\"first_frame\":%d,\"last_frame\":%d}}\n",
               site & 0xFFFFFF, target & 0xFFFFFF, entry_mx ? entry_mx : "", site_kind ? site_kind : "",
               outcome > 0 ? 1 : 0, outcome == 0 ? 1 : 0, outcome < 0 ? 1 : 0, frame, frame);
  return std::ferror(f) ? 0 : 1;
}

void Tier2CoverageDumpJson(FILE* f) {
  std::fprintf(f,
               "  \"tier2_coverage\": {\n    \"total_tier_hits\": %ld,\n    \"distinct_sites\": %d,\n"
               "    \"overflowed_tuples\": %llu,\n    \"journal_write_failures\": %llu,\n    \"discoveries\": [",
               interp_tier_hit_count(), (int)tier2_cov_count(), (unsigned long long)tier2_cov_overflow(),
               (unsigned long long)(tier2_cov_journal_failures() + (uint64_t)tier2_capture_journal_failed_count()));
  for (uint32_t i = 0, n = tier2_cov_count(); i < n; i++) {
    std::fputs(i ? ",\n      " : "\n      ", f);
    tier2_capture_write_discovery(f, *tier2_cov_at(i));
  }
  std::fputs("\n    ]\n  },\n", f);
}
