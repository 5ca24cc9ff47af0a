// The out-of-line parts of the routine kit: width-aware cycle counts, ADC
// and SBC, the slow forms of a call and of the check after it, the return
// decision list and the void alias's fatal end.
#include "generated/routine_kit.h"

#include "snes/video/ppu.h"

// ---- bus and yields -------------------------------------------------------------

namespace {
// A read of the I/O range past the hook: the bus address, the estimates,
// then $4200-$421F straight to the machine's registers, where
// ReadRegOpenBus sends them too (status and IRQ flags are read in every
// wait loop).
inline __attribute__((always_inline)) uint8_t io_read_byte(CpuState* cpu, KitEa ea) {
  kit_note_bus(kit_cart(), ea);
  cpu_count_io(ea.addr);
  Snes* snes = g_snes;
  if (snes && ea.addr >= 0x4200 && ea.addr <= 0x421F) return cpu->open_bus = snes_readReg(snes, ea.addr);
  return cpu->open_bus = ReadRegOpenBus(ea.addr, cpu->open_bus);
}

[[gnu::noinline, gnu::cold]] uint8_t io_read_hooked(CpuState* cpu, KitEa ea) {
  const uint8_t v = io_read_byte(cpu, ea);
  g_cpu_io_read_hook(ea.bank, ea.addr, v);
  return v;
}
}  // namespace

// The hook is looked at first, as for writes.
uint8_t kit_io_read8(CpuState* cpu, KitEa ea) {
  if (g_cpu_io_read_hook) [[unlikely]] return io_read_hooked(cpu, ea);
  return io_read_byte(cpu, ea);
}

uint16_t kit_rd16_bank_end(CpuState* cpu, KitEa ea) {
  const uint8_t lo = kit_rd8(cpu, ea);
  return (uint16_t)(lo | kit_rd8(cpu, kit_next_byte(ea)) << 8);
}

void kit_wr16_bank_end(CpuState* cpu, KitEa ea, uint16_t v) {
  kit_wr8(cpu, ea, (uint8_t)v);
  kit_wr8(cpu, kit_next_byte(ea), (uint8_t)(v >> 8));
}

namespace {
// A write's work past open bus and the bus address: the estimates, then the
// PPU's own registers straight, everything else through WriteReg. Only the
// beam sync is a call that comes back; the hook's call lies outside it.
inline __attribute__((always_inline)) void io_write_rest(Snes* snes, uint16_t addr, uint8_t v) {
  if (snes && (uint16_t)(addr - 0x2100) < 0x40) {
    cpu_count_io(addr);  // its audio-port test folds away in this range
    // The beam sync has nothing to do when the beam already stands at the
    // CPU's clock (every write after the first of a block): skip its call.
    const uint64_t now = g_cpu.master_cycles;
    if (now != snes->masterClock || snes->inVblank != (snes->vPos > 224)) snes_sync_master_clock(snes, now);
    return ppu_write(snes->ppu, (uint8_t)addr, v);
  }
  cpu_count_io(addr);
  WriteReg(addr, v);
}

// Open bus and the bus address, the work a write does before the hook.
inline __attribute__((always_inline)) void io_write_note(CpuState* cpu, Snes* snes, KitEa ea, uint8_t v) {
  kit_note_bus(snes ? snes->cart : nullptr, ea);
  cpu->open_bus = v;
}

[[gnu::noinline, gnu::cold]] void io_write_hooked(CpuState* cpu, KitEa ea, uint8_t v) {
  Snes* snes = g_snes;
  io_write_note(cpu, snes, ea, v);
  g_cpu_io_write_hook(ea.bank, ea.addr, v);
  io_write_rest(snes, ea.addr, v);
}
}  // namespace

// The hook is looked at first: the common path then keeps nothing for it.
void kit_io_write8(CpuState* cpu, KitEa ea, uint8_t v) {
  if (g_cpu_io_write_hook) [[unlikely]] return io_write_hooked(cpu, ea, v);
  Snes* snes = g_snes;
  io_write_note(cpu, snes, ea, v);
  io_write_rest(snes, ea.addr, v);
}

uint32_t kit_yield_at(CpuState* cpu, uint16_t addr) {
  TrovikStackPopYield();
  cpu_mirrors_to_p(cpu);
  return interp_bridge_lle_yield_unwind(cpu, (uint32_t)cpu->PB << 16 | addr);
}

void kit_watchdog_look(uint16_t addr) {
  g_watchdog_pc24 = addr ? (uint32_t)g_cpu.PB << 16 | addr : 0;
  WatchdogCheckClock();
}

// ---- calls ---------------------------------------------------------------------

// In emulation mode the interpreter runs the callee: translated bodies are
// native-mode code.
uint32_t kit_call_slow(CpuState* cpu, uint32_t target24, uint32_t site24, uint8_t kind, TrovikEntryFn fn,
                       uint8_t state) {
  const uint8_t e = cpu->flag_e;
  uint32_t r;
  if (fn && !e && kit_state_of(cpu) == state) {
    r = fn(cpu);
  } else {
    kit_pack_p(cpu);
    r = interp_tier_run_call_frame(cpu, target24 & 0xFFFFFF, site24 & 0xFFFFFF, kind, nullptr);
  }
  if (r == 0) cpu->call_e = e ? 1 : 0;
  return r;
}

bool kit_left_other_widths_slow(CpuState* cpu, uint8_t state) {
  const uint8_t e = cpu->call_e;
  cpu->call_e = 0;
  return kit_left_other_widths_plain(cpu, state, e);
}

// ---- cycles ------------------------------------------------------------------

namespace {
// Width cost classes on top of the 8-bit base count.
enum : uint8_t { kW0 = 0, kWm1 = 1, kWm2 = 2, kWx1 = 3 };

constexpr uint8_t width_class(uint8_t op) {
  // Accumulator group (ORA AND EOR ADC STA LDA CMP SBC, BIT #): one cycle more with m = 0.
  switch (op & 0x1F) {
    case 0x01: case 0x03: case 0x05: case 0x07: case 0x09: case 0x0D: case 0x0F: case 0x11:
    case 0x12: case 0x13: case 0x15: case 0x17: case 0x19: case 0x1D: case 0x1F:
      return kWm1;
    default:
      break;
  }
  switch (op) {
    case 0x24: case 0x2C: case 0x34: case 0x3C:  // BIT
    case 0x64: case 0x74: case 0x9C: case 0x9E:  // STZ
    case 0x48: case 0x68:                        // PHA PLA
      return kWm1;
    case 0x06: case 0x0E: case 0x16: case 0x1E:  // ASL memory
    case 0x26: case 0x2E: case 0x36: case 0x3E:  // ROL
    case 0x46: case 0x4E: case 0x56: case 0x5E:  // LSR
    case 0x66: case 0x6E: case 0x76: case 0x7E:  // ROR
    case 0xC6: case 0xCE: case 0xD6: case 0xDE:  // DEC
    case 0xE6: case 0xEE: case 0xF6: case 0xFE:  // INC
    case 0x04: case 0x0C: case 0x14: case 0x1C:  // TSB TRB
      return kWm2;
    case 0xA0: case 0xA4: case 0xAC: case 0xB4: case 0xBC:  // LDY
    case 0xA2: case 0xA6: case 0xAE: case 0xB6: case 0xBE:  // LDX
    case 0x84: case 0x8C: case 0x94:                        // STY
    case 0x86: case 0x8E: case 0x96:                        // STX
    case 0xC0: case 0xC4: case 0xCC:                        // CPY
    case 0xE0: case 0xE4: case 0xEC:                        // CPX
    case 0x5A: case 0x7A: case 0xDA: case 0xFA:             // PHY PLY PHX PLX
      return kWx1;
    default:
      return kW0;
  }
}

struct WidthTable {
  uint8_t cls[256];
  constexpr WidthTable() : cls() {
    for (int i = 0; i < 256; i++) cls[i] = width_class((uint8_t)i);
  }
};
constexpr WidthTable kWidth;
}  // namespace

uint32_t kit_op_cycles(uint8_t opcode, bool m8, bool x8) {
  uint32_t n = (uint32_t)cyclesPerOpcode[opcode];
  if (opcode == 0x40 || opcode == 0x02) n++;  // the table holds RTI's and COP's emulation-mode counts
  switch (kWidth.cls[opcode]) {
    case kWm1: return n + (m8 ? 0 : 1);
    case kWm2: return n + (m8 ? 0 : 2);
    case kWx1: return n + (x8 ? 0 : 1);
    default: return n;
  }
}

uint32_t kit_ops_cycles(std::initializer_list<uint8_t> opcodes, bool m8, bool x8) {
  uint32_t n = 0;
  for (uint8_t op : opcodes) n += kit_op_cycles(op, m8, x8);
  return n;
}

// ---- ADC / SBC -----------------------------------------------------------------

namespace {
// Decimal: digit by digit; V before the last high-digit adjustment.
template <int Bits>
void adc_decimal(CpuState* cpu, uint32_t mv, bool subtract) {
  constexpr int32_t mask = Bits == 16 ? 0xFFFF : 0xFF, sign = Bits == 16 ? 0x8000 : 0x80;
  const int32_t a = cpu->A & mask;
  const int32_t m = (subtract ? ~mv : mv) & mask;
  int32_t lo = (a & 0x0F) + (m & 0x0F) + (cpu->flag_c ? 1 : 0);
  if (!subtract) {
    if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
  } else if (lo <= 0x0F) {
    lo = (lo - 6) & (lo <= 5 ? 0x0F : 0x1F);
  }
  int32_t r = (a & 0xF0) + (m & 0xF0) + lo;
  if (Bits == 16) {
    if (!subtract) {
      if (r >= 0xA0) r = ((r + 0x60) & 0xFF) + 0x100;
      r = (a & 0xF00) + (m & 0xF00) + r;
      if (r >= 0xA00) r = ((r + 0x600) & 0xFFF) + 0x1000;
    } else {
      if (r <= 0xFF) r = (r - 0x60) & (r <= 0x5F ? 0xFF : 0x1FF);
      r = (a & 0xF00) + (m & 0xF00) + r;
      if (r <= 0xFFF) r = (r - 0x600) & (r <= 0x5FF ? 0xFFF : 0x1FFF);
    }
    r = (a & 0xF000) + (m & 0xF000) + r;
  }
  cpu->flag_v = !((a ^ m) & sign) && ((r ^ m) & sign);
  if (!subtract) {
    if (r > (Bits == 16 ? 0x9FFF : 0x9F)) r += Bits == 16 ? 0x6000 : 0x60;
  } else {
    if (r < (Bits == 16 ? 0x10000 : 0x100)) r -= Bits == 16 ? 0x6000 : 0x60;
  }
  cpu->flag_c = r > mask;
  if (Bits == 16) kit_lda16(cpu, (uint16_t)r);
  else kit_lda8(cpu, (uint8_t)r);
}
}  // namespace

void kit_adc8_decimal(CpuState* cpu, uint8_t v) { adc_decimal<8>(cpu, v, false); }
void kit_adc16_decimal(CpuState* cpu, uint16_t v) { adc_decimal<16>(cpu, v, false); }
void kit_sbc8_decimal(CpuState* cpu, uint8_t v) { adc_decimal<8>(cpu, v, true); }
void kit_sbc16_decimal(CpuState* cpu, uint16_t v) { adc_decimal<16>(cpu, v, true); }

// ---- return decision list ------------------------------------------------------

static inline bool s16_nonneg(uint16_t a, uint16_t b) { return (int16_t)(uint16_t)(a - b) >= 0; }

uint32_t kit_return_list(KitFrame f, uint16_t site16, bool long_return, uint16_t s0, uint32_t T) {
  CpuState* cpu = f.cpu;
  const uint8_t K = long_return ? 3 : 2;
  const uint16_t after = (uint16_t)(f.v + K);
  const uint32_t site = (uint32_t)cpu->PB << 16 | site16;
  const uint16_t s1 = cpu->S;

  // 1. The frame the routine was entered with.
  if (s0 == f.v) {
    TrovikStackPop();
    if (f.k == K && T == f.E) return 0;
    if (f.k == K && !cpu_dispatch_has_entry(cpu, T)) return interp_tier_dispatch_rewritten_return(cpu, T, site);
    return cpu_dispatch_pc_from(cpu, T, after, site);
  }
  // 2. A frame further out on the name stack.
  uint32_t skip = cpu_resolve_ancestor_skip(s0);
  if ((int32_t)skip >= 0) {
    TrovikStackPop();
    return skip;
  }
  // 3. The expected return from a deeper S.
  if (f.k == K && T == f.E && s16_nonneg(s0, f.v)) {
    TrovikStackPop();
    return 0;
  }
  // 4. A return into the bounce owner's frame yields there.
  if (interp_bridge_return_targets_owner(s0, s1)) {
    TrovikStackPopYield();
    return interp_bridge_lle_yield_unwind(cpu, T);
  }
  // 5.
  if (s16_nonneg(s0, f.v) && interp_bridge_has_direct_paired_bounce()) {
    TrovikStackPop();
    return interp_tier_dispatch_rewritten_return(cpu, T, site);
  }
  if (s1 == f.v) {
    // 6.
    if (interp_bridge_has_direct_paired_bounce()) {
      TrovikStackPop();
      return interp_tier_dispatch_rewritten_return(cpu, T, site);
    }
  } else {
    // 7.
    if (!s16_nonneg(f.v, s0)) {
      TrovikStackPop();
      return cpu_dispatch_pc_from(cpu, T, after, site);
    }
    if (s16_nonneg(s1, f.v)) {
      TrovikStackPop();
      return interp_tier_dispatch_rewritten_return(cpu, T, site);
    }
  }
  // 8.
  TrovikStackPop();
  if (!cpu_dispatch_has_entry(cpu, T)) return interp_tier_dispatch_popped_return(cpu, T, site, after);
  return cpu_dispatch_pc_from(cpu, T, after, site);
}

// ---- alias -----------------------------------------------------------------------

void kit_alias_leak(uint32_t result, const char* alias_name) {
  std::fprintf(stderr, "[trovik] non-local-return SKIP_%d leaked past void alias %s\n", (int)result, alias_name);
  std::fflush(stderr);
  std::abort();
}
