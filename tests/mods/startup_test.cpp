// Start-up of a host whose descriptor names a game id: the mod folder is
// scanned and committed before SDL starts; a rejected plan ends the program
// with status 1, and an enabled MSU-1 pack reaches the machine's set-up.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/mods/mods_test_util.h"

namespace {

struct HostRun {
  int status;
  std::string output;
};

// Runs a copy of the test host inside dir: what the host keeps beside its
// executable (key binds, the image-path cache) stays in the scratch folder.
HostRun run_host(const fs::path& dir, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  fs::path log = dir / "run.log";
  std::string exe = (dir / "mods_host").string();
  std::error_code ec;
  if (!fs::exists(exe)) fs::copy_file(KAVOSET_MODS_HOST, exe, ec);
  if (ec) return HostRun{-1, "cannot copy the test host: " + ec.message()};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::FILE* f = std::freopen(log.c_str(), "w", stdout);
    if (!f || dup2(fileno(stdout), 2) < 0) _exit(121);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(122);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return HostRun{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), read_bytes(log)};
}

struct Startup : ::testing::Test {
  ScratchDir dir;
  std::string image = std::string(KAVOSET_GUEST_DIR) + "/mods_hooks.sfc";
  std::string sha;
  std::vector<std::string> env;
  fs::path mods() const { return dir / "mods" / "preloaded"; }
  void SetUp() override {
    std::string bytes = read_bytes(image);
    ASSERT_GT(bytes.size(), 1024u);
    sha = RERIReriru::sha256_hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    env = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "SDL_AUDIODRIVER=dummy",
           "RERIRERIRU_RUN_FRAMES=3", "KAVOSET_TEST_IMAGE_SHA256=" + sha, "RERIRERIRU_MSU1=/inherited/pack"};
    write_bytes(dir / "config.ini", "[Sound]\nEnableAudio = 0\n");
  }
  std::string package(const std::string& extra) const {
    return "format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"Demo\"\n[[target]]\ngame_id = "
           "\"kavoset\"\nrom_sha256 = \"" + sha + "\"\n[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n" +
           extra;
  }
};

}  // namespace

TEST_F(Startup, ARejectedPlanEndsStartUpWithStatus1) {
  install(mods(), "demo", "1.0.0",
          package("[[resource]]\nfeature = \"f\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\n"));
  HostRun r = run_host(dir.path, {"--config", "config.ini", image}, env);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("mods: plan rejected: Resolve the highlighted mod conflicts before Play."),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("SDL init ok"), std::string::npos) << r.output;
}

TEST_F(Startup, ACommittedPlanRunsWithItsMsu1Pack) {
  fs::create_directories(dir / "pack");
  install(mods(), "demo", "1.0.0",
          package("[[resource]]\nfeature = \"f\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\n"
                  "identity = \"snes.msu1.pack\"\n"));
  write_bytes(mods() / "state.toml",
              "format_version = 1\n[[resource]]\npackage_id = \"demo\"\nfeature_id = \"f\"\nid = \"pack\"\npath = \"" +
                  (dir / "pack").string() + "\"\n");
  HostRun r = run_host(dir.path, {"--config", "config.ini", image}, env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("mods:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[MSU-1] enabled: base='" + (dir / "pack").string()), std::string::npos) << r.output;
  EXPECT_NE(read_bytes(mods() / "state.toml").find("enabled = true"), std::string::npos);
}

TEST_F(Startup, ACommittedPlanWithoutAPackClearsTheInheritedOne) {
  install(mods(), "demo", "1.0.0", package(""));
  HostRun r = run_host(dir.path, {"--config", "config.ini", image}, env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("[MSU-1] enabled"), std::string::npos) << r.output;
}

TEST_F(Startup, ABrokenPackageTurnsModsOffForTheRun) {
  install(mods(), "demo", "1.0.0", "format_version = 1\nnonsense\n");
  HostRun r = run_host(dir.path, {"--config", "config.ini", image}, env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("mods: unavailable: invalid manifest line 2"), std::string::npos) << r.output;
}
