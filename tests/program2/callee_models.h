// Models of what some of program 2's translated callees leave in work RAM,
// written from their descriptions, for the tests of the routines that call
// them: the model of a caller's run is work RAM at the call with the
// caller's own cells and its callees' cells set on top. Each callee's own
// tests hold it to the same description.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "program2_fixture.h"
#include "tests/common/curve_table_model.h"
#include "tests/common/fixed_colour_model.h"

namespace callee_model {

using Ram = std::vector<uint8_t>;

inline uint16_t w16(const Ram& m, uint32_t a) { return (uint16_t)(m[a] | m[a + 1] << 8); }
inline void put16(Ram& m, uint32_t a, uint16_t v) {
  m[a] = (uint8_t)v;
  m[a + 1] = (uint8_t)(v >> 8);
}

// $04:88BF: the 32 wave entries from the cartridge's table at $04:8949 at
// the phase $0EEC, plus $0EFD + 8, at $7F:2000, repeated seven times; the
// phase on by 4 (mod $200); the direct-page scratch $F3-$F8 (D = 0) left
// with the phase it began at, the last entry's bit 7 and the offset $40.
inline void wave_table(Ram& m, const std::vector<uint8_t>& rom) {
  curve_table_model(m, [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; }, 0x048949, 0);
}

// $04:8163: one mailbox pass with the ports reading the echoes: each posted
// command is kept (port 1 its low four bits, port 2 one below $F0) and its
// count reset; with none posted a matching echo, or the third mismatch in a
// row, clears the kept value and the count; port 2 counts four matching
// echoes down and holds at 1; port 3 toggles bit 7 of $01/$05/$06/$4A (any
// other command leaves $160D). The mailboxes end empty. With sent, the
// port writes in their order: each command as posted (port 3's four with
// the toggle ORed in), 0 where a port is cleared.
inline void mailbox_pass(Ram& m, const uint8_t (&echo)[4], Writes* sent = nullptr) {
  auto send = [&](uint16_t p, uint8_t v) {
    if (sent) sent->emplace_back((uint16_t)(0x2140 + p), v);
  };
  for (uint16_t p = 0; p < 2; p++) {
    const uint8_t mask = p ? 0x0F : 0xFF, post = m[0x1600 + p];
    uint8_t& kept = m[0x1604 + p];
    uint8_t& misses = m[0x160A + p];
    if (post || (echo[p] & mask) == kept || ++misses >= 3) {
      kept = post & mask;
      misses = 0;
      send(p, post);
    }
  }
  if (const uint8_t post = m[0x1602]) {
    m[0x160C] = 4;
    send(2, post);
    if (post < 0xF0) m[0x1606] = post;
  } else if (echo[2] == m[0x1606] && --m[0x160C] == 0) {
    m[0x160C] = 1;
    send(2, 0);
  }
  if (const uint8_t post = m[0x1603]) {
    m[0x1607] = post;
    if (post == 0x01 || post == 0x05 || post == 0x06 || post == 0x4A) {
      send(3, post | m[0x160F]);
      m[0x160F] ^= 0x80;
      m[0x160D] = 0;
    } else {
      send(3, post);
    }
  } else if ((echo[3] & 0x7F) == m[0x1607] || ++m[0x160D] >= 3) {
    m[0x1607] = m[0x160D] = 0;
    send(3, 0);
  }
  for (uint32_t a = 0x1600; a < 0x1604; a++) m[a] = 0;
}

// $04:825E with effect e (D = 0) in data bank db: the HDMAEN clear and the
// HDMA shadows cleared and $120A = $20 in that bank (in $7E or $7F the
// HDMAEN store lands in work RAM); for an effect other than
// $FF, its three channel tables and three colour tables copied from bank
// $04's by the start offsets and counts of $823E-$825D (the bound is
// tested after each copy: a count of 0 copies 256 bytes), dp $00 the
// effect and dp $01 the colour count, the countdown $15E0 = 1 and the
// channel enables; effect 2 also the window and colour-math shadows,
// colour 0 black and one more palette request.
inline void hdma_effect(Ram& m, uint8_t e, const std::vector<uint8_t>& rom, uint8_t db) {
  auto rom8 = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  const bool wram_bank = db == 0x7E || db == 0x7F;
  const uint32_t base = db == 0x7F ? 0x10000 : 0;
  if (wram_bank) m[base + 0x420C] = 0;
  for (uint32_t a : {0x1203u, 0x1207u, 0x1208u, 0x1204u, 0x1205u, 0x1206u, 0x1209u}) m[base + a] = 0;
  m[base + 0x120A] = 0x20;
  if (e == 0xFF) return;
  m[0x00] = e;
  const uint8_t y2 = (uint8_t)(e << 1);
  auto copy = [&](uint32_t count_at, uint32_t start_at, const uint32_t(&to)[3], const uint32_t(&from)[3]) {
    m[0x01] = rom8(count_at + y2);
    uint8_t x = rom8(start_at + y2), y = 0;
    do {
      for (int k = 0; k < 3; k++) m[to[k] + y] = rom8(from[k] + x);
      x++;
      y++;
    } while (y != m[0x01]);
  };
  copy(0x04824E, 0x04823E, {0x1520, 0x1560, 0x15A0}, {0x0483AC, 0x04840E, 0x048470});
  copy(0x048256, 0x048246, {0x1400, 0x1460, 0x14C0}, {0x0484D2, 0x048512, 0x048552});
  m[0x15E0] = 1;
  if (e != 2) {
    m[0x1203] = 0xE0;
    return;
  }
  m[0x1207] = 0x17;
  m[0x1208] = m[0x1204] = m[0x1205] = 0;
  m[0x1206] = 0x80;
  m[0x1209] = 0x10;
  m[0x120A] = 0x33;
  m[0x1203] = 0xF0;
  m[0x1000] = m[0x1001] = 0;
  m[0x1200]++;
}

// $05:E634 with the direct page at 0: with $0B76 clear, the request flag
// and the transfer record by the phase of dp $09.
inline void queued_transfer(Ram& m) {
  if (m[0x0B76]) return;
  m[0x028D] = 0;
  const uint8_t d09 = m[0x0009];
  if ((d09 & 7) == 0) {
    const uint8_t n = (d09 >> 3) & 7;
    m[0x0004] = n;
    m[0x0287] = 0x06;
    put16(m, 0x0285, (uint16_t)(0xC000 + n * 0x0800));
    put16(m, 0x028A, 0x1C00);
    put16(m, 0x0288, 0x0600);
    m[0x028D] = 1;
    return;
  }
  const uint8_t a = (uint8_t)(d09 + 4);
  m[0x0285] = a;
  if (a & 7) return;
  m[0x0287] = 0x0C;
  put16(m, 0x0285, (uint16_t)(0xFB00 + (((w16(m, 0x0285) << 3) & 0x01C0))));
  put16(m, 0x028A, 0x5160);
  put16(m, 0x0288, 0x0040);
  m[0x028D] = 1;
}

// $05:EE3A: the kept number $07C8-$07CD takes the current player's six
// bytes when they are at least as large (most significant byte first).
inline void keep_maximum(Ram& m) {
  const uint32_t from = m[0x0753] ? 0x07D4 : 0x07CE;
  for (int i = 0; i < 6; i++) {
    if (m[from + i] == m[0x07C8 + i]) continue;
    if (m[from + i] < m[0x07C8 + i]) return;
    break;
  }
  for (int i = 0; i < 6; i++) m[0x07C8 + i] = m[from + i];
}

// $05:E231 then $05:E1CE: buffer B ($7F:F200-$F3BF) filled with $00FF,
// buffer A ($7F:F000-$F1FF) cleared, and the window shadows for sprites
// through window 1 with HDMA channel 3 enabled.
inline void window_buffers(Ram& m) {
  for (uint32_t a = 0x1F200; a < 0x1F3C0; a += 2) put16(m, a, 0x00FF);
  for (uint32_t a = 0x1F000; a < 0x1F200; a++) m[a] = 0;
  m[0x1204] = m[0x1205] = m[0x1208] = 0;
  m[0x1206] |= 0x03;
  m[0x1207] |= 0x10;
  m[0x1203] |= 0x08;
}

// $05:DE31: the window buffers, the box's rectangle and step count
// ($05:DE65), the transfer request from $38:B000 ($05:DDD4) and the four
// box cells.
inline void window_box_setup(Ram& m) {
  window_buffers(m);
  put16(m, 0x0B6B, m[0x1680] && m[0x077A] ? 0x000E : 0x0010);
  put16(m, 0x0B6D, 0x0064);
  put16(m, 0x0B6F, 0x00A4);
  put16(m, 0x0B71, 0x00C4);
  put16(m, 0x0B73, 0x00D0);
  m[0x0B76]++;
  m[0x0287] = 0x38;
  put16(m, 0x0285, 0xB000);
  put16(m, 0x0288, 0x0800);
  put16(m, 0x028A, 0x7C00);
  m[0x0776] = 0x01;
  m[0x0B77] = m[0x0B78] = m[0x0F8A] = 0;
}

// $03:9CF9 (D = 0): the pending addend $0145-$014A added into the six
// digits that end at $07C8 + y, as the gates $0770 and $0772 allow, and
// $0144-$014A cleared.
inline void digit_add(Ram& m, uint8_t y) {
  if (m[0x0770] && !(m[0x0770] == 2 && m[0x0772] != 5)) {
    for (int x = 5; x >= 0; x--, y--) {
      uint8_t a = (uint8_t)(m[0x0145 + x] + m[0x07C8 + y]);
      if (a & 0x80) {
        m[0x0144 + x]--;
        a = 9;
      } else if (a >= 10) {
        if (x) {
          a = (uint8_t)(a - 10);
          m[0x0144 + x]++;
        } else {
          for (uint32_t d = 0x07CF; d <= 0x07D3; d++) m[d] = 9;
          a = 9;
          m[0x0144]++;
        }
      }
      m[0x07C8 + y] = a;
    }
  }
  for (uint32_t a = 0x0144; a <= 0x014A; a++) m[a] = 0;
}

// $03:9C8D: the record of code c (low nibble) appended to the update list
// from the cartridge's record table at $03:9C64, its scratch cells left
// (D = 0).
inline void digit_record(Ram& m, uint8_t c, const std::vector<uint8_t>& rom) {
  const uint8_t i = (uint8_t)((c + 1) & 0x0F);
  if (i >= 6) return;
  auto byte = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  const uint8_t n = byte(0x039C66 + 4 * i);
  uint8_t x = m[0x1700];
  m[0x00F9] = i ? 0x20 : 0x28;
  m[0x1702 + x] = i ? 0x58 : 0x02;
  m[0x1703 + x] = byte(0x039C64 + 4 * i);
  m[0x1704 + x] = byte(0x039C65 + 4 * i);
  m[0x1705 + x] = (uint8_t)(2 * n - 1);
  m[0x0002] = x;
  uint8_t y = (uint8_t)(byte(0x039C7C + i) - n);
  uint8_t left = n;
  do {
    m[0x1706 + x] = m[0x07C8 + y];
    m[0x1707 + x] = m[0x00F9];
    x = (uint8_t)(x + 2);
    y++;
  } while (--left);
  m[0x0003] = 0;
  m[0x1706 + x] = 0xFF;
  m[0x1700] = (uint8_t)(x + 4);
}

// $03:9C82: both codes of the packed byte, low nibble first.
inline void digit_records(Ram& m, uint8_t packed, const std::vector<uint8_t>& rom) {
  m[0x0000] = packed;
  digit_record(m, packed, rom);
  digit_record(m, packed >> 4, rom);
}

// $03:BD64: $03:9C82 with the selector, then the list's closing byte.
inline void award_records(Ram& m, uint8_t selector, const std::vector<uint8_t>& rom) {
  digit_records(m, selector, rom);
  const uint8_t y = m[0x1700];  // an 8-bit index
  if (m[0x16F6 + y] == 0) m[0x16F6 + y] = m[0x16F2 + y] == 2 ? 0x24 : 0x28;
}

// $03:D809: one off the counter $07E6-$07EB, five onto the current
// player's number, and their records.
inline void digit_count_step(Ram& m, const std::vector<uint8_t>& rom) {
  m[0x014A] = 0xFF;
  digit_add(m, 0x23);
  m[0x014A] = 5;
  digit_add(m, m[0x0753] ? 0x11 : 0x0B);
  award_records(m, (uint8_t)(16 * m[0x0753] + 4), rom);
}

// A byte read through the bus of the machine these tests run: the low
// work-RAM mirror below $2000 of banks $00-$3F and $80-$BF, banks $7E-$7F,
// the cartridge from $8000 (the register and open-bus areas are read by
// none of the models).
inline uint8_t bus8(const Ram& m, const std::vector<uint8_t>& rom, uint32_t a24) {
  const uint8_t bank = (uint8_t)(a24 >> 16);
  const uint16_t a = (uint16_t)a24;
  if (bank == 0x7E || bank == 0x7F) return m[a24 & 0x1FFFF];
  if (!(bank & 0x40) && a < 0x2000) return m[a];
  return rom[Prog2Image::offset(a24)];
}
inline uint16_t bus16(const Ram& m, const std::vector<uint8_t>& rom, uint32_t a24) {
  return (uint16_t)(bus8(m, rom, a24) | bus8(m, rom, (a24 & 0xFF0000) | (uint16_t)(a24 + 1)) << 8);
}

inline uint8_t rom8(const std::vector<uint8_t>& rom, uint32_t a24) { return rom[Prog2Image::offset(a24)]; }
inline uint16_t rom16(const std::vector<uint8_t>& rom, uint32_t a24) {
  return (uint16_t)(rom[Prog2Image::offset(a24)] | rom[Prog2Image::offset(a24 + 1)] << 8);
}

// $04:C00B (D = 0): $075F reset past the table, the entry code from the
// cartridge's tables into $0750 and its group into dp $5C.
inline void entry_code(Ram& m, const std::vector<uint8_t>& rom) {
  if (m[0x075F] >= 8) m[0x0760] = m[0x075C] = m[0x075F] = 0;
  const uint8_t i = (uint8_t)(rom[Prog2Image::offset(0x04C11C + m[0x075F])] + m[0x0760]);
  m[0x0750] = rom[Prog2Image::offset(0x04C124 + i)];
  m[0x005C] = (m[0x0750] >> 5) & 3;
}

// $04:8D71: tile word 26 of the record just closed, the marks $0ECE,
// and the column record it may queue beside this one.
inline void beside_column(Ram& m) {
  const uint16_t u = w16(m, 0x19F8 + w16(m, 0x1A00));
  uint16_t a;
  const uint16_t* words;
  static const uint16_t first[] = {0x0A0D, 0x0A1D, 0x0A0F, 0x0A1F}, second[] = {0x0A0C, 0x0A1C, 0x0A0E, 0x0A1E};
  if ((u == 0x0024 || u == 0x10A4) && m[0x0ECE] == 0) {
    put16(m, 0x0ECE, (uint16_t)(w16(m, 0x0ECE) + 1));
    a = (uint16_t)(((w16(m, 0x0ECC) - 1) & 0x041F) + 0x0340);
    words = first;
  } else if (u == 0x0A08 && m[0x0ECF] != 0) {
    put16(m, 0x0ECE, 0);
    if (!w16(m, 0x0043) && !w16(m, 0x0ECC)) return;
    a = (uint16_t)(w16(m, 0x0ECC) + 0x0340);
    words = second;
  } else {
    return;
  }
  const uint16_t l = w16(m, 0x1700);
  m[0x1702 + l] = (uint8_t)(a >> 8);
  m[0x1703 + l] = (uint8_t)a;
  m[0x1704 + l] = 0x80;
  m[0x1705 + l] = 0x07;
  for (int i = 0; i < 4; i++) put16(m, 0x1706 + l + 2 * i, words[i]);
  put16(m, 0x170E + l, 0xFFFF);
  put16(m, 0x1700, (uint16_t)(l + 12));
}

// $03:922D's record address stepped on, $0773 = 6.
inline void column_step(Ram& m) {
  m[0x0721]++;
  if ((m[0x0721] & 0x1F) == 0) {
    m[0x0721] = 0;
    m[0x0720] ^= 0x04;
  }
  m[0x0773] = 6;
}

// The column record builder of the second update list (D = 0), entered at
// $03:922D (entry 0), at $9271 with X = x (entry 1) or at $92E6 (entry 2):
// the record's head at the list's end, 13 rows of tile words from the
// tables $03:9438/$943C by the codes $06A1-$06AD, the end mark, the
// marks and $04:8D71's record beside it, the address stepped on.
inline void column_records(Ram& m, const std::vector<uint8_t>& rom, int entry, uint8_t x = 0) {
  auto rom8 = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  if (entry == 0) {
    if (m[0x0EC9]) return;
    const uint16_t y = w16(m, 0x1A00);
    put16(m, 0x0000, y);
    m[0x1A02 + y] = m[0x0720];
    m[0x1A03 + y] = m[0x0721];
    m[0x0ECC] = m[0x0721];
    m[0x0ECD] = m[0x0720];
    m[0x1A04 + y] = 0x80;
    m[0x1A05 + y] = 0x3D;
    for (int t = 0; t < 4; t++) put16(m, 0x1A06 + y + 2 * t, 0x0024);
    x = 0;
    if (m[0x0EE7]) {
      m[0x0EE6] = m[0x0EE7];
      m[0x0EF5] = m[0x0720];
      m[0x0EF4] = (uint8_t)(m[0x0721] + 1);
    }
  }
  if (entry <= 1) {
    do {
      m[0x0002] = x;
      const uint8_t code = m[0x06A1 + x], k = code >> 6;
      m[0x0006] = rom8(0x039438 + k);
      m[0x0007] = rom8(0x03943C + k);
      const uint16_t off = (uint16_t)((code & 0x3F) * 8);
      put16(m, 0x0003, off);
      const uint16_t at = (uint16_t)(w16(m, 0x0006) + off + (m[0x071F] & 1 ? 0 : 4));
      const uint16_t o = w16(m, 0x0000);
      put16(m, 0x1A0E + o, bus16(m, rom, 0x030000 | at));
      put16(m, 0x1A10 + o, bus16(m, rom, 0x030000 | (uint16_t)(at + 2)));
      put16(m, 0x0000, (uint16_t)(o + 4));
      x = (uint8_t)(m[0x0002] + 1);
    } while (x < 13);
    const uint16_t y = w16(m, 0x1A00), t = w16(m, 0x1A0E + y);
    if (t == 0x18A2) return column_step(m);
    if (t == 0x18A3)
      for (int i = 0; i < 4; i++) put16(m, 0x1A06 + y + 2 * i, 0x18A3);
  }
  const uint16_t y = (uint16_t)(w16(m, 0x0000) + 0x0E);
  put16(m, 0x1A02 + y, 0xFFFF);
  put16(m, 0x1A00, y);
  if (!m[0x0743] && m[0x005C] != 0 && m[0x005C] != 3) {
    const uint16_t u = w16(m, 0x19F8 + y);
    if (u == 0x0024 || u == 0x10A4) m[0x0ECF] |= 0x01;
    if (u == 0x0A08) m[0x0ECE] = 0;
    beside_column(m);
  }
  column_step(m);
}

// Bank $04's map column streamer and scene build (D = 0).
// $04:8B87: both records of the map column from the metatile table, the
// end word, the fill offset, the scratch cells as the loop leaves them,
// the index on (wrapping after twelve screens) and the pair two columns on.
inline void map_full_column(Ram& m, const std::vector<uint8_t>& rom) {
  const uint16_t index = w16(m, 0x0ED9), fill = w16(m, 0x12000);
  const uint16_t a = (uint16_t)(m[0xF3] << 8 | m[0xF4]);
  put16(m, 0x12002 + fill, a);
  put16(m, 0x1203C + fill, (uint16_t)(a + 1));
  uint16_t row = index;
  for (uint32_t r = 0; r < 14; r++, row = (uint16_t)(row + 0x10)) {
    const uint32_t y = m[0x13000 + row] * 8u, x = fill + 4 * r;
    put16(m, 0x12004 + x, rom16(rom, 0x04BD09 + y));
    put16(m, 0x12006 + x, rom16(rom, 0x04BD0B + y));
    put16(m, 0x1203E + x, rom16(rom, 0x04BD0D + y));
    put16(m, 0x12040 + x, rom16(rom, 0x04BD0F + y));
  }
  put16(m, 0x0000, row);
  put16(m, 0x00F7, 0);
  put16(m, 0x12076 + fill, 0xFFFF);
  put16(m, 0x12000, (uint16_t)(fill + 0x74));
  uint16_t next = ((index + 1) & 0x0F) ? (uint16_t)(index + 1) : (uint16_t)((index & 0xFFF0) + 0xE0);
  if (next >= 0x0A80) next = 0;
  put16(m, 0x0ED9, next);
  m[0xF4] = (uint8_t)(m[0xF4] + 2);
}

// $04:8C28: the pair word W and W + $0100 with control $0100 and the
// tiles by bit 9 of W + $0200 (stored back), the end word, the offset.
inline void map_pair_column(Ram& m) {
  const uint16_t fill = w16(m, 0x1A00), w = w16(m, 0x00F3), next = (uint16_t)(w + 0x0200);
  const bool odd = next & 0x0200;
  put16(m, 0x1A02 + fill, w);
  put16(m, 0x1A08 + fill, (uint16_t)(w + 0x0100));
  put16(m, 0x00F3, next);
  put16(m, 0x1A04 + fill, 0x0100);
  put16(m, 0x1A0A + fill, 0x0100);
  put16(m, 0x1A06 + fill, odd ? 0x2C2E : 0x2C2C);
  put16(m, 0x1A0C + fill, odd ? 0x2C2F : 0x2C2D);
  put16(m, 0x1A0E + fill, 0xFFFF);
  put16(m, 0x1A00, (uint16_t)(fill + 12));
}

// $04:8C85 and $04:8C77.
inline void map_column_address(Ram& m) {
  m[0xF3] = (m[0xF3] & 1) ? 0x5C : 0x58;
  m[0xF4] = (uint8_t)((m[0xF4] >> 3) + 0x80);
}

inline void map_view_column(Ram& m) {
  const uint16_t v = (uint16_t)(w16(m, 0x0EEE) + 0x0120);
  m[0xF3] = (uint8_t)(v >> 8);
  m[0xF4] = (uint8_t)v;
  map_column_address(m);
}

// $04:8B49 (asked = false) and $04:8B4E (asked = true).
inline void map_column_call(Ram& m, const std::vector<uint8_t>& rom, bool asked) {
  if (asked) {
    if (!m[0x0EDC]) return;
    map_view_column(m);
  }
  m[0x0ED6] &= 0x80;
  if (m[0x5C] == 0) {
    map_pair_column(m);
    m[0x0773] = 6;
    m[0x0EDE] = 1;
  } else if (m[0x5C] == 1) {
    map_full_column(m, rom);
    m[0x0ED4] = 1;
    m[0x0EDE] = 1;
  }
}

// $04:95E2: the scene 12 alternation.
inline void scene_choose(Ram& m) {
  if (m[0x0E65]) {
    m[0xDB] = m[0x0E65];
    m[0x0E65] = 0;
  } else if (m[0xDB] == 12) {
    m[0x0E65] = 12;
    m[0xDB] = (m[0x075F] == 0 || m[0x075F] == 3) ? 25 : 1;
  }
}

// $04:960A: fifteen palettes by the scene's list with its loop cells,
// the built-in palette, the view and the screens of the starting offset.
inline void scene_palettes_and_start(Ram& m, const std::vector<uint8_t>& rom) {
  uint16_t list = (uint16_t)(m[0xDB] * 16);
  for (uint16_t to = 0; to < 0x01E0; to = (uint16_t)(to + 0x20)) {
    const uint8_t p = rom[Prog2Image::offset(0x0497CD + list++)];
    const uint16_t y = rom16(rom, 0x04AE3F + 2 * p);
    for (uint16_t i = 0; i < 16; i += 2) {
      put16(m, 0x1000 + to + i, rom16(rom, 0x04AEC3 + y + i));
      put16(m, 0x1010 + to + i, rom16(rom, 0x04AED3 + y + i));
    }
  }
  put16(m, 0x02, 0x01E0);
  put16(m, 0x04, 0xFFFF);
  put16(m, 0x06, list);
  if (m[0x02F8] && m[0x0753])
    for (uint16_t i = 0; i < 0x20; i += 2) put16(m, 0x10E0 + i, rom16(rom, 0x049679 + i));
  const uint16_t view = (uint16_t)(w16(m, 0x42) >> 2);
  put16(m, 0x0EEE, view);
  uint16_t screens = (uint16_t)(view >> 8), more = (uint16_t)(m[0x075F] * 2);
  if (more >= 12) more = 0;
  screens = (uint16_t)(screens + more);
  put16(m, 0x0ED9, (uint16_t)(0xE0 * screens));
  put16(m, 0xF3, 0);
}

// $04:96CF step 1: the column within the screen.
inline void scene_map_offset(Ram& m) {
  uint16_t index = (uint16_t)(w16(m, 0x0ED9) + ((w16(m, 0x0EEE) >> 4) & 0x0F));
  if (index >= 0x0A80) index = 0;
  put16(m, 0x0ED9, index);
}

// $04:973C on the placement list at $04:B683.
inline void scene_build_map(Ram& m, const std::vector<uint8_t>& rom) {
  for (uint32_t a = 0x13000; a < 0x13B00; a++) m[a] = 0;
  m[0xF5] = 0x7F;
  m[0xF6] = 0;
  uint16_t base = 0x3000, x = 0;
  for (;; x = (uint16_t)(x + 2)) {
    const uint16_t e = rom16(rom, 0x04B683 + x);
    if (e == 0xFFFF) break;
    if (e >= 0x7FFF) base = (uint16_t)(base + 0xE0);
    uint8_t y = (uint8_t)e;
    put16(m, 0xF6, (e >> 14) & 1);
    m[0xF7] = (uint8_t)((e >> 8) & 0x3F);
    for (;; y = (uint8_t)(y + 0x10)) {
      m[0x10000 + base + y] = m[0xF7];
      if (!m[0xF6] || (y & 0xF0) == 0xD0) break;
    }
  }
  put16(m, 0xF3, base);
  put16(m, 0xF8, x);
}

// $04:96ED: nineteen columns from the view when $0EDC asks, the screen
// flipped where the pair's low byte reaches $A0; the request and state.
inline void scene_column_half(Ram& m, const std::vector<uint8_t>& rom) {
  if (m[0x0EDC]) {
    m[0xF3] = m[0x0EEF];
    m[0xF4] = m[0x0EEE];
    map_column_address(m);
    for (m[0xF5] = 19; m[0xF5]; m[0xF5]--) {
      map_column_call(m, rom, false);
      if (m[0xF4] >= 0xA0) {
        m[0xF3] ^= 0x04;
        m[0xF4] = 0x80;
      }
    }
  }
  m[0x1200] = 1;
  m[0x073C]++;
}

// The scene build chain from $04:95E2 to its end.
inline void scene_build(Ram& m, const std::vector<uint8_t>& rom) {
  scene_choose(m);
  scene_palettes_and_start(m, rom);
  scene_map_offset(m);
  scene_build_map(m, rom);
  scene_column_half(m, rom);
}

// $04:8600: the transition's countdown.
inline void transition_step(Ram& m) {
  if (m[0x1680] & 0x80) return;
  if (!m[0x1680]) {
    if (!(m[0x0FF6 + m[0x0753]] & 0x10)) return;
    m[0x1680]++;
    m[0x1600] = 0x43;
  }
  m[0x0B9A] = (uint8_t)(m[0x0B9A] - 2);
  if (m[0x0B9A] & 0x80) m[0x0772] = 0x0D;
}
// $04:FD74: the closing record at $1702 and $15 on port 3.
inline void closing_record(Ram& m) {
  const uint8_t record[] = {0x5A, 0xF1, 0x00, 0x13, 0x19, 0, 0x1E, 0, 0x1C, 0, 0x11, 0, 0x28,
                            0,    0x1C, 0,    0x1D, 0,    0x0A, 0, 0x1B, 0, 0x1D, 0, 0xFF};
  for (uint32_t i = 0; i < sizeof record; i++) m[0x1702 + i] = record[i];
  m[0x1603] = 0x15;
}
// $04:FD43.
inline void final_countdown(Ram& m) {
  if (m[0x0EEE]) {
    m[0x0EEE]--;
  } else if (m[0x0BA3] >= 0xC0) {
    transition_step(m);
  } else if (++m[0x0BA3] == 0xC0) {
    closing_record(m);
  }
}
// $04:E221.
inline void retouch(Ram& m) {
  if (!m[0x0753] || m[0x0806] != 0xEE) return;
  m[0x0804] = (uint8_t)(m[0x0804] - 2);
  m[0x0806] = 0x82;
  m[0x080A] = 0x83;
  m[0x0808] = (uint8_t)(m[0x0804] + 8);
  m[0x080E] = 0x85;
  m[0x0812] = 0x89;
}
// $04:DE8B with the battery byte given, the window shape returning at once
// (radius $30 and up) and the decimal flag clear; D = 0.
inline void scene_step(Ram& m, const std::vector<uint8_t>& rom, uint8_t mark) {
  EXPECT_GE(m[0x0B9A], 0x30);
  const int script = !mark ? 1 : (m[0x075F] < 8 ? 2 : 3);
  const uint32_t durations[] = {0, 0x04E25D, 0x04E266, 0x04E276}, first[] = {0, 0x04E280, 0x04E280, 0x04E2A0},
                 second[] = {0, 0x04E2B4, 0x04E2C6, 0x04E2E6};
  if (m[0x0F81] >= rom8(rom, durations[script] + m[0x0F80])) {
    m[0x0F81] = 0;
    const uint8_t step = ++m[0x0F80];
    if (script == 1) {
      if (step == 8) m[0x0F89] = 0;
      if (step >= 8) m[0x0F80] = 8;
    } else if (script == 2) {
      if (step == 5) m[0x0F89] = 0;
      if (step >= 15) m[0x0F80] = 6;
    } else {
      if (step == 9) m[0x0F89] = 0;
      if (step >= 9) m[0x0F80] = 9;
    }
  }
  m[0x0F81]++;
  const uint8_t y = (uint8_t)(m[0x0F80] << 1);
  put16(m, 0xED, rom16(rom, second[script] + y));
  uint32_t off = 4;
  for (int list = 0; list < 2; list++) {
    uint16_t x = list ? w16(m, 0xED) : rom16(rom, first[script] + y);
    for (;; x = (uint16_t)(x + 4), off += 4) {
      const uint32_t r = 0x04E2FA + x;
      if (rom8(rom, r) == 0xFF) break;
      m[0x0801 + off] = (uint8_t)(rom8(rom, r) + 0x80);
      unsigned h = rom8(rom, r + 1) + 0xC0u;
      if (list)
        for (int k = 0, c = 0; k < 4; k++) {
          h = (h & 0xFF) + m[0x0753] + c;
          c = h > 0xFF;
        }
      m[0x0800 + off] = (uint8_t)h;
      const uint8_t tile = rom8(rom, r + 2);
      m[0x0802 + off] = tile;
      m[0x00] = tile < 0x80 ? m[0x0753] : 0;
      m[0x0803 + off] = (uint8_t)(rom8(rom, r + 3) | 0x20 | m[0x00]);
      m[0x0C00 + off] = 2;
    }
  }
  const uint8_t step = m[0x0F80];
  if (script == 1 ? step == 8 : script == 2 ? step >= 6 : step == 9) {
    final_countdown(m);
    const uint8_t p = m[0x0F89];
    m[0x0800] = (uint8_t)(rom8(rom, 0x04E259 + ((p >> 3) & 3)) + 0xB0);
    m[0x00] = (uint8_t)(p >> 2);
    m[0x0801] = (uint8_t)(0x60 - m[0x00]);
    m[0x0802] = rom8(rom, 0x04E255 + ((p >> 5) & 3));
    m[0x0803] = 0x26;
    m[0x0C00] = 0;
    m[0x0F89] = ((p >> 5) & 3) == 3 ? 0 : (uint8_t)(p + 1);
  }
  retouch(m);
}

// $04:C041 (D = 0, binary mode): the entry code $0750 into its group (dp
// $5C), entry number ($074F), scene number (dp $DB) and class (dp $BA),
// the first data pointer dp $FD-$FF and the command-stream pointer dp
// $FA-$FC from the cartridge's tables, the two header bytes there decoded
// into $0741-$0744, $0710, $0715, $0727, $0733 and $0236 ($04:C10B), the
// stream pointer stepped past them, $0EE8 cleared.
inline void scene_decode(Ram& m, const std::vector<uint8_t>& rom) {
  auto rom8 = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  const uint8_t group = (m[0x0750] >> 5) & 3, entry = m[0x0750] & 0x1F;
  m[0x005C] = group;
  m[0x074F] = entry;
  const uint8_t index = (uint8_t)(rom8(0x04C148 + group) + entry);
  m[0x00FD] = rom8(0x04C14C + index);
  m[0x00FE] = rom8(0x04C16E + index);
  m[0x00FF] = 0x04;
  const uint8_t scene = (uint8_t)(rom8(0x04C190 + group) + entry);
  m[0x00DB] = scene;
  m[0x00BA] = scene >= 28 || scene == 2 ? 3 : scene >= 25 ? 2 : scene >= 3 ? 1 : 0;
  const uint16_t at = (uint16_t)(rom8(0x04C194 + scene) | rom8(0x04C1B6 + scene) << 8);
  const uint8_t b0 = bus8(m, rom, 0x040000 | at), b1 = bus8(m, rom, 0x040000 | (uint16_t)(at + 1));
  if ((b0 & 7) >= 4) m[0x0744] = 4;
  m[0x0741] = (b0 & 7) >= 4 ? 0 : b0 & 7;
  m[0x0710] = (b0 >> 3) & 7;
  m[0x0715] = b0 >> 6;
  m[0x0727] = b1 & 0x0F;
  m[0x0742] = ((b1 >> 4) & 3) == 1 ? 0 : (b1 >> 4) & 3;
  if (b1 >> 6 == 3) m[0x0743] = 3;
  m[0x0733] = b1 >> 6 == 3 ? 0 : b1 >> 6;
  if (!m[0x0743] && scene == 0x12) m[0x0236] = 1;
  put16(m, 0x00FA, (uint16_t)(at + 2));
  m[0x00FC] = 0x04;
  m[0x0EE8] = 0;
}

// $03:B780 (guard) or $03:B793 for slot x (D = 0, binary mode): the
// placement against the reference position, then the step.
inline void slot_step(Ram& m, uint8_t x, const std::vector<uint8_t>& rom, bool guard) {
  auto byte = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  bool place = true;
  if (guard) {
    m[0x07] = m[0x07B8 + x] & 1;
    if (m[0x0251 + x] != 0xF8)
      place = false;
    else if (m[0x079E])
      return;
  }
  if (place) {
    const unsigned low = m[0x0219] + ((m[0x0202] & 1) ? 9u : 0u);
    m[0x0233 + x] = (uint8_t)low;
    m[0x92 + x] = (uint8_t)(m[0x78] + (low > 0xFF));
    m[0x0251 + x] = (uint8_t)(m[0x0237] + 8);
    m[0xD5 + x] = 1;
    m[0x079E] = byte(0x03B7DC + m[0x07]);
  }
  const uint16_t v = (uint16_t)((m[0x0251 + x] << 8 | m[0x0436 + x]) - byte(0x03B7DA + m[0x07]));
  m[0x0436 + x] = (uint8_t)v;
  m[0x0251 + x] = (v >> 8) < 0x20 ? 0xF8 : (uint8_t)(v >> 8);
}

// $03:A22B: with $077A set and bit 7 of $0761 clear, the three pairs and
// the two records exchanged and bit 0 of $0753 toggled into $0EC2 too;
// returns whether it exchanged (the carry is then clear).
inline bool exchange(Ram& m) {
  if (!m[0x077A] || (m[0x0761] & 0x80)) return false;
  std::swap(m[0x0754], m[0x077F]);
  std::swap(m[0x0756], m[0x0780]);
  std::swap(m[0x07FC], m[0x0781]);
  m[0x0753] ^= 1;
  m[0x0EC2] = m[0x0753];
  for (uint32_t x = 0; x < 7; x++) std::swap(m[0x075A + x], m[0x0761 + x]);
  return true;
}

// $04:9A88 (D = 0): the fixed-colour bytes from the table colour or
// $522A, $1000 left zero, and unless $0254 the sprite palette the
// selectors pick with the upload request.
inline void fixed_colour(Ram& m, const std::vector<uint8_t>& rom) {
  fixed_colour_model(m, [&](uint32_t a24) { return rom8(rom, a24); }, 0x0499ED, 0x0499FD, m[0x00BA]);
}

// $05:CC6C (binary mode): each colour of $11E0-$11FF one step darker in
// every component not yet 0, the last colour left in dp $E4-$E5 (D = 0),
// and one more upload request.
inline void darken(Ram& m) {
  for (uint32_t x = 0; x < 0x20; x += 2) {
    uint16_t c = w16(m, 0x11E0 + x);
    if (c & 0x7C00) c = (uint16_t)(c - 0x0400);
    if (c & 0x03E0) c = (uint16_t)(c - 0x0020);
    if (c & 0x001F) c = (uint16_t)(c - 1);
    put16(m, 0x11E0 + x, c);
    put16(m, 0xE4, c);
  }
  m[0x1200]++;
}

// $05:CBE5 (D = 0, binary mode): one step of the threshold test, the
// countdown or the finishing phase; returns its A.
inline uint8_t sequence_step(Ram& m) {
  if (m[0x03FA]) {
    m[0xE4] = m[0x0219];
    m[0xE5] = m[0x0078];
    m[0x02FE] = 0;
    if ((uint16_t)(w16(m, 0x02FD) + w16(m, 0x03CC)) >= w16(m, 0xE4)) return 1;
    m[0x03FA] = 0;
    m[0x02F7] = m[0x03CF] = 0x34;
  }
  if (m[0x03CF]) {
    m[0x03CE] = m[0x03CF] >= 0x28 ? 0xF8 : 0xF0;
    if (m[0x0754]) m[0x03CE] -= 0x10;
    m[0x03CF]--;
    m[0x5D] = m[0x0705] = 0;
    return 0;
  }
  m[0x0723] = m[0x0254] = 1;
  darken(m);
  m[0x03CE] = 0;
  if (m[0x03FB]) {
    m[0x03FB]--;
    return 1;
  }
  if (!m[0x0746]) m[0x0746] = 1;
  return 0;
}

// $03:C18B for slot x (D = 0, binary mode): the speed onto the position,
// the acceleration dp $00 onto the speed, clamped at the limit dp $02;
// with the second stage the deceleration dp $01 off it, clamped at the
// negated limit.
inline void motion_step(Ram& m, uint8_t x, bool second) {
  const unsigned f = m[0x041C + x] + m[0x043C + x];
  m[0x041C + x] = (uint8_t)f;
  const uint8_t speed = m[0xA0 + x];
  m[0x07] = (speed & 0x80) ? 0xFF : 0x00;
  const unsigned lo = m[0x0237 + x] + speed + (f > 0xFF);
  m[0x0237 + x] = (uint8_t)lo;
  m[0xBB + x] = (uint8_t)(m[0xBB + x] + m[0x07] + (lo > 0xFF));
  const unsigned fr = m[0x043C + x] + m[0x00];
  m[0x043C + x] = (uint8_t)fr;
  m[0xA0 + x] = (uint8_t)(m[0xA0 + x] + (fr > 0xFF));
  if (!((uint8_t)(m[0xA0 + x] - m[0x02]) & 0x80) && m[0x043C + x] >= 0x80) {
    m[0xA0 + x] = m[0x02];
    m[0x043C + x] = 0;
  }
  if (!second) return;
  m[0x07] = (uint8_t)-m[0x02];
  const int fr2 = m[0x043C + x] - m[0x01];
  m[0x043C + x] = (uint8_t)fr2;
  m[0xA0 + x] = (uint8_t)(m[0xA0 + x] - (fr2 < 0));
  if (((uint8_t)(m[0xA0 + x] - m[0x07]) & 0x80) && m[0x043C + x] < 0x80) {
    m[0xA0 + x] = m[0x07];
    m[0x043C + x] = 0xFF;
  }
}

// $03:C0BA for slot x (D = 0, binary mode): the packed speed dp $5D,X onto
// the position; returns the A it leaves, the whole amount moved.
inline uint8_t packed_step(Ram& m, uint8_t x) {
  const uint8_t p = m[0x5D + x];
  m[0x01] = (uint8_t)(p << 4);
  const uint8_t whole = (p >> 4) >= 8 ? (uint8_t)((p >> 4) | 0xF0) : (uint8_t)(p >> 4);
  m[0x00] = m[0x0EB6] = whole;
  m[0x02] = (whole & 0x80) ? 0xFF : 0x00;
  const unsigned f = m[0x0401 + x] + m[0x01];
  m[0x0401 + x] = (uint8_t)f;
  const unsigned lo = m[0x0219 + x] + whole + (f > 0xFF);
  m[0x0219 + x] = (uint8_t)lo;
  m[0x78 + x] = (uint8_t)(m[0x78 + x] + m[0x02] + (lo > 0xFF));
  return (uint8_t)((f > 0xFF) + whole);
}

// $03:C0B4: slot 0's packed step while $070E is 0; returns its A.
inline uint8_t slot0_step(Ram& m) { return m[0x070E] ? m[0x070E] : packed_step(m, 0); }

// $03:CDE2 (whole) or $03:CDE5 for slot x (D = 0): the slot's cells back
// to their reset values, slot 9's four extra cells too.
inline void slot_reset(Ram& m, uint8_t x, bool whole = true) {
  if (whole) m[0x07A2 + x] = 0;
  if (x == 9) {
    m[0x09E1] = m[0x09E5] = m[0x09E9] = m[0x09ED] = 0xF0;
    if (m[0xDB] == 0x22) m[0x0743] = 0;
  }
  for (uint32_t a : {0x10u, 0x1Cu, 0x29u, 0x0110u, 0x012Eu, 0x0792u, 0x03A2u}) m[a + x] = 0;
  m[0x0257 + x] = 0x20;
}

// $03:93C1 (D = 0): X and Y into dp $00-$01, the block address from dp $02
// and dp $06 into dp $03-$05, and the two records of table row r (of the
// table at $9353 in the data bank db: bank $03, or work RAM for $7E/$7F)
// with the end mark at $1701 + y on.
inline void block_records(Ram& m, uint8_t r, uint8_t x, uint8_t y, const std::vector<uint8_t>& rom,
                          uint8_t db = 0x03) {
  auto table = [&](uint32_t i) {
    const uint16_t a = (uint16_t)(0x9353 + 8 * r + i);
    return db == 0x7E || db == 0x7F ? m[(uint32_t)(db - 0x7E) << 16 | a]
                                    : rom[Prog2Image::offset(0x030000 | a)];
  };
  m[0x00] = x;
  m[0x01] = y;
  m[0x03] = m[0x06] >= 0xD0 ? 4 : 0;
  const uint16_t a = (uint16_t)((uint8_t)(m[0x02] + 0x20) * 4 + (m[0x06] & 0x0F) * 2 + (m[0x03] << 8));
  put16(m, 0x04, a);
  const uint16_t first = (uint16_t)(a >> 8 | a << 8);
  put16(m, 0x1701 + y, first);
  put16(m, 0x1709 + y, (uint16_t)(first + 0x2000));
  put16(m, 0x1703 + y, 0x0300);
  put16(m, 0x170B + y, 0x0300);
  for (uint32_t i = 0; i < 4; i++) {
    m[0x1705 + y + i] = table(i);
    m[0x170D + y + i] = table(4 + i);
  }
  put16(m, 0x1711 + y, 0xFFFF);
}

// $03:9373 with X = x: the block of row 3 queued at the list's end, $0773
// = 6, and the list on by $10.
inline void queue_block(Ram& m, uint8_t x, const std::vector<uint8_t>& rom, uint8_t db = 0x03) {
  block_records(m, 3, x, (uint8_t)(m[0x1700] + 1), rom, db);
  m[0x0773] = 6;
  put16(m, 0x1700, (uint16_t)(w16(m, 0x1700) + 0x10));
}

// $03:9384 with A = code for slot x: the block of the code's row queued,
// the list on by $10, the report counted and $03EE + x lowered.
inline void block_report(Ram& m, uint8_t code, uint8_t x, const std::vector<uint8_t>& rom) {
  const uint8_t r = !code ? 3 : (code == 0x5B || code == 0x51) ? 0 : (code == 0x60 || code == 0x52) ? 1 : 2;
  block_records(m, r, x, (uint8_t)(m[0x1700] + 1), rom);
  put16(m, 0x1700, (uint16_t)(w16(m, 0x1700) + 0x10));
  m[0x03F2]++;
  m[0x03EE + x]--;
}

// $03:B5F0 (D = 0): the band of $0700, $0703 or the reset by $0FF4 and
// dp $46, and $070C from the band table.
inline void band(Ram& m, const std::vector<uint8_t>& rom) {
  const uint8_t v = m[0x0700], y = v >= 0x1C ? 0 : v >= 0x0E ? 1 : 2;
  if (v >= 0x1C) {
    m[0x0703] = v;
  } else if (m[0x0FF4] & 0x7F) {
    if ((m[0x0FF4] & 0x03) == m[0x46]) {
      m[0x0703] = 0;
    } else if (v < 0x0B) {
      m[0x46] = m[0x0202];
      m[0x5D] = 0;
      m[0x0705] = 0;
    }
  }
  m[0x070C] = rom[Prog2Image::offset(0x03B5ED + y)];
}

// $03:B62B with A = a (D = 0, binary mode): dp $5D:$0705 moved by
// $0701:$0702 and limited, its magnitude into $0700.
inline void limited_step(Ram& m, uint8_t a) {
  const uint8_t k = a & m[0x0480];
  uint8_t result = 0;
  const uint16_t v = (uint16_t)(m[0x5D] << 8 | m[0x0705]), step = (uint16_t)(m[0x0701] << 8 | m[0x0702]);
  const bool add = k ? (k & 1) : (m[0x5D] & 0x80);
  if (k || m[0x5D]) {
    const uint16_t n = add ? (uint16_t)(v + step) : (uint16_t)(v - step);
    m[0x5D] = (uint8_t)(n >> 8);
    m[0x0705] = (uint8_t)n;
    if (add && !((uint8_t)(m[0x5D] - m[0x0463]) & 0x80)) {
      result = m[0x5D] = m[0x0463];
    } else {
      if (!add && ((uint8_t)(m[0x5D] - m[0x045D]) & 0x80)) m[0x5D] = m[0x045D];
      result = m[0x5D];
      if (result & 0x80) result = (uint8_t)(~result + 1);
    }
  }
  m[0x0700] = result;
}

// $03:B4AD with dp $28 = 3 (D = 0): the step from the two tables by
// dp $0B AND $0480, with $1600 for the middle row when dp $09's low bits
// are 0, and $070C from the step's sign.
inline void step_setup(Ram& m, const std::vector<uint8_t>& rom) {
  const uint8_t k = m[0x0B] & m[0x0480];
  const uint8_t y = !k ? 0 : (k & 8) ? 1 : 2;
  if (y == 1 && !(m[0x09] & 7)) m[0x1600] = 0x30;
  m[0x043C] = rom[Prog2Image::offset(0x03B4AA + y)];
  m[0xA0] = rom[Prog2Image::offset(0x03B4A7 + y)];
  m[0x070C] = (m[0xA0] & 0x80) ? 8 : 4;
}

// $03:B41F (D = 0, binary mode): the 24-bit value on by the signed step,
// then, by dp $0C AND $0480 and $0791, the table step of the second value.
inline void case_three(Ram& m, const std::vector<uint8_t>& rom) {
  const uint8_t sign = (m[0xA0] & 0x80) ? 0xFF : 0x00;
  m[0x00] = sign;
  const uint32_t v = (uint32_t)(m[0xBB] << 16 | m[0x0237] << 8 | m[0x041C]);
  const uint32_t n = (v + (uint32_t)(sign << 16 | m[0xA0] << 8 | m[0x043C])) & 0xFFFFFF;
  m[0xBB] = (uint8_t)(n >> 16);
  m[0x0237] = (uint8_t)(n >> 8);
  m[0x041C] = (uint8_t)n;
  const uint8_t k = m[0x0C] & m[0x0480];
  if (!k) {
    m[0x0791] = 0;
    return;
  }
  if (m[0x0791]) return;
  m[0x0791] = 0x18;
  uint8_t x;
  if (k & 1)
    x = 0;
  else if (m[0x03AD] >= 0x10)
    x = 2;
  else
    return;
  if ((uint8_t)(m[0x0202] - 1)) x++;
  const uint16_t p = (uint16_t)((m[0x78] << 8 | m[0x0219]) +
                                (rom[Prog2Image::offset(0x03B41B + x)] << 8 | rom[Prog2Image::offset(0x03B417 + x)]));
  m[0x78] = (uint8_t)(p >> 8);
  m[0x0219] = (uint8_t)p;
  m[0x0202] = m[0x0C] ^ 0x03;
}

// $05:C800: the held, newly pressed and kept bytes of both pads from the
// low and high bytes their register pairs read.
inline void pads(Ram& m, uint8_t lo1, uint8_t hi1, uint8_t lo2, uint8_t hi2) {
  // Per pad and byte (low, high): the held, newly pressed and kept cells.
  const uint32_t cells[4][3] = {{0x0FF8, 0x0FFA, 0x0FFD}, {0x0FF4, 0x0FF6, 0x0FFC},
                                {0x0FF9, 0x0FFB, 0x0FFE}, {0x0FF5, 0x0FF7, 0x0FFF}};
  const uint8_t read[4] = {lo1, hi1, lo2, hi2};
  for (int i = 0; i < 4; i++) {
    const uint8_t b = read[i];
    m[cells[i][0]] = b;
    m[cells[i][1]] = (uint8_t)((b ^ m[cells[i][2]]) & b);
    m[cells[i][2]] = b;
  }
}

// $05:C860 (direct page at d): the low byte's buttons into the high byte
// of both pads' held and newly pressed cells: OR its bits 7-6 in, or (the
// move, battery byte $70:0006 set) bit 7 from the low byte and bit 6 set
// by the old bits 7 and 6 and the low byte's bit 6; the move leaves dp $00
// the last low byte's bits 7-6.
inline void button_merge(Ram& m, bool move, uint16_t d = 0) {
  const uint16_t dst[] = {0x0FF4, 0x0FF6, 0x0FF5, 0x0FF7}, src[] = {0x0FF8, 0x0FFA, 0x0FF9, 0x0FFB};
  for (int k = 0; k < 4; k++) {
    const uint8_t s = m[src[k]], h = m[dst[k]];
    if (!move) {
      m[dst[k]] = (uint8_t)(h | (s & 0xC0));
      continue;
    }
    m[d] = s & 0xC0;
    m[dst[k]] = (uint8_t)((s & 0x80) | (h & 0x3F) | ((h | h >> 1 | s) & 0x40));
  }
}

// $05:DFFD with the data bank $05 (direct page at D): the cell sprites from
// the table $05:DFAE (13 to a row) from entry 4 on, the 8 x 5 panel after
// them, the marker in entry 0 by $0B77 and bit 4 of $0B78; dp $00 and $01
// left $C0 and $80.
inline void box_sprites(Ram& m, const std::vector<uint8_t>& rom, uint16_t d = 0) {
  auto rom8 = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  uint16_t y = 0x10;
  uint8_t col = 0x54, row = 0x48;
  for (uint16_t x = 0;; x++) {
    const uint8_t a = rom8(0x05DFAE + x);
    if (a == 0xFF) break;
    if (a < 0x80) {
      m[0x0802 + y] = (uint8_t)(a + 0xC0);
      m[0x0800 + y] = col;
      m[0x0801 + y] = row;
      m[0x0803 + y] = 0x21;
      m[0x0C00 + y] = 0x00;
      y += 4;
    }
    col = (uint8_t)(col + 8);
    if (col >= 0xB8) col = 0x54, row = (uint8_t)(row + 8);
  }
  for (unsigned r = 0x40; r <= 0x80; r += 0x10)
    for (unsigned c = 0x40; c < 0xC0; c += 0x10, y += 4) {
      m[0x0800 + y] = (uint8_t)c;
      m[0x0801 + y] = (uint8_t)r;
      m[0x0802 + y] = 0xCD;
      m[0x0803 + y] = 0x21;
      m[0x0C00 + y] = 0x02;
    }
  m[(uint16_t)(d + 0)] = 0xC0;
  m[(uint16_t)(d + 1)] = 0x80;
  m[0x0800] = 0x4C;
  m[0x0801] = rom8(0x05DFA9 + m[0x0B77]);
  m[0x0802] = rom8(0x05DFAC + (m[0x0B78] & 0x10 ? 1 : 0));
  m[0x0803] = 0x21;
  m[0x0C00] = 0x00;
}

// $05:DDF3: one more transfer request, from $07:B800 to VRAM $7C00.
inline void closing_transfer(Ram& m) {
  m[0x0B76]++;
  m[0x0287] = 0x07;
  put16(m, 0x0285, 0xB800);
  put16(m, 0x0288, 0x0800);
  put16(m, 0x028A, 0x7C00);
}

// $03:85F8 (and $03:85BF): all 128 sprites hidden, their extra bits cleared.
inline void hide_sprites(Ram& m) {
  for (int k = 0; k < 128; k++) {
    m[0x0801 + 4 * k] = 0xF0;
    m[0x0C00 + 4 * k] = 0x00;
  }
}

// $05:DD7A: the 128 extra-bits bytes at $0C00 + 4n, four to a byte, into
// $0A00-$0A1F: e0 whole, e1 and e2 shifted left by 2 and 4 within the
// byte, e3's bits 1-0 at 7-6 and its bits 7-3 at 4-0. The scratch dp $01
// ($0C01 inside) keeps the last byte's value without e0.
inline uint8_t extra_partial(const uint8_t* e) {
  const uint8_t s = (uint8_t)((e[3] & 3) << 6 | e[3] >> 3);
  return (uint8_t)(s | (uint8_t)(e[2] << 4) | (uint8_t)(e[1] << 2));
}
inline void high_table(Ram& m) {
  for (int j = 0; j < 32; j++) {
    uint8_t e[4];
    for (int k = 0; k < 4; k++) e[k] = m[0x0C00 + 16 * j + 4 * k];
    m[0x0C01] = extra_partial(e);
    m[0x0A00 + j] = (uint8_t)(e[0] | m[0x0C01]);
  }
}

// The processor's ADC of n nibbles with the carry in, decimal or binary;
// the carry out in *carry.
inline uint16_t adc(uint16_t a, uint16_t b, int nibbles, bool decimal, bool* carry) {
  unsigned c = *carry, out = 0;
  if (!decimal) {
    const unsigned sum = a + b + c;
    *carry = sum >> (4 * nibbles) & 1;
    return (uint16_t)(sum & ((1u << 4 * nibbles) - 1));
  }
  for (int i = 0; i < nibbles; i++) {
    unsigned d = (a >> 4 * i & 15) + (b >> 4 * i & 15) + c;
    if (d > 9) d += 6;
    c = d > 15;
    out |= (d & 15) << 4 * i;
  }
  *carry = c;
  return (uint16_t)out;
}
// SBC of valid decimal digits (or binary), the carry as no borrow.
inline uint16_t sbc(uint16_t a, uint16_t b, int nibbles, bool decimal, bool* carry) {
  if (!decimal) return adc(a, (uint16_t)(~b & ((1u << 4 * nibbles) - 1)), nibbles, false, carry);
  int borrow = !*carry;
  unsigned out = 0;
  for (int i = 0; i < nibbles; i++) {
    int d = (a >> 4 * i & 15) - (b >> 4 * i & 15) - borrow;
    borrow = d < 0;
    if (borrow) d += 10;
    out |= (unsigned)d << 4 * i;
  }
  *carry = !borrow;
  return (uint16_t)out;
}

// $03:A885 (D = 0): every slot of the kind k (dp $1C+x, x = 8 down to 0)
// released (its in-use byte dp $10+x cleared); dp $00 keeps k.
inline void slot_release(Ram& m, uint8_t k) {
  m[0x0000] = k;
  for (int x = 8; x >= 0; x--)
    if (m[0x001C + x] == k) m[0x0010 + x] = 0;
}

// $04:8CEE (D = 0): the patch stripe by bit 0 of $0EE6 copied from bank $04
// to the tile-string buffer's fill position, its $FFFF included (the
// pointer in dp $F3-$F5), the column word $0EF4 wrapped when its bit 5 is
// set, the three records' addresses from it (22 rows down, one column
// right, the second wrapped the same way), the fill offset on by 36,
// $0EE6 cleared and $0773 = 6. The additions follow the decimal flag.
inline void patch_stripe(Ram& m, const std::vector<uint8_t>& rom, bool decimal = false) {
  auto wrap = [](uint16_t a) { return (a & 0x20) ? (uint16_t)((a & 0x0FDF) ^ 0x0400) : a; };
  auto add = [&](uint16_t a, uint16_t b) {
    bool c = false;
    return adc(a, b, 4, decimal, &c);
  };
  m[0x00F5] = 0x04;
  const uint16_t from = rom16(rom, 0x048CEA + 2 * (m[0x0EE6] & 1));
  put16(m, 0x00F3, from);
  const uint16_t x = w16(m, 0x1700);
  for (uint16_t k = 0;; k = (uint16_t)(k + 2)) {
    const uint16_t w = bus16(m, rom, 0x040000 | (uint16_t)(from + k));
    put16(m, 0x1702 + (uint16_t)(x + k), w);
    if (w == 0xFFFF) break;
  }
  put16(m, 0x0EF4, wrap(w16(m, 0x0EF4)));
  const uint16_t a0 = add(w16(m, 0x0EF4), 0x02C1) & 0x0FDF, a1 = wrap(add(a0, 1)), a2 = add(a1, 1);
  const uint16_t at[3] = {0x1702, 0x170E, 0x171A}, addr[3] = {a0, a1, a2};
  for (int r = 0; r < 3; r++) put16(m, at[r] + x, (uint16_t)(addr[r] << 8 | addr[r] >> 8));
  put16(m, 0x1700, add(x, 0x24));
  m[0x0EE6] = 0;
  m[0x0773] = 6;
}

// $05:D2B1 (direct page at d): the first free effect slot of five (slot 0
// when none is) started beside object x, 8 pixels to the side bit 7 of
// dp $5E + X picks, at the vertical position $03B9 + $0C; sums in decimal
// when the caller left the decimal flag set.
inline void effect_start(Ram& m, uint8_t x, uint16_t d, bool decimal = false) {
  int i = 0;
  while (i < 5 && m[0x0B25 + i]) i++;
  if (i == 5) i = 0;
  m[0x0B25 + i] = 1;
  uint16_t p = (uint16_t)(m[(uint16_t)(d + 0x79 + x)] << 8 | m[0x021A + x]);
  bool c = m[(uint16_t)(d + 0x5E + x)] & 0x80;
  p = c ? sbc(p, 8, 4, decimal, &c) : adc(p, 8, 4, decimal, &c);
  m[0x0B2F + i] = (uint8_t)p;
  m[0x0B2A + i] = (uint8_t)(p >> 8);
  c = false;
  m[0x0B34 + i] = (uint8_t)adc(m[0x03B9], 0x0C, 2, decimal, &c);
}

// $03:EA2D (D = 0): bounds record x (at $0F9C + 4x, the index wrapping
// at 8 bits) from the bases $03AD+y and $03B8+y and the four offsets of
// kind [$048F+x] in the cartridge's table $03:E982, in the order 0, 2,
// 1, 3; dp $00-$02 left with x and the two bases. The sums follow the
// decimal flag.
inline void bounds_record(Ram& m, uint8_t x, uint8_t y, const std::vector<uint8_t>& rom,
                          bool decimal = false) {
  auto offset = [&](uint8_t i) { return rom[Prog2Image::offset(0x03E982 + i)]; };
  auto sum = [&](uint8_t a, uint8_t b) {
    bool c = false;
    return (uint8_t)adc(a, b, 2, decimal, &c);
  };
  m[0x00] = x;
  m[0x02] = m[0x03B8 + y];
  m[0x01] = m[0x03AD + y];
  const uint8_t r = (uint8_t)(4 * x), k = (uint8_t)(4 * m[0x048F + x]);
  m[0x0F9C + r] = sum(m[0x01], offset(k));
  m[0x0F9E + r] = sum(m[0x01], offset((uint8_t)(k + 2)));
  const uint8_t r1 = (uint8_t)(r + 1), k1 = (uint8_t)(k + 1);
  m[0x0F9C + r1] = sum(m[0x02], offset(k1));
  m[0x0F9E + r1] = sum(m[0x02], offset((uint8_t)(k1 + 2)));
}

// $03:E9B6 (add $0B, bases 2), $03:E9BF ($0D, 6) and $03:EA0D ($01, 1)
// for slot x (D = 0): bounds record x + add from bases c, then its bytes
// 0 and 2 clamped by the value of that index against the reference plus
// $0080 (dp $01-$02); the sums follow the decimal flag.
inline void slot_bounds_record(Ram& m, uint8_t x, uint8_t add, uint8_t c, const std::vector<uint8_t>& rom,
                               bool decimal = false) {
  bool carry = false;
  const uint8_t n = (uint8_t)adc(x, add, 2, decimal, &carry);
  bounds_record(m, n, c, rom, decimal);
  carry = false;
  m[0x02] = (uint8_t)adc(m[0x071C], 0x80, 2, decimal, &carry);
  m[0x01] = (uint8_t)adc(m[0x071A], 0x00, 2, decimal, &carry);
  const bool above = (m[0x78 + n] << 8 | m[0x0219 + n]) >= (m[0x01] << 8 | m[0x02]);
  const uint8_t r = (uint8_t)(4 * n);
  if (above && !(m[0x0F9E + r] & 0x80)) {
    if (!(m[0x0F9C + r] & 0x80)) m[0x0F9C + r] = 0xFF;
    m[0x0F9E + r] = 0xFF;
  } else if (!above && m[0x0F9C + r] >= 0xA0) {
    if (m[0x0F9E + r] & 0x80) m[0x0F9E + r] = 0;
    m[0x0F9C + r] = 0;
  }
}

// $03:E9CC for slot x (D = 0, binary mode): the side by the sign of the
// slot's value less the reference, masked by $03D1 into $03D9+x; a side
// left (or slot 9) builds record x + 1 through $03:EA0D, any other blanks
// it with $FF.
inline void side_mask(Ram& m, uint8_t x, const std::vector<uint8_t>& rom) {
  m[0x00] = 0x48;
  const uint16_t diff = (uint16_t)((m[0x79 + x] << 8 | m[0x021A + x]) - (m[0x071A] << 8 | m[0x071C]));
  m[0x01] = (uint8_t)diff;
  m[0x03D9 + x] = (uint8_t)((diff & 0x8000 || !diff ? 0x44 : 0x48) & m[0x03D1]);
  if (x == 9 || !m[0x03D9 + x])
    slot_bounds_record(m, x, 1, 1, rom);
  else
    for (int b = 0; b < 4; b++) m[0x0FA0 + (uint8_t)(4 * x) + b] = 0xFF;
}

// $03:FD58 (D = 0): output record y from slot x: the copied byte, the
// differences against $071C/$071A (unless dp $0E is set and $0219 is 0,
// which then becomes $28) and the word against dp $42 at $0E87 + 2y; the
// subtractions decimal when the caller left the decimal flag set.
inline void slot_record(Ram& m, uint8_t x, uint8_t y, bool decimal = false) {
  m[0x03B8 + y] = m[0x0237 + x];
  bool c = true;
  if (!m[0x0E] || m[0x0219]) {
    m[0x03AD + y] = (uint8_t)sbc(m[0x0219 + x], m[0x071C], 2, decimal, &c);
    m[0x03C1 + y] = (uint8_t)sbc(m[0x78 + x], m[0x071A], 2, decimal, &c);
  } else {
    m[0x0219] = 0x28;
  }
  m[0xE4] = m[0x0219 + x];
  m[0xE5] = m[0x0078 + x];
  c = true;
  put16(m, 0x0E87 + (uint8_t)(2 * y), sbc(w16(m, 0xE4), w16(m, 0x42), 4, decimal, &c));
}

// $03:FD4C with A = a for slot x (D = 0): dp $00 = x, then record y from
// slot a + x (an 8-bit add, decimal with the decimal flag).
inline void offset_record(Ram& m, uint8_t a, uint8_t x, uint8_t y, bool decimal = false) {
  m[0x00] = x;
  bool c = false;
  slot_record(m, (uint8_t)adc(a, x, 2, decimal, &c), y, decimal);
}

// $03:FD39 with X = the slot (D = 0): record 1 from slot X + 1, dp $00 = X.
inline void next_slot_record(Ram& m, uint8_t x, bool decimal = false) { offset_record(m, 1, x, 1, decimal); }

// $03:FD40 (X = dp $9E): records 4 and 5 from the two sub-slots
// [$9E] + $0D and [$9E] + 2 + $0D.
inline void sub_slot_records(Ram& m, bool decimal = false) {
  offset_record(m, 0x0D, m[0x9E], 4, decimal);
  offset_record(m, 0x0D, (uint8_t)(m[0x9E] + 2), 5, decimal);
}

// $03:F358 for index x (D = 0): entry 0 at $0800 + [$0B51 + x] from $03B1,
// $03BC and $03EA + x, its companion 2; the word dp $85+x:$0226+x less
// dp $42 into dp $E4, and the companion 3 when its high byte is set.
inline void one_entry(Ram& m, uint8_t x, bool decimal = false) {
  const uint8_t y = m[0x0B51 + x];
  m[0x0800 + y] = m[0x03B1];
  m[0x0801 + y] = m[0x03BC];
  m[0x0802 + y] = m[0x03EA + x] == 0xFC ? 0 : 2;
  m[0x0803 + y] = 0x2B;
  m[0x0C00 + y] = 2;
  bool c = true;
  put16(m, 0xE4, sbc((uint16_t)(m[0x85 + x] << 8 | m[0x0226 + x]), w16(m, 0x42), 4, decimal, &c));
  if (m[0xE5]) m[0x0C00 + y] = 3;
}

// $03:F3AC for index x (D = 0): four entries at $0800 + [$0B51 + x] in
// the order they are written, companions only ever set to 1; dp $00 left
// with d = [$03F3 + x] - $071C.
inline void four_entries(Ram& m, uint8_t x, bool decimal = false) {
  const uint8_t y = m[0x0B51 + x];
  const bool five = m[0x0F] == 5;
  m[0x00] = five ? 0x2C : 0x2A;
  const uint8_t q = (uint8_t)(m[0x00] | (m[0x09] & 0x0C) << 4);
  for (int k = 0; k < 4; k++) m[0x0802 + y + 4 * k] = five ? 0x75 : 0x84;
  for (int k = 0; k < 4; k++) m[0x0803 + y + 4 * k] = q;
  m[0x0801 + y] = m[0x0805 + y] = std::min<uint8_t>(m[0x03BC], 0xF0);
  m[0x0800 + y] = m[0x03B1];
  bool c = true;
  const uint8_t d = (uint8_t)sbc(m[0x03F3 + x], m[0x071C], 2, decimal, &c);
  m[0x00] = d;
  auto chained = [&](uint8_t b) {
    bool k = true;
    uint8_t v = (uint8_t)sbc(d, b, 2, decimal, &k);
    v = (uint8_t)adc(v, d, 2, decimal, &k);
    return (uint8_t)adc(v, 6, 2, decimal, &k);
  };
  m[0x0804 + y] = chained(m[0x03B1]);
  m[0x0809 + y] = m[0x080D + y] = std::min<uint8_t>(m[0x03BD], 0xF0);
  m[0x0808 + y] = m[0x03B2];
  m[0x080C + y] = chained(m[0x03B2]);
  if (m[0x03D4] & 0x80) m[0x0801 + y] = m[0x0805 + y] = 0xF0;
  if (m[0x03D4]) m[0x0C00 + y] = m[0x0C08 + y] = 1;
  if (m[0x03D5]) m[0x0C04 + y] = m[0x0C0C + y] = 1;
}

// $05:DC7E for object x: the burst captured at the object and restarted
// at phase 0 with six calls left.
inline void burst_capture(Ram& m, uint8_t x) {
  m[0x0E6D] = (uint8_t)(m[0x0248 + x] + 4);
  m[0x0E70] = m[0x022A + x];
  m[0x0E71] = m[0x0089 + x];
  m[0x0E6E] = 6;
  m[0x0E6F] = 0;
}

// $05:DC6F: a horizontal byte of $F8 or more marks the slots at y and y + 4.
inline void burst_mark(Ram& m, uint8_t a, uint16_t y) {
  if (a >= 0xF8) m[0x0C00 + y] = m[0x0C04 + y] = 1;
}

// $05:DB49 (direct page at d, binary mode): the burst's screen position,
// its phase's sprites from $0800 + [$0B53] and the phase's count stepped.
inline void burst(Ram& m, const std::vector<uint8_t>& rom, uint16_t d = 0) {
  auto b = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  auto next_count = [&] {
    if (--m[0x0E6E] == 0) {
      m[0x0E6E] = 6;
      m[0x0E6F]++;
    }
  };
  uint16_t y = m[0x0B53];
  const uint16_t screen = (uint16_t)(w16(m, 0x0E70) - w16(m, (uint16_t)(d + 0x42)));
  put16(m, 0x0E6B, screen);
  const uint8_t lo = (uint8_t)screen, p = m[0x0E6F];
  if (p == 0) {
    m[0x0801 + y] = m[0x0E6D];
    burst_mark(m, lo, y);
    m[0x0800 + y] = lo;
    m[0x0802 + y] = 0x26;
    m[0x0803 + y] = 0x29;
    return next_count();
  }
  if (p >= 6) return;
  const uint8_t l = (uint8_t)(b(0x05DC35 + p) + lo), t = (uint8_t)(b(0x05DC41 + p) + m[0x0E6D]);
  const uint8_t r = (uint8_t)(b(0x05DC3B + p) + lo);
  m[0x0800 + y] = m[0x0804 + y] = l;
  burst_mark(m, l, y);
  m[0x0801 + y] = m[0x0809 + y] = t;
  m[0x0805 + y] = m[0x080D + y] = (uint8_t)(t + 8);
  m[0x0808 + y] = m[0x080C + y] = r;
  burst_mark(m, r, y);
  for (int k = 0; k < 4; k++, y += 4) {
    m[0x0802 + y] = b(0x05DC47 + 4 * (p - 1) + k);
    m[0x0803 + y] = b(0x05DC5B + 4 * (p - 1) + k);
  }
  m[(uint16_t)(d + 0x04)] = 0xFF;
  next_count();
}

// $05:DCA0 for object x (direct page at d, binary mode): the object's
// sprite in its rising form, or in the third form (which ends there), then
// the burst.
inline void object_sprite(Ram& m, uint8_t x, const std::vector<uint8_t>& rom, uint16_t d = 0) {
  auto dp = [&](int off) -> uint8_t& { return m[(uint16_t)(d + off)]; };
  const uint16_t y = m[0x0B62 + x];
  if (dp(0x39 + x) >= 2) {
    if (!(dp(0x09) & 1)) m[0x0248 + x]--;
    m[0x0801 + y] = m[0x0248 + x];
    m[0x0800 + y] = m[0x03B3];
    m[0x0C00 + y] = 2;
    m[0x0803 + y] = 0x23;
    m[0x0802 + y] = 0x2E;
  } else if (dp(0xB1 + x) & 0x80) {
    m[0x0801 + y] = m[0x0248 + x];
    const uint8_t h = dp(0xE4) = (uint8_t)(m[0x03B3] - 4);
    m[0x0C00 + y] = h >= 0xF0 ? 3 : 2;
    m[0x0800 + y] = h;
    m[0x0802 + y] = rom[Prog2Image::offset(0x05DC9C + ((dp(0x09) >> 1) & 3))];
    m[0x0803 + y] = 0x28;
    return;
  }
  burst(m, rom, d);
}

// $05:DD07 for object x (direct page at d, binary mode): the object's
// sprite from the four-frame tables, its state byte (of object [dp $9E])
// cleared by the $03D6 condition.
inline void four_frame_sprite(Ram& m, uint8_t x, const std::vector<uint8_t>& rom, uint16_t d = 0) {
  auto b = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  auto dp = [&](int off) -> uint8_t& { return m[(uint16_t)(d + off)]; };
  const uint16_t y = m[0x0B62 + x];
  const uint8_t k = m[0x0747] ? 0 : (dp(0x39 + x) & 0x7F) == 1 ? (dp(0x09) >> 2) & 3 : 0;
  m[0x0801 + y] = (uint8_t)(m[0x03BE] + b(0x05DCEF + k));
  const uint16_t p = (uint16_t)(b(0x05DCEB + k) + w16(m, 0x0E93) - 8);
  dp(0xE4) = (uint8_t)p;
  dp(0xE5) = (uint8_t)(p >> 8);
  m[0x0800 + y] = (uint8_t)p;
  m[0x0C00 + y] = p >> 8 ? 3 : 2;
  m[0x0802 + y] = b(0x05DCFB + k);
  m[0x0803 + y] = b(0x05DD03 + k);
  if ((m[0x03D6] & 0x0F) == 0x0F || (m[0x03D6] & 0xF0)) dp(0x39 + dp(0x9E)) = 0;
}

// $05:CCB1 (direct page at d): child slot [$0F4E] set up from parent slot
// [$0368], its value from the table $05:CCAF by the limit $05:CCAB.
inline void child_slot(Ram& m, const std::vector<uint8_t>& rom, uint16_t d) {
  auto b = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  const uint8_t p = m[0x0368], q = m[0x0F4E];
  m[0x021A + q] = (uint8_t)(m[0x021A + p] - 0x0E);
  m[(uint16_t)(d + 0x79 + q)] = m[0x0079 + p];
  m[0x0238 + q] = (uint8_t)(m[0x0238 + p] + 8);
  const uint8_t i = m[0x07B7 + q] & 3;
  m[0x041D + q] = i;
  m[0x043D + q] = b(0x05CCAF + (b(0x05CCAB + i) >= m[0x0238 + q] ? 1 : 0));
  m[0x06CB] = 0;
  m[0x0490 + q] = 8;
  m[(uint16_t)(d + 0xBC + q)] = 1;
  m[(uint16_t)(d + 0x10 + q)] = 1;
  m[0x0402 + q] = 0;
  m[(uint16_t)(d + 0x29 + q)] = 0;
}

// $05:EAA0 for slot x (D = 0): the first entry at $08F0 from the slot's
// position + $10 less the reference at dp $42, its tile cycling with dp
// $09; with $070F set the second and third, 4 and 12 pixels on, from the
// pair $010F picks; the three extra-bits bytes and dp $DD.
inline void three_sprites(Ram& m, uint8_t x, const std::vector<uint8_t>& rom, bool decimal = false) {
  auto byte = [&](uint32_t a24) { return rom[Prog2Image::offset(a24)]; };
  bool c = false;
  uint16_t p = adc((uint16_t)(m[0x021A + x] | m[0x79 + x] << 8), 0x0010, 4, decimal, &c);
  c = true;
  p = sbc(p, (uint16_t)(m[0x42] | m[0x43] << 8), 4, decimal, &c);
  c = false;
  const uint16_t p4 = adc(p, 4, 4, decimal, &c);
  c = false;
  const uint16_t p12 = adc(p4, 8, 4, decimal, &c);
  put16(m, 0xE4, p);
  put16(m, 0xE6, p4);
  put16(m, 0xE8, p12);
  m[0x08F0] = m[0xE4];
  m[0x08F1] = m[0x0238 + x];
  m[0x08F3] = 0x2B;
  uint8_t f = (m[0x09] & 0x18) >> 3;
  if (f == 3) f = 1;
  m[0x08F2] = byte(0x05EA9D + f);
  if (m[0x070F]) {
    x = (uint8_t)(2 * m[0x010F]);
    m[0x08F4] = m[0xE6];
    m[0x08F8] = m[0xE8];
    m[0x08F5] = m[0x08F9] = m[0x010D];
    m[0x08F6] = byte(0x05EA93 + x);
    m[0x08FA] = byte(0x05EA94 + x);
    m[0x08F7] = m[0x08FB] = 0x22;
    if (x < 4) m[0x08FB] = 0x23;
  }
  m[0x0CF0] = 2 | (m[0xE5] ? 1 : 0);
  m[0x0CF4] = m[0xE7] ? 1 : 0;
  m[0xDD] = x < 4 ? 2 : 0;
  m[0x0CF8] = m[0xDD] | (m[0xE9] ? 1 : 0);
}

}  // namespace callee_model
