// Checkpoint document, instruction costs, the checkpoint's rewrite and the
// per-frame tick.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "base/file_replace.h"
#include "coverage_fixture.h"
#include "runtime/core/cpu_state.h"

namespace {

// The temporary files of rewrites left in the test's folder, by name.
std::string temporaries() {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(std::getenv("RERIRERIRU_COVERAGE_DIR")))
    if (file_replace_is_temp(e.path().filename().c_str())) names += e.path().filename().string() + " ";
  return names;
}

JsonValue parse_checkpoint(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(JsonReader::parse(text, &v)) << text.substr(0, 400);
  return v;
}

TEST_F(CoverageTest, CheckpointDocumentCarriesEverythingAndEndsComplete) {
  capture_on_with_identity();
  tier2_capture_set_entry_probe([](uint32_t, uint32_t) -> const char* { return "missing_entry"; });
  for (uint32_t i = 0; i < 512; i++) g_ram[0x2000 + i] = (uint8_t)(i * 7);
  ::testing::internal::CaptureStderr();
  tier2_cov_discover(0x008100, 0x009000, 3, kTier2SiteFallback, 1);
  tier2_cov_record(0x008100, 0x009000, 3, kTier2SiteFallback, kTier2Completed);
  tier2_cov_record(0x008200, 0x7E2000, 4 + 1, kTier2SiteCallGap, kTier2Observed);
  tier2_cov_note_tier_hit();
  tier2_capture_instruction(0x008000, 3, 0, 4);
  tier2_capture_instruction(0x008000, 3, 0, 6);
  tier2_capture_cpu_instruction(1, 0x008000, 3, 0, 2);  // same address on the SA-1
  tier2_capture_instruction(0x008000, 0, 1, 3);         // same address, other flags
  const std::string out = path("cp.json");
  Tier2CoverageWriteManifest(out.c_str(), "kavoset");
  ::testing::internal::GetCapturedStderr();

  const std::string text = read_file(out);
  ASSERT_GE(text.size(), 30u);
  EXPECT_EQ(text.substr(text.size() - 28), "\"checkpoint_complete\":true}\n");
  EXPECT_EQ(temporaries(), "");
  JsonValue doc = parse_checkpoint(text);
  EXPECT_EQ(doc.text("schema"), "rerireriru tier2 coverage v2");
  EXPECT_EQ(doc.text("capture_id"), tier2_capture_capture_id());
  EXPECT_EQ(doc.number("total_tier_hits"), 1);
  EXPECT_EQ(doc.number("distinct_sites"), 2);
  EXPECT_EQ(doc.members.back().first, "checkpoint_complete");

  const JsonValue* disc = doc.get("discoveries");
  ASSERT_TRUE(disc && disc->items.size() == 2);
  EXPECT_EQ(disc->items[0].text("site_pc24"), "0x008100");
  EXPECT_EQ(disc->items[0].text("site_kind"), "indirect_dispatch");
  EXPECT_EQ(disc->items[0].text("fallback_reason"), "missing_entry");
  EXPECT_EQ(disc->items[0].number("completed_hits"), 1);
  EXPECT_EQ(disc->items[0].number("pending_hits"), 0);
  EXPECT_EQ(disc->items[1].text("site_kind"), "call_gap");
  EXPECT_EQ(disc->items[1].text("entry_mx"), "M0X1");
  EXPECT_EQ(disc->items[1].number("emulation"), 1);

  const JsonValue* ram = doc.get("ram_routines");
  ASSERT_TRUE(ram && ram->items.size() == 1);
  const JsonValue& r = ram->items[0];
  EXPECT_EQ(r.text("entry_pc24"), "0x7E2000");
  EXPECT_EQ(r.text("first_caller"), "0x008200");
  EXPECT_EQ(r.number("likely_len"), 512);
  ASSERT_NE(r.get("terminated"), nullptr);
  EXPECT_FALSE(r.get("terminated")->b);
  const std::string bytes = r.text("bytes");
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes.substr(0, 8), "00070E15");

  const JsonValue* costs = doc.get("costs");
  ASSERT_TRUE(costs && costs->items.size() == 3);
  int main_m1x1 = 0, sa1 = 0, main_m0x0 = 0;
  for (const JsonValue& c : costs->items) {
    EXPECT_EQ(c.text("target_pc24"), "0x008000");
    if (c.text("processor") == "sa1") {
      sa1++;
      EXPECT_EQ(c.number("interpreted_instructions"), 1);
      EXPECT_EQ(c.number("guest_cycles"), 2);
    } else if (c.text("entry_mx") == "M1X1") {
      main_m1x1++;
      EXPECT_EQ(c.number("interpreted_instructions"), 2);
      EXPECT_EQ(c.number("guest_cycles"), 10);
    } else {
      main_m0x0++;
      EXPECT_EQ(c.number("emulation"), 1);
    }
  }
  EXPECT_EQ(main_m1x1 + sa1 + main_m0x0, 3);
  EXPECT_EQ(sa1, 1);
}

TEST_F(CoverageTest, EmptyCheckpointListsAreEmptyArrays) {
  capture_on_with_identity();
  ::testing::internal::CaptureStderr();
  Tier2CoverageWriteManifest(path("cp.json").c_str(), "kavoset");
  ::testing::internal::GetCapturedStderr();
  const std::string text = read_file(path("cp.json"));
  EXPECT_NE(text.find("\"discoveries\":[],\"ram_routines_overflow\":0,\"ram_routines\":[],"
                      "\"dropped_cost_samples\":0,\"costs\":[],\"checkpoint_complete\":true}\n"),
            std::string::npos)
      << text;
}

TEST_F(CoverageTest, FullProbeDropsCostSamplesAndNewIdentityFreesTheTable) {
  capture_on_with_identity();
  // Addresses 128 KiB apart hash to the same start slot.
  for (uint32_t n = 0; n < 33; n++) tier2_capture_instruction(0x008000 + n * 0x20000, 3, 0, 2);
  EXPECT_EQ(tier2_capture_dropped_costs(), 1u);
  tier2_capture_instruction(0x008000, 3, 0, 2);  // an existing key still counts
  EXPECT_EQ(tier2_capture_dropped_costs(), 1u);
  ::testing::internal::CaptureStderr();
  Tier2CoverageWriteManifest(path("cp.json").c_str(), "kavoset");
  ::testing::internal::GetCapturedStderr();
  JsonValue doc = parse_checkpoint(read_file(path("cp.json")));
  EXPECT_EQ(doc.number("dropped_cost_samples"), 1);
  EXPECT_EQ(doc.get("costs")->items.size(), 32u);

  tier2_capture_set_identity("cd", "main", "", "lorom");
  EXPECT_EQ(tier2_capture_dropped_costs(), 0u);
  ::testing::internal::CaptureStderr();
  Tier2CoverageWriteManifest(path("cp2.json").c_str(), "kavoset");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(parse_checkpoint(read_file(path("cp2.json"))).get("costs")->items.size(), 0u);
}

TEST_F(CoverageTest, FailedCheckpointKeepsThePreviousFile) {
  capture_on_with_identity();
  const std::string out = path("cp.json");
  write_file(out, "previous checkpoint");
  // The temporary file cannot be written whole: a file-size limit a byte
  // short of the checkpoint (a write past it fails with EFBIG once SIGXFSZ
  // is ignored; the captured standard error stays below it), put back
  // at once.
  ::testing::internal::CaptureStderr();
  Tier2CoverageWriteManifest(path("whole.json").c_str(), "kavoset");
  ::testing::internal::GetCapturedStderr();
  const uintmax_t whole = std::filesystem::file_size(path("whole.json"));
  ASSERT_GT(whole, 400u);
  struct rlimit keep {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
  struct rlimit low {
    (rlim_t) whole - 1, keep.rlim_max
  };
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  ::testing::internal::CaptureStderr();
  Tier2CoverageWriteManifest(out.c_str(), "kavoset");
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &keep), 0);
  std::signal(SIGXFSZ, was);
  EXPECT_NE(err.find("[coverage] checkpoint failed; previous export retained: " + out + "\n"), std::string::npos)
      << err;
  EXPECT_EQ(read_file(out), "previous checkpoint");

  EXPECT_EQ(temporaries(), "") << "the cut write's temporary file went";

  // The checkpoint cannot be written at all: a folder in its place, or a
  // link to something other than a regular file, is refused by name and
  // left as it is.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(path("folder"));
  const struct {
    const char* what;
    std::string at, reason;
    std::function<void()> make;
  } rows[] = {
      {"a folder", path("held.json"), "it is a folder",
       [&] { std::filesystem::create_directory(path("held.json")); }},
      {"a link to a pipe", path("piped.json"), "it is a link to a pipe",
       [&] { ASSERT_EQ(symlink("pipe", path("piped.json").c_str()), 0); }},
      {"a link to a folder", path("linked.json"), "it is a link to a folder",
       [&] { ASSERT_EQ(symlink("folder", path("linked.json").c_str()), 0); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    row.make();
    ::testing::internal::CaptureStderr();
    Tier2CoverageWriteManifest(row.at.c_str(), "kavoset");
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[coverage] cannot write checkpoint: " + row.at + ": " + row.reason + ", not a regular file\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(temporaries(), "");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(path("pipe")));
  EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("piped.json")));
}

int64_t g_now;
int64_t test_clock() { return g_now; }

TEST_F(CoverageTest, TickFlushesOncePerSecondAndCheckpointsEveryFiveSeconds) {
  tier2_capture_set_clock_for_test(test_clock);
  tier2_capture_configure(0, -1, 1);  // on, no identity yet
  ::testing::internal::CaptureStderr();
  const std::string journal = tier2_capture_journal_path(nullptr);
  const std::string checkpoint = tier2_capture_manifest_path(nullptr);
  FILE* f = tier2_capture_journal(nullptr);
  ASSERT_NE(f, nullptr);
  g_now = 1000;
  std::fputs("a\n", f);
  Tier2CoverageTick();
  EXPECT_EQ(read_file(journal), "a\n");
  std::fputs("b\n", f);
  Tier2CoverageTick();  // same second: no second flush
  EXPECT_EQ(read_file(journal), "a\n");
  g_now = 1006;
  Tier2CoverageTick();
  EXPECT_EQ(read_file(journal), "a\nb\n");
  EXPECT_FALSE(std::filesystem::exists(checkpoint)) << "no identity, no checkpoint";
  ::testing::internal::GetCapturedStderr();

  // The identity forgets the paths: take the new checkpoint path.
  tier2_capture_set_identity("ab12", "main", "prog", "lorom");
  ::testing::internal::CaptureStderr();
  const std::string cp = tier2_capture_manifest_path(rtl_game_title());
  for (g_now = 1007; g_now <= 1010; g_now++) {
    Tier2CoverageTick();
    EXPECT_FALSE(std::filesystem::exists(cp)) << g_now;
  }
  g_now = 1011;
  Tier2CoverageTick();
  EXPECT_TRUE(std::filesystem::exists(cp));
  std::filesystem::remove(cp);
  for (g_now = 1012; g_now <= 1015; g_now++) Tier2CoverageTick();
  EXPECT_FALSE(std::filesystem::exists(cp));
  g_now = 1016;
  Tier2CoverageTick();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::exists(cp));
}

}  // namespace
