// The routine kit's in-line bus against the accessors it stands in for: one
// access at a time over every address class on LoROM and HiROM boards, and
// every listing entry run natively with the in-line form on and off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "generated/routine_kit.h"
#include "harness.h"
#include "runtime/core/common_cpu_infra.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"

namespace {

// Turns the in-line form back on and leaves no hook behind, however the
// test ends.
struct BusFormGuard {
  ~BusFormGuard() {
    cpu_set_bus_inline(true);
    ppu_set_write_fast(true);
    cpu_set_io_write_hook(nullptr);
    cpu_set_stage_window_store_hook(nullptr);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_memsel = 0;
    g_trovik_stack_top = 0;
  }
};

std::vector<uint32_t> s_hook_log;
void hook(uint8_t bank, uint16_t addr, uint8_t value) {
  s_hook_log.push_back((uint32_t)bank << 24 | (uint32_t)addr << 8 | value);
}

// What one access leaves: its value, open bus, the cartridge's bus address,
// the estimates, the hook's record and the memory the access may touch.
struct Trace {
  uint32_t value = 0;
  uint8_t open_bus = 0;
  uint32_t bus_address = 0;
  uint64_t main_estimate = 0, apu_estimate = 0;
  std::vector<uint32_t> hooked;
  std::vector<uint8_t> ram, sram;
  std::vector<uint8_t> ppu;  // register file, ports and latches, video memories
  uint16_t h = 0, v = 0;
  uint64_t master = 0;
  uint8_t in_vblank = 0, nmi_flag = 0, irq_condition = 0;
  bool operator==(const Trace&) const = default;
};

// Where the beam stands against the CPU's clock when the access comes: at
// it (a PPU write has no sync to make), behind it, and at it with a stale
// V-blank flag.
enum Beam { kBeamAtClock, kBeamBehind, kBeamStaleFlag };

enum Op { kRead8, kRead16, kWrite8, kWrite16 };

// The machine PPU's register file, ports and latches, and its video memories.
std::vector<uint8_t> ppu_state() {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(g_ppu);
  const size_t head = offsetof(Ppu, extra_left), tail = sizeof(Ppu) - offsetof(Ppu, cgram);
  std::vector<uint8_t> v(head + tail);
  std::memcpy(v.data(), b, head);
  std::memcpy(v.data() + head, b + offsetof(Ppu, cgram), tail);
  return v;
}
void ppu_put_state(const std::vector<uint8_t>& v) {
  uint8_t* b = reinterpret_cast<uint8_t*>(g_ppu);
  const size_t head = offsetof(Ppu, extra_left);
  std::memcpy(b, v.data(), head);
  std::memcpy(b + offsetof(Ppu, cgram), v.data() + head, sizeof(Ppu) - offsetof(Ppu, cgram));
}

// The call-name stack a run leaves: every level it wrote (popped ones keep
// their records), the depth, the last name and the dropped pushes.
struct NameStack {
  std::vector<std::string> names;
  std::vector<uint32_t> levels;  // entry S, frame kind, S valid, tail call
  int top = 0, dropped = 0;
  std::string last;
  bool operator==(const NameStack&) const = default;
};
// Every level marked unwritten before a run.
void name_stack_clear() {
  for (int d = 0; d < kTrovikStackMax; d++) {
    g_trovik_stack[d] = nullptr;
    g_cpu_entry_s[d] = 0xA5A5;
    g_cpu_entry_return_frame[d] = g_cpu_entry_s_valid[d] = g_cpu_entry_tailcall[d] = 0xA5;
  }
  g_last_trovik_func = "(unset)";
}
NameStack name_stack() {
  NameStack n;
  n.top = g_trovik_stack_top;
  for (int d = 0; d < kTrovikStackMax; d++) {
    n.names.emplace_back(g_trovik_stack[d] ? g_trovik_stack[d] : "");
    n.levels.push_back((uint32_t)g_cpu_entry_s[d] << 16 | (uint32_t)g_cpu_entry_return_frame[d] << 8 |
                       (uint32_t)g_cpu_entry_s_valid[d] << 1 | g_cpu_entry_tailcall[d]);
  }
  n.last = g_last_trovik_func ? g_last_trovik_func : "";
  n.dropped = g_trovik_stack_dropped;
  return n;
}

// The first write through the accessors reads the address watch's settings;
// only then may the in-line form run.
void settle_bus() { cpu_write8(&g_cpu, 0x7E, 0x0000, 0); }

Trace access(Op op, uint32_t a24, bool inline_form, Beam beam, const std::vector<uint8_t>& ppu_start) {
  Cart* cart = g_snes->cart;
  Snes* snes = g_snes;
  ppu_put_state(ppu_start);
  snes->vPos = 224;
  snes->hPos = 1300;
  snes->nmiFlag = 1;
  snes->irqCondition = 1;
  snes->masterClock = g_cpu.master_cycles - (beam == kBeamBehind ? 40 : 0);
  snes->inVblank = beam == kBeamStaleFlag ? 1 : 0;
  for (uint32_t i = 0; i < 0x20000; i++) g_ram[i] = (uint8_t)(i * 7 + (i >> 9));
  for (uint32_t i = 0; i < cart->sramSize; i++) cart->ram[i] = (uint8_t)(i * 13 + 1);
  g_cpu.open_bus = 0x5A;
  cart->cpuBusAddress = 0;
  g_main_cpu_cycles_estimate = g_apu_pace_cycles_estimate = 0;
  s_hook_log.clear();
  cpu_set_io_write_hook(hook);
  cpu_set_bus_inline(inline_form);
  EXPECT_EQ(g_cpu_bus_inline != 0, inline_form);
  const KitEa ea{(uint8_t)(a24 >> 16), (uint16_t)a24};
  Trace t;
  if (inline_form) {
    switch (op) {
      case kRead8: t.value = kit_rd8(&g_cpu, ea); break;
      case kRead16: t.value = kit_rd16(&g_cpu, ea); break;
      case kWrite8: kit_wr8(&g_cpu, ea, 0x03); break;
      case kWrite16: kit_wr16(&g_cpu, ea, 0x0403); break;
    }
  } else {
    switch (op) {
      case kRead8: t.value = cpu_read8(&g_cpu, ea.bank, ea.addr); break;
      case kRead16: t.value = cpu_read16(&g_cpu, ea.bank, ea.addr); break;
      case kWrite8: cpu_write8(&g_cpu, ea.bank, ea.addr, 0x03); break;
      case kWrite16: cpu_write16(&g_cpu, ea.bank, ea.addr, 0x0403); break;
    }
  }
  cpu_set_io_write_hook(nullptr);
  t.open_bus = g_cpu.open_bus;
  t.bus_address = cart->cpuBusAddress;
  t.main_estimate = g_main_cpu_cycles_estimate;
  t.apu_estimate = g_apu_pace_cycles_estimate;
  t.hooked = s_hook_log;
  t.ram.assign(g_ram, g_ram + 0x20000);
  t.sram.assign(cart->ram, cart->ram + cart->sramSize);
  t.ppu = ppu_state();
  t.h = snes->hPos;
  t.v = snes->vPos;
  t.master = snes->masterClock;
  t.in_vblank = snes->inVblank;
  t.nmi_flag = snes->nmiFlag;
  t.irq_condition = snes->irqCondition;
  return t;
}

// Work RAM and its edges, the I/O registers, ROM halves and their mirrors,
// battery RAM and the unmapped windows.
const uint32_t kAddresses[] = {
    0x000000, 0x001FFE, 0x001FFF, 0x3F1000, 0x800100, 0xBF1FFF, 0x7E0000, 0x7E1FFF, 0x7EFFFF, 0x7F1234, 0x7FFFFF,
    0x002105, 0x004214, 0x004202, 0x802105, 0x005FFF, 0x006000, 0x007FFF, 0x008000, 0x00FFFE, 0x00FFFF,
    0x002100, 0x00210D, 0x002115, 0x002118, 0x002122, 0x002133, 0x002134, 0x002137, 0x00213F, 0x004210,
    0x004211, 0x004212, 0x004218, 0x80420C, 0x00421F,
    0x018000, 0x208006, 0x3FFFFF, 0x408000, 0x40FFFF, 0x410000, 0x708000, 0x700000, 0x7D7FFF, 0x7D8000,
    0x808000, 0xA08000, 0xC00000, 0xC08000, 0xF00000, 0xF08000, 0xFFFFFF, 0x206000, 0x306005, 0xBFFFFE,
};

void sweep(const char* board) {
  const std::vector<uint8_t> ppu_start = ppu_state();
  for (uint32_t a24 : kAddresses)
    for (Op op : {kRead8, kRead16, kWrite8, kWrite16})
      for (Beam beam : {kBeamAtClock, kBeamBehind, kBeamStaleFlag}) {
        Trace literal = access(op, a24, false, beam, ppu_start);
        Trace fast = access(op, a24, true, beam, ppu_start);
        EXPECT_TRUE(fast == literal) << board << " $" << std::hex << a24 << " op " << op << " beam " << beam
                                     << ": value " << fast.value << "/" << literal.value << " open bus "
                                     << int(fast.open_bus) << "/" << int(literal.open_bus) << " bus address "
                                     << fast.bus_address << "/" << literal.bus_address << " beam "
                                     << fast.h << "/" << literal.h;
      }
}

TEST(KitBus, InlineFormDoesWhatTheAccessorsDo) {
  BusFormGuard guard;
  harness_boot();
  settle_bus();
  ASSERT_EQ(g_snes->cart->type, kCartLorom);
  sweep("LoROM");

  // The same machine with a HiROM board: 4 MiB, 8 KiB battery RAM.
  std::vector<uint8_t> rom(0x400000);
  for (uint32_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i ^ (i >> 8) ^ (i >> 15) * 37);
  ASSERT_TRUE(cart_load(g_snes->cart, kCartHirom, rom.data(), (uint32_t)rom.size(), 0x2000));
  g_sram = g_snes->cart->ram;
  g_sram_size = g_snes->cart->sramSize;
  g_rom = g_snes->cart->rom;
  sweep("HiROM");
  harness_boot();  // the harness's own board again, and its pointers
}

// A plain board's windows are the image's own bytes; other boards get none.
TEST(KitBus, RomWindowsFollowTheBoardMap) {
  BusFormGuard guard;
  harness_boot();
  const Cart* cart = g_snes->cart;
  EXPECT_EQ(cart->romWindow[0x00], cart->rom);
  EXPECT_EQ(cart->romWindow[0x80], cart->rom);
  EXPECT_EQ(cart->romWindow[0x20], cart->rom + 0x100000);
  EXPECT_EQ(cart->romWindow[0x7E], nullptr);
  EXPECT_EQ(cart->romWindow[0x7F], nullptr);
  std::vector<uint8_t> rom(0x100000, 0);
  ASSERT_TRUE(cart_load(g_snes->cart, kCartSdd1, rom.data(), (uint32_t)rom.size(), 0));
  g_sram = nullptr;
  g_sram_size = 0;
  g_rom = g_snes->cart->rom;
  for (uint32_t b = 0; b < 256; b++) EXPECT_EQ(g_snes->cart->romWindow[b], nullptr) << b;
  harness_boot();
}

// Anything watching writes turns the in-line form off, so that it sees them.
TEST(KitBus, WriteObserversTakeTheAccessors) {
  BusFormGuard guard;
  harness_boot();
  settle_bus();
  EXPECT_NE(g_cpu_bus_inline, 0);
  static std::vector<uint16_t> seen;
  seen.clear();
  cpu_set_stage_window_store_hook([](uint16_t addr, uint32_t) { seen.push_back(addr); });
  EXPECT_EQ(g_cpu_bus_inline, 0);
  kit_wr8(&g_cpu, {0x00, 0x1E72}, 1);
  EXPECT_EQ(seen, std::vector<uint16_t>{0x1E72});
  cpu_set_stage_window_store_hook(nullptr);
  EXPECT_NE(g_cpu_bus_inline, 0);
  cpu_set_bus_inline(false);
  EXPECT_EQ(g_cpu_bus_inline, 0);
  EXPECT_FALSE(cpu_bus_inline_enabled());
  cpu_set_bus_inline(true);
  EXPECT_NE(g_cpu_bus_inline, 0);
}


// The kit's word-wide pack of P against the runtime's flag-by-flag one: every
// mix of clear and set flags, and every byte value of each flag (any non-zero
// byte is a set flag) beside set and clear neighbours.
TEST(KitBus, PackedPIsTheRuntimesP) {
  uint8_t CpuState::*const flags[] = {&CpuState::flag_m, &CpuState::flag_x, &CpuState::flag_e,
                                      &CpuState::flag_n, &CpuState::flag_v, &CpuState::flag_z,
                                      &CpuState::flag_c, &CpuState::flag_i, &CpuState::flag_d};
  auto check = [](CpuState a, const char* what, uint32_t n) {
    CpuState b = a;
    const uint8_t want = cpu_mirrors_to_p(&a);
    ASSERT_EQ(kit_pack_p(&b), want) << what << " " << n;
    ASSERT_EQ(b.P, a.P) << what << " " << n;
  };
  for (uint32_t mix = 0; mix < 512; mix++) {
    CpuState c{};
    c.P = 0x5A;
    for (uint32_t k = 0; k < 9; k++) c.*flags[k] = (mix >> k) & 1;
    check(c, "mix", mix);
  }
  for (uint32_t k = 0; k < 9; k++) {
    for (uint32_t v = 0; v < 256; v++) {
      for (uint8_t rest : {0x00, 0x01, 0x80}) {
        CpuState c{};
        for (uint32_t j = 0; j < 9; j++) c.*flags[j] = rest;
        c.*flags[k] = (uint8_t)v;
        check(c, "flag", k << 8 | v);
      }
    }
  }
}

// A transfer the CPU starts reads its source through the machine's bus,
// whichever form the CPU's own accesses take: 64 KiB from $07:8000 into
// VRAM, its source wrapping through the bank's work-RAM mirror, the
// registers (the controller ports, the VRAM and work-RAM ports among them)
// and the addresses nothing maps, lands alike with the kit's in-line bus
// or the accessors, and with the PPU's fast or literal register writes,
// from the same machine.
TEST(KitBus, ATransferAcrossUnmappedAddressesLandsAlikeOnEitherForm) {
  BusFormGuard guard;
  harness_boot();
  settle_bus();
  const std::vector<uint8_t> ppu_start = ppu_state();
  std::vector<uint16_t> first;
  std::vector<uint8_t> first_ram;
  for (int form = 0; form < 4; form++) {
    SCOPED_TRACE(form);
    const bool inline_form = form & 1, fast_ppu = form & 2;
    ppu_put_state(ppu_start);
    std::memset(g_ram, 0x5A, 0x20000);
    joypad_reset_state();
    g_snes->joyStrobe = 0;
    g_snes->padInput1 = 0x0A53;
    g_snes->ramAdr = 0x10000;
    // The beam and the clocks as well: the transfer reads the counters,
    // RDNMI and HVBJOY.
    g_cpu.master_cycles = g_cpu.block_start_master = 1000000;
    g_snes->masterClock = g_cpu.master_cycles;
    g_snes->vPos = 100;
    g_snes->hPos = 0;
    g_snes->nmiFlag = g_snes->inNmi = g_snes->irqCondition = g_snes->inVblank = 0;
    g_snes->autoJoyTimer = 0;
    cpu_set_bus_inline(inline_form);
    ppu_set_write_fast(fast_ppu);
    const std::pair<uint16_t, uint8_t> writes[] = {
        {0x4016, 1},    {0x4016, 0},    {0x2115, 0x80}, {0x2116, 0x00}, {0x2117, 0x60}, {0x4300, 0x01},
        {0x4301, 0x18}, {0x4302, 0x00}, {0x4303, 0x80}, {0x4304, 0x07}, {0x4305, 0x00}, {0x4306, 0x00},
        {0x420B, 0x01}};
    for (auto [a, v] : writes) {
      if (inline_form)
        kit_wr8(&g_cpu, {0x00, a}, v);
      else
        cpu_write8(&g_cpu, 0x00, a, v);
    }
    EXPECT_EQ(g_snes->dma->channel[0].size, 0);
    const std::vector<uint16_t> vram(g_ppu->vram, g_ppu->vram + 0x8000);
    const std::vector<uint8_t> ram(g_ram, g_ram + 0x20000);
    if (form == 0) {
      first = vram;
      first_ram = ram;
      continue;
    }
    EXPECT_TRUE(vram == first);
    EXPECT_TRUE(ram == first_ram);
  }
  ppu_put_state(ppu_start);
  g_snes->padInput1 = 0;
}

// Every entry of every window ends alike with either form of the bus, of the
// call-name stack and of the PPU's register writes, open bus, the
// cartridge's bus address and the names left on the stack included.
TEST(KitBus, EveryEntryRunsAlikeOnEitherForm) {
  BusFormGuard guard;
  harness_boot();
  for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
    const KitgenWindow& win = *kKitgenWindows[w];
    for (uint32_t e = 0; e < win.entry_count; e++) {
      const KitgenEntry& en = win.entries[e];
      for (uint32_t seed = 0; seed < 4; seed++) {
        HarnessCase c{&win, &en, seed, en.endless ? harness_start_master() + 20000 : 0};
        // Each run starts from the same PPU registers, latches and memories.
        const std::vector<uint8_t> ppu_start = ppu_state();
        cpu_set_bus_inline(false);
        name_stack_clear();
        HarnessOutcome literal = harness_run_native(c);
        const uint8_t literal_bus = g_cpu.open_bus;
        const uint32_t literal_address = g_snes->cart->cpuBusAddress;
        const std::vector<uint8_t> literal_ppu = ppu_state();
        const NameStack literal_names = name_stack();
        cpu_set_bus_inline(true);
        // The PPU's literal register writes under the in-line bus, then both fast.
        ppu_set_write_fast(false);
        ppu_put_state(ppu_start);
        HarnessOutcome ppu_literal = harness_run_native(c);
        const std::vector<uint8_t> ppu_literal_state = ppu_state();
        ppu_set_write_fast(true);
        ppu_put_state(ppu_start);
        name_stack_clear();
        HarnessOutcome fast = harness_run_native(c);
        EXPECT_NE(g_cpu_bus_inline, 0);
        EXPECT_EQ(name_stack(), literal_names) << en.name << " seed " << seed;
        EXPECT_EQ(harness_compare(fast, literal), "") << en.name << " seed " << seed;
        EXPECT_EQ(harness_compare(fast, ppu_literal), "") << en.name << " seed " << seed << " (PPU writes)";
        EXPECT_EQ(ppu_state(), literal_ppu) << en.name << " seed " << seed;
        EXPECT_EQ(ppu_literal_state, literal_ppu) << en.name << " seed " << seed;
        EXPECT_EQ(g_cpu.open_bus, literal_bus) << en.name << " seed " << seed;
        EXPECT_EQ(g_snes->cart->cpuBusAddress, literal_address) << en.name << " seed " << seed;
        EXPECT_EQ(fast.writes.size(), literal.writes.size()) << en.name << " seed " << seed;
        interp_bridge_reset_scheduling_state();
        interp_bridge_set_master_deadline(0);
        g_trovik_stack_top = 0;
      }
    }
  }
}

}  // namespace
