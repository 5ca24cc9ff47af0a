// What a start sets up from its settings and says of it, headless under the
// dummy drivers: the rewind ring in every title, mods in a build that names
// no image, the image check's count, and a machine without sound.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/e2e_runs.h"

namespace {
using namespace e2e;

// The [Rewind] settings size the ring in a title whose descriptor does not
// offer rewind in its menus (this test host's, as the collection's): rewind
// runs there, so its settings apply there.
TEST(EndToEnd, RewindSettingsShapeTheRingInEveryTitle) {
  struct Case {
    const char* rewind;
    const char* said;  // null: rewind is off and sets up no ring
  } cases[] = {
      {"", "[snes_rewind] 60 snapshots every 6 frames (6.0s of history)"},
      {"[Rewind]\nDepth = 120\nInterval = 3\n",
       "[snes_rewind] 120 snapshots every 3 frames (6.0s of history)"},
      {"[Rewind]\nEnabled = 0\nDepth = 120\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rewind);
    testdir::TempDir dir;
    fs::path d = dir.path;
    write_text(d / "config.ini",
               std::string("[General]\nDisableFrameDelay = 1\n[Sound]\nEnableAudio = 0\n") + c.rewind);
    RunResult r =
        run_program(d, exe_copy(dir, KAVOSET_E2E_HOST), {"--config", "config.ini", kImage},
                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=20"});
    ASSERT_EQ(r.status, 0) << r.output;
    if (c.said) {
      EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    } else {
      EXPECT_EQ(r.output.find("[snes_rewind]"), std::string::npos) << r.output;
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
    return run_program(d, exe, args,
                       {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=5"});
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
  EXPECT_TRUE(has(told.output,
                  "mods: unavailable: this build does not name the title's image (KAVOSET_IMAGE_SHA256), "
                  "so the packages in mods/preloaded are not used\n"))
      << told.output;
  EXPECT_TRUE(has(told.output, "] display: Mods are off: this build does not name the title's image"))
      << told.output;
}

// Start-up holds the translated routines against the image and says how many
// match in one line; --interpreter runs everything there and checks nothing.
TEST(EndToEnd, StartUpCountsTheTranslatedRoutinesThatMatchTheImage) {
  if (std::string(KAVOSET_BUILD_IMAGE_SHA256) != "") GTEST_SKIP() << "this build names the title's image";
  ShortRun p;
  const std::regex line(
      "\\[main\\] (\\d+) of (\\d+) translated routines match this image; the others run on the "
      "interpreter\n");
  RunResult checked = p.run();
  EXPECT_EQ(checked.status, 0) << checked.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(checked.output, m, line)) << checked.output;
  EXPECT_GT(std::stoul(m[2]), 0u);
  EXPECT_LT(std::stoul(m[1]), std::stoul(m[2])) << "the test image holds none of the title's routines";
  // The plan's line agrees: with none matching, the image runs wholly on the
  // interpreter.
  EXPECT_TRUE(has(checked.output,
                  std::string("image plan: ") + (m[1] == "0" ? "interpreter" : "translated") + ", saves in "))
      << checked.output;
  // No pad here: the line about it does not speak of another system.
  EXPECT_TRUE(has(checked.output, "[Gamepad] No joysticks detected")) << checked.output;
  EXPECT_FALSE(has(checked.output, "On Windows")) << checked.output;
  RunResult interpreted = p.run({"--interpreter"});
  EXPECT_EQ(interpreted.status, 0) << interpreted.output;
  EXPECT_FALSE(std::regex_search(interpreted.output, line)) << interpreted.output;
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

}  // namespace
