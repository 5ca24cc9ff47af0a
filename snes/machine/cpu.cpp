#include "snes/machine/cpu.h"

#include <cstdlib>
#include <cstring>

#include "base/p_flags.h"
#include "base/state_stream.h"

Cpu* cpu_init() { return static_cast<Cpu*>(std::calloc(1, sizeof(Cpu))); }

void cpu_free(Cpu* cpu) { std::free(cpu); }

void cpu_reset(Cpu* cpu) {
  std::memset(cpu, 0, sizeof *cpu);
  cpu->S = 0x0100;
  cpu->flag_i = cpu->flag_x = cpu->flag_m = cpu->flag_e = 1;
}

static void put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

void cpu_saveload(Cpu* cpu, StateStream* s) {
  uint8_t b[24] = {};
  const uint16_t* w[6] = {&cpu->A, &cpu->X, &cpu->Y, &cpu->S, &cpu->PC, &cpu->D};
  uint8_t* f[11] = {&cpu->PB,     &cpu->DB,     &cpu->flag_c, &cpu->flag_z, &cpu->flag_v, &cpu->flag_n,
                    &cpu->flag_i, &cpu->flag_d, &cpu->flag_x, &cpu->flag_m, &cpu->flag_e};
  if (s->save) {
    for (int i = 0; i < 6; i++) put16(b + 2 * i, *w[i]);
    for (int i = 0; i < 11; i++) b[12 + i] = *f[i];
  }
  state_move(s, b, sizeof b);
  if (!s->save && !s->fail) {
    for (int i = 0; i < 6; i++) *const_cast<uint16_t*>(w[i]) = get16(b + 2 * i);
    for (int i = 0; i < 11; i++) *f[i] = b[12 + i];
  }
}

uint8_t cpu_getFlags(const Cpu* cpu) {
  return (uint8_t)(cpu->flag_c | cpu->flag_z << 1 | cpu->flag_i << 2 | cpu->flag_d << 3 | cpu->flag_x << 4 |
                   cpu->flag_m << 5 | cpu->flag_v << 6 | cpu->flag_n << 7);
}

void cpu_setFlags(Cpu* cpu, uint8_t p) {
  p_flags_unpack(cpu, p);
  if (cpu->flag_e) {
    cpu->S = (uint16_t)((cpu->S & 0xFF) | 0x100);
    cpu->flag_x = cpu->flag_m = 1;
  }
  if (cpu->flag_e || (p & 0x10)) {
    cpu->X &= 0xFF;
    cpu->Y &= 0xFF;
  }
}
