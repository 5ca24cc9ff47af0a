// The processor's 8-bit ADC and SBC as the routines of program 4 run
// them: the carry in and out in c, decimal when the guest's D flag is set
// (any nibbles, as the 65816 adjusts them). For the fixtures and the
// callee models alike.
#pragma once

#include <cstdint>

#include "runtime/core/cpu_state.h"

inline uint8_t guest_adc8(uint8_t a, uint8_t b, bool& c) {
  int r;
  if (!g_cpu.flag_d) {
    r = a + b + c;
  } else {
    r = (a & 0x0F) + (b & 0x0F) + c;
    if (r > 0x09) r += 0x06;
    r = (a & 0xF0) + (b & 0xF0) + (r > 0x0F ? 0x10 : 0) + (r & 0x0F);
    if (r > 0x9F) r += 0x60;
  }
  c = r > 0xFF;
  return (uint8_t)r;
}

inline uint8_t guest_sbc8(uint8_t a, uint8_t b, bool& c) {
  const uint8_t n = (uint8_t)~b;
  int r;
  if (!g_cpu.flag_d) {
    r = a + n + c;
  } else {
    r = (a & 0x0F) + (n & 0x0F) + c;
    if (r <= 0x0F) r -= 0x06;
    r = (a & 0xF0) + (n & 0xF0) + (r > 0x0F ? 0x10 : 0) + (r & 0x0F);
    if (r <= 0xFF) r -= 0x60;
  }
  c = r > 0xFF;
  return (uint8_t)r;
}
