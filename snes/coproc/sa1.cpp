// SA-1 record, registers, arithmetic unit, variable-length reader, timer,
// run loop and save block.
#include "snes/coproc/sa1.h"

#include <cstdlib>
#include <cstring>

#include "interp/interp816.h"
#include "base/state_stream.h"
#include "snes/coproc/sa1_internal.h"

static Sa1StepReportFn s_step_report;

void sa1_set_step_report(Sa1StepReportFn report) { s_step_report = report; }

static inline void report_step(Sa1* s, uint32_t pc24, int32_t cycles) {
  if (s_step_report) s_step_report(pc24, s->cpu->flag_m * 2u + s->cpu->flag_x, s->cpu->flag_e, (uint32_t)cycles);
}

static uint8_t bus_read_cb(void* ctx, uint32_t a) {
  return sa1_bus_read(static_cast<Sa1*>(ctx), a & 0xFFFFFF);
}
static void bus_write_cb(void* ctx, uint32_t a, uint8_t v) {
  sa1_bus_write(static_cast<Sa1*>(ctx), a & 0xFFFFFF, v);
}

static void reset_state(Sa1* s) {
  std::memset(&s->reg, 0, sizeof s->reg);
  s->reg.ccnt_reset = 1;
  for (int i = 0; i < 4; i++) s->reg.block[i] = (uint8_t)i;
  s->reg.bwpa = 15;
  s->reg.vbd_length = 16;
  std::memset(s->iram, 0, sizeof s->iram);
  s->master_clock = 0;
  s->instructions = 0;
  s->timer_h = 0;
  s->timer_v = 0;
  s->type2_line = 0;
  s->type1_active = 0;
  s->open_bus = 0xFF;
  s->interrupt_kind = 0;
  s->extra_wait = 0;
  s->cpu_bus_address = 0;
  interp816_reset(s->cpu);
  interp816_set_brk_hook_enabled(s->cpu, false);
  s->extra_wait = 0;
  s->open_bus = 0xFF;
}

Sa1* sa1_create(uint8_t* rom, uint32_t rom_size, uint8_t* bwram, uint32_t bwram_size) {
  Sa1* s = static_cast<Sa1*>(std::calloc(1, sizeof(Sa1)));
  if (!s) return nullptr;
  s->rom = rom;
  s->rom_size = rom ? rom_size : 0;
  s->bwram = bwram_size ? bwram : nullptr;
  s->bwram_size = bwram ? bwram_size : 0;
  s->cpu = interp816_init(s, bus_read_cb, bus_write_cb);
  if (!s->cpu) {
    std::free(s);
    return nullptr;
  }
  reset_state(s);
  return s;
}

void sa1_destroy(Sa1* s) {
  if (!s) return;
  interp816_free(s->cpu);
  std::free(s);
}

void sa1_reset(Sa1* s) {
  if (s) reset_state(s);
}

void sa1_set_cpu_bus_address(Sa1* s, uint32_t address) {
  if (s) s->cpu_bus_address = address & 0xFFFFFF;
}

bool sa1_cpu_irq_pending(const Sa1* s) {
  if (!s) return false;
  return (s->reg.sie_irq && s->reg.cpu_irq_flag) || (s->reg.sie_chdma && s->reg.cpu_chdma_flag);
}

uint64_t sa1_instructions_executed(const Sa1* s) { return s ? s->instructions : 0; }
uint64_t sa1_master_clock(const Sa1* s) { return s ? s->master_clock : 0; }

bool sa1_set_observer(Sa1* s, const uint32_t* addresses, int count, Sa1ObserverFn callback, void* user_data) {
  if (!s) return false;
  if (!callback) {
    s->observer = nullptr;
    s->observer_user = nullptr;
    s->observer_count = 0;
    return true;
  }
  if (count < 0 || count > 4 || (count > 0 && !addresses)) return false;
  for (int i = 0; i < count; i++)
    if (addresses[i] >= 0x1000000) return false;
  for (int i = 0; i < count; i++) s->observer_addresses[i] = addresses[i];
  s->observer_count = count;
  s->observer = callback;
  s->observer_user = user_data;
  return true;
}

// ---- registers ----

uint8_t sa1_main_sfr(const Sa1* s) {
  return (uint8_t)(s->reg.scnt_message | (s->reg.scnt_nmi_vector_select << 4) | (s->reg.cpu_chdma_flag << 5) |
                   (s->reg.scnt_irq_vector_select << 6) | (s->reg.cpu_irq_flag << 7));
}

static void advance_bits(Sa1* s, uint32_t n) {
  uint32_t pos = s->reg.bit_position + n;
  s->reg.vda = (s->reg.vda + (pos >> 3)) & 0xFFFFFF;
  s->reg.bit_position = (uint8_t)(pos & 7);
}

static uint32_t variable_bits(Sa1* s) {
  uint32_t a = s->reg.vda & 0xFFFFFF;
  uint32_t v =
      sa1_peek(s, a) | (sa1_peek(s, (a + 1) & 0xFFFFFF) << 8) | (sa1_peek(s, (a + 2) & 0xFFFFFF) << 16);
  return v >> s->reg.bit_position;
}

uint8_t sa1_reg_read(Sa1* s, uint16_t offset) {
  Sa1Regs& r = s->reg;
  switch (offset) {
    case 0x2301:
      return (uint8_t)(r.ccnt_message | (r.sa1_nmi_flag << 4) | (r.sa1_dma_flag << 5) |
                       (r.sa1_timer_flag << 6) | (r.sa1_irq_flag << 7));
    case 0x2302:
      r.hcr = (uint16_t)(s->timer_h / 4);
      r.vcr = s->timer_v;
      return (uint8_t)r.hcr;
    case 0x2303:
      return (uint8_t)(r.hcr >> 8);
    case 0x2304:
      return (uint8_t)r.vcr;
    case 0x2305:
      return (uint8_t)(r.vcr >> 8);
    case 0x2306:
    case 0x2307:
    case 0x2308:
    case 0x2309:
    case 0x230A:
      return (uint8_t)(r.mr >> (8 * (offset - 0x2306)));
    case 0x230B:
      return (uint8_t)(r.of << 7);
    case 0x230C:
      return (uint8_t)variable_bits(s);
    case 0x230D: {
      uint8_t v = (uint8_t)(variable_bits(s) >> 8);
      if (r.vbd_auto) advance_bits(s, r.vbd_length);
      return v;
    }
    default:
      return 0xFF;
  }
}

static void arithmetic(Sa1* s) {
  Sa1Regs& r = s->reg;
  if (r.mcnt_cumulative) {
    int64_t prod = (int64_t)(int16_t)r.ma * (int16_t)r.mb;
    int64_t cur = (int64_t)(r.mr << 24) >> 24;  // sign-extend the 40-bit sum
    int64_t sum = cur + prod;
    if (sum > (int64_t)0x7FFFFFFFFFLL || sum < -(int64_t)0x8000000000LL) r.of = 1;
    r.mr = (uint64_t)sum & 0xFFFFFFFFFFull;
    r.mb = 0;
  } else if (r.mcnt_divide) {
    if (r.mb) {
      int32_t a = (int16_t)r.ma;
      int32_t b = r.mb;
      int32_t rem = a % b;
      if (rem < 0) rem += b;
      int32_t q = (a - rem) / b;
      r.mr = ((uint64_t)(rem & 0xFFFF) << 16) | (uint32_t)(q & 0xFFFF);
    } else {
      r.mr = 0;
    }
    r.ma = 0;
    r.mb = 0;
  } else {
    r.mr = (uint32_t)((int32_t)(int16_t)r.ma * (int32_t)(int16_t)r.mb);
    r.mb = 0;
  }
}

static void dma_reg_write(Sa1* s, uint16_t offset, uint8_t v) {
  Sa1Regs& r = s->reg;
  switch (offset) {
    case 0x2231: {
      uint8_t depth = v & 3;
      r.cdma_depth = depth == 3 ? 2 : depth;
      uint8_t width = (v >> 2) & 7;
      r.cdma_width = width > 5 ? 5 : width;
      r.cdma_end = (v >> 7) & 1;
      if (r.cdma_end) s->type1_active = 0;
      break;
    }
    case 0x2232:
      r.sda = (r.sda & 0xFFFF00) | v;
      break;
    case 0x2233:
      r.sda = (r.sda & 0xFF00FF) | ((uint32_t)v << 8);
      break;
    case 0x2234:
      r.sda = (r.sda & 0x00FFFF) | ((uint32_t)v << 16);
      break;
    case 0x2235:
      r.dda = (r.dda & 0xFFFF00) | v;
      break;
    case 0x2236:
      r.dda = (r.dda & 0xFF00FF) | ((uint32_t)v << 8);
      if (r.dcnt_enable) {
        if (r.dcnt_conversion && r.dcnt_type) {
          s->type1_active = 1;
          r.cpu_chdma_flag = 1;
        } else if (!r.dcnt_conversion && !r.dcnt_destination) {
          sa1_normal_dma(s);
        }
      }
      break;
    case 0x2237:
      r.dda = (r.dda & 0x00FFFF) | ((uint32_t)v << 16);
      if (r.dcnt_enable && !r.dcnt_conversion && r.dcnt_destination) sa1_normal_dma(s);
      break;
  }
}

void sa1_reg_write_main(Sa1* s, uint16_t offset, uint8_t v) {
  Sa1Regs& r = s->reg;
  switch (offset) {
    case 0x2200: {
      bool was_reset = r.ccnt_reset;
      r.ccnt_irq = (v >> 7) & 1;
      r.ccnt_wait = (v >> 6) & 1;
      r.ccnt_reset = (v >> 5) & 1;
      r.ccnt_nmi = (v >> 4) & 1;
      r.ccnt_message = v & 0x0F;
      if (v & 0x80) r.sa1_irq_flag = 1;
      if (v & 0x10) r.sa1_nmi_flag = 1;
      if (was_reset && !r.ccnt_reset) {
        interp816_reset(s->cpu);
        s->cpu->pc = r.crv;
        s->cpu->pb = 0;
        s->cpu->waiting = 0;
        s->cpu->stopped = 0;
        r.ciwp = 0;
        r.nmi_line = 0;
        s->extra_wait = 0;  // the vector fetch of the reset is no SA-1 instruction
      }
      break;
    }
    case 0x2201:
      r.sie_irq = (v >> 7) & 1;
      r.sie_chdma = (v >> 5) & 1;
      break;
    case 0x2202:
      if (v & 0x80) r.cpu_irq_flag = 0;
      if (v & 0x20) r.cpu_chdma_flag = 0;
      break;
    case 0x2203:
      r.crv = (uint16_t)((r.crv & 0xFF00) | v);
      break;
    case 0x2204:
      r.crv = (uint16_t)((r.crv & 0x00FF) | (v << 8));
      break;
    case 0x2205:
      r.cnv = (uint16_t)((r.cnv & 0xFF00) | v);
      break;
    case 0x2206:
      r.cnv = (uint16_t)((r.cnv & 0x00FF) | (v << 8));
      break;
    case 0x2207:
      r.civ = (uint16_t)((r.civ & 0xFF00) | v);
      break;
    case 0x2208:
      r.civ = (uint16_t)((r.civ & 0x00FF) | (v << 8));
      break;
    case 0x2220:
    case 0x2221:
    case 0x2222:
    case 0x2223:
      r.use_register[offset - 0x2220] = (v >> 7) & 1;
      r.block[offset - 0x2220] = v & 7;
      break;
    case 0x2224:
      r.bmaps = v & 0x1F;
      break;
    case 0x2226:
      r.sbwe = (v >> 7) & 1;
      break;
    case 0x2228:
      r.bwpa = v & 0x0F;
      break;
    case 0x2229:
      r.siwp = v;
      break;
    default:
      if (offset >= 0x2231 && offset <= 0x2237) dma_reg_write(s, offset, v);
      break;
  }
}

void sa1_reg_write_sa1(Sa1* s, uint16_t offset, uint8_t v) {
  Sa1Regs& r = s->reg;
  switch (offset) {
    case 0x2209:
      r.scnt_message = v & 0x0F;
      r.scnt_nmi_vector_select = (v >> 4) & 1;
      r.scnt_irq_vector_select = (v >> 6) & 1;
      r.scnt_irq = (v >> 7) & 1;
      if (v & 0x80) r.cpu_irq_flag = 1;
      break;
    case 0x220A:
      r.cie_irq = (v >> 7) & 1;
      r.cie_timer = (v >> 6) & 1;
      r.cie_dma = (v >> 5) & 1;
      r.cie_nmi = (v >> 4) & 1;
      break;
    case 0x220B:
      if (v & 0x80) r.sa1_irq_flag = 0;
      if (v & 0x40) r.sa1_timer_flag = 0;
      if (v & 0x20) r.sa1_dma_flag = 0;
      if (v & 0x10) r.sa1_nmi_flag = 0;
      break;
    case 0x220C:
      r.snv = (uint16_t)((r.snv & 0xFF00) | v);
      break;
    case 0x220D:
      r.snv = (uint16_t)((r.snv & 0x00FF) | (v << 8));
      break;
    case 0x220E:
      r.siv = (uint16_t)((r.siv & 0xFF00) | v);
      break;
    case 0x220F:
      r.siv = (uint16_t)((r.siv & 0x00FF) | (v << 8));
      break;
    case 0x2210:
      r.tmc_hen = v & 1;
      r.tmc_ven = (v >> 1) & 1;
      r.tmc_linear = (v >> 7) & 1;
      break;
    case 0x2211:
      s->timer_h = 0;
      s->timer_v = 0;
      break;
    case 0x2212:
      r.hcnt = (uint16_t)((r.hcnt & 0xFF00) | v);
      break;
    case 0x2213:
      r.hcnt = (uint16_t)((r.hcnt & 0x00FF) | (v << 8));
      break;
    case 0x2214:
      r.vcnt = (uint16_t)((r.vcnt & 0xFF00) | v);
      break;
    case 0x2215:
      r.vcnt = (uint16_t)((r.vcnt & 0x00FF) | (v << 8));
      break;
    case 0x2225:
      r.bmap_bitmap = (v >> 7) & 1;
      r.bmap_block = v & 0x7F;
      break;
    case 0x2227:
      r.cbwe = (v >> 7) & 1;
      break;
    case 0x222A:
      r.ciwp = v;
      break;
    case 0x2230:
      r.dcnt_source = v & 3;
      r.dcnt_destination = (v >> 2) & 1;
      r.dcnt_type = (v >> 4) & 1;
      r.dcnt_conversion = (v >> 5) & 1;
      r.dcnt_priority = (v >> 6) & 1;
      r.dcnt_enable = (v >> 7) & 1;
      if (!r.dcnt_enable) s->type2_line = 0;
      break;
    case 0x2238:
      r.dtc = (uint16_t)((r.dtc & 0xFF00) | v);
      break;
    case 0x2239:
      r.dtc = (uint16_t)((r.dtc & 0x00FF) | (v << 8));
      break;
    case 0x223F:
      r.bbf = (v >> 7) & 1;
      break;
    case 0x2250:
      r.mcnt_divide = v & 1;
      r.mcnt_cumulative = (v >> 1) & 1;
      if (r.mcnt_cumulative) r.mr = 0;
      break;
    case 0x2251:
      r.ma = (uint16_t)((r.ma & 0xFF00) | v);
      break;
    case 0x2252:
      r.ma = (uint16_t)((r.ma & 0x00FF) | (v << 8));
      break;
    case 0x2253:
      r.mb = (uint16_t)((r.mb & 0xFF00) | v);
      break;
    case 0x2254:
      r.mb = (uint16_t)((r.mb & 0x00FF) | (v << 8));
      arithmetic(s);
      break;
    case 0x2258:
      r.vbd_length = (v & 0x0F) ? (v & 0x0F) : 16;
      r.vbd_auto = (v >> 7) & 1;
      if (!r.vbd_auto) advance_bits(s, r.vbd_length);
      break;
    case 0x2259:
      r.vda = (r.vda & 0xFFFF00) | v;
      break;
    case 0x225A:
      r.vda = (r.vda & 0xFF00FF) | ((uint32_t)v << 8);
      break;
    case 0x225B:
      r.vda = (r.vda & 0x00FFFF) | ((uint32_t)v << 16);
      r.bit_position = 0;
      break;
    default:
      if (offset >= 0x2231 && offset <= 0x2237) {
        dma_reg_write(s, offset, v);
      } else if (offset >= 0x2240 && offset <= 0x224F) {
        r.brf[offset - 0x2240] = v;
        if ((offset == 0x2247 || offset == 0x224F) && r.dcnt_enable && r.dcnt_conversion && !r.dcnt_type)
          sa1_type2_line(s);
      }
      break;
  }
}

// ---- timer ----

static inline uint32_t h_range(const Sa1* s) { return s->reg.tmc_linear ? 2048u : 1364u; }

static void v_advance(Sa1* s) {
  if (s->reg.tmc_linear)
    s->timer_v = (uint16_t)((s->timer_v + 1) & 511);
  else
    s->timer_v = (uint16_t)(s->timer_v >= 261 ? 0 : s->timer_v + 1);
  if (s->reg.tmc_ven && !s->reg.tmc_hen && s->timer_v == s->reg.vcnt) s->reg.sa1_timer_flag = 1;
}

// Advances the H counter by `step` counts at once (1 while running, 2 while
// held); a landing one past the compare point counts as reaching it.
static void timer_step(Sa1* s, uint32_t step) {
  s->timer_h += step;
  if (s->timer_h >= h_range(s)) {
    s->timer_h -= h_range(s);
    v_advance(s);
  }
  if (s->reg.tmc_hen) {
    uint32_t target = (uint32_t)s->reg.hcnt * 4;
    bool hit = s->timer_h == target || (step == 2 && s->timer_h == target + 1);
    if (hit && (!s->reg.tmc_ven || s->timer_v == s->reg.vcnt)) s->reg.sa1_timer_flag = 1;
  }
}

// Timer with neither enable: only the position moves.
static void timer_skip(Sa1* s, uint64_t counts) {
  uint32_t range = h_range(s);
  uint64_t total = s->timer_h + counts;
  uint64_t wraps = total / range;
  s->timer_h = (uint32_t)(total % range);
  if (s->reg.tmc_linear)
    s->timer_v = (uint16_t)((s->timer_v + wraps) & 511);
  else
    s->timer_v = (uint16_t)((s->timer_v % 262 + wraps) % 262);
}

// Advances the timer by `ticks` steps of `step` counts. Once the flag is set
// (or cannot be set) only the position matters, which moves in one go.
static void timer_run(Sa1* s, uint64_t ticks, uint32_t step) {
  uint64_t i = 0;
  if (s->reg.tmc_hen || s->reg.tmc_ven)
    for (; i < ticks && !s->reg.sa1_timer_flag; i++) timer_step(s, step);
  if (i < ticks) timer_skip(s, (ticks - i) * step);
}

// ---- run loop ----

static void choose_interrupt(Sa1* s) {
  Sa1Regs& r = s->reg;
  Interp816* c = s->cpu;
  // The NMI is edge-triggered: raised once when its flag and enable meet.
  bool nmi_level = r.cie_nmi && r.sa1_nmi_flag;
  bool nmi_edge = nmi_level && !r.nmi_line;
  r.nmi_line = nmi_level ? 1 : 0;
  if (nmi_edge) {
    c->nmi_pending = 1;
    s->interrupt_kind = 1;
    return;
  }
  bool irq =
      (r.cie_timer && r.sa1_timer_flag) || (r.cie_dma && r.sa1_dma_flag) || (r.cie_irq && r.sa1_irq_flag);
  c->irq_pending = irq ? 1 : 0;
  if (irq && !c->flag_i && !c->stopped && !c->nmi_pending) s->interrupt_kind = 2;
}

static void observe(Sa1* s) {
  Interp816* c = s->cpu;
  if (c->stopped || c->nmi_pending || (c->irq_pending && !c->flag_i)) return;
  if (c->waiting && !c->irq_pending) return;
  uint32_t pc24 = ((uint32_t)c->pb << 16) | c->pc;
  for (int i = 0; i < s->observer_count; i++) {
    if (s->observer_addresses[i] != pc24) continue;
    Sa1ObserverInfo info{pc24, s->master_clock, s->iram, s->bwram, s->bwram_size, 2048, c->x};
    s->observer(s->observer_user, &info);
    return;
  }
}

void sa1_sync(Sa1* s, uint64_t master) {
  if (!s) return;
  while (s->master_clock < master) {
    if (s->reg.ccnt_reset || s->reg.ccnt_wait) {
      uint64_t ticks = (master - s->master_clock + 1) / 2;
      timer_run(s, ticks, 2);
      s->master_clock += ticks * 2;
      continue;
    }
    choose_interrupt(s);
    if (s->observer) observe(s);
    uint32_t pc24 = ((uint32_t)s->cpu->pb << 16) | s->cpu->pc;
    int32_t cycles = interp816_runOpcode(s->cpu);
    if (cycles < 1) cycles = 1;
    report_step(s, pc24, cycles);
    uint64_t mc = 2ull * ((uint64_t)cycles + s->extra_wait);
    s->extra_wait = 0;
    s->master_clock += mc;
    timer_run(s, mc, 1);
    s->instructions++;
    s->interrupt_kind = 0;
  }
}

// ---- save state ----

static void sanitize(Sa1* s) {
  Sa1Regs& r = s->reg;
  uint8_t* flags[] = {&r.ccnt_irq,
                      &r.ccnt_wait,
                      &r.ccnt_reset,
                      &r.ccnt_nmi,
                      &r.sie_irq,
                      &r.sie_chdma,
                      &r.scnt_irq,
                      &r.scnt_irq_vector_select,
                      &r.scnt_nmi_vector_select,
                      &r.cie_irq,
                      &r.cie_timer,
                      &r.cie_dma,
                      &r.cie_nmi,
                      &r.tmc_linear,
                      &r.tmc_ven,
                      &r.tmc_hen,
                      &r.nmi_line,
                      &r.bmap_bitmap,
                      &r.sbwe,
                      &r.cbwe,
                      &r.dcnt_enable,
                      &r.dcnt_priority,
                      &r.dcnt_conversion,
                      &r.dcnt_type,
                      &r.dcnt_destination,
                      &r.cdma_end,
                      &r.bbf,
                      &r.mcnt_cumulative,
                      &r.mcnt_divide,
                      &r.of,
                      &r.vbd_auto,
                      &r.cpu_irq_flag,
                      &r.cpu_chdma_flag,
                      &r.sa1_irq_flag,
                      &r.sa1_timer_flag,
                      &r.sa1_dma_flag,
                      &r.sa1_nmi_flag};
  for (uint8_t* f : flags) *f = *f ? 1 : 0;
  for (int i = 0; i < 4; i++) {
    r.use_register[i] = r.use_register[i] ? 1 : 0;
    r.block[i] &= 7;
  }
  r.ccnt_message &= 0x0F;
  r.scnt_message &= 0x0F;
  r.bmaps &= 0x1F;
  r.bmap_block &= 0x7F;
  r.bwpa &= 0x0F;
  r.dcnt_source &= 3;
  if (r.cdma_width > 5) r.cdma_width = 5;
  if (r.cdma_depth > 2) r.cdma_depth = 2;
  r.sda &= 0xFFFFFF;
  r.dda &= 0xFFFFFF;
  r.vda &= 0xFFFFFF;
  r.mr &= 0xFFFFFFFFFFull;
  if (r.vbd_length < 1 || r.vbd_length > 16) r.vbd_length = 16;
  r.bit_position &= 7;
  s->timer_h %= 2048;
  s->timer_v &= 511;
  s->type2_line &= 15;
  s->type1_active = s->type1_active ? 1 : 0;
  if (s->interrupt_kind > 2) s->interrupt_kind = 0;
  s->cpu_bus_address &= 0xFFFFFF;
}

void sa1_saveload(Sa1* s, StateStream* st) {
  if (!s || !st) return;
  interp816_saveload(s->cpu, st);
  if (st->save) {
    state_move(st, &s->reg, sizeof s->reg);
    state_move(st, s->iram, sizeof s->iram);
    state_field(st, s->master_clock);
    state_field(st, s->instructions);
    state_field(st, s->timer_h);
    state_field(st, s->timer_v);
    state_field(st, s->type2_line);
    state_field(st, s->type1_active);
    state_field(st, s->open_bus);
    state_field(st, s->interrupt_kind);
    state_field(st, s->extra_wait);
    state_field(st, s->cpu_bus_address);
    return;
  }
  // Load into a scratch copy so that a short stream leaves the chip as it was.
  Sa1* t = static_cast<Sa1*>(std::malloc(sizeof(Sa1)));
  if (!t) {
    RtlStateStreamFail(st);
    return;
  }
  std::memcpy(t, s, sizeof *t);
  state_move(st, &t->reg, sizeof t->reg);
  state_move(st, t->iram, sizeof t->iram);
  state_field(st, t->master_clock);
  state_field(st, t->instructions);
  state_field(st, t->timer_h);
  state_field(st, t->timer_v);
  state_field(st, t->type2_line);
  state_field(st, t->type1_active);
  state_field(st, t->open_bus);
  state_field(st, t->interrupt_kind);
  state_field(st, t->extra_wait);
  state_field(st, t->cpu_bus_address);
  if (!st->fail) {
    std::memcpy(s, t, sizeof *s);
    sanitize(s);
  }
  std::free(t);
}
