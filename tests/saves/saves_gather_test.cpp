// An image's saves in two folders, saves/ (the folder its record gives it)
// and its own saves/<digest>/ (where an earlier build's rule put them, or
// where a record that could not be read sent them for a while): the first
// start gathers them into saves/, file by file, the one written last under
// its name and the other kept beside it as a dated copy; from then on no
// start chooses by file times. A build with a digest and one without.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "tests/saves/saves_fixture.h"

namespace {
using namespace saves_test;

const std::string kA = "3f0c9a1b" + std::string(56, 'e'), kOwn = "saves/" + kA;
const RtlSaveImage kExact{kA, true, true}, kChecked{kA, true, false};
using Bytes = std::vector<uint8_t>;

Bytes fill(uint8_t v, size_t n = 8192) { return Bytes(n, v); }

// A file written `minutes` ago.
void put(const std::string& path, const Bytes& bytes, int minutes = 0) {
  fs::create_directories(fs::path(path).parent_path());
  write_all(path, bytes);
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
}

void put_text(const std::string& path, const std::string& text) { put(path, Bytes(text.begin(), text.end())); }

// A dated copy made by this run, not one of the fixture's (20250101-...).
bool made_now(const std::string& name, std::string* of = nullptr) {
  static const std::regex dated("(.+)\\.(\\d{8}-\\d{6})(-\\d+)?\\.bak");
  std::smatch m;
  if (!std::regex_match(name, m, dated) || m[2] == "20250101-120000") return false;
  if (of) *of = m[1];
  return true;
}

// A folder's regular files by name, its record and this run's dated copies
// apart.
std::map<std::string, Bytes> saves_of(const std::string& folder) {
  std::map<std::string, Bytes> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name != "save.srm.image" && !made_now(name)) out[name] = read_all(e.path());
  }
  return out;
}

// This run's dated copies in a folder: the bytes kept for each file.
std::map<std::string, std::vector<Bytes>> dated_in(const std::string& folder) {
  std::map<std::string, std::vector<Bytes>> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string of;
    if (e.is_regular_file() && made_now(e.path().filename().string(), &of)) out[of].push_back(read_all(e.path()));
  }
  return out;
}

// Every regular file under saves/, and whether one is a temporary file.
std::map<std::string, Bytes> everything(bool* temporaries = nullptr) {
  std::map<std::string, Bytes> out;
  if (temporaries) *temporaries = false;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator("saves", ec); it != fs::end(it); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    if (temporaries && file_replace_is_temp(it->path().filename().c_str())) *temporaries = true;
    out[it->path().string()] = read_all(it->path());
  }
  return out;
}

struct Start {
  Bytes runs;  // the battery RAM the play starts with
  std::string err, notice;
};

// A start of the image as the program makes one: its saves folder, then
// battery RAM read.
Start start(const RtlSaveImage& image) {
  RtlSetSaveRoot(nullptr);
  testing::internal::CaptureStderr();
  RtlSetSaveImage(image);
  std::memset(g_sram, 0, g_sram_size);
  RtlReadSram();
  Start s;
  s.runs.assign(g_sram, g_sram + g_sram_size);
  s.err = testing::internal::GetCapturedStderr();
  s.notice = RtlSaveNotice();
  return s;
}

// The exit's battery-RAM write.
void exit_with(const Bytes& bytes) {
  std::memcpy(g_sram, bytes.data(), g_sram_size);
  testing::internal::CaptureStderr();
  const bool written = RtlWriteSram();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(written) << err;
}

struct Forget {
  ~Forget() {
    rtl_save_gather_set_hook(nullptr);
    RtlSetSaveImage(RtlSaveImage{});
    RtlSetSaveRoot(nullptr);
    RtlSaveFailuresReset();
  }
};

const Bytes kOld = fill(0x4F), kNew = fill(0x4E), kSlot = fill(0x53, 3000), kOldSlot = fill(0x54, 3000);
const std::string kGathered = "Saves gathered from saves/3f0c9a1beeee... into saves";

// The richest fixture: every kind of save in both folders, written at
// other times, copies kept under the same name with other bytes, and a
// file of the player's own that is no save.
void every_kind_in_both(const std::string& token) {
  put_text("saves/save.srm.image", token + "\n");
  put("saves/save.srm", kOld, 30);
  put("saves/save.srm.bak", fill(0x4D), 40);
  put("saves/save_01.sav", kSlot, 30);
  put("saves/save_01.sav.thumb", fill(0x31, 500), 30);
  put("saves/save.srm.20250101-120000.bak", fill(0x21), 300);
  put_text(kOwn + "/save.srm.image", kA + "\n");
  put(kOwn + "/save.srm", kNew, 0);
  put(kOwn + "/save.srm.bak", fill(0x4C), 10);
  put(kOwn + "/save.8192.srm", fill(0x38), 5);
  put(kOwn + "/save_01.sav", kOldSlot, 60);
  put(kOwn + "/save_01.sav.thumb", fill(0x32, 500), 60);
  put(kOwn + "/save_02.sav", fill(0x55, 3000), 0);
  put(kOwn + "/save_02.sav.thumb", fill(0x33, 500), 0);
  put(kOwn + "/resume.sav", fill(0x52, 3000), 0);
  put(kOwn + "/save.srm.20250101-120000.bak", fill(0x22), 300);
  put(kOwn + "/save.srm.unrecorded", fill(0x23), 300);
  put_text(kOwn + "/notes.txt", "the player's own\n");
}

// Each row: the two folders, what the first start runs and leaves in
// saves/ (this run's dated copies apart: those in `copies`, by the file
// each was kept for), what stays in the image's own folder and what the
// display says. The second start gathers nothing, says nothing, and runs
// the battery RAM the first play's exit wrote.
TEST_F(Saves, AnImagesSavesInTwoFoldersAreGatheredIntoTheRecordsFolderOnce) {
  Forget forget;
  struct Row {
    const char* what;
    std::function<void(const std::string& token)> make;
    Bytes runs;
    std::map<std::string, Bytes> in_saves;
    std::map<std::string, std::vector<Bytes>> copies;
    std::set<std::string> stays_in_own;
    std::string words;  // a pattern
  };
  const std::string one_copy = std::regex_replace(kGathered, std::regex("\\."), "\\.") +
                               "; older save\\.srm kept as save\\.srm\\.\\d{8}-\\d{6}\\.bak";
  const Row rows[] = {
      {"an older build's folder for a damaged record, newer",
       [](const std::string& token) {
         put_text("saves/save.srm.image", token + std::string(1, '\0'));
         put("saves/save.srm", kOld, 60);
         put_text(kOwn + "/save.srm.image", kA);
         put(kOwn + "/save.srm", kNew, 0);
       },
       kNew, {{"save.srm", kNew}}, {{"save.srm", {kOld}}}, {}, one_copy},
      {"its own folder older",
       [](const std::string& token) {
         put_text("saves/save.srm.image", token + "\n");
         put("saves/save.srm", kOld, 0);
         put_text(kOwn + "/save.srm.image", kA + "\n");
         put(kOwn + "/save.srm", kNew, 60);
       },
       kOld, {{"save.srm", kOld}}, {{"save.srm", {kNew}}}, {}, one_copy},
      {"a newer slot alone in its own folder, newer battery RAM in saves",
       [](const std::string& token) {
         put_text("saves/save.srm.image", token + "\n");
         put("saves/save.srm", kOld, 30);
         put_text(kOwn + "/save.srm.image", kA + "\n");
         put(kOwn + "/save_01.sav", kSlot, 0);
       },
       kOld, {{"save.srm", kOld}, {"save_01.sav", kSlot}}, {}, {}, kGathered},
      {"its own folder with a record alone",
       [](const std::string& token) {
         put_text("saves/save.srm.image", token + "\n");
         put("saves/save.srm", kOld, 30);
         put_text(kOwn + "/save.srm.image", kA + "\n");
       },
       kOld, {{"save.srm", kOld}}, {}, {}, ""},
      {"every kind of save in both", every_kind_in_both, kNew,
       {{"save.srm", kNew},
        {"save.srm.bak", fill(0x4C)},
        {"save.8192.srm", fill(0x38)},
        {"save_01.sav", kSlot},
        {"save_01.sav.thumb", fill(0x31, 500)},
        {"save_02.sav", fill(0x55, 3000)},
        {"save_02.sav.thumb", fill(0x33, 500)},
        {"resume.sav", fill(0x52, 3000)},
        {"save.srm.unrecorded", fill(0x23)},
        {"save.srm.20250101-120000.bak", fill(0x21)},
        {"save.srm.20250101-120000-2.bak", fill(0x22)}},
       {{"save.srm", {kOld}},
        {"save.srm.bak", {fill(0x4D)}},
        {"save_01.sav", {kOldSlot}},
        {"save_01.sav.thumb", {fill(0x32, 500)}}},
       {"notes.txt"},
       std::regex_replace(kGathered, std::regex("\\."), "\\.") + "; 4 older files kept there as dated \\.bak copies"},
  };
  for (const RtlSaveImage* image : {&kExact, &kChecked}) {
    const std::string token = image->exact ? kA : "collection";
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (image->exact ? ", with a digest" : ", without one"));
      fs::remove_all("saves");
      row.make(token);
      const Start first = start(*image);
      EXPECT_EQ(difference(first.runs, row.runs), "same") << "what the game runs\n" << first.err;
      EXPECT_STREQ(RtlSaveRoot(), "saves");
      EXPECT_TRUE(std::regex_match(first.notice, std::regex(row.words))) << first.notice;
      EXPECT_EQ(row.words.empty(), first.err.find("are gathered into saves") == std::string::npos) << first.err;
      EXPECT_EQ(saves_of("saves"), row.in_saves) << first.err;
      EXPECT_EQ(dated_in("saves"), row.copies) << first.err;
      std::set<std::string> in_own;
      for (const auto& [name, bytes] : saves_of(kOwn)) in_own.insert(name);
      EXPECT_EQ(in_own, row.stays_in_own) << "the own folder holds none of its saves";
      EXPECT_EQ(testdir::read_file("saves/save.srm.image").value_or(""), token + "\n") << "written clean";
      exit_with(fill(0x51));
      const Start second = start(*image);
      EXPECT_EQ(difference(second.runs, fill(0x51)), "same");
      EXPECT_EQ(second.notice, "") << "said once";
      EXPECT_EQ(second.err.find("gathered"), std::string::npos) << second.err;
    }
  }
}

// A folder of the player's at a save's name in saves/: that file stays in
// the image's own folder, is named, and the rest is gathered.
TEST_F(Saves, ASaveTheGatheringCannotPlaceStaysWhereItIsAndIsNamed) {
  Forget forget;
  put_text("saves/save.srm.image", kA + "\n");
  fs::create_directories("saves/save_03.sav");
  put(kOwn + "/save_03.sav", kSlot, 0);
  put(kOwn + "/save.srm", kNew, 0);
  const Start s = start(kExact);
  EXPECT_EQ(s.runs, kNew);
  EXPECT_EQ(s.notice, kGathered + "; save_03.sav NOT gathered");
  EXPECT_NE(s.err.find("; " + kOwn + "/save_03.sav is NOT gathered (saves/save_03.sav: it is a folder, not a "
                       "regular file)"),
            std::string::npos)
      << s.err;
  EXPECT_EQ(read_all(kOwn + "/save_03.sav"), kSlot);
  EXPECT_EQ(read_all("saves/save.srm"), kNew);
}

// Once gathered, nothing moves the play to an older save: a Clear clears
// (whichever folder was newer), a near copy that counts as the collection
// and a build that knows only saves/ continue the newest session, a record
// made unreadable and then repaired keeps both sessions, and a copy of
// saves/ that keeps no file times changes nothing.
TEST_F(Saves, AfterTheGatheringNoStartChoosesByFileTimes) {
  Forget forget;
  const RtlSaveImage near{"3f0c9a1c" + std::string(56, 'e'), true, false};
  auto two_folders = [](const std::string& token, bool own_newer) {
    put_text("saves/save.srm.image", token + "\n");
    put("saves/save.srm", kOld, own_newer ? 60 : 0);
    put_text(kOwn + "/save.srm.image", kA + "\n");
    put(kOwn + "/save.srm", kNew, own_newer ? 0 : 60);
  };
  auto clear = [] {
    std::string why;
    testing::internal::CaptureStderr();
    const bool cleared = RtlClearSram(RtlSramPathIn("saves", g_sram_size), &why,
                                      RtlSramLoadsFrom("saves", g_sram_size, nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(cleared) << why;
  };
  // A Clear after the gathering: the next play starts blank.
  auto cleared = [&](const RtlSaveImage& image, const std::string& token, bool own_newer) {
    two_folders(token, own_newer);
    EXPECT_EQ(start(image).runs, own_newer ? kNew : kOld);
    clear();
    const Start next = start(image);
    EXPECT_EQ(next.runs, fill(0)) << "the next play starts blank";
    EXPECT_STREQ(RtlSaveRoot(), "saves");
    EXPECT_EQ(next.err.find("belongs to"), std::string::npos) << "the collection's own image\n" << next.err;
  };
  // What a build that reads and writes only saves/ leaves after its play:
  // it read saves/save.srm and wrote `bytes` over it.
  auto a_build_of_saves_only_plays = [](const Bytes& bytes) -> Bytes {
    const Bytes read = read_all("saves/save.srm");
    put("saves/save.srm.bak", read);
    put("saves/save.srm", bytes);
    return read;
  };
  const struct {
    const char* what;
    bool checked_only;  // a near copy counts as the collection only without a digest
    std::function<void(const RtlSaveImage&, const std::string&)> steps;
  } rows[] = {
      {"a Clear, its own folder newer", false, [&](const RtlSaveImage& i, const std::string& t) { cleared(i, t, true); }},
      {"a Clear, saves newer", false, [&](const RtlSaveImage& i, const std::string& t) { cleared(i, t, false); }},
      {"a near copy that counts as the collection writes saves/", true,
       [&](const RtlSaveImage& image, const std::string& token) {
         two_folders(token, true);
         EXPECT_EQ(start(image).runs, kNew);
         exit_with(fill(0x61));
         EXPECT_EQ(start(near).runs, fill(0x61)) << "the near copy goes on with the newest session";
         exit_with(fill(0x62));
         EXPECT_EQ(start(image).runs, fill(0x62));
       }},
      {"a play of a build that reads only saves/", false,
       [&](const RtlSaveImage& image, const std::string& token) {
         two_folders(token, true);
         EXPECT_EQ(start(image).runs, kNew);
         exit_with(fill(0x61));
         EXPECT_EQ(a_build_of_saves_only_plays(fill(0x62)), fill(0x61)) << "what that build read";
         EXPECT_EQ(start(image).runs, fill(0x62));
       }},
      {"a record made unreadable, then repaired", false,
       [&](const RtlSaveImage& image, const std::string& token) {
         put_text("saves/save.srm.image", token + "\n");
         put("saves/save.srm", kOld, 60);
         put_text("saves/save.srm.image", "not a record\n");
         Start s = start(image);
         EXPECT_EQ(s.runs, fill(0)) << "its own folder, empty";
         EXPECT_EQ(s.notice, "Record saves/save.srm.image damaged; this image's saves go to saves/3f0c9a1beeee...");
         exit_with(fill(0x61));
         put_text("saves/save.srm.image", token + "\n");
         s = start(image);
         EXPECT_EQ(s.runs, fill(0x61)) << s.err;
         EXPECT_EQ(read_all("saves/save.srm"), fill(0x61)) << "gathered";
         EXPECT_EQ(dated_in("saves")["save.srm"], std::vector<Bytes>{kOld}) << "both sessions kept";
         exit_with(fill(0x62));
         EXPECT_EQ(start(image).runs, fill(0x62));
         EXPECT_FALSE(fs::exists(kOwn + "/save.srm"));
       }},
      {"a copy of saves/ that keeps no file times", false,
       [&](const RtlSaveImage& image, const std::string& token) {
         two_folders(token, true);
         EXPECT_EQ(start(image).runs, kNew);
         exit_with(fill(0x61));
         // Copied file by file, the image's folder first: every file gets
         // the time of its copy, saves/'s own the latest.
         fs::rename("saves", "saves.old");
         fs::copy("saves.old", "saves", fs::copy_options::recursive);
         fs::remove_all("saves.old");
         std::vector<fs::path> order;
         for (auto it = fs::recursive_directory_iterator("saves"); it != fs::end(it); ++it)
           if (it->is_regular_file()) order.push_back(it->path());
         std::stable_sort(order.begin(), order.end(), [](const fs::path& a, const fs::path& b) {
           return (a.parent_path() == "saves") < (b.parent_path() == "saves");
         });
         const auto now = fs::file_time_type::clock::now();
         for (size_t i = 0; i < order.size(); ++i)
           fs::last_write_time(order[i], now - std::chrono::seconds(order.size() - i));
         EXPECT_EQ(start(image).runs, fill(0x61));
       }},
  };
  for (const RtlSaveImage* image : {&kExact, &kChecked}) {
    for (const auto& row : rows) {
      if (row.checked_only && image->exact) continue;
      SCOPED_TRACE(std::string(row.what) + (image->exact ? ", with a digest" : ", without one"));
      fs::remove_all("saves");
      row.steps(*image, image->exact ? kA : "collection");
    }
  }
}

// kill -9 at each step of the gathering, one run a step: after each kill
// every save of the two folders is still in a file, and the next start
// finishes the gathering as one that was never killed does: the same files
// under the same names, no dated copy twice, no temporary file left.
TEST_F(Saves, AKillAtEveryStepOfTheGatheringLosesNothing) {
  Forget forget;
  static int s_steps, s_kill_at;
  rtl_save_gather_set_hook([](const char*) {
    if (++s_steps == s_kill_at) raise(SIGKILL);
  });
  std::set<Bytes> saved;
  fs::remove_all("saves");
  every_kind_in_both(kA);
  for (const auto& [name, bytes] : everything()) saved.insert(bytes);
  s_steps = 0;
  s_kill_at = -1;
  start(kExact);
  const int steps = s_steps;
  ASSERT_GT(steps, 10);
  const auto whole = saves_of("saves");
  const auto whole_copies = dated_in("saves");
  const auto whole_own = saves_of(kOwn);
  for (int kill_at = 1; kill_at <= steps; ++kill_at) {
    SCOPED_TRACE("killed at step " + std::to_string(kill_at) + " of " + std::to_string(steps));
    fs::remove_all("saves");
    every_kind_in_both(kA);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::freopen("/dev/null", "w", stderr);
      s_steps = 0;
      s_kill_at = kill_at;
      RtlSetSaveRoot(nullptr);
      RtlSetSaveImage(kExact);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::set<Bytes> held;
    for (const auto& [name, bytes] : everything()) held.insert(bytes);
    for (const Bytes& b : saved) EXPECT_TRUE(held.count(b)) << "a save of " << b.size() << " bytes lost";
    s_steps = 0;
    s_kill_at = -1;
    const Start next = start(kExact);
    EXPECT_EQ(next.runs, kNew) << next.err;
    EXPECT_EQ(saves_of("saves"), whole) << next.err;
    EXPECT_EQ(dated_in("saves"), whole_copies) << next.err;
    EXPECT_EQ(saves_of(kOwn), whole_own);
    bool temporaries = false;
    everything(&temporaries);
    EXPECT_FALSE(temporaries);
  }
}

// Two copies of the program started at once over the two folders, released
// together from one pipe: one gathers and the other waits for it and finds
// nothing left, so the folders end as after one start: the same files under
// the same names, each dated copy once.
TEST_F(Saves, TwoCopiesStartedAtOnceGatherOnce) {
  Forget forget;
  fs::remove_all("saves");
  every_kind_in_both(kA);
  start(kExact);
  const auto whole = saves_of("saves");
  const auto whole_copies = dated_in("saves");
  int wrong = 0;
  std::string first_wrong;
  for (int pair = 0; pair < 15; ++pair) {
    fs::remove_all("saves");
    every_kind_in_both(kA);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pids[2];
    for (pid_t& pid : pids) {
      pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        char ch;
        (void)!read(go[0], &ch, 1);  // both start when the pipe closes
        std::freopen("/dev/null", "w", stderr);
        RtlSetSaveRoot(nullptr);
        RtlSetSaveImage(kExact);
        _exit(0);
      }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    std::string fault;
    if (saves_of("saves") != whole) fault += "saves/ differs; ";
    if (dated_in("saves") != whole_copies) fault += "the dated copies differ; ";
    if (!fault.empty() && wrong++ == 0) first_wrong = fault;
  }
  EXPECT_EQ(wrong, 0) << "of 15 pairs; the first: " << first_wrong;
}

}  // namespace
