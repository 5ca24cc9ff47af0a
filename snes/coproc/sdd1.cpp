// S-DD1 registers, memory controller, DMA and CPU-read interception and the
// save block.
#include "snes/coproc/sdd1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/state_stream.h"
#include "snes/coproc/sdd1_internal.h"

constexpr uint32_t kMaxBlock = 65536;

static bool debug_on() {
  static int cached = -1;
  if (cached < 0) cached = std::getenv("RERIRERIRU_SDD1_DEBUG") != nullptr ? 1 : 0;
  return cached == 1;
}

static bool mmc_map_on() {
  static int cached = -1;
  if (cached < 0) {
    const char* v = std::getenv("RERIRERIRU_MMC_MAP");
    cached = (v && v[0] != '0') ? 1 : 0;
  }
  return cached == 1;
}

static void print_first16(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n && i < 16; i++) std::fprintf(stderr, "%02X ", p[i]);
  std::fprintf(stderr, "\n");
}

static void drop_channel_buffer(Sdd1DmaChannel& c) {
  std::free(c.buffer);
  c.buffer = nullptr;
  c.buffer_size = 0;
  c.read_pos = 0;
}

static void drop_slot_buffer(Sdd1CpuSlot& c) {
  std::free(c.buffer);
  c.buffer = nullptr;
  c.buffer_size = 0;
  c.read_pos = 0;
}

static void reset_registers(Sdd1* s) {
  s->r4800 = 0;
  s->r4801 = 0;
  s->r4804 = 0;
  s->r4805 = 1;
  s->r4806 = 2;
  s->r4807 = 3;
}

Sdd1* sdd1_create(uint8_t* rom, uint32_t rom_size, uint8_t* sram, uint32_t sram_size) {
  (void)sram;
  (void)sram_size;
  Sdd1* s = static_cast<Sdd1*>(std::calloc(1, sizeof(Sdd1)));
  if (!s) return nullptr;
  s->rom = rom;
  s->rom_size = rom ? rom_size : 0;
  reset_registers(s);
  return s;
}

void sdd1_reset(Sdd1* s) {
  if (!s) return;
  reset_registers(s);
  for (auto& c : s->channel) {
    drop_channel_buffer(c);
    c = Sdd1DmaChannel{};
  }
  for (auto& c : s->slot) {
    drop_slot_buffer(c);
    c = Sdd1CpuSlot{};
  }
}

void sdd1_destroy(Sdd1* s) {
  if (!s) return;
  sdd1_reset(s);
  std::free(s);
}

void sdd1_sync() {}

uint8_t sdd1_read(Sdd1* s, uint16_t offset) {
  if (!s) return 0;
  switch (offset & 0x0F) {
    case 0:
      return s->r4800;
    case 1:
      return s->r4801;
    case 4:
      return s->r4804;
    case 5:
      return s->r4805;
    case 6:
      return s->r4806;
    case 7:
      return s->r4807;
    default:
      return 0;
  }
}

static void update_slots(Sdd1* s) {
  uint8_t e = s->r4800 & s->r4801;
  for (int k = 0; k < 8; k++) {
    Sdd1CpuSlot& c = s->slot[k];
    if (e & (1 << k)) {
      c.active = 1;
    } else if (c.active) {
      drop_slot_buffer(c);
      c.active = 0;
    }
  }
}

void sdd1_write(Sdd1* s, uint16_t offset, uint8_t value) {
  if (!s) return;
  uint32_t r = offset & 0x0F;
  if (r <= 1 && debug_on()) {
    static int n = 0;
    if (n < 30) {
      n++;
      std::fprintf(stderr, "[SDD1_WRITE] $480%d=$%02X (raw=$%04X)\n", (int)r, value, offset);
    }
  }
  switch (r) {
    case 0:
      s->r4800 = value;
      break;
    case 1:
      s->r4801 = value;
      update_slots(s);
      break;
    case 4:
      s->r4804 = value & 0x8F;
      break;
    case 5:
      s->r4805 = value & 0x8F;
      break;
    case 6:
      s->r4806 = value & 0x8F;
      break;
    case 7:
      s->r4807 = value & 0x8F;
      break;
    default:
      break;
  }
}

int32_t sdd1_mmc_offset(Sdd1* s, uint32_t address) {
  if (!s) return -1;
  uint32_t bank = (address >> 16) & 0xFF;
  if (bank < 0xC0) return -1;
  const uint8_t regs[4] = {s->r4804, s->r4805, s->r4806, s->r4807};
  uint32_t off = ((uint32_t)(regs[(bank >> 4) & 3] & 0x0F) << 20) | (address & 0xFFFFF);
  if (mmc_map_on()) {
    uint32_t page = address & 0xFFF000;
    static int n = 0;
    if ((page == 0xC20000 || page == 0xC2D000 || page == 0xCA6000) && n < 50) {
      n++;
      std::fprintf(stderr, "[MMC_MAP] addr24=%06X off=%06X p4=%02X p5=%02X p6=%02X p7=%02X\n",
                   address & 0xFFFFFF, off, s->r4804, s->r4805, s->r4806, s->r4807);
    }
  }
  return off < s->rom_size ? (int32_t)off : -1;
}

uint8_t sdd1_mmc_read(Sdd1* s, uint32_t address) {
  int32_t off = sdd1_mmc_offset(s, address);
  uint8_t v = off >= 0 ? s->rom[off] : 0;
  if (s && debug_on()) {
    static int n = 0;
    if (n < 50) {
      n++;
      std::fprintf(
          stderr,
          "[SDD1_MMC_READ] addr24=%06X -> linear_off=%06X rom_size=%u byte=%02X (r4804=%02X r4805=%02X "
          "r4806=%02X r4807=%02X)\n",
          address & 0xFFFFFF, (unsigned)off & 0xFFFFFF, s->rom_size, v, s->r4804, s->r4805, s->r4806,
          s->r4807);
    }
  }
  return v;
}

int32_t sdd1_lorom_window_offset(Sdd1* s, uint8_t bank, uint16_t offset) {
  if (!s || offset < 0x8000 || (bank & 0x40)) return -1;
  uint32_t b = bank & 0x7F;
  if (bank >= 0x20 && bank <= 0x3F && (s->r4805 & 0x80)) b = bank & 0x1F;
  if (bank >= 0xA0 && bank <= 0xBF && (s->r4807 & 0x80)) b = bank & 0x1F;
  uint32_t off = (b << 15) | (offset & 0x7FFF);
  return off < s->rom_size ? (int32_t)off : -1;
}

void sdd1_dma_channel_write(Sdd1* s, uint16_t reg, uint8_t value) {
  if (!s) return;
  int n = (reg >> 4) & 7;
  Sdd1CpuSlot& c = s->slot[n];
  switch (reg & 0x0F) {
    case 2:
      c.address = (c.address & 0xFFFF00) | value;
      break;
    case 3:
      c.address = (c.address & 0xFF00FF) | ((uint32_t)value << 8);
      break;
    case 4:
      c.address = (c.address & 0x00FFFF) | ((uint32_t)value << 16);
      break;
    case 5:
      c.count = (uint16_t)((c.count & 0xFF00) | value);
      break;
    case 6:
      c.count = (uint16_t)((c.count & 0x00FF) | (value << 8));
      break;
    default:
      return;
  }
  if (debug_on()) {
    static int cnt = 0;
    if (cnt < 30) {
      cnt++;
      std::fprintf(stderr, "[SDD1_CH_WRITE] ch%d $%04X=$%02X\n", n, reg, value);
    }
  }
}

static uint8_t read_controller(void* ctx, uint32_t addr) {
  Sdd1* s = static_cast<Sdd1*>(ctx);
  int32_t off = sdd1_mmc_offset(s, addr & 0xFFFFFF);
  return off >= 0 ? s->rom[off] : 0;
}

// Decompresses a whole block into a new buffer; null when memory runs out.
static uint8_t* decompress_block(Sdd1* s, uint32_t address, uint32_t length, uint32_t* consumed_end) {
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!buf) return nullptr;
  sdd1_decode(read_controller, s, address & 0xFFFFFF, buf, length, debug_on(), consumed_end);
  return buf;
}

void sdd1_dma_init(Sdd1* s, int channel, uint32_t source, uint16_t count) {
  if (!s || channel < 0 || channel > 7) return;
  uint8_t bit = (uint8_t)(1u << channel);
  if (!(s->r4800 & s->r4801 & bit) || !s->rom) return;
  Sdd1DmaChannel& c = s->channel[channel];
  drop_channel_buffer(c);
  c.active = 1;
  c.start_address = source & 0xFFFFFF;
  c.current_address = source & 0xFFFFFF;
  c.bytes_remaining = count ? count : kMaxBlock;
  c.buffer_valid = 0;
}

bool sdd1_dma_active(Sdd1* s, int channel) {
  if (!s || channel < 0 || channel > 7) return false;
  return s->channel[channel].active && s->channel[channel].bytes_remaining;
}

uint8_t sdd1_dma_get_byte(Sdd1* s, int channel) {
  if (!s || channel < 0 || channel > 7) return 0;
  Sdd1DmaChannel& c = s->channel[channel];
  if (!c.active || !c.bytes_remaining) return 0;
  uint8_t bit = (uint8_t)(1u << channel);
  if (!c.buffer_valid) {
    uint32_t len = c.bytes_remaining > kMaxBlock ? kMaxBlock : c.bytes_remaining;
    uint32_t end = c.current_address;
    uint8_t* buf = decompress_block(s, c.current_address, len, &end);
    if (!buf) {
      c.active = 0;
      s->r4801 &= (uint8_t)~bit;
      return 0;
    }
    drop_channel_buffer(c);
    c.buffer = buf;
    c.buffer_size = len;
    c.read_pos = 0;
    c.buffer_valid = 1;
    c.current_address = end & 0xFFFFFF;
    if (debug_on()) {
      static int n = 0;
      if (n < 10) {
        n++;
        std::fprintf(stderr, "[SDD1_DECOMP] ch%d src=%06X size=%u decomp=%u first16: ", channel,
                     c.start_address, c.bytes_remaining, len);
        print_first16(buf, len);
      }
    }
  }
  uint8_t v = 0;
  if (c.buffer && c.read_pos < c.buffer_size) v = c.buffer[c.read_pos++];
  if (--c.bytes_remaining == 0) {
    c.active = 0;
    s->r4801 &= (uint8_t)~bit;
  }
  return v;
}

uint32_t sdd1_dma_src_addr(Sdd1* s, int channel) {
  if (!s || channel < 0 || channel > 7) return 0;
  return s->channel[channel].start_address;
}

bool sdd1_cpu_read(Sdd1* s, uint32_t address, uint8_t* out) {
  if (!s || !out) return false;
  uint8_t e = s->r4800 & s->r4801;
  if (!e) return false;
  address &= 0xFFFFFF;
  if (debug_on()) {
    static int n = 0;
    if (n < 20) {
      n++;
      std::fprintf(stderr, "[SDD1_CPU_READ] addr=%06X en=$%02X r4800=$%02X r4801=$%02X\n", address, e,
                   s->r4800, s->r4801);
    }
  }
  for (int k = 0; k < 8; k++) {
    if (!(e & (1 << k))) continue;
    Sdd1CpuSlot& c = s->slot[k];
    if ((c.address & 0xFFFFFF) != address) continue;
    if (!c.buffer) {
      uint32_t len = c.count ? c.count : kMaxBlock;
      uint8_t* buf = decompress_block(s, address, len, nullptr);
      if (!buf) return false;
      c.buffer = buf;
      c.buffer_size = len;
      c.read_pos = 0;
      c.active = 1;
      if (debug_on()) {
        static int n = 0;
        if (n < 10) {
          n++;
          std::fprintf(stderr, "[SDD1_CPU_DECOMP] ch%d addr=%06X size=%u first16: ", k, address, len);
          print_first16(buf, len);
        }
      }
    }
    *out = c.read_pos < c.buffer_size ? c.buffer[c.read_pos] : 0;
    c.read_pos++;
    if (c.read_pos >= c.buffer_size) {
      drop_slot_buffer(c);
      s->r4801 &= (uint8_t) ~(1u << k);
      c.active = 0;
    }
    return true;
  }
  return false;
}

// ---- save state ----

// Moves a buffer as (size, bytes, read position); on load validates and
// allocates. False when the stream failed or held impossible values.
static bool move_buffer(StateStream* st, uint8_t** buf, uint32_t* size, uint32_t* pos) {
  if (st->save) {
    uint32_t n = *buf ? *size : 0;
    uint32_t p = *buf ? *pos : 0;
    state_field(st, n);
    if (n) state_move(st, *buf, n);
    state_field(st, p);
    return !st->fail;
  }
  uint32_t n = 0, p = 0;
  state_field(st, n);
  if (st->fail || n > kMaxBlock) return false;
  uint8_t* b = nullptr;
  if (n) {
    b = static_cast<uint8_t*>(std::malloc(n));
    if (!b) return false;
    state_move(st, b, n);
  }
  state_field(st, p);
  if (st->fail || p > n) {
    std::free(b);
    return false;
  }
  *buf = b;
  *size = n;
  *pos = p;
  return true;
}

void sdd1_saveload(Sdd1* s, StateStream* st) {
  if (!s || !st) return;
  if (!st->save) sdd1_reset(s);
  state_field(st, s->r4800);
  state_field(st, s->r4801);
  state_field(st, s->r4804);
  state_field(st, s->r4805);
  state_field(st, s->r4806);
  state_field(st, s->r4807);
  for (auto& c : s->channel) {
    state_field(st, c.active);
    state_field(st, c.start_address);
    state_field(st, c.current_address);
    state_field(st, c.bytes_remaining);
    state_field(st, c.buffer_valid);
  }
  // The decompressed buffers and the CPU read slots travel too, so that a
  // transfer or CPU read stream in progress continues after a load.
  bool ok = !st->fail;
  for (auto& c : s->channel)
    if (ok) ok = move_buffer(st, &c.buffer, &c.buffer_size, &c.read_pos);
  for (auto& c : s->slot) {
    if (!ok) break;
    state_field(st, c.address);
    state_field(st, c.count);
    state_field(st, c.active);
    ok = !st->fail && move_buffer(st, &c.buffer, &c.buffer_size, &c.read_pos);
  }
  if (st->save) return;
  if (!ok) {
    sdd1_reset(s);
    RtlStateStreamFail(st);
    return;
  }
  for (auto& c : s->channel) {
    c.active = c.active ? 1 : 0;
    c.buffer_valid = c.buffer_valid ? 1 : 0;
    c.start_address &= 0xFFFFFF;
    c.current_address &= 0xFFFFFF;
    if (c.bytes_remaining > kMaxBlock) c.bytes_remaining = kMaxBlock;
  }
  for (auto& c : s->slot) {
    c.address &= 0xFFFFFF;
    c.active = c.active ? 1 : 0;
  }
  s->r4804 &= 0x8F;
  s->r4805 &= 0x8F;
  s->r4806 &= 0x8F;
  s->r4807 &= 0x8F;
}

// ---- whole-block forms ----

namespace {
struct BufferSource {
  const uint8_t* p;
  uint32_t n;
};
uint8_t read_buffer(void* ctx, uint32_t addr) {
  const BufferSource* b = static_cast<const BufferSource*>(ctx);
  return addr < b->n ? b->p[addr] : 0;
}
struct RomCopySource {
  Sdd1* s;
  const uint8_t* copy;
};
uint8_t read_rom_copy(void* ctx, uint32_t addr) {
  const RomCopySource* r = static_cast<const RomCopySource*>(ctx);
  int32_t off = sdd1_mmc_offset(r->s, addr & 0xFFFFFF);
  return off >= 0 ? r->copy[off] : 0;
}
}  // namespace

uint32_t sdd1_decompress(uint8_t* output, const uint8_t* source, uint32_t source_size, uint32_t length) {
  if (!output || !source || !source_size || !length) return 0;
  BufferSource b{source, source_size};
  return sdd1_decode(read_buffer, &b, 0, output, length, false, nullptr);
}

uint32_t sdd1_decompress_to_buf(Sdd1* s, uint32_t address, uint32_t capacity, uint8_t* output,
                                uint32_t length) {
  if (!s || !s->rom || !output || !length || !capacity) return 0;
  if (length > capacity) length = capacity;
  return sdd1_decode(read_controller, s, address & 0xFFFFFF, output, length, false, nullptr);
}

uint32_t sdd1_test_decompress(Sdd1* s, uint32_t address, uint32_t capacity, uint8_t* output,
                              uint32_t length) {
  if (!s || !s->rom || !output || !length || !capacity) return 0;
  if (length > capacity) length = capacity;
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(s->rom_size));
  if (!copy) return 0;
  std::memcpy(copy, s->rom, s->rom_size);
  RomCopySource r{s, copy};
  uint32_t n = sdd1_decode(read_rom_copy, &r, address & 0xFFFFFF, output, length, false, nullptr);
  std::free(copy);
  return n;
}
