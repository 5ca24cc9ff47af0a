// Sequences over one saves folder (tests/play_window/saves_world.h): whose
// a folder is, by its record, the old per-title file and slots without
// battery RAM, another image first, a near copy.
#include <regex>

#include "tests/play_window/saves_world.h"

namespace {
using namespace saves_world;

const Sequence kOwners[] = {
    {"TheLaunchersImportForAnotherImageCarriesItsRecord", true,
     [](World& w) {
       // A fresh saves folder: the other image's row imports a save.
       const std::string imported = sram('I');
       const std::string from = w.put("import.srm", imported);
       w.launcher(kOther, "save:import:" + from + ";wait:3;save:yes");
       ASSERT_EQ(w.holding(imported).size(), 1u) << w.last() << w.listing();
       const std::string file = w.holding(imported)[0];
       const std::string folder = fs::path(file).parent_path().string();
       EXPECT_EQ(w.get(folder + "/save.srm.image"), w.other_sha() + "\n") << "the import says whose it is";
       EXPECT_EQ(folder, w.own(kOther)) << "saves/ stays the collection's";
       // The other image plays the save it was given...
       std::string out = w.run(kOther);
       EXPECT_EQ(w.held(folder + "/save.srm.bak"), World::about(imported)) << out << w.listing();
       EXPECT_TRUE(other_read(w.get(folder + "/save.srm"), imported)) << out;
       // ...and the collection's image never does.
       out = w.run(kCollection);
       for (const auto& [name, sum] : w.files()) {
         if (other_read(w.get(name), imported)) {
           EXPECT_EQ(fs::path(name).parent_path().string(), folder) << name << "\n" << out << w.listing();
         }
       }
     }},
    {"TheOldPerTitleFileIsTheCollections", false,
     [](World& w) {
       const std::string old = sram('L');
       w.put(w.legacy(), old);
       std::string out = w.run(kOther);
       EXPECT_TRUE(!w.exists("saves/save.srm") || w.get("saves/save.srm") == old) << out << w.listing();
       EXPECT_TRUE(w.exists(w.own(kOther) + "/save.srm")) << out << w.listing();
       EXPECT_FALSE(other_read(w.get(w.own(kOther) + "/save.srm"), old)) << "the other image played it\n" << out;
       out = w.run(kCollection);
       EXPECT_EQ(w.held("saves/save.srm"), World::about(old)) << out << w.listing();
       EXPECT_EQ(w.held(w.legacy()), World::about(old));
     }},
    {"SlotsWithoutBatteryRamAreTheCollections", false,
     [](World& w) {
       w.run(kCollection, true);
       const std::string slot = w.get("saves/save_01.sav");
       ASSERT_GT(slot.size(), 1000u) << w.last();
       for (const char* f : {"saves/save.srm", "saves/save.srm.bak", "saves/save.srm.image"}) w.remove(f);
       std::string out = w.run(kOther, true);
       EXPECT_EQ(w.held("saves/save_01.sav"), World::about(slot)) << out << w.listing();
       EXPECT_TRUE(w.exists(w.own(kOther) + "/save_01.sav")) << out << w.listing();
       out = w.run(kCollection, true);
       EXPECT_TRUE(has(out, "*** Loading slot 1: saves/save_01.sav")) << out;
       EXPECT_FALSE(has(out, "refused")) << out;
       EXPECT_FALSE(has(out, "another image")) << out;
     }},
    {"ASecondUnrecordedSaveKeepsWhatTheClaimPromises", false,
     [](World& w) {
       const std::string first = sram('1'), first_bak = sram('0'), second = sram('2'), second_bak = sram('9');
       w.put("saves/save.srm", first);
       w.put("saves/save.srm.bak", first_bak);
       w.run(kCollection);
       // Another save of an older build, without a record, in its place.
       w.put("saves/save.srm", second);
       w.put("saves/save.srm.bak", second_bak);
       w.remove("saves/save.srm.image");
       const std::string out = w.run(kCollection);
       for (const std::string& bytes : {first, first_bak, second, second_bak})
         EXPECT_FALSE(w.holding(bytes).empty()) << bytes[0] << " lost\n" << out << w.listing();
       // Every file the line names holds what it says.
       std::smatch m;
       const std::regex kept("kept as (\\S+) and (\\S+)\n");
       if (std::regex_search(out, m, kept)) {
         EXPECT_EQ(w.held(m[1]), World::about(second)) << out;
         EXPECT_EQ(w.held(m[2]), World::about(second_bak)) << out;
       }
     }},
    {"AForeignImageFirstInAnEmptySavesLeavesItToTheCollection", false,
     [](World& w) {
       std::string out = w.run(kOther);
       EXPECT_FALSE(w.exists("saves/save.srm")) << out << w.listing();
       EXPECT_FALSE(w.exists("saves/save.srm.image")) << out << w.listing();
       const std::string others = w.get(w.own(kOther) + "/save.srm");
       ASSERT_EQ(others.size(), 8192u) << out << w.listing();
       out = w.run(kCollection);
       EXPECT_FALSE(has(out, "belongs to another image")) << out;
       EXPECT_FALSE(w.exists(w.own(kCollection))) << out << w.listing();
       EXPECT_TRUE(w.exists("saves/save.srm")) << out << w.listing();
       EXPECT_NE(w.get("saves/save.srm.image"), w.other_sha() + "\n");
       // The other image finds its own save again.
       out = w.run(kOther);
       EXPECT_TRUE(other_read(w.get(w.own(kOther) + "/save.srm"), others)) << out << w.listing();
     }},
    {"ANearCopyLeavesTheCollectionItsSave", false,
     [](World& w) {
       const std::string save = sram('S');
       w.put("saves/save.srm", save);
       std::string out = w.run(kNearCopy);
       std::smatch m;
       if (!w.digest()) {
         ASSERT_TRUE(std::regex_search(out, m, std::regex("\\[main\\] (\\d+) of (\\d+) translated routines match")))
             << out;
         const unsigned matching = std::stoul(m[1]), translated = std::stoul(m[2]);
         EXPECT_LT(matching, translated) << "a near copy";
         EXPECT_GT(matching * 2, translated) << "which the rule counts as the collection";
       }
       out = w.run(kCollection);
       EXPECT_FALSE(has(out, "belongs to another image")) << out;
       EXPECT_EQ(w.held("saves/save.srm"), World::about(save)) << out << w.listing();
       EXPECT_FALSE(w.exists(w.own(kCollection))) << out << w.listing();
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, SavesSequence, ::testing::ValuesIn(cases(kOwners)), case_name);

}  // namespace
