// The machine over a synthetic 2 MiB LoROM image for program 2's routines:
// small guest stand-ins at the interpreter-only targets, translated callees
// counted as they run their own code, a way to patch cartridge tables, call
// frames and the usual checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "generated/bank03_v2.h"
#include "generated/dispatch_v2.h"
#include "generated/kitgen_manifest.h"
#include "runtime/core/audio/rtl_apu.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/routine_proof.h"
#include "snes/audio/apu.h"
#include "snes/machine/snes.h"
#include "snes/video/ppu.h"
#include "tests/common/guest_entry_state.h"
#include "tests/common/guest_ram_pattern.h"
#include "tests/common/io_access_log.h"
#include "tests/common/io_registers_elsewhere.h"
#include "tests/common/work_ram_diff.h"

class Prog2Image {
 public:
  Prog2Image() : rom_(0x200000, 0x00) {
    const char title[] = "KAVOSET PROGRAM2 TEST";
    std::memcpy(&rom_[0x7FC0], title, 21);
    rom_[0x7FD5] = 0x20;  // LoROM
    rom_[0x7FD6] = 0x02;  // ROM, RAM, battery
    rom_[0x7FD7] = 0x0B;  // 2 MiB
    rom_[0x7FD8] = 0x03;  // 8 KiB battery RAM
    rom_[0x7FD9] = 0x01;
    rom_[0x7FDA] = 0x33;
    put(0x00FFFC, {0x00, 0x80});
    put(0x008000, {0xDB});  // STP
  }
  static uint32_t offset(uint32_t a24) { return ((a24 >> 16) & 0x3F) << 15 | (a24 & 0x7FFF); }
  void put(uint32_t a24, std::initializer_list<uint8_t> bytes) {
    uint32_t at = offset(a24);
    for (uint8_t b : bytes) rom_[at++] = b;
    puts_.emplace_back(a24, (uint32_t)bytes.size());
  }
  void put(uint32_t a24, const std::vector<uint8_t>& bytes) {
    uint32_t at = offset(a24);
    for (uint8_t b : bytes) rom_[at++] = b;
    puts_.emplace_back(a24, (uint32_t)bytes.size());
  }
  void word(uint32_t a24, uint16_t w) { put(a24, {(uint8_t)w, (uint8_t)(w >> 8)}); }
  // Code of the test's own in place of the translated routine at a24: its
  // translated callers reach it on the interpreter, as the image check
  // leaves the slots of an image holding other bytes there.
  void standin(uint32_t a24, std::initializer_list<uint8_t> bytes) {
    std::erase_if(counted_, [&](const std::pair<uint32_t, uint16_t>& c) { return c.first == a24; });
    standins_.push_back(a24);
    put(a24, bytes);
  }
  void standin_counter(uint32_t a24, uint16_t cell, bool long_return = false) {
    std::erase_if(counted_, [&](const std::pair<uint32_t, uint16_t>& c) { return c.first == a24; });
    standins_.push_back(a24);
    counter(a24, cell, long_return);
  }
  const std::vector<uint32_t>& standins() const { return standins_; }
  // A translated callee that runs its own code and is still counted: the
  // listings' bytes go into the image (outside what was put there before:
  // the interpreter runs the callee, and whatever it calls, from them), its
  // slots go to the interpreter (so its translated callers reach it there),
  // and each time the interpreter starts an instruction at a24 the
  // work-RAM byte cell counts one. An entry its own code branches back to
  // counts once per pass.
  void count_calls(uint32_t a24, uint16_t cell) {
    own(cell, cell);
    std::erase(standins_, a24);
    // A stand-in put there before gives way to the listing's bytes.
    for (auto it = puts_.begin(); it != puts_.end();) {
      if (it->first != a24) {
        ++it;
        continue;
      }
      for (uint32_t k = 0; k < it->second; k++) rom_[offset(a24 + k)] = listing_byte(a24 + k);
      it = puts_.erase(it);
    }
    all_listings();
    counted_.emplace_back(a24, cell);
  }
  static uint8_t listing_byte(uint32_t a24) {
    for (uint32_t w = 0; w < kKitgenWindowCount; w++)
      for (uint32_t c = 0; c < kKitgenWindows[w]->chunk_count; c++) {
        const KitgenChunk& ch = kKitgenWindows[w]->chunks[c];
        if (a24 >= ch.addr24 && a24 < ch.addr24 + ch.size) return ch.bytes[a24 - ch.addr24];
      }
    return 0;
  }
  const std::vector<std::pair<uint32_t, uint16_t>>& counted() const { return counted_; }
  // Every listing's bytes, outside the bytes put before (once: what is
  // put later lies over them anyway).
  void all_listings() {
    if (listings_in_) return;
    listings_in_ = true;
    std::vector<bool> put(rom_.size(), false);
    for (auto [at, n] : puts_)
      for (uint32_t k = 0; k < n; k++) put[offset(at + k)] = true;
    for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
      const KitgenWindow* win = kKitgenWindows[w];
      for (uint32_t c = 0; c < win->chunk_count; c++) {
        const KitgenChunk& ch = win->chunks[c];
        for (uint32_t k = 0; k < ch.size; k++)
          if (!put[offset(ch.addr24 + k)]) rom_[offset(ch.addr24 + k)] = ch.bytes[k];
      }
    }
  }
  // Work-RAM cells the test's own guest code counts or logs in (inclusive
  // range): they start at 0, not with the pattern, at every entry state.
  void own(uint16_t first, uint16_t last) { own_.emplace_back(first, last); }
  const std::vector<std::pair<uint16_t, uint16_t>>& owned() const { return own_; }
  // Guest stand-in: increment the work-RAM byte cell, then return.
  void counter(uint32_t a24, uint16_t cell, bool long_return) {
    own(cell, cell);
    uint8_t lo = (uint8_t)cell, hi = (uint8_t)(cell >> 8);
    put(a24, {0xAF, lo, hi, 0x7E, 0x1A, 0x8F, lo, hi, 0x7E, (uint8_t)(long_return ? 0x6B : 0x60)});
  }
  std::vector<uint8_t>& finish() {
    rom_[0x7FDC] = 0xFF;
    rom_[0x7FDD] = 0xFF;
    rom_[0x7FDE] = 0;
    rom_[0x7FDF] = 0;
    uint32_t sum = 0;
    for (uint8_t b : rom_) sum += b;
    uint16_t s = (uint16_t)sum;
    rom_[0x7FDE] = (uint8_t)s;
    rom_[0x7FDF] = (uint8_t)(s >> 8);
    rom_[0x7FDC] = (uint8_t)~s;
    rom_[0x7FDD] = (uint8_t)(~s >> 8);
    return rom_;
  }

 private:
  std::vector<uint8_t> rom_;
  std::vector<uint32_t> standins_;
  std::vector<std::pair<uint32_t, uint32_t>> puts_;  // the bytes put, (address, count)
  std::vector<std::pair<uint32_t, uint16_t>> counted_;
  std::vector<std::pair<uint16_t, uint16_t>> own_;
  bool listings_in_ = false;
};

// Work-RAM cells the interpreter-only targets' stand-ins count their calls in.
enum : uint16_t {
  kCnt825F = 0x1F03,
  kCnt80DE = 0x1F04,
  kCnt871A = 0x1F05,
  kCnt8CFF = 0x1F40,
  kCntA000 = 0x1F41,
  kCnt87D3 = 0x1F42,  // the next game state, interpreted
};

Prog2Image prog2_base_image();

class Prog2 : public ::testing::Test {
 protected:
  // APU time follows guest time alone: with the wall-clock fallback on, the
  // time since an earlier test's last port access would run the sound CPU
  // on at this test's first one (and its start-up writes reach the ports).
  Prog2() : wallclock_(rtl_apu_wallclock_fallback()) { rtl_apu_set_wallclock_fallback(false); }
  ~Prog2() override { rtl_apu_set_wallclock_fallback(wallclock_); }
  void SetUp() override { boot(); }
  void TearDown() override {
    owned().clear();
    snes_program_module_select(&g_program_module);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_memsel = 0;
    routine_proof_clear();
    unwatch();
    IoAccessLog::stop();
    guest_run_budget_end();
  }
  // The cells of the image booted last that its stand-ins count or log in.
  static std::vector<std::pair<uint16_t, uint16_t>>& owned() {
    static std::vector<std::pair<uint16_t, uint16_t>> c;
    return c;
  }
  // The counted callees of the image booted last, and their hook.
  static std::vector<std::pair<uint32_t, uint16_t>>& counted() {
    static std::vector<std::pair<uint32_t, uint16_t>> c;
    return c;
  }
  // A call of a counted callee starts an interpreter run of its own, which
  // names itself on the call-name stack. The same address reached inside
  // the run of another counted callee (that callee's code running on into
  // the entry, or calling it) is that callee's business, not a call of the
  // routine under test; inside any other run (the routine under test gone
  // on on the interpreter) it is a call.
  static bool in_other_counted_run(uint32_t pc24) {
    if (g_trovik_stack_top <= 0 || !g_trovik_stack[g_trovik_stack_top - 1]) return false;
    unsigned at = 0;
    if (std::sscanf(g_trovik_stack[g_trovik_stack_top - 1], "interp@$%6X", &at) != 1) return false;
    if (((at ^ pc24) & 0x7FFFFF) == 0) return false;
    for (auto [a24, cell] : counted())
      if (((a24 ^ at) & 0x7FFFFF) == 0) return true;
    return false;
  }
  static void counted_call(CpuState*, uint32_t pc24) {
    if (in_other_counted_run(pc24)) return;
    for (auto [a24, cell] : counted())
      if ((a24 & 0x7FFFFF) == (pc24 & 0x7FFFFF)) g_ram[cell]++;
  }
  static void unwatch() {
    if (counted().empty()) return;
    counted().clear();
    interp_bridge_set_pre_opcode_hook(0, nullptr);
  }
  void boot(const std::function<void(Prog2Image&)>& patch = {}) {
    Prog2Image img = prog2_base_image();
    if (patch) patch(img);
    image_ = img.finish();
    info_ = GameInfo{};
    info_.id = "program2-test";
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    cpu_select_interpreted_program();
    // A stand-in over a translated routine is what its translated callers
    // reach: its slots go to the interpreter, as the image check would
    // leave them on an image holding the stand-in's bytes.
    routine_proof_clear();
    unwatch();
    std::vector<uint32_t> off = img.standins();
    for (auto [a24, cell] : img.counted()) {
      off.push_back(a24);
      counted().emplace_back(a24, cell);
      interp_bridge_add_pre_opcode_hook(a24, counted_call);
    }
    for (uint32_t a24 : off)
      for (uint32_t r = 0; r < g_dispatch_table_count; r++)
        if (g_dispatch_table[r].addr == a24)
          for (uint32_t v = 0; v < 4; v++) routine_proof_set_slot_off(r * 4 + v, true);
    owned() = img.owned();
    entry_state();
    g_snes->vPos = 100;
    g_snes->hPos = 1100;  // in h-blank: each wait for it ends at once
    g_snes->irqCondition = 0;
    ppu_rasterReset();
    ppu_rasterBegin(g_ppu);
  }
  // The caller's state at a routine's entry, over work RAM that holds the
  // pattern (never cleared: a store left out shows against it).
  static void entry_state() {
    guest_entry_state(0x03);
    for (auto [first, last] : owned())
      for (uint32_t a = first; a <= last; a++) g_ram[a] = 0;
  }
  // Runs body twice, entering the routine (through call() and
  // call_pushed()) with the carry clear, then set: for the routines whose
  // steps add or subtract, a CLC or SEC left out shows in one of the two.
  void both_carries(const std::function<void()>& body) {
    for (int c : {0, 1}) {
      SCOPED_TRACE(c ? "entered with the carry set" : "entered with the carry clear");
      carry_in_ = c;
      body();
    }
    carry_in_ = -1;
  }
  // Before a routine that writes an ordered list of registers
  // (io_registers_elsewhere.h).
  static void registers_hold_other_values() { guest_io_registers_elsewhere(); }
  // The carry the later calls enter with, for tests of many random
  // rounds that take the two in turn.
  void enter_with_carry(int c) { carry_in_ = c; }
  // both_carries() over a whole test body: the second pass starts again
  // from SetUp().
  void both_carries_afresh(const std::function<void()>& body) {
    bool first = true;
    both_carries([&] {
      if (!first) SetUp();
      first = false;
      body();
    });
  }
  // The carry both_carries() enters with; -1: as the test left it.
  void enter_carry() const {
    if (carry_in_ < 0) return;
    g_cpu.flag_c = (uint8_t)carry_in_;
    cpu_mirrors_to_p(&g_cpu);
  }
  // A JSR frame (kind 2) or JSL frame from $00 (kind 3) above S.
  static void frame(int kind) {
    if (kind == 3) kit_push8(&g_cpu, 0x00);
    kit_push8(&g_cpu, 0x90);
    kit_push8(&g_cpu, 0x02);
    g_cpu.host_return_valid = (uint8_t)kind;
  }
  // Run a variant as if called (JSR by default) and note the cycles it took.
  uint32_t call(TrovikEntryFn fn, int kind = 2) {
    enter_carry();
    frame(kind);
    mark_ = ppu_rasterFieldInfo(1).count;
    cyc_ = g_cpu.cycles;
    note_ram();
    return fn(&g_cpu);
  }
  uint64_t cycles() const { return g_cpu.cycles - cyc_; }
  // Run a second entry as its routine reaches it: one byte pushed above
  // the JSR frame, which the entry takes as its own.
  uint32_t call_pushed(TrovikEntryFn fn, uint8_t pushed) {
    enter_carry();
    frame(2);
    const uint16_t frame_s = g_cpu.S;
    kit_push8(&g_cpu, pushed);
    cpu_tailcall_inherit_return_context(frame_s, 2);
    note_ram();
    return fn(&g_cpu);
  }
  std::vector<std::pair<uint16_t, uint8_t>> writes() const {
    PpuRasterFieldInfo info = ppu_rasterFieldInfo(1);
    std::vector<std::pair<uint16_t, uint8_t>> out;
    for (int i = mark_; i < info.count; i++) out.emplace_back(info.entries[i].addr, info.entries[i].value);
    return out;
  }
  std::vector<uint8_t> writes_to(uint16_t reg) const {
    std::vector<uint8_t> out;
    for (auto& w : writes())
      if (w.first == reg) out.push_back(w.second);
    return out;
  }
  // Returned normally: result 0, the frame gone, no name left behind.
  void returned(uint32_t r, const char* what = "") const {
    EXPECT_EQ(r, 0u) << what;
    EXPECT_EQ(g_cpu.S, 0x01F0) << what;
    EXPECT_EQ(g_trovik_stack_top, 0) << what;
  }
  // An entry that is one RTS of the guest's: called as a JSR entry, it
  // returns after 6 cycles with registers, flags and work RAM unchanged.
  void lone_return(TrovikEntryFn fn, const char* what) {
    g_cpu.A = 0x1234;
    g_cpu.X = 0x56;
    g_cpu.Y = 0x78;
    g_cpu.flag_c = g_cpu.flag_n = g_cpu.flag_v = 1;
    const uint8_t p = cpu_mirrors_to_p(&g_cpu);
    const uint16_t d = g_cpu.D;
    const uint8_t db = g_cpu.DB;
    const std::vector<uint8_t> before = work_ram_now();
    returned(call(fn), what);
    EXPECT_TRUE(work_ram_differs_from(before).empty()) << what;
    EXPECT_EQ(g_cpu.A, 0x1234) << what;
    EXPECT_EQ(g_cpu.X, 0x56) << what;
    EXPECT_EQ(g_cpu.Y, 0x78) << what;
    EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), p) << what;
    EXPECT_EQ(g_cpu.D, d) << what;
    EXPECT_EQ(g_cpu.DB, db) << what;
    EXPECT_EQ(cycles(), 6u) << what;
  }
  static uint8_t& ram(uint32_t a) { return g_ram[a]; }
  static std::vector<uint8_t> ram_now() { return work_ram_now(); }
  // Work-RAM offsets changed since before outside the stack page and the
  // given inclusive ranges.
  static std::vector<uint32_t> changed_outside(const std::vector<uint8_t>& before,
                                               std::initializer_list<std::pair<uint32_t, uint32_t>> allowed) {
    return work_ram_changed_outside(before, allowed);
  }
  // A model of what a routine leaves in work RAM starts as work RAM was
  // when it was called (call() and call_pushed() note it; a test that
  // starts a routine its own way notes it just before), with the cells
  // its description says it writes set on top; ram_is() then holds all
  // of work RAM outside the stack page to the model.
  using Ram = std::vector<uint8_t>;
  void note_ram() { at_call_ = work_ram_now(); }
  const Ram& at_call() const { return at_call_; }
  static void ram_is(const Ram& want, const std::string& what = "") {
    EXPECT_EQ(work_ram_mismatch(want), "") << what;
  }
  // The model at the call with the given cells.
  void ram_is(std::initializer_list<std::pair<uint32_t, uint8_t>> cells, const std::string& what = "") const {
    Ram want = at_call_;
    for (auto [a, v] : cells) want[a] = v;
    ram_is(want, what);
  }
  void ram_is(const std::vector<std::pair<uint16_t, uint8_t>>& cells, const std::string& what = "") const {
    Ram want = at_call_;
    for (auto [a, v] : cells) want[a] = v;
    ram_is(want, what);
  }
  static void put16(Ram& m, uint32_t a, uint16_t v) {
    m[a] = (uint8_t)v;
    m[a + 1] = (uint8_t)(v >> 8);
  }
  static uint16_t ram16(uint32_t a) { return (uint16_t)(g_ram[a] | g_ram[a + 1] << 8); }
  static void set16(uint32_t a, uint16_t v) {
    g_ram[a] = (uint8_t)v;
    g_ram[a + 1] = (uint8_t)(v >> 8);
  }
  static uint8_t sram(uint16_t a) { return cpu_read8(&g_cpu, 0x70, a); }
  static void set_sram(uint16_t a, uint8_t v) { cpu_write8(&g_cpu, 0x70, a, v); }
  // A scheduler slice with the deadline passed.
  static void deadline_passed() {
    g_br.lle_sched_depth = 1;
    g_br.bounce_owner_depth = 1;
    interp_bridge_set_master_deadline(1);
    g_cpu.master_cycles = std::max<uint64_t>(g_cpu.master_cycles, 2);
  }

  std::vector<uint8_t> image_;
  GameInfo info_;
  bool wallclock_;
  int mark_ = 0;
  int carry_in_ = -1;
  uint64_t cyc_ = 0;
  Ram at_call_ = Ram(0x20000);
};

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// The CPU's register writes in their order (writes()), and with them the
// reads of registers and battery RAM (accesses()), from start() until stop().
using IoWriteLog = IoAccessLog;

// A JSL frame, then the bytes the routine holding an entry pushed above it,
// with that frame armed as the entry's own (as the routine leaves it there).
inline void prog2_pushed_frame(std::initializer_list<uint8_t> bytes) {
  kit_push8(&g_cpu, 0x00);
  kit_push8(&g_cpu, 0x90);
  kit_push8(&g_cpu, 0x02);
  g_cpu.host_return_valid = 3;
  const uint16_t entry_s = g_cpu.S;
  for (uint8_t b : bytes) kit_push8(&g_cpu, b);
  cpu_tailcall_inherit_return_context(entry_s, 3);
}
