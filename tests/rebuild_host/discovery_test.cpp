// What the rebuild host finds and builds before anything runs: the project
// root (never from the current folder), PATH handling in its environment
// block, the pack lookup, versions, the strict JSON reader and the argument
// vectors of every child.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/rebuild/rerireriru_codegen_host_internal.h"
#include "tests/common/test_dir.h"

namespace {

const char kScript[] = "rerireriru/rerireriru_cli.py";
const char kMarker[] = "trovik/bank00.cfg";

void make_tree(const testdir::TempDir& d, const std::string& root) {
  d.write(root + "/" + kScript, "print('gen')\n");
  d.write(root + "/" + kMarker, "bank\n");
}

std::string canon(const std::string& p) { return std::filesystem::canonical(p).string(); }

TEST(RebuildDiscovery, RootContainsTheExecutableAndNeverComesFromTheCurrentFolder) {
  testdir::TempDir d;
  make_tree(d, "tree");
  std::filesystem::create_directories(d / "tree/build/bin/a/b/c/d/e/f/g");
  std::filesystem::create_directories(d / "elsewhere");
  make_tree(d, "cwdtree");
  std::string root = canon(d / "tree");

  EXPECT_EQ(host_discover_project_root(d / "tree/build", "", kScript, kMarker), root);
  EXPECT_EQ(host_discover_project_root(d / "tree", "", kScript, kMarker), root);
  // Seven parents at most: eight folders from the start are tested.
  EXPECT_EQ(host_discover_project_root(d / "tree/build/bin/a/b/c/d/e", "", kScript, kMarker), root);
  EXPECT_EQ(host_discover_project_root(d / "tree/build/bin/a/b/c/d/e/f", "", kScript, kMarker), "");

  // The current folder holds a tree, the executable does not live there.
  {
    testdir::ScopedCwd cwd(d / "cwdtree");
    EXPECT_EQ(host_discover_project_root(d / "elsewhere", "", kScript, kMarker), "");
    EXPECT_EQ(host_discover_project_root(d / "elsewhere", ".", kScript, kMarker), "");
  }
  // The variable picks a tree only when the executable lies inside it.
  EXPECT_EQ(host_discover_project_root(d / "elsewhere", d / "cwdtree", kScript, kMarker), "");
  make_tree(d, "tree/build/inner");
  EXPECT_EQ(host_discover_project_root(d / "tree/build/inner/x", "", kScript, kMarker), "");  // x is missing
  std::filesystem::create_directories(d / "tree/build/inner/x");
  EXPECT_EQ(host_discover_project_root(d / "tree/build/inner/x", "", kScript, kMarker), canon(d / "tree/build/inner"));
  EXPECT_EQ(host_discover_project_root(d / "tree/build/inner/x", d / "tree", kScript, kMarker), root);
  // A named folder without the script is passed over; the walk still runs.
  EXPECT_EQ(host_discover_project_root(d / "tree/build", d / "tree/build", kScript, kMarker), root);
  // Both files are needed, as files.
  std::filesystem::remove(d / "tree/trovik/bank00.cfg");
  std::filesystem::create_directories(d / "tree/trovik/bank00.cfg");
  EXPECT_EQ(host_discover_project_root(d / "tree/build", "", kScript, kMarker), "");
}

TEST(RebuildDiscovery, PathEntriesAreWholeAndSearchedInCode) {
  testdir::TempDir d;
  std::string bin = d.write("opt/p/bin/tool", "#!/bin/sh\n");
  chmod(bin.c_str(), 0755);
  d.write("opt/p/bin2/other", "x");  // not executable
  HostEnv env = {"HOME=/h", "PATH=" + (d / "opt/p/bin2") + "::relative:/usr/bin"};
  EXPECT_EQ(host_path_search("tool", env), "");
  host_path_prepend(env, d / "opt/p/bin");
  EXPECT_EQ(host_env_get(env, "PATH"), (d / "opt/p/bin") + ":" + (d / "opt/p/bin2") + "::relative:/usr/bin");
  host_path_prepend(env, d / "opt/p/bin/");  // already there, trailing slash or not
  EXPECT_EQ(host_env_get(env, "PATH"), (d / "opt/p/bin") + ":" + (d / "opt/p/bin2") + "::relative:/usr/bin");
  EXPECT_EQ(host_path_search("tool", env), d / "opt/p/bin/tool");
  EXPECT_EQ(host_path_search("other", env), "");
  HostEnv unset = {"HOME=/h"};
  host_path_prepend(unset, "/x/bin");
  EXPECT_EQ(host_env_get(unset, "PATH"), "/x/bin");
  EXPECT_EQ(host_env_get(env, "HOM"), "");
}

TEST(RebuildDiscovery, CacheBasesAndPacks) {
  testdir::TempDir d;
  HostEnv env = {"HOME=" + d.path, "XDG_DATA_HOME=relative/data", "PALVEX_DATA_HOME=" + (d / "pd"),
                 "PALVEX_TOOLCHAIN_CACHE=" + (d / "cache")};
  std::vector<std::string> bases = host_cache_bases(env);
  ASSERT_EQ(bases.size(), 3u);  // the relative XDG folder is not used
  EXPECT_EQ(bases[0], d / "cache");
  EXPECT_EQ(bases[1], d / "pd/toolchains/cmake-clang-v1");
  EXPECT_EQ(bases[2], d / ".local/share/palvex/toolchains/cmake-clang-v1");

  auto pack = [&](const std::string& at, bool mark) {
    std::string cmake = d.write(at + "/bin/cmake", "#!/bin/sh\n");
    chmod(cmake.c_str(), 0755);
    if (mark) d.write(at + "/.rerireriru-pack", "sha256=x\n");
  };
  pack("cache/zeta", true);
  pack("cache/.hidden", true);
  EXPECT_EQ(host_resolve_pack_under(d / "cache", true), d / "cache/zeta");
  pack("cache/offline", false);
  EXPECT_EQ(host_resolve_pack_under(d / "cache", true), d / "cache/zeta");  // unmarked: not ours
  EXPECT_EQ(host_resolve_pack_under(d / "cache", false), d / "cache/offline");
  pack("cache/latest", true);
  EXPECT_EQ(host_resolve_pack_under(d / "cache", true), d / "cache/latest");

  // Activation is a block for children; nothing of ours changes.
  std::string before = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::filesystem::create_directories(d / "cache/latest/python/bin");
  HostEnv act = host_activation_env({"PATH=/usr/bin"}, d / "cache/latest");
  EXPECT_EQ(host_env_get(act, "PATH"), (d / "cache/latest/python") + ":" + (d / "cache/latest/python/bin") + ":" +
                                           (d / "cache/latest/bin") + ":/usr/bin");
  EXPECT_EQ(host_env_get(act, "PALVEX_TOOLCHAIN_DIR"), d / "cache/latest");
  EXPECT_EQ(host_env_get(act, "PYTHONNOUSERSITE"), "1");
  EXPECT_EQ(host_env_get(act, "CC"), "");  // no clang in this pack
  EXPECT_EQ(std::string(std::getenv("PATH") ? std::getenv("PATH") : ""), before);

  HostTools tools;
  std::string why;
  HostEnv base = {"PATH=/nowhere", "PALVEX_TOOLCHAIN_CACHE=" + (d / "cache")};
  EXPECT_FALSE(host_resolve_tools(base, "", "", &tools, &why));
  EXPECT_EQ(tools.root, d / "cache/latest");
  EXPECT_EQ(why, "python3 was not found (no toolchain pack, none on PATH).");
  std::string py = d.write("cache/latest/python/bin/python3", "#!/bin/sh\n");
  chmod(py.c_str(), 0755);
  std::string cc = d.write("cache/latest/bin/clang", "#!/bin/sh\n");
  chmod(cc.c_str(), 0755);
  ASSERT_TRUE(host_resolve_tools(base, "", "", &tools, &why)) << why;
  EXPECT_EQ(tools.cmake, d / "cache/latest/bin/cmake");
  EXPECT_EQ(tools.python, py);
  EXPECT_EQ(tools.cc, cc);
  EXPECT_EQ(host_env_get(tools.env, "CC"), cc);
  EXPECT_FALSE(host_resolve_tools({"PATH=/nowhere"}, "", "", &tools, &why));
  EXPECT_EQ(why, "cmake was not found (no toolchain pack, none on PATH).");
}

TEST(RebuildDiscovery, VersionOrder) {
  struct Case {
    const char* installed;
    const char* latest;
    int newer;
  } cases[] = {{"1.2", "v1.10", 1}, {"1.2.1", "1.2", 0}, {"1.2", "1.2.0", 1}, {"V2", "v2", 0},
               {"", "", 0},         {"", "1", 1},        {"1.x", "1.y", 0},   {"3.0", "2.9", 0}};
  for (const Case& c : cases) EXPECT_EQ(host_version_newer(c.installed, c.latest), c.newer) << c.installed << " " << c.latest;
}

TEST(RebuildDiscovery, StrictJson) {
  JsonValue v;
  std::string why;
  ASSERT_TRUE(json_parse(R"( {"a": [1, -2.5e3, true, null], "s": "x\u00e9\ud83d\ude00\n", "a": "last"} )", &v, &why))
      << why;
  EXPECT_EQ(json_member(v, "a")->text, "last");
  EXPECT_EQ(json_member(v, "s")->text, "x\xC3\xA9\xF0\x9F\x98\x80\n");
  for (const char* bad : {"", "{", "{\"a\":1,}", "[1 2]", "{'a':1}", "01", "1.", "\"\\x\"", "\"\\ud800\"",
                          "{\"a\":1} x", "\"tab\there\"", "nul", "[1,]", "{\"a\" 1}"})
    EXPECT_FALSE(json_parse(bad, nullptr, nullptr)) << bad;
  std::string deep(100, '[');
  EXPECT_FALSE(json_parse(deep + std::string(100, ']'), nullptr, nullptr));
  // Only a top-level member counts, not the same name inside another value.
  char out[32];
  EXPECT_EQ(json_get_string(R"({"body": "\"tag_name\":\"v9\"", "tag_name": "v1.2"})", "tag_name", out, sizeof out), 1);
  EXPECT_STREQ(out, "v1.2");
  EXPECT_EQ(json_get_string(R"({"inner": {"version": "2"}})", "version", out, sizeof out), 0);
  EXPECT_EQ(json_get_string(R"({"version": ""})", "version", out, sizeof out), 0);
  EXPECT_EQ(json_get_string(R"({"version": 3})", "version", out, sizeof out), 0);
}

TEST(RebuildDiscovery, CommandsAreArgumentVectors) {
  HostGenerateArgs a;
  a.python = "/p/python3";
  a.script = "/root dir/rerireriru/rerireriru_cli.py";
  a.root = "/root dir";
  a.image = "/games/it's \"quoted\" $HOME & more.sfc";
  a.cfg_dir = "trovik";
  a.out_dir = "src/gen";
  a.cfg_roots = true;
  std::vector<std::string> want = {"/p/python3", "/root dir/rerireriru/rerireriru_cli.py", "generate",
                                   "--project-root", "/root dir", "--rom", a.image, "--cfg-dir", "trovik",
                                   "--out-dir", "src/gen", "--cfg-roots", "--json-progress"};
  EXPECT_EQ(host_generate_argv(a), want);
  a.has_funcs_h = true;
  a.funcs_h = "trovik/funcs.h";
  a.cfg_roots = false;
  a.crc32 = "1234abcd";
  a.sha256 = "ff";
  want = {"/p/python3", a.script, "generate", "--project-root", "/root dir", "--rom", a.image, "--cfg-dir",
          "trovik", "--out-dir", "src/gen", "--funcs-h", "trovik/funcs.h", "--expected-crc32", "1234abcd",
          "--expected-sha256", "ff", "--json-progress"};
  EXPECT_EQ(host_generate_argv(a), want);
  EXPECT_EQ(host_configure_argv("/c/cmake", "/r", "/r/build", true),
            (std::vector<std::string>{"/c/cmake", "-S", "/r", "-B", "/r/build", "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"}));
  EXPECT_EQ(host_configure_argv("/c/cmake", "/r", "/b", false),
            (std::vector<std::string>{"/c/cmake", "-S", "/r", "-B", "/b", "-DCMAKE_BUILD_TYPE=Release"}));
  EXPECT_EQ(host_build_argv("/c/cmake", "/b", "kavoset"),
            (std::vector<std::string>{"/c/cmake", "--build", "/b", "--parallel", "--target", "kavoset"}));
  std::vector<std::string> dl = host_download_argv("/usr/bin/curl", "https://example.invalid/pack.zip", "/c/dl/x.part");
  ASSERT_GE(dl.size(), 4u);
  EXPECT_EQ(dl[1], "-q");  // before anything else: no curlrc
  EXPECT_EQ(std::vector<std::string>(dl.end() - 4, dl.end()),
            (std::vector<std::string>{"--output", "/c/dl/x.part", "--", "https://example.invalid/pack.zip"}));
  auto has_pair = [&](const char* opt, const char* val) {
    for (size_t i = 0; i + 1 < dl.size(); ++i)
      if (dl[i] == opt && dl[i + 1] == val) return true;
    return false;
  };
  EXPECT_TRUE(has_pair("--proto", "=https"));
  EXPECT_TRUE(has_pair("--proto-redir", "=https"));
  EXPECT_TRUE(host_download_url_allowed("https://example.invalid/a.zip"));
  for (const char* bad : {"http://example.invalid/a.zip", "http://127.0.0.1:80/a.zip", "file:///etc/passwd",
                          "https://", "https://a b", "ftp://x"})
    EXPECT_FALSE(host_download_url_allowed(bad)) << bad;
}

}  // namespace
