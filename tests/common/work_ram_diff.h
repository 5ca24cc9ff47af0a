// Work RAM before and after a guest routine: a copy of all 128 KiB, and
// the offsets that changed outside the stack and the ranges a test
// allows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/cpu_state.h"

// The cells the guest stack of these tests can reach: it starts at $01F0
// or above and never runs 112 bytes deep. The rest of page 1 holds game
// cells (the digit addend $0144-$014A) and is compared like any other.
inline bool work_ram_in_stack(uint32_t a) { return a >= 0x0180 && a < 0x0200; }

inline std::vector<uint8_t> work_ram_now() { return std::vector<uint8_t>(g_ram, g_ram + 0x20000); }

// The given ranges are inclusive.
inline std::vector<uint32_t> work_ram_changed_outside(const std::vector<uint8_t>& before,
                                                      std::initializer_list<std::pair<uint32_t, uint32_t>> allowed) {
  std::vector<uint32_t> out;
  for (uint32_t a = 0; a < 0x20000; a++) {
    if (g_ram[a] == before[a] || work_ram_in_stack(a)) continue;
    bool ok = false;
    for (auto [first, last] : allowed) ok |= a >= first && a <= last;
    if (!ok) out.push_back(a);
  }
  return out;
}

// The offsets outside the stack where work RAM differs from want (a
// model of what a routine leaves), at most limit of them.
inline std::vector<uint32_t> work_ram_differs_from(const std::vector<uint8_t>& want, size_t limit = 8) {
  std::vector<uint32_t> out;
  for (uint32_t a = 0; a < 0x20000 && out.size() < limit; a++)
    if (!work_ram_in_stack(a) && g_ram[a] != want[a]) out.push_back(a);
  return out;
}

// The same differences as text, each cell with its value and the model's
// (the first `shown` of them), "" when every cell agrees.
inline std::string work_ram_mismatch(const std::vector<uint8_t>& want, size_t shown = 8) {
  static const char hex[] = "0123456789ABCDEF";
  const std::vector<uint32_t> cells = work_ram_differs_from(want, shown + 1);
  std::string out;
  for (size_t n = 0; n < cells.size(); n++) {
    if (n == shown) {
      out += " ...";
      break;
    }
    const uint32_t a = cells[n];
    out += " $";
    for (int s = 16; s >= 0; s -= 4)
      if (s < 16 || a >> 16) out += hex[(a >> s) & 15];
    out += std::string(" is $") + hex[g_ram[a] >> 4] + hex[g_ram[a] & 15] + ", want $" + hex[want[a] >> 4] +
           hex[want[a] & 15] + ";";
  }
  return out;
}
