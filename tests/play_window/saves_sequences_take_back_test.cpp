// Sequences over one saves folder (tests/play_window/saves_world.h): a
// rewind or a slot load to before a write during play keeps the save it
// took back.
#include <regex>

#include "tests/play_window/saves_world.h"

namespace {
using namespace saves_world;

const Sequence kTakeBacks[] = {
    // A rewind or a slot load to before a write during play: the game runs
    // the older battery RAM it gives back, and the save it took back is kept
    // (a dated copy, once) before the next write and the exit rotate it out
    // of save.srm and its .bak.
    {"ARewindPastAWriteDuringPlayKeepsTheSaveItTookBack", true,
     [](World& w) {
       const std::string srm = (w.digest() ? std::string("saves") : w.first(kWord)) + "/save.srm";
       World::Play p;
       p.autosave = false;
       p.script = "wait 120\npoke 20 4444\n";
       p.config = "[Rewind]\nDepth = 30\nInterval = 60\n";  // a snapshot a second
       const std::string out = w.play_in_window(kWord, p, [&](testdir::XWindowRun& run) {
         ASSERT_TRUE(wait_for_word(w, srm, 0x4444)) << "no write during play\n" << run.log();
         // The filmstrip, scrubbed to its oldest snapshot (before the poke), committed.
         const auto until = Clock::now() + std::chrono::seconds(30);
         while (!has(run.log(), "rewind filmstrip OPEN") && Clock::now() < until) run.press("F12");
         ASSERT_TRUE(has(run.log(), "rewind filmstrip OPEN")) << run.log();
         for (int i = 0; i < 10; ++i) run.press("Left", 60);
         while (!has(run.log(), "rewind filmstrip CLOSED") && Clock::now() < until) run.press("Return");
         ASSERT_TRUE(has(run.log(), "rewind filmstrip CLOSED")) << run.log();
         ASSERT_TRUE(wait_for_word(w, srm, 0)) << "the older battery RAM was not written\n" << run.log();
       });
       const std::string older = w.get(srm);
       EXPECT_EQ(word(older), 0) << "what the game ran\n" << out << w.listing();
       std::string newer = older;  // the rest of battery RAM never changes
       newer[2] = newer[3] = 0x44;
       ASSERT_EQ(w.holding(newer).size(), 1u) << "the save the rewind took back\n" << out << w.listing();
       const std::string kept = w.holding(newer)[0];
       EXPECT_TRUE(std::regex_match(kept, std::regex(".*/save\\.srm\\.\\d{8}-\\d{6}\\.bak"))) << kept;
       EXPECT_TRUE(has(out, "the save it took back, is kept as " + kept)) << out;
     }},
    {"ASlotLoadPastAWriteDuringPlayKeepsTheSaveItTookBack", false,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       std::string newer;
       const std::string out = load_past_a_write(w, 520, &newer);  // its older battery RAM written 3 s on
       EXPECT_TRUE(has(out, "*** Loading slot 1")) << out;
       EXPECT_EQ(word(w.get(srm)), 0) << "what the game ran\n" << out << w.listing();
       ASSERT_EQ(w.holding(newer).size(), 1u) << "the save the load took back\n" << out << w.listing();
       const std::string kept = w.holding(newer)[0];
       EXPECT_TRUE(std::regex_match(kept, std::regex(".*/save\\.srm\\.\\d{8}-\\d{6}\\.bak"))) << kept;
       EXPECT_TRUE(has(out, "the save it took back, is kept as " + kept)) << out;
       w.run(kWord, true);
       EXPECT_EQ(w.holding(newer), std::vector<std::string>{kept}) << w.last() << w.listing();
     }},
    // The same load a quarter of a second before the exit: the exit's write
    // is the first after it, and its box says what it kept.
    {"ASlotLoadPastAWriteJustBeforeTheExitIsToldInTheExitsBox", false,
     [](World& w) {
       std::string newer;
       const std::string out = load_past_a_write(w, 260, &newer);
       // In the .bak the exit rotated it to, and in one dated copy.
       std::vector<std::string> dated;
       for (const std::string& f : w.holding(newer))
         if (std::regex_match(f, std::regex(".*/save\\.srm\\.\\d{8}-\\d{6}\\.bak"))) dated.push_back(f);
       ASSERT_EQ(dated.size(), 1u) << "the save the load took back\n" << out << w.listing();
       const std::string kept = fs::path(dated[0]).filename().string();
       EXPECT_TRUE(std::regex_search(out, std::regex("\n\\[[^\\]\n]+\\] Battery RAM went back with the load; the "
                                                     "save it took back is kept as " +
                                                     std::regex_replace(kept, std::regex("\\."), "\\.") + "\n")))
           << "the exit's box\n" << out;
       EXPECT_FALSE(has(out, "display: Battery RAM went back")) << out;
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, SavesSequence, ::testing::ValuesIn(cases(kTakeBacks)), case_name);

}  // namespace
