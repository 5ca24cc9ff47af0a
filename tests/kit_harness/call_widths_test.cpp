// A translated caller whose callee runs on the interpreter (the image check
// keeps it off: its bytes differ from its listing) and comes back in other
// widths than it was called in, or in emulation mode: the caller goes on
// where the console does, from its return address in what the callee left,
// and the machine ends as the whole run on the interpreter leaves it. And
// an interrupt taken in emulation mode whose handler calls a routine with
// a translated body, on the machine's frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generated/dispatch_v2.h"
#include "generated/kitgen_manifest.h"
#include "generated/routine_kit.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/program_module.h"
#include "runtime/core/routine_proof.h"
#include "runtime/core/step/common_rtl.h"
#include "snes/machine/snes.h"
#include "tests/common/guest_entry_state.h"
#include "tests/common/guest_ram_pattern.h"
#include "tests/common/io_access_log.h"
#include "tests/common/listing_image.h"

uint32_t fn_03_8846_M1X1(CpuState* cpu);
uint32_t fn_03_8F11_M1X1(CpuState* cpu);
uint32_t fn_03_FD2A_M1X1(CpuState* cpu);
uint32_t fn_03_92E6_M0X0(CpuState* cpu);
uint32_t bank_05_DE12_M1X1(CpuState* cpu);
uint32_t fn_05_E6B1_M0X0(CpuState* cpu);
uint32_t fn_0D_8BBA_M1X1(CpuState* cpu);
uint32_t bank_0D_BD8F_M1X1(CpuState* cpu);
uint32_t fn_0D_8FA9_M0X0(CpuState* cpu);
uint32_t bank_0F_DA18_M1X1(CpuState* cpu);
uint32_t fn_0F_F027_M0X0(CpuState* cpu);
extern const KitgenWindow kKitgenWindow_bank3E_kit_ops;

namespace {

// A call site (what) and the caller that reaches it from its entry.
struct Site {
  const char* what;
  TrovikEntryFn caller;
  uint32_t caller_at;
  uint8_t caller_state;  // (m << 1) | x at the caller's entry
  int frame;             // the caller entered by JSR (2) or JSL (3)
  uint32_t callee;
  bool long_callee;                                 // returns by RTL
  uint8_t call_state;                               // (m << 1) | x at the call
  std::vector<std::pair<uint32_t, uint8_t>> cells;  // work RAM set before the run
  uint16_t x = 0;                                   // X's low byte at entry
};

// What the callee does instead of its own code: its first bytes.
struct Ending {
  const char* what;
  uint8_t op, operand;  // REP/SEP #operand, or SEC (0x38, then XCE)
};

int calls_seen = 0;
void count_call(CpuState*, uint32_t) { calls_seen++; }

// A variant entry of the harness's own window by name.
TrovikEntryFn entry(const char* name) {
  const KitgenWindow& w = kKitgenWindow_bank3E_kit_ops;
  for (uint32_t i = 0; i < w.entry_count; i++)
    if (!std::strcmp(w.entries[i].name, name)) return w.entries[i].fn;
  return nullptr;
}

std::string first_ram_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "$%02X:%04X native $%02X, interpreter $%02X", 0x7E + (int)(i >> 16),
                    (unsigned)(i & 0xFFFF), a[i], b[i]);
      return buf;
    }
  return "";
}

class CallWidths : public ::testing::Test {
 protected:
  void TearDown() override {
    interp_bridge_set_pre_opcode_hook(0, nullptr);
    routine_proof_clear();
    routine_proof_set_checking(true);
    snes_program_module_select(&g_program_module);
    guest_run_budget_end();
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    g_trovik_stack_top = 0;
  }
  void load(uint32_t callee, const uint8_t (&code)[3]) {
    image_ = testdir::listing_image();
    for (int i = 0; i < 3; i++) image_[testdir::listing_image_lorom(callee + i)] = code[i];
    boot();
  }
  // The listing image with the harness's own window in place too.
  void load_test_window() {
    test_window_image();
    boot();
  }
  void test_window_image() {
    image_ = testdir::listing_image();
    const KitgenWindow& w = kKitgenWindow_bank3E_kit_ops;
    for (uint32_t c = 0; c < w.chunk_count; c++)
      std::memcpy(&image_[testdir::listing_image_lorom(w.chunks[c].addr24)], w.chunks[c].bytes,
                  w.chunks[c].size);
  }
  void boot() {
    info_ = GameInfo{};
    info_.id = "call-widths-test";
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    snes_program_module_select(&g_program_module);
    RoutineProofCounts c{};
    ASSERT_TRUE(routine_proof_check(&g_program_module, g_snes->cart, &c));
  }
  struct Outcome {
    std::vector<uint8_t> wram;
    uint16_t a, x, y, s, d;
    uint8_t db, p, e;
    uint64_t cycles;
  };
  // The caller from its entry, natively or wholly on the interpreter.
  static Outcome run(const Site& k, bool native) {
    const uint8_t bank = (uint8_t)(k.caller_at >> 16);
    guest_entry_state(bank);
    g_cpu.flag_m = (k.caller_state >> 1) & 1;
    g_cpu.flag_x = k.caller_state & 1;
    // Both halves of A and the index registers other than zero: a pull or
    // transfer at the other width shows.
    g_cpu.A = 0x1234;
    g_cpu.X = g_cpu.flag_x ? k.x : (uint16_t)(0x0100 | k.x);
    g_cpu.Y = g_cpu.flag_x ? 0x56 : 0x0156;
    for (auto [a, v] : k.cells) g_ram[a] = v;
    if (k.frame == 3) kit_push8(&g_cpu, 0x00);
    kit_push8(&g_cpu, 0x90);
    kit_push8(&g_cpu, 0x02);
    g_cpu.host_return_valid = (uint8_t)k.frame;
    cpu_mirrors_to_p(&g_cpu);
    g_snes->vPos = 100;
    g_snes->hPos = 1100;
    g_cpu.cycles = 0;
    calls_seen = 0;
    if (native) {
      snes_program_module_select(&g_program_module);
      k.caller(&g_cpu);
    } else {
      cpu_select_interpreted_program();
      const uint32_t site = k.frame == 3 ? 0x009000 : (uint32_t)bank << 16 | 0x9000;
      interp_tier_run_call_frame(&g_cpu, k.caller_at, site, (uint8_t)k.frame, nullptr);
      snes_program_module_select(&g_program_module);
    }
    EXPECT_EQ(calls_seen, 1) << (native ? "native" : "interpreter") << ": the callee ran once";
    return Outcome{std::vector<uint8_t>(g_ram, g_ram + 0x20000), g_cpu.A, g_cpu.X, g_cpu.Y, g_cpu.S, g_cpu.D,
                   g_cpu.DB, cpu_mirrors_to_p(&g_cpu), g_cpu.flag_e, g_cpu.cycles};
  }
  // The machine the two runs leave: work RAM, registers, mode and cycles.
  static void expect_same(const Outcome& native, const Outcome& interp) {
    EXPECT_EQ(first_ram_difference(native.wram, interp.wram), "");
    EXPECT_EQ(native.a, interp.a);
    EXPECT_EQ(native.x, interp.x);
    EXPECT_EQ(native.y, interp.y);
    EXPECT_EQ(native.s, interp.s);
    EXPECT_EQ(native.d, interp.d);
    EXPECT_EQ(native.db, interp.db);
    EXPECT_EQ(native.p, interp.p);
    EXPECT_EQ(native.e, interp.e);
    EXPECT_EQ(native.cycles, interp.cycles);
  }
  std::vector<uint8_t> image_;
  static inline GameInfo info_;  // registered for the process, so it outlives the test
};

// Call sites in each bank, each callee ending once in every other width
// and once in emulation mode. Most callers go on with work the widths
// decide (a pull; a word or a byte stored, counted or loaded), the 16-bit
// ones with a SEP of both widths, which keeps them native; what follows
// each call decodes alike in every width, so the run ends where the
// caller's frame does.
TEST_F(CallWidths, ACallerGoesOnInTheWidthsItsCalleeLeft) {
  const Site sites[] = {
      // STA, STA, PHA, JSL $05C95B; PLA; RTS.
      {"$03:884D", fn_03_8846_M1X1, 0x038846, 3, 2, 0x05C95B, true, 3, {}},
      // LDA #$FA; JSR $BD64; INC $0772; RTS.
      {"$03:8F13", fn_03_8F11_M1X1, 0x038F11, 3, 2, 0x03BD64, false, 3, {}},
      // JSR $FD58; LDX $9E; RTS.
      {"$03:FD2A", fn_03_FD2A_M1X1, 0x03FD2A, 3, 2, 0x03FD58, false, 3, {{0x9E, 0x21}, {0x9F, 0x43}}},
      // A 16-bit caller: $0743 clear and dp $5C 1 reach JSL $048D71; SEP #$30; INC $0721.
      {"$03:9330", fn_03_92E6_M0X0, 0x0392E6, 0, 2, 0x048D71, true, 0, {{0x0743, 0}, {0x5C, 1}}},
      // PHX, PHY, JSR $E231, JSR $E1CE; LDA #$22; STA $1204 ...
      {"$05:DE17", bank_05_DE12_M1X1, 0x05DE12, 3, 3, 0x05E1CE, false, 3, {}},
      // Entered 16-bit: SEP #$30, request 4 at dp $99: JSR $E82A; LDA $99; ASL A; TAX; LDA $E6DB,X ...
      {"$05:E6C7", fn_05_E6B1_M0X0, 0x05E6B1, 0, 3, 0x05E82A, false, 3, {{0x99, 4}, {0x9A, 0x80}}},
      // One pass of the clearing loop (X = 1), JSL $0FF317; INC $073C; RTS.
      {"$0D:8BC3", fn_0D_8BBA_M1X1, 0x0D8BBA, 3, 2, 0x0FF317, true, 3, {}, 1},
      // JSR $BDB4, JSR $BDDB, JSR $BB27; LDX $03F0; RTS.
      {"$0D:BDAD", bank_0D_BD8F_M1X1, 0x0DBD8F, 3, 2, 0x0DBB27, false, 3, {{0x03F0, 0x65}, {0x03F1, 0x87}}},
      // A 16-bit caller: $0743 clear and dp $5C 1 reach JSL $0E87FF; SEP #$30; INC $0721.
      {"$0D:9003", fn_0D_8FA9_M0X0, 0x0D8FA9, 0, 2, 0x0E87FF, true, 0, {{0x0743, 0}, {0x5C, 1}}},
      // JSR $DE85, $DE22, $DA4C, JSR $D9BB; LDA #$01; STA $0776 ...
      {"$0F:DA21", bank_0F_DA18_M1X1, 0x0FDA18, 3, 3, 0x0FD9BB, false, 3, {}},
      // Entered 16-bit: SEP #$30, request 4 at dp $99: JSR $F1AF; LDA $99; ASL A; TAX; LDA $F051,X ...
      {"$0F:F03D", fn_0F_F027_M0X0, 0x0FF027, 0, 3, 0x0FF1AF, false, 3, {{0x99, 4}, {0x9A, 0x80}}},
  };
  const Ending from8[] = {
      {"m0x0", 0xC2, 0x30}, {"m0x1", 0xC2, 0x20}, {"m1x0", 0xC2, 0x10}, {"emulation", 0x38, 0}};
  const Ending from16[] = {
      {"m1x1", 0xE2, 0x30}, {"m1x0", 0xE2, 0x20}, {"m0x1", 0xE2, 0x10}, {"emulation", 0x38, 0}};
  for (const Site& k : sites) {
    for (const Ending& end : k.call_state == 3 ? from8 : from16) {
      SCOPED_TRACE(std::string(k.what) + ", the callee ending in " + end.what);
      const uint8_t stub[3] = {end.op, end.op == 0x38 ? (uint8_t)0xFB : end.operand,
                               k.long_callee ? (uint8_t)0x6B : (uint8_t)0x60};
      load(k.callee, stub);
      g_cpu.flag_e = 0;  // the reset left emulation mode, where no body is usable
      g_cpu.flag_m = (k.caller_state >> 1) & 1;
      g_cpu.flag_x = k.caller_state & 1;
      ASSERT_NE(_cpu_dispatch_lookup(&g_cpu, k.caller_at), nullptr) << "the caller stays native";
      g_cpu.flag_m = (k.call_state >> 1) & 1;
      g_cpu.flag_x = k.call_state & 1;
      ASSERT_EQ(_cpu_dispatch_lookup(&g_cpu, k.callee), nullptr) << "the callee is off";
      interp_bridge_add_pre_opcode_hook(k.callee, count_call);
      const Outcome native = run(k, true);
      const Outcome interp = run(k, false);
      interp_bridge_set_pre_opcode_hook(0, nullptr);
      expect_same(native, interp);
    }
  }
}

// A callee the interpreter runs that comes back in emulation mode, where
// the caller goes on with what the two modes do apart (the harness window's
// callers of $3E:80E0, which runs SEC; XCE; RTS while $1F86 is not zero):
// native equals the run wholly on the interpreter, and that run did what the
// console does in emulation mode.
TEST_F(CallWidths, ACallerGoesOnInTheModeItsCalleeLeft) {
  struct Case {
    Site site;
    void (*expect)(const Outcome& console);  // from the processor's rules
  };
  const Case cases[] = {
      // Five pushes from $0103 after the call: the fourth at $0100, the
      // fifth wraps to $01FF (not $00FF); S then $01FE in native mode.
      {{"pushes across the bottom of page 1", entry("kit_ops_80B0_M1X1"), 0x3E80B0, 3, 2, 0x3E80E0, false, 3,
        {{0x1F86, 1}}},
       [](const Outcome& o) {
         for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(o.wram[0x0103 - k], 0x71 + k) << "push " << k + 1;
         EXPECT_EQ(o.wram[0x01FF], 0x75) << "the fifth push wraps in page 1";
         EXPECT_EQ(o.wram[0x00FF], guest_ram_pattern_byte(0x00FF)) << "nothing below page 1";
         EXPECT_EQ(o.wram[0x1F82] | o.wram[0x1F83] << 8, 0x01FE) << "S after the pushes";
       }},
      // REP #$30 at the return address keeps m and x in emulation mode:
      // LDX #$EA, a NOP, and a one-byte store.
      {{"a REP of both widths at the return address", entry("kit_ops_80F0_M1X1"), 0x3E80F0, 3, 2, 0x3E80E0, false, 3,
        {{0x1F86, 1}}},
       [](const Outcome& o) {
         EXPECT_EQ(o.wram[0x1F84], 0xEA);
         EXPECT_EQ(o.wram[0x1F85], guest_ram_pattern_byte(0x1F85)) << "the store is one byte";
       }},
  };
  load_test_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site.what);
    ASSERT_NE(c.site.caller, nullptr);
    interp_bridge_add_pre_opcode_hook(c.site.callee, count_call);
    const Outcome native = run(c.site, true);
    const Outcome interp = run(c.site, false);
    interp_bridge_set_pre_opcode_hook(0, nullptr);
    c.expect(interp);
    EXPECT_EQ(interp.e, 0) << "back in native mode";
    EXPECT_EQ(interp.s, 0x01F0) << "the caller's frame returned";
    expect_same(native, interp);
  }
}

// A routine with a translated body called in emulation mode (the harness
// window's $3E:8120, REP #$30 with pushes and a stack-relative read, from
// the interpreted caller at $3E:9020, the stack in page 1): the console runs
// its code with m and x set, so the interpreter runs it, and the machine
// ends as the run wholly on the interpreter leaves it (stack bytes, S,
// registers, flags and cycles). Entered in native mode, the caller's first
// call bounces into the body and its second, after an XCE, must not take
// the run's note of that target; entered in emulation mode (as at reset, or
// in an interrupt taken there), neither call does.
TEST_F(CallWidths, ARoutineCalledInEmulationModeRunsOnTheInterpreter) {
  load_test_window();
  const TrovikEntryFn body = entry("kit_ops_8120_M1X1");
  ASSERT_NE(body, nullptr);
  // The routine's dispatch row, as the program's table would hold it.
  const DispatchEntry rows[] = {{0x3E8120, {nullptr, nullptr, nullptr, body}, 0}};
  struct Case {
    const char* what;
    uint8_t e;         // the mode the caller is entered in
    uint64_t bounces;  // the calls that run the translated body
  } cases[] = {{"entered in native mode", 0, 1}, {"entered in emulation mode", 1, 0}};
  auto run_caller = [&](const Case& c, bool translated) {
    guest_entry_state(0x3E);
    g_cpu.flag_e = c.e;
    g_cpu.A = 0x1234;  // $03,S reads the pushed A in emulation mode, X's low byte in native mode
    g_cpu.X = 0x56;
    g_cpu.Y = 0x78;
    kit_push8(&g_cpu, 0x90);
    kit_push8(&g_cpu, 0x02);
    g_cpu.host_return_valid = 2;
    cpu_mirrors_to_p(&g_cpu);
    g_snes->vPos = 100;
    g_snes->hPos = 1100;
    g_cpu.cycles = 0;
    if (translated)
      cpu_select_program(rows, 1, nullptr, 0);
    else
      cpu_select_interpreted_program();
    const uint64_t bounces = g_interp_bridge_bounces;
    interp_tier_run_call_frame(&g_cpu, 0x3E9020, 0x3E9000, 2, nullptr);
    snes_program_module_select(&g_program_module);
    EXPECT_EQ(g_interp_bridge_bounces - bounces, translated ? c.bounces : 0u) << "bounces into the body";
    return Outcome{std::vector<uint8_t>(g_ram, g_ram + 0x20000), g_cpu.A, g_cpu.X, g_cpu.Y, g_cpu.S, g_cpu.D,
                   g_cpu.DB, cpu_mirrors_to_p(&g_cpu), g_cpu.flag_e, g_cpu.cycles};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome translated = run_caller(c, true);
    const Outcome interp = run_caller(c, false);
    EXPECT_EQ(interp.wram[0x1F90], 0x34) << "the last call, in emulation mode, stored the pushed A's byte";
    EXPECT_EQ(interp.s, 0x01F0) << "the caller's frame returned";
    EXPECT_EQ(interp.e, 0) << "back in native mode";
    expect_same(translated, interp);
  }
}

// An interrupt taken in emulation mode whose handler reaches a routine with
// a translated body ($3E:8120, which means other work there): the
// machine's frames with the body in its dispatch row against the same
// frames wholly on the interpreter.

// The guest around it, at free addresses of the listing image. Reset, in
// emulation mode throughout: the vertical-blank interrupt on, then a loop
// that sleeps and counts its wake-ups at $10. (A loop that counted its
// passes would count the time the handler leaves it, and translated code
// charges 8 master cycles for each CPU cycle where the interpreter charges
// each access by its region.)
constexpr uint32_t kReset = 0x00FF00;
const uint8_t kResetCode[] = {0xA9, 0x80, 0x8D, 0x00, 0x42,   // LDA #$80; STA $4200
                              0xCB, 0xE6, 0x10, 0x80, 0xFB};  // WAI; INC $10; BRA -5
// The NMI handler (the vector $FFEA): count at $12, JSL $3E:9040, RTI.
constexpr uint32_t kNmi = 0x00FF20;
const uint8_t kNmiCode[] = {0xE6, 0x12, 0x22, 0x40, 0x90, 0x3E, 0x40};
// $3E:9040: $8120 called in emulation mode, in native mode after CLC/XCE,
// and in emulation mode again after SEC/XCE (where the run's note of the
// target taken in native mode must not answer); after each call the byte
// it stored goes to $4202, where the I/O log sees it.
constexpr uint32_t kWork = 0x3E9040;
const uint8_t kWorkCode[] = {0xA9, 0x12, 0xA2, 0x34, 0xA0, 0x56,  // LDA #$12; LDX #$34; LDY #$56
                             0x20, 0x20, 0x81,                    // JSR $8120
                             0xAD, 0x90, 0x1F, 0x8D, 0x02, 0x42,  // LDA $1F90; STA $4202
                             0x18, 0xFB,                          // CLC; XCE
                             0xA9, 0x9A, 0xA2, 0xBC,              // LDA #$9A; LDX #$BC
                             0x20, 0x20, 0x81,                    // JSR $8120
                             0xAD, 0x90, 0x1F, 0x8D, 0x02, 0x42,  // LDA $1F90; STA $4202
                             0x38, 0xFB,                          // SEC; XCE
                             0xA9, 0xDE, 0xA2, 0xF0,              // LDA #$DE; LDX #$F0
                             0x20, 0x20, 0x81,                    // JSR $8120
                             0xAD, 0x90, 0x1F, 0x8D, 0x02, 0x42,  // LDA $1F90; STA $4202
                             0x6B};                               // RTL

class EmulationInterrupt : public CallWidths {
 protected:
  // What the frames leave: the machine as CallWidths compares it, PB, the
  // master clock, the hardware accesses in order and the bounces into
  // translated code.
  struct Frames {
    Outcome machine;
    uint8_t pb;
    uint64_t master;
    IoAccesses io;
    uint64_t bounces;
  };
  void SetUp() override {
    test_window_image();
    put(kReset, kResetCode, sizeof kResetCode);
    put(kNmi, kNmiCode, sizeof kNmiCode);
    put(kWork, kWorkCode, sizeof kWorkCode);
    image_[testdir::listing_image_lorom(0x00FFEA)] = (uint8_t)kNmi;
    image_[testdir::listing_image_lorom(0x00FFEB)] = (uint8_t)(kNmi >> 8);
  }
  void TearDown() override {
    IoAccessLog::stop();
    CallWidths::TearDown();
  }
  // Bytes at addresses the listings leave free.
  void put(uint32_t a24, const uint8_t* bytes, size_t n) {
    for (size_t k = 0; k < n; k++) {
      uint8_t& at = image_[testdir::listing_image_lorom(a24 + (uint32_t)k)];
      ASSERT_TRUE(at == 0xFF || a24 == kReset) << std::hex << a24 + k << " holds a listing's byte";
      at = bytes[k];
    }
  }
  // Three frames from reset (the reset's, then two with an NMI each), the
  // body in $3E:8120's dispatch row or every routine on the interpreter.
  Frames run(bool translated) {
    info_ = GameInfo{};
    info_.id = "emulation-interrupt-test";
    info_.save_prefix = "save";
    info_.run_frame = snes_beam_frame_driver_run_frame;
    info_.draw_ppu_frame = snes_beam_frame_driver_draw_ppu_frame;
    RtlRegisterGame(&info_);
    EXPECT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    static DispatchEntry rows[1];
    rows[0] = DispatchEntry{0x3E8120, {nullptr, nullptr, nullptr, entry("kit_ops_8120_M1X1")}, 0};
    if (translated)
      cpu_select_program(rows, 1, nullptr, 0);
    else
      cpu_select_interpreted_program();
    IoAccessLog::start();
    const uint64_t bounces = g_interp_bridge_bounces;
    for (int f = 0; f < 3; f++) RtlRunFrame(0);
    IoAccessLog::stop();
    snes_program_module_select(&g_program_module);
    const Outcome machine{std::vector<uint8_t>(g_ram, g_ram + 0x20000),
                          g_cpu.A,
                          g_cpu.X,
                          g_cpu.Y,
                          g_cpu.S,
                          g_cpu.D,
                          g_cpu.DB,
                          cpu_mirrors_to_p(&g_cpu),
                          g_cpu.flag_e,
                          g_cpu.cycles};
    return Frames{machine, g_cpu.PB, g_cpu.master_cycles, IoAccessLog::accesses(),
                  g_interp_bridge_bounces - bounces};
  }
};

// The handler's one call in native mode runs the body; its two calls in
// emulation mode run the code on the interpreter, as the console does
// there; the machine ends as the frames wholly on the interpreter leave
// it: work RAM (the counters, the stored bytes, the stack page), the
// registers and mode, the clocks and the hardware accesses in order.
TEST_F(EmulationInterrupt, AHandlerTakenInEmulationModeEndsAsOnTheInterpreter) {
  ASSERT_NE(entry("kit_ops_8120_M1X1"), nullptr);
  const Frames interp = run(false);
  const Frames native = run(true);
  const uint8_t nmis = interp.machine.wram[0x12];
  ASSERT_EQ(nmis, 2) << "an NMI in each frame after the reset's";
  EXPECT_EQ(interp.machine.wram[0x10], nmis) << "the main loop woke after each";
  EXPECT_EQ(interp.machine.e, 1) << "the interrupted code runs in emulation mode";
  EXPECT_EQ(interp.bounces, 0u);
  EXPECT_EQ(native.bounces, nmis) << "one bounce per NMI: the call in native mode alone";
  // What the console does: in emulation mode $8120 stores the pushed A's
  // byte, in native mode X's word.
  IoAccesses want{io_write(0x4200, 0x80)};
  for (int k = 0; k < nmis; k++)
    want.insert(want.end(), {io_write(0x4202, 0x12), io_write(0x4202, 0xBC), io_write(0x4202, 0xDE)});
  EXPECT_EQ(interp.io, want);
  EXPECT_EQ(interp.machine.wram[0x1F91], 0x00) << "the native call's high byte";

  expect_same(native.machine, interp.machine);
  EXPECT_EQ(native.io, interp.io);
  EXPECT_EQ(native.pb, interp.pb);
  EXPECT_EQ(native.master, interp.master);
}

}  // namespace
