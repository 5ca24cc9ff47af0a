// Capture identifier, folder and file paths, identity texts and the archive
// of an earlier checkpoint at a new identity.
#include <sys/stat.h>

#include <regex>

#include "coverage_fixture.h"

namespace {

JsonValue header_of(const char* title) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  tier2_capture_write_header(f, title, 0);
  std::fclose(f);
  std::string text(buf, len);
  std::free(buf);
  JsonValue v;
  EXPECT_TRUE(JsonReader::parse(text + "\"end\":0}", &v)) << text;
  return v;
}

TEST_F(CoverageTest, JournalPathFollowsTheCheckpointPath) {
  struct Case {
    const char* manifest;
    const char* journal;
  } cases[] = {{"run.json", "run.jsonl"}, {"run", "run.jsonl"}, {"run.js", "run.js.jsonl"}};
  for (const Case& c : cases) {
    tier2_capture_reset_for_test();
    setenv("RERIRERIRU_TIER2_MANIFEST", path(c.manifest).c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tier2_capture_manifest_path("t"), path(c.manifest));
    EXPECT_EQ(tier2_capture_journal_path("t"), path(c.journal)) << c.manifest;
    ::testing::internal::GetCapturedStderr();
  }
  tier2_capture_reset_for_test();
  setenv("RERIRERIRU_TIER2_JOURNAL", path("given.log").c_str(), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(tier2_capture_journal_path("t"), path("given.log"));
  ::testing::internal::GetCapturedStderr();
}

TEST_F(CoverageTest, CaptureIdentifierAndFolderNameFromTheTitle) {
  tier2_capture_configure(0, -1, 1);
  ::testing::internal::CaptureStderr();
  std::string p = tier2_capture_manifest_path("Kavo Set [v1.0]");
  ::testing::internal::GetCapturedStderr();
  std::string id = tier2_capture_capture_id();
  EXPECT_TRUE(std::regex_match(id, std::regex("Kavo_Set__v1_0__[0-9]+_p" + std::to_string(getpid()) + "_s1"))) << id;
  EXPECT_EQ(p, dir_ + "/Kavo_Set__v1_0_/" + id + ".json");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/Kavo_Set__v1_0_"));

  tier2_capture_set_identity("ab", "main", "", "lorom");  // forgets the paths
  ::testing::internal::CaptureStderr();
  p = tier2_capture_manifest_path(std::string(100, 'k').c_str());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::filesystem::path(p).parent_path().filename().string(), std::string(79, 'k'));
  EXPECT_NE(std::string(tier2_capture_capture_id()).find("_s2"), std::string::npos) << "build counter grows";

  tier2_capture_set_identity("ab", "main", "", "lorom");
  ::testing::internal::CaptureStderr();
  p = tier2_capture_manifest_path(nullptr);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::filesystem::path(p).parent_path().filename().string(), "unknown");
}

TEST_F(CoverageTest, DefaultRootIsTheXdgDataFolderCreatedWhenMissing) {
  unsetenv("RERIRERIRU_COVERAGE_DIR");
  setenv("XDG_DATA_HOME", path("xdg/data").c_str(), 1);
  tier2_capture_configure(0, -1, 1);
  ::testing::internal::CaptureStderr();
  std::string p = tier2_capture_manifest_path("kavoset");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.rfind(path("xdg/data/rerireriru-coverage/kavoset/"), 0), 0u) << p;
  EXPECT_TRUE(std::filesystem::is_directory(path("xdg/data/rerireriru-coverage/kavoset")));

  tier2_capture_reset_for_test();
  unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string old_home = home ? home : "";
  setenv("HOME", path("home").c_str(), 1);
  tier2_capture_configure(0, -1, 1);
  ::testing::internal::CaptureStderr();
  p = tier2_capture_manifest_path("kavoset");
  ::testing::internal::GetCapturedStderr();
  if (home) setenv("HOME", old_home.c_str(), 1); else unsetenv("HOME");
  EXPECT_EQ(p.rfind(path("home/.local/share/rerireriru-coverage/kavoset/"), 0), 0u) << p;
}

TEST_F(CoverageTest, PathFailuresLeaveCaptureOnButWritingNothing) {
  write_file(path("plainfile"), "x");
  std::string too_long = dir_ + "/" + std::string(1100, 'd');
  for (const std::string& root : {path("plainfile"), too_long}) {
    tier2_capture_reset_for_test();
    setenv("RERIRERIRU_COVERAGE_DIR", root.c_str(), 1);
    capture_on_with_identity();
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(tier2_capture_manifest_path("kavoset"), "");
    EXPECT_EQ(tier2_capture_journal("kavoset"), nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[coverage] cannot create capture directory/path\n"), std::string::npos) << err;
    EXPECT_TRUE(tier2_capture_enabled());
    EXPECT_TRUE(tier2_capture_journal_failed());
  }
}

TEST_F(CoverageTest, IdentityTextsAreCleanedAndCut) {
  tier2_capture_set_identity("a\"b\\c\x01", nullptr, std::string(80, 'p').c_str(), "exhirom_with_a_very_long_name_x_y_z");
  tier2_capture_set_build_digest("gen\n");
  ::testing::internal::CaptureStderr();
  JsonValue h = header_of("Title \"x\"");
  ::testing::internal::GetCapturedStderr();
  const JsonValue* id = h.get("identity");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->text("rom_sha256"), "a_b_c_");
  EXPECT_EQ(id->text("module_id"), "main");
  EXPECT_EQ(id->text("program_digest"), std::string(64, 'p'));
  EXPECT_EQ(id->text("mapper").size(), 31u);
  EXPECT_EQ(id->text("generation_digest"), "gen_");
  EXPECT_EQ(h.text("rom_title"), "Title _x_");
  EXPECT_EQ(h.text("schema"), "rerireriru tier2 coverage v2");
  EXPECT_TRUE(tier2_capture_has_identity());

  tier2_capture_set_identity("", "", nullptr, nullptr);
  EXPECT_FALSE(tier2_capture_has_identity());
  ::testing::internal::CaptureStderr();
  h = header_of("t");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.get("identity")->text("module_id"), "");
  EXPECT_EQ(h.get("identity")->text("mapper"), "");
}

TEST_F(CoverageTest, ExecutableDigestOnlyOnceBuiltWithCaptureOn) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(header_of("t").get("identity")->text("build_digest"), "");
  tier2_capture_configure(0, -1, 1);
  std::string digest = header_of("t").get("identity")->text("build_digest");
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(digest, std::regex("[0-9a-f]{64}"))) << digest;
}

TEST_F(CoverageTest, NewIdentityArchivesTheExplicitCheckpoint) {
  const std::string manifest = path("run.json");
  setenv("RERIRERIRU_TIER2_MANIFEST", manifest.c_str(), 1);
  capture_on_with_identity();
  ::testing::internal::CaptureStderr();
  Tier2CoverageWriteDefaultManifest("kavoset");
  const std::string first = read_file(manifest);
  ASSERT_NE(first.find("\"checkpoint_complete\":true}"), std::string::npos);
  const std::string old_id = tier2_capture_capture_id();

  tier2_capture_set_identity("cd34", "main", "prog", "lorom");
  EXPECT_FALSE(std::filesystem::exists(manifest));
  EXPECT_EQ(read_file(manifest + "." + old_id + ".previous.json"), first);
  Tier2CoverageWriteDefaultManifest("kavoset");
  EXPECT_NE(read_file(manifest).find("\"rom_sha256\":\"cd34\""), std::string::npos);

  // The archive name is taken: the old file stays and the next checkpoint
  // goes to a new file named by the new identifier.
  const std::string second_id = tier2_capture_capture_id();
  std::filesystem::create_directories(manifest + "." + second_id + ".previous.json/busy");
  tier2_capture_set_identity("ef56", "main", "prog", "lorom");
  Tier2CoverageWriteDefaultManifest("kavoset");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[coverage] could not archive prior checkpoint: " + manifest + "\n"), std::string::npos) << err;
  EXPECT_NE(read_file(manifest).find("\"rom_sha256\":\"cd34\""), std::string::npos) << "old checkpoint kept";
  const std::string third = manifest + "." + tier2_capture_capture_id() + ".json";
  EXPECT_NE(read_file(third).find("\"rom_sha256\":\"ef56\""), std::string::npos) << third;
}

}  // namespace
