// One run of the shipped program (the title's start-up and frame routines)
// on an image where the image check keeps some translated routines off,
// driven by its keys through every play service a player has, each past its
// smallest setting, started with every start option and the mods on, with
// the image check's slot watch on: wherever a frame, a reset, a load or a
// rollback ends, the slots are as the start-up's check left them. A first
// play before it, started from the launcher's PLAY, leaves the autosave and
// the resume state the run starts from.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/host_copy_run.h"
#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
size_t count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) n++;
  return n;
}

uint32_t lorom(uint32_t a24) { return ((a24 >> 16) & 0x3F) << 15 | (a24 & 0x7FFF); }

// The collection's stand-in with bytes of five routines' code changed (so
// the image check keeps them off: the interrupt routine's program select,
// the IRQ handler's status read, a handler's call, $85F8's and $866C's
// immediates), and a guest that lives: from the reset vector it counts in
// work RAM at $0010 forever, so that every load and rewind puts back
// another count.
std::string image_with_routines_off() {
  std::string img = testdir::read_file(std::string(KAVOSET_GUEST_DIR) + "/listing_image.sfc").value_or("");
  if (img.size() != 0x200000) return "";
  for (auto [a24, v] :
       {std::pair{0x00837Cu, 0x01}, {0x00838Cu, 0x12}, {0x0083A3u, 0x09}, {0x0385FBu, 0xE0}, {0x03866Du, 0xE0}})
    img[lorom(a24)] = (char)v;
  // $00:FF00 (the reset vector's): SEI; CLC; XCE; INC $0010; BNE -5;
  // INC $0011; BRA -10.
  const unsigned char live[] = {0x78, 0x18, 0xFB, 0xEE, 0x10, 0x00, 0xD0, 0xFB, 0xEE, 0x11, 0x00, 0x80, 0xF6};
  for (size_t i = 0; i < sizeof live; i++) img[lorom(0x00FF00) + i] = (char)live[i];
  return img;
}

struct PlayRun {
  int status;
  std::string output;
};

// The program from its copy in dir/bin, working in dir, its output in
// dir/<log>; a run still going after five minutes ends by SIGALRM.
PlayRun run(const testdir::TempDir& dir, const std::string& log, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
  const fs::path exe = fs::path(dir.path) / "bin" / fs::path(KAVOSET_PLAY_SERVICES_HOST).filename();
  std::error_code ec;
  if (!fs::exists(exe, ec)) {
    fs::create_directories(exe.parent_path(), ec);
    fs::create_hard_link(KAVOSET_PLAY_SERVICES_HOST, exe, ec);
    if (ec) fs::copy_file(KAVOSET_PLAY_SERVICES_HOST, exe, ec);
  }
  const int out = open(dir.file(log).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) return PlayRun{-1, "cannot write " + log};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(300);
    testdir::exec_program(exe.string(), dir.path, args, env, out);
  }
  close(out);
  int st = 0;
  waitpid(pid, &st, 0);
  return PlayRun{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), dir.read(log).value_or("")};
}

// What the watch counted, by path.
std::map<std::string, unsigned long> watched(const std::string& output) {
  std::map<std::string, unsigned long> out;
  const std::regex line("\\[slot watch\\] (.+): (\\d+)\n");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = std::stoul((*it)[2]);
  return out;
}

// The player's steps of the run: every service by its keys, each waiting
// for its event.
constexpr char kSteps[] = R"(# --paused: the game goes on with the pause key
pumps 5
key P
frames 20
# slots 2 and 3 from their keys
key F2 shift
key F3 shift
frames 5
# the browser: the quick slot and slot 4 saved, slot 4 loaded
key F11
until browser
key Q
key S
key 4
key S
key X
until game
# the input script: slot 3, the quick slot and a reset
until script
frames 10
# slot 3 from its key
key F3
frames 10
# the browser: the quick slot loaded
key F11
until browser
key Q
key X
until game
# the filmstrip, once the ring went round: five snapshots back
frames 90
key F12
until filmstrip
key Left
key Left
key Left
key Left
key Left
key Return
until game
frames 10
# the Reset key
key R ctrl
frames 10
# the in-game menu: its state slot to 4 and Load state, then Reset game
key Escape
until menu
menu system.state_slot
key Right
key Right
menu system.load_state
until game
frames 10
key Escape
until menu
menu system.reset
until game
frames 10
quit
)";

constexpr char kScript[] = "wait 100\nloadstate 3\nwait 10\nloadstate quick\nwait 10\nreset\nwait 5\n";

TEST(PlayServices, EveryServiceAndStartOptionKeepTheImageChecksVerdict) {
  testdir::TempDir dir;
  const std::string image = image_with_routines_off();
  ASSERT_FALSE(image.empty());
  dir.write("routines_off.sfc", image);
  const std::string sha = testdir::sha256_hex(image);
  // Autosave on, run-ahead 3 frames, a rewind ring of 24 snapshots every 3
  // frames, sound through the dummy device.
  dir.write("config.ini",
            "[General]\nDisableFrameDelay = 1\nAutosave = 1\nRunAhead = 3\n[Sound]\nEnableAudio = 1\n"
            "[Rewind]\nEnabled = 1\nDepth = 24\nInterval = 3\n");
  // The mods on: a package for this image with a feature on and an MSU-1
  // pack.
  fs::create_directories(dir.file("pack"));
  const std::string target = "[[target]]\ngame_id = \"kavoset-usa\"\nrom_sha256 = \"" + sha + "\"\n";
  dir.write("mods/preloaded/packages/demo/1.0.0/manifest.toml",
            "format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"Demo\"\n" + target +
                "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n[[resource]]\nfeature = \"f\"\n"
                "id = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\nidentity = \"snes.msu1.pack\"\n");
  const std::string pack = "path = \"" + dir.file("pack") + "\"\n";
  dir.write("mods/preloaded/state.toml",
            "format_version = 1\n[[resource]]\npackage_id = \"demo\"\nfeature_id = \"f\"\nid = \"pack\"\n" + pack);
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",
                                        "SDL_VIDEO_DRIVER=dummy",
                                        "SDL_AUDIO_DRIVER=dummy",
                                        "KAVOSET_TEST_IMAGE_SHA256=" + sha,
                                        "XDG_DATA_HOME=" + dir.file("data"),
                                        "XDG_CONFIG_HOME=" + dir.file("config"),
                                        "RERIRERIRU_COVERAGE_DIR=" + dir.file("coverage"),
                                        "RERIRERIRU_FRAMEDUMP_START=40",
                                        "RERIRERIRU_FRAMEDUMP_END=42"};

  // A first play, started from the launcher's PLAY where there is a display
  // for it: slot 5 saved (the resume state of the next), slot 1 at the exit
  // (the next start's autosave).
  std::vector<std::string> first = env;
  first.push_back("KAVOSET_TEST_STEPS=" + dir.write("first.txt", "frames 20\nkey F5 shift\nframes 10\nquit\n"));
  const bool launcher = std::getenv("DISPLAY") != nullptr;
  if (launcher) {
    dir.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
    for (const char* e :
         {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11", "LIBGL_ALWAYS_SOFTWARE=1", "DUD_FORCE_USABLE_BOUNDS=1280x1024",
          "ASAN_OPTIONS=detect_leaks=0", "DUD_SCRIPT=wait:6;key:backspace;wait:2;key:space;wait:100000"})
      first.push_back(e);
  }
  const PlayRun before =
      run(dir, "first.log", {"--config", "config.ini", launcher ? "--launcher" : "--no-launcher", "routines_off.sfc"},
          first);
  ASSERT_EQ(before.status, 0) << before.output;
  ASSERT_TRUE(has(before.output, "[steps] done: quit")) << before.output;
  EXPECT_FALSE(has(before.output, "[slot watch] FAILED")) << before.output;
  if (launcher) {
    EXPECT_TRUE(has(before.output, "launcher: action=")) << before.output;
  }
  fs::copy_file(dir.file("saves/save_05.sav"), dir.file("resume.sav"));

  std::vector<std::string> second = env;
  second.push_back("KAVOSET_TEST_STEPS=" + dir.write("steps.txt", kSteps));
  const PlayRun r = run(dir, "run.log",
                        {"--config", "config.ini", "--no-launcher", "--paused", "--script",
                         dir.write("script.txt", kScript), "--resume-state", "resume.sav", "--framedump", "dumps",
                         "--coverage-capture=on", "--expose-coverage-mod", "--rom", "routines_off.sfc"},
                        second);
  const std::string& out = r.output;
  EXPECT_EQ(r.status, 0) << out;
  EXPECT_FALSE(has(out, "[slot watch] FAILED")) << out;
  EXPECT_FALSE(has(out, "[steps] stuck")) << out;
  EXPECT_TRUE(has(out, "[steps] done: quit")) << out;

  // The check kept routines off, and the run was translated with the mods.
  const std::regex matched("\\[main\\] (\\d+) of (\\d+) translated routines match this image");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, matched)) << out;
  EXPECT_LT(std::stoul(m[1]), std::stoul(m[2]));
  EXPECT_GT(std::stoul(m[1]), 0u);
  EXPECT_TRUE(has(out, "image plan: translated, saves in saves\n")) << out;
  const std::regex held("\\[slot watch\\] held (\\d+) slots off\n");
  std::smatch h;
  ASSERT_TRUE(std::regex_search(out, h, held)) << out;
  EXPECT_EQ(std::stoul(h[1]), std::stoul(m[2]) - std::stoul(m[1])) << "every slot the check keeps off";
  EXPECT_FALSE(has(out, "mods:")) << out;
  EXPECT_TRUE(has(out, "[MSU-1] enabled: base='" + dir.file("pack"))) << out;

  // Every service did its work, past its smallest setting.
  for (const std::string& said : std::vector<std::string>{
           "[runahead] 3 frame(s)", "[snes_rewind] 24 snapshots every 3 frames",
           "*** Loading slot 1: saves/save_01.sav", "resume state loaded: " + dir.file("resume.sav"),
           "display: Slot 2 saved", "display: Slot 3 saved", "display: Quick state saved", "display: Slot 4 saved",
           "display: Slot 4 loaded", "display: Slot 3 loaded", "display: Quick state loaded", "rewind filmstrip CLOSED",
           "in-game menu CLOSED", "*** Saving slot 1: saves/save_01.sav"})
    EXPECT_TRUE(has(out, said)) << said << "\n" << out;
  EXPECT_EQ(count(out, "console reset"), 3u) << "the Reset key, the script's reset and the menu's" << out;
  EXPECT_EQ(count(out, "savestate load: saves/save_03.sav"), 2u) << "slot 3 from the script and its key" << out;
  EXPECT_EQ(count(out, "savestate load: saves/savequick.sav"), 1u) << "the quick slot from the script" << out;
  EXPECT_TRUE(fs::exists(dir.file("dumps/frame_000040.json"))) << out;

  // Every path that resets or restores ended under the watch, and the
  // frames: the slots held at each.
  const std::map<std::string, unsigned long> w = watched(out);
  for (const char* path : {"the image check", "a frame", "a reset", "a state file's load", "a slot's load",
                           "a rollback load", "the autosave's load at start", "the resume state's load",
                           "the rewind's restore", "run-ahead's rollback", "the program's exit"})
    EXPECT_GT(w.count(path) ? w.at(path) : 0, 0u) << path << "\n" << out;
  EXPECT_EQ(w.count("the image check") ? w.at("the image check") : 0, 1u) << out;
}

}  // namespace
