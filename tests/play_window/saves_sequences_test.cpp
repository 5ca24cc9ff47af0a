// Sequences of starts and launcher actions with two images over one saves
// folder, as a player meets them: the collection's image (the stand-in with
// every listing's bytes in place), another image, or a near copy of the
// collection's. Each runs in a build without a digest (the shipped program,
// every player's build) and in one that names the collection's digest (the
// test host with E2E_ROM_SHA256). The SHA-256 of every file under saves/ is
// taken after every step; each sequence then asks where every save went: no
// step may move a save from one image to the other, lose one, or bring back
// one the player cleared. With Autosave = 1, the newest battery RAM (the
// launcher's Clear or Import, a write during play, an exit's write) is what
// the next play runs, whatever slot 1 holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"
#include "tests/common/x_window_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kCollection = std::string(KAVOSET_GUEST_DIR) + "/listing_image.sfc";
const std::string kNearCopy = std::string(KAVOSET_GUEST_DIR) + "/listing_image_near.sfc";
const std::string kOther = std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc";
// Keeps the word at $70:0002 of its battery RAM in work RAM at $7E:0020 and
// writes it back every frame: battery RAM changes only by a script's poke.
const std::string kWord = std::string(KAVOSET_GUEST_DIR) + "/saves_word.sfc";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

using testdir::sha256_hex;

// One saves folder and the program that uses it.
class World {
 public:
  explicit World(bool digest) : digest_(digest) {
    // The shipped program names no digest in the default build; a build
    // configured with one is tested through the test host alone.
    shipped_ = !digest && std::string(KAVOSET_BUILD_IMAGE_SHA256).empty();
    exe_ = shipped_ ? KAVOSET_EXE : KAVOSET_E2E_HOST;
    legacy_ = shipped_ ? "saves/kavoset.srm" : "saves/e2e.srm";
    dir_.write("launcher-window.ini", "logical_width=1100\nlogical_height=880\n");
    collection_sha_ = sha256_hex(read(kCollection));
    other_sha_ = sha256_hex(read(kOther));
  }

  bool digest() const { return digest_; }
  const std::string& legacy() const { return legacy_; }
  std::string own(const std::string& image) const { return "saves/" + sha256_hex(read(image)); }
  // Where an image keeps its files: saves/ is the collection's images' (in a
  // build without a digest the near copy's too), any other keeps its own.
  std::string first(const std::string& image) const {
    return image == kCollection || (!digest_ && image == kNearCopy) ? "saves" : own(image);
  }
  const std::string& collection_sha() const { return collection_sha_; }
  const std::string& other_sha() const { return other_sha_; }

  std::string put(const std::string& name, const std::string& bytes) const { return dir_.write(name, bytes); }
  std::string get(const std::string& name) const { return dir_.read(name).value_or("<missing>"); }
  // What a file holds, in few words: its size and the start of its SHA-256.
  std::string held(const std::string& name) const {
    const auto bytes = dir_.read(name);
    return bytes ? about(*bytes) : "nothing";
  }
  static std::string about(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes " + sha256_hex(bytes).substr(0, 16);
  }
  bool exists(const std::string& name) const { return fs::exists(dir_.file(name)); }
  // The file as written an hour ago.
  void age(const std::string& name) const {
    fs::last_write_time(dir_.file(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  void remove(const std::string& name) const { fs::remove_all(dir_.file(name)); }

  // Every file under saves/ by its SHA-256.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(dir_.file("saves"))) return out;
    for (auto it = fs::recursive_directory_iterator(dir_.file("saves"), ec); it != fs::end(it); it.increment(ec))
      if (it->is_regular_file())
        out[fs::relative(it->path(), dir_.path).string()] = sha256_hex(read(it->path().string()));
    return out;
  }
  // The files under saves/ that hold exactly these bytes.
  std::vector<std::string> holding(const std::string& bytes) const {
    std::vector<std::string> out;
    const std::string want = sha256_hex(bytes);
    for (const auto& [name, sum] : files())
      if (sum == want) out.push_back(name);
    return out;
  }
  std::string listing() const {
    std::string out;
    for (const auto& [name, sum] : files()) out += "  " + sum.substr(0, 16) + "  " + name + "\n";
    return out;
  }

  // A start without the launcher for `frames` frames; its output.
  std::string run(const std::string& image, bool autosave = false, int frames = 10) {
    Play p;
    p.autosave = autosave;
    p.frames = frames;
    return play(image, p);
  }

  // A start as the player makes it: an input script (its lines), and a
  // file-size limit for the program's writes (0: none) under which the
  // exit's failed save makes the status 1.
  struct Play {
    bool autosave = true;
    int frames = 10;
    std::string script;
    rlim_t file_limit = 0;
    bool paced = false;  // frames at the game's rate, so that a wait of frames is one of seconds too
    std::string config;  // more sections of config.ini
  };
  std::string play(const std::string& image, const Play& p) {
    write_config(p.autosave, p.paced, p.config);
    std::vector<std::string> args = {image};
    if (!p.script.empty()) args = {"--script", put("script.txt", p.script), image};
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy",
                                    "RERIRERIRU_RUN_FRAMES=" + std::to_string(p.frames)};
    return finish(args, env, "exit: RUN_FRAMES reached", p.file_limit ? 1 : 0, p.file_limit);
  }

  // A start killed (SIGKILL) 300 ms after battery RAM in `file` changed
  // during play: the write a few seconds after the game changed it.
  std::string play_killed_after_write(const std::string& image, const std::string& script, const std::string& file) {
    write_config(true);
    const std::string before = get(file);
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy", "RERIRERIRU_RUN_FRAMES=100000000"};
    if (digest_) env.push_back("E2E_ROM_SHA256=" + collection_sha_);
    testdir::XWindowRun run(dir_, nullptr);
    run.start(exe_, {"--script", put("script.txt", script), image}, env);
    int status = -1;
    const auto until = Clock::now() + std::chrono::seconds(120);
    while ((status = run.ended()) < 0 && get(file) == before && Clock::now() < until) usleep(20 * 1000);
    EXPECT_NE(get(file), before) << "no write during play\n" << run.log();
    usleep(300 * 1000);
    if (status < 0) kill(run.pid(), SIGKILL);
    while (status < 0 && (status = run.ended()) < 0) usleep(5 * 1000);
    last_ = run.log();
    EXPECT_EQ(status, 128 + SIGKILL) << last_;
    return last_;
  }

  // A play in a window on the X display at the game's rate, driven by
  // `act` (keys, waits on files) while it runs, then ended by a stop signal:
  // the exit's writes run as at any exit. In a build with a digest the image
  // is the one it names (another image's start asks a box first, which
  // nothing here answers): its saves are in saves/.
  std::string play_in_window(const std::string& image, const Play& p,
                             const std::function<void(testdir::XWindowRun&)>& act) {
    write_config(p.autosave, true, p.config);
    std::vector<std::string> args = {image};
    if (!p.script.empty()) args = {"--script", put("script.txt", p.script), image};
    std::vector<std::string> env = {"RERIRERIRU_RUN_FRAMES=100000000"};
    if (digest_) env.push_back("E2E_ROM_SHA256=" + sha256_hex(read(image)));
    testdir::XWindowRun run(dir_, KAVOSET_XWIN);
    run.start(exe_, args, env);
    act(run);
    const int status = run.stop(30);
    last_ = run.log();
    EXPECT_EQ(status, 0) << last_;
    return last_;
  }

  // The launcher with `image` selected, driven by its own script (the saves
  // row's buttons and its question), then closed: no game starts.
  std::string launcher(const std::string& image, const std::string& script) {
    write_config(false);
    return finish({"--launcher", image},
                  {"LIBGL_ALWAYS_SOFTWARE=1", "DUD_FORCE_USABLE_BOUNDS=1280x1024",
                   "DUD_SCRIPT=wait:8;" + script + ";wait:3;quit"},
                  "exit: player quit from the launcher");
  }

  std::string last() const { return last_; }

 private:
  static std::string read(const std::string& path) { return testdir::read_file(path).value_or(""); }

  void write_config(bool autosave, bool paced = false, const std::string& more = "") const {
    dir_.write("config.ini", std::string("[General]\nDisableFrameDelay = ") + (paced ? "0" : "1") +
                                 "\nAutosave = " + (autosave ? "1" : "0") + "\n[Sound]\nEnableAudio = 0\n" + more);
  }

  std::string finish(const std::vector<std::string>& args, std::vector<std::string> env, const char* end,
                     int want = 0, rlim_t file_limit = 0) {
    if (digest_) env.push_back("E2E_ROM_SHA256=" + collection_sha_);
    testdir::XWindowRun run(dir_, nullptr);
    // The limit binds the program (it ignores SIGXFSZ, so writes fail with
    // EFBIG); the test's own limit is put back at once.
    struct rlimit keep {};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
    struct rlimit low = {file_limit, keep.rlim_max};
    if (file_limit) {
      EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    }
    run.start(exe_, args, env);
    if (file_limit) {
      EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &keep), 0);
    }
    int status = -1;
    const auto until = Clock::now() + std::chrono::seconds(120);
    while ((status = run.ended()) < 0 && Clock::now() < until) usleep(20 * 1000);
    last_ = run.log();
    EXPECT_EQ(status, want) << last_;
    EXPECT_TRUE(has(last_, end)) << last_;
    return last_;
  }

  testdir::TempDir dir_;
  bool digest_, shipped_;
  const char* exe_;
  std::string legacy_, collection_sha_, other_sha_, last_;
};

// Battery RAM of the test's own: 8 KiB of one byte.
std::string sram(char fill) { return std::string(8192, fill); }

struct Sequence {
  const char* name;
  bool launcher;  // needs the X display
  std::function<void(World&)> steps;
};

// The other image counts frames into the first two bytes of its battery
// RAM; the rest stays as it was read.
bool other_read(const std::string& file, const std::string& bytes) {
  return file.size() == bytes.size() && file.compare(2, std::string::npos, bytes, 2, std::string::npos) == 0;
}

// The word the other guest keeps, as its battery RAM holds it.
int word(const std::string& sram) { return sram.size() > 3 ? (uint8_t)sram[2] | (uint8_t)sram[3] << 8 : -1; }
// Waits until `file` holds battery RAM whose word is `value` (60 s at
// most); false when it never did.
bool wait_for_word(const World& w, const std::string& file, int value) {
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (word(w.get(file)) != value && Clock::now() < until) usleep(50 * 1000);
  return word(w.get(file)) == value;
}
// A script that sets the word during play.
std::string poke(int value) {
  char text[64];
  std::snprintf(text, sizeof text, "wait 5\npoke 20 %02X%02X\n", value & 0xFF, value >> 8);
  return text;
}
const char kNotLoaded[] = "is not loaded at start: it was saved with other battery RAM";

// Three plays of the other guest with Autosave = 1 after battery RAM in srm
// was written apart from slot 1: each runs and keeps `newest`; the first
// says it did not load the slot, the others load the slot its exit wrote.
void plays_run(World& w, const std::string& srm, const std::string& newest) {
  for (int play = 0; play < 3; ++play) {
    const std::string out = w.run(kWord, true);
    EXPECT_EQ(has(out, kNotLoaded), play == 0) << play << "\n" << out;
    EXPECT_EQ(has(out, "*** Loading slot 1"), play > 0) << play << "\n" << out;
    EXPECT_EQ(w.held(srm), World::about(newest)) << play << "\n" << out << w.listing();
  }
}

// A play of the word guest from slot 1 and battery RAM both with the word
// 0, at 60 frames a second: the poke's write during play 3 s in, the load
// of slot 1 after 4 s, the exit after `frames`. The save the load takes back
// goes to newer; the play's output is returned.
std::string load_past_a_write(World& w, int frames, std::string* newer) {
  w.run(kWord, true);
  *newer = w.get(w.first(kWord) + "/save.srm");
  EXPECT_EQ(word(*newer), 0) << w.last();
  if (newer->size() > 3) (*newer)[2] = (*newer)[3] = 0x43;
  World::Play p;
  p.autosave = false;
  p.paced = true;
  p.frames = frames;
  p.script = "wait 5\npoke 20 4343\nwait 240\nloadstate 1\n";
  return w.play(kWord, p);
}

const Sequence kSequences[] = {
    {"TheLaunchersImportForAnotherImageCarriesItsRecord", true,
     [](World& w) {
       // A fresh saves folder: the other image's row imports a save.
       const std::string imported = sram('I');
       const std::string from = w.put("import.srm", imported);
       w.launcher(kOther, "save:import:" + from + ";wait:3;save:yes");
       ASSERT_EQ(w.holding(imported).size(), 1u) << w.last() << w.listing();
       const std::string file = w.holding(imported)[0];
       const std::string folder = fs::path(file).parent_path().string();
       EXPECT_EQ(w.get(folder + "/save.srm.image"), w.other_sha() + "\n") << "the import says whose it is";
       EXPECT_EQ(folder, w.own(kOther)) << "saves/ stays the collection's";
       // The other image plays the save it was given...
       std::string out = w.run(kOther);
       EXPECT_EQ(w.held(folder + "/save.srm.bak"), World::about(imported)) << out << w.listing();
       EXPECT_TRUE(other_read(w.get(folder + "/save.srm"), imported)) << out;
       // ...and the collection's image never does.
       out = w.run(kCollection);
       for (const auto& [name, sum] : w.files()) {
         if (other_read(w.get(name), imported)) {
           EXPECT_EQ(fs::path(name).parent_path().string(), folder) << name << "\n" << out << w.listing();
         }
       }
     }},
    {"TheOldPerTitleFileIsTheCollections", false,
     [](World& w) {
       const std::string old = sram('L');
       w.put(w.legacy(), old);
       std::string out = w.run(kOther);
       EXPECT_TRUE(!w.exists("saves/save.srm") || w.get("saves/save.srm") == old) << out << w.listing();
       EXPECT_TRUE(w.exists(w.own(kOther) + "/save.srm")) << out << w.listing();
       EXPECT_FALSE(other_read(w.get(w.own(kOther) + "/save.srm"), old)) << "the other image played it\n" << out;
       out = w.run(kCollection);
       EXPECT_EQ(w.held("saves/save.srm"), World::about(old)) << out << w.listing();
       EXPECT_EQ(w.held(w.legacy()), World::about(old));
     }},
    {"SlotsWithoutBatteryRamAreTheCollections", false,
     [](World& w) {
       w.run(kCollection, true);
       const std::string slot = w.get("saves/save_01.sav");
       ASSERT_GT(slot.size(), 1000u) << w.last();
       for (const char* f : {"saves/save.srm", "saves/save.srm.bak", "saves/save.srm.image"}) w.remove(f);
       std::string out = w.run(kOther, true);
       EXPECT_EQ(w.held("saves/save_01.sav"), World::about(slot)) << out << w.listing();
       EXPECT_TRUE(w.exists(w.own(kOther) + "/save_01.sav")) << out << w.listing();
       out = w.run(kCollection, true);
       EXPECT_TRUE(has(out, "*** Loading slot 1: saves/save_01.sav")) << out;
       EXPECT_FALSE(has(out, "refused")) << out;
       EXPECT_FALSE(has(out, "another image")) << out;
     }},
    {"ASecondUnrecordedSaveKeepsWhatTheClaimPromises", false,
     [](World& w) {
       const std::string first = sram('1'), first_bak = sram('0'), second = sram('2'), second_bak = sram('9');
       w.put("saves/save.srm", first);
       w.put("saves/save.srm.bak", first_bak);
       w.run(kCollection);
       // Another save of an older build, without a record, in its place.
       w.put("saves/save.srm", second);
       w.put("saves/save.srm.bak", second_bak);
       w.remove("saves/save.srm.image");
       const std::string out = w.run(kCollection);
       for (const std::string& bytes : {first, first_bak, second, second_bak})
         EXPECT_FALSE(w.holding(bytes).empty()) << bytes[0] << " lost\n" << out << w.listing();
       // Every file the line names holds what it says.
       std::smatch m;
       const std::regex kept("kept as (\\S+) and (\\S+)\n");
       if (std::regex_search(out, m, kept)) {
         EXPECT_EQ(w.held(m[1]), World::about(second)) << out;
         EXPECT_EQ(w.held(m[2]), World::about(second_bak)) << out;
       }
     }},
    {"ClearedBatteryRamStaysCleared", true,
     [](World& w) {
       w.run(kCollection);
       const std::string save = sram('S'), bak = sram('B');
       w.put("saves/save.srm", save);
       w.put("saves/save.srm.bak", bak);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       EXPECT_FALSE(w.exists("saves/save.srm")) << w.last() << w.listing();
       ASSERT_EQ(w.holding(save).size(), 1u) << w.last() << w.listing();
       EXPECT_TRUE(std::regex_match(w.holding(save)[0], std::regex("saves/save\\.srm\\.\\d{8}-\\d{6}\\.bak")))
           << w.listing();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(save)) << out << w.listing();
       EXPECT_NE(w.held("saves/save.srm"), World::about(bak)) << out << w.listing();
       EXPECT_EQ(w.holding(save).size(), 1u) << w.listing();
       EXPECT_FALSE(has(out, "loaded saves/save.srm.bak")) << out;
     }},
    {"ClearedBatteryRamFromTheOldPerTitleFileStaysCleared", true,
     [](World& w) {
       const std::string old = sram('L');
       w.put(w.legacy(), old);
       w.run(kCollection);
       ASSERT_EQ(w.held("saves/save.srm"), World::about(old)) << w.last();
       w.remove("saves/save.srm.bak");
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(old)) << out << w.listing();
       EXPECT_EQ(w.held(w.legacy()), World::about(old)) << "the old file stays";
     }},
    {"AutosaveKeepsASlotTheStartRefused", false,
     [](World& w) {
       // One slot of a newer build, one of another image.
       w.run(kOther, true);
       const std::string others =
           w.get(w.exists("saves/save_01.sav") ? "saves/save_01.sav" : w.own(kOther) + "/save_01.sav");
       ASSERT_GT(others.size(), 1000u) << w.last();
       w.remove("saves");
       std::string newer = "SLTR";
       newer += std::string("\x63\0\0\0", 4);
       newer += std::string(4000, '\x11');
       for (const std::string& refused : {newer, others}) {
         w.put("saves/save_01.sav", refused);
         const std::string out = w.run(kCollection, true);
         EXPECT_TRUE(has(out, "saves/save_01.sav")) << out;
         // Said in the window, with why: the play starts afresh.
         EXPECT_TRUE(has(out, refused == newer ? "display: Slot 1 NOT loaded at start: made by a newer build\n"
                                               : "display: Slot 1 NOT loaded at start: another image's or damaged\n"))
             << out;
         EXPECT_FALSE(w.holding(refused).empty()) << "the refused slot is kept\n" << out << w.listing();
         EXPECT_NE(w.held("saves/save_01.sav"), World::about(refused)) << "the autosave is written" << out;
       }
     }},
    // Autosave = 1: slot 1 carries the battery RAM it was saved with, and a
    // start never loads it over battery RAM written since.
    {"AutosaveNeverBringsBackAClearedSave", true,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       w.play(kWord, {true, 10, poke(0x5353), 0, false, ""});
       const std::string saved = w.get(srm);
       ASSERT_EQ(word(saved), 0x5353) << w.last() << w.listing();
       w.launcher(kWord, "save:clear;wait:3;save:yes");
       ASSERT_FALSE(w.exists(srm)) << w.last() << w.listing();
       std::string out = w.run(kWord, true);
       EXPECT_TRUE(has(out, kNotLoaded)) << out;
       EXPECT_NE(word(w.get(srm)), 0x5353) << "the cleared save came back\n" << out << w.listing();
       // The slot stays: kept before the exit's save over it.
       EXPECT_EQ(w.holding(saved).size(), 1u) << "the Clear's copy" << w.listing();
       out = w.run(kWord, true);
       EXPECT_TRUE(has(out, "*** Loading slot 1")) << out;
       EXPECT_FALSE(has(out, kNotLoaded)) << out;
       EXPECT_NE(word(w.get(srm)), 0x5353) << out << w.listing();
     }},
    {"AutosaveKeepsAnImportForEveryPlay", true,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       w.run(kWord, true);
       const std::string imported = sram('I');
       w.launcher(kWord, "save:import:" + w.put("import.srm", imported) + ";wait:3;save:yes");
       ASSERT_EQ(w.held(srm), World::about(imported)) << w.last() << w.listing();
       plays_run(w, srm, imported);
     }},
    {"AutosaveKeepsBatteryRamWrittenDuringAKilledPlay", false,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       w.run(kWord, true);
       ASSERT_EQ(word(w.get(srm)), 0) << w.last();
       w.play_killed_after_write(kWord, poke(0x7777), srm);
       const std::string newer = w.get(srm);
       ASSERT_EQ(word(newer), 0x7777) << w.last() << w.listing();
       plays_run(w, srm, newer);
     }},
    {"AutosaveKeepsBatteryRamOfAPlayWhoseSlotWriteFailed", false,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm", slot = w.first(kWord) + "/save_01.sav";
       w.run(kWord, true);
       const std::string old_slot = w.get(slot);
       ASSERT_GT(old_slot.size(), 64u * 1024) << w.last();
       // A file-size limit below a slot and above battery RAM: the exit's
       // slot write fails, its battery-RAM write does not.
       std::string out = w.play(kWord, {true, 10, poke(0x6565), 64 * 1024, false, ""});
       EXPECT_TRUE(has(out, "Could not save slot 1")) << out;
       EXPECT_EQ(w.get(slot), old_slot) << out;
       const std::string newer = w.get(srm);
       ASSERT_EQ(word(newer), 0x6565) << out << w.listing();
       plays_run(w, srm, newer);
       EXPECT_FALSE(w.holding(old_slot).empty()) << "the slot not loaded is kept" << w.listing();
     }},
    // A rewind or a slot load to before a write during play: the game runs
    // the older battery RAM it gives back, and the save it took back is kept
    // (a dated copy, once) before the next write and the exit rotate it out
    // of save.srm and its .bak.
    {"ARewindPastAWriteDuringPlayKeepsTheSaveItTookBack", true,
     [](World& w) {
       const std::string srm = (w.digest() ? std::string("saves") : w.first(kWord)) + "/save.srm";
       World::Play p;
       p.autosave = false;
       p.script = "wait 120\npoke 20 4444\n";
       p.config = "[Rewind]\nDepth = 30\nInterval = 60\n";  // a snapshot a second
       const std::string out = w.play_in_window(kWord, p, [&](testdir::XWindowRun& run) {
         ASSERT_TRUE(wait_for_word(w, srm, 0x4444)) << "no write during play\n" << run.log();
         // The filmstrip, scrubbed to its oldest snapshot (before the poke), committed.
         const auto until = Clock::now() + std::chrono::seconds(30);
         while (!has(run.log(), "rewind filmstrip OPEN") && Clock::now() < until) run.press("F12");
         ASSERT_TRUE(has(run.log(), "rewind filmstrip OPEN")) << run.log();
         for (int i = 0; i < 10; ++i) run.press("Left", 60);
         while (!has(run.log(), "rewind filmstrip CLOSED") && Clock::now() < until) run.press("Return");
         ASSERT_TRUE(has(run.log(), "rewind filmstrip CLOSED")) << run.log();
         ASSERT_TRUE(wait_for_word(w, srm, 0)) << "the older battery RAM was not written\n" << run.log();
       });
       const std::string older = w.get(srm);
       EXPECT_EQ(word(older), 0) << "what the game ran\n" << out << w.listing();
       std::string newer = older;  // the rest of battery RAM never changes
       newer[2] = newer[3] = 0x44;
       ASSERT_EQ(w.holding(newer).size(), 1u) << "the save the rewind took back\n" << out << w.listing();
       const std::string kept = w.holding(newer)[0];
       EXPECT_TRUE(std::regex_match(kept, std::regex(".*/save\\.srm\\.\\d{8}-\\d{6}\\.bak"))) << kept;
       EXPECT_TRUE(has(out, "the save it took back, is kept as " + kept)) << out;
     }},
    {"ASlotLoadPastAWriteDuringPlayKeepsTheSaveItTookBack", false,
     [](World& w) {
       const std::string srm = w.first(kWord) + "/save.srm";
       std::string newer;
       const std::string out = load_past_a_write(w, 520, &newer);  // its older battery RAM written 3 s on
       EXPECT_TRUE(has(out, "*** Loading slot 1")) << out;
       EXPECT_EQ(word(w.get(srm)), 0) << "what the game ran\n" << out << w.listing();
       ASSERT_EQ(w.holding(newer).size(), 1u) << "the save the load took back\n" << out << w.listing();
       const std::string kept = w.holding(newer)[0];
       EXPECT_TRUE(std::regex_match(kept, std::regex(".*/save\\.srm\\.\\d{8}-\\d{6}\\.bak"))) << kept;
       EXPECT_TRUE(has(out, "the save it took back, is kept as " + kept)) << out;
       w.run(kWord, true);
       EXPECT_EQ(w.holding(newer), std::vector<std::string>{kept}) << w.last() << w.listing();
     }},
    // The same load a quarter of a second before the exit: the exit's write
    // is the first after it, and its box says what it kept.
    {"ASlotLoadPastAWriteJustBeforeTheExitIsToldInTheExitsBox", false,
     [](World& w) {
       std::string newer;
       const std::string out = load_past_a_write(w, 260, &newer);
       // In the .bak the exit rotated it to, and in one dated copy.
       std::vector<std::string> dated;
       for (const std::string& f : w.holding(newer))
         if (std::regex_match(f, std::regex(".*/save\\.srm\\.\\d{8}-\\d{6}\\.bak"))) dated.push_back(f);
       ASSERT_EQ(dated.size(), 1u) << "the save the load took back\n" << out << w.listing();
       const std::string kept = fs::path(dated[0]).filename().string();
       EXPECT_TRUE(std::regex_search(out, std::regex("\n\\[[^\\]\n]+\\] Battery RAM went back with the load; the "
                                                     "save it took back is kept as " +
                                                     std::regex_replace(kept, std::regex("\\."), "\\.") + "\n")))
           << "the exit's box\n" << out;
       EXPECT_FALSE(has(out, "display: Battery RAM went back")) << out;
     }},
    // The folder an older build left: it read saves/'s record, damaged at
    // its line end, as another image's and kept the collection's saves in
    // saves/<its digest>/ from then on. This build reads the record; the
    // play goes on with the newer saves there, and saves/ stays as it is.
    {"AnOlderBuildsFolderOverADamagedRecordIsPlayedWhileItIsNewer", false,
     [](World& w) {
       const std::string root_save = sram('O'), newer = sram('N'), own = w.own(kCollection);
       const std::string record = (w.digest() ? w.collection_sha() : "collection") + std::string(1, '\0');
       w.put("saves/save.srm", root_save);
       w.put("saves/save.srm.image", record);
       w.age("saves/save.srm");
       w.put(own + "/save.srm", newer);
       w.put(own + "/save.srm.image", w.collection_sha() + "\n");
       for (int play = 0; play < 2; ++play) {
         const std::string out = w.run(kCollection);
         EXPECT_TRUE(has(out, "[saves] " + own + " holds this image's battery RAM or slots written after those in "
                              "saves: this image plays them"))
             << play << "\n" << out;
         EXPECT_TRUE(has(out, "] display: This image's saves are in two folders: it plays the newer, saves/" +
                                  w.collection_sha().substr(0, 12) + "...;"))
             << play << "\n" << out;
         EXPECT_EQ(w.held(own + "/save.srm.bak"), World::about(newer)) << play << " the newer save was played\n"
                                                                       << out << w.listing();
         EXPECT_EQ(w.get("saves/save.srm"), root_save) << play << "\n" << out << w.listing();
         EXPECT_EQ(w.get("saves/save.srm.image"), record) << play << " saves/'s record stays as it is";
         EXPECT_FALSE(w.exists("saves/save.srm.bak")) << play << "\n" << w.listing();
       }
     }},
    // The saves row shows what the next play loads and Clear clears that.
    {"TheRowClearsTheBakTheNextPlayLoads", true,
     [](World& w) {
       const std::string bak = sram('B');
       w.put("saves/save.srm.bak", bak);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       EXPECT_TRUE(has(w.last(), "[saves] saves/save.srm.bak cleared")) << w.last();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(bak)) << out << w.listing();
       EXPECT_FALSE(has(out, "loaded saves/save.srm.bak")) << out;
       ASSERT_EQ(w.holding(bak).size(), 1u) << w.listing();
       EXPECT_TRUE(std::regex_match(w.holding(bak)[0], std::regex("saves/save\\.srm\\.bak\\.\\d{8}-\\d{6}\\.bak")))
           << w.listing();
     }},
    {"TheRowClearsTheOldPerTitleFileTheNextPlayWouldCopyIn", true,
     [](World& w) {
       const std::string old = sram('L');
       w.put(w.legacy(), old);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       EXPECT_TRUE(has(w.last(), "[saves] " + w.legacy() + " cleared")) << w.last();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.srm"), World::about(old)) << out << w.listing();
       EXPECT_FALSE(has(out, "migrated legacy")) << out;
       EXPECT_EQ(w.held(w.legacy()), World::about(old)) << "the old file stays";
     }},
    {"ClearingTheSideFileLeavesTheOtherSizesBakAlone", true,
     [](World& w) {
       // save.srm of another size (with an older save of the title's size as
       // its .bak), and the title's own battery RAM beside it.
       const std::string other(2048, 'o'), bak = sram('b'), side = sram('S');
       w.put("saves/save.srm", other);
       w.put("saves/save.srm.bak", bak);
       w.put("saves/save.8192.srm", side);
       w.launcher(kCollection, "save:clear;wait:3;save:yes");
       ASSERT_FALSE(w.exists("saves/save.8192.srm")) << w.last() << w.listing();
       const std::string out = w.run(kCollection);
       EXPECT_NE(w.held("saves/save.8192.srm"), World::about(bak)) << out << w.listing();
       EXPECT_NE(w.held("saves/save.8192.srm"), World::about(side)) << out << w.listing();
       EXPECT_EQ(w.held("saves/save.srm"), World::about(other));
       EXPECT_EQ(w.held("saves/save.srm.bak"), World::about(bak));
       EXPECT_EQ(w.holding(side).size(), 1u) << "the cleared save, kept" << w.listing();
     }},
    {"AForeignImageFirstInAnEmptySavesLeavesItToTheCollection", false,
     [](World& w) {
       std::string out = w.run(kOther);
       EXPECT_FALSE(w.exists("saves/save.srm")) << out << w.listing();
       EXPECT_FALSE(w.exists("saves/save.srm.image")) << out << w.listing();
       const std::string others = w.get(w.own(kOther) + "/save.srm");
       ASSERT_EQ(others.size(), 8192u) << out << w.listing();
       out = w.run(kCollection);
       EXPECT_FALSE(has(out, "belongs to another image")) << out;
       EXPECT_FALSE(w.exists(w.own(kCollection))) << out << w.listing();
       EXPECT_TRUE(w.exists("saves/save.srm")) << out << w.listing();
       EXPECT_NE(w.get("saves/save.srm.image"), w.other_sha() + "\n");
       // The other image finds its own save again.
       out = w.run(kOther);
       EXPECT_TRUE(other_read(w.get(w.own(kOther) + "/save.srm"), others)) << out << w.listing();
     }},
    {"ARefusedSlotIsKeptOnceHoweverOftenItIsRefused", false,
     [](World& w) {
       std::string newer = "SLTR";
       newer += std::string("\x63\0\0\0", 4);
       newer += std::string(4000, '\x22');
       // Refused at two starts (the first one's save as if killed before it
       // replaced the slot): one copy of it is kept, not one a start.
       for (int start = 0; start < 2; ++start) {
         w.put("saves/save_01.sav", newer);
         const std::string out = w.run(kCollection, true);
         EXPECT_EQ(w.holding(newer).size(), 1u) << out << w.listing();
       }
     }},
    {"ANearCopyLeavesTheCollectionItsSave", false,
     [](World& w) {
       const std::string save = sram('S');
       w.put("saves/save.srm", save);
       std::string out = w.run(kNearCopy);
       std::smatch m;
       if (!w.digest()) {
         ASSERT_TRUE(std::regex_search(out, m, std::regex("\\[main\\] (\\d+) of (\\d+) translated routines match")))
             << out;
         const unsigned matching = std::stoul(m[1]), translated = std::stoul(m[2]);
         EXPECT_LT(matching, translated) << "a near copy";
         EXPECT_GT(matching * 2, translated) << "which the rule counts as the collection";
       }
       out = w.run(kCollection);
       EXPECT_FALSE(has(out, "belongs to another image")) << out;
       EXPECT_EQ(w.held("saves/save.srm"), World::about(save)) << out << w.listing();
       EXPECT_FALSE(w.exists(w.own(kCollection))) << out << w.listing();
     }},
};

struct Case {
  const Sequence* sequence;
  bool digest;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.sequence->name << (c.digest ? ", with a digest" : ", without a digest");
}

class SavesSequence : public ::testing::TestWithParam<Case> {};

TEST_P(SavesSequence, NoSaveMovesToAnotherImageOrComesBack) {
  const Case& c = GetParam();
  if (c.sequence->launcher && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  World w(c.digest);
  c.sequence->steps(w);
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Sequence& s : kSequences)
    for (bool digest : {false, true}) out.push_back({&s, digest});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, SavesSequence, ::testing::ValuesIn(cases()), [](const auto& info) {
  return std::string(info.param.sequence->name) + (info.param.digest ? "_WithADigest" : "_WithoutADigest");
});

}  // namespace
