// The launcher's saves row through the program's own hooks: it shows the
// file the next play loads its battery RAM from (save.srm, else its .bak,
// else the old per-title file the start copies in; beside a save.srm of
// another size the session's own file and its own .bak), and Clear clears
// that, so the next start reads none. Nothing else in saves/ changes but
// for the dated copies Clear keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "host/app/play_gate.h"
#include "host/base/host_contract.h"
#include "host/base/host_globals.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/saves/save_slots.h"
#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc";

struct Row {
  const char* name;
  bool image;  // the guest image (8 KiB of battery RAM, saves/ recorded as its), else none selected
  std::map<std::string, std::string> files;  // under the folder
  const char* shown;                         // what the row shows, under the folder
};

TEST(SavesRow, ShowsAndClearsWhatTheNextPlayLoads) {
  const std::string s(8192, 'S'), b(8192, 'B'), l(8192, 'L'), other(2048, 'o');
  const Row rows[] = {
      {"battery RAM", false, {{"save.srm", s}, {"save.srm.bak", b}}, "save.srm"},
      {"only its .bak", false, {{"save.srm.bak", b}}, "save.srm.bak"},
      {"the old per-title file", false, {{"kavoset.srm", l}}, "kavoset.srm"},
      {"the session's file beside another size", true,
       {{"save.srm", other}, {"save.srm.bak", b}, {"save.8192.srm", s}}, "save.8192.srm"},
      {"its own .bak once that file was written", true,
       {{"save.srm", other}, {"save.srm.bak", b}, {"save.8192.srm.bak", s}}, "save.8192.srm.bak"},
      {"the other size's .bak before that file was ever written", true,
       {{"save.srm", other}, {"save.srm.bak", b}}, "save.srm.bak"},
  };
  GameInfo info{};
  info.id = "kavoset";
  GameHost host{};
  host.game_info = &info;
  const GameHost* keep = g_game;
  g_game = &host;
  const std::string image_sha = testdir::sha256_hex(testdir::read_file(kImage).value_or(""));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testdir::TempDir dir;
    testdir::ScopedCwd cwd(dir.path);
    const std::string folder = "saves";
    for (const auto& [name, bytes] : row.files) dir.write(folder + "/" + name, bytes);
    if (row.image) dir.write(folder + "/save.srm.image", image_sha + "\n");
    const char* image = row.image ? kImage.c_str() : "";
    char shown[1024] = "";
    uint32_t bytes = 0;
    ASSERT_EQ(host_play_sram_file(image, shown, sizeof shown, &bytes), 1);
    EXPECT_EQ(fs::path(shown).filename().string(), row.shown);
    EXPECT_EQ(bytes, row.image ? 8192u : 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host_play_sram_clear(image), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string(shown) + " cleared; kept as "), std::string::npos) << err;
    EXPECT_EQ(RtlSramLoadsFrom(folder, bytes, info.id), "") << "the next start reads nothing";
    // Every file was kept: as it was, or in a dated copy.
    std::vector<std::string> held;
    for (const auto& e : fs::recursive_directory_iterator(dir.file("saves")))
      if (e.is_regular_file()) held.push_back(dir.read(fs::relative(e.path(), dir.path).string()).value_or(""));
    for (const auto& [name, want] : row.files)
      EXPECT_NE(std::find(held.begin(), held.end(), want), held.end()) << name << " lost";
    host_play_sram_file(image, shown, sizeof shown, &bytes);
    EXPECT_FALSE(fs::exists(shown)) << shown << ": the row says no save";
  }
  g_game = keep;
}

// Over a record that cannot be read the row shows the image's own folder
// (no save yet there) and says why, as the game's window does; save.srm and
// the record stay as they are. Where the image's saves are in two folders
// (its record's and its own, where an earlier build put them) the row
// gathers them first, as the next play would, shows what that play loads and
// says where the older one is kept; its Clear then clears, whichever folder
// was newer. A record it can read over one folder says nothing.
TEST(SavesRow, SaysWhenADamagedRecordSendsTheNextPlayElsewhere) {
  const std::string image_sha = testdir::sha256_hex(testdir::read_file(kImage).value_or(""));
  const std::string own = "saves/" + image_sha, shown_own = "saves/" + image_sha.substr(0, 12) + "\\.\\.\\.";
  const std::string save(8192, 'S'), own_save(8192, 'N');
  const std::string gathered = "Saves gathered from " + shown_own +
                               " into saves; older save\\.srm kept as save\\.srm\\.\\d{8}-\\d{6}\\.bak";
  const struct {
    const char* what;
    std::string record;
    int own_save;      // battery RAM in its own folder too: 1 newer than saves/'s, -1 older, 0 none
    std::string note;  // a pattern
    std::string shown;
    std::string in_saves, kept;  // saves/save.srm after, and its dated copy ("": none)
  } rows[] = {
      {"a damaged record", "not a digest\n", 0,
       "Record saves/save\\.srm\\.image damaged; this image's saves go to " + shown_own, own + "/save.srm", save,
       ""},
      {"its own record", image_sha + "\n", 0, "", "saves/save.srm", save, ""},
      {"its own record, newer battery RAM in its own folder", image_sha + "\n", 1, gathered, "saves/save.srm",
       own_save, save},
      {"its own record, older battery RAM in its own folder", image_sha + "\n", -1, gathered, "saves/save.srm", save,
       own_save},
  };
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    testdir::TempDir dir;
    testdir::ScopedCwd cwd(dir.path);
    rtl_save_gathered_words(RtlSaveImage{image_sha}, true);  // another row's
    dir.write("saves/save.srm", save);
    dir.write("saves/save.srm.image", row.record);
    if (row.own_save) {
      dir.write(own + "/save.srm", own_save);
      fs::last_write_time(dir.file(row.own_save > 0 ? "saves/save.srm" : own + "/save.srm"), hour_ago);
    }
    char shown[1024] = "", note[512] = "x";
    uint32_t bytes = 0;
    ASSERT_EQ(host_play_sram_file(kImage.c_str(), shown, sizeof shown, &bytes), 1);
    EXPECT_EQ(host_play_sram_note(kImage.c_str(), note, sizeof note), row.note.empty() ? 0 : 1);
    EXPECT_TRUE(std::regex_match(std::string(note), std::regex(row.note))) << note;
    EXPECT_EQ(std::string(shown), row.shown);
    EXPECT_EQ(dir.read("saves/save.srm").value_or(""), row.in_saves);
    std::vector<std::string> dated;
    for (const auto& e : fs::directory_iterator(dir.file("saves")))
      if (std::regex_match(e.path().filename().string(), std::regex("save\\.srm\\.\\d{8}-\\d{6}\\.bak")))
        dated.push_back(dir.read("saves/" + e.path().filename().string()).value_or(""));
    EXPECT_EQ(dated, row.kept.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.kept});
    if (row.own_save) {
      EXPECT_FALSE(fs::exists(dir.file(own + "/save.srm"))) << "gathered";
      testing::internal::CaptureStderr();
      EXPECT_EQ(host_play_sram_clear(kImage.c_str()), 1);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(RtlSramLoadsFrom("saves", bytes, nullptr), "") << "the next play starts blank";
      EXPECT_EQ(RtlSramLoadsFrom(own, bytes, nullptr), "");
    } else {
      EXPECT_EQ(dir.read("saves/save.srm.image").value_or(""), row.record);
    }
  }
  rtl_save_gathered_words(RtlSaveImage{image_sha}, true);
}

}  // namespace
