// Sequences over one saves folder (tests/play_window/saves_world.h): the
// launcher's Clear, and what the next play loads after it.
#include <regex>

#include "tests/play_window/saves_world.h"

namespace {
using namespace saves_world;

const Sequence kClears[] = {
    {"ClearedBatteryRamStaysCleared", true,
     [](World& w) {
       w.run(kCollection);
       const std::string save = sram('S'), bak = sram('B');
       w.put("saves/save.srm", save);
       w.put("saves/save.srm.bak", bak);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       EXPECT_FALSE(w.exists("saves/save.srm")) << w.last() << w.listing();
       ASSERT_EQ(w.holding(save).size(), 1u) << w.last() << w.listing();
       EXPECT_TRUE(std::regex_match(w.holding(save)[0], std::regex("saves/save\\.srm\\.\\d{8}-\\d{6}\\.bak")))
           << w.listing();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(save)) << out << w.listing();
       EXPECT_NE(w.held("saves/save.srm"), World::about(bak)) << out << w.listing();
       EXPECT_EQ(w.holding(save).size(), 1u) << w.listing();
       EXPECT_FALSE(has(out, "loaded saves/save.srm.bak")) << out;
     }},
    {"ClearedBatteryRamFromTheOldPerTitleFileStaysCleared", true,
     [](World& w) {
       const std::string old = sram('L');
       w.put(w.legacy(), old);
       w.run(kCollection);
       ASSERT_EQ(w.held("saves/save.srm"), World::about(old)) << w.last();
       w.remove("saves/save.srm.bak");
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(old)) << out << w.listing();
       EXPECT_EQ(w.held(w.legacy()), World::about(old)) << "the old file stays";
     }},
    // The saves row shows what the next play loads and Clear clears that.
    {"TheRowClearsTheBakTheNextPlayLoads", true,
     [](World& w) {
       const std::string bak = sram('B');
       w.put("saves/save.srm.bak", bak);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       EXPECT_TRUE(has(w.last(), "[saves] saves/save.srm.bak cleared")) << w.last();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(bak)) << out << w.listing();
       EXPECT_FALSE(has(out, "loaded saves/save.srm.bak")) << out;
       ASSERT_EQ(w.holding(bak).size(), 1u) << w.listing();
       EXPECT_TRUE(std::regex_match(w.holding(bak)[0], std::regex("saves/save\\.srm\\.bak\\.\\d{8}-\\d{6}\\.bak")))
           << w.listing();
     }},
    {"TheRowClearsTheOldPerTitleFileTheNextPlayWouldCopyIn", true,
     [](World& w) {
       const std::string old = sram('L');
       w.put(w.legacy(), old);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       EXPECT_TRUE(has(w.last(), "[saves] " + w.legacy() + " cleared")) << w.last();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(old)) << out << w.listing();
       EXPECT_FALSE(has(out, "migrated legacy")) << out;
       EXPECT_EQ(w.held(w.legacy()), World::about(old)) << "the old file stays";
     }},
    {"ClearingTheSideFileLeavesTheOtherSizesBakAlone", true,
     [](World& w) {
       // save.srm of another size (with an older save of the title's size as
       // its .bak), and the title's own battery RAM beside it.
       const std::string other(2048, 'o'), bak = sram('b'), side = sram('S');
       w.put("saves/save.srm", other);
       w.put("saves/save.srm.bak", bak);
       w.put("saves/save.8192.srm", side);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       ASSERT_FALSE(w.exists("saves/save.8192.srm")) << w.last() << w.listing();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.8192.srm"), World::about(bak)) << out << w.listing();
       EXPECT_NE(w.held("saves/save.8192.srm"), World::about(side)) << out << w.listing();
       EXPECT_EQ(w.held("saves/save.srm"), World::about(other));
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(bak));
       EXPECT_EQ(w.holding(side).size(), 1u) << "the cleared save, kept" << w.listing();
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, SavesSequence, ::testing::ValuesIn(cases(kClears)), case_name);

}  // namespace
