// The machine for program 4's routines of $0D:B000-$0D:BFFF: the real
// routines of the landed windows, their callees logged or counted as they
// run their own code, and logging stand-ins where no listing holds the
// callee's code.
#pragma once

#include "bank0d_fixture.h"

enum : uint8_t {
  kTagC06E = 0x6E, kTagDD7D = 0x7D, kTagDB80 = 0x80, kTagDCD9 = 0xD9, kTagDE8A = 0x8A, kTagAE12 = 0x12,
  kTagAF8F = 0x8F, kTag9061 = 0x61, kTagF1FE = 0xFE, kTagFC40 = 0x40, kTagEC20 = 0x20, kTagEACA = 0xCA,
  kTagEAEC = 0xEC, kTagF39C = 0x9C, kTagF348 = 0x48, kTagEE40 = 0xEE,
};

// The calls of $0F:D2CD are counted; the interpreter-only code at $0D:B8D2
// keeps the A, X, Y and P it was handed, counted.
enum : uint16_t { kCntD2CD = 0x1F06, kSeenB8D2 = 0x1F18 };

class Bank0dB000 : public Bank0d {
 protected:
  void callee_standins(Bank0dImage& img) override {
    img.log_calls(0x0DC06E, kTagC06E);
    img.log_calls(0x0DDD7D, kTagDD7D);
    img.log_calls(0x0DDB80, kTagDB80);
    // $DCD9 stays a logger: the interpreter-only code of its row lies in no
    // listing (the listing holds only its tail from $DD18). So does $DE8A:
    // its mode stage and the colour set-up of $0E:98C3 it calls, on the
    // interpreter, take $B58D past the reach of its resume test's sweep.
    img.logger(0x0DDCD9, kTagDCD9);
    img.logger(0x0DDE8A, kTagDE8A);
    img.log_calls(0x0DAE12, kTagAE12);
    img.log_calls(0x0DAF8F, kTagAF8F);
    img.log_calls(0x0DEE40, kTagEE40);
    img.log_calls(0x0DF39C, kTagF39C);
    img.log_calls(0x0DF348, kTagF348);
    img.log_calls(0x0FF1FE, kTagF1FE);
    img.log_calls(0x0FFC40, kTagFC40);
    img.log_calls(0x0FEC20, kTagEC20);
    img.log_calls(0x0FEACA, kTagEACA);
    img.log_calls(0x0FEAEC, kTagEAEC);
    img.count_calls(0x0FD2CD, kCntD2CD);
    // Routines too close together for a logger each: a jump to one in
    // the free bytes at $0D:BB50 on.
    // The tile-block append counts its calls.
    img.count_calls(0x0D9046, kCnt9046);
    img.log_calls(0x0D9057, -1);
    img.log_calls(0x0D9061, kTag9061);
    // PHP; STA; STX; STY; PLA; STA (the P); INC (the count); RTS.
    img.put(0x0DB8D2, {0x4C, 0x90, 0xBB});
    img.put(0x0DBB90, {0x08, 0x8D, (uint8_t)kSeenB8D2, (uint8_t)(kSeenB8D2 >> 8), 0x8E, (uint8_t)(kSeenB8D2 + 1),
                       (uint8_t)(kSeenB8D2 >> 8), 0x8C, (uint8_t)(kSeenB8D2 + 2), (uint8_t)(kSeenB8D2 >> 8), 0x68,
                       0x8D, (uint8_t)(kSeenB8D2 + 3), (uint8_t)(kSeenB8D2 >> 8), 0xEE, (uint8_t)(kSeenB8D2 + 4),
                       (uint8_t)(kSeenB8D2 >> 8), 0x60});
  }
  static void far_logger(Bank0dImage& img, uint32_t a24, int tag, uint32_t spare24) {
    img.standin(a24, {0x4C, (uint8_t)spare24, (uint8_t)(spare24 >> 8)});
    img.logger(spare24, tag);
  }
  // The call log's tags in order (the X each logged dropped).
  static std::vector<uint8_t> tags() {
    std::vector<uint8_t> out;
    for (const auto& c : calls()) out.push_back(c.first);
    return out;
  }
  static bool called(uint8_t tag) {
    for (const auto& c : calls())
      if (c.first == tag) return true;
    return false;
  }
  // The packed flags as the routine left them.
  static uint8_t p() { return cpu_mirrors_to_p(&g_cpu); }
  static uint8_t a() { return (uint8_t)g_cpu.A; }
  static uint16_t ram16(uint32_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
  // The base charge plus extras of one call: the CPU cycles it added.
  static uint64_t cycles_of(TrovikEntryFn fn) {
    const uint64_t c0 = g_cpu.cycles;
    returned(call(fn));
    return g_cpu.cycles - c0;
  }
};
