// Every instruction the generator translates, run once as the generator's
// own kit statement for it (kit_op_forms.cpp, written by tools/kitgen) and
// once on the interpreter from the same state: registers, every flag, work
// RAM and the cycles (the block's base count of the instruction plus the
// extras the kit charges where they fall) must agree. First the edge
// values (0, $7F/$80, $FF/$100, $7FFF/$8000, $FFFF) as operand, memory
// operand and registers in every width, with C and D set and clear; then
// seeded states whose addresses land anywhere in work RAM (page and bank
// crossings, the direct page's wrap, the stack relative forms).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generated/kitgen_manifest.h"
#include "generated/routine_kit.h"
#include "harness.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "interp/interp816.h"
#include "op_form_regs.h"

namespace {

constexpr uint32_t kCode = 0x1FF00;  // $7F:FF00 in work RAM, where the interpreter runs the instruction
constexpr uint16_t kEdges[] = {0x0000, 0x007F, 0x0080, 0x00FF, 0x0100, 0x7FFF, 0x8000, 0xFFFF};

// Work-RAM index of a bus address, or -1: banks $7E-$7F and the low 8 KiB
// of the system banks.
int32_t wram_index(uint32_t a) {
  const uint8_t bank = (uint8_t)(a >> 16);
  const uint16_t off = (uint16_t)a;
  if ((bank & 0xFE) == 0x7E) return (int32_t)((uint32_t)(bank & 1) << 16 | off);
  if (!(bank & 0x40) && off < 0x2000) return off;
  return -1;
}

// The interpreter's bus: work RAM only. A case whose instruction reaches
// anything else (or writes over its own code) is drawn again.
bool s_outside = false;
uint8_t bus_read(void*, uint32_t a) {
  const int32_t i = wram_index(a);
  if (i < 0) {
    s_outside = true;
    return 0;
  }
  return g_ram[i];
}
void bus_write(void*, uint32_t a, uint8_t v) {
  const int32_t i = wram_index(a);
  if (i < 0 || (i >= (int32_t)kCode && i < (int32_t)kCode + 4)) {
    s_outside = true;
    return;
  }
  g_ram[i] = v;
}

using Regs = OpFormRegs;

class KitOpForms : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_boot();
    in_ = interp816_init(nullptr, bus_read, bus_write);
    ASSERT_NE(in_, nullptr);
    interp816_set_brk_hook_enabled(in_, false);
    std::mt19937 rng(87);
    base_.resize(0x20000);
    for (uint8_t& b : base_) b = (uint8_t)rng();
    pc_before_ = g_interp816_cur_pc;
  }
  void TearDown() override {
    interp816_free(in_);
    g_interp816_cur_pc = pc_before_;
    interp_bridge_reset_scheduling_state();
    g_trovik_stack_top = 0;
  }

  // The start state of a case: work RAM as base_ with the planted bytes.
  void lay_out(const KitgenOpForm& f, uint32_t operand, const std::vector<std::pair<uint32_t, uint8_t>>& plant,
               bool full) {
    std::memcpy(g_ram, base_.data(), full ? 0x20000 : 0x2000);
    if (!full) std::memcpy(g_ram + kCode, base_.data() + kCode, 4);
    for (auto [i, v] : plant) g_ram[i] = v;
    const uint32_t len = kKitgenOpLength[f.state][f.opcode];
    g_ram[kCode] = f.opcode;
    for (uint32_t k = 1; k < len; k++) g_ram[kCode + k] = (uint8_t)(operand >> (8 * (k - 1)));
  }

  // Runs one case both ways: "" when they agree, "rejected" when the
  // interpreter left work RAM, else what differs. full: the case may touch
  // any work RAM (else only the system banks' low 8 KiB, the direct page
  // and the stack).
  std::string run(const KitgenOpForm& f, const Regs& start, uint32_t operand,
                  const std::vector<std::pair<uint32_t, uint8_t>>& plant, bool full) {
    lay_out(f, operand, plant, full);
    s_outside = false;
    op_form_regs_to_interp(start, in_);
    in_->pc = 0xFF00;
    uint32_t cycles = 0;
    // A block move repeats at its own address until its count runs out.
    for (int step = 0; step < 64; step++) {
      cycles += (uint32_t)interp816_runOpcode(in_);
      if (in_->pc != 0xFF00 || in_->pb != 0x7F || s_outside) break;
    }
    if (s_outside || in_->pc == 0xFF00) return "rejected";
    const Regs want = op_form_regs_of_interp(in_);
    const bool taken = f.branch && in_->pc != 0xFF02;
    interp_ram_.assign(g_ram, g_ram + (full ? 0x20000 : 0x2000));

    lay_out(f, operand, plant, full);
    op_form_regs_to_cpu(start, &g_cpu);
    g_cpu.cycles = 0;
    const bool kit_taken = f.run(&g_cpu, operand);
    const Regs got = op_form_regs_of_cpu(&g_cpu);
    const uint32_t kit_cycles = kKitgenOpCycles[f.state][f.opcode] + (uint32_t)g_cpu.cycles;

    std::string why;
    if (!(got == want))
      why = "registers: kit " + op_form_regs_text(got) + ", interpreter " + op_form_regs_text(want);
    else if (f.branch && kit_taken != taken) why = taken ? "taken on the interpreter only" : "taken in the kit only";
    else if (kit_cycles != cycles)
      why = "cycles: kit " + std::to_string(kit_cycles) + ", interpreter " + std::to_string(cycles);
    else if (std::memcmp(g_ram, interp_ram_.data(), interp_ram_.size()) != 0) {
      for (size_t i = 0; i < interp_ram_.size(); i++)
        if (g_ram[i] != interp_ram_[i]) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "work RAM $%02X:%04X: kit $%02X, interpreter $%02X", 0x7E + (int)(i >> 16),
                        (unsigned)(i & 0xFFFF), g_ram[i], interp_ram_[i]);
          why = buf;
          break;
        }
    }
    if (why.empty()) return "";
    char head[160];
    std::snprintf(head, sizeof head, "$%02X %s %s m%dx%d operand $%06X from %s: ", f.opcode, f.mnemonic,
                  f.mode, f.state >> 1 & 1, f.state & 1, operand, op_form_regs_text(start).c_str());
    return head + why + "\n  " + f.text;
  }

  Interp816* in_ = nullptr;
  std::vector<uint8_t> base_, interp_ram_;
  uint32_t pc_before_ = 0;
};

bool mode_is(const KitgenOpForm& f, std::initializer_list<const char*> modes) {
  for (const char* m : modes)
    if (std::strcmp(f.mode, m) == 0) return true;
  return false;
}

Regs widths(Regs r, const KitgenOpForm& f) {
  r.m = f.state >> 1 & 1;
  r.xf = f.state & 1;
  if (r.xf) {
    r.x &= 0xFF;
    r.y &= 0xFF;
  }
  return r;
}

// The edges: operand, memory operand, A, X and Y from the edge list and a
// few seeded values, C and D both ways; the direct page and the stack at
// their own edges. Every form without an address of the data bank or a
// long one.
TEST_F(KitOpForms, EdgeOperandsAgreeWithTheInterpreter) {
  std::mt19937 rng(0x87);
  std::vector<uint16_t> vals(std::begin(kEdges), std::end(kEdges));
  for (int k = 0; k < 3; k++) vals.push_back((uint16_t)rng());
  const uint16_t pages[] = {0x0000, 0x0001, 0x00FF, 0x0100, 0x1E80, 0x1F00};
  const uint16_t stacks[] = {0x01FF, 0x0100, 0x1FF0, 0x10FF};
  const uint8_t dps[] = {0x00, 0x7F, 0x80, 0xFF};
  uint32_t failures = 0, forms = 0;
  for (uint32_t n = 0; n < kKitgenOpFormCount && failures < 20; n++) {
    const KitgenOpForm& f = kKitgenOpForms[n];
    if (!mode_is(f, {"imp", "acc", "immm", "immx", "imm8", "dp", "dpx", "dpy", "sr", "rel8", "rel16"})) continue;
    forms++;
    uint32_t ran = 0, k = 0;
    for (uint16_t a : vals)
      for (uint16_t v : vals)
        for (int cd = 0; cd < 4; cd++, k++) {
          Regs r;
          r.a = a;
          r.x = vals[(k * 7 + 3) % vals.size()];
          r.y = vals[(k * 5 + 1) % vals.size()];
          r.c = cd & 1;
          r.dec = cd >> 1;
          r.z = k & 1;
          r.n = k >> 1 & 1;
          r.v = k >> 2 & 1;
          r.i = k >> 3 & 1;
          r.d = pages[k % 6];
          r.s = stacks[k % 4];
          if (mode_is(f, {"imp"}) && k % 3 == 0) r.x = v;  // the value an implied form works on
          r = widths(r, f);
          uint32_t operand = v;
          std::vector<std::pair<uint32_t, uint8_t>> plant;
          if (mode_is(f, {"dp", "dpx", "dpy", "sr"})) {
            operand = dps[k % 4];
            const uint16_t ea = mode_is(f, {"sr"})   ? (uint16_t)(r.s + operand)
                                : mode_is(f, {"dpx"}) ? (uint16_t)(r.d + operand + r.x)
                                : mode_is(f, {"dpy"}) ? (uint16_t)(r.d + operand + r.y)
                                                      : (uint16_t)(r.d + operand);
            plant = {{ea, (uint8_t)v}, {(uint16_t)(ea + 1), (uint8_t)(v >> 8)}};
          } else if (mode_is(f, {"imp"})) {
            // What a pull takes.
            plant = {{(uint16_t)(r.s + 1), (uint8_t)v}, {(uint16_t)(r.s + 2), (uint8_t)(v >> 8)}};
          } else if (f.branch) {
            operand = (v & 0xFF) ? v : 0x40;  // a branch of 0 would land where it falls through
          }
          for (auto& [i, b] : plant)
            if (i >= 0x2000) b = base_[i];  // outside the low 8 KiB: drawn again below
          const std::string why = run(f, r, operand, plant, false);
          if (why == "rejected") continue;
          ran++;
          if (!why.empty()) {
            ADD_FAILURE() << why;
            failures++;
          }
        }
    EXPECT_GT(ran, 100u) << "$" << std::hex << (int)f.opcode << " " << f.mnemonic << " state " << (int)f.state;
  }
  EXPECT_GT(forms, 400u);
}

// Seeded states over every form: the data bank, the indexes, the direct
// page, the stack and the pointers the indirect forms read drawn so that
// the addresses spread over work RAM, crossing pages and banks.
TEST_F(KitOpForms, SeededStatesAgreeWithTheInterpreter) {
  std::mt19937 rng(0x870);
  const uint8_t banks[] = {0x7E, 0x7F, 0x00, 0x80, 0x3F, 0xBF};
  uint32_t failures = 0;
  for (uint32_t n = 0; n < kKitgenOpFormCount && failures < 20; n++) {
    const KitgenOpForm& f = kKitgenOpForms[n];
    uint32_t ran = 0;
    for (int k = 0; k < 400 && ran < 48; k++) {
      Regs r;
      r.a = (uint16_t)rng();
      if (mode_is(f, {"bm"})) r.a &= 0x0F;  // a short move
      r.x = (uint16_t)(k & 1 ? rng() : rng() & 0xFF);
      r.y = (uint16_t)(k & 2 ? rng() : rng() & 0xFF);
      r.d = (uint16_t)(k % 4 == 0 ? rng() & 0x1F00 : rng() & 0x1FFF);
      r.s = (uint16_t)(0x0100 + rng() % 0x1F00);
      r.db = banks[rng() % 6];
      const uint32_t p = rng();
      r.c = p & 1;
      r.z = p >> 1 & 1;
      r.v = p >> 2 & 1;
      r.n = p >> 3 & 1;
      r.i = p >> 4 & 1;
      r.dec = (p >> 5 & 3) == 0;
      r = widths(r, f);
      uint32_t operand = rng() & 0xFFFFFF;
      if (mode_is(f, {"long", "longx"})) operand = (uint32_t)banks[rng() % 4] << 16 | (operand & 0xFFFF);
      if (mode_is(f, {"bm"})) operand = (uint32_t)banks[rng() % 2] << 8 | banks[rng() % 2];
      if (f.branch && (operand & 0xFF) == 0) operand |= 0x11;
      // The pointers of the indirect forms, where they lie in low RAM.
      std::vector<std::pair<uint32_t, uint8_t>> plant;
      const uint8_t o = (uint8_t)operand;
      uint16_t cell = 0;
      bool pointer = true;
      if (mode_is(f, {"dpind", "dpindy", "dplong", "dplongy"})) cell = (uint16_t)(r.d + o);
      else if (mode_is(f, {"dpxind"})) cell = (uint16_t)(r.d + o + r.x);
      else if (mode_is(f, {"srindy"})) cell = (uint16_t)(r.s + o);
      else pointer = false;
      if (pointer && cell < 0x1FFD) {
        const uint16_t to = (uint16_t)rng();
        plant = {{cell, (uint8_t)to}, {(uint16_t)(cell + 1), (uint8_t)(to >> 8)}, {(uint16_t)(cell + 2), banks[rng() % 4]}};
      }
      const std::string why = run(f, r, operand, plant, true);
      if (why == "rejected") continue;
      ran++;
      if (!why.empty()) {
        ADD_FAILURE() << why;
        failures++;
      }
    }
    EXPECT_GE(ran, 16u) << "$" << std::hex << (int)f.opcode << " " << f.mnemonic << " state " << (int)f.state;
  }
}

// Every operation of the kit is in the forms, or is one of the pieces the
// forms' operations are made of, or belongs to the block, call and return
// machinery that the harness's runs of every listing entry cover.
TEST(KitOpFormsCover, EveryKitOperationIsInTheTable) {
  std::ifstream in(std::string(KAVOSET_TEST_DATA_DIR) + "/../../generated/routine_kit.h");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const std::string src = text.str();
  std::set<std::string> declared;
  const std::regex decl(R"((?:^|\n)(?:KIT_INLINE|KIT_COLD|\[\[[^\]]*\]\]|inline)?[ \w*<>:]*\b(kit_\w+)\()");
  for (auto it = std::sregex_iterator(src.begin(), src.end(), decl); it != std::sregex_iterator(); ++it)
    declared.insert((*it)[1]);
  std::set<std::string> used;
  const std::regex call(R"(kit_\w+)");
  for (uint32_t n = 0; n < kKitgenOpFormCount; n++) {
    const std::string t = kKitgenOpForms[n].text;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), call); it != std::sregex_iterator(); ++it)
      used.insert(it->str());
  }
  const std::set<std::string> inside = {
      // What the forms' operations are made of.
      "kit_adc_binary", "kit_adc8_decimal", "kit_adc16_decimal", "kit_sbc8_decimal", "kit_sbc16_decimal", "kit_nz8",
      "kit_nz16", "kit_set_p", "kit_pack_p", "kit_move_byte", "kit_extra", "kit_master_of", "kit_rate", "kit_cart",
      "kit_note_bus", "kit_wram_index", "kit_io_range", "kit_rom_window", "kit_io_read8", "kit_io_write8",
      "kit_state_of", "kit_in_bank", "kit_next_byte", "kit_rd16_bank_end", "kit_wr16_bank_end",
      // Blocks, calls, tail transfers, hand-overs and returns.
      "kit_gate", "kit_target_fn", "kit_charge", "kit_op_cycles", "kit_ops_cycles", "kit_name_stack_inline",
      "kit_name_push", "kit_name_pop", "kit_deadline_reached", "kit_yield_at", "kit_variant", "kit_alias_leak",
      "kit_alias", "kit_stack_read", "kit_prologue", "kit_watchdog", "kit_block", "kit_block_charge",
      "kit_push_frame", "kit_call_word", "kit_call_word_of", "kit_call_slow", "kit_call_pushed", "kit_left_other_mode",
      "kit_left_other_widths", "kit_left_other_widths_slow", "kit_left_other_mode_plain", "kit_left_other_widths_plain",
      "kit_jsr", "kit_jsl", "kit_jsr_table", "kit_tail", "kit_jml_untranslated", "kit_jmp_table", "kit_fall_into_untranslated",
      "kit_hand_over_in_block", "kit_jmp_indirect", "kit_jmp_ind", "kit_jml_ind", "kit_return_list", "kit_return",
      "kit_rts", "kit_rtl", "kit_rti", "kit_watchdog_look"};
  for (const std::string& name : declared) {
    EXPECT_TRUE(used.count(name) || inside.count(name)) << name << " is in no form and in no list here";
  }
  for (const std::string& name : inside) EXPECT_TRUE(declared.count(name)) << name << " is no kit operation now";
  EXPECT_GT(used.size(), 60u);
}

}  // namespace
