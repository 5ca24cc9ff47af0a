// GSU record, its view of memory, the clock, the ROM/RAM buffers, the
// instruction cache, the host registers, the save state and the job log.
#include "snes/coproc/superfx.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/state_stream.h"
#include "snes/coproc/superfx_internal.h"

// What the CPU reads from ROM while the GSU owns it.
static const uint8_t v_0[16] = {0, 1, 0, 1, 4, 1, 0, 1, 0, 1, 8, 1, 0, 1, 12, 1};

// Process-wide job log: which GSU jobs ran, and when.
static SuperFxJob s_jobs[kSuperFxJobLogSize];
static uint64_t s_job_head;
static const SuperFx* s_job_owner;

static uint32_t mask_for(uint32_t size) {
  // The mapping assumes a power of two; other sizes mirror at the next power
  // of two and read 0 past their end (see sfx_ram_index / rom_at).
  if (size == 0) return 0;
  uint32_t m = 1;
  while (m < size && m < 0x80000000u) m <<= 1;
  return m >= size ? m - 1 : 0xFFFFFFFFu;
}

static uint8_t rom_at(const SuperFx* s, uint32_t index) {
  index &= s->rom_mask;
  return (s->rom && index < s->rom_size) ? s->rom[index] : 0;
}

bool sfx_ram_index(const SuperFx* s, uint32_t addr, uint32_t* index) {
  uint32_t bank = (addr >> 16) & 0xFF;
  if (bank != 0x70 && bank != 0x71) return false;
  uint32_t i = addr & s->ram_mask;
  if (!s->ram || i >= s->ram_size) return false;
  *index = i;
  return true;
}

uint8_t sfx_mem_read(const SuperFx* s, uint32_t addr) {
  uint32_t bank = (addr >> 16) & 0xFF;
  uint32_t off = addr & 0xFFFF;
  if (bank <= 0x3F) return rom_at(s, (bank & 0x3F) * 0x8000u + (off & 0x7FFF));
  if (bank <= 0x5F) return rom_at(s, addr & 0xFFFFFF);
  uint32_t i;
  if (sfx_ram_index(s, addr, &i)) return s->ram[i];
  return 0;
}

static void ram_write(SuperFx* s, uint32_t addr, uint8_t v) {
  uint32_t i;
  if (sfx_ram_index(s, addr, &i)) s->ram[i] = v;
}

void sfx_step_clocks(SuperFx* s, uint32_t n) {
  s->cycle_budget -= n;
  if (s->rom_buffer_countdown) {
    if (s->rom_buffer_countdown <= n) {
      s->rom_buffer_countdown = 0;
      s->sfr &= ~kSfrR;
      s->rom_buffer = sfx_mem_read(s, ((uint32_t)s->rombr << 16) | s->r[14].value);
    } else {
      s->rom_buffer_countdown -= n;
    }
  }
  if (s->ram_buffer_countdown) {
    if (s->ram_buffer_countdown <= n) {
      s->ram_buffer_countdown = 0;
      ram_write(s, ((0x70u + s->rambr) << 16) | s->ram_buffer_addr, s->ram_buffer);
    } else {
      s->ram_buffer_countdown -= n;
    }
  }
}

void sfx_wait_rom_buffer(SuperFx* s) {
  if (s->rom_buffer_countdown) sfx_step_clocks(s, s->rom_buffer_countdown);
}

void sfx_wait_ram_buffer(SuperFx* s) {
  if (s->ram_buffer_countdown) sfx_step_clocks(s, s->ram_buffer_countdown);
}

void sfx_start_rom_fetch(SuperFx* s) {
  s->sfr |= kSfrR;
  s->rom_buffer_countdown = sfx_access(s);
}

void sfx_invalidate_cache(SuperFx* s) { std::memset(s->cache_valid, 0, sizeof s->cache_valid); }

void sfx_set_reg(SuperFx* s, int n, uint16_t v) {
  s->r[n].value = v;
  s->r[n].written = 1;
}

uint8_t sfx_read_opcode(SuperFx* s, uint16_t addr) {
  uint16_t rel = (uint16_t)(addr - s->cbr);
  if (rel < 512) {
    uint32_t line = rel >> 4;
    if (s->cache_valid[line]) {
      sfx_step_clocks(s, (s->clsr & 1) ? 1 : 2);
    } else {
      uint16_t base = (uint16_t)((s->cbr + line * 16) & 0xFFF0);
      for (uint32_t i = 0; i < 16; i++) {
        sfx_step_clocks(s, sfx_access(s));
        s->cache[line * 16 + i] = sfx_mem_read(s, ((uint32_t)s->pbr << 16) | (uint16_t)(base + i));
      }
      s->cache_valid[line] = 1;
    }
    return s->cache[rel];
  }
  if (s->pbr < 0x60)
    sfx_wait_rom_buffer(s);
  else
    sfx_wait_ram_buffer(s);
  sfx_step_clocks(s, sfx_access(s));
  return sfx_mem_read(s, ((uint32_t)s->pbr << 16) | addr);
}

uint8_t sfx_fetch_operand(SuperFx* s) {
  uint8_t v = s->pipeline;
  s->r[15].value++;
  s->pipeline = sfx_read_opcode(s, s->r[15].value);
  s->fetch_address = ((uint32_t)s->pbr << 16) | s->r[15].value;
  return v;
}

uint8_t sfx_ram_load(SuperFx* s, uint16_t addr) {
  sfx_wait_ram_buffer(s);
  return sfx_mem_read(s, ((0x70u + s->rambr) << 16) | addr);
}

void sfx_ram_store_byte(SuperFx* s, uint16_t addr, uint8_t v) {
  sfx_wait_ram_buffer(s);
  s->ram_buffer_addr = addr;
  s->ram_buffer = v;
  s->ram_buffer_countdown = sfx_access(s);
}

void sfx_ram_store_word(SuperFx* s, uint16_t addr, uint16_t v) {
  sfx_ram_store_byte(s, addr, (uint8_t)v);
  sfx_wait_ram_buffer(s);
  sfx_ram_store_byte(s, addr ^ 1, (uint8_t)(v >> 8));
}

void sfx_on_stop(SuperFx* s) {
  if (!(s->cfgr & 0x80)) {
    s->sfr |= kSfrIrq;
    s->irq_line = 1;
  }
  if (s_job_owner == s && s_job_head > 0) {
    SuperFxJob& j = s_jobs[(s_job_head - 1) % kSuperFxJobLogSize];
    if (j.stop_master == 0) {
      int64_t b = s->cycle_budget > 0 ? s->cycle_budget : 0;
      j.stop_master = s->last_sync - (uint64_t)b;
    }
  }
}

void sfx_run_one(SuperFx* s) {
  if (!(s->sfr & kSfrGo)) {
    sfx_step_clocks(s, 6);
    return;
  }
  // Only writes made by this step's instruction count as jumps or R14 loads;
  // host writes already took effect when they were made.
  s->r[14].written = 0;
  s->r[15].written = 0;
  if (s->hook_count && sfx_offer_hooks(s)) return;
  SuperFxRingEntry& e = s->ring[s->instructions & 255];
  e.count = s->instructions;
  e.r15 = s->r[15].value;
  e.sfr = s->sfr;
  e.pbr = s->pbr;
  s->instructions++;
  uint8_t op = s->pipeline;
  e.opcode = op;
  s->pipeline = sfx_read_opcode(s, s->r[15].value);
  s->fetch_address = ((uint32_t)s->pbr << 16) | s->r[15].value;
  sfx_instruction(s, op);
  if (!(s->sfr & kSfrGo)) s->fetch_address = 0xFFFFFFFFu;
  if (s->r[14].written) {
    s->r[14].written = 0;
    sfx_start_rom_fetch(s);
  }
  if (s->r[15].written)
    s->r[15].written = 0;
  else
    s->r[15].value++;
}

static void init_fields(SuperFx* s) {
  s->vcr = 4;
  s->pipeline = 0x01;
  s->pixel_cache[0].group = 0xFFFF;
  s->pixel_cache[1].group = 0xFFFF;
  s->fetch_address = 0xFFFFFFFFu;
}

SuperFx* superfx_create(uint8_t* rom, uint32_t rom_size, uint8_t* ram, uint32_t ram_size) {
  SuperFx* s = static_cast<SuperFx*>(std::calloc(1, sizeof(SuperFx)));
  if (!s) return nullptr;
  s->rom = rom;
  s->rom_size = rom ? rom_size : 0;
  s->rom_mask = mask_for(s->rom_size);
  s->ram = ram;
  s->ram_size = ram ? ram_size : 0;
  s->ram_mask = mask_for(s->ram_size);
  init_fields(s);
  return s;
}

void superfx_destroy(SuperFx* s) {
  if (!s) return;
  sfx_enh_free(s);
  std::free(s->hooks);
  if (s_job_owner == s) s_job_owner = nullptr;
  std::free(s);
}

void superfx_reset(SuperFx* s) {
  if (!s) return;
  // Everything from the registers to the fetch address goes back to zero;
  // bindings, hooks and the enhancement state survive.
  std::memset(&s->r, 0, offsetof(SuperFx, hooks) - offsetof(SuperFx, r));
  s->redirect_requested = 0;
  init_fields(s);
  sfx_enh_on_reset(s);
}

void superfx_sync(SuperFx* s, uint64_t now) {
  if (!s) return;
  if (now < s->last_sync) {
    s->last_sync = now;
    s->cycle_budget = 0;
    return;
  }
  s->cycle_budget += (int64_t)(now - s->last_sync);
  s->last_sync = now;
  if (s->cycle_budget < 6) return;
  uint32_t steps = 0;
  while (steps < kSfxMaxSyncSteps && s->cycle_budget > 5) {
    if (!(s->sfr & kSfrGo)) {
      // Stopped: every step charges 6 cycles and nothing else happens, so
      // the whole run of idle steps is one charge.
      uint64_t n = (uint64_t)s->cycle_budget / 6;
      if (n > kSfxMaxSyncSteps - steps) n = kSfxMaxSyncSteps - steps;
      sfx_step_clocks(s, (uint32_t)(n * 6));
      steps += (uint32_t)n;
    } else {
      sfx_run_one(s);
      steps++;
    }
    if (s->enhancement_mode) sfx_enh_after_step(s);
  }
}

uint8_t superfx_cpu_read_rom(SuperFx* s, uint32_t offset) {
  if ((s->sfr & kSfrGo) && (s->scmr & 0x10)) return v_0[offset & 0xF];
  return rom_at(s, offset);
}

uint8_t superfx_cpu_read_ram(SuperFx* s, uint32_t offset, uint8_t open_bus) {
  if ((s->sfr & kSfrGo) && (s->scmr & 0x08)) return open_bus;
  uint32_t i = offset & s->ram_mask;
  return (s->ram && i < s->ram_size) ? s->ram[i] : open_bus;
}

void superfx_cpu_write_ram(SuperFx* s, uint32_t offset, uint8_t value) {
  if ((s->sfr & kSfrGo) && (s->scmr & 0x08)) return;  // the GSU owns the RAM
  uint32_t i = offset & s->ram_mask;
  if (s->ram && i < s->ram_size) s->ram[i] = value;
}

bool superfx_irq_pending(const SuperFx* s) { return s && s->irq_line; }

uint8_t superfx_cpu_read_io(SuperFx* s, uint16_t address) {
  uint16_t a = address % 0x400;
  if (a < 0x20) {
    uint16_t v = s->r[a >> 1].value;
    return (a & 1) ? (uint8_t)(v >> 8) : (uint8_t)v;
  }
  if (a >= 0x100 && a < 0x300) return s->cache[(a - 0x100 + s->cbr) & 0x1FF];
  switch (a) {
    case 0x30:
      return (uint8_t)s->sfr;
    case 0x31: {
      uint8_t v = (uint8_t)(s->sfr >> 8);
      s->sfr &= ~kSfrIrq;
      s->irq_line = 0;
      return v;
    }
    case 0x34:
      return s->pbr;
    case 0x36:
      return s->rombr;
    case 0x3B:
      return s->vcr;
    case 0x3C:
      return s->rambr;
    case 0x3E:
      return (uint8_t)s->cbr;
    case 0x3F:
      return (uint8_t)(s->cbr >> 8);
    default:
      return 0;
  }
}

static void job_open(SuperFx* s) {
  s_job_owner = s;
  SuperFxJob& j = s_jobs[s_job_head % kSuperFxJobLogSize];
  j.start_master = s->last_sync;
  j.stop_master = 0;
  j.pc24 = ((uint32_t)s->pbr << 16) | s->r[15].value;
  j.reserved = 0;
  s_job_head++;
}

void superfx_cpu_write_io(SuperFx* s, uint16_t address, uint8_t value) {
  uint16_t a = address % 0x400;
  if (a < 0x20) {
    int n = a >> 1;
    uint16_t v = s->r[n].value;
    v = (a & 1) ? (uint16_t)((v & 0x00FF) | (value << 8)) : (uint16_t)((v & 0xFF00) | value);
    sfx_set_reg(s, n, v);
    if (n == 14) sfx_start_rom_fetch(s);
    if (a == 0x1F) {
      s->sfr |= kSfrGo;
      job_open(s);
      sfx_enh_on_start(s);
    }
    return;
  }
  if (a >= 0x100 && a < 0x300) {
    uint32_t i = (a - 0x100 + s->cbr) & 0x1FF;
    s->cache[i] = value;
    if ((i & 0xF) == 0xF) s->cache_valid[i >> 4] = 1;
    return;
  }
  switch (a) {
    case 0x30: {
      bool was_go = s->sfr & kSfrGo;
      s->sfr = (uint16_t)((s->sfr & 0xFF00) | value);
      if (was_go && !(s->sfr & kSfrGo)) {
        s->cbr = 0;
        sfx_invalidate_cache(s);
      }
      break;
    }
    case 0x31:
      s->sfr = (uint16_t)((s->sfr & 0x00FF) | (value << 8));
      break;
    case 0x33:
      s->bramr = value & 1;
      break;
    case 0x34:
      s->pbr = value & 0x7F;
      sfx_invalidate_cache(s);
      break;
    case 0x37:
      s->cfgr = value & 0xA0;
      break;
    case 0x38:
      s->scbr = value;
      break;
    case 0x39:
      s->clsr = value & 1;
      break;
    case 0x3A:
      s->scmr = value & 0x3F;
      break;
    default:
      break;
  }
}

// ---- save state ----

namespace {
struct Packer {
  uint8_t* p;
  size_t at;
  bool save;
  template <typename T>
  void f(T& v) {
    if (save)
      std::memcpy(p + at, &v, sizeof v);
    else
      std::memcpy(&v, p + at, sizeof v);
    at += sizeof v;
  }
  void bytes(void* v, size_t n) {
    if (save)
      std::memcpy(p + at, v, n);
    else
      std::memcpy(v, p + at, n);
    at += n;
  }
  void skip(size_t n) {
    if (save) std::memset(p + at, 0, n);
    at += n;
  }
};
}  // namespace

static void pack_state(SuperFx* s, uint8_t* buf, bool save) {
  Packer k{buf, 0, save};
  for (auto& r : s->r) {
    k.f(r.value);
    k.f(r.written);
    k.skip(1);
  }
  k.f(s->sfr);
  k.f(s->pbr);
  k.f(s->rombr);
  k.f(s->rambr);
  k.skip(1);
  k.f(s->cbr);
  k.f(s->scbr);
  k.f(s->scmr);
  k.f(s->colr);
  k.f(s->por);
  k.f(s->bramr);
  k.f(s->vcr);
  k.f(s->cfgr);
  k.f(s->clsr);
  k.f(s->pipeline);
  k.skip(1);
  k.f(s->ram_addr_latch);
  k.f(s->sreg);
  k.f(s->dreg);
  k.skip(2);
  k.f(s->rom_buffer_countdown);
  k.f(s->rom_buffer);
  k.skip(3);
  k.f(s->ram_buffer_countdown);
  k.f(s->ram_buffer_addr);
  k.f(s->ram_buffer);
  k.bytes(s->cache, sizeof s->cache);
  k.bytes(s->cache_valid, sizeof s->cache_valid);
  k.skip(1);
  for (auto& c : s->pixel_cache) {
    k.f(c.group);
    k.f(c.mask);
    k.bytes(c.colour, 8);
    k.skip(1);
  }
  k.f(s->last_sync);
  k.f(s->cycle_budget);
  k.f(s->irq_line);
  k.skip(7);
}

void superfx_saveload(SuperFx* s, StateStream* st) {
  if (!s || !st) return;
  uint8_t buf[kSuperFxStateBytes];
  if (st->save) {
    pack_state(s, buf, true);
    state_move(st, buf, sizeof buf);
    return;
  }
  uint8_t before[kSuperFxStateBytes];
  pack_state(s, before, true);
  state_move(st, buf, sizeof buf);
  if (st->fail) return;
  pack_state(s, buf, false);
  // Keep loaded values inside the ranges the core relies on.
  s->sreg &= 15;
  s->dreg &= 15;
  s->pbr &= 0x7F;
  s->rombr &= 0x7F;
  s->rambr &= 1;
  s->cfgr &= 0xA0;
  s->clsr &= 1;
  s->scmr &= 0x3F;
  for (auto& v : s->cache_valid) v = v ? 1 : 0;
  uint32_t cap = 64;  // a buffer wait never exceeds a few accesses
  if (s->rom_buffer_countdown > cap) s->rom_buffer_countdown = cap;
  if (s->ram_buffer_countdown > cap) s->ram_buffer_countdown = cap;
  pack_state(s, buf, true);
  if (std::memcmp(before, buf, sizeof buf) != 0) {
    s->fetch_address =
        (s->sfr & kSfrGo) ? (((uint32_t)s->pbr << 16) | (uint16_t)(s->r[15].value - 1)) : 0xFFFFFFFFu;
    s->redirect_requested = 0;
  }
}

int superfx_job_log(SuperFxJob* out, int max) {
  if (!out || max <= 0) return 0;
  uint64_t n = s_job_head;
  if (n > kSuperFxJobLogSize) n = kSuperFxJobLogSize;
  if (n > (uint64_t)max) n = (uint64_t)max;
  for (uint64_t i = 0; i < n; i++) out[i] = s_jobs[(s_job_head - n + i) % kSuperFxJobLogSize];
  return (int)n;
}

// ---- inspection ----

bool superfx_is_running(const SuperFx* s) { return s && (s->sfr & kSfrGo); }

uint16_t superfx_reg(const SuperFx* s, int n) { return (s && n >= 0 && n < 16) ? s->r[n].value : 0; }

void superfx_set_reg(SuperFx* s, int n, uint16_t value) {
  if (!s || n < 0 || n >= 16) return;
  sfx_set_reg(s, n, value);
  if (n == 14) sfx_start_rom_fetch(s);
}

uint8_t superfx_ram_peek(const SuperFx* s, uint32_t offset) {
  if (!s) return 0;
  if (s->ram_buffer_countdown && s->ram_buffer_addr == (offset & 0xFFFF) && ((offset >> 16) & 1) == s->rambr)
    return s->ram_buffer;
  return sfx_mem_read(s, ((0x70u + s->rambr) << 16) | (offset & 0xFFFF));
}
