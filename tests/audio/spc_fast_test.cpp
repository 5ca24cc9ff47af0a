// The flat SPC700 decoder against the literal one: every opcode from many
// random machine states, one instruction at a time, and batches of random
// code, must leave the same machine (audio RAM, SPC700 registers, timers,
// ports, S-DSP registers) after the same cycles.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/audio/audio_fixture.h"

namespace {

// Everything an instruction can change: audio RAM, the SPC700's registers,
// the bus registers, timers, ports and the S-DSP's registers.
void expectSameMachine(Apu* a, Apu* b, const char* what, int op, uint32_t trial) {
  ASSERT_EQ(0, std::memcmp(a->aram, b->aram, sizeof a->aram)) << what << " opcode " << op << " trial " << trial;
  const Spc &p = *a->spc, &q = *b->spc;
  ASSERT_EQ(spc_getPsw(&p), spc_getPsw(&q)) << what << " opcode " << op << " trial " << trial;
  ASSERT_TRUE(p.a == q.a && p.x == q.x && p.y == q.y && p.sp == q.sp && p.pc == q.pc && p.halted == q.halted)
      << what << " opcode " << op << " trial " << trial;
  ASSERT_TRUE(a->iplVisible == b->iplVisible && a->dspRegSelect == b->dspRegSelect && a->timerLag == b->timerLag)
      << what << " opcode " << op << " trial " << trial;
  ASSERT_EQ(0, std::memcmp(a->portIn, b->portIn, sizeof a->portIn));
  ASSERT_EQ(0, std::memcmp(a->portOut, b->portOut, sizeof a->portOut));
  for (int t = 0; t < 3; t++) {
    const ApuTimer &u = a->timers[t], &v = b->timers[t];
    ASSERT_TRUE(u.prescale == v.prescale && u.stage == v.stage && u.target == v.target && u.counter == v.counter &&
                u.enabled == v.enabled)
        << what << " opcode " << op << " trial " << trial << " timer " << t;
  }
  ASSERT_EQ(0, std::memcmp(a->dsp->regs, b->dsp->regs, sizeof a->dsp->regs)) << what << " opcode " << op;
}

struct Rng {
  uint32_t s;
  uint8_t byte() {
    s = s * 1664525u + 1013904223u;
    return static_cast<uint8_t>(s >> 24);
  }
};

// One random machine, built the same way on both sides: random audio RAM
// (all of it when fresh, else the two low pages and the code), registers,
// flags, timers and S-DSP registers. Every fourth state points the
// instruction's operand bytes into the register page ($F0-$FF) with the
// direct page at 0, so the bus side effects (timer reads that clear, the
// S-DSP port, the ports) are part of what is compared.
void randomMachine(Apu* apu, uint32_t seed, uint8_t op, bool fresh) {
  Rng r{seed};
  if (fresh) {
    apu_reset(apu);
    for (int i = 0; i < 0x10000; i++) apu->aram[i] = r.byte();
  } else {
    for (int i = 0; i < 0x200; i++) apu->aram[i] = r.byte();
  }
  for (int reg = 0; reg < 0x80; reg++) {
    apu_cpuWrite(apu, 0xF2, static_cast<uint8_t>(reg));
    apu_cpuWrite(apu, 0xF3, r.byte());
  }
  apu_cpuWrite(apu, 0xF2, r.byte());
  for (int t = 0; t < 3; t++) apu_cpuWrite(apu, static_cast<uint16_t>(0xFA + t), r.byte());
  apu_cpuWrite(apu, 0xF1, static_cast<uint8_t>((r.byte() & 0x87)));
  apu->timerLag = r.byte();  // timers part-way through their dividers
  for (int p = 0; p < 4; p++) apu_writePortNow(apu, static_cast<uint8_t>(p), r.byte());
  Spc* s = apu->spc;
  s->a = r.byte();
  s->x = r.byte();
  s->y = r.byte();
  s->sp = r.byte();
  spc_setPsw(s, r.byte());
  s->halted = false;
  uint16_t pc = static_cast<uint16_t>(0x0200 + (r.byte() << 8 | r.byte()) % 0xFD00);
  // Every sixth state starts just below the register page or the IPL ROM,
  // so an instruction's bytes reach into them.
  if (seed % 6 == 1) pc = static_cast<uint16_t>((r.byte() & 1 ? 0xFFBB : 0x00EB) + r.byte() % 6);
  // Every sixth other one runs from page 0, whose code the flat decoder
  // fetches through the bus.
  if (seed % 6 == 3) pc = static_cast<uint16_t>(0x0020 + r.byte() % 0xC0);
  s->pc = pc;
  apu->aram[pc] = op;
  for (int i = 1; i < 4; i++) apu->aram[static_cast<uint16_t>(pc + i)] = r.byte();
  if (seed % 4 == 0) {
    s->flagP = false;
    apu->aram[static_cast<uint16_t>(pc + 1)] = static_cast<uint8_t>(0xF0 | (r.byte() & 15));
    apu->aram[static_cast<uint16_t>(pc + 2)] = static_cast<uint8_t>(0xF0 | (r.byte() & 15));
    s->x = static_cast<uint8_t>(0xF0 | (s->x & 15));
    s->y = static_cast<uint8_t>(0xF0 | (s->y & 15));
  }
  apu->spcCyclesLeft = 0;
}

// spc_stepFast runs one instruction through the batch's own threaded path.
TEST(SpcFastDecoder, EveryOpcodeMatchesTheLiteralDecoder) {
  ApuHolder lit, fast;
  for (int op = 0; op < 256; op++) {
    for (uint32_t trial = 0; trial < 48; trial++) {
      const uint32_t seed = static_cast<uint32_t>(op) * 977u + trial;
      randomMachine(lit.apu, seed, static_cast<uint8_t>(op), trial == 0);
      randomMachine(fast.apu, seed, static_cast<uint8_t>(op), trial == 0);
      const int cl = spc_runOpcode(lit->spc);
      const int cf = spc_stepFast(fast->spc);
      ASSERT_EQ(cl, cf) << "opcode " << op << " trial " << trial;
      expectSameMachine(lit.apu, fast.apu, "after", op, trial);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// spc_runBatch runs whole instructions until the budget is used or a loop
// closes, owing the timers each instruction's cycles after it: the same as
// stepping the literal decoder and counting.
TEST(SpcFastDecoder, BatchesMatchSteppingTheLiteralDecoder) {
  ApuHolder lit, fast;
  for (uint32_t seed = 1; seed <= 120; seed++) {
    randomMachine(lit.apu, seed * 7919u, 0x00, seed == 1);
    randomMachine(fast.apu, seed * 7919u, 0x00, seed == 1);
    Rng r{seed};
    for (int batch = 0; batch < 20 && !lit->spc->halted; batch++) {
      const uint32_t budget = 1 + r.byte() % 40;
      uint32_t lagLit = 0, lagFast = 0, usedLit = 0;
      bool loopedLit = false, loopedFast = false;
      do {
        const uint16_t at = lit->spc->pc;
        const uint32_t c = static_cast<uint32_t>(spc_runOpcode(lit->spc));
        usedLit += c;
        lagLit += c;
        if (lit->spc->pc <= at && at - lit->spc->pc <= 16) loopedLit = true;
      } while (!loopedLit && usedLit < budget);
      const uint32_t usedFast = spc_runBatch(fast->spc, budget, &lagFast, &loopedFast);
      ASSERT_EQ(usedLit, usedFast) << "seed " << seed << " batch " << batch;
      ASSERT_EQ(lagLit, lagFast);
      ASSERT_EQ(loopedLit, loopedFast);
      expectSameMachine(lit.apu, fast.apu, "batch", batch, seed);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Every kind of jump closes a batch when it lands at most 16 bytes before the
// start of its own instruction (the jump's own check, not one after every
// instruction), and no further back: the same cycles, flag and machine as
// stepping the literal decoder.
TEST(SpcFastDecoder, EveryKindOfJumpBackClosesABatch) {
  constexpr uint16_t kAt = 0xFF30;  // below it a run of NOPs to land in
  struct Jump {
    const char* name;
    uint8_t bytes[3];
    int length;
  };
  for (int back : {0, 1, 16, 17}) {
    const uint16_t target = static_cast<uint16_t>(kAt - back);
    const uint8_t lo = target & 0xFF, hi = target >> 8;
    auto rel = [&](int length) { return static_cast<uint8_t>(target - (kAt + length)); };
    const Jump jumps[] = {
        {"BRA", {0x2F, rel(2)}, 2},         {"BNE", {0xD0, rel(2)}, 2},
        {"DBNZ Y", {0xFE, rel(2)}, 2},      {"CBNE", {0x2E, 0x40, rel(3)}, 3},
        {"BBS", {0x03, 0x41, rel(3)}, 3},   {"JMP", {0x5F, lo, hi}, 3},
        {"JMP [X]", {0x1F, 0x00, 0x03}, 3}, {"CALL", {0x3F, lo, hi}, 3},
        {"PCALL", {0x4F, lo}, 2},           {"TCALL 0", {0x01}, 1},
        {"BRK", {0x0F}, 1},                 {"RET", {0x6F}, 1},
        {"RETI", {0x7F}, 1},
    };
    for (const Jump& j : jumps) {
      ApuHolder lit, fast;
      for (Apu* a : {lit.apu, fast.apu}) {
        a->iplVisible = false;
        for (uint16_t i = 0xFF00; i < kAt; i++) a->aram[i] = 0x00;
        for (int i = 0; i < j.length; i++) a->aram[kAt + i] = j.bytes[i];
        a->aram[0x40] = 0x00;  // CBNE: A differs
        a->aram[0x41] = 0x01;  // BBS: bit 0 set
        a->aram[0x0300] = lo;  // JMP [!$0300+X]
        a->aram[0x0301] = hi;
        a->aram[0xFFDE] = lo;  // the vector of TCALL 0 and BRK
        a->aram[0xFFDF] = hi;
        const bool reti = j.bytes[0] == 0x7F;  // the flags first, then the return address
        a->aram[0x01F1] = reti ? 0x02 : lo;
        a->aram[0x01F2] = reti ? lo : hi;
        a->aram[0x01F3] = hi;
        a->spc->sp = 0xF0;
        a->spc->a = 0x55;
        a->spc->x = 0;
        a->spc->y = 5;
        a->spc->flagZ = false;
        a->spc->flagP = false;
        a->spc->pc = kAt;
      }
      uint32_t usedLit = 0;
      bool loopedLit = false;
      do {
        const uint16_t at = lit->spc->pc;
        usedLit += static_cast<uint32_t>(spc_runOpcode(lit->spc));
        if (lit->spc->pc <= at && at - lit->spc->pc <= 16) loopedLit = true;
      } while (!loopedLit && usedLit < 40);
      uint32_t lag = 0;
      bool loopedFast = false;
      const uint32_t usedFast = spc_runBatch(fast->spc, 40, &lag, &loopedFast);
      EXPECT_EQ(loopedLit, back <= 16) << j.name << " back " << back;
      ASSERT_EQ(usedLit, usedFast) << j.name << " back " << back;
      ASSERT_EQ(loopedLit, loopedFast) << j.name << " back " << back;
      expectSameMachine(lit.apu, fast.apu, j.name, back, 0);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Long instructions whose bytes reach into the register page or the IPL
// ROM: a batch fetches them through the bus as the literal decoder does.
TEST(SpcFastDecoder, InstructionsReachingIntoTheRegisterPageOrTheIplRom) {
  ApuHolder lit, fast;
  const uint16_t starts[] = {0x00ED, 0x00EE, 0x00EF, 0xFFBD, 0xFFBE, 0xFFBF};
  const uint8_t ops[] = {0xE5, 0x8F, 0x3F, 0xE4, 0x2F};  // MOV A,!abs; MOV dp,#imm; CALL; MOV A,dp; BRA
  uint32_t seed = 5;
  for (uint16_t pc : starts) {
    for (uint8_t op : ops) {
      for (Apu* a : {lit.apu, fast.apu}) {
        randomMachine(a, seed, op, seed == 5);
        apu_cpuWrite(a, 0xF1, 0x80);  // the IPL ROM visible, timers off
        a->spc->pc = pc;
        a->aram[pc] = op;
      }
      const uint32_t cl = static_cast<uint32_t>(spc_runOpcode(lit->spc));
      uint32_t lag = 0;
      bool looped = false;
      const uint32_t cf = spc_runBatch(fast->spc, 1, &lag, &looped);
      ASSERT_EQ(cl, cf) << "pc " << pc << " opcode " << int(op);
      expectSameMachine(lit.apu, fast.apu, "reaching", op, pc);
      if (testing::Test::HasFatalFailure()) return;
      seed++;
    }
  }
}

}  // namespace
