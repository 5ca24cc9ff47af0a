// The machine over a synthetic image for program 4's routines of bank $0E
// and of $0D:F800-$0D:FFFF: the bank-$0D image with bank $0E's listing
// bytes laid in, JSL frames, and the register writes in their order.
#pragma once

#include "bank0d_fixture.h"
#include "runtime/core/cpu_state.h"
#include "snes/video/ppu.h"
#include "tests/common/io_access_log.h"

using IoWrites = std::vector<std::pair<uint16_t, uint8_t>>;

class Bank0e : public Bank0d {
 protected:
  void SetUp() override { boot_with(); }
  void TearDown() override {
    IoAccessLog::stop();
    Bank0d::TearDown();
  }
  // Boots the image with bank $0E's listing bytes, then the test's own.
  void boot_with(const std::function<void(Bank0dImage&)>& patch = {}) {
    boot([&](Bank0dImage& img) {
      for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
        const KitgenWindow* win = kKitgenWindows[w];
        if (std::strcmp(win->name, "bank0e") != 0) continue;
        for (uint32_t c = 0; c < win->chunk_count; c++)
          for (uint32_t k = 0; k < win->chunks[c].size; k++)
            img.put(win->chunks[c].addr24 + k, {win->chunks[c].bytes[k]});
        for (uint32_t b = 0; b < win->rom_byte_count; b++)
          img.put(win->rom_bytes[b].addr24, {win->rom_bytes[b].value});
      }
      if (patch) patch(img);
    });
  }
  // A JSL frame above S, returning to $0D:9003.
  static void jsl_frame() {
    kit_push8(&g_cpu, 0x0D);
    kit_push8(&g_cpu, 0x90);
    kit_push8(&g_cpu, 0x02);
    g_cpu.host_return_valid = 3;
  }
  static uint32_t jsl(TrovikEntryFn fn) {
    return both_carries(fn, [fn] {
      jsl_frame();
      g_cpu.PB = 0x0E;
      return fn(&g_cpu);
    });
  }
  // As Bank0d::call, for the bank-$0E routines reached by JSR.
  static uint32_t jsr0e(TrovikEntryFn fn) {
    return both_carries(fn, [fn] {
      kit_push8(&g_cpu, 0x90);
      kit_push8(&g_cpu, 0x02);
      g_cpu.host_return_valid = 2;
      g_cpu.PB = 0x0E;
      return fn(&g_cpu);
    });
  }
  static uint16_t ram16(uint32_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
  static void set16(uint32_t a, uint16_t v) {
    g_ram[a] = (uint8_t)v;
    g_ram[a + 1] = (uint8_t)(v >> 8);
  }
  static uint8_t& sram(uint32_t a) { return g_snes->cart->ram[a]; }
  static IoWrites& io() { return IoAccessLog::writes(); }
  // The registers elsewhere first, then every write logged, and with the
  // writes the reads of registers and battery RAM (IoAccessLog::accesses()).
  static void log_io() {
    registers_elsewhere();
    IoAccessLog::start();
  }
  static int writes_to(uint16_t reg) {
    int n = 0;
    for (const auto& w : io()) n += w.first == reg;
    return n;
  }
};
