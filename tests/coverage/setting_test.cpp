// The on/off setting: source precedence, boolean texts, the checkpoint hook
// at turn-off and the lazy rebuild of the paths.
#include <sys/stat.h>

#include "coverage_fixture.h"

namespace {

struct PrecedenceCase {
  const char* name;
  int config;
  int selection;
  int game_default;
  const char* capture;  // RERIRERIRU_TIER2_CAPTURE, null = unset
  const char* tier2;    // RERIRERIRU_TIER2
  const char* journal;  // RERIRERIRU_TIER2_JOURNAL
  int launch;
  bool on;
  const char* source;
};

const PrecedenceCase kPrecedence[] = {
    {"nothing", -1, 0, 0, nullptr, nullptr, nullptr, -1, false, "default"},
    {"game_default", -1, 0, 1, nullptr, nullptr, nullptr, -1, true, "default"},
    {"mod_selection", -1, 1, 0, nullptr, nullptr, nullptr, -1, true, "mod"},
    {"config_off_beats_mod", 0, 1, 1, nullptr, nullptr, nullptr, -1, false, "config"},
    {"config_on", 1, 0, 0, nullptr, nullptr, nullptr, -1, true, "config"},
    {"env_yes_any_case", -1, 0, 0, "YES", nullptr, nullptr, -1, true, "environment"},
    {"env_off_beats_config", 1, 0, 0, "Off", nullptr, nullptr, -1, false, "environment"},
    {"empty_capture_reads_tier2", -1, 0, 0, "", "on", nullptr, -1, true, "environment"},
    {"invalid_does_not_fall_back", -1, 0, 0, "maybe", "1", nullptr, -1, false, "default"},
    {"too_long_ignored", -1, 0, 1, "disabled", "0", nullptr, -1, true, "default"},
    {"journal_zero_ignored", -1, 0, 0, nullptr, nullptr, "0", -1, false, "default"},
    {"journal_file_enables", -1, 0, 0, nullptr, nullptr, "run.jsonl", -1, true, "journal environment"},
    {"env_boolean_beats_journal", -1, 0, 0, "off", nullptr, "run.jsonl", -1, false, "environment"},
    {"invalid_boolean_then_journal", -1, 0, 0, "maybe", nullptr, "run.jsonl", -1, true, "journal environment"},
    {"launch_off_beats_env_on", -1, 0, 0, "1", nullptr, nullptr, 0, false, "launch"},
    {"launch_on_beats_everything", 0, 0, 0, "no", nullptr, "run.jsonl", 1, true, "launch"},
};

class Precedence : public CoverageTest, public ::testing::WithParamInterface<PrecedenceCase> {};

TEST_P(Precedence, DecidesValueAndSource) {
  const PrecedenceCase& c = GetParam();
  if (c.capture) setenv("RERIRERIRU_TIER2_CAPTURE", c.capture, 1);
  if (c.tier2) setenv("RERIRERIRU_TIER2", c.tier2, 1);
  if (c.journal) setenv("RERIRERIRU_TIER2_JOURNAL", c.journal, 1);
  ::testing::internal::CaptureStderr();
  tier2_capture_set_default_enabled(c.game_default);
  tier2_capture_set_selection(c.selection);
  tier2_capture_configure(0, c.config, c.launch);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(tier2_capture_enabled(), c.on);
  EXPECT_EQ(g_tier2_capture_active, c.on ? 1 : 0);
  EXPECT_STREQ(tier2_capture_setting_source(), c.source);
}

INSTANTIATE_TEST_SUITE_P(Table, Precedence, ::testing::ValuesIn(kPrecedence),
                         [](const ::testing::TestParamInfo<PrecedenceCase>& i) { return std::string(i.param.name); });

TEST_F(CoverageTest, InvalidBooleanIsReportedLowerCasedAndTooLongIsSilent) {
  setenv("RERIRERIRU_TIER2_CAPTURE", "MayBe", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(tier2_capture_enabled());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[coverage] invalid boolean 'maybe'; override ignored\n"), std::string::npos) << err;

  tier2_capture_reset_for_test();
  setenv("RERIRERIRU_TIER2_CAPTURE", "disabled", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(tier2_capture_enabled());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(CoverageTest, ConfigurationPassKeepsTheCommandLineOverride) {
  tier2_capture_configure(1, -1, 0);  // --coverage-capture=off
  tier2_capture_configure(1, 1, -1);  // configuration file: on, no launch value
  EXPECT_FALSE(tier2_capture_enabled());
  EXPECT_STREQ(tier2_capture_setting_source(), "launch");
  EXPECT_TRUE(tier2_capture_exposed());
}

int g_hook_calls;
int g_hook_saw_active;
void counting_hook() {
  g_hook_calls++;
  g_hook_saw_active = g_tier2_capture_active;
}

TEST_F(CoverageTest, TurningOffCallsTheCheckpointHookOnceWhileStillOn) {
  g_hook_calls = 0;
  g_hook_saw_active = -1;
  tier2_capture_set_checkpoint_hook(counting_hook);
  tier2_capture_set_default_enabled(0);  // off to off: no hook
  EXPECT_EQ(g_hook_calls, 0);
  tier2_capture_set_selection(1);
  EXPECT_EQ(g_hook_calls, 0);
  tier2_capture_set_default_enabled(0);  // stays on (mod)
  EXPECT_EQ(g_hook_calls, 0);
  tier2_capture_set_selection(0);
  EXPECT_EQ(g_hook_calls, 1);
  EXPECT_EQ(g_hook_saw_active, 1);
  EXPECT_EQ(g_tier2_capture_active, 0);
  tier2_capture_configure(0, 0, -1);
  EXPECT_EQ(g_hook_calls, 1);
}

TEST_F(CoverageTest, PathsBuiltWhileOffCreateNothingAndAreRebuiltWhenTurnedOn) {
  ::testing::internal::CaptureStderr();
  std::string off_path = tier2_capture_manifest_path("kavoset");
  std::string off_id = tier2_capture_capture_id();
  EXPECT_EQ(off_path, dir_ + "/kavoset/" + off_id + ".json");
  struct stat st;
  EXPECT_NE(stat((dir_ + "/kavoset").c_str(), &st), 0) << "no folder while off";

  tier2_capture_configure(0, -1, 1);
  std::string on_path = tier2_capture_manifest_path("kavoset");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string(tier2_capture_capture_id()), off_id) << "a new identifier";
  EXPECT_NE(on_path, off_path);
  EXPECT_EQ(stat((dir_ + "/kavoset").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_NE(err.find("[coverage] disabled (default); export: " + off_path + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[coverage] enabled (launch); export: " + on_path + "\n"), std::string::npos) << err;
}

TEST_F(CoverageTest, CaptureOffWritesNothingAndRecordsNothing) {
  tier2_capture_set_identity("ab12", "main", "prog", "lorom");
  EXPECT_EQ(tier2_capture_journal("kavoset"), nullptr);
  tier2_capture_instruction(0x008000, 3, 0, 4);
  EXPECT_EQ(tier2_cov_discover(0x008000, 0x009000, 3, 0, 1), -1);
  tier2_cov_record(0x008000, 0x009000, 3, 3, kTier2Observed);
  EXPECT_EQ(tier2_cov_count(), 0u);
  Tier2CoverageWriteManifest(path("x.json").c_str(), "kavoset");
  Tier2CoverageTick();
  Tier2CoverageWriteDefaultManifest("kavoset");
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
