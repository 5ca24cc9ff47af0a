// Sequences over one saves folder (tests/play_window/saves_world.h): the
// collection's saves in two folders, saves/ and saves/<its digest>/ (where
// an older build's rule put them, or a record that could not be read for a
// while), gathered into saves/ by the first play; after that no play
// chooses by file times, whatever another build, a copy or a near copy does.
#include <algorithm>
#include <regex>

#include "tests/play_window/saves_world.h"

namespace {
using namespace saves_world;

// saves/'s record as this build writes it for the collection's image.
std::string record_of(const World& w) { return (w.digest() ? w.collection_sha() : "collection") + "\n"; }

// The collection's saves in two folders: the older in saves/, the newer in
// its own folder (or the other way round).
void two_folders(World& w, const std::string& older, const std::string& newer, const std::string& root_record,
                 bool own_newer = true) {
  w.put("saves/save.srm", own_newer ? older : newer);
  w.put("saves/save.srm.image", root_record);
  w.put(w.own(kCollection) + "/save.srm", own_newer ? newer : older);
  w.put(w.own(kCollection) + "/save.srm.image", w.collection_sha() + "\n");
  w.age(own_newer ? "saves/save.srm" : w.own(kCollection) + "/save.srm");
}

// The launcher's saves row gathers before it shows the file, so its Clear
// clears the save the next play would load, whichever folder was newer: the
// next play starts blank, and both saves stay in dated copies.
void a_clear_clears(World& w, bool own_newer) {
  const std::string older = sram('O'), newer = sram('N');
  two_folders(w, older, newer, record_of(w), own_newer);
  w.launcher(kCollection, "save:clear;wait:3;save:yes");
  EXPECT_TRUE(has(w.last(), "are gathered into saves")) << w.last();
  EXPECT_TRUE(has(w.last(), "[saves] saves/save.srm cleared")) << w.last();
  const std::string out = w.run(kCollection);
  EXPECT_FALSE(has(out, "gathered")) << out;
  for (const std::string& bytes : {older, newer}) {
    EXPECT_NE(w.held("saves/save.srm"), World::about(bytes)) << "a cleared save came back\n" << out << w.listing();
    EXPECT_EQ(w.holding(bytes).size(), 1u) << "kept once\n" << w.listing();
  }
  EXPECT_FALSE(w.exists("saves/save.srm.bak")) << "the play read nothing\n" << out << w.listing();
}

// The dated copies of save.srm in saves/.
std::vector<std::string> dated_copies(const World& w) {
  std::vector<std::string> out;
  for (const auto& [name, sum] : w.files())
    if (std::regex_match(name, std::regex("saves/save\\.srm\\.\\d{8}-\\d{6}\\.bak"))) out.push_back(name);
  return out;
}

bool white(const unsigned char* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }

const Sequence kGatherings[] = {
    {"TheLaunchersClearClearsWhenTheImagesOwnFolderWasNewer", true, [](World& w) { a_clear_clears(w, true); }},
    {"TheLaunchersClearClearsWhenSavesWasNewer", true, [](World& w) { a_clear_clears(w, false); }},
    // The folder an older build left: it read saves/'s record, damaged at
    // its line end, as another image's and kept the collection's saves in
    // saves/<its digest>/ from then on. The first play of this build, in a
    // window, gathers them into saves/ and says so; the second says nothing.
    {"AnOlderBuildsFolderOverADamagedRecordIsGatheredIntoSaves", true,
     [](World& w) {
       const std::string older = sram('O'), newer = sram('N'), own = w.own(kCollection);
       two_folders(w, older, newer, record_of(w).substr(0, record_of(w).size() - 1) + std::string(1, '\0'));
       const std::string said = "] display: Saves gathered from saves/" + w.collection_sha().substr(0, 12) +
                                "... into saves; older save.srm kept as save.srm.";
       World::Play p;
       p.autosave = false;
       std::string out = w.play_in_window(kCollection, p, [&](testdir::XWindowRun& run) {
         const auto until = Clock::now() + std::chrono::seconds(60);
         while (!has(run.log(), said) && Clock::now() < until) usleep(100 * 1000);
         ASSERT_TRUE(has(run.log(), said)) << run.log();
         // The line in the window's top band, in white letters on its panel.
         testdir::XPicture shot;
         while (Clock::now() < until) {
           shot = run.shot();
           if (shot.count(0, 0, shot.w, shot.h / 3, white) > 1500) break;
           usleep(250 * 1000);
         }
         shot.keep(std::string("gathered") + (w.digest() ? "_digest" : ""));
         EXPECT_GT(shot.count(0, 0, shot.w, shot.h / 3, white), 1500) << "the line on the display";
       });
       EXPECT_TRUE(has(out, "[saves] this image's saves in " + own + " are gathered into saves, the folder its "
                            "record gives: moved save.srm; saves/save.srm was older and is kept as saves/save.srm."))
           << out;
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(newer)) << "the newer save was played\n"
                                                                  << out << w.listing();
       ASSERT_EQ(dated_copies(w).size(), 1u) << w.listing();
       EXPECT_EQ(w.held(dated_copies(w)[0]), World::about(older)) << "the older kept";
       EXPECT_TRUE(has(out, "older save.srm kept as " + fs::path(dated_copies(w)[0]).filename().string())) << out;
       EXPECT_EQ(w.get("saves/save.srm.image"), record_of(w)) << "written clean";
       EXPECT_FALSE(w.exists(own + "/save.srm")) << w.listing();
       const std::string after = w.get("saves/save.srm");
       out = w.run(kCollection);
       EXPECT_FALSE(has(out, "gathered")) << out;
       EXPECT_EQ(w.get("saves/save.srm.bak"), after) << "the second play goes on from the first\n" << out;
       EXPECT_EQ(dated_copies(w).size(), 1u) << w.listing();
     }},
    // A newer slot alone in the image's own folder, newer battery RAM in
    // saves/: the slot comes in beside the battery RAM, which the play runs.
    {"ANewerSlotAloneComesInBesideNewerBatteryRam", false,
     [](World& w) {
       const std::string battery = sram('O'), slot(4000, 's'), own = w.own(kCollection);
       w.put("saves/save.srm", battery);
       w.put("saves/save.srm.image", record_of(w));
       w.put(own + "/save_01.sav", slot);
       w.put(own + "/save.srm.image", w.collection_sha() + "\n");
       w.age("saves/save.srm");
       const std::string out = w.run(kCollection);
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(battery)) << "the play ran saves/'s battery RAM\n"
                                                                      << out << w.listing();
       EXPECT_EQ(w.held("saves/save_01.sav"), World::about(slot)) << w.listing();
       EXPECT_FALSE(w.exists(own + "/save_01.sav")) << w.listing();
     }},
    // Without a digest a near copy counts as the collection: once the
    // collection's play gathered the saves, the near copy goes on with the
    // newest, and the collection's next play with what the near copy wrote.
    {"ANearCopyWritingSavesGoesOnWithTheGatheredSession", false,
     [](World& w) {
       if (w.digest()) return;  // there the near copy is another image
       const std::string older = sram('O'), newer = sram('N');
       two_folders(w, older, newer, record_of(w));
       std::string out = w.run(kCollection);
       const std::string gathered = w.get("saves/save.srm");
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(newer)) << out << w.listing();
       out = w.run(kNearCopy);
       EXPECT_EQ(w.get("saves/save.srm.bak"), gathered) << "the near copy played the newest\n" << out << w.listing();
       const std::string near_wrote = w.get("saves/save.srm");
       out = w.run(kCollection);
       EXPECT_EQ(w.get("saves/save.srm.bak"), near_wrote) << out << w.listing();
       EXPECT_FALSE(w.exists(w.own(kCollection) + "/save.srm")) << w.listing();
     }},
    // A build that knows only saves/ finds the gathered saves there, and
    // what it writes is what the next play of this build goes on with. Its
    // play is the files it leaves: saves/save.srm read, rotated to the .bak,
    // and written over.
    {"ABuildThatReadsOnlySavesFindsTheGatheredSaves", false,
     [](World& w) {
       const std::string older = sram('O'), newer = sram('N'), theirs = sram('T');
       two_folders(w, older, newer, record_of(w));
       std::string out = w.run(kCollection);
       const std::string ours = w.get("saves/save.srm");
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(newer)) << out << w.listing();
       // That build's play.
       EXPECT_EQ(w.held("saves/save.srm"), World::about(ours)) << "what it reads";
       w.put("saves/save.srm.bak", ours);
       w.put("saves/save.srm", theirs);
       out = w.run(kCollection);
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(theirs)) << "the play goes on from its save\n"
                                                                     << out << w.listing();
     }},
    // A record that cannot be read sends the play to the image's own folder
    // and says so; once it is repaired, the next play gathers that session
    // into saves/ and keeps the older one beside it: both sessions stay.
    {"ARecordMadeUnreadableThenRepairedKeepsBothSessions", false,
     [](World& w) {
       const std::string before = sram('O'), own = w.own(kCollection);
       w.put("saves/save.srm", before);
       w.put("saves/save.srm.image", "not a record\n");
       w.age("saves/save.srm");
       std::string out = w.run(kCollection);
       EXPECT_TRUE(has(out, "] display: Record saves/save.srm.image damaged; this image's saves go to saves/" +
                                w.collection_sha().substr(0, 12) + "..."))
           << out;
       ASSERT_TRUE(w.exists(own + "/save.srm")) << out << w.listing();
       const std::string session = w.get(own + "/save.srm");
       w.put("saves/save.srm.image", record_of(w));
       out = w.run(kCollection);
       EXPECT_TRUE(has(out, "] display: Saves gathered from saves/")) << out;
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(session)) << "the newer session was played\n"
                                                                      << out << w.listing();
       ASSERT_EQ(dated_copies(w).size(), 1u) << w.listing();
       EXPECT_EQ(w.held(dated_copies(w)[0]), World::about(before)) << "the older session kept";
       EXPECT_FALSE(w.exists(own + "/save.srm")) << w.listing();
     }},
    // A copy of the whole game folder that keeps no file times (cp -r),
    // saves/'s own files copied last: the next play goes on as before.
    {"ACopyOfSavesWithoutFileTimesChangesNothing", false,
     [](World& w) {
       const std::string older = sram('O'), newer = sram('N');
       two_folders(w, older, newer, record_of(w));
       std::string out = w.run(kCollection);
       // The battery RAM that play wrote, wherever it went.
       const std::string own = w.own(kCollection) + "/save.srm";
       const std::string after = w.get(w.exists(own) ? own : "saves/save.srm");
       fs::rename(w.path("saves"), w.path("saves.old"));
       fs::copy(w.path("saves.old"), w.path("saves"), fs::copy_options::recursive);
       fs::remove_all(w.path("saves.old"));
       std::vector<fs::path> order;
       for (auto it = fs::recursive_directory_iterator(w.path("saves")); it != fs::end(it); ++it)
         if (it->is_regular_file()) order.push_back(it->path());
       std::stable_sort(order.begin(), order.end(), [&](const fs::path& a, const fs::path& b) {
         return (a.parent_path() == w.path("saves")) < (b.parent_path() == w.path("saves"));
       });
       const auto now = fs::file_time_type::clock::now();
       for (size_t i = 0; i < order.size(); ++i)
         fs::last_write_time(order[i], now - std::chrono::seconds(order.size() - i));
       out = w.run(kCollection);
       EXPECT_EQ(w.get("saves/save.srm.bak"), after) << out << w.listing();
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, SavesSequence, ::testing::ValuesIn(cases(kGatherings)), case_name);

}  // namespace
