// SA-1 memory: the ROM memory controller, BW-RAM (linear, window, bitmap)
// with write protection, I-RAM, and both CPUs' views of them.
#include <cstddef>

#include "snes/coproc/sa1_internal.h"

static inline bool bw_present(const Sa1* s) { return s->bwram && s->bwram_size; }

static bool bw_write_allowed(const Sa1* s, uint32_t off) {
  return s->reg.sbwe || s->reg.cbwe || (off % 0x40000u) >= (256u << s->reg.bwpa);
}

// BW-RAM byte at an offset; without BW-RAM there is nothing there.
static uint8_t bw_read(const Sa1* s, uint32_t off, uint8_t open_bus) {
  return bw_present(s) ? s->bwram[off % s->bwram_size] : open_bus;
}

static void bw_write(Sa1* s, uint32_t off, uint8_t v) {
  if (!bw_present(s)) return;
  off %= s->bwram_size;
  if (bw_write_allowed(s, off)) s->bwram[off] = v;
}

static uint8_t bitmap_read(const Sa1* s, uint32_t index) {
  if (!bw_present(s)) return s->open_bus;
  if (s->reg.bbf) return (uint8_t)((s->bwram[(index >> 2) % s->bwram_size] >> (2 * (index & 3))) & 3);
  return (uint8_t)((s->bwram[(index >> 1) % s->bwram_size] >> (4 * (index & 1))) & 0xF);
}

static void bitmap_write(Sa1* s, uint32_t index, uint8_t v) {
  if (!bw_present(s)) return;
  uint32_t off, shift, mask;
  if (s->reg.bbf) {
    off = (index >> 2) % s->bwram_size;
    shift = 2 * (index & 3);
    mask = 3;
  } else {
    off = (index >> 1) % s->bwram_size;
    shift = 4 * (index & 1);
    mask = 0xF;
  }
  if (!bw_write_allowed(s, off)) return;
  uint8_t& b = s->bwram[off];
  b = (uint8_t)((b & ~(mask << shift)) | ((v & mask) << shift));
}

// ROM offset through the memory controller; false when not ROM.
static bool rom_offset(const Sa1* s, uint8_t bank, uint16_t offset, uint32_t* out) {
  if (!s->rom || !s->rom_size) return false;
  uint32_t block, in_block;
  if (!(bank & 0x40) && offset >= 0x8000) {
    uint32_t region = ((bank >> 7) << 1) | ((bank >> 5) & 1);
    block = s->reg.use_register[region] ? s->reg.block[region] : region;
    in_block = ((uint32_t)(bank & 0x1F) << 15) | (offset & 0x7FFF);
  } else if (bank >= 0xC0) {
    block = s->reg.block[(bank >> 4) & 3];
    in_block = ((uint32_t)(bank & 0x0F) << 16) | offset;
  } else {
    return false;
  }
  *out = ((block << 20) | in_block) % s->rom_size;
  return true;
}

// SNV/SIV in place of the ROM's NMI/IRQ vectors when selected by SCNT.
static bool vector_override(const Sa1* s, uint8_t bank, uint16_t offset, uint8_t* v) {
  if ((bank & 0x7F) != 0) return false;
  if ((offset == 0xFFEA || offset == 0xFFEB) && s->reg.scnt_nmi_vector_select) {
    *v = (offset & 1) ? (uint8_t)(s->reg.snv >> 8) : (uint8_t)s->reg.snv;
    return true;
  }
  if ((offset == 0xFFEE || offset == 0xFFEF) && s->reg.scnt_irq_vector_select) {
    *v = (offset & 1) ? (uint8_t)(s->reg.siv >> 8) : (uint8_t)s->reg.siv;
    return true;
  }
  return false;
}

static bool rom_read(const Sa1* s, uint8_t bank, uint16_t offset, uint8_t* v) {
  if (vector_override(s, bank, offset, v)) return true;
  uint32_t off;
  if (!rom_offset(s, bank, offset, &off)) return false;
  *v = s->rom[off];
  return true;
}

// The SA-1's ROM read: while it takes an interrupt, its vectors are CNV/CIV.
static bool sa1_rom_read(const Sa1* s, uint8_t bank, uint16_t offset, uint8_t* v) {
  if (s->interrupt_kind && bank == 0 &&
      (offset == 0xFFEA || offset == 0xFFEB || offset == 0xFFEE || offset == 0xFFEF || offset == 0xFFFA ||
       offset == 0xFFFB || offset == 0xFFFE || offset == 0xFFFF)) {
    uint16_t vec = s->interrupt_kind == 1 ? s->reg.cnv : s->reg.civ;
    *v = (offset & 1) ? (uint8_t)(vec >> 8) : (uint8_t)vec;
    return true;
  }
  if (!s->interrupt_kind) return rom_read(s, bank, offset, v);
  uint32_t off;
  if (!rom_offset(s, bank, offset, &off)) return false;
  *v = s->rom[off];
  return true;
}

static void rom_wait(Sa1* s) {
  uint32_t a = s->cpu_bus_address;
  uint8_t bank = (uint8_t)(a >> 16);
  if ((!(bank & 0x40) && (a & 0xFFFF) >= 0x8000) || bank >= 0xC0) s->extra_wait++;
}

static inline uint32_t window_offset(uint8_t block, uint16_t offset) {
  return ((uint32_t)block << 13) | (offset & 0x1FFF);
}

// ---- main CPU ----

static uint8_t main_bw_read(Sa1* s, uint32_t off, uint8_t open_bus) {
  if (s->type1_active) return sa1_type1_read(s, off);
  return bw_read(s, off, open_bus);
}

uint8_t sa1_cpu_read(Sa1* s, uint8_t bank, uint16_t offset, uint8_t open_bus) {
  if (!s) return open_bus;
  uint8_t v = open_bus;
  if (!(bank & 0x40)) {
    if (offset >= 0x2200 && offset < 0x2400)
      v = offset == 0x2300 ? sa1_main_sfr(s) : open_bus;
    else if (offset >= 0x3000 && offset < 0x3800)
      v = s->iram[offset & 0x7FF];
    else if (offset >= 0x6000 && offset < 0x8000)
      v = main_bw_read(s, window_offset(s->reg.bmaps, offset), open_bus);
    else if (offset >= 0x8000 && !rom_read(s, bank, offset, &v))
      v = open_bus;
  } else if (bank <= 0x4F) {
    v = main_bw_read(s, ((uint32_t)(bank - 0x40) << 16) | offset, open_bus);
  } else if (!rom_read(s, bank, offset, &v)) {
    v = open_bus;
  }
  s->open_bus = v;
  return v;
}

void sa1_cpu_write(Sa1* s, uint8_t bank, uint16_t offset, uint8_t value) {
  if (!s) return;
  if (!(bank & 0x40)) {
    if (offset >= 0x2200 && offset < 0x2400) {
      sa1_reg_write_main(s, offset, value);
    } else if (offset >= 0x3000 && offset < 0x3800) {
      if (s->reg.siwp & (1u << ((offset >> 8) & 7))) s->iram[offset & 0x7FF] = value;
    } else if (offset >= 0x6000 && offset < 0x8000) {
      bw_write(s, window_offset(s->reg.bmaps, offset), value);
    }
  } else if (bank <= 0x4F) {
    bw_write(s, ((uint32_t)(bank - 0x40) << 16) | offset, value);
  }
  s->open_bus = value;
}

uint8_t* sa1_cpu_memory_ptr(Sa1* s, uint8_t bank, uint16_t offset) {
  if (!s) return nullptr;
  uint8_t dummy;
  uint32_t off;
  if (!(bank & 0x40)) {
    if (offset >= 0x3000 && offset < 0x3800) return &s->iram[offset & 0x7FF];
    if (offset >= 0x6000 && offset < 0x8000) {
      if (!bw_present(s) || s->type1_active) return nullptr;
      return &s->bwram[window_offset(s->reg.bmaps, offset) % s->bwram_size];
    }
    if (offset < 0x8000 || vector_override(s, bank, offset, &dummy)) return nullptr;
    return rom_offset(s, bank, offset, &off) ? &s->rom[off] : nullptr;
  }
  if (bank <= 0x4F) {
    if (!bw_present(s) || s->type1_active) return nullptr;
    return &s->bwram[(((uint32_t)(bank - 0x40) << 16) | offset) % s->bwram_size];
  }
  return rom_offset(s, bank, offset, &off) ? &s->rom[off] : nullptr;
}

// ---- SA-1 CPU ----

uint8_t sa1_bus_read(Sa1* s, uint32_t address) {
  uint8_t bank = (uint8_t)(address >> 16);
  uint16_t offset = (uint16_t)address;
  uint8_t v = s->open_bus;
  if (!(bank & 0x40)) {
    if (offset < 0x0800 || (offset >= 0x3000 && offset < 0x3800)) {
      v = s->iram[offset & 0x7FF];
    } else if (offset >= 0x2200 && offset < 0x2400) {
      v = sa1_reg_read(s, offset);
    } else if (offset >= 0x6000 && offset < 0x8000) {
      s->extra_wait++;
      uint32_t w = window_offset(s->reg.bmap_block, offset);
      v = s->reg.bmap_bitmap ? bitmap_read(s, w) : bw_read(s, w, s->open_bus);
    } else if (offset >= 0x8000) {
      rom_wait(s);
      if (!sa1_rom_read(s, bank, offset, &v)) v = s->open_bus;
    }
  } else if (bank <= 0x5F) {
    s->extra_wait++;
    v = bw_read(s, ((uint32_t)(bank - 0x40) << 16) | offset, s->open_bus);
  } else if (bank <= 0x6F) {
    s->extra_wait++;
    v = bitmap_read(s, ((uint32_t)(bank - 0x60) << 16) | offset);
  } else if (bank >= 0xC0) {
    rom_wait(s);
    if (!sa1_rom_read(s, bank, offset, &v)) v = s->open_bus;
  }
  s->open_bus = v;
  return v;
}

void sa1_bus_write(Sa1* s, uint32_t address, uint8_t value) {
  uint8_t bank = (uint8_t)(address >> 16);
  uint16_t offset = (uint16_t)address;
  if (!(bank & 0x40)) {
    if (offset < 0x0800 || (offset >= 0x3000 && offset < 0x3800)) {
      if (s->reg.ciwp & (1u << ((offset >> 8) & 7))) s->iram[offset & 0x7FF] = value;
    } else if (offset >= 0x2200 && offset < 0x2400) {
      sa1_reg_write_sa1(s, offset, value);
    } else if (offset >= 0x6000 && offset < 0x8000) {
      s->extra_wait++;
      uint32_t w = window_offset(s->reg.bmap_block, offset);
      if (s->reg.bmap_bitmap)
        bitmap_write(s, w, value);
      else
        bw_write(s, w, value);
    } else if (offset >= 0x8000) {
      rom_wait(s);
    }
  } else if (bank <= 0x5F) {
    s->extra_wait++;
    bw_write(s, ((uint32_t)(bank - 0x40) << 16) | offset, value);
  } else if (bank <= 0x6F) {
    s->extra_wait++;
    bitmap_write(s, ((uint32_t)(bank - 0x60) << 16) | offset, value);
  } else if (bank >= 0xC0) {
    rom_wait(s);
  }
  s->open_bus = value;
}

uint8_t sa1_peek(Sa1* s, uint32_t address) {
  uint8_t bank = (uint8_t)(address >> 16);
  uint16_t offset = (uint16_t)address;
  uint8_t v = 0xFF;
  if (!(bank & 0x40)) {
    if (offset < 0x0800 || (offset >= 0x3000 && offset < 0x3800)) return s->iram[offset & 0x7FF];
    if (offset >= 0x6000 && offset < 0x8000)
      return bw_read(s, window_offset(s->reg.bmap_block, offset), 0xFF);
    if (offset >= 0x8000 && sa1_rom_read(s, bank, offset, &v)) return v;
    return 0xFF;
  }
  if (bank <= 0x5F) return bw_read(s, ((uint32_t)(bank - 0x40) << 16) | offset, 0xFF);
  if (bank >= 0xC0 && sa1_rom_read(s, bank, offset, &v)) return v;
  return 0xFF;
}

// ---- DMA ----

// Byte of a normal DMA's source.
static uint8_t dma_source_byte(Sa1* s, uint32_t a) {
  switch (s->reg.dcnt_source) {
    case 0: {
      uint8_t v;
      return rom_read(s, (uint8_t)(a >> 16), (uint16_t)a, &v) ? v : s->open_bus;
    }
    case 1:
      return bw_read(s, a, s->open_bus);
    case 2:
      return s->iram[a & 0x7FF];
    default:
      return s->open_bus;
  }
}

void sa1_normal_dma(Sa1* s) {
  uint32_t n = s->reg.dtc ? s->reg.dtc : 65536u;
  uint32_t src = s->reg.sda & 0xFFFFFF, dst = s->reg.dda & 0xFFFFFF;
  uint32_t wait = s->reg.dcnt_source != 0 ? 2 : 1 + s->reg.dcnt_destination;
  for (uint32_t i = 0; i < n; i++) {
    uint8_t v = dma_source_byte(s, src);
    if (s->reg.dcnt_destination)
      bw_write(s, dst, v);
    else
      s->iram[dst & 0x7FF] = v;
    src = (src + 1) & 0xFFFFFF;
    dst = (dst + 1) & 0xFFFFFF;
    s->extra_wait += wait;
  }
  s->reg.sa1_dma_flag = 1;
  s->reg.dtc = 0;
}

static inline uint32_t depth_bpp(const Sa1* s) {
  static const uint8_t bpp[3] = {8, 4, 2};
  return bpp[s->reg.cdma_depth > 2 ? 2 : s->reg.cdma_depth];
}

uint8_t sa1_type1_read(Sa1* s, uint32_t d) {
  uint32_t bpp = depth_bpp(s);
  uint32_t cs = 8 * bpp;
  uint32_t dda = s->reg.dda;
  if ((d & (cs - 1)) == 0) {
    uint32_t rel = d - s->reg.sda;
    if (bw_present(s)) rel %= s->bwram_size;
    uint32_t t = rel / cs;
    uint32_t w = 1u << s->reg.cdma_width;
    uint32_t line = w * bpp;
    for (uint32_t y = 0; y < 8; y++) {
      uint32_t src = s->reg.sda + 8 * line * (t / w) + bpp * (t % w) + line * y;
      uint64_t bits = 0;
      for (uint32_t k = 0; k < bpp; k++) bits |= (uint64_t)bw_read(s, src + k, s->open_bus) << (8 * k);
      uint8_t planes[8] = {};
      for (uint32_t j = 0; j < 8; j++) {
        uint32_t px = (uint32_t)(bits >> (j * bpp)) & ((1u << bpp) - 1);
        for (uint32_t p = 0; p < bpp; p++) planes[p] |= (uint8_t)(((px >> p) & 1) << (7 - j));
      }
      for (uint32_t p = 0; p < bpp; p++) s->iram[(dda + (p / 2) * 16 + 2 * y + (p & 1)) & 0x7FF] = planes[p];
    }
  }
  return s->iram[(dda + (d & (cs - 1))) & 0x7FF];
}

void sa1_type2_line(Sa1* s) {
  static const uint8_t plane_offset[8] = {0, 1, 16, 17, 32, 33, 48, 49};
  uint32_t bpp = depth_bpp(s);
  uint32_t clear = bpp == 8 ? 0x7F : bpp == 4 ? 0x3F : 0x1F;
  uint32_t base = s->reg.dda & ~clear;
  uint32_t i = s->type2_line & 15;
  const uint8_t* px = &s->reg.brf[(i & 1) * 8];
  for (uint32_t p = 0; p < bpp; p++) {
    uint8_t byte = 0;
    for (uint32_t j = 0; j < 8; j++) byte |= (uint8_t)(((px[j] >> p) & 1) << (7 - j));
    s->iram[(base + 2 * (i & 7) + (i & 8) * bpp + plane_offset[p]) & 0x7FF] = byte;
  }
  s->type2_line = (uint8_t)((i + 1) & 15);
}
