// The image check over an image assembled from the listings: every routine
// matches there; a changed byte disables exactly the routines that run it,
// and every way into a disabled routine runs the cartridge's code on the
// interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "generated/dispatch_v2.h"
#include "generated/kitgen_manifest.h"
#include "generated/routine_kit.h"
#include "host/app/image_plan.h"
#include "host/config/host_commands.h"
#include "host/input/host_input.h"
#include "host/input/input_script.h"
#include "host/play/runtime_menu.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "runtime/core/routine_proof.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "services/diag/state_dump.h"
#include "services/play/rewind.h"
#include "services/play/runahead.h"
#include "snes/machine/snes.h"
#include "tests/common/listing_image.h"
#include "tests/common/routine_slots_watch.h"
#include "tests/common/test_dir.h"

uint32_t bank_03_85BF_M1X1(CpuState* cpu);
uint32_t fn_03_85F3_M1X1(CpuState* cpu);
uint32_t bank_03_85F8(CpuState* cpu);
uint32_t fn_03_8846_M1X1(CpuState* cpu);
uint32_t fn_03_8C18_M1X1(CpuState* cpu);
uint32_t fn_03_FD13_M1X1(CpuState* cpu);
uint32_t bank_03_FD1A_M1X1(CpuState* cpu);
uint32_t fn_05_D472_M1X1(CpuState* cpu);

namespace {

uint32_t lorom(uint32_t a24) { return testdir::listing_image_lorom(a24); }
using testdir::listing_image;

// The lookups below ask in native mode with 8-bit registers: the reset left
// emulation mode, where no translated body is usable.
void native_8bit() {
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
}

// A path run with standard output captured swallows what a failure inside
// it printed (the slot watch's line naming the path): put it back.
void show_failures(const std::string& captured) {
  if (::testing::Test::HasFailure()) std::fputs(captured.c_str(), stdout);
}

class ImageCheck : public ::testing::Test {
 protected:
  void TearDown() override {
    routine_proof_clear();
    routine_proof_set_checking(true);
    snes_program_module_select(&g_program_module);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
  // The machine over the listing image with the given bytes changed, and
  // the check run over it.
  // Without check the machine is left unchecked (for a test that runs the
  // start-up's own check).
  using Changes = std::initializer_list<std::pair<uint32_t, uint8_t>>;
  RoutineProofCounts load(Changes changes = {}, bool check = true) {
    image_ = listing_image();
    for (auto [a24, v] : changes) image_[lorom(a24)] = v;
    info_ = GameInfo{};
    info_.id = "image-check-test";
    info_.save_prefix = "save";
    RtlRegisterGame(&info_);
    EXPECT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    snes_program_module_select(&g_program_module);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
    RoutineProofCounts c{};
    if (check) {
      EXPECT_TRUE(routine_proof_check(&g_program_module, g_snes->cart, &c));
    }
    return c;
  }
  static std::set<std::string> off_names() {
    std::set<std::string> out;
    const char* name = nullptr;
    for (uint32_t i = 0; routine_proof_off_at(i, nullptr, nullptr, &name); i++)
      out.insert(name ? name : "(no listing)");
    return out;
  }
  // A JSR (kind 2) or JSL (kind 3) frame returning to $9003 (in bank $00
  // for a JSL), the usual registers, both banks bank, the beam in
  // horizontal blank.
  static void start(int kind, uint8_t bank = 0x03) {
    g_trovik_stack_top = 0;
    std::memset(g_ram, 0, sizeof g_ram);
    g_cpu.flag_e = 0;
    g_cpu.flag_m = g_cpu.flag_x = 1;
    g_cpu.flag_d = 0;
    g_cpu.A = g_cpu.X = g_cpu.Y = 0;
    g_cpu.D = 0;
    g_cpu.DB = bank;
    g_cpu.PB = bank;
    g_cpu.S = 0x01F0;
    if (kind == 3) kit_push8(&g_cpu, 0x00);
    kit_push8(&g_cpu, 0x90);
    kit_push8(&g_cpu, 0x02);
    g_cpu.host_return_valid = (uint8_t)kind;
    cpu_mirrors_to_p(&g_cpu);
    g_snes->vPos = 100;
    g_snes->hPos = 1100;
  }
  // The machine after a run: work RAM, registers and the cycles it took.
  struct Outcome {
    std::vector<uint8_t> wram;
    uint16_t a, x, y, s;
    uint8_t p;
    uint64_t cycles;
    bool operator==(const Outcome&) const = default;
  };
  static Outcome now() {
    return Outcome{std::vector<uint8_t>(g_ram, g_ram + 0x20000), g_cpu.A, g_cpu.X, g_cpu.Y, g_cpu.S,
                   cpu_mirrors_to_p(&g_cpu), g_cpu.cycles};
  }
  static void expect_same(const Outcome& native, const Outcome& interp) {
    EXPECT_TRUE(native.wram == interp.wram);
    EXPECT_EQ(native.a, interp.a);
    EXPECT_EQ(native.x, interp.x);
    EXPECT_EQ(native.y, interp.y);
    EXPECT_EQ(native.s, interp.s);
    EXPECT_EQ(native.p, interp.p);
    EXPECT_EQ(native.cycles, interp.cycles);
  }
  std::vector<uint8_t> image_;
  static inline GameInfo info_;  // registered for the process, so it outlives the test
};

// Bytes of $03:85F8's first block (LDX #$00 at $85F8, LDA #$F0 at $85FA):
// $85F8 runs them, and so do $85F3 and $85C3, which fall into it; $85BF
// only calls it.
constexpr uint32_t kHideImmediate = 0x0385FB;
// $866C's LDA #$F0: only $866C runs it ($85F3 reaches it by a tail call).
constexpr uint32_t kTenImmediate = 0x03866D;

TEST_F(ImageCheck, TheListingImageEnablesEveryRoutine) {
  RoutineProofCounts c = load();
  // Every variant entry of every landed window fills one slot.
  std::set<std::pair<uint32_t, uint8_t>> entries;
  for (uint32_t w = 0; w < kKitgenWindowCount; w++)
    for (uint32_t e = 0; e < kKitgenWindows[w]->entry_count; e++)
      entries.insert({kKitgenWindows[w]->entries[e].addr24, kKitgenWindows[w]->entries[e].state});
  EXPECT_EQ(c.translated, entries.size());
  EXPECT_EQ(c.unlisted, 0u) << "every translated slot comes from a listing";
  EXPECT_EQ(c.matching, c.translated);
  EXPECT_EQ(routine_proof_off_count(), 0u);
  native_8bit();
  EXPECT_NE(_cpu_dispatch_lookup(&g_cpu, 0x0385F8), nullptr);
}

TEST_F(ImageCheck, AChangedCodeByteDisablesExactlyTheRoutinesThatRunIt) {
  struct Case {
    uint32_t a24;
    std::set<std::string> off;
  } cases[] = {
      {kHideImmediate, {"bank_03_85F8_M1X1", "fn_03_85F3_M1X1", "fn_03_85C3_M1X1"}},
      {0x0385F8, {"bank_03_85F8_M1X1", "fn_03_85F3_M1X1", "fn_03_85C3_M1X1"}},  // an opcode
      {kTenImmediate, {"fn_03_866C_M1X1"}},
      {0x0385BF, {"bank_03_85BF_M1X1"}},  // the JSR's opcode: the callee stays
  };
  for (const Case& k : cases) {
    const uint8_t was = listing_image()[lorom(k.a24)];
    RoutineProofCounts c = load({{k.a24, (uint8_t)(was ^ 0x10)}});
    EXPECT_EQ(off_names(), k.off) << std::hex << k.a24;
    EXPECT_EQ(c.matching, c.translated - (uint32_t)k.off.size()) << std::hex << k.a24;
  }
}

TEST_F(ImageCheck, TablesReadAtRunTimeAndFillerDisableNothing) {
  // $03:82DE holds stand-in bytes of a cartridge table the start-up reads;
  // $03:81A9 - 1 is the last $FF of the filler before $81A9; every byte of
  // the image outside all listings is neither.
  const uint8_t filler = listing_image()[lorom(0x0381A8)];
  ASSERT_EQ(filler, 0xFF);
  for (uint32_t a24 : {0x0382DEu, 0x0382DFu, 0x0381A8u, 0x05C000u}) {
    RoutineProofCounts c = load({{a24, 0x5A}});
    EXPECT_EQ(c.matching, c.translated) << std::hex << a24;
    EXPECT_EQ(routine_proof_off_count(), 0u) << std::hex << a24;
  }
}

TEST_F(ImageCheck, ABakedJumpTableWordDisablesItsDispatcher) {
  // $03:8C1D JMP ($8C20,X): the table's known words are constants of the
  // body, so changing one changes what the routine does.
  RoutineProofCounts c = load({{0x038C20, 0x00}});
  std::set<std::string> off = off_names();
  EXPECT_EQ(c.matching + off.size(), c.translated);
  EXPECT_FALSE(off.empty());
  for (const std::string& n : off) EXPECT_EQ(n.rfind("fn_03_8C18", 0), 0u) << n;
}

// Every way into a disabled routine runs the cartridge's bytes: with $85FB
// changed to $E0 the interpreter stores $E0 where the listing stores $F0.
TEST_F(ImageCheck, EveryPathIntoADisabledRoutineRunsTheCartridgesCode) {
  load({{kHideImmediate, 0xE0}, {kTenImmediate, 0xE0}});
  native_8bit();
  EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x0385F8), nullptr);
  EXPECT_NE(_cpu_dispatch_lookup(&g_cpu, 0x0385BF), nullptr);
  EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x8385F8), nullptr) << "the FastROM mirror too";

  // JSR from a translated caller.
  start(3);
  EXPECT_EQ(bank_03_85BF_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_ram[0x0801], 0xE0);
  EXPECT_EQ(g_ram[0x09FD], 0xE0);
  EXPECT_EQ(g_cpu.S, 0x01F0);
  EXPECT_EQ(g_trovik_stack_top, 0);

  // The tail call of $85F3 into $866C (taken when $0E67 is set).
  start(2);
  g_ram[0x0E67] = 1;
  EXPECT_EQ(fn_03_85F3_M1X1(&g_cpu), 0u);
  EXPECT_EQ(g_ram[0x0851], 0xE0);
  EXPECT_EQ(g_ram[0x08CD], 0xE0);
  EXPECT_EQ(g_cpu.S, 0x01F0);

  // The void alias.
  start(2);
  g_cpu.S = 0x01F0;  // the alias runs its own frame
  g_cpu.host_return_valid = 0;
  EXPECT_EQ(bank_03_85F8(&g_cpu), 0u);
  EXPECT_EQ(g_ram[0x0801], 0xE0);
}

// The same call on the changed image, once with the translated program
// (the caller native, the changed callee on the interpreter) and once wholly
// on the interpreter: the same machine afterwards.
TEST_F(ImageCheck, ARunOverAChangedImageEqualsTheInterpretersRun) {
  load({{kHideImmediate, 0xE0}});
  auto run = [&](bool translated) {
    start(3);
    if (translated)
      snes_program_module_select(&g_program_module);
    else
      cpu_select_interpreted_program();
    g_cpu.cycles = 0;
    uint32_t r = translated ? bank_03_85BF_M1X1(&g_cpu) : interp_tier_run_call_frame(&g_cpu, 0x0385BF, 0x009000, 3, nullptr);
    EXPECT_EQ(r, 0u);
    return now();
  };
  Outcome native = run(true);
  expect_same(native, run(false));
  EXPECT_EQ(native.wram[0x0801], 0xE0);
}

// Every kind of transfer by which translated code reaches another
// translated routine honours the image check: with a byte of the target's
// own code changed the caller stays native, the target runs on the
// interpreter, and the machine afterwards is the one the whole run on the
// interpreter leaves, which the changed byte makes differ from the run over
// the listing image.
TEST_F(ImageCheck, EveryKindOfTransferToAnOffRoutineRunsItOnTheInterpreter) {
  struct Case {
    const char* transfer;
    TrovikEntryFn caller;
    uint32_t caller_at, target;
    int frame;  // 2: entered by JSR, 3: by JSL
    uint8_t bank;
    uint32_t changed;
    uint8_t value;
    std::vector<std::pair<uint32_t, uint8_t>> cells;  // work RAM ($7E0000 on) set before the run
  } cases[] = {
      // JSR $85F8; $85FB: LDA #$F0.
      {"JSR", bank_03_85BF_M1X1, 0x0385BF, 0x0385F8, 3, 0x03, kHideImmediate, 0xE0, {}},
      // JSL $05C95B; $C95F: STA $075F of the kept byte $7F:FB00.
      {"JSL", fn_03_8846_M1X1, 0x038846, 0x05C95B, 2, 0x03, 0x05C960, 0x5E, {{0x1FB00, 0x42}}},
      // $0201 = 1: BEQ to $D4EE, JML $05E3BF; $E3BF: INC $0E74.
      {"JML", fn_05_D472_M1X1, 0x05D472, 0x05E3BF, 3, 0x05, 0x05E3C0, 0x75, {{0x0201, 1}}},
      // JMP $FD2A; $FD2D: LDX $9E (dp $9F is 0).
      {"JMP", fn_03_FD13_M1X1, 0x03FD13, 0x03FD2A, 2, 0x03, 0x03FD2E, 0x9F, {{0x9E, 1}}},
      // A branch out of the routine: with $0E67 set BNE $866C; $866C: LDA #$F0.
      {"BNE out", fn_03_85F3_M1X1, 0x0385F3, 0x03866C, 2, 0x03, kTenImmediate, 0xE0, {{0x0E67, 1}}},
      // JSR $FDC4, then BRA $FD2A.
      {"BRA out", bank_03_FD1A_M1X1, 0x03FD1A, 0x03FD2A, 2, 0x03, 0x03FD2E, 0x9F, {{0x9E, 1}}},
      // $073C = 0: JMP ($8C20,X) through word 0, $8C3E; $0770 set: its LDA #$01
      // at $8C48 before STA $1200.
      {"a jump table's word", fn_03_8C18_M1X1, 0x038C18, 0x038C3E, 2, 0x03, 0x038C49, 0x05, {{0x0770, 1}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.transfer);
    auto run = [&](bool translated) {
      start(k.frame, k.bank);
      for (auto [a, v] : k.cells) g_ram[a] = v;
      if (translated)
        snes_program_module_select(&g_program_module);
      else
        cpu_select_interpreted_program();
      g_cpu.cycles = 0;
      const uint32_t site = k.frame == 3 ? 0x009000 : (uint32_t)k.bank << 16 | 0x9000;
      EXPECT_EQ(translated ? k.caller(&g_cpu)
                           : interp_tier_run_call_frame(&g_cpu, k.caller_at, site, k.frame, nullptr),
                0u);
      snes_program_module_select(&g_program_module);
      return now();
    };
    load();
    const Outcome listed = run(true);
    ASSERT_NE(listing_image()[lorom(k.changed)], k.value);
    load({{k.changed, k.value}});
    native_8bit();
    EXPECT_NE(_cpu_dispatch_lookup(&g_cpu, k.caller_at), nullptr) << "the caller stays native";
    EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, k.target), nullptr) << "the target is off";
    const Outcome native = run(true);
    expect_same(native, run(false));
    EXPECT_FALSE(native == listed) << "the changed byte ran";
  }
}

// The interrupt handlers' entries and one byte of each that an image may
// hold otherwise.
struct HandlerChange {
  uint32_t addr24;
  uint32_t changed;
  uint8_t value;
};
constexpr HandlerChange kHandlerChanges[] = {
    {0x00836C, 0x00837C, 0x01},  // LDA $7FFF00, the program select: $7FFF01
    {0x00838B, 0x00838C, 0x12},  // LDA $4211: $4212
    {0x0083A2, 0x0083A3, 0x09},  // JSL $038006: $038009
    {0x0083A7, 0x0083A8, 0x09},  // JSL $0D8006: $0D8009
    {0x0083AC, 0x0083AF, 0x20},  // JSL $118006: $208006
    {0x0083B1, 0x0083B2, 0x09},  // JSL $208006: $208009
    {0x118006, 0x118007, 0x6D},  // JMP $956C: $956D
    {0x208006, 0x208007, 0x09},  // JMP $F304: $F309
};

// The start-up over an image whose handler bytes differ, and $866C's
// immediate too (a routine no interrupt runs), in a folder of its own (the
// start-up makes the save root there).
class ImageCheckHandlers : public ImageCheck {
 protected:
  void SetUp() override {
    cwd_.emplace(tmp_.path);
    load({}, false);
    for (const HandlerChange& h : kHandlerChanges) image_[lorom(h.changed)] = h.value;
    image_[lorom(kTenImmediate)] = 0xE0;
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
    RtlReset(1);
    snes_program_module_select(&g_program_module);
    uint8_t sha[32];
    host_image_sha256(image_.data(), image_.size(), sha);
    HostImagePlan plan = host_image_plan(false, sha, nullptr, false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(host_image_plan_apply(&plan));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(plan.collection);
    start_off_.assign(g_dispatch_slot_off, g_dispatch_slot_off + g_dispatch_table_count * 4);
    routine_slots_watch_install([](const std::string& what) { ADD_FAILURE() << what; }, true);
  }
  void TearDown() override {
    routine_slots_watch_remove();
    ImageCheck::TearDown();
    RtlSetSaveImage(RtlSaveImage{});
    RtlSetSaveRoot(nullptr);
    cwd_.reset();
  }
  // Every state of each handler off, the other routines native.
  static void expect_handlers_off(const char* when) {
    SCOPED_TRACE(when);
    g_cpu.flag_e = 0;  // the lookups in native mode: in emulation mode no body is usable
    for (const HandlerChange& h : kHandlerChanges) {
      for (int s = 0; s < 4; s++) {
        g_cpu.flag_m = (s >> 1) & 1;
        g_cpu.flag_x = s & 1;
        EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, h.addr24), nullptr) << std::hex << h.addr24 << " state " << s;
      }
    }
    g_cpu.flag_m = g_cpu.flag_x = 1;
    EXPECT_NE(_cpu_dispatch_lookup(&g_cpu, 0x0385F8), nullptr) << "the other routines stay native";
  }
  // The interrupt: the program select read from $7FFF01 (6: $83AC), whose
  // call goes to $20:8006, whose jump skips to $F309.
  static void expect_interrupt_runs_the_cartridges_bytes(const char* when) {
    SCOPED_TRACE(when);
    static std::set<uint32_t> ran;
    ran.clear();
    start(2, 0x00);
    g_ram[0x1FF00] = 0;
    g_ram[0x1FF01] = 6;
    for (uint8_t b : {(uint8_t)0x00, (uint8_t)0x81, (uint8_t)0x23, (uint8_t)0x00}) kit_push8(&g_cpu, b);
    g_interp_bridge_pc_hook = [](uint32_t pc24, uint8_t, uint8_t) { ran.insert(pc24); };
    interp_bridge_run_interrupt(&g_cpu, 0x00836C);
    g_interp_bridge_pc_hook = nullptr;
    for (uint32_t pc : {0x00836Cu, 0x0083ACu, 0x208006u, 0x20F309u})
      EXPECT_TRUE(ran.count(pc)) << std::hex << pc;
    for (uint32_t pc : {0x00838Bu, 0x118006u, 0x20F304u}) EXPECT_FALSE(ran.count(pc)) << std::hex << pc;
    EXPECT_EQ(g_cpu.S, 0x01F0 - 2) << "RTI took the interrupt's frame";
  }
  // The start-up's verdict whole: the same slots off, each of them off to
  // every way of looking it up, the handlers' and $866C's among them.
  void expect_the_start_ups_slots(const char* when) const {
    SCOPED_TRACE(when);
    ASSERT_EQ(start_off_.size(), (size_t)g_dispatch_table_count * 4);
    EXPECT_EQ(std::memcmp(g_dispatch_slot_off, start_off_.data(), start_off_.size()), 0);
    EXPECT_EQ(off_names().count("fn_03_866C_M1X1"), 1u);
    uint32_t off = 0;
    g_cpu.flag_e = 0;  // the lookups in native mode: in emulation mode no body is usable
    for (uint32_t s = 0; s < start_off_.size(); s++) {
      if (!start_off_[s]) continue;
      off++;
      g_cpu.flag_m = (s >> 1) & 1;
      g_cpu.flag_x = s & 1;
      EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, g_dispatch_table[s / 4].addr), nullptr)
          << std::hex << g_dispatch_table[s / 4].addr << " state " << s % 4;
    }
    EXPECT_EQ(routine_proof_off_count(), off);
    expect_handlers_off(when);
    expect_interrupt_runs_the_cartridges_bytes(when);
  }

  testdir::TempDir tmp_;

 private:
  std::optional<testdir::ScopedCwd> cwd_;
  std::vector<uint8_t> start_off_;
};

// The interrupt handlers are routines of the image check like any other: on
// an image whose handler bytes differ the start-up leaves every state of
// each off, and an interrupt runs the cartridge's bytes on the interpreter.
TEST_F(ImageCheckHandlers, TheInterruptHandlersStayOffAtStartUpWhenTheirBytesDiffer) {
  expect_handlers_off("after the start-up");
  expect_interrupt_runs_the_cartridges_bytes("after the start-up");
}

// The start-up decides the slots once for the image; every path that resets
// the console or puts back a machine it had keeps the image and so keeps
// its verdict. Each row runs its path as the player reaches it and shows
// that the path did its work (a reset restarts the frame count, a load
// puts back the cell $0500 as it was saved, a refused file leaves it).
constexpr uint32_t kCell = 0x0500;
uint32_t s_no_capture_context;
void no_capture(uint32_t*, int) {}
void frame_counts_the_cell() { g_ram[kCell]++; }

TEST_F(ImageCheckHandlers, TheirSlotsStayOffOverEveryPathThatResetsOrRestores) {
  struct Path {
    const char* what;
    const char* watched;  // the end of it the slot watch sees
    bool (*run)(const testdir::TempDir& dir);  // false: the path did not do its work
  };
  static const Path kPaths[] = {
      {"a reset (battery RAM kept)", "a reset",
       [](const testdir::TempDir&) {
         snes_frame_counter = 5;
         RtlReset(1);
         return snes_frame_counter == 0;
       }},
      {"a power cycle (battery RAM cleared)", "a power cycle",
       [](const testdir::TempDir&) {
         snes_frame_counter = 5;
         RtlReset(0);
         return snes_frame_counter == 0;
       }},
      {"the Reset key", "a reset",
       [](const testdir::TempDir&) {
         snes_frame_counter = 5;
         HandleCommand(kCmdReset, true);
         return snes_frame_counter == 0;
       }},
      {"the in-game menu's Reset item", "a reset",
       [](const testdir::TempDir&) {
         snes_frame_counter = 5;
         TrovikRuntimeUiItem reset{};
         reset.key = "system.reset";
         return RtRunAction(nullptr, &reset) == 1 && snes_frame_counter == 0;
       }},
      {"an input script's reset", "a reset",
       [](const testdir::TempDir& dir) {
         snes_frame_counter = 5;
         ::testing::internal::CaptureStderr();
         const bool loaded = LoadInputScript(dir.write("reset.txt", "reset\n").c_str());
         for (int i = 0; i < 4; i++) TickScript();
         ::testing::internal::GetCapturedStderr();
         const bool done = g_script_index >= (int)g_script_entries.size();
         ResetInputScript();
         return loaded && done && snes_frame_counter == 0;
       }},
      {"a slot's load", "a slot's load",
       [](const testdir::TempDir&) {
         g_ram[kCell] = 0x21;
         ::testing::internal::CaptureStdout();
         const bool saved = RtlSaveLoad(1, 0);
         g_ram[kCell] = 0x22;
         const bool loaded = RtlSaveLoad(2, 0);
         show_failures(::testing::internal::GetCapturedStdout());
         return saved && loaded && g_ram[kCell] == 0x21;
       }},
      {"a load from memory", "a state load from memory",
       [](const testdir::TempDir&) {
         g_ram[kCell] = 0x31;
         std::vector<uint8_t> state(RtlSaveSnapshotToMemory(nullptr, 0));
         const bool saved = RtlSaveSnapshotToMemory(state.data(), state.size()) == state.size();
         g_ram[kCell] = 0x32;
         return saved && RtlLoadSnapshotFromMemory(state.data(), state.size()) && g_ram[kCell] == 0x31;
       }},
      {"a rollback load", "a rollback load",
       [](const testdir::TempDir&) {
         g_ram[kCell] = 0x41;
         std::vector<uint8_t> rollback(RtlRollbackSnapshotBound());
         const size_t n = RtlRollbackSaveToMemory(rollback.data(), rollback.size());
         g_ram[kCell] = 0x42;
         return n > 0 && RtlRollbackLoadFromMemory(rollback.data(), n) && g_ram[kCell] == 0x41;
       }},
      {"a rewind step", "the rewind's restore",
       [](const testdir::TempDir&) {
         testdir::ScopedEnv on("RERIRERIRU_REWIND", nullptr), depth("RERIRERIRU_REWIND_DEPTH", nullptr),
             every("RERIRERIRU_REWIND_INTERVAL", nullptr);
         ::testing::internal::CaptureStderr();
         snes_rewind_shutdown();
         snes_rewind_set_defaults(1, 2, 1);
         snes_rewind_configure();
         g_ram[kCell] = 0x51;
         snes_rewind_note_frame();
         g_ram[kCell] = 0x52;
         snes_rewind_note_frame();
         g_ram[kCell] = 0x53;
         const bool opened = snes_rewind_open() != 0;
         snes_rewind_step(-1);  // the older snapshot
         snes_rewind_commit();
         const bool back = g_ram[kCell] == 0x51 && !snes_rewind_is_open();
         snes_rewind_shutdown();
         snes_rewind_set_defaults(1, kRewindDefaultDepth, kRewindDefaultInterval);
         ::testing::internal::GetCapturedStderr();
         return opened && back;
       }},
      {"run-ahead's rollback", "run-ahead's rollback",
       [](const testdir::TempDir&) {
         // The real frame counts the cell once, the frame run ahead once
         // more, and the rollback takes that one back.
         info_.run_frame = frame_counts_the_cell;
         g_ram[kCell] = 0x60;
         ::testing::internal::CaptureStderr();
         snes_runahead_set_capture(no_capture, &s_no_capture_context);
         snes_runahead_set_frames(1);
         const bool ran = snes_runahead_run_frame(0) == 1;
         const bool kept_on = snes_runahead_frames() == 1;  // a failed rollback turns it off
         snes_runahead_reset();
         ::testing::internal::GetCapturedStderr();
         info_.run_frame = nullptr;
         return ran && kept_on && g_ram[kCell] == 0x61;
       }},
      {"a refused state file's undo", "a refused state file's undo",
       [](const testdir::TempDir& dir) {
         ::testing::internal::CaptureStdout();
         const bool saved = RtlSaveSnapshot("whole.sav");
         const std::string whole = dir.read("whole.sav").value_or("");
         g_ram[kCell] = 0x71;
         // Cut in its machine blocks: refused, and the running machine put
         // back by the undo as it was.
         const bool refused = !RtlLoadSnapshotFile(reinterpret_cast<const uint8_t*>(whole.data()), whole.size() / 2,
                                                   "the cut file");
         const std::string out = ::testing::internal::GetCapturedStdout();
         show_failures(out);
         return saved && refused && out.find("Save read error") != std::string::npos && g_ram[kCell] == 0x71;
       }},
  };
  for (const Path& path : kPaths) {
    const uint64_t ends = routine_slots_watch().seen[path.watched];
    EXPECT_TRUE(path.run(tmp_)) << path.what << ": the path did not do its work";
    EXPECT_GT(routine_slots_watch().seen[path.watched], ends) << path.what << ": the watch saw no end of "
                                                               << path.watched;
    expect_the_start_ups_slots(path.what);
  }
}

// The watch fails a slot turned back on, or one turned off, wherever it
// happens after the check: at the end of the path that did it, named, with
// the last path before it whose end found the slots held.
std::string s_watch_said;
void flip_866C() {
  for (uint32_t row = 0; row < g_dispatch_table_count; row++)
    if (g_dispatch_table[row].addr == 0x03866C)
      routine_proof_set_slot_off(row * 4 + kKitM1X1, !g_dispatch_slot_off[row * 4 + kKitM1X1]);
}

TEST_F(ImageCheckHandlers, TheSlotWatchNamesThePathThatChangedTheSlots) {
  struct Plant {
    const char* what;
    void (*arm)(bool on);  // the plant in the path's own hook, or out of it
    void (*run)();
    const char* said;
  };
  static const Plant kPlants[] = {
      {"the check's verdict cleared by a reset", [](bool on) { info_.reset_hook = on ? routine_proof_clear : nullptr; },
       [] { RtlReset(1); },
       "after the watch's start, by the end of a reset: the slot of $00:836C M0X0 is on, which the check left off"},
      {"a slot flipped by a load",
       [](bool on) { info_.after_load = on ? [](int) { flip_866C(); } : (void (*)(int)) nullptr; },
       [] {
         std::vector<uint8_t> state(RtlSaveSnapshotToMemory(nullptr, 0));
         RtlSaveSnapshotToMemory(state.data(), state.size());
         RtlLoadSnapshotFromMemory(state.data(), state.size());
       },
       "after the watch's start, by the end of a state load from memory: the slot of $03:866C M1X1 is on, which the "
       "check left off"},
      {"a slot flipped by a frame", [](bool on) { info_.after_frame = on ? flip_866C : nullptr; },
       [] { RtlRunFrame(0); }, "after the watch's start, by the end of a frame: the slot of $03:866C M1X1 is on"},
  };
  for (const Plant& p : kPlants) {
    SCOPED_TRACE(p.what);
    ASSERT_TRUE(routine_proof_check(&g_program_module, g_snes->cart, nullptr));
    s_watch_said.clear();
    routine_slots_watch_install([](const std::string& what) { s_watch_said = what; }, true);
    p.arm(true);
    p.run();
    p.arm(false);
    EXPECT_NE(s_watch_said.find(p.said), std::string::npos) << s_watch_said;
  }
  // Without a plant the same paths pass.
  ASSERT_TRUE(routine_proof_check(&g_program_module, g_snes->cart, nullptr));
  s_watch_said.clear();
  routine_slots_watch_install([](const std::string& what) { s_watch_said = what; }, true);
  for (const Plant& p : kPlants) p.run();
  EXPECT_EQ(s_watch_said, "");
}

// An image file that is not loaded (the launcher's saves row) is judged as
// start-up judges it: the collection's when more than half of the routines
// match.
TEST_F(ImageCheck, AnImageFileIsTheCollectionsWhenItHoldsTheProgram) {
  std::vector<uint8_t> img = listing_image();
  EXPECT_TRUE(host_image_holds_program(img.data(), img.size()));
  img[lorom(kHideImmediate)] ^= 0x10;  // a listing that departs from the cartridge
  EXPECT_TRUE(host_image_holds_program(img.data(), img.size()));
  std::vector<uint8_t> other = listing_image();
  for (uint32_t a = 0; a < other.size(); a++)
    if (a < 0x7FB0 || a >= 0x8000) other[a] = 0xEA;  // another program under the same header
  EXPECT_FALSE(host_image_holds_program(other.data(), other.size()));
  EXPECT_FALSE(host_image_holds_program(img.data(), 1000));
}

// Every guest byte a variant entry's native body stands for, worked out
// from its window's assembled bytes and the labels of its debug file (the
// harness manifest): each instruction of each block copy the body holds,
// from the block's start to where it ends (a transfer, a return, a call,
// an instruction the interpreter runs, a hand-over point or the next block
// start; a BRA over $FF filler to no block goes on past the filler), in the
// widths of the copy as REP, SEP and PLP change them, and the words of each
// jump table the body bakes in.
class BodyBytes {
 public:
  explicit BodyBytes(const KitgenWindow& w) : w_(w) {
    for (uint32_t b = 0; b < w.block_count; b++) blocks_.insert((uint16_t)w.blocks[b].addr24);
    for (uint32_t h = 0; h < w.handover_count; h++) handovers_.insert((uint16_t)w.handovers[h]);
    for (uint32_t t = 0; t < w.table_count; t++) tables_[(uint16_t)w.tables[t].addr24] = w.tables[t].known;
    for (uint32_t p = 0; p < w.plp_count; p++) plps_[{(uint16_t)w.plps[p].addr24, w.plps[p].before}] = w.plps[p].after;
  }
  const uint8_t* at(uint16_t a) const {
    for (uint32_t c = 0; c < w_.chunk_count; c++) {
      const KitgenChunk& ch = w_.chunks[c];
      const uint16_t lo = (uint16_t)ch.addr24;
      if (a >= lo && (uint32_t)(a - lo) < ch.size) return &ch.bytes[a - lo];
    }
    return nullptr;
  }
  // The bytes of one entry's body, or the first thing the walk could not
  // read in what.
  std::set<uint32_t> of(const KitgenEntry& e, std::string* what) const {
    std::set<uint16_t> bytes;
    for (uint32_t k = 0; k < e.body_count; k++) {
      const uint32_t copy = w_.body_blocks[e.body_first + k];
      uint16_t a = (uint16_t)(copy >> 2);
      uint8_t st = (uint8_t)(copy & 3);
      for (int n = 0; n < 4096; n++) {
        const uint8_t* p = at(a);
        if (!p) {
          *what = "a block runs past the listing's bytes at $" + hex(a);
          return {};
        }
        const uint8_t op = *p;
        const uint32_t len = kKitgenOpLength[st][op];
        for (uint32_t j = 0; j < len; j++) bytes.insert((uint16_t)(a + j));
        const uint16_t operand = len > 1 ? (uint16_t)(p[1] | (len > 2 ? at((uint16_t)(a + 2))[0] << 8 : 0)) : 0;
        const uint16_t next = (uint16_t)(a + len);
        if (op == 0x80 && skips_filler(a, (uint16_t)(next + (int8_t)operand))) {
          a = (uint16_t)(next + (int8_t)operand);
          continue;
        }
        if (op == 0x7C || op == 0xFC) {
          auto t = tables_.find(operand);
          if (t == tables_.end()) {
            *what = "no table at $" + hex(operand);
            return {};
          }
          for (uint32_t j = 0; j < 2 * t->second; j++) bytes.insert((uint16_t)(operand + j));
        }
        if (ends_block(op)) break;
        if (op == 0xC2) st = (uint8_t)(st & ~(operand >> 4 & 3));
        if (op == 0xE2) st = (uint8_t)(st | (operand >> 4 & 3));
        if (op == 0x28) {
          auto it = plps_.find({a, st});
          if (it == plps_.end()) {
            *what = "no widths after the PLP at $" + hex(a);
            return {};
          }
          st = it->second;
        }
        if (handovers_.count(next) || blocks_.count(next)) break;
        a = next;
      }
    }
    std::set<uint32_t> out;
    for (uint16_t b : bytes) out.insert((uint32_t)w_.bank << 16 | b);
    return out;
  }

 private:
  static std::string hex(uint16_t a) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", a);
    return buf;
  }
  static bool ends_block(uint8_t op) {
    if ((op & 0x1F) == 0x10) return true;  // the conditional branches
    switch (op) {
      case 0x00: case 0x02: case 0x20: case 0x22: case 0x40: case 0x4C: case 0x5C: case 0x60: case 0x6B: case 0x6C:
      case 0x7C: case 0x80: case 0x82: case 0xCB: case 0xDB: case 0xDC: case 0xFC:
        return true;
      default:
        return false;
    }
  }
  bool skips_filler(uint16_t bra, uint16_t to) const {
    const uint16_t from = (uint16_t)(bra + 2);
    if (to <= from || blocks_.count(to) || handovers_.count(to)) return false;
    for (uint16_t k = from; k < to; k++) {
      const uint8_t* p = at(k);
      if (!p || *p != 0xFF || blocks_.count(k)) return false;
    }
    return true;
  }
  const KitgenWindow& w_;
  std::set<uint16_t> blocks_, handovers_;
  std::map<uint16_t, uint32_t> tables_;
  std::map<std::pair<uint16_t, uint8_t>, uint8_t> plps_;
};

// Each proof against the bytes its entry's body stands for, then over the
// listing image a sweep of every byte of every window: changing it turns
// off exactly the proofs whose entries' bodies hold it.
TEST_F(ImageCheck, EachProofCoversExactlyTheBytesItsBodyRuns) {
  load();
  Cart* cart = g_snes->cart;
  struct Held {
    const RoutineProofWindow* window;
    const RoutineProof* proof;
    std::set<uint32_t> bytes;  // what the body runs
  };
  std::vector<Held> held;
  std::map<uint32_t, std::vector<size_t>> holders;  // byte -> the proofs that hold or hash it
  std::set<uint32_t> window_bytes;
  uint32_t entries = 0;
  for (uint32_t i = 0; i < g_program_module.proof_window_count; i++) {
    const RoutineProofWindow* pw = g_program_module.proof_windows[i];
    const KitgenWindow* kw = nullptr;
    for (uint32_t w = 0; w < kKitgenWindowCount; w++)
      if (std::strcmp(kKitgenWindows[w]->name, pw->name) == 0) kw = kKitgenWindows[w];
    ASSERT_NE(kw, nullptr) << pw->name;
    for (uint32_t c = 0; c < kw->chunk_count; c++)
      for (uint32_t k = 0; k < kw->chunks[c].size; k++) window_bytes.insert(kw->chunks[c].addr24 + k);
    const BodyBytes body(*kw);
    ASSERT_EQ(pw->proof_count, kw->entry_count) << pw->name;
    for (uint32_t p = 0; p < pw->proof_count; p++) {
      const RoutineProof& proof = pw->proofs[p];
      const KitgenEntry* en = nullptr;
      for (uint32_t e = 0; e < kw->entry_count; e++)
        if (std::strcmp(kw->entries[e].name, proof.name) == 0) en = &kw->entries[e];
      ASSERT_NE(en, nullptr) << proof.name;
      std::string what;
      Held h{pw, &proof, body.of(*en, &what)};
      ASSERT_EQ(what, "") << proof.name;
      std::set<uint32_t> ranges;
      for (uint32_t r = 0; r < proof.range_count; r++) {
        const RoutineProofRange& run = pw->ranges[proof.first_range + r];
        for (uint32_t k = 0; k < run.length; k++) ranges.insert(run.addr24 + k);
      }
      std::vector<uint32_t> missing, extra;
      std::set_difference(h.bytes.begin(), h.bytes.end(), ranges.begin(), ranges.end(), std::back_inserter(missing));
      std::set_difference(ranges.begin(), ranges.end(), h.bytes.begin(), h.bytes.end(), std::back_inserter(extra));
      EXPECT_TRUE(missing.empty()) << proof.name << ": " << missing.size() << " bytes its body runs are not in its "
                                   << "ranges, the first $" << std::hex << (missing.empty() ? 0 : missing[0]);
      EXPECT_TRUE(extra.empty()) << proof.name << ": " << extra.size() << " bytes of its ranges its body does not "
                                 << "run, the first $" << std::hex << (extra.empty() ? 0 : extra[0]);
      for (uint32_t b : h.bytes) holders[b].push_back(held.size());
      for (uint32_t b : ranges)
        if (!h.bytes.count(b)) holders[b].push_back(held.size());
      held.push_back(std::move(h));
      entries++;
    }
  }
  EXPECT_GT(entries, 0u);
  // The sweep: every byte of every window changed in turn.
  uint32_t swept = 0;
  for (uint32_t a24 : window_bytes) {
    uint8_t* p = cart_getRomPtr(cart, (uint8_t)(a24 >> 16), (uint16_t)a24);
    ASSERT_NE(p, nullptr) << std::hex << a24;
    const uint8_t was = *p;
    *p = (uint8_t)(was ^ 0x5A);
    auto it = holders.find(a24);
    if (it != holders.end())
      for (size_t k : it->second) {
        const bool holds = held[k].bytes.count(a24) != 0;
        if (routine_proof_matches(cart, *held[k].window, *held[k].proof) == holds) {
          ADD_FAILURE() << held[k].proof->name << " at $" << std::hex << a24 << ": "
                        << (holds ? "stays on" : "turns off");
        }
      }
    *p = was;
    swept++;
  }
  EXPECT_EQ(swept, window_bytes.size());
  uint64_t checks = 0;
  for (const auto& [b, v] : holders) checks += v.size();
  std::printf("%u variant entries' proofs, %u window bytes swept, %llu proof checks\n", entries, swept,
              (unsigned long long)checks);
  // A byte no proof holds turns nothing off through the check itself (a few
  // of each kind: filler, a table read at run time, a routine's own byte).
  std::vector<uint32_t> sample;
  for (uint32_t a24 : window_bytes)
    if (!holders.count(a24) && sample.size() < 4) sample.push_back(a24);
  ASSERT_FALSE(sample.empty());
  for (uint32_t a24 : sample) {
    RoutineProofCounts c = load({{a24, (uint8_t)(listing_image()[lorom(a24)] ^ 0x5A)}});
    EXPECT_EQ(c.matching, c.translated) << std::hex << a24;
  }
}

TEST_F(ImageCheck, TheTestSwitchKeepsEveryRoutineNative) {
  routine_proof_set_checking(false);
  RoutineProofCounts c = load({{kHideImmediate, 0xE0}});
  EXPECT_EQ(c.matching, c.translated);
  EXPECT_EQ(routine_proof_off_count(), 0u);
  native_8bit();
  EXPECT_NE(_cpu_dispatch_lookup(&g_cpu, 0x0385F8), nullptr);
}

TEST_F(ImageCheck, StartUpCountsTheMatchesOnStandardError) {
  load({{kTenImmediate, 0xE0}});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(host_image_plan_check_routines());
  const std::string err = ::testing::internal::GetCapturedStderr();
  RoutineProofCounts c{};
  routine_proof_check(&g_program_module, g_snes->cart, &c);
  const std::string line = "[main] " + std::to_string(c.translated - 1) + " of " + std::to_string(c.translated) +
                           " translated routines match this image; the others run on the interpreter\n";
  EXPECT_EQ(err, line);
  // Counting alone (an image on the interpreter) switches no routine off.
  routine_proof_clear();
  RoutineProofCounts counted{};
  EXPECT_TRUE(routine_proof_count(&g_program_module, g_snes->cart, &counted));
  EXPECT_EQ(counted.matching, c.matching);
  EXPECT_EQ(counted.translated, c.translated);
  EXPECT_EQ(routine_proof_off_count(), 0u);
  native_8bit();
  EXPECT_NE(_cpu_dispatch_lookup(&g_cpu, 0x03866C), nullptr);
}

// A slot with no listing (a hand-written body) has nothing to prove itself
// with: it stays on the interpreter while the check is on.
TEST_F(ImageCheck, ASlotWithoutAListingRunsOnTheInterpreter) {
  RoutineProofCounts all = load();
  ProgramModule unlisted = g_program_module;
  unlisted.proof_window_count = 0;
  RoutineProofCounts c{};
  ASSERT_TRUE(routine_proof_check(&unlisted, g_snes->cart, &c));
  EXPECT_EQ(c.translated, all.translated);
  EXPECT_EQ(c.unlisted, c.translated);
  EXPECT_EQ(c.matching, 0u);
  native_8bit();
  EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x0385BF), nullptr);
  uint32_t addr24 = 0;
  uint8_t state = 0;
  const char* name = "";
  ASSERT_TRUE(routine_proof_off_at(0, &addr24, &state, &name));
  EXPECT_EQ(name, nullptr);
  // Another table than the program's own is not the check's to gate.
  static const DispatchEntry other[1] = {{0x038000, {}, 0}};
  ProgramModule foreign = g_program_module;
  foreign.dispatch = other;
  foreign.dispatch_count = 1;
  EXPECT_FALSE(routine_proof_check(&foreign, g_snes->cart, &c));
  EXPECT_NE(_cpu_dispatch_lookup(&g_cpu, 0x0385BF), nullptr);
}

TEST_F(ImageCheck, TheStateDumpListsTheRoutinesThatDoNotMatch) {
  testdir::TempDir dir;
  load({{kHideImmediate, 0xE0}});
  ASSERT_EQ(snes_state_dump(dir.path.c_str(), "snap", nullptr, 0, 0, 0, 1), 0);
  std::optional<std::string> info = dir.read("snap.info.json");
  ASSERT_TRUE(info);
  EXPECT_NE(info->find("\"interpreted_routines\": [\"fn_03_85C3_M1X1\", \"fn_03_85F3_M1X1\", "
                       "\"bank_03_85F8_M1X1\"]"),
            std::string::npos)
      << *info;
  load();
  ASSERT_EQ(snes_state_dump(dir.path.c_str(), "snap", nullptr, 0, 0, 0, 1), 0);
  EXPECT_NE(dir.read("snap.info.json")->find("\"interpreted_routines\": []"), std::string::npos);
}

}  // namespace
