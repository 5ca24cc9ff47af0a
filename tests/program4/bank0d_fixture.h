// The machine over a synthetic image for program 4's routines of bank $0D
// and bank $0F: the windows' own bytes (their ROM tables), the callees a
// test counts or logs running their own code (on the interpreter, watched
// at their entries), small guest stand-ins where a test needs a callee to
// do something its own code would not, call frames, and the deadline stops
// of a run.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generated/dispatch_v2.h"
#include "generated/kitgen_manifest.h"
#include "generated/routine_kit.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/program_module.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/machine/dma.h"
#include "snes/machine/snes.h"
#include "snes/video/ppu.h"
#include "tests/common/fixed_colour_model.h"
#include "tests/common/guest_entry_state.h"
#include "tests/common/guest_ram_pattern.h"
#include "tests/common/io_registers_elsewhere.h"
#include "tests/common/work_ram_diff.h"
#include "tests/program4/guest_adc.h"

// Work-RAM cells the calls are counted in ($1F00-$1F7F, the tests' own).
enum : uint16_t {
  kCntC5E1 = 0x1F00,
  kCnt9046 = 0x1F02,  // for tests that count the tile-block appends by call
  kCntAA8F = 0x1F03,
  kCnt9061 = 0x1F04,
  kCntCCEA = 0x1F05,
  kF96cCarry = 0x1F08,  // bit 0: the carry the stand-in of $0F:F96C hands back
  kSeenEE6F = 0x1F10,  // A and X at $0D:EE6F, then its count
  kCallLog = 0x1F2F,   // count of bytes, then (tag, X) per logged call
};

// The tags of the logged calls; $0D:DFC3 logs the A it is passed.
// kTagE0AC marks the spawn of the real $0F:E0AC in an expected call list.
enum : uint8_t { kTagDC98 = 0xD0, kTagE0AC = 0xE0, kTagF043 = 0x43 };
enum : uint8_t { kTagA61A = 0xA6, kTag877D = 0x87 };
enum : uint8_t { kTagF009 = 0x09, kTagF96C = 0x6C, kTagFA4D = 0x4D, kTagF2E7 = 0xE7, kTagFEC2 = 0xC2, kTagFEFB = 0xFB, kTagFF51 = 0x51, kTagF26B = 0x6B };

class Bank0dImage {
 public:
  Bank0dImage() : rom_(0x200000, 0x00) {
    const char title[] = "KAVOSET PROGRAM4 TEST";
    std::memcpy(&rom_[0x7FC0], title, 21);
    rom_[0x7FD5] = 0x20;  // LoROM
    rom_[0x7FD6] = 0x02;
    rom_[0x7FD7] = 0x0B;  // 2 MiB
    rom_[0x7FD8] = 0x03;
    rom_[0x7FDA] = 0x33;
    put(0x00FFFC, {0x00, 0x80});
    put(0x008000, {0xDB});  // STP
    // The listings' bytes, their tables included.
    for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
      const KitgenWindow* win = kKitgenWindows[w];
      if (std::strncmp(win->name, "bank0d_part0", 12) != 0 && std::strcmp(win->name, "bank0f") != 0) continue;
      for (uint32_t c = 0; c < win->chunk_count; c++)
        std::memcpy(&rom_[offset(win->chunks[c].addr24)], win->chunks[c].bytes, win->chunks[c].size);
      for (uint32_t b = 0; b < win->rom_byte_count; b++) rom_[offset(win->rom_bytes[b].addr24)] = win->rom_bytes[b].value;
    }
    // The callees the tables count or log, running their own code.
    count_calls(0x0DC5E1, kCntC5E1);
    log_calls(0x0DDFC3, -1);
    put(0x0DDFC2, {0x60});
    log_calls(0x0DF043, kTagF043);
    count_calls(0x0D9061, kCnt9061);
    log_calls(0x0E877D, kTag877D);
    // Stand-ins where the callee's own work changes what its callers'
    // tables check: $0D:DC98 marks the slot (its flag and side bytes, with
    // calls of its own); $0D:CCEA releases the slot, clearing the flags
    // dp $29+X that the distance step's arming cases read back; $0D:A61A
    // calls $0E:877D itself, which would join the block outcomes' call lists.
    logger(0x0DDC98, kTagDC98);
    counter(0x0DCCEA, kCntCCEA);
    logger(0x0DA61A, kTagA61A);
    // The callees of the $EFF3 chain; $0D:F303 logs the A it is passed.
    log_calls(0x0DF009, kTagF009);
    log_calls(0x0FFA4D, kTagFA4D);
    log_calls(0x0DFF51, kTagFF51);
    log_calls(0x0DF303, -1);
    // Stand-ins: $0F:F96C's own tile animation takes the chain on past the
    // blocks whose resume points the chain's tables list (its answer, the
    // carry, is the test's); $0D:F2E7 and
    // $0D:F26B set dp $02 and dp $04 from the sprite tables, over the
    // selector and mode bytes the set-up's tables check; $0D:FEC2 and
    // $0D:FEFB stay a logger's fixed length, which the tail's direct-page
    // cost compares between two runs.
    logger(0x0FF96C, kTagF96C, true, kF96cCarry);
    logger(0x0DF2E7, kTagF2E7);
    logger(0x0DFEC2, kTagFEC2);
    logger(0x0DFEFB, kTagFEFB);
    logger(0x0DF26B, kTagF26B);
    // $0D:EE6F is interpreter-only (no listing holds its code): keeps the
    // A and X it is handed, counted.
    put(0x0DEE6F, {0x8D, 0x10, 0x1F, 0x8E, 0x11, 0x1F, 0xEE, 0x12, 0x1F, 0x60});
    count_calls(0x0DAA8F, kCntAA8F);
  }
  static uint32_t offset(uint32_t a24) { return ((a24 >> 16) & 0x3F) << 15 | (a24 & 0x7FFF); }
  void put(uint32_t a24, std::initializer_list<uint8_t> bytes) {
    uint32_t at = offset(a24);
    for (uint8_t b : bytes) rom_[at++] = b;
  }
  // Code of the test's own in place of the routine at a24.
  void standin(uint32_t a24, std::initializer_list<uint8_t> bytes) {
    unwatch(a24);
    standins_.push_back(a24);
    spans_.emplace_back(a24, (uint32_t)bytes.size());
    put(a24, bytes);
  }
  // The listing's own bytes again over the stand-ins that start inside a
  // window's chunks: its routines are then what callers reach. A stand-in
  // that starts before a chunk and runs into it keeps its bytes.
  void keep_listing(const char* window) {
    for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
      const KitgenWindow* win = kKitgenWindows[w];
      if (std::strcmp(win->name, window) != 0) continue;
      for (uint32_t c = 0; c < win->chunk_count; c++) {
        const KitgenChunk& ch = win->chunks[c];
        auto inside = [&](uint32_t a) { return a >= ch.addr24 && a < ch.addr24 + ch.size; };
        std::erase_if(standins_, inside);
        std::erase_if(watches_, [&](const Watch& wt) { return inside(wt.a24); });
        std::erase_if(spans_, [&](const std::pair<uint32_t, uint32_t>& sp) { return inside(sp.first); });
        for (uint32_t k = 0; k < ch.size; k++) {
          const uint32_t a = ch.addr24 + k;
          bool kept = false;
          for (auto [at, n] : spans_) kept |= a >= at && a < at + n;
          if (!kept) rom_[offset(a)] = ch.bytes[k];
        }
      }
    }
  }
  // The callee at a24 as its listing has it: the stand-in there gone, and
  // the listing bytes of every window (its code, its tables and the code of
  // whatever it calls, which the interpreter runs from the image too)
  // outside the other stand-ins' bytes.
  void real_callee(uint32_t a24) {
    unwatch(a24);
    unstand(a24);
    if (all_listings_) return;
    all_listings_ = true;
    for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
      const KitgenWindow* win = kKitgenWindows[w];
      if (std::strncmp(win->name, "bank0d_part0", 12) == 0 || std::strcmp(win->name, "bank0f") == 0) continue;
      for (uint32_t c = 0; c < win->chunk_count; c++) {
        const KitgenChunk& ch = win->chunks[c];
        for (uint32_t k = 0; k < ch.size; k++) {
          const uint32_t a = ch.addr24 + k;
          bool kept = false;
          for (auto [at, n] : spans_) kept |= a >= at && a < at + n;
          if (!kept) rom_[offset(a)] = ch.bytes[k];
        }
      }
      // Its bytes outside every listing, where no listing holds the address
      // (the harness of one window may name a table another one holds).
      for (uint32_t b = 0; b < win->rom_byte_count; b++)
        if (!in_listing(win->rom_bytes[b].addr24))
          rom_[offset(win->rom_bytes[b].addr24)] = win->rom_bytes[b].value;
    }
  }
  static bool in_listing(uint32_t a24) {
    for (uint32_t w = 0; w < kKitgenWindowCount; w++)
      for (uint32_t c = 0; c < kKitgenWindows[w]->chunk_count; c++) {
        const KitgenChunk& ch = kKitgenWindows[w]->chunks[c];
        if (a24 >= ch.addr24 && a24 < ch.addr24 + ch.size) return true;
      }
    return false;
  }
  // The stand-in at a24 gone: the listing's bytes (zero outside every
  // listing) again where it stood.
  void unstand(uint32_t a24) {
    std::erase(standins_, a24);
    for (auto it = spans_.begin(); it != spans_.end();) {
      if (it->first != a24) {
        ++it;
        continue;
      }
      for (uint32_t a = it->first; a < it->first + it->second; a++) rom_[offset(a)] = listing_byte(a);
      it = spans_.erase(it);
    }
  }
  static uint8_t listing_byte(uint32_t a24) {
    for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
      const KitgenWindow* win = kKitgenWindows[w];
      for (uint32_t c = 0; c < win->chunk_count; c++) {
        const KitgenChunk& ch = win->chunks[c];
        if (a24 >= ch.addr24 && a24 < ch.addr24 + ch.size) return ch.bytes[a24 - ch.addr24];
      }
    }
    return 0;
  }
  // INC cell (absolute, DB's low mirror), then RTS or RTL.
  void counter(uint32_t a24, uint16_t cell, bool long_return = false) {
    unwatch(a24);
    standins_.push_back(a24);
    spans_.emplace_back(a24, 4u);
    put(a24, {0xEE, (uint8_t)cell, (uint8_t)(cell >> 8), (uint8_t)(long_return ? 0x6B : 0x60)});
  }
  // Appends (tag, X) to the call log, or (A, X) for tag -1, keeping A, X
  // and Y (and the carry, or with carry_cell the carry from its bit 0);
  // then RTS or RTL.
  void logger(uint32_t a24, int tag, bool long_return = false, int carry_cell = -1) {
    unwatch(a24);
    standins_.push_back(a24);
    std::vector<uint8_t> code = {0x5A, 0x48, 0xAC, 0x2F, 0x1F};
    if (tag >= 0) code.insert(code.end(), {0xA9, (uint8_t)tag});
    code.insert(code.end(), {0x99, 0x30, 0x1F, 0xC8, 0x8A, 0x99, 0x30, 0x1F, 0xC8, 0x8C, 0x2F, 0x1F});
    if (carry_cell >= 0) code.insert(code.end(), {0xAD, (uint8_t)carry_cell, (uint8_t)(carry_cell >> 8), 0x4A});
    code.insert(code.end(), {0x68, 0x7A, (uint8_t)(long_return ? 0x6B : 0x60)});
    spans_.emplace_back(a24, (uint32_t)code.size());
    uint32_t at = offset(a24);
    for (uint8_t b : code) rom_[at++] = b;
  }
  // The listing bytes of the window name again over the stand-ins the
  // image puts inside its chunks, those stand-ins dropped: the tests of
  // that window run its own routines there.
  void keep_window(const char* name) {
    for (uint32_t w = 0; w < kKitgenWindowCount; w++) {
      const KitgenWindow* win = kKitgenWindows[w];
      if (std::strcmp(win->name, name) != 0) continue;
      for (uint32_t c = 0; c < win->chunk_count; c++) {
        const KitgenChunk& ch = win->chunks[c];
        std::memcpy(&rom_[offset(ch.addr24)], ch.bytes, ch.size);
        std::erase_if(standins_, [&](uint32_t a) { return a >= ch.addr24 && a < ch.addr24 + ch.size; });
        std::erase_if(watches_,
                      [&](const Watch& wt) { return wt.a24 >= ch.addr24 && wt.a24 < ch.addr24 + ch.size; });
      }
    }
  }
  std::vector<uint8_t>& finish() {
    rom_[0x7FDC] = rom_[0x7FDD] = 0xFF;
    rom_[0x7FDE] = rom_[0x7FDF] = 0;
    uint32_t sum = 0;
    for (uint8_t b : rom_) sum += b;
    rom_[0x7FDE] = (uint8_t)sum;
    rom_[0x7FDF] = (uint8_t)(sum >> 8);
    rom_[0x7FDC] = (uint8_t)~sum;
    rom_[0x7FDD] = (uint8_t)(~sum >> 8);
    return rom_;
  }
  // The addresses the stand-ins replace.
  const std::vector<uint32_t>& standins() const { return standins_; }

  // A translated callee that runs its own code and is still counted: its
  // slots go to the interpreter (so its translated callers reach it there,
  // on the listing's bytes), and each time the interpreter starts an
  // instruction at a24 the watch notes a call: into the call log as a
  // logger does ((tag, X), or (A, X) for tag -1), or as a count in a cell.
  // An entry its own code branches back to counts once per pass.
  using Seen = uint8_t (*)(const CpuState*);  // what the log's second byte holds (null: X)
  struct Watch {
    uint32_t a24;
    int tag;        // the call log's tag, -1: A; unused for a count
    uint16_t cell;  // non-zero: the count's cell instead of the log
    Seen seen;
  };
  void log_calls(uint32_t a24, int tag, Seen seen = nullptr) {
    real_callee(a24);
    watches_.push_back({a24, tag, 0, seen});
  }
  void count_calls(uint32_t a24, uint16_t cell) {
    real_callee(a24);
    watches_.push_back({a24, 0, cell, nullptr});
  }
  static uint8_t seen_y(const CpuState* cpu) { return (uint8_t)cpu->Y; }
  const std::vector<Watch>& watches() const { return watches_; }
  // A stand-in put where a watch was replaces it.
  void unwatch(uint32_t a24) {
    std::erase_if(watches_, [&](const Watch& w) { return w.a24 == a24; });
  }

 private:
  std::vector<uint8_t> rom_;
  std::vector<uint32_t> standins_;
  std::vector<std::pair<uint32_t, uint32_t>> spans_;  // each stand-in's bytes
  std::vector<Watch> watches_;
  bool all_listings_ = false;  // every window's bytes are in (the constructor's two families always)
};

class Bank0d : public ::testing::Test {
 protected:
  Bank0d() : wallclock_(rtl_apu_wallclock_fallback()) {
    rtl_apu_set_wallclock_fallback(false);
    frame_kind = 2;
    frame_pushed.clear();
  }
  ~Bank0d() override { rtl_apu_set_wallclock_fallback(wallclock_); }
  void SetUp() override { boot(); }
  void TearDown() override {
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_memsel = 0;
    g_trovik_stack_top = 0;
    routine_proof_clear();
    unwatch();
    guest_run_budget_end();
  }
  // Stand-ins a fixture adds for the callees its routines reach.
  virtual void callee_standins(Bank0dImage&) {}
  void boot(const std::function<void(Bank0dImage&)>& patch = {}) {
    Bank0dImage img;
    callee_standins(img);
    if (patch) patch(img);
    image_ = img.finish();
    info_ = GameInfo{};
    info_.id = "program4-test";
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    cpu_select_interpreted_program();
    // A stand-in over a translated routine must be what its translated
    // callers reach: its slots go to the interpreter, as the image check
    // would leave them on an image holding the stand-in's bytes.
    routine_proof_clear();
    unwatch();
    std::vector<uint32_t> off = img.standins();
    for (const Bank0dImage::Watch& w : img.watches()) {
      off.push_back(w.a24);
      watches().push_back(w);
      interp_bridge_add_pre_opcode_hook(w.a24, watched_call);
    }
    for (uint32_t a24 : off)
      for (uint32_t r = 0; r < g_dispatch_table_count; r++)
        if (g_dispatch_table[r].addr == a24)
          for (uint32_t v = 0; v < 4; v++) routine_proof_set_slot_off(r * 4 + v, true);
    reset();
  }
  // The watches of the image booted last, and their hook.
  static std::vector<Bank0dImage::Watch>& watches() {
    static std::vector<Bank0dImage::Watch> w;
    return w;
  }
  // A call of a watched callee starts an interpreter run of its own, which
  // names itself on the call-name stack. The same address reached inside
  // the run of another watched callee (that callee's code running on into
  // the entry, or calling it) is that callee's business, not a call of the
  // routine under test; inside any other run (the routine under test gone
  // on on the interpreter) it is a call.
  static bool in_other_watched_run(uint32_t pc24) {
    if (g_trovik_stack_top <= 0 || !g_trovik_stack[g_trovik_stack_top - 1]) return false;
    unsigned at = 0;
    if (std::sscanf(g_trovik_stack[g_trovik_stack_top - 1], "interp@$%6X", &at) != 1) return false;
    if (((at ^ pc24) & 0x7FFFFF) == 0) return false;
    for (const Bank0dImage::Watch& w : watches())
      if (((w.a24 ^ at) & 0x7FFFFF) == 0) return true;
    return false;
  }
  static void watched_call(CpuState* cpu, uint32_t pc24) {
    if (in_other_watched_run(pc24)) return;
    for (const Bank0dImage::Watch& w : watches()) {
      if ((w.a24 & 0x7FFFFF) != (pc24 & 0x7FFFFF)) continue;
      if (w.cell) {
        g_ram[w.cell]++;
        continue;
      }
      const uint8_t n = g_ram[kCallLog];
      g_ram[0x1F30 + n] = w.tag >= 0 ? (uint8_t)w.tag : (uint8_t)cpu->A;
      g_ram[0x1F31 + n] = w.seen ? w.seen(cpu) : (uint8_t)cpu->X;
      g_ram[kCallLog] = (uint8_t)(n + 2);
    }
  }
  static void unwatch() {
    if (watches().empty()) return;
    watches().clear();
    interp_bridge_set_pre_opcode_hook(0, nullptr);
  }
  // Work RAM filled with the pattern and the CPU at the routines' entry
  // state, on the machine already booted (for the cases of one test). The
  // stand-ins' counts and call log start empty: they live in
  // $1F00-$1F7F, which no routine of program 4 addresses.
  static void reset() {
    guest_entry_state(0x0D);
    std::memset(g_ram + kCntC5E1, 0, 0x80);
  }
  // A JSR frame above S, returning to $0D:9003 (a JSL frame from bank $0D
  // while frame_kind is 3).
  // Then the bytes frame_pushed names above it, with the frame armed as
  // the entry's own (an entry that pulls what its caller pushed).
  static void frame() {
    if (frame_kind == 3) kit_push8(&g_cpu, 0x0D);
    kit_push8(&g_cpu, 0x90);
    kit_push8(&g_cpu, 0x02);
    g_cpu.host_return_valid = frame_kind;
    if (frame_pushed.empty()) return;
    const uint16_t entry_s = g_cpu.S;
    for (uint8_t b : frame_pushed) kit_push8(&g_cpu, b);
    cpu_tailcall_inherit_return_context(entry_s, frame_kind);
  }
  static uint32_t call(TrovikEntryFn fn) {
    return both_carries(fn, [fn] {
      frame();
      return fn(&g_cpu);
    });
  }
  // A routine that reads the carry its caller left (its description says
  // so) is called with this set: its tests give the carry both ways.
  static inline bool carry_read = false;
  // Held over the runs of a routine that hands its caller's carry on (to
  // the interpreter, or a stand-in that shows it): the test gives it both
  // ways itself.
  struct CallersCarry {
    CallersCarry() { carry_read = true; }
    ~CallersCarry() { carry_read = false; }
    CallersCarry(const CallersCarry&) = delete;
    CallersCarry& operator=(const CallersCarry&) = delete;
  };
  // run (a call of fn from the current state) once as the test set it up
  // and once more from the same start with the carry the other way, the
  // register writes of the second run unlogged. Both must end alike,
  // registers, flags and work RAM (outside the stack's reach): a routine
  // clears or sets the carry before it adds or subtracts, and a carry it
  // never touches comes back as it went in. The machine is left as the
  // first run left it. Inside a scheduler slice (a deadline set) the run
  // is made once.
  // The machine as a run found it: the CPU record, work and battery RAM,
  // and the machine's own state (timing, DMA channels, the PPU and its
  // memories).
  struct Kept {
    CpuState cpu;
    std::vector<uint8_t> work;
    std::vector<uint8_t> sram;
    int top;
    Snes snes;
    Dma dma;
    std::unique_ptr<Ppu> ppu;
    uint8_t hdmaen;
    Kept()
        : cpu(g_cpu), work(g_ram, g_ram + sizeof g_ram), sram(g_sram, g_sram + g_sram_size), top(g_trovik_stack_top), snes(*g_snes),
          dma(*g_snes->dma), ppu(std::make_unique<Ppu>(*g_ppu)), hdmaen(g_rerireriru_last_hdmaen) {}
    void put_back() const {
      std::memcpy(g_ram, work.data(), work.size());
      std::copy(sram.begin(), sram.end(), g_sram);
      g_cpu = cpu;
      g_trovik_stack_top = top;
      *g_snes = snes;
      *g_snes->dma = dma;
      *g_ppu = *ppu;
      g_rerireriru_last_hdmaen = hdmaen;
    }
  };
  template <class Run>
  static uint32_t both_carries(TrovikEntryFn fn, const Run& run) {
    if (carry_read || interp_bridge_master_deadline() || g_br.lle_sched_depth) return run();
    const Kept before;
    const CpuState& cpu0 = before.cpu;
    const uint32_t r1 = run();
    const Kept after;
    const CpuState& cpu1 = after.cpu;
    const std::vector<uint8_t>& ram1 = after.work;
    before.put_back();
    g_cpu.flag_c ^= 1;
    cpu_mirrors_to_p(&g_cpu);
    const CpuIoWriteHook hook = g_cpu_io_write_hook;
    const CpuIoReadHook read_hook = g_cpu_io_read_hook;
    cpu_set_io_write_hook(nullptr);
    cpu_set_io_read_hook(nullptr);
    const uint32_t r2 = run();
    cpu_set_io_write_hook(hook);
    cpu_set_io_read_hook(read_hook);
    const std::string what = routine_name(fn) + " entered with the carry " + (cpu0.flag_c ? "clear" : "set");
    EXPECT_EQ(r2, r1) << what;
    const bool passed_through = cpu1.flag_c == cpu0.flag_c && g_cpu.flag_c != cpu0.flag_c;
    EXPECT_TRUE(g_cpu.flag_c == cpu1.flag_c || passed_through) << what << ": carry out " << (int)g_cpu.flag_c;
    g_cpu.flag_c = cpu1.flag_c;
    CpuState want = cpu1;
    EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), cpu_mirrors_to_p(&want)) << what << ": P";
    EXPECT_EQ(g_cpu.A, cpu1.A) << what << ": A";
    EXPECT_EQ(g_cpu.X, cpu1.X) << what << ": X";
    EXPECT_EQ(g_cpu.Y, cpu1.Y) << what << ": Y";
    EXPECT_EQ(g_cpu.S, cpu1.S) << what << ": S";
    EXPECT_EQ(g_cpu.D, cpu1.D) << what << ": D";
    EXPECT_EQ(g_cpu.DB, cpu1.DB) << what << ": DB";
    const std::string cells = work_ram_mismatch(ram1);
    EXPECT_EQ(cells, "") << what << ", against the run with it " << (cpu0.flag_c ? "set" : "clear");
    after.put_back();
    return r1;
  }
  // "$BB:AAAA" of a variant entry, from the dispatch table.
  static std::string routine_name(TrovikEntryFn fn) {
    for (uint32_t r = 0; r < g_dispatch_table_count; r++)
      for (TrovikEntryFn f : g_dispatch_table[r].fn)
        if (f == fn) {
          char out[16];
          std::snprintf(out, sizeof out, "$%02X:%04X", g_dispatch_table[r].addr >> 16, g_dispatch_table[r].addr & 0xFFFF);
          return out;
        }
    return "the routine";
  }
  // Returned normally: result 0, the frame gone, no name left behind.
  static void returned(uint32_t r, const std::string& what = "") {
    EXPECT_EQ(r, 0u) << what;
    EXPECT_EQ(g_cpu.S, 0x01F0) << what;
    EXPECT_EQ(g_trovik_stack_top, 0) << what;
  }
  static uint8_t& ram(uint32_t a) { return g_ram[a]; }
  // The tile-block append of $0D:9046 ran n times on a list that started
  // empty: its length $10 per append, and request 6.
  static void appended_blocks(int n, const std::string& what = "") {
    EXPECT_EQ(g_ram[0x1700] | g_ram[0x1701] << 8, 0x10 * n) << what;
    if (n) {
      EXPECT_EQ(g_ram[0x0773], 6) << what;
    }
  }
  // Work RAM as a model of what a routine leaves: a copy taken before the
  // run, with every cell its description says it writes set to the value
  // written, compared whole (outside the stack page) with what the run
  // left.
  using Ram = std::vector<uint8_t>;
  static Ram ram_now() { return work_ram_now(); }
  // got equals want outside the stack page; the first differences are
  // reported.
  static void ram_is(const Ram& got, const Ram& want, const std::string& what) {
    int shown = 0;
    for (uint32_t a = 0; a < 0x20000 && shown < 8; a++)
      if (!work_ram_in_stack(a) && got[a] != want[a]) {
        ADD_FAILURE() << what << std::hex << ": $" << a << " is $" << (int)got[a] << ", want $" << (int)want[a];
        shown++;
      }
  }
  static void ram_is(const Ram& want, const std::string& what) { ram_is(ram_now(), want, what); }
  // The byte of m at the direct-page offset off (bank 0, D as now).
  static uint8_t& dpm(Ram& m, uint32_t off) { return m[(g_cpu.D + off) & 0xFFFF]; }
  // Little-endian words of m.
  static uint16_t w16(const Ram& m, uint32_t a) { return (uint16_t)(m[a] | m[a + 1] << 8); }
  static void put16(Ram& m, uint32_t a, uint16_t v) {
    m[a] = (uint8_t)v;
    m[a + 1] = (uint8_t)(v >> 8);
  }
  // The work RAM fn leaves when called (returning normally) from the
  // current state with A and X as given; the state is then put back. What
  // a dispatcher's arm must leave: its target entered directly.
  static Ram ram_after(TrovikEntryFn fn, uint16_t a, uint16_t x) {
    const CpuState cpu0 = g_cpu;
    const Ram ram0 = ram_now();
    g_cpu.A = a;
    g_cpu.X = x;
    returned(call(fn), "entered directly");
    const Ram out = ram_now();
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
    g_trovik_stack_top = 0;
    return out;
  }
  // Work RAM as steps leave it, run from the current state: a routine's
  // own steps written into RAM, its callees entered directly. The state
  // is then put back.
  static Ram built(const std::function<void()>& steps) {
    const CpuState cpu0 = g_cpu;
    const Ram ram0 = ram_now();
    steps();
    const Ram out = ram_now();
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
    g_trovik_stack_top = 0;
    return out;
  }
  // fn entered directly with the registers as they are, returning normally.
  static void enter(TrovikEntryFn fn) { returned(call(fn), "entered directly"); }
  // The same for a routine of the given bank reached by JSL: PB is its
  // bank during the call, as the JSL sets it.
  static void enter_long(TrovikEntryFn fn, uint8_t bank) {
    const uint8_t pb = g_cpu.PB;
    const uint8_t kind = frame_kind;
    frame_kind = 3;
    g_cpu.PB = bank;
    enter(fn);
    g_cpu.PB = pb;
    frame_kind = kind;
  }
  // A watched callee entered directly: its run on the interpreter notes
  // none of its own calls, so the call log and the watches' counts are put
  // back as they were (what stand-ins it reaches write stays).
  static void enter_watched(TrovikEntryFn fn, uint8_t long_bank = 0) {
    const Ram keep = ram_now();
    if (long_bank)
      enter_long(fn, long_bank);
    else
      enter(fn);
    for (uint32_t a = kCallLog + 1 + keep[kCallLog]; a <= (uint32_t)(kCallLog + 1 + g_ram[kCallLog]); a++)
      g_ram[a] = keep[a];
    g_ram[kCallLog] = keep[kCallLog];
    for (const Bank0dImage::Watch& w : watches())
      if (w.cell) g_ram[w.cell] = keep[w.cell];
  }
  // ADC with the carry clear and SBC with it set, in decimal when the D
  // flag is set (8-bit).
  static uint8_t adc_clear(uint8_t a, uint8_t b) {
    if (!g_cpu.flag_d) return (uint8_t)(a + b);
    int lo = (a & 0x0F) + (b & 0x0F);
    if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
    int r = (a & 0xF0) + (b & 0xF0) + lo;
    if (r >= 0xA0) r += 0x60;
    return (uint8_t)r;
  }
  static uint8_t sbc_set(uint8_t a, uint8_t b) {
    if (!g_cpu.flag_d) return (uint8_t)(a - b);
    int lo = (a & 0x0F) - (b & 0x0F);
    if (lo < 0) lo = ((lo - 0x06) & 0x0F) - 0x10;
    int r = (a & 0xF0) - (b & 0xF0) + lo;
    if (r < 0) r -= 0x60;
    return (uint8_t)r;
  }
  // The processor's 8-bit ADC and SBC with the carry in c and out in c,
  // in decimal when the D flag is set (guest_adc.h).
  static uint8_t adc_carry(uint8_t a, uint8_t b, bool& c) { return guest_adc8(a, b, c); }
  static uint8_t sbc_carry(uint8_t a, uint8_t b, bool& c) { return guest_sbc8(a, b, c); }
  // A call appended to the log as a watch notes it (for a watched callee
  // entered directly).
  static void note(uint8_t tag, uint8_t x) {
    const uint8_t n = g_ram[kCallLog];
    g_ram[0x1F30 + n] = tag;
    g_ram[0x1F31 + n] = x;
    g_ram[kCallLog] = (uint8_t)(n + 2);
  }
  // The call log of m holding the calls given, as the loggers and watches
  // append them.
  static void logged(Ram& m, const std::vector<std::pair<uint8_t, uint8_t>>& want) {
    m[kCallLog] = (uint8_t)(2 * want.size());
    for (size_t k = 0; k < want.size(); k++) {
      m[kCallLog + 1 + 2 * k] = want[k].first;
      m[kCallLog + 2 + 2 * k] = want[k].second;
    }
  }

  // A byte of the image the routines read their cartridge tables from.
  uint8_t rom(uint32_t a24) const { return image_[Bank0dImage::offset(a24)]; }
  // $0E:98C3 in m (binary mode), over bank $0E's tables.
  void fixed_colour(Ram& m) const {
    fixed_colour_model(m, [this](uint32_t a24) { return rom(a24); }, 0x0E9828, 0x0E9838, dpm(m, 0xBA));
  }
  // A data read at a24 as the bus answers it: $0000-$1FFF of banks
  // $00-$3F and $80-$BF is low work RAM, the rest of these tests' reads the
  // cartridge.
  uint8_t bus8(uint32_t a24) const {
    return (a24 & 0xFFFF) < 0x2000 && (a24 & 0x400000) == 0 ? g_ram[a24 & 0x1FFF] : rom(a24);
  }
  static uint8_t& dp(uint32_t off) { return g_ram[(g_cpu.D + off) & 0xFFFF]; }
  // Before a routine that writes an ordered list of registers
  // (io_registers_elsewhere.h).
  static void registers_elsewhere() { guest_io_registers_elsewhere(); }
  // The logging stand-ins' calls so far, as (tag or A, X).
  static std::vector<std::pair<uint8_t, uint8_t>> calls() {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (int k = 0; k + 1 < g_ram[kCallLog]; k += 2) out.emplace_back(g_ram[kCallLog + 1 + k], g_ram[kCallLog + 2 + k]);
    return out;
  }

  // Every block-map byte a probe can reach 0: each column $0D:AA8F forms
  // (high nibbles 0 and 1, their sixteen low nibbles), every row.
  void map_empty() const {
    for (uint8_t n = 0; n < 2; n++)
      for (uint8_t lo = 0; lo < 16; lo++)
        for (int row = 0; row < 0x100; row += 0x10)
          g_ram[(uint16_t)((rom(0x0DAA8D + n) << 8 | (uint8_t)(rom(0x0DAA8B + n) + lo)) + row)] = 0;
  }
  // $0F:D73D draws its figure and nothing else: no sequence of $0F:D6D0,
  // no timer, no move to the front and no active effect slot for $0F:D0BB.
  static void figure_alone() {
    g_ram[0x03CB] = g_ram[0x0F4C] = g_ram[0x0369] = 0;
    for (uint16_t a = 0x0300; a <= 0x030C; a++) g_ram[a] = 0;
  }
  // The five short-effect slots free: a spawn of $0F:E0AC takes slot 0.
  static void effects_free() {
    for (int s = 0; s < 5; s++) g_ram[0x0B25 + s] = 0;
  }
  // An expected call list whose kTagE0AC entry stands for the real
  // $0F:E0AC: the loggers' calls match the rest, and the spawn shows in
  // short-effect slot 0 (the slots freed first), 12 lines below $03B9.
  void calls_and_spawn(std::vector<std::pair<uint8_t, uint8_t>> want, const std::string& what) {
    bool spawned = false;
    for (auto it = want.begin(); it != want.end();)
      if (it->first == kTagE0AC) {
        spawned = true;
        it = want.erase(it);
      } else {
        ++it;
      }
    EXPECT_EQ(calls(), want) << what;
    EXPECT_EQ(g_ram[0x0B25], spawned ? 1 : 0) << what;
    if (spawned) {
      EXPECT_EQ(g_ram[0x0B34], (uint8_t)(g_ram[0x03B9] + 0x0C)) << what;
    }
  }

  // The first n of them (all when fewer).
  static std::vector<std::pair<uint8_t, uint8_t>> first_calls(size_t n) {
    std::vector<std::pair<uint8_t, uint8_t>> c = calls();
    if (c.size() > n) c.resize(n);
    return c;
  }

  // What a stopped run leaves: the resume address, the registers and RAM.
  struct Stop {
    uint32_t pc24;
    CpuState cpu;
    std::vector<uint8_t> ram;
  };
  // From the current state, fn called with a deadline d master cycles on,
  // for every d below limit until a run no longer stops; the last stop at
  // each address.
  std::map<uint32_t, Stop> stops(TrovikEntryFn fn, uint64_t limit = 4000) {
    if (g_cpu.master_cycles < 16) g_cpu.master_cycles = 16;  // a deadline of 0 is none
    const CpuState cpu0 = g_cpu;
    const std::vector<uint8_t> ram0(g_ram, g_ram + sizeof g_ram);
    std::map<uint32_t, Stop> out;
    for (uint64_t d = 0; d < limit; d += 2) {
      std::memcpy(g_ram, ram0.data(), ram0.size());
      g_cpu = cpu0;
      g_trovik_stack_top = 0;
      frame();
      interp_bridge_reset_scheduling_state();
      g_br.lle_sched_depth = 1;
      g_br.bounce_owner_depth = 1;
      interp_bridge_set_master_deadline(cpu0.master_cycles + d);
      const uint32_t r = fn(&g_cpu);
      const uint32_t pc = g_br.unwind_pc24;
      interp_bridge_reset_scheduling_state();
      interp_bridge_set_master_deadline(0);
      if (r < 0x3FFFFF00u) break;
      out.insert_or_assign(pc, Stop{pc, g_cpu, std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram)});
    }
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
    g_trovik_stack_top = 0;
    return out;
  }

  // Resume consistency: outer stopped by a deadline at inner24 (an entry
  // its run reaches), then inner called on the state the stop left in
  // outer's frame, ends as the uninterrupted run of outer.
  void resumes_as_whole(TrovikEntryFn outer, uint32_t inner24, TrovikEntryFn inner, const std::string& what,
                        uint64_t limit = 4000) {
    if (g_cpu.master_cycles < 16) g_cpu.master_cycles = 16;
    const CpuState cpu0 = g_cpu;
    const std::vector<uint8_t> ram0(g_ram, g_ram + sizeof g_ram);
    const std::map<uint32_t, Stop> s = stops(outer, limit);
    ASSERT_TRUE(s.count(inner24)) << what;
    frame();
    returned(outer(&g_cpu), what + ", whole");
    const CpuState want = g_cpu;
    const std::vector<uint8_t> want_ram(g_ram, g_ram + sizeof g_ram);
    const Stop& at = s.at(inner24);
    std::memcpy(g_ram, at.ram.data(), at.ram.size());
    g_cpu = at.cpu;
    g_trovik_stack_top = 0;
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    cpu_tailcall_inherit_return_context((uint16_t)(cpu0.S - frame_kind), frame_kind);
    returned(inner(&g_cpu), what + ", resumed");
    ends_as(want, want_ram, what);
    std::memcpy(g_ram, ram0.data(), ram0.size());
    g_cpu = cpu0;
  }
  // The machine as an uninterrupted run left it: registers, flags, work
  // RAM and cycles.
  static void ends_as(CpuState want, const std::vector<uint8_t>& want_ram, const std::string& what) {
    EXPECT_TRUE(std::equal(want_ram.begin(), want_ram.end(), g_ram)) << what;
    EXPECT_EQ(g_cpu.A, want.A) << what;
    EXPECT_EQ(g_cpu.X, want.X) << what;
    EXPECT_EQ(g_cpu.Y, want.Y) << what;
    EXPECT_EQ(g_cpu.D, want.D) << what;
    EXPECT_EQ(g_cpu.DB, want.DB) << what;
    EXPECT_EQ(cpu_mirrors_to_p(&g_cpu), cpu_mirrors_to_p(&want)) << what;
    EXPECT_EQ(g_cpu.cycles, want.cycles) << what;
  }

  std::vector<uint8_t> image_;
  GameInfo info_;
  bool wallclock_;
  // The call kind of frame(): 2 (JSR) unless a test of long-called
  // routines sets 3 (the fixture's constructor puts it back).
  static inline uint8_t frame_kind = 2;
  static inline std::vector<uint8_t> frame_pushed;
};
