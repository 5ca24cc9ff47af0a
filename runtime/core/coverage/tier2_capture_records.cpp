// Coverage records of the interpreter bridge: every place where
// interpretation stood in for translated code (with its journal rows), the
// guest routines run from work RAM, and the run loop's periodic checkpoint.
// The records exist only while capture is on; guest state is never touched.
#include <cstdlib>
#include <cstring>

#include "base/fnv1a.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/program_module.h"
#include "runtime/core/coverage/tier2_capture.h"
#include "runtime/core/coverage/tier2_capture_internal.h"

namespace {
constexpr uint32_t kIndexSlots = 131072;
constexpr uint32_t kMaxRecords = 65536;
constexpr uint32_t kMaxRamRoutines = 64;
}  // namespace

static Tier2Discovery* g_tier2_cov;
static uint32_t g_tier2_cov_count;
static uint32_t g_tier2_cov_capacity;
static uint32_t* g_tier2_lookup;
static uint64_t g_tier2_cov_overflow;
static uint64_t g_tier2_journal_failures;
static long s_tier_hits;
static Tier2RamRoutine g_ram_routines[kMaxRamRoutines];
static uint32_t g_ram_routine_count;
static uint64_t g_ram_routine_overflow;

uint32_t tier2_cov_count() { return g_tier2_cov_count; }
const Tier2Discovery* tier2_cov_at(uint32_t i) { return i < g_tier2_cov_count ? &g_tier2_cov[i] : nullptr; }
uint64_t tier2_cov_overflow() { return g_tier2_cov_overflow; }
uint64_t tier2_cov_journal_failures() { return g_tier2_journal_failures; }
uint32_t tier2_ram_routine_count() { return g_ram_routine_count; }
const Tier2RamRoutine* tier2_ram_routine_at(uint32_t i) { return i < g_ram_routine_count ? &g_ram_routines[i] : nullptr; }
uint64_t tier2_ram_routine_overflow() { return g_ram_routine_overflow; }
long interp_tier_hit_count() { return s_tier_hits; }
void tier2_cov_note_tier_hit() { s_tier_hits++; }

void interp_tier2_stats(int* count, uint64_t* completed, uint64_t* bail) {
  uint64_t c = 0, b = 0;
  for (uint32_t i = 0; i < g_tier2_cov_count; i++) {
    c += g_tier2_cov[i].completed_hits;
    b += g_tier2_cov[i].bail_hits;
  }
  if (count) *count = (int)g_tier2_cov_count;
  if (completed) *completed = c;
  if (bail) *bail = b;
}

void tier2_cov_clear() {
  std::free(g_tier2_cov);
  std::free(g_tier2_lookup);
  g_tier2_cov = nullptr;
  g_tier2_lookup = nullptr;
  g_tier2_cov_count = g_tier2_cov_capacity = 0;
  g_tier2_cov_overflow = g_tier2_journal_failures = 0;
  g_ram_routine_count = 0;
  g_ram_routine_overflow = 0;
  s_tier_hits = 0;
}

static void journal_row(const Tier2Discovery& r) {
  const char* title = tier2_capture_title();
  FILE* f = tier2_capture_journal(title);
  if (!f) {
    g_tier2_journal_failures++;
    return;
  }
  tier2_capture_write_header(f, title, 1);
  std::fputs("\"row\":", f);
  tier2_capture_write_discovery(f, r);
  std::fputs("}\n", f);
  if (std::ferror(f)) g_tier2_journal_failures++;
}

// Finds or creates the record; -1 when capture is off or there is no room.
static int find_or_create(uint32_t site, uint32_t target, uint8_t code, uint8_t kind) {
  if (!tier2_capture_enabled()) return -1;
  site &= 0xFFFFFF;
  target &= 0xFFFFFF;
  if (!g_tier2_lookup) {
    g_tier2_lookup = static_cast<uint32_t*>(std::calloc(kIndexSlots, sizeof(uint32_t)));
    if (!g_tier2_lookup) {
      g_tier2_cov_overflow++;
      return -1;
    }
  }
  uint32_t slot = (site ^ kind ^ (uint32_t)code * 256u ^ target * 0x9E3779B1u) & (kIndexSlots - 1);
  // At most 65,536 records in 131,072 slots: an empty slot always ends the probe.
  for (;;) {
    uint32_t v = g_tier2_lookup[slot];
    if (v == 0) break;
    const Tier2Discovery& r = g_tier2_cov[v - 1];
    if (r.site == site && r.target == target && r.flag_code == code && r.site_kind == kind) return (int)(v - 1);
    slot = (slot + 1) & (kIndexSlots - 1);
  }
  if (g_tier2_cov_count == g_tier2_cov_capacity) {
    if (g_tier2_cov_capacity >= kMaxRecords) {
      g_tier2_cov_overflow++;
      return -1;
    }
    uint32_t cap = g_tier2_cov_capacity ? g_tier2_cov_capacity * 2 : 256;
    void* grown = std::realloc(g_tier2_cov, cap * sizeof(Tier2Discovery));
    if (!grown) {
      g_tier2_cov_overflow++;
      return -1;
    }
    g_tier2_cov = static_cast<Tier2Discovery*>(grown);
    g_tier2_cov_capacity = cap;
  }
  uint32_t idx = g_tier2_cov_count++;
  Tier2Discovery& r = g_tier2_cov[idx];
  std::memset(&r, 0, sizeof r);
  r.site = site;
  r.target = target;
  r.flag_code = code;
  r.site_kind = kind;
  tier2_capture_clean(r.reason, sizeof r.reason, tier2_capture_entry_reason(target, code), sizeof r.reason - 1);
  r.first_frame = r.last_frame = (uint32_t)snes_frame_counter;
  g_tier2_lookup[slot] = idx + 1;
  return (int)idx;
}

int tier2_cov_discover(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int before_run) {
  int i = find_or_create(site, target, flag_code, site_kind);
  if (i < 0 || !before_run) return i;
  Tier2Discovery& r = g_tier2_cov[i];
  r.pending_hits++;
  r.sequence = tier2_capture_next_sequence();
  if (!(r.journal_flags & 1u)) {
    r.journal_flags |= 1u;
    journal_row(r);
  }
  return i;
}

int tier2_cov_find(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind) {
  return find_or_create(site, target, flag_code, site_kind);
}

void tier2_cov_record(uint32_t site, uint32_t target, uint8_t flag_code, uint8_t site_kind, int type) {
  if (type < kTier2Bail || type > kTier2Yielded) return;
  tier2_cov_record_at(find_or_create(site, target, flag_code, site_kind), type);
}

void tier2_cov_record_at(int i, int type) {
  if (i < 0 || (uint32_t)i >= g_tier2_cov_count || type < kTier2Bail || type > kTier2Yielded ||
      !g_tier2_capture_active)
    return;
  Tier2Discovery& r = g_tier2_cov[i];
  const uint8_t flag_code = r.flag_code;
  if (type != kTier2Observed && r.pending_hits > 0) r.pending_hits--;
  switch (type) {
    case kTier2Bail: r.bail_hits++; break;
    case kTier2Completed: r.completed_hits++; break;
    case kTier2Observed: r.observed_hits++; break;
    default: r.yielded_hits++; break;
  }
  r.sequence = tier2_capture_next_sequence();
  r.last_frame = (uint32_t)snes_frame_counter;
  tier2_cov_ram_routine_note(r.target, r.site, flag_code);
  uint32_t bit = 1u << (type + 1);
  if (!(r.journal_flags & bit)) {
    r.journal_flags |= bit;
    journal_row(r);
  }
}

// Work RAM is read directly: going through the bus would move open bus and
// the coprocessors' view of it, and capture must not change the guest.
// The 512 bytes from addr within its bank (copied where they wrap).
static const uint8_t* routine_bytes(uint32_t addr, uint8_t* wrapped) {
  const uint32_t base = (addr >> 16) == 0x7F ? 0x10000u : 0u;
  const uint32_t low = addr & 0xFFFF;
  if (low <= 0x10000 - 512) return g_ram + base + low;
  for (uint32_t i = 0; i < 512; i++) wrapped[i] = g_ram[base + ((low + i) & 0xFFFF)];
  return wrapped;
}

// FNV-1a, in line and eight bytes at a time.
static uint32_t routine_hash(const uint8_t* p) {
  uint32_t h = kFnv1aBasis;
  for (uint32_t i = 0; i < 512; i += 8)
    for (uint32_t j = 0; j < 8; j++) h = fnv1a_update(h, p[i + j]);
  return h;
}

// One more call of a routine met before. Its bytes as first met hash to
// its hash, so bytes still equal to them need no hash to tell.
static void ram_routine_hit(Tier2RamRoutine& r) {
  if (!r.changed && (r.hits < 64 || r.hits % 256 == 0)) {
    uint8_t wrapped[512];
    const uint8_t* p = routine_bytes(r.addr, wrapped);
    if (std::memcmp(p, r.bytes, 512) != 0 && routine_hash(p) != r.hash) r.changed = 1;
  }
  r.hits++;
}

int tier2_cov_ram_routine_note(uint32_t addr, uint32_t site, uint8_t flag_code) {
  addr &= 0xFFFFFF;
  const uint32_t bank = addr >> 16;
  if (bank != 0x7E && bank != 0x7F) return -1;
  for (uint32_t i = 0; i < g_ram_routine_count; i++) {
    Tier2RamRoutine& r = g_ram_routines[i];
    if (r.addr != addr || r.flag_code != flag_code) continue;
    ram_routine_hit(r);
    return (int)i;
  }
  if (g_ram_routine_count >= kMaxRamRoutines) {
    g_ram_routine_overflow++;
    return -1;
  }
  Tier2RamRoutine& r = g_ram_routines[g_ram_routine_count++];
  r.addr = addr;
  r.site = site & 0xFFFFFF;
  r.flag_code = flag_code;
  r.changed = 0;
  r.likely_len = 0;
  r.hits = 1;
  r.first_frame = (uint32_t)snes_frame_counter;
  uint8_t wrapped[512];
  std::memcpy(r.bytes, routine_bytes(addr, wrapped), 512);
  r.hash = routine_hash(r.bytes);
  return (int)g_ram_routine_count - 1;
}

void tier2_cov_observe_at(int i, int* ram_routine) {
  if (i < 0 || (uint32_t)i >= g_tier2_cov_count || !g_tier2_capture_active) return;
  Tier2Discovery& r = g_tier2_cov[i];
  r.observed_hits++;
  r.sequence = tier2_capture_next_sequence();
  r.last_frame = (uint32_t)snes_frame_counter;
  const uint32_t bank = (r.target >> 16) & 0xFF;
  if (bank == 0x7E || bank == 0x7F) {
    const int k = *ram_routine;
    if (k >= 0 && (uint32_t)k < g_ram_routine_count && g_ram_routines[k].addr == (r.target & 0xFFFFFF) &&
        g_ram_routines[k].flag_code == r.flag_code)
      ram_routine_hit(g_ram_routines[k]);
    else
      *ram_routine = tier2_cov_ram_routine_note(r.target, r.site, r.flag_code);
  }
  constexpr uint32_t bit = 1u << (kTier2Observed + 1);
  if (!(r.journal_flags & bit)) {
    r.journal_flags |= bit;
    journal_row(r);
  }
}

Tier2Observer tier2_cov_observer(int i, int ram_routine) {
  constexpr uint32_t bit = 1u << (kTier2Observed + 1);
  if (i < 0 || (uint32_t)i >= g_tier2_cov_count || !g_tier2_capture_active || !(g_tier2_cov[i].journal_flags & bit))
    return Tier2Observer{nullptr, nullptr, 0};
  Tier2Discovery& r = g_tier2_cov[i];
  const uint32_t bank = (r.target >> 16) & 0xFF;
  if (bank != 0x7E && bank != 0x7F) return Tier2Observer{&r, nullptr, 0};
  // A routine without an entry (no room) is asked for one at every call.
  if (ram_routine < 0 || (uint32_t)ram_routine >= g_ram_routine_count) return Tier2Observer{nullptr, nullptr, 0};
  // As ram_routine_hit asks: the calls below 64 and every 256th, until its
  // bytes were found changed. Calls through other records only count the
  // routine's calls up, so a count at or past this one is asked again there.
  Tier2RamRoutine& k = g_ram_routines[ram_routine];
  const uint64_t due = k.changed ? ~0ull : k.hits < 64 ? k.hits : (k.hits + 255) & ~255ull;
  return Tier2Observer{&r, &k, due};
}

void tier2_cov_periodic_checkpoint() { tier2_capture_timed_checkpoint(); }
