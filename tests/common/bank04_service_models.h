// Models of the two bank $04 services both programs call ($04:8378, the
// fixed-colour animation, and $04:8596, the lives counter), written from
// their descriptions: one form for the tests of either program. m is work
// RAM as the test holds it (g_ram itself or a copy: anything indexed by a
// 17-bit address); byte(a24) reads the test image.
#pragma once

#include <cstdint>

namespace bank04_model {

// What the services leave in the registers they change.
struct Out {
  uint8_t a = 0, x = 0, y = 0;
  bool carry = false;
  bool animated = false;  // $04:8378 took its animation step
};

// $04:8378 (data bank $04): the countdown $15E0 one down; when it reaches
// 0, reloaded from $04:8368 by the phase $15E2, the byte of the three
// channel tables at $04:8360's offset set to channel 5's byte plus
// $04:8370's delta (carry cleared, decimal when the caller left D set),
// and the phase on by one (mod 8).
template <class Mem, class Byte>
Out colour_animation(Mem& m, const Byte& byte, bool decimal = false) {
  Out o;
  if (--m[0x15E0]) return o;
  o.animated = true;
  const uint8_t x = m[0x15E2];
  m[0x15E0] = byte(0x048368 + x);
  const uint8_t y = byte(0x048360 + x), b = byte(0x048370 + x), a0 = m[0x1520 + y];
  unsigned sum = a0 + b;
  if (decimal) {
    unsigned lo = (a0 & 0x0F) + (b & 0x0F);
    if (lo > 9) lo += 6;
    sum = (a0 & 0xF0) + (b & 0xF0) + (lo > 0x0F ? 0x10 : 0) + (lo & 0x0F);
    if (sum > 0x9F) sum += 0x60;
  }
  o.carry = sum > 0xFF;
  m[0x1520 + y] = m[0x1560 + y] = m[0x15A0 + y] = (uint8_t)sum;
  o.x = (uint8_t)(x + 1);
  o.a = m[0x15E2] = (uint8_t)(o.x & 7);
  o.y = y;
  return o;
}

// $04:8596: the lives counter $075A one up; $7F stored instead when that
// gives $80 or more (from $FF it wraps to $00, which stays). A = the value
// stored, the carry set exactly when the cap applied.
template <class Mem>
Out lives_up(Mem& m) {
  Out o;
  const uint8_t v = (uint8_t)(m[0x075A] + 1);
  o.carry = v >= 0x80;
  o.a = m[0x075A] = o.carry ? 0x7F : v;
  return o;
}

}  // namespace bank04_model
