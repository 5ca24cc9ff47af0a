// The program-4 machine for the state routines, the text and record
// builders, the list appends and the cell writers of $0D:8800-$0D:B0E4:
// every callee outside those windows (banks $0E and $0F, the next windows
// of bank $0D) logged as it runs its own code, and logging stand-ins for
// the interpreter-only targets the dispatchers hand over to.
#pragma once

#include "bank0d_fixture.h"

// Tags of the logged calls (the call log holds tag, X); $BB30 logs A, $F733 Y.
enum : uint8_t {
  kTagBB27 = 0x27,
  kTagBB2D = 0x2D,
  kTag98C3 = 0xC3,
  kTag98B8 = 0xB8,
  kTag87FF = 0x7F,
  kTagC34C = 0x4C,
  kTagC3BD = 0xBD,
  kTagE893 = 0x93,
  kTagF317 = 0x17,
  kTagF733 = 0x33,  // logs Y in place of X
  kTagDEFE = 0xDE,
  kTagD4D3 = 0xD4,
  kTagB002 = 0x02,
  kTagB05B = 0x5B,
  kTagB07D = 0x7D,
  kTagB00E = 0x0E,
  kTagB0E5 = 0xE5,
  kTagE263 = 0x63,
  kTagE9A9 = 0xA9,
  kTagFDB2 = 0xB2,
  kTagFD29 = 0x29,
  kTag8ABF = 0x04,
  kTag8AE0 = 0x06,
  kTag8B6F = 0x99,
  kTagA165 = 0x65,
  kTagAB99 = 0x9A,
  kTagAC76 = 0x76,
  kTagB542 = 0x42,
  kTagB7C9 = 0xC9,
  kTagBCE2 = 0xE2,
};

enum : uint16_t { kCnt8A0D = 0x1F41 };

class Prog4 : public Bank0d {
 protected:
  void SetUp() override {
    boot([](Bank0dImage& img) {
      stubs(img);
      img.log_calls(0x0DAC76, kTagAC76);
    });
  }
  static void stubs(Bank0dImage& img) { add_stubs(img); }
  static void add_stubs(Bank0dImage& img) {
    for (auto [a24, tag] : {std::pair<uint32_t, int>{0x0DBB27u, kTagBB27},
                            {0x0DBB2Du, kTagBB2D},
                            {0x0DB002u, kTagB002},
                            {0x0DB00Eu, kTagB00E},
                            {0x0E98B8u, kTag98B8},
                            {0x0E98C3u, kTag98C3},
                            {0x0FE893u, kTagE893},
                            {0x0FF317u, kTagF317},
                            {0x0FD4D3u, kTagD4D3},
                            {0x0DB05Bu, kTagB05B},
                            {0x0DB07Du, kTagB07D},
                            {0x0DB0E5u, kTagB0E5},
                            {0x0DE263u, kTagE263},
                            {0x0DE9A9u, kTagE9A9},
                            {0x0DFDB2u, kTagFDB2},
                            {0x0DFD29u, kTagFD29},
                            {0x0DB542u, kTagB542},
                            {0x0DB7C9u, kTagB7C9},
                            {0x0DBCE2u, kTagBCE2},
                            {0x0E87FFu, kTag87FF}})
      img.log_calls(a24, tag);
    img.log_calls(0x0DBB30, -1);
    // The reset's callees stay stand-ins: $0F:F733 clears work RAM below
    // $0800 (on the interpreter, in each of a deadline sweep's stops), and
    // $0E:C34C and $0E:C3BD set the area's cells ($0710, $06CC, $071B ...)
    // from bank $0E's tables, over what the reset's own steps are checked
    // for. $0F:F733 logs (tag, Y): PHX, TYX, the logger's body, PLX, RTL.
    img.logger(0x0EC34C, kTagC34C, true);
    img.logger(0x0EC3BD, kTagC3BD, true);
    img.standin(0x0FF733, {0xDA, 0xBB, 0x5A, 0x48, 0xAC, 0x2F, 0x1F, 0xA9, kTagF733, 0x99, 0x30, 0x1F, 0xC8,
                           0x8A, 0x99, 0x30, 0x1F, 0xC8, 0x8C, 0x2F, 0x1F, 0x68,     0x7A, 0xFA, 0x6B});
    // The interpreter-only targets the dispatchers hand over to: no listing
    // holds their code.
    for (auto [a24, tag] : {std::pair<uint32_t, int>{0x0D8ABFu, kTag8ABF},
                            {0x0D8AE0u, kTag8AE0},
                            {0x0D8B6Fu, kTag8B6F},
                            {0x0DA165u, kTagA165},
                            {0x0DAB99u, kTagAB99}})
      img.logger(a24, tag);
    img.counter(0x0D8A0D, kCnt8A0D);
    img.log_calls(0x0FDEFE, kTagDEFE);
  }
  static uint16_t ram16(uint32_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
  static void set16(uint32_t a, uint16_t v) {
    g_ram[a] = (uint8_t)v;
    g_ram[a + 1] = (uint8_t)(v >> 8);
  }
  static std::vector<uint8_t> tags() {
    std::vector<uint8_t> t;
    for (const auto& c : calls()) t.push_back(c.first);
    return t;
  }
  static bool called(uint8_t tag) {
    for (const auto& c : calls())
      if (c.first == tag) return true;
    return false;
  }
  // The X a stand-in was called with (its first call).
  static int x_of(uint8_t tag) {
    for (const auto& c : calls())
      if (c.first == tag) return c.second;
    return -1;
  }
};
