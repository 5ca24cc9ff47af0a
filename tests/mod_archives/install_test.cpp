// ".snesmod" install: archives written by outside tools, the zip-slip table,
// the limits and damaged structures, and the two install entry points.
#include "mods/mod_runtime_host.h"
#include "tests/mod_archives/archive_test_util.h"

using namespace RERIReriru;

namespace {

struct Install : RuntimeFixture {
  // A package folder to archive: manifest, compressible and random data, a
  // nested folder and an empty one.
  fs::path make_source(const std::string& version = "1.0.0") {
    fs::path src = dir / ("src-" + version);
    write_bytes(src / "manifest.toml", manifest_head("demo", version));
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of the readme\n";
    write_bytes(src / "docs" / "readme.txt", text);
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 30000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    write_bytes(src / "data" / "deep" / "noise.bin", noise);
    write_bytes(src / "empty.txt", "");
    fs::create_directories(src / "unused");
    return src;
  }
  fs::path installed(const std::string& version = "1.0.0") const { return root() / "packages" / "demo" / version; }
  // Every regular file's relative name and content.
  static std::map<std::string, std::string> files_of(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const std::string& rel : tree_listing(folder))
      if (fs::is_regular_file(folder / rel)) out[rel] = read_bytes(folder / rel);
    return out;
  }
  std::string manifest() const { return manifest_head(); }
};

TEST_F(Install, ArchivesFromTheZipToolAndZipfile) {
  fs::path src = make_source();
  struct Maker {
    const char* what;
    std::string command;  // run inside the source folder; writes the archive named by $OUT
  } makers[] = {
      {"deflate with directory entries and extra fields", "zip -q -r -9 \"$OUT\" ."},
      {"stored", "zip -q -r -0 \"$OUT\" ."},
      {"entry and archive comments", "zip -q -r \"$OUT\" . && printf 'archive note\\n' | zip -q -z \"$OUT\" && "
                                     "printf 'entry note\\n.\\n' | zip -q -c \"$OUT\" manifest.toml"},
      {"streamed with data descriptors", "zip -q -r -fd - . | cat > \"$OUT\""},
      {"without extra fields", "zip -q -r -X -D \"$OUT\" ."},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.what);
    fs::path archive = dir / "pack.snesmod";
    fs::remove(archive);
    ASSERT_EQ(run_quiet(src, "OUT=" + shell_quote(archive.string()) + "; " + m.command, dir.path), 0)
        << read_bytes(dir / "cmd.log");
    EXPECT_EQ(install_file(archive), "");
    EXPECT_EQ(files_of(installed()), files_of(src));
    EXPECT_TRUE(fs::is_directory(installed() / "unused") || std::string(m.what).find("without") != std::string::npos);
    fs::remove_all(installed());
    expect_no_work_folders();
  }
  fs::path archive = dir / "py.snesmod";
  ASSERT_EQ(python_zip(dir.path, archive, {{"manifest.toml", manifest()}, {"a\\b.txt", "back", true}, {"dir/", "", false}}),
            0);
  EXPECT_EQ(install_file(archive), "");
  EXPECT_EQ(read_bytes(installed() / "a" / "b.txt"), "back");  // '\' is a separator
  EXPECT_TRUE(fs::is_directory(installed() / "dir"));
}

TEST_F(Install, ZipSlipNamesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string name, message;
  } cases[] = {
      {"..\\evil.txt", "unsafe ZIP path: ../evil.txt"},
      {"../evil.txt", "unsafe ZIP path: ../evil.txt"},
      {"a/../../evil.txt", "unsafe ZIP path: a/../../evil.txt"},
      {"C:\\evil.txt", "unsafe ZIP path: C:/evil.txt"},
      {"c:evil.txt", "unsafe ZIP path: c:evil.txt"},
      {"/tmp/evil.txt", "unsafe ZIP path: /tmp/evil.txt"},
      {"\\evil.txt", "unsafe ZIP path: /evil.txt"},
      {"a/..", "unsafe ZIP path: a/.."},
      {"..", "unsafe ZIP path: .."},
      {".", "unsafe ZIP path: ."},
      {"", "unsafe ZIP path: "},
      {"/", "unsafe ZIP path: /"},
      {"a//", "unsafe ZIP path: a//"},
      {std::string("evil.txt\0.png", 13), "unsafe ZIP path: evil.txt?.png"},
      {"line\nbreak.txt", "unsafe ZIP path: line?break.txt"},
      {std::string(513, 'n'), "unsafe ZIP path: " + std::string(513, 'n')},
  };
  std::vector<std::string> before = tree_listing(dir.path);
  for (const Case& c : cases) {
    RawZip z;
    z.entries = {{"manifest.toml", manifest()}, {c.name, "pwned"}};
    EXPECT_EQ(install_bytes(build_raw_zip(z)), c.message) << to_hex(c.name);
    expect_no_work_folders();
  }
  std::vector<std::string> after = tree_listing(dir.path);
  after.erase(std::remove(after.begin(), after.end(), "in.snesmod"), after.end());
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(dir.path.parent_path() / "evil.txt"));
  // Zipfile-written names behave the same.
  fs::path archive = dir / "py.snesmod";
  ASSERT_EQ(python_zip(dir.path, archive, {{"manifest.toml", manifest()}, {"..\\evil.txt", "x"}}), 0);
  EXPECT_EQ(install_file(archive), "unsafe ZIP path: ../evil.txt");
  EXPECT_EQ(safe_archive_name(std::string(512, 'n')), true);
}

TEST_F(Install, DotComponentsAreFoldedAndTheRootManifestIsTheStoredName) {
  RawZip z;
  z.entries = {{"manifest.toml", manifest()}, {"a/./b.txt", "b"}, {"a//c.txt", "c"}};
  EXPECT_EQ(install_bytes(build_raw_zip(z)), "");
  EXPECT_EQ(read_bytes(installed() / "a" / "b.txt"), "b");
  EXPECT_EQ(read_bytes(installed() / "a" / "c.txt"), "c");
  for (const char* name : {"./manifest.toml", "docs/manifest.toml", "manifest.toml/"}) {
    RawZip m;
    m.entries = {{name, std::string(name).back() == '/' ? "" : manifest()}};
    EXPECT_EQ(install_bytes(build_raw_zip(m)), "archive has no root manifest.toml") << name;
  }
  expect_no_work_folders();
}

// Two entries that would land on one path are refused by name before
// anything is unpacked: the last one would otherwise win, a second
// manifest.toml standing in for the first.
TEST_F(Install, TwoEntriesOfOneNameAreRefused) {
  const std::string other = manifest_head("other", "9.9.9");
  struct Case {
    const char* what;
    std::vector<RawEntry> entries;
    std::string message;
  } cases[] = {
      {"a second manifest", {{"manifest.toml", manifest()}, {"x.bin", "x"}, {"manifest.toml", other}},
       "duplicate ZIP entry: manifest.toml"},
      {"the same manifest under a dot name", {{"manifest.toml", manifest()}, {"./manifest.toml", other}},
       "duplicate ZIP entry: ./manifest.toml"},
      {"a backslash spelling", {{"manifest.toml", manifest()}, {"a/b.txt", "1"}, {"a\\b.txt", "2"}},
       "duplicate ZIP entry: a/b.txt"},
      {"a doubled separator", {{"manifest.toml", manifest()}, {"a/b.txt", "1"}, {"a//b.txt", "2"}},
       "duplicate ZIP entry: a//b.txt"},
      {"a folder and a file", {{"manifest.toml", manifest()}, {"a/", ""}, {"a", "file"}}, "duplicate ZIP entry: a"},
  };
  for (const Case& c : cases) {
    RawZip z;
    z.entries = c.entries;
    EXPECT_EQ(install_bytes(build_raw_zip(z)), c.message) << c.what;
    EXPECT_FALSE(fs::exists(root() / "packages" / "demo")) << c.what;
    EXPECT_FALSE(fs::exists(root() / "packages" / "other")) << c.what;
    expect_no_work_folders();
  }
}

TEST_F(Install, StructureAndLimitErrors) {
  auto with = [&](auto change) {
    RawZip z;
    z.entries = {{"manifest.toml", manifest()}, {"x.bin", "payload"}};
    change(z);
    return build_raw_zip(z);
  };
  std::string good = with([](RawZip&) {});
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"short file", "PK\x05\x06", "not a ZIP archive"},
      {"no end record", std::string(100, 'z'), "ZIP end record is missing"},
      {"directory offset wraps in 32 bits", with([](RawZip& z) { z.cd_offset = 0xFFFFFFF0; z.cd_size = 0x20; }),
       "ZIP central directory is invalid"},
      {"directory past the end", with([](RawZip& z) { z.cd_size = 0x10000; }), "ZIP central directory is invalid"},
      {"more entries than recorded", with([](RawZip& z) { z.count = 3; }), "ZIP entry record is invalid"},
      {"entry outside the directory", with([](RawZip& z) { z.cd_offset = 0; }), "ZIP entry record is invalid"},
      {"encrypted", with([](RawZip& z) { z.entries[1].flags = 1; }), "encrypted ZIP entries are not supported"},
      {"method 12", with([](RawZip& z) { z.entries[1].method = 12; }), "ZIP compression method is not supported"},
      {"method 14", with([](RawZip& z) { z.entries[1].method = 14; }), "ZIP compression method is not supported"},
      {"local header offset wraps", with([](RawZip& z) { z.entries[1].local_offset = 0xFFFFFFF0; }),
       "ZIP local entry is invalid"},
      {"local header not at the offset", with([](RawZip& z) { z.entries[1].local_offset = 1; }),
       "ZIP local entry is invalid"},
      {"stored size differs", with([](RawZip& z) { z.entries[1].uncompressed = 3; }),
       "stored ZIP entry has inconsistent size"},
      {"bad checksum", with([](RawZip& z) { z.entries[1].crc = 1; }), "ZIP entry checksum failed: x.bin"},
      {"deflate that does not decode", with([](RawZip& z) { z.entries[1].method = 8; }),
       "cannot inflate ZIP entry: x.bin"},
      {"expanded total above the limit",
       with([](RawZip& z) {
         z.entries[0].uncompressed = 268435456 - 7;
         z.entries[1].uncompressed = 8;
       }),
       "expanded archive exceeds the size limit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(install_bytes(c.bytes), c.message) << c.what;
    expect_no_work_folders();
  }
  // The name running past the file, and the payload running past it.
  std::string truncated = good;
  size_t cd = good.size() - 22 - (46 + 5) - (46 + 13);
  truncated[cd + 28] = '\xFF';
  EXPECT_EQ(install_bytes(truncated), "ZIP entry name is truncated");
  std::string payload = good;
  payload[cd + 46 + 13 + 22] = '\x7F';  // x.bin's sizes: about 8 MiB
  payload[cd + 46 + 13 + 26] = '\x7F';
  EXPECT_EQ(install_bytes(payload), "ZIP entry payload is invalid");
  fs::path upper = dir / "pack.SNESMOD";
  write_bytes(upper, good);
  EXPECT_EQ(install_file(upper), "SNES mod archives must use the .snesmod extension");
  EXPECT_EQ(install_file(dir / "missing.snesmod"), "cannot open " + (dir / "missing.snesmod").string());
  EXPECT_EQ(install_bytes(good), "");
}

TEST_F(Install, EntryCountAndCommentLimits) {
  RawZip z;
  z.entries.push_back({"manifest.toml", manifest()});
  for (int i = 1; i < 4096; ++i) z.entries.push_back({"f/" + std::to_string(i), ""});
  EXPECT_EQ(install_bytes(build_raw_zip(z)), "");
  EXPECT_TRUE(fs::exists(installed() / "f" / "4095"));
  fs::remove_all(installed());
  z.entries.push_back({"f/4096", ""});
  EXPECT_EQ(install_bytes(build_raw_zip(z)), "ZIP central directory is invalid");
  EXPECT_FALSE(fs::exists(installed()));

  RawZip c;
  c.entries = {{"manifest.toml", manifest()}};
  c.comment = std::string(65535, 'c');
  c.comment.replace(100, 4, "PK\x01\x02");
  EXPECT_EQ(install_bytes(build_raw_zip(c)), "");
  fs::remove_all(installed());
  c.comment.clear();
  std::string far = build_raw_zip(c) + std::string(65536, 'j');  // end record 65,558 bytes before the end
  EXPECT_EQ(install_bytes(far), "ZIP end record is missing");
  far.pop_back();
  EXPECT_EQ(install_bytes(far), "");
}

TEST_F(Install, ProviderInstallSelectsTheNewVersionAndNeverReplaces) {
  fs::path src = make_source("2.0.0");
  fs::path archive = dir / "v2.snesmod";
  ASSERT_EQ(run_quiet(src, "zip -q -r " + shell_quote(archive.string()) + " .", dir.path), 0);
  EXPECT_EQ(provider_install(nullptr, nullptr), 0);
  ASSERT_EQ(provider_install(nullptr, archive.c_str()), 1) << state().last_error;
  EXPECT_EQ(state().last_error, "");
  ASSERT_NE(selected_package(state(), "demo"), nullptr);
  EXPECT_EQ(selected_package(state(), "demo")->version, "2.0.0");
  EXPECT_EQ(state().selections["demo"].version, "2.0.0");
  write_bytes(installed("2.0.0") / "local.txt", "mine");
  EXPECT_EQ(provider_install(nullptr, archive.c_str()), 0);
  EXPECT_EQ(state().last_error, "demo 2.0.0 is already installed");
  EXPECT_EQ(read_bytes(installed("2.0.0") / "local.txt"), "mine");
  expect_no_work_folders();
  // A bad manifest is the reader's message, and nothing is left behind.
  RawZip z;
  z.entries = {{"manifest.toml", "format_version = 1\nid = \"Bad Id\"\n"}};
  write_bytes(dir / "bad.snesmod", build_raw_zip(z));
  EXPECT_EQ(provider_install(nullptr, (dir / "bad.snesmod").c_str()), 0);
  EXPECT_FALSE(state().last_error.empty());
  expect_no_work_folders();
}

TEST_F(Install, TheEngineOwnedIdAndUnusableVersionsAreRefused) {
  std::string coverage = manifest_head("rerireriru.diagnostics.coverage", "9.0.0");
  RawZip z;
  z.entries = {{"manifest.toml", coverage}};
  EXPECT_EQ(install_bytes(build_raw_zip(z)),
            "Coverage Capture is an engine-owned mod; it cannot be replaced by a package.");
  EXPECT_FALSE(fs::exists(root() / "packages" / "rerireriru.diagnostics.coverage"));
  std::string error;
  EXPECT_TRUE(scan(state(), &error)) << error;  // the catalog still reads
  expect_no_work_folders();

  // A version that cannot name one folder everywhere is refused by name and
  // leaves nothing behind, not even packages/demo.
  const struct {
    std::string version;
    std::string why;
  } versions[] = {
      {" ", "\" \" (it begins or ends with a blank or a dot)"},
      {"1.0 ", "\"1.0 \" (it begins or ends with a blank or a dot)"},
      {".1", "\".1\" (it begins or ends with a blank or a dot)"},
      {"CON", "\"CON\" (it is a name Windows keeps for a device)"},
      {"lpt3.0", "\"lpt3.0\" (it is a name Windows keeps for a device)"},
      {"1.0\xE2\x80\xAE" "cod.exe", "\"1.0\\xE2\\x80\\xAEcod.exe\" (it holds an invisible formatting character)"},
      {"1.0\xFF", "\"1.0\\xFF\" (it is not UTF-8 text)"},
      // An overlong form of "." or "/", and a surrogate half.
      {"1.0\xC0\xAE", "\"1.0\\xC0\\xAE\" (it is not UTF-8 text)"},
      {"1\xE0\x80\xAF" "0", "\"1\\xE0\\x80\\xAF0\" (it is not UTF-8 text)"},
      {"1.0\xED\xA0\x80", "\"1.0\\xED\\xA0\\x80\" (it is not UTF-8 text)"},
      {"CONIN$", "\"CONIN$\" (it is a name Windows keeps for a device)"},
      {"conout$.1", "\"conout$.1\" (it is a name Windows keeps for a device)"},
      {"COM0", "\"COM0\" (it is a name Windows keeps for a device)"},
      {"lpt0.2", "\"lpt0.2\" (it is a name Windows keeps for a device)"},
      {"COM\xC2\xB9", "\"COM\\xC2\\xB9\" (it is a name Windows keeps for a device)"},
      {"1.0:beta", "\"1.0:beta\" (it holds one of < > : \" | ? *)"},
      // A device name with blanks before its dot; marks that show as
      // nothing (a language tag, a grapheme joiner, a vowel separator) or
      // as a line break; the blanks of other scripts at an end.
      {"AUX  .1", "\"AUX  .1\" (it is a name Windows keeps for a device)"},
      {"1.0\xF3\xA0\x80\x81", "\"1.0\\xF3\\xA0\\x80\\x81\" (it holds an invisible formatting character)"},
      {"1.\xCD\x8F" "0", "\"1.\\xCD\\x8F0\" (it holds an invisible formatting character)"},
      {"1.\xE1\xA0\x8E" "0", "\"1.\\xE1\\xA0\\x8E0\" (it holds an invisible formatting character)"},
      {"1.0\xE2\x80\xA8" "2", "\"1.0\\xE2\\x80\\xA82\" (it holds an invisible formatting character)"},
      {"1.0\xC2\xA0", "\"1.0\\xC2\\xA0\" (it begins or ends with a blank or a dot)"},
      {"\xE3\x80\x80" "1.0", "\"\\xE3\\x80\\x801.0\" (it begins or ends with a blank or a dot)"},
      {std::string(300, '9'), "\"" + std::string(80, '9') + "...\" (it is longer than 64 bytes)"},
  };
  for (const auto& v : versions) {
    SCOPED_TRACE(v.version);
    RawZip bad;
    bad.entries = {{"manifest.toml", manifest_head("demo", v.version)}};
    EXPECT_EQ(install_bytes(build_raw_zip(bad)), "package version cannot be used as a folder name: " + v.why);
    EXPECT_FALSE(fs::exists(root() / "packages" / "demo"));
    expect_no_work_folders();
  }
  // Versions that travel well install.
  for (const std::string good :
       {"1.0.0", "2024.01-beta.3", "1.0-\xCE\xB2", "1.0-\xF0\x9F\x98\x80", "COM10", "AUX1", "1.0 \xC2\xA0" "beta"}) {
    RawZip z2;
    z2.entries = {{"manifest.toml", manifest_head("demo", good)}};
    EXPECT_EQ(install_bytes(build_raw_zip(z2)), "") << good;
    EXPECT_TRUE(fs::is_directory(root() / "packages" / "demo" / good)) << good;
  }
}

struct Blob : Install {
  std::string archive_bytes(const fs::path& src) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(zip_store_tree(src, bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
  }
  static std::string digest_of(const std::string& bytes) {
    return sha256_hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  int blob(const std::string& bytes, const std::string& digest, std::string& message, std::string* id = nullptr) {
    char idb[128], verb[64], err[256];
    int r = snes_mod_runtime_install_blob_c(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<uint32_t>(bytes.size()), digest.c_str(), idb, sizeof idb, verb,
                                            sizeof verb, err, sizeof err);
    message = err;
    if (id) *id = std::string(idb) + "@" + verb;
    return r;
  }
};

TEST_F(Blob, InstallsOnlyWhatMatchesTheAnnouncedDigest) {
  fs::path src = make_source();
  std::string bytes = archive_bytes(src), message, id;
  std::string digest = digest_of(bytes);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(blob(bytes, digest_of("other"), message), 0);
  EXPECT_EQ(message, "the package that arrived is not the one the host sent (digest mismatch); nothing was installed");
  EXPECT_EQ(blob("", digest, message), 0);
  EXPECT_EQ(message, "nothing was received");
  EXPECT_EQ(blob(bytes, "", message), 0);
  EXPECT_EQ(message, "refusing to install without a digest to check against");
  ASSERT_EQ(blob(bytes, upper, message, &id), 1) << message;
  EXPECT_EQ(id, "demo@1.0.0");
  EXPECT_EQ(files_of(installed()), files_of(src));
  EXPECT_EQ(state().selections["demo"].version, "1.0.0");
  // The same package again replaces the installed copy.
  write_bytes(installed() / "stray.txt", "");
  fs::remove(installed() / "stray.txt");
  EXPECT_EQ(blob(bytes, digest, message), 1) << message;
  // A different package under the same id and version never replaces it.
  write_bytes(src / "docs" / "readme.txt", "changed");
  std::string changed = archive_bytes(src);
  EXPECT_EQ(blob(changed, digest_of(changed), message), 0);
  EXPECT_EQ(message, "a different copy of demo 1.0.0 is already installed; it was kept and nothing was installed");
  EXPECT_NE(read_bytes(installed() / "docs" / "readme.txt"), "changed");
  expect_no_work_folders();
  // A damaged archive with a matching digest: the archive's message, no incoming file.
  std::string damaged = bytes.substr(0, bytes.size() - 30);
  EXPECT_EQ(blob(damaged, digest_of(damaged), message), 0);
  EXPECT_EQ(message, "ZIP end record is missing");
  expect_no_work_folders();
}

TEST(BlobNoRuntime, RefusedBeforeInitialisation) {
  char err[64];
  const uint8_t byte = 0;
  EXPECT_EQ(snes_mod_runtime_install_blob_c(&byte, 1, "00", nullptr, 0, nullptr, 0, err, sizeof err), 0);
  EXPECT_STREQ(err, "mod runtime is not initialized");
  char tiny[8];
  EXPECT_EQ(snes_mod_runtime_install_blob_c(nullptr, 0, "00", nullptr, 0, nullptr, 0, tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "nothing");  // cut to size - 1
}

}  // namespace
