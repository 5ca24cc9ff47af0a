// The 65816's status byte P into the flag bytes each CPU record keeps beside
// it (the machine's register record, the live guest CPU, the interpreter):
// one byte per flag, 0 or 1. In line, and no more than eight stores: the
// interpreter and translated code unpack P at every REP, SEP, PLP and RTI.
// What emulation mode and 8-bit index registers do after an unpack differs
// per record and stays with it.
#pragma once

#include <cstdint>

// Forced in line except in the instrumented builds (sanitizers, fuzzing),
// which leave inlining to the compiler as the executor's helpers do.
#if defined(KAVOSET_SANITIZED)
#define P_FLAGS_INLINE inline
#else
#define P_FLAGS_INLINE inline __attribute__((always_inline))
#endif

// P's bits, low first: c z i d x m v n.
template <typename Flags>
P_FLAGS_INLINE void p_flags_unpack(Flags* f, uint8_t p) {
  f->flag_c = p & 1;
  f->flag_z = (p >> 1) & 1;
  f->flag_i = (p >> 2) & 1;
  f->flag_d = (p >> 3) & 1;
  f->flag_x = (p >> 4) & 1;
  f->flag_m = (p >> 5) & 1;
  f->flag_v = (p >> 6) & 1;
  f->flag_n = (p >> 7) & 1;
}
