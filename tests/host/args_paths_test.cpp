#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/app/host_args.h"
#include "host/base/host_paths.h"
#include "host/base/host_switches.h"
#include "host_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct ArgsCase {
  const char* label;
  std::vector<const char*> argv;  // after the program name
  bool parse_ok;
  bool reject_ok;
  const char* rom;     // relative to the working directory, absolute, or null
  const char* config;  // likewise
  int paused, launcher, no_launcher, help, coverage;
  std::vector<const char*> kept;  // rewritten vector after the program name
  const char* err;                // text expected on stderr ("" for none)
};

std::string absolute(const char* p) {
  if (!p) return "(null)";
  if (p[0] == '/') return p;
  return cwd() + "/" + p;
}

}  // namespace

TEST(HostArgs, ArgumentVectors) {
  const ArgsCase cases[] = {
      {"two positionals", {"a.sfc", "b.sfc"}, true, false, "a.sfc", nullptr, 0, 0, 0, 0, -1, {"b.sfc"},
       "one image at a time: b.sfc is a second image path\n\nusage: prog [options] [<rom>]\n"},
      {"--rom overrides positional", {"--rom", "x.sfc", "y.sfc"}, true, true, "x.sfc", nullptr, 0, 0, 0, 0, -1, {},
       "note: --rom x.sfc overrides the positional ROM y.sfc\n"},
      {"lone dash", {"-"}, true, true, nullptr, nullptr, 0, 0, 0, 0, -1, {"-"}, ""},
      {"value taken as it is", {"--config", "--paused"}, true, true, nullptr, "--paused", 0, 0, 0, 0, -1, {}, ""},
      {"coverage on last", {"--paused", "--coverage-capture=on"}, true, true, nullptr, nullptr, 1, 0, 0, 0, 1, {}, ""},
      {"coverage empty", {"--coverage-capture="}, false, true, nullptr, nullptr, 0, 0, 0, 0, -1, {},
       "--coverage-capture requires on or off\n"},
      {"help then bad coverage", {"--help", "--coverage-capture=maybe"}, false, true, nullptr, nullptr, 0, 0, 0, 1, -1,
       {}, "--coverage-capture requires on or off\n"},
      {"help wins", {"--coverage-capture=off", "-h", "--launcher", "--no-launcher"}, true, true, nullptr, nullptr, 0,
       1, 1, 1, 0, {}, ""},
      {"missing value", {"--script"}, false, true, nullptr, nullptr, 0, 0, 0, 0, -1, {},
       "--script requires a path\n\nusage: prog [options] [<rom>]\n"},
      {"launcher both", {"--launcher", "--no-launcher"}, false, true, nullptr, nullptr, 0, 1, 1, 0, -1, {},
       "--launcher and --no-launcher are mutually exclusive\n\nusage: prog"},
      {"unknown option kept", {"--bogus", "game.sfc", ""}, true, false, "game.sfc", nullptr, 0, 0, 0, 0, -1,
       {"--bogus", ""}, "unknown option: --bogus\n\nusage: prog [options] [<rom>]\n"},
      {"absolute folded", {"--rom", "/abs/a/../b/./c.sfc", "--resume-state", "s.sav"}, true, true, "/abs/b/c.sfc",
       nullptr, 0, 0, 0, 0, -1, {}, ""},
  };
  for (const ArgsCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> store = {"prog"};
    for (const char* a : c.argv) store.push_back(a);
    std::vector<char*> v;
    for (std::string& s : store) v.push_back(s.data());
    v.push_back(nullptr);
    int argc = (int)store.size();
    char** argv = v.data();
    HostArgs args;
    CaptureStderr();
    int ok = rerireriru_host_args_parse(&argc, &argv, &args);
    int rejected_ok = ok ? rerireriru_host_args_reject_unknown(argc, argv, nullptr, nullptr) : 1;
    std::string err = GetCapturedStderr();
    EXPECT_EQ(ok, c.parse_ok ? 1 : 0);
    EXPECT_EQ(rejected_ok, c.reject_ok ? 1 : 0);
    if (*c.err) EXPECT_NE(err.find(c.err), std::string::npos) << err;
    else EXPECT_EQ(err, "");
    if (!ok) continue;
    EXPECT_EQ(args.start_paused, c.paused);
    EXPECT_EQ(args.force_launcher, c.launcher);
    EXPECT_EQ(args.no_launcher, c.no_launcher);
    EXPECT_EQ(args.want_help, c.help);
    EXPECT_EQ(args.coverage_override, c.coverage);
    if (c.help) continue;  // paths are not resolved for help
    EXPECT_EQ(args.rom_path ? std::string(args.rom_path) : "(null)", c.rom ? absolute(c.rom) : "(null)");
    EXPECT_EQ(args.config_path ? std::string(args.config_path) : "(null)", c.config ? absolute(c.config) : "(null)");
    ASSERT_EQ(argc, 1 + (int)c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_STREQ(argv[1 + i], c.kept[i]);
    EXPECT_EQ(argv[argc], nullptr);
  }
}

TEST(HostArgs, UsageTextAndNullArguments) {
  CaptureStderr();
  rerireriru_host_args_usage(nullptr, "extra\n");
  std::string usage = GetCapturedStderr();
  const std::string head = "usage: <game> [options] [<rom>]\n\n";
  ASSERT_EQ(usage.rfind(head, 0), 0u);
  EXPECT_EQ(usage.size(), head.size() + 1222 + 6);
  EXPECT_NE(usage.find("  --expose-coverage-mod offer the Coverage Capture mod in the launcher's\n"
                       "                        mods view; this title has no mods view, so\n"
                       "                        nothing shows (--coverage-capture sets capture).\n"),
            std::string::npos)
      << usage;
  EXPECT_NE(usage.find("  --coverage-capture=on|off override capture for this run.\n"), std::string::npos);
  int argc = 1;
  EXPECT_EQ(rerireriru_host_args_parse(&argc, nullptr, nullptr), 0);
}

TEST(HostArgs, CoverageIsToldAtOnce) {
  static int seen[3];
  rerireriru_host_args_set_capture_hook([](int e, int c, int o) {
    seen[0] = e;
    seen[1] = c;
    seen[2] = o;
  });
  char p0[] = "prog", p1[] = "--expose-coverage-mod", p2[] = "--coverage-capture=off";
  char* v[] = {p0, p1, p2, nullptr};
  int argc = 3;
  char** argv = v;
  HostArgs args;
  ASSERT_EQ(rerireriru_host_args_parse(&argc, &argv, &args), 1);
  rerireriru_host_args_set_capture_hook(nullptr);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], -1);
  EXPECT_EQ(seen[2], 0);
}

TEST(HostPaths, AbsolutePathIsLexical) {
  char out[1024];
  ASSERT_EQ(rerireriru_abspath("no/such/./dir/../file.bin", out, sizeof out), 1);
  EXPECT_EQ(std::string(out), cwd() + "/no/such/file.bin");
  ASSERT_EQ(rerireriru_abspath("/a//b/../../..", out, sizeof out), 1);
  EXPECT_STREQ(out, "/");
  EXPECT_EQ(rerireriru_abspath("", out, sizeof out), 0);
  EXPECT_EQ(rerireriru_abspath(nullptr, out, sizeof out), 0);
  char small[4];
  EXPECT_EQ(rerireriru_abspath("/abc/def", small, sizeof small), 0);
}

TEST(HostPaths, ExecutableNameAndFolder) {
  char buf[1024];
  ASSERT_EQ(rerireriru_exe_path(buf, sizeof buf), 1);
  EXPECT_NE(std::string(buf).find("test_host"), std::string::npos);
  ASSERT_EQ(rerireriru_exe_basename(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "test_host");

  struct {
    const char* exe;
    const char* base;
  } names[] = {{"/opt/game/Kavoset.EXE", "Kavoset"}, {"/opt/game/.exe", ".exe"}, {"/opt/game/run.exe.bak", "run.exe.bak"}};
  for (const auto& n : names) {
    rerireriru_paths_override_exe(n.exe);
    ASSERT_EQ(rerireriru_exe_basename(buf, sizeof buf), 1) << n.exe;
    EXPECT_STREQ(buf, n.base);
  }
  rerireriru_paths_override_exe("/opt/game/Kavoset");
  ASSERT_EQ(rerireriru_exe_dir_path("keybinds.ini", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/opt/game/keybinds.ini");
  char ten[10];
  EXPECT_EQ(rerireriru_exe_dir_path("keybinds.ini", ten, sizeof ten), 0);
  rerireriru_paths_override_exe("NoFolder");
  EXPECT_EQ(rerireriru_exe_dir_path("x", buf, sizeof buf), 0);
  EXPECT_EQ(rerireriru_anchor_to_exe_dir(), 0);
  rerireriru_paths_override_exe(nullptr);
}

TEST(HostPaths, ReadOnlyInstallKeepsFilesInTheXdgFolders) {
  CwdGuard guard;
  TempDir home;
  testdir::ScopedEnv config_home("XDG_CONFIG_HOME", (home / "cfg").c_str());
  testdir::ScopedEnv data_home("XDG_DATA_HOME", nullptr);  // falls back to ~/.local/share
  testdir::ScopedEnv home_env("HOME", home.path.c_str());
  // /proc refuses new files even to root: the read-only case.
  rerireriru_paths_override_exe("/proc/self/kavoset");
  std::string moved;
  CaptureStderr();
  EXPECT_EQ(rerireriru_anchor_to_exe_dir(&moved), 2);
  std::string err = GetCapturedStderr();
  // The window says it too, the home folder as "~".
  EXPECT_EQ(moved, "Game folder not writable: settings in ~/cfg/kavoset, saves in ~/.local/share/kavoset");
  EXPECT_NE(err.find("is not writable; settings are kept in '" + home.path + "/cfg/kavoset/', saves and reports in '" +
                     home.path + "/.local/share/kavoset/'.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(cwd(), home.path + "/.local/share/kavoset");
  EXPECT_EQ(std::string(rerireriru_config_home()), home.path + "/cfg/kavoset/");
  char kept[1024];
  ASSERT_TRUE(rerireriru_kept_file_path("keybinds.ini", kept, sizeof kept));
  EXPECT_EQ(std::string(kept), home.path + "/cfg/kavoset/keybinds.ini");
  ASSERT_TRUE(rerireriru_kept_file_path("rom.cfg", kept, sizeof kept));
  EXPECT_EQ(std::string(kept), home.path + "/cfg/kavoset/rom.cfg");

  // Without a home to fall back on nothing moves.
  rerireriru_paths_reset_homes();
  testdir::ScopedEnv no_home("HOME", nullptr);
  testdir::ScopedEnv no_data("XDG_CONFIG_HOME", nullptr);
  const std::string before = cwd();
  CaptureStderr();
  EXPECT_EQ(rerireriru_anchor_to_exe_dir(&moved), 0);
  EXPECT_NE(GetCapturedStderr().find("config and saves stay in the current directory"), std::string::npos);
  EXPECT_EQ(moved, "Game folder not writable: settings and saves stay in " + before);
  EXPECT_EQ(cwd(), before);
  EXPECT_STREQ(rerireriru_config_home(), "");
  rerireriru_paths_override_exe(nullptr);
}

// Whether the executable's folder is writable is asked without opening what
// stands at a name there: a link to a file elsewhere, a pipe or a folder at
// the probe's old fixed name is left as it is (the link's target whole), and
// the program anchors there all the same, leaving no name behind.
TEST(HostPaths, AnchoringMovesOnlyToWritableFolder) {
  const std::string kProbe = ".rerireriru_write_probe";
  const struct {
    const char* what;
    std::function<void(const TempDir&)> put;
    std::function<bool(const TempDir&)> still;
  } rows[] = {
      {"nothing there", [](const TempDir&) {}, [](const TempDir&) { return true; }},
      {"a link to a file elsewhere",
       [&](const TempDir& d) {
         write_text(d / "elsewhere.txt", "the player's file\n");
         ASSERT_EQ(symlink((d / "elsewhere.txt").c_str(), (d / kProbe).c_str()), 0);
       },
       [&](const TempDir& d) {
         struct stat st;
         return lstat((d / kProbe).c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
                read_text(d / "elsewhere.txt") == "the player's file\n";
       }},
      {"a pipe", [&](const TempDir& d) { ASSERT_EQ(mkfifo((d / kProbe).c_str(), 0600), 0); },
       [&](const TempDir& d) {
         struct stat st;
         return lstat((d / kProbe).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
       }},
      {"a folder", [&](const TempDir& d) { ASSERT_EQ(mkdir((d / kProbe).c_str(), 0700), 0); },
       [&](const TempDir& d) {
         struct stat st;
         return lstat((d / kProbe).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CwdGuard guard;
    TempDir dir, home;
    // A probe that declined would move to the XDG folders: these, the test's own.
    testdir::ScopedEnv config_home("XDG_CONFIG_HOME", (home / "cfg").c_str());
    testdir::ScopedEnv data_home("XDG_DATA_HOME", (home / "data").c_str());
    row.put(dir);
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) before.push_back(e.path().filename());
    std::sort(before.begin(), before.end());
    rerireriru_paths_override_exe((dir / "kavoset").c_str());
    std::string moved = "stale";
    CaptureStderr();
    EXPECT_EQ(rerireriru_anchor_to_exe_dir(&moved), 1);
    const std::string err = GetCapturedStderr();
    rerireriru_paths_override_exe(nullptr);
    EXPECT_NE(err.find("[Launcher] Config/saves anchored to '" + dir.path + "/'."), std::string::npos) << err;
    EXPECT_EQ(moved, "") << "nothing moved elsewhere";
    EXPECT_EQ(cwd(), dir.path);
    EXPECT_TRUE(row.still(dir)) << "left as it was";
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) after.push_back(e.path().filename());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "no name made or removed";
    rerireriru_paths_reset_homes();
  }
}

// A folder that takes no new file for want of room (no free inodes, or no
// free blocks for the file's bytes) is not read-only: the program stays in
// it, with the player's settings and saves, and says that it is full. Each
// row is a small file system of its own, filled up and mounted over the
// executable's folder in a mount namespace of a child process.
TEST(HostPaths, AFullGameFolderStaysTheGameFolder) {
  const struct {
    const char* what;
    const char* options;
    bool inodes;  // filled with empty files, else with one file's bytes
  } rows[] = {
      {"no free inodes", "size=4m,nr_inodes=16", true},
      {"no free blocks", "size=64k,nr_inodes=1000", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir, home;
    testdir::ScopedEnv config_home("XDG_CONFIG_HOME", (home / "cfg").c_str());
    testdir::ScopedEnv data_home("XDG_DATA_HOME", (home / "data").c_str());
    const std::string game = dir / "game";
    ASSERT_EQ(mkdir(game.c_str(), 0700), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const int status = run_child(dir, [&] {
      close(out[0]);
      if (unshare(geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", game.c_str(), "tmpfs", 0, row.options) != 0)
        _exit(77);
      if (row.inodes) {
        for (int n = 0; n < 10000; ++n) {
          const int fd = open((game + "/fill-" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
          if (fd < 0) break;
          close(fd);
        }
      } else {
        const int fd = open((game + "/fill").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const std::string block(4096, 'f');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) close(fd);
      }
      rerireriru_paths_override_exe((game + "/kavoset").c_str());
      std::string moved;
      const int anchored = rerireriru_anchor_to_exe_dir(&moved);
      const std::string said = std::to_string(anchored) + "|" + moved + "|" + cwd();
      (void)!write(out[1], said.data(), said.size());
    });
    close(out[1]);
    const std::string said = testdir::read_to_end(out[0]);
    close(out[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
      std::printf("[ skipped ] %s: no mount namespace to make a small file system in\n", row.what);
      continue;
    }
    EXPECT_EQ(said, "1|The game folder is full: No space left on device; saves may not be written|" + game);
    const std::string err = read_text(dir / "stderr.txt");
    EXPECT_NE(err.find("[Launcher] The game folder is full: No space left on device; settings and saves stay there"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("not writable"), std::string::npos) << err;
  }
}

// The fallback probe's file (where a file system has no nameless files)
// that a kill between its create and its removal left beside the
// executable goes at the next start: an empty regular file of a process
// that is gone. Another running copy's, a file with bytes and a folder at
// such a name stay.
TEST(HostPaths, TheProbesFilesThatAKillLeftGo) {
  CwdGuard guard;
  TempDir dir, home;
  testdir::ScopedEnv config_home("XDG_CONFIG_HOME", (home / "cfg").c_str());
  testdir::ScopedEnv data_home("XDG_DATA_HOME", (home / "data").c_str());
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = ".rerireriru_write_probe-" + std::to_string(gone);
  const std::string running = ".rerireriru_write_probe-" + std::to_string(getppid()) + "-3";
  write_text(dir / (dead + "-0"), "");
  write_text(dir / (dead + "-1"), "the player's");
  ASSERT_EQ(mkdir((dir / (dead + "-2")).c_str(), 0700), 0);
  write_text(dir / running, "");
  rerireriru_paths_override_exe((dir / "kavoset").c_str());
  CaptureStderr();
  EXPECT_EQ(rerireriru_anchor_to_exe_dir(), 1);
  GetCapturedStderr();
  rerireriru_paths_override_exe(nullptr);
  EXPECT_FALSE(exists(dir / (dead + "-0"))) << "the killed probe's file";
  EXPECT_EQ(read_text(dir / (dead + "-1")), "the player's");
  EXPECT_TRUE(std::filesystem::is_directory(dir / (dead + "-2")));
  EXPECT_TRUE(exists(dir / running)) << "another running copy's";
}

TEST(HostSwitches, PrefixesAndEmptyValues) {
  testdir::ScopedEnv host("RERIRERIRU_KV_T1", nullptr);
  testdir::ScopedEnv title("TITLE_KV_T1", nullptr);
  testdir::ScopedEnv other("OTHER_KV_T1", "x");
  HostSetEnvPrefix(nullptr);
  EXPECT_EQ(HostGetenv("KV_T1"), nullptr);  // another prefix is never read
  setenv("RERIRERIRU_KV_T1", "", 1);
  setenv("TITLE_KV_T1", "title", 1);
  EXPECT_EQ(HostGetenv("KV_T1"), nullptr);  // empty counts as unset; no title prefix
  HostSetEnvPrefix("TITLE");
  EXPECT_STREQ(HostGetenv("KV_T1"), "title");
  setenv("RERIRERIRU_KV_T1", "host", 1);
  EXPECT_STREQ(HostGetenv("KV_T1"), "host");
  HostSetEnvPrefix(nullptr);
}

// The number switches (frames, counts) are read by the settings' rule: a
// whole decimal number, held to its range, said when held or ignored.
TEST(HostSwitches, NumbersAreReadByTheSettingsRule) {
  const struct {
    const char* value;
    bool taken;
    long long got;     // when taken or held; else the standing 7 stays
    const char* said;  // on standard error, "" for nothing
  } rows[] = {
      {"40", true, 40, ""},
      {"010", true, 10, ""},  // decimal, not octal 8
      {"+3", true, 3, ""},
      {"0x10", false, 7, "RERIRERIRU_KV_N = 0x10 is not a whole number; the game ignores it\n"},
      {"5px", false, 7, "RERIRERIRU_KV_N = 5px is not a whole number; the game ignores it\n"},
      {"1e3", false, 7, "RERIRERIRU_KV_N = 1e3 is not a whole number; the game ignores it\n"},
      {" 5", false, 7, "RERIRERIRU_KV_N =  5 is not a whole number; the game ignores it\n"},
      {"-5", true, 1, "RERIRERIRU_KV_N = -5 is outside 1..100; the game uses 1\n"},
      {"99999999999999999999999", true, 100,
       "RERIRERIRU_KV_N = 99999999999999999999999 is outside 1..100; the game uses 100\n"},
      {"\x1b[2J7", false, 7, "RERIRERIRU_KV_N = \\x1B[2J7 is not a whole number; the game ignores it\n"},
      {"", false, 7, ""},  // an empty switch counts as unset
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    testdir::ScopedEnv env("RERIRERIRU_KV_N", r.value);
    long long n = 7;
    CaptureStderr();
    EXPECT_EQ(HostSwitchNumber("KV_N", 1, 100, &n), r.taken);
    EXPECT_EQ(GetCapturedStderr(), r.said);
    EXPECT_EQ(n, r.got);
  }
  // With a value that stands, the refusal names it.
  testdir::ScopedEnv env("RERIRERIRU_KV_N", "ten");
  long long n = 7;
  CaptureStderr();
  EXPECT_FALSE(HostSwitchNumber("KV_N", 1, 100, &n, true));
  EXPECT_EQ(GetCapturedStderr(),
            "RERIRERIRU_KV_N = ten is not a whole number; the game ignores it and keeps 7\n");
}
