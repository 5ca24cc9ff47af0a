// Whole-program runs: the test host headless under the dummy drivers with an
// input script, and the real kavoset with OpenGL in a window under Xvfb.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "tests/common/file_sha256.h"
#include "tests/common/host_copy_run.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RunResult {
  int status;
  std::string output;
};

// Starts `exe args` in `dir` with the extra environment, its output going to
// dir/run.log.
pid_t start_program(const fs::path& dir, const std::string& exe, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
  fs::path log = dir / "run.log";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::FILE* f = std::freopen(log.c_str(), "w", stdout);
    if (!f || dup2(fileno(stdout), 2) < 0) _exit(121);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(122);
  }
  return pid;
}

RunResult finish_program(const fs::path& dir, pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return RunResult{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), slurp(dir / "run.log")};
}

// Runs `exe args` in `dir` with the extra environment, capturing its output.
RunResult run_program(const fs::path& dir, const std::string& exe, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
  return finish_program(dir, start_program(dir, exe, args, env));
}

// The program keeps keybinds.ini and rom.cfg beside its executable: each run
// uses its own copy (a hard link where the file system allows) in the test's
// folder, so the build folder stays as it was.
std::string exe_copy(const testdir::TempDir& dir, const char* exe) {
  fs::path to = fs::path(dir.path) / "bin" / fs::path(exe).filename();
  std::error_code ec;
  if (fs::exists(to, ec)) return to.string();
  fs::create_directories(to.parent_path(), ec);
  fs::create_hard_link(exe, to, ec);
  if (ec) fs::copy_file(exe, to, ec);
  EXPECT_FALSE(ec) << "cannot copy " << exe << ": " << ec.message();
  return to.string();
}

// Pixels of the guest's magenta backdrop in a PPM screen picture.
size_t count_magenta(const std::string& img) {
  size_t header = 0;
  for (int nl = 0; header < img.size() && nl < 3; ++header)
    if (img[header] == '\n') ++nl;
  size_t magenta = 0;
  for (size_t i = header; i + 3 <= img.size(); i += 3) {
    auto r = (uint8_t)img[i], g = (uint8_t)img[i + 1], b = (uint8_t)img[i + 2];
    if (r > 0xF0 && g < 0x10 && b > 0xF0) ++magenta;
  }
  return magenta;
}

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";
using testdir::file_sha256;
// Where kImage keeps its saves: the image check finds none of the translated
// program in it, so it is not the collection's and has a folder of its own.
std::string image_saves() { return "saves/" + file_sha256(kImage); }

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy",
                                            "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=300",
                                            "RERIRERIRU_STATE_TRACE=trace.csv"};

void write_text(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary) << s;
}

TEST(EndToEnd, HeadlessScriptedRunsAreRepeatable) {
  std::vector<std::string> traces;
  for (int i = 0; i < 2; ++i) {
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Graphics]\nNewRenderer = 1\n[Sound]\nEnableAudio = 1\n");
    write_text(d / "script.txt", "wait 5\npoke 0020 5A\nuntil 0022 == A5 100\nwait 20\nquit\n");
    RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST),
                              {"--config", "config.ini", "--script", "script.txt", kImage}, kHeadless);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("until 00022 ok"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("exit: script quit"), std::string::npos) << r.output;
    traces.push_back(slurp(d / "trace.csv"));
    EXPECT_GT(traces.back().size(), 100u);
    // Battery RAM went through its temporary file; the report was written at exit.
    EXPECT_TRUE(fs::exists(d / image_saves() / "save.srm"));
    EXPECT_FALSE(fs::exists(d / image_saves() / "save.srm.tmp"));
    std::string report = slurp(d / "last_run_report.json");
    EXPECT_NE(report.find("atexit"), std::string::npos) << report.substr(0, 400);
    // A second run keeps the previous battery RAM as .bak.
    RunResult again =
        run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", kImage},
                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=10"});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(fs::exists(d / image_saves() / "save.srm.bak"));
  }
  EXPECT_EQ(traces[0], traces[1]);
}

TEST(EndToEnd, TimedOutUntilExitsWithThree) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n");
  write_text(d / "script.txt", "until 0022 == 77 30\n");
  RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST),
                            {"--config", "config.ini", "--script", "script.txt", kImage}, kHeadless);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("timed out"), std::string::npos);
}

// The [Rewind] settings size the ring in a title whose descriptor does not
// offer rewind in its menus (this test host's, as the collection's): rewind
// runs there, so its settings apply there.
TEST(EndToEnd, RewindSettingsShapeTheRingInEveryTitle) {
  struct Case {
    const char* rewind;
    const char* said;  // null: rewind is off and sets up no ring
  } cases[] = {
      {"", "[snes_rewind] 60 snapshots every 6 frames (6.0s of history)"},
      {"[Rewind]\nDepth = 120\nInterval = 3\n", "[snes_rewind] 120 snapshots every 3 frames (6.0s of history)"},
      {"[Rewind]\nEnabled = 0\nDepth = 120\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rewind);
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini", std::string("[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n") + c.rewind);
    RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", kImage},
                              {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=20"});
    ASSERT_EQ(r.status, 0) << r.output;
    if (c.said) {
      EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    } else {
      EXPECT_EQ(r.output.find("[snes_rewind]"), std::string::npos) << r.output;
    }
  }
}

TEST(EndToEnd, BadDescriptorAndArguments) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--no-such-option"}, kHeadless);
  EXPECT_EQ(r.status, 2) << r.output;
  RunResult help = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--help"}, kHeadless);
  EXPECT_EQ(help.status, 0) << help.output;
  // A state the player names is loaded and kept.
  EXPECT_NE(help.output.find("--resume-state <path> load this save state before the first frame;\n"
                             "                        the file stays"),
            std::string::npos)
      << help.output;
  RunResult none =
      run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", "missing.sfc"}, kHeadless);
  EXPECT_EQ(none.status, 1) << none.output;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> crash_reports(const fs::path& d) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(d))
    if (e.path().filename().string().rfind("crash_report_", 0) == 0) out.push_back(e.path().string());
  return out;
}

// A quiet config.ini and 8 KiB of battery RAM progress in kImage's
// save.srm; returns the progress.
std::string with_saved_progress(const testdir::TempDir& dir) {
  write_text(fs::path(dir.path) / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  const std::string progress(8192, '\x5A');
  dir.write(image_saves() + "/save.srm", progress);
  return progress;
}

// An image too small to be one is refused by name and size as an ordinary
// error: battery RAM and rom.cfg stay as they were, no crash report is left.
TEST(EndToEnd, RefusedImagesLeaveSavesAndRomCfgAlone) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  const std::string progress = with_saved_progress(dir);
  dir.write(image_saves() + "/save.srm.bak", progress);
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"};
  struct {
    const char* name;
    size_t size;
    const char* why;
  } cases[] = {{"empty.sfc", 0, "the file holds 0 bytes, too few for a cartridge header and vectors"},
               {"short.sfc", 1000, "the file holds 1000 bytes, too few"},
               {"folder.sfc", 0, "it is a folder, not a regular file"}};
  for (const auto& c : cases) {
    std::string image = std::string(c.name) == "folder.sfc" ? (d / c.name).string() : dir.write(c.name, std::string(c.size, '\0'));
    if (std::string(c.name) == "folder.sfc") fs::create_directories(image);
    for (int start = 0; start < 2; ++start) {
      RunResult r = run_program(d, exe, {"--config", "config.ini", image}, env);
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_TRUE(has(r.output, "Error: cannot load the cartridge image '" + image + "': " + c.why)) << r.output;
      EXPECT_TRUE(has(r.output, "Cannot load the cartridge image\n" + image)) << r.output;  // the box
      EXPECT_FALSE(has(r.output, "unable to load rom")) << r.output;
    }
    EXPECT_EQ(dir.read(image_saves() + "/save.srm"), progress) << c.name;
    EXPECT_EQ(dir.read(image_saves() + "/save.srm.bak"), progress) << c.name;
    EXPECT_FALSE(fs::exists(d / "bin/rom.cfg")) << c.name;
    EXPECT_TRUE(crash_reports(d).empty()) << c.name;
  }
  // A damaged rom.cfg names no image that loads: the refusal and its box
  // quote its path printable, a control byte, an escape sequence and a byte
  // that is no UTF-8 each as \xNN, and rom.cfg stays as it was.
  {
    const std::string damaged = (d / "no\x01such\xFF\x1B[31m.sfc").string() + "\n";
    const std::string shown = (d / "no\\x01such\\xFF\\x1B[31m.sfc").string();
    dir.write("bin/rom.cfg", damaged);
    RunResult r = run_program(d, exe, {"--config", "config.ini"}, env);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(has(r.output, "Error: cannot load the cartridge image '" + shown + "': No such file or directory"))
        << r.output;
    EXPECT_TRUE(has(r.output, "Cannot load the cartridge image\n" + shown + "\n")) << r.output;  // the box
    EXPECT_FALSE(has(r.output, "\x01") || has(r.output, "\xFF") || has(r.output, "\x1B")) << r.output;
    EXPECT_EQ(dir.read("bin/rom.cfg"), damaged);
    fs::remove(d / "bin/rom.cfg");
  }
  // An image that loads is remembered.
  RunResult ok = run_program(d, exe, {"--config", "config.ini", kImage}, env);
  ASSERT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(dir.read("bin/rom.cfg"), kImage + "\n");
}

// Two images of the same battery-RAM size in a build without digests,
// neither of them the collection's, one after the other and twice each: the
// first to play does not take saves/ (it stays the collection's); each keeps
// its own saves/<SHA-256>/, and neither's battery RAM or .bak is written over.
TEST(EndToEnd, TwoImagesKeepEachTheirOwnBatteryRam) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  const std::string first = std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc";
  std::string bytes = slurp(first);
  ASSERT_EQ(bytes.size(), 128u * 1024u);
  bytes.back() ^= 0x5A;  // padding: the same program and battery RAM, another image
  const std::string second = dir.write("second.sfc", bytes);
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  // The guest counts frames into battery RAM: each run leaves its own bytes.
  auto run = [&](const std::string& image, int frames) {
    RunResult r = run_program(d, exe, {"--config", "config.ini", image},
                              {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                               "RERIRERIRU_RUN_FRAMES=" + std::to_string(frames)});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
  };
  const fs::path one = d / "saves" / file_sha256(first);
  const fs::path two = d / "saves" / file_sha256(second);
  std::string out = run(first, 10);
  const std::string first_1 = slurp(one / "save.srm");
  ASSERT_EQ(first_1.size(), 8192u) << out;
  EXPECT_EQ(slurp(one / "save.srm.image"), one.filename().string() + "\n");
  EXPECT_FALSE(fs::exists(d / "saves/save.srm")) << out;
  EXPECT_FALSE(fs::exists(d / "saves/save.srm.image")) << out;
  out = run(second, 20);
  const std::string second_1 = slurp(two / "save.srm");
  ASSERT_EQ(second_1.size(), 8192u) << out;
  EXPECT_NE(second_1, first_1);
  run(first, 30);
  run(second, 40);
  EXPECT_EQ(slurp(one / "save.srm.bak"), first_1);
  EXPECT_NE(slurp(one / "save.srm"), first_1);
  EXPECT_EQ(slurp(one / "save.srm").size(), 8192u);
  EXPECT_EQ(slurp(two / "save.srm.bak"), second_1);
  EXPECT_NE(slurp(two / "save.srm"), second_1);
  EXPECT_EQ(slurp(two / "save.srm.image"), two.filename().string() + "\n");
  EXPECT_FALSE(fs::exists(d / "saves/save.srm")) << out;
}

// Battery RAM from before the image record is the collection's. The
// collection's image writes it, the record goes (as with every save of an
// older build), and another image of the same battery-RAM size runs twice:
// save.srm and its .bak stay byte for byte and the other image's bytes go
// to saves/<its SHA-256>/. The collection's image then takes the file, and
// keeps it as it was where no rotation reaches. Without a digest in the
// build the image check finds the collection's image (every listing's
// bytes in place); with one, the digest names it.
TEST(EndToEnd, BatteryRamFromBeforeTheRecordStaysTheCollections) {
  const std::string title = std::string(KAVOSET_GUEST_DIR) + "/listing_image.sfc";
  const std::string other = std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc";
  const std::string title_sha = file_sha256(title), other_sha = file_sha256(other);
  ASSERT_EQ(title_sha.size(), 64u);
  ASSERT_EQ(other_sha.size(), 64u);
  for (bool digest : {false, true}) {
    SCOPED_TRACE(digest ? "a build with the title's digest" : "a build without a digest");
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
    const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
    const std::string progress(8192, '\x5A'), before(8192, '\xA5');
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=10"};
    if (digest) env.push_back("E2E_ROM_SHA256=" + title_sha);
    // What a file holds, in few words: the two fills of the test or its size.
    auto held = [&](const fs::path& p) {
      if (!fs::exists(p)) return std::string("nothing");
      const std::string bytes = slurp(p);
      if (bytes == progress) return std::string("the progress");
      if (bytes == before) return std::string("the previous progress");
      return std::to_string(bytes.size()) + " other bytes";
    };
    auto run = [&](const std::string& image) {
      RunResult r = run_program(d, exe, {"--config", "config.ini", image}, env);
      EXPECT_EQ(r.status, 0) << r.output;
      return r.output;
    };
    // The record says what the build decided: the image by its digest, or
    // without a digest "the collection's".
    const std::string record = digest ? title_sha + "\n" : "collection\n";
    std::string out = run(title);
    EXPECT_EQ(slurp(d / "saves/save.srm.image"), record) << out;
    dir.write("saves/save.srm", progress);
    dir.write("saves/save.srm.bak", before);
    fs::remove(d / "saves/save.srm.image");

    const fs::path own = d / "saves" / other_sha;
    out = run(other);
    EXPECT_EQ(held(own / "save.srm"), "8192 other bytes") << out;
    if (!digest) {
      EXPECT_TRUE(has(out, "saves has no image record, so it and any files in it are the collection's")) << out;
    }
    run(other);
    EXPECT_EQ(held(d / "saves/save.srm"), "the progress");
    EXPECT_EQ(held(d / "saves/save.srm.bak"), "the previous progress");
    EXPECT_FALSE(fs::exists(d / "saves/save.srm.image"));
    EXPECT_EQ(held(own / "save.srm"), "8192 other bytes");
    EXPECT_EQ(held(own / "save.srm.bak"), "8192 other bytes");
    EXPECT_EQ(slurp(own / "save.srm.image"), other_sha + "\n");

    for (int i = 0; i < 2; ++i) {
      out = run(title);
      EXPECT_EQ(has(out, "saves/save.srm had no image record: this image takes it"), i == 0) << out;
      EXPECT_EQ(held(d / "saves/save.srm"), "the progress") << "read and written back by the collection's image";
      EXPECT_EQ(held(d / "saves/save.srm.unrecorded"), "the progress") << out;
      EXPECT_EQ(held(d / "saves/save.srm.bak.unrecorded"), "the previous progress");
      EXPECT_EQ(slurp(d / "saves/save.srm.image"), record);
    }
  }
}

// Five silent frames of the product over the test image, in a folder of
// its own; extra options go before the image.
struct ShortRun {
  testdir::TempDir dir;
  fs::path d{dir.path};
  std::string exe;
  ShortRun() {
    write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
    exe = exe_copy(dir, KAVOSET_EXE);
  }
  RunResult run(std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"--config", "config.ini"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(kImage);
    return run_program(d, exe, args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
  }
};

// The default build names no image: it says nothing of mods unless the mod
// folder holds packages, and then why they are not used.
TEST(EndToEnd, TheDefaultBuildSpeaksOfModsOnlyWhenPackagesWait) {
  if (std::string(KAVOSET_BUILD_IMAGE_SHA256) != "") GTEST_SKIP() << "this build names the title's image";
  ShortRun p;
  RunResult quiet = p.run();
  EXPECT_EQ(quiet.status, 0) << quiet.output;
  EXPECT_FALSE(has(quiet.output, "mods:")) << quiet.output;
  EXPECT_FALSE(fs::exists(p.d / "mods")) << "nothing made for mods";
  p.dir.write("mods/preloaded/packages/demo/1.0.0/manifest.toml", "format_version = 1\n");
  RunResult told = p.run();
  EXPECT_EQ(told.status, 0) << told.output;
  EXPECT_TRUE(has(told.output, "mods: unavailable: this build does not name the title's image (KAVOSET_IMAGE_SHA256), "
                               "so the packages in mods/preloaded are not used\n"))
      << told.output;
  EXPECT_TRUE(has(told.output, "] display: Mods are off: this build does not name the title's image")) << told.output;
}

// Start-up holds the translated routines against the image and says how many
// match in one line; --interpreter runs everything there and checks nothing.
TEST(EndToEnd, StartUpCountsTheTranslatedRoutinesThatMatchTheImage) {
  if (std::string(KAVOSET_BUILD_IMAGE_SHA256) != "") GTEST_SKIP() << "this build names the title's image";
  ShortRun p;
  const std::regex line("\\[main\\] (\\d+) of (\\d+) translated routines match this image; the others run on the "
                        "interpreter\n");
  RunResult checked = p.run();
  EXPECT_EQ(checked.status, 0) << checked.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(checked.output, m, line)) << checked.output;
  EXPECT_GT(std::stoul(m[2]), 0u);
  EXPECT_LT(std::stoul(m[1]), std::stoul(m[2])) << "the test image holds none of the title's routines";
  // The plan's line agrees: with none matching, the image runs wholly on the
  // interpreter.
  EXPECT_TRUE(has(checked.output, std::string("image plan: ") + (m[1] == "0" ? "interpreter" : "translated") +
                                      ", saves in "))
      << checked.output;
  // No pad here: the line about it does not speak of another system.
  EXPECT_TRUE(has(checked.output, "[Gamepad] No joysticks detected")) << checked.output;
  EXPECT_FALSE(has(checked.output, "On Windows")) << checked.output;
  RunResult interpreted = p.run({"--interpreter"});
  EXPECT_EQ(interpreted.status, 0) << interpreted.output;
  EXPECT_FALSE(std::regex_search(interpreted.output, line)) << interpreted.output;
}

// --paused starts paused: the loop says it idles before any frame ran, and
// then closing the terminal (SIGHUP) shuts down like a window close after no
// frame and writes battery RAM; migrations are recorded.
TEST(EndToEnd, PausedStartAndHangUpShutDownInOrder) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n"
                               "[GamepadMap]\nGamepadDeadzone = 10000\n");
  pid_t pid = start_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--paused", "--config", "config.ini", kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=120"});
  const std::string idle = "paused: no frame runs until play resumes";
  for (int i = 0; i < 2400 && !has(slurp(d / "run.log"), idle); ++i) usleep(25 * 1000);
  EXPECT_TRUE(has(slurp(d / "run.log"), idle)) << slurp(d / "run.log");
  kill(pid, SIGHUP);
  RunResult r = finish_program(d, pid);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "exit: SIGHUP (terminal closed) after 0 frames")) << r.output;
  EXPECT_TRUE(fs::exists(d / image_saves() / "save.srm"));
  EXPECT_TRUE(has(r.output, "config: GamepadDeadzone moved from the former default 10000 (30%) to 3277 (10%) "
                            "(rewriting config.ini)"))
      << r.output;
}

// Waits for pid; a run still going after `limit_s` seconds is killed (it
// was waiting on something) and reported as such.
RunResult finish_within(const fs::path& dir, pid_t pid, int limit_s) {
  int st = 0;
  for (int waited_ms = 0; waitpid(pid, &st, WNOHANG) == 0; waited_ms += 20) {
    if (waited_ms > limit_s * 1000) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return RunResult{-1, "still running after " + std::to_string(limit_s) + " s\n" + slurp(dir / "run.log")};
    }
    usleep(20 * 1000);
  }
  return RunResult{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), slurp(dir / "run.log")};
}

// What a row puts in the place of a file the program writes.
enum Put { kPipe, kFolder, kLinkToPipe, kLinkToFolder, kLinkToDevice };

// Makes it at `at`; a link's pipe, folder or device node ("elsewhere", the
// zero device's numbers) is the run's own. False when this user cannot make
// a device node.
bool put_in_place(Put put, const fs::path& at, const fs::path& elsewhere) {
  fs::create_directories(at.parent_path());
  switch (put) {
    case kPipe: return mkfifo(at.c_str(), 0600) == 0;
    case kFolder: return fs::create_directories(at);
    case kLinkToPipe: return mkfifo(elsewhere.c_str(), 0600) == 0 && symlink(elsewhere.c_str(), at.c_str()) == 0;
    case kLinkToFolder: return fs::create_directories(elsewhere) && symlink(elsewhere.c_str(), at.c_str()) == 0;
    case kLinkToDevice:
      return mknod(elsewhere.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0 && symlink(elsewhere.c_str(), at.c_str()) == 0;
  }
  return false;
}

// Whether it is still there as it was made.
bool still_in_place(Put put, const fs::path& at, const fs::path& elsewhere) {
  switch (put) {
    case kPipe: return fs::is_fifo(fs::symlink_status(at));
    case kFolder: return fs::is_directory(fs::symlink_status(at));
    case kLinkToPipe: return fs::is_symlink(at) && fs::is_fifo(fs::symlink_status(elsewhere));
    case kLinkToFolder: return fs::is_symlink(at) && fs::is_empty(elsewhere);
    case kLinkToDevice: return fs::is_symlink(at) && fs::is_character_file(fs::symlink_status(elsewhere));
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
    bool game = false;      // the real program (the title's own trace), else the test host
    bool saved_srm = false;  // a save.srm from an earlier play is there (its .bak is written)
  } cases[] = {
      {srm, kFolder, false, 1,
       "Battery RAM could not be saved: cannot write " + srm + ": it is a folder, not a regular file", nullptr},
      {srm, kLinkToPipe, false, 1,
       "Battery RAM could not be saved: cannot write " + srm + ": it is a link to a pipe, not a regular file",
       nullptr},
      {srm, kLinkToFolder, false, 1,
       "Battery RAM could not be saved: cannot write " + srm + ": it is a link to a folder, not a regular file",
       nullptr},
      {srm, kLinkToDevice, false, 1, "Battery RAM could not be saved: cannot write " + srm + device_said, nullptr},
      {srm + ".bak", kLinkToDevice, false, 1,
       "Battery RAM could not be saved: cannot copy " + srm + " to " + srm + ".bak" + device_said +
           " (the previous file is kept)",
       nullptr, {}, false, true},
      // Nothing was there to keep.
      {"saves", kPipe, false, 1, "Battery RAM could not be saved: saves is not a folder\n", nullptr},
      {slot, kFolder, true, 1,
       "Could not save slot 1 to " + slot + ": cannot write " + slot + ": it is a folder, not a regular file", nullptr},
      {slot, kLinkToDevice, true, 1, "Could not save slot 1 to " + slot + ": cannot write " + slot + device_said,
       nullptr},
      // The slot's picture is said as any save (the slot would show an older
      // one); the image's path is lost without a word.
      {slot + ".thumb", kLinkToDevice, true, 1, "Could not save the picture of slot 1 to " + slot + ".thumb" + device_said,
       nullptr},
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
      {"timing.csv", kPipe, false, 0, "frame timing: cannot write timing.csv: it is a pipe, not a regular file",
       "RERIRERIRU_FRAME_TIMING=timing.csv"},
      {"wram.jsonl", kPipe, false, 0,
       "RERIRERIRU_WRAM_TRACE_FILE: cannot write wram.jsonl: it is a pipe, not a regular file",
       "RERIRERIRU_WRAM_TRACE_FILE=wram.jsonl"},
      {"dsp.raw", kPipe, false, 0, "RERIRERIRU_DSPOUT: cannot write dsp.raw: it is a pipe, not a regular file",
       "RERIRERIRU_DSPOUT=dsp.raw"},
      {"stats.txt", kPipe, false, 0,
       "audio statistics (RERIRERIRU_AUDIO_STATS): cannot write stats.txt: it is a pipe, not a regular file",
       "RERIRERIRU_AUDIO_STATS=stats.txt"},
      {"writes.txt", kPipe, false, 0,
       "address write log (RERIRERIRU_WLOG_ADDR): cannot write writes.txt: it is a pipe, not a regular file",
       "RERIRERIRU_WLOG_ADDR=0:ffff:writes.txt"},
      {"fd/frame_000005.json", kPipe, false, 0,
       "framedump: cannot write {dir}/fd/frame_000005.json: it is a pipe, not a regular file", nullptr,
       {"--framedump", "fd"}},
      {"snap.wram.bin", kPipe, false, 0, "state_dump: cannot write snap.wram.bin: it is a pipe, not a regular file",
       nullptr, {"--script", "script.txt"}},
      {"kavo_trace.bin", kPipe, false, 0,
       "work RAM trace (KAVO_RAM_TRACE): cannot write kavo_trace.bin: it is a pipe, not a regular file",
       "KAVO_RAM_TRACE=kavo_trace.bin", {}, true},
  };
  for (const auto& c : cases) {
    const char* const kPuts[] = {" as a pipe", " as a folder", " as a link to a pipe", " as a link to a folder",
                                 " as a link to a device"};
    SCOPED_TRACE(c.place + kPuts[c.put]);
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini", std::string("[General]\nDisableFrameDelay = 1\nAutosave = ") + (c.autosave ? "1" : "0") +
                                     "\n[Sound]\nEnableAudio = 0\n");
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

// White pixels (the display's letters) in rows [y0, y1) of a PPM picture.
size_t count_white(const std::string& img, int y0, int y1) {
  int w = 0, h = 0;
  if (std::sscanf(img.c_str(), "P6\n%d %d\n255\n", &w, &h) != 2 || w <= 0 || h <= 0) return 0;
  const size_t start = img.size() - (size_t)w * h * 3;
  size_t white = 0;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = start + ((size_t)y * w + x) * 3;
      white += (uint8_t)img[i] > 0xF0 && (uint8_t)img[i + 1] > 0xF0 && (uint8_t)img[i + 2] > 0xF0;
    }
  return white;
}

// A machine without sound: SDL's audio does not start (a driver SDL does
// not have) or its device does not open (the disk driver into a folder that
// is not there). The game plays every frame without sound and ends as
// usual; standard error says why, and so does the display, over the first
// frame, in two lines; config.ini stays as the player wrote it. With sound
// nothing is said.
TEST(EndToEnd, WithoutSoundTheGamePlaysSilentAndSaysWhy) {
  const struct {
    const char* what;
    std::vector<std::string> env;
    const char* reason;  // null: sound works
  } cases[] = {
      {"an audio driver SDL does not have", {"SDL_AUDIO_DRIVER=nosuchdriver"}, "nosuchdriver"},
      {"a device that does not open",
       {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=missing/sound.raw"},
       "missing/sound.raw"},
      {"sound", {"SDL_AUDIO_DRIVER=dummy"}, nullptr},
  };
  const std::string config = "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 1\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini", config);
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy",
                                    "RERIRERIRU_RUN_FRAMES=30", "RERIRERIRU_SCREENSHOT=shot.ppm",
                                    "RERIRERIRU_SCREENSHOT_FRAME=10"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    RunResult r = run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", kImage}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(has(r.output, "exit: RUN_FRAMES reached after 30 frames")) << r.output;
    const size_t said = r.output.find("[audio] No sound: ");
    EXPECT_EQ(said != std::string::npos, c.reason != nullptr) << r.output;
    if (c.reason && said != std::string::npos) {
      const std::string line = r.output.substr(said, r.output.find('\n', said) - said);
      EXPECT_TRUE(has(line, c.reason)) << line;
      EXPECT_TRUE(has(line, "; the game plays without sound")) << line;
    }
    EXPECT_EQ(slurp(d / "config.ini"), config) << "the player's settings stay";
    // A frame of the first seconds: the game's backdrop, and the message at the top left
    // (two lines of 8-pixel letters from row 2).
    const std::string shot = slurp(d / "shot.ppm");
    EXPECT_GT(count_magenta(shot), 40000u);
    if (c.reason) {
      EXPECT_GT(count_white(shot, 2, 10), 100u) << "the first line";
      EXPECT_GT(count_white(shot, 11, 19), 100u) << "the second line";
    } else {
      EXPECT_EQ(count_white(shot, 0, 40), 0u);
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
  std::string config = "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n[GamepadMap]\n"
                       "GamepadDeadzone = 10000\n";
  while (config.size() < 900 * 1024) config += "# a long comment line that the rewrite keeps as it is\n";
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(d)) n += e.path().filename().string().rfind("config.ini.", 0) == 0;
    return n;
  };
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=600"};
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
  r = run_program(d, exe, {kImage}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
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
  for (const char* name : {"config.ini", "keybinds.ini"}) ASSERT_EQ(symlink(name, (d / "bin" / name).c_str()), 0);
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
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"};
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

// An image that is missing, a pipe, a device or a folder is the player's
// error: a message naming it, status 1 at once, and no crash report.
TEST(EndToEnd, RefusedImagesAreOrdinaryErrors) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  ASSERT_EQ(mkfifo((d / "pipe.sfc").c_str(), 0600), 0);
  const struct {
    std::string image;
    std::string reason;
  } cases[] = {{(d / "missing.sfc").string(), "No such file or directory"},
               {(d / "pipe.sfc").string(), "it is a pipe, not a regular file"},
               {"/dev/zero", "it is a character device, not a regular file"}};
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    RunResult r = run_program(d, exe, {"--config", "config.ini", c.image}, kHeadless);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error: cannot load the cartridge image '" + c.image + "': " + c.reason), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("crash report"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(crash_reports(d).empty());
}

// The image the program looks for by name beside itself, when a folder, a
// pipe or a device stands there: named with the reason on standard error
// (and in the launcher's footer), not passed over; one in the working folder
// still plays.
TEST(EndToEnd, ASpecialFileWhereTheImageIsLookedForIsNamed) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  const fs::path beside = d / "bin" / "kavo.sfc";
  const struct {
    const char* what;
    void (*make)(const fs::path&);
    const char* reason;
  } cases[] = {{"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder, not a regular file"},
               {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                "it is a pipe, not a regular file"},
               {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                "it is a link to a character device, not a regular file"}};
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(beside, ec);
    c.make(beside);
    const std::string said = "image: " + beside.string() + " cannot be used as the game image: " + c.reason + "\n";
    RunResult r = run_program(d, exe, {"--config", "config.ini"}, env);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(has(r.output, said)) << r.output;
    fs::copy_file(kImage, d / "kavo.sfc", fs::copy_options::overwrite_existing);
    r = run_program(d, exe, {"--config", "config.ini"}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(has(r.output, said)) << r.output;
    EXPECT_TRUE(has(r.output, "rom resolved: " + (d / "kavo.sfc").string() + "\n")) << r.output;
    fs::remove(d / "kavo.sfc");
    fs::remove(d / "bin/rom.cfg", ec);  // the next run looks for the image again
  }
  // Where the player looks: the launcher's footer, in its warning colour,
  // between the skip box and PLAY (a 1100 x 880 window).
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  write_text(d / "launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  const std::string shot = (d / "launcher.png").string();
  RunResult r = run_program(d, exe, {"--config", "config.ini", "--launcher"},
                            {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11", "SDL_AUDIO_DRIVER=dummy",
                             "LIBGL_ALWAYS_SOFTWARE=1", "DUD_FORCE_USABLE_BOUNDS=1280x1024",
                             "ASAN_OPTIONS=detect_leaks=0", "DUD_SCRIPT=wait:6;shot:" + shot + ";quit"});
  EXPECT_EQ(r.status, 0) << r.output;
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << r.output;
  int orange = 0;
  for (int y = 780; y < 860 && y < h; ++y)
    for (int x = 260; x < 850 && x < w; ++x) {
      const stbi_uc* p = px + ((size_t)y * w + x) * 3;
      orange += p[0] > 150 && p[0] > p[2] + 80 && p[1] > 80;
    }
  stbi_image_free(px);
  EXPECT_GT(orange, 300) << "the footer says nothing\n" << r.output;
}

// A resume state that is not a regular file, or is larger than any state,
// is refused at once with its reason, and one that is no state does not
// load; the run goes on without it, and the display says so.
TEST(EndToEnd, SpecialResumeStatesAreRefusedWithoutWaiting) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  ASSERT_EQ(mkfifo((d / "pipe.sav").c_str(), 0600), 0);
  fs::create_directories(d / "folder.sav");
  fs::create_symlink("loop.sav", d / "loop.sav");
  { std::ofstream(d / "huge.sav"); }
  fs::resize_file(d / "huge.sav", (64u << 20) + 1);  // sparse
  write_text(d / "junk.sav", "not a save state\n");
  const struct {
    std::string state;
    std::string reason;
  } cases[] = {{"pipe.sav", "it is a pipe, not a regular file"},
               {"/dev/zero", "it is a character device, not a regular file"},
               {"folder.sav", "it is a folder, not a regular file"},
               {"loop.sav", "Too many levels of symbolic links"},
               {"huge.sav", "it is too large (67108865 bytes"},
               {"junk.sav", ""}};
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    RunResult r = run_program(d, exe, {"--config", "config.ini", "--resume-state", c.state, kImage},
                              {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
    EXPECT_EQ(r.status, 0) << r.output;
    if (c.reason.empty()) {
      EXPECT_TRUE(has(r.output, "resume state FAILED to load (kept): ")) << r.output;
    } else {
      EXPECT_TRUE(has(r.output, c.state + " refused: " + c.reason)) << r.output;
    }
    const std::string name = fs::path(c.state).filename().string();
    EXPECT_TRUE(has(r.output, "] display: Resume state " + name + " not loaded; the game starts afresh")) << r.output;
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
    struct rlimit lim{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(120);
    testdir::exec_program(exe, dir.string(), args, env, out[1]);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;)
    if (n > 0) text.append(buf, (size_t)n);
    else if (errno != EINTR) break;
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
  RunResult r = run_limited(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=10"}, 4096);
  EXPECT_EQ(r.status, 1) << r.output;  // not 128 + SIGXFSZ
  EXPECT_TRUE(has(r.output, "Battery RAM could not be saved: ")) << r.output;
  EXPECT_TRUE(has(r.output, "File too large (the previous file is kept)")) << r.output;
  EXPECT_TRUE(has(r.output, "Some progress could not be saved:")) << r.output;
  EXPECT_EQ(dir.read(image_saves() + "/save.srm"), progress);
}

// A crash leaves only the handler's record; the next start writes the report
// from it and keeps a copy.
TEST(EndToEnd, CrashReportIsWrittenAtTheNextStart) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n");
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  RunResult r = run_program(d, exe, {"--config", "config.ini", kImage},
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=300",
                             "RERIRERIRU_CRASH_TEST=fault"});
  EXPECT_EQ(r.status, 128 + SIGSEGV) << r.output;
  EXPECT_TRUE(has(r.output, "*** SEH CRASH code=0xC0000005")) << r.output;
  EXPECT_TRUE(fs::exists(d / "last_run_crash.bin"));
  EXPECT_TRUE(crash_reports(d).empty());

  r = run_program(d, exe, {"--config", "config.ini", kImage},
                  {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(r.output, "the last run crashed")) << r.output;
  EXPECT_FALSE(fs::exists(d / "last_run_crash.bin"));
  auto copies = crash_reports(d);
  ASSERT_EQ(copies.size(), 1u);
  std::string report = slurp(copies[0]);
  EXPECT_TRUE(has(report, "  \"reason\": \"seh\",\n")) << report.substr(0, 400);
  EXPECT_TRUE(has(report, "RERIRERIRU_CRASH_TEST firing (mode=fault)"));
  EXPECT_TRUE(has(report, "\"build\": {\"game\": \""));
}

// The real program in a real window: OpenGL under Xvfb with Mesa. The guest
// paints a magenta backdrop; the screen is read back through X while it runs.
TEST(EndToEnd, KavosetPresentsThroughOpenGlInAWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n[Sound]\nEnableAudio = 0\n");
  fs::path shot = d / "screen.ppm";
  const std::string exe = exe_copy(dir, KAVOSET_EXE);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(d.c_str()) != 0) _exit(120);
    putenv(const_cast<char*>("SDL_VIDEODRIVER=x11"));
    putenv(const_cast<char*>("SDL_VIDEO_DRIVER=x11"));
    putenv(const_cast<char*>("SDL_AUDIO_DRIVER=dummy"));
    putenv(const_cast<char*>("RERIRERIRU_RUN_FRAMES=3600"));  // a backstop; the test ends the run
    // The GL driver's allocations outlive its unloading and cannot be told
    // apart by the leak check; the headless runs check the program's exits.
    putenv(const_cast<char*>("ASAN_OPTIONS=detect_leaks=0"));
    if (!std::freopen((d / "run.log").c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(121);
    execl(exe.c_str(), exe.c_str(), "--config", "config.ini", kImage.c_str(), (char*)nullptr);
    _exit(122);
  }
  // The screen is read until the backdrop shows (a loaded machine may take a
  // while to map the window), then the program is asked to quit.
  const std::string cmd =
      std::string(KAVOSET_XSHOT) + " " + shot.string() + " " + (d / "window.png").string();
  size_t magenta = 0;
  int xs = -1, st = 0;
  bool ended = false;
  for (int tries = 0; tries < 240 && magenta <= 100000u; ++tries) {
    usleep(250 * 1000);
    if (waitpid(pid, &st, WNOHANG) == pid) {
      ended = true;
      break;
    }
    xs = std::system(cmd.c_str());
    magenta = xs == 0 ? count_magenta(slurp(shot)) : 0;
  }
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &st, 0);
  }
  ASSERT_TRUE(WIFEXITED(st)) << slurp(d / "run.log");
  EXPECT_EQ(WEXITSTATUS(st), 0) << slurp(d / "run.log");
  ASSERT_EQ(xs, 0);
  // The window is 2 x 299 by 2 x 224 pixels; most of it shows the backdrop.
  EXPECT_GT(magenta, 100000u) << slurp(d / "run.log");
}

// The browser's self-tests in the real program in a window: one run saves
// a slot through the pad and loads it back, one only saves, a third loads
// the slot the first two wrote at a given frame.
TEST(EndToEnd, BrowserSelfTestsSaveAndLoadThroughThePad) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  testdir::TempDir dir;
  fs::path d = dir.path;
  write_text(d / "config.ini", "[General]\nDisableFrameDelay = 1\n[Graphics]\nOutputMethod = OpenGL\n[Sound]\n"
                               "EnableAudio = 0\n");
  const std::string exe = exe_copy(dir, KAVOSET_EXE);
  // The GL driver's allocations outlive its unloading (see the window test).
  const std::vector<std::string> window = {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11", "SDL_AUDIO_DRIVER=dummy",
                                           "ASAN_OPTIONS=detect_leaks=0", "RERIRERIRU_RUN_FRAMES=40"};
  struct Run {
    const char* what;
    std::vector<std::string> env;
    std::vector<std::string> said;
  } runs[] = {
      {"save and load",
       {"RERIRERIRU_OVERLAY_SELFTEST=20", "RERIRERIRU_OVERLAY_SELFTEST_SAVELOAD=1"},
       {"[overlay_selftest] opening save-state browser at frame 20", "[overlay_selftest] pad X (save)...",
        "[overlay_selftest] pad A (load)...", "[overlay_selftest] after load, menu is closed",
        "[overlay_selftest] pumped 30 present passes, closed: ok"}},
      {"save only",
       {"RERIRERIRU_OVERLAY_SELFTEST=10", "RERIRERIRU_OVERLAY_SELFTEST_SAVEONLY=1"},
       {"[overlay_selftest] opening save-state browser at frame 10", "[overlay_selftest] pad X (save) only",
        "[overlay_selftest] pumped 30 present passes, closed: ok"}},
      {"load at a frame",
       {"RERIRERIRU_OVERLAY_SELFTEST_LOADAT=15"},
       {"[overlay_selftest] loading the state saved earlier, at frame 15", "[overlay_selftest] load issued"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    std::vector<std::string> env = window;
    env.insert(env.end(), run.env.begin(), run.env.end());
    RunResult r = run_program(d, exe, {"--config", "config.ini", kImage}, env);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t at = 0;
    for (const std::string& line : run.said) {
      size_t found = r.output.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "\n" << r.output;
      at = found + line.size();
    }
    EXPECT_FALSE(has(r.output, "FAILED")) << r.output;
    EXPECT_TRUE(has(r.output, "exit: RUN_FRAMES reached after 40 frames")) << r.output;
  }
}

}  // namespace
