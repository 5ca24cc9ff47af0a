// Guest CPU record and the four guest memory accessors.
#include "runtime/core/cpu_state.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/player_files.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/common_rtl_regs.h"
#include "interp/interp816.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

CpuState g_cpu;
uint8_t g_ram[0x20000];
uint8_t* g_rom;
uint8_t* g_sram;
uint32_t g_sram_size;
uint8_t g_memsel;
uint64_t g_main_cpu_cycles_estimate;
uint64_t g_apu_pace_cycles_estimate;
uint32_t g_interp_wlog_pc24;
InterpRecentDumpHook g_interp_recent_dump_hook;

static StageWindowStoreHook g_stage_window_store_hook;
CpuIoWriteHook g_cpu_io_write_hook;
CpuIoReadHook g_cpu_io_read_hook;
uint8_t g_cpu_bus_inline;
static bool s_bus_inline_on = true;
static void bus_inline_refresh();

static_assert(offsetof(CpuState, stopped) == kCpuStateRegisterBytes, "saved execution states depend on this layout");
static_assert(offsetof(CpuState, call_e) == kCpuStateRecordP, "a saved state holds P where call_e lies");

void cpu_state_init(CpuState* cpu, uint8_t* wram) {
  std::memset(cpu, 0, sizeof *cpu);
  cpu->S = 0x01FF;
  cpu->P = 0x34;
  cpu->flag_m = cpu->flag_x = cpu->flag_e = cpu->flag_i = 1;
  cpu->wram = wram;
}

void cpu_set_stage_window_store_hook(StageWindowStoreHook fn) {
  g_stage_window_store_hook = fn;
  bus_inline_refresh();
}

void cpu_set_io_write_hook(CpuIoWriteHook hook) { g_cpu_io_write_hook = hook; }
void cpu_set_io_read_hook(CpuIoReadHook hook) { g_cpu_io_read_hook = hook; }

// A read the read hook sees: the byte as it goes out.
static inline uint8_t io_read_seen(uint8_t b, uint16_t a, uint8_t v) {
  if (g_cpu_io_read_hook) [[unlikely]]
    g_cpu_io_read_hook(b, a, v);
  return v;
}

void cpu_set_bus_inline(bool on) {
  s_bus_inline_on = on;
  bus_inline_refresh();
}
bool cpu_bus_inline_enabled() { return s_bus_inline_on; }

static inline Cart* machine_cart() { return g_snes ? g_snes->cart : nullptr; }
static inline bool low_bank(uint8_t b) { return (b & 0x40) == 0; }

uint32_t cpu_sram_offset(uint8_t b, uint16_t a) {
  Cart* cart = machine_cart();
  if (!g_sram_size || !g_sram || !cart) return 0xFFFFFFFFu;
  uint32_t size = g_sram_size;
  // The windows of the cartridge map: LoROM battery RAM in banks $70-$7D
  // and $F0-$FF, which LoROM DSP-1 boards have besides their own window.
  const bool lorom_window = a < 0x8000 && ((b >= 0x70 && b <= 0x7D) || b >= 0xF0);
  switch (cart->type) {
    case kCartLorom:
      if (lorom_window) return ((((uint32_t)b & 0x0F) << 15) | a) & (size - 1);
      break;
    case kCartHirom:
      if (low_bank(b) && a >= 0x6000 && a < 0x8000)
        return ((((uint32_t)b & 0x3F) << 13) | (a & 0x1FFF)) & (size - 1);
      break;
    case kCartDsp1:
    case kCartDsp1Hirom:
      if (a >= 0x6000 && a < 0x8000 && (b & 0x60) == 0x20) return (a & 0x1FFFu) & (size - 1);
      if (cart->type == kCartDsp1 && lorom_window) return ((((uint32_t)b & 0x0F) << 15) | a) & (size - 1);
      break;
    default:
      break;
  }
  return 0xFFFFFFFFu;
}


// ---- cartridge class ----

// The board's own decode: the same one cart_read uses.
static inline bool chip_window(const Cart* cart, uint8_t b, uint16_t a) { return cart_chip_window(cart, b, a); }

// A ROM byte through the mapping; open bus when no image is loaded at all.
static inline uint8_t rom_byte(CpuState* cpu, uint32_t addr24) {
  const uint8_t* p = RomPtr(addr24);
  return p ? *p : cpu->open_bus;
}

// Returns true when the read is the LoROM open-bus window (value untouched).
static uint8_t cart_class_read(CpuState* cpu, uint8_t b, uint16_t a, bool* open_window) {
  *open_window = false;
  Cart* cart = machine_cart();
  if (cart && chip_window(cart, b, a)) return cart_read(cart, b, a);
  uint32_t off = cpu_sram_offset(b, a);
  if (off != 0xFFFFFFFFu) return io_read_seen(b, a, g_sram[off]);
  if (cart && cart->type == kCartLorom && low_bank(b) && a >= 0x6000 && a < 0x8000) {
    *open_window = true;
    return cpu->open_bus;
  }
  return rom_byte(cpu, ((uint32_t)b << 16) | a);
}

static void cart_class_write(uint8_t b, uint16_t a, uint8_t value) {
  Cart* cart = machine_cart();
  if (cart && chip_window(cart, b, a)) {
    cart_write(cart, b, a, value);
    return;
  }
  uint32_t off = cpu_sram_offset(b, a);
  if (off != 0xFFFFFFFFu) g_sram[off] = value;
}

uint8_t cpu_read8(CpuState* cpu, uint8_t b, uint16_t a) {
  Cart* cart = machine_cart();
  if (cart) cart_note_cpu_bus(cart, b, a);
  uint8_t v;
  if (b == 0x7E) {
    v = cpu->wram[a];
  } else if (b == 0x7F) {
    v = cpu->wram[0x10000 + a];
  } else if (low_bank(b) && a < 0x2000) {
    v = cpu->wram[a];
  } else if (low_bank(b) && a < 0x6000) {
    cpu_count_io(a);
    v = io_read_seen(b, a, ReadRegOpenBus(a, cpu->open_bus));
  } else {
    bool open_window;
    v = cart_class_read(cpu, b, a, &open_window);
    if (open_window) return v;
  }
  cpu->open_bus = v;
  return v;
}

// A word at a bank's last byte runs into the next bank (the 65816 forms the
// high byte's address over 24 bits): two byte accesses.
uint16_t cpu_read16(CpuState* cpu, uint8_t b, uint16_t a) {
  if (a == 0xFFFF) [[unlikely]] {
    const uint8_t lo = cpu_read8(cpu, b, a);
    return (uint16_t)(lo | cpu_read8(cpu, (uint8_t)(b + 1), 0) << 8);
  }
  Cart* cart = machine_cart();
  if (b == 0x7E || b == 0x7F) {
    if (cart) cart_note_cpu_bus(cart, b, a);
    uint32_t base = b == 0x7F ? 0x10000u : 0u;
    uint8_t lo = cpu->wram[base + a];
    uint8_t hi = cpu->wram[base + a + 1];
    cpu->open_bus = hi;
    return (uint16_t)(lo | (hi << 8));
  }
  if (low_bank(b) && a < 0x2000) {
    if (a == 0x1FFF) {
      uint8_t lo = cpu_read8(cpu, b, a);
      uint8_t hi = cpu_read8(cpu, b, 0x2000);
      return (uint16_t)(lo | (hi << 8));
    }
    if (cart) cart_note_cpu_bus(cart, b, a);
    uint8_t lo = cpu->wram[a], hi = cpu->wram[a + 1];
    cpu->open_bus = hi;
    return (uint16_t)(lo | (hi << 8));
  }
  if (low_bank(b) && a < 0x6000) {
    if (cart) cart_note_cpu_bus(cart, b, a);
    cpu_count_io(a);
    if (a >= 0x2140 && a <= 0x217F) {
      const uint16_t w = ReadRegWord(a);
      io_read_seen(b, a, (uint8_t)w);
      io_read_seen(b, (uint16_t)(a + 1), (uint8_t)(w >> 8));
      return w;
    }
    uint8_t lo = io_read_seen(b, a, ReadRegOpenBus(a, cpu->open_bus));
    cpu->open_bus = lo;
    uint8_t hi = io_read_seen(b, (uint16_t)(a + 1), ReadRegOpenBus((uint16_t)(a + 1), lo));
    cpu->open_bus = hi;
    return (uint16_t)(lo | (hi << 8));
  }
  // Cartridge class.
  if (cart) cart_note_cpu_bus(cart, b, a);
  if (cart && (cart->type == kCartSuperfx || cart->type == kCartSa1)) {
    uint8_t lo = cart_read(cart, b, a);
    uint8_t hi = cart_read(cart, b, (uint16_t)(a + 1));
    cpu->open_bus = hi;
    return (uint16_t)(lo | (hi << 8));
  }
  if (cart && chip_window(cart, b, a)) {
    uint8_t lo = cart_read(cart, b, a);
    uint8_t hi;
    if (a == 0x7FFF) {
      hi = cpu_read8(cpu, b, 0x8000);
    } else {
      hi = cart_read(cart, b, (uint16_t)(a + 1));
      cpu->open_bus = hi;
    }
    return (uint16_t)(lo | (hi << 8));
  }
  uint32_t off = cpu_sram_offset(b, a);
  if (off != 0xFFFFFFFFu) {
    uint8_t lo = io_read_seen(b, a, g_sram[off]);
    cpu->open_bus = lo;
    uint32_t off2 = cpu_sram_offset(b, (uint16_t)(a + 1));
    uint8_t hi;
    if (off2 != 0xFFFFFFFFu) {
      hi = io_read_seen(b, (uint16_t)(a + 1), g_sram[off2]);
      cpu->open_bus = hi;
    } else {
      hi = cpu_read8(cpu, b, (uint16_t)(a + 1));
    }
    return (uint16_t)(lo | (hi << 8));
  }
  if (cart && cart->type == kCartLorom && low_bank(b) && a >= 0x6000 && a < 0x8000) {
    uint8_t lo = cpu_read8(cpu, b, a);
    uint8_t hi = cpu_read8(cpu, b, (uint16_t)(a + 1));
    return (uint16_t)(lo | (hi << 8));
  }
  // ROM: the word is the next host byte of the image, except at the end of
  // a 32 KiB half (where a LoROM map goes on elsewhere in the image) and at
  // the image's last byte, where the high byte goes through the mapping
  // instead.
  const uint8_t* p = RomPtr(((uint32_t)b << 16) | a);
  if (!p) return (uint16_t)(cpu->open_bus | (cpu->open_bus << 8));
  uint8_t lo = p[0], hi;
  if ((a & 0x7FFF) != 0x7FFF && cart && cart->rom && p >= cart->rom && p + 1 < cart->rom + cart->romSize)
    hi = p[1];
  else
    hi = rom_byte(cpu, ((uint32_t)b << 16) | (uint16_t)(a + 1));
  cpu->open_bus = hi;
  return (uint16_t)(lo | (hi << 8));
}

// ---- write log ----

static FILE* g_wlog_fp;
int g_wlog_configured = -1;
static int g_wlog_max_calls = 3;
static int g_wlog_calls;
static bool g_wlog_active;
static bool g_wlog_scope_open;
static bool g_wlog_scope_wrote;
static int g_wlog_scope_depth = -1;
static char g_wlog_tag[80];
static uint16_t g_wlog_eA, g_wlog_eX, g_wlog_eY;
static uint8_t g_wlog_eM, g_wlog_eXf, g_wlog_eDB, g_wlog_ePB;
static const char* g_wlog_prefix;

static int g_wlog_addr_enabled = -1;
static uint16_t g_wlog_addr_lo = 0xFFFF, g_wlog_addr_hi = 0;
static uint64_t g_wlog_addr_cap = 2000000, g_wlog_addr_n;
static FILE* g_wlog_addr_fp;
static bool g_wlog_addr_state;
static int64_t g_wlog_halt_off = -1;
static uint32_t g_wlog_halt_min;

static void wlog_setup() {
  if (g_wlog_configured >= 0) return;
  g_wlog_configured = 0;
  const char* path = std::getenv("RERIRERIRU_WLOG");
  if (path && *path) {
    g_wlog_fp = CreatePlayerFileSaying("write log (RERIRERIRU_WLOG)", path);
    g_wlog_configured = g_wlog_fp ? 1 : 0;
  }
  if (const char* m = std::getenv("RERIRERIRU_WLOG_MAXCALLS")) g_wlog_max_calls = std::atoi(m);
  const char* pre = std::getenv("RERIRERIRU_WLOG_FUNC_PREFIX");
  g_wlog_prefix = pre ? pre : "vram_payload_handler_M";
}

bool wlog_scope_wants(const char* name) {
  wlog_setup();
  if (g_wlog_configured != 1 || g_wlog_scope_open || g_wlog_calls >= g_wlog_max_calls || !name) return false;
  return std::strncmp(name, g_wlog_prefix, std::strlen(g_wlog_prefix)) == 0;
}

void wlog_scope_enter(const char* name, int depth) {
  wlog_setup();
  if (g_wlog_calls >= g_wlog_max_calls) {
    g_wlog_active = false;
    bus_inline_refresh();
    return;
  }
  g_wlog_eA = g_cpu.A;
  g_wlog_eX = g_cpu.X;
  g_wlog_eY = g_cpu.Y;
  g_wlog_eM = g_cpu.flag_m & 1;
  g_wlog_eXf = g_cpu.flag_x & 1;
  g_wlog_eDB = g_cpu.DB;
  g_wlog_ePB = g_cpu.PB;
  std::snprintf(g_wlog_tag, sizeof g_wlog_tag, "%s", name ? name : "");
  g_wlog_scope_open = true;
  g_wlog_scope_wrote = false;
  g_wlog_scope_depth = depth;
  g_wlog_active = true;
  bus_inline_refresh();
}

void wlog_scope_pop(int depth) {
  if (!g_wlog_scope_open || depth != g_wlog_scope_depth) return;
  g_wlog_scope_open = false;
  g_wlog_active = false;
  g_wlog_scope_depth = -1;
  bus_inline_refresh();
  if (g_wlog_scope_wrote && g_wlog_fp) {
    std::fprintf(g_wlog_fp, "# EXIT %d A=%04X X=%04X Y=%04X M=%d Xf=%d DB=%02X\n", g_wlog_calls, g_cpu.A, g_cpu.X,
                 g_cpu.Y, g_cpu.flag_m & 1, g_cpu.flag_x & 1, g_cpu.DB);
    std::fflush(g_wlog_fp);
    g_wlog_calls++;
  }
}

static void wlog_scope_write(uint8_t b, uint16_t a, uint32_t v, int width) {
  if (!g_wlog_active || !g_wlog_fp) return;
  if (!g_wlog_scope_wrote) {
    std::fprintf(g_wlog_fp, "# CALL %d %s A=%04X X=%04X Y=%04X M=%d Xf=%d DB=%02X PB=%02X\n", g_wlog_calls,
                 g_wlog_tag, g_wlog_eA, g_wlog_eX, g_wlog_eY, g_wlog_eM, g_wlog_eXf, g_wlog_eDB, g_wlog_ePB);
    g_wlog_scope_wrote = true;
  }
  std::fprintf(g_wlog_fp, "%02X:%04X=%0*X w%d\n", b, a, width * 2, v, width);
}

// Whether the write paths may skip the observers: none is on.
static bool bus_inline_allowed() {
  return s_bus_inline_on && g_wlog_addr_enabled == 0 && !g_wlog_active && !g_stage_window_store_hook;
}

static void wlog_addr_setup() {
  if (g_wlog_addr_enabled >= 0) return;
  g_wlog_addr_enabled = 0;
  const char* spec = std::getenv("RERIRERIRU_WLOG_ADDR");
  if (spec) {
    unsigned lo = 0, hi = 0;
    char path[512];
    if (std::sscanf(spec, "%x:%x:%511[^\n]", &lo, &hi, path) == 3) {
      g_wlog_addr_fp = CreatePlayerFileSaying("address write log (RERIRERIRU_WLOG_ADDR)", path);
      if (g_wlog_addr_fp) {
        std::setvbuf(g_wlog_addr_fp, nullptr, _IONBF, 0);
        g_wlog_addr_lo = (uint16_t)lo;
        g_wlog_addr_hi = (uint16_t)hi;
        g_wlog_addr_enabled = 1;
      }
    }
  }
  if (const char* cap = std::getenv("RERIRERIRU_WLOG_ADDR_CAP")) g_wlog_addr_cap = std::strtoull(cap, nullptr, 0);
  g_wlog_addr_state = std::getenv("RERIRERIRU_WLOG_STATE") != nullptr;
  if (const char* halt = std::getenv("RERIRERIRU_WLOG_ADDR_HALT")) {
    unsigned off = 0, mn = 0;
    if (std::sscanf(halt, "%x:%x", &off, &mn) == 2) {
      g_wlog_halt_off = off & 0x1FFFF;
      g_wlog_halt_min = mn;
    }
  }
  g_cpu_bus_inline = bus_inline_allowed();
}

// The address watch reads its settings at the first write through the
// accessors; until then the in-line form stays off.
static void bus_inline_refresh() { g_cpu_bus_inline = bus_inline_allowed(); }

bool cpu_write_observers_read_registers() {
  if (g_stage_window_store_hook) return true;
  wlog_addr_setup();
  return g_wlog_addr_enabled == 1 && g_wlog_addr_state;
}

static int64_t wram_index(uint8_t b, uint16_t a) {
  if (b == 0x7E) return a;
  if (b == 0x7F) return 0x10000 + a;
  if (low_bank(b) && a < 0x2000) return a;
  return -1;
}

static void wlog_halt_check(int64_t index, uint8_t value) {
  if (g_wlog_halt_off < 0 || index != g_wlog_halt_off || value < g_wlog_halt_min) return;
  std::fprintf(stderr,
               "[wlog_addr] HALT: write of %02X to g_ram[%04lX] at frame=%d func=%s IPC=%06X -- exiting for "
               "post-mortem\n",
               value, (long)index, snes_frame_counter, g_last_trovik_func ? g_last_trovik_func : "?",
               g_interp_wlog_pc24);
  if (g_interp_recent_dump_hook) g_interp_recent_dump_hook(512, stderr);
  std::fflush(nullptr);
  std::exit(42);
}

static void wlog_addr_write(uint8_t b, uint16_t a, uint32_t v, int width, const char* via) {
  wlog_addr_setup();
  if (g_wlog_addr_enabled != 1) return;
  if (a >= g_wlog_addr_lo && a <= g_wlog_addr_hi && g_wlog_addr_n < g_wlog_addr_cap) {
    g_wlog_addr_n++;
    std::fprintf(g_wlog_addr_fp, "f%-6d %02X:%04X=%0*X w%d %s%s%s", snes_frame_counter, b, a, width * 2, v, width,
                 g_last_trovik_func ? g_last_trovik_func : "?", via ? " via=" : "", via ? via : "");
    if (g_wlog_addr_state) {
      CpuState* c = &g_cpu;
      uint16_t d = c->D;
      // Reads go to the live memory directly so the watch never moves open bus.
      auto rb = [&](uint16_t o) -> uint32_t { return c->wram[(uint16_t)(d + o) & 0x1FFF]; };
      auto rw = [&](uint16_t o) -> uint32_t { return rb(o) | (rb((uint16_t)(o + 1)) << 8); };
      std::fprintf(g_wlog_addr_fp,
                   " A=%04X X=%04X Y=%04X S=%04X D=%04X DB=%02X M=%u Xf=%u IPC=%06X p34=%02X%04X p38=%04X "
                   "p3C=%04X p3E=%04X p42=%02X p46=%02X p4A=%02X p4E=%02X p52=%02X p53=%02X p54=%04X p56=%02X "
                   "p57=%02X",
                   c->A, c->X, c->Y, c->S, c->D, c->DB, c->flag_m, c->flag_x, g_interp_wlog_pc24, rb(0x36), rw(0x34),
                   rw(0x38), rw(0x3C), rw(0x3E), rb(0x42), rb(0x46), rb(0x4A), rb(0x4E), rb(0x52), rb(0x53),
                   rw(0x54), rb(0x56), rb(0x57));
    }
    std::fputc('\n', g_wlog_addr_fp);
  }
  int64_t index = wram_index(b, a);
  if (index >= 0) {
    wlog_halt_check(index, (uint8_t)v);
    if (width == 2) wlog_halt_check(wram_index(b, (uint16_t)(a + 1)), (uint8_t)(v >> 8));
  }
}

void wlog_addr_note_direct(uint32_t index, uint8_t value, const char* via) {
  wlog_addr_setup();
  if (g_wlog_addr_enabled != 1) return;
  uint8_t b = (uint8_t)(0x7E + ((index >> 16) & 1));
  wlog_addr_write(b, (uint16_t)index, value, 1, via);
}

static inline void wlog_on_write(uint8_t b, uint16_t a, uint32_t v, int width) {
  if (g_wlog_active) wlog_scope_write(b, a, v, width);
  if (g_wlog_addr_enabled != 0) wlog_addr_write(b, a, v, width, nullptr);
}

// ---- writes ----

void cpu_write8(CpuState* cpu, uint8_t b, uint16_t a, uint8_t value) {
  Cart* cart = machine_cart();
  if (cart) cart_note_cpu_bus(cart, b, a);
  cpu->open_bus = value;
  wlog_on_write(b, a, value, 1);
  int64_t index = wram_index(b, a);
  if (index >= 0) {
    uint8_t old = cpu->wram[index];
    cpu->wram[index] = value;
    if (g_stage_window_store_hook && b != 0x7F && a >= 0x1E72 && a <= 0x1E79)
      g_stage_window_store_hook(a, g_interp816_cur_pc);
    debug_on_wram_write_byte((uint32_t)index, old, value);
    return;
  }
  if (low_bank(b) && a < 0x6000) {
    if (g_cpu_io_write_hook) g_cpu_io_write_hook(b, a, value);
    cpu_count_io(a);
    WriteReg(a, value);
    return;
  }
  cart_class_write(b, a, value);
}

void cpu_write16(CpuState* cpu, uint8_t b, uint16_t a, uint16_t value) {
  if (a == 0xFFFF) [[unlikely]] {
    cpu_write8(cpu, b, a, (uint8_t)value);
    cpu_write8(cpu, (uint8_t)(b + 1), 0, (uint8_t)(value >> 8));
    return;
  }
  Cart* cart = machine_cart();
  int64_t index = wram_index(b, a);
  if (index >= 0) {
    if (low_bank(b) && a == 0x1FFF) {
      cpu_write8(cpu, b, a, (uint8_t)value);
      cpu_write8(cpu, b, (uint16_t)(a + 1), (uint8_t)(value >> 8));
      return;
    }
    if (cart) cart_note_cpu_bus(cart, b, a);
    cpu->open_bus = (uint8_t)value;
    wlog_on_write(b, a, value, 2);
    uint16_t old = (uint16_t)(cpu->wram[index] | (cpu->wram[index + 1] << 8));
    cpu->wram[index] = (uint8_t)value;
    cpu->wram[index + 1] = (uint8_t)(value >> 8);
    cpu->open_bus = (uint8_t)(value >> 8);
    if (g_stage_window_store_hook && b != 0x7F && a >= 0x1E71 && a <= 0x1E79)
      g_stage_window_store_hook((a == 0x1E74 || a == 0x1E78) ? (uint16_t)(a + 1) : a, g_interp816_cur_pc);
    debug_on_wram_write_word((uint32_t)index, old, value);
    return;
  }
  if (cart) cart_note_cpu_bus(cart, b, a);
  cpu->open_bus = (uint8_t)value;
  if (low_bank(b) && a < 0x6000) {
    wlog_on_write(b, a, value, 2);
    if (g_cpu_io_write_hook) {
      g_cpu_io_write_hook(b, a, (uint8_t)value);
      g_cpu_io_write_hook(b, (uint16_t)(a + 1), (uint8_t)(value >> 8));
    }
    cpu_count_io(a);
    WriteRegWord(a, value);
    cpu->open_bus = (uint8_t)(value >> 8);
    return;
  }
  if (cart && (cart->type == kCartSuperfx || cart->type == kCartSa1)) {
    wlog_on_write(b, a, value, 2);
    cart_write(cart, b, a, (uint8_t)value);
    cart_write(cart, b, (uint16_t)(a + 1), (uint8_t)(value >> 8));
    cpu->open_bus = (uint8_t)(value >> 8);
    return;
  }
  if (cart && chip_window(cart, b, a)) {
    wlog_on_write(b, a, value, 2);
    cart_write(cart, b, a, (uint8_t)value);
    if (a == 0x7FFF) {
      cpu_write8(cpu, b, 0x8000, (uint8_t)(value >> 8));
    } else {
      cart_write(cart, b, (uint16_t)(a + 1), (uint8_t)(value >> 8));
      cpu->open_bus = (uint8_t)(value >> 8);
    }
    return;
  }
  wlog_on_write(b, a, value, 2);
  uint32_t off = cpu_sram_offset(b, a);
  if (off == 0xFFFFFFFFu) {
    cpu->open_bus = (uint8_t)(value >> 8);
    return;
  }
  g_sram[off] = (uint8_t)value;
  uint32_t off2 = cpu_sram_offset(b, (uint16_t)(a + 1));
  if (off2 != 0xFFFFFFFFu) {
    g_sram[off2] = (uint8_t)(value >> 8);
    cpu->open_bus = (uint8_t)(value >> 8);
  } else {
    cpu_write8(cpu, b, (uint16_t)(a + 1), (uint8_t)(value >> 8));
  }
}

// ---- paced variants ----

static bool pacelog_on(int which) {
  static int cached[4] = {-1, -1, -1, -1};
  if (cached[which] < 0) cached[which] = std::getenv("RERIRERIRU_PACELOG") ? 1 : 0;
  return cached[which] == 1;
}

static void pace(int which, const char* kind, uint8_t b, uint16_t a, uint32_t sp) {
  g_cpu.master_cycles += sp;
  if (pacelog_on(which))
    std::fprintf(stderr, "[pace] f=%d %s b=$%02X a=$%04X sp=%u\n", snes_frame_counter, kind, b, a, sp);
}

static uint32_t word_speed(uint8_t b, uint16_t a) {
  const uint32_t lo = (uint32_t)b << 16 | a;
  return cpu_region_speed(lo) + cpu_region_speed((lo + 1) & 0xFFFFFF);
}

uint8_t cpu_read8_paced(CpuState* cpu, uint8_t b, uint16_t a) {
  pace(0, "r8", b, a, cpu_region_speed(((uint32_t)b << 16) | a));
  return cpu_read8(cpu, b, a);
}
uint16_t cpu_read16_paced(CpuState* cpu, uint8_t b, uint16_t a) {
  pace(1, "r16", b, a, word_speed(b, a));
  return cpu_read16(cpu, b, a);
}
void cpu_write8_paced(CpuState* cpu, uint8_t b, uint16_t a, uint8_t value) {
  pace(2, "w8", b, a, cpu_region_speed(((uint32_t)b << 16) | a));
  cpu_write8(cpu, b, a, value);
}
void cpu_write16_paced(CpuState* cpu, uint8_t b, uint16_t a, uint16_t value) {
  pace(3, "w16", b, a, word_speed(b, a));
  cpu_write16(cpu, b, a, value);
}
