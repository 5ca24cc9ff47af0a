// Sequences of starts and launcher actions with two images over one saves
// folder, as a player meets them: the collection's image (the stand-in with
// every listing's bytes in place), another image, or a near copy of the
// collection's. Each runs in a build without a digest (the shipped program,
// every player's build) and in one that names the collection's digest (the
// test host with E2E_ROM_SHA256). The SHA-256 of every file under saves/ is
// taken after every step; each sequence then asks where every save went: no
// step may move a save from one image to the other, lose one, or bring back
// one the player cleared.
#include <gtest/gtest.h>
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
    write_config(autosave);
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_VIDEO_DRIVER=dummy",
                                    "RERIRERIRU_RUN_FRAMES=" + std::to_string(frames)};
    return finish({image}, env, "exit: RUN_FRAMES reached");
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

  void write_config(bool autosave) const {
    dir_.write("config.ini", std::string("[General]\nDisableFrameDelay = 1\nAutosave = ") + (autosave ? "1" : "0") +
                                 "\n[Sound]\nEnableAudio = 0\n");
  }

  std::string finish(const std::vector<std::string>& args, std::vector<std::string> env, const char* end) {
    if (digest_) env.push_back("E2E_ROM_SHA256=" + collection_sha_);
    testdir::XWindowRun run(dir_, nullptr);
    run.start(exe_, args, env);
    int status = -1;
    const auto until = Clock::now() + std::chrono::seconds(120);
    while ((status = run.ended()) < 0 && Clock::now() < until) usleep(20 * 1000);
    last_ = run.log();
    EXPECT_EQ(status, 0) << last_;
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
         EXPECT_FALSE(w.holding(refused).empty()) << "the refused slot is kept\n" << out << w.listing();
         EXPECT_NE(w.held("saves/save_01.sav"), World::about(refused)) << "the autosave is written" << out;
       }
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
