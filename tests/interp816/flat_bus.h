// A flat 16 MiB test bus for Interp816 with an access log and optional
// word hooks that record what they were offered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interp/interp816.h"

struct BusAccess {
  char kind;  // 'r' byte read, 'w' byte write, 'R' word hook read, 'W' word hook write
  uint32_t lo;
  uint32_t hi;  // word hooks only
  uint16_t value;
  int rmw;  // word hook writes only
  bool operator==(const BusAccess&) const = default;
};

struct FlatBus {
  std::vector<uint8_t> mem = std::vector<uint8_t>(1u << 24, 0);
  std::vector<BusAccess> log;
  bool hooks_accept = true;
  // The read word hook as an owner that sets fetch_word_hook builds it: the
  // two byte reads, logged as such. decline_odd turns down words at odd
  // low addresses, so that callers fall back to byte reads there.
  bool word_reads_as_bytes = false;
  bool decline_odd = false;
  uint64_t word_reads_taken = 0;

  static uint8_t read(void* ctx, uint32_t a) {
    auto* b = static_cast<FlatBus*>(ctx);
    uint8_t v = b->mem[a & 0xFFFFFF];
    b->log.push_back({'r', a, 0, v, 0});
    return v;
  }
  static void write(void* ctx, uint32_t a, uint8_t v) {
    auto* b = static_cast<FlatBus*>(ctx);
    b->mem[a & 0xFFFFFF] = v;
    b->log.push_back({'w', a, 0, v, 0});
  }
  static bool read_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t* out) {
    auto* b = static_cast<FlatBus*>(ctx);
    if (!b->hooks_accept) return false;
    if (b->word_reads_as_bytes) {
      if (b->decline_odd && (lo & 1)) return false;
      b->word_reads_taken++;
      const uint16_t l = read(ctx, lo);
      *out = (uint16_t)(l | read(ctx, hi) << 8);
      return true;
    }
    *out = (uint16_t)(b->mem[lo & 0xFFFFFF] | b->mem[hi & 0xFFFFFF] << 8);
    b->log.push_back({'R', lo, hi, *out, 0});
    return true;
  }
  static bool write_word(void* ctx, uint32_t lo, uint32_t hi, uint16_t v, int32_t rmw) {
    auto* b = static_cast<FlatBus*>(ctx);
    if (!b->hooks_accept) return false;
    b->mem[lo & 0xFFFFFF] = (uint8_t)v;
    b->mem[hi & 0xFFFFFF] = (uint8_t)(v >> 8);
    b->log.push_back({'W', lo, hi, v, rmw});
    return true;
  }

  void poke(uint32_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) mem[a++ & 0xFFFFFF] = v;
  }
  uint16_t peek16(uint32_t a) const { return (uint16_t)(mem[a] | mem[(a + 1) & 0xFFFFFF] << 8); }
  std::vector<BusAccess> writes() const {
    std::vector<BusAccess> w;
    for (const auto& e : log)
      if (e.kind == 'w' || e.kind == 'W') w.push_back(e);
    return w;
  }
};

struct CpuDeleter {
  void operator()(Interp816* c) const { interp816_free(c); }
};
using CpuPtr = std::unique_ptr<Interp816, CpuDeleter>;

inline CpuPtr make_cpu(FlatBus& bus, bool word_hooks = false) {
  CpuPtr c(interp816_init(&bus, &FlatBus::read, &FlatBus::write));
  if (word_hooks) {
    c->read_word_hook = &FlatBus::read_word;
    c->write_word_hook = &FlatBus::write_word;
  }
  return c;
}

// Native mode with the given P; registers zero, S = $01FF, PC = $00:8000.
inline void set_native(Interp816* c, uint8_t p) {
  c->flag_e = 0;
  interp816_setFlags(c, p);
  c->sp = 0x01FF;
  c->pc = 0x8000;
}
