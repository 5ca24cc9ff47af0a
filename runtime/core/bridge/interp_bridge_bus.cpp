// The bus callbacks of every run's interpreter instance: byte and word
// reads and writes with the bus time of the step, the reads' epochs and
// dynamic-value slots, and the APU hand-over at the ports. Work RAM and the
// ROM windows take in-line fast paths; the I/O registers guests poll take
// those of interp_bridge_bus_io.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/audio_lock.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_bus.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

static inline bool is_dynamic_offset(uint16_t a) {
  return (a >= 0x2134 && a <= 0x217F) || (a >= 0x3000 && a <= 0x32FF) || a == 0x4016 || a == 0x4017 || a == 0x4212;
}

static uint8_t dynamic_read(CpuState* cpu, uint32_t addr) {
  g_br.continuous_read_epoch++;
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  if ((bank & 0x40) == 0 && a >= 0x2140 && a <= 0x217F) bridge_apu_flush();
  uint8_t v = cpu_read8(cpu, bank, a);
  dyn_slot(((addr >> 8) ^ bank ^ addr), addr, v);
  return v;
}

// The bus time of n accesses of speed master cycles each; only a step counts.
static inline void bus_charge(uint32_t n, uint64_t master) {
  if (__builtin_expect(g_br.bus_timing_active, 1)) {
    g_br.bus_cycles += n;
    g_br.bus_master += master;
  }
}

static inline uint64_t win_speed() { return g_br.win_speed[g_memsel]; }

// The machine's cart; inside a run on a plain ROM board the run's own.
static inline Cart* bus_cart() {
  if (Cart* cart = g_br.win_run_cart) return cart;
  return g_snes ? g_snes->cart : nullptr;
}

// One read of the low work-RAM mirror: always a dynamic read.
static inline uint8_t low_wram_read(CpuState* cpu, Cart* cart, uint32_t addr) {
  const uint8_t v = cpu->wram[addr & 0x1FFF];
  if (cart) cart->cpuBusAddress = addr;
  cpu->open_bus = v;
  g_br.continuous_read_epoch++;
  dyn_slot(dyn_slot_of(addr), addr, v);
  return v;
}

// bridge_bus_read's low work-RAM path, apart so that the window path keeps
// its registers to itself.
static __attribute__((noinline)) uint8_t low_wram_read_step(CpuState* cpu, uint32_t addr) {
  bus_charge(1, 8);
  return low_wram_read(cpu, bus_cart(), addr);
}

// Whether addr lies in banks $7E/$7F.
static inline bool wram_bank(uint32_t addr) { return (addr >> 17) == 0x3F; }

__attribute__((noinline)) uint8_t bridge_bus_read_general(CpuState* cpu, uint32_t addr) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  bool sdd1 = cart && cart->type == kCartSdd1;
  if (bank == 0x7E || bank == 0x7F) {
    if (sdd1) {
      bridge_beam_io();
      return dynamic_read(cpu, addr);
    }
    if (cart) cart->cpuBusAddress = addr;  // what cart_note_cpu_bus records
    return cpu->open_bus = cpu->wram[addr & 0x1FFFF];
  }
  bool low = (bank & 0x40) == 0;
  if (low && a < 0x2000) return dynamic_read(cpu, addr);
  if (a >= 0x8000 || !low) {
    if (cart) {
      if (sdd1 && bank >= 0xC0) {
        bridge_beam_io();
        g_br.volatile_read_epoch++;
        return dynamic_read(cpu, addr);
      }
      if (plain_rom_board(cart) && (a >= 0x8000 || rom_low_half(cart, bank, a))) {
        // Plain ROM: neither a chip window nor battery RAM lives here.
        if (const uint8_t* p = bridge_rom_window_ptr(cart, addr)) {
          cart->cpuBusAddress = addr;
          return cpu->open_bus = *p;
        }
      }
      if (!cart_getRomPtr(cart, bank, a)) g_br.volatile_read_epoch++;
    } else {
      g_br.volatile_read_epoch++;
    }
  } else {
    g_br.volatile_read_epoch++;
  }
  bridge_beam_io();
  if (!low) {
    if (sdd1) return dynamic_read(cpu, addr);
    return cpu_read8(cpu, bank, a);
  }
  if (is_dynamic_offset(a)) return dynamic_read(cpu, addr);
  return cpu_read8(cpu, bank, a);
}

// A read with the time of its region. The fast form takes the window before
// the last one by its compare (in runs), and the window read last also when
// the one-compare form is off (outside runs).
static __attribute__((noinline)) uint8_t bus_read_slow(CpuState* cpu, uint32_t addr) {
  if (addr > 0xFFFFFF) return bridge_bus_read(cpu, addr & 0xFFFFFF);
  if ((addr & 0xFF8000) == g_br.win_prev_fast) {
    bus_charge(1, g_br.win_prev_speed[g_memsel]);
    rom_window_swap();
    g_br.win_run_cart->cpuBusAddress = addr;
    return cpu->open_bus = g_br.win_base[addr & 0x7FFF];
  }
  if (g_br.low_key == 0 && io_fast_reg(addr)) {
    bus_charge(1, kIoFastSpeed);
    return bridge_io_read(cpu, addr);
  }
  bus_charge(1, cpu_region_speed(addr));
  if (g_br.low_key == 0) {
    Cart* cart = g_snes ? g_snes->cart : nullptr;
    if (rom_window_hit(cart, addr)) {
      cart->cpuBusAddress = addr;
      return cpu->open_bus = g_br.win_base[addr & 0x7FFF];
    }
  }
  return bridge_bus_read_general(cpu, addr);
}

uint8_t bridge_bus_read(void* ctx, uint32_t addr) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  // Fast paths: the ROM window read last, on a plain LoROM/HiROM board, the
  // low work-RAM mirror, which is always a dynamic read, and banks $7E/$7F
  // in a run on such a board. Each does what the general path and cpu_read8
  // would, and charges what cpu_region_speed gives there: ROM is 6 only in
  // FastROM banks $80+, work RAM always 8. Their compares take the address
  // as it comes: one above 24 bits misses them all, and bus_read_slow reads
  // it again masked.
  if ((addr & 0xFFFF8000) == g_br.win_fast) {
    bus_charge(1, win_speed());
    g_br.win_run_cart->cpuBusAddress = addr;
    return cpu->open_bus = g_br.win_base[addr & 0x7FFF];
  }
  if ((addr & 0xFF40E000) == g_br.low_key) return low_wram_read_step(cpu, addr);
  if ((addr >> 17) == g_br.wram_read_bank) {
    bus_charge(1, 8);
    const uint8_t* wram = cpu->wram;
    g_br.win_run_cart->cpuBusAddress = addr;
    return cpu->open_bus = wram[addr & 0x1FFFF];
  }
  return bus_read_slow(cpu, addr);
}

static int s_apu_port_diag = -1, s_regwrite_diag = -1;
bool bridge_apu_port_diag() {
  if (s_apu_port_diag < 0) s_apu_port_diag = std::getenv("RERIRERIRU_APU_PORT_DIAG") ? 1 : 0;
  return s_apu_port_diag == 1;
}
bool bridge_regwrite_diag() {
  if (s_regwrite_diag < 0) s_regwrite_diag = std::getenv("RERIRERIRU_REGWRITE_DIAG") ? 1 : 0;
  return s_regwrite_diag == 1;
}

static void apu_port_sync() {
  if (g_snes && g_snes->apu) {
    RtlApuLock();
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
  }
}

// Everything but work RAM with no write observer on.
static __attribute__((noinline)) void bus_write_general(CpuState* cpu, uint32_t addr, uint8_t value, bool wram) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t a = (uint16_t)addr;
  // Work RAM neither sees nor moves the beam; everything else may.
  if (!wram) bridge_beam_io();
  if ((bank & 0x40) == 0 && a >= 0x2140 && a <= 0x217F) {
    static uint32_t lines = 0;
    if (bridge_apu_port_diag() && lines < 131072) {
      lines++;
      std::fprintf(stderr, "[apu_port] write $%04X=%02X master=%llu\n", a, value,
                   (unsigned long long)cpu->master_cycles);
    }
    bridge_apu_flush();
    cpu_write8(cpu, bank, a, value);
    apu_port_sync();
    return;
  }
  bool trace = (bank & 0x40) == 0 && a >= 0x2100 && a <= 0x43FF && bridge_regwrite_diag();
  if (trace) std::fprintf(stderr, "[regwrite] -> $%04X = %02X\n", a, value);
  cpu_write8(cpu, bank, a, value);
  if (trace) std::fprintf(stderr, "[regwrite]    $%04X done\n", a);
}

// Work RAM byte i with its debug hook.
static inline void wram_byte_store(uint8_t* wram, uint32_t i, uint8_t value) {
  uint8_t old = wram[i];
  wram[i] = value;
  debug_on_wram_write_byte(i, old, value);
}

// What cpu_write8 does to work RAM byte i while no write observer is on.
static inline void wram_store(CpuState* cpu, Cart* cart, uint32_t addr, uint32_t i, uint8_t value) {
  uint8_t* wram = cpu->wram;
  if (cart) cart->cpuBusAddress = addr;
  cpu->open_bus = value;
  wram_byte_store(wram, i, value);
}

// A write with the time of its region, through cpu_write8's paths.
static __attribute__((noinline)) void bus_write_slow(CpuState* cpu, uint32_t addr, uint8_t value) {
  if (addr > 0xFFFFFF) return bridge_bus_write(cpu, addr & 0xFFFFFF, value);
  if (g_br.low_key == 0 && io_fast_write(addr)) {
    bus_charge(1, kIoFastSpeed);
    g_interp_bridge_write_epoch++;
    if (!bridge_io_write(cpu, addr, value)) bus_write_general(cpu, addr, value, false);
    return;
  }
  bus_charge(1, cpu_region_speed(addr));
  g_interp_bridge_write_epoch++;
  const bool wram = wram_bank(addr) || (addr & 0x40E000) == 0;
  bus_write_general(cpu, addr, value, wram);
}

void bridge_bus_write(void* ctx, uint32_t addr, uint8_t value) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  // Work RAM, 8 master cycles in every mirror, takes the in-line form of
  // cpu_write8 while no write observer is on (the reference form takes
  // cpu_write8 itself). The compares take the address as it comes, as in
  // bridge_bus_read.
  if (g_cpu_bus_inline) {
    uint32_t i;
    if ((addr & 0xFF40E000) == g_br.low_key)
      i = addr & 0x1FFF;
    else if ((addr >> 17) == g_br.wram_write_bank)
      i = addr & 0x1FFFF;
    else
      return bus_write_slow(cpu, addr, value);
    bus_charge(1, 8);
    g_interp_bridge_write_epoch++;
    wram_store(cpu, bus_cart(), addr, i, value);
    return;
  }
  bus_write_slow(cpu, addr, value);
}

static inline bool word_io_ok(uint32_t lo, uint32_t hi) {
  if (hi != lo + 1) return false;
  uint16_t a = (uint16_t)lo;
  return a >= 0x2000 && a <= 0x5FFE && ((lo >> 16) & 0x40) == 0;
}

// Both bytes of a word in the window read last.
static inline bool window_word(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t* out) {
  bus_charge(2, 2 * win_speed());
  g_br.win_run_cart->cpuBusAddress = hi;
  const uint8_t* base = g_br.win_base;
  uint8_t h = cpu->open_bus = base[hi & 0x7FFF];
  *out = (uint16_t)(base[lo & 0x7FFF] | h << 8);
  return true;
}

// A word in the window before the last one (which the low byte's read makes
// the last one), or of the I/O range in one access pair; anything else
// declined.
static __attribute__((noinline)) bool read_word_slow(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t* out) {
  if ((lo | hi) > 0xFFFFFF) return bridge_bus_read_word(cpu, lo & 0xFFFFFF, hi & 0xFFFFFF, out);
  const uint32_t prev = g_br.win_prev_fast;
  if ((lo & 0xFF8000) == prev && (hi & 0xFF8000) == prev) {
    rom_window_swap();
    return window_word(cpu, lo, hi, out);
  }
  if (!word_io_ok(lo, hi)) return false;
  const bool io = g_br.low_key == 0 && io_fast_word_read(lo);
  bus_charge(2, io ? 2 * kIoFastSpeed : cpu_region_speed(lo) + cpu_region_speed(hi));
  if (io && bridge_io_read_word(cpu, lo, hi, out)) return true;
  bridge_beam_io();
  g_br.volatile_read_epoch++;
  uint8_t bank = (uint8_t)(lo >> 16);
  uint16_t a = (uint16_t)lo;
  if (is_dynamic_offset(a) || is_dynamic_offset((uint16_t)hi)) {
    g_br.continuous_read_epoch++;
    if (a >= 0x2140 && a <= 0x217F) bridge_apu_flush();
    uint16_t v = cpu_read16(cpu, bank, a);
    if (a == 0x2140 && bridge_apu_port_diag()) {
      static uint32_t lines = 0;
      static int32_t last = -1;
      if (v != last && lines < 256) {
        lines++;
        std::fprintf(stderr, "[apu_port] read $2140=%04X pc-master=%llu pending=%llu\n", v,
                     (unsigned long long)cpu->master_cycles, (unsigned long long)g_br.apu_pending_master);
      }
      last = v;
    }
    dyn_slot(dyn_slot_of(lo), lo, (uint8_t)v);
    dyn_slot(dyn_slot_of(hi), hi, (uint8_t)(v >> 8));
    *out = v;
    return true;
  }
  *out = cpu_read16(cpu, bank, a);
  return true;
}

bool bridge_bus_read_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t* out) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  // Both bytes in a ROM window, both in low work RAM or both in banks
  // $7E/$7F where bridge_bus_read takes its fast paths: the two byte reads
  // in one, leaving the bus as the high byte's read does. The compares take
  // the addresses as they come, as in bridge_bus_read.
  const uint32_t win = g_br.win_fast;
  if ((lo & 0xFFFF8000) == win && (hi & 0xFFFF8000) == win) return window_word(cpu, lo, hi, out);
  if (((lo | hi) & 0xFF40E000) == g_br.low_key) {
    const uint8_t* wram = cpu->wram;
    bus_charge(2, 16);
    g_br.continuous_read_epoch += 2;
    if (Cart* cart = bus_cart()) cart->cpuBusAddress = hi;
    uint8_t l = wram[lo & 0x1FFF], h = wram[hi & 0x1FFF];
    cpu->open_bus = h;
    dyn_slot(dyn_slot_of(lo), lo, l);
    dyn_slot(dyn_slot_of(hi), hi, h);
    *out = (uint16_t)(l | h << 8);
    return true;
  }
  if ((lo >> 17) == g_br.wram_read_bank && (hi >> 17) == g_br.wram_read_bank) {
    const uint8_t* wram = cpu->wram;
    bus_charge(2, 16);
    g_br.win_run_cart->cpuBusAddress = hi;
    uint8_t h = cpu->open_bus = wram[hi & 0x1FFFF];
    *out = (uint16_t)(wram[lo & 0x1FFFF] | h << 8);
    return true;
  }
  return read_word_slow(cpu, lo, hi, out);
}

// A word to the I/O range in one access pair; anything else declined.
static __attribute__((noinline)) bool write_word_io(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t value,
                                                    int32_t rmw) {
  if ((lo | hi) > 0xFFFFFF) return bridge_bus_write_word(cpu, lo & 0xFFFFFF, hi & 0xFFFFFF, value, rmw);
  if (rmw != 0 || !word_io_ok(lo, hi)) return false;
  const bool io = g_br.low_key == 0 && io_fast_word_write(lo);
  bus_charge(2, io ? 2 * kIoFastSpeed : cpu_region_speed(lo) + cpu_region_speed(hi));
  if (io && bridge_io_write_word(cpu, lo, value)) {
    g_interp_bridge_write_epoch++;
    return true;
  }
  bridge_beam_io();
  g_interp_bridge_write_epoch++;
  uint8_t bank = (uint8_t)(lo >> 16);
  uint16_t a = (uint16_t)lo;
  if (a >= 0x2140 && a <= 0x217F) {
    static uint32_t lines = 0;
    if (bridge_apu_port_diag() && lines < 131072) {
      lines++;
      std::fprintf(stderr, "[apu_port] writew $%04X=%04X master=%llu\n", a, value,
                   (unsigned long long)cpu->master_cycles);
    }
    bridge_apu_flush();
    cpu_write16(cpu, bank, a, value);
    apu_port_sync();
    return true;
  }
  cpu_write16(cpu, bank, a, value);
  return true;
}

// Both bytes of a word in work RAM at il/ih: the two byte writes in the
// instruction's order (read-modify-write stores the high byte first).
// Nothing reads the bus between the two, so it is left once, as the second
// byte's store leaves it, ahead of the stores themselves.
static inline void wram_word_store(CpuState* cpu, uint32_t lo, uint32_t il, uint32_t hi, uint32_t ih, uint16_t value,
                                   int32_t rmw) {
  bus_charge(2, 16);
  g_interp_bridge_write_epoch += 2;
  Cart* cart = bus_cart();
  uint8_t* wram = cpu->wram;
  if (rmw) {
    if (cart) cart->cpuBusAddress = lo;
    cpu->open_bus = (uint8_t)value;
    wram_byte_store(wram, ih, (uint8_t)(value >> 8));
    wram_byte_store(wram, il, (uint8_t)value);
  } else {
    if (cart) cart->cpuBusAddress = hi;
    cpu->open_bus = (uint8_t)(value >> 8);
    wram_byte_store(wram, il, (uint8_t)value);
    wram_byte_store(wram, ih, (uint8_t)(value >> 8));
  }
}

bool bridge_bus_write_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t value, int32_t rmw) {
  CpuState* cpu = static_cast<CpuState*>(ctx);
  if (g_cpu_bus_inline) {
    if (((lo | hi) & 0xFF40E000) == g_br.low_key) {
      wram_word_store(cpu, lo, lo & 0x1FFF, hi, hi & 0x1FFF, value, rmw);
      return true;
    }
    if ((lo >> 17) == g_br.wram_write_bank && (hi >> 17) == g_br.wram_write_bank) {
      wram_word_store(cpu, lo, lo & 0x1FFFF, hi, hi & 0x1FFFF, value, rmw);
      return true;
    }
  }
  return write_word_io(cpu, lo, hi, value, rmw);
}
