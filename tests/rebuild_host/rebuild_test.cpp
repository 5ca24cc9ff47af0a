// The whole protocol on a real tiny CMake project in a scratch folder: the
// host wires itself in from the executable's tree, runs the tree's generator
// with its JSON progress, configures and builds with CMake as children, and
// a forked copy of the test execs the new program with "--launcher". Also
// the child runner's guarantees: its own environment, no leaked descriptors,
// cancel and time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "host/base/host_paths.h"
#include "host/rebuild/rerireriru_codegen_host_internal.h"
#include "host/base/rom_image_verify.h"
#include "launcher/model/launcher_config.h"
#include "tests/common/test_dir.h"

namespace {

const char kGenerator[] = R"PY(import json, os, sys
args = sys.argv[1:]
def arg(name):
    return args[args.index(name) + 1]
rom = open(arg("--rom"), "rb").read()
print(json.dumps({"event": "phase", "phase": "scan", "pct": 0.25}), flush=True)
print("plain output line")
if rom.startswith(b"bad"):
    sys.exit(3)
if rom.startswith(b"broken"):
    print("fatal: the listing is damaged")
    print(json.dumps({"event": "error", "message": "error: bank 3 does not decode"}))
    sys.exit(1)
out = os.path.join(arg("--project-root"), arg("--out-dir"))
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, "dispatch_v2.c"), "w") as f:
    f.write("int dispatch_value(void) { return %d; }\n" % len(rom))
print(json.dumps({"event": "phase", "phase": "write", "message": "Writing sources", "pct": 0.9}))
)PY";

const char kMain[] = R"C(#include <stdio.h>
int dispatch_value(void);
int main(int argc, char** argv) {
  FILE* f = fopen("relaunched.txt", "w");
  if (!f) return 2;
  fprintf(f, "%s %d\n", argc > 1 ? argv[1] : "(none)", dispatch_value());
  return fclose(f) == 0 ? 0 : 3;
}
)C";

struct Reports {
  std::vector<std::pair<float, std::string>> items;
  static void cb(void* user, float v, const char* text) {
    static_cast<Reports*>(user)->items.push_back({v, text ? text : ""});
  }
  bool has(const std::string& text) const {
    for (const auto& i : items)
      if (i.second == text) return true;
    return false;
  }
};

class Rebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"RERIRERIRU_PROJECT_ROOT", "RERIRERIRU_BUILD_DIR", "RERIRERIRU_FORCE_SETUP",
                          "PALVEX_TOOLCHAIN_DIR", "PALVEX_DATA_HOME", "XDG_DATA_HOME", "CMAKE", "PYTHON", "CC",
                          "CXX", "MAKEFLAGS"})
      envs_.push_back(std::make_unique<testdir::ScopedEnv>(n, nullptr));
    envs_.push_back(std::make_unique<testdir::ScopedEnv>("HOME", d.path));
    envs_.push_back(std::make_unique<testdir::ScopedEnv>("PALVEX_TOOLCHAIN_CACHE", d / "cache"));
    root = d / "tree";
    d.write("tree/rerireriru/rerireriru_cli.py", kGenerator);
    d.write("tree/trovik/bank00.cfg", "marker\n");
    d.write("tree/main.c", kMain);
    d.write("tree/CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.20)\nproject(tiny C)\n"
            "add_executable(tinygame main.c src/gen/dispatch_v2.c)\n");
    std::filesystem::create_directories(d / "tree/build");
    rerireriru_paths_override_exe((d / "tree/build/tinygame").c_str());
    rec.display_name = "Tiny";
    rec.build_target = "tinygame";
    rec.exe_name = "tinygame";
    rec.funcs_header = "";
  }
  void TearDown() override {
    rerireriru_paths_override_exe(nullptr);
    rerireriru_rom_cache_set_path(nullptr);
    while (!envs_.empty()) envs_.pop_back();
  }
  testdir::TempDir d;
  std::string root;
  ReriReriruCodegenHostConfig rec{};
  TrovikLauncherCConfig cfg{};
  std::vector<std::unique_ptr<testdir::ScopedEnv>> envs_;
};

TEST_F(Rebuild, GenerateBuildAndRelaunchATinyProject) {
  rerireriru_codegen_host_apply(&cfg, &rec);
  std::string canon_root = std::filesystem::canonical(root).string();
  ASSERT_EQ(cfg.setup_wizard, 1);
  EXPECT_STREQ(cfg.setup_project_root, canon_root.c_str());
  EXPECT_EQ(cfg.setup_force_open, 1);  // no generated sources yet
  EXPECT_EQ(cfg.setup_needs_prepared_media, 1);
  EXPECT_EQ(cfg.rebuild_after_prepare, 1);
  EXPECT_EQ(cfg.relaunch_after_build, 1);
  EXPECT_STREQ(cfg.setup_button_label, "Generate & rebuild…");
  EXPECT_TRUE(cfg.prepare_disc_progress && cfg.rebuild && cfg.toolchain_present && cfg.toolchain_ensure);
  EXPECT_EQ(rerireriru_codegen_host_sources_missing(&rec), 1);
  ASSERT_EQ(cfg.toolchain_present(), 1);  // the system's cmake, python and compiler
  char cur[32], latest[32];
  EXPECT_EQ(cfg.toolchain_update_check(cur, sizeof cur, latest, sizeof latest), 0);  // no pack, nothing to update

  std::string image = d.write("game's image.sfc", std::string(1234, 'x'));
  char out[512] = "", err[256] = "";
  Reports r;
  testing::internal::CaptureStderr();
  int ok = host_prepare_generate(image.c_str(), out, sizeof out, err, sizeof err, Reports::cb, &r);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(ok, 1) << err << "\n" << log;
  EXPECT_EQ(std::string(out), image);
  EXPECT_TRUE(std::filesystem::exists(root + "/src/gen/dispatch_v2.c"));
  EXPECT_TRUE(r.has("scan"));
  EXPECT_TRUE(r.has("Writing sources"));
  EXPECT_TRUE(r.has("Generate complete"));
  EXPECT_NE(log.find("  plain output line"), std::string::npos) << log;
  EXPECT_EQ(rerireriru_codegen_host_sources_missing(&rec), 0);

  testing::internal::CaptureStderr();
  ok = host_rebuild_game(image.c_str(), out, sizeof out, err, sizeof err, Reports::cb, &r);
  log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(ok, 1) << err << "\n" << log;
  EXPECT_EQ(std::string(out), root + "/build/tinygame");
  EXPECT_TRUE(r.has("Build complete"));
  std::string rebuild_log = testdir::read_file(root + "/build/rerireriru_rebuild.log").value_or("");
  EXPECT_NE(rebuild_log.find("==== cmake --build ===="), std::string::npos);

  // The relaunch replaces a forked copy of this test with the new program.
  std::string target = out;
  rerireriru_rom_cache_set_path((d / "rom.cfg").c_str());
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    host_relaunch_exec(target.c_str(), image.c_str());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testdir::read_file(root + "/relaunched.txt").value_or(""), "--launcher 1234\n");
  EXPECT_EQ(testdir::read_file(d / "rom.cfg").value_or(""), image + "\n");

  // Only the project's own build may be started.
  pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    host_relaunch_exec("/bin/true", nullptr);
  }
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(Rebuild, GeneratorFailuresAndWhereTheTreeDoesNotCount) {
  rerireriru_codegen_host_apply(&cfg, &rec);
  ASSERT_EQ(cfg.setup_wizard, 1);
  char out[512], err[256];
  std::string bad = d.write("bad.sfc", "bad dump");
  testing::internal::CaptureStderr();
  EXPECT_EQ(host_prepare_generate(bad.c_str(), out, sizeof out, err, sizeof err, nullptr, nullptr), 0);
  EXPECT_STREQ(err, "ROM verification failed (wrong dump).");
  std::string broken = d.write("broken.sfc", "broken dump");
  Reports r;
  EXPECT_EQ(host_prepare_generate(broken.c_str(), out, sizeof out, err, sizeof err, Reports::cb, &r), 0);
  testing::internal::GetCapturedStderr();
  std::string e = err;
  EXPECT_EQ(e.rfind("rerireriru generate failed (exit 1).\nerror: bank 3 does not decode\nfatal: the listing is damaged", 0),
            0u)
      << e;
  EXPECT_EQ(host_prepare_generate(nullptr, out, sizeof out, err, sizeof err, nullptr, nullptr), 0);
  EXPECT_STREQ(err, "No ROM selected.");

  // Run from a copy outside the tree: nothing is wired, even with the current
  // folder inside the tree.
  TrovikLauncherCConfig other{};
  std::filesystem::create_directories(d / "outside");
  rerireriru_paths_override_exe((d / "outside/tinygame").c_str());
  {
    testdir::ScopedCwd cwd(root);
    rerireriru_codegen_host_apply(&other, &rec);
  }
  EXPECT_EQ(other.setup_wizard, 0);
  EXPECT_EQ(other.prepare_disc_progress, nullptr);
  EXPECT_EQ(host_prepare_generate(bad.c_str(), out, sizeof out, err, sizeof err, nullptr, nullptr), 0);
  EXPECT_STREQ(err, "Local codegen tools are not available.");
}

TEST(RebuildChild, OwnEnvironmentNoLeakedDescriptorsCancelAndTimeLimit) {
  const char* path = std::getenv("PATH");
  HostEnv env = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "ONLY=1"};
  HostChildSpec spec;
  spec.argv = {"env"};
  spec.env = env;
  std::vector<std::string> lines;
  spec.on_line = [&](const std::string& l) { lines.push_back(l); };
  int code = -1;
  std::string why;
  ASSERT_EQ(host_child_run(spec, &code, &why), kChildExited) << why;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines, env);

  int leak = open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(leak, 0);
  lines.clear();
  spec.argv = {"ls", "/proc/self/fd"};
  ASSERT_EQ(host_child_run(spec, &code, &why), kChildExited) << why;
  close(leak);
  EXPECT_EQ(lines.size(), 4u);  // 0, 1, 2 and the listing's own
  EXPECT_EQ(lines.front(), "0");

  lines.clear();
  spec.argv = {"sh", "-c", "printf 'a\\r\\nb'; exit 7"};
  ASSERT_EQ(host_child_run(spec, &code, &why), kChildExited);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));

  spec.argv = {"no-such-tool-anywhere"};
  EXPECT_EQ(host_child_run(spec, &code, &why), kChildNotStarted);
  EXPECT_NE(why.find("was not found on PATH"), std::string::npos);

  spec.argv = {"sleep", "30"};
  spec.timeout_seconds = 1;
  EXPECT_EQ(host_child_run(spec, &code, &why), kChildTimedOut);
  EXPECT_EQ(why, "Timed out.");
  spec.argv = {"sh", "-c", "exec >/dev/null; sleep 30"};  // output ends, the child does not
  EXPECT_EQ(host_child_run(spec, &code, &why), kChildTimedOut);
  spec.argv = {"sleep", "30"};
  spec.timeout_seconds = 0;
  std::thread stopper([] { rerireriru_codegen_host_cancel(); });
  stopper.join();
  EXPECT_EQ(host_child_run(spec, &code, &why), kChildCancelled);
  EXPECT_EQ(why, "Cancelled.");
  g_host_cancel = 0;
}

TEST(RebuildChild, ProgressLinesAndTheErrorRing) {
  Reports r;
  host_step_reset();
  testing::internal::CaptureStderr();
  host_handle_progress_line(R"({"event":"phase","phase":"lift","pct":0.5})", Reports::cb, &r);
  host_handle_progress_line(R"({"event":"phase","phase":"only"})", Reports::cb, &r);
  host_handle_progress_line(R"({"event":"log","message":"ERROR one"})", Reports::cb, &r);
  host_handle_progress_line(R"({"event":"other","message":"x"})", Reports::cb, &r);
  host_handle_progress_line(R"({"event":"phase", "pct": 0.5 trailing)", Reports::cb, &r);
  for (int i = 2; i <= 7; ++i) host_step_log_line("error line " + std::to_string(i));
  host_step_log_line("ninja: still dirty after 100 tries");
  std::string failure = host_step_failure("rerireriru generate", 2);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_FLOAT_EQ(r.items[0].first, 0.5f);
  EXPECT_EQ(r.items[0].second, "lift");
  EXPECT_FLOAT_EQ(r.items[1].first, -1.0f);
  EXPECT_EQ(r.items[2], (std::pair<float, std::string>{-1.0f, "ERROR one"}));
  EXPECT_EQ(failure.rfind("rerireriru generate failed (exit 2).\nFiles in this folder are dated in the future", 0), 0u);
  EXPECT_NE(failure.find("\nerror line 7\nerror line 6"), std::string::npos) << failure;
  EXPECT_EQ(failure.find("ERROR one"), std::string::npos);  // the seventh kept line pushed out the first
  host_step_reset();
}

}  // namespace
