// The real program and the test host in a window under Xvfb with Mesa, as a
// player meets them: what the window shows is read back through X, keys are
// pressed through XTest, and the program is stopped by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"
#include "tests/common/x_window_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kImage = std::string(KAVOSET_GUEST_DIR) + "/e2e_guest.sfc";
const std::string kSavesImage = std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc";
// Keeps the word at $70:0002 of its battery RAM in work RAM at $7E:0020 and
// writes it back every frame: battery RAM changes only by a script's poke.
const std::string kWordImage = std::string(KAVOSET_GUEST_DIR) + "/saves_word.sfc";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

using testdir::sha256_hex;
// kImage is not the collection's image: its slots live in its own folder.
const std::string kImageSlot = "saves/" + sha256_hex(testdir::read_file(kImage).value_or("")) + "/save_01.sav";

using Picture = testdir::XPicture;

bool white(const unsigned char* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
bool magenta(const unsigned char* p) { return p[0] > 0xF0 && p[1] < 0x10 && p[2] > 0xF0; }

class PlayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }

  void start(const char* exe, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}) {
    run_.start(exe, args, env);
  }
  std::string log() const { return run_.log(); }
  int ended() { return run_.ended(); }
  bool press(const char* key) { return run_.press(key); }
  Picture shot() { return run_.shot(); }
  // Presses `key` every `every_ms` until the log holds `mark` (30 s at most)
  // or the program ended.
  void press_until(const char* key, const std::string& mark, int every_ms) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (!has(log(), mark) && Clock::now() < until && ended() < 0) {
      press(key);
      usleep(every_ms * 1000);
    }
  }
  int stop() { return run_.stop(); }

  // Waits until the log holds `mark` or the program ended; false on a
  // timeout or an early end.
  bool wait_for(const std::string& mark, double seconds = 60) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (has(log(), mark)) return true;
      if ((status_ = ended()) >= 0) return has(log(), mark);
      usleep(100 * 1000);
    }
    return false;
  }

  // Takes pictures until one passes `good` (another test's window may lie
  // over this one for a moment); the last picture either way.
  template <typename F>
  Picture shot_until(F good, double seconds = 15) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    Picture p;
    do {
      p = shot();
      if (!p.rgb.empty() && good(p)) break;
      usleep(250 * 1000);
    } while (Clock::now() < until);
    return p;
  }

  static void keep(const Picture& p, const std::string& name) { p.keep(name); }

  testdir::TempDir dir_;
  testdir::XWindowRun run_{dir_, KAVOSET_XWIN};
  int status_ = -1;
};

// Renderers SDL lists but this machine cannot run (Vulkan without a Vulkan
// driver under Mesa): the program falls back to SDL's own pick and plays,
// and the display says so.
TEST_F(PlayWindow, ARendererThatCannotStartFallsBackAndSaysSo) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nRenderer = vulkan\nWindowScale = 3\n");
  // The menu opens a while after the message was seen, and turns the volume
  // down (Audio is the third section, Volume its second entry).
  start(KAVOSET_EXE, {kImage},
        {"RERIRERIRU_RUNTIME_MENU_SELFTEST=600", "RERIRERIRU_RUNTIME_MENU_SCRIPT=down,down,accept,down,left"});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  if (has(log(), "is not available in this build")) GTEST_SKIP() << "SDL has no Vulkan renderer here";
  if (!has(log(), "could not start")) GTEST_SKIP() << "Vulkan starts on this machine";
  EXPECT_TRUE(has(log(), "[video] Renderer Vulkan could not start (")) << log();
  EXPECT_TRUE(has(log(), "); playing with Auto\n")) << log();
  // The message at the top left, in white on its dark panel, over the game's
  // magenta backdrop: "Vulkan failed; using Auto", 25 letters of 24 pixels.
  auto shown = [](const Picture& p) {
    return p.count(0, 0, p.w, 60, white) > 800 && p.count(0, 80, p.w, p.h, magenta) > 100000;
  };
  Picture p = shot_until(shown);
  EXPECT_TRUE(shown(p)) << "white " << p.count(0, 0, p.w, 60, white) << ", magenta "
                        << p.count(0, 80, p.w, p.h, magenta) << "\n"
                        << log();
  EXPECT_EQ(p.count(0, 60, p.w, p.h, white), 0) << "the message sits in the top band";
  // The stand-in is for this run: a change in the in-game menu (the volume,
  // down by 5) rewrites config.ini with the player's renderer.
  ASSERT_TRUE(wait_for("in-game menu CLOSED")) << log();
  const std::string ini = testdir::read_file(dir_.file("config.ini")).value_or("");
  EXPECT_TRUE(has(ini, "Volume = 95\n")) << ini;
  EXPECT_TRUE(has(ini, "Renderer = vulkan\n")) << ini;
  EXPECT_FALSE(has(ini, "Renderer = auto")) << ini;
  EXPECT_EQ(stop(), 0) << log();
}

// The display's record in the log: each message as a frame first showed
// it, with the log's time in milliseconds.
struct Shown {
  long ms;
  std::string text;
};
std::vector<Shown> display_record(const std::string& log) {
  std::vector<Shown> out;
  std::istringstream in(log);
  std::string line;
  unsigned s = 0, ms = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find("] display: ");
    if (at == std::string::npos || std::sscanf(line.c_str(), "[host +%u.%us]", &s, &ms) != 2) continue;
    out.push_back({(long)s * 1000 + ms, line.substr(at + 11)});
  }
  return out;
}

// Start-up's messages in pairs, each pair on a machine that meets both: the
// first is seen for its whole time, then the second, neither hiding the
// other (the display's record, with its times). The display's clock runs
// kScale times as fast, so a message's time is the record's gap times
// kScale. The first pair (old OpenGL and no sound device) is also looked at
// in the window, on the real clock.
TEST_F(PlayWindow, StartUpMessagesAreEachSeen) {
  constexpr long kScale = 20;
  const std::string scale = "RERIRERIRU_OSD_TIME_SCALE=" + std::to_string(kScale);
  const std::vector<std::string> old_gl = {"MESA_GL_VERSION_OVERRIDE=3.0"};
  const std::string gl = "[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n";
  const std::string quiet = "[Sound]\nEnableAudio = 0\n";
  const std::string big_ring = "[Rewind]\nEnabled = 1\nDepth = 600\n";
  struct Case {
    const char* what;
    std::string ini, image;
    std::vector<std::string> env;
    bool set_slot_aside, damage_record;
    const char *first, *second;
    long first_ms;
  } cases[] = {
      {"old OpenGL, no sound device",
       "[Sound]\nEnableAudio = 1\n" + gl,
       kImage,
       {"MESA_GL_VERSION_OVERRIDE=3.0", "SDL_AUDIO_DRIVER=nosuchdriver", "SDL_AUDIODRIVER=nosuchdriver"},
       false,
       false,
       "OpenGL failed; using Auto",
       "No sound: ",
       8000},
      {"old OpenGL, a slot set aside", quiet + gl + "[General]\nAutosave = 1\n", kSavesImage, old_gl, true,
       false, "OpenGL failed; using Auto", "Slot 1 not loaded at start", 8000},
      {"a slot set aside, a large rewind ring",
       quiet + gl + "[General]\nAutosave = 1\n" + big_ring,
       kSavesImage,
       {},
       true,
       false,
       "Slot 1 not loaded at start",
       "Rewind keeps 600 snapshots in ",
       8000},
      {"a damaged save record, old OpenGL", quiet + gl, kImage, old_gl, false, true,
       "Record saves/save.srm.image", "OpenGL failed; using Auto", 12000},
      {"a mistyped renderer, a shader with SDL's output",
       quiet + "[Graphics]\nRenderer = vulcan\nShader = a.glslp\n",
       kImage,
       {},
       false,
       false,
       "Renderer 'vulcan' is not available in this build; the game uses Auto",
       "Shader not used: shaders need the OpenGL output",
       8000},
      {"a shader that cannot load, a large rewind ring",
       quiet + gl + "Shader = nosuch.glslp\n" + big_ring,
       kImage,
       {},
       false,
       false,
       "Shader nosuch.glslp could not be loaded; playing without it",
       "Rewind keeps 600 snapshots in ",
       8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(dir_.file("saves"), ec);
    dir_.write("config.ini", c.ini);
    if (c.set_slot_aside) {
      // A play that leaves slot 1, then battery RAM apart from it.
      start(KAVOSET_EXE, {c.image}, {"RERIRERIRU_RUN_FRAMES=30"});
      const auto until = Clock::now() + std::chrono::seconds(60);
      while ((status_ = ended()) < 0 && Clock::now() < until) usleep(100 * 1000);
      ASSERT_EQ(status_, 0) << log();
      const std::string own = "saves/" + sha256_hex(testdir::read_file(c.image).value_or(""));
      ASSERT_TRUE(fs::exists(dir_.file(own + "/save_01.sav"))) << log();
      fs::remove(dir_.file(own + "/save.srm"), ec);
      fs::remove(dir_.file(own + "/save.srm.bak"), ec);
    }
    if (c.damage_record) dir_.write("saves/save.srm.image", "not a record\n");
    std::vector<std::string> env = c.env;
    env.push_back(scale);
    start(KAVOSET_EXE, {c.image}, env);
    ASSERT_TRUE(wait_for("] display: " + std::string(c.second), 60)) << "status " << status_ << "\n" << log();
    const std::vector<Shown> shown = display_record(log());
    ASSERT_GE(shown.size(), 2u) << log();
    EXPECT_EQ(shown[0].text.rfind(c.first, 0), 0u) << shown[0].text << "\n" << log();
    EXPECT_EQ(shown[1].text.rfind(c.second, 0), 0u) << shown[1].text << "\n" << log();
    EXPECT_GE((shown[1].ms - shown[0].ms) * kScale, c.first_ms - 50) << "the first message had its time\n" << log();
    if (&c == &cases[0]) {
      EXPECT_TRUE(has(log(), "[video] Renderer OpenGL could not start (")) << log();
    }
    EXPECT_EQ(stop(), 0) << log();
  }
}

// The first pair in the window: the renderer's fall-back and then the
// silent play, each on the screen for its own time.
TEST_F(PlayWindow, StartUpMessagesAreEachSeenInTheWindow) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 1\n[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n");
  start(KAVOSET_EXE, {kImage},
        {"MESA_GL_VERSION_OVERRIDE=3.0", "SDL_AUDIO_DRIVER=nosuchdriver", "SDL_AUDIODRIVER=nosuchdriver"});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  EXPECT_TRUE(has(log(), "[video] Renderer OpenGL could not start (")) << log();
  // The message panel's lines at this scale: the first in rows 0-25, the
  // next ones below.
  auto first_line = [](const Picture& p) { return p.count(0, 0, p.w, 26, white); };
  auto more_lines = [](const Picture& p) { return p.count(0, 26, p.w, 80, white); };
  auto playing = [](const Picture& p) { return p.count(0, 100, p.w, p.h, magenta) > 50000; };
  // "OpenGL failed; using Auto": one line, 25 letters.
  auto fallback = [&](const Picture& p) { return playing(p) && first_line(p) > 600 && more_lines(p) == 0; };
  Picture p = shot_until(fallback);
  EXPECT_TRUE(fallback(p)) << "white " << first_line(p) << " + " << more_lines(p) << "\n" << log();
  // "No sound: ..." after it, on more lines.
  auto silent = [&](const Picture& p) { return playing(p) && first_line(p) > 300 && more_lines(p) > 300; };
  p = shot_until(silent, 20);
  EXPECT_TRUE(silent(p)) << "white " << first_line(p) << " + " << more_lines(p) << "\n" << log();
  EXPECT_EQ(stop(), 0) << log();
  EXPECT_TRUE(has(log(), "No sound: ")) << log();
}

bool light(const unsigned char* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; }

// Where OpenGL 3.3 is missing (Mesa held to 3.0), SDL's own renderer draws
// the launcher, and standard error says why; the window shows the launcher
// (its light letters on the dark theme, no game), and the script's
// screenshot reads that renderer's picture.
TEST_F(PlayWindow, WithoutOpenGl33SdlsRendererDrawsTheLauncher) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n");
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  const std::string png = dir_.file("launcher.png");
  start(KAVOSET_EXE, {"--launcher", kImage},
        {"MESA_GL_VERSION_OVERRIDE=3.0", "DUD_FORCE_USABLE_BOUNDS=1280x1024",
         "DUD_SCRIPT=wait:10;shot:" + png + ";wait:100000"});
  // The launcher's lines wait in the output buffer until it closes.
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (testdir::read_file(png).value_or("").size() < 10000 && Clock::now() < until && (status_ = ended()) < 0)
    usleep(100 * 1000);
  ASSERT_GT(testdir::read_file(png).value_or("").size(), 10000u) << "status " << status_ << "\n" << log();
  auto drawn = [](const Picture& p) {
    return p.count(0, 0, p.w, p.h, light) > 800 && p.count(0, 0, p.w, p.h, magenta) == 0;
  };
  Picture p = shot_until(drawn);
  EXPECT_TRUE(drawn(p)) << "light " << p.count(0, 0, p.w, p.h, light) << ", magenta "
                        << p.count(0, 0, p.w, p.h, magenta);
  EXPECT_EQ(stop(), 0) << log();
  EXPECT_TRUE(has(log(), "[launcher] no OpenGL 3.3 context (")) << log();
  EXPECT_TRUE(has(log(), "); drawing with SDL's ")) << log();
  EXPECT_TRUE(has(log(), "[dbg] shot -> " + png + " (")) << log();
}

// Lines of config.ini the game does not read as written (a value it cannot
// read, a key it does not know) are named in the launcher's footer, file
// and line, in the warning colour; a config.ini it reads whole leaves the
// footer empty.
TEST_F(PlayWindow, TheLauncherFooterNamesTheConfigLinesTheGameIgnores) {
  struct Case {
    const char* what;
    const char* ini;
    bool named;
    const char* binds = nullptr;  // keybinds.ini, when the case writes one
  } cases[] = {
      {"lines the game reads", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n", false,
       "[player1]\na = X\nb = None\n"},
      {"a bad value and an unknown key",
       "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = banana\nColour = blue\n", true},
      // What the display would name only after PLAY, named before it.
      {"a mistyped renderer", "[Sound]\nEnableAudio = 0\n[Graphics]\nRenderer = vulcan\n", true},
      {"a keybinds.ini line naming no key", "[Sound]\nEnableAudio = 0\n", true, "[player1]\na = Kwerty\n"},
      {"an empty volume", "[Sound]\nEnableAudio = 0\nVolume =\n", true},
      {"a key no one reads under [Rewind]", "[Sound]\nEnableAudio = 0\n[Rewind]\nDept = 100\n", true},
  };
  // Orange letters in the footer's middle, between its checkbox and PLAY
  // (1100 x 880 window, one pixel per unit).
  auto warning = [](const Picture& p) {
    return p.count(260, 780, 850, 860,
                   [](const unsigned char* c) { return c[0] > 150 && c[0] > c[2] + 80 && c[1] > 80; });
  };
  auto drawn = [](const Picture& p) {
    return p.w >= 1100 && p.h >= 880 && p.count(0, 0, p.w, p.h, light) > 800;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("config.ini", c.ini);
    std::error_code ec;
    fs::remove(dir_.file("keybinds.ini"), ec);
    if (c.binds) dir_.write("keybinds.ini", c.binds);
    dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
    start(KAVOSET_EXE, {"--launcher", kImage}, {"DUD_FORCE_USABLE_BOUNDS=1280x1024"});
    auto settled = [&](const Picture& p) { return drawn(p) && (warning(p) > 400) == c.named; };
    Picture p = shot_until(settled, 30);
    EXPECT_TRUE(settled(p)) << "warning " << warning(p) << "\n" << log();
    if (!c.named) {
      EXPECT_EQ(warning(p), 0);
    }
    keep(p, std::string("footer, ") + c.what);
    EXPECT_EQ(stop(), 0) << log();
  }
}

// A keybinds.ini line naming no key leaves its button "(unbound)" in the
// launcher's Configure view, and the view says why beside it, in the
// warning colour, by file and line.
TEST_F(PlayWindow, ConfigureSaysWhyAKeyIsUnbound) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n");
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  auto warning_in = [](const Picture& p, int y0, int y1) {
    return p.count(0, y0, p.w, y1, [](const unsigned char* c) { return c[0] > 150 && c[0] > c[2] + 80 && c[1] > 80; });
  };
  auto drawn = [](const Picture& p) { return p.w >= 1100 && p.h >= 880 && p.count(0, 0, p.w, p.h, light) > 800; };
  for (const bool bad : {false, true}) {
    SCOPED_TRACE(bad ? "a = Kwerty" : "a = X");
    dir_.write("keybinds.ini", bad ? "[player1]\na = Kwerty\n" : "[player1]\na = X\n");
    start(KAVOSET_EXE, {"--launcher", kImage},
          {"DUD_FORCE_USABLE_BOUNDS=1280x1024", "DUD_SCRIPT=view:controller;wait:100000"});
    // Above the footer: the view's own lines.
    auto settled = [&](const Picture& p) { return drawn(p) && (warning_in(p, 80, 760) > 300) == bad; };
    Picture p = shot_until(settled, 30);
    EXPECT_TRUE(settled(p)) << "warning " << warning_in(p, 80, 760) << "\n" << log();
    keep(p, bad ? "configure, a key named wrong" : "configure, every key named");
    EXPECT_EQ(stop(), 0) << log();
  }
}

// Opened and closed with nothing clicked, the launcher (and the game's
// rewrite of config.ini when it closes) leaves config.ini byte for byte as
// it was: values held to their ranges, values the game cannot read, and the
// window scale the game picks.
TEST_F(PlayWindow, OpeningAndClosingTheLauncherChangesNoLine) {
  const char* const files[] = {
      "[Sound]\nEnableAudio = 0\nVolume = 200\nAudioFreq = 96000\n[Graphics]\nWindowScale = 0\nFullscreen = 3\n"
      "OutputMethod = Foo\nVSync = 7\n[General]\nRunAhead = 9\n[Rewind]\nDepth = 601\nInterval = 0\n"
      "[Controller]\nSourceP1 = 7\n[GamepadMap]\nGamepadDeadzone = 99999\nDeadzone = 150\n",
      "# the player's own\n[Sound]\nEnableAudio = 0\nVolume = -5 # quiet\n[Graphics]\nWindowScale = banana\n"
      "DisplayAspect = wide\n[GamepadMap]\nGamepadDeadzone = 20000\n",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    dir_.write("config.ini", text);
    dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
    start(KAVOSET_EXE, {"--launcher", kImage}, {"DUD_FORCE_USABLE_BOUNDS=1280x1024", "DUD_SCRIPT=wait:10;quit"});
    const auto until = Clock::now() + std::chrono::seconds(60);
    while ((status_ = ended()) < 0 && Clock::now() < until) usleep(100 * 1000);
    ASSERT_EQ(status_, 0) << log();
    EXPECT_TRUE(has(log(), "exit: player quit from the launcher")) << log();
    EXPECT_EQ(dir_.read("config.ini").value_or("<missing>"), text) << log();
  }
}

// Where OpenGL 3.3 is missing, the game's OpenGL output gives way to SDL's
// renderer, and Escape opens the in-game menu all the same: SDL's software
// renderer draws it over the dimmed game.
TEST_F(PlayWindow, WithoutOpenGl33EscapeOpensTheMenu) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n");
  start(KAVOSET_EXE, {kImage}, {"MESA_GL_VERSION_OVERRIDE=3.0"});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  EXPECT_TRUE(has(log(), "[video] Renderer OpenGL could not start (")) << log();
  auto playing = [](const Picture& p) { return p.count(0, 80, p.w, p.h, magenta) > 100000; };
  ASSERT_TRUE(playing(shot_until(playing))) << log();
  press_until("Escape", "in-game menu OPEN", 500);
  ASSERT_TRUE(has(log(), "in-game menu OPEN")) << log();
  EXPECT_TRUE(has(log(), "runtime menu: drawing with SDL's software renderer")) << log();
  // The game dimmed at the corners, the menu's dark panel in the middle with
  // its light letters.
  auto dimmed = [](const unsigned char* c) { return c[0] > 60 && c[0] < 200 && c[1] < 20 && c[2] > 60; };
  auto menu = [&](const Picture& p) {
    return p.w > 100 && p.h > 100 && dimmed(p.at(3, 3)) && dimmed(p.at(p.w - 4, p.h - 4)) &&
           p.count(p.w / 4, p.h / 4, 3 * p.w / 4, 3 * p.h / 4, magenta) == 0 &&
           p.count(0, 0, p.w, p.h, light) > 500;
  };
  Picture p = shot_until(menu);
  EXPECT_TRUE(menu(p)) << "light " << p.count(0, 0, p.w, p.h, light) << "\n" << log();
  EXPECT_EQ(stop(), 0) << log();
}

// Renderer = auto (what the launcher writes) follows OutputMethod: OpenGL
// here, so the OpenGL renderer starts.
TEST_F(PlayWindow, RendererAutoFollowsOutputMethod) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nOutputMethod = OpenGL\nRenderer = auto\n");
  start(KAVOSET_EXE, {kImage});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  EXPECT_TRUE(has(log(), "renderer initialized: opengl")) << log();
  EXPECT_FALSE(has(log(), "renderer initialized: sdl")) << log();
  EXPECT_EQ(stop(), 0) << log();
}

// The screenshot key writes what the window shows, opaque: every alpha byte
// is 0xFF, and the game's magenta is there.
TEST_F(PlayWindow, ScreenshotsAreOpaque) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n");
  start(KAVOSET_EXE, {kImage});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  shot_until([](const Picture& p) { return p.count(0, 0, p.w, p.h, magenta) > 50000; });
  // The picture is written whole under its name; the line saying so waits
  // in the output buffer until the exit.
  auto written = [&]() -> std::string {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_.file("screenshots"), ec))
      if (e.path().filename().string().rfind("screenshot_", 0) == 0 && e.path().extension() == ".bmp")
        return e.path().string();
    return "";
  };
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (written().empty() && Clock::now() < until && ended() < 0) {
    press("Print");
    usleep(700 * 1000);  // two requests within half a second make one
  }
  const std::string file = written();
  ASSERT_FALSE(file.empty()) << log();
  // The file is written in place under its name: it is whole once it is as
  // long as its header says.
  std::string bmp;
  auto u32 = [&](size_t at) {
    return (uint32_t)(uint8_t)bmp[at] | (uint32_t)(uint8_t)bmp[at + 1] << 8 |
           (uint32_t)(uint8_t)bmp[at + 2] << 16 | (uint32_t)(uint8_t)bmp[at + 3] << 24;
  };
  auto whole = [&] { return bmp.size() >= 54 && u32(2) == bmp.size(); };
  const auto written_by = Clock::now() + std::chrono::seconds(30);
  while (!whole() && Clock::now() < written_by) {
    usleep(20 * 1000);
    bmp = testdir::read_file(file).value_or("");
  }
  ASSERT_TRUE(whole()) << bmp.size() << " bytes\n" << log();
  const uint32_t w = u32(18), h = u32(22);
  ASSERT_EQ(bmp.size(), 54u + (size_t)w * h * 4);
  EXPECT_EQ((uint8_t)bmp[28], 32);
  size_t transparent = 0, pink = 0;
  for (size_t i = 54; i + 4 <= bmp.size(); i += 4) {
    const uint8_t b = (uint8_t)bmp[i], g = (uint8_t)bmp[i + 1], r = (uint8_t)bmp[i + 2],
                  a = (uint8_t)bmp[i + 3];
    transparent += a != 0xFF;
    pink += r > 0xF0 && g < 0x10 && b > 0xF0;
  }
  EXPECT_EQ(transparent, 0u);
  EXPECT_GT(pink, (size_t)w * h / 2);
  EXPECT_EQ(stop(), 0) << log();
  EXPECT_TRUE(has(log(), "Screenshot saved: screenshots/screenshot_")) << log();
}

// A screenshot that cannot be written (here a file named screenshots where
// its folder goes) is said on the display with its reason, as a slot save
// that fails is, and on standard error by its path.
TEST_F(PlayWindow, AScreenshotThatCannotBeWrittenSaysWhyOnTheDisplay) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nOutputMethod = OpenGL\nWindowScale = 2\n");
  dir_.write("screenshots", "not a folder\n");
  start(KAVOSET_EXE, {kImage});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  auto playing = [](const Picture& p) { return p.count(0, 80, p.w, p.h, magenta) > 50000; };
  auto clear = [](const Picture& p) { return p.count(0, 0, p.w, 60, white) == 0; };
  ASSERT_TRUE(playing(shot_until(playing))) << log();
  ASSERT_TRUE(clear(shot_until(clear))) << "nothing on the display before the key";
  // "Screenshot NOT saved: screenshots is not a folder", 48 letters of 24
  // pixels and more, in the top band over the playing game. (Standard
  // error's lines wait in its buffer until the exit.)
  auto told = [&](const Picture& p) { return p.count(0, 0, p.w, 60, white) > 1000 && playing(p); };
  Picture p;
  const auto until = Clock::now() + std::chrono::seconds(30);
  do {
    press("Print");
    usleep(700 * 1000);  // two requests within half a second make one
    p = shot();
  } while (!told(p) && Clock::now() < until && ended() < 0);
  EXPECT_TRUE(told(p)) << "white " << p.count(0, 0, p.w, 60, white);
  EXPECT_EQ(testdir::read_file(dir_.file("screenshots")).value_or(""), "not a folder\n");
  EXPECT_EQ(stop(), 0) << log();
  EXPECT_TRUE(has(log(), "Screenshot: cannot write screenshots/screenshot_")) << log();
  EXPECT_TRUE(has(log(), ".bmp: screenshots is not a folder\n")) << log();
  EXPECT_FALSE(has(log(), "Screenshot saved")) << log();
}

// A record of saves/ that cannot be read (here cut short): the collection's
// image keeps its saves in its own folder and the files in saves/ stay,
// and the display says which record is damaged and where this image's
// saves go, in three lines over the first frames.
TEST_F(PlayWindow, ADamagedRecordOfSavesIsSaidOnTheDisplay) {
  const std::string sha = sha256_hex(testdir::read_file(kImage).value_or(""));
  const std::string save(8192, 'S');
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n");
  dir_.write("saves/save.srm", save);
  dir_.write("saves/save.srm.image", sha.substr(0, 20));
  // A build that names this image's digest: it is the collection's.
  start(KAVOSET_E2E_HOST, {kImage}, {"E2E_ROM_SHA256=" + sha});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  EXPECT_TRUE(has(log(), "[saves] saves/save.srm.image is damaged (it names no image): the files in saves stay as "
                         "they are, and this image keeps its saves in saves/" + sha))
      << log();
  // About 80 letters of 24 pixels in the top band, over the game's backdrop.
  auto told = [](const Picture& p) { return p.count(0, 0, p.w, 200, white) > 2000; };
  Picture p = shot_until(told);
  EXPECT_TRUE(told(p)) << "white " << p.count(0, 0, p.w, 200, white) << "\n" << log();
  EXPECT_EQ(stop(), 0) << log();
  EXPECT_EQ(testdir::read_file(dir_.file("saves/save.srm")).value_or(""), save);
}

// The slot keys say on the display what they did: a save and a load that
// work ("Slot 1 saved", "Slot 1 loaded"), and a save that fails with its
// reason, not only on standard error: under a file-size limit smaller than a
// state, and over a folder in the slot's place (the image is the
// collection's here, its slot saves/save_01.sav).
TEST_F(PlayWindow, SlotKeysSayOnTheDisplayWhatTheyDid) {
  struct Step {
    const char* key;
    std::string mark;  // the log's line once it acted
    int white;         // the least white pixels of its message in the top band
    int second = 0;    // the least of them on its second line (rows 38 to 70)
  };
  const std::string sha = sha256_hex(testdir::read_file(kImage).value_or(""));
  struct Run {
    const char* what;
    bool limited;
    std::vector<Step> steps;
    const char* folder_at = nullptr;  // a folder made in the slot's place; the image is the collection's
  } runs[] = {
      // "Slot 1 saved": 10 letters of 24 pixels.
      {"a save and a load", false,
       {{"k", "savestate save: " + kImageSlot, 250}, {"l", "savestate load: " + kImageSlot, 250}}},
      // "Slot 1 NOT saved: too large": 22 letters.
      {"a save under a file-size limit", true, {{"k", "Could not save slot 1 to " + kImageSlot + ": ", 1000}}},
      // "Slot 1 NOT saved:" and "saves/save_01.sav is a folder": 43 letters on two lines.
      {"a save over a folder",
       false,
       {{"k", "Could not save slot 1 to saves/save_01.sav: cannot write saves/save_01.sav: it is a folder", 1800,
         1000}},
       "saves/save_01.sav"},
      // "Slot 1 NOT loaded:" and "saves/save_01.sav is a folder": a load says why as a save does.
      {"a load of a folder",
       false,
       {{"l", "display: Slot 1 NOT loaded: saves/save_01.sav is a folder", 1800, 1000}},
       "saves/save_01.sav"},
      // The state saved, its picture not: "Slot 1 saved; picture NOT", "saved: saves/save_01.sav.thumb",
      // "is a folder" (the slot would show an older picture without a word).
      {"a save whose picture cannot be written",
       false,
       {{"k", "display: Slot 1 saved; picture NOT saved: saves/save_01.sav.thumb is a folder", 2500, 1000}},
       "saves/save_01.sav.thumb"},
  };
  auto playing = [](const Picture& p) { return p.count(0, 80, p.w, p.h, magenta) > 100000; };
  auto clear = [](const Picture& p) { return p.count(0, 0, p.w, 60, white) == 0; };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    std::error_code ec;
    fs::remove_all(dir_.file("saves"), ec);
    dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n[KeyMap]\nSave = K\nLoad = L\n");
    // The limit binds the program (it ignores SIGXFSZ, so writes fail with
    // EFBIG); the test's own limit is put back at once.
    struct rlimit keep {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
    struct rlimit low {
      256 * 1024, keep.rlim_max
    };
    if (run.limited) {
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    }
    if (run.folder_at) fs::create_directories(dir_.file(run.folder_at));
    start(KAVOSET_E2E_HOST, {kImage},
          run.folder_at ? std::vector<std::string>{"E2E_ROM_SHA256=" + sha} : std::vector<std::string>{});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &keep), 0);
    ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
    Picture before = shot_until(playing);
    ASSERT_TRUE(playing(before)) << log();
    for (const Step& step : run.steps) {
      SCOPED_TRACE(step.key);
      ASSERT_TRUE(clear(shot_until(clear))) << "nothing on the display before the key";
      press_until(step.key, step.mark, 300);
      ASSERT_TRUE(has(log(), step.mark)) << log();
      auto told = [&](const Picture& p) {
        return p.count(0, 0, p.w, 80, white) > step.white && p.count(0, 38, p.w, 70, white) >= step.second;
      };
      Picture after = shot_until(told);
      EXPECT_TRUE(told(after)) << "white " << after.count(0, 0, after.w, 80, white) << ", on the second line "
                               << after.count(0, 38, after.w, 70, white);
      PlayWindow::keep(after, std::string("slot keys, ") + run.what);
    }
    if (run.folder_at) {
      EXPECT_TRUE(fs::is_directory(dir_.file(run.folder_at))) << "the folder stays";
      EXPECT_FALSE(has(log(), "display: Slot 1 is empty")) << log();
    } else if (run.limited) {
      EXPECT_TRUE(has(log(), "File too large")) << log();
      EXPECT_FALSE(fs::exists(dir_.file(kImageSlot)));
    } else {
      EXPECT_TRUE(fs::exists(dir_.file(kImageSlot)));
    }
    // (A stop signal ends the program before the exit's box of failed saves.)
    EXPECT_GE(stop(), 0) << log();
  }
}

// The renderer key and the reset key say on the display what they did
// (standard output alone heard of the renderer's switch): from the optimised
// renderer to the reference one and back.
TEST_F(PlayWindow, TheRendererAndResetKeysSayOnTheDisplayWhatTheyDid) {
  dir_.write("config.ini",
             "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\nNewRenderer = 1\n[KeyMap]\nReset = j\n");
  start(KAVOSET_EXE, {kImage});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  auto playing = [](const Picture& p) { return p.count(0, 80, p.w, p.h, magenta) > 100000; };
  auto clear = [](const Picture& p) { return p.count(0, 0, p.w, 60, white) == 0; };
  ASSERT_TRUE(playing(shot_until(playing))) << log();
  const struct {
    const char* key;
    const char* shown;
    const char* name;
  } steps[] = {
      {"r", "PPU renderer: the reference one", "renderer key"},
      {"r", "PPU renderer: the optimised one", "renderer key again"},
      {"j", "Console reset", "reset key"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    ASSERT_TRUE(clear(shot_until(clear))) << "nothing on the display before the key";
    const size_t seen = display_record(log()).size();
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (display_record(log()).size() == seen && Clock::now() < until && ended() < 0) {
      press(step.key);
      usleep(300 * 1000);
    }
    const std::vector<Shown> shown = display_record(log());
    ASSERT_GT(shown.size(), seen) << log();
    std::string all;
    for (const Shown& r : shown) all += std::to_string(r.ms) + " " + r.text + "\n";
    EXPECT_EQ(shown[seen].text, step.shown) << all;
    auto told = [](const Picture& p) { return p.count(0, 0, p.w, 60, white) > 300; };
    Picture p = shot_until(told);
    EXPECT_TRUE(told(p)) << "white " << p.count(0, 0, p.w, 60, white);
    keep(p, step.name);
  }
  EXPECT_TRUE(has(log(), "console reset")) << log();
  EXPECT_EQ(stop(), 0) << log();
}

// A start paused (--paused) has no picture to show: the window says so and
// names the key that plays, for as long as the pause lasts; the key starts
// the game and the message goes.
TEST_F(PlayWindow, APausedStartSaysWhichKeyPlays) {
  dir_.write("config.ini",
             "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n[KeyMap]\nPause = j\nVolumeDown = k\n");
  start(KAVOSET_EXE, {"--paused", kImage});
  ASSERT_TRUE(wait_for("] display: Paused: press J to play")) << "status " << status_ << "\n" << log();
  auto black = [](const unsigned char* c) { return c[0] < 16 && c[1] < 16 && c[2] < 16; };
  auto told = [&](const Picture& p) {
    return p.w > 100 && p.count(0, 0, p.w, 60, white) > 300 && p.count(0, 80, p.w, p.h, black) > 100000 &&
           p.count(0, 0, p.w, p.h, magenta) == 0;
  };
  Picture p = shot_until(told);
  EXPECT_TRUE(told(p)) << "white " << p.count(0, 0, p.w, 60, white) << "\n" << log();
  keep(p, "paused start");
  // Still said past any timed message's time: the paused loop reads the
  // volume key and shows its bar at the right edge, which goes after its
  // 1.5 s of the display's clock. Twice, so that more than 3 s of it pass
  // after the message was seen, the loop going round all that time and no
  // frame running.
  auto bar = [](const Picture& p) { return p.count(p.w * 7 / 8, p.h / 4, p.w, p.h * 3 / 4, white) > 200; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto until = Clock::now() + std::chrono::seconds(30);
    do {
      press("k");
      p = shot_until(bar, 1);
    } while (!bar(p) && Clock::now() < until && ended() < 0);
    ASSERT_TRUE(bar(p)) << log();
    p = shot_until([&](const Picture& q) { return !bar(q); });
    EXPECT_FALSE(bar(p));
    EXPECT_TRUE(told(p)) << "white " << p.count(0, 0, p.w, 60, white);
  }
  EXPECT_FALSE(has(log(), "first frame simulated")) << log();
  press_until("j", "first frame simulated", 500);
  ASSERT_TRUE(has(log(), "first frame simulated")) << log();
  auto playing = [](const Picture& p) {
    return p.count(0, 80, p.w, p.h, magenta) > 100000 && p.count(0, 0, p.w, 60, white) == 0;
  };
  p = shot_until(playing);
  EXPECT_TRUE(playing(p)) << "white " << p.count(0, 0, p.w, 60, white) << "\n" << log();
  keep(p, "paused start, then the key");
  EXPECT_EQ(stop(), 0) << log();
}

// A battery-RAM write refused during play (a folder at save.srm.bak, so the
// previous save cannot be kept first) is said on the display when it
// happens, over the play, not only at the exit. The folder removed, the next
// try a few seconds on goes through, and the display says that too. The exit
// then has nothing unsaved to say: no box (one would hold the exit past the
// stop's time) and status 0.
TEST_F(PlayWindow, ABatteryWriteRefusedDuringPlayIsSaidWhenItHappensAndWhenItClears) {
  const std::string sha = sha256_hex(testdir::read_file(kWordImage).value_or(""));
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n");
  dir_.write("saves/save.srm", std::string(8192, '\x11'));
  fs::create_directories(dir_.file("saves/save.srm.bak"));
  const std::string script = dir_.write("script.txt", "wait 5\npoke 20 3412\n");
  // A build that names this image's digest: it is the collection's, its saves in saves/.
  start(KAVOSET_E2E_HOST, {"--script", script, kWordImage}, {"E2E_ROM_SHA256=" + sha});
  ASSERT_TRUE(wait_for("display: Battery save NOT written: saves/save.srm.bak is a folder")) << log();
  const auto refusal_seen = Clock::now();
  // "Battery save NOT written:" and "saves/save.srm.bak is a folder": two
  // lines of 24-pixel letters in the top band.
  auto told = [](const Picture& p) {
    return p.count(0, 0, p.w, 36, white) > 800 && p.count(0, 38, p.w, 70, white) > 800;
  };
  Picture p = shot_until(told);
  EXPECT_TRUE(told(p)) << "white " << p.count(0, 0, p.w, 36, white) << ", on the second line "
                       << p.count(0, 38, p.w, 70, white);
  keep(p, "battery save not written");
  EXPECT_TRUE(has(log(), "Battery RAM could not be saved: cannot copy saves/save.srm to saves/save.srm.bak: it is a "
                         "folder, not a regular file"))
      << log();
  fs::remove(dir_.file("saves/save.srm.bak"));
  // Removed within 3 s of the refusal, the write that goes through comes
  // before the refusal's 8 s on the display are over; removed later (a
  // loaded machine), both orders would look alike and the times tell nothing.
  const bool early = Clock::now() - refusal_seen < std::chrono::seconds(3);
  ASSERT_TRUE(wait_for("display: Battery save written again")) << log();
  // The newer word took the older one's place at once (the next try comes
  // 3 s after the refused one), not after the refusal's 8 s on the display.
  long refused = -1, again = -1;
  for (const Shown& r : display_record(log())) {
    if (r.text.rfind("Battery save NOT written", 0) == 0 && refused < 0) refused = r.ms;
    if (r.text == "Battery save written again") again = r.ms;
  }
  ASSERT_GE(refused, 0) << log();
  if (early) {
    EXPECT_LT(again - refused, 8000) << log();
  }
  EXPECT_EQ(stop(), 0) << log();
  EXPECT_FALSE(has(log(), "Some progress could not be saved")) << log();
  const std::string saved = testdir::read_file(dir_.file("saves/save.srm")).value_or("");
  ASSERT_EQ(saved.size(), 8192u);
  EXPECT_EQ(saved.substr(2, 2), "\x34\x12") << "the poked word";
}

// The save-state browser in a real window: a folder at slot 1's name is no
// save, so its row shows neither a save's time nor an empty slot, and
// loading it says why on the panel's status line, in gold, without reading
// it; the folder stays. (The image is the collection's here: its slots are
// saves/save_01.sav and on.)
TEST_F(PlayWindow, TheBrowserShowsAFolderAtASlotAsNoSave) {
  const std::string sha = sha256_hex(testdir::read_file(kImage).value_or(""));
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n");
  fs::create_directories(dir_.file("saves/save_01.sav"));
  dir_.write("saves/save_02.sav", "a state of the player's");
  start(KAVOSET_E2E_HOST, {kImage}, {"E2E_ROM_SHA256=" + sha});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  auto playing = [](const Picture& p) { return p.count(0, 80, p.w, p.h, magenta) > 100000; };
  ASSERT_TRUE(playing(shot_until(playing))) << log();
  press_until("F11", "save-state browser OPEN", 300);
  ASSERT_TRUE(has(log(), "save-state browser OPEN")) << log();
  auto gold = [](const unsigned char* p) { return p[0] > 0xE8 && p[1] > 0xB8 && p[1] < 0xE8 && p[2] < 0x90; };
  // The panel's title in gold, and no status line yet at its foot.
  auto panel = [&](const Picture& p) { return p.count(0, 0, p.w, p.h / 8, gold) > 300; };
  Picture open = shot_until(panel);
  ASSERT_TRUE(panel(open)) << log();
  const int foot = open.h * 430 / 448;
  EXPECT_LT(open.count(0, foot, open.w, open.h, gold), 50) << "no status line before the load";
  // The X key is the pad's A: load the selected slot, slot 1. "SLOT 01 NOT
  // LOADED: SAVES/SAVE_01.SAV IS A FOLDER", 49 letters at the panel's foot.
  auto told = [&](const Picture& p) { return panel(p) && p.count(0, foot, p.w, p.h, gold) > 2000; };
  Picture after;
  const auto until = Clock::now() + std::chrono::seconds(30);
  do {
    press("x");
    usleep(500 * 1000);
    after = shot();
  } while (!told(after) && Clock::now() < until && ended() < 0);
  EXPECT_TRUE(told(after)) << "gold at the foot " << after.count(0, foot, after.w, after.h, gold);
  keep(after, "browser, a folder at slot 1");
  press_until("Escape", "save-state browser CLOSED", 300);
  EXPECT_EQ(stop(), 0) << log();
  EXPECT_FALSE(has(log(), "Save file saves/save_01.sav")) << "nothing read\n" << log();
  EXPECT_TRUE(fs::is_directory(dir_.file("saves/save_01.sav"))) << "the folder stays";
}

// Rewind turned off in config.ini, in a title whose descriptor does not
// offer rewind in its menus (this test host's, as the collection's): the
// rewind key opens no filmstrip and says so on the display.
TEST_F(PlayWindow, TheRewindKeySaysWhenRewindIsOff) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n[Rewind]\nEnabled = 0\n");
  start(KAVOSET_E2E_HOST, {kImage});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  auto playing = [](const Picture& p) { return p.count(0, 80, p.w, p.h, magenta) > 100000; };
  ASSERT_TRUE(playing(shot_until(playing))) << log();
  // A ring that ran anyway would answer "Nothing to rewind yet" or open the
  // filmstrip, never this line, however long the game has played.
  press_until("F12", "rewind asked for, but rewind is off", 300);
  ASSERT_TRUE(has(log(), "rewind asked for, but rewind is off")) << log();
  EXPECT_FALSE(has(log(), "rewind filmstrip OPEN")) << log();
  // "Rewind is off": 11 letters of 24 pixels, over the playing game.
  auto told = [](const Picture& p) { return p.count(0, 0, p.w, 60, white) > 250; };
  Picture p = shot_until(told);
  EXPECT_TRUE(told(p)) << "white " << p.count(0, 0, p.w, 60, white);
  EXPECT_TRUE(playing(p));
  EXPECT_EQ(stop(), 0) << log();
}

// A slot saved by its key gets the thumbnail the save-state browser shows,
// as a save from the browser does.
TEST_F(PlayWindow, ASlotSavedByItsKeyHasItsThumbnail) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n[Graphics]\nWindowScale = 3\n[KeyMap]\nLoad = F1\nSave = F2\n");
  start(KAVOSET_E2E_HOST, {kImage});
  ASSERT_TRUE(wait_for("first frame simulated")) << "status " << status_ << "\n" << log();
  auto playing = [](const Picture& p) { return p.count(0, 80, p.w, p.h, magenta) > 100000; };
  ASSERT_TRUE(playing(shot_until(playing))) << log();
  const std::string slot = dir_.file(kImageSlot), thumb = slot + ".thumb";
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!fs::exists(slot) && Clock::now() < until && ended() < 0) {
    press("F2");
    usleep(300 * 1000);
  }
  ASSERT_TRUE(fs::exists(slot)) << log();
  EXPECT_EQ(stop(), 0) << log();
  const std::string bytes = testdir::read_file(thumb).value_or("");
  ASSERT_EQ(bytes.size(), 12u + 128u * 112u * 4u) << "no thumbnail beside the slot";
  EXPECT_EQ(bytes.substr(0, 4), "STHB");
  // The game's magenta picture, not an empty one.
  size_t magenta_words = 0;
  for (size_t i = 12; i + 4 <= bytes.size(); i += 4)
    if ((uint8_t)bytes[i] > 0xF0 && (uint8_t)bytes[i + 1] < 0x10 && (uint8_t)bytes[i + 2] > 0xF0) ++magenta_words;
  EXPECT_GT(magenta_words, 128u * 112u / 2) << magenta_words;
}

// The live children of a process, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (long v; in >> v;) out.push_back((pid_t)v);
  return out;
}

bool process_there(pid_t pid) {
  if (kill(pid, 0) != 0) return errno != ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// A refusal box is up (SDL shows it from a forked child under X11) when a
// stop signal comes: the program ends by the signal, and no process of it
// stays behind with the box on the screen.
TEST_F(PlayWindow, AStopSignalWithARefusalBoxUpLeavesNoProcessBehind) {
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n");
  const std::string small = dir_.write("small.sfc", std::string(1000, '\0'));
  start(KAVOSET_EXE, {small});
  std::vector<pid_t> box;
  const auto until = Clock::now() + std::chrono::seconds(30);
  while ((box = children_of(run_.pid())).empty() && Clock::now() < until && (status_ = ended()) < 0)
    usleep(50 * 1000);
  ASSERT_FALSE(box.empty()) << "status " << status_ << "\n" << log();
  EXPECT_TRUE(has(log(), "Error: cannot load the cartridge image")) << log();
  usleep(500 * 1000);  // the box is drawn
  const int status = stop();
  EXPECT_EQ(status, 128 + SIGTERM) << log();
  std::vector<pid_t> left;
  for (pid_t child : box) {
    for (int i = 0; i < 40 && process_there(child); ++i) usleep(50 * 1000);
    if (process_there(child)) {
      left.push_back(child);
      kill(child, SIGKILL);
    }
  }
  EXPECT_TRUE(left.empty()) << "the box's process outlived the program";
}

// The launcher's saves row with another image selected shows, clears and
// imports that image's battery RAM (saves/<its SHA-256>/, as the game keeps
// it), and the collection's saves/save.srm stays byte for byte.
TEST_F(PlayWindow, TheSavesRowActsOnTheImageSelected) {
  std::string title = testdir::read_file(kSavesImage).value_or("");
  ASSERT_EQ(title.size(), 128u * 1024u);
  std::string other = title;
  other.back() ^= 0x5A;  // the same program and battery RAM, another image
  const std::string other_path = dir_.write("other.sfc", other);
  const std::string own = "saves/" + sha256_hex(other);
  const std::string title_save(8192, 'T'), title_bak(8192, 't'), other_save(8192, 'O'), imported(8192, 'I');
  dir_.write("saves/save.srm", title_save);
  dir_.write("saves/save.srm.bak", title_bak);
  dir_.write("saves/save.srm.image", sha256_hex(title) + "\n");
  dir_.write(own + "/save.srm", other_save);
  dir_.write(own + "/save.srm.image", sha256_hex(other) + "\n");
  const std::string in = dir_.write("import.srm", imported);
  dir_.write("config.ini", "[Sound]\nEnableAudio = 0\n");
  dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
  const std::string before = dir_.file("before.png"), asked = dir_.file("asked.png"),
                    after = dir_.file("after.png");
  start(
      KAVOSET_EXE, {"--launcher", other_path},
      {"LIBGL_ALWAYS_SOFTWARE=1", "DUD_FORCE_USABLE_BOUNDS=1280x1024",
       "DUD_SCRIPT=wait:8;shot:" + before + ";save:clear;wait:3;shot:" + asked +
           ";save:yes;wait:3;save:import:" + in + ";wait:3;save:yes;wait:3;shot:" + after + ";wait:2;quit"});
  const auto until = Clock::now() + std::chrono::seconds(120);
  while ((status_ = ended()) < 0 && Clock::now() < until) usleep(100 * 1000);
  ASSERT_EQ(status_, 0) << log();
  EXPECT_TRUE(has(log(), "exit: player quit from the launcher")) << log();
  auto same = [&](const std::string& name, const std::string& want) {
    return dir_.read(name).value_or("<missing>") == want;
  };
  EXPECT_TRUE(same("saves/save.srm", title_save));
  EXPECT_TRUE(same("saves/save.srm.bak", title_bak));
  EXPECT_TRUE(same("saves/save.srm.image", sha256_hex(title) + "\n"));
  EXPECT_TRUE(same(own + "/save.srm", imported)) << log();
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(dir_.file(own))) {
    const std::string n = e.path().filename().string();
    if (n.rfind("save.srm.", 0) == 0 && n.size() > 8 && n.substr(n.size() - 4) == ".bak") kept.push_back(n);
  }
  ASSERT_EQ(kept.size(), 1u) << "the cleared save, kept";
  EXPECT_TRUE(same(own + "/" + kept[0], other_save));
  for (const auto& e : fs::directory_iterator(dir_.file("saves")))
    EXPECT_FALSE(e.path().filename().string().rfind("save.srm.2", 0) == 0)
        << e.path() << ": the title's file moved";
}

}  // namespace
