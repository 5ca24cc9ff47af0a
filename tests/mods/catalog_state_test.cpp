// The catalog scan on scratch trees, the capped file reader and image digest,
// "state.toml" written exactly and read tolerantly, initialisation and
// temporary mode.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_replace.h"
#include "mods/mod_runtime_host.h"
#include "tests/mods/mods_test_util.h"

using namespace RERIReriru;

namespace {

struct ModRoot : ::testing::Test {
  ScratchDir dir;
  fs::path root() const { return dir / "mods"; }
  Runtime fresh() const {
    Runtime rt;
    rt.root = root();
    rt.game_id = kGameId;
    rt.rom_sha256 = test_image_sha();
    return rt;
  }
  bool init(std::string* error = nullptr) {
    return mod_runtime_initialize(root(), kGameId, test_image_sha(), error);
  }
  void TearDown() override { state() = Runtime{}; }
};

}  // namespace

TEST_F(ModRoot, ScanOfAMissingRootHoldsOnlyTheBuiltinPackage) {
  Runtime rt = fresh();
  std::string error;
  ASSERT_TRUE(scan(rt, &error)) << error;
  EXPECT_TRUE(fs::is_directory(root() / "packages"));
  ASSERT_EQ(rt.packages.size(), 1u);
  const Package& p = rt.packages.at("rerireriru.diagnostics.coverage").at("1.0.0");
  EXPECT_TRUE(p.builtin);
  EXPECT_EQ(p.name, "Developer diagnostics");
  ASSERT_EQ(p.targets.size(), 1u);
  EXPECT_EQ(p.targets[0].game_id, kGameId);
  EXPECT_EQ(p.targets[0].rom_sha256, test_image_sha());
  ASSERT_EQ(p.features.size(), 1u);
  EXPECT_EQ(p.features[0].id, "capture");
  EXPECT_EQ(p.features[0].group, "Developer");
  EXPECT_FALSE(p.features[0].default_enabled);
}

TEST_F(ModRoot, ScanCataloguesVersionsAndIgnoresStrayEntries) {
  install(root(), "demo", "1.0.0", manifest_head("demo", "1.0.0"));
  install(root(), "demo", "1.10.0", manifest_head("demo", "1.10.0"));
  write_bytes(root() / "packages" / "readme.txt", "x");
  write_bytes(root() / "packages" / "demo" / "notes.txt", "x");
  fs::create_directories(root() / "packages" / "demo" / "2.0.0");  // no manifest
  fs::create_directories(root() / "packages" / "demo" / "3.0.0" / "manifest.toml");  // not a regular file
  Runtime rt = fresh();
  std::string error;
  ASSERT_TRUE(scan(rt, &error)) << error;
  ASSERT_EQ(rt.packages.count("demo"), 1u);
  const auto& versions = rt.packages.at("demo");
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions.at("1.10.0").directory, root() / "packages" / "demo" / "1.10.0");
}

TEST_F(ModRoot, ScanRefusals) {
  struct Case {
    const char* folder;
    const char* version_folder;
    std::string text;
    std::string message;
  } cases[] = {
      {"demo", "1.0", manifest_head("demo", "1.0.0"), "package directory does not match manifest: "},
      {"other", "1.0.0", manifest_head("demo", "1.0.0"), "package directory does not match manifest: "},
      {"rerireriru.diagnostics.coverage", "1.0.0", manifest_head("rerireriru.diagnostics.coverage", "1.0.0"),
       "Coverage Capture is an engine-owned mod; it cannot be replaced by a package."},
      {"demo", "1.0.0", manifest_head("demo", "1.0.0") + "[[oops]]\n", "unsupported manifest section [[oops]]"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove_all(root(), ec);
    fs::path d = install(root(), c.folder, c.version_folder, c.text);
    Runtime rt = fresh();
    std::string error;
    EXPECT_FALSE(scan(rt, &error)) << c.folder;
    std::string expected = c.message;
    if (expected.back() == ' ') expected += (d / "manifest.toml").string();
    EXPECT_EQ(error, expected);
    EXPECT_EQ(rt.packages.count("rerireriru.diagnostics.coverage"), 0u);
  }
  // The root cannot hold a folder.
  write_bytes(dir / "plain", "x");
  Runtime rt = fresh();
  rt.root = dir / "plain";
  std::string error;
  EXPECT_FALSE(scan(rt, &error));
  EXPECT_EQ(error.rfind("cannot create mods directory: ", 0), 0u) << error;
}

TEST_F(ModRoot, ReadFileCapAndCopierHeaderDigest) {
  std::vector<uint8_t> bytes;
  std::string error;
  fs::path big = dir / "big.bin";
  for (uint64_t size : {kModReadFileLimit + 1, kModReadFileLimit}) {
    write_bytes(big, "");
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(size)), 0);  // sparse
    error.clear();
    bool ok = read_file(big, bytes, &error);
    EXPECT_EQ(ok, size == kModReadFileLimit) << size;
    EXPECT_EQ(ok ? std::string() : error, ok ? std::string() : "archive is too large");
    EXPECT_EQ(bytes.size(), ok ? size : bytes.size());
  }
  bytes.clear();
  bytes.shrink_to_fit();
  fs::remove(big);
  EXPECT_FALSE(read_file(dir / "absent", bytes, &error));
  EXPECT_EQ(error, "cannot open " + (dir / "absent").string());
  fs::create_directories(dir / "folder");
  EXPECT_FALSE(read_file(dir / "folder", bytes, &error));
  EXPECT_EQ(error, "cannot read " + (dir / "folder").string() + " (it is a folder, not a regular file)");
  // A pipe is refused before it is opened (the open would wait for a writer).
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(read_file(dir / "pipe", bytes, &error));
  EXPECT_EQ(error, "cannot read " + (dir / "pipe").string() + " (it is a pipe, not a regular file)");
  std::string manifest_error;
  Package package;
  EXPECT_FALSE(read_manifest(dir / "pipe", package, &manifest_error));
  EXPECT_EQ(manifest_error, "cannot open manifest: " + (dir / "pipe").string() + " (it is a pipe, not a regular file)");
  write_bytes(dir / "empty", "");
  EXPECT_TRUE(read_file(dir / "empty", bytes, &error));
  EXPECT_TRUE(bytes.empty());

  std::string body(1048576, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  auto digest = [](const std::string& s) { return sha256_hex(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  struct Case {
    std::string file;
    std::string expected;
  } cases[] = {
      {std::string(512, 'H') + body, digest(body)},             // 1 MiB + 512: header skipped
      {std::string(512, 'H'), digest("")},                      // exactly 512 bytes
      {body, digest(body)},                                     // whole
      {std::string(1536, 'H') + body, digest(std::string(1024, 'H') + body)},  // 2 KiB - 512 more: 1,024-byte rule
      {std::string(32768 + 100, 'x'), digest(std::string(32768 + 100, 'x'))},
  };
  for (const Case& c : cases) {
    write_bytes(dir / "image.sfc", c.file);
    std::string hex;
    ASSERT_TRUE(sha256_file(dir / "image.sfc", hex, &error)) << error;
    EXPECT_EQ(hex, c.expected) << c.file.size();
  }
}

TEST_F(ModRoot, StateFileIsWrittenExactly) {
  Runtime rt = fresh();
  std::string error;
  ASSERT_TRUE(save_state(rt, &error)) << error;
  EXPECT_EQ(read_bytes(root() / "state.toml"), "format_version = 1\n");
  for (const auto& e : fs::directory_iterator(root()))  // no temporary file stays
    EXPECT_FALSE(file_replace_is_temp(e.path().filename().c_str()) || e.path().extension() == ".tmp") << e.path();

  rt.shared_resources["bios"] = "/x/bios.bin";
  rt.selections["zeta"].version = "";
  FeatureSelection& a = rt.selections["alpha"].features["b"];
  rt.selections["alpha"].version = "1.0.0";
  a.enabled = true;
  a.values["speed"] = "3";
  a.values["mode"] = "fast";
  a.resource_paths["rom"] = "C:\\games\\\"odd\"\tname.sfc";
  a.resource_paths["unset"] = "";
  rt.selections["alpha"].features["a"].enabled = false;
  ASSERT_TRUE(save_state(rt, &error));
  const std::string expected =
      "format_version = 1\n"
      "\n[[shared_resource]]\nid = \"bios\"\npath = \"/x/bios.bin\"\n"
      "\n[[package]]\nid = \"alpha\"\nversion = \"1.0.0\"\n"
      "\n[[package]]\nid = \"zeta\"\nversion = \"\"\n"
      "\n[[feature]]\npackage_id = \"alpha\"\nid = \"a\"\nenabled = false\n"
      "\n[[feature]]\npackage_id = \"alpha\"\nid = \"b\"\nenabled = true\n"
      "\n[feature.values]\nmode = \"fast\"\nspeed = \"3\"\n"
      "\n[[resource]]\npackage_id = \"alpha\"\nfeature_id = \"b\"\nid = \"rom\"\n"
      "path = \"C:\\\\games\\\\\\\"odd\\\"\\tname.sfc\"\n";
  EXPECT_EQ(read_bytes(root() / "state.toml"), expected);

  // save -> read -> save is byte-identical, odd path included.
  Runtime back = fresh();
  ASSERT_TRUE(read_state(back, &error));
  EXPECT_EQ(back.selections["alpha"].features["b"].resource_paths["rom"], a.resource_paths["rom"]);
  EXPECT_TRUE(back.selections["alpha"].features["b"].explicit_);
  EXPECT_EQ(back.selections["zeta"].version, "");
  ASSERT_TRUE(save_state(back, &error));
  EXPECT_EQ(read_bytes(root() / "state.toml"), expected);
}

namespace {

// From here on the calls numbered in nrs fail with EIO in this process
// (a system-call filter: it stays with the process). False where the
// system refuses the filter.
bool fail_calls_with_eio(const std::vector<long>& nrs) {
  std::vector<sock_filter> f = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))};
  for (long nr : nrs) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (uint32_t)nr, 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)));
  }
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog prog = {(unsigned short)f.size(), f.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

}  // namespace

// The writer names the step that failed, with its reason (the launcher's
// footer and the refusal's box show it): the temporary file refused (a
// folder or a link to a pipe in state.toml's place), its bytes not all
// written (a file-size limit) or not committed to the disk, and the rename.
// Each runs in a child process of its own, which keeps the limit and the
// failing calls; the state.toml there before stays as it was, and no
// temporary file is left.
TEST_F(ModRoot, StateWriterNamesTheStepThatFailed) {
  enum Put { kFile, kFolder, kLinkToPipe };
  const std::string state = (root() / "state.toml").string();
  const struct {
    const char* what;
    Put put;
    rlim_t limit;
    std::vector<long> failing;
    std::string message;
  } rows[] = {
      {"a folder in state.toml's place", kFolder, 0, {},
       "cannot write mod state: " + state + ": it is a folder, not a regular file"},
      {"a link to a pipe in state.toml's place", kLinkToPipe, 0, {},
       "cannot write mod state: " + state + ": it is a link to a pipe, not a regular file"},
      {"a file-size limit", kFile, 8, {}, "cannot finish writing mod state: " + std::string(std::strerror(EFBIG))},
      {"the commit to the disk", kFile, 0, {SYS_fsync, SYS_fdatasync},
       "cannot finish writing mod state: " + std::string(std::strerror(EIO))},
      {"the rename", kFile, 0,
       {
#ifdef SYS_rename
           SYS_rename,
#endif
           SYS_renameat, SYS_renameat2},
       "cannot publish mod state: " + std::string(std::strerror(EIO))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::error_code ec;
    fs::remove_all(root(), ec);
    if (row.put == kFolder) {
      fs::create_directories(root() / "state.toml" / "inside");
    } else if (row.put == kLinkToPipe) {
      fs::create_directories(root());
      ASSERT_EQ(mkfifo((root() / "pipe").c_str(), 0600), 0);
      fs::create_symlink(root() / "pipe", root() / "state.toml");
    } else {
      write_bytes(root() / "state.toml", "format_version = 1\n# before\n");
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(out[0]);
      std::string error = "<refused the filter>";
      if (row.limit) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit low = {row.limit, row.limit};
        setrlimit(RLIMIT_FSIZE, &low);
      }
      if (row.failing.empty() || fail_calls_with_eio(row.failing)) {
        Runtime rt = fresh();
        error = save_state(rt, &error) ? "<written>" : error;
      }
      (void)!write(out[1], error.data(), error.size());
      _exit(0);
    }
    close(out[1]);
    const std::string said = testdir::read_to_end(out[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (said == "<refused the filter>") GTEST_SKIP() << "this system refuses a system-call filter";
    EXPECT_EQ(said, row.message);
    if (row.put == kFile) {
      EXPECT_EQ(read_bytes(root() / "state.toml"), "format_version = 1\n# before\n");
    }
    for (const auto& e : fs::directory_iterator(root()))
      EXPECT_FALSE(file_replace_is_temp(e.path().filename().c_str())) << e.path();
  }
}

TEST_F(ModRoot, StateReaderPassesOverWhatItCannotUse) {
  install(root(), "demo", "1.0.0",
          manifest_head() +
              "[[feature]]\nid = \"g\"\nname = \"G\"\n[[resource]]\nfeature = \"g\"\nid = \"img\"\nlabel = \"I\"\n");
  write_bytes(root() / "state.toml",
              "format_version = 99\nstray = 1\n"
              "[[package]]\nversion = \"orphan\"\nid = \"demo\"\nversion = \"1.0.0\"\n"
              "[[feature]]\npackage_id = \"ghost\"\nid = \"x\"\nenabled = true\n"
              "[[feature]]\nenabled = true\npackage_id = \"demo\"\nid = \"f\"\n"
              "[feature.values]\nbare = 5\nquoted = \"5\"\n"
              "[[unknown]]\n"
              "[[resource]]\npackage_id = \"demo\"\nid = \"img\"\npath = \"/roms/img.sfc\"\n"
              "[[resource]]\npackage_id = \"demo\"\nid = \"nothing\"\npath = \"/lost\"\n");
  ASSERT_TRUE(init());
  Runtime& rt = state();
  EXPECT_EQ(rt.selections["demo"].version, "1.0.0");
  EXPECT_TRUE(rt.selections["ghost"].features["x"].enabled);  // kept though not installed
  const FeatureSelection& f = rt.selections["demo"].features["f"];
  EXPECT_FALSE(f.explicit_);  // "enabled" before the block's id is passed over
  EXPECT_EQ(f.values.count("bare"), 0u);
  EXPECT_EQ(f.values.at("quoted"), "5");
  // A resource block without feature_id goes to the feature that declares it.
  EXPECT_EQ(rt.selections["demo"].features["g"].resource_paths.at("img"), "/roms/img.sfc");
  for (const auto& [id, sel] : rt.selections["demo"].features) EXPECT_EQ(sel.resource_paths.count("nothing"), 0u) << id;
  // The ghost selection is written back unchanged.
  ASSERT_TRUE(save_state(rt, nullptr));
  EXPECT_NE(read_bytes(root() / "state.toml").find("package_id = \"ghost\"\nid = \"x\"\nenabled = true\n"),
            std::string::npos);
}

TEST_F(ModRoot, InitialisationFailures) {
  struct Case {
    const char* game;
    std::string sha;
  } cases[] = {{"", test_image_sha()}, {kGameId, std::string(64, 'A')}, {kGameId, "abc"}};
  for (const Case& c : cases) {
    EXPECT_EQ(snes_mod_runtime_initialize_c(root().c_str(), c.game, c.sha.c_str()), 0);
    EXPECT_STREQ(snes_mod_runtime_last_error_c(), "invalid SNES mod target identity");
    EXPECT_FALSE(state().initialized);
  }
  fs::create_directories(root() / "state.toml");
  EXPECT_FALSE(init());
  EXPECT_STREQ(snes_mod_runtime_last_error_c(), "cannot read mod state");
  fs::remove(root() / "state.toml");
  install(root(), "demo", "1.0.0", "format_version = 1\nbroken\n");
  std::string error;
  EXPECT_FALSE(init(&error));
  EXPECT_EQ(error, "invalid manifest line 2");
  EXPECT_EQ(snes_mod_runtime_begin_temporary_c(), 0);
}

TEST_F(ModRoot, InitialisationStartsFromScratchEachTime) {
  EXPECT_STREQ(snes_mod_runtime_last_error_c(), "");
  ASSERT_TRUE(init());
  EXPECT_TRUE(fs::is_directory(root() / "packages"));
  state().selections["demo"].version = "9";
  state().last_error = "stale";
  ASSERT_TRUE(init());
  EXPECT_EQ(state().selections.count("demo"), 0u);
  EXPECT_STREQ(snes_mod_runtime_last_error_c(), "");
  EXPECT_TRUE(state().valid);
}

TEST_F(ModRoot, NullRootMeansModsInTheWorkingFolder) {
  std::error_code ec;
  fs::path before = fs::current_path();
  fs::current_path(dir.path);
  int ok = snes_mod_runtime_initialize_c(nullptr, kGameId, test_image_sha().c_str());
  fs::current_path(before, ec);
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(fs::is_directory(dir / "mods" / "packages"));
}

TEST_F(ModRoot, TemporaryModeKeepsOnlyNewPaths) {
  install(root(), "demo", "1.0.0",
          manifest_head() + "[[resource]]\nfeature = \"f\"\nid = \"img\"\nlabel = \"I\"\nrequired = false\n");
  ASSERT_TRUE(init());
  Runtime& rt = state();
  ASSERT_EQ(snes_mod_runtime_begin_temporary_c(), 1);
  rt.selections["demo"].features["f"] = {true, true, {{"o", "1"}}, {{"img", "/new.sfc"}}};
  ASSERT_EQ(snes_mod_runtime_begin_temporary_c(), 1);  // the first saved copy stays
  ASSERT_TRUE(save_state(rt, nullptr));
  const std::string saved = read_bytes(root() / "state.toml");
  EXPECT_NE(saved.find("id = \"f\"\nenabled = false\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("path = \"/new.sfc\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("[feature.values]"), std::string::npos) << saved;
  rt.committed_plugins.push_back({"p", "demo", "f", nullptr});
  snes_mod_runtime_end_temporary_c();
  EXPECT_FALSE(rt.temporary);
  const FeatureSelection& f = rt.selections["demo"].features["f"];
  EXPECT_FALSE(f.explicit_);
  EXPECT_FALSE(f.enabled);
  EXPECT_TRUE(f.values.empty());
  EXPECT_EQ(f.resource_paths.at("img"), "/new.sfc");
  EXPECT_TRUE(rt.committed_plugins.empty());
}
