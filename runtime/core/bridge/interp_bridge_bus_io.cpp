// The I/O registers guests poll, in the bus callbacks' fast form.
//
// The fast form's paths for the APU ports, $4212-$4217 and the multiply and
// divide inputs $4202-$4206: each does what the general path and the CPU
// record's accessors would, with the audio lock taken once, and leaves the
// beam owed. None of these registers moves the beam's next event, so the
// step need not sync the beam again; where the general path would settle
// the beam first, the fast path runs only where that settle (and the sync
// to the CPU's clock a register write makes) would just move the beam
// along its line, and works out what a read of it sees. The reference form
// and the unusual cases (observers on, the read hook, diagnostics, the APU
// off, a beam with an event in the owed stretch) take the general paths.
#include <cstdint>

#include "base/audio_lock.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_bus.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_seams.h"

// The CPU's clock, where the owed beam's settle and a sync to that clock
// would only move the beam along its line.
static inline bool beam_owed_quiet(const Snes* snes) {
  return g_br.beam_owed && g_br.beam_owed_to == g_cpu.master_cycles &&
         snes_beam_peek(snes, g_br.beam_owed_to, nullptr);
}

// What cpu_read8/cpu_write8 and cpu_read16/cpu_write16 note of an I/O access.
static inline void io_note(Snes* snes, uint32_t addr) {
  if (Cart* cart = snes->cart) cart->cpuBusAddress = addr;
  cpu_count_io((uint16_t)addr);
}

// snes_readBBus of an APU port after the hand-over bridge_apu_flush makes.
static uint8_t apu_port_read(uint8_t reg) {
  RtlApuLock();
  if (!bridge_apu_flush_locked()) rtl_sync_apu_to_cpu_locked();
  const int port = reg & 3;
  const uint8_t v = rtl_apu_port_observers_read((uint16_t)(0x2100 | reg), snes_apu_port_out(g_snes->apu, port));
  audio_trace_on_cpu_port_read((uint8_t)port, v);
  RtlApuUnlock();
  return v;
}

// The ports' word read (ReadRegWord) after the hand-over.
static uint16_t apu_port_read_word(uint16_t a) {
  Apu* apu = g_snes->apu;
  RtlApuLock();
  if (!bridge_apu_flush_locked()) rtl_sync_apu_to_cpu_locked();
  uint8_t lo = apu->portOut[a & 3], hi = apu->portOut[(a + 1) & 3];
  RtlApuUnlock();
  lo = rtl_apu_port_observers_read(a, lo);
  hi = rtl_apu_port_observers_read((uint16_t)(a + 1), hi);
  return (uint16_t)(lo | hi << 8);
}

// WriteReg's APU path for one byte, past its beam sync; the caller holds the lock.
static inline void apu_port_store_locked(uint16_t a, uint8_t value) {
  if (rtl_apu_write_consumed(a, value)) return;
  rtl_apu_write_locked(a, value);
}

// The machine, where the fast form may take an I/O access there: one of a
// run on the main CPU (whose record the registers' own paths use), which
// accounts APU time by master cycles.
static inline Snes* io_fast_machine(const CpuState* cpu) {
  Snes* snes = g_snes;
  return snes && cpu == &g_cpu && g_interp_apu_driving ? snes : nullptr;
}

// Whether the fast form may take a port access of the machine's APU (the
// port diagnostics log through the general paths).
static inline bool io_ports_fast(const Snes* snes) {
  return !bridge_interp_noapu() && snes->apu && !bridge_apu_port_diag();
}

// What a byte read of io_fast_reg's registers leaves besides its value.
static inline uint8_t io_read_done(Snes* snes, CpuState* cpu, uint32_t addr, uint8_t v) {
  g_br.volatile_read_epoch++;
  io_note(snes, addr);
  cpu->open_bus = v;
  if ((uint16_t)addr <= 0x4212) {  // the ports and $4212 are dynamic reads
    g_br.continuous_read_epoch++;
    dyn_slot(dyn_slot_of(addr), addr, v);
  }
  return v;
}

// A byte read of the APU ports, else the general path. Apart from the
// $4212-$4217 path, whose registers it would otherwise take.
static __attribute__((noinline)) uint8_t io_read_port(Snes* snes, CpuState* cpu, uint32_t addr) {
  if (bridge_interp_noapu() || !snes->apu) return bridge_bus_read_general(cpu, addr);
  return io_read_done(snes, cpu, addr, apu_port_read((uint8_t)addr));
}

// A byte read of io_fast_reg's registers, past its bus time; where the fast
// form does not take it, the general path.
uint8_t bridge_io_read(CpuState* cpu, uint32_t addr) {
  Snes* const snes = io_fast_machine(cpu);
  if (!snes || g_cpu_io_read_hook) return bridge_bus_read_general(cpu, addr);
  const uint16_t a = (uint16_t)addr;
  if (a < 0x4212) return io_read_port(snes, cpu, addr);
  uint8_t v;
  if (a != 0x4212 || !g_br.beam_owed)
    v = snes_readReg(snes, a);
  else if (!snes_peek_hvbjoy(snes, g_br.beam_owed_to, &v))
    return bridge_bus_read_general(cpu, addr);
  return io_read_done(snes, cpu, addr, v);
}

// A word read of io_fast_word_read's registers; false for the general path.
bool bridge_io_read_word(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t* out) {
  const bool port = apu_port_at(lo, 0x3F);
  Snes* const snes = io_fast_machine(cpu);
  if (!snes || g_cpu_io_read_hook) return false;
  const uint16_t a = (uint16_t)lo;
  uint16_t v;
  if (port) {
    if (!io_ports_fast(snes)) return false;
    v = apu_port_read_word(a);
  } else {
    v = (uint16_t)(snes_readReg(snes, a) | snes_readReg(snes, (uint16_t)(a + 1)) << 8);
  }
  g_br.volatile_read_epoch++;
  io_note(snes, lo);
  cpu->open_bus = (uint8_t)(v >> 8);
  if (port) {
    g_br.continuous_read_epoch++;
    dyn_slot(dyn_slot_of(lo), lo, (uint8_t)v);
    dyn_slot(dyn_slot_of(hi), hi, (uint8_t)(v >> 8));
  }
  *out = v;
  return true;
}

// The machine, where a write may take the fast form: no write observer or
// I/O write hook on, the beam owed and quiet up to the CPU's clock.
static inline Snes* io_write_machine(const CpuState* cpu) {
  Snes* snes = io_fast_machine(cpu);
  if (!snes || !g_cpu_bus_inline || g_cpu_io_write_hook || !beam_owed_quiet(snes)) return nullptr;
  return snes;
}

// A byte write of io_fast_write's registers; false for the general path.
bool bridge_io_write(CpuState* cpu, uint32_t addr, uint8_t value) {
  const bool port = apu_port_at(addr, 0x40);
  Snes* const snes = io_write_machine(cpu);
  if (!snes) return false;
  const uint16_t a = (uint16_t)addr;
  if (port) {
    if (!io_ports_fast(snes)) return false;
    io_note(snes, addr);
    cpu->open_bus = value;
    RtlApuLock();
    bridge_apu_flush_locked();
    apu_port_store_locked(a, value);
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
    return true;
  }
  if (bridge_regwrite_diag()) return false;
  io_note(snes, addr);
  cpu->open_bus = value;
  snes_writeReg(snes, a, value);
  return true;
}

// A word write of io_fast_word_write's registers; false for the general path.
bool bridge_io_write_word(CpuState* cpu, uint32_t lo, uint16_t value) {
  const bool port = apu_port_at(lo, 0x3F);
  Snes* const snes = io_write_machine(cpu);
  if (!snes) return false;
  const uint16_t a = (uint16_t)lo;
  const uint8_t l = (uint8_t)value, h = (uint8_t)(value >> 8);
  if (port) {
    if (!io_ports_fast(snes)) return false;
    io_note(snes, lo);
    RtlApuLock();
    bridge_apu_flush_locked();
    // The ports take the high byte first, as WriteRegWord stores them.
    apu_port_store_locked((uint16_t)(a + 1), h);
    apu_port_store_locked(a, l);
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
  } else {
    if (bridge_regwrite_diag()) return false;
    io_note(snes, lo);
    snes_writeReg(snes, a, l);
    snes_writeReg(snes, (uint16_t)(a + 1), h);
  }
  cpu->open_bus = h;
  return true;
}
