// Models of what some of program 4's translated callees leave in work RAM,
// written from their descriptions, for the tests of the callees and of the
// routines that call them: the model of a caller's run is work RAM at the
// call with the caller's own cells and its callees' cells set on top, so
// that a store of the caller into a callee's cells shows as well. rom is
// the test image; direct-page cells lie at D as the run has it, and the
// sums follow the decimal flag as the caller left it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bank0d_fixture.h"
#include "tests/common/slot_copy_model.h"

namespace prog4_model {

using Ram = std::vector<uint8_t>;

inline uint8_t rom8(const Ram& rom, uint32_t a24) { return rom[Bank0dImage::offset(a24)]; }
inline uint8_t& dp(Ram& m, uint32_t off) { return m[(g_cpu.D + off) & 0xFFFF]; }
inline uint16_t w16(const Ram& m, uint32_t a) { return (uint16_t)(m[a] | m[a + 1] << 8); }
inline void put16(Ram& m, uint32_t a, uint16_t v) {
  m[a] = (uint8_t)v;
  m[a + 1] = (uint8_t)(v >> 8);
}
// A word stored with its bytes exchanged (a VRAM address, high byte first).
inline void put_swapped(Ram& m, uint32_t a, uint16_t v) { put16(m, a, (uint16_t)(v << 8 | v >> 8)); }

// ---- digit rows ($0D:983D-$0D:98D1) and the tally entries ($0D:BB27-$BB4B)

// $0D:98AA from the ones digit at $07C8 + y: while $0770 is set, the
// deltas $0145-$014A added into the six digits, the last first (a negative
// sum 9 with a borrow from the delta above, 10 or more less 10 with a
// carry into it; 10 or more in the first digit sets $07CF-$07D3 to 9
// first); then $0144-$014A cleared.
inline void digit_row_adder(Ram& m, uint8_t y) {
  if (m[0x0770]) {
    for (int x = 5; x >= 0; x--, y--) {
      bool carry = false;
      uint8_t a = guest_adc8(m[0x0145 + x], m[0x07C8 + y], carry);
      if (a & 0x80) {
        a = 9;
        m[0x0144 + x]--;
      } else if (a >= 10) {
        if (x == 0) {
          for (int k = 0; k < 5; k++) m[0x07CF + k] = 9;
          a = 0x13;
        }
        carry = true;
        a = guest_sbc8(a, 10, carry);
        m[0x0144 + x]++;
      }
      m[0x07C8 + y] = a;
    }
  }
  for (int k = 0; k < 7; k++) m[0x0144 + k] = 0;
}

// $0D:9848 for the selector in v's low nibble (d = v + 1, none from 6 on):
// the record of d's row from the tables at $981F + 4d and $9837 + d
// appended at $1702 + $1700 with its end mark, $1700 past it; the scratch
// dp $F9 (the attribute), dp $02 (the old end) and dp $03 (0).
inline void digit_record(Ram& m, uint8_t v, const Ram& rom) {
  const uint8_t d = (uint8_t)((v + 1) & 0x0F);
  if (d >= 6) return;
  const uint8_t attr = d ? 0x20 : 0x08, n = rom8(rom, 0x0D9821 + 4 * d);
  uint8_t x = m[0x1700];
  dp(m, 0xF9) = attr;
  m[0x1702 + x] = d ? 0x58 : 0x02;
  m[0x1703 + x] = rom8(rom, 0x0D981F + 4 * d);
  m[0x1704 + x] = rom8(rom, 0x0D9820 + 4 * d);
  m[0x1705 + x] = (uint8_t)(2 * n - 1);
  dp(m, 0x02) = x;
  uint8_t y = (uint8_t)(rom8(rom, 0x0D9837 + d) - n);
  for (int i = 0; i < n; i++, x = (uint8_t)(x + 2), y++) {
    m[0x1706 + x] = m[0x07C8 + y];
    m[0x1707 + x] = attr;
  }
  dp(m, 0x03) = 0;
  m[0x1706 + x] = 0xFF;
  m[0x1700] = (uint8_t)(x + 4);
}

// $0D:983D: the packed selectors kept in dp $00, then the record of each,
// the low nibble first.
inline void digit_records(Ram& m, uint8_t packed, const Ram& rom) {
  dp(m, 0x00) = packed;
  digit_record(m, packed, rom);
  digit_record(m, (uint8_t)(packed >> 4), rom);
}

// $0D:BB30 with A = packed: the records, then a zero first digit of the
// last record (the byte 12 before the end index) made $24 after a first
// byte 2 (16 before the end), else $28.
inline void tally_records(Ram& m, uint8_t packed, const Ram& rom) {
  digit_records(m, packed, rom);
  const uint8_t y = m[0x1700];
  if (!m[0x16F6 + y]) m[0x16F6 + y] = m[0x16F2 + y] == 2 ? 0x24 : 0x28;
}

// $0D:BB27: the caller's deltas into the row whose ones digit the byte at
// $BAFB names, then (as $0D:BB2D) the records the byte at $BAFD selects.
inline void tally(Ram& m, const Ram& rom) {
  digit_row_adder(m, rom8(rom, 0x0DBAFB));
  tally_records(m, rom8(rom, 0x0DBAFD), rom);
}

// ---- the update-list records of the cell list's word ($0E:87FF, $0E:884F;
// binary mode)

// A 12-byte record at $1702 + [$1700]: the first word exchanged, $0780,
// the four data words, the end word $FFFF after it, $1700 12 on.
inline void update_record(Ram& m, uint16_t first, std::initializer_list<uint16_t> data) {
  const uint16_t x = w16(m, 0x1700);
  put_swapped(m, 0x1702 + x, first);
  put16(m, 0x1704 + x, 0x0780);
  uint32_t at = 0x1706 + x;
  for (uint16_t v : data) {
    put16(m, at, v);
    at += 2;
  }
  put16(m, 0x170E + x, 0xFFFF);
  put16(m, 0x1700, (uint16_t)(x + 0x0C));
}

// $0E:884F for the value a: for $0A08 with $0ECF set, both guards cleared
// and, unless dp $43 and $0ECC are both 0, the companion record from
// $0ECC + $0340.
inline void companion_record(Ram& m, uint16_t a) {
  if (a != 0x0A08 || m[0x0ECF] == 0) return;
  m[0x0ECE] = m[0x0ECF] = 0;
  if (w16(m, (g_cpu.D + 0x43) & 0xFFFF) == 0 && w16(m, 0x0ECC) == 0) return;
  update_record(m, (uint16_t)(w16(m, 0x0ECC) + 0x0340), {0x0A0C, 0x0A1C, 0x0A0E, 0x0A1E});
}

// $0E:87FF: the word ten bytes in front of the cell list's end; $0024 or
// $10A4 while the guard $0ECE is clear sets it and appends the record from
// (($0ECC - 1) AND $041F) + $0340, any other word goes to $0E:884F.
inline void guarded_record(Ram& m) {
  const uint16_t a = w16(m, 0x19F8 + w16(m, 0x1A00));
  if (a != 0x0024 && a != 0x10A4) return companion_record(m, a);
  if (m[0x0ECE]) return;
  put16(m, 0x0ECE, (uint16_t)(w16(m, 0x0ECE) + 1));
  update_record(m, (uint16_t)(((w16(m, 0x0ECC) - 1) & 0x041F) + 0x0340), {0x0A0D, 0x0A1D, 0x0A0F, 0x0A1F});
}

// ---- the decoded map ($0E:9327)

// $0E:9327's commands from the list at $0E:B4E7 up to its $FFFF, into the
// buffer $7F:3000-$7F:3AFF cleared first (unless clear is false: the
// caller cleared it its own way): a word whose bit 15 is set after adding
// 1 moves on one screen ($E0); its low byte is the position, bits 8-13
// the value, bit 14 a run down the column to row 13. dp $F3-$F4 the
// screen, $F5 its bank, $F6-$F7 the last word's run flag and value,
// $F8-$F9 the list offset.
inline void map_decode(Ram& m, const Ram& rom, bool clear = true) {
  if (clear)
    for (uint32_t a = 0x13000; a < 0x13B00; a++) m[a] = 0;
  uint16_t f3 = 0x3000, f8 = 0;
  dp(m, 0xF5) = 0x7F;
  dp(m, 0xF6) = 0x00;
  for (;;) {
    const uint16_t w = (uint16_t)(rom8(rom, 0x0EB4E7 + f8) | rom8(rom, 0x0EB4E8 + f8) << 8);
    if (w == 0xFFFF) break;
    if ((uint16_t)(w + 1) & 0x8000) f3 = (uint16_t)(f3 + 0xE0);
    uint8_t y = (uint8_t)w;
    const bool run = w & 0x4000;
    const uint8_t v = (w >> 8) & 0x3F;
    dp(m, 0xF6) = run;
    dp(m, 0xF7) = v;
    for (;;) {
      m[0x10000 + (uint16_t)(f3 + y)] = v;
      if (!run || (y & 0xF0) == 0xD0) break;
      y = (uint8_t)(y + 0x10);
    }
    f8 = (uint16_t)(f8 + 2);
  }
  dp(m, 0xF3) = (uint8_t)f3;
  dp(m, 0xF4) = (uint8_t)(f3 >> 8);
  dp(m, 0xF8) = (uint8_t)f8;
  dp(m, 0xF9) = (uint8_t)(f8 >> 8);
}

// ---- the two-axis zone look-up ($0D:FE15-$FEAD; binary mode)

// What an axis leaves in A and Y.
struct ZoneAxis {
  uint8_t a, y;
};

// $0D:FE34 (first) or $0D:FE78 for object x: passes Y = 1 then 0, each the
// difference reference minus object into dp $07, the fall-back index from
// fb + Y (reference below the object) or fb + 1 + Y, and near a reference
// (high byte 0) the fine zone of dp $07 below the limit ($FEAD: dp $05 the
// base, dp $06 the limit); the result byte from the table, the first
// non-zero one ending the look-up; dp $04 keeps x.
inline ZoneAxis zone_axis(Ram& m, const Ram& rom, uint8_t x, bool first) {
  dp(m, 0x04) = x;
  for (int y = 1; y >= 0; y--) {
    uint8_t rl, rh, ol, oh;
    if (first) {
      rl = m[0x071C + y], rh = m[0x071A + y], ol = m[0x0219 + x], oh = dp(m, 0x78 + x);
    } else {
      rl = rom8(rom, 0x0DFE76 + y), rh = 0x01, ol = m[0x0237 + x], oh = dp(m, 0xBB + x);
    }
    const uint8_t lo = (uint8_t)(rl - ol), hi = (uint8_t)(rh - oh - (rl < ol ? 1 : 0));
    dp(m, 0x07) = lo;
    const uint32_t fb = first ? 0x0DFE31 : 0x0DFE73;
    uint8_t xi;
    if (hi & 0x80) {
      xi = rom8(rom, fb + y);
    } else {
      xi = rom8(rom, fb + 1 + y);
      if (hi == 0) {
        const uint8_t limit = first ? 0x38 : 0x20, base = first ? 0x08 : 0x04;
        dp(m, 0x06) = limit;
        dp(m, 0x05) = base;
        if (lo < limit) xi = (uint8_t)(((lo >> 3) & 7) + (y ? 0 : base));
      }
    }
    const uint8_t a = rom8(rom, (first ? 0x0DFE21 : 0x0DFE6A) + xi);
    if (a) return {a, (uint8_t)y};
  }
  return {0x00, 0xFF};
}

// $0D:FE15: the first axis's byte >> 4 in dp $00, the second's in A.
inline ZoneAxis zone_both(Ram& m, const Ram& rom, uint8_t x) {
  const ZoneAxis f = zone_axis(m, rom, x, true);
  dp(m, 0x00) = f.a >> 4;
  return zone_axis(m, rom, x, false);
}

// ---- the area and the level start's slots

// $0E:C34C (with $0E:C374): $075F, $0760 and $075C cleared when $075F is
// 13 or more; the selector from $0E:C4A6 at the index $0E:C499 + $075F
// gives plus $0760 into $0750, its bits 5-6 as the kind into dp $5C and
// dp $BA, and dp $BA = 3 for $075F = 7 with $0760 = 3.
inline void area_select(Ram& m, const Ram& rom) {
  if (m[0x075F] >= 0x0D) m[0x0760] = m[0x075C] = m[0x075F] = 0;
  bool carry = false;
  const uint8_t i = guest_adc8(rom8(rom, 0x0EC499 + m[0x075F]), m[0x0760], carry);
  const uint8_t sel = m[0x0750] = rom8(rom, 0x0EC4A6 + i);
  dp(m, 0x5C) = dp(m, 0xBA) = (sel >> 5) & 3;
  if (m[0x075F] == 7 && m[0x0760] == 3) dp(m, 0xBA) = 3;
}

// $0D:BCE2 for slot x: ($78:$0219) + 8, the low byte's low four bits
// cleared, into $0226+x and $0E16 (low), dp $85+x, $03EC+x and $0E17
// (high); dp $BB into dp $C8+x.
inline void slot_place(Ram& m, uint8_t x) {
  bool carry = false;
  m[0x0226 + x] = m[0x0E16] = guest_adc8(m[0x0219], 0x08, carry) & 0xF0;
  dp(m, 0x85 + x) = m[0x03EC + x] = m[0x0E17] = guest_adc8(dp(m, 0x78), 0x00, carry);
  dp(m, 0xC8 + x) = dp(m, 0xBB);
}

// $0D:B7C9 for slot x from element $0D + y, as the model both programs
// share has it.
inline void slot_copy(Ram& m, uint8_t x, uint8_t y) { slot_copy_model(m, x, y, g_cpu.D); }

// $0D:B52F (guard) or $0D:B542 for slot x: the guard takes bit 0 of
// $07B8+x as the index dp $07, steps a slot off $F8 only and leaves a
// parked one alone while $079E is set; the re-arm puts the slot at the
// reference ($0219 + 9 when bit 0 of $0202 is set, high byte carried;
// $0237 + 8 with high byte 1) and $079E from $B58B + dp $07; the descent
// lowers ($0251+x:$0436+x) by $B589 + dp $07, parking below $20 at $F8.
inline void slot_rearm(Ram& m, const Ram& rom, uint8_t x, bool guard) {
  bool rearm = true;
  if (guard) {
    dp(m, 0x07) = m[0x07B8 + x] & 1;
    if (m[0x0251 + x] != 0xF8)
      rearm = false;
    else if (m[0x079E])
      return;
  }
  const uint8_t d = dp(m, 0x07);
  if (rearm) {
    bool carry = m[0x0202] & 1;  // LSR, and no CLC before the first sum
    m[0x0233 + x] = guest_adc8(carry ? 8 : 0, m[0x0219], carry);
    dp(m, 0x92 + x) = guest_adc8(dp(m, 0x78), 0x00, carry);
    carry = false;
    m[0x0251 + x] = guest_adc8(m[0x0237], 0x08, carry);
    dp(m, 0xD5 + x) = 1;
    m[0x079E] = rom8(rom, 0x0DB58B + d);
  }
  bool carry = true;
  m[0x0436 + x] = guest_sbc8(m[0x0436 + x], rom8(rom, 0x0DB589 + d), carry);
  const uint8_t hi = guest_sbc8(m[0x0251 + x], 0x00, carry);
  m[0x0251 + x] = hi >= 0x20 ? hi : 0xF8;
}

}  // namespace prog4_model
