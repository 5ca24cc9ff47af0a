// What the real program says while it starts, line for line against the
// golden files in golden/start_up/: its standard output, its standard error
// and the breadcrumbs of its run report, in a few settings that take
// start-up down different roads, and one run played through the main loop
// with its frames held too. Only what differs from run to run is filtered
// out (folders, times, and what the translated program's listings make of
// the stand-in image). After a change meant to alter what the program says,
// KAVOSET_GOLDEN_WRITE=1 writes this build's output over the files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "tests/common/file_sha256.h"
#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

const std::string kGuest = KAVOSET_GUEST_DIR;
const std::string kListingImage = kGuest + "/listing_image.sfc";
const std::string kGolden = std::string(KAVOSET_TEST_DATA_DIR) + "/golden/start_up/";

// A played run: the program with a player at its keys (the play services
// host, its display's message times on the player's pumps), on the live
// image, with these files written first, these options before the image,
// and beside its output the files it leaves held too (each as a golden
// file of its own) and the digests of every file in its frames folder.
struct Play {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<std::pair<std::string, std::string>> held;  // file, golden suffix
  const char* frames;
};

struct StartCase {
  const char* name;
  const char* config;  // config.ini's text; null: no --config, the program anchors and writes its own
  bool image;          // the listing image on the command line
  bool window;         // a real window under X, else the dummy drivers
  std::vector<std::string> env;
  std::vector<std::string> folders;  // made in the run's folder first
  const char* report;                // where the run report lands, in the run's folder
  int status;
  const Play* play = nullptr;  // null: the shipped program runs 5 frames
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The one filter: the run's folder and the build's guest folder by name,
// times and rates, the stand-in image's digest and routine count (they
// follow the listings), the audio thread's first callback (when it comes is
// the device's affair), and in the sanitizer build the leak checker's list
// of the suppressions it used (the system libraries' of tests/lsan.supp):
// that block is the sanitizer runtime's own, written at exit wherever the
// program's buffered output then stands. A leak report stays, and fails.
std::string normalise(std::string text, const std::string& dir) {
  static const std::regex suppressions(
      "-+\nSuppressions used:\n  count +bytes template\n(?: *[0-9]+ +[0-9]+ [^\n]*\n)*-+\n\n?");
  text = std::regex_replace(text, suppressions, "");
  static const std::string sha = testdir::file_sha256(kListingImage);
  replace_all(text, dir, "<dir>");
  replace_all(text, kGuest, "<guest>");
  replace_all(text, sha, "<image sha256>");
  replace_all(text, sha.substr(0, 12), "<image sha256 prefix>");
  text = std::regex_replace(text, std::regex(R"(\[host \+[0-9]+\.[0-9]+s\])"), "[host +T]");
  text = std::regex_replace(text, std::regex(R"((seconds|fps)=[0-9.]+)"), "$1=N");
  text = std::regex_replace(text, std::regex(R"([0-9]+ of [0-9]+ translated routines)"), "N of N translated routines");
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line))
    if (line.find("first audio callback") == std::string::npos) out += line + "\n";
  return out;
}

// The messages of the report's breadcrumbs, one a line, as the JSON has them.
std::string breadcrumbs(const std::string& report) {
  const size_t from = report.find("\"breadcrumbs\": {");
  if (from == std::string::npos) return "(no breadcrumbs)\n";
  const size_t to = report.find("]}", from);
  std::istringstream in(report.substr(from, to == std::string::npos ? std::string::npos : to - from));
  static const std::regex event(R"re(^\s*\{"t_ms": [0-9]+, "msg": "(.*)"\},?$)re");
  std::string out, line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, event)) out += m[1].str() + "\n";
  return out;
}

// The stand-in image with a guest that lives: from the reset vector
// ($00:FF00) it counts in work RAM at $0010, keeps the pad's word from the
// automatic read at $0012, and writes the two mixed into the backdrop
// colour, screen on, forever, so that every frame, press, load, rewind and
// reset shows in work RAM and in the picture.
std::string live_image() {
  std::string img = testdir::read_file(kListingImage).value_or("");
  if (img.size() != 0x200000) return "";
  // SEI; CLC; XCE; LDA #1; STA $4200; loop: INC $0010; BNE +3; INC $0011;
  // LDA $4218; STA $0012; LDA $4219; STA $0013; LDA #0; STA $2121;
  // LDA $0010; EOR $0012; STA $2122; LDA $0011; EOR $0013; AND #$7F;
  // STA $2122; LDA #$0F; STA $2100; BRA loop.
  const unsigned char live[] = {0x78, 0x18, 0xFB, 0xA9, 0x01, 0x8D, 0x00, 0x42, 0xEE, 0x10, 0x00, 0xD0,
                                0x03, 0xEE, 0x11, 0x00, 0xAD, 0x18, 0x42, 0x8D, 0x12, 0x00, 0xAD, 0x19,
                                0x42, 0x8D, 0x13, 0x00, 0xA9, 0x00, 0x8D, 0x21, 0x21, 0xAD, 0x10, 0x00,
                                0x4D, 0x12, 0x00, 0x8D, 0x22, 0x21, 0xAD, 0x11, 0x00, 0x4D, 0x13, 0x00,
                                0x29, 0x7F, 0x8D, 0x22, 0x21, 0xA9, 0x0F, 0x8D, 0x00, 0x21, 0x80, 0xCC};
  img.replace(0x7F00, sizeof live, reinterpret_cast<const char*>(live), sizeof live);
  return img;
}

// Each file of the folder by name with its SHA-256, one a line.
std::string folder_digests(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names)
    out += n + " " + testdir::sha256_hex(testdir::read_file(folder + "/" + n).value_or("")) + "\n";
  return out;
}

struct StartRun {
  int status;
  std::string out, err, report;
  std::vector<std::pair<std::string, std::string>> held;  // golden suffix, text
};

StartRun run_start(const testdir::TempDir& dir, const StartCase& c) {
  const char* program = c.play ? KAVOSET_PLAY_SERVICES_HOST : KAVOSET_EXE;
  const fs::path exe = fs::path(dir.path) / "bin" / fs::path(program).filename();
  std::error_code ec;
  fs::create_directories(exe.parent_path(), ec);
  fs::create_hard_link(program, exe, ec);
  if (ec) fs::copy_file(program, exe, ec);
  EXPECT_FALSE(ec) << ec.message();
  std::vector<std::string> args;
  if (c.config) {
    dir.write("config.ini", c.config);
    args = {"--config", "config.ini"};
  }
  if (c.play) {
    for (const auto& [name, text] : c.play->files) dir.write(name, text);
    args.insert(args.end(), c.play->args.begin(), c.play->args.end());
    const std::string image = live_image();
    EXPECT_FALSE(image.empty());
    args.push_back(dir.write("live.sfc", image));
  } else if (c.image) {
    args.push_back(kListingImage);
  }
  for (const std::string& f : c.folders) fs::create_directories(fs::path(dir.path) / f);
  std::vector<std::string> env;
  if (c.play) env = c.play->env;
  else env = {"RERIRERIRU_RUN_FRAMES=5"};
  if (c.window) {
    // The GL driver's allocations outlive its unloading.
    env.insert(env.end(), {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_DRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
  } else {
    env.insert(env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy"});
  }
  env.insert(env.end(), {"SDL_AUDIO_DRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  env.insert(env.end(), c.env.begin(), c.env.end());
  const std::string out = dir.file("out.log"), err = dir.file("err.log");
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || chdir(dir.path.c_str()) != 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(120);
    for (const auto& v : env) putenv(const_cast<char*>(v.c_str()));
    alarm(120);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(122);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  StartRun r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = normalise(testdir::read_file(out).value_or(""), dir.path);
  r.err = normalise(testdir::read_file(err).value_or(""), dir.path);
  r.report = normalise(breadcrumbs(dir.read(c.report).value_or("")), dir.path);
  if (c.play) {
    for (const auto& [file, suffix] : c.play->held) r.held.emplace_back(suffix, dir.read(file).value_or(""));
    r.held.emplace_back(".frames", folder_digests(dir.file(c.play->frames)));
  }
  return r;
}

// The player's keys: the pause key twice over, slots 2 and 3 saved and
// slot 2 loaded by their keys, the rewind filmstrip three snapshots back;
// the script ends the run.
constexpr char kPlayedSteps[] = R"(# --paused: the game goes on with the pause key
pumps 5
key P
frames 10
key F2 shift
frames 5
key F3 shift
frames 10
# paused a while: no frame runs
key P shift
pumps 12
key P shift
frames 10
key F2
frames 30
key F12
until filmstrip
key Left
key Left
key Left
key Return
until game
frames 100000
)";

// The input script beside them: the pad, a poke and a wait on it, slot 3
// loaded, fast forward, a reset, a machine-state dump and the quit.
constexpr char kPlayedScript[] = R"(press right 8
press a 2
poke 200 C0FFEE
until 200 == C0
wait 100
loadstate 3
wait 20
turbo on
wait 40
turbo off
wait 10
reset
wait 10
dump played
wait 5
quit
)";

// Run-ahead 2 frames, a rewind ring of 12 snapshots every 4 frames, sound
// through the dummy device; the frames' pictures and work RAM, every
// presentation's picture and every frame's machine state are held.
const Play kPlayed{{{"steps.txt", kPlayedSteps}, {"script.txt", kPlayedScript}},
                   {"--no-launcher", "--paused", "--script", "script.txt", "--framedump", "frames"},
                   {"KAVOSET_TEST_STEPS=steps.txt", "KAVOSET_TEST_PUMP_CLOCK=1", "RERIRERIRU_FRAMEDUMP_PIXELS=1",
                    "RERIRERIRU_DUMP_DIR=frames", "RERIRERIRU_PRESENT_LOG=presents.csv",
                    "RERIRERIRU_STATE_TRACE=trace.csv"},
                   {{"presents.csv", ".presents"}, {"trace.csv", ".trace"}},
                   "frames"};

const StartCase kCases[] = {
    // Nothing to play: the launcher stays closed under the dummy video
    // driver, the program anchors to its folder and writes config.ini there.
    {"no_image", nullptr, false, false, {}, {}, "bin/last_run_report.json", 1},
    {"listing_image", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 1\n", true, false, {}, {},
     "last_run_report.json", 0},
    // OpenGL held below 3.3 and an audio driver SDL does not have.
    {"old_opengl_no_sound",
     "[General]\nDisableFrameDelay = 1\n[Graphics]\nOutputMethod = OpenGL\n[Sound]\nEnableAudio = 1\n",
     true,
     true,
     {"MESA_GL_VERSION_OVERRIDE=3.0", "SDL_AUDIO_DRIVER=nosuchdriver", "SDL_AUDIODRIVER=nosuchdriver"},
     {},
     "last_run_report.json",
     0},
    // The saves folder's image record is a folder: it cannot be read.
    {"damaged_record", "[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n", true, false, {},
     {"saves/save.srm.image"}, "last_run_report.json", 0},
    {"played",
     "[General]\nDisableFrameDelay = 1\nRunAhead = 2\n[Sound]\nEnableAudio = 1\n[Rewind]\nEnabled = 1\nDepth = "
     "12\nInterval = 4\n",
     true,
     false,
     {},
     {},
     "last_run_report.json",
     0,
     &kPlayed},
};

class StartUp : public testing::TestWithParam<StartCase> {};

TEST_P(StartUp, SaysWhatTheGoldenFilesHold) {
  const StartCase& c = GetParam();
  if (c.window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  testdir::TempDir dir;
  const StartRun r = run_start(dir, c);
  EXPECT_EQ(r.status, c.status) << r.err;
  std::vector<std::pair<std::string, std::string>> parts = {
      {".stdout", r.out}, {".stderr", r.err}, {".breadcrumbs", r.report}};
  parts.insert(parts.end(), r.held.begin(), r.held.end());
  const bool write = std::getenv("KAVOSET_GOLDEN_WRITE") != nullptr;
  for (const auto& [suffix, text] : parts) {
    const std::string golden = kGolden + c.name + suffix;
    if (write) {
      fs::create_directories(kGolden);
      FILE* f = std::fopen(golden.c_str(), "wb");
      ASSERT_NE(f, nullptr) << golden;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      continue;
    }
    auto want = testdir::read_file(golden);
    ASSERT_TRUE(want.has_value()) << "no golden file " << golden;
    EXPECT_EQ(text, *want) << golden;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, StartUp, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

}  // namespace
