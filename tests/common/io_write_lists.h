// Ordered lists of register writes as the routines' steps give them, and
// the compare of a run's log with one. A list is a row of groups: the
// groups come in their order, and inside a group marked any_order the
// writes may come in any order (a step that says only "programmed through
// $4302-$4306, then started"). Also the write lists of the bank $04
// services both programs' routines call, written from their steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using IoWrites = std::vector<std::pair<uint16_t, uint8_t>>;

struct IoWriteGroup {
  IoWrites writes;
  bool any_order = false;
};
using IoWriteList = std::vector<IoWriteGroup>;

inline void io_list_add(IoWriteList& l, const IoWrites& w) { l.push_back({w, false}); }
inline void io_list_any_order(IoWriteList& l, const IoWrites& w) { l.push_back({w, true}); }

// "" when the log is the list; otherwise where and how they part.
inline std::string io_writes_mismatch(const IoWrites& got, const IoWriteList& want) {
  auto text = [](const IoWrites& w, size_t from, size_t n) {
    std::string out;
    char buf[16];
    for (size_t i = from; i < from + n && i < w.size(); i++) {
      std::snprintf(buf, sizeof buf, " $%04X=$%02X", w[i].first, w[i].second);
      out += buf;
    }
    return out;
  };
  size_t at = 0;
  for (size_t g = 0; g < want.size(); g++) {
    const IoWrites& w = want[g].writes;
    IoWrites seen(got.begin() + (long)std::min(at, got.size()),
                  got.begin() + (long)std::min(at + w.size(), got.size()));
    IoWrites expect = w;
    if (want[g].any_order) {
      std::sort(seen.begin(), seen.end());
      std::sort(expect.begin(), expect.end());
    }
    if (seen != expect)
      return "group " + std::to_string(g) + " at write " + std::to_string(at) + ": got" +
             text(got, at, w.size()) + ", want" + text(w, 0, w.size());
    at += w.size();
  }
  if (at != got.size()) return std::to_string(got.size() - at) + " more writes:" + text(got, at, 8);
  return "";
}

// VMADD or a channel's count as one 16-bit store, low byte first.
inline void io_word(IoWrites& w, uint16_t reg, uint16_t v) {
  w.insert(w.end(), {{reg, (uint8_t)v}, {(uint16_t)(reg + 1), (uint8_t)(v >> 8)}});
}

// One pass of the bank $04 fills (channel 0 from the fixed source byte at
// $00:0000): $4300 = $1808 as one word, 16-bit zeros to $4302 and $4304,
// then the count.
inline void io_fill_channel(IoWrites& w, uint16_t n) {
  w.insert(w.end(), {{0x4300, 0x08}, {0x4301, 0x18}, {0x4302, 0}, {0x4303, 0}, {0x4304, 0}, {0x4305, 0}});
  io_word(w, 0x4305, n);
}

// $04:80AE: words $5800-$59FF from two passes, the count written again
// after the first start.
inline IoWrites io_writes_80AE() {
  IoWrites w{{0x2115, 0x00}};
  io_word(w, 0x2116, 0x5800);
  io_fill_channel(w, 0x0200);
  w.push_back({0x420B, 0x01});
  io_word(w, 0x4305, 0x0200);
  io_word(w, 0x2116, 0x5800);
  w.insert(w.end(), {{0x2115, 0x80}, {0x4301, 0x19}, {0x420B, 0x01}});
  return w;
}

// A copy record of a VRAM list player, program 2's $03:9BBC or program 4's
// $0D:977C (the same steps), for the list at base (at list offset y, VRAM
// word vram, l bytes, byte 2's bit 7 as col): the channel-1 mode and
// port, the VRAM address, the count, the source, VMAIN, the start.
inline void io_copy_record(IoWrites& w, uint16_t base, uint16_t y, uint16_t vram, uint16_t l, uint8_t col) {
  const uint16_t src = (uint16_t)(base + y + 4);
  w.insert(w.end(), {{0x4310, 0x01}, {0x4311, 0x18}});
  io_word(w, 0x2116, vram);
  io_word(w, 0x4315, l);
  io_word(w, 0x4312, src);
  w.insert(w.end(), {{0x2115, (uint8_t)(col | 0x80)}, {0x420B, 0x02}});
}

// A fill record: the low bytes from the fixed source (VMAIN 0), then the
// high bytes from the next one.
inline void io_fill_record(IoWrites& w, uint16_t base, uint16_t y, uint16_t vram, uint16_t l) {
  const uint16_t src = (uint16_t)(base + y + 4), half = (uint16_t)((l + 1) >> 1);
  w.insert(w.end(), {{0x4310, 0x09}, {0x4311, 0x18}});
  io_word(w, 0x2116, vram);
  io_word(w, 0x4315, l);
  io_word(w, 0x4312, src);
  io_word(w, 0x4315, half);
  w.insert(w.end(), {{0x4310, 0x08}, {0x2115, 0x00}, {0x420B, 0x02}, {0x4311, 0x19}});
  io_word(w, 0x4312, (uint16_t)(src + 1));
  io_word(w, 0x2116, vram);
  io_word(w, 0x4315, half);
  w.insert(w.end(), {{0x2115, 0x80}, {0x420B, 0x02}});
}

// The OAM upload of both programs' vertical-blank code (program 2's
// $03:9B1D, program 4's $0D:96DD; the direct page at $4300): DMAP0, OAMADD
// 0 as one word, BBAD0 with the source's low byte as one word, the
// source's high byte with the bank, the count $0220, the start, then
// OAMADDH $80 and OAMADDL 0.
inline void io_oam_upload(IoWrites& w) {
  w.insert(w.end(), {{0x4300, 0x00},
                     {0x2102, 0x00},
                     {0x2103, 0x00},
                     {0x4301, 0x04},
                     {0x4302, 0x00},
                     {0x4303, 0x08},
                     {0x4304, 0x00},
                     {0x4305, 0x20},
                     {0x4306, 0x02},
                     {0x420B, 0x01},
                     {0x2103, 0x80},
                     {0x2102, 0x00}});
}

// A queued VRAM transfer of the same routines on channel 0: VMADD as one
// word, DMAP0 $01 with BBAD0 $18 as one word, the source, its bank, the
// count, the start.
inline void io_queued_transfer(IoWrites& w, uint16_t vram, uint32_t source, uint16_t bytes) {
  io_word(w, 0x2116, vram);
  w.insert(w.end(), {{0x4300, 0x01}, {0x4301, 0x18}});
  io_word(w, 0x4302, (uint16_t)source);
  w.emplace_back(0x4304, (uint8_t)(source >> 16));
  io_word(w, 0x4305, bytes);
  w.emplace_back(0x420B, 0x01);
}

// $04:FDC4: two zeros to each of BG1-BG3's scroll registers, $210D to $2112.
inline IoWrites io_writes_FDC4() {
  IoWrites w;
  for (uint16_t r = 0x210D; r <= 0x2112; r++) w.insert(w.end(), {{r, 0}, {r, 0}});
  return w;
}
