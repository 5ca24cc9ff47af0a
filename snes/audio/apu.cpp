// Audio processing unit: bus, I/O registers, timers and the timed port queue.
#include "snes/audio/apu.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/state_stream.h"
#include "snes/audio/audio_trace.h"
#include "snes/audio/dsp.h"
#include "snes/audio/spc.h"

uint64_t g_apu_timer0_total_ticks = 0;

// The audio unit's standard IPL boot program ($FFC0-$FFFF).
static const uint8_t bootRom[64] = {
    0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5, 0x78,
    0xCC, 0xF4, 0xD0, 0xFB, 0x2F, 0x19, 0xEB, 0xF4, 0xD0, 0xFC, 0x7E, 0xF4, 0xD0, 0x0B, 0xE4, 0xF5,
    0xCB, 0xF4, 0xD7, 0x00, 0xFC, 0xD0, 0xF3, 0xAB, 0x01, 0x10, 0xEF, 0x7E, 0xF4, 0x10, 0xEB, 0xBA,
    0xF6, 0xDA, 0x00, 0xBA, 0xF4, 0xC4, 0xF4, 0xDD, 0x5D, 0xD0, 0xDB, 0x1F, 0x00, 0x00, 0xC0, 0xFF,
};

static const uint8_t kTimerReload[3] = {127, 127, 15};

static inline void flushTimers(Apu* apu);
static inline void staleHorizons(Apu* apu);

Apu* apu_init() {
  Apu* apu = static_cast<Apu*>(std::calloc(1, sizeof(Apu)));
  if (!apu) return nullptr;
  apu->spc = spc_init(apu);
  apu->dsp = dsp_init(apu->aram);
  if (!apu->spc || !apu->dsp) {
    apu_free(apu);
    return nullptr;
  }
  return apu;
}

void apu_free(Apu* apu) {
  if (!apu) return;
  spc_free(apu->spc);
  dsp_free(apu->dsp);
  std::free(apu);
}

void apu_reset(Apu* apu) {
  apu->iplVisible = true;  // the SPC700 reads its reset vector through the IPL ROM
  spc_reset(apu->spc);
  dsp_reset(apu->dsp);
  std::memset(apu->aram, 0, sizeof apu->aram);
  apu->dspRegSelect = 0;
  apu->cycleCounter = 0;
  std::memset(apu->portIn, 0, sizeof apu->portIn);
  std::memset(apu->portOut, 0, sizeof apu->portOut);
  std::memset(apu->timers, 0, sizeof apu->timers);
  apu->spcCyclesLeft = 7;
  apu->queueHead = apu->queueTail = 0;
  apu->apuClock = 0;
  apu->anchorGuest = apu->anchorApu = 0;
  apu->lastGuest = apu->lastDue = 0;
  apu->anchorValid = false;
  apu->timerLag = 0;
  staleHorizons(apu);
  for (uint32_t& pc : apu->waitLoopRejected) pc = 0x10000;
  apu->waitLoopRejectNext = 0;
}

// One APU cycle; inlined into the run loops below so that catch-up does not
// pay a call per cycle.
__attribute__((always_inline)) static inline void cycleOnce(Apu* apu) {
  while (apu->queueHead != apu->queueTail) {
    const ApuPortWrite& w = apu->portQueue[apu->queueHead & (kApuPortQueueSize - 1)];
    if (apu->apuClock < w.due) break;
    apu->portIn[w.port & 3] = w.value;
    audio_trace_on_cpu_port_apply(w.port & 3, w.value);
    apu->queueHead++;
  }
  if (apu->spcCyclesLeft == 0) apu->spcCyclesLeft = static_cast<uint8_t>(spc_runOpcode(apu->spc));
  apu->spcCyclesLeft--;
  if ((apu->cycleCounter & 31) == 0) dsp_cycle(apu->dsp);
  for (int i = 0; i < 3; i++) {
    ApuTimer& t = apu->timers[i];
    if (t.prescale != 0) {
      t.prescale--;
      continue;
    }
    if (t.enabled) {
      t.stage++;
      if (t.stage == t.target) {
        t.stage = 0;
        t.counter = (t.counter + 1) & 15;
        if (i == 0) g_apu_timer0_total_ticks++;
      }
    }
    t.prescale = kTimerReload[i];
  }
  apu->cycleCounter++;
  apu->apuClock++;
}

void apu_cycle(Apu* apu) { cycleOnce(apu); }

uint8_t apu_cpuRead(Apu* apu, uint16_t address) {
  if (address >= 0xF0 && address <= 0xFF) {
    switch (address) {
      case 0xF2:
        return apu->dspRegSelect;
      case 0xF3:
        return dsp_read(apu->dsp, apu->dspRegSelect & 0x7F);
      case 0xF4:
      case 0xF5:
      case 0xF6:
      case 0xF7: {
        uint8_t v = apu->portIn[address - 0xF4];
        audio_trace_on_spc_port_read(static_cast<uint8_t>(address - 0xF4), v);
        return v;
      }
      case 0xF8:
      case 0xF9:
        return apu->portIn[address - 0xF4];
      case 0xFD:
      case 0xFE:
      case 0xFF:
        return apu_readTimer(apu, address - 0xFD);
      default:
        return 0;  // $F0, $F1, $FA-$FC
    }
  }
  if (address >= 0xFFC0 && apu->iplVisible) return bootRom[address - 0xFFC0];
  return apu->aram[address];
}

bool apu_peek(const Apu* apu, uint16_t address, uint8_t* value) {
  if (address >= 0xF0 && address <= 0xFF) return false;
  *value = address >= 0xFFC0 && apu->iplVisible ? bootRom[address - 0xFFC0] : apu->aram[address];
  return true;
}

void apu_cpuWrite(Apu* apu, uint16_t address, uint8_t value) {
  apu->aram[address] = value;  // RAM under the registers and the IPL ROM is always written
  if (address < 0xF0 || address > 0xFF) return;
  switch (address) {
    case 0xF1:
      flushTimers(apu);
      for (int i = 0; i < 3; i++) {
        bool on = (value >> i) & 1;
        if (on && !apu->timers[i].enabled) {
          apu->timers[i].stage = 0;
          apu->timers[i].counter = 0;
        }
        apu->timers[i].enabled = on;
      }
      staleHorizons(apu);
      if (value & 0x10) apu->portIn[0] = apu->portIn[1] = 0;
      if (value & 0x20) apu->portIn[2] = apu->portIn[3] = 0;
      apu->iplVisible = (value & 0x80) != 0;
      break;
    case 0xF2:
      apu->dspRegSelect = value;
      break;
    case 0xF3:
      if (apu->dspRegSelect < 0x80) dsp_write(apu->dsp, apu->dspRegSelect, value);
      break;
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7:
      audio_trace_on_spc_port_write(static_cast<uint8_t>(address - 0xF4), value);
      apu->portOut[address - 0xF4] = value;
      break;
    case 0xF8:
    case 0xF9:
      apu->portIn[address - 0xF4] = value;
      break;
    case 0xFA:
    case 0xFB:
    case 0xFC:
      flushTimers(apu);
      apu->timers[address - 0xFA].target = value;
      staleHorizons(apu);
      break;
    default:
      break;
  }
}

bool apu_schedulePortWrite(Apu* apu, uint8_t port, uint8_t value, uint64_t guestTime) {
  if (apu->queueTail - apu->queueHead >= kApuPortQueueSize) return false;
  uint64_t due;
  if (apu->anchorValid && guestTime >= apu->lastGuest) {
    due = apu->anchorApu + (guestTime - apu->anchorGuest);
    if (due < apu->apuClock) {
      apu->anchorGuest = guestTime;
      apu->anchorApu = apu->apuClock;
      due = apu->apuClock;
    }
  } else {
    apu->anchorGuest = guestTime;
    apu->anchorApu = apu->apuClock;
    apu->anchorValid = true;
    due = apu->apuClock;
  }
  if (due < apu->lastDue) due = apu->lastDue;
  ApuPortWrite& w = apu->portQueue[apu->queueTail & (kApuPortQueueSize - 1)];
  w.due = due;
  w.port = port & 3;
  w.value = value;
  apu->queueTail++;
  apu->lastGuest = guestTime;
  apu->lastDue = due;
  return true;
}

void apu_writePortNow(Apu* apu, uint8_t port, uint8_t value) {
  apu->portIn[port & 3] = value;
  audio_trace_on_cpu_port_apply(port & 3, value);
}

void apu_clearPortQueue(Apu* apu) {
  apu->queueHead = apu->queueTail = 0;
  apu->anchorValid = false;
  apu->anchorGuest = apu->anchorApu = 0;
  apu->lastGuest = apu->lastDue = 0;
}

uint32_t apu_portQueueDepth(Apu* apu) { return apu->queueTail - apu->queueHead; }

bool apu_runUntilPortQueueEmpty(Apu* apu, uint64_t budget) {
  while (apu->queueHead != apu->queueTail) {
    if (budget == 0) return false;
    budget--;
    cycleOnce(apu);
  }
  return true;
}

// Ticks until the stage next reaches the target (1-256; a target of 0 acts as 256).
static inline uint32_t ticksToTarget(const ApuTimer& t) { return ((t.target - t.stage - 1u) & 255u) + 1u; }

// Advances one timer by k cycles in closed form, with the same ticks and
// counter increments the per-cycle steps would take.
static inline void advanceTimer(ApuTimer& t, int index, uint32_t k) {
  const uint32_t reload = kTimerReload[index];
  if (k <= t.prescale) {
    t.prescale = static_cast<uint8_t>(t.prescale - k);
    return;
  }
  const uint32_t afterFirst = k - 1 - t.prescale;
  const uint32_t ticks = 1 + afterFirst / (reload + 1);
  t.prescale = static_cast<uint8_t>(reload - afterFirst % (reload + 1));
  if (!t.enabled) return;
  // The stage reaches the target on tick `first`, then every `period` ticks (a target of 0 acts as 256).
  const uint32_t first = ticksToTarget(t);
  if (ticks < first) {
    t.stage = static_cast<uint8_t>(t.stage + ticks);
    return;
  }
  const uint32_t period = t.target ? t.target : 256u;
  const uint32_t hits = 1 + (ticks - first) / period;
  t.stage = static_cast<uint8_t>((ticks - first) % period);
  t.counter = static_cast<uint8_t>((t.counter + hits) & 15);
  if (index == 0) g_apu_timer0_total_ticks += hits;
}

// Cycles until timer i next increments its counter (UINT64_MAX while stopped).
static uint64_t cyclesToCount(const ApuTimer& t, int i) {
  if (!t.enabled) return UINT64_MAX;
  const uint64_t first = ticksToTarget(t);
  return t.prescale + 1u + (first - 1u) * (kTimerReload[i] + 1u);
}

// Whenever the timers may have changed under the horizons: the next counter
// read settles them (a horizon of 0 is always reached).
static inline void staleHorizons(Apu* apu) {
  for (uint32_t& h : apu->timerHorizon) h = 0;
}

// The timers take the cycles a run owes them before the SPC700 changes them
// or reads a counter they step, and at the end of every run.
static inline void flushTimers(Apu* apu) {
  const uint32_t k = apu->timerLag;
  if (k == 0) return;
  apu->timerLag = 0;
  for (int i = 0; i < 3; i++) advanceTimer(apu->timers[i], i, k);
  staleHorizons(apu);
}

void apu_settleTimers(Apu* apu) {
  flushTimers(apu);
  for (int i = 0; i < 3; i++) {
    const uint64_t h = cyclesToCount(apu->timers[i], i);
    apu->timerHorizon[i] = h < UINT32_MAX ? static_cast<uint32_t>(h) : UINT32_MAX;
  }
}

// k cycles with the SPC700 between instructions: the S-DSP takes the
// samples that fall into them and the timers are owed them.
static inline void advanceQuiet(Apu* apu, uint32_t k) {
  const uint32_t cc = apu->cycleCounter;
  for (uint32_t off = (0u - cc) & 31; off < k; off += 32) dsp_cycle(apu->dsp);
  apu->timerLag += k;
  apu->cycleCounter = cc + k;
  apu->apuClock += k;
}

static constexpr uint64_t kMaxSkip = 1u << 24;
static constexpr uint32_t kMaxBatch = 1u << 24;  // cycles of one instruction batch

// Remembers a loop start that can never be skipped (nested busy loops take turns in the list).
static void rejectWaitLoop(Apu* apu, uint16_t pc) {
  apu->waitLoopRejected[apu->waitLoopRejectNext & 3] = pc;
  apu->waitLoopRejectNext = static_cast<uint8_t>((apu->waitLoopRejectNext + 1) & 3);
}

// At the start of a wait loop: one turn runs as usual; when it leaves the
// SPC700 exactly as it found it and nothing the loop reads can change
// before the horizon (no queued port write, no echo write into what it
// reads, no timer counting up that it polls, no S-DSP register read), the
// following identical turns are skipped whole. Returns the cycles used.
static uint64_t skipWaitLoop(Apu* apu, uint64_t n) {
  Spc* spc = apu->spc;
  const uint16_t start = spc->pc;
  if (spc->halted || spc_tracing()) return 0;
  for (uint32_t pc : apu->waitLoopRejected)
    if (pc == start) return 0;
  SpcWaitLoop loop;
  if (!spc_decodeWaitLoop(spc, &loop)) {
    rejectWaitLoop(apu, start);
    return 0;
  }
  const Dsp* dsp = apu->dsp;
  uint32_t echoLength = 0;
  if (dsp->echoWriteOn) {
    const uint32_t period = static_cast<uint32_t>(dsp->echoPos) + dsp->echoRemaining;
    echoLength = 4u * (period > dsp->echoSamples ? period : dsp->echoSamples);
  }
  auto echoTouches = [&](uint16_t a) {
    if (a >= 0xFFC0 && apu->iplVisible) return false;  // the IPL ROM
    return static_cast<uint16_t>(a - dsp->echoBase) < echoLength || echoLength > 0xFFFF;
  };
  for (uint32_t i = 0; i < loop.codeLength; i++)
    if (echoTouches(static_cast<uint16_t>(start + i))) return 0;
  flushTimers(apu);
  uint64_t horizon = UINT64_MAX;
  uint8_t portReads[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < loop.readCount; i++) {
    const uint16_t a = loop.reads[i];
    if (a >= 0xF0 && a <= 0xFF) {
      if (a == 0xF3) {  // S-DSP registers change with every sample
        rejectWaitLoop(apu, start);
        return 0;
      }
      if (a >= 0xF4 && a <= 0xF7) portReads[a - 0xF4]++;
      if (a >= 0xFD) {
        const ApuTimer& t = apu->timers[a - 0xFD];
        if (t.counter != 0) return 0;
        const uint64_t h = cyclesToCount(t, a - 0xFD);
        if (h < horizon) horizon = h;
      }
    } else if (echoTouches(a)) {
      return 0;
    }
  }
  const uint8_t a0 = spc->a, x0 = spc->x, y0 = spc->y, sp0 = spc->sp, psw0 = spc_getPsw(spc);
  uint64_t used = 0;
  for (uint32_t i = 0; i < loop.count; i++) {
    if (used == n) return used;
    const uint32_t c = static_cast<uint32_t>(spc_runOpcode(spc));
    const uint32_t take = c < n - used ? c : static_cast<uint32_t>(n - used);
    advanceQuiet(apu, take);
    used += take;
    if (take < c) {
      apu->spcCyclesLeft = static_cast<uint8_t>(c - take);
      return used;
    }
    if (spc->pc != loop.next[i]) return used;
  }
  if (spc->a != a0 || spc->x != x0 || spc->y != y0 || spc->sp != sp0 || spc_getPsw(spc) != psw0) return used;
  const uint64_t turn = used;
  if (horizon != UINT64_MAX) {
    if (horizon <= turn) return used;
    horizon -= turn;  // the turn just run took no count
  }
  uint64_t turns = (n - used) / turn;
  if (horizon / turn < turns) turns = horizon / turn;
  if (kMaxSkip / turn < turns) turns = kMaxSkip / turn;
  if (turns == 0) return used;
  for (uint8_t p = 0; p < 4; p++)
    if (portReads[p]) audio_trace_on_spc_port_reads_repeated(p, turns * portReads[p]);
  advanceQuiet(apu, static_cast<uint32_t>(turns * turn));
  flushTimers(apu);
  return used + turns * turn;
}

// The rest of an instruction begun earlier, as far as n allows.
static inline uint64_t finishInstruction(Apu* apu, uint64_t n) {
  const uint32_t k = apu->spcCyclesLeft < n ? apu->spcCyclesLeft : static_cast<uint32_t>(n);
  apu->spcCyclesLeft = static_cast<uint8_t>(apu->spcCyclesLeft - k);
  advanceQuiet(apu, k);
  return k;
}

// Runs n cycles during which no queued write becomes due: the SPC700 runs
// its instructions on their cycles, and between them the S-DSP samples and
// the timers advance in batches (neither reads the other). An instruction's
// reads and writes happen as it starts, and the sample of a cycle comes
// after the instruction that starts on it, so each batch runs the
// instructions that start up to and including the next sample's cycle; the
// timers are owed each instruction's cycles as it ends.
static void runCyclesQuiet(Apu* apu, uint64_t n) {
  Spc* spc = apu->spc;
  staleHorizons(apu);  // the timers may have been changed since the last run
  n -= finishInstruction(apu, n);
  bool looped = false;
  while (n > 0) {
    if (looped) {
      looped = false;
      const uint64_t used = skipWaitLoop(apu, n);
      if (used) {
        n -= used;
        n -= finishInstruction(apu, n);  // a skip can stop inside an instruction
        continue;
      }
    }
    // The batch takes the samples its instructions pass; the ones after its
    // last instruction are taken here.
    uint32_t next = (0u - apu->cycleCounter) & 31;  // offset of the next sample
    const uint32_t budget = n < kMaxBatch ? static_cast<uint32_t>(n) : kMaxBatch;
    const uint32_t used = spc_runBatchSampling(spc, budget, &apu->timerLag, &looped, apu->dsp, &next);
    uint32_t k = used;
    if (used > n) {  // the last instruction runs on past this run
      k = static_cast<uint32_t>(n);
      apu->spcCyclesLeft = static_cast<uint8_t>(used - k);
      apu->timerLag -= used - k;
    }
    for (uint32_t off = next; off < k; off += 32) dsp_cycle(apu->dsp);
    apu->cycleCounter += k;
    apu->apuClock += k;
    n -= k;
  }
  flushTimers(apu);
}

static int s_literal = -1;  // -1 = switch not read yet

bool apu_literal() {
  if (s_literal < 0) {
    const char* a = std::getenv("RERIRERIRU_APU_LITERAL");
    const char* b = std::getenv("RERIRERIRU_BRIDGE_REFERENCE");
    s_literal = ((a && *a && a[0] != '0') || (b && *b && b[0] != '0')) ? 1 : 0;
  }
  return s_literal == 1;
}

void apu_set_literal(bool on) {
  s_literal = on ? 1 : 0;
  dsp_set_literal(on);  // the literal APU samples through the literal S-DSP
}

static void runQuiet(Apu* apu, uint64_t n) {
  if (apu_literal()) {
    for (uint64_t i = 0; i < n; i++) cycleOnce(apu);
  } else {
    runCyclesQuiet(apu, n);
  }
}

void apu_runCycles(Apu* apu, uint64_t n) {
  while (n > 0) {
    const bool pending = apu->queueHead != apu->queueTail;
    const uint64_t due = pending ? apu->portQueue[apu->queueHead & (kApuPortQueueSize - 1)].due : UINT64_MAX;
    if (due <= apu->apuClock) {
      cycleOnce(apu);
      n--;
      continue;
    }
    uint64_t k = due - apu->apuClock < n ? due - apu->apuClock : n;
    runQuiet(apu, k);
    n -= k;
  }
}

bool apu_runToGuestCycle(Apu* apu, uint64_t guestTime, uint64_t budget) {
  if (!apu->anchorValid || guestTime < apu->anchorGuest) return true;
  uint64_t target = apu->anchorApu + (guestTime - apu->anchorGuest);
  if (target < apu->lastDue) target = apu->lastDue;
  for (;;) {
    const bool pending = apu->queueHead != apu->queueTail;
    const uint64_t due = pending ? apu->portQueue[apu->queueHead & (kApuPortQueueSize - 1)].due : UINT64_MAX;
    if ((!pending || due > target) && apu->apuClock >= target) return true;
    if (budget == 0) return false;
    if (due <= apu->apuClock) {
      cycleOnce(apu);
      budget--;
      continue;
    }
    // Here apuClock < target: run up to the target or the next due write, whichever comes first.
    uint64_t n = target - apu->apuClock;
    if (due - apu->apuClock < n) n = due - apu->apuClock;
    if (budget < n) n = budget;
    runQuiet(apu, n);
    budget -= n;
  }
}

bool apu_waitForTransferReady(Apu* apu, uint8_t port, uint8_t value, uint64_t budget) {
  port &= 3;
  for (;;) {
    if (apu->portIn[port] != value) apu_writePortNow(apu, port, value);
    if (apu->portOut[0] == 0xAA && apu->portOut[1] == 0xBB) return true;
    if (budget == 0) return false;
    budget--;
    cycleOnce(apu);
  }
}

bool apu_finishHleTransfer(Apu* apu, uint16_t startAddress, uint64_t budget) {
  apu_writePortNow(apu, 2, startAddress & 0xFF);
  apu_writePortNow(apu, 3, startAddress >> 8);
  apu_writePortNow(apu, 1, 0);
  apu_writePortNow(apu, 0, 0xCC);
  while (apu->portOut[0] != 0xCC) {
    if (budget == 0) return false;
    budget--;
    cycleOnce(apu);
  }
  std::memset(apu->portIn, 0, 4);
  return true;
}

// Rollback layout: 1,024 entries of 16 bytes (due, port, value, padding),
// then head, tail, apuClock, the anchors, lastGuest, lastDue and anchorValid.
static void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
static uint64_t get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

void apu_port_sched_save(const Apu* apu, uint8_t* buffer) {
  if (!apu || !buffer) return;
  std::memset(buffer, 0, kApuPortSchedSize);
  uint8_t* p = buffer;
  for (uint32_t i = 0; i < kApuPortQueueSize; i++, p += 16) {
    put64(p, apu->portQueue[i].due);
    p[8] = apu->portQueue[i].port;
    p[9] = apu->portQueue[i].value;
  }
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(apu->queueHead >> (8 * i));
  for (int i = 0; i < 4; i++) p[4 + i] = static_cast<uint8_t>(apu->queueTail >> (8 * i));
  p += 8;
  put64(p, apu->apuClock);
  put64(p + 8, apu->anchorGuest);
  put64(p + 16, apu->anchorApu);
  put64(p + 24, apu->lastGuest);
  put64(p + 32, apu->lastDue);
  p[40] = apu->anchorValid ? 1 : 0;
}

void apu_port_sched_restore(Apu* apu, const uint8_t* buffer) {
  if (!apu || !buffer) return;
  const uint8_t* p = buffer;
  for (uint32_t i = 0; i < kApuPortQueueSize; i++, p += 16) {
    apu->portQueue[i].due = get64(p);
    apu->portQueue[i].port = p[8] & 3;
    apu->portQueue[i].value = p[9];
  }
  uint64_t idx = get64(p);
  apu->queueHead = static_cast<uint32_t>(idx);
  apu->queueTail = static_cast<uint32_t>(idx >> 32);
  // A damaged copy must not leave an impossible depth behind.
  if (apu->queueTail - apu->queueHead > kApuPortQueueSize) apu->queueTail = apu->queueHead;
  p += 8;
  apu->apuClock = get64(p);
  apu->anchorGuest = get64(p + 8);
  apu->anchorApu = get64(p + 16);
  apu->lastGuest = get64(p + 24);
  apu->lastDue = get64(p + 32);
  apu->anchorValid = p[40] != 0;
}

void apu_saveload(Apu* apu, StateStream* stream) {
  state_move(stream, apu->aram, sizeof apu->aram);
  uint8_t tail[kApuBlockSize - 65536];  // the registers after aram, at their block offsets - 65,536
  std::memset(tail, 0, sizeof tail);
  if (stream->save) {
    tail[0] = apu->iplVisible ? 1 : 0;
    tail[1] = apu->dspRegSelect;
    for (int i = 0; i < 4; i++) tail[4 + i] = static_cast<uint8_t>(apu->cycleCounter >> (8 * i));
    std::memcpy(tail + 8, apu->portIn, 6);
    std::memcpy(tail + 14, apu->portOut, 4);
    for (int t = 0; t < 3; t++) {
      uint8_t* q = tail + 18 + 5 * t;
      q[0] = apu->timers[t].prescale;
      q[1] = apu->timers[t].stage;
      q[2] = apu->timers[t].target;
      q[3] = apu->timers[t].counter;
      q[4] = apu->timers[t].enabled ? 1 : 0;
    }
    tail[33] = apu->spcCyclesLeft;
  }
  state_move(stream, tail, sizeof tail);
  if (!stream->save && !stream->fail) {
    apu->iplVisible = tail[0] != 0;
    apu->dspRegSelect = tail[1];
    apu->cycleCounter = 0;
    for (int i = 0; i < 4; i++) apu->cycleCounter |= static_cast<uint32_t>(tail[4 + i]) << (8 * i);
    std::memcpy(apu->portIn, tail + 8, 6);
    std::memcpy(apu->portOut, tail + 14, 4);
    for (int t = 0; t < 3; t++) {
      const uint8_t* q = tail + 18 + 5 * t;
      apu->timers[t].prescale = q[0];
      apu->timers[t].stage = q[1];
      apu->timers[t].target = q[2];
      apu->timers[t].counter = q[3] & 15;
      apu->timers[t].enabled = q[4] != 0;
    }
    apu->spcCyclesLeft = tail[33];
  }
  dsp_saveload(apu->dsp, stream);
  spc_saveload(apu->spc, stream);
}
