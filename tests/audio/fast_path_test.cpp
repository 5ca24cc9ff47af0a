// The batched APU runs (instructions, samples and timers in batches, wait
// loops skipped whole) against the literal per-cycle form: two machines get
// the same program and the same host traffic, one run literally and one
// fast, and everything the guest and the listener can see must match after
// every slice of the run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/state_stream.h"
#include "snes/audio/audio_trace.h"
#include "tests/audio/audio_fixture.h"

namespace {

struct LiteralSwitch {
  bool before = apu_literal();
  ~LiteralSwitch() { apu_set_literal(before); }
};

void saveState(Apu* apu, std::vector<uint8_t>& buf) {
  if (buf.empty()) {
    StateStream measure = state_stream_memory_save(nullptr, 0);
    apu_saveload(apu, &measure);
    buf.resize(measure.cursor);
  }
  StateStream out = state_stream_memory_save(buf.data(), buf.size());
  apu_saveload(apu, &out);
}

uint64_t portReadsSoFar() {
  AudioTraceStats st{};
  audio_trace_get_stats(&st);
  return st.spcPortReads;
}

// Small deterministic generator for slice lengths and host traffic.
struct Lcg {
  uint32_t s;
  uint32_t next(uint32_t bound) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % bound;
  }
};

struct Twin {
  ApuHolder lit, fast;
  uint64_t guest = 0;
  Lcg rng{12345};
  int slices = 0;
  std::vector<uint8_t> stateLit, stateFast;

  template <typename Fn>
  void both(Fn fn) {
    fn(lit.apu);
    fn(fast.apu);
  }
  void load(uint16_t at, const std::vector<uint8_t>& bytes) {
    both([&](Apu* a) { std::memcpy(a->aram + at, bytes.data(), bytes.size()); });
  }
  void startAt(uint16_t pc) {
    both([&](Apu* a) {
      a->iplVisible = false;
      a->spc->pc = pc;
      a->spcCyclesLeft = 0;
    });
  }
  // A CPU port write at the next guest moment, through the timed queue.
  void sendPort(uint8_t port, uint8_t value) {
    guest = (guest > lit->apuClock ? guest : lit->apuClock) + 1 + rng.next(40);
    both([&](Apu* a) { apu_schedulePortWrite(a, port, value, guest); });
  }
  // One slice: the same run in both forms, alternately by cycle count and to a guest time.
  void slice(uint32_t maxLength) {
    const uint32_t n = 1 + rng.next(maxLength);
    const bool byGuest = rng.next(3) == 0 && lit->anchorValid;
    const uint64_t target = guest + n;
    uint64_t reads[2], ticks[2];
    for (int f = 0; f < 2; f++) {
      Apu* a = f ? fast.apu : lit.apu;
      apu_set_literal(f == 0);
      const uint64_t r0 = portReadsSoFar(), t0 = g_apu_timer0_total_ticks;
      if (byGuest) apu_runToGuestCycle(a, target, 4000000);
      else apu_runCycles(a, n);
      reads[f] = portReadsSoFar() - r0;
      ticks[f] = g_apu_timer0_total_ticks - t0;
    }
    if (byGuest) guest = target;
    slices++;
    ASSERT_EQ(reads[0], reads[1]) << "slice " << slices;
    ASSERT_EQ(ticks[0], ticks[1]) << "slice " << slices;
    compare();
  }
  void compare() {
    ASSERT_EQ(lit->apuClock, fast->apuClock) << "slice " << slices;
    ASSERT_EQ(lit->spc->pc, fast->spc->pc) << "slice " << slices << " clock " << lit->apuClock;
    ASSERT_EQ(lit->spcCyclesLeft, fast->spcCyclesLeft) << "slice " << slices;
    ASSERT_EQ(0, std::memcmp(lit->portOut, fast->portOut, 4)) << "slice " << slices;
    ASSERT_EQ(lit->queueHead, fast->queueHead) << "slice " << slices;
    ASSERT_EQ(0, std::memcmp(lit->timers, fast->timers, sizeof lit->timers)) << "slice " << slices;
    ASSERT_EQ(lit->dsp->ringWrite, fast->dsp->ringWrite) << "slice " << slices;
    ASSERT_EQ(0, std::memcmp(lit->dsp->outRing, fast->dsp->outRing, sizeof lit->dsp->outRing)) << "slice " << slices;
    saveState(lit.apu, stateLit);
    saveState(fast.apu, stateFast);
    ASSERT_TRUE(stateLit == stateFast) << "slice " << slices;
  }
  // Slices until pred holds on the literal machine (false when it never does).
  template <typename Pred>
  bool until(Pred pred, uint32_t maxLength, int maxSlices = 20000) {
    for (int i = 0; i < maxSlices && !pred(lit.apu); i++) {
      slice(maxLength);
      if (testing::Test::HasFatalFailure()) return false;
    }
    return pred(lit.apu);
  }
  void drainRings() {
    both([](Apu* a) { a->dsp->ringRead = a->dsp->ringWrite; });
  }
  // One time in `odds` the host rewrites a timer target behind the
  // program's back (0 now and then), also below the current stage.
  void maybeRetarget(uint32_t odds, uint32_t maxTarget) {
    if (rng.next(odds) != 0) return;
    const uint16_t reg = static_cast<uint16_t>(0xFA + rng.next(3));
    const uint8_t v = static_cast<uint8_t>(rng.next(4) == 0 ? 0 : 1 + rng.next(maxTarget));
    both([&](Apu* a) { apu_cpuWrite(a, reg, v); });
  }
};

TEST(ApuFastPath, TimersAndTheirWaitLoopsMatchTheLiteralForm) {
  LiteralSwitch keep;
  Twin t;
  // Waits on each timer in turn (MOV r,$FD..$FF / BEQ), reports the counters
  // on the ports, and every 64 rounds restarts timer 0.
  t.load(0x0400, {0x8F, 0x20, 0xFA, 0x8F, 0x03, 0xFB, 0x8F, 0x00, 0xFC, 0x8F, 0x07, 0xF1,  // targets, all on
                  0xEB, 0xFD, 0xF0, 0xFC,        // L0: MOV Y,$FD / BEQ L0
                  0xAB, 0x10,                    // INC $10
                  0xF8, 0xFE, 0xF0, 0xFC,        // L1: MOV X,$FE / BEQ L1
                  0xD8, 0xF5,                    // MOV $F5,X
                  0xE4, 0xFF, 0xF0, 0xFC,        // L2: MOV A,$FF / BEQ L2
                  0xC4, 0xF6,                    // MOV $F6,A
                  0xE4, 0x10, 0xC4, 0xF4,        // MOV A,$10 / MOV $F4,A
                  0x68, 0x40, 0xD0, 0xE6,        // CMP A,#$40 / BNE L0
                  0x8F, 0x06, 0xF1, 0x8F, 0x10, 0xFA, 0x8F, 0x07, 0xF1,  // timer 0 off, new target, on
                  0x8F, 0x00, 0x10, 0x2F, 0xD8});  // MOV $10,#0 / BRA L0
  t.startAt(0x0400);
  for (int i = 0; i < 600; i++) {
    t.slice(i % 50 == 49 ? 60000 : 3000);
    if (HasFatalFailure()) return;
    t.maybeRetarget(8, 40);
    t.drainRings();
  }
  EXPECT_GT(t.lit->portOut[0], 0);  // the program went round its loop
}

TEST(ApuFastPath, TimersPolledOutsideWaitLoopsMatchTheLiteralForm) {
  LiteralSwitch keep;
  Twin t;
  // A busy loop (no wait loop to skip) reads every counter between S-DSP
  // writes, so most reads find the counter where the lag left it; it sets
  // timer 0's target from its own counter in one instruction, and every 64
  // turns retargets timer 1 and stops and restarts it.
  t.load(0x0400, {0x8F, 0x10, 0xFA, 0x8F, 0x03, 0xFB, 0x8F, 0x00, 0xFC, 0x8F, 0x07, 0xF1,  // targets, all on
                  0xE4, 0xFD, 0x8F, 0x02, 0xF2, 0xC4, 0xF3,  // L: MOV A,$FD / MOV $F2,#2 / MOV $F3,A
                  0x84, 0x30, 0xC4, 0x30,                    // ADC A,$30 / MOV $30,A
                  0xF8, 0xFE, 0xD8, 0xF5,                    // MOV X,$FE / MOV $F5,X
                  0xEB, 0xFF, 0xCB, 0xF6,                    // MOV Y,$FF / MOV $F6,Y
                  0xFA, 0xFD, 0xFA,                          // MOV $FA,$FD: a read that may settle, then a retarget
                  0xAB, 0x31, 0xE4, 0x31, 0x28, 0x3F,        // INC $31 / MOV A,$31 / AND A,#$3F
                  0xD0, 0x09,                                // BNE L2
                  0x8F, 0x05, 0xFB, 0x8F, 0x05, 0xF1, 0x8F, 0x07, 0xF1,
                  0xC4, 0xF4, 0x2F, 0xD5});  // L2: MOV $F4,A / BRA L
  t.startAt(0x0400);
  for (int i = 0; i < 500; i++) {
    t.slice(i % 50 == 49 ? 50000 : 2000);
    if (HasFatalFailure()) return;
    t.maybeRetarget(6, 20);
    t.drainRings();
  }
  EXPECT_NE(t.lit->aram[0x30], 0);  // the counters were seen stepping
}

TEST(ApuFastPath, RetargetInTheInstructionThatSettlesTheTimers) {
  LiteralSwitch keep;
  Twin t;
  // Timer 0 steps on the first cycle; MOV $FA,$FD then pays the lag on its
  // read and sets target 1 with nothing owed, and the busy loop after it
  // must see the next step about 127 cycles on.
  t.load(0x0400, {0x00,              // NOP
                  0xFA, 0xFD, 0xFA,  // MOV $FA,$FD
                  0xE4, 0xFD, 0xC4, 0x40, 0xF0, 0xFA,  // L: MOV A,$FD / MOV $40,A / BEQ L
                  0xC4, 0xF4, 0xFF});                  // MOV $F4,A / STOP
  t.startAt(0x0400);
  t.both([](Apu* a) { a->timers[0] = ApuTimer{0, 255, 0, 0, true}; });
  for (int i = 0; i < 40; i++) {
    t.slice(400);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(t.lit->portOut[0], 1);
}

TEST(ApuFastPath, PortWaitLoopsMatchTheLiteralFormUnderHostTraffic) {
  LiteralSwitch keep;
  Twin t;
  // BBC on a port bit, CMP dp,dp against a port, MOV Y,!abs of a port: each
  // waits for the host and echoes what it saw.
  t.load(0x0400, {0x13, 0xF4, 0xFD,        // L: BBC $F4.0,L
                  0xE4, 0xF4, 0xC4, 0xF5,  // MOV A,$F4 / MOV $F5,A
                  0x69, 0xF4, 0x30,        // C: CMP $30,$F4
                  0xD0, 0xFB,              // BNE C
                  0xEC, 0xF6, 0x00,        // A: MOV Y,!$00F6
                  0xF0, 0xFB,              // BEQ A
                  0xCB, 0xF7,              // MOV $F7,Y
                  0x8F, 0x00, 0xF4,        // MOV $F4,#0
                  0xAB, 0x31,              // INC $31
                  0x2F, 0xE6});            // BRA L
  t.load(0x0030, {0x55});
  t.startAt(0x0400);
  const uint8_t values[] = {0x00, 0x31, 0x55, 0x01, 0x80, 0x55};
  for (int i = 0; i < 1500; i++) {
    if (t.rng.next(3) == 0) t.sendPort(static_cast<uint8_t>(t.rng.next(4)), values[t.rng.next(6)]);
    t.slice(4000);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(t.lit->aram[0x31], 0);  // the host got through the whole handshake at least once
}

// A sound driver uploaded through the IPL: it sets the S-DSP up from a
// table (BRR voices of every filter, ADSR and GAIN, noise, pitch
// modulation, echo with FIR), waits on ENVX through $F3 and on echo RAM,
// then takes register writes from the host over the ports between timer ticks.
std::vector<uint8_t> driverImage() {
  std::vector<uint8_t> img(0x400, 0);  // $0200-$05FF
  auto at = [&](uint16_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) img[a++ - 0x200] = b;
  };
  at(0x0200, {0xCD, 0x00, 0xF5, 0x00, 0x03, 0x68, 0xFF, 0xF0, 0x0B,  // table loop
              0xC4, 0xF2, 0x3D, 0xF5, 0x00, 0x03, 0xC4, 0xF3, 0x3D, 0x2F, 0xEE,
              0x8F, 0x08, 0xF2,              // MOV $F2,#$08 (ENVX of voice 0)
              0xE4, 0xF3, 0xF0, 0xFC,        // E: MOV A,$F3 / BEQ E
              0xE5, 0x00, 0xE0, 0xF0, 0xFB,  // R: MOV A,!$E000 / BEQ R (echo RAM)
              0x8F, 0x40, 0xFA, 0x8F, 0x01, 0xF1,
              0xE4, 0xF4, 0x64, 0x20, 0xF0, 0xFA,  // W: MOV A,$F4 / CMP A,$20 / BEQ W
              0xC4, 0x20, 0xC4, 0xF4,              // MOV $20,A / MOV $F4,A (ack)
              0xE4, 0xF5, 0xC4, 0xF2, 0xE4, 0xF6, 0xC4, 0xF3,  // register and value
              0xEB, 0xFD, 0xF0, 0xFC,                          // T: MOV Y,$FD / BEQ T
              0x8F, 0x08, 0xF2, 0xE4, 0xF3, 0xC4, 0xF7,        // ENVX to port 3
              0x2F, 0xE1});                                    // BRA W
  const uint8_t table[] = {
      0x6C, 0x1A, 0x5D, 0x04, 0x0C, 0x50, 0x1C, 0x50, 0x2C, 0x30, 0x3C, 0xD0, 0x0D, 0x50, 0x6D, 0xE0,
      0x7D, 0x02, 0x0F, 0x40, 0x1F, 0x20, 0x2F, 0x10, 0x3F, 0xF8, 0x4F, 0x08, 0x5F, 0x04, 0x6F, 0x02,
      0x7F, 0x01,
      0x00, 0x40, 0x01, 0x40, 0x02, 0x00, 0x03, 0x10, 0x04, 0x00, 0x05, 0x8F, 0x06, 0xE0,  // voice 0: ADSR
      0x10, 0x30, 0x11, 0x50, 0x12, 0x00, 0x13, 0x08, 0x14, 0x01, 0x15, 0xFA, 0x16, 0x3C,  // voice 1: ADSR
      0x20, 0x60, 0x21, 0x20, 0x22, 0x00, 0x23, 0x18, 0x24, 0x02, 0x25, 0x00, 0x27, 0xC8,  // voice 2: GAIN up
      0x30, 0x20, 0x31, 0x20, 0x32, 0x80, 0x33, 0x0C, 0x34, 0x00, 0x35, 0x00, 0x37, 0x7F,  // voice 3: fixed, noise
      0x2D, 0x02, 0x3D, 0x08, 0x4D, 0x0F, 0x4C, 0x0F, 0xFF};
  for (size_t i = 0; i < sizeof table; i++) img[0x100 + i] = table[i];
  // Directory at $0400: source 0 loops, source 1 loops, source 2 ends.
  at(0x0400, {0x00, 0x05, 0x09, 0x05, 0x20, 0x05, 0x29, 0x05, 0x40, 0x05, 0x40, 0x05});
  uint8_t seed = 0x3B;
  auto block = [&](uint16_t a, uint8_t header) {
    img[a - 0x200] = header;
    for (int i = 1; i < 9; i++) img[a - 0x200 + i] = seed = static_cast<uint8_t>(seed * 73 + 41);
  };
  block(0x0500, 0xB0);  // shift 11, filter 0
  block(0x0509, 0xA7);  // shift 10, filter 1, loop + end
  block(0x0520, 0xD8);  // shift 13, filter 2
  block(0x0529, 0x8F);  // shift 8, filter 3, loop + end
  block(0x0540, 0x71);  // end without loop: the voice releases
  return img;
}

TEST(ApuFastPath, IplUploadAndSoundDriverMatchTheLiteralForm) {
  LiteralSwitch keep;
  Twin t;
  auto echoIs = [](uint8_t v) { return [v](Apu* a) { return a->portOut[0] == v; }; };
  ASSERT_TRUE(t.until([](Apu* a) { return a->portOut[0] == 0xAA && a->portOut[1] == 0xBB; }, 3000));
  const std::vector<uint8_t> img = driverImage();
  t.sendPort(2, 0x00);
  t.sendPort(3, 0x02);
  t.sendPort(1, 1);
  t.sendPort(0, 0xCC);
  ASSERT_TRUE(t.until(echoIs(0xCC), 200));
  for (size_t i = 0; i < img.size(); i++) {
    t.sendPort(1, img[i]);
    t.sendPort(0, static_cast<uint8_t>(i));
    ASSERT_TRUE(t.until(echoIs(static_cast<uint8_t>(i)), 1 + (i % 7) * 30)) << "byte " << i;
  }
  const uint8_t end = static_cast<uint8_t>(img.size() + 1);
  t.sendPort(2, 0x00);
  t.sendPort(3, 0x02);
  t.sendPort(1, 0);
  t.sendPort(0, end);
  ASSERT_TRUE(t.until(echoIs(end), 200));
  ASSERT_EQ(t.lit->aram[0x0200], 0xCD);

  // Commands: key-off and key-on, pitch, echo writes off and on, echo length, a GAIN voice keyed
  // on late, the echo filter cleared while echo runs and set again.
  const uint8_t commands[][2] = {{0x02, 0x80}, {0x5C, 0x01}, {0x5C, 0x00}, {0x4C, 0x01}, {0x6C, 0x3A},
                                 {0x7D, 0x01}, {0x6C, 0x1A}, {0x45, 0x00}, {0x47, 0xB0}, {0x44, 0x02},
                                 {0x4C, 0x10}, {0x0F, 0x00}, {0x1F, 0x00}, {0x2F, 0x00}, {0x3F, 0x00},
                                 {0x4F, 0x00}, {0x5F, 0x00}, {0x6F, 0x00}, {0x7F, 0x00}, {0x12, 0xFF},
                                 {0x7F, 0x50}, {0x5C, 0x0F}, {0x5C, 0x00}, {0x4C, 0x0F}};
  uint8_t seq = 0;
  for (int i = 0; i < 1200; i++) {
    if (i % 40 == 39) {
      const uint8_t* c = commands[(i / 40) % (sizeof commands / sizeof commands[0])];
      t.sendPort(1, c[0]);
      t.sendPort(2, c[1]);
      t.sendPort(0, ++seq);
    }
    t.slice(i % 100 == 99 ? 40000 : 2500);
    if (HasFatalFailure()) return;
    t.drainRings();
  }
  EXPECT_NE(t.lit->aram[0x20], 0);  // the driver took commands
  EXPECT_NE(t.lit->dsp->regs[0x7C], 0);  // a source reached its end block
}

TEST(ApuFastPath, ClosedFormTimerStepsMatchSingleCycles) {
  // advanceTimer's arithmetic against single cycles, over stages beyond the target and a target of 0.
  LiteralSwitch keep;
  for (uint8_t target : {0, 1, 2, 7, 200}) {
    for (uint8_t stage : {0, 1, 5, 255}) {
      ApuHolder lit, fast;
      for (Apu* a : {lit.apu, fast.apu}) {
        a->iplVisible = false;
        poke(a, 0x0400, {0x2F, 0xFE});  // BRA self
        a->spc->pc = 0x0400;
        a->spcCyclesLeft = 0;
        for (int i = 0; i < 3; i++) {
          a->timers[i].enabled = true;
          a->timers[i].target = target;
          a->timers[i].stage = stage;
          a->timers[i].prescale = static_cast<uint8_t>(i * 3);
        }
      }
      apu_set_literal(true);
      apu_runCycles(lit.apu, 70001);
      apu_set_literal(false);
      apu_runCycles(fast.apu, 70001);
      EXPECT_EQ(0, std::memcmp(lit->timers, fast->timers, sizeof lit->timers))
          << "target " << int(target) << " stage " << int(stage);
    }
  }
}

}  // namespace
