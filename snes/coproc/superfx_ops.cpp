// GSU instruction set and the bit-plane pixel engine behind PLOT and RPIX.
#include <cstring>

#include "snes/coproc/superfx_internal.h"

// Bit-planes per screen mode (SCMR & 3).
static const uint8_t k_1[4] = {2, 4, 4, 8};

static inline uint16_t src(const SuperFx* s) { return s->r[s->sreg].value; }
static inline void set_d(SuperFx* s, uint16_t v) { sfx_set_reg(s, s->dreg, v); }

static inline void set_flag(SuperFx* s, uint16_t bit, bool on) {
  if (on)
    s->sfr |= bit;
  else
    s->sfr &= (uint16_t)~bit;
}

static inline void set_sz(SuperFx* s, uint16_t v) {
  set_flag(s, kSfrS, v & 0x8000);
  set_flag(s, kSfrZ, v == 0);
}

static inline void complete(SuperFx* s) {
  s->sfr &= (uint16_t) ~(kSfrAlt1 | kSfrAlt2 | kSfrB);
  s->sreg = 0;
  s->dreg = 0;
}

static void colour_rule(SuperFx* s, uint8_t v) {
  if (s->por & 0x04)
    s->colr = (uint8_t)((s->colr & 0xF0) | (v >> 4));
  else if (s->por & 0x08)
    s->colr = (uint8_t)((s->colr & 0xF0) | (v & 0x0F));
  else
    s->colr = v;
}

uint32_t superfx_pixel_address(uint8_t scbr, uint8_t scmr, uint8_t por, uint32_t x, uint32_t y) {
  uint32_t bpp = k_1[scmr & 3];
  uint32_t h = ((scmr >> 5) & 1) * 2 + ((scmr >> 2) & 1);
  uint32_t tile;
  if ((por & 0x10) || h == 3) {
    tile = ((y >> 3) & 0x0F) * 16 + ((x >> 3) & 0x0F) + ((x >> 7) & 1) * 256 + ((y >> 7) & 1) * 512;
  } else {
    static const uint32_t column[3] = {16, 20, 24};
    tile = ((y >> 3) & 0x1F) + ((x & 0xFF) / 8) * column[h];
  }
  return 0x700000u + scbr * 1024u + tile * bpp * 8 + (y & 7) * 2;
}

static inline uint32_t plane_address(uint32_t base, uint32_t i) { return base + (i & 1) + (i / 2) * 16; }

void sfx_flush_pixel(SuperFx* s, int which) {
  SuperFxPixelCache& c = s->pixel_cache[which];
  uint32_t bpp = k_1[s->scmr & 3];
  uint32_t x = (uint32_t)(c.group & 31) * 8;
  uint32_t y = c.group >> 5;
  uint32_t base = superfx_pixel_address(s->scbr, s->scmr, s->por, x, y);
  for (uint32_t i = 0; i < bpp; i++) {
    uint32_t a = plane_address(base, i) & 0xFFFFFF;
    uint8_t byte = 0;
    for (int k = 0; k < 8; k++) byte |= (uint8_t)(((c.colour[k] >> i) & 1) << k);
    uint32_t idx;
    bool in_ram = sfx_ram_index(s, a, &idx);
    if (c.mask != 0xFF) {
      sfx_step_clocks(s, sfx_access(s));
      uint8_t old = in_ram ? s->ram[idx] : 0;
      byte = (uint8_t)((byte & c.mask) | (old & ~c.mask));
    }
    sfx_step_clocks(s, sfx_access(s));
    if (in_ram) s->ram[idx] = byte;
  }
  c.mask = 0;
}

uint8_t sfx_read_pixel(SuperFx* s, uint32_t x, uint32_t y) {
  uint32_t bpp = k_1[s->scmr & 3];
  uint32_t base = superfx_pixel_address(s->scbr, s->scmr, s->por, x, y);
  uint8_t v = 0;
  for (uint32_t i = 0; i < bpp; i++) {
    uint32_t idx;
    uint8_t byte = sfx_ram_index(s, plane_address(base, i) & 0xFFFFFF, &idx) ? s->ram[idx] : 0;
    v |= (uint8_t)(((byte >> (7 - (x & 7))) & 1) << i);
  }
  return v;
}

static bool transparent(const SuperFx* s, uint8_t c, uint32_t bpp) {
  if (s->por & 0x01) return false;
  if (bpp < 8) return (c & 0x0F) == 0;
  if (c == 0) return true;
  return (s->por & 0x08) && (c & 0x0F) == 0;
}

static uint8_t dither(const SuperFx* s, uint8_t c, uint32_t bpp, uint32_t parity) {
  if (bpp < 8 && (s->por & 0x02)) return (parity & 1) ? (uint8_t)(c >> 4) : (uint8_t)(c & 0x0F);
  return c;
}

// PLOT while a widescreen replay captures into the frame buffers.
static void plot_capture(SuperFx* s) {
  uint32_t x = s->r[1].value;
  uint32_t y = s->r[2].value & 0xFF;
  uint32_t bpp = k_1[s->scmr & 3];
  uint8_t c = s->colr;
  if (!transparent(s, c, bpp) && x < s->wide_width && y < s->wide_height && s->wide_colour_front &&
      s->wide_coverage_front) {
    c = dither(s, c, bpp, (y ^ (x - s->wide_extra)) & 1);
    s->wide_colour_front[y * s->wide_width + x] = c;
    s->wide_coverage_front[y * s->wide_width + x] = c != 0;
  }
  sfx_set_reg(s, 1, (uint16_t)(s->r[1].value + 1));
}

static void plot(SuperFx* s) {
  if (s->capture_active) {
    plot_capture(s);
    return;
  }
  uint32_t x = s->r[1].value;
  uint32_t y = s->r[2].value & 0xFF;
  uint32_t bpp = k_1[s->scmr & 3];
  uint8_t c = s->colr;
  if (!transparent(s, c, bpp)) {
    c = dither(s, c, bpp, x ^ y);
    uint16_t g = (uint16_t)(y * 32 + (x & 0xFF) / 8);
    int k = 7 - (int)(x & 7);
    SuperFxPixelCache& p = s->pixel_cache[0];
    SuperFxPixelCache& q = s->pixel_cache[1];
    if (g == p.group) {
      p.colour[k] = c;
      p.mask |= (uint8_t)(1u << k);
      if (p.mask == 0xFF) {
        if (q.mask) sfx_flush_pixel(s, 1);
        q = p;
        p.mask = 0;
      }
    } else {
      if (q.mask) sfx_flush_pixel(s, 1);
      q = p;
      p.group = g;
      p.mask = (uint8_t)(1u << k);
      p.colour[k] = c;
    }
  }
  sfx_set_reg(s, 1, (uint16_t)(s->r[1].value + 1));
}

static void rpix(SuperFx* s) {
  uint32_t x = s->r[1].value;
  uint32_t y = s->r[2].value & 0xFF;
  uint8_t v = 0;
  if (s->capture_active) {
    if (x < s->wide_width && y < s->wide_height && s->wide_colour_front)
      v = s->wide_colour_front[y * s->wide_width + x];
  } else {
    if (s->pixel_cache[1].mask) sfx_flush_pixel(s, 1);
    if (s->pixel_cache[0].mask) sfx_flush_pixel(s, 0);
    uint32_t bpp = k_1[s->scmr & 3];
    uint32_t base = superfx_pixel_address(s->scbr, s->scmr, s->por, x, y);
    for (uint32_t i = 0; i < bpp; i++) {
      sfx_step_clocks(s, sfx_access(s));
      uint32_t idx;
      uint8_t byte = sfx_ram_index(s, plane_address(base, i) & 0xFFFFFF, &idx) ? s->ram[idx] : 0;
      v |= (uint8_t)(((byte >> (7 - (x & 7))) & 1) << i);
    }
  }
  set_d(s, v);
  set_flag(s, kSfrZ, v == 0);
  set_flag(s, kSfrS, false);
}

static void branch(SuperFx* s, bool taken) {
  int8_t disp = (int8_t)sfx_fetch_operand(s);
  if (taken) sfx_set_reg(s, 15, (uint16_t)(s->r[15].value + disp));
}

static void add_sub(SuperFx* s, uint16_t a, uint16_t b, bool sub, bool carry_in, bool store) {
  uint32_t r;
  if (sub) {
    int32_t t = (int32_t)a - (int32_t)b - (carry_in ? 0 : 1);
    r = (uint32_t)t;
    set_flag(s, kSfrCy, t >= 0);
    set_flag(s, kSfrOv, ((a ^ b) & (a ^ (uint16_t)r)) & 0x8000);
  } else {
    r = (uint32_t)a + b + (carry_in ? 1 : 0);
    set_flag(s, kSfrCy, r > 0xFFFF);
    set_flag(s, kSfrOv, (~(a ^ b) & (a ^ (uint16_t)r)) & 0x8000);
  }
  set_sz(s, (uint16_t)r);
  if (store) set_d(s, (uint16_t)r);
}

static void mult_charge(SuperFx* s) {
  if (!(s->cfgr & 0x20)) sfx_step_clocks(s, (s->clsr & 1) ? 1 : 2);
}

void sfx_instruction(SuperFx* s, uint8_t op) {
  uint32_t alt = (s->sfr >> 8) & 3;
  uint32_t n = op & 0x0F;
  bool cy = s->sfr & kSfrCy;
  switch (op >> 4) {
    case 0x0:
      switch (op) {
        case 0x00:  // STOP
          s->sfr &= (uint16_t)~kSfrGo;
          s->pipeline = 0x01;
          s->fetch_address = 0xFFFFFFFFu;
          sfx_on_stop(s);
          sfx_enh_on_stop(s);
          break;
        case 0x01:
          break;      // NOP
        case 0x02: {  // CACHE
          uint16_t base = s->r[15].value & 0xFFF0;
          if (base != s->cbr) {
            s->cbr = base;
            sfx_invalidate_cache(s);
          }
          break;
        }
        case 0x03: {  // LSR
          uint16_t v = src(s);
          uint16_t d = v >> 1;
          set_flag(s, kSfrCy, v & 1);
          set_flag(s, kSfrS, false);
          set_flag(s, kSfrZ, d == 0);
          set_d(s, d);
          break;
        }
        case 0x04: {  // ROL
          uint16_t v = src(s);
          uint16_t d = (uint16_t)((v << 1) | (cy ? 1 : 0));
          set_flag(s, kSfrCy, v & 0x8000);
          set_sz(s, d);
          set_d(s, d);
          break;
        }
        default: {
          bool sf = s->sfr & kSfrS, ov = s->sfr & kSfrOv, z = s->sfr & kSfrZ;
          bool taken = false;
          switch (op) {
            case 0x05:
              taken = true;
              break;
            case 0x06:
              taken = sf == ov;
              break;
            case 0x07:
              taken = sf != ov;
              break;
            case 0x08:
              taken = !z;
              break;
            case 0x09:
              taken = z;
              break;
            case 0x0A:
              taken = !sf;
              break;
            case 0x0B:
              taken = sf;
              break;
            case 0x0C:
              taken = !cy;
              break;
            case 0x0D:
              taken = cy;
              break;
            case 0x0E:
              taken = !ov;
              break;
            case 0x0F:
              taken = ov;
              break;
          }
          branch(s, taken);
          return;  // branches leave the prefix state alone
        }
      }
      break;
    case 0x1:  // TO / MOVE
      if (s->sfr & kSfrB) {
        sfx_set_reg(s, n, src(s));
        break;
      }
      s->dreg = (uint8_t)n;
      return;
    case 0x2:  // WITH
      s->sreg = s->dreg = (uint8_t)n;
      s->sfr |= kSfrB;
      return;
    case 0x3:
      if (n <= 11) {  // STW / STB
        uint16_t a = s->r[n].value;
        s->ram_addr_latch = a;
        if (alt & 1)
          sfx_ram_store_byte(s, a, (uint8_t)src(s));
        else
          sfx_ram_store_word(s, a, src(s));
      } else if (n == 12) {  // LOOP
        uint16_t r12 = (uint16_t)(s->r[12].value - 1);
        sfx_set_reg(s, 12, r12);
        if (r12) {
          sfx_set_reg(s, 15, s->r[13].value);
          set_flag(s, kSfrZ, false);
          set_flag(s, kSfrS, r12 & 0x8000);
        } else {
          set_flag(s, kSfrZ, true);
          set_flag(s, kSfrS, false);
        }
      } else {
        s->sfr &= (uint16_t)~kSfrB;
        if (n == 13)
          s->sfr |= kSfrAlt1;
        else if (n == 14)
          s->sfr |= kSfrAlt2;
        else
          s->sfr |= kSfrAlt1 | kSfrAlt2;
        return;
      }
      break;
    case 0x4:
      if (n <= 11) {  // LDW / LDB
        uint16_t a = s->r[n].value;
        s->ram_addr_latch = a;
        if (alt & 1) {
          set_d(s, sfx_ram_load(s, a));
        } else {
          uint8_t lo = sfx_ram_load(s, a);
          uint8_t hi = sfx_ram_load(s, a ^ 1);
          set_d(s, (uint16_t)(lo | (hi << 8)));
        }
      } else if (n == 12) {
        if (alt & 1)
          rpix(s);
        else
          plot(s);
      } else if (n == 13) {  // SWAP
        uint16_t v = src(s);
        set_flag(s, kSfrS, v & 0x80);
        set_flag(s, kSfrZ, v == 0);
        set_d(s, (uint16_t)((v >> 8) | (v << 8)));
      } else if (n == 14) {
        if (alt & 1)
          s->por = src(s) & 0x1F;  // CMODE
        else
          colour_rule(s, (uint8_t)src(s));  // COLOR
      } else {                              // NOT
        uint16_t d = (uint16_t)~src(s);
        set_sz(s, d);
        set_d(s, d);
      }
      break;
    case 0x5: {  // ADD / ADC
      uint16_t b = (alt & 2) ? (uint16_t)n : s->r[n].value;
      add_sub(s, src(s), b, false, (alt & 1) && cy, true);
      break;
    }
    case 0x6: {  // SUB / SBC / CMP
      if (alt == 3)
        add_sub(s, src(s), s->r[n].value, true, true, false);
      else if (alt == 2)
        add_sub(s, src(s), (uint16_t)n, true, true, true);
      else
        add_sub(s, src(s), s->r[n].value, true, alt == 1 ? cy : true, true);
      break;
    }
    case 0x7:
      if (n == 0) {  // MERGE
        uint16_t d = (uint16_t)((s->r[7].value & 0xFF00) | (s->r[8].value >> 8));
        set_flag(s, kSfrS, d & 0x8080);
        set_flag(s, kSfrOv, d & 0xC0C0);
        set_flag(s, kSfrCy, d & 0xE0E0);
        set_flag(s, kSfrZ, d & 0xF0F0);
        set_d(s, d);
      } else {  // AND / BIC
        uint16_t b = (alt & 2) ? (uint16_t)n : s->r[n].value;
        uint16_t d = (alt & 1) ? (uint16_t)(src(s) & ~b) : (uint16_t)(src(s) & b);
        set_sz(s, d);
        set_d(s, d);
      }
      break;
    case 0x8: {  // MULT / UMULT
      uint16_t b = (alt & 2) ? (uint16_t)n : s->r[n].value;
      uint16_t d;
      if (alt & 1)
        d = (uint16_t)((src(s) & 0xFF) * (b & 0xFF));
      else
        d = (uint16_t)((int8_t)(src(s) & 0xFF) * (int8_t)(b & 0xFF));
      set_sz(s, d);
      set_d(s, d);
      mult_charge(s);
      break;
    }
    case 0x9:
      if (n == 0) {  // SBK
        sfx_ram_store_word(s, s->ram_addr_latch, src(s));
      } else if (n <= 4) {  // LINK
        sfx_set_reg(s, 11, (uint16_t)(s->r[15].value + n));
      } else if (n == 5) {  // SEX
        uint16_t d = (uint16_t)(int16_t)(int8_t)(src(s) & 0xFF);
        set_sz(s, d);
        set_d(s, d);
      } else if (n == 6) {  // ASR / DIV2
        uint16_t v = src(s);
        uint16_t d = (uint16_t)((int16_t)v >> 1);
        if ((alt & 1) && v == 0xFFFF) d = 0;
        set_flag(s, kSfrCy, v & 1);
        set_sz(s, d);
        set_d(s, d);
      } else if (n == 7) {  // ROR
        uint16_t v = src(s);
        uint16_t d = (uint16_t)((cy ? 0x8000 : 0) | (v >> 1));
        set_flag(s, kSfrCy, v & 1);
        set_sz(s, d);
        set_d(s, d);
      } else if (n <= 13) {  // JMP / LJMP
        uint16_t rn = s->r[n].value;
        if (alt & 1) {
          uint16_t target = src(s);
          s->pbr = rn & 0x7F;
          sfx_set_reg(s, 15, target);
          s->cbr = target & 0xFFF0;
          sfx_invalidate_cache(s);
        } else {
          sfx_set_reg(s, 15, rn);
        }
      } else if (n == 14) {  // LOB
        uint16_t d = src(s) & 0xFF;
        set_flag(s, kSfrS, d & 0x80);
        set_flag(s, kSfrZ, d == 0);
        set_d(s, d);
      } else {  // FMULT / LMULT
        int32_t p = (int32_t)(int16_t)src(s) * (int32_t)(int16_t)s->r[6].value;
        uint16_t hi = (uint16_t)((uint32_t)p >> 16);
        if (alt & 1) sfx_set_reg(s, 4, (uint16_t)p);
        set_d(s, hi);
        set_flag(s, kSfrS, p < 0);
        set_flag(s, kSfrZ, hi == 0 && p >= 0);
        set_flag(s, kSfrCy, (uint32_t)p & 0x8000);
        bool fast = s->cfgr & 0x20;
        uint32_t extra = (s->clsr & 1) ? (fast ? 3 : 7) : (fast ? 6 : 14);
        sfx_step_clocks(s, extra);
      }
      break;
    case 0xA: {  // IBT / LMS / SMS
      uint8_t imm = sfx_fetch_operand(s);
      if (alt == 0) {
        sfx_set_reg(s, n, (uint16_t)(int16_t)(int8_t)imm);
      } else if (alt == 2) {
        uint16_t a = (uint16_t)(imm * 2);
        s->ram_addr_latch = a;
        sfx_ram_store_word(s, a, s->r[n].value);
      } else {
        uint16_t a = (uint16_t)(imm * 2);
        s->ram_addr_latch = a;
        uint8_t lo = sfx_ram_load(s, a);
        uint8_t hi = sfx_ram_load(s, a ^ 1);
        sfx_set_reg(s, n, (uint16_t)(lo | (hi << 8)));
      }
      break;
    }
    case 0xB:  // FROM / MOVES
      if (s->sfr & kSfrB) {
        uint16_t v = s->r[n].value;
        set_flag(s, kSfrS, v & 0x8000);
        set_flag(s, kSfrOv, v & 0x80);
        set_flag(s, kSfrZ, v == 0);
        set_d(s, v);
        break;
      }
      s->sreg = (uint8_t)n;
      return;
    case 0xC:
      if (n == 0) {  // HIB
        uint16_t d = src(s) >> 8;
        set_flag(s, kSfrS, d & 0x80);
        set_flag(s, kSfrZ, d == 0);
        set_d(s, d);
      } else {  // OR / XOR
        uint16_t b = (alt & 2) ? (uint16_t)n : s->r[n].value;
        uint16_t d = (alt & 1) ? (uint16_t)(src(s) ^ b) : (uint16_t)(src(s) | b);
        set_sz(s, d);
        set_d(s, d);
      }
      break;
    case 0xD:
      if (n < 15) {  // INC
        uint16_t v = (uint16_t)(s->r[n].value + 1);
        sfx_set_reg(s, n, v);
        set_sz(s, v);
      } else if (alt <= 1) {  // GETC
        sfx_wait_rom_buffer(s);
        colour_rule(s, s->rom_buffer);
      } else if (alt == 2) {  // RAMB
        sfx_wait_ram_buffer(s);
        s->rambr = src(s) & 1;
      } else {  // ROMB
        sfx_wait_rom_buffer(s);
        s->rombr = src(s) & 0x7F;
      }
      break;
    case 0xE:
      if (n < 15) {  // DEC
        uint16_t v = (uint16_t)(s->r[n].value - 1);
        sfx_set_reg(s, n, v);
        set_sz(s, v);
      } else {  // GETB / GETBH / GETBL / GETBS
        sfx_wait_rom_buffer(s);
        uint8_t b = s->rom_buffer;
        uint16_t v = src(s);
        uint16_t d;
        switch (alt) {
          case 0:
            d = b;
            break;
          case 1:
            d = (uint16_t)((b << 8) | (v & 0xFF));
            break;
          case 2:
            d = (uint16_t)((v & 0xFF00) | b);
            break;
          default:
            d = (uint16_t)(int16_t)(int8_t)b;
            break;
        }
        set_d(s, d);
      }
      break;
    case 0xF: {  // IWT / LM / SM
      uint8_t lo = sfx_fetch_operand(s);
      uint8_t hi = sfx_fetch_operand(s);
      uint16_t xx = (uint16_t)(lo | (hi << 8));
      if (alt == 0) {
        sfx_set_reg(s, n, xx);
      } else if (alt == 2) {
        s->ram_addr_latch = xx;
        sfx_ram_store_word(s, xx, s->r[n].value);
      } else {
        s->ram_addr_latch = xx;
        uint8_t l = sfx_ram_load(s, xx);
        uint8_t h = sfx_ram_load(s, xx ^ 1);
        sfx_set_reg(s, n, (uint16_t)(l | (h << 8)));
      }
      break;
    }
  }
  complete(s);
}
