// The live guest CPU record shared by translated code, the interpreter
// bridge and the frame drivers, and the guest memory accessors through
// which translated code and the bridge reach the console's address space.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/p_flags.h"

struct CpuState {
  uint16_t A;
  uint16_t X;
  uint16_t Y;
  uint16_t S;
  uint16_t D;
  uint8_t DB;
  uint8_t PB;
  // Size of the guest return frame of the running routine: 2 = entered like
  // a JSR, 3 = like a JSL, 0 = none. 1 is an old boolean form.
  uint8_t host_return_valid;
  // The mode a call was made in, for its call site's check: 1 from where a
  // call made in emulation mode came back on the slow path to that check,
  // 0 at every other time. It lies before m, x and e, so that a call site
  // compares the four bytes at once (the routine kit's kit_call_word).
  uint8_t call_e;
  uint8_t flag_m, flag_x, flag_e, flag_n, flag_v, flag_z, flag_c, flag_i, flag_d;
  uint8_t open_bus;
  uint8_t* wram;
  uint64_t cycles;
  uint64_t master_cycles;
  uint64_t block_start_master;  // the cartridge's clock source
  // Halt states that outlive any one interpreter run. stopped: STP ran; only
  // a reset (or a load of saved execution state) leaves it. waiting: WAI ran
  // and the CPU sleeps until an interrupt request wakes it.
  uint8_t stopped;
  uint8_t waiting;
  uint8_t P;
};

// Bytes of CpuState before the halt states: the form older execution
// states carry, with P at kCpuStateRecordP where the record holds call_e
// (which a saved state never holds: it is 0 between calls).
inline constexpr unsigned kCpuStateRegisterBytes = 56;
inline constexpr unsigned kCpuStateRecordP = 13;

extern CpuState g_cpu;
extern uint8_t g_ram[0x20000];   // bank $7E at 0, bank $7F at $10000
extern uint8_t* g_rom;           // loaded image as the cartridge maps it
extern uint8_t* g_sram;
extern uint32_t g_sram_size;
extern uint8_t g_memsel;         // bit 0 of the last $420D write
extern uint64_t g_main_cpu_cycles_estimate;
extern uint64_t g_apu_pace_cycles_estimate;

void cpu_state_init(CpuState* cpu, uint8_t* wram);

uint8_t cpu_read8(CpuState* cpu, uint8_t bank, uint16_t addr);
uint16_t cpu_read16(CpuState* cpu, uint8_t bank, uint16_t addr);
void cpu_write8(CpuState* cpu, uint8_t bank, uint16_t addr, uint8_t value);
void cpu_write16(CpuState* cpu, uint8_t bank, uint16_t addr, uint16_t value);

// Sees each CPU write to the I/O range of the system banks ($2000-$5FFF) in
// the order the bus takes them, a word as its two bytes low first; null: none.
// The differential harness compares two runs' hardware writes through it.
typedef void (*CpuIoWriteHook)(uint8_t bank, uint16_t addr, uint8_t value);
void cpu_set_io_write_hook(CpuIoWriteHook hook);
extern CpuIoWriteHook g_cpu_io_write_hook;  // what cpu_set_io_write_hook set

// Sees each CPU read of the I/O range of the system banks and of battery
// RAM, with the byte read, in the order the bus takes them, a word as its
// two bytes low first; null: none. The tests' access logs put the reads in
// their order among the writes through it.
typedef void (*CpuIoReadHook)(uint8_t bank, uint16_t addr, uint8_t value);
void cpu_set_io_read_hook(CpuIoReadHook hook);
extern CpuIoReadHook g_cpu_io_read_hook;  // what cpu_set_io_read_hook set

// Callers with an in-line form of the accessors (the routine kit) may take
// it while this is nonzero: no write log scope, address watch or
// stage-window hook is on, and the in-line form is switched on. At zero
// (also until the first write through the accessors has read the address
// watch's settings) every access goes through the accessors above.
extern uint8_t g_cpu_bus_inline;
// The switch (on by default): off, the in-line forms fall back to the
// accessors everywhere, so that the two can be compared.
void cpu_set_bus_inline(bool on);
bool cpu_bus_inline_enabled();

// The estimates' share of one access to the I/O range.
inline __attribute__((always_inline)) void cpu_count_io(uint16_t a) {
  g_main_cpu_cycles_estimate += 256;
  if (a >= 0x2140 && a <= 0x217F) g_apu_pace_cycles_estimate += 256;
}

// Paced variants: add the access time to master_cycles first.
uint8_t cpu_read8_paced(CpuState* cpu, uint8_t bank, uint16_t addr);
uint16_t cpu_read16_paced(CpuState* cpu, uint8_t bank, uint16_t addr);
void cpu_write8_paced(CpuState* cpu, uint8_t bank, uint16_t addr, uint8_t value);
void cpu_write16_paced(CpuState* cpu, uint8_t bank, uint16_t addr, uint16_t value);

// Byte offset into battery RAM, or $FFFFFFFF when the address is not battery RAM.
uint32_t cpu_sram_offset(uint8_t bank, uint16_t addr);
// Master cycles of one access at addr24 (inline: the bridge asks per access).
inline uint32_t cpu_region_speed(uint32_t addr24) {
  uint8_t b = (uint8_t)(addr24 >> 16);
  uint16_t a = (uint16_t)addr24;
  if (b >= 0x40 && b <= 0x7F) return 8;
  if (b >= 0xC0) return (g_memsel & 1) ? 6 : 8;
  if (a >= 0x8000) return (b >= 0x80 && (g_memsel & 1)) ? 6 : 8;
  if (a < 0x2000) return 8;
  if (a < 0x4000) return 6;
  if (a < 0x4200) return 12;
  if (a < 0x6000) return 6;
  return 8;
}

// P into the flag bytes and back (inline: translated code packs and
// unpacks P around every hand-over and flag-width change).
inline void cpu_p_to_mirrors(CpuState* cpu) {
  p_flags_unpack(cpu, cpu->P);
  // As on the console: emulation mode keeps 8-bit registers, and 8-bit index
  // registers have no high byte.
  if (cpu->flag_e) {
    cpu->flag_m = cpu->flag_x = 1;
    cpu->P |= 0x30;
  }
  if (cpu->flag_x) {
    cpu->X &= 0xFF;
    cpu->Y &= 0xFF;
  }
}

inline uint8_t cpu_mirrors_to_p(CpuState* cpu) {
  uint8_t p = (cpu->flag_c ? 1 : 0) | (cpu->flag_z ? 2 : 0) | (cpu->flag_i ? 4 : 0) | (cpu->flag_d ? 8 : 0) |
              (cpu->flag_x ? 0x10 : 0) | (cpu->flag_m ? 0x20 : 0) | (cpu->flag_v ? 0x40 : 0) |
              (cpu->flag_n ? 0x80 : 0);
  cpu->P = p;
  return p;
}

// The debugger's view of the running routine's name (empty here).
inline void cpu_dbg_funcname(const char*) {}
using StageWindowStoreHook = void (*)(uint16_t addr, uint32_t pc);
void cpu_set_stage_window_store_hook(StageWindowStoreHook fn);
// True when something called from a memory write may look at the CPU
// record's registers (the stage-window hook, the address watch's state
// lines): the run loop then keeps them current on every step.
bool cpu_write_observers_read_registers();

// Host debug hooks (empty here; inline, so that in-line accessors keep them).
inline void debug_on_wram_write_byte(uint32_t, uint8_t, uint8_t) {}
inline void debug_on_wram_write_word(uint32_t, uint16_t, uint16_t) {}
// Inline: the run loop calls it on every interpreted step.
inline void debug_on_block_enter(uint32_t, uint16_t, uint16_t, uint16_t) {}

// The interpreter's guest PC of the step it runs (0 outside a run), which the
// bridge keeps, for the write log and the off-rails report.
extern uint32_t g_interp_wlog_pc24;
// The bridge's dump of its recent steps, for a fault report: installed by the
// bridge at start, null before.
using InterpRecentDumpHook = void (*)(int n, FILE* f);
extern InterpRecentDumpHook g_interp_recent_dump_hook;

// Write-log scope tracing (RERIRERIRU_WLOG) used by the call-name stack.
// Returns true when a scope should start for a routine of this name.
bool wlog_scope_wants(const char* name);
// The write log's setup: -1 not read yet, 0 off, 1 on (scopes may open).
extern int g_wlog_configured;
void wlog_scope_enter(const char* name, int depth);
// Called when the routine at depth is popped.
void wlog_scope_pop(int depth);
// The machine's own WRAM writes (DMA, WRAM port) for the address watch.
void wlog_addr_note_direct(uint32_t index, uint8_t value, const char* via);
