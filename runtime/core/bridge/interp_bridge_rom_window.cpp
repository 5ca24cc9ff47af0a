// The bridge's ROM windows: the host bases of the last two 32 KiB halves of
// ROM the bus read, so that reads of code and data there (and the run
// loop's opcode peeks) need no look-up through the cart's map.
#include <cstdint>

#include "runtime/core/cpu_state.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_bus.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

static inline const uint8_t* speeds_of(int32_t key) {
  return key >= 0x800000 ? kFastWindow.by_memsel : kSlowWindow.by_memsel;
}

void bridge_rom_window_publish() {
  const bool on = g_br.win_run_cart && !interp_bridge_reference_mode();
  const bool last = on && g_br.win_key >= 0 && g_br.win_base, prev = on && g_br.win_prev_key >= 0 && g_br.win_prev_base;
  g_br.win_fast = last ? (uint32_t)g_br.win_key : kBridgeNoWindow;
  g_br.win_speed = last ? speeds_of(g_br.win_key) : kSlowWindow.by_memsel;
  g_br.win_prev_fast = prev ? (uint32_t)g_br.win_prev_key : kBridgeNoWindow;
  g_br.win_prev_speed = prev ? speeds_of(g_br.win_prev_key) : kSlowWindow.by_memsel;
  g_br.wram_read_bank = on ? 0x3F : kNoWramBank;
}

void bridge_bus_keys_follow(bool reference) {
  g_br.low_key = reference ? 1 : 0;
  g_br.wram_write_bank = g_br.low_key == 0 ? 0x3F : kNoWramBank;
}

// Forgets the windows when the cart's image is not the one they were read from.
static inline void rom_window_follow(const Cart* cart) {
  if (!rom_window_same(cart)) {
    g_br.win_rom = cart->rom;
    g_br.win_type = cart->type;
    g_br.win_size = cart->romSize;
    g_br.win_sram = cart->sramSize;
    g_br.win_machine_sram = g_sram_size;
    g_br.win_key = -1;
    g_br.win_prev_key = -1;
  }
}

// The host base of the 32 KiB half at key, or null when the map does not
// put it in one run of the image.
static const uint8_t* rom_half_base(Cart* cart, uint32_t key) {
  const uint8_t bank = (uint8_t)(key >> 16);
  const uint16_t first = (uint16_t)(key & 0x8000);
  const uint8_t* lo = cart_getRomPtr(cart, bank, first);
  const uint8_t* hi = cart_getRomPtr(cart, bank, (uint16_t)(first | 0x7FFF));
  if (!lo || hi != lo + 0x7FFF || lo < cart->rom || hi >= cart->rom + cart->romSize) return nullptr;
  return lo;
}

const uint8_t* bridge_rom_window_ptr(Cart* cart, uint32_t addr) {
  rom_window_follow(cart);
  const int32_t key = (int32_t)(addr & 0xFF8000);
  if (g_br.win_key != key) {
    const uint8_t* base = g_br.win_prev_key == key ? g_br.win_prev_base : rom_half_base(cart, (uint32_t)key);
    g_br.win_prev_key = g_br.win_key;
    g_br.win_prev_base = g_br.win_base;
    g_br.win_base = base;
    g_br.win_key = key;
    if (cart == g_br.win_run_cart) bridge_rom_window_publish();
  }
  return g_br.win_base ? g_br.win_base + (addr & 0x7FFF) : nullptr;
}

BridgeRomWindowRun::BridgeRomWindowRun() : saved_cart(g_br.win_run_cart) {
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (cart && !plain_rom_board(cart)) cart = nullptr;
  if (cart) rom_window_follow(cart);
  g_br.win_run_cart = cart;
  bridge_rom_window_publish();
}

BridgeRomWindowRun::~BridgeRomWindowRun() {
  // The windows may have moved to other banks inside this run.
  g_br.win_run_cart = saved_cart;
  bridge_rom_window_publish();
}

uint8_t bridge_peek_opcode(CpuState* cpu, uint32_t addr) {
  addr &= 0xFFFFFF;
  if ((addr & 0xFF8000) == g_br.win_fast) return g_br.win_base[addr & 0x7FFF];
  if ((addr & 0xFF8000) == g_br.win_prev_fast) return g_br.win_prev_base[addr & 0x7FFF];
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (rom_window_hit(cart, addr)) return g_br.win_base[addr & 0x7FFF];
  if (rom_window_at(cart, addr, g_br.win_prev_key, g_br.win_prev_base)) return g_br.win_prev_base[addr & 0x7FFF];
  return bridge_bus_read(cpu, addr);
}
