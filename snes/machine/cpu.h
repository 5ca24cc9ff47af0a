// The machine's own CPU register record. It is not the live CPU (the runtime
// keeps that in g_cpu); it is reset with the machine and saved first in every
// save state.
#pragma once

#include <cstdint>

struct StateStream;

struct Cpu {
  uint16_t A, X, Y, S, PC, D;
  uint8_t PB, DB;
  uint8_t flag_c, flag_z, flag_v, flag_n, flag_i, flag_d, flag_x, flag_m, flag_e;
};

Cpu* cpu_init();
void cpu_free(Cpu* cpu);
void cpu_reset(Cpu* cpu);
// Moves the 24-byte register block (little-endian, one reserved byte last).
void cpu_saveload(Cpu* cpu, StateStream* s);
uint8_t cpu_getFlags(const Cpu* cpu);
void cpu_setFlags(Cpu* cpu, uint8_t p);
