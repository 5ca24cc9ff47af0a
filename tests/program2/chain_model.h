// A model of what program 2's adjustment chain $03:AFEA-$03:B128 and its
// tail $03:B129 leave in work RAM, written from their descriptions, for the
// tests of the chain and of the state routines that run it.
#pragma once

#include <cstdint>
#include <vector>

#include "callee_models.h"
#include "tests/common/bank04_service_models.h"

namespace chain_model {

using callee_model::Ram;

enum Entry { kAFEA, kAFF4, kB010, kB035 };

// $03:B248: the closing stores.
inline void closing(Ram& m) {
  m[0x0E7F] = m[0x0E67] = 1;
  m[0x0772] = m[0x0722] = 0;
}

struct Chain {
  const std::vector<uint8_t>& rom;
  uint8_t gate;                    // $70:0007
  std::vector<uint16_t> counters;  // where stand-ins for the tail's calls count
  uint8_t byte(uint32_t a24) const { return rom[Prog2Image::offset(a24)]; }

  // Work RAM after the chain entered at e with A = a (binary mode, D = 0),
  // from its description: phases 1-7, then the code from $B12C or the tail
  // call of $B129. The stand-ins of $03:FD9C, $03:FD13, $03:EA2D and $03:E309 at most count
  // (in counters); $03:FE1E's flag byte is 0.
  void chain(Ram& m, Entry e, uint8_t a) const {
    if (e == kAFEA) m[0x0FF4] = a;
    if (e <= kAFF4) {
      m[0x0B7A] = e == kAFEA;
      if (m[0x0F] != 0x0B) {
        if (!m[0x5C] && !(m[0xBB] == 1 && m[0x0237] < 0xD0)) m[0x0FF4] = 0;
        split(m);
      }
    } else if (e == kB010) {
      split(m);
    }
    const uint8_t f = m[0x0FF4];
    if (!gate) return tail(m, true);
    const uint8_t power = m[0x0FF8 + m[0x0EC3]];
    if (power & 0xC0) {
      m[0x0754] = 0;
      m[0x0756] = (power & 0x80) ? 1 : 2;
    }
    if (m[0x0FF6] & 0x20) {
      m[0x0E73] ^= 0x20;
      m[0x0716] = m[0x0E73] >> 5;
    }
    if (!m[0x0E73]) return tail(m, true);
    m[0x07AF] = 0x10;
    if ((m[0x0FF8 + m[0x0753]] & 0x10) && !(m[0x09] & 7)) {
      if (f & 1) {
        m[0x07EA] = m[0x07EB] = m[0x07E9] = 9;
      } else if (f & 2) {
        m[0x07EA] = m[0x07EB] = m[0x07E9] = m[0x0E73] = 0;
      } else if (!(f & 4) && (f & 8)) {
        bank04_model::lives_up(m);
      }
    } else {
      if (!(m[0x09] & 7) && (f & 0x80)) {
        m[0x0754] ^= 1;
        m[0x0756] ^= 2;
        callee_model::fixed_colour(m, rom);
      }
      auto step = [&](uint8_t sel, uint32_t lo, uint32_t hi) {
        const uint16_t v = (uint16_t)((m[hi] << 8 | m[lo]) + (byte(0x03AFE7 + sel) << 8 | byte(0x03AFE5 + sel)));
        m[lo] = (uint8_t)v;
        m[hi] = (uint8_t)(v >> 8);
      };
      if (f & 3) {
        m[0x0202] = m[0x0C];
        step(f & 3, 0x0219, 0x78);
      }
      if (f & 0x0C) step((f >> 2) & 3, 0x0237, 0xBB);
    }
    tail(m, false);
  }
  static void split(Ram& m) {
    const uint8_t f = m[0x0FF4];
    m[0x0A] = f & 0xC0;
    m[0x0C] = f & 0x03;
    m[0x0B] = f & 0x0C;
    if ((f & 4) && !m[0x28] && m[0x0C]) m[0x0C] = m[0x0B] = 0;
  }
  // $03:B373 with dp $28 = 3 and $070B set: $0714, then $03:B4AD's step.
  void cases(Ram& m) const {
    if (m[0x0754])
      m[0x0714] = 0;
    else if (!m[0x28])
      m[0x0714] = m[0x0B] & 4;
    ASSERT_EQ(m[0x28], 3) << "the model takes $03:B4AD's case 3 only";
    ASSERT_NE(m[0x070B], 0) << "the model runs no case routine";
    callee_model::step_setup(m, rom);
  }
  // $03:B129 (entered) or the code from $B12C.
  void tail(Ram& m, bool entered) const {
    if (entered) cases(m);
    m[0x048F] = m[0x0754] ? 1 : m[0x0714] ? 2 : 0;
    if (m[0x5D]) m[0x46] = (m[0x5D] & 0x80) ? 2 : 1;
    advance(m);
    for (uint16_t cnt : counters) m[cnt]++;
    const uint8_t s = m[0x0F];
    if (m[0x0237] >= 0x40 && s >= 4 && s != 5 && s != 7)
      m[0x0256] = (uint8_t)((m[0x0256] & 0xCE) | (s == 0x0B ? 0x30 : 0x20));
    const uint8_t b = m[0xBB];
    auto below = [&](uint8_t k) { return ((uint8_t)(b - k) & 0x80) != 0; };
    if (below(2)) return;
    m[0x0723] = 1;
    m[0x07] = 4;
    if (!m[0x0759] && m[0x0743]) {
      if (below(4)) return;
      m[0x0758] = 0;
      m[0x0752] = 2;  // $03:B1FD, then $03:B248
      closing(m);
      m[0x0752]++;
    } else if (m[0x0F] == 0x0B) {
      if (!below(4) && !m[0x07B1]) m[0x0F] = 6;
    } else if (!m[0x0712]) {
      m[0x0712] = 1;
      m[0x1602] = 9;
      m[0x0E67] = b;
      m[0x0754] = 1;
      m[0x0756] = 0;
      m[0x07] = 6;
    } else {
      m[0x07] = 6;
      if (!below(6) && !m[0x07B1]) m[0x0F] = 6;
    }
  }
  // $03:AE4E with the check's flag byte 0: W and dp $5D alone; its sums in
  // the caller's decimal mode.
  static void advance(Ram& m, bool decimal = false) {
    auto add = [decimal](uint16_t a, uint16_t b, int nibbles) {
      bool c = false;
      return callee_model::adc(a, b, nibbles, decimal, &c);
    };
    m[0x06FF] = (uint8_t)add(m[0x06FF], m[0x03A1], 2);
    const uint8_t sum = m[0x06FF];
    if (m[0x0723] || m[0x0755] < 0x50 || m[0x078D] || (((uint8_t)(sum - 1)) & 0x80)) {
      m[0x0775] = 0;
    } else {
      const uint8_t y = m[0x0755] >= 0x70 ? sum : sum >= 2 ? (uint8_t)(sum - 1) : 1;
      m[0x0775] = y;
      m[0x073D] = (uint8_t)add(m[0x073D], y, 2);
      const uint16_t v = add((uint16_t)(m[0x071A] << 8 | m[0x071C]), y, 4);
      callee_model::put16(m, 0x0EFD, (uint16_t)(v >> 1));
      callee_model::put16(m, 0x0EEE, (uint16_t)(v >> 2));
      m[0x071C] = m[0x073F] = m[0x42] = (uint8_t)v;
      m[0x071A] = m[0x43] = m[0x01] = (uint8_t)(v >> 8);
      m[0x0778] = (uint8_t)((m[0x0778] & 0xFE) | ((v >> 8) & 1));
      bool c = false;
      m[0x071D] = (uint8_t)callee_model::adc((uint8_t)v, 0xFF, 2, decimal, &c);
      m[0x071B] = (uint8_t)callee_model::adc((uint8_t)(v >> 8), 0, 2, decimal, &c);
      m[0x07A1] = 8;
    }
    m[0x00] = 0;
    m[0x03A1] = 0;
  }
};

}  // namespace chain_model
