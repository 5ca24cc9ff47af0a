// The bridge's bus callbacks: each fast form against the general paths it
// stands for (the reference form, and writes with the in-line form off),
// over a table of addresses, comparing every side effect of the access.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime_fixture.h"
#include "snes/machine/cart.h"

namespace {

enum Op : uint8_t { kRead, kPeek, kWrite, kReadWord, kWriteWord, kWriteWordRmw };

// When the fast form's word hook must take the word itself: never, always,
// only inside a run, or only inside a run with a window on lo's 32 KiB.
enum Hook : uint8_t { kNo, kAlways, kInRun, kInWindow };

struct Case {
  Op op;
  uint32_t lo, hi;
  uint16_t value;
  Hook hook;
};

const Case kCases[] = {
    // ROM: the window's banks, other banks, the last byte of a bank.
    {kRead, 0x008000, 0, 0, kNo},
    {kRead, 0x00FFFF, 0, 0, kNo},
    {kRead, 0x808123, 0, 0, kNo},
    {kRead, 0x80FFFE, 0, 0, kNo},
    {kRead, 0x01C000, 0, 0, kNo},
    {kRead, 0x408000, 0, 0, kNo},
    {kRead, 0xC08001, 0, 0, kNo},
    {kRead, 0xC00010, 0, 0, kNo},
    {kRead, 0xFFFFFF, 0, 0, kNo},
    {kPeek, 0x008000, 0, 0, kNo},
    {kPeek, 0x80FFFF, 0, 0, kNo},
    {kPeek, 0x000010, 0, 0, kNo},
    {kPeek, 0xC08000, 0, 0, kNo},
    // The $0000-$7FFF halves of banks $40+: ROM on both boards (LoROM
    // mirrors), battery RAM or ROM in LoROM's $70-$7D/$F0-$FF.
    {kRead, 0x400000, 0, 0, kNo},
    {kRead, 0x407FFF, 0, 0, kNo},
    {kRead, 0x7D1234, 0, 0, kNo},
    {kRead, 0x700010, 0, 0, kNo},
    {kRead, 0xC07FFF, 0, 0, kNo},
    {kRead, 0xF00000, 0, 0, kNo},
    {kRead, 0xFF7FFE, 0, 0, kNo},
    {kPeek, 0xC00010, 0, 0, kNo},
    {kPeek, 0x407FFF, 0, 0, kNo},
    // Addresses above 24 bits: the bus sees the low 24.
    {kRead, 0x01008000, 0, 0, kNo},
    {kRead, 0xFF000010, 0, 0, kNo},
    {kRead, 0x807E0202, 0, 0, kNo},
    {kRead, 0x02C00010, 0, 0, kNo},
    // Work RAM: low mirrors in both system halves, banks $7E/$7F.
    {kRead, 0x000000, 0, 0, kNo},
    {kRead, 0x001FFF, 0, 0, kNo},
    {kRead, 0x3F0100, 0, 0, kNo},
    {kRead, 0x800010, 0, 0, kNo},
    {kRead, 0xBF1FFF, 0, 0, kNo},
    {kRead, 0x7E0000, 0, 0, kNo},
    {kRead, 0x7E2000, 0, 0, kNo},
    {kRead, 0x7FFFFF, 0, 0, kNo},
    // I/O and open bus.
    {kRead, 0x002000, 0, 0, kNo},
    {kRead, 0x002134, 0, 0, kNo},
    {kRead, 0x004300, 0, 0, kNo},
    {kRead, 0x006000, 0, 0, kNo},
    {kRead, 0x402000, 0, 0, kNo},
    {kRead, 0x807FFF, 0, 0, kNo},
    // The registers of the fast I/O paths (inside runs, where the APU is
    // driven) and their neighbours: the APU ports, $4213-$4217 ($4212 and
    // the work-RAM port move on at each read: the guests' equivalence runs
    // take them).
    {kRead, 0x002140, 0, 0, kNo},
    {kRead, 0x00217F, 0, 0, kNo},
    {kRead, 0x802143, 0, 0, kNo},
    {kRead, 0x3F4213, 0, 0, kNo},
    {kRead, 0xBF4217, 0, 0, kNo},
    {kRead, 0x004211, 0, 0, kNo},
    {kRead, 0x004218, 0, 0, kNo},
    {kRead, 0x404213, 0, 0, kNo},
    {kRead, 0x01004214, 0, 0, kNo},
    // Word reads: inside one region, and across page, bank and window edges.
    {kReadWord, 0x008000, 0x008001, 0, kInWindow},
    {kReadWord, 0x80FFFE, 0x80FFFF, 0, kInWindow},
    {kReadWord, 0xC08010, 0xC08011, 0, kInWindow},
    {kReadWord, 0x00FFFF, 0x010000, 0, kNo},
    {kReadWord, 0x00FFFF, 0x000000, 0, kNo},
    {kReadWord, 0x007FFF, 0x008000, 0, kNo},
    {kReadWord, 0x80FFFF, 0x810000, 0, kNo},
    {kReadWord, 0x000010, 0x000011, 0, kAlways},
    {kReadWord, 0x0000FF, 0x000100, 0, kAlways},
    {kReadWord, 0x800010, 0x000010, 0, kAlways},
    {kReadWord, 0xBF1FFE, 0xBF1FFF, 0, kAlways},
    {kReadWord, 0x001FFF, 0x002000, 0, kNo},
    {kReadWord, 0x7E0202, 0x7E0203, 0, kInRun},
    {kReadWord, 0x7EFFFF, 0x7F0000, 0, kInRun},
    {kReadWord, 0x7FFFFF, 0x800000, 0, kNo},
    {kReadWord, 0x004214, 0x004215, 0, kAlways},
    {kReadWord, 0x002000, 0x002001, 0, kAlways},
    {kReadWord, 0xC00010, 0xC00011, 0, kInWindow},
    {kReadWord, 0x407FFE, 0x407FFF, 0, kInWindow},
    {kReadWord, 0xC07FFF, 0xC08000, 0, kNo},
    {kReadWord, 0x0100FFFE, 0x0100FFFF, 0, kNo},
    {kReadWord, 0xFF000010, 0xFF000011, 0, kNo},
    {kReadWord, 0x7D7FFF, 0x7D8000, 0, kNo},
    {kReadWord, 0x002140, 0x002141, 0, kAlways},
    {kReadWord, 0x80217E, 0x80217F, 0, kAlways},
    {kReadWord, 0x00217F, 0x002181, 0, kNo},
    {kReadWord, 0x004216, 0x004217, 0, kAlways},
    {kReadWord, 0x004217, 0x004218, 0, kAlways},
    {kReadWord, 0x004213, 0x004214, 0, kAlways},
    {kReadWord, 0x004214, 0x004216, 0, kNo},
    {kReadWord, 0x4041FF, 0x404200, 0, kNo},
    {kReadWord, 0x0041FF, 0x004200, 0, kAlways},
    // Byte writes: work RAM in every mirror, I/O, ROM and the open window.
    {kWrite, 0x000010, 0, 0x5A, kNo},
    {kWrite, 0x3F1FFF, 0, 0xA5, kNo},
    {kWrite, 0x800123, 0, 0x3C, kNo},
    {kWrite, 0xBF1FFE, 0, 0xC3, kNo},
    {kWrite, 0x7E0202, 0, 0x11, kNo},
    {kWrite, 0x7F0000, 0, 0x22, kNo},
    {kWrite, 0x7FFFFF, 0, 0x33, kNo},
    {kWrite, 0x004202, 0, 0x07, kNo},
    {kWrite, 0x00420D, 0, 0x01, kNo},
    {kWrite, 0x006000, 0, 0x44, kNo},
    {kWrite, 0x008000, 0, 0x55, kNo},
    {kWrite, 0xC00010, 0, 0x66, kNo},
    {kWrite, 0x01000010, 0, 0x77, kNo},
    {kWrite, 0x807F0001, 0, 0x88, kNo},
    {kWrite, 0x004206, 0, 0x03, kNo},
    {kWrite, 0x804207, 0, 0x09, kNo},
    {kWrite, 0x004201, 0, 0x00, kNo},
    {kWrite, 0x8041FF, 0, 0x00, kNo},
    {kWrite, 0x01004203, 0, 0x05, kNo},
    // Word writes, plain and read-modify-write (high byte first).
    {kWriteWord, 0x000010, 0x000011, 0x1234, kAlways},
    {kWriteWordRmw, 0x000010, 0x000011, 0x1234, kAlways},
    {kWriteWord, 0x0000FF, 0x000100, 0xBEEF, kAlways},
    {kWriteWordRmw, 0x800010, 0x000010, 0xCAFE, kAlways},
    {kWriteWord, 0x001FFF, 0x002000, 0x4321, kNo},
    {kWriteWord, 0x7E0202, 0x7E0203, 0x5678, kAlways},
    {kWriteWordRmw, 0x7EFFFF, 0x7F0000, 0x9ABC, kAlways},
    {kWriteWord, 0x7FFFFF, 0x800000, 0x0F0F, kNo},
    {kWriteWord, 0x000010, 0x7E0011, 0x7777, kNo},
    {kWriteWord, 0x004202, 0x004203, 0x0305, kAlways},
    {kWriteWordRmw, 0x004202, 0x004203, 0x0305, kNo},
    {kWriteWord, 0x00FFFF, 0x010000, 0x2468, kNo},
    {kWriteWord, 0x01000010, 0x01000011, 0x1357, kNo},
    {kWriteWordRmw, 0xFF7E1000, 0xFF7E1001, 0x2468, kNo},
    {kWriteWord, 0x004205, 0x004206, 0x0A07, kAlways},
    {kWriteWord, 0x004206, 0x004207, 0x0101, kAlways},
    {kWriteWord, 0x004201, 0x004202, 0x0200, kAlways},
    {kWriteWord, 0x8041FF, 0x804200, 0x0000, kAlways},
};

// Everything an access may leave behind.
struct BusState {
  std::vector<uint8_t> wram = std::vector<uint8_t>(sizeof g_ram);
  uint8_t open_bus, memsel;
  uint32_t bus_address, bus_cycles;
  uint64_t bus_master, volatile_epoch, continuous_epoch, progress_epoch, write_epoch;
  BridgeDynamicSlot dyn[64];
};

void capture(BusState& s) {
  std::memcpy(s.wram.data(), g_ram, sizeof g_ram);
  s.open_bus = g_cpu.open_bus;
  s.memsel = g_memsel;
  s.bus_address = g_snes->cart->cpuBusAddress;
  s.bus_cycles = g_br.bus_cycles;
  s.bus_master = g_br.bus_master;
  s.volatile_epoch = g_br.volatile_read_epoch;
  s.continuous_epoch = g_br.continuous_read_epoch;
  s.progress_epoch = g_br.dynamic_progress_epoch;
  s.write_epoch = g_interp_bridge_write_epoch;
  std::memcpy(s.dyn, g_br.dyn, sizeof s.dyn);
}

void restore(const BusState& s) {
  std::memcpy(g_ram, s.wram.data(), sizeof g_ram);
  g_cpu.open_bus = s.open_bus;
  g_memsel = s.memsel;
  g_snes->cart->cpuBusAddress = s.bus_address;
  g_br.bus_cycles = s.bus_cycles;
  g_br.bus_master = s.bus_master;
  g_br.volatile_read_epoch = s.volatile_epoch;
  g_br.continuous_read_epoch = s.continuous_epoch;
  g_br.dynamic_progress_epoch = s.progress_epoch;
  g_interp_bridge_write_epoch = s.write_epoch;
  std::memcpy(g_br.dyn, s.dyn, sizeof s.dyn);
}

// The differences between two states, empty when there are none.
std::string differences(const BusState& a, const BusState& b) {
  std::string d;
  auto note = [&](bool differ, const char* what) {
    if (differ) d += std::string(" ") + what;
  };
  note(a.wram != b.wram, "wram");
  note(a.open_bus != b.open_bus, "open_bus");
  note(a.memsel != b.memsel, "memsel");
  note(a.bus_address != b.bus_address, "cpuBusAddress");
  note(a.bus_cycles != b.bus_cycles, "bus_cycles");
  note(a.bus_master != b.bus_master, "bus_master");
  note(a.volatile_epoch != b.volatile_epoch, "volatile_epoch");
  note(a.continuous_epoch != b.continuous_epoch, "continuous_epoch");
  note(a.progress_epoch != b.progress_epoch, "progress_epoch");
  note(a.write_epoch != b.write_epoch, "write_epoch");
  for (int i = 0; i < 64; i++) {
    const BridgeDynamicSlot &x = a.dyn[i], &y = b.dyn[i];
    note(x.addr != y.addr || x.value != y.value || x.valid != y.valid, "dyn_slot");
  }
  return d;
}

// The access as the interpreter makes it: a declined word goes byte by byte.
uint32_t run(const Case& c, bool* hooked) {
  CpuState* cpu = &g_cpu;
  *hooked = false;
  switch (c.op) {
    case kRead:
      return bridge_bus_read(cpu, c.lo);
    case kPeek: {
      // As the run loop takes it: the peeks, then the step's own fetch, whose
      // bus time alone counts (the loop starts the step's count after them).
      uint32_t peeks = bridge_peek_opcode(cpu, c.lo) | bridge_peek_opcode24(cpu, c.lo) << 8;
      g_br.bus_cycles = 0;
      g_br.bus_master = 0;
      return peeks | bridge_bus_read(cpu, c.lo) << 16;
    }
    case kWrite:
      bridge_bus_write(cpu, c.lo, (uint8_t)c.value);
      return 0;
    case kReadWord: {
      uint16_t v = 0;
      if ((*hooked = bridge_bus_read_word(cpu, c.lo, c.hi, &v))) return v;
      uint32_t l = bridge_bus_read(cpu, c.lo);
      return l | bridge_bus_read(cpu, c.hi) << 8;
    }
    case kWriteWord:
      if ((*hooked = bridge_bus_write_word(cpu, c.lo, c.hi, c.value, 0))) return 0;
      bridge_bus_write(cpu, c.lo, (uint8_t)c.value);
      bridge_bus_write(cpu, c.hi, (uint8_t)(c.value >> 8));
      return 0;
    case kWriteWordRmw:
      if ((*hooked = bridge_bus_write_word(cpu, c.lo, c.hi, c.value, 1))) return 0;
      bridge_bus_write(cpu, c.hi, (uint8_t)(c.value >> 8));
      bridge_bus_write(cpu, c.lo, (uint8_t)c.value);
      return 0;
  }
  return 0;
}

struct Form {
  bool reference, bus_inline;
  const char* name;
};
constexpr Form kFast{false, true, "fast"};
constexpr Form kRefs[] = {{true, true, "reference mode"}, {false, false, "in-line form off"}};

void set_form(const Form& f) {
  interp_bridge_set_reference_mode(f.reference);
  cpu_set_bus_inline(f.bus_inline);
}

class BridgeBus : public GuestFrames {
 protected:
  void SetUp() override {
    GuestFrames::SetUp();
    saved_reference_ = interp_bridge_reference_mode();
    saved_inline_ = cpu_bus_inline_enabled();
    saved_memsel_ = g_memsel;
  }
  void TearDown() override {
    g_br.bus_timing_active = false;
    g_memsel = saved_memsel_;
    interp_bridge_set_reference_mode(saved_reference_);
    cpu_set_bus_inline(saved_inline_);
    GuestFrames::TearDown();
  }

  // The 32 KiB halves of the two ROM windows, by their first address: the
  // one read last and the one before.
  struct Windows {
    uint32_t last, before;
  };
  static void prime(const Windows& w) {
    bridge_bus_read(&g_cpu, w.before);
    bridge_bus_read(&g_cpu, w.last);
  }

  // Every case, in and outside a run, with the windows on each pair of banks,
  // both MEMSEL settings and bus timing on and off.
  void sweep(std::initializer_list<Windows> window_banks) {
    for (uint32_t i = 0; i < sizeof g_ram; i++) g_ram[i] = (uint8_t)(i * 7 + (i >> 9));
    set_form(kFast);
    cpu_write8(&g_cpu, 0x7E, 0x1F00, g_ram[0x1F00]);  // the write watch reads its settings
    ASSERT_TRUE(g_cpu_bus_inline) << "the in-line form must be on for the fast form";
    int hooked_words = 0;
    BusState before, fast, reference;  // kept: a fresh 128 KiB copy per access is slow
    const uint8_t saved_driving = g_interp_apu_driving;
    for (bool in_run : {true, false}) {
      std::optional<BridgeRomWindowRun> scope;
      if (in_run) scope.emplace();
      g_interp_apu_driving = in_run;  // as a run sets it: the fast I/O paths are on
      for (const Windows& banks : window_banks) {
        for (uint8_t memsel : {0, 1}) {
          for (bool timing : {true, false}) {
            for (const Case& c : kCases) {
              for (const Form& ref : kRefs) {
                set_form(kFast);
                prime(banks);
                g_memsel = memsel;
                g_br.bus_timing_active = timing;
                g_br.bus_cycles = 0;
                g_br.bus_master = 0;
                capture(before);
                bool hooked, ref_hooked;
                uint32_t fast_value = run(c, &hooked);
                capture(fast);
                restore(before);
                set_form(ref);
                prime(banks);  // the same windows
                restore(before);
                uint32_t ref_value = run(c, &ref_hooked);
                capture(reference);
                g_br.bus_timing_active = false;
                std::string where = "op " + std::to_string(c.op) + " at $" + hex(c.lo) + "/$" + hex(c.hi) +
                                    (in_run ? " in a run" : " outside runs") + ", windows $" + hex(banks.last) + "/$" + hex(banks.before) +
                                    ", MEMSEL " + std::to_string(memsel) + (timing ? ", timed" : "") + ", against " +
                                    ref.name;
                EXPECT_EQ(fast_value, ref_value) << where;
                EXPECT_EQ(differences(fast, reference), "") << where;
                const uint32_t half = c.lo & 0xFF8000;
                const bool want = c.hook == kAlways || (c.hook == kInRun && in_run) ||
                                  (c.hook == kInWindow && in_run && (half == banks.last || half == banks.before));
                EXPECT_TRUE(hooked || !want) << "the fast form takes the word itself: " << where;
                hooked_words += hooked;
                restore(before);
              }
            }
          }
        }
      }
    }
    g_interp_apu_driving = saved_driving;
    EXPECT_GT(hooked_words, 0);
  }

  static std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
  }

  bool saved_reference_ = false, saved_inline_ = true;
  uint8_t saved_memsel_ = 0;
};

TEST_F(BridgeBus, FastFormsLeaveWhatTheGeneralPathsLeaveOnLoRom) {
  ASSERT_EQ(g_snes->cart->type, kCartLorom);
  sweep({{0x008000, 0x808000}, {0x808000, 0x008000}, {0x018000, 0x008000}, {0xC08000, 0x018000}, {0x008000, 0xC08000},
         {0xC00000, 0x408000}, {0x400000, 0xC00000}, {0x808000, 0x700000}});
}

TEST_F(BridgeBus, FastFormsLeaveWhatTheGeneralPathsLeaveOnHiRom) {
  std::vector<uint8_t> hirom = load_guest_image("rt_waits");
  ASSERT_FALSE(hirom.empty());
  ASSERT_NE(SnesInit(hirom.data(), (int)hirom.size()), nullptr);
  RtlReset(1);
  ASSERT_EQ(g_snes->cart->type, kCartHirom);
  sweep({{0x008000, 0x808000}, {0x808000, 0xC08000}, {0xC08000, 0x008000}, {0x408000, 0xC08000}, {0xC18000, 0x408000},
         {0xC00000, 0xC08000}, {0x400000, 0xC00000}, {0xFF0000, 0x7D0000}, {0x008000, 0xC00000}});
}

// A dynamic read counts progress only when its slot held another address or
// another value; the same in every form (the differential sweep cannot see a
// fault the forms share).
TEST_F(BridgeBus, DynamicReadsCountProgressOnlyForWhatTheirSlotDidNotHold) {
  auto word = [](uint32_t lo) {
    uint16_t v;
    if (!bridge_bus_read_word(&g_cpu, lo, lo + 1, &v)) {
      bridge_bus_read(&g_cpu, lo);
      bridge_bus_read(&g_cpu, lo + 1);
    }
  };
  for (const Form& form : {kFast, kRefs[0], kRefs[1]}) {
    set_form(form);
    BridgeRomWindowRun scope;
    interp_bridge_reset_dynamic_cache();
    g_ram[0x10] = 1;
    g_ram[0x11] = 2;
    const uint64_t p0 = g_br.dynamic_progress_epoch, r0 = g_br.continuous_read_epoch;
    std::vector<std::pair<uint64_t, uint64_t>> got;
    auto note = [&] { got.emplace_back(g_br.dynamic_progress_epoch - p0, g_br.continuous_read_epoch - r0); };
    bridge_bus_read(&g_cpu, 0x000010);  // new slot
    note();
    bridge_bus_read(&g_cpu, 0x000010);  // held
    note();
    bridge_bus_read(&g_cpu, 0x800010);  // the same slot, another address
    note();
    bridge_bus_read(&g_cpu, 0x000010);
    note();
    g_ram[0x10] = 5;
    word(0x000010);  // a new value at $10, a new slot at $11
    note();
    word(0x000010);
    note();
    g_ram[0] = 0;
    bridge_bus_read(&g_cpu, 0x000000);  // address 0 holding 0: an empty slot is not one that held it
    note();
    bridge_bus_read(&g_cpu, 0x000000);
    note();
    const std::vector<std::pair<uint64_t, uint64_t>> want = {{1, 1}, {1, 2}, {2, 3}, {3, 4},
                                                             {5, 6}, {5, 8}, {6, 9}, {6, 10}};
    EXPECT_EQ(got, want) << form.name;
    // A saved and loaded cache holds what it held: the same reads count nothing.
    std::vector<uint8_t> saved(kInterpBridgeRbStateSize);
    interp_bridge_rb_state_save(saved.data());
    interp_bridge_reset_dynamic_cache();
    interp_bridge_rb_state_load(saved.data());
    const uint64_t p1 = g_br.dynamic_progress_epoch;
    word(0x000010);
    bridge_bus_read(&g_cpu, 0x000000);
    EXPECT_EQ(g_br.dynamic_progress_epoch, p1) << form.name;
  }
}

// A LoROM low half in $70-$7D is ROM only while there is no battery RAM: a
// window read there under one map is gone once a run starts under a map
// with battery RAM (a new image may come at the same address, kind and size).
TEST_F(BridgeBus, BatteryRamEndsTheLowHalfWindowsOfTheMapBefore) {
  ASSERT_EQ(g_snes->cart->type, kCartLorom);
  ASSERT_EQ(g_sram_size, 0u);
  set_form(kFast);
  uint8_t rom_value = 0;
  {
    BridgeRomWindowRun scope;
    rom_value = bridge_bus_read(&g_cpu, 0x700010);
    EXPECT_EQ(g_br.win_fast, 0x700000u) << "no window on the low half";
  }
  std::vector<uint8_t> sram(0x8000, (uint8_t)(rom_value ^ 0x5A));
  uint8_t* saved_sram = g_sram;
  g_sram = sram.data();
  g_sram_size = (uint32_t)sram.size();
  {
    BridgeRomWindowRun scope;
    EXPECT_EQ(bridge_bus_read(&g_cpu, 0x700010), sram[0x10]);
    EXPECT_EQ(bridge_peek_opcode24(&g_cpu, 0x700010), sram[0x10]);
  }
  g_sram = saved_sram;
  g_sram_size = 0;
}

// A MEMSEL write inside a run retimes the published windows from the next
// access on, in both halves of the FastROM banks and not below them.
TEST_F(BridgeBus, MemselWriteRetimesThePublishedWindows) {
  set_form(kFast);
  BridgeRomWindowRun scope;
  bridge_bus_read(&g_cpu, 0xC00000);
  bridge_bus_read(&g_cpu, 0x808000);
  for (uint8_t memsel : {1, 0, 1, 0}) {
    bridge_bus_write(&g_cpu, 0x00420D, memsel);
    ASSERT_EQ(g_memsel, memsel);
    g_br.bus_timing_active = true;
    g_br.bus_cycles = 0;
    g_br.bus_master = 0;
    uint16_t word = 0;
    bridge_bus_read(&g_cpu, 0x808001);
    EXPECT_TRUE(bridge_bus_read_word(&g_cpu, 0x808002, 0x808003, &word));
    bridge_bus_read(&g_cpu, 0xC00010);  // the window before: now the last one
    EXPECT_TRUE(bridge_bus_read_word(&g_cpu, 0xC00012, 0xC00013, &word));
    bridge_bus_read(&g_cpu, 0x408000);
    g_br.bus_timing_active = false;
    const uint64_t want = 2 * cpu_region_speed(0x808001) + 2 * cpu_region_speed(0xC00010) +
                          cpu_region_speed(0x808001) + cpu_region_speed(0xC00010) + cpu_region_speed(0x408000);
    EXPECT_EQ(g_br.bus_cycles, 7u) << "MEMSEL " << int(memsel);
    EXPECT_EQ(g_br.bus_master, want) << "MEMSEL " << int(memsel);
    EXPECT_EQ(want, memsel ? 6u * 6 + 8 : 7u * 8);
  }
}

// A write observer turned on inside a run takes the next write from the
// in-line form, and the in-line form comes back once it is off: each write
// asks, none keeps what the run started with.
TEST_F(BridgeBus, WriteObserverTurnedOnInsideARunSeesTheNextWrites) {
  set_form(kFast);
  cpu_write8(&g_cpu, 0x7E, 0x1F00, g_ram[0x1F00]);  // the write watch reads its settings
  ASSERT_TRUE(g_cpu_bus_inline);
  static std::vector<uint16_t> seen;
  seen.clear();
  BridgeRomWindowRun scope;
  auto word = [](uint32_t lo, uint16_t v) {
    if (!bridge_bus_write_word(&g_cpu, lo, lo + 1, v, 0)) {
      bridge_bus_write(&g_cpu, lo, (uint8_t)v);
      bridge_bus_write(&g_cpu, lo + 1, (uint8_t)(v >> 8));
    }
  };
  bridge_bus_write(&g_cpu, 0x001E72, 1);
  word(0x001E74, 0x0203);
  EXPECT_TRUE(seen.empty());
  cpu_set_stage_window_store_hook([](uint16_t addr, uint32_t) { seen.push_back(addr); });
  EXPECT_FALSE(g_cpu_bus_inline);
  bridge_bus_write(&g_cpu, 0x001E72, 4);
  word(0x801E76, 0x0506);
  bridge_bus_write(&g_cpu, 0x7E1E79, 7);
  cpu_set_stage_window_store_hook(nullptr);
  EXPECT_TRUE(g_cpu_bus_inline);
  bridge_bus_write(&g_cpu, 0x001E73, 8);
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x1E72, 0x1E76, 0x1E77, 0x1E79}));
  EXPECT_EQ(g_ram[0x1E72], 4);
  EXPECT_EQ(wram16(0x1E76), 0x0506);
  EXPECT_EQ(g_ram[0x1E79], 7);
  EXPECT_EQ(g_ram[0x1E73], 8);
}

}  // namespace
