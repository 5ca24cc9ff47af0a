// The fast step against the literal one: two instances on two identical
// buses, one stepped in the literal form and one in the fast form, must agree
// after every step on the register block, the step's cycles, the published
// PC, every bus access in order and the statistics the step counted.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/interp816/flat_bus.h"

namespace {

uint32_t next_random(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Puts the literal switch back as the test found it.
struct LiteralSwitchGuard {
  bool was = interp816_literal();
  ~LiteralSwitchGuard() { interp816_set_literal(was); }
};

// A title patch's kind of hook: it changes registers, PC and the step's
// cycles before the instruction runs.
void changing_hook(void* ctx, Interp816* cpu, uint8_t op) {
  ++*static_cast<int*>(ctx);
  if (op == 0xF4) cpu->y = 0;
  if (op == 0xEA) cpu->a ^= 0x5A5A;
  if (op == 0x42) cpu->pc++;  // steps over WDM's operand byte
  if (op == 0x18) cpu->cycles++;
  if ((op & 0x1F) == 0x10) cpu->flag_z ^= 1;  // every branch
  if (op == 0xAF) cpu->pc = 0xFFFE;           // LDA long: its operand bytes now wrap in the bank
}

// The register block from a through cycles, byte for byte.
constexpr size_t kRegBytes = offsetof(Interp816, cycles) + 1 - offsetof(Interp816, a);

struct Observed {
  int32_t ret = 0;
  uint32_t cur_pc = 0;
  uint8_t regs[kRegBytes] = {};
  uint64_t insns = 0, cycles = 0, page_insns = 0, page_cycles = 0;
};

std::string describe(const Interp816* c) {
  char b[200];
  std::snprintf(b, sizeof b,
                "A=%04X X=%04X Y=%04X S=%04X PC=%02X:%04X D=%04X DB=%02X P=%02X E=%d irq=%d nmi=%d wai=%d stp=%d cyc=%d",
                c->a, c->x, c->y, c->sp, c->pb, c->pc, c->dp, c->db, interp816_getFlags(c), c->flag_e,
                c->irq_pending, c->nmi_pending, c->waiting, c->stopped, c->cycles);
  return b;
}

Observed run_one(Interp816* c, bool literal) {
  interp816_set_literal(literal);
  Observed o;
  const uint32_t page = ((uint32_t)c->pb << 16 | c->pc) >> 8;
  const uint64_t i0 = interp816_insns_total(), c0 = interp816_cycles_total();
  const uint64_t pi0 = interp816_page_insns(page), pc0 = interp816_page_cycles(page);
  g_interp816_cur_pc = 0xFFFFFFFFu;
  o.ret = interp816_runOpcode(c);
  o.cur_pc = g_interp816_cur_pc;
  std::memcpy(o.regs, &c->a, kRegBytes);
  o.insns = interp816_insns_total() - i0;
  o.cycles = interp816_cycles_total() - c0;
  o.page_insns = interp816_page_insns(page) - pi0;
  o.page_cycles = interp816_page_cycles(page) - pc0;
  return o;
}

struct Pair {
  FlatBus lit_bus, fast_bus;
  CpuPtr lit, fast;
  int lit_hook_calls = 0, fast_hook_calls = 0;
  uint64_t steps = 0;

  explicit Pair(bool word_hooks, bool hooks_accept = true)
      : lit(make_cpu(lit_bus, word_hooks)), fast(make_cpu(fast_bus, word_hooks)) {
    lit_bus.hooks_accept = fast_bus.hooks_accept = hooks_accept;
    lit->brk_report = fast->brk_report = 0;
  }
  void fill_random(uint32_t seed) {
    for (uint8_t& b : lit_bus.mem) b = (uint8_t)next_random(seed);
    fast_bus.mem = lit_bus.mem;
  }
  void poke(uint32_t a, std::initializer_list<uint8_t> bytes) {
    lit_bus.poke(a, bytes);
    fast_bus.poke(a, bytes);
  }
  template <class F>
  void set(F f) {
    f(lit.get());
    f(fast.get());
  }
  // Operand words through a read word hook that does the two byte reads:
  // the fast form must leave the same bus log as the literal one's bytes.
  void fetch_words_as_bytes(bool decline_odd) {
    for (FlatBus* b : {&lit_bus, &fast_bus}) {
      b->word_reads_as_bytes = true;
      b->decline_odd = decline_odd;
    }
    lit->fetch_word_hook = fast->fetch_word_hook = 1;
  }
  void hook_on() {
    lit->pre_opcode_hook = fast->pre_opcode_hook = &changing_hook;
    lit->pre_opcode_ctx = &lit_hook_calls;
    fast->pre_opcode_ctx = &fast_hook_calls;
  }
  // One step on each instance; false (with the failure recorded) where they part.
  bool step() {
    const std::string before = describe(lit.get());
    const Observed l = run_one(lit.get(), true);
    const Observed f = run_one(fast.get(), false);
    steps++;
    const bool same_regs = std::memcmp(l.regs, f.regs, kRegBytes) == 0;
    const bool same = same_regs && l.ret == f.ret && l.cur_pc == f.cur_pc && l.insns == f.insns &&
                      l.cycles == f.cycles && l.page_insns == f.page_insns && l.page_cycles == f.page_cycles &&
                      lit_bus.log == fast_bus.log && lit_hook_calls == fast_hook_calls;
    if (!same) {
      ADD_FAILURE() << "step " << steps << " from " << before << "\n literal " << describe(lit.get()) << " returned "
                    << l.ret << " cur_pc " << std::hex << l.cur_pc << "\n fast    " << describe(fast.get())
                    << " returned " << std::dec << f.ret << " cur_pc " << std::hex << f.cur_pc << std::dec
                    << "\n bus accesses " << lit_bus.log.size() << " / " << fast_bus.log.size()
                    << (lit_bus.log == fast_bus.log ? " (same)" : " (differ)") << "; stats insns " << l.insns << "/"
                    << f.insns << " cycles " << l.cycles << "/" << f.cycles << " page " << l.page_insns << "/"
                    << f.page_insns << " " << l.page_cycles << "/" << f.page_cycles << "; hook calls "
                    << lit_hook_calls << "/" << fast_hook_calls;
    }
    lit_bus.log.clear();
    fast_bus.log.clear();
    return same;
  }
};

// A random but valid register state: emulation mode pins the widths and the
// stack page, 8-bit index registers have clear high bytes.
void random_state(Interp816* c, uint32_t r[8], int mode) {
  c->flag_e = mode == 0 ? 1 : 0;
  // mode 1..4: native with m/x from the low two bits of mode - 1; bit 3 of r[7] sets D.
  uint8_t p = (uint8_t)(r[0] & 0xC7);
  if (mode > 0) p |= (uint8_t)(((mode - 1) & 3) << 4);
  if (r[7] & 8) p |= 0x08;
  else p &= (uint8_t)~0x08;
  c->a = (uint16_t)r[1];
  c->x = (uint16_t)r[2];
  c->y = (uint16_t)(r[2] >> 16);
  c->sp = (uint16_t)r[3];
  // Direct page: zero, page-aligned or anywhere (the penalty and bank-0 wrap).
  c->dp = (r[4] & 3) == 0 ? 0 : (r[4] & 3) == 1 ? (uint16_t)(r[4] & 0xFF00) : (uint16_t)(r[4] >> 8);
  c->db = (uint8_t)(r[4] >> 24);
  c->pb = (uint8_t)r[5];
  // PC anywhere, often at the end of a bank so operands wrap within it.
  c->pc = (r[5] & 0x300) == 0 ? (uint16_t)(0xFFFC + ((r[5] >> 12) & 3)) : (uint16_t)(r[5] >> 16);
  c->irq_pending = c->nmi_pending = c->waiting = c->stopped = 0;
  interp816_setFlags(c, p);
}

}  // namespace

TEST(Interp816Literal, EveryOpcodeInEveryModeMatches) {
  LiteralSwitchGuard guard;
  for (int cfg = 0; cfg < 6; cfg++) {
    // cfg: 0 byte callbacks, 1 word hooks taking, 2 word hooks declining, 3 byte callbacks with a changing
    // hook, 4 operand words through a hook of two byte reads, 5 the same hook declining odd addresses
    SCOPED_TRACE(cfg);
    Pair p(cfg == 1 || cfg == 2 || cfg >= 4, cfg != 2);
    p.fill_random(0x1234567u + (uint32_t)cfg);
    if (cfg == 3) p.hook_on();
    if (cfg >= 4) p.fetch_words_as_bytes(cfg == 5);
    uint32_t seed = 0xC0FFEEu + (uint32_t)cfg;
    int failures = 0;
    for (int op = 0; op < 256 && failures < 5; op++) {
      for (int mode = 0; mode < 5; mode++) {
        for (int round = 0; round < 4; round++) {
          uint32_t r[8];
          for (uint32_t& v : r) v = next_random(seed);
          p.set([&](Interp816* c) { random_state(c, r, mode); });
          const uint32_t at = (uint32_t)p.lit->pb << 16 | p.lit->pc;
          p.poke(at, {(uint8_t)op});
          // The instruction and a few after it (a block move repeats itself).
          for (int k = 0; k < 4; k++) {
            if (!p.step()) failures++;
            if (p.lit->stopped || p.fast->stopped) break;
          }
        }
      }
    }
    // The fast form did take operand words through the hook.
    if (cfg >= 4) {
      EXPECT_GT(p.fast_bus.word_reads_taken, p.lit_bus.word_reads_taken);
    }
  }
}

TEST(Interp816Literal, RandomStreamsWithRequestsMatch) {
  LiteralSwitchGuard guard;
  for (int cfg = 0; cfg < 6; cfg++) {
    SCOPED_TRACE(cfg);
    Pair p(cfg == 1 || cfg == 2 || cfg >= 4, cfg != 2);
    p.fill_random(0xBADC0DEu ^ (uint32_t)cfg);
    p.poke(0x00FFFC, {0x00, 0x80});
    if (cfg == 3) p.hook_on();
    if (cfg >= 4) p.fetch_words_as_bytes(cfg == 5);
    p.set([](Interp816* c) { interp816_reset(c); });
    p.lit_bus.log.clear();
    p.fast_bus.log.clear();
    uint32_t seed = 0x600DF00Du + (uint32_t)cfg;
    int failures = 0;
    for (int step = 0; step < 40000 && failures < 5; step++) {
      const uint32_t r = next_random(seed);
      p.set([&](Interp816* c) {
        if ((r & 0x3FF) == 0) c->nmi_pending = 1;
        if ((r & 0x3FF) == 1) c->irq_pending = 1;
        if ((r & 0x3FF) == 2) c->irq_pending = 0;
        if (c->waiting && (r & 0x1F) == 3) c->irq_pending = 1;
        if (c->stopped) interp816_reset(c);
      });
      if (!p.step()) failures++;
    }
  }
}

// Scenes the random streams reach rarely: block moves across the index
// wrap, WAI woken by a masked and an unmasked IRQ and by an NMI, STP, and
// decimal arithmetic at both widths.
TEST(Interp816Literal, HandPickedScenesMatch) {
  LiteralSwitchGuard guard;
  struct Scene {
    const char* name;
    uint8_t p;
    bool emulation;
    std::vector<uint8_t> code;
    uint16_t a, x, y;
    int steps;
    int irq_at, nmi_at;  // step before which the request is raised (-1: never)
  };
  const std::vector<Scene> scenes = {
      {"MVN across the index wrap", 0x00, false, {0x54, 0x7E, 0x12, 0xEA}, 5, 0xFFFE, 0xFFFD, 8, -1, -1},
      {"MVP with 8-bit indexes", 0x10, false, {0x44, 0x01, 0x02, 0xEA}, 3, 0x01, 0x00, 6, -1, -1},
      {"WAI, masked IRQ, then unmasked", 0x04, false, {0xCB, 0xEA, 0x58, 0xCB, 0xEA}, 0, 0, 0, 8, 2, -1},
      {"WAI woken by NMI", 0x30, false, {0xCB, 0xEA, 0xEA}, 0, 0, 0, 5, -1, 2},
      {"STP stays stopped", 0x30, false, {0xDB, 0xEA}, 0, 0, 0, 4, 1, 2},
      {"decimal ADC/SBC 8-bit", 0x38, false, {0xF8, 0x69, 0x99, 0x69, 0x01, 0xE9, 0x55, 0x38, 0xE9, 0x99}, 0x45, 0, 0,
       6, -1, -1},
      {"decimal ADC/SBC 16-bit", 0x08, false, {0x69, 0x99, 0x99, 0xE9, 0x01, 0x50, 0x18, 0x69, 0x01, 0x00}, 0x1234,
       0, 0, 4, -1, -1},
      {"emulation BRK, RTI and stack wrap", 0x30, true, {0x00, 0x00, 0xEA, 0x48, 0x48, 0x68}, 0x42, 0, 0, 6, -1, -1},
      {"JSL/RTL, then PER wrapping", 0x30, false, {0x22, 0xFC, 0xFF, 0x00, 0x62, 0xFF, 0x7F}, 0, 0, 0, 5, -1,
       -1},
      {"REP/SEP/XCE and PLP", 0x30, false, {0xC2, 0x30, 0xE2, 0x10, 0x08, 0x38, 0xFB, 0x28, 0x18, 0xFB}, 0x1234,
       0xABCD, 0x00EF, 8, -1, -1},
  };
  for (int cfg = 0; cfg < 4; cfg++) {
    Pair p(cfg == 1 || cfg == 3, true);
    if (cfg == 2) p.hook_on();
    if (cfg == 3) p.fetch_words_as_bytes(false);
    for (const Scene& sc : scenes) {
      SCOPED_TRACE(std::string(sc.name) + " cfg " + std::to_string(cfg));
      p.poke(0x00FFE4, {0x00, 0x90});  // COP
      p.poke(0x00FFE6, {0x00, 0x90});  // BRK
      p.poke(0x00FFEA, {0x00, 0x91});  // NMI
      p.poke(0x00FFEE, {0x00, 0x92});  // IRQ
      p.poke(0x00FFFE, {0x00, 0x93});  // emulation IRQ/BRK
      p.poke(0x009000, {0x40});
      p.poke(0x009100, {0x40});
      p.poke(0x009200, {0x40});
      p.poke(0x009300, {0x40});
      p.poke(0x00FFFC, {0x6B});  // RTL for the JSL scene, at $00:FFFC
      p.poke(0x121000, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6});
      p.poke(0x12FFFD, {0xB1, 0xB2, 0xB3});
      for (size_t i = 0; i < sc.code.size(); i++) p.poke(0x008000 + (uint32_t)i, {sc.code[i]});
      p.set([&](Interp816* c) {
        c->flag_e = sc.emulation ? 1 : 0;
        interp816_setFlags(c, sc.p);
        c->sp = sc.emulation ? 0x0101 : 0x01FF;
        c->pc = 0x8000;
        c->a = sc.a;
        c->x = c->flag_x ? (uint16_t)(sc.x & 0xFF) : sc.x;
        c->y = c->flag_x ? (uint16_t)(sc.y & 0xFF) : sc.y;
      });
      for (int s = 0; s < sc.steps; s++) {
        p.set([&](Interp816* c) {
          if (s == sc.irq_at) c->irq_pending = 1;
          if (s == sc.nmi_at) c->nmi_pending = 1;
        });
        if (!p.step()) break;
      }
    }
  }
}

// The BRK report names the BRK's own address in both forms.
TEST(Interp816Literal, BrkReportMatches) {
  LiteralSwitchGuard guard;
  std::string lines[2];
  for (int form = 0; form < 2; form++) {
    interp816_stats_reset();  // a fresh report quota
    FlatBus bus;
    CpuPtr c = make_cpu(bus);
    set_native(c.get(), 0x30);
    c->pb = 0x05;
    c->pc = 0x1234;
    bus.poke(0x051234, {0x00, 0x00});
    interp816_set_literal(form == 0);
    testing::internal::CaptureStderr();
    interp816_runOpcode(c.get());
    lines[form] = testing::internal::GetCapturedStderr();
  }
  interp816_stats_reset();
  EXPECT_NE(lines[0].find("$05:1234"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0], lines[1]);
}

TEST(Interp816Literal, SwitchSetterWins) {
  LiteralSwitchGuard guard;
  interp816_set_literal(true);
  EXPECT_TRUE(interp816_literal());
  interp816_set_literal(false);
  EXPECT_FALSE(interp816_literal());
}

// A bus callback may run another instance's step in the middle of an
// instruction (a coprocessor caught up on a cartridge access). Each step's
// count goes to its own page in both forms.
TEST(Interp816Literal, NestedStepCountsIntoEachPage) {
  LiteralSwitchGuard guard;
  struct Nesting {
    FlatBus outer_bus, inner_bus;
    Interp816* inner = nullptr;
    static uint8_t read(void* ctx, uint32_t a) {
      auto* n = static_cast<Nesting*>(ctx);
      if (a == 0x002000) interp816_runOpcode(n->inner);
      return FlatBus::read(&n->outer_bus, a);
    }
  };
  for (bool literal : {true, false}) {
    SCOPED_TRACE(literal ? "literal" : "fast");
    interp816_stats_reset();
    interp816_set_literal(literal);  // after the reset, so the first step already takes the chosen form
    Nesting n;
    CpuPtr inner = make_cpu(n.inner_bus);
    set_native(inner.get(), 0x30);
    inner->pc = 0x9000;
    n.inner_bus.poke(0x009000, {0xEA, 0xEA});
    n.inner = inner.get();
    CpuPtr outer(interp816_init(&n, &Nesting::read, &FlatBus::write));
    set_native(outer.get(), 0x30);
    n.outer_bus.poke(0x008000, {0xAD, 0x00, 0x20, 0xEA});  // LDA $2000 (the inner step runs inside), NOP
    EXPECT_EQ(interp816_runOpcode(outer.get()), 4);
    EXPECT_EQ(interp816_runOpcode(outer.get()), 2);
    EXPECT_EQ(interp816_page_insns(0x0080), 2u);
    EXPECT_EQ(interp816_page_cycles(0x0080), 6u);
    EXPECT_EQ(interp816_page_insns(0x0090), 1u);
    EXPECT_EQ(interp816_page_cycles(0x0090), 2u);
    EXPECT_EQ(interp816_insns_total(), 3u);
    EXPECT_EQ(interp816_cycles_total(), 8u);
  }
  interp816_stats_reset();
}
