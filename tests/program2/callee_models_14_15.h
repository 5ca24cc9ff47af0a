// Models of what more of program 2's translated callees leave in work RAM,
// written from their descriptions, for the tests of the slot routines of
// bank $03 that call them (the same form as callee_models.h).
#pragma once

#include <cstdint>
#include <vector>

#include "callee_models.h"
#include "tests/common/bank04_service_models.h"
#include "tests/common/slot_copy_model.h"

namespace callee_model {

// $04:8378 in binary mode (the model both programs' tests share).
inline void colour_animation(Ram& m, const std::vector<uint8_t>& rom) {
  bank04_model::colour_animation(m, [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; });
}

// The award chain's run from its entry at `from` ($03:BD2C, $BD50, $BD55,
// $BD5E or $BD64; D = 0): one added into the digits by $03:BD26 and the
// pass counted in $075E (the hundredth one more life, $04:8596), two
// pending, the addend into the current player's digits by $03:BD28, then
// the records of the selector at $03:BD2A by $0EC3 (or the caller's a
// for $BD64) and the list's closing byte.
inline void award_chain(Ram& m, uint16_t from, uint8_t a, const std::vector<uint8_t>& rom) {
  auto byte = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  if (from == 0xBD2C) {
    m[0x014A] = 1;
    digit_add(m, byte(0x03BD26 + m[0x0753]));
    if (++m[0x075E] == 0x64) {
      m[0x075E] = 0;
      bank04_model::lives_up(m);
      m[0x1603] = 5;
    }
  }
  if (from <= 0xBD50) m[0x0149] = 2;
  if (from <= 0xBD55) digit_add(m, byte(0x03BD28 + m[0x0753]));
  if (from <= 0xBD5E) a = byte(0x03BD2A + m[0x0EC3]);
  award_records(m, a, rom);
}
// $03:BD55 with the caller's addend.
inline void award_tail(Ram& m, const std::vector<uint8_t>& rom) { award_chain(m, 0xBD55, 0, rom); }

// $03:B9FD for slot x from source entry y (D = 0): the slot's kind,
// flag, value and position byte, and the slot number appended to the
// list at $039A (the position byte also into $039D when the list was
// empty), as the model both programs share has it.
inline void slot_from_source(Ram& m, uint8_t x, uint8_t y) { slot_copy_model(m, x, y, 0); }

// $03:C142 for the slot after x: acceleration acc, limit 3, no second
// stage ($03:C15C's run of $03:C18B).
inline void next_slot_motion(Ram& m, uint8_t x, uint8_t acc) {
  m[0x00] = acc;
  m[0x02] = 0x03;
  motion_step(m, (uint8_t)(x + 1), false);
}
// $03:C113: acceleration $20 when dp $29,X is $05, else $3D.
inline void slot_acceleration_step(Ram& m, uint8_t x) { next_slot_motion(m, x, m[0x29 + x] == 0x05 ? 0x20 : 0x3D); }
// $03:C140: acceleration $1C.
inline void slot_c140(Ram& m, uint8_t x) { next_slot_motion(m, x, 0x1C); }
// $03:C0AD: the packed-speed step for the slot after x; returns its A.
inline uint8_t next_slot_packed_step(Ram& m, uint8_t x) { return packed_step(m, (uint8_t)(x + 1)); }

// $03:C27B for slot x with the active value a: the effect started, its
// position from the slot's.
inline void effect_arm(Ram& m, uint8_t x, uint8_t a) {
  m[0x0E9D + x] = a;
  m[0x0EA2 + x] = 0;
  m[0x0EAC + x] = m[0x021A + x];
  m[0x0EA7 + x] = m[0x79 + x];
  m[0x0EB1 + x] = (uint8_t)(m[0x0238 + x] + 8);
}
// $03:C1FA for slot x (D = 0, binary mode): while active, one step: the
// entry at $0900 + [$0B46+X] drawn 12 pixels to the side $0EB5 picks, or
// at step 24 the effect ended and the entry at 24·X hidden.
inline void effect_tick(Ram& m, uint8_t x) {
  if (!m[0x0E9D + x]) return;
  const uint8_t a = (uint8_t)(++m[0x0EA2 + x] >> 3);
  if (a == 3) {
    m[0x0E9D + x] = 0;
    m[0xE8] = (uint8_t)(8 * x);
    const uint8_t o = (uint8_t)(24 * x);
    m[0x0901 + o] = 0xF0;
    m[0x0D00 + o] = 0;
    return;
  }
  m[0xE4] = (uint8_t)(2 * a + 0x40);
  uint16_t p = (uint16_t)((m[0x0EA7 + x] << 8 | m[0x0EAC + x]) - w16(m, 0x42));
  p = (uint16_t)((w16(m, 0x0EB5) & 0x8000) ? p - 12 : p + 12);
  put16(m, 0xE5, p);
  const uint8_t y = m[0x0B46 + x];
  m[0x0900 + y] = (uint8_t)p;
  m[0x0901 + y] = m[0x0EB1 + x];
  m[0x0902 + y] = m[0xE4];
  m[0x0903 + y] = 0x2D;
  m[0x0D00 + y] = (p >> 8) ? 0x03 : 0x02;
}

// $03:FE97: the in-window index for the difference's low byte dp $07
// within the width dp $06 (plus the base a for reference point 0), or x
// when it lies outside.
inline uint8_t zone_window(Ram& m, uint8_t a, uint8_t y, uint8_t x) {
  m[0x05] = a;
  if (m[0x07] >= m[0x06]) return x;
  uint8_t i = (m[0x07] >> 3) & 7;
  if (y == 0) i = (uint8_t)(i + m[0x05]);
  return i;
}
// $03:FE1E (first) or $03:FE62 (second) for slot x (binary mode): the
// first non-zero result byte over reference points 1 then 0, or 0.
inline uint8_t zone_search(Ram& m, uint8_t x, const std::vector<uint8_t>& rom, bool second) {
  auto byte = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  m[0x04] = x;
  for (int y = 1; y >= 0; y--) {
    const uint8_t ref_lo = second ? byte(0x03FE60 + y) : m[0x071C + y];
    const uint8_t ref_hi = second ? 0x01 : m[0x071A + y];
    const uint8_t lo = second ? m[0x0237 + x] : m[0x0219 + x];
    const uint8_t hi = second ? m[0xBB + x] : m[0x78 + x];
    m[0x07] = (uint8_t)(ref_lo - lo);
    const uint8_t d = (uint8_t)(ref_hi - hi - (ref_lo < lo));
    const uint32_t below = second ? 0x03FE5D : 0x03FE1B;
    uint8_t i = byte(below + y);
    if (!(d & 0x80)) {
      i = byte(below + 1 + y);
      if (d == 0) {
        m[0x06] = second ? 0x20 : 0x38;
        i = zone_window(m, second ? 4 : 8, (uint8_t)y, i);
      }
    }
    const uint8_t r = byte((second ? 0x03FE54 : 0x03FE0B) + i);
    if (r) return r;
  }
  return 0;
}
// $03:FDCB for slot x (binary mode): zone record 1 from slot x + 1, its
// code in dp $00.
inline void zone_record(Ram& m, uint8_t x, const std::vector<uint8_t>& rom) {
  const uint8_t s = (uint8_t)(x + 1);
  m[0x00] = x;
  m[0x00] = zone_search(m, s, rom, false) >> 4;
  const uint8_t code = (uint8_t)(zone_search(m, s, rom, true) << 4 | m[0x00]);
  m[0x00] = code;
  m[0x03D1] = code;
  m[0x0E09] = (code >> 2) & 1;
  m[0x0E01] = code >> 3;
}

// $03:EAB7 (Y = the record's offset), or $03:EAB9 with X = x0: the record
// at $0F9C+Y against record 0 (or the one at $0F9C+X), one axis after the
// other (bytes $0F9C/$0F9E, then $0F9D/$0F9F), as the routine's compares
// go; true (carry set) when no axis keeps them apart. dp $06 keeps Y, dp
// $07 counts the axes down.
inline bool bounds_overlap(Ram& m, uint8_t y, uint8_t x0 = 0) {
  m[0x06] = y;
  m[0x07] = 1;
  for (uint8_t x = x0;; x++, y++) {
    const uint8_t lo = m[0x0F9C + y], hi = m[0x0F9E + y], rlo = m[0x0F9C + x], rhi = m[0x0F9E + x];
    bool apart;
    if (lo < rlo)
      apart = lo < rhi ? rhi >= rlo && hi < rlo : lo != rhi && hi >= lo && hi < rlo;
    else
      apart = lo > rlo && lo > rhi && (lo <= hi || hi < rlo);
    if (apart) return false;
    if (--m[0x07] & 0x80) return true;
  }
}

// $03:DC70 for slot x (D = 0): unless the slot is free or ending or dp
// $09 is odd, the slots n = 8 down to 0 in dp $01, each that passes the
// gates (flag bit 5 of dp $29+n clear, dp $10+n set, kind dp $1C+n
// outside $24-$2A, kind 6 only with dp $29+n below 2, $03D9+n clear)
// handed to the touch test $03:EAB9 as touch(m, X = 4n + 4, Y = 4x +
// $2C); a touch marks the slot in dp $9E ending ($80) and runs the
// reaction $03:DCD5 as hit(m, n), which may move dp $01 on.
template <class Touch, class Hit>
void pair_scan(Ram& m, uint8_t x, const Touch& touch, const Hit& hit) {
  if (!m[0x33 + x] || m[0x33 + x] & 0x80 || m[0x09] & 1) return;
  const uint8_t y = (uint8_t)(4 * x + 0x2C);
  for (int n = 8; n >= 0; n = (int8_t)(m[0x01] - 1)) {
    m[0x01] = (uint8_t)n;
    const uint8_t kind = m[0x1C + n];
    if (m[0x29 + n] & 0x20 || !m[0x10 + n] || (kind >= 0x24 && kind < 0x2B) || (kind == 6 && m[0x29 + n] >= 2) ||
        m[0x03D9 + n])
      continue;
    if (!touch(m, (uint8_t)(4 * n + 4), y)) continue;
    m[0x33 + m[0x9E]] = 0x80;
    hit(m, (uint8_t)n);
  }
}

// $03:DF6C (D = 0): the state a and step y, the slots held and the speed
// cleared.
inline void state_tail(Ram& m, uint8_t a, uint8_t y) {
  m[0x0F] = a;
  m[0x28] = y;
  m[0x0747] = 0xFF;
  m[0x0775] = 0;
}
// $03:DF52 with A = a (D = 0): by the power state $0756, the step down
// (a stored, the wait and sound set) or the end of the round, each with
// $04:9A88's colour.
inline void state_step(Ram& m, uint8_t a, const std::vector<uint8_t>& rom) {
  if (m[0x0756]) {
    m[0x0756] = a;
    m[0x07AE] = 8;
    m[0x1600] = 4;
    fixed_colour(m, rom);
    return state_tail(m, 0x0A, 1);
  }
  m[0x5D] = 0;
  m[0x0754] = 1;
  fixed_colour(m, rom);
  m[0x1602] = m[0x0E67] = m[0x0723] = 9;
  m[0xA0] = 0xFC;
  state_tail(m, 0x0B, 1);
}
// $03:DDBE (D = 0): it tests the record only with dp $09 odd and $0747
// and $03D6 clear.
inline bool reference_gate(const Ram& m) { return (m[0x09] & 1) && !(m[0x0747] | m[0x03D6]); }
// $03:DDBE past $EAB7's answer: a first overlap marks the dp $9E slot,
// negates its dp $6E byte and, with $07AF and $07AE clear, runs on into
// $DF52 with A = 0; no overlap clears the mark.
inline void reference_result(Ram& m, bool overlap, const std::vector<uint8_t>& rom) {
  const uint8_t slot = m[0x9E];
  if (!overlap) {
    m[0x06BE + slot] = 0;
    return;
  }
  if (m[0x06BE + slot]) return;
  m[0x06BE + slot] = 1;
  m[0x6E + slot] = (uint8_t)-m[0x6E + slot];
  if (m[0x07AF] || m[0x07AE]) return;
  state_step(m, 0, rom);
}
// $03:DDBE for slot x with $EAB7's own code: the record at 4 x + $34
// against the reference record.
inline void reference_test(Ram& m, uint8_t x, const std::vector<uint8_t>& rom) {
  if (reference_gate(m)) reference_result(m, bounds_overlap(m, (uint8_t)(4 * x + 0x34)), rom);
}

// $03:E8BC for slot x (D = 0): the slot's value less the reference, its
// low byte into dp $00; returns the high byte.
inline uint8_t reference_difference(Ram& m, uint8_t x, bool decimal = false) {
  bool c = true;
  m[0x00] = (uint8_t)sbc(m[0x021A + x], m[0x0219], 2, decimal, &c);
  return (uint8_t)sbc(m[0x79 + x], m[0x78], 2, decimal, &c);
}

// $03:E789 with A = a, or $03:E79D (a < 0), for slot x (D = 0): the kind
// rewritten for a of $09 or $0D-$10, then the flag byte's low nibble 2,
// $0238+X two lower, dp $A1+X, the side by the sign of $03:E8BC's
// difference and dp $5E+X from the table $E72C by it.
inline void slot_side(Ram& m, uint8_t x, int a, const std::vector<uint8_t>& rom, bool decimal = false) {
  if (a >= 0x09 && a < 0x11 && (a == 0x09 || a >= 0x0D)) m[0x1C + x] = a & 1;
  m[0x29 + x] = (uint8_t)((m[0x29 + x] & 0xF0) | 0x02);
  m[0x0238 + x] = (uint8_t)(m[0x0238 + x] - 2);
  m[0xA1 + x] = m[0x1C + x] != 0x07 && m[0x5C] ? 0xFD : 0xFF;
  const uint8_t y = (reference_difference(m, x, decimal) & 0x80) ? 2 : 1;
  if (m[0x1C + x] != 0x33 && m[0x1C + x] != 0x08) m[0x47 + x] = y;
  m[0x5E + x] = rom[Prog2Image::offset(0x03E72C + y - 1)];
}

// $03:E1BE for slot x: for the kinds $00-$04 and $06, dp $5E+X negated and
// the side dp $47+X exchanged between 1 and 2.
inline void side_swap(Ram& m, uint8_t x) {
  const uint8_t k = m[0x1C + x];
  if (k == 0x05 || k >= 0x07) return;
  m[0x5E + x] = (uint8_t)-m[0x5E + x];
  m[0x47 + x] ^= 0x03;
}

// $03:C726 for slot x (D = 0): dp $A1+X and $043D+X cleared.
inline void clear_speed(Ram& m, uint8_t x) { m[0xA1 + x] = m[0x043D + x] = 0; }

// $03:DC03 for slot x (D = 0): unless the kind is $14, the window's bounds
// (high byte first) into dp $00-$01 and dp $02-$03, then the slot reset
// below the lower bound, and at or above the upper one unless the flag
// byte is $05 or the kind $0D or $30-$32. Each add and subtract takes the
// carry the step before it left, and follows the decimal flag.
inline void window_check(Ram& m, uint8_t x, bool decimal = false) {
  const uint8_t kind = m[0x1C + x];
  if (kind == 0x14) return;
  uint8_t a = m[0x071C];
  bool c = kind >= 0x0D;
  if (kind == 0x05 || kind == 0x0D) {
    c = true;
    a = (uint8_t)adc(a, 0x38, 2, decimal, &c);
  }
  m[0x01] = (uint8_t)sbc(a, 0x48, 2, decimal, &c);
  m[0x00] = (uint8_t)sbc(m[0x071A], 0x00, 2, decimal, &c);
  c = false;
  m[0x03] = (uint8_t)adc(m[0x071D], 0x48, 2, decimal, &c);
  m[0x02] = (uint8_t)adc(m[0x071B], 0x00, 2, decimal, &c);
  auto below = [&](uint8_t lo, uint8_t hi) {
    bool k = m[0x021A + x] >= lo;
    return (sbc(m[0x79 + x], hi, 2, decimal, &k) & 0x80) != 0;
  };
  if (!below(m[0x01], m[0x00])) {
    if (below(m[0x03], m[0x02])) return;
    if (m[0x29 + x] == 0x05 || kind == 0x0D || kind == 0x30 || kind == 0x31 || kind == 0x32) return;
  }
  slot_reset(m, x);
}

// $03:C0BA for slot x (D = 0) with the decimal flag as its caller left
// it: each add of the packed step in that mode; returns the A it leaves.
inline uint8_t packed_step_in(Ram& m, uint8_t x, bool decimal) {
  const uint8_t p = m[0x5D + x];
  m[0x01] = (uint8_t)(p << 4);
  const uint8_t whole = (p >> 4) >= 8 ? (uint8_t)((p >> 4) | 0xF0) : (uint8_t)(p >> 4);
  m[0x00] = m[0x0EB6] = whole;
  m[0x02] = (whole & 0x80) ? 0xFF : 0x00;
  bool c = false;
  m[0x0401 + x] = (uint8_t)adc(m[0x0401 + x], m[0x01], 2, decimal, &c);
  const bool fraction = c;
  m[0x0219 + x] = (uint8_t)adc(m[0x0219 + x], whole, 2, decimal, &c);
  m[0x78 + x] = (uint8_t)adc(m[0x78 + x], m[0x02], 2, decimal, &c);
  c = false;
  return (uint8_t)adc(fraction, whole, 2, decimal, &c);
}

}  // namespace callee_model
