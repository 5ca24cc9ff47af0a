// Sequences over one saves folder (tests/play_window/saves_world.h):
// Autosave's slot 1 at start, never loaded over newer battery RAM, and a
// slot the start refused kept once.

#include "tests/play_window/saves_world.h"

namespace {
using namespace saves_world;

const Sequence kAutosaves[] = {
    {"AutosaveKeepsASlotTheStartRefused", false,
     [](World& w) {
       // One slot of a newer build, one of another image.
       w.run(kOther, true);
       const std::string others =
           w.get(w.exists("saves/save_01.sav") ? "saves/save_01.sav" : w.own(kOther) + "/save_01.sav");
       ASSERT_GT(others.size(), 1000u) << w.last();
       w.remove("saves");
       std::string newer = "SLTR";
       newer += std::string("\x63\0\0\0", 4);
       newer += std::string(4000, '\x11');
       for (const std::string& refused : {newer, others}) {
         w.put("saves/save_01.sav", refused);
         const std::string out = w.run(kCollection, true);
         EXPECT_TRUE(has(out, "saves/save_01.sav")) << out;
         // Said in the window, with why: the play starts afresh.
         EXPECT_TRUE(has(out, refused == newer ? "display: Slot 1 NOT loaded at start: made by a newer build\n"
                                               : "display: Slot 1 NOT loaded at start: another image's\n"))
             << out;
         EXPECT_FALSE(w.holding(refused).empty()) << "the refused slot is kept\n" << out << w.listing();
         EXPECT_NE(w.held("saves/save_01.sav"), World::about(refused)) << "the autosave is written" << out;
       }
     }},
    // Autosave = 1: slot 1 carries the battery RAM it was saved with, and a
    // start never loads it over battery RAM written since.
    {"AutosaveNeverBringsBackAClearedSave", true,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       w.play(kWord, {true, 10, poke(0x5353), 0, false, ""});
       const std::string saved = w.get(srm);
       ASSERT_EQ(word(saved), 0x5353) << w.last() << w.listing();
       w.launcher(kWord, "save:clear;wait:3;save:yes");
       ASSERT_FALSE(w.exists(srm)) << w.last() << w.listing();
       std::string out = w.run(kWord, true);
       EXPECT_TRUE(has(out, kNotLoaded)) << out;
       EXPECT_NE(word(w.get(srm)), 0x5353) << "the cleared save came back\n" << out << w.listing();
       // The slot stays: kept before the exit's save over it.
       EXPECT_EQ(w.holding(saved).size(), 1u) << "the Clear's copy" << w.listing();
       out = w.run(kWord, true);
       EXPECT_TRUE(has(out, "*** Loading slot 1")) << out;
       EXPECT_FALSE(has(out, kNotLoaded)) << out;
       EXPECT_NE(word(w.get(srm)), 0x5353) << out << w.listing();
     }},
    {"AutosaveKeepsAnImportForEveryPlay", true,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       w.run(kWord, true);
       const std::string imported = sram('I');
       w.launcher(kWord, "save:import:" + w.put("import.srm", imported) + ";wait:3;save:yes");
       ASSERT_EQ(w.held(srm), World::about(imported)) << w.last() << w.listing();
       plays_run(w, srm, imported);
     }},
    {"AutosaveKeepsBatteryRamWrittenDuringAKilledPlay", false,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       w.run(kWord, true);
       ASSERT_EQ(word(w.get(srm)), 0) << w.last();
       w.play_killed_after_write(kWord, poke(0x7777), srm);
       const std::string newer = w.get(srm);
       ASSERT_EQ(word(newer), 0x7777) << w.last() << w.listing();
       plays_run(w, srm, newer);
     }},
    {"AutosaveKeepsBatteryRamOfAPlayWhoseSlotWriteFailed", false,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm", slot = w.first(kWord) + "/save_01.sav";
       w.run(kWord, true);
       const std::string old_slot = w.get(slot);
       ASSERT_GT(old_slot.size(), 64u * 1024) << w.last();
       // A file-size limit below a slot and above battery RAM: the exit's
       // slot write fails, its battery-RAM write does not.
       std::string out = w.play(kWord, {true, 10, poke(0x6565), 64 * 1024, false, ""});
       EXPECT_TRUE(has(out, "Could not save slot 1")) << out;
       EXPECT_EQ(w.get(slot), old_slot) << out;
       const std::string newer = w.get(srm);
       ASSERT_EQ(word(newer), 0x6565) << out << w.listing();
       plays_run(w, srm, newer);
       EXPECT_FALSE(w.holding(old_slot).empty()) << "the slot not loaded is kept" << w.listing();
     }},
    {"ARefusedSlotIsKeptOnceHoweverOftenItIsRefused", false,
     [](World& w) {
       std::string newer = "SLTR";
       newer += std::string("\x63\0\0\0", 4);
       newer += std::string(4000, '\x22');
       // Refused at two starts (the first one's save as if killed before it
       // replaced the slot): one copy of it is kept, not one a start.
       for (int start = 0; start < 2; ++start) {
         w.put("saves/save_01.sav", newer);
         const std::string out = w.run(kCollection, true);
         EXPECT_EQ(w.holding(newer).size(), 1u) << out << w.listing();
       }
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, SavesSequence, ::testing::ValuesIn(cases(kAutosaves)), case_name);

}  // namespace
