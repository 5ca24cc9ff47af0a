// CX4: record, the chip's bus, cache, DMA, host registers, catch-up and save state.
#include "snes/coproc/cx4.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/state_stream.h"
#include "snes/coproc/cx4_internal.h"

static constexpr uint64_t kMasterHz = 21477272;
static constexpr uint64_t kCx4Hz = 20000000;
// A forward jump of more than this much master time in one catch-up is a
// discontinuity (a loaded state, a late first sync), not elapsed guest time.
static constexpr uint64_t kMaxCatchupMaster = 4 * kMasterHz;

static constexpr int64_t kMaxDebt = int64_t(1) << 24;

static bool s_guard_reported = false;

static void cx4_clear_core(Cx4* c) {
  std::memset(c->cache, 0, sizeof c->cache);
  c->pb = 0;
  c->pc = 0;
  c->n = c->z = c->cy = c->v = c->i = 0;
  c->a = 0;
  c->mul = 0;
  c->mdr = c->rom_data = c->ram_data = c->mar = c->dpr = 0;
  std::memset(c->r, 0, sizeof c->r);
  c->p = 0;
  std::memset(c->stack, 0, sizeof c->stack);
  std::memset(c->data_ram, 0, sizeof c->data_ram);
  c->locked = 0;
  c->halted = 1;
  c->irq_disabled = 0;
  c->rom_config = 1;
  std::memset(c->vectors, 0, sizeof c->vectors);
  c->rom_wait = c->ram_wait = 3;
  c->suspended = c->suspend_length = 0;
  c->cache_load_requested = 0;
  c->cache_page = 0;
  c->page_lock[0] = c->page_lock[1] = 0;
  c->page_tag[0] = c->page_tag[1] = kCx4NoTag;
  c->program_base = 0;
  c->start_page = 0;
  c->start_pc = 0;
  c->dma_active = 0;
  c->dma_source = c->dma_target = 0;
  c->dma_length = 0;
  c->bus_pending = c->bus_read_pending = c->bus_write_pending = 0;
  c->bus_countdown = 0;
  c->bus_address = 0;
  c->irq_line = 0;
  c->cycle_budget = 0;
  c->clock_remainder = 0;
  c->last_sync = 0;
}

Cx4* cx4_create(const uint8_t* rom, uint32_t rom_size, uint8_t* ram, uint32_t ram_size) {
  Cx4* c = static_cast<Cx4*>(std::calloc(1, sizeof(Cx4)));
  if (!c) return nullptr;
  c->rom = rom;
  c->rom_size = rom ? rom_size : 0;
  c->ram = ram;
  c->ram_size = ram ? ram_size : 0;
  c->bus_mapping_mode = 0;
  cx4_clear_core(c);
  return c;
}

void cx4_destroy(Cx4* cx4) { std::free(cx4); }

void cx4_reset(Cx4* cx4) {
  if (cx4) cx4_clear_core(cx4);
}

// ---- the chip's own bus ----

enum Cx4Region { kRegionRom, kRegionRam, kRegionDataRam, kRegionRegs, kRegionNone };

static Cx4Region cx4_region(uint32_t address) {
  uint32_t bank = address >> 16 & 0xFF;
  uint32_t off = address & 0xFFFF;
  bool low = !(bank & 0x40);
  if ((low && off >= 0x8000) || bank >= 0xC0) return kRegionRom;
  if (bank >= 0x70 && bank <= 0x77 && off < 0x8000) return kRegionRam;
  if (low && off >= 0x6000 && off < 0x8000) return (off & 0xFFF) < 0xC00 ? kRegionDataRam : kRegionRegs;
  return kRegionNone;
}

uint32_t cx4_bus_wait(const Cx4* c, uint32_t address) {
  switch (cx4_region(address)) {
    case kRegionRom: return c->rom_wait + 1u;
    case kRegionRam: return c->ram_wait + 1u;
    default: return 1;
  }
}

uint8_t cx4_bus_read(Cx4* c, uint32_t address) {
  switch (cx4_region(address)) {
    case kRegionRom:
      if (!c->rom_size) return 0;
      return c->rom[(((address >> 1) & 0x1F8000) + (address & 0x7FFF)) % c->rom_size];
    case kRegionRam:
      if (!c->ram_size) return 0;
      return c->ram[((address >> 16 & 7) * 0x8000 + (address & 0x7FFF)) % c->ram_size];
    case kRegionDataRam: return c->data_ram[address & 0xFFF];
    case kRegionRegs: return cx4_host_read(c, address & 0x3FF);
    default: return 0;
  }
}

void cx4_bus_write(Cx4* c, uint32_t address, uint8_t value) {
  switch (cx4_region(address)) {
    case kRegionRam:
      if (c->ram_size) c->ram[((address >> 16 & 7) * 0x8000 + (address & 0x7FFF)) % c->ram_size] = value;
      break;
    case kRegionDataRam: c->data_ram[address & 0xFFF] = value; break;
    case kRegionRegs: cx4_host_write(c, address & 0x3FF, value); break;
    default: break;  // ROM and unmapped writes are dropped
  }
}

static void cx4_bus_do(Cx4* c) {
  if (c->bus_read_pending) c->mdr = cx4_bus_read(c, c->bus_address);
  if (c->bus_write_pending) cx4_bus_write(c, c->bus_address, static_cast<uint8_t>(c->mdr));
  c->bus_pending = c->bus_read_pending = c->bus_write_pending = 0;
  c->bus_countdown = 0;
}

void cx4_bus_complete(Cx4* c) {
  if (!c->bus_pending) return;
  cx4_charge(c, c->bus_countdown);
  if (c->bus_pending) cx4_bus_do(c);
}

void cx4_charge(Cx4* c, uint32_t n) {
  c->cycle_budget -= n;
  if (!c->bus_pending) return;
  if (c->bus_countdown <= n) cx4_bus_do(c);
  else c->bus_countdown = static_cast<uint8_t>(c->bus_countdown - n);
}

void cx4_halt(Cx4* c) {
  c->halted = 1;
  if (!c->irq_disabled) {
    c->i = 1;
    c->irq_line = 1;
  }
}

// ---- cache and DMA ----

bool cx4_cache(Cx4* c) {
  uint32_t want = (uint32_t(c->pb) * 512 + c->program_base) & 0xFFFFFF;
  uint32_t cur = c->cache_page & 1, other = cur ^ 1;
  if (c->page_tag[cur] == want) return true;
  if (c->page_tag[other] == want) {
    c->cache_page = static_cast<uint8_t>(other);
    return true;
  }
  uint32_t page;
  if (!c->page_lock[other]) page = other;
  else if (!c->page_lock[cur]) page = cur;
  else return false;
  c->cache_page = static_cast<uint8_t>(page);
  c->page_tag[page] = want;
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t addr = (want + 2 * i) & 0xFFFFFF;
    cx4_charge(c, cx4_bus_wait(c, addr));
    uint8_t lo = cx4_bus_read(c, addr);
    uint8_t hi = cx4_bus_read(c, (addr + 1) & 0xFFFFFF);
    c->cache[page][i] = static_cast<uint16_t>(lo | hi << 8);
  }
  return true;
}

static void cx4_run_dma(Cx4* c) {
  for (uint32_t i = 0; i < c->dma_length; i++) {
    uint32_t src = (c->dma_source + i) & 0xFFFFFF;
    uint32_t dst = (c->dma_target + i) & 0xFFFFFF;
    Cx4Region rs = cx4_region(src), rd = cx4_region(dst);
    if ((rs == kRegionRom && rd == kRegionRom) || (rs == kRegionRam && rd == kRegionRam)) {
      c->locked = 1;  // the DMA stays active until $7F53
      return;
    }
    cx4_charge(c, cx4_bus_wait(c, src));
    uint8_t v = cx4_bus_read(c, src);
    cx4_charge(c, cx4_bus_wait(c, dst));
    cx4_bus_write(c, dst, v);
  }
  c->dma_active = 0;
}

// ---- host registers ----

// A DMA stuck by the lock no longer owns the bus: the chip only burns cycles.
static bool cx4_busy(const Cx4* c) {
  return c->cache_load_requested || (c->dma_active && !c->locked) || c->bus_pending;
}

static uint8_t cx4_status(const Cx4* c) {
  uint8_t s = cx4_busy(c) ? 0xC0 : (c->halted ? 0x00 : 0x40);
  return static_cast<uint8_t>(s | (c->i ? 0x02 : 0) | (c->suspended ? 0x01 : 0));
}

uint8_t cx4_host_read(Cx4* c, uint32_t reg) {
  uint32_t r = 0x7C00 | (reg & 0x3FF);
  if (r >= 0x7F40 && r <= 0x7F42) return static_cast<uint8_t>(c->dma_source >> (8 * (r - 0x7F40)));
  if (r == 0x7F43 || r == 0x7F44) return static_cast<uint8_t>(c->dma_length >> (8 * (r - 0x7F43)));
  if (r >= 0x7F45 && r <= 0x7F47) return static_cast<uint8_t>(c->dma_target >> (8 * (r - 0x7F45)));
  if (r == 0x7F48) return c->cache_page;
  if (r >= 0x7F49 && r <= 0x7F4B) return static_cast<uint8_t>(c->program_base >> (8 * (r - 0x7F49)));
  if (r == 0x7F4C) return static_cast<uint8_t>(c->page_lock[0] | c->page_lock[1] << 1);
  if (r == 0x7F4D || r == 0x7F4E) return static_cast<uint8_t>(c->start_page >> (8 * (r - 0x7F4D)));
  if (r == 0x7F4F) return c->start_pc;
  if (r == 0x7F50) return static_cast<uint8_t>(c->rom_wait * 16 + c->ram_wait);
  if (r == 0x7F51) return c->irq_disabled;
  if (r == 0x7F52) return c->rom_config;
  if (r == 0x7F58 || r == 0x7F5A) return 0;
  if (r >= 0x7F53 && r <= 0x7F5F) return cx4_status(c);
  if (r >= 0x7F60 && r <= 0x7F7F) return c->vectors[r - 0x7F60];
  if ((r >= 0x7F80 && r <= 0x7FAF) || (r >= 0x7FC0 && r <= 0x7FEF)) {
    uint32_t k = r - ((r >= 0x7FC0) ? 0x7FC0 : 0x7F80);
    return static_cast<uint8_t>(c->r[k / 3] >> (8 * (k % 3)));
  }
  return 0;
}

static void set_byte(uint32_t& v, uint32_t index, uint8_t b, uint32_t mask) {
  v = ((v & ~(0xFFu << (8 * index))) | uint32_t(b) << (8 * index)) & mask;
}

void cx4_host_write(Cx4* c, uint32_t reg, uint8_t value) {
  uint32_t r = 0x7C00 | (reg & 0x3FF);
  if (r >= 0x7F40 && r <= 0x7F42) {
    set_byte(c->dma_source, r - 0x7F40, value, 0xFFFFFF);
  } else if (r == 0x7F43 || r == 0x7F44) {
    uint32_t v = c->dma_length;
    set_byte(v, r - 0x7F43, value, 0xFFFF);
    c->dma_length = static_cast<uint16_t>(v);
  } else if (r >= 0x7F45 && r <= 0x7F47) {
    set_byte(c->dma_target, r - 0x7F45, value, 0xFFFFFF);
    if (r == 0x7F47 && c->halted) c->dma_active = 1;
  } else if (r == 0x7F48) {
    c->cache_page = value & 1;
    if (c->halted) c->cache_load_requested = 1;
  } else if (r >= 0x7F49 && r <= 0x7F4B) {
    set_byte(c->program_base, r - 0x7F49, value, 0xFFFFFF);
  } else if (r == 0x7F4C) {
    c->page_lock[0] = value & 1;
    c->page_lock[1] = value >> 1 & 1;
  } else if (r == 0x7F4D || r == 0x7F4E) {
    uint32_t v = c->start_page;
    set_byte(v, r - 0x7F4D, value, 0x7FFF);
    c->start_page = static_cast<uint16_t>(v);
  } else if (r == 0x7F4F) {
    c->start_pc = value;
    if (c->halted) {
      c->halted = 0;
      c->pb = c->start_page;
      c->pc = value;
      Cx4StartLogEntry& e = c->start_log[c->start_count % kCx4StartLogSize];
      e.sequence = c->start_count;
      e.page = c->pb;
      e.pc = c->pc;
      e.reserved = 0;
      e.program_base = c->program_base;
      c->start_count++;
    }
  } else if (r == 0x7F50) {
    c->ram_wait = value & 7;
    c->rom_wait = value >> 4 & 7;
  } else if (r == 0x7F51) {
    c->irq_disabled = value & 1;
    if (value & 1) {
      c->i = 0;
      c->irq_line = 0;
    }
  } else if (r == 0x7F52) {
    c->rom_config = value & 1;
  } else if (r == 0x7F53) {
    // Halt and unlock; a DMA stuck by the lock ends with it, or it would
    // lock the chip again on the next slice.
    if (c->locked) c->dma_active = 0;
    c->halted = 1;
    c->locked = 0;
  } else if (r == 0x7F55) {
    c->suspended = 1;
    c->suspend_length = 0;
  } else if (r >= 0x7F56 && r <= 0x7F5C) {
    c->suspended = 1;
    c->suspend_length = static_cast<uint8_t>((r - 0x7F55) * 32);
  } else if (r == 0x7F5D) {
    c->suspended = 0;
    c->suspend_length = 0;
  } else if (r == 0x7F5E) {
    c->i = 0;
  } else if (r >= 0x7F60 && r <= 0x7F7F) {
    c->vectors[r - 0x7F60] = value;
  } else if ((r >= 0x7F80 && r <= 0x7FAF) || (r >= 0x7FC0 && r <= 0x7FEF)) {
    uint32_t k = r - ((r >= 0x7FC0) ? 0x7FC0 : 0x7F80);
    set_byte(c->r[k / 3], k % 3, value, 0xFFFFFF);
  }
}

// ---- CPU window ----

uint8_t cx4_read(Cx4* c, uint32_t address) {
  if (!c) return 0;
  uint32_t off = address & 0xFFFF;
  if (off < 0x6000 || off >= 0x8000) return 0;
  if ((off & 0xFFF) < 0xC00) return c->data_ram[off & 0xFFF];
  return cx4_host_read(c, off & 0x3FF);
}

void cx4_write(Cx4* c, uint32_t address, uint8_t value) {
  if (!c) return;
  uint32_t off = address & 0xFFFF;
  if (off < 0x6000 || off >= 0x8000) return;
  if ((off & 0xFFF) < 0xC00) c->data_ram[off & 0xFFF] = value;
  else cx4_host_write(c, off & 0x3FF, value);
}

bool cx4_owns_bus(const Cx4* c) { return c && cx4_busy(c); }

uint8_t cx4_read_vector_override(Cx4* c, uint32_t address) {
  if (!c) return 0;
  return cx4_host_read(c, 0x340 + (address & 0x3F));
}

uint8_t* cx4_ram_ptr(Cx4* c, uint32_t address) {
  if (!c) return nullptr;
  uint32_t off = address & 0xFFFF;
  if (off < 0x6000 || off >= 0x8000 || (off & 0xFFF) >= 0xC00) return nullptr;
  return &c->data_ram[off & 0xFFF];
}

bool cx4_irq_pending(const Cx4* c) { return c && c->irq_line; }
void cx4_irq_acknowledge(Cx4* c) {
  if (c) c->irq_line = 0;
}

// ---- catch-up ----

static void cx4_slice(Cx4* c) {
  if (c->locked) {
    cx4_charge(c, 1);
  } else if (c->suspended) {
    if (c->suspend_length) {
      uint32_t n = c->suspend_length;
      c->suspended = 0;
      c->suspend_length = 0;
      cx4_charge(c, n);
    } else {
      cx4_charge(c, 1);
    }
  } else if (c->cache_load_requested) {
    cx4_cache(c);
    c->cache_load_requested = 0;
  } else if (c->dma_active) {
    cx4_run_dma(c);
  } else if (c->halted) {
    cx4_charge(c, 1);
  } else {
    cx4_step(c);
  }
}

void cx4_sync(Cx4* c, uint64_t now) {
  if (!c || c->running) return;
  if (now <= c->last_sync) {
    c->last_sync = now;
    return;
  }
  uint64_t delta = now - c->last_sync;
  c->last_sync = now;
  if (delta > kMaxCatchupMaster) {
    std::fprintf(stderr, "[cx4] clock jumped %llu master cycles ahead; re-anchoring\n",
                 static_cast<unsigned long long>(delta));
    c->clock_remainder = 0;
    return;
  }
  uint64_t scaled = delta * kCx4Hz + c->clock_remainder;
  c->clock_remainder = static_cast<uint32_t>(scaled % kMasterHz);
  c->cycle_budget += static_cast<int64_t>(scaled / kMasterHz);
  if (c->cycle_budget <= 0) return;
  if (c->halted && !c->locked && !c->suspended && !c->cache_load_requested && !c->dma_active &&
      c->bus_countdown == 0) {
    c->cycle_budget = 0;
    return;
  }
  c->running = 1;
  int64_t guard = c->cycle_budget + 4096;
  while (c->cycle_budget > 0) {
    if (--guard < 0) {
      if (!s_guard_reported) {
        s_guard_reported = true;
        std::fprintf(stderr, "[cx4] sync guard tripped \xE2\x80\x94 DSP is not converging\n");
      }
      c->cycle_budget = 0;
      break;
    }
    cx4_slice(c);
  }
  c->running = 0;
}

// ---- save state ----

static void cx4_move_state(Cx4* c, StateStream* s);

void cx4_saveload(Cx4* c, StateStream* s) {
  if (!c || !s) return;
  if (s->save) {
    cx4_move_state(c, s);
    return;
  }
  // A short or failed stream must not leave a half-loaded chip behind.
  Cx4* before = static_cast<Cx4*>(std::malloc(sizeof(Cx4)));
  if (before) std::memcpy(before, c, sizeof(Cx4));
  cx4_move_state(c, s);
  if (s->fail && before) std::memcpy(c, before, sizeof(Cx4));
  std::free(before);
}

static void cx4_move_state(Cx4* c, StateStream* s) {
  uint8_t pad[4] = {0, 0, 0, 0};
  state_move(s, c->cache, sizeof c->cache);
  state_move(s, c->data_ram, sizeof c->data_ram);
  state_field(s, c->pb);
  state_field(s, c->pc);
  state_field(s, c->n);
  state_field(s, c->z);
  state_field(s, c->cy);
  state_field(s, c->v);
  state_field(s, c->i);
  state_field(s, c->a);
  state_move(s, pad, 4);
  state_field(s, c->mul);
  state_field(s, c->mdr);
  state_field(s, c->rom_data);
  state_field(s, c->ram_data);
  state_field(s, c->mar);
  state_field(s, c->dpr);
  state_move(s, c->r, sizeof c->r);
  state_field(s, c->p);  // first two of the four reserved bytes
  state_move(s, pad, 2);
  state_field(s, c->locked);
  state_field(s, c->halted);
  state_field(s, c->irq_disabled);
  state_field(s, c->rom_config);
  state_move(s, c->vectors, sizeof c->vectors);
  state_field(s, c->rom_wait);
  state_field(s, c->ram_wait);
  state_field(s, c->suspended);
  state_field(s, c->suspend_length);
  state_field(s, c->cache_load_requested);
  state_field(s, c->cache_page);
  state_field(s, c->page_lock[0]);
  state_field(s, c->page_lock[1]);
  state_move(s, c->page_tag, sizeof c->page_tag);
  state_field(s, c->program_base);
  state_field(s, c->start_page);
  state_field(s, c->start_pc);
  state_move(s, pad, 1);
  state_field(s, c->dma_active);
  state_move(s, pad, 3);
  state_field(s, c->dma_source);
  state_field(s, c->dma_target);
  state_field(s, c->dma_length);
  state_move(s, pad, 2);
  state_field(s, c->bus_pending);
  state_field(s, c->bus_read_pending);
  state_field(s, c->bus_write_pending);
  state_field(s, c->bus_countdown);
  state_field(s, c->bus_address);
  state_move(s, c->stack, sizeof c->stack);
  state_field(s, c->irq_line);
  state_field(s, c->cycle_budget);
  state_field(s, c->clock_remainder);
  if (s->save) return;
  // Keep every loaded value inside the ranges the chip works with.
  c->pb &= 0x7FFF;
  c->p &= 0x7FFF;
  c->a &= 0xFFFFFF;
  c->mul &= 0xFFFFFFFFFFFFull;
  c->rom_data &= 0xFFFFFF;
  c->ram_data &= 0xFFFFFF;
  c->mar &= 0xFFFFFF;
  c->dpr &= 0xFFFFFF;
  for (uint32_t& r : c->r) r &= 0xFFFFFF;
  for (uint32_t& e : c->stack) e &= 0x7FFFFF;
  c->cache_page &= 1;
  c->page_lock[0] &= 1;
  c->page_lock[1] &= 1;
  c->rom_wait &= 7;
  c->ram_wait &= 7;
  c->start_page &= 0x7FFF;
  c->program_base &= 0xFFFFFF;
  c->dma_source &= 0xFFFFFF;
  c->dma_target &= 0xFFFFFF;
  c->bus_address &= 0xFFFFFF;
  c->clock_remainder %= kMasterHz;
  // Between catch-ups the budget is never positive; its debt is at most a
  // few long DMAs. A damaged value would otherwise stall the next catch-up.
  if (c->cycle_budget > 0) c->cycle_budget = 0;
  if (c->cycle_budget < -kMaxDebt) c->cycle_budget = -kMaxDebt;
}

void cx4_saveload_clock(Cx4* c, StateStream* s) {
  if (!c || !s) return;
  state_field(s, c->last_sync);
}

// ---- diagnostics ----

uint32_t cx4_firmware_loaded(const Cx4* c) { return c ? c->data_rom_ready : 0; }
uint32_t cx4_locked(const Cx4* c) { return c ? c->locked : 0; }
uint64_t cx4_instructions_executed(const Cx4* c) { return c ? c->instructions : 0; }
uint32_t cx4_run_ring_count(const Cx4* c) { return c ? c->start_count : 0; }

uint32_t cx4_run_ring_copy(const Cx4* c, Cx4StartLogEntry* out, uint32_t max) {
  if (!c || !out) return 0;
  uint32_t n = c->start_count < kCx4StartLogSize ? c->start_count : kCx4StartLogSize;
  if (max < n) n = max;
  for (uint32_t k = 0; k < n; k++) out[k] = c->start_log[(c->start_count - n + k) % kCx4StartLogSize];
  return n;
}
