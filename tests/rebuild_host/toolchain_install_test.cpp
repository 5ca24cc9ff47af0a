// Installing the pinned toolchain: downloaded from a loopback server (plain
// http is allowed there only by the test switch), verified before anything
// is unpacked, hostile archives refused before a byte is written, and the
// swap that keeps an old pack until the new one is in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "host/rebuild/rerireriru_codegen_host_internal.h"
#include "base/sha256.h"
#include "rebuild_fixture.h"
#include "tests/common/test_dir.h"

namespace {

std::string sha_hex(const std::string& bytes) {
  uint8_t d[32];
  sha256_compute(bytes.data(), bytes.size(), d);
  char hex[65];
  for (int i = 0; i < 32; ++i) std::snprintf(hex + i * 2, 3, "%02x", d[i]);
  return hex;
}

struct Install : ::testing::Test {
  void SetUp() override { host_download_allow_loopback_http_for_tests(true); }
  void TearDown() override { host_download_allow_loopback_http_for_tests(false); }
  HostEnv base() const {
    const char* path = std::getenv("PATH");
    return {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "PALVEX_TOOLCHAIN_CACHE=" + (d / "cache")};
  }
  std::vector<std::string> cache_names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(d / "cache", ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  testdir::TempDir d;
};

TEST_F(Install, DownloadsVerifiesAndSwapsInThePinnedPack) {
  std::string good = make_zip(pack_items("1.4.0"));
  std::string evil = make_zip(pack_items("6.6.6"));
  LoopbackServer server({{"/pack.zip", good}, {"/evil.zip", evil}});
  std::vector<std::pair<float, std::string>> reports;
  auto progress = [](void* user, float v, const char* text) {
    static_cast<std::vector<std::pair<float, std::string>>*>(user)->push_back({v, text ? text : ""});
  };
  HostToolchainPin pin{"1.4.0", server.url("/pack.zip"), sha_hex(good)};
  std::string why;
  HostEnv no_tools = {"PATH=/nowhere", "PALVEX_TOOLCHAIN_CACHE=" + (d / "cache")};
  // Without tools on PATH the ensure must install; curl is found through the caller's PATH.
  ASSERT_EQ(host_ensure_toolchain(base(), "", "", pin, 2, nullptr, &why, progress, &reports), 1) << why;
  EXPECT_TRUE(host_pack_has_cmake(d / "cache/latest"));
  EXPECT_TRUE(std::filesystem::is_regular_file(d / "cache/latest/.rerireriru-pack"));
  EXPECT_EQ(host_read_pack_version(d / "cache/latest"), "1.4.0");
  EXPECT_EQ(cache_names(), (std::vector<std::string>{"dl", "latest"}));  // no staging left, zip deleted
  EXPECT_TRUE(std::filesystem::is_empty(d / "cache/dl"));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().second, "Downloading toolchain update…");
  EXPECT_EQ(reports.back().second, "Toolchain ready");
  HostTools tools;
  host_resolve_tools(no_tools, "", "", &tools, &why);  // no python on this PATH; the pack is still found
  EXPECT_EQ(tools.root, d / "cache/latest");

  // A server answering with other bytes under the pinned address: refused,
  // and the installed pack is untouched.
  HostToolchainPin wrong{"1.4.0", server.url("/evil.zip"), sha_hex(good)};
  EXPECT_EQ(host_ensure_toolchain(base(), "", "", wrong, 2, nullptr, &why, nullptr, nullptr), 0);
  EXPECT_NE(why.find("SHA-256 does not match"), std::string::npos) << why;
  EXPECT_EQ(host_read_pack_version(d / "cache/latest"), "1.4.0");
  EXPECT_EQ(cache_names(), (std::vector<std::string>{"dl", "latest"}));

  // A missing file fails with curl's status; an address that is not https
  // (the switch off) is never fetched.
  HostToolchainPin gone{"1.4.0", server.url("/gone.zip"), sha_hex(good)};
  EXPECT_EQ(host_ensure_toolchain(base(), "", "", gone, 2, nullptr, &why, nullptr, nullptr), 0);
  EXPECT_NE(why.find("Toolchain download failed (curl exit 22)"), std::string::npos) << why;
  host_download_allow_loopback_http_for_tests(false);
  int before = server.requests();
  EXPECT_EQ(host_ensure_toolchain(base(), "", "", pin, 2, nullptr, &why, nullptr, nullptr), 0);
  EXPECT_EQ(why, "The toolchain address must use https.");
  EXPECT_EQ(server.requests(), before);
  HostToolchainPin unpinned{"1.4.0", pin.url, ""};
  EXPECT_EQ(host_ensure_toolchain(base(), "", "", unpinned, 2, nullptr, &why, nullptr, nullptr), 0);
  EXPECT_NE(why.find("No pinned toolchain download"), std::string::npos) << why;
}

TEST_F(Install, HostileArchivesAreRefusedBeforeAnythingIsWritten) {
  std::filesystem::create_directories(d / "cache");
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
    const char* reason;
  } cases[] = {
      {"parent", {{"cmake-clang-v1/bin/cmake", "x", 0100755}, {"cmake-clang-v1/../../escape", "x"}}, "Unsafe path"},
      {"inner parent", {{"a/../../b", "x"}}, "Unsafe path"},
      {"absolute", {{"/tmp/rerireriru-escape", "x"}}, "Unsafe path"},
      {"backslash", {{"..\\escape", "x"}}, "Unsafe path"},
      {"link", {{"cmake-clang-v1/bin/cmake", "x", 0100755}, {"cmake-clang-v1/bin/ln", "/etc", 0120777}}, "link"},
      {"device", {{"fifo", "", 010644}}, "special file"},
      {"no pack", {{"readme.txt", "hello"}}, "did not contain a cmake-clang-v1 pack"},
  };
  for (const Case& c : cases) {
    std::string zip = d.write(std::string("hostile-") + c.what + ".zip", make_zip(c.items));
    std::string why;
    EXPECT_FALSE(host_install_archive(zip, "", d / "cache", "offline", &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_TRUE(cache_names().empty()) << c.what;  // nothing unpacked, no staging left
  }
  EXPECT_FALSE(std::filesystem::exists(d / "escape"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/rerireriru-escape"));
  std::string why;
  std::string damaged = d.write("damaged.zip", make_zip(pack_items("1")).substr(0, 40));
  EXPECT_FALSE(host_install_archive(damaged, "", d / "cache", "offline", &why));
  EXPECT_FALSE(host_install_archive(d / "none.zip", "", d / "cache", "offline", &why));
  EXPECT_EQ(why, "Toolchain zip not found: " + (d / "none.zip"));
}

TEST_F(Install, LocalZipReplacesOnlyAPackThisProgramMarked) {
  std::string v1 = d.write("v1.zip", make_zip(pack_items("1.0")));
  std::string v2 = d.write("v2.zip", make_zip(pack_items("2.0")));
  std::string why;
  ASSERT_TRUE(host_install_archive(v1, "", d / "cache", "offline", &why)) << why;
  struct stat st;
  ASSERT_EQ(stat((d / "cache/offline/bin/cmake").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);  // the executable bit survives
  ASSERT_TRUE(host_install_archive(v2, "", d / "cache", "offline", &why)) << why;
  EXPECT_EQ(host_read_pack_version(d / "cache/offline"), "2.0");
  EXPECT_EQ(cache_names(), (std::vector<std::string>{"offline"}));  // the old one went, it was ours

  // A deflated archive made by another ZIP writer (the fuzz seed) installs too.
  std::string deflated = std::string(KAVOSET_TEST_DATA_DIR) + "/../../fuzz/corpus/rebuild_archive/pack.zip";
  ASSERT_TRUE(host_install_archive(deflated, "", d / "other", "offline", &why)) << why;
  EXPECT_TRUE(host_pack_has_cmake(d / "other/offline"));
  EXPECT_EQ(*d.read("other/offline/bin/cmake"), "#!/bin/sh\necho cmake\n");

  // A folder in the slot that this program did not unpack is left alone.
  std::filesystem::remove(d / "cache/offline/.rerireriru-pack");
  d.write("cache/offline/players-notes.txt", "mine");
  EXPECT_FALSE(host_install_archive(v1, "", d / "cache", "offline", &why));
  EXPECT_NE(why.find("was not installed by this program"), std::string::npos) << why;
  EXPECT_EQ(*d.read("cache/offline/players-notes.txt"), "mine");
  EXPECT_EQ(cache_names(), (std::vector<std::string>{"offline"}));

  // Through the ensure: mode 0 with a zip installs from it (checked against the
  // pin when there is one); mode 0 without a zip says what to do.
  std::filesystem::remove_all(d / "cache");
  HostEnv env = {"PATH=/nowhere", "PALVEX_TOOLCHAIN_CACHE=" + (d / "cache")};
  HostToolchainPin pin{"2.0", "", "00"};
  EXPECT_EQ(host_ensure_toolchain(env, "", "", pin, 0, v2.c_str(), &why, nullptr, nullptr), 0);
  EXPECT_NE(why.find("SHA-256 does not match"), std::string::npos) << why;
  EXPECT_EQ(host_ensure_toolchain(env, "", "", pin, 0, nullptr, &why, nullptr, nullptr), 0);
  EXPECT_EQ(why.rfind("No portable toolchain found. Enable download, pick a cmake-clang-v1 zip, or set "
                      "PALVEX_TOOLCHAIN_DIR. (cmake was not found",
                      0),
            0u)
      << why;
  EXPECT_EQ(host_ensure_toolchain({"PATH=/nowhere"}, "", "", pin, 1, nullptr, &why, nullptr, nullptr), 0);
  EXPECT_EQ(why, "No writable toolchain cache (set PALVEX_TOOLCHAIN_CACHE).");
}

}  // namespace
