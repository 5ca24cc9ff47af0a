// Slots at the start: a slot a load refused kept before a save over it,
// and Autosave's load only over the battery RAM the slot carries.
#include <functional>

#include "runtime/core/saves/autosave_start.h"

#include "tests/saves/saves_fixture.h"

namespace {
using namespace saves_test;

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

}  // namespace
