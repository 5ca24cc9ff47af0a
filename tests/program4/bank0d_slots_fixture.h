// Program 4's slot routines of $0D:C000-$0D:DFFF on the machine: the four
// windows' own code, the callees of other windows logged as they run their
// own (two of them stand-ins, for the reason given below), and logging
// stand-ins for the interpreter's entries the routines hand over to.
#pragma once

#include "bank0d_fixture.h"

uint32_t bank_0D_DFC3_M1X1(CpuState* cpu);

// The tags of this fixture's logged calls (the call log of
// bank0d_fixture.h); $0D:BEA0 logs the speed dp $5E,X in place of X.
enum : uint8_t {
  kTagBF06 = 0xB6,
  kTagBEA0 = 0xBE,
  kTagBF33 = 0x33,
  kTagC367 = 0x67,
  kTagC461 = 0x61,
  kTag98C3 = 0x98,
  kTagE6E7 = 0xE6,
  kTagE706 = 0x76,
  kTagE10A = 0x0A,
  kTagFD4F = 0x4F,
};

class Prog4Slots : public Bank0d {
 protected:
  void SetUp() override { boot_slots(); }
  void boot_slots(const std::function<void(Bank0dImage&)>& more = {}) {
    boot([&](Bank0dImage& img) {
      for (const char* w : {"bank0d_part08_v2", "bank0d_part09_v2", "bank0d_part0a_v2", "bank0d_part0b_v2"})
        img.keep_window(w);
      for (auto [a24, tag] : {std::pair<uint32_t, int>{0x0DBF06u, kTagBF06},
                              {0x0DBF33u, kTagBF33},
                              {0x0E98C3u, kTag98C3},
                              {0x0DE10Au, kTagE10A},
                              {0x0DFD4Fu, kTagFD4F},
                              {0x0FE0ACu, kTagE0AC}})
        img.log_calls(a24, tag);
      // $E6E7 stays a logger: it moves the slot's position, flag, side and
      // speed bytes that the reaction and scan tables check after the slot
      // mark's call, and runs on into $E706, which would log a second call.
      img.logger(0x0DE6E7, kTagE6E7);
      img.log_calls(0x0DE706, kTagE706);
      // The interpreter-only entries the routines hand over to: no listing
      // holds their code.
      img.logger(0x0DC367, kTagC367);
      img.logger(0x0DC461, kTagC461);
      // $BEA0 logs the speed dp $5E,X it steps slot X + 1 with.
      img.log_calls(0x0DBEA0, kTagBEA0,
                    [](const CpuState* cpu) { return g_ram[(uint16_t)(cpu->D + 0x5E + (uint8_t)cpu->X)]; });
      if (more) more(img);
    });
  }
  // Slot x current: X and dp $9E.
  static void slot(uint8_t x) {
    g_cpu.X = x;
    dp(0x9E) = x;
  }
  static std::vector<uint8_t> tags() {
    std::vector<uint8_t> out;
    for (auto& [t, x] : calls()) out.push_back(t);
    return out;
  }
  static uint8_t x() { return (uint8_t)g_cpu.X; }
  static uint8_t rom_byte(uint32_t a24) { return Bank0dImage::listing_byte(a24); }
  // A logged callee of slot X, noted and entered directly.
  static void watched(uint8_t tag, TrovikEntryFn fn, uint8_t bank = 0) {
    note(tag, x());
    enter_watched(fn, bank);
  }
  // $0D:DFC3 with A.
  static void side_record(uint8_t a) {
    g_cpu.A = a;
    enter(bank_0D_DFC3_M1X1);
  }
  // The model of $0D:DC98 for slot X ($E6E7 the logger).
  static void mark() {
    const uint8_t t = dp(0x1C + x());
    if (t == 0x04) ram(0x0238 + x()) -= 0x18;
    if (t == 0x0D) ram(0x0238 + x()) += 0x19;
    note(kTagE6E7, x());
    dp(0x29 + x()) = (uint8_t)((dp(0x29 + x()) & 0x1F) | 0x20);
    side_record(t == 0x05 ? 6 : t == 0x06 ? 1 : 2);
    if ((g_cpu.A & 0xFF) != 3) ram(0x1600) = 3;
  }
  // Work RAM as it is now, to compare a run's writes with.
  static std::vector<uint8_t> snapshot() { return std::vector<uint8_t>(g_ram, g_ram + 0x2000); }
  // The low 8 KiB cells that differ from before, outside the call log and
  // the stack page.
  static std::vector<uint16_t> changed(const std::vector<uint8_t>& before) {
    std::vector<uint16_t> out;
    for (uint16_t a = 0; a < 0x2000; a++)
      if (g_ram[a] != before[a] && !(a >= 0x01E0 && a < 0x0200) && a < 0x1F00) out.push_back(a);
    return out;
  }
};

// Slot x through every gate: dp $09 even, $0D:E247's status and $03D9
// clear, mode 8, no flag bits, no mark, hold, tally, phase, code or latch;
// its box record equal to the reference's (they meet) unless miss, its
// position $0100 above object 0's (side 1).
inline void gates_open(uint8_t x, bool miss = false) {
  g_cpu.X = x;
  g_ram[0x9E] = x;
  g_ram[0x0F] = 0x08;
  for (uint16_t a : {0x0009, 0x005C, 0x03D0, 0x03D1, 0x03AD, 0x03AE, 0x07AE, 0x07AF, 0x079D, 0x0756, 0x020C, 0x076A,
                     0x0284, 0x00A0, 0x0237})
    g_ram[a] = 0;
  for (uint16_t a : {0x03D9, 0x0029, 0x0481, 0x07A2, 0x0238, 0x0047, 0x0110}) g_ram[a + x] = 0;
  g_ram[0x78] = g_ram[0x0219] = g_ram[0x021A + x] = 0;
  g_ram[0x79 + x] = 0x01;
  for (int k = 0; k < 4; k++) g_ram[0x0F9C + k] = g_ram[0x0F9C + 4 * x + 4 + k] = (uint8_t)(0x40 + 8 * k);
  if (miss) {
    g_ram[0x0F9C] = 0x10;
    g_ram[0x0F9E] = 0x20;
    g_ram[0x0F9C + 4 * x + 4] = 0x30;
    g_ram[0x0F9E + 4 * x + 4] = 0x40;
  }
}
