// Save states, slots and battery RAM on the real machine.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "host/config/keybinds.h"
#include "mods/content_variants.h"
#include "base/file_replace.h"
#include "services/play/play_core.h"
#include "runtime/core/frames/beam_frame_driver.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/saves/autosave_start.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/snapshot_guard.h"
#include "runtime/core/saves/state_snapshot.h"
#include "base/state_stream.h"
#include "services/play/savestate_menu.h"
#include "snes/audio/apu.h"
#include "snes/audio/dsp.h"
#include "snes/machine/snes.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> read_all(const fs::path& p) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back((uint8_t)c);
  std::fclose(f);
  return out;
}

void write_all(const fs::path& p, const std::vector<uint8_t>& b) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// Where two byte strings part ("same" when they do not), for messages that
// would otherwise print whole snapshots.
std::string difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a == b) return "same";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  size_t n = 0;
  for (size_t k = i; k < a.size() && k < b.size(); ++k) n += a[k] != b[k];
  char text[160];
  std::snprintf(text, sizeof text, "%zu and %zu bytes, first difference at %zu (%d, %d), %zu bytes differ", a.size(),
                b.size(), i, i < a.size() ? a[i] : -1, i < b.size() ? b[i] : -1, n);
  return text;
}

// Whether a write left a temporary file in saves/.
bool temporaries_left() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("saves", ec))
    if (file_replace_is_temp(e.path().filename().c_str()) || e.path().extension() == ".tmp") return true;
  return false;
}

void run_frame() {
  if (g_rtl_game_info && g_rtl_game_info->run_frame) RtlRunFrame(0);
}

GameInfo make_game() {
  GameInfo g{};
  g.id = "savetest";
  g.run_frame = snes_beam_frame_driver_run_frame;
  g.save_prefix = "save";
  return g;
}
GameInfo s_game = make_game();

// One machine for the whole suite, built once from the guest image.
class Saves : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image_ = read_all(std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc");
    ASSERT_EQ(image_.size(), 128u * 1024u);
    RtlRegisterGame(&s_game);
    ASSERT_NE(SnesInit(image_.data(), (int)image_.size()), nullptr);
  }
  void SetUp() override {
    in_dir_.emplace(dir_.path);
    RtlSetSaveRoot(nullptr);
    rtl_sram_fail_at(kSramStepNone);
  }
  void TearDown() override { in_dir_.reset(); }
  static std::vector<uint8_t> snapshot() {
    size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
    std::vector<uint8_t> b(n);
    EXPECT_EQ(RtlSaveSnapshotToMemory(b.data(), b.size()), n);
    return b;
  }
  static std::vector<uint8_t> image_;
  testdir::TempDir dir_;
  std::optional<testdir::ScopedCwd> in_dir_;
};
std::vector<uint8_t> Saves::image_;

TEST_F(Saves, GuestSizeMeasuresWithoutChangingTheMachine) {
  run_frame();
  g_snes->cpu->flag_e = 1;
  uint32_t version = 0;
  size_t n = RtlSnapshotGuestSize(&version);
  EXPECT_EQ(version, kSnapshotVersion);
  EXPECT_EQ(n, RtlSaveSnapshotToMemory(nullptr, 0));
  g_snes->cpu->flag_e = 1;
  RtlSnapshotGuestSize(nullptr);
  EXPECT_EQ(g_snes->cpu->flag_e, 1) << "a measurement keeps the machine CPU record's e flag";
  g_snes->cpu->flag_e = 0;
}

TEST_F(Saves, MemoryRoundTripAndSizes) {
  for (int i = 0; i < 3; ++i) run_frame();
  size_t n = RtlSaveSnapshotToMemory(nullptr, 0);
  ASSERT_GT(n, 8u);
  std::vector<uint8_t> buf(n);
  EXPECT_EQ(RtlSaveSnapshotToMemory(buf.data(), n - 1), 0u);  // one byte short
  ASSERT_EQ(RtlSaveSnapshotToMemory(buf.data(), n), n);
  EXPECT_EQ(std::memcmp(buf.data(), "SLTR\x0B\0\0\0", 8), 0);
  std::vector<uint8_t> ram(g_ram, g_ram + sizeof g_ram);
  uint64_t gen = RtlStateGeneration();
  for (int i = 0; i < 5; ++i) run_frame();
  ASSERT_NE(std::memcmp(ram.data(), g_ram, sizeof g_ram), 0);
  ASSERT_TRUE(RtlLoadSnapshotFromMemory(buf.data(), n));
  EXPECT_EQ(std::memcmp(ram.data(), g_ram, sizeof g_ram), 0);
  EXPECT_EQ(RtlStateGeneration(), gen + 1);
  EXPECT_EQ(snapshot(), buf);  // every block restored
}

TEST_F(Saves, SlotFileCarriesTheLiveCpu) {
  run_frame();
  CpuState at_save = g_cpu;
  std::vector<uint8_t> ram(g_ram, g_ram + sizeof g_ram);
  ASSERT_TRUE(RtlSaveLoad(1, 3));
  EXPECT_TRUE(fs::exists("saves/save_04.sav"));
  EXPECT_FALSE(temporaries_left());
  for (int i = 0; i < 4; ++i) run_frame();
  ASSERT_TRUE(RtlSaveLoad(2, 3));
  EXPECT_EQ(g_cpu.A, at_save.A);
  EXPECT_EQ(g_cpu.S, at_save.S);
  EXPECT_EQ(g_cpu.PB, at_save.PB);
  EXPECT_EQ(g_cpu.master_cycles, at_save.master_cycles);
  EXPECT_EQ(std::memcmp(ram.data(), g_ram, sizeof g_ram), 0);
  // Two runs on from the same slot end the same.
  run_frame();
  std::vector<uint8_t> a = snapshot();
  ASSERT_TRUE(RtlSaveLoad(2, 3));
  run_frame();
  EXPECT_EQ(snapshot(), a);
}

TEST_F(Saves, DamagedFilesAreRefusedAndTheMachineIsUntouched) {
  run_frame();
  ASSERT_TRUE(RtlSaveSnapshot("good.sav"));
  std::vector<uint8_t> good = read_all("good.sav");
  run_frame();
  std::vector<uint8_t> before = snapshot();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  std::vector<uint8_t> v5 = good, v12 = good, magic = good, half(good.begin(), good.begin() + good.size() / 2);
  v5[4] = 5;
  v12[4] = 12;
  magic[0] = 'X';
  std::vector<Case> cases = {{"v5", v5, "bad magic/version"},
                             {"v12", v12, "Save file v12: made by a newer build (state version 12; this build reads "
                                          "versions 6 to 11)\n"},
                             {"magic", magic, "bad magic/version"},
                             {"half", half, "Save read error"},
                             {"empty", {}, "bad magic/version"}};
  for (auto& c : cases) {
    write_all(c.name, c.bytes);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RtlLoadSnapshot(c.name)) << c.name;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(snapshot(), before) << c.name;
  }
  EXPECT_FALSE(RtlLoadSnapshot("missing.sav"));
}

// A slot file cut anywhere, in every part of it, is refused and the running
// machine stays exactly as it was: its snapshot and its rollback residue.
TEST_F(Saves, EveryCutOfASlotFileIsRefusedAndLeavesTheMachineAsItWas) {
  run_frame();
  ASSERT_TRUE(RtlSaveSnapshot("slot.sav"));
  const std::vector<uint8_t> slot = read_all("slot.sav");
  const size_t machine = RtlSaveSnapshotToMemory(nullptr, 0);  // header and machine blocks
  const size_t exec = machine + 8;                              // after the tag and the size
  ASSERT_GT(slot.size(), exec + kResidueBytes - 1);
  run_frame();
  run_frame();
  auto rollback = [] {
    std::vector<uint8_t> b(RtlRollbackSnapshotBound());
    b.resize(RtlRollbackSaveToMemory(b.data(), b.size()));
    return b;
  };
  const struct {
    const char* part;
    size_t cut;
  } cases[] = {
      {"header", 6},
      {"machine blocks, start", 100},
      {"machine blocks, middle", machine / 2},
      {"machine blocks, last byte", machine - 1},
      {"execution tag", machine + 2},
      {"execution size", machine + 6},
      {"execution residue, start", exec + 4},
      {"execution residue, middle", exec + kResidueBytes / 2},
      {"execution residue, last byte", exec + kResidueBytes - 1},
      {"execution part, last byte", slot.size() - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    // The audio the machine has made since the save differs from the file's.
    Dsp* dsp = g_snes->apu->dsp;
    dsp_output_ring_set_write(dsp, (dsp_output_ring_write(dsp) + 132) % 8192);
    const std::vector<uint8_t> before = snapshot(), before_rb = rollback();
    const uint64_t gen = RtlStateGeneration();
    write_all("cut.sav", std::vector<uint8_t>(slot.begin(), slot.begin() + (long)c.cut));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RtlLoadSnapshot("cut.sav"));
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.find("Save read error") != std::string::npos || out.find("bad magic/version") != std::string::npos)
        << out;
    EXPECT_EQ(difference(snapshot(), before), "same");
    EXPECT_EQ(difference(rollback(), before_rb), "same");
    EXPECT_EQ(RtlStateGeneration(), gen);
  }
  // The whole file still loads.
  ASSERT_TRUE(RtlLoadSnapshot("slot.sav"));
}

// Leaves `value` in the stack below the caller, where the next calls put
// their locals.
[[gnu::noinline]] void scribble_stack(uint8_t value) {
  volatile uint8_t junk[256 * 1024];
  for (size_t i = 0; i < sizeof junk; ++i) junk[i] = value;
}

// Every byte of a slot file comes from the machine: one machine saved from
// two processes, each with other leftovers in its stack, gives one file, and
// so does the execution residue the file carries, taken on its own.
TEST_F(Saves, EveryByteOfASlotFileIsDefined) {
  run_frame();
  const std::string files[2] = {"a", "b"};
  for (int i = 0; i < 2; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      scribble_stack(i ? 0x5A : 0xA5);
      bool ok = RtlSaveSnapshot((files[i] + ".sav").c_str());
      scribble_stack(i ? 0x5A : 0xA5);
      std::vector<uint8_t> residue(kResidueBytes);
      rtl_rb_residue_capture(residue.data());
      write_all(files[i] + ".residue", residue);
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<uint8_t> a = read_all("a.sav");
  EXPECT_GT(a.size(), kResidueBytes);
  EXPECT_EQ(difference(a, read_all("b.sav")), "same");
  EXPECT_EQ(difference(read_all("a.residue"), read_all("b.residue")), "same");
}

// Files are named by the numbers the player reads: slot 1 (index 0) is
// save_01.sav; the quick slot keeps its name.
TEST_F(Saves, SlotNames) {
  EXPECT_EQ(rtl_save_slot_path(0), "saves/save_01.sav");
  EXPECT_EQ(rtl_save_slot_path(3), "saves/save_04.sav");
  EXPECT_EQ(rtl_save_slot_path(19), "saves/save_20.sav");
  EXPECT_EQ(rtl_save_slot_path(kQuickSlot), "saves/savequick.sav");
  ASSERT_TRUE(RtlSetQuickSaveRoot("q"));
  EXPECT_EQ(rtl_save_slot_path(kQuickSlot), "q/savequick.sav");
  EXPECT_EQ(rtl_save_slot_path(3), "saves/save_04.sav");
  RtlSetQuickSaveRoot(nullptr);
  ASSERT_TRUE(RtlSetSaveRoot("mods/x//"));
  EXPECT_STREQ(RtlSaveRoot(), "mods/x");
  ASSERT_TRUE(RtlSetSaveRoot(""));
  EXPECT_STREQ(RtlSaveRoot(), "saves");
  // A long root is not cut into another file name.
  std::string deep = "saves/" + std::string(80, 'd');
  ASSERT_TRUE(RtlSetSaveRoot(deep.c_str()));
  EXPECT_EQ(rtl_save_slot_path(11), deep + "/save_12.sav");
  // Roots outside the working directory are refused.
  testing::internal::CaptureStderr();
  for (const char* bad : {"/etc", "../up", "saves/../../x", "C:\\saves", "\\\\server\\share"})
    EXPECT_FALSE(RtlSetSaveRoot(bad)) << bad;
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(RtlSaveRoot()), deep);
  RtlSetSaveRoot(nullptr);
}

// A player's states saved under the names that counted from 0 load as the
// slots they always were: save0.sav is slot 1, and it takes the slot's name
// with its thumbnail. A state already under the new name is never replaced.
TEST_F(Saves, StatesUnderOldNamesKeepTheirSlots) {
  run_frame();
  ASSERT_TRUE(RtlSaveSnapshot("state.sav"));
  const std::vector<uint8_t> state = read_all("state.sav");
  fs::create_directories("saves");
  fs::copy_file("state.sav", "saves/save0.sav");
  write_all("saves/save0.sav.thumb", {1, 2, 3});
  write_all("saves/save11.sav", {9});  // slot 12's old name
  write_all("saves/save_12.sav", {7});  // slot 12 already saved under its new name
  testing::internal::CaptureStdout();
  run_frame();
  const std::vector<uint8_t> before = snapshot();
  EXPECT_TRUE(RtlSaveLoad(2, 0));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("*** Loading slot 1: saves/save_01.sav"), std::string::npos) << out;
  EXPECT_NE(snapshot(), before);
  EXPECT_EQ(read_all("saves/save_01.sav"), state);
  EXPECT_EQ(read_all("saves/save_01.sav.thumb"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(fs::exists("saves/save0.sav"));
  EXPECT_FALSE(fs::exists("saves/save0.sav.thumb"));
  EXPECT_EQ(rtl_save_slot_path(11), "saves/save_12.sav");
  EXPECT_EQ(read_all("saves/save_12.sav"), std::vector<uint8_t>{7});
  EXPECT_EQ(read_all("saves/save11.sav"), std::vector<uint8_t>{9});
}

TEST_F(Saves, BatteryRamRotationAndFailures) {
  ASSERT_NE(g_sram, nullptr);
  ASSERT_EQ(g_sram_size, 8192u);
  std::memset(g_sram, 0x11, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  std::memset(g_sram, 0x22, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x22));
  EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x11));
  EXPECT_FALSE(temporaries_left());
  // A failure at any step leaves a loadable save.srm with the last good data.
  for (SramWriteStep step : {kSramStepCreate, kSramStepWrite, kSramStepBackup, kSramStepPublish}) {
    std::memset(g_sram, 0x33, g_sram_size);
    rtl_sram_fail_at(step);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RtlWriteSram()) << step;
    testing::internal::GetCapturedStderr();
    rtl_sram_fail_at(kSramStepNone);
    std::memset(g_sram, 0, g_sram_size);
    RtlReadSram();
    EXPECT_EQ(g_sram[0], 0x22) << step;
    EXPECT_FALSE(temporaries_left()) << step;
  }
  // save.srm missing or short: the backup is read.
  std::memset(g_sram, 0x44, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());  // save.srm 0x44, save.srm.bak 0x22
  fs::remove("saves/save.srm");
  std::memset(g_sram, 0, g_sram_size);
  testing::internal::CaptureStderr();
  RtlReadSram();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[0], 0x22);
  write_all("saves/save.srm", {1, 2, 3});
  testing::internal::CaptureStderr();
  RtlReadSram();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[100], 0x22);
  EXPECT_NE(err.find("saves/save.srm short; loaded saves/save.srm.bak"), std::string::npos) << err;
  // Longer than the cartridge's battery RAM: never called missing or short.
  write_all("saves/save.srm", std::vector<uint8_t>(9000, 0x99));
  testing::internal::CaptureStderr();
  RtlReadSram();
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("missing"), std::string::npos) << err;
  EXPECT_EQ(err.find("short"), std::string::npos) << err;
  fs::remove("saves/save.srm");
  testing::internal::CaptureStderr();
  RtlReadSram();
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("saves/save.srm missing; loaded saves/save.srm.bak"), std::string::npos) << err;
}

// A load the player asks for (a slot, the browser's, a rewind) that goes
// back past a write of battery RAM: the game runs the battery RAM it gives
// back, and the first write after it keeps the save that write put on disk
// as a dated copy before the rotation moves it out of save.srm and its .bak,
// once, and says so by the kind of load. A load that lands on battery RAM
// held since the last write (it only undid a change no write put on disk),
// run-ahead's rollback and a load of the battery RAM written last keep none;
// a dated copy that holds the save already counts.
TEST_F(Saves, TheSaveALoadTookBackIsKept) {
  run_frame();
  const PlayCore& core = play_core();
  std::vector<uint8_t> ring(RtlRollbackSnapshotBound());
  size_t ring_bytes = 0;
  const std::vector<uint8_t> older(8192, 0x41), newer(8192, 0x42), newest(8192, 0x43), played(8192, 0x44);
  auto set = [](const std::vector<uint8_t>& b) { std::memcpy(g_sram, b.data(), g_sram_size); };
  auto write = [&](const std::vector<uint8_t>& b) {
    set(b);
    ASSERT_TRUE(RtlWriteSram());
  };
  auto state = [&] {
    ASSERT_TRUE(RtlSaveLoad(1, 0));
    ring_bytes = RtlRollbackSaveToMemory(ring.data(), ring.size());
    ASSERT_GT(ring_bytes, 0u);
  };
  const std::function<bool()> slot = [] { return RtlSaveLoad(2, 0); };
  const std::function<bool()> browser = [&] { return core.load_file("saves/save_01.sav", nullptr); };
  const std::function<bool()> rewind = [&] { return core.snapshot_from_memory(ring.data(), ring_bytes); };
  const std::function<bool()> rollback = [&] { return core.rollback_load(ring.data(), ring_bytes); };
  const struct {
    const char* what;
    std::function<void()> before;  // battery RAM written, changed, and the state taken
    const std::function<bool()>* load;
    const std::vector<uint8_t>* runs;  // what the game runs after the load
    const std::vector<uint8_t>* kept;  // the dated copy's bytes, or none
    const char* words;                 // the kind of load the words name
  } rows[] = {
      {"a slot load past a write", [&] { write(older); state(); write(newer); }, &slot, &older, &newer, "load"},
      {"the save-state browser's load past a write", [&] { write(older); state(); write(newer); }, &browser, &older,
       &newer, "load"},
      {"a rewind past a write", [&] { write(older); state(); write(newer); }, &rewind, &older, &newer, "rewind"},
      {"a rewind past a write and a change after it", [&] { write(older); state(); write(newer); set(newest); },
       &rewind, &older, &newer, "rewind"},
      {"run-ahead's rollback", [&] { write(older); state(); write(newer); }, &rollback, &older, nullptr, ""},
      {"a slot of the battery RAM written last", [&] { write(older); write(newer); state(); }, &slot, &newer, nullptr,
       ""},
      {"a rewind that undid a change not yet written", [&] { write(older); state(); set(newer); }, &rewind, &older,
       nullptr, ""},
      {"a slot load that undid a change not yet written", [&] { write(older); state(); set(newer); }, &slot, &older,
       nullptr, ""},
      {"a rewind to a change not yet written", [&] { write(older); set(newer); state(); set(newest); }, &rewind,
       &newer, nullptr, ""},
      {"a load past a write whose save a dated copy holds",
       [&] {
         write(older);
         state();
         write(newer);
         std::string kept;
         ASSERT_TRUE(rtl_keep_dated_copy("saves/save.srm", &kept, nullptr));
       },
       &slot, &older, &newer, "load"},
  };
  auto dated = [] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("saves"))
      if (std::regex_match(e.path().filename().string(), std::regex("save\\.srm\\.\\d{8}-\\d{6}(-\\d+)?\\.bak")))
        out.push_back(e.path().string());
    return out;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    RtlSaveFailuresReset();
    RtlSramTakeNotice();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RtlReadSram();
    row.before();
    ASSERT_TRUE((*row.load)());
    const std::vector<uint8_t> runs(g_sram, g_sram + g_sram_size);
    write(played);  // a write during play
    ASSERT_TRUE(RtlWriteSram());  // the exit's
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(runs, *row.runs) << "what the game runs";
    EXPECT_EQ(read_all("saves/save.srm"), played);
    const std::vector<std::string> kept = dated();
    const std::string notice = RtlSramTakeNotice();
    if (row.kept) {
      ASSERT_EQ(kept.size(), 1u) << err;
      EXPECT_EQ(read_all(kept[0]), *row.kept);
      EXPECT_NE(err.find(std::string("[saves] battery RAM went back with a ") + row.words +
                         ": saves/save.srm, the save it took back, is kept as " + kept[0] + " before this write\n"),
                std::string::npos)
          << err;
      EXPECT_EQ(notice, std::string("Battery RAM went back with the ") + row.words +
                            "; the save it took back is kept as " + fs::path(kept[0]).filename().string());
    } else {
      EXPECT_TRUE(kept.empty()) << err;
      EXPECT_EQ(notice, "");
    }
    EXPECT_EQ(RtlSramTakeNotice(), "") << "said once";
  }
}

// A save.srm of another size (another image's battery RAM) is never written
// over, and a short save.srm never replaces the good .bak.
TEST_F(Saves, BatteryRamOfAnotherSizeIsKept) {
  ASSERT_EQ(g_sram_size, 8192u);
  fs::create_directories("saves");
  const std::vector<uint8_t> other(2048, 0x5A);
  write_all("saves/save.srm", other);
  std::memset(g_sram, 0x77, g_sram_size);
  (void)RtlSramTakeNotice();
  (void)RtlSramTakePlayNotice();
  testing::internal::CaptureStderr();
  RtlReadSram();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("saves/save.srm holds 2048 bytes but this image has 8192 bytes of battery RAM: the file is "
                     "kept, and this session's battery RAM is saved as saves/save.8192.srm"),
            std::string::npos)
      << err;
  // The window says it too, and what the play runs.
  EXPECT_EQ(RtlSramTakePlayNotice(),
            "saves/save.srm holds 2048 bytes, not 8192: kept; this play starts blank and saves to save.8192.srm");
  std::memset(g_sram, 0x66, g_sram_size);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RtlWriteSram());
  ASSERT_TRUE(RtlWriteSram());  // a second session: still beside it
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_all("saves/save.srm"), other);
  EXPECT_FALSE(fs::exists("saves/save.srm.bak"));
  EXPECT_EQ(read_all("saves/save.8192.srm"), std::vector<uint8_t>(8192, 0x66));
  // The next start reads the session's file back.
  std::memset(g_sram, 0, g_sram_size);
  testing::internal::CaptureStderr();
  RtlReadSram();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[10], 0x66);
  EXPECT_EQ(RtlSramTakePlayNotice(),
            "saves/save.srm holds 2048 bytes, not 8192: kept; this play loaded save.8192.srm and saves to "
            "save.8192.srm");

  // A short save.srm with a good .bak: the .bak is read and stays.
  fs::remove_all("saves");
  fs::create_directories("saves");
  write_all("saves/save.srm", {1, 2, 3});
  write_all("saves/save.srm.bak", std::vector<uint8_t>(8192, 0x22));
  testing::internal::CaptureStderr();
  RtlReadSram();
  ASSERT_TRUE(RtlWriteSram());
  ASSERT_TRUE(RtlWriteSram());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[0], 0x22);
  EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x22));
  EXPECT_EQ(read_all("saves/save.srm"), (std::vector<uint8_t>{1, 2, 3}));

  // The session's file cleared beside a save.srm of another size: the next
  // start reads none, not save.srm.bak (an older save beside the other size).
  fs::remove_all("saves");
  fs::create_directories("saves");
  write_all("saves/save.srm", other);
  write_all("saves/save.srm.bak", std::vector<uint8_t>(8192, 0x22));
  write_all("saves/save.8192.srm", std::vector<uint8_t>(8192, 0x66));
  write_all("saves/save.8192.srm.bak", std::vector<uint8_t>(8192, 0x65));
  std::string why;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RtlClearSram("saves/save.8192.srm", &why)) << why;
  std::memset(g_sram, 0x77, g_sram_size);
  RtlReadSram();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_sram[10], 0x77) << "nothing read";
  EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x22));

  // An empty save.srm holds nothing worth keeping: it is replaced.
  fs::remove_all("saves");
  fs::create_directories("saves");
  write_all("saves/save.srm", {});
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_all("saves/save.srm").size(), 8192u);
  EXPECT_FALSE(fs::exists("saves/save.srm.bak"));
}

// Battery RAM records which image wrote it. Battery RAM without a record
// (from before the record) is the collection's: another image keeps its
// saves in saves/<its digest> and leaves save.srm and its .bak as they are;
// the collection's image takes it, keeping a copy first that later writes
// never touch. A recorded folder is its image's alone, and a record that
// cannot be read is another image's.
TEST_F(Saves, BatteryRamBelongsToTheImageThatWroteIt) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
    }
  } forget;
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  auto fill = [](uint8_t v) { std::memset(g_sram, v, g_sram_size); };
  auto bytes = [](uint8_t v) { return std::vector<uint8_t>(8192, v); };
  auto text = [](const std::string& path) {
    std::vector<uint8_t> v = read_all(path);
    return std::string(v.begin(), v.end());
  };
  auto image = [](const std::string& digest, bool collection) {
    RtlSetSaveRoot(nullptr);
    testing::internal::CaptureStderr();
    RtlSetSaveImage(RtlSaveImage{digest, collection, true});
    return testing::internal::GetCapturedStderr();
  };
  // Nothing saved yet: saves is still the collection's, and another image
  // that plays first keeps its own folder.
  EXPECT_NE(image(b, false).find("it keeps its saves in saves/" + b), std::string::npos);
  EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + b);
  EXPECT_EQ(image(a, true), "");
  EXPECT_STREQ(RtlSaveRoot(), "saves");

  // Battery RAM from before the record; another image of the same size, twice.
  fs::create_directories("saves");
  write_all("saves/save.srm", bytes(0x11));
  write_all("saves/save.srm.bak", bytes(0x10));
  std::string err = image(b, false);
  EXPECT_NE(err.find("saves has no image record, so it and any files in it are the collection's, and this image "
                     "is not the collection's: it keeps its saves in saves/" + b),
            std::string::npos)
      << err;
  EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + b);
  EXPECT_EQ(rtl_save_slot_path(3), "saves/" + b + "/save_04.sav");
  fill(0x33);
  RtlReadSram();
  EXPECT_EQ(g_sram[0], 0x33) << "nothing of the collection's is read";
  ASSERT_TRUE(RtlWriteSram());
  fill(0x44);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(read_all("saves/" + b + "/save.srm"), bytes(0x44));
  EXPECT_EQ(read_all("saves/" + b + "/save.srm.bak"), bytes(0x33));
  EXPECT_EQ(text("saves/" + b + "/save.srm.image"), b + "\n");
  EXPECT_EQ(read_all("saves/save.srm"), bytes(0x11));
  EXPECT_EQ(read_all("saves/save.srm.bak"), bytes(0x10));
  EXPECT_FALSE(fs::exists("saves/save.srm.image"));

  // The collection's image takes it: the files as they were are kept aside.
  err = image(a, true);
  EXPECT_STREQ(RtlSaveRoot(), "saves");
  fill(0);
  RtlReadSram();
  EXPECT_EQ(g_sram[0], 0x11) << "read as before";
  for (uint8_t v : {0x22, 0x23}) {
    fill(v);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RtlWriteSram());
    err = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(text("saves/save.srm.image"), a + "\n");
  EXPECT_EQ(read_all("saves/save.srm"), bytes(0x23));
  EXPECT_EQ(read_all("saves/save.srm.bak"), bytes(0x22));
  EXPECT_EQ(read_all("saves/save.srm.unrecorded"), bytes(0x11));
  EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded"), bytes(0x10));

  // A second save from before the record, after that claim: what the claim
  // promises to keep is kept under fresh names, the first copies untouched.
  fs::remove("saves/save.srm.image");
  write_all("saves/save.srm", bytes(0x55));
  write_all("saves/save.srm.bak", bytes(0x54));
  image(a, true);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RtlWriteSram());
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kept as saves/save.srm.unrecorded-2 and saves/save.srm.bak.unrecorded-2"), std::string::npos)
      << err;
  EXPECT_EQ(read_all("saves/save.srm.unrecorded-2"), bytes(0x55));
  EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded-2"), bytes(0x54));
  EXPECT_EQ(read_all("saves/save.srm.unrecorded"), bytes(0x11));
  EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded"), bytes(0x10));

  // Recorded: every other image keeps off, the collection's own build too.
  for (const std::string& other : {b, c}) {
    err = image(other, other == c);
    EXPECT_NE(err.find("saves/save.srm belongs to another image (aaaaaaaaaaaaaaaa): this image keeps its saves in saves/" +
                       other),
              std::string::npos)
        << err;
    EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + other);
  }
  EXPECT_EQ(image(a, false), "");
  EXPECT_STREQ(RtlSaveRoot(), "saves");

  // A record that holds no digest, or is no file, names no image this one is.
  for (bool folder : {false, true}) {
    fs::remove_all("saves/save.srm.image");
    if (folder) fs::create_directories("saves/save.srm.image");
    else write_all("saves/save.srm.image", {'x', '\n'});
    image(a, true);
    EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + a) << folder;
  }
}

// The rule from everything a folder holds: which folder an image's files go
// to, for the collection's image (by the build's digest or by the image
// check) and another image. saves/ is the collection's unless its record
// names another image: one that plays first in it, even in an empty one,
// keeps its files in its own folder.
TEST(SaveFolder, EveryFileOfTheFolderCountsForWhoseItIs) {
  testdir::TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  const std::string a(64, 'a'), b(64, 'b');
  const RtlSaveImage exact{a, true, true}, checked{a, true, false}, near{b, true, false}, other{b, false, false};
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<const RtlSaveImage*, std::string>> goes;
  } cases[] = {
      {"an empty folder", {}, {{&other, "saves/" + b}, {&exact, "saves"}, {&checked, "saves"}}},
      {"only folders of other images",
       {{"saves/" + std::string(64, 'd') + "/save.srm", "x"}},
       {{&other, "saves/" + b}, {&checked, "saves"}}},
      {"only temporary files",
       {{"saves/save.srm.tmp-1-abcdef", "x"}, {"saves/save.srm.tmp", "x"}},
       {{&other, "saves/" + b}, {&exact, "saves"}}},
      {"battery RAM without a record", {{"saves/save.srm", "x"}}, {{&other, "saves/" + b}, {&exact, "saves"}}},
      {"the old per-title file", {{"saves/kavoset.srm", "x"}}, {{&other, "saves/" + b}, {&checked, "saves"}}},
      {"slots without battery RAM", {{"saves/save_01.sav", "x"}}, {{&other, "saves/" + b}, {&checked, "saves"}}},
      {"a thumbnail alone", {{"saves/save_03.sav.thumb", "x"}}, {{&other, "saves/" + b}}},
      {"the collection's record",
       {{"saves/save.srm.image", "collection\n"}},
       {{&other, "saves/" + b}, {&near, "saves"}, {&checked, "saves"}, {&exact, "saves"}}},
      {"a record of this image", {{"saves/save.srm.image", b + "\n"}}, {{&other, "saves"}, {&exact, "saves/" + a}}},
      {"a folder named for the image", {{"saves/" + b + "/save.srm.image", a + "\n"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("saves");
    fs::create_directories("saves");
    for (const auto& [name, bytes] : c.files) {
      fs::create_directories(fs::path(name).parent_path());
      write_all(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    for (const auto& [who, folder] : c.goes) EXPECT_EQ(rtl_save_folder_for("saves", *who), folder) << who->sha256_hex;
  }
  EXPECT_EQ(rtl_save_folder_for("saves/" + b, other), "saves/" + b);
}

// Without a digest in the build, the record says what the check decided:
// "collection", for every image it counts as the collection's. A record of
// the image's own digest from an earlier build becomes that record; another
// image's record shuts the collection's images out.
TEST(SaveFolder, WithoutADigestTheRecordNamesTheCollection) {
  testdir::TempDir dir;
  testdir::ScopedCwd in_dir(dir.path);
  const std::string a(64, 'a'), b(64, 'b'), n(64, 'e');
  const RtlSaveImage checked{a, true, false}, near{n, true, false}, other{b, false, false};
  auto record = [] { return testdir::read_file("saves/save.srm.image").value_or("<none>"); };
  fs::create_directories("saves");
  std::string why;
  ASSERT_TRUE(rtl_save_folder_take("saves", near, &why)) << why;
  EXPECT_EQ(record(), "collection\n");
  EXPECT_EQ(rtl_save_folder_for("saves", checked), "saves");
  EXPECT_EQ(rtl_save_folder_for("saves", other), "saves/" + b);
  EXPECT_FALSE(rtl_save_folder_take("saves", other, &why));
  EXPECT_EQ(why, "saves belongs to another image");
  write_all("saves/save.srm.image", std::vector<uint8_t>(a.begin(), a.end()));
  ASSERT_TRUE(rtl_save_folder_take("saves", checked, &why)) << why;
  EXPECT_EQ(record(), "collection\n");
  // A folder named for an image records that image.
  fs::create_directories("saves/" + a);
  ASSERT_TRUE(rtl_save_folder_take("saves/" + a, checked, &why)) << why;
  EXPECT_EQ(testdir::read_file("saves/" + a + "/save.srm.image").value_or(""), a + "\n");
}

// A state a load refused is kept beside its slot before anything is saved
// over it: the autosave at exit, Shift+F1, the browser. A copy with its
// bytes already there counts.
TEST_F(Saves, ASlotALoadRefusedIsKeptBeforeASaveOverIt) {
  run_frame();
  fs::create_directories("saves");
  std::vector<uint8_t> newer = {'S', 'L', 'T', 'R', 99, 0, 0, 0};
  newer.resize(4000, 0x11);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The same state refused at three starts (as after a save that was
  // killed before it replaced the slot): kept once, not once a start.
  for (int start = 0; start < 3; ++start) {
    write_all("saves/save_01.sav", newer);
    RtlSetSaveImage(RtlSaveImage{});
    EXPECT_FALSE(RtlSaveLoad(2, 0));
    ASSERT_TRUE(RtlSaveLoad(1, 0));
    ASSERT_TRUE(RtlSaveLoad(1, 0));  // once kept, the next save is an ordinary one
  }
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator("saves"))
    if (e.path().filename().string().rfind("save_01.sav.", 0) == 0) kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u) << err;
  EXPECT_EQ(read_all(kept[0]), newer);
  EXPECT_NE(err.find("saves/save_01.sav could not be loaded (slot 1); it is kept as " + kept[0]), std::string::npos)
      << err;
  EXPECT_NE(read_all("saves/save_01.sav"), newer);
  RtlSaveFailuresReset();
}

// Autosave's load at start: a slot is loaded over the battery RAM it was
// saved with only; over other battery RAM (written since, imported or
// cleared) it is not, the machine stays as the start left it, and the slot
// is kept before the next save over it.
TEST_F(Saves, AutosaveLoadsASlotOnlyOverTheBatteryRamItCarries) {
  run_frame();
  std::memset(g_sram, 0x21, g_sram_size);
  g_ram[0x100] = 0x5A;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(RtlSaveLoad(1, 0));
  const std::vector<uint8_t> slot = read_all("saves/save_01.sav");
  g_ram[0x100] = 0;
  EXPECT_EQ(RtlAutosaveLoad(0), RtlAutosaveStart::kLoaded);
  EXPECT_EQ(g_ram[0x100], 0x5A);
  for (uint8_t newer : {0x22, 0x00}) {
    SCOPED_TRACE(newer);
    std::memset(g_sram, newer, g_sram_size);
    g_ram[0x100] = 0x11;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RtlAutosaveLoad(0), RtlAutosaveStart::kOtherBatteryRam);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("slot 1 (saves/save_01.sav) is not loaded at start: it was saved with other battery RAM than "
                       "the empty battery RAM this play starts with (saves/save.srm is not there)"),
              std::string::npos)
        << err;
    EXPECT_EQ(g_ram[0x100], 0x11);
    EXPECT_EQ(std::vector<uint8_t>(g_sram, g_sram + g_sram_size), std::vector<uint8_t>(g_sram_size, newer));
  }
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RtlSaveLoad(1, 0));
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator("saves"))
    if (e.path().filename().string().rfind("save_01.sav.", 0) == 0) kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u) << err;
  EXPECT_EQ(read_all(kept[0]), slot);
  // Said as set aside, with why, not as a load that failed.
  EXPECT_NE(err.find("[saves] saves/save_01.sav was set aside at start (slot 1): it was saved with other battery RAM "
                     "than the empty battery RAM this play starts with (saves/save.srm is not there); it is kept as " +
                     kept[0] + " before this save\n"),
            std::string::npos)
      << err;
  // A slot the load refuses (another build's, something else in its place)
  // is told apart from an empty one, with the load's reason for the window.
  std::vector<uint8_t> newer = {'S', 'L', 'T', 'R', 99, 0, 0, 0};
  newer.resize(4000, 0x11);
  const struct {
    const char* what;
    std::function<void()> make;
    RtlAutosaveStart start;
    std::string why;
  } refused[] = {
      {"a slot of a newer build", [&] { write_all("saves/save_01.sav", newer); }, RtlAutosaveStart::kRefused,
       "made by a newer build"},
      {"a folder at the slot", [] { fs::create_directories("saves/save_01.sav"); }, RtlAutosaveStart::kRefused,
       "cannot read saves/save_01.sav: it is a folder, not a regular file"},
      {"no slot", [] {}, RtlAutosaveStart::kNotLoaded, ""},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves/save_01.sav");
    row.make();
    std::string why;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RtlAutosaveLoad(0, &why), row.start);
    testing::internal::GetCapturedStdout();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(why, row.why);
    if (!row.why.empty()) {
      EXPECT_NE(said.find("[saves] Could not load slot 1 from saves/save_01.sav: " + row.why), std::string::npos)
          << said;
    }
  }
  fs::remove_all("saves/save_01.sav");
  RtlSetSaveImage(RtlSaveImage{});
}

// A write killed at any moment leaves the file as it was or as it was
// written, never cut or empty: each row's writer runs in a child that is
// killed again and again, and after every kill the file is checked.
TEST_F(Saves, KilledWritesLeaveTheOldFileOrTheNew) {
  std::vector<uint32_t> pixels_a(kThumbWidth * kThumbHeight, 0x11223344u), pixels_b(pixels_a.size(), 0x55667788u);
  const struct {
    const char* what;
    std::string file;
    std::function<void(int)> write;  // the nth write of the file
  } rows[] = {
      {"a slot's thumbnail", "saves/save_01.sav.thumb",
       [&](int n) { snes_thumb_write("saves/save_01.sav.thumb", (n & 1 ? pixels_a : pixels_b).data()); }},
      {"battery RAM", "saves/save.srm",
       [](int n) {
         std::memset(g_sram, n & 1 ? 0x21 : 0x43, g_sram_size);
         RtlWriteSram();
       }},
      {"the variant chosen last", "saves/variants/last-selection.txt",
       [](int n) { snes_variant_store_last_selection(nullptr, nullptr, 1 + (n & 1)); }},
      {"the first keybinds.ini", "keybinds.ini",
       [](int) {
         std::remove("keybinds.ini");
         keybinds_init_at("keybinds.ini");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::create_directories("saves");
    // The whole files this writer writes.
    std::set<std::vector<uint8_t>> whole;
    for (int n = 0; n < 2; ++n) {
      testing::internal::CaptureStdout();
      row.write(n);
      testing::internal::GetCapturedStdout();
      whole.insert(read_all(row.file));
    }
    int torn = 0;
    for (int kill_at = 0; kill_at < 100; ++kill_at) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        for (int n = 0;; ++n) row.write(n);
      }
      usleep(200 + (kill_at * 97) % 2500);
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      if (fs::exists(row.file) && !whole.count(read_all(row.file))) ++torn;
    }
    EXPECT_EQ(torn, 0) << "kills that left " << row.file << " cut";
    fs::remove_all("saves");
  }
}

// Two copies of the program in one folder write battery RAM at the same
// time: neither one's write fails for the other's temporary file.
TEST_F(Saves, TwoCopiesWriteBatteryRamSideBySide) {
  fs::create_directories("saves");
  pid_t copies[2];
  for (int i = 0; i < 2; ++i) {
    copies[i] = fork();
    ASSERT_GE(copies[i], 0);
    if (copies[i] == 0) {
      std::freopen("/dev/null", "w", stderr);
      int failed = 0;
      for (int n = 0; n < 200; ++n) {
        std::memset(g_sram, 0x30 + i, g_sram_size);
        failed += RtlWriteSram() ? 0 : 1;
      }
      _exit(failed > 0 ? 1 : 0);
    }
  }
  for (pid_t c : copies) {
    int st = 0;
    waitpid(c, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "a battery-RAM write failed";
  }
  EXPECT_FALSE(temporaries_left());
  RtlSaveFailuresReset();
}

// Two copies of the program started at once, each playing one image and
// writing its battery RAM twice, released together from one pipe. Each row
// runs 15 pairs: enough for the claim's race to show (a claim that reads "no
// record" and then writes one lost most pairs of every row here).
// After every pair each image's last battery RAM is save.srm of a folder
// whose record names that image, with its first as the .bak beside it, no
// folder holds the other image's bytes, and neither copy failed.
TEST_F(Saves, TwoCopiesStartedAtOnceClaimAFolderOneAtATime) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
      RtlSaveFailuresReset();
    }
  } forget;
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  auto bytes = [](uint8_t v) { return std::vector<uint8_t>(8192, v); };
  struct Copy {
    RtlSaveImage image;
    uint8_t first, last;
  };
  const struct {
    const char* what;
    Copy copies[2];
    bool unrecorded;  // saves/ holds battery RAM from before the record
    const char* home[2];  // each copy's folder, when the rule knows it
  } rows[] = {
      {"the collection's image and another image on an empty saves/",
       {{{a, true, false}, 0x11, 0x12}, {{b, false, false}, 0x21, 0x22}}, false, {"saves", nullptr}},
      {"two images that may each claim the empty folder",
       {{{a, true, true}, 0x11, 0x12}, {{c, true, true}, 0x31, 0x32}}, false, {nullptr, nullptr}},
      {"one image twice on battery RAM without a record",
       {{{a, true, false}, 0x11, 0x12}, {{a, true, false}, 0x41, 0x42}}, true, {"saves", "saves"}},
  };
  const std::string other_home = "saves/" + b;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    int wrong = 0;
    std::string first_wrong;
    for (int pair = 0; pair < 15; ++pair) {
      fs::remove_all("saves");
      fs::create_directories("saves");
      if (row.unrecorded) {
        write_all("saves/save.srm", bytes(0x55));
        write_all("saves/save.srm.bak", bytes(0x56));
      }
      int go[2];
      ASSERT_EQ(pipe(go), 0);
      pid_t pids[2];
      for (int i = 0; i < 2; ++i) {
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
          close(go[1]);
          char ch;
          (void)!read(go[0], &ch, 1);  // both start when the pipe closes
          std::freopen("/dev/null", "w", stderr);
          std::freopen("/dev/null", "w", stdout);
          const Copy& copy = row.copies[i];
          RtlSetSaveRoot(nullptr);
          RtlSetSaveImage(copy.image);
          RtlReadSram();
          std::memset(g_sram, copy.first, g_sram_size);
          bool ok = RtlWriteSram();
          std::memset(g_sram, copy.last, g_sram_size);
          ok = RtlWriteSram() && ok;
          _exit(ok ? 0 : 1);
        }
      }
      close(go[0]);
      close(go[1]);
      std::string fault;
      for (pid_t p : pids) {
        int st = 0;
        waitpid(p, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) fault += "a copy failed; ";
      }
      // Where each copy's battery RAM went.
      std::map<std::vector<uint8_t>, std::vector<std::string>> where;
      for (auto it = fs::recursive_directory_iterator("saves"); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) where[read_all(it->path())].push_back(it->path().string());
      for (int i = 0; i < 2; ++i) {
        const Copy& copy = row.copies[i];
        const Copy& peer = row.copies[1 - i];
        const bool same_image = copy.image.sha256_hex == peer.image.sha256_hex;
        std::string folder;
        for (const std::string& f : where[bytes(copy.last)])
          if (fs::path(f).filename() == "save.srm") folder = fs::path(f).parent_path().string();
        if (folder.empty()) {
          // Two copies of one image: the later write is the one kept.
          if (!same_image) fault += "an image's battery RAM is in no save.srm; ";
          continue;
        }
        const std::string want_home = row.home[i] ? row.home[i] : "";
        if (!want_home.empty() && folder != want_home) fault += "an image's saves are in " + folder + "; ";
        if (row.copies[i].image.sha256_hex == b && folder != other_home) fault += "the other image left its folder; ";
        const std::string record = testdir::read_file(folder + "/save.srm.image").value_or("");
        const std::string named = copy.image.collection && !copy.image.exact ? "collection\n" : copy.image.sha256_hex + "\n";
        if (record != named) fault += folder + "'s record is not its image's; ";
        if (!same_image && read_all(folder + "/save.srm.bak") != bytes(copy.first))
          fault += "an image's first battery RAM is not its .bak; ";
        if (!same_image)
          for (uint8_t v : {peer.first, peer.last})
            for (const std::string& f : where[bytes(v)])
              if (fs::path(f).parent_path() == folder) fault += f + " holds the other image's battery RAM; ";
      }
      if (row.unrecorded && (where[bytes(0x55)].empty() || where[bytes(0x56)].empty()))
        fault += "the battery RAM without a record is lost; ";
      if (!fault.empty() && wrong++ == 0) first_wrong = fault;
    }
    EXPECT_EQ(wrong, 0) << "of 15 pairs; the first: " << first_wrong;
  }
}

// Of two copies claiming battery RAM without a record, the one whose create
// comes second keeps nothing: the other copy's claim (its copies, its record,
// its write) is played, in a child process, where the second is about to
// keep save.srm, or between its two copies. Only the battery RAM from
// before the record is kept, once, and both writes go through.
namespace {
const char* s_claim_at;  // the file before whose copy the other copy claims
bool s_claimed;
void another_copy_claims(const char* file) {
  const std::string f = file;
  if (s_claimed || f.size() < std::strlen(s_claim_at) ||
      f.compare(f.size() - std::strlen(s_claim_at), std::string::npos, s_claim_at) != 0)
    return;
  s_claimed = true;
  const pid_t pid = fork();
  if (pid == 0) {
    rtl_save_folder_set_claim_hook(nullptr);
    std::freopen("/dev/null", "w", stderr);
    std::memset(g_sram, 0x77, g_sram_size);
    _exit(RtlWriteSram() ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the other copy's write failed";
}
}  // namespace

TEST_F(Saves, TheCopyWhoseClaimComesSecondKeepsNothing) {
  struct Forget {
    ~Forget() {
      rtl_save_folder_set_claim_hook(nullptr);
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
      RtlSaveFailuresReset();
    }
  } forget;
  auto bytes = [](uint8_t v) { return std::vector<uint8_t>(8192, v); };
  const std::string a(64, 'a');
  for (const RtlSaveImage& image : {RtlSaveImage{a, true, true}, RtlSaveImage{a, true, false}}) {
    for (const char* at : {"/save.srm", "/save.srm.bak"}) {
      SCOPED_TRACE(std::string("the other copy claims before the copy of ") + at +
                   (image.exact ? ", with a digest" : ", without one"));
      fs::remove_all("saves");
      fs::create_directories("saves");
      write_all("saves/save.srm", bytes(0x55));
      write_all("saves/save.srm.bak", bytes(0x56));
      RtlSetSaveRoot(nullptr);
      testing::internal::CaptureStderr();
      RtlSetSaveImage(image);
      RtlReadSram();
      s_claim_at = at;
      s_claimed = false;
      rtl_save_folder_set_claim_hook(another_copy_claims);
      std::memset(g_sram, 0x66, g_sram_size);
      const bool written = RtlWriteSram();
      rtl_save_folder_set_claim_hook(nullptr);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(s_claimed);
      EXPECT_TRUE(written) << err;
      std::set<std::string> names;
      for (const auto& e : fs::directory_iterator("saves")) names.insert(e.path().filename().string());
      EXPECT_EQ(names, (std::set<std::string>{"save.srm", "save.srm.bak", "save.srm.image", "save.srm.unrecorded",
                                              "save.srm.bak.unrecorded"}))
          << err;
      EXPECT_EQ(read_all("saves/save.srm.unrecorded"), bytes(0x55));
      EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded"), bytes(0x56));
      EXPECT_EQ(read_all("saves/save.srm"), bytes(0x66));
      EXPECT_EQ(read_all("saves/save.srm.bak"), bytes(0x77)) << "the other copy's write";
    }
  }
}

// Another copy of the program keeping the same slot's bytes while this one
// makes its copy: in the very window, in an earlier second, in a later one.
const char* s_other_copy_at;  // the dated name the other copy keeps, or null: its own whole run
void another_copy_keeps(const char* file) {
  if (s_other_copy_at) {
    fs::copy_file(file, s_other_copy_at);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    rtl_dated_copy_set_hook(nullptr);
    _exit(rtl_keep_dated_copy(file, nullptr, nullptr) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Saves, CopiesKeepingTheSameBytesAtOnceLeaveTheFirstMade) {
  struct Forget {
    ~Forget() { rtl_dated_copy_set_hook(nullptr); }
  } forget;
  const struct {
    const char* what;
    const char* other;  // the other copy's name, or null: it runs whole in this copy's window
    bool ours_stays;
  } rows[] = {
      {"the other copy runs whole between this one's look and its copy", nullptr, false},
      {"the other copy's copy is of an earlier second", "saves/save_01.sav.20000101-000000.bak", false},
      {"the other copy's copy is of a later second", "saves/save_01.sav.29991231-235959.bak", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    fs::create_directories("saves");
    write_all("saves/save_01.sav", std::vector<uint8_t>(4096, 0x5A));
    write_all("saves/save_01.sav.20000101-000001.bak", std::vector<uint8_t>(4096, 0x5B));  // other bytes
    const std::string other = row.other ? row.other : "";
    s_other_copy_at = other.empty() ? nullptr : other.c_str();
    rtl_dated_copy_set_hook(another_copy_keeps);
    std::string kept, why;
    ASSERT_TRUE(rtl_keep_dated_copy("saves/save_01.sav", &kept, &why)) << why;
    rtl_dated_copy_set_hook(nullptr);
    std::vector<std::string> same;
    for (const auto& e : fs::directory_iterator("saves")) {
      const std::string name = e.path().string();
      if (name != "saves/save_01.sav" && read_all(name) == std::vector<uint8_t>(4096, 0x5A)) same.push_back(name);
    }
    std::sort(same.begin(), same.end());
    EXPECT_TRUE(fs::exists("saves/save_01.sav.20000101-000001.bak")) << "a copy of other bytes stays";
    if (row.ours_stays) {
      ASSERT_EQ(same.size(), 2u) << "the later one is its maker's to remove";
      EXPECT_NE(kept, other);
      EXPECT_TRUE(fs::exists(kept));
    } else {
      ASSERT_EQ(same.size(), 1u) << kept;
      EXPECT_EQ(kept, same[0]);
      if (!other.empty()) {
        EXPECT_EQ(kept, other);
      }
    }
  }
}

// A record read as the image reads it: leniently where it plainly holds one
// digest or "collection", so the image plays its own save.srm (and the
// record is written clean again); where it does not, the image keeps its
// saves in its own folder, the files stay as they are, and the window is
// told which record is damaged and where this image's saves go.
TEST_F(Saves, ADamagedRecordIsReadWherePlainAndSaidWhereNot) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
    }
  } forget;
  const std::string a = "3f0c9a1b" + std::string(56, 'e');
  std::string upper = a, one_letter = a, one_hex = a, two_letters = a;
  for (char& ch : upper) ch = (char)std::toupper((unsigned char)ch);
  one_letter[5] ^= 0x40;  // 'a' (0x61) becomes '!'
  one_hex[0] ^= 0x01;     // '3' becomes '2': another digest, one letter away
  two_letters[1] = two_letters[2] = 'z';
  const RtlSaveImage exact{a, true, true}, checked{a, true, false};
  struct Row {
    std::string what;
    std::string record;
    const RtlSaveImage* image;
    bool own;  // read as this image's
  };
  std::vector<Row> rows = {
      {"in capitals", upper + "\n", &exact, true},
      {"a blank after the digest", a + " \n", &exact, true},
      {"CRLF", a + "\r\n", &exact, true},
      {"its line twice", a + "\n" + a + "\n", &exact, true},
      {"one letter damaged", one_letter + "\n", &exact, true},
      {"one bit flipped into another digit", one_hex + "\n", &exact, true},
      {"collection in capitals", "COLLECTION\n", &checked, true},
      {"collection with blanks and CRLF", "  collection\t\r\n\r\n", &checked, true},
      {"collection with a bit flipped", "collectioo\n", &checked, true},
      {"empty", "", &exact, false},
      {"cut", a.substr(0, 23), &exact, false},
      {"two different lines", a + "\n" + std::string(64, 'b') + "\n", &exact, false},
      {"two letters damaged", two_letters + "\n", &exact, false},
      {"no text", std::string("\x01\xff\x00\x7f", 4), &checked, false},
      {"collection and two stray bytes", "collection\x02\x02", &checked, false},
      {"a digest and two stray bytes", a + "**", &exact, false},
      {"a byte order mark before the digest", "\xEF\xBB\xBF" + a + "\n", &exact, true},
  };
  // The line end damaged: each bit of the line feed flipped (one of the
  // eight, a vertical tab, is a blank), a NUL in its place, a byte order mark
  // after the token.
  for (const auto& [token, image] : {std::pair{std::string("collection"), &checked}, std::pair{a, &exact}}) {
    for (int bit = 0; bit < 8; ++bit) {
      char flipped[8];
      std::snprintf(flipped, sizeof flipped, "%02x", (unsigned char)('\n' ^ (1 << bit)));
      rows.push_back({token.substr(0, 10) + " with its line feed flipped to " + flipped,
                      token + (char)('\n' ^ (1 << bit)), image, true});
    }
    rows.push_back({token.substr(0, 10) + " with a NUL for its line feed", token + std::string(1, '\0'), image, true});
    rows.push_back({token.substr(0, 10) + " and a byte order mark", token + "\xEF\xBB\xBF\n", image, true});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    fs::create_directories("saves");
    write_all("saves/save.srm", std::vector<uint8_t>(8192, 0x61));
    write_all("saves/save.srm.image", std::vector<uint8_t>(row.record.begin(), row.record.end()));
    RtlSetSaveRoot(nullptr);
    testing::internal::CaptureStderr();
    RtlSetSaveImage(*row.image);
    std::memset(g_sram, 0, g_sram_size);
    RtlReadSram();
    std::memset(g_sram, 0x62, g_sram_size);
    const bool written = RtlWriteSram();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(written) << err;
    const std::string clean = row.image->exact ? a + "\n" : "collection\n";
    if (row.own) {
      EXPECT_STREQ(RtlSaveRoot(), "saves") << err;
      EXPECT_STREQ(RtlSaveNotice(), "");
      EXPECT_EQ(read_all("saves/save.srm.bak"), std::vector<uint8_t>(8192, 0x61)) << "its own save was played";
      EXPECT_EQ(testdir::read_file("saves/save.srm.image").value_or(""), clean);
    } else {
      EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + a) << err;
      EXPECT_EQ(std::string(RtlSaveNotice()),
                "Record saves/save.srm.image damaged; this image's saves go to saves/3f0c9a1beeee...");
      EXPECT_NE(err.find("saves/save.srm.image is damaged (it names no image): the files in saves stay as they are, "
                         "and this image keeps its saves in saves/" + a),
                std::string::npos)
          << err;
      EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x61));
      EXPECT_EQ(testdir::read_file("saves/save.srm.image").value_or("<none>"), row.record);
    }
  }
  // A record that cannot be read at all is said for what stands in its
  // place, with the reason, not as damaged; it stays as it is.
  const struct {
    const char* what;
    std::function<bool()> make;
    std::string reason, shown;
    fs::file_type type;
  } refused[] = {
      {"a folder", [] { return fs::create_directory("saves/save.srm.image"); }, "it is a folder, not a regular file",
       "is a folder", fs::file_type::directory},
      {"a pipe", [] { return mkfifo("saves/save.srm.image", 0600) == 0; }, "it is a pipe, not a regular file",
       "is a pipe", fs::file_type::fifo},
      {"a link to a device",
       [] {
         return mknod("zero", S_IFCHR | 0600, makedev(1, 5)) == 0 &&
                symlink(fs::absolute("zero").c_str(), "saves/save.srm.image") == 0;
       },
       "it is a link to a character device, not a regular file", "is a link to a character device",
       fs::file_type::symlink},
      {"a link loop", [] { return symlink("save.srm.image", "saves/save.srm.image") == 0; },
       std::strerror(ELOOP), "is a link loop", fs::file_type::symlink},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    fs::remove("zero");
    fs::create_directories("saves");
    write_all("saves/save.srm", std::vector<uint8_t>(8192, 0x61));
    if (!row.make()) {
      std::printf("[ skipped ] a record that is %s: this user cannot make it\n", row.what);
      continue;
    }
    RtlSetSaveRoot(nullptr);
    testing::internal::CaptureStderr();
    RtlSetSaveImage(exact);
    RtlReadSram();
    const bool written = RtlWriteSram();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(written) << err;
    EXPECT_EQ(std::string(RtlSaveRoot()), "saves/" + a) << err;
    EXPECT_EQ(std::string(RtlSaveNotice()),
              "Record saves/save.srm.image " + row.shown + "; this image's saves go to saves/3f0c9a1beeee...");
    EXPECT_NE(err.find("saves/save.srm.image cannot be read (" + row.reason + "): the files in saves stay as they are, "
                       "and this image keeps its saves in saves/" + a),
              std::string::npos)
        << err;
    EXPECT_EQ(fs::symlink_status("saves/save.srm.image").type(), row.type) << "left as it was";
    EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x61));
  }
  fs::remove("zero");
}

// The image's saves in two folders, saves/ (the folder the rule gives it)
// and its own saves/<digest>/ (where an earlier build's rule put them: the
// build before the lenient read took a record damaged at its line end for
// another image's): the play goes on with the folder whose battery RAM or
// slots were written last, the other folder's files stay byte for byte as
// they are, record and all, and the window is told of both. A build with a
// digest and one without.
TEST_F(Saves, AnImagesSavesInTwoFoldersPlayWhereTheNewerAre) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
    }
  } forget;
  const std::string a = "3f0c9a1b" + std::string(56, 'e'), own = "saves/" + a;
  const std::vector<uint8_t> older(8192, 0x4F), newer(8192, 0x4E), blank(8192, 0x00);
  const RtlSaveImage exact{a, true, true}, checked{a, true, false};
  const struct {
    const char* what;
    bool damaged;               // saves/'s record with a NUL for its line feed
    bool root_newer;            // saves/ written after the image's own folder
    const char* own_file;       // what the image's own folder holds besides its record
    bool plays_own;
    const std::vector<uint8_t>* runs;
  } rows[] = {
      {"an older build's folder for a damaged record, newer", true, false, "save.srm", true, &newer},
      {"its own folder newer by a slot alone", true, false, "save_01.sav", true, &blank},
      {"its own folder older", false, true, "save.srm", false, &older},
      {"its own folder with a record alone", true, false, nullptr, false, &older},
  };
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto files = [](const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) out[e.path().filename().string()] = read_all(e.path());
    return out;
  };
  for (const RtlSaveImage* image : {&exact, &checked}) {
    const std::string token = image->exact ? a : "collection";
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (image->exact ? ", with a digest" : ", without one"));
      fs::remove_all("saves");
      fs::create_directories(own);
      const std::string record = token + (row.damaged ? std::string(1, '\0') : "\n");
      write_all("saves/save.srm.image", std::vector<uint8_t>(record.begin(), record.end()));
      write_all("saves/save.srm", older);
      write_all(own + "/save.srm.image", std::vector<uint8_t>(a.begin(), a.end()));
      if (row.own_file) write_all(own + "/" + row.own_file, std::string(row.own_file) == "save.srm" ? newer : older);
      for (const auto& e : fs::directory_iterator(row.root_newer ? own : "saves"))
        fs::last_write_time(e.path(), hour_ago);
      const auto root_before = files("saves"), own_before = files(own);
      for (int start = 0; start < 2; ++start) {
        RtlSetSaveRoot(nullptr);
        testing::internal::CaptureStderr();
        RtlSetSaveImage(*image);
        std::memset(g_sram, 0, g_sram_size);
        RtlReadSram();
        const std::vector<uint8_t> runs(g_sram, g_sram + g_sram_size);
        std::memset(g_sram, 0x50 + start, g_sram_size);
        const bool written = RtlWriteSram();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(written) << err;
        const std::vector<uint8_t> want = start == 0 ? *row.runs : std::vector<uint8_t>(8192, 0x50);
        EXPECT_EQ(difference(runs, want), "same") << start << ": what the game runs";
        EXPECT_EQ(std::string(RtlSaveRoot()), row.plays_own ? own : "saves") << start << err;
        EXPECT_EQ(files(row.plays_own ? "saves" : own), row.plays_own ? root_before : own_before)
            << start << ": the other folder stays as it is";
        const std::string notice =
            !row.own_file ? ""
            : row.plays_own ? "This image's saves are in two folders: it plays the newer, saves/3f0c9a1beeee...; "
                              "saves stays as it is"
                            : "This image's saves are in two folders: it plays the newer, saves; "
                              "saves/3f0c9a1beeee... stays as it is";
        EXPECT_EQ(std::string(RtlSaveNotice()), notice) << start;
        if (row.plays_own) {
          EXPECT_NE(err.find("[saves] " + own + " holds this image's battery RAM or slots written after those in "
                             "saves: this image plays them, and the files in saves stay as they are"),
                    std::string::npos)
              << start << err;
        }
      }
      EXPECT_EQ(read_all((row.plays_own ? own : "saves") + "/save.srm"), std::vector<uint8_t>(8192, 0x51));
    }
  }
}

// The collection's image is the one the check finds the translated program
// in: more than half of the routines.
TEST(SaveImage, TheProgramIsFoundInMoreThanHalfOfTheRoutines) {
  const struct {
    uint32_t matching, translated;
    bool holds;
  } cases[] = {{997, 997, true}, {990, 997, true}, {499, 997, true}, {498, 997, false},
               {0, 997, false},  {1, 2, false},    {0, 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(rtl_image_holds_program(c.matching, c.translated), c.holds) << c.matching << " of " << c.translated;
}

TEST_F(Saves, BatteryRamIsWrittenSoonAfterTheGuestLeavesItAlone) {
  std::memset(g_sram, 0x10, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_FALSE(RtlSramNoteFrame(100.0, 3.0));  // unchanged: nothing to write
  g_sram[5] = 0x99;
  EXPECT_FALSE(RtlSramNoteFrame(101.0, 3.0));  // changed now
  g_sram[6] = 0x98;
  EXPECT_FALSE(RtlSramNoteFrame(102.0, 3.0));  // still changing
  EXPECT_FALSE(RtlSramNoteFrame(104.9, 3.0));
  EXPECT_EQ(read_all("saves/save.srm")[5], 0x10);
  EXPECT_TRUE(RtlSramNoteFrame(105.0, 3.0));
  std::vector<uint8_t> on_disk = read_all("saves/save.srm");
  EXPECT_EQ(on_disk[5], 0x99);
  EXPECT_EQ(on_disk[6], 0x98);
  EXPECT_FALSE(RtlSramNoteFrame(200.0, 3.0));  // written: clean again
}

// A battery-RAM write refused during play is said in the window when it
// happens, once a cause (the in-play writes try again and again), again when
// the cause changes, and once more when a write goes through; then nothing
// of it is left for the exit to say.
TEST_F(Saves, ABatteryRamWriteRefusedDuringPlayIsSaidOnceACauseAndWhenItClears) {
  RtlSaveFailuresReset();
  (void)RtlSramTakePlayNotice();
  std::memset(g_sram, 0x51, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());  // save.srm is whole: the next write keeps it as .bak first
  EXPECT_EQ(RtlSramTakePlayNotice(), "") << "a write that goes through says nothing";
  const struct {
    const char* what;
    std::function<void()> make, undo;
    const char* said;  // the display's words after "Battery save NOT written: "
  } causes[] = {
      {"a folder at save.srm.bak", [] { fs::remove("saves/save.srm.bak"); fs::create_directories("saves/save.srm.bak"); },
       [] { fs::remove("saves/save.srm.bak"); }, "saves/save.srm.bak is a folder"},
      {"a link to a pipe at save.srm.bak",
       [] {
         fs::remove("saves/save.srm.bak");
         ASSERT_EQ(mkfifo("pipe", 0600), 0);
         fs::create_symlink(fs::absolute("pipe"), "saves/save.srm.bak");
       },
       [] {
         fs::remove("saves/save.srm.bak");
         fs::remove("pipe");
       },
       "saves/save.srm.bak is a link to a pipe"},
      {"a failed create", [] { rtl_sram_fail_at(kSramStepCreate); }, [] { rtl_sram_fail_at(kSramStepNone); },
       "saves/save.srm: refused"},
  };
  testing::internal::CaptureStderr();
  for (const auto& cause : causes) {
    SCOPED_TRACE(cause.what);
    cause.make();
    g_sram[0]++;
    // Tried again after every quiet spell: said once.
    EXPECT_FALSE(RtlWriteSram());
    EXPECT_EQ(RtlSramTakePlayNotice(), std::string("Battery save NOT written: ") + cause.said);
    EXPECT_FALSE(RtlWriteSram());
    EXPECT_EQ(RtlSramTakePlayNotice(), "");
    EXPECT_NE(std::string(RtlSaveFailures()).find("Battery RAM could not be saved"), std::string::npos);
    cause.undo();
  }
  // The cause changed back and forth: said at each change; cleared: said once.
  causes[0].make();
  EXPECT_FALSE(RtlWriteSram());
  EXPECT_EQ(RtlSramTakePlayNotice(), "Battery save NOT written: saves/save.srm.bak is a folder");
  causes[0].undo();
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(RtlSramTakePlayNotice(), "Battery save written again");
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_EQ(RtlSramTakePlayNotice(), "");
  const std::string err = testing::internal::GetCapturedStderr();
  // Nothing of it is unsaved now: the exit says nothing.
  EXPECT_STREQ(RtlSaveFailures(), "") << err;
  EXPECT_FALSE(RtlSramWriteFailed());
  EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(g_sram, g_sram + g_sram_size));
  RtlSaveFailuresReset();
}

TEST_F(Saves, FailedSavesAreReportedAndTheOldFilesKept) {
  RtlSaveFailuresReset();
  std::memset(g_sram, 0x31, g_sram_size);
  ASSERT_TRUE(RtlWriteSram());
  run_frame();
  ASSERT_TRUE(RtlSaveLoad(1, 4));
  std::vector<uint8_t> slot = read_all("saves/save_05.sav");
  std::memset(g_sram, 0x32, g_sram_size);
  rtl_sram_fail_at(kSramStepCreate);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(RtlWriteSram());
  run_frame();
  EXPECT_FALSE(RtlSaveLoad(1, 4));
  // The save-state browser's save: the same line, and its reason for the panel.
  std::string why;
  EXPECT_FALSE(play_core().save_file("saves/save_05.sav", &why));
  testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  rtl_sram_fail_at(kSramStepNone);
  EXPECT_EQ(why, "cannot write saves/save_05.sav: refused");
  EXPECT_NE(err.find("Could not save the state to saves/save_05.sav: cannot write saves/save_05.sav: refused"),
            std::string::npos)
      << err;
  EXPECT_TRUE(RtlSramWriteFailed());
  std::string failures = RtlSaveFailures();
  EXPECT_NE(failures.find("Battery RAM could not be saved: cannot write saves/save.srm: refused"), std::string::npos)
      << failures;
  // One line a file: the last failure's (the browser's save of the same slot).
  EXPECT_NE(failures.find("Could not save the state to saves/save_05.sav: cannot write saves/save_05.sav: refused"),
            std::string::npos)
      << failures;
  EXPECT_EQ(failures.find("Could not save slot 5"), std::string::npos) << failures;
  EXPECT_NE(err.find("Could not save slot 5"), std::string::npos) << err;
  EXPECT_EQ(read_all("saves/save.srm"), std::vector<uint8_t>(8192, 0x31));
  EXPECT_EQ(read_all("saves/save_05.sav"), slot);
  // A later good write of a file is no failure: the exit's box names only
  // what is still unsaved.
  ASSERT_TRUE(RtlWriteSram());
  EXPECT_FALSE(RtlSramWriteFailed());
  failures = RtlSaveFailures();
  EXPECT_EQ(failures.find("Battery RAM"), std::string::npos) << failures;
  EXPECT_NE(failures.find("saves/save_05.sav"), std::string::npos) << failures;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(RtlSaveLoad(1, 4));
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(RtlSaveFailures(), "");
  RtlSaveFailuresReset();
}

// A saves folder that cannot hold files: a pipe in its place keeps the
// collection's image in saves (no folder of its own is made up), and a
// read-only saves/ names why another image's folder could not be made. The
// failure names no previous file where there was none. On a full disk the
// image takes no folder, and nothing says it did.
TEST_F(Saves, ASavesFolderThatCannotHoldFilesIsNamed) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
      RtlSaveFailuresReset();
    }
  } forget;
  const std::string a(64, 'a'), b(64, 'b');
  const struct {
    const char* what;
    std::function<void()> make;
    RtlSaveImage image;
    bool unprivileged;  // run where file permissions bind (a user namespace)
    std::string root, failure;
    std::string shown;  // what the window says, the start's read and the write
    bool full = false;  // saves/ is a disk of 16 KiB holding 8 KiB of battery RAM without a record
    std::string said = "", unsaid = "";  // what standard error says, and what it must not
  } rows[] = {
      // The start says it in the words the writes use.
      {"saves is a pipe", [] { ASSERT_EQ(mkfifo("saves", 0600), 0); }, {a, true, false}, false, "saves",
       "Battery RAM could not be saved: saves is not a folder\n",
       "Battery save NOT read: saves is not a folder\nBattery save NOT written: saves is not a folder\n"},
      {"saves is a file", [] { write_all("saves", {1}); }, {a, true, true}, false, "saves",
       "Battery RAM could not be saved: saves is not a folder\n",
       "Battery save NOT read: saves is not a folder\nBattery save NOT written: saves is not a folder\n"},
      {"saves is read-only",
       [] {
         fs::create_directories("saves");
         fs::permissions("saves", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
       },
       {b, false, false}, true, "saves/" + b,
       "Battery RAM could not be saved: cannot create the folder saves/" + b + ": Permission denied\n",
       "Battery save NOT written: no access\n"},
      // The record's create that fails is the write's failure, said when it happens.
      {"saves is full once the battery RAM without a record is kept", [] { fs::create_directories("saves"); },
       {a, true, true}, false, "saves",
       "Battery RAM could not be saved: cannot write saves/save.srm.image: No space left on device (the previous "
       "file is kept)\n",
       "Battery save NOT written: disk full\n", true,
       "[saves] saves/save.srm had no image record, and this image could not take it (No space left on device): the "
       "files stay as they were, with copies kept as saves/save.srm.unrecorded\n",
       "this image takes it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::error_code ec;
    fs::permissions("saves", fs::perms::owner_all, ec);
    fs::remove_all("saves", ec);
    row.make();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(out[0]);
      std::freopen("child.err", "w", stderr);
      if (row.unprivileged && geteuid() == 0 && unshare(CLONE_NEWUSER) != 0) _exit(77);
      if (row.full) {
        // A disk of its own, in a mount namespace of the child's alone.
        if (unshare(geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "saves", "tmpfs", 0, "size=16k") != 0)
          _exit(77);
        write_all("saves/save.srm", std::vector<uint8_t>(8192, 0x5A));
      }
      RtlSetSaveRoot(nullptr);
      RtlSetSaveImage(row.image);
      (void)RtlSramTakeNotice();
      (void)RtlSramTakePlayNotice();
      RtlReadSram();
      const bool written = RtlWriteSram();
      std::string shown;
      for (const std::string& n : {RtlSramTakeNotice(), RtlSramTakePlayNotice()})
        if (!n.empty()) shown += n + "\n";
      const std::string said = std::string(RtlSaveRoot()) + "|" + RtlSaveFailures() + "|" + shown;
      (void)!write(out[1], said.data(), said.size());
      std::fflush(stderr);
      _exit(written ? 1 : 0);
    }
    close(out[1]);
    const std::string said = testdir::read_to_end(out[0]);
    int st = 0;
    waitpid(child, &st, 0);
    fs::permissions("saves", fs::perms::owner_all, ec);
    const std::string err = testdir::read_file("child.err").value_or("");
    if (WIFEXITED(st) && WEXITSTATUS(st) == 77) {
      std::printf("[ skipped ] %s: no namespace to drop the file permissions' bypass or to mount a disk in\n",
                  row.what);
      continue;
    }
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the write failed, as it must: " << said;
    EXPECT_EQ(said, row.root + "|" + row.failure + "|" + row.shown);
    if (!row.said.empty()) {
      EXPECT_NE(err.find(row.said), std::string::npos) << err;
    }
    if (!row.unsaid.empty()) {
      EXPECT_EQ(err.find(row.unsaid), std::string::npos) << err;
    }
  }
  std::error_code ec;
  fs::remove_all("saves", ec);
}

TEST_F(Saves, LoadingAnEmptySlotChangesNothing) {
  run_frame();
  std::vector<uint8_t> before = snapshot();
  uint64_t gen = RtlStateGeneration();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(RtlSaveLoad(2, 5));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "*** Nothing loaded: slot 6 is empty (saves/save_06.sav)\n");
  EXPECT_EQ(RtlStateGeneration(), gen);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Saves, RollbackKeepsGenerationAndRefusesBadResidue) {
  run_frame();
  std::vector<uint8_t> buf(RtlRollbackSnapshotBound());
  size_t n = RtlRollbackSaveToMemory(buf.data(), buf.size());
  ASSERT_GT(n, kResidueBytes);
  std::vector<uint8_t> ram(g_ram, g_ram + sizeof g_ram);
  CpuState cpu = g_cpu;
  run_frame();
  uint64_t gen = RtlStateGeneration();
  ASSERT_TRUE(RtlRollbackLoadFromMemory(buf.data(), n));
  EXPECT_EQ(RtlStateGeneration(), gen);
  // Everything but the audio output ring, which is never rolled back.
  EXPECT_EQ(std::memcmp(ram.data(), g_ram, sizeof g_ram), 0);
  EXPECT_EQ(g_cpu.A, cpu.A);
  EXPECT_EQ(g_cpu.master_cycles, cpu.master_cycles);
  std::vector<uint8_t> bad(buf.begin(), buf.begin() + n);
  bad[n - kResidueBytes] = 'X';
  EXPECT_FALSE(RtlRollbackLoadFromMemory(bad.data(), n));
  bad = std::vector<uint8_t>(buf.begin(), buf.begin() + n);
  uint32_t huge = 0xFFFFFFF0u;
  std::memcpy(&bad[n - kResidueBytes - 4], &huge, 4);
  EXPECT_FALSE(RtlRollbackLoadFromMemory(bad.data(), n));
  EXPECT_EQ(RtlNetplaySnapshotHashedBytes(18000), 0u);
}

// The CPU record a saved execution state carries keeps its form: P at its
// byte 13, where the live record holds the mode byte of a call's check,
// which a load leaves 0 (it is never set between calls).
TEST_F(Saves, TheCpuRecordOfAStateKeepsItsForm) {
  run_frame();
  g_cpu.P = 0xA5;
  g_cpu.call_e = 1;
  std::vector<uint8_t> residue(kResidueBytes);
  rtl_rb_residue_capture(residue.data());
  EXPECT_EQ(residue[8 + 13], 0xA5) << "the record starts at byte 8 of the residue";
  g_cpu.P = 0;
  rtl_rb_residue_apply(residue.data());
  EXPECT_EQ(g_cpu.P, 0xA5);
  EXPECT_EQ(g_cpu.call_e, 0);
}

TEST(Guard, Envelope) {
  EXPECT_TRUE(snes_snapshot_guard_identity_valid(std::string(31, 'i').c_str()));
  char id32[33];
  std::memset(id32, 'i', 32);
  id32[32] = 0;
  EXPECT_FALSE(snes_snapshot_guard_identity_valid(id32));
  EXPECT_FALSE(snes_snapshot_guard_identity_valid(""));
  EXPECT_EQ(snes_snapshot_guard_finish(nullptr, 0, 1000, "kavo"), 1052u);
  EXPECT_EQ(snes_snapshot_guard_finish(nullptr, 0, UINT64_MAX - 52, "kavo"), UINT64_MAX);
  EXPECT_EQ(snes_snapshot_guard_finish(nullptr, 0, UINT64_MAX - 51, "kavo"), 0u);
  std::vector<uint8_t> b(48 + 20 + 4);
  for (int i = 0; i < 20; ++i) b[48 + i] = (uint8_t)i;
  ASSERT_EQ(snes_snapshot_guard_finish(b.data(), b.size(), 20, "kavo"), 72u);
  const uint8_t* p = nullptr;
  uint64_t pl = 0;
  ASSERT_TRUE(snes_snapshot_guard_open(b.data(), b.size(), "kavo", &p, &pl));
  EXPECT_EQ(p, b.data() + 48);
  EXPECT_EQ(pl, 20u);
  EXPECT_FALSE(snes_snapshot_guard_open(b.data(), b.size(), "kavx", &p, &pl));
  EXPECT_FALSE(snes_snapshot_guard_open(b.data(), b.size(), nullptr, &p, &pl));
  EXPECT_FALSE(snes_snapshot_guard_open(b.data(), b.size() - 1, "kavo", &p, &pl));
  for (size_t i = 0; i < b.size(); ++i) {
    std::vector<uint8_t> f = b;
    f[i] ^= 0x40;
    EXPECT_FALSE(snes_snapshot_guard_open(f.data(), f.size(), "kavo", &p, &pl)) << i;
  }
  std::vector<uint8_t> bare = {'S', 'L', 'T', 'R', 10, 0, 0, 0};
  EXPECT_TRUE(snes_snapshot_guard_open(bare.data(), bare.size(), nullptr, &p, &pl));
  EXPECT_FALSE(snes_snapshot_guard_open(bare.data(), bare.size(), "kavo", &p, &pl));
}

}  // namespace

namespace {

// Containers written at the older versions still load.
TEST_F(Saves, OlderVersionsLoad) {
  run_frame();
  for (int v = 6; v < kSnesStateVersion; ++v) {
    std::vector<uint8_t> buf(4 << 20);
    std::memcpy(buf.data(), "SLTR", 4);
    uint32_t ver = (uint32_t)v;
    std::memcpy(buf.data() + 4, &ver, 4);
    StateStream s = state_stream_memory_save(buf.data(), buf.size());
    s.cursor = 8;
    snes_saveload_set_version(v);
    snes_saveload(g_snes, &s);
    snes_saveload_set_version(kSnesStateVersion);
    ASSERT_FALSE(s.fail) << v;
    EXPECT_TRUE(RtlLoadSnapshotFromMemory(buf.data(), (size_t)s.cursor)) << "version " << v;
  }
}

}  // namespace

namespace {

// The program's code past its comments: string literals stay, with their
// quotes, and everything else is kept as it is.
std::string without_comments(const std::string& src) {
  std::string out;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < src.size() && src[j] != c && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
      out.append(src, i, j + 1 - i);
      i = j;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      out += '\n';
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      size_t end = src.find("*/", i + 2);
      i = end == std::string::npos ? src.size() : end + 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Every path under saves/ comes from the saves module (runtime/core/saves/save_*),
// which decides which folder an image's files go to: no other code of the
// program names the folder, battery RAM, the resume state or the variants'
// folders in a literal, or joins a path to the folder's name.
TEST(SaveFolder, NoOtherCodeBuildsAPathUnderSaves) {
  const fs::path root = fs::path(KAVOSET_TEST_DATA_DIR).parent_path().parent_path();
  const std::regex literal("\"((?:[^\"\\\\\\n]|\\\\.)*)\"");
  std::vector<std::string> found;
  size_t scanned = 0;
  for (const char* top : {"base", "interp", "runtime", "snes", "generated", "services", "mods", "launcher", "host", "game"}) {
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
      const std::string rel = fs::relative(e.path(), root).string();
      if (rel.rfind("runtime/core/saves/save_", 0) == 0) continue;
      ++scanned;
      const std::string code = without_comments(testdir::read_file(e.path().string()).value_or(""));
      for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1];
        if (text == "saves" || text.rfind("saves/", 0) == 0 || text.rfind("saves\\\\", 0) == 0 ||
            text.find("save.srm") != std::string::npos || text.find("resume.sav") != std::string::npos ||
            text.find("variants/") != std::string::npos || text.find("last-selection") != std::string::npos)
          found.push_back(rel + ": \"" + text + "\"");
      }
      // Nor does it build one from the folder's name: the saves module
      // hands out whole paths.
      for (const char* call : {"RtlSavesFolder("})
        if (code.find(call) != std::string::npos) found.push_back(rel + ": " + call + ")");
    }
  }
  EXPECT_GT(scanned, 500u) << "the program's sources under " << root;
  std::string list;
  for (const std::string& f : found) list += "  " + f + "\n";
  EXPECT_TRUE(found.empty()) << "paths under saves/ built outside the saves module:\n" << list;
}

}  // namespace
