// What the real program says while it starts, line for line against the
// golden files in golden/start_up/: its standard output, its standard error
// and the breadcrumbs of its run report, in a few settings that take
// start-up down different roads. Only what differs from run to run is
// filtered out (folders, times, and what the translated program's listings
// make of the stand-in image). After a change meant to alter what start-up
// says, KAVOSET_GOLDEN_WRITE=1 writes this build's output over the files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/file_sha256.h"
#include "tests/common/test_dir.h"

namespace {
namespace fs = std::filesystem;

const std::string kGuest = KAVOSET_GUEST_DIR;
const std::string kListingImage = kGuest + "/listing_image.sfc";
const std::string kGolden = std::string(KAVOSET_TEST_DATA_DIR) + "/golden/start_up/";

struct StartCase {
  const char* name;
  const char* config;  // config.ini's text; null: no --config, the program anchors and writes its own
  bool image;          // the listing image on the command line
  bool window;         // a real window under X, else the dummy drivers
  std::vector<std::string> env;
  std::vector<std::string> folders;  // made in the run's folder first
  const char* report;                // where the run report lands, in the run's folder
  int status;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The one filter: the run's folder and the build's guest folder by name,
// times and rates, the stand-in image's digest and routine count (they
// follow the listings), and the audio thread's first callback (when it
// comes is the device's affair).
std::string normalise(std::string text, const std::string& dir) {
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

struct StartRun {
  int status;
  std::string out, err, report;
};

StartRun run_start(const testdir::TempDir& dir, const StartCase& c) {
  const fs::path exe = fs::path(dir.path) / "bin" / fs::path(KAVOSET_EXE).filename();
  std::error_code ec;
  fs::create_directories(exe.parent_path(), ec);
  fs::create_hard_link(KAVOSET_EXE, exe, ec);
  if (ec) fs::copy_file(KAVOSET_EXE, exe, ec);
  EXPECT_FALSE(ec) << ec.message();
  std::vector<std::string> args;
  if (c.config) {
    dir.write("config.ini", c.config);
    args = {"--config", "config.ini"};
  }
  if (c.image) args.push_back(kListingImage);
  for (const std::string& f : c.folders) fs::create_directories(fs::path(dir.path) / f);
  std::vector<std::string> env = {"RERIRERIRU_RUN_FRAMES=5"};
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
  return r;
}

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
};

class StartUp : public testing::TestWithParam<StartCase> {};

TEST_P(StartUp, SaysWhatTheGoldenFilesHold) {
  const StartCase& c = GetParam();
  if (c.window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  testdir::TempDir dir;
  const StartRun r = run_start(dir, c);
  EXPECT_EQ(r.status, c.status) << r.err;
  const struct {
    const char* suffix;
    const std::string& text;
  } parts[] = {{".stdout", r.out}, {".stderr", r.err}, {".breadcrumbs", r.report}};
  const bool write = std::getenv("KAVOSET_GOLDEN_WRITE") != nullptr;
  for (const auto& p : parts) {
    const std::string golden = kGolden + c.name + p.suffix;
    if (write) {
      fs::create_directories(kGolden);
      FILE* f = std::fopen(golden.c_str(), "wb");
      ASSERT_NE(f, nullptr) << golden;
      std::fwrite(p.text.data(), 1, p.text.size(), f);
      std::fclose(f);
      continue;
    }
    auto want = testdir::read_file(golden);
    ASSERT_TRUE(want.has_value()) << "no golden file " << golden;
    EXPECT_EQ(p.text, *want) << golden;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, StartUp, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

}  // namespace
