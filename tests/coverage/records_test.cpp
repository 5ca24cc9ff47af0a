// Coverage records: one journal line per record's first sighting and per
// first occurrence of each outcome, work-RAM routines, failures and reset.
#include "coverage_fixture.h"
#include "runtime/core/cpu_state.h"

namespace {

std::vector<JsonValue> journal_rows(const std::string& path) {
  tier2_capture_flush();
  std::vector<JsonValue> rows;
  for (const std::string& l : read_lines(path)) {
    JsonValue v;
    EXPECT_TRUE(JsonReader::parse(l, &v)) << l;
    rows.push_back(v);
  }
  return rows;
}

TEST_F(CoverageTest, EachOutcomeIsJournalledOnceOnFirstOccurrence) {
  capture_on_with_identity();
  tier2_capture_set_entry_probe([](uint32_t, uint32_t code) -> const char* {
    return code == 3 ? "missing_exact_variant" : "missing_entry";
  });
  ::testing::internal::CaptureStderr();
  const std::string journal = tier2_capture_journal_path(rtl_game_title());
  struct Step {
    bool discover;
    int type;
  } steps[] = {{true, 0},  {false, kTier2Completed}, {true, 0},  {false, kTier2Completed}, {true, 0},
               {false, kTier2Bail}, {true, 0}, {false, kTier2Yielded}, {false, kTier2Observed}, {false, kTier2Observed}};
  for (const Step& s : steps) {
    if (s.discover)
      tier2_cov_discover(0x1008123, 0x009000, 3, kTier2SiteFallback, 1);
    else
      tier2_cov_record(0x008123, 0x009000, 3, kTier2SiteFallback, s.type);
  }
  std::vector<JsonValue> rows = journal_rows(journal);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(rows.size(), 5u) << "seen, completed, bail, yielded, observed";
  const char* const expect_completed[] = {"0", "1", "2", "2", "2"};
  uint64_t last_seq = 0;
  for (size_t i = 0; i < rows.size(); i++) {
    EXPECT_EQ(rows[i].text("schema"), "rerireriru tier2 discovery v2");
    const JsonValue* row = rows[i].get("row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text("site_pc24"), "0x008123");
    EXPECT_EQ(row->text("target_pc24"), "0x009000");
    EXPECT_EQ(row->text("entry_mx"), "M1X1");
    EXPECT_EQ(row->text("fallback_reason"), "missing_exact_variant");
    EXPECT_EQ(std::to_string((int)row->number("completed_hits")), expect_completed[i]) << i;
    EXPECT_GT((uint64_t)row->number("sequence"), last_seq);
    last_seq = (uint64_t)row->number("sequence");
  }
  EXPECT_EQ(rows[0].get("row")->number("pending_hits"), 1);
  EXPECT_EQ(rows[4].get("row")->number("observed_hits"), 1);
  EXPECT_EQ(tier2_cov_count(), 1u);
  const Tier2Discovery* r = tier2_cov_at(0);
  EXPECT_EQ(r->bail_hits, 1u);
  EXPECT_EQ(r->yielded_hits, 1u);
  EXPECT_EQ(r->observed_hits, 2u);
  EXPECT_EQ(r->pending_hits, 0u);
  int count = 0;
  uint64_t completed = 0, bail = 0;
  interp_tier2_stats(&count, &completed, &bail);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(completed, 2u);
  EXPECT_EQ(bail, 1u);
}

TEST_F(CoverageTest, KeysThatDifferInAnyFieldAreSeparateRecords) {
  capture_on_with_identity();
  ::testing::internal::CaptureStderr();
  tier2_cov_record(0x008000, 0x009000, 3, 3, kTier2Observed);
  tier2_cov_record(0x008001, 0x009000, 3, 3, kTier2Observed);
  tier2_cov_record(0x008000, 0x009001, 3, 3, kTier2Observed);
  tier2_cov_record(0x008000, 0x009000, 2, 3, kTier2Observed);
  tier2_cov_record(0x008000, 0x009000, 3, 4, kTier2Observed);
  for (int i = 0; i < 100; i++) tier2_cov_record(0x008000, 0x009000, 3, 3, kTier2Observed);
  std::vector<JsonValue> rows = journal_rows(tier2_capture_journal_path(rtl_game_title()));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(tier2_cov_count(), 5u);
  EXPECT_EQ(rows.size(), 5u);
  EXPECT_EQ(tier2_cov_at(0)->observed_hits, 101u);
  EXPECT_EQ(rows[4].get("row")->text("site_kind"), "goto_gap");
}

TEST_F(CoverageTest, UnopenableJournalCountsFailuresInTheCheckpoint) {
  setenv("RERIRERIRU_TIER2_JOURNAL", path("no/such/dir/j.jsonl").c_str(), 1);
  tier2_capture_set_identity("ab12", "main", "prog", "lorom");
  EXPECT_TRUE(tier2_capture_enabled());
  ::testing::internal::CaptureStderr();
  tier2_cov_record(0x008000, 0x009000, 3, 3, kTier2Observed);
  tier2_cov_record(0x008000, 0x009000, 3, 3, kTier2Bail);
  Tier2CoverageWriteManifest(path("cp.json").c_str(), "kavoset");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[coverage] cannot open journal: " + path("no/such/dir/j.jsonl") +
                     ": No such file or directory\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(tier2_cov_journal_failures(), 2u);
  JsonValue doc;
  ASSERT_TRUE(JsonReader::parse(read_file(path("cp.json")), &doc));
  EXPECT_EQ(doc.number("journal_write_failures"), 3) << "two rows plus the failure flag";
  EXPECT_EQ(doc.number("distinct_sites"), 1);
}

TEST_F(CoverageTest, RamRoutineChangesAreNoticedOnlyAtReadPoints) {
  capture_on_with_identity();
  for (uint32_t i = 0; i < 512; i++) g_ram[0x13000 + i] = 0xEA;
  tier2_cov_ram_routine_note(0x7F3000, 0x008000, 3);
  tier2_cov_ram_routine_note(0x018000, 0x008000, 3);  // not work RAM
  ASSERT_EQ(tier2_ram_routine_count(), 1u);
  const Tier2RamRoutine* r = tier2_ram_routine_at(0);
  for (int hit = 2; hit <= 64; hit++) tier2_cov_ram_routine_note(0x7F3000, 0x008000, 3);
  g_ram[0x13000 + 511] = 0x60;  // changed after the 64th hit
  for (int hit = 65; hit <= 256; hit++) tier2_cov_ram_routine_note(0x7F3000, 0x008000, 3);
  EXPECT_FALSE(r->changed) << "between multiples of 256 nothing is re-read";
  tier2_cov_ram_routine_note(0x7F3000, 0x008000, 3);  // enters with 256 hits
  EXPECT_TRUE(r->changed);
  EXPECT_EQ(r->hits, 257u);
  for (uint32_t i = 0; i < 64; i++) tier2_cov_ram_routine_note(0x7E0000 + i * 16, 0x008000, 0);
  EXPECT_EQ(tier2_ram_routine_count(), 64u);
  EXPECT_EQ(tier2_ram_routine_overflow(), 1u);
}

TEST_F(CoverageTest, ResetWritesTheOldIdentitysLastCheckpointAndClears) {
  capture_on_with_identity();
  ::testing::internal::CaptureStderr();
  tier2_cov_record(0x008000, 0x009000, 3, 3, kTier2Observed);
  tier2_cov_note_tier_hit();
  const std::string cp = tier2_capture_manifest_path(rtl_game_title());
  Tier2CoverageReset();
  ::testing::internal::GetCapturedStderr();
  JsonValue doc;
  ASSERT_TRUE(JsonReader::parse(read_file(cp), &doc));
  EXPECT_EQ(doc.number("distinct_sites"), 1);
  EXPECT_EQ(tier2_cov_count(), 0u);
  EXPECT_EQ(interp_tier_hit_count(), 0);
}

}  // namespace

namespace {

int64_t g_periodic_now;
int64_t periodic_clock() { return g_periodic_now; }

TEST_F(CoverageTest, PeriodicCheckpointNeedsMoreThanFourSecondsAndAnIdentity) {
  tier2_capture_set_clock_for_test(periodic_clock);
  capture_on_with_identity();
  ::testing::internal::CaptureStderr();
  const std::string cp = tier2_capture_manifest_path(rtl_game_title());
  FILE* j = tier2_capture_journal(rtl_game_title());
  ASSERT_NE(j, nullptr);
  const std::string journal = tier2_capture_journal_path(rtl_game_title());
  g_periodic_now = 500;
  tier2_cov_periodic_checkpoint();  // starts the clock
  std::fputs("x\n", j);
  tier2_cov_periodic_checkpoint();  // same second: not even a flush
  EXPECT_EQ(read_file(journal), "");
  for (g_periodic_now = 501; g_periodic_now <= 504; g_periodic_now++) tier2_cov_periodic_checkpoint();
  EXPECT_EQ(read_file(journal), "x\n");
  EXPECT_FALSE(std::filesystem::exists(cp));
  g_periodic_now = 505;
  tier2_cov_periodic_checkpoint();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::exists(cp));
}

// The frame tick and the run loop's periodic call keep one clock: in a run
// where both come every second, in either order, one checkpoint is written
// every five seconds.
TEST_F(CoverageTest, TickAndPeriodicCheckpointShareOneClock) {
  tier2_capture_set_clock_for_test(periodic_clock);
  capture_on_with_identity();
  ::testing::internal::CaptureStderr();
  const std::string cp = tier2_capture_manifest_path(rtl_game_title());
  int written = 0;
  for (g_periodic_now = 700; g_periodic_now <= 720; g_periodic_now++) {
    const bool tick_first = g_periodic_now % 2 == 0;
    for (int call = 0; call < 2; call++) {
      if ((call == 0) == tick_first) Tier2CoverageTick();
      else tier2_cov_periodic_checkpoint();
      if (std::filesystem::exists(cp)) {
        written++;
        std::filesystem::remove(cp);
      }
    }
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, 4) << "at 705, 710, 715 and 720";
}

}  // namespace
