// The machine over a synthetic image for program 4's routines of bank $0F:
// the program-4 image of bank $0D's tests (bank $0F's listing bytes, its
// ROM tables' stand-ins, in place), long call frames by default, frames of the
// entries that pull what their callers pushed, and the register log.
#pragma once

#include <utility>
#include <vector>

#include "bank0d_fixture.h"
#include "tests/common/work_ram_diff.h"

class Bank0f : public Bank0d {
 protected:
  void SetUp() override {
    boot();
    enter();
  }
  void TearDown() override {
    cpu_set_io_write_hook(nullptr);
    Bank0d::TearDown();
  }
  // Work RAM cleared and the CPU as a bank $0D caller leaves it for a
  // routine of bank $0F (D at 0, DB at $0F unless a test says otherwise).
  static void enter() {
    reset();
    g_cpu.PB = g_cpu.DB = 0x0F;
  }
  // The routines' callers reach them by JSL, unless a test says JSR.
  Bank0f() { frame_kind = 3; }
  static void long_frame() {
    frame_kind = 3;
    frame();
  }
  // A JSL frame, then the bytes a routine pushed above it before the entry
  // that pulls them, with the frame armed as that entry's own.
  static void pushed_frame(std::initializer_list<uint8_t> bytes) {
    long_frame();
    const uint16_t entry_s = g_cpu.S;
    for (uint8_t b : bytes) kit_push8(&g_cpu, b);
    cpu_tailcall_inherit_return_context(entry_s, 3);
  }
  // fn called, work RAM compared whole with what steps leave.
  static void is_after(TrovikEntryFn fn, const std::function<void()>& steps, const std::string& what) {
    const Ram want = built(steps);
    returned(call(fn), what);
    ram_is(want, what);
  }
  // A callee reached by JSR entered directly (for a model), the registers
  // as they are.
  static void enter_near(TrovikEntryFn fn) {
    const uint8_t kind = frame_kind;
    frame_kind = 2;
    Bank0d::enter(fn);
    frame_kind = kind;
  }
  static uint16_t ram16(uint32_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
  static void set16(uint32_t a, uint16_t v) {
    g_ram[a] = (uint8_t)v;
    g_ram[a + 1] = (uint8_t)(v >> 8);
  }
  static std::vector<uint32_t> changed_outside(const std::vector<uint8_t>& before,
                                               std::initializer_list<std::pair<uint32_t, uint32_t>> allowed) {
    return work_ram_changed_outside(before, allowed);
  }

  using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
  // The CPU's register writes in their order from here on.
  static Writes& io_writes() {
    static Writes log;
    return log;
  }
  // The registers elsewhere first, then every write logged.
  static void log_io() {
    registers_elsewhere();
    io_writes().clear();
    cpu_set_io_write_hook([](uint8_t, uint16_t addr, uint8_t value) { io_writes().emplace_back(addr, value); });
  }
};
