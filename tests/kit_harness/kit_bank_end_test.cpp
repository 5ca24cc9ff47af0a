// Accesses at a bank's last byte: every instruction the generator
// translates (its own kit statement, kit_op_forms.cpp), aimed so that its
// data, its pointer or its stack word lies at $7E:FFFF, $7F:FFFF, the low
// mirror's $1FFF, a ROM window's last byte or $00:FFFF, run on the
// interpreter over the machine's byte accessors (each byte where the
// processor puts it: data words run into the next bank, direct-page,
// stack and pointer words wrap in bank 0) and compared with the kit's
// in-line bus, the kit through the machine's word accessors, and an
// interpreter run of the bridge (its word hooks). The bytes on both sides
// of every bank end differ, so a high byte taken from or stored to the
// wrong side shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "generated/kitgen_manifest.h"
#include "generated/routine_kit.h"
#include "harness.h"
#include "interp/interp816.h"
#include "op_form_regs.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"

namespace {

constexpr uint32_t kCode = 0x7EFF00;  // where the interpreter runs the instruction (work RAM)

// Work-RAM and cartridge bytes on both sides of the bank ends.
constexpr std::pair<uint32_t, uint8_t> kWramSeeds[] = {
    {0x00000, 0xA1},  // $7E:0000, also $00:0000 and every system bank's $0000
    {0x00001, 0x7F},  // the bank byte of a long pointer read at $00:FFFF
    {0x0FFFF, 0xC3},  // $7E:FFFF
    {0x10000, 0xB2},  // $7F:0000
    {0x1FFFF, 0xD4},  // $7F:FFFF
    {0x01FFF, 0xE5},  // the low mirror's last byte
    {0x01FFE, 0x96},
};
// Image offsets (2 MiB LoROM): $00:FFFF (also $40:FFFF and $80:FFFF),
// $40:0000, $41:0000, $FF:FFFF.
constexpr std::pair<uint32_t, uint8_t> kRomSeeds[] = {
    {0x007FFF, 0x5C}, {0x000000, 0x3A}, {0x008000, 0x6D}, {0x1FFFFF, 0x4B}};
constexpr uint8_t kSramSeed = 0x29;  // battery RAM's first byte: $FF:0000, $70:0000

// Where a case puts the access.
struct Target {
  uint32_t a24;
  const char* what;
};
const Target kDataTargets[] = {
    {0x7EFFFF, "$7E:FFFF"},
    {0x7FFFFF, "$7F:FFFF (into $80:0000, low work RAM)"},
    {0x001FFF, "the low mirror's $1FFF (into $2000)"},
    {0x00FFFF, "ROM window $00 (into $01:0000)"},
    {0x40FFFF, "ROM window $40 (into $41:0000)"},
    {0x80FFFF, "ROM window $80"},
    {0xFFFFFF, "ROM window $FF (into $00:0000)"},
};
const Target kBank0Targets[] = {{0x00FFFF, "$00:FFFF (wraps to $0000)"}, {0x001FFF, "$00:1FFF (into $2000)"}};

enum class Kind { kData, kDataIndirect, kPointerAtEnd, kDirect, kStackRelative, kPush, kPull };

// One case: the form, its start registers and operand.
struct Case {
  const KitgenOpForm* form;
  OpFormRegs regs;
  uint32_t operand;
  std::vector<std::pair<uint32_t, uint8_t>> cells;  // work RAM set for the case (pointers)
  std::string what;
  // The last access lies at the bank end, so that the bus address it
  // leaves is the bank end's (a pointer read there is followed by an
  // ordinary word, whose bus address the kit's word accesses leave at
  // the low byte).
  bool bus_at_end = true;
};

// What a run leaves.
struct Outcome {
  OpFormRegs regs;
  uint32_t cycles = 0;
  std::vector<uint8_t> wram, sram;
  uint8_t open_bus = 0;
  uint32_t bus_address = 0;
};

bool mode_is(const KitgenOpForm& f, std::initializer_list<const char*> modes) {
  for (const char* m : modes)
    if (std::strcmp(f.mode, m) == 0) return true;
  return false;
}
bool mnemonic_is(const KitgenOpForm& f, std::initializer_list<const char*> names) {
  for (const char* m : names)
    if (std::strcmp(f.mnemonic, m) == 0) return true;
  return false;
}

uint8_t byte_read(void*, uint32_t a) { return cpu_read8(&g_cpu, (uint8_t)(a >> 16), (uint16_t)a); }
void byte_write(void*, uint32_t a, uint8_t v) { cpu_write8(&g_cpu, (uint8_t)(a >> 16), (uint16_t)a, v); }

class KitBankEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_boot();
    cpu_write8(&g_cpu, 0x7E, 0x0000, 0);  // the accessors' settings read: the in-line form may run
    Cart* cart = g_snes->cart;
    ASSERT_EQ(cart->type, kCartLorom);
    ASSERT_EQ(cart->romSize, 0x200000u);
    ASSERT_GT(cart->sramSize, 0u);
    for (auto [at, v] : kRomSeeds) {
      rom_kept_.emplace_back(at, cart->rom[at]);
      cart->rom[at] = v;
    }
    std::mt19937 rng(0xE0F);
    base_.resize(0x20000);
    for (uint8_t& b : base_) b = (uint8_t)(rng() | 1);  // never a seed's value by chance alone
    for (auto [at, v] : kWramSeeds) base_[at] = v;
    pc_before_ = g_interp816_cur_pc;
  }
  void TearDown() override {
    for (auto [at, v] : rom_kept_) g_snes->cart->rom[at] = v;
    cpu_set_bus_inline(true);
    g_cpu.stopped = 0;
    g_interp816_cur_pc = pc_before_;
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_trovik_stack_top = 0;
  }

  // Every run's memory holds the STP that ends the bridge's run.
  void lay_out(const Case& c) {
    std::memcpy(g_ram, base_.data(), base_.size());
    Cart* cart = g_snes->cart;
    for (uint32_t i = 0; i < cart->sramSize; i++) cart->ram[i] = (uint8_t)(i * 13 + 7);
    cart->ram[0] = kSramSeed;
    for (auto [at, v] : c.cells) g_ram[at] = v;
    const KitgenOpForm& f = *c.form;
    const uint32_t len = kKitgenOpLength[f.state][f.opcode];
    uint32_t at = kCode & 0x1FFFF;
    g_ram[at] = f.opcode;
    for (uint32_t k = 1; k < len; k++) g_ram[at + k] = (uint8_t)(c.operand >> (8 * (k - 1)));
    g_ram[at + len] = 0xDB;
    g_cpu.open_bus = 0x5A;
    cart->cpuBusAddress = 0;
  }
  static Outcome outcome(const OpFormRegs& regs, uint32_t cycles) {
    Outcome o;
    o.regs = regs;
    o.cycles = cycles;
    o.wram.assign(g_ram, g_ram + 0x20000);
    o.sram.assign(g_snes->cart->ram, g_snes->cart->ram + g_snes->cart->sramSize);
    o.open_bus = g_cpu.open_bus;
    o.bus_address = g_snes->cart->cpuBusAddress;
    return o;
  }

  // The interpreter, one byte per bus access through the machine's accessors.
  Outcome run_interpreter(const Case& c) {
    lay_out(c);
    Interp816* in = interp816_init(nullptr, byte_read, byte_write);
    interp816_set_brk_hook_enabled(in, false);
    op_form_regs_to_interp(c.regs, in);
    in->pc = (uint16_t)kCode;
    in->pb = (uint8_t)(kCode >> 16);
    const uint32_t cycles = (uint32_t)interp816_runOpcode(in);
    Outcome o = outcome(op_form_regs_of_interp(in), cycles);
    interp816_free(in);
    return o;
  }
  // The bridge's interpreter run of the instruction, ended by an STP.
  Outcome run_bridge(const Case& c) {
    lay_out(c);
    op_form_regs_to_cpu(c.regs, &g_cpu);
    g_cpu.stopped = 0;
    interp_bridge_run(&g_cpu, kCode);
    g_cpu.stopped = 0;
    interp_bridge_reset_scheduling_state();
    return outcome(op_form_regs_of_cpu(&g_cpu), 0);
  }
  // The generator's statement, with the in-line bus on or off.
  Outcome run_kit(const Case& c, bool inline_bus) {
    lay_out(c);
    cpu_set_bus_inline(inline_bus);
    op_form_regs_to_cpu(c.regs, &g_cpu);
    g_cpu.cycles = 0;
    c.form->run(&g_cpu, c.operand);
    Outcome o = outcome(op_form_regs_of_cpu(&g_cpu),
                        kKitgenOpCycles[c.form->state][c.form->opcode] + (uint32_t)g_cpu.cycles);
    cpu_set_bus_inline(true);
    return o;
  }

  // "" when got is want; else the first difference. The bridge's run ends
  // with its STP's fetch, which leaves the bus and its own cycles.
  static std::string difference(const Outcome& got, const Outcome& want, bool bus_too, bool bus_address) {
    if (!(got.regs == want.regs))
      return "registers " + op_form_regs_text(got.regs) + ", interpreter " + op_form_regs_text(want.regs);
    char buf[128];
    for (size_t i = 0; i < want.wram.size(); i++)
      if (got.wram[i] != want.wram[i]) {
        std::snprintf(buf, sizeof buf, "work RAM $%02X:%04X $%02X, interpreter $%02X", 0x7E + (int)(i >> 16),
                      (unsigned)(i & 0xFFFF), got.wram[i], want.wram[i]);
        return buf;
      }
    if (got.sram != want.sram) return "battery RAM";
    if (!bus_too) return "";
    if (got.cycles != want.cycles)
      return "cycles " + std::to_string(got.cycles) + ", interpreter " + std::to_string(want.cycles);
    if (got.open_bus != want.open_bus) {
      std::snprintf(buf, sizeof buf, "open bus $%02X, interpreter $%02X", got.open_bus, want.open_bus);
      return buf;
    }
    if (bus_address && got.bus_address != want.bus_address) {
      std::snprintf(buf, sizeof buf, "bus address $%06X, interpreter $%06X", got.bus_address,
                    want.bus_address);
      return buf;
    }
    return "";
  }

  std::vector<uint8_t> base_;
  std::vector<std::pair<uint32_t, uint8_t>> rom_kept_;
  uint32_t pc_before_ = 0;
};

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "$%04X", v);
  return buf;
}

// The index a case uses: small for 8-bit index registers, a 16-bit one
// otherwise.
uint16_t index_for(const KitgenOpForm& f) { return (f.state & 1) ? 0x05 : 0x0123; }

OpFormRegs start_regs(const KitgenOpForm& f) {
  OpFormRegs r;
  r.a = 0x8E47;
  r.m = f.state >> 1 & 1;
  r.xf = f.state & 1;
  r.x = r.y = index_for(f);
  r.s = 0x1F00;
  r.d = 0x0000;
  r.db = 0x7E;
  r.pb = (uint8_t)(kCode >> 16);
  r.c = 1;
  r.i = 1;  // no interrupt in the bridge's run
  return r;
}

// The cases of one form: its data, its pointer, its direct-page or
// stack-relative operand or its stack word at each bank end it can reach.
std::vector<Case> cases_of(const KitgenOpForm& f) {
  std::vector<Case> out;
  const uint16_t k = index_for(f);
  auto add = [&](OpFormRegs r, uint32_t operand, std::vector<std::pair<uint32_t, uint8_t>> cells,
                 std::string what) {
    out.push_back(Case{&f, r, operand, std::move(cells), std::move(what)});
  };
  auto add_pointer_at_end = [&](OpFormRegs r, uint32_t operand) {
    out.push_back(Case{&f, r, operand, {}, "pointer at $00:FFFF", false});
  };
  const bool push = mnemonic_is(f, {"PHA", "PHX", "PHY", "PHD", "PHB", "PHK", "PHP", "PEA", "PER", "PEI"});
  const bool pull = mnemonic_is(f, {"PLA", "PLX", "PLY", "PLD", "PLB", "PLP"});
  if (push)  // a word's high byte at S = $0000, its low byte at $FFFF; at $2000 and $1FFF
    for (uint16_t s : {0x0000, 0x2000}) {
      OpFormRegs r = start_regs(f);
      r.s = s;
      add(r, 0x0040, {}, "pushed at S = " + hex4(s));
    }
  if (pull)  // a word from $FFFF and $0000; from $1FFF and $2000
    for (uint16_t s : {0xFFFE, 0x1FFE}) {
      OpFormRegs r = start_regs(f);
      r.s = s;
      add(r, 0, {}, "pulled at S = " + hex4(s));
    }
  if ((push || pull) && !mnemonic_is(f, {"PEI"})) return out;
  const uint32_t ptr_cell = 0x0040;
  for (const Target& t : kDataTargets) {
    const uint8_t bank = (uint8_t)(t.a24 >> 16);
    const uint16_t off = (uint16_t)t.a24;
    OpFormRegs r = start_regs(f);
    r.db = bank;
    if (mode_is(f, {"abs"})) add(r, off, {}, t.what);
    if (mode_is(f, {"absx", "absy"})) add(r, (uint16_t)(off - k), {}, t.what);
    if (mode_is(f, {"long"})) add(r, t.a24, {}, t.what);
    if (mode_is(f, {"longx"})) add(r, (t.a24 - k) & 0xFFFFFF, {}, t.what);
    // A pointer in low work RAM to the target.
    const uint16_t p16 = mode_is(f, {"dpindy", "srindy"}) ? (uint16_t)(off - k) : off;
    const uint32_t p24 = mode_is(f, {"dplongy"}) ? (t.a24 - k) & 0xFFFFFF : t.a24;
    std::vector<std::pair<uint32_t, uint8_t>> cells = {
        {ptr_cell, (uint8_t)p16}, {ptr_cell + 1, (uint8_t)(p16 >> 8)}, {ptr_cell + 2, (uint8_t)(p24 >> 16)}};
    if (mode_is(f, {"dplong", "dplongy"}))
      cells = {{ptr_cell, (uint8_t)p24},
               {ptr_cell + 1, (uint8_t)(p24 >> 8)},
               {ptr_cell + 2, (uint8_t)(p24 >> 16)}};
    if (mode_is(f, {"dpind", "dpindy", "dplong", "dplongy"})) add(r, ptr_cell, cells, t.what);
    if (mode_is(f, {"dpxind"})) {
      r.d = (uint16_t)(ptr_cell - 0x10 - r.x);
      add(r, 0x10, cells, t.what);
    }
    if (mode_is(f, {"srindy"})) {
      std::vector<std::pair<uint32_t, uint8_t>> at_s = {{0x1F10, (uint8_t)p16},
                                                        {0x1F11, (uint8_t)(p16 >> 8)}};
      add(r, 0x10, at_s, t.what);
    }
  }
  // The pointer itself read at $00:FFFF: its high byte from $00:0000.
  {
    OpFormRegs r = start_regs(f);
    if (mode_is(f, {"dpind", "dpindy", "dplong", "dplongy"})) {
      r.d = 0xFF00;
      add_pointer_at_end(r, 0xFF);
    }
    if (mode_is(f, {"dpxind"})) {
      r.d = (uint16_t)(0xFFFF - 0x10 - r.x);
      add_pointer_at_end(r, 0x10);
    }
    if (mode_is(f, {"srindy"})) {
      r.s = 0xFFF0;
      add_pointer_at_end(r, 0x0F);
    }
  }
  for (const Target& t : kBank0Targets) {
    const uint16_t off = (uint16_t)t.a24;
    OpFormRegs r = start_regs(f);
    if (mode_is(f, {"dp"})) {
      r.d = (uint16_t)(off - 0x20);
      add(r, 0x20, {}, t.what);
    }
    if (mode_is(f, {"dpx", "dpy"})) {
      r.d = (uint16_t)(off - 0x20 - k);
      add(r, 0x20, {}, t.what);
    }
    if (mode_is(f, {"sr"})) {
      r.s = (uint16_t)(off - 0x10);
      add(r, 0x10, {}, t.what);
    }
  }
  return out;
}

TEST_F(KitBankEnd, EveryFormAtEveryBankEndAgreesWithTheInterpreter) {
  uint32_t failures = 0, ran = 0;
  for (uint32_t n = 0; n < kKitgenOpFormCount && failures < 20; n++) {
    const KitgenOpForm& f = kKitgenOpForms[n];
    if (mode_is(f, {"bm"})) continue;
    for (const Case& c : cases_of(f)) {
      const Outcome want = run_interpreter(c);
      const std::pair<const char*, Outcome> runs[] = {
          {"kit, in-line bus", run_kit(c, true)},
          {"kit, the machine's accessors", run_kit(c, false)},
          {"the bridge's run", run_bridge(c)},
      };
      ran++;
      for (const auto& [way, got] : runs) {
        const std::string why =
            difference(got, want, std::strcmp(way, "the bridge's run") != 0, c.bus_at_end);
        if (why.empty()) continue;
        ADD_FAILURE() << "$" << std::hex << (int)f.opcode << std::dec << " " << f.mnemonic << " " << f.mode
                      << " m" << (f.state >> 1) << "x" << (f.state & 1) << ", " << c.what << ", " << way
                      << ": " << why << "\n  from " << op_form_regs_text(c.regs) << "\n  " << f.text;
        failures++;
      }
    }
  }
  EXPECT_GT(ran, 2000u);
}

// The seeds themselves: each bank end's neighbours are different bytes
// where a wrong wrap would take another.
TEST_F(KitBankEnd, TheSeedsTellEverySideOfABankEndApart) {
  const Case none{&kKitgenOpForms[0], start_regs(kKitgenOpForms[0]), 0, {}, ""};
  lay_out(none);
  EXPECT_NE(cpu_read8(&g_cpu, 0x7F, 0x0000), cpu_read8(&g_cpu, 0x7E, 0x0000)) << "$7E:FFFF's two next bytes";
  EXPECT_NE(cpu_read8(&g_cpu, 0x80, 0x0000), cpu_read8(&g_cpu, 0x7F, 0x0000)) << "$7F:FFFF's";
  EXPECT_NE(cpu_read8(&g_cpu, 0x41, 0x0000), cpu_read8(&g_cpu, 0x40, 0x0000)) << "$40:FFFF's";
  EXPECT_NE(cpu_read8(&g_cpu, 0x00, 0x0000), cpu_read8(&g_cpu, 0xFF, 0x0000)) << "$FF:FFFF's";
  EXPECT_NE(cpu_read8(&g_cpu, 0x00, 0xFFFF), cpu_read8(&g_cpu, 0x00, 0x0000));
}

}  // namespace
