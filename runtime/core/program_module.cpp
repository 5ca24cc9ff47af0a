// Dispatch lookup by guest address and M/X variant, the FastROM/SlowROM
// mirror retry, RAM-routine guards and the program-module registry.
#include "runtime/core/program_module.h"

#include <cstdlib>
#include <cstring>

#include "base/sha256.h"
#include "runtime/core/cpu_state.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"


uint64_t g_dispatch_found1;
uint64_t g_dispatch_found0;
static uint64_t s_unknown_targets;

[[noreturn]] static void no_fallback(uint32_t target) {
  std::fprintf(stderr, "[dispatch] $%06X needs the interpreter, but no interpreter bridge is installed\n",
               target & 0xFFFFFF);
  std::abort();
}
static uint32_t no_run_call(CpuState*, uint32_t target, uint32_t) { no_fallback(target); }
static uint32_t no_run_call_frame(CpuState*, uint32_t target, uint32_t, uint8_t, uint32_t*) { no_fallback(target); }
static uint32_t no_popped_return(CpuState*, uint32_t target, uint32_t, uint16_t) { no_fallback(target); }
constinit static DispatchFallback s_fallback = {no_run_call, no_run_call_frame, no_popped_return};

void cpu_dispatch_set_fallback(const DispatchFallback& fallback) {
  s_fallback.run_call = fallback.run_call ? fallback.run_call : no_run_call;
  s_fallback.run_call_frame = fallback.run_call_frame ? fallback.run_call_frame : no_run_call_frame;
  s_fallback.popped_return = fallback.popped_return ? fallback.popped_return : no_popped_return;
}
DispatchFallback cpu_dispatch_fallback() { return s_fallback; }

static const DispatchEntry* s_program_dispatch;
static uint32_t s_program_dispatch_count;
static const RamRoutineGuard* s_program_guards;
static uint32_t s_program_guard_count;
static bool s_program_selected;

static const ProgramModule* s_modules[16];
static uint32_t s_module_count;
static const ProgramModule* s_active;

static inline void active_tables(const DispatchEntry** t, uint32_t* n) {
  if (s_program_selected) {
    *t = s_program_dispatch;
    *n = s_program_dispatch_count;
  } else {
    *t = g_dispatch_table;
    *n = g_dispatch_table_count;
  }
}

static const DispatchEntry* find_entry(uint32_t pc24) {
  const DispatchEntry* t;
  uint32_t n;
  active_tables(&t, &n);
  if (!t) return nullptr;
  uint32_t lo = 0, hi = n;
  while (lo < hi) {
    uint32_t mid = lo + ((hi - lo) >> 1);
    uint32_t a = t[mid].addr;
    if (a == pc24) return &t[mid];
    if (a < pc24)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

static const RamRoutineGuard* find_guard(uint32_t pc24) {
  const RamRoutineGuard* g = s_program_selected ? s_program_guards : g_ram_routine_guards;
  uint32_t n = s_program_selected ? s_program_guard_count : g_ram_routine_guard_count;
  if (!g) return nullptr;
  uint32_t lo = 0, hi = n;
  while (lo < hi) {
    uint32_t mid = lo + ((hi - lo) >> 1);
    if (g[mid].addr == pc24) return &g[mid];
    if (g[mid].addr < pc24)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

static uint32_t guard_hash(CpuState* cpu, const RamRoutineGuard* g, bool bus_effects) {
  uint32_t base = (g->addr >> 16) == 0x7F ? 0x10000u : 0u;
  uint8_t bank = (uint8_t)(g->addr >> 16);
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  uint32_t h = kFnv1aBasis;
  for (uint32_t i = 0; i < g->length; i++) {
    uint16_t a = (uint16_t)(g->addr + i);
    uint8_t b = g_ram[base + a];
    if (bus_effects) {
      if (cart) cart_note_cpu_bus(cart, bank, a);
      cpu->open_bus = b;
    }
    h = fnv1a_update(h, b);
  }
  return h;
}

struct GuardReport {
  uint32_t addr;
  uint64_t hits;
};
static GuardReport s_guard_seen[32];
static uint32_t s_guard_seen_n;

static void guard_report(uint32_t pc24, bool missing, uint32_t expected, uint32_t got) {
  GuardReport* row = nullptr;
  for (uint32_t i = 0; i < s_guard_seen_n; i++)
    if (s_guard_seen[i].addr == pc24) row = &s_guard_seen[i];
  if (!row) {
    if (s_guard_seen_n < 32) {
      row = &s_guard_seen[s_guard_seen_n++];
      *row = GuardReport{pc24, 0};
    } else {
      row = &s_guard_seen[0];
    }
  }
  uint64_t c = ++row->hits;
  if (c & (c - 1)) return;
  if (missing)
    std::fprintf(stderr,
                 "[ram-guard] $%06X has an AOT body but no guard record; refusing to bounce, running interpreter "
                 "floor [x%llu]\n",
                 pc24, (unsigned long long)c);
  else
    std::fprintf(stderr,
                 "[ram-guard] $%06X live WRAM bytes no longer match the trovikiled snapshot (expected FNV %08X, got "
                 "%08X); running interpreter floor [x%llu]\n",
                 pc24, expected, got, (unsigned long long)c);
  std::fflush(stderr);
}

static bool ram_guard_blocks(CpuState* cpu, uint32_t pc24) {
  uint32_t bank = pc24 >> 16;
  if (bank != 0x7E && bank != 0x7F) return false;
  const RamRoutineGuard* g = find_guard(pc24);
  if (!g) {
    guard_report(pc24, true, 0, 0);
    return true;
  }
  uint32_t h = guard_hash(cpu, g, true);
  if (h == g->fnv1a) return false;
  guard_report(pc24, false, g->fnv1a, h);
  return true;
}

static inline uint32_t variant_of(const CpuState* cpu) { return (cpu->flag_m ? 2u : 0u) | (cpu->flag_x ? 1u : 0u); }

// Translated bodies are native-mode code: in emulation mode the interpreter
// runs the target, as after an XCE into it.
static TrovikEntryFn usable_fn(CpuState* cpu, const DispatchEntry* e, uint32_t pc24) {
  if (!e || cpu->flag_e) return nullptr;
  const uint32_t v = variant_of(cpu);
  TrovikEntryFn fn = e->fn[v];
  if (!fn) return nullptr;
  // A slot the image check left off runs on the interpreter.
  const DispatchEntry* t;
  uint32_t n;
  active_tables(&t, &n);
  if (t == g_dispatch_table && g_dispatch_slot_off[(uint32_t)(e - t) * 4 + v]) return nullptr;
  if (ram_guard_blocks(cpu, pc24)) return nullptr;
  return fn;
}

// Whether the FastROM/SlowROM mirror may stand in for pc24.
static bool mirror_allowed(uint32_t pc24) {
  uint8_t b = (uint8_t)(pc24 >> 16);
  uint16_t a = (uint16_t)pc24;
  if ((b & 0x40) || a < 0x8000) return false;
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (!cart || !cart->rom) return true;
  uint8_t* p1 = cart_getRomPtr(cart, b, a);
  uint8_t* p2 = cart_getRomPtr(cart, (uint8_t)((b - 0x80) & 0xFF), a);
  return p1 && p1 == p2;
}

TrovikEntryFn _cpu_dispatch_lookup(CpuState* cpu, uint32_t pc24) {
  pc24 &= 0xFFFFFF;
  return usable_fn(cpu, find_entry(pc24), pc24);
}

int cpu_dispatch_has_entry(CpuState* cpu, uint32_t pc24) {
  pc24 &= 0xFFFFFF;
  if (usable_fn(cpu, find_entry(pc24), pc24)) return 1;
  if (mirror_allowed(pc24)) {
    uint32_t m = pc24 ^ 0x800000;
    if (usable_fn(cpu, find_entry(m), m)) return 1;
  }
  return 0;
}

uint64_t cpu_dispatch_unknown_targets() { return s_unknown_targets; }

uint32_t cpu_dispatch_pc_from(CpuState* cpu, uint32_t pc24, uint16_t s_after, uint32_t site) {
  pc24 &= 0xFFFFFF;
  uint8_t bank = (uint8_t)(pc24 >> 16);
  const DispatchEntry* e = find_entry(pc24);
  if (TrovikEntryFn fn = usable_fn(cpu, e, pc24)) {
    g_dispatch_found1++;
    cpu->host_return_valid = 0;
    cpu->PB = bank;
    return fn(cpu);
  }
  bool mirror = mirror_allowed(pc24);
  if (mirror) {
    uint32_t m = pc24 ^ 0x800000;
    const DispatchEntry* me = find_entry(m);
    if (me) {
      if (TrovikEntryFn fn = usable_fn(cpu, me, m)) {
        g_dispatch_found1++;
        cpu->host_return_valid = 0;
        cpu->PB = bank;
        return fn(cpu);
      }
      e = me;
    }
  }
  g_dispatch_found0++;
  cpu->host_return_valid = 0;
  cpu->PB = bank;
  if (e) return s_fallback.popped_return(cpu, pc24, site, s_after);
  // No row at all. Running nothing would skip guest code while reporting a
  // normal return, so the target goes to the interpreter unless it is the
  // caller's own continuation (site names it): then the native caller simply
  // goes on there.
  uint64_t n = ++s_unknown_targets;
  if ((n & (n - 1)) == 0)
    std::fprintf(stderr, "[dispatch] $%06X has no dispatch row (site $%06X); interpreting it [x%llu]\n", pc24,
                 site & 0xFFFFFF, (unsigned long long)n);
  uint32_t site24 = site & 0xFFFFFF;
  if (site24 != 0xFFFFFF && pc24 == site24) {
    cpu->S = s_after;
    return 0;
  }
  return s_fallback.popped_return(cpu, pc24, site, s_after);
}

uint32_t cpu_dispatch_pc(CpuState* cpu, uint32_t pc24, uint16_t s_after) {
  return cpu_dispatch_pc_from(cpu, pc24, s_after, 0xFFFFFF);
}

static TrovikEntryFn fn_with_mirror(CpuState* cpu, uint32_t pc24) {
  if (TrovikEntryFn fn = usable_fn(cpu, find_entry(pc24), pc24)) return fn;
  if (mirror_allowed(pc24)) {
    uint32_t m = pc24 ^ 0x800000;
    return usable_fn(cpu, find_entry(m), m);
  }
  return nullptr;
}

uint32_t cpu_dispatch_pc_paired(CpuState* cpu, uint32_t pc24, uint8_t hrv) {
  pc24 &= 0xFFFFFF;
  TrovikEntryFn fn = fn_with_mirror(cpu, pc24);
  if (!fn) {
    g_dispatch_found0++;
    return 0;
  }
  g_dispatch_found1++;
  cpu->host_return_valid = hrv;
  return fn(cpu);
}

uint32_t cpu_dispatch_call_pc(CpuState* cpu, uint32_t pc24, uint32_t site) {
  pc24 &= 0xFFFFFF;
  uint16_t ret = (uint16_t)(site + 2);
  cpu_write8(cpu, 0, cpu->S, (uint8_t)(ret >> 8));
  cpu_write8(cpu, 0, (uint16_t)(cpu->S - 1), (uint8_t)ret);
  cpu->S = (uint16_t)(cpu->S - 2);
  TrovikEntryFn fn = fn_with_mirror(cpu, pc24);
  if (!fn) {
    g_dispatch_found0++;
    return s_fallback.run_call(cpu, pc24, site);
  }
  g_dispatch_found1++;
  cpu->host_return_valid = 2;
  return fn(cpu);
}

uint32_t cpu_dispatch_call_pc_pushed(CpuState* cpu, uint32_t pc24, uint32_t site, uint8_t hrv, uint8_t frame) {
  pc24 &= 0xFFFFFF;
  TrovikEntryFn fn = fn_with_mirror(cpu, pc24);
  if (!fn) {
    g_dispatch_found0++;
    return s_fallback.run_call_frame(cpu, pc24, site, frame, nullptr);
  }
  g_dispatch_found1++;
  cpu->host_return_valid = hrv;
  return fn(cpu);
}

uint8_t cpu_dispatch_inline_arg_bytes(uint32_t pc24) {
  pc24 &= 0xFFFFFF;
  if (const DispatchEntry* e = find_entry(pc24)) return e->inline_arg_bytes;
  if (mirror_allowed(pc24))
    if (const DispatchEntry* e = find_entry(pc24 ^ 0x800000)) return e->inline_arg_bytes;
  return 0;
}

const char* cpu_dispatch_entry_reason(uint32_t pc24, uint32_t variant) {
  pc24 &= 0xFFFFFF;
  const DispatchEntry* e = find_entry(pc24);
  if (!e && mirror_allowed(pc24) && g_snes && g_snes->cart && g_snes->cart->rom) e = find_entry(pc24 ^ 0x800000);
  if (!e) return "missing_entry";
  if (!e->fn[variant & 3]) return "missing_exact_variant";
  if (pc24 < 0x7E0000 || pc24 > 0x7FFFFF) return "compiled_entry_available_check_policy";
  const RamRoutineGuard* g = find_guard(pc24);
  if (!g) return "ram_guard_missing";
  if (guard_hash(&g_cpu, g, false) != g->fnv1a) return "ram_guard_mismatch";
  return "compiled_entry_available_check_policy";
}

void cpu_dispatch_found_totals(uint64_t* out0, uint64_t* out1) {
  if (out0) *out0 = g_dispatch_found1;
  if (out1) *out1 = g_dispatch_found0;
}

int cpu_dispatch_log_count() { return 0; }
int cpu_dispatch_log_at(int) { return 0; }
void CpuDispatchLogDumpJson(FILE* f) {
  std::fprintf(f, "  \"dispatch_log\": {\"disabled\":true,\"total\":0,\"shown\":0,\"events\":[]},\n");
}

void cpu_select_program(const DispatchEntry* dispatch, uint32_t count, const RamRoutineGuard* guards,
                        uint32_t guard_count) {
  if (!dispatch) {
    s_program_selected = false;
    s_program_dispatch = nullptr;
    s_program_dispatch_count = 0;
    s_program_guards = nullptr;
    s_program_guard_count = 0;
    return;
  }
  s_program_selected = true;
  s_program_dispatch = dispatch;
  s_program_dispatch_count = count;
  s_program_guards = guards;
  s_program_guard_count = guards ? guard_count : 0;
}

void cpu_select_interpreted_program() {
  static const DispatchEntry empty[1] = {{0xFFFFFFFFu, {}, 0}};
  s_program_selected = true;
  s_program_dispatch = empty;
  s_program_dispatch_count = 0;
  s_program_guards = nullptr;
  s_program_guard_count = 0;
}

int cpu_aot_rom_mapping_matches(uint32_t pc24, uint32_t start, uint32_t len) {
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (len < 1 || len > 4 || !cart || !cart->rom) return 0;
  if (start >= cart->romSize || cart->romSize - start < len) return 0;
  for (uint32_t i = 0; i < len; i++) {
    uint32_t a = (pc24 + i) & 0xFFFFFF;
    if (cart_getRomPtr(cart, (uint8_t)(a >> 16), (uint16_t)a) != cart->rom + start + i) return 0;
  }
  return 1;
}

// ---- registry ----

int snes_program_module_register(const ProgramModule* module) {
  if (!module || !module->id || !*module->id) {
    std::fprintf(stderr, "[program-module] refusing a module with no id\n");
    return 0;
  }
  for (uint32_t i = 0; i < s_module_count; i++) {
    if (std::strcmp(s_modules[i]->id, module->id) == 0) {
      std::fprintf(stderr,
                   "[program-module] duplicate module id '%s' -- two generated trees claim the same identity; the "
                   "second is ignored\n",
                   module->id);
      return 0;
    }
  }
  if (s_module_count >= 16) {
    std::fprintf(stderr, "[program-module] registry full (%u); module '%s' dropped\n", 16u, module->id);
    return 0;
  }
  s_modules[s_module_count++] = module;
  return 1;
}

uint32_t snes_program_module_count() { return s_module_count; }
const ProgramModule* snes_program_module_at(uint32_t i) { return i < s_module_count ? s_modules[i] : nullptr; }

const ProgramModule* snes_program_module_find(const char* id) {
  if (!id) return nullptr;
  for (uint32_t i = 0; i < s_module_count; i++)
    if (std::strcmp(s_modules[i]->id, id) == 0) return s_modules[i];
  return nullptr;
}

int snes_program_module_rom_matches(const ProgramModule* module, const uint8_t* data, uint64_t size) {
  if (!module || !data || !size) return 0;
  if (module->image_size != 0 && module->image_size != size) return 0;
  uint8_t digest[32];
  sha256_compute(data, (size_t)size, digest);
  return std::memcmp(digest, module->image_sha256, 32) == 0;
}

void snes_program_module_select(const ProgramModule* module) {
  s_active = module;
  if (module)
    cpu_select_program(module->dispatch, module->dispatch_count, module->guards, module->guard_count);
  else
    cpu_select_program(nullptr, 0, nullptr, 0);
}

const ProgramModule* snes_program_module_active() { return s_active; }
