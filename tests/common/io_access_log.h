// The ordered log of a run's bus accesses to the hardware: every write to
// the I/O registers and every read of them or of battery RAM, in the order
// the bus takes them (the CPU record's I/O write and read hooks), for the
// tests that hold a routine's steps where they order reads among writes.
// The writes alone are kept as well, for the write lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/cpu_state.h"

// One access: 'r' or 'w'; an I/O register by its address (every system bank
// reaches the same registers), a battery-RAM byte by bank and address; the
// byte. An expected read may leave the byte open (-1: a status bit the
// beam decides).
struct IoAccess {
  char kind;
  uint32_t addr;
  int16_t value;
  bool operator==(const IoAccess& o) const {
    return kind == o.kind && addr == o.addr && (value < 0 || o.value < 0 || value == o.value);
  }
};
using IoAccesses = std::vector<IoAccess>;

inline IoAccess io_read(uint32_t addr, int16_t value = -1) { return {'r', addr, value}; }
inline IoAccess io_write(uint16_t addr, uint8_t value) { return {'w', addr, value}; }

inline std::string io_access_text(const IoAccess& a) {
  char buf[32];
  if (a.value < 0)
    std::snprintf(buf, sizeof buf, "%c $%X", a.kind, a.addr);
  else
    std::snprintf(buf, sizeof buf, "%c $%X=$%02X", a.kind, a.addr, a.value);
  return buf;
}

// Writes as accesses, in their order.
inline IoAccesses io_as_accesses(const std::vector<std::pair<uint16_t, uint8_t>>& writes) {
  IoAccesses out;
  for (auto [addr, value] : writes) out.push_back(io_write(addr, value));
  return out;
}

// The writes as accesses with a routine's reads where its steps put them:
// head first, then read just before each write to before_reg.
inline IoAccesses io_writes_with_reads(const std::vector<std::pair<uint16_t, uint8_t>>& writes,
                                       const IoAccesses& head, uint16_t before_reg, IoAccess read) {
  IoAccesses out = head;
  for (auto [addr, value] : writes) {
    if (addr == before_reg) out.push_back(read);
    out.push_back(io_write(addr, value));
  }
  return out;
}

// "" when the log holds want's accesses in want's order, with any others
// between them; else the first that does not come.
inline std::string io_in_order(const IoAccesses& log, const IoAccesses& want) {
  size_t at = 0;
  for (size_t k = 0; k < want.size(); k++) {
    while (at < log.size() && !(log[at] == want[k])) at++;
    if (at == log.size())
      return "access " + std::to_string(k) + " of the list (" + io_access_text(want[k]) + ") does not come" +
             (k ? " after the one before it" : "");
    at++;
  }
  return "";
}

// The log with each run of reads of one address (a wait's polls) as the
// last read of the run, the one that ended the wait.
inline IoAccesses io_polls_folded(const IoAccesses& log) {
  IoAccesses out;
  for (const IoAccess& a : log) {
    if (!out.empty() && a.kind == 'r' && out.back().kind == 'r' && out.back().addr == a.addr)
      out.back() = a;
    else
      out.push_back(a);
  }
  return out;
}

inline void PrintTo(const IoAccess& a, std::ostream* os) { *os << io_access_text(a); }

struct IoAccessLog {
  static IoAccesses& accesses() {
    static IoAccesses log;
    return log;
  }
  static std::vector<std::pair<uint16_t, uint8_t>>& writes() {
    static std::vector<std::pair<uint16_t, uint8_t>> log;
    return log;
  }
  static void start() {
    accesses().clear();
    writes().clear();
    cpu_set_io_write_hook([](uint8_t, uint16_t addr, uint8_t value) {
      accesses().push_back(io_write(addr, value));
      writes().emplace_back(addr, value);
    });
    cpu_set_io_read_hook([](uint8_t bank, uint16_t addr, uint8_t value) {
      const bool io = !(bank & 0x40) && addr >= 0x2000 && addr < 0x6000;
      accesses().push_back(io_read(io ? addr : (uint32_t)bank << 16 | addr, value));
    });
  }
  static void stop() {
    cpu_set_io_write_hook(nullptr);
    cpu_set_io_read_hook(nullptr);
  }
  // The reads of the log alone, in their order.
  static IoAccesses reads() {
    IoAccesses out;
    for (const IoAccess& a : accesses())
      if (a.kind == 'r') out.push_back(a);
    return out;
  }
};
