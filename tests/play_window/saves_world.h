// One saves folder and the program that uses it, for the sequences of starts
// and launcher actions with two images over that folder, as a player meets
// them: the collection's image (the stand-in with every listing's bytes in
// place), another image, or a near copy of the collection's. Each sequence
// runs in a build without a digest (the shipped program, every player's
// build) and in one that names the collection's digest (the test host with
// E2E_ROM_SHA256). The SHA-256 of every file under saves/ is taken after
// every step; each sequence then asks where every save went: no step may
// move a save from one image to the other, lose one, or bring back one the
// player cleared. With Autosave = 1, the newest battery RAM (the launcher's
// Clear or Import, a write during play, an exit's write) is what the next
// play runs, whatever slot 1 holds.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/sha256_hex.h"
#include "tests/common/test_dir.h"
#include "tests/common/x_window_run.h"

namespace saves_world {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testdir::sha256_hex;

inline const std::string kCollection = std::string(KAVOSET_GUEST_DIR) + "/listing_image.sfc";
inline const std::string kNearCopy = std::string(KAVOSET_GUEST_DIR) + "/listing_image_near.sfc";
inline const std::string kOther = std::string(KAVOSET_GUEST_DIR) + "/saves_sram.sfc";
// Keeps the word at $70:0002 of its battery RAM in work RAM at $7E:0020 and
// writes it back every frame: battery RAM changes only by a script's poke.
inline const std::string kWord = std::string(KAVOSET_GUEST_DIR) + "/saves_word.sfc";

inline bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

class World {
 public:
  explicit World(bool digest);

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
  std::string path(const std::string& name) const { return dir_.file(name); }

  // Every file under saves/ by its SHA-256.
  std::map<std::string, std::string> files() const;
  // The files under saves/ that hold exactly these bytes.
  std::vector<std::string> holding(const std::string& bytes) const;
  std::string listing() const;

  // A start without the launcher for `frames` frames; its output.
  std::string run(const std::string& image, bool autosave = false, int frames = 10);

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
  std::string play(const std::string& image, const Play& p);

  // A start killed (SIGKILL) 300 ms after battery RAM in `file` changed
  // during play: the write a few seconds after the game changed it.
  std::string play_killed_after_write(const std::string& image, const std::string& script, const std::string& file);

  // A play in a window on the X display at the game's rate, driven by
  // `act` (keys, waits on files) while it runs, then ended by a stop signal:
  // the exit's writes run as at any exit. In a build with a digest the image
  // is the one it names (another image's start asks a box first, which
  // nothing here answers): its saves are in saves/.
  std::string play_in_window(const std::string& image, const Play& p,
                             const std::function<void(testdir::XWindowRun&)>& act);

  // The launcher with `image` selected, driven by its own script (the saves
  // row's buttons and its question), then closed: no game starts.
  std::string launcher(const std::string& image, const std::string& script);

  std::string last() const { return last_; }

 private:
  static std::string read(const std::string& path) { return testdir::read_file(path).value_or(""); }

  void write_config(bool autosave, bool paced = false, const std::string& more = "") const;
  std::string finish(const std::vector<std::string>& args, std::vector<std::string> env, const char* end,
                     int want = 0, rlim_t file_limit = 0);

  testdir::TempDir dir_;
  bool digest_, shipped_;
  const char* exe_;
  std::string legacy_, collection_sha_, other_sha_, last_;
};

// Battery RAM of the test's own: 8 KiB of one byte.
inline std::string sram(char fill) { return std::string(8192, fill); }

// The other image counts frames into the first two bytes of its battery
// RAM; the rest stays as it was read.
inline bool other_read(const std::string& file, const std::string& bytes) {
  return file.size() == bytes.size() && file.compare(2, std::string::npos, bytes, 2, std::string::npos) == 0;
}

// The word the other guest keeps, as its battery RAM holds it.
inline int word(const std::string& sram) {
  return sram.size() > 3 ? (uint8_t)sram[2] | (uint8_t)sram[3] << 8 : -1;
}
// Waits until `file` holds battery RAM whose word is `value` (60 s at
// most); false when it never did.
bool wait_for_word(const World& w, const std::string& file, int value);
// A script that sets the word during play.
std::string poke(int value);
inline constexpr char kNotLoaded[] = "is not loaded at start: it was saved with other battery RAM";

// Three plays of the other guest with Autosave = 1 after battery RAM in srm
// was written apart from slot 1: each runs and keeps `newest`; the first
// says it did not load the slot, the others load the slot its exit wrote.
void plays_run(World& w, const std::string& srm, const std::string& newest);

// A play of the word guest from slot 1 and battery RAM both with the word
// 0, at 60 frames a second: the poke's write during play 3 s in, the load
// of slot 1 after 4 s, the exit after `frames`. The save the load takes back
// goes to newer; the play's output is returned.
std::string load_past_a_write(World& w, int frames, std::string* newer);

struct Sequence {
  const char* name;
  bool launcher;  // needs the X display
  std::function<void(World&)> steps;
};

struct Case {
  const Sequence* sequence;
  bool digest;
};

void PrintTo(const Case& c, std::ostream* os);

// Every sequence of a table, without and with a digest; each file of
// sequences instantiates the one test over its table.
class SavesSequence : public ::testing::TestWithParam<Case> {};

template <size_t N>
std::vector<Case> cases(const Sequence (&table)[N]) {
  std::vector<Case> out;
  for (const Sequence& s : table)
    for (bool digest : {false, true}) out.push_back({&s, digest});
  return out;
}

inline std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.sequence->name) + (info.param.digest ? "_WithADigest" : "_WithoutADigest");
}

}  // namespace saves_world
