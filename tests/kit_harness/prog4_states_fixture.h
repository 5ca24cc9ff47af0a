// The program-4 machine for the state routines, the text and record
// builders, the list appends and the cell writers of $0D:8800-$0D:B0E4:
// recording stand-ins for every callee outside those windows (banks $0E
// and $0F, the next windows of bank $0D) and for the interpreter-only
// targets the dispatchers hand over to, and the real bytes at $0D:AA8F,
// which the common image holds a stand-in for.
#pragma once

#include "bank0d_fixture.h"

// Tags of the stand-ins (the call log holds tag, X); $BB30 logs A.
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

// $0F:DEFE's stand-in returns the carry from bit 0 of this cell.
enum : uint16_t { kDefeCarry = 0x1F40, kCnt8A0D = 0x1F41 };

class Prog4 : public Bank0d {
 protected:
  void SetUp() override {
    boot([](Bank0dImage& img) {
      stubs(img);
      img.logger(0x0DAC76, kTagAC76);
    });
  }
  static void stubs(Bank0dImage& img) { add_stubs(img); }
  static void add_stubs(Bank0dImage& img) {
    restore(img, 0x0DAA8F, 0x15);
    restore(img, 0x048596, 0x20);  // the lives step of bank $04
    // Rows only a few bytes apart jump to loggers of their own.
    jump_logger(img, 0x0DBB27, kTagBB27, false, 0xC300);
    jump_logger(img, 0x0DBB2D, kTagBB2D, false, 0xC320);
    jump_logger(img, 0x0DBB30, -1, false, 0xC340);
    jump_logger(img, 0x0DB002, kTagB002, false, 0xC360);
    jump_logger(img, 0x0DB00E, kTagB00E, false, 0xC380);
    jump_logger(img, 0x0E98B8, kTag98B8, true, 0xF000);
    jump_logger(img, 0x0E98C3, kTag98C3, true, 0xF020);
    for (auto [a24, tag] : {std::pair{0x0EC34Cu, kTagC34C}, {0x0EC3BDu, kTagC3BD}, {0x0FE893u, kTagE893},
                            {0x0FF317u, kTagF317}, {0x0FD4D3u, kTagD4D3}})
      img.logger(a24, tag, true);
    for (auto [a24, tag] : {std::pair{0x0DB05Bu, kTagB05B}, {0x0DB07Du, kTagB07D}, {0x0DB0E5u, kTagB0E5},
                            {0x0DE263u, kTagE263}, {0x0DE9A9u, kTagE9A9}, {0x0DFDB2u, kTagFDB2},
                            {0x0DFD29u, kTagFD29}, {0x0D8ABFu, kTag8ABF}, {0x0D8AE0u, kTag8AE0},
                            {0x0D8B6Fu, kTag8B6F}, {0x0DA165u, kTagA165}, {0x0DAB99u, kTagAB99},
                            {0x0DB542u, kTagB542}, {0x0DB7C9u, kTagB7C9}, {0x0DBCE2u, kTagBCE2}})
      img.logger(a24, tag);
    img.counter(0x0D8A0D, kCnt8A0D);
    // $0E:87FF is called with 16-bit registers: PHP and SEP #$30 around
    // the logger's body, then RTL.
    img.standin(0x0E87FF, {0x08, 0xE2, 0x30, 0x5A, 0x48, 0xAC, 0x2F, 0x1F, 0xA9, kTag87FF, 0x99, 0x30, 0x1F, 0xC8,
                           0x8A, 0x99, 0x30, 0x1F, 0xC8, 0x8C, 0x2F, 0x1F, 0x68, 0x7A, 0x28, 0x6B});
    // $0F:F733 logs (tag, Y): PHX, TYX, the logger's body, PLX, RTL.
    img.standin(0x0FF733, {0xDA, 0xBB, 0x5A, 0x48, 0xAC, 0x2F, 0x1F, 0xA9, kTagF733, 0x99, 0x30, 0x1F, 0xC8, 0x8A,
                           0x99, 0x30, 0x1F, 0xC8, 0x8C, 0x2F, 0x1F, 0x68, 0x7A, 0xFA, 0x6B});
    // $0F:DEFE: the carry from bit 0 of kDefeCarry, then the logger's body.
    img.standin(0x0FDEFE, {0xAD, (uint8_t)kDefeCarry, (uint8_t)(kDefeCarry >> 8), 0x4A, 0x5A, 0x48, 0xAC, 0x2F,
                           0x1F, 0xA9, kTagDEFE, 0x99, 0x30, 0x1F, 0xC8, 0x8A, 0x99, 0x30, 0x1F, 0xC8, 0x8C, 0x2F,
                           0x1F, 0x68, 0x7A, 0x6B});
  }
  // A JMP at a24 to a logger at `at` of the same bank.
  static void jump_logger(Bank0dImage& img, uint32_t a24, int tag, bool long_return, uint16_t at) {
    img.standin(a24, {0x4C, (uint8_t)at, (uint8_t)(at >> 8)});
    img.logger((a24 & 0xFF0000) | at, tag, long_return);
  }
  // The listing's own bytes at a24 .. a24 + n - 1 again.
  static void restore(Bank0dImage& img, uint32_t a24, uint32_t n) {
    for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
      const KitgenWindow* win = kKitgenWindows[w];
      for (uint32_t c = 0; c < win->chunk_count; c++) {
        const KitgenChunk& ch = win->chunks[c];
        for (uint32_t k = 0; k < ch.size; k++)
          if (ch.addr24 + k >= a24 && ch.addr24 + k < a24 + n) img.put(ch.addr24 + k, {ch.bytes[k]});
      }
    }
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
