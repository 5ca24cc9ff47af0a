// Cartridge bus windows and ROM pointers by board kind.
#include "snes/machine/cart.h"
#include "snes/machine/snes_seams.h"

static inline uint32_t wrap(uint32_t i, uint32_t size) {
  // Sizes are powers of two from the loader; other sizes stay in bounds too.
  return (size & (size - 1)) == 0 ? i & (size - 1) : i % size;
}

static inline uint32_t lorom_off(const Cart* c, uint8_t bank, uint16_t off) {
  return wrap(((uint32_t)(bank & 0x7F) << 15) | (off & 0x7FFF), c->romSize);
}
static inline uint32_t hirom_off(const Cart* c, uint8_t bank, uint16_t off) {
  return wrap(((uint32_t)(bank & 0x3F) << 16) | off, c->romSize);
}

static inline bool lorom_sram_bank(uint8_t bank) { return (bank >= 0x70 && bank <= 0x7D) || bank >= 0xF0; }
static inline bool in_lorom_sram(const Cart* c, uint8_t bank, uint16_t off) {
  return c->sramSize && lorom_sram_bank(bank) && off < 0x8000;
}
static inline uint32_t lorom_sram_index(const Cart* c, uint8_t bank, uint16_t off) {
  return wrap((uint32_t)(bank & 0x0F) * 0x8000 + off, c->sramSize);
}
static inline bool in_hirom_sram(const Cart* c, uint8_t bank, uint16_t off) {
  return c->sramSize && !(bank & 0x40) && off >= 0x6000 && off < 0x8000;
}
static inline uint32_t hirom_sram_index(const Cart* c, uint8_t bank, uint16_t off) {
  return wrap(((uint32_t)(bank & 0x7F) << 13) | (off & 0x1FFF), c->sramSize);
}
// DSP-1 boards, LoROM and HiROM alike: the DR/SR ports at $6000-$7FFF of
// banks $00-$1F/$80-$9F, board SRAM at the same offsets of $20-$3F/$A0-$BF.
static inline bool dsp1_board_window(uint8_t bank, uint16_t off) {
  return (bank & 0x60) == 0x20 && off >= 0x6000 && off < 0x8000;
}

static uint8_t rom_at(const Cart* c, uint32_t i) { return c->romSize ? c->rom[i] : 0; }

static uint8_t lorom_read(Cart* c, uint8_t bank, uint16_t off) {
  if (bank == 0x7E || bank == 0x7F) return 0;
  if (in_lorom_sram(c, bank, off)) return c->ram[lorom_sram_index(c, bank, off)];
  if ((bank & 0x40) || off >= 0x8000) return rom_at(c, lorom_off(c, bank, off));
  return 0;
}
static void lorom_write(Cart* c, uint8_t bank, uint16_t off, uint8_t v) {
  if (bank == 0x7E || bank == 0x7F) return;
  if (in_lorom_sram(c, bank, off)) c->ram[lorom_sram_index(c, bank, off)] = v;
}
static uint8_t hirom_read(Cart* c, uint8_t bank, uint16_t off) {
  if (bank == 0x7E || bank == 0x7F) return 0;
  if (in_hirom_sram(c, bank, off)) return c->ram[hirom_sram_index(c, bank, off)];
  if ((bank & 0x40) || off >= 0x8000) return rom_at(c, hirom_off(c, bank, off));
  return 0;
}
static void hirom_write(Cart* c, uint8_t bank, uint16_t off, uint8_t v) {
  if (bank == 0x7E || bank == 0x7F) return;
  if (in_hirom_sram(c, bank, off)) c->ram[hirom_sram_index(c, bank, off)] = v;
}

static void sync(Cart* c) {
  if (c->masterClockSource) cart_sync_coprocessors(c, *c->masterClockSource);
}

static uint8_t superfx_read(Cart* c, uint8_t bank, uint16_t off) {
  SuperFx* sfx = c->superfx;
  if (!sfx) return 0;
  if (bank & 0x40) {
    uint8_t b = bank & 0x7F;
    if (b == 0x70 || b == 0x71) return superfx_cpu_read_ram(sfx, (uint32_t)(bank & 1) << 16 | off, 0);
    return superfx_cpu_read_rom(sfx, (uint32_t)(b - 0x40) << 16 | off);
  }
  if (off >= 0x3000 && off < 0x3300) return superfx_cpu_read_io(sfx, off);
  if (off >= 0x6000 && off < 0x8000) return superfx_cpu_read_ram(sfx, off & 0x1FFF, 0);
  if (off >= 0x8000) return superfx_cpu_read_rom(sfx, (uint32_t)(bank & 0x7F) << 15 | (off & 0x7FFF));
  return 0;
}
static void superfx_write(Cart* c, uint8_t bank, uint16_t off, uint8_t v) {
  SuperFx* sfx = c->superfx;
  if (!sfx) return;
  if (bank & 0x40) {
    uint8_t b = bank & 0x7F;
    if (b == 0x70 || b == 0x71) superfx_cpu_write_ram(sfx, (uint32_t)(bank & 1) << 16 | off, v);
    return;
  }
  if (off >= 0x3000 && off < 0x3300)
    superfx_cpu_write_io(sfx, off, v);
  else if (off >= 0x6000 && off < 0x8000)
    superfx_cpu_write_ram(sfx, off & 0x1FFF, v);
}

static uint8_t dsp1_board_read(Cart* c, uint8_t bank, uint16_t off, bool hirom) {
  if (int port = dsp1_window_port(bank, off); port >= 0) return c->dsp1 ? dsp1_read(c->dsp1, port) : 0;
  if (dsp1_board_window(bank, off)) {
    if (c->sramSize) return c->ram[wrap(off & 0x1FFF, c->sramSize)];
    if (!hirom) return 0;
  }
  return hirom ? hirom_read(c, bank, off) : lorom_read(c, bank, off);
}
static void dsp1_board_write(Cart* c, uint8_t bank, uint16_t off, uint8_t v, bool hirom) {
  if (int port = dsp1_window_port(bank, off); port >= 0) {
    if (c->dsp1) dsp1_write(c->dsp1, port, v);
    return;
  }
  if (dsp1_board_window(bank, off) && c->sramSize) {
    c->ram[wrap(off & 0x1FFF, c->sramSize)] = v;
    return;
  }
  if (!hirom) lorom_write(c, bank, off, v);
}

static uint8_t sdd1_board_read(Cart* c, uint8_t bank, uint16_t off) {
  Sdd1* s = c->sdd1;
  if (!(bank & 0x40) && off >= 0x4800 && off <= 0x4807) return s ? sdd1_read(s, off) : 0;
  if (!s) return lorom_read(c, bank, off);
  uint32_t addr = (uint32_t)bank << 16 | off;
  if (bank >= 0xC0) {
    uint8_t out = 0;
    if (off >= 0x8000 && sdd1_cpu_read(s, addr, &out)) return out;
    return sdd1_mmc_read(s, addr);
  }
  if (in_lorom_sram(c, bank, off)) return c->ram[lorom_sram_index(c, bank, off)];
  int32_t w = sdd1_lorom_window_offset(s, bank, off);
  if (w != -1 && w >= 0) return rom_at(c, wrap((uint32_t)w, c->romSize));
  return lorom_read(c, bank, off);
}

bool cart_chip_window(const Cart* c, uint8_t bank, uint16_t off) {
  if (!c) return false;
  switch (c->type) {
    case kCartSuperfx:
    case kCartSa1:
      return true;
    case kCartCx4:
      return (!(bank & 0x40) && off >= 0x6000 && off < 0x8000) || ((bank == 0x00 || bank == 0x80) && off >= 0xFFC0);
    case kCartDsp1:
    case kCartDsp1Hirom:
      return dsp1_window_port(bank, off) >= 0;
    default:
      return false;
  }
}

uint8_t cart_read(Cart* c, uint8_t bank, uint16_t off) {
  if (!c) return 0;
  switch (c->type) {
    case kCartLorom:
      return lorom_read(c, bank, off);
    case kCartHirom:
      return hirom_read(c, bank, off);
    case kCartSuperfx:
      return superfx_read(c, bank, off);
    case kCartCx4:
      sync(c);
      if (!(bank & 0x40) && off >= 0x6000 && off < 0x8000) return c->cx4 ? cx4_read(c->cx4, off) : 0;
      if ((bank == 0x00 || bank == 0x80) && off >= 0xFFC0 && c->cx4 && cx4_owns_bus(c->cx4))
        return cx4_read_vector_override(c->cx4, off);
      return lorom_read(c, bank, off);
    case kCartDsp1:
      sync(c);
      return dsp1_board_read(c, bank, off, false);
    case kCartDsp1Hirom:
      sync(c);
      return dsp1_board_read(c, bank, off, true);
    case kCartSa1:
      sync(c);
      return c->sa1 ? sa1_cpu_read(c->sa1, bank, off, 0xFF) : 0;
    case kCartSdd1:
      sync(c);
      return sdd1_board_read(c, bank, off);
    default:
      return 0;
  }
}

void cart_write(Cart* c, uint8_t bank, uint16_t off, uint8_t v) {
  if (!c) return;
  switch (c->type) {
    case kCartLorom:
      lorom_write(c, bank, off, v);
      break;
    case kCartHirom:
      hirom_write(c, bank, off, v);
      break;
    case kCartSuperfx:
      superfx_write(c, bank, off, v);
      break;
    case kCartCx4:
      sync(c);
      if (!(bank & 0x40) && off >= 0x6000 && off < 0x8000) {
        if (c->cx4) cx4_write(c->cx4, off, v);
      } else {
        lorom_write(c, bank, off, v);
      }
      break;
    case kCartDsp1:
      sync(c);
      dsp1_board_write(c, bank, off, v, false);
      break;
    case kCartDsp1Hirom:
      sync(c);
      dsp1_board_write(c, bank, off, v, true);
      break;
    case kCartSa1:
      sync(c);
      if (c->sa1) sa1_cpu_write(c->sa1, bank, off, v);
      break;
    case kCartSdd1:
      sync(c);
      if (!(bank & 0x40) && off >= 0x4800 && off <= 0x4807) {
        if (c->sdd1) sdd1_write(c->sdd1, off, v);
      } else {
        lorom_write(c, bank, off, v);
      }
      break;
    default:
      break;
  }
}

static uint8_t* lorom_ptr(Cart* c, uint8_t bank, uint16_t off) {
  if (lorom_sram_bank(bank)) {
    if (off >= 0x8000 || !c->sramSize) return c->rom + lorom_off(c, bank, off);
    return nullptr;
  }
  if ((bank & 0x40) || off >= 0x8000) return c->rom + lorom_off(c, bank, off);
  return nullptr;
}
static uint8_t* hirom_ptr(Cart* c, uint8_t bank, uint16_t off) {
  if ((bank & 0x40) || off >= 0x8000) return c->rom + hirom_off(c, bank, off);
  return nullptr;
}

uint8_t* cart_getRomPtr(Cart* c, uint8_t bank, uint16_t off) {
  if (!c || !c->rom || !c->romSize || bank == 0x7E || bank == 0x7F || c->type > 8) return nullptr;
  switch (c->type) {
    case kCartLorom:
      return lorom_ptr(c, bank, off);
    case kCartCx4:
      if ((bank & 0x40) || off >= 0x8000) return c->rom + lorom_off(c, bank, off);
      return nullptr;
    case kCartHirom:
      return hirom_ptr(c, bank, off);
    case kCartDsp1:
    case kCartDsp1Hirom: {
      bool hi = c->type == kCartDsp1Hirom;
      if (dsp1_window_port(bank, off) >= 0) return nullptr;
      if (!hi && off >= 0x6000 && off < 0x8000) {
        if ((bank & 0x60) == 0x20 && c->sramSize) return nullptr;  // the board's battery RAM
        return lorom_ptr(c, bank, off);
      }
      if (off >= 0x6000 && off < 0x8000) {
        if (c->sramSize) {
          if ((bank & 0x60) == 0x20) return nullptr;
          return c->rom + (hi ? hirom_off(c, bank, off) : lorom_off(c, bank, off));
        }
      }
      return hi ? hirom_ptr(c, bank, off) : lorom_ptr(c, bank, off);
    }
    case kCartSa1:
      return c->sa1 ? sa1_cpu_memory_ptr(c->sa1, bank, off) : nullptr;
    case kCartSdd1: {
      if (!(bank & 0x40) && off >= 0x4800 && off <= 0x4807) return nullptr;
      if (!c->sdd1) return lorom_ptr(c, bank, off);
      if (bank < 0xC0) {
        int32_t w = sdd1_lorom_window_offset(c->sdd1, bank, off);
        if (w >= 0) return c->rom + wrap((uint32_t)w, c->romSize);
        return lorom_ptr(c, bank, off);
      }
      int32_t m = sdd1_mmc_offset(c->sdd1, (uint32_t)bank << 16 | off);
      return m >= 0 ? c->rom + wrap((uint32_t)m, c->romSize) : nullptr;
    }
    default:
      return nullptr;
  }
}
