// Start-up of a host whose descriptor names a game id: the mod folder is
// scanned and committed before SDL starts; a rejected plan ends the program
// with status 1 and a message naming the cause, or stays in the launcher's
// footer; an enabled MSU-1 pack reaches the machine's set-up. The same host
// is the build that knows the title's digests: which images it takes for
// the title's and where each keeps its battery RAM.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <stb_image.h>

#include "base/crc32.h"
#include "tests/common/host_copy_run.h"
#include "tests/mods/mods_test_util.h"

namespace {

struct HostRun {
  int status;
  std::string output;
};

// A copy of the test host inside dir: what the host keeps beside its
// executable (key binds, the image-path cache) stays in the scratch folder.
// Empty when it cannot be made.
std::string host_copy(const fs::path& dir) {
  std::string exe = (dir / "mods_host").string();
  std::error_code ec;
  if (!fs::exists(exe)) fs::copy_file(KAVOSET_MODS_HOST, exe, ec);
  return ec ? "" : exe;
}

int status_of(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st); }

// Runs `copies` copies of the test host inside dir at once: each waits,
// forked, until all are, then starts; each has its own log.
std::vector<HostRun> run_hosts_together(const fs::path& dir, int copies, const std::vector<std::string>& args,
                                        const std::vector<std::string>& env) {
  const std::string exe = host_copy(dir);
  int gate[2];
  if (exe.empty() || pipe(gate) != 0) return {HostRun{-1, "cannot copy the test host"}};
  std::fflush(nullptr);
  std::vector<pid_t> pids;
  for (int i = 0; i < copies; ++i) {
    const fs::path log = dir / ("run-" + std::to_string(i) + ".log");
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // returns at the parent's close
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(121);
      testdir::exec_program(exe, dir.string(), args, env, out);
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<HostRun> runs;
  for (size_t i = 0; i < pids.size(); ++i) {
    int st = 0;
    waitpid(pids[i], &st, 0);
    runs.push_back(HostRun{status_of(st), read_bytes(dir / ("run-" + std::to_string(i) + ".log"))});
  }
  return runs;
}

HostRun run_host(const fs::path& dir, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return run_hosts_together(dir, 1, args, env)[0];
}

// The same under a file-size limit of `limit` bytes (ulimit -f); its output
// comes through a pipe, which the limit does not bind.
HostRun run_host_limited(const fs::path& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, rlim_t limit) {
  const std::string exe = host_copy(dir);
  int out[2];
  if (exe.empty() || pipe(out) != 0) return HostRun{-1, "cannot copy the test host"};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    struct rlimit lim{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(123);
    testdir::exec_program(exe, dir.string(), args, env, out[1]);
  }
  close(out[1]);
  const std::string output = testdir::read_to_end(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return HostRun{status_of(st), output};
}

// Pixels of a picture file in [x0, x1) x [y0, y1) that pass `test`; -1
// when the picture cannot be read.
int count_pixels(const std::string& file, int x0, int y0, int x1, int y1, bool (*test)(const stbi_uc*)) {
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 3);
  if (!px) return -1;
  int count = 0;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = x0; x < x1 && x < w; ++x) count += test(px + ((size_t)y * w + x) * 3);
  stbi_image_free(px);
  return count;
}

// Orange text pixels in the launcher footer's middle, between the view's
// own control and PLAY (1100 x 880 window, one pixel per unit).
int warning_pixels(const std::string& png) {
  return count_pixels(png, 260, 780, 850, 860,
                      [](const stbi_uc* p) { return p[0] > 150 && p[0] > p[2] + 80 && p[1] > 80; });
}

// White letters in the top band of a frame the game presented (the
// display's message panel).
int top_band_white(const std::string& file) {
  return count_pixels(file, 0, 0, 1 << 16, 30,
                      [](const stbi_uc* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; });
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
           "\"" + std::string(kGameId) + "\"\nrom_sha256 = \"" + sha +
           "\"\n[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n" +
           extra;
  }
};

}  // namespace

// A plan that cannot run is refused before SDL starts, by name: the mod,
// its feature and what is wrong (a resource no screen of this title sets, a
// package made for another game id), with what to do, in one sentence each,
// on standard error and in the box.
TEST_F(Startup, ARejectedPlanEndsStartUpWithStatus1) {
  struct Case {
    const char* what;
    std::string manifest, cause;
  } cases[] = {
      {"a folder no screen sets",
       package("[[resource]]\nfeature = \"f\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\n"),
       "mod \"Demo\" (demo 1.0.0), feature \"F\": Pack: no folder is set. Give its path in mods/preloaded/state.toml "
       "([[resource]] with package_id = \"demo\", feature_id = \"f\", id = \"pack\", path = \"...\"), or remove "
       "mods/preloaded/packages/demo"},
      {"another game id",
       "format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"Demo\"\n[[target]]\ngame_id = "
       "\"another-game\"\nrom_sha256 = \"" + sha + "\"\n[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n",
       "mod \"Demo\" (demo 1.0.0), feature \"F\": its [[target]] names game_id \"another-game\", not this program's \"" +
           std::string(kGameId) +
           "\". Turn it off in mods/preloaded/state.toml ([[feature]] with package_id = \"demo\", id = \"f\", "
           "enabled = false), or remove mods/preloaded/packages/demo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(mods());
    install(mods(), "demo", "1.0.0", c.manifest);
    HostRun r = run_host(dir.path, {"--config", "config.ini", image}, env);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("mods: plan rejected: " + c.cause + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("The selected mods cannot run: " + c.cause), std::string::npos) << r.output;  // the box
    EXPECT_EQ(r.output.find("SDL init ok"), std::string::npos) << r.output;
  }
}

// With the launcher open, PLAY asks the same question: the refusal stays in
// the footer, the launcher stays open, and the game never starts.
TEST_F(Startup, ARejectedPlanStaysInTheLauncher) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  install(mods(), "demo", "1.0.0",
          package("[[resource]]\nfeature = \"f\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\n"));
  write_bytes(dir / "launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  const std::string before = (dir / "before.png").string(), after = (dir / "after.png").string();
  std::vector<std::string> shown = env;
  for (const char* e : {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11", "LIBGL_ALWAYS_SOFTWARE=1",
                        "DUD_FORCE_USABLE_BOUNDS=1280x1024", "ASAN_OPTIONS=detect_leaks=0"})
    shown.push_back(e);
  shown.push_back("DUD_SCRIPT=wait:6;shot:" + before + ";key:backspace;wait:2;key:space;wait:8;shot:" + after +
                  ";wait:2;quit");
  HostRun r = run_host(dir.path, {"--config", "config.ini", "--launcher", image}, shown);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("mods: plan rejected: mod \"Demo\" (demo 1.0.0), feature \"F\": Pack: no folder is set"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("exit: player quit from the launcher"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("SDL init ok"), std::string::npos) << r.output;
  // The reason is drawn in the footer strip between its checkbox and PLAY,
  // in the warning colour; before PLAY that strip was empty.
  EXPECT_EQ(warning_pixels(before), 0) << r.output;
  EXPECT_GT(warning_pixels(after), 400) << r.output;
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

// Copies started together each commit the selection: each writes
// state.toml through a temporary file of its own, so none loses its write to
// another's (with one fixed name for all, one of them went out with "cannot
// publish mod state"), and none leaves a temporary file, nor does a start
// whose write a file-size limit cuts. With the fixed name, two of three
// groups of three copies started at once failed here and one of three pairs;
// 20 groups of each show it every time.
TEST_F(Startup, CopiesStartedTogetherEachPublishTheModState) {
  install(mods(), "demo", "1.0.0", package(""));
  auto left_beside = [&] {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(mods()))
      if (e.path().filename() != "state.toml" && e.path().filename() != "packages")
        left.push_back(e.path().filename().string());
    return left;
  };
  // Cut a few bytes into its write.
  HostRun cut = run_host_limited(dir.path, {"--config", "config.ini", image}, env, 24);
  EXPECT_EQ(cut.status, 1) << cut.output;
  EXPECT_NE(cut.output.find("The selected mods cannot run: cannot finish writing mod state"), std::string::npos)
      << cut.output;
  EXPECT_EQ(left_beside(), std::vector<std::string>{}) << "no temporary file stays";
  EXPECT_FALSE(fs::exists(mods() / "state.toml"));

  std::vector<std::string> quick = env;
  quick.push_back("RERIRERIRU_RUN_FRAMES=1");
  const std::string expected_start = "format_version = 1\n\n[[package]]\nid = \"demo\"\n";
  for (int copies : {3, 2}) {
    for (int group = 0; group < 20; ++group) {
      SCOPED_TRACE(std::to_string(copies) + " copies, group " + std::to_string(group + 1));
      int n = 0;
      for (const HostRun& r : run_hosts_together(dir.path, copies, {"--config", "config.ini", image}, quick)) {
        SCOPED_TRACE("copy " + std::to_string(++n));
        EXPECT_EQ(r.output.find("mod state"), std::string::npos) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
      }
      EXPECT_EQ(left_beside(), std::vector<std::string>{}) << "no temporary file stays";
      EXPECT_EQ(read_bytes(mods() / "state.toml").rfind(expected_start, 0), 0u) << read_bytes(mods() / "state.toml");
      if (HasFailure()) return;
    }
  }
}

TEST_F(Startup, ABrokenPackageTurnsModsOffForTheRun) {
  install(mods(), "demo", "1.0.0", "format_version = 1\nnonsense\n");
  HostRun r = run_host(dir.path, {"--config", "config.ini", image}, env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(
      r.output.find(
          "mods: unavailable: mods/preloaded/packages/demo/1.0.0/manifest.toml: invalid manifest line 2\n"),
      std::string::npos)
      << r.output;
}

// Each cause that turns the mods off for the run (a manifest that cannot be
// read, one that does not match its folders, a state.toml that cannot be
// read) is told where the player looks: the launcher's footer names the
// file from the start, and after PLAY the game plays without the mods while
// its display says so, naming the file.
TEST_F(Startup, ABrokenPackageIsToldInTheLauncherAndOnTheDisplay) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  std::string unquoted = package("");
  unquoted.replace(unquoted.find("version = \"1.0.0\""), 17, "version = 1.0");  // line 3, unquoted
  struct Case {
    const char* what;
    std::string version, manifest;
    bool state_folder;
    std::string said, displayed;
  } cases[] = {
      {"a manifest that cannot be read", "1.0.0", unquoted, false,
       "mods/preloaded/packages/demo/1.0.0/manifest.toml: invalid or unsupported manifest field 'version' on line 3",
       "Mods are off: demo/1.0.0/manifest.toml: invalid or unsupported"},
      {"a manifest in another version's folder", "1.0", package(""), false,
       "mods/preloaded/packages/demo/1.0/manifest.toml: package directory does not match manifest",
       "Mods are off: demo/1.0/manifest.toml: package directory does not"},
      {"a state.toml that cannot be read", "1.0.0", package(""), true,
       "mods/preloaded/state.toml: cannot read mod state", "Mods are off: state.toml: cannot read mod state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(mods());
    install(mods(), "demo", c.version, c.manifest);
    if (c.state_folder) fs::create_directories(mods() / "state.toml");
    write_bytes(dir / "launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
    const std::string launcher = (dir / "launcher.png").string(), game = (dir / "game.ppm").string();
    fs::remove(launcher);
    fs::remove(game);
    std::vector<std::string> shown = env;
    for (const char* e : {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11", "LIBGL_ALWAYS_SOFTWARE=1",
                          "DUD_FORCE_USABLE_BOUNDS=1280x1024", "ASAN_OPTIONS=detect_leaks=0",
                          "RERIRERIRU_RUN_FRAMES=40", "RERIRERIRU_SCREENSHOT_FRAME=30"})
      shown.push_back(e);
    shown.push_back("RERIRERIRU_SCREENSHOT=" + game);
    shown.push_back("DUD_SCRIPT=wait:6;shot:" + launcher + ";key:backspace;wait:2;key:space;wait:100000");
    HostRun r = run_host(dir.path, {"--config", "config.ini", "--launcher", image}, shown);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("mods: unavailable: " + c.said + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SDL init ok"), std::string::npos) << r.output;
    // "Mods are off for this run: <the file>: ...", in the footer's warning
    // colour from the start.
    EXPECT_GT(warning_pixels(launcher), 400) << r.output;
    // "Mods are off: <the file>: ..." over the game, and in the display's
    // record.
    EXPECT_GT(top_band_white(game), 300) << r.output;
    EXPECT_NE(r.output.find("] display: " + c.displayed), std::string::npos) << r.output;
  }
}

namespace {

// The saves guest as the title's image, and the same program with one byte
// of padding changed: another image to the build, with the same battery RAM.
struct Images : Startup {
  std::string title = std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc";
  std::string title_bytes, title_sha, title_crc, other_sha, foreign, headered;
  void SetUp() override {
    Startup::SetUp();
    title_bytes = read_bytes(title);
    ASSERT_EQ(title_bytes.size(), 128u * 1024u);
    title_sha = RERIReriru::sha256_hex(reinterpret_cast<const uint8_t*>(title_bytes.data()), title_bytes.size());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", crc32_compute(title_bytes.data(), title_bytes.size()));
    title_crc = crc;
    std::string other = title_bytes;
    other.back() ^= 0x5A;
    other_sha = RERIReriru::sha256_hex(reinterpret_cast<const uint8_t*>(other.data()), other.size());
    foreign = (dir / "other.sfc").string();
    write_bytes(foreign, other);
    headered = (dir / "headered.smc").string();
    write_bytes(headered, std::string(512, '\0') + title_bytes);
    // A mod for the title's image, on by default.
    install(mods(), "demo", "1.0.0",
            "format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"Demo\"\n[[target]]\ngame_id = "
            "\"" + std::string(kGameId) + "\"\nrom_sha256 = \"" + title_sha +
            "\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n"
            "default_enabled = true\n");
  }
};

}  // namespace

// The title's image (with or without a copier header) runs translated and
// keeps saves/save.srm; any other image runs wholly on the interpreter with
// its own saves folder, whether the build gives the CRC-32 or only the
// SHA-256. The SHA-256 decides: a CRC-32 alone is no digest at all, and
// then the image check tells that another image is not the title's.
TEST_F(Images, EachBuildAndImageKeepsItsSavesWhereItBelongs) {
  struct Case {
    const char* what;
    std::string sha, crc, image;
    bool foreign;
    std::string saves;  // the folder of this run's battery RAM
  } cases[] = {
      {"SHA-256 and CRC-32, the title's image", title_sha, title_crc, title, false, "saves"},
      {"SHA-256 and CRC-32, a copier header", title_sha, title_crc, headered, false, "saves"},
      {"SHA-256 and CRC-32, another image", title_sha, title_crc, foreign, true, "saves/" + other_sha},
      {"SHA-256 only, a copier header", title_sha, "", headered, false, "saves"},
      {"SHA-256 only, another image", title_sha, "", foreign, true, "saves/" + other_sha},
      {"CRC-32 only: no digest, the image check tells another image", "", title_crc, foreign, false,
       "saves/" + other_sha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "saves");
    std::vector<std::string> e = env;
    e.push_back("KAVOSET_TEST_IMAGE_SHA256=" + c.sha);
    e.push_back("KAVOSET_TEST_IMAGE_CRC32=" + c.crc);
    e.push_back("RERIRERIRU_RUN_FRAMES=20");
    HostRun r = run_host(dir.path, {"--config", "config.ini", c.image}, e);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("wholly on the 65816 interpreter") != std::string::npos, c.foreign) << r.output;
    // The "Wrong ROM" box's text once on standard error: a run without a
    // display prints it, and the box then adds nothing.
    size_t told = 0;
    for (size_t at = 0; (at = r.output.find("ROM SHA-256 mismatch.", at)) != std::string::npos; ++at) ++told;
    EXPECT_EQ(told, c.foreign ? 1u : 0u) << r.output;
    // Without a digest the check decides, and this image holds none of the
    // translated routines: it too runs wholly on the interpreter.
    const bool interpreted = c.foreign || c.sha.empty();
    EXPECT_NE(r.output.find(std::string("image plan: ") + (interpreted ? "interpreter" : "translated") +
                            ", saves in " + c.saves + "\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(read_bytes(dir / c.saves / "save.srm").size(), 8192u) << r.output;
    if (c.foreign) {
      EXPECT_FALSE(fs::exists(dir / "saves" / "save.srm")) << "the title's saves stay untouched";
    }
    // The mod is for the title's image: committed for it, left out for another.
    EXPECT_EQ(r.output.find("mods: not applied") != std::string::npos, c.foreign && !c.sha.empty()) << r.output;
    EXPECT_EQ(r.output.find("plan rejected"), std::string::npos) << r.output;
    if (c.sha.empty()) {
      EXPECT_NE(r.output.find("mods: unavailable: this build does not name the title's image"), std::string::npos)
          << r.output;
    }
  }
}
