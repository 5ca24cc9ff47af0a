// Save states and slot files on the real machine: what a file holds, the
// slots' names, a cut or damaged file refused, the rollback residue.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/state_stream.h"
#include "runtime/core/saves/snapshot_guard.h"
#include "snes/audio/apu.h"
#include "snes/audio/dsp.h"

#include "tests/saves/saves_fixture.h"

namespace {
using namespace saves_test;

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
    const char* why;  // as the display says it after "Slot 3 NOT loaded: "
  };
  std::vector<uint8_t> v5 = good, v12 = good, magic = good, half(good.begin(), good.begin() + good.size() / 2);
  v5[4] = 5;
  v12[4] = 12;
  magic[0] = 'X';
  // The cartridge the state was saved with, as its timing block names it:
  // another image (its digest), another battery-RAM size.
  const uint8_t tag[] = {'K', 'C', 'I', 'D'};
  const auto id = std::search(good.begin(), good.end(), tag, tag + 4);
  ASSERT_NE(id, good.end());
  std::vector<uint8_t> other_image = good, other_size = good;
  other_image[(size_t)(id - good.begin()) + 16] ^= 0x5A;
  other_size[(size_t)(id - good.begin()) + 9] ^= 0x01;
  std::vector<Case> cases = {{"v5", v5, "bad magic/version", "not a save state"},
                             {"v12", v12, "Save file v12: made by a newer build (state version 12; this build reads "
                                          "versions 6 to 11)\n", "made by a newer build"},
                             {"magic", magic, "bad magic/version", "not a save state"},
                             {"half", half, "Save read error", "damaged"},
                             {"empty", {}, "bad magic/version", "not a save state"},
                             {"another image", other_image, "Save read error", "another image's"},
                             {"another battery-RAM size", other_size, "Save read error", "another image's"}};
  for (auto& c : cases) {
    write_all(c.name, c.bytes);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string why;
    EXPECT_FALSE(RtlLoadSnapshot(c.name, &why)) << c.name;
    testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(why, c.why) << c.name;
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
