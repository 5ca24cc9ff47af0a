// The SPC700: instruction-granular interpreter of the audio unit's CPU.
// All memory traffic goes through apu_cpuRead / apu_cpuWrite.
#pragma once

#include <cstdint>

struct Apu;
struct Dsp;
struct StateStream;

struct Spc {
  Apu* owner;
  uint8_t a, x, y;
  uint8_t sp;
  uint16_t pc;
  bool flagC, flagZ, flagV, flagN, flagI, flagH, flagP, flagB;
  bool halted;
  uint8_t cyclesUsed;
};

constexpr uint32_t kSpcBlockSize = 15;

// (The SPC700 base cycle table is internal to spc.cpp.)

Spc* spc_init(Apu* owner);
void spc_free(Spc* spc);
void spc_reset(Spc* spc);
// Executes one instruction; returns its APU cycles (1 while halted).
int spc_runOpcode(Spc* spc);
// The same instruction through a flat per-opcode dispatch: identical reads,
// writes, registers and cycles; records no trace (callers take
// spc_runOpcode while spc_tracing()).
int spc_stepFast(Spc* spc);
// Whole instructions until they have used at least budget cycles, or until
// one jumps back by at most 16 bytes (a loop closing: *looped is set), through
// the flat dispatch (the literal decoder while the trace records). Each
// instruction's cycles are added to *lag after it runs, before the next one
// starts. Returns the cycles used.
uint32_t spc_runBatch(Spc* spc, uint32_t budget, uint32_t* lag, bool* looped);
// The same, and the S-DSP takes each sample on the way as the instructions
// pass its cycle: before the next instruction starts once they have used
// more than *nextSample cycles (then every 32 cycles on). *nextSample is
// left at the first offset not sampled, which may lie before the cycles used.
uint32_t spc_runBatchSampling(Spc* spc, uint32_t budget, uint32_t* lag, bool* looped, Dsp* dsp,
                              uint32_t* nextSample);
void spc_doOpcode(Spc* spc, uint8_t opcode);
void spc_adcm(Spc* spc, uint16_t destination, uint16_t source);
void spc_sbcm(Spc* spc, uint16_t destination, uint16_t source);
void spc_saveload(Spc* spc, StateStream* stream);

// A wait loop at the current pc: straight-line instructions that only read
// (loads, compares, register moves) closed by a branch back to its start.
// Lists every data address the loop reads and the pc after each instruction.
struct SpcWaitLoop {
  uint16_t reads[8];
  uint8_t readCount;
  uint16_t next[4];  // the last one is the loop start
  uint8_t count;     // instructions
  uint8_t codeLength;
};
bool spc_decodeWaitLoop(const Spc* spc, SpcWaitLoop* out);
// True while the instruction trace (RERIRERIRU_SPC_TRACE) records each instruction.
bool spc_tracing();

// PSW packing: bit 7 N, 6 V, 5 P, 4 B, 3 H, 2 I, 1 Z, 0 C.
uint8_t spc_getPsw(const Spc* spc);
void spc_setPsw(Spc* spc, uint8_t psw);
