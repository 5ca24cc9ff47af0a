// ROM patch preparation with IPS, IPS32 and BPS patches made here, the
// cache naming rules, and the MSU-1 patch offer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../launcher_core/core_test_util.h"
#include "base/crc32.h"
#include "base/file_replace.h"
#include "launcher/jobs/launcher_patch_prep.h"
#include "base/sha1.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

Bytes image_bytes() {
  Bytes b(64 * 1024, 0);
  for (size_t i = 0; i < b.size(); ++i) b[i] = (char)(i * 7 + (i >> 8));
  return b;
}

std::string sha1_of(const Bytes& b) {
  uint8_t d[20];
  char hex[41];
  zazoviru_sha1_compute(reinterpret_cast<const uint8_t*>(b.data()), b.size(), d);
  zazoviru_sha1_hex(d, hex);
  return hex;
}

void put_be(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back((char)(v >> (8 * i)));
}

// One data record at offset; width 3 = IPS, 4 = IPS32.
Bytes ips(int width, uint64_t offset, const Bytes& data) {
  Bytes p = width == 3 ? "PATCH" : "IPS32";
  put_be(p, offset, width);
  put_be(p, data.size(), 2);
  p += data;
  p += width == 3 ? "EOF" : "EEOF";
  return p;
}

void put_number(Bytes& b, uint64_t v) {
  for (;;) {
    uint8_t x = v & 0x7F;
    v >>= 7;
    if (!v) {
      b.push_back((char)(x | 0x80));
      return;
    }
    b.push_back((char)x);
    --v;
  }
}

void put_le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((char)(v >> (8 * i)));
}

uint32_t crc(const Bytes& b) { return zazoviru_crc32_compute(reinterpret_cast<const uint8_t*>(b.data()), b.size()); }

// Source read up to offset, the new bytes, source read for the rest.
Bytes bps(const Bytes& source, uint64_t offset, const Bytes& data) {
  Bytes target = source;
  target.replace(offset, data.size(), data);
  Bytes p = "BPS1";
  put_number(p, source.size());
  put_number(p, target.size());
  put_number(p, 0);
  put_number(p, (offset - 1) << 2 | 0);
  put_number(p, (data.size() - 1) << 2 | 1);
  p += data;
  put_number(p, (source.size() - offset - data.size() - 1) << 2 | 0);
  put_le32(p, crc(source));
  put_le32(p, crc(target));
  put_le32(p, crc(p));
  return p;
}

class PatchPrep : public LauncherCoreTest {
 protected:
  void SetUp() override {
    LauncherCoreTest::SetUp();
    source_ = image_bytes();
    image_ = dir_ / "game.sfc";
    write(image_, source_);
    cache_ = dir_ / "cache";
    source_sha1_ = sha1_of(source_);
    expected_sha1_[0] = source_sha1_.c_str();
    cfg_.rom_patch_offered = 1;
    cfg_.rom_patch_cache_dir = cache_.c_str();
    cfg_.expected_sha1 = expected_sha1_;
    cfg_.sha1_count = 1;
  }
  static void write(const std::string& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  void init() { launcher_model_init(&m(), nullptr, &cfg_, image_.c_str()); }
  std::string patch_file(const Bytes& p) {
    std::string path = dir_ / ("patch" + std::to_string(++patches_) + ".bin");
    write(path, p);
    return path;
  }
  bool no_temporary_files() {
    if (!fs::exists(cache_)) return true;
    for (const auto& e : fs::directory_iterator(cache_))
      if (e.path().extension() == ".tmp" || file_replace_is_temp(e.path().filename().c_str())) return false;
    return true;
  }

  TrovikLauncherCConfig cfg_{};
  Bytes source_;
  std::string image_, cache_, source_sha1_;
  const char* expected_sha1_[1] = {nullptr};
  int patches_ = 0;
};

}  // namespace

TEST_F(PatchPrep, EveryFormatIsPublishedUnderBothDigests) {
  Bytes change = "PATCHED BYTES";
  Bytes target = source_;
  target.replace(0x1234, change.size(), change);
  struct Case {
    const char* name;
    Bytes patch;
  } cases[] = {
      {"IPS", ips(3, 0x1234, change)},
      {"IPS32", ips(4, 0x1234, change)},
      {"BPS", bps(source_, 0x1234, change)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    std::string path = patch_file(c.patch);
    launcher_model_set_rom_patch(&m(), path.c_str());
    ASSERT_EQ(m().settings.rom_patch_enabled, 1);
    ASSERT_TRUE(launcher_model_prepare_rom_patch(&m())) << m().rom_patch_message;
    std::string name = cache_ + "/" + source_sha1_ + "-" + sha1_of(c.patch) + ".sfc";
    EXPECT_STREQ(m().patched_rom_path, name.c_str());
    EXPECT_EQ(testdir::read_file(name).value_or(""), target);
    EXPECT_STREQ(m().patched_rom_sha1, sha1_of(target).c_str());
    EXPECT_STREQ(m().settings.rom_patch_sha1, sha1_of(target).c_str());
    char crc_text[9];
    std::snprintf(crc_text, sizeof crc_text, "%08x", crc(target));
    EXPECT_STREQ(m().settings.rom_patch_crc32, crc_text);
    EXPECT_STREQ(m().settings.rom_patch_source, image_.c_str());
    EXPECT_STREQ(m().rom_patch_message, "Patch prepared and checksum-verified.");
    EXPECT_STREQ(launcher_model_effective_rom_path(&m()), name.c_str());
    EXPECT_TRUE(no_temporary_files());
    // Preparing again rewrites the same file.
    EXPECT_TRUE(launcher_model_prepare_rom_patch(&m()));
  }
}

TEST_F(PatchPrep, RefusalsLeaveNothingPublished) {
  std::string good = patch_file(ips(3, 0x10, "ok"));
  struct Case {
    const char* name;
    bool verified;
    const char* expected_sha1;
    std::string patch;
    const char* message;
  } cases[] = {
      {"unverified source", false, nullptr, good, "The source ROM must verify before applying a patch."},
      {"unreadable patch", true, nullptr, dir_ / "absent.ips", "Could not read the source ROM or patch file."},
      {"broken patch", true, nullptr, patch_file("PATCH\x00\x00"),
       "Patch rejected: wrong source, invalid data, or checksum failure."},
      {"BPS for another source", true, nullptr, patch_file(bps(Bytes(source_.size(), 'q'), 8, "zz")),
       "Patch rejected: wrong source, invalid data, or checksum failure."},
      {"IPS32 past the output cap", true, nullptr, patch_file(ips(4, 64u << 20, "x")),
       "Patch rejected: wrong source, invalid data, or checksum failure."},
      {"another patch release", true, "0000000000000000000000000000000000000000", good,
       "This executable was built for a different patch release."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cfg_.sha1_count = c.verified ? 1 : 0;
    cfg_.rom_patch_expected_sha1 = c.expected_sha1;
    init();
    launcher_model_set_rom_patch(&m(), c.patch.c_str());
    EXPECT_FALSE(launcher_model_prepare_rom_patch(&m()));
    EXPECT_STREQ(m().rom_patch_message, c.message);
    EXPECT_STREQ(m().patched_rom_path, "");
    EXPECT_TRUE(!fs::exists(cache_) || fs::is_empty(cache_));
  }
  // Off or not offered: play goes on with the source itself.
  cfg_.sha1_count = 1;
  cfg_.rom_patch_expected_sha1 = nullptr;
  init();
  EXPECT_TRUE(launcher_model_prepare_rom_patch(&m()));
  EXPECT_STREQ(m().settings.rom_patch_source, image_.c_str());
  launcher_model_toggle_rom_patch(&m());
  EXPECT_STREQ(m().rom_patch_message, "Select a patch file first.");
  EXPECT_TRUE(launcher_model_prepare_rom_patch(nullptr));
}

TEST_F(PatchPrep, CacheAndMsu1Names) {
  char out[600];
  const char* s = "aaaa", *p = "bbbb";
  struct Case {
    const char* dir;
    const char* source;
    const char* expected;
  } cases[] = {
      {"/cache", "/roms/game.sfc", "/cache/aaaa-bbbb.sfc"},
      {"/cache/", "/roms/game.SMC", "/cache/aaaa-bbbb.SMC"},
      {"C:\\cache\\", "C:\\roms\\game.sfc", "C:\\cache\\aaaa-bbbb.sfc"},
      {"", "game", "/aaaa-bbbb.rom"},
      {"/c", "/roms.d/game", "/c/aaaa-bbbb.rom"},
      {"/c", "/roms/game.abcdefghijkl", "/c/aaaa-bbbb.rom"},  // 13 characters with the dot
      {"/c", "/roms/game.abcdefghijk", "/c/aaaa-bbbb.abcdefghijk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(lm_rom_patch_cache_name(c.dir, s, p, c.source, out, sizeof out));
    EXPECT_STREQ(out, c.expected);
  }
  std::string deep = "/" + std::string(500, 'd');
  EXPECT_FALSE(lm_rom_patch_cache_name(deep.c_str(), s, p, "/g.sfc", out, sizeof out));

  ASSERT_TRUE(lm_msu1_image_name("/roms/Game.v2.sfc", out, sizeof out));
  EXPECT_STREQ(out, "/roms/Game.v2.msu1.sfc");
  ASSERT_TRUE(lm_msu1_image_name("game", out, sizeof out));
  EXPECT_STREQ(out, "game.msu1");
}

TEST_F(PatchPrep, Msu1OfferWritesBesideTheImage) {
  std::string patch = patch_file(ips(3, 0x20, "MSU1"));
  cfg_.msu1_offered = 1;
  cfg_.msu1_patch_path = patch.c_str();
  cfg_.crc32_expected = 1;
  cfg_.expected_crc32 = crc(source_);
  init();
  ASSERT_TRUE(m().msu1_offer_open);
  testing::internal::CaptureStderr();
  launcher_model_apply_msu1_patch(&m());
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = dir_ / "game.msu1.sfc";
  EXPECT_NE(err.find("launcher: wrote MSU-1 patched ROM: " + out), std::string::npos) << err;
  Bytes target = source_;
  target.replace(0x20, 4, "MSU1");
  EXPECT_EQ(testdir::read_file(out).value_or(""), target);
  EXPECT_STREQ(m().rom_path, out.c_str());
  EXPECT_TRUE(m().msu1_offer_answered);
  EXPECT_FALSE(m().msu1_offer_open);

  // A broken patch keeps the offer open; skipping answers it.
  write(patch, "PATCH\x00");
  init();
  ASSERT_TRUE(m().msu1_offer_open);
  testing::internal::CaptureStderr();
  launcher_model_apply_msu1_patch(&m());
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("launcher: IPS patch failed (" + patch + ")"), std::string::npos) << err;
  EXPECT_TRUE(m().msu1_offer_open);
  launcher_model_skip_msu1_patch(&m());
  EXPECT_FALSE(m().msu1_offer_open);
  EXPECT_TRUE(m().msu1_offer_answered);
}
