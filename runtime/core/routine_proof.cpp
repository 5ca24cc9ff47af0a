// The image check: one pass over every proof of the program at load.
#include "runtime/core/routine_proof.h"

#include <cstring>
#include <vector>

#include "base/fnv1a.h"
#include "runtime/core/program_module.h"
#include "snes/machine/cart.h"

// The flags themselves, under a name no header declares: an object that
// reaches them declares it by hand, and tests/layering names it.
uint8_t g_dispatch_slot_flags[kRoutineProofSlots];
constinit const uint8_t* const g_dispatch_slot_off = g_dispatch_slot_flags;

static bool s_checking = true;
static std::vector<uint32_t> s_off;  // slots kept off by the last check
static const ProgramModule* s_checked;
static RoutineProofWatch s_watch;

void routine_proof_set_watch(RoutineProofWatch watch) { s_watch = watch; }
void routine_proof_watch(const char* path) {
  if (s_watch) s_watch(path);
}

void routine_proof_set_checking(bool on) { s_checking = on; }
bool routine_proof_checking() { return s_checking; }

bool routine_proof_matches(Cart* cart, const RoutineProofWindow& window, const RoutineProof& proof) {
  if (!cart || !cart->rom) return false;
  uint32_t h = kFnv1aBasis;
  for (uint32_t r = 0; r < proof.range_count; r++) {
    const RoutineProofRange& run = window.ranges[proof.first_range + r];
    uint32_t k = 0;
    while (k < run.length) {
      const uint32_t a = (run.addr24 + k) & 0xFFFFFF;
      const uint8_t* p = cart_getRomPtr(cart, (uint8_t)(a >> 16), (uint16_t)a);
      if (!p) return false;
      // The mapping is linear within a bank's window of ROM, so one
      // pointer serves the run up to the window's end.
      const uint32_t in_window = (uint32_t)(0x10000 - (a & 0xFFFF));
      uint32_t n = run.length - k < in_window ? run.length - k : in_window;
      const uint8_t* last = cart_getRomPtr(cart, (uint8_t)(a >> 16), (uint16_t)(a + n - 1));
      if (last != p + n - 1) n = 1;
      for (uint32_t j = 0; j < n; j++) h = fnv1a_update(h, p[j]);
      k += n;
    }
  }
  return h == proof.fnv1a;
}

// The slots of g_dispatch_table that the flags hold.
static uint32_t table_slots() {
  return g_dispatch_table_count * 4 < kRoutineProofSlots ? g_dispatch_table_count * 4 : kRoutineProofSlots;
}

void routine_proof_clear() {
  std::memset(g_dispatch_slot_flags, 0, table_slots());
  s_off.clear();
  s_checked = nullptr;
}

void routine_proof_set_slot_off(uint32_t slot, bool off) {
  if (slot < kRoutineProofSlots) g_dispatch_slot_flags[slot] = off ? 1 : 0;
}

// The check's verdict per slot of module's table into off (1: kept off),
// with the counts; false when module's table is not g_dispatch_table.
static bool decide(const ProgramModule* module, Cart* cart, uint8_t* off, RoutineProofCounts* out) {
  RoutineProofCounts c{};
  // A table larger than the flags could not be gated: none is ours then.
  const bool ours =
      module && module->dispatch == g_dispatch_table && module->dispatch_count * 4 <= kRoutineProofSlots;
  const uint32_t slots = ours ? module->dispatch_count * 4 : 0;
  for (uint32_t s = 0; s < slots; s++)
    if (g_dispatch_table[s / 4].fn[s % 4]) c.translated++;
  if (!ours || !s_checking) {
    c.matching = c.translated;
    if (out) *out = c;
    return ours;
  }
  // Off until proven; an unlisted slot never is.
  for (uint32_t s = 0; s < slots; s++) off[s] = g_dispatch_table[s / 4].fn[s % 4] ? 1 : 0;
  std::vector<uint8_t> proven(slots, 0);
  for (uint32_t w = 0; w < module->proof_window_count; w++) {
    const RoutineProofWindow& win = *module->proof_windows[w];
    for (uint32_t i = 0; i < win.proof_count; i++) {
      const RoutineProof& p = win.proofs[i];
      if (p.slot >= slots || !g_dispatch_table[p.slot / 4].fn[p.slot % 4]) continue;
      proven[p.slot] = 1;
      if (routine_proof_matches(cart, win, p)) off[p.slot] = 0;
    }
  }
  for (uint32_t s = 0; s < slots; s++) {
    if (!g_dispatch_table[s / 4].fn[s % 4]) continue;
    if (!off[s]) c.matching++;
    else if (!proven[s]) c.unlisted++;
  }
  if (out) *out = c;
  return true;
}

bool routine_proof_check(const ProgramModule* module, Cart* cart, RoutineProofCounts* out) {
  routine_proof_clear();
  if (!decide(module, cart, g_dispatch_slot_flags, out)) return false;
  if (!s_checking) return true;
  const uint32_t slots = module->dispatch_count * 4;
  for (uint32_t s = 0; s < slots; s++)
    if (g_dispatch_table[s / 4].fn[s % 4] && g_dispatch_slot_flags[s]) s_off.push_back(s);
  s_checked = module;
  routine_proof_watch(kRoutineProofDecided);
  return true;
}

bool routine_proof_count(const ProgramModule* module, Cart* cart, RoutineProofCounts* out) {
  std::vector<uint8_t> off(module && module->dispatch == g_dispatch_table ? module->dispatch_count * 4 : 0);
  return decide(module, cart, off.data(), out);
}

uint32_t routine_proof_off_count() { return (uint32_t)s_off.size(); }

bool routine_proof_off_at(uint32_t i, uint32_t* addr24, uint8_t* state, const char** name) {
  if (i >= s_off.size() || !s_checked) return false;
  const uint32_t s = s_off[i];
  if (addr24) *addr24 = g_dispatch_table[s / 4].addr;
  if (state) *state = (uint8_t)(s % 4);
  if (name) {
    *name = nullptr;
    for (uint32_t w = 0; w < s_checked->proof_window_count; w++) {
      const RoutineProofWindow& win = *s_checked->proof_windows[w];
      for (uint32_t k = 0; k < win.proof_count; k++)
        if (win.proofs[k].slot == s) *name = win.proofs[k].name;
    }
  }
  return true;
}
