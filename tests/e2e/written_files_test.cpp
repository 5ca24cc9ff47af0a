// The files the program writes, in the places a player's machine may give
// them: refused by name where something else stands (the exit goes on and
// says what was lost), what a killed write left swept at the next start, the
// first settings written whole, and battery RAM under a file-size limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/host_copy_run.h"
#include "tests/e2e/e2e_runs.h"

namespace {
using namespace e2e;

// What a row puts in the place of a file the program writes.
enum Put { kPipe, kFolder, kLinkToPipe, kLinkToFolder, kLinkToDevice };

// Makes it at `at`; a link's pipe, folder or device node ("elsewhere", the
// zero device's numbers) is the run's own. False when this user cannot make
// a device node.
bool put_in_place(Put put, const fs::path& at, const fs::path& elsewhere) {
  fs::create_directories(at.parent_path());
  switch (put) {
    case kPipe:
      return mkfifo(at.c_str(), 0600) == 0;
    case kFolder:
      return fs::create_directories(at);
    case kLinkToPipe:
      return mkfifo(elsewhere.c_str(), 0600) == 0 && symlink(elsewhere.c_str(), at.c_str()) == 0;
    case kLinkToFolder:
      return fs::create_directories(elsewhere) && symlink(elsewhere.c_str(), at.c_str()) == 0;
    case kLinkToDevice:
      return mknod(elsewhere.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0 &&
             symlink(elsewhere.c_str(), at.c_str()) == 0;
  }
  return false;
}

// Whether it is still there as it was made.
bool still_in_place(Put put, const fs::path& at, const fs::path& elsewhere) {
  switch (put) {
    case kPipe:
      return fs::is_fifo(fs::symlink_status(at));
    case kFolder:
      return fs::is_directory(fs::symlink_status(at));
    case kLinkToPipe:
      return fs::is_symlink(at) && fs::is_fifo(fs::symlink_status(elsewhere));
    case kLinkToFolder:
      return fs::is_symlink(at) && fs::is_empty(elsewhere);
    case kLinkToDevice:
      return fs::is_symlink(at) && fs::is_character_file(fs::symlink_status(elsewhere));
  }
  return false;
}

// A file the program writes that cannot be written, a folder in its place or
// a pipe where it is written in place, is refused by name at once and the
// exit goes on (a pipe would otherwise hold it until something reads). Lost
// progress (battery RAM, the autosave slot) is said on screen and in the exit
// status, and the previous file stays; a report, a picture, a dump, a trace
// or a log that cannot be written costs nothing else. Every writer in place
// has its row: those a switch names, the frame dumps and the script's dump,
// and the title's own trace in the real program. A file rewritten through a
// temporary file (battery RAM, its .bak, the slot, its thumbnail, rom.cfg)
// follows a symbolic link to a regular file only: a link to a pipe, a folder
// or a device is refused, and nothing is renamed over what it names.
TEST(EndToEnd, FilesThatCannotBeWrittenAreRefusedAndTheExitGoesOn) {
  const std::string srm = image_saves() + "/save.srm", slot = image_saves() + "/save_01.sav";
  const std::string device_said = ": it is a link to a character device, not a regular file";
  const struct {
    std::string place;
    Put put;
    bool autosave;
    int status;
    std::string said;  // "{dir}" stands for the run's folder
    const char* env;   // the switch that names the place, when one does
    std::vector<std::string> args = {};
    bool game = false;       // the real program (the title's own trace), else the test host
    bool saved_srm = false;  // a save.srm from an earlier play is there (its .bak is written)
  } cases[] = {
      {srm, kFolder, false, 1,
       "Battery RAM could not be saved: cannot write " + srm + ": it is a folder, not a regular file",
       nullptr},
      {srm, kLinkToPipe, false, 1,
       "Battery RAM could not be saved: cannot write " + srm + ": it is a link to a pipe, not a regular file",
       nullptr},
      {srm, kLinkToFolder, false, 1,
       "Battery RAM could not be saved: cannot write " + srm +
           ": it is a link to a folder, not a regular file",
       nullptr},
      {srm, kLinkToDevice, false, 1, "Battery RAM could not be saved: cannot write " + srm + device_said,
       nullptr},
      {srm + ".bak",
       kLinkToDevice,
       false,
       1,
       "Battery RAM could not be saved: cannot copy " + srm + " to " + srm + ".bak" + device_said +
           " (the previous file is kept)",
       nullptr,
       {},
       false,
       true},
      // Nothing was there to keep.
      {"saves", kPipe, false, 1, "Battery RAM could not be saved: saves is not a folder\n", nullptr},
      {slot, kFolder, true, 1,
       "Could not save slot 1 to " + slot + ": cannot write " + slot + ": it is a folder, not a regular file",
       nullptr},
      {slot, kLinkToDevice, true, 1,
       "Could not save slot 1 to " + slot + ": cannot write " + slot + device_said, nullptr},
      // The slot's picture is said as any save (the slot would show an older
      // one); the image's path is lost without a word.
      {slot + ".thumb", kLinkToDevice, true, 1,
       "Could not save the picture of slot 1 to " + slot + ".thumb" + device_said, nullptr},
      {"bin/rom.cfg", kLinkToDevice, false, 0, "exit: RUN_FRAMES reached", nullptr},
      {"last_run_report.json", kPipe, false, 0,
       "[post_mortem] cannot write last_run_report.json: it is a pipe, not a regular file", nullptr},
      {"shot.ppm", kPipe, false, 0, "screenshot: cannot create shot.ppm: it is a pipe, not a regular file",
       "RERIRERIRU_SCREENSHOT=shot.ppm"},
      {"presents.csv", kPipe, false, 0,
       "present log: cannot create presents.csv: it is a pipe, not a regular file",
       "RERIRERIRU_PRESENT_LOG=presents.csv"},
      {"trace.csv", kPipe, false, 0, "state trace: cannot write trace.csv: it is a pipe, not a regular file",
       "RERIRERIRU_STATE_TRACE=trace.csv"},
      {"timing.csv", kPipe, false, 0,
       "frame timing: cannot write timing.csv: it is a pipe, not a regular file",
       "RERIRERIRU_FRAME_TIMING=timing.csv"},
      {"wram.jsonl", kPipe, false, 0,
       "RERIRERIRU_WRAM_TRACE_FILE: cannot write wram.jsonl: it is a pipe, not a regular file",
       "RERIRERIRU_WRAM_TRACE_FILE=wram.jsonl"},
      {"dsp.raw", kPipe, false, 0,
       "RERIRERIRU_DSPOUT: cannot write dsp.raw: it is a pipe, not a regular file",
       "RERIRERIRU_DSPOUT=dsp.raw"},
      {"stats.txt", kPipe, false, 0,
       "audio statistics (RERIRERIRU_AUDIO_STATS): cannot write stats.txt: it is a pipe, not a regular file",
       "RERIRERIRU_AUDIO_STATS=stats.txt"},
      {"writes.txt", kPipe, false, 0,
       "address write log (RERIRERIRU_WLOG_ADDR): cannot write writes.txt: it is a pipe, not a regular file",
       "RERIRERIRU_WLOG_ADDR=0:ffff:writes.txt"},
      {"fd/frame_000005.json",
       kPipe,
       false,
       0,
       "framedump: cannot write {dir}/fd/frame_000005.json: it is a pipe, not a regular file",
       nullptr,
       {"--framedump", "fd"}},
      {"snap.wram.bin",
       kPipe,
       false,
       0,
       "state_dump: cannot write snap.wram.bin: it is a pipe, not a regular file",
       nullptr,
       {"--script", "script.txt"}},
      {"kavo_trace.bin",
       kPipe,
       false,
       0,
       "work RAM trace (KAVO_RAM_TRACE): cannot write kavo_trace.bin: it is a pipe, not a regular file",
       "KAVO_RAM_TRACE=kavo_trace.bin",
       {},
       true},
  };
  for (const auto& c : cases) {
    const char* const kPuts[] = {" as a pipe", " as a folder", " as a link to a pipe",
                                 " as a link to a folder", " as a link to a device"};
    SCOPED_TRACE(c.place + kPuts[c.put]);
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini", std::string("[General]\nDisableFrameDelay = 1\nAutosave = ") +
                                     (c.autosave ? "1" : "0") + "\n[Sound]\nEnableAudio = 0\n");
    write_text(d / "script.txt", "wait 3\ndump snap\nwait 3\nquit\n");
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                                    "RERIRERIRU_RUN_FRAMES=10"};
    if (c.env) env.push_back(c.env);
    std::vector<std::string> args = {"--config", "config.ini"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(kImage);
    const std::string exe = exe_copy(dir, c.game ? KAVOSET_EXE : KAVOSET_E2E_HOST);
    if (c.saved_srm) {
      ASSERT_EQ(finish_within(d, start_program(d, exe, args, env), 30).status, 0);
    }
    const std::string before = slurp(d / srm);
    if (!put_in_place(c.put, d / c.place, d / "elsewhere")) {
      ASSERT_EQ(c.put, kLinkToDevice) << std::strerror(errno);
      std::printf("[ skipped ] %s%s: this user cannot make a device node\n", c.place.c_str(), kPuts[c.put]);
      continue;
    }
    RunResult r = finish_within(d, start_program(d, exe, args, env), 30);
    std::string said = c.said;
    if (size_t at = said.find("{dir}"); at != std::string::npos) said.replace(at, 5, d.string());
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_TRUE(has(r.output, said)) << r.output;
    EXPECT_EQ(has(r.output, "Some progress could not be saved:"), c.status == 1) << r.output;
    EXPECT_TRUE(still_in_place(c.put, d / c.place, d / "elsewhere")) << "left as it was";
    if (c.saved_srm) {
      EXPECT_EQ(slurp(d / srm), before) << "the previous file is kept";
    }
  }
}

// A pid no process has: a child that has ended and been reaped.
pid_t ended_pid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A config.ini rewrite killed with SIGKILL leaves its temporary file; the
// next start removes it, and config.ini is whole. So it does with what other
// killed writes left (rom.cfg's, battery RAM's, a thumbnail's; rom.cfg's of
// earlier builds too), and never with a file a running copy is writing.
TEST(EndToEnd, AStartRemovesWhatAKilledConfigRewriteLeft) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  // The former dead-zone default makes every start rewrite config.ini; the
  // comments make the rewrite long enough to be caught inside.
  std::string config =
      "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n[GamepadMap]\n"
      "GamepadDeadzone = 10000\n";
  while (config.size() < 900 * 1024) config += "# a long comment line that the rewrite keeps as it is\n";
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(d))
      n += e.path().filename().string().rfind("config.ini.", 0) == 0;
    return n;
  };
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                                        "RERIRERIRU_RUN_FRAMES=600"};
  bool left = false;
  for (int attempt = 0; attempt < 40 && !left; ++attempt) {
    write_text(d / "config.ini", config);
    pid_t pid = start_program(d, exe, {"--config", "config.ini", kImage}, env);
    for (long i = 0; i < 2000000 && !temporaries() && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    left = temporaries() > 0;
  }
  ASSERT_TRUE(left) << "no start was caught inside its rewrite";
  const std::string dead = std::to_string(ended_pid());
  const struct {
    std::string name;
    bool stays;
  } leftovers[] = {
      {"bin/rom.cfg.tmp-" + dead + "-aB3xYz", false},
      {"bin/rom.cfg.tmp." + dead, false},  // an earlier build's rewrite
      {"bin/rom.cfg.tmp.1", false},        // pid 1 runs, but nothing holds the file
      {"saves/save.srm.tmp-" + dead + "-aB3xYz", false},
      {"saves/save.srm.bak.tmp-" + dead + "-aB3xYz", false},
      {"saves/save_01.sav.thumb.tmp-" + dead + "-aB3xYz", false},
      {"saves/save_02.sav.tmp-1-aB3xYz", false},
  };
  for (const auto& l : leftovers) dir.write(l.name, "partial");
  RunResult r = run_program(d, exe, {"--config", "config.ini", kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
  EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
  EXPECT_EQ(temporaries(), 0);
  for (const auto& l : leftovers) EXPECT_EQ(fs::exists(d / l.name), l.stays) << l.name;
  const std::string now = slurp(d / "config.ini");
  EXPECT_TRUE(has(now, "GamepadDeadzone = ")) << now.substr(0, 300);
  EXPECT_TRUE(has(now, "a long comment line that the rewrite keeps as it is\n"));
  // A start without --config sweeps the config.ini beside the program,
  // one that is there already and needs no rewrite.
  const std::string beside = "bin/config.ini.tmp-" + dead + "-aB3xYz";
  dir.write("bin/config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  dir.write(beside, "partial");
  r = run_program(d, exe, {kImage},
                  {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
  EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
  EXPECT_TRUE(fs::exists(d / "bin/config.ini")) << r.output.substr(0, 2000);
  EXPECT_FALSE(fs::exists(d / beside));
}

// An empty config.ini or keybinds.ini (what a cut write of an older build
// left) holds nothing to keep: a start writes the defaults in its place, as
// for a missing one.
TEST(EndToEnd, AnEmptySettingsFileGetsTheDefaults) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  dir.write("bin/config.ini", "");
  dir.write("bin/keybinds.ini", "");
  RunResult r = run_program(d, exe, {kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(slurp(d / "bin/config.ini"), "Autosave = 0\n")) << r.output;
  EXPECT_TRUE(has(slurp(d / "bin/keybinds.ini"), "[player1]\n")) << r.output;
}

// A symbolic link loop where config.ini or keybinds.ini is looked for is
// no missing file: the start names it and plays with the defaults, and the
// link stays as it was.
TEST(EndToEnd, ASettingsFileAtALinkLoopIsNamedAndLeftAlone) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  for (const char* name : {"config.ini", "keybinds.ini"})
    ASSERT_EQ(symlink(name, (d / "bin" / name).c_str()), 0);
  RunResult r = run_program(d, exe, {kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(
      has(r.output,
          "config.ini: the game cannot read it (Too many levels of symbolic links): it plays with its "
          "built-in settings"))
      << r.output;
  EXPECT_TRUE(has(r.output, "bin/keybinds.ini (Too many levels of symbolic links)")) << r.output;
  EXPECT_FALSE(has(r.output, "Generated")) << r.output;
  for (const char* name : {"config.ini", "keybinds.ini"}) {
    std::error_code ec;
    EXPECT_TRUE(fs::is_symlink(d / "bin" / name, ec)) << name;
    EXPECT_EQ(fs::read_symlink(d / "bin" / name, ec), fs::path(name)) << name;
  }
}

// The first start writes config.ini and keybinds.ini whole: killed the
// moment either file is there, the start leaves it as a whole run writes it,
// never cut or empty.
TEST(EndToEnd, AStartKilledAsItWritesTheFirstSettingsLeavesThemWhole) {
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                                        "RERIRERIRU_RUN_FRAMES=5"};
  for (const char* name : {"bin/config.ini", "bin/keybinds.ini"}) {
    SCOPED_TRACE(name);
    std::string whole;
    {
      testdir::TempDir dir;
      RunResult r = run_program(dir.path, exe_copy(dir, KAVOSET_E2E_HOST), {kImage}, env);
      ASSERT_EQ(r.status, 0) << r.output;
      whole = slurp(fs::path(dir.path) / name);
      ASSERT_FALSE(whole.empty());
    }
    int cut = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      testdir::TempDir dir;
      const fs::path file = fs::path(dir.path) / name;
      pid_t pid = start_program(dir.path, exe_copy(dir, KAVOSET_E2E_HOST), {kImage}, env);
      std::error_code ec;
      while (!fs::exists(file, ec) && waitpid(pid, nullptr, WNOHANG) == 0) {
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      if (fs::exists(file, ec) && slurp(file) != whole) ++cut;
    }
    EXPECT_EQ(cut, 0) << "starts that left " << name << " cut";
  }
}

// Runs `exe args` in `dir` under a file-size limit of `limit` bytes (ulimit
// -f); its output comes through a pipe, which the limit does not bind.
RunResult run_limited(const fs::path& dir, const std::string& exe, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, rlim_t limit) {
  int out[2];
  if (pipe(out) != 0) return RunResult{-1, "no pipe"};
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    struct rlimit lim {
      limit, limit
    };
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(120);
    testdir::exec_program(exe, dir.string(), args, env, out[1]);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;)
    if (n > 0)
      text.append(buf, (size_t)n);
    else if (errno != EINTR)
      break;
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return RunResult{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), text};
}

// Under a file-size limit smaller than battery RAM the save at the end fails
// as a write (not as SIGXFSZ in the middle of it): the failure is reported,
// the exit status says so, and the previous file stays.
TEST(EndToEnd, SaveUnderAFileSizeLimitReportsTheFailureAndKeepsTheOldFile) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  const std::string progress = with_saved_progress(dir);
  RunResult r =
      run_limited(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", kImage},
                  {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=10"}, 4096);
  EXPECT_EQ(r.status, 1) << r.output;  // not 128 + SIGXFSZ
  EXPECT_TRUE(has(r.output, "Battery RAM could not be saved: ")) << r.output;
  EXPECT_TRUE(has(r.output, "File too large (the previous file is kept)")) << r.output;
  EXPECT_TRUE(has(r.output, "Some progress could not be saved:")) << r.output;
  EXPECT_EQ(dir.read(image_saves() + "/save.srm"), progress);
}

}  // namespace
