// Package export and digest: byte-stable stored archives in component and
// UTF-16 order, readable by outside tools and by our own install.
#include "tests/mod_archives/archive_test_util.h"

using namespace RERIReriru;

namespace {

std::vector<uint8_t> pack(const fs::path& folder, std::string* error = nullptr) {
  std::vector<uint8_t> bytes;
  std::string e;
  bool ok = zip_store_tree(folder, bytes, &e);
  if (error) *error = ok ? std::string() : e;
  return ok ? bytes : std::vector<uint8_t>{};
}

// Entry names in archive order, read from the central directory.
std::vector<std::string> names_of(const std::vector<uint8_t>& zip) {
  std::vector<std::string> out;
  size_t end = zip.size() - 22;
  size_t n = zip[end + 10] | (zip[end + 11] << 8);
  size_t at = zip[end + 16] | (zip[end + 17] << 8) | (zip[end + 18] << 16) | (size_t{zip[end + 19]} << 24);
  for (size_t i = 0; i < n; ++i) {
    size_t len = zip[at + 28] | (zip[at + 29] << 8);
    out.emplace_back(reinterpret_cast<const char*>(zip.data() + at + 46), len);
    at += 46 + len;
  }
  return out;
}

struct Export : RuntimeFixture {};

TEST_F(Export, SingleEmptyManifestIsTheMinimalArchive) {
  fs::path pkg = dir / "p";
  write_bytes(pkg / "manifest.toml", "");
  std::vector<uint8_t> zip = pack(pkg);
  ASSERT_EQ(zip.size(), 124u);
  const uint8_t local[] = {0x50, 0x4B, 0x03, 0x04, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(local), std::end(local), zip.begin()));
  EXPECT_EQ(zip[30 + 13 + 4], 20);  // version made by
  EXPECT_EQ(zip[124 - 22], 0x50);
  EXPECT_EQ(zip[124 - 22 + 10], 1);   // entries
  EXPECT_EQ(zip[124 - 22 + 12], 59);  // directory size
  EXPECT_EQ(zip[124 - 22 + 16], 43);  // directory offset
}

TEST_F(Export, SameContentGivesSameBytesInComponentAndUtf16Order) {
  fs::path a = dir / "a", b = dir / "b";
  // U+1F600 (units 0xD83D 0xDE00) sorts before U+FF01 in UTF-16, after it in bytes.
  const std::vector<std::string> files = {"a-b/x.txt", "a/x.txt", "manifest.toml", "z", "\xEF\xBC\x81.txt",
                                          "\xF0\x9F\x98\x80.txt", "a/deep/y.txt"};
  for (const std::string& f : files) write_bytes(a / f, "content of " + f);
  for (auto it = files.rbegin(); it != files.rend(); ++it) write_bytes(b / *it, "content of " + *it);
  fs::create_directories(a / "empty" / "nested");
  fs::last_write_time(b / "z", fs::file_time_type::clock::now() - std::chrono::hours(48));
  std::vector<uint8_t> first = pack(a), second = pack(b);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, pack(a));
  EXPECT_EQ(names_of(first), (std::vector<std::string>{"a/deep/y.txt", "a/x.txt", "a-b/x.txt", "manifest.toml", "z",
                                                       "\xF0\x9F\x98\x80.txt", "\xEF\xBC\x81.txt"}));
  // Outside readers agree.
  fs::path file = dir / "out.zip";
  write_bytes(file, std::string(first.begin(), first.end()));
  EXPECT_EQ(run_quiet(dir.path, "unzip -t -qq " + shell_quote(file.string())), 0) << read_bytes(dir / "cmd.log");
  EXPECT_EQ(run_python(dir.path,
                       "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                       "assert z.read('a/x.txt') == b'content of a/x.txt'\n"
                       "assert all(i.compress_type == 0 and not i.extra for i in z.infolist())\n",
                       shell_quote(file.string())),
            0)
      << read_bytes(dir / "cmd.log");
}

TEST_F(Export, Failures) {
  std::string error;
  fs::path empty = dir / "empty";
  fs::create_directories(empty / "x" / "y");
  pack(empty, &error);
  EXPECT_EQ(error, "package directory is empty");
  pack(dir / "missing", &error);
  EXPECT_EQ(error.rfind("cannot walk the package: ", 0), 0u) << error;
  fs::path many = dir / "many";
  for (int i = 0; i < 4096; ++i) write_bytes(many / std::to_string(i), "");
  EXPECT_FALSE(pack(many, &error).empty()) << error;
  write_bytes(many / "4096", "");
  pack(many, &error);
  EXPECT_EQ(error, "package has too many files");
  fs::path ctl = dir / "ctl";
  write_bytes(ctl / "bad\nname", "");
  pack(ctl, &error);
  EXPECT_EQ(error, "unsafe path in package: bad\nname");
}

TEST_F(Export, LinkedFilesKeepTheirOwnNameAndLinkedFoldersAreNotEntered) {
  fs::path pkg = dir / "p";
  write_bytes(pkg / "manifest.toml", "m");
  write_bytes(pkg / "b.txt", "target");
  write_bytes(dir / "outside" / "secret.txt", "outside");
  fs::create_symlink("b.txt", pkg / "a.txt");
  fs::create_symlink(dir / "outside", pkg / "linked");
  fs::create_symlink(dir / "outside" / "secret.txt", pkg / "s.txt");
  std::vector<uint8_t> zip = pack(pkg);
  EXPECT_EQ(names_of(zip), (std::vector<std::string>{"a.txt", "b.txt", "manifest.toml", "s.txt"}));
  std::string text(zip.begin(), zip.end());
  EXPECT_NE(text.find("outside"), std::string::npos);  // the linked file's bytes
}

TEST_F(Export, InstallOfAnExportReproducesTheFolderAndDigestsAreMemoised) {
  fs::path v = install(root(), "demo", "1.0.0", manifest_head());
  write_bytes(v / "data" / "a.bin", std::string(3000, '\x01'));
  write_bytes(v / "b.txt", "bee");
  init();
  uint8_t* blob = nullptr;
  int32_t length = 0;
  char digest[65], error[128];
  ASSERT_EQ(snes_mod_runtime_export_package_c("demo", "1.0.0", &blob, &length, digest, sizeof digest, error,
                                              sizeof error),
            1)
      << error;
  std::string bytes(reinterpret_cast<char*>(blob), static_cast<size_t>(length));
  snes_mod_runtime_free_blob_c(blob);
  EXPECT_EQ(digest, sha256_hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  char memo[65];
  ASSERT_EQ(snes_mod_runtime_package_digest_c("demo", "", memo, sizeof memo), 1);
  EXPECT_STREQ(memo, digest);
  EXPECT_EQ(snes_mod_runtime_package_digest_c("demo", nullptr, nullptr, 0), 1);
  char small[64] = "x";
  EXPECT_EQ(snes_mod_runtime_package_digest_c("demo", "1.0.0", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  // Into another mod folder: the same files come back.
  fs::path copy = dir / "copy.snesmod";
  write_bytes(copy, bytes);
  Runtime other;
  other.root = dir / "other";
  std::string id, ver, err;
  ASSERT_TRUE(install_archive(other, copy, id, ver, &err, false)) << err;
  fs::path back = other.root / "packages" / "demo" / "1.0.0";
  EXPECT_EQ(tree_listing(back), tree_listing(v));
  for (const std::string& rel : tree_listing(v))
    if (fs::is_regular_file(v / rel)) {
      EXPECT_EQ(read_bytes(back / rel), read_bytes(v / rel)) << rel;
    }
  // A failed digest stays failed until the runtime starts again.
  EXPECT_EQ(snes_mod_runtime_package_digest_c("demo", "9.9", memo, sizeof memo), 0);
  EXPECT_EQ(state().digest_memo.count({"demo", "9.9"}), 1u);
}

TEST_F(Export, ExportArgumentsAndRefusals) {
  install(root(), "demo", "1.0.0", manifest_head());
  init();
  uint8_t* blob = reinterpret_cast<uint8_t*>(1);
  int32_t length = 5;
  char error[128], digest[64];
  struct Case {
    const char* id;
    const char* version;
    bool with_length;
    const char* message;
  } cases[] = {
      {"demo", "1.0.0", false, "bad arguments"},
      {nullptr, "1.0.0", true, "bad arguments"},
      {"nope", "1.0.0", true, "not installed: nope"},
      {"demo", "2.0", true, "demo is not installed at version 2.0"},
      {"demo", "1.0.0", true, "digest buffer too small"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snes_mod_runtime_export_package_c(c.id, c.version, &blob, c.with_length ? &length : nullptr, digest,
                                                sizeof digest, error, sizeof error),
              0);
    EXPECT_STREQ(error, c.message);
    EXPECT_EQ(blob, nullptr);
  }
  state() = Runtime{};
  EXPECT_EQ(snes_mod_runtime_export_package_c("demo", "1.0.0", &blob, &length, nullptr, 0, error, sizeof error), 0);
  EXPECT_STREQ(error, "mod runtime is not initialized");
}

TEST_F(Export, InstallAndRemoveForgetTheRememberedDigest) {
  install(root(), "demo", "1.0.0", manifest_head());
  init();
  std::string before;
  ASSERT_TRUE(package_digest(state(), "demo", "1.0.0", before));
  fs::path src = dir / "src";
  write_bytes(src / "manifest.toml", manifest_head());
  write_bytes(src / "extra.txt", "new");
  std::vector<uint8_t> bytes = pack(src);
  std::string hex = sha256_hex(bytes.data(), bytes.size());
  std::string id, ver, err;
  write_bytes(dir / "new.snesmod", std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(install_archive(state(), dir / "new.snesmod", id, ver, &err, true)) << err;
  ASSERT_TRUE(scan(state(), &err)) << err;
  std::string after;
  ASSERT_TRUE(package_digest(state(), "demo", "1.0.0", after));
  EXPECT_NE(after, before);
  EXPECT_EQ(after, hex);
}

}  // namespace
