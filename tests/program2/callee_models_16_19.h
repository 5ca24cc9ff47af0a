// Models of what program 2's sprite-group routines of bank $03 and their
// bank-$04 graphics request leave in work RAM, written from the routines'
// descriptions (binary mode, the direct page at 0), for the tests of the
// routines and of their callers.
#pragma once

#include <cstdint>
#include <vector>

#include "callee_models_14_15.h"

namespace callee_model {

// An 8-bit SBC (binary or decimal), the carry as no borrow.
inline uint8_t sbc8(uint8_t a, uint8_t b, bool decimal, bool* carry) { return (uint8_t)sbc(a, b, 2, decimal, carry); }

// Work RAM as a model sees it: absolute cells in the data bank's low
// mirror, direct-page cells at D + offset.
struct Mem {
  std::vector<uint8_t> m;
  uint16_t D;
  uint8_t& abs(uint32_t a) { return m[a & 0xFFFF]; }
  uint8_t& dp(uint32_t off) { return m[(uint16_t)(D + off)]; }
};

inline uint16_t word_at(Mem& w, uint32_t a) { return (uint16_t)(w.abs(a) | w.abs(a + 1) << 8); }
inline void put_word(Mem& w, uint32_t a, uint16_t v) {
  w.abs(a) = (uint8_t)v;
  w.abs(a + 1) = (uint8_t)(v >> 8);
}

// The two differences of slot s into record y (decimal with the d flag).
inline void model_differences(Mem& w, uint8_t s, uint8_t y, bool decimal = false) {
  bool c = true;
  w.abs(0x03AD + y) = sbc8(w.abs(0x0219 + s), w.abs(0x071C), decimal, &c);
  w.abs(0x03C1 + y) = sbc8(w.dp(0x78 + s), w.abs(0x071A), decimal, &c);
}
// The word of slot s into record y.
inline void model_word(Mem& w, uint8_t s, uint8_t y, bool decimal = false) {
  w.dp(0xE4) = w.abs(0x0219 + s);
  w.dp(0xE5) = w.abs(0x0078 + s);
  const uint16_t v = (uint16_t)(w.dp(0xE4) | w.dp(0xE5) << 8);
  const uint16_t r = (uint16_t)(w.dp(0x42) | w.dp(0x43) << 8);
  bool c = true;
  put_word(w, 0x0E87 + (uint8_t)(2 * y), sbc(v, r, 4, decimal, &c));
}

// $03:FD2A: one output record of slot s into record y, from the formulas.
inline void model_record(Mem& w, uint8_t s, uint8_t y, bool decimal = false) {
  w.abs(0x03B8 + y) = w.abs(0x0237 + s);
  if (w.dp(0x0E) == 0 || w.abs(0x0219) != 0)
    model_differences(w, s, y, decimal);
  else
    w.abs(0x0219) = 0x28;
  model_word(w, s, y, decimal);
}

// $03:FF62 with A as the first entry's tile (the unmirrored row), or the
// whole of $03:FF4E when mirror is asked for by bit 1 of dp $03: the two
// entries at $0800 + y, dp $02 on by 8; y on by 8 and x on by 2 (8-bit).
inline void pair_row(Ram& m, uint8_t first_tile, uint8_t& x, uint8_t& y, bool from_ff4e = true) {
  const bool mirrored = from_ff4e && (m[0x0003] & 0x02);
  const uint8_t left = mirrored ? m[0x0001] : first_tile, right = mirrored ? first_tile : m[0x0001];
  const uint8_t attr = (uint8_t)(m[0x0004] | (mirrored ? 0x40 : 0));
  const uint8_t v = m[0x0002], h = m[0x0005];
  const uint8_t row[8] = {h, v, left, attr, (uint8_t)(h + 8), v, right, attr};
  for (int k = 0; k < 8; k++) m[0x0800 + y + k] = row[k];
  m[0x0002] = (uint8_t)(v + 8);
  y = (uint8_t)(y + 8);
  x = (uint8_t)(x + 2);
}

// $04:D800: the sprite group's graphics transfer queued for the picture
// $06D5, unless $0BA5 holds a request already.
inline void group_transfer(Ram& m) {
  if (m[0x0BA5]) return;
  const uint8_t pic = m[0x06D5];
  if ((pic == 0x18 || pic == 0x78) && (m[0x0009] & 7) == 0 && m[0x1601] == 0) m[0x1601] = 4;
  m[0x028E] = 1;
  put16(m, 0x028F, (uint16_t)((pic >> 3) * 0x100 + 0x8000));
  put16(m, 0x0295, 0x6000);
  put16(m, 0x0293, 0x0100);
  if (m[0x0EC2]) m[0x0290] |= 0x40;
  m[0x0291] = 0x0A;
}

// $03:FB7E: the rows by dp $07 from the tile pairs at $03:F63E + x (each
// through $03:F30E: dp $01 = the right tile, then $03:FF4E), then the four
// marks when dp $05 is $F8 or more.
inline void group_rows(Ram& m, const std::vector<uint8_t>& rom, uint8_t& x, uint8_t& y) {
  do {
    m[0x0000] = rom[Prog2Image::offset(0x03F63E + x)];
    m[0x0001] = rom[Prog2Image::offset(0x03F63F + x)];
    pair_row(m, m[0x0000], x, y);
    m[0x0007]--;
  } while (m[0x0007]);
  if (m[0x0005] >= 0xF8)
    for (uint16_t a : {0x0CD0, 0x0CD8, 0x0CE0, 0x0CE8}) m[a] = 1;
}

// $03:FB58 with A = rows: the group's cells into the direct page, the
// transfer, then the rows from the picture's start index and [$0B45].
inline void group_draw(Ram& m, const std::vector<uint8_t>& rom, uint8_t rows) {
  m[0x0007] = rows;
  m[0x0755] = m[0x03AD];
  m[0x0005] = m[0x03AD];
  m[0x0002] = m[0x03B8];
  m[0x0003] = m[0x0202];
  group_transfer(m);
  uint8_t x = m[0x06D5] & 7, y = m[0x0B45];
  m[0x0004] = m[0x0256];
  group_rows(m, rom, x, y);
}

// $03:FCB6: with $0E4E set, entries 52-59 copied to 120-127 with their
// extra-bits bytes, then hidden.
inline void hand_over(Ram& m) {
  if (!m[0x0E4E]) return;
  for (int i = 0; i < 32; i++) m[0x09E0 + i] = m[0x08D0 + i];
  for (int k = 0; k < 8; k++) m[0x08D1 + 4 * k] = 0xF0;
  for (int k = 0; k < 8; k++) m[0x0DE0 + 4 * k] = m[0x0CD0 + 4 * k];
}

// $03:F834: the rows whose bit of $03D0 (bits 7-4, the first row first)
// is set hidden through $03:EC42, the fourth row first; dp $00 ends 0;
// then the hand-over. ec42(m, y) is the model of the $03:EC42 a test has.
template <class Ec42>
inline void hide_rows(Ram& m, Ec42 ec42) {
  m[0x0000] = m[0x03D0] >> 4;
  uint8_t y = (uint8_t)(m[0x0B45] + 0x18);
  for (int x = 3; x >= 0; x--) {
    const bool hide = m[0x0000] & 1;
    m[0x0000] >>= 1;
    if (hide) ec42(m, y);
    y = (uint8_t)(y - 8);
  }
  hand_over(m);
}

// $03:EC42 (A = $F0): the row's two vertical positions.
inline void hide_row(Ram& m, uint8_t y) {
  m[(uint16_t)(0x0801 + y)] = 0xF0;
  m[(uint16_t)(0x0805 + y)] = 0xF0;
}

// $03:F804: the pending value $0711 cleared or lowered to $0789; when
// lowered, the picture reset (unless dp $28 is 1) and the group redrawn
// with 4 rows (3 with dp $5D or dp $0C set); then $03:F834.
template <class Ec42>
inline void group_refresh(Ram& m, const std::vector<uint8_t>& rom, Ec42 ec42) {
  if (m[0x0711]) {
    const uint8_t old = m[0x0711], target = m[0x0789];
    m[0x0711] = 0;
    if (target < old) {
      m[0x0711] = target;
      if (m[0x0028] != 1) m[0x06D5] = rom[Prog2Image::offset(0x03F635)];
      group_draw(m, rom, (m[0x005D] | m[0x000C]) ? 3 : 4);
    }
  }
  hide_rows(m, ec42);
}

// $05:EA38 (binary mode): slot x's one entry at $0900 + [$0B46 + x], its
// extra-bits byte, and the difference of its position and dp $42 in dp
// $E4-$E7.
inline void single_sprite(Ram& m, uint8_t x) {
  const uint8_t y = m[0x0B46 + x];
  m[0x0900 + y] = m[0x03AE];
  m[0x0901 + y] = (m[0x00BC + x] >= 2 || m[0x03B9] >= 0xE8) ? 0xF0 : m[0x03B9];
  m[0x0903 + y] = (m[0x00A1 + x] & 0x80) ? 0x29 : 0xA9;
  m[0x0902 + y] = (uint8_t)(((m[0x0E68] >> 2) & 6) + 0x62);
  m[0x00E4] = m[0x021A + x];
  m[0x00E5] = m[0x0079 + x];
  put16(m, 0x00E6, (uint16_t)(w16(m, 0x00E4) - w16(m, 0x0042)));
  m[0x0D00 + y] = m[0x00E7] ? 3 : 2;
}

// $05:CB42 (binary mode): slot x's second entry of its block, the tile by
// its counter $0F4F + x (advanced, wrapped), the position and visibility
// by the object in dp $9E.
inline void counter_sprite(Ram& m, const std::vector<uint8_t>& rom, uint8_t x) {
  const uint8_t e = (uint8_t)(m[0x0B46 + x] + 4);
  uint8_t a = m[0x0047 + x];
  if (a == 2) a = 0x41;
  m[0x0903 + e] = a ^ 0x2B;
  if (m[0x001C + x] != 8 && m[0x0EA2 + x] < 0x0A) m[0x0903 + e] ^= 0x20;
  const uint8_t v = (m[0x0F4F + x] >> 2) & 0x0F;
  m[0x00E4] = v;
  if ((m[0x0029 + x] & 0x20) || v >= 9) m[0x0F4F + x] = 0;
  if (m[0x000F] < 9 && m[0x0E67] == 0) m[0x0F4F + x]++;
  m[0x0900 + e] = m[0x03AE];
  m[0x0901 + e] = (uint8_t)(m[0x03B9] + 8);
  m[0x0902 + e] = rom[Prog2Image::offset(0x05CB38 + v)];
  m[0x0D00 + e] = 2;
  const uint8_t o = m[0x009E];
  m[0x00E4] = m[0x021A + o];
  m[0x00E5] = m[0x0079 + o];
  put16(m, 0x00E4, (uint16_t)(w16(m, 0x00E4) - w16(m, 0x0042)));
  if (m[0x00E5]) m[0x0D00 + e] = 3;
  if (m[0x03B9] >= 0xE0 || m[0x00BC + o] != 1) m[0x0901 + e] = 0xF0;
}

// $03:ED2D from its loop head: rows by dp $07 (until it turns negative),
// each through row(m, x, y) for $03:F2FF with dp $00 the left tile and
// the right one handed in A; then by the selector (the byte pulled) the
// attribute rewrite; last $03:ED82, Y := [$0B4F] + 8 and on into
// finish(m, y) for $03:F2AF. Binary mode, or decimal additions of 8.
template <class Row, class Finish>
inline void two_rows_from_loop(Ram& m, const std::vector<uint8_t>& rom, uint8_t x, uint8_t y, uint8_t selector,
                               Row row, Finish finish, bool decimal = false) {
  auto plus8 = [&](uint8_t v) {
    bool c = false;
    return (uint8_t)adc(v, 8, 2, decimal, &c);
  };
  do {
    m[0x0000] = rom[Prog2Image::offset(0x03ECEF + x)];
    row(m, rom[Prog2Image::offset(0x03ECF0 + x)], x, y);
    m[0x0007]--;
  } while (!(m[0x0007] & 0x80));
  y = plus8(m[0x0B4F]);
  if (selector != 0x00 && selector != 0x03) {
    m[0x0000] = selector;
    uint8_t a = m[0x0009] & 6;
    if (a == 6) a = 0x0E;
    a = (uint8_t)((a | m[0x0260]) ^ 0x28);
    for (uint16_t k : {0x0903, 0x0907, 0x090B, 0x090F}) m[k + y] = a;
    m[0x0907 + y] |= 0x40;
    m[0x090F + y] |= 0x40;
  }
  finish(m, plus8(m[0x0B4F]));
}

// $03:ED03: the set-up, then the loop from the selector's tile pairs.
template <class Row, class Finish>
inline void two_rows(Ram& m, const std::vector<uint8_t>& rom, Row row, Finish finish, bool decimal = false) {
  bool c = false;
  const uint8_t y = (uint8_t)adc(m[0x0B4F], 8, 2, decimal, &c);
  c = false;
  m[0x0002] = (uint8_t)adc(m[0x03B9], 8, 2, decimal, &c);
  m[0x0005] = m[0x03AE];
  const uint8_t sel = m[0x020C];
  m[0x0004] = rom[Prog2Image::offset(0x03ECFF + sel)] ^ m[0x0260];
  m[0x0007] = 1;
  m[0x0003] = 1;
  two_rows_from_loop(m, rom, (uint8_t)(sel << 2), y, sel, row, finish, decimal);
}

// $03:F2FF with A = the right tile: the record pair at $0900 + y from dp
// $00-$05 (mirrored by bit 1 of dp $03), dp $02 on by 8 ($F9 read as
// $F0), y on by 8 and x by 2; the additions of 8 follow the decimal flag.
inline void record_pair(Ram& m, uint8_t right, uint8_t& x, uint8_t& y, bool decimal = false) {
  auto plus8 = [&](uint8_t v) {
    bool c = false;
    return (uint8_t)adc(v, 8, 2, decimal, &c);
  };
  m[0x0001] = right;
  if (m[0x0002] == 0xF9) m[0x0002] = 0xF0;
  const bool mirrored = m[0x0003] & 0x02;
  const uint8_t left = mirrored ? m[0x0001] : m[0x0000], second = mirrored ? m[0x0000] : m[0x0001];
  const uint8_t attr = (uint8_t)(m[0x0004] | (mirrored ? 0x40 : 0));
  const uint8_t row[8] = {m[0x0005], m[0x0002], left, attr, plus8(m[0x0005]), m[0x0002], second, attr};
  for (int k = 0; k < 8; k++) m[0x0900 + y + k] = row[k];
  m[0x0002] = plus8(m[0x0002]);
  y = plus8(y);
  x = (uint8_t)(x + 2);
}

// $03:E625 past its guards (bit 2 of dp $0B, dp $00 = $15, dp $01 =
// $14): the fixed cells, and for a selector the row of the four-by-four
// table at $03:90D8 and bank $04's two-level byte, the reset cells and the
// counters; last $1600.
inline void guarded_setup(Ram& m, const std::vector<uint8_t>& rom) {
  auto b = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  if (!(m[0x000B] & 0x04) || m[0x0000] != 0x15 || m[0x0001] != 0x14) return;
  m[0x06DE] = 0x30;
  m[0x000F] = 0x03;
  m[0x07AE] = 0x04;
  m[0x07AF] = 0x00;
  m[0x0256] = 0x00;
  uint8_t a = m[0x06D6];
  if (a) {
    if (a < 4) {
      a = 4;
      if (m[0x075F]) a = m[0x005C] == 1 ? 6 : 5;
      m[0x06D6] = a;
    }
    uint8_t x = (uint8_t)((a & 3) * 4);
    if (m[0x0219] >= 0x60) x += m[0x0219] >= 0xA0 ? 2 : 1;
    const uint8_t y = (uint8_t)(b(0x0390D8 + x) - 1);
    m[0x075F] = y;
    m[0x0750] = b(0x04C124 + b(0x04C11C + y));
    for (uint16_t c : {0x0751, 0x0760, 0x075C, 0x0752}) m[c] = 0;
    m[0x075D]++;
    m[0x0757]++;
    m[0x1602] = 0xF3;
    m[0x0E1A] = 0xF3;
  }
  m[0x1600] = 0x04;
}

// $03:E6B5: the 16-bit value ($0219 low, dp $78 high) stepped by -1 or +1
// by the direction dp $00 and the signed byte dp $5D, or not; a bit of
// $0480 cleared either way.
inline void one_step(Ram& m, bool decimal) {
  const uint8_t y = m[0x005D];
  const bool dir1 = m[0x0000] == 0x01;
  const uint8_t x = dir1 ? 1 : 2;
  bool step;
  uint8_t a = 0;
  if (dir1) {
    step = y < 0x80;
    a = 0xFF;
  } else {
    step = ((uint8_t)(y - 1) & 0x80) != 0;
    a = 0x01;
  }
  if (step) {
    m[0x078D] = 0x10;
    m[0x005D] = 0;
    m[0x0000] = a >= 0x80 ? 0xFF : 0x00;
    bool c = false;
    m[0x0219] = (uint8_t)adc(m[0x0219], a, 2, decimal, &c);
    m[0x0078] = (uint8_t)adc(m[0x0078], m[0x0000], 2, decimal, &c);
  }
  m[0x0480] &= (uint8_t)(x ^ 0xFF);
}

// $03:EB83 with index x and table index y: dp $04 = y, dp $05 the column
// sum, $03:ACF6's column pointer in dp $06-$07, the row in dp $02, the
// grid byte in dp $03 ($62 and $63 read as zero unless dp $E4 is set),
// then dp $04 the low nibble of $0219 + x ($EB7F) or $0237 + x ($EB7A,
// $EB7B). Returns the byte.
inline uint8_t grid_lookup(Ram& m, const std::vector<uint8_t>& rom, uint8_t x, uint8_t y, bool by_0219,
                           bool decimal) {
  auto b = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  bool c = false;
  m[0x0004] = y;
  m[0x0005] = (uint8_t)adc(b(0x03EB42 + y), m[0x0219 + x], 2, decimal, &c);
  const uint8_t hi = (uint8_t)adc(m[0x0078 + x], 0, 2, decimal, &c);
  const uint8_t column = (uint8_t)((((hi & 1) << 7) | (m[0x0005] >> 1)) >> 3);
  const uint8_t t = column >> 4;
  m[0x0007] = b(0x03ACF4 + t);
  c = false;
  m[0x0006] = (uint8_t)adc(column & 0x0F, b(0x03ACF2 + t), 2, decimal, &c);
  c = false;
  const uint8_t row = (uint8_t)(adc(m[0x0237 + x], b(0x03EB5E + y), 2, decimal, &c) & 0xF0);
  c = true;
  m[0x0002] = sbc8(row, 0x20, decimal, &c);
  m[0x0003] = m[(uint32_t)w16(m, 0x0006) + m[0x0002]];
  m[0x0004] = (by_0219 ? m[0x0219 + x] : m[0x0237 + x]) & 0x0F;
  if (!m[0x00E4] && (m[0x0003] == 0x62 || m[0x0003] == 0x63)) m[0x0003] = 0;
  return m[0x0003];
}

// $03:E933: the five bytes that count as no find.
inline bool no_find(uint8_t a) { return a == 0x2A || a == 0xE9 || a == 0xEA || a == 0x62 || a == 0x63; }

// $03:E946 for slot x (D = 0): with $0242+x from $18 on, the probe below
// the slot ($03:EB2E: slot x + $0B, row $1A); a blank or one of the five
// bytes, or $0242+x below $18, clears $020D+x; otherwise a slot moving up
// (dp $AB+x negative) or already marked ends (dp $33+x = $80, $1600 = 1),
// any other is marked (dp $AB+x = $FD, $020D+x = 1, $0242+x to its row).
inline void probe_below(Ram& m, const std::vector<uint8_t>& rom, uint8_t x) {
  if (m[0x0242 + x] >= 0x18) {
    const uint8_t b = grid_lookup(m, rom, (uint8_t)(x + 0x0B), 0x1A, false, false);
    if (b && !no_find(b)) {
      if ((m[0x00AB + x] & 0x80) || m[0x020D + x]) {
        m[0x0033 + x] = 0x80;
        m[0x1600] = 0x01;
      } else {
        m[0x00AB + x] = 0xFD;
        m[0x020D + x] = 0x01;
        m[0x0242 + x] &= 0xF8;
      }
      return;
    }
  }
  m[0x020D + x] = 0;
}

// $03:EB1A with A = selector for slot x (binary mode): the lookup for the
// slot after x, by $0219 with a non-zero selector, else by $0237.
inline uint8_t next_slot_probe(Ram& m, const std::vector<uint8_t>& rom, uint8_t x, uint8_t y,
                               uint8_t selector) {
  return grid_lookup(m, rom, (uint8_t)(x + 1), y, selector != 0, false);
}

// $03:E8E1 for slot x (D = 0, binary mode, X = dp $9E): the mark ($03:E8CA,
// dp $A1+X = $FD) when $0238+X lies in $06-$C1, dp $A1+X + 2 is 3 or more
// and the probe with Y = $15 finds a byte; then $03:E86D, which probes with
// Y = $16 or $17 for dp $47+X = 2 or 1. Returns false where a find there
// would go on into $03:E894, which this model leaves out.
inline bool slot_mark(Ram& m, const std::vector<uint8_t>& rom, uint8_t x) {
  if ((uint8_t)(m[0x0238 + x] + 0x3E) >= 0x44 && (uint8_t)(m[0xA1 + x] + 2) >= 3) {
    const uint8_t b = next_slot_probe(m, rom, x, 0x15, 0x00);
    x = m[0x9E];
    if (b && !no_find(b)) {
      clear_speed(m, x);
      m[0x0238 + x] = (uint8_t)((m[0x0238 + x] & 0xF0) | 0x08);
      m[0xA1 + x] = 0xFD;
    }
  }
  if (m[0x0238 + x] < 0x20) return true;
  for (m[0xEB] = 2; m[0xEB]; m[0xEB]--) {
    if (m[0xEB] != m[0x47 + x]) continue;
    const uint8_t b = next_slot_probe(m, rom, x, (uint8_t)(0x18 - m[0xEB]), 0x01);
    x = m[0x9E];
    if (b && !no_find(b)) return false;
  }
  return true;
}

// $03:E70D: codes $E9 and $EA set $1603 (C set).
inline bool hand_over_code(Ram& m, uint8_t a) {
  if (a != 0xE9 && a != 0xEA) return false;
  m[0x1603] = 1;
  return true;
}

// Where $03:E309 stops before its stretch: returned, the threshold passed
// by (no lookup), or the lookup made (its byte in *code).
enum class ProbeEntry { kReturned, kSkipped, kLooked };

// $03:E309 up to its lookup: the entry tests with dp $28 and $0480 on the
// way, the start row by class into dp $EB, the threshold by $0754 (+1
// with $0714), then the lookup with dp $E4 = 1.
inline ProbeEntry probe_entry(Ram& m, const std::vector<uint8_t>& rom, bool decimal, uint8_t* code) {
  auto b = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  if (m[0x0716] || m[0x000F] == 0x0B || m[0x000F] < 4) return ProbeEntry::kReturned;
  if (m[0x0704])
    m[0x0028] = 1;
  else if (m[0x0028] == 0 || m[0x0028] == 3)
    m[0x0028] = 2;
  if (m[0x00BB] != 1) return ProbeEntry::kReturned;
  m[0x0480] = 0xFF;
  if (m[0x0237] >= 0xCF) return ProbeEntry::kReturned;
  const uint8_t cls = (m[0x0714] || m[0x0754]) ? 2 : m[0x0704] ? 1 : 0;
  m[0x00EB] = b(0x03EB3F + cls);
  const uint8_t x = (uint8_t)(m[0x0754] + (m[0x0714] ? 1 : 0));
  if (m[0x0237] < b(0x03E307 + x)) return ProbeEntry::kSkipped;
  m[0x00E4] = 1;
  *code = grid_lookup(m, rom, 0, m[0x00EB], false, decimal);
  return ProbeEntry::kLooked;
}

// $03:E706's C: the code at or above its quarter's threshold at $03:E702.
inline bool e706(const std::vector<uint8_t>& rom, uint8_t a) { return a >= rom[Prog2Image::offset(0x03E702 + (a >> 6))]; }

// Where $03:E3A0 leaves its probes and scan: returned, at the hand-over
// $E4C8 (codes $E9/$EA, $1603 set), or with a code the probes ($E3CC) or
// the scan ($E453) found, in *code.
enum class ProbeStretch { kReturned, kHandOver, kProbeCode, kScanCode };

// $03:E3A0's scan alone (from $E40F, as below).
inline ProbeStretch probe_scan(Ram& m, const std::vector<uint8_t>& rom, bool decimal, uint8_t* code) {
  uint8_t y = (uint8_t)(m[0x00EB] + 2);
  m[0x0000] = 2;
  do {
    m[0x00EB] = ++y;
    const uint8_t v = m[0x0237];
    if (v >= 0x20) {
      if (v >= 0xE4) return ProbeStretch::kReturned;
      m[0x00E4] = 0;
      const uint8_t a = grid_lookup(m, rom, 0, y, true, decimal);
      if (a && a != 0x20 && a != 0x75 && !e706(rom, a)) {
        *code = a;
        return ProbeStretch::kScanCode;
      }
    }
    y = (uint8_t)(m[0x00EB] + 1);
    if (v < 0x08 || v >= 0xD0) return ProbeStretch::kReturned;
    m[0x00E4] = 0;
    const uint8_t a = grid_lookup(m, rom, 0, y, true, decimal);
    if (a) {
      *code = a;
      return ProbeStretch::kScanCode;
    }
  } while (--m[0x0000]);
  return ProbeStretch::kReturned;
}

// $03:E3A0's two probes (rows dp $EB + 1 and + 2, dp $00 the second byte,
// dp $01 the first) unless $0237 is $CF or more, then the scan: two passes
// of two lookups by $0219's nibble, dp $EB on by 3 and 2, dp $00 the
// passes left; the first lookup of a pass with $0237 in $20-$E3 (codes
// $20, $75 and those $E706 passes skipped), the second with $0237 in
// $08-$CF.
inline ProbeStretch probe_stretch(Ram& m, const std::vector<uint8_t>& rom, bool decimal, uint8_t* code) {
  uint8_t y = m[0x00EB];
  if (m[0x0237] < 0xCF) {
    m[0x00E4] = 0;
    const uint8_t first = grid_lookup(m, rom, 0, ++y, false, decimal);
    if (hand_over_code(m, first)) return ProbeStretch::kHandOver;
    m[0x00E4] = 0;
    m[0x0000] = grid_lookup(m, rom, 0, ++y, false, decimal);
    m[0x0001] = first;
    if (first) {
      *code = first;
      return ProbeStretch::kProbeCode;
    }
    if (m[0x0000]) {
      if (hand_over_code(m, m[0x0000])) return ProbeStretch::kHandOver;
      *code = m[0x0000];
      return ProbeStretch::kProbeCode;
    }
  }
  return probe_scan(m, rom, decimal, code);
}

// $03:E4D1 (code $FD), the APU port 2 read handed in: $0772, $0770, $1602
// unless the port reads $0B, dp $5D; then for slots 0-8 of code $2D in
// state 1 $03AE (the slot's $021A less $073F, by the D flag) and $03B9,
// each handed to $05:D055 by slot(m, x).
template <class Slot>
inline void port_two_pass(Ram& m, uint8_t port, bool decimal, Slot slot) {
  m[0x0772] = 0x00;
  m[0x0770] = 0x02;
  if (port != 0x0B) m[0x1602] = 0xF0;
  m[0x005D] = 0x18;
  for (uint8_t x = 0; x < 9; x++) {
    if (m[0x001C + x] != 0x2D || m[0x0010 + x] != 0x01) continue;
    bool c = true;
    m[0x03AE] = sbc8(m[0x021A + x], m[0x073F], decimal, &c);
    m[0x03B9] = m[0x0238 + x];
    slot(m, x);
  }
}

// $03:E526 with the code a the scan found ($E706's C set), dp $04 in
// $06-$09 or it returns: codes $28/$29 (unless dp $0F is 5) set $0202,
// count $0723 and unless dp $0F is 4 run calls(m) for $03:A885 (A = $33)
// and $04:8CEE, the requests, $070F and the threshold index 4..1 (0 when
// none is reached) into $010F, then dp $0F := 4; code $2A with $0237
// below $20 sets dp $0F := 1. Then dp $28, dp $5D, $0705, and $0219 with
// dp $78 anew: the word $0082:$0223 plus 7 (with $0398 set and $03AE at
// $F8 or more), else from dp $06 and the bytes at $03:E51C/E51E by $0202
// ($0202 := 2 when $0219 is less than $10 past $071C). By the D flag.
template <class Calls>
inline void scan_code(Ram& m, const std::vector<uint8_t>& rom, uint8_t a, bool decimal, Calls calls) {
  auto b = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  if (m[0x0004] < 0x06 || m[0x0004] >= 0x0A) return;
  if (a == 0x28 || a == 0x29) {
    if (m[0x000F] != 0x05) {
      m[0x0202] = 1;
      m[0x0723]++;
      if (m[0x000F] != 0x04) {
        calls(m);
        m[0x1602] = 0xF0;
        m[0x1600] = 0x46;
        m[0x0713] = 0x23;
        m[0x070F] = m[0x0237];
        uint8_t x = 4;
        while (m[0x0237] < b(0x03E521 + x) && --x) {
        }
        m[0x010F] = x;
      }
      m[0x000F] = 0x04;
    }
  } else if (a == 0x2A && m[0x0237] < 0x20) {
    m[0x000F] = 0x01;
  }
  m[0x0028] = 0x03;
  m[0x005D] = 0x00;
  m[0x0705] = 0x00;
  bool c = false;
  if (m[0x0398] && m[0x03AE] >= 0xF8) {
    const uint16_t w = adc((uint16_t)(m[0x0082] << 8 | m[0x0223]), 7, 4, decimal, &c);
    put16(m, 0x00E4, w);
    m[0x0219] = (uint8_t)w;
    m[0x0078] = (uint8_t)(w >> 8);
    m[0x0202] = 0x02;
    return;
  }
  c = true;
  if (sbc8(m[0x0219], m[0x071C], decimal, &c) < 0x10) m[0x0202] = 0x02;
  const uint8_t y = m[0x0202];
  c = false;
  m[0x0219] = (uint8_t)adc((uint8_t)(m[0x0006] << 4), b(0x03E51C + y), 2, decimal, &c);
  c = false;
  if (!m[0x0006]) m[0x0078] = (uint8_t)adc(m[0x071B], b(0x03E51E + y), 2, decimal, &c);
}

// $03:E07E for slot x with A = a: unless a is below $0110 + x (A kept),
// the slot's refresh: $0110 + x := a, the timer $0138 + x, the row $0124
// + x, its position against dp $42 in the word at $0E50 + 2x and its low
// byte in $011A + x (A too), the position in dp $E4-$E5. Returns A.
inline uint8_t slot_refresh(Ram& m, uint8_t x, uint8_t a) {
  if (a < m[0x0110 + x]) return a;
  m[0x0110 + x] = a;
  m[0x0138 + x] = 0x30;
  m[0x0124 + x] = m[0x0238 + x];
  m[0x00E4] = m[0x021A + x];
  m[0x00E5] = m[0x0079 + x];
  const uint16_t d = (uint16_t)(w16(m, 0x00E4) - w16(m, 0x0042));
  put16(m, 0x0E50 + 2 * x, d);
  m[0x011A + x] = (uint8_t)d;
  return (uint8_t)d;
}

}  // namespace callee_model
