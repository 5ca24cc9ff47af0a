// Table-driven instruction cases. A case names its initial state and its
// expected changes in a small text form:
//   registers  A= X= Y= S= D= DB= PB= PC= P= (hex)  E=0|1
//   memory     @addr=b0,b1,...  (hex; consecutive bytes from addr)
//   expected   the same keys plus cyc=N (decimal) and steps=N
// Unnamed registers must keep their values; PC defaults to the byte after
// the code; every byte written must be named by an expected @ entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/interp816/flat_bus.h"

struct InsnCase {
  const char* name;
  const char* init;
  std::vector<uint8_t> code;
  const char* expect;
};

struct CpuView {
  uint16_t a = 0, x = 0, y = 0, s = 0x01FF, d = 0, pc = 0x8000;
  uint8_t db = 0, pb = 0, p = 0x30, e = 0;
  bool pc_given = false;
  int cycles = -1;
  int steps = 1;
  std::map<uint32_t, uint8_t> mem;
};

inline void parse_view(const char* text, CpuView& v) {
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    size_t eq = tok.find('=');
    ASSERT_NE(eq, std::string::npos) << "bad token " << tok;
    std::string key = tok.substr(0, eq), val = tok.substr(eq + 1);
    if (key[0] == '@') {
      uint32_t addr = (uint32_t)std::strtoul(key.c_str() + 1, nullptr, 16);
      std::istringstream bytes(val);
      std::string b;
      while (std::getline(bytes, b, ',')) v.mem[addr++ & 0xFFFFFF] = (uint8_t)std::strtoul(b.c_str(), nullptr, 16);
      continue;
    }
    unsigned long n = std::strtoul(val.c_str(), nullptr, key == "cyc" || key == "steps" ? 10 : 16);
    if (key == "A") v.a = (uint16_t)n;
    else if (key == "X") v.x = (uint16_t)n;
    else if (key == "Y") v.y = (uint16_t)n;
    else if (key == "S") v.s = (uint16_t)n;
    else if (key == "D") v.d = (uint16_t)n;
    else if (key == "DB") v.db = (uint8_t)n;
    else if (key == "PB") v.pb = (uint8_t)n;
    else if (key == "PC") {
      v.pc = (uint16_t)n;
      v.pc_given = true;
    } else if (key == "P") v.p = (uint8_t)n;
    else if (key == "E") v.e = (uint8_t)n;
    else if (key == "cyc") v.cycles = (int)n;
    else if (key == "steps") v.steps = (int)n;
    else FAIL() << "unknown key " << key;
  }
}

inline void run_case(const InsnCase& tc, bool word_hooks = false) {
  SCOPED_TRACE(tc.name);
  CpuView in, want;
  parse_view(tc.init, in);
  want = in;
  want.mem.clear();
  want.pc_given = false;
  parse_view(tc.expect, want);
  if (!want.pc_given) want.pc = (uint16_t)(in.pc + tc.code.size());

  FlatBus bus;
  CpuPtr c = make_cpu(bus, word_hooks);
  for (auto [a, b] : in.mem) bus.mem[a] = b;
  uint32_t at = (uint32_t)in.pb << 16 | in.pc;
  for (uint8_t b : tc.code) {
    bus.mem[at] = b;
    at = (at & 0xFF0000) | ((at + 1) & 0xFFFF);
  }
  c->a = in.a;
  c->x = in.x;
  c->y = in.y;
  c->dp = in.d;
  c->db = in.db;
  c->pb = in.pb;
  c->pc = in.pc;
  c->flag_e = in.e;
  interp816_setFlags(c.get(), in.p);
  c->sp = in.s;

  int cycles = 0;
  for (int i = 0; i < want.steps; i++) cycles += interp816_runOpcode(c.get());

  EXPECT_EQ(c->a, want.a) << "A";
  EXPECT_EQ(c->x, want.x) << "X";
  EXPECT_EQ(c->y, want.y) << "Y";
  EXPECT_EQ(c->sp, want.s) << "S";
  EXPECT_EQ(c->dp, want.d) << "D";
  EXPECT_EQ(c->db, want.db) << "DB";
  EXPECT_EQ(c->pb, want.pb) << "PB";
  EXPECT_EQ(c->pc, want.pc) << "PC";
  EXPECT_EQ(interp816_getFlags(c.get()), want.p) << "P";
  EXPECT_EQ(c->flag_e, want.e) << "E";
  if (want.cycles >= 0) {
    EXPECT_EQ(cycles, want.cycles) << "cycles";
  }
  for (auto [a, b] : want.mem) EXPECT_EQ(bus.mem[a], b) << "memory at " << std::hex << a;
  for (const auto& w : bus.writes()) {
    EXPECT_TRUE(want.mem.count(w.lo)) << "unexpected write at " << std::hex << w.lo;
    if (w.kind == 'W') {
      EXPECT_TRUE(want.mem.count(w.hi)) << "unexpected write at " << std::hex << w.hi;
    }
  }
}

inline void run_cases(const std::vector<InsnCase>& cases, bool word_hooks = false) {
  for (const auto& tc : cases) run_case(tc, word_hooks);
}
