// Shared helpers: a fresh APU, and an SPC700 with the IPL ROM hidden so a
// test program can run from audio RAM.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "snes/audio/apu.h"
#include "snes/audio/dsp.h"
#include "snes/audio/spc.h"

struct ApuHolder {
  Apu* apu;
  ApuHolder() : apu(apu_init()) { apu_reset(apu); }
  ~ApuHolder() { apu_free(apu); }
  ApuHolder(const ApuHolder&) = delete;
  ApuHolder& operator=(const ApuHolder&) = delete;
  Apu* operator->() const { return apu; }
};

// Runs APU cycles until pred holds; false when the budget ran out.
inline bool runUntil(Apu* apu, const std::function<bool()>& pred, uint64_t budget = 2000000) {
  while (!pred()) {
    if (budget-- == 0) return false;
    apu_cycle(apu);
  }
  return true;
}

inline void poke(Apu* apu, uint16_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) apu->aram[at++] = b;
}
