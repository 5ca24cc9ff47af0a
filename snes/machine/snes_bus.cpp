// The CPU's 24-bit bus and the B-bus.
#include <cstdio>

#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_internal.h"
#include "snes/machine/snes_seams.h"

// The machine's own port path, until the runtime core installs its own.
static bool still_apu() { return false; }
static uint8_t unobserved(uint16_t, uint8_t value) { return value; }
static void nowhere(uint16_t, uint8_t) {}
static constexpr SnesApuPortPath k_own_port_path = {still_apu, unobserved, nowhere};
static SnesApuPortPath s_apu_port_path = k_own_port_path;

void snes_set_apu_port_path(const SnesApuPortPath* path) { s_apu_port_path = path ? *path : k_own_port_path; }

static SnesWramWriteLogHook s_wram_write_log_hook = nullptr;

void snes_set_wram_write_log_hook(SnesWramWriteLogHook fn) { s_wram_write_log_hook = fn; }

void snes_wram_store(Snes* snes, uint32_t index, uint8_t value, const char* tag) {
  index &= 0x1FFFF;
  snes->ram[index] = value;
  if (s_wram_write_log_hook) s_wram_write_log_hook(index, value, tag);
}

uint8_t snes_read(Snes* snes, uint32_t addr) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t off = (uint16_t)addr;
  if (bank == 0x7E || bank == 0x7F) return snes->ram[addr & 0x1FFFF];
  if (bank & 0x40) return cart_read(snes->cart, bank, off);
  if (off < 0x2000) return snes->ram[off];
  // MSU-1 data and status answer here for the DMA engine as for the CPU.
  if (off >= 0x2000 && off <= 0x2007 && msu1_enabled()) return msu1_read(off);
  if ((off & 0xFF00) == 0x2100) return snes_readBBus(snes, (uint8_t)off);
  if (off == 0x4016 || off == 0x4017 || (off >= 0x4200 && off <= 0x421F)) return snes_readReg(snes, off);
  if (off >= 0x4300 && off <= 0x437F) return dma_read(snes->dma, off);
  return cart_read(snes->cart, bank, off);
}

void snes_write(Snes* snes, uint32_t addr, uint8_t value) {
  uint8_t bank = (uint8_t)(addr >> 16);
  uint16_t off = (uint16_t)addr;
  if (bank == 0x7E || bank == 0x7F) {
    snes_wram_store(snes, addr & 0x1FFFF, value, "snes_write");
  } else if (!(bank & 0x40)) {
    if (off < 0x2000) {
      snes_wram_store(snes, off, value, "snes_write_mirror");
    } else if (off <= 0x2007 && msu1_enabled()) {
      msu1_write(off, value);
    } else if ((off & 0xFF00) == 0x2100) {
      snes_writeBBus(snes, (uint8_t)off, value);
    } else if (off == 0x4016) {
      joypad_write_strobe(snes, value);
    } else if (off >= 0x4200 && off <= 0x421F) {
      snes_writeReg(snes, off, value);
    } else if (off >= 0x4300 && off <= 0x437F) {
      dma_write(snes->dma, off, value);
      if (snes->cart && snes->cart->type == kCartSdd1 && snes->cart->sdd1)
        sdd1_dma_channel_write(snes->cart->sdd1, off, value);
    }
  }
  // The cartridge sees every write and ignores those outside its windows.
  cart_write(snes->cart, bank, off, value);
}

uint8_t snes_readBBus(Snes* snes, uint8_t reg) {
  if (reg < 0x40) return ppu_read(snes->ppu, reg);
  if (reg < 0x80) {
    RtlApuLock();
    s_apu_port_path.sync_locked();
    int port = reg & 3;
    uint8_t v = s_apu_port_path.read_observers((uint16_t)(0x2100 | reg), snes_apu_port_out(snes->apu, port));
    audio_trace_on_cpu_port_read((uint8_t)port, v);
    RtlApuUnlock();
    return v;
  }
  if (reg == 0x80) {
    uint8_t v = snes->ram[snes->ramAdr & 0x1FFFF];
    snes->ramAdr = (snes->ramAdr + 1) & 0x1FFFF;
    return v;
  }
  return 0;
}

void snes_writeBBus(Snes* snes, uint8_t reg, uint8_t value) {
  if (reg < 0x40) {
    ppu_write(snes->ppu, reg, value);
    return;
  }
  if (reg < 0x80) {
    s_apu_port_path.write((uint16_t)(0x2100 | reg), value);
    return;
  }
  switch (reg) {
    case 0x80:
      snes_wram_store(snes, snes->ramAdr, value, "wmdata");
      snes->ramAdr = (snes->ramAdr + 1) & 0x1FFFF;
      break;
    case 0x81:
      snes->ramAdr = (snes->ramAdr & 0x1FF00) | value;
      break;
    case 0x82:
      snes->ramAdr = (snes->ramAdr & 0x100FF) | (uint32_t)value << 8;
      break;
    case 0x83:
      snes->ramAdr = (snes->ramAdr & 0x0FFFF) | (uint32_t)(value & 1) << 16;
      break;
    default:
      break;
  }
}
