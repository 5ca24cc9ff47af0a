// Register dispatch for $2000-$5FFF, host pointers into guest memory and
// the simple HDMA engine of the generic frame driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/trovik_hw.h"
#include "snes/machine/cart.h"
#include "snes/coproc/cx4.h"
#include "snes/machine/dma.h"
#include "snes/video/ppu.h"
#include "snes/coproc/sa1.h"
#include "snes/coproc/sdd1.h"
#include "snes/machine/snes.h"
#include "snes/audio/msu1.h"
#include "snes/video/ws_shadow.h"

Cpu* g_snes_cpu;
Dma* g_dma;
// g_ppu itself is defined by the PPU module.
int32_t snes_frame_counter;

static void no_apu_write(uint16_t, uint8_t) {}
static uint16_t no_apu_read_word(uint16_t, uint8_t open_bus) { return (uint16_t)(open_bus | (open_bus << 8)); }
constinit static RtlApuPortOps s_apu_ports = {no_apu_write, no_apu_read_word};

void rtl_regs_set_apu_ports(const RtlApuPortOps& ops) {
  s_apu_ports.write = ops.write ? ops.write : no_apu_write;
  s_apu_ports.read_word = ops.read_word ? ops.read_word : no_apu_read_word;
}
RtlApuPortOps rtl_regs_apu_ports() { return s_apu_ports; }

static inline Cart* machine_cart() { return g_snes ? g_snes->cart : nullptr; }

static inline void sync_coprocessors() {
  if (Cart* cart = machine_cart()) cart_sync_coprocessors(cart, g_cpu.master_cycles);
}

uint8_t ReadRegOpenBus(uint16_t addr, uint8_t ob) {
  Snes* snes = g_snes;
  Cart* cart = machine_cart();
  bool sa1 = cart && cart->type == kCartSa1 && cart->sa1;
  if (sa1 && ((addr >= 0x2200 && addr <= 0x23FF) || (addr >= 0x3000 && addr <= 0x37FF))) {
    sync_coprocessors();
    return sa1_cpu_read(cart->sa1, 0, addr, ob);
  }
  if (addr >= 0x2100 && addr <= 0x213F) {
    if (!snes) return ob;
    if (addr == 0x2137) snes_sync_master_clock(snes, g_cpu.master_cycles);
    return ppu_read(snes->ppu, (uint8_t)addr);
  }
  if (addr >= 0x2140 && addr <= 0x217F) return snes ? snes_read(snes, addr) : ob;
  if (addr <= 0x2007 && addr >= 0x2000) return msu1_enabled() ? msu1_read(addr) : ob;
  if (addr >= 0x3000 && addr <= 0x32FF && !sa1) {
    if (cart && cart->type == kCartSuperfx) {
      sync_coprocessors();
      return cart_read(cart, 0, addr);
    }
    return ob;
  }
  if (!snes) return ob;
  if (addr == 0x2180) return snes_readBBus(snes, 0x80);
  if (addr == 0x4016 || addr == 0x4017) return snes_readReg(snes, addr);
  if (addr >= 0x4200 && addr <= 0x421F) return trovik_read_internal_reg(addr);
  if (addr >= 0x4300 && addr <= 0x437F) return dma_read(snes->dma, addr);
  if (addr >= 0x4800 && addr <= 0x4807 && cart && cart->type == kCartSdd1) {
    sync_coprocessors();
    return cart_read(cart, 0, addr);
  }
  return ob;
}

uint8_t ReadReg(uint16_t addr) { return ReadRegOpenBus(addr, g_cpu.open_bus); }

void WriteReg(uint16_t addr, uint8_t value) {
  Snes* snes = g_snes;
  if (snes) snes_sync_master_clock(snes, g_cpu.master_cycles);
  Cart* cart = machine_cart();
  bool sa1 = cart && cart->type == kCartSa1 && cart->sa1;
  if (sa1 && ((addr >= 0x2200 && addr <= 0x23FF) || (addr >= 0x3000 && addr <= 0x37FF))) {
    sync_coprocessors();
    cart_write(cart, 0, addr, value);
    return;
  }
  if (addr >= 0x2100 && addr <= 0x213F) {
    if (snes) ppu_write(snes->ppu, (uint8_t)addr, value);
    return;
  }
  if (addr >= 0x2140 && addr <= 0x217F) {
    s_apu_ports.write(addr, value);
    return;
  }
  if (addr >= 0x2000 && addr <= 0x2007) {
    if (msu1_enabled()) msu1_write(addr, value);
    return;
  }
  if (addr >= 0x3000 && addr <= 0x32FF && !sa1) {
    if (cart && cart->type == kCartSuperfx) {
      sync_coprocessors();
      cart_write(cart, 0, addr, value);
    }
    return;
  }
  if (!snes) return;
  if (addr >= 0x2180 && addr <= 0x2183) {
    snes_writeBBus(snes, (uint8_t)addr, value);
    return;
  }
  if (addr >= 0x4200 && addr <= 0x421F) {
    if (addr == 0x420C) g_rerireriru_last_hdmaen = value;
    if (addr == 0x420D) g_memsel = value & 1;
    trovik_write_internal_reg(addr, value);
    return;
  }
  if (addr >= 0x4300 && addr <= 0x437F) {
    dma_write(snes->dma, addr, value);
    return;
  }
  if (addr >= 0x4800 && addr <= 0x4807 && cart && cart->type == kCartSdd1) {
    sync_coprocessors();
    cart_write(cart, 0, addr, value);
  }
}

void WriteRegWord(uint16_t addr, uint16_t value) {
  if (addr == 0x2118 && g_snes && g_snes->ppu) {
    // One direct VRAM store: no remap, no increment mode, no write record.
    Ppu* ppu = g_snes->ppu;
    uint16_t word = ppu->vram_pointer & 0x7FFF;
    ppu->vram[word] = value;
    ppu->vram_changes++;
    WsShadowOnVramWrite(word, value);
    ppu->vram_pointer = (uint16_t)(ppu->vram_pointer + ppu->vram_increment);
    return;
  }
  if (addr >= 0x2140 && addr <= 0x217F) {
    WriteReg((uint16_t)(addr + 1), (uint8_t)(value >> 8));
    WriteReg(addr, (uint8_t)value);
    return;
  }
  WriteReg(addr, (uint8_t)value);
  WriteReg((uint16_t)(addr + 1), (uint8_t)(value >> 8));
}

uint16_t ReadRegWord(uint16_t addr) {
  if (addr < 0x2140 || addr > 0x217F) {
    uint8_t lo = ReadRegOpenBus(addr, g_cpu.open_bus);
    g_cpu.open_bus = lo;
    uint8_t hi = ReadRegOpenBus((uint16_t)(addr + 1), lo);
    g_cpu.open_bus = hi;
    return (uint16_t)(lo | (hi << 8));
  }
  uint16_t word = s_apu_ports.read_word(addr, g_cpu.open_bus);
  g_cpu.open_bus = (uint8_t)(word >> 8);
  return word;
}

// ---- host pointers ----

static uint8_t g_fail;

static void off_rails_report(uint32_t addr24) {
  if (g_fail) return;
  g_fail = 1;
  const char* v = std::getenv("RERIRERIRU_OFFRAILS_STDERR");
  if (!v || !*v || v[0] == '0') return;
  std::fprintf(stderr, "[off-rails-romptr] addr=$%06X PB=$%02X DB=$%02X S=$%04X func=%s interp=$%06X\n", addr24,
               g_cpu.PB, g_cpu.DB, g_cpu.S, g_last_trovik_func ? g_last_trovik_func : "<none>", g_interp_wlog_pc24);
}

static const uint8_t* cart_ptr(uint32_t addr24, bool report_wram) {
  Cart* cart = machine_cart();
  if (!cart) return nullptr;
  uint8_t b = (uint8_t)(addr24 >> 16);
  uint16_t a = (uint16_t)addr24;
  if (cart->type == kCartCx4 && cart->cx4 && (b & 0x40) == 0 && a >= 0x6000 && a < 0x8000) {
    if (const uint8_t* p = cx4_ram_ptr(cart->cx4, addr24)) return p;
    return cart_getRomPtr(cart, b, a);
  }
  if (report_wram && (b == 0x7E || b == 0x7F)) off_rails_report(addr24);
  return cart_getRomPtr(cart, b, a);
}

const uint8_t* RomPtr(uint32_t addr24) {
  addr24 &= 0xFFFFFF;
  if (const uint8_t* p = cart_ptr(addr24, true)) return p;
  off_rails_report(addr24);
  return g_rom;
}

const uint8_t* SnesRomPtr(uint32_t addr24) { return RomPtr(addr24); }

static const uint8_t* guest_ptr(uint32_t addr) {
  addr &= 0xFFFFFF;
  uint8_t b = (uint8_t)(addr >> 16);
  if (b == 0x7E || b == 0x7F || (addr & 0xFFFF) < 0x2000) {
    if (b == 0x7E || b == 0x7F) return &g_ram[addr & 0x1FFFF];
    return &g_ram[addr & 0x1FFF];
  }
  return nullptr;
}

const uint8_t* IndirPtrDB(uint16_t dp, uint16_t index) {
  uint8_t db = g_snes_cpu ? g_snes_cpu->DB : 0;
  uint16_t ptr = (uint16_t)(g_ram[dp & 0xFF] | (g_ram[(dp + 1) & 0xFF] << 8));
  uint32_t addr = ((((uint32_t)db << 16) | ptr) + index) & 0xFFFFFF;
  if (const uint8_t* p = guest_ptr(addr)) return p;
  return RomPtr(addr);
}

const uint8_t* IndirPtr_Slow(LongPtr far_ptr, uint16_t index) {
  uint32_t addr = ((((uint32_t)far_ptr.bank << 16) | far_ptr.addr) + index) & 0xFFFFFF;
  if (const uint8_t* p = guest_ptr(addr)) return p;
  if (const uint8_t* p = cart_ptr(addr, false)) return p;
  off_rails_report(addr);
  return g_rom;
}

void MemCpy(void* dst, const void* src, int n) {
  if (n > 0) std::memcpy(dst, src, (size_t)n);
}

int Unreachable() {
  std::printf("Unreachable!\n");
  g_ram[0x1FFFF] = 1;
  return 0;
}

// ---- simple HDMA ----

static const uint8_t kTransferLength[8] = {1, 2, 2, 4, 4, 4, 2, 4};
static const uint8_t kBAdrOffsets[8][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1},
                                           {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}};

static bool host_valid(const uint8_t* p) {
  if (!p) return false;
  if (p >= g_ram && p < g_ram + sizeof g_ram) return true;
  Cart* cart = machine_cart();
  return cart && cart->rom && p >= cart->rom && p < cart->rom + cart->romSize;
}

static const uint8_t* hdma_ptr(uint8_t bank, uint16_t addr) {
  if (bank == 0x7E || bank == 0x7F) return &g_ram[((uint32_t)(bank & 1) << 16) | addr];
  if ((bank & 0x40) == 0 && addr < 0x2000) return &g_ram[addr];
  return RomPtr(((uint32_t)bank << 16) | addr);
}

void SimpleHdma_Init(SimpleHdma* c, int dma_channel) {
  std::memset(c, 0, sizeof *c);
  if (!g_snes || !g_snes->dma) return;
  snes_set_hdma_beam_enabled(g_snes, 0);
  const DmaChannel& ch = g_snes->dma->channel[dma_channel & 7];
  if (!ch.hdmaActive) return;
  c->table = hdma_ptr(ch.aBank, ch.aAdr);
  c->rep_count = 0;
  c->mode = (uint8_t)((ch.indirect ? 0x40 : 0) | (ch.mode & 7));
  c->ppu_addr = ch.bAdr;
  c->indir_bank = ch.indBank;
}

void SimpleHdma_DoLine(SimpleHdma* c) {
  if (!c->table) return;
  bool do_transfer = false;
  if (c->rep_count & 0x7F) {
    if (!(c->rep_count & 0x80)) {
      c->rep_count--;
      return;
    }
    do_transfer = true;
  } else {
    // Keep the table read inside work RAM or the image: a table in guest
    // memory is outside input and may run off its end.
    if (!host_valid(c->table)) {
      c->table = nullptr;
      return;
    }
    c->rep_count = *c->table++;
    if (!c->rep_count) {
      c->table = nullptr;
      return;
    }
    if (c->mode & 0x40) {
      if (!host_valid(c->table) || !host_valid(c->table + 1)) {
        c->table = nullptr;
        return;
      }
      uint16_t a = (uint16_t)(c->table[0] | (c->table[1] << 8));
      c->table += 2;
      c->indir_ptr = hdma_ptr(c->indir_bank, a);
    }
    do_transfer = true;
  }
  if (do_transfer) {
    uint8_t mode = c->mode & 7;
    const uint8_t** src = (c->mode & 0x40) ? &c->indir_ptr : &c->table;
    for (int i = 0; i < kTransferLength[mode]; i++) {
      if (!host_valid(*src)) {
        c->table = nullptr;
        return;
      }
      uint8_t v = *(*src)++;
      g_ppu_wlog_src = 2;
      if (g_snes) ppu_write(g_snes->ppu, (uint8_t)(c->ppu_addr + kBAdrOffsets[mode][i]), v);
      g_ppu_wlog_src = 0;
    }
  }
  c->rep_count--;
}
