// The audio processing unit: 64 KiB of audio RAM shared by the SPC700 and
// the S-DSP, the SPC700's I/O registers, the four ports in each direction,
// three timers, the IPL boot ROM and the timed queue of CPU port writes.
// Every function expects the caller to hold the audio lock (RtlApuLock).
#pragma once

#include <cstdint>

struct Spc;
struct Dsp;
struct StateStream;

struct ApuTimer {
  uint8_t prescale;  // countdown of the fixed input divider
  uint8_t stage;     // divider ticks since the last counter increment
  uint8_t target;    // $FA-$FC; 0 acts as 256
  uint8_t counter;   // 4-bit up-counter read at $FD-$FF
  bool enabled;      // from $F1
};

struct ApuPortWrite {
  uint64_t due;  // apuClock value at which it applies
  uint8_t port;  // 0-3
  uint8_t value;
};

constexpr uint32_t kApuPortQueueSize = 1024;
constexpr uint32_t kApuBlockSize = 65576;       // APU save-state block
constexpr uint32_t kApuPortSchedSize = 16440;   // rollback copy of the queue and anchors
constexpr uint32_t kApuCyclesPerFrame = 17088;  // APU cycles per video frame
constexpr uint64_t kMasterCyclesPerFrame = 357368;

struct Apu {
  Spc* spc;
  Dsp* dsp;
  uint8_t aram[65536];
  bool iplVisible;
  uint8_t dspRegSelect;
  uint32_t cycleCounter;
  uint8_t portIn[6];   // [0..3] CPU-to-APU ports; [4..5] $F8/$F9
  uint8_t portOut[4];  // APU-to-CPU ports
  ApuTimer timers[3];
  uint8_t spcCyclesLeft;
  ApuPortWrite portQueue[kApuPortQueueSize];
  uint32_t queueHead;  // free-running
  uint32_t queueTail;  // free-running
  uint64_t apuClock;   // never saved in a state
  uint64_t anchorGuest;
  uint64_t anchorApu;
  uint64_t lastGuest;
  uint64_t lastDue;
  bool anchorValid;
  // Fast-path bookkeeping, never saved: cycles the timers still have to
  // take (zero outside a run), the lag at which each timer's counter next
  // steps (counted from the lag's last 0), and the last pcs found not to
  // hold a wait loop.
  uint32_t timerLag;
  uint32_t timerHorizon[3];
  uint32_t waitLoopRejected[4];
  uint8_t waitLoopRejectNext;
};

extern uint64_t g_apu_timer0_total_ticks;

Apu* apu_init();
void apu_free(Apu* apu);
void apu_reset(Apu* apu);
void apu_cycle(Apu* apu);
// n cycles, exactly as n calls of apu_cycle would run them (queued port
// writes land on their cycles), with the stretches between them in batches.
void apu_runCycles(Apu* apu, uint64_t n);
uint8_t apu_cpuRead(Apu* apu, uint16_t address);
// A read without side effects for code inspection; false for the register page.
bool apu_peek(const Apu* apu, uint16_t address, uint8_t* value);
// The literal form: every run steps apu_cycle's per-cycle order one cycle at
// a time through the literal instruction decoder and the S-DSP works every
// voice through in full. Off (the default) runs instructions (through the
// flat decoder), samples and timers in batches, skips the idle turns of wait
// loops and passes over silent voices, with identical results.
// RERIRERIRU_APU_LITERAL or RERIRERIRU_BRIDGE_REFERENCE switch it on.
void apu_set_literal(bool on);
bool apu_literal();
void apu_cpuWrite(Apu* apu, uint16_t address, uint8_t value);
// The SPC700's read of timer i's counter ($FD-$FF), which clears it. The
// cycles a run owes the timers are paid only once they would step the
// counter (apu_settleTimers pays them all).
void apu_settleTimers(Apu* apu);
inline uint8_t apu_readTimer(Apu* apu, int i) {
  if (apu->timerLag >= apu->timerHorizon[i]) apu_settleTimers(apu);
  ApuTimer& t = apu->timers[i];
  const uint8_t v = t.counter;
  t.counter = 0;
  return v;
}

bool apu_schedulePortWrite(Apu* apu, uint8_t port, uint8_t value, uint64_t guestTime);
void apu_writePortNow(Apu* apu, uint8_t port, uint8_t value);
void apu_clearPortQueue(Apu* apu);
uint32_t apu_portQueueDepth(Apu* apu);
bool apu_runUntilPortQueueEmpty(Apu* apu, uint64_t budget);
bool apu_runToGuestCycle(Apu* apu, uint64_t guestTime, uint64_t budget);
bool apu_waitForTransferReady(Apu* apu, uint8_t port, uint8_t value, uint64_t budget);
bool apu_finishHleTransfer(Apu* apu, uint16_t startAddress, uint64_t budget);

// Rollback copy of the queue, its indexes, apuClock and the anchors;
// the buffer holds kApuPortSchedSize bytes.
void apu_port_sched_save(const Apu* apu, uint8_t* buffer);
void apu_port_sched_restore(Apu* apu, const uint8_t* buffer);

// The APU block, then the S-DSP block, then the SPC700 block.
void apu_saveload(Apu* apu, StateStream* stream);
