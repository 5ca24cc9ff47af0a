// The routine kit: the pieces every translated routine is written with.
//
// A routine body reads close to the guest code: a prologue takes the entry
// context (v, k, E), each block opens with KIT_BLOCK (watchdog, deadline
// test at the block's own address, cycle charge), memory goes through the
// bus with full 24-bit addresses, and calls, tail calls, hand-offs, indexed
// tables and returns are single kit calls.
//
// Contract kept by every user of the kit:
// - The unpacked flag bytes are the live flags. P is rebuilt from them
//   (cpu_mirrors_to_p) before every hand-over to the interpreter, before a
//   push of P and before a routine returns; entry unpacks nothing because
//   the callers keep the bytes current.
// - Setting x = 1 (SEP, PLP, RTI) clears the high bytes of X and Y.
// - The page-crossing extra cycle belongs to indexed reads only (and a
//   16-bit index always pays it, as the interpreter does); indexed stores
//   and read-modify-write forms already carry it in their base count.
// - Locals are trivially destructible: the watchdog may leave a body from
//   any WatchdogCheck (it unwinds with an exception, so no translated
//   function may be noexcept).
// - Name-stack pops and interpreter hand-offs come in the order of each
//   helper below (call then pop for tail transfers, pop then hand-off for
//   table misses and untranslated fall-through).
// - A hand-off's first untranslated instruction is charged once, by the
//   interpreter: the block that hands off does not count it.
// - A call's path goes on in the widths it was generated for only where
//   the callee came back in them and in the mode it was called in
//   (kit_left_other_widths); otherwise it hands over at the return address.
//   call_e is 0 except from a slow call's return to its site's check.
// - Blocks charge the base counts of their instructions (the interpreter's
//   table plus width costs), which the generator checks against the counts
//   printed for them. A block that is no resume point (a quiet block of
//   the listing) uses kit_block_charge: no deadline test there.
// - Interpreter run statuses (0 bail, 1 normal, n >= 2 skip n - 2) are
//   mapped inside the runtime's interp_tier_* functions; the kit only ever
//   sees their results.
// - A wait loop waits as the guest's does: each pass is a block, so it
//   yields at a passed deadline inside a scheduler slice and is bounded
//   otherwise only by the frame watchdog.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "interp/interp816.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/program_module.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

// The kit's per-instruction operations melt into the bodies (the per-block
// charge and deadline test above all, the bus, the address forms, the ALU):
// a generated body is large, and the compiler's own limits would leave many
// of them as calls; so do the prologue, calls, tail calls and returns,
// which every short routine runs once. The rare ones (indexed tables,
// indirect jumps, hand-overs, block moves, PLP, XCE, RTI, the void alias)
// are left to the compiler: forcing them into every body adds to a
// window's compile time and buys nothing at run time. The instrumented
// builds (sanitizers, fuzzing) leave all of it to the compiler: forced in
// under instrumentation, each window's unit took six times as long.
#if defined(KAVOSET_SANITIZED)
#define KIT_INLINE inline
#else
#define KIT_INLINE inline __attribute__((always_inline))
#endif
#define KIT_COLD inline

// Entry states, the dispatch slot index (m << 1) | x.
enum KitState : uint8_t { kKitM0X0 = 0, kKitM0X1 = 1, kKitM1X0 = 2, kKitM1X1 = 3 };

constexpr uint32_t kKitNoReturn = 0xFFFFFFFFu;  // E when the entry kind names no frame

// The entry context of one activation; lives in the body's native frame.
// The kit takes it by value (it never changes after the prologue), so that
// it stays in registers across the body's calls.
struct KitFrame {
  CpuState* cpu;
  uint16_t v;  // guest S at entry (or inherited from a tail call)
  uint8_t k;   // call kind at entry: 2 = JSR, 3 = JSL, else none
  uint32_t E;  // expected return, 24-bit, or kKitNoReturn
};
static_assert(std::is_trivially_destructible_v<KitFrame>);

// One 24-bit effective address as the bus takes it. A word's high byte lies
// at the next address: past a bank's last byte in the next bank, except for
// the addresses that wrap inside their bank (direct page, stack, the
// pointers read there, a jump table's words), which set in_bank. Four
// bytes, in_bank where the bank's padding was, so that it stays one
// register.
struct KitEa {
  uint8_t bank;
  bool in_bank;
  uint16_t addr;
  constexpr KitEa(uint8_t b, uint16_t a, bool wraps = false) : bank(b), in_bank(wraps), addr(a) {}
};
static_assert(sizeof(KitEa) == 4 && std::is_trivially_copyable_v<KitEa>);
// An address whose words wrap inside its bank.
KIT_INLINE KitEa kit_in_bank(uint8_t bank, uint16_t addr) { return {bank, addr, true}; }
// The address of the high byte of a word at ea.
KIT_INLINE KitEa kit_next_byte(KitEa ea) {
  const uint8_t bank = ea.addr == 0xFFFF && !ea.in_bank ? (uint8_t)(ea.bank + 1) : ea.bank;
  return {bank, (uint16_t)(ea.addr + 1), ea.in_bank};
}

// The slot mark of a callee outside the program's own table (a test's
// window): its calls are not gated by the image check.
constexpr uint32_t kKitUngated = 0xFFFFFFFFu;

// The callee's variant for a direct call, or null while the image check
// keeps that slot on the interpreter: the one flag a call tests.
KIT_INLINE TrovikEntryFn kit_gate(uint32_t slot, TrovikEntryFn fn) { return g_dispatch_slot_off[slot] ? nullptr : fn; }

// A known entry of an indexed call or jump table.
struct KitTarget {
  uint16_t addr;       // in the program bank
  TrovikEntryFn fn;    // null: not translated
  uint8_t state;       // the entry state fn was translated for
  uint32_t slot = kKitUngated;  // fn's dispatch slot, for the image check
};
// fn as the table's call takes it.
KIT_INLINE TrovikEntryFn kit_target_fn(const KitTarget& t) {
  return t.slot == kKitUngated ? t.fn : kit_gate(t.slot, t.fn);
}

KIT_INLINE uint8_t kit_state_of(const CpuState* cpu) {
  return (uint8_t)((cpu->flag_m ? 2 : 0) | (cpu->flag_x ? 1 : 0));
}

// P packed from the flag bytes exactly as cpu_mirrors_to_p packs it (any
// non-zero byte is a set flag), eight bytes in one word instead of a test per
// flag: every return, REP, SEP and PHP packs P.
KIT_INLINE uint8_t kit_pack_p(CpuState* cpu) {
  static_assert(offsetof(CpuState, flag_d) - offsetof(CpuState, flag_x) == 7);
  uint64_t w;  // bytes x e n v z c i d, low first
  std::memcpy(&w, &cpu->flag_x, sizeof w);
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // Bit 7 of each non-zero byte, e left out (P has no bit for it).
  const uint64_t nz = (((w & kLow7) + kLow7) | w) & 0x8080808080800080ull;
  // Bit 8k lands on P's bit for byte k in the top byte: x 4, n 7, v 6, z 1,
  // c 0, i 2, d 3 (no two partial products meet, so nothing carries).
  const uint8_t p = (uint8_t)(((nz >> 7) * 0x1000804002010408ull) >> 56) | (cpu->flag_m ? 0x20 : 0);
  cpu->P = p;
  return p;
}

// ---- bus -----------------------------------------------------------------------

// Work RAM, plain ROM and the I/O registers in line while g_cpu_bus_inline
// allows it, doing there exactly what cpu_read8, cpu_write8, cpu_read16 and
// cpu_write16 do (the cartridge's bus address, open bus, the I/O write hook,
// the estimates); everything else, and everything while it is zero, through
// those accessors.

KIT_INLINE Cart* kit_cart() { return g_snes ? g_snes->cart : nullptr; }
KIT_INLINE void kit_note_bus(Cart* cart, KitEa ea) {
  if (cart) cart->cpuBusAddress = (uint32_t)ea.bank << 16 | ea.addr;
}
// Work-RAM index of a byte, or -1: banks $7E-$7F and the low 8 KiB of the
// system banks.
KIT_INLINE int32_t kit_wram_index(KitEa ea) {
  if ((ea.bank & 0xFE) == 0x7E) return (int32_t)((uint32_t)(ea.bank & 1) << 16 | ea.addr);
  if (!(ea.bank & 0x40) && ea.addr < 0x2000) return ea.addr;
  return -1;
}
// The I/O range of the system banks, for an address that is not work RAM.
KIT_INLINE bool kit_io_range(KitEa ea) { return !(ea.bank & 0x40) && ea.addr < 0x6000; }
// The host bytes of plain ROM at ea, or null.
KIT_INLINE const uint8_t* kit_rom_window(Cart* cart, KitEa ea) {
  return (ea.addr & 0x8000) && cart ? cart->romWindow[ea.bank] : nullptr;
}

// A byte of the I/O range as cpu_read8 and cpu_write8 take it, with the
// PPU's own registers written straight (the beam brought up to the CPU's
// clock, then the register, as WriteReg does it). Out of line: the register
// work dwarfs the call.
uint8_t kit_io_read8(CpuState* cpu, KitEa ea);
void kit_io_write8(CpuState* cpu, KitEa ea, uint8_t v);

KIT_INLINE uint8_t kit_rd8(CpuState* cpu, KitEa ea) {
  if (g_cpu_bus_inline) {
    Cart* cart = kit_cart();
    int32_t i = kit_wram_index(ea);
    if (i >= 0) {
      kit_note_bus(cart, ea);
      return cpu->open_bus = cpu->wram[i];
    }
    if (const uint8_t* w = kit_rom_window(cart, ea)) {
      kit_note_bus(cart, ea);
      return cpu->open_bus = w[ea.addr & 0x7FFF];
    }
    if (kit_io_range(ea)) return kit_io_read8(cpu, ea);
  }
  return cpu_read8(cpu, ea.bank, ea.addr);
}

// A word at a bank's last byte: two byte reads, the high byte's where
// kit_next_byte puts it.
[[gnu::noinline, gnu::cold]] uint16_t kit_rd16_bank_end(CpuState* cpu, KitEa ea);

// Words that stay inside work RAM or inside one ROM window in line.
KIT_INLINE uint16_t kit_rd16(CpuState* cpu, KitEa ea) {
  if (ea.addr == 0xFFFF) [[unlikely]]
    return kit_rd16_bank_end(cpu, ea);
  if (g_cpu_bus_inline) {
    Cart* cart = kit_cart();
    const uint8_t* p = nullptr;
    if ((ea.bank & 0xFE) == 0x7E)
      p = cpu->wram + ((uint32_t)(ea.bank & 1) << 16 | ea.addr);
    else if (!(ea.bank & 0x40) && ea.addr < 0x1FFF)
      p = cpu->wram + ea.addr;
    else if (const uint8_t* w = kit_rom_window(cart, ea))
      p = w + (ea.addr & 0x7FFF);
    if (p) {
      kit_note_bus(cart, ea);
      cpu->open_bus = p[1];
      return (uint16_t)(p[0] | p[1] << 8);
    }
  }
  return cpu_read16(cpu, ea.bank, ea.addr);
}

KIT_INLINE void kit_wr8(CpuState* cpu, KitEa ea, uint8_t v) {
  if (g_cpu_bus_inline) {
    int32_t i = kit_wram_index(ea);
    if (i >= 0) {
      kit_note_bus(kit_cart(), ea);
      cpu->open_bus = v;
      uint8_t old = cpu->wram[i];
      cpu->wram[i] = v;
      debug_on_wram_write_byte((uint32_t)i, old, v);
      return;
    }
    if (kit_io_range(ea)) return kit_io_write8(cpu, ea, v);
  }
  cpu_write8(cpu, ea.bank, ea.addr, v);
}

// A word at a bank's last byte: two byte writes, low byte first.
[[gnu::noinline, gnu::cold]] void kit_wr16_bank_end(CpuState* cpu, KitEa ea, uint16_t v);

// Words that stay inside work RAM in line.
KIT_INLINE void kit_wr16(CpuState* cpu, KitEa ea, uint16_t v) {
  if (ea.addr == 0xFFFF) [[unlikely]]
    return kit_wr16_bank_end(cpu, ea, v);
  if (g_cpu_bus_inline) {
    int32_t i = kit_wram_index(ea);
    if (i >= 0 && ((ea.bank & 0xFE) == 0x7E || ea.addr != 0x1FFF)) {
      kit_note_bus(kit_cart(), ea);
      uint16_t old = (uint16_t)(cpu->wram[i] | cpu->wram[i + 1] << 8);
      cpu->wram[i] = (uint8_t)v;
      cpu->wram[i + 1] = (uint8_t)(v >> 8);
      cpu->open_bus = (uint8_t)(v >> 8);
      debug_on_wram_write_word((uint32_t)i, old, v);
      return;
    }
  }
  cpu_write16(cpu, ea.bank, ea.addr, v);
}

// ---- timing --------------------------------------------------------------

// Master cycles per CPU cycle for the current program bank.
KIT_INLINE uint32_t kit_rate(const CpuState* cpu) { return (g_memsel != 0 && cpu->PB >= 0x80) ? 6u : 8u; }
// The master cycles of n CPU cycles: the product picked rather than the rate
// multiplied, so that a constant n costs no multiply.
KIT_INLINE uint64_t kit_master_of(const CpuState* cpu, uint32_t n) {
  return (g_memsel != 0 && cpu->PB >= 0x80) ? 6ull * n : 8ull * n;
}

// Block charge: n CPU cycles, a new block start, 8n or 6n master cycles.
KIT_INLINE void kit_charge(CpuState* cpu, uint32_t n) {
  cpu->cycles += n;
  cpu->block_start_master = cpu->master_cycles;
  cpu->master_cycles += kit_master_of(cpu, n);
}

// An extra cycle inside a block (taken branch, DL != 0, page crossing).
KIT_INLINE void kit_extra(CpuState* cpu, uint32_t n = 1) {
  cpu->cycles += n;
  cpu->master_cycles += kit_master_of(cpu, n);
}

// Base cycles of one instruction for the register widths of the path, from
// the interpreter's own table plus the 16-bit width costs (native mode:
// RTI counts 7). Page crossings,
// DL != 0 and taken branches are charged where they happen.
uint32_t kit_op_cycles(uint8_t opcode, bool m8, bool x8);
// Sum over a block's opcodes (for blocks whose count is not given).
uint32_t kit_ops_cycles(std::initializer_list<uint8_t> opcodes, bool m8, bool x8);

// ---- call-name stack -----------------------------------------------------------

// TrovikStackPush and TrovikStackPop in line where they reduce to a few
// stores: the write log known off (no scope can open or close), the stack
// below its cap, nothing dropped. They follow the in-line bus switch, so that
// g_cpu_bus_inline = 0 runs the accessors' own forms for the comparison.
KIT_INLINE bool kit_name_stack_inline() { return g_cpu_bus_inline && g_wlog_configured == 0; }
KIT_INLINE void kit_name_push(const char* name) {
  const int d = g_trovik_stack_top;
  if (!kit_name_stack_inline() || d >= kTrovikStackMax) [[unlikely]] {
    TrovikStackPush(name);
    return;
  }
  g_trovik_stack[d] = name;
  g_trovik_stack_top = d + 1;
  g_cpu_entry_s[d] = g_cpu.S;
  const uint8_t hrv = g_cpu.host_return_valid;
  g_cpu_entry_return_frame[d] = (hrv == 2 || hrv == 3) ? hrv : 0;
  g_cpu_entry_s_valid[d] = 1;
  g_cpu_entry_tailcall[d] = 0;
  g_last_trovik_func = name;
}
KIT_INLINE void kit_name_pop() {
  const int top = g_trovik_stack_top;
  if (!kit_name_stack_inline() || g_trovik_stack_dropped > 0 || top <= 0) [[unlikely]] {
    TrovikStackPop();
    return;
  }
  g_trovik_stack_top = top - 1;
  g_last_trovik_func = top > 1 ? g_trovik_stack[top - 2] : "(none)";
}

// ---- variant entry, alias, prologue, block ---------------------------------

// The deadline test in line: no deadline, or one not reached, never yields;
// otherwise the bridge's full rule decides.
KIT_INLINE bool kit_deadline_reached(CpuState* cpu) {
  const uint64_t d = interp_bridge_master_deadline();
  return d != 0 && cpu->master_cycles >= d && interp_bridge_lle_master_deadline_reached(cpu);
}

// A yield before anything of the block at addr (in PB) has run: the
// routine's name leaves the call-name stack, P is packed, and the bridge
// takes the resume address. Out of line: every block has this way out.
[[gnu::noinline, gnu::cold]] uint32_t kit_yield_at(CpuState* cpu, uint16_t addr);

// Variant entry: name, push, deadline (and for scheduler-sensitive routines
// the scheduler test), then the body.
template <typename Body>
KIT_INLINE uint32_t kit_variant(CpuState* cpu, const char* name, uint16_t addr, bool scheduler_sensitive, Body body) {
  kit_name_push(name);  // which names it the last routine too
  cpu_dbg_funcname(name);
  if (kit_deadline_reached(cpu) || (scheduler_sensitive && interp_bridge_in_lle_scheduler())) [[unlikely]]
    return kit_yield_at(cpu, addr);
  return body(cpu);
}

// A non-zero code reaching a void alias cannot be handed to anyone.
[[noreturn]] void kit_alias_leak(uint32_t result, const char* alias_name);

// Void alias: the variant for the live flags, else the interpreter.
// slot_base: the routine's first dispatch slot, for the image check.
KIT_COLD uint32_t kit_alias(CpuState* cpu, const char* alias_name, uint32_t addr24, const TrovikEntryFn (&variants)[4],
                            uint32_t slot_base = kKitUngated) {
  const uint8_t state = kit_state_of(cpu);
  TrovikEntryFn fn = variants[state];
  if (fn && slot_base != kKitUngated) fn = kit_gate(slot_base + state, fn);
  uint32_t r;
  if (fn) {
    r = fn(cpu);
  } else {
    kit_pack_p(cpu);
    r = interp_tier_dispatch(cpu, addr24 & 0xFFFFFF);
  }
  if (r != 0) kit_alias_leak(r, alias_name);
  return 0;
}

// The void alias of a routine translated for M1X1 only.
#define KIT_ALIAS_M1X1(alias, addr24)                                                     \
  uint32_t alias(CpuState* cpu) {                                                         \
    static const TrovikEntryFn variants[4] = {nullptr, nullptr, nullptr, alias##_M1X1};   \
    return kit_alias(cpu, #alias, addr24, variants);                                      \
  }

// The alias of an interpreter-only routine: every entry runs on the interpreter.
#define KIT_ALIAS_INTERPRETED(alias, addr24)                                  \
  uint32_t alias(CpuState* cpu) {                                             \
    static const TrovikEntryFn variants[4] = {nullptr, nullptr, nullptr, nullptr}; \
    return kit_alias(cpu, #alias, addr24, variants);                          \
  }

// A variant entry of a routine whose bank may not be built yet: a weak
// reference, null until it is, so calls to it become interpreter call
// frames and its dispatch slot stays empty.
#define KIT_WEAK_ENTRY(name) uint32_t name(CpuState*) __attribute__((weak))

// The n bytes above s (s + 1 up), read as n kit_rd8 in a row would read
// them; a frame inside low work RAM in line at once, leaving open bus and
// the bus address as the last of those reads does.
KIT_INLINE void kit_stack_read(CpuState* cpu, uint16_t s, uint8_t n, uint8_t* out) {
  if (g_cpu_bus_inline && s < 0x1FFD) [[likely]] {
    const uint8_t* w = cpu->wram + s;
    for (uint8_t k = 0; k < n; k++) out[k] = w[k + 1];
    cpu->open_bus = out[n - 1];
    kit_note_bus(kit_cart(), {0, (uint16_t)(s + n)});
    return;
  }
  for (uint8_t k = 0; k < n; k++) out[k] = kit_rd8(cpu, {0, (uint16_t)(s + 1 + k)});
}

// Body prologue: v, k (from a pending tail-call context if any), E, and the
// entry S of the running name-stack slot.
// The pending context's test in line: only a tail call leaves one, and
// taking none changes nothing.
KIT_INLINE KitFrame kit_prologue(CpuState* cpu) {
  KitFrame f{cpu, cpu->S, cpu->host_return_valid, kKitNoReturn};
  if (g_tailcall_context_valid) [[unlikely]] {
    uint16_t v = f.v;
    uint8_t k = f.k;
    if (cpu_take_tailcall_return_context(&v, &k)) cpu->host_return_valid = k;
    f.v = v;
    f.k = k;
  }
  if (f.k == 2 || f.k == 3) {
    uint8_t b[3];
    kit_stack_read(cpu, f.v, f.k, b);
    const uint8_t bank = f.k == 3 ? b[2] : cpu->PB;
    f.E = (uint32_t)bank << 16 | (uint16_t)((b[1] << 8 | b[0]) + 1);
  }
  if (g_trovik_stack_top > 0) g_cpu_entry_s[g_trovik_stack_top - 1] = f.v;
  return f;
}

// Block start: watchdog, deadline test (nothing of the block has run), charge.
// Returns 0 to go on, else the yield code the body must return.
// The watchdog's work at a block start, WatchdogCheck in line up to its
// look at the clock: the memory-refresh charge, then the call count. The
// look notes the block (addr in PB; 0: a block without a resume point).
[[gnu::noinline, gnu::cold]] void kit_watchdog_look(uint16_t addr);
KIT_INLINE void kit_watchdog(uint16_t addr = 0) {
  snes_refresh_charge_at(g_cpu.master_cycles);
  if (snes_frame_counter == 0 || !g_watchdog_enabled) return;
  if (++g_watchdog_counter < 10000) [[likely]] return;
  kit_watchdog_look(addr);
}

KIT_INLINE uint32_t kit_block(KitFrame f, uint16_t addr, uint32_t n) {
  CpuState* cpu = f.cpu;
  kit_watchdog(addr);
  if (kit_deadline_reached(cpu)) [[unlikely]]
    return kit_yield_at(cpu, addr);
  kit_charge(cpu, n);
  return 0;
}

// A block start that is no resume point (the listing's quiet blocks):
// watchdog and charge, no deadline test.
KIT_INLINE void kit_block_charge(KitFrame f, uint32_t n) {
  kit_watchdog();
  kit_charge(f.cpu, n);
}

#define KIT_BLOCK(f, addr, n)                                    \
  do {                                                           \
    if (uint32_t kit_yield_ = kit_block((f), (addr), (n))) return kit_yield_; \
  } while (0)

// Result rule for calls: 0 goes on; r pops the caller's name and returns r - 1.
#define KIT_CALL(expr)                    \
  do {                                    \
    if (uint32_t kit_r_ = (expr)) {       \
      kit_name_pop();                     \
      return kit_r_ - 1;                  \
    }                                     \
  } while (0)

// ---- addressing --------------------------------------------------------------

KIT_INLINE KitEa kit_abs(const CpuState* cpu, uint16_t operand) { return {cpu->DB, operand}; }
// Absolute indexed: the sum carries into the next bank.
KIT_INLINE KitEa kit_absi(const CpuState* cpu, uint16_t operand, uint16_t index) {
  uint32_t sum = (uint32_t)operand + index;
  return {(uint8_t)(cpu->DB + (sum >> 16)), (uint16_t)sum};
}
// Indexed read: as kit_absi, paying the extra cycle for a page crossing or a
// 16-bit index.
KIT_INLINE KitEa kit_absi_read(CpuState* cpu, uint16_t operand, uint16_t index) {
  if (!cpu->flag_x || (((uint32_t)operand + index) >> 8) != ((uint32_t)operand >> 8)) kit_extra(cpu);
  return kit_absi(cpu, operand, index);
}
KIT_INLINE KitEa kit_long(uint32_t addr24) { return {(uint8_t)(addr24 >> 16), (uint16_t)addr24}; }
KIT_INLINE KitEa kit_longi(uint32_t addr24, uint16_t index) { return kit_long((addr24 + index) & 0xFFFFFF); }
// Direct page (bank 0, 16-bit wrap, a word's high byte too); DL != 0 costs
// one cycle.
KIT_INLINE KitEa kit_dp(CpuState* cpu, uint8_t operand, uint16_t index = 0) {
  if (cpu->D & 0xFF) kit_extra(cpu);
  return kit_in_bank(0, (uint16_t)(cpu->D + operand + index));
}
// (dp),Y: pointer from the direct page, bank DB, carrying into the next bank.
KIT_INLINE KitEa kit_dp_ind_y(CpuState* cpu, uint8_t operand, bool read) {
  uint16_t base = kit_rd16(cpu, kit_dp(cpu, operand));
  if (read) return kit_absi_read(cpu, base, cpu->Y);
  return kit_absi(cpu, base, cpu->Y);
}

// (dp,X): pointer from the direct page plus X (bank 0, 16-bit wrap), bank DB.
KIT_INLINE KitEa kit_dp_x_ind(CpuState* cpu, uint8_t operand) {
  return {cpu->DB, kit_rd16(cpu, kit_dp(cpu, operand, cpu->X))};
}

// (dp): pointer from the direct page, bank DB.
KIT_INLINE KitEa kit_dp_ind(CpuState* cpu, uint8_t operand) {
  return {cpu->DB, kit_rd16(cpu, kit_dp(cpu, operand))};
}
// [dp] and [dp],Y: a 24-bit pointer from the direct page.
KIT_INLINE KitEa kit_dp_long(CpuState* cpu, uint8_t operand, uint16_t index = 0) {
  KitEa p = kit_dp(cpu, operand);
  uint32_t ptr = (uint32_t)kit_rd8(cpu, {0, (uint16_t)(p.addr + 2)}) << 16 | kit_rd16(cpu, p);
  return kit_long((ptr + index) & 0xFFFFFF);
}
// Stack relative (bank 0, 16-bit wrap) and (sr,S),Y (bank DB, carrying).
KIT_INLINE KitEa kit_sr(const CpuState* cpu, uint8_t operand) {
  return kit_in_bank(0, (uint16_t)(cpu->S + operand));
}
KIT_INLINE KitEa kit_sr_ind_y(CpuState* cpu, uint8_t operand) {
  return kit_absi(cpu, kit_rd16(cpu, kit_sr(cpu, operand)), cpu->Y);
}

// A 16-bit read-modify-write stores the high byte first, as the 65816 does.
KIT_INLINE void kit_wr16_rmw(CpuState* cpu, KitEa ea, uint16_t v) {
  kit_wr8(cpu, kit_next_byte(ea), (uint8_t)(v >> 8));
  kit_wr8(cpu, ea, (uint8_t)v);
}

// ---- stack -------------------------------------------------------------------

KIT_INLINE void kit_push8(CpuState* cpu, uint8_t v) {
  kit_wr8(cpu, {0, cpu->S}, v);
  cpu->S = (uint16_t)(cpu->S - 1);
}
KIT_INLINE uint8_t kit_pull8(CpuState* cpu) {
  cpu->S = (uint16_t)(cpu->S + 1);
  return kit_rd8(cpu, {0, cpu->S});
}
// A word is pushed high byte first (at S, then S - 1), as a read-modify-write
// stores it.
KIT_INLINE void kit_push16(CpuState* cpu, uint16_t v) {
  kit_wr16_rmw(cpu, kit_in_bank(0, (uint16_t)(cpu->S - 1)), v);
  cpu->S = (uint16_t)(cpu->S - 2);
}
KIT_INLINE uint16_t kit_pull16(CpuState* cpu) {
  uint16_t v = kit_rd16(cpu, kit_in_bank(0, (uint16_t)(cpu->S + 1)));
  cpu->S = (uint16_t)(cpu->S + 2);
  return v;
}

// Pushes the n bytes of v, high first, as n kit_push8 in a row do: in line
// at once where the frame stays inside low work RAM.
KIT_INLINE void kit_push_frame(CpuState* cpu, uint32_t v, uint8_t n) {
  const uint16_t s = cpu->S;
  if (g_cpu_bus_inline && s >= n - 1 && s < 0x2000) [[likely]] {
    for (uint8_t k = 0; k < n; k++) {
      const uint8_t b = (uint8_t)(v >> (8 * (n - 1 - k)));
      const uint32_t i = (uint32_t)(s - k);
      const uint8_t old = cpu->wram[i];
      cpu->wram[i] = b;
      debug_on_wram_write_byte(i, old, b);
    }
    cpu->open_bus = (uint8_t)v;
    kit_note_bus(kit_cart(), {0, (uint16_t)(s - (n - 1))});
    cpu->S = (uint16_t)(s - n);
    return;
  }
  for (uint8_t k = 0; k < n; k++) kit_push8(cpu, (uint8_t)(v >> (8 * (n - 1 - k))));
}

// ---- flags and registers -----------------------------------------------------

KIT_INLINE void kit_nz8(CpuState* cpu, uint8_t v) {
  cpu->flag_z = v == 0;
  cpu->flag_n = (v >> 7) & 1;
}
KIT_INLINE void kit_nz16(CpuState* cpu, uint16_t v) {
  cpu->flag_z = v == 0;
  cpu->flag_n = (v >> 15) & 1;
}

// Unpack P into the flag bytes by the CPU record's own rule
// (cpu_p_to_mirrors): x = 1 clears the index high bytes; in emulation mode m
// and x stay 1 and P says so, as on the console.
KIT_INLINE void kit_set_p(CpuState* cpu, uint8_t p) {
  cpu->P = p;
  cpu_p_to_mirrors(cpu);
}
KIT_INLINE void kit_rep(CpuState* cpu, uint8_t mask) { kit_set_p(cpu, (uint8_t)(kit_pack_p(cpu) & ~mask)); }
KIT_INLINE void kit_sep(CpuState* cpu, uint8_t mask) { kit_set_p(cpu, (uint8_t)(kit_pack_p(cpu) | mask)); }
KIT_INLINE void kit_php(CpuState* cpu) { kit_push8(cpu, kit_pack_p(cpu)); }
KIT_COLD void kit_plp(CpuState* cpu) { kit_set_p(cpu, kit_pull8(cpu)); }

// 8-bit results into A keep the high byte (m = 1).
KIT_INLINE void kit_set_a8(CpuState* cpu, uint8_t v) { cpu->A = (uint16_t)((cpu->A & 0xFF00) | v); }

KIT_INLINE void kit_lda8(CpuState* cpu, uint8_t v) {
  kit_set_a8(cpu, v);
  kit_nz8(cpu, v);
}
KIT_INLINE void kit_lda16(CpuState* cpu, uint16_t v) {
  cpu->A = v;
  kit_nz16(cpu, v);
}
KIT_INLINE void kit_ldx8(CpuState* cpu, uint8_t v) {
  cpu->X = v;
  kit_nz8(cpu, v);
}
KIT_INLINE void kit_ldx16(CpuState* cpu, uint16_t v) {
  cpu->X = v;
  kit_nz16(cpu, v);
}
KIT_INLINE void kit_ldy8(CpuState* cpu, uint8_t v) {
  cpu->Y = v;
  kit_nz8(cpu, v);
}
KIT_INLINE void kit_ldy16(CpuState* cpu, uint16_t v) {
  cpu->Y = v;
  kit_nz16(cpu, v);
}
KIT_INLINE void kit_cmp8(CpuState* cpu, uint8_t reg, uint8_t v) {
  cpu->flag_c = reg >= v;
  kit_nz8(cpu, (uint8_t)(reg - v));
}
KIT_INLINE void kit_cmp16(CpuState* cpu, uint16_t reg, uint16_t v) {
  cpu->flag_c = reg >= v;
  kit_nz16(cpu, (uint16_t)(reg - v));
}
KIT_INLINE void kit_bit8(CpuState* cpu, uint8_t v) {
  cpu->flag_z = ((uint8_t)cpu->A & v) == 0;
  cpu->flag_n = (v >> 7) & 1;
  cpu->flag_v = (v >> 6) & 1;
}
KIT_INLINE void kit_and8(CpuState* cpu, uint8_t v) { kit_lda8(cpu, (uint8_t)(cpu->A & v)); }
KIT_INLINE void kit_ora8(CpuState* cpu, uint8_t v) { kit_lda8(cpu, (uint8_t)(cpu->A | v)); }
KIT_INLINE void kit_eor8(CpuState* cpu, uint8_t v) { kit_lda8(cpu, (uint8_t)(cpu->A ^ v)); }
KIT_INLINE uint8_t kit_inc8(CpuState* cpu, uint8_t v) {
  v = (uint8_t)(v + 1);
  kit_nz8(cpu, v);
  return v;
}
KIT_INLINE uint8_t kit_dec8(CpuState* cpu, uint8_t v) {
  v = (uint8_t)(v - 1);
  kit_nz8(cpu, v);
  return v;
}
KIT_INLINE uint8_t kit_lsr8(CpuState* cpu, uint8_t v) {
  cpu->flag_c = v & 1;
  v = (uint8_t)(v >> 1);
  kit_nz8(cpu, v);
  return v;
}
KIT_INLINE uint16_t kit_lsr16(CpuState* cpu, uint16_t v) {
  cpu->flag_c = v & 1;
  v = (uint16_t)(v >> 1);
  kit_nz16(cpu, v);
  return v;
}
KIT_INLINE uint8_t kit_asl8(CpuState* cpu, uint8_t v) {
  cpu->flag_c = (v >> 7) & 1;
  v = (uint8_t)(v << 1);
  kit_nz8(cpu, v);
  return v;
}
KIT_INLINE void kit_bit16(CpuState* cpu, uint16_t v) {
  cpu->flag_z = (cpu->A & v) == 0;
  cpu->flag_n = (v >> 15) & 1;
  cpu->flag_v = (v >> 14) & 1;
}
// BIT #imm changes Z only.
KIT_INLINE void kit_bit_imm8(CpuState* cpu, uint8_t v) { cpu->flag_z = ((uint8_t)cpu->A & v) == 0; }
KIT_INLINE void kit_bit_imm16(CpuState* cpu, uint16_t v) { cpu->flag_z = (cpu->A & v) == 0; }
KIT_INLINE void kit_and16(CpuState* cpu, uint16_t v) { kit_lda16(cpu, (uint16_t)(cpu->A & v)); }
KIT_INLINE void kit_ora16(CpuState* cpu, uint16_t v) { kit_lda16(cpu, (uint16_t)(cpu->A | v)); }
KIT_INLINE void kit_eor16(CpuState* cpu, uint16_t v) { kit_lda16(cpu, (uint16_t)(cpu->A ^ v)); }
KIT_INLINE uint16_t kit_inc16(CpuState* cpu, uint16_t v) {
  v = (uint16_t)(v + 1);
  kit_nz16(cpu, v);
  return v;
}
KIT_INLINE uint16_t kit_dec16(CpuState* cpu, uint16_t v) {
  v = (uint16_t)(v - 1);
  kit_nz16(cpu, v);
  return v;
}
KIT_INLINE uint16_t kit_asl16(CpuState* cpu, uint16_t v) {
  cpu->flag_c = (v >> 15) & 1;
  v = (uint16_t)(v << 1);
  kit_nz16(cpu, v);
  return v;
}
KIT_INLINE uint8_t kit_rol8(CpuState* cpu, uint8_t v) {
  uint8_t r = (uint8_t)(v << 1 | (cpu->flag_c ? 1 : 0));
  cpu->flag_c = (v >> 7) & 1;
  kit_nz8(cpu, r);
  return r;
}
KIT_INLINE uint16_t kit_rol16(CpuState* cpu, uint16_t v) {
  uint16_t r = (uint16_t)(v << 1 | (cpu->flag_c ? 1 : 0));
  cpu->flag_c = (v >> 15) & 1;
  kit_nz16(cpu, r);
  return r;
}
KIT_INLINE uint8_t kit_ror8(CpuState* cpu, uint8_t v) {
  uint8_t r = (uint8_t)(v >> 1 | (cpu->flag_c ? 0x80 : 0));
  cpu->flag_c = v & 1;
  kit_nz8(cpu, r);
  return r;
}
KIT_INLINE uint16_t kit_ror16(CpuState* cpu, uint16_t v) {
  uint16_t r = (uint16_t)(v >> 1 | (cpu->flag_c ? 0x8000 : 0));
  cpu->flag_c = v & 1;
  kit_nz16(cpu, r);
  return r;
}
// TSB / TRB: Z from A AND memory, then the memory value with A's bits set / cleared.
KIT_INLINE uint8_t kit_tsb8(CpuState* cpu, uint8_t v) {
  cpu->flag_z = ((uint8_t)cpu->A & v) == 0;
  return (uint8_t)(v | cpu->A);
}
KIT_INLINE uint8_t kit_trb8(CpuState* cpu, uint8_t v) {
  cpu->flag_z = ((uint8_t)cpu->A & v) == 0;
  return (uint8_t)(v & ~cpu->A);
}
KIT_INLINE uint16_t kit_tsb16(CpuState* cpu, uint16_t v) {
  cpu->flag_z = (cpu->A & v) == 0;
  return (uint16_t)(v | cpu->A);
}
KIT_INLINE uint16_t kit_trb16(CpuState* cpu, uint16_t v) {
  cpu->flag_z = (cpu->A & v) == 0;
  return (uint16_t)(v & ~cpu->A);
}
// ADC/SBC follow the d byte: binary arithmetic in line, decimal out of line.
void kit_adc8_decimal(CpuState* cpu, uint8_t v);
void kit_adc16_decimal(CpuState* cpu, uint16_t v);
void kit_sbc8_decimal(CpuState* cpu, uint8_t v);
void kit_sbc16_decimal(CpuState* cpu, uint16_t v);
template <int Bits>
KIT_INLINE void kit_adc_binary(CpuState* cpu, uint32_t m) {
  constexpr uint32_t mask = Bits == 16 ? 0xFFFF : 0xFF, sign = Bits == 16 ? 0x8000 : 0x80;
  uint32_t a = cpu->A & mask;
  uint32_t r = a + m + (cpu->flag_c ? 1 : 0);
  cpu->flag_c = r > mask;
  cpu->flag_v = ((~(a ^ m) & (a ^ r)) & sign) != 0;
  if (Bits == 16) kit_lda16(cpu, (uint16_t)r);
  else kit_lda8(cpu, (uint8_t)r);
}
KIT_INLINE void kit_adc8(CpuState* cpu, uint8_t v) {
  if (cpu->flag_d) [[unlikely]] kit_adc8_decimal(cpu, v);
  else kit_adc_binary<8>(cpu, v);
}
KIT_INLINE void kit_adc16(CpuState* cpu, uint16_t v) {
  if (cpu->flag_d) [[unlikely]] kit_adc16_decimal(cpu, v);
  else kit_adc_binary<16>(cpu, v);
}
KIT_INLINE void kit_sbc8(CpuState* cpu, uint8_t v) {
  if (cpu->flag_d) [[unlikely]] kit_sbc8_decimal(cpu, v);
  else kit_adc_binary<8>(cpu, (uint8_t)~v);
}
KIT_INLINE void kit_sbc16(CpuState* cpu, uint16_t v) {
  if (cpu->flag_d) [[unlikely]] kit_sbc16_decimal(cpu, v);
  else kit_adc_binary<16>(cpu, (uint16_t)~v);
}
// TCD, PLB, PLD: the register and N and Z from it.
KIT_INLINE void kit_tcd(CpuState* cpu) {
  cpu->D = cpu->A;
  kit_nz16(cpu, cpu->D);
}
KIT_INLINE void kit_plb(CpuState* cpu) {
  cpu->DB = kit_pull8(cpu);
  kit_nz8(cpu, cpu->DB);
}
KIT_INLINE void kit_pld(CpuState* cpu) {
  cpu->D = kit_pull16(cpu);
  kit_nz16(cpu, cpu->D);
}
KIT_INLINE void kit_xba(CpuState* cpu) {
  cpu->A = (uint16_t)(cpu->A << 8 | cpu->A >> 8);
  kit_nz8(cpu, (uint8_t)cpu->A);
}

// XCE: carry and emulation swap; into emulation mode m and x become 1, the
// index high bytes and the stack's page go as on the console. True when
// the exchange entered emulation mode: the path goes on on the interpreter.
KIT_COLD bool kit_xce(CpuState* cpu) {
  const uint8_t into = cpu->flag_c;
  cpu->flag_c = cpu->flag_e;
  cpu->flag_e = into;
  if (into) {
    cpu->flag_m = cpu->flag_x = 1;
    cpu->S = (uint16_t)(0x0100 | (cpu->S & 0xFF));
    cpu->X &= 0xFF;
    cpu->Y &= 0xFF;
  }
  return into != 0;
}

// MVN (step +1) / MVP (step -1): one byte from src:X to dst:Y, the data bank
// the destination's, X and Y stepped at the index width, C counted down.
// True while bytes are left (C has not wrapped to $FFFF).
KIT_COLD bool kit_move_byte(CpuState* cpu, uint8_t dst, uint8_t src, int step) {
  cpu->DB = dst;
  kit_wr8(cpu, {dst, cpu->Y}, kit_rd8(cpu, {src, cpu->X}));
  cpu->A = (uint16_t)(cpu->A - 1);
  cpu->X = (uint16_t)(cpu->X + step);
  cpu->Y = (uint16_t)(cpu->Y + step);
  if (cpu->flag_x) {
    cpu->X &= 0xFF;
    cpu->Y &= 0xFF;
  }
  return cpu->A != 0xFFFF;
}
// The whole move inside one block: the first byte is in the block's base
// count, every further one costs its 7 cycles where it is moved.
KIT_COLD void kit_move(CpuState* cpu, uint8_t dst, uint8_t src, int step) {
  while (kit_move_byte(cpu, dst, src, step)) kit_extra(cpu, 7);
}

// Conditional branch: taken costs one cycle; returns whether it is taken.
KIT_INLINE bool kit_branch(CpuState* cpu, bool taken) {
  if (taken) kit_extra(cpu);
  return taken;
}

// ---- calls ---------------------------------------------------------------------

// The four bytes a call site compares at once: call_e, m, x and e, low
// first (flag bytes of 0 or 1, as every writer leaves them).
KIT_INLINE uint32_t kit_call_word(const CpuState* cpu) {
  static_assert(offsetof(CpuState, flag_m) == offsetof(CpuState, call_e) + 1 &&
                offsetof(CpuState, flag_x) == offsetof(CpuState, call_e) + 2 &&
                offsetof(CpuState, flag_e) == offsetof(CpuState, call_e) + 3 &&
                std::endian::native == std::endian::little);
  uint32_t w;
  std::memcpy(&w, &cpu->call_e, sizeof w);
  return w;
}
// The word of a call made in native mode in the widths state (m << 1) | x.
constexpr uint32_t kit_call_word_of(uint8_t state) { return (uint32_t)(state >> 1) << 8 | (uint32_t)(state & 1) << 16; }

// A call the fast test of kit_call_pushed does not take: in emulation mode,
// in other widths than state, or to a callee the interpreter runs (fn
// null). A call made in emulation mode that comes back sets call_e, so that
// its site's check holds the mode against the call's.
uint32_t kit_call_slow(CpuState* cpu, uint32_t target24, uint32_t site24, uint8_t kind, TrovikEntryFn fn,
                       uint8_t state);

// Run a call whose return frame is already pushed: the variant when the live
// flags match the state it was translated for, else an interpreter call
// frame. kind is 2 (JSR) or 3 (JSL). The plain form (the generator's
// KITGEN_LITERAL) tests the two width bytes and keeps no note of the mode.
KIT_INLINE uint32_t kit_call_pushed(CpuState* cpu, uint32_t target24, uint32_t site24, uint8_t kind, TrovikEntryFn fn,
                                    uint8_t state, bool plain = false) {
  if (plain) {
    if (fn && kit_state_of(cpu) == state) return fn(cpu);
    kit_pack_p(cpu);
    return interp_tier_run_call_frame(cpu, target24 & 0xFFFFFF, site24 & 0xFFFFFF, kind, nullptr);
  }
  if (fn && kit_call_word(cpu) == kit_call_word_of(state)) [[likely]] return fn(cpu);
  return kit_call_slow(cpu, target24, site24, kind, fn, state);
}

// After a call made in the widths state (the path's): whether the callee
// left other widths, or the other mode than the call was made in, which a
// callee the interpreter ran may do; the caller then hands over at its
// return address. One compare where the call was made in native mode and
// came back in its widths; the rest, and call_e, out of line.
bool kit_left_other_widths_slow(CpuState* cpu, uint8_t state);
KIT_INLINE bool kit_left_other_widths(CpuState* cpu, uint8_t state) {
  if (kit_call_word(cpu) == kit_call_word_of(state)) [[likely]] return false;
  return kit_left_other_widths_slow(cpu, state);
}
// Where the return address sets both widths (REP or SEP of both): the mode
// alone.
KIT_INLINE bool kit_left_other_mode(CpuState* cpu) {
  const uint8_t e = cpu->call_e;
  cpu->call_e = 0;
  return !cpu->flag_e != !e;
}
// The plain forms: the mode e of the call read before it.
KIT_INLINE bool kit_left_other_mode_plain(const CpuState* cpu, uint8_t e) { return !cpu->flag_e != !e; }
KIT_INLINE bool kit_left_other_widths_plain(const CpuState* cpu, uint8_t state, uint8_t e) {
  return kit_state_of(cpu) != state || kit_left_other_mode_plain(cpu, e);
}

// JSR abs at site (in PB): push site + 2, kind 2, call.
KIT_INLINE uint32_t kit_jsr(CpuState* cpu, uint16_t site, uint16_t target, TrovikEntryFn fn, uint8_t state,
                            bool plain = false) {
  kit_push_frame(cpu, (uint16_t)(site + 2), 2);
  cpu->host_return_valid = 2;
  uint32_t pb = (uint32_t)cpu->PB << 16;
  return kit_call_pushed(cpu, pb | target, pb | site, 2, fn, state, plain);
}

// JSL long at site (in PB): push PB and site + 3, PB = target bank, kind 3,
// call, then the caller's PB again whatever the result.
KIT_INLINE uint32_t kit_jsl(CpuState* cpu, uint16_t site, uint32_t target24, TrovikEntryFn fn, uint8_t state,
                            bool plain = false) {
  uint8_t caller_pb = cpu->PB;
  kit_push_frame(cpu, (uint32_t)caller_pb << 16 | (uint16_t)(site + 3), 3);
  cpu->PB = (uint8_t)(target24 >> 16);
  cpu->host_return_valid = 3;
  uint32_t r = kit_call_pushed(cpu, target24, (uint32_t)caller_pb << 16 | site, 3, fn, state, plain);
  cpu->PB = caller_pb;
  return r;
}

// JSR (table,X) at site: known entries by index >> 1, other indexes read the
// table word at run time and run in the interpreter.
KIT_COLD uint32_t kit_jsr_table(CpuState* cpu, uint16_t site, uint16_t table, const KitTarget* known, uint32_t count,
                                bool plain = false) {
  uint16_t index = cpu->X;
  uint16_t ret = (uint16_t)(site + 2);
  kit_push8(cpu, (uint8_t)(ret >> 8));
  kit_push8(cpu, (uint8_t)ret);
  cpu->host_return_valid = 2;
  uint32_t pb = (uint32_t)cpu->PB << 16;
  if (index < 2 * count) {
    const KitTarget& t = known[index >> 1];
    return kit_call_pushed(cpu, pb | t.addr, pb | site, 2, kit_target_fn(t), t.state, plain);
  }
  uint16_t word = kit_rd16(cpu, kit_in_bank(cpu->PB, (uint16_t)(table + index)));
  if (!plain) return kit_call_slow(cpu, pb | word, pb | site, 2, nullptr, 0);
  kit_pack_p(cpu);
  return interp_tier_run_call_frame(cpu, pb | word, pb | site, 2, nullptr);
}

// ---- tail transfers and hand-offs ----------------------------------------------

// Tail call into another routine's variant (the state known when
// translating); an untranslated target is handed to the interpreter instead.
// The callee's result goes out unchanged; the caller's name is popped after.
KIT_INLINE uint32_t kit_tail(KitFrame f, uint32_t target24, uint32_t site24, TrovikEntryFn fn) {
  CpuState* cpu = f.cpu;
  cpu->host_return_valid = f.k;
  uint32_t r;
  if (fn) {
    cpu_tailcall_inherit_return_context(f.v, f.k);
    r = fn(cpu);
  } else {
    kit_pack_p(cpu);
    r = interp_tier_dispatch_tail(cpu, target24 & 0xFFFFFF, site24 & 0xFFFFFF, f.v, f.k);
  }
  kit_name_pop();
  return r;
}

// JML to untranslated code: PB takes the target bank first.
KIT_COLD uint32_t kit_jml_untranslated(KitFrame f, uint32_t target24, uint32_t site24) {
  f.cpu->PB = (uint8_t)(target24 >> 16);
  return kit_tail(f, target24, site24, nullptr);
}

// JMP (table,X): known entries are tail calls when the live flags match,
// hand-offs otherwise; other indexes pop first and read the table at run time.
KIT_COLD uint32_t kit_jmp_table(KitFrame f, uint16_t site, uint16_t table, const KitTarget* known, uint32_t count) {
  CpuState* cpu = f.cpu;
  uint16_t index = cpu->X;
  uint32_t pb = (uint32_t)cpu->PB << 16;
  cpu->host_return_valid = f.k;
  if (index < 2 * count) {
    const KitTarget& t = known[index >> 1];
    TrovikEntryFn fn = kit_target_fn(t);
    if (kit_state_of(cpu) != t.state) fn = nullptr;
    return kit_tail(f, pb | t.addr, pb | site, fn);
  }
  TrovikStackPop();
  uint16_t word = kit_rd16(cpu, kit_in_bank(cpu->PB, (uint16_t)(table + index)));
  kit_pack_p(cpu);
  return interp_tier_dispatch_tail(cpu, pb | word, pb | site, f.v, f.k);
}

// Execution runs on into an address that was not translated (or a routine
// gives the rest of its path to the interpreter): pop, then a balanced run.
KIT_COLD uint32_t kit_fall_into_untranslated(KitFrame f, uint16_t addr) {
  CpuState* cpu = f.cpu;
  uint32_t at = (uint32_t)cpu->PB << 16 | addr;
  TrovikStackPop();
  kit_pack_p(cpu);
  return interp_tier_dispatch_balanced(cpu, at, at, f.v, f.k, 1);
}

// A hand-over in the middle of a block (after PLP or XCE left the path's
// widths or native mode): the block's count gives back the rest base
// cycles of the instructions after it, which the interpreter now runs and
// charges itself.
KIT_COLD uint32_t kit_hand_over_in_block(KitFrame f, uint16_t addr, uint32_t rest) {
  CpuState* cpu = f.cpu;
  cpu->cycles -= rest;
  cpu->master_cycles -= (uint64_t)rest * kit_rate(cpu);
  return kit_fall_into_untranslated(f, addr);
}

// JMP (abs) / JML [abs]: a jump to a target read at run time (the pointer
// in bank 0), a tail transfer to the dispatch table's variant for the live
// flags, else to the interpreter.
KIT_COLD uint32_t kit_jmp_indirect(KitFrame f, uint32_t target24, uint32_t site24) {
  CpuState* cpu = f.cpu;
  cpu->PB = (uint8_t)(target24 >> 16);
  return kit_tail(f, target24, site24, _cpu_dispatch_lookup(cpu, target24));
}
KIT_COLD uint32_t kit_jmp_ind(KitFrame f, uint16_t site, uint16_t pointer) {
  CpuState* cpu = f.cpu;
  const uint32_t pb = (uint32_t)cpu->PB << 16;
  return kit_jmp_indirect(f, pb | kit_rd16(cpu, kit_in_bank(0, pointer)), pb | site);
}
KIT_COLD uint32_t kit_jml_ind(KitFrame f, uint16_t site, uint16_t pointer) {
  CpuState* cpu = f.cpu;
  const uint32_t site24 = (uint32_t)cpu->PB << 16 | site;
  const uint32_t t =
      (uint32_t)kit_rd8(cpu, {0, (uint16_t)(pointer + 2)}) << 16 | kit_rd16(cpu, kit_in_bank(0, pointer));
  return kit_jmp_indirect(f, t, site24);
}

// ---- returns -------------------------------------------------------------------

// RTS / RTL at site (in PB), after the return's block was charged: the
// return decision list.
// The list past its first case, for a return whose address T was pulled at
// S = s0 (the frame it was entered with leaves at the common case below).
uint32_t kit_return_list(KitFrame f, uint16_t site, bool long_return, uint16_t s0, uint32_t T);
KIT_INLINE uint32_t kit_return(KitFrame f, uint16_t site, bool long_return) {
  CpuState* cpu = f.cpu;
  const uint16_t s0 = cpu->S;
  const uint8_t n = long_return ? 3 : 2;
  uint8_t b[3];
  if (g_cpu_bus_inline && s0 < 0x1FFD) [[likely]] {
    kit_stack_read(cpu, s0, n, b);
    cpu->S = (uint16_t)(s0 + n);
  } else {
    b[0] = kit_pull8(cpu);
    b[1] = kit_pull8(cpu);
    b[2] = long_return ? kit_pull8(cpu) : 0;
  }
  const uint8_t bank = long_return ? b[2] : cpu->PB;
  const uint32_t T = (uint32_t)bank << 16 | (uint16_t)((b[1] << 8 | b[0]) + 1);
  kit_pack_p(cpu);
  // 1, the common case: the frame it was entered with, to the address expected.
  if (s0 == f.v && f.k == (long_return ? 3 : 2) && T == f.E) [[likely]] {
    kit_name_pop();
    return 0;
  }
  return kit_return_list(f, site, long_return, s0, T);
}
KIT_INLINE uint32_t kit_rts(KitFrame f, uint16_t site) { return kit_return(f, site, false); }
KIT_INLINE uint32_t kit_rtl(KitFrame f, uint16_t site) { return kit_return(f, site, true); }

// RTI: pull P and unpack it, skip the return address (2 bytes with e set, 3
// without) unread; resuming is the business of whoever took the interrupt.
KIT_COLD uint32_t kit_rti(KitFrame f) {
  CpuState* cpu = f.cpu;
  kit_set_p(cpu, kit_pull8(cpu));
  cpu->S = (uint16_t)(cpu->S + (cpu->flag_e ? 2 : 3));
  TrovikStackPop();
  return 0;
}
