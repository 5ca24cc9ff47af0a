// The bus callbacks' shared parts (interp_bridge_bus.cpp, the I/O paths of
// interp_bridge_bus_io.cpp and the ROM windows of
// interp_bridge_rom_window.cpp): the dynamic-value slots, the window
// look-ups and the addresses the fast I/O paths take. Not for use outside
// runtime/core/interp_bridge*.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

// ---- dynamic-value slots ----

// A slot's address, value and valid byte in one word, compared and stored as one.
static_assert(sizeof(BridgeDynamicSlot) == 8 && offsetof(BridgeDynamicSlot, value) == 4 &&
              offsetof(BridgeDynamicSlot, valid) == 5 && std::endian::native == std::endian::little);

// The slot of a dynamic read at addr.
inline uint32_t dyn_slot_of(uint32_t addr) { return (addr >> 8) ^ (addr >> 16) ^ addr; }

// A dynamic read's value into its slot: a new address or value is progress.
inline void dyn_slot(uint32_t slot, uint32_t addr, uint8_t v) {
  BridgeDynamicSlot& d = g_br.dyn[slot & 63];
  const uint64_t seen = addr | (uint64_t)(v | 0x100u) << 32;  // valid = 1, spare = 0
  uint64_t held;
  std::memcpy(&held, &d, sizeof held);
  if (held == seen) return;
  g_br.dynamic_progress_epoch++;
  std::memcpy(&d, &seen, sizeof seen);
}

// ---- ROM windows ----

inline bool plain_rom_board(const Cart* cart) { return cart->type == kCartLorom || cart->type == kCartHirom; }

// Whether the windows were read from this cart's image and map.
inline bool rom_window_same(const Cart* cart) {
  return g_br.win_rom == cart->rom && g_br.win_type == cart->type && g_br.win_size == cart->romSize &&
         g_br.win_sram == cart->sramSize && g_br.win_machine_sram == g_sram_size;
}

// Whether addr lies in the window with key and host base base, on a plain
// LoROM/HiROM board.
inline bool rom_window_at(const Cart* cart, uint32_t addr, int32_t key, const uint8_t* base) {
  return cart && key >= 0 && (int32_t)(addr & 0xFF8000) == key && base && rom_window_same(cart) &&
         plain_rom_board(cart);
}
// Whether addr lies in the ROM window read last.
inline bool rom_window_hit(const Cart* cart, uint32_t addr) {
  if ((addr & 0xFF8000) == g_br.win_fast) return true;
  return rom_window_at(cart, addr, g_br.win_key, g_br.win_base);
}

// Whether a read of bank:a below $8000 on a plain board is one of ROM the
// fast form takes as a window: a bank $40+ half without battery RAM (banks
// $7E/$7F never come here).
inline bool rom_low_half(Cart* cart, uint8_t bank, uint16_t a) {
  return (bank & 0x40) && !interp_bridge_reference_mode() && cpu_sram_offset(bank, a) == 0xFFFFFFFFu &&
         cart_getRomPtr(cart, bank, a);
}

// In a run, a read of the window before the last one makes it the last one
// again, as bridge_rom_window_ptr and bridge_rom_window_publish would (both
// are published).
inline void rom_window_swap() {
  std::swap(g_br.win_key, g_br.win_prev_key);
  std::swap(g_br.win_base, g_br.win_prev_base);
  std::swap(g_br.win_fast, g_br.win_prev_fast);
  std::swap(g_br.win_speed, g_br.win_prev_speed);
}

// The host address of addr's ROM byte through the windows (the window read
// last becomes the one before), or null where the map does not put its
// half in one run of the image.
const uint8_t* bridge_rom_window_ptr(Cart* cart, uint32_t addr);
// The fast compares of the windows and of banks $7E/$7F for the runs on
// (the reference form reads them through the general path only).
void bridge_rom_window_publish();
// The bus keys for the reference form (on) or the fast form.
void bridge_bus_keys_follow(bool reference);

// ---- the I/O registers the fast form takes itself ----

// Where the fast form's I/O paths may take an access at addr (24 bits):
// in banks $00-$3F/$80-$BF, the first `ports` APU port addresses from
// $2140 or the n registers from reg. A word's high byte is the next address.
inline bool apu_port_at(uint32_t addr, uint32_t ports) { return (addr & 0x40FFFF) - 0x2140 < ports; }
inline bool io_fast_at(uint32_t addr, uint32_t ports, uint32_t reg, uint32_t n) {
  return apu_port_at(addr, ports) || (addr & 0x40FFFF) - reg < n;
}
// Byte reads: the ports and $4212-$4217; words: the ports and $4214-$4217.
inline bool io_fast_reg(uint32_t addr) { return io_fast_at(addr, 0x40, 0x4212, 6); }
inline bool io_fast_word_read(uint32_t lo) { return io_fast_at(lo, 0x3F, 0x4214, 3); }
// Byte and word writes: the ports and $4202-$4206.
inline bool io_fast_write(uint32_t addr) { return io_fast_at(addr, 0x40, 0x4202, 5); }
inline bool io_fast_word_write(uint32_t lo) { return io_fast_at(lo, 0x3F, 0x4202, 4); }
// What cpu_region_speed gives for every one of them ($2000-$3FFF and
// $4200-$5FFF of the system banks).
constexpr uint32_t kIoFastSpeed = 6;

// The fast paths, past the access's bus time (interp_bridge_bus_io.cpp).
// A byte read falls back on the general path itself; the others answer
// false where the fast form does not take the access.
uint8_t bridge_io_read(CpuState* cpu, uint32_t addr);
bool bridge_io_read_word(CpuState* cpu, uint32_t lo, uint32_t hi, uint16_t* out);
bool bridge_io_write(CpuState* cpu, uint32_t addr, uint8_t value);
bool bridge_io_write_word(CpuState* cpu, uint32_t lo, uint16_t value);

// ---- the general paths (interp_bridge_bus.cpp) ----

// Everything but the common cases of bridge_bus_read, past its bus time.
uint8_t bridge_bus_read_general(CpuState* cpu, uint32_t addr);
// RERIRERIRU_APU_PORT_DIAG and RERIRERIRU_REGWRITE_DIAG, read once.
bool bridge_apu_port_diag();
bool bridge_regwrite_diag();

// bridge_apu_flush past the switch that turns the APU off, the caller
// holding the audio lock (interp_bridge_apu.cpp). True where its
// guest-clock sync left the APU at the CPU's moment.
bool bridge_apu_flush_locked();
