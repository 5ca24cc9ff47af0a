// CX4 instruction set: fetch with page handling, the internal register file
// and the 64 major opcodes.
#include <cstdio>

#include "snes/coproc/cx4_internal.h"

static constexpr uint32_t kMask24 = 0xFFFFFF;

static uint32_t sx24(uint32_t v) { return (v & 0x800000) ? (v | 0xFF000000u) : (v & kMask24); }

static uint32_t cx4_constant(uint32_t number) {
  static const uint32_t k[16] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0x800000, 0x7FFFFF,
                                 0x008000, 0x007FFF, 0xFF7FFF, 0xFFFF7F, 0x010000, 0xFEFFFF, 0x000100, 0x00FEFF};
  return k[number & 0xF];
}

static void cx4_start_bus(Cx4* c, bool write, bool ram) {
  c->bus_pending = 1;
  if (write) c->bus_write_pending = 1;
  else c->bus_read_pending = 1;
  c->bus_countdown = static_cast<uint8_t>((ram ? c->ram_wait : c->rom_wait) + 1);
  c->bus_address = c->mar & kMask24;
}

uint32_t cx4_read_register(Cx4* c, uint32_t number) {
  if (!c) return 0;
  number &= 0x7F;
  switch (number) {
    case 0x01: return static_cast<uint32_t>(c->mul >> 24) & kMask24;
    case 0x02: return static_cast<uint32_t>(c->mul) & kMask24;
    case 0x03: return c->mdr & kMask24;
    case 0x08: return c->rom_data & kMask24;
    case 0x0C: return c->ram_data & kMask24;
    case 0x13: return c->mar & kMask24;
    case 0x1C: return c->dpr & kMask24;
    case 0x20: return c->pc;
    case 0x28: return c->p & 0x7FFF;
    case 0x2E: cx4_start_bus(c, false, false); return 0;
    case 0x2F: cx4_start_bus(c, false, true); return 0;
    default: break;
  }
  if (number >= 0x50 && number <= 0x5F) return cx4_constant(number);
  if (number >= 0x60) return c->r[number & 0xF] & kMask24;
  return 0;
}

void cx4_write_register(Cx4* c, uint32_t number, uint32_t value) {
  if (!c) return;
  value &= kMask24;
  number &= 0x7F;
  switch (number) {
    case 0x01: c->mul = (c->mul & 0xFFFFFFull) | uint64_t(value) << 24; return;
    case 0x02: c->mul = (c->mul & 0xFFFFFF000000ull) | value; return;
    case 0x03: c->mdr = value; return;
    case 0x08: c->rom_data = value; return;
    case 0x0C: c->ram_data = value; return;
    case 0x13: c->mar = value; return;
    case 0x1C: c->dpr = value; return;
    case 0x20: c->pc = static_cast<uint8_t>(value); return;
    case 0x28: c->p = static_cast<uint16_t>(value & 0x7FFF); return;
    case 0x2E: cx4_start_bus(c, true, false); return;
    case 0x2F: cx4_start_bus(c, true, true); return;
    default: break;
  }
  if (number >= 0x60) c->r[number & 0xF] = value;
}

static uint32_t ram_index(uint32_t index) {
  index &= 0xFFF;
  return index >= 3072 ? index - 1024 : index;
}

static void set_nz(Cx4* c, uint32_t r) {
  c->n = r >> 23 & 1;
  c->z = (r & kMask24) == 0;
}

static uint32_t op_add(Cx4* c, uint32_t x, uint32_t y) {
  uint32_t r = x + y;
  c->n = r >> 23 & 1;
  c->z = (r & kMask24) == 0;
  c->cy = r > kMask24;
  c->v = ((y ^ r) & ~(x ^ y)) >> 23 & 1;
  return r & kMask24;
}

static uint32_t op_sub(Cx4* c, uint32_t x, uint32_t y) {
  uint32_t r = x - y;
  c->n = r >> 23 & 1;
  c->z = (r & kMask24) == 0;
  c->cy = x >= y;
  // signed overflow of a difference: operands of opposite sign and a result
  // whose sign differs from the minuend
  c->v = ((x ^ r) & (x ^ y)) >> 23 & 1;
  return r & kMask24;
}

static void push(Cx4* c, uint32_t v) {
  for (int k = 7; k > 0; k--) c->stack[k] = c->stack[k - 1];
  c->stack[0] = v & 0x7FFFFF;
}

static uint32_t pop(Cx4* c) {
  uint32_t v = c->stack[0];
  for (int k = 0; k < 7; k++) c->stack[k] = c->stack[k + 1];
  c->stack[7] = 0;
  return v;
}

// The end of a page: page 1 halts; page 0 hands over to page 1 with PB = P.
static void page_end(Cx4* c) {
  if ((c->cache_page & 1) == 1) {
    cx4_halt(c);
    return;
  }
  c->cache_page = 1;
  if (c->page_lock[1]) {
    cx4_halt(c);
    return;
  }
  c->pb = c->p & 0x7FFF;
  if (!cx4_cache(c)) cx4_halt(c);
}

static void advance_pc(Cx4* c) {
  uint8_t was = c->pc;
  c->pc = static_cast<uint8_t>(was + 1);
  if (was == 255) page_end(c);
}

static void do_jump(Cx4* c, uint32_t w, bool call) {
  if (call) push(c, uint32_t(c->pb) << 8 | c->pc);
  if (w & 0x200) c->pb = c->p & 0x7FFF;
  c->pc = static_cast<uint8_t>(w);
  cx4_charge(c, 2);
}

static uint32_t shift_amount(Cx4* c, uint32_t w, bool by_reg) {
  return by_reg ? cx4_read_register(c, w & 0x7F) : (w & 0x1F);
}

static void read_rom(Cx4* c, uint32_t index) {
  index &= 0x3FF;
  if (!c->data_rom_ready && !c->rdrom_warned) {
    c->rdrom_warned = 1;
    std::fprintf(stderr,
                 "[cx4] RDROM executed before the HG51B S169 data ROM was initialized \xE2\x80\x94\n"
                 "[cx4] every result derived from it will be wrong (reading zeros).\n"
                 "[cx4] Call cx4_load_firmware() during cartridge initialization.\n");
  }
  c->rom_data = c->data_rom[index] & kMask24;
  c->rdrom_reads++;
  c->rdrom_bitmap[index >> 3] = static_cast<uint8_t>(c->rdrom_bitmap[index >> 3] | 1 << (index & 7));
  c->rdrom_quarter[index >> 8]++;
  if (!c->rdrom_range_valid || index < c->rdrom_lowest) c->rdrom_lowest = index;
  if (!c->rdrom_range_valid || index > c->rdrom_highest) c->rdrom_highest = index;
  c->rdrom_range_valid = 1;
}

static void execute(Cx4* c, uint32_t w) {
  uint32_t op = w >> 8 & 0xFF;
  uint32_t imm = w & 0xFF;
  static const uint32_t kShifts[4] = {0, 1, 8, 16};
  uint32_t a_s = (c->a << kShifts[w >> 8 & 3]) & kMask24;
  uint32_t group = op >> 2;  // bits 15-10
  switch (group) {
    case 0x02: do_jump(c, w, false); return;
    case 0x03: if (c->z) do_jump(c, w, false); return;
    case 0x04: if (c->cy) do_jump(c, w, false); return;
    case 0x05: if (c->n) do_jump(c, w, false); return;
    case 0x06: if (c->v) do_jump(c, w, false); return;
    case 0x07: cx4_bus_complete(c); return;
    case 0x09: {
      uint8_t f = 0;
      switch (op & 3) {
        case 0: f = c->v; break;
        case 1: f = c->cy; break;
        case 2: f = c->z; break;
        default: f = c->n; break;
      }
      if (f == (w & 1)) {
        cx4_charge(c, 1);
        advance_pc(c);
      }
      return;
    }
    case 0x0A: do_jump(c, w, true); return;
    case 0x0B: if (c->z) do_jump(c, w, true); return;
    case 0x0C: if (c->cy) do_jump(c, w, true); return;
    case 0x0D: if (c->n) do_jump(c, w, true); return;
    case 0x0E: if (c->v) do_jump(c, w, true); return;
    case 0x0F: {
      uint32_t v = pop(c);
      c->pc = static_cast<uint8_t>(v);
      c->pb = static_cast<uint16_t>((v >> 8) & 0x7FFF);
      cx4_charge(c, 2);
      return;
    }
    case 0x10: c->mar = (c->mar + 1) & kMask24; return;
    case 0x12: op_sub(c, cx4_read_register(c, w & 0x7F), a_s); return;
    case 0x13: op_sub(c, imm, a_s); return;
    case 0x14: op_sub(c, a_s, cx4_read_register(c, w & 0x7F)); return;
    case 0x15: op_sub(c, a_s, imm); return;
    case 0x16:
      if (op == 0x59) {
        c->a = (c->a & 0x80) ? (0xFFFF00 | (c->a & 0xFF)) : (c->a & 0xFF);
        c->n = c->a >> 7 & 1;
        c->z = c->a == 0;
      } else if (op == 0x5A) {
        c->a = (c->a & 0x8000) ? (0xFF0000 | (c->a & 0xFFFF)) : (c->a & 0xFFFF);
        c->n = c->a >> 15 & 1;
        c->z = c->a == 0;
      }
      return;
    case 0x18:
      switch (op & 3) {
        case 0: c->a = cx4_read_register(c, w & 0x7F); break;
        case 1: c->mdr = cx4_read_register(c, w & 0x7F); break;
        case 2: c->mar = cx4_read_register(c, w & 0x7F); break;
        default: c->p = static_cast<uint16_t>(c->r[w & 0xF] & 0x7FFF); break;
      }
      return;
    case 0x19:
      switch (op & 3) {
        case 0: c->a = imm; break;
        case 1: c->mdr = imm; break;
        case 2: c->mar = imm; break;
        default: c->p = static_cast<uint16_t>(imm); break;
      }
      return;
    case 0x1A:
    case 0x1B: {
      uint32_t k = op & 3;
      if (k == 3) return;
      uint32_t idx = group == 0x1A ? c->a : (imm + c->dpr);
      uint32_t b = c->data_ram[ram_index(idx)];
      c->ram_data = (c->ram_data & ~(0xFFu << (8 * k)) & kMask24) | b << (8 * k);
      return;
    }
    case 0x1C: read_rom(c, c->a); return;
    case 0x1D: read_rom(c, w & 0x3FF); return;
    case 0x1F:
      if (op == 0x7C) c->p = static_cast<uint16_t>((c->p & 0x7F00) | imm);
      else if (op == 0x7D) c->p = static_cast<uint16_t>((c->p & 0x00FF) | (imm & 0x7F) << 8);
      return;
    case 0x20: c->a = op_add(c, cx4_read_register(c, w & 0x7F), a_s); return;
    case 0x21: c->a = op_add(c, imm, a_s); return;
    case 0x22: c->a = op_sub(c, cx4_read_register(c, w & 0x7F), a_s); return;
    case 0x23: c->a = op_sub(c, imm, a_s); return;
    case 0x24: c->a = op_sub(c, a_s, cx4_read_register(c, w & 0x7F)); return;
    case 0x25: c->a = op_sub(c, a_s, imm); return;
    case 0x26: {
      int64_t prod = int64_t(int32_t(sx24(c->a))) * int32_t(sx24(cx4_read_register(c, w & 0x7F)));
      c->mul = static_cast<uint64_t>(prod) & 0xFFFFFFFFFFFFull;
      return;
    }
    case 0x27: {
      int64_t prod = int64_t(imm) * int32_t(sx24(c->a));
      c->mul = static_cast<uint64_t>(prod) & 0xFFFFFFFFFFFFull;
      return;
    }
    case 0x28: c->a = ~(cx4_read_register(c, w & 0x7F) ^ a_s) & kMask24; set_nz(c, c->a); return;
    case 0x29: c->a = ~(imm ^ a_s) & kMask24; set_nz(c, c->a); return;
    case 0x2A: c->a = (cx4_read_register(c, w & 0x7F) ^ a_s) & kMask24; set_nz(c, c->a); return;
    case 0x2B: c->a = (imm ^ a_s) & kMask24; set_nz(c, c->a); return;
    case 0x2C: c->a = cx4_read_register(c, w & 0x7F) & a_s; set_nz(c, c->a); return;
    case 0x2D: c->a = imm & a_s; set_nz(c, c->a); c->n = 0; return;
    case 0x2E: c->a = (cx4_read_register(c, w & 0x7F) | a_s) & kMask24; set_nz(c, c->a); return;
    case 0x2F: c->a = (imm | a_s) & kMask24; set_nz(c, c->a); return;
    case 0x30: case 0x31: {  // logical shift right
      uint32_t s = shift_amount(c, w, group == 0x30);
      if (s <= 24) c->a = (c->a & kMask24) >> s;
      set_nz(c, c->a);
      return;
    }
    case 0x32: case 0x33: {  // arithmetic shift right
      uint32_t s = shift_amount(c, w, group == 0x32);
      if (s <= 24) c->a = static_cast<uint32_t>(int32_t(sx24(c->a)) >> s) & kMask24;
      set_nz(c, c->a);
      return;
    }
    case 0x34: case 0x35: {  // rotate right within 24 bits
      uint32_t s = shift_amount(c, w, group == 0x34);
      uint32_t a = c->a & kMask24;
      if (s > 0 && s < 24) c->a = ((a >> s) | (a << (24 - s))) & kMask24;
      set_nz(c, c->a);
      return;
    }
    case 0x36: case 0x37: {  // shift left
      uint32_t s = shift_amount(c, w, group == 0x36);
      if (s <= 24) c->a = (c->a << s) & kMask24;
      set_nz(c, c->a);
      return;
    }
    case 0x38:
      if (op == 0xE0) cx4_write_register(c, w & 0x7F, c->a);
      else if (op == 0xE1) cx4_write_register(c, w & 0x7F, c->mdr);
      return;
    case 0x3A:
    case 0x3B: {
      uint32_t k = op & 3;
      if (k == 3) return;
      uint32_t idx = group == 0x3A ? c->a : (imm + c->dpr);
      c->data_ram[ram_index(idx)] = static_cast<uint8_t>(c->ram_data >> (8 * k));
      return;
    }
    case 0x3C: {
      uint32_t t = c->a;
      c->a = c->r[w & 0xF] & kMask24;
      c->r[w & 0xF] = t & kMask24;
      return;
    }
    case 0x3E: c->a = 0; c->p = 0; c->ram_data = 0; c->dpr = 0; return;
    case 0x3F: cx4_halt(c); return;
    default: return;  // no operation
  }
}

void cx4_step(Cx4* c) {
  if (!cx4_cache(c)) {
    cx4_halt(c);
    return;
  }
  uint32_t w = c->cache[c->cache_page & 1][c->pc];
  advance_pc(c);
  cx4_charge(c, 1);
  c->instructions++;
  execute(c, w);
}
