// The image a start is given or finds, and the battery RAM each image keeps:
// images refused by name as the player's errors (rom.cfg and the saves left
// alone), two images with a folder of saves each, battery RAM from before
// the image record, a special file where the image is looked for, and
// resume states that cannot be loaded.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_runs.h"

namespace {
using namespace e2e;

// An image too small to be one is refused by name and size as an ordinary
// error: battery RAM and rom.cfg stay as they were, no crash report is left.
TEST(EndToEnd, RefusedImagesLeaveSavesAndRomCfgAlone) {
  testdir::TempDir dir;
  fs::path d = dir.path;
  const std::string progress = with_saved_progress(dir);
  dir.write(image_saves() + "/save.srm.bak", progress);
  const std::string exe = exe_copy(dir, KAVOSET_E2E_HOST);
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                                        "RERIRERIRU_RUN_FRAMES=5"};
  struct {
    const char* name;
    size_t size;
    const char* why;
  } cases[] = {{"empty.sfc", 0, "the file holds 0 bytes, too few for a cartridge header and vectors"},
               {"short.sfc", 1000, "the file holds 1000 bytes, too few"},
               {"folder.sfc", 0, "it is a folder, not a regular file"}};
  for (const auto& c : cases) {
    std::string image = std::string(c.name) == "folder.sfc" ? (d / c.name).string()
                                                            : dir.write(c.name, std::string(c.size, '\0'));
    if (std::string(c.name) == "folder.sfc") fs::create_directories(image);
    for (int start = 0; start < 2; ++start) {
      RunResult r = run_program(d, exe, {"--config", "config.ini", image}, env);
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_TRUE(has(r.output, "Error: cannot load the cartridge image '" + image + "': " + c.why))
          << r.output;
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
    EXPECT_TRUE(
        has(r.output, "Error: cannot load the cartridge image '" + shown + "': No such file or directory"))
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
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                                    "RERIRERIRU_RUN_FRAMES=10"};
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
      EXPECT_TRUE(has(out, "saves has no image record, so it and any files in it are the collection's"))
          << out;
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
      EXPECT_EQ(held(d / "saves/save.srm"), "the progress")
          << "read and written back by the collection's image";
      EXPECT_EQ(held(d / "saves/save.srm.unrecorded"), "the progress") << out;
      EXPECT_EQ(held(d / "saves/save.srm.bak.unrecorded"), "the previous progress");
      EXPECT_EQ(slurp(d / "saves/save.srm.image"), record);
    }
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
    EXPECT_NE(r.output.find("Error: cannot load the cartridge image '" + c.image + "': " + c.reason),
              std::string::npos)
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
  } cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder, not a regular file"},
      {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "it is a pipe, not a regular file"},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "it is a link to a character device, not a regular file"}};
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                                        "RERIRERIRU_RUN_FRAMES=5"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(beside, ec);
    c.make(beside);
    const std::string said =
        "image: " + beside.string() + " cannot be used as the game image: " + c.reason + "\n";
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
    EXPECT_TRUE(has(r.output, "] display: Resume state " + name + " not loaded; the game starts afresh"))
        << r.output;
  }
}

}  // namespace
