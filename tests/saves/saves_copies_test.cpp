// Copies of the program over one saves folder, and writes killed: a claim
// at a time, the first dated copy kept, no write left cut.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "host/config/keybinds.h"
#include "mods/content_variants.h"
#include "services/play/savestate_menu.h"

#include "tests/saves/saves_fixture.h"

namespace {
using namespace saves_test;

// A write killed at any moment leaves the file as it was or as it was
// written, never cut or empty: each row's writer runs in a child that is
// killed again and again, and after every kill the file is checked.
TEST_F(Saves, KilledWritesLeaveTheOldFileOrTheNew) {
  std::vector<uint32_t> pixels_a(kThumbWidth * kThumbHeight, 0x11223344u), pixels_b(pixels_a.size(), 0x55667788u);
  const struct {
    const char* what;
    std::string file;
    std::function<void(int)> write;  // the nth write of the file
  } rows[] = {
      {"a slot's thumbnail", "saves/save_01.sav.thumb",
       [&](int n) { snes_thumb_write("saves/save_01.sav.thumb", (n & 1 ? pixels_a : pixels_b).data()); }},
      {"battery RAM", "saves/save.srm",
       [](int n) {
         std::memset(g_sram, n & 1 ? 0x21 : 0x43, g_sram_size);
         RtlWriteSram();
       }},
      {"the variant chosen last", "saves/variants/last-selection.txt",
       [](int n) { snes_variant_store_last_selection(nullptr, nullptr, 1 + (n & 1)); }},
      {"the first keybinds.ini", "keybinds.ini",
       [](int) {
         std::remove("keybinds.ini");
         keybinds_init_at("keybinds.ini");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::create_directories("saves");
    // The whole files this writer writes.
    std::set<std::vector<uint8_t>> whole;
    for (int n = 0; n < 2; ++n) {
      testing::internal::CaptureStdout();
      row.write(n);
      testing::internal::GetCapturedStdout();
      whole.insert(read_all(row.file));
    }
    int torn = 0;
    for (int kill_at = 0; kill_at < 100; ++kill_at) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        for (int n = 0;; ++n) row.write(n);
      }
      usleep(200 + (kill_at * 97) % 2500);
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      if (fs::exists(row.file) && !whole.count(read_all(row.file))) ++torn;
    }
    EXPECT_EQ(torn, 0) << "kills that left " << row.file << " cut";
    fs::remove_all("saves");
  }
}

// Two copies of the program in one folder write battery RAM at the same
// time: neither one's write fails for the other's temporary file.
TEST_F(Saves, TwoCopiesWriteBatteryRamSideBySide) {
  fs::create_directories("saves");
  pid_t copies[2];
  for (int i = 0; i < 2; ++i) {
    copies[i] = fork();
    ASSERT_GE(copies[i], 0);
    if (copies[i] == 0) {
      std::freopen("/dev/null", "w", stderr);
      int failed = 0;
      for (int n = 0; n < 200; ++n) {
        std::memset(g_sram, 0x30 + i, g_sram_size);
        failed += RtlWriteSram() ? 0 : 1;
      }
      _exit(failed > 0 ? 1 : 0);
    }
  }
  for (pid_t c : copies) {
    int st = 0;
    waitpid(c, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "a battery-RAM write failed";
  }
  EXPECT_FALSE(temporaries_left());
  RtlSaveFailuresReset();
}

// Two copies of the program started at once, each playing one image and
// writing its battery RAM twice, released together from one pipe. Each row
// runs 15 pairs: enough for the claim's race to show (a claim that reads "no
// record" and then writes one lost most pairs of every row here).
// After every pair each image's last battery RAM is save.srm of a folder
// whose record names that image, with its first as the .bak beside it, no
// folder holds the other image's bytes, and neither copy failed.
TEST_F(Saves, TwoCopiesStartedAtOnceClaimAFolderOneAtATime) {
  struct Forget {
    ~Forget() {
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
      RtlSaveFailuresReset();
    }
  } forget;
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  auto bytes = [](uint8_t v) { return std::vector<uint8_t>(8192, v); };
  struct Copy {
    RtlSaveImage image;
    uint8_t first, last;
  };
  const struct {
    const char* what;
    Copy copies[2];
    bool unrecorded;  // saves/ holds battery RAM from before the record
    const char* home[2];  // each copy's folder, when the rule knows it
  } rows[] = {
      {"the collection's image and another image on an empty saves/",
       {{{a, true, false}, 0x11, 0x12}, {{b, false, false}, 0x21, 0x22}}, false, {"saves", nullptr}},
      {"two images that may each claim the empty folder",
       {{{a, true, true}, 0x11, 0x12}, {{c, true, true}, 0x31, 0x32}}, false, {nullptr, nullptr}},
      {"one image twice on battery RAM without a record",
       {{{a, true, false}, 0x11, 0x12}, {{a, true, false}, 0x41, 0x42}}, true, {"saves", "saves"}},
  };
  const std::string other_home = "saves/" + b;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    int wrong = 0;
    std::string first_wrong;
    for (int pair = 0; pair < 15; ++pair) {
      fs::remove_all("saves");
      fs::create_directories("saves");
      if (row.unrecorded) {
        write_all("saves/save.srm", bytes(0x55));
        write_all("saves/save.srm.bak", bytes(0x56));
      }
      int go[2];
      ASSERT_EQ(pipe(go), 0);
      pid_t pids[2];
      for (int i = 0; i < 2; ++i) {
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
          close(go[1]);
          char ch;
          (void)!read(go[0], &ch, 1);  // both start when the pipe closes
          std::freopen("/dev/null", "w", stderr);
          std::freopen("/dev/null", "w", stdout);
          const Copy& copy = row.copies[i];
          RtlSetSaveRoot(nullptr);
          RtlSetSaveImage(copy.image);
          RtlReadSram();
          std::memset(g_sram, copy.first, g_sram_size);
          bool ok = RtlWriteSram();
          std::memset(g_sram, copy.last, g_sram_size);
          ok = RtlWriteSram() && ok;
          _exit(ok ? 0 : 1);
        }
      }
      close(go[0]);
      close(go[1]);
      std::string fault;
      for (pid_t p : pids) {
        int st = 0;
        waitpid(p, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) fault += "a copy failed; ";
      }
      // Where each copy's battery RAM went.
      std::map<std::vector<uint8_t>, std::vector<std::string>> where;
      for (auto it = fs::recursive_directory_iterator("saves"); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) where[read_all(it->path())].push_back(it->path().string());
      for (int i = 0; i < 2; ++i) {
        const Copy& copy = row.copies[i];
        const Copy& peer = row.copies[1 - i];
        const bool same_image = copy.image.sha256_hex == peer.image.sha256_hex;
        std::string folder;
        for (const std::string& f : where[bytes(copy.last)])
          if (fs::path(f).filename() == "save.srm") folder = fs::path(f).parent_path().string();
        if (folder.empty()) {
          // Two copies of one image: the later write is the one kept.
          if (!same_image) fault += "an image's battery RAM is in no save.srm; ";
          continue;
        }
        const std::string want_home = row.home[i] ? row.home[i] : "";
        if (!want_home.empty() && folder != want_home) fault += "an image's saves are in " + folder + "; ";
        if (row.copies[i].image.sha256_hex == b && folder != other_home) fault += "the other image left its folder; ";
        const std::string record = testdir::read_file(folder + "/save.srm.image").value_or("");
        const std::string named = copy.image.collection && !copy.image.exact ? "collection\n" : copy.image.sha256_hex + "\n";
        if (record != named) fault += folder + "'s record is not its image's; ";
        if (!same_image && read_all(folder + "/save.srm.bak") != bytes(copy.first))
          fault += "an image's first battery RAM is not its .bak; ";
        if (!same_image)
          for (uint8_t v : {peer.first, peer.last})
            for (const std::string& f : where[bytes(v)])
              if (fs::path(f).parent_path() == folder) fault += f + " holds the other image's battery RAM; ";
      }
      if (row.unrecorded && (where[bytes(0x55)].empty() || where[bytes(0x56)].empty()))
        fault += "the battery RAM without a record is lost; ";
      if (!fault.empty() && wrong++ == 0) first_wrong = fault;
    }
    EXPECT_EQ(wrong, 0) << "of 15 pairs; the first: " << first_wrong;
  }
}

// Of two copies claiming battery RAM without a record, the one whose create
// comes second keeps nothing: the other copy's claim (its copies, its record,
// its write) is played, in a child process, where the second is about to
// keep save.srm, or between its two copies. Only the battery RAM from
// before the record is kept, once, and both writes go through.
namespace {
const char* s_claim_at;  // the file before whose copy the other copy claims
bool s_claimed;
void another_copy_claims(const char* file) {
  const std::string f = file;
  if (s_claimed || f.size() < std::strlen(s_claim_at) ||
      f.compare(f.size() - std::strlen(s_claim_at), std::string::npos, s_claim_at) != 0)
    return;
  s_claimed = true;
  const pid_t pid = fork();
  if (pid == 0) {
    rtl_save_folder_set_claim_hook(nullptr);
    std::freopen("/dev/null", "w", stderr);
    std::memset(g_sram, 0x77, g_sram_size);
    _exit(RtlWriteSram() ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the other copy's write failed";
}
}  // namespace

TEST_F(Saves, TheCopyWhoseClaimComesSecondKeepsNothing) {
  struct Forget {
    ~Forget() {
      rtl_save_folder_set_claim_hook(nullptr);
      RtlSetSaveImage(RtlSaveImage{});
      RtlSetSaveRoot(nullptr);
      RtlSaveFailuresReset();
    }
  } forget;
  auto bytes = [](uint8_t v) { return std::vector<uint8_t>(8192, v); };
  const std::string a(64, 'a');
  for (const RtlSaveImage& image : {RtlSaveImage{a, true, true}, RtlSaveImage{a, true, false}}) {
    for (const char* at : {"/save.srm", "/save.srm.bak"}) {
      SCOPED_TRACE(std::string("the other copy claims before the copy of ") + at +
                   (image.exact ? ", with a digest" : ", without one"));
      fs::remove_all("saves");
      fs::create_directories("saves");
      write_all("saves/save.srm", bytes(0x55));
      write_all("saves/save.srm.bak", bytes(0x56));
      RtlSetSaveRoot(nullptr);
      testing::internal::CaptureStderr();
      RtlSetSaveImage(image);
      RtlReadSram();
      s_claim_at = at;
      s_claimed = false;
      rtl_save_folder_set_claim_hook(another_copy_claims);
      std::memset(g_sram, 0x66, g_sram_size);
      const bool written = RtlWriteSram();
      rtl_save_folder_set_claim_hook(nullptr);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(s_claimed);
      EXPECT_TRUE(written) << err;
      std::set<std::string> names;
      for (const auto& e : fs::directory_iterator("saves")) names.insert(e.path().filename().string());
      EXPECT_EQ(names, (std::set<std::string>{"save.srm", "save.srm.bak", "save.srm.image", "save.srm.unrecorded",
                                              "save.srm.bak.unrecorded"}))
          << err;
      EXPECT_EQ(read_all("saves/save.srm.unrecorded"), bytes(0x55));
      EXPECT_EQ(read_all("saves/save.srm.bak.unrecorded"), bytes(0x56));
      EXPECT_EQ(read_all("saves/save.srm"), bytes(0x66));
      EXPECT_EQ(read_all("saves/save.srm.bak"), bytes(0x77)) << "the other copy's write";
    }
  }
}

// Another copy of the program keeping the same slot's bytes while this one
// makes its copy: in the very window, in an earlier second, in a later one.
const char* s_other_copy_at;  // the dated name the other copy keeps, or null: its own whole run
void another_copy_keeps(const char* file) {
  if (s_other_copy_at) {
    fs::copy_file(file, s_other_copy_at);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    rtl_dated_copy_set_hook(nullptr);
    _exit(rtl_keep_dated_copy(file, nullptr, nullptr) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Saves, CopiesKeepingTheSameBytesAtOnceLeaveTheFirstMade) {
  struct Forget {
    ~Forget() { rtl_dated_copy_set_hook(nullptr); }
  } forget;
  const struct {
    const char* what;
    const char* other;  // the other copy's name, or null: it runs whole in this copy's window
    bool ours_stays;
  } rows[] = {
      {"the other copy runs whole between this one's look and its copy", nullptr, false},
      {"the other copy's copy is of an earlier second", "saves/save_01.sav.20000101-000000.bak", false},
      {"the other copy's copy is of a later second", "saves/save_01.sav.29991231-235959.bak", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("saves");
    fs::create_directories("saves");
    write_all("saves/save_01.sav", std::vector<uint8_t>(4096, 0x5A));
    write_all("saves/save_01.sav.20000101-000001.bak", std::vector<uint8_t>(4096, 0x5B));  // other bytes
    const std::string other = row.other ? row.other : "";
    s_other_copy_at = other.empty() ? nullptr : other.c_str();
    rtl_dated_copy_set_hook(another_copy_keeps);
    std::string kept, why;
    ASSERT_TRUE(rtl_keep_dated_copy("saves/save_01.sav", &kept, &why)) << why;
    rtl_dated_copy_set_hook(nullptr);
    std::vector<std::string> same;
    for (const auto& e : fs::directory_iterator("saves")) {
      const std::string name = e.path().string();
      if (name != "saves/save_01.sav" && read_all(name) == std::vector<uint8_t>(4096, 0x5A)) same.push_back(name);
    }
    std::sort(same.begin(), same.end());
    EXPECT_TRUE(fs::exists("saves/save_01.sav.20000101-000001.bak")) << "a copy of other bytes stays";
    if (row.ours_stays) {
      ASSERT_EQ(same.size(), 2u) << "the later one is its maker's to remove";
      EXPECT_NE(kept, other);
      EXPECT_TRUE(fs::exists(kept));
    } else {
      ASSERT_EQ(same.size(), 1u) << kept;
      EXPECT_EQ(kept, same[0]);
      if (!other.empty()) {
        EXPECT_EQ(kept, other);
      }
    }
  }
}

}  // namespace
