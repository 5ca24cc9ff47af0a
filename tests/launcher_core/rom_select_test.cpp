// Cartridge image selection: copier headers, digests against the system's
// sha256sum and sha1sum, verdicts, the cache file and the path helpers.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "base/sha256.h"

namespace {

std::vector<uint8_t> pattern_bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 31 + seed + (i >> 9));
  return v;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// The first word the tool prints for the file.
std::string tool_digest(const char* tool, const std::string& path) {
  std::string cmd = std::string(tool) + " '" + path + "'";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  char buf[256] = "";
  if (!std::fgets(buf, sizeof buf, p)) buf[0] = 0;
  pclose(p);
  std::string s = buf;
  return s.substr(0, s.find(' '));
}

std::array<uint8_t, 32> digest_from_hex(const std::string& hex) {
  std::array<uint8_t, 32> d{};
  for (size_t i = 0; i < 32 && i * 2 + 1 < hex.size(); ++i) d[i] = (uint8_t)std::stoi(hex.substr(i * 2, 2), nullptr, 16);
  return d;
}

class RomSelect : public LauncherCoreTest {};

}  // namespace

TEST_F(RomSelect, CopierHeaderDigestsMatchSystemTools) {
  // The image proper, and the same image behind a 512-byte copier header.
  std::vector<uint8_t> image = pattern_bytes(4 << 20, 7);
  std::string bare = dir_ / "bare.sfc", headered = dir_ / "headered.smc";
  write_bytes(bare, image);
  std::vector<uint8_t> with_header(512 + image.size(), 0xEE);
  std::memcpy(with_header.data() + 512, image.data(), image.size());
  write_bytes(headered, with_header);

  std::string sha256 = tool_digest("sha256sum", bare), sha1 = tool_digest("sha1sum", bare);
  ASSERT_EQ(sha256.size(), 64u);
  ASSERT_EQ(sha1.size(), 40u);
  std::array<uint8_t, 32> expected[2] = {digest_from_hex(std::string(64, '0')), digest_from_hex(sha256)};
  std::string sha1_upper = sha1;
  for (char& c : sha1_upper) c = (char)std::toupper((unsigned char)c);
  const char* sha1_list[] = {sha1_upper.c_str()};

  TrovikLauncherCConfig cfg{};
  cfg.console_label = kSnesConsoleLabel;
  cfg.expected_sha256 = reinterpret_cast<const uint8_t(*)[32]>(expected);
  cfg.sha256_count = 2;
  cfg.expected_sha1 = sha1_list;
  cfg.sha1_count = 1;
  launcher_model_init(&m(), nullptr, &cfg, headered.c_str());
  EXPECT_EQ(m().rom_selected, 1);
  EXPECT_STREQ(m().rom_display_name, "headered.smc");
  EXPECT_STREQ(m().rom_size_label, "4.00 MB (32 Mbit)");  // 4,194,816 bytes
  EXPECT_STREQ(m().rom_sha1, sha1.c_str());
  EXPECT_EQ(m().sha256_ok, 1);
  EXPECT_EQ(m().sha1_ok, 1);  // upper-case expectation
  EXPECT_EQ(launcher_model_rom_verified(&m()), 1);

  launcher_model_set_rom(&m(), bare.c_str());
  EXPECT_EQ(launcher_model_rom_verified(&m()), 1);

  // A 41-character expectation never matches.
  std::string sha1_long = sha1 + "0";
  const char* long_list[] = {sha1_long.c_str()};
  cfg.expected_sha1 = long_list;
  launcher_model_init(&m(), nullptr, &cfg, bare.c_str());
  EXPECT_EQ(m().sha256_ok, 1);
  EXPECT_EQ(m().sha1_ok, 0);
  EXPECT_EQ(launcher_model_rom_verified(&m()), 0);
}

TEST_F(RomSelect, FailuresKeepTheSelectionWithClearFlags) {
  TrovikLauncherCConfig cfg{};
  cfg.crc32_expected = 1;
  cfg.expected_crc32 = 0x12345678;
  launcher_model_init(&m(), nullptr, &cfg, nullptr);
  EXPECT_EQ(m().rom_selected, 0);
  EXPECT_STREQ(m().rom_display_name, "(none)");
  EXPECT_STREQ(m().rom_size_label, "--");

  std::string missing = dir_ / "missing.sfc";
  launcher_model_set_rom(&m(), missing.c_str());
  EXPECT_EQ(m().rom_selected, 1);
  EXPECT_STREQ(m().rom_size_label, "--");
  EXPECT_EQ(launcher_model_rom_verified(&m()), 0);

  std::string empty = dir_ / "empty.sfc";
  write_bytes(empty, {});
  launcher_model_set_rom(&m(), empty.c_str());
  EXPECT_STREQ(m().rom_size_label, "--");
  EXPECT_EQ(m().crc32_ok, 0);

  // A companion file with no media: the selection stays, the error is set.
  launcher_model_set_rom(&m(), (dir_ / "TRACK.SBI").c_str());
  EXPECT_STREQ(m().rom_path, empty.c_str());
  EXPECT_STREQ(m().job_error, "Select a supported disc first, then select its matching SBI file.");

  // A path that does not fit is refused, not cut.
  std::string longer = dir_ / (std::string(600, 'x') + ".sfc");
  launcher_model_set_rom(&m(), longer.c_str());
  EXPECT_STREQ(m().rom_path, empty.c_str());
  EXPECT_NE(std::string(m().job_error).find("too long"), std::string::npos);

  launcher_model_set_rom(&m(), "");
  EXPECT_EQ(m().rom_selected, 0);
  EXPECT_STREQ(launcher_model_effective_rom_path(&m()), "");
  EXPECT_STREQ(launcher_model_effective_rom_path(nullptr), "");
}

TEST_F(RomSelect, CacheFilePersistence) {
  std::vector<uint8_t> image = pattern_bytes(1 << 20, 3);
  std::string rom = dir_ / "game.sfc";
  write_bytes(rom, image);
  uint8_t sha[32];
  zazoviru_sha256_compute(image.data(), image.size(), sha);
  uint8_t wrong[32] = {1};
  TrovikLauncherCConfig cfg{};
  cfg.expected_sha256 = &wrong;
  cfg.sha256_count = 1;

  // An image that fails its digest is not remembered.
  launcher_model_init(&m(), nullptr, &cfg, rom.c_str());
  launcher_model_commit(&m(), nullptr);
  EXPECT_EQ(read_text(work_ + "/rom.cfg"), "<missing>");

  // A verified one is, with a null output record, in both folders.
  cfg.expected_sha256 = &sha;
  launcher_model_init(&m(), nullptr, &cfg, rom.c_str());
  TrovikLauncherCSettings out{};
  m().settings.volume = 42;
  launcher_model_commit(&m(), &out);
  EXPECT_EQ(out.volume, 42);
  EXPECT_EQ(read_text(work_ + "/rom.cfg"), rom + "\n");
  EXPECT_EQ(read_text(exe_ + "/rom.cfg"), rom + "\n");

  // No expectation at all: never verified, still remembered.
  std::remove((work_ + "/rom.cfg").c_str());
  TrovikLauncherCConfig plain{};
  launcher_model_init(&m(), nullptr, &plain, rom.c_str());
  EXPECT_EQ(launcher_model_rom_verified(&m()), 0);
  launcher_model_commit(&m(), nullptr);
  EXPECT_EQ(read_text(work_ + "/rom.cfg"), rom + "\n");

  // The next run finds it through the cache, CR LF and all.
  write_text(work_ + "/rom.cfg", rom + "\r\n");
  launcher_model_init(&m(), nullptr, &cfg, (dir_ / "gone.sfc").c_str());
  EXPECT_STREQ(m().rom_path, rom.c_str());
  EXPECT_EQ(launcher_model_rom_verified(&m()), 1);

  // A cache naming a missing image is passed over for the executable's one.
  write_text(work_ + "/rom.cfg", dir_ / "gone.sfc");
  write_text(exe_ + "/rom.cfg", rom + "\n");
  char got[1024] = "";
  EXPECT_TRUE(lm_try_cached_rom_name("rom.cfg", got));
  EXPECT_STREQ(got, rom.c_str());
  std::remove((exe_ + "/rom.cfg").c_str());
  EXPECT_FALSE(lm_try_cached_rom_name("rom.cfg", got));

  // A launcher started with no image over a rom.cfg whose image is gone (or
  // a folder in its place) says so where "No ROM loaded" shows, and on
  // standard error.
  for (const std::string& gone : {dir_ / "gone.sfc", dir_.path}) {
    SCOPED_TRACE(gone);
    write_text(work_ + "/rom.cfg", gone + "\n");
    testing::internal::CaptureStderr();
    launcher_model_init(&m(), nullptr, &cfg, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m().rom_selected, 0);
    const std::string said = "rom.cfg names " + gone + ", which cannot be read (";
    EXPECT_EQ(std::string(m().job_error).rfind(said, 0), 0u) << m().job_error;
    EXPECT_NE(std::string(m().job_error).find("). Browse picks the image."), std::string::npos)
        << m().job_error;
    EXPECT_EQ(err.rfind("[vui] " + said, 0), 0u) << err;
  }
  // A remembered image that is there: nothing to say.
  write_text(work_ + "/rom.cfg", rom + "\n");
  launcher_model_init(&m(), nullptr, &cfg, nullptr);
  EXPECT_STREQ(m().rom_path, rom.c_str());
  EXPECT_STREQ(m().job_error, "");
}

TEST(RomPathHelpers, CandidatePathsStemsAndNames) {
  char buf[64];
  EXPECT_TRUE(lm_cache_candidate_path("/opt/game", "rom.cfg", buf, sizeof buf));
  EXPECT_STREQ(buf, "/opt/game/rom.cfg");
  EXPECT_TRUE(lm_cache_candidate_path("/opt/game", "c:x", buf, sizeof buf));
  EXPECT_STREQ(buf, "c:x");
  EXPECT_TRUE(lm_cache_candidate_path("/opt/game", "sub/rom.cfg", buf, sizeof buf));
  EXPECT_STREQ(buf, "sub/rom.cfg");
  EXPECT_TRUE(lm_cache_candidate_path(nullptr, "rom.cfg", buf, sizeof buf));
  EXPECT_STREQ(buf, "rom.cfg");
  EXPECT_FALSE(lm_cache_candidate_path("/opt", "", buf, sizeof buf));
  EXPECT_FALSE(lm_cache_candidate_path(std::string(70, 'd').c_str(), "rom.cfg", buf, sizeof buf));

  char stem[128];
  EXPECT_EQ(lm_path_stem("/a/b.c/Game Disc.CUE", stem), 9);
  EXPECT_STREQ(stem, "game disc");
  EXPECT_EQ(lm_path_stem("C:\\x\\.hidden", stem), 7);
  EXPECT_STREQ(stem, ".hidden");
  EXPECT_TRUE(lm_same_cache_name("/x/ROM.CFG", "rom.cfg"));
  EXPECT_FALSE(lm_same_cache_name("", "rom.cfg"));
  EXPECT_TRUE(lps_streq_ci("Genesis", "GENESIS"));
  EXPECT_FALSE(lps_streq_ci("Genesis ", "GENESIS"));
}
