// Instance life cycle, the step's interrupt and halt handling, the word-hook
// contract and bus order, block moves, emulation-mode sequences, the saved
// register block, the BRK report and the pre-opcode hook.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/state_stream.h"
#include "tests/interp816/flat_bus.h"

namespace {

// Native vectors at $FFE4 (COP), $FFE6 (BRK), $FFEA (NMI), $FFEE (IRQ);
// emulation BRK/IRQ at $FFFE; reset at $FFFC.
void poke_vectors(FlatBus& bus) {
  bus.poke(0xFFE4, {0x00, 0xC4});
  bus.poke(0xFFE6, {0x00, 0xC6});
  bus.poke(0xFFEA, {0x00, 0xCA});
  bus.poke(0xFFEE, {0x00, 0xCE});
  bus.poke(0xFFFC, {0x00, 0x80});
  bus.poke(0xFFFE, {0x00, 0xCF});
}

std::vector<BusAccess> without_fetches(const std::vector<BusAccess>& log, uint32_t code_lo, uint32_t code_hi) {
  std::vector<BusAccess> out;
  for (const auto& e : log)
    if (!(e.kind == 'r' && e.lo >= code_lo && e.lo < code_hi)) out.push_back(e);
  return out;
}

// A memory stream that counts its move calls (the StateStream is the first
// member, so the move function can find the counter).
struct CountingStream {
  StateStream s = {};
  int moves = 0;
  CountingStream(void* buf, uint64_t size, bool save) {
    s.move = &move;
    s.data = buf;
    s.size = size;
    s.save = save;
  }
  static void move(StateStream* st, void* p, uint64_t len) {
    reinterpret_cast<CountingStream*>(st)->moves++;
    if (st->fail || st->cursor + len > st->size) {
      st->fail = true;
      return;
    }
    uint8_t* at = static_cast<uint8_t*>(st->data) + st->cursor;
    if (st->save) std::memcpy(at, p, len);
    else std::memcpy(p, at, len);
    st->cursor += len;
  }
};

}  // namespace

TEST(Interp816Instance, InitAndResetState) {
  FlatBus bus;
  poke_vectors(bus);
  CpuPtr c = make_cpu(bus, true);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->brk_report, 1);
  EXPECT_EQ(c->sp, 0);
  EXPECT_EQ(c->flag_e, 0);
  c->brk_report = 0;
  c->stopped = c->waiting = c->nmi_pending = c->irq_pending = 1;
  c->a = c->x = c->y = 0x1234;
  interp816_reset(c.get());
  EXPECT_EQ(c->pc, 0x8000);
  EXPECT_EQ(c->sp, 0x0100);
  EXPECT_EQ(c->a | c->x | c->y | c->dp | c->pb | c->db, 0);
  EXPECT_EQ(interp816_getFlags(c.get()), 0x34);
  EXPECT_EQ(c->flag_e, 1);
  EXPECT_EQ(c->stopped | c->waiting | c->nmi_pending | c->irq_pending, 0);
  EXPECT_EQ(c->brk_report, 0) << "reset keeps brk_report";
  // Two byte reads of the vector even with a word hook installed.
  std::vector<BusAccess> want = {{'r', 0xFFFC, 0, 0x00, 0}, {'r', 0xFFFD, 0, 0x80, 0}};
  EXPECT_EQ(bus.log, want);
  interp816_set_brk_hook_enabled(nullptr, true);  // no instance: nothing happens
  interp816_set_brk_hook_enabled(c.get(), true);
  EXPECT_EQ(c->brk_report, 1);
}

TEST(Interp816Instance, StoppedIgnoresEverythingPending) {
  FlatBus bus;
  poke_vectors(bus);
  CpuPtr c = make_cpu(bus);
  interp816_reset(c.get());
  bus.poke(0x8000, {0xDB});  // STP
  EXPECT_EQ(interp816_runOpcode(c.get()), 3);
  EXPECT_EQ(c->stopped, 1);
  c->nmi_pending = c->irq_pending = 1;
  c->flag_i = 0;
  bus.log.clear();
  for (int i = 0; i < 3; i++) EXPECT_EQ(interp816_runOpcode(c.get()), 1);
  EXPECT_EQ(c->nmi_pending, 1);
  EXPECT_EQ(c->irq_pending, 1);
  EXPECT_EQ(c->pc, 0x8001);
  EXPECT_TRUE(bus.log.empty());
  interp816_reset(c.get());
  EXPECT_EQ(c->stopped, 0);
}

TEST(Interp816Instance, WaiIdlesUntilARequest) {
  FlatBus bus;
  poke_vectors(bus);
  CpuPtr c = make_cpu(bus);
  interp816_reset(c.get());
  bus.poke(0x8000, {0xCB, 0xE8});  // WAI; INX
  EXPECT_EQ(interp816_runOpcode(c.get()), 3);
  EXPECT_EQ(c->waiting, 1);
  EXPECT_EQ(interp816_runOpcode(c.get()), 1);
  EXPECT_EQ(c->pc, 0x8001);
  // Masked IRQ: wakes the WAI, stays pending, the next instruction runs.
  c->irq_pending = 1;
  EXPECT_EQ(interp816_runOpcode(c.get()), 2);
  EXPECT_EQ(c->waiting, 0);
  EXPECT_EQ(c->irq_pending, 1);
  EXPECT_EQ(c->x, 1);
  EXPECT_EQ(c->pc, 0x8002);
}

TEST(Interp816Instance, WaiWokenByNmiTakesItAtOnce) {
  FlatBus bus;
  poke_vectors(bus);
  CpuPtr c = make_cpu(bus);
  interp816_reset(c.get());
  bus.poke(0x8000, {0xCB});
  interp816_runOpcode(c.get());
  c->nmi_pending = 1;
  EXPECT_EQ(interp816_runOpcode(c.get()), 8);
  EXPECT_EQ(c->waiting, 0);
  EXPECT_EQ(c->nmi_pending, 0);
  EXPECT_EQ(c->pc, 0xCA00);
}

// Every interrupt entry pushes PB, PCH, PCL, P in both modes; vectors are
// the native ones; 8 cycles; i set, d cleared, PB 0.
TEST(Interp816Instance, HardwareInterruptEntry) {
  struct Row {
    const char* name;
    bool e, nmi;
    uint16_t vector_target;
  };
  for (Row r : {Row{"NMI native", false, true, 0xCA00}, Row{"IRQ native", false, false, 0xCE00},
                Row{"NMI emulation", true, true, 0xCA00}, Row{"IRQ emulation", true, false, 0xCE00}}) {
    SCOPED_TRACE(r.name);
    FlatBus bus;
    poke_vectors(bus);
    CpuPtr c = make_cpu(bus, true);
    c->flag_e = r.e;
    interp816_setFlags(c.get(), 0x39);  // d, c set; i clear
    c->pb = 0x12;
    c->pc = 0x3456;
    c->sp = r.e ? 0x0100 : 0x1FFF;
    (r.nmi ? c->nmi_pending : c->irq_pending) = 1;
    EXPECT_EQ(interp816_runOpcode(c.get()), 8);
    EXPECT_EQ(c->pc, r.vector_target);
    EXPECT_EQ(c->pb, 0);
    EXPECT_EQ(c->flag_i, 1);
    EXPECT_EQ(c->flag_d, 0);
    EXPECT_EQ(c->nmi_pending | c->irq_pending, 0);
    std::vector<BusAccess> w = bus.writes();
    ASSERT_EQ(w.size(), 4u);
    std::vector<uint32_t> at = r.e ? std::vector<uint32_t>{0x0100, 0x01FF, 0x01FE, 0x01FD}
                                   : std::vector<uint32_t>{0x1FFF, 0x1FFE, 0x1FFD, 0x1FFC};
    std::vector<uint16_t> v = {0x12, 0x34, 0x56, 0x39};
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(w[i].lo, at[i]);
      EXPECT_EQ(w[i].value, v[i]);
    }
    EXPECT_EQ(c->sp, r.e ? 0x01FC : 0x1FFB);
    // The vector comes through the word hook.
    EXPECT_EQ(bus.log.back(), (BusAccess{'R', r.nmi ? 0xFFEAu : 0xFFEEu, r.nmi ? 0xFFEBu : 0xFFEFu,
                                         r.vector_target, 0}));
  }
}

TEST(Interp816Instance, MaskedIrqIsNotTaken) {
  FlatBus bus;
  poke_vectors(bus);
  CpuPtr c = make_cpu(bus);
  interp816_reset(c.get());  // i = 1
  bus.poke(0x8000, {0xEA});
  c->irq_pending = 1;
  EXPECT_EQ(interp816_runOpcode(c.get()), 2);
  EXPECT_EQ(c->pc, 0x8001);
  EXPECT_EQ(c->irq_pending, 1);
}

// BRK and COP followed by RTI return to the instruction after the signature
// byte with the stack balanced, in both modes.
TEST(Interp816Instance, BrkCopRtiRoundTrip) {
  struct Row {
    const char* name;
    uint8_t opcode;
    bool e;
    uint16_t handler;
    int cycles;
  };
  for (Row r : {Row{"BRK native", 0x00, false, 0xC600, 7}, Row{"BRK emulation", 0x00, true, 0xCF00, 7},
                Row{"COP native", 0x02, false, 0xC400, 8}, Row{"COP emulation", 0x02, true, 0xC400, 8}}) {
    SCOPED_TRACE(r.name);
    FlatBus bus;
    poke_vectors(bus);
    bus.poke(r.handler, {0x40});  // RTI
    CpuPtr c = make_cpu(bus);
    c->brk_report = 0;
    c->flag_e = r.e;
    interp816_setFlags(c.get(), r.e ? 0x39 : 0x09);
    c->pb = 0x01;
    c->pc = 0x8000;
    c->sp = r.e ? 0x01F0 : 0x1FF0;
    c->x = c->y = r.e ? 0x0012 : 0x1234;
    bus.poke(0x018000, {r.opcode, 0xEE, 0xEA});
    const uint8_t p_before = interp816_getFlags(c.get());
    EXPECT_EQ(interp816_runOpcode(c.get()), r.cycles);
    EXPECT_EQ(c->pc, r.handler);
    EXPECT_EQ(c->pb, 0);
    EXPECT_EQ(c->flag_i, 1);
    EXPECT_EQ(c->flag_d, 0);
    EXPECT_EQ(bus.writes().size(), 4u) << "four-byte frame";
    const uint16_t s0 = r.e ? 0x01F0 : 0x1FF0;
    EXPECT_EQ(bus.mem[s0], 0x01);
    EXPECT_EQ(bus.mem[s0 - 1], 0x80);
    EXPECT_EQ(bus.mem[s0 - 2], 0x02);
    EXPECT_EQ(bus.mem[s0 - 3], r.e ? (p_before | 0x10) : p_before);
    EXPECT_EQ(interp816_runOpcode(c.get()), 7);  // RTI
    EXPECT_EQ(c->sp, s0);
    EXPECT_EQ(c->pb, 0x01);
    EXPECT_EQ(c->pc, 0x8002);
    EXPECT_EQ(interp816_getFlags(c.get()), p_before);
    EXPECT_EQ(c->x, r.e ? 0x0012 : 0x1234);
  }
}

TEST(Interp816Instance, RtiRestoresWidthRules) {
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  set_native(c.get(), 0x00);
  c->x = 0x1234;
  c->y = 0x5678;
  c->sp = 0x01FB;
  bus.poke(0x01FC, {0x10, 0x00, 0x90, 0x00});  // P with x set, PC $9000, PB 0
  bus.poke(0x8000, {0x40});
  interp816_runOpcode(c.get());
  EXPECT_EQ(c->x, 0x34);
  EXPECT_EQ(c->y, 0x78);
  EXPECT_EQ(c->pc, 0x9000);
  EXPECT_EQ(c->sp, 0x01FF);
}

TEST(Interp816Instance, EmulationTxsThenPush) {
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  interp816_reset(c.get());
  c->pc = 0x8000;
  c->x = 0x42;
  c->a = 0x99;
  bus.poke(0x8000, {0x9A, 0x48});  // TXS; PHA
  interp816_runOpcode(c.get());
  EXPECT_EQ(c->sp, 0x0042);
  interp816_runOpcode(c.get());
  EXPECT_EQ(bus.mem[0x0042], 0x99);
  EXPECT_EQ(c->sp, 0x0141);
}

// 16-bit pushes and pulls (PEA, then PLD) take the addresses two single
// pushes or pulls would: in emulation mode the first push goes to S as it
// stands and the rest wrap in page 1; in native mode S wraps in bank 0.
TEST(Interp816Instance, WordPushAndPullFollowTheByteRule) {
  struct Row {
    bool emulation;
    uint16_t sp;
  };
  const Row rows[] = {{false, 0x01FF}, {false, 0x0000}, {false, 0x0001}, {true, 0x01FF},
                      {true, 0x0100}, {true, 0x0101}, {true, 0x0042}, {true, 0x01FE}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.emulation) + " S=" + std::to_string(r.sp));
    // The single-byte rule, step by step.
    auto step_down = [&](uint16_t s) { return r.emulation ? (uint16_t)(0x0100 | ((s - 1) & 0xFF)) : (uint16_t)(s - 1); };
    auto step_up = [&](uint16_t s) { return r.emulation ? (uint16_t)(0x0100 | ((s + 1) & 0xFF)) : (uint16_t)(s + 1); };
    const uint16_t hi_at = r.sp, lo_at = step_down(hi_at), after_push = step_down(lo_at);
    const uint16_t pull_lo = step_up(after_push), pull_hi = step_up(pull_lo);
    FlatBus bus;
    CpuPtr c = make_cpu(bus);
    if (r.emulation) {
      interp816_reset(c.get());
      c->pc = 0x8000;
    } else {
      set_native(c.get(), 0x30);
    }
    c->sp = r.sp;
    bus.poke(0x8000, {0xF4, 0xAA, 0xBB, 0x2B});  // PEA $BBAA; PLD
    interp816_runOpcode(c.get());
    std::vector<BusAccess> writes = bus.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (BusAccess{'w', hi_at, 0, 0xBB, 0}));
    EXPECT_EQ(writes[1], (BusAccess{'w', lo_at, 0, 0xAA, 0}));
    EXPECT_EQ(c->sp, after_push);
    bus.log.clear();
    interp816_runOpcode(c.get());
    const std::vector<BusAccess> expect = {{'r', 0x8003, 0, 0x2B, 0},
                                           {'r', pull_lo, 0, bus.mem[pull_lo], 0},
                                           {'r', pull_hi, 0, bus.mem[pull_hi], 0}};
    EXPECT_EQ(bus.log, expect);
    EXPECT_EQ(c->sp, pull_hi);
    EXPECT_EQ(c->dp, (uint16_t)(bus.mem[pull_lo] | bus.mem[pull_hi] << 8));
  }
}

TEST(Interp816Instance, SetFlagsInEmulationMode) {
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  c->flag_e = 1;
  c->sp = 0x1234;
  c->x = 0xABCD;
  c->y = 0x1234;
  interp816_setFlags(c.get(), 0x00);
  EXPECT_EQ(c->flag_m, 1);
  EXPECT_EQ(c->flag_x, 1);
  EXPECT_EQ(c->sp, 0x0134);
  EXPECT_EQ(c->x, 0xCD);
  EXPECT_EQ(c->y, 0x34);
  EXPECT_EQ(interp816_getFlags(c.get()), 0x30);
  // Native: x set clears the high bytes, m clear stays clear.
  c->flag_e = 0;
  c->x = 0xABCD;
  interp816_setFlags(c.get(), 0xD3);
  EXPECT_EQ(c->x, 0xCD);
  EXPECT_EQ(interp816_getFlags(c.get()), 0xD3);
}

TEST(Interp816Instance, BlockMoves) {
  // MVN with A = 2 copies three bytes upwards in three steps.
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  set_native(c.get(), 0x00);
  bus.poke(0x8000, {0x54, 0x7E, 0x12});  // MVN dst $7E, src $12
  bus.poke(0x121000, {0xA1, 0xA2, 0xA3, 0xA4});
  c->a = 2;
  c->x = 0x1000;
  c->y = 0x2000;
  for (int step = 0; step < 3; step++) {
    EXPECT_EQ(interp816_runOpcode(c.get()), 7);
    EXPECT_EQ(c->pc, step < 2 ? 0x8000 : 0x8003);
  }
  EXPECT_EQ(c->a, 0xFFFF);
  EXPECT_EQ(c->x, 0x1003);
  EXPECT_EQ(c->y, 0x2003);
  EXPECT_EQ(c->db, 0x7E);
  EXPECT_EQ(bus.mem[0x7E2000], 0xA1);
  EXPECT_EQ(bus.mem[0x7E2002], 0xA3);
  EXPECT_EQ(bus.mem[0x7E2003], 0x00);

  // MVN with A = 0 moves exactly one byte.
  FlatBus b2;
  CpuPtr c2 = make_cpu(b2);
  set_native(c2.get(), 0x00);
  b2.poke(0x8000, {0x54, 0x00, 0x00});
  b2.poke(0x0010, {0x55});
  c2->x = 0x0010;
  c2->y = 0x0020;
  interp816_runOpcode(c2.get());
  EXPECT_EQ(c2->a, 0xFFFF);
  EXPECT_EQ(c2->pc, 0x8003);
  EXPECT_EQ(b2.mem[0x0020], 0x55);
  EXPECT_EQ(b2.writes().size(), 1u);

  // MVP walks downwards; 8-bit indexes wrap within the low byte.
  FlatBus b3;
  CpuPtr c3 = make_cpu(b3);
  set_native(c3.get(), 0x10);
  b3.poke(0x8000, {0x44, 0x01, 0x02});  // MVP dst $01, src $02
  b3.poke(0x020000, {0x66});
  b3.poke(0x0200FF, {0x77});
  c3->a = 1;
  c3->x = 0x00;
  c3->y = 0x01;
  interp816_runOpcode(c3.get());
  EXPECT_EQ(c3->x, 0xFF);
  EXPECT_EQ(c3->y, 0x00);
  EXPECT_EQ(c3->pc, 0x8000);
  interp816_runOpcode(c3.get());
  EXPECT_EQ(b3.mem[0x010001], 0x66);
  EXPECT_EQ(b3.mem[0x010000], 0x77);
  EXPECT_EQ(c3->x, 0xFE);
  EXPECT_EQ(c3->y, 0xFF);
  EXPECT_EQ(c3->a, 0xFFFF);
  EXPECT_EQ(c3->pc, 0x8003);
}

// Which accesses may use the word hooks, and the byte order without them.
TEST(Interp816Instance, WordHookContract) {
  struct Row {
    const char* name;
    uint8_t p;
    std::vector<uint8_t> code;
    std::vector<BusAccess> hooked;    // data accesses with hooks accepting
    std::vector<BusAccess> fallback;  // the same with hooks declining
  };
  const std::vector<Row> rows = {
      {"LDA abs16", 0x00, {0xAD, 0x00, 0x20},
       {{'R', 0x002000, 0x002001, 0x2211, 0}},
       {{'r', 0x002000, 0, 0x11, 0}, {'r', 0x002001, 0, 0x22, 0}}},
      {"STA abs16 low first", 0x00, {0x8D, 0x00, 0x20},
       {{'W', 0x002000, 0x002001, 0xBBAA, 0}},
       {{'w', 0x002000, 0, 0xAA, 0}, {'w', 0x002001, 0, 0xBB, 0}}},
      {"INC abs16 high first", 0x00, {0xEE, 0x00, 0x20},
       {{'R', 0x002000, 0x002001, 0x2211, 0}, {'W', 0x002000, 0x002001, 0x2212, 1}},
       {{'r', 0x002000, 0, 0x11, 0}, {'r', 0x002001, 0, 0x22, 0}, {'w', 0x002001, 0, 0x22, 0},
        {'w', 0x002000, 0, 0x12, 0}}},
      {"TSB dp16 is read-modify-write", 0x00, {0x04, 0x10},
       {{'R', 0x0010, 0x0011, 0x0000, 0}, {'W', 0x0010, 0x0011, 0xBBAA, 1}},
       {{'r', 0x0010, 0, 0x00, 0}, {'r', 0x0011, 0, 0x00, 0}, {'w', 0x0011, 0, 0xBB, 0},
        {'w', 0x0010, 0, 0xAA, 0}}},
      {"LDA (dp)8 pointer fetch", 0x30, {0xB2, 0x30},
       {{'R', 0x0030, 0x0031, 0x2000, 0}, {'r', 0x002000, 0, 0x11, 0}},
       {{'r', 0x0030, 0, 0x00, 0}, {'r', 0x0031, 0, 0x20, 0}, {'r', 0x002000, 0, 0x11, 0}}},
      {"LDA [dp]8 bank byte by byte read", 0x30, {0xA7, 0x30},
       {{'R', 0x0030, 0x0031, 0x2000, 0}, {'r', 0x0032, 0, 0x00, 0}, {'r', 0x002000, 0, 0x11, 0}},
       {{'r', 0x0030, 0, 0x00, 0}, {'r', 0x0031, 0, 0x20, 0}, {'r', 0x0032, 0, 0x00, 0},
        {'r', 0x002000, 0, 0x11, 0}}},
      {"PEI value through hook, pushes by byte", 0x30, {0xD4, 0x30},
       {{'R', 0x0030, 0x0031, 0x2000, 0}, {'w', 0x01FF, 0, 0x20, 0}, {'w', 0x01FE, 0, 0x00, 0}},
       {{'r', 0x0030, 0, 0x00, 0}, {'r', 0x0031, 0, 0x20, 0}, {'w', 0x01FF, 0, 0x20, 0},
        {'w', 0x01FE, 0, 0x00, 0}}},
      {"LDA abs8 never hooked", 0x30, {0xAD, 0x00, 0x20}, {{'r', 0x002000, 0, 0x11, 0}},
       {{'r', 0x002000, 0, 0x11, 0}}},
  };
  for (const Row& r : rows) {
    for (bool accept : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (accept ? " hooked" : " declined"));
      FlatBus bus;
      bus.hooks_accept = accept;
      CpuPtr c = make_cpu(bus, true);
      set_native(c.get(), r.p);
      c->a = 0xBBAA;
      bus.poke(0x002000, {0x11, 0x22});
      bus.poke(0x0030, {0x00, 0x20, 0x00});
      for (size_t i = 0; i < r.code.size(); i++) bus.mem[0x8000 + i] = r.code[i];
      interp816_runOpcode(c.get());
      EXPECT_EQ(without_fetches(bus.log, 0x8000, 0x8000 + (uint32_t)r.code.size()), accept ? r.hooked : r.fallback);
    }
  }
}

TEST(Interp816Instance, SixteenBitImmediateUsesHookWithBankWrap) {
  FlatBus bus;
  CpuPtr c = make_cpu(bus, true);
  set_native(c.get(), 0x00);
  c->pb = 0x12;
  c->pc = 0xFFFE;
  bus.poke(0x12FFFE, {0xA9, 0x34});  // LDA #$xx34 with its high byte at $12:0000
  bus.poke(0x120000, {0x12});
  EXPECT_EQ(interp816_runOpcode(c.get()), 3);
  EXPECT_EQ(c->a, 0x1234);
  EXPECT_EQ(c->pc, 0x0001);
  EXPECT_EQ(bus.log.back(), (BusAccess{'R', 0x12FFFF, 0x120000, 0x1234, 0}));
  // BIT #16 reads its operand with byte fetches only.
  bus.log.clear();
  c->pc = 0x0001;
  bus.poke(0x120001, {0x89, 0x00, 0x10});
  interp816_runOpcode(c.get());
  for (const auto& e : bus.log) EXPECT_EQ(e.kind, 'r');
  EXPECT_EQ(c->flag_z, 0);
}

// With fetch_word_hook set, the fast step fetches 16-bit operands and the
// first two bytes of 24-bit ones through the read word hook; without it, in
// the literal step, where the hook declines or where the operand bytes wrap
// in the program bank (such steps take the literal form), they are byte
// fetches.
TEST(Interp816Instance, OperandWordsThroughHookWhenAllowed) {
  const bool was_literal = interp816_literal();
  struct Row {
    const char* name;
    uint16_t pc;
    std::vector<uint8_t> code;  // at $12:pc, running on past $FFFF into $12:0000
    uint32_t lo, hi;            // the operand word's two addresses
    bool word;                  // taken as one word in form 0
  };
  const std::vector<Row> rows = {
      {"JMP abs", 0x8000, {0x4C, 0x34, 0x12}, 0x128001, 0x128002, true},
      {"JML long", 0x8000, {0x5C, 0x34, 0x12, 0x05}, 0x128001, 0x128002, true},
      {"JML long ending the bank", 0xFFFC, {0x5C, 0x34, 0x12, 0x05}, 0x12FFFD, 0x12FFFE, true},
      {"JMP abs wrapping in the bank", 0xFFFE, {0x4C, 0x34, 0x12}, 0x12FFFF, 0x120000, false},
  };
  for (const Row& r : rows) {
    for (int form = 0; form < 4; form++) {
      // form: 0 fast with the flag, 1 fast without, 2 literal with the flag, 3 fast, hook declining
      SCOPED_TRACE(std::string(r.name) + " form " + std::to_string(form));
      interp816_set_literal(form == 2);
      FlatBus bus;
      bus.hooks_accept = form != 3;
      CpuPtr c = make_cpu(bus, true);
      c->fetch_word_hook = form != 1;
      set_native(c.get(), 0x30);
      c->pb = 0x12;
      c->pc = r.pc;
      for (size_t i = 0; i < r.code.size(); i++) bus.mem[0x120000 | (uint16_t)(r.pc + i)] = r.code[i];
      interp816_runOpcode(c.get());
      EXPECT_EQ(c->pc, 0x1234);
      EXPECT_EQ(c->pb, r.code[0] == 0x5C ? 0x05 : 0x12);
      ASSERT_GE(bus.log.size(), 2u);
      const bool word = form == 0 && r.word;
      if (word) {
        EXPECT_EQ(bus.log[1], (BusAccess{'R', r.lo, r.hi, 0x1234, 0}));
      } else {
        EXPECT_EQ(bus.log[1], (BusAccess{'r', r.lo, 0, 0x34, 0}));
        EXPECT_EQ(bus.log[2], (BusAccess{'r', r.hi, 0, 0x12, 0}));
      }
      EXPECT_EQ(bus.log.size(), (size_t)(word ? r.code.size() - 1 : r.code.size()));
    }
  }
  interp816_set_literal(was_literal);
}

TEST(Interp816Instance, SaveLoadRegisterBlock) {
  FlatBus bus;
  CpuPtr c = make_cpu(bus);
  c->a = 0x1122;
  c->x = 0x3344;
  c->y = 0x5566;
  c->sp = 0x7788;
  c->pc = 0x99AA;
  c->dp = 0xBBCC;
  c->pb = 0xDD;
  c->db = 0xEE;
  interp816_setFlags(c.get(), 0xEF);  // x = 0 so X and Y keep their high bytes
  c->x = 0x3344;
  c->irq_pending = 1;
  c->waiting = 1;
  c->brk_report = 0;
  c->stopped = 1;

  uint8_t buf[64];
  CountingStream save(buf, sizeof buf, true);
  interp816_saveload(c.get(), &save.s);
  EXPECT_EQ(save.s.cursor, 28u);
  EXPECT_EQ(save.moves, 1) << "one move call";
  const uint8_t want[28] = {0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77, 0xAA, 0x99, 0xCC, 0xBB, 0xDD, 0xEE,
                            1,    1,    1,    1,    1,    1,    0,    1,    0,    1,    0,    1,    1,    0};
  EXPECT_EQ(std::memcmp(buf, want, 28), 0);

  FlatBus bus2;
  CpuPtr d = make_cpu(bus2);
  CountingStream load(buf, 28, false);
  interp816_saveload(d.get(), &load.s);
  EXPECT_FALSE(load.s.fail);
  EXPECT_EQ(d->a, 0x1122);
  EXPECT_EQ(d->x, 0x3344);
  EXPECT_EQ(d->pc, 0x99AA);
  EXPECT_EQ(interp816_getFlags(d.get()), 0xEF);
  EXPECT_EQ(d->irq_pending, 1);
  EXPECT_EQ(d->nmi_pending, 0);
  EXPECT_EQ(d->waiting, 1);
  EXPECT_EQ(d->stopped, 1);
  EXPECT_EQ(d->brk_report, 0);
  EXPECT_EQ(d->read_byte, &FlatBus::read) << "callbacks are not part of the block";
  EXPECT_EQ(d->bus_ctx, &bus2);

  // A short stream fails and leaves the instance untouched.
  FlatBus bus3;
  CpuPtr e = make_cpu(bus3);
  e->a = 0x4242;
  CountingStream shorty(buf, 27, false);
  interp816_saveload(e.get(), &shorty.s);
  EXPECT_TRUE(shorty.s.fail);
  EXPECT_EQ(e->a, 0x4242);
  EXPECT_EQ(e->brk_report, 1);

  // A damaged block cannot break the width invariants.
  uint8_t bad[28];
  std::memset(bad, 0xFF, sizeof bad);
  CountingStream dmg(bad, sizeof bad, false);
  interp816_saveload(e.get(), &dmg.s);
  EXPECT_EQ(e->flag_c, 1);
  EXPECT_EQ(e->flag_e, 1);
  EXPECT_EQ(e->flag_m, 1);
  EXPECT_EQ(e->sp, 0xFFFF) << "S is restored as saved";
  EXPECT_EQ(e->x, 0x00FF);
  EXPECT_EQ(e->stopped, 1);
}

TEST(Interp816Instance, BrkReportQuota) {
  interp816_stats_reset();  // also clears the process's BRK report quota
  FlatBus bus;
  poke_vectors(bus);
  bus.poke(0xC600, {0x40});
  CpuPtr c = make_cpu(bus);
  set_native(c.get(), 0x30);
  c->pb = 0x01;
  bus.poke(0x018000, {0x00, 0x00});
  testing::internal::CaptureStderr();
  for (int i = 0; i < 9; i++) {
    c->pb = 0x01;
    c->pc = 0x8000;
    c->sp = 0x01FF;
    EXPECT_EQ(interp816_runOpcode(c.get()), 7);
    EXPECT_EQ(c->pc, 0xC600) << "the ninth BRK still vectors";
  }
  std::string err = testing::internal::GetCapturedStderr();
  const std::string line =
      "[brk] architectural BRK at $01:8000 (m=1 x=1 e=0 sp=$01FF) -- vectoring; a guest that reaches BRK is off the "
      "rails\n";
  std::string eight;
  for (int i = 0; i < 8; i++) eight += line;
  EXPECT_EQ(err, eight);

  // An instance with the report off prints nothing even with quota left.
  interp816_stats_reset();
  c->brk_report = 0;
  c->pc = 0x8000;
  c->pb = 0x01;
  testing::internal::CaptureStderr();
  interp816_runOpcode(c.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// An owner can attach the "PEA $C2AE clears Y" title patch as a pre-opcode
// hook; instances without the hook (the SA-1's) keep plain PEA.
TEST(Interp816Instance, PreOpcodeHookCarriesTitlePatch) {
  struct Patch {
    FlatBus* bus;
    int calls = 0;
    static void hook(void* ctx, Interp816* cpu, uint8_t opcode) {
      auto* p = static_cast<Patch*>(ctx);
      p->calls++;
      EXPECT_EQ(g_interp816_cur_pc, ((uint32_t)cpu->pb << 16 | (uint16_t)(cpu->pc - 1)));
      if (opcode != 0xF4) return;
      const uint32_t at = (uint32_t)cpu->pb << 16 | cpu->pc;
      if (p->bus->peek16(at) == 0xC2AE) cpu->y = 0;
    }
  };
  for (uint16_t operand : {0xC2AE, 0xC2AF}) {
    for (bool hooked : {true, false}) {
      FlatBus bus;
      CpuPtr c = make_cpu(bus);
      set_native(c.get(), 0x00);
      Patch patch{&bus};
      if (hooked) {
        c->pre_opcode_hook = &Patch::hook;
        c->pre_opcode_ctx = &patch;
      }
      c->y = 0x1234;
      bus.poke(0x8000, {0xEA, 0xF4, (uint8_t)operand, (uint8_t)(operand >> 8)});
      interp816_runOpcode(c.get());
      interp816_runOpcode(c.get());
      EXPECT_EQ(bus.peek16(0x01FE), operand);
      EXPECT_EQ(c->y, hooked && operand == 0xC2AE ? 0 : 0x1234);
      EXPECT_EQ(patch.calls, hooked ? 2 : 0);
    }
  }
}

TEST(Interp816Instance, CurrentPcPublishedForInstructionsOnly) {
  FlatBus bus;
  poke_vectors(bus);
  CpuPtr c = make_cpu(bus);
  set_native(c.get(), 0x30);
  c->pb = 0x05;
  c->pc = 0x1234;
  bus.poke(0x051234, {0xEA});
  g_interp816_cur_pc = 0;
  interp816_runOpcode(c.get());
  EXPECT_EQ(g_interp816_cur_pc, 0x051234u);
  c->nmi_pending = 1;
  interp816_runOpcode(c.get());
  EXPECT_EQ(g_interp816_cur_pc, 0x051234u) << "interrupt steps do not publish";
}
