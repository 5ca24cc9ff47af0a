// Program 4's slot routines of $0D:C000-$0D:DFFF on the machine: the four
// windows' own code (not the stand-ins other tests put at $C5E1, $CCEA,
// $DC98 and $DFC3), logging stand-ins for the callees of other windows and
// for the interpreter's entries the routines hand over to.
#pragma once

#include "bank0d_fixture.h"

// The tags of this fixture's logging stand-ins (the call log of
// bank0d_fixture.h); $0D:BEA0 also copies dp $5E,X to kSpeedAtBEA0.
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
enum : uint16_t { kSpeedAtBEA0 = 0x1F60 };

class Prog4Slots : public Bank0d {
 protected:
  void SetUp() override { boot_slots(); }
  void boot_slots(const std::function<void(Bank0dImage&)>& more = {}) {
    boot([&](Bank0dImage& img) {
      for (const char* w : {"bank0d_part08_v2", "bank0d_part09_v2", "bank0d_part0a_v2", "bank0d_part0b_v2"})
        img.keep_window(w);
      img.logger(0x0DBF06, kTagBF06);
      img.logger(0x0DBF33, kTagBF33);
      img.logger(0x0DC367, kTagC367);
      img.logger(0x0DC461, kTagC461);
      img.logger(0x0E98C3, kTag98C3, true);
      img.logger(0x0DE6E7, kTagE6E7);
      img.logger(0x0DE706, kTagE706);
      img.logger(0x0DE10A, kTagE10A);
      img.logger(0x0DFD4F, kTagFD4F);
      img.logger(0x0FE0AC, kTagE0AC, true);
      // $BEA0: PHA; LDA $5E,X; STA kSpeedAtBEA0; PLA, then the logger,
      // placed on at $BEA7 (no routine of these windows calls $BEA7).
      img.standin(0x0DBEA0, {0x48, 0xB5, 0x5E, 0x8D, (uint8_t)kSpeedAtBEA0, (uint8_t)(kSpeedAtBEA0 >> 8), 0x68});
      img.logger(0x0DBEA7, kTagBEA0);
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
