// Program 2's routines of $03:F800-$FFFF on the machine: the image holds
// the window's listing bytes (so that interpreted code reaching them runs
// them), guest stand-ins for the callees of the windows before it that
// record what they saw, and value tables a test can tell apart.
#pragma once

#include <cstring>

#include "generated/kitgen_manifest.h"
#include "program2_fixture.h"
#include "resume_check.h"

#define PART0F_ENTRIES(X)                                                                                         \
  X(fn_03_F804) X(fn_03_F834) X(fn_03_F922) X(fn_03_F98F) X(bank_03_FA6E) X(bank_03_FB36) X(fn_03_FB58)            \
  X(fn_03_FB7E) X(fn_03_FBA1) X(fn_03_FBA2) X(fn_03_FC13) X(fn_03_FC41) X(fn_03_FC60) X(fn_03_FC99) X(fn_03_FCB6)  \
  X(fn_03_FD12) X(fn_03_FD13) X(bank_03_FD1A) X(bank_03_FD23) X(fn_03_FD2A) X(fn_03_FD30) X(fn_03_FD39)           \
  X(fn_03_FD40) X(fn_03_FD4C) X(fn_03_FD58) X(fn_03_FD6E) X(fn_03_FD9C) X(bank_03_FDA3) X(bank_03_FDAD)            \
  X(fn_03_FDB7) X(fn_03_FDC4) X(fn_03_FDCB) X(fn_03_FDD1) X(fn_03_FDFF) X(fn_03_FE1E) X(fn_03_FE62) X(fn_03_FE97)  \
  X(fn_03_FEAC) X(fn_03_FEE5) X(fn_03_FF3B) X(fn_03_FF4E) X(fn_03_FF62)
#define PART0F_DECLARE(name) uint32_t name##_M1X1(CpuState* cpu); uint32_t name(CpuState* cpu);
PART0F_ENTRIES(PART0F_DECLARE)
#undef PART0F_DECLARE
uint32_t fn_03_F861(CpuState* cpu);
uint32_t fn_03_F885(CpuState* cpu);

// Where the stand-in of $03:EC42 logs the Y of each call: the count at
// kLogEC42, the values after it.
constexpr uint16_t kLogEC42 = 0x1F50;

// The value table $03:F62E: entry i is $40 + i. The tile pairs $03:F63E:
// byte k is k * 3 + 1 (257 bytes and more).
inline uint8_t part0f_value(int i) { return (uint8_t)(0x40 + i); }
inline uint8_t part0f_tile(int k) { return (uint8_t)(k * 3 + 1); }

inline void part0f_image(Prog2Image& img) {
  for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
    const KitgenWindow* win = kKitgenWindows[w];
    if (std::strcmp(win->name, "bank03_part0f") != 0) continue;
    for (uint32_t c = 0; c < win->chunk_count; c++)
      img.put(win->chunks[c].addr24, std::vector<uint8_t>(win->chunks[c].bytes, win->chunks[c].bytes + win->chunks[c].size));
  }
  for (int i = 0; i < 16; i++) img.put(0x03F62E + i, {part0f_value(i)});
  for (int k = 0; k < 0x110; k++) img.put(0x03F63E + k, {part0f_tile(k)});
  // Stand-ins: the sprite group's cases check the rows and the Y handed on,
  // which the callees' own code leaves no trace of.
  // $03:F30E: dp $01 = A, then on as $03:FF4E (its guest code).
  img.standin(0x03F30E, {0x85, 0x01, 0x4C, 0x4E, 0xFF});
  // $03:EC42: the two vertical positions ($0805 + Y, then $0801 + Y), Y
  // logged; A, X and Y kept.
  img.own(kLogEC42, kLogEC42 + 0x0F);
  img.standin(0x03EC42, {0x48, 0xDA, 0xAE, 0x50, 0x1F, 0x98, 0x9D, 0x51, 0x1F, 0xEE, 0x50, 0x1F, 0xFA, 0x68,
                     0x99, 0x05, 0x08, 0x99, 0x01, 0x08, 0x60});
}

class Part0f : public Prog2 {
 protected:
  void SetUp() override { boot_with(); }
  void boot_with(const std::function<void(Prog2Image&)>& patch = {}) {
    boot([&](Prog2Image& img) {
      part0f_image(img);
      if (patch) patch(img);
    });
  }
  // The Y values $03:EC42 was called with, in order.
  static std::vector<uint8_t> ec42_log() {
    return std::vector<uint8_t>(&g_ram[kLogEC42 + 1], &g_ram[kLogEC42 + 1 + g_ram[kLogEC42]]);
  }
  // A and the flag bytes as a test reads them.
  static uint8_t a8() { return (uint8_t)g_cpu.A; }
  static uint8_t x8() { return (uint8_t)g_cpu.X; }
  static uint8_t y8() { return (uint8_t)g_cpu.Y; }
  static uint8_t dp(uint8_t off) { return g_ram[(uint16_t)(g_cpu.D + off)]; }
  static void set_dp(uint8_t off, uint8_t v) { g_ram[(uint16_t)(g_cpu.D + off)] = v; }
};
