// The shipped program (the title's start-up and frame routines) on images
// where the image check keeps some translated routines off, with the image
// check's slot watch on: wherever a frame, a reset, a load or a rollback
// ends, the slots are as the start-up's check left them. One run is driven
// by its keys through every play service a player has, each past its
// smallest setting, started with every start option and the mods on, after
// a first play from the launcher's PLAY that leaves the autosave and the
// resume state it starts from. Four more run a guest that calls translated
// routines, some of them kept off, every frame, through each service more
// than once and at four settings.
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

// The mods on for the image of digest sha: a package for it with a feature
// on and an MSU-1 pack, the folder dir/pack.
void mods_with_a_pack(const testdir::TempDir& dir, const std::string& sha) {
  fs::create_directories(dir.file("pack"));
  const std::string target = "[[target]]\ngame_id = \"kavoset-usa\"\nrom_sha256 = \"" + sha + "\"\n";
  dir.write(
      "mods/preloaded/packages/demo/1.0.0/manifest.toml",
      "format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"Demo\"\n" + target +
          "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n[[resource]]\nfeature = \"f\"\n"
          "id = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\nidentity = \"snes.msu1.pack\"\n");
  const std::string pack = "path = \"" + dir.file("pack") + "\"\n";
  dir.write(
      "mods/preloaded/state.toml",
      "format_version = 1\n[[resource]]\npackage_id = \"demo\"\nfeature_id = \"f\"\nid = \"pack\"\n" + pack);
}

// The dummy drivers, the build that names the image of digest sha, and
// every folder the run writes in dir; frames 40 to 42 dumped.
std::vector<std::string> play_env(const testdir::TempDir& dir, const std::string& sha) {
  return {"SDL_VIDEODRIVER=dummy",
          "SDL_VIDEO_DRIVER=dummy",
          "SDL_AUDIO_DRIVER=dummy",
          "KAVOSET_TEST_IMAGE_SHA256=" + sha,
          "XDG_DATA_HOME=" + dir.file("data"),
          "XDG_CONFIG_HOME=" + dir.file("config"),
          "RERIRERIRU_COVERAGE_DIR=" + dir.file("coverage"),
          "RERIRERIRU_FRAMEDUMP_START=40",
          "RERIRERIRU_FRAMEDUMP_END=42"};
}

// The run ended by its steps' quit with status 0, the watch never failed,
// and the check kept some routines off ("N of M ... match") with the watch
// holding every one of them.
::testing::AssertionResult ran_under_the_watch(const PlayRun& r) {
  const std::string& out = r.output;
  auto failed = [&](const char* why) {
    return ::testing::AssertionFailure() << why << " (status " << r.status << ")\n" << out;
  };
  if (r.status != 0) return failed("the status is not 0");
  if (has(out, "[slot watch] FAILED")) return failed("the watch failed");
  if (has(out, "[steps] stuck")) return failed("a step never saw its event");
  if (!has(out, "[steps] done: quit")) return failed("the steps did not end");
  const std::regex line("\\[main\\] (\\d+) of (\\d+) translated routines match this image");
  const std::regex held("\\[slot watch\\] held (\\d+) slots off\n");
  std::smatch m, h;
  if (!std::regex_search(out, m, line) || !std::regex_search(out, h, held))
    return failed("no count or no verdict");
  const unsigned long matched = std::stoul(m[1]), of = std::stoul(m[2]);
  if (matched == 0 || matched >= of) return failed("the check kept none or all of the routines off");
  if (std::stoul(h[1]) != of - matched) return failed("the watch held another count of slots off");
  return ::testing::AssertionSuccess();
}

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
  mods_with_a_pack(dir, sha);
  const std::vector<std::string> env = play_env(dir, sha);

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
  // The run ended well under the watch, the check kept routines off, and
  // the run was translated with the mods.
  EXPECT_TRUE(ran_under_the_watch(r));
  EXPECT_TRUE(has(out, "image plan: translated, saves in saves\n")) << out;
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

// The same stand-in with two more routines kept off by changed bytes, the
// lives counter ($04:8596, its cap $80 made $40) and the offset step
// $0F:FAA2 (its CLC made SEC), and a guest of its own at $00:9000 that
// calls translated code every frame: from the reset vector, track 1 of the
// MSU-1 pack playing on repeat; then at each vertical blank the count at
// $0010 one up, $04:8378 (translated), $04:8596 (off, on the interpreter),
// $0F:FA4D on slot 2 (translated, its six calls of $0F:FAA2 each through
// the gate to the interpreter), the MSU-1 data file read from its start
// into $1F00-$1F07 and the first letter of the MSU-1's id into $1F08.
std::string image_with_calls() {
  std::string img = image_with_routines_off();
  if (img.empty() || img[lorom(0x04859D)] != '\x80' || img[lorom(0x0FFAA5)] != '\x18') return "";
  img[lorom(0x04859D)] = 0x40;
  img[lorom(0x0FFAA5)] = 0x38;
  const unsigned char guest[] = {
      0x78, 0x18, 0xFB,                    // 9000: SEI; CLC; XCE
      0xC2, 0x30, 0xA2, 0xFF, 0x01, 0x9A,  // 9003: REP #$30; LDX #$01FF; TXS
      0xE2, 0x30, 0xA9, 0x00, 0x48, 0xAB,  // 9009: SEP #$30; LDA #0; PHA; PLB
      0xA9, 0x01, 0x8D, 0x04, 0x20,        // 900F: LDA #1; STA $2004
      0x9C, 0x05, 0x20,                    // 9014: STZ $2005 (track 1)
      0xA9, 0x03, 0x8D, 0x07, 0x20,        // 9017: LDA #3; STA $2007 (play, repeat)
      0xAD, 0x12, 0x42, 0x10, 0xFB,        // 901C: LDA $4212; BPL $901C
      0xEE, 0x10, 0x00, 0xD0, 0x03,        // 9021: INC $0010; BNE $9029
      0xEE, 0x11, 0x00,                    // 9026: INC $0011
      0x22, 0x78, 0x83, 0x04,              // 9029: JSL $048378
      0x22, 0x96, 0x85, 0x04,              // 902D: JSL $048596
      0xA9, 0x02, 0x85, 0x9E,              // 9031: LDA #2; STA $9E
      0xA9, 0x35, 0x85, 0x1E,              // 9035: LDA #$35; STA $1E
      0x9C, 0xC4, 0x0E,                    // 9039: STZ $0EC4
      0xA9, 0x20, 0x8D, 0x48, 0x0B,        // 903C: LDA #$20; STA $0B48
      0x22, 0x4D, 0xFA, 0x0F,              // 9041: JSL $0FFA4D
      0x9C, 0x00, 0x20, 0x9C, 0x01, 0x20,  // 9045: STZ $2000; STZ $2001
      0x9C, 0x02, 0x20, 0x9C, 0x03, 0x20,  // 904B: STZ $2002; STZ $2003 (seek to 0)
      0xA2, 0x00,                          // 9051: LDX #0
      0xAD, 0x01, 0x20, 0x9D, 0x00, 0x1F,  // 9053: LDA $2001; STA $1F00,X
      0xE8, 0xE0, 0x08, 0xD0, 0xF5,        // 9059: INX; CPX #8; BNE $9053
      0xAD, 0x02, 0x20, 0x8D, 0x08, 0x1F,  // 905E: LDA $2002; STA $1F08
      0xAD, 0x12, 0x42, 0x30, 0xFB,        // 9064: LDA $4212; BMI $9064
      0x80, 0xB1,                          // 9069: BRA $901C
  };
  for (size_t i = 0; i < sizeof guest; i++) img[lorom(0x009000) + i] = (char)guest[i];
  img[0x7FFC] = 0x00;  // the reset vector
  img[0x7FFD] = (char)0x90;
  return img;
}

// The steps of each run on it: the filmstrip by its keys, by the pad and
// with the rewind key held, three commits and two ways out, then slot 2
// saved and loaded.
constexpr char kCallSteps[] = R"(pumps 5
frames 40
# by the keys: three snapshots back, Return commits
key F12
until filmstrip
key Left
key Left
key Left
key Return
until game
frames 20
# by the pad: two back, A commits
key F12
until filmstrip
pad Left
pad Left
pad A
until game
frames 20
# the rewind key held: the strip opens at the press, the repeats do
# nothing there; one back, Space commits
hold F12 20
until filmstrip
key Left
key space
until game
frames 20
# the pad's B and Escape leave the ring as it was
key F12
until filmstrip
pad Left
pad B
until game
key F12
until filmstrip
key Left
key Escape
until game
frames 10
key F2 shift
frames 5
key F2
frames 10
quit
)";

// The bundle's lines that start with tag.
size_t lines_starting(const std::string& text, const std::string& tag) {
  size_t n = text.rfind(tag, 0) == 0 ? 1 : 0;
  return n + count(text, "\n" + tag);
}

// Code that calls translated routines, some kept off, every frame, run at
// run-ahead 1 to 4 with a rewind ring of another shape each time, coverage
// capture recording, the MSU-1 pack read, a replay recorded and a state
// trace written, under the slot watch: at every frame's, rollback's,
// restore's and load's end the slots are as the start-up's check left them.
TEST(PlayServices, CodeThatCallsTranslatedRoutinesKeepsTheVerdictThroughEveryServiceAndSetting) {
  testdir::TempDir dir;
  const std::string image = image_with_calls();
  ASSERT_FALSE(image.empty()) << "the listing image does not hold the bytes the test changes";
  dir.write("calls.sfc", image);
  const std::string sha = testdir::sha256_hex(image);
  mods_with_a_pack(dir, sha);
  // The pack: a track of silence looping from its start, and a data file.
  const std::string data = "KAVO\x01\x02\xFE\x7F";
  dir.write("pack/kavo.msu", data + std::string(56, '\x33'));
  dir.write("pack/kavo-1.pcm", std::string("MSU1") + std::string(4, '\0') + std::string(4 * 4410, '\0'));
  const struct {
    int run_ahead, depth, interval;
  } settings[] = {{1, 24, 3}, {2, 12, 1}, {3, 60, 6}, {4, 8, 2}};
  std::map<std::string, unsigned long> total;
  for (const auto& c : settings) {
    const std::string name = "run_ahead_" + std::to_string(c.run_ahead);
    SCOPED_TRACE(name);
    dir.write("config.ini",
              "[General]\nDisableFrameDelay = 1\nRunAhead = " + std::to_string(c.run_ahead) +
                  "\n[Sound]\nEnableAudio = 1\n[Rewind]\nEnabled = 1\nDepth = " + std::to_string(c.depth) +
                  "\nInterval = " + std::to_string(c.interval) + "\n");
    std::vector<std::string> env = play_env(dir, sha);
    env.push_back("KAVOSET_TEST_STEPS=" + dir.write("steps.txt", kCallSteps));
    env.push_back("KAVOSET_TEST_REPLAY=" + dir.file(name + ".replay"));
    env.push_back("RERIRERIRU_STATE_TRACE=" + name + ".csv");
    const PlayRun r = run(dir, name + ".log",
                          {"--config", "config.ini", "--no-launcher", "--framedump", name,
                           "--coverage-capture=on", "--rom", "calls.sfc"},
                          env);
    const std::string& out = r.output;
    ASSERT_TRUE(ran_under_the_watch(r));
    EXPECT_TRUE(has(out, "[MSU-1] pack base auto-detected: " + dir.file("pack/kavo") + " (1 tracks)")) << out;

    // Each service at this run's setting, the filmstrip's three commits.
    EXPECT_TRUE(has(out, "[runahead] " + std::to_string(c.run_ahead) + " frame(s)")) << out;
    EXPECT_TRUE(has(out, "[snes_rewind] " + std::to_string(c.depth) + " snapshots every " +
                             std::to_string(c.interval) + " frames"))
        << out;
    EXPECT_EQ(count(out, "rewind filmstrip CLOSED"), 5u) << out;
    EXPECT_TRUE(has(out, "display: Slot 2 saved")) << out;
    EXPECT_TRUE(has(out, "display: Slot 2 loaded")) << out;
    const std::map<std::string, unsigned long> w = watched(out);
    EXPECT_EQ(w.count("the rewind's restore") ? w.at("the rewind's restore") : 0, 3u) << out;
    for (const char* path : {"a frame", "run-ahead's rollback", "a slot's load"})
      EXPECT_GT(w.count(path) ? w.at(path) : 0, 0u) << path << "\n" << out;
    for (const auto& [path, n] : w) total[path] += n;

    // The guest read the pack's data and the MSU-1's id, frame after frame.
    const std::string wram = dir.read(name + "/frame_000040_wram.bin").value_or("");
    ASSERT_GE(wram.size(), 0x1F09u) << out;
    EXPECT_EQ(wram.substr(0x1F00, 8), data);
    EXPECT_EQ(wram[0x1F08], 'S');
    // Coverage capture recorded the calls of the routines kept off, from the
    // guest and from the translated caller, and no instruction of the
    // translated ones: they ran natively.
    const std::regex exported("\\[coverage\\] enabled \\(launch\\); export: (\\S+)\n");
    std::smatch em;
    ASSERT_TRUE(std::regex_search(out, em, exported)) << out;
    const std::string capture = testdir::read_file(em[1]).value_or("");
    EXPECT_TRUE(has(capture, "\"site_pc24\":\"0x00902D\",\"target_pc24\":\"0x048596\""))
        << capture.substr(0, 2000);
    EXPECT_TRUE(has(capture, "\"site_pc24\":\"0x0FFA6D\",\"target_pc24\":\"0x0FFAA2\""))
        << capture.substr(0, 2000);
    for (const char* translated : {"\"0x048378\"", "\"0x0FFA4D\""})
      EXPECT_FALSE(has(capture, translated)) << translated;
    // The replay: a line of hashes a frame, a snapshot every 30.
    const std::regex recorded("\\[replay\\] (\\d+) frames, (\\d+) snapshots: recorded\n");
    std::smatch rm;
    ASSERT_TRUE(std::regex_search(out, rm, recorded)) << out;
    const std::string replay = dir.read(name + ".replay").value_or("");
    EXPECT_GT(std::stoul(rm[1]), 100u);
    EXPECT_EQ(lines_starting(replay, "H "), std::stoul(rm[1])) << replay.substr(0, 400);
    EXPECT_EQ(lines_starting(replay, "S "), std::stoul(rm[2])) << replay.substr(0, 400);
    EXPECT_GE(std::stoul(rm[2]), 4u);
    // The state trace: a row a frame.
    EXPECT_GT(count(dir.read(name + ".csv").value_or(""), "\n"), 100u);
  }
  // Every path more than once, over all the runs.
  for (const char* path :
       {"the image check", "the rewind's restore", "run-ahead's rollback", "a slot's load"})
    EXPECT_GT(total[path], 3u) << path;
}

}  // namespace
